#include "dialogs/field_sel_form.h"

#include "dynforms/dynamic_frame.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "shell/window_shell.h"

#include <QApplication>

namespace qv {

const QString TFormFieldSel::FCaptionID = QStringLiteral("FIELDSEL");

TFormFieldSel::TFormFieldSel(QWidget* parent) : TDynamicFormDialog(FCaptionID, parent) {
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    fdynform->move(-2, -4);
    setFixedSize(std::max(fdynform->width() - 4, 1), std::max(fdynform->height() - 6, 1));
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
}

int SelectFieldsDialog(QString& fieldlist, const QString& fieldmapping) {
    TGenericDataSet data;
    data.SetField(QStringLiteral("FSEL_FIELDS"), fieldlist);
    data.SetField(QStringLiteral("FSEL_FIELDMAP"), fieldmapping);
    QWidget* parent = QApplication::activeWindow();
    if (!parent && WindowShell()) parent = WindowShell()->DialogParent();
    int result = 2;
    {
        TFormFieldSel dialog(parent);
        result = dialog.Run(&data);
    }
    fieldlist = data.GetField(QStringLiteral("FSEL_FIELDS"));
    return result;
}

} // namespace qv
