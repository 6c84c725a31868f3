#pragma once

// The field selection dialog: which columns a list or grid shows, in which order and how
// wide. It hosts the form "FIELDSEL", whose field "FSEL_FIELDS" holds the column list and
// "FSEL_FIELDMAP" a field mapping shown beside it.

#include "dynforms/dynamic_dialog.h"

namespace qv {

class TFormFieldSel : public TDynamicFormDialog {
    Q_OBJECT
public:
    explicit TFormFieldSel(QWidget* parent = nullptr);
    static const QString FCaptionID;
};

// Shows the dialog modally on the column list (field specifications separated by ",") and the
// mapping text; answers 1 (OK) or 2 (Cancel). fieldlist becomes the dialog's column list,
// which is the input unless the user pressed OK.
int SelectFieldsDialog(QString& fieldlist, const QString& fieldmapping);

} // namespace qv
