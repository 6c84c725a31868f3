// The place-card template of a card layout: one "QV_PLACECARD" cell per card position of the
// sheet, and inside each cell the card's objects as areas whose texts refer to guest fields.
// The report engine fills the cells guest by guest. Every length is written with a point as
// decimal separator, whatever the user's locale, and every interpolated value is escaped.

#include "cards/card_config.h"

#include "eventdata/data_types.h"
#include "foundation/conversions.h"
#include "foundation/drawing_helpers.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/text_helpers.h"

#include <cmath>

namespace qv {

namespace {

// The value goes between the quotes unchanged, so free text has to be escaped before it is passed,
// as the font name and the field name below are.
QString Quoted(const char* name, const QString& value) {
    return QLatin1String(name) + QLatin1String("=\"") + value + u'"';
}

// Text escaped for XML, each line feed a "BR" element; a carriage return breaks no line.
QString EscapeWithBreaks(QStringView text) {
    // The order matters: the breaks are put in after the escaping, which would otherwise turn
    // their angle brackets into visible text. "a\r\nb" loses its carriage return and ends as
    // "a<BR/>b".
    QString out = XMLEscapeText(text.toString().remove(u'\r'));
    out.replace(u'\n', QLatin1String("<BR/>"));
    return out;
}

qint64 RoundAngle(float angle) {
    return qint64(std::nearbyint(double(angle)));
}

} // namespace

// Without a card format the result is an empty string. With a format whose row or column count is
// zero it is the outer element with no cells in it.
QString TQV_CardLayout::GetCardTemplate(bool bDrawCardFrame) const {
    if (FCardFormat == nullptr) return {};
    const float ml = FCardFormat->GetFieldLength(QStringLiteral("CARD_MARGIN_LEFT"));
    const float mt = FCardFormat->GetFieldLength(QStringLiteral("CARD_MARGIN_TOP"));
    const float cs = FCardFormat->GetFieldLength(QStringLiteral("CARD_COLSEP"));
    const float rs = FCardFormat->GetFieldLength(QStringLiteral("CARD_ROWSEP"));
    const qint32 columns = FCardFormat->GetFieldNumeric(QStringLiteral("CARD_COLCOUNT"));
    const qint32 rows = FCardFormat->GetFieldNumeric(QStringLiteral("CARD_ROWCOUNT"));
    const float w = CardWidth(), h = CardHeight();
    QString out = QStringLiteral("<QV_PLACECARDS>\n");
    // The product is taken in 64 bits, as two large counts could overflow 32: 100000 by 100000 is
    // 10000000000. A sheet over the limit is logged and leaves the outer element empty.
    if (columns > 0 && rows > 0 && qint64(columns) * rows > MaxCardCells) {
        TQVLogger::Log(QStringLiteral("Card format \"%1\": %2 x %3 cards a sheet is more than %4; no cards printed")
                           .arg(FCardFormat->Name()).arg(columns).arg(rows).arg(MaxCardCells));
    } else {
        for (qint32 r = 0; r < rows; ++r)
            for (qint32 c = 0; c < columns; ++c) {
                // Margin once, then one card width and one separator for each card before this
                // one. With a width of 90, a margin of 10 and a separator of 5, column 2 starts at
                // 180 + 10 + 10 = 200.
                const float left = w * float(c) + ml + float(c) * cs;
                const float top = h * float(r) + mt + float(r) * rs;
                out += QLatin1String("<QV_PLACECARD>\n<AREA ") + Quoted("left", FormatMM(left)) + u' ' +
                       Quoted("top", FormatMM(top)) + u' ' + Quoted("width", FormatMM(w)) + u' ' +
                       Quoted("height", FormatMM(h));
                // The AREA tag is still open here, so the frame is added as further attributes of
                // the cell's own area.
                if (bDrawCardFrame)
                    out += u' ' + Quoted("border-width", QStringLiteral("0.25pt")) + u' ' +
                           Quoted("border-color", QStringLiteral("GRAY050"));
                out += QLatin1String(">\n</AREA>\n");
                // The cell's area is already closed, so the objects' areas are not nested in it.
                // They get the cell's corner as an offset and add it to their own position.
                FCardCanvas->WriteCardTemplate(out, {left, top});
                out += QLatin1String("</QV_PLACECARD>\n");
            }
    }
    out += QLatin1String("</QV_PLACECARDS>\n");
    return out;
}

void TQV_CardTextObject::WriteCardTemplate(QString& out, const TGPPointF& offset) const {
    // The card turns clockwise about the text's centre, the layout engine counter-clockwise
    // about the area's anchor: the anchor is where the turn puts the text's top-left corner.
    const qint64 a = ((RoundAngle(FRotationAngle) % 360) + 360) % 360;
    // QTransform applies the step added last first: the corner is moved relative to the centre,
    // turned, and moved back. For a text 40 wide and 10 high with a = 90, (0,0) becomes (-20,-5),
    // then (5,-20), then (25,-15). An angle of -90 has already become 270 here.
    QTransform turn;
    turn.translate(FRect.Width / 2.0, FRect.Height / 2.0);
    turn.rotate(double(a));
    turn.translate(-FRect.Width / 2.0, -FRect.Height / 2.0);
    const QPointF anchor = turn.map(QPointF(0, 0));
    const double left = offset.X + FRect.X + anchor.x(), top = offset.Y + FRect.Y + anchor.y();
    // The orientation is the same turn counted the other way: 90 becomes 270. The remainder keeps
    // an unturned text at 0 rather than 360.
    out += QLatin1String("<AREA ") + Quoted("left", FormatMM(left)) + u' ' + Quoted("top", FormatMM(top)) +
           QLatin1String(" width = \"") + FormatMM(FRect.Width) + QLatin1String("\" ") +
           Quoted("orientation", QString::number((360 - a) % 360)) + u' ' + Quoted("height", FormatMM(FRect.Height));
    if (Falignment == caRight) out += u' ' + Quoted("align", QStringLiteral("right"));
    if (Falignment == caCenter) out += u' ' + Quoted("align", QStringLiteral("center"));
    // Our layout engine turns areas about their centre unless told to turn about the anchor,
    // as the cells' anchors above expect.
    if (a != 0) out += u' ' + Quoted("rotate-about", QStringLiteral("anchor"));
    out += QLatin1String(">\n<BLOCK ") + Quoted("font", XMLAttributeText(FFontName)) + u' ' +
           Quoted("font-size", QString::number(FFontSize) + QLatin1String("pt")) + u' ' +
           Quoted("font-color", ColorToHexRGB(FFontColor)) + QLatin1String(" >");
    // The style tags open in the order B, I, U and close below in reverse, so that they nest
    // properly; a new style needs its place in both rows.
    if (FFontStyle & cfsBold) out += QLatin1String("<B>");
    if (FFontStyle & cfsItalic) out += QLatin1String("<I>");
    if (FFontStyle & cfsUnderline) out += QLatin1String("<U>");
    qsizetype pos = 0;
    // Cuts the text at its brackets. pos is the first character not yet written, so "Dear [NAME]!"
    // writes "Dear ", then a field for GUESTDATA.NAME, and leaves "!" for the line after the loop.
    while (pos < FText.size()) {
        const qsizetype open = FText.indexOf(u'[', pos);
        if (open < 0) break;
        out += EscapeWithBreaks(QStringView(FText).mid(pos, open - pos));
        const qsizetype close = FText.indexOf(u']', open + 1);
        // The text before the bracket is already written, so only the bracket itself is skipped:
        // "a[b" comes out as "ab".
        if (close < 0) {
            // An opening bracket without its partner is dropped.
            pos = open + 1;
            continue;
        }
        const QString id = FText.mid(open + 1, close - open - 1);
        // Empty brackets name no field and are printed as they stand.
        if (id.isEmpty()) {
            out += QLatin1String("[]");
        } else {
            out += QLatin1String("<QV_FIELD ") + Quoted("append-space", QStringLiteral("true")) + u' ' +
                   Quoted("field-name", QLatin1String("GUESTDATA.") + XMLAttributeText(id));
            // Fields whose data type is qvStringTranslate are marked for translation; the other
            // fields carry no such attribute.
            if (GetFieldDatatype(QStringLiteral("GUESTDATA"), id) == qvStringTranslate)
                out += u' ' + Quoted("translate", QStringLiteral("true"));
            out += QLatin1String("/>");
        }
        pos = close + 1;
    }
    // Writes what follows the last bracket, or the whole text when it has none.
    out += EscapeWithBreaks(QStringView(FText).mid(pos));
    if (FFontStyle & cfsUnderline) out += QLatin1String("</U>");
    if (FFontStyle & cfsItalic) out += QLatin1String("</I>");
    if (FFontStyle & cfsBold) out += QLatin1String("</B>");
    out += QLatin1String("</BLOCK>\n</AREA>\n");
}

void TQV_CardImageObject::WriteCardTemplate(QString& out, const TGPPointF& offset) const {
    // The drawing's inner units are whole numbers, rounded up: a picture 30.2 by 20 gets a box of
    // 31 by 20, while the area and the svg keep the exact size.
    const qint64 w = qint64(std::ceil(double(FRect.Width)));
    const qint64 h = qint64(std::ceil(double(FRect.Height)));
    out += QLatin1String("<AREA ") + Quoted("left", FormatMM(offset.X + FRect.X)) + u' ' +
           Quoted("top", FormatMM(offset.Y + FRect.Y)) + QLatin1String(" width = \"") +
           FormatMM(FRect.Width) + QLatin1String("\" ") + Quoted("height", FormatMM(FRect.Height)) +
           QLatin1String("><BLOCK ") + Quoted("margin", QStringLiteral("0")) + QLatin1String("><QV_XML>");
    // The picture is drawn into an svg whose viewBox is the rounded size. A half turn about the
    // origin would put a 30 by 20 picture at -30 to 0 and -20 to 0; the translate written before
    // the rotation brings it back into the box.
    out += QLatin1String("<svg ") + Quoted("width", FormatMM(FRect.Width)) + u' ' +
           Quoted("height", FormatMM(FRect.Height)) + u' ' +
           Quoted("viewBox", QStringLiteral("0 0 %1 %2").arg(w).arg(h)) + u' ' +
           Quoted("xmlns:xlink", QStringLiteral("http://www.w3.org/1999/xlink")) + QLatin1String(" >\n");
    // Only an upside-down picture is turned; every other angle prints upright.
    if (FRotationAngle == 180)
        out += QLatin1String("<g ") +
               Quoted("transform", QStringLiteral("translate(%1,%2) rotate(180)").arg(w).arg(h)) +
               QLatin1String(">\n");
    else
        out += QLatin1String("<g ") + Quoted("transform", QStringLiteral("rotate(0)")) + QLatin1String(">\n");
    // The prefix and the path are escaped together, as a path can hold characters such as "&" that
    // would break the attribute.
    out += QLatin1String("<image x=\"0\" y=\"0\" ") + Quoted("width", QString::number(w)) + u' ' +
           Quoted("height", QString::number(h)) + u' ' +
           Quoted("xlink:href", XMLAttributeText(QLatin1String("EXT:") + GetImagePath(FImageName, QStringLiteral("clipart")))) +
           QLatin1String("/>\n</g>\n</svg>\n</QV_XML>\n</BLOCK>\n</AREA>\n");
}

// Position and size are worked out as for a picture. The barcode element itself has fixed
// attributes and names no guest field.
void TQV_CardBarcodeObject::WriteCardTemplate(QString& out, const TGPPointF& offset) const {
    out += QLatin1String("<AREA ") + Quoted("left", FormatMM(offset.X + FRect.X)) + u' ' +
           Quoted("top", FormatMM(offset.Y + FRect.Y)) + QLatin1String(" width = \"") +
           FormatMM(FRect.Width) + QLatin1String("\" ") + Quoted("height", FormatMM(FRect.Height)) +
           QLatin1String("><QV_BARCODE width=\"100\" height=\"100\" />\n</AREA>\n");
}

} // namespace qv
