/*
 * Keeps two lists, help lines and print areas, and reads and writes both as XML elements. Help
 * lines read from XML pass through AddHelpLine, which decides what is kept. Their positions have
 * two written forms: a plain float for the room file, and the text of FormatMM, read back by
 * ParseLengthMM, for the other. Print areas are rectangles of whole numbers, changed by dragging
 * one handle at a time.
 */
#include "plan/help_lines.h"

#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/hash_map.h"
#include "foundation/text_helpers.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"

#include <QIODevice>

#include <charconv>
#include <cmath>

namespace qv {

namespace {

// Text other than "vertical", in whatever case, counts as horizontal; an unknown type is not
// refused.
THelpLineType HelpLineTypeFromText(const QString& text) {
    return text.compare(QLatin1String("vertical"), Qt::CaseInsensitive) == 0 ? hlVert : hlHorz;
}

QByteArray HelpLineTypeText(THelpLineType t) {
    return t == hlVert ? QByteArrayLiteral("vertical") : QByteArrayLiteral("horizontal");
}

// The shortest decimal text that reads back as the same float, always with ".": a room file
// must read the same on every computer, whatever the user's number format.
QByteArray RoomPositionText(float value) {
    // Infinity passes the check in AddHelpLine, so it can get this far; it is written as "0"
    // because it has no decimal digits.
    if (!std::isfinite(value)) return QByteArrayLiteral("0");
    char buf[64];
    // The fixed format keeps exponents out: 0.00001 is written in full, not as 1e-05. The largest
    // float has 39 digits before the point, which fits the buffer.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    if (res.ec != std::errc()) return QByteArrayLiteral("0");
    return QByteArray(buf, res.ptr - buf);
}

// Takes the position as finished text, so both file formats share one element layout.
void WriteHelpLine(QIODevice& file, THelpLineType t, const QByteArray& position) {
    WriteXMLBytes(file, "<help-line type=\"" + HelpLineTypeText(t) + "\" position=\"" + position +
                            "\" />\r\n");
}

} // namespace

// ---- Help lines ---------------------------------------------------------------------------

const THelpLineItem& THelpLines::Items(qint32 i) const {
    CheckIndex(i, qsizetype(FItems.size()));
    return FItems[size_t(i)];
}

THelpLineItem& THelpLines::Items(qint32 i) {
    CheckIndex(i, qsizetype(FItems.size()));
    return FItems[size_t(i)];
}

// Lines after i move down one place, so an index held for one of them must be lowered by one.
void THelpLines::Delete(qint32 i) {
    CheckIndex(i, qsizetype(FItems.size()));
    FItems.erase(FItems.begin() + i);
}

// A refused position is dropped silently, and callers get no sign of it. Zero is kept.
void THelpLines::AddHelpLine(THelpLineType Atype, float APosition) {
    // "not negative" also refuses NaN, which no later comparison could place.
    if (!(APosition >= 0)) return;
    FItems.push_back({Atype, APosition});
}

void THelpLines::AddHelpLineFromRoomXML(const QXmlStreamAttributes& xmlattribs) {
    const QString typ = XmlAttribute(xmlattribs, QLatin1StringView("type"));
    const QString pos = XmlAttribute(xmlattribs, QLatin1StringView("position"));
    if (typ.isEmpty() || pos.isEmpty()) return;
    // The fallback of -1 is negative, so AddHelpLine drops a line whose position can't be read.
    AddHelpLine(HelpLineTypeFromText(typ), StrToFloatAnySep(pos.trimmed(), -1));
}

void THelpLines::AddHelpLineFromXML(const QXmlStreamAttributes& xmlattribs) {
    const QString typ = XmlAttribute(xmlattribs, QLatin1StringView("type"));
    const QString pos = XmlAttribute(xmlattribs, QLatin1StringView("position"));
    if (typ.isEmpty() || pos.isEmpty()) return;
    AddHelpLine(HelpLineTypeFromText(typ), ParseLengthMM(pos));
}

void THelpLines::WriteRoomXML(QIODevice& file) const {
    for (const THelpLineItem& item : FItems)
        WriteHelpLine(file, item.HelpLineType, RoomPositionText(item.Position));
}

void THelpLines::WriteXML(QIODevice& file) const {
    for (const THelpLineItem& item : FItems)
        WriteHelpLine(file, item.HelpLineType, FormatMM(item.Position).toUtf8());
}

// ---- Print areas --------------------------------------------------------------------------

void TPrintAreaItem::SetPrintAreaPos(TPrintAreaHandle pah, const TGPPointF& pt) {
    const qint32 px = RoundToInt32(pt.X);
    const qint32 py = RoundToInt32(pt.Y);
    TGPRect& r = FAreaRect;
    switch (pah) {
    case pahLeft:
        // The width must be worked out while r.X still holds the old edge. With X 100 and Width
        // 50, dragging to 120 gives 50 - (120 - 100) = 30, and the right edge stays at 150.
        // Setting X first would make the difference 0 and move the right edge.
        r.Width = CheckedSub(r.Width, CheckedSub(px, r.X));
        r.X = px;
        break;
    case pahTop:
        r.Height = CheckedSub(r.Height, CheckedSub(py, r.Y));
        r.Y = py;
        break;
    case pahRight:
        // X is the fixed edge here: with X 100, dragging to 180 gives a width of 80.
        r.Width = CheckedSub(px, r.X);
        break;
    case pahBottom:
        r.Height = CheckedSub(py, r.Y);
        break;
    case pahIcon:
        r.X = px;
        r.Y = py;
        break;
    }
}

TPrintAreaItem& TPrintAreas::GetItems(qint32 i) {
    CheckIndex(i, qsizetype(FItems.size()));
    return FItems[size_t(i)];
}

const TPrintAreaItem& TPrintAreas::GetItems(qint32 i) const {
    CheckIndex(i, qsizetype(FItems.size()));
    return FItems[size_t(i)];
}

// Returns the first match, since AddPrintArea accepts a name already in use, or null when there is
// none. The pointer leads into the list itself, so don't keep it across AddPrintArea or Delete.
TPrintAreaItem* TPrintAreas::GetByName(const QString& aName) {
    for (TPrintAreaItem& item : FItems)
        if (THashMap::KeysEqual(item.FAreaName, aName)) return &item;
    return nullptr;
}

IQV_RESTObject* TPrintAreas::ERoom() const {
    return FGroup ? FGroup->GetRoom() : nullptr;
}

void TPrintAreas::AddPrintArea(const QString& AName, const TGPRect& parect) {
    FItems.push_back({parect, AName});
}

void TPrintAreas::Delete(qint32 i) {
    CheckIndex(i, qsizetype(FItems.size()));
    FItems.erase(FItems.begin() + i);
}

void TPrintAreas::AddPrintAreaFromXML(const QXmlStreamAttributes& xmlattribs) {
    const auto num = [&](const char* name) { return ReadXmlPlanValue(xmlattribs, name); };
    AddPrintArea(XmlAttribute(xmlattribs, QLatin1StringView("name")),
                 {num("left"), num("top"), num("width"), num("height")});
}

void TPrintAreas::WriteXML(QIODevice& file) const {
    for (const TPrintAreaItem& item : FItems) {
        const TGPRect& r = item.FAreaRect;
        // The name is free text and goes through XMLAttributeUTF8; the numbers are plain digits
        // and need no such step.
        WriteXMLBytes(file, "<printarea name=\"" + XMLAttributeUTF8(item.FAreaName) + "\" left=\"" +
                                QByteArray::number(r.X) + "\" top=\"" + QByteArray::number(r.Y) +
                                "\" width=\"" + QByteArray::number(r.Width) + "\" height=\"" +
                                QByteArray::number(r.Height) + "\" />\r\n");
    }
}

} // namespace qv
