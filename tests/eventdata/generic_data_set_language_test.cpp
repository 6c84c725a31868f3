// The record's readers that go through the language files and the program configuration: a
// language set from fixture files in a temporary program folder. A test executable of its own,
// since the current language and the name analyser's particles stay for the whole process.

#include "common/fake_shell.h"
#include "common/test_support.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/name_analysis.h"
#include "foundation/localization.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>

using namespace qv;

namespace {

class TFakeServices : public IQVDataServices {
public:
    std::map<QString, TGenericDataSet*> Sets; // upper-case names
    std::map<QString, QStringList> Defaults;

    TGenericDataSet* GetDataSetByName(const QString& name) override {
        const auto it = Sets.find(name.toUpper());
        return it == Sets.end() ? nullptr : it->second;
    }
    QString ReadConfigString(const QString&, const QString&, const QString& def) override {
        return def;
    }
    QStringList ReadDefaultsSectionValues(const QString& section) override {
        return Defaults[section];
    }
};

class GenericDataSetLanguage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid() && FUser.isValid());
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(FProgram.path()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
        const QString config = FProgram.path() + "/config/";
        test::WriteFile(config + "qvconfig.ini",
                        "[NameAnalysis]\nLastNameStarts=van,\"von der\",von\n");
        test::WriteFile(config + "qvlang_EN.ini", "[DATA_TEXT]\nopen=Open\nin work=In progress\n"
                                                  "closed=Closed\nGala=Gala evening\n");
        FShell.Config = std::make_unique<TUTF8IniFile>(config + "qvconfig.ini");
        SetShellServices(&FShell);
        SetDataServices(&FServices);
        SetLanguage(QStringLiteral("EN"));
        // Particles are read from the configuration on the next split.
        NameAnalysis().SetLastNameStartsSource(&TNameAnalysis::ConfiguredLastNameStarts);
    }
    void TearDown() override {
        SetDataServices(nullptr);
        SetShellServices(nullptr);
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
        // The language texts of this fixture's folder must not reach the tests that run
        // after it in the same process: reload from a folder without language files.
        SetLanguage(QStringLiteral("EN"));
    }

    QTemporaryDir FProgram, FUser;
    test::TFakeShell FShell;
    TFakeServices FServices;
};

TEST_F(GenericDataSetLanguage, DefaultsTranslateCommaListsOfDollarKeys) {
    FServices.Defaults["EVENTDATA"] = {"STATES$=open,\"in work\",closed,unknown", "TYPE$=Gala",
                                       "PLAIN=open", "$=open"};
    TGenericDataSet event;
    event.LoadDefaults("EVENTDATA");
    EXPECT_EQ(event.GetFieldList(), (QStringList{"STATES", "TYPE", "PLAIN", "$"}));
    // Each item translated on its own; an item without a text stays as it is.
    EXPECT_EQ(event.GetField("STATES"), "Open,\"In progress\",Closed,unknown");
    // A single item comes back bare, not as a quoted list.
    EXPECT_EQ(event.GetField("TYPE"), "Gala evening");
    // Only keys ending in "$" (and longer than it) are translated.
    EXPECT_EQ(event.GetField("PLAIN"), "open");
    EXPECT_EQ(event.GetField("$"), "open");
}

TEST_F(GenericDataSetLanguage, EvaluateTranslatesDollarExpressions) {
    TGenericDataSet event;
    event.SetField("EVENTTYPE", "Gala");
    FServices.Sets["EVENTDATA"] = &event;
    TGenericDataSet r;
    struct Case {
        QString expression;
        QString result;
    };
    const Case cases[] = {
        {"$Gala", "Gala evening"},
        {"$@EVENTDATA.EVENTTYPE", "Gala evening"}, // the reference is evaluated first
        {"@EVENTDATA.EVENTTYPE", "Gala"},          // and not translated without "$"
        {"$Unknown", "Unknown"},                   // no text: the expression's own value
        {"$=concat(Ga,la)", "Gala evening"},
        {"$#note", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Evaluate(c.expression), c.result) << c.expression.toStdString();
}

TEST_F(GenericDataSetLanguage, ImportedNamesSplitAtSurnameParticles) {
    struct Case {
        QString name;
        QString firstname;
        QString surname;
    };
    const Case cases[] = {
        {"Jan van Dijk", "Jan", "van Dijk"},
        {"Anna Maria von der Heide", "Anna Maria", "von der Heide"},
        {"Pieter Van Houten", "Pieter", "Van Houten"}, // particles match in any letter case
        {"Jean Luc Picard", "Jean Luc", "Picard"},     // no particle: after the last blank
        {"Maria|van Berg Lopez", "Maria", "van Berg Lopez"},
        {"Madonna", "", "Madonna"},
    };
    for (const Case& c : cases) {
        TGenericDataSet guest;
        guest.SetField_Import("NAME", c.name);
        EXPECT_EQ(guest.GetField("FIRSTNAME"), c.firstname) << c.name.toStdString();
        EXPECT_EQ(guest.GetField("SURNAME"), c.surname) << c.name.toStdString();
        EXPECT_FALSE(guest.ContainsField("NAME"));
    }

    // A delimited import line goes the same way.
    TGenericDataSet guest;
    guest.SetDataSet("\"Jan van Dijk\";Mr", {"NAME", "TITLE"}, u';');
    EXPECT_EQ(guest.GetField("FIRSTNAME"), "Jan");
    EXPECT_EQ(guest.GetField("SURNAME"), "van Dijk");
    EXPECT_EQ(guest.GetField("TITLE"), "Mr");
}

} // namespace
