// Shapes, path shapes, lines and pictures: geometry, stored paths, hit tests, XML, copies, and a
// review picture of every kind.

#include "common/test_support.h"
#include "foundation/conversions.h"
#include "foundation/gp_image_map.h"
#include "foundation/graphics_resources.h"
#include "foundation/paths.h"
#include "plan/designer_objects.h"
#include "plan/free_graphics_xml.h"
#include "plan/image_object.h"
#include "plan/label_object.h"
#include "plan/line_object.h"
#include "plan/plan_xml.h"
#include "plan/shape_object.h"
#include "plan/text_object.h"
#include "plan_fakes.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

using namespace qv;
using namespace qv::test;

namespace {

class GraphicsObjects : public ::testing::Test {
protected:
    // GoogleTest runs this once for each suite, so it runs again for Pictures, which inherits it.
    // The program folder is set first, before the resources are set up and the path of the
    // missing-image picture is asked for.
    static void SetUpTestSuite() {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(QDir(SourceDir()).absolutePath()));
        InitGraphicsResources();
        RegisterFreeGraphicsElements();
        LoadMissingImageBitmap(
            GetImagePath(QStringLiteral("missing_image.png"), QStringLiteral("system")));
    }
};

// Returns the raw text of the first match, so entities such as &amp; stay escaped. A missing
// attribute and an empty one both compare equal to an empty string. The word boundary keeps
// "width" from matching inside linewidth="3". The name goes into the pattern unescaped.
QString AttributeOf(const QByteArray& xml, const QString& name) {
    const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(name));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(xml));
    return m.hasMatch() ? m.captured(1) : QString();
}

// Compares with opaque white, the colour the canvases are filled with, and stops at the first
// pixel that differs. An image without pixels counts as blank.
bool IsBlank(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != qRgb(255, 255, 255)) return false;
    return true;
}

// The bytes of a path of two figures: a closed triangle, and a closed figure of two Bezier
// segments whose last point also carries the marker bit.
struct TPathBytes {
    // Eight bytes a point, x then y as 32-bit floats with the lowest byte first; Types holds one
    // byte a point, so a complete path has Points.size() == 8 * Types.size().
    QByteArray Points;
    QByteArray Types;
};
TPathBytes CurvedPath() {
    // Points 0 to 2 are the triangle, 3 to 9 the curved figure. The control points reach x = 110
    // and y = -5.5, but the curve itself only gets to about 101.98 and -1.625. With the triangle's
    // lowest point at 40 this gives the bounds of 102 x 42 that the tests expect, not 110 x 51.
    const float pts[][2] = {{0, 0},      {50, 0},   {50, 40},  {60, 10},     {70, -5.5f},
                            {90, -5.5f}, {100, 10}, {110, 30}, {80, 45.25f}, {60, 10}};
    const quint8 types[] = {0x00, 0x01, 0x81, 0x00, 0x03, 0x03, 0x03, 0x03, 0x03, 0xA3};
    TPathBytes b;
    for (const auto& p : pts) {
        for (float f : p) {
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            // Shifting the bits out makes the byte order independent of the machine. For example
            // 50.0f has the bits 0x42480000 and is stored as 00 00 48 42.
            for (int i = 0; i < 4; ++i)
                b.Points.append(char((bits >> (8 * i)) & 0xFF));
        }
    }
    // The length must be passed: the first type byte is zero, and a plain C string would end
    // there.
    b.Types = QByteArray(reinterpret_cast<const char*>(types), sizeof types);
    return b;
}

// The stored width, height and angle contradict the path on purpose, so a reader that trusted them
// would fail the size and angle checks. pathsize is separate from the data, which lets a test
// state a count that the bytes do not support.
QByteArray RectElement(const TPathBytes& b, qint32 pathsize, const char* extra = "") {
    return QStringLiteral("<rect guid=\"6a1e7a52-9a4b-4c3e-8e2a-0b8d3c2f1a22\" left=\"30\" "
                          "top=\"40\" width=\"999\" height=\"999\" angle=\"45\" linewidth=\"3\" "
                          "linecolor=\"#FF102030\" fillcolor=\"#80FFEE00\" %1 pathsize=\"%2\" "
                          "pathpoints=\"%3\" pathtypes=\"%4\"/>")
        .arg(QLatin1String(extra))
        .arg(pathsize)
        .arg(BytesToHex(b.Points), BytesToHex(b.Types))
        .toUtf8();
}

// ---- Drawn shapes -------------------------------------------------------------------------

TEST_F(GraphicsObjects, DrawnShapeRectangleGrowsForItsOutline) {
    FakeRoot room;
    auto* shape =
        new TQV_ShapeObject(&room, shdtRect, {10, 10, 100, 50}, 0xFF000000u, 0xFFFFFFFFu, 5.0f);
    // The numbers fit an outline of 5 moving the origin out by 3 (5 / 2 cut to 2, plus 1) and
    // adding 7 to each side (5 + 2). With an outline of 0 one unit remains all round, which gives
    // 9, 9 and 102 x 52 below.
    EXPECT_EQ(shape->GetObjectRect(), (TGPRect{7, 7, 107, 57}));
    EXPECT_FALSE(shape->EGUID().isNull());
    shape->SetLineWidth(0);
    EXPECT_EQ(shape->GetObjectRect(), (TGPRect{9, 9, 102, 52}));
    EXPECT_EQ(shape->GetTypeID(), QStringLiteral("QV_SHAPE"));
}

TEST_F(GraphicsObjects, RoundedCornersNeverExceedTenOrHalfTheShorterSide) {
    // Half the shorter side of 8 is 4. For 100 x 60 the half would be 30, so the limit of 10
    // applies. A negative side, as in the third call, counts by its absolute length.
    EXPECT_FLOAT_EQ(TQV_ShapeObject::RoundRadius(8, 30), 4.0f);
    EXPECT_FLOAT_EQ(TQV_ShapeObject::RoundRadius(100, 60), 10.0f);
    EXPECT_FLOAT_EQ(TQV_ShapeObject::RoundRadius(-8, 30), 4.0f);
}

TEST_F(GraphicsObjects, DrawTypeTextReadsByNumberOrNameInAnyCase) {
    const struct {
        const char* Text;
        TShapeDrawType Want;
    } cases[] = {{"2", shdtEllipse}, {"eLLiPse", shdtEllipse},
                 {"oval", shdtNone}, {"round-rect", shdtRoundRect},
                 {"RECT", shdtRect}, {"9", shdtNone}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        auto shape = ParseAs<TQV_ShapeObject>(
            QStringLiteral("<shape drawtype=\"%1\" left=\"1\" top=\"2\" width=\"30\" "
                           "height=\"20\"/>")
                .arg(QLatin1String(c.Text))
                .toUtf8());
        // An unknown draw type does not refuse the element: "oval" and "9" still give a shape,
        // only one of type shdtNone. "oval" is an element name of the path shapes but no draw
        // type.
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->DrawType(), c.Want);
        // Only drawn shapes get a figure.
        EXPECT_EQ(!shape->FigurePath().isEmpty(), c.Want != shdtNone);
    }
}

TEST_F(GraphicsObjects, DrawnShapeXmlRoundTripAndAngle) {
    FakeRoot room;
    auto* shape = new TQV_ShapeObject(&room, shdtRoundRect, {20, 30, 100, 60}, 0xFF112233u,
                                      0x80445566u, 4.0f);
    // An angle of zero is left out of the file, and a drawn shape writes its draw type in place of
    // path data.
    const QByteArray unturned = WrittenXML(*shape);
    EXPECT_FALSE(unturned.contains("angle="));
    EXPECT_TRUE(unturned.startsWith("<shape drawtype=\"round-rect\" "));
    EXPECT_FALSE(unturned.contains("pathsize"));
    shape->SetAngle(90);
    const QByteArray turned = WrittenXML(*shape);
    EXPECT_EQ(AttributeOf(turned, QStringLiteral("angle")), QStringLiteral("90"));
    auto read = ParseAs<TQV_ShapeObject>(turned);
    ASSERT_TRUE(read);
    // Comparing the whole text covers each attribute that is written, so a value lost on reading
    // shows up even without a check of its own.
    EXPECT_EQ(WrittenXML(*read), turned);
    EXPECT_EQ(read->LineColor(), 0xFF112233u);
    EXPECT_EQ(read->FillColor(), 0x80445566u);
}

TEST_F(GraphicsObjects, CopiesGetFreshGuidsAndKeepLooks) {
    FakeRoot room;
    auto* shape =
        new TQV_ShapeObject(&room, shdtEllipse, {20, 30, 100, 60}, 0xFF112233u, 0x80445566u, 4.0f);
    shape->SetAngle(30);
    // Taken after the turn, so the check below compares two turned shapes and would notice a copy
    // that shifted while its angle was set.
    const TGPPointF centre = shape->GetCenterPt();
    // CreateCopy hands back a base pointer; the cast also proves that the copy is of the same
    // kind.
    auto* copy = dynamic_cast<TQV_ShapeObject*>(shape->CreateCopy(&room, false, false));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->EGUID(), shape->EGUID());
    EXPECT_FALSE(copy->EGUID().isNull());
    EXPECT_EQ(copy->GetAngle(), 30);
    EXPECT_EQ(copy->LineColor(), 0xFF112233u);
    EXPECT_EQ(copy->FillColor(), 0x80445566u);
    EXPECT_EQ(copy->GetCenterPt(), centre);

    auto* line = new TQV_LineObject(0, 0, 10, 10, 0xFF000000u, 2);
    room.AddChild(line);
    auto* linecopy = line->CreateCopy(&room, false, false);
    // Both ids are checked for null before they are compared, because a copy without an id would
    // also differ from its original.
    EXPECT_FALSE(line->EGUID().isNull());
    EXPECT_FALSE(linecopy->EGUID().isNull());
    EXPECT_NE(linecopy->EGUID(), line->EGUID());

    // A nil GUID in a file counts as missing.
    auto read = ParseAs<TQV_LineObject>(
        "<line guid=\"00000000-0000-0000-0000-000000000000\" x1=\"1\" y1=\"2\" x2=\"3\" "
        "y2=\"4\"/>");
    ASSERT_TRUE(read);
    EXPECT_FALSE(read->EGUID().isNull());
}

TEST_F(GraphicsObjects, SelectionPassDrawsOnlyTheFrameOfSelectedShapes) {
    FakeRoot room;
    // The fill is opaque blue and the point (30, 25) is the exact centre of the shape, so a
    // selection pass that filled the inside would be seen there.
    auto* shape =
        new TQV_ShapeObject(&room, shdtRect, {10, 10, 40, 30}, 0xFF000000u, 0xFF0000FFu, 1.0f);
    QImage img = test::Canvas(80, 60, Qt::white);
    {
        // The block ends the painter before the pixels are read. The canvas is not cleared between
        // the two passes, so the second check means something only because the first pass left it
        // blank.
        QPainter g(&img);
        shape->DrawGPObject(g, 0, 0, TViewOptions(), dsSelectionRender, nullptr);
    }
    EXPECT_TRUE(IsBlank(img));
    shape->SetSelected(true);
    {
        QPainter g(&img);
        shape->DrawGPObject(g, 0, 0, TViewOptions(), dsSelectionRender, nullptr);
    }
    EXPECT_FALSE(IsBlank(img));
    // The inside stays unfilled: only the frame and handles are drawn.
    EXPECT_EQ(img.pixel(30, 25), qRgb(255, 255, 255));
}

TEST_F(GraphicsObjects, FindingShapesUnderTheMouse) {
    FakeRoot room;
    auto* ellipse = new TQV_ShapeObject(&room, shdtEllipse, {100, 100, 100, 50}, 0xFF000000u,
                                        0xFFFFFFFFu, 1.0f);
    QImage img = test::Canvas(10, 10, Qt::white);
    QPainter g(&img);
    QTransform gt;
    // Starts at a value that is not expected back, so the check for -1 proves that the search sets
    // it.
    qint32 area = 7;
    EXPECT_EQ(ellipse->GetObjectAt({150, 125}, g, gt, false, false, area), ellipse);
    EXPECT_EQ(area, -1);
    // The ellipse has half axes of 50 and 25 about (150, 125). For (103, 103) the sum (47/50)^2 +
    // (22/25)^2 is about 1.66, and above 1 means outside.
    EXPECT_EQ(ellipse->GetObjectAt({103, 103}, g, gt, false, false, area), nullptr)
        << "the corner of the bounds lies outside the ellipse";
    EXPECT_EQ(ellipse->GetObjectAt({150, 125}, g, gt, true, false, area), nullptr)
        << "only selected shapes answer a search for selected ones";
    // A turned drawn shape is found where it is drawn.
    ellipse->SetAngle(90);
    // Turned by 90 degrees about its centre the ellipse spans x 125 to 175 and y 75 to 175. So
    // (150, 84), above the old bounds, now hits, and (105, 125), inside before the turn, now
    // misses.
    EXPECT_EQ(ellipse->GetObjectAt({150, 84}, g, gt, false, false, area), ellipse);
    EXPECT_EQ(ellipse->GetObjectAt({105, 125}, g, gt, false, false, area), nullptr);

    // A selected path shape reports which of its first four points is near the mouse.
    QPainterPath figure;
    // The corners are stored in the order (0,0), (100,0), (100,50), (0,50), and the element shifts
    // them by 100, 100. The areas expected below follow from this order.
    figure.addRect(QRectF(0, 0, 100, 50));
    const TGPPath path = TGPPath::FromPainterPath(figure);
    auto rect = ParseAs<TQV_RectObject>(
        QStringLiteral("<rect left=\"100\" top=\"100\" pathsize=\"4\" pathpoints=\"%1\" "
                       "pathtypes=\"%2\"/>")
            .arg(BytesToHex(path.PointBytes()), BytesToHex(path.TypeBytes()))
            .toUtf8());
    ASSERT_TRUE(rect);
    rect->SetSelected(true);
    // The area counts the points from 1: (103, 103) lies near the first corner at (100, 100), and
    // (195, 145) near the third at (200, 150). Away from the points a path shape reports 0, where
    // the drawn ellipse above reported -1.
    EXPECT_EQ(rect->GetObjectAt({103, 103}, g, gt, true, false, area), rect.get());
    EXPECT_EQ(area, 1);
    EXPECT_EQ(rect->GetObjectAt({195, 145}, g, gt, true, false, area), rect.get());
    EXPECT_EQ(area, 3);
    EXPECT_EQ(rect->GetObjectAt({150, 125}, g, gt, true, false, area), rect.get());
    EXPECT_EQ(area, 0);
}

// ---- Path shapes --------------------------------------------------------------------------

TEST_F(GraphicsObjects, StoredPathWritesBackByteForByte) {
    const TPathBytes b = CurvedPath();
    auto shape = ParseAs<TQV_RectObject>(RectElement(b, 10));
    ASSERT_TRUE(shape);
    ASSERT_TRUE(shape->Path());
    EXPECT_EQ(shape->Path()->Count(), 10);
    const QByteArray written = WrittenXML(*shape);
    EXPECT_TRUE(written.startsWith("<rect "));
    EXPECT_EQ(AttributeOf(written, QStringLiteral("pathsize")), QStringLiteral("10"));
    // The attributes must equal the source bytes, marker bit included, so what the drawn path
    // cannot express still has to survive from file to file.
    EXPECT_EQ(AttributeOf(written, QStringLiteral("pathpoints")), BytesToHex(b.Points));
    EXPECT_EQ(AttributeOf(written, QStringLiteral("pathtypes")), BytesToHex(b.Types));
    // The size is that of the path's bounds, not the stored one; the angle is not read back.
    EXPECT_EQ(shape->ERect(), (TGPRect{30, 40, 102, 42}));
    EXPECT_EQ(shape->RotationAngle(), 0.0f);
    EXPECT_FALSE(written.contains("angle="));
    // Reading what was written gives the same text again.
    auto again = ParseAs<TQV_RectObject>(written);
    ASSERT_TRUE(again);
    EXPECT_EQ(WrittenXML(*again), written);
    // The curves and both closed figures reach the drawn path.
    const QPainterPath drawn = shape->FigurePath();
    // QPainterPath stores a cubic as one CurveToElement followed by two data elements, so counting
    // the first kind gives one for each Bezier segment. One move is expected for each of the two
    // figures.
    int curves = 0, moves = 0;
    for (int i = 0; i < drawn.elementCount(); ++i) {
        curves += drawn.elementAt(i).type == QPainterPath::CurveToElement;
        moves += drawn.elementAt(i).type == QPainterPath::MoveToElement;
    }
    EXPECT_EQ(curves, 2);
    EXPECT_EQ(moves, 2);
    // The point lies in the triangle, whose slanted side is at y = 36 for x = 45, and well left of
    // the second figure, which starts at x = 60.
    EXPECT_TRUE(drawn.contains(QPointF(45, 5)));
}

TEST_F(GraphicsObjects, LongPathsSurviveTheirFile) {
    QPainterPath zigzag;
    zigzag.moveTo(0, 0);
    // One move and 5999 lines make 6000 points. Multiples of 0.25 and 7.5 in this range are exact
    // as floats, so the bytes can be compared without rounding loss. The points fill 48,000 bytes,
    // or 96,000 hexadecimal digits in a single attribute.
    for (int i = 1; i < 6000; ++i)
        zigzag.lineTo(i * 0.25, (i % 2) * 7.5);
    const TGPPath path = TGPPath::FromPainterPath(zigzag);
    ASSERT_EQ(path.Count(), 6000);
    const QByteArray xml = RectElement({path.PointBytes(), path.TypeBytes()}, 6000);
    auto shape = ParseAs<TQV_RectObject>(xml);
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->Path()->Count(), 6000);
    EXPECT_EQ(AttributeOf(WrittenXML(*shape), QStringLiteral("pathpoints")),
              BytesToHex(path.PointBytes()));
}

// The count that is read is the smallest of the stated size, the whole points present and the
// types present, and not below 0. For example 8 * 3 + 5 = 29 bytes hold three whole points; the
// five bytes left over are dropped. The largest qint32 is among the sizes because eight bytes for
// each point would overflow 32 bits.
TEST_F(GraphicsObjects, ShortOrBrokenPathDataNeverReadsPastItsBuffers) {
    const TPathBytes b = CurvedPath();
    const struct {
        const char* Name;
        QByteArray Points;
        QByteArray Types;
        qint32 Size;
        qint32 Want;
    } cases[] = {
        {"fewer points than stated", b.Points.left(8 * 3 + 5), b.Types, 10, 3},
        {"fewer types than stated", b.Points, b.Types.left(2), 10, 2},
        {"huge stated size", b.Points, b.Types, 2147483647, 10},
        {"negative size", b.Points, b.Types, -4, 0},
        {"no data", QByteArray(), QByteArray(), 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        auto shape = ParseAs<TQV_OvalObject>(
            RectElement({c.Points, c.Types}, c.Size).replace("<rect ", "<oval "));
        // Damaged path data costs the shape its points, not its existence: the element is still
        // read, and it must also survive being written and drawn.
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->Path()->Count(), c.Want);
        (void)WrittenXML(*shape);
        (void)shape->FigurePath();
    }
    // Text that is not hexadecimal reads as no path.
    auto broken = ParseAs<TQV_RRectObject>(
        "<rrect left=\"1\" top=\"1\" pathsize=\"2\" pathpoints=\"zz\" pathtypes=\"0001\"/>");
    ASSERT_TRUE(broken);
    // The types are valid here, but without points nothing can be paired with them, so the path is
    // empty and the shape has no width.
    EXPECT_EQ(broken->Path()->Count(), 0);
    EXPECT_EQ(broken->EWidth(), 0);
}

TEST_F(GraphicsObjects, FiguresBuiltInCodeUseTheStoredLayout) {
    QPainterPath rect;
    rect.addRect(QRectF(0, 0, 10, 5));
    const TGPPath r = TGPPath::FromPainterPath(rect);
    // Four types for four corners: QPainterPath closes a rectangle with a fifth element that
    // repeats the first corner, and the stored layout leaves that one out.
    EXPECT_EQ(r.Types(), QByteArray::fromHex("00010181"));
    QPainterPath ellipse;
    ellipse.addEllipse(QRectF(0, 0, 10, 5));
    const TGPPath e = TGPPath::FromPainterPath(ellipse);
    // A start point and three points for each of the four curves that Qt uses for an ellipse: 1 +
    // 4 * 3 = 13.
    EXPECT_EQ(e.Count(), 13);
    EXPECT_EQ(quint8(e.Types().back()), 0x83);
    // Both kinds come back as the same figure.
    EXPECT_EQ(r.ToPainterPath().boundingRect(), QRectF(0, 0, 10, 5));
    // Converting there and back must give an equal path, or shapes would change a little each time
    // they pass through a QPainterPath.
    EXPECT_EQ(TGPPath::FromPainterPath(r.ToPainterPath()), r);
    EXPECT_EQ(TGPPath::FromPainterPath(e.ToPainterPath()), e);
}

TEST_F(GraphicsObjects, PathShapeResizeScalesAndApplyBakesTheMatrix) {
    auto shape = ParseAs<TQV_RectObject>(RectElement(CurvedPath(), 10));
    ASSERT_TRUE(shape);
    const TGPRect before = shape->ERect(); // 30, 40, 102 x 42
    EXPECT_FALSE(shape->RightResize(55, 0));
    // The new width shows at once, 102 + 55 = 157, while the path itself is changed only by
    // ApplyEditTransform, which then leaves an identity matrix behind.
    EXPECT_EQ(shape->EWidth(), before.Width + 55);
    shape->ApplyEditTransform();
    EXPECT_EQ(shape->ERect(), (TGPRect{before.X, before.Y, before.Width + 55, before.Height}));
    EXPECT_TRUE(shape->PendingTransform()->isIdentity());
    // From the left: the corner moves by the collected offset.
    shape->LeftResize(15, 0);
    EXPECT_EQ(shape->MoveOffset().X, 15);
    shape->ApplyEditTransform();
    EXPECT_EQ(shape->ERect().X, before.X + 15);
    // Pulling the left side in by 15 takes 15 from the 157 reached before: 102 + 55 - 15 = 142.
    // After the apply the offset is part of the position and must be zero, or a second apply would
    // move the shape again.
    EXPECT_EQ(shape->EWidth(), before.Width + 40);
    EXPECT_EQ(shape->MoveOffset(), (TPoint{0, 0}));

    // A path without width scales by 0 instead of dividing by zero.
    auto flat = ParseAs<TQV_RectObject>(
        "<rect left=\"0\" top=\"0\" pathsize=\"2\" pathpoints=\"0000000000000000000000000000"
        "2041\" pathtypes=\"0001\"/>");
    ASSERT_TRUE(flat);
    EXPECT_EQ(flat->EWidth(), 0);
    flat->LeftResize(-10, 0);
    // m11 is the horizontal scale of a QTransform. With an old width of 0 the quotient new / old
    // has no usable value.
    EXPECT_EQ(flat->PendingTransform()->m11(), 0.0);
}

TEST_F(GraphicsObjects, PathShapeTurnsAboutItsCentre) {
    // A pathsize of 3 cuts the curved figure off, so only the triangle is left. Its right angle is
    // at point 1, (50, 0).
    auto oval = ParseAs<TQV_OvalObject>(RectElement(CurvedPath(), 3).replace("<rect ", "<oval "));
    ASSERT_TRUE(oval);
    const TGPRect r0 = oval->ERect(); // a 50 x 40 triangle
    oval->SetAngle(90);
    EXPECT_EQ(oval->GetAngle(), 90);
    // A quarter turn swaps the sides, 50 x 40 to 40 x 50. To keep the centre, the left edge moves
    // by (50 - 40) / 2 = 5, from 30 to 35.
    EXPECT_EQ(oval->EWidth(), r0.Height);
    EXPECT_EQ(oval->EHeight(), r0.Width);
    EXPECT_EQ(oval->ERect().X, r0.X + (r0.Width - r0.Height) / 2);
    // The vertex test finds the right angle of the turned triangle at its new place.
    TGPPointF vertex;
    // Path points are relative to the shape's top-left corner, so the corner is shifted by it
    // before the test, which then asks two units to the right of the exact place.
    const QPointF corner = QTransform()
                               .translate(oval->ERect().X, oval->ERect().Y)
                               .map(oval->FigurePath().elementAt(1));
    EXPECT_TRUE(oval->PointInObject({float(corner.x()) + 2, float(corner.y())}, vertex));
}

// ---- Lines --------------------------------------------------------------------------------

TEST_F(GraphicsObjects, LineKeepsItsBoundsAndRelativePoints) {
    TQV_LineObject line(100, 50, 40, 80, 0xFF000000u, 1);
    // The bounds take the smaller x and y, 40 and 50. The ends are kept relative to that corner:
    // (100 - 40, 0) and (0, 80 - 50).
    EXPECT_EQ(line.ERect(), (TGPRect{40, 50, 60, 30}));
    EXPECT_EQ(line.EPoint1(), (TPoint{60, 0}));
    EXPECT_EQ(line.EPoint2(), (TPoint{0, 30}));
    EXPECT_EQ(line.GetTypeID(), QStringLiteral("QV_LINE"));

    TQV_LineObject w(100, 10, 130, 10, 0xFF000000u, 1);
    // A negative width puts the second end to the left of the first: 100 - 20 = 80, while the
    // first end stays at 100.
    w.SetWidth(-20);
    EXPECT_EQ(w.ERect().X + w.EPoint2().X, 80);
    EXPECT_EQ(w.ERect().X + w.EPoint1().X, 100);
    // The setter takes coordinates of the parent, although EPoint1 returns relative ones. The
    // first end goes to (0, 30) and the second stays at (80, 10), which gives bounds of 0, 10 and
    // 80 x 20.
    w.SetEPoint1({0, 30});
    EXPECT_EQ(w.ERect(), (TGPRect{0, 10, 80, 20}));

    // Bottom-left to top-right keeps its direction through a file.
    TQV_LineObject up(10, 90, 70, 20, 0xFF336699u, 3);
    const QByteArray xml = WrittenXML(up);
    EXPECT_TRUE(xml.startsWith("<line guid=\""));
    // The file holds the two end points and no rectangle, because a rectangle alone could not tell
    // which of its diagonals the line follows.
    EXPECT_FALSE(xml.contains("left="));
    auto read = ParseAs<TQV_LineObject>(xml);
    ASSERT_TRUE(read);
    EXPECT_EQ(WrittenXML(*read), xml);
    EXPECT_EQ(read->ERect().X + read->EPoint1().X, 10);
    // The bounds start at y = 20 and the first end lies 70 below that, so the sum is 90 again.
    EXPECT_EQ(read->ERect().Y + read->EPoint1().Y, 90);
    EXPECT_EQ(read->LineWidth(), 3);
    EXPECT_EQ(read->LineColor(), 0xFF336699u);

    // A copy keeps width and colour through a file.
    std::unique_ptr<TQV_Object> copy(up.CreateCopy(nullptr, false, false));
    const QByteArray copyxml = WrittenXML(*copy);
    EXPECT_EQ(AttributeOf(copyxml, QStringLiteral("linewidth")), QStringLiteral("3"));
    EXPECT_EQ(AttributeOf(copyxml, QStringLiteral("linecolor")), QStringLiteral("#FF336699"));
}

TEST_F(GraphicsObjects, LineHitToleranceIsFiveOrItsWidthInScreenUnits) {
    QImage img = test::Canvas(10, 10, Qt::white);
    QPainter g(&img);
    qint32 area = 0;
    QTransform gt;
    TQV_LineObject thin(0, 100, 200, 100, 0xFF000000u, 1);
    // The tolerance is a total width, half of it on each side: 5 gives 2.5, so 2.3 off hits and
    // 2.8 misses. The line of width 12 below reaches 6 units, so 5.8 hits and 6.3 misses.
    EXPECT_EQ(thin.GetObjectAt({100, 102.3}, g, gt, false, false, area), &thin);
    EXPECT_EQ(thin.GetObjectAt({100, 97.7}, g, gt, false, false, area), &thin);
    EXPECT_EQ(thin.GetObjectAt({100, 102.8}, g, gt, false, false, area), nullptr);
    TQV_LineObject wide(0, 100, 200, 100, 0xFF000000u, 12);
    EXPECT_EQ(wide.GetObjectAt({100, 105.8}, g, gt, false, false, area), &wide);
    EXPECT_EQ(wide.GetObjectAt({100, 106.3}, g, gt, false, false, area), nullptr);
    // Under a zoom of 2 the tolerance still counts in screen units.
    g.scale(2, 2);
    // At this zoom the line is drawn at y = 200. A distance of 2.3 still hits but 3 misses; if the
    // tolerance grew with the zoom it would reach 5 units and 3 would hit.
    EXPECT_EQ(thin.GetObjectAt({200, 202.3}, g, gt, false, false, area), &thin);
    EXPECT_EQ(thin.GetObjectAt({200, 203}, g, gt, false, false, area), nullptr);
    // The search takes the zoom from the painter, so it is reset before the points below are given
    // unscaled.
    g.resetTransform();
    // A line of no length is still found near its point.
    TQV_LineObject dot(50, 50, 50, 50, 0xFF000000u, 1);
    EXPECT_EQ(dot.ERect(), (TGPRect{50, 50, 0, 0}));
    EXPECT_EQ(dot.GetObjectAt({50, 51.5}, g, gt, false, false, area), &dot);
    EXPECT_EQ(dot.GetObjectAt({50, 53}, g, gt, false, false, area), nullptr);
}

TEST_F(GraphicsObjects, LineEndHandles) {
    // The root's origin of 100, 100 is added to the line, so its ends are hit at (110, 120) and
    // (210, 170). Both probes lie 3 units off on each axis, and objpt returns the end relative to
    // the line's bounds.
    FakeRoot room({100, 100, 600, 600});
    auto* line = new TQV_LineObject(10, 20, 110, 70, 0xFF000000u, 1);
    room.AddChild(line);
    TGPPointF objpt, offs;
    THitTestRegion rgn = htNone;
    EXPECT_TRUE(line->HitTest({113, 123}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htP1Handle);
    EXPECT_EQ(objpt, (TGPPointF{0, 0}));
    EXPECT_TRUE(line->HitTest({207, 167}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htP2Handle);
    EXPECT_EQ(objpt, (TGPPointF{100, 50}));
    // (160, 145) is the exact middle of the line. HitTest answers for the two ends only, not for
    // the stretch between them.
    EXPECT_FALSE(line->HitTest({160, 145}, objpt, offs, rgn));
}

// ---- Pictures -----------------------------------------------------------------------------

class Pictures : public GraphicsObjects {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on
        // the picture files being there.
        ASSERT_TRUE(Dir.isValid());
        QImage img(640, 480, QImage::Format_ARGB32);
        img.fill(Qt::darkGreen);
        {
            QPainter g(&img);
            // The one yellow quarter makes the picture asymmetric, so a mirrored drawing can be
            // told from a plain one.
            g.fillRect(0, 0, 320, 240, Qt::yellow); // top-left quarter
        }
        // The ampersand and the spaces in the name make the XML tests cover escaping as well.
        ImageFile = Dir.filePath(QStringLiteral("stage & screen.png"));
        ASSERT_TRUE(img.save(ImageFile));
        // This file exists but holds no picture, which is a different failure from a file that is
        // missing.
        WriteFile(Dir.filePath(QStringLiteral("notapicture.png")), "plain text");
    }
    // Deleted together with the fixture object, so each test gets its own folder and files.
    QTemporaryDir Dir;
    QString ImageFile;
};

TEST_F(Pictures, SizeFromTheImageAndSharedThroughTheMap) {
    TQV_ImageObject natural({10, 20, 0, 0}, ImageFile);
    // A width and height of 0 ask for the picture's own size; other values, as in the next object,
    // stretch it.
    EXPECT_EQ(natural.ERect(), (TGPRect{10, 20, 640, 480}));
    TQV_ImageObject stretched({0, 0, 200, 100}, ImageFile);
    EXPECT_EQ(stretched.ERect(), (TGPRect{0, 0, 200, 100}));
    // Equal cache keys mean that both objects use the same pixel data and the file was not kept
    // twice.
    EXPECT_EQ(natural.CachedImage().cacheKey(), stretched.CachedImage().cacheKey());
    EXPECT_TRUE(GlobalImageMap->HasImage(ImageFile));
    {
        TQV_ImageObject third({0, 0, 20, 20}, ImageFile);
        third.ReleaseImageCache();
        // After a release the picture is available again on request. The third object is then
        // destroyed, and the check after the block makes sure the others did not lose their
        // picture with it.
        EXPECT_FALSE(third.CachedImage().isNull());
    }
    EXPECT_FALSE(stretched.CachedImage().isNull());
    EXPECT_EQ(stretched.GetTypeID(), QStringLiteral("QV_IMAGE"));
}

TEST_F(Pictures, UnloadablePictureDrawsTheMissingImageAndKeepsItsName) {
    // Without this the canvas could stay blank merely because the missing-image picture itself was
    // not loaded.
    ASSERT_FALSE(MissingImageBitmap.isNull());
    for (const QString& name : {Dir.filePath(QStringLiteral("gone.png")),
                                Dir.filePath(QStringLiteral("notapicture.png"))}) {
        SCOPED_TRACE(name.toStdString());
        TQV_ImageObject pic({0, 0, 40, 30}, name);
        EXPECT_TRUE(pic.CachedImage().isNull());
        QImage img = test::Canvas(40, 30, Qt::white);
        {
            QPainter g(&img);
            pic.DrawGPObject(g, 0, 0, TViewOptions(), dsScreenRender, nullptr);
        }
        EXPECT_FALSE(IsBlank(img));
        EXPECT_EQ(pic.ERect(), (TGPRect{0, 0, 40, 30}));
        // The name is written even though loading failed, so saving an event does not lose the
        // reference. The raw text can be compared because these two file names need no escaping.
        EXPECT_EQ(AttributeOf(WrittenXML(pic), QStringLiteral("filename")).toStdString(),
                  name.toStdString());
        // A failed load leaves no entry in the shared map.
        EXPECT_FALSE(GlobalImageMap->HasImage(name));
    }
}

TEST_F(Pictures, XmlKeepsAngleAndNameButNotMirroring) {
    FakeRoot room;
    auto* pic = new TQV_ImageObject({50, 60, 200, 100}, ImageFile);
    room.AddChild(pic);
    EXPECT_FALSE(WrittenXML(*pic).contains("angle="));
    pic->SetAngle(45);
    pic->SetMirrorX(true);
    const QByteArray xml = WrittenXML(*pic);
    EXPECT_EQ(AttributeOf(xml, QStringLiteral("angle")), QStringLiteral("45"));
    EXPECT_TRUE(xml.contains("stage &amp; screen.png"));
    auto read = ParseAs<TQV_ImageObject>(xml);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->EImageName(), ImageFile);
    EXPECT_EQ(read->GetAngle(), 45);
    EXPECT_EQ(read->ERect(), (TGPRect{50, 60, 200, 100}));
    // Mirroring is not written, so it is lost on reading, and for the same reason the text written
    // again is still identical.
    EXPECT_FALSE(read->MirrorX());
    EXPECT_EQ(WrittenXML(*read), xml);
}

TEST_F(Pictures, DraggingASidePastTheOtherMirrors) {
    TQV_ImageObject pic({100, 100, 200, 100}, ImageFile);
    pic.PrepareEditTransform();
    pic.LeftResize(260, 0); // the left side passes the right one by 60
    pic.ApplyEditTransform();
    EXPECT_TRUE(pic.MirrorX());
    EXPECT_FALSE(pic.MirrorY());
    // The left side goes from 100 to 360 while the right one stays at 300. The bounds become 300
    // to 360, a width of 60, and the crossing is recorded as a horizontal mirroring.
    EXPECT_EQ(pic.ERect(), (TGPRect{300, 100, 60, 100}));
    // The mirrored picture shows the image's top-left quarter at its top-right.
    QImage img = test::Canvas(400, 300, Qt::white);
    {
        QPainter g(&img);
        pic.DrawGPObject(g, 0, 0, TViewOptions(), dsScreenRender, nullptr);
    }
    // The upper half of the mirrored picture has yellow from x = 330 to 360 and green from 300 to
    // 330, so x = 350 and x = 310 test one side each.
    EXPECT_EQ(QColor(img.pixel(350, 110)), QColor(Qt::yellow));
    EXPECT_EQ(QColor(img.pixel(310, 110)), QColor(Qt::darkGreen));
}

TEST_F(Pictures, CopiesAndDesignerCells) {
    FakeRoot room;
    auto* pic = new TQV_ImageObject({100, 100, 200, 100}, ImageFile);
    room.AddChild(pic);
    pic->SetAngle(30);
    pic->SetMirrorY(true);
    auto* copy = dynamic_cast<TQV_ImageObject*>(pic->CreateCopy(&room, false, false));
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->EGUID(), pic->EGUID());
    EXPECT_EQ(copy->ERect(), pic->ERect());
    EXPECT_EQ(copy->GetAngle(), 30);
    EXPECT_TRUE(copy->MirrorY());
    // A copy shares the loaded picture instead of holding pixels of its own.
    EXPECT_EQ(copy->CachedImage().cacheKey(), pic->CachedImage().cacheKey());
    FakeRoot designer;
    // For the table designer a picture turns into another type, a segment cell, which carries over
    // the file name and bounds. The child count below shows that the call itself adds the cell to
    // its new parent.
    auto* cell = dynamic_cast<TQV_SegmentObject*>(pic->CreateTableEditorCopy(&designer));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->ECustomImageName(), ImageFile);
    EXPECT_EQ(cell->ERect(), pic->ERect());
    EXPECT_EQ(designer.GetChildCount(), 1);
}

TEST_F(Pictures, RotationHandlesLieSixUnitsOutside) {
    FakeRoot room;
    auto* pic = new TQV_ImageObject({100, 100, 200, 100}, ImageFile);
    room.AddChild(pic);
    TGPPointF objpt, offs;
    THitTestRegion rgn = htNone;
    // The corner is at (100, 100). Six units outside it on both axes is the handle for turning,
    // while the corner itself is the one for resizing, so the two must not cover each other.
    ASSERT_TRUE(pic->HitTest({94, 94}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htLTRotHandle);
    ASSERT_TRUE(pic->HitTest({100, 100}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htLTHandle);
    ASSERT_TRUE(pic->HitTest({200, 150}, objpt, offs, rgn));
    EXPECT_EQ(rgn, htObjArea);
    EXPECT_FALSE(pic->HitTest({50, 50}, objpt, offs, rgn));
}

// ---- Review picture -----------------------------------------------------------------------

TEST_F(Pictures, ReviewSheetOfEveryKind) {
    EventScope ev;
    FakeRoot room({0, 0, 900, 520});
    // Drawn shapes: rectangle, ellipse, rounded rectangle (one turned).
    new TQV_ShapeObject(&room, shdtRect, {20, 20, 140, 80}, 0xFF1F3A93u, 0xFFBBD7F5u, 5.0f);
    new TQV_ShapeObject(&room, shdtEllipse, {190, 20, 140, 80}, 0xFF8B0000u, 0xFFFFC0C0u, 3.0f);
    auto* rr = new TQV_ShapeObject(&room, shdtRoundRect, {360, 20, 140, 80}, 0xFF2E7D32u,
                                   0xFFC8E6C9u, 4.0f);
    rr->SetAngle(15);
    // Path shapes: rectangle, rounded rectangle, ellipse, and a stored curved path.
    const auto pathShape = [&](TQV_PathFigureObject* s, qint32 x, quint32 fill) {
        s->MoveAbsolute(x, 130);
        s->SetFillColor(fill);
        s->SetLineColor(0xFF000000u);
        s->SetLineWidth(2);
        s->SetWidth(120);
        s->SetHeight(70);
        s->UpdateObject();
        room.AddChild(s);
    };
    pathShape(new TQV_RectObject({}, 0, 0, 1), 20, 0xFFFFE082u);
    pathShape(new TQV_RRectObject({}, 0, 0, 1), 170, 0xFFFFCC80u);
    pathShape(new TQV_OvalObject({}, 0, 0, 1), 320, 0xFFB39DDBu);
    auto curved = ParseAs<TQV_RectObject>(RectElement(CurvedPath(), 10));
    ASSERT_TRUE(curved);
    curved->MoveAbsolute(480, 140);
    // release() hands the shape to the room; otherwise the unique_ptr would delete an object that
    // the room still draws.
    room.AddChild(curved.release());
    // A line.
    room.AddChild(new TQV_LineObject(620, 30, 860, 190, 0xFF6A1B9Au, 4));
    // A mirrored and turned picture.
    auto* pic = new TQV_ImageObject({40, 260, 200, 150}, ImageFile);
    room.AddChild(pic);
    pic->SetMirrorX(true);
    pic->SetAngle(20);
    // A two-line text.
    auto text = ParseAs<TQV_TextObject>(
        "<text left=\"300\" top=\"280\" font-family=\"Arial\" font-size=\"14\" "
        "font-weight=\"bold\" align=\"center\" font-color=\"#FF0D47A1\">Welcome to the "
        "<br/> summer gala</text>");
    ASSERT_TRUE(text);
    room.AddChild(text.release());
    // A label on a table.
    auto* table = new FakeTable(&room, {560, 300, 120, 60});
    // The field is set before the label is updated, because the label's text takes the table name
    // from it in place of [TABLENAME].
    table->MetaDataForWrite().SetField(QStringLiteral("TABLENAME"), QStringLiteral("Table 7"));
    auto* label = new TQV_LabelObject(120, 0, QString(), QStringLiteral("Tahoma"), table, 10,
                                      TFontStyles(), 0xFFFF0000u, TAlignment::taLeftJustify);
    label->SetEText(QStringLiteral("[TABLENAME]\n8 seats"));
    label->UpdateObject();

    QImage img = test::Canvas(900, 520, Qt::white);
    {
        QPainter g(&img);
        g.setRenderHint(QPainter::Antialiasing, true);
        // Painted by hand at the table's own rectangle, so the place the label belongs to is
        // visible in the saved picture.
        g.fillRect(QRectF(560, 300, 120, 60), QColor(0xD7, 0xCC, 0xC8));
        // Children are drawn in list order, so later ones cover earlier ones. The labels follow in
        // a pass of their own, and the selection frame of the turned shape comes last, on top.
        for (qint32 i = 0; i < room.GetChildCount(); ++i)
            room.GetChild(i)->DrawGPObject(g, 0, 0, TViewOptions(), dsScreenRender, nullptr);
        room.DrawInfoLabels(g, 0, 0);
        rr->SetSelected(true);
        rr->DrawGPObject(g, 0, 0, TViewOptions(), dsSelectionRender, nullptr);
    }
    EXPECT_EQ(label->GetInfoLabelText(), QStringLiteral("Table 7\n8 seats"));
    // The label's offset of 120, 0 counts from the table's corner: 560 + 120 = 680, and 300 stays.
    EXPECT_EQ(label->GetLabelDrawRect().topLeft(), QPointF(680, 300));
    const QString path = ArtifactDir() + QStringLiteral("/free_graphics.png");
    // QImage::save does not create folders, so the target folder has to exist first.
    QDir().mkpath(ArtifactDir());
    ASSERT_TRUE(img.save(path)) << path.toStdString();
}

} // namespace
