// The room pane on its own (no main window): zoom steps and the zoom box, rulers and status
// bar, edge scrolling, help lines from the rulers, and the room actions on a seated room.

#include "common/test_support.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "plan/factory_fixture.h"
#include "plan/label_object.h"
#include "plan/plan_fakes.h"
#include "plan/shape_object.h"
#include "plan/view_options.h"
#include "seated_room.h"
#include "views/room_pane.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArtifactDir;

// Exercises a table view pane, first through its free zoom and unit functions and then through a
// real, shown widget on a seated room. Tests change a room, selection or context object, refresh
// the actions with UpdatePaneActions, trigger an action by name and read the result from the pane,
// the room objects or the shell's modified flag. The refresh has to come before an action's state
// or a status panel is read. The dialogs are replaced by lambdas, and scroll ticks are called
// directly, so no test waits for input or for a running timer.
const QList<qint32> kDefaultSteps{25, 40, 50, 60, 75, 80, 100};

TEST(RoomPaneZoom, StepsFollowTheDefaultList) {
    // The parsed entries come largest first; prepending each one turns them into the ascending
    // order that PrevZoomStep and NextZoomStep are given.
    QList<qint32> steps;
    for (const TZoomStepEntry& e : ParseZoomSteps(DefaultZoomStepsText())) steps.prepend(e.Value);
    EXPECT_EQ(steps, kDefaultSteps);
    const struct {
        // A value between two steps counts as the neighbour on the far side of the move being
        // made. Going down from 90 starts at 80 and gives 75; going up from 30 starts at 40 and
        // gives 50. When that leaves no further step the value itself comes back: 90 upwards, 30
        // and 10 downwards, 300 upwards.
        qint32 from, down, up;
    } cases[] = {{100, 80, 100}, {80, 75, 100}, {25, 25, 40}, {90, 75, 90}, {30, 30, 50}, {10, 10, 40}, {300, 80, 300}};
    for (const auto& c : cases) {
        EXPECT_EQ(PrevZoomStep(kDefaultSteps, c.from), c.down) << c.from;
        EXPECT_EQ(NextZoomStep(kDefaultSteps, c.from), c.up) << c.from;
    }
    // Fewer than two steps never move.
    EXPECT_EQ(NextZoomStep({100}, 50), 50);
    EXPECT_EQ(PrevZoomStep({}, 50), 50);
}

TEST(RoomPaneZoom, BoxTextAndEntries) {
    const struct {
        const char* text;
        // The second argument, 77, is the fallback for text without a digit, such as "" and "%".
        // Otherwise the digits are joined, so "12a5%" reads 125, and the result is held within 10
        // to 200. A number too long for 32 bits still ends at 200 instead of wrapping round.
        qint32 value;
    } cases[] = {{"12a5%", 125}, {"999", 200}, {"3", 10}, {"", 77}, {"%", 77}, {"99999999999999", 200}, {" 80%", 80}};
    for (const auto& c : cases) EXPECT_EQ(ZoomTextToValue(QString::fromLatin1(c.text), 77), c.value) << c.text;

    // Four quoted entries give three: the empty one is dropped. An entry without a number stays,
    // with its text untouched and the value 100.
    const QList<TZoomStepEntry> entries = ParseZoomSteps(QStringLiteral("\"100%\",\"\",\" abc%\",\" 80%\""));
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[1].Text, QStringLiteral(" abc%"));
    EXPECT_EQ(entries[1].Value, 100);
    // A listed value is shown with its entry's own text. Others are padded to three digits, so 90
    // gets a leading blank and 125 none.
    EXPECT_EQ(ZoomValueText(80, entries), QStringLiteral(" 80%"));
    EXPECT_EQ(ZoomValueText(90, entries), QStringLiteral(" 90%"));
    EXPECT_EQ(ZoomValueText(125, entries), QStringLiteral("125%"));
}

TEST(RoomPaneRulers, CornerCycleAndStatusTexts) {
    SetLanguage(QStringLiteral("EN")); // the decimal mark follows the language
    TQVUnit u = qvUnitMeter;
    // Four steps lead back to metres. Centimetres are no stop on the way round but lead into it at
    // metres.
    for (int i = 0; i < 4; ++i) u = NextRulerUnit(u);
    EXPECT_EQ(u, qvUnitMeter);
    EXPECT_EQ(NextRulerUnit(qvUnitCentimeter), qvUnitMeter);
    EXPECT_EQ(NextRulerUnit(qvUnitYard), qvUnitSeat);
    // Scale 2 plan units per centimetre: 300 units are 1.5 m, 4.9 ft, 1.6 yd.
    EXPECT_EQ(StatusCoordinateText(qvUnitMeter, 300, 100, 2.0f), QStringLiteral("(1.5; 0.5) [m]"));
    // 300 units at scale 2 are 150 cm; divided by 30.48 that is 4.92 ft, and by 91.44 it is 1.64
    // yd. Zero keeps its decimal too.
    EXPECT_EQ(StatusCoordinateText(qvUnitFoot, 300, 0, 2.0f), QStringLiteral("(4.9; 0.0) [ft]"));
    EXPECT_EQ(StatusCoordinateText(qvUnitYard, 300, 0, 2.0f), QStringLiteral("(1.6; 0.0) [yd]"));
    // The seat unit shows the plan units unscaled and without decimals. Centimetres print the same
    // raw numbers but carry no unit suffix.
    EXPECT_EQ(StatusCoordinateText(qvUnitSeat, 300, 100, 2.0f), QStringLiteral("(300; 100) [px]"));
    EXPECT_EQ(StatusCoordinateText(qvUnitCentimeter, 300, 100, 2.0f), QStringLiteral("(300; 100)"));
}

// A plan shell that counts modifications.
class PaneShell : public test::FakeShell {
public:
    // Works as a latch: once true, a later call with false does not clear it. A test can therefore
    // check at its end that some step modified the event; SetUp clears it by hand.
    void SetEModified(bool value) override { Modified = Modified || value; }
    bool Modified = false;
};

// Fixture with a pane in design mode on a room of six tables with 60 seats. The pane gets only a
// bare pointer to the room, which Seated owns, so the room has to outlive the pane's use of it.
class RoomPane : public test::FactoryTest {
protected:
    static void SetUpTestSuite() { FactoryTest::SetUpTestSuite(); }
    void SetUp() override {
        SetLanguage(QStringLiteral("EN"));
        Seated = std::make_unique<test::TSeatedRoom>(6, 3);
        Pane = std::make_unique<TTableView>();
        Pane->resize(900, 600);
        Pane->SetRoom(Seated->Room.get());
        Pane->SetViewmode(vmRoomDesigner);
        Pane->show();
        // Focus, layout and scroll ranges depend on a window that is really on screen, so the
        // tests start only once it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Pane.get()));
        // Clears whatever building the room and attaching it may have set, so that a true flag
        // comes from the test itself.
        Shell.Modified = false;
    }
    // The pane goes first because it still points at the room inside Seated.
    void TearDown() override {
        Pane.reset();
        Seated.reset();
        FactoryTest::TearDown();
    }
    // Looks an action up without refreshing it. A test that reads the enabled or checked state
    // after a change calls UpdatePaneActions first.
    QAction* Act(const char* name) const {
        QAction* a = Pane->FindPaneAction(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // Runs a command as a user could: refresh the states, insist that the action is enabled, then
    // trigger it. The check matters because Qt silently ignores a trigger on a disabled action,
    // and the test would then fail later with a misleading message.
    void Run(const char* name) const {
        Pane->UpdatePaneActions();
        QAction* a = Act(name);
        ASSERT_TRUE(a->isEnabled()) << name;
        a->trigger();
    }
    TQV_ViewControl* View() const { return Pane->View(); }
    // Tables are in creation order and the pointer is a plain one; a test that deletes a table
    // also takes it out of Seated->Tables.
    TQV_Table* Table(int i) const { return Seated->Tables[size_t(i)]; }

    PaneShell Shell;
    std::unique_ptr<test::TSeatedRoom> Seated;
    std::unique_ptr<TTableView> Pane;
};

TEST_F(RoomPane, ZoomActionsAndBox) {
    Pane->SetEZoomFactor(100);
    Pane->UpdatePaneActions();
    EXPECT_FALSE(Act("ZOOM_PLUS")->isEnabled()) << "no step above 100 % even though the box allows 200 %";
    EXPECT_FALSE(Act("ZOOM_OPT")->isEnabled());
    Run("ZOOM_MINUS");
    EXPECT_EQ(Pane->ZoomFactor(), 80);
    EXPECT_EQ(View()->zoomfactor(), 80);
    Run("ZOOM_PLUS");
    EXPECT_EQ(Pane->ZoomFactor(), 100);

    // Typing: only digits and "%" reach the box; Enter applies.
    QLineEdit* edit = Pane->ZoomBox()->lineEdit();
    // With everything selected the first typed key replaces the old text instead of adding to it.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("12a5%"));
    EXPECT_EQ(edit->text(), QStringLiteral("125%"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Pane->ZoomFactor(), 125);
    EXPECT_EQ(Pane->ZoomBox()->currentText(), QStringLiteral("125%"));
    // The text needs no percent sign; the box shows it again in its padded form, in line with its
    // three-digit entries.
    Pane->ApplyZoomText(QStringLiteral("90"));
    EXPECT_EQ(Pane->ZoomBox()->currentText(), QStringLiteral(" 90%"));
    // Text without digits falls back to the current factor, so 90 stays.
    Pane->ApplyZoomText(QStringLiteral("x"));
    EXPECT_EQ(Pane->ZoomFactor(), 90);
    Pane->UpdatePaneActions();
    EXPECT_TRUE(Act("ZOOM_OPT")->isEnabled());
    // 90 is not in the step list. Down from there counts from 80 and so lands on 75, as in the
    // step table above.
    Run("ZOOM_MINUS");
    EXPECT_EQ(Pane->ZoomFactor(), 75);
}

TEST_F(RoomPane, StatusBarShowsSeatsAndSelectionInTheRulerUnit) {
    // The panel texts are brought up to date together with the actions. Panel 1 holds the seat
    // count, panel 2 the position of the selection and panel 3 its size; the position is empty
    // while nothing is selected.
    Pane->UpdatePaneActions();
    EXPECT_EQ(Pane->StatusPanelText(1), QStringLiteral("60"));
    EXPECT_TRUE(Pane->StatusPanelText(2).isEmpty());
    View()->SelectObject(Table(0), true);
    // The seat unit prints plan units as they are, so the texts can be compared with SelectionRect
    // without scaling.
    Pane->SetRulerUnit(qvUnitSeat);
    Pane->UpdatePaneActions();
    const TGPRect r = View()->SelectionRect();
    EXPECT_EQ(Pane->StatusPanelText(2), QStringLiteral("(%1; %2) [px]").arg(r.X).arg(r.Y));
    EXPECT_EQ(Pane->StatusPanelText(3), QStringLiteral("(%1; %2) [px]").arg(r.Width).arg(r.Height));
    // The corner cycles the unit.
    QTest::mouseClick(Pane->RulerCorner(), Qt::LeftButton);
    EXPECT_EQ(Pane->RulerUnit(), qvUnitMeter);
    EXPECT_EQ(Pane->RulerCorner()->text(), QStringLiteral("m"));
    // The seat count is cached until the tree changes.
    Seated->Room->TreeChange();
    // Deleting the table also takes its ten seats out of the room's count, from 60 to 50. The list
    // entry has to go as well, since it would point at freed memory.
    delete Table(5);
    Seated->Tables.pop_back();
    // Tells the pane that its cached count is out of date; the refresh after it counts anew.
    Pane->TreeChanged();
    Pane->UpdatePaneActions();
    EXPECT_EQ(Pane->StatusPanelText(1), QStringLiteral("50"));
}

TEST_F(RoomPane, GuestLabelCycleAndTicks) {
    View()->SetViewOptions({voGuestLabelsFull});
    // From the full names the command steps through first, last and custom. The fourth step turns
    // the labels off and the fifth returns to the full names, so off is a stop in the cycle.
    const TViewOption expected[] = {voGuestLabelsFirst, voGuestLabelsLast, voGuestLabelsCustom};
    for (TViewOption o : expected) {
        Run("SHOW_GUESTNAME2");
        EXPECT_TRUE(View()->viewoptions().Contains(o));
        Pane->UpdatePaneActions();
        EXPECT_TRUE(Act("SHOW_GUESTNAME")->isChecked()) << "ticked for every label kind";
    }
    Run("SHOW_GUESTNAME2");
    Pane->UpdatePaneActions();
    EXPECT_TRUE(Act("SHOW_GUESTNAME_OFF")->isChecked());
    EXPECT_FALSE(Act("SHOW_GUESTNAME")->isChecked());
    Run("SHOW_GUESTNAME2");
    EXPECT_TRUE(View()->viewoptions().Contains(voGuestLabelsFull));
}

TEST_F(RoomPane, SeatCommandsOfTheContextMenu) {
    TQV_Table* t = Table(0);
    TQV_Seat* first = t->GetSeat(0);
    TQV_Seat* other = t->GetSeat(3);
    // Another seat already carries the flag, so the command has to move it and not merely set it.
    first->SetSeatFlags({sfFirst});
    // The seat commands act on the context menu object; nothing is selected in this test.
    View()->SetContextMenuObject(other);
    Pane->UpdatePaneActions();
    EXPECT_FALSE(Act("MIRROR_H")->isEnabled()) << "a seat is no table";
    Run("SEAT_FIRST");
    int firsts = 0;
    // Adds up true values to count the seats marked first; exactly one may remain in the table.
    for (qint32 i = 0; i < t->GetSeatCount(); ++i) firsts += t->GetSeat(i)->SeatFlags().Contains(sfFirst);
    EXPECT_EQ(firsts, 1);
    EXPECT_TRUE(other->SeatFlags().Contains(sfFirst));
    EXPECT_TRUE(Shell.Modified);

    // Skipping a visible seat's number shows unticked until the seat is hidden too.
    Run("SEAT_SKIPNUM");
    EXPECT_TRUE(other->SeatFlags().Contains(sfSkipped));
    Pane->UpdatePaneActions();
    EXPECT_FALSE(Act("SEAT_SKIPNUM")->isChecked());
    Run("SEAT_HIDDEN");
    Pane->UpdatePaneActions();
    EXPECT_TRUE(Act("SEAT_SKIPNUM")->isChecked());

    // An explicit number; blanks clear it again.
    QString answer = QStringLiteral("A7");
    // The lambda takes the dialog's place and holds answer by reference, so changing the variable
    // changes what the next run types. Returning true stands for OK.
    Pane->DataSetDialog = [&answer](const QString& formid, TGenericDataSet& data) {
        EXPECT_EQ(formid, QStringLiteral("RENAME_SEAT"));
        data.SetField(QStringLiteral("QUERYRESULT"), answer);
        return true;
    };
    Run("SEAT_SETID");
    EXPECT_EQ(other->ExplicitID(), QStringLiteral("A7"));
    EXPECT_TRUE(other->SeatFlags().Contains(sfExplicitNumber));
    // Blanks count as no number: both the text and the sfExplicitNumber flag have to go, or the
    // seat would carry an explicit number that is empty.
    answer = QStringLiteral("   ");
    Run("SEAT_SETID");
    EXPECT_TRUE(other->ExplicitID().isEmpty());
    EXPECT_FALSE(other->SeatFlags().Contains(sfExplicitNumber));

    // Without a seat the seat commands are disabled.
    View()->SetContextMenuObject(t);
    Pane->UpdatePaneActions();
    EXPECT_FALSE(Act("SEAT_SETID")->isEnabled());
    EXPECT_TRUE(Act("REMOVEGUESTS")->isEnabled());
}

TEST_F(RoomPane, RemovingATableUnseatsItsGuestsFirst) {
    TQV_Table* t = Table(1);
    TQV_Guest* guest = t->GetSeat(0)->GetGuest();
    ASSERT_NE(guest, nullptr);
    // The table is selected while the context menu object is one of its seats. Removing the table
    // takes that seat along, so the view must drop both references.
    View()->SelectObject(t, true);
    View()->SetContextMenuObject(t->GetSeat(0));
    Run("REMOVEOBJECT");
    // The guest outlives the table and must no longer point at a seat of it.
    EXPECT_EQ(guest->GetSeat(), nullptr);
    EXPECT_EQ(Seated->Room->ChildCount(), 5);
    EXPECT_EQ(View()->ContextMenuObject(), nullptr);
    EXPECT_TRUE(View()->Selection().isEmpty());
    EXPECT_TRUE(Shell.Modified);
    Pane->UpdatePaneActions();
    EXPECT_FALSE(Act("REMOVEOBJECT")->isEnabled());
    // Guest mode hides the command.
    Pane->SetViewmode(vmGuestMode);
    Pane->UpdatePaneActions();
    EXPECT_FALSE(Act("REMOVEOBJECT")->isVisible());
}

TEST_F(RoomPane, PropertyDialogsKeepOldValuesForBadInput) {
    // The rectangle is x, y, width, height. The room is passed as the parent, and the test does
    // not delete the shape.
    auto* shape = new TQV_ShapeObject(Seated->Room.get(), shdtRect, {50, 60, 70, 80}, 0xFF000000, 0xFFFFFFFF, 1.0f);
    View()->SelectObject(shape, true);
    Pane->DataSetDialog = [](const QString& formid, TGenericDataSet& data) {
        EXPECT_EQ(formid, QStringLiteral("OBJ_PROP"));
        // The form arrives filled with the current values. Each field is then taken on its own:
        // the unreadable width stays 70 while height and x change, and y, which was not edited,
        // stays 60.
        EXPECT_EQ(data.GetField(QStringLiteral("WIDTH")), QStringLiteral("70"));
        data.SetField(QStringLiteral("WIDTH"), QStringLiteral("abc"));
        data.SetField(QStringLiteral("HEIGHT"), QStringLiteral("90"));
        data.SetField(QStringLiteral("XPOS"), QStringLiteral("20"));
        return true;
    };
    Run("GRAPH_PROPERTIES");
    EXPECT_EQ(shape->EWidth(), 70);
    EXPECT_EQ(shape->EHeight(), 90);
    EXPECT_EQ(shape->ERect().X, 20);
    EXPECT_EQ(shape->ERect().Y, 60);

    // A table named by hand returns to its automatic name when the name is emptied or
    // "AUTOMATIC" is set.
    TQV_Table* t = Table(2);
    t->SetELabel(QStringLiteral("Family"));
    // The context object is a seat, yet the command works on the table it belongs to.
    View()->SetContextMenuObject(t->GetSeat(1));
    // Either condition is enough: an empty name with the flag off, or the flag on, which wins over
    // the typed "Friends".
    for (const auto& [name, automatic] : {std::pair{"", "0"}, std::pair{"Friends", "1"}}) {
        t->SetELabel(QStringLiteral("Family"));
        // The captures copy the values, since the pane keeps the lambda after this round of the
        // loop has ended.
        Pane->DataSetDialog = [name = name, automatic = automatic](const QString& formid, TGenericDataSet& data) {
            EXPECT_EQ(formid, QStringLiteral("RENAME_TABLE"));
            EXPECT_EQ(data.GetField(QStringLiteral("TABLENAME")), QStringLiteral("Family"));
            data.SetField(QStringLiteral("TABLENAME"), QString::fromLatin1(name));
            data.SetField(QStringLiteral("AUTOMATIC"), QString::fromLatin1(automatic));
            return true;
        };
        Run("TABLE_PROPERTIES");
        EXPECT_TRUE(t->ELabel().isEmpty()) << name;
    }
    // The label is empty at this point, so a "Friends" written in spite of the cancel would be
    // noticed.
    Pane->DataSetDialog = [](const QString&, TGenericDataSet& data) {
        data.SetField(QStringLiteral("TABLENAME"), QStringLiteral("Friends"));
        return false;
    };
    Run("TABLE_PROPERTIES");
    EXPECT_TRUE(t->ELabel().isEmpty()) << "cancel changes nothing";
}

TEST_F(RoomPane, PrintingIsSerialised) {
    Pane->UpdatePaneActions();
    EXPECT_TRUE(Act("PRINT_ROOM")->isEnabled());
    // RoomPrintingFlag returns a reference to one shared flag, so setting it here plays the part
    // of another room that is printing.
    RoomPrintingFlag() = true;
    Pane->UpdatePaneActions();
    EXPECT_FALSE(Act("PRINT_ROOM")->isEnabled());
    Act("SAVEPDF_ROOM")->trigger(); // returns at once: no dialog opens while another room prints
    // The refused command must leave the flag alone, as it belongs to the print already running.
    EXPECT_TRUE(RoomPrintingFlag());
    // The flag outlives the pane; left on, it would disable printing in later tests.
    RoomPrintingFlag() = false;
    Pane->SetRoom(nullptr);
    Pane->UpdatePaneActions();
    EXPECT_FALSE(Act("PRINT_ROOM")->isEnabled());
    EXPECT_FALSE(Act("SEL_LINEWIDTH")->isEnabled());
    EXPECT_EQ(Pane->windowTitle(), QStringLiteral("Room:"));
}

TEST_F(RoomPane, DraggingAtTheRightEdgeScrollsAfterTheCountdown) {
    Pane->SetEZoomFactor(100);
    QScrollArea* box = View()->ScrollBox();
    QScrollBar* bar = box->horizontalScrollBar();
    // At 100 % the room has to be wider than the scroll area, otherwise the bar could not move and
    // the checks below would say nothing.
    ASSERT_GT(bar->maximum(), 0);
    // Twenty pixels from the right edge and halfway down, so that only the right zone is hit.
    const QPoint edge(box->width() - 20, box->height() / 2);
    Pane->DragOverAt(edge, true);
    EXPECT_TRUE(Pane->ScrollTimer().isActive());
    EXPECT_EQ(Pane->ScrollEdge(), ebRight);
    Pane->ScrollTimerTick(); // no countdown at first
    const int after = bar->value();
    EXPECT_GT(after, 0);
    Pane->DragOverAt({box->width() / 2, box->height() / 2}, true);
    EXPECT_FALSE(Pane->ScrollTimer().isActive());
    // A tick after the mouse left the zone stops and arms a countdown of 5.
    Pane->DragOverAt(edge, true);
    Pane->DragOverAt({box->width() / 2, box->height() / 2}, true);
    // Started by hand to imitate a tick that still arrives after the mouse has left the zone.
    Pane->ScrollTimer().start();
    Pane->ScrollTimerTick();
    EXPECT_FALSE(Pane->ScrollTimer().isActive());
    EXPECT_EQ(Pane->ScrollCountdown(), 5);
    Pane->DragOverAt(edge, true);
    // The countdown of 5 uses up five ticks without moving the bar; the sixth scrolls. The event
    // loop does not run in between, so no real timer tick is added.
    for (int i = 0; i < 5; ++i) Pane->ScrollTimerTick();
    EXPECT_EQ(bar->value(), after);
    Pane->ScrollTimerTick();
    EXPECT_GT(bar->value(), after);
    // The drag ended: the next tick stops the timer.
    Pane->DragOverAt(edge, false);
    Pane->ScrollTimerTick();
    EXPECT_FALSE(Pane->ScrollTimer().isActive());
    EXPECT_EQ(Pane->ScrollCountdown(), 10);
}

TEST_F(RoomPane, HelpLineFromTheRuler) {
    Pane->SetRulersVisible(true);
    Pane->SetEZoomFactor(100);
    // Lets the layout settle after the rulers appear, since mapToGlobal below depends on where the
    // view ends up.
    QApplication::processEvents();
    // A view may have no help line list yet; that counts as zero lines.
    const auto count = [this] { return View()->HelpLines() ? View()->HelpLines()->Count() : 0; };
    const qint32 lines = count();
    // Released outside the view: no line, but the event is modified.
    Pane->RulerPressed(Qt::Horizontal);
    Pane->RulerMoved(Qt::Horizontal, View()->mapToGlobal(QPoint(-50, -50)));
    Pane->RulerReleased(Qt::Horizontal);
    EXPECT_EQ(count(), lines);
    EXPECT_TRUE(Shell.Modified);
    Pane->RulerPressed(Qt::Horizontal);
    // A horizontal line is placed by its height alone: the y of 123 becomes the position and the x
    // of 100 only has to lie inside the view.
    Pane->RulerMoved(Qt::Horizontal, View()->mapToGlobal(QPoint(100, 123)));
    Pane->RulerReleased(Qt::Horizontal);
    // Stops the test here if no line was added, because Items(lines) below needs that entry.
    ASSERT_EQ(count(), lines + 1);
    EXPECT_EQ(View()->HelpLines()->Items(lines).HelpLineType, hlHorz);
    EXPECT_FLOAT_EQ(View()->HelpLines()->Items(lines).Position, 123.0f);
}

// Saves one picture in each mode to be looked at by a person. Only the saving and the zoom text
// are checked, not the pixels.
TEST_F(RoomPane, ReviewPicture) {
    Pane->SetRulersVisible(true);
    Pane->SetViewmode(vmGuestMode);
    View()->SetViewOptions({voSeatNumbers, voGuestRole1, voTableLabels, voGuestLabelsFull});
    Pane->SetEZoomFactor(60);
    View()->SelectObject(Table(4), true);
    Pane->UpdatePaneActions();
    // Works off pending layout and paint events so that the picture shows the final state.
    QApplication::processEvents();
    QDir().mkpath(ArtifactDir());
    EXPECT_TRUE(Pane->grab().save(ArtifactDir() + QStringLiteral("/room_pane_guest_mode.png")));
    Pane->SetViewmode(vmRoomDesigner);
    Pane->SetEZoomFactor(90);
    View()->SelectObject(Table(4), true);
    Pane->UpdatePaneActions();
    QApplication::processEvents();
    EXPECT_EQ(Pane->ZoomBox()->currentText(), QStringLiteral(" 90%"));
    EXPECT_TRUE(Pane->grab().save(ArtifactDir() + QStringLiteral("/room_pane_design_mode.png")));
}

} // namespace
} // namespace qv
