// The main window's side of guest imports: the importing state with its progress window.

#include "shell/main_window.h"

#include "dialogs/log_console.h"
#include "eventdata/import_progress.h"
#include "exchange/ui/import_progress_dialog.h"

#include <QApplication>

namespace qv {

void TQVMainForm::SetImporting(bool importing) {
    if (importing == FInImport) return;
    FInImport = importing;
    if (importing) {
        FImportHeldListUpdate = FInListUpdate;
        BeginListUpdate();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
        if (!FImportHeldListUpdate) EndListUpdate();
    }
    ScheduleActionUpdate();
}

void TQVMainForm::ShowImportProgress(bool show) {
    if (show)
        TFormImportProgressDialog::ShowImportProgressDialog(ProgramImportProgress(), this);
    else
        TFormImportProgressDialog::CloseImportProgressDialog();
}

void TQVMainForm::ShowLogConsole() {
    qv::ShowLogConsole();
}

} // namespace qv
