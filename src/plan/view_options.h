#pragma once

// The text form of a view's options: the keys of the options in the set, joined by "|". The
// room canvas keeps its options in the user's settings; report templates and rendered plan
// pictures give theirs in the same key list.

#include "plan/plan_types.h"

#include <QLatin1StringView>
#include <QString>

namespace qv {

class TCustomIniFile;

// The key written for an option ("seatno_small" ... "distance").
QLatin1StringView ViewOptionKey(TViewOption option);

// Options of which a view shows at most one: switching one on switches the others of its
// group off (the room canvas applies this).
inline constexpr TViewOptions SeatMarkingViewOptions{voGuestRole1, voGuestRole2, voGuestRole3,
                                                     voSeatOccupied, voSeatOccupied2};
inline constexpr TViewOptions GuestLabelViewOptions{voGuestLabelsFull, voGuestLabelsFirst,
                                                    voGuestLabelsLast, voGuestLabelsCustom};

// What the room canvas shows until the user changes it.
inline constexpr TViewOptions DefaultRoomViewOptions{voSeatNumbers, voGuestRole1, voInfoLabels,
                                                     voPrintAreas, voGuestLabelsCustom};

// The keys of the options in the set in ordinal order, joined by "|"; the empty set gives
// the empty text.
QString ViewOptionsToString(TViewOptions options);

// Items are separated by "|" and by blanks and may be enclosed in double quotes; keys match
// without regard to case and unknown items are ignored. "guestnames" is also read as
// voGuestLabelsFull and "seat_occupation" as voSeatOccupied. Of the seat markings only the
// first present in the order role 1, role 2, role 3, occupancy, occupancy 2 is set.
TViewOptions StringToViewOptions(const QString& text);

// Where the room canvas keeps its options in the user's settings.
inline constexpr QLatin1StringView RoomViewOptionsSection("Settings");
inline constexpr QLatin1StringView RoomViewOptionsKey("RoomViewOptions");

// The room canvas's options from the user's settings (the shell's user settings when
// settings is null); the default set when there are no settings or no key.
TViewOptions ReadRoomViewOptions(TCustomIniFile* settings = nullptr);

// Writes the options into the user's settings (the shell's user settings when settings is
// null); false, and nothing written, without settings. A settings file that cannot be written is
// logged and gives false: the view keeps working with its options in memory.
bool WriteRoomViewOptions(TViewOptions options, TCustomIniFile* settings = nullptr);

// The guest label mode one step on, as the guest label toggle steps: full, first name, last name,
// custom, off, full again. All four label options are replaced at once; the other options stay.
// Options holding more than one label option (a hand-edited settings file) count as the first
// of them.
TViewOptions NextGuestLabelMode(TViewOptions options);

// The action whose picture shows the current guest label mode: SHOW_GUESTNAME_FULL,
// SHOW_GUESTNAME_FIRST, SHOW_GUESTNAME_LAST, SHOW_GUESTDATA_CUSTOM or SHOW_GUESTNAME_OFF.
QLatin1StringView GuestLabelModeAction(TViewOptions options);

} // namespace qv
