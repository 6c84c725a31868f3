#include "reports/layout/layout_engine.h"

#include "foundation/truetype_font_map.h"
#include "reports/tmf/complex_text.h"
#include "reports/tmf/tmf_hitmap.h"
#include "reports/report_progress.h"
#include "reports/tmf/tmf_painter_driver.h"
#include "reports/tmf/tmf_parser.h"
#include "reports/tmf/tmf_renderer.h"

#include <QColor>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTextLayout>
#include <QTransform>
#include <QXmlStreamReader>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace qv {

Q_LOGGING_CATEGORY(lcLayout, "qv.reports.layout")

namespace layout_detail {

// Elements whose content is a paragraph of its own.
bool IsBlockName(const QString& name) {
    static const QStringList names{QStringLiteral("BLOCK"), QStringLiteral("PARA"), QStringLiteral("H1"),
                                   QStringLiteral("H2"), QStringLiteral("H3"), QStringLiteral("HEADER"),
                                   QStringLiteral("FOOTER")};
    return names.contains(name);
}

QString NormalName(const QString& name) {
    QString n = name.toLower();
    n.replace(u'-', u'_');
    return n;
}

// The resolution the engine measures at: one pixel is one point.
QPaintDevice* MeasureDevice() {
    static QImage image = [] {
        QImage i(4, 4, QImage::Format_ARGB32_Premultiplied);
        i.setDotsPerMeterX(2835);
        i.setDotsPerMeterY(2835);
        return i;
    }();
    return &image;
}

int Milli(double pt) {
    const double v = std::clamp(pt * 1000.0, -2.0e9, 2.0e9);
    return static_cast<int>(std::lround(v));
}

// A page record: its opcode and its whole numbers, each after one space.
QString Record(QStringView opcode, std::initializer_list<int> numbers, qsizetype reserve = 0) {
    QString r;
    r.reserve(opcode.size() + 12 * static_cast<qsizetype>(numbers.size()) + reserve);
    r.append(opcode);
    char digits[12];
    for (const int n : numbers) {
        const auto end = std::to_chars(std::begin(digits), std::end(digits), n).ptr;
        r.append(u' ');
        r.append(QLatin1StringView(digits, end - digits));
    }
    return r;
}

// The same with a text that ends the record, after one more space.
QString Record(QStringView opcode, std::initializer_list<int> numbers, const QString& text) {
    QString r = Record(opcode, numbers, text.size() + 1);
    r.append(u' ');
    r.append(text);
    return r;
}

// "#RRGGBB", "GRAY000" (white) … "GRAY100" (black), or a colour name; invalid → fallback.
QColor ParseColor(const QString& text, const QColor& fallback) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return fallback;
    if (t.startsWith(u"GRAY", Qt::CaseInsensitive)) {
        static const QRegularExpression grey(QStringLiteral("^GRAY(\\d{1,3})$"), QRegularExpression::CaseInsensitiveOption);
        const auto m = grey.match(t);
        if (m.hasMatch()) {
            const int percent = std::min(100, m.captured(1).toInt());
            const int level = 255 - (percent * 255 + 50) / 100;
            return QColor(level, level, level);
        }
    }
    const QColor c = QColor::fromString(t);
    return c.isValid() ? c : fallback;
}

struct TStyle {
    QString Family = QStringLiteral("Arial");
    double Size = 10.0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    QColor Color = Qt::black;
};

enum class EPageFunc { None, Page, NextPage, Total };

struct TRun {
    QString Text;
    TStyle Style;
    EPageFunc Func = EPageFunc::None;
};

struct TPara {
    std::vector<TRun> Runs;
    QString Drawing; // the markup of a drawing standing in place of a paragraph (in areas)
    Qt::Alignment Align = Qt::AlignLeft;
    double SpaceBefore = 0;
    double SpaceAfter = 0;
};

// The numbers page functions are measured with: the page being laid out and, on the second
// pass of a report that shows its page count, that count (0 on the first pass).
struct TPageNumbers {
    int Page = 1;
    int Total = 0;
};
thread_local TPageNumbers gPageNumbers;

QString PageFuncText(EPageFunc f) {
    switch (f) {
    case EPageFunc::Page:
        return QString::number(gPageNumbers.Page);
    case EPageFunc::NextPage:
        return QString::number(gPageNumbers.Page + 1);
    case EPageFunc::Total:
        return gPageNumbers.Total > 0 ? QString::number(gPageNumbers.Total) : QStringLiteral("99");
    case EPageFunc::None:
        break;
    }
    return {};
}

struct TPiece {
    double X = 0;
    double Width = 0;
    QString Text;
    TStyle Style;
    EPageFunc Func = EPageFunc::None;
    // Complex-script text: shaped with the letters around it (Before, After) and drawn with
    // its leftmost glyph at X.
    bool Complex = false;
    QString Before;
    QString After;
};

struct TLine {
    double Top = 0; // from the paragraph's top
    double Ascent = 0;
    double Height = 0;
    std::vector<TPiece> Pieces;
};

// The face the font map gives; the page records name it with weight 700 or 400, which the page
// drivers draw as the same face.
QFont MeasureFont(const TStyle& s) {
    QFont f = TTruetypeFontMap::Instance().GetFontFace(MapTmfFontName(s.Family), s.Bold ? 700 : 400, s.Italic, s.Size);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

// Appends a number to a cache key as its exact bits.
void AppendBits(QString& key, double value) {
    quint64 bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i)
        key.append(QChar(static_cast<char16_t>(bits >> (16 * i))));
}

void AppendBits(QString& key, quint32 value) {
    key.append(QChar(static_cast<char16_t>(value)));
    key.append(QChar(static_cast<char16_t>(value >> 16)));
}

// Text measuring for one layout (both passes of a report that shows its page count). Breaking
// text into lines is the engine's hot path: a guest list breaks every cell of every row, most
// cells hold one line and many hold the same text, and the second pass breaks them all again.
// The lines of a paragraph depend only on its texts, their styles, its alignment and the width,
// so they are kept by those; the faces are made once per style.
class TTextMeasure {
public:
    // The paragraph broken into lines of the given width (points). The reference stays valid
    // for the measure's life.
    const std::vector<TLine>& Lines(const TPara& para, double width);
    const QFont& Font(const TStyle& s);
    // The line height of a style's face.
    double LineHeight(const TStyle& s);
    // The width of a text on one line in a style's face (points), measured as lines are broken.
    double TextWidth(const QString& text, const TStyle& s);

    // Beyond this many paragraphs the kept lines are dropped and kept anew.
    static constexpr size_t MaxKept = 200000;

private:
    struct TFace {
        QFont Font;
        double Ascent = 0;
        double Height = 0;
    };
    struct TKeyHash {
        size_t operator()(const QString& key) const noexcept { return qHash(key); }
    };
    // A paragraph's key keeps its hash: the table asks for it on every step along a bucket.
    struct TLinesKey {
        QString Text;
        size_t Hash = 0;
        bool operator==(const TLinesKey& other) const { return Hash == other.Hash && Text == other.Text; }
    };
    struct TLinesKeyHash {
        size_t operator()(const TLinesKey& key) const noexcept { return key.Hash; }
    };
    // A style as the kept lines tell styles apart: family, size, bold, italic, underline and
    // colour. Each is numbered once, so that a paragraph's key names its styles by number.
    struct TStyleEntry {
        TStyle Style;
        TFace* Face = nullptr;
    };
    std::unordered_map<QString, TFace, TKeyHash> FFaces;
    std::unordered_map<TLinesKey, std::vector<TLine>, TLinesKeyHash> FLines;
    std::unordered_map<QString, int, TKeyHash> FStyleIds;
    std::vector<TStyleEntry> FStyles;
    int FLastStyle = -1;
    QString FKey; // reused for each lookup

    int StyleId(const TStyle& s);
    TFace& Face(const TStyle& s) { return *FStyles[static_cast<size_t>(StyleId(s))].Face; }
    static void AppendStyle(QString& key, const TStyle& s);
    std::vector<TLine> Break(const TPara& para, double width);
};

void TTextMeasure::AppendStyle(QString& key, const TStyle& s) {
    key.append(QChar(static_cast<char16_t>(s.Family.size())));
    key.append(s.Family);
    AppendBits(key, s.Size);
    key.append(QChar(static_cast<char16_t>((s.Bold ? 1 : 0) | (s.Italic ? 2 : 0) | (s.Underline ? 4 : 0))));
}

// Whether two styles measure and draw alike: the kept lines tell colours apart by their value.
bool SameStyle(const TStyle& a, const TStyle& b) {
    return std::memcmp(&a.Size, &b.Size, sizeof a.Size) == 0 && a.Bold == b.Bold && a.Italic == b.Italic &&
           a.Underline == b.Underline && a.Color.rgba() == b.Color.rgba() && a.Family == b.Family;
}

int TTextMeasure::StyleId(const TStyle& s) {
    // Neighbouring cells and runs mostly share their style.
    if (FLastStyle >= 0 && SameStyle(FStyles[static_cast<size_t>(FLastStyle)].Style, s))
        return FLastStyle;
    QString key;
    AppendStyle(key, s);
    const qsizetype faceKeySize = key.size();
    AppendBits(key, static_cast<quint32>(s.Color.rgba()));
    auto it = FStyleIds.find(key);
    if (it == FStyleIds.end()) {
        key.truncate(faceKeySize);
        auto face = FFaces.find(key);
        if (face == FFaces.end()) {
            TFace made;
            made.Font = MeasureFont(s);
            const QFontMetricsF fm(made.Font, MeasureDevice());
            made.Ascent = fm.ascent();
            made.Height = fm.height();
            face = FFaces.emplace(key, std::move(made)).first;
        }
        AppendBits(key, static_cast<quint32>(s.Color.rgba()));
        FStyles.push_back(TStyleEntry{s, &face->second});
        it = FStyleIds.emplace(std::move(key), static_cast<int>(FStyles.size() - 1)).first;
    }
    FLastStyle = it->second;
    return FLastStyle;
}

const QFont& TTextMeasure::Font(const TStyle& s) { return Face(s).Font; }

double TTextMeasure::LineHeight(const TStyle& s) { return Face(s).Height; }

double TTextMeasure::TextWidth(const QString& text, const TStyle& s) {
    QTextLayout layout(text, Font(s), MeasureDevice());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    layout.endLayout();
    return line.isValid() ? line.naturalTextWidth() : 0;
}

const std::vector<TLine>& TTextMeasure::Lines(const TPara& para, double width) {
    // The key: each run's text (its length first), page function and style number, then the
    // alignment and the width. Truncated, not cleared: the buffer is kept for the next key.
    FKey.truncate(0);
    for (const TRun& run : para.Runs) {
        const QString t = run.Func == EPageFunc::None ? run.Text : PageFuncText(run.Func);
        AppendBits(FKey, static_cast<quint32>(t.size()));
        FKey.append(t);
        FKey.append(QChar(static_cast<char16_t>(run.Func)));
        AppendBits(FKey, static_cast<quint32>(StyleId(run.Style)));
    }
    AppendBits(FKey, static_cast<quint32>(para.Align));
    AppendBits(FKey, width);
    TLinesKey key{FKey, qHash(FKey)};
    auto it = FLines.find(key);
    if (it != FLines.end())
        return it->second;
    if (FLines.size() >= MaxKept)
        FLines.clear(); // callers keep no lines while they break another paragraph
    key.Text.detach(); // the kept key must not share the reused buffer
    return FLines.emplace(std::move(key), Break(para, width)).first->second;
}

// Whether text holds letters that the plain text records cannot place: right-to-left ones
// (their pieces run from right to left and must stay in that order) and ones whose forms
// depend on their neighbours (joining and Indic scripts), which a style change inside a word
// must not cut apart.
bool NeedsComplexText(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x0590)
            continue; // Latin, Greek, Cyrillic and the like: the bulk of every report
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[++i].unicode());
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
            return true;
        default:
            break;
        }
        const QChar::JoiningType joining = QChar::joiningType(c);
        if (joining == QChar::Joining_Dual || joining == QChar::Joining_Right || joining == QChar::Joining_Left ||
            joining == QChar::Joining_Causing)
            return true;
        const QChar::Script script = QChar::script(c);
        if ((script >= QChar::Script_Devanagari && script <= QChar::Script_Sinhala) || script == QChar::Script_Tibetan ||
            script == QChar::Script_Myanmar || script == QChar::Script_Khmer || script == QChar::Script_Mongolian)
            return true;
    }
    return false;
}

// The letters next to [from, to) within [lineStart, lineEnd) up to the nearest space on
// either side: what shaping needs to give the piece the forms it has inside its word.
constexpr qsizetype MaxComplexContext = 32;

QString ContextBefore(const QString& text, int lineStart, int from) {
    int s = from;
    while (s > lineStart && from - s < MaxComplexContext && !text.at(s - 1).isSpace())
        --s;
    return text.mid(s, from - s);
}

QString ContextAfter(const QString& text, int to, int lineEnd) {
    int e = to;
    while (e < lineEnd && e - to < MaxComplexContext && !text.at(e).isSpace())
        ++e;
    return text.mid(to, e - to);
}

// The pieces of one line that holds complex-script text. The line's runs are cut further where
// the direction changes, so that each piece runs one way; a piece stands where its glyphs stand
// in the line (its X is the left edge of its leftmost glyph: the line's cursor positions will
// not do, at the ends of a right-to-left stretch they are those of the stretch beside it), and
// right-to-left and joining pieces become complex text with the letters around them as their
// context.
void ComplexPieces(TTextMeasure& measure, const QTextLayout& layout, const QTextLine& line, const QString& text,
                   const TPara& para, const std::vector<int>& runStart, double shift, TLine& out) {
    const int ls = line.textStart();
    int le = ls + line.textLength();
    while (le > ls && (text.at(le - 1) == u' ' || text.at(le - 1) == QChar::LineSeparator))
        --le;
    constexpr double Visible = 0.01; // points: a narrower piece draws nothing
    // How the glyphs of [from, to) run: 1 right to left, 0 left to right, -1 no glyphs.
    const auto direction = [&line](int from, int to) {
        for (const QGlyphRun& g : line.glyphRuns(from, to - from))
            if (!g.glyphIndexes().isEmpty())
                return g.isRightToLeft() ? 1 : 0;
        return -1;
    };
    for (size_t ri = 0; ri < para.Runs.size(); ++ri) {
        const int rs = std::max(ls, runStart[ri]);
        const int re = std::min(le, ri + 1 < para.Runs.size() ? runStart[ri + 1] : static_cast<int>(text.size()));
        int i = rs;
        while (i < re) {
            // The clusters that run the same way as the first visible one.
            const int start = i;
            int rtl = -1;
            while (i < re) {
                const int next = std::clamp(layout.nextCursorPosition(i), i + 1, re);
                const int d = direction(i, next);
                if (d >= 0 && rtl >= 0 && d != rtl)
                    break;
                if (d >= 0)
                    rtl = d;
                i = next;
            }
            double lo = std::numeric_limits<double>::max();
            double hi = std::numeric_limits<double>::lowest();
            for (const QGlyphRun& g : line.glyphRuns(start, i - start)) {
                if (g.glyphIndexes().isEmpty())
                    continue;
                lo = std::min(lo, g.boundingRect().left());
                hi = std::max(hi, g.boundingRect().right());
            }
            if (hi - lo < Visible)
                continue; // nothing visible (a stray joiner)
            QString piece = text.mid(start, i - start);
            piece.replace(QChar::LineSeparator, u' ');
            if (piece.trimmed().isEmpty())
                continue;
            TPiece p{lo + std::max(0.0, shift), hi - lo, piece, para.Runs[ri].Style, para.Runs[ri].Func, false, {}, {}};
            if (para.Runs[ri].Func == EPageFunc::None && (rtl == 1 || NeedsComplexText(piece))) {
                p.Complex = true;
                p.Before = ContextBefore(text, ls, start);
                p.After = ContextAfter(text, i, le);
            }
            out.Pieces.push_back(std::move(p));
        }
    }
    // The line shapes each style on its own, so the letters of a word whose style changes inside
    // measure unjoined there; drawn, they are shaped with their context. Each complex piece
    // takes the width of its glyphs as drawn, and what stands right of it moves along.
    std::vector<TPiece*> visual;
    for (TPiece& p : out.Pieces)
        visual.push_back(&p);
    std::sort(visual.begin(), visual.end(), [](const TPiece* a, const TPiece* b) { return a->X < b->X; });
    double moved = 0;
    for (TPiece* p : visual) {
        p->X += moved;
        if (!p->Complex)
            continue;
        const double w = ComplexTextWidth(measure.Font(p->Style), p->Before, p->Text, p->After, MeasureDevice());
        if (w > 0) {
            moved += w - p->Width;
            p->Width = w;
        }
    }
    // A line set to the right or centred keeps its place for the width it has now.
    const double back = para.Align & Qt::AlignRight ? moved : para.Align & Qt::AlignHCenter ? moved / 2 : 0;
    for (TPiece& p : out.Pieces)
        p.X -= back;
}

// Breaks a paragraph into lines of the given width (points).
std::vector<TLine> TTextMeasure::Break(const TPara& para, double width) {
    std::vector<TLine> lines;
    if (para.Runs.empty())
        return lines;
    QString text;
    QList<QTextLayout::FormatRange> formats;
    std::vector<int> runStart;
    // A paragraph of one run is laid out in its own face and needs no format ranges.
    const bool oneRun = para.Runs.size() == 1;
    for (const TRun& run : para.Runs) {
        runStart.push_back(static_cast<int>(text.size()));
        const QString t = run.Func == EPageFunc::None ? run.Text : PageFuncText(run.Func);
        if (!oneRun) {
            QTextLayout::FormatRange r;
            r.start = static_cast<int>(text.size());
            r.length = static_cast<int>(t.size());
            r.format.setFont(Font(run.Style));
            formats.append(r);
        }
        text += t;
    }
    const TFace& base = Face(para.Runs.front().Style);
    const QFont& baseFont = base.Font;
    if (text.isEmpty()) {
        lines.push_back(TLine{0, base.Ascent, base.Height, {}});
        return lines;
    }
    QTextLayout layout(text, baseFont, MeasureDevice());
    if (!oneRun)
        layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    // The paragraph's direction follows its first strong letter; its alignment stays the one
    // the template asks for, on the page as seen (left is left in a right-to-left paragraph).
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    layout.setTextOption(option);
    const bool complex = NeedsComplexText(text);
    layout.beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1.0, width));
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    for (int li = 0; li < layout.lineCount(); ++li) {
        const QTextLine line = layout.lineAt(li);
        TLine out;
        out.Top = line.y();
        out.Ascent = line.ascent();
        out.Height = line.height();
        const int ls = line.textStart();
        const int le = ls + line.textLength();
        double shift = 0;
        if (para.Align & Qt::AlignRight)
            shift = width - line.naturalTextWidth();
        else if (para.Align & Qt::AlignHCenter)
            shift = (width - line.naturalTextWidth()) / 2;
        if (complex) { // every line: the paragraph's direction orders its Latin lines too
            ComplexPieces(*this, layout, line, text, para, runStart, shift, out);
            lines.push_back(std::move(out));
            continue;
        }
        for (size_t ri = 0; ri < para.Runs.size(); ++ri) {
            const int rs = std::max(ls, runStart[ri]);
            const int re = std::min(le, ri + 1 < para.Runs.size() ? runStart[ri + 1] : static_cast<int>(text.size()));
            if (rs >= re)
                continue;
            QString piece = text.mid(rs, re - rs);
            piece.replace(QChar::LineSeparator, u' ');
            while (piece.endsWith(u' ') && re == le)
                piece.chop(1);
            if (piece.trimmed().isEmpty())
                continue;
            const double x0 = line.cursorToX(rs);
            const double x1 = line.cursorToX(re);
            out.Pieces.push_back(TPiece{x0 + std::max(0.0, shift), x1 - x0, piece, para.Runs[ri].Style, para.Runs[ri].Func, false, {}, {}});
        }
        lines.push_back(std::move(out));
    }
    return lines;
}

// A heading breaks between its words only: a word wider than the width is cut and ends in an
// ellipsis ("Geburtsd…"), never carried on to the next line in pieces ("Geburtsdat" "um").
void KeepWordsWhole(TTextMeasure& measure, TPara& para, double width) {
    static const QString ellipsis(QChar(0x2026));
    for (TRun& run : para.Runs) {
        if (run.Func != EPageFunc::None || NeedsComplexText(run.Text))
            continue;
        QStringList words = run.Text.split(u' ');
        bool cut = false;
        for (QString& word : words) {
            if (word.size() < 2 || measure.TextWidth(word, run.Style) <= width)
                continue;
            qsizetype keep = word.size() - 1;
            while (keep > 1 && measure.TextWidth(word.left(keep) + ellipsis, run.Style) > width)
                --keep;
            // A letter and its second half of a surrogate pair stay together.
            if (keep > 0 && word.at(keep - 1).isHighSurrogate())
                --keep;
            word = word.left(keep) + ellipsis;
            cut = true;
        }
        if (cut)
            run.Text = words.join(u' ');
    }
}

struct TCellLayout {
    std::vector<TLine> Lines;
    double Height = 0;
    // The widths of the cell's left and right border (points); 0 leaves the side open.
    double BorderLeft = 0.5;
    double BorderRight = 0.5;
};

// A table row laid out: its cells, its height and its background.
struct TPlacedRow {
    std::vector<TCellLayout> Cells;
    double Height = 0;
    QColor Fill;
};

// Table rows laid out by the pass that counts the pages, kept for the pass that writes them:
// a row of plain text lays out the same in both. Each row is kept with the column widths and
// the row style it was laid out for, and found only for the same.
class TKeptRows {
public:
    const TPlacedRow* Find(const TLayoutNode* row, const std::vector<double>& widths, const TStyle& style) const;
    const TPlacedRow* Keep(const TLayoutNode* row, const std::vector<double>& widths, const TStyle& style,
                           TPlacedRow placed);
    // Whether a row's cells hold only text and the inline styles B, I, U and BR (also within
    // their paragraphs): no page function, drawing, table or page break, whose layout depends on
    // the page or writes records of its own.
    static bool PlainRow(const TLayoutNode& row);

private:
    struct TKept {
        std::vector<double> Widths;
        TStyle Style;
        TPlacedRow Row;
    };
    std::unordered_map<const TLayoutNode*, TKept> FRows;
};

const TPlacedRow* TKeptRows::Find(const TLayoutNode* row, const std::vector<double>& widths, const TStyle& style) const {
    const auto it = FRows.find(row);
    if (it == FRows.end() || it->second.Widths != widths || !SameStyle(it->second.Style, style))
        return nullptr;
    return &it->second.Row;
}

const TPlacedRow* TKeptRows::Keep(const TLayoutNode* row, const std::vector<double>& widths, const TStyle& style,
                                  TPlacedRow placed) {
    TKept& kept = FRows[row];
    kept = TKept{widths, style, std::move(placed)};
    return &kept.Row;
}

namespace {

bool PlainInline(const TLayoutNode& node) {
    switch (node.Kind) {
    case TLayoutNode::EKind::Text:
        return true;
    case TLayoutNode::EKind::Xml:
        return false;
    case TLayoutNode::EKind::Element:
        break;
    }
    if (node.Name != u"B" && node.Name != u"I" && node.Name != u"U" && node.Name != u"BR")
        return false;
    return std::all_of(node.Children.begin(), node.Children.end(), [](const auto& c) { return PlainInline(*c); });
}

} // namespace

bool TKeptRows::PlainRow(const TLayoutNode& row) {
    for (const auto& cell : row.Children) {
        if (cell->Kind != TLayoutNode::EKind::Element || cell->Name != u"CELL")
            continue;
        for (const auto& c : cell->Children) {
            const bool para = c->Kind == TLayoutNode::EKind::Element && IsBlockName(c->Name);
            if (para ? !std::all_of(c->Children.begin(), c->Children.end(), [](const auto& g) { return PlainInline(*g); })
                     : !PlainInline(*c))
                return false;
        }
    }
    return true;
}

class TLayouter {
public:
    // countOnly: the pass only counts the pages (the first of a report that shows its page
    // count) and writes no text or table records.
    // rows: where table rows are kept for another pass and found again (may be null).
    // records: the pages are kept as the page renderer's records instead of their text.
    explicit TLayouter(TTextMeasure& measure, bool countOnly = false, TKeptRows* rows = nullptr, bool records = false)
        : FMeasure(measure), FCountOnly(countOnly), FRows(rows), FRecords(records) {}
    // total: the page count a second pass knows; 0 on the first.
    void Run(const TLayoutNode& root, int total = 0);
    // The page description of the last run, as text or (made with records) as records; the
    // records stop short where one would not read back, error telling why.
    QStringList TakeText();
    std::vector<TTmfRecordPtr> TakeRecords(QString& error);
    // Whether the report shows its page count, and how many pages the pass gave.
    bool UsesTotal() const { return FUsesTotal; }
    int PageCount() const { return static_cast<int>(FPages.size()); }
    // Whether the report went on beyond TLayoutEngine::MaxPages pages.
    bool PagesCut() const { return FPageCapLogged; }

private:
    TTextMeasure& FMeasure;
    const bool FCountOnly;
    TKeptRows* const FRows;
    const bool FRecords;
    // Page geometry in points.
    double FPageW = 595.276;
    double FPageH = 841.89;
    double FMarginL = 56.693, FMarginR = 56.693, FMarginT = 56.693, FMarginB = 56.693;
    bool FGeometryFixed = false;

    // A page's records: their text, or the records themselves when the run hands them over.
    struct TPage {
        QStringList Lines;
        std::vector<TTmfRecordPtr> Records;
        qsizetype Size() const { return Lines.size() + static_cast<qsizetype>(Records.size()); }
    };
    std::vector<TPage> FPages;
    // Records handed over read back as their text would: a record that would not stops them.
    QString FReadError;
    TTmfRecordPtr FBlackStroke; // "LCg 0", shared by every table row
    bool FPageHasBody = false;
    bool FBreakPending = false;
    double FY = 0;
    int FDepth = 0;
    bool FPageCapLogged = false;
    int FCollecting = 0;
    bool FUsesTotal = false;
    std::vector<TPara>* FCollected = nullptr;

    TPara FPara;
    bool FParaOpen = false;
    std::vector<TPara> FHeader, FFooter;

    // Text state of the current page's records.
    QString FFontKey;
    TStyle FFontStyle; // the style the font record was last made for
    QColor FTextColor;

    double ContentWidth() const { return std::max(1.0, FPageW - FMarginL - FMarginR); }
    double Bottom() const { return FPageH - FMarginB - FFooterHeight; }
    double FFooterHeight = 0;
    TPage& Page() { return FPages.back(); }
    // Adds records to the current page: any record by its text, and the text and line records
    // that make up most of a page by their numbers.
    void Put(const QString& line);
    void Put(const QStringList& lines);
    void PutText(int x, int y, const QString& text);
    void PutLine(int x1, int y1, int x2, int y2, int width);
    void PutBlackStroke();

    void EnsurePage();
    void NewPage();
    void Flow(const TLayoutNode& node, const TStyle& style);
    void Inline(const TLayoutNode& node, const TStyle& style);
    void FlushPara();
    void PlaceLines(const std::vector<TLine>& lines, double left);
    void EmitLine(const TLine& line, double left, double top);
    void EmitPiece(const TPiece& p, double x, double baseline, int angle = 0);
    void Area(const TLayoutNode& node, const TStyle& style);
    void PageStyle(const TLayoutNode& node);
    void Table(const TLayoutNode& node, const TStyle& style);
    void Object(const TLayoutNode& node);
    // Where an area draws its drawings: its own coordinates (Width × Height, the next drawing
    // at Y) and how they map onto the page.
    struct TSvgFrame {
        QTransform Place;
        double Width = 0;
        double Height = 0;
        double Y = 0;
        Qt::Alignment Align = Qt::AlignLeft;
    };
    // Draws a drawing in the flow, or into an area's frame.
    void Svg(const QString& markup, TSvgFrame* frame = nullptr);
    void SvgPath(const QString& d, const QTransform& m, const QColor& fill);
    static TStyle BlockStyle(const TLayoutNode& node, TStyle style);
    TPara StartPara(const TLayoutNode& node) const;
    std::vector<TPara> CollectParas(const TLayoutNode& node, const TStyle& style);
};

TStyle TLayouter::BlockStyle(const TLayoutNode& node, TStyle style) {
    if (node.Name == u"H1") {
        style.Size = 18;
        style.Bold = true;
    } else if (node.Name == u"H2") {
        style.Size = 14;
        style.Bold = true;
    } else if (node.Name == u"H3") {
        style.Size = 12;
        style.Bold = true;
    }
    if (node.Attrs.empty())
        return style; // the bulk of a table's rows and cells
    const QString font = node.Attr(QStringLiteral("font"));
    if (!font.isEmpty())
        style.Family = font;
    const QString size = node.Attr(QStringLiteral("font_size"));
    if (!size.isEmpty()) {
        const double pt = TLayoutEngine::LengthToPt(size);
        if (pt > 0)
            style.Size = std::min(pt, 1000.0);
    }
    style.Color = ParseColor(node.Attr(QStringLiteral("font_color")), style.Color);
    // "bold", "normal" or a number: from 500 on the face is bold.
    const QString weight = node.Attr(QStringLiteral("font_weight")).trimmed().toLower();
    bool numeric = false;
    const int weightValue = weight.toInt(&numeric);
    if (weight == u"bold" || (numeric && weightValue >= TTruetypeFontMap::BoldWeight))
        style.Bold = true;
    else if (weight == u"normal" || numeric)
        style.Bold = false;
    const QString fstyle = node.Attr(QStringLiteral("font_style")).toLower();
    if (fstyle == u"italic")
        style.Italic = true;
    return style;
}

TPara TLayouter::StartPara(const TLayoutNode& node) const {
    TPara p;
    const bool heading = node.Name.size() == 2 && node.Name.startsWith(u'H');
    if (node.Attrs.empty()) {
        if (heading)
            p.SpaceBefore = 6;
        return p;
    }
    const QString align = node.Attr(QStringLiteral("align")).toLower();
    if (align == u"center")
        p.Align = Qt::AlignHCenter;
    else if (align == u"right")
        p.Align = Qt::AlignRight;
    const QString margin = node.Attr(QStringLiteral("margin"));
    const double m = TLayoutEngine::LengthToPt(margin);
    p.SpaceBefore = m;
    p.SpaceAfter = m;
    const QString top = node.Attr(QStringLiteral("margin_top"));
    if (!top.isEmpty())
        p.SpaceBefore = TLayoutEngine::LengthToPt(top);
    const QString bottom = node.Attr(QStringLiteral("margin_bottom"));
    if (!bottom.isEmpty())
        p.SpaceAfter = TLayoutEngine::LengthToPt(bottom);
    if (heading && margin.isEmpty() && top.isEmpty())
        p.SpaceBefore = 6;
    return p;
}

void TLayouter::EnsurePage() {
    // An explicit page break opens its page with the next content, so a report never ends on
    // an empty page.
    if (FPages.empty() || FBreakPending)
        NewPage();
    FBreakPending = false;
}

void TLayouter::NewPage() {
    if (static_cast<int>(FPages.size()) >= TLayoutEngine::MaxPages) {
        if (!FPageCapLogged)
            qCWarning(lcLayout) << "report longer than" << TLayoutEngine::MaxPages << "pages; the run is cut";
        FPageCapLogged = true;
        Page() = TPage();
        FY = FMarginT;
        FPageHasBody = false;
        return;
    }
    FGeometryFixed = true;
    // A page takes about as many records as the one before it.
    const qsizetype before = FPages.empty() ? 0 : FPages.back().Size();
    FPages.emplace_back();
    if (FRecords)
        FPages.back().Records.reserve(static_cast<size_t>(before));
    else
        FPages.back().Lines.reserve(before);
    gPageNumbers.Page = static_cast<int>(FPages.size());
    FPageHasBody = false;
    FFontKey.clear();
    FTextColor = QColor();
    FY = FMarginT;
    double y = FMarginT;
    for (const TPara& para : FHeader) {
        y += para.SpaceBefore;
        for (const TLine& line : FMeasure.Lines(para, ContentWidth())) {
            EmitLine(line, FMarginL, y);
            y += line.Height;
        }
        y += para.SpaceAfter;
    }
    FY = y;
    if (!FFooter.empty()) {
        double h = 0;
        std::vector<std::vector<TLine>> broken;
        for (const TPara& para : FFooter) {
            broken.push_back(FMeasure.Lines(para, ContentWidth()));
            h += para.SpaceBefore + para.SpaceAfter;
            for (const TLine& l : broken.back())
                h += l.Height;
        }
        FFooterHeight = h;
        double fy = FPageH - FMarginB - h;
        for (size_t i = 0; i < FFooter.size(); ++i) {
            fy += FFooter[i].SpaceBefore;
            for (const TLine& line : broken[i]) {
                EmitLine(line, FMarginL, fy);
                fy += line.Height;
            }
            fy += FFooter[i].SpaceAfter;
        }
    }
}

void TLayouter::EmitPiece(const TPiece& p, double x, double baseline, int angle) {
    if (FCountOnly)
        return;
    const TStyle& s = p.Style;
    // The font record is written only when the face changes; the record is made only when the
    // style differs from the one of the last record.
    const bool sameFace = !FFontKey.isEmpty() && s.Family == FFontStyle.Family && s.Italic == FFontStyle.Italic &&
                          s.Bold == FFontStyle.Bold && s.Size == FFontStyle.Size;
    if (!sameFace) {
        const QString key = QStringLiteral("F \"%1\" %2 %3 %4 Identity-H %5")
                                .arg(QString(s.Family).remove(u'"'))
                                .arg(s.Italic ? 1 : 0)
                                .arg(s.Bold ? 700 : 400)
                                .arg(std::max(1L, std::lround(s.Size)))
                                .arg(s.Size, 0, 'g', 6);
        if (key != FFontKey) {
            Put(key);
            FFontKey = key;
        }
        FFontStyle = s;
    }
    if (s.Color != FTextColor) {
        Put(Record(u"TCr", {s.Color.red(), s.Color.green(), s.Color.blue()}));
        FTextColor = s.Color;
    }
    QString text = p.Text;
    switch (p.Func) {
    case EPageFunc::Page:
        text = QString::number(FPages.size());
        break;
    case EPageFunc::NextPage:
        text = QString::number(FPages.size() + 1);
        break;
    case EPageFunc::Total:
        text = QStringLiteral("\x01#t\x01");
        break;
    case EPageFunc::None:
        break;
    }
    if (p.Complex) {
        // Bit 0 of the flags: shape with the context the "CTC" records give.
        if (!p.Before.isEmpty())
            Put(QStringLiteral("CTC 0 ") + p.Before);
        if (!p.After.isEmpty())
            Put(QStringLiteral("CTC 1 ") + p.After);
        if (angle != 0) {
            Put(QStringLiteral("RCT %1 %2 1 %3 %4").arg(Milli(x)).arg(Milli(baseline)).arg(angle).arg(text));
            return;
        }
        Put(QStringLiteral("CT %1 %2 1 %3").arg(Milli(x)).arg(Milli(baseline)).arg(text));
    } else if (angle != 0) {
        Put(QStringLiteral("RT %1 %2 %3 %4").arg(Milli(x)).arg(Milli(baseline)).arg(angle).arg(text));
        return;
    } else {
        PutText(Milli(x), Milli(baseline), text);
    }
    if (s.Underline) {
        const double y = baseline + std::max(0.5, s.Size / 10.0);
        Put(Record(u"LCr", {s.Color.red(), s.Color.green(), s.Color.blue()}));
        Put(Record(u"DL", {Milli(x), Milli(y), Milli(x + p.Width), Milli(y), Milli(std::max(0.5, s.Size / 15.0))}));
    }
}

void TLayouter::EmitLine(const TLine& line, double left, double top) {
    for (const TPiece& p : line.Pieces)
        EmitPiece(p, left + p.X, top + line.Ascent);
}

void TLayouter::PlaceLines(const std::vector<TLine>& lines, double left) {
    for (const TLine& line : lines) {
        EnsurePage();
        if (FPageHasBody && FY + line.Height > Bottom())
            NewPage();
        EmitLine(line, left, FY);
        FY += line.Height;
        FPageHasBody = true;
    }
}

void TLayouter::FlushPara() {
    if (!FParaOpen)
        return;
    FParaOpen = false;
    TPara para = std::move(FPara);
    FPara = TPara();
    bool any = false;
    for (const TRun& r : para.Runs)
        any = any || r.Func != EPageFunc::None || !r.Text.trimmed().isEmpty();
    if (!any)
        return;
    EnsurePage();
    if (FPageHasBody)
        FY += para.SpaceBefore;
    // A copy: placing the lines can start a page, whose header and footer are broken too.
    const std::vector<TLine> lines = FMeasure.Lines(para, ContentWidth());
    PlaceLines(lines, FMarginL);
    FY += para.SpaceAfter;
}

void TLayouter::Inline(const TLayoutNode& node, const TStyle& style) {
    if (!FParaOpen) {
        FParaOpen = true;
        FPara = TPara();
    }
    switch (node.Kind) {
    case TLayoutNode::EKind::Text: {
        QString t = node.Text;
        t.replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
        FPara.Runs.push_back(TRun{t, style, EPageFunc::None});
        return;
    }
    case TLayoutNode::EKind::Xml:
        // Drawings (the SVG subset) stand between the paragraphs; inside table cells, headers
        // and footers they are not drawn.
        if (FCollecting == 0) {
            TPara outer = FPara;
            FlushPara();
            Svg(node.Text);
            FParaOpen = true;
            FPara = std::move(outer);
            FPara.Runs.clear();
        } else if (FCollected != nullptr) {
            // Collected for an area: the drawing keeps its place between the paragraphs.
            TPara outer = FPara;
            FCollected->push_back(std::move(FPara));
            TPara drawing;
            drawing.Drawing = node.Text;
            FCollected->push_back(std::move(drawing));
            FPara = std::move(outer);
            FPara.Runs.clear();
        }
        return;
    case TLayoutNode::EKind::Element:
        break;
    }
    TStyle s = style;
    if (node.Name == u"B")
        s.Bold = true;
    else if (node.Name == u"I")
        s.Italic = true;
    else if (node.Name == u"U")
        s.Underline = true;
    else if (node.Name == u"BR") {
        FPara.Runs.push_back(TRun{QString(QChar::LineSeparator), style, EPageFunc::None});
        return;
    } else if (node.Name == u"PAGEFUNC") {
        const QString type = node.Attr(QStringLiteral("type")).trimmed();
        EPageFunc f = EPageFunc::Page;
        if (type == u"#+")
            f = EPageFunc::NextPage;
        else if (type == u"#t") {
            f = EPageFunc::Total;
            FUsesTotal = true;
        }
        FPara.Runs.push_back(TRun{QString(), style, f});
        return;
    }
    ++FDepth;
    for (const auto& child : node.Children) {
        if (child->Kind == TLayoutNode::EKind::Element &&
            (IsBlockName(child->Name) || child->Name == u"TABLE" || child->Name == u"PAGEBREAK"))
            Flow(*child, s);
        else
            Inline(*child, s);
    }
    --FDepth;
}

std::vector<TPara> TLayouter::CollectParas(const TLayoutNode& node, const TStyle& style) {
    std::vector<TPara> paras;
    ++FCollecting;
    std::vector<TPara>* const collectedBefore = FCollected;
    FCollected = &paras;
    const bool wasOpen = FParaOpen;
    TPara saved = std::move(FPara);
    FParaOpen = true;
    FPara = StartPara(node);
    const TStyle s = BlockStyle(node, style);
    for (const auto& child : node.Children) {
        if (child->Kind == TLayoutNode::EKind::Element && IsBlockName(child->Name)) {
            paras.push_back(std::move(FPara));
            FPara = StartPara(*child);
            const TStyle cs = BlockStyle(*child, s);
            for (const auto& grandchild : child->Children)
                Inline(*grandchild, cs);
            paras.push_back(std::move(FPara));
            FPara = TPara();
        } else {
            Inline(*child, s);
        }
    }
    paras.push_back(std::move(FPara));
    FPara = std::move(saved);
    FParaOpen = wasOpen;
    --FCollecting;
    FCollected = collectedBefore;
    std::erase_if(paras, [](const TPara& p) { return p.Runs.empty() && p.Drawing.isEmpty(); });
    return paras;
}

void TLayouter::PageStyle(const TLayoutNode& node) {
    auto set = [&](const char* name, double& target) {
        const QString v = node.Attr(QString::fromLatin1(name));
        if (!v.isEmpty())
            target = TLayoutEngine::LengthToPt(v);
    };
    if (!FGeometryFixed) {
        set("page_width", FPageW);
        set("page_height", FPageH);
        FPageW = std::max(FPageW, 10.0);
        FPageH = std::max(FPageH, 10.0);
    }
    set("body_margin_left", FMarginL);
    set("body_margin_right", FMarginR);
    set("body_margin_top", FMarginT);
    set("body_margin_bottom", FMarginB);
    // Margins that leave no room are shrunk so a line still fits.
    if (FMarginL + FMarginR > FPageW - 10) {
        FMarginL = FMarginR = 0;
        qCWarning(lcLayout) << "page margins wider than the page; ignored";
    }
    if (FMarginT + FMarginB > FPageH - 20) {
        FMarginT = FMarginB = 0;
        qCWarning(lcLayout) << "page margins higher than the page; ignored";
    }
}

void TLayouter::Object(const TLayoutNode& node) {
    // A plan picture: OBJECT_ID with a WIDTH and the aspect ASPECT_X : ASPECT_Y.
    const QString id = node.Attr(QStringLiteral("object_id")).trimmed();
    double w = TLayoutEngine::LengthToPt(node.Attr(QStringLiteral("width")));
    if (w <= 0 || w > ContentWidth())
        w = ContentWidth();
    const double ax = node.Attr(QStringLiteral("aspect_x")).toDouble();
    const double ay = node.Attr(QStringLiteral("aspect_y")).toDouble();
    double h = ax > 0 && ay > 0 ? w * ay / ax : w * 0.75;
    const double maxH = Bottom() - FMarginT;
    if (h > maxH) {
        w *= maxH / h;
        h = maxH;
    }
    EnsurePage();
    if (FPageHasBody && FY + h > Bottom())
        NewPage();
    // The record's id is one token: blanks between view options become "|", which reads the same.
    QString token = id;
    token.replace(u' ', u'|');
    Put(QStringLiteral("EO %1 %2 %3 %4 %5").arg(Milli(FMarginL)).arg(Milli(FY)).arg(Milli(w)).arg(Milli(h)).arg(token));
    FY += h;
    FPageHasBody = true;
}

// The SVG subset of drawings (codes and card pictures): svg with width, height and viewBox; g
// with transform (translate, rotate, scale, matrix); rect; path (M L H V C Z, absolute and
// relative); image with an "EXT:" picture. Other elements are skipped; broken markup draws
// what was read before the fault.
void TLayouter::Svg(const QString& markup, TSvgFrame* frame) {
    QXmlStreamReader xml(markup);
    std::vector<QTransform> stack;
    std::vector<QColor> fills;
    bool placed = false;
    double height = 0;
    int elements = 0;
    auto attr = [&](const char* name) { return xml.attributes().value(QLatin1String(name)).toString(); };
    auto num = [&](const char* name) { return TLayoutEngine::LengthToPt(attr(name)); };
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            const auto name = xml.name();
            if ((name == u"g" || name == u"svg") && !stack.empty()) {
                stack.pop_back();
                fills.pop_back();
                if (stack.empty()) {
                    if (frame != nullptr) {
                        frame->Y += height;
                    } else {
                        FY += height;
                        FPageHasBody = true;
                    }
                    placed = false;
                }
            }
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        if (++elements > TLayoutEngine::MaxSvgElements) {
            qCWarning(lcLayout) << "drawing with more than" << TLayoutEngine::MaxSvgElements << "elements; the rest is skipped";
            break;
        }
        const auto name = xml.name();
        if (name == u"svg") {
            if (stack.empty()) {
                double w = num("width");
                double h = num("height");
                const QStringList vb = attr("viewBox").split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
                double vw = vb.size() == 4 ? vb[2].toDouble() : w;
                double vh = vb.size() == 4 ? vb[3].toDouble() : h;
                if (w <= 0)
                    w = vw > 0 ? vw : 100;
                if (h <= 0)
                    h = vh > 0 ? vh : w;
                const double availW = frame != nullptr ? frame->Width : ContentWidth();
                const double availH = frame != nullptr ? frame->Height - frame->Y : Bottom() - FMarginT;
                if (frame != nullptr && availH < 1)
                    break; // the area is full
                const double scale = std::min(1.0, std::min(availW / w, availH / h));
                w *= scale;
                h *= scale;
                QTransform m;
                if (frame != nullptr) {
                    const double x = frame->Align & Qt::AlignHCenter ? (availW - w) / 2
                                     : frame->Align & Qt::AlignRight ? availW - w
                                                                     : 0;
                    m.translate(x, frame->Y);
                } else {
                    EnsurePage();
                    if (FPageHasBody && FY + h > Bottom())
                        NewPage();
                    m.translate(FMarginL, FY);
                }
                if (vw > 0 && vh > 0)
                    m.scale(w / vw, h / vh);
                if (vb.size() == 4)
                    m.translate(-vb[0].toDouble(), -vb[1].toDouble());
                if (frame != nullptr)
                    m = m * frame->Place;
                stack.push_back(m);
                fills.push_back(Qt::black);
                height = h;
                placed = true;
            } else {
                stack.push_back(stack.back());
                fills.push_back(fills.back());
            }
            continue;
        }
        if (!placed)
            continue;
        const QColor fill = ParseColor(attr("fill"), fills.back());
        if (name == u"g") {
            QTransform local;
            static const QRegularExpression fn(QStringLiteral("(translate|rotate|scale|matrix)\\s*\\(([^)]*)\\)"));
            auto it = fn.globalMatch(attr("transform"));
            QTransform t;
            while (it.hasNext()) {
                const auto m = it.next();
                QList<double> a;
                for (const QString& v : m.captured(2).split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts))
                    a.append(v.toDouble());
                QTransform step;
                const QString f = m.captured(1);
                if (f == u"translate" && !a.isEmpty())
                    step.translate(a[0], a.size() > 1 ? a[1] : 0);
                else if (f == u"scale" && !a.isEmpty())
                    step.scale(a[0], a.size() > 1 ? a[1] : a[0]);
                else if (f == u"rotate" && !a.isEmpty()) {
                    if (a.size() >= 3)
                        step.translate(a[1], a[2]).rotate(a[0]).translate(-a[1], -a[2]);
                    else
                        step.rotate(a[0]);
                } else if (f == u"matrix" && a.size() == 6)
                    step = QTransform(a[0], a[1], a[2], a[3], a[4], a[5]);
                t = step * t;
            }
            stack.push_back(t * stack.back());
            fills.push_back(fill);
        } else if (name == u"rect") {
            const double x = attr("x").toDouble(), y = attr("y").toDouble();
            const double w = attr("width").toDouble(), h = attr("height").toDouble();
            if (w > 0 && h > 0 && attr("fill") != u"none")
                SvgPath(QStringLiteral("M%1 %2h%3v%4h%5Z").arg(x).arg(y).arg(w).arg(h).arg(-w), stack.back(), fill);
        } else if (name == u"path") {
            if (attr("fill") != u"none")
                SvgPath(attr("d"), stack.back(), fill);
        } else if (name == u"image") {
            QString href = attr("href");
            if (href.isEmpty())
                href = xml.attributes().value(QStringLiteral("http://www.w3.org/1999/xlink"), QStringLiteral("href")).toString();
            const QRectF local(attr("x").toDouble(), attr("y").toDouble(), attr("width").toDouble(), attr("height").toDouble());
            const QTransform& m = stack.back();
            // A turned picture is drawn through the picture transform ("TM"), which the page
            // drivers apply to pictures only; it is reset right after.
            const bool turned = std::abs(m.m12()) > 1e-9 || std::abs(m.m21()) > 1e-9 || m.m11() < 0 || m.m22() < 0;
            const QRectF r = turned ? local : m.mapRect(local);
            if (href.startsWith(QLatin1String("EXT:")) && r.width() > 0 && r.height() > 0) {
                if (turned)
                    Put(QStringLiteral("TM %1 %2 %3 %4 %5 %6")
                                      .arg(m.m11() / 1000, 0, 'g', 12).arg(m.m12() / 1000, 0, 'g', 12)
                                      .arg(m.m21() / 1000, 0, 'g', 12).arg(m.m22() / 1000, 0, 'g', 12)
                                      .arg(m.dx(), 0, 'g', 12).arg(m.dy(), 0, 'g', 12));
                Put(QStringLiteral("DB %1 %2 %3 %4 0 0 \"system\" \"\" \"%5\"")
                                  .arg(Milli(r.x())).arg(Milli(r.y())).arg(Milli(r.width())).arg(Milli(r.height()))
                                  .arg(QString(href).remove(u'"')));
                if (turned)
                    Put(QStringLiteral("TM 0.001 0 0 0.001 0 0"));
            }
        }
    }
    if (xml.hasError())
        qCWarning(lcLayout) << "broken drawing markup:" << xml.errorString();
    if (placed) {
        if (frame != nullptr) {
            frame->Y += height;
        } else {
            FY += height;
            FPageHasBody = true;
        }
    }
}

namespace {

// The items of a path's data, in order: a command letter (M, L, H, V, C, Z in either case) or a
// number ("-1", "+.5", "2.", "1e-3"); everything else between them (spaces, commas, other
// letters) is passed over. A long path (a QR code is hundreds of squares) is read without a
// regular expression.
class TPathTokens {
public:
    explicit TPathTokens(const QString& d) : FData(d.constData()), FSize(d.size()) {}

    bool Next(QStringView& token) {
        while (FPos < FSize) {
            const qsizetype start = FPos;
            const char16_t c = FData[FPos].unicode();
            if (IsCommand(c)) {
                ++FPos;
                token = QStringView(FData + start, 1);
                return true;
            }
            if (const qsizetype end = NumberEnd(start); end > start) {
                FPos = end;
                token = QStringView(FData + start, end - start);
                return true;
            }
            ++FPos;
        }
        return false;
    }

private:
    static bool IsCommand(char16_t c) {
        switch (c) {
        case u'M': case u'm': case u'L': case u'l': case u'H': case u'h':
        case u'V': case u'v': case u'C': case u'c': case u'Z': case u'z':
            return true;
        default:
            return false;
        }
    }
    bool Digit(qsizetype i) const { return i < FSize && FData[i].unicode() >= u'0' && FData[i].unicode() <= u'9'; }
    qsizetype Digits(qsizetype i) const {
        while (Digit(i)) ++i;
        return i;
    }
    // Where the number that starts at i ends; i when none starts there.
    qsizetype NumberEnd(qsizetype i) const {
        qsizetype p = i;
        if (p < FSize && (FData[p] == u'-' || FData[p] == u'+')) ++p;
        qsizetype end;
        if (Digit(p)) {
            end = Digits(p);
            if (end < FSize && FData[end] == u'.') end = Digits(end + 1);
        } else if (p < FSize && FData[p] == u'.' && Digit(p + 1)) {
            end = Digits(p + 1);
        } else {
            return i;
        }
        if (end < FSize && (FData[end] == u'e' || FData[end] == u'E')) {
            qsizetype e = end + 1;
            if (e < FSize && (FData[e] == u'-' || FData[e] == u'+')) ++e;
            if (Digit(e)) end = Digits(e);
        }
        return end;
    }

    const QChar* FData;
    qsizetype FSize;
    qsizetype FPos = 0;
};

} // namespace

void TLayouter::SvgPath(const QString& d, const QTransform& m, const QColor& fill) {
    QStringList out;
    QPointF cur, start;
    QChar cmd;
    std::vector<double> args;
    int commands = 0;
    auto put = [&](const char* op, std::initializer_list<QPointF> pts) {
        QString line = QLatin1String(op);
        for (const QPointF& p : pts) {
            const QPointF q = m.map(p);
            line += QStringLiteral(" %1 %2").arg(Milli(q.x())).arg(Milli(q.y()));
        }
        out.append(line);
    };
    auto need = [](QChar c) {
        switch (c.toUpper().unicode()) {
        case 'M': case 'L': return 2;
        case 'H': case 'V': return 1;
        case 'C': return 6;
        default: return 0;
        }
    };
    auto apply = [&]() {
        const bool rel = cmd.isLower();
        const QPointF base = rel ? cur : QPointF();
        switch (cmd.toUpper().unicode()) {
        case 'M':
            cur = base + QPointF(args[0], args[1]);
            start = cur;
            put("DPm", {cur});
            cmd = rel ? QChar(u'l') : QChar(u'L'); // further pairs are lines
            break;
        case 'L':
            cur = base + QPointF(args[0], args[1]);
            put("DPl", {cur});
            break;
        case 'H':
            cur.setX(rel ? cur.x() + args[0] : args[0]);
            put("DPl", {cur});
            break;
        case 'V':
            cur.setY(rel ? cur.y() + args[0] : args[0]);
            put("DPl", {cur});
            break;
        case 'C': {
            const QPointF c1 = base + QPointF(args[0], args[1]), c2 = base + QPointF(args[2], args[3]);
            cur = base + QPointF(args[4], args[5]);
            put("DPc", {c1, c2, cur});
            break;
        }
        default:
            break;
        }
        args.clear();
    };
    TPathTokens tokens(d);
    QStringView t;
    while (tokens.Next(t)) {
        if (++commands > TLayoutEngine::MaxPathCommands) {
            qCWarning(lcLayout) << "path with more than" << TLayoutEngine::MaxPathCommands << "items; the rest is skipped";
            break;
        }
        if (t.size() == 1 && t[0].isLetter()) {
            args.clear();
            cmd = t[0];
            if (cmd.toUpper() == u'Z') {
                out.append(QStringLiteral("DPz"));
                cur = start;
            }
            continue;
        }
        if (cmd.isNull() || need(cmd) == 0)
            continue;
        args.push_back(t.toDouble());
        if (static_cast<int>(args.size()) == need(cmd))
            apply();
    }
    if (out.isEmpty())
        return;
    Put(QStringLiteral("FCr %1 %2 %3").arg(fill.red()).arg(fill.green()).arg(fill.blue()));
    Put(QStringLiteral("DPb"));
    Put(out);
    Put(QStringLiteral("DPf 1 0 0 0 0 0 400"));
}

// An absolutely placed area (left, top, width, height from the page's corner; border; align;
// orientation in degrees counter-clockwise, turned about the area's centre). It takes no room
// in the flow. Lines that do not fit its height are not drawn.
void TLayouter::Area(const TLayoutNode& node, const TStyle& style) {
    FlushPara();
    EnsurePage();
    const double left = TLayoutEngine::LengthToPt(node.Attr(QStringLiteral("left")));
    const double top = TLayoutEngine::LengthToPt(node.Attr(QStringLiteral("top")));
    const double w = TLayoutEngine::LengthToPt(node.Attr(QStringLiteral("width")));
    const double h = TLayoutEngine::LengthToPt(node.Attr(QStringLiteral("height")));
    if (w <= 0 || h <= 0)
        return;
    // The page holds something now: a page break after the area starts a new page.
    FPageHasBody = true;
    int angle = static_cast<int>(std::lround(std::fmod(node.Attr(QStringLiteral("orientation")).toDouble(), 360.0)));
    if (angle < 0)
        angle += 360;
    // "border" draws black; "border_width" with "border_color" (place-card cells) in its colour.
    double border = TLayoutEngine::LengthToPt(node.Attr(QStringLiteral("border")));
    QColor borderColor = Qt::black;
    if (border <= 0) {
        border = TLayoutEngine::LengthToPt(node.Attr(QStringLiteral("border_width")));
        borderColor = ParseColor(node.Attr(QStringLiteral("border_color")), Qt::black);
    }
    if (border > 0) {
        if (borderColor == Qt::black)
            Put(QStringLiteral("LCg 0"));
        else
            Put(Record(u"LCr", {borderColor.red(), borderColor.green(), borderColor.blue()}));
        Put(Record(u"DR", {Milli(left), Milli(top), Milli(w), Milli(h), Milli(border)}));
    }
    // Turned about its centre, the area's box stays where left, top, width and height put it;
    // with rotate-about "anchor" (place-card templates) the box of width by height turns about
    // its top-left corner.
    const bool aboutAnchor = node.Attr(QStringLiteral("rotate_about")).compare(u"anchor", Qt::CaseInsensitive) == 0;
    const bool turned = !aboutAnchor && (angle == 90 || angle == 270);
    const double lw = turned ? h : w;
    const double lh = turned ? w : h;
    QTransform m;
    if (aboutAnchor) {
        m.translate(left, top);
        m.rotate(-angle);
    } else {
        m.translate(left + w / 2, top + h / 2);
        m.rotate(-angle);
        m.translate(-lw / 2, -lh / 2);
    }
    const TStyle s = BlockStyle(node, style);
    std::vector<TPara> paras = CollectParas(node, s);
    const QString align = node.Attr(QStringLiteral("align")).toLower();
    TSvgFrame frame{m, lw, lh, 0,
                    align == u"center" ? Qt::AlignHCenter : align == u"right" ? Qt::AlignRight : Qt::AlignLeft};
    double& y = frame.Y;
    for (TPara& para : paras) {
        if (!para.Drawing.isEmpty()) {
            Svg(para.Drawing, &frame);
            continue;
        }
        if (!align.isEmpty())
            para.Align = align == u"center" ? Qt::AlignHCenter : align == u"right" ? Qt::AlignRight : Qt::AlignLeft;
        y += para.SpaceBefore;
        for (const TLine& line : FMeasure.Lines(para, lw)) {
            if (y + line.Height > lh + 0.01)
                return;
            for (const TPiece& p : line.Pieces) {
                const QPointF at = m.map(QPointF(p.X, y + line.Ascent));
                EmitPiece(p, at.x(), at.y(), angle);
            }
            y += line.Height;
        }
        y += para.SpaceAfter;
    }
}

void TLayouter::Table(const TLayoutNode& node, const TStyle& style) {
    FlushPara();
    TStyle rowStyle = style;
    std::vector<double> widths;
    std::vector<Qt::Alignment> aligns;
    bool capLogged = false;
    auto addColumn = [&](const TLayoutNode& col) {
        if (static_cast<int>(widths.size()) >= TLayoutEngine::MaxTableColumns) {
            if (!capLogged)
                qCWarning(lcLayout) << "table with more than" << TLayoutEngine::MaxTableColumns << "columns; the rest is skipped";
            capLogged = true;
            return;
        }
        // "width", else the template's "column-width" (columns a grouped count adds have only that).
        QString width = col.Attr(QStringLiteral("width"));
        if (width.isEmpty())
            width = col.Attr(QStringLiteral("column_width"));
        widths.push_back(TLayoutEngine::LengthToPt(width));
        const QString a = col.Attr(QStringLiteral("align")).toLower();
        aligns.push_back(a == u"center" ? Qt::AlignHCenter : a == u"right" ? Qt::AlignRight : Qt::AlignLeft);
    };
    struct TRowRef {
        const TLayoutNode* Node;
        bool Header;
    };
    std::vector<TRowRef> rows;
    for (const auto& child : node.Children) {
        if (child->Kind != TLayoutNode::EKind::Element)
            continue;
        if (child->Name == u"ROWFORMAT") {
            rowStyle = BlockStyle(*child, style);
            for (const auto& c : child->Children)
                if (c->Kind == TLayoutNode::EKind::Element && c->Name == u"COLUMN")
                    addColumn(*c);
        } else if (child->Name == u"COLUMN") {
            addColumn(*child);
        } else if (child->Name == u"TABLE_HEADER") {
            rows.push_back({child.get(), true});
        } else if (child->Name == u"TABLE_ROW") {
            rows.push_back({child.get(), false});
        }
    }
    size_t columns = widths.size();
    for (const TRowRef& r : rows) {
        size_t cells = 0;
        for (const auto& c : r.Node->Children)
            cells += c->Kind == TLayoutNode::EKind::Element && c->Name == u"CELL";
        columns = std::max(columns, std::min<size_t>(cells, TLayoutEngine::MaxTableColumns));
    }
    if (columns == 0)
        return;
    widths.resize(columns, 0);
    aligns.resize(columns, Qt::AlignLeft);
    // Columns without a width share what is left; too wide tables are scaled to the page.
    const double avail = ContentWidth();
    double fixed = 0;
    int open = 0;
    for (double w : widths) {
        fixed += w;
        open += w <= 0;
    }
    if (open > 0) {
        const double each = std::max(avail * 0.02, (avail - fixed) / open);
        for (double& w : widths)
            if (w <= 0)
                w = each;
    }
    double total = 0;
    for (double w : widths)
        total += w;
    if (total > avail)
        for (double& w : widths)
            w *= avail / total;

    const double pad = 2.0;
    auto layoutRow = [&](const TLayoutNode& row, bool header) {
        std::vector<TCellLayout> cells(columns);
        TStyle rs = BlockStyle(row, rowStyle);
        if (header)
            rs.Bold = true;
        size_t i = 0;
        for (const auto& c : row.Children) {
            if (c->Kind != TLayoutNode::EKind::Element || c->Name != u"CELL")
                continue;
            if (i >= columns)
                break;
            const TStyle cs = BlockStyle(*c, rs);
            std::vector<TPara> paras = CollectParas(*c, cs);
            const QString a = c->Attr(QStringLiteral("align")).toLower();
            for (TPara& p : paras) {
                p.Align = a == u"center" ? Qt::AlignHCenter : a == u"right" ? Qt::AlignRight : a == u"left" ? Qt::AlignLeft : aligns[i];
                p.SpaceBefore = p.SpaceAfter = 0;
                if (header)
                    KeepWordsWhole(FMeasure, p, widths[i] - 2 * pad);
            }
            double y = 0;
            for (const TPara& p : paras)
                for (TLine l : FMeasure.Lines(p, widths[i] - 2 * pad)) {
                    l.Top = y;
                    y += l.Height;
                    cells[i].Lines.push_back(std::move(l));
                }
            cells[i].Height = y;
            for (auto [name, width] : {std::pair{"border_width_left", &cells[i].BorderLeft},
                                       std::pair{"border_width_right", &cells[i].BorderRight}}) {
                const QString v = c->Attr(QString::fromLatin1(name));
                if (!v.isEmpty())
                    *width = std::min(TLayoutEngine::LengthToPt(v), 10.0);
            }
            ++i;
        }
        return cells;
    };
    auto rowHeight = [&](const std::vector<TCellLayout>& cells) {
        double h = FMeasure.LineHeight(rowStyle);
        for (const auto& c : cells)
            h = std::max(h, c.Height);
        return h + 2 * pad;
    };
    using TPlaced = TPlacedRow;
    std::vector<TPlaced> headers;
    auto drawRow = [&](const TPlaced& row) {
        double x = FMarginL;
        if (row.Fill.isValid() && !FCountOnly) {
            Put(Record(u"FCr", {row.Fill.red(), row.Fill.green(), row.Fill.blue()}));
            Put(Record(u"FR", {Milli(FMarginL), Milli(FY), Milli(total > avail ? avail : total), Milli(row.Height)}));
        }
        // Rules above and below the row; between two cells a rule where neither leaves its side
        // open (grouped counts open theirs).
        if (!FCountOnly) {
            PutBlackStroke();
            const double right = FMarginL + std::min(total, avail);
            for (const double y : {FY, FY + row.Height})
                PutLine(Milli(FMarginL), Milli(y), Milli(right), Milli(y), 500);
        }
        for (size_t e = 0; e <= columns; ++e) {
            const double w = e == 0         ? row.Cells[0].BorderLeft
                             : e == columns ? row.Cells[columns - 1].BorderRight
                                            : std::min(row.Cells[e - 1].BorderRight, row.Cells[e].BorderLeft);
            if (w > 0 && !FCountOnly)
                PutLine(Milli(x), Milli(FY), Milli(x), Milli(FY + row.Height), Milli(w));
            if (e < columns) {
                for (const TLine& l : row.Cells[e].Lines)
                    EmitLine(l, x + pad, FY + pad + l.Top);
                x += widths[e];
            }
        }
        FY += row.Height;
        FPageHasBody = true;
    };
    EnsurePage();
    bool bodyStarted = false;
    TPlaced own; // a row laid out for this pass only, or what is left of a split row
    for (const TRowRef& r : rows) {
        ReportRunTick();
        const TPlaced* row = FRows ? FRows->Find(r.Node, widths, rowStyle) : nullptr;
        if (!row) {
            TPlaced made;
            made.Cells = layoutRow(*r.Node, r.Header);
            made.Height = rowHeight(made.Cells);
            made.Fill = ParseColor(r.Node->Attr(QStringLiteral("background_fill")), QColor());
            if (FRows && TKeptRows::PlainRow(*r.Node)) {
                row = FRows->Keep(r.Node, widths, rowStyle, std::move(made));
            } else {
                own = std::move(made);
                row = &own;
            }
        }
        if (r.Header && !bodyStarted) {
            headers.push_back(*row);
        } else {
            bodyStarted = true;
        }
        auto nextPage = [&] {
            NewPage();
            if (!r.Header || bodyStarted)
                for (const TPlaced& h : headers)
                    drawRow(h);
        };
        bool freshPage = !FPageHasBody;
        if (FPageHasBody && FY + row->Height > Bottom()) {
            nextPage();
            freshPage = true;
        }
        // A row higher than what a page leaves is split between pages where its lines end:
        // each cell keeps the lines that fit, the rest goes on with the next page.
        while (FY + row->Height > Bottom() + 0.01) {
            const double space = Bottom() - FY - 2 * pad;
            TPlaced head = *row;
            TPlaced rest = *row;
            bool any = false;
            for (size_t i = 0; i < columns; ++i) {
                head.Cells[i].Lines.clear();
                rest.Cells[i].Lines.clear();
                double shift = -1;
                for (const TLine& l : row->Cells[i].Lines) {
                    // On a page that starts with this row, its first line goes on it anyway.
                    const bool fits = shift < 0 && (l.Top + l.Height <= space || (l.Top == 0 && freshPage));
                    if (fits) {
                        head.Cells[i].Lines.push_back(l);
                        any = true;
                        continue;
                    }
                    if (shift < 0)
                        shift = l.Top;
                    TLine moved = l;
                    moved.Top -= shift;
                    rest.Cells[i].Lines.push_back(std::move(moved));
                }
            }
            if (!any) {
                if (freshPage)
                    break; // nothing would ever fit
                nextPage();
                freshPage = true;
                continue;
            }
            bool restAny = false;
            for (TCellLayout& c : rest.Cells) {
                c.Height = c.Lines.empty() ? 0 : c.Lines.back().Top + c.Lines.back().Height;
                restAny = restAny || !c.Lines.empty();
            }
            if (!restAny)
                break; // a single line higher than the page: drawn as it is
            head.Height = Bottom() - FY;
            drawRow(head);
            nextPage();
            freshPage = true;
            rest.Height = rowHeight(rest.Cells);
            own = std::move(rest);
            row = &own;
        }
        drawRow(*row);
    }
    FY += 4;
}

void TLayouter::Flow(const TLayoutNode& node, const TStyle& style) {
    if (FDepth > TLayoutEngine::MaxNesting)
        return;
    ReportRunTick();
    if (node.Kind != TLayoutNode::EKind::Element) {
        Inline(node, style);
        return;
    }
    const QString& name = node.Name;
    if (name == u"PAGE_STYLE") {
        PageStyle(node);
        return;
    }
    if (name == u"PAGEBREAK") {
        FlushPara();
        FBreakPending = FBreakPending || FPageHasBody;
        return;
    }
    if (name == u"TABLE") {
        Table(node, style);
        return;
    }
    if (name == u"AREA") {
        Area(node, style);
        return;
    }
    if (name == u"HEADER" || name == u"FOOTER") {
        FlushPara();
        auto& target = name == u"HEADER" ? FHeader : FFooter;
        target = CollectParas(node, style);
        if (!FPages.empty() && !FPageHasBody && !FBreakPending) {
            // Not yet on this page's top: start it again with the new header/footer.
            FPages.pop_back();
            NewPage();
        }
        return;
    }
    if (IsBlockName(name)) {
        FlushPara();
        if (!node.Attr(QStringLiteral("object_id")).isEmpty()) {
            Object(node);
            return;
        }
        const QString pb = node.Attr(QStringLiteral("page_break_before")).toLower();
        if ((pb == u"always" || pb == u"true" || pb == u"1") && FPageHasBody)
            FBreakPending = true;
        const TStyle s = BlockStyle(node, style);
        FParaOpen = true;
        FPara = StartPara(node);
        ++FDepth;
        for (const auto& child : node.Children) {
            if (child->Kind == TLayoutNode::EKind::Element &&
                (IsBlockName(child->Name) || child->Name == u"TABLE" || child->Name == u"PAGEBREAK")) {
                const TPara outer = FPara;
                FlushPara();
                Flow(*child, s);
                FParaOpen = true;
                FPara = outer;
                FPara.Runs.clear();
            } else {
                Inline(*child, s);
            }
        }
        --FDepth;
        FlushPara();
        return;
    }
    // Containers (the report root, include, unknown elements): their content flows on.
    ++FDepth;
    for (const auto& child : node.Children) {
        if (child->Kind == TLayoutNode::EKind::Element &&
            (child->Name == u"B" || child->Name == u"I" || child->Name == u"U" || child->Name == u"BR" ||
             child->Name == u"PAGEFUNC"))
            Inline(*child, style);
        else
            Flow(*child, style);
    }
    --FDepth;
}

// Whether a page function in the tree shows the page count ("#t"); walked without recursion.
bool HoldsPageCount(const TLayoutNode& root) {
    std::vector<const TLayoutNode*> pending{&root};
    while (!pending.empty()) {
        const TLayoutNode* n = pending.back();
        pending.pop_back();
        if (n->Kind == TLayoutNode::EKind::Element && n->Name == u"PAGEFUNC" &&
            n->Attr(QStringLiteral("type")).trimmed() == u"#t")
            return true;
        for (const auto& c : n->Children)
            pending.push_back(c.get());
    }
    return false;
}

void TLayouter::Run(const TLayoutNode& root, int total) {
    gPageNumbers = TPageNumbers{1, total};
    Flow(root, TStyle());
    FlushPara();
    if (FPages.empty())
        NewPage();
}

// The page count stands in the page number texts as a marker until the count is known.
const QString& TotalMarker() {
    static const QString marker = QStringLiteral("\x01#t\x01");
    return marker;
}

QString PageSizeRecord(double w, double h) {
    return QStringLiteral("PF %1 %2").arg(Milli(w)).arg(Milli(h));
}

QStringList TLayouter::TakeText() {
    QStringList out;
    qsizetype records = 1;
    for (const TPage& page : FPages)
        records += page.Lines.size() + 2;
    out.reserve(records);
    out.append(PageSizeRecord(FPageW, FPageH));
    const QString count = QString::number(FPages.size());
    const QString& marker = TotalMarker();
    for (TPage& page : FPages) {
        out.append(QStringLiteral("NP"));
        for (QString& record : page.Lines) {
            // Text records, plain ("T") and turned ("RT"), take the count.
            if ((record.startsWith(u'T') || record.startsWith(u"RT ")) && record.contains(marker))
                record.replace(marker, count);
            out.append(std::move(record));
        }
        out.append(QStringLiteral("EP"));
    }
    FPages.clear();
    return out;
}

std::vector<TTmfRecordPtr> TLayouter::TakeRecords(QString& error) {
    std::vector<TTmfRecordPtr> out;
    size_t records = 1;
    for (const TPage& page : FPages)
        records += page.Records.size() + 2;
    out.reserve(records);
    out.push_back(TTmfParser::ReadLine(PageSizeRecord(FPageW, FPageH), 1));
    const auto newPage = std::make_shared<const TTmfRecord>(TTMFOpType::tmfNP);
    const auto endPage = std::make_shared<const TTmfRecord>(TTMFOpType::tmfEP);
    const QString count = QString::number(FPages.size());
    const QString& marker = TotalMarker();
    for (TPage& page : FPages) {
        out.push_back(newPage);
        for (TTmfRecordPtr& record : page.Records) {
            const int textArg = record->fcmdtype == TTMFOpType::tmfT ? 2 : record->fcmdtype == TTMFOpType::tmfRT ? 3 : -1;
            if (textArg >= 0 && record->getStringArg(textArg).contains(marker)) {
                auto counted = std::make_shared<TTmfRecord>(*record);
                counted->fcmdargs[static_cast<size_t>(textArg)] = QString(record->getStringArg(textArg)).replace(marker, count);
                record = std::move(counted);
            }
            out.push_back(std::move(record));
        }
        out.push_back(endPage);
    }
    FPages.clear();
    error = FReadError;
    return out;
}

void TLayouter::Put(const QString& line) {
    if (!FRecords) {
        Page().Lines.append(line);
        return;
    }
    if (!FReadError.isEmpty())
        return;
    // The line the record would stand on in the text: "PF", the pages before with their "NP"
    // and "EP", this page's "NP" and its records so far.
    const auto lineNo = [this] {
        qsizetype n = 2;
        for (size_t i = 0; i + 1 < FPages.size(); ++i)
            n += FPages[i].Size() + 2;
        return static_cast<int>(std::min<qsizetype>(n + Page().Size() + 1, std::numeric_limits<int>::max()));
    };
    try {
        if (TTmfRecordPtr record = TTmfParser::ReadLine(line, lineNo()))
            Page().Records.push_back(std::move(record));
    } catch (const ETmfError& e) {
        FReadError = QString::fromStdString(e.what());
    }
}

void TLayouter::Put(const QStringList& lines) {
    for (const QString& line : lines)
        Put(line);
}

void TLayouter::PutText(int x, int y, const QString& text) {
    if (!FRecords) {
        Page().Lines.append(Record(u"T", {x, y}, text));
        return;
    }
    if (!FReadError.isEmpty())
        return;
    auto record = std::make_shared<TTmfRecord>(TTMFOpType::tmfT);
    record->fcmdargs = {std::int32_t(x), std::int32_t(y), text};
    Page().Records.push_back(std::move(record));
}

void TLayouter::PutLine(int x1, int y1, int x2, int y2, int width) {
    if (!FRecords) {
        Page().Lines.append(Record(u"DL", {x1, y1, x2, y2, width}));
        return;
    }
    if (!FReadError.isEmpty())
        return;
    auto record = std::make_shared<TTmfRecord>(TTMFOpType::tmfDL);
    record->fcmdargs = {std::int32_t(x1), std::int32_t(y1), std::int32_t(x2), std::int32_t(y2), std::int32_t(width)};
    Page().Records.push_back(std::move(record));
}

void TLayouter::PutBlackStroke() {
    if (!FRecords || !FReadError.isEmpty()) {
        Put(QStringLiteral("LCg 0"));
        return;
    }
    if (!FBlackStroke)
        FBlackStroke = TTmfParser::ReadLine(QStringLiteral("LCg 0"), 0);
    Page().Records.push_back(FBlackStroke);
}

} // namespace layout_detail

QString TLayoutNode::Attr(const QString& name) const {
    for (const auto& [n, v] : Attrs)
        if (n == name)
            return v;
    return {};
}

TLayoutEngine::TLayoutEngine() : FRoot(std::make_unique<TLayoutNode>()) {
    FRoot->Name = QStringLiteral("#ROOT");
    FStack.push_back(FRoot.get());
}

TLayoutEngine::~TLayoutEngine() {
    // Deep trees are taken apart without recursion.
    std::vector<std::unique_ptr<TLayoutNode>> pending;
    for (auto& c : FRoot->Children)
        pending.push_back(std::move(c));
    while (!pending.empty()) {
        std::unique_ptr<TLayoutNode> n = std::move(pending.back());
        pending.pop_back();
        for (auto& c : n->Children)
            pending.push_back(std::move(c));
    }
}

void TLayoutEngine::StartElement(const QString& objtype) {
    const QString name = objtype.trimmed().toUpper();
    if (FSkippedDepth > 0 || static_cast<int>(FStack.size()) > MaxNesting) {
        if (FSkippedDepth == 0)
            qCWarning(lcLayout) << "elements nested deeper than" << MaxNesting << "are skipped";
        ++FSkippedDepth;
        return;
    }
    // The table stream's unbalanced ends: a row's start closes the row (and cell) before it.
    auto closeUpTo = [&](std::initializer_list<const char16_t*> open, const char16_t* stop) {
        for (size_t i = FStack.size(); i-- > 1;) {
            if (FStack[i]->Name == stop)
                return;
            for (const char16_t* o : open)
                if (FStack[i]->Name == o) {
                    FStack.resize(i);
                    return;
                }
        }
    };
    if (name == u"TABLE_ROW" || name == u"TABLE_HEADER")
        closeUpTo({u"TABLE_ROW", u"TABLE_HEADER"}, u"TABLE");
    else if (name == u"CELL")
        closeUpTo({u"CELL"}, u"TABLE_ROW");
    auto node = std::make_unique<TLayoutNode>();
    node->Name = name;
    TLayoutNode* raw = node.get();
    FStack.back()->Children.push_back(std::move(node));
    FStack.push_back(raw);
}

void TLayoutEngine::SetAttribute(const QString& attr, const QString& value) {
    if (FSkippedDepth > 0 || FStack.size() < 2)
        return;
    const QString name = layout_detail::NormalName(attr);
    auto& attrs = FStack.back()->Attrs;
    for (auto& [n, v] : attrs)
        if (n == name) {
            v = value;
            return;
        }
    attrs.emplace_back(name, value);
}

void TLayoutEngine::PrintText(const QString& text) {
    if (FSkippedDepth > 0 || text.isEmpty())
        return;
    auto node = std::make_unique<TLayoutNode>();
    node->Kind = TLayoutNode::EKind::Text;
    node->Text = text;
    FStack.back()->Children.push_back(std::move(node));
}

void TLayoutEngine::PrintXml(const QString& text) {
    if (FSkippedDepth > 0 || text.isEmpty())
        return;
    auto node = std::make_unique<TLayoutNode>();
    node->Kind = TLayoutNode::EKind::Xml;
    node->Text = text;
    FStack.back()->Children.push_back(std::move(node));
}

void TLayoutEngine::EndElement(const QString& objtype) {
    if (FSkippedDepth > 0) {
        --FSkippedDepth;
        return;
    }
    const QString name = objtype.trimmed().toUpper();
    // A table's end closes what is still open inside it; an end without its start is ignored.
    for (size_t i = FStack.size(); i-- > 1;) {
        if (FStack[i]->Name == name) {
            FStack.resize(i);
            return;
        }
    }
}

// A report that shows its page count is laid out a second time with the count known, so the
// count takes the room it needs. When the tree holds a page count, the first pass only counts
// the pages; should it not reach the count after all, the pass is made again in full. Returns
// the pass whose pages are the report's.
template <class TTake>
auto TLayoutEngine::Lay(bool records, TTake take) {
    layout_detail::TTextMeasure measure;
    const bool countFirst = layout_detail::HoldsPageCount(*FRoot);
    // The counting pass keeps the table rows it lays out for the pass that writes them.
    layout_detail::TKeptRows rows;
    layout_detail::TKeptRows* const kept = countFirst ? &rows : nullptr;
    layout_detail::TLayouter first(measure, countFirst, kept, records);
    first.Run(*FRoot);
    FPasses = 1;
    FPagesCut = first.PagesCut();
    if (!first.UsesTotal() && !countFirst)
        return take(first);
    layout_detail::TLayouter second(measure, false, kept, records);
    FPasses = 2;
    second.Run(*FRoot, first.UsesTotal() ? first.PageCount() : 0);
    FPagesCut = second.PagesCut();
    return take(second);
}

QStringList TLayoutEngine::Execute() {
    return Lay(false, [](layout_detail::TLayouter& pass) { return pass.TakeText(); });
}

std::vector<TTmfRecordPtr> TLayoutEngine::ExecuteRecords(QString* error) {
    QString readError;
    auto records = Lay(true, [&readError](layout_detail::TLayouter& pass) { return pass.TakeRecords(readError); });
    if (error)
        *error = readError;
    return records;
}

namespace layout_detail {

// The white space a length may have around its number and unit.
constexpr bool IsLengthSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

constexpr bool IsAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

} // namespace layout_detail

// Read by hand: lengths are read for every area of every card and every column of a table.
// The form: blanks, an optional sign, digits with at most one "." or "," before the last of
// them, an optional exponent, blanks, an optional unit (any letter case), blanks.
double TLayoutEngine::LengthToPt(const QString& text, bool* ok) {
    using layout_detail::IsAsciiDigit;
    using layout_detail::IsLengthSpace;
    const QStringView t(text);
    const qsizetype n = t.size();
    qsizetype i = 0;
    while (i < n && IsLengthSpace(t[i].unicode()))
        ++i;
    const qsizetype numStart = i;
    if (i < n && (t[i] == u'+' || t[i] == u'-'))
        ++i;
    qsizetype digitsBefore = 0;
    while (i < n && IsAsciiDigit(t[i].unicode())) {
        ++i;
        ++digitsBefore;
    }
    bool comma = false;
    bool valid = true;
    if (i < n && (t[i] == u'.' || t[i] == u',')) {
        comma = t[i] == u',';
        ++i;
        qsizetype digitsAfter = 0;
        while (i < n && IsAsciiDigit(t[i].unicode())) {
            ++i;
            ++digitsAfter;
        }
        valid = digitsAfter > 0;
    } else {
        valid = digitsBefore > 0;
    }
    if (valid && i < n && (t[i] == u'e' || t[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (t[j] == u'+' || t[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < n && IsAsciiDigit(t[j].unicode()))
            ++j;
        if (j > expStart)
            i = j; // else the "e" is left over and the length is malformed
    }
    const qsizetype numEnd = i;
    while (i < n && IsLengthSpace(t[i].unicode()))
        ++i;
    enum class EUnit { Pt, Mm, Cm, In, Tw } unit = EUnit::Pt;
    if (valid && i + 1 < n) {
        const QStringView u = t.mid(i, 2);
        static constexpr std::pair<const char16_t*, EUnit> units[] = {
            {u"mm", EUnit::Mm}, {u"cm", EUnit::Cm}, {u"pt", EUnit::Pt}, {u"in", EUnit::In}, {u"tw", EUnit::Tw}, {u"px", EUnit::Pt}};
        for (const auto& [name, value] : units)
            if (u.compare(QStringView(name), Qt::CaseInsensitive) == 0) {
                unit = value;
                i += 2;
                while (i < n && IsLengthSpace(t[i].unicode()))
                    ++i;
                break;
            }
    }
    valid = valid && i == n;
    if (ok)
        *ok = valid;
    if (!valid)
        return 0;
    const QStringView number = t.mid(numStart, numEnd - numStart);
    double v = comma ? number.toString().replace(u',', u'.').toDouble() : number.toDouble();
    switch (unit) {
    case EUnit::Mm: v *= 72.0 / 25.4; break;
    case EUnit::Cm: v *= 72.0 / 2.54; break;
    case EUnit::In: v *= 72.0; break;
    case EUnit::Tw: v /= 20.0; break;
    case EUnit::Pt: break;
    }
    if (!std::isfinite(v) || v < 0)
        return 0;
    return std::min(v, MaxLengthPt);
}

} // namespace qv
