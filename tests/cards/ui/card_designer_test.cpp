// The card designer with real input: the zoom list and its setting, layouts switched, saved,
// created and deleted through the name prompts, help lines pulled from the rulers, the edge
// scrolling's pauses, the text controls, removing and saving objects, and review pictures.

#include "cards/card_config.h"
#include "cards/ui/card_designer.h"
#include "cards/ui/card_format_dialog.h"
#include "cards/ui/card_text_input.h"
#include "dynforms/dynamic_frame.h"
#include "eventdata/generic_data_set.h"
#include "card_dialog_fixture.h"
#include "common/test_support.h"
#include "controls/numeric_edit.h"
#include "dialogs/dynamic_prompt.h"
#include "foundation/graphics_resources.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace qv {
namespace {

class CardDesigner : public ::testing::Test {
protected:
    void SetUp() override {
        InitGraphicsResources();
        Designer = std::make_unique<TFormCardDesigner>();
        Designer->resize(1000, 700);
        Designer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Designer.get()));
        View()->grab(); // the view learns the screen resolution
    }
    void TearDown() override { Designer.reset(); }

    TQV_CardViewControl* View() const { return Designer->View(); }
    TQV_CardLayouts& Layouts() const { return ProgramCards().Layouts(); }
    QAction* Action(const char* name) const {
        Designer->UpdateActions();
        QAction* a = Designer->FindAction(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
    // A text on the edit layout's card, selected alone.
    TQV_CardTextObject* AddSelectedText(float x = 10, float y = 10) {
        TQV_CardTextObject* text = TQV_CardTextObject::CreateText(x, y, QStringLiteral("[FIRSTNAME]"), QStringLiteral("DejaVu Sans"),
                                                                  14, 0, 0xFF000000u, caLeft);
        Designer->EditCardLayout()->CardCanvas()->AddChild(text);
        View()->SelectObject(text, true);
        Designer->SetEModified(true);
        return text;
    }
    void TypeInto(QComboBox* combo, const QString& text) {
        QLineEdit* edit = combo->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    test::TCardDialogFixture F;
    std::unique_ptr<TFormCardDesigner> Designer;
};

TEST_F(CardDesigner, ZoomTextIsReadAsDigitsWithinTheLimits) {
    struct {
        const char* typed;
        int zoom;
        const char* shown;
    } const cases[] = {
        {"350", 200, "200%"}, {"5", 10, " 10%"},    {"90", 90, " 90%"},     {"abc", 90, " 90%"}, // letters are refused
        {"0", 10, " 10%"},    {"99999", 200, "200%"}, {"150%", 150, "150%"}, {"%", 150, "150%"}, // no digit: as it was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        TypeInto(Designer->ZoomList(), QString::fromLatin1(c.typed));
        EXPECT_EQ(Designer->ZoomFactor(), c.zoom);
        EXPECT_EQ(View()->ZoomFactor(), c.zoom);
        EXPECT_EQ(Designer->ZoomList()->currentText(), QString::fromLatin1(c.shown));
    }
    // An entry of the list is selected when it has the value.
    EXPECT_EQ(Designer->ZoomList()->currentIndex(), 1);
}

TEST_F(CardDesigner, ZoomSettingDropsBlankEntriesAndKeepsTheirTexts) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qvconfig.ini"));
    test::WriteFile(file, "[Card Settings]\nZoomFactors=200%,\"  \",\" 80%\",big%,,30\n");
    TUTF8IniFile ini(file);
    F.Services.Config = &ini;
    Designer->LoadZoomFactors();
    const QList<std::pair<QString, qint32>> expected = {
        {QStringLiteral("200%"), 200}, {QStringLiteral(" 80%"), 80}, {QStringLiteral("big%"), 100}, {QStringLiteral("30"), 30}};
    EXPECT_EQ(Designer->ZoomEntries(), expected);
    EXPECT_EQ(Designer->ZoomList()->count(), 4);
    EXPECT_EQ(Designer->ZoomList()->itemText(1), QStringLiteral(" 80%"));
    F.Services.Config = F.Shell.Config.get();
}

TEST_F(CardDesigner, SavingAPredefinedLayoutAsksForAFreeName) {
    for (const char* taken : {"New Card-Layout", "New Card-Layout 1"}) {
        TQV_CardLayout* l = Layouts().Add();
        l->SetName(QLatin1String(taken));
        l->SetEGUID(QUuid::createUuid());
        l->SetCardFormat(ProgramCards().Formats().GetDefault());
        Layouts().Add(l);
    }
    TQV_CardLayout* place = Layouts().FindItemByName(QStringLiteral("Place card"));
    ASSERT_EQ(Designer->SelCardLayout(), place); // the default layout
    AddSelectedText();

    // Cancel: nothing written, the design stays modified and can still be saved.
    F.Prompts.ValueAnswers.push_back(std::nullopt);
    Action("CARDLAYOUT_SAVE")->trigger();
    ASSERT_EQ(F.Prompts.ValuesAsked.size(), 1);
    EXPECT_EQ(F.Prompts.ValuesAsked[0].formid, QStringLiteral("SAVE_CARDLAYOUT"));
    EXPECT_EQ(F.Prompts.ValuesAsked[0].values, (QStringList{QStringLiteral("New Card-Layout 2"), QString()}));
    EXPECT_TRUE(Designer->EModified());
    EXPECT_TRUE(Action("CARDLAYOUT_SAVE")->isEnabled());
    EXPECT_EQ(F.UserCardFile(), QString());

    // A taken name asks again; then the layout is made, chosen and written.
    F.Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Tent card"), QString()});
    F.Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("  Gala card "), QString()});
    Action("CARDLAYOUT_SAVE")->trigger();
    ASSERT_FALSE(F.Prompts.Asked.isEmpty());
    EXPECT_EQ(F.Prompts.Asked.last().key, QStringLiteral("CARDLAYOUTNAME_ALREADY_EXISTS"));
    TQV_CardLayout* gala = Layouts().FindItemByName(QStringLiteral("Gala card"));
    ASSERT_NE(gala, nullptr);
    EXPECT_TRUE(gala->IsUserDef());
    EXPECT_NE(gala->EGUID(), place->EGUID());
    EXPECT_EQ(gala->CardCanvas()->ChildCount(), place->CardCanvas()->ChildCount() + 1);
    EXPECT_EQ(Designer->SelCardLayout(), gala);
    EXPECT_FALSE(Designer->EModified());
    EXPECT_EQ(Designer->LayoutCombo()->currentText(), QStringLiteral("Gala card"));
    EXPECT_TRUE(F.UserCardFile().contains(QStringLiteral("Gala card")));
    EXPECT_TRUE(F.Services.Local.GetField(QStringLiteral("SYS_AVAILABLE_CARDLAYOUTS")).contains(QStringLiteral("Gala card")));
    // The predefined layout itself is untouched.
    EXPECT_FALSE(place->IsUserDef());

    // Saving again writes into the chosen user layout without asking.
    AddSelectedText(20, 20);
    Action("CARDLAYOUT_SAVE")->trigger();
    EXPECT_EQ(F.Prompts.ValuesAsked.size(), 3);
    EXPECT_EQ(gala->CardCanvas()->ChildCount(), place->CardCanvas()->ChildCount() + 2);
}

TEST_F(CardDesigner, NewLayoutTakesTheDesignOnlyWhenAsked) {
    AddSelectedText();
    const qint32 objects = Designer->EditCardLayout()->CardCanvas()->ChildCount();
    F.Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("With design"), QStringLiteral("1")});
    Action("CARDLAYOUT_NEW")->trigger();
    EXPECT_EQ(F.Prompts.ValuesAsked[0].formid, QStringLiteral("NEW_CARDLAYOUT"));
    EXPECT_EQ(F.Prompts.ValuesAsked[0].values, (QStringList{QStringLiteral("New Card-Layout"), QStringLiteral("1")}));
    TQV_CardLayout* with = Layouts().FindItemByName(QStringLiteral("With design"));
    ASSERT_NE(with, nullptr);
    EXPECT_EQ(with->CardCanvas()->ChildCount(), objects);
    EXPECT_EQ(Designer->SelCardLayout(), with);
    EXPECT_FALSE(Designer->EModified());

    F.Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Empty"), QStringLiteral("0")});
    Action("CARDLAYOUT_NEW")->trigger();
    TQV_CardLayout* empty = Layouts().FindItemByName(QStringLiteral("Empty"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->CardCanvas()->ChildCount(), 0);
    EXPECT_EQ(View()->ObjTree()->ChildCount(), 0);
    EXPECT_NE(empty->EGUID(), with->EGUID());
    // Both were stored (the new layout is not lost at the next start).
    EXPECT_TRUE(F.UserCardFile().contains(QStringLiteral("\"Empty\"")));

    // Cancel changes nothing.
    const qint32 count = Layouts().Count();
    Action("CARDLAYOUT_NEW")->trigger();
    EXPECT_EQ(Layouts().Count(), count);
    EXPECT_EQ(Designer->SelCardLayout(), empty);
}

TEST_F(CardDesigner, DeletingWithoutADefaultLayoutKeepsTheDesign) {
    Designer->SetCardLayout(nullptr);
    Layouts().TakeAll();
    F.Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Mine"), QStringLiteral("1")});
    Action("CARDLAYOUT_NEW")->trigger();
    ASSERT_NE(Designer->SelCardLayout(), nullptr);
    AddSelectedText();
    const qint32 objects = View()->ObjTree()->ChildCount();
    View()->ClearSelection();

    F.Prompts.Answers.push_back(mrNo);
    Action("CARDLAYOUT_DELETE")->trigger();
    EXPECT_EQ(F.Prompts.Asked.last().key, QStringLiteral("CONFIRM_CARDLAYOUT_DELETE"));
    EXPECT_EQ(F.Prompts.Asked.last().defaultButton, mbNo);
    ASSERT_NE(Layouts().FindItemByName(QStringLiteral("Mine")), nullptr);

    F.Prompts.Answers.push_back(mrYes);
    Action("CARDLAYOUT_DELETE")->trigger();
    EXPECT_EQ(Layouts().FindItemByName(QStringLiteral("Mine")), nullptr);
    EXPECT_EQ(Designer->SelCardLayout(), nullptr);
    EXPECT_EQ(View()->ObjTree()->ChildCount(), objects);
    EXPECT_FALSE(Action("CARDLAYOUT_DELETE")->isEnabled());
    EXPECT_EQ(Designer->LayoutCombo()->count(), 0);
    EXPECT_FALSE(F.UserCardFile().contains(QStringLiteral("Mine")));
}

TEST_F(CardDesigner, SwitchingWithUnsavedEditsAsksAndCancelKeepsTheLayout) {
    QComboBox* list = Designer->LayoutCombo();
    TQV_CardLayout* first = Designer->SelCardLayout();
    ASSERT_NE(first, nullptr);
    const qint32 stored = first->CardCanvas()->ChildCount();
    AddSelectedText();
    list->setFocus();
    F.Prompts.Answers.push_back(mrCancel);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(F.Prompts.Asked.last().key, QStringLiteral("CARDLAYOUT_APPLY_CHANGES"));
    EXPECT_EQ(Designer->SelCardLayout(), first);
    EXPECT_EQ(list->currentText(), first->DisplayName());
    EXPECT_TRUE(Designer->EModified());

    F.Prompts.Answers.push_back(mrNo);
    QTest::keyClick(list, Qt::Key_Down);
    TQV_CardLayout* second = Designer->SelCardLayout();
    ASSERT_NE(second, first);
    EXPECT_EQ(list->currentText(), second->DisplayName());
    EXPECT_FALSE(Designer->EModified());
    EXPECT_EQ(View()->ObjTree()->ChildCount(), second->CardCanvas()->ChildCount());
    // The dropped edits never reached the stored layout.
    EXPECT_EQ(first->CardCanvas()->ChildCount(), stored);
}

TEST_F(CardDesigner, HelpLinesArePulledFromTheRulers) {
    THelpLines& lines = Designer->EditCardLayout()->HelpLines();
    const qint32 before = lines.Count();
    QWidget* ruler = Designer->HorzRuler();
    const auto inRuler = [&](double xmm, double ymm) {
        const QPoint px(int(View()->MMToPixelsX(xmm)), int(View()->MMToPixelsY(ymm)));
        return ruler->mapFromGlobal(View()->mapToGlobal(px));
    };
    const auto move = [&](const QPoint& p) {
        QMouseEvent e(QEvent::MouseMove, p, ruler->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(ruler, &e);
    };
    // Released over the card: a new horizontal line at the card's y.
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(40, 10));
    move(inRuler(20, 30));
    EXPECT_NEAR(View()->HorzHelpLinePos(), 30, 0.5);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, inRuler(20, 30));
    ASSERT_EQ(lines.Count(), before + 1);
    EXPECT_EQ(View()->HorzHelpLinePos(), -1);
    EXPECT_TRUE(Designer->EModified());

    // Released outside the view (over the ruler again): no line.
    QTest::mousePress(ruler, Qt::LeftButton, {}, QPoint(40, 10));
    move(inRuler(20, 30));
    move(QPoint(40, 5));
    EXPECT_EQ(View()->HorzHelpLinePos(), -1);
    QTest::mouseRelease(ruler, Qt::LeftButton, {}, QPoint(40, 5));
    EXPECT_EQ(lines.Count(), before + 1);

    // The vertical ruler gives vertical lines at the card's x.
    QWidget* vert = Designer->VertRuler();
    const QPoint at = vert->mapFromGlobal(View()->mapToGlobal(QPoint(int(View()->MMToPixelsX(25)), 40)));
    QTest::mousePress(vert, Qt::LeftButton, {}, QPoint(10, 40));
    QTest::mouseRelease(vert, Qt::LeftButton, {}, at);
    ASSERT_EQ(lines.Count(), before + 2);

    // The corner switches the unit; the grid follows.
    QTest::mouseClick(Designer->RulerCorner(), Qt::LeftButton);
    EXPECT_EQ(Designer->RulerUnit(), qvUnitInch);
    EXPECT_EQ(View()->GridMod(), 5);
    EXPECT_EQ(Designer->RulerCorner()->text(), QStringLiteral("in"));
}

TEST_F(CardDesigner, EdgeScrollingPausesAfterADragAndAfterLeavingABand) {
    Designer->SetZoomFactor(200);
    Designer->resize(500, 400);
    QApplication::processEvents();
    QScrollArea* box = Designer->ScrollBox();
    QScrollBar* bar = box->horizontalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_GT(bar->maximum(), 0);
    bool dragging = true;
    const QPoint band(box->viewport()->width() - 10, box->viewport()->height() / 2);
    QPoint cursor = box->viewport()->mapToGlobal(band);
    Designer->DragGoingOn = [&] { return dragging; };
    Designer->CursorPos = [&] { return cursor; };

    Designer->ViewDragOver(band); // view and box coincide while not scrolled
    EXPECT_TRUE(Designer->ScrollTimer()->isActive());
    EXPECT_EQ(Designer->ScrollTimerKind(), TFormCardDesigner::ebRight);
    EXPECT_EQ(Designer->ScrollTimer()->interval(), 50);
    for (int i = 0; i < 10; ++i) Designer->ScrollTimerTimer();
    EXPECT_EQ(bar->value(), 0); // ten ticks of waiting
    Designer->ScrollTimerTimer();
    EXPECT_GT(bar->value(), 0);

    // The mouse leaves the band: the timer stops and waits five ticks next time.
    const int scrolled = bar->value();
    cursor = box->viewport()->mapToGlobal(QPoint(100, 100));
    Designer->ScrollTimerTimer();
    EXPECT_FALSE(Designer->ScrollTimer()->isActive());
    cursor = box->viewport()->mapToGlobal(band);
    Designer->ViewDragOver(band + QPoint(bar->value(), 0));
    for (int i = 0; i < 5; ++i) Designer->ScrollTimerTimer();
    EXPECT_EQ(bar->value(), scrolled);
    Designer->ScrollTimerTimer();
    EXPECT_GT(bar->value(), scrolled);

    // The drag ends: the timer stops.
    dragging = false;
    Designer->ScrollTimerTimer();
    EXPECT_FALSE(Designer->ScrollTimer()->isActive());
    // Outside every band nothing starts.
    dragging = true;
    Designer->ViewDragOver(QPoint(100 + bar->value(), 100));
    EXPECT_FALSE(Designer->ScrollTimer()->isActive());
}

TEST_F(CardDesigner, TextControlsChangeTheOneSelectedText) {
    TQV_CardTextObject* text = AddSelectedText();
    Designer->UpdateActions();
    EXPECT_TRUE(Designer->FontSizes()->isEnabled());
    EXPECT_EQ(Designer->FontSizes()->currentText(), QStringLiteral("14"));

    TypeInto(Designer->FontSizes(), QStringLiteral("24"));
    EXPECT_EQ(text->EFontSize(), 24);
    // Sizes are whole points: a size typed with decimals is refused and said as in every number
    // field, and the size stays (it became 10 without a word); a size of 0 is cut to 1, and said.
    for (const char* typed : {"12.5", "9,5", "x", "0"}) {
        SCOPED_TRACE(typed);
        const bool zero = QByteArray(typed) == "0";
        TypeInto(Designer->FontSizes(), QLatin1String(typed));
        EXPECT_EQ(text->EFontSize(), zero ? 1 : 24);
        EXPECT_EQ(View()->CurrentFontSize(), zero ? 1 : 24);
        EXPECT_EQ(Designer->FontSizes()->currentText(), zero ? QStringLiteral("1") : QStringLiteral("24"));
        if (QByteArray(typed) == "x") continue; // a letter beeps, as in every number field
        QLabel* hint = InputHintOf(Designer->FontSizes()->lineEdit());
        ASSERT_NE(hint, nullptr);
        EXPECT_TRUE(hint->text().contains(QStringLiteral("\"%1\"").arg(QLatin1String(typed)))) << hint->text().toStdString();
        hint->clear();
        if (zero) TypeInto(Designer->FontSizes(), QStringLiteral("24"));
    }

    Action("CARD_FONT_BOLD")->trigger();
    EXPECT_EQ(text->EFontStyle(), cfsBold);
    EXPECT_TRUE(Action("CARD_FONT_BOLD")->isChecked());
    Action("CARD_FONT_UNDERLINE")->trigger();
    Action("CARD_FONT_BOLD")->trigger();
    EXPECT_EQ(text->EFontStyle(), cfsUnderline);
    Action("CARD_TEXTALIGN_RIGHT")->trigger();
    EXPECT_EQ(text->EAlignment(), caRight);
    EXPECT_TRUE(Action("CARD_TEXTALIGN_RIGHT")->isChecked());
    Action("ROTATE_180")->trigger();
    EXPECT_EQ(text->EAngle(), 180);
    Action("ROTATE_180")->trigger();
    EXPECT_EQ(text->EAngle(), 0);
    EXPECT_FALSE(Designer->StatusPanelText(1).isEmpty());

    // Without one text the controls are off.
    View()->SelectObject(nullptr, true);
    Designer->UpdateActions();
    EXPECT_FALSE(Action("CARD_FONT_BOLD")->isEnabled());
    EXPECT_FALSE(Designer->FontSizes()->isEnabled());
    EXPECT_FALSE(Action("REMOVECARDOBJECT")->isEnabled());
}

// A size the field refuses, or a visit to the field without a new size, is no change of the
// layout: no "*", Save stays off, and closing asks nothing.
TEST_F(CardDesigner, ARefusedFontSizeLeavesTheLayoutUnchanged) {
    TQV_CardTextObject* text = nullptr;
    for (qint32 i = 0; i < View()->ObjTree()->ChildCount() && !text; ++i)
        text = dynamic_cast<TQV_CardTextObject*>(View()->ObjTree()->GetChild(i));
    ASSERT_NE(text, nullptr) << "the default layout holds a text";
    View()->SelectObject(text, true);
    Designer->UpdateActions();
    const int size = text->EFontSize();
    const QString caption = Designer->windowTitle();
    ASSERT_FALSE(caption.endsWith(u'*'));
    QLineEdit* edit = Designer->FontSizes()->lineEdit();
    for (const char* typed : {"", "12.5", "9,5", "x"}) {
        SCOPED_TRACE(typed);
        if (*typed) TypeInto(Designer->FontSizes(), QLatin1String(typed));
        else edit->setFocus();
        // Left with Tab, as a planner goes on to the next field.
        QTest::keyClick(edit, Qt::Key_Tab);
        ASSERT_FALSE(edit->hasFocus());
        Designer->UpdateActions();
        EXPECT_EQ(text->EFontSize(), size);
        EXPECT_EQ(Designer->FontSizes()->currentText(), QString::number(size));
        EXPECT_FALSE(Designer->EModified());
        EXPECT_EQ(Designer->windowTitle(), caption);
        EXPECT_FALSE(Action("CARDLAYOUT_SAVE")->isEnabled());
    }
    EXPECT_TRUE(Designer->close());
    EXPECT_TRUE(F.Prompts.Asked.isEmpty()) << F.Prompts.Asked.value(0).key.toStdString();
}

// The status bar's numbers carry their units and the decimal mark of the program's language,
// whatever the system's locale.
TEST_F(CardDesigner, StatusNumbersCarryTheirUnitsAndTheLanguagesDecimalMark) {
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    const struct {
        const char* lang;
        const char* position;
        const char* size;
        const char* mouse;
    } cases[] = {
        {"EN", "(1.20; 0.80) [cm]", R"(^\(\d+\.\d\d; \d+\.\d\d\) \[cm\]$)", R"(^\d+\.\d; \d+\.\d mm$)"},
        {"DE", "(1,20; 0,80) [cm]", R"(^\(\d+,\d\d; \d+,\d\d\) \[cm\]$)", R"(^\d+,\d; \d+,\d mm$)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        SetLanguage(QLatin1String(c.lang));
        TQV_CardTextObject* text = AddSelectedText(12, 8);
        EXPECT_EQ(Designer->StatusPanelText(1), QLatin1String(c.position));
        EXPECT_TRUE(QRegularExpression(QLatin1String(c.size)).match(Designer->StatusPanelText(2)).hasMatch())
            << Designer->StatusPanelText(2).toStdString();
        // The mouse over the card: its place in millimetres.
        QTest::mouseMove(View(), QPoint(120, 90));
        QTest::mouseMove(View(), QPoint(131, 97));
        EXPECT_TRUE(QRegularExpression(QLatin1String(c.mouse)).match(Designer->StatusPanelText(0)).hasMatch())
            << Designer->StatusPanelText(0).toStdString();
        View()->SelectObject(nullptr, true);
        delete text;
    }
    SetLanguage(QStringLiteral("EN"));
    QLocale::setDefault(before);
}

TEST_F(CardDesigner, RemovingAndSavingObjects) {
    TQV_CardObjectGroup* group = nullptr;
    {
        AddSelectedText(10, 10);
        TQV_CardTextObject* second = TQV_CardTextObject::CreateText(30, 20, QStringLiteral("B"), QStringLiteral("DejaVu Sans"), 12, 0,
                                                                    0xFF000000u, caLeft);
        Designer->EditCardLayout()->CardCanvas()->AddChild(second);
        View()->SelectObject(second, false);
        Action("GROUP_OBJECTS")->trigger();
        ASSERT_EQ(View()->SelectionCount(), 1);
        group = static_cast<TQV_CardObjectGroup*>(View()->SelectedObjects().first());
        ASSERT_EQ(group->EType(), qvCardObjGroup);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pair.qvo"));
    Designer->ChooseObjectFile = [&](const QString& filter, const QString& suffix, const QString&) {
        EXPECT_TRUE(filter.contains(QStringLiteral("*.qvo")));
        EXPECT_EQ(suffix, QStringLiteral("qvo"));
        return file;
    };
    const float left = group->X();
    Action("SAVE_SELECTION")->trigger();
    const QString saved = QString::fromUtf8(test::ReadAll(file));
    EXPECT_TRUE(saved.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")));
    EXPECT_TRUE(saved.contains(QStringLiteral("card-objgroup")));
    EXPECT_EQ(group->X(), left); // the card's objects stay where they are
    // Read back, the saved group stands at the origin and holds the selected group.
    TQV_CardCanvas back(nullptr, {0, 0, 85, 54});
    ParseCardObjects(&back, QStringLiteral("<card-objects>%1</card-objects>").arg(saved.mid(saved.indexOf(u'\n') + 1)));
    ASSERT_EQ(back.ChildCount(), 1);
    EXPECT_EQ(back.GetChild(0)->X(), 0);
    ASSERT_EQ(back.GetChild(0)->ChildCount(), 1); // the selected group inside the saved one
    EXPECT_EQ(back.GetChild(0)->GetChild(0)->ChildCount(), 2);

    // A file that cannot be written is reported.
    Designer->ChooseObjectFile = [&](const QString&, const QString&, const QString&) { return dir.path(); };
    Action("SAVE_SELECTION")->trigger();
    EXPECT_EQ(F.Prompts.Asked.last().key, QStringLiteral("CARD_OBJECTS_NOT_SAVED"));

    // Delete in the view removes the group with its texts.
    const qint32 before = View()->ObjTree()->ChildCount();
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_Delete);
    EXPECT_EQ(View()->ObjTree()->ChildCount(), before - 1);
    EXPECT_EQ(View()->SelectionCount(), 0);
    EXPECT_TRUE(Designer->EModified());
}

TEST_F(CardDesigner, AnEmptyNameKeepsOKOff) {
    QAction* validate = Action("NEWCARDNAME_VALIDATE");
    bool checked = false;
    test::OnModal<TDynamicPromptForm>([&](TDynamicPromptForm& form) {
        QLineEdit* name = form.Editor(QStringLiteral("QUERYRESULT1"));
        QPushButton* ok = nullptr;
        for (QPushButton* b : form.findChildren<QPushButton*>())
            if (b->text() == QStringLiteral("OK")) ok = b;
        ASSERT_TRUE(name && ok);
        name->setFocus();
        name->selectAll();
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClicks(name, QStringLiteral("   "));
        Designer->UpdateActions(); // what the shell's update pass does after an edit
        EXPECT_FALSE(ok->isEnabled());
        QTest::keyClicks(name, QStringLiteral("Tent card"));
        Designer->UpdateActions();
        EXPECT_TRUE(ok->isEnabled());
        test::SaveReviewPicture(form, QStringLiteral("prompt_new_cardlayout_EN"));
        // A taken name is refused: the dialog stays open.
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_TRUE(form.isVisible());
        checked = true;
        form.reject();
    });
    F.Prompts.Answers.push_back(mrOk); // the "already exists" message
    QStringList values{QStringLiteral("New Card-Layout"), QStringLiteral("1")};
    EXPECT_FALSE(ShowValuePrompt(QStringLiteral("NEW_CARDLAYOUT"), values, validate));
    EXPECT_TRUE(checked);
    EXPECT_EQ(F.Prompts.Asked.last().key, QStringLiteral("CARDLAYOUTNAME_ALREADY_EXISTS"));
}

// "Copy the current design" is a check box that starts checked; unchecking it answers "0".
// Review pictures of the prompt in English and German.
TEST_F(CardDesigner, TheNewLayoutPromptAsksYesOrNoWithACheckBox) {
    QAction* validate = Action("NEWCARDNAME_VALIDATE");
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        bool checked = false;
        test::OnModal<TDynamicPromptForm>([&](TDynamicPromptForm& form) {
            const QList<QCheckBox*> boxes = form.findChildren<QCheckBox*>();
            ASSERT_EQ(boxes.size(), 1);
            QCheckBox* copy = boxes.first();
            EXPECT_EQ(copy->text(), QByteArray(lang) == "EN" ? QStringLiteral("Copy the current design")
                                                              : QStringLiteral("Aktuellen Entwurf übernehmen"));
            EXPECT_TRUE(copy->isChecked());
            test::SaveReviewPicture(form, QStringLiteral("prompt_new_cardlayout_check_%1").arg(QLatin1String(lang)));
            QTest::mouseClick(copy, Qt::LeftButton, {}, QPoint(8, copy->height() / 2));
            EXPECT_FALSE(copy->isChecked());
            QPushButton* ok = nullptr;
            for (QPushButton* b : form.findChildren<QPushButton*>())
                if (b->text() == QStringLiteral("OK")) ok = b;
            ASSERT_NE(ok, nullptr);
            checked = true;
            QTest::mouseClick(ok, Qt::LeftButton);
        });
        QStringList values{QStringLiteral("Brand new %1").arg(QLatin1String(lang)), QStringLiteral("1")};
        EXPECT_TRUE(ShowValuePrompt(QStringLiteral("NEW_CARDLAYOUT"), values, validate));
        EXPECT_TRUE(checked);
        EXPECT_EQ(values.value(1), QStringLiteral("0")) << lang;
    }
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(CardDesigner, ReviewPictures) {
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        LoadCardFieldChoices();
        Designer->UpdateFormUIL();
        Designer->SetZoomFactor(200);
        if (!View()->ShowGrid()) Action("SHOW_GRID")->trigger();
        ASSERT_TRUE(View()->ShowGrid());
        Designer->EditCardLayout()->HelpLines().AddHelpLine(hlVert, 42.5f);
        TQV_CardTextObject* text = TQV_CardTextObject::CreateText(60, 5, QStringLiteral("Table 12"), QStringLiteral("DejaVu Sans"), 14,
                                                                  cfsBold, 0xFF1F2A44u, caCenter);
        Designer->EditCardLayout()->CardCanvas()->AddChild(text);
        View()->SelectObject(text, true);
        text->SetAngle(90);
        // Turned, it stands upright at the card's right edge.
        text->MoveAbsolute(float(76 - text->Width() / 2), float(27 - text->Height() / 2));
        Designer->UpdateActions();
        View()->update();
        for (const char* bar : {"CardDesignerToolbar", "DesignToolbar", "FormatToolbar", "CardDesignerToolbarTop", "CardDesignerToolbarTop2"})
            EXPECT_FALSE(Designer->findChild<QToolBar*>(QLatin1String(bar))->actions().isEmpty()) << bar;
        EXPECT_FALSE(Designer->ContextMenu()->actions().isEmpty());
        QApplication::processEvents(); // the tool bars lay their new buttons out
        test::SaveReviewPicture(*Designer, QStringLiteral("card_designer_%1").arg(QLatin1String(lang)));
        View()->SelectObject(nullptr, true);
        delete text;
    }
    SetLanguage(QStringLiteral("EN"));
}


TEST_F(CardDesigner, FormatsComeFromTheListAndTheFormatDialog) {
    TQV_CardLayout* edit = Designer->EditCardLayout();
    QComboBox* formats = Designer->FormatCombo();
    EXPECT_EQ(formats->count(), ProgramCards().Formats().Count());
    EXPECT_EQ(formats->currentText(), edit->CardFormat()->Name());

    // The list: the next format becomes the layout's and the card takes its size.
    formats->setFocus();
    QTest::keyClick(formats, Qt::Key_Down);
    TQV_CardFormat* chosen = ProgramCards().Formats().FindItemByName(formats->currentText());
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(edit->CardFormat(), chosen);
    EXPECT_EQ(View()->ObjTree()->Width(), chosen->CardWidth());
    EXPECT_TRUE(Designer->EModified());

    // The dialog: the format applied there becomes the layout's.
    test::OnModal<TCardForm1>([](TCardForm1& dialog) {
        dialog.Frame()->LocalFormData()->SetField(QStringLiteral("CARD_FORMAT_NAME"), QStringLiteral("A4 tent cards 190 x 90 mm"));
        dialog.accept();
    });
    Action("CARDFORMAT_EDIT")->trigger();
    EXPECT_EQ(edit->CardFormat()->Name(), QStringLiteral("A4 tent cards 190 x 90 mm"));
    EXPECT_EQ(View()->ObjTree()->Width(), 190);
    EXPECT_EQ(formats->currentText(), QStringLiteral("A4 tent cards 190 x 90 mm"));
}


// A double-click on a text, with nothing selected before, opens that text for editing; a
// double-click on the empty card opens nothing.
TEST_F(CardDesigner, ADoubleClickOnATextOpensItForEditing) {
    TQV_CardTextObject* text = AddSelectedText(20, 15);
    View()->ClearSelection();
    View()->update();
    // The text dialog is answered once it is up (the double-click runs it); its showings are
    // counted.
    struct TShowCounter : QObject {
        int Shown = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Show) ++Shown;
            return false;
        }
    } shows;
    TFormCardTextInput::Instance().installEventFilter(&shows);
    bool answered = false;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&answered] {
        auto* dialog = qobject_cast<TFormCardTextInput*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible() || answered) return;
        answered = true;
        dialog->RichEdit1->setFocus();
        dialog->RichEdit1->selectAll();
        QTest::keyClicks(dialog->RichEdit1, QStringLiteral("Welcome"));
        QTest::mouseClick(dialog->OKButton, Qt::LeftButton);
    });
    answer.start(10);
    const int& opened = shows.Shown;
    const QPoint inside(int(View()->MMToPixelsX(text->X() + text->Width() / 2)), int(View()->MMToPixelsY(text->Y() + text->Height() / 2)));
    QTest::mouseDClick(View(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(text->EText(), QStringLiteral("Welcome"));
    EXPECT_EQ(View()->SelectionCount(), 1);

    // The card's top-left corner holds no object.
    const QPoint empty(int(View()->MMToPixelsX(2)), int(View()->MMToPixelsY(2)));
    QTest::mouseDClick(View(), Qt::LeftButton, {}, empty);
    EXPECT_EQ(opened, 1);
}

// Two texts, a zoom of 200 typed into the zoom box without Enter, then a press on the lower text
// and a drag: the press first applies the zoom, after which the point pressed lies on the upper
// text. The click selects and drags the text that was under the pointer when it was pressed.
TEST_F(CardDesigner, AClickActsOnTheObjectPressedWhenATypedZoomMovesIt) {
    TQV_CardCanvas* card = View()->ObjTree();
    View()->ClearSelection();
    while (card->ChildCount() > 0) delete card->GetChild(0);
    View()->TreeChanged();
    TQV_CardTextObject* upper = AddSelectedText(20, 14);
    TQV_CardTextObject* lower = AddSelectedText(45, 30);
    View()->ClearSelection();
    View()->update();
    QApplication::processEvents();
    ASSERT_EQ(View()->ZoomFactor(), 100);
    ASSERT_GT(upper->Width(), 10);
    ASSERT_GT(upper->Height(), 2);
    const QPointF middle(lower->X() + lower->Width() / 2, lower->Y() + lower->Height() / 2);
    const QPoint pressed(int(View()->MMToPixelsX(middle.x())), int(View()->MMToPixelsY(middle.y())));
    // At 200% that pixel is half as far into the card: on the upper text.
    ASSERT_TRUE(QRectF(upper->X(), upper->Y(), upper->Width(), upper->Height()).contains(middle / 2));
    const QPointF upperAt(upper->X(), upper->Y()), lowerAt(lower->X(), lower->Y());

    QLineEdit* zoom = Designer->ZoomList()->lineEdit();
    zoom->setFocus();
    zoom->selectAll();
    QTest::keyClicks(zoom, QStringLiteral("200"));
    ASSERT_TRUE(zoom->hasFocus());
    ASSERT_EQ(View()->ZoomFactor(), 100);

    QTest::mousePress(View(), Qt::LeftButton, {}, pressed);
    EXPECT_EQ(View()->ZoomFactor(), 200);
    EXPECT_EQ(View()->Selection(), QList<TQV_CardObject*>{lower});
    QTest::mouseMove(View(), pressed + QPoint(20, 0));
    QTest::mouseMove(View(), pressed + QPoint(40, 0));
    QTest::mouseRelease(View(), Qt::LeftButton, {}, pressed + QPoint(40, 0));
    EXPECT_EQ(View()->Selection(), QList<TQV_CardObject*>{lower});
    EXPECT_GT(lower->X(), lowerAt.x() + 4); // 40 pixels at 200%
    EXPECT_FLOAT_EQ(lower->Y(), float(lowerAt.y()));
    EXPECT_EQ(QPointF(upper->X(), upper->Y()), upperAt);
}

TEST_F(CardDesigner, TextPropertiesEditTheOneSelectedText) {
    TQV_CardTextObject* text = AddSelectedText();
    QAction* properties = Action("TEXT_PROPERTIES");
    EXPECT_TRUE(properties->isVisible());
    EXPECT_TRUE(properties->isEnabled());
    test::OnModal<TFormCardTextInput>([](TFormCardTextInput& dialog) {
        dialog.RichEdit1->setFocus();
        dialog.RichEdit1->selectAll();
        QTest::keyClicks(dialog.RichEdit1, QStringLiteral("Welcome"));
        QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
    });
    properties->trigger();
    EXPECT_EQ(text->EText(), QStringLiteral("Welcome"));
    EXPECT_EQ(TFormCardTextInput::Instance().ETextObj(), nullptr); // the dialog keeps no pointer into the card

    // Two objects: the command is not offered; one picture: offered but off.
    auto* picture = new TQV_CardImageObject(40, 30, 10, 10, QString());
    Designer->EditCardLayout()->CardCanvas()->AddChild(picture);
    View()->SelectObject(picture, false);
    EXPECT_FALSE(Action("TEXT_PROPERTIES")->isVisible());
    View()->SelectObject(nullptr, true);
    View()->SelectObject(picture, true);
    EXPECT_TRUE(Action("TEXT_PROPERTIES")->isVisible());
    EXPECT_FALSE(Action("TEXT_PROPERTIES")->isEnabled());
}


TEST_F(CardDesigner, ALayoutReplacedBehindTheDesignerIsLetGo) {
    F.Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Mine"), QStringLiteral("1")});
    Action("CARDLAYOUT_NEW")->trigger();
    ASSERT_NE(Designer->SelCardLayout(), nullptr);
    // An event database brings a layout of the same name: the one shown is freed.
    TQV_CardLayout* other = Layouts().Add();
    other->SetName(QStringLiteral("Mine"));
    other->SetEGUID(QUuid::createUuid());
    other->SetCardFormat(ProgramCards().Formats().GetDefault());
    Layouts().Add(other);
    AddSelectedText();
    EXPECT_FALSE(Action("CARDLAYOUT_DELETE")->isEnabled());
    // Saving asks for a name instead of writing into the freed layout.
    F.Prompts.ValueAnswers.push_back(QStringList{QStringLiteral("Mine again"), QString()});
    Action("CARDLAYOUT_SAVE")->trigger();
    EXPECT_EQ(F.Prompts.ValuesAsked.last().formid, QStringLiteral("SAVE_CARDLAYOUT"));
    EXPECT_NE(Layouts().FindItemByName(QStringLiteral("Mine again")), nullptr);
    EXPECT_EQ(Layouts().FindItemByName(QStringLiteral("Mine")), other);
}

} // namespace
} // namespace qv
