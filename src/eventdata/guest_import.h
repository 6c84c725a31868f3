#pragma once

// Helpers of the delimited-text guest import: the map from field labels to field ids, the
// placeholders of the escort name mask.

#include <QHash>
#include <QString>

namespace qv {

class TGenericDataSet;

// Localised labels of the guest fields (their "DATA_TEXT" texts, or the id itself) to field
// ids, for the fields of the program's guest field catalogue.
class TFieldLabelMap {
public:
    // Built from the program configuration's guest field catalogue.
    static TFieldLabelMap Build();
    void Add(const QString& label, const QString& fieldid) { FMap.insert(label, fieldid); }
    // The field id of a label; a text that is no label is taken as the id itself.
    QString FieldId(const QString& label) const { return FMap.value(label, label); }

private:
    QHash<QString, QString> FMap;
};

// Copies `text`, replacing each "{label}" by the record's value of the field the label names
// (a text that is no label is taken as a field id). A "{" without a closing "}" is copied
// with the rest of the text unchanged.
QString ExpandFieldPlaceholders(const QString& text, const TGenericDataSet& record,
                                const TFieldLabelMap& labels);
// The mask with every "{#}" replaced by the running number, then its field placeholders
// expanded from the record.
QString MakeEscortName(const QString& mask, int number, const TGenericDataSet& record,
                       const TFieldLabelMap& labels);

// The largest number of escorts generated for one imported guest; larger counts are capped.
inline constexpr int kMaxAutoEscorts = 100;
// The largest number of members of each kind an imported group row creates.
inline constexpr int kMaxImportGroupMembers = 1000;

} // namespace qv
