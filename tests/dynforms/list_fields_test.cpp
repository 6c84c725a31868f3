/*
 * Drives the list fields of a built form with simulated clicks, drags and keys, then checks what
 * the widgets show and what the form's local data holds. Bind writes values into FData and hands
 * it to the frame; a test acts on the Qt widget behind a field and reads the outcome through
 * Contents, RowCount or Local. A drag has two halves: StartDrag packs the selected rows and DragTo
 * delivers them at a point, so rows must be clicked first. The database list view is fed JSON text
 * built by EventsJson.
 */
#include "dynforms/form_field_lists.h"

#include "dynforms/dynamic_dialog.h"
#include "dynforms/list_actions.h"
#include "dynforms/list_fields_fixture.h"

#include <QApplication>
#include <QMenu>
#include <QUuid>

#include <gtest/gtest.h>

namespace qv {
namespace {

class ListFieldsTest : public test::ListFieldsFixture {
protected:
    // FData is not cleared here, so a field the list does not name keeps what an earlier Bind
    // stored. SetDataSet comes after the writes so that the frame gets the new values; binding a
    // field again puts it back to a known start after a test has edited it.
    void Bind(std::initializer_list<std::pair<const char*, const char*>> values) {
        for (const auto& [name, value] : values) FData.SetField(QLatin1String(name), QString::fromUtf8(value));
        FFrame->SetDataSet(&FData);
    }
    TFormField_ListBox* Box(const char* id) const { return Field<TFormField_ListBox>(id); }
    // One list view stands for two fields, so its id is both names joined by a comma. Its actions
    // are named after the first one alone, as in REPORT_COLUMNS_ITEM_MOVEUP.
    TFormField_ListView* Columns() const { return Field<TFormField_ListView>("REPORT_COLUMNS,REPORT_WIDTHS"); }
    TFormField_DBListView* Events() const { return Field<TFormField_DBListView>("SERVER_EVENTS"); }
};

TEST_F(ListFieldsTest, ASourceListShowsTheTranslatedEntriesOfItsValueSetSorted) {
    TFormField_ListBox* source = Box("AVAILABLE_FIELDS");
    ASSERT_NE(source, nullptr);
    // Contents gives the stored keys while the item shows the translated text: CITY against City.
    EXPECT_EQ(source->Contents(), (QStringList{"CITY", "COUNTRY", "EMAIL", "FIRSTNAME", "NAME", "TABLEID"}));
    EXPECT_EQ(source->ListBox()->item(0)->text(), QStringLiteral("City"));
    Bind({{"AVAILABLE_FIELDS", "NAME"}});
    EXPECT_EQ(source->Contents().size(), 6) << "a source list ignores values";
    EXPECT_EQ(source->GetData(), QString());
}

TEST_F(ListFieldsTest, ADropOnlyListTakesEntriesFromAnotherListButDoesNotReorderItsOwn) {
    Bind({{"GROUP_BY", "CITY,NAME"}});
    TFormField_ListBox* target = Box("GROUP_BY");
    TFormField_ListBox* source = Box("AVAILABLE_FIELDS");

    ClickRow(target->ListBox(), 1);
    std::unique_ptr<QMimeData> own(target->StartDrag());
    // Row 1 is NAME. Dropping it on CITY in its own list is refused, so DragTo gives false and the
    // order stays.
    EXPECT_FALSE(DragTo(target->ListBox(), RowPoint(target->ListBox(), 0), own.get()));
    EXPECT_EQ(target->Contents(), (QStringList{"CITY", "NAME"}));

    ClickRow(source->ListBox(), 1);
    ClickRow(source->ListBox(), 2, Qt::ControlModifier);
    std::unique_ptr<QMimeData> drag(source->StartDrag());
    // Source rows 1 and 2 are COUNTRY and EMAIL. Dropped on row 1 they go in before NAME, and the
    // first of them becomes the current row.
    ASSERT_TRUE(DragTo(target->ListBox(), RowPoint(target->ListBox(), 1), drag.get()));
    EXPECT_EQ(target->Contents(), (QStringList{"CITY", "COUNTRY", "EMAIL", "NAME"}));
    EXPECT_EQ(Local("GROUP_BY"), QStringLiteral("CITY,COUNTRY,EMAIL,NAME"));
    EXPECT_EQ(target->ListBox()->currentRow(), 1);
    EXPECT_EQ(source->Contents().size(), 6) << "the source keeps its entries";

    // A drag that is not a list field's inserts nothing.
    QMimeData text;
    text.setText(QStringLiteral("CITY"));
    // The result is true although nothing goes in, so the entry count has to be checked as well.
    EXPECT_TRUE(DragTo(target->ListBox(), RowPoint(target->ListBox(), 0), &text));
    EXPECT_EQ(target->Contents().size(), 4);
}

TEST_F(ListFieldsTest, ReorderingSeveralEntriesMovesThemAsOneBlock) {
    struct TCase {
        QList<int> rows;
        int target;  // -1: below the last entry
        QString expected;
    };
    // The target is a row of the list before the move, and the block lands in front of that entry.
    // Rows 1 and 3 dropped on row 4 leave A,C,E and go in before E: A,C,B,D,E. With rows 0 and 1
    // dropped on row 1 the target is part of the block, and nothing changes.
    const TCase cases[] = {
        {{1, 3}, 4, "A,C,B,D,E"},
        {{1, 3}, -1, "A,C,E,B,D"},
        {{3}, 0, "D,A,B,C,E"},
        {{4}, -1, "A,B,C,D,E"},
        {{0, 1}, 1, "A,B,C,D,E"},
        {{0, 2, 4}, 1, "A,C,E,B,D"},
    };
    TFormField_ListBox* box = Box("REPORT_SORT");
    for (const TCase& c : cases) {
        // Each case starts again from the same five entries; otherwise the row numbers would refer
        // to the order the last case left.
        Bind({{"REPORT_SORT", "A,B,C,D,E"}});
        // The plain click drops the selection of the case before, and the Ctrl clicks add to it.
        for (int i = 0; i < c.rows.size(); ++i)
            ClickRow(box->ListBox(), c.rows.at(i), i == 0 ? Qt::NoModifier : Qt::ControlModifier);
        std::unique_ptr<QMimeData> drag(box->StartDrag());
        const QPoint at = c.target < 0 ? BelowLast(box->ListBox()) : RowPoint(box->ListBox(), c.target);
        ASSERT_TRUE(DragTo(box->ListBox(), at, drag.get()));
        EXPECT_EQ(Local("REPORT_SORT"), c.expected) << c.expected.toStdString();
    }
}

TEST_F(ListFieldsTest, TypingFindsTheNextEntryAndWrapsAround) {
    Bind({{"REPORT_SORT", "MARY,MARK"}});
    QListWidget* list = Box("REPORT_SORT")->ListBox();
    ClickRow(list, 0);
    // The search starts after the current row, as Mary in row 0 would match too. Both keys count
    // as one search: a step at each key would go from 0 to 1 and back to 0.
    QTest::keyClicks(list, QStringLiteral("ma"));
    EXPECT_EQ(list->currentRow(), 1) << "Mark follows Mary";
    ClickRow(list, 1);
    QTest::keyClicks(list, QStringLiteral("ma"));
    EXPECT_EQ(list->currentRow(), 0) << "and the search wraps round to Mary";
    EXPECT_EQ(Box("REPORT_SORT")->FindString(0, QStringLiteral("x")), -1);
}

TEST_F(ListFieldsTest, MovingAndRemovingByMenuOrKeyReportTheChange) {
    Bind({{"REPORT_SORT", "A,B,C"}});
    TFormField_ListBox* box = Box("REPORT_SORT");
    EXPECT_FALSE(box->CanMoveDown()) << "nothing selected";
    ClickRow(box->ListBox(), 2);
    EXPECT_FALSE(box->CanMoveDown()) << "the last entry";
    EXPECT_TRUE(box->CanMoveUp());

    // The context menu of a real right click: no properties entry on a list box.
    RightClick(box->ListBox(), RowPoint(box->ListBox(), 2));
    TListBoxActionModule* module = box->ActionModule();
    ASSERT_NE(module, nullptr);
    QMenu* menu = module->PopupMenu1();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); })) << "no menu";
    EXPECT_FALSE(module->ItemProperties()->isVisible());
    EXPECT_EQ(module->ItemRemove()->objectName(), QStringLiteral("REPORT_SORT_ITEM_REMOVE"));
    EXPECT_EQ(module->ItemRemove()->text(), QStringLiteral("&Remove sort field"));
    menu->hide();
    // An open popup takes mouse and keyboard input in Qt, so the menu must be gone before the
    // clicks and keys below.
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }));

    module->ItemMoveUp()->trigger();
    EXPECT_EQ(Local("REPORT_SORT"), QStringLiteral("A,C,B"));
    EXPECT_TRUE(FFrame->IsModified());
    box->ListBox()->setFocus();
    // The selection moved up with C, so Delete removes C and leaves A,B. Had it stayed on row 2, B
    // would go and A,C would be left.
    QTest::keyClick(box->ListBox(), Qt::Key_Delete);
    EXPECT_EQ(Local("REPORT_SORT"), QStringLiteral("A,B"));
    // The drop-only list removes nothing by key.
    Bind({{"GROUP_BY", "CITY"}});
    ClickRow(Box("GROUP_BY")->ListBox(), 0);
    QTest::keyClick(Box("GROUP_BY")->ListBox(), Qt::Key_Delete);
    EXPECT_EQ(Box("GROUP_BY")->Contents(), QStringList{"CITY"});
}

TEST_F(ListFieldsTest, AListViewHasAsManyRowsAsItsLastColumnHasValues) {
    // Two names but one width give one row: CITY has no partner in the last column and gets no
    // row.
    Bind({{"REPORT_COLUMNS", "NAME,CITY"}, {"REPORT_WIDTHS", "120"}});
    TFormField_ListView* view = Columns();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->RowCount(), 1);
    EXPECT_EQ(view->ListView()->topLevelItem(0)->text(0), QStringLiteral("Name"));
    EXPECT_EQ(view->ListView()->topLevelItem(0)->text(1), QStringLiteral("120"));
    EXPECT_EQ(view->ListView()->headerItem()->text(1), QStringLiteral("Width"));
    EXPECT_EQ(view->ActionModule()->ItemMoveUp()->objectName(), QStringLiteral("REPORT_COLUMNS_ITEM_MOVEUP"));
}

TEST_F(ListFieldsTest, EntriesDroppedBelowTheLastRowBecomeRowsThroughTheDropEvent) {
    Bind({{"REPORT_COLUMNS", "NAME"}, {"REPORT_WIDTHS", "100"}});
    TFormField_ListBox* source = Box("AVAILABLE_FIELDS");
    for (int row = 0; row < 3; ++row)
        ClickRow(source->ListBox(), row, row == 0 ? Qt::NoModifier : Qt::ControlModifier);
    std::unique_ptr<QMimeData> drag(source->StartDrag());
    TFormField_ListView* view = Columns();
    ASSERT_TRUE(DragTo(view->ListView(), BelowLast(view->ListView()), drag.get()));
    EXPECT_EQ(view->RowCount(), 4);
    // The event runs once for each dropped entry, here for CITY, COUNTRY and EMAIL. The current
    // item is then the last new row, unlike in the list box, where it is the first.
    EXPECT_EQ(FDropEvents, 3);
    EXPECT_EQ(view->ListView()->currentItem(), view->ListView()->topLevelItem(3));
    EXPECT_EQ(Local("REPORT_COLUMNS"), QStringLiteral("NAME,CITY,COUNTRY,EMAIL"));
    EXPECT_EQ(Local("REPORT_WIDTHS"), QStringLiteral("100,80,80,80"));
    EXPECT_EQ(FDropped->data().value<void*>(), nullptr) << "the action's tag is cleared after the run";

    // Rows dragged within the list move as a block.
    ClickRow(view->ListView(), 0);
    ClickRow(view->ListView(), 1, Qt::ControlModifier);
    std::unique_ptr<QMimeData> own(view->StartDrag());
    ASSERT_TRUE(DragTo(view->ListView(), BelowLast(view->ListView()), own.get()));
    // The widths travel with their names: NAME with 100 and CITY with 80 end up last, in the order
    // they had.
    EXPECT_EQ(Local("REPORT_COLUMNS"), QStringLiteral("COUNTRY,EMAIL,NAME,CITY"));
    EXPECT_EQ(Local("REPORT_WIDTHS"), QStringLiteral("80,80,100,80"));
}

TEST_F(ListFieldsTest, PropertiesEditTheSelectedRowInItsDialog) {
    Bind({{"REPORT_COLUMNS", "NAME,CITY"}, {"REPORT_WIDTHS", "100,90"}});
    QString shownForm;
    QString shownName;
    int answer = 1;
    // The runner holds the locals by reference, so it must not be called after this test has
    // returned. It reads answer at each call, which lets the change below turn the next dialog
    // into a cancelled one.
    SetDynamicDialogRunner([&](const QString& formid, TGenericDataSet* data) {
        shownForm = formid;
        shownName = data->GetField(QStringLiteral("REPORT_COLUMNS"));
        // The width is written whatever the answer, so the cancelled run has a real edit to
        // discard: row 0 must still show 100, not 150.
        data->SetField(QStringLiteral("REPORT_WIDTHS"), QStringLiteral("150"));
        return answer;
    });
    TFormField_ListView* view = Columns();
    EXPECT_FALSE(view->CanEditDetails());
    ClickRow(view->ListView(), 1);
    ASSERT_TRUE(view->CanEditDetails());
    view->ActionModule()->UpdateActions();
    EXPECT_TRUE(view->ActionModule()->ItemProperties()->isEnabled());
    view->ActionModule()->ItemProperties()->trigger();
    EXPECT_EQ(shownForm, QStringLiteral("COLUMN_PROPS"));
    EXPECT_EQ(shownName, QStringLiteral("CITY"));
    EXPECT_EQ(Local("REPORT_WIDTHS"), QStringLiteral("100,150"));

    // A double click opens the row under the mouse; Cancel keeps what the list showed.
    answer = 2;
    // Row 1 is still selected from before, so the name NAME shows that the double click went by
    // the mouse position.
    QTest::mouseDClick(view->ListView()->viewport(), Qt::LeftButton, {}, RowPoint(view->ListView(), 0));
    EXPECT_EQ(shownName, QStringLiteral("NAME"));
    EXPECT_EQ(view->ListView()->topLevelItem(0)->text(1), QStringLiteral("100"));
}

// Builds an array of count events named Gala 0, Gala 1 and so on. The GUIDs are new at each call,
// so a text that is to be bound twice has to be kept in a variable.
QString EventsJson(int count) {
    QString json = QStringLiteral("[");
    // A row takes 101 characters with a one-digit number and 106 with five digits and its comma,
    // so 110 is enough for the largest list here.
    json.reserve(count * 110);
    for (int i = 0; i < count; ++i) {
        if (i > 0) json += u',';
        json += QStringLiteral("{\"EVENT_NAME\":\"Gala %1\",\"EVENT_DATE\":\"2026-09-12\",\"EVENT_GUID\":\"%2\"}")
                    .arg(i)
                    .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    }
    return json + u']';
}

TEST_F(ListFieldsTest, ADatabaseListViewTakesItsRowsFromAJsonArray) {
    TFormField_DBListView* events = Events();
    ASSERT_NE(events, nullptr);
    // The temporary byte array lives to the end of this statement, and Bind has decoded it by
    // then. A pointer kept for longer would dangle.
    Bind({{"SERVER_EVENTS", EventsJson(3).toUtf8().constData()}});
    EXPECT_EQ(events->RowCount(), 3);
    const QString two = EventsJson(2);
    // New rows replace the old ones: 2 after 3, not 5.
    Bind({{"SERVER_EVENTS", two.toUtf8().constData()}});
    ASSERT_EQ(events->RowCount(), 2);
    EXPECT_EQ(events->RowData(1)->GetField(QStringLiteral("EVENT_NAME")), QStringLiteral("Gala 1"));
    // Only a complete JSON array replaces the rows. A single object or an array cut off in the
    // middle leaves the two rows loaded last.
    for (const char* bad : {"", "no json", "{\"EVENT_NAME\":\"x\"}", "[1,2"}) {
        Bind({{"SERVER_EVENTS", bad}});
        EXPECT_EQ(events->RowCount(), 2) << bad;
    }
    // The client is put back below because the later steps load rows again.
    FServices.Client = nullptr;
    Bind({{"SERVER_EVENTS", EventsJson(5).toUtf8().constData()}});
    EXPECT_EQ(events->RowCount(), 2) << "without a server client the rows are not loaded";
    FServices.Client = &FClient;

    // A click copies the row's GUID; a click on empty space clears it.
    Bind({{"SERVER_EVENTS", two.toUtf8().constData()}});
    ClickRow(events->ListView(), 1);
    const QString guid = events->RowData(1)->GetField(QStringLiteral("EVENT_GUID"));
    // The copy is in lower case and without braces: 32 hex digits and 4 hyphens make 36
    // characters.
    EXPECT_EQ(Local("SELECTED_EVENT"), guid.toLower());
    EXPECT_EQ(Local("SELECTED_EVENT").size(), 36);
    QTest::mouseClick(events->ListView()->viewport(), Qt::LeftButton, {}, BelowLast(events->ListView()));
    EXPECT_EQ(Local("SELECTED_EVENT"), QString());

    // Its menu acts on nothing and has no properties entry.
    ClickRow(events->ListView(), 0);
    events->ActionModule()->UpdateActions();
    EXPECT_FALSE(events->ActionModule()->ItemProperties()->isVisible());
    events->ActionModule()->ItemRemove()->trigger();
    EXPECT_EQ(events->RowCount(), 2);
}

TEST_F(ListFieldsTest, AHundredThousandServerRowsLoad) {
    Bind({{"SERVER_EVENTS", EventsJson(100000).toUtf8().constData()}});
    // Both counts matter: the first is the field's own, the second shows that the tree widget has
    // an item for every row.
    EXPECT_EQ(Events()->RowCount(), 100000);
    EXPECT_EQ(Events()->ListView()->topLevelItemCount(), 100000);
}

} // namespace
} // namespace qv
