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
// the orientation override says. Returns the reason of a failure, empty when all went well or
// when the user cancelled the dialog (cancelled is set then). Only the page count and size are
// logged, never the page content.
QString OutputToPrinter(const QStringList& description, QPrinter& printer, const TReportPrintOptions& options,
                        bool* cancelled = nullptr);

} // namespace qv
