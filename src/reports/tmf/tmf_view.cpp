/*
 * Fills one renderer with pages, either parsed from text lines or handed over as records, and
 * replays a chosen page onto a QPainter; both ways of filling reset the renderer first and return
 * an ETmfError as its message.
 */
#include "reports/tmf/tmf_view.h"

#include "reports/report_progress.h"

#include <QPaintDevice>

#include <cmath>

namespace qv {

TTmfView::TTmfView() : FParser(FRenderer) {}

QString TTmfView::SetTmfData(const QStringList& input) {
    Reset();
    try {
        FParser.parse(input);
    } catch (const ETmfError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

QString TTmfView::SetRecords(const std::vector<TTmfRecordPtr>& records) {
    Reset();
    try {
        for (const TTmfRecordPtr& record : records) {
            ReportRunTick();
            FRenderer.addCommand(record);
        }
    } catch (const ETmfError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

void TTmfView::OutputPage(QPainter& painter, int pageno, double zoomfactor) {
    if (pageno < 0 || pageno >= GetPageCount())
        return;
    const QPaintDevice* device = painter.device();
    const double dpiX = device && device->logicalDpiX() > 0 ? device->logicalDpiX() : 72.0;
    const double dpiY = device && device->logicalDpiY() > 0 ? device->logicalDpiY() : 72.0;
    painter.save();
    // Drawing is in points, so on a 144 dpi device at 50 percent the factor is 0.5 * 144 / 72 = 1.
    painter.scale(zoomfactor / 100.0 * dpiX / 72.0, zoomfactor / 100.0 * dpiY / 72.0);
    TTmfPainterDriver driver(painter);
    driver.SetRenderObject(FRenderObject);
    FRenderer.setOutputDevice(&driver);
    FRenderer.renderPage(pageno);
    // The driver lives only in this call, so the renderer must let go of it here.
    FRenderer.setOutputDevice(nullptr);
    painter.restore();
}

QSize TTmfView::PagePixelSize(double zoomfactor, double dpiX, double dpiY) const {
    const QSize s = PageSize();
    // Rounded up so the last partial pixel counts: a width of 595276 at 96 dpi and 100 percent is
    // 793.7, hence 794.
    return {static_cast<int>(std::ceil(s.width() / 1000.0 / 72.0 * dpiX * zoomfactor / 100.0)),
            static_cast<int>(std::ceil(s.height() / 1000.0 / 72.0 * dpiY * zoomfactor / 100.0))};
}

} // namespace qv
