// The states of the main window's actions follow changes of the model and of the selections:
// a burst of changes gives one update pass once the event loop is idle, input that changes
// nothing gives none, and the update handlers of a window go with the window.

#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "program_folders.h"
#include "shell/action_table.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/view_control.h"

#include <QAction>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

class ActionUpdates : public test::ProgramFolders {
protected:
    // An event file with one room per entry of seated tables.
    QString MakeEvent(TQVMainForm& form, const QString& name, const QList<int>& tables) {
        const QString path = FUser.filePath(name);
        {
            test::TSeatedRoom first(tables.value(0), 3);
            for (int i = 0; i < tables.size(); ++i) {
                if (i == 0) {
                    first.Event.RoomList()->AddRoomWithPlan(std::move(first.Room), QStringLiteral("Room 1"));
                    continue;
                }
                auto plan = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 800, 600});
                first.Event.RoomList()->AddRoomWithPlan(std::move(plan), QStringLiteral("Room %1").arg(i + 1));
            }
            QString error;
            EXPECT_TRUE(SaveEventXMLFile(first.Event, path, error)) << error.toStdString();
        }
        SetDataServices(&form);
        return path;
    }
};

TEST_F(ActionUpdates, UpdateHandlersGoWithTheirWindowsAcrossEventLoads) {
    TQVMainForm form;
    const QString two = MakeEvent(form, QStringLiteral("two.qve"), {3, 0});
    const QString one = MakeEvent(form, QStringLiteral("one.qve"), {2});
    const int empty = form.WindowServices()->ActionTable()->UpdaterCount();
    ASSERT_TRUE(form.OpenEventFile(two));
    ASSERT_EQ(form.RoomPanes()->TableViews().size(), 2);
    const int withTwoPanes = form.WindowServices()->ActionTable()->UpdaterCount();
    const int perPane = (withTwoPanes - empty) / 2;
    ASSERT_GT(perPane, 0) << "a room pane registers the handlers of its actions";
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(form.OpenEventFile(one));
        ASSERT_EQ(form.RoomPanes()->TableViews().size(), 1);
        EXPECT_EQ(form.WindowServices()->ActionTable()->UpdaterCount(), empty + perPane) << "round " << round;
        ASSERT_TRUE(form.OpenEventFile(two));
        EXPECT_EQ(form.WindowServices()->ActionTable()->UpdaterCount(), withTwoPanes) << "round " << round;
    }
    // A pane closed for good takes its handlers along; the pass still runs.
    delete form.RoomPanes()->TableViews().last();
    EXPECT_EQ(form.WindowServices()->ActionTable()->UpdaterCount(), empty + perPane);
    form.WindowServices()->UpdateActions();
}

TEST_F(ActionUpdates, ABurstOfChangesGivesOneUpdatePassAndInputAloneNone) {
    TQVMainForm form;
    const QString path = MakeEvent(form, QStringLiteral("gala.qve"), {3});
    ASSERT_TRUE(form.OpenEventFile(path));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("View"), QStringLiteral("Room Design Mode")}));
    QApplication::processEvents();
    ASSERT_EQ(form.RoomPanes()->TableViews().size(), 1);
    TTableView* pane = form.RoomPanes()->TableViews().first();
    QAction* remove = pane->FindPaneAction(QStringLiteral("REMOVEOBJECT"));
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled()) << "nothing selected";

    // Input that changes nothing runs no pass.
    int before = form.WindowServices()->ActionUpdates();
    QTest::keyClick(pane->View(), Qt::Key_Shift);
    QApplication::processEvents();
    EXPECT_EQ(form.WindowServices()->ActionUpdates(), before);

    // Selections, zoom and model changes in one turn: one pass, once the loop is idle.
    before = form.WindowServices()->ActionUpdates();
    TQV_Group* room = pane->Room();
    ASSERT_NE(room, nullptr);
    for (int i = 0; i < 3; ++i) pane->View()->SelectObject(room->GetChild(i), i == 0);
    pane->SetEZoomFactor(80);
    form.Hub()->SetEModified(true);
    form.Hub()->SetEModified(true);
    form.Hub()->NotifyGuestListChange(true);
    form.Hub()->NotifySeatListChange(true);
    EXPECT_EQ(form.WindowServices()->ActionUpdates(), before) << "nothing runs while the changes are made";
    EXPECT_FALSE(remove->isEnabled());
    QApplication::processEvents();
    EXPECT_EQ(form.WindowServices()->ActionUpdates(), before + 1);
    EXPECT_TRUE(remove->isEnabled()) << "the pass saw the selection";
    EXPECT_TRUE(form.WindowServices()->FindAction(QStringLiteral("SAVEEVENT"))->isEnabled()) << "the pass saw the change";
    QApplication::processEvents();
    EXPECT_EQ(form.WindowServices()->ActionUpdates(), before + 1) << "no polling";

    // A cleared selection alone is a change too.
    pane->View()->ClearSelection();
    QApplication::processEvents();
    EXPECT_EQ(form.WindowServices()->ActionUpdates(), before + 2);
    EXPECT_FALSE(remove->isEnabled());
    form.Hub()->SetEModified(false);
    form.hide();
}

// The table's own rule, on a table of its own: an action of the table of main window actions
// is off until a command takes it (under any case of its name), and works from then on.
TEST_F(ActionUpdates, AnActionIsOffUntilACommandTakesItUnderAnyCase) {
    QWidget owner;
    TQVActionTable table(&owner);
    table.CreateMainActions();
    QAction* idle = table.FindAction(QStringLiteral("IMPORTGUESTLIST"));
    ASSERT_NE(idle, nullptr);
    table.UpdateActions();
    EXPECT_TRUE(MainActionAwaitsCommand(idle));
    EXPECT_FALSE(idle->isEnabled());
    EXPECT_EQ(table.AddAction(QStringLiteral("importguestlist")), idle);
    table.UpdateActions();
    EXPECT_FALSE(MainActionAwaitsCommand(idle));
    EXPECT_TRUE(idle->isEnabled());
    EXPECT_EQ(table.Actions().count(idle), 1);
}

} // namespace
} // namespace qv
