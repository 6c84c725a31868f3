/*
 * Checks the lookup of interface texts: language files in layers, the recording of missing texts,
 * line breaks, comma lists, form files and the choice of language. The fixture builds a small
 * program folder and user folder, points the environment at them and installs a fake shell and a
 * recording log. SetLanguage then loads the language files, and the lookups work on that global
 * state, which TearDown takes away again. Texts not found are gathered in memory and reach the
 * user's folder on FlushMissingTexts. The last test reads the language files of the source tree
 * instead.
 */
#include "common/recording_log_sink.h"
#include <gtest/gtest.h>

#include "common/fake_shell.h"
#include "common/test_support.h"
#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/lang_ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdlib>
#include <ostream>
#include <string>

using namespace qv;

namespace {

// Every test starts in German with three layers: the base file, the pro file and the file of the
// partner acme. No English language file is written, so after a change to EN the lookups find
// nothing and give their defaults.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both folders are set through the environment before any path is asked for, so the tests
        // stay out of the real program and user folders.
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(FProgram.path()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
        FShell.Config = std::make_unique<TUTF8IniFile>(Config("qvconfig.ini"));
        // The shell and the log sink are handed over as plain pointers to members of the fixture,
        // so they must be withdrawn before the fixture dies.
        SetShellServices(&FShell);
        TQVLogger::SetLogSink(&FLog);
        test::WriteFile(Config("qvconfig.ini"),
                        "[Product Customization]\nPartnerId=acme\n"
                        "[Languages]\nEN=English\nFR=Francais\nDE=Deutsch\n");
        test::WriteFile(Config("qvlang_DE.ini"),
                        "\xEF\xBB\xBF[UI_LABELS]\nOK=Fine\nCancel=Abbrechen\n"
                        "Empty=\nTwo=Erste\\nZweite\n"
                        "[ui_labels]\nSave=lower\n"
                        "[DATA_TEXT]\nRed=Rot\nGreen=Grün\nDark Blue=Dunkelblau\n"
                        "Fee=Gebühr\n"
                        "[DATA_TEXT_SHORT]\nVegan=Vg\n"
                        "[FORM_DESCRIPTIONS]\nguest_Fee=Gebühr des Gastes\n"
                        "[INPUT_FORMS]\nspecial=special_form.xml\n");
        test::WriteFile(Config("qvlang_pro_DE.ini"), "[UI_LABELS]\nCancel=Zurück\n");
        test::WriteFile(Config("qvlang_acme_DE.ini"), "[UI_LABELS]\nOK=Good\n");
        // Opened again because the first object was made before the file existed and so had
        // nothing to read.
        FShell.Config = std::make_unique<TUTF8IniFile>(Config("qvconfig.ini"));
        // Comes last, since loading needs the language files and the partner id, which names the
        // acme file.
        SetLanguage(QStringLiteral("de"));
    }
    // Resets the process-wide pointers and variables, so that no later test reaches into a
    // destroyed fixture or a deleted folder.
    void TearDown() override {
        TQVLogger::SetLogSink(nullptr);
        SetShellServices(nullptr);
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
    }
    QString Config(const char* name) const { return FProgram.path() + "/config/" + name; }
    // The collected missing texts go to a file of the same name as the shipped one, but in the
    // user's folder, so the shipped file is not changed.
    QString MissingFile() const { return FUser.path() + "/config/qvlang_DE.ini"; }

    // Members are destroyed in reverse order, so the shell with its open settings file goes before
    // the folders are deleted.
    QTemporaryDir FProgram, FUser;
    test::TFakeShell FShell;
    test::TRecordingSink FLog;
};

const QString UI = QStringLiteral("UI_LABELS");

TEST_F(LocalizationTest, LaterLayersWinKeyByKey) {
    // The base file has OK=Fine, but the partner file is the later layer and says Good. Cancel is
    // overridden by the pro file alone, and the remaining keys of the base file stay in force.
    EXPECT_EQ(LocalizeString(UI, QStringLiteral("OK"), QStringLiteral("x")),
              QStringLiteral("Good"));
    EXPECT_EQ(LocalizeString(UI, QStringLiteral("Cancel"), QStringLiteral("x")),
              QStringLiteral("Zurück"));
    // LocalizeString returns the text as stored: the backslash and the n stay two characters.
    EXPECT_EQ(LocalizeString(UI, QStringLiteral("Two"), QStringLiteral("x")),
              QStringLiteral("Erste\\nZweite"));
    // Names match without regard to case, as in the settings files: [ui_labels] serves
    // UI_LABELS, "ok" finds the key OK and a value's "VEGAN" its text "Vegan".
    EXPECT_EQ(LocalizeString(UI, QStringLiteral("Save"), QStringLiteral("d")), QStringLiteral("lower"));
    EXPECT_EQ(LocalizeString(UI, QStringLiteral("ok"), QStringLiteral("d")), QStringLiteral("Good"));
    EXPECT_EQ(LocalizeString(QStringLiteral("data_text_short"), QStringLiteral("VEGAN"), QStringLiteral("d")),
              QStringLiteral("Vg"));
    // An empty value is a text of its own; an empty key gives nothing.
    EXPECT_EQ(LocalizeString(UI, QStringLiteral("Empty"), QStringLiteral("d")), QString());
    EXPECT_EQ(LocalizeString(UI, QString(), QStringLiteral("d")), QString());
    EXPECT_EQ(LocalizeText(UI, QString(), QStringLiteral("d")), QString());
    // The code was given as "de" and is kept in capitals, and the shell is told the same form.
    EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));
    EXPECT_EQ(FShell.Language, QStringLiteral("DE"));
    const TQVLangInifile* store = LanguageStore();
    ASSERT_NE(store, nullptr);
    // The type of an entry names the layer that supplied the winning text.
    EXPECT_EQ(store->Section(UI)->Entry(QStringLiteral("OK"))->Typ(), TQVLangType::qvlCustom);
    EXPECT_EQ(store->Section(UI)->Entry(QStringLiteral("Cancel"))->Typ(), TQVLangType::qvlPro);
}

TEST_F(LocalizationTest, MissingKeyGivesDefaultAndIsRecordedOnce) {
    EXPECT_EQ(LocalizeString(UI, QStringLiteral("Nope"), QStringLiteral("Not there")),
              QStringLiteral("Not there"));
    // The caller gets a real line feed, but the text is recorded with its backslash and n, as the
    // check of the file below shows. A real line break would not survive in an ini file.
    EXPECT_EQ(LocalizeTextLF(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("Q"),
                             QStringLiteral("a\\nb")),
              QStringLiteral("a\nb"));
    // Recorded texts are written together.
    EXPECT_FALSE(QFile::exists(MissingFile()));
    FlushMissingTexts();
    {
        // The block closes this reader before the file is looked at again and removed.
        TUTF8IniFile missing(MissingFile());
        EXPECT_EQ(missing.ReadString(UI, QStringLiteral("Nope"), {}), QStringLiteral("Not there"));
        EXPECT_EQ(missing.ReadString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("Q"), {}),
                  QStringLiteral("a\\nb"));
    }
    // Found texts are not recorded.
    EXPECT_FALSE(test::ReadAll(MissingFile()).contains("OK="));
    // The key is known now: a second lookup does not write it again.
    ASSERT_TRUE(QFile::remove(MissingFile()));
    EXPECT_EQ(LocalizeString(UI, QStringLiteral("Nope"), QStringLiteral("Not there")),
              QStringLiteral("Not there"));
    // Had the second lookup recorded the text again, this flush would have created the file anew.
    FlushMissingTexts();
    EXPECT_FALSE(QFile::exists(MissingFile()));
}

TEST_F(LocalizationTest, UnwritableMissingTextFileIsLoggedNotRaised) {
    // The user's configuration folder cannot exist: a file stands in its place.
    QDir(FUser.path()).removeRecursively();
    test::WriteFile(FUser.path() + "/config", "not a folder");
    // With no English file, every lookup below is a miss that has to be recorded.
    SetLanguage(QStringLiteral("EN"));
    QString text;
    EXPECT_NO_THROW(text = LocalizeString(UI, QStringLiteral("A"), QStringLiteral("Alpha")));
    EXPECT_EQ(text, QStringLiteral("Alpha"));
    EXPECT_NO_THROW(FlushMissingTexts());
    EXPECT_NO_THROW(LocalizeString(UI, QStringLiteral("B"), QStringLiteral("Beta")));
    EXPECT_NO_THROW(FlushMissingTexts());
    // Two texts and two failed flushes give a single log line, so a folder that stays unwritable
    // does not fill the log.
    ASSERT_EQ(FLog.Lines.size(), 1);
    EXPECT_TRUE(FLog.Lines[0].contains(QStringLiteral("qvlang_EN.ini")))
        << FLog.Lines[0].toStdString();
    EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
}

TEST_F(LocalizationTest, TextsTheFileCannotTakeWhenTheProgramEndsEndItCleanly) {
    // A text recorded while the user's folder is gone is still pending when the program ends:
    // its last write fails then, and the failure looks up its own message while the program's
    // statics are being destroyed. The child runs this test alone, without the threads that
    // earlier tests left, whose stacks the leak check at its end could not read.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    // In this style the child starts the test program afresh and runs only this test, instead of
    // going on from a fork of the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::exit runs the destructors of statics but not those of local objects, so the fixture is
    // not torn down and the pending text is still there at the end. Exit code 0 shows that neither
    // the failed write nor its message brought the program down.
    EXPECT_EXIT(
        {
            SetLanguage(QStringLiteral("EN"));
            QDir(FUser.path()).removeRecursively();
            LocalizeString(UI, QStringLiteral("Late"), QStringLiteral("Late text"));
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The style is a setting of the whole test program, so the former value is put back for the
    // tests that follow.
    GTEST_FLAG_SET(death_test_style, style);
}

TEST_F(LocalizationTest, KeysTheFileCannotHoldAreLeftOutAndAnUnreadableFileIsSaidOnce) {
    // Values of an event are looked up as keys (a guest's menu): those an ini file cannot hold
    // give their default and are not recorded; the others still are.
    const std::pair<QString, QString> unstorable[] = {
        {QStringLiteral("DATA_TEXT_SHORT"), QStringLiteral("Fisch = ja")},
        {QStringLiteral("DATA_TEXT_SHORT"), QStringLiteral("#2")},
        {QStringLiteral("DATA_TEXT_SHORT"), QStringLiteral(";vegan")},
        {QStringLiteral("DATA_TEXT_SHORT"), QStringLiteral("[x")},
        {QStringLiteral("DATA_TEXT_SHORT"), QStringLiteral("zwei\nZeilen")},
        {QStringLiteral("DATA]TEXT"), QStringLiteral("Fisch")},
    };
    // The key doubles as the default, so a guest's own wording comes back unchanged when it has no
    // translation.
    for (const auto& [section, key] : unstorable) {
        QString text;
        EXPECT_NO_THROW(text = LocalizeString(section, key, key)) << key.toStdString();
        EXPECT_EQ(text, key);
    }
    EXPECT_EQ(LocalizeString(UI, QStringLiteral("Later"), QStringLiteral("Recorded")),
              QStringLiteral("Recorded"));
    FlushMissingTexts();
    const QByteArray written = test::ReadAll(MissingFile());
    EXPECT_TRUE(written.contains("Later=Recorded")) << written.constData();
    // One check covers both "Fisch = ja" and the key in the section "DATA]TEXT".
    EXPECT_FALSE(written.contains("Fisch")) << written.constData();
    EXPECT_FALSE(written.contains("#2")) << written.constData();
    // Keys that cannot be stored are passed over silently, because they are ordinary data and no
    // fault of the file.
    EXPECT_TRUE(FLog.Lines.isEmpty());

    // The user's missing-text file cannot be read: a folder stands in its place. Lookups go
    // on; the log says it once.
    ASSERT_TRUE(QDir().mkpath(FUser.path() + "/config/qvlang_EN.ini"));
    // Changing the language also changes the file that collects missing texts, which is now the
    // folder made above.
    SetLanguage(QStringLiteral("EN"));
    for (const char* key : {"One", "Two", "Three"}) {
        QString text;
        EXPECT_NO_THROW(text = LocalizeString(UI, QLatin1String(key), QStringLiteral("d")));
        EXPECT_EQ(text, QStringLiteral("d"));
    }
    EXPECT_NO_THROW(FlushMissingTexts());
    // Three lookups and a flush meet the same unreadable file, but only one line is logged.
    ASSERT_EQ(FLog.Lines.size(), 1);
    EXPECT_TRUE(FLog.Lines[0].contains(QStringLiteral("qvlang_EN.ini"))) << FLog.Lines[0].toStdString();
    EXPECT_TRUE(QFileInfo(FUser.path() + "/config/qvlang_EN.ini").isDir());
}

TEST_F(LocalizationTest, LineBreakVariants) {
    const QString two = QStringLiteral("Two");
    // LocalizeText turns a stored \n into a carriage return and line feed, for found texts and for
    // defaults alike.
    EXPECT_EQ(LocalizeText(UI, two, QString()), QStringLiteral("Erste\r\nZweite"));
    // LocalizeTextLF gives a found text back as stored, and only the default becomes a real line
    // feed, as the last check shows.
    EXPECT_EQ(LocalizeTextLF(UI, two, QString()), QStringLiteral("Erste\\nZweite"));
    EXPECT_EQ(LocalizeText(UI, QStringLiteral("Gone"), QStringLiteral("a\\nb")),
              QStringLiteral("a\r\nb"));
    EXPECT_EQ(LocalizeTextLF(UI, QStringLiteral("Gone"), QStringLiteral("a\\nb")),
              QStringLiteral("a\nb"));
}

TEST_F(LocalizationTest, CommaListsAndFormDescriptions) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Red", "Rot"},
        {"Red,Green", "Rot,Grün"},
        {"Red, Green", "Rot,Grün"},
        {"\"Dark Blue\"", "Dunkelblau"},
        {"\"Dark Blue\",Red", "Dunkelblau,Rot"},
        {"Red,\"x y\"", "Rot,\"x y\""},
        {"", ""},
    };
    // Each item is looked up on its own and the list is put together again. "Dark Blue" needs
    // quotes as one item because of its blank, while Dunkelblau needs none. The unknown "x y" is
    // kept and quoted again.
    for (const auto& c : cases)
        EXPECT_EQ(LocalizeCommaList(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    // Outside quotes both blank and comma separate items, a doubled quote inside quotes stands for
    // one, and a comma at the end adds an empty last item.
    EXPECT_EQ(CommaTextToList(QStringLiteral("a b,\"c \"\"d\"\"\",")),
              QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c \"d\""),
                           QString()}));
    const QString guest = QStringLiteral("guest");
    // The $ marks a text to translate. The form's own entry guest_Fee is preferred; for a form
    // without one, the next check falls back to Fee in DATA_TEXT.
    EXPECT_EQ(LocalizeFormDescription(guest, QStringLiteral("$Fee")),
              QStringLiteral("Gebühr des Gastes"));
    EXPECT_EQ(LocalizeFormDescription(QStringLiteral("other"), QStringLiteral("$Fee")),
              QStringLiteral("Gebühr"));
    // A lone $ names no key and stays as it is, as does text without the mark.
    EXPECT_EQ(LocalizeFormDescription(guest, QStringLiteral("$")), QStringLiteral("$"));
    EXPECT_EQ(LocalizeFormDescription(guest, QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST_F(LocalizationTest, InputForms) {
    const QString forms = FProgram.path() + "/config/forms/";
    // A plain name gets the language and the extension. A name that already ends in .xml is taken
    // as it is, and an entry in INPUT_FORMS replaces the name altogether.
    EXPECT_EQ(GetInputFormXmlPath(QStringLiteral("reservation")), forms + "reservation_DE.xml");
    EXPECT_EQ(GetInputFormXmlPath(QStringLiteral("x.xml")), forms + "x.xml");
    EXPECT_EQ(GetInputFormXmlPath(QStringLiteral("special")), forms + "special_form.xml");
    // No such form has been written yet, and the result is an empty text rather than an error.
    EXPECT_EQ(LoadInputFormXml(QStringLiteral("reservation")), QString());
    static const char withZero[] =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><f>Gr\xC3\xBC\xC3\x9F</f>\0tail";
    // The size is given so that the zero byte in the middle and the tail behind it reach the file;
    // only the literal's own end mark is left off. The form lies in the subfolder pro, and loading
    // must look there as well.
    test::WriteFile(forms + "pro/reservation_DE.xml", QByteArray(withZero, sizeof(withZero) - 1));
    // The text ends at the zero byte, so "tail" is dropped.
    EXPECT_EQ(LoadInputFormXml(QStringLiteral("reservation")),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><f>Grüß</f>"));
    test::WriteFile(forms + "latin_DE.xml", "<f>Gr\xFC\xDF</f>");
    // FC and DF are not valid UTF-8 here, so the form is read in the old code page instead.
    EXPECT_EQ(LoadInputFormXml(QStringLiteral("latin")), QStringLiteral("<f>Grüß</f>"));
    // The old code page is Windows-1252, not Latin-1: euro sign and typographic quotes.
    test::WriteFile(forms + "quotes_DE.xml", "<f>\x80 5, \x84Gala\x93, \x96 \x81</f>");
    EXPECT_EQ(LoadInputFormXml(QStringLiteral("quotes")),
              QStringView(u"<f>\u20AC 5, \u201EGala\u201C, \u2013 ").toString() + QChar(0x81) +
                  QStringLiteral("</f>"));
}

TEST_F(LocalizationTest, LanguageListAndSystemLanguage) {
    // The codes keep the order of the settings file and are not sorted.
    EXPECT_EQ(GetLanguageCodes(FShell.Config.get()),
              QStringList({QStringLiteral("EN"), QStringLiteral("FR"), QStringLiteral("DE")}));
    struct {
        QLocale::Language language;
        const char* code;
    } cases[] = {{QLocale::Spanish, "en"},
                 {QLocale::German, "de"},
                 {QLocale::French, "fr"},
                 {QLocale::English, "en"}};
    // The default locale belongs to the whole process, so it is saved here and put back after the
    // loop.
    const QLocale saved;
    for (const auto& c : cases) {
        QLocale::setDefault(QLocale(c.language));
        // The codes are in lower case, and Spanish, for which the settings list no language, gives
        // English.
        EXPECT_EQ(GetSystemLanguage(), QString::fromLatin1(c.code)) << c.code;
    }
    QLocale::setDefault(saved);
    EXPECT_TRUE(StartsText(QStringLiteral("Hello"), QStringLiteral("hE")));
    EXPECT_TRUE(EndsText(QStringLiteral("Hello"), QStringLiteral("LO")));
    EXPECT_FALSE(EndsText(QStringLiteral("Hello"), QStringLiteral("x")));
}

// The shipped language files hold every key the foundation looks up, in English and German.
TEST(ShippedLanguageFiles, HoldEveryKeyTheFoundationUses) {
    // No fixture is used here: the files are read straight from the source tree, so a key
    // forgotten in a shipped file fails the test.
    const QString source = test::SourceDir();
    const QString configDir = source + "/config/";
    const std::pair<const char*, const char*> keys[] = {
        {"UI_LABELS", "QUORVEL_FILES"},
        {"UI_LABELS", "NEW_EVENT_FILENAME"},
        {"LOG_MESSAGES", "MISSING_TEXTS_NOT_SAVED"},
    };
    for (const char* lang : {"EN", "DE"}) {
        TQVLangFileReader reader(configDir + "qvlang_" + lang + ".ini");
        for (const auto& [section, key] : keys) {
            const auto* s = reader.FindSection(QString::fromLatin1(section));
            bool found = false;
            if (s)
                for (const auto& e : s->entries)
                    found = found || (e.first == QLatin1String(key) && !e.second.isEmpty());
            EXPECT_TRUE(found) << lang << " " << section << "/" << key;
        }
    }
    TUTF8IniFile config(configDir + "qvconfig.ini");
    // The shipped settings must name no partner, which would otherwise bring in that partner's
    // texts for everyone.
    EXPECT_EQ(ReadPartnerId(&config), QString());
    EXPECT_EQ(GetLanguageCodes(&config), QStringList({QStringLiteral("EN"), QStringLiteral("DE")}));
}

} // namespace
