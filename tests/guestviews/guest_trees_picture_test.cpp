// The review picture: the main window with an event of about a hundred guests, the guest list
// docked on the left and the seat tree as the page in front.

#include "guestviews_fixture.h"

#include "eventdata/room_seating.h"
#include "controls/dock_controls.h"
#include "foundation/localization.h"
#include "guestviews/tree_model.h"
#include "views/room_pane.h"

#include <QApplication>
#include <QDir>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

class GuestTreesPicture : public GuestViewsTest {};

TEST_F(GuestTreesPicture, MainWindowWithGuestListAndSeatTree) {
    const char* families[] = {"Becker", "Schulz", "Hoffmann", "Wagner", "Müller", "Novak", "Rossi", "Dubois",
                              "Jansen", "Svensson", "Kowalski", "García", "O'Brien", "Yılmaz", "Lindqvist",
                              "Moreau", "Fischer", "Conti", "Horvat", "Keller"};
    const char* firsts[] = {"Anna", "Ben", "Clara", "David", "Elif", "Felix", "Greta", "Hugo", "Ines", "Jonas",
                            "Karla", "Luca", "Mara", "Nils", "Olga", "Paul", "Rosa", "Sami", "Tilda", "Udo"};
    QList<TQV_Guest*> guests;
    int n = 0;
    Form->Hub()->FLoading = true; // the lists are told once, at the end

    for (const char* family : families) {
        TQV_GuestGroup* group = AddGroup(QStringLiteral("Family ") + QString::fromUtf8(family));
        for (int m = 0; m < 4; ++m, ++n)
            guests.append(AddGuest(QString::fromLatin1(firsts[(n * 7) % 20]), QString::fromUtf8(family), group));
    }
    for (int i = 0; i < 20; ++i, ++n)
        guests.append(AddGuest(QString::fromLatin1(firsts[i]), QString::fromUtf8(families[(i * 3) % 20]) + QStringLiteral("-Lee")));
    ASSERT_EQ(Event()->GuestList()->Count(), 100);
    for (int i = 0; i < 100; i += 3) guests[i]->SetGuestState(csConfirmed);

    QList<TQV_Seat*> seats;
    for (int t = 0; t < 8; ++t) {
        TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 8);
        table->MoveAbsolute(100 + (t % 4) * 260, 100 + (t / 4) * 260);
        TQV_SeatList list;
        table->GetSeats(list);
        seats.append(list);
    }
    for (int i = 0; i < 52 && i < seats.size(); ++i) Event()->RoomSeating()->SeatGuest(seats[i], guests[i]);
    Form->Hub()->FLoading = false;
    Form->Hub()->NotifySeatListChange(true);
    Form->Hub()->NotifyGuestListChange(true);

    Form->show();
    Form->resize(1400, 860);
    Form->resizeDocks({Form->GuestWindows()->GuestTreeForm()}, {440}, Qt::Horizontal);
    QApplication::processEvents();
    TGuestTreeviewFrame* tree = Tree();
    tree->Tree()->expandAll();
    tree->SetSelected(tree->Model()->Root()->Children[4].get(), true);
    Form->PageControl()->setCurrentWidget(Form->GuestWindows()->SeatTreeForm());
    SeatTree()->SetSelected(SeatTree()->Model()->Root()->Children[0]->Children[2].get(), true);
    QApplication::processEvents();
    EXPECT_EQ(tree->StatusBar()->currentMessage(), QStringLiteral("4 of 100 persons in 1 group selected"));
    EXPECT_EQ(SeatTree()->TableCount(), 8);
    // Groups in the order of their generated ids: group2 before group10.
    EXPECT_EQ(tree->Model()->Root()->Children[1]->Guid, Event()->GroupList()->GroupsInOrder()[1]->EGUID());

    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(Form->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("main_window_guest_trees.png"))));

    // The room with its seated guests: rooms and the seat tree are pages of one page control,
    // so the room is the second picture.
    Form->RoomPanes()->ShowEventRooms();
    ASSERT_FALSE(Form->RoomPanes()->TableViews().isEmpty());
    QWidget* roompage = Form->RoomPanes()->TableViews().first();
    ASSERT_GE(Form->PageControl()->indexOf(roompage), 0);
    Form->PageControl()->setCurrentWidget(roompage);
    QApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("main_window_guest_trees_room.png"))));
    Form->PageControl()->setCurrentWidget(Form->GuestWindows()->SeatTreeForm());

    // A language switch re-captions the lists, their nodes and the pages.
    SetLanguage(QStringLiteral("DE"));
    Form->ApplyLanguage();
    EXPECT_EQ(tree->Model()->index(0, 0).data().toString(), QStringLiteral("Gruppe 'Family Becker' (4 Mitglieder)"));
    EXPECT_EQ(Form->PageControl()->tabText(Form->PageControl()->indexOf(Form->GuestWindows()->SeatTreeForm())), QStringLiteral("Plätze"));
    EXPECT_EQ(tree->FindFrameAction(QStringLiteral("ADDPERSON"))->text(), QStringLiteral("&Neuer Gast"));
    QApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("main_window_guest_trees_de.png"))));
    SetLanguage(QStringLiteral("EN"));
    Form->hide();
}

} // namespace
} // namespace qv
