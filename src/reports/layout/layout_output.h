#pragma once

// Output of a laid-out report: the page description replayed through the page renderer and the
// painter driver onto a PDF file (vector, fonts embedded by Qt).

#include "reports/tmf/tmf_painter_driver.h"
#include "reports/tmf/tmf_record.h"

#include <QPageLayout>
#include <QStringList>

namespace qv {

class TTmfView;

// The page layout a page description asks for: its page size, turned to the orientation the
// description's "printer-orientation" property (or the size itself) gives.
QPageLayout LayoutPageLayout(TTmfView& view);

// Writes the page description as a PDF file. The file is written beside its final name and
// renamed when complete, so a failed write leaves no partial file. Returns the reason of a
// failure for the caller to show; empty when all went well.
QString OutputToPDF(const QStringList& description, const QString& filename,
                    TTmfPainterDriver::TRenderObject renderObject = {});
// The same from the records of a page description (TLayoutEngine::ExecuteRecords).
QString OutputToPDF(const std::vector<TTmfRecordPtr>& records, const QString& filename,
                    TTmfPainterDriver::TRenderObject renderObject = {});

} // namespace qv
