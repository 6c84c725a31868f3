/*
 * Checks how a table style's name is packed into a fixed field of a creation record, and how the
 * shared style manager finds, keeps and draws the pictures of table segments and custom objects.
 * The name tests write and read plain char buffers and need no manager. The other tests run in
 * fixtures that first point QUORVEL_PROGRAM_DIR at a folder with pictures, then create the global
 * TableStyleManager, and free it before the variable is restored. Drawing is judged by reading
 * single pixels from a canvas after its painter has gone.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"

#include "foundation/graphics_resources.h"
#include "plan/table_styles.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <cstring>

using namespace qv;

namespace {

using test::SourceDir;

// Points the program folder at programDir while it lives and keeps one style manager.
class ProgramDirScope {
public:
    // Both members are read in the initialiser list, so the old state is captured before the body
    // overwrites the variable.
    explicit ProgramDirScope(const QString& programDir)
        : FSaved(qgetenv("QUORVEL_PROGRAM_DIR")),
          FHadValue(qEnvironmentVariableIsSet("QUORVEL_PROGRAM_DIR")) {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(programDir));
    }
    // A variable that was not set before is removed rather than set to an empty value, so later
    // tests see the same environment as earlier ones.
    ~ProgramDirScope() {
        if (FHadValue)
            qputenv("QUORVEL_PROGRAM_DIR", FSaved);
        else
            qunsetenv("QUORVEL_PROGRAM_DIR");
    }

private:
    QByteArray FSaved;
    // Needed beside FSaved because qgetenv returns an empty array both for an unset variable and
    // for one set to nothing.
    bool FHadValue;
};

// Looks at alpha alone and stops at the first pixel that is not fully transparent. An image
// without pixels counts as transparent.
bool AllTransparent(const QImage& img) {
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0) return false;
    return true;
}

// ---- Style name in the creation record ------------------------------------------------------

TEST(TableStyleName, StoredCutAtCharacterBoundary) {
    // Each row gives a name, what is left of it after a write and a read, and the UTF-8 length
    // expected in the first byte. The count is in bytes, so one euro sign takes three of the 24.
    struct Case {
        QString name;
        QString stored; // the name read back
        int bytes;      // the length byte
    } cases[] = {
        {QStringLiteral("abc"), QStringLiteral("abc"), 3},
        {QString(30, u'x'), QString(24, u'x'), 24},
        {QString(24, u'y'), QString(24, u'y'), 24},
        // two-byte characters: 13 of them are 26 bytes, 12 fit exactly
        {QString(13, QChar(0x00E4)), QString(12, QChar(0x00E4)), 24},
        // "a" and nine three-byte characters: 28 bytes; a cut at 24 would split the eighth
        {QStringLiteral("a") + QString(9, QChar(0x20AC)),
         QStringLiteral("a") + QString(7, QChar(0x20AC)), 22},
        // four-byte characters (surrogate pairs in UTF-16): 7 are 28 bytes, 6 fit
        {QString::fromUtf8("\xF0\x9F\x8D\xB7").repeated(7),
         QString::fromUtf8("\xF0\x9F\x8D\xB7").repeated(6), 24},
        {QStringLiteral("Tisch-Stil Gr") + QChar(0x00FC) + QStringLiteral("n"),
         QStringLiteral("Tisch-Stil Gr") + QChar(0x00FC) + QStringLiteral("n"), 16},
        {QString(), QString(), 0},
    };
    for (const Case& c : cases) {
        char field[StyleNameFieldSize];
        // The field starts as non-zero rubbish, so the zeros checked below can only come from
        // StyleNameToField. For "abc" byte 0 is 3, bytes 1 to 3 hold the text and byte 4 onwards
        // must be zero.
        std::memset(field, 0x5A, sizeof field);
        StyleNameToField(c.name, field);
        EXPECT_EQ(int(static_cast<unsigned char>(field[0])), c.bytes) << c.name.toStdString();
        for (int i = 1 + c.bytes; i < StyleNameFieldSize; ++i)
            EXPECT_EQ(field[i], 0) << c.name.toStdString() << " byte " << i;
        EXPECT_EQ(StyleNameFromField(field), c.stored) << c.name.toStdString();
        // The encoded bytes have to respect the limit on their own too, before they are placed in
        // a field.
        EXPECT_LE(StyleNameBytes(c.name).size(), StyleNameMaxBytes);
    }
}

TEST(TableStyleName, ReadsFieldsCutInsideACharacter) {
    // Older files cut the name at 24 bytes whatever the characters: "a", seven euro signs and
    // the first two bytes of an eighth.
    QByteArray utf8 = (QStringLiteral("a") + QString(8, QChar(0x20AC))).toUtf8().left(24);
    char field[StyleNameFieldSize] = {};
    field[0] = 24;
    std::memcpy(field + 1, utf8.constData(), 24);
    EXPECT_EQ(StyleNameFromField(field), QStringLiteral("a") + QString(7, QChar(0x20AC)));

    // A length byte beyond the field reads no further than the field.
    char bad[StyleNameFieldSize];
    // The buffer is full of letters with no zero byte to stop at, so only a limit on the length
    // can give exactly 24 characters. The length byte 200 does not fit a signed char, which is why
    // the tests view that byte as unsigned.
    std::memset(bad, 'z', sizeof bad);
    bad[0] = char(200);
    EXPECT_EQ(StyleNameFromField(bad), QString(24, u'z'));
}

// ---- Styles --------------------------------------------------------------------------------

TEST(TableStyles, PictureFileNames) {
    // The name is the style, an underscore, a suffix for the segment type and ".png". The suffix
    // keeps its own letter case, as TSc and FILL show, and ts_Custom has an empty suffix but still
    // gets the underscore.
    EXPECT_EQ(SegmentImageFileName(QStringLiteral("rctable2"), ts_TSc),
              QStringLiteral("rctable2_TSc.png"));
    EXPECT_EQ(SegmentImageFileName(QStringLiteral("rctable2"), ts_Fill),
              QStringLiteral("rctable2_FILL.png"));
    EXPECT_EQ(SegmentImageFileName(QStringLiteral("rctable2"), ts_Custom),
              QStringLiteral("rctable2_.png"));
}

// FScope is a member, so it is built before SetUp and destroyed after TearDown. The manager
// therefore lives entirely while the program folder points at the source tree.
class TableStylesShipped : public ::testing::Test {
protected:
    void SetUp() override { CreateTableStyleManager(); }
    void TearDown() override { FreeTableStyleManager(); }
    ProgramDirScope FScope{SourceDir()};
};

// The shipped pictures have the sizes the table factory lays its cells by.
TEST_F(TableStylesShipped, ShippedStylesHaveTheirPictures) {
    TSegmentImageList* table = TableStyleManager->GetSegmentImages(QStringLiteral("rctable2"));
    // Walks the enum by value, so it covers whatever lies between ts_TL and ts_Fill. A type
    // inserted in that range needs a 60 x 60 picture in this style as well.
    for (int t = ts_TL; t <= ts_Fill; ++t) {
        const QImage& img = table->GetImage(TTableSegmentType(t));
        EXPECT_EQ(img.size(), QSize(60, 60)) << "rctable2 type " << t;
        EXPECT_EQ(img.format(), QImage::Format_ARGB32_Premultiplied);
    }
    EXPECT_FALSE(table->HasImage(ts_Custom));
    // The filler is the opaque white of the factory's fill cells.
    EXPECT_EQ(table->GetImage(ts_Fill).pixel(30, 30), 0xFFFFFFFFu);

    TSegmentImageList* seminar = TableStyleManager->GetSegmentImages(QStringLiteral("seminar"));
    // The corner pictures of this style are larger than its edges, 70 against 60, so code that
    // lays out cells cannot assume one size per style.
    for (TTableSegmentType t : {ts_TL, ts_TR, ts_LT, ts_LB})
        EXPECT_EQ(seminar->GetImage(t).size(), QSize(70, 70)) << "seminar type " << int(t);
    for (TTableSegmentType t : {ts_TE, ts_BE, ts_LE, ts_RE, ts_TS, ts_BS, ts_LS, ts_RS})
        EXPECT_EQ(seminar->GetImage(t).size(), QSize(60, 60)) << "seminar type " << int(t);

    EXPECT_EQ(
        TableStyleManager->GetSegmentImages(QStringLiteral("rcdfloor"))->GetImage(ts_CS).size(),
        QSize(60, 60));

    // These three global lists are filled when the manager is created. The assertion on null ends
    // the test before the list is used. Seat styles carry seat pictures only, hence no ts_TL.
    for (TSegmentImageList* seats : {UnoccupiedSeatImages, OccupiedSeatImages, BlockedSeatImages}) {
        ASSERT_NE(seats, nullptr);
        for (int t = ts_TS; t <= ts_CSc; ++t)
            EXPECT_EQ(seats->GetImage(TTableSegmentType(t)).size(), QSize(60, 60))
                << seats->stylename().toStdString() << " type " << t;
        EXPECT_FALSE(seats->HasImage(ts_TL));
    }
}

TEST_F(TableStylesShipped, StylesAreSharedAndKept) {
    // The count is taken before any lookup, so it shows what creating the manager loads by itself
    // and serves as the base for the check after the lookups.
    const int before = TableStyleManager->StyleCount();
    EXPECT_EQ(before, 3); // the seat-state styles
    EXPECT_EQ(UnoccupiedSeatImages->stylename(), QStringLiteral("unoccup"));
    EXPECT_EQ(OccupiedSeatImages->stylename(), QStringLiteral("occup"));
    EXPECT_EQ(BlockedSeatImages->stylename(), QStringLiteral("blocked"));

    // Lookup ignores letter case: the second spelling returns the same list and adds no entry, so
    // the count grows by one for two requests.
    TSegmentImageList* a = TableStyleManager->GetSegmentImages(QStringLiteral("rctable2"));
    TSegmentImageList* b = TableStyleManager->GetSegmentImages(QStringLiteral("RcTable2"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->stylename(), QStringLiteral("rctable2")); // registered under the first name
    EXPECT_EQ(TableStyleManager->StyleCount(), before + 1);

    // A style without files is a list of null pictures, never null itself.
    TSegmentImageList* none = TableStyleManager->GetSegmentImages(QStringLiteral("nosuchstyle"));
    ASSERT_NE(none, nullptr);
    for (int t = 0; t < EnumCount<TTableSegmentType>; ++t)
        EXPECT_FALSE(none->HasImage(TTableSegmentType(t)));
    // All three calls share one canvas, and a single painted pixel from any of them would fail the
    // check that follows.
    QImage canvas = test::Canvas(60, 60);
    {
        QPainter p(&canvas);
        none->Draw(p, ts_TS, 0, 0);
        none->DrawFaded(p, ts_TS, 0, 0);
        a->Draw(p, static_cast<TTableSegmentType>(77), 0, 0); // no type: nothing drawn
    }
    EXPECT_TRUE(AllTransparent(canvas));

    // Names read from files cannot reach outside the pictures folder.
    TSegmentImageList* outside =
        TableStyleManager->GetSegmentImages(QStringLiteral("../tables/rctable2"));
    EXPECT_FALSE(outside->HasImage(ts_TL));
    EXPECT_FALSE(IsSafeTableImageName(QStringLiteral("/etc/x.png")));
    EXPECT_TRUE(IsSafeTableImageName(QStringLiteral("chairs/x.png")));

    // TearDown calls this function once more, so freeing has to work when the manager is already
    // gone.
    FreeTableStyleManager();
    EXPECT_EQ(UnoccupiedSeatImages, nullptr);
    EXPECT_EQ(OccupiedSeatImages, nullptr);
    EXPECT_EQ(BlockedSeatImages, nullptr);
}

TEST_F(TableStylesShipped, DrawAndDrawFaded) {
    InitGraphicsResources();
    TSegmentImageList* seats = OccupiedSeatImages;
    const QImage& chair = seats->GetImage(ts_TS);
    // The test point must be fully opaque. Only then does normal drawing reproduce the picture's
    // pixel exactly and fading leave nothing but the fade factor in the alpha.
    const QPoint centre(30, 28); // on the seat cushion
    ASSERT_EQ(qAlpha(chair.pixel(centre)), 255);

    QImage full = test::Canvas(100, 100), faded = test::Canvas(100, 100);
    {
        QPainter p(&full);
        seats->Draw(p, ts_TS, 20, 10);
    }
    {
        QPainter p(&faded);
        seats->DrawFaded(p, ts_TS, 20, 10);
    }
    // The picture is placed at (20, 10), so its pixel (30, 28) lands on canvas pixel (50, 38).
    EXPECT_EQ(full.pixel(centre + QPoint(20, 10)), chair.pixel(centre));
    // Fading draws at 30 percent: 0.3 x 255 is 76.5, and the tolerance of 2 accepts alpha values
    // from 75 to 78.
    EXPECT_NEAR(qAlpha(faded.pixel(centre + QPoint(20, 10))), 0.3 * 255, 2);
    EXPECT_EQ(qAlpha(full.pixel(5, 5)), 0); // nothing outside the picture
}

// ---- Custom pictures -----------------------------------------------------------------------

class TableStylesCustom : public ::testing::Test {
protected:
    // The picture is written before the manager is created. If an assertion fails here the test
    // body is skipped, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        QDir().mkpath(FDir.filePath(QStringLiteral("images/tables")));
        QImage img(20, 10, QImage::Format_ARGB32);
        img.fill(QColor(0, 0, 255));
        ASSERT_TRUE(img.save(FDir.filePath(QStringLiteral("images/tables/Lectern.png"))));
        CreateTableStyleManager();
    }
    void TearDown() override { FreeTableStyleManager(); }
    // Must stay declared before FScope, whose initialiser reads its path. Destruction runs the
    // other way round, so the variable is restored before the folder is deleted.
    QTemporaryDir FDir;
    ProgramDirScope FScope{FDir.path()};
};

// Indexes are handed out in the order of first request. A file that does not exist also takes an
// index, keeps it on later requests and yields a null picture, so stored indexes stay stable.
TEST_F(TableStylesCustom, IndexesAndDrawing) {
    const int lectern = TableStyleManager->GetCustomImage(QStringLiteral("Lectern.png"));
    const int missing = TableStyleManager->GetCustomImage(QStringLiteral("piano.png"));
    EXPECT_EQ(lectern, 0);
    EXPECT_EQ(missing, 1);
    EXPECT_EQ(TableStyleManager->GetCustomImage(QStringLiteral("LECTERN.PNG")), lectern);
    EXPECT_EQ(TableStyleManager->GetCustomImage(QStringLiteral("piano.png")), missing);
    EXPECT_EQ(TableStyleManager->CustomImageCount(), 2);

    EXPECT_EQ(TableStyleManager->GetCustomImageByIndex(lectern).size(), QSize(20, 10));
    // Covers a valid index with no picture, a negative one, the first one past the end (two
    // entries, so 2) and one far beyond.
    for (int idx : {missing, -1, 2, 1000})
        EXPECT_TRUE(TableStyleManager->GetCustomImageByIndex(idx).isNull()) << idx;

    QImage canvas = test::Canvas(50, 50);
    {
        QPainter p(&canvas);
        for (int idx : {missing, -1, 7}) {
            TableStyleManager->DrawCustomImage(p, idx, 0, 0);
            TableStyleManager->DrawCustomImage(p, idx, 0, 0, 50, 50);
        }
    }
    EXPECT_TRUE(AllTransparent(canvas));
    {
        QPainter p(&canvas);
        TableStyleManager->DrawCustomImage(p, lectern, 2, 3);           // own size
        TableStyleManager->DrawCustomImage(p, lectern, 10, 20, 40, 30); // scaled
    }
    // At its own 20 x 10 size the picture drawn at (2, 3) covers x 2 to 21 and y 3 to 12, so (21,
    // 12) is its last pixel and (23, 14) lies outside.
    EXPECT_EQ(canvas.pixel(2, 3), 0xFF0000FFu);
    EXPECT_EQ(canvas.pixel(21, 12), 0xFF0000FFu);
    EXPECT_EQ(qAlpha(canvas.pixel(23, 14)), 0);
    EXPECT_EQ(canvas.pixel(49, 49), 0xFF0000FFu); // the scaled copy reaches (49, 49)
    // The scaled copy starts at x = 10 and is 40 wide, covering 10 to 49, so x = 9 is the column
    // just left of it.
    EXPECT_EQ(qAlpha(canvas.pixel(9, 40)), 0);
}

} // namespace
