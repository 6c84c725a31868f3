#pragma once

// Spreadsheet files as sources of guest rows: every sheet is a table whose first row names the
// columns. Excel workbooks (.xlsx) are read from their zip archive, older Excel files (.xls)
// by a reader process of their own (exchange/xls_book.h). Both refuse what they cannot read whole, with a message, and never read
// more than their limits.

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace qv {

// The most cells a sheet may hold; larger sheets are refused.
inline constexpr qint64 kMaxSpreadsheetCells = 1'000'000;
// The most bytes one part of a workbook may unpack to.
inline constexpr qint64 kMaxWorkbookPartSize = 256ll * 1024 * 1024;

class TSpreadsheet {
public:
    virtual ~TSpreadsheet() = default;
    // The names of the sheets, in workbook order.
    virtual QStringList SheetNames() const = 0;
    // The rows of a sheet as texts (numbers without needless digits, dates as ISO 8601
    // "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss"); each row as wide as the widest. False with the
    // reason for a sheet that does not read or passes the limits.
    virtual bool ReadSheet(const QString& name, QList<QStringList>& rows, QString& errormsg) = 0;
};

// Opens a workbook by its extension (".xlsx", ".xlsm", ".xls"); null with the reason when it
// cannot be opened.
std::unique_ptr<TSpreadsheet> OpenSpreadsheet(const QString& filename, QString& errormsg);

// The text of a spreadsheet day number (days since 1899-12-30, the fraction the time of day):
// "yyyy-MM-dd" for whole days, else with " hh:mm:ss".
QString SpreadsheetDateText(double serial);
// A number without needless digits: 42 for 42.0, 0.3 for 0.30000000000000004.
QString SpreadsheetNumberText(double value);
// Whether a built-in number format, or a format code, shows a date or a time.
bool SpreadsheetBuiltinFormatShowsDate(int id);
bool SpreadsheetFormatShowsDate(const QString& code);

// Opens an .xls workbook through the given reader program, waiting at most `seconds` for each
// of its answers. OpenSpreadsheet uses the reader beside the program.
std::unique_ptr<TSpreadsheet> OpenXlsWorkbook(const QString& filename, const QString& reader, int seconds,
                                              QString& errormsg);

} // namespace qv
