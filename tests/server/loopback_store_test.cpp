// The loopback server's own check of its store, which every test that uses the server runs at
// its end: a row a program writes that points at a row the store lacks is found; what the
// tests' third client leaves so, or what a test seeds so on purpose, is not.

#include "common/odata_test_server.h"
#include "common/test_support.h"
#include "server/guid_text.h"
#include "server/http_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

namespace qv {
namespace {

QString NewKey() {
    return GUIDToText36(QUuid::createUuid());
}

TEST(LoopbackStore, ARowPointingAtARowTheStoreLacksIsFoundUnlessTheTestMadeIt) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString event = NewKey(), anna = NewKey(), family = NewKey(), room = NewKey(), seat = NewKey();
    // A program's write (any session but the third client's); the HTTP status.
    const auto programWrites = [&server](const QByteArray& method, const QString& resource, const QJsonObject& body) {
        TQVHttpRequest request;
        request.method = method;
        request.url = server.URL() + resource;
        request.headers = {{"QV_SESSIONID", "mine"}, {"REMOTE_USER", "ANNA"}, {"Content-Type", "application/json"}};
        if (!body.isEmpty()) request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        return TQVHttpClient().Execute(request).status;
    };
    const QString roomResource = QStringLiteral("EventRoomlayouts(FK_event_ID=guid'%1',FK_location_ID=guid'%2',FK_roomlayout_ID=guid'%3')")
                                     .arg(event, GUIDToText36(QUuid()), room);
    server.Seed(QStringLiteral("Guestgroups"), {QJsonObject{{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Guestgroup_ID"), family}}});
    server.Seed(QStringLiteral("Guests"), {QJsonObject{{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Person_ID"), anna},
                                                       {QStringLiteral("FK_guestgroup_ID"), family}}});
    server.Seed(QStringLiteral("EventRoomlayouts"),
                {QJsonObject{{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_location_ID"), GUIDToText36(QUuid())},
                             {QStringLiteral("FK_roomlayout_ID"), room},
                             {QStringLiteral("Layout_data"), QStringLiteral("<group><table><seat guid=\"%1\"/></table></group>").arg(seat)}}});
    server.Seed(QStringLiteral("Seatings"), {QJsonObject{{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), seat},
                                                         {QStringLiteral("FK_person_ID"), anna}}});
    // What a test seeds on purpose: a guest in a group that never was.
    server.Seed(QStringLiteral("Guests"), {QJsonObject{{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("Person_ID"), NewKey()},
                                                       {QStringLiteral("FK_guestgroup_ID"), NewKey()}}});
    EXPECT_EQ(server.DanglingRows(), QStringList());

    // A program's seating of a seat no plan has, a ticket of no guest and a zero key: each found.
    const QString nowhere = NewKey(), nobody = NewKey(), zero = GUIDToText36(QUuid());
    const QString seating = QStringLiteral("Seatings(FK_event_ID=guid'%1',FK_seat_ID=guid'%2')");
    const QString seatinfo = QStringLiteral("Seatinfos(FK_event_ID=guid'%1',FK_seat_ID=guid'%2')").arg(event, zero);
    const QString ticket = QStringLiteral("Tickets(FK_event_ID=guid'%1',FK_person_ID=guid'%2')").arg(event, nobody);
    ASSERT_EQ(programWrites("POST", QStringLiteral("Seatings"), {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), nowhere}}), 201);
    ASSERT_EQ(programWrites("POST", QStringLiteral("Tickets"), {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_person_ID"), nobody}}), 201);
    ASSERT_EQ(programWrites("POST", QStringLiteral("Seatinfos"), {{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), zero}}), 201);
    QStringList found = server.DanglingRows();
    ASSERT_EQ(found.size(), 4) << found.join(u'\n').toStdString();
    EXPECT_EQ(found.filter(QStringLiteral("FK_seat_ID is a zero key")).size(), 1);
    EXPECT_EQ(found.filter(QStringLiteral("no room of the event has the seat")).size(), 2);
    EXPECT_EQ(found.filter(QStringLiteral("no guest %1").arg(nobody)).size(), 1);
    for (const QString& resource : {seating.arg(event, nowhere), seatinfo, ticket}) EXPECT_EQ(programWrites("DELETE", resource, {}), 204);
    ASSERT_EQ(server.DanglingRows(), QStringList());

    // The third client deletes the room and the group without what points at them, as no program
    // does: the seating and the guest it leaves are its doing...
    ASSERT_EQ(server.OtherUserWrites("DELETE", roomResource, {}), 204);
    ASSERT_EQ(server.OtherUserWrites("DELETE", QStringLiteral("Guestgroups(FK_event_ID=guid'%1',Guestgroup_ID=guid'%2')").arg(event, family), {}), 204);
    EXPECT_EQ(server.DanglingRows(), QStringList());
    // ... until a program writes them again as they stand.
    ASSERT_EQ(programWrites("PUT", QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(event, anna),
                            {{QStringLiteral("FIRSTNAME"), QStringLiteral("Anna")}}),
              204);
    ASSERT_EQ(programWrites("PUT", seating.arg(event, seat), {{QStringLiteral("FK_person_ID"), anna}}), 204);
    found = server.DanglingRows();
    EXPECT_EQ(found.size(), 2) << found.join(u'\n').toStdString();
    EXPECT_EQ(found.filter(QStringLiteral("no group %1").arg(family)).size(), 1);
    EXPECT_EQ(found.filter(QStringLiteral("no room of the event has the seat")).size(), 1);
    // Taken away again, so that this test's own end finds the store whole.
    ASSERT_EQ(programWrites("DELETE", seating.arg(event, seat), {}), 204);
    ASSERT_EQ(programWrites("PUT", QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(event, anna),
                            {{QStringLiteral("FK_guestgroup_ID"), QJsonValue::Null}}),
              204);
    EXPECT_EQ(server.DanglingRows(), QStringList());
}

// A room nothing was drawn in yet has an empty plan: it holds no seat, and the seats of the
// event's other rooms are still checked.
TEST(LoopbackStore, ARoomOfAnEmptyPlanLeavesTheSeatChecksOfItsEvent) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString event = NewKey(), seat = NewKey(), nowhere = NewKey();
    const auto room = [&event](const QString& plan) {
        return QJsonObject{{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_location_ID"), GUIDToText36(QUuid())},
                           {QStringLiteral("FK_roomlayout_ID"), NewKey()}, {QStringLiteral("Layout_data"), plan}};
    };
    server.Seed(QStringLiteral("EventRoomlayouts"),
                {room(QStringLiteral("<group><table><seat guid=\"%1\"/></table></group>").arg(seat)), room(QString())});
    TQVHttpRequest request;
    request.method = "POST";
    request.url = server.URL() + QStringLiteral("Seatings");
    request.headers = {{"QV_SESSIONID", "mine"}, {"REMOTE_USER", "ANNA"}, {"Content-Type", "application/json"}};
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("FK_event_ID"), event}, {QStringLiteral("FK_seat_ID"), nowhere}})
                       .toJson(QJsonDocument::Compact);
    ASSERT_EQ(TQVHttpClient().Execute(request).status, 201);
    const QStringList found = server.DanglingRows();
    ASSERT_EQ(found.size(), 1) << found.join(u'\n').toStdString();
    EXPECT_TRUE(found.first().contains(QStringLiteral("no room of the event has the seat"))) << found.first().toStdString();
    request.method = "DELETE";
    request.url = server.URL() + QStringLiteral("Seatings(FK_event_ID=guid'%1',FK_seat_ID=guid'%2')").arg(event, nowhere);
    request.body.clear();
    ASSERT_EQ(TQVHttpClient().Execute(request).status, 204);
    EXPECT_EQ(server.DanglingRows(), QStringList());
}

} // namespace
} // namespace qv
