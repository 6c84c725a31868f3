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
    // What tells namesakes apart beside the city, in this order.
    QString (*const parts[])(const TQV_Guest*) = {GuestGroupName, GuestBirthDate};
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        const QList<const TQV_Guest*>& named = it.value();
        // Every guest shows the city, namesake or not.
        QHash<const TQV_Guest*, QStringList> beside;
        for (const TQV_Guest* guest : named)
            if (const QString city = GuestCity(guest); !city.isEmpty()) beside[guest].append(city);
        // Done once each namesake shows something of its own.
        const auto toldApart = [&] {
            QSet<QStringList> shown;
            for (const TQV_Guest* guest : named)
                if (!beside.value(guest).isEmpty()) shown.insert(beside.value(guest));
            return shown.size() == named.size();
        };
        for (std::size_t p = 0; named.size() > 1 && p < std::size(parts) && !toldApart(); ++p) {
            // A part is shown only where the namesakes differ in it.
            QSet<QString> values;
            for (const TQV_Guest* guest : named) values.insert(parts[p](guest));
            if (values.size() < 2) continue;
            for (const TQV_Guest* guest : named)
                if (const QString value = parts[p](guest); !value.isEmpty()) beside[guest].append(value);
        }
        // Namesakes that nothing tells apart are numbered in the order of the list.
        if (named.size() > 1 && !toldApart()) {
            QHash<QStringList, int> alike, numbered;
            for (const TQV_Guest* guest : named) ++alike[beside.value(guest)];
            for (const TQV_Guest* guest : named) {
                const QStringList shown = beside.value(guest);
                if (alike.value(shown) > 1) beside[guest].append(QString::number(++numbered[shown]));
            }
        }
        for (const TQV_Guest* guest : named) {
            const QString text = beside.value(guest).join(QStringLiteral(", "));
            captions.insert(guest, text.isEmpty() ? it.key() : QStringLiteral("%1 (%2)").arg(it.key(), text));
        }
    }
    return captions;
}

} // namespace qv
