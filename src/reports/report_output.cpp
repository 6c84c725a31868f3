/*
 * Drives a report run from its document to finished output, either as page description lines or as
 * a PDF, and refuses a run whose pages were cut. In both cases the document first streams its
 * elements into a fresh TLayoutEngine, the engine then lays them out, and only afterwards is the
 * cut checked. Beside that it keeps the program's change counter, which goes into the stamp for
 * judging whether pages are out of date.
 */
#include "reports/report_output.h"

#include "eventdata/event.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "reports/layout/layout_engine.h"
#include "reports/layout/layout_output.h"
#include "reports/report_document.h"
#include "reports/report_list.h"

#include "foundation/prompts.h"

#include <atomic>

namespace qv {

namespace {

// Pages laid over the last one are not the report: said as a run the step limit cut is.
void RefuseCutPages(const TLayoutEngine& engine) {
    if (engine.PagesCut())
        throw report::EReportCut(PromptText(QStringLiteral("REPORT_PAGES_CUT"), {TLayoutEngine::MaxPages}));
}

} // namespace

QStringList RunReportPages(TQV_Report& report) {
    TLayoutEngine engine;
    report.Document()->Execute(engine);
    QStringList lines = engine.Execute();
    // Checked after the layout, once the engine has set its pages; the throw discards the lines,
    // so a caller gets a whole report or none.
    RefuseCutPages(engine);
    return lines;
}

namespace {

quint64 gProgramChanges = 0;
std::atomic<void (*)()> gSourcesObserver{nullptr};

} // namespace

void SetReportSourcesObserver(void (*observer)()) {
    gSourcesObserver.store(observer);
}

void NoteReportSourcesTouched() {
    // The pointer is loaded once into a local, so the null test and the call see the same observer
    // even if it is replaced in between.
    if (void (*observer)() = gSourcesObserver.load()) observer();
}

TReportSources CurrentReportSources(const TQV_Report& report) {
    const TQV_Event* event = report.Event();
    return {event ? event->GetChangeCount() : 0, gProgramChanges, GetLanguage()};
}

void NoteReportSourcesChanged() {
    // Counted before the observer is told, so a stamp taken from inside the observer already
    // differs from the old one.
    ++gProgramChanges;
    NoteReportSourcesTouched();
}

QString CodesNotDrawnList(TQV_Report& report) {
    return ShortNameList(report.Document()->CodesNotDrawn(), 10, QStringLiteral("\n"),
                         QStringLiteral("TICKET_CODES_NOT_DRAWN_MORE"));
}

QString SaveReportPDF(TQV_Report& report, const QString& filename) {
    // Nothing keeps this description: the layout hands its records over without their text.
    TLayoutEngine engine;
    std::vector<TTmfRecordPtr> records;
    QString readError;
    try {
        report.Document()->Execute(engine);
        records = engine.ExecuteRecords(&readError);
        RefuseCutPages(engine);
    } catch (const EQVError& e) {
        return e.Message();
    }
    // A read error does not throw: it arrives through readError and must be tested before any file
    // is written.
    if (!readError.isEmpty())
        return readError;
    return OutputToPDF(records, filename);
}

QString ReportPDFFileName(const QString& reportname) {
    return PDFFileNameFor(reportname, QStringLiteral("Report"));
}

QString PDFFileNameFor(const QString& givenName, const QString& blankName) {
    QString name = givenName.trimmed();
    for (QChar& c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
            c == u'<' || c == u'>' || c == u'|')
            c = u'_';
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) name = blankName;
    // The 200 characters leave out the extension, so a name has at most 204. "Table 4/5: A?"
    // becomes "Table 4_5_ A_.pdf". blankName comes in after the replacing loop and must itself be
    // fit for a file name.
    return name.left(200) + QStringLiteral(".pdf");
}

} // namespace qv
