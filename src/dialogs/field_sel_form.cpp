/*
 * Runs the form over a temporary data set: the caller's two texts go in as fields, the dialog
 * works on them, and the column list is read back from the same data set. The two actions end the
 * dialog through accept and reject.
 */
#include "dialogs/field_sel_form.h"

#include "eventdata/generic_data_set.h"

#include <QAction>

namespace qv {

const QString TFormFieldSel::FCaptionID = QStringLiteral("FIELDSEL");

TFormFieldSel::TFormFieldSel(QWidget* parent) : TDynamicPromptForm(parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    FCloseOk = new QAction(QStringLiteral("CLOSE_OK"), this);
    FCloseOk->setObjectName(QStringLiteral("CLOSE_OK"));
    connect(FCloseOk, &QAction::triggered, this, &QDialog::accept);
    FCloseCancel = new QAction(QStringLiteral("CLOSE_CANCEL"), this);
    FCloseCancel->setObjectName(QStringLiteral("CLOSE_CANCEL"));
    connect(FCloseCancel, &QAction::triggered, this, &QDialog::reject);
}

int SelectFieldsDialog(QString& fieldlist, const QString& fieldmapping) {
    auto data = std::make_unique<TGenericDataSet>();
    data->SetField(QStringLiteral("FSEL_FIELDS"), fieldlist);
    data->SetField(QStringLiteral("FSEL_FIELDMAP"), fieldmapping);
    // The dialog gets the owning pointer itself; data must still hold the data set afterwards,
    // because the column list is read from it below.
    const bool ok = ShowDynamicDialogOfClass(
        [](QWidget* parent) { return std::make_unique<TFormFieldSel>(parent); }, TFormFieldSel::FCaptionID, data);
    fieldlist = data->GetField(QStringLiteral("FSEL_FIELDS"));
    return ok ? 1 : 2;
}

} // namespace qv
