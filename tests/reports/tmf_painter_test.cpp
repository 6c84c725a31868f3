// Page descriptions drawn with the painter driver: pixels of the main drawing rules, complex
// text, fonts and pictures, and the review pictures of the fixture pages.

#include "common/recording_log_sink.h"
#include "common/test_support.h"
#include "foundation/localization.h"
#include "reports/tmf/complex_text.h"
#include "reports/tmf/tmf_hitmap.h"
#include "reports/tmf/tmf_view.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontInfo>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <chrono>

using namespace qv;
using namespace qv::test;

namespace {

QStringList Lines(const QString& text) {
    return text.split(u'\n');
}

// A picture at 72 dpi, so that one pixel is one point at 100 %.
QImage PageImage(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(2835);
    image.setDotsPerMeterY(2835);
    return image;
}

QImage Draw(const QString& text, int w = 100, int h = 100, double zoom = 100) {
    TTmfView view;
    const QString error = view.SetTmfData(Lines(text));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    QImage image = PageImage(w, h);
    QPainter painter(&image);
    view.OutputPage(painter, 0, zoom);
    return image;
}

// A square path of 10 to 90 points, filled.
const char* const Square = "DPb\nDPm 10000 10000\nDPl 90000 10000\nDPl 90000 90000\nDPl 10000 90000\nDPz\n";

bool Near(QRgb a, QColor b, int tolerance = 40) {
    return std::abs(qRed(a) - b.red()) <= tolerance && std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

} // namespace

TEST(TmfPainter, FillsGradientsAndClips) {
    const QString pf = QStringLiteral("PF 100000 100000\nNP\n");
    // The plain fill colour ends a pending gradient.
    {
        const QImage img = Draw(pf + "FGl 1 0 0 0 100000 0 2 0 FFFF0000 100 FF0000FF\nFCg 0\n" + Square +
                                "DPf 1 0 0 0 0 0 400");
        EXPECT_TRUE(Near(img.pixel(15, 50), Qt::black, 2));
        EXPECT_TRUE(Near(img.pixel(85, 50), Qt::black, 2));
        EXPECT_TRUE(Near(img.pixel(5, 5), Qt::white, 2)); // the page background
    }
    // A radial gradient: white at the focal point, black at the rim.
    {
        const QImage img = Draw(pf + "FGr 1 0 50000 50000 40000 50000 50000 2 0 FFFFFFFF 100 FF000000\n" +
                                Square + "DPf 1 0 0 0 0 0 400");
        EXPECT_TRUE(Near(img.pixel(50, 50), Qt::white, 20));
        EXPECT_TRUE(Near(img.pixel(50, 11), Qt::black, 30));
        EXPECT_TRUE(Near(img.pixel(12, 12), Qt::black, 2)); // padded beyond the rim
    }
    // Three stops in user space.
    {
        const QImage img = Draw(pf + "FGl 1 0 10000 0 90000 0 3 0 FFFF0000 50 FF00FF00 100 FF0000FF\n" +
                                Square + "DPf 1 0 0 0 0 0 400");
        EXPECT_TRUE(Near(img.pixel(11, 50), Qt::red));
        EXPECT_TRUE(Near(img.pixel(50, 50), Qt::green));
        EXPECT_TRUE(Near(img.pixel(89, 50), Qt::blue));
    }
    // Bounding-box units are fractions (thousandths) of the path's bounds; repeat spread.
    {
        const QImage img = Draw(pf + "FGl 0 2 0 0 500 0 2 0 FFFF0000 100 FF0000FF\n" + Square +
                                "DPf 1 0 0 0 0 0 400");
        EXPECT_TRUE(Near(img.pixel(11, 50), Qt::red));
        EXPECT_TRUE(Near(img.pixel(51, 50), Qt::red));
        EXPECT_TRUE(Near(img.pixel(49, 50), Qt::blue));
    }
    // A zero-size clip rectangle removes the clip.
    {
        const QImage img = Draw(pf + "CR 0 0 10000 10000\nCR 0 0 0 0\nFCr 255 0 0\nFR 40000 40000 20000 20000");
        EXPECT_TRUE(Near(img.pixel(50, 50), Qt::red, 2));
        const QImage clipped = Draw(pf + "CR 0 0 10000 10000\nFCr 255 0 0\nFR 40000 40000 20000 20000");
        EXPECT_TRUE(Near(clipped.pixel(50, 50), Qt::white, 2));
    }
    // A clip path until "CPr".
    {
        const QImage img = Draw(pf + "CPm 0 0\nCPl 50000 0\nCPl 50000 100000\nCPl 0 100000\nCPz\nCPf 0\n"
                                     "FCr 255 0 0\nFR 0 0 100000 50000\nCPr\nFR 0 50000 100000 50000");
        EXPECT_TRUE(Near(img.pixel(25, 25), Qt::red, 2));
        EXPECT_TRUE(Near(img.pixel(75, 25), Qt::white, 2));
        EXPECT_TRUE(Near(img.pixel(75, 75), Qt::red, 2));
    }
}

TEST(TmfPainter, PathsAndPolygons) {
    const QString pf = QStringLiteral("PF 100000 100000\nNP\nLCg 0\n");
    // Lines after a close continue from the subpath's start (10, 10): the line to (10, 90).
    {
        const QImage img = Draw(pf + "DPb\nDPm 10000 10000\nDPl 90000 10000\nDPl 90000 50000\nDPz\n"
                                     "DPl 10000 90000\nDPf 0 1 0 2000 0 0 400");
        EXPECT_TRUE(Near(img.pixel(10, 70), Qt::black, 60));
        EXPECT_TRUE(Near(img.pixel(50, 70), Qt::white, 2));
    }
    // A polygon uses all its points, also beyond eleven: the twelfth point makes a rectangle.
    {
        QString fp = QStringLiteral("FCg 0\nFP 12");
        for (int x = 10; x <= 90; x += 10)
            fp += QStringLiteral(" %1 10000").arg(x * 1000);
        fp += QStringLiteral(" 90000 50000 90000 90000 10000 90000");
        const QImage img = Draw(pf + fp);
        EXPECT_TRUE(Near(img.pixel(15, 80), Qt::black, 2));
    }
    // An open polyline is not closed.
    {
        const QImage img = Draw(pf + "DP 3 10000 10000 90000 10000 90000 90000 2000");
        EXPECT_TRUE(Near(img.pixel(50, 10), Qt::black, 60));
        EXPECT_TRUE(Near(img.pixel(50, 50), Qt::white, 2));
    }
}

TEST(TmfPainter, EveryPageStartsWithoutAnOpenPathOrClipPath) {
    // Page 1 leaves a path and a clip path open (begun, never filled or applied); page 2 draws
    // and clips without beginning its own. Neither of page 1's squares belongs to page 2.
    const QString text = QStringLiteral(
        "PF 100000 100000\nNP\n"
        "DPb\nDPm 5000 5000\nDPl 40000 5000\nDPl 40000 40000\nDPl 5000 40000\nDPz\n"
        "CPb\nCPm 5000 5000\nCPl 40000 5000\nCPl 40000 40000\nCPl 5000 40000\nCPz\n"
        "NP\nFCg 0\n"
        "DPm 60000 60000\nDPl 95000 60000\nDPl 95000 95000\nDPl 60000 95000\nDPz\nDPf 1 0 0 0 0 0 400\n"
        "CPm 60000 5000\nCPl 95000 5000\nCPl 95000 40000\nCPl 60000 40000\nCPz\nCPf 0\n"
        "FR 0 0 100000 100000\n");
    TTmfView view;
    ASSERT_TRUE(view.SetTmfData(Lines(text)).isEmpty());
    ASSERT_EQ(view.GetPageCount(), 2);
    // Page 1 drawn first, and page 2 twice: a redraw must not add to the paths either.
    for (int pass = 0; pass < 3; ++pass) {
        QImage image = PageImage(100, 100);
        QPainter painter(&image);
        view.OutputPage(painter, pass == 0 ? 0 : 1, 100);
        painter.end();
        if (pass == 0) continue;
        SCOPED_TRACE(pass);
        EXPECT_TRUE(Near(image.pixel(75, 75), Qt::black, 2)); // page 2's own path
        EXPECT_TRUE(Near(image.pixel(75, 20), Qt::black, 2)); // inside page 2's clip
        EXPECT_TRUE(Near(image.pixel(20, 75), Qt::white, 2)); // outside both
        EXPECT_TRUE(Near(image.pixel(20, 20), Qt::white, 2)); // page 1's squares: neither fill nor clip
    }
    // The path's own fill, seen without the clip.
    const QString unclipped = QString(text).replace(QStringLiteral("CPf 0\nFR 0 0 100000 100000\n"), QString());
    TTmfView view2;
    ASSERT_TRUE(view2.SetTmfData(Lines(unclipped)).isEmpty());
    QImage image = PageImage(100, 100);
    QPainter painter(&image);
    view2.OutputPage(painter, 0, 100);
    view2.OutputPage(painter, 1, 100);
    painter.end();
    EXPECT_TRUE(Near(image.pixel(75, 75), Qt::black, 2));
    EXPECT_TRUE(Near(image.pixel(20, 20), Qt::white, 2));
}

TEST(TmfPainter, HugeShapesAreCutToTheBoundAndTheCutIsLogged) {
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
    SetLanguage(QStringLiteral("EN"));
    test::TRecordingSink log;
    TQVLogger::SetLogSink(&log);
    // 100,000 points zigzagging across the page: every edge crosses most of the others. The
    // first points draw a filled square at the top left, the rest zigzag below it.
    constexpr int Points = 100000;
    QString points = QStringLiteral(" 5000 5000 30000 5000 30000 30000 5000 30000");
    for (int i = 4; i < Points; ++i)
        points += QStringLiteral(" %1 %2").arg((i * 7919) % 100000).arg(50000 + (i % 2) * 45000 + (i * 13) % 4000);
    QString path = QStringLiteral("DPb\nDPm 5000 5000\nDPl 30000 5000\nDPl 30000 30000\nDPl 5000 30000\n");
    for (int i = 4; i < Points; ++i)
        path += QStringLiteral("DPl %1 %2\n").arg((i * 7919) % 100000).arg(50000 + (i % 2) * 45000);
    const QString pf = QStringLiteral("PF 100000 100000\nNP\nFCg 0\n");
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"polygon", pf + "FP " + QString::number(Points) + points + "\n"},
        {"path", pf + path + "DPf 1 0 1 0 0 0 400\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.Lines.clear();
        const auto start = std::chrono::steady_clock::now();
        const QImage img = Draw(c.text);
        const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Drawn, from its first points on.
        EXPECT_TRUE(Near(img.pixel(15, 15), Qt::black, 2));
        EXPECT_LT(seconds, 30.0);
        ASSERT_EQ(log.Lines.size(), 1) << log.Lines.join(u'\n').toStdString();
        EXPECT_TRUE(log.Lines[0].contains(QStringLiteral("page 1 has 100000 points")) &&
                    log.Lines[0].contains(QString::number(TTmfRenderer::MaxShapePoints)))
            << log.Lines[0].toStdString();
    }
    TQVLogger::SetLogSink(nullptr);
    qunsetenv("QUORVEL_PROGRAM_DIR");
}

TEST(TmfPainter, ZoomDrawsFromTheOrigin) {
    const QString text = QStringLiteral("PF 100000 100000\nNP\nFCr 255 0 0\nFR 0 0 100000 100000");
    const QImage half = Draw(text, 100, 100, 50);
    EXPECT_TRUE(Near(half.pixel(45, 45), Qt::red, 2));
    EXPECT_EQ(qAlpha(half.pixel(55, 55)), 0);
    const QImage twice = Draw(text, 250, 250, 200);
    EXPECT_TRUE(Near(twice.pixel(195, 195), Qt::red, 2));
    EXPECT_EQ(qAlpha(twice.pixel(205, 205)), 0);
    // On a 96 dpi device 100 % is the real size: 100 pt are 133 pixels.
    TTmfView view;
    view.SetTmfData(Lines(text));
    EXPECT_EQ(view.PagePixelSize(100, 96, 96), QSize(134, 134));
}

TEST(TmfPainter, HostileGeometryIsDrawnOrSkipped) {
    QString text = QStringLiteral("NP\nLCg 0\n"
                                  "DR 2147483000 2147483000 2147483647 2147483647 1000\n"
                                  "DR -2147483648 -2147483648 2147483647 -2147483648 1000\n"
                                  "FR 0 0 0 0\nFR 10 10 -5000 -5000\nDL -2147483648 0 2147483647 0 -5\n"
                                  "CR -2147483648 -2147483648 -1 -1\nCR 0 0 0 0\n"
                                  "F \"Arial\" 0 400 -10 x\nT 2147483647 -2147483648 far away\n"
                                  "RT 0 0 -2147483648 turned\nTM 1e308 1e308 0 0 0 0\n"
                                  "DB 0 0 1000 1000 0 0 \"system\" \"\" \"splash.png\"\n"
                                  "FGr 1 0 0 0 0 0 0 2 0 FF000000 100 FFFFFFFF\n"
                                  "DPb\nDPm 0 0\nDPl 1000 0\nDPf 1 1 0 -1 99 99 -400\n");
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("CR %1 %1 %2 %2\n").arg(i * 10).arg(100000 - i * 20);
    text += QStringLiteral("CR 0 0 0 0\nFCr 0 0 255\nFR 40000 40000 20000 20000");
    const QImage img = Draw(text);
    EXPECT_TRUE(Near(img.pixel(50, 50), Qt::blue, 2));
}

TEST(TmfPainter, FontsAndPictures) {
    TTmfFontCache& fonts = TTmfFontCache::Instance();
    const QFont bold = fonts.GetFont(QStringLiteral("Arial"), 10.5, false, 700);
    EXPECT_TRUE(bold.bold());
    EXPECT_DOUBLE_EQ(bold.pointSizeF(), 10.5);
    EXPECT_FALSE(fonts.GetFont(QStringLiteral("Arial"), 10, false, 699).bold());
    EXPECT_TRUE(fonts.GetFont(QStringLiteral("Arial"), 10, true, 400).italic());
    EXPECT_EQ(fonts.GetFont(QStringLiteral("HELVETICA-Oblique"), 10, false, 400).family(),
              fonts.GetFont(QStringLiteral("Arial"), 10, false, 400).family());

    // "EXT:" names load the same file under a key of their own; missing files are not kept.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pic.png"));
    ASSERT_TRUE(SolidImage(4, 4, qRgb(255, 0, 0)).save(file));
    TTmfImageCache& images = TTmfImageCache::Instance();
    const int before = images.Count();
    ASSERT_NE(images.GetImage(QStringLiteral("system"), file), nullptr);
    ASSERT_NE(images.GetImage(QStringLiteral("system"), QStringLiteral("EXT:") + file), nullptr);
    EXPECT_NE(images.GetImage(QStringLiteral("system"), file), images.GetImage(QStringLiteral("system"), QStringLiteral("EXT:") + file));
    EXPECT_EQ(images.Count(), before + 2);
    const QString later = dir.filePath(QStringLiteral("later.png"));
    EXPECT_EQ(images.GetImage(QStringLiteral("system"), later), nullptr);
    ASSERT_TRUE(SolidImage(4, 4, qRgb(0, 0, 255)).save(later));
    EXPECT_NE(images.GetImage(QStringLiteral("system"), later), nullptr);

    // A picture is drawn stretched into its rectangle, also after "PI 1" (the view never prints).
    const QImage img = Draw(QStringLiteral("PF 100000 100000\nNP\nPI 1\nDB 20000 20000 60000 60000 0 0 \"system\" \"\" \"%1\"").arg(file));
    EXPECT_TRUE(Near(img.pixel(25, 25), Qt::red, 2));
    EXPECT_TRUE(Near(img.pixel(75, 75), Qt::red, 2));
    EXPECT_TRUE(Near(img.pixel(15, 15), Qt::white, 2));
}

TEST(TmfPainter, ComplexTextDrawsOnlyItsGlyphsInTheirJoinedForm) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    ASSERT_TRUE(QFontInfo(font).family().contains(QLatin1String("DejaVu")));
    const QString beh = QStringLiteral("\u0628"), yeh = QStringLiteral("\u064A"), teh = QStringLiteral("\u062A");
    const QList<QGlyphRun> medial = ComplexTextGlyphRuns(font, beh, yeh, teh, nullptr);
    const QList<QGlyphRun> alone = ComplexTextGlyphRuns(font, QString(), yeh, QString(), nullptr);
    ASSERT_EQ(medial.size(), 1);
    ASSERT_EQ(alone.size(), 1);
    ASSERT_EQ(medial[0].glyphIndexes().size(), 1);
    ASSERT_EQ(alone[0].glyphIndexes().size(), 1);
    EXPECT_NE(medial[0].glyphIndexes()[0], alone[0].glyphIndexes()[0]);
    // The medial glyph is the one the whole word uses for its middle letter.
    const QList<QGlyphRun> word = ComplexTextGlyphRuns(font, QString(), beh + yeh + teh, QString(), nullptr);
    ASSERT_EQ(word.size(), 1);
    EXPECT_TRUE(word[0].glyphIndexes().contains(medial[0].glyphIndexes()[0]));
    // Drawn at its origin: the leftmost glyph starts there.
    EXPECT_NEAR(medial[0].positions()[0].x(), 0.0, 0.01);
    EXPECT_TRUE(ComplexTextGlyphRuns(font, beh, QString(), teh, nullptr).isEmpty());

    // Through the page: "CT" with bit 0 draws the context-shaped glyph, and the context is used
    // once.
    const QString page = QStringLiteral("PF 100000 100000\nNP\nF \"DejaVu Sans\" 0 400 40 x\n");
    const QImage withContext = Draw(page + QStringLiteral("CTC 0 %1\nCTC 1 %2\nCT 5000 60000 1 %3\nCT 60000 60000 1 %3").arg(beh, teh, yeh));
    const QImage plain = Draw(page + QStringLiteral("CT 5000 60000 1 %1\nCT 60000 60000 1 %1").arg(yeh));
    EXPECT_NE(withContext.copy(0, 0, 50, 100), plain.copy(0, 0, 50, 100));
    EXPECT_EQ(withContext.copy(50, 0, 50, 100), plain.copy(50, 0, 50, 100));
}

TEST(TmfPainter, ReviewPicturesOfTheFixturePages) {
    const QDir fixtures(DataFile(QStringLiteral("reports/tmf")));
    const QStringList files = fixtures.entryList({QStringLiteral("*.tmf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 10);
    // The pictures of the image store come from the source tree.
    qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toUtf8());
    const QString out = ArtifactDir() + QStringLiteral("/tmf");
    QDir().mkpath(out);
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        TTmfView view;
        const QString text = QString::fromUtf8(ReadAll(fixtures.filePath(name)));
        ASSERT_TRUE(view.SetTmfData(text.split(u'\n')).isEmpty());
        ASSERT_GE(view.GetPageCount(), 1);
        for (const double zoom : {100.0, 200.0}) {
            QImage image = PageImage(1, 1);
            const QSize size = view.PagePixelSize(zoom, 72, 72);
            image = PageImage(size.width(), size.height());
            {
                QPainter painter(&image);
                view.OutputPage(painter, 0, zoom);
            }
            // Something besides the white page was drawn.
            int ink = 0;
            for (int y = 0; y < image.height(); y += 2)
                for (int x = 0; x < image.width(); x += 2)
                    ink += image.pixel(x, y) != qRgb(255, 255, 255) ? 1 : 0;
            EXPECT_GT(ink, 50);
            EXPECT_TRUE(image.save(QStringLiteral("%1/%2_%3.png").arg(out, QFileInfo(name).baseName()).arg(int(zoom))));
        }
    }
    qunsetenv("QUORVEL_PROGRAM_DIR");
}

TEST(TmfPainter, ExternalObjectsAndPdfPages) {
    // "EO" asks the program to draw a plan object into its rectangle, in points.
    TTmfView view;
    view.SetTmfData(Lines(QStringLiteral("PF 100000 100000\nNP\nEO 10000 20000 30000 40000 ROOM_1")));
    QString id;
    QRectF rect;
    view.SetRenderObject([&](QPainter& painter, const QRectF& r, const QString& objectId) {
        id = objectId;
        rect = r;
        painter.fillRect(r, Qt::green);
    });
    QImage image = PageImage(100, 100);
    {
        QPainter painter(&image);
        view.OutputPage(painter, 0, 100);
    }
    EXPECT_EQ(id, "ROOM_1");
    EXPECT_EQ(rect, QRectF(10, 20, 30, 40));
    EXPECT_TRUE(Near(image.pixel(25, 40), Qt::green, 2));

    // A view given nothing of its own draws through what the program installed.
    TTmfView plain;
    plain.SetTmfData(Lines(QStringLiteral("PF 100000 100000\nNP\nEO 10000 20000 30000 40000 ROOM_0:TABLE_2|guestnames_full")));
    TTmfPainterDriver::SetDefaultRenderObject([&](QPainter&, const QRectF& r, const QString& objectId) {
        id = objectId;
        rect = r;
    });
    {
        QPainter painter(&image);
        plain.OutputPage(painter, 0, 200);
    }
    TTmfPainterDriver::SetDefaultRenderObject({});
    EXPECT_EQ(id, "ROOM_0:TABLE_2|guestnames_full");
    EXPECT_EQ(rect, QRectF(10, 20, 30, 40));

    // A PDF page: the page fills the writer's page at its resolution.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QSizeF(100, 100), QPageSize::Point));
        writer.setPageMargins(QMarginsF());
        QPainter painter(&writer);
        view.SetTmfData(Lines(QStringLiteral("PF 100000 100000\nNP\nFCr 255 0 0\nFR 0 0 100000 100000\nNP\nT 0 50000 b")));
        view.OutputPage(painter, 0, 100);
        EXPECT_NEAR(painter.transform().m11(), 1.0, 1e-9); // the painter's state is restored
        writer.newPage();
        view.OutputPage(painter, 1, 100);
    }
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page "), 2);
}
