#include "plan/guest_captions.h"

#include "foundation/date_time.h"
#include "plan/guest.h"
#include "plan/guest_group.h"

#include <QDate>
#include <QSet>
#include <QStringList>

#include <iterator>

namespace qv {

namespace {

QString GuestCity(const TQV_Guest* guest) {
    return guest->GetFieldValue(QStringLiteral("CITY")).trimmed();
}

QString GuestGroupName(const TQV_Guest* guest) {
    return guest->Group() ? guest->Group()->GroupName().trimmed() : QString();
}

// The birth date as the program writes dates; a text that is no date as it stands.
QString GuestBirthDate(const TQV_Guest* guest) {
    const QString stored = guest->GetFieldValue(QStringLiteral("BTHDAT")).trimmed();
    const QDate date = QDate::fromString(stored.left(10), Qt::ISODate);
    return date.isValid() ? DateToShortText(date) : stored;
}

} // namespace

QHash<const TQV_Guest*, QString> GuestPickerCaptions(const QList<TQV_Guest*>& guests) {
    QHash<QString, QList<const TQV_Guest*>> byName;
    for (const TQV_Guest* guest : guests) byName[guest->GuestName2()].append(guest);
    QHash<const TQV_Guest*, QString> captions;
    // What tells namesakes apart, in this order; the city is always shown.
    QString (*const parts[])(const TQV_Guest*) = {GuestCity, GuestGroupName, GuestBirthDate};
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        const QList<const TQV_Guest*>& named = it.value();
        if (named.size() == 1) {
            captions.insert(named.front(), it.key());
            continue;
        }
        QHash<const TQV_Guest*, QStringList> beside;
        for (std::size_t p = 0; p < std::size(parts); ++p) {
            // Past the city, a part is shown only where the namesakes differ in it.
            QSet<QString> values;
            for (const TQV_Guest* guest : named) values.insert(parts[p](guest));
            if (p > 0 && values.size() < 2) continue;
            for (const TQV_Guest* guest : named)
                if (const QString value = parts[p](guest); !value.isEmpty()) beside[guest].append(value);
            // Done once each shows something of its own.
            QSet<QStringList> shown;
            for (const TQV_Guest* guest : named)
                if (!beside.value(guest).isEmpty()) shown.insert(beside.value(guest));
            if (shown.size() == named.size()) break;
        }
        for (const TQV_Guest* guest : named) {
            const QString text = beside.value(guest).join(QStringLiteral(", "));
            captions.insert(guest, text.isEmpty() ? it.key() : QStringLiteral("%1 (%2)").arg(it.key(), text));
        }
    }
    return captions;
}

} // namespace qv
