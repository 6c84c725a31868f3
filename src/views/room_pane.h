#pragma once

// The room pane: the dockable window in which one room's floor plan is shown and edited. It
// hosts one room view control in a scroll area and surrounds it with the room selector, the
// zoom box, rulers, toolbars and context menus from "menus.xml", the object property bar and a
// status bar, and it owns the room actions (room_pane_actions.cpp). The main window keeps the
// list of panes, docks them as pages and switches their view mode.

#include "controls/dockable_form.h"
#include "foundation/qv_units.h"
#include "plan/room_group.h"
#include "views/view_control.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QToolBar;
class QToolButton;

namespace qv {

class TColorPickCombo;
class TEdgeScroller;
class TFormLabelInput;
class TFormTextInput;
class TGenericDataSet;
class TRoomPrinter;
class TTableView;

// The edge of the plan area at which the pane scrolls during a drag.
enum TEdgeBorder : quint8 { ebLeft, ebTop, ebRight, ebBottom };

// ---- Zoom steps ---------------------------------------------------------------------------

// One entry of the zoom box: its text as written and the percentage it carries.
struct TZoomStepEntry {
    QString Text;
    qint32 Value = 100;
};

// The entries of the comma text "ZoomFactors" (section "Room Settings" of "qvconfig.ini"), in
// the written order; empty entries are dropped and one that is no number carries 100.
QList<TZoomStepEntry> ParseZoomSteps(const QString& commaText);
// The default of "ZoomFactors": 100 % down to 25 % in seven steps.
QString DefaultZoomStepsText();
// The next step above z: the step after the first step not below z (the largest step not
// counted); z itself when there is none. steps ascending.
qint32 NextZoomStep(const QList<qint32>& steps, qint32 z);
// The step before the first step (from the top, the smallest not counted) not above z.
qint32 PrevZoomStep(const QList<qint32>& steps, qint32 z);
// The zoom the box's text asks for: its digits alone (current when none), kept in 10 ... 200.
qint32 ZoomTextToValue(const QString& text, qint32 current);
// How the box shows a zoom: the text of the step with that value, else "%3d%".
QString ZoomValueText(qint32 value, const QList<TZoomStepEntry>& entries);
// The steps all panes and their wheel zoom share (ascending); the first pane sets them.
const QList<qint32>& SharedZoomSteps();
void SetSharedZoomSteps(const QList<qint32>& steps);

// ---- Rulers and status bar ----------------------------------------------------------------

// The ruler corner's cycle: metre, foot, yard, seat, metre; any other unit goes to metre.
TQVUnit NextRulerUnit(TQVUnit unit);
// The status bar's text for a position or size in plan units; scale is plan units per cm.
QString StatusCoordinateText(TQVUnit unit, qint32 x, qint32 y, float scale);

// What a ruler asks of the pane it measures: the room pane and the table designer's pane.
class IQVRulerHost {
public:
    virtual ~IQVRulerHost() = default;
    virtual QScrollArea* RulerScrollBox() const = 0;
    virtual TQVUnit RulerUnit() const = 0;
    virtual qint32 ZoomFactor() const = 0;
    // A help line is pulled out of the ruler: pressed, moved (global position), released.
    virtual void RulerPressed(Qt::Orientation orientation) = 0;
    virtual void RulerMoved(Qt::Orientation orientation, const QPoint& globalPos) = 0;
    virtual void RulerReleased(Qt::Orientation orientation) = 0;
};

// A ruler strip beside the plan area (painting in room_pane_rulers.cpp).
class TRoomRuler : public QWidget {
    Q_OBJECT
public:
    TRoomRuler(IQVRulerHost* pane, Qt::Orientation orientation, QWidget* parent);
    Qt::Orientation Orientation() const { return FOrientation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    IQVRulerHost* FPane;
    Qt::Orientation FOrientation;
};

// Paints a room ruler: unit, pixel length, zoom in percent, scroll position and the seat scale
// (plan units per centimetre).
void PaintRoomRuler(QPainter& g, Qt::Orientation orientation, TQVUnit unit, int length, qint32 zoom,
                    int scrollPos, float seatScale, int dpi);

// ---- The pane ------------------------------------------------------------------------------

class TTableView : public TDockableForm, public IQVRoomView, public IQVViewHost, public IQVRulerHost {
    Q_OBJECT
public:
    explicit TTableView(QWidget* parent = nullptr);
    ~TTableView() override;

    TQV_ViewControl* View() const { return FQVView; }
    // The pane whose context menu opened last; null when none or when it has gone.
    static TTableView* LastContextView();
    // The room tab's menu makes its view the context view; null forgets it.
    static void SetLastContextView(TTableView* view);
    TQV_Group* Room() const { return FQVView->ObjTree(); }
    TRoomPrinter& Printer() const { return *FPrinter; }

    // ---- IQVRoomView ----
    void SetRoom(TQV_Group* group) override;
    void FitSize() override;
    void InvalidateRulers() override;
    void UpdateFormUIL() override;
    void UpdateFormColors() override {}
    void UpdateCaption() override;
    void SetCaptionText(const QString& text) override;
    void TreeChanged() override;
    void InvalidateView() override;
    void ScrollIntoView(TQV_Object* obj) override;
    void SetBlinkObject(TQV_Object* obj) override;

    // ---- IQVViewHost ----
    TViewmode ViewMode() const override { return FViewMode; }
    qint32 GetNextZoomStep(qint32 zoom) const override;
    qint32 GetPrevZoomStep(qint32 zoom) const override;
    void SetEZoomFactor(qint32 zoom) override;
    void MarkPanningTool(bool panning) override;
    void RemoveSelectedObjects() override;
    bool EditNewText(TNewTextRequest& text) override;
    bool SelectImagePath(QString& path) override;
    bool AutoGroupTables() const override;
    void SelectGuest(TQV_Guest* guest, bool bToggle, bool bExclusive) override;
    void UpdateGuestScores() override;
    void ContextPopup(TQV_Object* obj, const QPoint& globalPos) override;

    // ---- Properties ----
    qint32 ZoomFactor() const override { return FQVView->zoomfactor(); }
    QScrollArea* RulerScrollBox() const override { return FScrollBox; }
    void SetZoomFactor(qint32 zoom);
    void SetViewmode(TViewmode mode);
    // In Room Design: what it changed goes to the server as leaving it sends it (the pane stays
    // in Room Design). Nothing in another mode.
    void SendRoomDesign();
    bool EMultiRoomView() const { return FMultiRoomView; }
    void SetEMultiRoomView(bool value);
    TRoomEditMode CurrentEditMode() const { return FQVView->CurrentEditMode(); }
    void SetCurrentEditMode(TRoomEditMode mode) { FQVView->SetCurrentEditMode(mode); }
    qint32 SeatCount();
    QString CurrentRoomName() const;
    TQVUnit RulerUnit() const override { return FRulerUnit; }
    void SetRulerUnit(TQVUnit unit);
    bool RulersVisible() const;
    void SetRulersVisible(bool visible);

    // Refills the room selector with the current event's rooms, sorted by name.
    void UpdateRoomList();
    // Adds a plan object to the shown room (the table wizard); nothing without a room.
    void AddTable(TQV_Object* obj);

    // The zoom box: applies its text as the user left it.
    void ApplyZoomText(const QString& text);
    QComboBox* ZoomBox() const { return FZoomCombo; }
    QComboBox* RoomSelector() const { return FRoomCombo; }
    QStatusBar* StatusBar() const { return FStatusBar; }
    QString StatusPanelText(int panel) const;
    QToolButton* RulerCorner() const { return FRulerCorner; }

    // ---- Actions ----
    const QList<QAction*>& PaneActions() const { return FActions; }
    QAction* FindPaneAction(const QString& name) const;
    // Runs every action's update handler (the main window runs them when idle).
    void UpdatePaneActions();
    void PRINT_ROOMUpdate(QAction* action);
    // Rotation field and width combo of the property bar.
    QSpinBox* RotationBox() const { return FRotateSpin; }
    QComboBox* LineWidthCombo() const { return FLineWidthCombo; }
    // Applies the angle to the one selected object.
    void SetSelectionAngle(qint32 angle);

    // Edge scrolling: a drag is over the view at the position (pixels of the scroll area);
    // dragging false ends the drag.
    void DragOverAt(const QPoint& posInScrollBox, bool dragging);
    void ScrollTimerTick();
    QTimer& ScrollTimer();
    TEdgeBorder ScrollEdge() const;
    int ScrollCountdown() const;

    // Help lines pulled out of a ruler (ruler pixel positions).
    void RulerPressed(Qt::Orientation orientation) override;
    void RulerMoved(Qt::Orientation orientation, const QPoint& globalPos) override;
    void RulerReleased(Qt::Orientation orientation) override;

    // The dialogs the actions show on a data set (form id "OBJ_PROP", "RENAME_TABLE",
    // "RENAME_SEAT"); true on OK. Tests answer them through DataSetDialog.
    std::function<bool(const QString& formid, TGenericDataSet& data)> DataSetDialog;
    // The label editor for a label; true on OK. Tests answer it through LabelDialog.
    std::function<bool(TQV_Object* label)> LabelDialog;
    std::function<bool(TQV_Object* text)> TextDialog;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateActions();
    void BuildMenusAndToolbars();
    void FillZoomCombo();
    void FillLineWidthCombo();
    void LayoutTopBand();
    void ApplyModeColors();
    // Grid size and grid snapping from the settings.
    void ApplyGridSettings(TGenericDataSet* sys);
    void UpdateStatusBar();
    void LocalizePaneActions();
    QAction* AddPaneAction(const QString& name, std::function<void(QAction*)> execute,
                           std::function<void(QAction*)> update = {});
    bool ShowDataSetDialog(const QString& formid, TGenericDataSet& data);
    bool EditLabel(TQV_Object* label);
    bool EditText(TQV_Object* text);
    void MarkModified();
    void RepaintRoom();
    TQV_Object* SingleSelected();
    void RemoveObjectExecute();
    // Removes the objects with what they own, from the last to the first.
    void RemoveObjects(const TQV_OBjectList& objects);
    void GraphPropertiesExecute();
    void TablePropertiesExecute();
    void AddObjectLabelExecute();
    void SeatSetIdExecute();
    void SeatFlagExecute(int flag);

    TQV_ViewControl* FQVView = nullptr;
    QScrollArea* FScrollBox = nullptr;
    TViewmode FViewMode = vmGuestMode;
    bool FMultiRoomView = false;
    TQVUnit FRulerUnit = qvUnitMeter;
    bool FShowGrid = false;
    // The snapping setting last applied (-1: none yet).
    int FSnapSetting = -1;
    qint32 FSeatCount = 0;
    bool FObjTreeChanged = true;
    // A status bar update is waiting for the next turn of the event loop.
    bool FStatusBarDue = false;
    TEdgeScroller* FEdgeScroller = nullptr;
    bool FTrackingHorzHelpLine = false;
    bool FTrackingVertHelpLine = false;
    std::unique_ptr<TRoomPrinter> FPrinter;
    QList<TZoomStepEntry> FZoomEntries;

    QWidget* FTopBand = nullptr;
    QToolBar* FRoomBar = nullptr;
    QComboBox* FRoomCombo = nullptr;
    QToolBar* FZoomBar = nullptr;
    QComboBox* FZoomCombo = nullptr;
    QToolBar* FZoomToolBar = nullptr;
    QToolBar* FDesignToolBar = nullptr;
    QToolBar* FGuestToolBar = nullptr;
    QToolBar* FPropertyBar = nullptr;
    QToolBar* FDesignToolBarLeft = nullptr;
    QToolBar* FGuestToolBarLeft = nullptr;
    QSpinBox* FRotateSpin = nullptr;
    TColorPickCombo* FLineColorCombo = nullptr;
    TColorPickCombo* FFillColorCombo = nullptr;
    QComboBox* FLineWidthCombo = nullptr;
    QWidget* FHorzStrip = nullptr;
    QWidget* FVertStrip = nullptr;
    QToolButton* FRulerCorner = nullptr;
    TRoomRuler* FHorzRuler = nullptr;
    TRoomRuler* FVertRuler = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QLabel* FStatusPanels[4] = {};
    QMenu* FGuestPopup = nullptr;
    QMenu* FDesignPopup = nullptr;
    QList<QAction*> FActions;
    std::vector<std::pair<QPointer<QAction>, std::function<void(QAction*)>>> FUpdaters;
    TFormLabelInput* FLabelForm = nullptr;
    TFormTextInput* FTextForm = nullptr;
    bool FUpdatingCombos = false;
};

// The flag that serialises printing of rooms (one room prints at a time).
bool& RoomPrintingFlag();

} // namespace qv
