#pragma once

#include <QString>
#include <QStringView>

#include <unordered_map>
#include <vector>

namespace qv {

// A field name with the hash of its case-folded text worked out once, for callers that look
// the same name up in many records (a sort column, a label's fields, the reader of a file).
class TFieldKey {
public:
    TFieldKey() = default;
    explicit TFieldKey(const QString& name);

    const QString& Name() const { return FName; }
    size_t Hash() const { return FHash; }

private:
    QString FName;
    size_t FHash = 0;
};

// The ordered name/value list of a record. Names compare without regard to case, values
// exactly. Each field keeps the hash of its case-folded name, so a lookup compares numbers and
// only confirms a match by text; a long list (settings records hold hundreds of fields) has a
// hash index besides, built when it is first needed. A short list also keeps a mask with one
// bit per stored hash (of 128), which answers most lookups of an absent name, such as each new
// field of a record being filled, without a search. Fields keep the order in which they were
// first stored; an empty value is never stored.
class TFieldList {
public:
    struct TField {
        QString Name;
        QString Value;
    };

    qsizetype Count() const { return qsizetype(FFields.size()); }
    bool IsEmpty() const { return FFields.empty(); }
    const TField& At(qsizetype index) const { return FFields[size_t(index)]; }

    // Position of a name, -1 when absent.
    qsizetype IndexOf(QStringView name) const;
    qsizetype IndexOf(const TFieldKey& key) const;

    // Stores a value under the name as given (case included). A present field keeps its
    // position; a new one goes to the end; an empty value removes the field.
    void Set(const QString& name, const QString& value);
    // The same, for the field at index (from IndexOf of the same name; -1: a new field).
    void SetAt(qsizetype index, const QString& name, const QString& value);
    // The same with the name's hash worked out already.
    void SetAt(qsizetype index, const TFieldKey& key, const QString& value);

    // Room for n fields in all, so that a record filled field by field (a guest read from a
    // file) allocates its lists once.
    void Reserve(qsizetype n);

    void Remove(QStringView name);
    void Clear();

    // Changes with every change of the list; no two contents of any lists ever show the same
    // stamp, save a copy and its original. For callers that keep what they worked out from
    // the fields.
    quint64 Stamp() const { return FStamp; }
    // The newest stamp any list was given: while it stays, no list anywhere has changed (a
    // list's fields change only through its own setters, each of which takes a new stamp).
    static quint64 LastStamp();

    // The hash under which names equal without regard to case fall together.
    static size_t NameHash(QStringView name) noexcept;

private:
    // Lists up to this long are searched through their stored hashes; longer ones keep an index.
    static constexpr size_t kIndexedFrom = 48;

    qsizetype Find(QStringView name, size_t hash) const;
    // SetAt; hash is only read for a new field.
    template <class Hash>
    void Store(qsizetype index, const QString& name, const QString& value, Hash hash);
    void RemoveAt(qsizetype index);
    void RebuildIndex() const;
    static quint64 NextStamp();

    // The bit of a hash in FMask.
    static void MaskBit(size_t hash, quint64 (&mask)[2]) {
        const unsigned bit = unsigned(hash >> 57); // the top seven bits: 0..127
        mask[bit >> 6] |= quint64(1) << (bit & 63);
    }
    bool MayHold(size_t hash) const {
        const unsigned bit = unsigned(hash >> 57);
        return (FMask[bit >> 6] >> (bit & 63)) & 1;
    }

    std::vector<TField> FFields;
    std::vector<size_t> FHashes;
    // The bits of all hashes in FHashes.
    quint64 FMask[2] = {0, 0};
    // Hash to the first position with it; only for lists of kIndexedFrom fields or more.
    mutable std::unordered_multimap<size_t, qsizetype> FIndex;
    mutable bool FIndexValid = false;
    quint64 FStamp = NextStamp();
};

} // namespace qv
