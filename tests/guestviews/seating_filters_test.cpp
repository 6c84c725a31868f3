// Filtered lists after a seating by hand: the guest lists under "Guests without seat" and
// "Seated guests" and the seat list under "Occupied seats" show what their names say after a
// guest is dropped onto a seat or a table, moved, swapped or taken off his seat from the seat
// list, the guest list or the room plan, or loses it with his table; the seated counter
// follows. And what a filter hides leaves the selection, so that no command acts on guests the
// planner cannot see.

#include "guestviews_fixture.h"

#include "controls/dock_controls.h"
#include "plan/guest_drag_object.h"
#include "shell/main_window_layout.h"
#include "shell/room_panes.h"
#include "shell/status_counters.h"
#include "shell/window_services.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A room with a table of four seats shown in a pane; Eva on the first seat, Ida and Max
// without a seat. The first guest list shows "Guests without seat", the second "Seated
// guests", the seat list "Occupied seats", each chosen in the list's context menu.
class SeatingFilters : public test::GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        SetDataServices(Form.get());
        Table = AddRoundTable(QStringLiteral("Hall"), 4);
        Table->GetSeats(Seats);
        ASSERT_EQ(Seats.size(), 4);
        Eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
        Ida = AddGuest(QStringLiteral("Ida"), QStringLiteral("Ort"));
        Max = AddGuest(QStringLiteral("Max"), QStringLiteral("Ort"));
        Seats[0]->SetGuest(Eva);
        Form->resize(1200, 800);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->RoomPanes()->ShowEventRooms();
        Pane = Form->RoomPanes()->TableViews().value(0);
        ASSERT_NE(Pane, nullptr);
        Pane->SetEZoomFactor(100);
        Tree()->Rebuild();
        Tree2()->Rebuild();
        SeatTree()->CreateColumns();
        ShowPage(Form->GuestWindows()->GuestTreeForm2());
        ASSERT_NO_FATAL_FAILURE(ChooseFilter(Tree2(), "Seated guests"));
        ShowPage(Form->GuestWindows()->SeatTreeForm());
        ASSERT_NO_FATAL_FAILURE(ChooseFilter(SeatTree(), "Occupied seats"));
        ASSERT_NO_FATAL_FAILURE(ChooseFilter(Tree(), "Guests without seat"));
        ShowPage(Pane);
    }

    void ShowPage(QWidget* page) {
        Form->PageControl()->setCurrentWidget(page);
        QApplication::processEvents();
    }
    // The filter chosen in the list's context menu, opened over its first row.
    static void ChooseFilter(TBaseTreeviewFrame* list, const char* caption) {
        list->Tree()->expandAll();
        ChooseInContextMenu(list, list->Model()->index(0, 0), QString::fromLatin1(caption), Qt::RightButton);
    }
    // The rows of a list the planner sees, children of shown rows included: guests by name,
    // seats as the seat list writes them ("[Eva Berg]"); table rows left out.
    static QStringList ShownRows(const TBaseTreeviewFrame* list) {
        QStringList rows;
        const QAbstractItemModel* model = list->Tree()->model();
        const std::function<void(const QModelIndex&)> visit = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                if (list->Tree()->isRowHidden(r, parent)) continue;
                const QModelIndex index = model->index(r, 0, parent);
                const QString text = index.data().toString();
                if (!text.startsWith(QLatin1String("Table '")) && !text.startsWith(QLatin1String("Group '")))
                    rows.append(text);
                visit(index);
            }
        };
        visit(QModelIndex());
        rows.sort();
        return rows;
    }
    // What each list must show for the seating as it is.
    QStringList Unseated() const {
        QStringList names;
        for (TQV_Guest* g : {Eva, Ida, Max})
            if (!g->GetSeat()) names.append(g->GuestName());
        names.sort();
        return names;
    }
    QStringList Seated() const {
        QStringList names;
        for (TQV_Guest* g : {Eva, Ida, Max})
            if (g->GetSeat()) names.append(g->GuestName());
        names.sort();
        return names;
    }
    QStringList OccupiedSeats() const {
        QStringList names = Seated();
        for (QString& name : names) name = u'[' + name + u']';
        return names;
    }
    int SeatedCounter() const { return Form->Layout()->Counters()->Counts()[5]; }

    // The guest's row in the list clicked, and the drag the list makes of its selection.
    std::unique_ptr<TGuestDragObject> DragFromList(TGuestTreeviewFrame* list, TQV_Guest* guest) {
        const QModelIndex index = list->Model()->IndexOf(NodeOf(list, guest));
        EXPECT_TRUE(index.isValid());
        EXPECT_FALSE(list->Tree()->isRowHidden(index.row(), index.parent())) << "the list does not show the guest";
        list->Tree()->scrollTo(index);
        QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, list->Tree()->visualRect(index).center());
        return list->MakeDragObject();
    }
    // The drag dropped on the widget at the point, as the platform delivers it.
    static void DropAt(QWidget* target, TGuestDragObject* drag, QPoint at) {
        ASSERT_NE(drag, nullptr);
        QDragEnterEvent enter(at, kGuestDragActions, drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QDragMoveEvent move(at, kGuestDragActions, drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), kGuestDragActions, drag, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
    }
    // Where the object is in the room view.
    QPoint OnPlan(const TQV_Object* obj) const {
        const TGPRect r = obj->GetObjectWorldRect();
        const TPoint p = Pane->View()->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        return {p.X, p.Y};
    }
    void DropOnPlan(TQV_Guest* guest, TGuestTreeviewFrame* from, TQV_Seat* seat) {
        std::unique_ptr<TGuestDragObject> drag = DragFromList(from, guest);
        ShowPage(Pane);
        Pane->View()->ScrollIntoView(seat);
        QApplication::processEvents();
        ASSERT_EQ(Pane->View()->getObjectAt(OnPlan(seat)), seat);
        ASSERT_NO_FATAL_FAILURE(DropAt(Pane->View(), drag.get(), OnPlan(seat)));
        ASSERT_EQ(guest->GetSeat(), seat) << "the seat did not take the guest";
    }
    // Unseat in the room plan's context menu over the seat, as a right click opens it.
    void UnseatOnPlan(TQV_Seat* seat) {
        Pane->View()->SetContextMenuObject(seat);
        Pane->ContextPopup(seat, Pane->View()->mapToGlobal(OnPlan(seat)));
        Form->WindowServices()->UpdateActions();
        QMenu* menu = nullptr;
        for (QMenu* m : Pane->findChildren<QMenu*>())
            if (m->isVisible()) menu = m;
        ASSERT_NE(menu, nullptr);
        QAction* unseat = Form->WindowServices()->FindAction(QStringLiteral("UNSEATGUEST"));
        ASSERT_TRUE(menu->actions().contains(unseat) && unseat->isEnabled());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(unseat).center());
    }
    // The row of the seat list that holds the object (a table or a seat).
    QModelIndex SeatListRow(const void* object) const {
        for (TTreeNode* node : SeatTree()->Model()->AllNodes())
            if (node->Object == object) return SeatTree()->Model()->IndexOf(node);
        return {};
    }

    TQV_Table* Table = nullptr;
    TQV_SeatList Seats;
    TQV_Guest* Eva = nullptr;
    TQV_Guest* Ida = nullptr;
    TQV_Guest* Max = nullptr;
    TTableView* Pane = nullptr;
};

// Each seating by hand, from the same seating: Eva on the first seat, Ida and Max without.
// The lists filter again as after Seat Automatically, and the seated counter follows.
TEST_F(SeatingFilters, EveryListFiltersAgainAfterEachSeatingByHand) {
    ASSERT_EQ(ShownRows(Tree()), (QStringList{QStringLiteral("Ida Ort"), QStringLiteral("Max Ort")}));
    ASSERT_EQ(ShownRows(Tree2()), QStringList{QStringLiteral("Eva Berg")});
    ASSERT_EQ(ShownRows(SeatTree()), QStringList{QStringLiteral("[Eva Berg]")});
    struct TCase {
        const char* name;
        std::function<void()> change;
    };
    const TCase cases[] = {
        {"Ida dropped on a free seat of the room plan", [&] { DropOnPlan(Ida, Tree(), Seats[1]); }},
        {"Ida dropped on the table's row of the seat list",
         [&] {
             std::unique_ptr<TGuestDragObject> drag = DragFromList(Tree(), Ida);
             ShowPage(Form->GuestWindows()->SeatTreeForm());
             const QModelIndex row = SeatListRow(static_cast<TQV_Object*>(Table));
             ASSERT_TRUE(row.isValid());
             ASSERT_NO_FATAL_FAILURE(
                 DropAt(SeatTree()->Tree()->viewport(), drag.get(), SeatTree()->Tree()->visualRect(row).center()));
             ASSERT_NE(Ida->GetSeat(), nullptr);
         }},
        {"Eva moved to another seat of the room plan",
         [&] {
             ShowPage(Form->GuestWindows()->GuestTreeForm2());
             DropOnPlan(Eva, Tree2(), Seats[2]);
         }},
        {"Ida dropped on Eva's seat, who loses it", [&] { DropOnPlan(Ida, Tree(), Seats[0]); }},
        {"Eva unseated in the seat list",
         [&] {
             ShowPage(Form->GuestWindows()->SeatTreeForm());
             ChooseInContextMenu(SeatTree(), SeatListRow(Seats[0]), QStringLiteral("Unseat"), Qt::LeftButton);
         }},
        {"Eva unseated in the guest list",
         [&] {
             ShowPage(Form->GuestWindows()->GuestTreeForm2());
             ChooseInContextMenu(Tree2(), Tree2()->Model()->IndexOf(NodeOf(Tree2(), Eva)), QStringLiteral("Unseat"),
                                 Qt::LeftButton);
         }},
        {"Eva unseated in the room plan's context menu",
         [&] {
             ShowPage(Pane);
             UnseatOnPlan(Seats[0]);
         }},
        // Last: the table goes.
        {"Eva's table deleted in room design mode",
         [&] {
             ShowPage(Pane);
             Form->RoomPanes()->SetViewMode(vmRoomDesigner);
             QApplication::processEvents();
             const TGPPointF middle = Table->GetCenterPt();
             const TPoint p = Pane->View()->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
             QTest::mouseClick(Pane->View(), Qt::LeftButton, {}, QPoint(p.X, p.Y));
             ASSERT_EQ(Pane->View()->Selection().size(), 1);
             // The commands follow the selection once the events of the click are through.
             for (int i = 0; i < 3; ++i) QApplication::processEvents();
             Pane->View()->setFocus();
             QTest::keyClick(Pane->View(), Qt::Key_Delete);
             ASSERT_EQ(Pane->Room()->ChildCount(), 0) << "the table was not deleted";
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The seating to start from, and the lists filtered for it with their filter buttons.
        for (TQV_Guest* g : {Eva, Ida, Max})
            if (g->GetSeat()) g->Unseat();
        Seats[0]->SetGuest(Eva);
        for (TBaseTreeviewFrame* list : {static_cast<TBaseTreeviewFrame*>(Tree()), static_cast<TBaseTreeviewFrame*>(Tree2()),
                                         static_cast<TBaseTreeviewFrame*>(SeatTree())})
            for (QAction* a : list->ToolBar()->actions())
                if (a->objectName().endsWith(QLatin1String("_SHOWFILTER")))
                    QTest::mouseClick(list->ToolBar()->widgetForAction(a), Qt::LeftButton);
        Form->WindowServices()->UpdateActions();
        ASSERT_EQ(ShownRows(Tree()), Unseated());
        ASSERT_EQ(SeatedCounter(), 1);

        ASSERT_NO_FATAL_FAILURE(c.change());
        // The lists follow once the event loop has turned.
        (void)QTest::qWaitFor([&] {
            return ShownRows(Tree()) == Unseated() && ShownRows(Tree2()) == Seated() &&
                   ShownRows(SeatTree()) == OccupiedSeats() && SeatedCounter() == Seated().size();
        });
        EXPECT_EQ(ShownRows(Tree()), Unseated()) << "Guests without seat";
        EXPECT_EQ(ShownRows(Tree2()), Seated()) << "Seated guests";
        EXPECT_EQ(ShownRows(SeatTree()), OccupiedSeats()) << "Occupied seats";
        EXPECT_EQ(SeatedCounter(), Seated().size()) << "the seated counter";
    }
}

// As the planner met it: Ida and Max picked under "Guests without seat" and seated
// automatically from the list's context menu; the filter hides them, and they leave the
// selection with the rows. Tom picked with Ctrl held and deleted with the Delete key: the
// question is about Tom alone, and Tom alone goes.
TEST_F(SeatingFilters, DeleteAfterAFilterPassHidSelectedGuestsAsksAboutAndDeletesOnlyTheShownOnes) {
    TQV_Guest* tom = AddGuest(QStringLiteral("Tom"), QStringLiteral("Ort"));
    const QUuid tomGuid = tom->EGUID();
    const QList<TQV_Guest*> others = {Eva, Ida, Max};
    QList<QUuid> otherGuids;
    for (TQV_Guest* g : others) otherGuids.append(g->EGUID());
    Tree()->Rebuild();
    ASSERT_EQ(ShownRows(Tree()), (QStringList{QStringLiteral("Ida Ort"), QStringLiteral("Max Ort"), QStringLiteral("Tom Ort")}));
    QWidget* viewport = Tree()->Tree()->viewport();
    const auto click = [&](TQV_Guest* guest, Qt::KeyboardModifiers modifiers) {
        const QModelIndex index = Tree()->Model()->IndexOf(NodeOf(Tree(), guest));
        QTest::mouseClick(viewport, Qt::LeftButton, modifiers, Tree()->Tree()->visualRect(index).center());
    };
    click(Ida, {});
    click(Max, Qt::ControlModifier);
    ASSERT_EQ(Tree()->StatusBar()->currentMessage(), QStringLiteral("2 of 4 persons selected"));
    const QModelIndex ida = Tree()->Model()->IndexOf(NodeOf(Tree(), Ida));
    ChooseInContextMenu(Tree(), ida, QStringLiteral("Seat Automatically"), Qt::RightButton);
    ASSERT_NE(Ida->GetSeat(), nullptr);
    ASSERT_NE(Max->GetSeat(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownRows(Tree()) == QStringList{QStringLiteral("Tom Ort")}; }));
    EXPECT_EQ(Tree()->GetSelCount(), 0);
    EXPECT_EQ(Tree()->StatusBar()->currentMessage(), QStringLiteral("0 of 4 persons selected"));
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(Form->WindowServices()->FindAction(QStringLiteral("REMOVEPERSON"))->isEnabled())
        << "Delete Guest offered for guests the list does not show";

    click(tom, Qt::ControlModifier);
    EXPECT_EQ(Tree()->StatusBar()->currentMessage(), QStringLiteral("1 of 4 persons selected"));
    Prompts.Answers = {mrYes};
    Tree()->Tree()->setFocus();
    QTest::keyClick(Tree()->Tree(), Qt::Key_Delete);
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked.front().key, QStringLiteral("CONFIRM_PERSON_DELETE_SINGLE"));
    EXPECT_EQ(Event()->GuestList()->Count(), 3);
    EXPECT_EQ(Event()->GuestList()->GuestFromGUID(tomGuid), nullptr);
    for (qsizetype i = 0; i < others.size(); ++i)
        EXPECT_EQ(Event()->GuestList()->GuestFromGUID(otherGuids[i]), others[i]) << "a hidden guest was deleted";
}

} // namespace
} // namespace qv
