#pragma once

// One cell of a table or dance floor: a picture of the table's style, a filled shape, a text
// area or a free picture. Tables and dance floors own their cells in a TTableSegmentList, draw
// them and write them as "table-segment" elements; the table factory and the table designer
// make them.

#include "foundation/geometry.h"
#include "plan/plan_types.h"

#include <QImage>
#include <QPainterPath>
#include <QString>
#include <QUuid>
#include <QXmlStreamAttributes>

#include <memory>
#include <vector>

class QIODevice;
class QPainter;

namespace qv {

class TSegmentImageList;
class TTableSegment;

// The cells of a table or dance floor in drawing order; the list owns them.
using TTableSegmentList = std::vector<std::unique_ptr<TTableSegment>>;

// The side of the table a chair cell of segtype faces from; soCenter for any other cell.
TSeatOrientation SeatOrientOfCellType(TTableSegmentType segtype);

class TTableSegment {
public:
    // The constructors set what they name; every other field starts at zero, null or empty.

    // An image cell of segtype; seat index -1. The caller places and sizes it.
    static std::unique_ptr<TTableSegment> Create(int x, int y, TTableSegmentType Asegmenttype,
                                                 bool bWithSeat);
    // An image cell of segtype at (x, y); seat index -1.
    static std::unique_ptr<TTableSegment> CreateImage(int x, int y, TTableSegmentType Asegmenttype);
    // Filled shapes with outline; seat index -1; the path is built.
    static std::unique_ptr<TTableSegment> CreateRectFill(const TGPRect& ARect, quint32 AColor,
                                                         quint32 ALineColor, quint32 ALineWidth);
    static std::unique_ptr<TTableSegment> CreateEllipseFill(const TGPRect& ARect, quint32 AColor,
                                                            quint32 ALineColor, quint32 ALineWidth);
    static std::unique_ptr<TTableSegment> CreateRoundRectFill(const TGPRect& ARect, quint32 AColor,
                                                              quint32 ALineColor,
                                                              quint32 ALineWidth);
    // A round or elliptic table top in AColor made opaque; seat index -1; no path.
    static std::unique_ptr<TTableSegment> CreateRoundTable(const TGPRect& ARect, quint32 AColor);
    // A text area; no path; the seat index stays 0.
    static std::unique_ptr<TTableSegment> CreateText(const TGPRect& ARect, quint32 AColor);
    // A ts_Custom image cell at (x, y) showing the named custom picture of TableStyleManager.
    // bWithSeat and the offsets are not used; the seat index stays 0.
    static std::unique_ptr<TTableSegment> CreateCustomImage(int x, int y, const QString& imagename,
                                                            bool bWithSeat, int ASeatOffsetX,
                                                            int ASetOffsetY);
    // A free picture (imagename: the file's full path) scaled into ARect.
    static std::unique_ptr<TTableSegment> CreateCustomImage2(const TGPRect& ARect,
                                                             const QString& imagename);
    // A copy of the seat index, types, rectangle, path, colours, line width, angle, custom
    // picture and style; not of the id, label position, seat flag or loaded picture.
    static std::unique_ptr<TTableSegment> CreateCopy(const TTableSegment& segment);

    // Reads a "table-segment" element of a table and appends the cell to the table's cells.
    static TTableSegment* CreateFromXML(TTableSegmentList& tableCells,
                                        const QXmlStreamAttributes& xmlattribs);
    // Reads a "table-segment" element of a dance floor (rectangle, types, fill colour, angle)
    // and appends the cell to the floor's cells; an empty floorLabelRect takes the rectangle of
    // a filled rectangle cell.
    static TTableSegment* CreateFromXML(TTableSegmentList& floorCells, TGPRect& floorLabelRect,
                                        const QXmlStreamAttributes& xmlattribs);

    TTableSegment(const TTableSegment&) = delete;
    TTableSegment& operator=(const TTableSegment&) = delete;
    ~TTableSegment();

    // Writes the empty element "table-segment" on one line.
    void WriteXML(QIODevice& file) const;
    // Draws the cell's own shape or free picture at its position (the owner applies the angle
    // and draws style pictures and texts).
    void DrawSegment(QPainter& g, TViewOptions viewoptions);
    // The rectangle, or the bounds of the rectangle turned by the angle about its centre.
    TGPRect CalcBoundingRect() const;
    TSeatOrientation GetSeatOrient() const;
    // Image cell of a seat type (ts_TS .. ts_CSc); IsCircSeat: of a round seat type.
    bool IsSeat() const;
    bool IsCircSeat() const;
    TSeatLabelPosition GetLabelPos() const { return FLabelPos; }
    // Loads the free picture of an sdtCustomImage cell through GlobalImageMap.
    void LoadImage();
    // Rebuilds the outline of a filled rectangle, ellipse or rounded rectangle in the cell's
    // own coordinates; other draw types keep their path.
    void UpdatePath();

    // Properties.
    TPoint GetETopLeft() const { return {FRect.X, FRect.Y}; }
    void SetETopLeft(const TPoint& p);
    TTableSegmentType GetESegmentType() const { return FSegmenttype; }
    TSegmentDrawType GetEDrawType() const { return FDrawType; }
    void SetEDrawType(TSegmentDrawType value) { FDrawType = value; }
    qint32 GetEWidth() const { return FRect.Width; }
    void SetEWidth(qint32 value) { FRect.Width = value; }
    qint32 GetEHeight() const { return FRect.Height; }
    void SetEHeight(qint32 value) { FRect.Height = value; }

    // Fields; the owner, the factory and the designer work on them directly.
    QUuid FUniqueID;
    TSegmentDrawType FDrawType = sdtImage;
    TTableSegmentType FSegmenttype = ts_TL;
    TSeatLabelPosition FLabelPos = slpOnTop;
    bool FCreateSeat = false;
    qint32 FCustomImageIndex = 0;
    QString FCustomImageName;
    TGPRect FRect;
    std::unique_ptr<QPainterPath> FPath;
    quint32 FFillColor = 0;
    quint32 FLineColor = 0;
    quint32 FLineWidth = 0;
    float FRotationAngle = 0;
    TSegmentImageList* FSegmentImages = nullptr; // shared, kept by TableStyleManager
    QImage FCustomImage;                         // shared with GlobalImageMap
    qint32 FSeatIdx = 0;

private:
    TTableSegment() = default;
    static std::unique_ptr<TTableSegment> CreateFill(const TGPRect& ARect, TSegmentDrawType kind,
                                                     quint32 AColor, quint32 ALineColor,
                                                     quint32 ALineWidth);
};

// The corner radius of a rounded-rectangle cell: min(width / 2, height / 2, 10).
float SegmentCornerRadius(qint32 width, qint32 height);

} // namespace qv
