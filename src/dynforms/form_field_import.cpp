#include "dynforms/form_field_import.h"

#include "dynforms/dynamic_frame.h"
#include "eventdata/form_program.h"

#include <QTableView>

namespace qv {

// --- IMPORTGRID -------------------------------------------------------------------------------

TFormField_ImportGrid::TFormField_ImportGrid(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    bool ok = false;
    const int rows = FormAttribute(a.attribs, QStringLiteral("@rowcount")).toInt(&ok);
    if (ok && rows > 0) FRowCount = rows;
    if (FormAttribute(a.attribs, QStringLiteral("@gridmode")).compare(QLatin1String("GROUP"), Qt::CaseInsensitive) == 0)
        fGridMode = gmGroup;
}

TImportGrid1* TFormField_ImportGrid::Grid() const {
    return static_cast<TImportGrid1*>(fControlWidget.data());
}

void TFormField_ImportGrid::Instantiate() {
    auto* grid = new TImportGrid1(OwnerWidget(), fGridMode);
    grid->setObjectName(fid);
    PlaceControl(grid, fheight, false);
    grid->FOnChange = [this] { FieldChange(); };
    UpdateControlState();
}

void TFormField_ImportGrid::SetData(const QString& datval) {
    if (TImportGrid1* grid = Grid()) grid->SetDataColMapping(datval);
}

QString TFormField_ImportGrid::GetData() const {
    TImportGrid1* grid = Grid();
    return grid ? grid->GetDataColMapping() : QString();
}

bool TFormField_ImportGrid::SetFocus() {
    if (TImportGrid1* grid = Grid()) grid->DrawGrid1->setFocus();
    return true;
}

void TFormField_ImportGrid::UpdateControlState() {
    if (TImportGrid1* grid = Grid()) grid->DrawGrid1->setEnabled(EffectivelyEnabled());
}

void TFormField_ImportGrid::SetImportData(const QStringList& lines, QChar colsep, bool skipFirst) {
    if (TImportGrid1* grid = Grid()) grid->SetData(lines, colsep, skipFirst);
}

} // namespace qv
