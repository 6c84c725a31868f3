#pragma once

// The layout engine: receives a report's element stream (ILayoutSink), builds the element tree
// (taking the table stream's unbalanced ends) and lays it out into pages, written as page
// description lines for the page renderer. Text is measured with Qt's text layout at a fixed
// resolution with hinting off, so every machine lays out the same pages.
//
// Vocabulary: PAGE_STYLE (page_width, page_height, body_margin_left/right/top/bottom),
// BLOCK / PARA / H1–H3 (font, font_size, font_color, margin, align, page_break_before) with the
// inline elements B, I, U and BR, PAGEBREAK, pagefunc (type "#" page number, "#+" the next one,
// "#t" the page count), TABLE with ROWFORMAT (font, font_size), COLUMN (width, align,
// column_header), TABLE_HEADER (BACKGROUND_FILL, repeated on each page), TABLE_ROW and CELL.
// AREA (left, top, width, height, border or border_width and border_color, align, orientation,
// rotate_about) places its text absolutely.
// Unknown elements are containers: their text flows on. Lengths take mm, cm, pt, in and tw
// (plain numbers are points); colours take #RRGGBB and the named greys GRAY000–GRAY100.
// Drawings: XML markup holding an svg of the SVG subset (svg, g, rect, path, image "EXT:") is
// drawn between the paragraphs, scaled to fit the page.

#include "reports/layout_sink.h"
#include "reports/tmf/tmf_record.h"

#include <QStringList>

#include <memory>
#include <vector>

namespace qv {

struct TLayoutNode {
    enum class EKind { Element, Text, Xml };
    EKind Kind = EKind::Element;
    QString Name;                                  // upper case
    std::vector<std::pair<QString, QString>> Attrs; // names lower case, "-" written "_"
    QString Text;
    std::vector<std::unique_ptr<TLayoutNode>> Children;

    QString Attr(const QString& name) const;
};

class TLayoutEngine : public ILayoutSink {
public:
    // Caps on hostile streams; what goes beyond is skipped with one log line.
    static constexpr int MaxNesting = 256;
    static constexpr int MaxTableColumns = 1000;
    static constexpr int MaxPages = 100000;
    static constexpr double MaxLengthPt = 14400.0; // 200 inches
    static constexpr int MaxSvgElements = 100000;  // per drawing
    static constexpr int MaxPathCommands = 200000; // numbers and commands of one path

    TLayoutEngine();
    ~TLayoutEngine() override;

    void StartElement(const QString& objtype) override;
    void SetAttribute(const QString& attr, const QString& value) override;
    void PrintText(const QString& text) override;
    void PrintXml(const QString& text) override;
    void EndElement(const QString& objtype) override;

    // Lays the stream received so far out and returns the page description lines. A report that
    // shows its page count ("#t") is laid out twice, the second time with the count known.
    QStringList Execute();
    // The same pages as the page renderer's records, handed over without their text, for
    // output that does not keep the description. The records are those the text reads back
    // as; error (if given) tells why they stop short, should one not read back (empty when
    // all went well).
    std::vector<TTmfRecordPtr> ExecuteRecords(QString* error = nullptr);
    // How many layout passes the last Execute took (1 or 2).
    int Passes() const { return FPasses; }
    // Whether the last Execute went on beyond MaxPages pages: what came after was laid over the
    // last page, so the pages are not the report.
    bool PagesCut() const { return FPagesCut; }

    const TLayoutNode& Root() const { return *FRoot; }

    // A length ("20mm", "3cm", "10pt", "1in", "200tw", "12") in points; 0 for an empty or
    // malformed text; negative values become 0 and huge ones MaxLengthPt.
    static double LengthToPt(const QString& text, bool* ok = nullptr);

private:
    template <class TTake>
    auto Lay(bool records, TTake take);

    std::unique_ptr<TLayoutNode> FRoot;
    std::vector<TLayoutNode*> FStack;
    int FSkippedDepth = 0;
    int FPasses = 0;
    bool FPagesCut = false;
};

} // namespace qv
