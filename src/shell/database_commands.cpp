/*
 * Registers the command that shows and hides the database explorer, and makes the explorer when it
 * is first wanted. Checking the command runs EnsureDBExplorer, shows the form through the shell's
 * hook and then reports what the source manager noted while reading. The form and the manager are
 * null until that first use.
 */
#include "shell/database_commands.h"
#include "controls/action_command.h"

#include "exchange/data_sources.h"
#include "exchange/ui/db_explorer.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "server/rest_module.h"
#include "shell/action_table.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QDir>

namespace qv {

TQVDatabaseCommands::TQVDatabaseCommands(IQVWindowShell& window, IQVRESTHost& server,
                                         TQVActionTable& actions, TQVToolWindowHooks hooks)
    : FWindow(window), FServer(server), FHooks(std::move(hooks)) {
    QAction* explorer = actions.AddAction(QStringLiteral("WINDOW_DATABASE"));
    explorer->setCheckable(true);
    ConnectCommand(explorer, this, [this](bool checked) {
        if (checked) {
            FHooks.ShowToolWindow(EnsureDBExplorer(), true);
            SayPasswordsLeftInFile();
        } else
            FHooks.ShowToolWindow(FDBExplorer, false);
    });
    actions.SetActionUpdate(explorer, [this](QAction* a) {
        a->setEnabled(true);
        // Runs before the explorer is first made too, so the hook has to accept a null form.
        a->setChecked(FHooks.ToolWindowOpen(FDBExplorer));
    }, this);
}

// Defined here because deleting FDBManager needs the complete TDBManager, which the header only
// declares.
TQVDatabaseCommands::~TQVDatabaseCommands() = default;

void TQVDatabaseCommands::ApplyLanguage() {
    if (FDBExplorer) FDBExplorer->UpdateFormUIL();
}

TFormDBExplorer* TQVDatabaseCommands::EnsureDBExplorer() {
    // FDBExplorer turns null by itself when the form is destroyed. The next call then makes a new
    // form but keeps the manager, so the sources are not read again.
    if (!FDBExplorer) {
        // The sources are read once, when the explorer is first shown.
        if (!FDBManager) {
            FDBManager = std::make_unique<TDBManager>(GetUserConfigPath(QStringLiteral("dbconfig.ini")), FServer.SecretStore());
            // Set before the form is constructed, which gets no manager as an argument. FDBManager
            // keeps the ownership; only a plain pointer is passed on.
            SetDataSourceManager(FDBManager.get());
        }
        FDBExplorer = new TFormDBExplorer();
        FWindow.PageControl1DockDrop(FDBExplorer);
    }
    return FDBExplorer;
}

void TQVDatabaseCommands::SayPasswordsLeftInFile() {
    if (!FDBManager) return;
    QString reason;
    const QStringList sources = FDBManager->TakePasswordsLeftInFile(reason);
    if (!sources.isEmpty())
        ShowWarningFmt(QStringLiteral("DATASOURCE_PASSWORDS_LEFT_IN_FILE"), {ShortNameList(sources), reason});
    // Independent of the first warning: one showing of the explorer can bring up both, the
    // passwords first.
    if (const QStringList skipped = FDBManager->TakeSkippedNames(); !skipped.isEmpty())
        ShowWarningFmt(QStringLiteral("DATASOURCE_NAMES_SKIPPED"),
                       {QDir::toNativeSeparators(FDBManager->Config()->FileName()), ShortNameList(skipped)});
}

} // namespace qv
