/*
 * Scores how well a seat distance suits the preference between two guests, from four tables that
 * share one index per preference. PreferenceIndex turns a preference into that index for the
 * loading and the scoring alike. Loading overwrites the distance bounds in place, so scores
 * computed afterwards use the new settings. PreferenceBandScore reads the tables without a lock.
 */
#include "plan/preference_distances.h"

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "plan/plan_types.h"

namespace qv {

// clang-format off
//                                  -6      -5      -4   -3   -2   -1   0         1       2    3    4    5    6
TPreferenceTable PreferenceDistanceMin{90,     90,     20,  7,   5,   1.5, 100000,   90,     20,  4,   2.5, 1.5, 1.5};
TPreferenceTable PreferenceDistanceMax{100000, 100000, 40,  9,   4,   2.5, 1000000,  100000, 40,  16,  4,   2.5, 2.5};
TPreferenceTable PreferenceScoreNear  {-1,     -1,     -1,  -1,  -1,  -1,  1,        1,      1,   1,   1,   1,   1};
TPreferenceTable PreferenceScoreFar   {1,      1,      1,   1,   1,   1,   1,        -1,     -1,  -1,  -1,  -1,  -1};
// clang-format on

int PreferenceIndex(int preference) {
    // Checked before the subtraction, so a bad preference cannot become an index outside the 13
    // entries; -6 gives 0, 0 gives 6 and 6 gives 12.
    if (!IsValidPreference(preference))
        throw ERangeError(QStringLiteral("Preference out of range (%1)").arg(preference));
    return preference - PreferenceMin;
}

void LoadPreferenceDistances() {
    IQVDataServices* services = GetDataServices();
    if (!services) return;
    if (const TGenericDataSet* systemdata =
            services->GetDataSetByName(QStringLiteral("SYSTEMDATA")))
        LoadPreferenceDistances(*systemdata);
}

void LoadPreferenceDistances(const TGenericDataSet& systemdata) {
    LoadPreferenceBounds(systemdata, PreferenceDistanceMin, PreferenceDistanceMax);
}

void LoadPreferenceBounds(const TGenericDataSet& systemdata, TPreferenceTable& mins,
                          TPreferenceTable& maxs) {
    auto load = [&](float& bound, const char* prefix, int n) {
        const QString field = QLatin1StringView(prefix) + QString::number(n);
        // The current bound is also the fallback, so it has to hold a usable value before loading.
        bound = StrToFloatAnySep(systemdata.GetField(field), bound);
    };
    for (int n = 1; n <= 6; ++n) {
        load(mins[size_t(PreferenceIndex(-n))], "DELTA_MIN_NEG_", n);
        load(maxs[size_t(PreferenceIndex(-n))], "DELTA_MAX_NEG_", n);
        load(mins[size_t(PreferenceIndex(n))], "DELTA_MIN_POS_", n);
        load(maxs[size_t(PreferenceIndex(n))], "DELTA_MAX_POS_", n);
    }
}

float PreferenceBandScore(int preference, float distance) {
    const size_t i = size_t(PreferenceIndex(preference));
    const double min = PreferenceDistanceMin[i];
    const double max = PreferenceDistanceMax[i];
    const double near = PreferenceScoreNear[i];
    const double far = PreferenceScoreFar[i];
    const double d = distance;
    // Written as a negated comparison so that a distance that is not a number takes the near
    // score.
    if (!(d > min)) return float(near);
    // Preference 3 has the bounds 4 and 16 and the scores 1 and -1: distance 10 gives 1 - 2 * 6 /
    // 12 = 0, which IsDistanceAcceptable still accepts.
    if (d < max && min < max) return float(near - (near - far) * (d - min) / (max - min));
    return float(far);
}

bool IsDistanceAcceptable(int preference, float distance) {
    return PreferenceBandScore(preference, distance) >= 0;
}

} // namespace qv
