#pragma once

// Column descriptors: which fields of a record a tree, grid or chooser shows, how wide, and
// with which data type. Their text form ("column text") is kept in settings:
//
//     FIELDID[:visible[:width[:enabled]]]
//
// The flags are decimal integers of which an item keeps the lowest byte, a non-zero byte
// being on (so 2 is on and written back as 2, 256 is off); a missing visible flag counts as 0, a
// missing width as 100 and a missing enabled flag as 1. A list of column texts is comma text; an
// entry "@NAME" stands for the list held in the local setting NAME.

#include "eventdata/data_types.h"
#include "eventdata/db_row.h"
#include "foundation/hash_map.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

class TFieldItems;
class TFieldMap;

// The program configuration section that gives the data type of every guest field.
inline constexpr const char* kGuestDatatypesSection = "GUESTDATA Datatypes";
// The same for the fields of guest groups.
inline constexpr const char* kGroupDatatypesSection = "GROUPDATA Datatypes";

// The data type of a type name of the "... Datatypes" sections ("String", "String$",
// "Boolean", "Integer", "Date", "DateTime", "Time", "Amount", "Role"; compared without case);
// qvUndefined for every other text.
TQVDatatype DatatypeFromName(const QString& typeinfo);

// One column descriptor. Items are made and owned by their collection (TFieldItems::addField).
class TFieldItem {
public:
    TFieldItem(const TFieldItem&) = delete;
    TFieldItem& operator=(const TFieldItem&) = delete;

    const QString& FieldID() const { return FFieldID; }
    // The id of an item, empty text for no item.
    static QString FieldName(const TFieldItem* item) { return item ? item->FFieldID : QString(); }
    // The source field mapped onto this field (SetFieldMapping of the collection).
    const QString& QVFieldID() const { return FMappedFieldID; }

    // The flags keep the lowest byte of the number they were read from; any non-zero byte is on.
    bool Visible() const { return FVisible != 0; }
    void SetVisible(bool value) { FVisible = value ? 1 : 0; }
    bool Enabled() const { return FEnabled != 0; }
    void SetEnabled(bool value) { FEnabled = value ? 1 : 0; }
    qint32 Width() const { return FWidth; }
    void SetWidth(qint32 value) { FWidth = value; }
    TQVDatatype Datatype() const { return FType; }
    void SetDatatype(TQVDatatype value) { FType = value; }
    // The database type of an external column.
    TDBFieldType DBFieldType() const { return FDBType; }
    void SetDBFieldType(TDBFieldType value) { FDBType = value; }

    // Position in the collection; SetIndex moves the item there.
    int Index() const;
    void SetIndex(int index);

    // "ID:visible:width", followed by ":0" when the item is disabled.
    QString toString() const;
    // Sets the data type from a type name (DatatypeFromName).
    void SetTypeInfo(const QString& typeinfo) { FType = DatatypeFromName(typeinfo); }

private:
    friend class TFieldItems;
    explicit TFieldItem(TFieldItems* collection) : FCollection(collection) {}

    TFieldItems* FCollection;
    QString FFieldID;
    QString FMappedFieldID;
    quint8 FVisible = 0;
    quint8 FEnabled = 1;
    TQVDatatype FType = qvUndefined;
    TDBFieldType FDBType = TDBFieldType::ftUnknown;
    qint32 FWidth = 0;
};

// An ordered collection of column descriptors with an index by field id (case ignored).
// The collection owns its items.
class TFieldItems {
public:
    TFieldItems();
    ~TFieldItems();
    TFieldItems(const TFieldItems&) = delete;
    TFieldItems& operator=(const TFieldItems&) = delete;

    int Count() const { return static_cast<int>(FItems.size()); }

    // Adds a descriptor from one column text, or updates only the given parts of the item
    // with that id. A new item takes its data type from the section "GUESTDATA Datatypes" of
    // the program configuration. Gives the item, or nullptr when the column text has no id.
    TFieldItem* addField(const QString& field);
    // Adds every entry of a comma list of column texts. An entry "@NAME" is replaced by the
    // list held in the field NAME (a path as the data services read it, the local settings
    // record "LOCAL" by default). An entry that leads back into a list being expanded is
    // logged and skipped; the other entries are still added.
    void AddFields(const QString& fieldlist);

    // The column texts of all items in order, as comma text.
    QString toString() const;
    // The item at an index; raises ERangeError outside 0 .. Count() - 1.
    TFieldItem* GetField(int idx) const;
    // The idx-th visible item (from 0, in collection order); nullptr when there are fewer.
    TFieldItem* GetVisibleField(int idx) const;
    // The item with that id (case ignored), nullptr when absent.
    TFieldItem* GetByName(const QString& name) const;
    void ClearFields();
    // The ids of all items in order, joined by "," (no quoting).
    QString FieldNames() const;
    // Every item's mapped source field: the source of the map item whose target is the item's
    // id, or empty text when the map has none.
    void SetFieldMapping(const TFieldMap& map);

private:
    friend class TFieldItem;
    void AddFieldsExpanding(const QString& fieldlist, QStringList& expanding);

    // Declared before the index, so that the index goes first when the collection is freed.
    std::vector<std::unique_ptr<TFieldItem>> FItems;
    THashMap FFieldHash; // field id to item, not owning
};

// Carries one field descriptor while it is dragged between field lists.
class TFieldDragObject {
public:
    explicit TFieldDragObject(TFieldItem* draggedfield) : FDraggedField(draggedfield) {}
    TFieldItem* field() const { return FDraggedField; }

private:
    TFieldItem* FDraggedField; // borrowed
};

} // namespace qv
