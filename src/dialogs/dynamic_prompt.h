#pragma once

// The small modal dialogs that edit one to three plain values ("QUERYRESULT", or
// "QUERYRESULT1" to "QUERYRESULT3") of a temporary record: renaming a room, naming a layout,
// a ticket comment. The dialog works on a copy of the record; the caller's values change only
// when the user confirms with OK. An optional validate action decides whether OK may close:
// it is enabled and run, and when it has disabled itself (after reporting the problem) the
// dialog stays open.
//
// The data-set dialogs (a guest group's data, a new guest, print options) host a dynamic frame
// built from a form definition instead; the frame edits a working copy of the caller's data
// set, which takes the copy only on OK. The form's buttons name the dialog's actions
// "OK_BUTTON" and "CANCEL_BUTTON".

#include <QDialog>
#include <QList>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class QPainter;
class QRect;

namespace qv {

class TdynamicFrame;
class TGenericDataSet;

// The painter of a form's render area with the id (as the dynamic frame asks for it).
using TDynamicRenderProc =
    std::function<void(const QString& id, std::function<void(QWidget*, QPainter&, const QRect&)>& proc)>;

class TDynamicPromptForm : public QDialog {
    Q_OBJECT
public:
    // The form formid editing the fields of record (copied into the working copy).
    TDynamicPromptForm(const QString& formid, const QStringList& fields,
                       const TGenericDataSet& record, QAction* validate, QWidget* parent = nullptr);
    // A data-set dialog; BuildFrame builds its form.
    explicit TDynamicPromptForm(QWidget* parent = nullptr);
    ~TDynamicPromptForm() override;

    // Builds the form formid into the hosted frame: the dialog's custom actions, the extra
    // actions and the render callback are the frame's; the dialog takes the frame's size and
    // caption.
    void BuildFrame(const QString& formid, const QList<QAction*>& extra = {}, TDynamicRenderProc render = {});
    // Binds the data set (the frame edits a copy) and shows every field.
    void BindDataSet(TGenericDataSet* data);
    // The action that decides whether OK may close; null for none.
    void SetValidateAction(QAction* validate) { FvalidateAction = validate; }
    TdynamicFrame* Frame() const { return fdynform; }

    // The actions the form binds to its OK and Cancel buttons.
    virtual QList<QAction*> GetCustomActions() const { return {FOkAction, FCancelAction}; }
    // Writes the value into the working copy and shows it in its field.
    virtual void SetValue(const QString& fieldname, const QString& value);

    // The working copy: the frame's for a data-set dialog.
    TGenericDataSet* WorkingCopy() const;
    QAction* OkAction() const { return FOkAction; }
    QAction* CancelAction() const { return FCancelAction; }
    QLineEdit* Editor(const QString& fieldname) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OkExecute();
    void MakeButtonActions();

    QString FFormId;
    std::unique_ptr<TGenericDataSet> FWorkingCopy;
    QAction* FvalidateAction = nullptr;
    QAction* FOkAction = nullptr;
    QAction* FCancelAction = nullptr;
    QList<QLineEdit*> FEditors;
    TdynamicFrame* fdynform = nullptr;
};

// The value dialog while it is open; null otherwise. Validate actions read the working copy
// through it.
TDynamicPromptForm* CurrentDynamicPromptForm();

// Whether a form definition with the id is shipped (in the current language).
bool HasFormDefinition(const QString& formid);

// Shows the form for the values (fields "QUERYRESULT" for one, "QUERYRESULT1" … for two or
// three); true and the edited values on OK, false and the values unchanged otherwise. A shipped
// form definition lays the dialog out; without one each value gets a plain labelled line.
bool ShowValuePrompt(const QString& formid, QStringList& values, QAction* validate);

// The data-set dialog of the form formid for data: true on OK, when data took the edited
// working copy; on Cancel data stays as it was. False also when data was freed while the
// dialog was open (the caller must not touch it then). The validate action's data is the
// working copy while the dialog is open; extra actions are the frame's external custom actions.
bool ShowDynamicDialog(const QString& formid, TGenericDataSet& data, QAction* validate = nullptr,
                       const QList<QAction*>& extra = {}, TDynamicRenderProc render = {});
// The same for a data set that is made first when there is none (handed back also on Cancel).
bool ShowDynamicDialog(const QString& formid, std::unique_ptr<TGenericDataSet>& data,
                       QAction* validate = nullptr, const QList<QAction*>& extra = {},
                       TDynamicRenderProc render = {});
// A dialog of a class derived from TDynamicPromptForm, made by make (its own custom actions
// through GetCustomActions), in the dialog colour, for data (made first when there is none).
using TDynamicPromptFactory = std::function<std::unique_ptr<TDynamicPromptForm>(QWidget* parent)>;
bool ShowDynamicDialogOfClass(const TDynamicPromptFactory& make, const QString& formid,
                              std::unique_ptr<TGenericDataSet>& data, TDynamicRenderProc render = {});

} // namespace qv
