#pragma once

// A report run from its template to pages: the document's element stream laid out by the
// layout engine into page description lines, which the viewer shows and the PDF and printer
// outputs replay.

#include <QString>
#include <QStringList>

namespace qv {

class TQV_Report;

// The page description of the report. Raises the document's errors (a template that cannot
// be read or parsed, an include that fails), and report::EReportCut for a run a limit stopped
// (a template that does not end, more than TLayoutEngine::MaxPages pages).
QStringList RunReportPages(TQV_Report& report);

// After a run: the guests whose ticket code was too long to draw, one a line (at most ten,
// then how many more); empty when every code was drawn. Shown as "TICKET_CODES_NOT_DRAWN".
QString CodesNotDrawnList(TQV_Report& report);

// What a report's pages are made of, as it stands now: the changes of the report's event (guests,
// groups, seatings, rooms, relations, tickets, roles, event data, the report's own settings …),
// the program's own sources (card layouts and formats, settings) and the language. Pages made
// under one stamp are out of date under any other.
struct TReportSources {
    quint64 EventChanges = 0;
    quint64 ProgramChanges = 0;
    QString Language;
    bool operator==(const TReportSources& other) const = default;
};
TReportSources CurrentReportSources(const TQV_Report& report);
// The program's own sources of reports changed: a card layout or format stored, removed or taken
// from the server, the settings read again.
void NoteReportSourcesChanged();
// Who shows report pages hears of every change that may put them out of date: a change of an
// event's data (TQV_Event::NoteChange) or of the program's own sources. The observer is called on
// the thread of the change, often many times in a row (an import changes thousands of fields): it
// only notes the change and follows it later. Null (the default) hears nothing.
void SetReportSourcesObserver(void (*observer)());
void NoteReportSourcesTouched();

// Runs the report and writes it as a PDF file. Returns the reason of a failure, empty when
// all went well.
QString SaveReportPDF(TQV_Report& report, const QString& filename);

// A file name made of the report's name and ".pdf": characters that cannot stand in a file
// name become "_"; "Report.pdf" for a blank name.
QString ReportPDFFileName(const QString& reportname);
// The same for any name (a room's), with the name used for a blank one.
QString PDFFileNameFor(const QString& name, const QString& blankName);

} // namespace qv
