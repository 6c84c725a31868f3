/*
 * Edits one design tree on a canvas: new shapes, clipboard, duplicating, grouping and template
 * drags all change the children of the root. Grouping and dissolving are inverse steps that
 * convert between the parent's coordinates and those relative to the group. Both drop the
 * control's own pointers to an object before it is freed, an order that new code removing objects
 * has to keep. DragOver puts a library copy into the tree and moves it, and DragDrop runs DragOver
 * a last time before it ends the drag. The two share the inserted copy and the drag source it
 * belongs to.
 */
#include "views/table_view_control.h"

#include "eventdata/event_xml_paste.h"
#include "eventdata/generic_data_set.h"
#include "foundation/prompts.h"
#include "plan/designer_objects.h"
#include "plan/drag_objects.h"
#include "plan/plan_services.h"
#include "plan/room_clipboard.h"
#include "plan/table.h"
#include "plan/table_library.h"
#include "plan/view_options.h"
#include "shell/window_shell.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <algorithm>
#include <limits>

namespace qv {

namespace {

// Counts direct children only, so a table nested inside a group does not add to the number.
qint32 TableCount(const TQV_Object& root) {
    qint32 n = 0;
    for (qint32 i = 0; i < root.GetChildCount(); ++i)
        if (root.GetChild(i)->IsTable()) ++n;
    return n;
}

// The object of the GUID among the root's children (nested too); nullptr when gone.
TQV_Object* FindByGuid(TQV_Object& root, const QUuid& guid) {
    TQV_OBjectList all;
    root.GetTreeObjects(all, TObjectTypes::All());
    // The root is skipped even if its GUID matches, so a drag can never pick up the whole design
    // as the object to move.
    for (TQV_Object* o : all)
        if (o != &root && o->EGUID() == guid) return o;
    return nullptr;
}

} // namespace

TQV_TableViewControl::TQV_TableViewControl(QWidget* parent, IQVViewHost* host)
    : TQV_ViewControl(parent, host) {
    setObjectName(QStringLiteral("TableDesignerView"));
    SetViewOptions(TViewOptions{voSeatNumbers, voGuestLabelsFull, voTableLabels, voGuestRole1});
    SetCurrentFillColor(0xFFFFFFFF);
    SetCurrentLineColor(0xFF000000);
    SetCurrentLineWidth(1.0f);
    FGridMod = 6;
    FShowGrid = true;
    SetMagnetModes(TMagnetModes{mmGridMagnetic, mmHelpLineMagnetic});
    setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
}

TQV_TEGroup* TQV_TableViewControl::DesignTree() const {
    return dynamic_cast<TQV_TEGroup*>(ObjTree());
}

// The getter and the setter are tested separately, so a window has to set both: with only one of
// them, the flag would be written in one place and read in another.
bool TQV_TableViewControl::EModified() const {
    return ModifiedGetter ? ModifiedGetter() : FModified;
}

void TQV_TableViewControl::SetEModified(bool value) {
    if (ModifiedSetter)
        ModifiedSetter(value);
    else
        FModified = value;
}

void TQV_TableViewControl::MarkModified() {
    SetEModified(true);
}

void TQV_TableViewControl::SetViewOption(TViewOption vopt, bool bOn) {
    TViewOptions vo = viewoptions();
    if (bOn) {
        // The whole exclusion group is taken out before the option goes in, so at most one option
        // of a group stays on. Including first would remove the new option as well. Switching an
        // option off leaves its group with none.
        if (GuestLabelViewOptions.Contains(vopt)) vo -= GuestLabelViewOptions;
        if (SeatMarkingViewOptions.Contains(vopt)) vo -= SeatMarkingViewOptions;
        vo.Include(vopt);
    } else {
        vo.Exclude(vopt);
    }
    SetViewOptions(vo);
    update();
}

// ---- Kinds of object ---------------------------------------------------------------------------

TObjectTypes TQV_TableViewControl::ObjectQueryTypes() const {
    return TObjectTypes::All() - TObjectTypes{qvGuestGroup, qvShape, qvLabel};
}

bool TQV_TableViewControl::IsSelectableKind(const TQV_Object* obj) const {
    if (!obj) return false;
    const TObjectType t = obj->EObjType();
    return t == qvTable || t == qvObjGroup || t == qvSegment;
}

// The object starts with zero size at the given point and without a parent. Edit modes other than
// text, rounded rectangle and oval give a plain rectangle, and a label takes neither the colours
// nor the line width.
TQV_Object* TQV_TableViewControl::NewShape(const TPoint& at) {
    const quint32 lc = CurrentLineColor(), fc = CurrentFillColor();
    const float lw = CurrentLineWidth();
    switch (CurrentEditMode()) {
    case remText:
        return TQV_SegmentObject::CreateLabel(nullptr, TGPRect{at.X, at.Y, 0, 0});
    case remRoundRect:
        return TQV_SegmentObject::CreateShape(nullptr, sdtFillRoundRect, at.X, at.Y, 0, 0, lc, fc, lw);
    case remOval:
        return TQV_SegmentObject::CreateShape(nullptr, sdtFillEllipse, at.X, at.Y, 0, 0, lc, fc, lw);
    default:
        return TQV_SegmentObject::CreateShape(nullptr, sdtFillRect, at.X, at.Y, 0, 0, lc, fc, lw);
    }
}

TQV_Object* TQV_TableViewControl::NewImageObject(const TPoint& at, const QString& path) {
    return TQV_SegmentObject::CreateCustomImage(nullptr, at.X, at.Y, path);
}

// ---- Clipboard ---------------------------------------------------------------------------------

bool TQV_TableViewControl::CanPasteSegments() {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    return data && data->hasFormat(QString(TableSegmentsMimeType));
}

void TQV_TableViewControl::CopySelectionToClipboard() {
    if (!FObjTree) return;
    const TQV_OBjectList selected = SelectedObjects();
    if (selected.isEmpty()) return;
    const QString text = PlanObjectsClipboardText(selected, QLatin1StringView("tb-segments"));
    SelectObject(nullptr, true);
    // The clipboard takes ownership of the mime data, hence the release.
    QApplication::clipboard()->setMimeData(PlanObjectsMimeData(text, TableSegmentsMimeType).release());
}

void TQV_TableViewControl::PasteFromClipboard() {
    if (!FObjTree) return;
    const QString text = PlanObjectsText(QApplication::clipboard()->mimeData(), TableSegmentsMimeType);
    // A clipboard without usable text ends the paste silently; the message below is for text that
    // was found but could not be parsed.
    if (text.isEmpty()) return;
    QString errormsg;
    // Every pasted object gets a new GUID, so a design never holds one seat twice.
    if (!ParseIntoGroup(*FObjTree, text.toUtf8(), errormsg)) {
        PlanShell().ShowInformationFmt(QStringLiteral("PASTE_FAILED"), {errormsg}, 0);
        return;
    }
    FitSize();
    RepaintRoom();
}

void TQV_TableViewControl::DuplicateSelection() {
    if (!FObjTree) return;
    const TQV_OBjectList selected = WithoutOwnedObjects(SelectedObjects());
    if (selected.isEmpty()) return;
    SelectObject(nullptr, true);
    TQV_OBjectList copies;
    // The loop runs over a list taken beforehand, so copies joining the tree are not duplicated
    // again. An object that yields no copy is left out of the new selection.
    for (TQV_Object* obj : selected) {
        TQV_Object* copy = obj->CreateCopy(FObjTree, false, false);
        if (!copy) continue;
        copy->MoveRelative(DuplicateOffset, DuplicateOffset);
        copies.append(copy);
    }
    SelectObjects(copies);
    FitSize();
    RepaintRoom();
}

// ---- Grouping ----------------------------------------------------------------------------------

TQV_TEObjectGroup* TQV_TableViewControl::GroupSegments(const TQV_OBjectList& selection) {
    // The context menu's object may be one of the originals freed below, so the pointer is dropped
    // first.
    FContextMenuObject = nullptr;
    const TQV_OBjectList selobjs = WithoutOwnedObjects(selection);
    if (selobjs.isEmpty() || !FObjTree) return nullptr;
    // The bounds start inverted, so the first object sets all four, and 64 bits keep X plus Width
    // from overflowing. Objects at 40,50 sized 20x10 and at 100,30 sized 30x30 give left 40, top
    // 30, right 130 and bottom 60, so the group lies at 40,30 and is 90x30.
    qint64 minX = std::numeric_limits<qint32>::max(), minY = minX;
    qint64 maxR = std::numeric_limits<qint32>::min(), maxB = maxR;
    for (const TQV_Object* obj : selobjs) {
        const TGPRect b = obj->ERect();
        minX = std::min<qint64>(minX, b.X);
        minY = std::min<qint64>(minY, b.Y);
        maxR = std::max<qint64>(maxR, qint64(b.X) + b.Width);
        maxB = std::max<qint64>(maxB, qint64(b.Y) + b.Height);
    }
    // The group goes to the parent of the first object, or to the root when that object has none,
    // wherever the other objects were.
    TQV_Object* parent = selobjs.first()->EParent() ? selobjs.first()->EParent() : FObjTree;
    auto* group = new TQV_TEObjectGroup(nullptr, TGPRect{qint32(minX), qint32(minY), qint32(maxR - minX),
                                                          qint32(maxB - minY)});
    for (TQV_Object* obj : selobjs) {
        TQV_Object* copy = obj->CreateCopy(group, false, true);
        // Children are placed relative to the group's corner: with the group at 40,30 the object
        // at 100,30 becomes 60,0.
        if (copy) copy->MoveRelative(qint32(-minX), qint32(-minY));
    }
    // The originals go only after all copies are made, and each is cleared from the selection, the
    // last click and the current drag before it is freed.
    for (qsizetype i = selobjs.size() - 1; i >= 0; --i) {
        TQV_Object* obj = selobjs[i];
        FSelection.removeAll(obj);
        if (FLastClickedObj == obj) FLastClickedObj = nullptr;
        if (FDraggedItem.Obj == obj) FDraggedItem.Clear();
        if (obj->EParent()) obj->EParent()->RemoveChild(obj); // the returned owner frees it
    }
    parent->AddChild(group);
    PruneObjects();
    qint32 sc = 0;
    group->RenumSeats(sc);
    parent->TreeChange();
    parent->CalcCenterPoints();
    MarkModified();
    return group;
}

void TQV_TableViewControl::DissolveGroup(TQV_Object* group) {
    TQV_Object* parent = group ? group->EParent() : nullptr;
    if (!parent) return;
    FSelection.removeAll(group);
    if (FLastClickedObj == group) FLastClickedObj = nullptr;
    if (FDraggedItem.Obj == group) FDraggedItem.Clear();
    if (FContextMenuObject == group) FContextMenuObject = nullptr;
    // Children are inserted at the group's own index, which pushes the group back each time. A
    // group at index 2 with three children leaves them at 2, 3 and 4 and is itself removed from 5,
    // so the stacking order holds.
    qint32 at = parent->IndexOfChild(group);
    // Read once before the children leave, so all of them get the same offset: in a group at 40,30
    // a child at 60,0 returns to 100,30.
    const TGPRect r = group->ERect();
    while (group->GetChildCount() > 0) {
        std::unique_ptr<TQV_Object> child = group->RemoveChild(group->GetFirstChild());
        child->MoveRelative(r.X, r.Y);
        parent->InsertChild(at++, child.release());
    }
    parent->RemoveChild(group); // the emptied group goes with the returned owner
    PruneObjects();
    MarkModified();
}

// ---- Drag and drop -----------------------------------------------------------------------------

Qt::DropAction TQV_TableViewControl::DragOver(const QMimeData* source, const QPoint& pt,
                                              Qt::KeyboardModifiers mods, Qt::DropActions possible) {
    Q_UNUSED(mods);
    Q_UNUSED(possible);
    // Drags that do not carry this program's own drag object fail the cast and are refused.
    const auto* drag = dynamic_cast<const TGroupDragObject*>(source);
    if (!FObjTree || !drag) return Qt::IgnoreAction;
    if (drag->SourceType() != dsSegmentLibrary && drag->SourceType() != dsTableEditor)
        return Qt::IgnoreAction;
    TQV_Object* obj = nullptr;
    // Later moves of the same drag reuse the copy instead of inserting another. The source pointer
    // becomes null when its mime data is destroyed, so a new drag at the same address is not
    // mistaken for it, and the index test rejects a copy that has left the root.
    if (FInsertSource && FInsertSource == source && FInserted && FObjTree->IndexOfChild(FInserted) >= 0)
        obj = FInserted;
    if (!obj && drag->SourceType() == dsTableEditor) obj = FindByGuid(*FObjTree, drag->GroupGUID());
    if (!obj) {
        // A template of the library: its copy joins the design as the drag comes in. A
        // template deleted meanwhile brings nothing.
        TQV_Object* templ = drag->Group();
        if (!templ || !TableLibrary || TableLibrary->IndexOf(templ) < 0) return Qt::IgnoreAction;
        // Counted before the copy joins, or a new table would count itself: with two tables
        // present it gets index 2.
        const qint32 tables = TableCount(*FObjTree);
        obj = templ->EObjType() == qvGraphics ? templ->CreateTableEditorCopy(FObjTree)
                                              : templ->CreateCopy(FObjTree, false, false);
        if (!obj) return Qt::IgnoreAction;
        if (auto* table = dynamic_cast<TQV_Table*>(obj)) table->SetTableIndex(tables);
        FInserted = obj;
        FInsertSource = source;
        FInsertedTable = obj->IsTable();
        SelectObject(obj, true);
    }
    const TPoint at = GetPoint({pt.x(), pt.y()});
    // The pointer's position becomes the object's top left corner. Negative coordinates are raised
    // to 0 before snapping, so -12,47 is snapped from 0,47.
    TPoint tl{std::max(0, at.X), std::max(0, at.Y)};
    SnapPoint(tl);
    const TPoint now = obj->GetTopLeft();
    if (tl != now) {
        // The area is invalidated before and after the move, since both the old and the new place
        // have to be redrawn.
        InvalidateViewRect(obj->GetObjectWorldRect());
        obj->MoveRelative(tl.X - now.X, tl.Y - now.Y);
        InvalidateViewRect(obj->GetObjectWorldRect());
    }
    update();
    return Qt::CopyAction;
}

// Repeating DragOver puts the object at the exact drop point and also inserts the copy if no move
// came before. When it refuses the drag, the drop ends here; otherwise the drag object below is
// known to be valid.
bool TQV_TableViewControl::DragDrop(const QMimeData* source, const QPoint& pt,
                                    Qt::KeyboardModifiers mods) {
    if (DragOver(source, pt, mods, Qt::CopyAction) == Qt::IgnoreAction) return false;
    const auto* drag = dynamic_cast<const TGroupDragObject*>(source);
    TQV_Object* obj = FInsertSource == source ? FInserted : FindByGuid(*FObjTree, drag->GroupGUID());
    // Worked out before the source is cleared below. The source has to match because the table
    // flag keeps its value from an earlier drag.
    const bool table = FInsertSource == source && FInsertedTable && drag->SourceType() == dsSegmentLibrary;
    FInserted = nullptr;
    FInsertSource = nullptr;
    if (obj) SelectObject(obj, true);
    MarkModified();
    FitSize();
    RepaintRoom();
    if (table) {
        if (TableDropped)
            TableDropped();
        else
            ShowTableDroppedMessage();
    }
    return true;
}

void TQV_TableViewControl::DragLeave() {
    // A copy that came in stays in the design; a drag coming back moves it.
    update();
}

void TQV_TableViewControl::ShowTableDroppedMessage() {
    IQVWindowShell* shell = WindowShell();
    TGenericDataSet* sys = shell ? shell->SystemData() : nullptr;
    // Without a shell or system data the message is still shown; only a stored setting can
    // suppress it.
    if (sys && !sys->GetFieldAsBoolean(QStringLiteral("TE_SHOW_TABLE_DROPPED_MESSAGE"), true)) return;
    if (ShowInformationOnce(QStringLiteral("TE_TABLE_DROPPED")) == 15 && sys)
        sys->SetField(QStringLiteral("TE_SHOW_TABLE_DROPPED_MESSAGE"), QStringLiteral("0"));
}

} // namespace qv
