// The server module against the loopback server: sign-in, requests and list synchronisation.

#include "common/odata_test_server.h"
#include "common/rest_test_host.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/user_data.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "foundation/shell_services.h"
#include "server/odata_date.h"
#include "server/rest_module.h"
#include "server/secret_store.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <unistd.h>

#include <sys/resource.h>

namespace qv {
namespace {

using test::TODataTestServer;
using test::TTestGuest;
using test::TTestGuestList;
using test::TScriptedPrompts;

using test::TLogCollector;
using test::TTestHost;

class RESTModule : public ::testing::Test {
protected:
    void SetUp() override { TQVLogger::SetLogSink(&log); }
    void TearDown() override { TQVLogger::SetLogSink(nullptr); }
    QStringList Asked() const {
        QStringList keys;
        for (const TQVPromptRequest& r : prompts.Asked)
            keys << r.key;
        for (const auto& v : prompts.ValuesAsked)
            keys << v.formid;
        return keys;
    }
    // Requests the server got for a path (the control requests are not logged).
    static int Count(const QJsonArray& requestlog, const QString& method, const QString& pathpart) {
        int n = 0;
        for (const QJsonValue& r : requestlog)
            if (r[QStringLiteral("method")].toString() == method &&
                r[QStringLiteral("path")].toString().contains(pathpart))
                ++n;
        return n;
    }

    QTemporaryDir dir;
    TScriptedPrompts prompts;
    TLogCollector log;
    TTestHost host{dir.path()};
};

TEST_F(RESTModule, SignInSendsUserAndSessionAndKeepsThePasswordOutOfTheIni) {
    TODataTestServer server(test::SourceDir(), {QStringLiteral("--user"), QStringLiteral("anna"),
                                                QStringLiteral("--password"), QStringLiteral("pw")});
    ASSERT_TRUE(server.Running());
    {
        TQVRESTModule module(&host);
        EXPECT_EQ(module.SessionID(), QSysInfo::machineHostName() + u'_' + QString::number(::getpid()));
        // A wrong password brings the dialog back; the second try saves.
        prompts.ValueAnswers = {QStringList{QStringLiteral("anna"), QStringLiteral("wrong"), QString()},
                          QStringList{QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("1")}};
        module.GoOnline(server.URL());
        ASSERT_TRUE(module.ERESTOnline());
        EXPECT_EQ(module.UserName(), QStringLiteral("ANNA"));
        EXPECT_EQ(Asked(), (QStringList{QStringLiteral("AUTHENTICATE"), QStringLiteral("AUTHENTICATE")}));
        // The first dialog offers the login name and no password.
        EXPECT_EQ(prompts.ValuesAsked.value(0).values, (QStringList{QStringLiteral("planner"), QString(), QString()}));
        ASSERT_NE(host.user, nullptr);

        const QJsonArray requests = server.RequestLog();
        ASSERT_GE(requests.size(), 3);
        // No preset credentials: the first probe goes without Authorization.
        EXPECT_TRUE(requests[0][QStringLiteral("authorization")].isNull());
        const QJsonValue last = requests[requests.size() - 1];
        EXPECT_EQ(last[QStringLiteral("authorization")].toString(),
                  QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("anna:pw").toBase64()));
        EXPECT_EQ(last[QStringLiteral("remote_user")].toString(), QStringLiteral("ANNA"));
        EXPECT_EQ(last[QStringLiteral("sessid")].toString(), module.SessionID());
    }
    host.ini.UpdateFile();
    EXPECT_EQ(host.ini.ReadString(QStringLiteral("Authentication"), QStringLiteral("User"), QString()),
              QStringLiteral("ANNA"));
    EXPECT_EQ(host.ini.ReadString(QStringLiteral("Authentication"), QStringLiteral("Password"), QStringLiteral("none")),
              QStringLiteral("none"));
    EXPECT_FALSE(test::ReadAll(dir.filePath(QStringLiteral("qvuser.ini"))).contains("pw"));
    EXPECT_EQ(host.secrets.LookupSecret(TQVRESTModule::SecretKey(server.URL(), QStringLiteral("anna"))),
              std::optional<QString>(QStringLiteral("pw")));
    EXPECT_EQ(QFileInfo(host.secrets.FileName()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);

    // The next start offers the stored user and password; Cancel leaves the module offline.
    prompts.Asked.clear();
    prompts.ValuesAsked.clear();
    prompts.ValueAnswers = {std::nullopt};
    TQVRESTModule second(&host);
    second.GoOnline(server.URL());
    EXPECT_FALSE(second.ERESTOnline());
    EXPECT_EQ(prompts.ValuesAsked.value(0).values, (QStringList{QStringLiteral("ANNA"), QStringLiteral("pw"), QString()}));
    EXPECT_TRUE(second.UserName().isEmpty());
}

TEST_F(RESTModule, UnsavedCredentialsAreUsedButNotStored) {
    TODataTestServer server(test::SourceDir(), {QStringLiteral("--user"), QStringLiteral("anna"),
                                                QStringLiteral("--password"), QStringLiteral("pw")});
    ASSERT_TRUE(server.Running());
    TQVRESTModule module(&host);
    prompts.ValueAnswers = {QStringList{QStringLiteral("anna"), QStringLiteral("pw"), QString()}};
    module.GoOnline(server.URL());
    EXPECT_TRUE(module.ERESTOnline());
    EXPECT_TRUE(host.ini.ReadString(QStringLiteral("Authentication"), QStringLiteral("User"), QString()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(host.secrets.FileName()));
}

// A user settings file that could not be read (here larger than a settings file may be) is
// never written over: ticking "remember" at the first sign-in and again when the server asks
// to sign in anew in mid-session used to fail the first sign-in and throw out of the second.
// Each says so in the log, and the session goes on under the new sign-in.
TEST_F(RESTModule, RememberingTheUserInAnUnreadableSettingsFileIsSaidAndTheSignInGoesOn) {
    TODataTestServer server(test::SourceDir(), {QStringLiteral("--user"), QStringLiteral("anna"),
                                                QStringLiteral("--password"), QStringLiteral("pw")});
    ASSERT_TRUE(server.Running());
    QTemporaryDir folder;
    const QString settings = folder.filePath(QStringLiteral("qvuser.ini"));
    {
        QFile big(settings);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(MaxIniFileSize + 1));
    }
    test::TTestHost unreadable(folder.path());
    ASSERT_FALSE(unreadable.ini.ReadError().isEmpty());
    // The line names the file; without the language files loaded it is the bare key.
    const auto said = [this] {
        return log.CountOf(QStringLiteral("qvuser.ini")) + log.CountOf(QStringLiteral("SETTINGS_NOT_SAVED"));
    };
    {
        TQVRESTModule first(&unreadable);
        prompts.ValueAnswers = {QStringList{QStringLiteral("anna"), QStringLiteral("pw"), QStringLiteral("1")}};
        first.GoOnline(server.URL());
        EXPECT_TRUE(first.ERESTOnline());
        EXPECT_EQ(said(), 1) << log.lines.join(u'\n').toStdString();
    }
    // Signed in without remembering, then asked anew in mid-session.
    TQVRESTModule module(&unreadable);
    prompts.ValueAnswers = {QStringList{QStringLiteral("anna"), QStringLiteral("pw"), QString()}};
    module.GoOnline(server.URL());
    ASSERT_TRUE(module.ERESTOnline());
    EXPECT_EQ(said(), 1);

    // The password is changed on the server; the next read asks, and the new one is remembered
    // where it can be.
    server.Control(QStringLiteral("__control"),
                   {{QStringLiteral("auth"), QJsonObject{{QStringLiteral("user"), QStringLiteral("anna")},
                                                         {QStringLiteral("password"), QStringLiteral("neu")}}}});
    prompts.ValueAnswers = {QStringList{QStringLiteral("anna"), QStringLiteral("neu"), QStringLiteral("1")}};
    TTestGuestList list{&module, QUuid::createUuid()};
    bool read = false;
    EXPECT_NO_THROW(read = module.SyncObjectListFromREST(&list));
    EXPECT_TRUE(read);
    EXPECT_TRUE(module.ERESTOnline());
    EXPECT_EQ(Asked(), QStringList(3, QStringLiteral("AUTHENTICATE")));
    EXPECT_EQ(said(), 2) << log.lines.join(u'\n').toStdString();
    EXPECT_EQ(unreadable.secrets.LookupSecret(TQVRESTModule::SecretKey(server.URL(), QStringLiteral("anna"))),
              std::optional<QString>(QStringLiteral("neu")));
    EXPECT_EQ(QFileInfo(settings).size(), MaxIniFileSize + 1);
}

TEST_F(RESTModule, OpenServerUsesTheLoginNameAndProbesOncePerAddress) {
    TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    TQVRESTModule module(&host);
    module.GoOnline(server.URL());
    ASSERT_TRUE(module.ERESTOnline());
    EXPECT_TRUE(Asked().isEmpty());
    EXPECT_EQ(module.UserName(), QStringLiteral("planner"));
    EXPECT_FALSE(module.Metadata().IsEmpty());
    const int probes = Count(server.RequestLog(), QStringLiteral("GET"), QStringLiteral("$metadata"));
    module.GoOnline(server.URL().toUpper().replace(QStringLiteral("HTTP"), QStringLiteral("http")));
    EXPECT_EQ(Count(server.RequestLog(), QStringLiteral("GET"), QStringLiteral("$metadata")), probes);
    const QJsonArray requests = server.RequestLog();
    EXPECT_EQ(requests[requests.size() - 1][QStringLiteral("authorization")].toString(),
              QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("planner:").toBase64()));
}

TEST_F(RESTModule, UnreachableServerAsksRetryUntilTheUserGivesUp) {
    int port = 0;
    {
        TODataTestServer gone(test::SourceDir());
        port = gone.Port();
    }
    TQVRESTModule module(&host);
    prompts.Answers = {mrRetry, mrOk};
    module.GoOnline(QStringLiteral("http://127.0.0.1:%1/").arg(port));
    EXPECT_FALSE(module.ERESTOnline());
    EXPECT_EQ(Asked(), (QStringList{QStringLiteral("SERVERCONNECTFAILURE"), QStringLiteral("SERVERCONNECTFAILURE")}));
}

// A module online against a fresh server, with a list of guests of one event.
class RESTSync : public RESTModule {
protected:
    void SetUp() override {
        RESTModule::SetUp();
        ASSERT_TRUE(server.Running());
        module.GoOnline(server.URL());
        ASSERT_TRUE(module.ERESTOnline());
    }
    QJsonObject Row(const QString& person, const QString& name, qint64 modif, const QString& by = QStringLiteral("B")) {
        return QJsonObject{{QStringLiteral("FK_event_ID"), GUIDToText36(event)},
                           {QStringLiteral("Person_ID"), person},
                           {QStringLiteral("FIRSTNAME"), name},
                           {QStringLiteral("SEATCOUNT"), 1},
                           {QStringLiteral("INVITED"), false},
                           {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                           {QStringLiteral("Ts_modif"), QStringLiteral("/Date(%1)/").arg(modif)},
                           {QStringLiteral("Created_by"), by},
                           {QStringLiteral("Modified_by"), by}};
    }
    // Loads the server's guests into the list.
    void Load() { ASSERT_TRUE(module.SyncObjectListFromREST(&list)); }
    int Batches() { return Count(server.RequestLog(), QStringLiteral("POST"), QStringLiteral("$batch")); }

    QUuid event = QUuid::createUuid();
    QString p1 = GUIDToText36(QUuid::createUuid());
    QString p2 = GUIDToText36(QUuid::createUuid());
    TODataTestServer server{test::SourceDir()};
    TQVRESTModule module{&host};
    TTestGuestList list{&module, event};
};

TEST_F(RESTSync, UnchangedObjectsSendNothing) {
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Ann"), 2000)});
    Load();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0)->GetAuditData().Ts_modif, 2000);
    EXPECT_TRUE(module.SyncRESTObjectList(&list));
    EXPECT_TRUE(module.SyncObjectListToREST(&list));
    EXPECT_EQ(Batches(), 0);
    EXPECT_TRUE(log.Contains(QStringLiteral("Entity: Guest: Nothing to be done!")));
}

TEST_F(RESTSync, TwoWayTakesServerChangesAndSendsLocalOnes) {
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Ann"), 2000), Row(p2, QStringLiteral("Bob"), 2000)});
    Load();
    // The server changed Ann; Bob changed on both sides; a new guest exists only here.
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Anna"), 3000), Row(p2, QStringLiteral("Robert"), 3000)});
    TTestGuest* bob = list.Find(QStringLiteral("Bob"));
    ASSERT_NE(bob, nullptr);
    bob->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Bobby"));
    bob->SetModified(true);
    TTestGuest* carl = list.Add();
    carl->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Carl"));
    carl->SetModified(true);

    // The field both changed is put to the user, who keeps Bobby.
    prompts.Answers = {mrYes};
    EXPECT_TRUE(module.SyncRESTObjectList(&list));
    EXPECT_EQ(Asked(), QStringList{QStringLiteral("SYNC_CONFLICT")});
    EXPECT_NE(list.Find(QStringLiteral("Anna")), nullptr);
    EXPECT_EQ(Batches(), 1);
    const QJsonObject stored = server.Dump(QStringLiteral("Guests"));
    QStringList names;
    for (const QJsonValue& v : stored)
        names << v[QStringLiteral("FIRSTNAME")].toString();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Anna"), QStringLiteral("Bobby"), QStringLiteral("Carl")}));
    // Both sent objects took the server's stamps and are no longer modified.
    EXPECT_FALSE(bob->IsModified());
    EXPECT_FALSE(carl->IsModified());
    EXPECT_GT(carl->GetAuditData().Ts_create, 0);
    EXPECT_TRUE(log.Contains(QStringLiteral("field FIRSTNAME changed here (Bobby) and by another user (Robert): this copy is sent")));
    EXPECT_TRUE(log.Contains(bob->GetRESTURI()));
}

TEST_F(RESTSync, TwoWayIgnoresAuditOnlyDifferencesAndDropsObjectsDeletedElsewhere) {
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Ann"), 2000), Row(p2, QStringLiteral("Bob"), 2000)});
    Load();
    // Only the audit members differ for Ann; Bob was deleted by another user.
    server.Control(QStringLiteral("__control"), {});
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Ann"), 5000, QStringLiteral("OTHER"))});
    const QJsonObject all = server.Dump(QStringLiteral("Guests"));
    TQVHttpRequest del;
    del.method = "DELETE";
    del.url = server.URL() + list.Find(QStringLiteral("Bob"))->GetRESTURI();
    ASSERT_EQ(TQVHttpClient().Execute(del).status, 204);

    EXPECT_TRUE(module.SyncRESTObjectList(&list));
    EXPECT_EQ(Batches(), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0)->Data().GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Ann"));
    EXPECT_EQ(all.size(), 2);
}

// Local wins deletes the server's objects this client held and no longer holds; one it never
// held (the list never read, or another user's newer object) stays, and so does one another
// user changed since this client held it.
TEST_F(RESTSync, LocalWinsDeletesOnlyWhatThisClientHeldAndNoLongerHolds) {
    const QString p3 = GUIDToText36(QUuid::createUuid());
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Ann"), 2000)});
    TTestGuest* mine = list.Add();
    mine->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Mine"));
    EXPECT_TRUE(module.SyncObjectListToREST(&list));
    EXPECT_EQ(server.Dump(QStringLiteral("Guests")).size(), 2) << "a guest this client never held was deleted";
    EXPECT_GT(mine->GetAuditData().Ts_modif, 0);

    for (const auto& [person, name] : {std::pair{p2, "Bob"}, std::pair{p3, "Cid"}})
        ASSERT_EQ(server.OtherUserWrites("POST", QStringLiteral("Guests"), {{QStringLiteral("FK_event_ID"), GUIDToText36(event)},
                                                                            {QStringLiteral("Person_ID"), person},
                                                                            {QStringLiteral("FIRSTNAME"), QLatin1String(name)}}),
                  201);
    Load();
    ASSERT_EQ(list.Count(), 4);
    for (const char* name : {"Ann", "Bob", "Cid"}) {
        TTestGuest* g = list.Find(QLatin1String(name));
        ASSERT_NE(g, nullptr) << name;
        list.Delete(g);
        delete g;
    }
    // Meanwhile another user writes Cid.
    ASSERT_EQ(server.OtherUserWrites("PUT", QStringLiteral("Guests(FK_event_ID=%1,Person_ID=guid'%2')").arg(GUIDToODataLiteral(event), p3),
                                     {{QStringLiteral("CITY"), QStringLiteral("Köln")}}),
              204);
    EXPECT_TRUE(module.SyncObjectListToREST(&list));
    QStringList names;
    for (const QJsonValue& v : server.Dump(QStringLiteral("Guests"))) names << v[QStringLiteral("FIRSTNAME")].toString();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Cid"), QStringLiteral("Mine")}));
}

// A key property holds no key in any of its spellings alike (null, an empty text, the zero key
// with or without braces): a copy that differs from the server's copy only so sends nothing.
TEST_F(RESTSync, NoKeyInAnySpellingIsNoChange) {
    QJsonObject row = Row(p1, QStringLiteral("Ann"), 2000);
    row.insert(QStringLiteral("FK_guestgroup_ID"), QStringLiteral("00000000-0000-0000-0000-000000000000"));
    server.Seed(QStringLiteral("Guests"), {row});
    Load();
    ASSERT_EQ(list.Count(), 1);
    TTestGuest* ann = list.At(0);
    const QString family = GUIDToText36(QUuid::createUuid());
    server.Seed(QStringLiteral("Guestgroups"), {QJsonObject{{QStringLiteral("FK_event_ID"), row.value(QStringLiteral("FK_event_ID"))},
                                                            {QStringLiteral("Guestgroup_ID"), family}}});
    const struct {
        QString Group;
        bool Sent;
    } cases[] = {{QString(), false}, {QStringLiteral("{00000000-0000-0000-0000-000000000000}"), false}, {family, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Group.toStdString());
        ann->Data().SetField(QStringLiteral("FK_guestgroup_ID"), c.Group);
        ann->SetModified(true);
        const int before = Batches();
        EXPECT_TRUE(module.SyncObjectListToREST(&list));
        EXPECT_EQ(Batches() - before, c.Sent ? 1 : 0);
    }
    EXPECT_TRUE(Asked().isEmpty());
}

// A new object whose address the client builds otherwise than the server, which keys it by
// the body (an empty key part written as null): both synchronisations keep the address the
// server answers its POST with, so that the next one finds it there and sends nothing.
TEST_F(RESTSync, ACreatedObjectKeepsTheAddressTheServerStoresItUnder) {
    for (const TQVRESTModule::TListSyncMode mode : {TQVRESTModule::lsLocalWins, TQVRESTModule::lsTwoWay}) {
        SCOPED_TRACE(int(mode));
        TTestGuestList mine{&module, QUuid::createUuid()};
        TTestGuest* guest = mine.Add();
        guest->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Dora"));
        guest->SetModified(true);
        const QString stored = guest->GetRESTURI();
        guest->SetRESTURI(stored.left(stored.indexOf(QStringLiteral("Person_ID="))) + QStringLiteral("Person_ID=null)"));
        ASSERT_TRUE(module.SyncObjectList(&mine, mode));
        EXPECT_EQ(guest->GetRESTURI(), stored);
        EXPECT_GT(guest->GetAuditData().Ts_create, 0);
        EXPECT_FALSE(guest->IsModified());
        const int batches = Batches();
        EXPECT_TRUE(module.SyncObjectList(&mine, mode));
        EXPECT_EQ(Batches(), batches) << "the object was sent again";
    }
    EXPECT_EQ(server.Dump(QStringLiteral("Guests")).size(), 2);
}

TEST_F(RESTSync, AFailedBatchPartAppliesNothing) {
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Ann"), 2000), Row(p2, QStringLiteral("Bob"), 2000)});
    Load();
    for (qsizetype i = 0; i < list.Count(); ++i) {
        list.At(i)->Data().SetField(QStringLiteral("NOTES"), QStringLiteral("changed"));
        list.At(i)->SetModified(true);
    }
    server.SetFaults({{QStringLiteral("fail_part"), QJsonArray{2, 404}}});
    EXPECT_FALSE(module.SyncObjectListToREST(&list));
    for (qsizetype i = 0; i < list.Count(); ++i) {
        EXPECT_TRUE(list.At(i)->IsModified());
        EXPECT_EQ(list.At(i)->GetAuditData().Ts_modif, 2000);
    }
    for (const QJsonValue& v : server.Dump(QStringLiteral("Guests")))
        EXPECT_FALSE(v.toObject().contains(QStringLiteral("NOTES")));
    EXPECT_TRUE(log.Contains(QStringLiteral("Error: A critical error occurred during a sync-operation.\n"
                                            "Changes have not been committed.")));
    EXPECT_GT(host.logshown, 0);
}

TEST_F(RESTSync, BadAnswersAreRefusedAndChangeNothing) {
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Ann"), 2000)});
    Load();
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Anna"), 3000)});
    module.HttpClient().SetBodyLimit(64 * 1024);
    const QJsonObject faults[] = {
        {{QStringLiteral("nonjson"), QStringLiteral("/Guests")}},
        {{QStringLiteral("no_results"), QStringLiteral("/Guests")}},
        {{QStringLiteral("drop"), QStringLiteral("/Guests")}},
        {{QStringLiteral("no_audit"), QStringLiteral("/Guests")}},
        {{QStringLiteral("status"), QJsonArray{QStringLiteral("/Guests"), 302}}},
        {{QStringLiteral("status"), QJsonArray{QStringLiteral("/Guests"), 400}}},
        {{QStringLiteral("huge"), QStringLiteral("/Guests")}, {QStringLiteral("huge_bytes"), 200000}},
    };
    for (const QJsonObject& f : faults) {
        server.SetFaults(f);
        for (TQVRESTModule::TListSyncMode mode :
             {TQVRESTModule::lsServerWins, TQVRESTModule::lsTwoWay, TQVRESTModule::lsLocalWins}) {
            const qsizetype lines = log.lines.size();
            EXPECT_FALSE(module.SyncObjectList(&list, mode)) << f.begin().key().toStdString();
            EXPECT_GT(log.lines.size(), lines) << f.begin().key().toStdString();
            ASSERT_EQ(list.Count(), 1);
            EXPECT_EQ(list.At(0)->Data().GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Ann"));
        }
    }
    EXPECT_EQ(Batches(), 0);
    server.SetFaults({});
    EXPECT_TRUE(module.SyncObjectListFromREST(&list));
    EXPECT_EQ(list.At(0)->Data().GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Anna"));
}

// A server answer just under the body limit took ten times its size and seconds to read on the
// window's thread. It is read on the worker that fetched it, and one that would take more
// memory than an event may is refused unread: here 100 MB under a limit of 1.5 GB on the
// process. A small answer of the same kind reads as ever, before and after.
TEST_F(RESTSync, AnAnswerTooLargeToReadIsRefusedUnread) {
    constexpr qint64 MB = 1024 * 1024;
    const QString path = QStringLiteral("Events");
    server.SetFaults({{QStringLiteral("big_json"), QStringLiteral("/Events")}, {QStringLiteral("big_json_bytes"), 1000}});
    const QJsonValue small = module.PerformRESTRequestJSon(path);
    ASSERT_TRUE(small.isObject());
    EXPECT_EQ(small[QStringLiteral("d")][QStringLiteral("results")].toArray().size(), 501);

    server.SetFaults({{QStringLiteral("big_json"), QStringLiteral("/Events")},
                      {QStringLiteral("big_json_bytes"), double(100 * MB)}});
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    const qint64 used = test::OwnStatusBytes("VmSize");
    ASSERT_GT(used, 0);
    if (before.rlim_max != RLIM_INFINITY && before.rlim_max < rlim_t(used + 1500 * MB))
        GTEST_SKIP() << "the hard limit is lower than the test's";
    rlimit lowered = before;
    lowered.rlim_cur = rlim_t(used + 1500 * MB);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
    const QJsonValue big = module.PerformRESTRequestJSon(path);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &before), 0);
    EXPECT_TRUE(big.isUndefined());
    EXPECT_TRUE(log.Contains(QStringLiteral("GET Events: the answer holds 100 MB: reading it would take about 1000 MB")))
        << log.lines.join(u'\n').toStdString();
    EXPECT_TRUE(module.ERESTOnline());

    server.SetFaults({{QStringLiteral("big_json"), QStringLiteral("/Events")}, {QStringLiteral("big_json_bytes"), 1000}});
    EXPECT_TRUE(module.PerformRESTRequestJSon(path).isObject());
}

TEST_F(RESTSync, SingleObjectRequests) {
    TTestGuest* g = list.Add();
    g->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Dora"));
    host.saved = 0;
    EXPECT_EQ(module.CreateRESTObjectStatus(g), 201);
    EXPECT_EQ(host.saved, 1);
    EXPECT_GT(g->GetAuditData().Ts_create, 0);
    EXPECT_EQ(g->GetRESTURI(), QStringLiteral("Guests(FK_event_ID=%1,Person_ID=%2)")
                                   .arg(GUIDToODataLiteral(event), GUIDToODataLiteral(GetJSONGUID(
                                       server.Dump(QStringLiteral("Guests")).begin()->toObject(),
                                       QStringLiteral("Person_ID")))));
    // A second POST of the same guest is refused: the event stays modified.
    EXPECT_EQ(module.CreateRESTObjectStatus(g), 409);
    EXPECT_EQ(host.saved, 1);
    EXPECT_GT(host.logshown, 0);

    g->Data().SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Dorothea"));
    const qint64 before = g->GetAuditData().Ts_modif;
    EXPECT_EQ(module.UpdateRESTObjectStatus(g), 204);
    EXPECT_GT(g->GetAuditData().Ts_modif, before);
    EXPECT_TRUE(log.Contains(g->GetRESTURI() + QStringLiteral("?$select=Ts_create,Ts_modif,Created_by,Modified_by")));
    EXPECT_EQ(module.ExistsRESTObject(g), 200);
    EXPECT_EQ(module.ReadRESTObjectStatus(g), 200);

    const QJsonValue query = module.MakeRESTQueryJson(&list, QStringLiteral("$select=FIRSTNAME"));
    ASSERT_TRUE(query.isObject());
    EXPECT_EQ(Count(server.RequestLog(), QStringLiteral("GET"), QStringLiteral("&$select=FIRSTNAME")), 1);

    // While loading nothing is deleted; the forced delete goes out and restores the flag.
    host.loading = true;
    EXPECT_EQ(module.DeleteRESTObjectStatus(g), 0);
    EXPECT_EQ(module.DeleteRESTObjectForce(g), 204);
    EXPECT_TRUE(host.loading);
    EXPECT_TRUE(server.Dump(QStringLiteral("Guests")).isEmpty());
    host.loading = false;
    EXPECT_EQ(module.ExistsRESTObject(g), 404);

    module.SetERESTOnline(false);
    EXPECT_EQ(module.CreateRESTObjectStatus(g), 0);
    EXPECT_TRUE(module.MakeRESTQueryJson(&list, QString()).isUndefined());
}

TEST_F(RESTSync, AnEntityTheServerDoesNotOfferIsNeverWrittenAndNamedOnceInTheLog) {
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
    SetLanguage(QStringLiteral("EN"));
    server.Seed(QStringLiteral("Guests"), {Row(p1, QStringLiteral("Ann"), 2000)});
    server.SetFaults({{QStringLiteral("hide_entities"), QJsonArray{QStringLiteral("Guest")}}});
    module.SetERESTOnline(false);
    module.GoOnline(server.URL());
    ASSERT_TRUE(module.ERESTOnline());
    ASSERT_FALSE(module.OffersEntity(QStringLiteral("Guest")));
    ASSERT_TRUE(module.OffersEntity(QStringLiteral("User")));

    // Reading still works; every kind of write, tried again and again, sends nothing.
    Load();
    ASSERT_EQ(list.Count(), 1);
    TTestGuest* fresh = list.Add();
    for (int i = 0; i < 5; ++i) {
        list.At(0)->SetModified(true);
        EXPECT_EQ(module.CreateRESTObjectStatus(fresh), 0);
        EXPECT_EQ(module.UpdateRESTObjectStatus(list.At(0)), 0);
        module.MarkModified(list.At(0));
        EXPECT_FALSE(module.SyncRESTObjectList(&list));
        EXPECT_FALSE(module.SyncObjectListToREST(&list));
        EXPECT_EQ(module.DeleteRESTObjectStatus(list.At(0)), 0);
    }
    EXPECT_EQ(module.ModifiedQueueCount(), 0);
    EXPECT_EQ(Batches(), 0);
    for (const QJsonValue& r : server.RequestLog())
        if (r[QStringLiteral("path")].toString().contains(QStringLiteral("Guests"))) {
            EXPECT_EQ(r[QStringLiteral("method")].toString(), QStringLiteral("GET")) << r[QStringLiteral("path")].toString().toStdString();
        }
    EXPECT_EQ(server.Dump(QStringLiteral("Guests")).size(), 1);
    EXPECT_EQ(log.CountOf(QStringLiteral("does not offer the entity \"Guest\"")), 1);
}

} // namespace
} // namespace qv
