#pragma once

// Reading .xls workbooks: the cells through freexl, the stored results of formula cells (which
// freexl leaves empty) from the workbook's own records. Runs only in the reader process.

#include "exchange/xls_book.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

// The sheet names, in workbook order.
TXlsStatus ReadXlsSheetNames(const QString& filename, QStringList& names);
// The rows of one sheet as texts (see TSpreadsheet::ReadSheet), each as wide as the widest.
TXlsStatus ReadXlsSheet(const QString& filename, int index, QList<QStringList>& rows);

// The stored results of the formula cells of each sheet (in the order of the workbook's sheet
// list), keyed by row << 16 | column, as texts. Empty for what is no compound file of BIFF
// records; a damaged record ends its sheet.
QList<QHash<quint32, QString>> XlsFormulaResults(const QByteArray& file);

} // namespace qv
