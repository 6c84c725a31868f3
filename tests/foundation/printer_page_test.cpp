/*
 * Checks two helpers: one reads paper size, printable area, colour and resolution from a paint
 * device, the other creates temporary files. The device is a QPdfWriter over a memory buffer, so
 * no printer is needed.
 */
#include <gtest/gtest.h>

#include "foundation/printer_page.h"
#include "foundation/temp_file_name.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>

using namespace qv;

TEST(PrinterPage, A4PageOfAPdfDevice) {
    QBuffer out;
    QPdfWriter writer(&out);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(10, 20, 10, 20), QPageLayout::Millimeter));
    TGPRectF printable;
    QSizeF paper;
    // Starts as true so that the false expected below proves the call wrote it.
    bool monochrome = true;
    TPoint dpi;
    ASSERT_TRUE(GetPrinterPageMM(writer, printable, paper, monochrome, dpi));
    EXPECT_EQ(dpi, (TPoint{300, 300}));
    EXPECT_FALSE(monochrome);
    // The page layout keeps sizes and margins in whole points (0.35 mm).
    EXPECT_NEAR(paper.width(), 210, 0.4);
    EXPECT_NEAR(paper.height(), 297, 0.4);
    EXPECT_NEAR(printable.X, 10, 0.4);
    EXPECT_NEAR(printable.Y, 20, 0.4);
    // The printable area is the paper less both margins: 210 - 10 - 10 = 190 wide and 297 - 20 -
    // 20 = 257 high.
    EXPECT_NEAR(printable.Width, 190, 0.4);
    EXPECT_NEAR(printable.Height, 257, 0.4);
}

TEST(TempFileName, CreatesAnEmptyUniqueFileInTheTempFolder) {
    const QString a = GetTempFileNameInTemp();
    const QString b = GetTempFileNameInTemp();
    EXPECT_NE(a, b);
    for (const QString& name : {a, b}) {
        const QFileInfo info(name);
        EXPECT_TRUE(info.exists());
        EXPECT_EQ(info.size(), 0);
        EXPECT_TRUE(info.fileName().startsWith(QStringLiteral("qv")));
        EXPECT_EQ(info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        // The names stand for real files on disk, so each has to be removed here.
        QFile::remove(name);
    }
}
