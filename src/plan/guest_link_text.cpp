#include "plan/guest_link_text.h"

#include <QStringList>

namespace qv {

namespace {

constexpr QChar Delimiter = QLatin1Char('|');
constexpr QChar Quote = QLatin1Char('"');

bool IsBlankOrControl(QChar c) {
    return c.unicode() <= ' ';
}

// Link lists are split and joined by the delimited-text rules of a string list with the
// delimiter "|" and the double quote: "|" separates entries, and so do blanks and control
// characters outside quotes; a quoted part loses its quotes and "" inside it gives one quote.
// Joining quotes every entry that holds a blank, a control character, a quote or "|", so that
// splitting the joined text gives the entries back.

QStringList SplitLinkList(const QString& list) {
    QStringList entries;
    const qsizetype n = list.size();
    qsizetype i = 0;
    while (i < n && IsBlankOrControl(list[i]))
        ++i;
    while (i < n) {
        QString entry;
        if (list[i] == Quote) {
            // Quoted part up to the closing quote (or the end); "" inside gives one quote.
            ++i;
            while (i < n) {
                if (list[i] == Quote) {
                    if (i + 1 < n && list[i + 1] == Quote) {
                        entry += Quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                entry += list[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !IsBlankOrControl(list[i]) && list[i] != Delimiter)
                ++i;
            entry = list.mid(start, i - start);
        }
        entries.append(entry);
        while (i < n && IsBlankOrControl(list[i]))
            ++i;
        if (i < n && list[i] == Delimiter) {
            if (i + 1 == n) entries.append(QString()); // a trailing "|" ends with an empty entry
            ++i;
            while (i < n && IsBlankOrControl(list[i]))
                ++i;
        }
    }
    return entries;
}

QString JoinLinkList(const QStringList& entries) {
    if (entries.size() == 1 && entries.front().isEmpty()) return QStringLiteral("\"\"");
    QString result;
    for (qsizetype k = 0; k < entries.size(); ++k) {
        const QString& e = entries[k];
        if (k > 0) result += Delimiter;
        bool needsQuotes = false;
        for (const QChar c : e)
            if (IsBlankOrControl(c) || c == Quote || c == Delimiter) {
                needsQuotes = true;
                break;
            }
        if (needsQuotes) {
            QString inner = e;
            inner.replace(Quote, QStringLiteral("\"\""));
            result += Quote + inner + Quote;
        } else {
            result += e;
        }
    }
    return result;
}

} // namespace

QString FormatGuestLink(const QString& key, qint8 pref) {
    if (pref > 0) return key + QStringLiteral(":L") + QString::number(pref);
    if (pref < 0) return key + QStringLiteral(":H") + QString::number(-int(pref));
    return QString();
}

QString SetLinkEntry(const QString& list, const QString& key, const QString& suffix) {
    QStringList entries = SplitLinkList(list);
    bool found = false;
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
    return JoinLinkList(entries);
}

QString RemoveLinkEntries(const QString& list, const QString& key) {
    QStringList entries = SplitLinkList(list);
    const QString prefix = key + QLatin1Char(':');
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (entries[i].startsWith(prefix)) entries.removeAt(i);
    return JoinLinkList(entries);
}

} // namespace qv
