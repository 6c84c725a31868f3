#include "dynforms/condition_grid.h"

#include "controls/small_controls.h"
#include "dynforms/form_fixture.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

const QString kBar(kConditionSeparator);

QString Joined(const QStringList& pieces) {
    return pieces.join(kBar);
}

class ConditionGridTest : public test::FormFolderTest {
protected:
    void SetUp() override {
        test::FormFolderTest::SetUp();
        FWindow = std::make_unique<QWidget>();
        FGrid = new TConditionGrid(FWindow.get(), 5);
        FGrid->AddField(QStringLiteral("Name"), std::make_unique<TFieldData>(QStringLiteral("NAME")))
            ->SetTitle(QStringLiteral("Name"));
        FGrid->AddField(QStringLiteral("City"), std::make_unique<TFieldData>(QStringLiteral("CITY")))
            ->SetTitle(QStringLiteral("City"));
        TFieldData* menu = FGrid->AddField(QStringLiteral("Menu"), std::make_unique<TFieldData>(QStringLiteral("%MENUE")));
        menu->SetTitle(QStringLiteral("Menu"));
        menu->AddChoice(QStringLiteral("Standard|Standard"));
        menu->AddChoice(QStringLiteral("Vegan|Vegan"));
        FGrid->AddRow();
        FGrid->SetOnChange([this](TConditionFrame*) { ++FChanges; });
        FSink = new QLineEdit(FWindow.get());
        FSink->move(0, FGrid->height() + 4);
        FWindow->resize(620, FGrid->height() + 30);
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    void TearDown() override {
        FWindow.reset();
        test::FormFolderTest::TearDown();
    }
    QStringList Joins() const {
        QStringList joins;
        for (int i = 0; i < FGrid->RowCount(); ++i) joins << FGrid->GetBoolOp(i);
        return joins;
    }
    // Steps a closed combo box by the arrow keys, as a user does.
    static void Step(QComboBox* combo, int steps) {
        combo->setFocus();
        for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(combo, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }

    std::unique_ptr<QWidget> FWindow;
    TConditionGrid* FGrid = nullptr;
    QLineEdit* FSink = nullptr;
    int FChanges = 0;
};

TEST_F(ConditionGridTest, AClearedGridWritesTheJoinOfItsEmptyRowAndReadsItBack) {
    FGrid->SetConditions(QString());
    EXPECT_EQ(FGrid->GetControlData(), QStringLiteral("&&"));
    FGrid->SetConditions(QStringLiteral("&&"));
    EXPECT_EQ(FGrid->GetControlData(), QStringLiteral("&&"));
    EXPECT_EQ(FGrid->Row(0)->BoolOp(), QStringLiteral("AND"));
    EXPECT_FALSE(FGrid->Row(0)->HasField());
    EXPECT_EQ(FChanges, 0) << "reading a text reports no change";
}

TEST_F(ConditionGridTest, TextsReadBackWithTheirJoinsOperatorsAndChoices) {
    struct TCase {
        QString text;
        QStringList joins;
    };
    // In growing length, so that every text fills all rows of the grid.
    const TCase cases[] = {
        // Unknown field names stay as they were.
        {Joined({"&&SHOE_SIZE>=42"}), {"AND"}},
        // A group that opens in the first row.
        {Joined({"(CITY==Berlin", "||CITY==Paris", "||CITY==Rome)"}), {"AND(", "OR", "OR)"}},
        // A group in later rows.
        {Joined({"&&NAME==Smith", "&&(CITY==Berlin", "||CITY!=Paris", "||CITY=*Rome)"}), {"AND", "AND(", "OR", "OR)"}},
        // Every operator, the read-only IN and a choice row.
        {Joined({"&&NAME<A", "&&NAME<=B", "&&NAME>C", "&&NAME>=D", "&&NAME!=*E", "&&NAME=%F",
                 "&&CITY*=Bonn,K\u00f6ln", "&&%MENUE/Vegan"}),
         {"AND", "AND", "AND", "AND", "AND", "AND", "AND", "AND"}},
    };
    for (const TCase& c : cases) {
        FGrid->SetConditions(c.text);
        EXPECT_EQ(FGrid->GetControlData(), c.text);
        EXPECT_EQ(Joins().mid(0, c.joins.size()), c.joins) << c.text.toStdString();
    }
    // The choice row shows its choice in place of operator and value.
    TConditionFrame* choice = FGrid->Row(7);
    EXPECT_TRUE(choice->CondChoiceCombo->isVisibleTo(choice));
    EXPECT_FALSE(choice->OpCombo->isVisibleTo(choice));
    EXPECT_FALSE(choice->ContentEdit->isVisibleTo(choice));
    EXPECT_EQ(choice->CondChoiceCombo->currentText(), QStringLiteral("Vegan"));
    EXPECT_EQ(FGrid->Row(6)->Op(), QStringLiteral("IN"));
    EXPECT_EQ(FGrid->Row(6)->OpCombo->currentIndex(), -1) << "IN is not offered";
}

TEST_F(ConditionGridTest, ColonsSplitRowsOnlyWhereAJoinFollows) {
    // Texts from before "│" separate rows with ":"; a time in a value is no separator.
    FGrid->SetConditions(QStringLiteral("&&START==18:30"));
    EXPECT_EQ(FGrid->Row(0)->Contents(), QStringLiteral("18:30"));
    EXPECT_EQ(FGrid->GetControlData(), QStringLiteral("&&START==18:30"));
    FGrid->SetConditions(QStringLiteral("&&NAME==A:||CITY==B:&&START==9:15"));
    EXPECT_EQ(FGrid->GetControlData(), Joined({"&&NAME==A", "||CITY==B", "&&START==9:15"}));
}

TEST_F(ConditionGridTest, ChoosingAFieldAddsARowThatJoinsWithAndAndKeepsItsCondition) {
    TConditionFrame* row = FGrid->Row(0);
    Step(row->FieldCombo, 1);
    ASSERT_EQ(row->FieldName(), QStringLiteral("NAME"));
    EXPECT_EQ(row->Op(), QStringLiteral("EQUALS"));
    ASSERT_EQ(FGrid->RowCount(), 2);
    EXPECT_EQ(FGrid->Row(1)->BoolOp(), QStringLiteral("AND"));
    EXPECT_TRUE(FGrid->Row(1)->isVisible());

    row->ContentEdit->setFocus();
    QTest::keyClicks(row->ContentEdit, QStringLiteral("Smith"));
    FSink->setFocus();
    // The second row takes a field and a value of its own.
    TConditionFrame* second = FGrid->Row(1);
    Step(second->FieldCombo, 2);
    second->ContentEdit->setFocus();
    QTest::keyClicks(second->ContentEdit, QStringLiteral("Bonn"));
    FSink->setFocus();
    const QString text = FGrid->GetControlData();
    EXPECT_EQ(text, Joined({"&&NAME==Smith", "&&CITY==Bonn", "&&"}));
    EXPECT_GE(FChanges, 4);

    FGrid->SetConditions(text);
    EXPECT_EQ(FGrid->Row(1)->FieldName(), QStringLiteral("CITY"));
    EXPECT_EQ(FGrid->Row(1)->Contents(), QStringLiteral("Bonn"));

    // Delete in the field list clears the field, its operator and its value.
    second->FieldCombo->setFocus();
    QTest::keyClick(second->FieldCombo, Qt::Key_Delete);
    EXPECT_FALSE(second->HasField());
    EXPECT_TRUE(second->Op().isEmpty());
    EXPECT_TRUE(second->Contents().isEmpty());
}

TEST_F(ConditionGridTest, ChangingAJoinNormalisesTheRowsBelow) {
    FGrid->SetConditions(Joined({"&&NAME==A", "&&CITY==B", "&&CITY==C"}));
    // The first row's list offers its own wording.
    EXPECT_EQ(FGrid->Row(0)->BoolOpCombo->itemText(0), QStringLiteral("AND_FIRST"));
    Step(FGrid->Row(0)->BoolOpCombo, 1);
    EXPECT_EQ(Joins(), (QStringList{"AND(", "OR)", "AND"}));
    EXPECT_EQ(FGrid->GetControlData(), Joined({"(NAME==A", "||CITY==B)", "&&CITY==C"}));

    // Row 2 continues the group instead of closing it; row 3 then closes it.
    TConditionFrame* second = FGrid->Row(1);
    EXPECT_EQ(second->BoolOpCombo->count(), 2);
    Step(second->BoolOpCombo, -1);
    EXPECT_EQ(second->BoolOp(), QStringLiteral("OR"));
    EXPECT_EQ(Joins().mid(0, 3), (QStringList{"AND(", "OR", "OR)"}));
    const QString group = FGrid->GetControlData();
    EXPECT_TRUE(group.startsWith(Joined({"(NAME==A", "||CITY==B", "||CITY==C)"}))) << group.toStdString();
}

TEST_F(ConditionGridTest, HostileTextsKeepTheGridWhole) {
    QStringList many;
    for (int i = 0; i < 1000; ++i) many << QStringLiteral("&&NAME==%1").arg(i);
    FGrid->SetConditions(Joined(many));
    EXPECT_EQ(FGrid->RowCount(), 1000);
    EXPECT_EQ(FGrid->GetControlData(), Joined(many));

    // A group never closed stays open; the rows past the text are cleared.
    FGrid->SetConditions(Joined({"&&(NAME==A", "||CITY==B"}));
    EXPECT_EQ(FGrid->RowCount(), 1000);
    EXPECT_EQ(Joins().mid(0, 3), (QStringList{"AND(", "OR", "AND"}));
    EXPECT_TRUE(FGrid->GetControlData().startsWith(Joined({"(NAME==A", "||CITY==B", "&&"})));
    // A value with "│" falls apart into a row without a join, which writes nothing.
    FGrid->SetConditions(QStringLiteral("&&NAME==a") + kBar + QStringLiteral("b"));
    EXPECT_EQ(FGrid->Row(1)->BoolOp(), QString());
    EXPECT_FALSE(FGrid->Row(1)->HasField());
}

} // namespace
} // namespace qv
