// Window > Database: the explorer of the user's external address sources, docked as a page.

#include "shell/main_window.h"

#include "exchange/data_sources.h"
#include "exchange/ui/db_explorer.h"
#include "foundation/paths.h"

#include <QAction>

namespace qv {

TFormDBExplorer* TQVMainForm::EnsureDBExplorer() {
    if (!FDBExplorer) {
        // The sources are read once, when the explorer is first shown.
        if (!FDBManager) {
            FDBManager = std::make_unique<TDBManager>(GetUserConfigPath(QStringLiteral("dbconfig.ini")), SecretStore());
            SetDataSourceManager(FDBManager.get());
        }
        FDBExplorer = new TFormDBExplorer();
        PageControl1DockDrop(FDBExplorer);
    }
    return FDBExplorer;
}

void TQVMainForm::CreateDatabaseActions() {
    QAction* window = AddAction(QStringLiteral("WINDOW_DATABASE"));
    window->setCheckable(true);
    connect(window, &QAction::triggered, this, [this](bool checked) {
        if (checked)
            ShowToolWindow(EnsureDBExplorer(), true);
        else
            ShowToolWindow(FDBExplorer, false);
    });
    SetActionUpdate(window, [this](QAction* a) {
        a->setEnabled(true);
        a->setChecked(ToolWindowOpen(FDBExplorer));
    });
}

} // namespace qv
