/*
 * Reads card formats and layouts from XML or server JSON, keeps them in two owning collections and
 * writes them back as XML. TCardParser turns reader events into objects and keeps its place in
 * FCurrent... pointers, which a caller may preset to fill an existing format, layout or canvas.
 * Each collection holds its items in FOwned and finds them through FTables, so an item can be
 * owned without being listed. Add() without argument only creates an owned item; Add(item) enters
 * it once its name and GUID are known. Layouts point to formats they do not own, so formats are
 * read and merged first and the layouts resolved against them afterwards.
 */
#include "cards/card_config.h"

#include "cards/card_xml.h"
#include "eventdata/generic_data_set.h"
#include "foundation/conversions.h"
#include "foundation/qv_assert.h"
#include "foundation/text_helpers.h"
#include "server/guid_text.h"
#include "server/json_compare.h"

#include <QBuffer>
#include <QJsonObject>
#include <QXmlStreamReader>

#include <cmath>

namespace qv {

// ---------------------------------------------------------------------------------------------
// Reading helpers

ECardConfigError::ECardConfigError(const QString& source, qint64 line, qint64 column, const QString& what)
    : EQVError(QStringLiteral("%1 (line %2, column %3): %4").arg(source).arg(line).arg(column).arg(what)),
      Source(source), Line(line), Column(column) {}

// The list holds "name=value" lines, split at the first equals sign, so "name=A=B" gives "A=B". A
// missing attribute and an empty one both return an empty text.
QString CardAttr(const QStringList& list, const char* name) {
    const QLatin1StringView n(name);
    for (const QString& line : list) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq == n.size() && QStringView(line).left(eq).compare(n, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Left and top may stay negative as far as ClampCardLength lets them; a negative width or height
// becomes 0.
TGPRectF ReadCardRect(const QStringList& list) {
    const auto mm = [&list](const char* name) { return ClampCardLength(ParseLengthMM(CardAttr(list, name))); };
    return {mm("left"), mm("top"), std::max(0.0f, mm("width")), std::max(0.0f, mm("height"))};
}

// A missing or unreadable angle counts as 0, so the object is simply not turned.
double ReadCardAngle(const QStringList& list) {
    bool ok = false;
    const double v = CardAttr(list, "angle").trimmed().toDouble(&ok);
    return ok ? v : 0;
}

namespace {

// Builds the "name=value" lines that CardAttr searches. Namespace prefixes are lost, since name()
// is the local name.
QStringList AttributeList(const QXmlStreamAttributes& attrs) {
    QStringList list;
    list.reserve(attrs.size());
    for (const QXmlStreamAttribute& a : attrs) list.append(a.name().toString() + u'=' + a.value().toString());
    return list;
}

bool Same(QStringView a, const char* b) {
    return a.compare(QLatin1StringView(b), Qt::CaseInsensitive) == 0;
}

// The trailing space lets calls follow each other directly inside an opening tag.
void Attr(QString& out, const char* name, const QString& value) {
    out += QLatin1String(name) + QLatin1String("=\"") + XMLAttributeText(value) + QLatin1String("\" ");
}

// Whether "left", "top", "width" or "height" holds a number that is not finite ("nanmm",
// "infmm", "1e999mm").
bool HasNonFiniteLength(const QStringList& attrs) {
    for (const char* name : {"left", "top", "width", "height"}) {
        const QString value = CardAttr(attrs, name).trimmed();
        if (value.contains(QLatin1String("nan"), Qt::CaseInsensitive) ||
            value.contains(QLatin1String("inf"), Qt::CaseInsensitive))
            return true;
        // A number too large for a double reads as infinite (and not ok); other text reads 0.
        const double v = value.chopped(std::min<qsizetype>(2, value.size())).toDouble();
        // The last two characters are taken as the unit: "1e999mm" is tested as "1e999" and
        // refused, "12mm" as 12. An absent attribute leaves an empty text, which reads 0 and
        // passes.
        if (!std::isfinite(v)) return true;
    }
    return false;
}

} // namespace

// The card parser: events of the XML reader turned into formats, layouts and card objects.
class TCardParser {
public:
    // Either collection may be null. Elements of that kind are then read only into a preset
    // current item, or passed over. The parser owns neither collection.
    TCardParser(TQV_CardFormats* formats, TQV_CardLayouts* layouts, bool userdef, const QString& source)
        : FCardFormats(formats), FCardLayouts(layouts), FUserDef(userdef), FSource(source) {}

    // Formats layouts fall back to when the document lacks theirs.
    const TQV_CardFormats* FLookupFormats = nullptr;
    // The object being filled, and the parent of the next object element. Null means there is no
    // card to put objects on, and they are skipped.
    TQV_CardObject* FCurrentObject = nullptr;
    // Set while a card-format is read: child elements the parser does not know are then fields of
    // this data set.
    TGenericDataSet* FCurrentDataSet = nullptr;
    // The field whose text is expected next; empty between fields, so that the white space there
    // is not stored.
    QString FCurrentDataSetKey;
    // Preset by LoadCardLayoutData to fill an existing layout; when null, a card-layout element
    // creates one in FCardLayouts. FCurrentCardFormat works the same way for formats.
    TQV_CardLayout* FCurrentCardLayout = nullptr;
    TQV_CardFormat* FCurrentCardFormat = nullptr;

    // Refuse objects whose position or size is not a finite number (clipboard data).
    bool FRefuseNonFinite = false;

    void Run(const QString& text);

private:
    void StartElement(QStringView name, const QXmlStreamAttributes& xmlattrs, const QStringList& attrs);
    void EndElement(QStringView name);
    void Fail(const QXmlStreamReader& r, const QString& what) const {
        throw ECardConfigError(FSource, r.lineNumber(), r.columnNumber(), what);
    }
    void EnterObject(TQV_CardObject* obj) { FCurrentObject = obj; }

    TQV_CardFormats* FCardFormats;
    TQV_CardLayouts* FCardLayouts;
    bool FUserDef;
    QString FSource;
    // Counts over the whole run, not per layout, for the MaxCardObjects limit.
    qint32 FObjects = 0;
};

// Card layouts saved before a guest's group name was read as "GROUP_GROUPNAME" hold the
// placeholder "[GROUPNAME]", which a guest does not answer.
static QString CardPlaceholdersOfToday(QString text) {
    // Applying this twice changes nothing more: in "[GROUP_GROUPNAME]" the bracket is followed by
    // "GROUP_", so the old placeholder is not found in it.
    text.replace(QStringLiteral("[GROUPNAME]"), QStringLiteral("[GROUP_GROUPNAME]"), Qt::CaseInsensitive);
    return text;
}

// Applies each element to its target as soon as it is read. An error further down therefore leaves
// everything before it in place, and a caller that needs all or nothing must parse into temporary
// targets, as ParseCardObjects and ParseCardConfig do.
void TCardParser::Run(const QString& text) {
    QXmlStreamReader reader(text);
    if (text.size() > MaxCardDocumentSize)
        Fail(reader, QStringLiteral("the document is larger than %1 characters").arg(MaxCardDocumentSize));
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // Every element counts, including unknown ones and the outer element that
            // ParseCardObjects adds.
            if (++depth > MaxCardNesting)
                Fail(reader, QStringLiteral("elements nested deeper than %1").arg(MaxCardNesting));
            const QString name = reader.name().toString();
            const bool object = Same(name, "card-objgroup") || Same(name, "text-block") ||
                                Same(name, "image") || Same(name, "barcode");
            // Checked before StartElement creates the object, so the one that exceeds the limit is
            // never built.
            if (object && ++FObjects > MaxCardObjects)
                Fail(reader, QStringLiteral("more than %1 card objects").arg(MaxCardObjects));
            // The attributes go along in both forms: help lines take the reader's own, everything
            // else the list for CardAttr.
            StartElement(name, reader.attributes(), AttributeList(reader.attributes()));
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            EndElement(reader.name());
            break;
        // Text belongs to a format's field if one is open, otherwise to the current text object.
        // Pure white space is dropped only for text objects, so the indentation between tags does
        // not show up on the card.
        case QXmlStreamReader::Characters:
            if (FCurrentDataSet != nullptr && !FCurrentDataSetKey.isEmpty()) {
                // Several pieces of one element's text: the last one wins.
                FCurrentDataSet->SetField(FCurrentDataSetKey, reader.text().toString());
            } else if (auto* t = dynamic_cast<TQV_CardTextObject*>(FCurrentObject);
                       t != nullptr && !reader.isWhitespace()) {
                t->AddText(CardPlaceholdersOfToday(reader.text().toString()));
            }
            break;
        default:
            break;
        }
    }
    // Malformed XML makes the reader report its end, which leaves the loop normally; the error is
    // only visible here.
    if (reader.hasError()) Fail(reader, reader.errorString());
}

void TCardParser::StartElement(QStringView name, const QXmlStreamAttributes& xmlattrs, const QStringList& attrs) {
    // A field's text ends at the next opening tag, even one nested inside the field.
    FCurrentDataSetKey.clear();
    if (Same(name, "card-config") || Same(name, "card")) return;
    if (Same(name, "card-layouts") || Same(name, "card-formats")) return; // collections are given
    if (Same(name, "card-layout")) {
        // The layout is passed over, but objects inside it still go to FCurrentObject if the
        // caller preset one, as ParseCardObjects does.
        if (FCardLayouts == nullptr && FCurrentCardLayout == nullptr) return;
        if (FCardLayouts != nullptr) {
            // Within a document the later layout of a name wins. Deleting is enough to remove the
            // earlier one, because the destructor takes the layout out of its collection.
            if (TQV_CardLayout* same = FCardLayouts->FindItemByName(CardAttr(attrs, "name"));
                same != nullptr && same != FCurrentCardLayout)
                delete same;
            if (FCurrentCardLayout == nullptr) FCurrentCardLayout = FCardLayouts->Add();
        }
        FCurrentCardLayout->FUserDef = FUserDef;
        FCurrentCardLayout->FGUID = TextToGUIDOrNew(CardAttr(attrs, "guid"), true);
        // Resolves the format and so sets the canvas size before the objects on it are read.
        // Without lookup formats the layout starts at the size used for a missing format.
        FCurrentCardLayout->setAttributes(attrs, FLookupFormats);
        // Must follow setAttributes, since the tables are keyed by the name and GUID just read.
        if (FCardLayouts != nullptr) FCardLayouts->Add(FCurrentCardLayout);
        FCurrentObject = FCurrentCardLayout->CardCanvas();
        return;
    }
    if (Same(name, "card-format")) {
        if (FCardFormats == nullptr && FCurrentCardFormat == nullptr) return;
        if (FCurrentCardFormat == nullptr) FCurrentCardFormat = FCardFormats->Add();
        FCurrentCardFormat->FUserDef = FUserDef;
        FCurrentCardFormat->FGUID = TextToGUIDOrNew(CardAttr(attrs, "guid"), true);
        // The earlier format of this name is freed here; the Add below would only unlist it and
        // keep it owned.
        if (FCardFormats != nullptr)
            if (TQV_CardFormat* same = FCardFormats->FindItemByName(CardAttr(attrs, "name"));
                same != nullptr && same != FCurrentCardFormat)
                FCardFormats->Free(same);
        FCurrentCardFormat->setAttributes(attrs);
        // Enters the format under the name and GUID that setAttributes has just read, and frees
        // another one of the same GUID.
        if (FCardFormats != nullptr) FCardFormats->Add(FCurrentCardFormat);
        FCurrentDataSet = FCurrentCardFormat->dataset();
        return;
    }
    const bool object = Same(name, "card-objgroup") || Same(name, "text-block") || Same(name, "image") ||
                        Same(name, "barcode");
    // Objects outside a card have no place to go.
    if (object && FCurrentObject == nullptr) return;
    // Position 0, 0 is reported because the reader, which knows the line and column, is not at
    // hand here.
    if (object && FRefuseNonFinite && HasNonFiniteLength(attrs))
        throw ECardConfigError(FSource, 0, 0, QStringLiteral("a position or size is not a number"));
    if (Same(name, "card-objgroup")) {
        FCurrentDataSet = nullptr;
        // The new object is created under the current one and becomes current itself; EndElement
        // climbs back through EParent.
        EnterObject(TQV_CardObjectGroup::CreateFromXML(FCurrentObject, attrs));
    } else if (Same(name, "text-block")) {
        // With a data set still set, a br inside the text would become a field key, and the text
        // after it would be stored in a field "br" instead of this object.
        FCurrentDataSet = nullptr;
        EnterObject(TQV_CardTextObject::CreateFromXML(FCurrentObject, attrs));
    } else if (Same(name, "image")) {
        EnterObject(TQV_CardImageObject::CreateFromXML(FCurrentObject, attrs));
    } else if (Same(name, "barcode")) {
        EnterObject(TQV_CardBarcodeObject::CreateFromXML(FCurrentObject, attrs));
    } else if (Same(name, "help-line")) {
        if (FCurrentCardLayout != nullptr) FCurrentCardLayout->HelpLines().AddHelpLineFromXML(xmlattrs);
    } else if (FCurrentDataSet != nullptr) {
        // For example, "<width>90mm</width>" inside a format makes "width" the key; Run then
        // stores "90mm" under it and EndElement clears the key.
        FCurrentDataSetKey = name.toString();
    }
}

void TCardParser::EndElement(QStringView name) {
    if (Same(name, "card-config") || Same(name, "card-layouts") || Same(name, "card-formats") ||
        Same(name, "help-line") || Same(name, "card"))
        return;
    if (Same(name, "card-layout")) {
        FCurrentCardLayout = nullptr;
        FCurrentDataSet = nullptr;
        FCurrentObject = nullptr;
    } else if (Same(name, "card-format")) {
        FCurrentCardFormat = nullptr;
        FCurrentDataSet = nullptr;
    } else if (Same(name, "card-objgroup") || Same(name, "text-block") || Same(name, "barcode") ||
               Same(name, "image")) {
        // Null when the object was skipped for want of a card; there is then nothing to finish or
        // climb out of.
        if (FCurrentObject != nullptr) {
            // Called only now, when the object's text and children are complete.
            FCurrentObject->UpdateObject();
            FCurrentObject = FCurrentObject->EParent();
        }
    } else if (Same(name, "br")) {
        if (auto* t = dynamic_cast<TQV_CardTextObject*>(FCurrentObject)) t->AddText(QStringLiteral("\n"));
    } else {
        FCurrentDataSetKey.clear();
    }
}

// Reads XML fragments onto an existing canvas. Objects move over only after the whole text was
// read, and an error reaches the caller as ECardConfigError.
void ParseCardObjects(TQV_CardObject* canvas, const QString& xmltext, bool refuseNonFinite) {
    // Read into a stand-in first, so that a failure leaves the canvas as it was.
    TQV_CardCanvas holder(nullptr, canvas->ERect());
    TCardParser parser(nullptr, nullptr, false, QStringLiteral("card objects"));
    parser.FRefuseNonFinite = refuseNonFinite;
    parser.FCurrentObject = &holder;
    // Copied objects follow each other without a common element: they get one here.
    QString text = xmltext;
    // An XML declaration may stand only at the very start of a document, so it has to go before
    // the text is wrapped.
    if (text.startsWith(QLatin1String("<?xml"))) text.remove(0, text.indexOf(QLatin1String("?>")) + 2);
    parser.Run(QLatin1String("<card-objects>") + text + QLatin1String("</card-objects>"));
    while (holder.ChildCount() > 0) {
        TQV_CardObject* c = holder.GetFirstChild();
        // The child must leave the holder before it joins the canvas, both to end the loop and
        // because the holder is destroyed on return.
        holder.RemoveChild(c);
        canvas->AddChild(c);
    }
}

// Merges a document into the given collections. It is parsed into new ones first, so a document
// that fails leaves formats and layouts untouched.
void ParseCardConfig(const QByteArray& text, TQV_CardFormats& formats, TQV_CardLayouts& layouts,
                     bool userdef, const QString& source) {
    TQV_CardFormats newFormats;
    TQV_CardLayouts newLayouts;
    TCardParser parser(&newFormats, &newLayouts, userdef, source);
    parser.FLookupFormats = &newFormats;
    // The text ends at its first zero byte. Each character takes at most three bytes: more
    // than that many bytes cannot fit the bound, and are refused before they are converted.
    const qsizetype zero = text.indexOf('\0');
    const qsizetype length = zero >= 0 ? zero : text.size();
    // A first, coarse bound in bytes; Run checks the exact number of characters after the
    // conversion.
    if (length > 3 * MaxCardDocumentSize)
        throw ECardConfigError(source, 1, 1, QStringLiteral("the document is larger than %1 characters")
                                                 .arg(MaxCardDocumentSize));
    parser.Run(QString::fromUtf8(text.constData(), length));
    // Formats go over before the layouts are resolved. Add frees an existing format of the same
    // GUID, which layouts read earlier may still point to; the last loop gives those a new one.
    for (auto& f : newFormats.TakeAll()) formats.Add(f.release());
    // These pointers stay valid while the loop runs: names are unique within newLayouts, so an Add
    // here can only delete a layout that was in the target before.
    QList<TQV_CardLayout*> added;
    for (auto& l : newLayouts.TakeAll()) {
        added.append(l.get());
        layouts.Add(l.release());
    }
    // A layout takes the format of its name among all formats now (a later one of the same
    // name replaced an earlier), else the default format.
    for (TQV_CardLayout* l : std::as_const(added)) l->ResolveCardFormat(&formats);
    // Layouts read before whose format was replaced by one of the same GUID look it up again.
    for (TQV_CardLayout* l : layouts.LayoutList())
        if (l->CardFormat() != nullptr && !formats.Contains(l->CardFormat())) l->ResolveCardFormat(&formats);
}

// Formats stand before layouts so that reading the text back finds them when the layouts look
// theirs up. With userdef false the formats element stays empty and only layouts that are not
// user-defined are written.
QString CardConfigText(const TQV_CardFormats& formats, const TQV_CardLayouts& layouts, bool userdef) {
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<card-config>\n");
    formats.WriteXML(out, userdef);
    layouts.WriteXML(out, userdef);
    out += QLatin1String("</card-config>\n");
    return out;
}

// ---------------------------------------------------------------------------------------------
// TQV_CardFormat

TQV_CardFormat::TQV_CardFormat(TQV_CardFormats* AOwner)
    : FOwner(AOwner), FFormatDataset(std::make_unique<TGenericDataSet>()) {}

TQV_CardFormat::~TQV_CardFormat() = default;

// Renames the format and keeps the owner's tables in step. Another format that holds the new name
// loses its place in the list but stays owned. If the old name has an entry, it must be this
// format's own.
void TQV_CardFormat::SetName(const QString& name) {
    if (FOwner != nullptr && !FName.isEmpty()) {
        TQV_CardFormat* entry = FOwner->FTables.ByName(FName);
        if (entry != nullptr) {
            QV_ASSERT(entry == this);
            FOwner->FTables.DropName(FName);
            FOwner->FTables.Unlist(this);
        }
    }
    FName = name;
    // A format whose owner does not hold it yet gets its name only; Add enters it in the tables
    // later.
    if (FOwner != nullptr && FOwner->Contains(this)) {
        if (TQV_CardFormat* other = FOwner->FTables.ByName(name); other != nullptr && other != this)
            FOwner->FTables.Unlist(other);
        FOwner->FTables.PutName(name, this);
        FOwner->FTables.List(this);
    }
}

void TQV_CardFormat::SetDefault(bool b) {
    FDefault = b;
    // The owner caches its default format, so a changed flag must discard that answer.
    if (FOwner != nullptr) FOwner->ForgetDefault();
}

// Sets name and GUID without touching the owner's tables. Call the owner's Add(format) afterwards,
// which also drops the entries under the old keys.
void TQV_CardFormat::setAttributes(const QStringList& xmlattribs) {
    FGUID = TextToGUIDOrNew(CardAttr(xmlattribs, "guid"), true);
    FName = CardAttr(xmlattribs, "name");
    FDefault = StrToBoolDefault(CardAttr(xmlattribs, "default"), false);
    if (FOwner != nullptr) FOwner->ForgetDefault();
}

QString TQV_CardFormat::GetField(const QString& fieldname) const {
    return FFormatDataset->GetField(fieldname);
}

// Uses the same parsing and clamping as the rectangles of card objects, so both are in millimetres
// and within one range.
float TQV_CardFormat::GetFieldLength(const QString& fieldname) const {
    return ClampCardLength(ParseLengthMM(GetField(fieldname)));
}

qint32 TQV_CardFormat::GetFieldNumeric(const QString& fieldname) const {
    return StrToIntZero(GetField(fieldname).trimmed());
}

void TQV_CardFormat::WriteXML(QString& out) const {
    out += QLatin1String("<card-format ");
    Attr(out, "name", FName);
    Attr(out, "guid", GUIDToText36(FGUID));
    // Written only when set, because a missing attribute reads back as false.
    if (FDefault) Attr(out, "default", QStringLiteral("true"));
    out += QLatin1String(">\n");
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FFormatDataset->writexml(buffer);
    out += QString::fromUtf8(buffer.data());
    out += QLatin1String("</card-format>\n");
}

// Fills this format instead of creating one, since it is preset as the current format. With an
// owner it is also entered in the owner's tables, and another format of the same name is freed.
void TQV_CardFormat::LoadCardformatdata(const QString& xmltext) {
    TCardParser parser(FOwner, nullptr, FUserDef, QStringLiteral("Cardformat"));
    parser.FCurrentCardFormat = this;
    parser.Run(xmltext);
}

// Fills the given data set, or a new one if the pointer is empty. Name and GUID are stored in
// fields of their own besides the XML that already contains them.
void TQV_CardFormat::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    QString data;
    WriteXML(data);
    dbdata->SetField(QStringLiteral("Format_data"), data);
    dbdata->SetField(QStringLiteral("Format_name"), FName);
    dbdata->SetField(QStringLiteral("Cardformat_ID"), GUIDToText36(FGUID));
}

void TQV_CardFormat::SetDBDataJson(const QJsonObject& json) {
    FGUID = GetJSONGUID(json, QStringLiteral("Cardformat_ID"));
    // Throws if the XML cannot be read. Its guid and name attributes overwrite what the format
    // held; the name from Format_name is set afterwards and wins.
    LoadCardformatdata(JSONMemberIgnoringCase(json, QLatin1String("Format_data")).toString());
    const QString name = JSONMemberIgnoringCase(json, QLatin1String("Format_name")).toString();
    SetName(name);
    FDisplayname = name;
}

void TQV_CardFormat::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TQV_CardFormat::GetRESTURI() const {
    return FRESTURI.isEmpty() ? QStringLiteral("Cardformats(%1)").arg(GUIDToODataLiteral(FGUID)) : FRESTURI;
}

// ---------------------------------------------------------------------------------------------
// TQV_CardFormats

TQV_CardFormats::~TQV_CardFormats() {
    FOwned.ForEach([](TQV_CardFormat* f) { f->FOwner = nullptr; });
}

// ParseCardConfig also asks this about formats that may already be freed, so the answer has to
// come from the address alone.
bool TQV_CardFormats::Contains(const TQV_CardFormat* format) const {
    return FOwned.Has(format);
}

// The new format is owned but not listed, and no search finds it until Add(format) is called with
// its name and GUID set.
TQV_CardFormat* TQV_CardFormats::Add() {
    auto format = std::make_unique<TQV_CardFormat>(this);
    TQV_CardFormat* added = format.get();
    FOwned.Append(std::move(format));
    return added;
}

void TQV_CardFormats::RemoveFromTables(TQV_CardFormat* format) {
    FTables.DropOwn(format, format->FName, format->FGUID);
    FTables.Unlist(format);
}

// Leaves the tables first so that no entry points to freed memory. Layouts that used the format
// must be resolved again.
void TQV_CardFormats::Free(TQV_CardFormat* format) {
    RemoveFromTables(format);
    FOwned.Take(format); // freed here
}

// Takes ownership and enters the format, or enters one already owned again. With X/1 (name/GUID)
// present, adding Y/1 frees the old format, while adding X/2 only unlists it: the name X then
// leads to the new one, and GUID 1 still finds the old.
void TQV_CardFormats::Add(TQV_CardFormat* format) {
    if (!Contains(format)) {
        if (format->FOwner != nullptr && format->FOwner != this) {
            // Taken over from another collection (which gives up its ownership).
            TQV_CardFormats* old = format->FOwner;
            old->RemoveFromTables(format);
            (void)old->FOwned.Take(format).release();
        }
        FOwned.Append(std::unique_ptr<TQV_CardFormat>(format));
    }
    format->FOwner = this;
    // Entered again after its name or GUID changed: the entries under the old ones go.
    FTables.ForgetOtherKeys(format, format->FName, format->FGUID);
    if (TQV_CardFormat* same = FTables.ByGUID(format->FGUID); same != nullptr && same != format) Free(same);
    if (TQV_CardFormat* other = FTables.ByName(format->FName); other != nullptr && other != format)
        FTables.Unlist(other);
    FTables.PutGUID(format->FGUID, format);
    FTables.PutName(format->FName, format);
    FTables.List(format);
}

TQV_CardFormat* TQV_CardFormats::FindItemByName(const QString& name) const {
    return FTables.ByName(name);
}

// Unlike the search by name, this also finds formats that lost their name to another one.
TQV_CardFormat* TQV_CardFormats::FindItemByGUID(const QUuid& guid) const {
    return FTables.ByGUID(guid);
}

TQV_CardFormat* TQV_CardFormats::GetDefault() const {
    // Asked for every layout whose format is missing: looked up again only after a change.
    if (!FDefaultKnown || FDefaultOrder != FTables.OrderChanges()) {
        // The first marked format in list order wins. A null result is cached too, so having no
        // default does not cause a new search each time.
        FDefaultFormat = FTables.FirstListed([](const TQV_CardFormat* f) { return f->FDefault; });
        FDefaultOrder = FTables.OrderChanges();
        FDefaultKnown = true;
    }
    return FDefaultFormat;
}

QList<TQV_CardFormat*> TQV_CardFormats::FormatList() const {
    return FTables.ListedItems();
}

// Hands all formats to the caller and leaves the collection empty.
std::vector<std::unique_ptr<TQV_CardFormat>> TQV_CardFormats::TakeAll() {
    std::vector<std::unique_ptr<TQV_CardFormat>> all;
    // Named formats first, in table order; then those that lost their name entry.
    FTables.ForEachListed([&](TQV_CardFormat* f) {
        if (auto owned = FOwned.Take(f)) all.push_back(std::move(owned));
    });
    for (auto& owned : FOwned.TakeAll()) all.push_back(std::move(owned));
    FTables.Clear();
    // Otherwise a later SetName, or Add in another collection, would reach back into this one.
    for (auto& f : all) f->FOwner = nullptr;
    return all;
}

void TQV_CardFormats::WriteXML(QString& out, bool userdef) const {
    out += QLatin1String("<card-formats>\n");
    // Only user-defined formats are ever written.
    if (userdef)
        FTables.ForEachListed([&out](const TQV_CardFormat* f) {
            if (f->FUserDef) f->WriteXML(out);
        });
    out += QLatin1String("</card-formats>\n");
}

QList<IQV_RESTObject*> TQV_CardFormats::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    FTables.ForEachListed([&list](TQV_CardFormat* f) { list.append(f); });
    return list;
}

void TQV_CardFormats::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    QV_ASSERT(json.isObject());
    TQV_CardFormat* f = Add();
    try {
        f->SetDBDataJson(json.toObject());
    } catch (...) {
        // Nothing of a format that cannot be read stays.
        Free(f);
        throw;
    }
    f->SetAuditDataJson(json.toObject());
    // Data without a card-format element never reached the parser's own Add; entering the format
    // here covers that case as well.
    Add(f);
    obj = f;
}

// Gives the format up without freeing it: whoever holds the pointer owns it afterwards. Objects of
// another type are ignored.
void TQV_CardFormats::Delete(IQV_RESTObject* obj) {
    auto* f = dynamic_cast<TQV_CardFormat*>(obj);
    if (f == nullptr) return;
    RemoveFromTables(f);
    (void)FOwned.Take(f).release();
    f->FOwner = nullptr;
}

// ---------------------------------------------------------------------------------------------
// TQV_CardLayout

TQV_CardLayout::TQV_CardLayout(TQV_CardLayouts* AOwner)
    : FOwner(AOwner), FCardCanvas(std::make_unique<TQV_CardCanvas>(nullptr, TGPRectF{})) {}

// A layout takes itself out of its collection, so a plain delete is enough. A format does not do
// this and has to go through TQV_CardFormats::Free.
TQV_CardLayout::~TQV_CardLayout() {
    if (FOwner != nullptr) FOwner->Release(this);
}

float TQV_CardLayout::CardWidth() const {
    return FCardFormat != nullptr ? FCardFormat->CardWidth() : 50.0f;
}

float TQV_CardLayout::CardHeight() const {
    return FCardFormat != nullptr ? FCardFormat->CardHeight() : 80.0f;
}

// The format is only pointed to, not owned. The canvas always starts at 0, 0 and takes the
// format's size, or 50 x 80 without one.
void TQV_CardLayout::SetCardFormat(TQV_CardFormat* format) {
    FCardFormat = format;
    FCardCanvas->SetERect({0, 0, CardWidth(), CardHeight()});
}

void TQV_CardLayout::setAttributes(const QStringList& xmlattribs, const TQV_CardFormats* formats) {
    FName = CardAttr(xmlattribs, "name");
    FCardFormatName = CardAttr(xmlattribs, "format");
    FDefault = StrToBoolDefault(CardAttr(xmlattribs, "default"), false);
    ResolveCardFormat(formats);
}

// Tries the format's name, then the default format, then none. FCardFormatName is kept in every
// case, so a layout that fell back to the default finds its own format once that has been added.
void TQV_CardLayout::ResolveCardFormat(const TQV_CardFormats* cardformats) {
    TQV_CardFormat* f = nullptr;
    if (cardformats != nullptr) {
        f = cardformats->FindItemByName(FCardFormatName);
        if (f == nullptr) f = cardformats->GetDefault();
    }
    SetCardFormat(f);
}

// Copies the content and GUID, but not the name, the flags or the owner. The canvas is cloned,
// while the format is shared. The owner's tables do not notice the new GUID until the layout is
// added again.
void TQV_CardLayout::SetCardLayout(const TQV_CardLayout* cardlayout) {
    if (cardlayout == nullptr) return;
    FCardCanvas = cardlayout->FCardCanvas->Clone();
    FCardFormatName = cardlayout->FCardFormatName;
    FCardFormat = cardlayout->FCardFormat;
    FGUID = cardlayout->FGUID;
    FHelpLines = cardlayout->FHelpLines;
}

void TQV_CardLayout::WriteXML(QString& out) const {
    // A layout without a format is left out entirely, since the element names its format. The name
    // written is that of the format in use, which may be the default instead of FCardFormatName.
    if (FCardFormat == nullptr) return;
    out += QLatin1String("<card-layout ");
    Attr(out, "name", FName);
    Attr(out, "guid", GUIDToText36(FGUID));
    Attr(out, "format", FCardFormat->Name());
    out += QLatin1String(">\n");
    FCardCanvas->WriteXML(out);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FHelpLines.WriteXML(buffer);
    out += QString::fromUtf8(buffer.data());
    out += QLatin1String("</card-layout>\n");
}

// Reads into this layout and its present canvas. Without an owner the layout is filled but entered
// nowhere.
void TQV_CardLayout::LoadCardLayoutData(const QString& xmltext, const TQV_CardFormats* formats) {
    TCardParser parser(nullptr, FOwner, FUserDef, QStringLiteral("Cardlayout"));
    parser.FLookupFormats = formats;
    parser.FCurrentCardLayout = this;
    parser.FCurrentObject = FCardCanvas.get();
    parser.Run(xmltext);
}

void TQV_CardLayout::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    QString data;
    WriteXML(data);
    dbdata->SetField(QStringLiteral("Layout_data"), data);
    dbdata->SetField(QStringLiteral("Layout_name"), FName);
    dbdata->SetField(QStringLiteral("Cardlayout_ID"), GUIDToText36(FGUID));
}

void TQV_CardLayout::SetDBDataJson(const QJsonObject& json) {
    FGUID = GetJSONGUID(json, QStringLiteral("Cardlayout_ID"));
    // FFormatsForServer has to be set before this call; with null the layout gets no format.
    LoadCardLayoutData(JSONMemberIgnoringCase(json, QLatin1String("Layout_data")).toString(), FFormatsForServer);
    // Set directly, so the owner's tables still know the name from the XML until the layout is
    // added again, as CreateObjectFromJSON does.
    FName = JSONMemberIgnoringCase(json, QLatin1String("Layout_name")).toString();
}

void TQV_CardLayout::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TQV_CardLayout::GetRESTURI() const {
    return FRESTURI.isEmpty() ? QStringLiteral("Cardlayouts(%1)").arg(GUIDToODataLiteral(FGUID)) : FRESTURI;
}

// ---------------------------------------------------------------------------------------------
// TQV_CardLayouts

TQV_CardLayouts::~TQV_CardLayouts() {
    // Each layout's destructor would otherwise call Release on the collection while its members
    // are being destroyed.
    FOwned.ForEach([](TQV_CardLayout* l) { l->FOwner = nullptr; });
}

TQV_CardLayout* TQV_CardLayouts::Add() {
    auto layout = std::make_unique<TQV_CardLayout>(this);
    TQV_CardLayout* added = layout.get();
    FOwned.Append(std::move(layout));
    return added;
}

void TQV_CardLayouts::RemoveFromTables(TQV_CardLayout* layout) {
    FTables.DropOwn(layout, layout->FName, layout->FGUID);
    FTables.Unlist(layout);
}

// Takes the layout out without freeing it; the caller owns the returned pointer.
TQV_CardLayout* TQV_CardLayouts::Release(TQV_CardLayout* layout) {
    RemoveFromTables(layout);
    (void)FOwned.Take(layout).release();
    layout->FOwner = nullptr;
    return layout;
}

void TQV_CardLayouts::Add(TQV_CardLayout* layout) {
    if (layout->FOwner != nullptr && layout->FOwner != this) layout->FOwner->Release(layout);
    if (!FOwned.Has(layout)) FOwned.Append(std::unique_ptr<TQV_CardLayout>(layout));
    layout->FOwner = this;
    // Entered again after its name or GUID changed: the entries under the old ones go.
    FTables.ForgetOtherKeys(layout, layout->FName, layout->FGUID);
    // The reverse of the formats' rule: here the same name deletes the earlier layout, whose
    // destructor clears its entries, and the same GUID only moves the GUID entry.
    if (TQV_CardLayout* same = FTables.ByName(layout->FName); same != nullptr && same != layout) delete same;
    // One of the same GUID under another name only loses its GUID entry (to this one).
    FTables.PutName(layout->FName, layout);
    FTables.PutGUID(layout->FGUID, layout);
    FTables.List(layout);
}

// Only the searches and lists forget the layout; it stays owned by this collection.
void TQV_CardLayouts::Remove(TQV_CardLayout* layout) {
    RemoveFromTables(layout);
}

TQV_CardLayout* TQV_CardLayouts::FindItemByName(const QString& name) const {
    return FTables.ByName(name);
}

TQV_CardLayout* TQV_CardLayouts::GetDefault() const {
    return FTables.FirstListed([](const TQV_CardLayout* l) { return l->FDefault; });
}

QList<TQV_CardLayout*> TQV_CardLayouts::LayoutList() const {
    return FTables.ListedItems();
}

void TQV_CardLayouts::ResolveFormats(const TQV_CardFormats* formats) {
    FTables.ForEachListed([formats](TQV_CardLayout* l) { l->ResolveCardFormat(formats); });
}

std::vector<std::unique_ptr<TQV_CardLayout>> TQV_CardLayouts::TakeAll() {
    std::vector<std::unique_ptr<TQV_CardLayout>> all;
    FTables.ForEachListed([&](TQV_CardLayout* l) {
        if (auto owned = FOwned.Take(l)) all.push_back(std::move(owned));
    });
    // Layouts that lost their name entry were freed already; should any be left, they are
    // freed here, apart from this collection.
    std::vector<std::unique_ptr<TQV_CardLayout>> unnamed = FOwned.TakeAll();
    FTables.Clear();
    // Needed before return, when unnamed is destroyed: a layout that still had its owner would
    // call Release and try to take itself out again.
    for (auto& l : unnamed) l->FOwner = nullptr;
    for (auto& l : all) l->FOwner = nullptr;
    return all;
}

void TQV_CardLayouts::WriteXML(QString& out, bool userdef) const {
    out += QLatin1String("<card-layouts>\n");
    FTables.ForEachListed([&out, userdef](const TQV_CardLayout* l) {
        if (l->FUserDef == userdef) l->WriteXML(out);
    });
    out += QLatin1String("</card-layouts>\n");
}

QList<IQV_RESTObject*> TQV_CardLayouts::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    FTables.ForEachListed([&list](TQV_CardLayout* l) { list.append(l); });
    return list;
}

void TQV_CardLayouts::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    QV_ASSERT(json.isObject());
    TQV_CardLayout* l = Add();
    // Must be set before SetDBDataJson, which resolves the layout's format against it.
    l->FFormatsForServer = FFormatsForServer;
    try {
        l->SetDBDataJson(json.toObject());
    } catch (...) {
        // Nothing of a layout that cannot be read stays.
        delete Release(l);
        throw;
    }
    // Layouts from the server count as user-defined, so WriteXML includes them when userdef is
    // true.
    l->FUserDef = true;
    l->SetAuditDataJson(json.toObject());
    // Moves the layout to the name from Layout_name and deletes another one that held it.
    Add(l);
    obj = l;
}

void TQV_CardLayouts::Delete(IQV_RESTObject* obj) {
    if (auto* l = dynamic_cast<TQV_CardLayout*>(obj)) Release(l);
}

} // namespace qv
