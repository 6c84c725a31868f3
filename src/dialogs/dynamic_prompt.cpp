#include "dialogs/dynamic_prompt.h"

#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

TDynamicPromptForm* gCurrentPromptForm = nullptr;

QStringList QueryFields(qsizetype count) {
    if (count == 1) return {QStringLiteral("QUERYRESULT")};
    QStringList fields;
    for (qsizetype i = 1; i <= count; ++i)
        fields << QStringLiteral("QUERYRESULT%1").arg(i);
    return fields;
}

} // namespace

TDynamicPromptForm::TDynamicPromptForm(const QString& formid, const QStringList& fields,
                                       const TGenericDataSet& record, QAction* validate,
                                       QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowSystemMenuHint),
      FFormId(formid), FWorkingCopy(std::make_unique<TGenericDataSet>()),
      FvalidateAction(validate) {
    setObjectName(QStringLiteral("DynamicPromptForm"));
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), formid, formid));
    FWorkingCopy->Assign(&record);

    FOkAction = new QAction(MsgButtonCaption(mbOK), this);
    FOkAction->setObjectName(QStringLiteral("OK_BUTTON"));
    connect(FOkAction, &QAction::triggered, this, &TDynamicPromptForm::OkExecute);
    FCancelAction = new QAction(MsgButtonCaption(mbCancel), this);
    FCancelAction->setObjectName(QStringLiteral("CANCEL_BUTTON"));
    connect(FCancelAction, &QAction::triggered, this, &QDialog::reject);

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
        edit->setObjectName(field);
        edit->setMinimumWidth(fontMetrics().averageCharWidth() * 40);
        edit->setText(FWorkingCopy->GetField(field));
        connect(edit, &QLineEdit::textEdited, this,
                [this, field](const QString& text) { FWorkingCopy->SetField(field, text); });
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
    for (QAction* action : GetCustomActions()) {
        auto* button = new QPushButton(action->text(), this);
        button->setObjectName(action->objectName());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button,
                [button, action] { button->setEnabled(action->isEnabled()); });
        if (action == FOkAction) button->setDefault(true);
        row->addWidget(button);
    }
    layout->addLayout(row);
}

TDynamicPromptForm::~TDynamicPromptForm() {
    if (gCurrentPromptForm == this) gCurrentPromptForm = nullptr;
}

QLineEdit* TDynamicPromptForm::Editor(const QString& fieldname) const {
    for (QLineEdit* edit : FEditors)
        if (edit->objectName().compare(fieldname, Qt::CaseInsensitive) == 0) return edit;
    return nullptr;
}

void TDynamicPromptForm::SetValue(const QString& fieldname, const QString& value) {
    FWorkingCopy->SetField(fieldname, value);
    if (QLineEdit* edit = Editor(fieldname)) edit->setText(FWorkingCopy->GetField(fieldname));
}

void TDynamicPromptForm::OkExecute() {
    if (FvalidateAction) {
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
    if (values.isEmpty() || values.size() > 3) return false;
    const QStringList fields = QueryFields(values.size());
    TGenericDataSet record;
    for (qsizetype i = 0; i < values.size(); ++i)
        record.SetField(fields.at(i), values.at(i));

    QWidget* parent = QApplication::activeWindow();
    if (!parent && WindowShell()) parent = WindowShell()->DialogParent();
    TDynamicPromptForm form(formid, fields, record, validate, parent);
    TDynamicPromptForm* const previous = gCurrentPromptForm;
    gCurrentPromptForm = &form;
    if (validate) validate->setData(QVariant::fromValue(static_cast<void*>(form.WorkingCopy())));
    const int result = form.exec();
    if (validate) validate->setData(QVariant());
    gCurrentPromptForm = previous;
    if (result != QDialog::Accepted) return false;
    for (qsizetype i = 0; i < values.size(); ++i)
        values[i] = form.WorkingCopy()->GetField(fields.at(i));
    return true;
}

} // namespace qv
