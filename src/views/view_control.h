#pragma once

// The room view control: the canvas on which one room is shown and edited. It sits in the
// scroll area of a room pane, which owns it, sets its zoom and tool, and answers the view mode.
// The control shows the room's root group at an integer zoom percentage (100: one plan unit per
// pixel) with a cached grid, the plan objects, help lines, print areas and a rubber band, and
// turns mouse and keyboard input into edits of the room (view_control_edit.cpp).
//
// Coordinates. Plan units are called view units here; pixels are pixels of the control, whose
// size is the whole room at the current zoom. A pixel length p is p * 100 / zoom view units.
// Integer paths (press points, GetPoint) truncate; floating paths (hit tests, rotation, help
// lines and print areas) divide by zoom / 100. A zoom that is not positive maps everything to 0.

#include "foundation/geometry.h"
#include "plan/help_lines.h"
#include "plan/qv_object.h"
#include "plan/text_object.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMimeData;
class QPainter;
class QScrollArea;

namespace qv {

class TGroupDragObject;
class TGuestDragObject;
class TPlanDragData;
class TPressTargets;
class TQV_Group;
class TQV_Guest;
class TQV_ObjectGroup;
class TQV_Seat;

enum TRoomEditMode : quint8 {
    remSelect,
    remLine,
    remRect,
    remRoundRect,
    remOval,
    remText,
    remLabel,
    remImage,
    remZoomObj,
    remZoomRect,
    remPrintArea,
    remPanning,
    remPanningTemp
};

enum TOperationType : quint8 {
    opNone,
    opStartDrag,
    opDragging,
    opRotating,
    opSizing,
    opDrawing,
    opSelecting,
    opLineSizing,
    opZooming,
    opZoomObject,
    opHelpLineDrag,
    opLabelDrag,
    opPrintArea,
    opPrintAreaModify
};

enum TZoomMode : quint8 { zmZoomIn, zmZoomOut };

enum TMagnetMode : quint8 { mmGridMagnetic, mmHelpLineMagnetic };
template <> inline constexpr int EnumCount<TMagnetMode> = mmHelpLineMagnetic + 1;
using TMagnetModes = TEnumSet<TMagnetMode, quint8>;

// What the text tool asks for a new text: the text and how it looks.
struct TNewTextRequest {
    QString Text;
    QString FontName;
    qint32 FontSize = 0;
    TFontStyles FontStyle;
    quint32 Color = 0xFF000000;
    TAlignment Alignment = TAlignment::taLeftJustify;
};

// What the control asks of the room pane that hosts it. The pane implements it; without a host
// the control shows the room in guest mode with the default zoom steps.
class IQVViewHost {
public:
    virtual ~IQVViewHost() = default;
    // vmGuestMode for seating guests, vmRoomDesigner for designing the room.
    virtual TViewmode ViewMode() const = 0;
    // The next higher / lower step of the pane's zoom list; the current value at either end.
    virtual qint32 GetNextZoomStep(qint32 zoom) const = 0;
    virtual qint32 GetPrevZoomStep(qint32 zoom) const = 0;
    // The pane takes a zoom (sets the control's zoom and shows the value).
    virtual void SetEZoomFactor(qint32 zoom) = 0;
    // Marks the pane's panning tool (true) or select tool (false) as the active tool.
    virtual void MarkPanningTool(bool panning) = 0;
    // Runs the pane's remove-object action (the Delete key).
    virtual void RemoveSelectedObjects() = 0;
    // The text editor window for a new text; false when it was cancelled.
    virtual bool EditNewText(TNewTextRequest& text) = 0;
    // The picture chooser; false when no file was chosen.
    virtual bool SelectImagePath(QString& path) = 0;
    // The main window's setting for grouping tables into a table group.
    virtual bool AutoGroupTables() const = 0;
    // Selects the guest in the guest tree (a click on a seated guest in guest mode).
    virtual void SelectGuest(TQV_Guest* guest, bool bToggle, bool bExclusive) = 0;
    // Recomputes every guest's seating score (the guest states option was switched on).
    virtual void UpdateGuestScores() = 0;
    // The context menu of the view is about to open over the object (may be nullptr).
    virtual void ContextPopup(TQV_Object* obj, const QPoint& globalPos) = 0;
};

// The answer of the view's hit test: the region, the object it belongs to, the point in view
// units, and the help line or print area hit (indexes into the room's collections, -1 for none).
struct TViewHit {
    THitTestRegion Region = htNone;
    TQV_Object* Object = nullptr;
    TGPPointF Point;
    qint32 HelpLine = -1;
    qint32 PrintArea = -1;
};

// What a press has picked up.
struct TDraggedItem {
    enum TKind : quint8 { None, Object, Guest, HelpLine, PrintArea };
    TKind Kind = None;
    TQV_Object* Obj = nullptr;
    TQV_Guest* GuestRef = nullptr;
    qint32 Index = -1;
    void Clear() { *this = TDraggedItem(); }
};

class TQV_ViewControl : public QWidget {
    Q_OBJECT

public:
    explicit TQV_ViewControl(QWidget* parent = nullptr, IQVViewHost* host = nullptr);
    ~TQV_ViewControl() override;

    void SetHost(IQVViewHost* host) { FHost = host; }
    IQVViewHost* Host() const { return FHost; }

    // ---- Room and zoom ---------------------------------------------------------------------
    TQV_Group* ObjTree() const { return FObjTree; }
    // Stores the reference only.
    void SetObjTree(TQV_Group* tree);
    qint32 zoomfactor() const { return FZoomFactor; }
    // Stores a different value; every write fits the size and repaints.
    void SetZoomFactor(qint32 value);
    QAction* ZoomAction() const { return FZoomAction; }
    // Stores the action and takes its data (an integer) as the zoom.
    void SetZoomAction(QAction* action);
    TViewmode ViewMode() const;

    // ---- Coordinates -----------------------------------------------------------------------
    // Pixels to view units and view sizes to pixels, rounding to the nearest integer.
    TPoint ScreenToView(const TPoint& pt) const;
    TPoint ViewToScreen(const TPoint& size) const;
    // Pixels to view units by integer division; (0, 0) when the zoom is not positive.
    TPoint GetPoint(const TPoint& pt) const;
    // Pixels to view units as floats; (0, 0) when the zoom is not positive.
    TGPPointF PixelToViewF(const QPointF& pt) const;

    // ---- Canvas size and scrolling ---------------------------------------------------------
    void FitSize();
    void ScrollIntoView(TQV_Object* obj);
    void ScrollRectIntoView(const QRect& rc);
    // The new zoom (at most 200) for fitting the object's rectangle into the scroll area.
    qint32 ZoomToFit(TQV_Object* obj, QRect& rcnew) const;
    // The new zoom (10 ... 200) for the rubber band rc (pixels, normalised).
    qint32 ZoomRectangle(const QRect& rc, TZoomMode zm, QRect& rcnew) const;
    // The object the zoom-object tool fits for obj: a seat of a table gives the table.
    TQV_Object* GetZoomObject(TQV_Object* obj) const;
    QPoint SCrollPos() const;
    void SetSCrollPos(const QPoint& pos);
    QScrollArea* ScrollBox() const;

    // ---- Objects under the mouse -----------------------------------------------------------
    // The plan object under a pixel point, searching inside groups (a seat of a table is found);
    // nil on an empty spot of the room.
    TQV_Object* getObjectAt(const QPoint& pt) const;
    // The same, except that an empty spot of the room gives the room itself: the object a right
    // click acts on (an info label can be attached to the room).
    TQV_Object* ObjectOrRoomAt(const QPoint& pt) const;
    // The object under the point without searching inside groups: among the selected objects
    // first when preferSelected, then among all.
    TQV_Object* GetDesignObjectAt(const QPoint& pt, bool preferSelected) const;
    // Handles of the selection, then help lines, then print areas.
    TViewHit HitTestView(const QPointF& pt) const;

    // ---- Selection -------------------------------------------------------------------------
    void SelectObject(TQV_Object* obj, bool exclusive);
    void DeselectObject(TQV_Object* obj);
    void ClearSelection();
    void SelectObjectsInRect(const QRect& selrect, bool exclusive);
    void SelectNextObject(bool exclusive);
    void SelectPreviousObject(bool exclusive);
    const TQV_OBjectList& Selection() const { return FSelection; }
    const TQV_OBjectList& SelectedGuests();
    const TQV_OBjectList& SelectedSeats();
    const TQV_OBjectList& SelectedObjects();
    const TQV_OBjectList& SelectedLabels();
    qint32 SelectionCount();
    // Bounding rectangle of the selection list (view units); empty when nothing is selected.
    TGPRect SelectionRect() const;
    // Moves every selected object by (dx, dy) view units.
    void MoveSelection(qint32 dx, qint32 dy);

    // ---- Commands --------------------------------------------------------------------------
    // A group of the listed objects in the parent of the first; the listed objects are freed.
    TQV_ObjectGroup* Group(const TQV_OBjectList& selobjs);
    // Changes nothing.
    bool UnGroup(TQV_ObjectGroup* group, const TQV_OBjectList& selobjs);
    // The clipboard commands; the clipboard format itself belongs to the room clipboard.
    virtual void CopySelectionToClipboard();
    virtual void PasteFromClipboard();
    virtual void DuplicateSelection();
    bool CanCopy();
    // The view's selection becomes exactly objs, in order.
    void SelectObjects(const TQV_OBjectList& objs);
    bool CanDuplicate();
    // Asks for a name and adds a print area of the pixel rectangle.
    void AddPrintAreaRect(const QRect& selrect, bool exclusive);

    // ---- Help lines and print areas --------------------------------------------------------
    THelpLines* HelpLines() const;
    TPrintAreas* printAreas() const;
    void SetHorzHelpLine(qint32 value);
    void SetVertHelpLine(qint32 value);
    qint32 HorzHelpLinePos() const { return FHorzHelpLinePos; }
    qint32 VertHelpLinePos() const { return FVertHelpLinePos; }
    void SetHorzHelpLinePos(qint32 value);
    void SetVertHelpLinePos(qint32 value);
    void InvalidateHelpLine(const THelpLineItem& hline);
    void InvalidateHelpLinePos(THelpLineType hltyp, float value);

    // ---- State -----------------------------------------------------------------------------
    TRoomEditMode CurrentEditMode() const { return FCurrentEditMode; }
    void SetCurrentEditMode(TRoomEditMode mode);
    TOperationType CurrentOp() const { return FCurrentOp; }
    TViewOptions viewoptions() const { return FViewOptions; }
    // Replaces the set without saving or repainting.
    void SetViewOptions(TViewOptions options) { FViewOptions = options; }
    // Switches one option (clearing the others of its exclusion group), saves and repaints.
    void SetViewOption(TViewOption vopt, bool bOn);
    quint32 CurrentFillColor() const { return FCurrentFillColor; }
    void SetCurrentFillColor(quint32 c) { FCurrentFillColor = c; }
    quint32 CurrentLineColor() const { return FCurrentLineColor; }
    void SetCurrentLineColor(quint32 c) { FCurrentLineColor = c; }
    float CurrentLineWidth() const { return FCurrentLineWidth; }
    void SetCurrentLineWidth(float w) { FCurrentLineWidth = w; }
    qint32 GridMod() const { return FGridMod; }
    void SetGridMod(qint32 value);
    quint32 GridColor() const { return FGridColor; }
    void SetGridColor(quint32 value);
    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool value);
    TMagnetModes MagnetModes() const { return FMagnetModes; }
    void SetMagnetModes(TMagnetModes modes) { FMagnetModes = modes; }
    TQV_Object* ContextMenuObject() const { return FContextMenuObject; }
    TPrintAreaItem* ContextPrintArea() const;
    qint32 ContextPrintAreaIndex() const { return FContextPrintArea; }
    // The pane forgets the context object or print area once an action has used it up.
    void SetContextMenuObject(TQV_Object* obj) { FContextMenuObject = obj; }
    void SetContextPrintArea(qint32 index) { FContextPrintArea = index; }
    QRect SelectionRectPixels() const { return FSelectionRect; }
    // Zoom mode of the zoom-rectangle tool.
    TZoomMode ZoomMode() const { return FZoomMode; }

    // ---- Snapping --------------------------------------------------------------------------
    bool SnapPointF(TGPPointF& pt) const;
    bool SnapPoint(TPoint& pt) const;
    void SnapObject(TQV_Object* obj) const;

    // ---- Blinking and hints ----------------------------------------------------------------
    void SetBlinkObject(TQV_Object* obj);
    TQV_Object* GetBlinkObject() const { return FBlinkObj; }
    // The hint text over a pixel point; false when none is shown there.
    bool DoShowHint(const QPoint& pt, QString& hint, QRect& cursorRect, QPoint& hintPos,
                    int& hideMs) const;
    void ClearEditObject() { FEditObject = nullptr; }
    // Forgets every reference into the room (another room is shown).
    void ForgetObjects();
    // The room's tree changed (objects may have been freed): keeps only the references to
    // objects that are still in the room. The pane calls it when its view is told of a tree
    // change.
    void PruneObjects();

    // ---- Invalidation ----------------------------------------------------------------------
    // A pixel rectangle (possibly negative width or height), grown by 5 pixels.
    void InvalidatePixelRect(const QRect& rc);
    void InvalidateViewRect(const TGPRect& rc);
    void InvalidatePrintArea(const TPrintAreaItem& pa);

    // ---- Drag and drop (view_control_drop.cpp) ---------------------------------------------
    // The drag object for a drag that began in the view: a seated guest picked up in guest
    // mode, or a plan object; nullptr when the press picked up nothing that is dragged.
    std::unique_ptr<TPlanDragData> CreateDragObject();
    // Runs the drag of a drag object the view made and answers the drop action
    // (Qt::IgnoreAction when the drag was cancelled). The default runs the platform's drag.
    using TDragRunner =
        std::function<Qt::DropAction(TQV_ViewControl* source, std::unique_ptr<TPlanDragData> data)>;
    void SetDragRunner(TDragRunner runner) { FDragRunner = std::move(runner); }
    // Something is dragged over the pixel point pt: the drop action the view would take there
    // (Qt::IgnoreAction when it refuses), with the highlight and the drop preview updated.
    // Ctrl in mods drags a guest's escort along.
    virtual Qt::DropAction DragOver(const QMimeData* source, const QPoint& pt,
                                    Qt::KeyboardModifiers mods, Qt::DropActions possible);
    // The drop at pt; false when nothing was done.
    virtual bool DragDrop(const QMimeData* source, const QPoint& pt, Qt::KeyboardModifiers mods);
    // The drag left the view: highlight and preview go.
    virtual void DragLeave();
    // The escort shown while a guest is dragged over the view with Ctrl held (nullptr: none).
    bool ShowsDraggedEscort() const { return !FDropEscortImage.isNull(); }
    // The seat marked for the escort meanwhile (view units; empty when none).
    const TGPRect& DropEscortSeatRect() const { return FDropEscortSeatRect; }
    // The dashed outline of a plan object that the drop would bring into the room (view units;
    // empty when none is shown).
    const TGPRect& DropPreviewRect() const { return FDropPreviewRect; }

    // Paints the room as the control does into any painter whose device is the control's size
    // (tests and benchmarks); exposed is the rectangle to repaint in control pixels.
    void PaintTo(QPainter& painter, const QRect& exposed);

    // The grid picture of the last paint (null while the grid is hidden).
    const QImage& GridImage() const { return FGridImage; }
    // Coasting after panning: true while the tracking timer runs.
    bool Coasting() const { return FTrackingTimer.isActive(); }
    // One tick of the tracking timer with the given elapsed milliseconds (tests).
    void TrackingTick(qint64 elapsedMs);
    float SpeedX() const { return FSpeedX; }
    float SpeedY() const { return FSpeedY; }
    void SetSpeed(float sx, float sy) {
        FSpeedX = sx;
        FSpeedY = sy;
    }
    // An edit changed the plan: the owner's modified flag (a room's: the event is marked
    // changed, and the room goes to the server now, or when Room Design is left where the
    // edit was made in Room Design: RoomPlanChanged). Every command of the view and of its
    // pane that changes the plan marks it here, after the change (seat numbers included).
    virtual void MarkModified();

signals:
    // Objects are about to be selected or deselected: a field that stands for the selection
    // (a property bar's rotation) takes what is typed into it for the objects it was typed for.
    void SelectionChanging();
    // Objects were selected or deselected (the commands that act on the selection follow).
    void SelectionChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

protected:
    // The object types the selection queries (SelectedObjects) report.
    virtual TObjectTypes ObjectQueryTypes() const;
    // Whether a press selects and drags the object as a whole.
    virtual bool IsSelectableKind(const TQV_Object* obj) const;
    // A new object of the drawing tool at the point (view units), not yet in the tree.
    virtual TQV_Object* NewShape(const TPoint& at);
    // A new picture object at the point showing the file, not yet in the tree.
    virtual TQV_Object* NewImageObject(const TPoint& at, const QString& path);

private:
    friend class TViewControlPaint;
    friend class TQV_TableViewControl;
    // Editing (view_control_edit.cpp).
    void PressLeft(const QPoint& pt, Qt::KeyboardModifiers mods);
    void PressGuestOrTool(const QPoint& pt, Qt::KeyboardModifiers mods, bool exclusive);
    void PressDesigner(const QPoint& pt, Qt::KeyboardModifiers mods, bool exclusive);
    bool PressSelectHandles(const QPoint& pt, Qt::KeyboardModifiers mods, bool exclusive);
    void StartPrintAreaModify(const TViewHit& hit);
    void MoveWithButton(const QPoint& pt, Qt::KeyboardModifiers mods);
    void MoveCursorFeedback(const QPoint& pt);
    void MoveDraggedObject(const QPoint& pt);
    void Release(const QPoint& pt, Qt::KeyboardModifiers mods);
    void ReleaseDesigner(const QPoint& pt, Qt::KeyboardModifiers mods);
    void ApplyZoom(qint32 zoom, const QRect& rcnew);
    void FinishNewObject(TQV_Object* obj);
    void SetCursorIndex(int index);
    void SetSizeAllCursor();
    void SetDefaultCursor();
    void RepaintRoom();
    // Drag and drop (view_control_drop.cpp).
    void StartViewDrag();
    bool LeavesViewport(const QPoint& pt) const;
    void SetDropHighlight(TQV_Object* obj);
    void ClearDropFeedback();
    void PaintDropFeedback(QPainter& g) const;
    TQV_Object* FindDraggedPlanObject(const QUuid& guid, TQV_Group** room) const;
    Qt::DropAction GuestDragOver(const TGuestDragObject& drag, const QPoint& pt,
                                 Qt::KeyboardModifiers mods, Qt::DropActions possible);
    bool GuestDrop(const TGuestDragObject& drag, const QPoint& pt, Qt::KeyboardModifiers mods);
    bool PlanObjectDrop(const TGroupDragObject& drag, const QPoint& pt);
    // Panning.
    void PanPress(const QPoint& pt);
    void PanMove(const QPoint& pt, Qt::KeyboardModifiers mods);
    void PanRelease();
    void OnTrackingTimer();
    // Painting.
    void UpdateGridImage(const QSize& clientSize);
    void DrawPrintArea(QPainter& g, const TPrintAreaItem& pa) const;
    void FillSelectionQuery(TObjectTypes types);
    qint32 Zoom() const { return FZoomFactor; }
    // A painter carrying only the view's scale, for the plan objects' mouse searches.
    QPainter& SearchPainter() const;

    IQVViewHost* FHost = nullptr;
    TGPPointF FRaster{10.0f, 10.0f};
    TDraggedItem FDraggedItem;
    TQV_Group* FObjTree = nullptr;
    QPoint FDragStartPos, FLastDragPos;
    QPointer<QAction> FZoomAction;
    qint32 FZoomFactor = 100;
    TOperationType FCurrentOp = opNone;
    TZoomMode FZoomMode = zmZoomIn;
    TGPPointF FRotationCenter;
    float FStartAngle = 0, FAngleOffset = 0;
    TPoint FSizingStartPt;
    THitTestRegion FSizingHandle = htNone;
    TPrintAreaHandle FPrintAreaHandle = pahLeft;
    QPoint FSelectionStartPt;
    TQV_Object* FEditObject = nullptr;
    TQV_Object* FHighlightObj = nullptr;
    TQV_Object* FBlinkObj = nullptr;
    TQV_OBjectList FSelection;
    TQV_OBjectList FSelectedObjects;
    TQV_Object* FContextMenuObject = nullptr;
    qint32 FContextPrintArea = -1;
    TQV_Object* FLastClickedObj = nullptr;
    TRoomEditMode FCurrentEditMode = remSelect, FOldEditMode = remSelect;
    TViewOptions FViewOptions;
    quint32 FCurrentFillColor = 0xFFFFFFFF, FCurrentLineColor = 0xFF000000;
    float FCurrentLineWidth = 1.0f;
    QRect FSelectionRect; // may have negative width or height
    QImage FGridImage;
    QSize FCachedGridImageSize;
    qint32 FCachedGridImageZoomFactor = -1, FCachedGridMod = -1;
    quint32 FCachedGridColor = 0;
    qint32 FGridMod = 6;
    bool FShowGrid = false;
    quint32 FGridColor = 0xFFC0C0C0;
    qint32 FHorzHelpLinePos = 0, FVertHelpLinePos = 0;
    TMagnetModes FMagnetModes{mmGridMagnetic, mmHelpLineMagnetic};
    bool FDragging = false;
    QPoint FPrevScrollPos;
    QElapsedTimer FPrevTick;
    float FSpeedX = 0, FSpeedY = 0;
    QPoint FStartPos;
    QTimer FTrackingTimer;
    mutable QImage FSearchImage;
    mutable std::unique_ptr<QPainter> FSearchPainter;
    // What a press is on, kept for the click (controls/press_targets.h).
    std::unique_ptr<TPressTargets> FPressTargets;
    // Drag and drop: the runner, where a dragged plan object started (view units), the escort
    // picture shown beside the mouse and the outline of a plan object coming into the room.
    TDragRunner FDragRunner;
    TPoint FDragStartTopLeft;
    QImage FDropEscortImage;
    QPoint FDropEscortPos;
    TGPRect FDropEscortSeatRect{0, 0, 0, 0};
    TGPRect FDropPreviewRect{0, 0, 0, 0};
    // The modifier keys of the last input event (snapping is off while Shift is held).
    Qt::KeyboardModifiers FKeyModifiers;
};

} // namespace qv
