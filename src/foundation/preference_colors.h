#pragma once

#include <QRgb>

#include <array>

namespace qv {

// The lowest and highest relation preference of the plan model.
constexpr int MinPreference = -6;
constexpr int MaxPreference = 6;

// The colours of relation preferences, indexed by the preference itself: negative preferences
// red, zero and positive green, more opaque the stronger. Filled by InitGraphicsResources.
class TPreferenceColors {
public:
    // Raises ERangeError for a preference outside MinPreference to MaxPreference.
    QRgb operator[](int preference) const;
    QRgb& operator[](int preference);

private:
    std::array<QRgb, MaxPreference - MinPreference + 1> FColors{};
};

extern TPreferenceColors PreferenceColors;

// Fills PreferenceColors (called by InitGraphicsResources).
void InitPreferenceColors();

// The ARGB colour of a relation-harmony score: alpha 200, green rising from 30 to 190 for scores
// 0 to 100, red rising likewise for scores 0 to -100; scores beyond ±100 count as ±100.
QRgb PreferenceToColor(float value);

} // namespace qv
