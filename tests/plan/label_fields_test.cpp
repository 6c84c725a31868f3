// Info-label placeholders: the choices from the configuration and the two-way translation
// between stored names and shown display texts.
#include "common/test_support.h"

#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "plan/label_fields.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

const QHash<QString, QString> kLabelDisplay = {
    {QStringLiteral("GUEST."), QStringLiteral("Guest.")},
    {QStringLiteral("GUESTS."), QStringLiteral("All guests.")},
    {QStringLiteral("FIRSTNAME"), QStringLiteral("First name")},
    {QStringLiteral("SURNAME"), QStringLiteral("Surname")},
    {QStringLiteral("TABLEID"), QStringLiteral("Table number")},
    {QStringLiteral("EMPTY"), QString()},
};

QHash<QString, QString> ReversedLabelDict(const QHash<QString, QString>& dict) {
    QHash<QString, QString> r;
    for (auto it = dict.begin(); it != dict.end(); ++it)
        if (!it.value().isEmpty()) r.insert(it.value(), it.key());
    return r;
}

TEST(LabelFields, StoredTextsAreShownWithDisplayTextsAndStoredBackUnchanged) {
    const QHash<QString, QString> reverse = ReversedLabelDict(kLabelDisplay);
    struct Case {
        const char* Stored;
        const char* Shown;
    } cases[] = {
        {"[GUEST.FIRSTNAME] [GUEST.SURNAME]", "[Guest.'First name'] [Guest.Surname]"},
        {"Table [TABLEID]", "Table ['Table number']"},
        {"[GUESTS.{GUEST.FIRSTNAME \" \" GUEST.SURNAME}]",
         "['All guests.'{Guest.'First name' \" \" Guest.Surname}]"},
        // An apostrophe outside brackets is literal text, kept once and in place.
        {"can't [GUEST.SURNAME] won't", "can't [Guest.Surname] won't"},
        // A name the dictionary does not know (or knows without text) passes through.
        {"[SEAT.NUMBER] [EMPTY]", "[SEAT.NUMBER] [EMPTY]"},
        // A quoted string inside the brackets is literal; names around it are translated.
        {"[GUEST.SURNAME \"FIRSTNAME\"]", "[Guest.Surname \"FIRSTNAME\"]"},
        // Unbalanced brackets never throw or lose text.
        {"a ] b [GUEST.", "a ] b [Guest."},
        {"", ""},
    };
    for (const Case& c : cases) {
        const QString stored = QString::fromUtf8(c.Stored);
        const QString shown = TranslateLabelText(stored, kLabelDisplay);
        EXPECT_EQ(shown, QString::fromUtf8(c.Shown)) << c.Stored;
        EXPECT_EQ(TranslateLabelText(shown, reverse), stored) << c.Stored;
    }
}

TEST(LabelFields, ChoicesComeFromTheConfigurationAndLoadingAgainDoesNotRepeat) {
    const QString source = SourceDir();
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(QDir(source).absolutePath()));
    TUTF8IniFile config(source + QStringLiteral("/config/qvconfig.ini"));
    for (const char* lang : {"DE", "EN"}) {
        SetLanguage(QLatin1String(lang));
        LoadLabelFieldChoices(&config);
    }
    const TLabelFieldChoices& c = LabelFieldChoices();
    ASSERT_TRUE(c.Fields.Contexts().contains(QStringLiteral("GUEST.")));
    EXPECT_EQ(c.Fields.Fields(QStringLiteral("GUEST.")),
              (QStringList{QStringLiteral("FIRSTNAME"), QStringLiteral("SURNAME")}));
    EXPECT_EQ(c.Display.value(QStringLiteral("FIRSTNAME")), QStringLiteral("First name"));
    EXPECT_EQ(c.Reverse.value(QStringLiteral("First name")), QStringLiteral("FIRSTNAME"));
    EXPECT_FALSE(c.Reverse.contains(QStringLiteral("Vorname")));
    // Every shipped placeholder round-trips through its display texts.
    for (const QString& ctxt : c.Fields.Contexts())
        for (const QString& f : c.Fields.Fields(ctxt)) {
            const QString stored = u'[' + ctxt + f + u']';
            EXPECT_EQ(TranslateLabelText(TranslateLabelText(stored, c.Display), c.Reverse), stored);
        }
    qunsetenv("QUORVEL_PROGRAM_DIR");
}

TEST(LabelFields, DictionaryAddsFieldsOnlyToKnownContexts) {
    TLabelFieldDict dict;
    dict.AddContext(QStringLiteral("TABLE."));
    dict.AddField(QStringLiteral("TABLE."), QStringLiteral("TABLEID"));
    dict.AddField(QStringLiteral("NONE."), QStringLiteral("X"));
    dict.AddContext(QStringLiteral("TABLE.")); // exists: the list stays
    EXPECT_EQ(dict.Contexts(), QStringList{QStringLiteral("TABLE.")});
    EXPECT_EQ(dict.Fields(QStringLiteral("TABLE.")), QStringList{QStringLiteral("TABLEID")});
    EXPECT_TRUE(dict.Fields(QStringLiteral("NONE.")).isEmpty()); // created empty on lookup
    EXPECT_EQ(dict.Contexts().size(), 2);
}

} // namespace
} // namespace qv::test
