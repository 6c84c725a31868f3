/*
 * Sets up a folder-only file dialog, runs it modally over the active window and turns the choice
 * into a native path. An empty result stands for a cancel as well as for a choice that is not a
 * folder.
 */
#include "dialogs/folder_picker.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <memory>

namespace qv {

QFileDialog* TQVFolderPicker::CreateDialog(QWidget* parent, const QString& title,
                                           const QString& startFolder, bool allowNewFolder) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setFileMode(QFileDialog::Directory);
    QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
    // A read-only dialog offers no "new folder".
    if (!allowNewFolder) options |= QFileDialog::ReadOnly;
    dialog->setOptions(options);
    if (!startFolder.isEmpty()) {
        const QFileInfo start(startFolder);
        // A start folder that does not exist is skipped without a message, and the dialog opens in
        // its own default folder.
        if (start.isDir()) dialog->setDirectory(start.absoluteFilePath());
    }
    return dialog;
}

QString TQVFolderPicker::BrowseForFolder(const QString& title, const QString& startFolder,
                                         bool allowNewFolder) {
    std::unique_ptr<QFileDialog> dialog(
        CreateDialog(QApplication::activeWindow(), title, startFolder, allowNewFolder));
    if (dialog->exec() != QDialog::Accepted) return QString();
    const QStringList chosen = dialog->selectedFiles();
    if (chosen.isEmpty()) return QString();
    const QFileInfo folder(chosen.first());
    // Qt works with forward slashes; on Windows "C:/Data" is returned as "C:\Data".
    return folder.isDir() ? QDir::toNativeSeparators(folder.absoluteFilePath()) : QString();
}

} // namespace qv
