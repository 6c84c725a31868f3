/*
 * Shapes a piece of text inside its neighbouring text and keeps the glyphs that belong to the
 * piece. Measuring and drawing share one path: the context is joined around the text,
 * ShapeInContext sets it on one line and TextRuns picks the glyphs, so both count the same glyphs.
 * No state is kept between calls, so each call shapes its text again.
 */
#include "reports/tmf/complex_text.h"

#include <QPainter>
#include <QRawFont>
#include <QSet>
#include <QTextLayout>
#include <QTextOption>

#include <limits>
#include <utility>

namespace qv {

namespace {

// Lays the layout's text (context before, text, context after) out on one right-to-left line.
QTextLine ShapeInContext(QTextLayout& layout) {
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    // The cache keeps the layout data after endLayout, and glyphRuns reads it later. The returned
    // line refers to the layout, so the caller must keep the layout alive while it uses the line.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line;
}

// The glyph runs of the text's characters on the line, without the glyphs they share with the
// context before them: a ligature or conjunct that begins there (lam and alef with the style
// changing between them) is drawn once, with the piece of its first letter.
QList<QGlyphRun> TextRuns(const QTextLine& line, int prefixLength, int textLength) {
    QList<QGlyphRun> runs = line.glyphRuns(prefixLength, textLength);
    if (prefixLength == 0)
        return runs;
    // The position is part of the key because the same letter can occur in both pieces. Rounding
    // to 1/64 makes the x values comparable: 10.5 becomes 672.
    QSet<std::pair<quint32, qint64>> shared; // glyph and x position in 1/64 units
    for (const QGlyphRun& run : line.glyphRuns(0, prefixLength)) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            shared.insert({glyphs[i], qRound64(positions[i].x() * 64)});
    }
    if (shared.isEmpty())
        return runs;
    QList<QGlyphRun> out;
    for (QGlyphRun run : std::as_const(runs)) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        QList<quint32> keptGlyphs;
        QList<QPointF> keptPositions;
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            if (!shared.contains({glyphs[i], qRound64(positions[i].x() * 64)})) {
                keptGlyphs.append(glyphs[i]);
                keptPositions.append(positions[i]);
            }
        // A run whose glyphs all belong to the context is dropped, so the result can be empty for
        // a text that is not.
        if (keptGlyphs.isEmpty())
            continue;
        run.setGlyphIndexes(keptGlyphs);
        run.setPositions(keptPositions);
        out.append(run);
    }
    return out;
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
    double width = 0;
    // Fallback fonts can split the text into several runs, so each run is measured with its own
    // raw font.
    for (const QGlyphRun& run : TextRuns(line, static_cast<int>(prefix.size()), static_cast<int>(text.size())))
        for (const QPointF& advance : run.rawFont().advancesForGlyphIndexes(run.glyphIndexes()))
            width += advance.x();
    return width;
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
    QList<QGlyphRun> runs = TextRuns(line, static_cast<int>(prefix.size()), static_cast<int>(text.size()));
    double minX = std::numeric_limits<double>::max();
    for (const QGlyphRun& run : std::as_const(runs))
        for (const QPointF& p : run.positions())
            minX = std::min(minX, p.x());
    // The untouched start value means that TextRuns left no glyph.
    if (minX == std::numeric_limits<double>::max())
        return {};
    // Glyph positions lie on the line's baseline, at line.y() plus the ascent. With minX 30, y 0
    // and ascent 12, a glyph at (30, 12) moves to (0, 0).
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
