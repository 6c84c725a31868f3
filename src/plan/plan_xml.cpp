/*
 * Turns plan objects into XML and back. Writing recurses from an object through its children,
 * metadata and labels. Reading is one loop over the tokens with an explicit stack of open
 * elements: a handler, looked up by lower-case element name, creates the object under the current
 * one, which then becomes current until its end tag. Attribute readers throw on bad values;
 * ReadPlanObjects turns these errors into a message with the line and takes back what it had
 * added. Keys read are tracked per thread, so that nested reads share them.
 */
#include "plan/plan_xml.h"

#include "eventdata/generic_data_set.h"
#include "foundation/checked.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/text_escape.h"
#include "foundation/text_helpers.h"
#include "plan/plan_elements.h"
#include "plan/unknown_element.h"
#include "plan/value_names.h"
#include "server/guid_text.h"

#include <QHash>
#include <QIODevice>
#include <QScopeGuard>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

namespace qv {

namespace {

// The escape of a single backslash followed by "s" has no meaning in hints; it reads as a blank.
constexpr QChar kHintSChar = u' ';

// A local static is built on first use, so handlers can be registered at any time, even before
// this file's own globals would exist. Keys are lower-case names.
QHash<QString, TPlanElementHandler>& Registry() {
    static QHash<QString, TPlanElementHandler> registry;
    return registry;
}

QString LineMessage(const QXmlStreamReader& reader, const QString& what) {
    return QStringLiteral("Plan XML, line %1: %2").arg(reader.lineNumber()).arg(what);
}

} // namespace

namespace {

// The attribute of the name: the files this program writes spell names exactly as they are read,
// so the exact match is tried first and the case-insensitive one only when that fails.
const QXmlStreamAttribute* FindXmlAttribute(const QXmlStreamAttributes& attributes,
                                            QLatin1StringView name) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name() == name) return &a;
    // Names equal without regard to case have the same length: most are told apart by it.
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name().size() == name.size() && a.name().compare(name, Qt::CaseInsensitive) == 0)
            return &a;
    return nullptr;
}

} // namespace

// A missing attribute and an empty one both give an empty text; HasXmlAttribute tells them apart.
QString XmlAttribute(const QXmlStreamAttributes& attributes, QLatin1StringView name) {
    const QXmlStreamAttribute* a = FindXmlAttribute(attributes, name);
    return a != nullptr ? a->value().toString() : QString();
}

bool HasXmlAttribute(const QXmlStreamAttributes& attributes, QLatin1StringView name) {
    return FindXmlAttribute(attributes, name) != nullptr;
}

namespace {

// The value as a message shows it: a hostile file's long text is cut.
QString ShownValue(const QString& value) {
    // A text of 40 characters is shown whole, one of 41 as its first 40 and three dots.
    constexpr qsizetype shown = 40;
    return value.size() <= shown ? value : value.left(shown) + QStringLiteral("...");
}

[[noreturn]] void RaiseValueOutOfRange(const char* name, const QString& value, qint64 lo, qint64 hi) {
    throw ERangeError(QStringLiteral("%1=\"%2\" is out of range (%3 to %4)")
                          .arg(QLatin1String(name), ShownValue(value))
                          .arg(lo)
                          .arg(hi));
}

[[noreturn]] void RaiseValueNotANumber(const char* name, const QString& value, const char* what) {
    throw EConvertError(QStringLiteral("%1=\"%2\" is not %3").arg(QLatin1String(name), ShownValue(value),
                                                                   QLatin1String(what)));
}

} // namespace

qint32 ReadXmlInt(const QXmlStreamAttributes& attributes, const char* name, qint32 def, qint32 lo,
                  qint32 hi) {
    // The default serves only a missing attribute and is returned without a range test, so a
    // caller may pass one outside lo to hi as a marker.
    const QXmlStreamAttribute* attribute = FindXmlAttribute(attributes, QLatin1StringView(name));
    if (attribute == nullptr) return def;
    const QString text = attribute->value().toString().trimmed();
    qint32 value = def;
    // The two raising functions do not return, so the cases without a break cannot run into the
    // next one.
    switch (ReadIntText(text, value)) {
    case TIntText::NotANumber:
        RaiseValueNotANumber(name, text, "a whole number");
    case TIntText::OutOfRange:
        RaiseValueOutOfRange(name, text, lo, hi);
    case TIntText::Number:
        break;
    }
    if (value < lo || value > hi) RaiseValueOutOfRange(name, text, lo, hi);
    return value;
}

// A missing attribute counts as 0, and the limit is the same on both sides of zero.
qint32 ReadXmlPlanValue(const QXmlStreamAttributes& attributes, const char* name) {
    return ReadXmlInt(attributes, name, 0, -kPlanValueMax, kPlanValueMax);
}

quint32 ReadXmlColor(const QXmlStreamAttributes& attributes, const char* name, quint32 def) {
    const QString text = XmlAttribute(attributes, QLatin1StringView(name)).trimmed();
    // Unlike in ReadXmlInt, a blank value gives the default here too.
    if (text.isEmpty()) return def;
    qint32 value = 0;
    // ReadIntText is given a leading # as $, so #FF000080 is passed on as $FF000080.
    switch (ReadIntText(text.front() == u'#' ? u'$' + text.mid(1) : text, value)) {
    case TIntText::NotANumber:
        RaiseValueNotANumber(name, text, "a colour value (#AARRGGBB or a number)");
    case TIntText::OutOfRange:
        throw ERangeError(QStringLiteral("%1=\"%2\" is out of range (a colour of at most 32 bits)")
                              .arg(QLatin1String(name), ShownValue(text)));
    case TIntText::Number:
        break;
    }
    // The number arrives signed; the cast keeps its 32 bits, so -1 becomes 4294967295, which is
    // FFFFFFFF in hexadecimal.
    return quint32(value);
}

void CheckObjectRect(qint32 x, qint32 y, qint32 w, qint32 h) {
    qint32 edge;
    // The built-in reports whether the sum left the 32-bit range; the sum itself is not needed. A
    // left of 2147483647 with a width of 1 is refused, with a width of 0 accepted.
    if (__builtin_add_overflow(x, w, &edge) || __builtin_add_overflow(y, h, &edge))
        throw EOverflowError(
            QStringLiteral("Object position out of range (left %1, top %2, width %3, height %4)")
                .arg(x)
                .arg(y)
                .arg(w)
                .arg(h));
}

void CheckObjectInRoom(const TQV_Object& room, const TQV_Object& object) {
    const TGPRect& r = room.ERect();
    const TGPRect& o = object.ERect();
    // The object's position counts from the room's corner, so both are added, in 64 bits so that
    // the test itself cannot overflow. Room left 2000000000, object left 100000000 and width
    // 50000000 give a right edge of 2150000000, above 2147483647, and are refused.
    const qint64 left = qint64(r.X) + o.X, top = qint64(r.Y) + o.Y;
    const auto fits = [](qint64 from, qint32 extent) {
        const qint64 to = from + extent;
        // A negative extent puts the far edge before the near one, hence the smaller and the
        // larger of the two are tested.
        return std::min(from, to) >= std::numeric_limits<qint32>::min() &&
               std::max(from, to) <= std::numeric_limits<qint32>::max();
    };
    if (!fits(left, o.Width) || !fits(top, o.Height))
        throw EOverflowError(
            QStringLiteral("Object position out of range in its room (room left %1, top %2; object "
                           "left %3, top %4, width %5, height %6)")
                .arg(r.X)
                .arg(r.Y)
                .arg(o.X)
                .arg(o.Y)
                .arg(o.Width)
                .arg(o.Height));
}

TGPRect ReadXMLRect(const QXmlStreamAttributes& attributes) {
    const qint32 x = ReadXmlPlanValue(attributes, "left");
    const qint32 y = ReadXmlPlanValue(attributes, "top");
    const qint32 w = ReadXmlPlanValue(attributes, "width");
    const qint32 h = ReadXmlPlanValue(attributes, "height");
    // Each value is within its limit by now; this also tests the sums, the right and bottom edges.
    CheckObjectRect(x, y, w, h);
    return {x, y, w, h};
}

void WriteXMLBytes(QIODevice& file, const QByteArray& bytes) {
    // A short write counts as a failure just like an error, so a truncated plan does not pass
    // unnoticed.
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Write error: %1").arg(file.errorString()));
}

void WriteXMLAttribute(QIODevice& file, QLatin1StringView name, const QString& value) {
    QByteArray out;
    out.reserve(name.size() + value.size() + 8);
    out.append(name.data(), name.size());
    out += "=\"";
    AppendXMLAttributeUTF8(out, value);
    // The blank after the closing quote separates this attribute from the next, so callers write
    // them one after another without care for the first or last.
    out += "\" ";
    WriteXMLBytes(file, out);
}

void WriteXMLAttribute(QIODevice& file, QLatin1StringView name, qint64 value) {
    // name="value" and a blank in one stack buffer: no allocation per number.
    char out[96];
    // The buffer must hold the name, four characters of punctuation and at most 20 for a qint64
    // with its sign: 64 + 4 + 20 = 88 of 96. That is why the result of to_chars needs no error
    // test; longer names take the allocating way.
    if (name.size() > 64) {
        WriteXMLBytes(file, QByteArray(name.data(), name.size()) + "=\"" +
                                QByteArray::number(value) + "\" ");
        return;
    }
    char* p = std::copy(name.data(), name.data() + name.size(), out);
    *p++ = '=';
    *p++ = '"';
    p = std::to_chars(p, out + sizeof(out), value).ptr;
    *p++ = '"';
    *p++ = ' ';
    if (file.write(out, p - out) != p - out)
        throw EInOutError(QStringLiteral("Write error: %1").arg(file.errorString()));
}

void RegisterPlanElement(const QString& element, TPlanElementHandler handler) {
    // Lookups use lower-case names too, so case in a file does not matter. Registering a name
    // again replaces its handler.
    Registry().insert(element.toLower(), std::move(handler));
}

// ---- TQV_Object: XML members --------------------------------------------------------------

void TQV_Object::WriteXML(QIODevice& file) const {
    const QByteArray name = ObjectTypeElementName(FObjType).toUtf8();
    WriteXMLBytes(file, "<" + name + " ");
    WriteXMLAttributes(file);
    WriteXMLBytes(file, ">\r\n");
    if (FChildren)
        for (const auto& c : *FChildren)
            c->WriteXML(file);
    // Written inside the element but after the children have closed: on reading, METADATA goes to
    // the current object, which is then this one again.
    if (FMetaData) {
        WriteXMLBytes(file, "<METADATA>\r\n");
        FMetaData->writexml(file);
        WriteXMLBytes(file, "</METADATA>\r\n");
    }
    if (FLabels)
        for (const auto& l : *FLabels)
            l->WriteXML(file);
    WriteXMLBytes(file, "</" + name + ">\r\n");
}

void TQV_Object::WriteXMLAttributes(QIODevice& file) const {
    WriteXMLAttribute(file, QLatin1StringView("guid"), GUIDToText36(FUniqueID));
    WriteXMLAttribute(file, QLatin1StringView("left"), FRect.X);
    WriteXMLAttribute(file, QLatin1StringView("top"), FRect.Y);
    WriteXMLAttribute(file, QLatin1StringView("width"), FRect.Width);
    WriteXMLAttribute(file, QLatin1StringView("height"), FRect.Height);
    // Empty texts are left out, as the reader gives an empty text for a missing attribute anyway.
    if (!FLabel.isEmpty()) WriteXMLAttribute(file, QLatin1StringView("label"), FLabel);
    if (!FName.isEmpty()) WriteXMLAttribute(file, QLatin1StringView("name"), FName);
    if (!FDescription.isEmpty())
        WriteXMLAttribute(file, QLatin1StringView("description"), FDescription);
    // Escaped here and unescaped in ReadXMLAttributes; the two must change together.
    if (!FHint.isEmpty()) WriteXMLAttribute(file, QLatin1StringView("hint"), EscapeText(FHint));
    if (FUserObject) WriteXMLAttribute(file, QLatin1StringView("user"), QStringLiteral("1"));
    if (!FCategory.isEmpty()) WriteXMLAttribute(file, QLatin1StringView("category"), FCategory);
}

namespace {
// True while a TNewGuidsScope is alive on this thread; ReadGuidfromAttribs then ignores the keys
// in the text.
thread_local bool tNewGuids = false;
// The keys of the plan being read (ReadPlanObjects); nullptr outside a read.
thread_local QSet<QUuid>* tReadKeys = nullptr;
// Runs on from read to read; ReadPlanObjects notes the value at its start and reports the
// difference.
thread_local qint32 tReadKeysReplaced = 0;
} // namespace

// A blank text, a malformed one and the nil GUID all give no key, so callers have a single case to
// handle. Errors other than EConvertError pass through.
std::optional<QUuid> PlanObjectKey(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    try {
        const QUuid guid = TextToGUID(trimmed);
        if (guid.isNull()) return std::nullopt;
        return guid;
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

std::optional<QUuid> PlanObjectKey(const QXmlStreamAttributes& attributes) {
    return PlanObjectKey(XmlAttribute(attributes, QLatin1StringView("guid")));
}

// The earlier state is kept and restored, so an inner scope that ends does not switch off the
// outer one.
TQV_Object::TNewGuidsScope::TNewGuidsScope() : FPrevious(tNewGuids) {
    tNewGuids = true;
}

TQV_Object::TNewGuidsScope::~TNewGuidsScope() {
    tNewGuids = FPrevious;
}

QUuid TQV_Object::ReadGuidfromAttribs(const QXmlStreamAttributes& attributes) {
    if (tNewGuids) return QUuid::createUuid();
    // The nil GUID counts as missing: two objects must never share it. Nor may two objects of
    // one plan: the second of a key read already gets a new one, so that a guest seated by the
    // key keeps one seat.
    std::optional<QUuid> guid = PlanObjectKey(attributes);
    if (guid && tReadKeys != nullptr && tReadKeys->contains(*guid)) {
        ++tReadKeysReplaced;
        guid.reset();
    }
    const QUuid key = guid.value_or(QUuid::createUuid());
    // Generated keys are recorded as well, so the set holds the key of each object read so far.
    if (tReadKeys != nullptr) tReadKeys->insert(key);
    return key;
}

void TQV_Object::ReadXMLAttributes(const QXmlStreamAttributes& attributes) {
    const auto attr = [&](const char* name) {
        return XmlAttribute(attributes, QLatin1StringView(name));
    };
    FRect = ReadXMLRect(attributes);
    // Depends on the rectangle read just before: the centre counts from the object's own corner,
    // so width 300 and height 100 give (150, 50).
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
    FLabel = attr("label");
    FName = attr("name");
    FDescription = attr("description");
    FHint = UnescapeText(attr("hint"), kHintSChar);
    FUserObject = StrToBoolDefault(attr("user"), false);
    FCategory = attr("category");
}

// ---- Reading ------------------------------------------------------------------------------

const TPlanElementHandler* FindPlanElement(const QString& element) {
    const auto it = Registry().constFind(element.toLower());
    return it == Registry().constEnd() ? nullptr : &it.value();
}

bool ReadPlanObjects(QXmlStreamReader& reader, TQV_Object& parent, QString& errormsg,
                     const TPlanElementOverlay* overlay, TUnknownPlanElements unknown) {
    struct TFrame {
        TQV_Object* Obj;                    // nullptr: an element that made no object
        const TPlanElementHandler* Handler; // of Obj
        TQV_Object* Previous;               // the current object before the element
    };
    // Must come before the first lookup, or known elements would be taken for unknown ones.
    RegisterPlanElements();
    // With these counts a failed read can remove exactly the children and labels it appended and
    // leave earlier ones in place.
    const qint32 childrenBefore = parent.GetChildCount();
    const qint32 labelsBefore = parent.LabelCount();
    std::vector<TFrame> stack;
    TQV_Object* current = &parent;
    bool ok = true;
    // Character data collected since the last tag, handed on as one run.
    QString pendingText;
    const auto flushText = [&] {
        if (pendingText.isEmpty()) return;
        // Obj is tested first because a frame without an object may have no handler either.
        if (!stack.empty() && stack.back().Obj && stack.back().Handler->Characters)
            stack.back().Handler->Characters(stack.back().Obj, pendingText);
        pendingText.clear();
    };
    // Read from the start of a document, an unknown root element is a wrapper (of a clipboard
    // or library text) and is walked into; every other unknown element is kept as it is.
    bool atDocumentRoot = reader.tokenType() == QXmlStreamReader::NoToken ||
                          reader.tokenType() == QXmlStreamReader::StartDocument;
    QStringList unknownNames;
    qint32 unknownCount = 0;
    // The keys of the plan so far: the parent's and those of what it holds already.
    std::optional<QSet<QUuid>> readKeys;
    const qint32 replacedBefore = tReadKeysReplaced;
    // Only the outermost read builds the set; a read started from within a handler finds it and
    // goes on using it. With new GUIDs for all objects there is nothing to compare.
    if (tReadKeys == nullptr && !tNewGuids) {
        readKeys.emplace();
        // Walks the tree with its own list instead of recursion, so the depth of the existing tree
        // does not use up the call stack.
        std::vector<const TQV_Object*> pending{&parent};
        while (!pending.empty()) {
            const TQV_Object* obj = pending.back();
            pending.pop_back();
            readKeys->insert(obj->EGUID());
            for (qint32 i = 0; i < obj->GetChildCount(); ++i) pending.push_back(obj->GetChild(i));
        }
        tReadKeys = &*readKeys;
    }
    // Clears the pointer on any way out, before readKeys itself is destroyed. A nested read did
    // not fill readKeys and leaves the outer read's pointer alone.
    const auto keysDone = qScopeGuard([&readKeys] {
        if (readKeys) tReadKeys = nullptr;
    });
    try {
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token == QXmlStreamReader::Characters) {
                if (!stack.empty() && stack.back().Obj && stack.back().Handler->Characters)
                    pendingText += reader.text();
                continue;
            }
            // Other tokens, such as comments, do not end a run: ab, a comment and cd reach the
            // handler as abcd.
            if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::EndElement)
                flushText();
            if (token == QXmlStreamReader::StartElement) {
                if (stack.size() >= size_t(MaxPlanXmlDepth)) {
                    errormsg = LineMessage(reader, QStringLiteral("elements nested too deeply"));
                    ok = false;
                    break;
                }
                const QString name = reader.name().toString();
                if (name.compare(QLatin1String("METADATA"), Qt::CaseInsensitive) == 0) {
                    // No frame is pushed for METADATA, so ReadXMLFields has to consume its end
                    // tag; otherwise that tag would close the current object.
                    if (!current->MetaDataForWrite().ReadXMLFields(reader)) break;
                    continue;
                }
                const QString key = name.toLower();
                const TPlanElementHandler* handler = nullptr;
                // The overlay is asked first, so a caller can replace a registered handler or add
                // an element for this one read. Its keys must be lower-case.
                if (overlay) {
                    const auto over = overlay->constFind(key);
                    if (over != overlay->constEnd()) handler = &over.value();
                }
                if (!handler) handler = FindPlanElement(key);
                TQV_Object* obj = nullptr;
                if (handler) {
                    obj = handler->Create(current, reader.attributes());
                    // A handler refuses an element by returning nullptr; its whole content is
                    // skipped, end tag included, and so no frame is needed.
                    if (!obj) {
                        reader.skipCurrentElement();
                        continue;
                    }
                } else if (unknown == TUnknownPlanElements::Keep &&
                           !(atDocumentRoot && stack.empty())) {
                    // The element is consumed here with all it contains, and only the depth still
                    // left is granted to it, so nesting inside it counts towards the same limit.
                    TQV_UnknownElement::CreateFromXML(reader, current,
                                                      MaxPlanXmlDepth - int(stack.size()));
                    ++unknownCount;
                    if (!unknownNames.contains(name)) unknownNames.append(name);
                    continue;
                }
                atDocumentRoot = false;
                // For an element walked into without an object, obj and handler are null and
                // current stays: a table inside an unknown wrapper lands directly under the
                // parent. The frame is still needed to match the end tag.
                stack.push_back({obj, handler, current});
                if (obj) current = obj;
            } else if (token == QXmlStreamReader::EndElement) {
                // The caller may have started inside an open element; its end tag meets an empty
                // stack and ends this read, with the reader left on that tag.
                if (stack.empty()) break; // the enclosing element ends
                const TFrame frame = stack.back();
                stack.pop_back();
                if (frame.Obj) {
                    if (frame.Handler->End) frame.Handler->End(frame.Obj);
                    // Checked after End, so that the final rectangle counts, and only for objects
                    // placed directly in a parent that has no parent itself. A handler may also
                    // return the parent, which is not checked against itself.
                    if (frame.Previous == &parent && frame.Obj != &parent && parent.EParent() == nullptr)
                        CheckObjectInRoom(parent, *frame.Obj);
                    current = frame.Previous;
                }
            }
        }
        // The loop also stops on malformed XML, because atEnd is true after a parser error; only
        // this test tells that from a proper end.
        if (ok && reader.hasError()) {
            errormsg = LineMessage(reader, reader.errorString());
            ok = false;
        }
    } catch (const EQVError& e) {
        // A value refused as its element is read: the element is named with it.
        errormsg = reader.tokenType() == QXmlStreamReader::StartElement
                       ? LineMessage(reader, QStringLiteral("<%1> %2").arg(reader.name(), e.Message()))
                       : LineMessage(reader, e.Message());
        ok = false;
    }
    if (ok && unknownCount > 0)
        TQVLogger::Log(QStringLiteral("PLAN_UNKNOWN_ELEMENTS"),
                       {unknownCount, unknownNames.join(QStringLiteral(", "))});
    // Reported by the read that built the key set, so one entry covers the nested reads too.
    if (ok && readKeys && tReadKeysReplaced > replacedBefore)
        TQVLogger::Log(QStringLiteral("PLAN_DUPLICATE_KEYS"), {tReadKeysReplaced - replacedBefore});
    if (!ok) {
        // Nothing half-read stays: drop what was added to the parent.
        while (parent.GetChildCount() > childrenBefore)
            parent.RemoveChild(parent.GetLastChild());
        // Removed from the end, so the labels the parent had before keep their places.
        while (parent.LabelCount() > labelsBefore)
            parent.RemoveLabel(parent.GetLabel(parent.LabelCount() - 1));
    }
    return ok;
}

std::unique_ptr<TQV_Object> ParsePlanObjectXML(const QByteArray& xmltext, QString& errormsg) {
    // A temporary parent for the objects read. Having no parent itself, it also subjects them to
    // the position check in ReadPlanObjects.
    TQV_Object root(qvGroup, nullptr, TGPRect{});
    QXmlStreamReader reader(xmltext);
    if (!ReadPlanObjects(reader, root, errormsg)) return nullptr;
    if (root.GetChildCount() == 0) {
        errormsg = QStringLiteral("Plan XML holds no object");
        return nullptr;
    }
    // Ownership of the first object passes to the caller; further objects in the text are
    // destroyed with the temporary parent.
    return root.RemoveChild(root.GetFirstChild());
}

} // namespace qv
