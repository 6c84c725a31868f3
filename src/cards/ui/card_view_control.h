#pragma once

// The card view: the canvas of the card designer. It shows one card (the root canvas of the
// layout being edited, borrowed from the designer) at a zoom in percent, with the layout's help
// lines and an optional grid, and turns mouse and keyboard input into edits of the card:
// selecting, moving, resizing by the eight handles, rubber bands, new texts, text fields,
// pictures and QR codes, help lines, copy, paste and duplicate. Every card length is in
// millimetres; the control converts its pixels itself (px = mm / 25.4 * dpi * zoom / 100).
//
// The control owns only its selection lists. The canvas and the help lines belong to the
// designer's edit layout; the designer hears of every edit through the Modified signal. The
// card tells the control of its changes through ICardView: a host that frees the card it shows
// sets ObjTree to another card (or nullptr) first.

#include "cards/card_objects.h"
#include "foundation/qv_units.h"
#include "plan/help_lines.h"

#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QRgb>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QMimeData;
class QPainter;
class QPrinter;

namespace qv {

class TCardPressTargets;
class TPressTargets;

// The tools of the card view.
enum class TCardEditMode : quint8 { remSelect, remText, remTextRect, remImage, remBarcode };

// The clipboard format of card objects: the card XML of the copied objects, UTF-8.
inline constexpr char CardObjectMimeType[] = "application/x-quorvel-cardobject";

// What the text tools ask for a new text, filled by the card text editor.
struct TCardNewText {
    QString Text;
    QString FontName;
    qint32 FontSize = 18;
    quint8 FontStyle = 0; // cfsBold | cfsItalic | cfsUnderline
    QRgb FontColor = 0xFF000000u;
    TQVCardAlignment Alignment = caLeft;
};

class TQV_CardViewControl : public QWidget, public ICardView {
    Q_OBJECT
public:
    // The running mouse operation. opRotating, opDrawing and opLineSizing are never entered.
    enum TOperationType : quint8 {
        opNone,
        opStartDrag,
        opDragging,
        opRotating,
        opSizing,
        opDrawing,
        opSelecting,
        opRectangle,
        opLineSizing,
        opHelpLineDrag
    };

    explicit TQV_CardViewControl(QWidget* parent = nullptr);
    ~TQV_CardViewControl() override;

    // ---- What is shown ----
    // The card shown (not owned); the canvas repaints the control through it.
    TQV_CardCanvas* ObjTree() const { return FObjTree; }
    void SetObjTree(TQV_CardCanvas* tree);
    // The help lines of the edited layout (not owned).
    THelpLines* HelpLines() const { return FHelpLines; }
    void SetHelpLines(THelpLines* lines);

    // Zoom in percent: setting it sizes the control (FitSize) and repaints.
    qint32 ZoomFactor() const { return FZoomFactor; }
    void SetZoomFactor(qint32 zoom);
    // The zoom action whose data is the zoom in percent; setting it takes that zoom.
    QAction* ZoomAction() const { return FZoomAction; }
    void SetZoomAction(QAction* action);

    TCardEditMode CurrentEditMode() const { return FCurrentEditMode; }
    void SetCurrentEditMode(TCardEditMode mode);
    TOperationType CurrentOp() const { return FCurrentOp; }

    bool ShowGrid() const { return FShowGrid; }
    void SetShowGrid(bool on);
    TQVUnit GridUnit() const { return FGridUnit; }
    void SetGridUnit(TQVUnit unit);
    qint32 GridMod() const { return FGridMod; }
    void SetGridMod(qint32 mod);

    // A help line being pulled out of a ruler (millimetres); 0 or less draws none.
    float HorzHelpLinePos() const { return FHorzHelpLinePos; }
    void SetHorzHelpLinePos(float pos);
    float VertHelpLinePos() const { return FVertHelpLinePos; }
    void SetVertHelpLinePos(float pos);
    // Adds a help line to HelpLines (a negative position adds none).
    void SetHorzHelpLine(float pos);
    void SetVertHelpLine(float pos);

    // The text attributes last chosen in the designer; kept for it, not applied to new texts.
    const QString& CurrentFontName() const { return FCurrentFontName; }
    void SetCurrentFontName(const QString& name) { FCurrentFontName = name; }
    qint32 CurrentFontSize() const { return FCurrentFontSize; }
    void SetCurrentFontSize(qint32 size) { FCurrentFontSize = size; }
    quint8 CurrentFontStyles() const { return FCurrentFontStyles; }
    void SetCurrentFontStyles(quint8 styles) { FCurrentFontStyles = styles; }
    QRgb CurrentFontColor() const { return FCurrentFontColor; }
    void SetCurrentFontColor(QRgb color) { FCurrentFontColor = color; }
    TQVCardAlignment CurrentAlignment() const { return FCurrentAlignment; }
    void SetCurrentAlignment(TQVCardAlignment a) { FCurrentAlignment = a; }

    // ---- Selection ----
    // Selects obj (exclusive: everything else unselected first); an object already selected
    // changes nothing. A null obj with exclusive empties the selection. Repaints.
    void SelectObject(TQV_CardObject* obj, bool exclusive);
    void DeselectObject(TQV_CardObject* obj);
    // Unselects every selected object (no repaint).
    void ClearSelection();
    // Forgets the object being resized.
    void ClearEditObject();
    // The selected objects in the order they were selected.
    const QList<TQV_CardObject*>& Selection() const { return FSelection; }
    // The selected texts, text fields, pictures, groups and QR codes in tree order.
    const QList<TQV_CardObject*>& SelectedObjects();
    qint32 SelectionCount();
    // Direct children of the card lying wholly inside selrect (normalised first).
    void SelectObjectsInRect(const TGPRectF& selrect, bool exclusive);
    // Bounds of the selection rounded to whole millimetres; (0, 0, 0, 0) when empty or flat.
    TGPRectF SelectionRect() const;
    // Moves every selected object by (dx, dy) mm, never past the card's left or top edge.
    void MoveSelection(float dx, float dy);
    // Selects the next (or previous) sibling of the last selected object, wrapping around.
    void SelectNextObject(bool previous, bool addToSelection);

    // ---- Editing commands ----
    // A group of copies of selobjs in the card; the originals are freed. nullptr for none.
    TQV_CardObjectGroup* Group(const QList<TQV_CardObject*>& selobjs);
    // Ungrouping is the designer's (through the group); always false.
    bool UnGroup(TQV_CardObjectGroup* group, const QList<TQV_CardObject*>& selobjs);
    // Copy puts the selection on the clipboard and leaves nothing selected. Paste adds the
    // clipboard's objects at their stored positions, unselected; hostile or broken data adds
    // nothing. Duplicate adds copies 5 mm right and down and selects only those.
    void CopySelectionToClipboard();
    void PasteFromClipboard();
    void DuplicateSelection();
    bool CanCopy();
    bool CanDuplicate();
    static bool CanPaste();
    // The clipboard document of objects: the XML declaration, "<card-objects>", each object's
    // element, "</card-objects>", lines ending in CR LF.
    static QString CardObjectsXML(const QList<TQV_CardObject*>& objects);
    // Adds the objects of a clipboard document to the card; false (and nothing added) for data
    // the card reader refuses.
    bool PasteCardObjects(const QString& xmltext);

    // Prints the card through the print dialog; false when cancelled or failed (said then).
    bool Print();
    // Draws the card with the painter begun on the printer's page, scaled to fill the printable
    // area less 30 mm.
    void PrintCard(QPrinter& printer, QPainter& g) const;

    // Tells the designer the card changed.
    void SetModified();

    // ---- Geometry ----
    // A pixel point of the control in millimetres; (0, 0) while the resolution is unknown.
    QPointF GetPoint(const QPointF& px) const;
    // Millimetres to pixels of the control at the current zoom.
    double MMToPixelsX(double mm) const;
    double MMToPixelsY(double mm) const;
    // Screen resolution taken at the last paint (0 before the first).
    QPointF DPI() const { return FDPI; }
    // Lets the card fit itself and sizes the control to the card plus 15 pixels, at least the
    // client area of its scroll box.
    void FitSize();
    // The resize rectangle for the running resize at pt (mm); keepAspect keeps the start
    // rectangle's proportions.
    TGPRectF ComputeSizingRect(const QPointF& pt, bool keepAspect) const;
    // Starts a resize of obj by handle at pt (mm) without a mouse press.
    void BeginSizing(TQV_CardObject* obj, THitTestRegion handle, const QPointF& pt);

    // ---- Dialogs (replaceable) ----
    // The card text editor for a new text; false when cancelled.
    std::function<bool(TCardNewText&)> NewTextDialog;
    // The picture chooser starting in folder; false when nothing was chosen.
    std::function<bool(QString& path, const QString& folder)> ImageDialog;
    // The print dialog for printer; false when cancelled.
    std::function<bool(QPrinter&)> PrintDialog;

    // ICardView
    void TreeChanged() override;
    void InvalidateView() override;

signals:
    // Any edit through the control.
    void Modified();
    void SelectionChanged();
    // The mouse moved over the card to this point (mm).
    void MousePositionMM(const QPointF& mm);
    // The Delete key: the designer removes the selected objects.
    void RemoveObjectRequested();
    // A drag from another control passes over the view at pos (control pixels).
    void DragOverView(const QPoint& pos);
    // The tool changed (after a new object the tool goes back to select).
    void EditModeChanged(TCardEditMode mode);
    // A text was double-clicked with the select tool (it is the only selected object now):
    // the designer opens it for editing.
    void TextEditRequested(TQV_CardTextObject* text);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

private:
    friend class TCardPressTargets;

    struct THandleHit {
        THitTestRegion Region = htNone;
        TQV_CardObject* Object = nullptr;
        TGPPointF Point;
        qint32 HelpLine = -1;
    };

    TQV_CardObject* FindObjectAt(const QPointF& mm, bool shift) const;
    THandleHit HitTestSelection(const QPointF& mm) const;
    static bool IsSelectableKind(const TQV_CardObject* obj);
    void AddNewObject(TQV_CardObject* obj);
    // A text at a point, or a text field in the rectangle field, from the text editor.
    void NewText(const QPointF& at, const TGPRectF* field = nullptr);
    void NewImage(const QPointF& at);
    void NewBarcode(const QPointF& at);
    void StartDragIfOver(const QPointF& at);
    TGPRectF RoundedSelectionRect(const QPointF& pt) const;
    void UpdateCursor(const QPointF& mm);
    void UpdateDPI();
    const QPixmap& GridImage();
    void DrawGridLines(QPainter& g, const QRect& area) const;
    void PaintOverlays(QPainter& g, const QRect& exposed);

    TQV_CardCanvas* FObjTree = nullptr;
    THelpLines* FHelpLines = nullptr;
    QPointer<QAction> FZoomAction;
    qint32 FZoomFactor = 100;
    TOperationType FCurrentOp = opNone;
    TCardEditMode FCurrentEditMode = TCardEditMode::remSelect;

    // The item a press picked up: an object being moved or a help line being dragged.
    TQV_CardObject* FDraggedItem = nullptr;
    qint32 FDraggedHelpLine = -1;
    QPointF FDragStartPos;
    QPointF FSizingStartPt;
    THitTestRegion FSizingHandle = htNone;
    TGPRectF FSizingRect;
    TQV_CardObject* FEditObject = nullptr;
    QPointF FSelectionStartPt;
    TGPRectF FSelectionRect;
    TQV_CardObject* FLastClickedObj = nullptr;

    QList<TQV_CardObject*> FSelection;
    QList<TQV_CardObject*> FSelectedObjects;

    QPixmap FGridImage;
    QSize FCachedGridImageSize;
    qint32 FCachedGridImageZoomFactor = 0;
    qint32 FCachedGridMod = 0;
    TQVUnit FCachedGridUnit = qvUnitNone;

    QString FCurrentFontName = QStringLiteral("Arial");
    qint32 FCurrentFontSize = 18;
    quint8 FCurrentFontStyles = 0;
    QRgb FCurrentFontColor = 0xFF000000u;
    TQVCardAlignment FCurrentAlignment = caLeft;

    float FHorzHelpLinePos = -1;
    float FVertHelpLinePos = -1;
    QPointF FDPI;
    bool FShowGrid = false;
    TQVUnit FGridUnit = qvUnitCentimeter;
    qint32 FGridMod = 10;
    // What a press is on, before the focus it moves applies a zoom or a size typed elsewhere.
    std::unique_ptr<TPressTargets> FPressTargets;
};

} // namespace qv
