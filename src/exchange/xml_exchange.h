#pragma once

// Guest lists exchanged with the event registration system as XML files: participants read
// into the event as guests (matched by registration code), and the event's registered guests
// written out. Element names and single values are translated through "xmlimport.map".

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace qv {

class TGenericDataSet;
class TQV_Event;

// The most fields one participant may hold; a file with more is refused.
inline constexpr int kMaxExchangeParticipantFields = 1000;

// One direction of the map file: field names and values, names compared without case.
class TXMLFieldMap {
public:
    // Reads the sections <prefix>_FIELDS, <prefix>_METADATA and <prefix>_VALUES.
    void LoadFieldMap(const QString& filename, const QString& prefix);
    QString GetMappedFieldName(const QString& name) const { return FMap.value(name.toCaseFolded()); }
    QString GetMappedMetadataFieldName(const QString& name) const {
        return FMetadataMap.value(name.toCaseFolded());
    }
    // The entry "field.value" of the value map when it is not empty; else the value.
    QString MapValue(const QString& field, const QString& value) const;
    // The lines of the fields section in file order: (name, value).
    const QList<std::pair<QString, QString>>& FieldLines() const { return FFieldLines; }

private:
    QHash<QString, QString> FMap;
    QHash<QString, QString> FMetadataMap;
    QHash<QString, QString> FValueMap;
    QList<std::pair<QString, QString>> FFieldLines;
};

class TXMLImportFieldMap : public TXMLFieldMap {
public:
    void LoadFieldMap(const QString& filename) { TXMLFieldMap::LoadFieldMap(filename, QStringLiteral("IMPORT")); }
};

class TXMLExportFieldMap : public TXMLFieldMap {
public:
    void LoadFieldMap(const QString& filename) { TXMLFieldMap::LoadFieldMap(filename, QStringLiteral("EXPORT")); }
};

// The import of one exchange file.
class TQV_XMLImport {
public:
    // Loads the program's "xmlimport.map".
    TQV_XMLImport();
    explicit TQV_XMLImport(const QString& mapfile);
    ~TQV_XMLImport();

    // Reads the file; false with the reason (the file's line and column for a fault) when it is
    // no exchange file this program reads: not well-formed, a document type declaration, another
    // root element, more than kMaxExchangeParticipantFields fields in one participant.
    bool ReadExchangeFile(const QString& filename, QString& errormsg);
    // Imports the file into the event: refused with a message when the file comes from this
    // program or names another event; asks before guests would be removed. A missing file
    // does nothing. True when the guest list was brought in line with the file.
    bool ImportEventXML(const QString& filename, TQV_Event* event);

    const TGenericDataSet& Metadata() const { return *FMetadata; }
    const QList<TGenericDataSet*>& Participants() const { return FDatasetList; }

private:
    TXMLImportFieldMap FFieldMap;
    std::unique_ptr<TGenericDataSet> FMetadata;
    QList<TGenericDataSet*> FDatasetList;
};

// The export of the event's registered guests.
class TQV_XMLExport {
public:
    // Collects metadata and participants of the event; the program's "xmlimport.map".
    explicit TQV_XMLExport(TQV_Event* event);
    TQV_XMLExport(TQV_Event* event, const QString& mapfile);
    ~TQV_XMLExport();

    // The file's content (UTF-8 with byte-order mark, CR LF lines).
    QByteArray ExportText() const;
    // Writes the file whole or not at all; false with the reason.
    bool ExportEventXML(const QString& filename, QString& errormsg) const;

private:
    void Collect(TQV_Event* event);

    TXMLExportFieldMap FFieldMap;
    std::unique_ptr<TGenericDataSet> FMetadata;
    QList<TGenericDataSet*> FDatasetList;
};

} // namespace qv
