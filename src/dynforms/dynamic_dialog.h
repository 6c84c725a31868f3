#pragma once

// A modal dialog made of one dynamic form whose buttons run CLOSE_OK (the edits go into the
// bound data set) and CLOSE_CANCEL, and the way the form fields open such a dialog on a
// record (row details, list entry properties). The main window may put its own dialog host
// in place of the plain one.

#include <QDialog>
#include <QString>

#include <functional>

class QAction;

namespace qv {

class TdynamicFrame;
class TGenericDataSet;

class TDynamicFormDialog : public QDialog {
    Q_OBJECT
public:
    TDynamicFormDialog(const QString& formid, QWidget* parent = nullptr);
    ~TDynamicFormDialog() override;

    // Binds data, shows the dialog modally and answers 1 (OK) or 2 (Cancel).
    int Run(TGenericDataSet* data);
    TdynamicFrame* Frame() const { return fdynform; }
    QAction* CloseOk() const { return FCloseOk; }
    QAction* CloseCancel() const { return FCloseCancel; }

protected:
    TdynamicFrame* fdynform = nullptr;
    QAction* FCloseOk = nullptr;
    QAction* FCloseCancel = nullptr;
};

// Shows the dynamic dialog formid on data and answers 1 when the user confirmed.
using TDynamicDialogRunner = std::function<int(const QString& formid, TGenericDataSet* data)>;
void SetDynamicDialogRunner(TDynamicDialogRunner runner);
int RunDynamicDialog(const QString& formid, TGenericDataSet* data);

} // namespace qv
