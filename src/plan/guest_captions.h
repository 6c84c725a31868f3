#pragma once

// The captions of guests in a list to pick one from (the escort and the relation partners of the
// guest form).

#include <QHash>
#include <QList>
#include <QString>

namespace qv {

class TQV_Guest;

// "Surname, First name" of each guest; guests of the same name are told apart by their city, and
// by their group too where the city alone does not: "Vogel, Greta (Bremen)", "Vogel, Malte (Kiel,
// Band)".
QHash<const TQV_Guest*, QString> GuestPickerCaptions(const QList<TQV_Guest*>& guests);

} // namespace qv
