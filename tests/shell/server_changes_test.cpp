// A server event changed from the guest list, its context menu, the menu bar and by drag and
// drop: every change reaches the server, and one the server refused is asked about at closing.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "foundation/ini_file.h"
#include "foundation/prompts.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "plan/guest_group.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "server/http_client.h"
#include "views/room_pane.h"
#include "server/rest_module.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"
#include "shell/program_folders.h"

#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QDragEnterEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMenu>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// Changes a server event through clicks, menus and drags in a main window and checks both the
// window and the rows on a loopback server. SetUp writes the server's URL into the program's ini
// file and seeds the rows, and then a test builds its own window and loads the event. Changes are
// sent in the background, so the tests wait for a finished run or for WaitUntilSent before they
// read the stored rows. A second user is played by direct HTTP requests under another session and
// user name. Scripted prompts answer the program's questions and record them, which lets the tests
// check what closing the window asks.
const QString kEvent = QStringLiteral("0e0e0e0e-1111-2222-3333-aaaa55556666");
// These ids are compared as text with what the server returns, so they are written in lower case
// and without braces.
const QString kAnna = QStringLiteral("0a0a0a0a-1111-2222-3333-000000000001");
const QString kBert = QStringLiteral("0a0a0a0a-1111-2222-3333-000000000002");
const QString kFamily = QStringLiteral("0b0b0b0b-1111-2222-3333-000000000001");

// The window is deliberately no member: a test can seed more rows or make the server fail before
// it builds one, and the window is gone before the server, folder and prompts of the fixture are.
class ServerChanges : public test::ProgramFolders {
protected:
    void SetUp() override {
        // gtest calls just this override, so the base class has to be set up from here, before the
        // program folder is filled.
        ProgramFolders::SetUp();
        ASSERT_TRUE(FServer.Running());
        // The shipped menus: the commands are chosen from the menu bar and the context menus.
        UseProgramDirWithMenus(FProgram, test::ReadAll(test::SourceDir() + QStringLiteral("/config/menus.xml")));
        // The form definitions of the event's pages.
        QDir().mkpath(FProgram.filePath(QStringLiteral("config/forms")));
        // QFile::copy creates no folders, which is why config/forms is made before the loop.
        const QString forms = test::SourceDir() + QStringLiteral("/config/forms/");
        for (const QString& name : QDir(forms).entryList(QDir::Files))
            QFile::copy(forms + name, FProgram.filePath(QStringLiteral("config/forms/") + name));
        // The URL has to be in the file before a test opens its window, which is expected to be
        // online by the time OpenServerEvent looks.
        TUTF8IniFile ini(FProgram.filePath(QStringLiteral("config/qvconfig.ini")));
        ini.WriteString(QStringLiteral("DBSupport"), QStringLiteral("DB_SERVICE_URL"), FServer.URL());
        ini.UpdateFile();
        Seed();
    }
    // Anna, invited and without answer; Bert, not invited; the group "Family" without members.
    // Seeding again puts these rows back as they were.
    void Seed() const {
        // Room layouts are not among these rows: a room that a test has put on the server is still
        // there after seeding again.
        FServer.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), kEvent},
                                                        {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
        FServer.Seed(QStringLiteral("Guests"), {GuestRow(kAnna, QStringLiteral("Anna"), true),
                                               GuestRow(kBert, QStringLiteral("Bert"), false)});
        FServer.Seed(QStringLiteral("Guestgroups"), {Stamped({{QStringLiteral("FK_event_ID"), kEvent},
                                                             {QStringLiteral("Guestgroup_ID"), kFamily},
                                                             {QStringLiteral("GROUPNAME"), QStringLiteral("Family")}})});
    }

    // The fixed modification stamp also serves as a marker: a row that still shows it has kept its
    // seeded stamp.
    static QJsonObject Stamped(QJsonObject row) {
        row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
        row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
        return row;
    }
    // Both guests get the same surname, so rows have to be looked up by first name.
    static QJsonObject GuestRow(const QString& person, const QString& first, bool invited) {
        return Stamped({{QStringLiteral("FK_event_ID"), kEvent},
                        {QStringLiteral("Person_ID"), person},
                        {QStringLiteral("FIRSTNAME"), first},
                        {QStringLiteral("SURNAME"), QStringLiteral("Meier")},
                        {QStringLiteral("INVITED"), invited}});
    }

    // The guest as the server stores it; empty when the server has no such guest.
    QJsonObject Stored(const QString& person) const {
        // An empty result is how the tests recognise a deleted guest. A field missing from a row
        // reads as undefined, which equals neither true nor false when compared with a QJsonValue.
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guests")))
            if (v[QStringLiteral("Person_ID")].toString() == person) return v.toObject();
        return {};
    }
    // The guest as another user's client reads it from the server.
    QJsonObject ReadByOtherUser(const QString& person) const {
        // Goes through the server's HTTP interface instead of its dump, with a session and user of
        // its own, so it shows what a client is given. The entity is unwrapped from "d"; an answer
        // that is no such JSON ends as an empty object.
        TQVHttpRequest get;
        get.method = "GET";
        get.url = FServer.URL() + QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(kEvent, person);
        get.headers = {{"QV_SESSIONID", "other"}, {"REMOTE_USER", "BEA"}, {"Accept", "application/json"}};
        const TQVHttpResponse answer = TQVHttpClient().Execute(get);
        return QJsonDocument::fromJson(answer.body).object().value(QStringLiteral("d")).toObject();
    }
    // The requests that wrote to the server so far.
    int Writes() const {
        // Whatever is not a GET counts as a write. A batch is one request and counts once, however
        // many changes it carries.
        int n = 0;
        for (const QJsonValue& r : FServer.RequestLog())
            n += r[QStringLiteral("method")].toString() != QStringLiteral("GET") ? 1 : 0;
        return n;
    }

    // Opens the server event from the menu bar and shows the guest list.
    void OpenServerEvent(TQVMainForm& form) {
        form.resize(1100, 760);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // The module is tested for null before it is asked whether it is online. Offline, the
        // commands below would have no server to reach.
        ASSERT_TRUE(form.ServerHost()->RESTModule() && form.ServerHost()->RESTModule()->ERESTOnline());
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Load from Server")}));
        // Two guests mean the seeded event has been loaded; the new event a window starts with has
        // none.
        ASSERT_EQ(form.Hub()->EventData()->GuestList()->Count(), 2);
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("View"), QStringLiteral("Guests")}));
        ASSERT_TRUE(Row(form, QStringLiteral("Anna")).isValid()) << "the guest list does not show Anna";
    }
    // Follows the chain of pages without checks, so it is used after View > Guests has brought up
    // the list.
    static TGuestTreeviewFrame* Frame(TQVMainForm& form) { return form.GuestWindows()->GuestTreeForm()->GuestTreeviewFrame(); }
    static QTreeView* Tree(TQVMainForm& form) { return Frame(form)->Tree(); }
    // The row of the guest list whose columns show the text.
    static QModelIndex Row(TQVMainForm& form, const QString& text) {
        QAbstractItemModel* model = Tree(form)->model();
        // Searches depth first: the columns of a row, then its children, then the next row. A
        // std::function is used because the lambda calls itself. The text may be part of a cell,
        // so "Anna" would also find "Annabel", and the first hit in this order wins.
        const std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                for (int c = 0; c < model->columnCount(parent); ++c)
                    if (model->index(r, c, parent).data().toString().contains(text)) return model->index(r, 0, parent);
                // A valid index from below ends the search at once; an invalid one means this
                // branch has no match and the next row is tried.
                if (QModelIndex in = find(model->index(r, 0, parent)); in.isValid()) return in;
            }
            return {};
        };
        return find({});
    }
    // A click on the row that shows the text.
    static void ClickRow(TQVMainForm& form, const QString& text, Qt::MouseButton button = Qt::LeftButton) {
        // The index is fetched for each click and not kept, since a model index can become invalid
        // when the list changes.
        const QModelIndex row = Row(form, text);
        ASSERT_TRUE(row.isValid()) << "the guest list does not show " << text.toStdString();
        // The row is scrolled into view first, because its rectangle is used as a position in the
        // viewport.
        Tree(form)->scrollTo(row);
        QTest::mouseClick(Tree(form)->viewport(), button, {}, Tree(form)->visualRect(row).center());
        QApplication::processEvents();
    }
    // The guest list's context menu opened over a row with the right mouse button, and the
    // entry at the path clicked.
    static void ContextMenu(TQVMainForm& form, const QString& rowtext, const QStringList& path) {
        // The right click selects the row, and the context menu event is sent separately below,
        // because a simulated mouse click on a widget does not bring one about.
        ClickRow(form, rowtext, Qt::RightButton);
        QWidget* viewport = Tree(form)->viewport();
        // The row is looked up again, as handling the click may have moved it or rebuilt the list.
        const QPoint at = Tree(form)->visualRect(Row(form, rowtext)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &event);
        QMenu* menu = nullptr;
        // The menu is searched among the visible top-level windows after sendEvent has returned.
        // This relies on the list opening its menu without blocking; a menu running its own loop
        // would hold the helper before this point.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
            return menu != nullptr;
        }, 2000)) << "the guest list's context menu does not open";
        // Goes down one menu level per entry. An entry with a submenu makes that submenu the place
        // to look for the next one, as soon as it is visible; a path of one entry ends after its
        // click.
        for (const QString& entry : path) {
            QAction* a = test::FindMenuEntry(menu->actions(), entry);
            ASSERT_NE(a, nullptr) << entry.toStdString() << " is not in the context menu";
            ASSERT_TRUE(a->isVisible() && a->isEnabled()) << entry.toStdString() << " is disabled";
            const QPoint pos = menu->actionGeometry(a).center();
            // The mouse is moved onto the entry before the click, since a menu acts on the entry
            // under the pointer.
            QTest::mouseMove(menu, pos);
            QTest::mouseClick(menu, Qt::LeftButton, {}, pos);
            if (a->menu()) {
                menu = a->menu();
                ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000));
            }
        }
        // A menu left open would catch the mouse input meant for the window.
        test::CloseOpenMenus();
        QApplication::processEvents();
    }
    // The selected guests dragged onto the row that shows the text, as the platform's drag
    // delivers the drag over and the drop; the drag carries what the list's own drag start
    // makes of the selection.
    static void DragSelectionOnto(TQVMainForm& form, const QString& rowtext) {
        // Made from the current selection, so a ClickRow on the guest has to come first. The drag
        // events keep a raw pointer to this object, which is why it is held here until after the
        // drop.
        std::unique_ptr<TGuestDragObject> drag = Frame(form)->MakeDragObject();
        ASSERT_NE(drag, nullptr);
        const QModelIndex target = Row(form, rowtext);
        ASSERT_TRUE(target.isValid()) << "the guest list does not show " << rowtext.toStdString();
        QWidget* viewport = Tree(form)->viewport();
        const QPoint at = Tree(form)->visualRect(target).center();
        // The events go to the viewport, where an item view receives its drags. Enter comes before
        // move and drop as in a real drag, and the move has to be accepted before the drop is
        // sent.
        QDragEnterEvent enter(at, kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        ASSERT_TRUE(move.isAccepted()) << "the row " << rowtext.toStdString() << " refuses the guests";
        QDropEvent drop(QPointF(at), kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QApplication::processEvents();
    }
    // Waits until the server has confirmed every change of the window (or refused it).
    static void WaitUntilSent(TQVMainForm& form) {
        TQVRESTModule* module = form.ServerHost()->RESTModule();
        // Not being busy is not enough, because that is also the case between a change and the
        // start of its batch; the unconfirmed objects cover that gap. A refused change stays
        // unconfirmed, so a failure ends the wait as well, and callers who need success must check
        // for it.
        ASSERT_TRUE(QTest::qWaitFor([module] {
            return !module->PersistModifiedBusy() &&
                   (module->UnconfirmedObjects().isEmpty() || module->PersistFailures() > 0);
        }, 20000)) << "the server neither confirms nor refuses the changes";
    }

    test::TODataTestServer FServer{test::SourceDir()};
    QTemporaryDir FProgram;
    // Holds the replies to yes/no questions and value prompts, and the list of those asked. It is
    // shared by the windows of one test, so a test with several windows has to reset it.
    test::TScriptedPrompts FPrompts;
};

TEST_F(ServerChanges, AnInvitationWithdrawnInTheGuestListReachesTheServer) {
    TQVMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(form));
    // Makes sure the invitation is there to begin with, so that the value read later is the effect
    // of the command.
    ASSERT_TRUE(Stored(kAnna).value(QStringLiteral("INVITED")).toBool());
    // Created after the event is open, so runs during loading do not count, and before the
    // command, so a quick run is not missed.
    QSignalSpy run(form.ServerHost()->RESTModule(), &TQVRESTModule::PersistRunFinished);

    ASSERT_NO_FATAL_FAILURE(ContextMenu(form, QStringLiteral("Anna"), {QStringLiteral("Withdraw Invitation")}));
    // The window's own guest has changed already; the server is checked after the batch.
    EXPECT_FALSE(form.Hub()->EventData()->GuestList()->GuestFromGUID(QUuid(kAnna))->Invited());
    // The review picture: the guest list shows Anna's invitation withdrawn.
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(form.grab().save(test::ArtifactDir() + QStringLiteral("/server_changes_withdrawn.png")));
    // The idle moment after the command sends it in a batch, which the server confirms.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isEmpty(); }, 20000)) << "no batch was sent";
    EXPECT_TRUE(run.takeFirst().value(0).toBool());
    // Compared with an explicit false because toBool would also give false for a field that is
    // missing.
    EXPECT_EQ(Stored(kAnna).value(QStringLiteral("INVITED")), QJsonValue(false));
    // Another user's client reads the change; Bert is untouched.
    EXPECT_EQ(ReadByOtherUser(kAnna).value(QStringLiteral("INVITED")), QJsonValue(false));
    EXPECT_EQ(Stored(kBert).value(QStringLiteral("Ts_modif")).toString(), QStringLiteral("/Date(2000)/"));
    EXPECT_TRUE(form.ServerHost()->RESTModule()->UnconfirmedObjects().isEmpty());

    // Confirmed: File > Exit closes without a question.
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
    EXPECT_TRUE(FPrompts.Asked.isEmpty());
    // The window is a local object, so it can still be asked for its state after closing.
    EXPECT_FALSE(form.isVisible());
}

TEST_F(ServerChanges, AWithdrawnInvitationTheServerRefusedIsAskedAboutAtClosing) {
    // Just the batch address answers with 500, so the event can still be loaded while changes are
    // refused.
    FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/$batch"), 500}}});
    TQVMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(form));
    QSignalSpy run(form.ServerHost()->RESTModule(), &TQVRESTModule::PersistRunFinished);
    ASSERT_NO_FATAL_FAILURE(ContextMenu(form, QStringLiteral("Anna"), {QStringLiteral("Withdraw Invitation")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.isEmpty(); }, 20000)) << "no batch was sent";
    // The finished run reports failure, and the stored row still has Anna invited.
    EXPECT_FALSE(run.takeFirst().value(0).toBool());
    EXPECT_TRUE(Stored(kAnna).value(QStringLiteral("INVITED")).toBool());

    // File > Exit names the change the server has not taken; Cancel keeps the window.
    FPrompts.Answers = {mrCancel};
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
    // Asserted, since the next lines read the first entry of the list.
    ASSERT_EQ(FPrompts.Asked.size(), 1);
    EXPECT_EQ(FPrompts.Asked[0].key, QStringLiteral("SERVER_UNSAVED_AT_CLOSE"));
    // The question carries the number of unsent changes and their names: one change, written as "-
    // " with Anna's first name and the surname from GuestRow.
    EXPECT_EQ(FPrompts.Asked[0].args.value(0).toInt(), 1);
    EXPECT_EQ(FPrompts.Asked[0].args.value(1).toString(), QStringLiteral("- Anna Meier"));
    EXPECT_TRUE(form.isVisible());

    // Once the server takes changes again, File > Exit sends the change and asks nothing more.
    FServer.SetFaults({});
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
    // Still the one question from the first attempt, so the second File > Exit asked nothing.
    EXPECT_EQ(FPrompts.Asked.size(), 1);
    EXPECT_FALSE(form.isVisible());
    // Read without waiting: the change must have arrived by the time File > Exit returns, since
    // nothing here gives it more time.
    EXPECT_EQ(Stored(kAnna).value(QStringLiteral("INVITED")), QJsonValue(false));
}

// The other commands of the guest list that change a guest, each on a fresh window of the
// server event, checked on what the server stores.
TEST_F(ServerChanges, EveryGuestListCommandReachesTheServer) {
    // A case pairs a command in the window with a test on the server's rows. An ASSERT inside a
    // command leaves just that lambda; the loop below notices it through ASSERT_NO_FATAL_FAILURE.
    const struct {
        const char* name;
        std::function<void(TQVMainForm&)> command;
        std::function<bool()> stored;
    } cases[] = {
        {"Cancelled from the context menu",
         [](TQVMainForm& form) { ContextMenu(form, QStringLiteral("Anna"), {QStringLiteral("Cancelled")}); },
         [this] {
             // Both fields must be stored explicitly. A row without CONFIRMED would fail, because
             // undefined is not equal to false.
             return Stored(kAnna).value(QStringLiteral("CANCELLED")) == QJsonValue(true) &&
                    Stored(kAnna).value(QStringLiteral("CONFIRMED")) == QJsonValue(false);
         }},
        {"Guests > State > Confirmed from the menu bar",
         [](TQVMainForm& form) {
             // The menu bar's guest commands work on the selection, so the row is clicked first.
             ClickRow(form, QStringLiteral("Anna"));
             ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Guests"), QStringLiteral("State"),
                                                               QStringLiteral("Confirmed")}));
         },
         [this] { return Stored(kAnna).value(QStringLiteral("CONFIRMED")) == QJsonValue(true); }},
        {"Guests > Invite from the menu bar",
         [](TQVMainForm& form) {
             ClickRow(form, QStringLiteral("Bert"));
             ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Guests"), QStringLiteral("Invite")}));
         },
         [this] { return Stored(kBert).value(QStringLiteral("INVITED")) == QJsonValue(true); }},
        {"Bert dragged into the group Family",
         [](TQVMainForm& form) {
             // The click selects Bert, and the drag object is then made from that selection.
             ClickRow(form, QStringLiteral("Bert"));
             DragSelectionOnto(form, QStringLiteral("Family"));
         },
         [this] { return Stored(kBert).value(QStringLiteral("FK_guestgroup_ID")).toString() == kFamily; }},
        {"Bert deleted from the context menu",
         [](TQVMainForm& form) { ContextMenu(form, QStringLiteral("Bert"), {QStringLiteral("Delete Guest")}); },
         [this] { return Stored(kBert).isEmpty() && !Stored(kAnna).isEmpty(); }},
        {"the event's name applied on the Event data page",
         [](TQVMainForm& form) {
             ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("View"), QStringLiteral("Event")}));
             QWidget* page = form.PageControl()->currentWidget();
             ASSERT_NE(page, nullptr);
             // The field is found by its label and the button below by its text, so a change to
             // either wording breaks this case.
             QWidget* title = test::TPlannerSession::FieldByLabel(page, QStringLiteral("Name of the event"));
             ASSERT_NE(title, nullptr);
             test::TPlannerSession::Type(title, QStringLiteral("Sommerfest"));
             test::TPlannerSession::Click(page, QStringLiteral("Apply"));
         },
         [this] {
             const QJsonObject events = FServer.Dump(QStringLiteral("Events"));
             // The size is tested first, which keeps begin from being read on an empty object.
             return events.size() == 1 && events.begin()->toObject().value(QStringLiteral("EVT_TITLE")).toString() == QStringLiteral("Sommerfest");
         }},
        {"Rooms > New Room from the menu bar",
         [this](TQVMainForm& form) {
             // The room's name is laid ready before the command, because the prompt comes up while
             // the command runs.
             FPrompts.ValueAnswers = {QStringList{QStringLiteral("Terrace")}};
             ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Rooms"), QStringLiteral("New Room")}));
             ASSERT_EQ(FPrompts.ValuesAsked.size(), 1);
         },
         [this] {
             const QJsonObject rooms = FServer.Dump(QStringLiteral("EventRoomlayouts"));
             // Seed leaves the rooms alone, so exactly one room is right as long as no earlier
             // case creates one. The room stays on the server for the case that follows.
             return rooms.size() == 1 && rooms.begin()->toObject().value(QStringLiteral("FK_event_ID")).toString() == kEvent;
         }},
        {"a new guest from the context menu",
         [](TQVMainForm& form) { ContextMenu(form, QStringLiteral("Anna"), {QStringLiteral("New Guest")}); },
         [this] {
             // The new guest's id is not known beforehand, so the row that is neither Anna nor
             // Bert is taken. It must be stored as invited.
             for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guests")))
                 if (v[QStringLiteral("Person_ID")].toString() != kAnna && v[QStringLiteral("Person_ID")].toString() != kBert)
                     return v[QStringLiteral("INVITED")] == QJsonValue(true);
             return false;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the seeded rows.
        Seed();
        // The prompts outlive the window of a case, so the answer is set again and the records are
        // emptied; otherwise the counts would include earlier cases.
        FPrompts.Answers = {mrYes};
        FPrompts.Asked.clear();
        FPrompts.ValuesAsked.clear();
        // Built after seeding and destroyed at the end of the pass, so no case sees the window
        // state of another.
        TQVMainForm form;
        ASSERT_NO_FATAL_FAILURE(OpenServerEvent(form));
        // A fatal failure here ends the test, and the cases after it are not run.
        ASSERT_NO_FATAL_FAILURE(c.command(form));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent(form));
        EXPECT_TRUE(c.stored());
        // Needed besides WaitUntilSent, which also returns when the server has refused a change.
        EXPECT_TRUE(form.ServerHost()->RESTModule()->UnconfirmedObjects().isEmpty());
        form.close();
        EXPECT_FALSE(form.isVisible());
        // A command may ask questions of its own, so the list need not be empty; it just must not
        // hold the one about unsaved changes at closing.
        for (const TQVPromptRequest& asked : FPrompts.Asked)
            EXPECT_NE(asked.key, QStringLiteral("SERVER_UNSAVED_AT_CLOSE"));
    }
}

// A floor plan changed by another user: the next poll shows the new plan in the open room
// view, the guests of the seats it keeps stay seated, and a guest whose table the other user
// took away is unseated.
TEST_F(ServerChanges, AnotherUsersFloorPlanReplacesTheShownPlanAndFollowsItsSeats) {
    const QUuid planGuid = QUuid::createUuid();
    const QString location = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // The plan with the tables of these numbers, each of four seats; the same tables keep
    // their keys and the keys of their seats from one version to the next.
    std::vector<std::unique_ptr<TQV_Table>> tables;
    // Created once and reused for the three versions of the plan, so that a table and its seats
    // carry the same keys in each version that shows them.
    for (int i = 0; i < 2; ++i) {
        tables.push_back(TableFactory->CreateRoundTable(4, 0, QStringLiteral("rctable2"), false));
        tables.back()->MoveAbsolute(200 + i * 400, 300);
    }
    const auto planXml = [&](const QList<int>& shown) {
        TQV_Group plan(planGuid, nullptr, TGPRect{0, 0, 1200, 800});
        // The group takes over the released tables while it is written, and the loop after
        // WriteXML brings them back before the group is destroyed. That loop runs backwards so the
        // remaining child numbers stay right: for {0, 1} child 1 is removed first, then child 0.
        for (int i : shown) plan.AddChild(tables[size_t(i)].release());
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        plan.WriteXML(buf);
        // The tables go back to the test for the next version.
        for (qsizetype k = shown.size() - 1; k >= 0; --k)
            tables[size_t(shown[k])].reset(static_cast<TQV_Table*>(plan.RemoveChild(plan.GetChild(qint32(k))).release()));
        return QString::fromUtf8(buf.data()).remove(u'\r');
    };
    const QString one = planXml({0});
    const QString both = planXml({0, 1});
    // The version without the first table, the one Anna will be sitting at.
    const QString second = planXml({1});
    ASSERT_TRUE(one.contains(QStringLiteral("<group"))) << one.toStdString();
    // Kept for the whole test, because putPlan builds its address from the ids in this row.
    const QJsonObject row = Stamped({{QStringLiteral("FK_event_ID"), kEvent},
                                     {QStringLiteral("FK_location_ID"), location},
                                     {QStringLiteral("FK_roomlayout_ID"), planGuid.toString(QUuid::WithoutBraces)},
                                     {QStringLiteral("Layout_name"), QStringLiteral("Hall")},
                                     {QStringLiteral("Layout_data"), one}});
    FServer.Seed(QStringLiteral("EventRoomlayouts"), {row});
    TQVMainForm form;
    ASSERT_NO_FATAL_FAILURE(OpenServerEvent(form));
    TQV_Event* event = form.Hub()->EventData();
    ASSERT_EQ(event->RoomList()->Count(), 1);
    TRoom* room = event->RoomList()->GetRoom(0);
    ASSERT_EQ(room->group()->ChildCount(), 1);
    ASSERT_FALSE(form.RoomPanes()->TableViews().isEmpty());
    TTableView* pane = form.RoomPanes()->TableViews().first();
    ASSERT_EQ(pane->Room(), room->group());
    TQV_SeatList seats;
    room->group()->GetSeats(seats);
    ASSERT_EQ(seats.size(), 4);
    // The seat is remembered by its key, since its pointer belongs to a plan that is about to be
    // replaced.
    const QUuid annaSeat = seats[1]->EGUID();
    TQV_Guest* anna = nullptr;
    for (qint32 i = 0; i < event->GuestList()->Count(); ++i)
        if (event->GuestList()->GetGuest(i)->GetFieldValue(QStringLiteral("FIRSTNAME")) == QStringLiteral("Anna"))
            anna = event->GuestList()->GetGuest(i);
    ASSERT_NE(anna, nullptr);
    // Seated directly in the event and not by a drag, as this test is about what the poll does to
    // the seat afterwards.
    event->RoomSeating()->SeatGuest(seats[1], anna);
    ASSERT_EQ(anna->GetSeat(), seats[1]);
    // Anna's seat is settled with the server first, so the other user's plan does not meet a
    // change still on its way.
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent(form));

    // Another user adds a second table; then takes away Anna's.
    const auto putPlan = [this, &row](const QString& xml) {
        TQVHttpRequest put;
        put.method = "PUT";
        put.url = FServer.URL() + QStringLiteral("EventRoomlayouts(FK_event_ID=guid'%1',FK_location_ID=guid'%2',FK_roomlayout_ID=guid'%3')")
                                      .arg(kEvent, row[QStringLiteral("FK_location_ID")].toString(),
                                           row[QStringLiteral("FK_roomlayout_ID")].toString());
        put.headers = {{"QV_SESSIONID", "other"}, {"REMOTE_USER", "BEA"}, {"Content-Type", "application/json"}};
        // The body holds the plan alone; the keys that identify the row are in the address.
        put.body = QJsonDocument(QJsonObject{{QStringLiteral("Layout_data"), xml}}).toJson(QJsonDocument::Compact);
        return TQVHttpClient().Execute(put).status;
    };
    // 204 is the answer for a successful change without content.
    ASSERT_EQ(putPlan(both), 204);
    // Polls right away, so the test need not wait for a regular poll.
    form.ServerHost()->PollTick();
    // Asks the room for its group each time, because the group itself may be exchanged. Waiting
    // for the fetch to end keeps the checks from running halfway through the update.
    ASSERT_TRUE(QTest::qWaitFor([&] { return room->group()->ChildCount() == 2 && !form.ServerHost()->RESTModule()->FetchBusy(); }, 20000))
        << "the other user's table is not shown";
    // Compares pointers: the pane has to show the very object the room holds now.
    EXPECT_EQ(pane->Room(), room->group()) << "the room view still shows the old plan";
    ASSERT_NE(anna->GetSeat(), nullptr) << "Anna lost her seat on a table the other user kept";
    EXPECT_EQ(anna->GetSeat()->EGUID(), annaSeat);
    // The old list points to seats of the earlier plan, so it is emptied and collected again. Two
    // tables of four seats give 8.
    seats.clear();
    room->group()->GetSeats(seats);
    EXPECT_EQ(seats.size(), 8);
    // The same key is not enough: the seat Anna holds must be an object of the current plan and
    // not a leftover of the old one.
    EXPECT_TRUE(std::find(seats.begin(), seats.end(), anna->GetSeat()) != seats.end());
    // The room page in front shows both tables and counts their seats.
    form.PageControl()->setCurrentWidget(pane);
    EXPECT_TRUE(QTest::qWaitFor([pane] { return pane->isVisible() && pane->StatusPanelText(1) == QStringLiteral("8"); }, 5000))
        << "the status bar counts " << pane->StatusPanelText(1).toStdString() << " seats";
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(form.grab().save(test::ArtifactDir() + QStringLiteral("/server_plan_of_another_user.png")));

    // This version has one table again, but the other one, so Anna's seat has no counterpart in
    // it.
    ASSERT_EQ(putPlan(second), 204);
    form.ServerHost()->PollTick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return room->group()->ChildCount() == 1 && !form.ServerHost()->RESTModule()->FetchBusy(); }, 20000));
    EXPECT_EQ(anna->GetSeat(), nullptr) << "Anna sits on a table that is gone";
    EXPECT_EQ(pane->Room(), room->group());
    form.close();
}

// An event that is not the server's sends nothing, though the window is online: a new guest of
// the new event that the window starts with stays in the window.
TEST_F(ServerChanges, ANewEventSendsNothingToTheServer) {
    TQVMainForm form;
    form.resize(1100, 760);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Offline, a window would send nothing anyway and the test would show nothing.
    ASSERT_TRUE(form.ServerHost()->RESTModule()->ERESTOnline());
    // The baseline is taken once the window is open, so just the writes caused by the following
    // commands count.
    const int writes = Writes();
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("View"), QStringLiteral("Guests")}));
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Guests"), QStringLiteral("New Guest")}));
    ASSERT_EQ(form.Hub()->EventData()->GuestList()->Count(), 1);
    ClickRow(form, form.Hub()->EventData()->GuestList()->GetGuest(0)->GuestName());
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("Guests"), QStringLiteral("State"), QStringLiteral("Cancelled")}));
    EXPECT_EQ(form.Hub()->EventData()->GuestList()->GetGuest(0)->GetGuestState(), csCancelled);
    // There is no event to wait for when nothing should happen, so the window gets a fixed time in
    // which its idle processing could send something.
    QTest::qWait(300);
    // Nothing queued, nothing on its way and, with the next check, nothing arrived since the
    // baseline.
    EXPECT_EQ(form.ServerHost()->RESTModule()->ModifiedQueueCount(), 0);
    EXPECT_FALSE(form.ServerHost()->RESTModule()->PersistModifiedBusy());
    EXPECT_EQ(Writes(), writes);
    EXPECT_TRUE(FServer.Dump(QStringLiteral("Guests")).size() == 2);
}

} // namespace
} // namespace qv
