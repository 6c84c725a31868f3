// The seat tree: table nodes with their usable seats and occupancy, the status bar, the
// seat column, unseating and the search of the find dialog; and the progress window of the
// automatic seating.

#include "guestviews_fixture.h"

#include "controls/dock_controls.h"
#include "eventdata/room_seating.h"
#include "eventdata/seating_progress.h"
#include "dialogs/progress_dialog.h"
#include "plan/guest_drag_object.h"

#include <QAction>
#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QDir>
#include <QToolBar>
#include <QToolButton>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

class SeatTreeFrame : public GuestViewsTest {};

TEST_F(SeatTreeFrame, ATableListsItsUsableSeatsWithTheirOccupancy) {
    TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 6);
    TQV_SeatList seats;
    table->GetSeats(seats);
    ASSERT_EQ(seats.size(), 6);
    seats[5]->SetSeatFlags({sfHidden});
    TQV_Guest* ida = AddGuest(QStringLiteral("Ida"), QStringLiteral("Ort"));
    TQV_Guest* max = AddGuest(QStringLiteral("Max"), QStringLiteral("Ort"));
    Event()->RoomSeating()->SeatGuest(seats[0], ida);
    Event()->RoomSeating()->SeatGuest(seats[2], max);
    TSeatTreeviewFrame* tree = SeatTree();
    tree->CreateColumns();
    const QStringList rows = RowTexts(tree, true);
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], QStringLiteral("Table '%1' (5 Seats, 2 occupied, 3 unoccupied)").arg(table->GetTableIdent()));
    EXPECT_EQ(rows.count(QStringLiteral("  Empty Seat")), 3);
    EXPECT_TRUE(rows.contains(QStringLiteral("  [Ida Ort]")));
    EXPECT_EQ(tree->SeatCount(), 5);
    EXPECT_EQ(tree->TableCount(), 1);
    // Expanded after the first fill.
    EXPECT_TRUE(tree->IsExpanded(tree->Model()->Root()->Children.front().get()));

    tree->SetSelected(tree->Model()->Root()->Children.front().get(), true);
    EXPECT_EQ(tree->StatusBar()->currentMessage(), QStringLiteral("5 of 5 seats at 1 table selected"));
    // The find dialog's search does not wrap.
    tree->ClearSelection();
    EXPECT_TRUE(tree->SelectSeatByGuestName(QStringLiteral("max"), TSearchDirection::Below));
    EXPECT_FALSE(tree->SelectSeatByGuestName(QStringLiteral("ida"), TSearchDirection::Below));
    EXPECT_EQ(tree->SelectedSeat()->GetGuest(), max);

    // Sorting by the seat column puts the guests' names and "Empty Seat" in order.
    tree->ClearSelection();
    tree->GuestListTreeViewHeaderClick(0, Qt::LeftButton); // already ascending: now descending
    tree->GuestListTreeViewHeaderClick(0, Qt::LeftButton); // none
    tree->GuestListTreeViewHeaderClick(0, Qt::LeftButton); // ascending
    EXPECT_EQ(RowTexts(tree, true).mid(1), (QStringList{QStringLiteral("  Empty Seat"), QStringLiteral("  Empty Seat"),
                                                        QStringLiteral("  Empty Seat"), QStringLiteral("  [Ida Ort]"),
                                                        QStringLiteral("  [Max Ort]")}));
    // A seat filter hides seats, never tables.
    QAction* free = tree->FindFrameAction(QStringLiteral("SEATFILTER_FREE"));
    ASSERT_NE(free, nullptr);
    free->trigger();
    TTreeNode* tablenode = tree->Model()->Root()->Children.front().get();
    int shown = 0;
    for (const auto& seat : tablenode->Children) shown += seat->Hidden ? 0 : 1;
    EXPECT_EQ(shown, 3);
    EXPECT_FALSE(tablenode->Hidden);
    tree->SetSelected(tablenode, true);
    EXPECT_EQ(tree->GetSelCount(), 3);

    tree->ClearSelection();
    tree->SelectSeatByGuestName(QStringLiteral("max"), TSearchDirection::Below);
    EXPECT_EQ(tree->SelectedSeat(), nullptr); // hidden by the filter: not found
    tree->FindFrameAction(QStringLiteral("SEATFILTER_ALL"))->trigger();
    ASSERT_TRUE(tree->SelectSeatByGuestName(QStringLiteral("max"), TSearchDirection::Below));
    tree->FindFrameAction(QStringLiteral("UNSEATSEATS"))->trigger();
    EXPECT_EQ(max->GetSeat(), nullptr);
    EXPECT_EQ(ida->GetSeat(), seats[0]);
}

// The status bar counts the tables of the seats picked with the mouse: one table in the
// singular, several, or a table row itself.
TEST_F(SeatTreeFrame, TheStatusBarCountsTheTablesOfThePickedSeats) {
    AddRoundTable(QStringLiteral("Hall"), 4);
    AddRoundTable(QStringLiteral("Hall"), 2);
    TSeatTreeviewFrame* tree = SeatTree();
    tree->CreateColumns();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->PageControl()->setCurrentWidget(Form->GuestWindows()->SeatTreeForm());
    tree->Tree()->expandAll();
    QApplication::processEvents();
    TTreeNode* first = tree->Model()->Root()->Children[0].get();
    TTreeNode* second = tree->Model()->Root()->Children[1].get();
    const struct {
        TTreeNode* node;
        Qt::KeyboardModifiers modifiers;
        const char* said;
    } steps[] = {
        {first->Children[0].get(), {}, "1 of 6 seats at 1 table selected"},
        {first->Children[2].get(), Qt::ControlModifier, "2 of 6 seats at 1 table selected"},
        {second->Children[1].get(), Qt::ControlModifier, "3 of 6 seats at 2 tables selected"},
        {second, {}, "2 of 6 seats at 1 table selected"},
    };
    for (const auto& step : steps) {
        // On the row's caption (a table's row spans the columns, wider than the list).
        const QRect row = tree->Tree()->visualRect(tree->Model()->IndexOf(step.node));
        QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, step.modifiers, QPoint(row.left() + 30, row.center().y()));
        EXPECT_EQ(tree->StatusBar()->currentMessage(), QString::fromLatin1(step.said));
    }
}

// A table selected in the seat list and then taken out of its room: the list rebuilt on the
// seat-list message counts no selected seat and never reads the table's old rows again.
TEST_F(SeatTreeFrame, ASelectedTableTakenAwayLeavesNothingSelectedAfterTheRebuild) {
    TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 4);
    TSeatTreeviewFrame* tree = SeatTree();
    tree->CreateColumns();
    tree->SetSelected(tree->Model()->Root()->Children.front().get(), true);
    ASSERT_EQ(tree->StatusBar()->currentMessage(), QStringLiteral("4 of 4 seats at 1 table selected"));
    const std::unique_ptr<TQV_Object> gone = table->EParent()->RemoveChild(table);
    Form->Hub()->NotifySeatListChange(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return tree->TableCount() == 0; }));
    EXPECT_EQ(tree->StatusBar()->currentMessage(), QStringLiteral("0 of 0 seats selected"));
    EXPECT_EQ(tree->GetSelCount(), 0);
}

// Two guests picked in the guest list with clicks and dragged onto the seat list: dropped on
// a table's row both sit at that table; dropped on a free seat of a table the first takes that
// seat and the second sits at the same table. Both cases start from the same unseated guests.
TEST_F(SeatTreeFrame, SeveralGuestsDroppedOnATableOrOneOfItsSeatsSitAtThatTable) {
    TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 6);
    AddRoundTable(QStringLiteral("Hall"), 4);
    TQV_SeatList seats;
    table->GetSeats(seats);
    ASSERT_EQ(seats.size(), 6);
    TQV_Guest* ida = AddGuest(QStringLiteral("Ida"), QStringLiteral("Ort"));
    TQV_Guest* max = AddGuest(QStringLiteral("Max"), QStringLiteral("Ort"));
    AddGuest(QStringLiteral("Ute"), QStringLiteral("Ort"));
    Form->resize(1200, 800);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->GuestWindows()->SeatTreeForm()->show();
    TSeatTreeviewFrame* seattree = SeatTree();
    seattree->CreateColumns();
    TGuestTreeviewFrame* guests = Tree();
    guests->Rebuild();
    QApplication::processEvents();

    struct TCase {
        const char* name;
        bool onSeat;
    };
    for (const TCase& c : {TCase{"on the table", false}, TCase{"on a free seat", true}}) {
        SCOPED_TRACE(c.name);
        for (TQV_Guest* g : {ida, max})
            if (g->GetSeat()) g->Unseat();
        seattree->CreateColumns();
        QApplication::processEvents();
        // Ida, then Max with Ctrl held.
        QWidget* list = guests->Tree()->viewport();
        for (TQV_Guest* g : {ida, max}) {
            const QModelIndex index = guests->Model()->IndexOf(NodeOf(guests, g));
            ASSERT_TRUE(index.isValid());
            guests->Tree()->scrollTo(index);
            QTest::mouseClick(list, Qt::LeftButton, g == ida ? Qt::NoModifier : Qt::ControlModifier,
                              guests->Tree()->visualRect(index).center());
        }
        std::unique_ptr<TGuestDragObject> drag = guests->MakeDragObject();
        ASSERT_NE(drag, nullptr);
        ASSERT_EQ(drag->Count(), 2);

        TTreeNode* tablenode = nullptr;
        for (const auto& node : seattree->Model()->Root()->Children)
            if (node->Object == static_cast<void*>(static_cast<TQV_Object*>(table))) tablenode = node.get();
        ASSERT_NE(tablenode, nullptr);
        seattree->SetExpanded(tablenode, true);
        TTreeNode* target = tablenode;
        if (c.onSeat)
            for (const auto& node : tablenode->Children)
                if (node->Object == static_cast<void*>(seats[3])) target = node.get();
        ASSERT_NE(target, nullptr);
        const QModelIndex index = seattree->Model()->IndexOf(target);
        seattree->Tree()->scrollTo(index);
        QApplication::processEvents();
        QWidget* viewport = seattree->Tree()->viewport();
        const QPoint at = seattree->Tree()->visualRect(index).center();
        QDragEnterEvent enter(at, kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        ASSERT_TRUE(move.isAccepted());
        QDropEvent drop(QPointF(at), kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QApplication::processEvents();

        for (TQV_Guest* g : {ida, max}) {
            ASSERT_NE(g->GetSeat(), nullptr) << g->GetFieldValue(QStringLiteral("FIRSTNAME")).toStdString();
            EXPECT_TRUE(seats.contains(g->GetSeat())) << g->GetFieldValue(QStringLiteral("FIRSTNAME")).toStdString();
        }
        EXPECT_NE(ida->GetSeat(), max->GetSeat());
        if (c.onSeat) {
            EXPECT_EQ(ida->GetSeat(), seats[3]);
        }
    }
}

TEST_F(SeatTreeFrame, ClosingTheFloatingGuestListHidesItDockedBackOnTheLeft) {
    TFormGuestTree* window = Form->GuestWindows()->GuestTreeForm();
    Form->show();
    window->setFloating(true);
    ASSERT_TRUE(window->isFloating());
    window->close();
    QApplication::processEvents();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->isFloating());
    EXPECT_EQ(Form->dockWidgetArea(window), Qt::LeftDockWidgetArea);
    window->show();
    EXPECT_FALSE(window->isFloating());
    Form->hide();
}

// The filter chosen in the seat list's context menu names itself on the list's filter button
// (it read "No filter" with a filter on).
TEST_F(SeatTreeFrame, TheFilterButtonNamesTheFilterChosenInTheContextMenu) {
    AddRoundTable(QStringLiteral("Hall"), 4);
    TSeatTreeviewFrame* tree = SeatTree();
    tree->CreateColumns();
    Form->resize(1200, 800);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->PageControl()->setCurrentWidget(Form->GuestWindows()->SeatTreeForm());
    QApplication::processEvents();
    auto* button = qobject_cast<QToolButton*>(
        tree->ToolBar()->widgetForAction(tree->FindFrameAction(QStringLiteral("SEATLIST_SHOWFILTER"))));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("No filter"));
    for (const char* filter : {"Occupied seats", "Free seats", "All seats"}) {
        ChooseInContextMenu(tree, tree->Model()->index(0, 0), QString::fromLatin1(filter), Qt::RightButton);
        EXPECT_EQ(button->text(), QString::fromLatin1(filter));
    }
}

class ProgressWindow : public GuestViewsTest {};

TEST_F(ProgressWindow, ShowsTimesAndHoldsOnUntilTheRunHasFinished) {
    TSeatingProgress progress;
    progress.BeginPass(1, 25);
    TFormProgressDialog* window = TFormProgressDialog::ShowPlacementProgress(progress, Form.get());
    ASSERT_EQ(TFormProgressDialog::Instance(), window);
    EXPECT_EQ(window->RemainText(), QString()); // before the first step
    window->UpdateTime(10000, 5, 25);
    EXPECT_EQ(window->ElapsedText(), QStringLiteral("Elapsed Time: 10 s"));
    EXPECT_EQ(window->RemainText(), QStringLiteral("Remaining Time: 40 s"));
    progress.SetPosition(5);
    window->Poll();
    EXPECT_EQ(window->EPosition(), 5);
    EXPECT_EQ(window->EMaxValue(), 25);

    window->StopButton()->click();
    EXPECT_TRUE(progress.StopRequested());
    EXPECT_TRUE(window->isVisible()); // Stop leaves the window open

    // The close box asks for Abort and keeps the window while the seater still reports.
    window->close();
    EXPECT_TRUE(progress.AbortRequested());
    window->Poll();
    ASSERT_EQ(TFormProgressDialog::Instance(), window);
    EXPECT_TRUE(window->isVisible());
    // A new pass does not undo the user's Abort.
    progress.BeginPass(2, 25);
    window->Poll();
    EXPECT_TRUE(progress.AbortRequested());

    QDir().mkpath(test::ArtifactDir());
    const QString shot = QDir(test::ArtifactDir()).filePath(QStringLiteral("seating_progress.png"));
    progress.SetPosition(10);
    window->Poll();
    EXPECT_TRUE(window->EMessageText().contains(QLatin1Char('\n'))); // the text's line break
    window->grab().save(shot);

    progress.Finish();
    QPointer<TFormProgressDialog> watch(window);
    window->Poll();
    EXPECT_EQ(TFormProgressDialog::Instance(), nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
}

} // namespace
} // namespace qv
