#include "reports/ui/report_printing.h"

#include "controls/print_job.h"
#include "foundation/localization.h"

#include "reports/layout/layout_output.h"
#include "reports/tmf/tmf_view.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace qv {

Q_LOGGING_CATEGORY(lcReportPrint, "qv.reports.print")

namespace {

// Sets the report's paper on the printer (full page, no margins); false when the printer
// does not take it as it is.
bool ApplyReportLayout(QPrinter& printer, const QPageLayout& layout) {
    printer.setFullPage(true);
    printer.setPageLayout(layout);
    printer.setPageMargins(QMarginsF(), QPageLayout::Point);
    const QSizeF want = layout.fullRectPoints().size();
    const QSizeF got = printer.pageLayout().fullRectPoints().size();
    return std::abs(want.width() - got.width()) <= 1.0 && std::abs(want.height() - got.height()) <= 1.0;
}


} // namespace

bool HasPrintTarget(const QPrinter& printer) {
    if (!printer.outputFileName().isEmpty())
        return true;
    if (printer.outputFormat() == QPrinter::PdfFormat || printer.printerName().isEmpty())
        return false;
    return !QPrinterInfo::printerInfo(printer.printerName()).isNull();
}

QString FreePdfFileName(const QString& filename) {
    if (!QFileInfo::exists(filename))
        return filename;
    const QFileInfo info(filename);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    // "ticket (2).pdf" goes on as "ticket (3).pdf", not "ticket (2) (2).pdf".
    int n = 2;
    static const QRegularExpression numbered(QStringLiteral("^(.*) \\((\\d{1,6})\\)$"));
    if (const QRegularExpressionMatch m = numbered.match(base); m.hasMatch()) {
        base = m.captured(1);
        n = m.captured(2).toInt() + 1;
    }
    for (;; ++n) {
        const QString candidate = info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

void KeepEarlierPdf(QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty())
        return;
    const QString free = FreePdfFileName(printer.outputFileName());
    if (free != printer.outputFileName()) {
        qCInfo(lcReportPrint) << "the PDF file exists; printing into a new file";
        printer.setOutputFileName(free);
    }
}

void SuggestPdfFile(QPrinter& printer) {
    if (!printer.outputFileName().isEmpty()) {
        KeepEarlierPdf(printer);
        return;
    }
    if (!QPrinterInfo::availablePrinters().isEmpty())
        return;
    const QString name = printer.docName().trimmed().isEmpty() ? QStringLiteral("print") : printer.docName().trimmed();
    printer.setOutputFileName(FreePdfFileName(QDir(GetDocumentsDataFolder()).filePath(name + QStringLiteral(".pdf"))));
}

QString OutputToPrinter(const QStringList& description, QPrinter& printer, const TReportPrintOptions& options,
                        bool* cancelled) {
    if (cancelled)
        *cancelled = false;
    TTmfView view;
    const QString readError = view.SetTmfData(description);
    if (!readError.isEmpty())
        return readError;
    const int pages = view.GetPageCount();
    if (pages == 0)
        return PromptText(QStringLiteral("REPORT_NO_PAGES"));
    QPageLayout layout = LayoutPageLayout(view);
    if (options.Orientation == TReportOrientation::Portrait)
        layout.setOrientation(QPageLayout::Portrait);
    else if (options.Orientation == TReportOrientation::Landscape)
        layout.setOrientation(QPageLayout::Landscape);
    ApplyReportLayout(printer, layout);
    int from = std::clamp(options.FromPage > 0 ? options.FromPage : 1, 1, pages);
    int to = std::clamp(options.ToPage > 0 ? options.ToPage : pages, from, pages);
    // A printer with nowhere to print is never printed on silently: the print dialog asks
    // where the pages go (on a computer without printers: which PDF file).
    const bool ask = !options.Silent || !HasPrintTarget(printer);
    if (ask) {
        if (options.Silent)
            qCInfo(lcReportPrint) << "the printer has nowhere to print; asking with the print dialog";
        const QString fileBefore = printer.outputFileName();
        SuggestPdfFile(printer);
        QPrintDialog dialog(&printer, options.Parent);
        dialog.setMinMax(1, pages);
        printer.setFromTo(from, to);
        if (dialog.exec() != QDialog::Accepted) {
            // A suggested file the user did not take is not printed into by a later silent print.
            if (printer.outputFileName() != fileBefore)
                printer.setOutputFileName(fileBefore);
            if (cancelled)
                *cancelled = true;
            return {};
        }
        if (printer.fromPage() > 0) {
            from = std::clamp(printer.fromPage(), 1, pages);
            to = std::clamp(printer.toPage() > 0 ? printer.toPage() : pages, from, pages);
        }
    } else {
        // Without the dialog nobody was asked about the file: an earlier print keeps its file.
        KeepEarlierPdf(printer);
    }
    // Qt's printer stays active for good after a start without a target (no name, no file), and
    // refuses every later setting: such a printer is never started.
    if (!HasPrintTarget(printer))
        return PromptText(QStringLiteral("REPORT_NO_PRINT_TARGET"));
    // The dialog picks the printer, the range and the copies; the paper stays the report's.
    if (!ApplyReportLayout(printer, layout)) {
        const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
        return PromptText(QStringLiteral("REPORT_PAGE_SIZE_REFUSED"),
                          {PrintTargetName(printer), ProgramLocale().toString(mm.width(), 'f', 0), ProgramLocale().toString(mm.height(), 'f', 0)});
    }
    const QString error = RunPaintedPrintJob(printer, [&](QPrinter& job, QPainter& painter) {
        for (int page = from; page <= to; ++page) {
            if (page > from) job.newPage();
            view.OutputPage(painter, page - 1, 100);
        }
    });
    if (!error.isEmpty()) return error;
    qCInfo(lcReportPrint) << "printed" << (to - from + 1) << "of" << pages << "pages of" << view.PageSize();
    return {};
}

} // namespace qv
