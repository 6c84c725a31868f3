/*
 * Keeps a list of named text values, found without regard to case, in which an empty value means
 * that the field is absent. FFields and FHashes run in parallel, position by position. Lookups
 * hash the name and then scan FHashes in a short list, or use FIndex from kIndexedFrom fields on.
 * Every content change takes a new stamp from one counter shared by all lists.
 */
#include "eventdata/field_list.h"

#include <QChar>

#include <atomic>

namespace qv {

// Hashes the name once, so that repeated lookups with the same key skip the folding.
TFieldKey::TFieldKey(const QString& name) : FName(name), FHash(TFieldList::NameHash(name)) {}

size_t TFieldList::NameHash(QStringView s) noexcept {
    // FNV-1a over the case-folded code points, so that names equal without regard to case
    // (Qt's case-insensitive comparison folds code points) hash alike. Field names are nearly
    // always ASCII, folded here without a table lookup.
    size_t h = 14695981039346656037ull;
    const qsizetype n = s.size();
    const QChar* p = s.data();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = p[i].unicode();
        if (c < 0x80) {
            if (c >= 'A' && c <= 'Z') c += 'a' - 'A';
        } else {
            // A surrogate pair is folded as one code point; an unpaired surrogate is hashed by
            // itself.
            if (QChar::isHighSurrogate(c) && i + 1 < n && p[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(char16_t(c), p[i + 1].unicode());
                ++i;
            }
            c = QChar::toCaseFolded(c);
        }
        h ^= size_t(c);
        h *= 1099511628211ull;
    }
    return h;
}

qsizetype TFieldList::Find(QStringView name, size_t hash) const {
    if (FFields.size() < kIndexedFrom) {
        // The mask is gathered from the hashes present, so a miss here saves the scan.
        if (!MayHold(hash)) return -1;
        const size_t n = FHashes.size();
        const size_t* hashes = FHashes.data();
        for (size_t i = 0; i < n; ++i)
            if (hashes[i] == hash && QStringView(FFields[i].Name).compare(name, Qt::CaseInsensitive) == 0)
                return qsizetype(i);
        return -1;
    }
    // The index is built on demand, so even a const lookup can write to the list.
    if (!FIndexValid) RebuildIndex();
    // Different names may share a hash, so every candidate is still compared by name.
    const auto range = FIndex.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (QStringView(FFields[size_t(it->second)].Name).compare(name, Qt::CaseInsensitive) == 0)
            return it->second;
    return -1;
}

void TFieldList::RebuildIndex() const {
    FIndex.clear();
    FIndex.reserve(FFields.size());
    for (size_t i = 0; i < FHashes.size(); ++i) FIndex.emplace(FHashes[i], qsizetype(i));
    FIndexValid = true;
}

qsizetype TFieldList::IndexOf(QStringView name) const { return Find(name, NameHash(name)); }

qsizetype TFieldList::IndexOf(const TFieldKey& key) const { return Find(key.Name(), key.Hash()); }

namespace {
// One counter for all lists: a list made where a freed one was never shows its stamp.
std::atomic<quint64> gLastFieldStamp{0};
} // namespace

quint64 TFieldList::NextStamp() {
    // The increment comes first, so the first stamp is 1 and 0 means that none was given yet.
    return ++gLastFieldStamp;
}

quint64 TFieldList::LastStamp() {
    return gLastFieldStamp.load(std::memory_order_relaxed);
}

void TFieldList::Set(const QString& name, const QString& value) { SetAt(IndexOf(name), name, value); }

// The index must come from a lookup of this same name, or be negative when it was not found.
void TFieldList::SetAt(qsizetype index, const QString& name, const QString& value) {
    Store(index, name, value, [&name] { return NameHash(name); });
}

void TFieldList::SetAt(qsizetype index, const TFieldKey& key, const QString& value) {
    Store(index, key.Name(), value, [&key] { return key.Hash(); });
}

// The hash is passed as a callable because only an appended field needs it.
template <class Hash>
void TFieldList::Store(qsizetype index, const QString& name, const QString& value, Hash hash) {
    // Taken even when an empty value is set for an absent field, so a new stamp does not prove a
    // difference. Remove takes one only when it finds the field.
    FStamp = NextStamp();
    if (value.isEmpty()) {
        if (index >= 0) RemoveAt(index);
        return;
    }
    if (index >= 0) {
        TField& field = FFields[size_t(index)];
        // The new spelling may differ in case only, which leaves the stored hash and the index
        // right.
        field.Name = name;
        field.Value = value;
        return;
    }
    const size_t h = hash();
    FFields.push_back({name, value});
    FHashes.push_back(h);
    MaskBit(h, FMask);
    // The field is already appended, so its position is the new size less one.
    if (FIndexValid) FIndex.emplace(h, qsizetype(FFields.size()) - 1);
}

void TFieldList::Reserve(qsizetype n) {
    if (n <= 0) return;
    FFields.reserve(size_t(n));
    FHashes.reserve(size_t(n));
}

void TFieldList::Remove(QStringView name) {
    const qsizetype index = IndexOf(name);
    if (index >= 0) {
        FStamp = NextStamp();
        RemoveAt(index);
    }
}

void TFieldList::RemoveAt(qsizetype index) {
    FFields.erase(FFields.begin() + index);
    FHashes.erase(FHashes.begin() + index);
    // Several hashes can share a mask bit, so the mask is rebuilt from the remaining ones instead
    // of clearing one bit.
    FMask[0] = FMask[1] = 0;
    for (const size_t hash : FHashes) MaskBit(hash, FMask);
    // Positions after it moved: the index is made anew when next needed.
    FIndexValid = false;
    FIndex.clear();
}

void TFieldList::Clear() {
    FStamp = NextStamp();
    FFields.clear();
    FHashes.clear();
    FMask[0] = FMask[1] = 0;
    FIndex.clear();
    // Marks the index as not built; appends then skip it until a lookup in a long enough list
    // rebuilds it.
    FIndexValid = false;
}

} // namespace qv
