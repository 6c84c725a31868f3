// The faces reports get for a font name, weight and italic flag.

#include "foundation/truetype_font_map.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>

using namespace qv;

TEST(TruetypeFontMap, FacesByNameWeightAndItalic) {
    TTruetypeFontMap map;
    ASSERT_FALSE(map.EFontFamilies().isEmpty());
    ASSERT_TRUE(map.EFontFamilies().contains(map.SansFamily()));
    const QString installed = map.EFontFamilies().front();
    const struct {
        QString name;
        int weight;
        bool italic;
        QString family;
        bool bold;
    } cases[] = {
        {installed, 400, false, installed, false},
        {installed.toUpper(), 499, true, installed, false},
        {installed, 500, false, installed, true},
        {installed, 700, true, installed, true},
        {QStringLiteral("No Such Face 4711"), 400, false, map.SansFamily(), false},
        {QStringLiteral("  "), 800, false, map.SansFamily(), true},
    };
    for (const auto& c : cases) {
        const QFont face = map.GetFontFace(c.name, c.weight, c.italic, 11);
        EXPECT_EQ(face.family(), c.family) << c.name.toStdString() << ' ' << c.weight;
        EXPECT_EQ(face.bold(), c.bold) << c.name.toStdString() << ' ' << c.weight;
        EXPECT_EQ(face.italic(), c.italic) << c.name.toStdString();
        EXPECT_DOUBLE_EQ(face.pointSizeF(), 11.0);
    }
    // A face that is not installed but has an installed stand-in is drawn with the stand-in.
    if (map.EFontFamilies().contains(QStringLiteral("Liberation Sans"))) {
        EXPECT_EQ(map.FaceFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    }
    // The font really drawn for a missing face is the sans family, not whatever the system picks.
    EXPECT_EQ(QFontInfo(map.GetFontFace(QStringLiteral("No Such Face 4711"), 400, false, 10)).family(),
              QFontInfo(QFont(map.SansFamily())).family());
}
