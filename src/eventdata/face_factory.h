#pragma once

// The generated role pictures: faces composed from layered part pictures and plain coloured
// shapes, both 60 x 60 pixels with alpha. No widgets: the role configuration builds the
// pictures of the faces and shapes it reads from role files, events and the server.
//
// A face name is "prefix_kind_codes" or "kind_codes" (prefix "FACE"); the face type is
// "prefix_kind", and code character i picks the variant of layer i. The layers of a face type
// are strips of 60 x 60 cells named in section "FaceLayers" of the program configuration
// (keys "<facetype>_LAYER_1" to "_LAYER_10"), found in the "roles" image folder.

#include "foundation/gp_image_map.h"

#include <QImage>
#include <QString>

namespace qv {

class TGenericDataSet;

inline constexpr int FaceImageSize = 60;
inline constexpr int FaceLayerCount = 10;

// The variant of a code character and the code of a variant ("0"-"9", "A"-"Z", "[" for 36,
// "a" onwards for 37 onwards; negative values as "0").
int LayerCodeToValue(QChar code);
QChar LayerValueToCode(int value);
// Splits a face name into its face type and its codes. A name without "_" has no face type.
void SplitFaceName(const QString& name, QString& facetype, QString& codes);
// "FACETYPE_SEL", "_" and the codes of the fields "TRACK1" to "TRACK10" (0 when not a number).
QString GetFaceName(const TGenericDataSet& set);

class TFaceFactory {
public:
    TFaceFactory() = default;
    TFaceFactory(const TFaceFactory&) = delete;
    TFaceFactory& operator=(const TFaceFactory&) = delete;

    // Loads the layers of the face type (nothing when it is the current one already). Strips
    // stay cached by file name for the factory's life, failed loads too.
    void SetFaceType(const QString& facetypename);
    const QString& FaceTypeName() const { return FFacetypeName; }
    // The strip of layer i (1 to 10) of the current face type; null when it has none or the
    // strip is narrower than one cell.
    QImage GetLayerImage(int i) const;
    // The number of variants of layer i (0 without a strip).
    int LayerVariantCount(int i) const;
    // The face of the name; a face type without layers gives a transparent picture.
    QImage makeImage(const QString& name);
    QImage makeImage(const TGenericDataSet& set) { return makeImage(GetFaceName(set)); }
    // "FACETYPE_SEL" and, for each code character present, "TRACK<n>" as decimal text.
    bool FillConstructData(const QString& name, TGenericDataSet& dataset);
    // Forgets the current face type and the cached strips (after the configuration changed).
    void Reset();

private:
    TGPImageMap FLayerImages{TGPImageMap::ExactCase};
    TGPImageMap FLayerMap;
    QString FFacetypeName;
};

enum TShapes { shapeRect, shapeCircle, shapeTriangle, shapePentagon, shapeHexagon };

class TColoredShapeFactory {
public:
    // The shape of a name ("rect", "circle", "triangle", "pentagon", "hexagon", any case);
    // anything else is the rectangle.
    static TShapes evalShape(const QString& val);
    // The colour of a colour text: "#" and hex digits or a decimal ARGB number. Six hex digits
    // are an opaque colour; unreadable text is 0 (transparent).
    static quint32 ColorFromText(const QString& name);
    // The shape filled with the colour of name.
    QImage makeImage(const QString& name, TShapes shape) const;
};

// The process-wide factories.
TFaceFactory& FaceFactory();
TColoredShapeFactory& ColoredShapeFactory();

} // namespace qv
