#pragma once

#include "eventdata/db_row.h"
#include "eventdata/field_list.h"
#include "foundation/date_time.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QIODevice;
class QXmlStreamReader;

namespace qv {

class TGenericDataSet;

// Who must know when a record goes (a form that edits it, wherever the record is freed from):
// the record tells each of its watches once, from its destructor, after the record's own
// parts are gone. The watch then names no record; `gone` must not touch the record.
class TRecordWatch {
public:
    TRecordWatch() = default;
    ~TRecordWatch();
    TRecordWatch(const TRecordWatch&) = delete;
    TRecordWatch& operator=(const TRecordWatch&) = delete;

    // Watches the record (nullptr: none) instead of the one watched so far.
    void Watch(const TGenericDataSet* record, std::function<void()> gone);
    // The record watched; null once it went.
    const TGenericDataSet* Record() const { return FRecord; }

private:
    friend class TGenericDataSet;
    void Release();
    const TGenericDataSet* FRecord = nullptr;
    std::function<void()> FGone;
};

// Change event of a record: the field, its old value and a copy of the new value (changing
// the copy changes nothing that is stored).
using TDataChangeEvent =
    std::function<void(const QString& field, const QString& oldvalue, QString& newvalue)>;

// The one record type of the program: a GUID key, an optional server URI, an ordered list of
// named text fields and a change event. Field names compare without regard to case, values
// exactly; an empty value is never stored, so absent and empty are the same for every reader.
// All readers and writers go through the virtual field operations, so a computed field of a
// subclass is seen by all of them.
class TGenericDataSet {
public:
    TGenericDataSet();
    virtual ~TGenericDataSet();
    TGenericDataSet(const TGenericDataSet&) = delete;
    TGenericDataSet& operator=(const TGenericDataSet&) = delete;

    // Key, server URI and change event.
    QUuid EGUID() const { return GetEGUID(); }
    void SetEGUID(const QUuid& guid) { FGuid = guid; }
    const QString& ERESTURI() const { return FRESTURI; }
    void SetERESTURI(const QString& uri) { FRESTURI = uri; }
    const TDataChangeEvent& OnDataChange() const { return FonDataChange; }
    void SetOnDataChange(TDataChangeEvent handler) { FonDataChange = std::move(handler); }

    // Names of a data source (server properties, database columns, JSON members) to record
    // names and back; the base maps every name to itself.
    virtual QString DsetFieldToFieldName(const QString& fieldname) const;
    virtual QString FieldToDsetFieldName(const QString& fieldname) const;

    virtual QUuid GetEGUID() const;
    virtual QStringList GetFieldList() const;
    virtual QString GetField(const QString& fieldname) const;
    virtual QString GetField(const QString& fieldname, bool& bfound) const;
    virtual QString GetField(const QString& fieldname, const QString& def) const;
    // Stores a changed value and raises the change event; false when the value is unchanged.
    virtual bool SetField(const QString& fieldname, const QString& value);
    // What SetField of this class does, by a name whose hash is worked out already (a reader
    // that stores the same names in many records). Not virtual: for records of classes that
    // keep SetField as it is.
    bool SetField(const TFieldKey& key, const QString& value);
    // Stores an imported value: "NAME" is split into "FIRSTNAME" and "SURNAME"; other values
    // pass through the import value map "IMP_IMPORTMAP_<field>" of the import settings.
    virtual bool SetField_Import(const QString& fieldname, const QString& value);
    // Stores without change test and without event.
    virtual void SetFieldInternal(const QString& fieldname, const QString& value);
    virtual bool SetDsetField(const QString& fieldname, const QString& value);
    virtual QString GetDsetField(const QString& fieldname) const;
    virtual QString GetDsetField(const QString& fieldname, bool& bfound) const;
    virtual QString GetDsetField(const QString& fieldname, const QString& def) const;
    virtual qint32 GetFieldAsInteger(const QString& fieldname, qint32 def) const;
    virtual float GetFieldAsFloat(const QString& fieldname, float def) const;
    virtual bool GetFieldAsBoolean(const QString& fieldname, bool def) const;
    virtual QUuid GetFieldAsGuid(const QString& fieldname) const;
    // Removes all fields; key, URI and event stay.
    virtual void Clear();
    // Copies the fields of another record (own fields removed first); nullptr does nothing.
    virtual void Assign(const TGenericDataSet* dataset);
    // Fields from the columns of a database row, without clearing first.
    virtual void Assign(const TDBRow& dbdataset);
    // Fields from the members of a server JSON object, after Clear.
    virtual void Assign(const QJsonObject& jsonvalue);
    // An object goes to Assign(QJsonObject); any other value is ignored.
    virtual void Assign(const QJsonValue& json);
    // Copies the fields of another record whose names begin with prefix (case ignored).
    virtual void UpdateFrom(const TGenericDataSet* dataset, const QString& prefix);
    // One element line per field; throws EInOutError when the device fails.
    virtual void writexml(QIODevice& file) const;

    bool ContainsField(const QString& fieldname) const;
    // The fields the record stores, each as its name and value, in their order: no field a
    // subclass works out.
    QList<std::pair<QString, QString>> StoredFields() const;
    bool IsEmpty() const;
    qsizetype FieldCount() const { return FDataSet.Count(); }
    // The name a stored field has (its letter case as stored); empty when there is none.
    QString StoredFieldName(const QString& fieldname) const;
    // Room for n stored fields in all (see TFieldList::Reserve).
    void ReserveFields(qsizetype n) { FDataSet.Reserve(n); }
    // Deletes the field, without event.
    void RemoveField(const QString& fieldname);

    void SetFieldAsInteger(const QString& fieldname, qint32 value);
    void SetFieldAsBoolean(const QString& fieldname, bool value);
    void SetFieldAsGuid(const QString& fieldname, const QUuid& guid);
    // ISO 8601 UTC text with milliseconds, as 2024-05-17T18:30:00.000Z. Raises EConvertError
    // for a value that is no valid date-time.
    void SetFieldAsDateTime(const QString& fieldname, TDateTime value);
    TDateTime GetFieldAsDate(const QString& fieldname) const;
    // Always 0: no caller reads a time through it.
    TDateTime GetFieldAsTime(const QString& fieldname) const;

    bool GetDsetFieldAsBoolean(const QString& fieldname, bool def) const;
    TDateTime GetDsetFieldAsDate(const QString& fieldname) const;
    float GetDsetFieldAsFloat(const QString& fieldname, float def) const;
    QUuid GetDsetFieldAsGUID(const QString& fieldname) const;
    qint32 GetDsetFieldAsInteger(const QString& fieldname, qint32 def) const;
    TDateTime GetDsetFieldAsTIme(const QString& fieldname) const;

    // The field as a server literal for a column type: the text for string and 32-bit integer
    // columns, the OData GUID literal for GUID columns, empty text otherwise.
    QString GetFieldAsREST(const QString& name, TDBFieldType fieldtype) const;
    // The field as a column value: text, 32-bit integer (default 0) or the 16 GUID bytes in
    // memory order; an invalid variant for other types.
    QVariant GetFieldAsVariant(const QString& name, TDBFieldType fieldtype) const;

    // Both comma texts: SetField of the name and value at each position both have.
    void SetDataSet(const QString& fieldnames, const QString& data);
    // One delimited line stored under the column names (blank names skipped) as imported values.
    void SetDataSet(const QString& guestdata, const QStringList& columns, QChar colsep);
    // Comma text of the values of the named fields, empty values included.
    QString GetDataSet(const QString& fieldnames) const;
    QString MakeKeyFromFields(const QStringList& fieldnames) const;

    // The element lines of the fields whose names begin with prefix (case ignored), skipping
    // names that begin with "_".
    void writexmlFilter(QIODevice& file, const QString& prefix) const;
    // Reads the field elements inside the element at which the reader stands (its start tag
    // just read) up to that element's end tag, each through SetField. False on an XML error.
    bool ReadXMLFields(QXmlStreamReader& reader);

    // Stores the keys of a section of the defaults ini; a key ending in "$" names the field
    // without the "$" and has its comma list translated.
    void LoadDefaults(const QString& dsetname);

    // Fields kept in an ini section, by the map in "Save Maps" of the program configuration
    // (items "field=key"; an empty key is the field's name). Ini is any object with
    // ReadString(section, key, default) and WriteString(section, key, value); saving ends with
    // its UpdateFile() when it has one.
    template <class Ini> void LoadMappedEntries(Ini& inifile, const QString& section);
    template <class Ini> void SaveMappedEntries(Ini& inifile, const QString& section) const;

    // The value of an expression: "" or "#..." empty, "$..." translated, "=count(...)" and
    // "=concat(...)" functions, "@path[index]" field references, anything else itself.
    QString Evaluate(const QString& value) const;

    // The JSON object of the fields that the server metadata maps onto properties of entity.
    QJsonObject GetJSONValue(const QString& entity) const;

    // Changes whenever a stored field changes (TFieldList::Stamp): what was worked out from
    // the stored fields holds while it is the same.
    quint64 FieldStamp() const { return FDataSet.Stamp(); }

private:
    friend class TRecordWatch;
    struct TMappedEntry {
        QString FieldName;
        QString Key;
    };
    static QList<TMappedEntry> MappedEntries(const QString& section);
    void WriteFieldLines(QIODevice& file, const QString* prefix) const;
    QString EvaluateFunction(const QString& value) const;

    QUuid FGuid;
    QString FRESTURI;
    TDataChangeEvent FonDataChange;
    TFieldList FDataSet;
    // The watches of the record; made for the first one.
    mutable std::unique_ptr<std::vector<TRecordWatch*>> FWatches;
};

// Joins the non-empty values of a list of fields with line breaks (carriage return and line
// feed); a guest's custom display value is built with it.
class TFieldValueBuilder {
public:
    // fieldnames: comma text.
    explicit TFieldValueBuilder(const QString& fieldnames);
    QString GetFormattedValue(const TGenericDataSet& record) const;
    const QStringList& FieldNames() const { return FFieldNames; }

private:
    QStringList FFieldNames;
};

template <class Ini> void TGenericDataSet::LoadMappedEntries(Ini& inifile, const QString& section) {
    static const QString kNotSet = QStringLiteral("<value not set>");
    for (const TMappedEntry& entry : MappedEntries(section)) {
        const QString value = inifile.ReadString(section, entry.Key, kNotSet);
        if (value != kNotSet) SetField(entry.FieldName, value);
    }
}

template <class Ini>
void TGenericDataSet::SaveMappedEntries(Ini& inifile, const QString& section) const {
    for (const TMappedEntry& entry : MappedEntries(section)) {
        bool found = false;
        const QString value = GetField(entry.FieldName, found);
        inifile.WriteString(section, entry.Key, found ? value : QString());
    }
    // The end of a settings save: the collected changes go to disk together.
    if constexpr (requires { inifile.UpdateFile(); }) inifile.UpdateFile();
}

// A new record of type T filled from one delimited line of an import, by the column names.
template <class T>
std::unique_ptr<T> CreateImportRecord(const QString& data, const QStringList& columns, QChar colsep) {
    auto record = std::make_unique<T>();
    record->SetDataSet(data, columns, colsep);
    return record;
}

} // namespace qv
