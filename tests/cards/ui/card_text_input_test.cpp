// The card text editor: a new text typed and formatted with real input, a field placeholder
// from the menu, a size that is no number, an existing text changed only in colour, and Cancel
// leaving a text object as it was.

#include "cards/ui/card_dialog_fixture.h"

#include "cards/card_objects.h"
#include "cards/ui/card_text_input.h"
#include "controls/color_pick_combo.h"
#include "foundation/truetype_font_map.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using namespace qv;
using namespace qv::test;

namespace {

// Clicks the toolbar button that shows the action, so the action fires the way a user would
// trigger it. The assertion returns only from this helper: after a failure the calling test goes
// on without the click.
void ClickAction(TFormCardTextInput& form, const char* name) {
    QWidget* button = form.ToolBar1->widgetForAction(form.Action(QLatin1String(name)));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

// Opens the field menu with the mouse and picks its entry at index with the keyboard.
void ChooseField(TFormCardTextInput& form, int index) {
    // The keys are queued before the mouse click, because the open menu runs its own event loop
    // and the click may not return until the menu closes. The zero timer then fires inside that
    // loop, where the menu is the active popup.
    QTimer::singleShot(0, [index] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            ADD_FAILURE() << "the field menu did not open";
            return;
        }
        // A freshly opened menu has no current entry, so the first Down lands on entry 0. Index 1
        // therefore takes two presses.
        for (int i = 0; i <= index; ++i) QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QTest::mouseClick(form.AddFieldButton, Qt::LeftButton);
}

TEST(CardTextInput, ANewTextIsTypedFormattedAndGetsAField) {
    TCardDialogFixture f;
    TFormCardTextInput form;
    // The choices have to be set before BuildFieldMenu, which makes the menu entries from them.
    // The first has a readable name, the second shows its own identifier.
    SetCardFieldChoices({{QStringLiteral("FIRSTNAME"), QStringLiteral("First name")},
                         {QStringLiteral("X_PET"), QStringLiteral("X_PET")}});
    form.BuildFieldMenu();
    const QStringList families = QFontDatabase::families();
    // The first family stands by its name alone where the font database adds its foundry.
    EXPECT_EQ(form.EFontName(), families.contains(QStringLiteral("Arial")) ? QStringLiteral("Arial") : FontFamilyName(families.value(0)));
    EXPECT_EQ(form.EFontSize(), 18.0);

    form.SetETextObj(nullptr);
    // The handler is registered before ShowModal, which blocks until the dialog closes. The
    // handler's last step closes it and so lets the test go on.
    OnModal<TFormCardTextInput>([](TFormCardTextInput& d) {
        EXPECT_EQ(d.RichEdit1->toPlainText(), QStringLiteral("Text"));
        EXPECT_EQ(d.RichEdit1->textCursor().selectedText(), QStringLiteral("Text")) << "all of it selected";
        // The selected "Text" is replaced by the first key, which is why the result begins with
        // "Dear ".
        QTest::keyClicks(d.RichEdit1, QStringLiteral("Dear "));
        ChooseField(d, 0);
        QTest::keyClicks(d.RichEdit1, QStringLiteral(" and "));
        ChooseField(d, 1); // no translation: the identifier itself
        ClickAction(d, "TEXT_BOLD");
        ClickAction(d, "TEXT_UNDERLINE");
        ClickAction(d, "ALIGN_CENTER");
        QLineEdit* size = d.FlatComboBox2->lineEdit();
        size->selectAll();
        // The letter replaces the whole number in the size box. The editor's font keeps its 18
        // points, and EFontSize still reports 18 after OK.
        QTest::keyClicks(size, QStringLiteral("x"));
        EXPECT_EQ(d.RichEdit1->font().pointSize(), 18) << "a size that is no number";
        EXPECT_TRUE(d.RichEdit1->font().bold());
        SaveReviewPicture(d, QStringLiteral("card_text_input_EN"));
        QTest::mouseClick(d.OKButton, Qt::LeftButton);
    });
    ASSERT_EQ(form.ShowModal(), QDialog::Accepted);
    EXPECT_EQ(form.EText(), QStringLiteral("Dear [First name] and [X_PET]"));
    EXPECT_EQ(form.EFontStyle(), cfsBold | cfsUnderline);
    EXPECT_EQ(form.EAlignment(), 2);
    EXPECT_EQ(form.EFontSize(), 18.0);

    // The next new text keeps the format and starts again from "Text"; Cancel reports it.
    form.SetETextObj(nullptr);
    OnModal<TFormCardTextInput>([](TFormCardTextInput& d) {
        EXPECT_EQ(d.RichEdit1->toPlainText(), QStringLiteral("Text"));
        EXPECT_TRUE(d.Action(QStringLiteral("TEXT_BOLD"))->isChecked());
        EXPECT_TRUE(d.Action(QStringLiteral("ALIGN_CENTER"))->isChecked());
        // Escape goes to the text editor, not to the dialog, so the editor must let it through for
        // the dialog to be cancelled.
        QTest::keyClick(d.RichEdit1, Qt::Key_Escape);
    });
    EXPECT_EQ(form.ShowModal(), QDialog::Rejected);
}

TEST(CardTextInput, AnExistingTextChangesOnlyOnOK) {
    TCardDialogFixture f;
    // The text is passed in with readable field names, and the object holds the identifiers. It is
    // declared before the form, so it is destroyed after the form that points to it.
    std::unique_ptr<TQV_CardTextObject> text(TQV_CardTextObject::CreateTextRect(
        {10, 10, 60, 12}, QStringLiteral("[First name] [Surname]"), QStringLiteral("DejaVu Serif"), 14, cfsItalic,
        0xFFFF0000u, caRight));
    ASSERT_EQ(text->EText(), QStringLiteral("[FIRSTNAME] [SURNAME]"));
    TFormCardTextInput form;

    // Cancel after editing leaves the object alone.
    form.SetETextObj(text.get());
    OnModal<TFormCardTextInput>([](TFormCardTextInput& d) {
        EXPECT_EQ(d.RichEdit1->toPlainText(), QStringLiteral("[First name] [Surname]"));
        EXPECT_TRUE(d.Action(QStringLiteral("TEXT_ITALIC"))->isChecked());
        EXPECT_TRUE(d.Action(QStringLiteral("ALIGN_RIGHT"))->isChecked());
        QTest::keyClicks(d.RichEdit1, QStringLiteral("Gone"));
        ClickAction(d, "TEXT_BOLD");
        QTest::mouseClick(d.CancelButton, Qt::LeftButton);
    });
    EXPECT_EQ(form.ShowModal(), QDialog::Rejected);
    EXPECT_EQ(text->EText(), QStringLiteral("[FIRSTNAME] [SURNAME]"));
    EXPECT_EQ(text->EFontStyle(), cfsItalic);

    // Only the colour changed: the object takes it and keeps everything else.
    form.SetETextObj(text.get());
    quint32 picked = 0;
    // The reference to picked stays valid because the handler runs while ShowModal is still on the
    // stack.
    OnModal<TFormCardTextInput>([&picked](TFormCardTextInput& d) {
        QTest::mouseClick(d.ColorPickCombo1, Qt::LeftButton);
        QTest::mouseClick(TColorPickerForm::Instance().ColBtn(1), Qt::LeftButton);
        picked = d.ColorPickCombo1->GetActiveGPColor();
        QTest::mouseClick(d.OKButton, Qt::LeftButton);
    });
    EXPECT_EQ(form.ShowModal(), QDialog::Accepted);
    // The picked colour must differ from the starting red, or the next check would pass without
    // any change.
    ASSERT_NE(picked, 0xFFFF0000u);
    EXPECT_EQ(text->EFontColor(), picked);
    // The editor showed the readable names, so OK has to turn them back into the same identifiers.
    EXPECT_EQ(text->EText(), QStringLiteral("[FIRSTNAME] [SURNAME]"));
    EXPECT_EQ(text->EFontName(), QStringLiteral("DejaVu Serif"));
    EXPECT_EQ(text->EFontSize(), 14);
    EXPECT_EQ(text->EFontStyle(), cfsItalic);
    EXPECT_EQ(text->EAlignment(), caRight);
}

TEST(CardTextInput, TheKeptWindowFollowsTheLanguage) {
    TCardDialogFixture f;
    TFormCardTextInput form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit text"));
    // The language changes after the form was built in English, so the existing window has to take
    // over the new title and menu texts.
    SetLanguage(QStringLiteral("DE"));
    form.SetETextObj(nullptr);
    OnModal<TFormCardTextInput>([](TFormCardTextInput& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Text bearbeiten"));
        ASSERT_GT(d.PopupMenu1->actions().size(), 1);
        EXPECT_EQ(d.PopupMenu1->actions().value(1)->text(), QStringLiteral("Vorname"));
        SaveReviewPicture(d, QStringLiteral("card_text_input_DE"));
        d.reject();
    });
    form.ShowModal();
    // The language setting outlives this test, so it is put back for the tests that follow.
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
