/*
 * Shows a card with its grid, help lines and rubber band, and turns mouse and key input into
 * selecting, moving, sizing and creating card objects. Positions are held in millimetres of the
 * card; GetPoint and the MMToPixels pair convert from and to pixels with the zoom and FDPI, which
 * paintEvent refreshes. A press chooses the operation in FCurrentOp, the moves carry it out and
 * the release ends it. FSelection and the other object pointers are borrowed, so an object has to
 * leave them before it is deleted. Changes to the design are announced with Modified.
 */
#include "cards/ui/card_view_control.h"

#include "cards/card_config.h"
#include "cards/card_xml.h"
#include "cards/ui/card_text_input.h"
#include "controls/picture_dialog.h"
#include "controls/press_targets.h"
#include "controls/print_job.h"
#include "eventdata/generic_data_set.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "shell/cursors.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDragMoveEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>

#include <algorithm>
#include <cmath>
#include <optional>

namespace qv {

namespace {

const QColor RubberBandColor = QColor::fromRgba(0xFF800000u);
const QColor HelpLineColor = QColor::fromRgba(0xFF808080u);
// fromRgba keeps the alpha byte; 0x40 of 0xFF makes the lines about a quarter opaque, so the card
// shows through the grid.
const QColor GridColor = QColor::fromRgba(0x400000FFu);
// A help line is hit within this many millimetres of card space, at any zoom.
constexpr float HelpLineTolerance = 2.0f;
// The cached grid picture is made for controls up to this many pixels.
constexpr qint64 MaxGridImagePixels = 4096 * 4096;

// The kinds that a click selects and drags and that SelectedObjects reports. In select mode a
// press on an object of another kind starts a rubber band, as a press beside the objects does. The
// set is built on first use, which keeps it independent of the order in which static objects are
// initialized.
const TQVCardObjectTypes& SelectableTypes() {
    static const TQVCardObjectTypes types{qvCardText, qvCardTextField, qvCardImage, qvCardObjGroup, qvCardBarcode};
    return types;
}

// Halves to even, as the rubber band and the grid count round.
double RoundHalfEven(double v) {
    // nearbyint follows the current rounding mode, by default to nearest with ties to even: 2.5
    // gives 2 and 3.5 gives 4, where lround would give 3 and 4.
    return std::nearbyint(v);
}

bool IsResizeHandle(THitTestRegion r) {
    // Relies on the resize handles lying next to each other in the enum, from htLTHandle to
    // htBHandle. A region inserted between them would be taken for a handle and start a sizing
    // operation.
    return r >= htLTHandle && r <= htBHandle;
}

} // namespace

// ---- Press targets ---------------------------------------------------------------------------

// The objects of the card as press targets (controls/press_targets.h): a click acts on the object
// under the pointer when it was pressed, also where the settle the press starts with zooms the
// view (a zoom typed into its box) or resizes a text (a size typed into its box). A target is
// named by its place in the card's tree (the child indexes from the card down) and the address it
// had there, with the point of the card pressed (millimetres, which a zoom leaves as they are);
// the card itself is the target of a press beside every object.
class TCardPressTargets : public TPressTargets {
public:
    explicit TCardPressTargets(TQV_CardViewControl* view) : TPressTargets(view), FView(view) {}

    TPressTarget TargetAt(const QPoint& pos) const override {
        TQV_CardCanvas* card = FView->ObjTree();
        if (card == nullptr) return {};
        const QPointF mm = FView->GetPoint(QPointF(pos));
        TQV_CardObject* obj = FView->FindObjectAt(mm, false);
        // Walks from the object up to the card and prepends the child indexes, so the path reads
        // from the card down: the third child of the card's first child gives {0, 2}. A press on
        // the card itself leaves the path empty.
        QVariantList path;
        for (const TQV_CardObject* o = obj; o != nullptr && o != card; o = o->EParent()) {
            const TQV_CardObject* parent = o->EParent();
            // A parent chain that ends before it reaches the card cannot be found again from the
            // card down, so there is no target.
            if (parent == nullptr) return {};
            path.prepend(parent->Children().indexOf(const_cast<TQV_CardObject*>(o)));
        }
        const auto* text = dynamic_cast<const TQV_CardTextObject*>(obj);
        // The address is stored as a plain number. Find compares it and does not dereference it,
        // so the object may have been deleted in the meantime.
        return {QVariantList{path, qulonglong(quintptr(obj != nullptr ? obj : card)), mm.x(), mm.y()},
                text != nullptr ? text->EText() : QString()};
    }

    // Looks the pressed object up again and leaves pos on it. Gone means that the object is no
    // longer at its path; OutOfSight means that it is still there but no tested pixel hits it.
    // Otherwise pos stays as it is when it still hits the object, or moves to a point that does.
    TWhere FindTarget(const QVariant& key, QPoint& pos) override {
        const QVariantList parts = key.toList();
        TQV_CardObject* obj = Find(parts.value(0).toList(), parts.value(1).toULongLong());
        if (obj == nullptr) return TWhere::Gone;
        TQV_CardCanvas* card = FView->ObjTree();
        const QPointF mm(parts.value(2).toDouble(), parts.value(3).toDouble());
        // The card itself is left out of this shortcut: a press beside the objects is about the
        // place, so it goes on to the stored millimetre point.
        if (obj != card && FView->FindObjectAt(FView->GetPoint(QPointF(pos)), false) == obj) return TWhere::Shown;
        // The same point of the card at the zoom now, else a point on the object (resized).
        QPoint at = PixelOf(mm);
        if (obj != card && FView->FindObjectAt(mm, false) != obj) {
            const std::optional<QPoint> on = PointOn(obj);
            if (!on) return TWhere::OutOfSight;
            at = *on;
        }
        // A scroll area holds its widget inside a viewport, so the area is the grandparent of the
        // view. ensureVisible takes coordinates of the scrolled widget, which is what at holds.
        if (!FView->visibleRegion().contains(at))
            if (auto* box = qobject_cast<QScrollArea*>(FView->parentWidget() ? FView->parentWidget()->parentWidget() : nullptr))
                box->ensureVisible(at.x(), at.y());
        pos = at;
        return TWhere::Shown;
    }

private:
    // The reverse of GetPoint, rounded to a whole pixel; a point converted there and back can
    // therefore differ by a fraction of a pixel.
    QPoint PixelOf(const QPointF& mm) const {
        return {int(std::lround(FView->MMToPixelsX(mm.x()))), int(std::lround(FView->MMToPixelsY(mm.y())))};
    }
    // The object at path in the card, when it is still the one pressed.
    TQV_CardObject* Find(const QVariantList& path, qulonglong address) const {
        TQV_CardObject* obj = FView->ObjTree();
        for (const QVariant& index : path) {
            if (obj == nullptr) return nullptr;
            obj = obj->GetChild(index.toInt());
        }
        // The address has to agree as well as the path. When a deleted sibling shifts the indexes,
        // another object can sit at the same path, and it would otherwise receive the click. An
        // empty path leads to the card, whose address is checked in the same way.
        return obj != nullptr && qulonglong(quintptr(obj)) == address ? obj : nullptr;
    }
    // A pixel on the object: its middle, else the first point on it found around there; none
    // where another object covers it wholly.
    std::optional<QPoint> PointOn(TQV_CardObject* obj) const {
        const QTransform toCard = obj->GetTransform();
        // The middle is given in the object's own coordinates and carried to the card by the
        // transform before it becomes a pixel.
        const QPoint middle = PixelOf(toCard.map(QPointF(obj->Width() / 2.0, obj->Height() / 2.0)));
        const auto on = [&](const QPoint& px) { return FView->FindObjectAt(FView->GetPoint(QPointF(px)), false) == obj; };
        if (on(middle)) return middle;
        const int reach = int(std::lround(std::max(FView->MMToPixelsX(obj->Width()), FView->MMToPixelsY(obj->Height())))) + 2;
        // Goes outwards in square rings 2 pixels apart. The top and bottom rows of a ring are
        // tested at every second pixel; the rows between them at their two ends, because a step of
        // 2 * d jumps from the left side to the right. With d = 4 a middle row tests x - 4 and x +
        // 4, and the inner points were covered by the rings before.
        for (int d = 2; d <= reach; d += 2)
            for (int y = middle.y() - d; y <= middle.y() + d; y += 2)
                for (int x = middle.x() - d; x <= middle.x() + d; x += (y == middle.y() - d || y == middle.y() + d) ? 2 : 2 * d)
                    if (on({x, y})) return QPoint(x, y);
        return std::nullopt;
    }

    TQV_CardViewControl* FView;
};

TQV_CardViewControl::TQV_CardViewControl(QWidget* parent) : QWidget(parent) {
    resize(400, 400);
    // Moves without a pressed button are needed too: they report the position through
    // MousePositionMM and change the cursor over handles and help lines.
    setMouseTracking(true);
    setAcceptDrops(true);
    // Qt then does not clear the background before a paint. paintEvent has to cover the exposed
    // area itself, which it does with a white fill.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    FPressTargets = std::make_unique<TCardPressTargets>(this);
    // The three dialogs are replaceable function objects that return false on cancel. NewText,
    // NewImage and Print give up when theirs is empty or returns false, so the code behind them
    // does not depend on a particular window.
    NewTextDialog = [this](TCardNewText& text) {
        TFormCardTextInput& dialog = TFormCardTextInput::Instance();
        dialog.SetETextObj(nullptr);
        if (dialog.ShowModal(this) != QDialog::Accepted) return false;
        text.Text = dialog.EText();
        text.FontName = dialog.EFontName();
        // The window's size is a double and the card text takes a whole number; lround takes
        // halves away from zero, so 10.5 becomes 11.
        text.FontSize = qint32(std::lround(dialog.EFontSize()));
        text.FontStyle = quint8(dialog.EFontStyle() & (cfsBold | cfsItalic | cfsUnderline));
        text.FontColor = dialog.EFontColor();
        const int a = dialog.EAlignment();
        // Mapped value by value instead of cast, so a number other than 1 or 2 ends up as left.
        text.Alignment = a == 1 ? caRight : a == 2 ? caCenter : caLeft;
        return true;
    };
    ImageDialog = [this](QString& path, const QString& folder) { return SelectImagePath(path, folder, this); };
    PrintDialog = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
}

TQV_CardViewControl::~TQV_CardViewControl() {
    // The press targets hold a raw pointer to this view, so they go first, while the view's
    // members still exist.
    FPressTargets.reset();
    // The card is not owned and can outlive the view. Its back pointer is cleared just when it
    // still names this view, since another view may have taken the card over.
    if (FObjTree != nullptr && FObjTree->View() == this) FObjTree->SetView(nullptr);
}

// ---- What is shown ---------------------------------------------------------------------------

void TQV_CardViewControl::SetObjTree(TQV_CardCanvas* tree) {
    if (FObjTree != nullptr && FObjTree != tree && FObjTree->View() == this) FObjTree->SetView(nullptr);
    if (FObjTree != tree) {
        // The lists point into the card shown before; its objects may be gone already.
        FSelection.clear();
        FSelectedObjects.clear();
        FEditObject = nullptr;
        FDraggedItem = nullptr;
        FLastClickedObj = nullptr;
        FCurrentOp = opNone;
    }
    // Setting the same card again gets here with selection and operation intact; it renews the
    // card's link to this view and repaints.
    FObjTree = tree;
    if (tree != nullptr) tree->SetView(this);
    update();
}

void TQV_CardViewControl::SetHelpLines(THelpLines* lines) {
    FHelpLines = lines;
    // The index refers to the list set before and may lie outside the new one.
    FDraggedHelpLine = -1;
    update();
}

void TQV_CardViewControl::SetZoomFactor(qint32 zoom) {
    // A percentage: 100 shows the card at its natural size. It is stored before FitSize, which
    // computes the new size from it.
    FZoomFactor = zoom;
    FitSize();
    update();
}

void TQV_CardViewControl::SetZoomAction(QAction* action) {
    // The action's data holds the zoom percentage as an integer. A null action leaves the current
    // zoom as it is.
    FZoomAction = action;
    if (action != nullptr) SetZoomFactor(action->data().toInt());
}

void TQV_CardViewControl::SetCurrentEditMode(TCardEditMode mode) {
    FCurrentEditMode = mode;
    switch (mode) {
    case TCardEditMode::remSelect:
    case TCardEditMode::remText: unsetCursor(); break;
    case TCardEditMode::remImage:
    case TCardEditMode::remBarcode: setCursor(ScreenCursor(crImage)); break;
    case TCardEditMode::remTextRect: break;
    }
    emit EditModeChanged(mode);
}

void TQV_CardViewControl::SetShowGrid(bool on) {
    FShowGrid = on;
    update();
}

void TQV_CardViewControl::SetGridUnit(TQVUnit unit) {
    FGridUnit = unit;
    update();
}

void TQV_CardViewControl::SetGridMod(qint32 mod) {
    FGridMod = mod;
    update();
}

// Sets the passing guide line that PaintOverlays draws while the position is above 0; zero or less
// hides it. The help line list is not touched, in contrast to SetHorzHelpLine, which adds a
// lasting line to it.
void TQV_CardViewControl::SetHorzHelpLinePos(float pos) {
    if (pos == FHorzHelpLinePos) return;
    FHorzHelpLinePos = pos;
    update();
}

void TQV_CardViewControl::SetVertHelpLinePos(float pos) {
    if (pos == FVertHelpLinePos) return;
    FVertHelpLinePos = pos;
    update();
}

void TQV_CardViewControl::SetHorzHelpLine(float pos) {
    if (FHelpLines != nullptr) FHelpLines->AddHelpLine(hlHorz, pos);
    update();
}

void TQV_CardViewControl::SetVertHelpLine(float pos) {
    if (FHelpLines != nullptr) FHelpLines->AddHelpLine(hlVert, pos);
    update();
}

// ---- Selection -------------------------------------------------------------------------------

bool TQV_CardViewControl::IsSelectableKind(const TQV_CardObject* obj) {
    return obj != nullptr && SelectableTypes().contains(obj->EType());
}

// An object that is already selected leaves the selection as it is, even with exclusive set. That
// lets a press on one of several selected objects drag them together. A null obj with exclusive
// clears the selection, and without it changes nothing. SelectionChanged is emitted in every case,
// so receivers must cope with it when nothing has changed.
void TQV_CardViewControl::SelectObject(TQV_CardObject* obj, bool exclusive) {
    if (obj == nullptr || !FSelection.contains(obj)) {
        if (exclusive) {
            if (FObjTree != nullptr) FObjTree->ClearSelection();
            FSelection.clear();
        }
        if (obj != nullptr) {
            FSelection.append(obj);
            obj->SetSelected(true);
        }
    }
    update();
    emit SelectionChanged();
}

// An object that is not in the selection, or null, does no harm: removeOne then finds nothing, and
// the signal is still emitted.
void TQV_CardViewControl::DeselectObject(TQV_CardObject* obj) {
    FSelection.removeOne(obj);
    if (obj != nullptr) obj->SetSelected(false);
    update();
    emit SelectionChanged();
}

void TQV_CardViewControl::ClearSelection() {
    // Calls into the selected objects, so they must still be alive here. Code that deletes an
    // object has to take it out of FSelection first, as Group does. No repaint is requested here;
    // that is left to the callers.
    for (qsizetype i = FSelection.size() - 1; i >= 0; --i) FSelection.at(i)->SetSelected(false);
    FSelection.clear();
    emit SelectionChanged();
}

void TQV_CardViewControl::ClearEditObject() {
    // Sizing moves skip a null edit object, so a sizing drag under way has no further effect after
    // this.
    FEditObject = nullptr;
}

// Collects the selection anew from the card, limited to the selectable kinds, instead of returning
// FSelection. The reference is to a member that the next call refills, and SelectionCount is such
// a call too, so callers that go on to change the selection take a copy.
const QList<TQV_CardObject*>& TQV_CardViewControl::SelectedObjects() {
    FSelectedObjects.clear();
    if (FObjTree != nullptr) FObjTree->GetSelection(FSelectedObjects, SelectableTypes());
    return FSelectedObjects;
}

qint32 TQV_CardViewControl::SelectionCount() {
    return qint32(SelectedObjects().size());
}

// Without exclusive the objects found join the selection; those already in it are skipped, so
// FSelection gets no duplicates. The rectangle may come with negative width or height, as a rubber
// band drawn up or to the left has them, and is normalized for the search.
void TQV_CardViewControl::SelectObjectsInRect(const TGPRectF& selrect, bool exclusive) {
    if (exclusive) ClearSelection();
    if (FObjTree == nullptr) return;
    QList<TQV_CardObject*> inside;
    FObjTree->SelectObjectsInRect(NormalizeRectF(selrect), inside);
    for (TQV_CardObject* obj : std::as_const(inside))
        if (!FSelection.contains(obj)) {
            FSelection.append(obj);
            obj->SetSelected(true);
        }
    update();
    emit SelectionChanged();
}

// The bounding box of the selected objects in whole millimetres. It is empty when nothing is
// selected and also when rounding leaves no extent: edges at 2.2 and 2.4 both become 2, which
// gives a width of 0.
TGPRectF TQV_CardViewControl::SelectionRect() const {
    if (FSelection.isEmpty()) return {};
    double left = std::numeric_limits<double>::max(), top = left;
    double right = std::numeric_limits<double>::lowest(), bottom = right;
    for (const TQV_CardObject* obj : FSelection) {
        left = std::min(left, double(obj->X()));
        top = std::min(top, double(obj->Y()));
        right = std::max(right, double(obj->X()) + obj->Width());
        bottom = std::max(bottom, double(obj->Y()) + obj->Height());
    }
    left = RoundHalfEven(left);
    top = RoundHalfEven(top);
    right = RoundHalfEven(right);
    bottom = RoundHalfEven(bottom);
    if (right <= left || bottom <= top) return {};
    return {float(left), float(top), float(right - left), float(bottom - top)};
}

void TQV_CardViewControl::MoveSelection(float dx, float dy) {
    // Arrow keys with nothing selected change nothing and leave the design unmodified.
    if (FSelection.isEmpty()) return;
    // The step is shortened for the whole selection before anything moves, so that no object ends
    // at a negative X or Y and the distances between them stay. With objects at X 3 and 8 and dx =
    // -5, dx becomes -3 and they land at 0 and 5.
    for (const TQV_CardObject* obj : std::as_const(FSelection)) {
        dx = std::max(dx, -obj->X());
        dy = std::max(dy, -obj->Y());
    }
    for (TQV_CardObject* obj : std::as_const(FSelection)) obj->MoveRelative(dx, dy);
    SetModified();
    update();
}

void TQV_CardViewControl::SelectNextObject(bool previous, bool addToSelection) {
    if (FObjTree == nullptr) return;
    // The object selected last is the starting point and the search stays among its siblings, so
    // inside a group it goes round that group. With nothing selected it begins at the first child
    // of the card, or the last when going backwards.
    TQV_CardObject* ref = FSelection.isEmpty() ? nullptr : FSelection.constLast();
    TQV_CardObject* parent = ref != nullptr && ref->EParent() != nullptr ? ref->EParent() : FObjTree;
    TQV_CardObject* found = nullptr;
    if (ref == nullptr) {
        found = previous ? parent->GetLastChild() : parent->GetFirstChild();
    } else {
        found = previous ? parent->GetPreviousChild(ref) : parent->GetNextChild(ref);
        // Past the end the search wraps round: after the last sibling comes the first, and before
        // the first comes the last.
        if (found == nullptr) found = previous ? parent->GetLastChild() : parent->GetFirstChild();
    }
    if (found != nullptr) SelectObject(found, !addToSelection);
}

// ---- Editing commands ------------------------------------------------------------------------

TQV_CardObjectGroup* TQV_CardViewControl::Group(const QList<TQV_CardObject*>& selobjs) {
    if (selobjs.isEmpty()) return nullptr;
    // The group has to be made before the loop below, which deletes the objects it is made from.
    // It goes into the parent group of the first object in the list.
    auto* group = TQV_CardObjectGroup::CreateFromList(selobjs, selobjs.constFirst()->GetParentGroup());
    for (qsizetype i = selobjs.size() - 1; i >= 0; --i) {
        TQV_CardObject* obj = selobjs.at(i);
        // Takes the object out of the selection and the other pointers kept between events before
        // deleting it; a later key or mouse event would otherwise reach freed memory.
        FSelection.removeOne(obj);
        if (obj == FEditObject) FEditObject = nullptr;
        if (obj == FLastClickedObj) FLastClickedObj = nullptr;
        if (obj == FDraggedItem) FDraggedItem = nullptr;
        delete obj;
    }
    SetModified();
    update();
    return group;
}

bool TQV_CardViewControl::UnGroup(TQV_CardObjectGroup*, const QList<TQV_CardObject*>&) {
    return false;
}

QString TQV_CardViewControl::CardObjectsXML(const QList<TQV_CardObject*>& objects) {
    QString body;
    for (const TQV_CardObject* obj : objects) obj->WriteXML(body);
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<card-objects>\n") + body +
                  QStringLiteral("</card-objects>\n");
    // Brings line ends to LF first and then turns them into CRLF. Without the first step a CRLF
    // already inside a text would come out as CR CR LF.
    out.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    out.replace(u'\n', QLatin1String("\r\n"));
    return out;
}

void TQV_CardViewControl::CopySelectionToClipboard() {
    // Copied before the selection is cleared, because the list is gathered from the card's
    // selection and would come out empty afterwards.
    const QList<TQV_CardObject*> selected = SelectedObjects();
    ClearSelection();
    // Copies without parent write the same elements as the objects themselves.
    QList<TQV_CardObject*> copies;
    copies.reserve(selected.size());
    for (const TQV_CardObject* obj : selected) copies.append(obj->CreateCopy(nullptr));
    const QString xml = CardObjectsXML(copies);
    qDeleteAll(copies);
    auto* data = new QMimeData;
    data->setText(xml);
    // The XML goes out twice: as plain text for other programs and under the card format, which is
    // what CanPaste and PasteFromClipboard look for.
    data->setData(QLatin1String(CardObjectMimeType), xml.toUtf8());
    // The clipboard takes ownership of the data object, so it is not deleted here.
    QApplication::clipboard()->setMimeData(data);
    update();
}

bool TQV_CardViewControl::CanPaste() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // Tests just the announced format, which is cheap enough for enabling a command. Whether the
    // content can be read turns out in PasteCardObjects.
    return data != nullptr && data->hasFormat(QLatin1String(CardObjectMimeType));
}

// Returns false without a card and for text that the reader rejects with ECardConfigError; the
// design is then not reported as modified. Other exceptions pass through to the caller.
bool TQV_CardViewControl::PasteCardObjects(const QString& xmltext) {
    if (FObjTree == nullptr) return false;
    try {
        ParseCardObjects(FObjTree, xmltext, true);
    } catch (const ECardConfigError&) {
        return false;
    }
    FitSize();
    SetModified();
    update();
    return true;
}

void TQV_CardViewControl::PasteFromClipboard() {
    // The test of CanPaste is repeated, since another program can change the clipboard between the
    // two calls.
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data == nullptr || !data->hasFormat(QLatin1String(CardObjectMimeType))) return;
    const QByteArray bytes = data->data(QLatin1String(CardObjectMimeType));
    // Larger than any document the card reader takes: not even decoded.
    if (bytes.size() > qsizetype(MaxCardDocumentSize) * 4) return;
    PasteCardObjects(QString::fromUtf8(bytes));
}

void TQV_CardViewControl::DuplicateSelection() {
    if (FObjTree == nullptr) return;
    const QList<TQV_CardObject*> selected = SelectedObjects();
    ClearSelection();
    for (const TQV_CardObject* obj : selected) {
        TQV_CardObject* copy = obj->CreateCopy(FObjTree);
        // Shifted 5 mm to the right and down, so that the copy does not lie exactly over its
        // original.
        copy->MoveRelative(5, 5);
        // Added without exclusive: the selection was emptied above, so the copies end up as the
        // new selection and can be dragged away together.
        SelectObject(copy, false);
    }
    FitSize();
    SetModified();
    update();
}

bool TQV_CardViewControl::CanCopy() {
    return SelectionCount() > 0;
}

bool TQV_CardViewControl::CanDuplicate() {
    return SelectionCount() > 0;
}

// ---- Printing --------------------------------------------------------------------------------

bool TQV_CardViewControl::Print() {
    if (FObjTree == nullptr) return false;
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog opens, so the orientation that suits the card is its starting value: a
    // card wider than it is high begins as landscape, a square one as portrait.
    printer.setPageOrientation(FObjTree->Width() > FObjTree->Height() ? QPageLayout::Landscape
                                                                      : QPageLayout::Portrait);
    if (!PrintDialog || !PrintDialog(printer)) return false;
    printer.setDocName(QStringLiteral("Quorvel PrintJob"));
    // The job reports a failure as text, and an empty text means success. A failure is shown to
    // the user, whereas a cancelled dialog above returns false without a message.
    const QString error = RunPaintedPrintJob(printer, [this](QPrinter& job, QPainter& g) { PrintCard(job, g); });
    if (error.isEmpty()) return true;
    ShowErrorFmt(QStringLiteral("CARD_PRINT_FAILED"), {error});
    return false;
}

void TQV_CardViewControl::PrintCard(QPrinter& printer, QPainter& g) const {
    if (FObjTree == nullptr) return;
    const QRectF area = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const float cw = FObjTree->Width(), ch = FObjTree->Height();
    double scale = 1;
    // Fits the card into the printable area less 30 mm in both directions, with one factor so that
    // its proportions stay; small cards are enlarged. A card of 100 x 50 mm on an area of 190 x
    // 277 mm gives min(160 / 100, 247 / 50) = 1.6. A card without extent keeps the scale 1, which
    // avoids a division by zero.
    if (cw > 0 && ch > 0) scale = std::min((area.width() - 30) / cw, (area.height() - 30) / ch);
    // The painter's origin is the printable area's top-left; one unit a millimetre.
    g.scale(printer.resolution() / 25.4 * scale, printer.resolution() / 25.4 * scale);
    g.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    FObjTree->DrawGPObject(g, 0, 0, true);
}

void TQV_CardViewControl::SetModified() {
    emit Modified();
}

void TQV_CardViewControl::TreeChanged() {
    SetModified();
    update();
}

void TQV_CardViewControl::InvalidateView() {
    update();
}

// ---- Geometry --------------------------------------------------------------------------------

QPointF TQV_CardViewControl::GetPoint(const QPointF& px) const {
    // Without a resolution or at zoom 0 there is nothing to divide by, so the card's origin stands
    // in for the point.
    if (FDPI.x() <= 0 || FDPI.y() <= 0 || FZoomFactor == 0) return {0, 0};
    const double z = FZoomFactor / 100.0;
    // At 96 dots per inch and zoom 200, pixel 96 is 96 * 25.4 / 96 / 2 = 12.7 mm.
    return {px.x() * 25.4 / FDPI.x() / z, px.y() * 25.4 / FDPI.y() / z};
}

double TQV_CardViewControl::MMToPixelsX(double mm) const {
    // Undoes GetPoint for the horizontal axis: 25.4 mm at 96 dots per inch and zoom 50 are 48
    // pixels.
    return mm / 25.4 * FDPI.x() * FZoomFactor / 100.0;
}

double TQV_CardViewControl::MMToPixelsY(double mm) const {
    return mm / 25.4 * FDPI.y() * FZoomFactor / 100.0;
}

void TQV_CardViewControl::UpdateDPI() {
    // Asked again at each paint, so the conversions follow the view to a screen with another
    // resolution.
    FDPI = QPointF(logicalDpiX(), logicalDpiY());
}

void TQV_CardViewControl::FitSize() {
    if (FObjTree == nullptr) return;
    const QSize client = parentWidget() != nullptr ? parentWidget()->size() : QSize(0, 0);
    // At least the parent's size, so the view fills it when the card is small, and otherwise 15
    // pixels more than the card. A card 85 mm wide at 96 dots per inch and zoom 100 takes 321.26 +
    // 15 pixels, rounded to 336.
    const int w = std::max(client.width(), int(std::lround(MMToPixelsX(FObjTree->Width()) + 15)));
    const int h = std::max(client.height(), int(std::lround(MMToPixelsY(FObjTree->Height()) + 15)));
    if (pos() != QPoint(0, 0) && parentWidget() != nullptr && !parentWidget()->inherits("QScrollArea"))
        move(0, 0);
    resize(w, h);
}

// Computes the rectangle for a sizing drag from the state at the press, which BeginSizing
// recorded, and not from the previous move. Rounding errors therefore do not add up, and Shift can
// be pressed or let go in mid-drag. The order matters: first the free size, then the aspect, then
// the position that follows from the final size.
TGPRectF TQV_CardViewControl::ComputeSizingRect(const QPointF& pt, bool keepAspect) const {
    const float x0 = FSizingRect.X, y0 = FSizingRect.Y, w0 = FSizingRect.Width, h0 = FSizingRect.Height;
    const float dx = float(pt.x() - FSizingStartPt.x()), dy = float(pt.y() - FSizingStartPt.y());
    // Width over height at the press; 1 stands in where a zero height would make the division
    // impossible.
    const float a = h0 != 0 ? w0 / h0 : 1.0f;
    float w = w0, h = h0;
    switch (FSizingHandle) {
    // The signs follow the dragged edge: moving right shrinks an object held at its left edge and
    // widens one held at its right. Likewise moving down shrinks from the top and grows from the
    // bottom.
    case htLTHandle: w = w0 - dx; h = h0 - dy; break;
    case htRTHandle: w = w0 + dx; h = h0 - dy; break;
    case htRBHandle: w = w0 + dx; h = h0 + dy; break;
    case htLBHandle: w = w0 - dx; h = h0 + dy; break;
    case htLHandle: w = w0 - dx; break;
    case htRHandle: w = w0 + dx; break;
    case htTHandle: h = h0 - dy; break;
    case htBHandle: h = h0 + dy; break;
    default: break;
    }
    if (keepAspect) {
        switch (FSizingHandle) {
        case htLTHandle:
        case htRTHandle:
        case htRBHandle:
        case htLBHandle: {
            // A is the height that suits w, B the width that suits h; the side that is too long
            // for the other is cut back. A 40 x 20 object dragged at its right bottom corner by
            // (20, 5) is first 60 x 25. A is 30 and more than 25, so the width becomes B = 50,
            // which gives 50 x 25. copysign keeps the direction of a side that was dragged past
            // the opposite edge.
            const float A = w / a, B = h * a;
            if (std::abs(h) < std::abs(A))
                w = std::copysign(std::abs(B), w);
            else if (std::abs(w) < std::abs(B))
                h = std::copysign(std::abs(A), h);
            break;
        }
        case htLHandle:
        // A side handle sets one extent and the other follows it, here the height from the width.
        case htRHandle: h = std::copysign(std::abs(w) / a, h); break;
        case htTHandle:
        case htBHandle: w = std::copysign(std::abs(h) * a, w); break;
        default: break;
        }
    }
    float x = x0, y = y0;
    switch (FSizingHandle) {
    // Keeps the edge opposite the handle in place. An object at x 10 with width 40, dragged by 5
    // at its left handle, becomes 35 wide and starts at 10 + 40 - 35 = 15; its right edge stays at
    // 50.
    case htLTHandle: x = x0 + w0 - w; y = y0 + h0 - h; break;
    case htRTHandle: y = y0 + h0 - h; break;
    case htLBHandle:
    case htLHandle: x = x0 + w0 - w; break;
    case htTHandle: y = y0 + h0 - h; break;
    default: break;
    }
    // Dragged past the opposite edge, a width or height is negative here; normalizing gives the
    // same area with positive extents.
    return NormalizeRectF({x, y, w, h});
}

void TQV_CardViewControl::BeginSizing(TQV_CardObject* obj, THitTestRegion handle, const QPointF& pt) {
    FSizingStartPt = pt;
    FEditObject = obj;
    FSizingHandle = handle;
    // Recorded once and left alone during the drag, as ComputeSizingRect measures from it.
    FSizingRect = obj != nullptr ? obj->ERect() : TGPRectF{};
    FCurrentOp = opSizing;
}

// ---- Hit tests -------------------------------------------------------------------------------

TQV_CardObject* TQV_CardViewControl::FindObjectAt(const QPointF& mm, bool shift) const {
    if (FObjTree == nullptr) return nullptr;
    qint32 hitarea = 0;
    // Without Shift the card is searched twice, the second time with the third argument off when
    // the first search finds nothing. With Shift just the second search is made.
    if (!shift) {
        QTransform gt;
        if (TQV_CardObject* obj = FObjTree->GetObjectAt(mm, gt, true, false, hitarea)) return obj;
    }
    // A fresh transform, because the first search was handed the other one and may have changed
    // it.
    QTransform gt;
    return FObjTree->GetObjectAt(mm, gt, false, false, hitarea);
}

TQV_CardViewControl::THandleHit TQV_CardViewControl::HitTestSelection(const QPointF& mm) const {
    THandleHit hit;
    const TGPPointF pt{float(mm.x()), float(mm.y())};
    // The loop runs to its end, so of several selected objects under the point the one selected
    // last wins.
    for (TQV_CardObject* obj : FSelection) {
        TGPPointF objpt;
        THitTestRegion rgn = htNone;
        if (obj->HitTest(pt, objpt, rgn)) {
            hit.Region = rgn;
            hit.Object = obj;
            hit.Point = objpt;
        }
    }
    // Help lines count just where no selected object was hit, so a handle lying on a help line
    // still sizes its object. Of the lines within the tolerance the first in the list is taken.
    if (hit.Object != nullptr || FHelpLines == nullptr) return hit;
    for (qint32 i = 0; i < FHelpLines->Count(); ++i) {
        const THelpLineItem& line = FHelpLines->Items(i);
        const float d = line.HelpLineType == hlHorz ? pt.Y - line.Position : pt.X - line.Position;
        if (std::abs(d) < HelpLineTolerance) {
            hit.Region = line.HelpLineType == hlHorz ? htHorzHelpLine : htVertHelpLine;
            hit.HelpLine = i;
            hit.Point = pt;
            break;
        }
    }
    return hit;
}

void TQV_CardViewControl::UpdateCursor(const QPointF& mm) {
    switch (HitTestSelection(mm).Region) {
    // The cursor announces what a press at this point would do in select mode, as both ask
    // HitTestSelection. A vertical help line shares the cursor of the left and right handles
    // because it moves sideways.
    case htObjArea: setCursor(Qt::SizeAllCursor); break;
    case htLTHandle:
    case htRBHandle: setCursor(ScreenCursor(crTLRBSize)); break;
    case htRTHandle:
    case htLBHandle: setCursor(ScreenCursor(crTRLBSize)); break;
    case htLHandle:
    case htRHandle:
    case htVertHelpLine: setCursor(ScreenCursor(crLRSize)); break;
    case htTHandle:
    case htBHandle:
    case htHorzHelpLine: setCursor(ScreenCursor(crTBSize)); break;
    default: unsetCursor(); break;
    }
}

// ---- New objects -----------------------------------------------------------------------------

void TQV_CardViewControl::AddNewObject(TQV_CardObject* obj) {
    // A card must be set; the mouse handlers that lead here return early without one.
    FObjTree->AddChild(obj);
    SelectObject(obj, true);
    FitSize();
    SetModified();
    update();
    // Goes back to selecting after one object, so a creation mode has to be chosen again for the
    // next one.
    SetCurrentEditMode(TCardEditMode::remSelect);
}

void TQV_CardViewControl::NewText(const QPointF& at, const TGPRectF* field) {
    TCardNewText t;
    // Cancel and an empty text both add nothing and leave the edit mode as it is; mousePressEvent
    // notices this from the unchanged child count.
    if (!NewTextDialog || !NewTextDialog(t) || t.Text.isEmpty()) return;
    AddNewObject(field != nullptr
                     ? TQV_CardTextObject::CreateTextRect(*field, t.Text, t.FontName, t.FontSize, t.FontStyle,
                                                          t.FontColor, t.Alignment)
                     : TQV_CardTextObject::CreateText(float(at.x()), float(at.y()), t.Text, t.FontName, t.FontSize,
                                                      t.FontStyle, t.FontColor, t.Alignment));
}

void TQV_CardViewControl::NewImage(const QPointF& at) {
    IQVWindowShell* shell = WindowShell();
    TGenericDataSet* system = shell != nullptr ? shell->SystemData() : nullptr;
    QString folder = system != nullptr ? system->GetField(QStringLiteral("CARDIMG_IMPORTDIR")) : QString();
    // Without a configured import folder, or with one of blanks alone, the dialog starts in the
    // clipart folder.
    if (folder.trimmed().isEmpty()) folder = GetImagePath(QString(), QStringLiteral("clipart"));
    QString path;
    if (!ImageDialog || !ImageDialog(path, folder) || path.isEmpty()) return;
    ExtractRelativeImagePath(path, QStringLiteral("clipart"));
    // Begins with no extent and gets its size from the loaded picture below; when the picture
    // cannot be loaded it stays at 0 x 0.
    auto* image = new TQV_CardImageObject(float(at.x()), float(at.y()), 0, 0, path);
    const QImage& picture = image->EImage();
    if (!picture.isNull()) {
        // The picture's natural size from its resolution (dots per metre).
        const double dpmX = picture.dotsPerMeterX() > 0 ? picture.dotsPerMeterX() : 96 / 0.0254;
        const double dpmY = picture.dotsPerMeterY() > 0 ? picture.dotsPerMeterY() : 96 / 0.0254;
        // Pixels over dots per metre give metres, times 1000 millimetres: 300 pixels at 11811 dots
        // per metre are about 25.4 mm. A picture that names no resolution is taken at 96 dots per
        // inch, so that 96 pixels make 25.4 mm.
        image->SetWidth(float(picture.width() / dpmX * 1000.0));
        image->SetHeight(float(picture.height() / dpmY * 1000.0));
    }
    AddNewObject(image);
}

void TQV_CardViewControl::NewBarcode(const QPointF& at) {
    AddNewObject(new TQV_CardBarcodeObject(float(at.x()), float(at.y()), 100, 100, 34));
}

void TQV_CardViewControl::StartDragIfOver(const QPointF& at) {
    // An operation that the press has already begun, such as a rubber band, must not be replaced
    // by a drag.
    if (FCurrentOp != opNone || !IsSelectableKind(FLastClickedObj)) return;
    FDraggedItem = FLastClickedObj;
    // This only arms the drag. mouseMoveEvent turns it into opDragging at the first move to
    // another point, so a plain click neither moves an object nor reports a change.
    FCurrentOp = opStartDrag;
    FDragStartPos = at;
}

TGPRectF TQV_CardViewControl::RoundedSelectionRect(const QPointF& pt) const {
    const double x0 = FSelectionStartPt.x(), y0 = FSelectionStartPt.y();
    // The start and the extent are rounded separately, and the extent keeps its sign. From 2.5 to
    // 7.2 the start becomes 2 and the width, from 4.7, becomes 5.
    return {float(RoundHalfEven(x0)), float(RoundHalfEven(y0)), float(RoundHalfEven(pt.x() - x0)),
            float(RoundHalfEven(pt.y() - y0))};
}

// ---- Mouse -----------------------------------------------------------------------------------

void TQV_CardViewControl::mouseDoubleClickEvent(QMouseEvent* e) {
    if (FObjTree == nullptr || e->button() != Qt::LeftButton || FCurrentEditMode != TCardEditMode::remSelect) {
        // The base class treats a double click as another press, so in the creation modes the
        // second click runs through mousePressEvent.
        QWidget::mouseDoubleClickEvent(e);
        return;
    }
    auto* text = dynamic_cast<TQV_CardTextObject*>(FindObjectAt(GetPoint(e->position()), false));
    if (text == nullptr) return;
    // The first press of the double click has armed a drag; without this reset, moves during text
    // editing could pull the object along.
    FCurrentOp = opNone;
    SelectObject(text, true);
    emit TextEditRequested(text);
}

void TQV_CardViewControl::mousePressEvent(QMouseEvent* e) {
    if (FObjTree == nullptr) return;
    // Brings the arrow keys, Tab and Delete to this view after a click with any button.
    setFocus(Qt::MouseFocusReason);
    if (e->button() != Qt::LeftButton) return;
    const QPointF pt = GetPoint(e->position());
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    TQV_CardObject* obj = FindObjectAt(pt, shift);
    FLastClickedObj = obj;
    // A drag still set at a new press is one whose release did not reach the view; it would
    // otherwise go on from its old start point.
    if (FCurrentOp == opDragging) FCurrentOp = opNone;
    switch (FCurrentEditMode) {
    case TCardEditMode::remSelect: {
        // Asked before the object under the pointer is looked at, so a handle or help line wins
        // where another object lies beneath it.
        const THandleHit hit = HitTestSelection(pt);
        if (IsResizeHandle(hit.Region)) {
            BeginSizing(hit.Object, hit.Region, pt);
            SelectObject(hit.Object, true);
            return;
        }
        if (hit.Region == htHorzHelpLine || hit.Region == htVertHelpLine) {
            FDraggedHelpLine = hit.HelpLine;
            FCurrentOp = opHelpLineDrag;
            return;
        }
        if (IsSelectableKind(obj)) {
            // Ctrl takes the object out of the selection, Shift adds it, and a plain press selects
            // it alone unless it was already selected.
            if (mods.testFlag(Qt::ControlModifier))
                DeselectObject(obj);
            else
                SelectObject(obj, !shift);
        } else {
            if (!shift) {
                ClearSelection();
                update();
            }
            // Both the start point and an empty rectangle are set, since a repaint can come before
            // the first move and draws the band from FSelectionRect.
            FSelectionStartPt = pt;
            FSelectionRect = {float(pt.x()), float(pt.y()), 0, 0};
            FCurrentOp = opSelecting;
        }
        break;
    }
    case TCardEditMode::remText: {
        // NewText returns nothing, so the child count tells whether an object was added. If one
        // was, the press ends here; going on would arm a drag for the object that lay under the
        // pointer before.
        const qsizetype before = FObjTree->ChildCount();
        NewText(pt);
        if (FObjTree->ChildCount() != before) return;
        break;
    }
    case TCardEditMode::remTextRect:
        FSelectionStartPt = pt;
        FSelectionRect = {float(pt.x()), float(pt.y()), 0, 0};
        // Opens no dialog yet: the rectangle is drawn first and mouseReleaseEvent asks for the
        // text.
        FCurrentOp = opRectangle;
        return;
    case TCardEditMode::remImage: {
        const qsizetype before = FObjTree->ChildCount();
        NewImage(pt);
        if (FObjTree->ChildCount() != before) return;
        FCurrentOp = opNone;
        break;
    }
    case TCardEditMode::remBarcode: NewBarcode(pt); return;
    }
    StartDragIfOver(pt);
}

void TQV_CardViewControl::mouseMoveEvent(QMouseEvent* e) {
    if (FObjTree == nullptr) return;
    const QPointF pt = GetPoint(e->position());
    emit MousePositionMM(pt);
    if (FCurrentOp == opStartDrag && pt != FDragStartPos) {
        FLastClickedObj = nullptr;
        FCurrentOp = opDragging;
    }
    if (FCurrentOp == opDragging) {
        MoveSelection(float(pt.x() - FDragStartPos.x()), float(pt.y() - FDragStartPos.y()));
        // The start point follows the pointer, so a move shifts the selection by the distance
        // since the last event and not by the whole way again.
        FDragStartPos = pt;
    }
    if (e->buttons().testFlag(Qt::LeftButton)) {
        switch (FCurrentOp) {
        case opHelpLineDrag:
            // The index is tested at each move, because the list can be replaced or shortened
            // while the button is down.
            if (FHelpLines != nullptr && FDraggedHelpLine >= 0 && FDraggedHelpLine < FHelpLines->Count()) {
                THelpLineItem& line = FHelpLines->Items(FDraggedHelpLine);
                line.Position = float(line.HelpLineType == hlHorz ? pt.y() : pt.x());
                SetModified();
                update();
            }
            break;
        case opSizing:
            if (FEditObject != nullptr) {
                // Shift is read at each move, so the aspect can be held or freed during the drag.
                FEditObject->SetERect(ComputeSizingRect(pt, e->modifiers().testFlag(Qt::ShiftModifier)));
                SetModified();
                FEditObject->UpdateObject();
                update();
            }
            break;
        case opSelecting:
        case opRectangle:
            FSelectionRect = {float(FSelectionStartPt.x()), float(FSelectionStartPt.y()),
                              float(pt.x() - FSelectionStartPt.x()), float(pt.y() - FSelectionStartPt.y())};
            update();
            break;
        default: break;
        }
    } else if (FCurrentEditMode == TCardEditMode::remSelect) {
        // Reached while the left button is up, so the cursor chosen for a handle stays during the
        // whole drag.
        UpdateCursor(pt);
    }
}

void TQV_CardViewControl::mouseReleaseEvent(QMouseEvent* e) {
    if (FObjTree == nullptr) return;
    const QPointF pt = GetPoint(e->position());
    switch (FCurrentOp) {
    case opSelecting:
        FSelectionRect = RoundedSelectionRect(pt);
        // Ended before the selection changes, so that receivers of SelectionChanged find no
        // operation running.
        FCurrentOp = opNone;
        SelectObjectsInRect(FSelectionRect, !e->modifiers().testFlag(Qt::ShiftModifier));
        SetModified();
        break;
    case opHelpLineDrag:
        // A help line dragged off the top or left edge has a negative position and is removed;
        // this is how the mouse deletes one.
        if (FHelpLines != nullptr && FDraggedHelpLine >= 0 && FDraggedHelpLine < FHelpLines->Count() &&
            FHelpLines->Items(FDraggedHelpLine).Position < 0)
            FHelpLines->Delete(FDraggedHelpLine);
        FDraggedHelpLine = -1;
        break;
    case opRectangle: {
        // Drawn up or to the left the rectangle keeps its negative width or height.
        const TGPRectF r = RoundedSelectionRect(pt);
        // Ended before NewText, whose modal dialog handles events of its own; the rubber band
        // would otherwise still be painted behind it.
        FCurrentOp = opNone;
        if (FCurrentEditMode == TCardEditMode::remTextRect) NewText({}, &r);
        break;
    }
    default: break;
    }
    FCurrentOp = opNone;
    FDraggedItem = nullptr;
    FEditObject = nullptr;
    update();
}

// ---- Keyboard --------------------------------------------------------------------------------

bool TQV_CardViewControl::event(QEvent* e) {
    // Tab and Shift+Tab select objects here instead of moving the focus.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) {
            keyPressEvent(k);
            // Returning here keeps the key from QWidget::event, which would move the focus to the
            // next widget.
            return true;
        }
    }
    return QWidget::event(e);
}

void TQV_CardViewControl::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers mods = e->modifiers();
    // Millimetres of the card, so the distance on the screen grows with the zoom.
    const float step = mods.testFlag(Qt::ShiftModifier) ? 10.0f : 1.0f;
    switch (e->key()) {
    case Qt::Key_Tab:
        // Qt usually delivers Shift+Tab as Key_Backtab, hence the separate case below; Shift is
        // honoured here for when it arrives as Tab. Ctrl adds the object found to the selection.
        SelectNextObject(mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier));
        break;
    case Qt::Key_Backtab: SelectNextObject(true, mods.testFlag(Qt::ControlModifier)); break;
    case Qt::Key_Left: MoveSelection(-step, 0); break;
    case Qt::Key_Right: MoveSelection(step, 0); break;
    case Qt::Key_Up: MoveSelection(0, -step); break;
    case Qt::Key_Down: MoveSelection(0, step); break;
    case Qt::Key_Delete: emit RemoveObjectRequested(); break;
    // Returns before the accept below, so keys not used here can go on to the parent.
    default: QWidget::keyPressEvent(e); return;
    }
    e->accept();
}

void TQV_CardViewControl::keyReleaseEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // A held key sends releases while it repeats; the size is fitted once, when the key is
        // really let go.
        if (!e->isAutoRepeat()) FitSize();
        e->accept();
        return;
    default: QWidget::keyReleaseEvent(e);
    }
}

// ---- Drops -----------------------------------------------------------------------------------

void TQV_CardViewControl::dragEnterEvent(QDragEnterEvent* e) {
    // Without accepting here Qt would send no move events, and DragOverView could not be emitted.
    e->acceptProposedAction();
}

void TQV_CardViewControl::dragMoveEvent(QDragMoveEvent* e) {
    // The designer scrolls when a drag nears the edge; the drop itself does nothing.
    e->acceptProposedAction();
    emit DragOverView(e->position().toPoint());
}

void TQV_CardViewControl::dropEvent(QDropEvent* e) {
    e->ignore();
}

// ---- Painting --------------------------------------------------------------------------------

void TQV_CardViewControl::DrawGridLines(QPainter& g, const QRect& area) const {
    // Grid steps to the inch: a tenth of an inch, or a millimetre. At 96 dots per inch and zoom
    // 100 the lines lie 9.6 or about 3.78 pixels apart before FGridMod thins them out.
    const double perUnit = FGridUnit == qvUnitInch ? 10.0 : 25.4;
    const double stepX = FDPI.x() / perUnit * FZoomFactor / 100.0;
    const double stepY = FDPI.y() / perUnit * FZoomFactor / 100.0;
    // Zero or less counts as 1; the remainder below would otherwise divide by zero and the loop
    // would not advance.
    const qint64 mod = FGridMod > 0 ? FGridMod : 1;
    g.setPen(QPen(GridColor, 1, Qt::DotLine));
    // Lines i * step for i = 0 .. n (n the control's extent in steps), every mod-th drawn; only
    // those inside area.
    const auto lines = [mod](double step, int extent, int from, int to, auto draw) {
        // Zoom 0 or a missing resolution gives no usable step. Written as a negation, the test
        // also turns away a value that is not a number.
        if (!(step > 0)) return;
        const qint64 n = qint64(RoundHalfEven(extent / step));
        qint64 first = std::max<qint64>(0, qint64(std::floor(from / step)));
        // Steps back to a multiple of mod, so that a partly drawn grid meets the lines of the
        // whole one. With step 4, from 37 and mod 5, first is 9 and becomes 5, and the first line
        // lies at 20.
        first -= first % mod;
        const qint64 last = std::min(n, qint64(std::ceil(to / step)));
        for (qint64 i = first; i <= last; i += mod) draw(i * step);
    };
    lines(stepX, width(), area.left(), area.right() + 1,
          [&](double x) { g.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom() + 1)); });
    lines(stepY, height(), area.top(), area.bottom() + 1,
          [&](double y) { g.drawLine(QPointF(area.left(), y), QPointF(area.right() + 1, y)); });
}

const QPixmap& TQV_CardViewControl::GridImage() {
    if (!FGridImage.isNull() && FCachedGridImageSize == size() && FCachedGridImageZoomFactor == FZoomFactor &&
        FCachedGridUnit == FGridUnit && FCachedGridMod == FGridMod)
        return FGridImage;
    FCachedGridImageSize = size();
    FCachedGridImageZoomFactor = FZoomFactor;
    FCachedGridUnit = FGridUnit;
    FCachedGridMod = FGridMod;
    FGridImage = QPixmap(size());
    // A new pixmap has undefined content until it is filled; a transparent ground lets the card
    // show between the lines.
    FGridImage.fill(QColor::fromRgba(0x00FFFFFFu));
    QPainter g(&FGridImage);
    DrawGridLines(g, rect());
    return FGridImage;
}

void TQV_CardViewControl::PaintOverlays(QPainter& g, const QRect& exposed) {
    if (FShowGrid) {
        // A control far larger than any screen (a huge card at a high zoom) gets its grid drawn
        // where it is exposed instead of a picture of its whole size.
        if (qint64(width()) * height() <= MaxGridImagePixels)
            g.drawPixmap(0, 0, GridImage());
        else
            DrawGridLines(g, exposed);
    }
    // Width 0 makes a cosmetic pen, which stays one pixel wide under any scale.
    QPen helpPen(HelpLineColor, 0, Qt::DotLine);
    g.setPen(helpPen);
    // While a horizontal guide position is set, the vertical one is not drawn.
    if (FHorzHelpLinePos > 0) {
        const double y = MMToPixelsY(FHorzHelpLinePos);
        g.drawLine(QPointF(0, y), QPointF(width(), y));
    } else if (FVertHelpLinePos > 0) {
        const double x = MMToPixelsX(FVertHelpLinePos);
        g.drawLine(QPointF(x, 0), QPointF(x, height()));
    }
    if (FHelpLines != nullptr) {
        for (qint32 i = 0; i < FHelpLines->Count(); ++i) {
            const THelpLineItem& line = FHelpLines->Items(i);
            if (line.HelpLineType == hlHorz) {
                const double y = MMToPixelsY(line.Position);
                g.drawLine(QPointF(0, y), QPointF(width(), y));
            } else {
                const double x = MMToPixelsX(line.Position);
                g.drawLine(QPointF(x, 0), QPointF(x, height()));
            }
        }
    }
    if (FCurrentOp == opSelecting || FCurrentOp == opRectangle) {
        // The member keeps its sign while the mouse moves; drawing uses a normalized copy.
        const TGPRectF r = NormalizeRectF(FSelectionRect);
        const QRectF px(MMToPixelsX(r.X), MMToPixelsY(r.Y), MMToPixelsX(r.Width), MMToPixelsY(r.Height));
        g.setPen(QPen(RubberBandColor, FCurrentOp == opSelecting ? 1 : 0, Qt::DashLine));
        g.setBrush(Qt::NoBrush);
        g.drawRect(px);
    }
}

void TQV_CardViewControl::paintEvent(QPaintEvent* e) {
    QPainter g(this);
    g.setClipRegion(e->region());
    g.fillRect(e->rect(), Qt::white);
    // Comes before anything is drawn, as the scale below and the conversions in PaintOverlays read
    // FDPI.
    UpdateDPI();
    if (FObjTree != nullptr) {
        g.save();
        const double z = FZoomFactor / 100.0;
        // From here one unit is a millimetre, about 3.78 pixels at 96 dots per inch and zoom 100,
        // so the card draws in its own coordinates. The restore below takes the scale back,
        // because the overlays compute in pixels.
        g.scale(FDPI.x() / 25.4 * z, FDPI.y() / 25.4 * z);
        g.setRenderHint(QPainter::Antialiasing, false);
        g.setRenderHints(QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
        g.setCompositionMode(QPainter::CompositionMode_SourceOver);
        FObjTree->DrawGPObject(g, 0, 0, true);
        g.restore();
    }
    PaintOverlays(g, e->rect());
}

} // namespace qv
