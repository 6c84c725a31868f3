// Old Excel workbooks (.xls): written here record by record in a compound file, read by the
// reader process beside the test executable, as the program reads them beside itself.

#include "exchange/spreadsheet.h"
#include "common/test_support.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

using namespace qv;
using namespace qv::test;

namespace {

// ---- BIFF8 records ----

void PutU16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}
void PutU32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}
void PutDouble(QByteArray& out, double value) {
    char bytes[8];
    std::memcpy(bytes, &value, 8);
    out.append(bytes, 8);
}
// A BIFF8 string of 16-bit characters, with a 16-bit length (or an 8-bit one).
void PutText(QByteArray& out, const QString& text, bool shortLength = false) {
    if (shortLength) out.append(char(text.size()));
    else PutU16(out, quint16(text.size()));
    // Flag byte 1 says that the characters follow as 16-bit units; with 0 a reader would take one
    // byte for each.
    out.append(char(1));
    for (const QChar c : text) PutU16(out, c.unicode());
}
// The size field covers the body only, not the four bytes of id and size. Long bodies are not
// split into continuation records, so each one must stay within the limit of a single record.
QByteArray Record(quint16 id, const QByteArray& body) {
    QByteArray out;
    PutU16(out, id);
    PutU16(out, quint16(body.size()));
    return out + body;
}
QByteArray Bof(quint16 type) {
    QByteArray body;
    PutU16(body, 0x0600);
    PutU16(body, type);
    PutU16(body, 0x0DBB);
    PutU16(body, 0x07CC);
    PutU32(body, 0);
    PutU32(body, 0x06);
    return Record(0x0809, body);
}
QByteArray CellHead(int row, int col, int xf) {
    QByteArray body;
    PutU16(body, quint16(row));
    PutU16(body, quint16(col));
    PutU16(body, quint16(xf));
    return body;
}
// The cell holds no text, only an index into the shared string table, so sst must match the order
// in which the strings are written there.
QByteArray Label(int row, int col, int sst) {
    QByteArray body = CellHead(row, col, 0);
    PutU32(body, quint32(sst));
    return Record(0x00FD, body);
}
QByteArray Number(int row, int col, double value) {
    QByteArray body = CellHead(row, col, 0);
    PutDouble(body, value);
    return Record(0x0203, body);
}
// A formula "=1" with the given stored result (8 bytes).
QByteArray Formula(int row, int col, int xf, const QByteArray& result) {
    QByteArray body = CellHead(row, col, xf) + result;
    PutU16(body, 0);
    PutU32(body, 0);
    PutU16(body, 3);
    // The length is given because the tokens end in a zero byte, which a plain C string would
    // lose.
    body.append("\x1E\x01\x00", 3);
    return Record(0x0006, body);
}
QByteArray NumberResult(double value) {
    QByteArray out;
    PutDouble(out, value);
    return out;
}
// 0xFF in the last two bytes tells a reader that this is no double. Byte 0 then gives the kind (0
// text, 1 truth value, 2 error, 3 empty) and byte 2 the value of a truth value or error.
QByteArray SpecialResult(int type, int value) {
    QByteArray out(8, '\0');
    out[0] = char(type);
    out[2] = char(value);
    out[6] = out[7] = char(0xFF);
    return out;
}

// A workbook of one sheet "Gäste": a heading row, and formulas with every kind of result.
QByteArray FormulaWorkbookStream() {
    const QStringList strings{"Name", "Summe", QString::fromUtf8("Gruß"), "Datum", "Wahr", "Fehler",
                              QString::fromUtf8("Zoë")};
    QByteArray globals = Bof(0x0005);
    globals += Record(0x0042, QByteArray("\xB0\x04", 2));
    // Zero selects the 1900 date system, on which the expected date for 45000 depends.
    globals += Record(0x0022, QByteArray(2, '\0'));
    QByteArray format;
    PutU16(format, 164);
    PutText(format, QStringLiteral("dd.mm.yyyy"));
    globals += Record(0x041E, format);
    // Cells refer to these records by position: 0 is the general format, 1 the date format 164
    // defined above. The format number sits at offset 2 of the body.
    for (const int ifmt : {0, 164}) {
        QByteArray xf(20, '\0');
        qToLittleEndian(quint16(ifmt), xf.data() + 2);
        globals += Record(0x00E0, xf);
    }
    QByteArray sst;
    // First the number of uses, then the number of distinct strings; here each string is used
    // once, so both are 7.
    PutU32(sst, quint32(strings.size()));
    PutU32(sst, quint32(strings.size()));
    for (const QString& s : strings) PutText(sst, s);
    globals += Record(0x00FC, sst);
    QByteArray sheetName;
    PutU32(sheetName, 0);  // the sheet's place, set below
    sheetName.append(char(0));
    sheetName.append(char(0));
    PutText(sheetName, QString::fromUtf8("Gäste"), true);
    // Taken before the record is added: the 4 skips its id and size and leads to the first field
    // of its body.
    const qsizetype placeAt = globals.size() + 4;
    globals += Record(0x0085, sheetName);
    globals += Record(0x000A, {});

    QByteArray sheet = Bof(0x0010);
    QByteArray dimension;
    PutU32(dimension, 0);
    // The ends are exclusive: 3 stands for rows 0 to 2, and 6 below for columns 0 to 5.
    PutU32(dimension, 3);
    PutU16(dimension, 0);
    PutU16(dimension, 6);
    PutU16(dimension, 0);
    sheet += Record(0x0200, dimension);
    // The headings are the first six shared strings, so the column serves as the string index too;
    // index 6 is the name in the next row.
    for (int col = 0; col < 6; ++col) sheet += Label(0, col, col);
    sheet += Label(1, 0, 6);
    sheet += Formula(1, 1, 0, NumberResult(42));
    sheet += Formula(1, 2, 0, SpecialResult(0, 0));
    // A text result is not in the formula record itself: it follows in a record of its own, which
    // must come directly after its formula.
    QByteArray text;
    PutText(text, QString::fromUtf8("Hallo Zoë"));
    sheet += Record(0x0207, text);
    // The same kind of number as 42 above; only cell format 1 makes it the date 2023-03-15.
    sheet += Formula(1, 3, 1, NumberResult(45000));
    sheet += Formula(1, 4, 0, SpecialResult(1, 1));
    sheet += Formula(1, 5, 0, SpecialResult(2, 0x07));
    sheet += Number(2, 0, 7);
    sheet += Formula(2, 1, 0, NumberResult(0.5));
    sheet += Formula(2, 2, 0, SpecialResult(3, 0));
    sheet += Record(0x000A, {});

    QByteArray stream = globals + sheet;
    // The sheet begins right after the globals, so their full length is its offset. It is known
    // only now, and patching four bytes in place moves nothing.
    qToLittleEndian(quint32(globals.size()), stream.data() + placeAt);
    return stream;
}

// A compound file (512-byte sectors) that holds one stream "Workbook" of at least 4096 bytes.
QByteArray CompoundFile(QByteArray stream) {
    // Streams below the header's cutoff of 4096 bytes belong in the mini stream, which this file
    // doesn't have; zeros after the last record lift the stream over that limit.
    if (stream.size() < 4096) stream.append(QByteArray(4096 - stream.size(), '\0'));
    const quint32 sectors = quint32((stream.size() + 511) / 512);
    // The single allocation sector has 128 entries, and two go to itself and the directory, which
    // leaves 126.
    EXPECT_LE(sectors, 126u);
    QByteArray header;
    header.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.append(QByteArray(16, '\0'));
    for (const quint16 v : {0x003E, 0x0003, 0xFFFE, 9, 6}) PutU16(header, v);
    header.append(QByteArray(6, '\0'));
    // Among these are one allocation sector, the directory at sector 1, the cutoff, and no mini or
    // further allocation tables. The last 0 begins the list of allocation sectors: the table is in
    // sector 0.
    for (const quint32 v : {0u, 1u, 1u, 0u, 4096u, 0xFFFFFFFEu, 0u, 0xFFFFFFFEu, 0u, 0u}) PutU32(header, v);
    while (header.size() < 512) PutU32(header, 0xFFFFFFFF);

    QByteArray fat;
    PutU32(fat, 0xFFFFFFFD);
    PutU32(fat, 0xFFFFFFFE);
    // Stream sector i is file sector i + 2, so its entry names i + 3. With 8 sectors, 2 to 9 are
    // chained and 9 holds the end mark.
    for (quint32 i = 0; i < sectors; ++i) PutU32(fat, i + 1 < sectors ? i + 3 : 0xFFFFFFFE);
    while (fat.size() < 512) PutU32(fat, 0xFFFFFFFF);

    // An entry is 128 bytes, so the four below fill exactly one sector.
    const auto entry = [](const QString& name, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e;
        for (const QChar c : name) PutU16(e, c.unicode());
        e.append(QByteArray(64 - e.size(), '\0'));
        // The name's length is in bytes and includes the closing zero: 18 for "Workbook".
        PutU16(e, quint16(name.isEmpty() ? 0 : (name.size() + 1) * 2));
        e.append(char(type));
        e.append(char(1));
        PutU32(e, 0xFFFFFFFF);
        PutU32(e, 0xFFFFFFFF);
        PutU32(e, child);
        e.append(QByteArray(16 + 4 + 16, '\0'));
        PutU32(e, start);
        PutU32(e, size);
        PutU32(e, 0);
        return e;
    };
    // Entry 0 is the root, and its child 1 is the stream that starts at sector 2. The size is read
    // before the padding to whole sectors below.
    QByteArray directory = entry(QStringLiteral("Root Entry"), 5, 1, 0xFFFFFFFE, 0) +
                           entry(QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 2, quint32(stream.size())) +
                           entry(QString(), 0, 0xFFFFFFFF, 0, 0) + entry(QString(), 0, 0xFFFFFFFF, 0, 0);
    stream.append(QByteArray(int(sectors * 512) - stream.size(), '\0'));
    // The order must agree with the sector numbers above, which count from the end of the header.
    return header + fat + directory + stream;
}

TEST(XlsWorkbooks, FormulaCellsGiveTheirStoredResults) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("formulas.xls"));
    WriteFile(file, CompoundFile(FormulaWorkbookStream()));
    QString error;
    std::unique_ptr<TSpreadsheet> book = OpenSpreadsheet(file, error);
    ASSERT_NE(book, nullptr) << error.toStdString();
    EXPECT_EQ(book->SheetNames(), QStringList{QString::fromUtf8("Gäste")});
    QList<QStringList> rows;
    ASSERT_TRUE(book->ReadSheet(QString::fromUtf8("Gäste"), rows, error)) << error.toStdString();
    // The last row has only three cells, one of them empty, and is still expected at the full
    // width of six.
    const QList<QStringList> expected{
        {"Name", "Summe", QString::fromUtf8("Gruß"), "Datum", "Wahr", "Fehler"},
        {QString::fromUtf8("Zoë"), "42", QString::fromUtf8("Hallo Zoë"), "2023-03-15", "1", "#DIV/0!"},
        {"7", "0.5", "", "", "", ""},
    };
    EXPECT_EQ(rows, expected);
    EXPECT_FALSE(book->ReadSheet(QStringLiteral("Nope"), rows, error));
}

// A reader that stops as a hostile workbook makes it stop, or never answers: the program
// gives up on the workbook with the reason and goes on.
TEST(XlsWorkbooks, AReaderThatCrashesOrHangsFailsOnlyItsWorkbook) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("hostile.xls"));
    // The workbook is a valid one, so each failure below comes from the reader alone.
    WriteFile(file, CompoundFile(FormulaWorkbookStream()));
    // Only the sleeping reader should meet its time limit; the others get 30 seconds so that a
    // slow machine doesn't turn their failure into a timeout. The last one ends normally, which
    // shows that exit code 0 without a usable answer is a failure too.
    const struct {
        const char* script;
        int seconds;
        const char* reason;
    } cases[] = {
        {"#!/bin/sh\nkill -SEGV $$\n", 30, "signal 11"},
        {"#!/bin/sh\nexec sleep 60\n", 1, "1 seconds"},
        {"#!/bin/sh\necho garbage\n", 30, "exit code 0"},
    };
    for (const auto& c : cases) {
        const QString reader = dir.filePath(QStringLiteral("reader"));
        QFile::remove(reader);
        WriteFile(reader, c.script);
        // The script is started as a program, so it needs the right to execute, and its shell must
        // be able to read it.
        QFile::setPermissions(reader, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        QString error;
        EXPECT_EQ(OpenXlsWorkbook(file, reader, c.seconds, error), nullptr) << c.script;
        EXPECT_TRUE(error.contains(QStringLiteral("hostile.xls"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
    QString error;
    // A reader that doesn't exist must fail as well, with its path in the message.
    EXPECT_EQ(OpenXlsWorkbook(file, dir.filePath(QStringLiteral("none")), 1, error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("none"))) << error.toStdString();
}

} // namespace
