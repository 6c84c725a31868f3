/*
 * Keeps a shared table of colours, one for each preference from MinPreference to MaxPreference,
 * and computes colours for scores. InitPreferenceColors has to run before the table's colours are
 * read; PreferenceToColor does not use the table.
 */
#include "foundation/preference_colors.h"

#include "foundation/checked.h"

#include <algorithm>
#include <cmath>

namespace qv {

TPreferenceColors PreferenceColors;

QRgb TPreferenceColors::operator[](int preference) const {
    // Widening before the subtraction keeps an extreme int from overflowing.
    CheckIndex(qsizetype(preference) - MinPreference, qsizetype(FColors.size()));
    return FColors[preference - MinPreference];
}

QRgb& TPreferenceColors::operator[](int preference) {
    CheckIndex(qsizetype(preference) - MinPreference, qsizetype(FColors.size()));
    return FColors[preference - MinPreference];
}

void InitPreferenceColors() {
    constexpr QRgb Colors[] = {0xFFFF0000, 0xF0FF0000, 0xD0FF0000, 0xA0FF0000, 0x80FF0000,
                               0x60FF0000, 0x4000C000, 0x6000C000, 0x8000C000, 0xA000C000,
                               0xD000C000, 0xF000C000, 0xFF00C000};
    // Colors needs one entry per preference, lowest first.
    for (int p = MinPreference; p <= MaxPreference; ++p)
        PreferenceColors[p] = Colors[p - MinPreference];
}

QRgb PreferenceToColor(float value) {
    // Rounded half to even; NaN counts as 0, and the clamp comes before the conversion so that
    // huge scores cannot overflow.
    const double v = std::isnan(value) ? 0.0 : std::clamp(double(value), -100.0, 100.0);
    const int n = static_cast<int>(std::nearbyint(v));
    // Runs from 30 to 190: a score of 50 gives 50 * 160 / 100 + 30 = 110, used as green, while -50
    // gives the same as red.
    const int c = std::abs(n) * 160 / 100 + 30;
    return v >= 0 ? qRgba(30, c, 30, 200) : qRgba(c, 30, 30, 200);
}

} // namespace qv
