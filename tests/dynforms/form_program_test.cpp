/*
 * Checks the form program, which walks a form definition and hands elements and text to a handler,
 * working out loops, conditions, includes and expressions on the way. Tests run a definition from
 * a string or from a form file, record the handler calls and compare them with the expected
 * output. The data sets of the fixture's services feed the expressions and also receive loop
 * counters and set values, so they carry over from one run to the next within a test.
 */
#include "eventdata/form_program.h"

#include "dynforms/form_fixture.h"
#include "foundation/paths.h"

#include <QDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Records what a program hands to its frame: "<name attr...>", "</name>" and text.
class TRecordingHandler : public IQVFormHandler {
public:
    // Attributes follow the name, separated by spaces, so a PAGE with the id p is recorded as
    // "<PAGE @id=p>", and an element without attributes as "<br>".
    void QVFormsStartElement(const QString& sValue, const QStringList& attribs) override {
        Events.append(u'<' + sValue + (attribs.isEmpty() ? QString() : u' ' + attribs.join(u' ')) + u'>');
    }
    void QVFormsEndElement(const QString& sValue) override { Events.append(QStringLiteral("</") + sValue + u'>'); }
    void QVFormsCharData(const QString& sValue) override { Events.append(sValue); }
    // Only the character data, joined with "|".
    QString Texts() const {
        // Events are told apart by their first character alone, so a piece of text that itself
        // begins with "<" would be left out.
        QStringList texts;
        for (const QString& e : Events)
            if (!e.startsWith(u'<')) texts.append(e);
        return texts.join(u'|');
    }
    QStringList Events;
};

// Run takes a definition from a string, RunForm takes one by its id from the config/forms folder.
// Both use a new program and a new handler for each call.
class FormProgramTest : public test::FormFolderTest {
protected:
    // Runs the definition text (the body of a form element) and gives the texts it produced.
    QString Run(const QString& body) {
        auto program = TQV_Form::FromText(QStringLiteral("<form>") + body + QStringLiteral("</form>"));
        TRecordingHandler handler;
        program->Execute(&handler);
        return handler.Texts();
    }
    QString RunForm(const QString& formid) {
        TQV_Form program(formid);
        TRecordingHandler handler;
        program.Execute(&handler);
        return handler.Texts();
    }
};

TEST_F(FormProgramTest, FormIdResolvesByLanguageWithThePartnerFolderFirst) {
    WriteForm(QStringLiteral("EVENTDATA_DE.xml"), "<form>plain DE</form>");
    WriteForm(QStringLiteral("EVENTDATA_EN.xml"), "<form>plain EN</form>");
    WriteForm(QStringLiteral("tablewiz.xml"), "<form>wizard</form>");
    SetLanguage(QStringLiteral("DE"));
    EXPECT_EQ(RunForm(QStringLiteral("EVENTDATA")), QStringLiteral("plain DE"));
    // An id with the ending .xml is used as the file name as it stands, with no language added.
    EXPECT_EQ(RunForm(QStringLiteral("tablewiz.xml")), QStringLiteral("wizard"));
    WriteForm(QStringLiteral("acme/EVENTDATA_DE.xml"), "<form>partner DE</form>");
    // The partner folder holds the German form only. The English form and tablewiz.xml are
    // therefore still found in the plain folder, file by file.
    SetPartnerFolder(QStringLiteral("acme"));
    EXPECT_EQ(RunForm(QStringLiteral("EVENTDATA")), QStringLiteral("partner DE"));
    SetLanguage(QStringLiteral("EN"));
    EXPECT_EQ(RunForm(QStringLiteral("EVENTDATA")), QStringLiteral("plain EN"));
    EXPECT_EQ(RunForm(QStringLiteral("tablewiz.xml")), QStringLiteral("wizard"));
    // A form without a definition is empty, and so is one without a root "form".
    EXPECT_EQ(RunForm(QStringLiteral("NOSUCHFORM")), QString());
    WriteForm(QStringLiteral("ROOTLESS_EN.xml"), "<page>text</page>");
    // The root here is "page", so its text does not come through even though the file can be read.
    EXPECT_EQ(RunForm(QStringLiteral("ROOTLESS")), QString());
}

TEST_F(FormProgramTest, ForLoopsCountAndObeyBreakAndContinue) {
    struct TCase {
        const char* body;
        const char* texts;
    } cases[] = {
        {"<for var='I' start='1' end='3'><STATIC value='@I'/></for>", "1|2|3"},
        {"<for var='I' start='3' end='1' increment='-1'><STATIC value='@I'/></for>", "3|2|1"},
        {"<for var='I' start='1' end='3' increment='0'><STATIC value='@I'/></for>", ""},
        {"<for var='I' start='5' end='1'><STATIC value='@I'/></for>", ""},
        {"<for var='I' start='1' end='5'><STATIC value='@I'/>"
         "<if select='LOCAL.I' value='2'><break/></if></for>", "1|2"},
        {"<for var='I' start='1' end='3'><if select='LOCAL.I' value='2'><continue/></if>"
         "<STATIC value='@I'/></for>", "1|3"},
        {"<for var='I' start='1' end='2'><for var='J' start='1' end='2'><STATIC value='@I'/>"
         "<STATIC value='@J'/><break/></for></for>", "1|1|2|1"},
    };
    for (const TCase& c : cases) {
        // The counter is a field of LOCAL and outlives the loop, so each case starts from an empty
        // data set.
        FServices.Local.Clear();
        EXPECT_EQ(Run(QString::fromLatin1(c.body)), QString::fromLatin1(c.texts)) << c.body;
    }
    Run(QStringLiteral("<for var='I' start='1' end='3'/>"));
    // After the loop the counter keeps the value of the last pass, 3, and not the 4 that ended it.
    EXPECT_EQ(FServices.Local.GetField(QStringLiteral("I")), QStringLiteral("3"));
}

// The first character picks the kind of expression: "@" a field, "=" a function, "$" a translated
// text, "%" a value file; other text is returned as it is. List positions start at 1, so [2] of
// "a,b,c" is "b", while 0, 4 and "x" give empty. The index may be an expression too: @N is 3 and
// gives "c". An unknown translation gives its key, and an unknown function gives empty.
TEST_F(FormProgramTest, ExpressionsReadFieldsListsTranslationsAndValueFiles) {
    FServices.Local.SetField(QStringLiteral("NAMES"), QStringLiteral("a,b,c"));
    FServices.Local.SetField(QStringLiteral("N"), QStringLiteral("3"));
    FServices.Event.SetField(QStringLiteral("TITLE"), QStringLiteral("Gala"));
    // The lines end in two different ways on purpose: a carriage return must not end up in the
    // joined list.
    test::WriteFile(Config(QStringLiteral("values/colours")), "red\r\ngreen\nblue\n");
    struct TCase {
        const char* expr;
        const char* value;
    } cases[] = {
        {"@NAMES[2]", "b"},       {"@NAMES[4]", ""},          {"@NAMES[0]", ""},
        {"@NAMES[@N]", "c"},      {"@NAMES[x]", ""},          {"=count(NAMES)", "3"},
        {"=count(MISSING)", "0"}, {"=sum(NAMES)", ""},        {"$GREETING", "Hello"},
        {"$UNKNOWN", "UNKNOWN"},  {"@EVENTDATA.TITLE", "Gala"}, {"@NOFIELD", ""},
        {"%colours", "red,green,blue"}, {"%missing", ""},     {"plain text", "plain text"},
        {"", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(EvaluateFormValue(QString::fromLatin1(c.expr)), QString::fromLatin1(c.value)) << c.expr;
}

TEST_F(FormProgramTest, SelectRunsMatchingCasesUntilABreak) {
    const QString withBreak = QStringLiteral(
        "<set var='X' value='%1'/><select value='@X'>"
        "<case value='A'><STATIC value='first'/><break/></case>"
        "<case value='A'><STATIC value='second'/></case>"
        "<case value='B'><STATIC value='bee'/></case></select><STATIC value='after'/>");
    // The break in the first matching case ends the select, so "second" is left out, but the form
    // goes on with "after".
    EXPECT_EQ(Run(withBreak.arg(QStringLiteral("A"))), QStringLiteral("first|after"));
    EXPECT_EQ(Run(withBreak.arg(QStringLiteral("B"))), QStringLiteral("bee|after"));
    // Cases are compared with regard to case, unlike the "if" element: "a" matches neither "A" nor
    // "B".
    EXPECT_EQ(Run(withBreak.arg(QStringLiteral("a"))), QStringLiteral("after"));
    // Without a break every matching case runs, not just the first.
    EXPECT_EQ(Run(QStringLiteral("<select value='A'><case value='A'><STATIC value='1'/></case>"
                                 "<case value='A'><STATIC value='2'/></case></select>")),
              QStringLiteral("1|2"));
}

TEST_F(FormProgramTest, IfNeedsADataSetPathAndComparesWithoutCase) {
    FServices.Event.SetField(QStringLiteral("MODE"), QStringLiteral("FULL"));
    // LOCAL holds MODE as well, so the empty result for the bare name comes from the missing data
    // set name and not from a missing field.
    FServices.Local.SetField(QStringLiteral("MODE"), QStringLiteral("FULL"));
    EXPECT_EQ(Run(QStringLiteral("<if select='EVENTDATA.MODE' value='full'>yes</if>")), QStringLiteral("yes"));
    EXPECT_EQ(Run(QStringLiteral("<if select='MODE' value='full'>yes</if>")), QString());
    // An unknown data set is not treated as an empty value, so even the comparison with '' fails.
    EXPECT_EQ(Run(QStringLiteral("<if select='NOSET.MODE' value=''>yes</if>")), QString());
}

TEST_F(FormProgramTest, TextIsTrimmedAndFormTitleJoinsItsTexts) {
    auto program = TQV_Form::FromText(QStringLiteral(
        "<form caption='c'>\n   <PAGE id='p'>  word  <br/>\n</PAGE>"
        "<form-title> Guest <STATIC value='x'/> data </form-title></form>"));
    TRecordingHandler handler;
    program->Execute(&handler);
    // Blank text between elements gives no event. Attributes from the definition arrive with an
    // "@" in front. The title is put together from the trimmed texts inside the element, so "
    // Guest " and " data " become "Guestdata"; the STATIC between them adds nothing. It is passed
    // as the attribute title, without an "@".
    EXPECT_EQ(handler.Events, (QStringList{"<form @caption=c>", "<PAGE @id=p>", "word", "<br>",
                                           "</br>", "</PAGE>", "<form-title title=Guestdata>",
                                           "</form-title>", "</form>"}));
}

TEST_F(FormProgramTest, IncludeLoadsTheTemplateOnceAndFollowsAChangedName) {
    WriteForm(QStringLiteral("PART_A_EN.xml"), "<form>alpha</form>");
    WriteForm(QStringLiteral("PART_B_EN.xml"), "<form>beta<for var='K' start='1' end='2'><STATIC value='@K'/></for></form>");
    auto program = TQV_Form::FromText(
        QStringLiteral("<form>head<include template='@WHICH'/>tail</form>"));
    // One program and one handler serve all three runs, so Events has to be emptied before each
    // further run.
    TRecordingHandler handler;
    FServices.Local.SetField(QStringLiteral("WHICH"), QStringLiteral("PART_A"));
    program->Execute(&handler);
    EXPECT_EQ(handler.Texts(), QStringLiteral("head|alpha|tail"));
    // The loaded nodes stay: a deleted file changes nothing while the name is the same.
    QFile::remove(Config(QStringLiteral("forms/PART_A_EN.xml")));
    handler.Events.clear();
    program->Execute(&handler);
    EXPECT_EQ(handler.Texts(), QStringLiteral("head|alpha|tail"));
    // The template name is worked out again on each run. A new name replaces the nodes loaded
    // before, so "alpha" is gone, and the loop inside the new template runs as part of the form.
    FServices.Local.SetField(QStringLiteral("WHICH"), QStringLiteral("PART_B"));
    handler.Events.clear();
    program->Execute(&handler);
    EXPECT_EQ(handler.Texts(), QStringLiteral("head|beta|1|2|tail"));
}

TEST_F(FormProgramTest, BadIncludesAndRunawayLoopsAreCutOffWithALogLine) {
    // Unreadable (a folder where the file should be), self-including and mutually including
    // templates: each stays empty, the rest of the form is built.
    QDir().mkpath(Config(QStringLiteral("forms/BROKEN_EN.xml")));
    WriteForm(QStringLiteral("SELF_EN.xml"), "<form>self<include template='SELF'/></form>");
    WriteForm(QStringLiteral("PING_EN.xml"), "<form>ping<include template='PONG'/></form>");
    WriteForm(QStringLiteral("PONG_EN.xml"), "<form>pong<include template='PING'/></form>");
    EXPECT_EQ(Run(QStringLiteral("a<include template='BROKEN'/>b")), QStringLiteral("a|b"));
    EXPECT_EQ(LogLinesWith(QStringLiteral("FORM_UNREADABLE")), 1);
    EXPECT_EQ(Run(QStringLiteral("<include template='SELF'/>end")), QStringLiteral("self|end"));
    // PING includes PONG, and PONG asks for PING again. The second PING is cut off, so each text
    // appears once and the outer form goes on.
    EXPECT_EQ(Run(QStringLiteral("<include template='PING'/>end")), QStringLiteral("ping|pong|end"));
    // The log is not emptied between runs: one line comes from SELF and one from PING.
    EXPECT_EQ(LogLinesWith(QStringLiteral("FORM_INCLUDE_RECURSIVE")), 2);

    // The widest range and a bound the counter cannot pass end without hanging.
    auto huge = TQV_Form::FromText(QStringLiteral(
        "<form><for var='I' start='1' end='2147483647'><STATIC value='@I'/></for></form>"));
    TRecordingHandler handler;
    huge->Execute(&handler);
    // Each pass gives one text event; the two extra events are the start and the end of the form
    // element.
    EXPECT_EQ(handler.Events.size(), TQV_Form::kMaxLoopPasses + 2);
    EXPECT_EQ(LogLinesWith(QStringLiteral("FORM_LOOP_LIMIT")), 1);
    // The counter goes from 2147483640 to 2147483645. The next step would be 2147483650, above the
    // largest 32-bit value of 2147483647, so the loop ends there with a log line instead of
    // wrapping round.
    EXPECT_EQ(Run(QStringLiteral("<for var='I' start='2147483640' end='2147483647' increment='5'>"
                                 "<STATIC value='@I'/></for>")),
              QStringLiteral("2147483640|2147483645"));
    EXPECT_EQ(LogLinesWith(QStringLiteral("FORM_LOOP_OVERFLOW")), 1);
    // The same at the lower end: -2147483648 is the smallest value, so no further step can pass
    // the bound. The last value is still delivered before the loop ends.
    EXPECT_EQ(Run(QStringLiteral("<for var='I' start='-2147483647' end='-2147483648' increment='-1'>"
                                 "<STATIC value='@I'/></for>")),
              QStringLiteral("-2147483647|-2147483648"));
    EXPECT_EQ(LogLinesWith(QStringLiteral("FORM_LOOP_OVERFLOW")), 2);
}

TEST_F(FormProgramTest, MalformedXmlKeepsWhatWasReadBeforeTheFault) {
    // The element oops is not closed before the form ends, which is the fault; both texts were
    // read before it and are kept.
    EXPECT_EQ(Run(QStringLiteral("one<br/>two<oops>")), QStringLiteral("one|two"));
}

} // namespace
} // namespace qv
