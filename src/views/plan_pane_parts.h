#pragma once

// The parts the room pane and the table designer's pane share around their canvas: the ruler
// strips with the unit corner, help lines pulled out of a ruler, scrolling at the edges while
// something is dragged over the canvas, the zoom box, the line width box and the status panels.

#include "views/room_pane.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

#include <functional>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QKeyEvent;
class QLabel;
class QScrollArea;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace qv {

class TQV_ViewControl;

// Scrolls the scroll area one line every 50 ms while a drag stays near one of its edges (16
// pixels at the left and top, 32 at the right and bottom). After a drag it waits 10 ticks
// before the next scrolling, after the pointer left a zone 5 ticks; the first scrolling starts
// at once.
class TEdgeScroller : public QObject {
public:
    explicit TEdgeScroller(QScrollArea* box, QObject* parent = nullptr);
    // A drag is over the canvas at pos (pixels of the scroll area); dragging false ends it.
    void DragOverAt(const QPoint& pos, bool dragging);
    void Tick();
    QTimer& Timer() { return FTimer; }
    TEdgeBorder Edge() const { return FKind; }
    int Countdown() const { return FCountdown; }

private:
    QScrollArea* FBox;
    QTimer FTimer;
    TEdgeBorder FKind = ebLeft;
    int FCountdown = 0;
    bool FDragging = false;
    QPoint FPos;
};

// A help line pulled out of a ruler follows the pointer over the canvas (plan units) and is
// none (-1) outside it.
void TrackRulerHelpLine(TQV_ViewControl& view, Qt::Orientation orientation, const QPoint& globalPos);
// The pending line becomes a help line of the plan when it lies on the canvas.
void DropRulerHelpLine(TQV_ViewControl& view, Qt::Orientation orientation);

// The corner box with the ruler unit and the two rulers, around a plan area.
struct TRulerStrips {
    QWidget* Horz = nullptr; // corner and horizontal ruler
    QWidget* Vert = nullptr; // vertical ruler
    QToolButton* Corner = nullptr;
    TRoomRuler* HorzRuler = nullptr;
    TRoomRuler* VertRuler = nullptr;
};
TRulerStrips CreateRulerStrips(IQVRulerHost* host, QWidget* parent);
// The rulers follow the scroll area's scrolling.
void ConnectRulersToScrolling(const TRulerStrips& strips, QScrollArea* box);

// A pane's actions: each with its execute handler (an undoable command) and its update handler,
// which the program runs when idle.
using TActionUpdaters = std::vector<std::pair<QPointer<QAction>, std::function<void(QAction*)>>>;
QAction* AddPaneActionTo(QObject* owner, QList<QAction*>& actions, TActionUpdaters& updaters,
                         const QString& name, std::function<void(QAction*)> execute,
                         std::function<void(QAction*)> update);
void RunActionUpdaters(const TActionUpdaters& updaters);

// The zoom bar: the minus button, the editable zoom box and the plus button (the pane sets the
// buttons' actions; the pane filters the box's keys). Enter and a chosen item go to apply.
struct TZoomBarParts {
    QToolBar* Bar = nullptr;
    QComboBox* Box = nullptr;
};
TZoomBarParts CreateZoomBar(QWidget* parent, std::function<void(const QString&)> apply);

// The zoom buttons take ZOOM_MINUS and ZOOM_PLUS of the actions; the property bar gets the
// pictures of SEL_ROTATE, SEL_LINECOLOR, SEL_LINEWIDTH and SEL_FILLCOLOR, each before its box.
void FillZoomAndPropertyBars(QToolBar* zoomBar, QToolBar* propertyBar, const QList<QAction*>& actions,
                             QWidget* angleBox, QWidget* lineColorBox, QWidget* lineWidthBox,
                             QWidget* fillColorBox);

// The zoom box takes digits, "%" and editing keys only.
bool ZoomBoxKeyAccepted(const QKeyEvent& key);
// Fills the zoom box from "ZoomFactors" ("Room Settings"); the first pane also sets the shared
// ascending steps. The entries shown.
QList<TZoomStepEntry> FillZoomBox(QComboBox& box);
// Shows the zoom in the box: the matching entry or "%3d%".
void ShowZoomInBox(QComboBox& box, qint32 zoom, const QList<TZoomStepEntry>& entries);

// Draws each line width entry as a black bar as high as its width.
class TLineWidthDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
// "none", 1 to 12, 14 and 16 pixels; each item carries its width.
void FillLineWidthBox(QComboBox& box);

// The four status panels: hints, seat count (right aligned), position and size.
void CreateStatusPanels(QStatusBar& bar, QLabel* panels[4]);

} // namespace qv
