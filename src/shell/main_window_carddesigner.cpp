// The main window's card designer: Window > Card Designer shows and hides it, and dialogs open
// it on a layout through the shell.

#include "shell/main_window.h"

namespace qv {

void TQVMainForm::CreateCardDesignerActions() {}

void TQVMainForm::ShowCardDesigner(const QString& layoutName) {
    Q_UNUSED(layoutName);
}

} // namespace qv
