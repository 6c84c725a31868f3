/*
 * Pins down how GUIDs, resource URIs, OData dates and audit stamps are converted between server
 * text and values, mostly with literal inputs beside their expected results. The GUID cases share
 * one constant; otherwise each test builds its own data, so they can run in any order. Much of the
 * checking concerns input that can't be read: some functions throw EConvertError, while others
 * answer with a null GUID, a zero or the value held before. Callers depend on which of these a
 * function does.
 */
#include "foundation/errors.h"
#include "server/audit_data.h"
#include "server/guid_text.h"
#include "server/odata_date.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <limits>

using namespace qv;

namespace {
// Lower case, because results are compared with it as text and GUIDs are written in lower case.
const QString kGuid = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
}

TEST(GuidText, ParsesStrictlyAndWritesLowerCase) {
    const QUuid g = TextToGUID(kGuid);
    EXPECT_EQ(GUIDToText36(g), kGuid);
    EXPECT_EQ(TextToGUID("{" + kGuid.toUpper() + "}"), g);
    EXPECT_EQ(GUIDToODataLiteral(g), "guid'" + kGuid + "'");
    EXPECT_EQ(GUIDToODataLiteral(QUuid()), "null");

    // Each entry breaks the format in one place: length, a brace without its partner, a wrong
    // separator, a digit that is not hexadecimal, or a blank after the closing brace. TextToGUID
    // does not trim, unlike TextToGUIDOrNew below.
    const QString bad[] = {"",
                           "42",
                           kGuid.left(35),
                           "{" + kGuid,
                           kGuid + "}",
                           "6f9619ff+8b86-d011-b42d-00c04fc964ff",
                           "6f9619ff-8b86-d011-b42d-00c04fc964fz",
                           "{" + kGuid + "} "};
    for (const QString& text : bad)
        EXPECT_THROW(TextToGUID(text), EConvertError) << text.toStdString();
}

// The flag decides what unusable text gives. With true, blank and junk both yield a new GUID; with
// false, blank yields the null GUID and junk throws. Readable text is parsed either way, with
// blanks around it ignored.
TEST(GuidText, TextToGuidOrNew) {
    EXPECT_TRUE(TextToGUIDOrNew("  ", false).isNull());
    EXPECT_FALSE(TextToGUIDOrNew("  ", true).isNull());
    EXPECT_FALSE(TextToGUIDOrNew("junk", true).isNull());
    EXPECT_THROW(TextToGUIDOrNew("junk", false), EConvertError);
    EXPECT_EQ(GUIDToText36(TextToGUIDOrNew(kGuid, true)), kGuid);
    EXPECT_EQ(
        GUIDToText36(TextToGUIDOrNew(QStringLiteral("  ") + kGuid + QStringLiteral(" "), false)),
        kGuid);
}

TEST(GuidText, BytesAreInMemoryOrder) {
    const QUuid g = TextToGUID(kGuid);
    const QByteArray bytes = GUIDToBytes(g);
    // The first three groups are stored with their low byte first, so 6f9619ff becomes ff19966f
    // and 8b86 becomes 868b; the last eight bytes keep the order of the text.
    EXPECT_EQ(bytes.toHex(), QByteArray("ff19966f868b11d0b42d00c04fc964ff"));
    EXPECT_EQ(GUIDFromBytes(bytes), g);
    EXPECT_TRUE(GUIDFromBytes(bytes.left(15)).isNull());
}

TEST(GuidText, JsonGuidMember) {
    const QJsonObject json =
        QJsonDocument::fromJson(
            QString("{\"a\":\"%1\",\"b\":null,\"c\":\"junk\",\"d\":5}").arg(kGuid).toUtf8())
            .object();
    EXPECT_EQ(GUIDToText36(GetJSONGUID(json, "a")), kGuid);
    for (const char* name : {"b", "c", "d", "missing"})
        EXPECT_TRUE(GetJSONGUID(json, name).isNull()) << name;
}

TEST(GuidText, RESTURIOfJsonKeepsKeysWhole) {
    // The expected URI is what follows the last slash outside the quoted key. A doubled quote does
    // not end the key, and an existing %2F is not encoded a second time.
    const struct {
        const char* id;
        const char* uri;
    } cases[] = {
        {"http://h/odata/Guests(FK_event_ID=guid'a-1',Person_ID=guid'b-2')",
         "Guests(FK_event_ID=guid'a-1',Person_ID=guid'b-2')"},
        {"http://h/odata/Users('o''neil')", "Users('o''neil')"},
        // Slashes, question marks, hashes and blanks inside the key stay inside it, encoded.
        {"http://h/odata/Users('a/b?c#d e')", "Users('a%2Fb%3Fc%23d%20e')"},
        {"http://h/odata/Users('a%2Fb')", "Users('a%2Fb')"},
        {"Users", "Users"},
    };
    for (const auto& c : cases) {
        const QJsonObject json{{"__metadata", QJsonObject{{"id", QString::fromUtf8(c.id)}}}};
        EXPECT_EQ(GetRESTURIOfJSON(json), QString::fromUtf8(c.uri)) << c.id;
    }
}

TEST(ODataDate, MillisAndText) {
    EXPECT_EQ(ODataDateToMillis("/Date(1715970600123)/"), 1715970600123);
    EXPECT_EQ(ODataDateToText("/Date(1715970600123)/"), "2024-05-17T18:30:00.123Z");
    EXPECT_EQ(ODataDateToText("/Date(0)/"), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(ODataDateToMillis("/Date(-1000)/"), -1000);
    EXPECT_EQ(ODataDateToText("/Date(-1000)/"), "1969-12-31T23:59:59.000Z");
    // a zone offset (hours and minutes) is taken off the wall-clock count
    EXPECT_EQ(ODataDateToMillis("/Date(1715977800123+0200)/"), 1715970600123);
    EXPECT_EQ(ODataDateToText("/Date(1715977800123+0200)/"), "2024-05-17T18:30:00.123Z");
    // The offset -0130 is 90 minutes or 5,400,000 ms, and taking off a negative offset adds it:
    // 1715965200123 + 5400000 = 1715970600123.
    EXPECT_EQ(ODataDateToMillis("/Date(1715965200123-0130)/"), 1715970600123);
    EXPECT_EQ(ODataDateToMillis("/Date(-1000+0000)/"), -1000);
    // a malformed offset or other text is no date
    for (const char* bad : {"/Date(1715970600123+02)/", "/Date(1715970600123+2400)/", "/Date(17159+0a00)/",
                            "/Date(1715970600123+0200"})
        EXPECT_EQ(ODataDateToMillis(bad), 0) << bad;
    // Text that is no date comes back unchanged here, whereas the millisecond form gives 0, which
    // is also the count for 1970-01-01.
    EXPECT_EQ(ODataDateToText("plain"), "plain");
    EXPECT_EQ(ODataDateToMillis("/Date("), 0);
}

TEST(AuditData, ReadsMembersAndRejectsMissingStamps) {
    const QJsonObject json =
        QJsonDocument::fromJson(R"({"Ts_create":"/Date(1000)/","Ts_modif":"/Date(2000)/",
        "Created_by":"anna","Modified_by":null})")
            .object();
    TAuditData audit;
    audit.Modified_by = "old";
    ReadAuditDataFromJSON(audit, json);
    EXPECT_EQ(audit.Ts_create, 1000);
    EXPECT_EQ(audit.Ts_modif, 2000);
    EXPECT_EQ(audit.Created_by, "anna");
    EXPECT_EQ(audit.Modified_by, "");

    // AssignJson throws when Ts_modif is missing, and the stamp held before survives the failure.
    TAuditData untouched;
    untouched.Ts_modif = 7;
    EXPECT_THROW(
        untouched.AssignJson(QJsonDocument::fromJson(R"({"Ts_create":"/Date(1)/"})").object()),
        EConvertError);
    EXPECT_EQ(untouched.Ts_modif, 7);

    TAuditData keep;
    keep.Ts_create = 5;
    keep.AssignJson(QJsonDocument::fromJson(R"({"Ts_create":"","Ts_modif":""})").object());
    EXPECT_EQ(keep.Ts_create, 5); // empty stamps leave the value
}

TEST(AuditData, ReadingAServerAnswerNeverThrows) {
    // ReadAuditDataFromJSON keeps a stamp that is missing or not text, but a missing Created_by
    // replaces the old name with an empty one.
    struct Case {
        const char* json;
        qint64 create, modif;
        QString createdBy;
    };
    const Case cases[] = {
        {R"({})", 5, 7, ""},
        {R"({"Ts_modif":"/Date(2000)/","Created_by":"anna"})", 5, 2000, "anna"},
        {R"({"Ts_create":12,"Ts_modif":null})", 5, 7, ""}, // not text: kept
        {R"({"Ts_create":"/Date(1000)/","Ts_modif":"/Date(2000)/"})", 1000, 2000, ""},
    };
    for (const Case& c : cases) {
        TAuditData audit;
        audit.Ts_create = 5;
        audit.Ts_modif = 7;
        audit.Created_by = "old";
        EXPECT_NO_THROW(ReadAuditDataFromJSON(audit, QJsonDocument::fromJson(c.json).object()));
        EXPECT_EQ(audit.Ts_create, c.create) << c.json;
        EXPECT_EQ(audit.Ts_modif, c.modif) << c.json;
        EXPECT_EQ(audit.Created_by, c.createdBy) << c.json;
    }
}

TEST(AuditData, StampsAsDateTimes) {
    TAuditData audit;
    EXPECT_EQ(audit.CreateDateTime().Value, 25569.0); // 1970-01-01
    audit.Ts_create = 1715970600000;                  // 2024-05-17 18:30 UTC
    // Minus one and a half days, so the value falls before the 1970 start and still has a time of
    // day: 25569 - 1.5 = 25567.5.
    audit.Ts_modif = -86400000 - 43200000;            // 1969-12-30 12:00 UTC
    EXPECT_EQ(DateTimeToISO8601(audit.CreateDateTime(), true), "2024-05-17T18:30:00.000");
    EXPECT_EQ(DateTimeToISO8601(audit.ModifDateTime(), true), "1969-12-30T12:00:00.000");
    EXPECT_NEAR(audit.CreateDateTime().Value, 45429.0 + 18.5 / 24.0, 1e-9);
    // Neighbouring doubles near 25569 lie about 3.6e-12 apart, so this tolerance in effect demands
    // the very same double.
    EXPECT_NEAR(MillisToDateTime(1500).Value, 25569.0 + 1.5 / 86400.0, 1e-12);
    // Counts beyond the calendar give a value, not an overflow.
    EXPECT_FALSE(MillisToDateTime(std::numeric_limits<qint64>::max()).IsValid());
    EXPECT_FALSE(MillisToDateTime(std::numeric_limits<qint64>::min()).IsValid());
}
