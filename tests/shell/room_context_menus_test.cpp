// Every entry a room's context menu offers enabled acts on what was right-clicked: in Room Design
// and in the Seating view, on a table, one of its seats, a text, a shape and the room's empty
// floor, each enabled entry is chosen with the mouse and changes the plan, the view, the
// selection or the clipboard, or opens its dialog. Seat blocked, Seat hidden, Skip number and
// First seat were offered on a table, where they did nothing.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "room_page.h"

#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/graphics_resources.h"
#include "foundation/localization.h"
#include "plan/guest.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/shape_object.h"
#include "plan/table.h"
#include "plan/text_object.h"
#include "views/seated_room.h"

#include <QActionGroup>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

using test::TPlannerSession;

// What a menu entry may change: the plan (every object with its place, turn, name, seat flags,
// role and guest, in their order), the view's options and the selection.
QString PlanState(const TQV_Object* object) {
    QString state = QStringLiteral("%1:%2,%3,%4,%5/%6/%7")
                        .arg(int(object->EObjType()))
                        .arg(object->ERect().X)
                        .arg(object->ERect().Y)
                        .arg(object->ERect().Width)
                        .arg(object->ERect().Height)
                        .arg(object->GetAngle())
                        .arg(object->ELabel());
    if (const auto* seat = dynamic_cast<const TQV_Seat*>(object))
        state += QStringLiteral("[%1|%2|%3]")
                     .arg(seat->SeatFlags().ToBits())
                     .arg(int(seat->GetSeatRole()))
                     .arg(seat->GetGuest() ? seat->GetGuest()->GuestName() : QString());
    state += u'{';
    for (qint32 i = 0; i < object->ChildCount(); ++i) state += PlanState(object->GetChild(i)) + u';';
    return state + u'}';
}

class RoomContextMenus : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitGraphicsResources(); }
    void SetUp() override {
        S = std::make_unique<TPlannerSession>();
        File = Dir.filePath(QStringLiteral("wedding.qve"));
        {
            test::TSeatedRoom seated(1, 1);
            seated.Room->AddChild(new TQV_TextObject(560, 120, QStringLiteral("Welcome"), QStringLiteral("Arial"), 28, TFontStyles(),
                                                     0xFF000000u, TAlignment::taLeftJustify));
            seated.Room->AddChild(new TQV_ShapeObject(nullptr, shdtRect, {560, 300, 140, 90}, 0xFF000000u, 0xFFFFFFFFu, 1));
            seated.Room->FitSize();
            for (qint32 i = 0; i < seated.Event.GuestList()->Count(); ++i) seated.Event.GuestList()->GetGuest(i)->SetInvited(true);
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, File, error)) << error.toStdString();
        }
        SetDataServices(&S->Form());
        // The dialogs the entries open are closed by the test's own watch (see the test).
        S->LetPass(QStringLiteral("QDialog"));
    }
    void TearDown() override { S.reset(); }

    // The event as saved, its room shown in the view of that menu path; a change the entries
    // made is not saved.
    void Open(const QStringList& view) {
        QTimer no;
        QObject::connect(&no, &QTimer::timeout, [] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && modal->objectName() == QLatin1String("MessageForm"))
                TPlannerSession::Click(modal, QStringLiteral("No"));
        });
        no.start(20);
        Pane = test::OpenRoomPageAtHalfSize(*S, File, view);
        ASSERT_NE(Pane, nullptr);
        ASSERT_TRUE(S->AllDialogsAnswered());
    }
    // A point of the view on an object the test names; false where the view shows none.
    bool PointOn(const std::function<bool(TQV_Object*)>& fits, QPoint& at) const {
        TQV_ViewControl* view = Pane->View();
        for (int y = 5; y < view->height(); y += 3)
            for (int x = 5; x < view->width(); x += 3)
                if (fits(view->getObjectAt({x, y}))) {
                    at = {x + 1, y + 1};
                    if (fits(view->getObjectAt(at))) return true;
                }
        return false;
    }
    // The view's options and the selection.
    QString ViewState() const {
        QString selection;
        for (const TQV_Object* one : Pane->View()->Selection()) selection += QString::number(int(one->EObjType())) + u',';
        return QString::number(Pane->View()->viewoptions().ToBits()) + u'#' + selection;
    }
    // The context menu at the point, opened; null when none opens.
    QMenu* OpenMenu(QPoint at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, Pane->View()->mapToGlobal(at));
        QApplication::sendEvent(Pane->View(), &event);
        QMenu* menu = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&menu] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
            return menu != nullptr;
        }, 2000));
        return menu;
    }
    // Whether the context menu at the point offers the entry, enabled.
    bool Offers(QPoint at, const QStringList& path) {
        QMenu* menu = OpenMenu(at);
        QMenu* m = menu;
        QAction* found = nullptr;
        for (const QString& text : path) {
            found = nullptr;
            for (QAction* a : m ? m->actions() : QList<QAction*>())
                if (!a->isSeparator() && QString(a->text()).remove(u'&') == text) found = a;
            if (!found || !found->isVisible() || !found->isEnabled()) break;
            m = found->menu();
        }
        if (menu) menu->close();
        TPlannerSession::Settle();
        return found && found->isVisible() && found->isEnabled();
    }
    // The enabled entries of the context menu at the point, as paths of their texts (and the
    // names of their commands, when asked for); the menu's picture goes to the named file when
    // one is given.
    QList<QStringList> Entries(QPoint at, const QString& picture = QString(), QStringList* commands = nullptr) {
        QList<QStringList> found;
        QMenu* menu = OpenMenu(at);
        if (!menu) return found;
        if (!picture.isEmpty()) TPlannerSession::Picture(menu, picture);
        // A submenu's entries are made alike (the roles of the Seat Role menu): its first two
        // stand for it, and the first of a menu within it.
        const std::function<void(QMenu*, QStringList)> walk = [&](QMenu* m, const QStringList& path) {
            int leaves = 0;
            for (QAction* a : m->actions()) {
                if (a->isSeparator() || !a->isVisible() || !a->isEnabled()) continue;
                const QStringList here = path + QStringList{QString(a->text()).remove(u'&')};
                if (a->menu()) {
                    walk(a->menu(), here);
                    continue;
                }
                // A choice ticked among others shows the state: choosing it again changes nothing.
                if (a->isChecked() && a->actionGroup() && a->actionGroup()->isExclusive()) continue;
                if (!path.isEmpty() && ++leaves > (path.size() == 1 ? 2 : 1)) continue;
                found.append(here);
                if (commands) commands->append(a->objectName());
            }
        };
        walk(menu, {});
        menu->close();
        TPlannerSession::Settle();
        return found;
    }

    // The entry of that command as the menu at the point names it now: Delete names what it
    // removes, which an entry before may have changed (a duplicate selected).
    QStringList NamedNow(QPoint at, QStringList path, const QString& command) {
        if (command.isEmpty() || path.size() != 1) return path;
        QMenu* menu = OpenMenu(at);
        for (QAction* a : menu ? menu->actions() : QList<QAction*>())
            if (a->objectName() == command) path = QStringList{QString(a->text()).remove(u'&')};
        if (menu) menu->close();
        TPlannerSession::Settle();
        return path;
    }

    QTemporaryDir Dir;
    QString File;
    std::unique_ptr<TPlannerSession> S;
    TTableView* Pane = nullptr;
};

TEST_F(RoomContextMenus, EveryEnabledEntryActsOnWhatWasRightClicked) {
    const std::pair<const char*, std::function<bool(TQV_Object*)>> targets[] = {
        {"table", [](TQV_Object* o) { return dynamic_cast<TQV_Table*>(o) != nullptr; }},
        {"seat", [](TQV_Object* o) { return dynamic_cast<TQV_Seat*>(o) != nullptr; }},
        {"text", [](TQV_Object* o) { return dynamic_cast<TQV_TextObject*>(o) != nullptr; }},
        {"shape", [](TQV_Object* o) { return dynamic_cast<TQV_ShapeObject*>(o) != nullptr; }},
        {"floor", [](TQV_Object* o) { return o == nullptr; }},
    };
    int clipboardChanges = 0;
    QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, [&clipboardChanges] { ++clipboardChanges; });
    for (const QStringList& view : {QStringList{"View", "Room Design"}, QStringList{"View", "Seating"}}) {
        SCOPED_TRACE(view.join(u' ').toStdString());
        ASSERT_NO_FATAL_FAILURE(Open(view));
        for (const auto& [name, fits] : targets) {
            SCOPED_TRACE(name);
            QPoint at;
            ASSERT_TRUE(PointOn(fits, at)) << "the view shows no " << name;
            // In Room Design the selection is what the right click is on (none on the floor), as a
            // click there first makes it.
            const auto select = [&] {
                if (view.last() == QLatin1String("Room Design")) QTest::mouseClick(Pane->View(), Qt::LeftButton, {}, at);
            };
            select();
            // The menu on the table of the plan as saved, for review.
            const QString picture = QByteArray(name) == "table" ? QStringLiteral("room_context_menu_table_%1.png")
                                                                      .arg(view.last() == QLatin1String("Seating") ? "seating" : "design")
                                                                : QString();
            QStringList commands;
            const QList<QStringList> entries = Entries(at, picture, &commands);
            EXPECT_FALSE(entries.isEmpty());
            for (qsizetype e = 0; e < entries.size(); ++e) {
                QStringList entry = entries[e];
                SCOPED_TRACE(entry.join(QStringLiteral(" > ")).toStdString());
                // What an entry before changed may leave this one nothing to act on (the table
                // deleted, the guests unseated): then the saved plan is opened again.
                select();
                if (PointOn(fits, at)) entry = NamedNow(at, entry, commands.value(e));
                if (!PointOn(fits, at) || !Offers(at, entry)) {
                    ASSERT_NO_FATAL_FAILURE(Open(view));
                    ASSERT_TRUE(PointOn(fits, at));
                    select();
                    entry = NamedNow(at, entries[e], commands.value(e));
                }
                const QString planBefore = PlanState(Pane->Room()), viewBefore = ViewState();
                const int clipboard = clipboardChanges;
                // Whatever the entry opens is closed again at once; that it opened is its act.
                QStringList opened;
                QTimer closer;
                QObject::connect(&closer, &QTimer::timeout, [&opened] {
                    QWidget* modal = QApplication::activeModalWidget();
                    if (!modal || !modal->isVisible()) return;
                    opened << modal->objectName();
                    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
                    else modal->close();
                });
                closer.start(20);
                EXPECT_TRUE(S->ContextMenu(Pane->View(), at, entry));
                TPlannerSession::Settle();
                closer.stop();
                EXPECT_TRUE(PlanState(Pane->Room()) != planBefore || ViewState() != viewBefore || !opened.isEmpty() ||
                            clipboardChanges != clipboard)
                    << "enabled and inert";
            }
        }
    }
}

// Room Design, in English and in German (Options > Language): a right-click on a seat selects
// its table, and Delete in the menu names the table it removes ("Delete Table 1"); chosen, it
// removes the table as Delete Table does on the table itself: the same plan, the guests of the
// table unseated, no question. With two objects selected, Delete names how many it removes.
// Before, Delete on a seat said nothing of the table it removed, beside a greyed Delete Table.
TEST_F(RoomContextMenus, DeleteSaysWhatItRemovesAndRemovesATableAsDeleteTableDoes) {
    const auto isTable = [](TQV_Object* o) { return dynamic_cast<TQV_Table*>(o) != nullptr; };
    const auto isSeat = [](TQV_Object* o) { return dynamic_cast<TQV_Seat*>(o) != nullptr; };
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        const bool german = QByteArray(code) == "DE";
        // The saved plan in Room Design, in the language (the plan is opened in English).
        const auto open = [&] {
            if (GetLanguage() == QLatin1String("DE")) {
                ASSERT_TRUE(S->Menu({"Optionen", "Sprache", "Englisch"}));
            }
            ASSERT_NO_FATAL_FAILURE(Open({"View", "Room Design"}));
            if (german) {
                ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
            }
        };
        const QString deleteTable = german ? QStringLiteral("Tisch löschen") : QStringLiteral("Delete Table");
        const QString deleteNamed = german ? QStringLiteral("Tisch 1 löschen") : QStringLiteral("Delete Table 1");
        // What is left once the entry at the kind of object right-clicked removed the table.
        const auto removeBy = [&](const std::function<bool(TQV_Object*)>& fits, const QString& entry, const QString& picture,
                                  QString& plan) {
            ASSERT_NO_FATAL_FAILURE(open());
            QPoint at;
            ASSERT_TRUE(PointOn(fits, at));
            QTest::mouseClick(Pane->View(), Qt::LeftButton, {}, at);
            const QList<QStringList> entries = Entries(at, picture);
            EXPECT_TRUE(entries.contains(QStringList{entry})) << "the menu offers no " << entry.toStdString();
            S->WatchForDialogs();
            ASSERT_TRUE(S->ContextMenu(Pane->View(), at, {entry}));
            TPlannerSession::Settle();
            plan = PlanState(Pane->Room());
            EXPECT_EQ(Pane->Room()->ChildCount(), 2) << "the table is still there";
            for (qint32 g = 0; g < S->Form().Hub()->EventData()->GuestList()->Count(); ++g)
                EXPECT_EQ(S->Form().Hub()->EventData()->GuestList()->GetGuest(g)->GetSeat(), nullptr);
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        };
        QString viaTable, viaSeat;
        ASSERT_NO_FATAL_FAILURE(removeBy(isTable, deleteTable, QString(), viaTable));
        ASSERT_NO_FATAL_FAILURE(
            removeBy(isSeat, deleteNamed, QStringLiteral("room_context_menu_seat_design_%1.png").arg(QLatin1String(code)), viaSeat));
        EXPECT_EQ(viaSeat, viaTable) << "Delete on a seat left another plan than Delete Table";

        // The text and the shape selected: Delete names the two.
        ASSERT_NO_FATAL_FAILURE(open());
        QPoint text, shape;
        ASSERT_TRUE(PointOn([](TQV_Object* o) { return dynamic_cast<TQV_TextObject*>(o) != nullptr; }, text));
        ASSERT_TRUE(PointOn([](TQV_Object* o) { return dynamic_cast<TQV_ShapeObject*>(o) != nullptr; }, shape));
        QTest::mouseClick(Pane->View(), Qt::LeftButton, {}, text);
        QTest::mouseClick(Pane->View(), Qt::LeftButton, Qt::ShiftModifier, shape);
        ASSERT_EQ(Pane->View()->Selection().size(), 2);
        const QString two = german ? QStringLiteral("2 Objekte löschen") : QStringLiteral("Delete 2 Objects");
        EXPECT_TRUE(Entries(shape).contains(QStringList{two})) << "the menu offers no " << two.toStdString();
    }
    ASSERT_TRUE(S->Menu({"Optionen", "Sprache", "Englisch"}));
}

} // namespace
} // namespace qv
