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
// exists writes a new file instead (KeepEarlierPdf); the printer then names that file. A silent
// print on a printer with nowhere to print (HasPrintTarget) goes through the print dialog; on a
// computer without printers the dialog starts with a free PDF file name in the documents
// folder, named after the printer's document name. The dialog never starts with a PDF file that
// exists: the printer's last file gives way to the next free name beside it. Returns the reason of a failure in the
// program's language, empty when all went well or when the user cancelled the dialog (cancelled
// is set then); a failed print leaves the printer usable for the next one. Only the page count
// and size are logged, never the page content.
QString OutputToPrinter(const QStringList& description, QPrinter& printer, const TReportPrintOptions& options,
                        bool* cancelled = nullptr);

// Whether the printer can print without asking where to: it writes a file, or it is one of
// the printers installed on this computer.
bool HasPrintTarget(const QPrinter& printer);

// The file name itself when no such file exists, else the first free "name (2).pdf",
// "name (3).pdf", … in the same folder.
QString FreePdfFileName(const QString& filename);
// A printer that writes a PDF file onto an existing file is turned to a free name.
void KeepEarlierPdf(QPrinter& printer);
// Before a print dialog: the PDF file printed into last gives way to a free name beside it; on
// a computer without any printer, where the dialog offers only a PDF file, the dialog starts
// with a free file name in the documents folder, named after the document.
void SuggestPdfFile(QPrinter& printer);

} // namespace qv
