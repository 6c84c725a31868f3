/*
 * Measures, draws, saves and restores text that has one font, colour and alignment. TTextLayout
 * holds the stored fields; BuildFont derives the font and alignment flag from them, and Measure
 * and Draw work with those derived values. Both keep their last result, which BuildFont discards,
 * so a changed font or alignment field takes full effect only after BuildFont, which
 * TQV_TextObject reaches through UpdateObject. Saving runs from WriteXML through WriteTextElement,
 * which writes the start tag, attributes and content in that order. Loading starts in
 * CreateFromXML with the attributes alone; content appended later needs another UpdateObject.
 */
#include "plan/text_object.h"

#include "foundation/checked.h"
#include "foundation/drawing_helpers.h"
#include "foundation/font_mapping.h"
#include "foundation/graphics_resources.h"
#include "foundation/painter_state_guard.h"
#include "foundation/text_file.h"
#include "plan/plan_xml.h"

#include <QFontMetricsF>
#include <QIODevice>
#include <QPainter>

#include <cmath>
#include <memory>

namespace qv {

namespace {

// Qt breaks lines at LF; the CR of a stored CR LF would show as a glyph.
QString ForLayout(const QString& text) {
    QString t = text;
    // CR LF pairs must go first: replacing single CRs first would turn each pair into two LFs and
    // show an empty line between the two lines.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString AlignName(TAlignment a) {
    switch (a) {
    case TAlignment::taRightJustify:
        return QStringLiteral("right");
    case TAlignment::taCenter:
        return QStringLiteral("center");
    // Leaves the switch instead of returning, so a value outside the three enumerators is also
    // written as "left".
    case TAlignment::taLeftJustify:
        break;
    }
    return QStringLiteral("left");
}

} // namespace

// ---- Shared text layout -------------------------------------------------------------------

void TTextLayout::SetFields(const QString& text, const QString& fontname, qint32 fontsize,
                            TFontStyles fontstyle, quint32 fontcolor, TAlignment alignment) {
    FText = text;
    FFontName = fontname;
    FFontSize = fontsize;
    FFontStyle = fontstyle;
    FFontColor = fontcolor;
    Falignment = alignment;
    BuildFont(false);
}

void TTextLayout::BuildFont(bool withUnderline) {
    QFont font(PlatformFontFamily(FFontName));
    font.setStyleHint(QFont::SansSerif);
    // Points are 1/72 inch, so at a GPScreenDpi of 96 a size of 12 gives 12 × 96 / 72 = 16 pixels.
    // The result is held between 1 and 10000, because QFont accepts only pixel sizes above zero
    // and a huge size must not overflow the int.
    const double pixels = double(FFontSize) * GPScreenDpi / 72.0;
    // A font of no size shows nothing (see Draw); the smallest real one stands in for measuring.
    font.setPixelSize(std::max(1, int(std::lround(std::min(pixels, 10000.0)))));
    font.setBold(FFontStyle.Contains(fsBold));
    font.setItalic(FFontStyle.Contains(fsItalic));
    font.setUnderline(withUnderline && FFontStyle.Contains(fsUnderline));
    FFont = font;
    // Both caches are compared by text (and width) only, not by font or alignment, so they must be
    // dropped here. A width of -1 matches no real layout width and forces LayOut to rebuild.
    FMeasured = false;
    FStaticWidth = -1;
    switch (Falignment) {
    case TAlignment::taRightJustify:
        FFormat = Qt::AlignRight;
        break;
    case TAlignment::taCenter:
        FFormat = Qt::AlignHCenter;
        break;
    case TAlignment::taLeftJustify:
        FFormat = Qt::AlignLeft;
        break;
    }
}

QSize TTextLayout::Measure(const QString& text) const {
    if (FFontSize <= 0) return {1, 1};
    if (FMeasured && text == FMeasuredText) return FMeasuredSize;
    const QRectF b = QFontMetricsF(FFont).boundingRect(
        QRectF(0, 0, 1000, 1000), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, ForLayout(text));
    FMeasuredText = text;
    FMeasuredSize = {RoundToInt32(b.width()) + 1, RoundToInt32(b.height()) + 1};
    FMeasured = true;
    return FMeasuredSize;
}

void TTextLayout::LayOut(const QString& text, qreal width) const {
    if (FStaticWidth == width && text == FStaticSource) return;
    FStaticText = QStaticText(ForLayout(text));
    // Without this, Qt guesses the format, and text that looks like markup would be interpreted
    // instead of shown as typed.
    FStaticText.setTextFormat(Qt::PlainText);
    FStaticText.setTextWidth(width);
    QTextOption option(FFormat);
    option.setWrapMode(QTextOption::WordWrap);
    // Alignment works within the text width set above; lines longer than that width wrap at word
    // boundaries.
    FStaticText.setTextOption(option);
    FStaticSource = text;
    FStaticWidth = width;
}

void TTextLayout::Draw(QPainter& g, const QString& text, const QRectF& layout) const {
    if (FFontSize <= 0 || text.isEmpty()) return;
    const QColor color = QColor::fromRgba(FFontColor);
    QBrush local(color);
    // GPTextBrush is shared when it exists, so its colour is set on each call and nothing may rely
    // on the colour it had before. The local brush serves when there is none.
    QBrush* brush = GPTextBrush ? GPTextBrush : &local;
    brush->setColor(color);
    LayOut(text, layout.width());
    // Font and pen are changed only inside this guard, so the caller's painter settings come back
    // on return.
    TPainterStateGuard guard(g);
    g.setFont(FFont);
    g.setPen(QPen(*brush, 1));
    g.drawStaticText(layout.topLeft(), FStaticText);
}

void TTextLayout::WriteAttributes(QIODevice& file) const {
    WriteXMLAttribute(file, QLatin1StringView("font-family"), FFontName);
    WriteXMLAttribute(file, QLatin1StringView("font-size"), FFontSize);
    if (FFontStyle.Contains(fsBold)) WriteXMLBytes(file, "font-weight=\"bold\" ");
    if (FFontStyle.Contains(fsItalic)) WriteXMLBytes(file, "font-style=\"italic\" ");
    WriteXMLAttribute(file, QLatin1StringView("align"), AlignName(Falignment));
    WriteXMLAttribute(file, QLatin1StringView("font-color"), ColorToHexARGB(FFontColor));
}

void TTextLayout::WriteContent(QIODevice& file, const char* element) const {
    // Closes the start tag that WriteTextElement left open after the attributes. The text then
    // goes through a TTextFile on the same device, which is closed before the end tag is written
    // so that the content stays ahead of it.
    WriteXMLBytes(file, ">");
    TTextFile tf;
    AssignStream(tf, &file);
    tf.Rewrite();
    WriteXMLTextLines(tf, FText);
    tf.Close();
    WriteXMLBytes(file, "</" + QByteArray(element) + ">\r\n");
}

// Only the fields are filled; the caller must run BuildFont afterwards. Bold and italic are added
// but never removed, and a missing or unknown "align" keeps the current alignment, so the layout
// should start with an empty style and the wanted default. A missing font size reads as 0, which
// draws nothing.
void TTextLayout::ReadAttributes(const QXmlStreamAttributes& xmlattribs) {
    const auto attr = [&](const char* name) {
        return XmlAttribute(xmlattribs, QLatin1StringView(name));
    };
    FFontName = attr("font-family");
    FFontSize = ReadXmlInt(xmlattribs, "font-size", 0);
    FFontColor = ReadXmlColor(xmlattribs, "font-color", 0xFF000000u);
    if (attr("font-weight") == QLatin1String("bold")) FFontStyle.Include(fsBold);
    if (attr("font-style") == QLatin1String("italic")) FFontStyle.Include(fsItalic);
    const QString align = attr("align");
    if (align == QLatin1String("left"))
        Falignment = TAlignment::taLeftJustify;
    else if (align == QLatin1String("right"))
        Falignment = TAlignment::taRightJustify;
    else if (align == QLatin1String("center"))
        Falignment = TAlignment::taCenter;
}

// ---- Text objects -------------------------------------------------------------------------

TQV_TextObject::TQV_TextObject(qint32 x, qint32 y, const QString& text, const QString& fontname,
                               qint32 fontsize, TFontStyles fontstyle, quint32 fontcolor,
                               TAlignment alignment)
    : TQV_Object(qvGraphics, nullptr, {x, y, 50, 50}) {
    // The fields and font must be set before measuring. The 50 × 50 given to the base class is
    // only a placeholder until the measured size replaces it.
    FLayout.SetFields(text, fontname, fontsize, fontstyle, fontcolor, alignment);
    const QSize s = FLayout.Measure(FLayout.FText);
    FRect = {x, y, s.width(), s.height()};
    // The rotation centre is relative to the object's own top-left corner, not to the plan.
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
}

TQV_TextObject* TQV_TextObject::CreateFromXML(TQV_Object* aParent,
                                              const QXmlStreamAttributes& xmlattribs) {
    // The unique_ptr frees the object if reading an attribute or adding it to the parent throws;
    // it lets go only at the end.
    auto text = std::make_unique<TQV_TextObject>(0, 0, QString(), QString(), 0, TFontStyles(),
                                                 0xFF000000u, TAlignment::taLeftJustify);
    text->FUniqueID = ReadGuidfromAttribs(xmlattribs);
    text->ReadXMLAttributes(xmlattribs);
    text->SetAngle(ReadXmlInt(xmlattribs, "angle", 0));
    text->FLayout.ReadAttributes(xmlattribs);
    // Comes after the font attributes, since it builds the font from them. Width and height are
    // measured here, whatever was set before; the text is still empty at this point.
    text->UpdateObject();
    if (aParent) aParent->AddChild(text.get());
    return text.release();
}

QString TQV_TextObject::GetTypeID() const {
    return TypeID_Text;
}

// The top-left corner stays where it is while the size follows the text, so the rotation centre
// has to be computed again.
void TQV_TextObject::UpdateObject() {
    FLayout.BuildFont(true);
    const QSize s = FLayout.Measure(FLayout.FText);
    FRect.Width = s.width();
    FRect.Height = s.height();
    FRotCenter = {FRect.Width / 2.0f, FRect.Height / 2.0f};
}

void TQV_TextObject::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                  TDrawState drawstate, const TGPRect* cliprect) {
    Q_UNUSED(viewoptions);
    Q_UNUSED(cliprect);
    TPainterStateGuard guard(g);
    const qreal w = FRect.Width, h = FRect.Height;
    g.translate(CheckedAdd(x, FRect.X), CheckedAdd(y, FRect.Y));
    // Moves the origin to the middle, turns, and moves back, so the text turns about its centre
    // while (0, 0) stays its unrotated top-left corner. For an 80 × 16 text turned by 90 degrees,
    // the centre (40, 8) stays in place and the corner (0, 0) lands at (48, -32).
    g.translate(w / 2, h / 2);
    g.rotate(FRotationAngle);
    g.translate(-w / 2, -h / 2);
    // Text and selection frame belong to different passes: the selection pass draws only the
    // frame, and only for a selected object. The frame is drawn under the same transformation, so
    // it turns with the text.
    if (drawstate != dsSelectionRender) FLayout.Draw(g, FLayout.FText, QRectF(0, 0, w, h));
    if (Selected() && drawstate == dsSelectionRender) TQV_Object::DrawSelectionFrame(g);
}

void TTextProperties::WriteTextElement(QIODevice& file, const TQV_Object& obj,
                                       const char* element) const {
    WriteXMLBytes(file, "<" + QByteArray(element) + " ");
    // A virtual call, so the object's own class decides which attributes go into the tag.
    obj.WriteXMLAttributes(file);
    FLayout.WriteContent(file, element);
}

void TTextProperties::WriteTextAttributes(QIODevice& file, const TQV_Object& obj) const {
    // The qualified name calls the base version directly. A virtual call would come back here
    // through the override and never end.
    obj.TQV_Object::WriteXMLAttributes(file);
    // An unrotated text gets no "angle"; CreateFromXML reads a missing one as 0.
    if (obj.RotationAngle() != 0)
        WriteXMLAttribute(file, QLatin1StringView("angle"), obj.GetAngle());
    FLayout.WriteAttributes(file);
}

void TQV_TextObject::WriteXML(QIODevice& file) const {
    WriteTextElement(file, *this, "text");
}

void TQV_TextObject::WriteXMLAttributes(QIODevice& file) const {
    WriteTextAttributes(file, *this);
}

// Builds the copy through the constructor, so it is measured anew instead of taking over the size.
// The angle is not passed on. Without a parent, the caller receives an unattached object.
TQV_Object* TQV_TextObject::CopyText(TQV_Object* aParent) const {
    auto copy = std::make_unique<TQV_TextObject>(FRect.X, FRect.Y, FLayout.FText, FLayout.FFontName,
                                                 FLayout.FFontSize, FLayout.FFontStyle,
                                                 FLayout.FFontColor, FLayout.Falignment);
    copy->SetUserObject(IsUserObject());
    if (aParent) aParent->AddChild(copy.get());
    return copy.release();
}

TQV_Object* TQV_TextObject::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    Q_UNUSED(bCopyGuests);
    Q_UNUSED(bCopyMetadata);
    return CopyText(aParent);
}

TQV_Object* TQV_TextObject::CreateTableEditorCopy(TQV_Object* aParent) {
    return CopyText(aParent);
}

} // namespace qv
