#pragma once

// The folder picker of the foundation's BrowseForFolder: a folder dialog over the active window.

#include "foundation/shell_services.h"

class QFileDialog;
class QWidget;

namespace qv {

class TQVFolderPicker : public IQVFolderPicker {
public:
    // The chosen folder, or an empty text when the user cancels or picks no local folder.
    QString BrowseForFolder(const QString& title, const QString& startFolder,
                            bool allowNewFolder) override;

    // The dialog BrowseForFolder shows (the caller owns it): folders only, the start folder
    // selected, no way to make a folder unless allowed.
    static QFileDialog* CreateDialog(QWidget* parent, const QString& title,
                                     const QString& startFolder, bool allowNewFolder);
};

} // namespace qv
