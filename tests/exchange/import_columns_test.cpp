// What the text import reads from the text before the planner sees it: the separator, the
// heading line, and the field each heading names in any shipped language.

#include "exchange/import_columns.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/shell_services.h"
#include "common/fake_shell.h"
#include "common/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

TEST(ImportGuess, TheSeparatorIsTheOneThatCutsTheLinesEvenly) {
    const struct {
        QStringList lines;
        QChar sep;
    } cases[] = {
        {{"First name;Surname;City", "Anna;Berg;K\u00f6ln, S\u00fcd", "Ben;Kruse;Bonn"}, u';'},
        {{"Surname\tFirst name\tCity", "Berg\tAnna, Maria\tBonn"}, u'\t'},
        // Quoted fields keep their separators.
        {{"Name,City", "\"Berg, Anna\",\"Bonn; S\u00fcd\"", "\"Kruse, Ben\",Ulm"}, u','},
        {{"a|b|c", "1|2|3"}, u'|'},
        // A comma inside a heading cuts only that line.
        {{"Name, full;City", "Anna;Bonn", "Ben;Ulm"}, u';'},
        // The same columns either way: the earlier of tab, semicolon, comma, bar.
        {{"a;b,c", "d;e,f"}, u';'},
        // One column: any separator will do.
        {{"Anna", "Ben"}, QChar()},
        {{}, QChar()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectImportSeparator(c.lines), c.sep) << c.lines.join(u'/').toStdString();
}

TEST(ImportGuess, AHeadingLineNamesAFieldOrStandsAboveNumbers) {
    const auto namesField = [](const QString& h) { return h.compare(QStringLiteral("Surname"), Qt::CaseInsensitive) == 0; };
    const struct {
        QStringList lines;
        bool headings;
    } cases[] = {
        {{"SURNAME,Shoe size", "Berg,38"}, true},
        {{"Name,Phone", "Berg,0228 123", "Kruse,"}, true},
        {{"Name,Mail", "Berg,anna@example.org"}, true},
        // Data through and through.
        {{"Anna,Berg", "Ben,Kruse"}, false},
        {{"Anna,38", "Ben,40"}, false},
        // A heading line alone imports nothing: it is read as data.
        {{"Surname,City"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectImportHeadingRow(c.lines, u',', namesField), c.headings) << c.lines.join(u'/').toStdString();
}

class ImportHeadings : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        FShell.Config = std::make_unique<TUTF8IniFile>(SourceDir() + "/config/qvconfig.ini");
        SetShellServices(&FShell);
    }
    void TearDown() override {
        SetLanguage(QStringLiteral("EN"));
        SetShellServices(nullptr);
        qunsetenv("QUORVEL_PROGRAM_DIR");
    }
    TFakeShell FShell;
};

// A list written in English reads the same with the program in German, and the other way
// round; the field's own name and the headings of contact exports count in both.
TEST_F(ImportHeadings, HeadingsNameFieldsInEveryShippedLanguage) {
    const QStringList fields{"FIRSTNAME", "SURNAME", "CITY", "EMAIL", "MENUE", "STREET", "GENDER", "PHONE", "ZIPCODE"};
    const struct {
        const char* heading;
        const char* field;
    } cases[] = {
        {"Surname", "SURNAME"},     {"first name ", "FIRSTNAME"}, {"City", "CITY"},  {"E-mail", "EMAIL"},
        {"Menu", "MENUE"},          {"Street", "STREET"},         {"Gender", "GENDER"}, {"Nachname", "SURNAME"},
        {"Ort", "CITY"},            {"Men\u00fc", "MENUE"},       {"MENUE", "MENUE"}, {"Mobile Phone", "PHONE"},
        {"Shoe size", ""},
    };
    for (const char* language : {"DE", "EN"}) {
        SetLanguage(QLatin1String(language));
        const TImportHeadingMatcher matcher(fields, false);
        for (const auto& c : cases)
            EXPECT_EQ(matcher.Match(QString::fromUtf8(c.heading)).first, QLatin1String(c.field))
                << language << ": " << c.heading;
        // The planner's own language is surer than a contact export's heading, which is surer
        // than another language's caption.
        const bool german = QLatin1String(language) == QLatin1String("DE");
        const QString own = german ? QStringLiteral("PLZ") : QStringLiteral("Postcode");
        const QString other = german ? QStringLiteral("Postcode") : QStringLiteral("PLZ");
        EXPECT_LT(matcher.Match(own).second, matcher.Match(QStringLiteral("Postal Code")).second) << language;
        EXPECT_LT(matcher.Match(QStringLiteral("Postal Code")).second, matcher.Match(other).second) << language;
        EXPECT_EQ(matcher.Match(other).first, QStringLiteral("ZIPCODE")) << language;
    }
    // Only the offered fields are named.
    EXPECT_EQ(TImportHeadingMatcher({"SURNAME"}, false).Match(QStringLiteral("City")).first, QString());
    EXPECT_EQ(TImportHeadingMatcher({"GROUPNAME"}, true).Match(QStringLiteral("Gruppe")).first, QStringLiteral("GROUPNAME"));
}

} // namespace
