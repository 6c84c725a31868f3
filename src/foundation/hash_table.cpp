#include "foundation/hash_table.h"

namespace qv {

quint32 Fnv1aFeed(quint32 h, const QString& key) {
    const auto* p = key.utf16();
    for (qsizetype i = 0, n = key.size(); i < n; ++i) {
        const quint16 c = p[i];
        h = Fnv1aByte(h, static_cast<quint8>(c & 0xFF));
        h = Fnv1aByte(h, static_cast<quint8>(c >> 8));
    }
    return h;
}

quint32 Fnv1aFeed(quint32 h, const QUuid& key) {
    for (int i = 0; i < 4; ++i)
        h = Fnv1aByte(h, static_cast<quint8>(key.data1 >> (8 * i)));
    for (int i = 0; i < 2; ++i)
        h = Fnv1aByte(h, static_cast<quint8>(key.data2 >> (8 * i)));
    for (int i = 0; i < 2; ++i)
        h = Fnv1aByte(h, static_cast<quint8>(key.data3 >> (8 * i)));
    for (int i = 0; i < 8; ++i)
        h = Fnv1aByte(h, key.data4[i]);
    return h;
}

// Lower case by Unicode's rules, the same in every locale, so that a table's order does not
// depend on the user's language settings.
bool TCaseInsensitiveStringComparer::Equals(const QString& a, const QString& b) const {
    return a.toLower() == b.toLower();
}

qint32 TCaseInsensitiveStringComparer::GetHashCode(const QString& key) const {
    return static_cast<qint32>(Fnv1aFeed(FnvOffsetBasis, key.toLower()));
}

} // namespace qv
