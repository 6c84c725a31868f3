// Tables placed in Room Design as a planner places them: the seat list lists every seat of a
// table however it came in (from the library, as an own table saved in the table designer,
// pasted, duplicated, from the table wizard), and the numbers the tables get are the numbers
// the saved event keeps.

#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/seat_tree_frame.h"
#include "library_drag.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/designer_objects.h"
#include "plan/table_library.h"
#include "shell/event_hub.h"
#include "shell/guest_windows.h"
#include "shell/main_window_layout.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/table_editor_form.h"
#include "views/table_editor_pane.h"
#include "views/table_wizard.h"
#include "views/view_control.h"

#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

class PlacedTables : public ::testing::Test {
protected:
    TQVMainForm& Form() const { return S->Form(); }
    TQV_Event* Event() const { return Form().Hub()->EventData(); }
    // The room view of the page in front.
    TTableView* RoomPane() const {
        for (TTableView* pane : Form().RoomPanes()->TableViews())
            if (pane->isVisible()) return pane;
        return nullptr;
    }
    TQV_ViewControl* RoomView() const {
        TTableView* pane = RoomPane();
        return pane ? pane->View() : nullptr;
    }
    // Where an object of the room shows in the room view (its middle).
    static QPoint OnScreen(const TQV_ViewControl* view, const TQV_Object* obj) {
        const TGPRect r = obj->GetObjectWorldRect();
        const TPoint p = view->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        return {p.X, p.Y};
    }
    // A point of the room view at plan units (x, y).
    static QPoint At(const TQV_ViewControl* view, qint32 x, qint32 y) {
        const TPoint p = view->ViewToScreen(TPoint{x, y});
        return {p.X, p.Y};
    }
    // The tables of a room, in the room's order.
    static QList<TQV_Table*> Tables(const TQV_Group* room) {
        QList<TQV_Table*> out;
        for (qint32 i = 0; room && i < room->ChildCount(); ++i)
            if (auto* t = dynamic_cast<TQV_Table*>(room->GetChild(i))) out.append(t);
        return out;
    }
    TSeatTreeviewFrame* SeatList() const { return Form().GuestWindows()->SeatTreeForm()->SeatTreeviewFrame(); }
    // The seat list's rows: per table row its text and the number of seat rows under it.
    QList<QPair<QString, int>> SeatListRows() const {
        QList<QPair<QString, int>> rows;
        const QAbstractItemModel* model = SeatList()->Tree()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            const QModelIndex table = model->index(r, 0);
            rows.append({table.data().toString(), model->rowCount(table)});
        }
        return rows;
    }
    // The seat list's row of the table.
    static QString RowText(const TQV_Table* table) {
        const int seats = table->GetSeatCount();
        return QStringLiteral("Table '%1' (%2 Seats, 0 occupied, %2 unoccupied)").arg(table->GetTableIdent()).arg(seats);
    }
    // Room Design of a new room of that name, with the table library and the seat list showing.
    void OpenNewRoom(const QString& name) {
        S->OnNamePrompt(name);
        ASSERT_TRUE(S->Menu({"Rooms", "New Room"}));
        ASSERT_TRUE(S->Menu({"View", "Room Design"}));
        if (!Library() || !Library()->isVisible()) {
            ASSERT_TRUE(S->Menu({"Window", "Table Library"}));
        }
        ShowSeatList();
        ASSERT_NE(RoomView(), nullptr);
    }
    // Window > Seat List unless the list is open already.
    void ShowSeatList() {
        Form().WindowServices()->UpdateActions();
        if (!Form().WindowServices()->FindAction(QStringLiteral("WINDOW_SEATLIST"))->isChecked()) {
            ASSERT_TRUE(S->Menu({"Window", "Seat List"}));
        }
    }
    TFormTableLibrary* Library() const { return Form().Layout()->TableLibraryForm(); }

    std::unique_ptr<TPlannerSession> S = std::make_unique<TPlannerSession>();
};

// Whichever way a table comes into the room, once it is there the seat list has a row for each
// of its seats and counts all of them.
TEST_F(PlacedTables, TheSeatListListsEverySeatOfATableHoweverItCameIn) {
    // An own table: four seats round a table top, saved in the table designer.
    ASSERT_TRUE(S->Menu({"Rooms", "Table Designer"}));
    TFormTableEditor* designer = TableDesignerWindow(false);
    ASSERT_NE(designer, nullptr);
    TTableEditorView* pane = designer->Pane();
    const auto segment = [&](const char* name, qint32 x, qint32 y) {
        for (qint32 i = 0; i < TableLibrary->Count(); ++i)
            if (TableLibrary->EntryName(i) == QLatin1String(name)) {
                TableLibrary->GetObject(i)->CreateCopy(pane->Root(), false, false)->MoveAbsolute(x, y);
                return;
            }
        ADD_FAILURE() << name;
    };
    segment("Table top, rectangle", 60, 60);
    for (const qint32 x : {60, 120}) {
        segment("Seat above", x, 0);
        segment("Seat below", x, 120);
    }
    pane->View()->FitSize();
    S->OnNamePrompt(QStringLiteral("Our table"));
    designer->UpdateActions();
    designer->FindAction(QStringLiteral("SAVE_TABLE"))->trigger();
    ASSERT_TRUE(S->AllDialogsAnswered());
    designer->close();

    OpenNewRoom(QStringLiteral("Hall"));
    TQV_ViewControl* view = RoomView();
    TQV_Group* room = view->ObjTree();
    struct TWay {
        const char* name;
        std::function<void()> bring; // brings one table into the room
        int seats;
    };
    const TWay ways[] = {
        {"from the library",
         [&] { EXPECT_TRUE(test::DragTemplate(Library(), view, QStringLiteral("Round table for 8"), At(view, 300, 300))); }, 8},
        {"as an own table",
         [&] { EXPECT_TRUE(test::DragTemplate(Library(), view, QStringLiteral("Our table"), At(view, 900, 300))); }, 4},
        // The last table in the room, selected with a click, copied and pasted.
        {"pasted",
         [&] {
             const QPoint last = OnScreen(view, Tables(room).last());
             QTest::mouseClick(view, Qt::LeftButton, {}, last);
             EXPECT_TRUE(S->ContextMenu(view, last, {"Copy"}));
             EXPECT_FALSE(Form().Hub()->EModified()) << "a copy on the clipboard is no change of the event";
             EXPECT_TRUE(S->ContextMenu(view, At(view, 20, 20), {"Paste"}));
         },
         4},
        {"duplicated",
         [&] {
             const QPoint first = OnScreen(view, Tables(room).first());
             QTest::mouseClick(view, Qt::LeftButton, {}, first);
             EXPECT_TRUE(S->ContextMenu(view, first, {"Duplicate"}));
         },
         8},
    };
    // Saved before each way: each is a change of the event.
    QTemporaryDir files;
    S->OnFileDialog(files.filePath(QStringLiteral("tables.qve")));
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    for (const TWay& way : ways) {
        SCOPED_TRACE(way.name);
        const QList<TQV_Table*> before = Tables(room);
        if (Form().Hub()->EModified()) {
            ASSERT_TRUE(S->Menu({"File", "Save Event"}));
        }
        ASSERT_FALSE(Form().Hub()->EModified());
        way.bring();
        TPlannerSession::Settle();
        EXPECT_TRUE(Form().Hub()->EModified());
        const QList<TQV_Table*> after = Tables(room);
        ASSERT_EQ(after.size(), before.size() + 1);
        const TQV_Table* added = after.last();
        ASSERT_EQ(added->GetSeatCount(), way.seats);
        // A row for each table (the list sorts them by name) with a row for each seat, as the
        // room shows them.
        const QList<QPair<QString, int>> rows = SeatListRows();
        ASSERT_EQ(rows.size(), after.size());
        for (const TQV_Table* table : after)
            EXPECT_TRUE(rows.contains(qMakePair(RowText(table), table->GetSeatCount())))
                << RowText(table).toStdString() << " with " << table->GetSeatCount() << " seat rows";
        qint32 seats = 0, occupied = 0;
        room->CalcSeatCount(seats, occupied);
        EXPECT_EQ(SeatList()->SeatCount(), seats);
        // The seat count beside the plan counts the new table's seats too.
        EXPECT_EQ(RoomPane()->StatusPanelText(1), QString::number(seats));
    }
    // The Seats page as the planner brings it forward with its tab, for the review picture.
    QTabWidget* pages = Form().PageControl();
    const int seatsPage = pages->indexOf(Form().GuestWindows()->SeatTreeForm());
    ASSERT_GE(seatsPage, 0);
    const QRect tab = pages->tabBar()->tabRect(seatsPage);
    if (pages->tabBar()->rect().contains(tab.center()))
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, tab.center());
    else
        pages->setCurrentIndex(seatsPage); // behind the tab bar's scroll buttons
    TPlannerSession::Settle();
    TPlannerSession::Picture(&Form(), QStringLiteral("seat_list_after_drops.png"));

    // The table wizard's table in a room of its own.
    S->OnDialog(QStringLiteral("FormTableWizard"), [](QWidget* d) {
        // Next with the kind it offers, then Make.
        const auto button = [d](const char* id) -> QWidget* {
            TFormField* field = static_cast<TFormTableWizard*>(d)->Frame()->GetField(QString::fromLatin1(id));
            return field ? field->GetWinControl() : nullptr;
        };
        QWidget* next = button("TABLEWIZARD_SHOWDETAILS");
        ASSERT_NE(next, nullptr);
        QTest::mouseClick(next, Qt::LeftButton);
        QWidget* make = button("TABLEWIZARD_MAKERECTTABLE");
        ASSERT_TRUE(make && make->isVisible());
        QTest::mouseClick(make, Qt::LeftButton);
    });
    ASSERT_TRUE(S->Menu({"Rooms", "New Table..."}));
    TPlannerSession::Settle();
    const TQV_Table* wizard = Tables(Event()->RoomList()->GetRoomGroup(Event()->RoomList()->Count() - 1)).value(0);
    ASSERT_NE(wizard, nullptr);
    EXPECT_TRUE(SeatListRows().contains(qMakePair(RowText(wizard), wizard->GetSeatCount())));
}

// Tables dropped from the library into a room whose first tables have names: the numbers the
// room and the seat list show are the numbers the saved and reopened event shows.
TEST_F(PlacedTables, TableNumbersAfterDropsAreTheNumbersOfTheReopenedEvent) {
    const QString path = S->UserDir() + QStringLiteral("/gala.qve");
    {
        test::TSeatedRoom hall(2, 2);
        TQV_OBjectList named;
        hall.Room->GetTables(named);
        ASSERT_EQ(named.size(), 2);
        named[0]->SetELabel(QStringLiteral("Head table"));
        named[1]->SetELabel(QStringLiteral("Bar"));
        hall.Event.RoomList()->AddRoomWithPlan(std::move(hall.Room), QStringLiteral("Hall"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(hall.Event, path, error)) << error.toStdString();
    }
    SetDataServices(&Form());
    S->OnFileDialog(path);
    ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    ASSERT_TRUE(S->Menu({"View", "Room Design"}));
    if (!Library()->isVisible()) {
        ASSERT_TRUE(S->Menu({"Window", "Table Library"}));
    }
    ShowSeatList();
    TQV_ViewControl* view = RoomView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(test::DragTemplate(Library(), view, QStringLiteral("Round table for 8"), At(view, 300, 500)));
    ASSERT_TRUE(test::DragTemplate(Library(), view, QStringLiteral("Round table for 8"), At(view, 700, 500)));
    // The names as the room and the seat list give them.
    const auto shown = [this] {
        QStringList names;
        for (const TQV_Table* t : Tables(RoomView()->ObjTree())) names.append(t->GetTableIdent());
        for (const auto& row : SeatListRows()) names.append(row.first);
        return names;
    };
    const QStringList session = shown();
    EXPECT_EQ(session.mid(0, 4), (QStringList{QStringLiteral("Head table"), QStringLiteral("Bar"),
                                               QStringLiteral("Table 1"), QStringLiteral("Table 2")}));
    ASSERT_TRUE(S->Menu({"File", "Save Event"}));
    S->Restart();
    SetDataServices(&Form());
    S->OnFileDialog(path);
    ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    ASSERT_TRUE(S->Menu({"View", "Room Design"}));
    ShowSeatList();
    ASSERT_NE(RoomView(), nullptr);
    EXPECT_EQ(shown(), session);
}

} // namespace
} // namespace qv
