/*
 * Exercises the cells of a table plan: their construction and geometry, their XML text in both
 * directions, and their pixels on off-screen images. The XML tests send a cell through Written,
 * pass the text to AttributesOf and hand the attributes to TTableSegment::CreateFromXML, while
 * Attrs builds attributes directly for input the writer would not produce. The drawing tests paint
 * inside an inner scope and then compare single pixels or regions. The tests share global state,
 * namely the program folder variable, the graphics resources and the table style manager, which
 * the fixture sets up before each test. Style and picture lookups depend on that order.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/errors.h"
#include "foundation/gp_image_map.h"
#include "foundation/graphics_resources.h"
#include "foundation/paths.h"
#include "plan/table_segment.h"
#include "plan/table_styles.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <initializer_list>
#include <utility>

using namespace qv;

namespace {

using test::SourceDir;

// Gives the exact bytes WriteXML emits, including the closing line break, so that tests can
// compare whole texts instead of parsed values.
QByteArray Written(const TTableSegment& s) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    s.WriteXML(buffer);
    return buffer.data();
}

// The attributes of the first element of xml, as the event parser hands them over.
QXmlStreamAttributes AttributesOf(const QByteArray& xml) {
    // Stops at the first start tag, so anything behind it goes unread. On empty or malformed text
    // the loop ends without a match, because atEnd is also true after a parse error.
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement) return reader.attributes();
    // ADD_FAILURE marks the test as failed but carries on. The ASSERT macros return without a
    // value and so cannot be used in a function that returns one. The caller then works with an
    // empty attribute list.
    ADD_FAILURE() << "no element in " << xml.constData();
    return {};
}

// Keeps the order of the list and does not parse or check anything, so malformed values reach
// CreateFromXML just as the test spells them.
QXmlStreamAttributes Attrs(std::initializer_list<std::pair<const char*, const char*>> list) {
    QXmlStreamAttributes a;
    for (const auto& [name, value] : list)
        a.append(QString::fromUtf8(name), QString::fromUtf8(value));
    return a;
}

// Program folder and style manager of every test here: the repository (shipped pictures).
class TableSegmentTest : public ::testing::Test {
protected:
    // The variable is saved and redirected before the two setup calls, so that whatever they look
    // up by program folder is found in the repository rather than in the folder of the calling
    // environment.
    void SetUp() override {
        FSavedDir = qgetenv("QUORVEL_PROGRAM_DIR");
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        InitGraphicsResources();
        CreateTableStyleManager();
    }
    // Undoes SetUp in reverse: the style manager goes first, while the variable still names the
    // folder it was created under, and only then does the saved value return.
    void TearDown() override {
        FreeTableStyleManager();
        qputenv("QUORVEL_PROGRAM_DIR", FSavedDir);
    }
    // Carries the variable's former value from SetUp to TearDown. GoogleTest makes a new fixture
    // object for each test, so nothing carries over to the next one.
    QByteArray FSavedDir;
};

// ---- Construction and geometry -------------------------------------------------------------

TEST_F(TableSegmentTest, Constructors) {
    auto img = TTableSegment::Create(5, 6, ts_TE, true);
    EXPECT_EQ(img->FSegmenttype, ts_TE);
    EXPECT_TRUE(img->FCreateSeat);
    EXPECT_EQ(img->FSeatIdx, -1);
    EXPECT_EQ(img->FDrawType, sdtImage);
    EXPECT_EQ(img->FRect, (TGPRect{0, 0, 0, 0})); // the owner places it

    auto placed = TTableSegment::CreateImage(5, 6, ts_BS);
    EXPECT_EQ(placed->FRect, (TGPRect{5, 6, 0, 0}));
    EXPECT_FALSE(placed->FCreateSeat);
    EXPECT_EQ(placed->FSeatIdx, -1);

    // A round table forces its fill opaque: 0x12345678 becomes 0xFF345678, with the alpha byte 12
    // replaced by FF. It holds no path, unlike the rectangle, ellipse and rounded fills.
    auto top = TTableSegment::CreateRoundTable({1, 2, 100, 80}, 0x12345678u);
    EXPECT_EQ(top->FFillColor, 0xFF345678u);
    EXPECT_EQ(top->FPath, nullptr);
    EXPECT_EQ(top->FSeatIdx, -1);

    // A text cell keeps the alpha it is given, here 80, and starts at seat index 0, where the
    // cells above start at -1.
    auto text = TTableSegment::CreateText({1, 2, 30, 10}, 0x80FFFFFFu);
    EXPECT_EQ(text->FDrawType, sdtTableText);
    EXPECT_EQ(text->FFillColor, 0x80FFFFFFu);
    EXPECT_EQ(text->FSeatIdx, 0);

    // The picture index must equal the one the style manager returns for the same name in other
    // letter case, so the lookup ignores case. The flag passed as true does not end up in
    // FCreateSeat.
    auto custom = TTableSegment::CreateCustomImage(7, 8, QStringLiteral("stage.png"), true, 3, 4);
    EXPECT_EQ(custom->FSegmenttype, ts_Custom);
    EXPECT_EQ(custom->FDrawType, sdtImage);
    EXPECT_EQ(custom->FRect, (TGPRect{7, 8, 0, 0}));
    EXPECT_FALSE(custom->FCreateSeat);
    EXPECT_EQ(custom->FSeatIdx, 0);
    EXPECT_EQ(custom->FCustomImageIndex,
              TableStyleManager->GetCustomImage(QStringLiteral("STAGE.png")));

    // The setters each change their own part of the rectangle and leave the rest alone. A negative
    // top is legal, since cells may reach above the origin of their table.
    TTableSegment& s = *img;
    s.SetETopLeft({40, -20});
    s.SetEWidth(60);
    s.SetEHeight(30);
    EXPECT_EQ(s.FRect, (TGPRect{40, -20, 60, 30}));
    EXPECT_EQ(s.GetETopLeft(), (TPoint{40, -20}));
}

TEST_F(TableSegmentTest, PathsAndCornerRadius) {
    // The three results fit half the shorter side with a cap of 10: 16 / 2 = 8, 60 / 2 = 30 cut to
    // 10, and 15 / 2 = 7.5.
    EXPECT_FLOAT_EQ(SegmentCornerRadius(16, 40), 8);
    EXPECT_FLOAT_EQ(SegmentCornerRadius(60, 60), 10);
    EXPECT_FLOAT_EQ(SegmentCornerRadius(60, 15), 7.5f);

    // The offset 100, 200 is deliberately far from zero, so a path built in table coordinates
    // instead of cell coordinates would show up in the bounding rectangle.
    const TGPRect r{100, 200, 16, 40};
    for (auto make : {&TTableSegment::CreateRectFill, &TTableSegment::CreateEllipseFill,
                      &TTableSegment::CreateRoundRectFill}) {
        // The three factories share one signature of rectangle, fill colour, line colour and line
        // width, which is what lets a single loop call them through a pointer.
        auto s = make(r, 0xFF00FF00u, 0xFF000000u, 2);
        ASSERT_NE(s->FPath, nullptr);
        EXPECT_EQ(s->FPath->boundingRect(), QRectF(0, 0, 16, 40)); // the cell's own coordinates
        EXPECT_EQ(s->FSeatIdx, -1);
        EXPECT_EQ(s->FLineWidth, 2u);
    }
    auto rr = TTableSegment::CreateRoundRectFill(r, 0, 0, 0);
    // The corner radius 8 cuts the corner: (1, 1) lies outside, the middle of the edge inside.
    EXPECT_FALSE(rr->FPath->contains(QPointF(1, 1)));
    // With radius 8 on a width of 16 the corner arc is centred on (8, 8). The point (1, 1) lies
    // about 9.9 away and so outside, while (8, 1) lies 7 away and so inside.
    EXPECT_TRUE(rr->FPath->contains(QPointF(8, 1)));

    // Resizing and UpdatePath rebuild the same path object; other draw types keep theirs.
    QPainterPath* before = rr->FPath.get();
    // The pointer saved above is only compared, and the cell goes on owning the path. The new
    // bounds show that the contents were rebuilt within the same object.
    rr->SetEWidth(60);
    rr->UpdatePath();
    EXPECT_EQ(rr->FPath.get(), before);
    EXPECT_EQ(rr->FPath->boundingRect(), QRectF(0, 0, 60, 40));
    // Once the cell is a polygon, the narrower width no longer reaches the path: the cell is 10
    // wide, yet the path still measures 60 by 40.
    rr->SetEDrawType(sdtFillPoly);
    rr->SetEWidth(10);
    rr->UpdatePath();
    EXPECT_EQ(rr->FPath->boundingRect(), QRectF(0, 0, 60, 40));
}

TEST_F(TableSegmentTest, SeatKindsAndOrientation) {
    // Expected answers for each type. A circular seat is also a seat, never the reverse. soCenter
    // is returned both for centre seats and for types that are no seats, so orientation alone
    // cannot tell whether a cell is a seat.
    struct Case {
        TTableSegmentType type;
        bool seat, circ;
        TSeatOrientation orient;
    } cases[] = {
        {ts_TL, false, false, soCenter},       {ts_TE, false, false, soCenter},
        {ts_RB, false, false, soCenter},       {ts_TS, true, false, soTopOfTable},
        {ts_BS, true, false, soBottomOfTable}, {ts_LS, true, false, soLeftOfTable},
        {ts_RS, true, false, soRightOfTable},  {ts_CS, true, false, soCenter},
        {ts_TSc, true, true, soTopOfTable},    {ts_BSc, true, true, soBottomOfTable},
        {ts_LSc, true, true, soLeftOfTable},   {ts_RSc, true, true, soRightOfTable},
        {ts_CSc, true, true, soCenter},        {ts_Fill, false, false, soCenter},
        {ts_Custom, false, false, soCenter},
    };
    for (const Case& c : cases) {
        auto s = TTableSegment::CreateImage(0, 0, c.type);
        EXPECT_EQ(s->IsSeat(), c.seat) << int(c.type);
        EXPECT_EQ(s->IsCircSeat(), c.circ) << int(c.type);
        EXPECT_EQ(s->GetSeatOrient(), c.orient) << int(c.type);
        s->SetEDrawType(sdtFillRect); // only image cells are seats
        EXPECT_FALSE(s->IsSeat());
        EXPECT_FALSE(s->IsCircSeat());
    }
}

TEST_F(TableSegmentTest, BoundingRect) {
    auto s = TTableSegment::CreateRectFill({0, 0, 60, 20}, 0, 0, 0);
    EXPECT_EQ(s->CalcBoundingRect(), (TGPRect{0, 0, 60, 20}));
    // The cell turns about its centre (30, 10). A quarter turn swaps the half extents 30 and 10,
    // so x runs from 20 to 40 and y from -20 to 40.
    s->FRotationAngle = 90;
    EXPECT_EQ(s->CalcBoundingRect(), (TGPRect{20, -20, 20, 60}));
    // The box is rounded outwards to whole pixels. Horizontally 1.72 to 58.28 becomes 1 to 59,
    // vertically -18.28 to 38.28 becomes -19 to 39, and both sides measure 58.
    s->FRotationAngle = 45; // half diagonal extent 40 / sqrt(2) * 2 = 56.57 about (30, 10)
    EXPECT_EQ(s->CalcBoundingRect(), (TGPRect{1, -19, 58, 58}));
}

TEST_F(TableSegmentTest, CopyTakesTheListedFields) {
    // The fields are given values other than their defaults, so that a field the copy skips can be
    // told from one it takes over.
    auto s = TTableSegment::CreateRoundRectFill({1, 2, 30, 40}, 0xFF112233u, 0xFF445566u, 3);
    s->FUniqueID = QUuid::createUuid();
    s->FSeatIdx = 4;
    s->FLabelPos = slpOdd;
    s->FCreateSeat = true;
    s->FRotationAngle = 90;
    s->FCustomImageName = QStringLiteral("x.png");
    s->FCustomImageIndex = 2;
    s->FSegmentImages = TableStyleManager->GetSegmentImages(QStringLiteral("rctable2"));

    auto c = TTableSegment::CreateCopy(*s);
    EXPECT_EQ(c->FSeatIdx, 4);
    EXPECT_EQ(c->FDrawType, sdtFillRoundRect);
    EXPECT_EQ(c->FRect, s->FRect);
    ASSERT_NE(c->FPath, nullptr);
    // The path is duplicated, so reshaping the copy leaves the source alone. The style's image
    // list, compared further down, is shared by pointer instead.
    EXPECT_NE(c->FPath.get(), s->FPath.get());
    EXPECT_EQ(*c->FPath, *s->FPath);
    EXPECT_EQ(c->FFillColor, 0xFF112233u);
    EXPECT_EQ(c->FLineColor, 0xFF445566u);
    EXPECT_EQ(c->FLineWidth, 3u);
    EXPECT_EQ(c->FRotationAngle, 90);
    EXPECT_EQ(c->FCustomImageName, QStringLiteral("x.png"));
    EXPECT_EQ(c->FCustomImageIndex, 2);
    EXPECT_EQ(c->FSegmentImages, s->FSegmentImages);
    // These three stay behind. The copy has a null id rather than a second use of the source's id,
    // and label position and seat creation fall back to their defaults.
    EXPECT_TRUE(c->FUniqueID.isNull());
    EXPECT_EQ(c->FLabelPos, slpOnTop);
    EXPECT_FALSE(c->FCreateSeat);

    // A source without a path must copy to a cell without one, so the copy may not dereference the
    // pointer unchecked.
    EXPECT_EQ(TTableSegment::CreateCopy(*TTableSegment::CreateRoundTable({}, 0))->FPath, nullptr);
}

// ---- XML -----------------------------------------------------------------------------------

TEST_F(TableSegmentTest, WritesExactText) {
    // The fill has seat index -1, no style and no rotation, and the text leaves out all three
    // attributes. Colours are written as alpha, red, green, blue in upper-case hex.
    auto fill = TTableSegment::CreateRectFill({50, 50, 200, 140}, 0xFFFFFFFFu, 0xFF102030u, 2);
    EXPECT_EQ(Written(*fill), QByteArray("<table-segment type=\"0\" drawtype=\"1\" left=\"50\" "
                                         "top=\"50\" width=\"200\" height=\"140\" "
                                         "fillcolor=\"#FFFFFFFF\" linewidth=\"2\" "
                                         "linecolor=\"#FF102030\" />\r\n"));

    // An image cell writes its seat index, style and angle but no colours or line width. The angle
    // is stored as a whole number, so 22.5 comes out as 22 and the fraction is lost in the file.
    auto chair = TTableSegment::CreateImage(60, -5, ts_TSc);
    chair->FSeatIdx = 3;
    chair->FRect.Width = chair->FRect.Height = 60;
    chair->FRotationAngle = 22.5f; // rounds to the even neighbour
    chair->FSegmentImages = TableStyleManager->GetSegmentImages(QStringLiteral("rctable2"));
    EXPECT_EQ(Written(*chair), QByteArray("<table-segment type=\"17\" seatidx=\"3\" "
                                          "drawtype=\"0\" left=\"60\" top=\"-5\" width=\"60\" "
                                          "height=\"60\" style=\"rctable2\" angle=\"22\" />\r\n"));

    // A custom cell of the designer keeps seat index 0; names are escaped UTF-8.
    const QString name = QStringLiteral("B\u00FChne & \"Pult\".png");
    // Quotes and ampersands become entities, and the umlaut becomes the two bytes C3 BC. Neither a
    // style nor an angle is set, so neither is written.
    auto custom = TTableSegment::CreateCustomImage(0, 0, name, false, 0, 0);
    EXPECT_EQ(Written(*custom), QByteArray("<table-segment type=\"23\" seatidx=\"0\" "
                                           "drawtype=\"0\" left=\"0\" top=\"0\" width=\"0\" "
                                           "height=\"0\" image=\"B\xC3\xBChne &amp; "
                                           "&quot;Pult&quot;.png\" />\r\n"));

    // Free pictures: relative to the program's picture folders, else the full path.
    struct Case {
        QString path;
        QByteArray attrs;
    } cases[] = {
        {GetImagePath(QStringLiteral("deco/vase.png"), QStringLiteral("objects")),
         "filename=\"deco/vase.png\" path=\"objects\" "},
        {GetImagePath(QStringLiteral("stage.png"), QStringLiteral("tables")),
         "filename=\"stage.png\" path=\"tables\" "},
        {QStringLiteral("/home/planner/pictures/arch.png"),
         "filename=\"/home/planner/pictures/arch.png\" "},
    };
    // Storing the folder as a keyword with a relative name lets a plan find its shipped pictures
    // wherever the program folder lies. Pictures from elsewhere keep their full path and get no
    // path attribute.
    for (const Case& c : cases) {
        auto free = TTableSegment::CreateCustomImage2({0, 0, 10, 10}, c.path);
        // (the constructor leaves the seat index at 0)
        EXPECT_EQ(Written(*free), "<table-segment type=\"0\" seatidx=\"0\" drawtype=\"7\" "
                                  "left=\"0\" top=\"0\" "
                                  "width=\"10\" height=\"10\" " +
                                      c.attrs + "/>\r\n");
        // and it reads back to the same picture
        TTableSegmentList cells;
        // The parser resolves the attributes and CreateFromXML joins folder and name again, so the
        // full path must return. The index stays -1, as the picture is held by name.
        TTableSegment* back = TTableSegment::CreateFromXML(cells, AttributesOf(Written(*free)));
        EXPECT_EQ(back->FCustomImageName, c.path);
        EXPECT_EQ(back->FCustomImageIndex, -1);
    }
}

TEST_F(TableSegmentTest, RoundTrip) {
    // One cell for each of five draw types. The order matters, since the check after the loop
    // picks the chair by its position, index 3.
    TTableSegmentList source;
    source.push_back(TTableSegment::CreateEllipseFill({1, 2, 30, 40}, 0xFF00FF00u, 0xFF0000FFu, 4));
    source.push_back(
        TTableSegment::CreateRoundRectFill({-10, 5, 16, 40}, 0xFFABCDEFu, 0xFF000000u, 0));
    source.push_back(TTableSegment::CreateRoundTable({62, 62, 149, 149}, 0xFFFFFFFFu));
    source.back()->FLineColor = 0xFF000000u; // read back opaque
    source.push_back(TTableSegment::CreateImage(120, 0, ts_BS));
    // Index 0 is a real seat and has to survive the trip, unlike -1, which stands for no seat and
    // is not written.
    source.back()->FSeatIdx = 0;
    source.back()->FRotationAngle = -90;
    // a style name of multi-byte characters
    source.back()->FSegmentImages =
        TableStyleManager->GetSegmentImages(QStringLiteral("Gr\u00FCn \u20AC"));
    source.push_back(TTableSegment::CreateText({50, 50, 100, 20}, 0xFFFFFFFFu));

    TTableSegmentList read;
    for (const auto& s : source) {
        TTableSegment* r = TTableSegment::CreateFromXML(read, AttributesOf(Written(*s)));
        // The list owns the new cell and the returned pointer refers to its last element, so it
        // must not be deleted by the caller.
        ASSERT_EQ(r, read.back().get());
        EXPECT_FALSE(r->FUniqueID.isNull());
        EXPECT_EQ(r->FSegmenttype, s->FSegmenttype);
        EXPECT_EQ(r->FDrawType, s->FDrawType);
        EXPECT_EQ(r->FRect, s->FRect);
        EXPECT_EQ(r->FRotationAngle, s->FRotationAngle);
        EXPECT_EQ(r->FSegmentImages, s->FSegmentImages);
        // A missing seat index reads as -1, and the comparison maps negative source values to the
        // same number.
        EXPECT_EQ(r->FSeatIdx, s->FSeatIdx < 0 ? -1 : s->FSeatIdx);
        EXPECT_EQ(r->FCustomImageIndex, -1);
        // Image cells write no colours, as the exact texts above show, so for them there is
        // nothing to compare. Text cells are left out as well.
        if (s->FDrawType != sdtImage && s->FDrawType != sdtTableText) {
            EXPECT_EQ(r->FFillColor, s->FFillColor);
            EXPECT_EQ(r->FLineColor, s->FLineColor);
            EXPECT_EQ(r->FLineWidth, s->FLineWidth);
        }
        EXPECT_EQ(r->FPath != nullptr, s->FPath != nullptr) << int(s->FDrawType);
        if (s->FPath) {
            EXPECT_EQ(*r->FPath, *s->FPath);
        }
        // Writing the read cell again must give identical bytes, which also covers attributes that
        // the field comparisons leave out.
        EXPECT_EQ(Written(*r), Written(*s)); // nothing lost
    }
    EXPECT_EQ(read.size(), source.size());
    EXPECT_EQ(read[3]->FSegmentImages->stylename(), QStringLiteral("Gr\u00FCn \u20AC"));

    // A polygon cell writes its colours, but reading does not take them back.
    auto poly = TTableSegment::CreateText({0, 0, 10, 10}, 0);
    // The poly cell starts as a text cell with colour 0, so the 0 found after reading shows that
    // the written colour was ignored. This read appends to the same list, which is why its size is
    // compared beforehand.
    poly->SetEDrawType(sdtFillPoly);
    poly->FFillColor = 0xFF123456u;
    const QByteArray text = Written(*poly);
    EXPECT_TRUE(text.contains("fillcolor=\"#FF123456\""));
    TTableSegment* back = TTableSegment::CreateFromXML(read, AttributesOf(text));
    EXPECT_EQ(back->FFillColor, 0u);
}

TEST_F(TableSegmentTest, ReadsTypesAndValuesSafely) {
    // Types and draw types can be given as names in any letter case, as ordinals or as hex with a
    // dollar sign: $16 is 22, which is ts_Fill. An empty type gives ts_Custom, but an unknown or
    // out-of-range one gives ts_TL. The draw type name "image" means sdtCustomImage, not sdtImage.
    struct Case {
        const char* type;
        const char* drawtype;
        TTableSegmentType wantType;
        TSegmentDrawType wantDraw;
    } cases[] = {
        {"tsc", "ROUND-TABLE", ts_TSc, sdtRoundTable},
        {"fill", "image", ts_Fill, sdtCustomImage},
        {"5", "6", ts_BE, sdtFillRoundRect},
        {"", "", ts_Custom, sdtImage},
        {"99", "8", ts_TL, sdtImage}, // out of range: the first enumerator
        {"-3", "255", ts_TL, sdtImage},
        {"$16", "$7", ts_Fill, sdtCustomImage},
        {"chair", "hexagon", ts_TL, sdtImage}, // unknown names
    };
    for (const Case& c : cases) {
        TTableSegmentList cells;
        TTableSegment* s = TTableSegment::CreateFromXML(
            cells, Attrs({{"type", c.type}, {"drawtype", c.drawtype}}));
        EXPECT_EQ(s->FSegmenttype, c.wantType) << c.type;
        EXPECT_EQ(s->FDrawType, c.wantDraw) << c.drawtype;
    }

    TTableSegmentList cells;
    TTableSegment* s = TTableSegment::CreateFromXML(cells, Attrs({{"guid", "not-a-guid"},
                                                                  {"drawtype", "rect"},
                                                                  {"fillcolor", "#00112233"},
                                                                  {"linecolor", "#7F445566"}}));
    // An unreadable guid is replaced by a new id instead of being an error. The colours lose their
    // alpha, so #00112233 reads as 0xFF112233, and the absent numbers read as 0, apart from the
    // seat index.
    EXPECT_FALSE(s->FUniqueID.isNull());
    EXPECT_EQ(s->FSeatIdx, -1);
    EXPECT_EQ(s->FFillColor, 0xFF112233u);
    EXPECT_EQ(s->FLineColor, 0xFF445566u);
    EXPECT_EQ(s->FLineWidth, 0u);
    EXPECT_EQ(s->FRotationAngle, 0);
    EXPECT_EQ(s->FSegmentImages, nullptr);

    s = TTableSegment::CreateFromXML(cells, Attrs({{"drawtype", "ellipse"}, {"seatidx", "-8"}}));
    // Without colour attributes a filled cell turns white with a black outline. A seat index below
    // zero, here -8, is normalised to -1.
    EXPECT_EQ(s->FFillColor, 0xFFFFFFFFu);
    EXPECT_EQ(s->FLineColor, 0xFF000000u);
    EXPECT_EQ(s->FSeatIdx, -1);

    const QXmlStreamAttributes same = Attrs({{"guid", "0d5b3a1e-4c2f-4e8a-9b7d-1a2b3c4d5e6f"}});
    // A well-formed guid is kept as it is, so a cell keeps its identity across saving and loading.
    EXPECT_EQ(TTableSegment::CreateFromXML(cells, same)->FUniqueID,
              QUuid(QStringLiteral("0d5b3a1e-4c2f-4e8a-9b7d-1a2b3c4d5e6f")));

    // A relative free picture in a folder other than the two the writer names is looked up in
    // "objects".
    s = TTableSegment::CreateFromXML(
        cells, Attrs({{"drawtype", "image"}, {"filename", "arch.png"}, {"path", "../../etc"}}));
    EXPECT_EQ(s->FCustomImageName,
              GetImagePath(QStringLiteral("arch.png"), QStringLiteral("objects")));

    // Errors: a negative line width, a rectangle whose edge does not fit, a number that is no
    // number.
    const size_t before = cells.size();
    // The size was taken just before, so that the last check can show that a throwing call leaves
    // the list as it was.
    EXPECT_THROW(
        TTableSegment::CreateFromXML(cells, Attrs({{"drawtype", "rect"}, {"linewidth", "-1"}})),
        ERangeError);
    for (const char* name : {"seatidx", "angle", "left", "linewidth"})
        EXPECT_THROW(TTableSegment::CreateFromXML(cells, Attrs({{"drawtype", "rect"}, {name, "seven"}})),
                     EConvertError)
            << name;
    // 2147483000 + 1000 = 2147484000 exceeds the largest 32-bit int, 2147483647. Each number is
    // valid alone, and only the right edge overflows.
    EXPECT_THROW(
        TTableSegment::CreateFromXML(cells, Attrs({{"left", "2147483000"}, {"width", "1000"}})),
        EOverflowError);
    EXPECT_EQ(cells.size(), before); // nothing half-read is appended
}

TEST_F(TableSegmentTest, ReadsDanceFloorCells) {
    // This overload also takes a label rectangle and reads fewer attributes. It takes over type,
    // draw type, rectangle, fill colour and angle, and ignores guid, seat index and style. A
    // rectangle tile gets no path.
    TTableSegmentList tiles;
    TGPRect label{0, 0, 0, 0};
    TTableSegment* rect =
        TTableSegment::CreateFromXML(tiles, label,
                                     Attrs({{"guid", "0d5b3a1e-4c2f-4e8a-9b7d-1a2b3c4d5e6f"},
                                            {"type", "CS"},
                                            {"drawtype", "rect"},
                                            {"left", "10"},
                                            {"top", "20"},
                                            {"width", "30"},
                                            {"height", "40"},
                                            {"fillcolor", "#00ABCDEF"},
                                            {"seatidx", "2"},
                                            {"style", "rcdfloor"},
                                            {"angle", "90"}}));
    // The first rectangle tile also sets the label area, through the reference parameter.
    EXPECT_EQ(label, (TGPRect{10, 20, 30, 40}));
    EXPECT_EQ(rect->FSegmenttype, ts_CS);
    EXPECT_EQ(rect->FFillColor, 0xFFABCDEFu);
    EXPECT_EQ(rect->FRotationAngle, 90);
    EXPECT_TRUE(rect->FUniqueID.isNull());
    EXPECT_EQ(rect->FSeatIdx, -1);
    EXPECT_EQ(rect->FSegmentImages, nullptr);
    EXPECT_EQ(rect->FPath, nullptr);

    // A second rectangle leaves the label where the first put it.
    TTableSegment::CreateFromXML(tiles, label,
                                 Attrs({{"drawtype", "1"}, {"width", "5"}, {"height", "5"}}));
    EXPECT_EQ(label, (TGPRect{10, 20, 30, 40}));

    // An ellipse tile does get a path, in its own coordinates, and a white fill when no colour is
    // given.
    TTableSegment* oval = TTableSegment::CreateFromXML(
        tiles, label, Attrs({{"drawtype", "ellipse"}, {"width", "60"}, {"height", "30"}}));
    ASSERT_NE(oval->FPath, nullptr);
    EXPECT_EQ(oval->FPath->boundingRect(), QRectF(0, 0, 60, 30));
    EXPECT_EQ(oval->FFillColor, 0xFFFFFFFFu);
    EXPECT_EQ(tiles.size(), 3u);
}

// ---- Drawing -------------------------------------------------------------------------------

TEST_F(TableSegmentTest, DrawsFilledCells) {
    auto rect = TTableSegment::CreateRectFill({10, 10, 40, 30}, 0xFFFF0000u, 0xFF0000FFu, 3);
    QImage img = test::Canvas(60, 60);
    {
        // The inner scope destroys the painter and so ends painting before the pixels are read.
        QPainter p(&img);
        rect->DrawSegment(p, TViewOptions());
    }
    // The cell covers x 10 to 49 and y 10 to 39. With a line width of 3 the outline takes columns
    // 10 to 12 and the fill starts at 13, while column 50 and row 40 are already outside.
    EXPECT_EQ(img.pixel(9, 20), 0u);           // outside
    EXPECT_EQ(img.pixel(10, 20), 0xFF0000FFu); // the outline lies inside the rectangle
    EXPECT_EQ(img.pixel(12, 20), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(13, 20), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(30, 25), 0xFFFF0000u);
    EXPECT_EQ(img.pixel(49, 39), 0xFF0000FFu);
    EXPECT_EQ(img.pixel(50, 40), 0u);

    // Round table: filled and outlined twice with the selection pen, or black in high contrast.
    auto top = TTableSegment::CreateRoundTable({0, 0, 60, 60}, 0xFF00FF00u);
    QImage normal = test::Canvas(60, 60), contrast = test::Canvas(60, 60);
    {
        QPainter p(&normal);
        top->DrawSegment(p, TViewOptions());
    }
    {
        QPainter p(&contrast);
        top->DrawSegment(p, TViewOptions{voHighContrast});
    }
    // The centre is filled alike in both modes, and (2, 2) lies outside the circle and stays
    // transparent. Only the rim, sampled at the top of the circle, may differ between the two
    // pens.
    EXPECT_EQ(normal.pixel(30, 30), 0xFF00FF00u);
    EXPECT_EQ(qAlpha(normal.pixel(2, 2)), 0);
    EXPECT_NE(normal.pixel(30, 0), contrast.pixel(30, 0));
    EXPECT_EQ(contrast.pixel(30, 30), 0xFF00FF00u);

    // Image and text cells are drawn by their owner.
    QImage none = test::Canvas(60, 60);
    {
        QPainter p(&none);
        TTableSegment::CreateImage(0, 0, ts_Fill)->DrawSegment(p, TViewOptions());
        TTableSegment::CreateText({0, 0, 60, 60}, 0xFFFFFFFFu)->DrawSegment(p, TViewOptions());
    }
    for (int y = 0; y < 60; y += 7)
        for (int x = 0; x < 60; x += 7)
            EXPECT_EQ(none.pixel(x, y), 0u);
}

TEST_F(TableSegmentTest, DrawsFreePictures) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("dot.png"));
    QImage dot(2, 2, QImage::Format_ARGB32);
    dot.fill(QColor(0, 128, 0));
    ASSERT_TRUE(dot.save(path));

    // The picture of 2 by 2 pixels is stretched to 20 by 10 at (5, 5), so the last covered pixel
    // is (24, 14).
    auto cell = TTableSegment::CreateCustomImage2({5, 5, 20, 10}, path);
    QImage img = test::Canvas(40, 40);
    {
        QPainter p(&img);
        cell->DrawSegment(p, TViewOptions());
    }
    EXPECT_EQ(img.pixel(5, 5), 0xFF008000u);
    EXPECT_EQ(img.pixel(24, 14), 0xFF008000u); // scaled into the cell
    EXPECT_EQ(img.pixel(25, 15), 0u);
    EXPECT_FALSE(cell->FCustomImage.isNull());
    EXPECT_TRUE(GlobalImageMap->HasImage(path)); // shared through the image map

    // A missing file shows the missing-picture mark at its own size.
    ASSERT_TRUE(LoadMissingImageBitmap(
        GetImagePath(QStringLiteral("missing_image.png"), QStringLiteral("system"))));
    // The cell is much larger than the mark, so a mark scaled to the cell would fail the
    // comparison below.
    auto missing = TTableSegment::CreateCustomImage2({0, 0, 200, 200},
                                                     dir.filePath(QStringLiteral("gone.png")));
    QImage shown = test::Canvas(200, 200);
    {
        QPainter p(&shown);
        missing->DrawSegment(p, TViewOptions());
    }
    EXPECT_TRUE(missing->FCustomImage.isNull());
    const QImage& mark = MissingImageBitmap;
    // Only the top left region of the mark's size is compared. The mark is converted to
    // premultiplied ARGB first, because images in different formats do not compare as equal.
    EXPECT_EQ(shown.copy(0, 0, mark.width(), mark.height()),
              mark.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

// A rectangle table and a dance floor laid out as the table factory lays them, drawn from the
// shipped styles, for a person to look at.
TEST_F(TableSegmentTest, DrawsShippedStylesForInspection) {
    TSegmentImageList* style = TableStyleManager->GetSegmentImages(QStringLiteral("rctable2"));
    TSegmentImageList* floor = TableStyleManager->GetSegmentImages(QStringLiteral("rcdfloor"));
    QImage img(520, 320, QImage::Format_ARGB32_Premultiplied);
    // The opaque background doubles as a reference: a later check looks for a pixel that no longer
    // has this colour.
    img.fill(QColor(0xF4, 0xF5, 0xF7));
    {
        QPainter p(&img);
        // The layout below is in table coordinates, so the pixel checks at the end add 10 to both
        // axes.
        p.translate(10, 10);
        // 3 × 2 rectangle table with seats on the top and the bottom.
        struct Cell {
            TTableSegmentType t;
            int x, y;
        };
        // The border cells run clockwise on a grid of 60, giving an outline 300 wide and 240 high
        // whose middle stays empty until the fill is drawn.
        const Cell cells[] = {{ts_TL, 0, 0},     {ts_TE, 60, 0},    {ts_TE, 120, 0},
                              {ts_TE, 180, 0},   {ts_TR, 240, 0},   {ts_RE, 240, 60},
                              {ts_RE, 240, 120}, {ts_BR, 240, 180}, {ts_BE, 180, 180},
                              {ts_BE, 120, 180}, {ts_BE, 60, 180},  {ts_BL, 0, 180},
                              {ts_LE, 0, 120},   {ts_LE, 0, 60}};
        for (const Cell& c : cells)
            style->Draw(p, c.t, c.x, c.y);
        // The fill spans (50, 50) to (250, 190) and overlaps the border cells by 10 on each side,
        // so it has to be drawn after them. Line width 0 leaves it without an outline.
        TTableSegment::CreateRectFill({50, 50, 200, 140}, 0xFFFFFFFFu, 0, 0)
            ->DrawSegment(p, TViewOptions());
        for (int x : {60, 120, 180})
            style->Draw(p, ts_TS, x, 0);
        for (int x : {60, 120})
            style->Draw(p, ts_BSc, x, 180);
        // Both seat markings go onto the same bottom place, and the faded one comes second so that
        // it lies over the occupied chair.
        OccupiedSeatImages->Draw(p, ts_BS, 180, 180);
        BlockedSeatImages->DrawFaded(p, ts_BS, 180, 180);
        // 3 × 2 dance floor
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 2; ++r)
                floor->Draw(p, ts_CS, 320 + 60 * c, 20 + 60 * r);
    }
    // The painter has ended by now, so the saved picture is complete. It is written before the
    // pixel checks and is there to look at even when one of them fails.
    const QString out = QDir(test::ArtifactDir()).filePath(QStringLiteral("table_styles.png"));
    EXPECT_TRUE(img.save(out));
    // The table top is white where the fill cell covers the edge cells' inner band ...
    EXPECT_EQ(img.pixel(10 + 150, 10 + 120), 0xFFFFFFFFu);
    // The point (55, 55) lies in the overlap of the top left corner cell and the fill, so white
    // here shows that the fill was painted on top.
    EXPECT_EQ(img.pixel(10 + 55, 10 + 55), 0xFFFFFFFFu);
    // ... chairs sit outside it, and the floor is tiled without gaps.
    EXPECT_NE(img.pixel(10 + 90, 10 + 28), 0xFFF4F5F7u);
    for (int x = 330; x < 510; x += 3)
        EXPECT_EQ(qAlpha(img.pixel(x, 31)), 255);
}

} // namespace
