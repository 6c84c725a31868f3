/*
 * Checks how a preference from -6 to 6 and a distance between two places become a score, and
 * whether that distance is acceptable. Four process-wide tables, indexed through PreferenceIndex,
 * hold the near and far bounds and the scores at each. LoadPreferenceDistances overwrites the
 * bounds from the SYSTEMDATA settings, which it reaches through the registered data services. The
 * tests either use the initial tables directly or register a services object first, fill its data
 * set and then load.
 */
#include <gtest/gtest.h>

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_relation.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "plan/preference_distances.h"

#include <cmath>
#include <limits>

using namespace qv;

namespace {

// Keeps the process-wide tables as they were before each test.
class PreferenceDistances : public ::testing::Test {
protected:
    // The load tests overwrite these tables, and later tests in the same process rely on the
    // initial values, so they are saved here and put back in TearDown even when a test fails.
    void SetUp() override {
        FMin = PreferenceDistanceMin;
        FMax = PreferenceDistanceMax;
        FNear = PreferenceScoreNear;
        FFar = PreferenceScoreFar;
    }
    void TearDown() override {
        PreferenceDistanceMin = FMin;
        PreferenceDistanceMax = FMax;
        PreferenceScoreNear = FNear;
        PreferenceScoreFar = FFar;
    }
    TPreferenceTable FMin, FMax, FNear, FFar;
};

// Answers "SYSTEMDATA" with a data set of the test's own.
class DistanceServices : public IQVDataServices {
public:
    // The object registers itself for its own lifetime. The destructor unregisters it, so a test
    // that creates none runs without services.
    DistanceServices() { SetDataServices(this); }
    ~DistanceServices() override { SetDataServices(nullptr); }
    // The data set stays a member of this object; callers get a plain pointer that is valid only
    // as long as the object lives.
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name.compare(u"systemdata", Qt::CaseInsensitive) == 0 ? &System : nullptr;
    }
    QString ReadConfigString(const QString&, const QString&, const QString& def) override {
        return def;
    }
    QStringList ReadDefaultsSectionValues(const QString& section) override {
        // Reads the shipped file from the source tree, whose root comes from the environment
        // variable QV_SOURCE_DIR.
        TUTF8IniFile defaults(qEnvironmentVariable("QV_SOURCE_DIR") +
                              QStringLiteral("/config/qvdefaults.ini"));
        return defaults.ReadSectionValues(section);
    }
    TGenericDataSet System;
};

TEST_F(PreferenceDistances, AcceptableDistances) {
    struct Case {
        int preference;
        float distance;
        bool acceptable;
    };
    // A distance is acceptable while its score is not negative. For +3 the score falls from 1 at 4
    // to -1 at 16: at 10 it is exactly 0 and still accepted, at 12 it is 1 - 2 * 8 / 12, about
    // -0.33, and refused. Preference 0 accepts every distance tried.
    const Case cases[] = {
        {3, 4, true},
        {3, 10, true},
        {3, 12, false}, // +3: line from 4 to 16 crosses 0 at
                        // 10
        {-3, 7, false},
        {-3, 9, true}, // -3: near up to 7, far from 9
        {-2, 5, false},
        {-2, 5.5f, true}, // -2: minimum above maximum
        {-2, 4.5f, false},
        {6, 1.5f, true},
        {6, 2.5f, false},
        {-6, 95, false},
        {-6, 100000, true},
        {0, 0, true},
        {0, 1e9f, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDistanceAcceptable(c.preference, c.distance), c.acceptable)
            << c.preference << " at " << c.distance;
}

TEST_F(PreferenceDistances, BandScoreFollowsTheLineBetweenTheBounds) {
    EXPECT_FLOAT_EQ(PreferenceBandScore(3, 0), 1);
    EXPECT_FLOAT_EQ(PreferenceBandScore(3, 10), 0);
    // 13 lies 9 units into a band of 12, so the score is 1 - 2 * 9 / 12 = -0.5. Outside the band,
    // as at 0 above, the score stays at that of the nearer bound.
    EXPECT_FLOAT_EQ(PreferenceBandScore(3, 13), -0.5f);
    EXPECT_FLOAT_EQ(PreferenceBandScore(3, 16), -1);
    // For a negative preference the line runs the other way: near is bad and far is good.
    EXPECT_FLOAT_EQ(PreferenceBandScore(-4, 25), -0.5f);
    EXPECT_FLOAT_EQ(PreferenceBandScore(-4, 40), 1);
    // A distance that compares with nothing gets the near score.
    EXPECT_FLOAT_EQ(PreferenceBandScore(-3, std::numeric_limits<float>::quiet_NaN()), -1);
}

TEST_F(PreferenceDistances, PreferenceOutsideTheRangeIsRejected) {
    // A preference beyond 6 either way raises an error instead of reaching past the 13 table
    // entries.
    EXPECT_THROW(IsDistanceAcceptable(7, 1), ERangeError);
    EXPECT_THROW(IsDistanceAcceptable(-7, 1), ERangeError);
    EXPECT_EQ(PreferenceIndex(-6), 0);
    EXPECT_EQ(PreferenceIndex(6), 12);
}

TEST_F(PreferenceDistances, LoadReadsTheBoundsFromTheSystemSettings) {
    DistanceServices services;
    // A decimal comma and a decimal point are both read, and field names match in either case. The
    // text abc and the entry for preference 0 are there to be ignored.
    services.System.SetField(QStringLiteral("DELTA_MAX_POS_3"), QStringLiteral("20,5"));
    services.System.SetField(QStringLiteral("DELTA_MIN_POS_3"), QStringLiteral("4.25"));
    services.System.SetField(QStringLiteral("delta_min_neg_6"), QStringLiteral("70"));
    services.System.SetField(QStringLiteral("DELTA_MAX_NEG_1"), QStringLiteral("abc"));
    services.System.SetField(QStringLiteral("DELTA_MIN_POS_0"), QStringLiteral("3"));
    const TPreferenceTable nearBefore = PreferenceScoreNear;
    const TPreferenceTable farBefore = PreferenceScoreFar;

    LoadPreferenceDistances();

    // Exact comparison is fine here, since 20.5 and 4.25 have exact binary forms.
    EXPECT_EQ(PreferenceDistanceMax[size_t(PreferenceIndex(3))], 20.5f);
    EXPECT_EQ(PreferenceDistanceMin[size_t(PreferenceIndex(3))], 4.25f);
    EXPECT_EQ(PreferenceDistanceMin[size_t(PreferenceIndex(-6))], 70.0f);
    EXPECT_EQ(PreferenceDistanceMax[size_t(PreferenceIndex(-1))], 2.5f); // unreadable: kept
    // Preference 0 keeps its bound although the settings hold a value for it.
    EXPECT_EQ(PreferenceDistanceMin[size_t(PreferenceIndex(0))], 100000.0f);
    EXPECT_EQ(PreferenceScoreNear, nearBefore);
    EXPECT_EQ(PreferenceScoreFar, farBefore);
    // The middle of the new band is 4.25 + 16.25 / 2 = 12.375, so 12, refused with the initial
    // tables, is now accepted.
    EXPECT_TRUE(IsDistanceAcceptable(3, 12)); // the line now crosses 0 at 12.375
    // The guests' relation scores read the same bands.
    EXPECT_NEAR(RelationScore(3, 12.375f), 0.0f, 1e-5);
    EXPECT_NEAR(RelationScore(3, 16), 1 - 2 * (16 - 4.25f) / (20.5f - 4.25f), 1e-5);

    // A later load replaces only what the settings hold.
    services.System.Clear();
    services.System.SetField(QStringLiteral("DELTA_MAX_POS_3"), QStringLiteral("16"));
    LoadPreferenceDistances();
    EXPECT_EQ(PreferenceDistanceMax[size_t(PreferenceIndex(3))], 16.0f);
    EXPECT_EQ(PreferenceDistanceMin[size_t(PreferenceIndex(3))], 4.25f);
}

TEST_F(PreferenceDistances, LoadWithoutServicesOrSettingsKeepsTheTables) {
    const TPreferenceTable min = PreferenceDistanceMin;
    const TPreferenceTable max = PreferenceDistanceMax;
    LoadPreferenceDistances();
    EXPECT_EQ(PreferenceDistanceMin, min);
    EXPECT_EQ(PreferenceDistanceMax, max);
}

TEST_F(PreferenceDistances, ShippedDefaultsMatchTheInitialTables) {
    DistanceServices services;
    services.System.LoadDefaults(QStringLiteral("SYSTEMDATA"));
    // Makes sure that the defaults were found at all, so that a wrong path fails here and not as a
    // puzzling table difference.
    ASSERT_FALSE(services.System.GetField(QStringLiteral("DELTA_MAX_POS_6")).isEmpty());
    const TPreferenceTable min = PreferenceDistanceMin;
    const TPreferenceTable max = PreferenceDistanceMax;
    // Filling the tables with -1 first means that a match at the end can only come from loaded
    // values, not from initial ones left in place.
    PreferenceDistanceMin.fill(-1);
    PreferenceDistanceMax.fill(-1);
    // The entry for preference 0 is never loaded, so it has to be restored by hand for the full
    // comparison.
    PreferenceDistanceMin[size_t(PreferenceIndex(0))] = min[size_t(PreferenceIndex(0))];
    PreferenceDistanceMax[size_t(PreferenceIndex(0))] = max[size_t(PreferenceIndex(0))];
    LoadPreferenceDistances();
    EXPECT_EQ(PreferenceDistanceMin, min);
    EXPECT_EQ(PreferenceDistanceMax, max);
}

} // namespace
