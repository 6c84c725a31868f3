#pragma once

// Texts of a guest's links to other guests (the relation links of "GUESTLINKS", the escort link
// of "ESCORTLINK"). An entry is the other guest's key, ":" and a preference code ("L" and the
// preference for a positive preference, "H" and its absolute value for a negative one); a list
// is entries separated by "|", where entries holding blanks, control characters, quotes or "|"
// are written in double quotes.

#include <QString>
#include <QtGlobal>

namespace qv {

// key ":L" pref for pref > 0, key ":H" -pref for pref < 0, the empty text for 0.
QString FormatGuestLink(const QString& key, qint8 pref);

// The list with the entry of key set to key followed by suffix (usually ":" and a preference
// code). An entry of key with an empty value is removed; without an entry of key, one is
// appended.
QString SetLinkEntry(const QString& list, const QString& key, const QString& suffix);

// The list without the entries that begin with key and ":".
QString RemoveLinkEntries(const QString& list, const QString& key);

} // namespace qv
