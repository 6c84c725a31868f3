#pragma once

// Plan-object XML: the writing helpers the classes share and the reader that turns the
// elements of a room, a library or the clipboard back into plan objects. Each class registers
// the XML constructor of its element through RegisterPlanElements (plan_elements.h), which the
// reader calls before it reads. An element no class reads is kept unchanged
// (TQV_UnknownElement) and reported once per read in the log; only the root element of a whole
// document, when unknown, is a mere wrapper whose content is read.
//
// The reader works on QXmlStreamReader, which expands no external entities, walks the elements
// without recursion and refuses plan objects nested deeper than MaxPlanXmlDepth.

#include "plan/qv_object.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUuid>
#include <QXmlStreamAttributes>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QIODevice;
class QXmlStreamReader;

namespace qv {

inline constexpr int MaxPlanXmlDepth = 256;

// The value of an attribute, its name compared without regard to case; empty when missing.
QString XmlAttribute(const QXmlStreamAttributes& attributes, QLatin1StringView name);
bool HasXmlAttribute(const QXmlStreamAttributes& attributes, QLatin1StringView name);

// The key an object's "guid" text stands for, as the reader takes it: the GUID whatever its
// braces, blanks and letter case; none where the reader gives the object a new key instead (no
// text, an unreadable one, the nil GUID). The attribute's name is compared without regard to
// case. Within one read of a plan, an object whose key an earlier object has gets a new key.
std::optional<QUuid> PlanObjectKey(const QString& text);
std::optional<QUuid> PlanObjectKey(const QXmlStreamAttributes& attributes);

// Positions and sizes of plan objects, in plan units, lie within -kPlanValueMax..kPlanValueMax:
// the 32-bit range without its lowest value, so that every one of them can be negated (a
// rectangle of negative width is turned round, a room's fitting subtracts a left edge). Sums
// of two are checked where they are made (CheckObjectRect, CheckObjectInRoom).
inline constexpr qint32 kPlanValueMax = std::numeric_limits<qint32>::max();

// The one reader of the numbers of plan elements. The whole number of an attribute (decimal, or
// hexadecimal after "$"): def when the attribute is missing. Any other text, the empty one
// included, is refused with EConvertError and a number outside lo..hi with ERangeError, each
// naming the attribute and its value, so that the file is refused with a message rather than
// the object moved or changed without a word. This program writes every number it stores and
// leaves out what it does not store; it never writes an empty one.
qint32 ReadXmlInt(const QXmlStreamAttributes& attributes, const char* name, qint32 def,
                  qint32 lo = std::numeric_limits<qint32>::min(),
                  qint32 hi = std::numeric_limits<qint32>::max());
// A position or size: ReadXmlInt within the plan's range, 0 when missing.
qint32 ReadXmlPlanValue(const QXmlStreamAttributes& attributes, const char* name);
// A colour ("#AARRGGBB", "#RRGGBB", "$" and hexadecimal digits, or a decimal number) as
// StrToColorInt reads it: def when missing or empty (the empty colour is the default, as
// StrToColorInt defines it), EConvertError for other text, ERangeError beyond 32 bits.
quint32 ReadXmlColor(const QXmlStreamAttributes& attributes, const char* name, quint32 def);

// Raises EOverflowError when the right or bottom edge of a rectangle does not fit in 32 bits;
// every reader of a position checks it, so no later move or hit test overflows.
void CheckObjectRect(qint32 x, qint32 y, qint32 w, qint32 h);

// Raises EOverflowError when an object of a room, drawn at the room's position plus its own,
// has an edge beyond the integer range; checked as each object of a room is read.
void CheckObjectInRoom(const TQV_Object& room, const TQV_Object& object);

// The rectangle of the common attributes "left", "top", "width" and "height" (0 where missing);
// EConvertError for a value that is no whole number, ERangeError for one beyond the plan's
// range, EOverflowError when its right or bottom edge lies beyond the integer range.
TGPRect ReadXMLRect(const QXmlStreamAttributes& attributes);

// Writes UTF-8 bytes; raises EInOutError when the device does not take them all.
void WriteXMLBytes(QIODevice& file, const QByteArray& bytes);
// Writes name="value" and one blank, the value XML-escaped.
void WriteXMLAttribute(QIODevice& file, QLatin1StringView name, const QString& value);
void WriteXMLAttribute(QIODevice& file, QLatin1StringView name, qint64 value);

// What the reader does with one element. Create gets the reader's current object and the
// element's attributes and returns the new object (owned by its parent, or linked as a label),
// which becomes the current object until the end tag; nullptr when the element was taken in
// without a new object (its content is then skipped). End, when set, runs at the end tag of an
// object Create made. Characters, when set, gets each run of character data directly inside
// the element of an object Create made (a run ends at the next tag; entities are resolved).
struct TPlanElementHandler {
    std::function<TQV_Object*(TQV_Object* current, const QXmlStreamAttributes& attributes)> Create;
    std::function<void(TQV_Object* obj)> End;
    std::function<void(TQV_Object* obj, const QString& text)> Characters = nullptr;
};

// Registers the handler of an element name (compared without regard to case); a later
// registration replaces an earlier one.
void RegisterPlanElement(const QString& element, TPlanElementHandler handler);

// The registered handler of an element name; nullptr when none is registered.
const TPlanElementHandler* FindPlanElement(const QString& element);

// Handlers for one read that take precedence over the registered ones, keyed by the element
// name in lower case (the table library reads its template elements this way).
using TPlanElementOverlay = QHash<QString, TPlanElementHandler>;

// Reads the plan elements inside the element at which the reader stands (its start tag just
// read; at the document start: the whole document) into parent. On any error (malformed XML,
// invalid UTF-8, nesting too deep, a value that does not fit) returns false with a message
// naming the line, and parent is left as it was.
// What the reader does with an element no handler knows: keep it as it is (rooms, whose next
// save must write it back), or walk into it and read its content in its place (libraries,
// whose entries are only the objects they build).
enum class TUnknownPlanElements { Keep, WalkInto };
bool ReadPlanObjects(QXmlStreamReader& reader, TQV_Object& parent, QString& errormsg,
                     const TPlanElementOverlay* overlay = nullptr,
                     TUnknownPlanElements unknown = TUnknownPlanElements::Keep);

// Reads one object from XML text (the first plan element); nullptr with a message when the text
// holds none or is refused. The caller owns the result.
std::unique_ptr<TQV_Object> ParsePlanObjectXML(const QByteArray& xmltext, QString& errormsg);

} // namespace qv
