/*
 * Edits the system settings in a modal dialog and puts them into effect on OK. ShowConfig binds
 * SYSTEMDATA to the frame and runs the dialog; CloseOkExecute checks the values in the frame's
 * copy and hands over to ApplyAndClose. The frame then applies its copy and calls back into
 * DynamicFormApplyData, which recolours the shared pen and brush, saves the settings and mail
 * secrets and tells the main window through its two callbacks.
 */
#include "dialogs/config_form.h"

#include "controls/held_typing.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "foundation/errors.h"
#include "foundation/graphics_resources.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "foundation/shell_services.h"
#include "server/mail_config.h"
#include "shell/system_settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

namespace qv {

namespace {

const QString kFormId = QStringLiteral("CONFIG");
const QString kPathField = QStringLiteral("SYS_AUTOSAVEPATH");

QPointer<TConfigForm1> gConfigForm;

// Looked up anew at each use; null without data services or without the data set, which callers
// have to test.
TGenericDataSet* ConfigSystemData() {
    IQVDataServices* services = GetDataServices();
    return services ? services->GetDataSetByName(QStringLiteral("SYSTEMDATA")) : nullptr;
}

} // namespace

quint32 ReadColorSetting(const QString& text, quint32 def) {
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(u'#')) {
        const quint32 value = t.mid(1).toUInt(&ok, 16);
        return ok ? value : def;
    }
    const qint64 value = t.toLongLong(&ok);
    // The range admits both the signed and the unsigned spelling of a 32-bit colour: "-1" and
    // "4294967295" both give 0xFFFFFFFF, while "4294967296" gives def.
    if (!ok || value < INT32_MIN || value > qint64(UINT32_MAX)) return def;
    return quint32(value);
}

TConfigForm1::TConfigForm1(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ConfigForm"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xE2, 0xE2, 0xF0));
    setPalette(pal);

    const auto makeAction = [this](const char* name, auto handler) {
        auto* action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    FCloseOk = makeAction("CLOSE_OK", [this] { CloseOkExecute(); });
    FCloseCancel = makeAction("CLOSE_CANCEL", [this] { reject(); });
    // The event is fetched when the action runs, because the dialog is kept while the current
    // event may change. Without an event or a guest list nothing happens.
    FGuestNamesUpdate = makeAction("GUESTNAMES_UPDATE", [] {
        IQVDataServices* services = GetDataServices();
        if (TQV_Event* event = services ? services->CurrentEvent() : nullptr)
            if (event->GuestList()) event->GuestList()->UpdateGuestNames();
    });

    fdynform = new TdynamicFrame(this);
    fdynform->setObjectName(QStringLiteral("ConfigFrame"));
    fdynform->SetCustomActions({FCloseOk, FCloseCancel, FGuestNamesUpdate});
    // Runs as part of the frame's apply, which ApplyAndClose starts before it closes the dialog.
    fdynform->SetOnApplyData([this](TdynamicFrame*) { DynamicFormApplyData(); });
    BuildForm();
}

void TConfigForm1::BuildForm() {
    FBuiltLanguage = GetLanguage();
    fdynform->LoadForm2(kFormId);
    fdynform->BuildForm();
    // The frame has to find its size first, as the window is then fixed to exactly that size.
    fdynform->FitSize();
    fdynform->move(0, 0);
    setFixedSize(fdynform->size());
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), kFormId,
                                  fdynform->FormCaption().isEmpty() ? kFormId : fdynform->FormCaption()));
}

void TConfigForm1::UpdateFormUIL() {
    // The data set is bound again at the next showing.
    fdynform->SetDataSet(nullptr);
    BuildForm();
}

int TConfigForm1::ShowConfig() {
    if (FBuiltLanguage != GetLanguage()) UpdateFormUIL();
    TGenericDataSet* system = ConfigSystemData();
    // The mail secrets are fields only while the dialog is open.
    if (system) LoadMailSecrets(*system);
    // Bound after the secrets were loaded, so that the copy the frame edits has them too.
    fdynform->SetDataSet(system);
    // The definition's "@left" and "@top" count from the active window; without them the
    // dialog stands in the middle of its owner.
    const QPoint popup = fdynform->PopupPos();
    // A QPoint of (0, 0) is null and counts as no position given. Otherwise, with the active
    // window's client area at (200, 100) on the screen, a popup of (30, 40) puts the dialog at
    // (230, 140); with no other active window the point is taken as screen coordinates.
    if (!popup.isNull()) {
        QWidget* active = QApplication::activeWindow();
        move(active && active != this ? active->mapToGlobal(popup) : popup);
    }
    // The auto-save fields start in the state their switch gives them.
    fdynform->updatefield(QStringLiteral("SYS_AUTOSAVE"), true);
    const int result = exec();
    // Reached after Cancel as well as OK. On OK the secrets were already stored during exec(), by
    // DynamicFormApplyData.
    if (system) DropMailSecrets(*system);
    return result;
}

void TConfigForm1::FocusPathField() {
    if (TFormField* field = fdynform->GetField(kPathField)) {
        // The page comes first, so that the user can see the field that gets the focus.
        ShowPageOf(field->GetWinControl());
        field->SetFocus();
    }
}

// Reads the frame's copy, since SYSTEMDATA does not have the edited values yet. Only the location
// STATIC, in upper or lower case, needs a folder; any other applies at once. Each check that fails
// returns with the dialog open and the path field focused, and nothing applied.
void TConfigForm1::CloseOkExecute() {
    TGenericDataSet* copy = fdynform->LocalFormData();
    if (copy->GetField(QStringLiteral("SYS_AUTOSAVELOCATION")).trimmed()
            .compare(QLatin1String("STATIC"), Qt::CaseInsensitive) != 0) {
        ApplyAndClose();
        return;
    }
    const QString path = copy->GetField(kPathField).trimmed();
    if (path.isEmpty()) {
        QString name = LocalizeString(QStringLiteral("FORM_FIELDNAMES"), kPathField,
                                      QStringLiteral("Auto-Save file path"));
        // The text may hold a backslash followed by the letter n, which becomes a real line break
        // here.
        name.replace(QLatin1String("\\n"), QLatin1String("\n"));
        ShowInformationFmt(QStringLiteral("FIELD_MANDATORY"), {name});
        FocusPathField();
        return;
    }
    const QFileInfo info(path);
    const QString shown = QDir::toNativeSeparators(path);
    if (info.isDir() && info.isWritable()) {
        ApplyAndClose();
        return;
    }
    // A file of that name, or a folder nobody may write to, cannot take the copies.
    if (info.exists()) {
        ShowErrorFmt(QStringLiteral("DIR_CREATE_ERROR"), {shown});
        FocusPathField();
        return;
    }
    // Only a path where nothing exists gets this far; without the user's OK no folder is made.
    if (AskOkCancel(QStringLiteral("CONFIRM_DIR_CREATE"), {shown}) != mrOk) {
        FocusPathField();
        return;
    }
    // mkpath also makes missing parent folders. The result is checked with a new QFileInfo,
    // because info may still hold its cached answer from before the folder existed.
    if (!QDir().mkpath(path) || !QFileInfo(path).isDir()) {
        ShowErrorFmt(QStringLiteral("DIR_CREATE_ERROR"), {shown});
        FocusPathField();
        return;
    }
    ApplyAndClose();
}

void TConfigForm1::ApplyAndClose() {
    // When the frame refuses to apply, the dialog stays open.
    if (!fdynform->ApplyDataExecute()) return;
    accept();
}

// A failure to save the settings or the secrets is reported but does not stop the steps after it,
// and the dialog still closes. The two callbacks run even when there is no system data set.
void TConfigForm1::DynamicFormApplyData() {
    TGenericDataSet* system = ConfigSystemData();
    if (OnReapplyViewMode) OnReapplyViewMode();
    if (system) {
        if (GPGridPen)
            GPGridPen->setColor(QColor::fromRgba(
                ReadColorSetting(system->GetField(QStringLiteral("SYS_COLOR_GRID")), 0x040000FFu)));
        // The label brush is forced opaque: a setting of "#000080" has alpha 0 and becomes
        // 0xFF000080. The grid pen above keeps the alpha it was given, so the same text would make
        // it invisible.
        if (GPNameLabelBrush)
            GPNameLabelBrush->setColor(QColor::fromRgba(
                ReadColorSetting(system->GetField(QStringLiteral("SYS_COLOR_NAMELABEL")), 0xFF000080u) |
                0xFF000000u));
        if (TCustomIniFile* user = ShellServices().UserSettings()) {
            try {
                SaveSystemSettings(*system, *user);
            } catch (const EQVError& e) {
                ShowErrorFmt(QStringLiteral("SETTINGS_NOT_SAVED"),
                             {QDir::toNativeSeparators(user->FileName()), e.Message()});
            }
        }
        QString error;
        // Needs the secrets still in the data set, so it has to run before ShowConfig drops them.
        if (!StoreMailSecrets(*system, &error)) ShowErrorFmt(QStringLiteral("MAIL_SECRET_NOT_SAVED"), {error});
    }
    if (OnReloadSettings) OnReloadSettings();
}

// The owner matters only for the call that makes the dialog; if that owner is destroyed, the
// pointer becomes null and the next call makes a new one.
TConfigForm1* ConfigForm(QWidget* owner) {
    if (!gConfigForm) gConfigForm = new TConfigForm1(owner);
    return gConfigForm;
}

int ShowConfigDialog(QWidget* owner) {
    return ConfigForm(owner)->ShowConfig();
}

} // namespace qv
