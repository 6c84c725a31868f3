#pragma once

// The room panes of the window: the register of the open panes (a pane registers itself when
// it is made and leaves when it goes), the pane a room gets, the view mode all panes share, the
// seat highlighting they show, the blinking of a seat that was found, and pictures of the open
// event's rooms and tables for reports.

#include "plan/plan_types.h"
#include "plan/room_group.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QImage;
class QPainter;
class QTabWidget;
class QTimer;
class QWidget;

namespace qv {

class IQVWindowShell;
class TQV_Filter;
class TQV_Object;
class TTableView;

// What the room panes ask of the window they live in.
struct TQVRoomPaneHooks {
    // The page control the panes are pages of; null while the window is still starting.
    std::function<QTabWidget*()> PageControl;
    // The event windows take up the current event's records, or let go of them.
    std::function<void()> BindEventWindows;
    std::function<void()> DetachEventWindows;
};

class TQVRoomPanes : public QObject, public IQVRoomViewProvider {
    Q_OBJECT
public:
    // shell: the settings, the event, the filters, the docking and the action updates. window:
    // its painting waits while every pane switches its view mode.
    TQVRoomPanes(IQVWindowShell& shell, QWidget* window, TQVRoomPaneHooks hooks);
    ~TQVRoomPanes() override;

    // ---- The register ----
    void AddTableView(TTableView* view);
    void RemoveTableView(TTableView* view);
    const QList<TTableView*>& TableViews() const { return FTableViews; }
    // Every pane refills its room selector, the last registered first.
    void UpdateRoomLists();
    // The pane for a room: the shared pane with "SYS_MULTIROOMVIEW", else a pane that shows no
    // room (its room went), else a new one.
    IQVRoomView* GetTableView() override;
    bool EMultiRoomViews() const;
    // The pane whose context menu opened last while it is still open; null otherwise.
    TTableView* ContextTableView() const;

    // ---- View mode ----
    // The view mode new panes take; SetViewMode switches every pane.
    TViewmode RoomViewMode() const { return FRoomViewMode; }
    void SetViewMode(TViewmode mode);
    // The event is left (replaced, or the program ends): Room Design ends for it as leaving it
    // does, and the plans it holds for the server go there; the panes keep their mode.
    void SendRoomDesign();

    // ---- The event's rooms ----
    // Shows every room of the current event in a pane (after an event was loaded or made);
    // panes left without a room by the previous event close.
    void ShowEventRooms();
    // Every pane lets go of its room (before the event that owns the rooms goes).
    void DetachRoomPanes();
    // Every pane takes up the current language.
    void LocalizeRoomPanes();
    // Frees every pane (the window closes for good).
    void CloseRoomPanes();

    // ---- Seat highlighting: the filter of that id (none: all seats) ----
    TQV_Filter* RoomFilter() const { return FRoomFilter; }
    void ResetRoomFilter();
    void ApplyRoomFilter();
    void SetRoomFilter(const QString& filterid);

    // ---- Blinking of a found seat ----
    // Starts the 500 ms blink timer; it stops once no pane blinks any more.
    void StartBlinking();
    // Null until something blinked.
    QTimer* BlinkTimer() const { return FBlinkTimer; }

    // ---- Pictures of plan objects for reports ----
    // The room or table an object id names in the open event; nullptr when it names nothing.
    TQV_Object* FindObjectById(const QString& id) const;
    // Draws the object fitted into (x, y, width, height) of g; nothing for an unknown id.
    void RenderObject(QPainter& g, const QString& id, double x, double y, double width,
                      double height) const;
    // The object as a new bitmap on transparent white; a null image for an unknown id.
    QImage RenderObjectBitmap(const QString& id) const;

    // The page control the panes are pages of; null while the window is still starting.
    QTabWidget* Pages() const;

private:
    void BlinkTimerTimer();

    IQVWindowShell& FShell;
    QWidget* FWindow;
    TQVRoomPaneHooks FHooks;
    QList<TTableView*> FTableViews;
    TViewmode FRoomViewMode = vmGuestMode;
    TQV_Filter* FRoomFilter = nullptr;
    QTimer* FBlinkTimer = nullptr;
};

} // namespace qv
