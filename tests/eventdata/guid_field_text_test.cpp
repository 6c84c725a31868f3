/*
 * Checks how legacy integer ids and free text become GUID text. Ids run through LegacyIdToGUID and
 * GUIDToFieldText as well as the direct LegacyIdToGUIDText, which must agree; text runs through
 * NormalizeGUIDText, where input that is neither a GUID nor a number ends as the null GUID.
 */
#include "eventdata/guid_field_text.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(GuidFieldText, LegacyIdsMapToFixedGuids) {
    struct Case {
        qint32 id;
        const char* text;
    };
    // The id shows up three times: byte-swapped in the first group, its low 16 bits byte-swapped
    // in the second, and in plain order in the last eight digits. So 0x12345678 gives 78563412,
    // 7856 and 12345678.
    const Case cases[] = {
        {1, "01000000-0100-0000-0000-000000000001"},
        {42, "2a000000-2a00-0000-0000-00000000002a"},
        {0x12345678, "78563412-7856-0000-0000-000012345678"},
        {-2, "feffffff-feff-0000-0000-0000fffffffe"},
        {0, "00000000-0000-0000-0000-000000000000"},
        {-1, "00000000-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LegacyIdToGUIDText(c.id), QLatin1String(c.text)) << c.id;
        EXPECT_EQ(GUIDToFieldText(LegacyIdToGUID(c.id)), QLatin1String(c.text)) << c.id;
    }
    EXPECT_TRUE(LegacyIdToGUID(0).isNull());
    EXPECT_TRUE(LegacyIdToGUID(-1).isNull());
}

TEST(GuidFieldText, FieldTextToGuidFallsBackToLegacyIds) {
    const QString g = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    struct Case {
        QString text;
        QString normalized;
    };
    const Case cases[] = {
        {g, g},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", g},
        {"6F9619FF-8B86-D011-B42D-00C04FC964FF", g},
        {"42", "2a000000-2a00-0000-0000-00000000002a"},
        {"{42}", "00000000-0000-0000-0000-000000000000"}, // braced, no GUID, no number
        {"6f9619ff-8b86-d011-b42d-00c04fc964fg",
         "00000000-0000-0000-0000-000000000000"}, // bad digit
        {"{6f9619ff-8b86-d011-b42d-00c04fc964ff",
         "00000000-0000-0000-0000-000000000000"}, // no brace
        {"abc", "00000000-0000-0000-0000-000000000000"},
        {"", "00000000-0000-0000-0000-000000000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeGUIDText(c.text), c.normalized) << c.text.toStdString();
}

// Only the shape counts: 36 x's pass here although they hold no hex digits, so true does not
// promise a usable GUID.
TEST(GuidFieldText, IsGuidTextLooksAtLengthAndBraces) {
    EXPECT_TRUE(IsGUIDText(QString(36, u'x')));
    EXPECT_TRUE(IsGUIDText("{" + QString(36, u'x') + "}"));
    EXPECT_FALSE(IsGUIDText("(" + QString(36, u'x') + ")"));
    EXPECT_FALSE(IsGUIDText(QString(37, u'x')));
    EXPECT_FALSE(IsGUIDText("42"));
}
