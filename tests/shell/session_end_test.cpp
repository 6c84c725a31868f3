// The end of the desktop session and the signals that end the program are ways out like File >
// Exit. The session manager's commit request asks the questions of Exit where it lets the
// program ask (Cancel cancels the session's end), and where it does not, keeps what is held
// without a word: the automatic copy of a file event (never the file itself), the changes of a
// server event sent, or kept in a local copy where the server cannot be reached. A termination
// signal keeps what is held the same way and ends the program, and the file is no longer
// locked. The session manager here stands where the platform's stands, and asks for the commit
// as the platform does; the signals are real ones, sent to this process or to a program started
// for the test.

#include "held_changes.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QProcess>
#include <QSessionManager>
#include <QTemporaryDir>
#include <QWindow>

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/private/qsessionmanager_p.h>
#include <qpa/qplatformsessionmanager.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>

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
// as a way out without a question: it ends by itself, its file free and as it was, the venue
// applied in the automatic copy beside it. The display's connection broken ends it the same
// way; an exit() of another kind at least frees the file.
TEST(SessionEndProgram, TheWaysTheProgramIsEndedFromOutsideKeepWhatIsHeldAndFreeTheFile) {
    struct TWay {
        const char* name;
        int signal;
        const char* exit;
        bool kept;
    };
    for (const TWay way : {TWay{"SIGTERM", SIGTERM, "", true}, TWay{"SIGHUP", SIGHUP, "", true}, TWay{"SIGINT", SIGINT, "", true},
                           TWay{"display lost", 0, "display", true}, TWay{"exit()", 0, "exit", false}}) {
        SCOPED_TRACE(way.name);
        struct sigaction ours {};
        // A signal this process ignores is ignored by the program started from it, as it should be.
        if (way.signal && ::sigaction(way.signal, nullptr, &ours) == 0 && ours.sa_handler == SIG_IGN) continue;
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
        if (way.signal) {
            ASSERT_EQ(::kill(pid_t(child.processId()), way.signal), 0);
        }
        EXPECT_TRUE(child.waitForFinished(60000));
        out += child.readAllStandardOutput();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the program was killed";
        if (way.signal) {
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

INSTANTIATE_TEST_SUITE_P(Languages, SessionEnd, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
