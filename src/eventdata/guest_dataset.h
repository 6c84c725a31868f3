#pragma once

// The guest record behind every guest, with its computed link, address and gender fields, and
// the catalogue of guest fields and their data types.

#include "eventdata/field_items.h"
#include "eventdata/generic_data_set.h"

#include <QString>
#include <QStringList>

namespace qv {

class TCustomIniFile;

class TGuestDataset : public TGenericDataSet {
public:
    TGuestDataset() = default;
    // Filled by position from comma text with FIRSTNAME, SURNAME, SYMNAME, CITY, COUNTRY,
    // PHONE and EMAIL; empty text gives an empty record.
    explicit TGuestDataset(const QString& guestdata);
    // Filled from one delimited line with the given columns.
    static std::unique_ptr<TGuestDataset> CreateImport(const QString& guestdata,
                                                       const QStringList& columns, QChar colsep);
    // A copy of `dataset`.
    static std::unique_ptr<TGuestDataset> CreateDataset(const TGenericDataSet* dataset);

    // "FK_image_ID" is read as "IMAGE" and written back under that name.
    QString DsetFieldToFieldName(const QString& fieldname) const override;
    QString FieldToDsetFieldName(const QString& fieldname) const override;

    // The link fields "ESCORT", "ESCORTLINK", "GUESTLINKS", "ESCORTLINKS" (letter case
    // ignored): texts worked out from the event's relations, which are kept and synchronised
    // as relations of their own.
    static bool IsLinkField(QStringView fieldname);

    // The stored fields, followed by the computed link fields.
    QStringList GetFieldList() const override;
    // Computed fields by exact name: "GENDER_BY_FIRSTNAME", "FULL_ADDRESS", "ESCORT",
    // "ESCORTLINK", "ESCORTLINKS", "GUESTLINKS"; every other name is a stored field.
    QString GetField(const QString& fieldname) const override;
    // The same computed fields except "FULL_ADDRESS"; bfound is left as the caller set it for
    // them.
    QString GetField(const QString& fieldname, bool& bfound) const override;
    QString GetField(const QString& fieldname, const QString& def) const override;
    // The stored value only, never a computed one.
    QString GetStoredField(const QString& fieldname) const;

    // The base assignment; then the owning guest is told of every derived field the record
    // lacks now, so that it drops what it derived from it.
    void Assign(const TGenericDataSet* dataset) override;
    using TGenericDataSet::Assign;

    // "<guest-data>", the field elements, "</guest-data>".
    void writexml(QIODevice& file) const override;

private:
    bool ComputedField(const QString& fieldname, QString& value) const;
    QString FullAddress(const QString& separator) const;
};

// The catalogue of guest fields and their data types (one for the program's lifetime).
class TGuestDatasetFields {
public:
    TGuestDatasetFields() = default;
    virtual ~TGuestDatasetFields() = default;
    TGuestDatasetFields(const TGuestDatasetFields&) = delete;
    TGuestDatasetFields& operator=(const TGuestDatasetFields&) = delete;

    // Reads the lines "id=type" of the section "GUESTDATA Datatypes" (of the catalogue's
    // section) of the program configuration.
    void Initialize(TCustomIniFile& config);
    // The comma list of the field ids.
    QString GetFieldNames() const;
    // nullptr for an unknown id.
    TFieldItem* GetField(const QString& fieldid) const;

protected:
    explicit TGuestDatasetFields(const QString& section) : FSection(section) {}

private:
    QString FSection = QString::fromLatin1(kGuestDatatypesSection);
    TFieldItems FFields;
};

} // namespace qv
