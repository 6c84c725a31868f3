// The label editor and the text editor, driven with real key and mouse input offscreen.
#include "plan/factory_fixture.h"

#include "controls/color_pick_combo.h"
#include "controls/numeric_edit.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "plan/label_fields.h"
#include "plan/label_object.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table_library.h"
#include "plan/text_object.h"
#include "dialogs/dynamic_prompt.h"
#include "dialogs/prompt_service.h"
#include "views/label_input_form.h"
#include "views/text_input_form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace qv::test {
namespace {

// Fixture for both editors. Room holds the tables, Table and Table2 only point into it, and labels
// are attached to objects in that room. A test gives a label or text to a form, drives the form's
// widgets, and then checks the form's own values and what OK wrote back to the object. Expected
// strings are literal English, so the language is set before a test and restored after it.
class TextEditorsTest : public FactoryTest {
protected:
    static void SetUpTestSuite() { FactoryTest::SetUpTestSuite(); }
    void SetUp() override { UseLanguage(QStringLiteral("EN")); }
    // Some tests finish in German. The reset runs after the base teardown, so whatever runs next
    // in this process starts in English again.
    void TearDown() override {
        FactoryTest::TearDown();
        UseLanguage(QStringLiteral("EN"));
    }
    // The language and the placeholder choices in it, as the main window loads them.
    static void UseLanguage(const QString& lang) {
        // This does not refresh a form that is already built; such a form needs its own
        // UpdateFormUIL call afterwards.
        SetLanguage(lang);
        TUTF8IniFile config(SourceDir() + QStringLiteral("/config/qvconfig.ini"));
        LoadLabelFieldChoices(&config);
    }
    // A room with a table of four seats at (100, 100) and a second table at (400, 100).
    void MakeRoom() {
        // The raw pointer is taken before release() empties the unique_ptr. From AddChild on the
        // room holds the table, so Table must not be deleted by a test.
        std::unique_ptr<TQV_Table> t = F().CreateRoundTable(4, 0, kStyle, true);
        Table = t.get();
        Room.AddChild(t.release());
        Table->MoveAbsolute(100, 100);
        std::unique_ptr<TQV_Table> t2 = F().CreateRoundTable(6, 0, kStyle, true);
        Table2 = t2.get();
        Room.AddChild(t2.release());
        Table2->MoveAbsolute(400, 100);
    }
    // Clicks the button the toolbar made for the action instead of triggering the action, so the
    // button's own wiring is covered. widgetForAction gives null for an action not on this bar;
    // the ASSERT then leaves only this helper, and the calling test goes on.
    static void ClickAction(QToolBar* bar, QAction* action) {
        QWidget* button = bar->widgetForAction(action);
        ASSERT_TRUE(button) << action->objectName().toStdString();
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Selecting everything first makes the typed text replace the old entry. No Enter is sent, so
    // the caller decides how the entry is committed: by Enter, by OK or by leaving the field.
    static void TypeInto(QComboBox* box, const QString& text) {
        QLineEdit* edit = box->lineEdit();
        ASSERT_TRUE(edit);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // Looks up a placeholder in two steps: the context by its stored name, which ends in a dot as
    // in "GUESTS.", then the field in that context's submenu. The cast skips plain actions. Stored
    // names keep the lookup independent of the language; the result is null if either step finds
    // nothing.
    static TQVFieldMenuItem* FieldItem(TFormLabelInput& form, const QString& ctxt,
                                       const QString& field) {
        for (TQVFieldMenuItem* c : form.ContextItems())
            if (c->FieldName() == ctxt)
                for (QAction* a : c->menu()->actions())
                    if (auto* f = qobject_cast<TQVFieldMenuItem*>(a); f && f->FieldName() == field)
                        return f;
        return nullptr;
    }
    // The picture is not compared with a reference; only a failed save fails the test. mkpath
    // creates the directory when needed and does no harm when it exists.
    static void SaveReview(QWidget& w, const QString& name) {
        QDir().mkpath(ArtifactDir());
        EXPECT_TRUE(w.grab().save(ArtifactDir() + u'/' + name)) << name.toStdString();
    }

    TQV_Group Room{nullptr, {0, 0, 1000, 800}};
    // Null until MakeRoom runs, and valid only as long as Room keeps the tables.
    TQV_Table* Table = nullptr;
    TQV_Table* Table2 = nullptr;
};

// Follows a text from stored form to display form and back. [TABLE.TABLEID] shows as [Table.'Table
// number'], and the apostrophe in "can't" lies outside brackets, so it must not be taken for the
// start of a quoted name.
TEST_F(TextEditorsTest, LabelEditorShowsDisplayTextsAndStoresFieldNames) {
    MakeRoom();
    // The label attaches itself to the table passed here, so the test never deletes it.
    auto* label = new TQV_LabelObject(0, -20, QStringLiteral("Table [TABLE.TABLEID]\ncan't"),
                                      QStringLiteral("Arial"), Table, 10, {fsItalic}, 0xFF0000FF,
                                      TAlignment::taCenter);
    TFormLabelInput form;
    form.SetELabelObj(label);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("Table [Table.'Table number']\ncan't"));
    // The whole text is selected on opening. Only the lengths are compared, because Qt's
    // selectedText() returns a paragraph separator where toPlainText() has a line feed.
    EXPECT_EQ(form.RichEdit1->textCursor().selectedText().size(),
              form.RichEdit1->toPlainText().size());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit info label"));
    EXPECT_EQ(form.ObjectCombobox->currentText(), Table->GetDisplayName());
    EXPECT_TRUE(form.Action(QStringLiteral("TEXT_ITALIC"))->isChecked());
    EXPECT_TRUE(form.Action(QStringLiteral("ALIGN_CENTER"))->isChecked());

    // Type a second line, insert the first name of the guests, make it bold, size 14.
    QTest::keyClick(form.RichEdit1, Qt::Key_End, Qt::ControlModifier);
    // The cursor was moved to the end first; with the opening selection still in place, Return
    // would have replaced the whole text.
    QTest::keyClick(form.RichEdit1, Qt::Key_Return);
    QTest::keyClicks(form.RichEdit1, QStringLiteral("Guests: "));
    TQVFieldMenuItem* first =
        FieldItem(form, QStringLiteral("GUESTS."), QStringLiteral("FIRSTNAME"));
    ASSERT_TRUE(first);
    // The menu is never opened here; triggering the item is enough to insert its placeholder at
    // the cursor.
    first->trigger();
    ClickAction(form.ToolBar1, form.Action(QStringLiteral("TEXT_BOLD")));
    ClickAction(form.ToolBar1, form.Action(QStringLiteral("ALIGN_RIGHT")));
    // Enter is deliberately not pressed: the size of 14 checked on the label below shows that
    // going on to other controls and OK is enough to take it.
    TypeInto(form.FlatComboBox2, QStringLiteral("14"));
    // Names with a space are quoted one by one, so the context 'All guests.' and the field 'First
    // name' stand side by side, while "Table." above needs no quotes.
    EXPECT_EQ(form.RichEdit1->toPlainText().split(u'\n').last(),
              QStringLiteral("Guests: ['All guests.''First name']"));
    // Bold is read from the font of the whole edit control, and the alignment from each paragraph.
    // All three lines must be right-aligned, not just the one holding the cursor.
    EXPECT_TRUE(form.RichEdit1->font().bold());
    for (QTextBlock b = form.RichEdit1->document()->begin(); b.isValid(); b = b.next())
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);

    // The label moves to the second table, chosen with the keyboard.
    const int target = form.ObjectCombobox->findText(Table2->GetDisplayName());
    // findText gives -1 for a missing name. The key loop below only moves down, so it relies on
    // the second table being listed after the first.
    ASSERT_GE(target, 0);
    form.ObjectCombobox->setFocus();
    while (form.ObjectCombobox->currentIndex() < target)
        QTest::keyClick(form.ObjectCombobox, Qt::Key_Down);
    QTest::mouseClick(form.OKButton, Qt::LeftButton);

    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The display names typed by the menu are stored as field names again, which keeps the label
    // independent of the language it was edited in.
    EXPECT_EQ(label->EText(),
              QStringLiteral("Table [TABLE.TABLEID]\ncan't\nGuests: [GUESTS.FIRSTNAME]"));
    EXPECT_EQ(label->EFontSize(), 14);
    EXPECT_EQ(label->EFontStyle(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(label->EAlignment(), TAlignment::taRightJustify);
    EXPECT_EQ(label->EFontcolor(), 0xFF0000FFu);
    // The label is moved, not copied: the first table has none left and the second holds the very
    // same object.
    EXPECT_EQ(label->ELinkedObject(), Table2);
    EXPECT_EQ(Table->LabelCount(), 0);
    ASSERT_EQ(Table2->LabelCount(), 1);
    EXPECT_EQ(Table2->GetLabel(0), label);
}

TEST_F(TextEditorsTest, PlaceholderMenuOffersTheContextsOfTheLabelsObject) {
    MakeRoom();
    TQV_SeatList seats;
    Table->GetSeats(seats);
    ASSERT_FALSE(seats.isEmpty());
    // Hidden lists the contexts that make no sense for the object. A table or room offers no
    // single seat or guest; a seat offers those but none of the four plural contexts.
    const struct {
        TQV_Object* Obj;
        QStringList Hidden;
    } cases[] = {
        // In menu order, which is the order of the configuration.
        {Table, {QStringLiteral("SEAT."), QStringLiteral("GUEST.")}},
        {&Room, {QStringLiteral("SEAT."), QStringLiteral("GUEST.")}},
        {seats.first(),
         {QStringLiteral("TABLES."), QStringLiteral("SEATS."), QStringLiteral("GUESTS."),
          QStringLiteral("GROUPS.")}},
    };
    for (const auto& c : cases) {
        auto* label = new TQV_LabelObject(0, 0, QStringLiteral("x"), QStringLiteral("Arial"), c.Obj,
                                          10, {}, 0xFF000000, TAlignment::taLeftJustify);
        TFormLabelInput form;
        form.SetELabelObj(label);
        // Visibility is worked out when the menu is about to show, so the signal is sent by hand
        // and no popup has to open.
        emit form.PopupMenu1->aboutToShow();
        QStringList hidden;
        for (TQVFieldMenuItem* item : form.ContextItems())
            if (!item->isVisible()) hidden.append(item->FieldName());
        EXPECT_EQ(hidden, c.Hidden) << c.Obj->GetTypeID().toStdString();
        // Contexts that do not apply are hidden rather than removed, so the count stays at 8 for
        // each object.
        EXPECT_EQ(form.ContextItems().size(), 8);
        // RemoveLabel hands the label back to the caller, so it is deleted at the end of this pass
        // and does not stay on the object.
        std::unique_ptr<TQV_Object> owned = c.Obj->RemoveLabel(label);
    }
}

TEST_F(TextEditorsTest, AnEditorKeptOpenFollowsALanguageChange) {
    TFormLabelInput form;
    ASSERT_FALSE(form.ContextItems().isEmpty());
    EXPECT_EQ(form.ContextItems().first()->text(), QStringLiteral("Table."));
    UseLanguage(QStringLiteral("DE"));
    form.UpdateFormUIL();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Info-Label bearbeiten"));
    // Still 8 after the switch: the German items took the place of the English ones instead of
    // being added to them. The items are fetched again rather than kept across the update.
    ASSERT_EQ(form.ContextItems().size(), 8);
    EXPECT_EQ(form.ContextItems().first()->text(), QStringLiteral("Tisch."));
    EXPECT_EQ(form.ContextItems().first()->menu()->actions().first()->text(),
              QStringLiteral("Tischnummer"));
}

TEST_F(TextEditorsTest, CancelAndABadSizeLeaveTheLabelAlone) {
    MakeRoom();
    auto* label =
        new TQV_LabelObject(0, 0, QStringLiteral("[TABLE.TABLEID]"), QStringLiteral("Arial"), Table,
                            10, {}, 0xFF000000, TAlignment::taLeftJustify);
    TFormLabelInput form;
    form.SetELabelObj(label);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // Sizes are whole points: letters are refused as in every number field, and a size typed
    // with decimals is refused and said at Enter; the size stays (it became 12).
    TypeInto(form.FlatComboBox2, QStringLiteral("abc"));
    EXPECT_EQ(form.EFontSize(), 10);
    // Both decimal separators are tried, since either may be typed whatever the language.
    for (const char* typed : {"12.5", "9,5"}) {
        SCOPED_TRACE(typed);
        TypeInto(form.FlatComboBox2, QLatin1String(typed));
        QTest::keyClick(form.FlatComboBox2->lineEdit(), Qt::Key_Return);
        EXPECT_EQ(form.EFontSize(), 10);
        // The refused entry is replaced by the size still in force, so field and form agree again.
        EXPECT_EQ(form.FlatComboBox2->currentText(), QStringLiteral("10"));
        QLabel* hint = InputHintOf(form.FlatComboBox2->lineEdit());
        ASSERT_NE(hint, nullptr);
        // The hint quotes what was typed, separator included, even though the field itself has
        // already gone back to 10.
        EXPECT_TRUE(hint->text().contains(QStringLiteral("\"%1\"").arg(QLatin1String(typed)))) << hint->text().toStdString();
    }
    QTest::keyClicks(form.RichEdit1, QStringLiteral("new"));
    // The shortcut must go through the same action as the toolbar button, so the button's checked
    // state and the form's style change together.
    QTest::keyClick(form.RichEdit1, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(form.Action(QStringLiteral("TEXT_BOLD"))->isChecked());
    EXPECT_TRUE(form.EFontStyle().Contains(fsBold));
    QTest::mouseClick(form.CancelButton, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The form had already taken the new text and bold into its own state; the label is written
    // only by OK, so Cancel leaves text, size, style and link as they were.
    EXPECT_EQ(label->EText(), QStringLiteral("[TABLE.TABLEID]"));
    EXPECT_EQ(label->EFontSize(), 10);
    EXPECT_TRUE(label->EFontStyle().IsEmpty());
    EXPECT_EQ(label->ELinkedObject(), Table);
}

// OK clicked while the size field shows a size that lost a key ("12.5" showing 125) refuses it
// there, as Enter does, and the editor stays open with the size it had; the size typed then is
// the one OK takes. OK took the old size and closed, so the message went with the window. Cancel
// goes at once.
TEST_F(TextEditorsTest, OkRefusesASizeTheFieldRefusesAndTheEditorStaysOpen) {
    MakeRoom();
    auto* label = new TQV_LabelObject(0, 0, QStringLiteral("[TABLE.TABLEID]"), QStringLiteral("Arial"), Table, 10, {},
                                      0xFF000000, TAlignment::taLeftJustify);
    TFormLabelInput form;
    form.SetELabelObj(label);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.FlatComboBox2->setFocus();
    TypeInto(form.FlatComboBox2, QStringLiteral("12.5"));
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible()) << "OK closed the editor";
    EXPECT_EQ(form.FlatComboBox2->currentText(), QStringLiteral("10"));
    // Focus returns to the size field, so the user can correct the entry at once.
    EXPECT_TRUE(form.FlatComboBox2->lineEdit()->hasFocus());
    QLabel* hint = InputHintOf(form.FlatComboBox2->lineEdit());
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible() && hint->text().contains(QStringLiteral("\"12.5\""))) << hint->text().toStdString();
    TypeInto(form.FlatComboBox2, QStringLiteral("14"));
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(label->EFontSize(), 14);

    // A second editor on the same label, now at size 14. Its bad entry must not hold up Cancel,
    // nor reach the label.
    TFormLabelInput again;
    again.SetELabelObj(label);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    again.FlatComboBox2->setFocus();
    TypeInto(again.FlatComboBox2, QStringLiteral("9,5"));
    QTest::mouseClick(again.CancelButton, Qt::LeftButton);
    EXPECT_EQ(again.result(), QDialog::Rejected);
    EXPECT_EQ(label->EFontSize(), 14);
}

TEST_F(TextEditorsTest, TextEditorForANewTextAndUnchangedOk) {
    {
        TFormTextInput form;
        // Null means a new text: the form starts with a default text and size, and since there is
        // no object to write to, the results are read from the form after OK.
        form.SetETextObj(nullptr);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("Text"));
        EXPECT_EQ(form.RichEdit1->textCursor().selectedText(), QStringLiteral("Text"));
        EXPECT_EQ(form.FlatComboBox2->currentText(), QStringLiteral("18"));
        // Typing replaces the selection; a colour picked from the palette is the new colour.
        QTest::keyClicks(form.RichEdit1, QStringLiteral("Welcome"));
        // Lines never wrap, however long.
        QTest::keyClicks(form.RichEdit1, QStringLiteral("Welcome").repeated(29));
        // One word plus 29 repeats makes 30 words or 210 characters, and the paragraph must still
        // be laid out as a single line.
        EXPECT_EQ(form.RichEdit1->document()->firstBlock().layout()->lineCount(), 1);
        form.RichEdit1->selectAll();
        QTest::keyClicks(form.RichEdit1, QStringLiteral("Welcome"));
        QTest::mouseClick(form.ColorPickCombo1, Qt::LeftButton);
        // The palette is one shared instance, so it is fetched here rather than looked up as a
        // child of the form.
        TColorPickerForm& palette = TColorPickerForm::Instance();
        ASSERT_TRUE(palette.isVisible());
        EXPECT_FALSE(palette.NoneBtn()->isVisible()); // a text always has a colour
        TColBtn* red = palette.ColBtn(27);
        // Guards the index: the test needs a red button. The palette keeps red in the low byte,
        // 0x0000FF, while the form reports alpha, red, green, blue, so the same colour comes back
        // below as opaque 0xFFFF0000.
        ASSERT_EQ(red->SqareColor(), 0x0000FFu);
        QTest::mouseClick(red, Qt::LeftButton);
        EXPECT_FALSE(palette.isVisible());
        QTest::mouseClick(form.OKButton, Qt::LeftButton);
        EXPECT_EQ(form.EText(), QStringLiteral("Welcome"));
        EXPECT_EQ(form.EFontColor(), 0xFFFF0000u);
        EXPECT_EQ(form.EFontSize(), 18);
    }
    // The stored text breaks lines with CR LF, the editor shows a bare LF, and OK must write CR LF
    // again. Confirming without a change has to leave every property checked below as it was.
    TQV_TextObject text(10, 10, QStringLiteral("Two\r\nlines"), QStringLiteral("Arial"), 16,
                        {fsBold, fsUnderline}, 0xFF008000, TAlignment::taCenter);
    TFormTextInput form;
    form.SetETextObj(&text);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Edit text"));
    EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("Two\nlines"));
    EXPECT_EQ(form.RichEdit1->document()->lastBlock().blockFormat().alignment(), Qt::AlignHCenter);
    EXPECT_TRUE(form.RichEdit1->font().underline());
    QTest::mouseClick(form.OKButton, Qt::LeftButton);
    EXPECT_EQ(text.EText(), QStringLiteral("Two\r\nlines"));
    EXPECT_EQ(text.EFontName(), QStringLiteral("Arial"));
    EXPECT_EQ(text.EFontSize(), 16);
    EXPECT_EQ(text.EFontStyle(), (TFontStyles{fsBold, fsUnderline}));
    EXPECT_EQ(text.EFontcolor(), 0xFF008000u);
    EXPECT_EQ(text.EAlignment(), TAlignment::taCenter);
}

TEST_F(TextEditorsTest, ReviewPicturesInEnglishAndGerman) {
    MakeRoom();
    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        UseLanguage(lang);
        auto* label = new TQV_LabelObject(
            0, -20,
            QStringLiteral("Table [TABLE.TABLEID]\n[GUESTS.{GUEST.FIRSTNAME \" \" GUEST.SURNAME}]"),
            QStringLiteral("DejaVu Sans"), Table, 12, {fsBold}, 0xFF2050B0,
            TAlignment::taLeftJustify);
        {
            // The inner scope destroys the form before the label is taken off the table and
            // deleted below.
            TFormLabelInput form;
            form.SetELabelObj(label);
            form.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
            EXPECT_FALSE(form.Action(QStringLiteral("TEXT_BOLD"))->icon().isNull());
            SaveReview(form, QStringLiteral("label_editor_%1.png").arg(lang));
            // The placeholder menu as it drops down, for the same review.
            emit form.PopupMenu1->aboutToShow();
            QMenu* guests = nullptr;
            for (TQVFieldMenuItem* c : form.ContextItems())
                if (c->FieldName() == QStringLiteral("GUESTS.")) guests = c->menu();
            ASSERT_TRUE(guests);
            // popup() returns at once, unlike exec(), so the menus can be grabbed while open. The
            // submenu is opened on its own and closed before its parent.
            form.PopupMenu1->popup(form.mapToGlobal(QPoint(20, 80)));
            guests->popup(form.mapToGlobal(QPoint(200, 120)));
            SaveReview(*form.PopupMenu1, QStringLiteral("label_editor_menu_%1.png").arg(lang));
            SaveReview(*guests, QStringLiteral("label_editor_fields_%1.png").arg(lang));
            guests->close();
            form.PopupMenu1->close();
        }
        // Without this the second language would start with the first one's label still on the
        // table.
        std::unique_ptr<TQV_Object> owned = Table->RemoveLabel(label);
        TQV_TextObject text(10, 10, QStringLiteral("Welcome to the\r\nsummer gala"),
                            QStringLiteral("DejaVu Serif"), 20, {fsItalic}, 0xFF800000,
                            TAlignment::taCenter);
        TFormTextInput form;
        form.SetETextObj(&text);
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        SaveReview(form, QStringLiteral("text_editor_%1.png").arg(lang));
        // The colour palette as it opens below the colour box.
        QTest::mouseClick(form.ColorPickCombo1, Qt::LeftButton);
        TColorPickerForm& palette = TColorPickerForm::Instance();
        ASSERT_TRUE(palette.isVisible());
        SaveReview(palette, QStringLiteral("color_palette_%1.png").arg(lang));
        // The palette is shared and outlives this form, so it is hidden before the next language
        // opens it again.
        palette.hide();
    }
}

TEST_F(TextEditorsTest, FavouriteIsNamedInTheSaveObjectPrompt) {
    MakeRoom();
    QTemporaryDir userDir;
    // Sends the user's files to a temporary directory, so saving the favourite does not touch the
    // real ones.
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(userDir.path()));
    TQVDialogPrompts dialogs;
    // The service is a local object registered globally, so it has to be unregistered before this
    // test returns.
    SetPromptService(&dialogs);
    TTableLibrary lib;
    bool acted = false;
    // A named std::function lets the callback queue itself again. It is captured by reference and
    // must stay alive until the prompt has closed.
    std::function<void()> poll;
    poll = [&] {
        // SaveAsFavorite blocks in the modal prompt, so the input has to come from a timer run by
        // the prompt's own event loop. Until the prompt is the active modal widget, the callback
        // just tries again.
        auto* form = qobject_cast<TDynamicPromptForm*>(QApplication::activeModalWidget());
        if (!form) {
            QTimer::singleShot(0, poll);
            return;
        }
        acted = true;
        QLineEdit* name = form->Editor(QStringLiteral("QUERYRESULT1"));
        ASSERT_TRUE(name);
        EXPECT_EQ(name->text(), QStringLiteral("Table"));
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Save as favourite"));
        SaveReview(*form, QStringLiteral("save_favourite_EN.png"));
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Round for four"));
        // Return accepts the prompt, which ends its loop and lets SaveAsFavorite return.
        QTest::keyClick(name, Qt::Key_Return);
    };
    // Must be queued before the blocking call; afterwards nothing could answer the prompt.
    QTimer::singleShot(0, poll);
    TQV_Object* fav = SaveAsFavorite(lib, *Table);
    SetPromptService(nullptr);
    // Shows that the prompt really appeared; otherwise the checks inside the callback would have
    // been skipped unnoticed.
    EXPECT_TRUE(acted);
    ASSERT_TRUE(fav);
    EXPECT_EQ(lib.EntryName(0), QStringLiteral("Round for four"));
    EXPECT_TRUE(UserObjectsPath().startsWith(userDir.path()));
    // Reads the file itself, so the new name is proved to be on disk and not only in the library
    // in memory.
    EXPECT_TRUE(ReadAll(UserObjectsPath()).contains("Round for four"));
    // The temporary directory is removed when the test ends, so later tests must not be pointed at
    // it.
    qunsetenv("QUORVEL_USER_DIR");
}

} // namespace
} // namespace qv::test
