// A table turned or mirrored from the room's context menu in Room Design is a change of the
// event like any other: the caption gets its "*", File > Save Event is offered and writes the
// turned table, and File > Exit asks whether to save it. So is a print area dragged, renamed or
// deleted.

#include "common/event_services_fake.h"
#include "common/planner_session.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "plan/view_options.h"
#include "shell/room_page.h"
#include "shell/event_hub.h"
#include "shell/room_panes.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QXmlStreamAttributes>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

class TableTurnsSaved : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    // An event with the room "Hall" holding one rectangular table of three seats along its
    // long sides and one at each end (and, when asked, the print area "Stage" beside it), in
    // the file gala.qve.
    QString MakeEvent(TPlannerSession& s, bool printArea = false) {
        const QString path = Dir.filePath(QStringLiteral("gala.qve"));
        {
            TQV_Event event;
            test::FakeEventServices services(&event);
            auto room = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 1200, 900});
            std::unique_ptr<TQV_Table> table = TableFactory->CreateRectTable(1, 3, 1, 3, 1, 3, QStringLiteral("rctable2"), 0, 0, false);
            table->MoveAbsolute(300, 250);
            room->AddChild(table.release());
            if (printArea) {
                // As the event file brings it (adding one by hand would mark the program's event).
                QXmlStreamAttributes stage;
                for (const auto& [name, value] : {std::pair{"name", "Stage"}, {"left", "700"}, {"top", "100"}, {"width", "300"}, {"height", "200"}})
                    stage.append(QString::fromLatin1(name), QString::fromLatin1(value));
                room->AddPrintAreaFromXML(stage);
            }
            event.RoomList()->AddRoomWithPlan(std::move(room), QStringLiteral("Hall"));
            QString error;
            EXPECT_TRUE(SaveEventXMLFile(event, path, error)) << error.toStdString();
        }
        SetDataServices(&s.Form());
        return path;
    }
    static TQV_Table* Table(TPlannerSession& s) {
        TRoomList* rooms = s.Form().Hub()->EventData()->RoomList();
        return rooms->Count() == 1 ? dynamic_cast<TQV_Table*>(rooms->GetRoomGroup(0)->GetChild(0)) : nullptr;
    }
    // The table's rectangle and its seats' rectangles, seat by seat.
    static QList<TGPRect> Shape(const TQV_Table* table) {
        QList<TGPRect> shape{table->ERect()};
        for (qint32 i = 0; i < table->GetSeatCount(); ++i) shape.append(table->GetSeat(i)->ERect());
        return shape;
    }

    QTemporaryDir Dir;
};

TEST_F(TableTurnsSaved, ATurnedOrMirroredTableIsAChangeThatIsSavedAndAskedAboutAtExit) {
    for (const char* command : {"Rotate Right", "Mirror Horizontally", "Mirror Vertically"}) {
        SCOPED_TRACE(command);
        TPlannerSession s;
        SetLanguage(QStringLiteral("EN"));
        const QString path = MakeEvent(s);
        TTableView* pane = test::OpenRoomPageAtHalfSize(s, path, {"View", "Room Design"});
        ASSERT_NE(pane, nullptr);
        TQV_Table* table = Table(s);
        ASSERT_NE(table, nullptr);
        ASSERT_FALSE(s.Form().windowTitle().endsWith(u'*')) << s.Form().windowTitle().toStdString();
        const QList<TGPRect> before = Shape(table);

        // The table right-clicked in its middle, between its seats.
        TQV_ViewControl* view = pane->View();
        const TGPPointF middle = table->GetCenterPt();
        const TPoint px = view->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
        ASSERT_TRUE(s.ContextMenu(view, QPoint(px.X, px.Y), {QString::fromLatin1(command)}));
        const QList<TGPRect> turned = Shape(table);
        ASSERT_NE(turned, before) << "the table did not change";
        if (QByteArray(command) == "Rotate Right") TPlannerSession::Picture(&s.Form(), QStringLiteral("room_design_table_rotated_right.png"));

        // The change is counted: the caption's "*", Save offered, and Exit asks.
        EXPECT_TRUE(s.Form().windowTitle().endsWith(u'*')) << s.Form().windowTitle().toStdString();
        EXPECT_TRUE(s.MenuEnabled({"File", "Save Event"}));
        QString asked;
        s.OnMessage(QStringLiteral("Cancel"), &asked);
        ASSERT_TRUE(s.Menu({"File", "Exit"}));
        EXPECT_EQ(asked, PromptText(QStringLiteral("SAVE_CHANGES")));
        ASSERT_TRUE(s.Form().isVisible()) << "Cancel did not keep the program open";

        // Saved and opened again, the table is the turned one.
        ASSERT_TRUE(s.Menu({"File", "Save Event"}));
        EXPECT_FALSE(s.Form().windowTitle().endsWith(u'*'));
        s.OnFileDialog(path);
        ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
        TQV_Table* reopened = Table(s);
        ASSERT_NE(reopened, nullptr);
        ASSERT_NE(reopened, table) << "the event was not read again";
        EXPECT_EQ(Shape(reopened), turned);
    }
}

// Print areas shown in Room Design: the right edge dragged, the area renamed and deleted from
// its context menu; each step makes the event changed and File > Save Event writes it.
TEST_F(TableTurnsSaved, PrintAreasDraggedRenamedAndDeletedAreChangesThatAreSaved) {
    TPlannerSession s;
    SetLanguage(QStringLiteral("EN"));
    const QString path = MakeEvent(s, true);
    s.OnFileDialog(path);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_TRUE(s.Menu({"View", "Room Design"}));
    TTableView* pane = s.Form().RoomPanes()->TableViews().value(0);
    ASSERT_NE(pane, nullptr);
    TQV_ViewControl* view = pane->View();
    if (!view->viewoptions().Contains(voPrintAreas)) {
        ASSERT_TRUE(s.ToolButton(QStringLiteral("Print areas")));
    }
    ASSERT_TRUE(view->viewoptions().Contains(voPrintAreas));
    const auto pixel = [view](qint32 x, qint32 y) {
        const TPoint p = view->ViewToScreen(TPoint{x, y});
        return QPoint(p.X, p.Y);
    };
    const QPoint icon = pixel(700, 100) + QPoint(8, 8);
    // The saved event's print areas as "name left top width height".
    const auto saved = [&path] {
        QStringList areas;
        for (const auto& a : TPlannerSession::XmlElements(path, QStringLiteral("printarea")))
            areas.append(QStringList{a[QStringLiteral("name")], a[QStringLiteral("left")], a[QStringLiteral("top")],
                                     a[QStringLiteral("width")], a[QStringLiteral("height")]}
                             .join(u' '));
        return areas;
    };
    ASSERT_EQ(saved(), QStringList{QStringLiteral("Stage 700 100 300 200")});
    const auto changedAndSaved = [&s](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_TRUE(s.Form().windowTitle().endsWith(u'*')) << s.Form().windowTitle().toStdString();
        ASSERT_TRUE(s.Menu({"File", "Save Event"}));
        EXPECT_FALSE(s.Form().windowTitle().endsWith(u'*'));
    };

    // The right edge dragged 100 units further right.
    const QPoint edge = pixel(1000, 200);
    QTest::mousePress(view, Qt::LeftButton, {}, edge);
    QTest::mouseMove(view, edge + (pixel(1100, 200) - edge) / 2);
    QTest::mouseMove(view, pixel(1100, 200));
    QTest::mouseRelease(view, Qt::LeftButton, {}, pixel(1100, 200));
    ASSERT_EQ(view->printAreas()->GetItems(0).width(), 400);
    changedAndSaved("dragged");
    EXPECT_EQ(saved(), QStringList{QStringLiteral("Stage 700 100 400 200")});

    // Renamed from the area's context menu.
    s.OnNamePrompt(QStringLiteral("Podium"));
    QTest::mouseClick(view, Qt::RightButton, {}, icon);
    ASSERT_TRUE(s.ContextMenu(view, icon, {"Rename print area..."}));
    changedAndSaved("renamed");
    EXPECT_EQ(saved(), QStringList{QStringLiteral("Podium 700 100 400 200")});

    // Deleted from it.
    QTest::mouseClick(view, Qt::RightButton, {}, icon);
    ASSERT_TRUE(s.ContextMenu(view, icon, {"Delete print area"}));
    changedAndSaved("deleted");
    EXPECT_TRUE(saved().isEmpty());
}

} // namespace
} // namespace qv
