#include "plan/guest_captions.h"

#include "plan/guest.h"
#include "plan/guest_group.h"

#include <QSet>
#include <QStringList>

namespace qv {

QHash<const TQV_Guest*, QString> GuestPickerCaptions(const QList<TQV_Guest*>& guests) {
    QHash<QString, QList<const TQV_Guest*>> byName;
    for (const TQV_Guest* guest : guests) byName[guest->GuestName2()].append(guest);
    QHash<const TQV_Guest*, QString> captions;
    for (auto it = byName.cbegin(); it != byName.cend(); ++it) {
        const QList<const TQV_Guest*>& named = it.value();
        if (named.size() == 1) {
            captions.insert(named.front(), it.key());
            continue;
        }
        QSet<QString> cities;
        bool cityTells = true;
        for (const TQV_Guest* guest : named) {
            const QString city = guest->GetFieldValue(QStringLiteral("CITY")).trimmed();
            cityTells = cityTells && !city.isEmpty() && !cities.contains(city);
            cities.insert(city);
        }
        for (const TQV_Guest* guest : named) {
            QStringList parts;
            if (const QString city = guest->GetFieldValue(QStringLiteral("CITY")).trimmed(); !city.isEmpty())
                parts.append(city);
            if (!cityTells && guest->Group() && !guest->Group()->GroupName().trimmed().isEmpty())
                parts.append(guest->Group()->GroupName().trimmed());
            const QString beside = parts.join(QStringLiteral(", "));
            captions.insert(guest, beside.isEmpty() ? it.key() : QStringLiteral("%1 (%2)").arg(it.key(), beside));
        }
    }
    return captions;
}

} // namespace qv
