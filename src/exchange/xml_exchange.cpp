/*
 * Reads and writes the participants of an event as XML, with element names and values translated
 * by a map file. The import parses a file into a metadata record and a list of participant
 * records, checks direction and event number, asks before guests are lost and hands the records to
 * the guest list. The export fills the same kinds of records in its constructor and turns them
 * into text later, so its output shows the event as it was at construction. Both classes own the
 * records in their lists and delete them in their destructors.
 */
#include "exchange/xml_exchange.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_dataset.h"
#include "eventdata/guest_list.h"
#include "foundation/checked_file.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/text_helpers.h"
#include "plan/guest.h"

#include <QDateTime>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

namespace qv {

namespace {

const QString kEventIdField = QStringLiteral("EVENT_VeranstaltungId");
const QString kDirectionField = QStringLiteral("EXCHANGE_DIR");
const QString kTimestampField = QStringLiteral("TIMESTAMP");
// The registration code ties a guest to a participant record. The import compares it without
// regard to case; the export leaves out guests that have none.
const QString kCodeField = QStringLiteral("EVENT_AnmeldeCode");
// The largest exchange file that is read (bytes).
constexpr qint64 kMaxExchangeFileSize = 256ll * 1024 * 1024;

QString MapFilePath() { return GetConfigFilePath(QStringLiteral("xmlimport.map")); }

QString ExchangeError(const char* key, const char* def, const QVariantList& args) {
    return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(def)),
                      args);
}

} // namespace

// ---- the map ---------------------------------------------------------------------------------

void TXMLFieldMap::LoadFieldMap(const QString& filename, const QString& prefix) {
    TUTF8IniFile ini(filename);
    const auto load = [&ini](const QString& section, QHash<QString, QString>& map,
                             QList<std::pair<QString, QString>>* lines) {
        for (const QString& line : ini.ReadSectionValues(section)) {
            const qsizetype eq = line.indexOf(u'=');
            // Only the first equals sign splits the line, so "A=b=c" gives the name "A" and the
            // value "b=c". Lines without a sign (eq is -1) or without a name (eq is 0) are
            // skipped.
            if (eq <= 0) continue;
            const QString name = line.left(eq).trimmed();
            const QString value = line.mid(eq + 1).trimmed();
            // A repeated name replaces the earlier value in the hash, whereas the list of lines
            // keeps both, in order.
            map.insert(name.toCaseFolded(), value);
            if (lines != nullptr) lines->append({name, value});
        }
    };
    load(prefix + QStringLiteral("_FIELDS"), FMap, &FFieldLines);
    load(prefix + QStringLiteral("_METADATA"), FMetadataMap, nullptr);
    load(prefix + QStringLiteral("_VALUES"), FValueMap, nullptr);
}

QString TXMLFieldMap::MapValue(const QString& field, const QString& value) const {
    // Field and value are joined before case is folded: field "Status" with value "A" looks up
    // "status.a". A missing entry and an empty one both leave the value as it is.
    const QString mapped = FValueMap.value((field + u'.' + value).toCaseFolded());
    return mapped.isEmpty() ? value : mapped;
}

// ---- import ----------------------------------------------------------------------------------

TQV_XMLImport::TQV_XMLImport() : TQV_XMLImport(MapFilePath()) {}

// The metadata record exists from construction on, because Metadata() dereferences it without a
// check.
TQV_XMLImport::TQV_XMLImport(const QString& mapfile) : FMetadata(std::make_unique<TGenericDataSet>()) {
    FFieldMap.LoadFieldMap(mapfile);
}

TQV_XMLImport::~TQV_XMLImport() { qDeleteAll(FDatasetList); }

bool TQV_XMLImport::ReadExchangeFile(const QString& filename, QString& errormsg) {
    // The results of an earlier read go first, so that they cannot be taken for those of this file
    // when reading fails.
    qDeleteAll(FDatasetList);
    FDatasetList.clear();
    FMetadata = std::make_unique<TGenericDataSet>();
    QByteArray bytes;
    if (!ReadExistingRegularFile(filename, kMaxExchangeFileSize, bytes, errormsg)) return false;
    // The bytes are decoded before parsing; the parser works on characters.
    QXmlStreamReader reader(DecodeUnknownText(bytes));
    // The record that takes the fields: the metadata once its element opens, then the latest
    // participant. It is null at the start and again when the list of participants opens, and
    // elements met while it is null are ignored.
    TGenericDataSet* current = nullptr;
    QString key;
    QString text;
    int fields = 0;
    // Refusals after the file has been loaded go through here. The records read so far are freed
    // and the metadata is replaced, so the caller is not left with half a file.
    const auto fail = [&](const QString& reason) {
        errormsg = ExchangeError("EXCHANGE_FILE_REFUSED", "%s cannot be imported (line %d, column %d): %s",
                                 {QFileInfo(filename).fileName(), int(reader.lineNumber()),
                                  int(reader.columnNumber()), reason});
        qDeleteAll(FDatasetList);
        FDatasetList.clear();
        FMetadata = std::make_unique<TGenericDataSet>();
        return false;
    };
    bool root = false;
    while (!reader.atEnd()) {
        reader.readNext();
        switch (reader.tokenType()) {
        case QXmlStreamReader::DTD:
            // Entity declarations would let a small file expand without end.
            return fail(ExchangeError("EXCHANGE_FILE_DTD", "a document type declaration is not allowed", {}));
        case QXmlStreamReader::StartElement: {
            const QString name = reader.name().toString();
            // The first element has to be the root. It only sets the flag; the record elements are
            // recognized by name from then on, at whatever depth they stand.
            if (!root) {
                if (name != QLatin1String("Austauschdaten"))
                    return fail(ExchangeError("EXCHANGE_FILE_ROOT", "the root element is %s, not Austauschdaten",
                                              {name}));
                root = true;
                break;
            }
            if (name == QLatin1String("Metadaten")) {
                current = FMetadata.get();
                fields = 0;
            } else if (name == QLatin1String("Beteiligte")) {
                current = nullptr;
            } else if (name == QLatin1String("Beteiligter")) {
                // The list owns the record from the moment it is made, so a refusal further down
                // the file frees it too.
                FDatasetList.append(new TGuestDataset());
                current = FDatasetList.last();
                fields = 0;
            } else if (current != nullptr) {
                // The count restarts with each record and includes elements the map does not know:
                // the 1000th still passes, the 1001st is refused.
                if (++fields > kMaxExchangeParticipantFields)
                    return fail(ExchangeError("EXCHANGE_FILE_FIELDS", "a participant holds more than %d fields",
                                              {kMaxExchangeParticipantFields}));
                // Metadata and participant elements share this lookup, so both need entries in the
                // fields section of the map. An unknown name gives an empty key, and the element's
                // text is then dropped.
                key = FFieldMap.GetMappedFieldName(name);
            }
            text.clear();
            break;
        }
        case QXmlStreamReader::Characters:
            // An element's text may arrive in several pieces (plain text and CDATA sections);
            // it is stored whole when the element ends.
            if (current != nullptr && !key.isEmpty()) text.append(reader.text());
            break;
        case QXmlStreamReader::EndElement:
            // A blank element sets nothing, so it does not put an empty value into the record.
            if (current != nullptr && !key.isEmpty() && !text.trimmed().isEmpty())
                current->SetField(key, FFieldMap.MapValue(key, text).trimmed());
            // Without a key, the line breaks between elements and any text that follows a nested
            // element are not collected.
            key.clear();
            text.clear();
            break;
        default:
            break;
        }
    }
    // The loop also ends at a parse error, for instance in a file that was cut off, so the error
    // has to be asked for here.
    if (reader.hasError()) return fail(reader.errorString());
    if (!root) return fail(ExchangeError("EXCHANGE_FILE_ROOT", "the root element is %s, not Austauschdaten", {QString()}));
    return true;
}

bool TQV_XMLImport::ImportEventXML(const QString& filename, TQV_Event* event) {
    if (event == nullptr || !QFileInfo::exists(filename)) return false;
    QString error;
    if (!ReadExchangeFile(filename, error)) {
        ShowErrorFmt(QStringLiteral("QV_EVENT_EXCHANGEFILE_UNREADABLE"), {error});
        return false;
    }
    // The export writes the opposite direction into this field.
    if (FMetadata->GetField(kDirectionField) != QLatin1String("EVENT_nach_Quorvel")) {
        ShowErrorFmt(QStringLiteral("QV_EVENT_EXCHANGEFILE_WRONG_FORMAT"));
        return false;
    }
    const QString fileEvent = FMetadata->GetField(kEventIdField);
    const QString ownEvent = event->GetField(kEventIdField);
    // An event without a number accepts a file of any event and takes over its number at the end;
    // an event that has one needs an exact match.
    if (!ownEvent.isEmpty() && ownEvent != fileEvent) {
        ShowErrorFmt(QStringLiteral("QV_EVENT_EVENTID_MISMATCH"), {fileEvent, ownEvent});
        return false;
    }
    // Guests whose registration code the file does not carry leave the event: ask first.
    QSet<QString> codes;
    for (const TGenericDataSet* p : FDatasetList) {
        const QString code = p->GetField(kCodeField);
        if (!code.isEmpty()) codes.insert(code.toCaseFolded());
    }
    int removed = 0;
    TGuestList* guests = event->GuestList();
    // Guests without a code are not counted. With the codes "A1" and "B2" in the file and guests
    // with "a1", "C3" and no code, removed becomes 1, for "C3".
    for (qint32 i = 0; i < guests->Count(); ++i) {
        const QString code = guests->GetGuest(i)->FGuestData->GetField(kCodeField);
        if (!code.isEmpty() && !codes.contains(code.toCaseFolded())) ++removed;
    }
    if (removed > 0 && !codes.isEmpty() &&
        AskYesNo(QStringLiteral("QV_EVENT_EXCHANGE_REMOVES"), {removed}, 1) != mrYes)
        return false;
    // Up to here the event is only read. Its number is set after the guest list has taken the
    // records, so a failed import does not tie the event to the file.
    if (!guests->ImportDatasets(FDatasetList, error)) {
        ShowErrorFmt(QStringLiteral("QV_EVENT_EXCHANGEFILE_UNREADABLE"), {error});
        return false;
    }
    event->SetField(kEventIdField, fileEvent);
    // An event kept on the server takes the registration system's number there too.
    MarkServerObjectModified(event);
    // The number reported is that of distinct codes: two participants with the same code count
    // once, those without a code not at all.
    ShowInformationFmt(QStringLiteral("QV_EVENT_EXCHANGE_IMPORTED"), {fileEvent, int(codes.size())});
    return true;
}

// ---- export ----------------------------------------------------------------------------------

TQV_XMLExport::TQV_XMLExport(TQV_Event* event) : TQV_XMLExport(event, MapFilePath()) {}

TQV_XMLExport::TQV_XMLExport(TQV_Event* event, const QString& mapfile)
    : FMetadata(std::make_unique<TGenericDataSet>()) {
    // The map has to be loaded before Collect runs, which fills one field of each record for every
    // line of the map.
    FFieldMap.LoadFieldMap(mapfile);
    Collect(event);
}

TQV_XMLExport::~TQV_XMLExport() { qDeleteAll(FDatasetList); }

void TQV_XMLExport::Collect(TQV_Event* event) {
    FMetadata->SetField(kDirectionField, QStringLiteral("Quorvel_nach_EVENT"));
    FMetadata->SetField(kTimestampField,
                        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    // Without an event the export still has its direction and timestamp, but no participants.
    if (event == nullptr) return;
    FMetadata->SetField(kEventIdField, event->GetField(kEventIdField));
    TGuestList* guests = event->GuestList();
    for (qint32 i = 0; i < guests->Count(); ++i) {
        const TQV_Guest* guest = guests->GetGuest(i);
        if (guest->FGuestData->GetField(kCodeField).isEmpty()) continue;
        auto* record = new TGenericDataSet();
        record->Assign(guest->FGuestData.get());
        // The record starts as a copy of the guest's stored data; the mapped fields are then
        // overwritten with what the guest itself answers for them.
        for (const auto& [field, element] : FFieldMap.FieldLines()) {
            Q_UNUSED(element);
            record->SetField(field, guest->GetFieldValue(field));
        }
        FDatasetList.append(record);
    }
}

QByteArray TQV_XMLExport::ExportText() const {
    QByteArray out("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Austauschdaten>\r\n  <Metadaten>\r\n");
    // Each of these three fields needs an entry in the metadata section of the map, since the
    // mapped name becomes the element's name.
    for (const QString& name : {kTimestampField, kEventIdField, kDirectionField}) {
        const QByteArray element = XMLEscapeUTF8(FFieldMap.GetMappedMetadataFieldName(name));
        out += "    <" + element + '>' + XMLEscapeUTF8(FMetadata->GetField(name)) + "</" + element + ">\r\n";
    }
    out += "  </Metadaten>\r\n  <Beteiligte>\r\n";
    for (const TGenericDataSet* record : FDatasetList) {
        out += "    <Beteiligter>\r\n";
        // The map file sets which elements are written and in what order: a line "Name=Nachname"
        // puts the field Name into an element Nachname. Every participant gets all of them, as a
        // field without a value is written as an empty element.
        for (const auto& [field, elementName] : FFieldMap.FieldLines()) {
            const QByteArray element = XMLEscapeUTF8(elementName);
            const QString value = record->GetField(field);
            // An empty value bypasses the value map. Others are mapped first and escaped
            // afterwards, so the map file holds plain text without XML escapes.
            if (value.isEmpty())
                out += "      <" + element + " />\r\n";
            else
                out += "      <" + element + '>' + XMLEscapeUTF8(FFieldMap.MapValue(field, value)) + "</" +
                       element + ">\r\n";
        }
        out += "    </Beteiligter>\r\n";
    }
    out += "  </Beteiligte>\r\n</Austauschdaten>\r\n";
    return out;
}

bool TQV_XMLExport::ExportEventXML(const QString& filename, QString& errormsg) const {
    TCheckedSaveFile file(filename);
    // The steps run in this order and stop at the first failure, whose reason is then read from
    // the file object. Commit comes last, once the whole text has been written.
    if (!file.Open() || !file.Write(ExportText()) || !file.Commit()) {
        errormsg = file.ErrorString();
        return false;
    }
    return true;
}

} // namespace qv
