#pragma once

// Field maps: which field of an external source (a column of an import file or database)
// fills which field of the program's records. The text form is comma text of items made of
// the program's field, "=" and the external column, e.g. FIRSTNAME=Vorname,SURNAME=Name.
// In a map item the source field is the program's field and the target field the external
// column.

#include "foundation/hash_map.h"

#include <QString>

#include <memory>
#include <vector>

namespace qv {

class TGenericDataSet;
class TValueMapper;

// One pair of a field map. Items are made and owned by their map (TFieldMap::AddFieldMapping).
class TFieldMapItem {
public:
    TFieldMapItem(const TFieldMapItem&) = delete;
    TFieldMapItem& operator=(const TFieldMapItem&) = delete;

    const QString& SourceField() const { return FSourceField; }
    const QString& TargetField() const { return FTargetField; }
    TValueMapper* ValueMapper() const { return FValueMapper; }

private:
    friend class TFieldMap;
    TFieldMapItem(const QString& source, const QString& target, TValueMapper* valuemapper)
        : FSourceField(source), FTargetField(target), FValueMapper(valuemapper) {}

    QString FSourceField;
    QString FTargetField;
    TValueMapper* FValueMapper; // borrowed, may be null
};

// An ordered collection of field pairs with an index each way (keys without case). The map
// owns its items.
class TFieldMap {
public:
    TFieldMap();
    ~TFieldMap();
    TFieldMap(const TFieldMap&) = delete;
    TFieldMap& operator=(const TFieldMap&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }
    // The item at an index, nullptr outside the map.
    TFieldMapItem* Item(int idx) const;

    // Empties the map and fills it from a mapping definition (comma text of "source=target"
    // items), the items sorted without regard to case.
    void SetFieldMapping(const QString& mappingdef);
    // Appends a pair and enters it in both indexes, replacing an earlier item with the same
    // key there. Gives the item.
    TFieldMapItem* AddFieldMapping(const QString& source, const QString& target,
                                   TValueMapper* valuemapper);
    // The mapping definition of the items that have a target, in order.
    QString toString() const;
    // The item whose source field is sourcefieldname; nullptr when absent.
    TFieldMapItem* GetTargetBySource(const QString& sourcefieldname) const;
    // The item whose target field is targetfieldname; nullptr when absent.
    TFieldMapItem* GetSourceByTarget(const QString& targetfieldname) const;
    // Takes the item out of both indexes; it stays in the map.
    void removeFieldMapping(TFieldMapItem* fmi);
    void ClearMap();

    // Copies the mapped fields of an external record into a program record: for every item
    // with a source and a target, the value of the target field of dbdata is stored under the
    // source field of qvdata as an imported value (SetField_Import). Gives the number of items
    // copied.
    int SetQVData(TGenericDataSet& qvdata, const TGenericDataSet& dbdata) const;
    // As above; a null qvdata is first given a new plain record.
    int SetQVData(std::unique_ptr<TGenericDataSet>& qvdata, const TGenericDataSet& dbdata) const;

private:
    // Declared before the indexes, so that the indexes go first when the map is freed.
    std::vector<std::unique_ptr<TFieldMapItem>> FItems;
    THashMap FSourceByTargetMap; // target field to item, not owning
    THashMap FTargetBySourceMap; // source field to item, not owning
};

} // namespace qv
