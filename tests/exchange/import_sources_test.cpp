// Where imported guests come from: delimited text cut into records, text of unknown encoding,
// and spreadsheets (.xlsx written here with libzip; .xls refused when it is none).

#include "exchange/import_text.h"
#include "exchange/spreadsheet.h"
#include "foundation/text_helpers.h"
#include "common/test_support.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <map>
#include <string>
#include <tuple>

using namespace qv;
using namespace qv::test;

namespace {

// CR LF, a lone CR and a lone LF each end a record, and an empty line gives none. A quote opens a
// quoted part only where a field starts, so the one in 5" screen is plain text, while the one
// after the bar does open. Records are raw text: their quotes and doubled quotes stay as they are.
TEST(ImportText, RecordsEndAtLineBreaksOutsideQuotes) {
    const struct {
        const char* text;
        QStringList records;
    } cases[] = {
        {"a,b\r\nc,d\n", {"a,b", "c,d"}},
        {"a;b\rc;d\r", {"a;b", "c;d"}},
        {"\"Anna\nBerg\",Bonn\r\n\r\nJan,\"Ulm\r\nSüd\"", {"\"Anna\nBerg\",Bonn", "Jan,\"Ulm\r\nSüd\""}},
        {"5\" screen,x\ny,\"say \"\"hi\"\"\"\n", {"5\" screen,x", "y,\"say \"\"hi\"\"\""}},
        {"a\tb\n\"c\"|\"d\n e\"", {"a\tb", "\"c\"|\"d\n e\""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        QStringList records;
        QString error;
        const QString text = QString::fromUtf8(c.text);
        EXPECT_TRUE(SplitImportRecords(text, records, error)) << c.text;
        EXPECT_EQ(records, c.records) << c.text;
        // A file is cut a piece at a time: every split point gives the same records.
        for (qsizetype at = 0; at <= text.size(); ++at) {
            // The cutter has to keep its state between the two pieces, since a split may fall
            // between CR and LF, inside a quoted part or between the two quotes of a doubled one.
            // At both ends of the loop one piece is empty.
            TImportRecordCutter cutter;
            cutter.Feed(QStringView(text).left(at));
            cutter.Feed(QStringView(text).mid(at));
            // Finish closes a last record that has no line break after it. It also replaces what
            // the list held, which is still the result of the call before.
            EXPECT_TRUE(cutter.Finish(records, error)) << c.text << " split at " << at;
            EXPECT_EQ(records, c.records) << c.text << " split at " << at;
        }
    }
}

TEST(ImportText, ANulCharacterOrAnOpenQuoteIsRefusedNamingTheLine) {
    QStringList records;
    QString error;
    EXPECT_FALSE(SplitImportRecords(QStringLiteral("a,b\nc,\"d\ne,f\n"), records, error));
    EXPECT_TRUE(error.contains(u'2')) << error.toStdString();
    // The first record a,b was complete, but a refused text hands out nothing.
    EXPECT_TRUE(records.isEmpty());
    QString text = QStringLiteral("a\nb\nc");
    text[4] = QChar(0);
    EXPECT_FALSE(SplitImportRecords(text, records, error));
    EXPECT_TRUE(error.contains(u'3')) << error.toStdString();
}

TEST(ImportText, EncodingByByteOrderMarkElseUtf8ElseWindows1252) {
    EXPECT_EQ(DecodeUnknownText(QByteArray("\xEF\xBB\xBFK\xC3\xB6ln")), QString::fromUtf8("Köln"));
    // The size must be passed, because the array would otherwise end at the first zero byte. FF FE
    // marks little-endian UTF-16, so 4B 00 F6 00 reads as K and ö.
    EXPECT_EQ(DecodeUnknownText(QByteArray("\xFF\xFEK\0\xF6\0", 6)), QString::fromUtf8("Kö"));
    EXPECT_EQ(DecodeUnknownText(QByteArray("K\xC3\xB6ln")), QString::fromUtf8("Köln"));
    // F6 followed by a plain letter is not valid UTF-8, so the whole text falls back to
    // Windows-1252, where 80 is the euro sign.
    EXPECT_EQ(DecodeUnknownText(QByteArray("K\xF6ln \x80")), QString::fromUtf8("Köln €"));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("guests.csv"));
    WriteFile(file, "Name;Ort\r\nM\xFCller;K\xF6ln\r\n");
    QStringList records;
    QString error;
    ASSERT_TRUE(ReadImportTextFile(file, records, error)) << error.toStdString();
    EXPECT_EQ(records, (QStringList{QStringLiteral("Name;Ort"), QString::fromUtf8("Müller;Köln")}));
    // A directory in place of a file must fail with a reason, not pass as an empty list.
    EXPECT_FALSE(ReadImportTextFile(dir.path(), records, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReadImportTextFile(dir.filePath(QStringLiteral("none.csv")), records, error));
    EXPECT_TRUE(error.contains(QStringLiteral("none.csv"))) << error.toStdString();
    // Larger than one piece read: a UTF-8 letter and a UTF-16 text across the piece borders.
    QByteArray big;
    // Each row takes 16 to 20 bytes, about 1.39 MB in all. The changing length shifts the rows
    // against the piece borders, so a border can meet a two-byte letter or the quoted CR LF.
    for (int i = 0; i < 70000; ++i) big += "Gr\xC3\xB6\xC3\x9F" + QByteArray::number(i) + ";\"a\r\nb\"\r\n";
    WriteFile(file, big);
    ASSERT_TRUE(ReadImportTextFile(file, records, error)) << error.toStdString();
    // Each row holds two line breaks, but the quoted one does not cut, so rows and records are
    // equal in number. The assertion also guards the index used next.
    ASSERT_EQ(records.size(), 70000);
    EXPECT_EQ(records.at(69999), QString::fromUtf8("Größ69999;\"a\r\nb\""));
    QString utf16 = QStringLiteral("\uFEFF");
    for (int i = 0; i < 70000; ++i) utf16 += QStringLiteral("K\u00F6ln %1\r\n").arg(i);
    // The size is doubled because it counts 16-bit units. They are written in the machine's own
    // byte order, and the leading U+FEFF tells the reader which one that is.
    WriteFile(file, QByteArray(reinterpret_cast<const char*>(utf16.utf16()), utf16.size() * 2));
    ASSERT_TRUE(ReadImportTextFile(file, records, error)) << error.toStdString();
    ASSERT_EQ(records.size(), 70000);
    // The byte order mark belongs to no record: the first one starts with its K.
    EXPECT_EQ(records.first(), QString::fromUtf8("Köln 0"));
    EXPECT_EQ(records.last(), QString::fromUtf8("Köln 69999"));
}

// A workbook of the given parts.
void WriteZip(const QString& path, const std::map<std::string, std::string>& parts) {
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // An assertion here leaves only this helper, not the test that called it, which runs on with
    // the failure recorded.
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : parts) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so parts must stay alive and unchanged until then.
        zip_source_t* src = zip_source_buffer(zip, content.data(), content.size(), 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8), 0);
    }
    // The archive is written to disk only now, so errors in packing or writing show up here.
    ASSERT_EQ(zip_close(zip), 0);
}

// The r:id of a sheet is the key into kRels, which gives the part that holds its cells.
const char* kWorkbook =
    R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="Gäste" sheetId="1" r:id="rId1"/><sheet name="Leer" sheetId="2" r:id="rId2"/></sheets></workbook>)";
// One target is relative to the xl folder and the other starts at the root of the package; both
// forms have to lead to their sheet.
const char* kRels =
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Target="worksheets/sheet1.xml" Type="x"/>)"
    R"(<Relationship Id="rId2" Target="/xl/worksheets/sheet2.xml" Type="x"/></Relationships>)";

TEST(Spreadsheets, AWorkbookGivesItsSheetsAsTablesWithTextsNumbersAndDates) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("guests.xlsx"));
    // Cells of type s hold an index into the shared strings, counted from 0: index 1 joins the
    // runs Mül and ler and leaves out the phonetic x. The s attribute is an index into cellXfs:
    // styles 1 and 2 are date formats, while style 3 is a custom number format that must not turn
    // 2 into a date.
    WriteZip(file, {
        {"xl/workbook.xml", kWorkbook},
        {"xl/_rels/workbook.xml.rels", kRels},
        {"xl/sharedStrings.xml",
         R"(<sst><si><t>Name</t></si><si><r><t>Mül</t></r><r><t>ler</t></r><rPh><t>x</t></rPh></si>)"
         R"(<si><t>Geburtstag</t></si><si><t>Anzahl</t></si></sst>)"},
        {"xl/styles.xml",
         R"(<styleSheet><numFmts><numFmt numFmtId="164" formatCode="dd\.mm\.yyyy"/>)"
         R"(<numFmt numFmtId="165" formatCode="&quot;Nr. &quot;0"/></numFmts>)"
         R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<worksheet><sheetData>)"
         R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>2</v></c><c r="C1" t="s"><v>3</v></c></row>)"
         R"(<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2" s="1"><v>45000</v></c><c r="C2" s="3"><v>2</v></c></row>)"
         R"(<row r="4"><c r="A4" t="inlineStr"><is><t>Groß</t></is></c><c r="B4" s="2"><v>45000.75</v></c>)"
         R"(<c r="D4" t="b"><v>1</v></c></row>)"
         R"(<row r="5"><c r="C5"><v>0.30000000000000004</v></c></row>)"
         R"(</sheetData></worksheet>)"},
        {"xl/worksheets/sheet2.xml", "<worksheet><sheetData/></worksheet>"},
    });
    QString error;
    std::unique_ptr<TSpreadsheet> book = OpenSpreadsheet(file, error);
    ASSERT_NE(book, nullptr) << error.toStdString();
    EXPECT_EQ(book->SheetNames(), (QStringList{QString::fromUtf8("Gäste"), QStringLiteral("Leer")}));
    QList<QStringList> rows;
    ASSERT_TRUE(book->ReadSheet(QString::fromUtf8("Gäste"), rows, error)) << error.toStdString();
    // The widest row reaches column D, so all rows have four cells. Row 3 is absent from the sheet
    // and still appears as an empty row, which keeps the row numbers right. The .75 of day 45000
    // becomes 18:00, and 0.30000000000000004 is shortened to 0.3.
    const QList<QStringList> expected{
        {"Name", "Geburtstag", "Anzahl", ""},
        {QString::fromUtf8("Müller"), "2023-03-15", "2", ""},
        {"", "", "", ""},
        {QString::fromUtf8("Groß"), "2023-03-15 18:00:00", "", "1"},
        {"", "", "0.3", ""},
    };
    EXPECT_EQ(rows, expected);
    // A sheet without rows is a success, and the rows of the sheet read before are cleared.
    EXPECT_TRUE(book->ReadSheet(QStringLiteral("Leer"), rows, error));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_FALSE(book->ReadSheet(QStringLiteral("Nope"), rows, error));
}

TEST(Spreadsheets, DamagedOrHugeWorkbooksAreRefusedWithTheirReason) {
    QTemporaryDir dir;
    const QString noWorkbook = dir.filePath(QStringLiteral("a.xlsx"));
    WriteZip(noWorkbook, {{"xl/_rels/workbook.xml.rels", kRels}});
    QString error;
    EXPECT_EQ(OpenSpreadsheet(noWorkbook, error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("a.xlsx"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("xl/workbook.xml"))) << error.toStdString();

    // The same plain text is refused under both extensions, and the error names the file.
    for (const char* name : {"b.xlsx", "b.xls"}) {
        const QString notZip = dir.filePath(QLatin1String(name));
        WriteFile(notZip, "Name,City\nAnna,Bonn\n");
        EXPECT_EQ(OpenSpreadsheet(notZip, error), nullptr) << name;
        EXPECT_TRUE(error.contains(QLatin1String(name))) << error.toStdString();
    }

    // Two cells far apart would spread into more than a million cells.
    const QString spread = dir.filePath(QStringLiteral("c.xlsx"));
    WriteZip(spread, {{"xl/workbook.xml", kWorkbook},
                      {"xl/_rels/workbook.xml.rels", kRels},
                      {"xl/worksheets/sheet1.xml",
                       R"(<worksheet><sheetData><row r="1"><c r="XFD1"><v>1</v></c></row>)"
                       R"(<row r="100"><c r="A100"><v>2</v></c></row></sheetData></worksheet>)"},
                      {"xl/worksheets/sheet2.xml", "<worksheet><sheetData><row r=\"1048576\"/></sheetData></worksheet>"}});
    // Opening succeeds; the size is only refused once the sheet is read. XFD is column 16384, so
    // 100 rows of that width would make 1638400 cells.
    std::unique_ptr<TSpreadsheet> book = OpenSpreadsheet(spread, error);
    ASSERT_NE(book, nullptr) << error.toStdString();
    QList<QStringList> rows;
    EXPECT_FALSE(book->ReadSheet(QString::fromUtf8("Gäste"), rows, error));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("1000000"))) << error.toStdString();
    // This sheet has a single row without cells, but its number 1048576 alone is enough for a
    // refusal.
    EXPECT_FALSE(book->ReadSheet(QStringLiteral("Leer"), rows, error));
}

// Sets the unpacked size a zip states for one entry, in its local and its central header.
void StateUnpackedSize(const QString& path, const QByteArray& entry, quint32 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray zip = file.readAll();
    int patched = 0;
    // Each tuple gives a header's signature and, counted from it, where the unpacked size and the
    // entry name stand. Comparing the name leaves the other entries as they are.
    for (const auto& [signature, offset, nameAt] :
         {std::tuple{QByteArray("PK\x03\x04"), 22, 30}, std::tuple{QByteArray("PK\x01\x02"), 24, 46}})
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4))
            if (zip.mid(at + nameAt, entry.size()) == entry) {
                // The size is stored with its low byte first: 1000 becomes E8 03 00 00.
                for (int i = 0; i < 4; ++i) zip[at + offset + i] = char((size >> (8 * i)) & 0xFF);
                ++patched;
            }
    // One local and one central header must match; any other count means that the archive was not
    // laid out as expected.
    ASSERT_EQ(patched, 2);
    // Reading has moved the position to the end. The patched bytes have the same length, so
    // writing from 0 replaces the file exactly.
    file.seek(0);
    file.write(zip);
}

TEST(Spreadsheets, AnEntryThatUnpacksBeyondItsStatedSizeIsRefused) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bomb.xlsx"));
    // A readable sheet padded to 4 MB: it would import whole if its stated size were not kept.
    const std::string sheet = "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>" +
                              std::string(4 << 20, ' ') + "</worksheet>";
    WriteZip(file, {{"xl/workbook.xml", kWorkbook},
                    {"xl/_rels/workbook.xml.rels", kRels},
                    {"xl/worksheets/sheet1.xml", sheet},
                    {"xl/worksheets/sheet2.xml", "<worksheet/>"}});
    // This works on the finished archive, so it must follow WriteZip. The entry now states 1000
    // bytes but unpacks to more than 4 MB.
    StateUnpackedSize(file, "xl/worksheets/sheet1.xml", 1000);
    QString error;
    std::unique_ptr<TSpreadsheet> book = OpenSpreadsheet(file, error);
    ASSERT_NE(book, nullptr) << error.toStdString();
    QList<QStringList> rows;
    EXPECT_FALSE(book->ReadSheet(QString::fromUtf8("Gäste"), rows, error));
    EXPECT_TRUE(error.contains(QStringLiteral("1000"))) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("sheet1.xml"))) << error.toStdString();
    EXPECT_TRUE(rows.isEmpty());
}

TEST(Spreadsheets, DayNumbersAndNumbersAsText) {
    // Day 0 is 1899-12-30, and the days are counted on from there.
    EXPECT_EQ(SpreadsheetDateText(1), QStringLiteral("1899-12-31"));
    EXPECT_EQ(SpreadsheetDateText(45000.5), QStringLiteral("2023-03-15 12:00:00"));
    // The value is less than a millisecond short of midnight, so it rounds up into the next day,
    // and a time of 00:00:00 is not written.
    EXPECT_EQ(SpreadsheetDateText(45000.9999999999), QStringLiteral("2023-03-16"));
    EXPECT_EQ(SpreadsheetNumberText(42.0), QStringLiteral("42"));
    EXPECT_EQ(SpreadsheetNumberText(-1.5), QStringLiteral("-1.5"));
    EXPECT_EQ(SpreadsheetNumberText(1e20), QStringLiteral("1e+20"));
}

} // namespace
