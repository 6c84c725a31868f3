#pragma once

// The two small collections a room owns: help lines (the guide lines a user drags out of the
// rulers of the room view) and print areas (named rectangles of the room that can be printed
// on their own). Card layouts use the help lines too; they store positions in millimetres,
// rooms in plan units.

#include "foundation/geometry.h"
#include "plan/plan_types.h"

#include <QString>
#include <QXmlStreamAttributes>

#include <vector>

class QIODevice;

namespace qv {

class IQV_RESTObject;
class TQV_Group;

struct THelpLineItem {
    THelpLineType HelpLineType = hlHorz;
    float Position = 0; // y of a horizontal line, x of a vertical one
    friend bool operator==(const THelpLineItem&, const THelpLineItem&) = default;
};

class THelpLines {
public:
    qint32 Count() const { return qint32(FItems.size()); }
    // ERangeError for an index outside the collection.
    const THelpLineItem& Items(qint32 i) const;
    THelpLineItem& Items(qint32 i);

    // Adds a line, only when the position is not negative.
    void AddHelpLine(THelpLineType Atype, float APosition);
    // Removes the line at index i; ERangeError for an index outside the collection.
    void Delete(qint32 i);
    // The "help-line" element of a room: "type" ("vertical" in any case, else horizontal) and
    // "position" in plan units, read with "." or "," as decimal separator. Nothing is added
    // when either attribute is missing or the position does not read.
    void AddHelpLineFromRoomXML(const QXmlStreamAttributes& xmlattribs);
    // The "help-line" element of a card layout: the position is a length with unit, read in
    // millimetres (a bare number reads as 0).
    void AddHelpLineFromXML(const QXmlStreamAttributes& xmlattribs);

    // One empty "help-line" element per line, in order. The room form writes the position as
    // the shortest decimal text with "." (whatever the user's locale), the card form in "mm".
    void WriteRoomXML(QIODevice& file) const;
    void WriteXML(QIODevice& file) const;

private:
    std::vector<THelpLineItem> FItems;
};

struct TPrintAreaItem {
    TGPRect FAreaRect;
    QString FAreaName;

    qint32 x() const { return FAreaRect.X; }
    qint32 y() const { return FAreaRect.Y; }
    qint32 width() const { return FAreaRect.Width; }
    qint32 height() const { return FAreaRect.Height; }

    // Moves an edge (the opposite edge stays) or, for pahIcon, the whole area to pt, rounded
    // to whole plan units (halves to even). An edge may cross its opposite.
    void SetPrintAreaPos(TPrintAreaHandle pah, const TGPPointF& pt);
    friend bool operator==(const TPrintAreaItem&, const TPrintAreaItem&) = default;
};

class TPrintAreas {
public:
    // group: the room that owns the collection (not owned; may be nullptr).
    explicit TPrintAreas(TQV_Group* group) : FGroup(group) {}

    qint32 Count() const { return qint32(FItems.size()); }
    // ERangeError for an index outside the collection.
    TPrintAreaItem& GetItems(qint32 i);
    const TPrintAreaItem& GetItems(qint32 i) const;
    // The first area whose name equals aName without regard to ASCII case; nullptr when none.
    TPrintAreaItem* GetByName(const QString& aName);
    // The room record of the owning group; nullptr without owner or record.
    IQV_RESTObject* ERoom() const;
    TQV_Group* Group() const { return FGroup; }

    // Appends an area; names need not be unique.
    void AddPrintArea(const QString& AName, const TGPRect& parect);
    // Removes the area at i; ERangeError outside 0 .. Count - 1.
    void Delete(qint32 i);
    // A "printarea" element: "name", "left", "top", "width", "height" (non-numbers read 0).
    void AddPrintAreaFromXML(const QXmlStreamAttributes& xmlattribs);
    // One empty "printarea" element per area, in order.
    void WriteXML(QIODevice& file) const;

private:
    TQV_Group* FGroup;
    std::vector<TPrintAreaItem> FItems;
};

} // namespace qv
