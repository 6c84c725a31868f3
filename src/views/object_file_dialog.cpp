/*
 * Fills a Qt save dialog from the given settings and passes it as a callback to
 * SaveSelectionWithDialog, which decides when to show it.
 */
#include "views/object_file_dialog.h"

#include <QFileDialog>

namespace qv {

QString ChooseObjectFile(QWidget* parent, const TObjectFileDialogSettings& settings) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Lets the user type the name of a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(settings.Filter);
    dialog.setDefaultSuffix(settings.DefaultSuffix);
    dialog.setDirectory(settings.Folder);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

bool SaveSelectionAsObjectFile(QWidget* parent, const TQV_OBjectList& selection,
                               TGenericDataSet& systemdata) {
    // The lambda only captures parent, which the callback's signature has no place for.
    return SaveSelectionWithDialog(selection, systemdata,
                                   [parent](const TObjectFileDialogSettings& settings) {
                                       return ChooseObjectFile(parent, settings);
                                   });
}

} // namespace qv
