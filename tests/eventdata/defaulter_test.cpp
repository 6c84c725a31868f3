/*
 * Checks how XML rules fill in guest, group and event records. A test wraps rule text in a
 * section, a TQV_Defaulter parses it into a tree of commands, and running the tree changes a
 * TGenericDataSet and returns the names of the fields it touched. The fixture registers a stub
 * data service and a log sink before each test body, because rules look up other records through
 * the first and parse errors are reported through the second. The later tests load the shipped
 * rule file, malformed files and extremely deep input.
 */
#include "eventdata/defaulter.h"

#include "eventdata/data_services.h"
#include "eventdata/def_opcodes.h"
#include "eventdata/generic_data_set.h"
#include "foundation/errors.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include "common/test_support.h"

using namespace qv;

namespace {

// The main window's records as the rules see them: only "LOCAL" exists.
class DefaulterServices : public IQVDataServices {
public:
    // The object registers itself for as long as it lives and deregisters in the destructor, so
    // lookups made after a test cannot reach a destroyed instance.
    DefaulterServices() { SetDataServices(this); }
    ~DefaulterServices() override { SetDataServices(nullptr); }
    // The null result for other names stands for a record that does not exist; the "set" test
    // depends on it when it writes to NOSUCHSET.X.
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name.compare("LOCAL", Qt::CaseInsensitive) == 0 ? &Local : nullptr;
    }
    // Handing back the caller's default makes each setting look as if it were not configured, so
    // results do not depend on the machine.
    QString ReadConfigString(const QString&, const QString&, const QString& def) override {
        return def;
    }
    QStringList ReadDefaultsSectionValues(const QString&) override { return {}; }

    // Receives the trigger as DEFAULT_REASON during a run and keeps what rules write to LOCAL, so
    // tests can inspect both afterwards.
    TGenericDataSet Local;
};

// Collects log lines while it is installed as the sink. Lines grows until it is cleared, so a test
// that counts messages in a loop has to empty it before each pass.
class LogCapture : public IQVLogSink {
public:
    LogCapture() { TQVLogger::SetLogSink(this); }
    ~LogCapture() override { TQVLogger::SetLogSink(nullptr); }
    void AddLine(const QString& line) override { Lines.append(line); }
    QStringList Lines;
};

using test::SourceDir;

QString Fixture(const QString& name) {
    return SourceDir() + "/tests/data/defaulting/" + name;
}

// The body goes in unescaped, so it must already be well-formed XML. The two wrapping elements
// count towards the nesting limit.
QByteArray Guests(const QString& body) {
    return ("<QV_DEFAULTS><GUESTDATA>" + body + "</GUESTDATA></QV_DEFAULTS>").toUtf8();
}

// GoogleTest builds a new fixture for each test, so the stub's LOCAL record, the captured log and
// Guest start out fresh.
class Defaulting : public ::testing::Test {
protected:
    // Runs the guest rules of `body` on `record` with the trigger NEW_GUEST.
    QStringList Run(const QString& body, TGenericDataSet& record) {
        // The rules are parsed again on each call, so what carries over between two runs in a test
        // is the record and the LOCAL set, not the rule tree.
        TQV_Defaulter defaulter(Guests(body), "inline");
        // Rules that do not parse are logged and then do nothing, which could pass for a rule that
        // rightly wrote nothing. Checking the log first tells the two apart.
        EXPECT_TRUE(Log.Lines.isEmpty()) << Log.Lines.join('\n').toStdString();
        return defaulter.DefaultGuestData(&record, "NEW_GUEST");
    }

    DefaulterServices Services;
    LogCapture Log;
    TGenericDataSet Guest;
};

TEST_F(Defaulting, TextFillsOnlyEmptyFieldsUnlessOverridden) {
    EXPECT_EQ(Run("<TITLE>Mr</TITLE>", Guest), QStringList{"TITLE"});
    EXPECT_EQ(Guest.GetField("TITLE"), "Mr");

    // A field that already has a value is left alone and is missing from the returned list, so the
    // list tells real writes from skipped rules.
    Guest.SetField("TITLE", "Dr");
    EXPECT_EQ(Run("<TITLE>Mr</TITLE>", Guest), QStringList{});
    EXPECT_EQ(Guest.GetField("TITLE"), "Dr");

    EXPECT_EQ(Run("<TITLE override='TRUE'>Mr</TITLE>", Guest), QStringList{"TITLE"});
    EXPECT_EQ(Guest.GetField("TITLE"), "Mr");
    // Writing the same value again still counts as written; the list keeps duplicates in
    // the order of writing.
    EXPECT_EQ(Run("<TITLE override='1'>Mr</TITLE><A>x</A><TITLE override='1'>Mr</TITLE>", Guest),
              (QStringList{"TITLE", "A", "TITLE"}));
    // Without a translation the text stands for itself.
    TGenericDataSet other;
    Run("<SALUTE translate='true'>Dear guest</SALUTE>", other);
    EXPECT_EQ(other.GetField("SALUTE"), "Dear guest");
}

TEST_F(Defaulting, TextIsStoredAsWrittenAndBlankTextMakesNoNode) {
    const QByteArray xml = Guests("<NOTE>\n    two lines\n  </NOTE><EMPTY>   \n  </EMPTY>");
    TQV_Defaulter defaulter(xml, "inline");
    const TQV_DefCommand* root = defaulter.GuestDataDefaults()->DefRoot();
    // Both elements stay in the tree even though one holds nothing but blanks; it is the text node
    // below EMPTY that is dropped.
    ASSERT_EQ(root->CommandList().size(), 2u);
    // The list holds commands and text nodes through a common base, so the cast also proves that
    // these two children are commands.
    const auto* note = dynamic_cast<const TQV_DefCommand*>(root->CommandList()[0].get());
    const auto* empty = dynamic_cast<const TQV_DefCommand*>(root->CommandList()[1].get());
    ASSERT_TRUE(note && empty);
    EXPECT_TRUE(empty->CommandList().empty());
    ASSERT_EQ(note->CommandList().size(), 1u);
    defaulter.DefaultGuestData(&Guest, "NEW_GUEST");
    // The line break and indentation around the words survive, so blanks decide whether a text
    // node exists but are not trimmed from it.
    EXPECT_EQ(Guest.GetField("NOTE"), "\n    two lines\n  ");
}

TEST_F(Defaulting, SelectRunsMatchingCasesUntilBreak) {
    Guest.SetField("COUNTRY", "DE");
    // Cases compare exactly: "de" does not match, the first "DE" runs and breaks.
    Run("<select value='@COUNTRY'>"
        "<case value='de'><LOWER>1</LOWER></case>"
        "<case value='DE'><FIRST>1</FIRST><break/><AFTERBREAK>1</AFTERBREAK></case>"
        "<case value='DE'><SECOND>1</SECOND></case>"
        "</select><AFTERSELECT>1</AFTERSELECT>",
        Guest);
    EXPECT_EQ(Guest.GetField("FIRST"), "1");
    for (const char* f : {"LOWER", "AFTERBREAK", "SECOND"})
        EXPECT_FALSE(Guest.ContainsField(f)) << f;
    EXPECT_EQ(Guest.GetField("AFTERSELECT"), "1"); // the break ends the select only

    // Without a break every matching case runs; "continue" ends only its own case.
    TGenericDataSet g;
    g.SetField("COUNTRY", "DE");
    // A is written, "continue" skips B, and the second matching case still runs and writes C.
    Run("<select value='@COUNTRY'>"
        "<case value='DE'><A>1</A><continue/><B>1</B></case>"
        "<case value='DE'><C>1</C></case>"
        "</select>",
        g);
    EXPECT_EQ(g.GetField("A"), "1");
    EXPECT_FALSE(g.ContainsField("B"));
    EXPECT_EQ(g.GetField("C"), "1");

    // An "if" compares without letter case: DE equals de.
    TGenericDataSet h;
    h.SetField("COUNTRY", "DE");
    Run("<if lvalue='@COUNTRY' operator='==' rvalue='de'><SAME>1</SAME></if>", h);
    EXPECT_EQ(h.GetField("SAME"), "1");
}

TEST_F(Defaulting, BreakOrContinueOutsideTheirBlockEndsTheSection) {
    // The second row shows that an "if" does not stop a "break": x equals x, so C is written, then
    // D and the later B are both skipped, leaving A and C.
    const struct {
        const char* body;
        QStringList written;
    } cases[] = {
        {"<A>1</A><break/><B>1</B>", {"A"}},
        {"<A>1</A><if lvalue='x' rvalue='x'><C>1</C><break/><D>1</D></if><B>1</B>", {"A", "C"}},
        {"<A>1</A><continue/><B>1</B>", {"A"}},
        // A "continue" in a "case" stops at the case; the section goes on.
        {"<select value='x'><case value='x'><A>1</A><continue/></case></select><B>1</B>",
         {"A", "B"}},
    };
    for (const auto& c : cases) {
        TGenericDataSet g;
        EXPECT_EQ(Run(c.body, g), c.written) << c.body;
        // Each field is written at most once per row, so the record's field list must equal the
        // list of writes, in the same order.
        EXPECT_EQ(g.GetFieldList(), c.written) << c.body;
    }
}

TEST_F(Defaulting, IfOperators) {
    // The York rows show that "*=" splits the lvalue at blanks as well as commas: "New York,Paris"
    // gives New, York and Paris, so York is found but the whole "New York" is not.
    const struct {
        const char* lvalue;
        const char* op;
        const char* rvalue;
        bool result;
    } cases[] = {
        {"B", "lt", "A", true},
        {"A", "lt", "B", false},
        {"A", "gt", "B", true},
        {"b", "gt", "A", false},
        {"abc  ", "==", "ABC", true}, // trailing blanks are cut for comparisons
        {"abc", "!=", "ABD", true},
        {"abc", "<>", "ABC", false},
        {"abc", "~~", "ABC", true}, // an unknown operator compares for equality
        {"abc", "", "abd", false},
        {"A,B,C", "*=", "A", true},
        {"A,B,C", "*=", "c", true},
        {"A,B,C", "*=", "D", false},
        {"New York,Paris", "*=", "York", true},
        {"New York,Paris", "*=", "New York", false},
        {"A,B", "*=", "B ", false}, // the rvalue of "*=" is not trimmed
    };
    for (const auto& c : cases) {
        TGenericDataSet g;
        // The operator is escaped because a raw "<" as in "<>" is not allowed in an attribute
        // value. The two operands go in as they are, so table rows must keep markup characters and
        // quotes out of them.
        Run(QString("<if lvalue='%1' operator='%2' rvalue='%3'><R>1</R></if>")
                .arg(c.lvalue, QString(c.op).toHtmlEscaped(), c.rvalue),
            g);
        // R is written just when the condition holds, so its presence is the result of the
        // comparison.
        EXPECT_EQ(g.ContainsField("R"), c.result) << c.lvalue << ' ' << c.op << ' ' << c.rvalue;
    }
}

TEST_F(Defaulting, EraseAndClear) {
    Guest.SetField("A", "1");
    Guest.SetField("B", "2");
    Guest.SetField("KEEP", "3");
    // Removing a field counts as a change and is listed. C was never there, so it is not listed,
    // and erase='no' leaves KEEP in place.
    EXPECT_EQ(Run("<A erase='true'/><B clear='1'/><C erase='true'/><KEEP erase='no'/>", Guest),
              (QStringList{"A", "B"}));
    EXPECT_EQ(Guest.GetFieldList(), QStringList{"KEEP"});
}

TEST_F(Defaulting, ValuesSetAndTheTrigger) {
    Guest.SetField("LIST", "x,y,z");
    Guest.SetField("COUNTRY", "DE");
    // EXPORTDATA names the record being defaulted, and a variable without a set name is written
    // there too. Indexes start at 1, so LIST[2] of "x,y,z" is y. Field names are found without
    // regard to letter case, as '@country' shows.
    const QStringList written =
        Run("<set var='REASON' value='@LOCAL.DEFAULT_REASON'/>"
            "<set var='SECOND' value='@EXPORTDATA.LIST[2]'/>"
            "<set var='COUNT' value='=count(EXPORTDATA.LIST)'/>"
            "<set var='JOINED' value='=concat(a,b)'/>"
            "<set var='LOCAL.LAST' value='@country'/>"
            "<set var='NOSUCHSET.X' value='1'/>"
            "<set var='VALUESET.X' value='1'/>"
            "<if lvalue='@EXPORTDATA.COUNTRY' rvalue='DE'><MATCH>1</MATCH></if>",
            Guest);
    EXPECT_EQ(written, QStringList{"MATCH"}); // "set" writes are not listed
    EXPECT_EQ(Guest.GetField("REASON"), "NEW_GUEST");
    EXPECT_EQ(Guest.GetField("SECOND"), "y");
    EXPECT_EQ(Guest.GetField("COUNT"), "3");
    EXPECT_EQ(Guest.GetField("JOINED"), "ab");
    EXPECT_EQ(Services.Local.GetField("LAST"), "DE");
    // A "set" on a record that cannot be written is dropped; it does not fall back to the record
    // being defaulted.
    EXPECT_FALSE(Guest.ContainsField("X"));
    // The trigger is emptied after the run.
    EXPECT_FALSE(Services.Local.ContainsField("DEFAULT_REASON"));
}

TEST_F(Defaulting, SectionsRunOnlyWhenPresent) {
    // The lower-case root and group section show that element names are matched without letter
    // case.
    const QByteArray xml = "<qv_defaults><groupdata><KIND>group</KIND></groupdata>"
                           "<EVENTDATA><KIND>first</KIND></EVENTDATA>"
                           "<EVENTDATA><KIND>event</KIND></EVENTDATA></qv_defaults>";
    TQV_Defaulter defaulter(xml, "inline");
    EXPECT_EQ(defaulter.GuestDataDefaults(), nullptr);
    // Without a guest section the run ends before the trigger is stored or emptied, so this marker
    // must survive. The group run below does have a section and empties it.
    Services.Local.SetField("DEFAULT_REASON", "untouched");
    EXPECT_TRUE(defaulter.DefaultGuestData(&Guest, "NEW_GUEST").isEmpty());
    EXPECT_TRUE(Guest.IsEmpty());
    EXPECT_EQ(Services.Local.GetField("DEFAULT_REASON"), "untouched");

    TGenericDataSet group, event;
    EXPECT_EQ(defaulter.DefaultGroupData(&group, "NEW_GROUP"), QStringList{"KIND"});
    EXPECT_EQ(group.GetField("KIND"), "group");
    EXPECT_TRUE(Services.Local.GetField("DEFAULT_REASON").isEmpty());
    defaulter.DefaultEventData(&event);
    EXPECT_EQ(event.GetField("KIND"), "event"); // a later section replaces an earlier one
}

TEST_F(Defaulting, ShippedRulesDefaultANewGuest) {
    // Must come before DefaultingFilePath, so that the path leads to the rules in the source tree.
    qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toLocal8Bit());
    const QString path = TQV_Defaulter::DefaultingFilePath(QString());
    ASSERT_TRUE(path.endsWith("config/defaulting.xml")) << path.toStdString();
    TQV_Defaulter defaulter(path);
    EXPECT_TRUE(Log.Lines.isEmpty()) << Log.Lines.join('\n').toStdString();
    ASSERT_NE(defaulter.GuestDataDefaults(), nullptr);

    // A new guest: salutation from the gender, language from the country.
    Guest.SetField("SURNAME", "Huber");
    Guest.SetField("GENDER", "FEMALE");
    Guest.SetField("COUNTRY", "AT");
    // The list follows the order of writing, so moving the salutation and language rules in the
    // shipped file would change this expectation.
    EXPECT_EQ(defaulter.DefaultGuestData(&Guest, "NEW_GUEST"), (QStringList{"TITLE", "LANGUAGE"}));
    EXPECT_EQ(Guest.GetField("TITLE"), "Ms");
    EXPECT_EQ(Guest.GetField("LANGUAGE"), "DE");

    // Imported with a salutation of its own: kept.
    TGenericDataSet imported;
    imported.SetField("GENDER", "MALE");
    imported.SetField("TITLE", "Sir");
    imported.SetField("COUNTRY", "GB");
    // TITLE is absent from the list because "Sir" was already there; GB still yields EN for the
    // empty LANGUAGE.
    EXPECT_EQ(defaulter.DefaultGuestData(&imported, "IMPORT"), QStringList{"LANGUAGE"});
    EXPECT_EQ(imported.GetField("TITLE"), "Sir");
    EXPECT_EQ(imported.GetField("LANGUAGE"), "EN");

    // Editing the gender re-derives the salutation; another trigger leaves it alone.
    Guest.SetField("GENDER", "MALE");
    // The gender is now MALE but the title is not, which shows that the trigger, not the mismatch,
    // decides whether an existing salutation is replaced.
    EXPECT_TRUE(defaulter.DefaultGuestData(&Guest, "IMAGES_CHANGE").isEmpty());
    EXPECT_EQ(Guest.GetField("TITLE"), "Ms");
    EXPECT_EQ(defaulter.DefaultGuestData(&Guest, "GENDER"), QStringList{"TITLE"});
    EXPECT_EQ(Guest.GetField("TITLE"), "Mr");
    Guest.SetField("GENDER", "NEUTRAL");
    // NEUTRAL has no salutation, so the old "Mr" is removed, and that removal is reported as a
    // change of TITLE.
    EXPECT_EQ(defaulter.DefaultGuestData(&Guest, "GENDER"), QStringList{"TITLE"});
    EXPECT_FALSE(Guest.ContainsField("TITLE"));

    // Editing the country re-derives the language.
    Guest.SetField("COUNTRY", "FR");
    EXPECT_EQ(defaulter.DefaultGuestData(&Guest, "COUNTRY"), QStringList{"LANGUAGE"});
    EXPECT_EQ(Guest.GetField("LANGUAGE"), "FR");
    EXPECT_EQ(Guest.GetField("SURNAME"), "Huber");
}

TEST_F(Defaulting, MalformedFileIsLoggedAndGivesNoRules) {
    for (const char* name :
         {"unclosed.xml", "wrong_root.xml", "bad_entity.xml", "empty.xml", "two_roots.xml"}) {
        SCOPED_TRACE(name);
        Log.Lines.clear();
        const QString path = Fixture(name);
        // Bad content does not throw: the constructor logs one line and leaves the three sections
        // null, and running such a defaulter changes nothing. A missing file, checked after the
        // loop, does throw.
        TQV_Defaulter defaulter(path);
        ASSERT_EQ(Log.Lines.size(), 1);
        EXPECT_TRUE(Log.Lines[0].contains("DEFAULTING_FILE_ERROR") || Log.Lines[0].contains(name))
            << Log.Lines[0].toStdString();
        EXPECT_EQ(defaulter.GuestDataDefaults(), nullptr);
        EXPECT_EQ(defaulter.GroupDataDefaults(), nullptr);
        EXPECT_EQ(defaulter.EventDataDefaults(), nullptr);
        TGenericDataSet g;
        EXPECT_TRUE(defaulter.DefaultGuestData(&g, "NEW_GUEST").isEmpty());
        EXPECT_TRUE(g.IsEmpty());
    }
    EXPECT_THROW(TQV_Defaulter(Fixture("missing.xml")), EInOutError);
}

// Hostile rule files: nesting beyond the limit is refused when reading; long expressions are
// evaluated without recursion.
TEST_F(Defaulting, NestingIsLimitedWhenReading) {
    // For levels = 2 this gives <A><A>x</A></A> inside the guest section. The text sits in the
    // innermost element, so an accepted tree makes a single write.
    const auto nested = [](int levels) {
        QString body;
        for (int i = 0; i < levels; ++i)
            body += "<A>";
        body += "x";
        for (int i = 0; i < levels; ++i)
            body += "</A>";
        return Guests(body);
    };
    // The root and the section take two levels.
    {
        // With the two outer levels this comes to exactly MaxDefaultingDepth, the deepest nesting
        // that is accepted.
        TQV_Defaulter defaulter(nested(MaxDefaultingDepth - 2), "deep");
        EXPECT_TRUE(Log.Lines.isEmpty());
        EXPECT_EQ(defaulter.DefaultGuestData(&Guest, "NEW_GUEST"), QStringList{"A"});
    }
    // MaxDefaultingDepth - 1 is the first refused depth, one level over in total; the huge one
    // shows that refusal does not depend on being near the limit.
    for (const int levels : {MaxDefaultingDepth - 1, 300000}) {
        SCOPED_TRACE(levels);
        Log.Lines.clear();
        TQV_Defaulter defaulter(nested(levels), "deep");
        ASSERT_EQ(Log.Lines.size(), 1);
        EXPECT_EQ(defaulter.GuestDataDefaults(), nullptr);
        TQV_Defaulter target(QByteArray(), "empty");
        QString error;
        EXPECT_FALSE(TQV_DefaultsParser(&target).Parse(nested(levels), error));
        EXPECT_EQ(error, QStringLiteral("line 1: the rules nest deeper than %1 levels")
                             .arg(MaxDefaultingDepth));
    }
}

// Each node owns its children, so plain member destruction would nest one call per level and a
// million levels could exhaust the stack. The tree is built by hand because the parser refuses
// such depth.
TEST(DefCommand, AVeryDeepTreeIsFreedWithoutRecursion) {
    auto root = std::make_unique<TQV_DefCommand>(nullptr, nullptr, "root", QStringList());
    // A non-owning cursor to the deepest node so far; AddChild takes ownership of the new node and
    // returns a pointer to it.
    TQV_DefCommand* at = root.get();
    for (int i = 0; i < 1'000'000; ++i)
        at = at->AddChild(std::make_unique<TQV_DefCommand>(nullptr, at, "A", QStringList()));
    at->AddChild(std::make_unique<TQV_DefText>(nullptr, at, "x"));
    root.reset();
    SUCCEED();
}

TEST_F(Defaulting, LongAndDeeplyNestedExpressions) {
    Guest.SetField("A", "1");
    Guest.SetField("L", "a,b,c");
    const int n = 30000;
    // Leading dollar signs are stripped before evaluation, so "$$plain" gives "plain" and
    // "$@EXPORTDATA.L[2]" gives "b".
    const QString dollars(100000, u'$');
    QString indexed;
    // Builds @EXPORTDATA.A[ ... @EXPORTDATA.A[1] ... ]. A is "1", so the innermost lookup gives 1,
    // which is again a valid index for the one around it, and the result stays 1 at any depth.
    for (int i = 0; i < n; ++i)
        indexed += "@EXPORTDATA.A[";
    indexed += "1" + QString(n, u']');
    // An index past the end, an empty index and an unclosed bracket give an empty result, not an
    // error. count takes the name of a field: with EXPORTDATA.L it finds 3 items, with the value
    // @L it finds 0.
    const struct {
        QString expression;
        QString expected;
    } cases[] = {
        {dollars + "plain", "plain"},
        {dollars + "@EXPORTDATA.L[2]", "b"},
        {indexed, "1"},
        {"$" + indexed, "1"},
        // The shapes the nesting is made of, one level deep.
        {"@L[3]", "c"},
        {"@L[4]", ""},
        {"@L[", ""},
        {"@L[]", ""},
        {"@L[@A]", "a"},
        {"@L[@A[1]]", "a"},
        {"@[1]", ""},
        {"@L", "a,b,c"},
        {"#@L", ""},
        {"=count(@L)", "0"},
        {"=count(EXPORTDATA.L)", "3"},
        {"text", "text"},
    };
    for (const auto& c : cases) {
        // The trace is cut to 40 characters because some expressions run to hundreds of thousands.
        SCOPED_TRACE(c.expression.left(40).toStdString());
        TGenericDataSet record;
        record.SetField("A", "1");
        record.SetField("L", "a,b,c");
        // The expression lands in a single-quoted attribute, so table entries must not contain a
        // single quote, "<" or "&".
        Run("<set var='R' value='" + c.expression + "'/>", record);
        EXPECT_EQ(record.GetField("R"), c.expected);
    }
    // Evaluate is called directly on the record here, so the same long inputs are also covered
    // without the XML reader and the rule tree.
    EXPECT_EQ(Guest.Evaluate(dollars + "x"), "x");
    EXPECT_EQ(Guest.Evaluate("@L[" + QString(200000, u'[') + "2]"), "");
}

} // namespace
