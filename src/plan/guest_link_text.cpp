/*
 * Edits a guest's link list by splitting the text into entries, changing them and joining them
 * again, so any quoting is worked out afresh on each write. No state is kept between calls; the
 * caller stores the text returned.
 */
#include "plan/guest_link_text.h"

#include "foundation/comma_text.h"

#include <QStringList>

namespace qv {

namespace {

// Link lists follow the delimited-text rules of a string list with the delimiter "|".
constexpr QChar Delimiter = QLatin1Char('|');

} // namespace

QString FormatGuestLink(const QString& key, qint8 pref) {
    if (pref > 0) return key + QStringLiteral(":L") + QString::number(pref);
    // Widened to int before the sign is turned, so -128 gives ":H128".
    if (pref < 0) return key + QStringLiteral(":H") + QString::number(-int(pref));
    return QString();
}

QString SetLinkEntry(const QString& list, const QString& key, const QString& suffix) {
    QStringList entries = DelimitedTextToList(list, Delimiter);
    bool found = false;
    // The index moves on only past an entry that stays, since a removal brings the next one to i.
    // With key "A" and suffix ":L2", "A:H1|B:L1" becomes "A:L2|B:L1", while "A:|B:L1" becomes
    // "B:L1" with nothing appended, as found is set.
    for (qsizetype i = 0; i < entries.size();) {
        const qsizetype colon = entries[i].indexOf(QLatin1Char(':'));
        if (colon < 0 || QStringView(entries[i]).left(colon) != key) {
            ++i;
            continue;
        }
        found = true;
        if (colon + 1 < entries[i].size()) {
            entries[i] = key + suffix;
            ++i;
        } else {
            entries.removeAt(i); // an entry without a value is dropped
        }
    }
    if (!found) entries.append(key + suffix);
    return ListToDelimitedText(entries, Delimiter);
}

QString RemoveLinkEntries(const QString& list, const QString& key) {
    QStringList entries = DelimitedTextToList(list, Delimiter);
    // The colon keeps key "A1" from also matching "A12:L1".
    const QString prefix = key + QLatin1Char(':');
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (entries[i].startsWith(prefix)) entries.removeAt(i);
    return ListToDelimitedText(entries, Delimiter);
}

} // namespace qv
