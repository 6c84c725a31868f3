/*
 * Turns column texts into an ordered collection of column descriptors and back. AddFields splits a
 * comma list, replaces "@" entries by the lists the data services hold, and passes each column
 * text to addField, which updates the item with that id or appends a new one. FItems owns the
 * items and gives their order, while FFieldHash points to the same objects by id, so adding and
 * clearing must change both. Moving an item changes FItems alone.
 */
#include "eventdata/field_items.h"

#include "foundation/comma_text.h"
#include "eventdata/data_services.h"
#include "eventdata/field_map.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/text_escape.h"

#include <algorithm>

namespace qv {

namespace {

constexpr quint32 kIndexBuckets = 500;
constexpr quint32 kIndexLoadFactor = 75;

// Parts of a column text and what a missing or unreadable part counts as.
constexpr qint32 kDefaultVisible = 0;
constexpr qint32 kDefaultWidth = 100;
constexpr qint32 kDefaultEnabled = 1;

// The local settings record, where "@NAME" entries of a field list are looked up.
const QString kLocalDataSet = QStringLiteral("LOCAL");

// A flag keeps the lowest byte of its number.
quint8 FlagByte(const QString& part, qint32 def) {
    // The cast to unsigned comes before the mask, so a negative number has a defined lowest byte:
    // -1 is kept as 255 and is on.
    return static_cast<quint8>(static_cast<quint32>(StrToIntDefault(part, def)) & 0xFFu);
}

// The text before the first ":" of a column text.
QString ColumnId(const QString& column) {
    const qsizetype colon = column.indexOf(u':');
    return colon < 0 ? column : column.left(colon);
}

// The value of the field list named by an "@" entry, or a null text when it cannot be read.
QString LookUpFieldList(const QString& name) {
    IQVDataServices* services = GetDataServices();
    // Without data services an "@" entry expands to nothing, and the rest of the list is still
    // added.
    if (!services) return QString();
    bool found = false;
    return services->GetFieldValue(name, services->GetDataSetByName(kLocalDataSet), found);
}

} // namespace

TQVDatatype DatatypeFromName(const QString& typeinfo) {
    static const struct {
        const char* name;
        TQVDatatype type;
    } kTypes[] = {
        {"String", qvString},   {"String$", qvStringTranslate},
        {"Boolean", qvBoolean}, {"Integer", qvInteger},
        {"Date", qvDate},       {"DateTime", qvDateTime},
        {"Time", qvTime},       {"Amount", qvAmount},
        {"Role", qvRole},
    };
    for (const auto& t : kTypes) {
        if (typeinfo.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0) return t.type;
    }
    return qvUndefined;
}

// ---------------------------------------------------------------------------------------------
// TFieldItem

int TFieldItem::Index() const {
    // Searched by address, as an item does not store its position; the cost grows with the
    // collection.
    const auto& items = FCollection->FItems;
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].get() == this) return static_cast<int>(i);
    }
    return -1;
}

// Out-of-range targets are clamped to the ends. The items in between shift by one and keep their
// order: in A B C D, moving A to 2 gives B C A D, and moving D to 1 gives A D B C. The index by id
// needs no change, because it holds item pointers and not positions.
void TFieldItem::SetIndex(int index) {
    auto& items = FCollection->FItems;
    const int from = Index();
    const int to = std::clamp(index, 0, static_cast<int>(items.size()) - 1);
    if (from < 0 || from == to) return;
    auto first = items.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

// Data type and mapped field are not part of the text. The enabled part is left out for an enabled
// item, since a new item read without it is enabled.
QString TFieldItem::toString() const {
    QString result = FFieldID + u':' + QString::number(FVisible) + u':' + QString::number(FWidth);
    if (!Enabled()) result += QStringLiteral(":0");
    return result;
}

// ---------------------------------------------------------------------------------------------
// TFieldItems

TFieldItems::TFieldItems() : FFieldHash(kIndexBuckets, kIndexLoadFactor) {}

TFieldItems::~TFieldItems() = default;

// "NAME:1" makes an existing item visible and leaves its width alone, but gives a new item the
// width 100. Blanks around the id are dropped before the lookup, so they never make a second item.
TFieldItem* TFieldItems::addField(const QString& field) {
    QStringList parts;
    SplitText(field, u':', parts);
    if (parts.isEmpty()) return nullptr;
    const QString id = parts[0].trimmed();
    if (id.isEmpty()) return nullptr;

    const bool hasVisible = parts.size() > 1;
    const bool hasWidth = parts.size() > 2;
    const bool hasEnabled = parts.size() > 3;
    const QString visible = hasVisible ? parts[1] : QString::number(kDefaultVisible);
    const QString width = hasWidth ? parts[2] : QString::number(kDefaultWidth);
    const QString enabled = hasEnabled ? parts[3] : QString::number(kDefaultEnabled);

    // An update leaves the data type as it is; the configuration is asked for new items only.
    if (TFieldItem* item = GetByName(id)) {
        if (hasVisible) item->FVisible = FlagByte(visible, kDefaultVisible);
        if (hasWidth) item->FWidth = StrToIntDefault(width, kDefaultWidth);
        if (hasEnabled) item->FEnabled = FlagByte(enabled, kDefaultEnabled);
        return item;
    }

    // The constructor is private to the collection, which std::make_unique could not call.
    auto owned = std::unique_ptr<TFieldItem>(new TFieldItem(this));
    TFieldItem* item = owned.get();
    item->FFieldID = id;
    item->FVisible = FlagByte(visible, kDefaultVisible);
    item->FEnabled = FlagByte(enabled, kDefaultEnabled);
    item->FWidth = StrToIntDefault(width, kDefaultWidth);
    if (IQVDataServices* services = GetDataServices()) {
        // A field without an entry reads as empty text, which leaves its type qvUndefined.
        item->SetTypeInfo(
            services->ReadConfigString(QLatin1String(kGuestDatatypesSection), id, QString()));
    }
    // The index gets the address of the item itself, which stays the same when the vector grows or
    // is reordered.
    FItems.push_back(std::move(owned));
    FFieldHash.Put(id, item);
    return item;
}

void TFieldItems::AddFields(const QString& fieldlist) {
    QStringList expanding;
    AddFieldsExpanding(fieldlist, expanding);
}

// `expanding` holds the names of the "@" lists being expanded, outermost first. A name that is
// already among them would expand without end: it is reported and skipped.
void TFieldItems::AddFieldsExpanding(const QString& fieldlist, QStringList& expanding) {
    for (const QString& entry : CommaTextToList(fieldlist)) {
        if (entry.startsWith(u'@')) {
            const QString name = entry.mid(1);
            // If A holds "ID,@B" and B holds "@A", then "@A" adds ID, and the inner "@A" is logged
            // with the chain "@A > @B > @A".
            if (expanding.contains(name, Qt::CaseInsensitive)) {
                QStringList chain;
                for (const QString& n : expanding)
                    chain.append(u'@' + n);
                chain.append(entry);
                TQVLogger::Log(QStringLiteral("FIELDLIST_CYCLE"),
                               {entry, chain.join(QStringLiteral(" > "))});
                continue;
            }
            const QString value = LookUpFieldList(name);
            expanding.append(name);
            AddFieldsExpanding(value, expanding);
            // The name is taken off again so that only nesting counts as a cycle: a list named
            // twice side by side is expanded twice.
            expanding.removeLast();
        } else if (!ColumnId(entry).trimmed().isEmpty()) {
            addField(entry);
        }
    }
}

QString TFieldItems::toString() const {
    QStringList columns;
    columns.reserve(Count());
    for (const auto& item : FItems)
        columns.append(item->toString());
    // Comma text quotes only ids that hold blanks, commas or quotes (columns of external
    // sources), so that AddFields reads every list back as it was written.
    return ListToCommaText(columns);
}

TFieldItem* TFieldItems::GetField(int idx) const {
    if (idx < 0 || idx >= Count())
        throw ERangeError(
            QStringLiteral("Field index %1 out of range (%2 fields)").arg(idx).arg(Count()));
    return FItems[static_cast<size_t>(idx)].get();
}

// Counts idx down over the visible items: with the first and third of three items visible, idx 1
// gives the third.
TFieldItem* TFieldItems::GetVisibleField(int idx) const {
    if (idx < 0) return nullptr;
    for (const auto& item : FItems) {
        if (!item->Visible()) continue;
        if (idx == 0) return item.get();
        --idx;
    }
    return nullptr;
}

TFieldItem* TFieldItems::GetByName(const QString& name) const {
    // The cast holds because addField, the one place that fills the index, puts TFieldItem
    // pointers into it.
    return static_cast<TFieldItem*>(FFieldHash.Get(name));
}

// The index is emptied first, so that it never points to freed items. Item pointers handed out
// earlier are invalid afterwards.
void TFieldItems::ClearFields() {
    FFieldHash.Clear();
    FItems.clear();
}

QString TFieldItems::FieldNames() const {
    QStringList ids;
    ids.reserve(Count());
    for (const auto& item : FItems)
        ids.append(item->FFieldID);
    return ids.join(u',');
}

// Replaces the mapping of every item, so one missing from the map loses its earlier source. Items
// added later stay unmapped until the next call.
void TFieldItems::SetFieldMapping(const TFieldMap& map) {
    for (const auto& item : FItems) {
        const TFieldMapItem* mapped = map.GetSourceByTarget(item->FFieldID);
        item->FMappedFieldID = mapped ? mapped->SourceField() : QString();
    }
}

} // namespace qv
