// The card designer in the running program: Window > Card Designer shows and hides it, and the
// report settings open it on the chosen card layout while they stay open.

#include "cards/card_config.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "common/test_support.h"
#include "eventdata/generic_data_set.h"
#include "program_folders.h"
#include "reports/report_list.h"
#include "reports/ui/report_form.h"
#include "dynforms/dynamic_frame.h"
#include "shell/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

class CardDesignerProgram : public test::ProgramFolders {
protected:
    void SetUp() override {
        ProgramFolders::SetUp();
        SetLanguage(QStringLiteral("EN"));
        Form = std::make_unique<TQVMainForm>();
        Form->resize(1200, 800);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    void TearDown() override {
        FreeCardDesigner();
        Form.reset();
        ProgramCards().Layouts().TakeAll();
        ProgramCards().Formats().TakeAll();
        ProgramFolders::TearDown();
    }
    std::unique_ptr<TQVMainForm> Form;
};

TEST_F(CardDesignerProgram, WindowMenuShowsAndHidesTheDesigner) {
    QAction* window = Form->WindowServices()->FindAction(QStringLiteral("WINDOW_CARDDESIGNER"));
    ASSERT_NE(window, nullptr);
    Form->WindowServices()->UpdateActions();
    ASSERT_TRUE(window->isEnabled());
    EXPECT_FALSE(window->isChecked());
    window->trigger();
    TFormCardDesigner* designer = CardDesignerWindow(false);
    ASSERT_NE(designer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(designer));
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(window->isChecked());
    // It opens on the default layout of the program's cards.
    ASSERT_NE(designer->SelCardLayout(), nullptr);
    EXPECT_EQ(designer->SelCardLayout()->Name(), QStringLiteral("Place card"));
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Card Designer"));
    window->trigger();
    EXPECT_FALSE(designer->isVisible());
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(window->isChecked());
    // Closing keeps the window and the design, with no layout chosen.
    EXPECT_EQ(CardDesignerWindow(false), designer);
    EXPECT_EQ(designer->SelCardLayout(), nullptr);
}

TEST_F(CardDesignerProgram, ReportSettingsOpenTheDesignerOnTheChosenLayout) {
    TQV_Report report(QUuid::createUuid(), QString(), QStringLiteral("Place cards"));
    // A report that names a layout this installation does not have.
    report.FReportData->SetField(QStringLiteral("RPT_CARDLAYOUT_SEL"), QStringLiteral("Nobody's card"));
    TReportForm1 dialog(Form.get());
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        auto* button = dialog.findChild<QAbstractButton*>(QStringLiteral("EDIT_CARDLAYOUT"));
        auto* layouts = dialog.findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL"));
        ASSERT_TRUE(button && layouts);
        // A name no layout has opens nothing.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        EXPECT_EQ(CardDesignerWindow(false), nullptr);
        // The layout picked from the list opens (the name kept from the report stands last,
        // marked as not in the list).
        EXPECT_EQ(layouts->currentIndex(), layouts->count() - 1);
        layouts->setFocus();
        QTest::keyClick(layouts, Qt::Key_Home);
        while (layouts->currentText() != QStringLiteral("Tent card") && layouts->currentIndex() < layouts->count() - 1)
            QTest::keyClick(layouts, Qt::Key_Down);
        ASSERT_EQ(layouts->currentText(), QStringLiteral("Tent card"));
        button->click();
        TFormCardDesigner* designer = CardDesignerWindow(false);
        EXPECT_TRUE(designer && designer->isVisible());
        if (designer) {
            EXPECT_EQ(designer->SelCardLayout(), ProgramCards().Layouts().FindItemByName(QStringLiteral("Tent card")));
            // Usable while the settings are open.
            EXPECT_EQ(designer->windowModality(), Qt::ApplicationModal);
            EXPECT_FALSE(designer->testAttribute(Qt::WA_Disabled));
            designer->close();
        }
        ran = true;
        dialog.reject();
    });
    dialog.ShowReportConfigForm(&report);
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace qv
