// Printing a room: reading the settings record, the tiled page arithmetic and its marks, the
// PDF file (vector, text kept as text) and page 1 of a tiled print as a review picture.

#include "common/test_support.h"
#include "foundation/localization.h"
#include "eventdata/generic_data_set.h"
#include "factory_fixture.h"
#include "foundation/errors.h"
#include "plan/room_group.h"
#include "plan/room_print.h"

#include <QDir>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::test;

namespace {

// Setting a field again overwrites it and leaves the others alone, so a test can read a record,
// change a few fields and read it once more.
void SetFields(TGenericDataSet& d, std::initializer_list<std::pair<const char*, const char*>> fields) {
    for (const auto& [name, value] : fields) d.SetField(QLatin1String(name), QLatin1String(value));
}

// The tiled settings of the worked example: 60 cm wide, 1,5 cm margins, 1 cm overlap.
void SetTiledExample(TGenericDataSet& d) {
    // Comma and point are mixed on purpose: 1,5cm and 1.5cm must both read as 15 mm. The print
    // type is in lower case here and in capitals elsewhere, and both count as tiled.
    SetFields(d, {{"ROOMPRT_PRINTTYPE", "tiled"}, {"ROOMPRT_WIDTH", "60cm"}, {"ROOMPRT_OVERLAP", "1cm"},
                  {"ROOMPRT_MARGIN_LEFT", "1,5cm"}, {"ROOMPRT_MARGIN_TOP", "1,5cm"},
                  {"ROOMPRT_MARGIN_RIGHT", "1.5cm"}, {"ROOMPRT_MARGIN_BOTTOM", "1.5cm"}});
}

// Returns the text of the given pages, or of the whole document when firstpage is 0; lastpage
// counts only together with firstpage. The final dash sends the text to standard output. Line
// breaks and runs of spaces become single spaces, so a sentence that wraps on the page can still
// be found in one piece. Pages past the end give an empty string.
QString PdfToText(const QString& pdf, int firstpage = 0, int lastpage = 0) {
    QStringList args{QStringLiteral("-raw")};
    if (firstpage > 0) args << QStringLiteral("-f") << QString::number(firstpage) << QStringLiteral("-l") << QString::number(lastpage);
    args << pdf << QStringLiteral("-");
    QProcess p;
    p.start(QStringLiteral("pdftotext"), args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Both tools must be on the search path; tests that need them are skipped, not failed, when one is
// absent.
bool HavePoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty();
}

// Supplies rooms filled with a regular grid of tables, so that a test knows where each table
// stands and how many there are.
class RoomPrint : public FactoryTest {
protected:
    // A room of width x height with cols x rows round tables 300 units apart.
    static std::unique_ptr<TQV_Group> MakeRoom(int cols, int rows, qint32 width = 3000, qint32 height = 2000) {
        auto room = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, width, height});
        int n = 0;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                auto t = F().CreateRoundTable(8, 120, kStyle, false);
                // Numbered row by row from 1, so a grid of 20 x 10 ends with Table200.
                t->SetObjectName(QStringLiteral("Table%1").arg(++n));
                // The caller must choose a room large enough for the grid: ten columns put the
                // last table at 60 + 9 * 300 = 2760, within the default width of 3000.
                t->MoveAbsolute(60 + c * 300, 60 + r * 300);
                // The room takes over the table, hence the release.
                room->AddChild(t.release());
            }
        return room;
    }
};

TEST(PrintLength, ReadsCentimetresWithEitherSeparatorAndRefusesWhatIsNoLength) {
    // Lengths are given in centimetres and read as whole millimetres. The fallback 77 matches no
    // valid case, so getting it back proves the text was refused. Zero is a valid length; 10000cm
    // is the largest accepted, and 10000,1cm is already too long.
    struct Case {
        const char* text;
        qint32 mm;
    } cases[] = {{"1,5cm", 15}, {"1.5cm", 15}, {"60 cm", 600}, {"100cm", 1000}, {"0cm", 0},
                 {"10000cm", 100000}, {"abc cm", 77}, {"-5cm", 77}, {"", 77}, {"cm", 77},
                 {"10000,1cm", 77}, {"1e99cm", 77}, {"nancm", 77}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReadPrintLength(QString::fromUtf8(c.text), 77), c.mm);
    }
    SetLanguage(QStringLiteral("EN")); // the decimal mark follows the language
    EXPECT_EQ(PrintLengthText(15), QStringLiteral("1.5cm"));
    // Text and reader must fit together: what one writes, the other reads as the same number.
    EXPECT_EQ(ReadPrintLength(PrintLengthText(600), 0), 600);
    // German writes the decimal comma, and reads it back.
    SetLanguage(QStringLiteral("DE"));
    EXPECT_EQ(PrintLengthText(15), QStringLiteral("1,5cm"));
    // No thousands separator appears, as it could be taken for a decimal mark when read back.
    EXPECT_EQ(PrintLengthText(12345), QStringLiteral("1234,5cm"));
    EXPECT_EQ(ReadPrintLength(PrintLengthText(15), 0), 15);
    // The language is global state, and other tests look for English mark texts, so it must be set
    // back.
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(RoomPrint, WorkedExampleGivesEightPagesAndPageSixNamesItsNeighbours) {
    const auto room = MakeRoom(1, 1);
    EXPECT_EQ(ProposedPrintWidthText(*room), QStringLiteral("100cm"));

    TGenericDataSet d;
    SetTiledExample(d);
    const TRoomPrintSettings s = ReadPrintSettings(d, *room, {});
    ASSERT_TRUE(s.Tiled);
    // 600 mm for 3000 units of room width gives 600 * 2000 / 3000 = 400 mm of height.
    EXPECT_EQ(s.Width, 600);
    EXPECT_EQ(s.Height, 400);
    // The setting says 10 mm; the 5 mm cut band is already added here, so do not add it again when
    // passing the value on.
    EXPECT_EQ(s.Overlap, 15);
    EXPECT_EQ(s.Margins.Left, 15);
    EXPECT_EQ(s.Margins.Bottom, 15);

    const TTileLayout layout = CalcTileLayout(A4PrintPage(), s.Width, s.Height, s.Margins, s.Overlap);
    // The margins count only beyond the 5 mm edge the printer cannot reach: 600 + (15 - 5) + (15 -
    // 5) = 620, and likewise 420 for the height.
    EXPECT_EQ(layout.TotalW, 620);
    EXPECT_EQ(layout.TotalH, 420);
    // The first page covers 200 mm and each further one advances 200 - 15 - 5 = 180 mm, so the
    // remaining 420 mm need three more pages. Down the sheet, 287 mm plus one advance of 267 mm
    // cover the 420 mm in two rows.
    EXPECT_EQ(layout.Cols, 4);
    EXPECT_EQ(layout.Rows, 2);
    EXPECT_EQ(calculateNumberOfPages(A4PrintPage(), room->ERect(), 600, s.Margins, 15), 8);

    // Pages are counted from 1, row by row. With four columns, page 6 is the second in the lower
    // row: page 2 is above it, page 5 to its left and page 7 to its right. Nothing lies below, so
    // there are three marks.
    const QList<TTileMarkText> marks = TileMarksOfPage(layout, 6, LocalizedTileMarkTexts());
    // Must stop here on a mismatch, because the entries are indexed next.
    ASSERT_EQ(marks.size(), 3);
    EXPECT_EQ(marks[0].Mark, TTileMark::TopCut);
    EXPECT_TRUE(marks[0].Text.startsWith(QStringLiteral("This is page 6 of 8 pages.")));
    EXPECT_TRUE(marks[0].Text.endsWith(QStringLiteral("place below page 2.")));
    EXPECT_EQ(marks[1].Mark, TTileMark::LeftCut);
    EXPECT_TRUE(marks[1].Text.endsWith(QStringLiteral("place right of page 5.")));
    EXPECT_EQ(marks[2].Mark, TTileMark::RightAlign);
    EXPECT_TRUE(marks[2].Text.contains(QStringLiteral("Place page 7 about")));
    // The first page has only its alignment marks, the last only its cut marks.
    EXPECT_EQ(TileMarksOfPage(layout, 1, LocalizedTileMarkTexts()).size(), 2);
    // The order within the list is fixed as well: the mark towards the row below comes before the
    // one towards the right.
    EXPECT_EQ(TileMarksOfPage(layout, 1, LocalizedTileMarkTexts())[0].Mark, TTileMark::BottomAlign);
    EXPECT_EQ(TileMarksOfPage(layout, 8, LocalizedTileMarkTexts())[1].Mark, TTileMark::LeftCut);
}

// Each later page repeats the overlap and loses its cut band: the last column and row must
// still reach the end of the plan, and one fewer would not.
TEST(RoomPrintTiles, PagesCoverThePlanWithNoneToSpare) {
    const TPrintPage page = A4PrintPage();
    // Horizontal and vertical margins differ, so mixing up the axes would show.
    const TPrintMargins m{15, 12, 15, 12};
    for (qint32 overlap : {5, 15, 60}) {
        // The step of 7 shares no factor with the advances that arise here, such as 190, 180 and
        // 135 mm across, so the sizes also reach plans that fill the last page exactly and plans
        // that spill over by 1 mm.
        for (qint32 w = 50; w <= 5000; w += 7) {
            SCOPED_TRACE(QStringLiteral("width %1 overlap %2").arg(w).arg(overlap).toStdString());
            const TTileLayout l = CalcTileLayout(page, w, w, m, overlap);
            // Where the plan ends on the last page, in millimetres from the paper's edge; it
            // must leave the far margin free.
            const auto endX = [&](qint32 cols) { return w + m.Left - (cols - 1) * l.AdvanceX; };
            const auto endY = [&](qint32 rows) { return w + m.Top - (rows - 1) * l.AdvanceY; };
            // The half millimetre only allows for rounding.
            EXPECT_LE(endX(l.Cols), page.SW - m.Right + 0.5);
            EXPECT_LE(endY(l.Rows), page.SH - m.Bottom + 0.5);
            // With a single column there is no smaller number to try; the same goes for the rows
            // below.
            if (l.Cols > 1) {
                EXPECT_GT(endX(l.Cols - 1), page.SW - m.Right - 0.5);
            }
            if (l.Rows > 1) {
                EXPECT_GT(endY(l.Rows - 1), page.SH - m.Bottom - 0.5);
            }
        }
    }
}

TEST(RoomPrintTiles, AnOverlapAsLargeAsThePageIsRefused) {
    const TPrintPage page = A4PrintPage();
    const TGPRect room{0, 0, 3000, 2000};
    // The printable width is 200 mm and the cut band takes 5, so an overlap of 195 leaves an
    // advance of 0 and the plan would never be covered. A negative overlap is refused too.
    for (qint32 overlap : {195, 200, 250, -1}) {
        SCOPED_TRACE(overlap);
        EXPECT_FALSE(TileOverlapFits(page, overlap));
        // The same refusal shows in two ways: the page count answers 0, while the layout throws.
        // Callers of the count have to treat 0 as no valid print.
        EXPECT_EQ(calculateNumberOfPages(page, room, 600, {}, overlap), 0);
        EXPECT_THROW(CalcTileLayout(page, 600, 400, {}, overlap), ERangeError);
    }
    // The largest overlap that fits A4 still advances by 200 - 194 - 5 = 1 mm per page.
    EXPECT_TRUE(TileOverlapFits(page, 194));
    EXPECT_GT(calculateNumberOfPages(page, room, 600, {}, 194), 0);
}

// A narrow, tall room printed 100 m wide with the largest overlap: the count does not overflow.
TEST(RoomPrintTiles, ExtremeSizesCountWithoutOverflow) {
    const TGPRect needle{0, 0, 1, 2000000000};
    // Scaled in proportion the height would be far greater; it is capped at a thousand times the
    // longest print length, which keeps the later sums in range.
    EXPECT_EQ(PrintedHeightMM(needle, MaxPrintLengthMM), 1000 * MaxPrintLengthMM);
    const qint64 pages = calculateNumberOfPages(A4PrintPage(), needle, MaxPrintLengthMM, {}, 194);
    // One page, then one more for every 1 mm (across) and 88 mm (down) of output beyond it.
    const qint64 down = 1000 * MaxPrintLengthMM - 10 - 287;
    // Adding 87 before dividing by 88 rounds up, so a partly filled last row counts. The product
    // runs to about 113 billion pages, far beyond 32 bits, which is why it is computed as qint64.
    EXPECT_EQ(pages, qint64(1 + (MaxPrintLengthMM - 10 - 200)) * (1 + (down + 87) / 88));
}

TEST_F(RoomPrint, OptionsComeFromTheViewOrFromTheCustomFlags) {
    const auto room = MakeRoom(1, 1);
    // Stands for what the room window shows at the moment; it is expected back whenever the
    // display field does not say custom, even if custom flags are set.
    const TViewOptions view{voSeatNumbers, voGuestRole1, voInfoLabels};
    struct Case {
        const char* name;
        std::initializer_list<std::pair<const char*, const char*>> fields;
        // The exact set expected. A format without its flag adds nothing, and a flag counts with 1
        // or True but not with yes, which is why the info labels are absent from the flags case.
        TViewOptions want;
    } cases[] = {
        {"display", {{"ROOMPRT_DISPLAY", "display"}, {"ROOMPRT_TABLENAMES", "1"}}, view},
        {"unknown display value", {{"ROOMPRT_DISPLAY", "whatever"}}, view},
        {"custom, nothing", {{"ROOMPRT_DISPLAY", "CUSTOM"}, {"ROOMPRT_TABLENAMES", "0"}, {"ROOMPRT_HIGHCONTRAST", "0"}}, {}},
        {"custom seat and names",
         {{"ROOMPRT_DISPLAY", "custom"}, {"ROOMPRT_SEAT", "1"}, {"ROOMPRT_SEATFORMAT", "seatoccupancy"},
          {"ROOMPRT_GUESTNAMES", "1"}, {"ROOMPRT_GUESTNAMEFORMAT", "GUESTNAMES_LAST"}},
         {voSeatOccupied, voGuestLabelsLast}},
        {"format without its flag", {{"ROOMPRT_DISPLAY", "CUSTOM"}, {"ROOMPRT_SEATFORMAT", "GUESTROLE3"}}, {}},
        {"flags",
         {{"ROOMPRT_DISPLAY", "CUSTOM"}, {"ROOMPRT_TABLENAMES", "1"}, {"ROOMPRT_SEATNUMBERS", "1"},
          {"ROOMPRT_MENUS", "1"}, {"ROOMPRT_GUESTSTATE", "1"}, {"ROOMPRT_POSGUESTLINKS", "1"},
          {"ROOMPRT_NEGGUESTLINKS", "1"}, {"ROOMPRT_DISTANCE", "1"}, {"ROOMPRT_INFOLABELS", "yes"}},
         {voTableLabels, voSeatNumbers, voMenus, voGuestStates, voPosGuestLinks, voNegGuestLinks, voDistanceCircle}},
        {"high contrast", {{"ROOMPRT_DISPLAY", "CUSTOM"}, {"ROOMPRT_HIGHCONTRAST", "True"}}, {voHighContrast}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that no flag carries over from the one before.
        TGenericDataSet d;
        SetFields(d, c.fields);
        const TRoomPrintSettings s = ReadPrintSettings(d, *room, view);
        EXPECT_EQ(s.Options, c.want);
        // No print type is given, so the print is a single page: there is no overlap, not even the
        // cut band, and the margins take their default.
        EXPECT_FALSE(s.Tiled);
        EXPECT_EQ(s.Overlap, 0);
        EXPECT_EQ(s.Margins.Top, DefaultPrintMarginMM);
    }
}

TEST_F(RoomPrint, APrintAreaSetsTheScaleAndHeight) {
    const auto room = MakeRoom(1, 1);
    room->AddPrintArea(QStringLiteral("Stage"), TGPRect{500, 300, 1000, 500});
    TGenericDataSet d;
    // The area is found whatever the letter case of its name.
    SetFields(d, {{"ROOMPRT_PRINTTYPE", "TILED"}, {"ROOMPRT_WIDTH", "50cm"}, {"ROOMPRT_PRINTAREA_SEL", "stage"}});
    TRoomPrintSettings s = ReadPrintSettings(d, *room, {});
    ASSERT_TRUE(s.Area.has_value());
    EXPECT_EQ(*s.Area, (TGPRect{500, 300, 1000, 500}));
    // The area, not the room, sets the scale: 500 mm for 1000 units makes its 500 units of height
    // 250 mm. The whole room would come to 333.
    EXPECT_EQ(s.Height, 250);
    EXPECT_EQ(calculateNumberOfPages(A4PrintPage(), *s.Area, 500, s.Margins, s.Overlap),
              CalcTileLayout(A4PrintPage(), 500, 250, s.Margins, s.Overlap).Count());
    // A name the room has no area for prints the whole room; bad lengths read as defaults.
    SetFields(d, {{"ROOMPRT_PRINTAREA_SEL", "Whole room"}, {"ROOMPRT_WIDTH", "abc cm"}, {"ROOMPRT_OVERLAP", "-5cm"}});
    // The record still says tiled, because only the three fields above were replaced.
    s = ReadPrintSettings(d, *room, {});
    EXPECT_FALSE(s.Area.has_value());
    // The unreadable width falls back to the 100cm proposed for this room, not to a fixed number.
    // The height is 1000 * 2000 / 3000 = 666.7, rounded to 667.
    EXPECT_EQ(s.Width, 1000);
    EXPECT_EQ(s.Height, 667);
    EXPECT_EQ(s.Overlap, DefaultPrintOverlapMM + PrintCutBand);
}

// A single-page print of an area shows the area only, scaled to the page.
TEST_F(RoomPrint, SinglePageOfAnAreaIsClippedToIt) {
    const auto room = MakeRoom(1, 1);
    // One pixel for each millimetre of A4, so pixel positions below can be read as millimetres on
    // the paper.
    QImage img = Canvas(210, 297, Qt::white);
    QPainter g(&img);
    TPrintPage page = A4PrintPage();
    page.DpiX = page.DpiY = 25.4; // one pixel per millimetre
    TRoomPrintSettings s;
    s.Margins = {5, 5, 5, 5};
    s.Area = TGPRect{0, 0, 200, 200}; // the table's left part: 60..180
    PrintSinglePage(g, page, *room, s);
    // The painter has to be finished before the image is saved and its pixels are read.
    g.end();
    img.save(ArtifactDir() + QStringLiteral("/room_print_single_area.png"));
    // Scale: 200 mm for 200 units; the table starts 60 mm in, after margin 5 less offset 5.
    EXPECT_EQ(img.pixel(30, 100), qRgb(255, 255, 255));
    // Row 120 runs through the middle of the table, which spans 60 to 180. The threshold is low
    // because only outlines and text may leave ink.
    int inked = 0;
    for (int x = 60; x < 200; ++x) inked += img.pixel(x, 120) != qRgb(255, 255, 255);
    EXPECT_GT(inked, 20);
    // The column lies in the right margin, past the 200 mm of the area, and must stay white from
    // top to bottom.
    for (int y = 0; y < 297; ++y) EXPECT_EQ(img.pixel(205, y), qRgb(255, 255, 255)) << y;
}

TEST_F(RoomPrint, PdfOfTwoHundredTablesIsVectorWithSelectableText) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext is not installed (scripts/bootstrap)";
    const auto room = MakeRoom(20, 10, 6000, 3000);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("room.pdf"));
    // Filled in directly rather than read from a record, so width and height must be given in the
    // room's own proportion: 2000 to 1000 for 6000 to 3000.
    TRoomPrintSettings s;
    s.Options = {voTableLabels, voSeatNumbers};
    s.Tiled = true;
    s.Width = 2000;
    s.Height = 1000;
    QString error;
    ASSERT_TRUE(SavePDFToFile(pdf, *room, s, QPageLayout(), error)) << error.toStdString();
    const QString text = PdfToText(pdf);
    // The trailing space matters: without it Table 10 or Table 100 would match as well.
    EXPECT_TRUE(text.contains(QStringLiteral("Table 1 "))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Table 200")));
    // A file that cannot be written is reported.
    error.clear();
    // The folder does not exist. The error text was cleared beforehand, so what is found
    // afterwards comes from this call.
    EXPECT_FALSE(SavePDFToFile(dir.filePath(QStringLiteral("missing/room.pdf")), *room, s, QPageLayout(), error));
    EXPECT_FALSE(error.isEmpty());
}

// The worked example printed into a PDF as the printer would get it: eight pages, page 6
// carrying its marks, page 1 saved as the review picture.
TEST_F(RoomPrint, TiledPrintCarriesItsMarksOnEveryPage) {
    if (!HavePoppler()) GTEST_SKIP() << "pdftotext is not installed (scripts/bootstrap)";
    const auto room = MakeRoom(10, 7);
    TGenericDataSet d;
    SetTiledExample(d);
    const TRoomPrintSettings s = ReadPrintSettings(d, *room, {voTableLabels, voSeatNumbers});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tiled.pdf"));
    {
        // The writer lives in a block of its own: the painter is destroyed first, then the writer,
        // and only then is the PDF complete for the tools that read it.
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                         QPageLayout::Millimeter));
        // Read after the layout is set, since the printable size follows from it: 210 mm less 5 on
        // each side is 200. The tolerance leaves room for rounding to whole dots, about 0.085 mm
        // each at 300 dpi.
        const TPrintPage page = ReadPrintPage(writer);
        EXPECT_NEAR(page.PW, 200, 0.2);
        EXPECT_NEAR(page.SH, 297, 0.2);
        QPainter g(&writer);
        PrintTiled(writer, g, page, *room, s, LocalizedTileMarkTexts());
    }
    const QString page6 = PdfToText(pdf, 6, 6);
    EXPECT_TRUE(page6.contains(QStringLiteral("This is page 6 of 8 pages. Cut here along the dash-dotted line and place below page 2.")));
    EXPECT_TRUE(page6.contains(QStringLiteral("place right of page 5."))) << page6.toStdString();
    EXPECT_TRUE(page6.contains(QStringLiteral("Place page 7 about two millimeters left")));
    // Page 6 is in the bottom row, so it must not ask for a page to be placed below it.
    EXPECT_FALSE(page6.contains(QStringLiteral("above the dotted line")));
    EXPECT_TRUE(PdfToText(pdf, 8, 8).contains(QStringLiteral("This is page 8 of 8")));
    // Asking for a ninth page gives no text, as the print ends with page 8.
    EXPECT_TRUE(PdfToText(pdf, 9, 9).isEmpty());

    QProcess p;
    // With -singlefile the tool adds only .png to the given name and no page number, so the file
    // name checked below is known in advance.
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                        QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                        QStringLiteral("-singlefile"), pdf, ArtifactDir() + QStringLiteral("/room_print_tiled_page1")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_FALSE(QImage(ArtifactDir() + QStringLiteral("/room_print_tiled_page1.png")).isNull());
}

// The settings window's preview of the worked example: eight paper outlines on one sheet.
TEST_F(RoomPrint, PreviewShowsTheAssembledSheet) {
    const auto room = MakeRoom(10, 7);
    TGenericDataSet d;
    SetTiledExample(d);
    const TRoomPrintSettings s = ReadPrintSettings(d, *room, {voTableLabels});
    for (bool mono : {false, true}) {
        // The grey ground lets the white sheet be told from its surroundings.
        QImage img = Canvas(420, 300, Qt::lightGray);
        TPrintPage page = A4PrintPage();
        page.Monochrome = mono;
        {
            // Inside its own block, so that the painter has ended before the pixels are read.
            QPainter g(&img);
            DrawPrintPreview(g, img.rect(), page, *room, s);
        }
        img.save(ArtifactDir() + (mono ? QStringLiteral("/room_print_preview_mono.png") : QStringLiteral("/room_print_preview.png")));
        // The sheet: 3 advances of 180 mm plus a paper, 1 advance of 267 plus a paper.
        const double f = std::min(410.0 / (3 * 180 + 210), 290.0 / (267 + 297));
        EXPECT_EQ(img.pixel(2, 2), qRgb(255, 255, 255));
        // The height limits the scale: 290 / 564 = 0.514 is less than 410 / 750 = 0.547. The sheet
        // is then about 385 pixels wide, and a point 3 pixels further right must still show the
        // ground.
        EXPECT_EQ(img.pixel(int((3 * 180 + 210) * f) + 3, 2), QColor(Qt::lightGray).rgb());
        bool coloured = false, grey = true;
        for (int y = 0; y < img.height(); y += 2)
            for (int x = 0; x < img.width(); x += 2) {
                // Equal red, green and blue means a shade of grey, and the ground itself is one,
                // so a single unequal pixel is enough to show that colour was used. Every second
                // pixel in each direction is sampled.
                const QRgb c = img.pixel(x, y);
                if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c)) coloured = true, grey = false;
            }
        EXPECT_EQ(grey, mono);
        EXPECT_EQ(coloured, !mono);
    }
}

// A tiled room saved as PDF: one page of the chosen paper per tile, as many as the settings
// window counts (pdfinfo reads the page count and size); page 1 is the review picture.
TEST_F(RoomPrint, TiledPdfHasOnePageOfThePaperPerTile) {
    if (!HavePoppler() || QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed (scripts/bootstrap)";
    const auto room = MakeRoom(10, 7);
    TGenericDataSet d;
    SetTiledExample(d);
    const TRoomPrintSettings s = ReadPrintSettings(d, *room, {voTableLabels, voSeatNumbers});
    const QPageLayout a4(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter);
    // The paper counts as printable up to its edge, since a PDF file has no strip that a printer
    // cannot reach. The count therefore uses 210 x 297 and not the 200 x 287 of the printer page.
    TPrintPage page;
    page.SW = page.PW = 210;
    page.SH = page.PH = 297;
    const qint64 expected = calculateNumberOfPages(page, PrintObjectRect(*room, s.Area), s.Width, s.Margins, s.Overlap);
    // A single page would pass the comparison below without showing that the plan is split at all.
    ASSERT_GT(expected, 1);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("tiled.pdf"));
    QString error;
    ASSERT_TRUE(SavePDFToFile(pdf, *room, s, a4, error)) << error.toStdString();
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch pages = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(out);
    ASSERT_TRUE(pages.hasMatch()) << out.toStdString();
    EXPECT_EQ(pages.captured(1).toLongLong(), expected);
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([\\d.]+) x ([\\d.]+) pts")).match(out);
    ASSERT_TRUE(size.hasMatch()) << out.toStdString();
    // PDF sizes are in points, 72 to the inch: 210 mm / 25.4 * 72 = 595.3, and 297 mm gives 841.9.
    EXPECT_NEAR(size.captured(1).toDouble(), 595.3, 1.0);
    EXPECT_NEAR(size.captured(2).toDouble(), 841.9, 1.0);
    // The total printed in the marks has to agree with the number of pages really in the file.
    EXPECT_TRUE(PdfToText(pdf, 1, 1).contains(QStringLiteral("This is page 1 of %1").arg(expected)));

    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                        QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                        QStringLiteral("-singlefile"), pdf, ArtifactDir() + QStringLiteral("/room_pdf_tiled_page1")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_FALSE(QImage(ArtifactDir() + QStringLiteral("/room_pdf_tiled_page1.png")).isNull());
}

} // namespace
