// The guest lists: group nodes and counts, the name search, sorting by header clicks, the
// column settings of the two lists, filters, deleting guests and rebuilding after guests were
// freed elsewhere, the state commands, and the review picture of the main window.

#include "guestviews_fixture.h"

#include "eventdata/field_items.h"
#include "eventdata/filters.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "eventdata/room_seating.h"
#include "plan/guest_drag_object.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

class GuestTree : public GuestViewsTest {};

TEST_F(GuestTree, GroupNodesCountMembersAndTheStatusBarCountsTheSelection) {
    TQV_GuestGroup* smith = AddGroup(QStringLiteral("Smith"));
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Smith"), smith);
    TQV_Guest* ben = AddGuest(QStringLiteral("Ben"), QStringLiteral("Smith"), smith);
    AddGuest(QStringLiteral("Carl"), QStringLiteral("Smith"), smith);
    AddGuest(QStringLiteral("Dora"), QStringLiteral("Lone"));
    AddGuest(QStringLiteral("Emil"), QStringLiteral("Lone"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    const QStringList rows = RowTexts(tree);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], QStringLiteral("Group 'Smith' (3 Members)"));

    TTreeNode* groupnode = tree->Model()->Root()->Children.front().get();
    tree->SetSelected(groupnode, true);
    EXPECT_EQ(tree->GetSelCount(), 3);
    // The selection keeps to one level: a member of the selected group is not added.
    tree->SetSelected(NodeOf(tree, anna), true);
    EXPECT_FALSE(tree->IsSelected(NodeOf(tree, anna)));
    EXPECT_EQ(tree->GetSelCount(), 3);
    EXPECT_EQ(tree->StatusBar()->currentMessage(), QStringLiteral("3 of 5 persons in 1 group selected"));

    // A member filtered out no longer counts; the group stays while a member shows.
    anna->SetGuestState(csConfirmed);
    ben->SetGuestState(csConfirmed);
    TQV_Filter* confirmed = Form->Hub()->FilterSet()->GetFilter(QStringLiteral("PERSONFILTER_CONFIRMED"));
    ASSERT_NE(confirmed, nullptr);
    tree->ApplyFilter(confirmed);
    EXPECT_EQ(tree->GetSelCount(), 2);
    EXPECT_EQ(tree->StatusBar()->currentMessage(), QStringLiteral("2 of 5 persons in 1 group selected"));
    EXPECT_FALSE(groupnode->Hidden);
    // Dora and Emil are not confirmed: hidden; with every member unconfirmed the group goes too.
    EXPECT_TRUE(tree->Model()->Root()->Children[1]->Hidden);
    anna->SetGuestState(csUnconfirmed);
    ben->SetGuestState(csUnconfirmed);
    tree->ApplyFilter(confirmed);
    EXPECT_TRUE(groupnode->Hidden);
    tree->ApplyFilter(nullptr);
    EXPECT_FALSE(groupnode->Hidden);
}

// The status bar counts the groups the persons picked with the mouse are in: none for guests
// without a group ("10 of 120 persons in 1 groups" was said with no group picked), one group in
// the singular, in English and in German.
TEST_F(GuestTree, TheStatusBarCountsTheGroupsOfThePickedPersons) {
    TQV_GuestGroup* smith = AddGroup(QStringLiteral("Smith"));
    TQV_GuestGroup* berg = AddGroup(QStringLiteral("Berg"));
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Smith"), smith);
    AddGuest(QStringLiteral("Ben"), QStringLiteral("Smith"), smith);
    TQV_Guest* carl = AddGuest(QStringLiteral("Carl"), QStringLiteral("Berg"), berg);
    TQV_Guest* dora = AddGuest(QStringLiteral("Dora"), QStringLiteral("Lone"));
    TQV_Guest* emil = AddGuest(QStringLiteral("Emil"), QStringLiteral("Lone"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    tree->Tree()->expandAll();
    const auto groupNode = [tree](const TQV_GuestGroup* group) {
        return tree->Model()->FindNode(TTreeNodeKind::Group, group->EGUID());
    };
    struct TStep {
        TTreeNode* node;
        Qt::KeyboardModifiers modifiers;
        const char* english;
        const char* german;
    };
    const TStep steps[] = {
        {NodeOf(tree, dora), {}, "1 of 5 persons selected", "1 von 5 Personen ausgewählt"},
        {NodeOf(tree, emil), Qt::ControlModifier, "2 of 5 persons selected", "2 von 5 Personen ausgewählt"},
        {groupNode(smith), {}, "2 of 5 persons in 1 group selected", "2 von 5 Personen in 1 Gruppe ausgewählt"},
        {groupNode(berg), Qt::ControlModifier, "3 of 5 persons in 2 groups selected", "3 von 5 Personen in 2 Gruppen ausgewählt"},
        {NodeOf(tree, anna), {}, "1 of 5 persons in 1 group selected", "1 von 5 Personen in 1 Gruppe ausgewählt"},
        {NodeOf(tree, carl), Qt::ControlModifier, "2 of 5 persons in 2 groups selected", "2 von 5 Personen in 2 Gruppen ausgewählt"},
    };
    for (const bool german : {false, true}) {
        SetLanguage(german ? QStringLiteral("DE") : QStringLiteral("EN"));
        for (const TStep& step : steps) {
            ASSERT_NE(step.node, nullptr);
            // On the row's caption (a group's row spans the columns, wider than the list).
            const QRect row = tree->Tree()->visualRect(tree->Model()->IndexOf(step.node));
            QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, step.modifiers, QPoint(row.left() + 30, row.center().y()));
            EXPECT_EQ(tree->StatusBar()->currentMessage(), QString::fromUtf8(german ? step.german : step.english));
        }
    }
    SetLanguage(QStringLiteral("EN"));
}

// Right-click a guest, pick "Guests without seat", then "All guests", right-click again: the
// filter command's update copies the chosen filter's icon, and the filter must not name an
// action another list created and threw away.
TEST_F(GuestTree, ChangingTheFilterThroughTheContextMenuKeepsTheMenuWorking) {
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Smith"));
    AddGuest(QStringLiteral("Ben"), QStringLiteral("Smith"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QWidget* viewport = tree->Tree()->viewport();
    QMenu* menu = tree->ContextMenu();
    const auto rightClick = [&] {
        const QPoint pos = tree->Tree()->visualRect(tree->Model()->IndexOf(NodeOf(tree, anna))).center();
        QTest::mouseClick(viewport, Qt::RightButton, {}, pos);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        return QTest::qWaitFor([&] { return menu->isVisible(); });
    };
    const auto choose = [&](const char* name) {
        QAction* action = tree->FindFrameAction(QString::fromLatin1(name));
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(menu->actions().contains(action)) << name;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); })) << name;
    };
    QAction* show = tree->FindFrameAction(QStringLiteral("PERSONLIST_SHOWFILTER"));
    ASSERT_TRUE(rightClick());
    choose("PERSONFILTER_UNSEATED");
    EXPECT_EQ(tree->CurrentFilter(), Form->Hub()->FilterSet()->GetFilter(QStringLiteral("PERSONFILTER_UNSEATED")));
    ASSERT_TRUE(rightClick());
    EXPECT_EQ(show->text(), LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("PERSONFILTER_UNSEATED"),
                                           QStringLiteral("PERSONFILTER_UNSEATED")));
    choose("PERSONFILTER_ALL");
    ASSERT_TRUE(rightClick());
    // The filter command shows the chosen filter's own icon.
    EXPECT_EQ(show->icon().cacheKey(), tree->FindFrameAction(QStringLiteral("PERSONFILTER_ALL"))->icon().cacheKey());
    menu->close();
    EXPECT_EQ(RowTexts(tree).size(), 2);
}

// Every guest filter of the filter file is offered in the guest list's context menu: chosen
// there it shows its guests, and the menu, opened again, checks that filter and no other. The
// review pictures show the menu with its check in English and German.
TEST_F(GuestTree, EachFilterOfTheFilterFileIsChosenFromTheContextMenuAndChecked) {
    TQV_GuestGroup* smith = AddGroup(QStringLiteral("Smith"));
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Smith"), smith);
    TQV_Guest* ben = AddGuest(QStringLiteral("Ben"), QStringLiteral("Lone"));
    TQV_Guest* carl = AddGuest(QStringLiteral("Carl"), QStringLiteral("Lone"));
    anna->SetInvited(true);
    anna->SetGuestState(csConfirmed);
    ben->SetInvited(true);
    carl->SetInvited(false);
    carl->SetGuestState(csCancelled);
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    Form->resize(1200, 800);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QWidget* viewport = tree->Tree()->viewport();
    QMenu* menu = tree->ContextMenu();
    const auto rightClick = [&] {
        const QPoint pos = tree->Tree()->visualRect(tree->Model()->IndexOf(NodeOf(tree, ben))).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, pos);
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
        QApplication::sendEvent(viewport, &event);
        return QTest::qWaitFor([&] { return menu->isVisible(); });
    };
    const auto shown = [&] {
        QStringList names;
        for (TQV_Guest* g : {anna, ben, carl})
            if (!NodeOf(tree, g)->Hidden) names << g->GetFieldValue(QStringLiteral("FIRSTNAME"));
        return names;
    };
    const auto checked = [&] {
        QStringList ids;
        for (QAction* a : menu->actions())
            if (a->isChecked() && a->objectName().startsWith(QLatin1String("PERSONFILTER_"))) ids << a->objectName();
        return ids;
    };

    struct TCase {
        const char* filter;
        QStringList shown;
    };
    const TCase cases[] = {
        {"PERSONFILTER_INGROUP", {"Anna"}},
        {"PERSONFILTER_NOGROUP", {"Ben", "Carl"}},
        {"PERSONFILTER_INVITED", {"Anna", "Ben"}},
        {"PERSONFILTER_NOTINVITED", {"Carl"}},
        {"PERSONFILTER_CONFIRMED_UNSEATED", {"Anna"}},
        {"PERSONFILTER_NOROLE", {"Anna", "Ben", "Carl"}},
        {"PERSONFILTER_WITHROLE", {}},
        {"PERSONFILTER_WITHRELATIONS", {}},
        {"PERSONFILTER_TICKETPRINTED", {}},
        {"PERSONFILTER_ALL", {"Anna", "Ben", "Carl"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.filter);
        ASSERT_TRUE(rightClick());
        QAction* action = tree->FindFrameAction(QString::fromLatin1(c.filter));
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(menu->actions().contains(action));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
        EXPECT_EQ(shown(), c.shown);
        ASSERT_TRUE(rightClick());
        EXPECT_EQ(checked(), QStringList{QString::fromLatin1(c.filter)});
        menu->close();
    }

    // The menu with its check, in both languages.
    QDir().mkpath(test::ArtifactDir());
    for (const char* lang : {"EN", "DE"}) {
        Form->WindowServices()->LanguageAction(QLatin1String(lang))->trigger();
        QApplication::processEvents();
        QAction* ingroup = tree->FindFrameAction(QStringLiteral("PERSONFILTER_INGROUP"));
        if (QLatin1String(lang) == QLatin1String("EN")) {
            ASSERT_TRUE(rightClick());
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(ingroup).center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
        }
        // The check stays with the filter in force across a change of language.
        ASSERT_TRUE(rightClick());
        EXPECT_EQ(checked(), QStringList{QStringLiteral("PERSONFILTER_INGROUP")});
        EXPECT_EQ(ingroup->text(), LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("PERSONFILTER_INGROUP"),
                                                  QString()));
        EXPECT_TRUE(menu->grab().save(test::ArtifactDir() + QStringLiteral("/guest_filter_menu_%1.png").arg(QLatin1String(lang))));
        menu->close();
    }
    Form->WindowServices()->LanguageAction(QStringLiteral("EN"))->trigger();
}

TEST_F(GuestTree, NameSearchIsAccentFreeWithWildcardsAndMatchCase) {
    AddGuest(QStringLiteral("Hans"), QStringLiteral("Müller"));
    AddGuest(QStringLiteral("Eva"), QStringLiteral("Schmidt"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    const struct {
        const char* text;
        bool matchcase;
        bool found;
    } cases[] = {
        {"mul", false, true},    {"m*ler", false, true}, {"mul", true, false},  {"Mul", true, true},
        {"MÜLL", false, true},   {"hans m", false, true}, {"xyz", false, false}, {"m?ller", false, true},
        {"*idt", false, true},   {"[", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tree->FindGuestByName(QString::fromUtf8(c.text), TSearchDirection::Below, c.matchcase, true), c.found)
            << c.text << " match case " << c.matchcase;
    }
    // Finding selects; a match on the selected guest alone is still found (wrap-around ends
    // at the start node) and stays selected.
    ASSERT_TRUE(tree->SelectGuestByName(QStringLiteral("mul"), TSearchDirection::Below, false, true));
    ASSERT_EQ(tree->SelectedGuest()->GuestName(), QStringLiteral("Hans Müller"));
    EXPECT_TRUE(tree->SelectGuestByName(QStringLiteral("mul"), TSearchDirection::Below, false, true));
    EXPECT_EQ(tree->SelectedGuest()->GuestName(), QStringLiteral("Hans Müller"));
}

TEST_F(GuestTree, FindBarColoursItsEditAndStepsWithTheArrowKeys) {
    AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
    AddGuest(QStringLiteral("Anton"), QStringLiteral("Berg"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    tree->ShowFindBar();
    QLineEdit* edit = tree->FindEditWidget();
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white)); // empty: white
    edit->setText(QStringLiteral("zzz"));
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(255, 0, 0));
    EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::white));
    edit->setText(QStringLiteral("an"));
    EXPECT_TRUE(tree->HasNextResult());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(Qt::white));
    QTest::keyClick(edit, Qt::Key_Down);
    ASSERT_NE(tree->SelectedGuest(), nullptr);
    const QString first = tree->SelectedGuest()->GuestName();
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_NE(tree->SelectedGuest()->GuestName(), first);
    EXPECT_EQ(edit->cursorPosition(), 2); // the arrows never move the caret
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(tree->SearchPanelWidget()->isHidden());
    tree->UpdateFindResults();
    EXPECT_FALSE(tree->HasNextResult());
    EXPECT_FALSE(tree->HasPrevResult());
}

TEST_F(GuestTree, HeaderClicksSortAscendingDescendingThenByListIndexAsNumbers) {
    // Twelve guests: without a sort column index 10 must follow index 9.
    const char* names[] = {"Lea", "Kim", "Jan", "Ida", "Hugo", "Gus", "Fay", "Eli", "Dan", "Cem", "Bob", "Ada"};
    for (const char* n : names) AddGuest(QString::fromLatin1(n), QStringLiteral("X"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    const QStringList listorder = [&] {
        QStringList l;
        for (const char* n : names) l.append(QString::fromLatin1(n) + QStringLiteral(" X"));
        return l;
    }();
    QStringList ascending = listorder;
    std::sort(ascending.begin(), ascending.end());
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());

    // The default sort column is the name column, ascending.
    EXPECT_EQ(RowTexts(tree), ascending);
    tree->GuestListTreeViewHeaderClick(0, Qt::RightButton); // only the left button sorts
    EXPECT_EQ(tree->SortColumn(), 0);
    tree->GuestListTreeViewHeaderClick(0, Qt::LeftButton);
    EXPECT_EQ(tree->SortDirection(), 1);
    EXPECT_EQ(RowTexts(tree), descending);
    tree->GuestListTreeViewHeaderClick(0, Qt::LeftButton);
    EXPECT_EQ(tree->SortColumn(), -1);
    EXPECT_EQ(RowTexts(tree), listorder);
    tree->GuestListTreeViewHeaderClick(0, Qt::LeftButton);
    EXPECT_EQ(tree->SortColumn(), 0);
    EXPECT_EQ(tree->SortDirection(), 0);
    EXPECT_EQ(RowTexts(tree), ascending);
    tree->GuestListTreeViewHeaderClick(1, Qt::LeftButton); // another column starts ascending
    EXPECT_EQ(tree->SortColumn(), 1);
    EXPECT_EQ(tree->SortDirection(), 0);
}

// Under a C locale with German chosen the lists sort as German does, whatever the system says:
// umlauts and other marked letters beside their base letters, numbers inside names as numbers.
TEST_F(GuestTree, NamesSortInTheProgramsLanguageUnderACLocale) {
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    SetLanguage(QStringLiteral("DE"));
    for (const char* n : {"Zoe", "Øystein", "Ümit", "Gast 10", "Bärbel", "Çağla", "Bert", "Gast 2", "Ömer"})
        AddGuest(QString::fromUtf8(n), QStringLiteral("X"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    EXPECT_EQ(RowTexts(tree), QStringList({"Bärbel X", "Bert X", "Çağla X", "Gast 2 X", "Gast 10 X", "Ömer X",
                                           "Øystein X", "Ümit X", "Zoe X"}));
    // Through the filters' sorters too (the export and the reports' guest order).
    QList<TQV_Guest*> guests;
    Event()->GuestList()->GetGuests(guests);
    TQV_Sorter(QStringLiteral("S"), QString(), QStringLiteral("FIRSTNAME"), 1).DoSort(guests);
    QStringList sorted;
    for (const TQV_Guest* g : guests) sorted.append(g->GetFieldValue(QStringLiteral("FIRSTNAME")));
    EXPECT_EQ(sorted, QStringList({"Bärbel", "Bert", "Çağla", "Gast 2", "Gast 10", "Ömer", "Øystein", "Ümit", "Zoe"}));
    SetLanguage(QStringLiteral("EN"));
    QLocale::setDefault(before);
}

// The sort keys kept from sort to sort follow the guests' records: a renamed guest moves.
TEST_F(GuestTree, ASortAfterARenameSortsByTheNewName) {
    TQV_Guest* ada = AddGuest(QStringLiteral("Ada"), QStringLiteral("X"));
    AddGuest(QStringLiteral("Bob"), QStringLiteral("X"));
    AddGuest(QStringLiteral("Cem"), QStringLiteral("X"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    ASSERT_EQ(RowTexts(tree), QStringList({"Ada X", "Bob X", "Cem X"}));
    ada->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Zoe"));
    ada->UpdateGuestName();
    tree->Model()->sort(0, Qt::AscendingOrder);
    EXPECT_EQ(RowTexts(tree), QStringList({"Bob X", "Cem X", "Zoe X"}));
}

// Sorting by a column, then by the name, then by the column again after two guests swapped
// their values there: the keys kept from the first sort follow the records, so the two change
// places. A city is the record's own field, a role's name is worked out from the record.
TEST_F(GuestTree, AColumnSortedAgainAfterAnEditSortsByTheNewValues) {
    const struct {
        const char* Field;
        const char* First;
        const char* Second;
    } cases[] = {{"CITY", "Berlin", "Wien"}, {"EVENTROLE", "10", "20"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Field);
        const QString field = QLatin1String(c.Field);
        TQV_Guest* ada = AddGuest(QStringLiteral("Ada"), QStringLiteral("X"));
        TQV_Guest* bob = AddGuest(QStringLiteral("Bob"), QStringLiteral("X"));
        ada->FGuestData->SetField(field, QLatin1String(c.First));
        bob->FGuestData->SetField(field, QLatin1String(c.Second));
        TGuestTreeviewFrame* tree = Tree();
        tree->Rebuild();
        ASSERT_NE(ada->GetFieldValue(field), bob->GetFieldValue(field));
        int column = -1;
        for (int i = 0; i < tree->ColumnList().size(); ++i)
            if (tree->ColumnList()[i].first == field) column = i;
        ASSERT_GE(column, 1);
        // A left click on the column's header, as the planner sorts.
        const auto clickHeader = [tree](int section) {
            QHeaderView* header = tree->Tree()->header();
            const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                            header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
            ASSERT_EQ(tree->SortColumn(), section);
        };
        clickHeader(column);
        const QStringList first = RowTexts(tree);
        ASSERT_EQ(first.size(), 2);
        clickHeader(0);
        ada->FGuestData->SetField(field, QLatin1String(c.Second));
        bob->FGuestData->SetField(field, QLatin1String(c.First));
        clickHeader(column);
        EXPECT_EQ(RowTexts(tree), QStringList({first[1], first[0]}));
        Event()->GuestList()->Clear();
    }
}

TEST_F(GuestTree, TheTwoListsKeepTheirColumnsInTheirOwnSections) {
    TCustomIniFile* ini = Form->Hub()->UserIni();
    Tree2()->SetColumnVisible(QStringLiteral("CITY"), false);
    Tree2()->GuestListTreeViewHeaderClick(2, Qt::LeftButton);
    EXPECT_TRUE(ini->ReadString(QStringLiteral("GuestTree2 Config"), QStringLiteral("ColumnFields"), QString())
                    .contains(QStringLiteral("CITY:0")));
    EXPECT_EQ(ini->ReadInteger(QStringLiteral("GuestTree2 Config"), QStringLiteral("SortColumn"), 0), 2);
    EXPECT_FALSE(ini->ReadString(QStringLiteral("GuestTree Config"), QStringLiteral("ColumnFields"), QString())
                     .contains(QStringLiteral("CITY:0")));
    EXPECT_TRUE(Tree()->GetColumnVisible(QStringLiteral("CITY")));

    // The name column can be neither hidden nor displaced; its column action stays disabled.
    Tree()->SetColumnVisible(QStringLiteral("NAME"), false);
    EXPECT_TRUE(Tree()->GetColumnVisible(QStringLiteral("NAME")));
    QHeaderView* header = Tree()->Tree()->header();
    header->moveSection(2, 0);
    EXPECT_EQ(Tree()->ColumnList().front().first, QStringLiteral("NAME"));
    EXPECT_EQ(header->logicalIndex(0), 0);
    header->moveSection(3, 1);
    EXPECT_EQ(Tree()->ColumnList()[1].first, QStringLiteral("COUNTRY"));
    EXPECT_EQ(Tree()->ColumnList()[2].first, QStringLiteral("EVENTROLE"));

    // A new list reads the settings back.
    TGuestTreeviewFrame2 again;
    EXPECT_FALSE(again.GetColumnVisible(QStringLiteral("CITY")));
    EXPECT_EQ(again.SortColumn(), 2);
    TGuestTreeviewFrame first;
    EXPECT_EQ(first.ColumnList()[1].first, QStringLiteral("COUNTRY"));
    EXPECT_GE(first.Tree()->header()->sectionSize(0), 200);
}

TEST_F(GuestTree, DeletingThreeGuestsAsksOnceWithTheirNumber) {
    TQV_GuestGroup* group = AddGroup(QStringLiteral("Trio"));
    QList<TQV_Guest*> guests;
    for (const char* n : {"Ann", "Bea", "Cid"}) guests.append(AddGuest(QString::fromLatin1(n), QStringLiteral("Y"), group));
    AddGuest(QStringLiteral("Dan"), QStringLiteral("Y"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    for (TQV_Guest* g : guests) tree->SelectGuest(g, false, false);
    QAction* remove = tree->FindFrameAction(QStringLiteral("REMOVEPERSON"));
    tree->UpdateActions();
    ASSERT_TRUE(remove->isEnabled());

    Prompts.Answers = {mrNo};
    remove->trigger();
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("CONFIRM_PERSON_DELETE_MULTI"));
    EXPECT_EQ(Prompts.Asked[0].args, QVariantList{3});
    EXPECT_EQ(Event()->GuestList()->Count(), 4);

    Prompts.Answers = {mrYes};
    remove->trigger();
    EXPECT_EQ(Event()->GuestList()->Count(), 1);
    EXPECT_EQ(RowTexts(tree, true), (QStringList{QStringLiteral("Group 'Trio' (0 Members)"), QStringLiteral("Dan Y")}));
    // The second list rebuilt on the guest list's message.
    EXPECT_EQ(RowTexts(Tree2(), true), RowTexts(tree, true));
}

// A group without a name was asked about as "Delete the group ? ...". It is called a group
// without a name; a named group by its name.
TEST_F(GuestTree, DeletingAGroupAsksForItByNameOrSaysItHasNone) {
    const TQV_Guest* ann = AddGuest(QStringLiteral("Ann"), QStringLiteral("Y"), AddGroup(QString()));
    const TQV_Guest* bea = AddGuest(QStringLiteral("Bea"), QStringLiteral("Y"), AddGroup(QStringLiteral("Trio")));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    const struct {
        const TQV_Guest* member;
        const char* asked;
    } cases[] = {{ann, "Delete the group (without a name)? Its guests stay in the guest list."},
                 {bea, "Delete the group Trio? Its guests stay in the guest list."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        Prompts.Asked.clear();
        Prompts.Answers = {mrNo};
        ChooseInContextMenu(tree, tree->Model()->IndexOf(tree->GuestNode(c.member)->Parent), QStringLiteral("Delete Group"),
                            Qt::RightButton);
        ASSERT_EQ(Prompts.Asked.size(), 1);
        EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("CONFIRM_GROUP_DELETE_SINGLE"));
        EXPECT_EQ(Prompts.Asked[0].text, QLatin1String(c.asked));
    }
    EXPECT_EQ(Event()->GroupList()->Count(), 2);
}

// The context menu's commands follow the selection of each click, and after the selected
// guests were deleted through the menu nothing of theirs is read again: the list reads its
// selected rows anew whenever the selection or the rows change.
TEST_F(GuestTree, ContextMenuCommandsFollowEachClickAndTheRowsLeftByADeletion) {
    TQV_SeatList seats;
    AddRoundTable(QStringLiteral("Hall"), 4)->GetSeats(seats);
    TQV_Guest* ann = AddGuest(QStringLiteral("Ann"), QStringLiteral("Y"));
    TQV_Guest* bob = AddGuest(QStringLiteral("Bob"), QStringLiteral("Y"));
    TQV_Guest* cid = AddGuest(QStringLiteral("Cid"), QStringLiteral("Y"));
    Event()->RoomSeating()->SeatGuest(seats[0], ann);
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    QWidget* viewport = tree->Tree()->viewport();
    QMenu* menu = tree->ContextMenu();
    const auto click = [&](const TQV_Guest* guest, Qt::KeyboardModifiers keys) {
        const QModelIndex index = tree->Model()->IndexOf(tree->GuestNode(guest));
        QTest::mouseClick(viewport, Qt::LeftButton, keys, tree->Tree()->visualRect(index).center());
    };
    // The menu as the menu key opens it (no click), with which of the entries are enabled.
    const QStringList entries = {QStringLiteral("Edit Guest..."), QStringLiteral("Delete Guest"),
                                 QStringLiteral("Show Seat"), QStringLiteral("Unseat")};
    const auto enabled = [&]() -> QList<bool> {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(40, 5), viewport->mapToGlobal(QPoint(40, 5)));
        QApplication::sendEvent(viewport, &event);
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        QList<bool> states;
        for (const QString& text : entries)
            for (QAction* a : menu->actions())
                if (QString(a->text()).remove(u'&') == text) states.append(a->isEnabled());
        QTest::keyClick(menu, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
        return states;
    };
    click(ann, {});
    EXPECT_EQ(enabled(), (QList<bool>{true, true, true, true}));
    click(bob, {});
    EXPECT_EQ(enabled(), (QList<bool>{true, true, false, false}));
    click(cid, Qt::ControlModifier);
    EXPECT_EQ(enabled(), (QList<bool>{false, true, false, false}));

    Prompts.Answers = {mrYes};
    ChooseInContextMenu(tree, tree->Model()->IndexOf(tree->GuestNode(cid)), QStringLiteral("Delete Guest"),
                        Qt::RightButton);
    ASSERT_EQ(Event()->GuestList()->Count(), 1);
    EXPECT_EQ(RowTexts(tree), QStringList{QStringLiteral("Ann Y")});
    EXPECT_EQ(enabled(), (QList<bool>{false, false, false, false}));
    click(ann, {});
    EXPECT_EQ(enabled(), (QList<bool>{true, true, true, true}));
}

TEST_F(GuestTree, ARebuildAfterGuestsWereFreedNeverTouchesThem) {
    TQV_GuestGroup* group = AddGroup(QStringLiteral("Doomed"));
    TQV_Guest* member = AddGuest(QStringLiteral("Mo"), QStringLiteral("Z"), group);
    TQV_Guest* a = AddGuest(QStringLiteral("Ada"), QStringLiteral("Z"));
    TQV_Guest* b = AddGuest(QStringLiteral("Bo"), QStringLiteral("Z"));
    TQV_Guest* keep = AddGuest(QStringLiteral("Cy"), QStringLiteral("Z"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    tree->SelectGuest(a, false, true);
    tree->SelectGuest(keep, false, false);
    tree->SetExpanded(tree->Model()->Root()->Children.front().get(), true);
    TTreeNode* nodeA = NodeOf(tree, a);
    // Deleted while the lists are held: no message reaches the trees, their nodes still
    // name the freed guests.
    Form->Hub()->BeginListUpdate();
    TQV_Guest::Delete(a);
    TQV_Guest::Delete(b);
    TQV_Guest::Delete(member);
    Form->Hub()->EndListUpdate();
    // Painting and reading a freed guest's node shows nothing (ASan would catch a touch).
    const QModelIndex index = tree->Model()->IndexOf(nodeA);
    EXPECT_EQ(index.data().toString(), QString());
    tree->Tree()->grab();
    EXPECT_EQ(tree->GetSelCount(), 2); // nodes still selected, ...
    EXPECT_EQ(tree->SelectedGuests(), QList<TQV_Guest*>{keep}); // ... only live guests reported
    tree->Rebuild();
    EXPECT_EQ(RowTexts(tree, true),
              (QStringList{QStringLiteral("Group 'Doomed' (0 Members)"), QStringLiteral("Cy Z")}));
    EXPECT_EQ(tree->SelectedGuests(), QList<TQV_Guest*>{keep});
}

TEST_F(GuestTree, StateCommandsCheckForAGroupOnlyWhenEveryMemberAgrees) {
    TQV_GuestGroup* group = AddGroup(QStringLiteral("Pair"));
    TQV_Guest* a = AddGuest(QStringLiteral("Al"), QStringLiteral("P"), group);
    TQV_Guest* b = AddGuest(QStringLiteral("Bi"), QStringLiteral("P"), group);
    TQV_GuestGroup* single = AddGroup(QStringLiteral("Solo"));
    AddGuest(QStringLiteral("Si"), QStringLiteral("S"), single);
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    TTreeNode* pair = tree->Model()->FindNode(TTreeNodeKind::Group, group->EGUID());
    tree->SetSelected(pair, true);
    a->SetGuestState(csConfirmed);
    EXPECT_FALSE(tree->StateChecked(1));
    EXPECT_FALSE(tree->StateChecked(0)); // mixed: none of the three
    tree->FindFrameAction(QStringLiteral("CONFIRMGUEST"))->trigger();
    EXPECT_EQ(b->GetGuestState(), csConfirmed);
    EXPECT_TRUE(tree->StateChecked(1));
    tree->FindFrameAction(QStringLiteral("INVITEGUEST"))->trigger();
    EXPECT_TRUE(a->Invited());
    tree->FindFrameAction(QStringLiteral("UNINVITEGUEST"))->trigger();
    EXPECT_FALSE(b->Invited());

    // The main window's command switches the first list between groups and a flat list.
    QAction* groups = Form->WindowServices()->FindAction(QStringLiteral("SHOWGROUPTREE"));
    ASSERT_NE(groups, nullptr);
    groups->trigger();
    EXPECT_TRUE(tree->ViewMode());
    EXPECT_EQ(RowTexts(tree).size(), 3); // three guests, no group nodes
    groups->trigger();
    EXPECT_FALSE(tree->ViewMode());

    // One group with one member: still no guest to open.
    tree->ClearSelection();
    tree->SetSelected(tree->Model()->FindNode(TTreeNodeKind::Group, single->EGUID()), true);
    tree->UpdateActions();
    EXPECT_FALSE(tree->FindFrameAction(QStringLiteral("MODIFYGUEST"))->isEnabled());
    // Editing a group is the main window's group dialog.
    EXPECT_TRUE(tree->FindFrameAction(QStringLiteral("MODIFYGROUP"))->isEnabled());
}

// Each guest shows the picture of its state before its own: a cancelled guest is told from an
// unconfirmed, a confirmed and an uninvited one at a glance.
TEST_F(GuestTree, EachGuestShowsThePictureOfItsState) {
    TQV_GuestGroup* group = AddGroup(QStringLiteral("Familie Hartmann"));
    TQV_Guest* uninvited = AddGuest(QStringLiteral("Ute"), QStringLiteral("Hartmann"), group);
    TQV_Guest* unconfirmed = AddGuest(QStringLiteral("Uwe"), QStringLiteral("Hartmann"), group);
    TQV_Guest* confirmed = AddGuest(QStringLiteral("Carla"), QStringLiteral("Hartmann"), group);
    TQV_Guest* cancelled = AddGuest(QStringLiteral("Kai"), QStringLiteral("Hartmann"), group);
    uninvited->SetInvited(false);
    for (TQV_Guest* g : {unconfirmed, confirmed, cancelled}) g->SetInvited(true);
    confirmed->SetGuestState(csConfirmed);
    cancelled->SetGuestState(csCancelled);
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    const auto picture = [&](TQV_Guest* g) {
        const QModelIndex index = tree->Model()->IndexOf(tree->Model()->FindNode(TTreeNodeKind::Guest, g->EGUID()));
        return index.data(Qt::DecorationRole).value<QIcon>().pixmap(QSize(50, 20)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const struct {
        TQV_Guest* guest;
        int state;
    } cases[] = {{uninvited, 1}, {unconfirmed, 2}, {confirmed, 3}, {cancelled, 4}};
    QList<QImage> seen;
    for (const auto& c : cases) {
        EXPECT_EQ(c.guest->GetStateIndex(), c.state);
        const QImage shown = picture(c.guest);
        ASSERT_FALSE(shown.isNull());
        QImage file(test::SourceDir() + QStringLiteral("/images/system/guest_stat_%1.png").arg(c.state - 1));
        ASSERT_FALSE(file.isNull());
        EXPECT_EQ(shown.copy(7, 2, 16, 16), file.convertToFormat(QImage::Format_ARGB32)) << c.state;
        for (const QImage& other : std::as_const(seen)) EXPECT_NE(shown, other) << c.state;
        seen << shown;
    }
    // A guest who cancels later shows it.
    unconfirmed->SetGuestState(csCancelled);
    EXPECT_EQ(picture(unconfirmed), seen.last());

    tree->SetExpanded(tree->Model()->FindNode(TTreeNodeKind::Group, group->EGUID()), true);
    Form->resize(1200, 700);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->resizeDocks({Form->GuestWindows()->GuestTreeForm()}, {420}, Qt::Horizontal);
    QApplication::processEvents();
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(tree->grab().save(test::ArtifactDir() + QStringLiteral("/guest_tree_states.png")));
}

TEST_F(GuestTree, DragCarriesTheSelectionAndADropMovesGuestsBetweenGroups) {
    TQV_GuestGroup* g1 = AddGroup(QStringLiteral("One"));
    TQV_GuestGroup* g2 = AddGroup(QStringLiteral("Two"));
    TQV_Guest* a = AddGuest(QStringLiteral("Ari"), QStringLiteral("D"), g1);
    TQV_Guest* b = AddGuest(QStringLiteral("Bea"), QStringLiteral("D"), g1);
    TQV_Guest* c = AddGuest(QStringLiteral("Cas"), QStringLiteral("D"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    tree->SetSelected(tree->Model()->FindNode(TTreeNodeKind::Group, g1->EGUID()), true);
    tree->SelectGuest(c, false, false);
    std::unique_ptr<TGuestDragObject> drag = tree->MakeDragObject();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->Guests(), (QList<TQV_Guest*>{a, b, c})); // in tree order
    EXPECT_FALSE(drag->DragImage().isNull());
    EXPECT_LE(drag->DragImage().height(), 150);

    // Onto a group: the guests join it; onto no node (one guest): it leaves its group.
    drag->DropOnTreeNode(Event(), g2, true);
    EXPECT_EQ(a->Group(), g2);
    EXPECT_EQ(c->Group(), g2);
    TGuestDragObject one(a);
    one.DropOnTreeNode(Event(), nullptr, false);
    EXPECT_EQ(a->Group(), nullptr);
    Form->Hub()->NotifyGuestListChange(true);
    EXPECT_EQ(RowTexts(tree, true).filter(QStringLiteral("Group")),
              (QStringList{QStringLiteral("Group 'One' (0 Members)"), QStringLiteral("Group 'Two' (2 Members)")}));
    // A guest deleted during the drag is skipped at the drop.
    TGuestDragObject late(b);
    TQV_Guest::Delete(b);
    late.DropOnTreeNode(Event(), g1, true);
    EXPECT_EQ(g1->GuestCount(), 0);
}

TEST_F(GuestTree, SeatCommandsRunPerRoomThenAcrossRoomsAndTheRoomMenuFollowsTheRooms) {
    TQV_Guest* a = AddGuest(QStringLiteral("Ann"), QStringLiteral("Q"));
    TQV_Guest* b = AddGuest(QStringLiteral("Bob"), QStringLiteral("Q"));
    AddRoundTable(QStringLiteral("Hall & Garden"), 4);
    AddRoundTable(QStringLiteral("Tent"), 4);
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    tree->SelectGuest(a, false, true);
    tree->SelectGuest(b, false, false);
    // A recording seater stands in for the automatic seating.
    QList<QPair<int, int>> runs; // rooms, guests of each call
    int commands = 0;
    TGuestTreeviewFrame::SetAutoSeater([&](const QList<QList<TQV_Group*>>& command, const QList<TQV_Guest*>& guests) {
        ++commands;
        for (const QList<TQV_Group*>& rooms : command) runs.append({int(rooms.size()), int(guests.size())});
        EXPECT_EQ(guests, (QList<TQV_Guest*>{a, b}));
    });
    tree->UpdateActions();
    tree->FindFrameAction(QStringLiteral("SEATGUEST"))->trigger();
    TGuestTreeviewFrame::SetAutoSeater(nullptr);
    EXPECT_EQ(runs, (QList<QPair<int, int>>{{1, 2}, {1, 2}, {2, 2}}));
    EXPECT_EQ(commands, 1); // the runs make one command

    QMenu* menu = tree->FindFrameAction(QStringLiteral("SEATGUEST_SEL"))->menu();
    ASSERT_NE(menu, nullptr);
    tree->BuildSeatRoomMenu(menu);
    tree->BuildSeatRoomMenu(menu); // again: the room entries are replaced, not added twice
    const QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], tree->FindFrameAction(QStringLiteral("SEATGUEST_AUTOROOM")));
    EXPECT_EQ(items[2]->text(), QStringLiteral("in Room \"Hall && Garden\""));
    EXPECT_EQ(items[3]->text(), QStringLiteral("in Room \"Tent\""));
}

TEST_F(GuestTree, NewGuestJoinsTheSelectedGroupAndIsSelected) {
    TQV_GuestGroup* group = AddGroup(QStringLiteral("Host"));
    TQV_Guest* host = AddGuest(QStringLiteral("Hal"), QStringLiteral("H"), group);
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    tree->SelectGuest(host, false, true);
    tree->UpdateActions();
    tree->FindFrameAction(QStringLiteral("ADDPERSON"))->trigger();
    ASSERT_EQ(Event()->GuestList()->Count(), 2);
    TQV_Guest* added = tree->SelectedGuest();
    ASSERT_NE(added, nullptr);
    EXPECT_NE(added, host);
    EXPECT_EQ(added->Group(), group);
    EXPECT_EQ(NodeOf(tree, added)->Parent, NodeOf(tree, host)->Parent);
}

} // namespace
} // namespace qv
