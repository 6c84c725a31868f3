// The text export: template language, sections, selections and the delimited lines.

#include "reports/report_fixture.h"

#include "exchange/text_export.h"
#include "reports/report_sources.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::report;
using namespace qv::test;

namespace {

// The clipboard text of a template over the fixture's event.
QString Export(const QString& tmpl, const TGenericDataSet& settings) {
    // The file name is only a label for the parsed text; nothing is read from disk here. The run
    // returns lines, which are then joined with CR LF.
    auto exporter = TQV_Export::FromText(tmpl, QStringLiteral("process_export.xml"));
    return ExportLinesToText(exporter->ExecuteExport(settings));
}

// Runs with an empty record, so separator and quote take their defaults, the comma and the double
// quote.
QString Export(const QString& tmpl) {
    TGenericDataSet settings;
    return Export(tmpl, settings);
}

// A CSV reader as RFC 4180 describes it: records end at CR LF outside quotes.
QList<QStringList> ReadCsv(const QString& text, QChar sep = u',') {
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // Inside quotes a doubled quote stands for one. The second is skipped, or it would be
            // taken as the closing quote.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == sep) {
            record.append(field);
            // The separator only ends a field outside quotes; in the quoted branch above it is
            // ordinary text.
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // A CR without LF, or a lone LF, falls through to the last branch and stays in the
            // field. An empty line gives a record with one empty field.
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Text after the last CR LF is dropped, so the input has to end with one, as the exports read
    // here do.
    return records;
}

const char* const kCityList =
    "<QV_EXPORT><GUESTLIST sorted-by=\"SURNAME\"><COLUMNFIELD field-name=\"SURNAME\" "
    "column-header=\"Name\"/><COLUMNFIELD field-name=\"CITY\" column-header=\"City\"/>"
    "</GUESTLIST></QV_EXPORT>";

} // namespace

TEST(TextExport, GuestListToClipboardText) {
    TReportFixture f;
    // A list without guests still writes its header, and the section ends with an empty line.
    EXPECT_EQ(Export(QString::fromUtf8(kCityList)), QStringLiteral("Name,City\r\n\r\n"));
    f.AddGuest({{"SURNAME", "Zoe"}, {"CITY", "Berlin"}});
    f.AddGuest({{"SURNAME", "Abel"}, {"CITY", "Köln, Süd"}});
    f.AddGuest({{"SURNAME", "Maier"}, {"CITY", "say \"hi\""}});
    TGenericDataSet settings;
    // Empty settings count as not set: comma and double quote are used, as in the run without
    // settings.
    settings.SetField(QStringLiteral("EXP_FIELDSEP"), QString());
    settings.SetField(QStringLiteral("EXP_FIELDQUOTE"), QString());
    EXPECT_EQ(Export(QString::fromUtf8(kCityList), settings),
              QString::fromUtf8("Name,City\r\nAbel,\"Köln, Süd\"\r\nMaier,\"say \"\"hi\"\"\"\r\n"
                                "Zoe,Berlin\r\n\r\n"));
    // The settings choose separator and quote; the given record is not changed by the run.
    settings.SetField(QStringLiteral("EXP_FIELDSEP"), QStringLiteral(";"));
    settings.SetField(QStringLiteral("EXP_FIELDQUOTE"), QStringLiteral("'"));
    // With a semicolon and a single quote, neither the comma in Köln, Süd nor the double quotes
    // around hi need quoting any more.
    EXPECT_EQ(Export(QString::fromUtf8(kCityList), settings),
              QString::fromUtf8("Name;City\r\nAbel;Köln, Süd\r\nMaier;say \"hi\"\r\nZoe;Berlin\r\n\r\n"));
    EXPECT_EQ(settings.GetField(QStringLiteral("EXP_FIELDSEP")), QStringLiteral(";"));
}

TEST(TextExport, SortKeysHeadersAndFormats) {
    TReportFixture f;
    f.AddGuest({{"SURNAME", "Berg"}, {"FIRSTNAME", "Tom"}, {"AGE", "9"}, {"VIP", "1"}});
    // Sorting ignores case, so this guest ties with the last one on both names. List order
    // decides, and the row with age 10 comes before the one with age 2. VIP prints x for 1 and
    // nothing for 0 or for a missing value.
    f.AddGuest({{"SURNAME", "berg"}, {"FIRSTNAME", "Ann"}, {"AGE", "10"}, {"VIP", "0"}});
    f.AddGuest({{"SURNAME", "Adler"}, {"FIRSTNAME", "Zed"}, {"AGE", "10"}});
    f.AddGuest({{"SURNAME", "Berg"}, {"FIRSTNAME", "Ann"}, {"AGE", "2"}});
    // The four columns show the ways to get a header: an empty attribute gives an empty header, a
    // missing one the field's own caption, a name after $ a looked-up text, and anything else
    // stands as written.
    const QString cols = QStringLiteral(
        "<COLUMNFIELD field-name=\"SURNAME\" column-header=\"\"/><COLUMNFIELD field-name=\"FIRSTNAME\"/>"
        "<COLUMNFIELD field-name=\"AGE\" column-header=\"$COUNT\"/><COLUMNFIELD field-name=\"VIP\" "
        "column-header=\"V\"/>");
    // Last name, ties by first name, then list order; integers by number.
    EXPECT_EQ(Export("<QV_EXPORT><GUESTLIST sorted-by=\"SURNAME|FIRSTNAME\">" + cols +
                     "</GUESTLIST></QV_EXPORT>"),
              QString(",First name,Count,V\r\nAdler,Zed,10,\r\nberg,Ann,10,\r\nBerg,Ann,2,\r\n"
                      "Berg,Tom,9,x\r\n\r\n"));
    // Compared as text, 10 would come before 2.
    EXPECT_EQ(Export("<QV_EXPORT><GUESTLIST sorted-by=\"AGE\"><COLUMNFIELD field-name=\"AGE\" "
                     "column-header=\"A\"/></GUESTLIST></QV_EXPORT>"),
              QString("A\r\n2\r\n9\r\n10\r\n10\r\n\r\n"));
    // A section without columns writes nothing; text and line breaks around it stay.
    EXPECT_EQ(Export("<QV_EXPORT>Head<br/><GUESTLIST/>Tail</QV_EXPORT>"), QString("Head\r\nTail\r\n"));
    // Without columns the section leaves out even its closing empty line.
    EXPECT_EQ(Export("<QV_EXPORT><GUESTLIST/></QV_EXPORT>"), QString());
    // Any root other than QV_EXPORT gives an empty result, not an error.
    EXPECT_EQ(Export("<other>x</other>"), QString());
}

TEST(TextExport, ValuesAndControlFlow) {
    TReportFixture f;
    TGenericDataSet settings;
    // List elements count from 1: @LIST[2] is b c without its quotes, and 0 or 4 lies outside and
    // gives an empty text. The counts 3 and 0 join to 30.
    settings.SetField(QStringLiteral("LIST"), QStringLiteral("a,\"b c\",d"));
    settings.SetField(QStringLiteral("EMPTY"), QString());
    // Each template collects its result in R through "set".
    const struct {
        // A for loop includes its end value: 6 down to 0 by -2 gives 6420. With a step of 0, or an
        // end below the start while counting up, the body never runs and the variable keeps its
        // value, here 7. In a select, each matching case runs until a break, so two cases for b
        // give 12. Case values are compared with regard to case, but if ignores it: abc equals
        // ABC.
        const char* body;
        // A call with too few arguments does not stop the run; the value becomes ERROR: followed
        // by the call itself.
        const char* result;
    } cases[] = {
        {"<set var=\"R\" value=\"@LIST[2]\"/>", "b c"},
        {"<set var=\"R\" value=\"=concat(@LIST[0],@LIST[4])\"/>", ""},
        {"<set var=\"R\" value=\"=concat(=count(EXPORTDATA.LIST),=count(EMPTY))\"/>", "30"},
        {"<set var=\"R\" value=\"=concat('x')\"/>", "ERROR: =concat('x')"},
        {"<set var=\"R\" value=\"=concat(@EXPORTDATA.LIST[3],$COUNT)\"/>", "dCount"},
        {"<for var=\"I\" start=\"1\" end=\"5\"><if select=\"@I\" value=\"3\"><continue/></if>"
         "<set var=\"R\" value=\"=concat(@R,@I)\"/></for>", "1245"},
        {"<for var=\"I\" start=\"1\" end=\"9\"><if select=\"@I\" value=\"4\"><break/></if>"
         "<set var=\"R\" value=\"=concat(@R,@I)\"/></for>", "123"},
        {"<for var=\"I\" start=\"6\" end=\"0\" increment=\"-2\"><set var=\"R\" value=\"=concat(@R,@I)\"/></for>",
         "6420"},
        {"<set var=\"I\" value=\"7\"/><for var=\"I\" start=\"1\" end=\"5\" increment=\"0\"><set var=\"R\" "
         "value=\"x\"/></for><for var=\"I\" start=\"5\" end=\"1\"><set var=\"R\" value=\"y\"/></for>"
         "<set var=\"R\" value=\"=concat(@R,@I)\"/>", "7"},
        {"<select value=\"b\"><case value=\"b\"><set var=\"R\" value=\"1\"/><break/></case>"
         "<case value=\"b\"><set var=\"R\" value=\"2\"/></case></select>", "1"},
        {"<select value=\"b\"><case value=\"b\"><set var=\"R\" value=\"1\"/></case><case value=\"B\">"
         "<set var=\"R\" value=\"=concat(@R,x)\"/></case><case value=\"b\"><set var=\"R\" "
         "value=\"=concat(@R,2)\"/></case></select>", "12"},
        {"<if select=\"abc\" value=\"ABC\"><set var=\"R\" value=\"eq\"/></if>"
         "<if select=\"abc\" value=\"ABC\" operator=\"not\"><set var=\"R\" value=\"ne\"/></if>", "eq"},
        {"<set var=\"R\" value=\"'quoted'\"/>", "quoted"},
    };
    for (const auto& c : cases) {
        auto exporter = TQV_Export::FromText(QStringLiteral("<QV_EXPORT>") + QString::fromUtf8(c.body) +
                                                 QStringLiteral("</QV_EXPORT>"),
                                             QStringLiteral("t.xml"));
        // The returned lines are not needed: the outcome is read from the exporter's own data.
        // Each case has a new exporter, so R starts empty.
        exporter->ExecuteExport(settings);
        EXPECT_EQ(exporter->ExportData()->GetField(QStringLiteral("R")), QString::fromUtf8(c.result))
            << c.body;
    }
    // Variables set by a template live in the exporter; the caller's record never receives them.
    EXPECT_TRUE(settings.GetField(QStringLiteral("R")).isEmpty());
}

TEST(TextExport, EndlessLoopsStop) {
    TReportFixture f;
    auto exporter = TQV_Export::FromText(
        QStringLiteral("<QV_EXPORT><for var=\"I\" start=\"1\" end=\"2000000000\"><br/></for>x</QV_EXPORT>"),
        QStringLiteral("t.xml"));
    TGenericDataSet settings;
    const QStringList lines = exporter->ExecuteExport(settings);
    // The br adds a line in each pass, so without a limit on passes this loop would fill memory
    // with two thousand million lines.
    EXPECT_LT(lines.size(), 1000001);
    // The counter starts at 1 and rises by 1, so its last value shows that the loop was cut off
    // before a million passes.
    EXPECT_LT(exporter->ExportData()->GetField(QStringLiteral("I")).toLongLong(), 1000000);
}

TEST(TextExport, ValuesComeBackThroughACsvReader) {
    TReportFixture f;
    // One value of 1048576 characters, to hold the export to values of any length as well as any
    // content.
    const QString big(1024 * 1024, u'y');
    const QStringList values = {QStringLiteral("a,b"), QStringLiteral("say \"x\""),
                                QStringLiteral("line\r\nbreak"), QStringLiteral("only\nlf"),
                                QStringLiteral("cr\ronly"), QStringLiteral("tab\there"),
                                QStringLiteral("  spaced  "), big};
    for (const QString& v : values) {
        auto guest = f.AddGuest({});
        guest->FGuestData->SetField(QStringLiteral("NOTE"), v);
    }
    // The empty text stands for the default comma, so the value a,b needs quotes in that round and
    // not in the other two.
    for (const char* sep : {"", "\t", ";"}) {
        TGenericDataSet settings;
        settings.SetField(QStringLiteral("EXP_FIELDSEP"), QString::fromLatin1(sep));
        // The same field is written twice: if a value were quoted wrongly, its rest would spill
        // into the second column and both comparisons would show it.
        const QString text = Export(QStringLiteral("<QV_EXPORT><GUESTLIST><COLUMNFIELD field-name=\"NOTE\" "
                                                   "column-header=\"N\"/><COLUMNFIELD field-name=\"NOTE\" "
                                                   "column-header=\"M\"/></GUESTLIST></QV_EXPORT>"),
                                    settings);
        // For the empty text *sep is the terminating NUL, which selects the comma.
        const QList<QStringList> records = ReadCsv(text, *sep ? QChar(*sep) : QChar(u','));
        // The two extra records are the header and the empty line that ends the section. The check
        // must be an assertion, since the loop below indexes into the list.
        ASSERT_EQ(records.size(), values.size() + 2) << sep;
        for (qsizetype i = 0; i < values.size(); ++i)
            EXPECT_EQ(records[i + 1], (QStringList{values[i], values[i]})) << sep << " " << i;
    }
}

// Values a spreadsheet would run as formulas are written as text; numbers and phone numbers stay.
TEST(TextExport, FormulaLikeValuesAreWrittenAsText) {
    TReportFixture f;
    const struct {
        const char* value;
        // The expected cell after CSV reading. A leading =, @ or tab gets an apostrophe, and so
        // does + or - when more than a number follows: -2*3 changes, but -5,50, a phone number or
        // a lone - does not. An = further inside the text is harmless to the cell and stays.
        const char* cell;
    } cases[] = {
        {"=HYPERLINK(\"http://x\",\"click\")", "'=HYPERLINK(\"http://x\",\"click\")"},
        {"=1+1", "'=1+1"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"+1+1", "'+1+1"},
        {"-2*3", "'-2*3"},
        {"-cmd|' /C calc'!A0", "'-cmd|' /C calc'!A0"},
        {"\t=1", "'\t=1"},
        {"+49 30 999", "+49 30 999"},
        {"+49 (0)30/999-12", "+49 (0)30/999-12"},
        {"-5,50", "-5,50"},
        {"-", "-"},
        {"a=1+1", "a=1+1"},
        {"", ""},
    };
    for (const auto& c : cases) {
        auto guest = f.AddGuest({});
        guest->FGuestData->SetField(QStringLiteral("NOTE"), QString::fromUtf8(c.value));
    }
    TGenericDataSet settings;
    const QString text = Export(QStringLiteral("<QV_EXPORT><GUESTLIST><COLUMNFIELD field-name=\"NOTE\" "
                                               "column-header=\"N\"/></GUESTLIST></QV_EXPORT>"),
                                settings);
    // The apostrophe is part of the value, so it stands inside the quotes that the comma and the
    // quotes of the value call for.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n\"'=HYPERLINK(\"\"http://x\"\",\"\"click\"\")\"\r\n"))) << text.toStdString();
    const QList<QStringList> records = ReadCsv(text);
    // The last guest has an empty value and writes an empty line, just like the end of the
    // section. Only the count tells the two apart: 13 cases give 15 records.
    ASSERT_EQ(records.size(), std::size(cases) + 2);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(records[i + 1], QStringList{QString::fromUtf8(cases[i].cell)}) << cases[i].value;
}

TEST(TextExport, GuestSelections) {
    TReportFixture f;
    // The surnames are single letters, so the expected rows can be written as one word such as BD.
    f.AddGuest({{"SURNAME", "A"}, {"CITY", "Bonn"}, {"FIRSTNAME", "Ann"}});
    f.AddGuest({{"SURNAME", "B"}, {"CITY", "Köln"}, {"FIRSTNAME", "Bob"}});
    f.AddGuest({{"SURNAME", "C"}, {"CITY", "Ulm"}, {"FIRSTNAME", "Ann"}});
    f.AddGuest({{"SURNAME", "D"}, {"CITY", "Ulm:Süd"}, {"FIRSTNAME", "Dan"}});
    TGenericDataSet settings;
    // The operator !*= keeps guests whose city is none of the list's elements. Köln and Ulm:Süd
    // remain, which gives BD: an element has to match the whole city, not its beginning.
    settings.SetField(QStringLiteral("CITIES"), QStringLiteral("Bonn,Ulm"));
    const struct {
        // The character U+2502 separates the conditions within one value. Operators such as && and
        // < have to be escaped, because they stand in an XML attribute.
        const char* selection;
        const char* rows;
    } cases[] = {
        {"", "ABCD"},
        {"<sel-condition value=\"CITY!*=@CITIES\"/>", "BD"},
        {"<sel-conditions value=\"CITY==Bonn\u2502||CITY==Köln\"/>", "A"},
        {"<sel-conditions value=\"FIRSTNAME==Ann\u2502&amp;&amp;(CITY==Ulm\u2502||CITY==Bonn)\"/>", "AC"},
        {"<sel-conditions value=\"CITY==Ulm:Süd\"/>", "C"},
        {"<sel-conditions value=\"CITY==Ulm:Süd\u2502FIRSTNAME==Dan\"/>", "D"},
        // Comparisons are no guest operators: the condition is dropped.
        {"<sel-conditions value=\"CITY&lt;C\"/>", "ABCD"},
        {"<sel-condition value=\"CITY&gt;C\"/>", "ABCD"},
        // A ")" that closes no group is an "or" on the outer value.
        {"<sel-condition value=\"||CITY==Köln)\"/><sel-condition value=\"FIRSTNAME==Ann\"/>", "AC"},
    };
    for (const auto& c : cases) {
        const QString tmpl = QStringLiteral("<QV_EXPORT><GUESTLIST><COLUMNFIELD field-name=\"SURNAME\" "
                                            "column-header=\"S\"/><GUESTSELECTION>") +
                             QString::fromUtf8(c.selection) +
                             QStringLiteral("</GUESTSELECTION></GUESTLIST></QV_EXPORT>");
        const QString text = Export(tmpl, settings);
        QString rows;
        // The header line is skipped, and the empty pieces after the last rows add nothing, so
        // only the surnames are left.
        for (const QString& line : text.split(QStringLiteral("\r\n")).mid(1)) rows += line;
        EXPECT_EQ(rows, QString::fromUtf8(c.rows)) << c.selection;
    }
    // A condition outside a selection element has no list to go to.
    EXPECT_EQ(Export(QStringLiteral("<QV_EXPORT><GUESTLIST><COLUMNFIELD field-name=\"SURNAME\" "
                                    "column-header=\"S\"/><sel-condition value=\"CITY==Bonn\"/>"
                                    "</GUESTLIST></QV_EXPORT>")),
              QStringLiteral("S\r\nA\r\nB\r\nC\r\nD\r\n\r\n"));
}

namespace {

// A history entry with fixed texts for the two fields that the template below uses.
class THistoryEntry : public ISeatingHistoryEntry {
public:
    THistoryEntry(QString name, QString seat) : Name(std::move(name)), Seat(std::move(seat)) {}
    // Any other field gives an empty text, so a misspelt name in the template would show as an
    // empty column.
    QString GetFieldValue(const QString& f) const override {
        if (f == u"GUEST.SURNAME") return Name;
        if (f == u"NEWSEAT.SEATNUMBER") return Seat;
        return QString();
    }
    TQV_Object* NewSeat() const override { return nullptr; }
    QString Name, Seat;
};

// Stands in for the program's history: it owns its entries, lends them out by pointer and notes
// the start time it was asked for.
class TFakeHistory : public ISeatingHistory {
public:
    // The time is only recorded, not applied: every entry is returned whatever its value, so the
    // test sees what the section asked for apart from any filtering.
    QList<const ISeatingHistoryEntry*> GetEntries(TDateTime from) override {
        From = from;
        QList<const ISeatingHistoryEntry*> out;
        // The loop variable must be a reference; with a copy the list would hold pointers to an
        // object that is gone after each pass. The pointers stay valid as long as Entries is not
        // changed.
        for (const THistoryEntry& e : Entries) out.append(&e);
        return out;
    }
    int CompareEntries(const ISeatingHistoryEntry* a, const ISeatingHistoryEntry* b, const QString& f,
                       TQVDatatype, bool descending) override {
        // Compares as text, and descending order only turns the sign around, so equal entries stay
        // equal either way.
        const int c = a->GetFieldValue(f).compare(b->GetFieldValue(f));
        return descending ? -c : c;
    }
    // The order is neither ascending nor descending by name, so an unsorted result would be
    // noticed.
    std::vector<THistoryEntry> Entries{{"Mo", "10"}, {"Al", "9"}, {"Zu", "2"}};
    TDateTime From;
};

} // namespace

TEST(TextExport, SeatingHistorySection) {
    TReportFixture f;
    TFakeHistory history;
    // The #D after the sort field asks for descending order. Date and time are separate attributes
    // that together make the start of the history.
    auto exporter = TQV_Export::FromText(
        QStringLiteral("<QV_EXPORT><SEATHISTORY sorted-by=\"GUEST.SURNAME#D\" from-date=\"2026-05-01\" "
                       "from-time=\"12:00:00\"><COLUMNFIELD field-name=\"GUEST.SURNAME\" column-header=\"G\"/>"
                       "<COLUMNFIELD field-name=\"NEWSEAT.SEATNUMBER\" column-header=\"S\"/><HISTORYSELECTION>"
                       "<sel-condition value=\"NEWSEAT.SEATNUMBER&gt;=2\"/></HISTORYSELECTION>"
                       "</SEATHISTORY></QV_EXPORT>"),
        QStringLiteral("t.xml"));
    TGenericDataSet settings;
    // Without a history the section has its header only.
    EXPECT_EQ(ExportLinesToText(exporter->ExecuteExport(settings)), QStringLiteral("G,S\r\n\r\n"));
    // The exporter is given a pointer, so the history must live on during the run; it is declared
    // first and therefore destroyed last. The same exporter runs a second time and starts with
    // fresh lines.
    exporter->SetSeatingHistory(&history);
    // ">=" compares text: "10" is less than "2".
    EXPECT_EQ(ExportLinesToText(exporter->ExecuteExport(settings)),
              QStringLiteral("G,S\r\nZu,2\r\nAl,9\r\n\r\n"));
    // A date value counts in days, so noon adds 0.5.
    EXPECT_EQ(history.From.Value, ISOToDate(QStringLiteral("2026-05-01")).Value + 0.5);
}

TEST(TextExport, BadTemplatesAreRefusedWithTheirPlace) {
    const struct {
        QString text;
        qint64 line;
    } cases[] = {
        {QStringLiteral("<QV_EXPORT>\n<GUESTLIST>\n</QV_EXPORT>"), 3},
        {QStringLiteral("<QV_EXPORT>\n<a b=\"1\" b=\"2\"/></QV_EXPORT>"), 2},
        {QStringLiteral("<QV_EXPORT>") + QStringLiteral("<x>").repeated(300) +
             QStringLiteral("</x>").repeated(300) + QStringLiteral("</QV_EXPORT>"),
         1},
    };
    for (const auto& c : cases) {
        try {
            TQV_Export::FromText(c.text, QStringLiteral("bad.xml"));
            // Reached only if the template was accepted. The text is cut to 60 characters because
            // the nested one is very long.
            ADD_FAILURE() << "accepted: " << c.text.left(60).toStdString();
        } catch (const EReportTemplateError& e) {
            EXPECT_EQ(e.FileName, QStringLiteral("bad.xml"));
            EXPECT_EQ(e.Line, c.line) << c.text.left(60).toStdString();
        }
    }
    // 256 levels are still read.
    EXPECT_NO_THROW(TQV_Export::FromText(QStringLiteral("<QV_EXPORT>") + QStringLiteral("<x>").repeated(255) +
                                             QStringLiteral("</x>").repeated(255) + QStringLiteral("</QV_EXPORT>"),
                                         QStringLiteral("deep.xml")));
}

TEST(TextExport, ShippedTemplateReadsItsColumnsFromTheSettings) {
    TReportFixture f;
    f.AddGuest({{"SURNAME", "Zoe"}, {"FIRSTNAME", "Ann"}});
    f.AddGuest({{"SURNAME", "Abel"}, {"FIRSTNAME", "Bo"}});
    // This constructor takes a path and reads the template from the source tree, so a change to
    // that file can break this test.
    TQV_Export exporter(SourceDir() + QStringLiteral("/config/templates/process_export.xml"));
    TGenericDataSet settings;
    settings.SetField(QStringLiteral("EXP_SORTEDBY"), QStringLiteral("SURNAME|FIRSTNAME"));
    // The order of this list is the order of the columns, independent of the sort keys: first
    // names come first although the rows are sorted by surname.
    settings.SetField(QStringLiteral("EXP_COLUMNS"), QStringLiteral("FIRSTNAME,SURNAME"));
    settings.SetField(QStringLiteral("EXP_FIELDSEP"), QStringLiteral(";"));
    EXPECT_EQ(ExportLinesToText(exporter.ExecuteExport(settings)),
              QStringLiteral("First name;Surname\r\nBo;Abel\r\nAnn;Zoe\r\n\r\n"));
}
