#pragma once

// Complex-script text: letters that join their neighbours are shaped together with the text
// around them (the context before and after), and only the glyphs of the text itself are
// drawn, so a piece of a word keeps the forms it has inside the word. The base direction is
// right to left.

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QString>

class QPainter;
class QPaintDevice;

namespace qv {

// The glyph runs of text shaped within prefix + text + suffix, moved so that the leftmost
// glyph starts at x = 0 and the baseline lies at y = 0. Font sizes resolve against device
// (null: the screen).
QList<QGlyphRun> ComplexTextGlyphRuns(const QFont& font, const QString& prefix,
                                      const QString& text, const QString& suffix,
                                      const QPaintDevice* device);

// The width those runs take: the advances of the text's glyphs, shaped in their context. A
// glyph the text shares with the context before it (a ligature begun there) belongs to that
// context and is neither drawn nor counted here.
double ComplexTextWidth(const QFont& font, const QString& prefix, const QString& text, const QString& suffix,
                        const QPaintDevice* device);

// Draws those runs with the painter's pen at origin (baseline start). False when nothing could
// be shaped (empty text).
bool DrawComplexTextRange(QPainter& painter, const QPointF& origin, const QFont& font,
                          const QString& prefix, const QString& text, const QString& suffix);

} // namespace qv
