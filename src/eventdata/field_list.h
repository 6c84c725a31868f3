#pragma once

#include <QString>
#include <QStringView>

#include <unordered_map>
#include <vector>

namespace qv {

// The ordered name/value list of a record with a hash index on the case-folded names, so
// that a lookup never scans the list. Names compare without regard to case, values exactly.
// Fields keep the order in which they were first stored; an empty value is never stored.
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

    // Stores a value under the name as given (case included). A present field keeps its
    // position; a new one goes to the end; an empty value removes the field.
    void Set(const QString& name, const QString& value);

    void Remove(QStringView name);
    void Clear();

    // Changes with every change of the list; no two contents of any lists ever show the same
    // stamp, save a copy and its original. For callers that keep what they worked out from
    // the fields.
    quint64 Stamp() const { return FStamp; }

private:
    struct CIHash {
        using is_transparent = void;
        size_t operator()(QStringView s) const noexcept;
    };
    struct CIEqual {
        using is_transparent = void;
        bool operator()(QStringView a, QStringView b) const noexcept {
            return a.compare(b, Qt::CaseInsensitive) == 0;
        }
    };

    void RemoveAt(qsizetype index);
    static quint64 NextStamp();

    std::vector<TField> FFields;
    std::unordered_map<QString, qsizetype, CIHash, CIEqual> FIndex;
    quint64 FStamp = NextStamp();
};

} // namespace qv
