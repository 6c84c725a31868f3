#pragma once

// The captions of guests in a list to pick one from (the escort and the relation partners of the
// guest form).

#include <QHash>
#include <QList>
#include <QString>

namespace qv {

class TQV_Guest;

// "Surname, First name" of each guest with the city where there is one; guests of the same name
// are told apart by their city, then where the city alone does not, by their group and then
// their birth date, each where the namesakes differ in it, and numbered where nothing does:
// "Vogel, Greta (Bremen)", "Vogel, Malte (Kiel, Band)", "Bäcker, Käthe (Berlin, 2/22/1954)",
// "Vogel, Hans (Kiel, 1)", "Vogel, Hans (Kiel, 2)".
QHash<const TQV_Guest*, QString> GuestPickerCaptions(const QList<TQV_Guest*>& guests);

} // namespace qv
