// How card objects draw themselves and what texts hold: guest-field placeholders in two forms
// ([FIRSTNAME] stored, [First name] shown), fonts and measured sizes, pictures from the clipart
// folder and the QR-code preview.

#include "cards/card_objects.h"
#include "cards/card_xml.h"

#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/drawing_helpers.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/shell_services.h"
#include "foundation/text_helpers.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

#include <zint.h>

#include <cmath>

namespace qv {

namespace {

// Ids keeps the configured order. The other two hold sorted lines that TranslateFieldPlaceholders
// searches by prefix: NamesById as id=name, IdsByName as name=id.
struct TCardFieldChoices {
    QStringList Ids;
    QStringList NamesById;
    QStringList IdsByName;
};

// Built on first use, so readers that come before SetCardFieldChoices see empty lists. Changes are
// made without a lock.
TCardFieldChoices& Choices() {
    static TCardFieldChoices c;
    return c;
}

const QColor ShadowColor(0xFF808080u);
const QColor FaceColor(0xFFFFFFFFu);
const QColor OutlineColor(0xFF000000u);

// Word wrap is always among the flags; CreateText masks it out again to measure unwrapped lines.
int TextFlags(TQVCardAlignment a) {
    const int h = a == caRight ? Qt::AlignRight : a == caCenter ? Qt::AlignHCenter : Qt::AlignLeft;
    return h | Qt::AlignTop | Qt::TextWordWrap;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Field choices and placeholders

void SetCardFieldChoices(const QList<QPair<QString, QString>>& choices) {
    // All three lists are rebuilt from nothing. Texts that already exist keep their shown form
    // until UpdateDispText runs on them.
    TCardFieldChoices& c = Choices();
    c.Ids.clear();
    c.NamesById.clear();
    c.IdsByName.clear();
    QStringList names;
    for (const auto& [id, name] : choices) {
        // An identifier listed twice keeps its first place.
        if (id.isEmpty() || c.Ids.contains(id)) continue;
        c.Ids.append(id);
        c.NamesById.append(id + u'=' + name);
        // Identifiers may share a name, but the way back leads only to the first. With A and B
        // both named Guest, [B] is shown as [Guest], and [Guest] is stored as [A].
        if (!names.contains(name)) {
            names.append(name);
            c.IdsByName.append(name + u'=' + id);
        }
    }
    // Sorting comes last, because the duplicates above are settled by the order of the input.
    c.NamesById.sort();
    c.IdsByName.sort();
}

void LoadCardFieldChoices() {
    QList<QPair<QString, QString>> choices;
    if (TCustomIniFile* config = ShellServices().ProgramConfig()) {
        const QString list = config->ReadString(QStringLiteral("Value Sets"), QStringLiteral("CARDFIELDS_CHOICE"), {});
        for (const QString& item : CommaTextToList(list)) {
            const QString id = item.trimmed();
            if (!id.isEmpty()) choices.append({id, LocalizeString(QStringLiteral("DATA_TEXT"), id, id)});
        }
    }
    // This also runs without a configuration or with an empty list. The old choices are then
    // cleared and placeholders pass through untranslated.
    SetCardFieldChoices(choices);
}

QStringList CardFieldIdentifiers() {
    return Choices().Ids;
}

// The reference leads into the shared lists, whose content changes with the next
// SetCardFieldChoices; copy it to keep a snapshot.
const QStringList& CardFieldNamesById() {
    return Choices().NamesById;
}

const QStringList& CardFieldIdsByName() {
    return Choices().IdsByName;
}

// Swaps the inside of each bracket pair for the right side of the line that starts with it. The
// list alone sets the direction: NamesById turns stored text into shown text, IdsByName does the
// reverse. With the line FIRSTNAME=First name, "Hi [FIRSTNAME]!" becomes "Hi [First name]!".
// Matching is case-sensitive.
QString TranslateFieldPlaceholders(const QString& text, const QStringList& list) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar ch = text.at(i);
        if (ch != u'[') {
            out += ch;
            ++i;
            continue;
        }
        // The first closing bracket ends the placeholder, so "[a[b]" holds the name "a[b". Without
        // a closing bracket the rest of the text is copied unchanged.
        const qsizetype close = text.indexOf(u']', i + 1);
        if (close < 0) {
            out += QStringView(text).mid(i);
            break;
        }
        const QString name = text.mid(i + 1, close - i - 1);
        QString value;
        // The equals sign belongs to the key, so that NAME does not match a line that starts with
        // NAME2.
        const QString key = name + u'=';
        for (const QString& line : list)
            if (line.startsWith(key)) {
                value = line.mid(key.size());
                break;
            }
        // An empty value counts as not found, which leaves an unknown name visible in its
        // brackets.
        out += u'[' + (value.isEmpty() ? name : value) + u']';
        // Scanning goes on behind the bracket, so inserted text is not translated a second time.
        i = close + 1;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Texts

TQV_CardTextObject::TQV_CardTextObject(TQVCardObjectType t, const TGPRectF& r)
    : TQV_CardObject(t, nullptr, r) {}

// Expects the shown form of the text and derives the stored form from the current field choices.
// The new object has no parent, so the caller owns it until it is added to one.
TQV_CardTextObject* TQV_CardTextObject::CreateTextRect(const TGPRectF& aRect, const QString& text,
                                                       const QString& fontname, qint32 fontsize,
                                                       quint8 fontstyle, quint32 fontcolor,
                                                       TQVCardAlignment alignment) {
    auto* t = new TQV_CardTextObject(qvCardTextField, aRect);
    t->FDispText = text;
    t->FText = TranslateFieldPlaceholders(text, CardFieldIdsByName());
    t->FFontName = fontname;
    t->FFontSize = fontsize > 0 ? fontsize : 10;
    t->FFontStyle = fontstyle;
    t->FFontColor = fontcolor;
    t->Falignment = alignment;
    // The constructor builds no font and Font() dereferences FFont, so this call must come before
    // the object is measured or drawn.
    t->UpdateObject();
    return t;
}

TQV_CardTextObject* TQV_CardTextObject::CreateText(float x, float y, const QString& text,
                                                   const QString& fontname, qint32 fontsize,
                                                   quint8 fontstyle, quint32 fontcolor,
                                                   TQVCardAlignment alignment) {
    // The 50 by 50 box is provisional; the measured size replaces it below.
    TQV_CardTextObject* t = CreateTextRect({x, y, 50, 50}, text, fontname, fontsize, fontstyle, fontcolor, alignment);
    t->FType = qvCardText;
    // Measured on a tiny surface of 72 dots per inch, where a pixel is a point.
    QImage surface(10, 10, QImage::Format_ARGB32);
    surface.setDotsPerMeterX(qRound(72 / 0.0254));
    surface.setDotsPerMeterY(qRound(72 / 0.0254));
    const QFontMetricsF fm(t->Font(), &surface);
    // This is 1000 mm in points, about 2835. Only the width and height of the result are used, so
    // it does not matter where the alignment places the text inside this box.
    const double big = 1000.0 * 72 / 25.4;
    const QRectF box = fm.boundingRect(QRectF(0, 0, big, big), TextFlags(alignment) & ~Qt::TextWordWrap,
                                       t->FDispText);
    const double mm = 25.4 / 72.0;
    // Rounding to whole millimetres loses at most half a millimetre and the extra one makes up for
    // it, so a line that fits is not wrapped when drawn. A box 72 points wide is 25.4 mm, rounded
    // to 25, and ends as 26.
    t->FRect.Width = float(std::nearbyint(box.width() * mm)) + 1;
    t->FRect.Height = float(std::nearbyint(box.height() * mm)) + 1;
    return t;
}

// Sets the position and the font but no text; both text forms stay empty until AddText or SetEText
// fills them.
TQV_CardTextObject* TQV_CardTextObject::CreateFromXML(TQV_CardObject* aParent, const QStringList& xmlattribs) {
    auto* t = new TQV_CardTextObject(qvCardText, ReadCardRect(xmlattribs));
    t->SetAngle(ClampCardAngle(ReadCardAngle(xmlattribs)));
    t->FFontName = CardAttr(xmlattribs, "font-family");
    // A size of 0 is kept in the field. UpdateObject and DrawGPObject treat it as 10 points, while
    // WriteXML writes the 0 back.
    t->FFontSize = std::clamp(StrToIntZero(CardAttr(xmlattribs, "font-size")), 0, 1000);
    t->FFontColor = quint32(StrToColorInt(CardAttr(xmlattribs, "font-color"), qint32(0xFF000000u)));
    quint8 style = 0;
    // Only these exact words switch a style on; a weight given as 700 is read as regular.
    if (CardAttr(xmlattribs, "font-weight") == u"bold") style |= cfsBold;
    if (CardAttr(xmlattribs, "font-style") == u"italic") style |= cfsItalic;
    if (StrToBoolDefault(CardAttr(xmlattribs, "underlined"), false)) style |= cfsUnderline;
    t->FFontStyle = style;
    const QString align = CardAttr(xmlattribs, "align");
    t->Falignment = align == u"right" ? caRight : align == u"center" ? caCenter : caLeft;
    t->UpdateObject();
    if (aParent != nullptr) aParent->AddChild(t);
    return t;
}

void TQV_CardTextObject::SetEText(const QString& disptext) {
    FDispText = disptext;
    FText = TranslateFieldPlaceholders(disptext, CardFieldIdsByName());
}

// Takes stored text, where SetEText takes shown text. Each piece is translated on its own, so a
// placeholder split over two calls stays untranslated in the shown form until UpdateDispText
// translates the whole.
void TQV_CardTextObject::AddText(const QString& text) {
    FText += text;
    FDispText += TranslateFieldPlaceholders(text, CardFieldNamesById());
}

// Has to be called after the field choices change, since SetCardFieldChoices does not touch
// existing texts.
void TQV_CardTextObject::UpdateDispText() {
    FDispText = TranslateFieldPlaceholders(FText, CardFieldNamesById());
}

void TQV_CardTextObject::SetEFontName(const QString& name) {
    if (name == FFontName) return;
    FFontName = name;
    TreeChange();
    UpdateObject();
}

// Sizes of zero or less are ignored and the previous size stays. An unchanged value returns early,
// so the view gets no needless notice.
void TQV_CardTextObject::SetEFontSize(qint32 size) {
    if (size <= 0 || size == FFontSize) return;
    FFontSize = size;
    TreeChange();
    UpdateObject();
}

void TQV_CardTextObject::SetEFontColor(quint32 color) {
    if (color == FFontColor) return;
    FFontColor = color;
    TreeChange();
    UpdateObject();
}

void TQV_CardTextObject::SetEFontStyle(quint8 style) {
    if (style == FFontStyle) return;
    FFontStyle = style;
    UpdateObject();
}

void TQV_CardTextObject::SetEAlignment(TQVCardAlignment a) {
    if (a == Falignment) return;
    Falignment = a;
    UpdateObject();
}

// Replaces the font object instead of altering it, so a reference obtained from Font() dangles
// after the next setter that ends here.
void TQV_CardTextObject::UpdateObject() {
    auto font = std::make_unique<QFont>(FFontName);
    font->setPointSizeF(FFontSize > 0 ? FFontSize : 10);
    font->setBold((FFontStyle & cfsBold) != 0);
    font->setItalic((FFontStyle & cfsItalic) != 0);
    font->setUnderline((FFontStyle & cfsUnderline) != 0);
    FFont = std::move(font);
}

const QFont& TQV_CardTextObject::Font() const {
    return *FFont;
}

TQV_CardObject* TQV_CardTextObject::CreateCopy(TQV_CardObject* aParent) const {
    TQV_CardTextObject* copy =
        CreateTextRect(FRect, FDispText, FFontName, FFontSize, FFontStyle, FFontColor, Falignment);
    // CreateTextRect has derived a stored text from the shown one, which can pick another
    // identifier where two share a name. Copying FText keeps the original identifiers.
    copy->FText = FText;
    copy->FRotationAngle = FRotationAngle;
    if (aParent != nullptr) aParent->AddChild(copy);
    return copy;
}

void TQV_CardTextObject::WriteXML(QString& out) const {
    out += QLatin1String("<text-block ");
    WriteXMLAttributes(out);
    WriteAngleAttribute(out);
    const auto attr = [&out](const char* name, const QString& value) {
        out += QLatin1String(name) + QLatin1String("=\"") + XMLAttributeText(value) + QLatin1String("\" ");
    };
    attr("font-family", FFontName);
    attr("font-size", QString::number(FFontSize));
    // Styles are written only when set; CreateFromXML takes a missing attribute as off.
    if (FFontStyle & cfsBold) attr("font-weight", QStringLiteral("bold"));
    if (FFontStyle & cfsItalic) attr("font-style", QStringLiteral("italic"));
    if (FFontStyle & cfsUnderline) attr("underlined", QStringLiteral("true"));
    attr("align", Falignment == caRight ? QStringLiteral("right")
                  : Falignment == caCenter ? QStringLiteral("center")
                                           : QStringLiteral("left"));
    attr("font-color", ColorToHexARGB(FFontColor));
    out += u'>';
    // The stored form is written, so files hold identifiers and not localized names. Each line is
    // trimmed, which drops spaces at its ends and a carriage return before the line feed.
    const QStringList lines = FText.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) out += QLatin1String("<br/>");
        out += XMLEscapeText(lines.at(i).trimmed());
    }
    out += QLatin1String("</text-block>\n");
}

// ---------------------------------------------------------------------------------------------
// Drawing

void TQV_CardObject::TurnPainter(QPainter& g, float x, float y) const {
    // Qt applies the left factor first: the object is turned and placed, then shifted from its own
    // position to x, y, then put through the painter's present transformation. An object with X 10
    // drawn at x 15 shifts by 5. Callers save and restore the painter around this.
    g.setWorldTransform(LocalTransform() * QTransform::fromTranslate(x - FRect.X, y - FRect.Y) * g.worldTransform());
}

void TQV_CardObject::DrawGPObject(QPainter&, float, float, bool) const {
    // Plain card objects keep no picture of their own.
}

// Expects a painter in the object's own space, with its top left corner at the origin and
// millimetres as units.
void TQV_CardObject::DrawSelectionFrame(QPainter& g) const {
    const QRectF r = QRectF(0, 0, FRect.Width, FRect.Height).normalized();
    const QPointF pts[] = {r.topLeft(),   r.topRight(),  r.bottomRight(), r.bottomLeft(),
                           {r.left(), r.center().y()}, {r.center().x(), r.bottom()},
                           {r.right(), r.center().y()}, {r.center().x(), r.top()}};
    // The transformation is read before the reset below. The points are mapped by hand, so the
    // handles stay upright squares of 7 units at any zoom or angle.
    const QTransform t = g.worldTransform();
    g.save();
    g.resetTransform();
    for (const QPointF& p : pts) {
        const QPointF d = t.map(p);
        g.fillRect(QRectF(std::floor(d.x()) - 3, std::floor(d.y()) - 3, 7, 7), OutlineColor);
    }
    g.restore();
}

// Ignores the position passed in and paints at FRect, then draws the children in list order, so
// later ones cover earlier ones.
void TQV_CardCanvas::DrawGPObject(QPainter& g, float, float, bool bEditView) const {
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRectF face(FRect.X, FRect.Y, FRect.Width + 0.5, FRect.Height + 0.5);
    g.save();
    g.translate(2, 2);
    g.fillRect(face, ShadowColor);
    g.translate(-2, -2);
    g.fillRect(face, FaceColor);
    g.setPen(QPen(OutlineColor, 0.2));
    g.setBrush(Qt::NoBrush);
    g.drawRect(face);
    g.restore();
    for (const TQV_CardObject* c : FChildren) {
        // The painter has not been moved to the canvas, so children get absolute positions. With
        // the canvas at X 5 and a child at X 10, p.X is 15 and TurnPainter shifts by the missing
        // 5.
        const TGPPointF p = c->ETopLeft();
        c->DrawGPObject(g, p.X, p.Y, bEditView);
    }
}

void TQV_CardGroupBase::DrawGPObject(QPainter& g, float x, float y, bool bEditView) const {
    g.setCompositionMode(QPainter::CompositionMode_SourceOver);
    g.save();
    TurnPainter(g, x, y);
    // The painter already stands in the group's space, so children are passed their own relative
    // position and TurnPainter adds no shift.
    for (const TQV_CardObject* c : FChildren) c->DrawGPObject(g, c->X(), c->Y(), bEditView);
    if (FSelected) DrawSelectionFrame(g);
    g.restore();
}

void TQV_CardTextObject::DrawGPObject(QPainter& g, float x, float y, bool bEditView) const {
    g.save();
    TurnPainter(g, x, y);
    // Texts are laid out in points inside the millimetre space of the card.
    const double k = 25.4 / 72.0;
    g.scale(k, k);
    // One unit is a point now; the font takes as many units as it has points.
    QFont font = Font();
    const int dpi = g.device() != nullptr ? g.device()->logicalDpiY() : 72;
    // Qt turns points into pixels by dpi / 72, and this factor cancels that. At 96 dpi a 12-point
    // font is set to 9, which comes out as 12 units, here 12 points.
    font.setPointSizeF(double(FFontSize > 0 ? FFontSize : 10) * 72.0 / dpi);
    g.setFont(font);
    // fromRgba keeps the alpha byte, which the plain QColor constructor would drop.
    g.setPen(QColor::fromRgba(FFontColor));
    // The rectangle is converted to points as well: a width of 50.8 mm becomes 144.
    g.drawText(QRectF(0, 0, FRect.Width / k, FRect.Height / k), TextFlags(Falignment), FDispText);
    // Returns to millimetres, in which DrawSelectionFrame measures the rectangle.
    g.scale(1 / k, 1 / k);
    if (bEditView && FSelected) DrawSelectionFrame(g);
    g.restore();
}

void TQV_CardPictureObject::DrawGPObject(QPainter& g, float x, float y, bool bEditView) const {
    g.save();
    TurnPainter(g, x, y);
    // The picture is stretched to the rectangle whatever its own proportions. A null image paints
    // nothing, yet the object can still show its selection frame.
    if (!FImage.isNull()) g.drawImage(QRectF(0, 0, FRect.Width, FRect.Height), FImage);
    if (bEditView && FSelected) DrawSelectionFrame(g);
    g.restore();
}

// ---------------------------------------------------------------------------------------------
// QR preview


QString CardBarcodeSampleText() {
    static const QString zero = QStringLiteral("00000000-0000-0000-0000-000000000000");
    // arg() replaces each occurrence of the marker, so one value fills all three places.
    return QStringLiteral("https://tickets.quorvel.app/QVDB/ticketinfo?event=%1&guest=%1&seat=%1").arg(zero);
}

QImage BuildBarcodePreview() {
    // Every preview shows the same sample: it is encoded once and shared.
    static const QImage preview = EncodeBarcodePreview();
    // A failed encoding is kept too, as a null image, and is not tried again. QImage shares its
    // pixels, so the returned copy is cheap.
    return preview;
}

// Returns a null image on failure. Once the symbol is created, each way out must delete it.
QImage EncodeBarcodePreview() {
    QImage image(100, 100, QImage::Format_ARGB32);
    image.fill(Qt::white);
    zint_symbol* symbol = ZBarcode_Create();
    if (symbol == nullptr) return {};
    symbol->symbology = BARCODE_QRCODE;
    symbol->option_1 = 2; // error correction level M
    symbol->input_mode = UNICODE_MODE;
    symbol->scale = 1.0f; // modules of 2 pixels
    const QByteArray utf8 = CardBarcodeSampleText().toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(utf8.constData()),
                                              int(utf8.size()), 0);
    // Results below ZINT_ERROR are warnings, with which the bitmap is still usable.
    if (rc >= ZINT_ERROR || symbol->bitmap == nullptr) {
        ZBarcode_Delete(symbol);
        return {};
    }
    const int w = symbol->bitmap_width, h = symbol->bitmap_height;
    // QImage pads rows to four bytes while zint packs three bytes per pixel, so rows are copied
    // singly. At a width of 58, a row has 174 bytes in zint and 176 in the image.
    QImage code(w, h, QImage::Format_RGB888);
    for (int row = 0; row < h; ++row)
        memcpy(code.scanLine(row), symbol->bitmap + size_t(row) * size_t(w) * 3, size_t(w) * 3);
    ZBarcode_Delete(symbol);
    QPainter p(&image);
    // A code larger than the preview is scaled down whole, keeping a quiet margin for
    // scanners; a smaller one sits in the middle.
    const QRectF target = w <= 92 && h <= 92 ? QRectF((100 - w) / 2, (100 - h) / 2, w, h)
                                             : QRectF(4, 4, 92, 92);
    // A code of 58 by 58 pixels starts at (100 - 58) / 2 = 21 and keeps its size; one of 116 by
    // 116 is fitted into the square of 92 that starts at 4.
    p.drawImage(target, code);
    return image;
}

} // namespace qv
