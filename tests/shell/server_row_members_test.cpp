// Only what this planner changed is written as hers: a row she changed goes to the server member
// by member against what the other planner wrote meanwhile, and an upload of a local copy says
// each change it could not write.

#include "server_gala_fixture.h"
#include "dialogs/log_console.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guest_relation.h"
#include "eventdata/role.h"
#include "eventdata/ticketing.h"
#include "eventdata/guest_group_list.h"
#include "guestviews/guest_form.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "shell/ticketing_mode.h"
#include "guestviews/role_tree_frame.h"
#include "plan/guest_group.h"
#include "library_drag.h"

#include <QJsonArray>
#include <QMouseEvent>
#include <QPrinterInfo>
#include <QTabBar>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace row_members {

using test::Kept;
using test::TPlannerSession;

class ServerRowMembersGala : public test::TServerGalaFixture {
protected:
    ServerRowMembersGala() : TServerGalaFixture({QStringLiteral("--declare"), QStringLiteral("Guest:EVENTROLE;Guestgroup:FK_image_ID")}) {}
};

// The other planner renames a room while this planner's change of its plan waits to go: a table
// dragged in Room Design, which is left afterwards; a table turned offline, sent at File >
// Synchronize; a table turned offline in a room whose Delete Room, made offline too, the other
// planner's seating there refuses, so that the room comes back with the turn. Only the plan is
// this planner's change: the server keeps the other planner's name beside it, and this program
// shows that name.
class ServerRoomRename : public ServerRowMembersGala, public ::testing::WithParamInterface<int> {
protected:
    // Room Design with Terrace's page in front; its table dragged by its middle down by the offset.
    void DragTerraceTable(int by) {
        ASSERT_TRUE(S->Menu({"View", "Room Design"}));
        TTableView* page = ShowRoom(QStringLiteral("Terrace"));
        ASSERT_NE(page, nullptr);
        TQV_ViewControl* view = page->View();
        view->ScrollIntoView(TerraceTable());
        TPlannerSession::Settle();
        const TGPRect r = TerraceTable()->GetObjectWorldRect();
        const TPoint p = view->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        const QPoint from(p.X, p.Y);
        QTest::mouseClick(view, Qt::LeftButton, {}, from);
        TPlannerSession::Settle();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 4; ++i) {
            const QPoint at = from + QPoint(0, by * i / 4);
            QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(view, &move);
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, from + QPoint(0, by));
        TPlannerSession::Settle();
    }
    // The tab of the room's page.
    QString TabOf(const QUuid& room) const {
        for (TTableView* page : RoomPages())
            if (Rooms()->GetRoomByGuid(room) != nullptr && page->Room() == Rooms()->GetRoomByGuid(room)->group())
                return Pages()->tabText(Pages()->indexOf(page));
        return QString();
    }
};

TEST_P(ServerRoomRename, TheOtherPlannersNameStaysBesideThisPlannersPlanChange) {
    enum { DragHeldInRoomDesign, TurnKeptOffline, TurnGivenBackByRefusedDeleteRoom };
    const int c = GetParam();
    SeedGala();
    ASSERT_NO_FATAL_FAILURE(OpenGala());
    if (c != DragHeldInRoomDesign) {
        ASSERT_NO_FATAL_FAILURE(GoOffline());
        ASSERT_NO_FATAL_FAILURE(OnTerraceTable(QStringLiteral("Rotate Right")));
    } else {
        ASSERT_NO_FATAL_FAILURE(DragTerraceTable(80));
        ASSERT_TRUE(RoomNamed(QStringLiteral("Terrace"))->HoldsEditsForLater()) << "the table did not move";
    }
    TEventState expected = Here();
    ASSERT_NE(expected, OnServer()) << "the plan did not change";
    if (c == TurnGivenBackByRefusedDeleteRoom) {
        S->OnMessage(QStringLiteral("Yes"));
        ASSERT_TRUE(S->Menu({"Rooms", "Delete Room", "Terrace"}));
        ASSERT_EQ(RoomNamed(QStringLiteral("Terrace")), nullptr);
    }
    if (c != DragHeldInRoomDesign) RequireSignIn(false);
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FTerrace), {{QStringLiteral("Layout_name"), QStringLiteral("Patio")}}), 204);
    QString& terrace = expected.rooms[Key(FTerrace)];
    ASSERT_TRUE(terrace.startsWith(QStringLiteral("Terrace\n")));
    terrace.replace(0, 7, QStringLiteral("Patio"));
    if (c == TurnGivenBackByRefusedDeleteRoom) {
        ASSERT_EQ(OtherSeats(FTerraceSeats[1], FEmil), 201);
        expected.seatings.insert(Key(FTerraceSeats[1]), Key(FEmil));
    }
    if (c == DragHeldInRoomDesign) {
        // The rename arrives while Room Design still holds the plan.
        ASSERT_NO_FATAL_FAILURE(Polls(1));
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
    } else {
        ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    }
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    S->PollUntil([&] { return Here() == expected && OnServer() == expected; });
    EXPECT_EQ(OnServer(), expected) << OnServer().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_EQ(Here(), expected) << Here().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_EQ(TabOf(FTerrace), QStringLiteral("Patio"));
    // And stays so.
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(OnServer(), expected) << OnServer().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_EQ(Here(), expected) << Here().Text() << "\n---- expected:\n" << expected.Text();
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

std::string RenameName(const ::testing::TestParamInfo<int>& info) {
    static const char* const names[] = {"DragHeldInRoomDesign", "TurnKeptOffline", "TurnGivenBackByRefusedDeleteRoom"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Colleague, ServerRoomRename, ::testing::Range(0, 3), RenameName);

// A row this planner writes whole while the other planner changed another member of it: this
// planner's change goes, and the other planner's member stays, on the server and here, whether
// the write goes at once (this program has not read the other planner's write yet) or was kept
// offline and goes at File > Synchronize. Guest: her city typed in the guest form against the
// other planner's surname; the event: its host on the Event page against the other planner's
// title; a role: its name in the Role Manager against its description; a group: its name in
// Edit Group... against its picture; a ticket: printed (its print count) against its comment.
enum class TRowKind { Guest, Event, Role, Group, Ticket };
struct TRowCase {
    const char* name;
    TRowKind kind;
    bool offline;
};

class ServerRowMember : public ServerRowMembersGala, public ::testing::WithParamInterface<TRowCase> {
protected:
    // The guest opened in the guest form with a double-click in the guest tree, the form's page
    // of that caption in front.
    QWidget* GuestFormPage(const QString& first, const QString& caption) {
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, first, 1,
                                                          Qt::MatchContains | Qt::MatchRecursive);
        if (rows.size() != 1) return nullptr;
        tree->scrollTo(rows.first());
        const QPoint at = tree->visualRect(rows.first()).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
        QWidget* form = S->Form().GuestWindows()->GuestForm();
        for (QTabBar* bar : form->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == caption)
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        return form;
    }
    QString RoleResource() const { return QStringLiteral("Roles(FK_event_ID=guid'%1',Role_ID=%2)").arg(GUIDToText36(FEvent)).arg(kSommeliers); }
    // A tool button of the window, clicked.
    static void ToolButton(QWidget* window, const QString& text) {
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (QWidget* b = bar->widgetForAction(a); b && b->isVisible() && QString(a->text()).remove(u'&') == text) {
                    ASSERT_TRUE(a->isEnabled()) << text.toStdString() << " is disabled";
                    QTest::mouseClick(b, Qt::LeftButton);
                    TPlannerSession::Settle();
                    return;
                }
        FAIL() << "no tool button " << text.toStdString();
    }
    // The picture the other planner gives the group.
    void SetUp() override {
        ServerRowMembersGala::SetUp();
        SeedSommelierPicture(kFace);
        // Anna's ticket 7, not printed yet.
        FServer.Seed(QStringLiteral("Tickets"), {Kept({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                       {QStringLiteral("FK_person_ID"), GUIDToText36(FGuests[0])},
                                                       {QStringLiteral("Ticket_number"), 7}})});
    }
    QString TicketResource() const {
        return QStringLiteral("Tickets(FK_event_ID=guid'%1',FK_person_ID=guid'%2')").arg(GUIDToText36(FEvent), GUIDToText36(FGuests[0]));
    }
    QTemporaryDir FPrintDir;
    const QString kFace = QStringLiteral("5b0e3c2a-6f0d-4d8e-9a51-1f0c2a7b9e41");
    QString EventResource() const { return QStringLiteral("Events(%1)").arg(GUIDToODataLiteral(FEvent)); }
    QJsonObject ServerRow(const QString& set, const char* keymember, const QUuid& key) const {
        for (const QJsonValue& v : FServer.Dump(set))
            if (QUuid(v[QLatin1String(keymember)].toString()) == key) return v.toObject();
        return {};
    }
};

TEST_P(ServerRowMember, TheOtherPlannersMemberStaysBesideThisPlannersChange) {
    const TRowCase c = GetParam();
    SeedGala();
    ASSERT_NO_FATAL_FAILURE(OpenGala());
    if (c.offline) {
        ASSERT_NO_FATAL_FAILURE(GoOffline());
    }
    // This planner's change, typed; the other planner's write lands before this program writes
    // it or reads anything again.
    const auto otherwrites = [&] {
        if (c.offline) RequireSignIn(false);
        if (c.kind == TRowKind::Guest)
            return FServer.OtherUserWrites("PUT", GuestResource(FDora), {{QStringLiteral("SURNAME"), QStringLiteral("Roth")}});
        if (c.kind == TRowKind::Role)
            return FServer.OtherUserWrites("PUT", RoleResource(), {{QStringLiteral("Roleinfo"), QStringLiteral("Bring glasses")}});
        if (c.kind == TRowKind::Group)
            return FServer.OtherUserWrites("PUT", GroupResource(FFamily), {{QStringLiteral("FK_image_ID"), kFace}});
        if (c.kind == TRowKind::Ticket)
            return FServer.OtherUserWrites("PUT", TicketResource(), {{QStringLiteral("Ticket_comment"), QStringLiteral("Aisle seat")}});
        return FServer.OtherUserWrites("PUT", EventResource(), {{QStringLiteral("EVENTNAME"), QStringLiteral("Summer Ball")},
                                                                {QStringLiteral("EVT_TITLE"), QStringLiteral("Summer Ball")}});
    };
    QWidget* form = nullptr;
    if (c.kind == TRowKind::Guest) {
        form = GuestFormPage(QStringLiteral("Dora"), QStringLiteral("Contact"));
        ASSERT_NE(form, nullptr) << "the guest tree does not show Dora";
        QWidget* city = TPlannerSession::FieldByLabel(form, QStringLiteral("City"));
        ASSERT_NE(city, nullptr);
        TPlannerSession::Type(city, QStringLiteral("Lindau"));
    } else if (c.kind == TRowKind::Role) {
        ASSERT_TRUE(S->Menu({"Seating", "Role Manager"}));
        TFormRoleManager* manager = TFormRoleManager::Instance(false);
        ASSERT_TRUE(manager && manager->isVisible());
        QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
        const QList<QStandardItem*> found = manager->RoleTreeFrame()->Model()->findItems(QStringLiteral("Sommeliers"), Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1);
        tree->scrollTo(found.first()->index());
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(found.first()->index()).center());
        TPlannerSession::Settle();
        ASSERT_NO_FATAL_FAILURE(ToolButton(manager, QStringLiteral("Edit role")));
        auto* name = TPlannerSession::FieldByLabel<QLineEdit>(manager, QStringLiteral("Name"));
        ASSERT_NE(name, nullptr);
        TPlannerSession::Type(name, QStringLiteral("Wine team"));
        form = manager;
    } else if (c.kind == TRowKind::Ticket) {
        // Reports > Tickets, Anna ticked in the print tree, Tickets > Print... into a PDF file.
        if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this computer has a printer";
        ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
        TQVTicketForm* window = S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
        ASSERT_NE(window, nullptr);
        TTicketSelFrame* tree = window->PrintTree();
        TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(Guest(0))));
        if (!c.offline) {
            ASSERT_EQ(otherwrites(), 204);
        }
        S->OnMessage(QStringLiteral("OK"));
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("OK")); });
        const QString pdf = FPrintDir.filePath(QStringLiteral("Tickets.pdf"));
        S->OnDialog(QStringLiteral("QPrintDialog"), [pdf](QWidget* d) { TPlannerSession::PrintToPdf(d, pdf, QString()); });
        ASSERT_TRUE(S->Menu({"Tickets", "Print..."}));
        ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
    } else if (c.kind == TRowKind::Group) {
        // Guests > the group's Edit Group..., its name typed, OK.
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
            QWidget* name = TPlannerSession::FieldByLabel(d, QStringLiteral("Name of the group"));
            ASSERT_NE(name, nullptr);
            TPlannerSession::Type(name, QStringLiteral("Meier family"));
            if (!c.offline) {
                ASSERT_EQ(otherwrites(), 204);
            }
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Family"), {QStringLiteral("Edit Group...")}));
        ASSERT_TRUE(S->AllDialogsAnswered());
    } else {
        ASSERT_TRUE(S->Menu({"View", "Event"}));
        form = Pages()->currentWidget();
        auto* host = TPlannerSession::FieldByLabel<QLineEdit>(form, QStringLiteral("Host"));
        ASSERT_NE(host, nullptr);
        TPlannerSession::Type(host, QStringLiteral("Carla Roth"));
    }
    if (form != nullptr) {
        if (!c.offline) {
            ASSERT_EQ(otherwrites(), 204);
        }
        TPlannerSession::Click(form, QStringLiteral("Apply"));
    }
    if (c.offline) {
        ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
        ASSERT_EQ(otherwrites(), 204);
        ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    }
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    if (c.kind == TRowKind::Guest) {
        const auto member = [&](const char* name) { return ServerRow(QStringLiteral("Guests"), "Person_ID", FDora).value(QLatin1String(name)).toString(); };
        EXPECT_EQ(member("CITY"), QStringLiteral("Lindau"));
        EXPECT_EQ(member("SURNAME"), QStringLiteral("Roth"));
        S->PollUntil([&] { return Event()->GetGuest(FDora)->GuestName().contains(QLatin1String("Roth")); });
        EXPECT_TRUE(Event()->GetGuest(FDora)->GuestName().contains(QLatin1String("Roth"))) << Event()->GetGuest(FDora)->GuestName().toStdString();
        EXPECT_EQ(Event()->GetGuest(FDora)->FGuestData->GetStoredField(QStringLiteral("CITY")), QStringLiteral("Lindau"));
    } else if (c.kind == TRowKind::Role) {
        QJsonObject row;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Roles")))
            if (v[QStringLiteral("Role_ID")].toInt() == kSommeliers) row = v.toObject();
        EXPECT_EQ(row.value(QStringLiteral("Rolename")).toString(), QStringLiteral("Wine team"));
        EXPECT_EQ(row.value(QStringLiteral("Roleinfo")).toString(), QStringLiteral("Bring glasses"));
        const auto role = [&] { return S->Form().Hub()->RoleConfig()->RoleList()->FindRoleByID(kSommeliers); };
        S->PollUntil([&] { return role() != nullptr && role()->GetRoleInfo() == QLatin1String("Bring glasses"); });
        ASSERT_NE(role(), nullptr);
        EXPECT_EQ(role()->GetRoleInfo(), QStringLiteral("Bring glasses"));
        EXPECT_EQ(role()->GetDisplayName(), QStringLiteral("Wine team"));
    } else if (c.kind == TRowKind::Ticket) {
        const QJsonObject row = ServerRow(QStringLiteral("Tickets"), "FK_person_ID", FGuests[0]);
        EXPECT_EQ(row.value(QStringLiteral("Ticket_printcount")).toInt(), 1);
        EXPECT_EQ(row.value(QStringLiteral("Ticket_number")).toInt(), 7);
        EXPECT_EQ(row.value(QStringLiteral("Ticket_comment")).toString(), QStringLiteral("Aisle seat"));
        const auto ticket = [&] { return Event()->Ticketing()->GetTicket(Guest(0)); };
        S->PollUntil([&] { return ticket() != nullptr && ticket()->FTicketComment == QLatin1String("Aisle seat"); });
        ASSERT_NE(ticket(), nullptr);
        EXPECT_EQ(ticket()->FTicketComment, QStringLiteral("Aisle seat"));
        EXPECT_EQ(ticket()->FTicketPrintCount, 1);
    } else if (c.kind == TRowKind::Group) {
        const QJsonObject row = ServerRow(QStringLiteral("Guestgroups"), "Guestgroup_ID", FFamily);
        EXPECT_EQ(row.value(QStringLiteral("GROUPNAME")).toString(), QStringLiteral("Meier family"));
        EXPECT_EQ(Key(row.value(QStringLiteral("FK_image_ID")).toString()), Key(kFace));
        const auto face = [&] { return Event()->GroupList()->GetGroupByGuid(FFamily)->GetEDataset()->GetField(QStringLiteral("IMAGE")); };
        S->PollUntil([&] { return Key(face()) == Key(kFace); });
        EXPECT_EQ(Key(face()), Key(kFace));
        EXPECT_EQ(Event()->GroupList()->GetGroupByGuid(FFamily)->GroupName(), QStringLiteral("Meier family"));
    } else {
        const auto member = [&](const char* name) { return ServerRow(QStringLiteral("Events"), "Event_ID", FEvent).value(QLatin1String(name)).toString(); };
        EXPECT_EQ(member("EVT_HOST"), QStringLiteral("Carla Roth"));
        EXPECT_EQ(member("EVT_TITLE"), QStringLiteral("Summer Ball"));
        EXPECT_EQ(member("EVENTNAME"), QStringLiteral("Summer Ball"));
        S->PollUntil([&] { return S->Form().windowTitle().contains(QLatin1String("Summer Ball")); });
        EXPECT_TRUE(S->Form().windowTitle().contains(QLatin1String("Summer Ball"))) << S->Form().windowTitle().toStdString();
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Colleague, ServerRowMember,
                         ::testing::Values(TRowCase{"GuestOnline", TRowKind::Guest, false}, TRowCase{"GuestKeptOffline", TRowKind::Guest, true},
                                           TRowCase{"EventOnline", TRowKind::Event, false}, TRowCase{"EventKeptOffline", TRowKind::Event, true},
                                           TRowCase{"RoleOnline", TRowKind::Role, false}, TRowCase{"RoleKeptOffline", TRowKind::Role, true},
                                           TRowCase{"GroupOnline", TRowKind::Group, false}, TRowCase{"GroupKeptOffline", TRowKind::Group, true},
                                           TRowCase{"TicketOnline", TRowKind::Ticket, false}, TRowCase{"TicketKeptOffline", TRowKind::Ticket, true}),
                         [](const ::testing::TestParamInfo<TRowCase>& info) { return std::string(info.param.name); });

// A local copy of the event in which Dora is seated at Terrace's table; meanwhile the other
// planner deletes that table. File > Upload to Server leaves the other planner's deletion (the
// plan is none of this planner's changes) and says the seating it could not write, by Dora's
// name; the rest of the copy's changes are written.
TEST_F(ServerRowMembersGala, AnUploadSaysTheSeatingAtATableTheOtherPlannerDeleted) {
    SeedGala();
    ASSERT_NO_FATAL_FAILURE(OpenGala());
    QTemporaryDir dir;
    S->OnFileDialog(dir.filePath(QStringLiteral("gala copy.qve")));
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Dora"), QStringLiteral("Terrace"), FTerraceSeats[0]));
    ASSERT_NE(Event()->GetGuest(FDora)->GetSeat(), nullptr) << "Dora was not seated";
    // A change the upload writes beside it: Emil at Hall's free seat.
    ASSERT_NO_FATAL_FAILURE(SeatOn(QStringLiteral("Emil"), QStringLiteral("Hall"), FHallSeats[3]));
    ASSERT_TRUE(S->Menu({"File", "Save Event"}));
    const QString empty = RoomRow(FTerrace, QStringLiteral("Terrace"), 0).value(QStringLiteral("Layout_data")).toString();
    ASSERT_EQ(FServer.OtherUserWrites("PUT", RoomResource(FTerrace), {{QStringLiteral("Layout_data"), empty}}), 204);
    const qsizetype logged = S->Form().LogConsole()->Lines().size();
    ASSERT_TRUE(S->Menu({"File", "Upload to Server"}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString said = QStringLiteral("The seating of Dora Meier was not written: another user deleted its seat meanwhile");
    EXPECT_TRUE(StatusText().contains(said)) << StatusText().toStdString();
    EXPECT_EQ(S->Form().LogConsole()->Lines().mid(logged).filter(said).size(), 1);
    // Dora unseated here and on the server, Emil seated on both, the table gone on both.
    EXPECT_EQ(Event()->GetGuest(FDora)->GetSeat(), nullptr);
    const TEventState here = Here();
    EXPECT_EQ(here, OnServer()) << here.Text() << "\n---- on the server:\n" << OnServer().Text();
    EXPECT_EQ(here.seatings.value(Key(FHallSeats[3])), Key(FEmil));
    EXPECT_FALSE(here.seatings.values().contains(Key(FDora)));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace row_members
} // namespace qv
