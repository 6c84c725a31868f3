#pragma once

// Containers of plan objects. TQV_GroupBase is the common base of the room's root group, the
// object group and the table designer's groups: it draws its children and counts, numbers and
// enumerates the tables below it. TQV_ObjectGroup is the group a user makes from a selection;
// it moves, rotates, copies and hit-tests as one, and with its table flag set and more than one
// table inside it acts as a single table (a table group).
//
// Geometry of an object group: its rectangle is the union of the members' rotated bounds at
// the moment of grouping, the members' rectangles are relative to the group's top-left corner,
// and the group's rotation turns every member about the group's centre on top of the members'
// own rotations.

#include "plan/qv_object.h"

#include <QXmlStreamAttributes>

class QIODevice;
class QPainter;

namespace qv {

class TQV_Guest;

class TQV_GroupBase : public TQV_Object {
public:
    TQV_GroupBase(const QUuid& guid, TObjectType aTyp, TQV_Object* aParent, const TGPRect& ARect);
    TQV_GroupBase(TObjectType aTyp, TQV_Object* aParent, const TGPRect& ARect);

    QString GetTypeID() const override;
    // Fills the selected group faintly (screen only), then draws the unclipped children in
    // list order in the group's turned coordinates; a selection render draws only the frame.
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    // Orders the children; nothing here (the designer's groups order their segments).
    virtual void SortObjects() {}

    // Tables directly below: a table counts 1, a table group 1, a plain object group its own
    // tables, anything else (dance floors included) 0.
    qint32 GetTableCount() const;
    qint32 TableCount() const { return GetTableCount(); }
    // The i-th table (from 0) in the order of GetTableCount; nullptr past the end.
    TQV_Object* GetTable(qint32 i) const;
    // Gives every unlabelled table below the next number of c; labelled tables keep theirs.
    // Nothing when there are no children or the container itself is a table.
    virtual void RenumTables(qint32& c);
};

class TQV_ObjectGroup : public TQV_GroupBase {
public:
    TQV_ObjectGroup(TQV_Object* aParent, const TGPRect& ARect);
    TQV_ObjectGroup(const QUuid& guid, TQV_Object* aParent, const TGPRect& ARect);

    // A group of copies of the listed objects under aParent. The originals stay where they
    // are (their rectangles shifted by the group's top-left); the caller frees them. An empty
    // list raises ERangeError.
    static TQV_ObjectGroup* CreateFromList(const TQV_OBjectList& objlist, TQV_Object* aParent,
                                           bool bCopyGuests);
    // A group under aParent that takes the listed objects themselves out of their parents:
    // they keep their keys, seats, guests and everything else, placed relative to the group's
    // top-left (the undoing of Ungroup). An empty list raises ERangeError.
    static TQV_ObjectGroup* GatherFromList(const TQV_OBjectList& objlist, TQV_Object* aParent);
    // A group from the attributes of an "object-group" element; the reader adds the children.
    static TQV_ObjectGroup* CreateFromXML(const QUuid& guid, TQV_Object* aParent,
                                          const QXmlStreamAttributes& xmlattribs);

    // Moves the members into the group's parent in the group's place of the stacking order,
    // each at the same position and angle in the room as before. The group stays in its
    // parent, empty; the caller frees it.
    void Ungroup();

    QString GetTypeID() const override;
    QString GetTableIdent() const override;
    bool HasFirstSeat() const override;
    // Continues the seat numbers over the member tables when the table flag is set; without
    // it every member starts at 0.
    void RenumSeats(qint32& sc) override;
    TQV_Object* GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt, bool bSelected,
                            bool bSearchInGroups, qint32& hitarea) override;
    void WriteXML(QIODevice& file) const override;
    void WriteXMLAttributes(QIODevice& file) const override;
    // The mean of the non-zero scores of the children.
    float CalculateScore() override;
    // A plain group (no table flag, hint or category) of copies.
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;
    // Table flag set, more than one table and at least one seat.
    bool IsTable() const override;
    bool HasGuests() const override;

    // Seats the guest on the first free seat of its role, else on the first free seat, in
    // seat order; nothing when the guest already sits on a seat before that one.
    void SetGuest(TQV_Guest* guest);
    // Guests on the seats of the tables below.
    qint32 GetSeatedGuestCount() const;

    bool ETableGroup() const { return FTableGroup; }
    void SetETableGroup(bool value) { FTableGroup = value; }
    QString ETableID() const { return GetTableIdent(); }
    QString ETableSortID() const { return GetTableSortKey(); }
    // "Table %d" (localised) with the table index + 1.
    QString AutoName() const;

protected:
    bool FTableGroup = false;
};

// Writes every object of the list in list order with its own writer.
void WriteXML(const TQV_OBjectList& objlist, QIODevice& file);

// Registers the reader of "object-group" elements with the plan-object XML reader.
void RegisterObjectGroupXML();

// The area the guest name labels of obj (a table, a table group or a room) occupy, relative to
// obj's origin; (0, 0, 0, 0) without labels.
void CalcGuestLabelBounds(TQV_Object* obj, QPainter& g, qint32 x, qint32 y,
                          TViewOptions viewoptions, TGPRect& rect);
// A guest name label as drawn: each of its lines broken into lines no wider than
// MaxGuestLabelWidth in g's font metrics, at word boundaries, and inside a word only where the
// word alone is wider; lines joined by line feeds.
QString FitGuestLabel(QPainter& g, const QString& text);
// Draws the guest name labels and the relation lines between related guests of obj at (x, y).
// With a clip rectangle (in obj's parent coordinates) only what may reach into it is drawn.
// Text that would be under 3 pixels high on the screen is drawn as one bar per line.
void DrawGuestLabelsAndLinks(TQV_Object* obj, QPainter& g, qint32 x, qint32 y,
                             TViewOptions viewoptions, const TGPRect* cliprect = nullptr);
// Forgets the laid-out guest name labels, texts and measured names (each label keeps its layout
// between paints until its text, font, place or device changes).
void ReleaseGuestLabelCache();

} // namespace qv
