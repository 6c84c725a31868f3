// Opening the event file again while the guest editor shows one of its guests: the editor lets
// the old guest go (its relations grid among the fields), and a guest of the event read anew is
// edited as before.

#include "common/planner_session.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "views/seated_room.h"

#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The first guest row of the guest list, clicked as a planner picks a guest.
bool ClickFirstGuestRow(test::TPlannerSession& s) {
    QTreeView* tree = s.Form().GuestTreeForm()->GuestTreeviewFrame()->Tree();
    tree->expandAll();
    QModelIndex row = tree->model()->index(0, 0);
    while (row.isValid() && tree->model()->rowCount(row) > 0) row = tree->model()->index(0, 0, row);
    if (!row.isValid()) return false;
    tree->scrollTo(row);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    test::TPlannerSession::Settle();
    return true;
}

TEST(EventReopen, TheGuestEditorLetsItsGuestGoWhenTheEventIsOpenedAgain) {
    test::TPlannerSession s;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("gala.qve"));
    {
        test::TSeatedRoom seated(4, 2);
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Ballroom"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, file, error)) << error.toStdString();
    }
    SetDataServices(&s.Form());
    s.OnFileDialog(file);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));

    // Twice: a guest the editor let go must leave nothing of itself behind either.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(ClickFirstGuestRow(s));
        ASSERT_TRUE(s.Menu({"Guests", "Edit Guest Data"}));
        ASSERT_NE(s.Form().GuestForm(), nullptr);
        TQV_Guest* shown = s.Form().GuestForm()->Guest();
        ASSERT_NE(shown, nullptr) << "the editor shows no guest";
        EXPECT_EQ(s.Form().EventData()->GetGuest(shown->GetEGUID()), shown);

        s.OnFileDialog(file);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        EXPECT_EQ(s.Form().GuestForm()->Guest(), nullptr) << "the editor still shows a guest of the closed event";
        EXPECT_FALSE(s.Form().GuestForm()->FormEnabled());
    }
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
