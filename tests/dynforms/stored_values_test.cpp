#include "dynforms/dynamic_frame.h"

#include "common/fake_shell.h"
#include "common/recording_log_sink.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "controls/flat_page_control.h"
#include "dialogs/prompt_service.h"
#include "dynforms/form_field.h"
#include "dynforms/form_fixture.h"
#include "foundation/localization.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QTimer>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The shipped guest form editing guests that an import filled: values longer than the form's
// limits and values its lists do not hold.
class StoredValuesTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        FOldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
        FOldUser = qgetenv("QUORVEL_USER_DIR");
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
        FConfig = std::make_unique<TUTF8IniFile>(test::SourceDir() + "/config/qvconfig.ini");
        FShell.Config = std::make_unique<TUTF8IniFile>(test::SourceDir() + "/config/qvconfig.ini");
        SetShellServices(&FShell);
        FServices.Config = FConfig.get();
        TQVLogger::SetLogSink(&FLog);
        SetLanguage(QLatin1String(GetParam()));
        Build("GUESTDATA");
    }
    void Build(const char* formid) {
        delete FFrame;
        FFrame = new TdynamicFrame(&FWindow);
        FFrame->LoadForm2(QLatin1String(formid));
        FFrame->BuildForm();
        FFrame->FitSize();
        FWindow.resize(FFrame->size());
        FFrame->show();
        FWindow.show();
        FWindow.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&FWindow));
    }
    void TearDown() override {
        delete FFrame;
        TQVLogger::SetLogSink(nullptr);
        SetShellServices(nullptr);
        SetLanguage(QStringLiteral("EN"));
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
        qputenv("QUORVEL_USER_DIR", FOldUser);
    }
    // A date as a German planner types it ("20.6.27", "20062027"), as the planner of the test's
    // language types it: in English month, day and year, with "/".
    static QString Typed(const char* german) {
        const QString text = QLatin1String(german);
        if (GetLanguage() == QLatin1String("DE")) return text;
        const QStringList parts = text.split(u'.');
        if (parts.size() == 3) return parts[1] + u'/' + parts[0] + u'/' + parts[2];
        return text.mid(2, 2) + text.left(2) + text.mid(4);
    }
    // A date as the field shows it: "6/2/2027" in English, "02.06.2027" in German.
    static QString Shown(QDate date) {
        return date.toString(GetLanguage() == QLatin1String("DE") ? QStringLiteral("dd.MM.yyyy") : QStringLiteral("M/d/yyyy"));
    }
    QWidget* Control(const char* id) const {
        TFormField* field = FFrame->GetField(QLatin1String(id));
        return field ? field->GetWinControl() : nullptr;
    }
    QLineEdit* Edit(const char* id) const {
        if (auto* combo = qobject_cast<QComboBox*>(Control(id))) return combo->lineEdit();
        return qobject_cast<QLineEdit*>(Control(id));
    }
    void ShowPage(const char* id) {
        ASSERT_TRUE(FFrame->ShowPage(QLatin1String(id)));
        QCoreApplication::processEvents();
    }
    // Clicks into the edit at its end and types, as a user would.
    void TypeAtEnd(QLineEdit* edit, const QString& keys) {
        QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(edit->width() - 4, edit->height() / 2));
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClicks(edit, keys);
    }
    void Apply() {
        auto* button = qobject_cast<QPushButton*>(Control("APPLYBUTTON"));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void Imported(TGenericDataSet& guest, const char* surname) {
        guest.SetField(QStringLiteral("SURNAME"), QLatin1String(surname));
        guest.SetField(QStringLiteral("COUNTRY"), QStringLiteral("Schweden"));
        guest.SetField(QStringLiteral("MENUE"), QStringLiteral("Fish"));
        guest.SetField(QStringLiteral("AGE"), QStringLiteral("about 40"));
    }

    QTemporaryDir FUser;
    QByteArray FOldProgram, FOldUser;
    test::TFakeShell FShell;
    std::unique_ptr<TUTF8IniFile> FConfig;
    test::TFormDataServices FServices;
    test::TRecordingSink FLog;
    QWidget FWindow;
    TdynamicFrame* FFrame = nullptr;
};

TEST_P(StoredValuesTest, EditingOneFieldKeepsImportedValuesTheFormCannotOffer) {
    TGenericDataSet anna, bert;
    Imported(anna, "Lindqvist");
    bert.SetField(QStringLiteral("SURNAME"), QStringLiteral("Berg"));
    bert.SetField(QStringLiteral("COUNTRY"), QStringLiteral("SE"));
    bert.SetField(QStringLiteral("MENUE"), QStringLiteral("Vegan"));
    auto* menu = qobject_cast<QComboBox*>(Control("MENUE"));
    ASSERT_NE(menu, nullptr);

    // Twice: fresh, and again after another guest was shown and the first one came back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        FFrame->SetDataSet(&anna);
        ShowPage("CONTACT");
        EXPECT_EQ(Edit("COUNTRY")->text(), QStringLiteral("Schweden"));
        ShowPage("EVENT");
        EXPECT_TRUE(menu->currentText().startsWith(QLatin1String("Fish"))) << menu->currentText().toStdString();
        EXPECT_NE(menu->currentText(), QStringLiteral("Fish")); // marked as not one of the list's
        ShowPage("PERSON");
        TypeAtEnd(Edit("TITLE2"), round == 0 ? QStringLiteral("Dr.") : QStringLiteral(" h.c."));
        Apply();
        EXPECT_EQ(anna.GetField(QStringLiteral("TITLE2")), round == 0 ? QStringLiteral("Dr.") : QStringLiteral("Dr. h.c."));
        EXPECT_EQ(anna.GetField(QStringLiteral("COUNTRY")), QStringLiteral("Schweden"));
        EXPECT_EQ(anna.GetField(QStringLiteral("MENUE")), QStringLiteral("Fish"));
        // A number field cannot show text; the text stays all the same.
        EXPECT_EQ(anna.GetField(QStringLiteral("AGE")), QStringLiteral("about 40"));

        // A guest whose menu is on the list shows it without the other guest's extra entry.
        FFrame->SetDataSet(&bert);
        EXPECT_EQ(menu->count(), 4);
        EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("MENUE")), QStringLiteral("Vegan"));
        EXPECT_EQ(menu->currentIndex(), 2);
        ShowPage("CONTACT");
        EXPECT_EQ(Edit("COUNTRY")->text(), QStringLiteral("SE"));
    }

    // Choosing a listed menu replaces the unlisted one; choosing the marked entry again keeps it.
    FFrame->SetDataSet(&anna);
    ShowPage("EVENT");
    ASSERT_EQ(menu->count(), 5);
    menu->setFocus();
    QTest::keyClick(menu, Qt::Key_Home);
    EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("MENUE")), QStringLiteral("Standard"));
    QTest::keyClick(menu, Qt::Key_End);
    EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("MENUE")), QStringLiteral("Fish"));
    QTest::keyClick(menu, Qt::Key_Up);
    Apply();
    EXPECT_EQ(anna.GetField(QStringLiteral("MENUE")), QStringLiteral("Children"));
}

TEST_P(StoredValuesTest, TheLengthLimitHoldsForTypingOnly) {
    TGenericDataSet anna;
    Imported(anna, "Lindqvist");
    FFrame->SetDataSet(&anna);
    ShowPage("CONTACT");
    QLineEdit* country = Edit("COUNTRY");
    // A longer stored value does not grow.
    TypeAtEnd(country, QStringLiteral("x"));
    EXPECT_EQ(country->text(), QStringLiteral("Schweden"));
    EXPECT_FALSE(FFrame->IsModified());
    // It may shrink, and then does not grow back.
    QTest::keyClick(country, Qt::Key_Backspace);
    QTest::keyClicks(country, QStringLiteral("nx"));
    EXPECT_EQ(country->text(), QStringLiteral("Schwede"));
    // Typed anew it holds the limit.
    country->selectAll();
    QTest::keyClicks(country, QStringLiteral("Sweden"));
    EXPECT_EQ(country->text(), QStringLiteral("Sw"));
    Apply();
    EXPECT_EQ(anna.GetField(QStringLiteral("COUNTRY")), QStringLiteral("Sw"));
    // An empty field holds the limit from the start.
    TGenericDataSet empty;
    FFrame->SetDataSet(&empty);
    TypeAtEnd(country, QStringLiteral("DEU"));
    EXPECT_EQ(country->text(), QStringLiteral("DE"));
}

// Dates typed into the event's date field as the program writes them, in the form of the
// program's language.
TEST_P(StoredValuesTest, ADateTypedAsTheProgramWritesItIsThatDate) {
    Build("EVENTDATA");
    auto* date = qobject_cast<QDateEdit*>(Control("EVT_DATE"));
    ASSERT_NE(date, nullptr);
    QLineEdit* venue = Edit("EVT_PLACE");
    const struct {
        const char* typed;
        QDate date;
    } cases[] = {{"20.06.2027", QDate(2027, 6, 20)}, {"2.6.2027", QDate(2027, 6, 2)},
                 {"20.6.2027", QDate(2027, 6, 20)}, {"02.06.27", QDate(2027, 6, 2)},
                 {"20062027", QDate(2027, 6, 20)}, {"1.12.2027", QDate(2027, 12, 1)},
                 {"9.3.75", QDate(1975, 3, 9)}};
    TGenericDataSet event;
    // Fresh into the empty field, then over the date the last case left.
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.typed) + (round ? " over a date" : ""));
            if (round == 0) {
                event.Clear();
                FFrame->SetDataSet(&event);
            }
            date->setFocus();
            if (round == 0) {
                EXPECT_EQ(date->text(), date->specialValueText());
            }
            QTest::keyClick(date, Qt::Key_Delete);
            QTest::keyClicks(date, Typed(c.typed));
            QTest::mouseClick(venue, Qt::LeftButton);
            EXPECT_TRUE(venue->hasFocus());
            EXPECT_EQ(date->date(), c.date);
            EXPECT_EQ(date->text(), Shown(c.date));
            FFrame->ApplyData()->trigger();
            EXPECT_EQ(event.GetField(QStringLiteral("EVT_DATE")), c.date.toString(Qt::ISODate));
        }
    }
}

// A typed date that is no date stays in view, marked; nothing is applied until it is one.
TEST_P(StoredValuesTest, ADateThatCannotBeReadIsShownAsTypedAndNotApplied) {
    Build("EVENTDATA");
    auto* date = qobject_cast<QDateEdit*>(Control("EVT_DATE"));
    ASSERT_NE(date, nullptr);
    QLineEdit* venue = Edit("EVT_PLACE");
    TGenericDataSet event;
    event.SetField(QStringLiteral("EVT_DATE"), QStringLiteral("2027-06-20"));
    FFrame->SetDataSet(&event);
    test::TScriptedPrompts prompts;
    for (const char* german : {"31.02.2027", "20.06.202", "20.06.0027"}) {
        const QString typed = Typed(german);
        SCOPED_TRACE(typed.toStdString());
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Delete);
        QTest::keyClicks(date, typed);
        QTest::mouseClick(venue, Qt::LeftButton);
        EXPECT_EQ(date->text(), typed);
        EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2027-06-20"));
        const qsizetype asked = prompts.Asked.size();
        FFrame->ApplyData()->trigger();
        ASSERT_EQ(prompts.Asked.size(), asked + 1);
        EXPECT_EQ(prompts.Asked.last().key, QStringLiteral("INVALID_DATE"));
        EXPECT_EQ(prompts.Asked.last().args.value(0).toString(), typed);
        // With a date as it is typed.
        EXPECT_EQ(prompts.Asked.last().args.value(2).toString(), Shown(QDate(2027, 6, 20)));
        EXPECT_TRUE(FFrame->IsModified());
        EXPECT_TRUE(date->hasFocus());
        EXPECT_EQ(date->text(), typed);
        EXPECT_EQ(event.GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2027-06-20"));
        // Leaving the form asks; Yes cannot apply it either, and the form stays.
        prompts.Answers = {mrYes};
        EXPECT_FALSE(FFrame->LeaveFormCheck(QStringLiteral("SAVE_FORM_CHANGES")));
    }
    // The field and the program's own message about it.
    QDir().mkpath(test::ArtifactDir() + "/forms");
    QTest::mouseClick(venue, Qt::LeftButton);
    const QString path = test::ArtifactDir() + "/forms/stored_values_%1_unreadable_date%2.png";
    EXPECT_TRUE(FWindow.grab().save(path.arg(QLatin1String(GetParam()), QString())));
    {
        TQVDialogPrompts dialogs;
        SetPromptService(&dialogs);
        bool shown = false;
        std::function<void()> poll = [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                QTimer::singleShot(0, poll);
                return;
            }
            shown = true;
            EXPECT_TRUE(dialog->grab().save(path.arg(QLatin1String(GetParam()), QStringLiteral("_message"))));
            QTest::keyClick(dialog, Qt::Key_Escape);
        };
        QTimer::singleShot(0, poll);
        FFrame->ApplyData()->trigger();
        SetPromptService(&prompts);
        EXPECT_TRUE(shown);
    }
    // A step with the arrow keys gives a date again.
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Up);
    EXPECT_EQ(date->text(), Shown(date->date()));
    EXPECT_EQ(date->date().toString(Qt::ISODate), FFrame->LocalFormData()->GetField(QStringLiteral("EVT_DATE")));
    QTest::mouseClick(venue, Qt::LeftButton);
    EXPECT_EQ(date->text(), Shown(date->date()));
    prompts.Asked.clear();
    FFrame->ApplyData()->trigger();
    EXPECT_TRUE(prompts.Asked.isEmpty());
    EXPECT_EQ(event.GetField(QStringLiteral("EVT_DATE")), date->date().toString(Qt::ISODate));
    // Typed anew as a date, it applies.
    date->setFocus();
    QTest::keyClick(date, Qt::Key_Delete);
    QTest::keyClicks(date, Typed("21.06.2027"));
    QTest::mouseClick(venue, Qt::LeftButton);
    FFrame->ApplyData()->trigger();
    EXPECT_EQ(event.GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2027-06-21"));
    EXPECT_FALSE(FFrame->IsModified());
}

// The date field shows what is typed at every key: where its parts cannot show the keys as typed
// (a day the month has not, "30.02"; a key the date has no place for, "12.03" in English; a fifth
// digit of a year) the keys show as they are, and are read when the field is left. The field
// showed another date on the way ("28.02.2027", "2/3/0000") and took its parts into the record
// part by part. A date the parts can show (29 February of a leap year typed before its year)
// is taken whole; keys typed over the year alone go into the year.
TEST_P(StoredValuesTest, ADateShowsTheKeysAsTypedAtEveryKey) {
    Build("EVENTDATA");
    auto* date = qobject_cast<QDateEdit*>(Control("EVT_DATE"));
    ASSERT_NE(date, nullptr);
    QLineEdit* text = date->findChild<QLineEdit*>();
    QLineEdit* venue = Edit("EVT_PLACE");
    TGenericDataSet event;
    event.SetField(QStringLiteral("EVT_DATE"), QStringLiteral("2027-06-20"));
    FFrame->SetDataSet(&event);
    const bool german = GetLanguage() == QLatin1String("DE");
    const struct {
        QString keys;
        QString taken; // the date stored, empty for a text that is no date (it stays as typed)
    } cases[] = {
        {Typed("30.02.2027"), QString()},
        {german ? QStringLiteral("3/12/2027") : QStringLiteral("12.03.2027"), QString()},
        {Typed("01.03.20277"), QString()},
        {Typed("29.02.2028"), QStringLiteral("2028-02-29")},
        {Typed("21.06.2027"), QStringLiteral("2027-06-21")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys.toStdString());
        date->setFocus();
        // Delete empties the date (a change of its own).
        QTest::keyClick(date, Qt::Key_Delete);
        const QString emptied = FFrame->LocalFormData()->GetField(QStringLiteral("EVT_DATE"));
        for (qsizetype i = 0; i < c.keys.size(); ++i) {
            QTest::keyClicks(date, c.keys.mid(i, 1));
            EXPECT_TRUE(text->text().startsWith(c.keys.left(i + 1))) << c.keys.left(i + 1).toStdString() << " shows as " << text->text().toStdString();
            EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("EVT_DATE")), emptied)
                << "taken part by part at " << c.keys.left(i + 1).toStdString();
        }
        QTest::mouseClick(venue, Qt::LeftButton);
        if (c.taken.isEmpty()) {
            // The field keeps the date it was given while it shows what is no date.
            EXPECT_EQ(text->text(), c.keys);
            EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("EVT_DATE")), event.GetField(QStringLiteral("EVT_DATE")));
        } else {
            EXPECT_EQ(text->text(), Shown(QDate::fromString(c.taken, Qt::ISODate)));
            EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("EVT_DATE")), c.taken);
        }
        FFrame->RevertDataExecute();
    }
    // The year typed over the year alone (double-clicked, as a planner selects a part).
    date->setFocus();
    text->setSelection(int(text->text().size()) - 4, 4);
    QTest::keyClicks(date, QStringLiteral("2029"));
    EXPECT_EQ(text->text(), Shown(QDate(2029, 6, 20)));
    QTest::mouseClick(venue, Qt::LeftButton);
    EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2029-06-20"));
}

// A date typed key by key as the other language writes it ("12.03.1980" in English, "3/12/1980"
// in German) is refused however the form takes it: Enter, leaving the field, the question's Yes
// after a modifier on the way to a command (the Ctrl of Ctrl+S), and the form built anew in its
// language, which shows the text still and still refuses it. Enter took it with day and month
// exchanged, so did the Yes after a Ctrl, and the rebuilt form dropped the text and applied.
TEST_P(StoredValuesTest, AnotherLanguagesDateIsRefusedHoweverTheFormTakesIt) {
    Build("EVENTDATA");
    TGenericDataSet event;
    event.SetField(QStringLiteral("EVT_DATE"), QStringLiteral("2027-06-20"));
    FFrame->SetDataSet(&event);
    test::TScriptedPrompts prompts;
    const QString other = GetLanguage() == QLatin1String("DE") ? QStringLiteral("3/12/1980") : QStringLiteral("12.03.1980");
    enum TWay { Enter, Leave, CtrlThenYes, Rebuilt };
    for (const TWay way : {Enter, Leave, CtrlThenYes, Rebuilt}) {
        SCOPED_TRACE(int(way));
        auto* date = qobject_cast<QDateEdit*>(Control("EVT_DATE"));
        ASSERT_NE(date, nullptr);
        date->setFocus();
        QTest::keyClick(date, Qt::Key_Delete);
        QTest::keyClicks(date, other);
        switch (way) {
        case Enter:
            QTest::keyClick(date, Qt::Key_Return);
            break;
        case Leave:
            QTest::mouseClick(Edit("EVT_PLACE"), Qt::LeftButton);
            break;
        case CtrlThenYes:
            QTest::keyPress(date, Qt::Key_Control);
            QTest::keyRelease(date, Qt::Key_Control, Qt::ControlModifier);
            prompts.Answers = {mrYes};
            EXPECT_FALSE(FFrame->LeaveFormCheck(QStringLiteral("EVENTDATA_MODIFIED_APPLY")));
            break;
        case Rebuilt: {
            const TKeptFormInput kept(*FFrame);
            FFrame->BuildForm();
            FFrame->SetDataSet(&event);
            date = qobject_cast<QDateEdit*>(Control("EVT_DATE"));
            ASSERT_NE(date, nullptr);
            break;
        }
        }
        EXPECT_EQ(date->findChild<QLineEdit*>()->text(), other);
        EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2027-06-20"));
        prompts.Asked.clear();
        FFrame->ApplyData()->trigger();
        EXPECT_EQ(prompts.Asked.size(), 1);
        if (!prompts.Asked.isEmpty()) {
            EXPECT_EQ(prompts.Asked.last().key, QStringLiteral("INVALID_DATE"));
            EXPECT_EQ(prompts.Asked.last().args.value(0).toString(), other);
        }
        EXPECT_EQ(event.GetField(QStringLiteral("EVT_DATE")), QStringLiteral("2027-06-20"));
        event.SetField(QStringLiteral("EVT_DATE"), QStringLiteral("2027-06-20"));
        FFrame->SetDataSet(&event);
    }
}

// A number field that shows a text on its way to a number ("-") keeps the value it was given
// while the planner types; the text was read as 0. The form holds the planner's edit all the
// same, so that a command that takes the event is offered and says what it refuses.
TEST_P(StoredValuesTest, ANumberOnItsWayKeepsTheValueGiven) {
    TGenericDataSet guest;
    guest.SetField(QStringLiteral("AGE"), QStringLiteral("50"));
    FFrame->SetDataSet(&guest);
    QLineEdit* age = Edit("AGE");
    ASSERT_NE(age, nullptr);
    age->setFocus();
    QTest::keyClick(age, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(age, Qt::Key_Minus);
    ASSERT_EQ(age->text(), QStringLiteral("-"));
    EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("AGE")), QStringLiteral("50"));
    EXPECT_TRUE(FFrame->IsModified());
}

// A stored text that is no date (an imported "June 1980") is shown as it is and kept.
TEST_P(StoredValuesTest, AStoredTextThatIsNoDateIsShownAndKept) {
    TGenericDataSet anna;
    Imported(anna, "Lindqvist");
    anna.SetField(QStringLiteral("BTHDAT"), QStringLiteral("June 1980"));
    FFrame->SetDataSet(&anna);
    auto* birth = qobject_cast<QDateEdit*>(Control("BTHDAT"));
    ASSERT_NE(birth, nullptr);
    EXPECT_EQ(birth->text(), QStringLiteral("June 1980"));
    TypeAtEnd(Edit("TITLE2"), QStringLiteral("Dr."));
    Apply();
    EXPECT_EQ(anna.GetField(QStringLiteral("BTHDAT")), QStringLiteral("June 1980"));
    EXPECT_EQ(anna.GetField(QStringLiteral("TITLE2")), QStringLiteral("Dr."));
    // Another guest with a date shows the date, and the first one the text again.
    TGenericDataSet bert;
    bert.SetField(QStringLiteral("BTHDAT"), QStringLiteral("1975-03-09"));
    FFrame->SetDataSet(&bert);
    EXPECT_EQ(birth->date(), QDate(1975, 3, 9));
    EXPECT_EQ(birth->text(), Shown(QDate(1975, 3, 9)));
    FFrame->SetDataSet(&anna);
    EXPECT_EQ(birth->text(), QStringLiteral("June 1980"));
    // A date typed over it replaces it.
    birth->setFocus();
    QTest::keyClicks(birth, Typed("12.06.1980"));
    QTest::mouseClick(Edit("FIRSTNAME"), Qt::LeftButton);
    Apply();
    EXPECT_EQ(anna.GetField(QStringLiteral("BTHDAT")), QStringLiteral("1980-06-12"));
}

// The guest form with an imported country name and an imported menu, in both languages.
TEST_P(StoredValuesTest, ReviewPictures) {
    TGenericDataSet anna;
    Imported(anna, "Lindqvist");
    anna.SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Anna"));
    anna.SetField(QStringLiteral("CITY"), QStringLiteral("Göteborg"));
    anna.SetField(QStringLiteral("BTHDAT"), QStringLiteral("Juni 1980"));
    FFrame->SetDataSet(&anna);
    QDir().mkpath(test::ArtifactDir() + "/forms");
    for (const char* page : {"PERSON", "CONTACT", "EVENT"}) {
        ShowPage(page);
        const QString path = QStringLiteral("%1/forms/stored_values_%2_%3.png")
                                 .arg(test::ArtifactDir(), QLatin1String(GetParam()), QLatin1String(page));
        EXPECT_TRUE(FWindow.grab().save(path)) << path.toStdString();
    }
    EXPECT_TRUE(FLog.Lines.isEmpty()) << FLog.Lines.join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, StoredValuesTest, ::testing::Values("EN", "DE"));

} // namespace
} // namespace qv
