// The room commands of the main window on an open event: new, remove (asked, No by default),
// rename, export and import of rooms through their submenus and the room tab's menu; more room
// views; the zoom of the room view in front; the seat highlighting; printing the page in front;
// the font of a new room text.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "dialogs/dynamic_prompt.h"
#include "eventdata/event.h"
#include "eventdata/event_database_file.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/filters.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/gp_image_map.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/drag_objects.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "plan/image_object.h"
#include "plan/object_group.h"
#include "plan/room_group.h"
#include "plan/plan_services.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_library.h"
#include "plan/text_object.h"
#include "program_folders.h"
#include "room_page.h"
#include "seated_event_form.h"
#include "shell/two_foundry_font.h"
#include "shell/event_database_link.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"
#include "shell/status_counters.h"
#include "shell/menu_path.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/view_control.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The main window with the room file dialogs answered by the test.
class TRoomFileForm : public TQVMainForm {
public:
    // Every room file dialog gets this path until a test changes it, so an export followed by an
    // import with no change in between reads back the file just written.
    QString NextFile;
    // The file names proposed, oldest first and never cleared. A test that exports first reads
    // value(0), and one that exports in a loop reads last().
    QStringList Proposed;

protected:
    // Overriding the chooser keeps a file dialog from opening and blocking the test. The flag and
    // the first string are ignored, so one answer serves saving and opening alike; only the
    // proposed name is kept for checking.
    QString ChooseRoomFile(bool, const QString&, const QString& proposed) override {
        Proposed.append(proposed);
        return NextFile;
    }
};

// Each test gets its own window with a seated event opened from gala.qve. The room name "Wine &
// Dine" carries an ampersand on purpose: menus must show it doubled as "Wine && Dine", while the
// room itself, the dialogs and the model keep the single one.
class RoomCommands : public test::ProgramFolders {
protected:
    // The order matters: the base class comes first because the event file is placed in FUser, and
    // the language is set before the window is built because the tests find menu entries by their
    // English captions. An ASSERT inside OpenSeatedEvent only leaves that helper, so
    // HasFatalFailure has to stop the set-up here before Pane is read from a window without its
    // event.
    void SetUp() override {
        ProgramFolders::SetUp();
        SetLanguage(QStringLiteral("EN"));
        Form = std::make_unique<TRoomFileForm>();
        test::OpenSeatedEvent(*Form, FUser.filePath(QStringLiteral("gala.qve")), 4, 2, QStringLiteral("Wine & Dine"));
        if (HasFatalFailure()) return;
        Pane = Form->RoomPanes()->TableViews().value(0);
        ASSERT_NE(Pane, nullptr);
    }
    // The window goes before the folders of the base class, as its event file lies in them. Pane
    // points into the window and is not used after this.
    void TearDown() override {
        Form.reset();
        ProgramFolders::TearDown();
    }
    // Looked up anew at each call rather than kept, so it gives the list of the event now open,
    // also after a test has opened another one.
    TRoomList* Rooms() const { return Form->Hub()->EventData()->RoomList(); }
    // Finds the actions of the window by key. Those of a room page, such as REMOVETABLE, are found
    // with Pane->FindPaneAction instead.
    QAction* Action(const char* name) const { return Form->WindowServices()->FindAction(QString::fromLatin1(name)); }
    // Chooses the menu-bar entry at the path, as a planner does.
    bool Choose(const QStringList& path) const { return test::ChooseMenuPath(Form->menuBar(), path); }
    // The entries of a per-room submenu after its update.
    QList<QAction*> Entries(const char* name) const {
        // The submenu is brought into line with the rooms by the update, so reading it without one
        // could give the entries from before a room was added.
        Form->WindowServices()->UpdateActions();
        return Action(name)->menu()->actions();
    }

    // Rooms > New Room, named as the planner types it.
    void AddRoomNamed(const QString& name) const {
        // The script lives only for this call. ValueAnswers holds one list per dialog and each
        // list one string per field, hence the nested list for one dialog with one field. The
        // ASSERTs leave only this helper, so a caller goes on after a failure.
        test::TScriptedPrompts prompts;
        prompts.ValueAnswers = {QStringList{name}};
        const qint32 before = Rooms()->Count();
        ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("New Room")}));
        ASSERT_EQ(Rooms()->Count(), before + 1);
    }

    // The guest dragged onto the seat of the pane's view (at 100%, scrolled to the top left),
    // as the guest list's drag hands him over.
    void DropGuestOnSeat(TQV_Guest* guest, const TQV_Seat* seat) const {
        // At 100% and scrolled to the top left, a point of the plan is the same point of the view,
        // so the middle of the seat can be used as the mouse position without conversion. A seat
        // at X 100 with width 20 is dropped on at x 110.
        Pane->SetEZoomFactor(100);
        QScrollArea* box = Pane->View()->ScrollBox();
        box->horizontalScrollBar()->setValue(0);
        box->verticalScrollBar()->setValue(0);
        const TGPRect r = seat->GetObjectWorldRect();
        const QPoint at(r.X + r.Width / 2, r.Y + r.Height / 2);
        // The events keep only a pointer to this object, so it has to outlive all three. sendEvent
        // handles each one before it returns, which makes an object on the stack enough.
        TGuestDragObject drag(guest);
        // Enter, move and drop come in the order Qt delivers them in a real drag. Sending them
        // straight to the view avoids a QDrag, whose own event loop would wait for a mouse that
        // nobody moves.
        QDragEnterEvent enter(at, kGuestDragActions, &drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Pane->View(), &enter);
        QDragMoveEvent move(at, kGuestDragActions, &drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Pane->View(), &move);
        QDropEvent drop(QPointF(at), kGuestDragActions, &drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Pane->View(), &drop);
    }

    std::unique_ptr<TRoomFileForm> Form;
    // The first room page of the open event, owned by the window. Opening an event again or
    // closing this view makes the pointer stale, so a test that does so must fetch it again or
    // stop using it.
    TTableView* Pane = nullptr;
};

TEST(RoomExportName, TheTextAfterTheLastDotGivesWayToTheRoomExtension) {
    // Only the last dot counts: "a.b.c" loses ".c" and keeps "a.b". A name without a dot just gets
    // the extension, and one that already ends in .qvr does not get it twice. The price is that
    // "Hall 1.2" loses its ".2".
    const std::pair<const char*, const char*> cases[] = {
        {"Hall 1.2", "Hall 1.qvr"}, {"Ballroom", "Ballroom.qvr"}, {"Garden.qvr", "Garden.qvr"}, {"a.b.c", "a.b.qvr"}};
    for (const auto& [name, file] : cases)
        EXPECT_EQ(RoomExportFileName(QString::fromUtf8(name)), QString::fromUtf8(file)) << name;
}

// Rooms > New Room asks the name with the shipped form, preset to the localised "New Room";
// OK adds the room under the name typed and brings its page to the front, Cancel adds none.
TEST_F(RoomCommands, NewRoomAsksItsNameAndGetsItsPage) {
    // Cleared first, so that the EModified check after OK can pass only if adding the room has set
    // the flag.
    Form->Hub()->SetEModified(false);
    // Armed before the menu is used, because the command stays inside the dialog's modal loop
    // until the dialog closes. The function runs within that loop, so each path that fails must
    // reject the form; leaving it open would hang the test. That is why it uses ADD_FAILURE with
    // reject where an ASSERT would merely return.
    auto ran = test::WhenModal<TDynamicPromptForm>([](TDynamicPromptForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("New room"));
        QStringList labels;
        for (QLabel* l : form.findChildren<QLabel*>()) labels.append(l->text());
        EXPECT_TRUE(labels.contains(QStringLiteral("Room name"))) << labels.join(u'|').toStdString();
        QLineEdit* edit = form.Editor(QStringLiteral("QUERYRESULT"));
        if (!edit) {
            ADD_FAILURE() << "no field for the name";
            form.reject();
            return;
        }
        EXPECT_EQ(edit->text(), QStringLiteral("New Room"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Terrace"));
        EXPECT_TRUE(form.grab().save(test::ArtifactDir() + QStringLiteral("/new_room_EN.png")));
        for (QPushButton* b : form.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("OK")) QTest::mouseClick(b, Qt::LeftButton);
        // A form still showing after the click has not accepted the name. It is closed here so
        // that Choose can return and the failure is reported.
        if (form.isVisible()) {
            ADD_FAILURE() << "OK leaves the dialog open";
            form.reject();
        }
    });
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("New Room")}));
    // The flag tells that the dialog really came up. Without this check, a command that added the
    // room without asking would skip all the expectations in the function.
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return *ran; }, 10000));
    ASSERT_EQ(Rooms()->Count(), 2);
    EXPECT_EQ(Rooms()->GetRoom(1)->GetName(), QStringLiteral("Terrace"));
    EXPECT_TRUE(Form->Hub()->EModified());
    // The page is reached through the new room's own first view, so the comparison shows that the
    // page in front belongs to this room and not just that some page changed.
    auto* page = dynamic_cast<TTableView*>(Rooms()->GetRoomGroup(1)->GetView(0));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(Form->PageControl()->currentWidget(), page);

    // Cancel adds nothing; a name of blanks only takes the proposal.
    test::TScriptedPrompts prompts;
    // No answer is scripted yet, which counts as Cancel: the question is recorded and the room
    // count stays at 2.
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("New Room")}));
    ASSERT_EQ(prompts.ValuesAsked.size(), 1);
    EXPECT_EQ(prompts.ValuesAsked[0].formid, QStringLiteral("NEW_ROOM"));
    EXPECT_EQ(Rooms()->Count(), 2);
    prompts.ValueAnswers = {QStringList{QStringLiteral("   ")}};
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("New Room")}));
    ASSERT_EQ(Rooms()->Count(), 3);
    EXPECT_EQ(Rooms()->GetRoom(2)->GetName(), QStringLiteral("New Room"));
}

TEST_F(RoomCommands, SubmenusListEveryRoomWithItsAmpersandShownAndGoOffWithoutRooms) {
    // With a second room the submenus have entries 0 and 1, which shows that they follow the order
    // of the room list.
    AddRoomNamed(QStringLiteral("New Room"));
    const QList<QAction*> entries = Entries("REMOVEROOM_SEL");
    ASSERT_EQ(entries.size(), 2);
    // In a Qt menu text a single ampersand marks the shortcut letter and is not drawn, so a room's
    // own ampersand has to be doubled to be seen.
    EXPECT_EQ(entries[0]->text(), QStringLiteral("Wine && Dine"));
    // Compared as pointers: the submenu holds the room's own action, not a copy with the same
    // text. Triggering FRemoveAction further down is therefore the same as choosing the entry.
    EXPECT_EQ(entries[0], Rooms()->GetRoom(0)->FRemoveAction);
    EXPECT_EQ(Entries("EXPORTROOM_SEL").value(1), Rooms()->GetRoom(1)->FExportAction);
    EXPECT_TRUE(Action("REMOVEROOM_SEL")->isEnabled());

    // Removing is asked with No as the default; No keeps the room.
    test::TScriptedPrompts prompts;
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("Delete Room"), QStringLiteral("New Room")}));
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("CONFIRM_ROOM_DELETE"));
    EXPECT_EQ(prompts.Asked[0].defaultButton, mbNo);
    EXPECT_EQ(Rooms()->Count(), 2);
    // One answer for each of the two removals, used in order. The room at index 1 goes first, so
    // index 0 still means the other room afterwards.
    prompts.Answers = {mrYes, mrYes};
    Rooms()->GetRoom(1)->FRemoveAction->trigger();
    Rooms()->GetRoom(0)->FRemoveAction->trigger();
    EXPECT_EQ(Rooms()->Count(), 0);
    Form->WindowServices()->UpdateActions();
    for (const char* name : {"REMOVEROOM_SEL", "RENAMEROOM_SEL", "EDITROOM_SEL", "EXPORTROOM_SEL"})
        EXPECT_FALSE(Action(name)->isEnabled()) << name;
    // Without rooms the entry is greyed but not hidden, so the Rooms menu keeps its shape.
    EXPECT_TRUE(Action("EXPORTROOM_SEL")->isVisible());
}

TEST_F(RoomCommands, TabMenuCommandsActOnTheTabsRoomAndNameIt) {
    // The context view is static and so shared by all windows and tests; it is cleared here rather
    // than taken to be empty.
    TTableView::SetLastContextView(nullptr);
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(Action("REMOVEROOM")->isEnabled());
    EXPECT_FALSE(Action("EXPORTROOM")->isEnabled());
    // This has the effect of a right click on the room's tab: the commands without _SEL in their
    // key act on the room of this view. They are switched on and captioned only by the
    // UpdateActions that follows.
    TTableView::SetLastContextView(Pane);
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(Action("REMOVEROOM")->isEnabled());
    // The first ampersand marks D as the shortcut letter, and the doubled one is the single
    // ampersand of the room's name.
    EXPECT_EQ(Action("REMOVEROOM")->text(), QStringLiteral("&Delete Room Wine && Dine"));

    test::TScriptedPrompts prompts;
    prompts.ValueAnswers = {QStringList{QStringLiteral("Terrace")}};
    Form->Hub()->SetEModified(false);
    Action("RENAMEROOM")->trigger();
    ASSERT_EQ(prompts.ValuesAsked.size(), 1);
    EXPECT_EQ(prompts.ValuesAsked[0].formid, QStringLiteral("RENAME_ROOM"));
    EXPECT_EQ(prompts.ValuesAsked[0].values, QStringList{QStringLiteral("Wine & Dine")});
    EXPECT_EQ(Rooms()->GetRoom(0)->GetName(), QStringLiteral("Terrace"));
    EXPECT_TRUE(Form->Hub()->EModified());
    // The tab text may hold ampersands for a shortcut letter or doubled ones, so all of them are
    // dropped before the names are compared.
    EXPECT_EQ(Form->PageControl()->tabText(Form->PageControl()->indexOf(Pane)).remove(u'&'),
              QStringLiteral("Terrace"));
    // Cancel renames nothing.
    Action("RENAMEROOM")->trigger();
    // The single scripted answer was used up by the first rename, so the second question counts as
    // cancelled.
    EXPECT_EQ(Rooms()->GetRoom(0)->GetName(), QStringLiteral("Terrace"));

    // Removing clears the tab's room from the context.
    prompts.Answers = {mrYes};
    Action("REMOVEROOM")->trigger();
    EXPECT_EQ(Rooms()->Count(), 0);
    // The view went with its room. A context view left in place would point to a deleted page at
    // the next update of the actions.
    EXPECT_EQ(TTableView::LastContextView(), nullptr);
}

// Rooms > Rename Room asks with the shipped form: its title and label, never the form's key,
// preset to the room's name; OK renames the room.
TEST_F(RoomCommands, RenameRoomAsksWithTheShippedForm) {
    // Armed before the menu command for the same reason as in the New Room test: the command
    // returns only once this function has closed the dialog.
    auto ran = test::WhenModal<TDynamicPromptForm>([](TDynamicPromptForm& form) {
        EXPECT_EQ(form.windowTitle(), QStringLiteral("Rename room"));
        QStringList labels;
        for (QLabel* l : form.findChildren<QLabel*>()) labels.append(l->text());
        EXPECT_TRUE(labels.contains(QStringLiteral("Room name"))) << labels.join(u'|').toStdString();
        QLineEdit* edit = form.Editor(QStringLiteral("QUERYRESULT"));
        if (!edit) {
            ADD_FAILURE() << "no field for the name";
            form.reject();
            return;
        }
        EXPECT_EQ(edit->text(), QStringLiteral("Wine & Dine"));
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("Terrace"));
        EXPECT_TRUE(form.grab().save(test::ArtifactDir() + QStringLiteral("/rename_room_EN.png")));
        // The button is looked up before it is clicked, so a missing OK button is told apart from
        // one that does not close the dialog. Either way the form is rejected and the command can
        // return.
        QPushButton* ok = nullptr;
        for (QPushButton* b : form.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("OK")) ok = b;
        if (!ok) {
            ADD_FAILURE() << "no OK button";
            form.reject();
            return;
        }
        QTest::mouseClick(ok, Qt::LeftButton);
        if (form.isVisible()) {
            ADD_FAILURE() << "OK leaves the dialog open";
            form.reject();
        }
    });
    // The last step is the entry's text as the menu holds it, with the ampersand doubled; the
    // dialog above shows the plain name.
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("Rename Room"), QStringLiteral("Wine && Dine")}));
    ASSERT_TRUE(QTest::qWaitFor([&ran] { return *ran; }, 10000));
    EXPECT_EQ(Rooms()->GetRoom(0)->GetName(), QStringLiteral("Terrace"));
}

// Context menu > Seat number… on a seat asks with the shipped form, in the program's language,
// preset to the seat's own number; OK gives the seat the number typed, blanks take it away.
TEST_F(RoomCommands, SeatNumberDialogFromTheContextMenu) {
    // The second case builds on the first, so the order must stay: "A7" typed in English is the
    // preset expected in German, and the blanks then take it away. A null language means no
    // switch, as SetUp has already chosen English.
    const struct {
        const char *lang, *language, *entry, *title, *preset, *typed;
        bool numbered;
    } cases[] = {{"EN", nullptr, "Seat number", "Seat number", "", "A7", true},
                 {"DE", "German", "Platznummer", "Platznummer", "A7", "   ", false}};
    // Null until the first case has found a seat; from then on only that same seat is accepted,
    // because the German case checks the number the English one gave it.
    TQV_Seat* seat = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        if (c.language) {
            ASSERT_TRUE(Choose({QStringLiteral("Options"), QStringLiteral("Language"), QString::fromLatin1(c.language)}));
        }
        ASSERT_EQ(GetLanguage(), QString::fromLatin1(c.lang));
        TQV_ViewControl* view = Pane->View();
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
        // The first seat of the plan that the view shows.
        QPoint at;
        // Probes the view in steps of 4 pixels from (5, 5), row by row. Both loops end as soon as
        // the point is set: a hit at (5, 5) gives (7, 7), and no hit can give (0, 0), which is
        // what isNull tests for. The 2 pixels move the click off the seat's edge, and the check
        // below makes sure the point is still on the seat.
        for (int y = 5; y < view->height() && at.isNull(); y += 4)
            for (int x = 5; x < view->width() && at.isNull(); x += 4)
                if (auto* s = dynamic_cast<TQV_Seat*>(view->getObjectAt({x, y})); s && (!seat || s == seat)) {
                    seat = s;
                    at = {x + 2, y + 2};
                }
        ASSERT_NE(seat, nullptr);
        ASSERT_EQ(view->getObjectAt(at), seat);

        // A right click: the button, then the context menu request the window system sends.
        QTest::mouseClick(view, Qt::RightButton, {}, at);
        QContextMenuEvent request(QContextMenuEvent::Mouse, at, view->mapToGlobal(at));
        QApplication::sendEvent(view, &request);
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&menu] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        }));
        QAction* entry = test::FindMenuEntry(menu->actions(), QString::fromUtf8(c.entry));
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        // The function holds the case by reference, which is sound because the wait for ran ends
        // within the same turn of the loop. It is armed before the click on the entry, as the
        // dialog may open during that click.
        auto ran = test::WhenModal<TDynamicPromptForm>([&c](TDynamicPromptForm& form) {
            EXPECT_EQ(form.windowTitle(), QString::fromUtf8(c.title));
            QStringList labels;
            for (QLabel* l : form.findChildren<QLabel*>()) labels.append(l->text());
            EXPECT_TRUE(labels.contains(QString::fromUtf8(c.title))) << labels.join(u'|').toStdString();
            QLineEdit* edit = form.Editor(QStringLiteral("QUERYRESULT"));
            if (!edit) {
                ADD_FAILURE() << "no field for the number";
                form.reject();
                return;
            }
            EXPECT_EQ(edit->text(), QString::fromUtf8(c.preset));
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(c.typed));
            EXPECT_TRUE(form.grab().save(test::ArtifactDir() + QStringLiteral("/seat_number_%1.png").arg(QString::fromLatin1(c.lang))));
            QPushButton* ok = nullptr;
            for (QPushButton* b : form.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("OK")) ok = b;
            if (!ok) {
                ADD_FAILURE() << "no OK button";
                form.reject();
                return;
            }
            QTest::mouseClick(ok, Qt::LeftButton);
            if (form.isVisible()) {
                ADD_FAILURE() << "OK leaves the dialog open";
                form.reject();
            }
        });
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        ASSERT_TRUE(QTest::qWaitFor([&ran] { return *ran; }, 10000));
        // The flag and the text have to agree: after "A7" the flag is set and the text is "A7";
        // after three blanks the flag is gone and the text is empty, not three blanks.
        EXPECT_EQ(seat->SeatFlags().Contains(sfExplicitNumber), c.numbered);
        EXPECT_EQ(seat->ExplicitID(), c.numbered ? QString::fromUtf8(c.typed) : QString());
    }
    // The menus are German by now, so the way back to English is given in German captions.
    ASSERT_TRUE(Choose({QStringLiteral("Optionen"), QStringLiteral("Sprache"), QStringLiteral("Englisch")}));
}

TEST_F(RoomCommands, ExportedRoomImportsAsASecondRoomAndBadFilesAddNothing) {
    test::TScriptedPrompts prompts;
    // The name is set directly on the room's group, without the rename dialog. Its dot makes the
    // proposed file name differ from the room's name.
    Rooms()->GetRoom(0)->group()->SetObjectName(QStringLiteral("Hall 1.2"));
    const QString file = FUser.filePath(QStringLiteral("hall.qvr"));
    Form->NextFile = file;
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("Export Room"), QStringLiteral("Hall 1.2")}));
    EXPECT_EQ(Form->Proposed.value(0), QStringLiteral("Hall 1.qvr"));
    ASSERT_TRUE(QFile::exists(file));
    // The export remembers the folder of the chosen file, without the file name.
    EXPECT_EQ(Form->Hub()->SystemData()->GetField(QStringLiteral("QVR_DATADIR")), FUser.path());

    // NextFile still holds the exported file, so this reads the room back next to its original.
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("Import Room")}));
    ASSERT_EQ(Rooms()->Count(), 2);
    TQV_SeatList original, imported;
    Rooms()->GetRoomGroup(0)->GetSeats(original);
    Rooms()->GetRoomGroup(1)->GetSeats(imported);
    EXPECT_EQ(imported.size(), original.size());
    // Both rooms come from the same data, so the imported one needs an identity of its own to be
    // told apart from the first.
    EXPECT_NE(Rooms()->GetRoom(1)->GetEGUID(), Rooms()->GetRoom(0)->GetEGUID());
    EXPECT_NE(Rooms()->GetRoomGroup(1)->GetView(0), nullptr);
    // Neither the export nor the import has asked or reported anything, so the message of the next
    // import is number 0.
    EXPECT_TRUE(prompts.Asked.isEmpty());

    // A hostile file, an export over a read-only file: refused with a message, nothing lost.
    const QString junk = FUser.filePath(QStringLiteral("junk.qvr"));
    // Broken in several ways at once: a negative width, tags that never close and a byte that is
    // not valid UTF-8.
    test::WriteFile(junk, QByteArrayLiteral("<room><plan width=\"-5\"><<<\x01\xff"));
    Form->NextFile = junk;
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("Import Room")}));
    EXPECT_EQ(Rooms()->Count(), 2);
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("ROOM_IMPORT_FAILED"));

    // A file that cannot be written (its folder is a file): refused, and no file is touched.
    const QByteArray before = test::ReadAll(file);
    // A path below an ordinary file cannot be created by any user. A folder without write
    // permission would not do, since an administrator account may write there all the same.
    Form->NextFile = file + QStringLiteral("/inner.qvr");
    // Called directly rather than through the menu, because the test needs the returned false.
    EXPECT_FALSE(Form->RoomCommands()->ExportRoomToFile(Rooms()->GetRoom(1)));
    ASSERT_EQ(prompts.Asked.size(), 2);
    EXPECT_EQ(prompts.Asked[1].key, QStringLiteral("ROOM_EXPORT_FAILED"));
    EXPECT_EQ(test::ReadAll(file), before);
}

// A room file whose object stands beyond the integer range, or at a position that is no whole
// number, was taken in with the object at the room's edge. Rooms > Import Room refuses it,
// naming the object and the value, and adds no room; the same room with the object inside the
// range comes in with it where it stands.
TEST_F(RoomCommands, ARoomFileWithAPositionBeyondTheRangeIsRefusedNamingIt) {
    test::TScriptedPrompts prompts;
    const qint32 rooms = Rooms()->Count();
    const QString file = FUser.filePath(QStringLiteral("far.qvr"));
    // Builds the smallest room with one picture and puts the text of left in as it stands. Passing
    // text and not a number lets a case hold values that no qint32 can.
    const auto hall = [](const char* left) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<room description=\"Far\"><group width=\"600\" "
               "height=\"600\"><picture left=\"" + QByteArray(left) + "\" top=\"10\" width=\"40\" height=\"40\" "
               "filename=\"none.png\"/></group></room>\n";
    };
    // The limits are those of a qint32, which ends at 2147483647, but the lowest value,
    // -2147483648, is refused too. The spelling decides the reason: 10000000000 is a whole number
    // out of range, while 1e10, the same amount, is not taken as a whole number at all. An empty
    // value counts as no number.
    const std::pair<const char*, const char*> cases[] = {
        {"2147483648", "is out of range"}, {"10000000000", "is out of range"}, {"-2147483648", "is out of range"},
        {"1e10", "is not a whole number"}, {"2.5e9", "is not a whole number"}, {"", "is not a whole number"}};
    for (const auto& [left, why] : cases) {
        SCOPED_TRACE(left);
        test::WriteFile(file, hall(left));
        Form->NextFile = file;
        // Emptied for each case, so that a size of 1 below means one message for this file and
        // index 0 is that message.
        prompts.Asked.clear();
        ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("Import Room")}));
        EXPECT_EQ(Rooms()->Count(), rooms);
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("ROOM_IMPORT_FAILED"));
        // For the value 1e10 the message must contain: <picture> left="1e10" is not a whole
        // number. Quoting the value as written lets the planner find it in the file.
        EXPECT_TRUE(prompts.Asked[0].text.contains(
            QStringLiteral("<picture> left=\"%1\" %2").arg(QLatin1String(left), QLatin1String(why))))
            << prompts.Asked[0].text.toStdString();
        EXPECT_EQ(test::ReadAll(file), hall(left));
    }
    // This lies 647 below the highest qint32. With its width of 40 the picture ends at 2147483040,
    // so its right edge still fits as well. The file none.png does not exist, yet no message is
    // expected: a missing picture does not stop the import.
    test::WriteFile(file, hall("2147483000"));
    prompts.Asked.clear();
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("Import Room")}));
    ASSERT_EQ(Rooms()->Count(), rooms + 1);
    EXPECT_TRUE(prompts.Asked.isEmpty());
    // The number of rooms before the import is the index of the one added by it.
    const TQV_Group* far = Rooms()->GetRoomGroup(rooms);
    ASSERT_EQ(far->GetChildCount(), 1);
    EXPECT_EQ(far->GetChild(0)->ERect().X, 2147483000);
}

TEST_F(RoomCommands, RoomNamesOfThreeHundredCharactersOrWithSlashesExport) {
    // With 300 characters the name is longer than the 255 that common file systems allow, and the
    // slash of the other name cannot stand in a file name at all. The proposal still carries both
    // names unchanged; the export works because it writes to the path chosen and not to the
    // proposed one.
    const QString longName = QString(300, u'W');
    for (const QString& name : {longName, QStringLiteral("Hall A/B")}) {
        Rooms()->GetRoom(0)->group()->SetObjectName(name);
        Form->NextFile = FUser.filePath(QStringLiteral("room.qvr"));
        // The file of the round before is removed, so each export has to create its own.
        QFile::remove(Form->NextFile);
        EXPECT_TRUE(Form->RoomCommands()->ExportRoomToFile(Rooms()->GetRoom(0))) << name.left(10).toStdString();
        EXPECT_EQ(Form->Proposed.last(), name + QStringLiteral(".qvr"));
    }
}

TEST_F(RoomCommands, ZoomStepSetsTheCaptionAndTheZoomOfTheViewInFront) {
    Form->PageControl()->setCurrentWidget(Pane);
    // The submenu is captioned with the zoom in force, so the path starts at "100%". After the
    // step the same entry must read "75%", and a path used later would have to start there.
    ASSERT_TRUE(Choose({QStringLiteral("View"), QStringLiteral("100%"), QStringLiteral("75%")}));
    Form->WindowServices()->UpdateActions();
    EXPECT_EQ(Action("ZOOM")->text(), QStringLiteral("75%"));
    EXPECT_EQ(Pane->ZoomFactor(), 75);
    EXPECT_TRUE(Action("VIEW_ZOOM_75")->isChecked());
    EXPECT_FALSE(Action("VIEW_ZOOM_100")->isChecked());
}

TEST_F(RoomCommands, MoreRoomViewsComeAndGoButTheLastStays) {
    Form->WindowServices()->UpdateActions();
    // A room with a single view must keep it, so the command is off until a second one exists.
    EXPECT_FALSE(Action("REMOVEROOMVIEW")->isEnabled());
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("New Room View")}));
    ASSERT_EQ(Form->RoomPanes()->TableViews().size(), 2);
    TTableView* second = Form->RoomPanes()->TableViews().last();
    // The new page shows the room that was already there; no room is added.
    EXPECT_EQ(second->Room(), Rooms()->GetRoomGroup(0));
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(Action("REMOVEROOMVIEW")->isEnabled());
    // This command takes the view of the last context menu, whereas Close Room View in the next
    // test takes the page in front.
    TTableView::SetLastContextView(second);
    Action("REMOVEROOMVIEW")->trigger();
    EXPECT_EQ(Form->RoomPanes()->TableViews().size(), 1);
    EXPECT_EQ(Pane->Room(), Rooms()->GetRoomGroup(0));
}

// Rooms > Close Room View closes the room view in front, not the one right-clicked before.
TEST_F(RoomCommands, CloseRoomViewClosesTheViewInFront) {
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("New Room View")}));
    ASSERT_EQ(Form->RoomPanes()->TableViews().size(), 2);
    TTableView* second = Form->RoomPanes()->TableViews().last();
    ASSERT_EQ(Form->PageControl()->currentWidget(), second);
    // A right click in the second view, then the planner goes back to the first page.
    const QPoint at(5, 5);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, second->View()->mapToGlobal(at));
    QApplication::sendEvent(second->View(), &request);
    // An open context menu would take the next mouse click for itself, and the tab would not be
    // changed.
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    // From here the view right-clicked last and the page in front are meant to differ; if both
    // were the same, the test could not show which of them the command closes.
    ASSERT_EQ(TTableView::LastContextView(), second);
    QTabBar* tabs = Form->PageControl()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(Form->PageControl()->indexOf(Pane)).center());
    ASSERT_EQ(Form->PageControl()->currentWidget(), Pane);
    ASSERT_TRUE(Choose({QStringLiteral("Rooms"), QStringLiteral("Close Room View")}));
    ASSERT_EQ(Form->RoomPanes()->TableViews().size(), 1);
    // The page Pane pointed to is the one closed, so only the second view may be used from here
    // on.
    EXPECT_EQ(Form->RoomPanes()->TableViews().first(), second);
}

// View > Seat highlighting is a submenu of the highlighting filters; its caption names the one
// in force.
TEST_F(RoomCommands, SeatHighlightingSubmenuOfTheViewMenuChoosesTheFilter) {
    TQV_Guest* seated = Form->Hub()->EventData()->GuestList()->GetGuest(0);
    // With his seat taken away the guest falls outside "occupied seats", so his state shows which
    // filter is in force.
    seated->Unseat();
    ASSERT_TRUE(Choose({QStringLiteral("View"), QStringLiteral("Show all seats"), QStringLiteral("Highlight occupied seats")}));
    EXPECT_TRUE(Action("ROOMFILTER_OCCUPIED")->isChecked());
    EXPECT_EQ(seated->FFilterState, fsUnselected);
    // The submenu took the name of the filter just chosen, so the way back starts from the new
    // caption. Without a filter everyone counts as selected, also a guest without a seat.
    ASSERT_TRUE(Choose({QStringLiteral("View"), QStringLiteral("Highlight occupied seats"), QStringLiteral("Show all seats")}));
    EXPECT_TRUE(Action("ROOMFILTER_NOFILTER")->isChecked());
    EXPECT_EQ(seated->FFilterState, fsSelected);
}

// A guest seated by hand under "Highlight occupied seats" is highlighted at once, as after
// choosing the highlighting again.
TEST_F(RoomCommands, SeatHighlightingFollowsASeatingByHand) {
    Form->RoomPanes()->SetViewMode(vmGuestMode);
    TQV_Guest* guest = Form->Hub()->EventData()->GuestList()->GetGuest(0);
    // Kept before the guest is unseated, as he no longer knows his seat afterwards.
    TQV_Seat* seat = guest->GetSeat();
    ASSERT_NE(seat, nullptr);
    guest->Unseat();
    ASSERT_TRUE(Choose({QStringLiteral("View"), QStringLiteral("Show all seats"), QStringLiteral("Highlight occupied seats")}));
    // Makes sure that the guest starts out unhighlighted; otherwise the last check would pass
    // without the drop having done anything.
    ASSERT_EQ(guest->FFilterState, fsUnselected);
    DropGuestOnSeat(guest, seat);
    ASSERT_EQ(guest->GetSeat(), seat);
    // Waited for rather than read at once, so the highlighting may also be brought up to date by
    // the event loop after the drop has returned.
    EXPECT_TRUE(QTest::qWaitFor([guest] { return guest->FFilterState == fsSelected; })) << "the seated guest is not highlighted";
}

// The first table dropped into a new room lands where it was dropped.
TEST_F(RoomCommands, FirstTableDroppedIntoANewRoomLandsWhereDropped) {
    AddRoomNamed(QStringLiteral("Terrace"));
    TQV_Group* room = Rooms()->GetRoomGroup(1);
    auto* page = dynamic_cast<TTableView*>(room->GetView(0));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Choose({QStringLiteral("View"), QStringLiteral("Room Design Mode")}));
    ASSERT_EQ(page->ViewMode(), vmRoomDesigner);
    // At 100% the drop point in pixels can be compared with positions in the plan.
    page->SetEZoomFactor(100);
    TQV_ViewControl* view = page->View();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
    // Each kind of the library's tables, as the library's drag hands it over: grabbed at its
    // middle.
    ASSERT_NE(TableLibrary, nullptr);
    ASSERT_GT(TableLibrary->Count(), 0);
    TQV_Object* templ = TableLibrary->GetObject(0);
    // The library hands a table over by its middle, so half its size is added to the corner
    // wanted. A table 100 wide is dropped at x 290 to have its left edge at 240.
    ASSERT_TRUE(test::DropLibraryEntry(view, templ, QPoint(240 + templ->EWidth() / 2, 180 + templ->EHeight() / 2)));
    ASSERT_EQ(room->ChildCount(), 1);
    const TGPRect r = room->GetChild(0)->GetObjectWorldRect();
    // A difference of up to 30 is accepted. A table put at the corner of the plan instead would
    // miss by 240 and 180.
    EXPECT_NEAR(r.X, 240, 30) << templ->GetObjectName().toStdString();
    EXPECT_NEAR(r.Y, 180, 30);
}

// The seated counter of the status bar follows each guest seated by hand at once.
TEST_F(RoomCommands, SeatedCounterFollowsEverySeating) {
    Form->RoomPanes()->SetViewMode(vmGuestMode);
    TQVStatusCounters* counters = Form->Layout()->Counters();
    ASSERT_NE(counters, nullptr);
    TGuestList* guests = Form->Hub()->EventData()->GuestList();
    // Runs parallel to the guest list: freed[i] is the seat guest i had, or null if he had none.
    // The loop further down checks the first five before using them.
    QList<TQV_Seat*> freed;
    for (qint32 i = 0; i < guests->Count(); ++i) {
        freed.append(guests->GetGuest(i)->GetSeat());
        guests->GetGuest(i)->Unseat();
    }
    Form->WindowServices()->UpdateActions();
    // Entry 5 holds the number of seated guests. It has to be 0 here for the comparison with i + 1
    // to mean anything.
    ASSERT_EQ(counters->Counts()[5], 0);
    for (qint32 i = 0; i < 5; ++i) {
        TQV_Seat* seat = freed[i];
        ASSERT_NE(seat, nullptr);
        DropGuestOnSeat(guests->GetGuest(i), seat);
        ASSERT_EQ(guests->GetGuest(i)->GetSeat(), seat) << i;
        // Only the event loop gets a turn here. UpdateActions is deliberately not called again,
        // since the counter has to follow the drop without it. The failure text adds the model's
        // own count, which tells a late display from a seating that was not counted.
        QApplication::processEvents();
        EXPECT_EQ(counters->Counts()[5], i + 1) << "model " << Form->Hub()->EventData()->SeatedCount();
    }
}

// A text placed in the room designer keeps the font the planner picked by its family name, also
// where two foundries make the family (the font database lists it as "Liberation Serif [1ASC]"
// and "Liberation Serif [QVTS]"): the room reads the same on another computer.
TEST_F(RoomCommands, ANewTextKeepsItsFontByTheFamilyName) {
    // Declared before the text dialog is opened and kept to the end of the test, so that both
    // foundries are there while the families are listed and the text is made.
    test::TTwoFoundryFont font;
    if (!font.Ready()) GTEST_SKIP() << "the font Liberation Serif is not installed";
    AddRoomNamed(QStringLiteral("Terrace"));
    TQV_Group* room = Rooms()->GetRoomGroup(1);
    auto* page = dynamic_cast<TTableView*>(room->GetView(0));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Choose({QStringLiteral("View"), QStringLiteral("Room Design Mode")}));
    TQV_ViewControl* view = page->View();
    ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
    QWidget* textTool = test::ToolbarButton(page, page->FindPaneAction(QStringLiteral("TOOL_TEXTOBJECT")));
    ASSERT_NE(textTool, nullptr) << "the room designer shows no text tool";
    QTest::mouseClick(textTool, Qt::LeftButton);
    QStringList offered;
    // Armed before the click on the plan, as that click opens the text dialog. The families
    // offered are written to the list during the click, so the list has to be declared ahead of
    // it.
    test::PickFamilyInNextTextDialog(page, &offered, QStringLiteral("Bar"));
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(120, 100));
    QApplication::processEvents();
    ASSERT_EQ(room->ChildCount(), 1);
    auto* text = dynamic_cast<TQV_TextObject*>(room->GetChild(0));
    ASSERT_NE(text, nullptr);
    // Exactly one entry is expected: the bare family, not one entry for each foundry with its name
    // in brackets. The text object must then store that same bare name.
    EXPECT_EQ(offered, QStringList{test::TTwoFoundryFont::Family()});
    EXPECT_EQ(text->EFontName(), test::TTwoFoundryFont::Family());
}

// Grouping two tables in the designer (clicked, Shift-clicked, then Group in the context menu)
// asks whether they are one table, unless the setting answers: 1 always, 2 never. A ticked "Do
// not ask again" keeps the answer in the setting.
TEST_F(RoomCommands, GroupingTablesAsksWhetherTheyAreOneTable) {
    // The "to all" answers carry the tick: mrYesToAll turns the setting into 1 and mrNoToAll into
    // 2, while a plain yes or no leaves it at 0. An empty setting behaves like 0 and asks.
    const struct {
        const char* setting;
        int answer; // 0: none asked
        bool asTable;
        const char* settingAfter;
    } cases[] = {{"0", mrYes, true, "0"},         {"0", mrNo, false, "0"},
                 {"", mrYesToAll, true, "1"},     {"0", mrNoToAll, false, "2"},
                 {"1", 0, true, "1"},             {"2", 0, false, "2"}};
    const QString field = QStringLiteral("SYS_CREATETABLEGROUPS");
    const QString file = FUser.filePath(QStringLiteral("gala.qve"));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.answer));
        // The grouping of the round before has changed the event. With the flag cleared, opening
        // the file again has no changes to ask about, and as the test never saves, each round
        // starts with the same ungrouped tables.
        Form->Hub()->SetEModified(false);
        ASSERT_TRUE(Form->OpenEventFile(file));
        // Opening the event again replaces its pages, so the pointer from SetUp or from the round
        // before must not be used any longer.
        Pane = Form->RoomPanes()->TableViews().value(0);
        Form->PageControl()->setCurrentWidget(Pane);
        Form->RoomPanes()->SetViewMode(vmRoomDesigner);
        Pane->SetEZoomFactor(100);
        TQV_ViewControl* view = Pane->View();
        ASSERT_TRUE(QTest::qWaitFor([view] { return view->isVisible(); }));
        Form->Hub()->SystemData()->SetField(field, QString::fromLatin1(c.setting));
        TQV_Group* room = Pane->Room();
        ASSERT_GE(room->ChildCount(), 2);
        QList<QPoint> middles;
        for (int i = 0; i < 2; ++i) {
            const TGPPointF mid = room->GetChild(i)->GetCenterPt();
            // Turns the middle of the table from plan units into pixels of the view. The check
            // that follows makes sure the click meets the table itself and not a seat or another
            // object lying over it.
            const TPoint px = view->ViewToScreen(TPoint{qint32(mid.X), qint32(mid.Y)});
            middles.append({px.X, px.Y});
            ASSERT_EQ(view->getObjectAt(middles[i]), room->GetChild(i));
        }
        const qint32 children = room->ChildCount();
        QTest::mouseClick(view, Qt::LeftButton, {}, middles[0]);
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, middles[1]);
        ASSERT_EQ(view->Selection().size(), 2);
        // Made anew in each round, so the number of questions counts this grouping alone. For the
        // answer 0 nothing is scripted, because no question may come.
        test::TScriptedPrompts prompts;
        if (c.answer) prompts.Answers = {c.answer};
        QTest::mouseClick(view, Qt::RightButton, {}, middles[1]);
        QContextMenuEvent request(QContextMenuEvent::Mouse, middles[1], view->mapToGlobal(middles[1]));
        QApplication::sendEvent(view, &request);
        QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QAction* group = test::FindMenuEntry(menu->actions(), QStringLiteral("Group"));
        ASSERT_TRUE(group && group->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(group).center());
        // Two tables leave the room and one group takes their place, so the count falls by one.
        // The new group is left selected, which is how it is found below.
        ASSERT_EQ(room->ChildCount(), children - 1);
        auto* made = dynamic_cast<TQV_ObjectGroup*>(view->Selection().value(0));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->ETableGroup(), c.asTable);
        EXPECT_EQ(prompts.Asked.size(), c.answer ? 1 : 0);
        if (!prompts.Asked.isEmpty()) {
            EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("GROUPASTABLE"));
        }
        EXPECT_EQ(Form->Hub()->SystemData()->GetField(field), QString::fromLatin1(c.settingAfter));
    }
}

TEST_F(RoomCommands, SeatHighlightingMarksTheGuestsOfTheChosenFilter) {
    TQV_Guest* seated = Form->Hub()->EventData()->GuestList()->GetGuest(0);
    ASSERT_NE(seated->GetSeat(), nullptr);
    seated->Unseat();
    // This guest keeps his seat. Together with the one just unseated he shows both sides of the
    // filter: one selected, one not.
    TQV_Guest* other = Form->Hub()->EventData()->GuestList()->GetGuest(1);
    ASSERT_NE(other->GetSeat(), nullptr);
    QAction* occupied = Action("ROOMFILTER_OCCUPIED");
    ASSERT_NE(occupied, nullptr);
    occupied->trigger();
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(occupied->isChecked());
    EXPECT_FALSE(Action("ROOMFILTER_NOFILTER")->isChecked());
    EXPECT_EQ(other->FFilterState, fsSelected);
    EXPECT_EQ(seated->FFilterState, fsUnselected);
    // Compared with the localised caption of the filter's own action, so the submenu must carry
    // the same words as the entry chosen.
    EXPECT_EQ(Action("ROOMVIEW_SHOWFILTER")->text(), LocalizeString(QStringLiteral("ACTION_CAPTIONS"),
                                                                    QStringLiteral("ROOMFILTER_OCCUPIED"), {}));
    Form->RoomPanes()->ResetRoomFilter();
    Form->RoomPanes()->ApplyRoomFilter();
    EXPECT_EQ(seated->FFilterState, fsSelected);
}

TEST_F(RoomCommands, TableCommandsOfTheContextMenuActOnTablesOnly) {
    TQV_Group* room = Pane->Room();
    auto* table = dynamic_cast<TQV_Table*>(room->GetChild(0));
    ASSERT_NE(table, nullptr);
    TQV_SeatList seats;
    table->GetSeats(seats);
    TQV_Guest* guest = seats.first()->GetGuest();
    ASSERT_NE(guest, nullptr);
    const qint32 children = room->ChildCount();
    // On a chair neither mirroring nor removing does anything.
    Pane->View()->SetContextMenuObject(seats.first());
    // The actions are switched on or off for the context object set just before, so an update has
    // to follow each change of that object.
    Pane->UpdatePaneActions();
    const TGPRect before = table->ERect();
    for (const char* name : {"MIRROR_H", "REMOVETABLE"}) {
        QAction* a = Pane->FindPaneAction(QString::fromLatin1(name));
        ASSERT_NE(a, nullptr) << name;
        EXPECT_FALSE(a->isEnabled()) << name;
        // Triggered although it is off: the checks after the loop show that the table has neither
        // moved nor gone and that the guest still sits.
        a->trigger();
    }
    EXPECT_EQ(room->ChildCount(), children);
    EXPECT_EQ(table->ERect(), before);
    EXPECT_EQ(guest->GetSeat(), seats.first());

    Pane->View()->SetContextMenuObject(table);
    Pane->UpdatePaneActions();
    Pane->FindPaneAction(QStringLiteral("REMOVETABLE"))->trigger();
    EXPECT_EQ(room->ChildCount(), children - 1);
    // Removing the table frees its guests but does not delete them. The context object is cleared
    // too, as it would otherwise point to the removed table.
    EXPECT_EQ(guest->GetSeat(), nullptr);
    EXPECT_EQ(Pane->View()->ContextMenuObject(), nullptr);
}

TEST_F(RoomCommands, PrintFollowsThePageInFrontAndSetupIsAlwaysThere) {
    Form->PageControl()->setCurrentWidget(Pane);
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(Action("PRINT")->isEnabled());
    EXPECT_TRUE(Action("PRINT_CONFIG")->isEnabled());
    // While a print is running the command is off, so a second one cannot be started on top of it.
    Form->RoomCommands()->SetPrinting(true);
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(Action("PRINT")->isEnabled());
    Form->RoomCommands()->SetPrinting(false);
    EXPECT_FALSE(Form->RoomCommands()->IsPrinting());

    TGenericDataSet selection;
    QAction* validate = Action("EVENTSEL_VALIDATE");
    // The action carries only the address of the data set, which lives on this test's stack. The
    // data must therefore be taken away again before the test ends, or a later update would read a
    // data set that is gone.
    validate->setData(QVariant::fromValue(static_cast<void*>(&selection)));
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(validate->isEnabled());
    // Without the field the command was off; a name with blanks around it is enough to switch it
    // on.
    selection.SetField(QStringLiteral("SELECTED_EVENT"), QStringLiteral(" Gala "));
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(validate->isEnabled());
    validate->setData({});
}

TEST_F(RoomCommands, PicturesOfAnEventDatabaseAreKeptInsideIt) {
    const QString picture = FUser.filePath(QStringLiteral("stage.png"));
    ASSERT_TRUE(test::SolidImage(40, 30, qRgb(200, 40, 40)).save(picture));
    const QString database = FUser.filePath(QStringLiteral("gala.qvex"));
    SaveDatabaseEvent(database, QByteArrayLiteral("<event/>"));
    // The format flag and the file name are set by hand, which makes the hub treat the event as
    // kept in this database without opening it.
    Form->Hub()->FExtendedFormat = true;
    Form->Hub()->SetLoadedEventFileName(database);

    // This first load does two things: it returns the picture and puts it into the database. The
    // check of binfiles below finds it under its full path.
    EXPECT_EQ(Form->GuestWindows()->LoadImage(picture, QStringLiteral("objects")).size(), QSize(40, 30));
    {
        // The block closes the test's own access to the database before the window reads from it
        // again.
        TDBEventFile db;
        db.SetQVEventFileName(database);
        EXPECT_TRUE(db.FileExists(QStringLiteral("binfiles"), picture));
    }
    // The file goes; the event still has its picture.
    ASSERT_TRUE(QFile::remove(picture));
    const QImage kept = Form->GuestWindows()->LoadImage(picture, QStringLiteral("objects"));
    EXPECT_EQ(kept.size(), QSize(40, 30));
    EXPECT_EQ(kept.pixel(5, 5), qRgb(200, 40, 40));
    // A picture that exists nowhere gives nothing, and an event file keeps no pictures.
    EXPECT_TRUE(Form->GuestWindows()->LoadImage(FUser.filePath(QStringLiteral("none.png")), QStringLiteral("objects")).isNull());
    Form->Hub()->FExtendedFormat = false;
    EXPECT_TRUE(Form->GuestWindows()->LoadImage(FUser.filePath(QStringLiteral("none.png")), QStringLiteral("objects")).isNull());
}

// A picture placed in a room of an event database is kept inside it: after the file is gone
// and the event is opened again, the room still shows it.
TEST_F(RoomCommands, APicturePlacedInAnEventDatabaseShowsAfterItsFileIsGoneAndTheEventReopened) {
    const QString picture = FUser.filePath(QStringLiteral("stage.png"));
    ASSERT_TRUE(test::SolidImage(40, 30, qRgb(200, 40, 40)).save(picture));
    const QString database = FUser.filePath(QStringLiteral("picture.qvex"));
    // The database is made from the event that is open, so it comes with the room the picture will
    // be placed in.
    SaveDatabaseEvent(database, EventToXML(*Form->Hub()->EventData()));
    Form->Hub()->SetEModified(false);
    ASSERT_TRUE(Form->OpenEventFile(database));

    TQV_Group* plan = Rooms()->GetRoomGroup(0);
    ASSERT_NE(plan, nullptr);
    // The picture gets its own size of 40 by 30 and is not scaled. Its middle in the plan is (10 +
    // 20, 10 + 15), so (30, 25); drawn at twice the size that is the pixel (60, 50) read at the
    // end.
    auto* stage = new TQV_ImageObject({10, 10, 40, 30}, picture);
    plan->AddChild(stage);
    stage->LoadPictureImage();
    // The picture was put into the plan directly and not through a command, so the event is marked
    // as changed by hand before it is saved.
    Form->Hub()->SetEModified(true);
    ASSERT_TRUE(Choose({QStringLiteral("File"), QStringLiteral("Save Event")}));
    EXPECT_FALSE(Form->Hub()->EModified());

    ASSERT_TRUE(QFile::remove(picture));
    // Empties the pictures held in memory. Without this the room could be drawn from there, and
    // the test would pass even if the database had kept nothing.
    GlobalImageMap->Clear();
    ASSERT_TRUE(Form->OpenEventFile(database));
    const QImage room = Form->RoomPanes()->RenderObjectBitmap(QStringLiteral("ROOM_0"));
    ASSERT_FALSE(room.isNull());
    // The room is drawn twice its plan size from its top left corner: the picture's middle.
    EXPECT_EQ(room.pixel(60, 50), qRgb(200, 40, 40));
}

TEST_F(RoomCommands, RoomsMenuPictures) {
    AddRoomNamed(QStringLiteral("New Room"));
    // Saving an image does not create missing folders, so the folder has to exist before the first
    // picture.
    QDir().mkpath(test::ArtifactDir());
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(language));
        // The captions are set again for the new language first, then the update refills the room
        // submenus and their states.
        Form->ApplyLanguage();
        Form->WindowServices()->UpdateActions();
        QMenu* rooms = nullptr;
        // The Rooms menu is recognised by an action it contains and not by its caption, which
        // differs between the two languages.
        for (QAction* top : Form->menuBar()->actions())
            if (top->menu() && top->menu()->actions().contains(Action("ADDROOM"))) rooms = top->menu();
        ASSERT_NE(rooms, nullptr);
        rooms->popup(QPoint(0, 0));
        QMenu* sub = Action("REMOVEROOM_SEL")->menu();
        sub->popup(QPoint(rooms->sizeHint().width(), 0));
        ASSERT_EQ(sub->actions().size(), 2);
        // Wide enough for both menus side by side and as high as the taller one: menus of 200 by
        // 300 and 150 by 60 give 350 by 300. White fills the part beside the shorter menu.
        QImage picture(rooms->sizeHint().width() + sub->sizeHint().width(),
                       std::max(rooms->sizeHint().height(), sub->sizeHint().height()), QImage::Format_ARGB32);
        picture.fill(Qt::white);
        {
            // The inner block ends the painter before the image is saved.
            QPainter p(&picture);
            p.drawPixmap(0, 0, rooms->grab());
            p.drawPixmap(rooms->sizeHint().width(), 0, sub->grab());
        }
        EXPECT_TRUE(picture.save(test::ArtifactDir() + QStringLiteral("/rooms_menu_%1.png").arg(QString::fromLatin1(language))));
        sub->hide();
        rooms->hide();
    }
    // The language is shared by the whole program, so English is put back for whatever runs next.
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
