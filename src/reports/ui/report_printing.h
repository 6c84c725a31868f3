#pragma once

// Printing a laid-out report: the page description replayed onto a QPrinter, after the print
// dialog (pages 1 … n) unless the print is silent.

#include <QStringList>

class QPrinter;
class QWidget;

namespace qv {

enum class TReportOrientation { AsDescription, Portrait, Landscape };

struct TReportPrintOptions {
    bool Silent = false;      // no dialog: print with the printer's settings as they are
    int FromPage = 0;         // 1-based; 0 prints from the first page
    int ToPage = 0;           // 1-based; 0 prints to the last page
    TReportOrientation Orientation = TReportOrientation::AsDescription;
    QWidget* Parent = nullptr;
};

// Prints the pages; the page layout is the description's (full page, no margins), turned as
// the orientation override says, and set again after the print dialog: the dialog chooses the
// printer, the pages and the copies, never the paper. A printer that does not take the
// report's paper fails the print with the reason. A silent print into a PDF file whose file
// exists writes a new file instead (KeepEarlierPdf); the printer then names that file. Returns the reason of a failure, empty when all went well or
// when the user cancelled the dialog (cancelled is set then). Only the page count and size are
// logged, never the page content.
QString OutputToPrinter(const QStringList& description, QPrinter& printer, const TReportPrintOptions& options,
                        bool* cancelled = nullptr);

// The file name itself when no such file exists, else the first free "name (2).pdf",
// "name (3).pdf", … in the same folder.
QString FreePdfFileName(const QString& filename);
// A printer that writes a PDF file onto an existing file is turned to a free name.
void KeepEarlierPdf(QPrinter& printer);

} // namespace qv
