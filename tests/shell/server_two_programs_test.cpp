// Two planners' programs on one server event: this test's program and a colleague's, which is
// this test executable run once more as a program of its own (ColleagueProgram.DISABLED_Run),
// with a user folder and a server session of its own. The colleague's program polls only when
// told, so that it works one poll behind as long as a test needs it to. Both programs are
// driven as a planner drives them: menus, context menus, the Role Manager, the report dialog
// and the Room Design's tools.

#include "server_event_fixture.h"
#include "role_manager_steps.h"

#include "dialogs/log_console.h"
#include "eventdata/role.h"
#include "foundation/qv_timer.h"
#include "plan/help_lines.h"
#include "reports/report_list.h"
#include "shell/main_window.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QToolButton>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <iostream>
#include <list>

namespace qv {
namespace {

using test::ClickRole;
using test::OpenRoleManager;
using test::RenameRole;
using test::TPlannerSession;

// ---- What a planner does, in either program --------------------------------------------------

// Remove role from the tree's context menu, the question answered with Yes.
void RemoveRole(TPlannerSession& s, const QString& name) {
    TFormRoleManager* manager = OpenRoleManager(s);
    ASSERT_NE(manager, nullptr);
    const QPoint at = ClickRole(manager, name);
    s.OnMessage(QStringLiteral("Yes"));
    ASSERT_TRUE(s.ContextMenu(manager->RoleTreeFrame()->RoleListTreeView()->viewport(), at, {"Remove role"}));
    manager->close();
}

// The Role Manager's tree, a line per row: its depth and its text.
QStringList RoleTree(TPlannerSession& s) {
    TFormRoleManager* manager = OpenRoleManager(s);
    if (!manager) return {};
    QStringList rows;
    const std::function<void(QStandardItem*, int)> walk = [&](QStandardItem* parent, int depth) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            rows << QStringLiteral("%1 %2").arg(depth).arg(parent->child(r, 0)->text());
            walk(parent->child(r, 0), depth + 1);
        }
    };
    walk(manager->RoleTreeFrame()->Model()->invisibleRootItem(), 0);
    manager->close();
    return rows;
}

TQV_Event* EventOf(TPlannerSession& s) {
    return s.Form().Hub()->EventData();
}

TQV_Seat* SeatOf(TPlannerSession& s, const QString& guid) {
    return EventOf(s)->RoomSeating()->SeatByGuid(QUuid(guid));
}

TRoom* RoomOf(TPlannerSession& s, const QString& name) {
    TRoomList* rooms = EventOf(s)->RoomList();
    for (qint32 i = 0; i < rooms->Count(); ++i)
        if (rooms->GetRoom(i)->GetName() == name) return rooms->GetRoom(i);
    return nullptr;
}

// The room's page in front.
TTableView* ShowRoomPage(TPlannerSession& s, const TQV_Object* plan) {
    for (TTableView* page : s.Form().RoomPanes()->TableViews())
        if (page->Room() == plan) {
            s.Form().PageControl()->setCurrentWidget(page);
            TPlannerSession::Settle();
            return page;
        }
    ADD_FAILURE() << "the room has no page";
    return nullptr;
}

QPoint OnPlan(TQV_ViewControl* view, qint32 x, qint32 y) {
    const TPoint p = view->ViewToScreen(TPoint{x, y});
    return {p.X, p.Y};
}

// The seat's context menu in the Seating perspective, and its entry.
void SeatCommand(TPlannerSession& s, const QString& guid, const QString& entry) {
    ASSERT_TRUE(s.Menu({"View", "Seating"}));
    TQV_Seat* seat = SeatOf(s, guid);
    ASSERT_NE(seat, nullptr);
    TTableView* page = ShowRoomPage(s, seat->GetTopGroup());
    ASSERT_NE(page, nullptr);
    TQV_ViewControl* view = page->View();
    view->ScrollIntoView(seat);
    TPlannerSession::Settle();
    const TGPRect r = seat->GetObjectWorldRect();
    const QPoint at = OnPlan(view, r.X + r.Width / 2, r.Y + r.Height / 2);
    QTest::mouseClick(view, Qt::RightButton, {}, at);
    ASSERT_TRUE(s.ContextMenu(view, at, {entry}));
}

// A print area drawn in the room's Room Design with the print area tool and named; leaving Room
// Design (View > Seating) stores the room.
void DrawPrintArea(TPlannerSession& s, const QString& room, const TGPRect& area, const QString& name) {
    ASSERT_TRUE(s.Menu({"View", "Room Design"}));
    TRoom* r = RoomOf(s, room);
    ASSERT_NE(r, nullptr);
    TTableView* page = ShowRoomPage(s, r->group());
    ASSERT_NE(page, nullptr);
    QToolButton* tool = nullptr;
    for (QToolButton* b : s.Form().findChildren<QToolButton*>())
        if (b->isVisible() && b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("PRINTAREA_SELECTION"))
            tool = b;
    ASSERT_NE(tool, nullptr) << "Room Design offers no print area tool";
    QTest::mouseClick(tool, Qt::LeftButton);
    s.OnNamePrompt(name);
    TQV_ViewControl* view = page->View();
    view->ScrollIntoView(r->group());
    TPlannerSession::Settle();
    const QPoint from = OnPlan(view, area.X, area.Y);
    const QPoint to = OnPlan(view, area.X + area.Width, area.Y + area.Height);
    QTest::mousePress(view, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 4; ++i) {
        const QPoint at = from + (to - from) * i / 4;
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(view, &move);
    }
    QTest::mouseRelease(view, Qt::LeftButton, {}, to);
    ASSERT_TRUE(s.AllDialogsAnswered());
    ASSERT_TRUE(s.Menu({"View", "Seating"}));
}

QStringList PrintAreaNames(const TRoom* room) {
    QStringList names;
    if (const TPrintAreas* areas = room ? room->group()->PrintAreas() : nullptr)
        for (qint32 i = 0; i < areas->Count(); ++i) names << areas->GetItems(i).FAreaName;
    names.sort();
    return names;
}

// Reports > Edit Report > the report: the change made in its dialog, which is closed with OK.
void EditReport(TPlannerSession& s, const QString& report, const std::function<void(QWidget*)>& change) {
    s.OnDialog(QStringLiteral("ReportForm1"), [change](QWidget* d) {
        change(d);
        if (::testing::Test::HasFatalFailure()) return;
        TPlannerSession::Click(d, QStringLiteral("CLOSE_OK"));
    });
    ASSERT_TRUE(s.Menu({"Reports", "Edit Report", report}));
}

void RenameReport(TPlannerSession& s, const QString& report, const QString& name) {
    EditReport(s, report, [name](QWidget* d) {
        auto* field = d->findChild<QLineEdit*>(QStringLiteral("RPT_NAME"));
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, name);
    });
}

// Ticks or unticks the check box of the report dialog that carries the setting.
void ToggleReportSetting(TPlannerSession& s, const QString& report, const QString& setting) {
    EditReport(s, report, [setting](QWidget* d) {
        QAbstractButton* box = nullptr;
        for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
            if (b->isVisible() && (b->objectName() == setting || (b->parentWidget() && b->parentWidget()->objectName() == setting)))
                box = b;
        ASSERT_NE(box, nullptr) << "the report dialog shows no " << setting.toStdString();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    });
}

// Chooses the entry of the report dialog's list that carries the setting; beforeOk (when given)
// runs before OK is clicked (a question OK brings is answered by what it queues).
void ChooseReportSetting(TPlannerSession& s, const QString& report, const QString& setting, const QString& entry,
                         const std::function<void()>& beforeOk = {}) {
    EditReport(s, report, [setting, entry, beforeOk](QWidget* d) {
        auto* list = d->findChild<QComboBox*>(setting);
        ASSERT_NE(list, nullptr) << "the report dialog shows no " << setting.toStdString();
        ASSERT_TRUE(TPlannerSession::Choose(list, entry));
        if (beforeOk) beforeOk();
    });
}

QString ReportSetting(TPlannerSession& s, const QString& report, const QString& setting) {
    TReportList* reports = EventOf(s)->ReportList();
    for (qint32 i = 0; i < reports->Count(); ++i)
        if (reports->GetReport(i)->EName() == report) return reports->GetReport(i)->FReportData->GetField(setting);
    return QStringLiteral("(no report %1)").arg(report);
}

TQVRESTModule* ModuleOf(TPlannerSession& s) {
    return s.Form().ServerHost()->RESTModule();
}

// Waits until the server has confirmed every change of the program.
void WaitForServer(TPlannerSession& s) {
    TQVRESTModule* module = ModuleOf(s);
    ASSERT_TRUE(QTest::qWaitFor([module] {
        return !module->PersistModifiedBusy() && !module->FetchBusy() && module->ModifiedQueueCount() == 0 &&
               module->UnconfirmedObjects().isEmpty();
    }, 20000)) << "the server does not confirm the changes";
    TPlannerSession::Settle();
}

// One poll of the program, with what it brings and what follows it.
void PollOnce(TPlannerSession& s) {
    TQVRESTModule* module = ModuleOf(s);
    ASSERT_TRUE(QTest::qWaitFor([module] { return !module->FetchBusy() && !module->PersistModifiedBusy(); }, 20000));
    s.Form().ServerHost()->PollTick();
    ASSERT_TRUE(QTest::qWaitFor([module] { return !module->FetchBusy(); }, 20000)) << "the poll does not end";
    TPlannerSession::Settle();
    QTest::qWait(20);
    TPlannerSession::Settle();
}

bool LogWindowShown(TPlannerSession& s) {
    return s.Form().LogConsole() && s.Form().LogConsole()->isVisible();
}

QString StatusLine(TPlannerSession& s) {
    s.Form().statusBar()->clearMessage();
    TPlannerSession::Settle();
    auto* status = s.Form().statusBar()->findChild<QLabel*>(QStringLiteral("StatusText"));
    return status && status->isVisible() ? status->text() : QString();
}

// The words of a seat's state in a plan text (the "flags" of its element).
int SeatFlagsIn(const QString& plan, const QString& seat) {
    QXmlStreamReader xml(plan);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("seat") &&
            xml.attributes().value(QStringLiteral("guid")).toString() == seat)
            return xml.attributes().value(QStringLiteral("flags")).toInt();
    return -1;
}

// ---- The colleague's program ---------------------------------------------------------------------

// Runs in the child: the program starts with the program folder the parent names, says
// "COLLEAGUE:READY" and follows the commands on stdin (words separated by tabs), each answered
// by lines "COLLEAGUE:..." and a last one "COLLEAGUE:DONE OK" (or "FAILED" when a check of the
// step failed; the failure's text comes before it).
TEST(ColleagueProgram, DISABLED_Run) {
    TPlannerSession s(QString(), QSize(1280, 860), qEnvironmentVariable("QV_COLLEAGUE_PROGRAM_DIR"));
    s.LetPass(QStringLiteral("ServerWaitForm"));
    s.WatchForDialogs();
    std::list<QString> asked;
    const auto say = [](const QString& text) { std::cout << "COLLEAGUE:" << QString(text).replace(u'\n', u'/').toStdString() << std::endl; };
    say(QStringLiteral("READY"));
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList w = QString::fromStdString(line).split(u'\t');
        const QString c = w.value(0);
        const int failures = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        if (c == QLatin1String("quit")) break;
        if (c == QLatin1String("open")) {
            EXPECT_TRUE(s.Menu({"File", "Load from Server"}));
        } else if (c == QLatin1String("poll")) {
            PollOnce(s);
            PollOnce(s);
        } else if (c == QLatin1String("sent")) {
            WaitForServer(s);
        } else if (c == QLatin1String("new-role")) {
            EXPECT_NE(test::NewRoleInRoleManager(s, w.value(1)), nullptr);
        } else if (c == QLatin1String("rename-role")) {
            RenameRole(s, w.value(1), w.value(2));
        } else if (c == QLatin1String("remove-role")) {
            RemoveRole(s, w.value(1));
        } else if (c == QLatin1String("roles")) {
            for (const QString& row : RoleTree(s)) say(QStringLiteral("ROLE ") + row);
        } else if (c == QLatin1String("seat")) {
            SeatCommand(s, w.value(1), w.value(2));
        } else if (c == QLatin1String("seat-flags")) {
            const TQV_Seat* seat = SeatOf(s, w.value(1));
            say(QStringLiteral("FLAGS %1").arg(seat ? int(seat->SeatFlags().ToBits()) : -1));
        } else if (c == QLatin1String("print-area")) {
            DrawPrintArea(s, w.value(1), TGPRect{w.value(2).toInt(), w.value(3).toInt(), w.value(4).toInt(), w.value(5).toInt()}, w.value(6));
        } else if (c == QLatin1String("print-areas")) {
            say(QStringLiteral("AREAS ") + PrintAreaNames(RoomOf(s, w.value(1))).join(u','));
        } else if (c == QLatin1String("toggle-report-setting")) {
            ToggleReportSetting(s, w.value(1), w.value(2));
        } else if (c == QLatin1String("choose-report-setting")) {
            // A fifth word answers the question OK brings.
            const QString answer = w.value(4);
            ChooseReportSetting(s, w.value(1), w.value(2), w.value(3), [&s, &asked, answer] {
                if (answer.isEmpty()) return;
                asked.emplace_back();
                s.OnMessage(answer, &asked.back());
            });
        } else if (c == QLatin1String("report-setting")) {
            say(QStringLiteral("SETTING ") + ReportSetting(s, w.value(1), w.value(2)));

        } else if (c == QLatin1String("answer")) {
            asked.emplace_back();
            s.OnMessage(w.value(1), &asked.back());
        } else if (c == QLatin1String("state")) {
            for (const QString& text : asked) say(QStringLiteral("ASKED ") + text);
            for (const QString& text : s.UnexpectedDialogs()) say(QStringLiteral("UNEXPECTED ") + text);
            say(QStringLiteral("LOG ") + (LogWindowShown(s) ? QStringLiteral("shown") : QStringLiteral("hidden")));
            say(QStringLiteral("STATUS ") + StatusLine(s));
        } else {
            ADD_FAILURE() << "no command " << line;
        }
        const bool failed = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > failures;
        say(failed ? QStringLiteral("DONE FAILED") : QStringLiteral("DONE OK"));
    }
}

// The parent's handle on the colleague's program.
class TColleague {
public:
    explicit TColleague(const QString& programdir) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QV_COLLEAGUE_PROGRAM_DIR"), programdir);
        // The colleague runs its one test whichever shard of the suite this run is.
        env.remove(QStringLiteral("GTEST_TOTAL_SHARDS"));
        env.remove(QStringLiteral("GTEST_SHARD_INDEX"));
        FChild.setProcessEnvironment(env);
        FChild.setProcessChannelMode(QProcess::MergedChannels);
        FChild.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--gtest_filter=ColleagueProgram.DISABLED_Run"), QStringLiteral("--gtest_also_run_disabled_tests")});
        // It starts while this test goes on; its first command waits for it.
        FStarted = FChild.waitForStarted(20000);
    }
    ~TColleague() {
        if (FChild.state() == QProcess::NotRunning) return;
        FChild.write("quit\n");
        FChild.closeWriteChannel();
        if (!FChild.waitForFinished(30000)) FChild.kill();
        FChild.waitForFinished(5000);
    }
    TColleague(const TColleague&) = delete;
    TColleague& operator=(const TColleague&) = delete;

    bool Started() const { return FStarted; }
    // The lines the colleague's program said to the command (without "COLLEAGUE:"); a failure
    // of the test when the step failed there.
    QStringList Do(const QStringList& command) {
        if (!FReady) {
            FReady = true;
            Read(QStringLiteral("start"));
        }
        FChild.write(command.join(u'\t').toUtf8() + '\n');
        FChild.waitForBytesWritten(5000);
        return Read(command.join(u' '));
    }
    // What its state command says, by the line's first word.
    QStringList State(const QString& what) {
        QStringList lines;
        for (const QString& l : Do({QStringLiteral("state")}))
            if (l.startsWith(what + u' ')) lines << l.mid(what.size() + 1);
        return lines;
    }

private:
    QStringList Read(const QString& what) {
        QStringList said;
        QStringList other;
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 120000) {
            while (FChild.canReadLine()) {
                const QString l = QString::fromUtf8(FChild.readLine()).trimmed();
                if (!l.startsWith(QLatin1String("COLLEAGUE:"))) {
                    other << l;
                    continue;
                }
                const QString text = l.mid(10);
                if (text == QLatin1String("READY") || text.startsWith(QLatin1String("DONE"))) {
                    if (text.endsWith(QLatin1String("FAILED")))
                        ADD_FAILURE() << "the colleague's program failed at " << what.toStdString() << ":\n"
                                      << other.join(u'\n').toStdString();
                    return said;
                }
                said << text;
            }
            if (!FChild.waitForReadyRead(1000) && FChild.state() != QProcess::Running) break;
        }
        ADD_FAILURE() << "the colleague's program does not answer " << what.toStdString() << ":\n" << other.join(u'\n').toStdString();
        return said;
    }

    QProcess FChild;
    bool FStarted = false;
    bool FReady = false;
};

// ---- The tests -----------------------------------------------------------------------------------

class TwoPrograms : public test::TServerEventFixture {
protected:
    // The server keeps the guests' roles and the users' rights (the colleague's program reads
    // the user this planner's program made).
    TwoPrograms()
        : TServerEventFixture({QStringLiteral("--declare"),
                               QStringLiteral("Guest:EVENTROLE;User:Auth_seat_all=Edm.Boolean,Auth_guest_modify=Edm.Boolean,"
                                              "Auth_guest_view=Edm.Boolean,Auth_room_modify=Edm.Boolean,Auth_room_view=Edm.Boolean,"
                                              "Auth_seating_view=Edm.Boolean,Auth_seating_modify=Edm.Boolean,"
                                              "Auth_report_modify=Edm.Boolean,Auth_report=Edm.Boolean")}) {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(TServerEventFixture::SetUp());
        // A question nobody expects fails the test instead of waiting for an answer.
        S->WatchForDialogs();
        // The colleague's program starts meanwhile; it opens the event when the test says so.
        FColleague = std::make_unique<TColleague>(FProgram->Path());
        ASSERT_TRUE(FColleague->Started()) << "the colleague's program does not start";
    }
    void TearDown() override { delete TFormRoleManager::Instance(false); }

    // The colleague's program with the event open (it polls when told).
    TColleague* ColleagueOpens() const {
        FColleague->Do({QStringLiteral("open")});
        return FColleague.get();
    }
    // Neither program asked anything or opened its log window.
    void ExpectNothingAsked(TColleague& c) const {
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
        EXPECT_FALSE(LogWindowShown(*S)) << "the log window opened here";
        const QStringList unexpected = c.State(QStringLiteral("UNEXPECTED"));
        EXPECT_TRUE(unexpected.isEmpty()) << "the colleague was asked: " << unexpected.join(u'\n').toStdString();
        EXPECT_EQ(c.State(QStringLiteral("LOG")), QStringList{QStringLiteral("hidden")}) << "the log window opened there";
    }
    QJsonObject StoredRole(int id) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
            if (v[QStringLiteral("Role_ID")].toInt(-1) == id) return v.toObject();
        return {};
    }
    QStringList StoredMembers(int id) const {
        return StoredRole(id).value(QStringLiteral("Member_roles")).toString().split(u'|', Qt::SkipEmptyParts);
    }
    QJsonObject StoredRoom(const QUuid& room) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("EventRoomlayouts")))
            if (QUuid(v[QStringLiteral("FK_roomlayout_ID")].toString()) == room) return v.toObject();
        return {};
    }
    QJsonObject StoredReport() const {
        const QJsonObject reports = FServer.Dump(QStringLiteral("Reports"));
        return reports.size() == 1 ? reports.begin()->toObject() : QJsonObject();
    }
    // Rows of the role tree of this program.
    QStringList Tree() const { return RoleTree(*S); }

    std::unique_ptr<TColleague> FColleague;
};

// This planner makes the role Choir and the colleague, whose program has not polled since,
// makes Band: both programs give their role the same number, and the colleague's moves to a
// free one. Both roles are members of All guests on the server, in both programs' Role
// Managers after their polls and in a third program that loads the event afterwards; nobody is
// asked and no log window opens.
TEST_F(TwoPrograms, TwoRolesMadeWithinOnePollAreInEveryProgramsTree) {
    SeedSommeliers();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    TColleague* c = ColleagueOpens();
    ASSERT_NE(test::NewRoleInRoleManager(*S, QStringLiteral("Choir")), nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitForServer(*S));
    c->Do({QStringLiteral("new-role"), QStringLiteral("Band")});
    c->Do({QStringLiteral("sent")});
    c->Do({QStringLiteral("poll")});

    QMap<QString, int> ids;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
        ids.insert(v[QStringLiteral("Rolename")].toString(), v[QStringLiteral("Role_ID")].toInt());
    ASSERT_TRUE(ids.contains(QStringLiteral("Choir")) && ids.contains(QStringLiteral("Band")));
    EXPECT_NE(ids.value(QStringLiteral("Choir")), ids.value(QStringLiteral("Band")));
    for (const char* name : {"Choir", "Band", "Sommeliers"})
        EXPECT_TRUE(StoredMembers(0).contains(QString::number(ids.value(QLatin1String(name)))))
            << name << " is no member of All guests on the server: " << StoredMembers(0).join(u'|').toStdString();

    // Every role tree shows both, beside Sommeliers.
    const QStringList expected{QStringLiteral("0 Choir"), QStringLiteral("0 Band"), QStringLiteral("0 Sommeliers")};
    const auto hasAll = [&expected](const QStringList& rows) {
        return std::all_of(expected.begin(), expected.end(), [&rows](const QString& r) { return rows.contains(r); });
    };
    const QStringList theirs = c->Do({QStringLiteral("roles")});
    EXPECT_TRUE(hasAll(QStringList(theirs).replaceInStrings(QStringLiteral("ROLE "), QString())))
        << "the colleague's tree: " << theirs.join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(PollUntil([this] { return S->Form().Hub()->RoleConfig()->RoleList()->FindRoleByName(QStringLiteral("Band")); },
                                      "the colleague's role does not come"));
    EXPECT_TRUE(hasAll(Tree())) << "this planner's tree: " << Tree().join(u'\n').toStdString();
    ExpectNothingAsked(*c);

    S.reset();
    S = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
    S->LetPass(QStringLiteral("ServerWaitForm"));
    S->WatchForDialogs();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    EXPECT_TRUE(hasAll(Tree())) << "the third program's tree: " << Tree().join(u'\n').toStdString();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline after a refused sign-in, this planner makes the role Choir while the colleague makes
// Band, which takes Choir's number on the server: File > Synchronize creates Choir at a number
// free there, with no question and no log window, and both are members of All guests, on the
// server and in both programs.
TEST_F(TwoPrograms, ARoleMadeOfflineWhoseNumberTheColleagueTookMovesAtSynchronize) {
    SeedSommeliers();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    TColleague* c = ColleagueOpens();
    // The sign-in is refused to File > Synchronize.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !ModuleOf(*S)->FetchBusy(); }, 20000));
    FServer.Control(QStringLiteral("__control"), {{QStringLiteral("auth"), QJsonObject{{QStringLiteral("user"), QStringLiteral("planner")},
                                                                                      {QStringLiteral("password"), QStringLiteral("new")}}}});
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    S->OnMessage(QStringLiteral("OK"));
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    ASSERT_FALSE(ModuleOf(*S)->ERESTOnline());
    FServer.Control(QStringLiteral("__control"), {{QStringLiteral("auth"), QJsonObject{}}});
    c->Do({QStringLiteral("new-role"), QStringLiteral("Band")});
    c->Do({QStringLiteral("sent")});
    ASSERT_NE(test::NewRoleInRoleManager(*S, QStringLiteral("Choir")), nullptr);
    // What the refused sign-in showed is no part of this.
    if (S->Form().LogConsole()) S->Form().LogConsole()->hide();

    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    ASSERT_TRUE(ModuleOf(*S)->ERESTOnline());
    ASSERT_NO_FATAL_FAILURE(WaitForServer(*S));
    QMap<QString, int> ids;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
        ids.insert(v[QStringLiteral("Rolename")].toString(), v[QStringLiteral("Role_ID")].toInt());
    ASSERT_TRUE(ids.contains(QStringLiteral("Choir"))) << "Choir is not on the server";
    EXPECT_NE(ids.value(QStringLiteral("Choir")), ids.value(QStringLiteral("Band")));
    for (const char* name : {"Choir", "Band"})
        EXPECT_TRUE(StoredMembers(0).contains(QString::number(ids.value(QLatin1String(name)))))
            << name << " is no member of All guests on the server: " << StoredMembers(0).join(u'|').toStdString();
    EXPECT_TRUE(Tree().contains(QStringLiteral("0 Choir")) && Tree().contains(QStringLiteral("0 Band"))) << Tree().join(u'\n').toStdString();
    c->Do({QStringLiteral("poll")});
    const QStringList theirs = c->Do({QStringLiteral("roles")});
    EXPECT_TRUE(theirs.contains(QStringLiteral("ROLE 0 Choir")) && theirs.contains(QStringLiteral("ROLE 0 Band"))) << theirs.join(u'\n').toStdString();
    ExpectNothingAsked(*c);
}

// This planner renames Sommeliers, whose member Anna is, and the colleague, one poll behind,
// removes the role: the removal is left on the server and said once; the role stays a member of
// All guests, and Anna keeps it, on the server and in both programs, which show the new name.
TEST_F(TwoPrograms, ARoleRemovedAfterAColleaguesRenameStaysInEveryTree) {
    SeedSommeliers();
    QJsonObject anna;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guests")))
        if (QUuid(v[QStringLiteral("Person_ID")].toString()) == FGuests[0]) anna = v.toObject();
    anna.insert(QStringLiteral("EVENTROLE"), QStringLiteral("300"));
    FServer.Seed(QStringLiteral("Guests"), {anna});
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    TColleague* c = ColleagueOpens();
    ASSERT_NO_FATAL_FAILURE(RenameRole(*S, QStringLiteral("Sommeliers"), QStringLiteral("Wine stewards")));
    ASSERT_NO_FATAL_FAILURE(WaitForServer(*S));
    ASSERT_EQ(StoredRole(300).value(QStringLiteral("Rolename")).toString(), QStringLiteral("Wine stewards"));

    c->Do({QStringLiteral("remove-role"), QStringLiteral("Sommeliers")});
    c->Do({QStringLiteral("sent")});
    EXPECT_EQ(c->State(QStringLiteral("STATUS")),
              QStringList{QStringLiteral("Wine stewards was changed by another user meanwhile; it stays on the server")});
    EXPECT_TRUE(c->Do({QStringLiteral("roles")}).contains(QStringLiteral("ROLE 0 Wine stewards")))
        << "the colleague's tree does not show the renamed role";

    EXPECT_FALSE(StoredRole(300).isEmpty()) << "the renamed role was deleted";
    EXPECT_TRUE(StoredMembers(0).contains(QStringLiteral("300"))) << "All guests lost the renamed role on the server";
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guests"))) {
        if (QUuid(v[QStringLiteral("Person_ID")].toString()) == FGuests[0]) {
            EXPECT_EQ(v[QStringLiteral("EVENTROLE")].toVariant().toString(), QStringLiteral("300")) << "Anna lost her role";
        }
    }
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    EXPECT_TRUE(Tree().contains(QStringLiteral("0 Wine stewards"))) << Tree().join(u'\n').toStdString();
    EXPECT_EQ(Guest(0)->ERole(), 300);
    c->Do({QStringLiteral("poll")});
    EXPECT_TRUE(c->Do({QStringLiteral("roles")}).contains(QStringLiteral("ROLE 0 Wine stewards")));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    EXPECT_TRUE(c->State(QStringLiteral("UNEXPECTED")).isEmpty());
}

// Each planner changes another part of the same thing, the colleague one poll behind: a seat of
// Terrace blocked in each program, a print area drawn in Hall in each, the report renamed here
// and its rooms' plans left out there. Both changes stay, on the server and in both programs,
// and nobody is asked. Where both change the same part (one seat hidden here and blocked there)
// the colleague is asked about that part in words, and the answer decides it.
TEST_F(TwoPrograms, ChangesOfDifferentPartsOfAPlanItsPrintAreasAndAReportAreBothKept) {
    SeedRooms();
    const QString reportid = GUIDToText36(QUuid::createUuid());
    FServer.Seed(QStringLiteral("Reports"),
                 {test::Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                              {QStringLiteral("Report_ID"), reportid},
                              {QStringLiteral("Report_name"), QStringLiteral("Seating")},
                              {QStringLiteral("Reporttemplate"), QStringLiteral("process_report.xml")},
                              {QStringLiteral("Report_data"),
                               QStringLiteral("<report guid=\"%1\" description=\"Seating\">\n<report-data>\n<RPT_NAME>Seating</RPT_NAME>\n"
                                              "<RPT_TYPE>RPT_TYPE_TABLES</RPT_TYPE>\n<RPT_SHOW_PLAN>1</RPT_SHOW_PLAN>\n</report-data>\n</report>\n")
                                   .arg(reportid)}})});
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    TColleague* c = ColleagueOpens();
    TRoom* terrace = RoomNamed(QStringLiteral("Terrace"));
    ASSERT_NE(terrace, nullptr);
    TQV_SeatList seats;
    terrace->group()->GetSeats(seats);
    ASSERT_EQ(seats.size(), 2);
    const QString first = GUIDToText36(seats[0]->EGUID());
    const QString second = GUIDToText36(seats[1]->EGUID());
    const auto storedFlags = [this](const QUuid& room, const QString& seat) {
        return SeatFlagsIn(StoredRoom(room).value(QStringLiteral("Layout_data")).toString(), seat);
    };
    const int blocked = int(TSeatFlagSet{sfBlocked}.ToBits());
    const struct {
        const char* name;
        std::function<void()> mine;
        QStringList theirs;
        std::function<bool()> kept;
        // What the colleague's program is asked afterwards, and what it must say.
        std::vector<std::pair<QStringList, QString>> colleagueHas;
        std::function<bool()> stored;
    } cases[] = {
        {"a seat of Terrace blocked in each program",
         [&] { SeatCommand(*S, first, QStringLiteral("Seat blocked")); },
         {QStringLiteral("seat"), second, QStringLiteral("Seat blocked")},
         [&] { return SeatOf(*S, first)->IsBlocked() && SeatOf(*S, second)->IsBlocked(); },
         {{{QStringLiteral("seat-flags"), first}, QStringLiteral("FLAGS %1").arg(blocked)},
          {{QStringLiteral("seat-flags"), second}, QStringLiteral("FLAGS %1").arg(blocked)}},
         [&] { return storedFlags(FTerrace, first) == blocked && storedFlags(FTerrace, second) == blocked; }},
        {"a print area drawn in Hall in each program",
         [&] { DrawPrintArea(*S, QStringLiteral("Hall"), TGPRect{50, 50, 200, 100}, QStringLiteral("Stage")); },
         {QStringLiteral("print-area"), QStringLiteral("Hall"), QStringLiteral("600"), QStringLiteral("50"), QStringLiteral("200"),
          QStringLiteral("100"), QStringLiteral("Bar")},
         [&] { return PrintAreaNames(RoomNamed(QStringLiteral("Hall"))) == QStringList({QStringLiteral("Bar"), QStringLiteral("Stage")}); },
         {{{QStringLiteral("print-areas"), QStringLiteral("Hall")}, QStringLiteral("AREAS Bar,Stage")}},
         [&] {
             const QString areas = StoredRoom(FHall).value(QStringLiteral("Layout_printareas")).toString();
             return areas.contains(QStringLiteral("\"Stage\"")) && areas.contains(QStringLiteral("\"Bar\""));
         }},
        {"the report renamed here, its plans left out there",
         [&] { RenameReport(*S, QStringLiteral("Seating"), QStringLiteral("Seating plan")); },
         {QStringLiteral("toggle-report-setting"), QStringLiteral("Seating"), QStringLiteral("RPT_SHOW_PLAN")},
         [&] { return ReportSetting(*S, QStringLiteral("Seating plan"), QStringLiteral("RPT_SHOW_PLAN")) == QLatin1String("0"); },
         {{{QStringLiteral("report-setting"), QStringLiteral("Seating plan"), QStringLiteral("RPT_SHOW_PLAN")}, QStringLiteral("SETTING 0")}},
         [&] {
             const QJsonObject report = StoredReport();
             const QString data = report.value(QStringLiteral("Report_data")).toString();
             return report.value(QStringLiteral("Report_name")).toString() == QLatin1String("Seating plan") &&
                    data.contains(QStringLiteral("<RPT_SHOW_PLAN>0</RPT_SHOW_PLAN>")) &&
                    data.contains(QStringLiteral("<RPT_NAME>Seating plan</RPT_NAME>"));
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(k.mine());
        ASSERT_NO_FATAL_FAILURE(WaitForServer(*S));
        c->Do(k.theirs);
        c->Do({QStringLiteral("sent")});
        EXPECT_TRUE(k.stored()) << "the server does not keep both changes";
        ASSERT_NO_FATAL_FAILURE(PollUntil(k.kept, "this program does not show both changes"));
        c->Do({QStringLiteral("poll")});
        // The colleague's program shows both as well.
        for (const auto& [asked, said] : k.colleagueHas) EXPECT_EQ(c->Do(asked), QStringList{said}) << asked.join(u' ').toStdString();
    }
    ExpectNothingAsked(*c);

    // Both change the same part: the same seat of Hall hidden here and blocked there, the
    // report's contents set to two lists. The colleague is asked about that part alone, in
    // words, and the answer decides it.
    const QString free = FHallSeats[3];
    const struct {
        const char* name;
        std::function<void()> mine;
        QStringList theirs;
        // The answer to the question the batch after the step brings (none: the step answers).
        const char* answer;
        QString asked;
        std::function<bool()> stored;
    } clashes[] = {
        {"a seat hidden here and blocked there, the colleague taking this planner's",
         [&] { SeatCommand(*S, free, QStringLiteral("Seat hidden")); },
         {QStringLiteral("seat"), free, QStringLiteral("Seat blocked")}, "No",
         QStringLiteral("Hall: Seat 4 at Table 1 (state) in the field Floor plan was changed here and by another user./"
                        "Your value: blocked/The other user's value: hidden/"),
         [&] { return storedFlags(FHall, free) == int(TSeatFlagSet{sfHidden}.ToBits()); }},
        {"the report's contents set to two lists, the colleague keeping its own",
         [&] { ChooseReportSetting(*S, QStringLiteral("Seating plan"), QStringLiteral("RPT_TYPE"), QStringLiteral("Seat list")); },
         // The dialog's OK writes the report at once: the question comes before OK returns.
         {QStringLiteral("choose-report-setting"), QStringLiteral("Seating plan"), QStringLiteral("RPT_TYPE"), QStringLiteral("Free seats"),
          QStringLiteral("Yes")}, nullptr,
         QStringLiteral("Seating plan: the setting \"Contents\" in the field Report settings was changed here and by another user./"
                        "Your value: Free seats/The other user's value: Seat list/"),
         [&] { return StoredReport().value(QStringLiteral("Report_data")).toString().contains(QStringLiteral("<RPT_TYPE>RPT_TYPE_FREESEATS</RPT_TYPE>")); }},
    };
    for (const auto& k : clashes) {
        SCOPED_TRACE(k.name);
        ASSERT_NO_FATAL_FAILURE(k.mine());
        ASSERT_NO_FATAL_FAILURE(WaitForServer(*S));
        // (A question that comes with the batch after the step is answered by the next command:
        // the colleague's program takes no further step before.)
        c->Do(k.theirs);
        if (k.answer) c->Do({QStringLiteral("answer"), QLatin1String(k.answer)});
        c->Do({QStringLiteral("sent")});
        const QStringList asked = c->State(QStringLiteral("ASKED"));
        ASSERT_FALSE(asked.isEmpty()) << "the colleague was not asked";
        EXPECT_TRUE(asked.last().startsWith(k.asked)) << asked.last().toStdString();
        EXPECT_TRUE(k.stored()) << "the answer did not decide the part";
        EXPECT_TRUE(c->State(QStringLiteral("UNEXPECTED")).isEmpty());
    }
    EXPECT_EQ(c->Do({QStringLiteral("seat-flags"), free}), QStringList{QStringLiteral("FLAGS %1").arg(int(TSeatFlagSet{sfHidden}.ToBits()))});
}

} // namespace
} // namespace qv
