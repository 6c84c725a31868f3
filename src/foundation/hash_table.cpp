#include "foundation/hash_table.h"

namespace qv {

quint32 Fnv1aFeed(quint32 h, const QString& key) {
    // A code unit below 256 has a zero high byte, and (h ^ 0) × P = h × P: its two steps become
    // one multiplication by P², which halves the chain of dependent multiplications for most text.
    constexpr quint32 FnvPrimeSquared = FnvPrime * FnvPrime;
    const auto* p = key.utf16();
    for (qsizetype i = 0, n = key.size(); i < n; ++i) {
        const quint32 c = p[i];
        if (c < 0x100) {
            h = (h ^ c) * FnvPrimeSquared;
        } else {
            h = Fnv1aByte(h, static_cast<quint8>(c & 0xFF));
            h = Fnv1aByte(h, static_cast<quint8>(c >> 8));
        }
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
