#include "reports/tmf/complex_text.h"

#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <limits>

namespace qv {

namespace {

// Lays the layout's text (context before, text, context after) out on one right-to-left line.
QTextLine ShapeInContext(QTextLayout& layout) {
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

} // namespace

double ComplexTextWidth(const QFont& font, const QString& prefix, const QString& text, const QString& suffix,
                        const QPaintDevice* device) {
    if (text.isEmpty())
        return 0;
    QTextLayout layout(prefix + text + suffix, font, device);
    const QTextLine line = ShapeInContext(layout);
    if (!line.isValid())
        return 0;
    double lo = std::numeric_limits<double>::max();
    double hi = std::numeric_limits<double>::lowest();
    for (const QGlyphRun& run : line.glyphRuns(static_cast<int>(prefix.size()), static_cast<int>(text.size()))) {
        lo = std::min(lo, run.boundingRect().left());
        hi = std::max(hi, run.boundingRect().right());
    }
    return hi > lo ? hi - lo : 0;
}

QList<QGlyphRun> ComplexTextGlyphRuns(const QFont& font, const QString& prefix,
                                      const QString& text, const QString& suffix,
                                      const QPaintDevice* device) {
    if (text.isEmpty())
        return {};
    QTextLayout layout(prefix + text + suffix, font, device);
    const QTextLine line = ShapeInContext(layout);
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
