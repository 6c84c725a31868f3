#pragma once

// The distance bands of the guest relations: for every preference from -6 (must sit far
// apart) to +6 (must sit together) the distance up to which the near score applies, the
// distance from which the far score applies, and the two scores. Distances are in seat
// widths. The tables are process-wide; the relation scoring of the event data reads them
// directly.

#include <array>

namespace qv {

class TGenericDataSet;

// One value per preference; index 0 is preference -6 (see PreferenceIndex).
using TPreferenceTable = std::array<float, 13>;

extern TPreferenceTable PreferenceDistanceMin;
extern TPreferenceTable PreferenceDistanceMax;
extern TPreferenceTable PreferenceScoreNear;
extern TPreferenceTable PreferenceScoreFar;

// The table index of a preference; ERangeError outside -6..6.
int PreferenceIndex(int preference);

// Replaces the distance bounds of the preferences -6..-1 and 1..6 by the system settings
// "DELTA_MIN_NEG_n", "DELTA_MAX_NEG_n", "DELTA_MIN_POS_n" and "DELTA_MAX_POS_n" (n = 1..6),
// read with "." or "," as decimal separator. A missing or unreadable setting keeps the
// current bound; preference 0 and the scores are never loaded. The first form reads the
// system data set "SYSTEMDATA" of the data services and does nothing without it.
void LoadPreferenceDistances();
void LoadPreferenceDistances(const TGenericDataSet& systemdata);
// The same settings into the given bound tables (the automatic seating keeps its own copy).
void LoadPreferenceBounds(const TGenericDataSet& systemdata, TPreferenceTable& mins,
                          TPreferenceTable& maxs);

// The score of two guests of this preference whose seats lie `distance` apart: the near score
// up to the minimum distance (also when the distance is not a number), the far score from the
// maximum on, and the straight line between them in between. When the minimum is not below
// the maximum the score jumps from near to far just after the minimum.
float PreferenceBandScore(int preference, float distance);

// Whether the band score is 0 or more. ERangeError outside -6..6.
bool IsDistanceAcceptable(int preference, float distance);

} // namespace qv
