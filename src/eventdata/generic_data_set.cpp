/*
 * Holds a record as a list of names with text values and converts it to and from numbers, GUIDs,
 * dates, database rows, JSON, XML and comma text. Typed getters and setters are thin layers over
 * GetField and SetField, and SetField reports real changes through FonDataChange. Paths that may
 * point outside the record go to the data services when these exist. Evaluate resolves small
 * expressions with the record as the default data set. Record watches learn of the record's end
 * from its destructor, so a holder of a pointer can let go in time.
 */
#include "eventdata/generic_data_set.h"

#include "eventdata/data_services.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/name_analysis.h"
#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/delimited.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/text_helpers.h"
#include "server/guid_text.h"
#include "server/odata_date.h"

#include <QIODevice>
#include <QJsonArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cmath>

namespace qv {

namespace {

// Text that starts like this is an OData date; the row and JSON forms of Assign rewrite it before
// they store it.
const QLatin1String kODataDatePrefix("/Date(");

// A name the field list can hold: not empty and without "=", which separates name and value
// in every line form of a record.
bool IsStorableName(const QString& name) {
    return !name.isEmpty() && !name.contains(u'=');
}

// The audit fields come from the server and never go to files.
bool IsAuditField(const QString& name) {
    for (const char* audit : {"Ts_modif", "Ts_create", "Modified_by", "Created_by"}) {
        if (name.compare(QLatin1String(audit), Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// Whether the name can stand as an XML element name; a field whose name cannot is left out
// of the XML so that the document stays readable.
bool IsXMLName(const QString& name) {
    if (name.isEmpty()) return false;
    const QChar first = name[0];
    if (!(first.isLetter() || first == u'_' || first == u':')) return false;
    // The loop goes over UTF-16 units. A letter outside the basic plane consists of two
    // surrogates, neither of which counts as a letter by itself, hence the separate test for them.
    for (QChar c : name) {
        if (!(c.isLetterOrNumber() || c.isMark() || c == u'_' || c == u':' || c == u'-' ||
              c == u'.' || c.isSurrogate()))
            return false;
    }
    return true;
}

// Whole numbers are written as plain integers: 5.0 gives "5", and 1e15 gives all its digits, not
// "1e+15". The bound is 2 to the power of 53, below which a double holds each integer exactly.
// Other values get the shortest text that reads back as the same number.
QString JsonNumberText(double d) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9007199254740992.0)
        return QString::number(qint64(d));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString LookupPath(const QString& path, const TGenericDataSet* record, bool& found) {
    IQVDataServices* services = GetDataServices();
    if (services) return services->GetFieldValue(path, record, found);
    return GetFieldValueByPath(nullptr, path, record, found);
}

} // namespace

TGenericDataSet::TGenericDataSet() = default;

namespace {
// The watches being told that their record went, innermost first: a watch that ends while
// the watches are told is not told.
struct TTelling {
    std::vector<TRecordWatch*>* Watches;
    TTelling* Outer;
};
// The head of a stack of destructors now telling their watches on this thread. It nests because a
// callback may destroy another record, and a watch that ends must be struck from the outer lists
// as well.
thread_local TTelling* gTelling = nullptr;
} // namespace

// Tells the watches in three steps: take the list away from the record, cut each watch's link to
// it, then run the callbacks. A callback may therefore destroy or release any of the watches
// without reaching back into a record that is going away.
TGenericDataSet::~TGenericDataSet() {
    if (!FWatches) return;
    std::vector<TRecordWatch*> watches = std::move(*FWatches);
    FWatches.reset();
    for (TRecordWatch* watch : watches) watch->FRecord = nullptr;
    TTelling telling{&watches, gTelling};
    gTelling = &telling;
    // The list is walked by index and keeps its length: a watch that dies meanwhile only turns its
    // entry into null.
    for (size_t i = 0; i < watches.size(); ++i)
        if (TRecordWatch* watch = watches[i]; watch && watch->FGone) {
            // Called through a copy, because the callback may destroy the watch and with it the
            // stored function that is running.
            const std::function<void()> gone = watch->FGone;
            gone();
        }
    gTelling = telling.Outer;
}

// ---- TRecordWatch ------------------------------------------------------------------------------

TRecordWatch::~TRecordWatch() {
    Release();
    // Covers a watch that ends while callbacks run. Its record link is already null then, so
    // Release alone would leave a dangling pointer in the list being walked.
    for (TTelling* t = gTelling; t; t = t->Outer)
        std::replace(t->Watches->begin(), t->Watches->end(), this, static_cast<TRecordWatch*>(nullptr));
}

// Can be called more than once. The record's destructor clears FRecord before it runs callbacks,
// so a release from inside one does not touch the record.
void TRecordWatch::Release() {
    if (FRecord && FRecord->FWatches) std::erase(*FRecord->FWatches, this);
    FRecord = nullptr;
}

// Releases the previous record first, so a watch is listed with one record at most, and only once
// even when the same record is given again. With a null record it keeps the callback but watches
// nothing.
void TRecordWatch::Watch(const TGenericDataSet* record, std::function<void()> gone) {
    Release();
    FGone = std::move(gone);
    FRecord = record;
    if (!record) return;
    // The list is made for the first watch, so records that nobody watches carry only an empty
    // pointer.
    if (!record->FWatches) record->FWatches = std::make_unique<std::vector<TRecordWatch*>>();
    record->FWatches->push_back(this);
}

// Names pass through unchanged here. The methods with Dset in their name convert through this one
// before they reach the plain getters and setters, so a different mapping needs to be made in one
// place only.
QString TGenericDataSet::DsetFieldToFieldName(const QString& fieldname) const {
    return fieldname;
}

QString TGenericDataSet::FieldToDsetFieldName(const QString& fieldname) const {
    return fieldname;
}

QUuid TGenericDataSet::GetEGUID() const {
    return FGuid;
}

QStringList TGenericDataSet::GetFieldList() const {
    QStringList names;
    names.reserve(FDataSet.Count());
    for (qsizetype i = 0; i < FDataSet.Count(); ++i)
        names.append(FDataSet.At(i).Name);
    return names;
}

QList<std::pair<QString, QString>> TGenericDataSet::StoredFields() const {
    QList<std::pair<QString, QString>> fields;
    fields.reserve(FDataSet.Count());
    for (qsizetype i = 0; i < FDataSet.Count(); ++i) fields.append({FDataSet.At(i).Name, FDataSet.At(i).Value});
    return fields;
}

// A missing field reads as empty text. Callers that must tell the two apart use the overload with
// bfound, or the one with def, which returns def only when the field is missing.
QString TGenericDataSet::GetField(const QString& fieldname) const {
    const qsizetype index = FDataSet.IndexOf(fieldname);
    return index < 0 ? QString() : FDataSet.At(index).Value;
}

QString TGenericDataSet::GetField(const QString& fieldname, bool& bfound) const {
    const qsizetype index = FDataSet.IndexOf(fieldname);
    bfound = index >= 0;
    return bfound ? FDataSet.At(index).Value : QString();
}

QString TGenericDataSet::GetField(const QString& fieldname, const QString& def) const {
    const qsizetype index = FDataSet.IndexOf(fieldname);
    return index < 0 ? def : FDataSet.At(index).Value;
}

bool TGenericDataSet::SetField(const QString& fieldname, const QString& value) {
    return SetField(TFieldKey(fieldname), value);
}

// The path that the other setters share. It returns true only when the stored text changed, so
// false can mean an unusable name as well as an equal value.
bool TGenericDataSet::SetField(const TFieldKey& key, const QString& value) {
    const QString& fieldname = key.Name();
    if (!IsStorableName(fieldname)) return false;
    const qsizetype index = FDataSet.IndexOf(key);
    const QString oldvalue = index < 0 ? QString() : FDataSet.At(index).Value;
    // A missing field counts as empty text, so setting an empty value on it neither adds the field
    // nor calls the handler. The comparison respects case: "a" to "A" is a change.
    if (oldvalue == value) return false;
    // The index found above is passed on, negative for a new field, so the list need not be
    // searched again.
    FDataSet.SetAt(index, key, value);
    if (FonDataChange) {
        // The handler runs after the value is stored and gets a local copy, so whatever it does to
        // that copy does not reach the record.
        QString newvalue = value;
        FonDataChange(fieldname, oldvalue, newvalue);
    }
    return true;
}

// Stores a value from an import and returns true whether or not anything changed. A value may
// first be replaced through a map for its field, for example "m=Mr,f=Ms", where "M" becomes "Mr".
bool TGenericDataSet::SetField_Import(const QString& fieldname, const QString& value) {
    // The full name is stored as two fields, and no field "NAME" is written. The test respects
    // case, so "Name" is treated as an ordinary field.
    if (fieldname == QLatin1String("NAME")) {
        QString firstname, lastname;
        NameAnalysis().SplitName(value, firstname, lastname);
        SetField(QStringLiteral("FIRSTNAME"), firstname);
        SetField(QStringLiteral("SURNAME"), lastname);
        return true;
    }
    QString mapped = value;
    if (!mapped.isEmpty()) {
        bool found = false;
        const QString map =
            LookupPath(QStringLiteral("IMPORTDATA.IMP_IMPORTMAP_") + fieldname, this, found);
        if (!map.isEmpty()) {
            for (const QString& item : CommaTextToList(map)) {
                const qsizetype eq = item.indexOf(u'=');
                if (eq < 0) continue;
                // The left side is compared without regard to case and the first match wins. When
                // no entry matches, the value is stored as it came.
                if (QStringView(item).left(eq).compare(mapped, Qt::CaseInsensitive) == 0) {
                    mapped = item.mid(eq + 1);
                    break;
                }
            }
        }
    }
    SetField(fieldname, mapped);
    return true;
}

// Stores without comparing with the old value and without calling FonDataChange.
void TGenericDataSet::SetFieldInternal(const QString& fieldname, const QString& value) {
    if (IsStorableName(fieldname)) FDataSet.Set(fieldname, value);
}

bool TGenericDataSet::SetDsetField(const QString& fieldname, const QString& value) {
    return SetField(DsetFieldToFieldName(fieldname), value);
}

QString TGenericDataSet::GetDsetField(const QString& fieldname) const {
    return GetField(DsetFieldToFieldName(fieldname));
}

QString TGenericDataSet::GetDsetField(const QString& fieldname, bool& bfound) const {
    return GetField(DsetFieldToFieldName(fieldname), bfound);
}

QString TGenericDataSet::GetDsetField(const QString& fieldname, const QString& def) const {
    return GetField(DsetFieldToFieldName(fieldname), def);
}

qint32 TGenericDataSet::GetFieldAsInteger(const QString& fieldname, qint32 def) const {
    bool found = false;
    QString text = GetField(fieldname, found);
    if (!found) return def;
    text = TrimAfterLastDigit(text);
    // Decimal only: the "$" form of hexadecimal that the conversion also reads is no integer
    // here ("$12" gives the default, not 18).
    if (text.contains(u'$')) return def;
    return StrToIntDefault(text, def);
}

float TGenericDataSet::GetFieldAsFloat(const QString& fieldname, float def) const {
    bool found = false;
    QString text = GetField(fieldname, found);
    if (!found) return def;
    return StrToFloatAnySep(TrimAfterLastDigit(text), def);
}

bool TGenericDataSet::GetFieldAsBoolean(const QString& fieldname, bool def) const {
    bool found = false;
    const QString text = GetField(fieldname, found);
    if (!found) return def;
    // Any number counts, not only integers: "0.0" is false, "0.5" true.
    bool isnumber = false;
    const double number = text.toDouble(&isnumber);
    if (isnumber && std::isfinite(number)) return number != 0.0;
    return StrToBoolDefault(text, def);
}

QUuid TGenericDataSet::GetFieldAsGuid(const QString& fieldname) const {
    bool found = false;
    const QString text = GetField(fieldname, found);
    if (!found || text.isEmpty()) return QUuid();
    // Looks like a GUID without braces: 36 characters with a dash after the first eight. The
    // braces are added before conversion, and text that still fails is tried as a field GUID.
    if (text.size() == 36 && text[8] == u'-') {
        try {
            return TextToGUID(u'{' + text + u'}');
        } catch (const EConvertError&) {
            // falls back to the legacy id path below
        }
    }
    return FieldTextToGUID(text);
}

// Empties the record without calling FonDataChange for the fields that go.
void TGenericDataSet::Clear() {
    FDataSet.Clear();
}

void TGenericDataSet::Assign(const TGenericDataSet* dataset) {
    if (!dataset || dataset == this) return;
    // The self check above matters here: clearing would empty the source before it is read. The
    // fields are then set one by one, so the handler sees each value that is not empty as a change
    // from empty text.
    FDataSet.Clear();
    for (const QString& name : dataset->GetFieldList())
        SetField(name, dataset->GetField(name));
}

// Does not clear first: fields that have no column in the row keep their values.
void TGenericDataSet::Assign(const TDBRow& dbdataset) {
    for (const TDBField& column : dbdataset) {
        const QString& name = column.FieldName;
        const QVariant& value = column.Value;
        if (value.isNull()) {
            // NULL is no value: the field is absent, whatever the column type.
            SetField(name, QString());
            continue;
        }
        switch (column.DataType) {
        case TDBFieldType::ftInteger:
            SetFieldAsInteger(name, value.toInt());
            break;
        case TDBFieldType::ftLargeint:
            // Kept whole: 64-bit keys and counters must not be cut to 32 bits.
            SetField(name, QString::number(value.toLongLong()));
            break;
        case TDBFieldType::ftBoolean:
            SetFieldAsBoolean(name, value.toBool());
            break;
        case TDBFieldType::ftBytes:
        case TDBFieldType::ftBlob: {
            // Only a value of exactly 16 bytes is taken, as a GUID. Binary data of another length
            // is not stored, and the field stays as it was.
            const QByteArray bytes = value.toByteArray();
            if (bytes.size() == 16) SetFieldAsGuid(name, GUIDFromBytes(bytes));
            break;
        }
        case TDBFieldType::ftGuid:
            // The value may arrive as a QUuid or as its bytes; both end up in the same field text.
            if (value.metaType().id() == QMetaType::QUuid)
                SetFieldAsGuid(name, value.toUuid());
            else
                SetFieldAsGuid(name, GUIDFromBytes(value.toByteArray()));
            break;
        case TDBFieldType::ftWideString: {
            QString text = value.toString();
            if (text.startsWith(kODataDatePrefix)) text = ODataDateToText(text);
            SetField(name, text);
            break;
        }
        default:
            SetField(name, value.toString());
            break;
        }
    }
}

// Replaces the whole record. Strings, numbers and booleans become text, booleans as "1" or "0";
// null, arrays and nested objects are left out, and since the record was cleared, those fields are
// absent afterwards.
void TGenericDataSet::Assign(const QJsonObject& jsonvalue) {
    Clear();
    for (auto it = jsonvalue.begin(); it != jsonvalue.end(); ++it) {
        const QString name = it.key();
        const QJsonValue value = it.value();
        // Of the metadata object only the address of the entity is kept, in "__resturi". The
        // leading underscore keeps that field out of the XML written below.
        if (name == QLatin1String("__metadata")) {
            if (value.isObject()) {
                const QJsonValue uri = value.toObject().value(QLatin1String("uri"));
                if (uri.isString()) SetDsetField(QStringLiteral("__resturi"), uri.toString());
            }
            continue;
        }
        switch (value.type()) {
        case QJsonValue::String: {
            QString text = value.toString();
            if (text.startsWith(kODataDatePrefix)) text = ODataDateToText(text);
            SetDsetField(name, text);
            break;
        }
        case QJsonValue::Double:
            SetDsetField(name, JsonNumberText(value.toDouble()));
            break;
        case QJsonValue::Bool:
            SetDsetField(name, value.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        default:
            break;
        }
    }
}

// A value that is no object leaves the record as it is, not even cleared.
void TGenericDataSet::Assign(const QJsonValue& json) {
    if (json.isObject()) Assign(json.toObject());
}

// Copies matching fields over the present ones and keeps the rest. An empty prefix matches each
// field, which makes this a merge of the whole other record.
void TGenericDataSet::UpdateFrom(const TGenericDataSet* dataset, const QString& prefix) {
    if (!dataset || dataset == this) return;
    const TFieldList& other = dataset->FDataSet;
    for (qsizetype i = 0; i < other.Count(); ++i) {
        const TFieldList::TField& field = other.At(i);
        if (field.Name.startsWith(prefix, Qt::CaseInsensitive)) SetField(field.Name, field.Value);
    }
}

void TGenericDataSet::WriteFieldLines(QIODevice& file, const QString* prefix) const {
    // The whole record in one buffer, written at once.
    QByteArray out;
    for (const QString& name : GetFieldList()) {
        // Names with a leading underscore are internal and are left out with or without a prefix.
        if (name.startsWith(u'_') || !IsXMLName(name)) continue;
        // The prefix decides alone when there is one. The audit fields are held back only in the
        // unfiltered form.
        if (prefix ? !name.startsWith(*prefix, Qt::CaseInsensitive) : IsAuditField(name)) continue;
        const QByteArray tag = name.toUtf8();
        const QString value = GetField(name);
        out += '<';
        out += tag;
        out += '>';
        AppendXMLEscapedUTF8(out, value);
        out += "</";
        out += tag;
        out += ">\n";
    }
    // A short write counts as a failure too. A record with nothing to write does not touch the
    // file.
    if (!out.isEmpty() && file.write(out) != out.size())
        throw EInOutError(QStringLiteral("Cannot write record: %1").arg(file.errorString()));
}

void TGenericDataSet::writexml(QIODevice& file) const {
    WriteFieldLines(file, nullptr);
}

void TGenericDataSet::writexmlFilter(QIODevice& file, const QString& prefix) const {
    WriteFieldLines(file, &prefix);
}

// Expects the reader on the start tag of the element around the fields and leaves it at that
// element's end. Fields are added to those already present, and after an error the ones read
// before it remain.
bool TGenericDataSet::ReadXMLFields(QXmlStreamReader& reader) {
    while (reader.readNextStartElement()) {
        const QString name = reader.name().toString();
        // Text inside nested elements is dropped; only the element's own text becomes the value.
        const QString text = reader.readElementText(QXmlStreamReader::SkipChildElements);
        // Tested before storing, so text cut off by an error does not get into the record.
        if (reader.hasError()) break;
        SetField(name, text);
    }
    return !reader.hasError();
}

bool TGenericDataSet::ContainsField(const QString& fieldname) const {
    return FDataSet.IndexOf(fieldname) >= 0;
}

QString TGenericDataSet::StoredFieldName(const QString& fieldname) const {
    const qsizetype index = FDataSet.IndexOf(fieldname);
    return index < 0 ? QString() : FDataSet.At(index).Name;
}

bool TGenericDataSet::IsEmpty() const {
    return FDataSet.IsEmpty();
}

// Removes the entry without calling FonDataChange, unlike setting the field to empty text.
void TGenericDataSet::RemoveField(const QString& fieldname) {
    FDataSet.Remove(fieldname);
}

void TGenericDataSet::SetFieldAsInteger(const QString& fieldname, qint32 value) {
    SetField(fieldname, QString::number(value));
}

// GetFieldAsBoolean reads both texts back through its number test, where 0 is false.
void TGenericDataSet::SetFieldAsBoolean(const QString& fieldname, bool value) {
    SetField(fieldname, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TGenericDataSet::SetFieldAsGuid(const QString& fieldname, const QUuid& guid) {
    SetField(fieldname, GUIDToFieldText(guid));
}

void TGenericDataSet::SetFieldAsDateTime(const QString& fieldname, TDateTime value) {
    SetField(fieldname, DateTimeToISO8601(value, true) + u'Z');
}

TDateTime TGenericDataSet::GetFieldAsDate(const QString& fieldname) const {
    bool found = false;
    const QString text = GetField(fieldname, found);
    return found ? ISOToDate(text) : TDateTime();
}

TDateTime TGenericDataSet::GetFieldAsTime(const QString& fieldname) const {
    Q_UNUSED(fieldname);
    return TDateTime();
}

bool TGenericDataSet::GetDsetFieldAsBoolean(const QString& fieldname, bool def) const {
    return GetFieldAsBoolean(DsetFieldToFieldName(fieldname), def);
}

TDateTime TGenericDataSet::GetDsetFieldAsDate(const QString& fieldname) const {
    return GetFieldAsDate(DsetFieldToFieldName(fieldname));
}

float TGenericDataSet::GetDsetFieldAsFloat(const QString& fieldname, float def) const {
    return GetFieldAsFloat(DsetFieldToFieldName(fieldname), def);
}

QUuid TGenericDataSet::GetDsetFieldAsGUID(const QString& fieldname) const {
    return GetFieldAsGuid(DsetFieldToFieldName(fieldname));
}

qint32 TGenericDataSet::GetDsetFieldAsInteger(const QString& fieldname, qint32 def) const {
    return GetFieldAsInteger(DsetFieldToFieldName(fieldname), def);
}

TDateTime TGenericDataSet::GetDsetFieldAsTIme(const QString& fieldname) const {
    return GetFieldAsTime(DsetFieldToFieldName(fieldname));
}

// The stored text goes out unchanged for strings and also for integers, which are not checked to
// be numbers. GUIDs become OData literals, and other types give empty text.
QString TGenericDataSet::GetFieldAsREST(const QString& name, TDBFieldType fieldtype) const {
    switch (fieldtype) {
    case TDBFieldType::ftString:
    case TDBFieldType::ftWideString:
    case TDBFieldType::ftInteger:
        return GetField(name);
    case TDBFieldType::ftGuid:
        return GUIDToODataLiteral(GetFieldAsGuid(name));
    default:
        return QString();
    }
}

// A GUID is handed over as raw bytes, not as text, and an integer that cannot be read becomes 0.
// Types not handled here give an invalid QVariant.
QVariant TGenericDataSet::GetFieldAsVariant(const QString& name, TDBFieldType fieldtype) const {
    switch (fieldtype) {
    case TDBFieldType::ftString:
    case TDBFieldType::ftWideString:
        return GetField(name);
    case TDBFieldType::ftInteger:
        return GetFieldAsInteger(name, 0);
    case TDBFieldType::ftGuid:
        return GUIDToBytes(GetFieldAsGuid(name));
    default:
        return QVariant();
    }
}

// Names and values are paired by position and the surplus of either side is ignored: "A,B,C" with
// "1,2" sets A and B and leaves C alone.
void TGenericDataSet::SetDataSet(const QString& fieldnames, const QString& data) {
    const QStringList names = CommaTextToList(fieldnames);
    const QStringList values = CommaTextToList(data);
    const qsizetype n = qMin(names.size(), values.size());
    for (qsizetype i = 0; i < n; ++i)
        SetField(names[i], values[i]);
}

// Takes one delimited line whose columns are named by the caller. The values go through
// SetField_Import, so splitting of full names and value maps apply here, unlike in the overload
// above.
void TGenericDataSet::SetDataSet(const QString& guestdata, const QStringList& columns,
                                 QChar colsep) {
    QStringList values;
    SplitQuoted(guestdata, values, u'"', colsep);
    const qsizetype n = qMin(columns.size(), values.size());
    for (qsizetype i = 0; i < n; ++i) {
        // A column with a blank heading is skipped, but its value still takes up a position, so
        // later columns stay aligned.
        if (columns[i].trimmed().isEmpty()) continue;
        SetField_Import(columns[i], values[i]);
    }
}

// A missing field adds an empty entry, so the values keep the positions of their names and
// SetDataSet can read them back with the same name list. Keys built from fields rely on this as
// well: a gap in the middle is not closed up.
QString TGenericDataSet::GetDataSet(const QString& fieldnames) const {
    QStringList values;
    for (const QString& name : CommaTextToList(fieldnames))
        values.append(GetField(name));
    return ListToCommaText(values);
}

QString TGenericDataSet::MakeKeyFromFields(const QStringList& fieldnames) const {
    return GetDataSet(ListToCommaText(fieldnames));
}

// Lines are split at their first "=", and a default replaces a value that the record already has.
// Without services nothing is loaded.
void TGenericDataSet::LoadDefaults(const QString& dsetname) {
    IQVDataServices* services = GetDataServices();
    if (!services) return;
    for (const QString& line : services->ReadDefaultsSectionValues(dsetname)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        QString key = line.left(eq);
        QString value = line.mid(eq + 1);
        // A trailing "$" marks a list to be translated and is not part of the field name:
        // "TITLES$" fills "TITLES". A key that is just "$" stays as it is.
        if (key.size() >= 2 && key.endsWith(u'$')) {
            key.chop(1);
            value = LocalizeCommaList(value);
        }
        SetField(key, value);
    }
}

QList<TGenericDataSet::TMappedEntry> TGenericDataSet::MappedEntries(const QString& section) {
    QList<TMappedEntry> entries;
    IQVDataServices* services = GetDataServices();
    if (!services) return entries;
    const QString map = services->ReadConfigString(QStringLiteral("Save Maps"), section, QString());
    for (const QString& item : CommaTextToList(map)) {
        const qsizetype eq = item.indexOf(u'=');
        if (eq < 0) continue;
        TMappedEntry entry{item.left(eq), item.mid(eq + 1)};
        // An entry with nothing for the key uses the field name on both sides.
        if (entry.Key.isEmpty()) entry.Key = entry.FieldName;
        entries.append(entry);
    }
    return entries;
}

QString TGenericDataSet::Evaluate(const QString& value) const {
    // Expressions nest: "$" translates the value of the rest, "@path[index]" picks an item by
    // the value of the index expression. The text is walked once from the outside in, and the
    // steps are then applied from the inside out, so that hostile nesting costs neither stack
    // nor more than time in proportion to its length.
    struct TStep {
        bool translate;     // "$"; else an index into the items of fieldvalue
        QString fieldvalue; // the field value of an indexed reference
    };
    std::vector<TStep> steps;
    QString result;
    qsizetype s = 0;
    qsizetype e = value.size();
    for (;;) {
        if (s >= e) break; // empty: empty text
        const char16_t first = value[s].unicode();
        // Text that begins with "#" evaluates to empty text, also when it stands inside another
        // expression.
        if (first == u'#') break;
        if (first == u'$') {
            steps.push_back({true, {}});
            ++s;
            continue;
        }
        if (first == u'=') {
            result = EvaluateFunction(value.sliced(s, e - s));
            break;
        }
        if (first != u'@') {
            result = value.sliced(s, e - s);
            break;
        }
        // "@path" or "@path[index]": the index expression runs from after the first "[" to
        // before the last character.
        const qsizetype pathStart = s + 1;
        qsizetype bracket = value.indexOf(u'[', pathStart);
        if (bracket >= e) bracket = -1;
        bool found = false;
        // Covers both a missing bracket and one directly after the "@". With no path before the
        // bracket, the whole rest is taken as the path.
        if (bracket <= pathStart) {
            result = LookupPath(value.sliced(pathStart, e - pathStart), this, found);
            break;
        }
        steps.push_back({false, LookupPath(value.sliced(pathStart, bracket - pathStart), this,
                                           found)});
        // From here on the loop reads only the index expression. The lower limit on e keeps the
        // range valid for text like "@A[", which then has an empty index.
        s = bracket + 1;
        e = qMax(s, e - 1);
    }
    // Take "$@LOCAL.LIST[@LOCAL.N]" with N = 2 and LIST = "a,b,c". The walk notes a translation,
    // then an index into "a,b,c", and ends with the result "2". Going back, the index step picks
    // "b" and the translation step looks up "b".
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->translate) {
            result = LocalizeString(QStringLiteral("DATA_TEXT"), result, result);
            continue;
        }
        // Items count from 1. An index that is no number becomes 0 and so, like one past the end,
        // gives empty text.
        const qint32 index = StrToIntDefault(result, 0);
        const QStringList items = CommaTextToList(it->fieldvalue);
        result = (index < 1 || index > items.size()) ? QString() : items[index - 1];
    }
    return result;
}

// Handles "=count(" and "=concat(", spelled in lower case; another function gives empty text.
QString TGenericDataSet::EvaluateFunction(const QString& value) const {
    // The argument is the text between the opening parenthesis and the last character.
    auto argument = [&](qsizetype open) {
        return value.mid(open, qMax<qsizetype>(0, value.size() - open - 1));
    };
    const QLatin1String kCount("=count(");
    const QLatin1String kConcat("=concat(");
    if (value.startsWith(kCount)) {
        QString path = argument(kCount.size());
        const QLatin1String kExport("EXPORTDATA.");
        // Without this data set name the rest is looked up as a path with this record as the
        // default: "=count(EXPORTDATA.GUESTS)" asks for "GUESTS".
        if (path.startsWith(kExport, Qt::CaseInsensitive)) path.remove(0, kExport.size());
        bool found = false;
        return QString::number(CommaTextToList(LookupPath(path, this, found)).size());
    }
    if (value.startsWith(kConcat)) {
        const QString arg = argument(kConcat.size());
        // The parts are joined as written, without being evaluated, and only the first comma is
        // removed: "=concat(ab,cd)" gives "abcd" and "=concat(a,b,c)" gives "ab,c".
        const qsizetype comma = arg.indexOf(u',');
        if (comma < 0) return QStringLiteral("ERROR: ") + value;
        return arg.left(comma) + arg.mid(comma + 1);
    }
    return QString();
}

// Fields that the metadata does not map for the entity are left out. Without services or metadata
// the object is empty, which looks the same as a record with no mapped fields.
QJsonObject TGenericDataSet::GetJSONValue(const QString& entity) const {
    QJsonObject json;
    IQVDataServices* services = GetDataServices();
    const IQVEntityMetadata* metadata = services ? services->GetEntityMetadata() : nullptr;
    if (!metadata) return json;
    for (const QString& name : GetFieldList()) {
        if (name.compare(QLatin1String("ts_modif"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("ts_create"), Qt::CaseInsensitive) == 0)
            continue;
        QString property;
        // IsMapped also delivers the property name, which the next call needs, so the two must
        // stay in this order.
        if (metadata->IsMapped(entity, name, property))
            json.insert(property, metadata->GetMappedJsonValue(entity, property, GetField(name)));
    }
    return json;
}

TFieldValueBuilder::TFieldValueBuilder(const QString& fieldnames)
    : FFieldNames(CommaTextToList(fieldnames)) {}

// Empty and missing fields are skipped before the line break is added, so the result has no blank
// line for them: with the values "A", "" and "B" it is two lines, A and B.
QString TFieldValueBuilder::GetFormattedValue(const TGenericDataSet& record) const {
    QString result;
    for (const QString& name : FFieldNames) {
        const QString value = record.GetField(name);
        if (value.isEmpty()) continue;
        if (!result.isEmpty()) result += QLatin1String("\r\n");
        result += value;
    }
    return result;
}

} // namespace qv
