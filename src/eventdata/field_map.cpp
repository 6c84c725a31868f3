/*
 * Builds a list of field pairs from comma text, writes it back as text, and uses it to copy values
 * from an external record into one of the program's records. The item list owns the pairs and sets
 * their order, while two hash maps hold plain pointers to them for lookup from either side.
 * Copying and writing walk the list, so they also reach pairs that a later pair has displaced from
 * a hash map.
 */
#include "eventdata/field_map.h"

#include "foundation/comma_text.h"
#include "eventdata/generic_data_set.h"

#include <QStringList>

#include <algorithm>

namespace qv {

namespace {

constexpr quint32 kMapBuckets = 500;
constexpr quint32 kMapLoadFactor = 75;

// Takes key out of an index when it still leads to item (a later item may have replaced it).
void RemoveIfHeld(THashMap& index, const QString& key, const TFieldMapItem* item) {
    // The key may lead to another pair by now: after A=x and then B=x are added, x leads to B, so
    // taking out A must leave that entry alone.
    if (index.Get(key) == item) index.Remove(key);
}

} // namespace

TFieldMap::TFieldMap()
    : FSourceByTargetMap(kMapBuckets, kMapLoadFactor),
      FTargetBySourceMap(kMapBuckets, kMapLoadFactor) {}

TFieldMap::~TFieldMap() = default;

TFieldMapItem* TFieldMap::Item(int idx) const {
    if (idx < 0 || idx >= Count()) return nullptr;
    return FItems[static_cast<size_t>(idx)].get();
}

void TFieldMap::SetFieldMapping(const QString& mappingdef) {
    ClearMap();
    QStringList entries = CommaTextToList(mappingdef);
    // The sort is stable, so entries equal without regard to case keep their written order.
    std::stable_sort(entries.begin(), entries.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& entry : entries) {
        // An entry without "=" names a program field without a column.
        const qsizetype eq = entry.indexOf(u'=');
        // Only the first "=" splits, so NAME=a=b gives the source NAME and the target a=b.
        if (eq < 0)
            AddFieldMapping(entry, QString(), nullptr);
        else
            AddFieldMapping(entry.left(eq), entry.mid(eq + 1), nullptr);
    }
}

TFieldMapItem* TFieldMap::AddFieldMapping(const QString& source, const QString& target,
                                          TValueMapper* valuemapper) {
    FItems.push_back(
        std::unique_ptr<TFieldMapItem>(new TFieldMapItem(source, target, valuemapper)));
    // The item lives on the heap, so this pointer stays valid in the indexes when the vector
    // grows.
    TFieldMapItem* item = FItems.back().get();
    FSourceByTargetMap.Put(target, item);
    FTargetBySourceMap.Put(source, item);
    return item;
}

QString TFieldMap::toString() const {
    QStringList pairs;
    for (const auto& item : FItems) {
        if (item->FTargetField.isEmpty()) continue;
        pairs.append(item->FSourceField + u'=' + item->FTargetField);
    }
    // Comma text quotes only pairs that hold blanks, commas or quotes (external columns such
    // as "First name"), so that SetFieldMapping reads every definition back as it was written.
    return ListToCommaText(pairs);
}

TFieldMapItem* TFieldMap::GetTargetBySource(const QString& sourcefieldname) const {
    return static_cast<TFieldMapItem*>(FTargetBySourceMap.Get(sourcefieldname));
}

TFieldMapItem* TFieldMap::GetSourceByTarget(const QString& targetfieldname) const {
    return static_cast<TFieldMapItem*>(FSourceByTargetMap.Get(targetfieldname));
}

void TFieldMap::removeFieldMapping(TFieldMapItem* fmi) {
    // The item is not freed here, so fmi stays valid until the map is cleared, refilled or
    // destroyed.
    if (!fmi) return;
    RemoveIfHeld(FSourceByTargetMap, fmi->FTargetField, fmi);
    RemoveIfHeld(FTargetBySourceMap, fmi->FSourceField, fmi);
}

void TFieldMap::ClearMap() {
    // The indexes are emptied first because they point at the items freed last.
    FSourceByTargetMap.Clear();
    FTargetBySourceMap.Clear();
    FItems.clear();
}

int TFieldMap::SetQVData(TGenericDataSet& qvdata, const TGenericDataSet& dbdata) const {
    int copied = 0;
    for (const auto& item : FItems) {
        if (item->FSourceField.isEmpty() || item->FTargetField.isEmpty()) continue;
        qvdata.SetField_Import(item->FSourceField, dbdata.GetField(item->FTargetField));
        // A pair counts even when the value read for it is empty.
        ++copied;
    }
    return copied;
}

int TFieldMap::SetQVData(std::unique_ptr<TGenericDataSet>& qvdata,
                         const TGenericDataSet& dbdata) const {
    if (!qvdata) qvdata = std::make_unique<TGenericDataSet>();
    return SetQVData(*qvdata, dbdata);
}

} // namespace qv
