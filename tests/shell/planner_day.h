#pragma once

// The first day of a planner's work on a wedding of 120 guests, driven through the program as a
// user drives it: the menus, toolbars, context menus, the mouse and keys on the real widgets, and
// the widgets of each dialog that opens. The checks read what the planner gets: the event, the
// saved files, the PDFs and the mails; at the end the seating lists in German under a C locale.

#include "common/planner_session.h"
#include "new_report.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/room_list.h"
#include "reports/report_list.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "quick_entry_row.h"
#include "library_drag.h"
#include "controls/dock_controls.h"
#include "controls/string_grid.h"
#include "plan/drag_objects.h"
#include "plan/guest_drag_object.h"
#include "plan/guest_captions.h"
#include "plan/guest_group.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "shell/main_window_layout.h"
#include "shell/ticketing_mode.h"
#include "common/mail_test_servers.h"
#include "eventdata/generic_data_set.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "server/mail_config.h"
#include "server/secret_store.h"
#include "views/room_pane.h"
#include "views/table_library_form.h"
#include "views/view_control.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QPrinter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QScrollBar>
#include <QRegularExpression>
#include <QSet>
#include <QTableView>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeView>

#include <gtest/gtest.h>

#include <cstdio>

namespace qv {
namespace {

using test::DropOn;
using test::TPlannerSession;

// Times each step and prints it when the step ends.
class TStepClock {
public:
    explicit TStepClock(int step) : FStep(step) { FClock.start(); }
    ~TStepClock() { std::printf("step %d: %lld ms\n", FStep, static_cast<long long>(FClock.elapsed())); }

private:
    int FStep;
    QElapsedTimer FClock;
};

const char* const kFirstNames[20] = {"Anna", "Jürgen", "Zoë", "Björn", "Marie", "Lukas", "Sophie", "Jonas", "Lea", "Felix",
                                     "Hannah", "Paul", "Emilia", "Maximilian", "Lena", "Elias", "Clara", "Noah", "Ida", "Ole"};
const char* const kSurnames[25] = {"Müller", "Schröder", "Weiß", "Jäger", "Köhler", "Groß", "Bäcker", "Hoffmann", "Schäfer",
                                   "Koch", "Richter", "Klein", "Wolf", "Neumann", "Schwarz", "Zimmermann", "Braun", "Krüger",
                                   "Hofmann", "Hartmann", "Lange", "Schmitt", "Werner", "Krause", "Meier"};

// One line of the guest list: 100 lines, every fifth a couple (the partner in the last column),
// 120 guests in all. Line 7's street holds a line break.
struct TListGuest {
    QString First, Surname, Gender, Street, City, Mail, Menu, Partner;
};
QList<TListGuest> GuestListLines() {
    QList<TListGuest> out;
    for (int i = 0; i < 100; ++i) {
        TListGuest g;
        g.First = QString::fromUtf8(kFirstNames[i % 20]);
        g.Surname = QString::fromUtf8(kSurnames[i % 25]);
        g.Gender = i % 2 ? QStringLiteral("m") : QStringLiteral("f");
        g.Street = i == 7 ? QStringLiteral("Hauptstraße 5\nHinterhaus") : QStringLiteral("Lindenweg %1").arg(i + 1);
        g.City = i % 3 ? QStringLiteral("München") : QStringLiteral("Köln");
        g.Mail = QStringLiteral("guest%1@example.org").arg(i + 1);
        g.Menu = i % 10 == 3 ? QStringLiteral("veggie") : QString();
        if (i % 5 == 0) g.Partner = QStringLiteral("%1 %2").arg(QString::fromUtf8(kFirstNames[(i + 7) % 20]), g.Surname);
        out.append(g);
    }
    return out;
}

// The list as a spreadsheet saves it as CSV: UTF-8 with a byte order mark, semicolons, CR LF,
// fields with a line break quoted.
QByteArray GuestListCsv() {
    const auto field = [](const QString& f) {
        return f.contains(u'\n') || f.contains(u';') ? u'"' + QString(f).replace(u'"', QStringLiteral("\"\"")) + u'"' : f;
    };
    QString text = QStringLiteral("First name;Surname;Gender;Street;City;E-mail;Menu;Partner\r\n");
    for (const TListGuest& g : GuestListLines())
        text += QStringList{field(g.First), field(g.Surname), field(g.Gender), field(g.Street), field(g.City),
                            field(g.Mail), field(g.Menu), field(g.Partner)}
                    .join(u';') +
                QStringLiteral("\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

class TPlannerDayOne : public ::testing::Test {
protected:
    TQVMainLayout* Layout() const { return S->Form().Layout(); }
    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    TGuestList* Guests() const { return Event()->GuestList(); }
    // The guest of that first name and surname; fails the test when there is none.
    TQV_Guest* Guest(const QString& first, const QString& surname) const {
        for (qint32 i = 0; i < Guests()->Count(); ++i) {
            TQV_Guest* g = Guests()->GetGuest(i);
            if (g->GetFieldValue(QStringLiteral("FIRSTNAME")) == first && g->GetFieldValue(QStringLiteral("SURNAME")) == surname)
                return g;
        }
        ADD_FAILURE() << "no guest " << first.toStdString() << " " << surname.toStdString();
        return nullptr;
    }
    QWidget* CurrentPage() const { return S->Form().PageControl()->currentWidget(); }

    // Step 1: the event's title, date and venue on the Event data page.
    void SetEventData() {
        ASSERT_TRUE(S->Menu({"View", "Event"}));
        QWidget* page = CurrentPage();
        ASSERT_NE(page, nullptr);
        auto* title = TPlannerSession::FieldByLabel(page, QStringLiteral("Name of the event"));
        auto* date = TPlannerSession::FieldByLabel(page, QStringLiteral("Date"));
        auto* venue = TPlannerSession::FieldByLabel(page, QStringLiteral("Venue"));
        ASSERT_TRUE(title && date && venue);
        TPlannerSession::Type(title, QStringLiteral("Hochzeit Jäger & Weiß"));
        // Delete empties the date; the digits of day, month and year, in the field's order, fill it.
        auto* dateEdit = qobject_cast<QDateEdit*>(date);
        ASSERT_NE(dateEdit, nullptr);
        dateEdit->setFocus();
        QTest::keyClick(dateEdit, Qt::Key_Delete);
        const QString digits = QString(dateEdit->displayFormat()).remove(QRegularExpression(QStringLiteral("[^dMy]")));
        TPlannerSession::KeyClicks(dateEdit, QDate(2027, 6, 12).toString(digits));
        QTest::keyClick(dateEdit, Qt::Key_Tab);
        TPlannerSession::Type(venue, QStringLiteral("Schloss Lindenhof"));
        TPlannerSession::Click(page, QStringLiteral("Apply"));
        TPlannerSession::Settle();
        // The page shows the values again after another page was in front.
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        ASSERT_TRUE(S->Menu({"View", "Event"}));
        page = CurrentPage();
        auto* shown = TPlannerSession::FieldByLabel<QLineEdit>(page, QStringLiteral("Name of the event"));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->text(), QStringLiteral("Hochzeit Jäger & Weiß"));
        auto* shownDate = TPlannerSession::FieldByLabel<QDateEdit>(page, QStringLiteral("Date"));
        ASSERT_NE(shownDate, nullptr);
        EXPECT_EQ(shownDate->date(), QDate(2027, 6, 12));
    }

    // Step 2: the guest list imported from the file, every column mapped.
    void ImportGuests(const QString& csv) {
        S->OnFileDialog(csv);
        S->OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
            TPlannerSession::ImportSemicolonsWithHeadings(d);
            if (::testing::Test::HasFatalFailure()) return;
            QTableView* grid = TPlannerSession::ImportGrid(d); // the grid of the page in front
            ASSERT_NE(grid, nullptr);
            QHeaderView* header = grid->horizontalHeader();
            ASSERT_EQ(header->count(), 8);
            // The partner column: its heading's menu offers the escorts' names.
            TPlannerSession::MapImportColumn(d, header->count() - 1, QStringLiteral("Names of Escorts"));
            TPlannerSession::Tick(d, QStringLiteral("Add escorts from the escort columns"));
            // Every column has its field.
            QStringList headings2;
            for (int c = 0; c < header->count(); ++c)
                headings2 << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_FALSE(headings2.join(u'|').contains(QStringLiteral("do not import"))) << headings2.join(u'|').toStdString();
            for (const QString& h : headings2) EXPECT_FALSE(h.trimmed().isEmpty()) << headings2.join(u'|').toStdString();
            TPlannerSession::Picture(d, QStringLiteral("day_import_dialog.png"));
            TPlannerSession::Click(d, QStringLiteral("Import guests"));
        });
        QString done;
        S->OnMessage(QStringLiteral("OK"), &done);
        ASSERT_TRUE(S->Menu({"File", "Import Guests", "From a File (CSV, Excel)..."}));
        EXPECT_TRUE(done.contains(QStringLiteral("120"))) << done.toStdString();
        ASSERT_EQ(Guests()->Count(), 120);
        // Umlauts, the quoted line break, the import map and the partners arrived.
        if (TQV_Guest* g = Guest(QStringLiteral("Jonas"), QStringLiteral("Hoffmann"))) {
            EXPECT_EQ(g->GetFieldValue(QStringLiteral("STREET")), QStringLiteral("Hauptstraße 5\nHinterhaus"));
        }
        if (TQV_Guest* g = Guest(QStringLiteral("Zoë"), QStringLiteral("Weiß"))) {
            EXPECT_EQ(g->GetFieldValue(QStringLiteral("EMAIL")), QStringLiteral("guest3@example.org"));
            EXPECT_EQ(g->GetFieldValue(QStringLiteral("CITY")), QStringLiteral("München"));
        }
        if (TQV_Guest* g = Guest(QStringLiteral("Björn"), QStringLiteral("Jäger"))) {
            EXPECT_EQ(g->GetFieldValue(QStringLiteral("MENUE")), QStringLiteral("Vegetarian"));
        }
        Guest(QStringLiteral("Jonas"), QStringLiteral("Müller")); // Anna Müller's partner
    }

    // The guest of line i of the list (0-based).
    static QString FirstOf(int i) { return QString::fromUtf8(kFirstNames[i % 20]); }
    static QString SurnameOf(int i) { return QString::fromUtf8(kSurnames[i % 25]); }
    TQV_Guest* ListGuest(int i) const { return Guest(FirstOf(i), SurnameOf(i)); }

    QTreeView* GuestTree() const { return S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree(); }
    // The row of the guest tree that shows the guest (the name in any of its columns).
    QModelIndex TreeRow(const QString& first, const QString& surname) const {
        QAbstractItemModel* model = GuestTree()->model();
        const std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                QString text;
                for (int c = 0; c < model->columnCount(parent); ++c)
                    text += model->index(r, c, parent).data().toString() + u'|';
                if (text.contains(first) && text.contains(surname)) return model->index(r, 0, parent);
                if (QModelIndex in = find(model->index(r, 0, parent)); in.isValid()) return in;
            }
            return {};
        };
        return find({});
    }
    // A click on a guest in the guest tree (with Ctrl to add it to the selection).
    void ClickGuest(int i, Qt::KeyboardModifiers mods = {}, bool twice = false) {
        QTreeView* tree = GuestTree();
        const QModelIndex row = TreeRow(FirstOf(i), SurnameOf(i));
        ASSERT_TRUE(row.isValid()) << "the guest tree does not show " << FirstOf(i).toStdString() << " " << SurnameOf(i).toStdString();
        tree->scrollTo(row);
        const QPoint at = tree->visualRect(row).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, at);
        if (twice) QTest::mouseDClick(tree->viewport(), Qt::LeftButton, mods, at);
        TPlannerSession::Settle();
    }
    QWidget* GuestFormPage() const { return S->Form().GuestWindows()->GuestForm(); }
    // Brings a page of the guest form forward by a click on its tab.
    void GuestFormTab(const QString& caption) {
        for (QTabBar* bar : GuestFormPage()->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == caption) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
                    TPlannerSession::Settle();
                    return;
                }
        ADD_FAILURE() << "the guest form has no page " << caption.toStdString();
    }
    QString FormText(const QString& label) const {
        auto* edit = TPlannerSession::FieldByLabel<QLineEdit>(GuestFormPage(), label);
        return edit ? edit->text() : QString();
    }

    // Step 3: a guest renamed and a menu chosen in the guest form; the form follows a single
    // click; a group of ten; two cancellations; a "must" and a "must not" relation.
    void EditGuests() {
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        ClickGuest(0, {}, true); // the first guest opened with a double-click
        GuestFormTab(QStringLiteral("Person"));
        ASSERT_EQ(FormText(QStringLiteral("Surname")), SurnameOf(0));
        TPlannerSession::Type(TPlannerSession::FieldByLabel(GuestFormPage(), QStringLiteral("Surname")), QStringLiteral("Müller-Lüdenscheidt"));
        GuestFormTab(QStringLiteral("At the event"));
        auto* menu = TPlannerSession::FieldByLabel<QComboBox>(GuestFormPage(), QStringLiteral("Menu"));
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(TPlannerSession::Choose(menu, QStringLiteral("Vegan")));
        TPlannerSession::Click(GuestFormPage(), QStringLiteral("Apply"));
        TQV_Guest* anna = Guest(FirstOf(0), QStringLiteral("Müller-Lüdenscheidt"));
        ASSERT_NE(anna, nullptr);
        EXPECT_EQ(anna->GetFieldValue(QStringLiteral("MENUE")), QStringLiteral("Vegan"));

        // A single click on the next guest loads that guest.
        ClickGuest(1);
        GuestFormTab(QStringLiteral("Person"));
        EXPECT_EQ(FormText(QStringLiteral("Surname")), SurnameOf(1)) << "the guest form did not follow the click";
        EXPECT_EQ(FormText(QStringLiteral("First name")), FirstOf(1));
        const int page = S->Form().PageControl()->indexOf(GuestFormPage());
        EXPECT_NE(S->Form().PageControl()->tabText(page).remove(u'&'), QStringLiteral("Event data"));
        TPlannerSession::Picture(&S->Form(), QStringLiteral("day_guest_form_single_click.png"));

        // The group, shown in the tree while still empty; ten guests put into it in one step.
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
            TPlannerSession::Type(TPlannerSession::FieldByLabel(d, QStringLiteral("Name of the group")), QStringLiteral("Family of the bride"));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(S->Menu({"Guests", "New Group..."}));
        TQV_GuestGroup* family = nullptr;
        for (int g = 0; g < Event()->GroupList()->Count(); ++g)
            if (Event()->GroupList()->GetGroup(g)->GroupName() == QStringLiteral("Family of the bride"))
                family = Event()->GroupList()->GetGroup(g);
        ASSERT_NE(family, nullptr);
        EXPECT_TRUE(TreeRow(QStringLiteral("Family of the bride"), QStringLiteral("Family")).isValid())
            << "the new group is not in the guest tree";
        // Ten guests selected with Ctrl-clicks and dragged onto the group's row together. The
        // drag carries what the tree's own drag start makes of the selection; the drag over and
        // the drop reach the tree as the platform's drag delivers them.
        for (int i = 10; i < 20; ++i) ClickGuest(i, i == 10 ? Qt::NoModifier : Qt::ControlModifier);
        std::unique_ptr<TGuestDragObject> drag = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->MakeDragObject();
        ASSERT_NE(drag, nullptr);
        const QModelIndex target = TreeRow(QStringLiteral("Family of the bride"), QStringLiteral("Family"));
        if (target.isValid()) {
            QWidget* viewport = GuestTree()->viewport();
            const QPoint at = GuestTree()->visualRect(target).center();
            QDragEnterEvent enter(at, kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QDragMoveEvent move(at, kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            EXPECT_TRUE(move.isAccepted()) << "the group's row refuses the guests";
            if (move.isAccepted()) {
                QDropEvent drop(QPointF(at), kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(viewport, &drop);
            }
            TPlannerSession::Settle();
        }
        for (int i = 10; i < 20; ++i)
            if (TQV_Guest* g = ListGuest(i)) {
                EXPECT_EQ(g->Group(), family) << FirstOf(i).toStdString() << " " << SurnameOf(i).toStdString();
            }

        // Two cancellations.
        ClickGuest(98);
        ClickGuest(99, Qt::ControlModifier);
        ASSERT_TRUE(S->Menu({"Guests", "State", "Cancelled"}));
        for (int i : {98, 99})
            if (TQV_Guest* g = ListGuest(i)) {
                EXPECT_EQ(g->GetGuestState(), csCancelled) << i;
            }

        // Guest 20 must sit with guest 33 (likes to, most strongly); guest 41 must not sit
        // with guest 42 (would rather not, most strongly).
        AddRelation(20, 33, 0);
        AddRelation(41, 42, 9);
        if (TQV_Guest* a = ListGuest(20); a && ListGuest(33)) {
            EXPECT_TRUE(a->GetFieldValue(QStringLiteral("GUESTLINKS")).contains(ListGuest(33)->EKey()));
        }
        if (TQV_Guest* a = ListGuest(41); a && ListGuest(42)) {
            EXPECT_TRUE(a->GetFieldValue(QStringLiteral("GUESTLINKS")).contains(ListGuest(42)->EKey()));
        }
    }
    // A relation from guest i to guest j in the first row of the guest form's relations page;
    // preference is the entry of the preference list (0: likes most, 9: would rather not most).
    void AddRelation(int i, int j, int preference) {
        ClickGuest(i);
        GuestFormTab(QStringLiteral("Relations"));
        auto* who = GuestFormPage()->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        auto* how = GuestFormPage()->findChild<QComboBox*>(QStringLiteral("ComboBox2"));
        ASSERT_TRUE(who && how);
        // A guest shown read-only is opened for editing with the form's Edit button.
        if (!who->isEnabled()) TPlannerSession::Click(GuestFormPage(), QStringLiteral("Edit"));
        TQV_Guest* other = ListGuest(j);
        ASSERT_NE(other, nullptr);
        // A failed choice has failed the test already; the day goes on.
        QList<TQV_Guest*> guests;
        S->Form().Hub()->EventData()->GuestList()->GetGuests(guests);
        guests.removeAll(ListGuest(i));
        if (!TPlannerSession::Choose(who, GuestPickerCaptions(guests).value(other))) return;
        EXPECT_TRUE(TPlannerSession::ChooseIndex(how, preference));
        TPlannerSession::Click(GuestFormPage(), QStringLiteral("Apply"));
    }

    // Keys typed where the focus is (the grid's editor opens with the first key).
    static void TypeAtFocus(const QString& text) {
        for (const QChar c : text) {
            QWidget* target = QApplication::focusWidget();
            ASSERT_NE(target, nullptr) << "no field has the focus";
            TPlannerSession::KeyClicks(target, QString(c));
        }
    }
    static void KeyAtFocus(Qt::Key key) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no field has the focus";
        QTest::keyClick(target, key);
        TPlannerSession::Settle();
    }

    // A late guest typed into the Quick Entry window's empty row: first name, Tab, surname,
    // Tab. The new guest has the typed names and is invited; no other guest changed.
    void QuickEntry() {
        QStringList before;
        for (qint32 i = 0; i < Guests()->Count(); ++i) before << Guests()->GetGuest(i)->GuestName();
        ASSERT_TRUE(S->Menu({"View", "Quick Entry"}));
        TQuickEntryForm* entry = S->Form().GuestWindows()->QuickEntryForm();
        ASSERT_NE(entry, nullptr);
        TQVStringGrid* grid = entry->Grid();
        test::ClickQuickEntryNewRow(S->Form(), *entry);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid) << "the grid has no focus";
        TypeAtFocus(QStringLiteral("Søren"));
        KeyAtFocus(Qt::Key_Tab);
        TypeAtFocus(QStringLiteral("Große-Bölting"));
        KeyAtFocus(Qt::Key_Tab);
        ASSERT_EQ(Guests()->Count(), before.size() + 1);
        TQV_Guest* late = Guests()->GetGuest(before.size());
        EXPECT_EQ(late->GetFieldValue(QStringLiteral("FIRSTNAME")), QStringLiteral("Søren"));
        EXPECT_EQ(late->GetFieldValue(QStringLiteral("SURNAME")), QStringLiteral("Große-Bölting"));
        EXPECT_TRUE(late->Invited()) << "the late guest is not ticked Invited";
        for (qint32 i = 0; i < before.size(); ++i)
            EXPECT_EQ(Guests()->GetGuest(i)->GuestName(), before[i]) << "Quick Entry changed guest " << i;
        TPlannerSession::Picture(&S->Form(), QStringLiteral("day_quick_entry.png"));
    }

    // The room view of the page in front.
    TQV_ViewControl* RoomView() const {
        for (TTableView* pane : S->Form().RoomPanes()->TableViews())
            if (pane->isVisible()) return pane->View();
        return nullptr;
    }
    // The tables of the room.
    static QList<TQV_Table*> Tables(const TQV_Group* room) {
        QList<TQV_Table*> out;
        for (qint32 i = 0; room && i < room->ChildCount(); ++i)
            if (auto* t = dynamic_cast<TQV_Table*>(room->GetChild(i))) out.append(t);
        return out;
    }
    // Where an object of the room shows in the room view (its middle).
    static QPoint OnScreen(const TQV_ViewControl* view, const TQV_Object* obj) {
        const TGPRect r = obj->GetObjectWorldRect();
        const TPoint p = view->ViewToScreen(TPoint{r.X + r.Width / 2, r.Y + r.Height / 2});
        return {p.X, p.Y};
    }
    // Step 4: a new room, and from the table library 12 round tables of 10, a head table and a
    // dance floor, each dragged onto the room view.
    void BuildRoom() {
        const qint32 roomsBefore = Event()->RoomList()->Count();
        // The planner names the new room as it is made.
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
            QLineEdit* name = nullptr;
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                if (e->isVisible() && !name) name = e;
            ASSERT_NE(name, nullptr) << "the new room dialog has no name field";
            TPlannerSession::Type(name, QStringLiteral("Festsaal"));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(S->Menu({"Rooms", "New Room"}));
        ASSERT_EQ(Event()->RoomList()->Count(), roomsBefore + 1);
        EXPECT_EQ(Event()->RoomList()->GetRoom(roomsBefore)->GetName(), QStringLiteral("Festsaal"));
        ASSERT_TRUE(S->Menu({"View", "Room Design"}));
        TFormTableLibrary* lib = Layout()->TableLibraryForm();
        if (!lib || !lib->isVisible()) {
            ASSERT_TRUE(S->Menu({"Window", "Table Library"}));
            lib = Layout()->TableLibraryForm();
        }
        ASSERT_TRUE(lib && lib->isVisible()) << "the table library does not show";
        TQV_ViewControl* view = RoomView();
        ASSERT_NE(view, nullptr);
        Room = view->ObjTree();
        // The whole room in sight: 50 % in the zoom list of the room's toolbar.
        for (QComboBox* zoom : S->Form().RoomPanes()->TableViews().constFirst()->window()->findChildren<QComboBox*>())
            if (zoom->isVisible() && zoom->currentText() == QStringLiteral("100%")) {
                int half = -1; // the list writes its entries right-aligned with spaces
                for (int i = 0; i < zoom->count(); ++i)
                    if (zoom->itemText(i).trimmed() == QStringLiteral("50%")) half = i;
                EXPECT_TRUE(TPlannerSession::ChooseIndex(zoom, half)) << "no 50% in the zoom list";
                break;
            }
        TPlannerSession::Settle();
        ASSERT_EQ(Room, Event()->RoomList()->GetRoomGroup(roomsBefore)) << "the new room is not in front";
        // The library's drag start: the picked template, grabbed at its middle.
        const auto dragTemplate = [&](const QString& name, QPoint at) {
            EXPECT_TRUE(test::DragTemplate(lib, view, name, at)) << "the room view refuses " << name.toStdString();
        };
        // Round tables in three rows of four, the head table above them, the dance floor below.
        const QPoint origin = view->rect().topLeft();
        const TPoint step = view->ViewToScreen(TPoint{400, 400});
        dragTemplate(QStringLiteral("Table for 12"), origin + QPoint(step.X * 2, step.Y / 2));
        // The first table of the new room lies where it was dropped: its middle at (800, 200).
        ASSERT_EQ(Tables(Room).size(), 1);
        {
            const TGPRect first = Tables(Room).first()->GetObjectWorldRect();
            EXPECT_NEAR(first.X + first.Width / 2, 800, 40);
            EXPECT_NEAR(first.Y + first.Height / 2, 200, 40);
        }
        for (int i = 0; i < 12; ++i)
            dragTemplate(QStringLiteral("Round table for 10"), origin + QPoint(step.X / 2 + step.X * (i % 4), step.Y * 3 / 2 + step.Y * (i / 4)));
        dragTemplate(QStringLiteral("Dance floor, large"), origin + QPoint(step.X * 2, step.Y * 9 / 2));
        const QList<TQV_Table*> tables = Tables(Room);
        int rounds = 0, seats = 0, head = 0;
        for (TQV_Table* t : tables) {
            seats += t->GetSeatCount();
            if (t->GetSeatCount() == 10) ++rounds;
            else head = t->GetSeatCount();
        }
        EXPECT_EQ(rounds, 12);
        EXPECT_GT(head, 0) << "no head table";
        EXPECT_EQ(seats, 12 * 10 + head);
        EXPECT_EQ(tables.size(), 13);
        EXPECT_EQ(Room->ChildCount(), 14) << "the dance floor is missing";
        TPlannerSession::Picture(&S->Form(), QStringLiteral("day_room.png"));
    }

    // The seats of the room in table order.
    QList<TQV_Seat*> Seats() const {
        QList<TQV_Seat*> out;
        for (TQV_Table* t : Tables(Room))
            for (qint32 i = 0; i < t->GetSeatCount(); ++i) out.append(t->GetSeat(i));
        return out;
    }

    // Step 5: five guests dragged from the guest tree onto seats, the rest seated automatically.
    void SeatGuests() {
        ASSERT_NE(Room, nullptr);
        // Imported guests are not invited yet: the whole list is.
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        ASSERT_TRUE(S->Menu({"Guests", "Select All"}));
        ASSERT_TRUE(S->Menu({"Guests", "Invite"}));
        EXPECT_EQ(Event()->GuestCount(), Guests()->Count()) << "not every guest is invited";
        ASSERT_TRUE(S->Menu({"View", "Seating"}));
        TQV_ViewControl* view = RoomView();
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->ObjTree(), Room);
        const QList<TQV_Table*> tables = Tables(Room);
        ASSERT_GE(tables.size(), 6);
        // Guests 0 to 4, each to the first seat of tables 1 to 5.
        for (int i = 0; i < 5; ++i) {
            const QString surname = i == 0 ? QStringLiteral("Müller-Lüdenscheidt") : SurnameOf(i);
            const QModelIndex row = TreeRow(FirstOf(i), surname);
            ASSERT_TRUE(row.isValid()) << i;
            GuestTree()->scrollTo(row);
            QTest::mouseClick(GuestTree()->viewport(), Qt::LeftButton, {}, GuestTree()->visualRect(row).center());
            TPlannerSession::Settle();
            std::unique_ptr<TGuestDragObject> drag = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->MakeDragObject();
            ASSERT_NE(drag, nullptr);
            TQV_Seat* seat = tables[i + 1]->GetSeat(0);
            EXPECT_TRUE(DropOn(view, *drag, OnScreen(view, seat), kGuestDragActions)) << i;
            TQV_Guest* g = Guest(FirstOf(i), surname);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->GetSeat(), seat) << FirstOf(i).toStdString() << " is not on the seat dropped on";
        }
        // Every guest selected, and the rest seated.
        GuestTree()->setFocus();
        QTest::keyClick(GuestTree(), Qt::Key_A, Qt::ControlModifier);
        TPlannerSession::Settle();
        S->LetPass(QStringLiteral("qv::TFormProgressDialog"));
        // The two cancelled guests are in the selection: the program asks, the planner says No.
        QString ask1, ask2;
        S->OnMessage(QStringLiteral("No"), &ask1);
        S->OnMessage(QStringLiteral("No"), &ask2);
        ASSERT_TRUE(S->Menu({"Seating", "Seat Automatically"}));
        EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activeModalWidget() == nullptr; }, 20000));
        EXPECT_TRUE(ask1.contains(QStringLiteral("cancelled")) && ask2.contains(QStringLiteral("cancelled"))) << ask1.toStdString();
        for (int i : {98, 99})
            if (TQV_Guest* g = ListGuest(i)) {
                EXPECT_EQ(g->GetSeat(), nullptr) << "a cancelled guest was seated";
            }
        int unseated = 0;
        for (qint32 i = 0; i < Guests()->Count(); ++i) {
            TQV_Guest* g = Guests()->GetGuest(i);
            if (g->Invited() && g->GetGuestState() != csCancelled && !g->GetSeat()) ++unseated;
        }
        EXPECT_EQ(unseated, 0) << "guests left without a seat";
        const auto tableOf = [](TQV_Guest* g) { return g && g->GetSeat() ? g->GetSeat()->ETable() : nullptr; };
        EXPECT_EQ(tableOf(ListGuest(20)), tableOf(ListGuest(33))) << "the must-sit-together pair is apart";
        EXPECT_NE(tableOf(ListGuest(41)), tableOf(ListGuest(42))) << "the must-not pair shares a table";
        EXPECT_NE(tableOf(ListGuest(20)), nullptr);
        TPlannerSession::Picture(&S->Form(), QStringLiteral("day_seated.png"));
    }

    // Reports > New Report: a report of that name and kind (and card layout), then saved as a
    // PDF through Reports > Save as PDF; the PDF's path.
    QString ReportPdf(const QString& name, const QString& kind, const QString& layout) {
        if (!test::NewReport(*S, name, kind, layout)) return QString();
        const QString pdf = Dir.filePath(name + QStringLiteral(".pdf"));
        S->OnFileDialog(pdf);
        if (!S->Menu({"Reports", "Save as PDF", name})) return QString();
        EXPECT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
        return pdf;
    }
    // The names of the seated guests and of the members of the group.
    QStringList SeatedNames(bool familyOnly = false) const {
        QStringList out;
        for (qint32 i = 0; i < Guests()->Count(); ++i) {
            TQV_Guest* g = Guests()->GetGuest(i);
            if (!g->GetSeat()) continue;
            if (familyOnly && !(g->Group() && g->Group()->GroupName() == QStringLiteral("Family of the bride"))) continue;
            out << g->GetFieldValue(QStringLiteral("FIRSTNAME")) + u' ' + g->GetFieldValue(QStringLiteral("SURNAME"));
        }
        return out;
    }
    // The text of a PDF in its reading order, ligatures ("ff") written out; kept beside the
    // pictures for a look.
    static QString ReadingText(const QString& pdf) {
        const QByteArray text = TPlannerSession::Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        test::WriteFile(test::ArtifactDir() + QStringLiteral("/day_") + QFileInfo(pdf).completeBaseName() + QStringLiteral(".txt"), text);
        return QString::fromUtf8(text).normalized(QString::NormalizationForm_KC);
    }
    // A card or a list row writes the first name and the surname apart (lines, columns, cards
    // side by side): every first name and surname of the guests is in the text as often as the
    // guests have it. Fails naming the words that are short.
    static void ExpectNames(const char* what, const QString& text, const QStringList& names) {
        QMap<QString, int> want, have;
        // A double name broken at its hyphen onto two lines reads back joined ("MüllerLüdenscheidt").
        QString read = text;
        for (const QString& name : names)
            for (const QString& w : name.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                if (w.contains(u'-')) read.replace(QString(w).remove(u'-'), w);
        for (const QString& name : names)
            for (const QString& w : name.split(QRegularExpression(QStringLiteral("[\\s-]+")), Qt::SkipEmptyParts)) ++want[w];
        for (const QString& w : read.split(QRegularExpression(QStringLiteral("[^\\w]+"), QRegularExpression::UseUnicodePropertiesOption), Qt::SkipEmptyParts)) ++have[w];
        QStringList missing;
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            if (have.value(it.key()) < it.value())
                missing << QStringLiteral("%1 (%2 of %3)").arg(it.key()).arg(have.value(it.key())).arg(it.value());
        EXPECT_TRUE(missing.isEmpty()) << what << ": names missing: " << missing.join(QStringLiteral(", ")).toStdString();
    }
    // The numbers of the table headings in the order the text has them.
    static QList<int> TableNumbers(const QString& text) {
        QList<int> out;
        auto it = QRegularExpression(QStringLiteral("^Table (\\d+)$"), QRegularExpression::MultilineOption).globalMatch(text);
        while (it.hasNext()) out.append(it.next().captured(1).toInt());
        return out;
    }

    // Step 6: place cards, name badges and the seating list to PDF.
    void PrintReports() {
        const QStringList seated = SeatedNames();
        ASSERT_GT(seated.size(), 100);
        ASSERT_EQ(SeatedNames(true).size(), 10);
        static const QRegularExpression familyOnCard(QStringLiteral("Family\\s+of\\s+the\\s+bride"));

        const QString cards = ReportPdf(QStringLiteral("Tischkarten"), QStringLiteral("Place cards"), QStringLiteral("Place card"));
        if (!cards.isEmpty()) {
            ExpectNames("place cards", ReadingText(cards), seated);
            EXPECT_TRUE(QFileInfo::exists(TPlannerSession::RenderPage(cards, 1, QStringLiteral("day_place_cards"), 60)));
        }
        const QString badges = ReportPdf(QStringLiteral("Namensschilder"), QStringLiteral("Place cards"), QStringLiteral("Name badge"));
        if (!badges.isEmpty()) {
            const QString text = ReadingText(badges);
            ExpectNames("name badges", text, seated);
            EXPECT_EQ(text.count(familyOnCard), 10) << "the group is not on its members' badges";
            TPlannerSession::RenderPage(badges, 1, QStringLiteral("day_name_badges"), 60);
        }
        const QString list = ReportPdf(QStringLiteral("Sitzordnung"), QStringLiteral("Guests by table"), QString());
        if (!list.isEmpty()) {
            const QString text = ReadingText(list);
            // The first page draws the room; the list of the tables follows it on the next pages.
            const QString rows = text.mid(text.indexOf(u'\f') + 1);
            ExpectNames("seating list", rows, seated);
            ListHasGroup = rows.contains(familyOnCard);
            EXPECT_EQ(rows.count(familyOnCard), 10) << "the group is not in the seating list";
            const QList<int> order = TableNumbers(rows);
            QList<int> sorted = order;
            std::sort(sorted.begin(), sorted.end());
            TableOrderHolds = !order.isEmpty() && order == sorted;
            QStringList seen;
            for (int n : order) seen << QString::number(n);
            std::printf("seating list: tables in number order: %s (%s)\n", TableOrderHolds ? "yes" : "no", qPrintable(seen.join(u' ')));
            // Table 2 before Table 10: every table of the room, in number order.
            EXPECT_TRUE(TableOrderHolds) << "tables out of number order";
            EXPECT_EQ(order.size(), 13);
            TPlannerSession::RenderPage(list, 2, QStringLiteral("day_seating_list"), 60);
        }
    }

    // Step 7: one ticket printed to PDF, three mailed through a STARTTLS server with the test CA.
    // The ticket window prints to a PDF printer the test hands it (the print dialog of the
    // platform is not driven here); everything else goes through the menus and the mouse.
    static void ClickDayTicketCheck(TTicketSelFrame& tree, TTreeNode* node) {
        TPlannerSession::ClickCheckBox(tree.Tree(), tree.Model()->IndexOf(node));
    }
    static void ClickDayTicketPage(TQVTicketForm& window, const QString& caption) {
        for (QTabBar* bar : window.findChildren<QTabBar*>())
            for (int i = 0; i < bar->count(); ++i)
                if (bar->tabText(i).remove(u'&') == caption) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
                    return;
                }
        ADD_FAILURE() << "no page " << caption.toStdString() << " in the ticket window";
    }
    // Whether the guest has an escort or is one: the ticket window takes an escort's ticket
    // along with its guest's.
    static bool HasEscortLink(const TQV_Guest* g) {
        std::unique_ptr<QList<TGuestRelation*>> escorts;
        return GetGuestEscortRelations(g, escorts);
    }
    // Seated guests with an e-mail address and without escort, in list order.
    QList<TQV_Guest*> SeatedWithMail(int count) const {
        QList<TQV_Guest*> out;
        for (qint32 i = 0; i < Guests()->Count() && out.size() < count; ++i) {
            TQV_Guest* g = Guests()->GetGuest(i);
            if (g->GetSeat() && !g->GetFieldValue(QStringLiteral("EMAIL")).isEmpty() && !HasEscortLink(g)) out << g;
        }
        return out;
    }
    void Tickets() {
        const QList<TQV_Guest*> guests = SeatedWithMail(4);
        ASSERT_EQ(guests.size(), 4);
        ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
        TQVTicketForm* window = S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
        ASSERT_NE(window, nullptr) << "Reports > Tickets shows no ticket window";
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString pdf = Dir.filePath(QStringLiteral("Ticket.pdf"));
        printer.setOutputFileName(pdf);
        window->SetPrinter(&printer);

        // One ticket printed on the shipped ticket layout: checked with the mouse, Tickets >
        // Print..., the question and the comment answered with OK.
        TQV_Guest* printed = guests[0];
        ClickDayTicketCheck(*window->PrintTree(), window->PrintTree()->GuestNode(printed));
        ASSERT_TRUE(printed->IsSelectedForPrinting());
        S->OnMessage(QStringLiteral("OK"));
        // The shipped settings ask for a comment on the tickets; the planner leaves it empty.
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { TPlannerSession::Click(d, QStringLiteral("OK")); });
        const bool chosen = S->Menu({"Tickets", "Print..."});
        window->SetPrinter(nullptr);
        ASSERT_TRUE(chosen);
        EXPECT_TRUE(printed->TicketHasBeenPrinted());
        ASSERT_TRUE(QFileInfo::exists(pdf));
        EXPECT_EQ(TPlannerSession::PdfInfo(pdf, QStringLiteral("Pages")).trimmed(), QStringLiteral("1"));
        static const QRegularExpression size(QStringLiteral("([0-9.]+) x ([0-9.]+) pts"));
        const QRegularExpressionMatch m = size.match(TPlannerSession::PdfInfo(pdf, QStringLiteral("Page size")));
        ASSERT_TRUE(m.hasMatch()) << TPlannerSession::PdfInfo(pdf, QStringLiteral("Page size")).toStdString();
        EXPECT_NEAR(m.captured(1).toDouble(), 595.28, 0.5);
        EXPECT_NEAR(m.captured(2).toDouble(), 280.63, 0.5);
        const QString code = QStringLiteral("https://tickets.quorvel.app/QVDB/ticketinfo?event=%1&guest=%2&seat=%3")
                                 .arg(Event()->EEventID().toString(QUuid::WithoutBraces), printed->EGUID().toString(QUuid::WithoutBraces),
                                      printed->GetSeat()->EGUID().toString(QUuid::WithoutBraces));
        EXPECT_EQ(TPlannerSession::BarCodes(TPlannerSession::RenderPage(pdf, 1, QStringLiteral("day_ticket"))), QStringList{code});

        // Three tickets mailed through a server on 127.0.0.1 that asks for STARTTLS with a
        // certificate of the test CA named in the mail settings.
        QTemporaryDir certs;
        ASSERT_TRUE(test::MakeMailTestCertificates(test::SourceDir(), certs.path())) << "openssl could not make the test certificates";
        test::TSmtpTestServer server(test::SourceDir(), certs.path(), Dir.filePath(QStringLiteral("smtp")), {});
        ASSERT_TRUE(server.Running());
        TQVFileSecretStore secrets(Dir.filePath(QStringLiteral("secrets.json")));
        SetMailSecretStore(&secrets);
        // The mail settings typed into Options > Settings, page Mail; the password goes to the
        // secret store the test gives the program.
        const QString caFile = QDir(certs.path()).filePath(QStringLiteral("ca.pem"));
        const int port = server.Port();
        S->OnDialog(QStringLiteral("ConfigForm"), [caFile, port](QWidget* d) {
            for (QTabBar* bar : d->findChildren<QTabBar*>())
                for (int t = 0; t < bar->count(); ++t)
                    if (bar->isVisible() && bar->tabText(t).remove(u'&') == QStringLiteral("Mail"))
                        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
            const QList<std::pair<QString, QString>> fields{{QStringLiteral("Sender name"), QStringLiteral("Events")},
                                                            {QStringLiteral("Sender address"), QStringLiteral("events@planner.test")},
                                                            {QStringLiteral("SMTP server"), QStringLiteral("127.0.0.1")},
                                                            {QStringLiteral("Port"), QString::number(port)},
                                                            {QStringLiteral("CA certificates"), caFile},
                                                            {QStringLiteral("User name"), QStringLiteral("planner")},
                                                            {QStringLiteral("Password"), QStringLiteral("s3cret")}};
            for (const auto& [label, value] : fields) {
                auto* edit = TPlannerSession::FieldByLabel<QLineEdit>(d, label);
                ASSERT_NE(edit, nullptr) << "no field " << label.toStdString() << " on the page Mail";
                // Selected with Ctrl+A and typed over.
                edit->setFocus();
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                TPlannerSession::KeyClicks(edit, value);
                EXPECT_EQ(edit->text(), value) << label.toStdString();
            }
            auto* tls = TPlannerSession::FieldByLabel<QComboBox>(d, QStringLiteral("Encryption"));
            ASSERT_NE(tls, nullptr) << "no field Encryption on the page Mail";
            ASSERT_TRUE(TPlannerSession::Choose(tls, QStringLiteral("STARTTLS")));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        ASSERT_TRUE(S->Menu({"Options", "Settings..."}));

        const QList<TQV_Guest*> mailed = guests.mid(1, 3);
        ClickDayTicketPage(*window, QStringLiteral("Mail tickets"));
        for (TQV_Guest* g : mailed) {
            ClickDayTicketCheck(*window->MailTree(), window->MailTree()->GuestNode(g));
            EXPECT_TRUE(g->IsSelectedForMailing()) << g->GuestName2().toStdString();
        }
        // The tickets go out in the order the page lists the guests, by name.
        QList<TQV_Guest*> listed = mailed;
        std::sort(listed.begin(), listed.end(), [window](TQV_Guest* a, TQV_Guest* b) {
            TTicketSelFrame* tree = window->MailTree();
            return tree->Tree()->visualRect(tree->Model()->IndexOf(tree->GuestNode(a))).top() <
                   tree->Tree()->visualRect(tree->Model()->IndexOf(tree->GuestNode(b))).top();
        });
        S->LetPass(QStringLiteral("QProgressDialog"));
        S->OnMessage(QStringLiteral("OK"));
        EXPECT_TRUE(S->Menu({"Tickets", "Send by E-mail"}));
        const QJsonArray mails = server.Events(QStringLiteral("mail"));
        EXPECT_EQ(mails.size(), 3);
        for (int i = 0; i < mails.size() && i < 3; ++i) {
            const QJsonObject mail = mails[i].toObject();
            EXPECT_TRUE(mail.value(QStringLiteral("tls")).toBool());
            EXPECT_EQ(mail.value(QStringLiteral("rcpt")).toArray().first().toString(), listed[i]->GetFieldValue(QStringLiteral("EMAIL")));
            const auto [html, cid, base64] = test::ReceivedMail(mail);
            EXPECT_EQ(cid, QStringLiteral("<qrcode.png>"));
            EXPECT_TRUE(html.contains(QStringLiteral("src=\"cid:qrcode.png\""))) << html.toStdString();
            const QString png = Dir.filePath(QStringLiteral("mailcode%1.png").arg(i));
            test::WriteFile(png, QByteArray::fromBase64(base64.toLatin1()));
            EXPECT_EQ(TPlannerSession::BarCodes(png), QStringList{Event()->EEventID().toString(QUuid::WithoutBraces) + u'|' +
                                                                  listed[i]->EGUID().toString(QUuid::WithoutBraces)});
            EXPECT_TRUE(listed[i]->TicketHasBeenMailed());
        }
        SetMailSecretStore(nullptr);
        ReleaseMailConfig();

        // Back to the event, for the steps that follow.
        EXPECT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
        EXPECT_TRUE(S->MenuEnabled({"Reports", "Tickets"}));
    }

    // What the event holds, as the checks after reopening compare it.
    struct TEventState {
        int Guests = 0, Cancelled = 0, FamilyMembers = 0, Seated = 0, Reports = 0;
        QStringList Seats; // each guest's table and seat number
        bool Family = false;
        QString Links20, Links41, Title;
        bool operator==(const TEventState&) const = default;
    };
    TEventState State() const {
        TEventState st;
        st.Guests = Guests()->Count();
        st.Reports = Event()->ReportList() ? Event()->ReportList()->Count() : 0;
        for (qint32 i = 0; i < Guests()->Count(); ++i) {
            TQV_Guest* g = Guests()->GetGuest(i);
            if (g->GetGuestState() == csCancelled) ++st.Cancelled;
            if (TQV_Seat* seat = g->GetSeat()) {
                ++st.Seated;
                auto* table = dynamic_cast<TQV_Table*>(seat->ETable());
                int n = -1;
                for (qint32 k = 0; table && k < table->GetSeatCount(); ++k)
                    if (table->GetSeat(k) == seat) n = k;
                st.Seats << g->GuestName2() + u'@' + QString::number(table ? table->TableIndex() : -1) + u'/' + QString::number(n);
            }
            if (g->Group() && g->Group()->GroupName() == QStringLiteral("Family of the bride")) ++st.FamilyMembers;
        }
        for (int g = 0; g < Event()->GroupList()->Count(); ++g)
            if (Event()->GroupList()->GetGroup(g)->GroupName() == QStringLiteral("Family of the bride")) st.Family = true;
        if (TQV_Guest* g = ListGuest(20)) st.Links20 = g->GetFieldValue(QStringLiteral("GUESTLINKS"));
        if (TQV_Guest* g = ListGuest(41)) st.Links41 = g->GetFieldValue(QStringLiteral("GUESTLINKS"));
        return st;
    }
    // The title, date and venue the Event data page shows.
    QString ShownTitle() {
        if (!S->Menu({"View", "Event"})) return QString();
        auto* shown = TPlannerSession::FieldByLabel<QLineEdit>(CurrentPage(), QStringLiteral("Name of the event"));
        auto* date = TPlannerSession::FieldByLabel<QDateEdit>(CurrentPage(), QStringLiteral("Date"));
        auto* venue = TPlannerSession::FieldByLabel<QLineEdit>(CurrentPage(), QStringLiteral("Venue"));
        return shown && date && venue ? QStringList{shown->text(), date->date().toString(Qt::ISODate), venue->text()}.join(u'|') : QString();
    }

    // Step 8: saved, closed and opened again, as an event file and as an event database.
    void SaveAndReopen(const QString& file) {
        TEventState before = State();
        before.Title = ShownTitle();
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
        ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
        S->Restart();
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        ASSERT_NE(Event(), nullptr);
        TEventState after = State();
        after.Title = ShownTitle();
        EXPECT_EQ(after.Guests, before.Guests);
        EXPECT_EQ(after.Cancelled, before.Cancelled);
        EXPECT_EQ(after.Family, before.Family);
        EXPECT_EQ(after.FamilyMembers, before.FamilyMembers);
        EXPECT_EQ(after.Seated, before.Seated);
        EXPECT_EQ(after.Seats, before.Seats) << "the seats changed";
        EXPECT_EQ(after.Reports, before.Reports);
        EXPECT_EQ(after.Links20, before.Links20);
        EXPECT_EQ(after.Links41, before.Links41);
        EXPECT_EQ(after.Title, before.Title);
    }

    // The texts a person reads in a window: labels, buttons, tabs and list entries shown.
    static QStringList Texts(QWidget* w) {
        QStringList out;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().trimmed().isEmpty()) out << l->text();
        for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
            if (b->isVisible() && !b->text().trimmed().isEmpty()) out << b->text();
        for (QTabBar* bar : w->findChildren<QTabBar*>())
            if (bar->isVisible())
                for (int t = 0; t < bar->count(); ++t) out << bar->tabText(t);
        for (QComboBox* c : w->findChildren<QComboBox*>())
            if (c->isVisible() && !c->currentText().isEmpty()) out << c->currentText();
        return out;
    }
    // The report dialog's texts (Reports > New Report...), closed again by its cancel button.
    QStringList ReportDialogTexts(const QStringList& path, const QString& cancel) {
        QStringList texts;
        S->OnDialog(QStringLiteral("QDialog"), [&texts, cancel](QWidget* d) {
            texts = Texts(d);
            TPlannerSession::Picture(d, QStringLiteral("day_report_dialog_%1.png").arg(cancel));
            TPlannerSession::Click(d, cancel);
        });
        EXPECT_TRUE(S->Menu(path));
        return texts;
    }
    // German texts that are neither raw keys nor the English ones; words the same in both
    // languages ("Tickets", "Name") are allowed where both lists have them at the same place.
    // The planner's own names (rooms) show as typed in both languages.
    static void ExpectGerman(const QString& where, const QStringList& english, const QStringList& german,
                             const QStringList& ownNames = {}) {
        static const QRegularExpression rawKey(QStringLiteral("^[A-Z][A-Z0-9]*(_[A-Z0-9]+)+$"));
        static const QStringList same{QStringLiteral("Tickets"), QStringLiteral("&Tickets"), QStringLiteral("Name"),
                                      QStringLiteral("OK"), QStringLiteral("E-Mail"), QStringLiteral("&Budget")};
        const QSet<QString> englishSet(english.cbegin(), english.cend());
        for (const QString& text : german) {
            if (text.contains(u'/') || !text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}")))) continue; // file names, numbers
            EXPECT_FALSE(rawKey.match(QString(text).remove(u'&')).hasMatch()) << where.toStdString() << ": raw key " << text.toStdString();
            if (englishSet.contains(text) && !same.contains(text) && !ownNames.contains(QString(text).remove(u'&')))
                ADD_FAILURE() << where.toStdString() << ": English text " << text.toStdString();
        }
    }

    // Step 9: the program in German.
    void SwitchToGerman() {
        const QStringList menuEN = S->MenuTexts();
        ASSERT_TRUE(S->Menu({"View", "Event"}));
        const QStringList eventEN = Texts(CurrentPage());
        const QStringList reportEN = ReportDialogTexts({"Reports", "New Report..."}, QStringLiteral("Cancel"));
        ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        QStringList rooms;
        for (qint32 r = 0; r < Event()->RoomList()->Count(); ++r) rooms << Event()->RoomList()->GetRoom(r)->GetName();
        rooms << QStringLiteral("Tischkarten") << QStringLiteral("Namensschilder") << QStringLiteral("Sitzordnung"); // the reports
        ExpectGerman(QStringLiteral("menu bar"), menuEN, S->MenuTexts(), rooms);
        ASSERT_TRUE(S->Menu({"Ansicht", "Veranstaltung"}));
        ExpectGerman(QStringLiteral("Event data page"), eventEN, Texts(CurrentPage()));
        TPlannerSession::Picture(&S->Form(), QStringLiteral("day_event_page_de.png"));
        ExpectGerman(QStringLiteral("report dialog"), reportEN,
                     ReportDialogTexts({"Berichte", "Neuer Bericht..."}, QStringLiteral("Abbrechen")));
        SetLanguage(QStringLiteral("EN"));
    }

    // Step 10: the seating lists printed in German under a C locale: the guests from A to Z as
    // German sorts them, the tables in number order and the dates as German writes them.
    void GermanSeatingList() {
        // Whatever the system's locale says (the day runs under LANG=C.UTF-8), the program's
        // language decides.
        const QLocale before;
        QLocale::setDefault(QLocale::c());
        struct TRestore {
            QLocale Locale;
            ~TRestore() { QLocale::setDefault(Locale); }
        } restore{before};
        if (S->MenuEnabled({"Optionen", "Sprache", "Deutsch"}))
            ASSERT_TRUE(S->Menu({"Optionen", "Sprache", "Deutsch"}));
        else
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
        ASSERT_EQ(GetLanguage(), QStringLiteral("DE"));

        // Four late guests whose names German sorts otherwise than code points do.
        const QList<QPair<QString, QString>> late = {{QStringLiteral("Tom"), QStringLiteral("Busch")},
                                                     {QStringLiteral("Cem"), QStringLiteral("Çelik")},
                                                     {QStringLiteral("Ayşe"), QStringLiteral("Öztürk")},
                                                     {QStringLiteral("Ingrid"), QStringLiteral("Ødegaard")}};
        for (const auto& [first, surname] : late) {
            TypeLateGuestInGerman(first, surname);
            if (HasFatalFailure()) return;
        }

        // The guest list from A to Z, with table and seat: the list at the entrance.
        const QString list = GermanReportPdf(QStringLiteral("Gästeliste A-Z"), QStringLiteral("Gästeliste"));
        ASSERT_FALSE(list.isEmpty());
        const QString text = QString::fromUtf8(TPlannerSession::Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), list, QStringLiteral("-")}));
        test::WriteFile(test::ArtifactDir() + QStringLiteral("/day_guest_list_de.txt"), text.toUtf8());
        // The surnames in the order of the list's rows.
        QStringList surnames;
        static const QRegularExpression row(QStringLiteral("^\\s*(\\S+)\\s{2,}\\S"), QRegularExpression::UseUnicodePropertiesOption);
        for (const QString& line : text.split(u'\n')) {
            const QRegularExpressionMatch m = row.match(line);
            if (m.hasMatch()) surnames << m.captured(1);
        }
        const auto at = [&surnames](const char* name) { return surnames.indexOf(QString::fromUtf8(name)); };
        for (const char* name : {"Bäcker", "Braun", "Busch", "Çelik", "Öztürk", "Ødegaard", "Zimmermann", "Köhler", "Krause"})
            EXPECT_GE(at(name), 0) << name << " is not in the guest list";
        EXPECT_LT(at("Bäcker"), at("Braun"));
        EXPECT_LT(at("Bäcker"), at("Busch"));
        for (const char* name : {"Çelik", "Öztürk", "Ødegaard"}) EXPECT_LT(at(name), at("Zimmermann")) << name;
        EXPECT_LT(at("Köhler"), at("Krause"));
        // The footer's date as German writes it; no English month.
        const QString today = QLocale(QLocale::German).toString(QDate::currentDate(), QStringLiteral("dd.MM.yyyy"));
        EXPECT_TRUE(text.contains(today)) << "no German date " << today.toStdString();
        static const QRegularExpression englishMonth(QStringLiteral("\\b(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b"));
        EXPECT_FALSE(text.contains(englishMonth)) << "an English date in the German list";
        EXPECT_TRUE(QFileInfo::exists(TPlannerSession::RenderPage(list, 1, QStringLiteral("day_guest_list_de"), 60)));

        // The seating list by table, printed again in German: the tables in number order.
        const QString tables = Dir.filePath(QStringLiteral("Sitzordnung_de.pdf"));
        S->OnFileDialog(tables);
        ASSERT_TRUE(S->Menu({"Berichte", "Als PDF speichern", "Sitzordnung"}));
        ASSERT_TRUE(QFileInfo::exists(tables));
        const QString tableText = ReadingText(tables);
        const QString rows = tableText.mid(tableText.indexOf(u'\f') + 1);
        // The tables are headed "Tisch N" in German.
        QList<int> order;
        auto heading = QRegularExpression(QStringLiteral("^Tisch (\\d+)$"), QRegularExpression::MultilineOption).globalMatch(rows);
        while (heading.hasNext()) order.append(heading.next().captured(1).toInt());
        QList<int> sorted = order;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(order.size(), 13);
        EXPECT_EQ(order, sorted) << "tables out of number order in the German seating list";
        EXPECT_TRUE(tableText.contains(today)) << "no German date in the seating list";
        EXPECT_TRUE(QFileInfo::exists(TPlannerSession::RenderPage(tables, 2, QStringLiteral("day_seating_list_de"), 60)));
        SetLanguage(QStringLiteral("EN"));
    }
    // A guest typed into the Quick Entry window's empty row in the German program.
    void TypeLateGuestInGerman(const QString& first, const QString& surname) {
        const qint32 count = Guests()->Count();
        TQuickEntryForm* entry = S->Form().GuestWindows()->QuickEntryForm();
        if (!entry || !entry->Grid()->isVisible()) {
            ASSERT_TRUE(S->Menu({"Ansicht", "Schnellerfassung"}));
            entry = S->Form().GuestWindows()->QuickEntryForm();
        }
        ASSERT_NE(entry, nullptr);
        TQVStringGrid* grid = entry->Grid();
        test::ClickQuickEntryNewRow(S->Form(), *entry);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(grid->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == grid) << "the grid has no focus";
        TypeAtFocus(first);
        KeyAtFocus(Qt::Key_Tab);
        TypeAtFocus(surname);
        KeyAtFocus(Qt::Key_Tab);
        ASSERT_EQ(Guests()->Count(), count + 1) << "Quick Entry made no guest " << surname.toStdString();
    }
    // A new report of that kind made through the German menus and saved as PDF.
    QString GermanReportPdf(const QString& name, const QString& kind) {
        if (!test::NewReport(*S, name, kind, QString(), {QStringLiteral("Berichte"), QStringLiteral("Neuer Bericht...")})) return QString();
        const QString pdf = Dir.filePath(name + QStringLiteral(".pdf"));
        S->OnFileDialog(pdf);
        if (!S->Menu({"Berichte", "Als PDF speichern", name})) return QString();
        EXPECT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
        return pdf;
    }

    void SetUp() override { S = std::make_unique<TPlannerSession>(); }
    void TearDown() override { S.reset(); }

    std::unique_ptr<TPlannerSession> S;
    QTemporaryDir Dir;
    TQV_Group* Room = nullptr;
    bool TableOrderHolds = false;
    bool ListHasGroup = false;
};

} // namespace
} // namespace qv
