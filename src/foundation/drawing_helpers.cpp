#include "foundation/drawing_helpers.h"

#include "foundation/checked.h"
#include "foundation/errors.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv {

QString ColorToHexARGB(quint32 argb) {
    return QLatin1Char('#') + QStringLiteral("%1").arg(argb, 8, 16, QLatin1Char('0')).toUpper();
}

QString ColorToHexRGB(quint32 color) {
    return QLatin1Char('#') +
           QStringLiteral("%1").arg(color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

quint32 LightenColor(quint32 color) {
    quint32 result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const quint32 c = (color >> shift) & 0xFF;
        result |= (c + std::min<quint32>(10, 255 - c)) << shift;
    }
    return result;
}

quint32 HSVToColor(double h, double s, double v) {
    double r, g, b;
    if (s == 0) {
        r = g = b = v;
    } else {
        const double hh = h / 60.0;
        const double i = std::floor(hh);
        const double f = hh - i;
        const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (static_cast<int>(std::clamp(i, -1.0, 6.0))) {
        case 0:
            r = v, g = t, b = p;
            break;
        case 1:
            r = q, g = v, b = p;
            break;
        case 2:
            r = p, g = v, b = t;
            break;
        case 3:
            r = p, g = q, b = v;
            break;
        case 4:
            r = t, g = p, b = v;
            break;
        default:
            r = v, g = p, b = q;
            break;
        }
    }
    auto channel = [](double c) -> quint32 {
        const double n = std::nearbyint(c * 255.0);
        if (!(n >= 0 && n <= 255))
            throw ERangeError(QStringLiteral("Colour channel out of range (%1)").arg(c));
        return static_cast<quint32>(n);
    };
    return channel(r) | channel(g) << 8 | channel(b) << 16;
}

bool PtInRectF(const QRectF& rect, qreal x, qreal y) {
    return rect.x() <= x && x <= rect.x() + rect.width() && rect.y() <= y &&
           y <= rect.y() + rect.height();
}

bool PtInRectF(const QRectF& rect, const QPointF& pt) {
    return PtInRectF(rect, pt.x(), pt.y());
}

float AngleBetweenPoints(const QPointF& from, const QPointF& to) {
    constexpr double Deg = 180.0 / std::numbers::pi;
    const double dx = to.x() - from.x();
    const double dy = from.y() - to.y(); // positive upwards
    double angle;
    if (dx > 0)
        angle = dy >= 0 ? -std::atan(dy / dx) * Deg : 360.0 - std::atan(dy / dx) * Deg;
    else if (dx == 0)
        angle = dy >= 0 ? 270.0 : 90.0;
    else
        angle = dy >= 0 ? 180.0 - std::atan(dy / dx) * Deg : 180.0 + std::atan(-dy / dx) * Deg;
    if (angle < 0) angle += 360.0;
    if (angle >= 360.0) angle -= 360.0;
    return static_cast<float>(angle);
}

void AddRoundRectPath(QPainterPath& path, const QRect& rect, float radius) {
    const int x = rect.x(), y = rect.y();
    const qreal right = CheckedAdd(x, rect.width());
    const qreal bottom = CheckedAdd(y, rect.height());
    const qreal d = 2.0 * radius;
    // Arcs are listed clockwise on the screen; QPainterPath counts angles the other way.
    auto arc = [&path, d](qreal ax, qreal ay, qreal start, bool first) {
        const QRectF box(ax, ay, d, d);
        if (first) path.arcMoveTo(box, -start);
        path.arcTo(box, -start, -90.0);
    };
    arc(right - d, y, 270, true);
    arc(right - d, bottom - d, 0, false);
    arc(x, bottom - d, 90, false);
    arc(x, y, 180, false);
    path.closeSubpath();
}

namespace {

// A layout box of which origin is the aligned point: its extent is large enough for any text.
QRectF BoxAround(const QPointF& origin, const TGPStringFormat& format) {
    constexpr qreal Big = 1.0e5;
    qreal left = origin.x(), top = origin.y();
    if (format.Alignment & Qt::AlignHCenter)
        left -= Big / 2;
    else if (format.Alignment & Qt::AlignRight)
        left -= Big;
    if (format.LineAlignment & Qt::AlignVCenter)
        top -= Big / 2;
    else if (format.LineAlignment & Qt::AlignBottom)
        top -= Big;
    return QRectF(left, top, Big, Big);
}

int PointFlags(const TGPStringFormat& format) {
    return (format.Flags() & ~Qt::TextWordWrap) | Qt::TextDontClip;
}

// Runs draw with the painter prepared for text of format at origin: for vertical formats the
// coordinates are turned so that lines run downwards; draw gets the origin to use.
template <typename F>
void WithTextPainter(QPainter& painter, const QFont& font, const QBrush* brush,
                     const QPointF& origin, const TGPStringFormat& format, F draw) {
    painter.save();
    painter.setFont(font);
    if (brush) painter.setPen(QPen(*brush, 1));
    if (format.Vertical) {
        painter.translate(origin);
        painter.rotate(90);
        draw(QPointF(0, 0));
    } else {
        draw(origin);
    }
    painter.restore();
}

} // namespace

void DrawString(QPainter& painter, const QString& text, const QFont& font, const QBrush& brush,
                const QPointF& origin, const TGPStringFormat& format) {
    WithTextPainter(painter, font, &brush, origin, format, [&](const QPointF& o) {
        painter.drawText(BoxAround(o, format), PointFlags(format), text);
    });
}

namespace {

// A text laid out as QPainter::drawText(rect, flags, text) lays it out, for a rectangle of one
// size: the lines, each with its place relative to the rectangle's top-left corner, and the box
// they cover. Laying out (shaping) is most of the cost of drawing a short text; a room view
// draws the same labels frame after frame.
struct TLaidOutText {
    QTextLayout Layout;
    QList<QPointF> LineOffsets;
    QRectF Bounds; // relative to the rectangle's top-left corner
};

// What the layout depends on: the text, the font as the painter resolved it for its device
// (with the device's resolution, which QFont's comparison leaves out), the rectangle's size
// and the flags. The painter's transformation does not enter: lines are laid out in the
// font's own units and turned or scaled only when drawn.
struct TTextLayoutKey {
    QString Text;
    QFont Font;
    int Dpi = 0;
    QSizeF Size;
    int Flags = 0;
    Qt::LayoutDirection Direction = Qt::LeftToRight;
    bool operator==(const TTextLayoutKey& o) const {
        return Flags == o.Flags && Direction == o.Direction && Dpi == o.Dpi && Size == o.Size &&
               Text == o.Text && Font == o.Font;
    }
};

size_t qHash(const TTextLayoutKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.Text, k.Font, k.Dpi, k.Size.width(), k.Size.height(), k.Flags,
                      int(k.Direction));
}

// Texts laid out lately; the least recently drawn are dropped first. A frame of a large room
// draws a few thousand texts at most.
constexpr qsizetype MaxLaidOutTexts = 8192;

QCache<TTextLayoutKey, TLaidOutText>& LaidOutTexts() {
    static QCache<TTextLayoutKey, TLaidOutText> cache(MaxLaidOutTexts);
    return cache;
}

// The direction drawText(rect, flags, text) lays text out in: the painter's, unless the flags
// force left to right.
Qt::LayoutDirection TextDirection(const QPainter& painter, int flags) {
    return (flags & Qt::TextForceLeftToRight) ? Qt::LeftToRight : painter.layoutDirection();
}

// Whether drawText(rect, flags, text) with the painter's font can be laid out here as it lays
// it out: text that runs left to right (by the painter's direction, or by its own where the
// painter leaves it to the text), no mnemonics, tab stops, justification, length variants or
// decorations (those are left to the painter).
bool CanLayOutLikePainter(const QPainter& painter, const QString& text, int flags) {
    constexpr int Own = Qt::TextShowMnemonic | Qt::TextHideMnemonic | Qt::TextExpandTabs |
                        Qt::TextJustificationForced | Qt::AlignJustify | Qt::TextForceRightToLeft;
    if (flags & Own) return false;
    const Qt::LayoutDirection direction = TextDirection(painter, flags);
    if (direction == Qt::RightToLeft) return false;
    if (direction == Qt::LayoutDirectionAuto && text.isRightToLeft()) return false;
    const QFont& f = painter.font();
    if (f.underline() || f.overline() || f.strikeOut()) return false;
    return !text.contains(QChar(0x9c));
}

// Lays text out as drawText(rect, flags, text) does for a rectangle of size: carriage returns
// and tabs become spaces, line feeds line breaks (spaces on a single line); lines of the
// rectangle's width when wrapping, each on a whole pixel below the one before, and no more
// lines than fill the rectangle unless it does not clip.
std::unique_ptr<TLaidOutText> LayOutLikePainter(const QString& text, const QFont& font,
                                                const QSizeF& size, int flags,
                                                Qt::LayoutDirection direction) {
    const bool dontclip = flags & Qt::TextDontClip;
    const bool wordwrap = (flags & Qt::TextWordWrap) || (flags & Qt::TextWrapAnywhere);
    const bool singleline = flags & Qt::TextSingleLine;
    QString shown = text;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const QChar c = shown.at(i);
        if (c == u'\r' || c == u'\t' || (singleline && c == u'\n'))
            shown[i] = u' ';
        else if (c == u'\n')
            shown[i] = QChar::LineSeparator;
    }
    auto laid = std::make_unique<TLaidOutText>();
    QTextLayout& layout = laid->Layout;
    layout.setText(shown);
    layout.setFont(font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    if (flags & Qt::TextWrapAnywhere) option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const QFontMetricsF metrics(font);
    qreal height = 0, width = 0;
    const qreal lineWidth = wordwrap ? qMax<qreal>(0, size.width()) : qreal(0x01000000);
    layout.beginLayout();
    const qreal leading = metrics.leading();
    height = -leading;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        height += leading;
        height = std::ceil(height);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = qMax(width, line.naturalTextWidth());
        if (!dontclip && height >= size.height()) break;
    }
    layout.endLayout();
    qreal yoff = 0, xoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = size.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (size.height() - height) / 2;
    if (flags & Qt::AlignRight)
        xoff = size.width() - width;
    else if (flags & Qt::AlignHCenter)
        xoff = (size.width() - width) / 2;
    laid->Bounds = QRectF(xoff, yoff, width, height);
    for (int i = 0; i < layout.lineCount(); ++i) {
        const qreal advance = layout.lineAt(i).horizontalAdvance();
        qreal x = 0;
        if (flags & Qt::AlignRight)
            x = size.width() - advance;
        else if (flags & Qt::AlignHCenter)
            x = (size.width() - advance) / 2;
        laid->LineOffsets << QPointF(x, yoff);
    }
    return laid;
}

// painter.drawText(rect, flags, text) with the painter's font and pen, the text laid out once
// and kept for the next frames.
void DrawTextInRect(QPainter& painter, const QRectF& rect, int flags, const QString& text) {
    if (text.isEmpty()) return;
    if (!CanLayOutLikePainter(painter, text, flags)) {
        painter.drawText(rect, flags, text);
        return;
    }
    const QPaintDevice* device = painter.device();
    TTextLayoutKey key{text,  painter.font(), device ? device->logicalDpiY() : 0,
                       rect.size(), flags, TextDirection(painter, flags)};
    QCache<TTextLayoutKey, TLaidOutText>& cache = LaidOutTexts();
    TLaidOutText* laid = cache.object(key);
    if (!laid) {
        std::unique_ptr<TLaidOutText> made = LayOutLikePainter(text, key.Font, rect.size(), flags, key.Direction);
        laid = made.get();
        if (!cache.insert(std::move(key), made.release())) return;
    }
    const bool clip = !(flags & Qt::TextDontClip) &&
                      !QRectF(QPointF(0, 0), rect.size()).contains(laid->Bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
    }
    for (int i = 0; i < laid->Layout.lineCount(); ++i)
        laid->Layout.lineAt(i).draw(&painter, rect.topLeft() + laid->LineOffsets[i]);
    if (clip) painter.restore();
}

} // namespace

void DrawString(QPainter& painter, const QString& text, const QFont& font, const QBrush& brush,
                const QRectF& layout, const TGPStringFormat& format) {
    painter.save();
    painter.setFont(font);
    painter.setPen(QPen(brush, 1));
    if (format.Vertical) {
        painter.translate(layout.topRight());
        painter.rotate(90);
        const QRectF turned(0, 0, layout.height(), layout.width());
        painter.setClipRect(turned, Qt::IntersectClip);
        DrawTextInRect(painter, turned, format.Flags(), text);
    } else {
        painter.setClipRect(layout, Qt::IntersectClip);
        DrawTextInRect(painter, layout, format.Flags(), text);
    }
    painter.restore();
}

void ReleaseLaidOutTexts() {
    LaidOutTexts().clear();
}

QRectF MeasureString(QPainter& painter, const QString& text, const QFont& font,
                     const QPointF& origin, const TGPStringFormat& format) {
    QRectF result;
    WithTextPainter(painter, font, nullptr, origin, format, [&](const QPointF& o) {
        result = painter.boundingRect(BoxAround(o, format), PointFlags(format), text);
        if (format.Vertical) result = painter.transform().mapRect(result);
    });
    if (format.Vertical) result = painter.transform().inverted().mapRect(result);
    return result;
}

namespace {

QPointF BaselineOrigin(QPainter& painter, const QPointF& origin, const QFont& font) {
    const QFontMetricsF metrics(font, painter.device());
    return QPointF(origin.x(), origin.y() - metrics.ascent());
}

} // namespace

void DrawStringAtBaseline(QPainter& painter, const QPointF& origin, const QString& text,
                          const QBrush& brush, const TGPStringFormat& format, const QFont& font) {
    DrawString(painter, text, font, brush, BaselineOrigin(painter, origin, font), format);
}

QRectF MeasureStringAtBaseline(QPainter& painter, const QPointF& origin, const QString& text,
                               const TGPStringFormat& format, const QFont& font) {
    return MeasureString(painter, text, font, BaselineOrigin(painter, origin, font), format);
}

qreal TextPixelHeight(const QPainter& painter, const QFont& font) {
    const qreal scale = std::sqrt(std::abs(painter.worldTransform().determinant()));
    const QPaintDevice* device = painter.device();
    const qreal px = font.pixelSize() > 0 ? font.pixelSize()
                     : device             ? font.pointSizeF() * device->logicalDpiY() / 72.0
                                          : font.pointSizeF();
    return px * scale;
}

void DrawTextLineMark(QPainter& painter, const QString& text, const QFont& font,
                      const QBrush& brush, const QRectF& layout, const TGPStringFormat& format) {
    if (text.isEmpty()) return;
    // The measures of the last font asked for: the marks of a frame all use one or two fonts.
    struct TMeasures {
        QFont Font;
        int Dpi = -1;
        qreal Digit = 0, Pitch = 0;
    };
    static TMeasures last;
    QPaintDevice* device = painter.device();
    const int dpi = device ? device->logicalDpiY() : 0;
    if (last.Dpi != dpi || !(last.Font == font)) {
        const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
        last.Font = font;
        last.Dpi = dpi;
        last.Digit = metrics.horizontalAdvance(QLatin1Char('0'));
        last.Pitch = metrics.lineSpacing();
    }
    const qreal w = std::min(layout.width(), last.Digit * text.size());
    const qreal h = last.Pitch;
    qreal left = layout.left(), top = layout.top();
    if (format.Alignment & Qt::AlignHCenter)
        left = layout.center().x() - w / 2;
    else if (format.Alignment & Qt::AlignRight)
        left = layout.right() - w;
    if (format.LineAlignment & Qt::AlignBottom)
        top = layout.bottom() - h;
    else if (format.LineAlignment & Qt::AlignVCenter)
        top = layout.center().y() - h / 2;
    QColor c = brush.color();
    c.setAlphaF(c.alphaF() * 0.5);
    painter.fillRect(QRectF(left, top + h * 0.25, w, h * 0.5), c);
}

void DrawRelationLine(QPainter& painter, const QPointF& from, const QPointF& to) {
    const QPen& pen = *GPRelationPen;
    const TGPArrowCap& cap = *GPRelationArrowCap;
    const qreal width = pen.widthF() > 0 ? pen.widthF() : 1.0;
    const QPointF delta = to - from;
    const qreal length = std::hypot(delta.x(), delta.y());
    // Only the pen and the brush change: they are put back, without saving the whole painter
    // state (a frame draws thousands of these).
    const QPen oldpen = painter.pen();
    const QBrush oldbrush = painter.brush();
    painter.setPen(pen);
    if (length <= 0) {
        painter.drawPoint(from);
        painter.setPen(oldpen);
        return;
    }
    const QPointF dir = delta / length;
    const QPointF normal(-dir.y(), dir.x());
    const qreal headLength = std::min(length, qreal(cap.Height) * width);
    const QPointF base = to - dir * headLength;
    painter.drawLine(from, base);
    const QPointF halfWidth = normal * (cap.Width * width / 2);
    const QPointF head[3] = {to, base + halfWidth, base - halfWidth};
    QPen outline = pen;
    outline.setCapStyle(Qt::FlatCap);
    outline.setWidthF(width / 2);
    painter.setPen(outline);
    painter.setBrush(cap.Filled ? QBrush(pen.color()) : Qt::NoBrush);
    painter.drawPolygon(head, 3);
    painter.setPen(oldpen);
    painter.setBrush(oldbrush);
}

} // namespace qv
