/*
 * Turns the server's XML metadata into tables of entities and properties, then uses them to
 * convert records between field text and JSON. ParseMetadata has to run first, since every
 * conversion looks up its entity and property in the table it fills. On the way out a property's
 * kind selects the JSON form, with one rule for text that is present and another for fields the
 * record lacks. On the way in the same kinds select the text to store. Property lookups ignore
 * case, entity lookups do not.
 */
#include "server/rest_metadata.h"

#include "eventdata/generic_data_set.h"
#include "server/odata_date.h"

#include <QXmlStreamReader>

namespace qv {

namespace {

// Compared with the property name exactly as the metadata spells it, so a property declared as
// "ts_create" would not count as an audit member.
const QStringList kMetadataAuditMembers{QStringLiteral("Ts_create"), QStringLiteral("Ts_modif"),
                                QStringLiteral("Created_by"), QStringLiteral("Modified_by")};

// The first attribute that matches wins. An absent one gives a null string, which ParseMetadata
// relies on: it differs from "false" and does not convert to a number.
QString MetadataAttribute(const QXmlStreamAttributes& attributes, QLatin1String name) {
    for (const QXmlStreamAttribute& a : attributes)
        if (a.name().compare(name, Qt::CaseInsensitive) == 0) return a.value().toString();
    return QString();
}

// Whole numbers are tried first, then decimals, and text that is neither becomes 0. So " 42 "
// gives 42, "3.5" stays 3.5, and "" or "abc" gives 0. The result is a double, exact for whole
// numbers up to 2^53.
QJsonValue RESTIntegerValue(const QString& text) {
    bool ok = false;
    const qint64 i = text.trimmed().toLongLong(&ok);
    if (ok) return QJsonValue(double(i));
    const double d = text.trimmed().toDouble(&ok);
    return QJsonValue(ok ? d : 0.0);
}

QJsonValue RESTGUIDValue(const QString& text) {
    // A braced GUID has 36 characters plus two braces, 38 in all; the first and last are cut and
    // the rest is lowered. A GUID without braces falls through to the end and keeps its case.
    if (text.size() == 38 || text.startsWith(u'{')) return text.mid(1, text.size() - 2).toLower();
    if (text.trimmed().isEmpty()) return QJsonValue(QJsonValue::Null);
    return text;
}

// The missing-value rule; Undefined leaves the member out.
QJsonValue RESTMissingValue(const TRESTPropertyMetadata& p) {
    // Nullable is tested before the kind, so the defaults below apply just to properties that must
    // have a value. Integers and booleans always get there, because Create clears their nullable
    // flag.
    if (p.FNullable) return QJsonValue(QJsonValue::Null);
    switch (p.FType) {
    case TRESTFieldType::String:
    case TRESTFieldType::Memo: return QString();
    case TRESTFieldType::Integer: return 0;
    case TRESTFieldType::Boolean: return false;
    case TRESTFieldType::Currency: return QStringLiteral("0.00");
    case TRESTFieldType::DateTime: return QStringLiteral("/Date(0)/");
    case TRESTFieldType::GUID: return QJsonValue(QJsonValue::Null);
    case TRESTFieldType::Unknown: break;
    }
    // A property of unknown kind that may not be null has no sensible default; EntityBody tests
    // for Undefined and omits the member.
    return QJsonValue(QJsonValue::Undefined);
}

QString RESTJsonText(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    // These words differ from the "1" and "0" stored for Boolean properties, so
    // UpdateDatasetFromJSON handles that kind before it gets here. A JSON true for a property
    // without metadata is stored as "true".
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return QString::fromLatin1(WriteJsonValue(v));
    case QJsonValue::Null:
    case QJsonValue::Undefined: return QString();
    default: return QString::fromLatin1(WriteJsonValue(v));
    }
}

} // namespace

TRESTPropertyMetadata TRESTPropertyMetadata::Create(const QString& name, const QString& type_name,
                                                    bool nullable, qint32 maxlength, bool keyfield) {
    TRESTPropertyMetadata p;
    p.FName = name;
    p.FNullable = nullable;
    p.FKeyfield = keyfield;
    if (type_name == QLatin1String("Edm.String"))
        p.FType = maxlength >= 256 ? TRESTFieldType::Memo : TRESTFieldType::String;
    else if (type_name == QLatin1String("Edm.Guid"))
        p.FType = TRESTFieldType::GUID;
    else if (type_name == QLatin1String("Edm.Int32") || type_name == QLatin1String("Edm.Int16")) {
        p.FType = TRESTFieldType::Integer;
        p.FNullable = false;
    } else if (type_name == QLatin1String("Edm.Boolean")) {
        p.FType = TRESTFieldType::Boolean;
        p.FNullable = false;
    } else if (type_name == QLatin1String("Edm.DateTime"))
        p.FType = TRESTFieldType::DateTime;
    else if (type_name == QLatin1String("Edm.Decimal"))
        p.FType = TRESTFieldType::Currency;
    // A type name not listed above, such as "Edm.Double", leaves the kind Unknown. Its text is
    // then not converted: GetEntityJSONData sends an empty string for it, EntityBody sends null.
    return p;
}

const TRESTPropertyMetadata* TRESTEntityMetadata::Property(const QString& name) const {
    auto it = FPropertyMap.constFind(name.toLower());
    // The pointer leads into the map and is valid only until the map changes.
    return it == FPropertyMap.constEnd() ? nullptr : &it.value();
}

// Entities are added to those already held, so a new document needs a new object if the old
// entities are to go.
bool TRESTMetadata::ParseMetadata(const QString& text, QString* error) {
    QXmlStreamReader reader(text);
    TRESTEntityMetadata* current = nullptr;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = reader.name();
            const QXmlStreamAttributes attributes = reader.attributes();
            if (name == QLatin1String("EntityType")) {
                const QString entity = MetadataAttribute(attributes, QLatin1String("Name"));
                FEntities.insert(entity, TRESTEntityMetadata{});
                // This pointer into the hash stays good while the entity is read, because nothing
                // is inserted into FEntities before the next EntityType, which sets it again.
                current = &FEntities[entity];
                current->FEntityName = entity;
            } else if (name == QLatin1String("Property") && current) {
                const QString prop = MetadataAttribute(attributes, QLatin1String("Name"));
                // Only the exact text "false" forbids null; a missing attribute leaves the
                // property nullable.
                const bool nullable = MetadataAttribute(attributes, QLatin1String("Nullable")) != QLatin1String("false");
                bool ok = false;
                qint32 maxlength = MetadataAttribute(attributes, QLatin1String("MaxLength")).toInt(&ok);
                // A missing or non-numeric MaxLength, such as "Max", counts as 0 and so makes a
                // String, not a Memo.
                if (!ok) maxlength = 0;
                const QString key = prop.toLower();
                // A property declared twice keeps its first place in the order while the later
                // declaration replaces its data. A second entry here would make EntityBody handle
                // it twice.
                if (!current->FPropertyMap.contains(key)) current->FPropertyOrder.append(key);
                current->FPropertyMap.insert(
                    key, TRESTPropertyMetadata::Create(prop, MetadataAttribute(attributes, QLatin1String("Type")),
                                                       nullable, maxlength, false));
            } else if (name == QLatin1String("PropertyRef") && current) {
                current->FKeyFields.append(MetadataAttribute(attributes, QLatin1String("Name")));
            }
        } else if (token == QXmlStreamReader::EndElement && reader.name() == QLatin1String("EntityType") &&
                   current) {
            // Keys are flagged at the end of the entity because a PropertyRef may come before the
            // Property it names. A name without a property is ignored.
            for (const QString& keyname : std::as_const(current->FKeyFields)) {
                auto it = current->FPropertyMap.find(keyname.toLower());
                if (it != current->FPropertyMap.end()) it->FKeyfield = true;
            }
            current = nullptr;
        }
    }
    // The loop also ends on an XML error. The entity being read at that point stays in the table,
    // possibly without some properties and without its key flags.
    if (reader.hasError()) {
        if (error) *error = reader.errorString();
        return false;
    }
    return true;
}

const TRESTEntityMetadata* TRESTMetadata::Entity(const QString& entity) const {
    auto it = FEntities.constFind(entity);
    return it == FEntities.constEnd() ? nullptr : &it.value();
}

bool TRESTMetadata::IsMapped(const QString& entity, const QString& fieldname,
                             QString& propertyname) const {
    const TRESTEntityMetadata* meta = Entity(entity);
    const TRESTPropertyMetadata* p = meta ? meta->Property(fieldname) : nullptr;
    if (!p) return false;
    // Gives the server's own spelling, whatever case the caller used; on failure the argument is
    // left untouched.
    propertyname = p->FName;
    return true;
}

TRESTFieldType TRESTMetadata::GetFieldType(const QString& entity, const QString& fieldname) const {
    const TRESTEntityMetadata* meta = Entity(entity);
    const TRESTPropertyMetadata* p = meta ? meta->Property(fieldname) : nullptr;
    return p ? p->FType : TRESTFieldType::String;
}

QJsonValue RESTJsonValue(TRESTFieldType type, const QString& text) {
    switch (type) {
    case TRESTFieldType::String:
    case TRESTFieldType::Memo:
    case TRESTFieldType::Currency: return text;
    case TRESTFieldType::Integer: return RESTIntegerValue(text);
    // Only the exact text "1" is true; "true" or " 1" gives false. UpdateDatasetFromJSON writes
    // "1" and "0" to match.
    case TRESTFieldType::Boolean: return text == QLatin1String("1");
    case TRESTFieldType::DateTime: return DataSetDateToOData(text);
    case TRESTFieldType::GUID: return RESTGUIDValue(text);
    case TRESTFieldType::Unknown: break;
    }
    return QJsonValue(QJsonValue::Null);
}

QJsonValue TRESTMetadata::GetMappedJsonValue(const QString& entity, const QString& propertyname,
                                             const QString& value) const {
    const TRESTEntityMetadata* meta = Entity(entity);
    const TRESTPropertyMetadata* p = meta ? meta->Property(propertyname) : nullptr;
    if (!p || p->FType == TRESTFieldType::Unknown) return QString();
    return RESTJsonValue(p->FType, value);
}

TJsonOrderedObject TRESTMetadata::GetEntityJSONData(const TGenericDataSet& dataset,
                                                    const QString& entity) const {
    TJsonOrderedObject body;
    const TRESTEntityMetadata* meta = Entity(entity);
    if (!meta) return body;
    for (const QString& field : dataset.GetFieldList()) {
        const TRESTPropertyMetadata* p = meta->Property(field);
        // Record fields the entity does not declare are dropped from the body.
        if (!p) continue;
        body.Insert(p->FName, p->FType == TRESTFieldType::Unknown
                                  ? QJsonValue(QString())
                                  : RESTJsonValue(p->FType, dataset.GetField(field)));
    }
    return body;
}

TJsonOrderedObject TRESTMetadata::EntityBody(const TGenericDataSet& dataset,
                                             const TRESTEntityMetadata& meta, bool withaudit) const {
    TJsonOrderedObject body;
    for (const QString& key : meta.FPropertyOrder) {
        const TRESTPropertyMetadata& p = meta.FPropertyMap[key];
        if (!withaudit && kMetadataAuditMembers.contains(p.FName)) continue;
        bool found = false;
        // The flag separates an empty field from an absent one: for a nullable String, empty text
        // is sent as "", while a field the record lacks is sent as null.
        const QString text = dataset.GetField(p.FName, found);
        const QJsonValue value = found ? RESTJsonValue(p.FType, text) : RESTMissingValue(p);
        if (!value.isUndefined()) body.Insert(p.FName, value);
    }
    return body;
}

TJsonOrderedObject TRESTMetadata::GetEntityJSONDataForUpdate(const TGenericDataSet& dataset,
                                                             const QString& entity) const {
    const TRESTEntityMetadata* meta = Entity(entity);
    return meta ? EntityBody(dataset, *meta, false) : TJsonOrderedObject();
}

bool TRESTMetadata::GetFullEntityJSONData(const TGenericDataSet& dataset, const QString& entity,
                                          TJsonOrderedObject& result) const {
    const TRESTEntityMetadata* meta = Entity(entity);
    if (!meta) return false;
    result = EntityBody(dataset, *meta, true);
    return true;
}

void TRESTMetadata::UpdateDatasetFromJSON(const QString& entity, TGenericDataSet& dataset,
                                          const QJsonObject& json) const {
    dataset.SetField(QStringLiteral("__resturi"), json.value(QStringLiteral("__resturi")).toString());
    const TRESTEntityMetadata* meta = Entity(entity);
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == QLatin1String("__resturi") || it.key() == QLatin1String("__metadata")) continue;
        const QJsonValue v = it.value();
        // Null has to be caught before the kinds, otherwise a null Boolean would be stored as "0".
        if (v.isNull()) {
            dataset.SetField(it.key(), QString());
            continue;
        }
        // The lookup ignores case, but the field is stored under the name the JSON uses. Without
        // metadata for it, the value goes through the default branch as plain text.
        const TRESTPropertyMetadata* p = meta ? meta->Property(it.key()) : nullptr;
        const TRESTFieldType type = p ? p->FType : TRESTFieldType::Unknown;
        switch (type) {
        case TRESTFieldType::Boolean:
            // Anything other than a JSON boolean, such as the number 1 or the string "true", is
            // stored as "0".
            dataset.SetField(it.key(), v.toBool() ? QStringLiteral("1") : QStringLiteral("0"));
            break;
        case TRESTFieldType::DateTime: dataset.SetField(it.key(), ODataDateToText(RESTJsonText(v))); break;
        case TRESTFieldType::GUID: {
            const QString text = RESTJsonText(v);
            // A blank GUID is stored as an empty field; other text is kept as the server sent it,
            // with no braces added.
            dataset.SetField(it.key(), text.trimmed().isEmpty() ? QString() : text);
            break;
        }
        default: dataset.SetField(it.key(), RESTJsonText(v)); break;
        }
    }
}

} // namespace qv
