#pragma once

// Free texts on a floor plan (a caption, a room note): one font, size, style, colour and
// alignment, possibly several lines, possibly turned. The size is measured from the text in
// its font, never set by the user. Info labels (label_object.h) share the text fields, the
// measuring and the file form through TTextLayout.

#include "foundation/conversions.h"
#include "plan/plan_types.h"
#include "plan/qv_object.h"

#include <QFont>
#include <QSize>
#include <QStaticText>
#include <QXmlStreamAttributes>

class QIODevice;
class QPainter;

namespace qv {

struct TGPStringFormat;

enum TFontStyle : quint8 { fsBold, fsItalic, fsUnderline, fsStrikeOut };
template <> inline constexpr int EnumCount<TFontStyle> = fsStrikeOut + 1;
using TFontStyles = TEnumSet<TFontStyle, quint8>;

// The text, its font settings and the font made from them, as texts and labels hold them.
struct TTextLayout {
    QString FText; // lines separated by CR LF (texts) or LF (labels)
    QFont FFont;
    Qt::Alignment FFormat = Qt::AlignLeft; // horizontal alignment; lines start at the top
    QString FFontName;
    qint32 FFontSize = 0; // points
    quint32 FFontColor = 0xFF000000;
    TFontStyles FFontStyle;
    TAlignment Falignment = TAlignment::taLeftJustify;

    // Sets the six fields and makes font and format (bold and italic only).
    void SetFields(const QString& text, const QString& fontname, qint32 fontsize,
                   TFontStyles fontstyle, quint32 fontcolor, TAlignment alignment);
    // Makes font and format from the fields: pixel size FFontSize × GPScreenDpi / 72, bold and
    // italic, underline when withUnderline; a family that is not installed falls back to a
    // sans-serif one.
    void BuildFont(bool withUnderline);
    // The size text needs in the font within a 1000 × 1000 layout box (longer lines wrap):
    // the measured width and height, each rounded and plus 1.
    QSize Measure(const QString& text) const;
    // Draws text in the font colour at the top-left of layout, lines aligned within its width;
    // nothing for a font of no size.
    void Draw(QPainter& g, const QString& text, const QRectF& layout) const;

    // The font attributes of a text or label element (after the base attributes and the
    // angle): font-family, font-size, font-weight / font-style when set, align, font-color.
    void WriteAttributes(QIODevice& file) const;
    // ">", the text's lines trimmed and joined by "<br/>", and the end tag "</element>".
    void WriteContent(QIODevice& file, const char* element) const;
    // Takes the font attributes back (exact-case values); a missing colour is opaque black.
    void ReadAttributes(const QXmlStreamAttributes& xmlattribs);

private:
    // The last text measured and laid out in the current font (labels draw the same text on
    // every paint until the event changes); BuildFont forgets it.
    void LayOut(const QString& text, qreal width) const;
    mutable QString FMeasuredText;
    mutable QSize FMeasuredSize;
    mutable bool FMeasured = false;
    mutable QStaticText FStaticText;
    mutable QString FStaticSource;
    mutable qreal FStaticWidth = -1;
};

// The text fields as texts and labels offer them. The setters only store: font, format and
// size follow at UpdateObject.
class TTextProperties {
public:
    const QString& EText() const { return FLayout.FText; }
    void SetEText(const QString& v) { FLayout.FText = v; }
    const QString& EFontName() const { return FLayout.FFontName; }
    void SetEFontName(const QString& v) { FLayout.FFontName = v; }
    qint32 EFontSize() const { return FLayout.FFontSize; }
    void SetEFontSize(qint32 v) { FLayout.FFontSize = v; }
    TFontStyles EFontStyle() const { return FLayout.FFontStyle; }
    void SetEFontStyle(TFontStyles v) { FLayout.FFontStyle = v; }
    quint32 EFontcolor() const { return FLayout.FFontColor; }
    void SetEFontcolor(quint32 v) { FLayout.FFontColor = v; }
    TAlignment EAlignment() const { return FLayout.Falignment; }
    void SetEAlignment(TAlignment v) { FLayout.Falignment = v; }
    const QFont& Font() const { return FLayout.FFont; }
    // Appends text unchanged (the reader's way of filling the text).
    void AddText(const QString& text) { FLayout.FText += text; }

protected:
    ~TTextProperties() = default;
    // The element of obj: its base attributes, the angle when turned, the font attributes,
    // then the text as content.
    void WriteTextElement(QIODevice& file, const TQV_Object& obj, const char* element) const;
    void WriteTextAttributes(QIODevice& file, const TQV_Object& obj) const;

    TTextLayout FLayout;
};

class TQV_TextObject : public TQV_Object, public TTextProperties {
public:
    // A text at (x, y) with a new GUID and no parent, measured at once.
    TQV_TextObject(qint32 x, qint32 y, const QString& text, const QString& fontname,
                   qint32 fontsize, TFontStyles fontstyle, quint32 fontcolor, TAlignment alignment);
    // A text from the attributes of a "text" element, added to aParent when given; the reader
    // then appends the element's content (AddText) and calls UpdateObject at the end tag.
    static TQV_TextObject* CreateFromXML(TQV_Object* aParent,
                                         const QXmlStreamAttributes& xmlattribs);

    QString GetTypeID() const override;
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    // New font and format from the fields, and the text measured again.
    void UpdateObject() override;
    void WriteXML(QIODevice& file) const override;
    void WriteXMLAttributes(QIODevice& file) const override;
    // Copies start unrotated.
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;

private:
    TQV_Object* CopyText(TQV_Object* aParent) const;
};

} // namespace qv
