#include "eventdata/field_list.h"

#include <QChar>

#include <atomic>

namespace qv {

size_t TFieldList::CIHash::operator()(QStringView s) const noexcept {
    // FNV-1a over the case-folded code points, so that names equal without regard to case
    // (Qt's case-insensitive comparison folds code points) hash alike.
    size_t h = 14695981039346656037ull;
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), s[i + 1].unicode());
            ++i;
        }
        h ^= size_t(QChar::toCaseFolded(c));
        h *= 1099511628211ull;
    }
    return h;
}

qsizetype TFieldList::IndexOf(QStringView name) const {
    const auto it = FIndex.find(name);
    return it == FIndex.end() ? -1 : it->second;
}

quint64 TFieldList::NextStamp() {
    // One counter for all lists: a list made where a freed one was never shows its stamp.
    static std::atomic<quint64> next{0};
    return ++next;
}

void TFieldList::Set(const QString& name, const QString& value) {
    FStamp = NextStamp();
    const qsizetype index = IndexOf(name);
    if (value.isEmpty()) {
        if (index >= 0) RemoveAt(index);
        return;
    }
    if (index >= 0) {
        TField& field = FFields[size_t(index)];
        field.Name = name;
        field.Value = value;
        return;
    }
    FFields.push_back({name, value});
    FIndex.emplace(name, qsizetype(FFields.size()) - 1);
}

void TFieldList::Remove(QStringView name) {
    const qsizetype index = IndexOf(name);
    if (index >= 0) {
        FStamp = NextStamp();
        RemoveAt(index);
    }
}

void TFieldList::RemoveAt(qsizetype index) {
    const auto it = FIndex.find(QStringView(FFields[size_t(index)].Name));
    FIndex.erase(it);
    FFields.erase(FFields.begin() + index);
    for (size_t i = size_t(index); i < FFields.size(); ++i)
        FIndex.find(QStringView(FFields[i].Name))->second = qsizetype(i);
}

void TFieldList::Clear() {
    FStamp = NextStamp();
    FFields.clear();
    FIndex.clear();
}

} // namespace qv
