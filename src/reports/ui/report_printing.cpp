#include "reports/ui/report_printing.h"

#include "reports/layout/layout_output.h"
#include "reports/tmf/tmf_view.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>

namespace qv {

Q_LOGGING_CATEGORY(lcReportPrint, "qv.reports.print")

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
    printer.setFullPage(true);
    printer.setPageLayout(layout);
    printer.setPageMargins(QMarginsF(), QPageLayout::Point);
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
