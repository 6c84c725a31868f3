#pragma once

// The canvas of the table designer: the room view control's twin that edits one designer root
// (TQV_TEGroup) borrowed from its pane. It shares the room view's coordinates, zoom, grid,
// help lines, snapping, selection, tools and handles, and differs where the designer does:
// segments and designer groups are the objects a press takes, drawn rectangles, ovals, text
// areas and pictures are designer segments, the clipboard has a format of its own, several
// selected objects move together, Ctrl at the start of a drag drags a copy, and templates come
// in by drag and drop from the segment library (the copy joins the design as soon as the drag
// enters the canvas and stays when the drag is cancelled).
//
// The canvas numbers nothing itself: the root renumbers its seat segments after every tree
// change, in child order, so moving a seat on the canvas keeps its number and moving it in the
// stacking order changes it.

#include "views/view_control.h"

#include <QMimeData>
#include <QPointer>

#include <functional>

namespace qv {

class TQV_TEGroup;
class TQV_TEObjectGroup;

class TQV_TableViewControl : public TQV_ViewControl {
    Q_OBJECT
public:
    explicit TQV_TableViewControl(QWidget* parent = nullptr, IQVViewHost* host = nullptr);

    TQV_TEGroup* DesignTree() const;

    // The designer's modified flag lives in the table editor window; without a window the
    // control keeps its own.
    std::function<bool()> ModifiedGetter;
    std::function<void(bool)> ModifiedSetter;
    bool EModified() const;
    void SetEModified(bool value);
    void MarkModified() override;

    // Sets or clears a view option (its exclusion group as in the room view); the designer's
    // options are never stored in the user settings.
    void SetViewOption(TViewOption vopt, bool bOn);

    // Copy: the selection goes to the clipboard under the designer's format (and as plain text)
    // and nothing stays selected. Paste: the clipboard's segments join the design where they
    // were copied, with new GUIDs, unselected. Duplicate: copies 30 right and 30 down, selected.
    void CopySelectionToClipboard() override;
    void PasteFromClipboard() override;
    void DuplicateSelection() override;
    static bool CanPasteSegments();

    // A designer group of the listed objects in the parent of the first; the originals go.
    TQV_TEObjectGroup* GroupSegments(const TQV_OBjectList& selobjs);
    // The group's children take its place in its parent (in order, at their world positions);
    // the emptied group is freed.
    void DissolveGroup(TQV_Object* group);

    // Drag and drop of templates and designer objects.
    Qt::DropAction DragOver(const QMimeData* source, const QPoint& pt, Qt::KeyboardModifiers mods,
                            Qt::DropActions possible) override;
    bool DragDrop(const QMimeData* source, const QPoint& pt, Qt::KeyboardModifiers mods) override;
    void DragLeave() override;

    // Asked after a table came in from the segment library (the once-message); the default
    // shows "TE_TABLE_DROPPED" unless the system setting says not to.
    std::function<void()> TableDropped;

protected:
    TObjectTypes ObjectQueryTypes() const override;
    bool IsSelectableKind(const TQV_Object* obj) const override;
    TQV_Object* NewShape(const TPoint& at) override;
    TQV_Object* NewImageObject(const TPoint& at, const QString& path) override;

private:
    void ShowTableDroppedMessage();

    bool FModified = false;
    // The copy a template drag put into the design, and the drag it belongs to.
    TQV_Object* FInserted = nullptr;
    QPointer<const QMimeData> FInsertSource;
    bool FInsertedTable = false;
};

} // namespace qv
