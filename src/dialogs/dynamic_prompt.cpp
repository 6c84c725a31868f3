/*
 * Runs small modal edit dialogs in two kinds: line editors made in code over a copied record, or a
 * dynamic frame built from a form definition. Whether fdynform is set tells the kind, and the
 * shared methods branch on it. ShowValuePrompt picks the kind and reads the results from the
 * working copy; the data-set dialogs build a frame and end in RunDataSetDialog, which applies the
 * copy to the caller's data. Each route passes through ExecPromptForm, which makes the dialog and
 * its copy known to the validate action, and OkExecute lets that action keep the dialog open.
 */
#include "dialogs/dynamic_prompt.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace qv {

namespace {

// Not owned: set only while ExecPromptForm runs a dialog.
TDynamicPromptForm* gCurrentPromptForm = nullptr;

// The active window, else the shell's dialog parent; null when there is neither, and the dialog
// then has no parent.
QWidget* DialogOwner() {
    QWidget* parent = QApplication::activeWindow();
    if (!parent && WindowShell()) parent = WindowShell()->DialogParent();
    return parent;
}

// Shows the form modally as the current prompt form; the validate action's data is the
// working copy meanwhile.
int ExecPromptForm(TDynamicPromptForm& form, QAction* validate) {
    // A prompt may open from within another one; putting the previous form back makes the outer
    // one current again.
    TDynamicPromptForm* const previous = gCurrentPromptForm;
    gCurrentPromptForm = &form;
    // Stored as void*, so a reader has to cast it back to exactly TGenericDataSet*.
    if (validate) validate->setData(QVariant::fromValue(static_cast<void*>(form.WorkingCopy())));
    const int result = form.exec();
    // The working copy goes with the form, so the action must not keep the pointer after exec().
    if (validate) validate->setData(QVariant());
    gCurrentPromptForm = previous;
    return result;
}

QStringList QueryFields(qsizetype count) {
    if (count == 1) return {QStringLiteral("QUERYRESULT")};
    QStringList fields;
    // Numbers start at 1: of two values, the one at index 0 belongs to QUERYRESULT1.
    for (qsizetype i = 1; i <= count; ++i)
        fields << QStringLiteral("QUERYRESULT%1").arg(i);
    return fields;
}

} // namespace

// Makes the line-editor kind complete in one go. fdynform stays null, so BuildFrame and
// BindDataSet do nothing on such a dialog.
TDynamicPromptForm::TDynamicPromptForm(const QString& formid, const QStringList& fields,
                                       const TGenericDataSet& record, QAction* validate,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowSystemMenuHint),
      FFormId(formid), FWorkingCopy(std::make_unique<TGenericDataSet>()),
      FvalidateAction(validate) {
    setObjectName(QStringLiteral("DynamicPromptForm"));
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), formid, formid));
    // Copied before the editors are made, because they take their first text from the copy.
    FWorkingCopy->Assign(&record);
    MakeButtonActions();

    auto* layout = new QVBoxLayout(this);
    const QString heading = LocalizeString(QStringLiteral("FORM_TEXTS"), formid, QString());
    if (!heading.isEmpty()) {
        auto* label = new QLabel(heading, this);
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    auto* form = new QFormLayout;
    for (const QString& field : fields) {
        auto* edit = new QLineEdit(this);
        // Editor finds the line by this name.
        edit->setObjectName(field);
        edit->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
        edit->setText(FWorkingCopy->GetField(field));
        // textEdited fires for the user's typing but not for setText, which is why SetValue writes
        // the copy itself.
        connect(edit, &QLineEdit::textEdited, this, [this, field](const QString& text) {
            FWorkingCopy->SetField(field, text);
            // The validate action's update decides anew whether OK may be pressed.
            if (FvalidateAction && WindowShell()) WindowShell()->ScheduleActionUpdate();
        });
        // The key joins form and field: form "ROOM" with field "QUERYRESULT" looks up
        // "ROOM.QUERYRESULT". Without a text the editor takes the whole row.
        const QString label =
            LocalizeString(QStringLiteral("FORM_LABELS"), formid + u'.' + field, QString());
        if (label.isEmpty())
            form->addRow(edit);
        else
            form->addRow(label, edit);
        FEditors.append(edit);
    }
    layout->addLayout(form);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // Inside the constructor the virtual call reaches this class's own version, so actions added
    // by a derived class get no button here; the frame kind asks for them later, in BuildFrame.
    for (QAction* action : GetCustomActions()) {
        auto* button = new QPushButton(action->text(), this);
        button->setObjectName(action->objectName());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
        // The connection to the validate action has the button as its context, so it ends with the
        // dialog while the action stays with the caller.
        if (action == FOkAction) {
            button->setDefault(true);
            // OK is offered only while the validate action is enabled.
            if (validate)
                connect(validate, &QAction::changed, button,
                        [button, validate, this] { button->setEnabled(validate->isEnabled() && FOkAction->isEnabled()); });
        }
        row->addWidget(button);
    }
    layout->addLayout(row);
}

// Leaves FWorkingCopy null, as the frame holds the copy. BuildFrame and then BindDataSet must
// follow before the dialog is shown.
TDynamicPromptForm::TDynamicPromptForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowSystemMenuHint) {
    setObjectName(QStringLiteral("DynamicPromptForm"));
    MakeButtonActions();
    fdynform = new TdynamicFrame(this);
    fdynform->setObjectName(QStringLiteral("DynamicPromptFrame"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(fdynform);
}

// Both constructors call this before anything asks GetCustomActions, which would return null
// pointers until then. OK goes through OkExecute and its checks; Cancel rejects directly.
void TDynamicPromptForm::MakeButtonActions() {
    FOkAction = new QAction(MsgButtonCaption(mbOK), this);
    FOkAction->setObjectName(QStringLiteral("OK_BUTTON"));
    connect(FOkAction, &QAction::triggered, this, &TDynamicPromptForm::OkExecute);
    FCancelAction = new QAction(MsgButtonCaption(mbCancel), this);
    FCancelAction->setObjectName(QStringLiteral("CANCEL_BUTTON"));
    connect(FCancelAction, &QAction::triggered, this, &QDialog::reject);
}

// Called after construction, so that GetCustomActions reaches a derived class's version. The
// actions and the render callback are set before the form is loaded and built; an empty callback
// leaves the frame's own setting alone.
void TDynamicPromptForm::BuildFrame(const QString& formid, const QList<QAction*>& extra, TDynamicRenderProc render) {
    if (!fdynform) return;
    FFormId = formid;
    fdynform->SetCustomActions(GetCustomActions());
    fdynform->SetExternalCustomActions(extra);
    if (render) fdynform->SetOnGetRenderProc(std::move(render));
    fdynform->LoadForm2(formid);
    fdynform->BuildForm();
    fdynform->FitSize();
    resize(fdynform->size());
    // The user may enlarge the dialog but not shrink it below the size the form needs.
    setMinimumSize(fdynform->size());
    const QString caption = fdynform->FormCaption().isEmpty() ? formid : fdynform->FormCaption();
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), formid, caption));
}

void TDynamicPromptForm::BindDataSet(TGenericDataSet* data) {
    if (!fdynform) return;
    fdynform->SetDataSet(data);
    fdynform->UpdateFields();
}

// The copy belongs to the dialog, so results have to be read before the dialog is destroyed.
TGenericDataSet* TDynamicPromptForm::WorkingCopy() const {
    return fdynform ? fdynform->LocalFormData() : FWorkingCopy.get();
}

void TDynamicPromptForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimized window is restored;
    // they must not move the dialog back or activate the frame again.
    if (!fdynform || event->spontaneous()) return;
    // The form may name where it opens, counted from the window that opened it.
    const QPoint popup = fdynform->PopupPos();
    // A null point, (0, 0), leaves the placing to Qt. With the owner's client area at (100, 100)
    // on the screen, a popup of (20, 30) opens the dialog at (120, 130).
    if (!popup.isNull()) {
        QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
        move(owner ? owner->mapToGlobal(popup) : popup);
    }
    fdynform->Activate();
}

// Keeps CurrentDynamicPromptForm from returning a destroyed dialog.
TDynamicPromptForm::~TDynamicPromptForm() {
    if (gCurrentPromptForm == this) gCurrentPromptForm = nullptr;
}

// Null for an unknown field, and in a frame also for one whose control is not a QLineEdit. Names
// of the plain editors match regardless of case.
QLineEdit* TDynamicPromptForm::Editor(const QString& fieldname) const {
    if (fdynform) {
        TFormField* field = fdynform->GetField(fieldname);
        return field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
    }
    for (QLineEdit* edit : FEditors)
        if (edit->objectName().compare(fieldname, Qt::CaseInsensitive) == 0) return edit;
    return nullptr;
}

void TDynamicPromptForm::SetValue(const QString& fieldname, const QString& value) {
    if (fdynform) {
        if (TGenericDataSet* copy = fdynform->LocalFormData()) copy->SetField(fieldname, value);
        fdynform->updatefield(fieldname, true);
        return;
    }
    FWorkingCopy->SetField(fieldname, value);
    // Shows what the copy returns rather than the value passed in, so that editor and copy agree.
    if (QLineEdit* edit = Editor(fieldname)) edit->setText(FWorkingCopy->GetField(fieldname));
}

void TDynamicPromptForm::OkExecute() {
    // What the fields show and cannot read keeps the dialog open (said there), as it keeps it
    // from being applied once the dialog is closed.
    if (fdynform && !fdynform->TakeTypedInput()) return;
    if (FvalidateAction) {
        // trigger() does nothing on a disabled action, so it is enabled first; being disabled
        // afterwards is its verdict. A handler that finds a fault calls setEnabled(false) and the
        // dialog stays open; one that leaves the action enabled lets accept() run. The handler has
        // to finish within trigger() for this to work.
        FvalidateAction->setEnabled(true);
        FvalidateAction->trigger();
        if (!FvalidateAction->isEnabled()) {
            // The action has told the user what is wrong; it may be run again.
            FvalidateAction->setEnabled(true);
            return;
        }
    }
    accept();
}

TDynamicPromptForm* CurrentDynamicPromptForm() {
    return gCurrentPromptForm;
}

bool ShowValuePrompt(const QString& formid, QStringList& values, QAction* validate) {
    // No dialog is shown for an empty list or more than three values; the caller sees the same
    // false as on Cancel.
    if (values.isEmpty() || values.size() > 3) return false;
    const QStringList fields = QueryFields(values.size());
    TGenericDataSet record;
    for (qsizetype i = 0; i < values.size(); ++i)
        record.SetField(fields.at(i), values.at(i));

    if (HasFormDefinition(formid)) {
        TDynamicPromptForm form(DialogOwner());
        form.BuildFrame(formid);
        form.SetValidateAction(validate);
        // OK is offered only while the validate action is enabled.
        if (validate)
            QObject::connect(validate, &QAction::changed, &form,
                             [&form, validate] { form.OkAction()->setEnabled(validate->isEnabled()); });
        // Bound after BuildFrame, because the fields to fill exist only then.
        form.BindDataSet(&record);
        if (ExecPromptForm(form, validate) != QDialog::Accepted) return false;
        // Taken from the working copy, since the temporary record is never given the edits.
        for (qsizetype i = 0; i < values.size(); ++i)
            values[i] = form.WorkingCopy()->GetField(fields.at(i));
        return true;
    }
    // Without a form definition the constructor does all of the building and binding.
    TDynamicPromptForm form(formid, fields, record, validate, DialogOwner());
    const int result = ExecPromptForm(form, validate);
    if (result != QDialog::Accepted) return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        values[i] = form.WorkingCopy()->GetField(fields.at(i));
    return true;
}

bool HasFormDefinition(const QString& formid) {
    return QFileInfo(GetInputFormXmlPath(formid)).isFile();
}

namespace {

// Shows the built dialog for data; on OK data takes the working copy.
bool RunDataSetDialog(TDynamicPromptForm& form, TGenericDataSet& data, QAction* validate) {
    form.SetValidateAction(validate);
    // The caller has built the form by now, so there are fields for the binding to fill.
    form.BindDataSet(&data);
    const int result = ExecPromptForm(form, validate);
    // A record freed while the dialog was open (another user deleted it) takes nothing.
    if (result != QDialog::Accepted || !form.Frame()->ExternalDataset()) return false;
    // False when the frame refuses to apply, so true means that data has the edited values.
    return form.Frame()->ApplyDataExecute();
}

} // namespace

bool ShowDynamicDialog(const QString& formid, TGenericDataSet& data, QAction* validate,
                       const QList<QAction*>& extra, TDynamicRenderProc render) {
    // Lives only for this call; data must outlast it, as the frame is bound to the caller's own
    // object.
    TDynamicPromptForm form(DialogOwner());
    form.BuildFrame(formid, extra, std::move(render));
    return RunDataSetDialog(form, data, validate);
}

bool ShowDynamicDialog(const QString& formid, std::unique_ptr<TGenericDataSet>& data, QAction* validate,
                       const QList<QAction*>& extra, TDynamicRenderProc render) {
    if (!data) data = std::make_unique<TGenericDataSet>();
    return ShowDynamicDialog(formid, *data, validate, extra, std::move(render));
}

bool ShowDynamicDialogOfClass(const TDynamicPromptFactory& make, const QString& formid,
                              std::unique_ptr<TGenericDataSet>& data, TDynamicRenderProc render) {
    if (!data) data = std::make_unique<TGenericDataSet>();
    // An empty factory, or one that returns null, gives false without a dialog, though data may
    // have been made already.
    std::unique_ptr<TDynamicPromptForm> form = make ? make(DialogOwner()) : nullptr;
    if (!form) return false;
    form->setAutoFillBackground(true);
    QPalette pal = form->palette();
    pal.setColor(QPalette::Window, QColor(0xE2, 0xE2, 0xF0));
    form->setPalette(pal);
    // The factory has to use the constructor that makes a frame: BuildFrame would do nothing
    // without one, and the next line uses Frame() unchecked.
    form->BuildFrame(formid, {}, std::move(render));
    form->Frame()->ApplyAnchors();
    // Passing null also replaces a validate action that the factory may have set.
    return RunDataSetDialog(*form, *data, nullptr);
}

} // namespace qv
