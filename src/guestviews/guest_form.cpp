#include "guestviews/guest_form.h"

#include "controls/action_command.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/defaulter.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "foundation/conversions.h"
#include "foundation/date_time.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "eventdata/role.h"
#include "plan/guest.h"
#include "server/guid_text.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWindow>

namespace qv {

namespace {
const QString kFormId = QStringLiteral("GUESTDATA");

QString Field(const TGenericDataSet& data, const char* name) {
    return data.GetField(QString::fromLatin1(name)).trimmed();
}
} // namespace

namespace guestform {

QString BuildName(const TGenericDataSet& data, bool includeTitle2) {
    QStringList parts;
    if (includeTitle2) parts << Field(data, "TITLE2");
    parts << Field(data, "FIRSTNAME") << Field(data, "SECONDNAME") << Field(data, "SURNAME");
    parts.removeAll(QString());
    return parts.join(u' ');
}

int CalcAge(const QString& isoBirthDate, QDate today) {
    if (isoBirthDate.trimmed().isEmpty()) return -1;
    const TDateTime birth = ISOToDate(isoBirthDate.trimmed());
    if (birth.Value <= 0 || !birth.Date().isValid()) return -1;
    const QDate b = birth.Date();
    int age = today.year() - b.year();
    if (today.month() < b.month() || (today.month() == b.month() && today.day() < b.day())) --age;
    return age < 0 ? -1 : age;
}

QString EscortLink(const QString& escort) {
    const QString key = escort.trimmed();
    return key.isEmpty() ? QString() : key + QStringLiteral(":L5");
}

QString EscortFromLink(const QString& link) {
    const qsizetype colon = link.indexOf(u':');
    return colon < 0 ? QString() : link.left(colon).trimmed();
}

int EventRoleId(const QString& text) {
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    if (!ok) return 0;
    return id < -1 || id > 1023 ? -1 : id;
}

} // namespace guestform

TGuestForm1::TGuestForm1(QWidget* parent) : TGuestForm1(false, parent) {}

TGuestForm1::TGuestForm1(bool modal, QWidget* parent)
    : TDockableForm(TDockKind::GuestEditor, LocalizeString(QStringLiteral("FORM_CAPTIONS"), kFormId, kFormId), parent),
      FModal(modal) {
    setObjectName(modal ? QStringLiteral("ModalGuestForm1") : QStringLiteral("GuestForm1"));
    auto add = [this](const char* name, void (TGuestForm1::*handler)()) {
        auto* action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        if (handler) connect(action, &QAction::triggered, this, handler);
        FActions.append(action);
        return action;
    };
    add("GUESTINVITED_UPDATE", nullptr);
    add("BUILD_NAME", &TGuestForm1::BuildNameExecute);
    add("IMAGESEL_UPDATE", &TGuestForm1::ImageSelUpdateExecute);
    add("DEFAULTING", &TGuestForm1::DefaultingExecute);
    add("ESCORT_UPDATE", &TGuestForm1::EscortUpdateExecute);
    add("ESCORTLINK_UPDATE", &TGuestForm1::EscortLinkUpdateExecute);
    add("CALC_AGE", &TGuestForm1::CalcAgeExecute);
    add("ROLE_UPDATE", &TGuestForm1::RoleUpdateExecute);
    FModifyButton = add("MODIFYBUTTON", &TGuestForm1::ModifyButtonExecute);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    fdynform = new TdynamicFrame(client);
    fdynform->setObjectName(QStringLiteral("GuestFrame"));
    fdynform->SetCustomActions(FActions);
    fdynform->SetOnApplyData([this](TdynamicFrame*) { DynamicFormApplyData(); });
    // The guest went (another user deleted it): the form lets go of it at once, empties, and
    // says so when it held edits.
    connect(fdynform, &TdynamicFrame::DataSetGone, this, [this](bool edited) {
        if (edited && ServerRemovesRecords()) ReportEditsOfDeletedRecord(FGuestName);
        ForgetGuest();
    });
    // Undone, the form shows the guest's own age again.
    for (QAction* revert : {fdynform->RevertData(), fdynform->RevertDataDisableInput()})
        connect(revert, &QAction::triggered, this, [this] { FAgeFromDate = false; });
    layout->addWidget(fdynform);
    setWidget(client);
    BuildForm();
    GuestFormPopupMenu = new QMenu(this);
    GuestFormPopupMenu->setObjectName(QStringLiteral("GuestFormPopupMenu"));
    if (IQVWindowShell* shell = WindowShell(); shell && !modal)
        shell->ConfigurePopupMenuFromDefinition(GuestFormPopupMenu, QStringLiteral("GUESTFORM_CONTEXTMENU"));
    // Floating, the editor takes the size of its largest page.
    connect(this, &QDockWidget::topLevelChanged, this, [this](bool floating) {
        if (floating && !FModal) resize(FUndockedSize);
    });
    SetGuest(nullptr, false);
    if (IQVWindowShell* shell = WindowShell()) shell->AddListener(TQVListenerList::GuestList, this);
}

TGuestForm1::~TGuestForm1() {
    if (IQVWindowShell* shell = WindowShell()) shell->RemoveListener(TQVListenerList::GuestList, this);
}

bool TGuestForm1::FormEnabled() const { return fdynform->GetFormEnabled(); }

bool TGuestForm1::GuestIsLive() const {
    IQVWindowShell* shell = WindowShell();
    TQV_Event* event = shell ? shell->EventData() : nullptr;
    return FGuest && event && event->GuestList() && event->GuestList()->GuestFromGUID(FGuestGuid) == FGuest;
}

bool TGuestForm1::event(QEvent* e) {
    if (e->type() == TQVListMessageEvent::EventType()) {
        const quint32 message = static_cast<TQVListMessageEvent*>(e)->Message();
        if (FGuest && (message == WM_GUESTLISTCHANGE || message == WM_GUESTLISTCLEAR)) {
            if (message == WM_GUESTLISTCLEAR || !GuestIsLive()) {
                ForgetGuest();
            } else if (!fdynform->IsModified()) {
                const bool enabled = fdynform->GetFormEnabled();
                fdynform->SetDataSet(FGuest->GetEDataset());
                fdynform->SetFormEnabled(enabled);
                UpdateCaption();
            } else {
                FollowGuest();
            }
        }
        return true;
    }
    return TDockableForm::event(e);
}

void TGuestForm1::FollowGuest() {
    if (!GuestIsLive()) return;
    fdynform->FollowDataSet();
    UpdateCaption();
}

QAction* TGuestForm1::FindFormAction(const QString& name) const {
    for (QAction* action : FActions)
        if (action->objectName() == name) return action;
    return nullptr;
}

void TGuestForm1::BuildForm() {
    fdynform->LoadForm2(kFormId);
    fdynform->BuildForm();
    fdynform->FitSize();
    widget()->setMinimumSize(fdynform->size());
    const int border = style()->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, this);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QSize largest = fdynform->MaxSize().expandedTo(fdynform->size());
    FUndockedSize = QSize(2 * border + largest.width() + 4 + 6, 2 * border + largest.height() + 4 + title + 6);
    UpdateCaption();
}

void TGuestForm1::UpdateCaption() {
    // The one place that decides the caption of the window and its page: it names the guest the
    // form shows (under a selection of many guests only the one named takes an Apply), and is
    // the plain caption while the form is empty.
    QString caption = LocalizeString(QStringLiteral("FORM_CAPTIONS"), kFormId, kFormId);
    if (FGuest)
        caption = LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("GUESTDATA_OF"), QStringLiteral("Guest data: %s"))
                      .replace(QLatin1String("%s"), FGuest->GuestName());
    setWindowTitle(caption);
    if (IQVWindowShell* shell = WindowShell(); shell && !FModal) shell->SetPageCaption(this, caption);
}

void TGuestForm1::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (IQVWindowShell* shell = WindowShell(); shell && !shell->IsDockedAsPage(this)) {
        shell->PageControl1DockDrop(this);
        show();
    }
}

void TGuestForm1::contextMenuEvent(QContextMenuEvent* event) {
    if (GuestFormPopupMenu->isEmpty()) return;
    if (IQVWindowShell* shell = WindowShell()) shell->ScheduleActionUpdate();
    GuestFormPopupMenu->popup(event->globalPos());
}

void TGuestForm1::UpdateFormUIL() {
    const bool enabled = fdynform->GetFormEnabled();
    {
        const TKeptFormInput input(*fdynform);
        fdynform->SetDataSet(nullptr);
        BuildForm();
        fdynform->SetDataSet(FGuest ? FGuest->GetEDataset() : nullptr);
        fdynform->SetFormEnabled(enabled && FGuest);
    }
    if (IQVWindowShell* shell = WindowShell(); shell && !FModal) {
        GuestFormPopupMenu->clear();
        shell->ConfigurePopupMenuFromDefinition(GuestFormPopupMenu, QStringLiteral("GUESTFORM_CONTEXTMENU"));
    }
}

void TGuestForm1::ForgetGuest() {
    // The guest is gone (the event was closed or read anew): its edits cannot be applied any
    // more, and nothing of the form may reach it again. The frame lets it go before its fields
    // are emptied, since fields such as the relations grid look at the edited guest.
    FGuest = nullptr;
    FGuestGuid = QUuid();
    FGuestName.clear();
    fdynform->SetUserData(nullptr);
    fdynform->SetDataSet(nullptr);
    SetGuest(nullptr, false);
    UpdateCaption();
}

bool TGuestForm1::SetGuest(TQV_Guest* guest, bool enable) {
    if (guest != FGuest) {
        if (FGuest && fdynform->IsModified()) {
            switch (AskYesNoCancel(QStringLiteral("GUESTDATA_MODIFIED_APPLY"))) {
            case mrYes:
                // A text the form cannot take is said, and the guest stays with it.
                if (!fdynform->ApplyDataExecute()) return false;
                break;
            case mrNo:
                break;
            default:
                return false;
            }
        }
        FGuest = guest;
        FAgeFromDate = false;
        FGuestGuid = guest ? guest->GetEGUID() : QUuid();
        FGuestName = guest ? guest->GuestName() : QString();
        fdynform->SetUserData(guest);
        fdynform->SetDataSet(guest ? guest->GetEDataset() : nullptr);
        UpdateCaption();
    }
    fdynform->SetFormEnabled(FGuest && enable);
    FModifyButton->setEnabled(FGuest && !fdynform->GetFormEnabled() && FGuest->UserAuthorized());
    return true;
}

void TGuestForm1::DynamicFormApplyData() {
    // The age applied is the guest's age now, whatever gave it.
    FAgeFromDate = false;
    if (!FGuest) return;
    IQVWindowShell* shell = WindowShell();
    // The shell's command rebuilds the names, refreshes the lists, tells the server and marks
    // the event modified; without it the editor does the local part itself.
    if (QAction* change = shell ? shell->FindAction(QStringLiteral("GUESTDATACHANGE")) : nullptr;
        change && ActionHasCommand(change)) {
        change->setData(QVariant::fromValue(static_cast<void*>(FGuest)));
        change->trigger();
        change->setData(0);
        return;
    }
    FGuest->UpdateGuestName();
    if (TQV_Event* event = shell ? shell->EventData() : nullptr) event->SetModified(true);
    if (shell) shell->NotifyGuestListChange(true);
}

QString TGuestForm1::Local(const QString& fid) const {
    TGenericDataSet* data = fdynform->LocalFormData();
    return data ? data->GetField(fid) : QString();
}

void TGuestForm1::SetLocal(const QString& fid, const QString& value, bool notify) {
    TGenericDataSet* data = fdynform->LocalFormData();
    if (!data) return;
    if (notify)
        data->SetField(fid, value);
    else
        data->SetFieldInternal(fid, value);
    fdynform->updatefield(fid, false);
}

void TGuestForm1::BuildNameExecute() {
    TGenericDataSet* data = fdynform->LocalFormData();
    if (!data) return;
    bool include = false;
    if (IQVWindowShell* shell = WindowShell(); shell && shell->SystemData())
        include = StrToBoolDefault(shell->SystemData()->GetField(QStringLiteral("SYS_INCLUDETITLE2INNAME")), false);
    SetLocal(QStringLiteral("NAME"), guestform::BuildName(*data, include), true);
}

void TGuestForm1::CalcAgeExecute() {
    const QString birth = Local(QStringLiteral("BTHDAT"));
    const QString shown = Local(QStringLiteral("AGE"));
    const int age = guestform::CalcAge(birth, QDate::currentDate());
    if (age >= 0) {
        // The age the date replaces: the one before the first date, or one typed since.
        if (!FAgeFromDate || shown != FAgeOfDate) FAgeBeforeDate = shown;
        FAgeFromDate = true;
        FAgeOfDate = QString::number(age);
        SetLocal(QStringLiteral("AGE"), FAgeOfDate, true);
        return;
    }
    // The birth date cleared (or refused): the age is the one before the date gave one.
    if (birth.trimmed().isEmpty() && FAgeFromDate) {
        FAgeFromDate = false;
        if (shown == FAgeOfDate) SetLocal(QStringLiteral("AGE"), FAgeBeforeDate, true);
    }
}

void TGuestForm1::EscortUpdateExecute() {
    SetLocal(QStringLiteral("ESCORTLINK"), guestform::EscortLink(Local(QStringLiteral("ESCORT"))), false);
}

void TGuestForm1::EscortLinkUpdateExecute() {
    SetLocal(QStringLiteral("ESCORT"), guestform::EscortFromLink(Local(QStringLiteral("ESCORTLINK"))), false);
}

void TGuestForm1::ImageSelUpdateExecute() {
    if (TGenericDataSet* data = fdynform->LocalFormData(); data && !Local(QStringLiteral("IMAGE")).isEmpty())
        data->SetFieldInternal(QStringLiteral("OWN_IMAGE"), QStringLiteral("1"));
}

void TGuestForm1::DefaultingExecute() {
    TGenericDataSet* data = fdynform->LocalFormData();
    const QString trigger = fdynform->CurrentEventField();
    if (!data || trigger.isEmpty()) return;
    TQV_Defaulter* defaulter = GetDataServices() ? GetDataServices()->Defaulter() : nullptr;
    if (!defaulter) return;
    for (const QString& fid : defaulter->DefaultGuestData(data, trigger)) fdynform->updatefield(fid, false);
}

void TGuestForm1::RoleUpdateExecute() {
    TGenericDataSet* data = fdynform->LocalFormData();
    // A picture the planner chose stays.
    if (!data || StrToBoolDefault(data->GetField(QStringLiteral("OWN_IMAGE")), false)) return;
    const int id = guestform::EventRoleId(data->GetField(QStringLiteral("EVENTROLE")));
    TRoleConfig* config = GetDataServices() ? GetDataServices()->RoleConfig() : nullptr;
    const TQV_Role* role = id > 0 && config ? config->RoleList()->FindRoleByID(id) : nullptr;
    const QUuid image = role ? role->RoleData()->GetFieldAsGuid(QStringLiteral("IMAGE")) : QUuid();
    if (!image.isNull()) SetLocal(QStringLiteral("IMAGE"), GUIDToText36(image), true);
}

void TGuestForm1::ModifyButtonExecute() {
    if (!FGuest) return;
    SetGuest(FGuest, true);
    fdynform->Activate();
}

// ---- Modal variant --------------------------------------------------------------------------

namespace {
// A dialog's frame as the window manager draws it: its title, window menu and close box.
constexpr Qt::WindowFlags kDialogFrame = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
} // namespace

TModalGuestForm1::TModalGuestForm1(QWidget* parent) : TGuestForm1(true, parent) {
    setAllowedAreas(Qt::NoDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable);
    // The window's own caption names the guest; the dock's caption bar would name him twice.
    setTitleBarWidget(new QWidget(this));
    // A dialog of its own, framed with its title and close box: the window manager keeps it in
    // front of the window it belongs to. Given after the caption bar, which turns a dock that
    // is a window of its own into a frameless one that the window manager passes by.
    setWindowFlags(kDialogFrame);
    Frame()->SetOnApplyData([this](TdynamicFrame*) {
        DynamicFormApplyData();
        Finish(mrOk);
    });
    Frame()->SetOnRevertData([this](TdynamicFrame*) { Finish(mrCancel); });
}

QList<TModalGuestForm1*> TModalGuestForm1::ShownForms() {
    QList<TModalGuestForm1*> forms;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TModalGuestForm1*>(window); form && form->isVisible()) forms.append(form);
    return forms;
}

bool TModalGuestForm1::HoldsEdits() const { return Guest() && Frame()->IsModified(); }

int TModalGuestForm1::ShowModal(TQV_Guest* guest, QWidget* over) {
    FModalResult = mrCancel;
    // Read-only for a user without the right to the guest's category, as the editor shows him.
    if (!guest || !SetGuest(guest, guest->UserAuthorized())) return FModalResult;
    Frame()->FitSize();
    // Wide enough for all the page tabs (their German captions are wider than the fields).
    QSize size = UndockedSize();
    for (const QTabBar* tabs : Frame()->findChildren<QTabBar*>())
        if (tabs->isVisibleTo(Frame())) size.setWidth(std::max(size.width(), tabs->sizeHint().width() + 24));
    resize(size);
    setWindowModality(Qt::ApplicationModal);
    // Over the window it was asked from: the window manager keeps it in front of that one.
    QWidget* owner = over ? over->window() : nullptr;
    if (owner) {
        move(owner->frameGeometry().center() - rect().center());
        createWinId();
        if (QWindow* handle = windowHandle()) handle->setTransientParent(owner->windowHandle());
    }
    show();
    raise();
    activateWindow();
    Frame()->Activate();
    QEventLoop loop;
    FLoop = &loop;
    if (isVisible()) loop.exec();
    FLoop = nullptr;
    hide();
    return FModalResult;
}

void TModalGuestForm1::Finish(int result) {
    FModalResult = result;
    SetGuest(nullptr, false);
    // Gone at once, whatever ended it (Apply, Undo, Return, a question answered).
    hide();
    if (FLoop) FLoop->quit();
}

bool TModalGuestForm1::LeaveFormCheck() {
    if (!HoldsEdits()) return true;
    switch (AskYesNoCancel(QStringLiteral("GUESTDATA_MODIFIED_APPLY"))) {
    case mrYes:
        // A text the form cannot take is said, and the form stays with it.
        return Frame()->ApplyDataExecute();
    case mrNo:
        Frame()->RevertDataExecute();
        return true;
    default:
        return false;
    }
}

void TModalGuestForm1::closeEvent(QCloseEvent* event) {
    // Its close box, Escape or Ctrl+W: the edits are asked about first; Cancel keeps the form.
    const bool edited = HoldsEdits();
    if (!LeaveFormCheck()) {
        event->ignore();
        return;
    }
    if (!edited) Finish(mrCancel);
    event->accept();
}

void TModalGuestForm1::hideEvent(QHideEvent* event) {
    TGuestForm1::hideEvent(event);
    // Hidden by whatever hides it (the program's end hides every window), the form's wait ends
    // as a dialog's does.
    if (!event->spontaneous() && FLoop) FLoop->quit();
}

void TModalGuestForm1::keyPressEvent(QKeyEvent* event) {
    // The keys of a dialog, where the field with the focus leaves them: Escape and Ctrl+W leave
    // the form as its close box does; Return presses the button with the focus, or Apply.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) || event->matches(QKeySequence::Close)) {
        close();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (auto* button = qobject_cast<QPushButton*>(QApplication::focusWidget()); button && isAncestorOf(button))
            button->click();
        else if (Frame()->ApplyData()->isEnabled())
            Frame()->ApplyData()->trigger();
        return;
    }
    TGuestForm1::keyPressEvent(event);
}

} // namespace qv
