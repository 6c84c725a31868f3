// A change is a change wherever the program holds it: typed on a form and not applied, applied
// and not saved, or a plan of a server event held in Room Design until Room Design is left.
// Every command that replaces or ends the event asks the one "save the changes?" question about
// it once, or sends it to the server; nothing of it is dropped unasked, and the file the window
// held is no longer locked once another event took its place.

#include "held_changes.h"

#include <QJsonObject>
#include <QTabBar>

namespace qv {
namespace {

using test::TPlannerSession;

// Each language gets a server of its own: the program keeps the planner's settings on the server,
// its language among them, and a program ended in one language would start the next in it.
class HeldChanges : public THeldChangesFixture, public ::testing::WithParamInterface<const char*> {};

// A local event saved, a venue typed on the Event page and applied ("local*"), then File > Load
// from Server: the question New and Open ask comes once. Yes saves the venue into the local file
// and the server's event opens; No opens the server's event without the venue; Cancel keeps the
// local event with its venue. Once the server's event is open the local file is no longer locked.
TEST_P(HeldChanges, LoadFromServerAsksOnceAboutAnAppliedChange) {
    const QString venue = QStringLiteral("Schloss Lindenhof");
    const char* code = GetParam();
    for (const char* answer : {"Yes", "No", "Cancel"}) {
            SCOPED_TRACE(answer);
            ASSERT_NO_FATAL_FAILURE(Start(code));
            ASSERT_NO_FATAL_FAILURE(OpenLocal());
            ASSERT_NO_FATAL_FAILURE(TypeVenue(venue, true));
            const QString button = QByteArray(answer) == "Yes" ? W->Yes : QByteArray(answer) == "No" ? W->No : W->Cancel;
            QString question;
            S->OnDialog(QStringLiteral("MessageForm"), [&](QWidget* d) {
                if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) question = label->text();
                TPlannerSession::Picture(d, QStringLiteral("held_changes_load_from_server_%1.png").arg(QLatin1String(code)));
                TPlannerSession::Click(d, button);
            });
            EXPECT_TRUE(S->Menu(W->LoadFromServer));
            EXPECT_EQ(question, W->SaveQuestion);
            EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
            if (QByteArray(answer) == "Cancel") {
                EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), FLocal);
                EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), venue);
                EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
                EXPECT_TRUE(QFile::exists(LockFileName(FLocal))) << "the open file lost its lock";
                EXPECT_EQ(HeldVenueOf(FLocal), QString());
                continue;
            }
            EXPECT_EQ(Event()->EEventID(), FEvent) << "the server's event did not open";
            EXPECT_EQ(HeldVenueOf(FLocal), QByteArray(answer) == "Yes" ? venue : QString());
            EXPECT_FALSE(QFile::exists(LockFileName(FLocal))) << "the local file is still locked";
            EXPECT_FALSE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
        }
}

// On a server event, Hall's table turned in Room Design, held there until Room Design is left;
// then the program ends (File > Exit, Alt+F4) or another event takes its place (File > Load from
// Server, File > Open Event): the turned table goes to the server first, asking nothing, and the
// guests keep their seats there.
TEST_P(HeldChanges, ARoomDesignPlanHeldOnAServerEventGoesWhenTheEventIsLeft) {
    enum TWay { MenuExit, AltF4, LoadFromServer, Open };
    const char* names[] = {"File > Exit", "Alt+F4", "File > Load from Server", "File > Open Event"};
    const char* code = GetParam();
    for (const TWay way : {MenuExit, AltF4, LoadFromServer, Open}) {
            SCOPED_TRACE(names[way]);
            ASSERT_NO_FATAL_FAILURE(Start(code));
            SeedRoomsOnce();
            ASSERT_TRUE(S->Menu(W->LoadFromServer));
            ASSERT_EQ(Event()->EEventID(), FEvent);
            const QMap<QString, QString> seated = SeatingsOnServer();
            ASSERT_EQ(seated.size(), 3);
            const QString turned = TurnHallsTable();
            ASSERT_FALSE(turned.isEmpty());
            switch (way) {
            case MenuExit:
                EXPECT_TRUE(S->Menu(W->Exit));
                break;
            case AltF4:
                S->Form().activateWindow();
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &S->Form(), Qt::Key_F4, Qt::AltModifier);
                break;
            case LoadFromServer:
                EXPECT_TRUE(S->Menu(W->LoadFromServer));
                break;
            case Open:
                S->OnFileDialog(FOther);
                EXPECT_TRUE(S->Menu(W->Open));
                break;
            }
            TPlannerSession::Settle();
            EXPECT_TRUE(S->AllDialogsAnswered(2000));
            EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
            EXPECT_TRUE(ServerHasHall(turned)) << "the turned table did not reach the server";
            EXPECT_EQ(SeatingsOnServer(), seated);
            switch (way) {
            case MenuExit:
            case AltF4:
                EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
                break;
            case LoadFromServer:
                ASSERT_NE(RoomNamed(QStringLiteral("Hall")), nullptr);
                EXPECT_TRUE(SameHall(RoomNamed(QStringLiteral("Hall"))->GetAsXML(), turned)) << "the event loaded again lacks the turned table";
                break;
            case Open:
                EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), FOther);
                break;
            }
        }
}

// Offline after the sign-in was refused, Hall's table turned in Room Design: File > Exit cannot
// send it and asks, naming Hall. Cancel keeps the program with the turned table; at the next
// File > Exit, Yes signs in again and sends it before the program ends.
TEST_P(HeldChanges, ARoomDesignPlanKeptOfflineIsAskedAboutAtExit) {
    ASSERT_NO_FATAL_FAILURE(Start(GetParam()));
    SeedRooms();
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    const QMap<QString, QString> seated = SeatingsOnServer();
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    const QString turned = TurnHallsTable();
    ASSERT_FALSE(turned.isEmpty());

    QString asked;
    S->OnDialog(QStringLiteral("MessageForm"), [&](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) asked = label->text();
        TPlannerSession::Picture(d, QStringLiteral("held_changes_offline_exit_%1.png").arg(QLatin1String(GetParam())));
        TPlannerSession::Click(d, W->Cancel);
    });
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_TRUE(asked.contains(QStringLiteral("Hall"))) << asked.toStdString();
    EXPECT_TRUE(S->Form().isVisible()) << "Cancel ended the program";
    EXPECT_TRUE(SameHall(RoomNamed(QStringLiteral("Hall"))->GetAsXML(), turned));
    EXPECT_FALSE(ServerHasHall(turned));

    S->OnMessage(W->Yes);
    OnSignIn();
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    EXPECT_TRUE(ServerHasHall(turned)) << "the turned table did not reach the server";
    EXPECT_EQ(SeatingsOnServer(), seated);
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// The steps a write held by a silent server meets, in the program's two languages.
struct TSilentWords {
    QStringList New, RoomDesign, Seating;
    // How the question about what the server has not confirmed begins.
    QString Unsent;
};

const TSilentWords& SilentWords(const char* code) {
    static const TSilentWords en{{"File", "New Event"},
                                 {"View", "Room Design"},
                                 {"View", "Seating"},
                                 QStringLiteral("These changes have not reached the server yet")};
    static const TSilentWords de{{"Datei", "Neue Veranstaltung"},
                                 {"Ansicht", "Raumplanung"},
                                 {"Ansicht", "Platzierung"},
                                 QStringLiteral("Diese Änderungen sind noch nicht beim Server angekommen")};
    return QByteArray(code) == "DE" ? de : en;
}

// The server falls silent for the changes of this program (a network gone silent): the next
// batch reaches it and is held unanswered. Then Hall's table is turned in Room Design, and Room
// Design left for Seating sends the plan with the next batch. Waits until the batch has reached
// the server; the plan as it is then. (Room Design is left once before, while the server still
// answers: the numbers of the seats go then, and the plan is the only change that waits.)
QString TurnHallsTableForASilentServer(TPlannerSession& s, const test::TODataTestServer& server, const char* code,
                                       const std::function<QString()>& turn) {
    const TSilentWords& words = SilentWords(code);
    EXPECT_TRUE(s.Menu(words.RoomDesign));
    EXPECT_TRUE(s.Menu(words.Seating));
    TQVRESTModule* module = s.Form().ServerHost()->RESTModule();
    EXPECT_TRUE(QTest::qWaitFor([module] { return !module->PersistModifiedBusy() && module->ModifiedQueueCount() == 0; }, 20000));
    server.SetFaults({{QStringLiteral("hold"), QStringLiteral("POST /$batch")}});
    const QString turned = turn();
    EXPECT_TRUE(s.Menu(words.Seating));
    const bool held = QTest::qWaitFor([&server] {
        for (const QJsonValue& r : server.RequestLog())
            if (r[QStringLiteral("held")].toBool() && r[QStringLiteral("path")].toString() == QLatin1String("/$batch")) return true;
        return false;
    }, 20000);
    EXPECT_TRUE(held) << "the plan did not go to the server";
    return held ? turned : QString();
}

// A server event whose plan of Hall was sent and is held unanswered by a silent server: File >
// Exit, File > New Event and File > Load from Server each wait behind the server's waiting
// window, whose Cancel leads to the question about what the server has not confirmed, naming
// Hall. Cancel there keeps the event as it is, the table turned. At the next try the question's
// Yes waits again; once the server answers, the turned table is there with every guest on their
// seat, and the command goes on.
TEST_P(HeldChanges, LeavingWhileTheServerIsSilentWaitsBehindTheWaitingWindowAndAsks) {
    enum TWay { Exit, New, LoadFromServer };
    const char* names[] = {"File > Exit", "File > New Event", "File > Load from Server"};
    const char* code = GetParam();
    const TSilentWords& words = SilentWords(code);
    for (const TWay way : {Exit, New, LoadFromServer}) {
        SCOPED_TRACE(names[way]);
        ASSERT_NO_FATAL_FAILURE(Start(code));
        SeedRoomsOnce();
        ASSERT_TRUE(S->Menu(W->LoadFromServer));
        const QMap<QString, QString> seated = SeatingsOnServer();
        ASSERT_EQ(seated.size(), 3);
        const QString turned = TurnHallsTableForASilentServer(*S, FServer, code, [this] { return TurnHallsTable(); });
        ASSERT_FALSE(turned.isEmpty());
        const QStringList path = way == Exit ? W->Exit : way == New ? words.New : W->LoadFromServer;

        FAsked.clear();
        S->OnDialog(QStringLiteral("ServerWaitForm"), [&](QWidget* d) {
            TPlannerSession::Picture(d, QStringLiteral("held_changes_silent_server_wait_%1.png").arg(QLatin1String(code)));
            TPlannerSession::Click(d, W->Cancel);
        });
        OnMessages({W->Cancel});
        EXPECT_TRUE(S->Menu(path));
        EXPECT_TRUE(S->AllDialogsAnswered(2000));
        ASSERT_EQ(FAsked.size(), 1);
        EXPECT_TRUE(FAsked[0].startsWith(words.Unsent)) << FAsked[0].toStdString();
        EXPECT_TRUE(FAsked[0].contains(QStringLiteral("Hall"))) << FAsked[0].toStdString();
        EXPECT_TRUE(S->Form().isVisible()) << "the program ended";
        EXPECT_EQ(Event()->EEventID(), FEvent) << "the server's event was left";
        EXPECT_TRUE(SameHall(RoomNamed(QStringLiteral("Hall"))->GetAsXML(), turned)) << "the turned table is gone here";
        EXPECT_FALSE(ServerHasHall(turned));

        // The server answers again while the waiting window shows.
        S->OnDialog(QStringLiteral("ServerWaitForm"), [this](QWidget* d) { TPlannerSession::Click(d, W->Cancel); });
        OnMessages({W->Yes});
        S->OnDialog(QStringLiteral("ServerWaitForm"), [this](QWidget*) { FServer.SetFaults({}); });
        EXPECT_TRUE(S->Menu(path));
        TPlannerSession::Settle();
        EXPECT_TRUE(S->AllDialogsAnswered(2000));
        EXPECT_EQ(FAsked.size(), 2);
        EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
        EXPECT_TRUE(ServerHasHall(turned)) << "the turned table did not reach the server";
        EXPECT_EQ(SeatingsOnServer(), seated);
        switch (way) {
        case Exit:
            EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
            break;
        case New:
            EXPECT_NE(Event()->EEventID(), FEvent);
            EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), QString());
            break;
        case LoadFromServer:
            EXPECT_EQ(Event()->EEventID(), FEvent);
            ASSERT_NE(RoomNamed(QStringLiteral("Hall")), nullptr);
            EXPECT_TRUE(SameHall(RoomNamed(QStringLiteral("Hall"))->GetAsXML(), turned)) << "the event loaded again lacks the turned table";
            break;
        }
    }
}

class HeldChangesWalk : public THeldChangesFixture {};

// The same silent server at File > New Event, the question answered No: the new event takes the
// place of the server's event without waiting any longer, and when the server answers at last,
// its answer says nothing about the new event: a venue applied to it keeps the caption's "*".
TEST_F(HeldChangesWalk, ALateAnswerOfTheServerLeavesTheNextEventsChangeMarked) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    SeedRooms();
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    const QString turned = TurnHallsTableForASilentServer(*S, FServer, "EN", [this] { return TurnHallsTable(); });
    ASSERT_FALSE(turned.isEmpty());
    S->OnDialog(QStringLiteral("ServerWaitForm"), [this](QWidget* d) { TPlannerSession::Click(d, W->Cancel); });
    OnMessages({W->No});
    EXPECT_TRUE(S->Menu(SilentWords("EN").New));
    EXPECT_TRUE(S->AllDialogsAnswered(2000));
    ASSERT_NE(Event()->EEventID(), FEvent);
    ASSERT_NO_FATAL_FAILURE(TypeVenue(QStringLiteral("Gut Steinhof"), true));

    FServer.SetFaults({});
    TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
    ASSERT_TRUE(QTest::qWaitFor([module] { return !module->PersistModifiedBusy(); }, 20000));
    TPlannerSession::Settle();
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), QStringLiteral("Gut Steinhof"));
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// Every command that replaces the event or ends the program, reached as a planner reaches it
// (menu, keys, the recent events, a file dropped on the window, the close button), meets each
// kind of change the program holds: a venue typed and not applied, a venue applied and not
// saved, a plan held in Room Design on a server event. Each asks its questions once (the form's
// "Apply the changes?", then "save the changes?") or sends the plan to the server, and nothing
// is lost: the file holds the venue, the server the turned table with every guest on their
// seat, and the file the window held is free again. A switch of the language replaces nothing:
// it keeps the change as it is.
TEST_F(HeldChangesWalk, EveryCommandThatLeavesTheEventAsksOnceOrSendsAndLosesNothing) {
    enum TKind { Typed, Applied, Held };
    enum TCommand { New, Open, Recent, LoadFromServer, Drop, Exit, AltF4, CloseButton, Language };
    const char* kinds[] = {"a venue typed", "a venue applied", "a plan held in Room Design"};
    const char* commands[] = {"File > New Event", "Ctrl+O",  "File > Recent Events", "File > Load from Server", "a dropped file",
                              "File > Exit",      "Alt+F4", "the close button",     "Options > Language > German"};
    int made = 0;
    for (const TKind kind : {Typed, Applied, Held})
        // One program takes the commands that leave it running; each of the last three ends it.
        for (const TCommand command : {New, Open, Recent, LoadFromServer, Drop, Language, Exit, AltF4, CloseButton}) {
            SCOPED_TRACE(std::string(commands[command]) + ", " + kinds[kind]);
            if (command == New || command == Exit || !S->Form().isVisible()) {
                ASSERT_NO_FATAL_FAILURE(Start("EN"));
                if (kind == Held) SeedRoomsOnce();
            }
            // Both files are among the recent events, the local one on top.
            S->OnFileDialog(FOther);
            ASSERT_TRUE(S->Menu(W->Open));
            ASSERT_NO_FATAL_FAILURE(OpenLocal());
            // Each change anew: a venue the file does not hold yet, the table turned once more.
            const QString venue = QStringLiteral("Gut Steinhof %1").arg(++made);
            QString turned;
            QMap<QString, QString> seated;
            if (kind == Held) {
                ASSERT_TRUE(S->Menu(W->LoadFromServer));
                ASSERT_EQ(Event()->EEventID(), FEvent);
                seated = SeatingsOnServer();
                ASSERT_EQ(seated.size(), 3);
                turned = TurnHallsTable();
                ASSERT_FALSE(turned.isEmpty());
            } else {
                ASSERT_NO_FATAL_FAILURE(TypeVenue(venue, kind == Applied));
            }
            const QString held = S->Form().Hub()->ELoadedEventFileName();

            FAsked.clear();
            QStringList expected;
            if (command != Language) {
                if (kind == Typed) {
                    OnMessages({W->Yes});
                    expected << W->ApplyQuestion;
                }
                if (command == Open) S->OnFileDialog(FOther);
                if (kind != Held) {
                    OnMessages({W->Yes});
                    expected << W->SaveQuestion;
                }
            }
            switch (command) {
            case New:
                EXPECT_TRUE(S->Menu({"File", "New Event"}));
                break;
            case Open:
                ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_O, Qt::ControlModifier));
                break;
            case Recent:
                EXPECT_TRUE(S->Menu({"File", "Recent Events", QStringLiteral("1 ") + QDir::toNativeSeparators(FOther)}));
                break;
            case LoadFromServer:
                EXPECT_TRUE(S->Menu(W->LoadFromServer));
                break;
            case Drop:
                ASSERT_NO_FATAL_FAILURE(DropFile(FOther));
                break;
            case Exit:
                EXPECT_TRUE(S->Menu(W->Exit));
                break;
            case AltF4:
                ASSERT_NO_FATAL_FAILURE(Key(Qt::Key_F4, Qt::AltModifier));
                break;
            case CloseButton:
                // As the window system closes it.
                S->Form().windowHandle()->close();
                break;
            case Language:
                EXPECT_TRUE(S->Menu({"Options", "Language", "German"}));
                break;
            }
            TPlannerSession::Settle();
            EXPECT_TRUE(S->AllDialogsAnswered(2000));
            EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
            EXPECT_EQ(FAsked, expected);

            if (command == Language) {
                // The same event, with the change held as it was.
                EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), held);
                EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
                switch (kind) {
                case Typed: {
                    auto* field = TPlannerSession::FieldByLabel<QLineEdit>(S->Form().Layout()->EventForm(), QStringLiteral("Veranstaltungsort"));
                    ASSERT_NE(field, nullptr);
                    EXPECT_EQ(field->text(), venue);
                    break;
                }
                case Applied:
                    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), venue);
                    break;
                case Held:
                    EXPECT_TRUE(SameHall(RoomNamed(QStringLiteral("Hall"))->GetAsXML(), turned));
                    EXPECT_TRUE(RoomNamed(QStringLiteral("Hall"))->HoldsEditsForLater()) << "the plan is no longer held";
                    break;
                }
                continue;
            }
            if (kind == Held) {
                EXPECT_TRUE(ServerHasHall(turned)) << "the turned table did not reach the server";
                EXPECT_EQ(SeatingsOnServer(), seated);
            } else {
                EXPECT_EQ(HeldVenueOf(FLocal), venue) << "the venue is not in the file";
            }
            EXPECT_FALSE(QFile::exists(LockFileName(FLocal))) << "the file left is still locked";
            switch (command) {
            case Exit:
            case AltF4:
            case CloseButton:
                EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
                break;
            case New:
                EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), QString());
                break;
            case Open:
            case Recent:
            case Drop:
                EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), FOther);
                EXPECT_TRUE(QFile::exists(LockFileName(FOther)));
                break;
            case LoadFromServer:
                EXPECT_EQ(Event()->EEventID(), FEvent);
                if (kind == Held) {
                    ASSERT_NE(RoomNamed(QStringLiteral("Hall")), nullptr);
                    EXPECT_TRUE(SameHall(RoomNamed(QStringLiteral("Hall"))->GetAsXML(), turned));
                }
                break;
            case Language:
                break;
            }
        }
}

// On a server event the caption's "*" stays while Room Design holds a plan, though the server
// confirmed every other change (a role made meanwhile in the Role Manager), and goes once Room
// Design is left and the server has the plan.
TEST_F(HeldChangesWalk, TheCaptionMarksAPlanHeldInRoomDesign) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    SeedRooms();
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    const QString turned = TurnHallsTable();
    ASSERT_FALSE(turned.isEmpty());
    ASSERT_NE(test::NewRoleInRoleManager(*S, QStringLiteral("Sommeliers")), nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    TPlannerSession::Settle();
    EXPECT_FALSE(ServerHasHall(turned));
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();

    ASSERT_TRUE(S->Menu({"View", "Seating"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    TPlannerSession::Settle();
    EXPECT_TRUE(ServerHasHall(turned));
    EXPECT_FALSE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// The same silent server at File > Exit, the question answered No, and the server then silent
// for everything: the settings the program keeps on the server wait for it behind the same
// waiting window, whose Cancel ends the program. The file of this computer keeps the settings.
TEST_F(HeldChangesWalk, ExitAnsweredNoWhileTheServerIsSilentEndsBehindTheWaitingWindow) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    SeedRooms();
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_FALSE(TurnHallsTableForASilentServer(*S, FServer, "EN", [this] { return TurnHallsTable(); }).isEmpty());
    FServer.SetFaults({{QStringLiteral("hold"), QStringLiteral("*")}});
    const QString local = FUser->filePath(QStringLiteral("config/qvuser.ini"));
    ASSERT_FALSE(test::ReadAll(local).contains("[WindowPos]"));
    // The wait for the plan, the question, the wait for the settings.
    S->OnDialog(QStringLiteral("ServerWaitForm"), [this](QWidget* d) { TPlannerSession::Click(d, W->Cancel); });
    OnMessages({W->No});
    S->OnDialog(QStringLiteral("ServerWaitForm"), [this](QWidget* d) { TPlannerSession::Click(d, W->Cancel); });
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_TRUE(S->AllDialogsAnswered(2000));
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    EXPECT_TRUE(test::ReadAll(local).contains("[WindowPos]")) << "the settings are not in the file of this computer";
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// Offline after the sign-in was refused, a seat of Hall given another number in Room Design:
// at File > Exit, Yes signs in again and sends the plan, and the number goes to the server with
// it, as Synchronize sends it, before the program ends.
TEST_F(HeldChangesWalk, ASeatNumberChangedOfflineGoesWithTheExitsYes) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    SeedRooms();
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_NO_FATAL_FAILURE(GoOffline());
    ASSERT_TRUE(S->Menu(W->RoomDesign));
    TTableView* page = ShowRoom(QStringLiteral("Hall"));
    ASSERT_NE(page, nullptr);
    TQV_Seat* seat = HallSeat(3);
    ASSERT_NE(seat, nullptr);
    const QPoint at = OnSeat(page->View(), seat);
    QTest::mouseClick(page->View(), Qt::LeftButton, {}, at);
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Seat number"));
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, QStringLiteral("99"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->ContextMenu(page->View(), at, {"Seat number..."}));
    ASSERT_EQ(seat->SeatID(), QStringLiteral("99"));

    S->OnMessage(W->Yes);
    OnSignIn();
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    QString stored;
    for (const QJsonValue& info : FServer.Dump(QStringLiteral("Seatinfos")))
        if (info[QStringLiteral("FK_seat_ID")].toString() == FHallSeats[3]) stored = info[QStringLiteral("SeatID")].toString();
    EXPECT_EQ(stored, QStringLiteral("99")) << "the server keeps the seat's old number";
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// A new event made after a server event, while the program is still signed in to the server:
// a venue applied to it is asked about at File > Exit as in any event of this computer (the
// server holds nothing of it), and Cancel keeps the program with it.
TEST_F(HeldChangesWalk, ANewEventAfterAServerEventIsAskedAboutAtExit) {
    ASSERT_NO_FATAL_FAILURE(Start("EN"));
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_TRUE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_TRUE(S->Menu({"File", "New Event"}));
    ASSERT_NO_FATAL_FAILURE(TypeVenue(QStringLiteral("Gut Steinhof"), true));
    OnMessages({W->Cancel});
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_EQ(FAsked, QStringList{W->SaveQuestion});
    EXPECT_TRUE(S->Form().isVisible()) << "the new event went unasked";
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), QStringLiteral("Gut Steinhof"));
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
}

// A setting is the planner's, not the event's: the grid size set in Options > Settings while the
// program is not signed in (a local event opened after the server's, or a start whose sign-in
// the planner cancelled) is not given back by the server's older value at the next start; that
// start sends it.
TEST_F(HeldChangesWalk, ASettingChangedWhileNotSignedInOutlivesTheEnd) {
    // Options > Settings..., Rooms page, the grid size typed, OK.
    const auto setGridSize = [this](const QString& size) {
        S->OnDialog(QStringLiteral("ConfigForm"), [size](QWidget* d) {
            for (QTabBar* bar : d->findChildren<QTabBar*>())
                for (int t = 0; t < bar->count(); ++t)
                    if (bar->isVisible() && bar->tabText(t).remove(u'&') == QLatin1String("Rooms"))
                        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
            auto* field = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Grid size"));
            ASSERT_NE(field, nullptr);
            TPlannerSession::Type(field, size);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        EXPECT_TRUE(S->Menu({"Options", "Settings..."}));
        EXPECT_EQ(S->Form().Hub()->SystemData()->GetField(QStringLiteral("SYS_GRIDSIZE")), size);
    };
    const auto serverGridSize = [this] {
        for (const QJsonValue& row : FServer.Dump(QStringLiteral("Configs")))
            if (row[QStringLiteral("Entry")].toString().compare(QLatin1String("SYS_GRIDSIZE"), Qt::CaseInsensitive) == 0)
                return row[QStringLiteral("Value")].toString();
        return QString();
    };
    // The program started again on the same user folder; with `cancelSignIn` the server asks
    // for the sign-in and the planner cancels it.
    const auto startAgain = [this](bool cancelSignIn) {
        S.reset();
        RequireSignIn(cancelSignIn);
        S = std::make_unique<TPlannerSession>(TPlannerSession::TStartLater{}, FUser->path(), QSize(1280, 860), FProgram->Path());
        S->LetPass(QStringLiteral("ServerWaitForm"));
        S->WatchForDialogs();
        if (cancelSignIn)
            S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
        S->StartProgram();
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_EQ(S->Form().ServerHost()->RESTModule()->ERESTOnline(), !cancelSignIn);
    };
    for (const bool startedOffline : {false, true}) {
        SCOPED_TRACE(startedOffline ? "a start whose sign-in was cancelled" : "a local event opened");
        RequireSignIn(false);
        ASSERT_NO_FATAL_FAILURE(Start("EN"));
        // Signed in with the server's event open, the group's grid size becomes 40.
        ASSERT_TRUE(S->Menu(W->LoadFromServer));
        setGridSize(QStringLiteral("40"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return serverGridSize() == QLatin1String("40"); }, 20000));

        if (startedOffline) {
            EXPECT_TRUE(S->Menu(W->Exit));
            ASSERT_NO_FATAL_FAILURE(startAgain(true));
        } else {
            // A local event opened: the program leaves the server.
            ASSERT_NO_FATAL_FAILURE(OpenLocal());
            ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
        }
        ASSERT_EQ(S->Form().Hub()->SystemData()->GetField(QStringLiteral("SYS_GRIDSIZE")), QStringLiteral("40"));
        setGridSize(QStringLiteral("25"));
        EXPECT_TRUE(S->Menu(W->Exit));
        ASSERT_FALSE(S->Form().isVisible()) << "the program did not end";
        EXPECT_EQ(serverGridSize(), QStringLiteral("40"));

        // The next start, signed in: the planner's 25 stays and goes to the server.
        ASSERT_NO_FATAL_FAILURE(startAgain(false));
        EXPECT_EQ(S->Form().Hub()->SystemData()->GetField(QStringLiteral("SYS_GRIDSIZE")), QStringLiteral("25"))
            << "the server's older value came back";
        EXPECT_EQ(serverGridSize(), QStringLiteral("25"));
        EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, HeldChanges, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
