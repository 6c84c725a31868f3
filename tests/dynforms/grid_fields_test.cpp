/*
 * Exercises the grid, condition grid and render area fields through real widgets. The tests put
 * comma-separated column values into a dataset, hand it to the frame with SetDataSet, then read
 * the table cells, the condition text or the painted output. Two tests write small forms of their
 * own and use a local frame instead of the fixture's. Dialogs are answered either by a runner
 * function that replaces them or by a timer that clicks a button. The last test saves pictures in
 * both languages.
 */
#include "dynforms/form_field_grids.h"

#include "dialogs/dynamic_prompt.h"
#include "dialogs/field_sel_form.h"
#include "dynforms/condition_grid.h"
#include "dynforms/dynamic_dialog.h"
#include "dynforms/form_field_lists.h"
#include "dynforms/grid_frame.h"
#include "dynforms/list_actions.h"
#include "dynforms/list_fields_fixture.h"

#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Stands between two rows of a condition text. Held as a QString so that whole texts can be put
// together with +.
const QString kRowBar(kConditionSeparator);

class GridFieldsTest : public test::ListFieldsFixture {
protected:
    // Looked up on every call because Build() replaces the frame, which would leave a stored
    // pointer dangling. A missing id or another field type gives nullptr, and Table() dereferences
    // the result unchecked.
    TFormField_Grid* MenuGrid() const { return Field<TFormField_Grid>("MENU_GRID"); }
    QTableWidget* Table() const { return MenuGrid()->GridFrame()->StringGrid1; }
};

TEST_F(GridFieldsTest, GridColumnsFillTheTableFromTheirFields) {
    TGridFrame* frame = MenuGrid()->GridFrame();
    // Column ids count from 0, so index 3 is one past the last of three columns and answers an
    // empty string.
    ASSERT_EQ(MenuGrid()->ColumnCount(), 3);
    EXPECT_EQ(MenuGrid()->GetGridColId(1), QStringLiteral("MENU_COUNT"));
    EXPECT_EQ(MenuGrid()->GetGridColId(3), QString());
    EXPECT_EQ(Table()->rowCount(), 1) << "no values still leave one data row";

    // Three choices but four counts: column 0 gives three rows, so the 99 has no row to go into.
    FData.SetField(QStringLiteral("MENU_CHOICE"), QStringLiteral("Standard,Vegetarian,Vegan"));
    FData.SetField(QStringLiteral("MENU_COUNT"), QStringLiteral("80,12,4,99"));
    FFrame->SetDataSet(&FData);
    EXPECT_EQ(Table()->rowCount(), 3) << "the first column decides the rows";
    // CellText takes column then row, while QTableWidget::item takes row then column. CellText(1,
    // 2) is the third count, 4; item(1, 0) is the second choice.
    EXPECT_EQ(frame->CellText(1, 2), QStringLiteral("4"));
    EXPECT_EQ(Table()->item(1, 0)->text(), QStringLiteral("Vegetarian"));

    // Clearing column 0 shrinks the table to the single row it keeps without values.
    frame->SetData(0, QString());
    EXPECT_EQ(Table()->rowCount(), 1);
    frame->SetData(0, QStringLiteral("a,b"));
    // Writing to column 4 of a three-column table widens it to five columns.
    frame->SetData(4, QStringLiteral("x,y"));
    EXPECT_EQ(Table()->columnCount(), 5);
    EXPECT_EQ(frame->CellText(4, 1), QStringLiteral("y"));
    // Column 1 gets three values, yet the row count stays at the two that "a,b" set in column 0.
    frame->SetData(1, QStringLiteral("1,2,3"));
    EXPECT_EQ(Table()->rowCount(), 2);
}

TEST_F(GridFieldsTest, TheRowDialogGetsTheStoredKeysAndWritesBackOnOk) {
    SetLanguage(QStringLiteral("DE"));
    // The frame from SetUp was built in English, so the form is built again after the language
    // switch.
    Build();
    FData.SetField(QStringLiteral("MENU_CHOICE"), QStringLiteral("Standard,Vegetarian"));
    FData.SetField(QStringLiteral("MENU_COUNT"), QStringLiteral("80,12"));
    FFrame->SetDataSet(&FData);
    EXPECT_EQ(Table()->item(1, 0)->text(), QStringLiteral("Vegetarisch")) << "column 0 shows the translation";

    QString form;
    QString choice;
    int answer = 2;
    // Stands in for the modal dialog, so the double click returns at once. It writes 15 whatever
    // the answer is, which leaves the answer alone (2 for Cancel, 1 for OK) to decide whether the
    // cell changes. It refers to locals of this test, and TearDown removes it.
    SetDynamicDialogRunner([&](const QString& formid, TGenericDataSet* data) {
        form = formid;
        choice = data->GetField(QStringLiteral("MENU_CHOICE"));
        data->SetField(QStringLiteral("MENU_COUNT"), QStringLiteral("15"));
        return answer;
    });
    // visualItemRect answers in viewport coordinates, which is why the clicks go to the viewport
    // and not to the table itself. The same rectangle serves both double clicks.
    const QRect cell = Table()->visualItemRect(Table()->item(1, 1));
    QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(form, QStringLiteral("MENU_ROW"));
    EXPECT_EQ(choice, QStringLiteral("Vegetarian")) << "the dialog gets the key";
    EXPECT_EQ(MenuGrid()->GridFrame()->CellText(1, 1), QStringLiteral("12")) << "Cancel keeps the cells";
    answer = 1;
    QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(MenuGrid()->GridFrame()->CellText(1, 1), QStringLiteral("15"));
    EXPECT_EQ(Local("MENU_COUNT"), QStringLiteral("80,12")) << "the grid writes nothing back";

    // Below the last row nothing opens.
    form.clear();
    // form was emptied just before, so a call of the runner would show up as MENU_ROW in it.
    QTest::mouseDClick(Table()->viewport(), Qt::LeftButton, {}, QPoint(5, Table()->viewport()->height() - 2));
    EXPECT_TRUE(form.isEmpty());
}

TEST_F(GridFieldsTest, AConditionGridListsPlainAndChoiceFieldsAndWritesItsText) {
    auto* field = Field<TFormField_ConditionGrid>("GUEST_FILTER");
    ASSERT_NE(field, nullptr);
    TConditionGrid* grid = field->Grid();
    // Has to be an ASSERT: back() on an empty list is undefined.
    ASSERT_EQ(grid->FieldList().size(), 4u);
    TFieldData* menu = grid->FieldList().back().data;
    EXPECT_EQ(menu->FieldName(), QStringLiteral("%MENUE"));
    EXPECT_EQ(menu->GetTitle(), QStringLiteral("Menu"));
    // The entries match the value set the fixture registers as Value Sets/MENUE, each written
    // twice with a bar between.
    EXPECT_EQ(menu->Choices(), (QStringList{"Standard|Standard", "Vegetarian|Vegetarian", "Vegan|Vegan"}));
    EXPECT_EQ(field->GetData(), QStringLiteral("&&")) << "an empty value clears the first row";

    // Three rows, with a group that opens in the second and closes in the third, so the round trip
    // has to keep brackets as well as operators.
    const QString text = QStringLiteral("&&%MENUE/Vegan") + kRowBar + QStringLiteral("&&(CITY==Bonn") + kRowBar +
                         QStringLiteral("||CITY==Köln)");
    FData.SetField(QStringLiteral("GUEST_FILTER"), text);
    FFrame->SetDataSet(&FData);
    EXPECT_EQ(field->GetData(), text);
    // Loading a value must not count as an edit, even though it fills the same row controls a user
    // would change.
    EXPECT_FALSE(FFrame->IsModified());

    // A change in a row reaches the working copy.
    TConditionFrame* row = grid->Row(0);
    row->CondChoiceCombo->setFocus();
    // Up moves the combo box from Vegan to the entry before it, Vegetarian. Only the start of the
    // text is compared because the other two rows follow it.
    QTest::keyClick(row->CondChoiceCombo, Qt::Key_Up);
    EXPECT_TRUE(Local("GUEST_FILTER").startsWith(QStringLiteral("&&%MENUE/Vegetarian")));
    EXPECT_TRUE(FFrame->IsModified());
}

TEST_F(GridFieldsTest, ARenderAreaPaintsThroughTheHostsProcedure) {
    const QString form = QStringLiteral(
        "<form><PAGE id=\"P\"><field id=\"PREVIEW\" type=\"RENDERAREA\" width=\"80\" height=\"10\"/>"
        "<field id=\"TITLE\" update-field=\"PREVIEW\" width=\"80\"/></PAGE></form>");
    WriteForm(QStringLiteral("AREA_EN.xml"), form.toUtf8());
    QWidget window;
    // Declared after its parent window so that it is destroyed first. The other way round, the
    // window would delete a frame that lives on the stack.
    TdynamicFrame frame(&window);
    int paints = 0;
    QString seen;
    // Set before the form is loaded and built. The frame passes a field id and an empty slot; for
    // ids other than PREVIEW the slot is left as it came.
    frame.SetOnGetRenderProc([&](const QString& id, TRenderAreaPaintEvent& proc) {
        if (id != QLatin1String("PREVIEW")) return;
        proc = [&](QWidget* sender, QPainter&, const QRect& page) {
            ++paints;
            // Reads the value through the area's own dataset, so seen shows what the painter has
            // at hand at that moment. The cast relies on the sender being the render area.
            seen = static_cast<TRenderArea*>(sender)->GetFormDataset()->GetField(QStringLiteral("TITLE"));
            EXPECT_EQ(page, QRect(0, 0, sender->width(), sender->height()));
        };
    });
    frame.LoadForm2(QStringLiteral("AREA"));
    frame.BuildForm();
    frame.FitSize();
    TGenericDataSet data;
    data.SetField(QStringLiteral("TITLE"), QStringLiteral("Gala"));
    frame.SetDataSet(&data);
    auto* area = dynamic_cast<TFormField_RenderArea*>(frame.GetField(QStringLiteral("PREVIEW")));
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->RenderArea()->height(), 20);
    EXPECT_EQ(area->CalcSize().height(), 10) << "the form reserves the height it was given";
    EXPECT_EQ(area->BackgroundColor(), QColor(Qt::black)) << "no colour given";
    window.resize(300, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Painting happens in the event loop, so the test waits for it instead of checking the counter
    // right after show().
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints > 0; }));
    EXPECT_EQ(seen, QStringLiteral("Gala"));
    // Taken after the first paint, so that the wait below needs a further one. TITLE names PREVIEW
    // as its update-field, so typing there triggers it.
    const int before = paints;
    QTest::keyClicks(frame.GetField(QStringLiteral("TITLE"))->GetWinControl(), QStringLiteral("!"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return paints > before; })) << "the preview follows the values";
    EXPECT_EQ(seen, QStringLiteral("Gala!"));
}

TEST_F(GridFieldsTest, HostileListAndGridDefinitionsAreReadSafely) {
    const QString form = QStringLiteral(
        "<form><field id=\"A,B\" type=\"LISTVIEW\" description=\"x\" column-width=\"-5,wide\" width=\"200\" height=\"80\"/>"
        "<field id=\"G\" type=\"GRID\" description=\"x\" width=\"200\" height=\"80\"/><column id=\"C1\"/>"
        "<field id=\"R\" type=\"RENDERAREA\" description=\"x\" background-color=\"no colour\" width=\"20\" height=\"20\"/></form>");
    WriteForm(QStringLiteral("HOSTILE_LISTS_EN.xml"), form.toUtf8());
    TdynamicFrame frame;
    frame.LoadForm2(QStringLiteral("HOSTILE_LISTS"));
    frame.BuildForm();
    auto* view = dynamic_cast<TFormField_ListView*>(frame.GetField(QStringLiteral("A,B")));
    ASSERT_NE(view, nullptr);
    // The id "A,B" gives two columns. Neither -5 nor "wide" is a usable width, so both columns end
    // up at 100, and the log holds two lines naming the field.
    EXPECT_EQ(view->ListView()->columnWidth(0), 100);
    EXPECT_EQ(view->ListView()->columnWidth(1), 100);
    EXPECT_EQ(LogLinesWith(QStringLiteral("A,B")), 2);
    // An unreadable colour gives white, while a form without the attribute gives black, as the
    // render area test above expects.
    EXPECT_EQ(dynamic_cast<TFormField_RenderArea*>(frame.GetField(QStringLiteral("R")))->BackgroundColor(),
              QColor(Qt::white));

    QStringList items;
    for (int i = 0; i < 10000; ++i) items << QString::number(i);
    TGenericDataSet data;
    data.SetField(QStringLiteral("C1"), items.join(u','));
    frame.SetDataSet(&data);
    auto* grid = dynamic_cast<TFormField_Grid*>(frame.GetField(QStringLiteral("G")));
    EXPECT_EQ(grid->GridFrame()->StringGrid1->rowCount(), 10000);
    EXPECT_EQ(grid->GridFrame()->CellText(0, 9999), QStringLiteral("9999"));
}

// Presses a button of the modal dialog as soon as it shows.
void PressWhenShown(const char* button) {
    // Call this before opening the dialog, because the opening call blocks. The zero timer waits
    // in the queue and fires once the dialog's own event loop runs.
    QTimer::singleShot(0, [button] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        QPushButton* b = nullptr;
        // The ampersand that marks a shortcut letter is removed first, so "&OK" matches "OK".
        for (QPushButton* candidate : dialog->findChildren<QPushButton*>())
            if (candidate->text().remove(u'&') == QLatin1String(button)) b = candidate;
        // Without a matching button the dialog is closed by hand; otherwise its event loop would
        // keep the test hanging.
        if (!b) {
            ADD_FAILURE() << "no button " << button;
            dialog->done(0);
            return;
        }
        QTest::mouseClick(b, Qt::LeftButton);
    });
}

TEST_F(GridFieldsTest, FieldSelectionAnswersOkOrCancelAndKeepsTheListUnlessConfirmed) {
    // QFile::copy does not overwrite, so the ASSERT also fails when the target already exists.
    for (const char* name : {"FIELDSEL_EN.xml", "FIELDSEL_DE.xml"})
        ASSERT_TRUE(QFile::copy(test::SourceDir() + QStringLiteral("/config/forms/") + QLatin1String(name),
                                Config(QStringLiteral("forms/") + QLatin1String(name))));
    const QString columns = QStringLiteral("NAME:1:120:1,FIRSTNAME:1:100:1,CITY:0:80:1");
    QString list = columns;
    PressWhenShown("Cancel");
    EXPECT_EQ(SelectFieldsDialog(list, QString()), 2);
    EXPECT_EQ(list, columns);
    PressWhenShown("OK");
    // Confirming without a change gives back the same list, and the text passed for NAME does not
    // get into it.
    EXPECT_EQ(SelectFieldsDialog(list, QStringLiteral("NAME=Surname")), 1);
    EXPECT_EQ(list, columns);
}

// The fixture form in both languages with a list's context menu open over it, a condition grid
// holding an OR group, and the grid's row dialog.
TEST_F(GridFieldsTest, ReviewPictures) {
    QDir().mkpath(test::ArtifactDir() + "/forms");
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        FData.SetField(QStringLiteral("REPORT_COLUMNS"), QStringLiteral("NAME,FIRSTNAME,TABLEID"));
        FData.SetField(QStringLiteral("REPORT_WIDTHS"), QStringLiteral("160,120,60"));
        FData.SetField(QStringLiteral("REPORT_SORT"), QStringLiteral("TABLEID,NAME"));
        FData.SetField(QStringLiteral("GROUP_BY"), QStringLiteral("CITY"));
        FData.SetField(QStringLiteral("GUEST_FILTER"),
                       QStringLiteral("&&%MENUE/Vegan") + kRowBar + QStringLiteral("&&(CITY==Bonn") + kRowBar +
                           QStringLiteral("||CITY==Berlin") + kRowBar + QStringLiteral("||CITY=%K)"));
        FData.SetField(QStringLiteral("SERVER_EVENTS"),
                       QStringLiteral("[{\"EVENT_NAME\":\"Summer gala\",\"EVENT_DATE\":\"2026-07-18\"},"
                                      "{\"EVENT_NAME\":\"Board dinner\",\"EVENT_DATE\":\"2026-09-03\"}]"));
        FData.SetField(QStringLiteral("MENU_CHOICE"), QStringLiteral("Standard,Vegetarian,Vegan"));
        FData.SetField(QStringLiteral("MENU_COUNT"), QStringLiteral("84,12,5"));
        // Three entries, the first and last empty, so just the second menu carries a note.
        FData.SetField(QStringLiteral("MENU_NOTE"), QStringLiteral(",\"no nuts\","));
        FFrame.reset();
        // The values are set before this call, which binds FData, so the new form opens filled.
        Build();
        FFrame->SetOnGetRenderProc(nullptr);

        auto* sort = Field<TFormField_ListBox>("REPORT_SORT");
        ClickRow(sort->ListBox(), 1);
        RightClick(sort->ListBox(), RowPoint(sort->ListBox(), 1));
        QMenu* menu = sort->ActionModule()->PopupMenu1();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        // The menu is a top-level window and missing from a grab of FWindow. Its offset comes from
        // the difference of the two global origins.
        const QPoint offset = menu->mapToGlobal(QPoint()) - FWindow->mapToGlobal(QPoint());
        // Large enough for both: with a window 400 wide and a menu 120 wide at x 350, the picture
        // is 470 wide.
        QImage picture(std::max(FWindow->width(), offset.x() + menu->width()),
                       std::max(FWindow->height(), offset.y() + menu->height()), QImage::Format_ARGB32);
        // A new QImage has undefined pixels, and the area beside the window or menu would show
        // them.
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, FWindow->grab());
        painter.drawPixmap(offset, menu->grab());
        painter.end();
        menu->hide();
        const QString path = QStringLiteral("%1/forms/list_fields_%2.png").arg(test::ArtifactDir(), QLatin1String(lang));
        EXPECT_TRUE(picture.save(path)) << path.toStdString();

        // The second entry of each MENU_ column, as a double click on that row would pass it.
        // Declared before the dialog so that it outlives it.
        TGenericDataSet row;
        row.SetField(QStringLiteral("MENU_CHOICE"), QStringLiteral("Vegetarian"));
        row.SetField(QStringLiteral("MENU_COUNT"), QStringLiteral("12"));
        row.SetField(QStringLiteral("MENU_NOTE"), QStringLiteral("no nuts"));
        TDynamicPromptForm dialog;
        dialog.BuildFrame(QStringLiteral("MENU_ROW"));
        dialog.BindDataSet(&row);
        // show() rather than a modal call, so the test keeps control and can grab the dialog.
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QString rowpath = QStringLiteral("%1/forms/grid_row_dialog_%2.png").arg(test::ArtifactDir(), QLatin1String(lang));
        EXPECT_TRUE(dialog.grab().save(rowpath));
    }
}

} // namespace
} // namespace qv
