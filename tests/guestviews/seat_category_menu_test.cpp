// The seat category submenu of the guest list and the seat tree, as a signed-in user of a shared
// server opens it: the categories the user holds are offered for the guests and seats of those
// categories, the current one is ticked, and choosing one changes the selected rows.

#include "guestviews_fixture.h"

#include "controls/dock_controls.h"
#include "eventdata/room_seating.h"
#include "eventdata/user_data.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

class SeatCategoryMenu : public GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        Form->resize(1400, 860);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QApplication::processEvents();
    }
    void TearDown() override {
        Form->Hub()->SetCurrentUser(nullptr);
        GuestViewsTest::TearDown();
    }

    // Right-clicks the row at index and answers the menu that opens; the menu is closed after.
    QMenu* OpenMenu(TBaseTreeviewFrame* tree, const QModelIndex& index) {
        QWidget* viewport = tree->Tree()->viewport();
        tree->Tree()->scrollTo(index);
        const QPoint pos = tree->Tree()->visualRect(index).center();
        QTest::mouseClick(viewport, Qt::RightButton, {}, pos);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        QMenu* menu = tree->ContextMenu();
        return QTest::qWaitFor([menu] { return menu->isVisible(); }) ? menu : nullptr;
    }
    static QAction* Entry(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->isVisible() && QString(a->text()).remove(u'&') == text) return a;
        return nullptr;
    }
    // The submenu's entries by text: enabled, checked.
    static QMap<QString, QPair<bool, bool>> Offered(QMenu* sub) {
        QMap<QString, QPair<bool, bool>> offered;
        for (QAction* a : sub->actions())
            if (!a->isSeparator()) offered.insert(QString(a->text()).remove(u'&'), {a->isEnabled(), a->isChecked()});
        return offered;
    }
    // Opens the submenu over the menu as the mouse does and clicks the entry.
    static void Choose(QMenu* menu, QAction* holder, const QString& text) {
        QTest::mouseMove(menu, menu->actionGeometry(holder).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(holder).center());
        QMenu* sub = holder->menu();
        ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }));
        QAction* entry = Entry(sub, text);
        ASSERT_NE(entry, nullptr) << text.toStdString();
        ASSERT_TRUE(entry->isEnabled()) << text.toStdString();
        QTest::mouseClick(sub, Qt::LeftButton, {}, sub->actionGeometry(entry).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    }

    std::unique_ptr<TQV_User> PlannerOfAAndB() {
        std::unique_ptr<TQV_User> user = TQV_User::CreateUser(QStringLiteral("planner"));
        TGenericDataSet* data = user->UserData();
        data->SetFieldAsBoolean(QStringLiteral("Auth_seat_all"), false);
        data->SetFieldAsBoolean(QStringLiteral("Auth_seat_a"), true);
        data->SetFieldAsBoolean(QStringLiteral("Auth_seat_b"), true);
        data->SetFieldAsBoolean(QStringLiteral("Auth_guest_modify"), true);
        data->SetFieldAsBoolean(QStringLiteral("Auth_room_modify"), true);
        user->UpdateCategories();
        return user;
    }
};

// A guest of category B, for a user who holds A and B: A and B are offered, B is ticked, the
// others are not offered; choosing A moves the guest to A. Without a signed-in user the list
// shows no category submenu at all.
TEST_F(SeatCategoryMenu, TheGuestListOffersTheUsersCategoriesForItsGuests) {
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
    anna->SetEGuestAuth(sa_userB);
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    const auto index = [&] { return tree->Model()->IndexOf(tree->GuestNode(anna)); };

    QMenu* menu = OpenMenu(tree, index());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(Entry(menu, QStringLiteral("Seat Category")), nullptr) << "offered without a signed-in user";
    menu->close();

    const std::unique_ptr<TQV_User> user = PlannerOfAAndB();
    Form->Hub()->SetCurrentUser(user.get());
    menu = OpenMenu(tree, index());
    ASSERT_NE(menu, nullptr);
    QAction* holder = Entry(menu, QStringLiteral("Seat Category"));
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->menu(), nullptr);
    emit holder->menu()->aboutToShow();
    const auto offered = Offered(holder->menu());
    EXPECT_EQ(offered.value(QStringLiteral("Category A")), qMakePair(true, false));
    EXPECT_EQ(offered.value(QStringLiteral("Category B")), qMakePair(true, true));
    EXPECT_EQ(offered.value(QStringLiteral("Category C")), qMakePair(false, false));
    EXPECT_FALSE(offered.value(QStringLiteral("All Categories")).first);
    Choose(menu, holder, QStringLiteral("Category A"));
    EXPECT_EQ(anna->EGuestAuth(), sa_userA);

    // A guest of a category the user does not hold cannot be moved out of it.
    anna->SetEGuestAuth(sa_userC);
    menu = OpenMenu(tree, index());
    ASSERT_NE(menu, nullptr);
    holder = Entry(menu, QStringLiteral("Seat Category"));
    ASSERT_NE(holder, nullptr);
    emit holder->menu()->aboutToShow();
    for (const auto& [enabled, checked] : Offered(holder->menu())) EXPECT_FALSE(enabled);
    menu->close();
}

// The seat tree offers the same submenu for seats: a seat of category B is moved to A.
TEST_F(SeatCategoryMenu, TheSeatTreeSetsTheCategoryOfTheSelectedSeat) {
    TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 4);
    TQV_SeatList seats;
    table->GetSeats(seats);
    ASSERT_EQ(seats.size(), 4);
    seats[1]->SetESeatAuth(sa_userB);
    const std::unique_ptr<TQV_User> user = PlannerOfAAndB();
    Form->Hub()->SetCurrentUser(user.get());
    TSeatTreeviewFrame* tree = SeatTree();
    tree->CreateColumns();
    // The seat list in front, as the planner brings it there.
    if (Form->PageControl()->indexOf(Form->GuestWindows()->SeatTreeForm()) >= 0) Form->PageControl()->setCurrentWidget(Form->GuestWindows()->SeatTreeForm());
    Form->GuestWindows()->SeatTreeForm()->show();
    ASSERT_TRUE(QTest::qWaitFor([tree] { return tree->Tree()->isVisible(); }));
    TTreeNode* tablenode = tree->Model()->Root()->Children.front().get();
    tree->Tree()->expandAll();
    const QModelIndex seatIndex = tree->Model()->IndexOf(tablenode->Children[1].get());
    QMenu* menu = OpenMenu(tree, seatIndex);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(tree->SelectedSeats(), QList<TQV_Seat*>{seats[1]});
    QAction* holder = Entry(menu, QStringLiteral("Seat Category"));
    ASSERT_NE(holder, nullptr);
    emit holder->menu()->aboutToShow();
    EXPECT_EQ(Offered(holder->menu()).value(QStringLiteral("Category B")), qMakePair(true, true));
    Choose(menu, holder, QStringLiteral("Category A"));
    EXPECT_EQ(seats[1]->ESeatAuth(), sa_userA);
    EXPECT_EQ(seats[0]->ESeatAuth(), sa_UserDefault);
}

// The seat list's Seat Category without a signed-in user is not offered; for a user who holds
// the categories but may not change rooms it is offered disabled; for one who may, the user's
// categories are enabled, and choosing one changes the seat and makes the event changed.
TEST_F(SeatCategoryMenu, TheSeatListOffersCategoriesOnlyToAUserWhoMayChangeRoomsAndTheChangeCounts) {
    TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 4);
    TQV_SeatList seats;
    table->GetSeats(seats);
    seats[1]->SetESeatAuth(sa_userB);
    TSeatTreeviewFrame* tree = SeatTree();
    tree->CreateColumns();
    if (Form->PageControl()->indexOf(Form->GuestWindows()->SeatTreeForm()) >= 0) Form->PageControl()->setCurrentWidget(Form->GuestWindows()->SeatTreeForm());
    Form->GuestWindows()->SeatTreeForm()->show();
    ASSERT_TRUE(QTest::qWaitFor([tree] { return tree->Tree()->isVisible(); }));
    tree->Tree()->expandAll();
    const auto seatIndex = [tree] { return tree->Model()->IndexOf(tree->Model()->Root()->Children.front()->Children[1].get()); };

    const std::unique_ptr<TQV_User> roomless = PlannerOfAAndB();
    roomless->UserData()->SetFieldAsBoolean(QStringLiteral("Auth_room_modify"), false);
    const std::unique_ptr<TQV_User> planner = PlannerOfAAndB();
    const struct {
        const char* name;
        TQV_User* user;
        bool offered;
        bool enabled;
    } cases[] = {{"nobody signed in", nullptr, false, false},
                 {"a user who may not change rooms", roomless.get(), true, false},
                 {"a user who may change rooms", planner.get(), true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Form->Hub()->SetCurrentUser(c.user);
        QMenu* menu = OpenMenu(tree, seatIndex());
        ASSERT_NE(menu, nullptr);
        QAction* holder = Entry(menu, QStringLiteral("Seat Category"));
        EXPECT_EQ(holder != nullptr, c.offered);
        if (holder) {
            EXPECT_EQ(holder->isEnabled(), c.enabled);
            ASSERT_NE(holder->menu(), nullptr);
            emit holder->menu()->aboutToShow();
            const auto offered = Offered(holder->menu());
            EXPECT_EQ(offered.value(QStringLiteral("Category A")).first, c.enabled);
            EXPECT_EQ(offered.value(QStringLiteral("Category B")), qMakePair(c.enabled, true));
            EXPECT_FALSE(offered.value(QStringLiteral("Category C")).first);
        }
        if (!c.enabled) {
            menu->close();
            continue;
        }
        Form->Hub()->SetEModified(false);
        ASSERT_FALSE(Form->windowTitle().endsWith(u'*'));
        Choose(menu, holder, QStringLiteral("Category A"));
        EXPECT_EQ(seats[1]->ESeatAuth(), sa_userA);
        EXPECT_TRUE(Form->Hub()->EModified());
        EXPECT_TRUE(Form->windowTitle().endsWith(u'*')) << Form->windowTitle().toStdString();
    }
}

} // namespace
} // namespace qv
