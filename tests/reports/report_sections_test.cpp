// Table sections: rows, selections, sorting, the table stream and grouped counts.

#include "report_fixture.h"

#include "common/recording_log_sink.h"
#include "foundation/logger.h"
#include "reports/report_sources.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {


// The texts of the cells of each row ("|"-joined), rows from TABLE_ROW to TABLE_ROW.
QStringList Rows(const QStringList& stream) {
    QStringList rows;
    QString row;
    bool inRow = false;
    QStringList cells;
    QString cell;
    for (const QString& line : stream) {
        // The stream has no end line between two rows: the start of the next row ends the one
        // before. Each of these three lines therefore closes an open row, and only a start opens a
        // new one. Cells of the header are skipped because no row is open yet.
        if (line == u"start TABLE_ROW" || line == u"end TABLE_ROW" || line == u"end TABLE") {
            if (inRow) rows.append(cells.join(u'|'));
            cells.clear();
            inRow = line == u"start TABLE_ROW";
        } else if (inRow && line == u"start CELL") {
            // Cleared at every start, so a cell without a text line gives an empty string instead
            // of the text of its neighbour.
            cell.clear();
        } else if (inRow && line.startsWith(QLatin1String("text \""))) {
            // Cuts off the six characters before the value and the closing quote: text "Ann" has
            // 10 characters, so 3 are taken from position 6.
            cell = line.mid(6, line.size() - 7);
        } else if (inRow && line == u"end CELL") {
            cells.append(cell);
        }
    }
    return rows;
}

} // namespace

TEST(ReportSections, GuestListStreamsSortedRowsAndCountsThem) {
    TReportFixture f;
    f.AddGuest({{"FIRSTNAME", "Ann"}, {"CITY", "Bonn"}, {"AGE", "9"}, {"VIP", "1"}});
    f.AddGuest({{"FIRSTNAME", "Bob"}, {"CITY", "aachen"}, {"AGE", "10"}, {"VIP", "0"}});
    f.AddGuest({{"FIRSTNAME", "Cid"}, {"CITY", "Bonn"}, {"AGE", "10"}});
    f.AddGuest({{"FIRSTNAME", "Ann"}, {"CITY", "Bonn"}, {"AGE", "11"}});
    // The bar separates the sort keys and #D turns one of them around. The count field stands
    // behind the list because the list writes SELCOUNT while it runs.
    const QStringList stream = f.RunBody(QStringLiteral(
        "<GUESTLIST sorted-by=\"CITY|FIRSTNAME#D\" font=\"Sans\">"
        "<COLUMNFIELD field-name=\"FIRSTNAME\"/>"
        "<COLUMNFIELD field-name=\"AGE\" column-header=\"'Years'\" column-width=\"1cm\" align=\"right\"/>"
        "<COLUMNFIELD field-name=\"VIP\"/></GUESTLIST><QV_FIELD field-name=\"LOCAL.SELCOUNT\"/>"));
    // Columns without a width get 20mm. The second column's own attributes come first, its 1cm is
    // then repeated as the width, and the header in single quotes is printed as literal text.
    EXPECT_EQ(stream.mid(0, 23),
              L({"start TABLE", "start ROWFORMAT", "font \"Sans\"", "font_size \"9pt\"",
                 "start COLUMN", "width \"20mm\"", "end COLUMN",
                 "start COLUMN", "align \"right\"", "column-header \"Years\"", "column-width \"1cm\"",
                 "width \"1cm\"", "end COLUMN",
                 "start COLUMN", "width \"20mm\"", "end COLUMN", "end ROWFORMAT",
                 "start TABLE_HEADER", "BACKGROUND_FILL \"GRAY020\"", "start CELL", "text \"First name\"",
                 "end CELL", "start CELL"}));
    // Rows by city, then first name descending; the two Anns of Bonn in list order; a boolean
    // 1 is "x", 0 nothing, an empty cell prints nothing.
    EXPECT_EQ(Rows(stream), L({"Bob|10|", "Cid|10|", "Ann|9|x", "Ann|11|"}));
    // Four rows but one end line, which is why Rows closes a row at the next start.
    EXPECT_EQ(stream.filter(QStringLiteral("end TABLE_ROW")).size(), 1);
    EXPECT_EQ(stream.last(), QStringLiteral("text \"4\""));
    // By an integer field: 9 before 10.
    EXPECT_EQ(Rows(f.RunBody(QStringLiteral(
                  "<GUESTLIST sorted-by=\"AGE FIRSTNAME\"><COLUMNFIELD field-name=\"AGE\"/></GUESTLIST>"))),
              L({"9", "10", "10", "11"}));
}

TEST(ReportSections, RowsOfTheContextTableAndEmptyLists) {
    TReportFixture f;
    TQV_Group* room = f.AddRoom(QStringLiteral("Hall"));
    TReportTable* t1 = f.AddTable(room, QStringLiteral("T1"));
    TReportTable* t2 = f.AddTable(room, QStringLiteral("T2"));
    f.AddSeat(t1, QStringLiteral("1"), f.AddGuest({{"FIRSTNAME", "Ann"}}));
    f.AddSeat(t2, QStringLiteral("1"), f.AddGuest({{"FIRSTNAME", "Bob"}}));
    // Cid is added after Bob but sits at T1, so the guests of the two tables alternate in the
    // event and the filter has to pick them out.
    f.AddSeat(t1, QStringLiteral("2"), f.AddGuest({{"FIRSTNAME", "Cid"}}));
    f.AddSeat(t2, QStringLiteral("2"));
    f.AddGuest({{"FIRSTNAME", "Dan"}});
    const QString list = QStringLiteral(
        "<GUESTLIST filter-by=\"@TABLE_ID\"><COLUMNFIELD field-name=\"FIRSTNAME\"/></GUESTLIST>");
    // The at sign takes the value from the loop's current table, so the same list gives different
    // guests on each pass. Dan has no seat and appears at neither table.
    const QStringList perTable = f.RunBody(
        QStringLiteral("<for-each select=\"ROOM\"><for-each select=\"TABLE\"><table-desc/>") + list +
        QStringLiteral("</for-each></for-each>"));
    EXPECT_EQ(perTable.filter(QStringLiteral("text ")),
              L({"text \"T1\"", "text \"First name\"", "text \"Ann\"", "text \"Cid\"", "text \"T2\"",
                 "text \"First name\"", "text \"Bob\""}));
    // Outside a table loop nobody; the count is written all the same.
    EXPECT_TRUE(Rows(f.RunBody(list)).isEmpty());
    // The count must be reset to 0 here, or a template would print the number of an earlier list.
    EXPECT_EQ(f.Local("SELCOUNT"), QStringLiteral("0"));
    // Without columns: nothing, and no count.
    f.Services.Local.SetField(QStringLiteral("SELCOUNT"), QStringLiteral("-"));
    // The dash put into SELCOUNT beforehand is a marker: it is still there afterwards, which shows
    // that a list without columns stops before it counts.
    EXPECT_TRUE(f.RunBody(QStringLiteral("<GUESTLIST/>")).isEmpty());
    EXPECT_EQ(f.Local("SELCOUNT"), QStringLiteral("-"));
    // Seat lists: every room's seats; an empty cell is one blank.
    const QStringList seats = f.RunBody(QStringLiteral(
        "<SEATLIST sorted-by=\"TABLEID SEATNUMBER\"><COLUMNFIELD field-name=\"TABLEID\"/>"
        "<COLUMNFIELD field-name=\"FIRSTNAME\"/><SEATSELECTION><sel-condition value=\"||TABLEID==T2\"/>"
        "</SEATSELECTION></SEATLIST>"));
    // The condition keeps both seats of T2, the free one too. Its missing first name prints as one
    // blank, unlike in a guest list, where an empty cell has no text.
    EXPECT_EQ(Rows(seats), L({"T2|Bob", "T2| "}));
    EXPECT_EQ(f.Local("SEATCOUNT"), QStringLiteral("2"));
}

// Tables run by their sort key, numbers inside names as numbers, in lists and in the table loop.
TEST(ReportSections, TablesSortByTheirSortKeyWithNumbersAsNumbers) {
    TReportFixture f;
    TQV_Group* room = f.AddRoom(QStringLiteral("Hall"));
    const char* names[] = {"Table 10", "Table 2", "table 1", "Table 12", "Head table"};
    for (const char* name : names) {
        TReportTable* table = f.AddTable(room, QString::fromUtf8(name));
        // The seats are added as 10 and then 9, so neither the order of adding nor a comparison as
        // text gives the expected 9 before 10. The guest is named after the table, which lets the
        // guest list show the table order.
        f.AddSeat(table, QStringLiteral("10"), f.AddGuest({{"FIRSTNAME", name}}));
        f.AddSeat(table, QStringLiteral("9"));
    }
    EXPECT_EQ(Rows(f.RunBody(QStringLiteral(
                  "<GUESTLIST sorted-by=\"TABLESORTID\"><COLUMNFIELD field-name=\"FIRSTNAME\"/></GUESTLIST>"))),
              L({"Head table", "table 1", "Table 2", "Table 10", "Table 12"}));
    // Four rows cover two tables with two seats each, enough to show both sort keys at work: the
    // table first, then the seat number within it.
    EXPECT_EQ(Rows(f.RunBody(QStringLiteral(
                  "<SEATLIST sorted-by=\"TABLEID|SEATNUMBER\"><COLUMNFIELD field-name=\"TABLEID\"/>"
                  "<COLUMNFIELD field-name=\"SEATNUMBER\"/></SEATLIST>"))).mid(0, 4),
              L({"Head table|9", "Head table|10", "table 1|9", "table 1|10"}));
    // The loop sorts because of its sorted attribute; the tables were added in another order.
    EXPECT_EQ(f.RunBody(QStringLiteral("<for-each select=\"ROOM\"><for-each select=\"TABLE\" sorted=\"true\">"
                                       "<table-desc/></for-each></for-each>"))
                  .filter(QStringLiteral("text ")),
              L({"text \"Head table\"", "text \"table 1\"", "text \"Table 2\"", "text \"Table 10\"",
                 "text \"Table 12\""}));
}

// Names sort by the program's language, not the system's locale (here C, as under LANG=C.UTF-8).
TEST(ReportSections, NamesSortInTheProgramsLanguage) {
    TReportFixture f;
    // A default-constructed QLocale holds the current default, kept here to be put back below.
    const QLocale system;
    QLocale::setDefault(QLocale::c());
    SetLanguage(QStringLiteral("DE"));
    for (const char* name : {"Zimmermann", "Öztürk", "Busch", "Çelik", "Bäcker", "Ødegaard"})
        f.AddGuest({{"SURNAME", name}});
    // In German an umlaut sorts with its base letter, so Bäcker comes before Busch. By character
    // code Çelik, Öztürk and Ødegaard would all come after Zimmermann.
    const QStringList rows = Rows(f.RunBody(QStringLiteral(
        "<GUESTLIST sorted-by=\"SURNAME\"><COLUMNFIELD field-name=\"SURNAME\"/></GUESTLIST>")));
    // Language and locale are process-wide, so both are put back before the check and later tests
    // start from the usual state.
    SetLanguage(QStringLiteral("EN"));
    QLocale::setDefault(system);
    EXPECT_EQ(rows, L({"Bäcker", "Busch", "Çelik", "Ødegaard", "Öztürk", "Zimmermann"}));
}

TEST(ReportSections, AggregateCountsRunsOfEqualValues) {
    TReportFixture f;
    // The cities alternate, so equal values form one run each only after sorting: A three times, B
    // three times, C once.
    for (const char* v : {"A", "A", "B", "A", "B", "B", "C"}) f.AddGuest({{"CITY", v}, {"FIRSTNAME", "n"}});
    const QStringList stream = f.RunBody(QStringLiteral(
        "<AGGREGATE sorted-by=\"CITY\" aggregate-by=\"COUNT\"><COLUMNFIELD field-name=\"FIRSTNAME\"/>"
        "</AGGREGATE>"));
    // The sort key CITY gets a first column though it is not listed as a COLUMNFIELD, and the
    // count gets a last one of 2cm, aligned right.
    EXPECT_EQ(stream.mid(0, 26),
              L({"start TABLE", "start ROWFORMAT", "font_size \"9pt\"", "start COLUMN",
                 "column-width \"20mm\"", "end COLUMN", "start COLUMN", "width \"20mm\"", "end COLUMN",
                 "start COLUMN", "align \"right\"", "width \"2cm\"", "end COLUMN", "end ROWFORMAT",
                 "start TABLE_HEADER", "BACKGROUND_FILL \"GRAY020\"", "start CELL", "text \"City\"",
                 "end CELL", "start CELL", "text \"First name\"", "end CELL", "start CELL",
                 "text \"Count\"", "end CELL", "end TABLE_HEADER"}));
    // Guest rows have two cells, key and first name; the row that closes a run has three, with the
    // name left empty and the count at the end.
    EXPECT_EQ(Rows(stream), L({"A|n", "A|n", "A|n", "A||3", "B|n", "B|n", "B|n", "B||3", "C|n", "C||1"}));
    // A subtotal row: the key, then borderless empty cells, then the right-aligned count.
    const qsizetype at = stream.indexOf(QStringLiteral("text \"3\""));
    // The first text 3 is the count for A. The twelve lines before it reach back to the start of
    // that row, so the whole row up to its count is compared.
    EXPECT_EQ(stream.mid(at - 12, 13),
              L({"start TABLE_ROW", "start CELL", "border_width_right \"0pt\"", "text \"A\"", "end CELL",
                 "start CELL", "border_width_left \"0pt\"", "border_width_right \"0pt\"", "end CELL",
                 "start CELL", "border_width_left \"0pt\"", "align \"right\"", "text \"3\""}));
    // Nothing for no rows but the table's end.
    EXPECT_EQ(f.RunBody(QStringLiteral("<AGGREGATE sorted-by=\"CITY\" aggregate-by=\"COUNT\">"
                                       "<GUESTSELECTION><sel-condition value=\"CITY==Z\"/></GUESTSELECTION>"
                                       "</AGGREGATE>")),
              L({"end TABLE"}));
}

TEST(ReportSections, AggregateOfTwoLevelsAndTooManyFields) {
    TReportFixture f;
    const char* rows[][2] = {{"A", "x"}, {"A", "y"}, {"A", "x"}, {"B", "x"}};
    for (const auto& r : rows) f.AddGuest({{"CITY", r[0]}, {"MENU", r[1]}});
    // Without a COLUMNFIELD only the count rows are printed. The inner level closes first: x with
    // 2 and y with 1, then A with their sum of 3. The change to B closes both levels, even though
    // x follows again.
    EXPECT_EQ(Rows(f.RunBody(QStringLiteral(
                  "<AGGREGATE sorted-by=\"CITY|MENU\" aggregate-by=\"COUNT|COUNT\"/>"))),
              L({"A|x|2", "A|y|1", "A||3", "B|x|1", "B||1"}));
    // More "aggregate-by" items than keys, and more than four: the rest is ignored and logged.
    qv::test::TRecordingSink log;
    // The sink is a local object and must be taken out of the logger again before the function
    // ends.
    TQVLogger::SetLogSink(&log);
    const QStringList many = f.RunBody(QStringLiteral(
        "<AGGREGATE sorted-by=\"CITY|MENU|A|B|C\" aggregate-by=\"COUNT|COUNT|COUNT|COUNT|COUNT|COUNT\"/>"));
    TQVLogger::SetLogSink(nullptr);
    // Four key columns are kept and the count makes the fifth; the fifth sort key gets no column.
    EXPECT_EQ(many.filter(QStringLiteral("start COLUMN")).size(), 5);
    EXPECT_EQ(log.Lines.size(), 2) << log.Lines.join(u'\n').toStdString();
    // The guests have no fields A and B, so the third and fourth cells are empty and the deepest
    // level counts the two guests with A and x.
    EXPECT_EQ(Rows(many).first(), QStringLiteral("A|x|||2"));
}

namespace {

// One history entry with fixed answers. The seat number is the literal 7, given whenever a seat is
// set and not read from it, so the test must number its seat to match.
class TFakeEntry : public ISeatingHistoryEntry {
public:
    TFakeEntry(QString name, QString stamp, TQV_Object* seat)
        : Name(std::move(name)), Stamp(std::move(stamp)), Seat(seat) {}
    QString GetFieldValue(const QString& field) const override {
        if (field == u"GUEST.FIRSTNAME") return Name;
        if (field.compare(u"TIMESTAMP", Qt::CaseInsensitive) == 0) return Stamp;
        if (field == u"NEWSEAT.SEATNUMBER") return Seat != nullptr ? QStringLiteral("7") : QString();
        return QString();
    }
    TQV_Object* NewSeat() const override { return Seat; }
    QString Name, Stamp;
    TQV_Object* Seat;
};

// Gives back every entry whatever the start time, and only notes that time for the test to check.
// The list holds pointers into Entries, so the vector must not change while a report is using
// them.
class TFakeHistory : public ISeatingHistory {
public:
    QList<const ISeatingHistoryEntry*> GetEntries(TDateTime from) override {
        From = from;
        QList<const ISeatingHistoryEntry*> out;
        for (const auto& e : Entries) out.append(&e);
        return out;
    }
    int CompareEntries(const ISeatingHistoryEntry* a, const ISeatingHistoryEntry* b,
                       const QString& field, TQVDatatype, bool descending) override {
        // Compares as plain text and ignores the data type, which is enough for the first names
        // sorted here.
        const int c = a->GetFieldValue(field).compare(b->GetFieldValue(field));
        return descending ? -c : c;
    }
    std::vector<TFakeEntry> Entries;
    TDateTime From;
};

} // namespace

TEST(ReportSections, SeatingHistoryFromItsSource) {
    TReportFixture f;
    TQV_Group* room = f.AddRoom(QStringLiteral("Hall"));
    TQV_Seat* seat = f.AddSeat(f.AddTable(room, QStringLiteral("T1")), QStringLiteral("7"));
    TFakeHistory history;
    // Three entries, one for each case: a seated guest, one whose new seat is null, and one the
    // selection is to drop.
    history.Entries = {TFakeEntry(QStringLiteral("Ann"), QStringLiteral("2024-05-01T10:00:00"), seat),
                       TFakeEntry(QStringLiteral("Cid"), QStringLiteral("2024-05-01T12:30:00"), nullptr),
                       TFakeEntry(QStringLiteral("Bob"), QString(), seat)};
    auto doc = f.Parse(QStringLiteral(
        "<QV_REPORT><SEATHISTORY sorted-by=\"GUEST.FIRSTNAME#D\" from-date=\"2024-05-01\" from-time=\"2024-05-01T06:00:00\">"
        "<COLUMNFIELD field-name=\"GUEST.FIRSTNAME\"/><COLUMNFIELD field-name=\"NEWSEAT.SEATNUMBER\"/>"
        "<HISTORYSELECTION><sel-condition value=\"GUEST.FIRSTNAME!=Bob\"/></HISTORYSELECTION>"
        "</SEATHISTORY></QV_REPORT>"));
    // Written with its namespace because the log sink in qv::test has the same name and both
    // namespaces are imported.
    qv::TRecordingSink sink;
    doc->SetSeatingHistory(&history);
    doc->Execute(sink);
    // Descending by name puts Cid first, with an empty cell for the missing seat. Bob is dropped
    // by the selection and is not counted either.
    EXPECT_EQ(Rows(sink.Lines()), L({"Cid|", "Ann|7"}));
    EXPECT_EQ(f.Local("SELCOUNT"), QStringLiteral("2"));
    // The day comes from from-date and the time of day from from-time. A date value counts in
    // days, so six o'clock adds 6/24 = 0.25.
    EXPECT_DOUBLE_EQ(history.From.Value, ISOToDate(QStringLiteral("2024-05-01")).Value + 0.25);
    // Without a history source: an empty table.
    qv::TRecordingSink none;
    // The same document is run again, so the count of 2 from the first run must be overwritten
    // with 0.
    doc->SetSeatingHistory(nullptr);
    doc->Execute(none);
    EXPECT_TRUE(Rows(none.Lines()).isEmpty());
    EXPECT_EQ(f.Local("SELCOUNT"), QStringLiteral("0"));
}
