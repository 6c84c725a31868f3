// A room's floor plan that two users changed, merged object by object: objects are told apart by
// their keys as the plan reader takes them, and a version the plan reader refuses (a kept copy
// edited by hand, a hostile server) is asked about whole instead.

#include "common/odata_test_server.h"
#include "common/rest_test_host.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "server/guid_text.h"
#include "server/rest_module.h"

#include <QFile>
#include <QJsonArray>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

const QUuid kHall = QUuid::fromString(QLatin1String("{40000000-0000-0000-0000-000000000001}"));
const QString kNew = QStringLiteral("60000000-0000-0000-0000-000000000009");

// Hall: one table of two seats.
QString HallPlan(const QString& tableleft = QStringLiteral("100"), const QString& extraseat = QString()) {
    return QStringLiteral("<group guid=\"40000000-0000-0000-0000-000000000001\" left=\"0\" top=\"0\" width=\"600\" height=\"600\">\n"
                          "<table guid=\"50000000-0000-0000-0000-000000000001\" left=\"%1\" top=\"100\" width=\"120\" height=\"60\" shape=\"RECT\">\n"
                          "<seat guid=\"60000000-0000-0000-0000-000000000001\" left=\"0\" top=\"0\" width=\"30\" height=\"30\">\n</seat>\n"
                          "<seat guid=\"60000000-0000-0000-0000-000000000002\" left=\"30\" top=\"0\" width=\"30\" height=\"30\">\n</seat>\n"
                          "%2</table>\n</group>\n")
        .arg(tableleft, extraseat);
}

QString Seat(const QString& guid, int left) {
    return QStringLiteral("<seat guid=\"%1\" left=\"%2\" top=\"0\" width=\"30\" height=\"30\">\n</seat>\n").arg(guid).arg(left);
}

TRoom* AddHall(TQV_Event& event, const QString& plan) {
    QString error;
    std::unique_ptr<TQV_Group> group = ParseRoomGroupXML(plan.toUtf8(), error, kHall);
    EXPECT_TRUE(group) << error.toStdString();
    if (!group) return nullptr;
    event.RoomList()->AddRoomWithPlan(std::move(group), QStringLiteral("Hall"));
    return event.RoomList()->GetRoom(event.RoomList()->Count() - 1);
}

// A plan nested `levels` deep below its table.
QString DeepPlan(int levels) {
    QString nested;
    for (int i = 0; i < levels; ++i) nested += QStringLiteral("<object-group guid=\"%1\">").arg(GUIDToText36(QUuid::createUuid()));
    for (int i = 0; i < levels; ++i) nested += QStringLiteral("</object-group>");
    return HallPlan(QStringLiteral("100"), nested);
}

// Both users add a seat under one key, spelled otherwise (braces, letter case, blanks): the
// merged plan holds it once; where they placed it otherwise, the planner is asked.
TEST(PlanPartMerge, ASeatBothAddedUnderOneKeyInAnySpellingIsOneSeat) {
    TQV_Event event(QUuid::createUuid());
    TRoom* room = AddHall(event, HallPlan());
    ASSERT_NE(room, nullptr);
    const struct {
        const char* name;
        QString mine, theirs;
        int asked;
        int left;  // of the seat in the merged plan
    } cases[] = {
        {"braces here, none there", Seat(u'{' + kNew + u'}', 60), Seat(kNew, 60), 0, 60},
        {"upper case and blanks there, placed otherwise", Seat(u'{' + kNew + u'}', 60), Seat(u' ' + kNew.toUpper() + u' ', 90), 1, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        const std::optional<QJsonValue> merged =
            room->MergeRESTParts(QStringLiteral("Layout_data"), HallPlan(), HallPlan(QStringLiteral("100"), c.mine), HallPlan(),
                                 HallPlan(QStringLiteral("100"), c.theirs), [&asked](const TRESTPartQuestion&) {
                                     ++asked;
                                     return true;
                                 });
        ASSERT_TRUE(merged.has_value());
        EXPECT_EQ(asked, c.asked);
        QString error;
        const std::unique_ptr<TQV_Group> plan = ParseRoomGroupXML(merged->toString().toUtf8(), error, kHall);
        ASSERT_TRUE(plan) << error.toStdString();
        TQV_SeatList seats;
        plan->GetSeats(seats);
        EXPECT_EQ(seats.size(), 3) << merged->toString().toStdString();
        int added = 0;
        for (const TQV_Seat* seat : seats)
            if (GUIDToText36(seat->EGUID()) == kNew) {
                ++added;
                EXPECT_EQ(seat->ERect().X, c.left);
            }
        EXPECT_EQ(added, 1) << merged->toString().toStdString();
    }
}

// A copy of a server event kept with a base plan nested 30,000 deep (edited by hand), as this
// program had it or as the server had it: the next synchronisation does not merge the plan
// object by object but asks about it whole and says why in the log, and the program goes on.
TEST(PlanPartMerge, AKeptBaseNestedTooDeepIsAskedAboutWhole) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    QTemporaryDir dir;
    test::TTestHost host(dir.path());
    // The program's English texts, for what the log says.
    const QByteArray programdir = qgetenv("QUORVEL_PROGRAM_DIR");
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
    SetLanguage(QStringLiteral("EN"));
    const auto restore = qScopeGuard([&programdir] {
        if (programdir.isNull())
            qunsetenv("QUORVEL_PROGRAM_DIR");
        else
            qputenv("QUORVEL_PROGRAM_DIR", programdir);
        SetLanguage(QStringLiteral("EN"));
    });
    test::TLogCollector log;
    TQVLogger::SetLogSink(&log);
    const auto unsink = qScopeGuard([] { TQVLogger::SetLogSink(nullptr); });
    test::TScriptedPrompts prompts;
    TQVRESTModule module(&host);
    module.GoOnline(server.URL());
    ASSERT_TRUE(module.ERESTOnline());

    for (const char* side : {"server", "local"}) {
        SCOPED_TRACE(side);
        TQV_Event event(QUuid::createUuid());
        TRoom* room = AddHall(event, HallPlan());
        ASSERT_NE(room, nullptr);
        ASSERT_EQ(module.CreateRESTObjectStatus(room), 201);
        QJsonObject kept = TQVRESTModule::KeptBase(room);
        ASSERT_FALSE(kept.isEmpty());
        if (QLatin1String(side) == QLatin1String("server")) {
            QJsonObject base = kept[QStringLiteral("server")].toObject();
            ASSERT_TRUE(base.contains(QStringLiteral("Layout_data")));
            base[QStringLiteral("Layout_data")] = DeepPlan(30000);
            kept[QStringLiteral("server")] = base;
        } else {
            QJsonObject local = kept[QStringLiteral("local")].toObject();
            QJsonObject set = local[QStringLiteral("set")].toObject();
            set[QStringLiteral("Layout_data")] = DeepPlan(30000);
            local[QStringLiteral("set")] = set;
            kept[QStringLiteral("local")] = local;
        }

        // Another user adds a seat; the copy, opened with the kept base, has its table moved.
        ASSERT_EQ(server.OtherUserWrites("PUT", room->GetRESTURI(),
                                         {{QStringLiteral("Layout_data"), HallPlan(QStringLiteral("100"), Seat(kNew, 60))}}),
                  204);
        TQV_Event copy(event.EEventID());
        TRoom* mine = AddHall(copy, HallPlan(QStringLiteral("300")));
        ASSERT_NE(mine, nullptr);
        TQVRESTModule::TakeKeptBase(mine, kept);
        mine->SetModified(true);

        prompts.Asked.clear();
        prompts.Answers = {mrYes};
        log.lines.clear();
        EXPECT_EQ(module.UpdateRESTObjectStatus(mine), 204);
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("SYNC_CONFLICT")) << "the plan is asked about whole";
        const QString said = log.lines.join(u'\n');
        EXPECT_TRUE(said.contains(QStringLiteral("The floor plan of Hall is not merged object by object, as one of its versions is refused")) &&
                    said.contains(QStringLiteral("elements nested too deeply")))
            << said.toStdString();
        // The planner kept this copy's plan: the server has the moved table.
        QString error;
        QJsonObject stored;
        for (const QJsonValue row : server.Dump(QStringLiteral("EventRoomlayouts")))
            if (GetJSONGUID(row.toObject(), QStringLiteral("FK_event_ID")) == event.EEventID()) stored = row.toObject();
        const std::unique_ptr<TQV_Group> plan =
            ParseRoomGroupXML(stored.value(QStringLiteral("Layout_data")).toString().toUtf8(), error, kHall);
        ASSERT_TRUE(plan) << error.toStdString();
        ASSERT_EQ(plan->GetChildCount(), 1);
        EXPECT_EQ(plan->GetChild(0)->ERect().X, 300);
    }
}

} // namespace
} // namespace qv
