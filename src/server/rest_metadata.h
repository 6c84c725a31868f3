#pragma once

// The server's entity metadata (its "$metadata" document) and the rules by which the text
// fields of a record become the JSON members of an entity and back.

#include "eventdata/data_services.h"
#include "server/json_writer.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace qv {

class TGenericDataSet;

enum class TRESTFieldType { Unknown, String, Memo, Integer, Boolean, Currency, DateTime, GUID };

struct TRESTPropertyMetadata {
    QString FName;
    TRESTFieldType FType = TRESTFieldType::Unknown;
    bool FNullable = true;
    bool FKeyfield = false;

    // The kind from the metadata's type name (compared exactly); MaxLength only tells a string
    // (below 256) from a memo. Integers and booleans are never nullable.
    static TRESTPropertyMetadata Create(const QString& name, const QString& type_name,
                                        bool nullable, qint32 maxlength, bool keyfield);
};

struct TRESTEntityMetadata {
    QString FEntityName;
    // Lower-case property name to property, and the lower-case names in document order.
    QHash<QString, TRESTPropertyMetadata> FPropertyMap;
    QStringList FPropertyOrder;
    QStringList FKeyFields;

    const TRESTPropertyMetadata* Property(const QString& name) const;
};

class TRESTMetadata : public IQVEntityMetadata {
public:
    // Reads a "$metadata" document; elements other than entity types, properties and key
    // references are skipped. Returns false (keeping what was read) on malformed XML.
    bool ParseMetadata(const QString& text, QString* error = nullptr);

    const TRESTEntityMetadata* Entity(const QString& entity) const;
    bool IsEmpty() const { return FEntities.isEmpty(); }

    bool IsMapped(const QString& entity, const QString& fieldname,
                  QString& propertyname) const override;
    // String for an unknown entity or property.
    TRESTFieldType GetFieldType(const QString& entity, const QString& fieldname) const;
    // The value by the present-value rule; the empty string for an unknown entity, property or
    // kind.
    QJsonValue GetMappedJsonValue(const QString& entity, const QString& propertyname,
                                  const QString& value) const override;

    // Body of a POST: one member per record field that is a property, in the record's order.
    TJsonOrderedObject GetEntityJSONData(const TGenericDataSet& dataset, const QString& entity) const;
    // Body of a PUT: every property but the four audit members; fields the record lacks by the
    // missing-value rule.
    TJsonOrderedObject GetEntityJSONDataForUpdate(const TGenericDataSet& dataset,
                                                  const QString& entity) const;
    // As the PUT body, with the audit members; false when the entity is unknown.
    bool GetFullEntityJSONData(const TGenericDataSet& dataset, const QString& entity,
                               TJsonOrderedObject& result) const;
    // Copies a server entity object into a record: "__resturi" first, then each member by the
    // kind of its property (null removes the field).
    void UpdateDatasetFromJSON(const QString& entity, TGenericDataSet& dataset,
                               const QJsonObject& json) const;

private:
    TJsonOrderedObject EntityBody(const TGenericDataSet& dataset, const TRESTEntityMetadata& meta,
                                  bool withaudit) const;

    QHash<QString, TRESTEntityMetadata> FEntities;
};

// A JSON value from a field's text by the property's kind (the present-value rule).
QJsonValue RESTJsonValue(TRESTFieldType type, const QString& text);

} // namespace qv
