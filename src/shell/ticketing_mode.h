#pragma once

// The main window's ticketing mode: the ticket window takes the whole window area in place of
// the event's pages and tool windows, the menu bar becomes the ticket menu, and the main
// window's Print, Mail and Find commands go to the ticket window until the mode is left.

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QAction;
class QDockWidget;
class QPrinter;
class QToolBar;
class QWidget;

namespace qv {

class IQVDataServices;
class TQVTicketForm;
class TQVWindowServices;

enum TQVExecMode { qvemNormal, qvemTicketing };

// What the ticketing mode asks of the main window: its central widget to take away and to set
// again, the printer of the printer setup, and a new menu bar once the mode changed.
struct TQVTicketingHooks {
    std::function<QWidget*()> TakeCentralWidget;
    std::function<void(QWidget*)> SetCentralWidget;
    std::function<QPrinter*()> Printer;
    std::function<void()> ModeChanged;
};

class TQVTicketingMode {
public:
    // window gives the actions and the window whose area the ticket window takes; data tells
    // whether the server user may open the tickets.
    TQVTicketingMode(TQVWindowServices& window, IQVDataServices& data, TQVTicketingHooks hooks);
    ~TQVTicketingMode();
    TQVTicketingMode(const TQVTicketingMode&) = delete;
    TQVTicketingMode& operator=(const TQVTicketingMode&) = delete;

    // TICKETING, TICKETING_EXIT_ACTION, TICKET_SELALL_UNPRINTED, TICKETING_CONFIG and MAIL.
    void CreateActions();

    TQVExecMode ExecMode() const { return FExecMode; }
    bool Active() const { return FExecMode == qvemTicketing; }
    // The ticket window; null until ticketing mode was entered once.
    TQVTicketForm* TicketForm() const { return FTicketForm; }
    // The menu bar definition of the current mode.
    QString MenuBarId() const;

    // TICKETING: makes the ticket window on first use and switches to ticketing mode.
    void Enter();
    // TICKETING_EXIT_ACTION: back to the event's pages and tool windows.
    void Exit();
    // Print and Find of the main window while the mode is on.
    void Print();
    void PrintUpdate(QAction* action) const;
    void FindGuest();
    void ApplyLanguage();

private:
    TQVWindowServices& FWindow;
    IQVDataServices& FData;
    TQVTicketingHooks FHooks;
    TQVExecMode FExecMode = qvemNormal;
    QWidget* FTicketArea = nullptr;
    TQVTicketForm* FTicketForm = nullptr;
    QPointer<QWidget> FMainArea;
    QList<QPointer<QDockWidget>> FHiddenDocks;
    QList<QPointer<QToolBar>> FHiddenBars;
};

} // namespace qv
