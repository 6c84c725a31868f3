// The card designer in the running program: Window > Card Designer shows and hides it, the
// report settings open it on the chosen card layout while they stay open, its dialogs are its
// own, and a new text keeps its font by the family name.

#include "cards/card_config.h"
#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "cards/ui/card_format_dialog.h"
#include "cards/ui/card_text_input.h"
#include "cards/ui/card_view_control.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/generic_data_set.h"
#include "program_folders.h"
#include "reports/report_list.h"
#include "reports/ui/report_form.h"
#include "dynforms/dynamic_frame.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"
#include "shell/two_foundry_font.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QApplication>
#include <QTest>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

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
    // Window > Card Designer; the designer, shown and painted once (so that its view knows the
    // screen resolution), or null.
    TFormCardDesigner* OpenDesigner() const {
        if (!test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("Window"), QStringLiteral("Card Designer")})) return nullptr;
        TFormCardDesigner* designer = CardDesignerWindow(false);
        if (!designer || !QTest::qWaitForWindowExposed(designer)) return nullptr;
        designer->View()->grab();
        return designer;
    }
    // The text tool chosen on the designer's tool bar; false where it has no button for it.
    static bool ChooseTextTool(TFormCardDesigner* designer) {
        QWidget* textTool = test::ToolbarButton(designer, designer->FindAction(QStringLiteral("TOOL_TEXTOBJECT")));
        if (!textTool) return false;
        QTest::mouseClick(textTool, Qt::LeftButton);
        return true;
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
    test::TScriptedPrompts prompts;
    bool ran = false;
    QTimer::singleShot(0, [&] {
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        auto* button = dialog.findChild<QAbstractButton*>(QStringLiteral("EDIT_CARDLAYOUT"));
        auto* layouts = dialog.findChild<QComboBox*>(QStringLiteral("RPT_CARDLAYOUT_SEL"));
        ASSERT_TRUE(button && layouts);
        // A name no layout has opens nothing, and says so.
        ASSERT_TRUE(button->isEnabled());
        button->click();
        EXPECT_EQ(CardDesignerWindow(false), nullptr);
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("EDIT_CARDLAYOUT_UNKNOWN"));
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

// The designer stays in front through its own dialogs: each comes up as a dialog of the
// designer, so that the window system goes back to the designer when it closes, not to the
// main window behind it. (Offscreen there is no window system to stack the windows: the test
// reads whose dialog each one is while it is up.) The text dialog of a new text (the text tool,
// a click on the card), of the text opened again by a double click, and the card format dialog.
TEST_F(CardDesignerProgram, TheDesignersDialogsAreItsOwn) {
    TFormCardDesigner* designer = OpenDesigner();
    ASSERT_NE(designer, nullptr);
    TQV_CardViewControl* view = designer->View();
    const auto button = [designer](const char* action) {
        return test::ToolbarButton(designer, designer->FindAction(QLatin1String(action)));
    };
    // The owner window of the next modal dialog of type T, which step then closes.
    QStringList owners;
    const auto whenModal = [designer, &owners](const char* kind, std::function<void(QDialog*)> step) {
        auto* timer = new QTimer(designer);
        QObject::connect(timer, &QTimer::timeout, [timer, kind, step, designer, &owners] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !dialog->inherits(kind)) return;
            timer->stop();
            timer->deleteLater();
            QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
            owners << QStringLiteral("%1: %2").arg(QLatin1String(kind), owner == designer ? QStringLiteral("the designer")
                                                                        : owner          ? owner->objectName()
                                                                                         : QStringLiteral("none"));
            step(dialog);
        });
        timer->start(10);
    };
    const auto typeText = [](const QString& typed) {
        return [typed](QDialog* d) {
            auto* dialog = static_cast<TFormCardTextInput*>(d);
            dialog->RichEdit1->setFocus();
            dialog->RichEdit1->selectAll();
            QTest::keyClicks(dialog->RichEdit1, typed);
            QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
        };
    };
    const QPoint at(int(view->MMToPixelsX(5)), int(view->MMToPixelsY(5)));

    QWidget* textTool = button("TOOL_TEXTOBJECT");
    ASSERT_NE(textTool, nullptr);
    QTest::mouseClick(textTool, Qt::LeftButton);
    const qint32 objects = designer->EditCardLayout()->CardCanvas()->ChildCount();
    whenModal("qv::TFormCardTextInput", typeText(QStringLiteral("Welcome")));
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    ASSERT_EQ(designer->EditCardLayout()->CardCanvas()->ChildCount(), objects + 1);
    whenModal("qv::TFormCardTextInput", typeText(QStringLiteral("Welcome back")));
    QTest::mouseDClick(view, Qt::LeftButton, {}, at + QPoint(3, 3));
    QWidget* format = button("CARDFORMAT_EDIT");
    ASSERT_NE(format, nullptr);
    whenModal("qv::TCardForm1", [](QDialog* d) { d->reject(); });
    QTest::mouseClick(format, Qt::LeftButton);
    EXPECT_EQ(owners, (QStringList{QStringLiteral("qv::TFormCardTextInput: the designer"),
                                   QStringLiteral("qv::TFormCardTextInput: the designer"),
                                   QStringLiteral("qv::TCardForm1: the designer")}));
}

// A text typed in the card designer keeps the font the planner picked by its family name, also
// where two foundries make the family (the font database lists it as "Liberation Serif [1ASC]"
// and "Liberation Serif [QVTS]"): the layout reads the same on another computer.
TEST_F(CardDesignerProgram, ANewTextKeepsItsFontByTheFamilyName) {
    test::TTwoFoundryFont font;
    if (!font.Ready()) GTEST_SKIP() << "the font Liberation Serif is not installed";
    TFormCardDesigner* designer = OpenDesigner();
    ASSERT_NE(designer, nullptr);
    TQV_CardViewControl* view = designer->View();
    ASSERT_TRUE(ChooseTextTool(designer));
    QStringList offered;
    test::PickFamilyInNextTextDialog(designer, &offered, QStringLiteral("Welcome"));
    const qint32 objects = designer->EditCardLayout()->CardCanvas()->ChildCount();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(view->MMToPixelsX(5)), int(view->MMToPixelsY(5))));
    ASSERT_EQ(designer->EditCardLayout()->CardCanvas()->ChildCount(), objects + 1);
    EXPECT_EQ(offered, QStringList{test::TTwoFoundryFont::Family()});
    auto* text = dynamic_cast<TQV_CardTextObject*>(designer->EditCardLayout()->CardCanvas()->GetChild(objects));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->EFontName(), test::TTwoFoundryFont::Family());
}

// File > Exit with edits of a card layout that cannot be stored (a full disk): the failure is
// said and the Exit stops with the edits kept; they were lost before, the program ending all
// the same. With room again they are stored and the program ends.
TEST_F(CardDesignerProgram, ExitWithALayoutThatCannotBeStoredStops) {
    test::TScriptedPrompts prompts;
    TFormCardDesigner* designer = OpenDesigner();
    ASSERT_NE(designer, nullptr);
    TQV_CardViewControl* view = designer->View();
    ASSERT_TRUE(ChooseTextTool(designer));
    auto* timer = new QTimer(designer);
    QObject::connect(timer, &QTimer::timeout, [timer] {
        auto* dialog = qobject_cast<TFormCardTextInput*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) return;
        timer->stop();
        dialog->RichEdit1->setFocus();
        QTest::keyClicks(dialog->RichEdit1, QStringLiteral("Welcome"));
        QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
    });
    timer->start(10);
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(view->MMToPixelsX(5)), int(view->MMToPixelsY(5))));
    ASSERT_TRUE(designer->EModified());
    const QString cards = GetUserDataPath(QLatin1String(UserCardFileName));
    const QByteArray before = test::ReadAll(cards);

    // Yes to the question; the layout is the program's, so it is saved under a name of its own.
    prompts.Answers = {mrYes};
    prompts.ValueAnswers = {QStringList{QStringLiteral("Our cards"), QString()}};
    ASSERT_TRUE(test::WithFileSizeLimitOnThisProcess(64, [&] {
        ASSERT_TRUE(test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
    }));
    QStringList asked;
    for (const TQVPromptRequest& r : prompts.Asked) asked << r.key;
    EXPECT_EQ(asked, (QStringList{QStringLiteral("CARDLAYOUT_APPLY_CHANGES"), QStringLiteral("CARDS_NOT_STORED")}));
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(designer->isVisible());
    EXPECT_TRUE(designer->EModified());
    EXPECT_EQ(test::ReadAll(cards), before);

    prompts.Asked.clear();
    prompts.Answers = {mrYes};
    ASSERT_TRUE(test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("File"), QStringLiteral("Exit")}));
    EXPECT_FALSE(Form->isVisible());
    EXPECT_TRUE(test::ReadAll(cards).contains("Welcome"));
}

// Saving a layout of the program's own under a name of the planner's asks for the name only,
// in English and in German: the layout keeps nothing else the planner could type there. The
// dialog asked for a Description too, and dropped it without a word.
TEST_F(CardDesignerProgram, SavingALayoutAsksOnlyForWhatItKeeps) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        SetLanguage(QLatin1String(code));
        FreeCardDesigner();
        TFormCardDesigner* designer = OpenDesigner();
        ASSERT_NE(designer, nullptr);
        ASSERT_TRUE(ChooseTextTool(designer));
        auto* typing = new QTimer(designer);
        QObject::connect(typing, &QTimer::timeout, [typing] {
            auto* dialog = qobject_cast<TFormCardTextInput*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) return;
            typing->stop();
            dialog->RichEdit1->setFocus();
            QTest::keyClicks(dialog->RichEdit1, QStringLiteral("Welcome"));
            QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
        });
        typing->start(10);
        TQV_CardViewControl* view = designer->View();
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(int(view->MMToPixelsX(5)), int(view->MMToPixelsY(5))));
        ASSERT_TRUE(designer->EModified());
        const QString name = QStringLiteral("Tischkarten %1").arg(QLatin1String(code));
        QStringList captions;
        int fields = 0;
        auto* timer = new QTimer(designer);
        QObject::connect(timer, &QTimer::timeout, [timer, &fields, &captions, &name, code] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible() || !dialog->inherits("qv::TDynamicPromptForm")) return;
            timer->stop();
            QLineEdit* first = nullptr;
            for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                if (!edit->isVisible()) continue;
                ++fields;
                if (!first) first = edit;
            }
            for (QLabel* label : dialog->findChildren<QLabel*>())
                if (label->isVisible()) captions << label->text();
            QDir().mkpath(test::ArtifactDir());
            dialog->grab().save(test::ArtifactDir() + QStringLiteral("/card_layout_save_prompt_%1.png").arg(QLatin1String(code)));
            if (!first) {
                dialog->reject();
                return;
            }
            first->selectAll();
            QTest::keyClicks(first, name);
            QTest::keyClick(first, Qt::Key_Return);
        });
        timer->start(10);
        QWidget* save = test::ToolbarButton(designer, designer->FindAction(QStringLiteral("CARDLAYOUT_SAVE")));
        ASSERT_NE(save, nullptr);
        QTest::mouseClick(save, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([designer] { return !designer->EModified(); }, 5000));
        EXPECT_EQ(fields, 1) << captions.join(u'|').toStdString();
        EXPECT_FALSE(captions.contains(QStringLiteral("Description")) || captions.contains(QStringLiteral("Beschreibung")))
            << captions.join(u'|').toStdString();
        ASSERT_NE(designer->SelCardLayout(), nullptr);
        EXPECT_EQ(designer->SelCardLayout()->Name(), name);
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
