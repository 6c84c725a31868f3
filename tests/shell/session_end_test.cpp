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
#include "menu_path.h"
#include "cards/card_config.h"
#include "common/mail_test_servers.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/event_xml_file.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "server/mail_config.h"
#include "server/secret_store.h"
#include "shell/ticketing_mode.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "cards/ui/card_view_control.h"
#include "plan/seat.h"
#include "shell/kept_copies.h"
#include "shell/session_end.h"
#include "views/seated_room.h"

#include <QComboBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTabBar>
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
#include <functional>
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

// Runs `then` once, when the watched object gets its first event of the type.
class TOnEvent : public QObject {
public:
    TOnEvent(QObject* watched, QEvent::Type type, std::function<void()> then) : FType(type), FThen(std::move(then)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == FType && FThen) std::exchange(FThen, nullptr)();
        return false;
    }

private:
    QEvent::Type FType;
    std::function<void()> FThen;
};

// The automatic copies below the folder whose names start with the base name.
QStringList CopiesOf(const QString& folder, const QString& base) {
    QStringList copies;
    QDirIterator it(folder, {base + QStringLiteral("-*.qve")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) copies << it.next();
    return copies;
}

// This test program started again, off screen, to run its disabled test SessionEndProgram.<test>
// with the variables added to its environment and the arguments given before the test's.
void StartChild(QProcess& child, const char* test, const QList<std::pair<QString, QString>>& vars, QStringList arguments = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const auto& [name, value] : vars) env.insert(name, value);
    child.setProcessEnvironment(env);
    arguments << QStringLiteral("--gtest_filter=SessionEndProgram.%1").arg(QLatin1String(test)) << QStringLiteral("--gtest_also_run_disabled_tests");
    child.start(QCoreApplication::applicationFilePath(), arguments);
}

// The child's output read into *out until it holds the word; a failure with what it wrote where
// it ended or two minutes passed first.
::testing::AssertionResult ChildSays(QProcess& child, QByteArray* out, const char* word) {
    if (QTest::qWaitFor([&] {
            child.waitForReadyRead(200);
            *out += child.readAllStandardOutput();
            return out->contains(word) || child.state() == QProcess::NotRunning;
        }, 120000) && out->contains(word))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out->toStdString() << child.readAllStandardError().toStdString();
}

// The child's part once its change is made: the end the test asked for armed (the display's
// connection lost, or an exit() of another kind), then the program run until it ends, what it
// ended with said on its output.
void RunChildToItsEnd(const test::TPlannerSession& s) {
    const QString exit = qEnvironmentVariable("QV_SESSION_END_EXIT");
    QTimer::singleShot(0, [exit] {
        if (exit == QLatin1String("display")) qWarning("The X11 connection broke (error 1). Did the X11 server die?");
        if (!exit.isEmpty()) std::exit(1);
    });
    std::cout << "CHILD:READY" << std::endl;
    const int code = QApplication::exec();
    std::cout << "CHILD:ENDED " << code << " " << s.UnexpectedDialogs().join(u'|').toStdString() << std::endl;
}

// The child's end awaited for 30 s, and forced after a failure where it did not come.
void AwaitChildEnd(QProcess& child, const char* late = "the program did not end within 30 s") {
    const bool ended = child.waitForFinished(30000);
    EXPECT_TRUE(ended) << late;
    if (!ended) {
        child.kill();
        child.waitForFinished(10000);
    }
}

// The signals sent to the child and its end awaited: it ended by itself, and where signals ended
// it, its loop returned 0; what it wrote is read into *out.
void SignalAndAwaitEnd(QProcess& child, QByteArray* out, const std::vector<int>& sent) {
    for (const int signal : sent) ASSERT_EQ(::kill(pid_t(child.processId()), signal), 0);
    AwaitChildEnd(child);
    *out += child.readAllStandardOutput();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << "the program was killed";
    if (!sent.empty()) {
        EXPECT_TRUE(out->contains("CHILD:ENDED 0 \n")) << out->toStdString();
    }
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

// ---- The card designer's layout -----------------------------------------------------------------

// The user's card file with a layout of the planner's own: one text in 16 points.
const QByteArray kOurCards = R"(<?xml version="1.0" encoding="UTF-8"?>
<card-config>
<card-layouts>
<card-layout name="Our card" guid="0b7d3e55-41c2-4f0e-9d4a-5b8e2c9a7f01" format="A4 place cards 85 x 54 mm">
<card left="0.00mm" top="0.00mm" width="85.00mm" height="54.00mm" >
<text-block left="5.00mm" top="20.00mm" width="75.00mm" height="14.00mm" font-family="DejaVu Sans" font-size="16" align="center" font-color="#FF1F2A44" >Welcome</text-block>
</card>
</card-layout>
</card-layouts>
</card-config>
)";

// The copies of card layouts below the folder.
QStringList LayoutCopiesIn(const QString& folder) {
    QStringList copies;
    QDirIterator it(folder, {QStringLiteral("*.qvl")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) copies << it.next();
    return copies;
}

// The words of the card designer's steps.
QStringList CardDesignerMenuPath(const char* code) {
    return QByteArray(code) == "DE" ? QStringList{"Fenster", "Kartengestaltung"} : QStringList{"Window", "Card Designer"};
}

// The layout "Our card" chosen in Window > Card Designer, its text clicked and "24" typed as its
// size: taken with Enter, or only typed (the designer's ways out take it as leaving the field
// does). The designer, or null.
TFormCardDesigner* ChangeOurCard(test::TPlannerSession& s, const char* code, bool typedOnly) {
    if (!s.Menu(CardDesignerMenuPath(code))) return nullptr;
    TFormCardDesigner* designer = CardDesignerWindow(false);
    if (!designer || !QTest::qWaitForWindowExposed(designer)) return nullptr;
    designer->View()->grab();
    QComboBox* layouts = designer->LayoutCombo();
    layouts->setFocus();
    QTest::keyClick(layouts, Qt::Key_Home);
    while (layouts->currentText() != QLatin1String("Our card") && layouts->currentIndex() < layouts->count() - 1)
        QTest::keyClick(layouts, Qt::Key_Down);
    if (!designer->SelCardLayout() || designer->SelCardLayout()->Name() != QLatin1String("Our card")) {
        ADD_FAILURE() << "the layout is not chosen";
        return nullptr;
    }
    TQV_CardViewControl* view = designer->View();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(view->MMToPixelsX(40)), int(view->MMToPixelsY(27))));
    QLineEdit* size = designer->FontSizes()->lineEdit();
    if (!size->isEnabled()) {
        ADD_FAILURE() << "the text is not selected";
        return nullptr;
    }
    QTest::mouseClick(size, Qt::LeftButton);
    size->selectAll();
    QTest::keyClicks(size, QStringLiteral("24"));
    if (!typedOnly) QTest::keyClick(size, Qt::Key_Return);
    test::TPlannerSession::Settle();
    if (!designer->windowTitle().endsWith(u'*')) {
        ADD_FAILURE() << "the designer shows no change: " << designer->windowTitle().toStdString();
        return nullptr;
    }
    return designer;
}

// The size of the layout's text in the design shown.
int KeptDesignTextSize(const TFormCardDesigner* designer) {
    const TQV_CardCanvas* card = designer->EditCardLayout()->CardCanvas();
    const auto* text = card->ChildCount() == 1 ? dynamic_cast<const TQV_CardTextObject*>(card->GetChild(0)) : nullptr;
    return text ? text->EFontSize() : -1;
}

class KeptCardLayout : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override {
        FreeCardDesigner();
        S.reset();
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
    }
    // The program started on a fresh user folder in the language, with the planner's card file.
    void Start() {
        // One program at a time: the signals are the running one's.
        FreeCardDesigner();
        S.reset();
        FUser = std::make_unique<QTemporaryDir>();
        FFiles = std::make_unique<QTemporaryDir>();
        test::WriteFile(FUser->filePath(QStringLiteral("config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + QByteArray(GetParam()) + "\r\n");
        test::WriteFile(Cards(), kOurCards);
        FLocal = FFiles->filePath(QStringLiteral("local.qve"));
        WriteHeldEvent(FLocal, QStringLiteral("Local"));
        S = std::make_unique<test::TPlannerSession>(FUser->path());
        S->WatchForDialogs();
    }
    // The program started again on the user folder the end left; each question its start asks
    // is answered with the next button (its text kept in FAsked, a review picture taken of the
    // layout's).
    void StartAgain(const QStringList& buttons) {
        FreeCardDesigner();
        S.reset();
        S = std::make_unique<test::TPlannerSession>(test::TPlannerSession::TStartLater{}, FUser->path());
        S->WatchForDialogs();
        FAsked.clear();
        for (const QString& button : buttons)
            S->OnDialog(QStringLiteral("MessageForm"), [this, button](QWidget* d) {
                const auto* label = d->findChild<QLabel*>(QStringLiteral("Message"));
                FAsked << (label ? label->text() : QString());
                if (FAsked.last().contains(QLatin1String("Our card")))
                    test::TPlannerSession::Picture(d, QStringLiteral("kept_layout_question_%1.png").arg(QLatin1String(GetParam())));
                test::TPlannerSession::Click(d, button);
            });
        S->StartProgram();
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    }
    QString Cards() const { return FUser->filePath(QStringLiteral("config/cards/usercards.qvc")); }

    std::unique_ptr<QTemporaryDir> FUser;
    std::unique_ptr<QTemporaryDir> FFiles;
    QString FLocal;
    std::unique_ptr<test::TPlannerSession> S;
    QStringList FAsked;
};

// A change to a card layout in the card designer, taken or only typed into the size field, is
// kept at an end from outside (SIGTERM, or SIGTERM and SIGHUP back to back) in a copy, the
// layout file as it was. The next start names the copy: Yes opens the designer with the kept
// design marked changed, and its Save writes it into the layout file; No leaves the layout file
// and the copy as they are, and nothing is asked again. With a change of the open event too, one
// end keeps both and the next start names the event's copy, then the layout's. A session's end
// that lets nobody ask keeps it the same way.
TEST_P(KeptCardLayout, AnEndFromOutsideKeepsTheDesignersChangeAndTheNextStartNamesIt) {
    const THeldWords& w = HeldWords(GetParam());
    struct TCase {
        const char* name;
        bool typedOnly;
        std::vector<int> sent;  // none: the session's end that lets nobody ask, then its quit
        bool yes;
        bool event;
    };
    for (const TCase& c : {TCase{"taken, SIGTERM, Yes", false, {SIGTERM}, true, false},
                           TCase{"typed, SIGTERM and SIGHUP, No", true, {SIGTERM, SIGHUP}, false, false},
                           TCase{"taken with an event change, SIGTERM and SIGHUP, Yes", false, {SIGTERM, SIGHUP}, true, true},
                           TCase{"typed, a session's end that lets nobody ask, Yes", true, {}, true, false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Start());
        if (c.event) {
            S->OnFileDialog(FLocal);
            ASSERT_TRUE(S->Menu(w.Open));
            ASSERT_TRUE(S->Menu(w.EventPage));
            QWidget* page = S->Form().PageControl()->currentWidget();
            auto* venue = test::TPlannerSession::FieldByLabel<QLineEdit>(page, w.Venue);
            ASSERT_NE(venue, nullptr);
            test::TPlannerSession::Type(venue, QStringLiteral("Gut Steinhof"));
            test::TPlannerSession::Click(page, w.Apply);
            test::TPlannerSession::Settle();
        }
        ASSERT_NE(ChangeOurCard(*S, GetParam(), c.typedOnly), nullptr);
        for (const int signal : c.sent) ASSERT_EQ(::kill(::getpid(), signal), 0);
        if (c.sent.empty()) {
            TTestSessionManager manager(false);
            ASSERT_NO_FATAL_FAILURE(RequestCommit(manager));
            test::TPlannerSession::Settle();
            S->Form().windowHandle()->close();
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 30000)) << "the program did not end";
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        EXPECT_EQ(test::ReadAll(Cards()), kOurCards) << "the layout file was written without the planner's word";
        const QStringList copies = LayoutCopiesIn(FUser->path());
        ASSERT_EQ(copies.size(), 1) << "the layout's change is not kept: " << copies.join(u' ').toStdString();
        const QString copy = copies.first();
        EXPECT_TRUE(test::ReadAll(copy).contains(R"(font-size="24")")) << test::ReadAll(copy).toStdString();

        QStringList answers;
        if (c.event) answers << (c.yes ? w.Yes : w.No);
        answers << (c.yes ? w.Yes : w.No);
        ASSERT_NO_FATAL_FAILURE(StartAgain(answers));
        ASSERT_EQ(FAsked.size(), answers.size()) << FAsked.join(u'\n').toStdString();
        const QString named = FAsked.last();
        EXPECT_TRUE(named.contains(QStringLiteral("\"Our card\"")) || named.contains(QStringLiteral("„Our card“"))) << named.toStdString();
        EXPECT_TRUE(named.contains(QDir::toNativeSeparators(copy))) << named.toStdString();
        if (c.event) {
            EXPECT_TRUE(FAsked.first().contains(QDir::toNativeSeparators(FLocal))) << FAsked.first().toStdString();
            EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), FLocal);
            EXPECT_EQ(S->Form().Hub()->EventData()->GetField(QStringLiteral("EVT_PLACE")), QStringLiteral("Gut Steinhof"));
            EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
        }
        TFormCardDesigner* designer = CardDesignerWindow(false);
        if (!c.yes) {
            EXPECT_FALSE(designer && designer->isVisible()) << "No opened the designer";
            EXPECT_EQ(test::ReadAll(Cards()), kOurCards);
            EXPECT_TRUE(test::ReadAll(copy).contains(R"(font-size="24")")) << "the copy did not stay";
            S->Restart();
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << "asked again: " << S->UnexpectedDialogs().join(u'\n').toStdString();
            continue;
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return CardDesignerWindow(false) && CardDesignerWindow(false)->isVisible(); }, 5000))
            << "Yes did not open the designer";
        designer = CardDesignerWindow(false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(designer));
        test::TPlannerSession::Picture(designer, QStringLiteral("kept_layout_designer_%1.png").arg(QLatin1String(GetParam())));
        ASSERT_NE(designer->SelCardLayout(), nullptr);
        EXPECT_EQ(designer->SelCardLayout()->Name(), QStringLiteral("Our card"));
        EXPECT_EQ(KeptDesignTextSize(designer), 24);
        EXPECT_TRUE(designer->windowTitle().endsWith(u'*')) << designer->windowTitle().toStdString();
        QWidget* save = test::ToolbarButton(designer, designer->FindAction(QStringLiteral("CARDLAYOUT_SAVE")));
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        test::TPlannerSession::Settle();
        EXPECT_FALSE(designer->windowTitle().endsWith(u'*')) << designer->windowTitle().toStdString();
        EXPECT_TRUE(test::ReadAll(Cards()).contains(R"(font-size="24")")) << "Save did not write the kept change";
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, KeptCardLayout, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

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

// A termination signal while the mail server holds its answer to the second ticket mail: the
// mailing stops as its Stop stops it (no mail starts after the signal), every mail the server
// took is marked mailed in the copy the end keeps (the second one too when the server takes it
// while the end goes on, once the copy was written), the file is free, and a server that never
// answers holds the end no longer than a closing program's short bound.
class SessionEndMailing : public ::testing::TestWithParam<bool> {};

TEST_P(SessionEndMailing, ATerminationSignalWhileAMailIsUnderWayStopsTheMailingAndTheCopyMarksEachMailTaken) {
    const bool serverAnswers = GetParam();
    QTemporaryDir files;
    const QString file = files.filePath(QStringLiteral("gala.qve"));
    QStringList addresses;
    {
        test::TSeatedRoom seated(1, 1);
        for (qint32 s = 0; s < 4; ++s) {
            TQV_Guest* guest = seated.Tables[0]->GetSeat(s)->GetGuest();
            ASSERT_NE(guest, nullptr);
            addresses << QStringLiteral("guest%1@guests.test").arg(s + 1);
            guest->FGuestData->SetField(QStringLiteral("EMAIL"), addresses.last());
        }
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    QTemporaryDir certs;
    ASSERT_TRUE(test::MakeMailTestCertificates(test::SourceDir(), certs.path())) << "openssl could not make the test certificates";
    test::TSmtpTestServer::TOptions options;
    options.hold = 4;
    test::TSmtpTestServer server(test::SourceDir(), certs.path(), files.filePath(QStringLiteral("smtp")), options);
    ASSERT_TRUE(server.Running());

    TPlannerSession s;
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    TQVFileSecretStore secrets(files.filePath(QStringLiteral("secrets.json")));
    SetMailSecretStore(&secrets);
    TGenericDataSet* system = s.Form().Hub()->SystemData();
    system->SetField(mailfields::kServer, QStringLiteral("127.0.0.1"));
    system->SetField(mailfields::kPort, QString::number(server.Port()));
    system->SetField(mailfields::kCAFile, QDir(certs.path()).filePath(QStringLiteral("ca.pem")));
    system->SetField(mailfields::kUser, QStringLiteral("planner"));
    system->SetField(mailfields::kFromAddr, QStringLiteral("events@planner.test"));
    system->SetField(mailfields::kFromName, QStringLiteral("Events"));
    system->SetField(mailfields::kReplyTo, QStringLiteral("answers@planner.test"));
    ASSERT_TRUE(StoreMailSecret(mailfields::kPassword, QStringLiteral("s3cret")));
    ReleaseMailConfig();

    ASSERT_TRUE(s.Menu({"Reports", "Tickets"}));
    TQVTicketForm* window = s.Form().Ticketing() ? s.Form().Ticketing()->TicketForm() : nullptr;
    ASSERT_NE(window, nullptr);
    bool paged = false;
    for (QTabBar* bar : window->findChildren<QTabBar*>())
        for (int i = 0; i < bar->count() && !paged; ++i)
            if (bar->tabText(i).remove(u'&') == QStringLiteral("Mail tickets")) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                paged = true;
            }
    ASSERT_TRUE(paged) << "no page Mail tickets";
    TQV_Event* event = s.Form().Hub()->EventData();
    QList<TQV_Guest*> checked;
    for (qint32 g = 0; g < event->GuestList()->Count(); ++g) {
        TQV_Guest* guest = event->GuestList()->GetGuest(g);
        if (!addresses.contains(guest->GetFieldValue(QStringLiteral("EMAIL")))) continue;
        TTicketSelFrame* tree = window->MailTree();
        TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(guest)));
        ASSERT_TRUE(guest->IsSelectedForMailing()) << guest->GuestName2().toStdString();
        checked << guest;
    }
    ASSERT_EQ(checked.size(), 4);

    // The first mail is taken at once; the signal comes while the server holds its answer to the
    // second, which it takes once the end has kept the copy and closed the window.
    QElapsedTimer clock;
    std::unique_ptr<TOnEvent> onHide;
    server.OnHeld([&](int n) {
        if (n != 2) {
            server.Answer("250 OK");
            return;
        }
        if (serverAnswers) onHide = std::make_unique<TOnEvent>(&s.Form(), QEvent::Hide, [&server] { server.Answer("250 OK"); });
        clock.start();
        ::kill(::getpid(), SIGTERM);
    });
    s.LetPass(QStringLiteral("QProgressDialog"));
    s.WatchForDialogs();
    s.OnMessage(QStringLiteral("OK"));
    EXPECT_TRUE(s.Menu({"Tickets", "Send by E-mail"}));
    EXPECT_TRUE(QTest::qWaitFor([&s] { return !s.Form().isVisible(); }, 30000)) << "the program did not end";
    // The mailing has unwound too (the end waits for the server's answer within its short bound).
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
    SetMailSecretStore(nullptr);
    ReleaseMailConfig();

    const QJsonArray mails = server.Events(QStringLiteral("mail"));
    EXPECT_EQ(mails.size(), serverAnswers ? 2 : 1) << "a mail started after the signal";
    const QStringList copies = CopiesOf(files.path(), QStringLiteral("gala"));
    ASSERT_EQ(copies.size(), 1) << copies.join(u' ').toStdString();
    QString error;
    const std::unique_ptr<TQV_Event> kept = LoadEventXMLFile(copies.first(), error);
    ASSERT_NE(kept, nullptr) << error.toStdString();
    QStringList received;
    for (const QJsonValue& mail : mails) received << mail.toObject().value(QStringLiteral("rcpt")).toArray().first().toString();
    for (qint32 g = 0; g < kept->GuestList()->Count(); ++g) {
        const TQV_Guest* guest = kept->GuestList()->GetGuest(g);
        const QString address = guest->GetFieldValue(QStringLiteral("EMAIL"));
        EXPECT_EQ(guest->TicketHasBeenMailed(), received.contains(address)) << address.toStdString();
    }
    const QList<TKeptCopy> named = TQVKeptCopies(s.UserDir() + QStringLiteral("/config/qvkept.ini")).ToNameAtStart();
    ASSERT_EQ(named.size(), 1);
    EXPECT_EQ(QFileInfo(named.first().Copy), QFileInfo(copies.first()));
    EXPECT_FALSE(QFile::exists(LockFileName(file))) << "the file is still locked";
}

INSTANTIATE_TEST_SUITE_P(ServerAnswers, SessionEndMailing, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "TakenDuringTheEnd" : "NeverAnswered"; });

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
    RunChildToItsEnd(s);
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
        StartChild(child, "DISABLED_Program",
                   {{QStringLiteral("QV_SESSION_END_FILE"), file},
                    {QStringLiteral("QV_SESSION_END_EXIT"), QString::fromLatin1(way.exit)},
                    {QStringLiteral("QUORVEL_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents"))}});
        QByteArray out;
        ASSERT_TRUE(ChildSays(child, &out, "CHILD:READY"));
        ASSERT_NO_FATAL_FAILURE(SignalAndAwaitEnd(child, &out, way.sent));
        EXPECT_FALSE(QFile::exists(LockFileName(file))) << "the file is still locked";
        EXPECT_EQ(HeldVenueOf(file), QString()) << "the file was written without the planner's word";
        const QStringList copies = CopiesOf(dir.path(), QStringLiteral("local"));
        ASSERT_EQ(copies.size(), way.kept ? 1 : 0) << copies.join(u' ').toStdString();
        if (way.kept) {
            EXPECT_EQ(HeldVenueOf(copies.first()), QStringLiteral("Gut Steinhof"));
        }
    }
}

// The program started for the test on the user folder named by QV_SESSION_END_USER: the layout
// "Our card" changed in the card designer (its size only typed with QV_SESSION_END_TYPED set);
// then it runs as the program does until its window is gone, and says how it ended. With
// QV_SESSION_END_EXIT=display it ends as the platform ends it once the display's connection broke.
TEST(SessionEndProgram, DISABLED_Designer) {
    test::TPlannerSession s(qEnvironmentVariable("QV_SESSION_END_USER"));
    s.WatchForDialogs();
    ASSERT_NE(ChangeOurCard(s, "EN", qEnvironmentVariableIsSet("QV_SESSION_END_TYPED")), nullptr);
    RunChildToItsEnd(s);
}

// The running program with a change of a card layout in the card designer, ended from outside
// (signals, the display lost): it ends within 30 s, the layout file as it was and the change in
// the layout's copy, and its next start (the same user folder) names the copy.
TEST(SessionEndProgram, AnEndFromOutsideKeepsTheDesignersLayoutForTheNextStart) {
    struct TWay {
        const char* name;
        std::vector<int> sent;
        bool typedOnly;
        const char* exit;
    };
    for (const TWay& way : {TWay{"SIGTERM, SIGHUP, the size only typed", {SIGTERM, SIGHUP}, true, ""}, TWay{"SIGINT", {SIGINT}, false, ""},
                            TWay{"display lost", {}, false, "display"}}) {
        SCOPED_TRACE(way.name);
        QTemporaryDir dir;
        const QString user = dir.filePath(QStringLiteral("user"));
        const QString cards = dir.filePath(QStringLiteral("user/config/cards/usercards.qvc"));
        test::WriteFile(dir.filePath(QStringLiteral("user/config/qvuser.ini")), "[Settings]\r\nLANGUAGE=EN\r\n");
        test::WriteFile(cards, kOurCards);
        QProcess child;
        QList<std::pair<QString, QString>> vars{{QStringLiteral("QV_SESSION_END_USER"), user},
                                                {QStringLiteral("QV_SESSION_END_EXIT"), QString::fromLatin1(way.exit)},
                                                {QStringLiteral("QUORVEL_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents"))}};
        if (way.typedOnly) vars.append({QStringLiteral("QV_SESSION_END_TYPED"), QStringLiteral("1")});
        StartChild(child, "DISABLED_Designer", vars);
        QByteArray out;
        ASSERT_TRUE(ChildSays(child, &out, "CHILD:READY"));
        ASSERT_NO_FATAL_FAILURE(SignalAndAwaitEnd(child, &out, way.sent));
        EXPECT_EQ(test::ReadAll(cards), kOurCards) << "the layout file was written without the planner's word";
        const QStringList copies = LayoutCopiesIn(user);
        ASSERT_EQ(copies.size(), 1) << "the layout's change is not kept";
        EXPECT_TRUE(test::ReadAll(copies.first()).contains(R"(font-size="24")")) << test::ReadAll(copies.first()).toStdString();

        // The next start names it.
        QString named;
        {
            test::TPlannerSession next(test::TPlannerSession::TStartLater{}, user);
            next.WatchForDialogs();
            next.OnMessage(QStringLiteral("No"), &named);
            next.StartProgram();
            EXPECT_TRUE(next.AllDialogsAnswered());
            EXPECT_TRUE(next.UnexpectedDialogs().isEmpty()) << next.UnexpectedDialogs().join(u'\n').toStdString();
            FreeCardDesigner();
        }
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
        EXPECT_TRUE(named.contains(QStringLiteral("\"Our card\"")) && named.contains(QDir::toNativeSeparators(copies.first())))
            << named.toStdString();
        EXPECT_EQ(test::ReadAll(cards), kOurCards);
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
        StartChild(child, "DISABLED_Startup",
                   {{QStringLiteral("QUORVEL_PROGRAM_DIR"), test::SourceDir()},
                    {QStringLiteral("QUORVEL_USER_DIR"), dir.filePath(QStringLiteral("user"))},
                    {QStringLiteral("QUORVEL_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents"))}},
                   {file});
        QByteArray out;
        ASSERT_TRUE(ChildSays(child, &out, "CHILD:ASKED"));
        EXPECT_TRUE(out.contains(QByteArray("CHILD:ASKED ") + c.asks)) << out.toStdString();
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        AwaitChildEnd(child);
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
        StartChild(child, "DISABLED_Startup",
                   {{QStringLiteral("QUORVEL_PROGRAM_DIR"), test::SourceDir()},
                    {QStringLiteral("QUORVEL_USER_DIR"), dir.filePath(QStringLiteral("user"))},
                    {QStringLiteral("QUORVEL_DOCUMENTS_DIR"), dir.filePath(QStringLiteral("documents"))}},
                   c.named ? QStringList{file} : QStringList{});
        QByteArray out;
        ASSERT_TRUE(ChildSays(child, &out, "CHILD:ASKED"));
        EXPECT_TRUE(out.contains(QByteArray("CHILD:ASKED ") + c.asks)) << out.toStdString();
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
        ASSERT_EQ(::kill(pid_t(child.processId()), SIGHUP), 0);
        AwaitChildEnd(child);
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
    StartChild(child, "DISABLED_EndThatWaitsForever", {{QStringLiteral("QV_SESSION_END_FILE"), file}});
    QByteArray out;
    ASSERT_TRUE(ChildSays(child, &out, "CHILD:READY"));
    ASSERT_TRUE(QFile::exists(LockFileName(file)));
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGTERM), 0);
    AwaitChildEnd(child, "the process did not end");
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 128 + SIGTERM);
    EXPECT_FALSE(QFile::exists(LockFileName(file))) << "the file is still locked";
}

INSTANTIATE_TEST_SUITE_P(Languages, SessionEnd, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
