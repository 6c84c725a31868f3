#include "reports/ui/report_printing.h"

#include "reports/layout/layout_output.h"
#include "reports/tmf/tmf_view.h"
#include "foundation/prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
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
        return QCoreApplication::translate("qv", "The report has no pages.");
    QPageLayout layout = LayoutPageLayout(view);
    if (options.Orientation == TReportOrientation::Portrait)
        layout.setOrientation(QPageLayout::Portrait);
    else if (options.Orientation == TReportOrientation::Landscape)
        layout.setOrientation(QPageLayout::Landscape);
    ApplyReportLayout(printer, layout);
    int from = std::clamp(options.FromPage > 0 ? options.FromPage : 1, 1, pages);
    int to = std::clamp(options.ToPage > 0 ? options.ToPage : pages, from, pages);
    if (!options.Silent) {
        QPrintDialog dialog(&printer, options.Parent);
        dialog.setMinMax(1, pages);
        printer.setFromTo(from, to);
        if (dialog.exec() != QDialog::Accepted) {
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
    // The dialog picks the printer, the range and the copies; the paper stays the report's.
    if (!ApplyReportLayout(printer, layout)) {
        const QSizeF mm = layout.fullRect(QPageLayout::Millimeter).size();
        return PromptText(QStringLiteral("REPORT_PAGE_SIZE_REFUSED"),
                          {printer.printerName().isEmpty() ? printer.outputFileName() : printer.printerName(),
                           QLocale().toString(mm.width(), 'f', 0), QLocale().toString(mm.height(), 'f', 0)});
    }
    QPainter painter;
    if (!painter.begin(&printer))
        return QCoreApplication::translate("qv", "The printer %1 cannot be opened.").arg(printer.printerName());
    for (int page = from; page <= to; ++page) {
        if (page > from)
            printer.newPage();
        view.OutputPage(painter, page - 1, 100);
    }
    if (!painter.end())
        return QCoreApplication::translate("qv", "Printing failed.");
    qCInfo(lcReportPrint) << "printed" << (to - from + 1) << "of" << pages << "pages of" << view.PageSize();
    return {};
}

} // namespace qv
