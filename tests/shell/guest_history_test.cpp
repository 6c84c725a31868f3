// The guest list and the guest form after what a planner's day has done to them: a list of
// 120 guests imported from a file, a late guest typed into Quick Entry, the event saved under a
// new name, guests edited in the form. Then a new empty group, the list's place after Apply,
// and a relation dragged from the list onto the form's Relations page. Each is also done on an
// event that has seen nothing of that history.

#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "controls/string_grid.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "quick_entry_row.h"
#include "guestviews/relations_grid.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "plan/guest_group.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

const char* const kHistoryFirst[12] = {"Greta", "Malte", "Frieda", "Anton", "Ilse", "Bruno",
                                       "Wilma", "Kurt", "Ronja", "Emil", "Thea", "Oskar"};
const char* const kHistorySurname[10] = {"Vogel", "Fuchs", "Haas", "Lorenz", "Peters",
                                         "Sommer", "Winter", "Kühn", "Berger", "Roth"};

// The list as a spreadsheet saves it: a heading row, semicolons. Line i is guest i; the
// names repeat (every 60 lines the same name, in another city), as in a large family.
QByteArray HistoryListCsv(int count) {
    QString text = QStringLiteral("First name;Surname;City\r\n");
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("%1;%2;%3\r\n")
                    .arg(QString::fromUtf8(kHistoryFirst[i % 12]), QString::fromUtf8(kHistorySurname[i % 10]),
                         i < 60 ? QStringLiteral("Bremen") : QStringLiteral("Kassel"));
    return text.toUtf8();
}

class GuestHistory : public ::testing::Test {
protected:
    void SetUp() override { S = std::make_unique<TPlannerSession>(); }
    void TearDown() override { S.reset(); }

    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    TGuestTreeviewFrame* List() const { return S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame(); }
    QTreeView* Tree() const { return List()->Tree(); }
    TGuestForm1* GuestFormPage() const { return S->Form().GuestWindows()->GuestForm(); }

    // The guests imported from a file through File > Import Guests.
    void Import(int count) {
        const int before = Event()->GuestList()->Count();
        const QString csv = Dir.filePath(QStringLiteral("Gäste.csv"));
        test::WriteFile(csv, HistoryListCsv(count));
        S->OnFileDialog(csv);
        S->OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
            TPlannerSession::ImportSemicolonsWithHeadings(d);
            TPlannerSession::Click(d, QStringLiteral("Import guests"));
        });
        S->OnMessage(QStringLiteral("OK"));
        ASSERT_TRUE(S->Menu({"File", "Import Guests", "From a File (CSV, Excel)..."}));
        ASSERT_EQ(Event()->GuestList()->Count(), before + count);
    }

    // A late guest typed into the Quick Entry window's empty row.
    void QuickEntry(const QString& first, const QString& surname) {
        const int before = Event()->GuestList()->Count();
        ASSERT_TRUE(S->Menu({"View", "Quick Entry"}));
        TQuickEntryForm* entry = S->Form().GuestWindows()->QuickEntryForm();
        ASSERT_NE(entry, nullptr);
        test::ClickQuickEntryNewRow(S->Form(), *entry);
        if (HasFatalFailure()) return;
        for (const QString& text : {first, surname}) {
            for (const QChar c : text) TPlannerSession::KeyClicks(QApplication::focusWidget(), QString(c));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            TPlannerSession::Settle();
        }
        ASSERT_EQ(Event()->GuestList()->Count(), before + 1);
    }

    void SaveAs(const QString& name) {
        const QString file = Dir.filePath(name);
        S->OnFileDialog(file);
        ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
        ASSERT_TRUE(QFileInfo::exists(file));
    }

    // The tree's row of the guest (column 0).
    QModelIndex Row(const TQV_Guest* guest) const {
        TTreeNode* node = List()->GuestNode(guest);
        return node ? List()->Model()->IndexOf(node) : QModelIndex();
    }
    QModelIndex GroupRow(const QString& name) const {
        QAbstractItemModel* model = Tree()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            if (model->index(r, 0).data().toString().contains(name)) return model->index(r, 0);
        return {};
    }
    // Whether the row lies within the tree's visible part (top to bottom).
    bool InSight(const QModelIndex& row) const {
        const QRect r = Tree()->visualRect(row);
        return r.isValid() && r.top() >= 0 && r.bottom() < Tree()->viewport()->height();
    }
    // The point of the guest's row in the tree, scrolled into sight.
    QPoint At(const TQV_Guest* guest) const {
        const QModelIndex row = Row(guest);
        EXPECT_TRUE(row.isValid()) << "the guest tree does not show " << guest->GuestName().toStdString();
        Tree()->scrollTo(row);
        return Tree()->visualRect(row).center();
    }
    void Click(const TQV_Guest* guest) {
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, At(guest));
        TPlannerSession::Settle();
    }
    // A guest opened for editing with a double-click.
    void Open(const TQV_Guest* guest) {
        const QPoint at = At(guest);
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
    }
    void FormTab(const QString& caption) {
        for (QTabBar* bar : GuestFormPage()->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == caption) {
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
                    TPlannerSession::Settle();
                    return;
                }
        ADD_FAILURE() << "the guest form has no page " << caption.toStdString();
    }
    // A guest edited in the form: opened, one field typed, Apply.
    void Edit(TQV_Guest* guest, const QString& label, const QString& value) {
        Open(guest);
        ASSERT_EQ(GuestFormPage()->Guest(), guest);
        FormTab(label == QStringLiteral("City") ? QStringLiteral("Contact") : QStringLiteral("Person"));
        QWidget* field = TPlannerSession::FieldByLabel(GuestFormPage(), label);
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, value);
        TPlannerSession::Click(GuestFormPage(), QStringLiteral("Apply"));
        TPlannerSession::Settle();
    }

    // Guests > New Group with the guest form in front; whether the tree shows the group.
    bool NewGroup(const QString& name) {
        EXPECT_TRUE(S->Menu({"View", "Guests"}));
        EXPECT_EQ(S->Form().PageControl()->currentWidget(), GuestFormPage()) << "the guest form is not in front";
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [name](QWidget* d) {
            TPlannerSession::Type(TPlannerSession::FieldByLabel(d, QStringLiteral("Name of the group")), name);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        EXPECT_TRUE(S->Menu({"Guests", "New Group..."}));
        TPlannerSession::Settle();
        const TQV_GuestGroup* made = Event()->GroupList()->FindGroupByName(name);
        EXPECT_NE(made, nullptr) << "no group " << name.toStdString();
        const QModelIndex row = GroupRow(name);
        // In sight: where the planner looks for it, not above the list's scrolled place.
        return made && row.isValid() && !Tree()->isRowHidden(row.row(), row.parent()) && InSight(row);
    }

    // The start of a test run twice: a fresh import of 120 guests, or the program started
    // again after the day's history.
    void FreshOrAfterTheDay(bool history) {
        if (!history) return Import(120);
        S->OnMessage(QStringLiteral("No"));
        S->Restart();
        DaysHistory();
    }

    // What the day has done before: import, Quick Entry, Save As, edits in the form.
    void DaysHistory() {
        Import(120);
        if (HasFatalFailure()) return;
        QuickEntry(QStringLiteral("Søren"), QStringLiteral("Große-Bölting"));
        if (HasFatalFailure()) return;
        SaveAs(QStringLiteral("Gala.qve"));
        if (HasFatalFailure()) return;
        Edit(Event()->GuestList()->GetGuest(3), QStringLiteral("Surname"), QStringLiteral("Lorenz-Haas"));
        Edit(Event()->GuestList()->GetGuest(40), QStringLiteral("City"), QStringLiteral("Bremerhaven"));
        Click(Event()->GuestList()->GetGuest(41));
    }

    std::unique_ptr<TPlannerSession> S;
    QTemporaryDir Dir;
};

// A new group without members is in the tree at once, on a small fresh event and after the
// day's history.
TEST_F(GuestHistory, NewEmptyGroupOnAFreshEvent) {
    Import(6);
    if (HasFatalFailure()) return;
    Click(Event()->GuestList()->GetGuest(2));
    EXPECT_TRUE(NewGroup(QStringLiteral("Band"))) << "the new group is not in the guest tree";
}

TEST_F(GuestHistory, NewEmptyGroupAfterTheDay) {
    DaysHistory();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(NewGroup(QStringLiteral("Family of the groom"))) << "the new group is not in the guest tree";
    TPlannerSession::Picture(&S->Form(), QStringLiteral("history_new_group.png"));
}


// Apply in the guest form leaves the guest list where it was, with the edited guest in sight
// and current: the arrow key goes on from there. Fresh, and after the day's history with the
// event opened again.
TEST_F(GuestHistory, ApplyKeepsTheListsPlace) {
    for (const bool history : {false, true}) {
        SCOPED_TRACE(history ? "after the day" : "fresh");
        if (history) {
            S->OnMessage(QStringLiteral("No"));
            S->Restart();
            DaysHistory();
            if (HasFatalFailure()) return;
            SaveAs(QStringLiteral("Gala2.qve"));
            S->Restart();
            S->OnFileDialog(Dir.filePath(QStringLiteral("Gala2.qve")));
            ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        } else {
            Import(120);
            if (HasFatalFailure()) return;
        }
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        // The planner drags the list's scroll bar down and opens a guest near the end.
        Tree()->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
        TPlannerSession::Settle();
        const QModelIndex row = Tree()->indexAt(QPoint(20, Tree()->viewport()->height() - 45));
        const QModelIndex below = Tree()->indexBelow(row);
        TTreeNode* node = List()->Model()->NodeFromIndex(row);
        TTreeNode* next = List()->Model()->NodeFromIndex(below);
        ASSERT_TRUE(node && node->Kind == TTreeNodeKind::Guest && next);
        // Nodes live until the next rebuild: what they stand for is kept by GUID.
        const QUuid nextGuid = next->Guid;
        TQV_Guest* guest = Event()->GuestList()->GuestFromGUID(node->Guid);
        ASSERT_NE(guest, nullptr);
        const QPoint at = Tree()->visualRect(row).center();
        QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(Tree()->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
        ASSERT_EQ(GuestFormPage()->Guest(), guest);
        FormTab(QStringLiteral("Contact"));
        const int scrolled = Tree()->verticalScrollBar()->value();
        ASSERT_GT(scrolled, 0);
        TPlannerSession::Type(TPlannerSession::FieldByLabel(GuestFormPage(), QStringLiteral("City")), QStringLiteral("Wilhelmshaven"));
        TPlannerSession::Click(GuestFormPage(), QStringLiteral("Apply"));
        TPlannerSession::Settle();
        EXPECT_EQ(guest->GetFieldValue(QStringLiteral("CITY")), QStringLiteral("Wilhelmshaven"));
        EXPECT_EQ(Tree()->verticalScrollBar()->value(), scrolled) << "the guest list moved";
        EXPECT_TRUE(InSight(Row(guest))) << "the edited guest is out of sight";
        EXPECT_TRUE(List()->IsSelected(List()->GuestNode(guest)));
        // The next guest with the arrow key: the one below, not the list's first.
        Tree()->setFocus();
        QTest::keyClick(Tree(), Qt::Key_Down);
        TPlannerSession::Settle();
        const std::vector<TTreeNode*> selected = List()->SelectedNodes();
        ASSERT_EQ(selected.size(), 1u);
        EXPECT_EQ(selected.front()->Guid, nextGuid) << "the arrow key did not go on from the edited guest";
        EXPECT_GE(Tree()->verticalScrollBar()->value(), scrolled) << "the guest list jumped up";
    }
}


// Under a selection of many guests the guest form edits the first selected one and its caption
// (page tab and title) names that guest; an Apply changes that guest only. As the planner does
// it: a guest opened with a double-click, then one clicked and another Shift+clicked further
// down (the form shows the first read-only; Guests > Edit Guest Data makes it editable); and a
// guest being edited with the Shift+click below it. Fresh, and after the day's history.
TEST_F(GuestHistory, AFormUnderManySelectedGuestsEditsTheFirstAndNamesIt) {
    for (const bool history : {false, true}) {
        SCOPED_TRACE(history ? "after the day" : "fresh");
        FreshOrAfterTheDay(history);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        Tree()->scrollToTop();
        TPlannerSession::Settle();
        // The guests of rows 2, 4 and 9 of the list, top to bottom.
        const auto guestAt = [this](int row) -> TQV_Guest* {
            const TTreeNode* node = List()->Model()->NodeFromIndex(Tree()->model()->index(row, 0));
            return node ? Event()->GuestList()->GuestFromGUID(node->Guid) : nullptr;
        };
        TQV_Guest* opened = guestAt(2);
        TQV_Guest* first = guestAt(4);
        TQV_Guest* last = guestAt(9);
        ASSERT_TRUE(opened && first && last);
        const QString lastCity = last->GetFieldValue(QStringLiteral("CITY"));
        QTabWidget* pages = S->Form().PageControl();
        const auto shiftClick = [this](const TQV_Guest* guest) {
            QTest::mouseClick(Tree()->viewport(), Qt::LeftButton, Qt::ShiftModifier, At(guest));
            TPlannerSession::Settle();
        };
        const auto applyCity = [this](const QString& city) {
            FormTab(QStringLiteral("Contact"));
            QWidget* field = TPlannerSession::FieldByLabel(GuestFormPage(), QStringLiteral("City"));
            ASSERT_NE(field, nullptr);
            TPlannerSession::Type(field, city);
            TPlannerSession::Click(GuestFormPage(), QStringLiteral("Apply"));
            TPlannerSession::Settle();
        };
        const auto expectNamed = [&](const TQV_Guest* guest) {
            const QString tab = pages->tabText(pages->indexOf(GuestFormPage())).remove(u'&');
            EXPECT_TRUE(tab.contains(guest->GuestName())) << tab.toStdString();
            EXPECT_TRUE(tab.startsWith(QStringLiteral("Guest data"))) << tab.toStdString();
            EXPECT_TRUE(GuestFormPage()->windowTitle().contains(guest->GuestName()))
                << GuestFormPage()->windowTitle().toStdString();
        };

        // Opened, then a click and a Shift+click: the first selected guest, read-only.
        Open(opened);
        ASSERT_EQ(GuestFormPage()->Guest(), opened);
        expectNamed(opened);
        Click(first);
        shiftClick(last);
        ASSERT_EQ(List()->GetSelCount(), 6);
        EXPECT_EQ(GuestFormPage()->Guest(), first) << "the form shows " << GuestFormPage()->Guest()->GuestName().toStdString();
        EXPECT_FALSE(GuestFormPage()->FormEnabled());
        expectNamed(first);
        if (history) TPlannerSession::Picture(&S->Form(), QStringLiteral("guest_form_many_selected_EN.png"));
        ASSERT_TRUE(S->Menu({"Guests", "Edit Guest Data"}));
        ASSERT_EQ(GuestFormPage()->Guest(), first);
        ASSERT_TRUE(GuestFormPage()->FormEnabled());
        ASSERT_NO_FATAL_FAILURE(applyCity(QStringLiteral("Cuxhaven")));
        EXPECT_EQ(first->GetFieldValue(QStringLiteral("CITY")), QStringLiteral("Cuxhaven"));
        EXPECT_EQ(last->GetFieldValue(QStringLiteral("CITY")), lastCity);

        // Being edited, with a Shift+click below it: the form keeps it, editable, and names it.
        Open(opened);
        ASSERT_TRUE(GuestFormPage()->FormEnabled());
        shiftClick(last);
        EXPECT_GT(List()->GetSelCount(), 1);
        ASSERT_EQ(GuestFormPage()->Guest(), opened);
        EXPECT_TRUE(GuestFormPage()->FormEnabled());
        expectNamed(opened);
        ASSERT_NO_FATAL_FAILURE(applyCity(QStringLiteral("Otterndorf")));
        EXPECT_EQ(opened->GetFieldValue(QStringLiteral("CITY")), QStringLiteral("Otterndorf"));
        EXPECT_EQ(first->GetFieldValue(QStringLiteral("CITY")), QStringLiteral("Cuxhaven"));
        EXPECT_EQ(last->GetFieldValue(QStringLiteral("CITY")), lastCity);
        if (history) {
            // In German the caption names the guest in German.
            ASSERT_TRUE(S->Menu({"Options", "Language", "German"}));
            const QString tab = pages->tabText(pages->indexOf(GuestFormPage())).remove(u'&');
            EXPECT_EQ(tab, QStringLiteral("Gastdaten: ") + opened->GuestName());
            TPlannerSession::Picture(&S->Form(), QStringLiteral("guest_form_many_selected_DE.png"));
            ASSERT_TRUE(S->Menu({"Optionen", "Sprache", "Englisch"}));
        }
    }
}

// The texts the relation rows of the guest form show, top to bottom (empty rows left out).
QStringList RelationRowTexts(QWidget* form) {
    QStringList texts;
    auto* grid = form->findChild<TRelationsGrid*>(QStringLiteral("GUESTLINKS"));
    if (!grid) return texts;
    for (TRelationsFrame* row : grid->Rows())
        if (!row->IsEmpty()) texts << row->GuestCombo()->currentText();
    return texts;
}

// A guest pressed in the guest list and dragged onto the form's Relations page becomes a
// partner of the guest being edited; the form keeps that guest while the drag runs, and a
// click without a drag still shows the clicked guest. Two guests of one name are told apart.
// On an event that has only its guest list, and after the day's history.
TEST_F(GuestHistory, RelationDraggedFromTheList) {
    for (const bool history : {false, true}) {
        SCOPED_TRACE(history ? "after the day" : "fresh");
        FreshOrAfterTheDay(history);
        if (HasFatalFailure()) return;
        TGuestList* guests = Event()->GuestList();
        TQV_Guest* edited = guests->GetGuest(5);
        // Guests 2 and 62 have the same name; one lives in Bremen, the other in Kassel.
        TQV_Guest* partner = guests->GetGuest(2);
        TQV_Guest* namesake = guests->GetGuest(62);
        ASSERT_EQ(partner->GuestName2(), namesake->GuestName2());
        Open(edited);
        ASSERT_EQ(GuestFormPage()->Guest(), edited);
        ASSERT_TRUE(GuestFormPage()->FormEnabled());
        FormTab(QStringLiteral("Relations"));
        auto* grid = GuestFormPage()->findChild<TRelationsGrid*>(QStringLiteral("GUESTLINKS"));
        ASSERT_NE(grid, nullptr);

        for (TQV_Guest* other : {partner, namesake}) {
            // Pressed and moved past the drag distance: the tree starts its drag (offscreen it
            // ends at once), and the form still shows the guest being edited.
            const QPoint from = At(other);
            QTest::mousePress(Tree()->viewport(), Qt::LeftButton, {}, from);
            EXPECT_EQ(GuestFormPage()->Guest(), edited) << "the press replaced the guest being edited";
            QTest::mouseMove(Tree()->viewport(), from + QPoint(0, 3 * QApplication::startDragDistance()));
            EXPECT_EQ(GuestFormPage()->Guest(), edited) << "the drag replaced the guest being edited";
            // The drop onto the Relations page, with what the tree's drag carries, as the
            // platform's drag delivers it to the widget under the mouse.
            std::unique_ptr<TGuestDragObject> drag = List()->MakeDragObject();
            ASSERT_NE(drag, nullptr);
            ASSERT_EQ(drag->guest(), other);
            QWidget* target = grid->Rows().last()->GuestCombo();
            const QPoint at = target->mapTo(grid, target->rect().center());
            QDragEnterEvent enter(at, kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid, &enter);
            QDragMoveEvent move(at, kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid, &move);
            EXPECT_TRUE(move.isAccepted()) << "the Relations page refuses the guest";
            QDropEvent drop(QPointF(at), kGuestDragActions, drag.get(), Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(grid, &drop);
            // The button comes up after the drag (a real drag takes that release itself).
            QTest::mouseRelease(Tree()->viewport(), Qt::LeftButton, {}, from + QPoint(0, 3 * QApplication::startDragDistance()));
            TPlannerSession::Settle();
            EXPECT_EQ(GuestFormPage()->Guest(), edited);
        }
        const QStringList rows = RelationRowTexts(GuestFormPage());
        ASSERT_EQ(rows.size(), 2) << rows.join(u'|').toStdString();
        EXPECT_NE(rows[0], rows[1]) << "two guests of one name look the same";
        EXPECT_TRUE(rows[0].contains(QStringLiteral("Bremen"))) << rows[0].toStdString();
        EXPECT_TRUE(rows[1].contains(QStringLiteral("Kassel"))) << rows[1].toStdString();
        if (history) TPlannerSession::Picture(GuestFormPage(), QStringLiteral("history_relations_after_drop.png"));
        TPlannerSession::Click(GuestFormPage(), QStringLiteral("Apply"));
        TPlannerSession::Settle();
        const QString links = edited->GetFieldValue(QStringLiteral("GUESTLINKS"));
        EXPECT_TRUE(links.contains(partner->EKey())) << links.toStdString();
        EXPECT_TRUE(links.contains(namesake->EKey())) << links.toStdString();

        // A click without a drag shows the clicked guest.
        Click(namesake);
        EXPECT_EQ(GuestFormPage()->Guest(), namesake) << "the form did not follow the click";
    }
}

} // namespace
} // namespace qv
