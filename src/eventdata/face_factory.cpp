/*
 * Builds the 60 x 60 role pictures: faces stacked from the layer strips of a face type, and plain
 * shapes in one colour. A face name is split into face type and codes, SetFaceType puts the strips
 * of that type into FLayerMap, and makeImage draws one cell per code, the later layers over the
 * earlier ones. FLayerImages caches strips by file name across face types, while FLayerMap holds
 * just the current type. FillConstructData and GetFaceName translate between a name and the fields
 * of a data set without touching the loaded layers.
 */
#include "eventdata/face_factory.h"

#include "eventdata/generic_data_set.h"
#include "foundation/image_helpers.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"

#include <QPainter>
#include <QPolygonF>

namespace qv {

namespace {

const QString kFaceLayers = QStringLiteral("FaceLayers");
const QString kFaceTypeField = QStringLiteral("FACETYPE_SEL");

QString TrackField(int n) {
    return QStringLiteral("TRACK%1").arg(n);
}
// Key of a layer inside FLayerMap. The configuration key is a different one, with the face type in
// front.
QString LayerKey(int n) {
    return QStringLiteral("LAYER_%1").arg(n);
}

} // namespace

// "7" gives 7, "A" (65) gives 10, "[" (91) gives 36 and "a" (97) gives 37. Characters below "0"
// count as variant 0.
int LayerCodeToValue(QChar code) {
    const int c = code.unicode();
    if (c >= 97) return c - 60;
    if (c >= 65) return c - 55;
    if (c >= 48) return c - 48;
    return 0;
}

// Inverse of LayerCodeToValue for the values it can write: 12 becomes "C" (67) and 37 becomes "a"
// (97).
QChar LayerValueToCode(int value) {
    if (value < 0) return u'0';
    if (value <= 9) return QChar(u'0' + value);
    if (value <= 36) return QChar(value + 55);
    // Beyond the 16-bit range there is no character; such variants never exist in a strip.
    return QChar(char16_t(qMin(value + 60, 0xFFFF)));
}

// "FACE_MAN_0A1" gives "FACE_MAN" and "0A1"; the short form "MAN_0A1" gives the same two parts.
// Further underscores stay in the codes. The outputs are cleared before name is read, so name must
// not be one of them.
void SplitFaceName(const QString& name, QString& facetype, QString& codes) {
    facetype.clear();
    codes.clear();
    const qsizetype first = name.indexOf(u'_');
    if (first < 0) return;
    const qsizetype second = name.indexOf(u'_', first + 1);
    if (second < 0) {
        facetype = QStringLiteral("FACE_") + name.left(first);
        codes = name.mid(first + 1);
        return;
    }
    facetype = name.left(second);
    codes = name.mid(second + 1);
}

// The name carries a code for every layer, "0" where the field is no number, so a code's position
// still tells its layer when fields in between are unset.
QString GetFaceName(const TGenericDataSet& set) {
    QString name = set.GetField(kFaceTypeField) + u'_';
    for (int n = 1; n <= FaceLayerCount; ++n) {
        bool ok = false;
        const int value = set.GetField(TrackField(n)).trimmed().toInt(&ok);
        name += LayerValueToCode(ok ? value : 0);
    }
    return name;
}

// ---- TFaceFactory ------------------------------------------------------------------------------

void TFaceFactory::SetFaceType(const QString& facetypename) {
    // The comparison is by name alone: after a configuration change the old layers stay until
    // Reset. The name is also recorded when there was no configuration to read, so a later call
    // with it does not try again.
    if (facetypename == FFacetypeName) return;
    FLayerMap.Clear();
    TCustomIniFile* config = ShellServices().ProgramConfig();
    if (!facetypename.isEmpty() && config != nullptr) {
        for (int n = 1; n <= FaceLayerCount; ++n) {
            const QString file =
                config->ReadString(kFaceLayers, facetypename + QStringLiteral("_LAYER_%1").arg(n), QString())
                    .trimmed();
            if (file.isEmpty()) continue;
            if (!FLayerImages.HasImage(file)) {
                QImage strip = LoadImageAsBitmap(GetImagePath(file, QStringLiteral("roles")));
                // A strip narrower than one cell offers no variant.
                if (strip.width() < FaceImageSize) strip = QImage();
                // A null strip is stored too, so that HasImage stops the file from being loaded
                // again for each face.
                FLayerImages.AddImage(file, strip);
            }
            const QImage strip = FLayerImages.GetImage(file);
            if (!strip.isNull()) FLayerMap.AddImage(LayerKey(n), strip);
        }
    }
    FFacetypeName = facetypename;
}

QImage TFaceFactory::GetLayerImage(int i) const {
    return FLayerMap.GetImage(LayerKey(i));
}

// Whole cells only: a strip 150 pixels wide has 2 variants, and a null image has width 0 and so
// none.
int TFaceFactory::LayerVariantCount(int i) const {
    return GetLayerImage(i).width() / FaceImageSize;
}

// Makes the name's face type the current one, which GetLayerImage and LayerVariantCount then
// report on.
QImage TFaceFactory::makeImage(const QString& name) {
    QString facetype;
    QString codes;
    SplitFaceName(name, facetype, codes);
    SetFaceType(facetype);
    QImage image(FaceImageSize, FaceImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    const int layers = int(qMin<qsizetype>(codes.size(), FaceLayerCount));
    for (int i = 1; i <= layers; ++i) {
        const QImage strip = GetLayerImage(i);
        if (strip.isNull()) continue;
        const int variant = LayerCodeToValue(codes.at(i - 1));
        // A code beyond the strip leaves the layer out instead of drawing an empty source. Code
        // "A" is variant 10, cut from x = 600, and needs a strip at least 660 pixels wide.
        if (variant >= strip.width() / FaceImageSize) continue;
        painter.drawImage(QRect(0, 0, FaceImageSize, FaceImageSize), strip,
                          QRect(variant * FaceImageSize, 0, FaceImageSize, FaceImageSize));
    }
    painter.end();
    return image;
}

// Writes the face type in its full form ("FACE_MAN" for "MAN_0A"). Tracks beyond the codes present
// keep their old values, and variants are not checked against the strips.
bool TFaceFactory::FillConstructData(const QString& name, TGenericDataSet& dataset) {
    QString facetype;
    QString codes;
    SplitFaceName(name, facetype, codes);
    dataset.SetField(kFaceTypeField, facetype);
    const int layers = int(qMin<qsizetype>(codes.size(), FaceLayerCount));
    for (int i = 1; i <= layers; ++i)
        dataset.SetField(TrackField(i), QString::number(LayerCodeToValue(codes.at(i - 1))));
    return true;
}

void TFaceFactory::Reset() {
    FLayerMap.Clear();
    FLayerImages.Clear();
    // Without this, SetFaceType would take the old name for loaded and leave the layers empty.
    FFacetypeName.clear();
}

// ---- TColoredShapeFactory ----------------------------------------------------------------------

TShapes TColoredShapeFactory::evalShape(const QString& val) {
    static const struct {
        const char* name;
        TShapes shape;
    } kShapes[] = {{"rect", shapeRect},
                   {"circle", shapeCircle},
                   {"triangle", shapeTriangle},
                   {"pentagon", shapePentagon},
                   {"hexagon", shapeHexagon}};
    for (const auto& s : kShapes)
        if (val.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0) return s.shape;
    return shapeRect;
}

quint32 TColoredShapeFactory::ColorFromText(const QString& name) {
    const QString text = name.trimmed();
    bool ok = false;
    if (text.startsWith(u'#')) {
        const QString digits = text.mid(1);
        const quint32 value = digits.toUInt(&ok, 16);
        if (!ok) return 0;
        // "#RRGGBB" names an opaque colour; only eight digits carry their own alpha.
        return digits.size() <= 6 ? (value | 0xFF000000u) : value;
    }
    // Read as signed 64 bits so that both forms of an ARGB number work: 4294901760 and -65536 both
    // give 0xFFFF0000, opaque red.
    const qint64 value = text.toLongLong(&ok);
    return ok ? quint32(value) : 0;
}

QImage TColoredShapeFactory::makeImage(const QString& name, TShapes shape) const {
    QImage image(FaceImageSize, FaceImageSize, QImage::Format_ARGB32_Premultiplied);
    const QColor color = QColor::fromRgba(ColorFromText(name));
    // The rectangle covers the whole picture, so filling is enough, and a translucent colour is
    // stored with its own alpha.
    if (shape == shapeRect) {
        image.fill(color);
        return image;
    }
    image.fill(QColor::fromRgba(0x00FFFFFF));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The polygons fit the 60 x 60 square: pentagon and hexagon have their corners about 30 pixels
    // from the centre (30, 30), and the triangle has sides of about 52.
    switch (shape) {
    case shapeCircle:
        painter.drawEllipse(QRectF(0, 0, 59, 59));
        break;
    case shapeTriangle:
        painter.drawPolygon(QPolygonF{{30, 0}, {4, 45}, {56, 45}});
        break;
    case shapePentagon:
        painter.drawPolygon(QPolygonF{{30, 0}, {1.5, 20.7}, {12.4, 54.3}, {47.6, 54.3}, {58.5, 20.7}});
        break;
    case shapeHexagon:
        painter.drawPolygon(QPolygonF{{45, 4}, {15, 4}, {0, 30}, {15, 56}, {45, 56}, {60, 30}});
        break;
    case shapeRect:
        break;
    }
    painter.end();
    return image;
}

// Made on first use. All callers share its current face type, so layers must be read before
// someone else asks for another face.
TFaceFactory& FaceFactory() {
    static TFaceFactory factory;
    return factory;
}

TColoredShapeFactory& ColoredShapeFactory() {
    static TColoredShapeFactory factory;
    return factory;
}

} // namespace qv
