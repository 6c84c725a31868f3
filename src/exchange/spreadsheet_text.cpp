// The texts of spreadsheet values. Also part of the reader of .xls workbooks, which links
// nothing of the program but Qt Core.

#include "exchange/spreadsheet.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cmath>

namespace qv {

// Built-in number formats that show dates or times.
bool SpreadsheetBuiltinFormatShowsDate(int id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

// A custom format code shows a date when it holds d, m, y, h or s outside quotes and brackets.
bool SpreadsheetFormatShowsDate(const QString& code) {
    bool inQuote = false;
    int bracket = 0;
    for (const QChar c : code) {
        if (c == u'"') inQuote = !inQuote;
        else if (!inQuote && c == u'[') ++bracket;
        else if (!inQuote && c == u']') bracket = std::max(0, bracket - 1);
        else if (!inQuote && bracket == 0 && QStringLiteral("dmyhsDMYHS").contains(c)) return true;
    }
    return false;
}

QString SpreadsheetDateText(double serial) {
    if (!std::isfinite(serial) || serial < -657434 || serial > 2958465) return SpreadsheetNumberText(serial);
    const double days = std::floor(serial);
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    const qint64 ms = std::llround((serial - days) * 86400000.0);
    if (ms == 0) return date.toString(QStringLiteral("yyyy-MM-dd"));
    if (ms >= 86400000) return date.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' +
           QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("hh:mm:ss"));
}

QString SpreadsheetNumberText(double value) {
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

} // namespace qv
