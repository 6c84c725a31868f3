#pragma once

// Window › Database: the explorer of the user's external address sources, docked as a page.

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace qv {

class IQVRESTHost;
class IQVWindowShell;
class TDBManager;
class TDockableForm;
class TFormDBExplorer;
class TQVActionTable;

// Showing and hiding tool windows where they belong.
struct TQVToolWindowHooks {
    std::function<void(TDockableForm* form, bool show)> ShowToolWindow;
    std::function<bool(const TDockableForm* form)> ToolWindowOpen;
};

class TQVDatabaseCommands : public QObject {
    Q_OBJECT
public:
    // The sources' passwords are kept in the server host's secret store. Registers the command.
    TQVDatabaseCommands(IQVWindowShell& window, IQVRESTHost& server, TQVActionTable& actions,
                        TQVToolWindowHooks hooks);
    ~TQVDatabaseCommands() override;

    // The explorer takes up the current language.
    void ApplyLanguage();

private:
    // The explorer, made and docked on first use; the sources are read then.
    TFormDBExplorer* EnsureDBExplorer();
    // Names the sources whose password stayed in the file when it was read, and the entries it
    // left out (once).
    void SayPasswordsLeftInFile();

    IQVWindowShell& FWindow;
    IQVRESTHost& FServer;
    TQVToolWindowHooks FHooks;
    QPointer<TFormDBExplorer> FDBExplorer;
    std::unique_ptr<TDBManager> FDBManager;
};

} // namespace qv
