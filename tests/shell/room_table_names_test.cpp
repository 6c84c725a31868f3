// Table names in the Seating view and on the room plan PDF follow the "Table names" entry of the
// room view's menu, and the PDF window shows ticked what the PDF shows; the choice outlives a
// restart. The PDF is titled with the room's name.

#include "common/planner_session.h"
#include "shell/room_page.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "plan/guest.h"
#include "plan/table.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/table_editor_form.h"
#include "views/table_editor_pane.h"
#include "views/view_control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTabBar>
#include <QTabWidget>

#include <functional>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

class RoomTableNames : public ::testing::Test {
protected:
    // A room "Hall" of three seated tables, "Table 1" to "Table 3", saved in the user folder.
    static QString MakeEvent(TPlannerSession& s) {
        const QString path = s.UserDir() + QStringLiteral("/gala.qve");
        {
            test::TSeatedRoom room(3, 3);
            for (qint32 i = 0; i < room.Event.GuestList()->Count(); ++i) {
                room.Event.GuestList()->GetGuest(i)->SetInvited(true);
                room.Event.GuestList()->GetGuest(i)->FGuestData->SetField(QStringLiteral("MENUE"),
                                                                           QStringLiteral("Vegan"));
            }
            room.Event.RoomList()->AddRoomWithPlan(std::move(room.Room), QStringLiteral("Hall"));
            QString error;
            EXPECT_TRUE(SaveEventXMLFile(room.Event, path, error)) << error.toStdString();
        }
        SetDataServices(&s.Form());
        return path;
    }
    // Opens the event and goes to the Seating view; its room pane.
    static TTableView* OpenSeating(TPlannerSession& s, const QString& path) {
        return test::OpenRoomPageAtHalfSize(s, path, {"View", "Seating"});
    }
    // Whether the room view's context menu shows "Table names" ticked (the menu is opened by
    // the right mouse button and closed again).
    static bool MenuTicked(TTableView* pane) {
        TPlannerSession::Settle();
        QWidget* view = pane->View();
        QSet<QMenu*> before;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) before.insert(m);
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), view->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(view, &event);
        QMenu* menu = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible() && !before.contains(m)) menu = m;
            return menu != nullptr;
        }, 2000));
        if (!menu) return false;
        bool ticked = false, found = false;
        for (QAction* a : menu->actions())
            if (a->text().remove(u'&') == QLatin1String("Table names")) {
                found = true;
                ticked = a->isCheckable() && a->isChecked();
            }
        menu->hide();
        EXPECT_TRUE(found) << "the room view's menu has no \"Table names\"";
        return ticked;
    }
    // How many of the tables show their name: dark text in the middle of the table as the view
    // paints it offscreen.
    static int TablesNamed(TTableView* pane, const QString& picture) {
        TQV_ViewControl* view = pane->View();
        const QImage shot = view->grab().toImage();
        TPlannerSession::Picture(view, picture);
        int named = 0;
        for (qint32 i = 0; i < pane->Room()->GetChildCount(); ++i) {
            auto* table = dynamic_cast<TQV_Table*>(pane->Room()->GetChild(i));
            if (!table) continue;
            const TGPRect r = table->GetObjectWorldRect();
            const double z = view->zoomfactor() / 100.0;
            const QRect middle(int((r.X + r.Width * 0.3) * z), int((r.Y + r.Height * 0.35) * z),
                               int(r.Width * 0.4 * z), int(r.Height * 0.3 * z));
            int dark = 0;
            for (int y = middle.top(); y <= middle.bottom(); ++y)
                for (int x = middle.left(); x <= middle.right(); ++x)
                    if (shot.rect().contains(x, y) && qGray(shot.pixel(x, y)) < 128) ++dark;
            if (dark > 15) ++named;
        }
        return named;
    }
    // Clicks the print window's "Show" tab; false when it has none.
    static bool ShowPage(QWidget* d) {
        auto* tabs = d->findChild<QTabWidget*>();
        if (!tabs) return false;
        QTabBar* bar = tabs->tabBar();
        for (int t = 0; t < bar->count(); ++t)
            if (bar->tabText(t).remove(u'&') == QLatin1String("Show")) {
                QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
                return true;
            }
        return false;
    }
    // Saves the room as PDF from the room view's menu. In the window's "Show" page: the
    // display choice is set when given (display empty leaves it), the "Table names" box must
    // show shown; tick is then set on it when the box can be changed. The PDF's text.
    static QString SavePdf(TPlannerSession& s, TTableView* pane, const QString& name, const QString& display,
                           bool shown, std::optional<bool> tick = std::nullopt) {
        const QString pdf = s.UserDir() + u'/' + name + QStringLiteral(".pdf");
        s.OnFileDialog(pdf);
        s.OnDialog(QStringLiteral("qv::TRoomPrintConfigForm"), [&](QWidget* d) {
            ASSERT_TRUE(ShowPage(d));
            auto* box = d->findChild<QCheckBox*>(QStringLiteral("ROOMPRT_TABLENAMES"));
            auto* choice = d->findChild<QComboBox*>(QStringLiteral("ROOMPRT_DISPLAY"));
            ASSERT_TRUE(box && choice && box->isVisible());
            if (!display.isEmpty()) {
                ASSERT_TRUE(TPlannerSession::Choose(choice, display));
            }
            EXPECT_EQ(box->text().remove(u'&'), QStringLiteral("Table names"));
            EXPECT_EQ(box->isChecked(), shown) << name.toStdString() << ": " << choice->currentText().toStdString();
            TPlannerSession::Picture(d, name + QStringLiteral("_dialog.png"));
            if (tick && box->isEnabled() && box->isChecked() != *tick) QTest::mouseClick(box, Qt::LeftButton);
            TPlannerSession::Click(d, QStringLiteral("CLOSE_OK"));
        });
        EXPECT_TRUE(s.ContextMenu(pane->View(), QPoint(5, 5), {"Room as PDF..."}));
        return TPlannerSession::PdfText(pdf);
    }
    // Saves the room as PDF by `how` (a context menu or a toolbar button), the window's own
    // choice showing the guests' menus; while the print window is open the table designer
    // paints, as it does when it comes to the front. The PDF's text.
    static QString SavePdfAfterTheDesignerPainted(TPlannerSession& s, const QString& name,
                                                  const std::function<bool()>& how) {
        const QString pdf = s.UserDir() + u'/' + name + QStringLiteral(".pdf");
        s.OnFileDialog(pdf);
        s.OnDialog(QStringLiteral("qv::TRoomPrintConfigForm"), [](QWidget* d) {
            ASSERT_TRUE(ShowPage(d));
            auto* choice = d->findChild<QComboBox*>(QStringLiteral("ROOMPRT_DISPLAY"));
            auto* menus = d->findChild<QCheckBox*>(QStringLiteral("ROOMPRT_MENUS"));
            ASSERT_TRUE(choice && menus);
            ASSERT_TRUE(TPlannerSession::Choose(choice, QStringLiteral("The choice below")));
            TPlannerSession::Settle();
            TPlannerSession::Tick(d, QStringLiteral("ROOMPRT_MENUS"));
            ASSERT_TRUE(menus->isChecked());
            // Table names only where the mode draws them.
            auto* names = d->findChild<QCheckBox*>(QStringLiteral("ROOMPRT_TABLENAMES"));
            ASSERT_TRUE(names);
            if (names->isChecked()) QTest::mouseClick(names, Qt::LeftButton, {}, QPoint(6, names->height() / 2));
            ASSERT_FALSE(names->isChecked());
            TFormTableEditor* designer = TableDesignerWindow(false);
            ASSERT_TRUE(designer && designer->isVisible());
            designer->Pane()->View()->repaint();
            TPlannerSession::Click(d, QStringLiteral("CLOSE_OK"));
        });
        EXPECT_TRUE(how());
        return TPlannerSession::PdfText(pdf);
    }
    static int NamesIn(const QString& text) {
        int n = 0;
        for (const char* table : {"Table 1", "Table 2", "Table 3"}) n += text.contains(QLatin1String(table));
        return n;
    }
};

TEST_F(RoomTableNames, TheViewAndThePdfShowTableNamesWhenTheMenuTicksThem) {
    TPlannerSession session;
    TPlannerSession* s = &session;
    const QString event = MakeEvent(*s);
    {
        TTableView* pane = OpenSeating(*s, event);
        ASSERT_NE(pane, nullptr);
        // As shipped: not ticked, drawn nowhere, and the PDF window shows it so.
        EXPECT_FALSE(MenuTicked(pane));
        EXPECT_EQ(TablesNamed(pane, QStringLiteral("seating_view_without_table_names.png")), 0);
        EXPECT_EQ(NamesIn(SavePdf(*s, pane, QStringLiteral("room_plan_shipped"), QString(), false)), 0);
        EXPECT_EQ(TPlannerSession::PdfInfo(s->UserDir() + QStringLiteral("/room_plan_shipped.pdf"), QStringLiteral("Title")),
                  QStringLiteral("Hall"));

        // Ticked in the menu: drawn in the view and on the PDF, shown ticked in its window.
        ASSERT_TRUE(s->ContextMenu(pane->View(), QPoint(5, 5), {"Table names"}));
        EXPECT_TRUE(MenuTicked(pane));
        EXPECT_EQ(TablesNamed(pane, QStringLiteral("seating_view_table_names.png")), 3);
        const QString named = SavePdf(*s, pane, QStringLiteral("room_plan_table_names"), QString(), true);
        EXPECT_EQ(NamesIn(named), 3) << named.toStdString();
        TPlannerSession::RenderPage(s->UserDir() + QStringLiteral("/room_plan_table_names.pdf"), 1,
                                    QStringLiteral("room_plan_table_names"));

        // The window's own choice shows what it prints: its shipped tick, here taken off.
        EXPECT_EQ(NamesIn(SavePdf(*s, pane, QStringLiteral("room_plan_own_choice"), QStringLiteral("The choice below"),
                                  true, false)),
                  0);
    }

    // The next start keeps both: the menu's tick and the window's own choice.
    s->Restart();
    TTableView* pane = OpenSeating(*s, event);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(MenuTicked(pane));
    EXPECT_EQ(TablesNamed(pane, QStringLiteral("seating_view_table_names_again.png")), 3);
    EXPECT_EQ(NamesIn(SavePdf(*s, pane, QStringLiteral("room_plan_own_choice_again"), QString(), false)), 0);
    EXPECT_EQ(NamesIn(SavePdf(*s, pane, QStringLiteral("room_plan_view_again"), QStringLiteral("What the room view shows"),
                              true)),
              3);
}

// A room printed as PDF is drawn in the mode its room view shows, not in the mode of the view
// that painted last: after the table designer painted, the Seating view's PDF lacked the guests
// and the Room Design view's lacked the table names.
TEST_F(RoomTableNames, ThePdfIsDrawnInTheModeOfItsRoomView) {
    TPlannerSession session;
    TPlannerSession* s = &session;
    // The window made wide enough for the whole tool bar of Room Design, whose last button
    // saves the PDF.
    s->Form().resize(2000, 860);
    TTableView* pane = OpenSeating(*s, MakeEvent(*s));
    ASSERT_NE(pane, nullptr);
    // The guests' menus show on their seats in the Seating view only, the table names always in
    // Room Design.
    ASSERT_TRUE(s->Menu({"Rooms", "Table Designer"}));
    ASSERT_NE(TableDesignerWindow(false), nullptr);

    const QString seating = SavePdfAfterTheDesignerPainted(*s, QStringLiteral("room_plan_seating_mode"), [&] {
        return s->ContextMenu(pane->View(), QPoint(5, 5), {"Room as PDF..."});
    });
    EXPECT_EQ(seating.count(QStringLiteral("Vg")), 30) << seating.toStdString();
    EXPECT_EQ(NamesIn(seating), 0);

    // Room Design draws every table's name and no guest.
    ASSERT_TRUE(s->Menu({"View", "Room Design Mode"}));
    const QString design = SavePdfAfterTheDesignerPainted(*s, QStringLiteral("room_plan_design_mode"), [&] {
        return s->ToolButton(QStringLiteral("Room as PDF..."));
    });
    EXPECT_EQ(NamesIn(design), 3) << design.toStdString();
    EXPECT_EQ(design.count(QStringLiteral("Vg")), 0);
}

} // namespace
} // namespace qv
