#pragma once

// Every print of the program goes through RunPrintJob.
//
// Qt's PDF engine keeps a failed write for good: a printer object whose file could not be
// written once (a full disk, a file-size limit) writes empty files ever after, and
// QPainter::end() says nothing of it. So a print into a file is made by a new printer object
// that takes the settings of the printer the dialogs set up (that one keeps them for the next
// print and is never printed on), into a temporary file beside the chosen one. The file takes
// the chosen name only once it is stored whole: its trailer written and the cross-reference
// table where the trailer says. A print that fails leaves nothing of its own behind: the chosen
// file is as it was, or not there. A print on a printer goes to the printer object itself, which
// carries the job options the print dialog gave the printer's driver.

#include <QString>

#include <functional>

class QPainter;
class QPrinter;

namespace qv {

// How far the pages came.
enum class TPrintRun { Printed, NotStarted, NotFinished };

// Prints: pages prints onto the printer it is given. Empty when every page was printed (a file
// stored whole); else why not, in the program's language, naming the printer or the file.
QString RunPrintJob(QPrinter& printer, const std::function<TPrintRun(QPrinter&)>& pages);
// RunPrintJob for pages painted with one painter: paint gets it begun on the printer, and it is
// ended afterwards.
QString RunPaintedPrintJob(QPrinter& printer, const std::function<void(QPrinter&, QPainter&)>& paint);

// Where the printer puts the pages, for messages: its name, or the file it writes.
QString PrintTargetName(const QPrinter& printer);

} // namespace qv
