/*
 * Wraps one dynamic form frame per window and keeps it bound to a record of the open event. The
 * base class loads and builds the form, binds the data and passes the frame's apply callback on as
 * a modified event and the DataApplied signal. The event window adds buttons that rebuild the
 * other forms, applying pending edits first. The plan and budget windows load their definition at
 * construction but build it only on request, and must be bound again after each BuildForm because
 * building detaches the frame from its record.
 */
#include "views/event_forms.h"

#include "dynforms/dynamic_frame.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "foundation/localization.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace qv {

namespace {

QString FormCaption(const QString& id) {
    return LocalizeString(QStringLiteral("FORM_CAPTIONS"), id, id);
}

// Takes the colour from the shell's main widget, or from the application palette while there is no
// shell or no such widget.
QColor ShellWindowColor() {
    IQVWindowShell* shell = WindowShell();
    QWidget* main = shell ? shell->DialogParent() : nullptr;
    return main ? main->palette().color(QPalette::Window) : QApplication::palette().color(QPalette::Window);
}

TQV_Event* CurrentEventOfShell() {
    IQVWindowShell* shell = WindowShell();
    return shell ? shell->EventData() : nullptr;
}

} // namespace

// ---- Common part ---------------------------------------------------------------------------

TEventDataFormBase::TEventDataFormBase(TDockKind kind, const QString& formId, const QString& questionId,
                                       QWidget* parent)
    : TDockableForm(kind, FormCaption(formId), parent), FCaptionID(formId), FQuestionID(questionId) {
    setObjectName(formId);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ShellWindowColor());
    setPalette(pal);
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    fdynform = new TdynamicFrame(client);
    fdynform->setObjectName(formId + QStringLiteral("Frame"));
    fdynform->setAttribute(Qt::WA_OpaquePaintEvent);
    // The lambda calls a virtual method, so an apply in the event window reaches the override in
    // TEventForm1.
    fdynform->SetOnApplyData([this](TdynamicFrame*) { DynamicFormApplyData(); });
    layout->addWidget(fdynform);
    layout->addStretch(1);
    setWidget(client);
}

// The frame is given the complete list again after each addition. The event window adds its
// actions before LoadAndBuild, so the frame has them when the form is built.
QAction* TEventDataFormBase::AddFormAction(const char* name) {
    auto* action = new QAction(QString::fromLatin1(name), this);
    action->setObjectName(QString::fromLatin1(name));
    FActions.append(action);
    fdynform->SetCustomActions(FActions);
    return action;
}

QAction* TEventDataFormBase::FindFormAction(const QString& name) const {
    for (QAction* action : FActions)
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
    return nullptr;
}

// With a frame width of 4 and a title bar of 20, a form of 400 x 300 gives 418 x 338: 400 + 8 + 10
// wide and 300 + 8 + 20 + 10 high.
QSize TEventDataFormBase::ComputeUndockSize(const QSize& form) const {
    const QStyle* s = style();
    const int border = s->pixelMetric(QStyle::PM_DockWidgetFrameWidth, nullptr, this);
    const int caption = s->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    return {form.width() + 2 * border + 10, form.height() + 2 * border + caption + 10};
}

// The order matters: the definition is loaded before it is built, and MaxSize is read only after
// the frame has been built and fitted.
void TEventDataFormBase::LoadAndBuild() {
    fdynform->LoadForm2(FCaptionID);
    fdynform->BuildForm();
    fdynform->FitSize();
    FUndockSize = ComputeUndockSize(fdynform->MaxSize());
}

void TEventDataFormBase::Bind(TGenericDataSet* data) {
    FBound = data;
    fdynform->SetDataSet(data);
}

bool TEventDataFormBase::LeaveFormCheck() {
    return fdynform->LeaveFormCheck(FQuestionID);
}

void TEventDataFormBase::UpdateFormUIL() {
    TGenericDataSet* bound = FBound;
    // Created while the old record is still bound and destroyed at the end of the method, after
    // Bind has attached the record to the rebuilt form.
    const TKeptFormInput input(*fdynform);
    fdynform->SetDataSet(nullptr);
    LoadAndBuild();
    setWindowTitle(FormCaption(FCaptionID));
    if (IQVWindowShell* shell = WindowShell()) shell->SetPageCaption(this, windowTitle());
    Bind(bound);
}

// Does nothing here, so the event window keeps the colour set by the constructor; the plan and
// budget windows override it.
void TEventDataFormBase::UpdateFormColors() {}

void TEventDataFormBase::DynamicFormApplyData() {
    if (TQV_Event* event = CurrentEventOfShell()) event->SetEModified(true);
    emit DataApplied();
}

void TEventDataFormBase::closeEvent(QCloseEvent* event) {
    // A floating window that is closed goes back into the page control.
    IQVWindowShell* shell = WindowShell();
    if (isFloating() && shell) {
        // Ignoring the event keeps the window open, so that the page control can take the same
        // widget back. A docked window, or one without a shell, closes normally.
        event->ignore();
        shell->PageControl1DockDrop(this);
        return;
    }
    TDockableForm::closeEvent(event);
}

// ---- Event window --------------------------------------------------------------------------

TEventForm1::TEventForm1(QWidget* parent)
    : TEventDataFormBase(TDockKind::EventData, QStringLiteral("EVENTDATA"), QStringLiteral("EVENTDATA_MODIFIED_APPLY"),
                         parent) {
    connect(AddFormAction("REBUILD_GUESTFORM"), &QAction::triggered, this, [this] {
        if (FRebuildGuestForm) FRebuildGuestForm();
    });
    // FPlan is read when the button is pressed, not when the connection is made, so
    // SetRebuildTargets may be called after construction. Until then it is null and
    // RebuildPlanForm returns early.
    connect(AddFormAction("REBUILD_PLANFORM"), &QAction::triggered, this,
            [this] { RebuildPlanForm(FPlan); });
    connect(AddFormAction("REBUILD_BUDGETFORM"), &QAction::triggered, this,
            [this] { RebuildPlanForm(FBudget); });
    LoadAndBuild();
}

void TEventForm1::SetEvent(TQV_Event* event) {
    Bind(event);
}

void TEventForm1::FollowEvent() {
    // Binding the same record again renews the frame's working copy. With unapplied edits that
    // would throw them away, hence the check.
    if (FBound && !fdynform->IsModified()) Bind(FBound);
}

void TEventForm1::SetRebuildTargets(TPlannerForm1* plan, TBudgetForm1* budget, std::function<void()> rebuildGuestForm) {
    FPlan = plan;
    FBudget = budget;
    FRebuildGuestForm = std::move(rebuildGuestForm);
}

void TEventForm1::RebuildPlanForm(TPlanFormBase* form) {
    // The template just chosen here counts: the event's own edits are applied first.
    // A text either form cannot take is said and stops the rebuild, which would drop it.
    if (fdynform->IsModified() && !fdynform->ApplyDataExecute()) return;
    TQV_Event* event = CurrentEventOfShell();
    if (event) event->SetEModified(true);
    if (!form) return;
    // The user's unapplied plan values go into the record before the form is rebuilt.
    if (form->Frame()->IsModified() && !form->Frame()->ApplyDataExecute()) return;
    form->BuildForm();
    // BuildForm leaves the frame without a data set, so the record has to be bound again here.
    form->SetEventPlan(form->EventRecord());
}

void TEventForm1::DynamicFormApplyData() {
    TEventDataFormBase::DynamicFormApplyData();
    // An event kept on the server takes its applied data there with the next batch.
    if (TQV_Event* event = CurrentEventOfShell()) MarkServerObjectModified(event);
    // The page shows the event as it is now, with what it took from elsewhere meanwhile.
    FollowEvent();
}

// ---- Plan and budget windows ---------------------------------------------------------------

TPlanFormBase::TPlanFormBase(TDockKind kind, const QString& formId, const QString& questionId, QWidget* parent)
    : TEventDataFormBase(kind, formId, questionId, parent) {
    fdynform->LoadForm2(FCaptionID);
}

bool TPlanFormBase::HasPages() const {
    return !fdynform->Pages().empty();
}

// FBound is null while the form is built and put back afterwards, but the frame itself stays
// detached. The caller must bind a record next, as UpdatePlan and RebuildPlanForm do.
void TPlanFormBase::BuildForm() {
    TGenericDataSet* bound = FBound;
    fdynform->SetDataSet(nullptr);
    FBound = nullptr;
    fdynform->BuildForm();
    fdynform->FitSize();
    FUndockSize = ComputeUndockSize(fdynform->MaxSize());
    FBound = bound;
    emit PageWanted(HasPages());
}

// Pending input is not applied here; RebuildPlanForm does that itself before it builds.
void TPlanFormBase::UpdatePlan() {
    BuildForm();
    SetEventPlan(EventRecord());
}

void TPlanFormBase::UpdateFormColors() {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ShellWindowColor());
    setPalette(pal);
}

TPlannerForm1::TPlannerForm1(QWidget* parent)
    : TPlanFormBase(TDockKind::Plan, QStringLiteral("EVENTPLAN"), QStringLiteral("PLANDATA_MODIFIED_APPLY"), parent) {}

// Looked up on each call instead of being stored, so a rebuild after another event was opened
// binds that event's record. Without an event the result is null, which leaves the form unbound.
TGenericDataSet* TPlannerForm1::EventRecord() const {
    TQV_Event* event = CurrentEventOfShell();
    return event ? event->EventPlanData() : nullptr;
}

TBudgetForm1::TBudgetForm1(QWidget* parent)
    : TPlanFormBase(TDockKind::Budget, QStringLiteral("EVENTBUDGET"), QStringLiteral("BUDGETDATA_MODIFIED_APPLY"),
                    parent) {}

TGenericDataSet* TBudgetForm1::EventRecord() const {
    TQV_Event* event = CurrentEventOfShell();
    return event ? event->EventBudgetRecord() : nullptr;
}

} // namespace qv
