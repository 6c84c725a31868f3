/*
 * Pins the sizes and counts of the shared plan types at compile time and holds their checked
 * conversions and fixed texts. A subrange conversion tests the plain int before it narrows it, and
 * the text lookups test the ordinal before they index a table, so a bad value ends in ERangeError.
 */
#include "plan/plan_types.h"

#include <array>

namespace qv {

// Stored ordinals and set bits depend on these figures; a new enumerator in a counted type stops
// the build here until the figure is changed on purpose.
static_assert(sizeof(TObjectType) == 1 && sizeof(THitTestRegion) == 1 &&
              sizeof(TTableSegmentType) == 1 && sizeof(TSeatLabelPosition) == 1);
static_assert(EnumCount<TViewOption> == 23 && EnumCount<THitTestRegion> == 33 &&
              EnumCount<TTableSegmentType> == 24 && EnumCount<TSeatLabelPosition> == 15);
static_assert(sizeof(TObjectStates) == 1 && sizeof(TViewOptions) == 4 &&
              sizeof(TObjectTypes) == 2 && sizeof(TTicketingStates) == 1 &&
              sizeof(TTransformFlags) == 1 && sizeof(TTableSegmentSet) == 4 &&
              sizeof(TAuthCategories) == 1);
static_assert(sizeof(TPreference) == 1 && sizeof(TRoleID) == 2 && sizeof(TSeatRole) == 2);

namespace {

// The test comes before the cast because narrowing could hide a bad value: 258 cut to a qint8
// would be 2, a valid preference.
template <typename T> T CheckSubrange(int v, int lo, int hi, const char* what) {
    if (v < lo || v > hi)
        throw ERangeError(QStringLiteral("%1 out of range (%2, allowed %3..%4)")
                              .arg(QLatin1StringView(what), QString::number(v), QString::number(lo),
                                   QString::number(hi)));
    return static_cast<T>(v);
}

// Indexed by ordinal, like the codes below, so both follow the order of TAuthCategory. The length
// comes from EnumCount; a forgotten last entry would still compile and give an empty text.
constexpr std::array<QLatin1StringView, EnumCount<TAuthCategory>> AuthKeys{
    QLatin1StringView("SEATAUTH_ALL"), QLatin1StringView("SEATAUTH_A"),
    QLatin1StringView("SEATAUTH_B"), QLatin1StringView("SEATAUTH_C"),
    QLatin1StringView("SEATAUTH_D")};

constexpr std::array<QLatin1StringView, EnumCount<TAuthCategory>> AuthCodes{
    QLatin1StringView(""), QLatin1StringView("A"), QLatin1StringView("B"), QLatin1StringView("C"),
    QLatin1StringView("D")};

} // namespace

TGuestState ToGuestState(int v) {
    return CheckSubrange<TGuestState>(v, GuestStateMin, GuestStateMax, "Guest state");
}

TPreference ToPreference(int v) {
    return CheckSubrange<TPreference>(v, PreferenceMin, PreferenceMax, "Preference");
}

TRoleID ToRoleID(int v) {
    return CheckSubrange<TRoleID>(v, RoleIDMin, RoleIDMax, "Role id");
}

TSeatRole ToSeatRole(int v) {
    return CheckSubrange<TSeatRole>(v, SeatRoleMin, SeatRoleMax, "Seat role");
}

QString AuthCategoryKey(TAuthCategory category) {
    return AuthKeys.at(EnumFromOrdinal<TAuthCategory>(category));
}

QString AuthCategoryCode(TAuthCategory category) {
    return AuthCodes.at(EnumFromOrdinal<TAuthCategory>(category));
}

} // namespace qv
