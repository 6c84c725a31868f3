#pragma once

// The page view: owns a page description's reader and renderer, tells its page count, size
// and orientation, and draws one page at a time onto any QPainter (a QImage, a QPrinter, a
// QPdfWriter or a widget). It has no window of its own; the report viewer places it.

#include "reports/tmf/tmf_painter_driver.h"
#include "reports/tmf/tmf_parser.h"
#include "reports/tmf/tmf_renderer.h"

#include <QStringList>

namespace qv {

class TTmfView {
public:
    TTmfView();

    // Replaces the content by the pages of input. An error in the description stops reading:
    // the pages read so far stay and its message ("Line 3, column 8: …") is returned for the
    // caller to show; empty when all went well.
    QString SetTmfData(const QStringList& input);
    // The same from records read before or handed over by the layout.
    QString SetRecords(const std::vector<TTmfRecordPtr>& records);
    void Reset() { FRenderer.Reset(); }

    int GetPageCount() const { return FRenderer.PageCount(); }
    int GetTwipsPageWidth() const { return FRenderer.TwipsPageWidth(); }
    int GetTwipsPageHeight() const { return FRenderer.TwipsPageHeight(); }
    // The page size in thousandths of a point.
    QSize PageSize() const { return {FRenderer.GetPageWidth(), FRenderer.GetPageHeight()}; }
    TPrinterOrientation GetPageOrientation() const { return FRenderer.PageOrientation(); }
    bool EDesignMode() const { return FRenderer.EDesignMode(); }
    void SetEDesignMode(bool on) { FRenderer.SetEDesignMode(on); }
    void SetRenderObject(TTmfPainterDriver::TRenderObject callback) { FRenderObject = std::move(callback); }

    // Draws page pageno (0-based) from the painter's origin at zoomfactor percent: 100 is the
    // page's real size on the device (one point is 1/72 inch at the device's resolution). The
    // painter's state is restored afterwards. An index outside the pages draws nothing.
    void OutputPage(QPainter& painter, int pageno, double zoomfactor);
    // The size in device pixels a page takes at zoomfactor on a device of dpiX × dpiY.
    QSize PagePixelSize(double zoomfactor, double dpiX, double dpiY) const;

    TTmfRenderer& Renderer() { return FRenderer; }

private:
    TTmfRenderer FRenderer;
    TTmfParser FParser;
    TTmfPainterDriver::TRenderObject FRenderObject;
};

} // namespace qv
