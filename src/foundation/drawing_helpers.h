#pragma once

// Small colour, geometry and text helpers of the drawing code.

#include "foundation/graphics_resources.h"

#include <QPainterPath>
#include <QPointF>
#include <QRect>
#include <QRectF>

class QPainter;

namespace qv {

// Colours in the window-system layout (red in the low byte, then green, then blue).

// "#" and the colour as 8 upper-case hexadecimal digits, alpha first (#AARRGGBB).
QString ColorToHexARGB(quint32 argb);

// "#" and the low 24 bits as 6 upper-case hexadecimal digits.
QString ColorToHexRGB(quint32 color);

// Raises each of red, green and blue by min(10, 255 - channel); the high byte of the result is 0.
quint32 LightenColor(quint32 color);

// The colour of hue h (degrees), saturation s and value v (0 to 1), red in the low byte.
// Raises ERangeError when a channel falls outside 0 to 255 (s or v outside 0 to 1).
quint32 HSVToColor(double h, double s, double v);

// Geometry.

// Whether the point lies in the rectangle, edges included.
bool PtInRectF(const QRectF& rect, const QPointF& pt);
bool PtInRectF(const QRectF& rect, qreal x, qreal y);

// The direction from one point to another in degrees in [0, 360), clockwise on the screen from
// the positive x axis: 0 right, 90 down, 180 left, 270 up (also for identical points).
float AngleBetweenPoints(const QPointF& from, const QPointF& to);

// Appends a closed rectangle with corners rounded by radius to path. Raises EOverflowError when
// the rectangle's right or bottom edge does not fit an integer.
void AddRoundRectPath(QPainterPath& path, const QRect& rect, float radius);

// Text.

// Draws text aligned on origin as format says (no wrapping except at line breaks).
void DrawString(QPainter& painter, const QString& text, const QFont& font, const QBrush& brush,
                const QPointF& origin, const TGPStringFormat& format);

// Draws text inside layout, aligned and wrapped as format says, clipped to layout. The text is
// laid out once for its font, device resolution, layout size and format and kept (a few
// thousand of the texts drawn last), so that a frame drawing the same texts again shapes none.
void DrawString(QPainter& painter, const QString& text, const QFont& font, const QBrush& brush,
                const QRectF& layout, const TGPStringFormat& format);
// Forgets the texts DrawString in a layout keeps laid out.
void ReleaseLaidOutTexts();

// The box DrawString at origin covers.
QRectF MeasureString(QPainter& painter, const QString& text, const QFont& font,
                     const QPointF& origin, const TGPStringFormat& format);

// Draw and measure text so that origin's y is the baseline of its first line.
void DrawStringAtBaseline(QPainter& painter, const QPointF& origin, const QString& text,
                          const QBrush& brush, const TGPStringFormat& format, const QFont& font);
QRectF MeasureStringAtBaseline(QPainter& painter, const QPointF& origin, const QString& text,
                               const TGPStringFormat& format, const QFont& font);

// Text under this height in device pixels cannot be read; it is drawn as marks (or left out)
// instead of being laid out and drawn glyph by glyph.
constexpr qreal MinReadableTextPixels = 3.0;
// The height in device pixels of the font's text as the painter draws it now.
qreal TextPixelHeight(const QPainter& painter, const QFont& font);
inline bool TextTooSmallToRead(const QPainter& painter, const QFont& font) {
    return TextPixelHeight(painter, font) < MinReadableTextPixels;
}
// In place of a line of text too small to read, placed in layout as DrawString would place it:
// a bar as wide as the text would be and half its line high, in the brush's colour at half
// strength. Nothing is laid out; the width counts every character as wide as a digit.
void DrawTextLineMark(QPainter& painter, const QString& text, const QFont& font,
                      const QBrush& brush, const QRectF& layout, const TGPStringFormat& format);

// Draws a relation link with GPRelationPen: a round start and GPRelationArrowCap at to.
void DrawRelationLine(QPainter& painter, const QPointF& from, const QPointF& to);

} // namespace qv
