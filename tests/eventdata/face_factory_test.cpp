/*
 * Checks how pictures are composed from names: faces from layered strips, and coloured shapes. A
 * face name consists of a face type and one code character per layer; each code picks a cell from
 * its layer's strip, and higher layers are painted over lower ones. The fixture writes strips
 * whose colour gives away layer and variant and names them in a settings file, so a single pixel
 * tells which cell was drawn. The factories are shared objects, which is why the fixture resets
 * the face factory around each of its tests. The last test follows both kinds of picture into a
 * role configuration.
 */
#include "common/fake_shell.h"
#include "common/test_support.h"
#include "eventdata/face_factory.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/graphics_resources.h"
#include "foundation/ini_file.h"
#include "foundation/shell_services.h"

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// A strip of `cells` cells whose cell v is filled with rgb(layer * 40, v * 5, 0) over the
// rectangle `area` of the cell (the rest transparent).
QImage Strip(int layer, int cells, QRect area) {
    QImage strip(cells * FaceImageSize, FaceImageSize, QImage::Format_ARGB32);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    // Cell v starts at x = v * 60. The green value v * 5 stays within 255 up to cell 51, so a
    // strip may have at most 52 cells.
    for (int v = 0; v < cells; ++v)
        p.fillRect(area.translated(v * FaceImageSize, 0), QColor(layer * 40, v * 5, 0));
    return strip;
}

class FaceFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        const QString dir = FDir.path() + '/';
        // Layer 1 covers the whole cell, layer 2 the top half over it; layer 3 is narrower
        // than one cell, layer 4 names a missing file.
        ASSERT_TRUE(Strip(1, 40, {0, 0, 60, 60}).save(dir + "l1.png"));
        ASSERT_TRUE(Strip(2, 3, {0, 0, 60, 30}).save(dir + "l2.png"));
        ASSERT_TRUE(Strip(3, 1, {0, 0, 40, 60}).copy(0, 0, 40, 60).save(dir + "narrow.png"));
        test::WriteFile(dir + "qvconfig.ini",
                        "[FaceLayers]\nFACE_X_LAYER_1=" + (dir + "l1.png").toUtf8() +
                            "\nFACE_X_LAYER_2=" + (dir + "l2.png").toUtf8() +
                            "\nFACE_X_LAYER_3=" + (dir + "narrow.png").toUtf8() +
                            "\nFACE_X_LAYER_4=" + (dir + "missing.png").toUtf8() + "\n");
        FShell.Config = std::make_unique<TUTF8IniFile>(dir + "qvconfig.ini");
        SetShellServices(&FShell);
        InitGraphicsResources();
        // The factory outlives the single test and could still hold strips of an earlier one, read
        // from a directory that is gone by now.
        FaceFactory().Reset();
    }
    void TearDown() override {
        // The factory is emptied first and the shell unregistered next, both before FShell is
        // destroyed with the fixture.
        FaceFactory().Reset();
        SetShellServices(nullptr);
    }

    QTemporaryDir FDir;
    test::TFakeShell FShell;
};

TEST(FaceNames, LayerCodesReadAndWriteEveryRange) {
    struct Case {
        int value;
        QChar code;
    };
    // Digits stand for 0 to 9 and capitals for 10 to 35. From 37 on the character is the value
    // plus 60, as 37 + 60 = 97 is a; 36 falls outside that rule and has the bracket.
    const Case cases[] = {{0, '0'}, {9, '9'}, {10, 'A'}, {35, 'Z'}, {36, '['}, {37, 'a'}, {40, 'd'}};
    for (const Case& c : cases) {
        EXPECT_EQ(LayerValueToCode(c.value), c.code) << c.value;
        EXPECT_EQ(LayerCodeToValue(c.code), c.value) << c.value;
    }
    // A value below the range is written as 0, and a character below the ranges, such as a blank,
    // is likewise read as 0.
    EXPECT_EQ(LayerValueToCode(-3), QChar('0'));
    EXPECT_EQ(LayerCodeToValue(QChar('~')), '~' - 60);
    EXPECT_EQ(LayerCodeToValue(QChar(' ')), 0);
}

TEST(FaceNames, SplitWithAndWithoutPrefix) {
    struct Case {
        const char* name;
        const char* facetype;
        const char* codes;
    };
    // With a single underscore the type gets FACE_ in front. With more, the second one ends the
    // type and later ones belong to the codes, so KID_M_0_1 gives KID_M and 0_1. Without any
    // underscore both parts are empty.
    const Case cases[] = {
        {"X_012", "FACE_X", "012"}, {"FACE_X_012", "FACE_X", "012"}, {"KID_M_0_1", "KID_M", "0_1"},
        {"_", "FACE_", ""},         {"", "", ""},                    {"~", "", ""},
    };
    for (const Case& c : cases) {
        QString facetype, codes;
        SplitFaceName(c.name, facetype, codes);
        EXPECT_EQ(facetype, c.facetype) << c.name;
        EXPECT_EQ(codes, c.codes) << c.name;
    }
}

TEST(FaceNames, NameFromDataSetHasTenCodes) {
    TGenericDataSet set;
    set.SetField("FACETYPE_SEL", "FACE_M");
    set.SetField("TRACK1", "36");
    set.SetField("TRACK2", "x");
    set.SetField("TRACK3", "37");
    // TRACK1 gives the bracket for 36, the unreadable x counts as 0, and 37 gives a. The seven
    // tracks that are not set are filled with 0 to make ten codes.
    EXPECT_EQ(GetFaceName(set), "FACE_M_[0a0000000");
}

TEST_F(FaceFactoryTest, ComposesLayersBottomUp) {
    for (const char* name : {"X_12", "FACE_X_12"}) {
        const QImage face = FaceFactory().makeImage(QString::fromLatin1(name));
        ASSERT_EQ(face.size(), QSize(60, 60));
        // Layer 2, variant 2 covers the top half, layer 1 variant 1 shows below.
        EXPECT_EQ(face.pixelColor(30, 10), QColor(80, 10, 0)) << name;
        EXPECT_EQ(face.pixelColor(30, 50), QColor(40, 5, 0)) << name;
    }
    // Variant 36 ("[") of layer 1 is its cell at x = 2160.
    EXPECT_EQ(FaceFactory().makeImage("X_[").pixelColor(30, 50), QColor(40, 180, 0));
    // Code a is variant 37, so the green value is 37 * 5 = 185.
    EXPECT_EQ(FaceFactory().makeImage("X_a").pixelColor(30, 50), QColor(40, 185, 0));
}

TEST_F(FaceFactoryTest, MissingNarrowAndExtraLayersDrawNothing) {
    // Must come first, as the counts and layer pictures asked for below are those of the chosen
    // face type.
    FaceFactory().SetFaceType("FACE_X");
    EXPECT_EQ(FaceFactory().LayerVariantCount(1), 40);
    EXPECT_EQ(FaceFactory().LayerVariantCount(2), 3);
    EXPECT_TRUE(FaceFactory().GetLayerImage(3).isNull()); // narrower than one cell
    EXPECT_TRUE(FaceFactory().GetLayerImage(4).isNull()); // missing file
    // 40 code characters: layers 3 to 10 have no strip, the rest is beyond the tenth layer.
    const QImage face = FaceFactory().makeImage("FACE_X_0" + QString(39, '1'));
    // Code 0 picks green 0 on layer 1 and the first 1 picks green 5 on layer 2, so the surplus
    // codes changed neither.
    EXPECT_EQ(face.pixelColor(30, 50), QColor(40, 0, 0));
    EXPECT_EQ(face.pixelColor(30, 10), QColor(80, 5, 0));
    // A variant beyond the strip adds nothing.
    EXPECT_EQ(FaceFactory().makeImage("X_09").pixelColor(30, 10), QColor(40, 0, 0));
    // Face types without layers and names without a type give transparent pictures.
    for (const char* name : {"FACE_NONE_123", "", "_", "~"}) {
        const QImage empty = FaceFactory().makeImage(QString::fromLatin1(name));
        ASSERT_EQ(empty.size(), QSize(60, 60)) << name;
        // The result is not a null picture but one of full size, so each pixel's alpha has to be
        // looked at.
        bool transparent = true;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x) transparent = transparent && qAlpha(empty.pixel(x, y)) == 0;
        EXPECT_TRUE(transparent) << name;
    }
}

TEST_F(FaceFactoryTest, ConstructDataRoundTrip) {
    TGenericDataSet set;
    EXPECT_TRUE(FaceFactory().FillConstructData("X_1[a", set));
    EXPECT_EQ(set.GetField("FACETYPE_SEL"), "FACE_X");
    EXPECT_EQ(set.GetField("TRACK1"), "1");
    EXPECT_EQ(set.GetField("TRACK2"), "36");
    EXPECT_EQ(set.GetField("TRACK3"), "37");
    // A code the name lacks makes no field. GetFaceName() then writes 0 for it, so three codes
    // come back as ten.
    EXPECT_FALSE(set.ContainsField("TRACK4"));
    EXPECT_EQ(GetFaceName(set), "FACE_X_1[a0000000");
}

TEST(ColoredShapes, ShapeNamesAndColours) {
    EXPECT_EQ(TColoredShapeFactory::evalShape("Circle"), shapeCircle);
    EXPECT_EQ(TColoredShapeFactory::evalShape("HEXAGON"), shapeHexagon);
    // An unknown name falls back to the rectangle, which the square in the next test makes use of.
    EXPECT_EQ(TColoredShapeFactory::evalShape("star"), shapeRect);
    struct Case {
        const char* text;
        quint32 argb;
    };
    // Text without # is read as a decimal number holding the whole ARGB value: 4278190335 is
    // 0xFF0000FF. Text that cannot be read gives 0, which is fully transparent.
    const Case cases[] = {
        {"#FF0000", 0xFFFF0000}, // six digits: opaque
        {"#80FF0000", 0x80FF0000},
        {"#00FF0000", 0x00FF0000},
        {"4278190335", 0xFF0000FF},
        {"", 0},
        {"#zz", 0},
        {"blue", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(TColoredShapeFactory::ColorFromText(c.text), c.argb) << c.text;
}

TEST(ColoredShapes, ShapesFillTheirOutline) {
    const QImage circle = ColoredShapeFactory().makeImage("#00FF00", shapeCircle);
    ASSERT_EQ(circle.size(), QSize(60, 60));
    EXPECT_EQ(circle.pixelColor(30, 30), QColor(0, 255, 0));
    EXPECT_EQ(qAlpha(circle.pixel(1, 1)), 0); // outside the circle
    const QImage square = ColoredShapeFactory().makeImage("#00FF00", TColoredShapeFactory::evalShape("star"));
    // The corner that the circle leaves empty is filled here.
    EXPECT_EQ(square.pixelColor(1, 1), QColor(0, 255, 0));
    const QImage triangle = ColoredShapeFactory().makeImage("#0000FF", shapeTriangle);
    EXPECT_EQ(triangle.pixelColor(30, 30), QColor(0, 0, 255));
    EXPECT_EQ(qAlpha(triangle.pixel(30, 55)), 0); // below the triangle
}

TEST_F(FaceFactoryTest, RoleConfigurationKeepsPicturesOfFacesAndShapes) {
    TRoleConfig config;
    TQV_RoleImage* face = config.AddRoleImage(QUuid(), "Anna", QString(), "X_12", ritConstruct);
    TQV_RoleImage* shape = config.AddRoleImage(QUuid(), "Red", "circle", "#FF0000", ritColor);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(shape, nullptr);
    // The index is used to fetch the picture below, so a negative one has to end the test first.
    ASSERT_GE(face->ImageIndex(), 0);
    ASSERT_GE(shape->ImageIndex(), 0);
    const TNamedImageList& large = config.RoleImageList()->LargeRoleImages();
    // The point (24, 4) lies in the upper half, where variant 2 of layer 2 covers layer 1.
    EXPECT_EQ(large.Image(face->ImageIndex()).pixelColor(24, 4), QColor(80, 10, 0));
    EXPECT_EQ(large.Image(shape->ImageIndex()).pixelColor(24, 24), QColor(255, 0, 0));
    EXPECT_EQ(shape->Shape(), "circle");
}

} // namespace
