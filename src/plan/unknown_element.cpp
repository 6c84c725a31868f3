/*
 * Keeps a plan element as text so that it can be written out again without being understood.
 * CreateFromXML walks the reader to the matching end tag and rebuilds everything after the start
 * tag's attributes as bytes in FBody, while name and attributes stay separate. ElementXML joins
 * the two halves again. Keeping the attributes apart lets CreateCopy exchange the GUID without
 * parsing the body.
 */
#include "plan/unknown_element.h"

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/text_helpers.h"
#include "plan/plan_xml.h"
#include "server/guid_text.h"

#include <QIODevice>
#include <QXmlStreamReader>

namespace qv {

namespace {

// The attributes as this program writes them: each followed by one blank, the value XML-escaped.
QByteArray AttributesText(const QXmlStreamAttributes& attributes) {
    QByteArray out;
    for (const QXmlStreamAttribute& a : attributes)
        out += a.qualifiedName().toUtf8() + "=\"" + XMLAttributeUTF8(a.value().toString()) + "\" ";
    return out;
}

// A start tag up to its closing ">" or "/>".
QByteArray StartTagText(QStringView name, const QXmlStreamAttributes& attributes) {
    QByteArray out = "<" + name.toUtf8();
    // With attributes the text ends in a blank, without them directly after the name; either way
    // the tag's end can be appended as it is.
    if (!attributes.isEmpty()) out += ' ' + AttributesText(attributes);
    return out;
}

// Character data as written: escaped, line ends as carriage return and line feed (the parser
// turned them into line feeds).
QByteArray CharacterText(QStringView text) {
    return XMLEscapeUTF8(text.toString()).replace("\n", "\r\n");
}

// The position of the element when its common position attributes read and fit; else empty.
TGPRect PositionOf(const QXmlStreamAttributes& attributes) {
    // All four values must be present and be whole numbers; a single missing one gives an empty
    // rectangle.
    qint32 v[4] = {};
    const char* names[4] = {"left", "top", "width", "height"};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = XmlAttribute(attributes, QLatin1StringView(names[i])).trimmed().toInt(&ok);
        if (!ok) return {};
    }
    qint32 edge;
    // Right and bottom edges must fit 32 bits as well. A left of 2147483000 with a width of 1000
    // would overflow, so the position counts as empty. The computed edge itself is not used.
    if (__builtin_add_overflow(v[0], v[2], &edge) || __builtin_add_overflow(v[1], v[3], &edge))
        return {};
    return {v[0], v[1], v[2], v[3]};
}

// Keeps the order and spelling of the attributes and replaces just the value of "guid", in any
// letter case. An element without one does not gain one.
QXmlStreamAttributes WithNewGuid(const QXmlStreamAttributes& attributes) {
    QXmlStreamAttributes out;
    for (const QXmlStreamAttribute& a : attributes) {
        if (a.qualifiedName().compare(QLatin1String("guid"), Qt::CaseInsensitive) == 0)
            out.append(a.qualifiedName().toString(), GUIDToText36(QUuid::createUuid()));
        else
            out.append(a);
    }
    return out;
}

} // namespace

TQV_UnknownElement::TQV_UnknownElement(const QString& name, const QXmlStreamAttributes& attributes,
                                       const QByteArray& body)
    : TQV_Object(ReadGuidfromAttribs(attributes), qvUnknown, nullptr, PositionOf(attributes)),
      FElementName(name), FAttributes(attributes), FBody(body) {}

TQV_UnknownElement* TQV_UnknownElement::CreateFromXML(QXmlStreamReader& reader, TQV_Object* parent,
                                                      int maxdepth) {
    // Name and attributes are taken before the first readNext, which moves the reader on to the
    // content.
    const QString name = reader.qualifiedName().toString();
    const QXmlStreamAttributes attributes = reader.attributes();
    QByteArray body;
    // The end of a start tag is held back until the next token shows whether the element has
    // content. An end tag coming directly after it gives the short form "/>"; child elements, text
    // or comments call closeTag first.
    bool tagOpen = true; // the last start tag still lacks its ">"
    int depth = 0;
    const auto closeTag = [&] {
        if (tagOpen) body += '>';
        tagOpen = false;
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            // depth counts the open elements inside this one. With a maxdepth of 3, two nested
            // levels are accepted and the third throws.
            if (++depth >= maxdepth)
                throw EConvertError(QStringLiteral("elements nested too deeply"));
            closeTag();
            body += StartTagText(reader.qualifiedName(), reader.attributes());
            tagOpen = true;
            break;
        case QXmlStreamReader::EndElement:
            if (tagOpen)
                body += "/>";
            else
                body += "</" + reader.qualifiedName().toUtf8() + ">";
            tagOpen = false;
            // The end tag of a child finds depth at 1 or more and lowers it; at 0 the end tag
            // belongs to the element itself. The object is created and attached only now, so a
            // failure while reading leaves the parent unchanged.
            if (depth-- == 0) {
                auto* element = new TQV_UnknownElement(name, attributes, body);
                element->AttachTo(parent);
                return element;
            }
            break;
        case QXmlStreamReader::Characters:
            closeTag();
            body += CharacterText(reader.text());
            break;
        case QXmlStreamReader::Comment:
            closeTag();
            body += "<!--" + reader.text().toUtf8() + "-->";
            break;
        // An error token also ends up here; atEnd is then true, so the loop stops and the throw
        // below reports it.
        default:
            break;
        }
    }
    throw EConvertError(reader.hasError() ? reader.errorString()
                                          : QStringLiteral("element %1 is not closed").arg(name));
}

// Without a parent the element stays unattached and belongs to the caller.
void TQV_UnknownElement::AttachTo(TQV_Object* parent) {
    if (!parent) return;
    if (FElementName.compare(QLatin1String("label"), Qt::CaseInsensitive) == 0)
        parent->AddLabel(this);
    else
        parent->AddChild(this);
}

QByteArray TQV_UnknownElement::ElementXML() const {
    return StartTagText(FElementName, FAttributes) + FBody;
}

void TQV_UnknownElement::WriteXML(QIODevice& file) const {
    WriteXMLBytes(file, ElementXML() + "\r\n");
}

// Writes the stored attributes, not values from the base object's fields, so those the base class
// does not know are kept too.
void TQV_UnknownElement::WriteXMLAttributes(QIODevice& file) const {
    WriteXMLBytes(file, AttributesText(FAttributes));
}

TQV_Object* TQV_UnknownElement::CreateCopy(TQV_Object* aParent, bool /*bCopyGuests*/,
                                           bool /*bCopyMetadata*/) {
    // The constructor reads its GUID from the new attributes, so the object and its XML carry the
    // same one.
    auto* copy = new TQV_UnknownElement(FElementName, WithNewGuid(FAttributes), FBody);
    copy->AttachTo(aParent);
    return copy;
}

// Callers must be ready for a null result here.
TQV_Object* TQV_UnknownElement::CreateTableEditorCopy(TQV_Object* /*aParent*/) {
    return nullptr; // the designer knows only cells
}

TQV_Object* TQV_UnknownElement::GetObjectAt(const QPointF& /*pt*/, QPainter& /*g*/,
                                            QTransform& /*gt*/, bool /*bSelected*/,
                                            bool /*bSearchInGroups*/, qint32& /*hitarea*/) {
    return nullptr;
}

bool TQV_UnknownElement::HitTest(const TGPPointF& /*testpt*/, TGPPointF& /*objpt*/,
                                 TGPPointF& /*offs*/, THitTestRegion& /*hitrgn*/) {
    return false;
}

} // namespace qv
