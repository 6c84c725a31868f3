/*
 * Checks how column texts such as "CITY:1:250:0" become field items and are written back as a
 * list. The fixture registers fake data services, which supply the lists behind "@" entries and
 * the guest data types, and a log sink that records messages, before the test body runs. Texts go
 * in through addField or AddFields, and the tests compare the parts, the order and toString of the
 * items. The last test reads the shipped configuration from the source folder instead of the
 * fakes.
 */
#include "eventdata/field_items.h"

#include "eventdata/data_services.h"
#include "eventdata/field_map.h"
#include "eventdata/generic_data_set.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "common/test_support.h"

using namespace qv;

namespace {

// The local settings record and the program configuration, as the main window offers them.
class FieldItemsServices : public IQVDataServices {
public:
    TGenericDataSet Local;
    QHash<QString, QString> GuestTypes; // "GUESTDATA Datatypes", keys in upper case

    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name.compare(QLatin1String("LOCAL"), Qt::CaseInsensitive) == 0 ? &Local : nullptr;
    }
    QString ReadConfigString(const QString& section, const QString& key,
                             const QString& def) override {
        // The section must match exactly, while the key is upper-cased before the lookup, so a
        // lower-case entry in GuestTypes would not be found. An unlisted field gets the caller's
        // default.
        if (section != QLatin1String(kGuestDatatypesSection)) return def;
        return GuestTypes.value(key.toUpper(), def);
    }
    QStringList ReadDefaultsSectionValues(const QString&) override { return {}; }
};

// Keeps the logged lines in order, so a test can check both the wording and the number of reports.
class LogLines : public IQVLogSink {
public:
    QStringList Lines;
    void AddLine(const QString& line) override { Lines.append(line); }
};

class FieldItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetDataServices(&Services);
        TQVLogger::SetLogSink(&Log);
    }
    // The fixture's members are destroyed after TearDown, so both global pointers are cleared
    // while Services and Log still exist.
    void TearDown() override {
        TQVLogger::SetLogSink(nullptr);
        SetDataServices(nullptr);
    }

    FieldItemsServices Services;
    LogLines Log;
    TFieldItems Items;
};

TEST_F(FieldItemsTest, ParsesColumnTextsIntoTheirParts) {
    struct Case {
        const char* column;
        const char* id;
        bool visible;
        int width;
        bool enabled;
        const char* text; // toString of the new item
    };
    // The parts are id, visible, width and enabled. Omitted ones become hidden, 100 and enabled,
    // and toString leaves out the last part when the item is enabled. In "CITY:256:80:512" both
    // flags end up off, because 256 and 512 have a zero lowest byte, whereas 2 and 7 do not.
    const Case cases[] = {
        {"FIRSTNAME:0:100", "FIRSTNAME", false, 100, true, "FIRSTNAME:0:100"},
        {"FIRSTNAME", "FIRSTNAME", false, 100, true, "FIRSTNAME:0:100"},
        {"SURNAME:1", "SURNAME", true, 100, true, "SURNAME:1:100"},
        {"CITY:1:250:0", "CITY", true, 250, false, "CITY:1:250:0"},
        {"CITY:1:250:1", "CITY", true, 250, true, "CITY:1:250"},
        {"CITY:x:wide:y", "CITY", false, 100, true, "CITY:0:100"},    // no numbers: defaults
        {"CITY:2:80:7", "CITY", true, 80, true, "CITY:2:80"},         // any non-zero is on
        {"CITY:256:80:512", "CITY", false, 80, false, "CITY:0:80:0"}, // lowest byte is kept
        {" EMAIL :1:40", "EMAIL", true, 40, true, "EMAIL:1:40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // addField updates an item that has the same id, so without clearing, the second FIRSTNAME
        // case would test an update instead of a new item.
        Items.ClearFields();
        TFieldItem* item = Items.addField(QString::fromUtf8(c.column));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->FieldID(), QLatin1String(c.id));
        EXPECT_EQ(item->Visible(), c.visible);
        EXPECT_EQ(item->Width(), c.width);
        EXPECT_EQ(item->Enabled(), c.enabled);
        EXPECT_EQ(item->toString(), QLatin1String(c.text));
        EXPECT_EQ(Items.GetByName(QString::fromUtf8(c.id).toLower()), item);
    }
}

TEST_F(FieldItemsTest, ColumnTextWithoutIdAddsNothing) {
    for (const char* column : {"", ":1:50", "   :1", ":"}) {
        EXPECT_EQ(Items.addField(QString::fromUtf8(column)), nullptr) << column;
    }
    Items.AddFields(QString());
    Items.AddFields(QStringLiteral(":1:50, :0"));
    EXPECT_EQ(Items.Count(), 0);
    EXPECT_EQ(Items.toString(), QString());
}

TEST_F(FieldItemsTest, UpdateTakesOverOnlyTheGivenParts) {
    TFieldItem* city = Items.addField(QStringLiteral("CITY:1:250:0"));
    Items.addField(QStringLiteral("SURNAME:1:90"));

    // The ids match without case, so the existing item comes back. Just the visible part is given;
    // width 250 and the disabled state stay.
    EXPECT_EQ(Items.addField(QStringLiteral("city:0")), city);
    EXPECT_FALSE(city->Visible());
    EXPECT_EQ(city->Width(), 250);
    EXPECT_FALSE(city->Enabled());

    Items.addField(QStringLiteral("City:1:x:1")); // an unreadable width gives its default
    EXPECT_TRUE(city->Visible());
    // An omitted width kept 250 above, but "x" counts as given and resets the width.
    EXPECT_EQ(city->Width(), 100);
    EXPECT_TRUE(city->Enabled());

    // Updating keeps the item, its first spelling and its position.
    EXPECT_EQ(Items.Count(), 2);
    EXPECT_EQ(Items.GetField(0), city);
    EXPECT_EQ(Items.toString(), QStringLiteral("CITY:1:100,SURNAME:1:90"));
}

TEST_F(FieldItemsTest, ListRoundTripsThroughItsTextForm) {
    const QString list = QStringLiteral("FIRSTNAME:1:120,SURNAME:0:100,CITY:1:250:0");
    Items.AddFields(list);
    EXPECT_EQ(Items.toString(), list);
    EXPECT_EQ(Items.FieldNames(), QStringLiteral("FIRSTNAME,SURNAME,CITY"));

    // Columns of external sources may hold blanks; the text form keeps them whole.
    Items.addField(QStringLiteral("First name:1:80"));
    // The second list is built from the text alone, so an id split at its blank would show up in
    // the comparison or the lookup.
    TFieldItems copy;
    copy.AddFields(Items.toString());
    EXPECT_EQ(copy.toString(), Items.toString());
    ASSERT_NE(copy.GetByName(QStringLiteral("first NAME")), nullptr);
    EXPECT_EQ(copy.GetByName(QStringLiteral("first NAME"))->Width(), 80);
}

TEST_F(FieldItemsTest, LooksUpItemsByPositionVisibilityAndName) {
    Items.AddFields(QStringLiteral("A:0,B:1,C:0,D:1"));
    // Positions here count visible items, so 0 is B, which is item 1 of the whole list. Out of
    // range gives nullptr, while GetField throws for the same mistake.
    EXPECT_EQ(TFieldItem::FieldName(Items.GetVisibleField(0)), QStringLiteral("B"));
    EXPECT_EQ(TFieldItem::FieldName(Items.GetVisibleField(1)), QStringLiteral("D"));
    EXPECT_EQ(Items.GetVisibleField(2), nullptr);
    EXPECT_EQ(Items.GetVisibleField(-1), nullptr);
    EXPECT_EQ(Items.GetField(2)->FieldID(), QStringLiteral("C"));
    EXPECT_THROW(Items.GetField(4), ERangeError);
    EXPECT_THROW(Items.GetField(-1), ERangeError);
    EXPECT_EQ(Items.GetByName(QStringLiteral("x")), nullptr);
    EXPECT_EQ(TFieldItem::FieldName(nullptr), QString());

    // D moves from 3 to 0 and the others shift back by one. Moving it on to 2 makes 2 its final
    // position, behind A and B and in front of C.
    Items.GetField(3)->SetIndex(0);
    EXPECT_EQ(Items.FieldNames(), QStringLiteral("D,A,B,C"));
    Items.GetField(0)->SetIndex(2);
    EXPECT_EQ(Items.FieldNames(), QStringLiteral("A,B,D,C"));
    EXPECT_EQ(Items.GetByName(QStringLiteral("d"))->Index(), 2);

    TFieldItems hidden;
    hidden.AddFields(QStringLiteral("A,B"));
    EXPECT_EQ(hidden.GetVisibleField(0), nullptr);

    Items.ClearFields();
    EXPECT_EQ(Items.Count(), 0);
    // Clearing must empty the name lookup too, or it would still lead to an item that is gone.
    EXPECT_EQ(Items.GetByName(QStringLiteral("A")), nullptr);
    EXPECT_EQ(Items.FieldNames(), QString());
}

TEST_F(FieldItemsTest, NewItemsTakeTheirTypeFromTheGuestDatatypes) {
    // "Colour" is no known type name and UNLISTED has no entry, so both stay undefined. The types
    // are filled in before AddFields because new items take theirs when they are added.
    Services.GuestTypes = {{"FIRSTNAME", "String"}, {"BIRTHDAY", "date"}, {"BUDGET", "Amount"},
                           {"MENUE", "String$"},    {"ODD", "Colour"},    {"ARRIVAL", "DATETIME"}};
    Items.AddFields(QStringLiteral("FIRSTNAME,BIRTHDAY,BUDGET,MENUE,ODD,ARRIVAL,UNLISTED"));
    const TQVDatatype expected[] = {qvString,    qvDate,     qvAmount,   qvStringTranslate,
                                    qvUndefined, qvDateTime, qvUndefined};
    for (int i = 0; i < Items.Count(); ++i)
        EXPECT_EQ(Items.GetField(i)->Datatype(), expected[i]) << i;

    // Without the program's services the type stays undefined.
    SetDataServices(nullptr);
    TFieldItems bare;
    EXPECT_EQ(bare.addField(QStringLiteral("FIRSTNAME"))->Datatype(), qvUndefined);
}

TEST(FieldDatatypes, TypeNamesCompareWithoutCase) {
    struct Case {
        const char* name;
        TQVDatatype type;
    };
    // A name has to match as a whole: the trailing blank in "String " is not trimmed, so its type
    // is undefined.
    const Case cases[] = {
        {"String", qvString},   {"string$", qvStringTranslate},
        {"BOOLEAN", qvBoolean}, {"Integer", qvInteger},
        {"Date", qvDate},       {"DateTime", qvDateTime},
        {"time", qvTime},       {"Amount", qvAmount},
        {"Role", qvRole},       {"Float", qvUndefined},
        {"", qvUndefined},      {"String ", qvUndefined},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DatatypeFromName(QString::fromUtf8(c.name)), c.type) << c.name;

    TFieldItems items;
    TFieldItem* item = items.addField(QStringLiteral("GROUPNAME"));
    item->SetTypeInfo(QStringLiteral("Role"));
    EXPECT_EQ(item->Datatype(), qvRole);
}

TEST_F(FieldItemsTest, AtEntriesExpandToTheListInTheLocalSettings) {
    Services.Local.SetField(QStringLiteral("NAMECOLS"), QStringLiteral("FIRSTNAME:1,SURNAME:1"));
    Services.Local.SetField(QStringLiteral("GRIDCOLS"),
                            QStringLiteral("ID:0:40,@NAMECOLS,@NAMECOLS"));
    // @GRIDCOLS gives ID:0:40 and, through @NAMECOLS, the two names; the second @NAMECOLS updates
    // the same items. @MISSING adds nothing. The final ID:1 makes the first item visible and keeps
    // its width, hence ID:1:40. Neither the repeated nor the missing list is a cycle, so the log
    // stays empty.
    Items.AddFields(QStringLiteral("@GRIDCOLS,CITY:1:200,@MISSING,ID:1"));
    EXPECT_EQ(Items.toString(), QStringLiteral("ID:1:40,FIRSTNAME:1:100,SURNAME:1:100,CITY:1:200"));
    EXPECT_TRUE(Log.Lines.isEmpty()) << Log.Lines.join(u'\n').toStdString();
}

// A list that refers back to itself, directly or through others, used to expand without end.
// The entry that closes the loop is logged and skipped; everything else is still added.
TEST_F(FieldItemsTest, SelfReferringListsAreReportedAndSkipped) {
    QTemporaryDir program;
    QTemporaryDir user;
    ASSERT_TRUE(program.isValid() && user.isValid());
    ASSERT_TRUE(QDir(program.path()).mkpath(QStringLiteral("config")));
    QFile lang(program.filePath(QStringLiteral("config/qvlang_EN.ini")));
    ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
    lang.write("[LOG_MESSAGES]\nFIELDLIST_CYCLE=cycle at %s via %s\n");
    lang.close();
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(program.path()));
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    // The message text comes from config/qvlang_EN.ini below the program folder, so the file must
    // be closed and the folder variables set before this call.
    SetLanguage(QStringLiteral("EN"));

    Services.Local.SetField(QStringLiteral("SELF"), QStringLiteral("A,@self,B"));
    Services.Local.SetField(QStringLiteral("LISTA"), QStringLiteral("X,@LISTB"));
    Services.Local.SetField(QStringLiteral("LISTB"), QStringLiteral("Y,@LISTA,Z"));

    // @SELF adds A, meets "@self" while it is still being expanded, logs it in the spelling found
    // there, goes on with B and returns to C.
    Items.AddFields(QStringLiteral("@SELF,C"));
    EXPECT_EQ(Items.FieldNames(), QStringLiteral("A,B,C"));
    ASSERT_EQ(Log.Lines.size(), 1);
    EXPECT_EQ(Log.Lines[0], QStringLiteral("cycle at @self via @SELF > @self"));

    Log.Lines.clear();
    Items.ClearFields();
    // @LISTA adds X and Y, skips the inner @LISTA, then adds Z, and W follows. The separate @LISTB
    // starts a new expansion, so it reports its own cycle, but its columns already exist and the
    // order does not change.
    Items.AddFields(QStringLiteral("@LISTA,W,@LISTB"));
    EXPECT_EQ(Items.FieldNames(), QStringLiteral("X,Y,Z,W"));
    ASSERT_EQ(Log.Lines.size(), 2);
    EXPECT_EQ(Log.Lines[0], QStringLiteral("cycle at @LISTA via @LISTA > @LISTB > @LISTA"));
    EXPECT_EQ(Log.Lines[1], QStringLiteral("cycle at @LISTB via @LISTB > @LISTA > @LISTB"));

    qunsetenv("QUORVEL_PROGRAM_DIR");
    qunsetenv("QUORVEL_USER_DIR");
}

TEST(FieldDragObject, CarriesTheDraggedItem) {
    TFieldItems items;
    TFieldItem* item = items.addField(QStringLiteral("CITY"));
    EXPECT_EQ(TFieldDragObject(item).field(), item);
}

// The shipped configuration names a known data type for every guest and group field, and
// both languages have the text of the cycle report with its two arguments.
TEST(FieldDatatypes, ShippedConfigurationUsesKnownTypes) {
    const QString source = test::SourceDir();
    const QString config = source + QStringLiteral("/config/");
    TUTF8IniFile ini(config + QStringLiteral("qvconfig.ini"));
    for (const char* section : {kGuestDatatypesSection, kGroupDatatypesSection}) {
        const QStringList lines = ini.ReadSectionValues(QLatin1String(section));
        // An empty section would skip the loop below and pass without checking a single type.
        EXPECT_FALSE(lines.isEmpty()) << section;
        for (const QString& line : lines) {
            const QString type = line.section(u'=', 1);
            EXPECT_NE(DatatypeFromName(type), qvUndefined) << section << ": " << line.toStdString();
        }
    }
    for (const char* lang : {"qvlang_EN.ini", "qvlang_DE.ini"}) {
        TUTF8IniFile texts(config + QLatin1String(lang));
        // A missing text reads as empty, holds no "%s" and so fails the count.
        const QString text =
            texts.ReadString(QStringLiteral("LOG_MESSAGES"), QStringLiteral("FIELDLIST_CYCLE"), {});
        EXPECT_EQ(text.count(QStringLiteral("%s")), 2) << lang;
    }
}

} // namespace
