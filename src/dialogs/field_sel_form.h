#pragma once

// The field selection dialog: which columns a list or grid shows, in which order and how
// wide. It hosts the form "FIELDSEL", whose field "FSEL_FIELDS" holds the column list and
// "FSEL_FIELDMAP" a field mapping shown beside it; its buttons run CLOSE_OK and CLOSE_CANCEL.

#include "dialogs/dynamic_prompt.h"

namespace qv {

class TFormFieldSel : public TDynamicPromptForm {
    Q_OBJECT
public:
    explicit TFormFieldSel(QWidget* parent = nullptr);
    QList<QAction*> GetCustomActions() const override { return {FCloseOk, FCloseCancel}; }
    static const QString FCaptionID;

private:
    QAction* FCloseOk = nullptr;
    QAction* FCloseCancel = nullptr;
};

// Shows the dialog modally on the column list (field specifications separated by ",") and the
// mapping text; answers 1 (OK) or 2 (Cancel). fieldlist becomes the dialog's column list,
// which is the input unless the user pressed OK.
int SelectFieldsDialog(QString& fieldlist, const QString& fieldmapping);

} // namespace qv
