// The field selection box (FIELDSEL) and the transfer buttons (TRANSFER) in a form of their own.

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_import.h"
#include "dynforms/form_field_lists.h"
#include "dynforms/form_fixture.h"
#include "exchange/ui/field_sel_list_box.h"
#include "exchange/ui/transfer_buttons.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace qv {
namespace {

class FieldFramesTest : public test::FormFolderTest {
protected:
    void SetUp() override {
        FormFolderTest::SetUp();
        test::WriteFile(Config(QStringLiteral("qvlang_EN.ini")),
                  "[DATA_TEXT]\nNAME=Name\nFIRSTNAME=First name\nCITY=City\nSURNAME=Surname\n");
        WriteForm(QStringLiteral("FRAMES_EN.xml"),
                  R"(<form caption="Frames"><PAGE id="P">)"
                  R"(<field id="COLUMNS" type="FIELDSEL" width="300" height="200" fieldmap="COLMAP"/><br/>)"
                  R"(<field id="SOURCE" type="LISTBOX" choice-set="FIELDS" multiselect="true" width="120" height="100"/>)"
                  R"(<field id="MOVE" type="TRANSFER" left-field="SOURCE" right-field="CHOSEN" width="40"/>)"
                  R"(<field id="CHOSEN" type="LISTVIEW" operations="remove" multiselect="true" width="160" height="100"/><br/>)"
                  R"(</PAGE></form>)");
        SetLanguage(QStringLiteral("EN"));
        FServices.ValueSets.insert(QStringLiteral("Value Sets/FIELDS"), QStringLiteral("NAME,CITY,FIRSTNAME"));
        FWindow = std::make_unique<QWidget>();
        FFrame = new TdynamicFrame(FWindow.get());
        FFrame->LoadForm2(QStringLiteral("FRAMES"));
        FFrame->BuildForm();
        FFrame->FitSize();
        FWindow->resize(FFrame->size());
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    void TearDown() override {
        FWindow.reset();
        FormFolderTest::TearDown();
    }
    TFieldSelListBox* Box() const {
        auto* field = dynamic_cast<TFormField_FieldSel*>(FFrame->GetField(QStringLiteral("COLUMNS")));
        return field ? field->Box() : nullptr;
    }
    static void ClickRow(QAbstractItemView* view, int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods,
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    static void Press(TFieldSelListBox* box, const char* action) {
        auto* button = box->findChild<QToolButton*>(QLatin1String(action));
        ASSERT_NE(button, nullptr) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QStringList Rows(QListWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) rows.append(list->item(i)->text());
        return rows;
    }

    std::unique_ptr<QWidget> FWindow;
    TdynamicFrame* FFrame = nullptr;
    TGenericDataSet FData;
};

TEST_F(FieldFramesTest, TheSelectionBoxOrdersShowsHidesAndSizesFieldsForItsForm) {
    FData.SetField(QStringLiteral("COLUMNS"), QStringLiteral("NAME:1:120,FIRSTNAME:1:100,CITY:0:80:0,EMAIL:1:90"));
    FFrame->SetDataSet(&FData);
    TFieldSelListBox* box = Box();
    ASSERT_NE(box, nullptr);
    QListWidget* list = box->CheckListBox1;
    EXPECT_EQ(Rows(list), (QStringList{"Name", "First name", "City", "EMAIL"}));
    EXPECT_FALSE(list->item(2)->flags() & Qt::ItemIsEnabled);

    // An enabled line moves down past the disabled one; moving up needs both lines enabled.
    ClickRow(list, 1);
    EXPECT_EQ(box->WidthEdit->value(), 100);
    EXPECT_FALSE(box->ShowFieldAction->isEnabled());
    Press(box, "FIELDSEL_MOVEDOWN");
    EXPECT_EQ(Rows(list), (QStringList{"Name", "City", "First name", "EMAIL"}));
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_FALSE(box->MoveUpAction->isEnabled());
    Press(box, "FIELDSEL_HIDEFIELD");
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    box->WidthEdit->setFocus();
    box->WidthEdit->selectAll();
    QTest::keyClicks(box->WidthEdit, QStringLiteral("150"));
    // The form's record has the box's list after every change.
    const QString expected = QStringLiteral("NAME:1:120,CITY:0:80:0,FIRSTNAME:0:150,EMAIL:1:90");
    EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("COLUMNS")), expected);

    // Its own value handed back (in other letter case) leaves the selection alone; a new one
    // rebuilds the list.
    box->SetFields(expected.toLower());
    EXPECT_EQ(list->currentRow(), 2);
    box->SetFields(QStringLiteral("CITY:1:80"));
    EXPECT_EQ(Rows(list), QStringList{"City"});
    EXPECT_EQ(list->currentRow(), -1);

    // With a mapping, mapped fields show the program field they fill; the others their id.
    FData.SetField(QStringLiteral("COLUMNS"), QStringLiteral("Nachname:1:100,Ort:1:100"));
    FData.SetField(QStringLiteral("COLMAP"), QStringLiteral("SURNAME=Nachname"));
    FFrame->SetDataSet(&FData);
    EXPECT_EQ(Rows(list), (QStringList{"Surname", "Ort"}));
    EXPECT_EQ(list->item(0)->foreground().color(), QColor(Qt::blue));
}

TEST_F(FieldFramesTest, TransferButtonsMoveSelectedEntriesIntoTheListViewAndBack) {
    FFrame->SetDataSet(&FData);
    auto* field = dynamic_cast<TFormField_TransferButtons*>(FFrame->GetField(QStringLiteral("MOVE")));
    ASSERT_NE(field, nullptr);
    TTransferButtonFrame* buttons = field->Buttons();
    auto* source = dynamic_cast<TFormField_ListBox*>(FFrame->GetField(QStringLiteral("SOURCE")));
    auto* chosen = dynamic_cast<TFormField_ListView*>(FFrame->GetField(QStringLiteral("CHOSEN")));
    ASSERT_TRUE(buttons && source && chosen);
    EXPECT_FALSE(buttons->RightButton->isEnabled());
    EXPECT_FALSE(buttons->LeftButton->isEnabled());

    ClickRow(source->ListBox(), 0);
    ClickRow(source->ListBox(), 2, Qt::ControlModifier);
    ASSERT_TRUE(buttons->RightButton->isEnabled());
    QTest::mouseClick(buttons->RightButton, Qt::LeftButton);
    EXPECT_EQ(chosen->RowCount(), 2);

    ClickRow(chosen->ListView(), 0);
    ASSERT_TRUE(buttons->LeftButton->isEnabled());
    QTest::mouseClick(buttons->LeftButton, Qt::LeftButton);
    EXPECT_EQ(chosen->RowCount(), 1);
    EXPECT_FALSE(buttons->LeftButton->isEnabled());
}

} // namespace
} // namespace qv
