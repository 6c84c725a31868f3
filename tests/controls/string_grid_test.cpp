// The string grid: header-click sorting (the last row stays), hover, column sizing, and its
// cell editors driven by typed keys and clicks as a user drives them.

#include "controls/grid_cell_editors.h"
#include "controls/string_grid.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A shown grid of one key column and two data columns; the last row is an entry row.
struct GridFixture {
    QWidget window;
    TQVStringGrid* grid = new TQVStringGrid(&window);
    GridFixture(const QStringList& col1, const QStringList& col2 = {}) {
        grid->SetColCount(3);
        grid->SetRowCount(int(col1.size()) + 2);
        grid->SetCells(1, 0, QStringLiteral("A"));
        grid->SetCells(2, 0, QStringLiteral("B"));
        for (int i = 0; i < col1.size(); ++i) {
            grid->SetCells(0, i + 1, QString::number(i + 1));
            grid->SetCells(1, i + 1, col1[i]);
            grid->SetCells(2, i + 1, i < col2.size() ? col2[i] : QString());
            grid->SetObjects(0, i + 1, reinterpret_cast<void*>(quintptr(i + 1)));
        }
        grid->SetCells(1, grid->RowCount() - 1, QStringLiteral("entry"));
        grid->SetColWidths(1, 100);
        grid->SetColWidths(2, 100);
        grid->setGeometry(0, 0, 300, 200);
        window.resize(300, 200);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        grid->setFocus();
    }
    QStringList Column(int col) const {
        QStringList texts;
        for (int r = 1; r < grid->RowCount(); ++r) texts.append(grid->Cells(col, r));
        return texts;
    }
    QPoint HeaderPoint(int col, int dx = 0) const {
        QHeaderView* header = grid->GridHeader();
        return {header->sectionViewportPosition(col - 1) + header->sectionSize(col - 1) / 2 + dx, header->height() / 2};
    }
    QWidget* HeaderPort() const { return grid->GridHeader()->viewport(); }
    QPoint CellPoint(int col, int row) const { return grid->CellRect(col, row).center(); }
};

TEST(StringGrid, HeaderClicksSortWholeRowsAndKeepTheLastRow) {
    GridFixture f({QStringLiteral("b"), QString(), QStringLiteral("a"), QStringLiteral("c")},
                  {QStringLiteral("B"), QStringLiteral("-"), QStringLiteral("A"), QStringLiteral("C")});
    QList<int> orders = {1, -1, 0};
    int asked = 0;
    f.grid->OnGetSortOrder = [&](TQVStringGrid*, int col, TSortOrder& order) {
        EXPECT_EQ(col, 1);
        order = orders[asked++ % 3];
    };
    QTest::mouseClick(f.HeaderPort(), Qt::LeftButton, {}, f.HeaderPoint(1));
    EXPECT_EQ(f.Column(1), QStringList({"a", "b", "c", "", "entry"}));
    EXPECT_EQ(f.Column(2), QStringList({"A", "B", "C", "-", ""})); // rows move whole
    EXPECT_EQ(f.Column(0), QStringList({"3", "1", "4", "2", ""}));
    EXPECT_EQ(f.grid->Objects(0, 1), reinterpret_cast<void*>(quintptr(3)));
    QTest::mouseClick(f.HeaderPort(), Qt::LeftButton, {}, f.HeaderPoint(1));
    EXPECT_EQ(f.Column(1), QStringList({"", "c", "b", "a", "entry"}));
    // Order 0 without a handler of its own: by the numbers of the key column.
    QTest::mouseClick(f.HeaderPort(), Qt::LeftButton, {}, f.HeaderPoint(1));
    EXPECT_EQ(f.Column(0), QStringList({"1", "2", "3", "4", ""}));
    EXPECT_EQ(asked, 3);

    // Neither a right click, nor a click on the key column's corner, nor the release that ends
    // a resize sorts.
    QTest::mouseClick(f.HeaderPort(), Qt::RightButton, {}, f.HeaderPoint(1));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, QPoint(2, 2));
    const int edge = f.grid->GridHeader()->sectionSize(0) - 1;
    QTest::mousePress(f.HeaderPort(), Qt::LeftButton, {}, QPoint(edge, 10));
    QTest::mouseMove(f.HeaderPort(), QPoint(edge + 30, 10));
    QTest::mouseRelease(f.HeaderPort(), Qt::LeftButton, {}, QPoint(edge + 30, 10));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(f.grid->ColWidths(1), 130);
}

TEST(StringGrid, Comparisons) {
    GridFixture f({QStringLiteral("10"), QString(), QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("x")});
    const struct {
        int a, b, sign;
    } numbers[] = {{3, 1, -1}, {1, 3, 1}, {2, 1, 1}, {1, 2, -1}, {3, 4, -1}, {4, 3, 1}, {5, 2, -1}};
    for (const auto& c : numbers) {
        const int r = TQVStringGrid::CompareCellNumbers(*f.grid, 1, c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
    }
    // Equal numbers keep row order; an empty text goes after a filled one.
    EXPECT_LT(TQVStringGrid::CompareCellTexts(*f.grid, 1, 1, 2), 0);
    EXPECT_GT(TQVStringGrid::CompareCellTexts(*f.grid, 1, 2, 5), 0);
    f.grid->SortColumn(1, 1, &TQVStringGrid::CompareCellNumbers);
    EXPECT_EQ(f.Column(1), QStringList({"x", "9", "9", "10", "", "entry"}));
    EXPECT_EQ(f.Column(0), QStringList({"5", "3", "4", "1", "2", ""}));
}

TEST(StringGrid, HoverFollowsTheMouseAndSizingCanBeRefused) {
    GridFixture f({QStringLiteral("a"), QStringLiteral("b")});
    QTest::mouseMove(f.HeaderPort(), f.HeaderPoint(2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.grid->HeaderHoverColumn() == 2; }, 1000));
    EXPECT_TRUE(f.grid->HeaderTimerActive());
    // Into the data rows: the highlight goes at once.
    QTest::mouseMove(f.grid->viewport(), f.CellPoint(2, 1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.grid->HeaderHoverColumn() == -1; }, 1000));
    EXPECT_FALSE(f.grid->HeaderTimerActive());
    // Out through the top: the timer notices within its 50 ms.
    QTest::mouseMove(f.HeaderPort(), f.HeaderPoint(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.grid->HeaderHoverColumn() == 1; }, 1000));
    QCursor::setPos(f.grid->mapToGlobal(QPoint(10, -40)));
    EXPECT_TRUE(QTest::qWaitFor([&] { return f.grid->HeaderHoverColumn() == -1; }, 1000));

    // The window refuses sizing column 2; column 1 is sized and reported once.
    QList<int> sized;
    f.grid->OnCalcSizingState = [](TQVStringGrid*, int, int, TGridState& state, int& index) {
        if (index == 2) state = gsNormal;
    };
    f.grid->OnColumnSized = [&](TQVStringGrid*, int col) { sized.append(col); };
    auto drag = [&](int x) {
        QTest::mousePress(f.HeaderPort(), Qt::LeftButton, {}, QPoint(x, 10));
        QTest::mouseMove(f.HeaderPort(), QPoint(x + 20, 10));
        QTest::mouseRelease(f.HeaderPort(), Qt::LeftButton, {}, QPoint(x + 20, 10));
    };
    drag(199);
    EXPECT_EQ(f.grid->ColWidths(2), 100);
    drag(99);
    EXPECT_EQ(f.grid->ColWidths(1), 120);
    EXPECT_EQ(sized, QList<int>({1}));
}

// A grid whose column 1 has the given editor.
struct EditorFixture : GridFixture {
    EditorFixture(TMetaCellEditor* editor, const QStringList& col1) : GridFixture(col1) {
        grid->SetColumnEditor(1, editor);
        grid->SetCurrentCell(1, 1);
    }
};

TEST(StringGridEditors, ComboOpensOnALetterAndEnterPicksThenMovesDown) {
    TQVComboCellEditor combo(nullptr);
    combo.SetItems({{QStringLiteral("Apple"), {}}, {QStringLiteral("Melon"), {}}, {QStringLiteral("Fig"), {}}});
    EditorFixture f(&combo, {QStringLiteral("Apple"), QStringLiteral("Fig")});
    // A lower-case letter opens the list cell and selects by its capital.
    QTest::keyClick(f.grid, Qt::Key_M, Qt::NoModifier);
    ASSERT_TRUE(f.grid->EditorMode());
    ASSERT_NE(combo.Combo(), nullptr);
    EXPECT_EQ(combo.Combo()->currentText(), QStringLiteral("Melon"));
    // Enter in the open list picks and stays in the cell; a second Enter moves one row down.
    combo.Combo()->showPopup();
    QTest::keyClick(combo.Combo()->view(), Qt::Key_Down);
    QTest::keyClick(combo.Combo()->view(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !combo.Combo()->view()->isVisible(); }, 1000));
    EXPECT_TRUE(f.grid->EditorMode());
    EXPECT_EQ(combo.Combo()->currentText(), QStringLiteral("Fig"));
    EXPECT_EQ(f.grid->Row(), 1);
    QTest::keyClick(combo.Combo(), Qt::Key_Return);
    EXPECT_FALSE(f.grid->EditorMode());
    EXPECT_EQ(f.grid->Cells(1, 1), QStringLiteral("Fig"));
    EXPECT_EQ(f.grid->Row(), 2);
    // A cell text that is no item opens with none; Escape keeps the cell.
    f.grid->SetCells(1, 2, QStringLiteral("Kiwi"));
    QTest::keyClick(f.grid, Qt::Key_F2);
    ASSERT_TRUE(f.grid->EditorMode());
    EXPECT_EQ(combo.Combo()->currentIndex(), -1);
    QTest::keyClick(combo.Combo(), Qt::Key_Escape);
    EXPECT_EQ(f.grid->Cells(1, 2), QStringLiteral("Kiwi"));
}

TEST(StringGridEditors, NumericEditorTakesTheTypedDigitAndKeepsTheBounds) {
    TQVNumericCellEditor numeric(nullptr);
    numeric.SetMinValue(0);
    numeric.SetMaxValue(150);
    numeric.SetMaxDigits(3);
    numeric.SetDefaultText(QStringLiteral("18"));
    EditorFixture f(&numeric, {QStringLiteral("42"), QString()});
    QTest::keyClick(f.grid, Qt::Key_7);
    ASSERT_NE(numeric.NumericEdit(), nullptr);
    EXPECT_EQ(numeric.NumericEdit()->text(), QStringLiteral("7"));
    EXPECT_EQ(numeric.NumericEdit()->cursorPosition(), 1);
    // Letters are refused; a number over the maximum is cut to it and said, and the maximum
    // shown is stored by the next Enter.
    QTest::keyClicks(numeric.NumericEdit(), QStringLiteral("x99"));
    EXPECT_EQ(numeric.NumericEdit()->text(), QStringLiteral("799"));
    QTest::keyClick(numeric.NumericEdit(), Qt::Key_Return);
    ASSERT_NE(numeric.NumericEdit(), nullptr);
    EXPECT_EQ(numeric.NumericEdit()->text(), QStringLiteral("150"));
    const QLabel* hint = InputHintOf(numeric.NumericEdit());
    EXPECT_TRUE(hint && hint->isVisible() && hint->text().contains(QStringLiteral("799")));
    EXPECT_EQ(f.grid->Cells(1, 1), QStringLiteral("42"));
    QTest::keyClick(numeric.NumericEdit(), Qt::Key_Return);
    EXPECT_EQ(f.grid->Cells(1, 1), QStringLiteral("150"));
    // An empty cell opens with the default text, all selected.
    ASSERT_EQ(f.grid->Row(), 2);
    QTest::keyClick(f.grid, Qt::Key_F2);
    ASSERT_NE(numeric.NumericEdit(), nullptr);
    EXPECT_EQ(numeric.NumericEdit()->text(), QStringLiteral("18"));
    EXPECT_EQ(numeric.NumericEdit()->selectedText(), QStringLiteral("18"));
}

// "-5" typed into a number cell whose numbers start at 0 ("-" said at once): every way out of
// the cell refuses it as Enter does and says so, and the cell keeps its number. Enter and the
// commands' ending of the edit keep the edit open; a click into another cell or on a heading
// leaves it (and stored 5; the heading sorts).
TEST(StringGridEditors, ANumberThatLostItsSignIsRefusedByEveryWayOutOfTheCell) {
    enum TWay { Enter, Command, Heading, OtherCell };
    for (const TWay way : {Enter, Command, Heading, OtherCell}) {
        SCOPED_TRACE(int(way));
        TQVNumericCellEditor numeric(nullptr);
        numeric.SetMinValue(0);
        numeric.SetMaxValue(150);
        numeric.SetShowSpinEdit(true);
        EditorFixture f(&numeric, {QStringLiteral("42"), QStringLiteral("7")});
        QTest::keyClick(f.grid, Qt::Key_Minus);
        ASSERT_NE(numeric.NumericEdit(), nullptr);
        const QLabel* sign = InputHintOf(numeric.NumericEdit());
        EXPECT_TRUE(sign && sign->isVisible()) << "the \"-\" was dropped unsaid";
        QTest::keyClick(numeric.NumericEdit(), Qt::Key_5);
        switch (way) {
        case Enter:
            QTest::keyClick(numeric.NumericEdit(), Qt::Key_Return);
            break;
        case Command:
            EXPECT_FALSE(f.grid->FinishEdit());
            break;
        case Heading:
            QTest::mouseClick(f.HeaderPort(), Qt::LeftButton, {}, f.HeaderPoint(1));
            break;
        case OtherCell:
            QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.CellPoint(2, 2));
            break;
        }
        QApplication::processEvents();
        QStringList column = f.Column(1);
        column.sort();
        EXPECT_EQ(column, QStringList({"42", "7", "entry"}));
        EXPECT_EQ(f.grid->EditorMode(), way == Enter || way == Command);
        const QLabel* said = InputHintOf(f.grid->viewport());
        EXPECT_TRUE(said && said->isVisible() && said->text().contains(QStringLiteral("-5"))) << (said ? said->text().toStdString() : "");
    }
}

// A cell changed while its editor is open (a refresh from elsewhere) leaves what is typed as it
// is: text, caret, nothing selected (the editor was filled anew, the typing all selected).
// Escape then takes the typing back, without a word.
TEST(StringGridEditors, AnOpenEditorKeepsItsTypingWhenItsCellChanges) {
    TQVNumericCellEditor numeric(nullptr);
    EditorFixture f(&numeric, {QStringLiteral("42")});
    QTest::keyClick(f.grid, Qt::Key_4);
    QLineEdit* edit = numeric.NumericEdit();
    ASSERT_NE(edit, nullptr);
    f.grid->SetCells(1, 1, QStringLiteral("43"));
    EXPECT_EQ(edit->text(), QStringLiteral("4"));
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 1);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(f.grid->EditorMode());
    EXPECT_EQ(f.grid->Cells(1, 1), QStringLiteral("43"));
    const QLabel* said = InputHintOf(f.grid->viewport());
    EXPECT_FALSE(said && said->isVisible()) << said->text().toStdString();
}

TEST(StringGridEditors, CheckBoxAndPlainEdit) {
    TCheckBoxCellEditor check(nullptr);
    check.OnSetState = [&](TCheckBoxCellEditor* sender) {
        sender->SetState(sender->Grid()->Cells(sender->EditCol(), sender->EditRow()).isEmpty() ? Qt::Unchecked : Qt::Checked);
    };
    check.OnSetText = [](TCheckBoxCellEditor* sender, QString& value) {
        value = sender->State() == Qt::Checked ? QStringLiteral("1") : QString();
    };
    EditorFixture f(&check, {QString(), QStringLiteral("1")});
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.CellPoint(1, 1));
    EXPECT_EQ(f.grid->Cells(1, 1), QStringLiteral("1"));
    QTest::mouseClick(f.grid->viewport(), Qt::LeftButton, {}, f.CellPoint(1, 2));
    EXPECT_EQ(f.grid->Cells(1, 2), QString());
    f.grid->SetCurrentCell(1, 1);
    QTest::keyClick(f.grid, Qt::Key_Space);
    EXPECT_EQ(f.grid->Cells(1, 1), QString());

    // Pasted line breaks become blanks: cells are single-line.
    TEditCellEditor edit(nullptr);
    f.grid->SetColumnEditor(2, &edit);
    f.grid->SetCurrentCell(2, 1);
    QApplication::clipboard()->setText(QStringLiteral("first\nsecond\r\nthird"));
    QTest::keyClick(f.grid, Qt::Key_F2);
    ASSERT_NE(edit.Edit(), nullptr);
    edit.Edit()->selectAll();
    edit.Edit()->paste();
    QTest::keyClick(edit.Edit(), Qt::Key_Return);
    EXPECT_EQ(f.grid->Cells(2, 1), QStringLiteral("first second third"));
    // 100,000 pasted characters: the edit keeps what it can hold, the grid stays usable.
    QApplication::clipboard()->setText(QString(100000, u'x'));
    f.grid->SetCurrentCell(2, 1);
    QTest::keyClick(f.grid, Qt::Key_F2);
    ASSERT_NE(edit.Edit(), nullptr);
    edit.Edit()->paste();
    QTest::keyClick(edit.Edit(), Qt::Key_Return);
    EXPECT_EQ(f.grid->Cells(2, 1), QString(32767, u'x'));
    f.grid->SetCurrentCell(2, 1);
    // Tab ends the edit and moves to the next cell.
    f.grid->SetCurrentCell(2, 1);
    QTest::keyClick(f.grid, Qt::Key_Z);
    QTest::keyClick(edit.Edit(), Qt::Key_Tab);
    EXPECT_EQ(f.grid->Cells(2, 1), QStringLiteral("z"));
    EXPECT_FALSE(f.grid->EditorMode());
    EXPECT_EQ(f.grid->Row(), 2);
    EXPECT_EQ(f.grid->Col(), 1);
}

} // namespace
} // namespace qv
