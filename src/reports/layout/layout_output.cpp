/*
 * Turns a page description into a PDF file by replaying its pages through a view onto a painter.
 * Both entry points load a view of their own and return its read error before the output file is
 * opened, then share one writing routine. Failures travel back as text, and an empty string means
 * the file was committed.
 */
#include "reports/layout/layout_output.h"

#include "foundation/checked_file.h"
#include "reports/tmf/tmf_view.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>

namespace qv {

Q_LOGGING_CATEGORY(lcLayoutOutput, "qv.reports.output")

QPageLayout LayoutPageLayout(TTmfView& view) {
    const QSize size = view.PageSize();
    // Sizes come in thousandths of a point. The short side goes first because QPageLayout swaps
    // the sides for landscape: 842000 by 595000 becomes a 595 by 842 page, turned to 842 by 595. A
    // zero side counts as 0.001.
    const double w = std::max(1, size.width()) / 1000.0;
    const double h = std::max(1, size.height()) / 1000.0;
    const QPageSize pageSize(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Point, QString(),
                             QPageSize::ExactMatch);
    const QPageLayout::Orientation orientation =
        view.GetPageOrientation() == TPrinterOrientation::poLandscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(pageSize, orientation, QMarginsF(), QPageLayout::Point);
}

namespace {

QString WritePDF(TTmfView& view, const QString& filename, TTmfPainterDriver::TRenderObject renderObject) {
    if (renderObject)
        view.SetRenderObject(std::move(renderObject));
    // The checked save: a full disk fails the save, however much of the file was still in a
    // buffer, and leaves an older file as it was.
    TCheckedSaveFile file(filename);
    if (!file.Open()) return file.ErrorString();
    {
        // The inner block destroys the writer before Commit runs on its device.
        QPdfWriter writer(&file.Device());
        writer.setResolution(1200);
        writer.setCreator(QStringLiteral("Quorvel"));
        // Set before the painter begins, since begin already starts the first page.
        writer.setPageLayout(LayoutPageLayout(view));
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.Cancel();
            return QCoreApplication::translate("qv", "Cannot write %1").arg(filename);
        }
        // A view with no pages still gets one pass, for index 0. As begin opened the first page,
        // three pages take two newPage calls.
        const int pages = std::max(1, view.GetPageCount());
        for (int i = 0; i < pages; ++i) {
            if (i > 0)
                writer.newPage();
            view.OutputPage(painter, i, 100);
        }
        painter.end();
    }
    if (!file.Commit()) return file.ErrorString();
    qCInfo(lcLayoutOutput) << "PDF written:" << view.GetPageCount() << "pages of" << view.PageSize();
    return {};
}

} // namespace

QString OutputToPDF(const QStringList& description, const QString& filename,
                    TTmfPainterDriver::TRenderObject renderObject) {
    TTmfView view;
    const QString readError = view.SetTmfData(description);
    if (!readError.isEmpty())
        return readError;
    return WritePDF(view, filename, std::move(renderObject));
}

QString OutputToPDF(const std::vector<TTmfRecordPtr>& records, const QString& filename,
                    TTmfPainterDriver::TRenderObject renderObject) {
    TTmfView view;
    const QString readError = view.SetRecords(records);
    if (!readError.isEmpty())
        return readError;
    return WritePDF(view, filename, std::move(renderObject));
}

} // namespace qv
