// Entity metadata, JSON rules and the texts of the server protocol.

#include "eventdata/generic_data_set.h"
#include "server/batch_request.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/json_writer.h"
#include "server/odata_date.h"
#include "server/rest_metadata.h"
#include "server/rest_module.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace qv {
namespace {

const char* const kMetadata = R"(<?xml version="1.0"?>
<edmx:Edmx xmlns:edmx="x"><edmx:DataServices><Schema>
 <EntityType Name="Guest">
  <Key><PropertyRef Name="Person_ID"/></Key>
  <Property Name="Person_ID" Type="Edm.Guid" Nullable="false"/>
  <Property Name="SHORT" Type="Edm.String" MaxLength="255" Nullable="false"/>
  <Property Name="LONG" Type="Edm.String" MaxLength="256"/>
  <Property Name="COUNT" Type="Edm.Int32" Nullable="true"/>
  <Property Name="FLAG" Type="Edm.Boolean"/>
  <Property name="WHEN" Type="Edm.DateTime" Nullable="False"/>
  <Property Name="PRICE" Type="Edm.Decimal" Nullable="false"/>
  <Property Name="BIG" Type="Edm.Int64" Nullable="false"/>
  <Property Name="GROUP" Type="Edm.Guid" Nullable="false"/>
  <Property Name="Ts_create" Type="Edm.DateTime" Nullable="false"/>
  <Property Name="Ts_modif" Type="Edm.DateTime" Nullable="false"/>
  <Property Name="Created_by" Type="Edm.String"/>
  <Property Name="Modified_by" Type="Edm.String"/>
  <NavigationProperty Name="Group" Relationship="R"/>
 </EntityType>
 <EntityContainer><EntitySet Name="Guests" EntityType="Guest"/></EntityContainer>
</Schema></edmx:DataServices></edmx:Edmx>)";

TRESTMetadata Parsed() {
    TRESTMetadata meta;
    EXPECT_TRUE(meta.ParseMetadata(QString::fromLatin1(kMetadata)));
    return meta;
}

TEST(RESTMetadata, PropertyKindsNullabilityAndKeys) {
    const TRESTMetadata meta = Parsed();
    const TRESTEntityMetadata* guest = meta.Entity(QStringLiteral("Guest"));
    ASSERT_NE(guest, nullptr);
    struct Case {
        const char* name;
        TRESTFieldType type;
        bool nullable;
    } cases[] = {
        {"SHORT", TRESTFieldType::String, false}, {"LONG", TRESTFieldType::Memo, true},
        {"COUNT", TRESTFieldType::Integer, false}, {"FLAG", TRESTFieldType::Boolean, false},
        // "False" is not "false": the property stays nullable.
        {"WHEN", TRESTFieldType::DateTime, true}, {"PRICE", TRESTFieldType::Currency, false},
        {"BIG", TRESTFieldType::Unknown, false},
    };
    for (const Case& c : cases) {
        const TRESTPropertyMetadata* p = guest->Property(QString::fromLatin1(c.name).toLower());
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->FType, c.type) << c.name;
        EXPECT_EQ(p->FNullable, c.nullable) << c.name;
    }
    EXPECT_TRUE(guest->Property(QStringLiteral("person_id"))->FKeyfield);
    EXPECT_FALSE(guest->Property(QStringLiteral("short"))->FKeyfield);
    QString prop;
    EXPECT_TRUE(meta.IsMapped(QStringLiteral("Guest"), QStringLiteral("short"), prop));
    EXPECT_EQ(prop, QStringLiteral("SHORT"));
    EXPECT_EQ(meta.GetFieldType(QStringLiteral("Nobody"), QStringLiteral("x")), TRESTFieldType::String);

    TRESTMetadata broken;
    EXPECT_FALSE(broken.ParseMetadata(QStringLiteral("<EntityType Name=\"A\"><Property")));
}

TEST(RESTMetadata, FieldTextsBecomeJsonValues) {
    struct Case {
        TRESTFieldType type;
        const char* text;
        const char* json;
    } cases[] = {
        {TRESTFieldType::GUID, "{ABCDEF01-2345-6789-ABCD-EF0123456789}", "\"abcdef01-2345-6789-abcd-ef0123456789\""},
        {TRESTFieldType::GUID, "ABCDEF01-2345-6789-ABCD-EF0123456789", "\"ABCDEF01-2345-6789-ABCD-EF0123456789\""},
        {TRESTFieldType::GUID, "  ", "null"},
        {TRESTFieldType::Boolean, "true", "false"},
        {TRESTFieldType::Boolean, "1", "true"},
        {TRESTFieldType::Integer, "42", "42"},
        {TRESTFieldType::Integer, "forty", "0"},
        {TRESTFieldType::Currency, "12.50", "\"12.50\""},
        {TRESTFieldType::DateTime, "2024-05-17T18:30:00.250Z", "\"/Date(1715970600250)/\""},
        {TRESTFieldType::DateTime, "never", "\"/Date(0)/\""},
        {TRESTFieldType::Unknown, "x", "null"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WriteJsonValue(RESTJsonValue(c.type, QString::fromUtf8(c.text))), QByteArray(c.json)) << c.text;
}

TEST(RESTMetadata, EntityBodiesFollowTheRules) {
    const TRESTMetadata meta = Parsed();
    TGenericDataSet data;
    data.SetField(QStringLiteral("Person_ID"), QStringLiteral("{0000000A-0000-0000-0000-00000000000B}"));
    data.SetField(QStringLiteral("short"), QStringLiteral("Ann"));
    data.SetField(QStringLiteral("BIG"), QStringLiteral("7"));
    data.SetField(QStringLiteral("NOTAPROPERTY"), QStringLiteral("x"));

    // POST: record order, only mapped fields; a property of unknown kind as the empty string.
    EXPECT_EQ(meta.GetEntityJSONData(data, QStringLiteral("Guest")).ToJson(),
              QByteArray(R"j({"Person_ID":"0000000a-0000-0000-0000-00000000000b","SHORT":"Ann","BIG":""})j"));

    // PUT: every property but the audit members; missing ones by the missing-value rule.
    const QJsonObject put = meta.GetEntityJSONDataForUpdate(data, QStringLiteral("Guest")).ToObject();
    EXPECT_EQ(put.value(QStringLiteral("BIG")), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(put.value(QStringLiteral("WHEN")), QJsonValue(QJsonValue::Null)); // nullable
    EXPECT_EQ(put.value(QStringLiteral("PRICE")).toString(), QStringLiteral("0.00"));
    EXPECT_EQ(put.value(QStringLiteral("GROUP")), QJsonValue(QJsonValue::Null));
    EXPECT_EQ(put.value(QStringLiteral("COUNT")).toInt(), 0);
    EXPECT_EQ(put.value(QStringLiteral("FLAG")).toBool(true), false);
    EXPECT_FALSE(put.contains(QStringLiteral("Ts_modif")));

    // A missing non-nullable date goes out as "/Date(0)/"; without the field BIG is left out.
    data.RemoveField(QStringLiteral("BIG"));
    TJsonOrderedObject full;
    ASSERT_TRUE(meta.GetFullEntityJSONData(data, QStringLiteral("Guest"), full));
    EXPECT_EQ(full.Value(QStringLiteral("Ts_modif")).toString(), QStringLiteral("/Date(0)/"));
    EXPECT_FALSE(full.Contains(QStringLiteral("BIG")));
    EXPECT_FALSE(meta.GetFullEntityJSONData(data, QStringLiteral("Nobody"), full));
}

TEST(RESTMetadata, ServerObjectsFillRecords) {
    const TRESTMetadata meta = Parsed();
    TGenericDataSet data;
    data.SetField(QStringLiteral("SHORT"), QStringLiteral("old"));
    const QJsonObject json = QJsonDocument::fromJson(R"j({"__resturi":"Guests(guid'x')","SHORT":null,
        "FLAG":true,"WHEN":"/Date(1715970600250)/","GROUP":" ","LONG":"memo"})j").object();
    meta.UpdateDatasetFromJSON(QStringLiteral("Guest"), data, json);
    EXPECT_EQ(data.GetField(QStringLiteral("__resturi")), QStringLiteral("Guests(guid'x')"));
    EXPECT_FALSE(data.ContainsField(QStringLiteral("SHORT")));
    EXPECT_EQ(data.GetField(QStringLiteral("FLAG")), QStringLiteral("1"));
    EXPECT_EQ(data.GetField(QStringLiteral("WHEN")), QStringLiteral("2024-05-17T18:30:00.250Z"));
    EXPECT_FALSE(data.ContainsField(QStringLiteral("GROUP")));
    EXPECT_EQ(data.GetField(QStringLiteral("LONG")), QStringLiteral("memo"));
}

TEST(ODataDates, RoundTripsAndRefusals) {
    for (qint64 ms : {qint64(0), qint64(1), qint64(1715970600250), qint64(-86400000), qint64(253402300799999)}) {
        const QString odata = QStringLiteral("/Date(%1)/").arg(ms);
        EXPECT_EQ(ODataDateToMillis(DataSetDateToOData(ODataDateToText(odata))), ms) << ms;
    }
    EXPECT_TRUE(ODataDateToText(QStringLiteral("/Date(1)/")).endsWith(QStringLiteral(".001Z")));
    EXPECT_EQ(ODataDateToMillis(QStringLiteral("/Date(1700000000000+0100)/")), 1700000000000 - 3600000);
    EXPECT_EQ(DataSetDateToOData(QStringLiteral("/Date(5)/")), QStringLiteral("/Date(5)/"));
    EXPECT_EQ(DataSetDateToOData(QStringLiteral("2024-05-17")), QStringLiteral("/Date(1715904000000)/"));
    // A time of day lies on the date-time 0 (1899-12-30), before 1970.
    EXPECT_EQ(DataSetDateToOData(QStringLiteral("00:00:01")), QStringLiteral("/Date(-2209161599000)/"));
    EXPECT_EQ(ODataDateToDateTime(QStringLiteral("/Date(0)/")).Value, 25569.0);
    EXPECT_EQ(ODataDateToDateTime(QStringLiteral("yesterday")).Value, 0.0);
    const QJsonObject json{{QStringLiteral("Ts"), QStringLiteral("/Date(42)/")}, {QStringLiteral("N"), 42}};
    EXPECT_EQ(GetJSONDateMillis(json, QStringLiteral("Ts")), 42);
    EXPECT_EQ(GetJSONDateMillis(json, QStringLiteral("N")), 0);
    EXPECT_EQ(GetJSONDateMillis(json, QStringLiteral("missing")), 0);
}

TEST(JsonWriter, KeepsOrderAndEscapesToAscii) {
    TJsonOrderedObject o;
    o.Insert(QStringLiteral("z"), QStringLiteral("Jörg \"J\"\n\x01€"));
    o.Insert(QStringLiteral("a"), 1.5);
    o.Insert(QStringLiteral("m"), QJsonArray{1, true, QJsonValue()});
    o.Insert(QStringLiteral("z"), QStringLiteral("Jörg \"J\"\n\x01€")); // replaced in place
    const QByteArray text = o.ToJson();
    EXPECT_EQ(text, QByteArray(R"j({"z":"J\u00f6rg \"J\"\u000a\u0001\u20ac","a":1.5,"m":[1,true,null]})j"));
    EXPECT_EQ(QJsonDocument::fromJson(text).object().value(QStringLiteral("z")).toString(),
              QStringLiteral("Jörg \"J\"\n\x01€"));
}

TEST(JsonWriter, EveryControlCharacterGoesOutAsFourHexDigits) {
    // Tabs and line breaks as well: no short forms such as \t or \n reach the server.
    for (char16_t c = 0; c < 32; ++c) {
        const QByteArray expected = "\"\\u00" + QByteArray::number(c, 16).rightJustified(2, '0') + '"';
        EXPECT_EQ(JsonQuote(QString(QChar(c))), expected) << int(c);
    }
    // The printable range ends with 127; above it everything is escaped.
    EXPECT_EQ(JsonQuote(QStringLiteral(" ~\x7f")), QByteArray("\" ~\x7f\""));
    EXPECT_EQ(JsonQuote(QString(QChar(0x80))), QByteArray("\"\\u0080\""));
    EXPECT_EQ(JsonQuote(QStringLiteral("a\tb\r\nc")), QByteArray("\"a\\u0009b\\u000d\\u000ac\""));
}

TEST(JsonCompare, KindsAndEquality) {
    const auto j = [](const char* text) { return QJsonDocument::fromJson(text).object(); };
    EXPECT_EQ(GetJSONKind(QJsonValue(QJsonValue::Undefined)), 0);
    EXPECT_EQ(GetJSONKind(3), 1);
    EXPECT_EQ(GetJSONKind(3.5), 2);
    EXPECT_EQ(GetJSONKind(QJsonValue(QJsonValue::Null)), 7);
    EXPECT_TRUE(JSONEquals(j(R"j({"a":[1,"x"],"b":null})j"), j(R"j({"b":null,"a":[1,"x"]})j")));
    EXPECT_FALSE(JSONEquals(j(R"j({"a":[1,"x"]})j"), j(R"j({"a":["x",1]})j")));
    EXPECT_FALSE(JSONEquals(j(R"j({"a":1})j"), j(R"j({"a":"1"})j")));
    EXPECT_FALSE(JSONEquals(j(R"j({"a":1})j"), j(R"j({"a":1,"b":2})j")));
    const QStringList ignore{QStringLiteral("Ts_modif"), QStringLiteral("Created_by")};
    EXPECT_TRUE(JSONEqualsIgnoring(j(R"j({"a":1,"Ts_modif":"x","Created_by":"A"})j"),
                                   j(R"j({"a":1,"Ts_modif":"y","Created_by":"B","extra":3})j"), ignore));
    EXPECT_FALSE(JSONEqualsIgnoring(j(R"j({"a":1,"b":2})j"), j(R"j({"a":1})j"), ignore));
}

TEST(RESTTexts, URIsAndBatchAnswers) {
    QJsonObject answer = QJsonDocument::fromJson(
        R"j({"__metadata":{"id":"http://h/svc/Guests(FK_event_ID=guid'a',Person_ID=guid'b')"},"X":1})j").object();
    EXPECT_EQ(SetEntityURI(answer), QStringLiteral("Guests(FK_event_ID=guid'a',Person_ID=guid'b')"));
    EXPECT_FALSE(answer.contains(QStringLiteral("__metadata")));
    EXPECT_EQ(answer.value(QStringLiteral("__resturi")).toString(),
              QStringLiteral("Guests(FK_event_ID=guid'a',Person_ID=guid'b')"));
    EXPECT_EQ(GUIDToODataLiteral(QUuid()), QStringLiteral("null"));

    TBATCHRequest batch;
    TJsonOrderedObject body;
    body.Insert(QStringLiteral("A"), QStringLiteral("ä"));
    batch.AddChangeSetPart(QStringLiteral("PUT"), QStringLiteral("Guests(guid'x')"), body);
    batch.AddChangeSetPart(QStringLiteral("DELETE"), QStringLiteral("Guests(guid'y')"), std::nullopt);
    batch.EndChangeSet();
    batch.EndBatch();
    const QString text = QString::fromUtf8(batch.Body());
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nPUT Guests(guid'x') HTTP/1.1\r\nContent-Type: application/json; "
                                             "charset=utf-8\r\nAccept: application/json\r\n\r\n{\"A\":\"\\u00e4\"}\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("--\r\n")));
    EXPECT_EQ(batch.PartCount(), 2);

    const QByteArray reply =
        "--batchresponse_1\r\nContent-Type: multipart/mixed; boundary=changesetresponse_2\r\n\r\n"
        "--changesetresponse_2\r\nContent-Type: application/http\r\n\r\nHTTP/1.1 201 Created\r\n"
        "Content-Type: application/json\r\n\r\n{\"d\":{\"Ts_modif\":\"/Date(5)/\"}}\r\n"
        "--changesetresponse_2\r\nContent-Type: application/http\r\n\r\nHTTP/1.1 204 No Content\r\n\r\n\r\n"
        "--changesetresponse_2\r\nContent-Type: application/http\r\n\r\nHTTP/1.1 oops\r\n\r\n{}\r\n"
        "--changesetresponse_2--\r\n--batchresponse_1--\r\n";
    const QList<TBatchResult> results = TBATCHRequest::GetBatchResults(reply);
    ASSERT_EQ(results.size(), 3);
    EXPECT_EQ(results[0].FStatus, 201);
    ASSERT_TRUE(results[0].FJson.has_value());
    EXPECT_EQ(results[0].FJson->value(QStringLiteral("Ts_modif")).toString(), QStringLiteral("/Date(5)/"));
    EXPECT_EQ(results[1].FStatus, 204);
    EXPECT_FALSE(results[1].FJson.has_value());
    EXPECT_EQ(results[2].FStatus, 500);
    EXPECT_FALSE(results[2].FJson.has_value());
}

} // namespace
} // namespace qv
