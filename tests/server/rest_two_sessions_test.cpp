// Two client sessions on one event of the loopback server: what one user changes is never lost
// by what the other one loads, retries or changes at the same time.

#include "common/event_services_fake.h"
#include "common/odata_test_server.h"
#include "common/rest_test_host.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_list_rest.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "plan/guest.h"
#include "server/guid_text.h"
#include "server/odata_date.h"
#include "server/rest_module.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::TTestGuest;
using test::TTestGuestList;

// The event's data services with session A's server client, for the program's own guests.
class TTwoSessionServices : public test::FakeEventServices {
public:
    TTwoSessionServices(TQV_Event* event, IQVRESTClient* client) : FakeEventServices(event), Client(client) {}
    IQVRESTClient* RESTClient() override { return Client; }
    IQVRESTClient* Client;
};

class TwoSessions : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        SetLanguage(QStringLiteral("EN"));
        TQVLogger::SetLogSink(&log);
        ASSERT_TRUE(server.Running());
        a.GoOnline(server.URL());
        b.GoOnline(server.URL());
        ASSERT_TRUE(a.ERESTOnline());
        ASSERT_TRUE(b.ERESTOnline());
    }
    void TearDown() override {
        a.WaitForPersistRun();
        b.WaitForPersistRun();
        TQVLogger::SetLogSink(nullptr);
    }
    QJsonObject Row(const QString& person, const QString& first, const QString& city) const {
        return QJsonObject{{QStringLiteral("FK_event_ID"), GUIDToText36(event)},
                           {QStringLiteral("Person_ID"), person},
                           {QStringLiteral("FK_person_ID"), person},
                           {QStringLiteral("FIRSTNAME"), first},
                           {QStringLiteral("CITY"), city},
                           {QStringLiteral("SEATCOUNT"), 1},
                           {QStringLiteral("INVITED"), false},
                           {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                           {QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/")},
                           {QStringLiteral("Created_by"), QStringLiteral("B")},
                           {QStringLiteral("Modified_by"), QStringLiteral("B")}};
    }
    // The guest as the server stores it.
    QJsonObject Stored(const QString& person) const {
        for (const QJsonValue& v : server.Dump(QStringLiteral("Guests")))
            if (v[QStringLiteral("Person_ID")].toString() == person) return v.toObject();
        return {};
    }
    QString StoredField(const QString& person, const QString& field) const {
        return Stored(person).value(field).toString();
    }
    int Requests(const QString& method, const QString& part) const {
        int n = 0;
        for (const QJsonValue& r : server.RequestLog())
            if (r[QStringLiteral("method")].toString() == method && r[QStringLiteral("path")].toString().contains(part))
                ++n;
        return n;
    }
    int Batches() const { return Requests(QStringLiteral("POST"), QStringLiteral("$batch")); }
    void LoadBoth() {
        ASSERT_TRUE(a.SyncObjectListFromREST(&lista));
        ASSERT_TRUE(b.SyncObjectListFromREST(&listb));
    }
    static void Change(TTestGuest* g, const QString& field, const QString& value) {
        g->Data().SetField(field, value);
        g->SetModified(true);
    }
    // Waits for the end of session A's next batch run; true when it was confirmed.
    bool NextRun() {
        QSignalSpy spy(&a, &TQVRESTModule::PersistRunFinished);
        if (!spy.wait(20000)) return false;
        return spy.at(0).at(0).toBool();
    }

    QTemporaryDir dir;
    test::TLogCollector log;
    test::TScriptedPrompts prompts;
    test::TODataTestServer server{test::SourceDir()};
    test::TTestHost hosta{dir.path()};
    test::TTestHost hostb{dir.path()};
    TQVRESTModule a{&hosta};
    TQVRESTModule b{&hostb};
    QUuid event = QUuid::createUuid();
    TTestGuestList lista{&a, event};
    TTestGuestList listb{&b, event};
    QString p = GUIDToText36(QUuid::createUuid());
};

TEST_F(TwoSessions, LoadedGuestsKeepTheirKeysAndAnotherSessionsChangeSurvivesTheNextSync) {
    QStringList persons;
    QJsonArray rows;
    for (int i = 0; i < 3; ++i) {
        persons << GUIDToText36(QUuid::createUuid());
        rows.append(Row(persons.last(), QStringLiteral("G%1").arg(i), QStringLiteral("Bonn")));
    }
    server.Seed(QStringLiteral("Guests"), rows);

    // Session A is the program with its own guests.
    TQV_Event ev(event);
    TTwoSessionServices services(&ev, &a);
    TGuestListREST guests(&ev);
    ASSERT_TRUE(a.SyncObjectListFromREST(&guests));
    ASSERT_EQ(ev.GuestList()->Count(), 3);
    for (qint32 i = 0; i < 3; ++i) {
        TQV_Guest* g = ev.GuestList()->GetGuest(i);
        EXPECT_FALSE(g->IsModified()) << i;
        EXPECT_TRUE(persons.contains(GUIDToText36(g->EGUID()))) << i;
        std::unique_ptr<TGenericDataSet> data;
        g->GetDBData(data);
        EXPECT_EQ(data->GetField(QStringLiteral("FK_person_ID")).toLower().remove(u'{').remove(u'}'),
                  GUIDToText36(g->EGUID()));
        EXPECT_TRUE(g->GetRESTURI().contains(GUIDToText36(g->EGUID()))) << g->GetRESTURI().toStdString();
    }

    // Session B changes the first guest's city.
    ASSERT_TRUE(b.SyncObjectListFromREST(&listb));
    Change(listb.Find(QStringLiteral("G0")), QStringLiteral("CITY"), QStringLiteral("Köln"));
    ASSERT_TRUE(b.SyncRESTObjectList(&listb));
    ASSERT_EQ(StoredField(persons[0], QStringLiteral("CITY")), QStringLiteral("Köln"));
    const int batches = Batches();

    // Session A's next poll synchronises its guests both ways: it takes the city and sends
    // nothing.
    ASSERT_TRUE(a.SyncRESTObjectList(&guests));
    EXPECT_EQ(Batches(), batches);
    for (const QString& person : persons) {
        EXPECT_EQ(StoredField(person, QStringLiteral("FK_person_ID")), person);
        EXPECT_EQ(StoredField(person, QStringLiteral("CITY")),
                  person == persons[0] ? QStringLiteral("Köln") : QStringLiteral("Bonn"));
    }
    TQV_Guest* first = ev.GetGuest(TextToGUID(persons[0]));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetEDataset()->GetField(QStringLiteral("CITY")), QStringLiteral("Köln"));
    EXPECT_FALSE(first->IsModified());
    EXPECT_TRUE(prompts.Asked.isEmpty());
}

TEST_F(TwoSessions, ARetryAfterALostAnswerKeepsWhatAnotherUserWroteMeanwhile) {
    server.Seed(QStringLiteral("Guests"), {Row(p, QStringLiteral("Ann"), QStringLiteral("Bonn"))});
    LoadBoth();
    TTestGuest* mine = lista.At(0);
    Change(mine, QStringLiteral("NOTES"), QStringLiteral("vegetarian"));
    a.MarkModified(mine);
    // The server stores the batch, then the connection breaks before its answer.
    server.SetFaults({{QStringLiteral("drop"), QStringLiteral("/$batch")}, {QStringLiteral("drop_times"), 1}});
    ASSERT_FALSE(NextRun());
    ASSERT_EQ(StoredField(p, QStringLiteral("NOTES")), QStringLiteral("vegetarian"));
    EXPECT_TRUE(mine->IsModified());
    EXPECT_EQ(a.ModifiedQueueCount(), 1);

    // Another user changes the city meanwhile; the notes stay.
    Change(listb.At(0), QStringLiteral("CITY"), QStringLiteral("Köln"));
    ASSERT_TRUE(b.SyncRESTObjectList(&listb));
    ASSERT_EQ(StoredField(p, QStringLiteral("CITY")), QStringLiteral("Köln"));
    EXPECT_EQ(StoredField(p, QStringLiteral("NOTES")), QStringLiteral("vegetarian"));
    const int batches = Batches();

    // The retry learns from the audit members that the server moved, finds its change stored
    // and sends nothing.
    a.RetryPersistNow();
    ASSERT_TRUE(NextRun());
    EXPECT_GE(Requests(QStringLiteral("GET"), QStringLiteral("?$select=Ts_create,Ts_modif,Created_by,Modified_by")), 1);
    EXPECT_EQ(Batches(), batches);
    EXPECT_EQ(StoredField(p, QStringLiteral("CITY")), QStringLiteral("Köln"));
    EXPECT_EQ(StoredField(p, QStringLiteral("NOTES")), QStringLiteral("vegetarian"));
    EXPECT_FALSE(mine->IsModified());
    EXPECT_EQ(mine->Data().GetField(QStringLiteral("CITY")), QStringLiteral("Köln"));
    EXPECT_EQ(mine->GetAuditData().Ts_modif, GetJSONDateMillis(Stored(p), QStringLiteral("Ts_modif")));
    EXPECT_EQ(a.ModifiedQueueCount(), 0);
    EXPECT_TRUE(prompts.Asked.isEmpty());
}

TEST_F(TwoSessions, AFieldChangedByBothIsAskedAboutNotOverwritten) {
    struct TCase {
        int answer;
        QString city; // what the server holds afterwards
    };
    const TCase cases[] = {{mrNo, QStringLiteral("Köln")}, {mrYes, QStringLiteral("Berlin")}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.answer);
        const QString person = GUIDToText36(QUuid::createUuid());
        const QString name = QStringLiteral("Ann%1").arg(c.answer);
        server.Seed(QStringLiteral("Guests"), {Row(person, name, QStringLiteral("Bonn"))});
        LoadBoth();
        TTestGuest* theirs = listb.Find(name);
        TTestGuest* mine = lista.Find(name);
        ASSERT_TRUE(theirs && mine);
        Change(theirs, QStringLiteral("CITY"), QStringLiteral("Köln"));
        Change(theirs, QStringLiteral("NOTES"), QStringLiteral("from B"));
        ASSERT_TRUE(b.SyncRESTObjectList(&listb));
        Change(mine, QStringLiteral("CITY"), QStringLiteral("Berlin"));
        Change(mine, QStringLiteral("SURNAME"), QStringLiteral("Smith"));

        prompts.Asked.clear();
        prompts.Answers = {c.answer};
        ASSERT_TRUE(a.SyncRESTObjectList(&lista));
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("SYNC_CONFLICT"));
        EXPECT_EQ(prompts.Asked[0].args, (QVariantList{mine->GetRESTDisplayName(), QStringLiteral("City"),
                                                       QStringLiteral("Berlin"), QStringLiteral("Köln")}));
        // Fields only one side changed are kept either way.
        EXPECT_EQ(StoredField(person, QStringLiteral("CITY")), c.city);
        EXPECT_EQ(StoredField(person, QStringLiteral("NOTES")), QStringLiteral("from B"));
        EXPECT_EQ(StoredField(person, QStringLiteral("SURNAME")), QStringLiteral("Smith"));
        EXPECT_EQ(mine->Data().GetField(QStringLiteral("CITY")), c.city);
        EXPECT_EQ(mine->Data().GetField(QStringLiteral("NOTES")), QStringLiteral("from B"));
        EXPECT_FALSE(mine->IsModified());
    }
}

// A guest session B makes reaches session A with the two-way synchronisation; then each
// changes another field of it: A's next synchronisation asks nothing and both fields stay.
TEST_F(TwoSessions, AGuestAnotherSessionMadeIsMergedFieldByField) {
    TTestGuest* made = listb.Add();
    made->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Eva"));
    made->Data().SetField(QStringLiteral("CITY"), QStringLiteral("Bonn"));
    ASSERT_TRUE(b.SyncRESTObjectList(&listb));
    ASSERT_TRUE(a.SyncRESTObjectList(&lista));
    TTestGuest* mine = lista.Find(QStringLiteral("Eva"));
    ASSERT_NE(mine, nullptr);
    Change(made, QStringLiteral("CITY"), QStringLiteral("Köln"));
    ASSERT_TRUE(b.SyncRESTObjectList(&listb));
    Change(mine, QStringLiteral("NOTES"), QStringLiteral("from A"));
    ASSERT_TRUE(a.SyncRESTObjectList(&lista));
    EXPECT_TRUE(prompts.Asked.isEmpty()) << prompts.Asked.value(0).args.value(1).toString().toStdString();
    EXPECT_EQ(mine->Data().GetField(QStringLiteral("CITY")), QStringLiteral("Köln"));
    ASSERT_EQ(server.Dump(QStringLiteral("Guests")).size(), 1);
    const QJsonObject stored = server.Dump(QStringLiteral("Guests")).begin()->toObject();
    EXPECT_EQ(stored.value(QStringLiteral("CITY")).toString(), QStringLiteral("Köln"));
    EXPECT_EQ(stored.value(QStringLiteral("NOTES")).toString(), QStringLiteral("from A"));
}

TEST_F(TwoSessions, DatesWithAZoneOffsetAreReadWithTheOffsetApplied) {
    server.Seed(QStringLiteral("Guests"), {Row(p, QStringLiteral("Ann"), QStringLiteral("Bonn"))});
    server.SetFaults({{QStringLiteral("offset_dates"), QStringLiteral("/Guests")}});
    ASSERT_TRUE(a.SyncObjectListFromREST(&lista));
    TTestGuest* mine = lista.At(0);
    EXPECT_EQ(mine->GetAuditData().Ts_modif, 2000);
    EXPECT_EQ(mine->GetAuditData().Ts_create, 1000);
    // The offsets are no change: nothing is taken or sent.
    ASSERT_TRUE(a.SyncRESTObjectList(&lista));
    EXPECT_EQ(Batches(), 0);
    EXPECT_FALSE(mine->IsModified());

    // A batch answer with offsets is taken.
    Change(mine, QStringLiteral("NOTES"), QStringLiteral("late"));
    a.MarkModified(mine);
    ASSERT_TRUE(NextRun());
    EXPECT_FALSE(mine->IsModified());
    EXPECT_EQ(mine->GetAuditData().Ts_modif, GetJSONDateMillis(Stored(p), QStringLiteral("Ts_modif")));
}

TEST_F(TwoSessions, ABatchRefusedAgainAndAgainStopsAfterTheBoundAndIsShown) {
    server.Seed(QStringLiteral("Guests"), {Row(p, QStringLiteral("Ann"), QStringLiteral("Bonn"))});
    ASSERT_TRUE(a.SyncObjectListFromREST(&lista));
    TTestGuest* mine = lista.At(0);
    Change(mine, QStringLiteral("NOTES"), QStringLiteral("refused"));
    a.MarkModified(mine);
    server.SetFaults({{QStringLiteral("fail_part"), QJsonArray{1, 500}}});
    for (int i = 0; i < TQVRESTModule::kPersistMaxAttempts; ++i) {
        if (i > 0) a.RetryPersistNow();
        ASSERT_FALSE(NextRun()) << i;
    }
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("SERVER_CHANGES_NOT_SAVED"));
    EXPECT_EQ(prompts.Asked[0].args.value(0).toInt(), 1);
    EXPECT_EQ(prompts.Asked[0].type, mtError);
    EXPECT_EQ(hosta.unsaved, 1);
    // The change stays queued and unsaved, and no further try starts by itself.
    EXPECT_EQ(a.PersistRetryDelay(), 0);
    EXPECT_EQ(a.ModifiedQueueCount(), 1);
    EXPECT_TRUE(mine->IsModified());
    const int batches = Batches();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(a.PersistModifiedBusy());
    EXPECT_EQ(Batches(), batches);
    EXPECT_EQ(batches, TQVRESTModule::kPersistMaxAttempts);

    // The next change sends again; once the server takes it, everything is saved.
    server.SetFaults({});
    Change(mine, QStringLiteral("SURNAME"), QStringLiteral("Smith"));
    a.MarkModified(mine);
    ASSERT_TRUE(NextRun());
    EXPECT_EQ(StoredField(p, QStringLiteral("NOTES")), QStringLiteral("refused"));
    EXPECT_EQ(StoredField(p, QStringLiteral("SURNAME")), QStringLiteral("Smith"));
    EXPECT_EQ(a.ModifiedQueueCount(), 0);
    EXPECT_EQ(a.PersistFailures(), 0);
    EXPECT_EQ(prompts.Asked.size(), 1);
}

TEST_F(TwoSessions, EveryWayOfWritingMergesWithWhatAnotherUserWroteMeanwhile) {
    // The ways session A writes a guest it holds over the server's copy: the upload of its list
    // (this copy wins), the batch sent after an edit, and the single write of the guest editor.
    struct TPath {
        const char* name;
        std::function<void(TTestGuest*)> write;
        bool clearsmark; // a single write leaves the modified mark as it is
    };
    const TPath paths[] = {
        {"upload", [this](TTestGuest*) { ASSERT_TRUE(a.SyncObjectListToREST(&lista)); }, true},
        {"batch",
         [this](TTestGuest* g) {
             a.MarkModified(g);
             // The held-back guest is merged and goes with the next run.
             ASSERT_TRUE(QTest::qWaitFor([this] { return a.ModifiedQueueCount() == 0 && !a.PersistModifiedBusy(); }, 20000));
         },
         true},
        {"single", [this](TTestGuest* g) { EXPECT_EQ(a.UpdateRESTObjectStatus(g), 204); }, false},
    };
    for (const TPath& path : paths) {
        SCOPED_TRACE(path.name);
        const QString person = GUIDToText36(QUuid::createUuid());
        const QString other = GUIDToText36(QUuid::createUuid());
        const QString name = QStringLiteral("Ann-") + QLatin1String(path.name);
        const QString othername = QStringLiteral("Bob-") + QLatin1String(path.name);
        server.Seed(QStringLiteral("Guests"), {Row(person, name, QStringLiteral("Bonn")),
                                               Row(other, othername, QStringLiteral("Bonn"))});
        LoadBoth();
        // B moves Ann to Köln, gives her a surname and renames Bob's city; A, meanwhile, adds
        // notes to Ann and gives her another surname.
        TTestGuest* theirs = listb.Find(name);
        ASSERT_NE(theirs, nullptr);
        Change(theirs, QStringLiteral("CITY"), QStringLiteral("Köln"));
        Change(theirs, QStringLiteral("SURNAME"), QStringLiteral("Berg"));
        Change(listb.Find(othername), QStringLiteral("CITY"), QStringLiteral("Mainz"));
        ASSERT_TRUE(b.SyncRESTObjectList(&listb));
        TTestGuest* mine = lista.Find(name);
        ASSERT_NE(mine, nullptr);
        Change(mine, QStringLiteral("NOTES"), QStringLiteral("vegetarian"));
        Change(mine, QStringLiteral("SURNAME"), QStringLiteral("Stein"));

        prompts.Asked.clear();
        prompts.Answers = {mrNo};
        path.write(mine);
        // The one field both changed was asked about (No: B's value stays); everything else of
        // both users is on the server.
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("SYNC_CONFLICT"));
        EXPECT_EQ(prompts.Asked[0].args.value(2).toString(), QStringLiteral("Stein"));
        EXPECT_EQ(StoredField(person, QStringLiteral("CITY")), QStringLiteral("Köln"));
        EXPECT_EQ(StoredField(person, QStringLiteral("SURNAME")), QStringLiteral("Berg"));
        EXPECT_EQ(StoredField(person, QStringLiteral("NOTES")), QStringLiteral("vegetarian"));
        EXPECT_EQ(StoredField(other, QStringLiteral("CITY")), QStringLiteral("Mainz"));
        EXPECT_EQ(mine->Data().GetField(QStringLiteral("CITY")), QStringLiteral("Köln"));
        if (path.clearsmark) {
            EXPECT_FALSE(mine->IsModified());
        }
        EXPECT_EQ(mine->GetAuditData().Ts_modif, GetJSONDateMillis(Stored(person), QStringLiteral("Ts_modif")));
    }
}

// A single write whose question is answered only after the guest's copy was written
// meanwhile: the answer does not count, and the change is not counted as saved either; it
// waits for the next batch, which compares again.
TEST_F(TwoSessions, AChangeWhoseQuestionCameTooLateIsNotCountedAsSaved) {
    server.Seed(QStringLiteral("Guests"), {Row(p, QStringLiteral("Ann"), QStringLiteral("Bonn"))});
    LoadBoth();
    Change(listb.At(0), QStringLiteral("SURNAME"), QStringLiteral("Berg"));
    ASSERT_TRUE(b.SyncRESTObjectList(&listb));
    TTestGuest* mine = lista.At(0);
    Change(mine, QStringLiteral("SURNAME"), QStringLiteral("Stein"));
    // While the planner reads the question, the guest's copy is written (a confirmation of
    // another write of it comes in).
    struct TLatePrompts : test::TScriptedPrompts {
        std::function<void()> During;
        int MessageDialog(const TQVPromptRequest& request) override {
            if (During) During();
            return TScriptedPrompts::MessageDialog(request);
        }
    } late;
    late.Answers = {mrYes};
    late.During = [mine] {
        TAuditData audit = mine->GetAuditData();
        audit.Ts_modif += 1;
        mine->Audit() = audit;
    };
    const int saved = hosta.saved;
    EXPECT_EQ(a.UpdateRESTObjectStatus(mine), 0);
    EXPECT_EQ(late.Asked.size(), 1);
    EXPECT_EQ(hosta.saved, saved) << "the event counts as saved";
    EXPECT_EQ(a.ModifiedQueueCount() + (a.PersistModifiedBusy() ? 1 : 0), 1) << "the change was dropped";
    EXPECT_EQ(StoredField(p, QStringLiteral("SURNAME")), QStringLiteral("Berg"));
}

TEST_F(TwoSessions, TheUploadDeletesWhatThisUserRemovedButNotWhatAnotherUserAdded) {
    const QString gone = GUIDToText36(QUuid::createUuid());
    server.Seed(QStringLiteral("Guests"), {Row(p, QStringLiteral("Ann"), QStringLiteral("Bonn")),
                                           Row(gone, QStringLiteral("Gone"), QStringLiteral("Bonn"))});
    LoadBoth();
    // B adds a guest; A, working without the server, removed Gone from its list.
    TTestGuest* added = listb.Add();
    Change(added, QStringLiteral("FIRSTNAME"), QStringLiteral("New"));
    ASSERT_EQ(b.CreateRESTObjectStatus(added), 201);
    TTestGuest* removed = lista.Find(QStringLiteral("Gone"));
    ASSERT_NE(removed, nullptr);
    lista.Delete(removed);
    delete removed;

    ASSERT_TRUE(a.SyncObjectListToREST(&lista));
    QStringList names;
    for (const QJsonValue& v : server.Dump(QStringLiteral("Guests")))
        names << v[QStringLiteral("FIRSTNAME")].toString();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Ann"), QStringLiteral("New")}));
    EXPECT_TRUE(log.Contains(QStringLiteral("was never held here; it is not deleted")));
}

// The sign-in is refused and cancelled: an update, a deletion and a creation made offline are
// kept and counted, a second cancelled sign-in keeps them, and the sign-in after that sends
// each once.
TEST_F(TwoSessions, ChangesKeptAfterACancelledSignInSurviveAnotherCancelAndGoWithTheNextSignIn) {
    QStringList persons;
    QJsonArray rows;
    for (int i = 0; i < 2; ++i) {
        persons << GUIDToText36(QUuid::createUuid());
        rows.append(Row(persons.last(), QStringLiteral("G%1").arg(i), QStringLiteral("Bonn")));
    }
    server.Seed(QStringLiteral("Guests"), rows);
    LoadBoth();
    server.Control(QStringLiteral("__control"),
                   {{QStringLiteral("auth"), QJsonObject{{QStringLiteral("user"), QStringLiteral("planner")},
                                                         {QStringLiteral("password"), QStringLiteral("new")}}}});
    TTestGuest* g0 = lista.Find(QStringLiteral("G0"));
    TTestGuest* g1 = lista.Find(QStringLiteral("G1"));
    ASSERT_TRUE(g0 && g1);
    // The update is refused; the sign-in it asks for is cancelled.
    Change(g0, QStringLiteral("CITY"), QStringLiteral("Köln"));
    a.UpdateRESTObjectStatus(g0);
    ASSERT_TRUE(a.KeepsChangesOffline());
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("SERVER_SIGNIN_CANCELLED"));
    EXPECT_EQ(prompts.Asked[0].args.value(1).toInt(), 1);
    EXPECT_EQ(prompts.Asked[0].args.value(2).toString(), QStringLiteral("- 1 × Guest"));
    // Offline: a deletion and a new guest are kept too.
    lista.Delete(g1);
    a.DeleteRESTObjectStatus(g1);
    delete g1;
    TTestGuest* added = lista.Add();
    added->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("New"));
    a.CreateRESTObjectStatus(added);
    EXPECT_EQ(a.UnconfirmedCount(), 3);
    EXPECT_TRUE(a.UnconfirmedText().contains(QStringLiteral("Guest (deleted)"))) << a.UnconfirmedText().toStdString();
    const int before = int(server.RequestLog().size());
    // Signing in again is cancelled once more: everything stays kept.
    a.GoOnline(server.URL());
    EXPECT_FALSE(a.ERESTOnline());
    EXPECT_EQ(a.UnconfirmedCount(), 3);
    // The next sign-in sends each change once.
    prompts.ValueAnswers.push_back(QStringList{QStringLiteral("planner"), QStringLiteral("new"), QString()});
    a.GoOnline(server.URL());
    ASSERT_TRUE(a.ERESTOnline());
    EXPECT_TRUE(a.SendQueuedNow().isEmpty());
    EXPECT_EQ(a.UnconfirmedCount(), 0);
    EXPECT_EQ(StoredField(persons[0], QStringLiteral("CITY")), QStringLiteral("Köln"));
    EXPECT_TRUE(Stored(persons[1]).isEmpty());
    EXPECT_EQ(server.Dump(QStringLiteral("Guests")).size(), 2);
    const QJsonArray log = server.RequestLog();
    int deletes = 0;
    for (qsizetype i = before; i < log.size(); ++i)
        deletes += log[i][QStringLiteral("method")].toString() == QStringLiteral("DELETE") ? 1 : 0;
    EXPECT_EQ(deletes, 1);
}

// A guest whose creation the server refused and that changes again is no update for the
// batch (the server has no such row): it goes with its creation.
TEST_F(TwoSessions, AnObjectWhoseCreationWasRefusedGoesWithItsCreationNotTheBatch) {
    TTestGuest* g = lista.Add();
    g->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("New"));
    server.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/Guests"), 500}}});
    EXPECT_EQ(a.CreateRESTObjectStatus(g), 500);
    Change(g, QStringLiteral("CITY"), QStringLiteral("Bonn"));
    a.MarkModified(g);
    EXPECT_FALSE(a.ExecPersistModified());
    EXPECT_EQ(Batches(), 0);
    EXPECT_EQ(a.UnconfirmedCount(), 1);
    server.SetFaults({});
    EXPECT_TRUE(a.SendQueuedNow().isEmpty());
    std::unique_ptr<TGenericDataSet> data;
    g->GetDBData(data);
    EXPECT_EQ(StoredField(data->GetField(QStringLiteral("Person_ID")), QStringLiteral("CITY")), QStringLiteral("Bonn"));
    EXPECT_EQ(Batches(), 0);
}

} // namespace
} // namespace qv
