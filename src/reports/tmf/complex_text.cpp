#include "reports/tmf/complex_text.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <limits>

namespace qv {

QList<QGlyphRun> ComplexTextGlyphRuns(const QFont& font, const QString& prefix,
                                      const QString& text, const QString& suffix,
                                      const QPaintDevice* device) {
    if (text.isEmpty())
        return {};
    const QString whole = prefix + text + suffix;
    QTextLayout layout(whole, font, device);
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid())
        return {};
    QList<QGlyphRun> runs = line.glyphRuns(static_cast<int>(prefix.size()), static_cast<int>(text.size()));
    double minX = std::numeric_limits<double>::max();
    for (const QGlyphRun& run : std::as_const(runs))
        for (const QPointF& p : run.positions())
            minX = std::min(minX, p.x());
    if (minX == std::numeric_limits<double>::max())
        return {};
    const QPointF shift(-minX, -line.ascent() - line.y());
    for (QGlyphRun& run : runs) {
        QList<QPointF> positions = run.positions();
        for (QPointF& p : positions)
            p += shift;
        run.setPositions(positions);
    }
    return runs;
}

bool DrawComplexTextRange(QPainter& painter, const QPointF& origin, const QFont& font,
                          const QString& prefix, const QString& text, const QString& suffix) {
    const QList<QGlyphRun> runs = ComplexTextGlyphRuns(font, prefix, text, suffix, painter.device());
    if (runs.isEmpty())
        return false;
    for (const QGlyphRun& run : runs)
        painter.drawGlyphRun(origin, run);
    return true;
}

} // namespace qv
