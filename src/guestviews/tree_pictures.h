#pragma once

// The pictures the guest lists, ticket lists and the seat tree show in front of a row: state
// pictures, the group-state composite, the seat-authorisation marks and the seat, each read
// once from the program's "system" pictures and shared. The row pictures put them together
// in one place, so that every list lays them out alike. Main thread only.

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>

namespace qv {

class TGroupStateImageList;

// The state pictures by state index, as the guest and ticket lists number them: 0 the plain
// person ("personB.png" of the role pictures), 1 to 16 the guest states ("guest_stat_0.png" to
// "guest_stat_15.png"), 17 to 25 the ticket states ("tick_stat_0.png" to "tick_stat_8.png").
// Null for any other index or a missing file.
QImage StateImage(int index);

// The mark of a seat-authorisation category, 20 x 20, laid over a guest's, a group's or a
// seat's picture: the categories A to D (1 to 4) have "auth_overlay_1.png" to
// "auth_overlay_4.png". The category open to every user (0) has no mark: null then, and for
// any other value.
QImage AuthOverlayImage(int category);

// The group-state strip ("groupstates.png", cells 30 wide and 20 high); null when the file is
// missing.
const TGroupStateImageList* GroupStateImages();

// Column 0 of a guest list row: the state in the first 30 pixels, the row's own picture after
// it, and the authorisation mark over the own picture.
inline constexpr QSize kGuestRowIconSize(50, 20);
// A guest: its state picture (16 x 16, centred in the state's place).
QPixmap GuestRowPicture(int stateIndex, const QIcon& own, int authCategory);
// A group: the composite of the group-state strip for the group's state index.
QPixmap GroupRowPicture(int groupStateIndex, const QIcon& own, int authCategory);

// Column 0 of a ticket list row: the ticket state (16 x 16), then the guest's own picture.
inline constexpr QSize kTicketRowIconSize(34, 16);

// A seat of the seat tree, 26 x 26: the seat ("seatimg.png") with the 16 x 16 picture of the
// seated guest or the reserved role centred on it (none: the seat alone), and the seat's
// authorisation mark in the lower right corner.
inline constexpr QSize kSeatIconSize(26, 26);
QPixmap SeatPicture(const QIcon& own, int authCategory);

} // namespace qv
