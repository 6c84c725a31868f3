// The poll of the server's modification trackers: which entity types other sessions changed.

#include "common/rest_module_fixture.h"
#include "common/test_support.h"
#include "foundation/localization.h"
#include "server/guid_text.h"
#include "server/modif_tracking.h"
#include "server/rest_module.h"

#include <QFile>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace qv {
namespace {

class ModifTracking : public test::TRESTModuleTest {
protected:
    QJsonObject Row(int id, const QString& entity, const QJsonValue& modif, const QJsonValue& sessid) const {
        return QJsonObject{{QStringLiteral("Tracker_ID"), id},
                           {QStringLiteral("FK_event_ID"), GUIDToText36(event)},
                           {QStringLiteral("Entity"), entity},
                           {QStringLiteral("Sessid"), sessid},
                           {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                           {QStringLiteral("Ts_modif"), modif},
                           {QStringLiteral("Created_by"), QString()},
                           {QStringLiteral("Modified_by"), QString()}};
    }
    static QJsonValue At(qint64 ms) { return QStringLiteral("/Date(%1)/").arg(ms); }
    int Polls() const { return Requests(QString(), QStringLiteral("/Modiftrackers")); }

    QUuid event = QUuid::createUuid();
    TModifTracking tracking{event};
};

// Another session's change flags its kind once; so does this session's own newer write (the
// tracker names only the last writer: another session's write may lie behind it).
TEST_F(ModifTracking, EveryNewerChangeFlagsOnceWhoeverMadeIt) {
    server.Seed(QStringLiteral("Modiftrackers"),
                {Row(1, QStringLiteral("Guest"), At(5000), QStringLiteral("other")),
                 Row(2, QStringLiteral("Seating"), At(9000), module.SessionID()),
                 Row(3, QStringLiteral("Role"), At(4000), QStringLiteral("other")),
                 // Unknown entity types, unreadable times and rows without session are skipped.
                 Row(4, QStringLiteral("Spaceship"), At(4000), QStringLiteral("other")),
                 Row(5, QStringLiteral("Ticket"), QStringLiteral("/Date(soon)/"), QStringLiteral("other")),
                 Row(6, QStringLiteral("Image"), At(4000), QJsonValue())});
    // Another event's trackers are not this event's.
    QJsonObject foreign = Row(7, QStringLiteral("Report"), At(4000), QStringLiteral("other"));
    foreign.insert(QStringLiteral("FK_event_ID"), GUIDToText36(QUuid::createUuid()));
    server.Seed(QStringLiteral("Modiftrackers"), {foreign});

    EXPECT_TRUE(tracking.PollUpdates(&module));
    EXPECT_TRUE(tracking.IsModified(QStringLiteral("Guest")));
    EXPECT_TRUE(tracking.IsModified(QStringLiteral("Role")));
    EXPECT_TRUE(tracking.IsModified(QStringLiteral("Seating")));
    EXPECT_EQ(tracking.ModifTime(QStringLiteral("Seating")), 9000);
    for (const char* skipped : {"Spaceship", "Ticket", "Image", "Report"}) {
        EXPECT_FALSE(tracking.IsModified(QLatin1String(skipped))) << skipped;
        EXPECT_EQ(tracking.ModifTime(QLatin1String(skipped)), 0) << skipped;
    }

    // Nothing new: every flag clears.
    EXPECT_FALSE(tracking.PollUpdates(&module));
    EXPECT_FALSE(tracking.IsModified(QStringLiteral("Guest")));
    EXPECT_FALSE(tracking.IsModified(QStringLiteral("Role")));
    EXPECT_FALSE(tracking.IsModified(QStringLiteral("Seating")));

    // A time set back on the server clears the flag and keeps the later time; the own session's
    // newer change flags its kind once.
    server.Seed(QStringLiteral("Modiftrackers"), {Row(1, QStringLiteral("Guest"), At(3000), QStringLiteral("other")),
                                                 Row(2, QStringLiteral("Seating"), At(99000), module.SessionID())});
    tracking.SetModified(QStringLiteral("Guest"), true);
    EXPECT_TRUE(tracking.PollUpdates(&module));
    EXPECT_FALSE(tracking.IsModified(QStringLiteral("Guest")));
    EXPECT_EQ(tracking.ModifTime(QStringLiteral("Guest")), 5000);
    EXPECT_TRUE(tracking.IsModified(QStringLiteral("Seating")));
    EXPECT_EQ(tracking.ModifTime(QStringLiteral("Seating")), 99000);
    EXPECT_FALSE(tracking.PollUpdates(&module));
    EXPECT_FALSE(tracking.IsModified(QStringLiteral("Seating")));
}

TEST_F(ModifTracking, TwoChangesBetweenPollsFlagOnce) {
    ASSERT_FALSE(tracking.PollUpdates(&module));
    // Another session writes one guest twice.
    const QString uri = QStringLiteral("Guests(FK_event_ID=%1,Person_ID=%2)")
                            .arg(GUIDToODataLiteral(event), GUIDToODataLiteral(QUuid::createUuid()));
    for (int i = 0; i < 2; ++i) {
        TQVHttpRequest request;
        request.method = i == 0 ? "POST" : "PUT";
        request.url = server.URL() + (i == 0 ? QStringLiteral("Guests") : uri);
        request.headers = {{"QV_SESSIONID", "other"}, {"REMOTE_USER", "BEA"}, {"Content-Type", "application/json"}};
        request.body = QStringLiteral(R"({"FK_event_ID":"%1","Person_ID":"%2","FIRSTNAME":"Bea%3"})")
                           .arg(GUIDToText36(event), uri.section(u'\'', 3, 3))
                           .arg(i)
                           .toUtf8();
        ASSERT_EQ(TQVHttpClient().Execute(request).status / 100, 2);
    }
    EXPECT_TRUE(tracking.PollUpdates(&module));
    EXPECT_TRUE(tracking.IsModified(QStringLiteral("Guest")));
    EXPECT_FALSE(tracking.PollUpdates(&module));
    EXPECT_FALSE(tracking.IsModified(QStringLiteral("Guest")));
}

// What a poll could not act on (a drag ran) and a list whose change the server refused come back
// at the next poll, even when this session wrote that entity type last; a read of the trackers
// apart from the poll names what may have changed since without touching the flags.
TEST_F(ModifTracking, KeptAndForcedFlagsComeBackAndAReadApartChangesNothing) {
    const QString own = module.SessionID();
    // This session's own write is read again once, then the kind rests.
    server.Seed(QStringLiteral("Modiftrackers"), {Row(2, QStringLiteral("Seating"), At(6000), own)});
    ASSERT_TRUE(tracking.PollUpdates(&module));
    ASSERT_FALSE(tracking.PollUpdates(&module));
    server.Seed(QStringLiteral("Modiftrackers"), {Row(1, QStringLiteral("Guest"), At(5000), QStringLiteral("other"))});
    ASSERT_TRUE(tracking.PollUpdates(&module));
    const auto readApart = [this] { return tracking.KindsChangedSince(module.PerformRESTRequestJSon(tracking.TrackersResource())); };
    EXPECT_EQ(readApart(), QSet<QString>{QStringLiteral("Guest")});
    tracking.KeepFlagsForNextPoll();
    // Meanwhile this session writes guests, another one seatings.
    server.Seed(QStringLiteral("Modiftrackers"), {Row(1, QStringLiteral("Guest"), At(7000), own),
                                                 Row(2, QStringLiteral("Seating"), At(8000), QStringLiteral("other"))});
    EXPECT_EQ(readApart(), (QSet<QString>{QStringLiteral("Guest"), QStringLiteral("Seating")}));
    EXPECT_TRUE(tracking.IsModified(QStringLiteral("Guest")));
    EXPECT_FALSE(tracking.IsModified(QStringLiteral("Seating")));
    tracking.SyncAtNextPoll(QStringLiteral("Role"));
    EXPECT_TRUE(readApart().contains(QStringLiteral("Role")));
    EXPECT_TRUE(tracking.PollUpdates(&module));
    for (const char* entity : {"Guest", "Seating", "Role"}) EXPECT_TRUE(tracking.IsModified(QLatin1String(entity))) << entity;
    EXPECT_FALSE(tracking.PollUpdates(&module));
    for (const char* entity : {"Guest", "Seating", "Role"}) EXPECT_FALSE(tracking.IsModified(QLatin1String(entity))) << entity;
    EXPECT_TRUE(readApart().isEmpty());
}

TEST_F(ModifTracking, NoPollWhileABatchIsUnderWayOrWithoutAnAnswer) {
    test::TTestGuestList list(&module, event);
    test::TTestGuest* g = list.Add();
    ASSERT_EQ(module.CreateRESTObjectStatus(g), 201);
    server.SetFaults({{QStringLiteral("delay_batch_ms"), 300}});
    module.MarkModified(g);
    ASSERT_TRUE(module.ExecPersistModified());
    const int before = Polls();
    EXPECT_FALSE(tracking.PollUpdates(&module));
    EXPECT_EQ(Polls(), before);
    EXPECT_FALSE(tracking.IsModified(QStringLiteral("Guest")));
    module.WaitForPersistRun();

    // Another session's change after the batch.
    const QJsonObject tracker = server.Dump(QStringLiteral("Modiftrackers")).begin()->toObject();
    server.Seed(QStringLiteral("Modiftrackers"),
                {Row(tracker[QStringLiteral("Tracker_ID")].toInt(), QStringLiteral("Guest"), At(QDateTime::currentMSecsSinceEpoch() + 60000),
                     QStringLiteral("other"))});
    for (const QJsonObject& fault : {QJsonObject{{QStringLiteral("no_results"), QStringLiteral("/Modiftrackers")}},
                                     QJsonObject{{QStringLiteral("status"), QJsonArray{QStringLiteral("/Modiftrackers"), 500}}}}) {
        server.SetFaults(fault);
        EXPECT_FALSE(tracking.PollUpdates(&module));
        EXPECT_FALSE(tracking.IsModified(QStringLiteral("Guest")));
    }
    server.SetFaults({});
    EXPECT_TRUE(tracking.PollUpdates(&module));
}

TEST_F(ModifTracking, AnHTMLAnswerOpensTheLogOnceThenOnlyTheStatusBar) {
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
    SetLanguage(QStringLiteral("EN"));
    server.SetFaults({{QStringLiteral("nonjson"), QStringLiteral("/Modiftrackers")}});
    host.logshown = 0;
    for (int poll = 0; poll < 4; ++poll)
        EXPECT_FALSE(tracking.PollUpdates(&module)) << poll;
    EXPECT_EQ(host.logshown, 1);
    ASSERT_EQ(host.statusmessages.size(), 3);
    EXPECT_TRUE(host.statusmessages[0].contains(QStringLiteral("text/html"))) << host.statusmessages[0].toStdString();
    EXPECT_EQ(log.CountOf(QStringLiteral("the answer is no JSON object")), 4);

    // Once the server answers again, the next fault opens the log window again.
    server.SetFaults({});
    tracking.PollUpdates(&module);
    server.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/Modiftrackers"), 500}}});
    tracking.PollUpdates(&module);
    tracking.PollUpdates(&module);
    EXPECT_EQ(host.logshown, 2);
    EXPECT_EQ(host.statusmessages.size(), 4);
}

} // namespace
} // namespace qv
