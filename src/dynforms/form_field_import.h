#pragma once

// The field types of the import and mapping forms: IMPORTGRID (the preview of import rows
// with the field each column fills), FIELDSEL (order, visibility and width of a list's
// fields), FIELDMAP (external columns mapped to program fields) and TRANSFER (two buttons that
// move entries from a list box field to a list view field and back).

#include "dynforms/form_field_types.h"
#include "exchange/ui/import_grid.h"

namespace qv {

class TFieldSelListBox;
class TFrameFieldMap;
class TTransferButtonFrame;

class TFormField_ImportGrid : public TFormFieldLabelled {
public:
    explicit TFormField_ImportGrid(const TFormFieldArgs& a);
    void Instantiate() override;
    // The value is the column mapping.
    void SetData(const QString& datval) override;
    QString GetData() const override;
    bool SetFocus() override;
    void UpdateControlState() override;
    void UpdateAction() {}
    // Fills the preview from the lines.
    void SetImportData(const QStringList& lines, QChar colsep, bool skipFirst);
    TImportGrid1* Grid() const;
    TGridMode GridMode() const { return fGridMode; }

private:
    TGridMode fGridMode = gmPerson;
    int FRowCount = 5;
};

} // namespace qv
