// The end of the desktop session and the signals that end the program are ways out like File >
// Exit. The session manager's commit request asks the questions of Exit where it lets the
// program ask (Cancel cancels the session's end), and where it does not, keeps what is held
// without a word: the automatic copy of a file event (never the file itself), the changes of a
// server event sent, or kept in a local copy where the server cannot be reached. A termination
// signal keeps what is held the same way and ends the program, and the file is no longer
// locked: one end however often and in whatever mix the signals come, whenever they come (a
// start-up message, a wait for a silent server), over well within 30 s. The session manager
// here stands where the platform's stands, and asks for the commit as the platform does; the
// signals are real ones, sent to this process or to a program started for the test.

#include "eventdata/seating_progress.h"
#include "held_changes.h"
#include "households_event.h"
#include "plan/seat.h"
#include "shell/kept_copies.h"
#include "shell/session_end.h"
#include "views/seated_room.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSessionManager>
#include <QThread>
#include <QTemporaryDir>
#include <QWindow>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qsessionmanager_p.h>
#include <qpa/qplatformsessionmanager.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

namespace qv {
namespace {

using test::TPlannerSession;

// A desktop session manager as the platform has one: it lets the program ask or not, and
// records whether the program cancelled the session's end or let its interaction go.
class TTestSessionManager : public QPlatformSessionManager {
public:
    explicit TTestSessionManager(bool interaction) : QPlatformSessionManager(QString(), QString()), FInteraction(interaction) {}
    bool allowsInteraction() override { return FInteraction; }
    bool allowsErrorInteraction() override { return FInteraction; }
    void release() override { Released = true; }
    void cancel() override { Cancelled = true; }
    bool Released = false;
    bool Cancelled = false;

private:
    bool FInteraction;
};

// The session manager's commit request (or, with stateOnly, its request for the state alone, as
// a session's end of save type "local" makes), made through the platform's path with the
// manager standing in the platform's place.
void RequestCommit(TTestSessionManager& manager, bool stateOnly = false) {
    QSessionManager* session = QGuiApplicationPrivate::instance()->session_manager;
    ASSERT_NE(session, nullptr);
    auto* d = static_cast<QSessionManagerPrivate*>(QObjectPrivate::get(session));
    QPlatformSessionManager* platform = std::exchange(d->platformSessionManager, &manager);
    if (stateOnly)
        manager.appSaveState();
    else
        manager.appCommitData();
    d->platformSessionManager = platform;
}

// The automatic copies below the folder whose names start with the base name.
QStringList CopiesOf(const QString& folder, const QString& base) {
    QStringList copies;
    QDirIterator it(folder, {base + QStringLiteral("-*.qve")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) copies << it.next();
    return copies;
}

class TSessionEndFixture : public THeldChangesFixture {
protected:
    enum TKind { Typed, Applied, Held };

    void SetUp() override { FOldDocuments = qgetenv("QUORVEL_DOCUMENTS_DIR"); }
    void TearDown() override {
        THeldChangesFixture::TearDown();
        qputenv("QUORVEL_DOCUMENTS_DIR", FOldDocuments);
    }
    // The program started anew in the language, with the test's documents folder.
    void StartIn(const char* code) {
        FDocuments = std::make_unique<QTemporaryDir>();
        qputenv("QUORVEL_DOCUMENTS_DIR", QFile::encodeName(FDocuments->path()));
        Start(code);
    }
    // The change of the kind made through the window: the venue typed on the Event page of the
    // local file (applied, or not), or Hall's table of the server's gala turned in Room Design,
    // which holds it until Room Design is left.
    void MakeChange(TKind kind) {
        if (kind != Held) {
            ASSERT_NO_FATAL_FAILURE(OpenLocal());
            ASSERT_NO_FATAL_FAILURE(TypeVenue(kVenue, kind == Applied));
            return;
        }
        SeedRoomsOnce();
        ASSERT_TRUE(S->Menu(W->LoadFromServer));
        ASSERT_EQ(Event()->EEventID(), FEvent);
        FSeated = SeatingsOnServer();
        FTurned = TurnHallsTable();
        ASSERT_FALSE(FTurned.isEmpty());
    }
    // The window closed as the platform's quit closes it once the session ends.
    void SessionQuits() {
        S->Form().windowHandle()->close();
        TPlannerSession::Settle();
    }
    // What the program shows as ended: its window gone, no question left open.
    void ExpectEnded() const {
        EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
        EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
    }
    // Kept without a word: the local file as it was, its automatic copy with the venue; the
    // turned table on the server, every guest on their seat, and no copy of it.
    void ExpectKept(TKind kind) const {
        if (kind == Held) {
            EXPECT_TRUE(ServerHasHall(FTurned)) << "the turned table did not reach the server";
            EXPECT_EQ(SeatingsOnServer(), FSeated);
            EXPECT_TRUE(CopiesOf(FDocuments->path(), QStringLiteral("Gala")).isEmpty()) << "a copy of what the server has";
            return;
        }
        EXPECT_EQ(HeldVenueOf(FLocal), QString()) << "the file was written without the planner's word";
        const QStringList copies = CopiesOf(FFiles->path(), QStringLiteral("local"));
        ASSERT_EQ(copies.size(), 1) << copies.join(u' ').toStdString();
        EXPECT_EQ(HeldVenueOf(copies.first()), kVenue);
    }

    static const char* KindName(TKind kind) { return kind == Held ? "held" : kind == Typed ? "typed" : "applied"; }
    // Whether the next start names the one local copy of the server's gala, and nothing else.
    bool NextStartNamesTheCopy() const {
        const QList<TKeptCopy> named = TQVKeptCopies(FUser->filePath(QStringLiteral("config/qvkept.ini"))).ToNameAtStart();
        const QStringList copies = CopiesOf(FDocuments->path(), QStringLiteral("Gala"));
        return named.size() == 1 && copies.size() == 1 && QFileInfo(named.first().Copy) == QFileInfo(copies.first());
    }
    // Whether the one local copy of the server's gala among the automatic copies holds Hall's
    // table as turned.
    bool CopyHoldsTurnedHall() const {
        const QStringList copies = CopiesOf(FDocuments->path(), QStringLiteral("Gala"));
        if (copies.size() != 1) {
            ADD_FAILURE() << "copies of the gala: " << copies.join(u' ').toStdString();
            return false;
        }
        QString error;
        std::unique_ptr<TQV_Event> read = LoadEventXMLFile(copies.first(), error);
        if (!read) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        for (qint32 i = 0; i < read->RoomList()->Count(); ++i)
            if (read->RoomList()->GetRoom(i)->GetName() == QLatin1String("Hall")) return SameHall(read->RoomList()->GetRoom(i)->GetAsXML(), FTurned);
        return false;
    }

    static inline const QString kVenue = QStringLiteral("Gut Steinhof");
    std::unique_ptr<QTemporaryDir> FDocuments;
    QByteArray FOldDocuments;
    QString FTurned;
    QMap<QString, QString> FSeated;
};

class SessionEnd : public TSessionEndFixture, public ::testing::WithParamInterface<const char*> {};

// The session manager lets the program ask: the questions of File > Exit come once each. Yes
// saves the typed venue into the file, No leaves the file as it was; either way the session's
// quit then closes the window with no question more, and the file is free. Cancel cancels the
// session's end: the program runs on with its change and its lock. A plan held in Room Design
// goes to the server, asking nothing.
TEST_P(SessionEnd, TheCommitRequestAsksAsExitDoes) {
    struct TCase {
        TKind kind;
        const char* answer;
    };
    for (const TCase c : {TCase{Typed, "Yes"}, TCase{Applied, "No"}, TCase{Applied, "Cancel"}, TCase{Held, ""}}) {
        SCOPED_TRACE(std::string(c.answer) + (c.kind == Held ? "held" : c.kind == Typed ? "typed" : "applied"));
        ASSERT_NO_FATAL_FAILURE(StartIn(GetParam()));
        ASSERT_NO_FATAL_FAILURE(MakeChange(c.kind));
        const QByteArray answer(c.answer);
        const QString button = answer == "Yes" ? W->Yes : answer == "No" ? W->No : W->Cancel;
        QStringList expected;
        FAsked.clear();
        if (c.kind == Typed) {
            OnMessages({W->Yes});
            expected << W->ApplyQuestion;
        }
        if (c.kind != Held) {
            OnMessages({button});
            expected << W->SaveQuestion;
        }
        TTestSessionManager manager(true);
        ASSERT_NO_FATAL_FAILURE(RequestCommit(manager));
        EXPECT_TRUE(S->AllDialogsAnswered(2000));
        EXPECT_EQ(FAsked, expected);
        EXPECT_EQ(manager.Cancelled, answer == "Cancel");
        EXPECT_EQ(manager.Released, answer != "Cancel");
        if (answer == "Cancel") {
            EXPECT_TRUE(S->Form().isVisible());
            EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
            EXPECT_TRUE(QFile::exists(LockFileName(FLocal))) << "the open file lost its lock";
            EXPECT_EQ(HeldVenueOf(FLocal), QString());
            continue;
        }
        SessionQuits();
        ExpectEnded();
        if (c.kind == Held) {
            EXPECT_TRUE(ServerHasHall(FTurned)) << "the turned table did not reach the server";
            EXPECT_EQ(SeatingsOnServer(), FSeated);
            continue;
        }
        EXPECT_EQ(HeldVenueOf(FLocal), answer == "Yes" ? kVenue : QString());
        EXPECT_FALSE(QFile::exists(LockFileName(FLocal))) << "the file is still locked";
    }
}

// The session manager lets nobody ask, or asks only for the state (a quick logout, a shutdown
// of the system): what is held is kept without a word and the program runs on until the
// session quits it, which asks nothing either and frees the file. After a commit request whose
// session's end was cancelled elsewhere, the planner's next key or click makes File > Exit ask
// again.
TEST_P(SessionEnd, ACommitRequestThatLetsNobodyAskKeepsWhatIsHeld) {
    for (const auto& [kind, stateOnly] : {std::pair{Typed, false}, std::pair{Applied, false}, std::pair{Held, false},
                                          std::pair{Typed, true}, std::pair{Held, true}}) {
        SCOPED_TRACE(std::string(kind == Held ? "held" : kind == Typed ? "typed" : "applied") + (stateOnly ? ", state only" : ""));
        ASSERT_NO_FATAL_FAILURE(StartIn(GetParam()));
        ASSERT_NO_FATAL_FAILURE(MakeChange(kind));
        TTestSessionManager manager(false);
        ASSERT_NO_FATAL_FAILURE(RequestCommit(manager, stateOnly));
        TPlannerSession::Settle();
        EXPECT_FALSE(manager.Cancelled);
        EXPECT_TRUE(S->Form().isVisible());
        ExpectKept(kind);
        SessionQuits();
        ExpectEnded();
        EXPECT_FALSE(QFile::exists(LockFileName(FLocal))) << "the file is still locked";
    }
    // The session's end cancelled elsewhere: the planner works on, and her Exit asks.
    ASSERT_NO_FATAL_FAILURE(StartIn(GetParam()));
    ASSERT_NO_FATAL_FAILURE(MakeChange(Applied));
    TTestSessionManager manager(false);
    ASSERT_NO_FATAL_FAILURE(RequestCommit(manager));
    FAsked.clear();
    OnMessages({W->Cancel});
    ASSERT_TRUE(S->Menu(W->Exit));
    EXPECT_EQ(FAsked, QStringList{W->SaveQuestion});
    EXPECT_TRUE(S->Form().isVisible()) << "Cancel ended the program";
}

// The termination signal (a shutdown, a logout) ends the program without a question: a venue
// typed or applied goes into the automatic copy, not into the file, and the file is free, also
// when the signal comes while File > Exit asks; a plan held in Room Design goes to the server.
// Offline, the plan is kept in a local copy of the event among the automatic copies.
TEST_P(SessionEnd, TheTerminationSignalKeepsWhatIsHeldAndFreesTheFile) {
    for (const TKind kind : {Typed, Applied, Held}) {
        SCOPED_TRACE(kind == Held ? "held" : kind == Typed ? "typed" : "applied");
        ASSERT_NO_FATAL_FAILURE(StartIn(GetParam()));
        ASSERT_NO_FATAL_FAILURE(MakeChange(kind));
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000));
        ExpectEnded();
        ExpectKept(kind);
        EXPECT_FALSE(QFile::exists(LockFileName(FLocal))) << "the file is still locked";
    }
    // The signal comes while File > Exit asks: the question goes, and the change is kept.
    ASSERT_NO_FATAL_FAILURE(StartIn(GetParam()));
    ASSERT_NO_FATAL_FAILURE(MakeChange(Applied));
    S->OnDialog(QStringLiteral("MessageForm"), [](QWidget* d) {
        const QPointer<QWidget> question(d);
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(QTest::qWaitFor([&question] { return !question || !question->isVisible(); }, 20000));
    });
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000));
    ExpectEnded();
    ExpectKept(Applied);
    EXPECT_FALSE(QFile::exists(LockFileName(FLocal))) << "the file is still locked";

    ASSERT_NO_FATAL_FAILURE(StartIn(GetParam()));
    SeedRoomsOnce();
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    FTurned = TurnHallsTable();
    ASSERT_FALSE(FTurned.isEmpty());
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000));
    ExpectEnded();
    EXPECT_FALSE(ServerHasHall(FTurned));
    const QStringList copies = CopiesOf(FDocuments->path(), QStringLiteral("Gala"));
    ASSERT_EQ(copies.size(), 1) << "the plan is not kept";
    QString error;
    std::unique_ptr<TQV_Event> read = LoadEventXMLFile(copies.first(), error);
    ASSERT_NE(read, nullptr) << error.toStdString();
    bool turned = false;
    for (qint32 i = 0; i < read->RoomList()->Count(); ++i)
        if (read->RoomList()->GetRoom(i)->GetName() == QLatin1String("Hall")) turned = SameHall(read->RoomList()->GetRoom(i)->GetAsXML(), FTurned);
    EXPECT_TRUE(turned) << "the local copy lacks the turned table";
}

// A second signal right after the first, of another kind or the same (a session's scope gets
// SIGHUP right after SIGTERM at a shutdown), is part of the same end: what is held is kept as
// after one signal, and the file is free.
TEST_P(SessionEnd, ASecondSignalRightAfterTheFirstIsPartOfTheSameEnd) {
    for (const auto& [second, pair] : {std::pair{SIGHUP, "SIGTERM, SIGHUP"}, std::pair{SIGTERM, "SIGTERM twice"}})
        for (const TKind kind : {Typed, Applied, Held}) {
            SCOPED_TRACE(std::string(pair) + ", " + KindName(kind));
            ASSERT_NO_FATAL_FAILURE(StartIn(GetParam()));
            ASSERT_NO_FATAL_FAILURE(MakeChange(kind));
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
            ASSERT_EQ(::kill(::getpid(), second), 0);
            EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 30000));
            ExpectEnded();
            ExpectKept(kind);
            EXPECT_FALSE(QFile::exists(LockFileName(FLocal))) << "the file is still locked";
        }
}

// The server falls silent while Hall's table turned in Room Design goes to it: the signal comes
// while leaving Room Design for Seating waits behind the waiting window, or while the batch
// with the plan is on its way and nothing else waits. The end keeps the plan in the local copy
// before it waits for anything (the next start names the copy from then on), waits for the
// server no longer than its short bound, and the program ends well within 30 s, its waiting
// window gone.
TEST_P(SessionEnd, ASignalWhileTheServerIsSilentEndsWithinTheBoundWithThePlanKept) {
    const char* code = GetParam();
    const QStringList seating = QByteArray(code) == "DE" ? QStringList{"Ansicht", "Platzierung"} : QStringList{"View", "Seating"};
    // Each held request is answered after 40 s, later than the end may take.
    const QJsonObject silent{{QStringLiteral("hold"), QStringLiteral("*")}, {QStringLiteral("hold_ms"), 40000}};
    for (const bool inFlight : {false, true}) {
        SCOPED_TRACE(inFlight ? "the batch on its way" : "the waiting window");
        // The server answers again for the next start (its held requests too).
        FServer.SetFaults({});
        ASSERT_NO_FATAL_FAILURE(StartIn(code));
        SeedRoomsOnce();
        ASSERT_TRUE(S->Menu(W->LoadFromServer));
        QElapsedTimer sinceSignal;
        if (inFlight) {
            // Room Design left once while the server answers: the numbers of the seats go then,
            // and the plan is the only change that waits.
            ASSERT_TRUE(S->Menu(W->RoomDesign));
            ASSERT_TRUE(S->Menu(seating));
            TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
            ASSERT_TRUE(QTest::qWaitFor([module] { return !module->PersistModifiedBusy() && module->ModifiedQueueCount() == 0; }, 20000));
            FTurned = TurnHallsTable();
            ASSERT_FALSE(FTurned.isEmpty());
            FServer.SetFaults({{QStringLiteral("hold"), QStringLiteral("POST /$batch")}, {QStringLiteral("hold_ms"), 40000}});
            ASSERT_TRUE(S->Menu(seating));
            ASSERT_TRUE(QTest::qWaitFor([this] {
                for (const QJsonValue& r : FServer.RequestLog())
                    if (r[QStringLiteral("held")].toBool() && r[QStringLiteral("path")].toString() == QLatin1String("/$batch")) return true;
                return false;
            }, 20000)) << "the plan did not go";
            // The end waits for the batch behind its waiting window: the end may be cut short
            // there, and the copy it kept is named at the next start by then.
            S->OnDialog(QStringLiteral("ServerWaitForm"), [this](QWidget*) {
                EXPECT_TRUE(NextStartNamesTheCopy()) << "the copy is not named at the next start while the end waits";
            });
            sinceSignal.start();
            ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        } else {
            FTurned = TurnHallsTable();
            ASSERT_FALSE(FTurned.isEmpty());
            FServer.SetFaults(silent);
            S->OnDialog(QStringLiteral("ServerWaitForm"), [&sinceSignal, code](QWidget* d) {
                TPlannerSession::Picture(d, QStringLiteral("session_end_silent_server_wait_%1.png").arg(QLatin1String(code)));
                sinceSignal.start();
                ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
            });
            EXPECT_TRUE(S->Menu(seating));
            EXPECT_TRUE(S->AllDialogsAnswered(2000));
        }
        ASSERT_TRUE(sinceSignal.isValid());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 30000));
        EXPECT_LT(sinceSignal.elapsed(), 30000) << "the end took too long";
        ExpectEnded();
        for (QWidget* w : QApplication::topLevelWidgets())
            EXPECT_FALSE(w->isVisible() && w->objectName() == QLatin1String("ServerWaitForm")) << "the waiting window stays";
        EXPECT_TRUE(CopyHoldsTurnedHall()) << "the turned table is lost";
        EXPECT_TRUE(NextStartNamesTheCopy()) << "the next start does not name the copy";
        if (inFlight) {
            EXPECT_TRUE(S->AllDialogsAnswered(2000));
        }
    }
    FServer.SetFaults({});
}

// A termination signal while Seating > Seat Automatically runs ends the seating as its Abort
// does: the end waits for no seating to run its course, and nothing changes after what the end
// kept. No guest is seated, the automatic copy holds the group made before and is named at the
// next start, and the file is free.
TEST(SessionEndSeating, ATerminationSignalWhileTheSeatingRunsAbortsIt) {
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("gala.qve"));
    {
        test::TSeatedRoom seated(2, 2);
        for (TQV_Table* table : seated.Tables)
            for (qint32 s = 0; s < table->GetSeatCount(); ++s) table->GetSeat(s)->setGuestInternal(nullptr);
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    TPlannerSession s;
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    s.OnNamePrompt(QStringLiteral("Brautfamilie"));
    ASSERT_TRUE(s.Menu({"Guests", "New Group..."}));
    ASSERT_TRUE(s.Menu({"Guests", "Select All"}));
    TQV_Event* event = s.Form().Hub()->EventData();

    // The signal comes at the seater's first trial, which waits until the end has kept the copy.
    std::atomic<bool> first{true};
    ProgramSeatingProgress().SetTrialHook([&](int) {
        if (!first.exchange(false)) return;
        ::kill(::getpid(), SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (CopiesOf(files.path(), QStringLiteral("gala")).isEmpty() && waited.elapsed() < 20000) QThread::msleep(10);
    });
    s.LetPass(QStringLiteral("qv::TFormProgressDialog"));
    s.WatchForDialogs();
    EXPECT_TRUE(s.Menu({"Seating", "Seat Automatically"}));
    ProgramSeatingProgress().SetTrialHook(nullptr);
    EXPECT_FALSE(first.load()) << "the seating did not run";
    EXPECT_TRUE(QTest::qWaitFor([&s] { return !s.Form().isVisible(); }, 20000)) << "the program did not end";
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();

    int seatedGuests = 0;
    for (qint32 g = 0; g < event->GuestList()->Count(); ++g)
        if (event->GuestList()->GetGuest(g)->GetSeat()) ++seatedGuests;
    EXPECT_EQ(seatedGuests, 0) << "the seating went on after the end";
    const QStringList copies = CopiesOf(files.path(), QStringLiteral("gala"));
    ASSERT_EQ(copies.size(), 1) << copies.join(u' ').toStdString();
    const QString copy = QString::fromUtf8(test::ReadAll(copies.first()));
    EXPECT_TRUE(copy.contains(QStringLiteral("Brautfamilie"))) << "the group made before is not kept";
    EXPECT_FALSE(copy.contains(QStringLiteral("<seat-link")));
    const QList<TKeptCopy> named = TQVKeptCopies(s.UserDir() + QStringLiteral("/config/qvkept.ini")).ToNameAtStart();
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(QFileInfo(named.first().Copy), QFileInfo(copies.first()));
    EXPECT_FALSE(QFile::exists(LockFileName(file))) << "the file is still locked";
}

// ---- The program as a process -----------------------------------------------------------------

// The program started for the test (not run by itself): the event file named by
// QV_SESSION_END_FILE opened with File > Open and its venue typed and applied, as the planner
// does; then it runs as the program does until its window is gone, and says how it ended. With
// QV_SESSION_END_EXIT it ends as the platform ends it once the display's connection broke
// ("display"), or by a bare exit() ("exit").
TEST(SessionEndProgram, DISABLED_Program) {
    TPlannerSession s;
    s.WatchForDialogs();
    s.OnFileDialog(qEnvironmentVariable("QV_SESSION_END_FILE"));
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_TRUE(s.Menu({"View", "Event"}));
    QWidget* page = s.Form().PageControl()->currentWidget();
    auto* venue = TPlannerSession::FieldByLabel<QLineEdit>(page, QStringLiteral("Venue"));
    ASSERT_NE(venue, nullptr);
    TPlannerSession::Type(venue, QStringLiteral("Gut Steinhof"));
    TPlannerSession::Click(page, QStringLiteral("Apply"));
    TPlannerSession::Settle();
    ASSERT_TRUE(s.Form().windowTitle().endsWith(u'*'));
    const QString exit = qEnvironmentVariable("QV_SESSION_END_EXIT");
    QTimer::singleShot(0, [exit] {
        if (exit == QLatin1String("display")) qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        if (!exit.isEmpty()) std::exit(1);
    });
    std::cout << "CHILD:READY" << std::endl;
    const int code = QApplication::exec();
    std::cout << "CHILD:ENDED " << code << " " << s.UnexpectedDialogs().join(u'|').toStdString() << std::endl;
}

// SIGTERM (a shutdown), SIGHUP (the terminal gone) and SIGINT (Ctrl+C) end the running program
// as a way out without a question: it ends by itself well within 30 s, its file free and as it
// was, the venue applied in the automatic copy beside it. So do two signals back to back (a
// session's scope gets SIGHUP right after SIGTERM): they are one end. The display's connection
// broken ends it the same way; an exit() of another kind at least frees the file.
TEST(SessionEndProgram, TheWaysTheProgramIsEndedFromOutsideKeepWhatIsHeldAndFreeTheFile) {
    struct TWay {
        const char* name;
        std::vector<int> sent;
        const char* exit;
        bool kept;
    };
    const std::vector<TWay> ways{{"SIGTERM", {SIGTERM}, "", true},
                                 {"SIGHUP", {SIGHUP}, "", true},
                                 {"SIGINT", {SIGINT}, "", true},
                                 {"SIGTERM, SIGHUP", {SIGTERM, SIGHUP}, "", true},
                                 {"SIGTERM twice", {SIGTERM, SIGTERM}, "", true},
                                 {"display lost", {}, "display", true},
                                 {"exit()", {}, "exit", false}};
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.name);
        // A signal this process ignores is ignored by the program started from it, as it should be.
        const bool ignored = std::any_of(way.sent.cbegin(), way.sent.cend(), [](int signal) {
            struct sigaction ours {};
            return ::sigaction(signal, nullptr, &ours) == 0 && ours.sa_handler == SIG_IGN;
        });
        if (ignored) continue;
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("local.qve"));
        TQV_Event event;
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(event, file, error)) << error.toStdString();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QV_SESSION_END_FILE"), file);
        env.insert(QStringLiteral("QV_SESSION_END_EXIT"), QString::fromLatin1(way.exit));
        env.insert(QStringLiteral("QUORVEL_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SessionEndProgram.DISABLED_Program"), QStringLiteral("--gtest_also_run_disabled_tests")});
        QByteArray out;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
            return out.contains("CHILD:READY") || child.state() == QProcess::NotRunning;
        }, 120000) && out.contains("CHILD:READY")) << out.toStdString() << child.readAllStandardError().toStdString();
        for (const int signal : way.sent) ASSERT_EQ(::kill(pid_t(child.processId()), signal), 0);
        const bool ended = child.waitForFinished(30000);
        EXPECT_TRUE(ended) << "the program did not end within 30 s";
        if (!ended) {
            child.kill();
            child.waitForFinished(10000);
        }
        out += child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the program was killed";
        if (!way.sent.empty()) {
            EXPECT_TRUE(out.contains("CHILD:ENDED 0 \n")) << out.toStdString();
        }
        EXPECT_FALSE(QFile::exists(LockFileName(file))) << "the file is still locked";
        EXPECT_EQ(HeldVenueOf(file), QString()) << "the file was written without the planner's word";
        const QStringList copies = CopiesOf(dir.path(), QStringLiteral("local"));
        ASSERT_EQ(copies.size(), way.kept ? 1 : 0) << copies.join(u' ').toStdString();
        if (way.kept) {
            EXPECT_EQ(HeldVenueOf(copies.first()), QStringLiteral("Gut Steinhof"));
        }
    }
}

// The program started for the test as the program's main() starts it, with the event file named
// on its command line: the text of the first message or question that start-up shows goes to the
// output; then the program runs until it ends, and says how.
TEST(SessionEndProgram, DISABLED_Startup) {
    QTimer watch;
    bool told = false;
    QObject::connect(&watch, &QTimer::timeout, [&told] {
        QWidget* modal = QApplication::activeModalWidget();
        if (told || !modal || !modal->isVisible()) return;
        told = true;
        const auto* label = modal->findChild<QLabel*>(QStringLiteral("Message"));
        const QString text = label ? label->text() : modal->windowTitle();
        std::cout << "CHILD:ASKED " << QString(text).replace(u'\n', u' ').toStdString() << std::endl;
    });
    watch.start(20);
    int code = -1;
    {
        TQVMainForm form;
        form.show();
        code = QApplication::exec();
    }
    std::cout << "CHILD:ENDED " << code << std::endl;
}

// The program is told to end while start-up shows a message (the event named on the command line
// has more guest groups than there are group roles) or asks a question (the event is in use by a
// colleague): the message or question goes and the program ends within 30 s, the file as it was;
// its own lock is gone, the colleague's stays as it was.
TEST(SessionEndProgram, ATerminationSignalDuringAStartupMessageOrQuestionEndsTheProgram) {
    struct TCase {
        const char* code;
        bool question;
        const char* asks;
    };
    for (const TCase c : {TCase{"EN", false, "36 of the 804 guest groups"}, TCase{"DE", false, "36 der 804 Gästegruppen"},
                          TCase{"EN", true, "The event file"}, TCase{"DE", true, "Die Veranstaltungsdatei"}}) {
        SCOPED_TRACE(std::string(c.code) + (c.question ? ", the event in use" : ", groups without a role"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("wedding.qve"));
        const QByteArray event = test::HouseholdsEvent(804, "Wedding");
        test::WriteFile(file, event);
        const QByteArray colleagues = "[Lock]\r\nUser=colleague\r\nSystemName=elsewhere\r\nProcessId=1\r\n";
        if (c.question) test::WriteFile(LockFileName(file), colleagues);
        test::WriteFile(dir.filePath(QStringLiteral("user/config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + QByteArray(c.code) + "\r\n");
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVEL_PROGRAM_DIR"), test::SourceDir());
        env.insert(QStringLiteral("QUORVEL_USER_DIR"), dir.filePath(QStringLiteral("user")));
        env.insert(QStringLiteral("QUORVEL_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents")));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(),
                    {file, QStringLiteral("--gtest_filter=SessionEndProgram.DISABLED_Startup"), QStringLiteral("--gtest_also_run_disabled_tests")});
        QByteArray out;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
            return out.contains("CHILD:ASKED") || child.state() == QProcess::NotRunning;
        }, 120000) && out.contains("CHILD:ASKED")) << out.toStdString() << child.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(QByteArray("CHILD:ASKED ") + c.asks)) << out.toStdString();
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        const bool ended = child.waitForFinished(30000);
        EXPECT_TRUE(ended) << "the program did not end within 30 s";
        if (!ended) {
            child.kill();
            child.waitForFinished(10000);
        }
        out += child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the program was killed";
        EXPECT_TRUE(out.contains("CHILD:ENDED 0\n")) << out.toStdString();
        QFile read(file);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), event) << "the file was written";
        QFile lock(LockFileName(file));
        if (c.question) {
            ASSERT_TRUE(lock.open(QIODevice::ReadOnly)) << "the colleague's lock is gone";
            EXPECT_EQ(lock.readAll(), colleagues);
        } else {
            EXPECT_FALSE(lock.exists()) << "the file is still locked";
        }
    }
}

// The program is told to end while it names a copy that an earlier end without a question kept
// (at the start, or as its event file opens from the command line): nobody answered, so the copy
// is named again as it was, and the file the question stood before is neither opened nor left
// locked. A copy of an event whose file is gone is named at the start only: it must not go.
TEST(SessionEndProgram, AnEndWhileAKeptCopyIsNamedLeavesItNamed) {
    struct TCase {
        const char* code;
        const char* when;
        bool fileGone;
        bool named;  // asked about once already at a start, and left: named as its file opens
        const char* asks;
    };
    for (const TCase c : {TCase{"EN", "at the start", false, false, "Quorvel was closed on"},
                          TCase{"DE", "at the start, its file gone", true, false, "Quorvel wurde am"},
                          TCase{"EN", "as its file opens", false, true, "Quorvel was closed on"},
                          TCase{"DE", "as its file opens", false, true, "Quorvel wurde am"}}) {
        SCOPED_TRACE(std::string(c.code) + ", " + c.when);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("wedding.qve"));
        const QByteArray event = test::HouseholdsEvent(3, "Wedding");
        test::WriteFile(file, event);
        const QString copy = dir.filePath(QStringLiteral("copies/wedding-1.qve"));
        test::WriteFile(copy, test::HouseholdsEvent(4, "Wedding"));
        test::WriteFile(dir.filePath(QStringLiteral("user/config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + QByteArray(c.code) + "\r\n");
        const QString recordFile = dir.filePath(QStringLiteral("user/config/qvkept.ini"));
        const QString eventName = c.fileGone ? dir.filePath(QStringLiteral("moved.qve")) : file;
        TQVKeptCopies(recordFile).Note(eventName, QStringLiteral("Wedding"), copy);
        if (c.named) {
            TQVKeptCopies record(recordFile);
            const QList<TKeptCopy> atStart = record.ToNameAtStart();
            ASSERT_EQ(atStart.size(), 1);
            record.Answered(atStart.first(), true, false);
        }
        const auto naming = [&recordFile, &file] {
            return std::make_pair(TQVKeptCopies(recordFile).ToNameAtStart().size(), TQVKeptCopies(recordFile).ToNameAtOpening(file).has_value());
        };
        const auto before = naming();
        ASSERT_EQ(before, std::make_pair(qsizetype(c.named ? 0 : 1), !c.fileGone));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUORVEL_PROGRAM_DIR"), test::SourceDir());
        env.insert(QStringLiteral("QUORVEL_USER_DIR"), dir.filePath(QStringLiteral("user")));
        env.insert(QStringLiteral("QUORVEL_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents")));
        child.setProcessEnvironment(env);
        QStringList arguments{QStringLiteral("--gtest_filter=SessionEndProgram.DISABLED_Startup"), QStringLiteral("--gtest_also_run_disabled_tests")};
        if (c.named) arguments.prepend(file);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        QByteArray out;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            child.waitForReadyRead(200);
            out += child.readAllStandardOutput();
            return out.contains("CHILD:ASKED") || child.state() == QProcess::NotRunning;
        }, 120000) && out.contains("CHILD:ASKED")) << out.toStdString() << child.readAllStandardError().toStdString();
        EXPECT_TRUE(out.contains(QByteArray("CHILD:ASKED ") + c.asks)) << out.toStdString();
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGHUP), 0);
        const bool ended = child.waitForFinished(30000);
        EXPECT_TRUE(ended) << "the program did not end within 30 s";
        if (!ended) {
            child.kill();
            child.waitForFinished(10000);
        }
        out += child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the program was killed";
        EXPECT_TRUE(out.contains("CHILD:ENDED 0\n")) << out.toStdString();
        EXPECT_FALSE(QFile::exists(LockFileName(file))) << "the file is still locked";
        QFile read(file);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(read.readAll(), event) << "the file was written";
        EXPECT_EQ(naming(), before) << "the copy is no longer named as it was";
    }
}

// A process whose end from outside keeps what it holds and then waits for something that never
// comes: the lock of its event file is taken and a termination signal comes; what is held is
// kept, then the wait begins. The backstop ends it (with the status of a process the signal
// ended) and its lock goes.
TEST(SessionEndProgram, DISABLED_EndThatWaitsForever) {
    const QString file = qEnvironmentVariable("QV_SESSION_END_FILE");
    ASSERT_TRUE(AcquireFileLock(file));
    std::unique_ptr<TQVSessionEnd> end;
    TQVSessionEndHooks hooks;
    hooks.EndUnasked = [&end, file] {
        end->HeldKept(file);
        QEventLoop endless;
        endless.exec();
    };
    hooks.BackstopMs = 2000;
    end = std::make_unique<TQVSessionEnd>(std::move(hooks), nullptr);
    std::cout << "CHILD:READY" << std::endl;
    QApplication::exec();
    std::cout << "CHILD:ENDED" << std::endl;
}

TEST(SessionEndProgram, AnEndThatWaitsForeverIsEndedByItsBackstop) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("local.qve"));
    test::WriteFile(file, test::HouseholdsEvent(1, "Local"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QV_SESSION_END_FILE"), file);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=SessionEndProgram.DISABLED_EndThatWaitsForever"), QStringLiteral("--gtest_also_run_disabled_tests")});
    QByteArray out;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        child.waitForReadyRead(200);
        out += child.readAllStandardOutput();
        return out.contains("CHILD:READY") || child.state() == QProcess::NotRunning;
    }, 120000) && out.contains("CHILD:READY")) << out.toStdString() << child.readAllStandardError().toStdString();
    ASSERT_TRUE(QFile::exists(LockFileName(file)));
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    const bool ended = child.waitForFinished(30000);
    EXPECT_TRUE(ended) << "the process did not end";
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
    EXPECT_FALSE(QFile::exists(LockFileName(file))) << "the file is still locked";
}

INSTANTIATE_TEST_SUITE_P(Languages, SessionEnd, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
