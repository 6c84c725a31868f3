// A click acts on what was under the pointer when it was pressed. Text typed into a Quick Entry
// cell and not ended with Enter is applied as the press moves the focus: the guest's new name
// re-sorts the guest list, his new group lets the list's filter hide him. The right click or
// double click that did it still acts on him, and the saved event shows the change on him and
// on nobody else. A turn typed into Room Design's property bar turns the table as the press in
// the room moves the focus: the click acts on that table. Guests > Select All selects every
// guest the list shows, whichever row is current.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "controls/string_grid.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/filters.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "quick_entry_row.h"
#include "shell/guest_windows.h"
#include "typed_edits_test.h"
#include "views/room_pane.h"
#include "views/seated_room.h"
#include "views/view_control.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStatusBar>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Caption;
using test::MenuCaption;
using test::TPlannerSession;

// The event as saved: each guest's fields by GUID, and the GUIDs of the guests with a seat.
struct TClickSavedEvent {
    QMap<QUuid, QMap<QString, QString>> Guests;
    QSet<QUuid> Seated;
};

TClickSavedEvent ReadClickSaved(const QString& path) {
    TClickSavedEvent saved;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    QUuid guest;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        const QString name = xml.name().toString();
        if (name == QLatin1String("guest")) {
            guest = QUuid::fromString(xml.attributes().value(QLatin1String("guid")));
        } else if (name == QLatin1String("guest-data")) {
            QMap<QString, QString>& fields = saved.Guests[guest];
            while (xml.readNextStartElement()) fields.insert(xml.name().toString().toUpper(), xml.readElementText());
        } else if (name == QLatin1String("seat-link")) {
            saved.Seated.insert(QUuid::fromString(xml.attributes().value(QLatin1String("guest-id"))));
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return saved;
}

// How the settle a click starts with moves the guest: his typed first name sorts him last, or
// his typed group lets the list's filter "Guests without group" hide him.
enum class TClickMove { ReSorted, FilteredAway };

class ClickTargets : public ::testing::Test {
protected:
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }

    // Ten guests, Anna to Jonas Berger, invited, seated at one table unless unseated (ten more at
    // each further table, side by side), and the group "Familie Vogel" (with Ida and Jonas when
    // grouped); the program in the language with the event open, and unless told otherwise the
    // guest list and Quick Entry (surname, first name and group columns) shown.
    void Start(const char* code, bool seated = true, bool grouped = false, bool quickEntry = true, int tables = 1) {
        German = QByteArray(code) == "DE";
        test::WriteFile(User.filePath(QStringLiteral("config/qvuser.ini")),
                        "[Settings]\r\nLANGUAGE=" + QByteArray(code) +
                            "\r\n[GuestGrid Config]\r\nColumnFields=SURNAME:1:110,FIRSTNAME:1:100,GROUPID:1:140\r\n");
        // The program first: the tables take their seats' shapes from its folder.
        S = std::make_unique<TPlannerSession>(User.path());
        ASSERT_EQ(GetLanguage(), QString::fromLatin1(code));
        File = Dir.filePath(QStringLiteral("gala.qve"));
        {
            test::TSeatedRoom room(tables, tables);
            TQV_GuestGroup* group = room.Event.GroupList()->GetOrCreateGroupByGroupID(QStringLiteral("fv"));
            group->SetGroupName(QStringLiteral("Familie Vogel"));
            for (qint32 g = 0; g < room.Event.GuestList()->Count(); ++g) room.Event.GuestList()->GetGuest(g)->SetInvited(true);
            if (grouped)
                for (int g : {8, 9}) room.Event.GuestList()->GetGuest(g)->SetGroupByGroupID(QStringLiteral("fv"));
            if (!seated)
                for (TQV_Table* table : room.Tables)
                    for (qint32 s = 0; s < table->GetSeatCount(); ++s) table->GetSeat(s)->ClearSeat();
            room.Event.RoomList()->AddRoomWithPlan(std::move(room.Room), QStringLiteral("Ballroom"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(room.Event, File, error)) << error.toStdString();
        }
        SetDataServices(&S->Form());
        S->OnFileDialog(File);
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_FILE"), Caption("LOADEVENT")}));
        ASSERT_EQ(Event()->GuestList()->Count(), 10 * tables);
        if (!quickEntry) return;
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_VIEW"), Caption("GUEST_QUICKENTRY")}));
        ASSERT_TRUE(QTest::qWaitFor([this] { return Tree()->isVisible() && Entry()->Grid()->isVisible(); }, 2000))
            << "the guest list and Quick Entry do not show together";
    }
    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    TGuestTreeviewFrame* Frame() const { return S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame(); }
    QTreeView* Tree() const { return Frame()->Tree(); }
    TQuickEntryForm* Entry() const { return S->Form().GuestWindows()->QuickEntryForm(); }
    TQV_Guest* Guest(const char* first) const {
        for (qint32 g = 0; g < Event()->GuestList()->Count(); ++g)
            if (Event()->GuestList()->GetGuest(g)->FGuestData->GetField(QStringLiteral("FIRSTNAME")) == QLatin1String(first))
                return Event()->GuestList()->GetGuest(g);
        return nullptr;
    }
    // The middle of the guest's row in the guest list, shown.
    QPoint RowPoint(const TQV_Guest* guest) const {
        const QModelIndex row = Frame()->Model()->IndexOf(Frame()->GuestNode(guest));
        EXPECT_TRUE(row.isValid());
        Tree()->scrollTo(row);
        return Tree()->visualRect(row).center();
    }
    // The guest of the list's current row.
    TQV_Guest* CurrentGuest() const {
        const TTreeNode* node = Frame()->Model()->NodeFromIndex(Tree()->currentIndex());
        return node ? Event()->GuestList()->GuestFromGUID(node->Guid) : nullptr;
    }
    // Keys typed into the guest's Quick Entry cell of the field one by one, the program answering
    // between them; the cell stays open (no Enter), nothing applied yet.
    void TypeInCell(const TQV_Guest* guest, const char* field, const QString& keys) {
        ASSERT_NO_FATAL_FAILURE(test::ClickQuickEntryCell(S->Form(), *Entry(), guest, QLatin1String(field)));
        for (const QChar key : keys) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr);
            TPlannerSession::KeyClicks(target, QString(key));
            TPlannerSession::Settle();
        }
        ASSERT_TRUE(Entry()->Grid()->EditorMode()) << "the cell is not being typed in";
    }
    // Filters the guest list to the guests without a group, by its context menu.
    void FilterWithoutGroup() {
        ASSERT_TRUE(S->RightClick(Tree()->viewport(), RowPoint(Guest("Ben")), {Caption("PERSONFILTER_NOGROUP")}));
        ASSERT_TRUE(Frame()->CurrentFilter() && Frame()->CurrentFilter()->filterid() == QLatin1String("PERSONFILTER_NOGROUP"))
            << "the guest list is not filtered";
    }
    // Anna's cell typed so that the settle of the next click moves her: where her row is now.
    QPoint TypeSoThatTheClickMovesAnna(TClickMove move) {
        TQV_Guest* anna = Guest("Anna");
        if (move == TClickMove::FilteredAway) FilterWithoutGroup();
        const QPoint at = RowPoint(anna);
        if (move == TClickMove::ReSorted)
            TypeInCell(anna, "FIRSTNAME", QStringLiteral("Zora"));
        else
            TypeInCell(anna, "GROUPID", QStringLiteral("F"));
        return at;
    }
    TClickSavedEvent Save() {
        EXPECT_TRUE(S->Menu({MenuCaption("MENU_FILE"), Caption("SAVEEVENT")}));
        return ReadClickSaved(File);
    }

    QTemporaryDir Dir;
    QTemporaryDir User;
    QString File;
    bool German = false;
    std::unique_ptr<TPlannerSession> S;
};

const char* ClickMoveName(TClickMove move) {
    return move == TClickMove::ReSorted ? "re-sorted" : "filtered away";
}

// Anna's first name typed in Quick Entry without Enter (she sorts last then), or her group (the
// list shows only guests without a group), then a right click on her row of the guest list and
// Unseat or Cancelled in its menu: the click's settle applies the cell, and the command acts on
// Anna. The saved event has her unseated (cancelled) with what was typed, and every other guest
// seated and not cancelled. Before, the menu belonged to Ben, who then stood under the pointer.
TEST_F(ClickTargets, TheContextMenuActsOnTheGuestPressedWhenTheTypedCellMovesHer) {
    for (const char* code : {"EN", "DE"}) {
        for (const TClickMove move : {TClickMove::ReSorted, TClickMove::FilteredAway}) {
            for (const bool unseat : {true, false}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QLatin1String(code), QLatin1String(ClickMoveName(move)),
                                      unseat ? QStringLiteral("Unseat") : QStringLiteral("Cancelled"))
                                 .toStdString());
                ASSERT_NO_FATAL_FAILURE(Start(code));
                TQV_Guest* anna = Guest("Anna");
                const QUuid annaId = anna->EGUID();
                QPoint at;
                ASSERT_NO_FATAL_FAILURE(at = TypeSoThatTheClickMovesAnna(move));
                ASSERT_TRUE(S->RightClick(Tree()->viewport(), at, {Caption(unseat ? "UNSEATGUESTS" : "CANCELGUEST")}));
                if (move == TClickMove::ReSorted) {
                    EXPECT_EQ(CurrentGuest(), anna) << "the list's current row is not Anna's";
                } else {
                    EXPECT_TRUE(Frame()->SelectedNodes().empty()) << "a guest the list hides stays chosen after the click";
                }

                const TClickSavedEvent saved = Save();
                ASSERT_EQ(saved.Guests.size(), 10);
                for (auto it = saved.Guests.cbegin(); it != saved.Guests.cend(); ++it) {
                    const bool isAnna = it.key() == annaId;
                    SCOPED_TRACE(it.value().value(QStringLiteral("FIRSTNAME")).toStdString());
                    EXPECT_EQ(saved.Seated.contains(it.key()), !(isAnna && unseat));
                    EXPECT_EQ(it.value().value(QStringLiteral("CANCELLED")) == QLatin1String("1"), isAnna && !unseat);
                }
                if (move == TClickMove::ReSorted) {
                    EXPECT_EQ(saved.Guests.value(annaId).value(QStringLiteral("FIRSTNAME")), QStringLiteral("Zora"));
                } else {
                    EXPECT_EQ(saved.Guests.value(annaId).value(QStringLiteral("GROUPID")), QStringLiteral("fv"));
                }
                EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
                S.reset();
            }
        }
    }
}

// The same cells typed, then a double click on Anna's row: the guest form opens on Anna. Before,
// it opened Ben's.
TEST_F(ClickTargets, ADoubleClickOpensTheGuestPressedWhenTheTypedCellMovesHer) {
    for (const char* code : {"EN", "DE"}) {
        for (const TClickMove move : {TClickMove::ReSorted, TClickMove::FilteredAway}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(code), QLatin1String(ClickMoveName(move))).toStdString());
            ASSERT_NO_FATAL_FAILURE(Start(code));
            TQV_Guest* anna = Guest("Anna");
            QPoint at;
            ASSERT_NO_FATAL_FAILURE(at = TypeSoThatTheClickMovesAnna(move));
            TPlannerSession::DoubleClick(Tree()->viewport(), at);
            TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
            ASSERT_TRUE(form && QTest::qWaitFor([form] { return form->isVisible(); }, 2000)) << "no guest form opened";
            EXPECT_EQ(form->Guest(), anna) << "the form shows "
                                           << (form->Guest() ? form->Guest()->GuestName().toStdString() : std::string("nobody"));
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
            S.reset();
        }
    }
}

} // namespace
} // namespace qv

namespace qv {
namespace {

// Guests > Select All with a group's member as the list's current row selects every guest the
// list shows (the group for its members), as it does with a guest without group current, and
// Seating > Seat Automatically then seats all ten. Before, only the member's group was left
// selected ("2 of 10"), and the seating seated two.
TEST_F(ClickTargets, SelectAllSelectsEveryShownGuestWhicheverRowIsCurrent) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        ASSERT_NO_FATAL_FAILURE(Start(code, false, true));
        TQV_Guest* ida = Guest("Ida");
        ASSERT_NE(ida->Group(), nullptr);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, RowPoint(ida));
        TPlannerSession::Settle();
        ASSERT_EQ(CurrentGuest(), ida);
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_GUESTS"), Caption("GUESTLIST_SELECTALL")}));
        EXPECT_EQ(Frame()->SelectedGuests().size(), 10);
        const QString status = Frame()->StatusBar()->currentMessage();
        EXPECT_TRUE(status.startsWith(QStringLiteral("10 "))) << status.toStdString();

        S->LetPass(QStringLiteral("qv::TFormProgressDialog"));
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_SEATING"), Caption("SEATGUEST_AUTOROOM")}));
        int seated = 0;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            seated = 0;
            for (qint32 g = 0; g < Event()->GuestList()->Count(); ++g)
                if (Event()->GuestList()->GetGuest(g)->GetSeat()) ++seated;
            return seated == 10;
        }, 20000)) << seated << " of 10 guests seated";
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        S.reset();
    }
}

} // namespace
} // namespace qv

namespace qv {
namespace {

class RoomClickTargets : public ClickTargets {
protected:
    // View > Room Design at half size: the room's page and its view.
    void OpenRoomDesign() {
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_VIEW"), Caption("ROOM_DESIGNER")}));
        Pane = qobject_cast<TTableView*>(S->Form().PageControl()->currentWidget());
        ASSERT_NE(Pane, nullptr) << "no room page in front";
        ASSERT_TRUE(QTest::qWaitFor([this] { return Pane->View()->isVisible(); }, 2000));
        QComboBox* zoom = Pane->ZoomBox();
        for (int z = 0; z < zoom->count(); ++z) {
            if (zoom->itemText(z).trimmed() == QLatin1String("50%")) {
                ASSERT_TRUE(TPlannerSession::ChooseIndex(zoom, z));
            }
        }
        ASSERT_EQ(Pane->View()->zoomfactor(), 50);
        // Offscreen the closed list keeps the focus until the window is the active one again, as
        // the platform makes it when the list closes.
        S->Form().activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() && QApplication::focusWidget()->window() == &S->Form(); }, 2000));
    }
    // The room's tables from left to right.
    QList<TQV_Object*> Tables() const {
        TQV_OBjectList tables;
        Pane->View()->ObjTree()->SelectObjects({qvTable}, tables);
        std::sort(tables.begin(), tables.end(), [](TQV_Object* a, TQV_Object* b) { return a->GetObjectWorldRect().X < b->GetObjectWorldRect().X; });
        return tables;
    }
    // The rightmost point of the table itself (not of a seat) on the line through its middle.
    QPoint RightEnd(TQV_Object* table) const {
        const TGPRect r = table->GetObjectWorldRect();
        const int y = (r.Y + r.Height / 2) * Pane->View()->zoomfactor() / 100;
        for (int x = (r.X + r.Width) * Pane->View()->zoomfactor() / 100; x > 0; --x)
            if (Pane->View()->ObjectOrRoomAt({x, y}) == table) return {x - 2, y};
        ADD_FAILURE() << "no point of the table";
        return {};
    }

    TTableView* Pane = nullptr;
};

// In Room Design, the left table chosen and a turn of 90 typed into the property bar without
// Enter, then a right click on the right end of that table and Delete Table in its menu: the
// click's settle turns the table (its right end is no longer under the pointer), and the
// command deletes that table, the other one stays. Before, the menu was the empty room's, where
// Delete Table is off.
TEST_F(RoomClickTargets, TheRoomMenuActsOnTheTablePressedWhenATypedTurnMovesIt) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        ASSERT_NO_FATAL_FAILURE(Start(code, true, false, false, 2));
        ASSERT_NO_FATAL_FAILURE(OpenRoomDesign());
        const QList<TQV_Object*> tables = Tables();
        ASSERT_EQ(tables.size(), 2);
        const QUuid left = tables[0]->EGUID(), right = tables[1]->EGUID();
        QPoint end;
        ASSERT_NO_FATAL_FAILURE(end = RightEnd(tables[0]));
        QTest::mouseClick(Pane->View(), Qt::LeftButton, {}, end);
        TPlannerSession::Settle();
        ASSERT_EQ(Pane->View()->Selection().size(), 1);
        ASSERT_EQ(Pane->View()->Selection().first(), tables[0]);
        QSpinBox* turn = nullptr;
        for (QSpinBox* box : Pane->findChildren<QSpinBox*>())
            if (box->isVisible() && box->isEnabled()) turn = box;
        ASSERT_NE(turn, nullptr) << "no turn field in the property bar";
        QTest::mouseClick(turn, Qt::LeftButton);
        QTest::keyClick(turn, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(turn, QStringLiteral("90"));
        ASSERT_TRUE(turn->hasFocus());
        ASSERT_EQ(Pane->View()->ObjectOrRoomAt(end), tables[0]);

        ASSERT_TRUE(S->RightClick(Pane->View(), end, {Caption("REMOVETABLE")}));
        const QList<TQV_Object*> after = Tables();
        ASSERT_EQ(after.size(), 1);
        EXPECT_EQ(after.first()->EGUID(), right);
        EXPECT_NE(after.first()->EGUID(), left);
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        Pane = nullptr;
        S.reset();
    }
}

} // namespace
} // namespace qv
