// The batch persist of queued objects against the loopback server: the body on the wire, the
// check of the answer, retries after a failure, runs that overlap with edits, and objects
// destroyed while they are queued or under way.

#include "common/rest_module_fixture.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "server/batch_request.h"
#include "server/guid_text.h"
#include "server/rest_module.h"
#include "server/rest_persist.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sched.h>

namespace qv {
namespace {

using test::TLogCollector;
using test::TTestGuest;
using test::TTestGuestList;

// An object the server does not know yet: it has no URI.
class TNoURIGuest : public TTestGuest {
public:
    using TTestGuest::TTestGuest;
    QString GetRESTURI() const override { return QString(); }
};

// Fixture that ties a guest list to the module and server inherited from TRESTModuleTest. Seeded
// guests carry Ts_modif 2000 and no NOTES, so a stamp above 2000 shows that an answer was applied
// to the object, and empty stored notes show that no edit reached the server.
class RESTPersist : public test::TRESTModuleTest {
protected:
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        // The tests compare log lines with their English text, such as "Not saved on the server",
        // so the language must not depend on the machine.
        SetLanguage(QStringLiteral("EN"));
        // Collects the logged request bodies, which the byte-for-byte test reads back. It is set
        // before the base SetUp so that output from there is collected too.
        TQVLogger::SetDebugOutput(&debug);
        TRESTModuleTest::SetUp();
    }
    void TearDown() override {
        // The base goes down first, while the logger can still write to debug. The pointer is
        // cleared afterwards because debug is destroyed with the fixture and the logger would
        // otherwise keep a dangling pointer.
        TRESTModuleTest::TearDown();
        TQVLogger::SetDebugOutput(nullptr);
    }
    // n guests stored on the server and loaded into the list.
    void Seed(int n) {
        QJsonArray rows;
        for (int i = 0; i < n; ++i)
            rows.append(QJsonObject{{QStringLiteral("FK_event_ID"), GUIDToText36(event)},
                                    {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                                    {QStringLiteral("FIRSTNAME"), QStringLiteral("G%1").arg(i)},
                                    {QStringLiteral("SEATCOUNT"), 1},
                                    {QStringLiteral("INVITED"), false},
                                    {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                                    {QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/")},
                                    {QStringLiteral("Created_by"), QStringLiteral("B")},
                                    {QStringLiteral("Modified_by"), QStringLiteral("B")}});
        server.Seed(QStringLiteral("Guests"), rows);
        // A failed ASSERT here leaves only Seed, not the test that called it.
        ASSERT_TRUE(module.SyncObjectListFromREST(&list));
        ASSERT_EQ(list.Count(), n);
    }
    void Edit(TTestGuest* g, const QString& notes) {
        // Follows the order of a real edit: change the data, flag the object, then offer it to the
        // queue. The flag stays set even when MarkModified queues nothing, as it does while the
        // host is loading.
        g->Data().SetField(QStringLiteral("NOTES"), notes);
        g->SetModified(true);
        module.MarkModified(g);
    }
    // Waits for the end of the next run; true when it applied its answer.
    bool NextRun() {
        // The spy sees only signals emitted from here on, so a run that finished before the call
        // does not count. Waiting runs the event loop, which is where the answer gets applied. The
        // result is false both for a run that failed and for none ending within 20 seconds.
        QSignalSpy spy(&module, &TQVRESTModule::PersistRunFinished);
        if (!spy.wait(20000)) return false;
        return spy.at(0).at(0).toBool();
    }
    int Batches() const { return Requests(QString(), QStringLiteral("$batch")); }
    QString StoredNotes(TTestGuest* g) const {
        // Finds the row by the person's GUID, taken from the guest's URI. Split at the quotes,
        // Guests(FK_event_ID=guid'E',Person_ID=guid'P') has E as section 1 and P as section 3.
        // Both sides pass through GetJSONGUID, so they are compared as GUIDs and not as text.
        for (const QJsonValue& v : server.Dump(QStringLiteral("Guests")))
            if (GetJSONGUID(v.toObject(), QStringLiteral("Person_ID")) ==
                GetJSONGUID(QJsonObject{{QStringLiteral("Person_ID"), g->GetRESTURI().section(u'\'', 3, 3)}},
                            QStringLiteral("Person_ID")))
                return v[QStringLiteral("NOTES")].toString();
        // Keeps a guest without a row apart from one whose row has no notes, which gives an empty
        // string.
        return QStringLiteral("<missing>");
    }

    TLogCollector debug;
    QUuid event = QUuid::createUuid();
    // Takes event in its initializer, so it must stay declared after it.
    TTestGuestList list{&module, event};
};

TEST_F(RESTPersist, OneGuestQueuedThreeTimesGoesOutAsOnePutPartByteForByte) {
    Seed(1);
    TTestGuest* g = list.At(0);
    for (const QString& notes : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Müller")})
        Edit(g, notes);
    // The URI in other letter case is the same entry.
    g->SetRESTURI(g->GetRESTURI().replace(GUIDToText36(event), GUIDToText36(event).toUpper()));
    module.MarkModified(g);
    EXPECT_EQ(module.ModifiedQueueCount(), 1);
    TNoURIGuest nouri(&module, event, QUuid::createUuid());
    // Without a URI there is nothing to address a PUT to, so the count below must stay at 1.
    module.MarkModified(&nouri);
    EXPECT_EQ(module.ModifiedQueueCount(), 1);

    ASSERT_TRUE(NextRun());
    EXPECT_EQ(Batches(), 1);
    EXPECT_FALSE(g->IsModified());
    // The stamp from the server's answer has replaced the seeded 2000.
    EXPECT_GT(g->GetAuditData().Ts_modif, 2000);
    EXPECT_EQ(module.ModifiedQueueCount(), 0);
    EXPECT_EQ(StoredNotes(g), QStringLiteral("Müller"));

    // The body as the worker logged it.
    QString body;
    // A request body starts with its batch delimiter, which sets it apart from other logged lines.
    // The loop keeps the last match.
    for (const QString& l : debug.lines)
        if (l.startsWith(QStringLiteral("--batch_"))) body = l;
    // The groups are the batch id, the changeset id, the URI and the JSON. The back references
    // demand that each closing delimiter repeats the id of its opening one, and \A with \z leaves
    // no room for extra bytes at either end; a $ would also accept a match before a final line
    // break.
    const QRegularExpression shape(QStringLiteral(
        "\\A--batch_([0-9a-f-]{35})\\r\\n"
        "Content-Type: multipart/mixed; boundary=changeset_([0-9a-f-]{35})\\r\\n"
        "\\r\\n"
        "--changeset_\\2\\r\\n"
        "Content-Type: application/http\\r\\n"
        "Content-Transfer-Encoding: binary\\r\\n"
        "\\r\\n"
        "PUT (\\S+) HTTP/1.1\\r\\n"
        "Content-Type: application/json; charset=utf-8\\r\\n"
        "Accept: application/json\\r\\n"
        "\\r\\n"
        "(\\{[^\\r\\n]*\\})\\r\\n"
        "--changeset_\\2--\\r\\n"
        "--batch_\\1--\\r\\n\\z"));
    const QRegularExpressionMatch m = shape.match(body);
    ASSERT_TRUE(m.hasMatch()) << body.toStdString();
    EXPECT_NE(m.captured(1), m.captured(2));
    EXPECT_EQ(m.captured(3), g->GetRESTURI());
    // The guest was queued first under the lower-case URI, yet the request carries the upper-case
    // one set last.
    EXPECT_TRUE(m.captured(3).startsWith(QStringLiteral("Guests(FK_event_ID=guid'") + GUIDToText36(event).toUpper() +
                                         QStringLiteral("',Person_ID=guid'")));
    // The umlaut travels as a JSON escape, while the stored notes checked above show that the
    // server turned it back into the letter.
    EXPECT_TRUE(m.captured(4).contains(QStringLiteral("\"NOTES\":\"M\\u00fcller\""))) << m.captured(4).toStdString();
}

TEST_F(RESTPersist, AFailedPartChangesNoObjectAndTheObjectsAreSentAgain) {
    Seed(3);
    for (qsizetype i = 0; i < 3; ++i)
        Edit(list.At(i), QStringLiteral("first"));
    // Makes the server refuse the second of the three parts with 404. The log line expected below
    // names the same change number and status.
    server.SetFaults({{QStringLiteral("fail_part"), QJsonArray{2, 404}}});
    ASSERT_FALSE(NextRun());
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_TRUE(list.At(i)->IsModified());
        EXPECT_EQ(list.At(i)->GetAuditData().Ts_modif, 2000);
        // The parts share one changeset, so the refusal of one also leaves the other two unsaved.
        EXPECT_EQ(StoredNotes(list.At(i)), QString());
    }
    // A run takes its entries out of the queue when it starts; after a failure all three are back.
    EXPECT_EQ(module.ModifiedQueueCount(), 3);
    EXPECT_EQ(module.PersistRetryDelay(), 1000);
    EXPECT_EQ(log.CountOf(QStringLiteral("Not saved on the server")), 1);
    EXPECT_TRUE(log.Contains(QStringLiteral("(3 objects): change 2 refused with status 404")));
    EXPECT_EQ(host.logshown, 1);

    // The retry fails again: the wait doubles, the log gets no second line.
    module.RetryPersistNow();
    ASSERT_FALSE(NextRun());
    EXPECT_EQ(module.PersistRetryDelay(), 2000);
    EXPECT_EQ(log.CountOf(QStringLiteral("Not saved on the server")), 1);

    // An edit made meanwhile goes with the retry that succeeds.
    server.SetFaults({});
    // Guest 1 is already waiting in the queue, so this edit adds no entry, and the retry sends its
    // current notes.
    Edit(list.At(1), QStringLiteral("second"));
    module.RetryPersistNow();
    ASSERT_TRUE(NextRun());
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_FALSE(list.At(i)->IsModified());
        EXPECT_GT(list.At(i)->GetAuditData().Ts_modif, 2000);
    }
    EXPECT_EQ(StoredNotes(list.At(0)), QStringLiteral("first"));
    EXPECT_EQ(StoredNotes(list.At(1)), QStringLiteral("second"));
    EXPECT_EQ(module.ModifiedQueueCount(), 0);
    // Success resets the wait, so a later failure would start from one second again.
    EXPECT_EQ(module.PersistRetryDelay(), 0);
    EXPECT_EQ(log.CountOf(QStringLiteral("now saved on the server (3 objects)")), 1);
}

TEST(PersistRetry, WaitDoublesUpToAMinute) {
    QList<int> waits;
    // Each result is fed back in as the next input, starting from 0, which gives 1000. After
    // 32000, doubling would give 64000, so the limit of 60000 applies and holds from then on.
    for (int d = 0, i = 0; i < 9; ++i)
        waits << (d = NextPersistRetryDelay(d));
    EXPECT_EQ(waits, (QList<int>{1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000, 60000}));
}

// One part of a batch answer with its status line and body.
QByteArray AnswerPart(const QByteArray& statusline, const QByteArray& body) {
    // The delimiter cs must match the changeset boundary declared in head in the test below.
    return "--cs\r\nContent-Type: application/http\r\nContent-Transfer-Encoding: binary\r\n\r\n" + statusline +
           "\r\nContent-Type: application/json\r\n\r\n" + body + "\r\n";
}

TEST(PersistAnswer, OnlyACompleteAnswerWithStampsForEveryPartIsTaken) {
    // The raw string needs its own delimiter j, because the text contains a closing parenthesis
    // followed by a quote, after Guests(1, which would end a plain raw string there.
    const QByteArray d = R"j({"d":{"__metadata":{"id":"http://h/Guests(1)"},"Ts_create":"/Date(1)/","Ts_modif":"/Date(5)/"}})j";
    const QByteArray head = "--b\r\nContent-Type: multipart/mixed; boundary=cs\r\n\r\n";
    const QByteArray tail = "--cs--\r\n--b--\r\n";
    const QByteArray ok = AnswerPart("HTTP/1.1 200 OK", d);
    QByteArray many = head;
    for (int i = 0; i < 100000; ++i)
        many += ok;
    many += tail;
    // The field sent is the number of changes the request held, against which the parts are
    // counted. A 204 part passes with an empty body and no stamps, whereas a 200 part must bring
    // them. The truncated case is cut halfway through its only part, so both closing delimiters
    // are gone.
    const struct {
        const char* name;
        QByteArray body;
        qsizetype sent;
        bool taken;
        const char* reason;
    } cases[] = {
        {"two good parts", head + ok + AnswerPart("HTTP/1.1 204 No Content", "") + tail, 2, true, ""},
        {"no boundary line", ok + tail, 1, false, "BATCH_NOT_MULTIPART"},
        {"part without status line", head + "--cs\r\nContent-Type: application/http\r\n\r\n" + d + "\r\n" + tail, 1,
         false, "BATCH_PART_COUNT"},
        {"status word no number", head + AnswerPart("HTTP/1.1 abc", d) + tail, 1, false, "BATCH_PART_STATUS"},
        {"JSON without d", head + AnswerPart("HTTP/1.1 200 OK", R"({"x":1})") + tail, 1, false, "BATCH_PART_NO_STAMPS"},
        {"d without stamps", head + AnswerPart("HTTP/1.1 200 OK", R"({"d":{"A":1}})") + tail, 1, false,
         "BATCH_PART_NO_STAMPS"},
        {"truncated", (head + ok + tail).left(head.size() + ok.size() / 2), 1, false, "BATCH_INCOMPLETE"},
        {"100,000 parts to one change", many, 1, false, "BATCH_PART_COUNT"},
    };
    for (const auto& c : cases) {
        TQVHttpResponse answer;
        answer.status = 202;
        answer.body = c.body;
        const TPersistOutcome outcome = EvaluatePersistAnswer(answer, c.sent);
        EXPECT_EQ(outcome.ok, c.taken) << c.name;
        EXPECT_EQ(outcome.reason, QString::fromLatin1(c.reason)) << c.name;
        if (!c.taken) {
            // A refused answer must hand over no results at all, so that a caller cannot apply
            // some of them.
            EXPECT_TRUE(outcome.results.isEmpty()) << c.name;
        }
    }
    TQVHttpResponse none;
    none.error = QStringLiteral("Connection refused");
    EXPECT_EQ(EvaluatePersistAnswer(none, 1).reason, QStringLiteral("BATCH_NO_ANSWER"));
}

TEST_F(RESTPersist, ABadAnswerKeepsTheEntriesWithOneLogLine) {
    Seed(2);
    Edit(list.At(0), QStringLiteral("x"));
    Edit(list.At(1), QStringLiteral("y"));
    server.SetFaults({{QStringLiteral("batch_raw"),
                       QJsonArray{QStringLiteral("text/html"), QStringLiteral("<html>Maintenance</html>")}}});
    // Counted after the edits, so the two failing runs together may add just one line.
    const qsizetype before = log.lines.size();
    ASSERT_FALSE(NextRun());
    module.RetryPersistNow();
    ASSERT_FALSE(NextRun());
    EXPECT_EQ(log.lines.size(), before + 1);
    EXPECT_TRUE(log.Contains(QStringLiteral("without a batch answer")));
    EXPECT_EQ(module.ModifiedQueueCount(), 2);
    EXPECT_TRUE(list.At(0)->IsModified());
    EXPECT_EQ(list.At(0)->GetAuditData().Ts_modif, 2000);
}

TEST_F(RESTPersist, ARunUnderWayStartsNoSecondRunAndEditsMadeMeanwhileGoWithTheNext) {
    Seed(2);
    // Holds the first answer back long enough for the edits below to fall into the run.
    server.SetFaults({{QStringLiteral("delay_batch_ms"), 300}});
    Edit(list.At(0), QStringLiteral("one"));
    ASSERT_TRUE(module.ExecPersistModified());
    EXPECT_TRUE(module.PersistModifiedBusy());
    // The entry has moved from the queue into the run, so an edit of the same guest can be queued
    // anew.
    EXPECT_EQ(module.ModifiedQueueCount(), 0);
    Edit(list.At(1), QStringLiteral("two"));
    Edit(list.At(0), QStringLiteral("one again"));
    EXPECT_FALSE(module.ExecPersistModified());
    EXPECT_EQ(module.ModifiedQueueCount(), 2);
    ASSERT_TRUE(NextRun());
    // The first run's answer was applied, but the guest changed again stays modified.
    EXPECT_GT(list.At(0)->GetAuditData().Ts_modif, 2000);
    // Clearing the flag here would lose "one again", which was not part of the batch just
    // answered.
    EXPECT_TRUE(list.At(0)->IsModified());
    // Nobody calls ExecPersistModified for this second run: the module starts it from the event
    // loop because the queue is not empty.
    ASSERT_TRUE(NextRun());
    EXPECT_EQ(Batches(), 2);
    EXPECT_FALSE(list.At(0)->IsModified());
    EXPECT_FALSE(list.At(1)->IsModified());
    EXPECT_EQ(StoredNotes(list.At(0)), QStringLiteral("one again"));
    EXPECT_EQ(StoredNotes(list.At(1)), QStringLiteral("two"));
}

TEST_F(RESTPersist, NothingIsQueuedOrSentWhileTheProgramIsBusy) {
    Seed(1);
    host.loading = true;
    Edit(list.At(0), QStringLiteral("x"));
    // The edit made while loading is dropped from the queue's view, which is why the same edit is
    // repeated once loading is over.
    EXPECT_EQ(module.ModifiedQueueCount(), 0);
    host.loading = false;
    Edit(list.At(0), QStringLiteral("x"));
    host.exiting = true;
    EXPECT_FALSE(module.ExecPersistModified());
    host.exiting = false;
    host.importing = true;
    // Gives a run started from the event loop its chance; the import must hold it back, although
    // an entry is waiting.
    QCoreApplication::processEvents();
    EXPECT_EQ(Batches(), 0);
    host.importing = false;
    ASSERT_TRUE(NextRun());
    EXPECT_EQ(Batches(), 1);
}

TEST_F(RESTPersist, GoingOfflineWaitsForTheRunAndAppliesItsAnswer) {
    Seed(1);
    server.SetFaults({{QStringLiteral("delay_batch_ms"), 300}});
    Edit(list.At(0), QStringLiteral("x"));
    ASSERT_TRUE(module.ExecPersistModified());
    // The call itself waits out the delayed batch. The test runs no event loop before the checks,
    // so the answer must have been applied by the time it returns.
    module.SetERESTOnline(false);
    EXPECT_FALSE(module.PersistModifiedBusy());
    EXPECT_FALSE(list.At(0)->IsModified());
    EXPECT_EQ(StoredNotes(list.At(0)), QStringLiteral("x"));
}

TEST_F(RESTPersist, EditsAndDeletionsWhileADelayedBatchIsInFlight) {
    Seed(12);
    server.SetFaults({{QStringLiteral("delay_batch_ms"), 5}});
    for (int round = 0; round < 100; ++round) {
        // A run the idle moment started on its own ends first.
        while (module.PersistModifiedBusy())
            ASSERT_TRUE(NextRun()) << round;
        for (qsizetype i = 0; i < list.Count(); i += 2)
            Edit(list.At(i), QStringLiteral("r%1").arg(round));
        // Sends the even guests along with odd ones still queued from the round before.
        ASSERT_TRUE(module.ExecPersistModified()) << round;
        // While the batch is under way: edit the others, drop one queued and one under way.
        for (qsizetype i = 1; i < list.Count(); i += 2)
            Edit(list.At(i), QStringLiteral("r%1").arg(round));
        if (round % 10 == 0) {
            // Both pointers are taken before the deletions, which shift the indexes. Such a round
            // removes two guests and adds one, so the ten of them bring the list from 12 down to
            // 2, and indexes 0 and 1 exist each time.
            TTestGuest* underway = list.At(0);
            TTestGuest* queued = list.At(1);
            list.Delete(underway);
            list.Delete(queued);
            delete underway;
            delete queued;
            // A new guest is posted at once, as the program does.
            ASSERT_EQ(module.CreateRESTObjectStatus(list.Add()), 201);
        }
        ASSERT_TRUE(NextRun()) << round << " " << log.lines.join(u'\n').right(2000).toStdString();
    }
    // Whatever is still queued goes out; afterwards the server holds every guest's last edit.
    while (module.ModifiedQueueCount() > 0 || module.PersistModifiedBusy())
        ASSERT_TRUE(NextRun());
    for (qsizetype i = 0; i < list.Count(); ++i) {
        TTestGuest* g = list.At(i);
        EXPECT_FALSE(g->IsModified()) << i;
        EXPECT_EQ(StoredNotes(g), g->Data().GetField(QStringLiteral("NOTES"))) << i;
    }
}

// Keeps the calling thread, and the threads it starts meanwhile, on one processor.
class TOneProcessor {
public:
    TOneProcessor() {
        // FPinned first means that the old mask could be read, and after the last step that the
        // thread is really pinned. The 0 stands for the calling thread.
        FPinned = sched_getaffinity(0, sizeof(FBefore), &FBefore) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE && FPinned; ++cpu)
            if (CPU_ISSET(cpu, &FBefore)) {
                // Takes the first processor the thread is already allowed to use; a fixed number
                // might lie outside its mask.
                CPU_SET(cpu, &one);
                break;
            }
        FPinned = FPinned && sched_setaffinity(0, sizeof(one), &one) == 0;
    }
    ~TOneProcessor() {
        // Without a successful pin there is nothing to undo, and FBefore may hold no valid mask.
        if (FPinned) sched_setaffinity(0, sizeof(FBefore), &FBefore);
    }
    // A copy would restore the old mask at its own end, while the original still counts on the
    // pin.
    TOneProcessor(const TOneProcessor&) = delete;
    TOneProcessor& operator=(const TOneProcessor&) = delete;

private:
    cpu_set_t FBefore;
    bool FPinned = false;
};

TEST_F(RESTPersist, AnAnswerReadyBeforeTheWindowTurnsToItIsAppliedFromTheEventLoop) {
    // A closed port refuses the batch at once: on one processor the worker is often done with
    // it before the window's thread is back from starting it (about one round in three). The
    // rounds go on until that has happened often enough.
    server.Stop();
    const TOneProcessor pinned;
    // At about one early answer in three rounds, 25 of them take some 75 rounds; the limit of 600
    // ends the loop where they are rarer.
    int early = 0;
    for (int round = 0; round < 600 && early < 25; ++round) {
        {
            // Lives only in the inner block: its destruction must take its entry out of the queue,
            // as the count after the block checks.
            TTestGuest g(&module, event, QUuid::createUuid());
            Edit(&g, QStringLiteral("r%1").arg(round));
            // A refused batch leaves a retry wait behind for the next round. This call must not
            // have a run under way when it returns, or ExecPersistModified below would give false.
            module.RetryPersistNow();
            // Set up before the run starts, so that a signal emitted inside the starting call
            // would be caught; NextRun would begin listening too late for that.
            QSignalSpy finished(&module, &TQVRESTModule::PersistRunFinished);
            ASSERT_TRUE(module.ExecPersistModified()) << round;
            // The answer is never applied inside the call that starts the run.
            ASSERT_TRUE(finished.isEmpty()) << round;
            // The run counts as busy until its answer is applied, even if the worker has already
            // finished.
            ASSERT_TRUE(module.PersistModifiedBusy()) << round;
            if (module.PersistRunSent()) ++early;
            ASSERT_TRUE(finished.wait(20000)) << round;
            EXPECT_FALSE(finished.at(0).at(0).toBool()) << round;
            // The refused change waits in the queue until its guest goes.
            EXPECT_EQ(module.ModifiedQueueCount(), 1) << round;
        }
        // The check before sending it again may be under way: it ends with nothing to send.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !module.PersistModifiedBusy(); }, 20000)) << round;
        EXPECT_EQ(module.ModifiedQueueCount(), 0) << round;
    }
}

} // namespace
} // namespace qv
