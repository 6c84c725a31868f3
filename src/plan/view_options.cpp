/*
 * Turns a set of view options into a "|"-joined key text and back, and loads and stores that text
 * as the room canvas's setting. Writing and reading share one key table indexed by the option's
 * ordinal, so a set survives the round trip as long as it holds at most one seat marking. The
 * settings functions work on the file passed in, or else on the shell's, and go through the two
 * text conversions. The guest label functions at the end touch no settings: they compute the next
 * label mode and the matching action name from the set alone.
 */
#include "plan/view_options.h"

#include "foundation/delimited.h"
#include "foundation/ini_file.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"

#include <array>

namespace qv {

namespace {

// The position of a key is the ordinal of its option, so a change in the enum's order needs the
// same change here. With too few keys the array still compiles and the last options get empty
// ones.
constexpr std::array<QLatin1StringView, EnumCount<TViewOption>> Keys{
    QLatin1StringView("seatno_small"),    QLatin1StringView("gueststates"),
    QLatin1StringView("guestnames_full"), QLatin1StringView("guestnames_first"),
    QLatin1StringView("guestnames_last"), QLatin1StringView("tablenames"),
    QLatin1StringView("guest_role1"),     QLatin1StringView("guest_role2"),
    QLatin1StringView("guest_role3"),     QLatin1StringView("neg_guestgroup"),
    QLatin1StringView("pos_guestgroup"),  QLatin1StringView("seat_occupancy"),
    QLatin1StringView("seatno_large"),    QLatin1StringView("neg_links"),
    QLatin1StringView("pos_links"),       QLatin1StringView("menus"),
    QLatin1StringView("highcontrast"),    QLatin1StringView("te_frames"),
    QLatin1StringView("seat_occupancy2"), QLatin1StringView("labels"),
    QLatin1StringView("printareas"),      QLatin1StringView("guestnames_custom"),
    QLatin1StringView("distance")};

// Keys of earlier versions that are still read.
constexpr QLatin1StringView OldGuestLabelsFullKey("guestnames");
constexpr QLatin1StringView OldSeatOccupiedKey("seat_occupation");

// The seat markings in the order in which the first present one wins.
constexpr std::array<TViewOption, 5> SeatMarkingOrder{voGuestRole1, voGuestRole2, voGuestRole3,
                                                      voSeatOccupied, voSeatOccupied2};

// Compares whole items, so "guestnames" does not match "guestnames_full".
bool HasItem(const QStringList& items, QLatin1StringView key) {
    for (const QString& item : items)
        if (item.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool HasOption(const QStringList& items, TViewOption option) {
    if (HasItem(items, ViewOptionKey(option))) return true;
    if (option == voGuestLabelsFull) return HasItem(items, OldGuestLabelsFullKey);
    if (option == voSeatOccupied) return HasItem(items, OldSeatOccupiedKey);
    return false;
}

// The result can still be null, which both callers check for.
TCustomIniFile* SettingsOrShell(TCustomIniFile* settings) {
    return settings ? settings : ShellServices().UserSettings();
}

} // namespace

QLatin1StringView ViewOptionKey(TViewOption option) {
    const int ordinal = int(option);
    // Checked as a signed int, because a negative ordinal cast to size_t would index far outside
    // the table.
    if (ordinal < 0 || ordinal >= EnumCount<TViewOption>)
        throw ERangeError(QStringLiteral("View option out of range (%1)").arg(ordinal));
    return Keys[size_t(ordinal)];
}

QString ViewOptionsToString(TViewOptions options) {
    QString text;
    for (int i = 0; i < EnumCount<TViewOption>; ++i) {
        const auto option = static_cast<TViewOption>(i);
        if (!options.Contains(option)) continue;
        if (!text.isEmpty()) text += u'|';
        text += Keys[size_t(i)];
    }
    return text;
}

TViewOptions StringToViewOptions(const QString& text) {
    TViewOptions options;
    const std::optional<QStringList> split = SplitPipeList(text);
    // Text that cannot be split gives the empty set, not the default one.
    if (!split) return options;
    const QStringList& items = *split;

    // The order of the array decides, not that of the text: "guest_role2|guest_role1" sets
    // voGuestRole1.
    for (TViewOption option : SeatMarkingOrder) {
        if (HasOption(items, option)) {
            options.Include(option);
            break;
        }
    }
    for (int i = 0; i < EnumCount<TViewOption>; ++i) {
        const auto option = static_cast<TViewOption>(i);
        // Already decided above; without this skip a second marking could join the first. Guest
        // labels have no such limit here, so several may be set.
        if (SeatMarkingViewOptions.Contains(option)) continue;
        if (HasOption(items, option)) options.Include(option);
    }
    return options;
}

TViewOptions ReadRoomViewOptions(TCustomIniFile* settings) {
    TCustomIniFile* ini = SettingsOrShell(settings);
    if (!ini) return DefaultRoomViewOptions;
    // The default is passed as text, so a missing key takes the same parsing path as a stored one.
    return StringToViewOptions(ini->ReadString(RoomViewOptionsSection, RoomViewOptionsKey,
                                               ViewOptionsToString(DefaultRoomViewOptions)));
}

bool WriteRoomViewOptions(TViewOptions options, TCustomIniFile* settings) {
    TCustomIniFile* ini = SettingsOrShell(settings);
    if (!ini) return false;
    // Only EInOutError is turned into false; other exceptions reach the caller.
    try {
        ini->WriteString(RoomViewOptionsSection, RoomViewOptionsKey, ViewOptionsToString(options));
        ini->UpdateFile();
    } catch (const EInOutError& e) {
        TQVLogger::Log(QStringLiteral("Room view options not saved: %1").arg(e.Message()));
        return false;
    }
    return true;
}

namespace {

// The guest label modes in the order the toggle steps through them; the last is "off".
constexpr TViewOption GuestLabelModeCycle[] = {voGuestLabelsFull, voGuestLabelsFirst,
                                               voGuestLabelsLast, voGuestLabelsCustom};

} // namespace

TViewOptions NextGuestLabelMode(TViewOptions options) {
    // One past the last index stands for "off", and stays if no label option is found.
    int current = int(std::size(GuestLabelModeCycle)); // off
    for (int i = 0; i < int(std::size(GuestLabelModeCycle)); ++i)
        if (options.Contains(GuestLabelModeCycle[i])) {
            current = i;
            break;
        }
    options -= GuestLabelViewOptions;
    // Modulo 5, as "off" counts as a step: custom (3) gives 4, which includes nothing, and off (4)
    // gives 0, full.
    const int next = (current + 1) % (int(std::size(GuestLabelModeCycle)) + 1);
    if (next < int(std::size(GuestLabelModeCycle))) options.Include(GuestLabelModeCycle[next]);
    return options;
}

// Tests in the order of GuestLabelModeCycle, so with several label options set it names the mode
// that NextGuestLabelMode steps on from.
QLatin1StringView GuestLabelModeAction(TViewOptions options) {
    if (options.Contains(voGuestLabelsFull)) return QLatin1StringView("SHOW_GUESTNAME_FULL");
    if (options.Contains(voGuestLabelsFirst)) return QLatin1StringView("SHOW_GUESTNAME_FIRST");
    if (options.Contains(voGuestLabelsLast)) return QLatin1StringView("SHOW_GUESTNAME_LAST");
    if (options.Contains(voGuestLabelsCustom)) return QLatin1StringView("SHOW_GUESTDATA_CUSTOM");
    return QLatin1StringView("SHOW_GUESTNAME_OFF");
}

} // namespace qv
