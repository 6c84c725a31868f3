/*
 * Turns an .xls workbook into sheet names or rows of cell texts and reports the outcome as a
 * TXlsStatus. Opening, names, dimensions and ordinary cells come from freexl, while formula
 * results come from a second pass over the raw bytes. That pass unpacks the workbook stream from
 * the compound file, walks its BIFF records for the globals and then for the sheets, and gathers
 * results in hashes keyed by row and column. The row reader joins the two through that key. If the
 * second pass finds nothing, formula cells come out empty and the read still succeeds.
 */
#include "xlsreader/xls_reading.h"

#include "exchange/spreadsheet.h"

#include <QFile>
#include <QtEndian>

#include <freexl.h>

#include <cstring>
#include <limits>

namespace qv {

namespace {

// ---- the compound file ---------------------------------------------------------------------

constexpr quint32 kEndOfChain = 0xFFFFFFFE;

// Stream is the way in: it sets FSectorSize and FSectors and has ReadFat fill FFat, and Sector and
// Chain give right answers after that. The file's bytes are held by reference, so the caller's
// array must outlive the object.
class TCompoundFile {
public:
    explicit TCompoundFile(const QByteArray& data) : FData(data) {}

    // The named stream of the root storage, empty when there is none or it does not read.
    QByteArray Stream(const QString& wanted) {
        static const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        // The 512 byte minimum covers the fixed header, so the U16 and U32 reads below need no
        // bounds checks of their own.
        if (FData.size() < 512 || std::memcmp(FData.constData(), kSignature, 8) != 0) return {};
        const int shift = U16(0x1E);
        const int miniShift = U16(0x20);
        // The shifts are powers of two: 9 gives sectors of 512 bytes and 12 gives 4096. Refusing
        // other values also keeps the shift below in range.
        if (shift != 9 && shift != 12) return {};
        if (miniShift != 6) return {};
        FSectorSize = 1u << shift;
        // Rounded up, so a file of 1300 bytes with 512 byte sectors counts 3. The count serves as
        // the step limit that ends looping chains.
        FSectors = quint32((quint64(FData.size()) + FSectorSize - 1) / FSectorSize);
        if (!ReadFat()) return {};
        const QByteArray directory = Chain(U32(0x30));
        const quint32 cutoff = U32(0x38);
        QByteArray miniStream;
        QList<quint32> miniFat;
        for (qsizetype at = 0; at + 128 <= directory.size(); at += 128) {
            const char* entry = directory.constData() + at;
            const int nameBytes = qFromLittleEndian<quint16>(entry + 0x40);
            const int type = quint8(entry[0x42]);
            const quint32 start = qFromLittleEndian<quint32>(entry + 0x74);
            const quint64 size = qFromLittleEndian<quint32>(entry + 0x78);
            // The root entry comes first in the directory and its chain is the mini stream. It has
            // to be loaded before a small stream is met further down, as that one is cut out of
            // it.
            if (type == 5 && at == 0) {
                miniStream = Chain(start, size);
                const QByteArray fat = Chain(U32(0x3C));
                for (qsizetype i = 0; i + 4 <= fat.size(); i += 4)
                    miniFat.append(qFromLittleEndian<quint32>(fat.constData() + i));
                continue;
            }
            if (type != 2 || nameBytes < 2 || nameBytes > 64) continue;
            // The stored length is in bytes and includes the closing zero: "Workbook" has 18
            // bytes, and 18 / 2 - 1 gives its 8 characters.
            const QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(entry), nameBytes / 2 - 1);
            if (name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            // The cutoff from the header decides which allocation table the start number belongs
            // to: from this size up it is an ordinary sector, below it a mini sector.
            if (size >= cutoff) return Chain(start, size);
            // A small stream lies in the mini stream, in sectors of 64 bytes.
            QByteArray out;
            quint32 sector = start;
            for (quint32 steps = 0; sector < quint32(miniFat.size()) && quint64(out.size()) < size; ++steps) {
                // A chain without a loop cannot take more steps than the table has entries, so
                // going past that means a loop.
                if (steps > quint32(miniFat.size())) return {};
                const qsizetype from = qsizetype(sector) * 64;
                if (from + 64 > miniStream.size()) return {};
                out.append(miniStream.constData() + from, 64);
                sector = miniFat.at(sector);
            }
            if (quint64(out.size()) < size) return {};
            // Whole sectors were appended: a stream of 100 bytes gathers 128 and is cut back to
            // 100.
            out.truncate(qsizetype(size));
            return out;
        }
        return {};
    }

private:
    quint16 U16(qsizetype at) const { return qFromLittleEndian<quint16>(FData.constData() + at); }
    quint32 U32(qsizetype at) const { return qFromLittleEndian<quint32>(FData.constData() + at); }

    const char* Sector(quint32 index) const {
        // The header takes the place of one sector, hence the + 1: with 512 byte sectors, sector 0
        // starts at 512. The 64-bit product cannot wrap for a 32-bit index. A sector that is cut
        // off by the end of the file gives null.
        const quint64 from = (quint64(index) + 1) * FSectorSize;
        if (from + FSectorSize > quint64(FData.size())) return nullptr;
        return FData.constData() + from;
    }

    // Builds FFat, in which the entry at a sector's number is the number of the next sector in its
    // chain. The table's own sectors must therefore be joined in the order they are listed.
    bool ReadFat() {
        QList<quint32> fatSectors;
        // The header holds the first 109 numbers. The last one is read at 76 + 4 * 108 = 508 and
        // ends exactly at byte 512.
        for (int i = 0; i < 109; ++i) {
            const quint32 s = U32(0x4C + 4 * i);
            // Values from 0xFFFFFFFA up are markers such as free or end of chain, not sector
            // numbers.
            if (s < 0xFFFFFFFA) fatSectors.append(s);
        }
        // Further sector numbers of the FAT in a chain of DIFAT sectors.
        quint32 difat = U32(0x44);
        for (quint32 steps = 0; difat < 0xFFFFFFFA; ++steps) {
            const char* sector = Sector(difat);
            if (sector == nullptr || steps > FSectors) return false;
            // The last number of a DIFAT sector links to the next one, so a 512 byte sector lists
            // 127 table sectors and the 128th number is the link.
            const quint32 per = FSectorSize / 4 - 1;
            for (quint32 i = 0; i < per; ++i) {
                const quint32 s = qFromLittleEndian<quint32>(sector + 4 * i);
                if (s < 0xFFFFFFFA) fatSectors.append(s);
            }
            difat = qFromLittleEndian<quint32>(sector + 4 * per);
        }
        for (const quint32 s : fatSectors) {
            const char* sector = Sector(s);
            if (sector == nullptr) return false;
            for (quint32 i = 0; i < FSectorSize / 4; ++i) FFat.append(qFromLittleEndian<quint32>(sector + 4 * i));
        }
        return !FFat.isEmpty();
    }

    // The sectors of a chain, cut to `size`; empty when the chain leaves the file or loops.
    QByteArray Chain(quint32 start, quint64 size = std::numeric_limits<quint64>::max()) const {
        QByteArray out;
        quint32 sector = start;
        // With a size given, the walk stops once enough bytes are gathered; without one it runs to
        // the end mark. Other markers lie beyond the table, so they end in the empty result.
        for (quint32 steps = 0; sector != kEndOfChain && quint64(out.size()) < size; ++steps) {
            const char* data = sector < quint32(FFat.size()) ? Sector(sector) : nullptr;
            if (data == nullptr || steps > FSectors) return {};
            out.append(data, qsizetype(FSectorSize));
            sector = FFat.at(sector);
        }
        if (size != std::numeric_limits<quint64>::max()) {
            // A chain that ends before the promised size counts as unreadable, rather than being
            // returned short.
            if (quint64(out.size()) < size) return {};
            out.truncate(qsizetype(size));
        }
        return out;
    }

    const QByteArray& FData;
    quint32 FSectorSize = 512;
    quint32 FSectors = 0;
    QList<quint32> FFat;
};

// ---- BIFF records --------------------------------------------------------------------------

constexpr quint16 kBof = 0x0809;
constexpr quint16 kEof = 0x000A;
constexpr quint16 kBoundSheet = 0x0085;
constexpr quint16 kDateMode = 0x0022;
constexpr quint16 kFormat = 0x041E;
constexpr quint16 kXf = 0x00E0;
constexpr quint16 kFormula = 0x0006;
constexpr quint16 kString = 0x0207;

// Data points into the stream that TRecords walks, so a record is valid no longer than that
// stream.
struct TRecord {
    quint16 Id = 0;
    const char* Data = nullptr;
    quint16 Size = 0;
};

class TRecords {
public:
    TRecords(const QByteArray& stream, qsizetype at) : FStream(stream), FAt(at) {}
    // Steps over one record: two bytes of id, two of size, then the data. Returns false at the end
    // and also when the size reaches past the stream, so a caller can trust Data for Size bytes.
    bool Next(TRecord& record) {
        if (FAt < 0 || FAt + 4 > FStream.size()) return false;
        record.Id = qFromLittleEndian<quint16>(FStream.constData() + FAt);
        record.Size = qFromLittleEndian<quint16>(FStream.constData() + FAt + 2);
        if (FAt + 4 + record.Size > FStream.size()) return false;
        record.Data = FStream.constData() + FAt + 4;
        FAt += 4 + record.Size;
        return true;
    }

private:
    const QByteArray& FStream;
    qsizetype FAt;
};

// A string of BIFF8 (16-bit length, option byte, 8- or 16-bit characters) or of BIFF5 (16-bit
// length, 8-bit characters), as far as the record holds it.
QString RecordString(const TRecord& record, qsizetype at, bool biff8) {
    if (at + 2 > record.Size) return {};
    const int count = qFromLittleEndian<quint16>(record.Data + at);
    at += 2;
    bool wide = false;
    if (biff8) {
        if (at + 1 > record.Size) return {};
        // The lowest option bit tells 16-bit characters from 8-bit ones, which are widened as
        // Latin-1.
        wide = (quint8(record.Data[at]) & 0x01) != 0;
        ++at;
    }
    const qsizetype room = record.Size - at;
    if (wide) {
        const qsizetype chars = std::min<qsizetype>(count, room / 2);
        QString text(chars, Qt::Uninitialized);
        for (qsizetype i = 0; i < chars; ++i) text[i] = QChar(qFromLittleEndian<quint16>(record.Data + at + 2 * i));
        return text;
    }
    return QString::fromLatin1(record.Data + at, std::min<qsizetype>(count, room));
}

QString ErrorText(int code) {
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#N/A");
    }
}

} // namespace

// The list has one hash per sheet record of the globals, in their order, and a sheet that does not
// read still adds an empty one. ReadXlsSheet relies on this to pick by sheet index. Keys are row
// << 16 | column: row 2, column 3 is 0x00020003.
QList<QHash<quint32, QString>> XlsFormulaResults(const QByteArray& file) {
    QList<QHash<quint32, QString>> sheets;
    TCompoundFile compound(file);
    QByteArray stream = compound.Stream(QStringLiteral("Workbook"));
    if (stream.isEmpty()) stream = compound.Stream(QStringLiteral("Book"));
    if (stream.isEmpty()) return sheets;

    // The globals: the sheets' places, the date mode and which cell formats show dates.
    TRecords globals(stream, 0);
    TRecord record;
    bool biff8 = true;
    bool date1904 = false;
    QList<qsizetype> sheetStarts;
    QHash<int, bool> formatDates;
    QList<int> xfFormats;
    bool first = true;
    while (globals.Next(record)) {
        if (first) {
            first = false;
            // Comparing the low byte accepts the opening record of older versions too, whose ids
            // differ in the high byte.
            if ((record.Id & 0xFF) != (kBof & 0xFF) || record.Size < 2) return sheets;
            biff8 = qFromLittleEndian<quint16>(record.Data) == 0x0600;
            continue;
        }
        if (record.Id == kEof) break;
        if (record.Id == kBoundSheet && record.Size >= 4) {
            sheetStarts.append(qFromLittleEndian<quint32>(record.Data));
        } else if (record.Id == kDateMode && record.Size >= 2) {
            date1904 = qFromLittleEndian<quint16>(record.Data) == 1;
        } else if (record.Id == kFormat && record.Size >= 2) {
            formatDates.insert(qFromLittleEndian<quint16>(record.Data),
                               SpreadsheetFormatShowsDate(RecordString(record, 2, biff8)));
        } else if (record.Id == kXf && record.Size >= 4) {
            // Cells refer to a format record by its position, so the order of this list carries
            // the meaning.
            xfFormats.append(qFromLittleEndian<quint16>(record.Data + 2));
        }
    }
    const auto showsDate = [&](int xf) {
        if (xf < 0 || xf >= xfFormats.size()) return false;
        const int format = xfFormats.at(xf);
        // A format defined in the workbook takes precedence over the built-in meaning of the same
        // number.
        return formatDates.contains(format) ? formatDates.value(format) : SpreadsheetBuiltinFormatShowsDate(format);
    };

    for (const qsizetype start : sheetStarts) {
        QHash<quint32, QString> results;
        TRecords records(stream, start);
        // A formula with a text result is followed by the text in a STRING record.
        qint64 waitingCell = -1;
        bool sawBof = false;
        while (records.Next(record)) {
            if (!sawBof) {
                sawBof = true;
                if ((record.Id & 0xFF) != (kBof & 0xFF)) break;
                continue;
            }
            if (record.Id == kEof) break;
            if (record.Id == kString && waitingCell >= 0) {
                results.insert(quint32(waitingCell), RecordString(record, 0, biff8));
                waitingCell = -1;
                continue;
            }
            // Other records between a formula and its text are passed over without forgetting the
            // waiting cell; the next formula does reset it. The 16 bytes cover row, column,
            // format, the 8 byte result and the two bytes after it.
            if (record.Id != kFormula || record.Size < 16) continue;
            waitingCell = -1;
            const quint32 row = qFromLittleEndian<quint16>(record.Data);
            const quint32 col = qFromLittleEndian<quint16>(record.Data + 2);
            const int xf = qFromLittleEndian<quint16>(record.Data + 4);
            const char* value = record.Data + 6;
            const quint32 key = row << 16 | col;
            // Two top bytes of 0xFFFF would make the double a NaN, so this mark cannot be mistaken
            // for a finite number. The first byte then gives the kind of result, and the third
            // holds a boolean or error code.
            if (qFromLittleEndian<quint16>(value + 6) == 0xFFFF) {
                switch (quint8(value[0])) {
                case 0: waitingCell = key; break;
                case 1: results.insert(key, quint8(value[2]) != 0 ? QStringLiteral("1") : QStringLiteral("0")); break;
                case 2: results.insert(key, ErrorText(quint8(value[2]))); break;
                default: results.insert(key, QString()); break;
                }
                continue;
            }
            double number = 0;
            // Copied because the value sits at offset 6 of the record and need not be aligned for
            // a double.
            std::memcpy(&number, value, sizeof number);
            number = qFromLittleEndian(number);
            // Day numbers of the 1904 system start 1462 days later than those of the 1900 system:
            // a stored 0 becomes 1462, which is 1 January 1904.
            results.insert(key, showsDate(xf) ? SpreadsheetDateText(date1904 ? number + 1462 : number)
                                              : SpreadsheetNumberText(number));
        }
        sheets.append(results);
    }
    return sheets;
}

namespace {

// An open freexl handle, closed however the reading ends. freexl hands out a handle even when
// opening failed: it is closed all the same.
struct TFreexl {
    const void* Handle = nullptr;
    ~TFreexl() {
        if (Handle != nullptr) freexl_close(Handle);
    }
};

// The handle lands in the caller's book even on failure, so the caller's destructor closes it on
// the early returns as well. Failures other than lack of memory count as not being a workbook.
TXlsStatus OpenXls(const QString& filename, TFreexl& book, unsigned int& count) {
    const int rc = freexl_open(QFile::encodeName(filename).constData(), &book.Handle);
    if (rc == FREEXL_INSUFFICIENT_MEMORY) return TXlsStatus::OutOfMemory;
    if (rc != FREEXL_OK || freexl_get_info(book.Handle, FREEXL_BIFF_SHEET_COUNT, &count) != FREEXL_OK)
        return TXlsStatus::NotAWorkbook;
    return TXlsStatus::Read;
}

} // namespace

TXlsStatus ReadXlsSheetNames(const QString& filename, QStringList& names) {
    names.clear();
    TFreexl book;
    unsigned int count = 0;
    if (const TXlsStatus status = OpenXls(filename, book, count); status != TXlsStatus::Read) return status;
    for (unsigned short i = 0; i < count; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(book.Handle, i, &name) == FREEXL_OK && name != nullptr)
            names.append(QString::fromUtf8(name));
    }
    return TXlsStatus::Read;
}

TXlsStatus ReadXlsSheet(const QString& filename, int index, QList<QStringList>& rows) {
    rows.clear();
    TFreexl book;
    unsigned int count = 0;
    if (const TXlsStatus status = OpenXls(filename, book, count); status != TXlsStatus::Read) return status;
    unsigned int nrows = 0;
    unsigned short ncols = 0;
    // The order matters: a negative index is refused before the cast, and the sheet must be
    // selected before its dimensions and cells are asked for.
    if (index < 0 || unsigned(index) >= count ||
        freexl_select_active_worksheet(book.Handle, (unsigned short)index) != FREEXL_OK ||
        freexl_worksheet_dimensions(book.Handle, &nrows, &ncols) != FREEXL_OK)
        return TXlsStatus::NoSheet;
    // Multiplied in 64 bits so the product cannot wrap, and checked before memory is reserved for
    // the rows.
    if (qint64(nrows) * ncols > kMaxSpreadsheetCells) return TXlsStatus::TooLarge;

    // freexl gives formula cells no value: their stored results come from the records.
    QHash<quint32, QString> formulas;
    {
        QFile file(filename);
        if (file.open(QIODevice::ReadOnly)) {
            const QList<QHash<quint32, QString>> all = XlsFormulaResults(file.readAll());
            if (index < all.size()) formulas = all.at(index);
        }
    }
    rows.reserve(nrows);
    for (unsigned int r = 0; r < nrows; ++r) {
        QStringList row;
        row.reserve(ncols);
        for (unsigned short c = 0; c < ncols; ++c) {
            FreeXL_CellValue cell;
            QString text;
            // A cell that cannot be read stays empty but is still appended, so the rows all have
            // ncols entries and columns keep their places.
            if (freexl_get_cell_value(book.Handle, r, c, &cell) == FREEXL_OK) {
                switch (cell.type) {
                case FREEXL_CELL_INT: text = QString::number(cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: text = SpreadsheetNumberText(cell.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: text = QString::fromUtf8(cell.value.text_value); break;
                // The key must be built as in XlsFormulaResults. Truly empty cells come here too
                // and, having no entry, give an empty text.
                default: text = formulas.value(r << 16 | c); break;
                }
            }
            row.append(text);
        }
        rows.append(row);
    }
    return TXlsStatus::Read;
}

} // namespace qv
