// The card format dialog on the shipped formats: saving under a new numbered name into the
// user's card file, applying with and without changes, choosing another format with and
// without unsaved changes, removing only the user's own formats, and the name check.

#include "cards/ui/card_dialog_fixture.h"

#include "cards/card_config.h"
#include "cards/ui/card_format_dialog.h"
#include "dialogs/dynamic_prompt.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/generic_data_set.h"
#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/localization.h"
#include "shell/menu_path.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace qv;
using namespace qv::test;

namespace {

// Stored names of two shipped formats. The tests pass them to FindItemByName and often use the
// result without a null check, so they must match the names in the shipped card file exactly.
const QString kPlaceCards = QStringLiteral("A4 place cards 85 x 54 mm");
const QString kTentCards = QStringLiteral("A4 tent cards 190 x 90 mm");

// Reads the dialog's working copy of a value, not the edit's text and not the stored format.
// Comparing it with FindItemByName(...) shows whether a change is still pending or has been saved.
QString Working(TCardForm1& d, const char* field) {
    return d.Frame()->LocalFormData()->GetField(QLatin1String(field));
}

// Clicks a button found by its object name. The ASSERT leaves only this helper, so after a missing
// button the calling test carries on with its next line.
void Press(TCardForm1& d, const char* button) {
    auto* b = d.findChild<QPushButton*>(QLatin1String(button));
    ASSERT_NE(b, nullptr) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the text of the field's edit by typing.
void Type(TCardForm1& d, const char* field, const QString& text) {
    auto* edit = d.findChild<QLineEdit*>(QLatin1String(field));
    ASSERT_NE(edit, nullptr) << field;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    // Tab moves the focus out of the edit, so the entry is finished as a user would finish it
    // before a test reads the working data or presses a button.
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Opens the name list with the mouse and clicks the entry name.
void ChooseFormat(TCardForm1& d, const QString& name) {
    auto* combo = d.findChild<QComboBox*>(QStringLiteral("CARD_FORMAT_NAME"));
    ASSERT_NE(combo, nullptr);
    // findText compares with the text shown in the list, so in a translated dialog the name passed
    // here would have to be the translated one.
    const int target = combo->findText(name);
    ASSERT_GE(target, 0) << name.toStdString();
    QTest::mouseClick(combo, Qt::LeftButton);
    QAbstractItemView* view = combo->view();
    ASSERT_TRUE(view->isVisible());
    view->setCurrentIndex(view->model()->index(target, combo->modelColumn()));
    // Setting the current index only marks the entry in the open list; Return is what makes the
    // combo box take it as a user's choice.
    QTest::keyClick(view, Qt::Key_Return);
}

// Puts a user-defined format with the values of like into the shared collection, in memory only.
// Tests that need it in the dialog's list call UpdateAvailableCardFormats afterwards, and a test
// that needs it in the user's file also calls SaveCardConfig.
TQV_CardFormat* AddUserFormat(const QString& name, const TQV_CardFormat& like) {
    TQV_CardFormats& formats = ProgramCards().Formats();
    TQV_CardFormat* format = formats.Add();
    format->SetEUserDef(true);
    format->SetEGUID(QUuid::createUuid());
    format->SetName(name);
    // Copies the field values after the name is set. The name is not one of these fields, so the
    // new format keeps its own and can be found by it.
    format->dataset()->Assign(like.dataset());
    formats.Add(format);
    return format;
}

TEST(CardFormatDialog, SaveAsNumbersTheNameAndWritesTheUsersFile) {
    TCardDialogFixture f;
    TQV_CardFormats& formats = ProgramCards().Formats();
    // Takes the number 1, so that the name suggested by Save As has to move on to "#2".
    AddUserFormat(kPlaceCards + QStringLiteral(" #1"), *formats.FindItemByName(kPlaceCards));
    f.Prompts.ValueAnswers = {QStringList{QStringLiteral("My cards")}};
    int cardPixels = 0;
    // OnModal must come before EditCardFormat: it only queues the callback, and EditCardFormat
    // then blocks in the dialog's event loop, where the callback runs. The captured references
    // stay valid because that call returns within this test.
    OnModal<TCardForm1>([&](TCardForm1& d) {
        EXPECT_EQ(Working(d, "CARD_FORMAT_NAME"), kPlaceCards);
        Type(d, "CARD_MARGIN_LEFT", QStringLiteral("20mm"));
        Type(d, "CARD_COLCOUNT", QStringLiteral("1"));
        Press(d, "CARDFORMAT_SAVEAS");
        // After saving, the dialog has moved on to the new format. Its values are the ones just
        // stored, so nothing counts as changed any more.
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("CARD_FORMAT_NAME"))->currentText(), QStringLiteral("My cards"));
        EXPECT_FALSE(d.FormatValuesDiffer());
        // Counts the preview pixels that have exactly the card colour; each match adds 1. The
        // count is checked after the dialog has closed.
        const QImage preview = d.findChild<QWidget*>(QStringLiteral("CARD_FORMAT_PREVIEW"))->grab().toImage();
        for (int y = 0; y < preview.height(); ++y)
            for (int x = 0; x < preview.width(); ++x) cardPixels += preview.pixel(x, y) == qRgb(0xDC, 0xE6, 0xFA);
        SaveReviewPicture(d, QStringLiteral("card_format_dialog_EN"));
        Press(d, "CLOSE_CANCEL");
    });
    // A marker value: Save As has already stored the format, yet closing with Cancel must return
    // Rejected and leave the caller's string alone.
    QString chosen = QStringLiteral("untouched");
    EXPECT_EQ(TCardForm1::EditCardFormat(nullptr, kPlaceCards, &chosen), QDialog::Rejected);
    EXPECT_EQ(chosen, QStringLiteral("untouched"));
    ASSERT_EQ(f.Prompts.ValuesAsked.size(), 1);
    EXPECT_EQ(f.Prompts.ValuesAsked[0].formid, QStringLiteral("SAVE_CARDFORMAT"));
    EXPECT_EQ(f.Prompts.ValuesAsked[0].values, QStringList{kPlaceCards + QStringLiteral(" #2")});
    EXPECT_GT(cardPixels, 100) << "the sheet shows its cards";

    const TQV_CardFormat* mine = formats.FindItemByName(QStringLiteral("My cards"));
    ASSERT_NE(mine, nullptr);
    EXPECT_TRUE(mine->EUserDef());
    EXPECT_EQ(mine->GetField(QStringLiteral("CARD_MARGIN_LEFT")), QStringLiteral("20mm"));
    EXPECT_EQ(mine->GetFieldNumeric(QStringLiteral("CARD_COLCOUNT")), 1);
    // The name is kept outside the data set, although the dialog edits it as a field beside the
    // others.
    EXPECT_FALSE(mine->dataset()->ContainsField(QStringLiteral("CARD_FORMAT_NAME")));
    EXPECT_EQ(formats.FindItemByName(kPlaceCards)->GetField(QStringLiteral("CARD_MARGIN_LEFT")), QStringLiteral("15mm"))
        << "the predefined format is untouched";
    const QString file = f.UserCardFile();
    EXPECT_TRUE(file.contains(QStringLiteral("name=\"My cards\""))) << file.toStdString();
    // The closing quote matters. The user's "#1" copy begins with the same words, and without the
    // quote its entry would match as well.
    EXPECT_FALSE(file.contains(QStringLiteral("name=\"") + kPlaceCards + u'"')) << "only the user's formats";
}

TEST(CardFormatDialog, ApplyKeepsAnUnchangedFormatAndNamesAChangedOne) {
    TCardDialogFixture f;
    TQV_CardFormats& formats = ProgramCards().Formats();
    // Compared after the first round, to show that Apply without changes returns the chosen name
    // and adds nothing.
    const qint32 before = formats.Count();
    OnModal<TCardForm1>([](TCardForm1& d) { Press(d, "CARDFORMAT_APPLY"); });
    QString chosen;
    EXPECT_EQ(TCardForm1::EditCardFormat(nullptr, kTentCards, &chosen), QDialog::Accepted);
    EXPECT_EQ(chosen, kTentCards);
    EXPECT_EQ(formats.Count(), before) << "no new format for an unchanged predefined one";

    // Changed: the name prompt comes; cancelled, the dialog stays open; named, it closes.
    f.Prompts.ValueAnswers = {std::nullopt, QStringList{QStringLiteral("Tent 2")}};
    OnModal<TCardForm1>([](TCardForm1& d) {
        Type(d, "CARD_HEIGHT", QStringLiteral("95mm"));
        Press(d, "CARDFORMAT_APPLY");
        EXPECT_TRUE(d.isVisible()) << "a cancelled name prompt keeps the dialog open";
        // The height is not typed again. The cancelled prompt must have kept 95mm in the working
        // data, since the new format is checked for 95 while the predefined one stays at 90.
        Press(d, "CARDFORMAT_APPLY");
    });
    EXPECT_EQ(TCardForm1::EditCardFormat(nullptr, kTentCards, &chosen), QDialog::Accepted);
    EXPECT_EQ(chosen, QStringLiteral("Tent 2"));
    ASSERT_NE(formats.FindItemByName(QStringLiteral("Tent 2")), nullptr);
    EXPECT_EQ(formats.FindItemByName(QStringLiteral("Tent 2"))->CardHeight(), 95.0f);
    EXPECT_EQ(formats.FindItemByName(kTentCards)->CardHeight(), 90.0f);

    // A user-defined format takes the changes itself, and the file follows.
    OnModal<TCardForm1>([](TCardForm1& d) {
        // "Tent 2" belongs to the user, so Apply changes it in place: the name stays, no new name
        // is scripted, and the width becomes 185.
        Type(d, "CARD_WIDTH", QStringLiteral("185mm"));
        Press(d, "CARDFORMAT_APPLY");
    });
    EXPECT_EQ(TCardForm1::EditCardFormat(nullptr, QStringLiteral("Tent 2"), &chosen), QDialog::Accepted);
    EXPECT_EQ(formats.FindItemByName(QStringLiteral("Tent 2"))->CardWidth(), 185.0f);
    EXPECT_TRUE(f.UserCardFile().contains(QStringLiteral("185mm")));
}

TEST(CardFormatDialog, ChoosingAnotherFormatAsksOnlyAboutChangedValues) {
    TCardDialogFixture f;
    OnModal<TCardForm1>([&f](TCardForm1& d) {
        // Nothing changed: no question.
        ChooseFormat(d, kTentCards);
        EXPECT_TRUE(f.Prompts.Asked.isEmpty());
        EXPECT_EQ(Working(d, "CARD_WIDTH"), QStringLiteral("190mm"));
        EXPECT_EQ(d.CurrentCardFormat(), kTentCards);

        // Changed, then Cancel: back to the old name with the changes kept.
        Type(d, "CARD_WIDTH", QStringLiteral("180mm"));
        // The answer is set just before the choice that raises the question, and the count of 1
        // below shows that the earlier, unchanged switch asked nothing.
        f.Prompts.Answers = {mrCancel};
        ChooseFormat(d, kPlaceCards);
        ASSERT_EQ(f.Prompts.Asked.size(), 1);
        EXPECT_EQ(f.Prompts.Asked[0].key, QStringLiteral("CARDFORMAT_APPLY_CHANGES"));
        // The question names the format being left, whose values changed, not the one being
        // chosen.
        EXPECT_EQ(f.Prompts.Asked[0].args.value(0).toString(), kTentCards);
        // Both the working data and the combo box must go back to the old name. Otherwise the
        // dialog would show one format's name over another's values, and choosing the place cards
        // again below would be no change.
        EXPECT_EQ(Working(d, "CARD_FORMAT_NAME"), kTentCards);
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("CARD_FORMAT_NAME"))->currentText(), kTentCards);
        EXPECT_EQ(Working(d, "CARD_WIDTH"), QStringLiteral("180mm"));

        // No: the changes go, the other format shows.
        f.Prompts.Answers = {mrNo};
        ChooseFormat(d, kPlaceCards);
        EXPECT_EQ(Working(d, "CARD_WIDTH"), QStringLiteral("85mm"));
        EXPECT_EQ(d.CurrentCardFormat(), kPlaceCards);
        Press(d, "CLOSE_CANCEL");
    });
    QString chosen;
    EXPECT_EQ(TCardForm1::EditCardFormat(nullptr, kPlaceCards, &chosen), QDialog::Rejected);
    // The typed 180mm lived only in the working data, so after the answer No the stored tent
    // format still has its 190.
    EXPECT_EQ(ProgramCards().Formats().FindItemByName(kTentCards)->CardWidth(), 190.0f);
}

TEST(CardFormatDialog, OnlyTheUsersFormatsCanBeRemoved) {
    TCardDialogFixture f;
    TQV_CardFormats& formats = ProgramCards().Formats();
    AddUserFormat(QStringLiteral("Mine"), *formats.FindItemByName(kTentCards));
    // The list of available formats is rebuilt so that the dialog offers "Mine", then the file is
    // written so that its later disappearance from there proves something.
    ProgramCards().UpdateAvailableCardFormats(f.Services.Local);
    ASSERT_TRUE(SaveCardConfig().isEmpty());
    ASSERT_TRUE(f.UserCardFile().contains(QStringLiteral("name=\"Mine\"")));
    OnModal<TCardForm1>([&f](TCardForm1& d) {
        auto* remove = d.findChild<QPushButton*>(QStringLiteral("CARDFORMAT_REMOVE"));
        ASSERT_NE(remove, nullptr);
        EXPECT_FALSE(remove->isEnabled()) << "a predefined format";
        ChooseFormat(d, QStringLiteral("Mine"));
        EXPECT_TRUE(remove->isEnabled());
        // The question closed without an answer keeps the format.
        Press(d, "CARDFORMAT_REMOVE");
        ASSERT_EQ(f.Prompts.Asked.size(), 1);
        EXPECT_EQ(f.Prompts.Asked[0].key, QStringLiteral("CONFIRM_CARDFORMAT_DELETE"));
        // No is the default button, so confirming without looking does not delete.
        EXPECT_EQ(f.Prompts.Asked[0].defaultButton, mbNo);
        EXPECT_NE(ProgramCards().Formats().FindItemByName(QStringLiteral("Mine")), nullptr);
        f.Prompts.Answers = {mrYes};
        Press(d, "CARDFORMAT_REMOVE");
        EXPECT_EQ(ProgramCards().Formats().FindItemByName(QStringLiteral("Mine")), nullptr);
        EXPECT_EQ(Working(d, "CARD_FORMAT_NAME"), kPlaceCards) << "the default format shows";
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("CARD_FORMAT_NAME"))->findText(QStringLiteral("Mine")), -1);
        EXPECT_FALSE(remove->isEnabled());
        Press(d, "CLOSE_CANCEL");
    });
    QString chosen;
    TCardForm1::EditCardFormat(nullptr, kPlaceCards, &chosen);
    // The dialog was closed with Cancel, but the removal had already been confirmed and must have
    // reached the user's file.
    EXPECT_FALSE(f.UserCardFile().contains(QStringLiteral("name=\"Mine\"")));

    // Without a default format the removed values stay on show and can still be edited.
    formats.FindItemByName(kPlaceCards)->SetDefault(false);
    AddUserFormat(QStringLiteral("Mine"), *formats.FindItemByName(kTentCards));
    ProgramCards().UpdateAvailableCardFormats(f.Services.Local);
    f.Prompts.Answers = {mrYes};
    OnModal<TCardForm1>([](TCardForm1& d) {
        Press(d, "CARDFORMAT_REMOVE");
        EXPECT_EQ(ProgramCards().Formats().FindItemByName(QStringLiteral("Mine")), nullptr);
        // 190mm is the width "Mine" copied from the tent cards. The format is gone, but its values
        // remain as working data.
        EXPECT_EQ(Working(d, "CARD_WIDTH"), QStringLiteral("190mm"));
        Type(d, "CARD_WIDTH", QStringLiteral("150mm"));
        EXPECT_EQ(Working(d, "CARD_WIDTH"), QStringLiteral("150mm"));
        Press(d, "CLOSE_CANCEL");
    });
    EXPECT_EQ(TCardForm1::EditCardFormat(nullptr, QStringLiteral("Mine"), &chosen), QDialog::Rejected);
}

// Messages go to the script; the name of Save As is asked in the real prompt.
class TRealValuePrompts : public TScriptedPrompts {
public:
    // Opens the real prompt in place of a scripted answer and hands validate on unchanged, so the
    // name is typed and checked as in the program while messages are still recorded in Asked.
    bool PromptValues(const QString& formid, QStringList& values, QAction* validate) override {
        return ShowValuePrompt(formid, values, validate);
    }
};

TEST(CardFormatDialog, ANewNameMustBeFreeAndNotBlank) {
    TCardDialogFixture f;
    // The messages are read from this object, not from f.Prompts. Being declared after the
    // fixture, it is destroyed before it.
    TRealValuePrompts prompts;
    // Typed into the prompt of Save As and confirmed with OK: a refused name keeps the prompt
    // open; the accepted one comes last.
    const struct {
        // The name is typed exactly as written. Three blanks are refused without a message; a
        // leading blank does not make a taken name free, so that case brings one message; "  New
        // one " is accepted and arrives in the dialog as "New one".
        QString name;
        bool accepted;
        int messages;
    } cases[] = {{QStringLiteral("   "), false, 0}, {u' ' + kPlaceCards, false, 1}, {QStringLiteral("  New one "), true, 0}};
    // Shows that the inner callback ran. Without it, a prompt that never opened would skip all the
    // name checks unnoticed.
    bool prompted = false;
    OnModal<TCardForm1>([&](TCardForm1& d) {
        // Set up before Save As is pressed, because that press does not return until the prompt
        // has closed.
        WhenModal<TDynamicPromptForm>([&](TDynamicPromptForm& prompt) {
            prompted = true;
            // The name field and OK of the card format's name form, by their field ids.
            TFormField* name = prompt.Frame()->GetField(QStringLiteral("QUERYRESULT"));
            TFormField* okField = prompt.Frame()->GetField(QStringLiteral("OK_BUTTON"));
            auto* edit = name ? qobject_cast<QLineEdit*>(name->GetWinControl()) : nullptr;
            auto* ok = okField ? qobject_cast<QPushButton*>(okField->GetWinControl()) : nullptr;
            // Rejects before the ASSERTs, which leave the callback at once; a prompt still open
            // then would keep its event loop waiting.
            if (!edit || !ok) prompt.reject();
            ASSERT_NE(edit, nullptr);
            ASSERT_NE(ok, nullptr);
            for (const auto& c : cases) {
                // Cleared for each case, so that the message count belongs to this name alone.
                prompts.Asked.clear();
                // A refused name stays in the edit, so the old text is removed before the next one
                // is typed.
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_Delete);
                QTest::keyClicks(edit, c.name);
                QTest::mouseClick(ok, Qt::LeftButton);
                EXPECT_EQ(!prompt.isVisible(), c.accepted) << c.name.toStdString();
                EXPECT_EQ(prompts.Asked.size(), c.messages) << c.name.toStdString();
                if (c.messages > 0) {
                    EXPECT_EQ(prompts.Asked.value(0).key, QStringLiteral("CARDFORMATNAME_ALREADY_EXISTS"));
                }
            }
            // Reached with the prompt open only if the last name was refused; closing it lets the
            // press of Save As return.
            if (prompt.isVisible()) prompt.reject();
        });
        Press(d, "CARDFORMAT_SAVEAS");
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("CARD_FORMAT_NAME"))->currentText(), QStringLiteral("New one"));
        Press(d, "CLOSE_CANCEL");
    });
    QString chosen;
    TCardForm1::EditCardFormat(nullptr, kPlaceCards, &chosen);
    EXPECT_TRUE(prompted);
}

TEST(CardFormatDialog, GermanForm) {
    TCardDialogFixture f;
    SetLanguage(QStringLiteral("DE"));
    OnModal<TCardForm1>([](TCardForm1& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Kartenformat"));
        SaveReviewPicture(d, QStringLiteral("card_format_dialog_DE"));
        Press(d, "CLOSE_CANCEL");
    });
    QString chosen;
    TCardForm1::EditCardFormat(nullptr, kPlaceCards, &chosen);
    // The fixture's destructor does not reset the language, so it is set back here for the tests
    // that follow.
    SetLanguage(QStringLiteral("EN"));
}

// In German the program's own formats and layouts are shown by German names (and stay chosen
// by the names they are stored under, so reports keep their layouts in every language), and
// the dialog shows lengths with the decimal comma; the cards read what it shows.
TEST(CardFormatDialog, GermanNamesAndLengthsWithTheDecimalComma) {
    TCardDialogFixture f;
    SetLanguage(QStringLiteral("DE"));
    // The fixture filled both lists before the language changed, so they are rebuilt to pick up
    // the German names.
    ProgramCards().UpdateAvailableCardFormats(f.Services.Local);
    ProgramCards().UpdateAvailableCardLayouts(f.Services.Local);
    // Each entry pairs the stored name with the shown one, as in "Ticket|Eintrittskarte".
    EXPECT_EQ(CommaTextToList(f.Services.Local.GetField(QStringLiteral("SYS_AVAILABLE_CARDLAYOUTS"))),
              QStringList({"Ticket|Eintrittskarte", "Tent card|Klappkarte", "Folded card 95 x 90|Klappkarte 95 x 90",
                           "Name badge|Namensschild", "Place card|Tischkarte"}));
    EXPECT_EQ(ShownCardName(QStringLiteral("A4 place cards 85 x 54 mm"), false), QStringLiteral("A4-Tischkarten 85 x 54 mm"));
    // A format of the user's own keeps its name.
    EXPECT_EQ(ShownCardName(QStringLiteral("Place card"), true), QStringLiteral("Place card"));
    const QString placeCards = kPlaceCards;

    OnModal<TCardForm1>([](TCardForm1& d) {
        auto* names = d.findChild<QComboBox*>(QStringLiteral("CARD_FORMAT_NAME"));
        ASSERT_NE(names, nullptr);
        QStringList shown;
        for (int i = 0; i < names->count(); ++i) shown << names->itemText(i);
        EXPECT_EQ(shown, QStringList({"A4-Klappkarten 95 x 90 mm", "A4-Klappkarten 190 x 90 mm", "A4-Namensschilder 90 x 60 mm",
                                      "A4-Tischkarten 85 x 54 mm", "Eintrittskarte 210 x 99 mm"}));
        const struct {
            const char* field;
            const char* text;
            float mm;
        } lengths[] = {{"CARD_MARGIN_TOP", "13,5mm", 13.5f}, {"CARD_MARGIN_BOTTOM", "13,5mm", 13.5f}, {"CARD_WIDTH", "85mm", 85}};
        for (const auto& l : lengths) {
            auto* edit = d.findChild<QLineEdit*>(QLatin1String(l.field));
            ASSERT_NE(edit, nullptr) << l.field;
            // Checks the shown text and its reading together: "13,5mm" must parse to 13.5, not
            // stop at the comma. A whole length such as "85mm" has no decimals.
            EXPECT_EQ(edit->text(), QLatin1String(l.text)) << l.field;
            EXPECT_FLOAT_EQ(ParseLengthMM(edit->text()), l.mm) << l.field;
        }
        SaveReviewPicture(d, QStringLiteral("card_format_dialog_DE_lengths"));
        Press(d, "CLOSE_CANCEL");
    });
    QString chosen;
    // The dialog is opened by the stored English name, although its list shows only German ones.
    TCardForm1::EditCardFormat(nullptr, placeCards, &chosen);
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
