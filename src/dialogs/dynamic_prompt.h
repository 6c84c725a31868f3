#pragma once

// The small modal dialogs that edit one to three plain values ("QUERYRESULT", or
// "QUERYRESULT1" to "QUERYRESULT3") of a temporary record: renaming a room, naming a layout,
// a ticket comment. The dialog works on a copy of the record; the caller's values change only
// when the user confirms with OK. An optional validate action decides whether OK may close:
// it is enabled and run, and when it has disabled itself (after reporting the problem) the
// dialog stays open.

#include <QDialog>
#include <QList>
#include <QStringList>

#include <memory>

class QAction;
class QLineEdit;

namespace qv {

class TGenericDataSet;

class TDynamicPromptForm : public QDialog {
    Q_OBJECT
public:
    // The form formid editing the fields of record (copied into the working copy).
    TDynamicPromptForm(const QString& formid, const QStringList& fields,
                       const TGenericDataSet& record, QAction* validate, QWidget* parent = nullptr);
    ~TDynamicPromptForm() override;

    // The actions the form binds to its OK and Cancel buttons.
    virtual QList<QAction*> GetCustomActions() const { return {FOkAction, FCancelAction}; }
    // Writes the value into the working copy and shows it in its field.
    virtual void SetValue(const QString& fieldname, const QString& value);

    TGenericDataSet* WorkingCopy() const { return FWorkingCopy.get(); }
    QAction* OkAction() const { return FOkAction; }
    QAction* CancelAction() const { return FCancelAction; }
    QLineEdit* Editor(const QString& fieldname) const;

private:
    void OkExecute();

    QString FFormId;
    std::unique_ptr<TGenericDataSet> FWorkingCopy;
    QAction* FvalidateAction = nullptr;
    QAction* FOkAction = nullptr;
    QAction* FCancelAction = nullptr;
    QList<QLineEdit*> FEditors;
};

// The value dialog while it is open; null otherwise. Validate actions read the working copy
// through it.
TDynamicPromptForm* CurrentDynamicPromptForm();

// Shows the form for the values (fields "QUERYRESULT" for one, "QUERYRESULT1" … for two or
// three); true and the edited values on OK, false and the values unchanged otherwise.
bool ShowValuePrompt(const QString& formid, QStringList& values, QAction* validate);

} // namespace qv
