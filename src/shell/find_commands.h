#pragma once

// The way from a guest to its seat and back to the guest windows: finding a seated guest's seat
// (the room's page to the front, the seat scrolled into view and blinking), and the Window
// commands that show the guest lists, the seat tree and the relation matrix again after they
// were closed.

#include <QObject>

#include <functional>

namespace qv {

class IQVDataServices;
class TDockableForm;
class TQVActionTable;
class TQVGuestWindows;
class TQV_Guest;

class TQVFindCommands : public QObject {
    Q_OBJECT
public:
    // What the commands need of other parts of the shell.
    struct THooks {
        // The blink timer of the room views starts.
        std::function<void()> StartBlinking;
        // Shows a tool window again where it belongs or closes it; whether it is open.
        std::function<void(TDockableForm*, bool)> ShowToolWindow;
        std::function<bool(const TDockableForm*)> ToolWindowOpen;
    };

    // Registers the Window commands of the guest windows in the table.
    TQVFindCommands(TQVActionTable& actions, IQVDataServices& data, TQVGuestWindows& windows,
                    THooks hooks);
    ~TQVFindCommands() override;

    // Scrolls every view of the seated guest's room so that the seat shows.
    void LocateSeatOfGuest(TQV_Guest* guest);
    // The room's page comes to the front, the seat scrolls into view and blinks, and the
    // guest's related seated guests are marked.
    void DoFindGuestSeat(TQV_Guest* guest);

private:
    void CreateWindowActions();

    TQVActionTable& FActions;
    IQVDataServices& FData;
    TQVGuestWindows& FWindows;
    THooks FHooks;
};

} // namespace qv
