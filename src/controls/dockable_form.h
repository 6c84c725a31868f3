#pragma once

// The base of every tool window that docks into the main window: the guest tree and the table
// library into the left panel, the other windows as pages of the central page control. A tool
// window can float as a window of its own; closing it hides it.

#include <QDockWidget>
#include <QList>
#include <QRect>

#include <functional>

namespace qv {

enum class TDockZone { None, Left, Top, Right, Bottom, Client };

// What a tool window is; decides where it may dock and where its page goes.
enum class TDockKind {
    Other,
    EventData,
    GuestEditor,
    GuestList,
    QuickEntry,
    Plan,
    Budget,
    DataExplorer,
    RoomView,
    ReportView,
    GuestTree,
    TableLibrary,
    SegmentLibrary
};

// The zone of a point in a client area of the size: the left and right fifths, the top and
// bottom fifths between them and the centre. rect receives the area a window dropped there
// takes (client co-ordinates). None outside the area.
TDockZone ComputeDockZone(const QSize& client, const QPoint& pos, QRect* rect);

// Where the page of a newly docked window goes among the existing pages (their kinds, the new
// page not among them): an index from 0 to pages.size().
int DockPagePosition(const QList<TDockKind>& pages, TDockKind kind);

class TDockableForm : public QDockWidget {
    Q_OBJECT
public:
    TDockableForm(TDockKind kind, const QString& title, QWidget* parent = nullptr);

    TDockKind Kind() const { return FKind; }
    // False keeps the window open: its caption bar shows no close button.
    virtual bool CanCloseForm() const { return true; }
    // The zone under the mouse (screen co-ordinates) and the screen rectangle a window
    // dropped there would take.
    TDockZone ComputeDockingRect(QRect& rect, const QPoint& mouse) const;
    // Told before the window hides because it was closed (the main window collapses an
    // emptied panel).
    void SetOnClose(std::function<void(TDockableForm*)> handler) { FOnClose = std::move(handler); }
    void UpdateCloseButton();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TDockKind FKind;
    std::function<void(TDockableForm*)> FOnClose;
};

} // namespace qv
