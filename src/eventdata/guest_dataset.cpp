/*
 * Answers reads of a guest's fields from two sources: values stored by the base class and values
 * worked out at the moment of the call. A read tries the computed names first and falls back to
 * the base class, so a stored text under a link field's name stays hidden. The link texts come
 * from the relation list of the current event, not from the record, and so change with the
 * relations. Assign copies a record and then reports the derived fields it lacks. The catalogue at
 * the end turns configuration lines into typed field items.
 */
#include "eventdata/guest_dataset.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_relation.h"
#include "eventdata/name_analysis.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"

#include <QIODevice>

namespace qv {

namespace {
const QString kGuestAddressFields =
    QStringLiteral("FIRSTNAME,SURNAME,SYMNAME,CITY,COUNTRY,PHONE,EMAIL");

// The relation list the record's links are read from: the current event's.
const TGuestRelationList* GuestDatasetRelations() {
    IQVDataServices* services = GetDataServices();
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    return event != nullptr ? event->GuestRelationList() : nullptr;
}

void WriteGuestDataLine(QIODevice& file, const char* line) {
    const QByteArray bytes(line);
    // A short write counts as a failure too, so a truncated record ends in EInOutError instead of
    // passing unnoticed.
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write record: %1").arg(file.errorString()));
}
} // namespace

TGuestDataset::TGuestDataset(const QString& guestdata) {
    if (!guestdata.isEmpty()) SetDataSet(kGuestAddressFields, guestdata);
}

std::unique_ptr<TGuestDataset> TGuestDataset::CreateImport(const QString& guestdata,
                                                           const QStringList& columns,
                                                           QChar colsep) {
    return CreateImportRecord<TGuestDataset>(guestdata, columns, colsep);
}

std::unique_ptr<TGuestDataset> TGuestDataset::CreateDataset(const TGenericDataSet* dataset) {
    auto record = std::make_unique<TGuestDataset>();
    // A null dataset gives an empty record, because Assign returns at once for it.
    record->Assign(dataset);
    return record;
}

QString TGuestDataset::DsetFieldToFieldName(const QString& fieldname) const {
    // This mapping and the one in FieldToDsetFieldName are inverses; change both together, or a
    // field read under one name is written back under another.
    if (fieldname.compare(QLatin1String("FK_image_ID"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("IMAGE");
    return TGenericDataSet::DsetFieldToFieldName(fieldname);
}

QString TGuestDataset::FieldToDsetFieldName(const QString& fieldname) const {
    if (fieldname.compare(QLatin1String("IMAGE"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("FK_image_ID");
    return TGenericDataSet::FieldToDsetFieldName(fieldname);
}

namespace {
const QStringList& LinkFieldNames() {
    static const QStringList names{QStringLiteral("ESCORT"), QStringLiteral("ESCORTLINK"),
                                   QStringLiteral("GUESTLINKS"), QStringLiteral("ESCORTLINKS")};
    return names;
}
} // namespace

bool TGuestDataset::IsLinkField(QStringView fieldname) {
    // Letter case is ignored here, while ComputedField compares exactly: "escort" counts as a link
    // field, but GetField("escort") looks for a stored value.
    for (const QString& name : LinkFieldNames())
        if (fieldname.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList TGuestDataset::GetFieldList() const {
    QStringList names = TGenericDataSet::GetFieldList();
    // The link fields once each and last, in this order, also where the record stores them
    // too: a record read back from a file lists its fields as written.
    names.removeIf([](const QString& name) { return LinkFieldNames().contains(name); });
    // Stored FIRSTNAME, ESCORT, CITY thus become FIRSTNAME, CITY, ESCORT, ESCORTLINK, GUESTLINKS,
    // ESCORTLINKS.
    names << LinkFieldNames();
    return names;
}

// True means that the name was handled here, even when the value is empty; on false, value is
// untouched and the caller asks the base class. FULL_ADDRESS is left to the callers, since its
// separator depends on the overload.
bool TGuestDataset::ComputedField(const QString& fieldname, QString& value) const {
    if (fieldname == QLatin1String("GENDER_BY_FIRSTNAME")) {
        value = NameAnalysis().DetermineGender(GetStoredField(QStringLiteral("FIRSTNAME")));
        return true;
    }
    const bool escort = fieldname == QLatin1String("ESCORT");
    const bool escortlink = fieldname == QLatin1String("ESCORTLINK");
    if (!escort && !escortlink && fieldname != QLatin1String("ESCORTLINKS") &&
        fieldname != QLatin1String("GUESTLINKS"))
        return false;
    const TGuestRelationList* relations = GuestDatasetRelations();
    value.clear();
    // Without an event the link fields are empty but still count as computed, so callers do not
    // fall back to a stored text.
    if (relations == nullptr) return true;
    if (escortlink) {
        // The escort's key with ":L5" whatever the relation's preference: the preference
        // itself lives in the relation (the event file's relation section keeps it).
        value = relations->GetRelationsAsString(EGUID(), QStringLiteral("ESCORT"));
        // An empty text stays empty, so a guest without an escort does not get a bare ":L5".
        if (!value.isEmpty()) value += QStringLiteral(":L5");
        return true;
    }
    value = relations->GetRelationsAsString(EGUID(), fieldname);
    return true;
}

QString TGuestDataset::FullAddress(const QString& separator) const {
    const QString street = GetStoredField(QStringLiteral("STREET"));
    const QString zip = GetStoredField(QStringLiteral("ZIPCODE"));
    const QString city = GetStoredField(QStringLiteral("CITY"));
    const QString country = GetStoredField(QStringLiteral("COUNTRY"));
    // Trimming after each join keeps a missing part from leaving a stray blank: no street, "53111"
    // and "Bonn" give "53111 Bonn", and then the separator and the country follow.
    const QString line = (street + QLatin1Char(' ') + zip).trimmed();
    return ((line + QLatin1Char(' ') + city).trimmed() + separator + country).trimmed();
}

QString TGuestDataset::GetField(const QString& fieldname) const {
    if (fieldname == QLatin1String("FULL_ADDRESS")) return FullAddress(QStringLiteral(" "));
    QString value;
    if (ComputedField(fieldname, value)) return value;
    return TGenericDataSet::GetField(fieldname);
}

QString TGuestDataset::GetField(const QString& fieldname, bool& bfound) const {
    QString value;
    if (ComputedField(fieldname, value)) return value;
    return TGenericDataSet::GetField(fieldname, bfound);
}

QString TGuestDataset::GetField(const QString& fieldname, const QString& def) const {
    if (fieldname == QLatin1String("FULL_ADDRESS")) return FullAddress(QStringLiteral(", "));
    QString value;
    // The default does not apply to computed fields: an empty link text comes back empty, not as
    // def.
    if (ComputedField(fieldname, value)) return value;
    return TGenericDataSet::GetField(fieldname, def);
}

QString TGuestDataset::GetStoredField(const QString& fieldname) const {
    // The qualified call bypasses the overrides above, so even a link field's name gives what the
    // record holds.
    return TGenericDataSet::GetField(fieldname);
}

void TGuestDataset::Assign(const TGenericDataSet* dataset) {
    if (dataset == nullptr || dataset == this) return;
    TGenericDataSet::Assign(dataset);
    // Without a handler there is nobody to tell, and the copy is complete at this point.
    if (!OnDataChange()) return;
    static const char* const kDerived[] = {"MENUE",       "DRINK",      "ESCORTLINK",
                                           "ESCORTLINKS", "GUESTLINKS", "GROUPID"};
    for (const char* name : kDerived) {
        const QString field = QLatin1String(name);
        if (ContainsField(field)) continue;
        // Each call gets a fresh string, so nothing a handler might put into it carries over to
        // the next field.
        QString empty;
        OnDataChange()(field, QString(), empty);
    }
}

void TGuestDataset::writexml(QIODevice& file) const {
    WriteGuestDataLine(file, "<guest-data>\n");
    TGenericDataSet::writexml(file);
    WriteGuestDataLine(file, "</guest-data>\n");
}

// ---- TGuestDatasetFields --------------------------------------------------------------------

void TGuestDatasetFields::Initialize(TCustomIniFile& config) {
    for (const QString& line : config.ReadSectionValues(FSection)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines without "=" (-1) and lines with nothing before it (0). Only the first "="
        // splits: "CITY = A=B" gives the id "CITY" and the type "A=B".
        if (eq <= 0) continue;
        if (TFieldItem* item = FFields.addField(line.left(eq).trimmed()))
            item->SetTypeInfo(line.mid(eq + 1).trimmed());
    }
}

QString TGuestDatasetFields::GetFieldNames() const {
    return FFields.FieldNames();
}

TFieldItem* TGuestDatasetFields::GetField(const QString& fieldid) const {
    return FFields.GetByName(fieldid);
}

} // namespace qv
