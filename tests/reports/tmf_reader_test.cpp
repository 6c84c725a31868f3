// Page descriptions: reading lines into records, and sorting records into pages.

#include "reports/tmf/tmf_parser.h"
#include "reports/tmf/tmf_recording_driver.h"
#include "reports/tmf/tmf_renderer.h"
#include "reports/tmf/tmf_view.h"

#include <gtest/gtest.h>

#include <QStringList>

using namespace qv;

namespace {

// Splitting at each newline keeps empty lines, so entry i is line i + 1 of the text, the number
// that parse errors report. An empty text still gives one empty line.
QStringList Lines(const char* text) {
    return QString::fromUtf8(text).split(u'\n');
}

// Reads text into a renderer and draws page index through a recording driver; the calls
// between startpage's page background and endpage.
QStringList Drawn(TTmfRenderer& renderer, int index) {
    // The recording driver lives only in this function while the renderer belongs to the caller,
    // so the device is set back to nullptr below. Otherwise the renderer would keep a pointer to a
    // destroyed driver.
    TTmfRecordingDriver driver;
    renderer.setOutputDevice(&driver);
    renderer.renderPage(index);
    renderer.setOutputDevice(nullptr);
    QStringList calls = driver.Calls;
    // startpage, white, the page background, black ... endpage
    if (calls.size() >= 5) {
        // Four opening calls and endpage are cut off. A page that draws nothing records exactly
        // five calls and comes out as an empty list; a shorter recording is returned uncut, so a
        // test sees what was there.
        calls = calls.mid(4);
        calls.removeLast();
    }
    return calls;
}

// Every call starts with a fresh renderer, so no page or state passes from one expectation to the
// next. Design mode is set before parsing, so it holds while the lines are read as well as while
// the page is drawn.
QStringList Read(const char* text, int index = 0, bool design = false) {
    TTmfRenderer renderer;
    renderer.SetEDesignMode(design);
    TTmfParser(renderer).parse(Lines(text));
    return Drawn(renderer, index);
}

} // namespace

TEST(TmfReader, ArgumentsAreReadAsTheirKinds) {
    struct Case {
        const char* line;
        const char* drawn; // the single call the line makes
    };
    // The expected strings are in the recorder's notation, not in the order of the input: DB gives
    // its last two numbers after the strings. Decimal numbers may use a comma, so 10,5 becomes
    // 10.5. Inside quotes \s stands for a quotation mark and \n for a line break, and RCT fills
    // missing strings at the end with empty ones.
    const Case cases[] = {
        // text: everything after the single separator
        {"T 1000 2000   two  spaces", "drawtext 1000 2000 \"  two  spaces\""},
        {"t 1000 2000 x", "drawtext 1000 2000 \"x\""},
        {"  T 5 6 leading spaces before the opcode", "drawtext 5 6 \"leading spaces before the opcode\""},
        {"T 5 6", "drawtext 5 6 \"\""},
        {"T\t5 6 x", ""}, // a tab is no separator: the opcode "T\t5" is unknown
        {"F \"Arial\" 0 400 10 Identity-H", "setfont \"Arial\" 0 400 10 \"Identity-H\""},
        {"F \"Arial\" 0 700 10 Identity-H 10,5", "setfont \"Arial\" 0 700 10.5 \"Identity-H\""},
        {"Fx \"Times New Roman\" 1 400 12 WinAnsi", "setfont \"Times New Roman\" 1 400 12 \"WinAnsi\""},
        {"F \"\" 0 400 10 x", ""}, // no font without a name
        // without its closing quote a quoted argument takes the rest of the line
        {"MI \"a\" \"b\" \"open end", "setmetainfo \"a\" \"b\" \"open end\""},
        {"FCg 128", "setfillcolor 128"},
        {"LCr 1 2 3", "setstrokecolor 1 2 3"},
        {"TCg 0", "setfontcolor 0"},
        {"PI false", "setprintignore 1"}, // only "0" is false
        {"PI 0", "setprintignore 0"},
        {"DP 2 0 0 1000 1000 500", "drawpoly 2 [0,0 1000,1000] 500"},
        {"FP 0", "fillpoly 0 []"},
        {"CP 3 0 0 10 0 10 10", "clippoly 3 [0,0 10,0 10,10]"},
        {"TM 1 0,5 x 1 2 3", "settransform 1 0.5 0 1 2 3"}, // a malformed double is 0
        {"DB 1 2 3 4 5 6 \"system\" \"de\" \"EXT:logo.png\"",
         "drawbitmap 1 2 3 4 \"system\" \"de\" \"EXT:logo.png\" 5 6"},
        {"EO 1 2 3 4 ROOM_7", "drawexternalobject 1 2 3 4 \"ROOM_7\""},
        {"MI \"a\\sb\" \"t\\nx\" \"d\"", "setmetainfo \"a\\\"b\" \"t\nx\" \"d\""},
        {"RCT 1 2 1 90 abc", "drawrcomplextext 1 2 1 90 \"abc\" \"\" \"\""},
        {"V anything at all", ""},
        {"PC 1", ""},
        {"XYZ 1 2", ""},
        {"", ""},
        {"CH 5", ""},
    };
    for (const Case& c : cases) {
        // NP goes in front because the record needs a page to land on, and Read draws page 0. The
        // temporary byte array lives until the whole statement ends, so the pointer passed to Read
        // stays valid during the call.
        const QStringList drawn = Read(QStringLiteral("NP\n%1").arg(QString::fromUtf8(c.line)).toUtf8());
        SCOPED_TRACE(c.line);
        // An empty expectation means that the line is read without an error and draws nothing,
        // which is how unknown opcodes, V, PC and an empty line behave.
        if (*c.drawn)
            EXPECT_EQ(drawn, QStringList{QString::fromUtf8(c.drawn)});
        else
            EXPECT_TRUE(drawn.isEmpty()) << drawn.join(u'|').toStdString();
    }
}

TEST(TmfReader, GradientStopsArePercentagesAndArgbColours) {
    TTmfRenderer renderer;
    // After the first two values come the coordinates, then the number of stops, here 2, then a
    // percentage and a hexadecimal ARGB colour for each stop. Percentages are stored as fractions,
    // so 100 becomes offset 1.0.
    TTmfParser(renderer).parse(Lines("NP\nFGl 0 0 0 0 100000 0 2 0 FF000000 100 FFFFFFFF\nDPf 1 0 0 0 0 0 400"));
    TTmfRecordingDriver driver;
    renderer.setOutputDevice(&driver);
    renderer.renderPage(0);
    // A reference into the driver, not a copy. Drawing again overwrites what g shows, so its
    // checks must stand before the second renderPage, and r below refers to the same object.
    const TSVGGradientFill& g = driver.LastGradient;
    EXPECT_EQ(g.typ, TGradientType::gt_linear);
    EXPECT_EQ(g.units, TGradientUnits::gu_boundingbox);
    EXPECT_EQ(g.spreadmethod, TSpreadMethod::sm_pad);
    EXPECT_EQ(g.x2, 100000);
    ASSERT_EQ(g.stops.size(), 2u);
    EXPECT_DOUBLE_EQ(g.stops[0].offset, 0.0);
    EXPECT_EQ(g.stops[0].argb, 0xFF000000u);
    EXPECT_DOUBLE_EQ(g.stops[1].offset, 1.0);
    EXPECT_EQ(g.stops[1].argb, 0xFFFFFFFFu);
    // The gradient ends with the path it filled.
    EXPECT_EQ(renderer.fCurrentGradientFill.typ, TGradientType::gt_none);

    // Radial: centre, radius, focal point; spread 1 reflects.
    TTmfParser(renderer).parse(Lines("FGr 1 1 10 20 30 40 50 3 0 FF0000FF 50 8000FF00 100 FFFF0000\nDPf 1 0 0 0 0 0 400"));
    // The second text has no NP, so its records join page 0, which is still open in the renderer.
    // Drawing the page now runs the linear and then the radial path, and LastGradient keeps the
    // later one.
    renderer.renderPage(0);
    const TSVGGradientFill& r = driver.LastGradient;
    EXPECT_EQ(r.typ, TGradientType::gt_radial);
    EXPECT_EQ(r.units, TGradientUnits::gu_userspace);
    EXPECT_EQ(r.spreadmethod, TSpreadMethod::sm_reflect);
    // For a radial gradient x2 and y2 hold the focal point: 10 20 30 40 50 is read as centre
    // 10,20, radius 30 and focal point 40,50.
    EXPECT_EQ(std::tuple(r.x1, r.y1, r.r, r.x2, r.y2), std::tuple(10, 20, 30, 40, 50));
    ASSERT_EQ(r.stops.size(), 3u);
    EXPECT_EQ(r.stops[1].argb, 0x8000FF00u);
}

TEST(TmfReader, BadInputStopsReadingWithLineAndColumnAndKeepsThePages) {
    struct Case {
        const char* text;
        int line, column;
        int pages;
    };
    // Lines and columns count from 1, and the column is where the offending argument starts. In
    // "FCr 255 0 256" the 256 starts at column 11. A missing argument is reported just behind the
    // text: "DL 1 2 3 4" has 10 characters, so column 11. A page number out of range is reported
    // at the opcode, column 1. Huge counts must fail as missing values too.
    const Case cases[] = {
        {"NP\nFCr 255 0 256", 2, 11, 1},
        {"NP\nNP\nT 1x 2 a", 3, 3, 2},
        {"NP\nSP 99", 2, 1, 1},
        {"SP 0", 1, 1, 0},
        {"NP\nDL 1 2 3 4", 2, 11, 1},       // a missing integer at the end of the line
        {"NP\nDP -1", 2, 4, 1},              // a negative count
        {"NP\nDP 1000000000 1 2", 2, 18, 1}, // a count the line does not hold
        {"NP\nFGl 0 0 0 0 1 0 2147483647 0 FF000000", 2, 38, 1},
        {"NP\nPF 99999999999 1", 2, 4, 1}, // beyond 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TTmfRenderer renderer;
        try {
            TTmfParser(renderer).parse(Lines(c.text));
            // Reached only if parse returns normally. The failure is recorded without leaving the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const ETmfError& e) {
            EXPECT_EQ(e.Line(), c.line);
            EXPECT_EQ(e.Column(), c.column);
            EXPECT_TRUE(QString::fromStdString(e.what()).startsWith(QStringLiteral("Line %1, column %2: ").arg(c.line).arg(c.column)));
        }
        // Pages opened before the bad line stay: two after "NP, NP, bad T", none when SP 0 is the
        // first line.
        EXPECT_EQ(renderer.PageCount(), c.pages);
    }
    // The view hands the message to its caller.
    TTmfView view;
    EXPECT_EQ(view.SetTmfData(Lines("NP\nT 0 0 a\nFCr 255 0 256\nNP")),
              QStringLiteral("Line 3, column 11: 256 is not a colour value from 0 to 255"));
    EXPECT_EQ(view.GetPageCount(), 1);
}

TEST(TmfReader, AGradientWithABadStopColourIsDroppedWhenRead) {
    TTmfRenderer renderer;
    // Unlike a bad number in FCr, a stop colour that is not hexadecimal raises no error. The
    // gradient record alone is left out, and the path after it is still drawn, without a gradient.
    TTmfParser(renderer).parse(Lines("NP\nFGl 0 0 0 0 1000 0 2 0 FF000000 100 NOTHEX\nFCr 255 0 0\nDPm 0 0\nDPl 10 0\nDPf 1 0 0 0 0 0 400"));
    EXPECT_EQ(renderer.Page(0)->Commands().size(), 4u); // FCr, DPm, DPl, DPf
    TTmfRecordingDriver driver;
    renderer.setOutputDevice(&driver);
    renderer.renderPage(0);
    EXPECT_EQ(driver.LastGradient.typ, TGradientType::gt_none);
}

// ---- pages ----

TEST(TmfRenderer, RecordsAreSortedIntoPages) {
    {
        TTmfRenderer renderer;
        TTmfParser(renderer).parse(Lines("PF 100000 100000\nNP\nT 0 0 a\nNP\nT 0 0 b"));
        ASSERT_EQ(renderer.PageCount(), 2);
        EXPECT_EQ(Drawn(renderer, 0), (QStringList{"setpageformat 100000 100000", "drawtext 0 0 \"a\""}));
        EXPECT_EQ(Drawn(renderer, 1), (QStringList{"setpageformat 100000 100000", "drawtext 0 0 \"b\""}));
        // The document-wide record is shared, not copied.
        EXPECT_EQ(renderer.Page(0)->Commands()[0], renderer.Page(1)->Commands()[0]);
        // The two pages account for two of the owners, and one more reference exists beyond them.
        // A copy for each page would have a count of its own.
        EXPECT_EQ(renderer.Page(0)->Commands()[0].use_count(), 3);
    }
    EXPECT_EQ(Read("NP\nT 0 0 a\nEP\nFCr 255 0 0\nNP\nT 0 0 b", 0), QStringList{"drawtext 0 0 \"a\""});
    // FCr stands after EP, outside any page. It goes to the page opened next and not to the one
    // just ended, which the line above checks.
    EXPECT_EQ(Read("NP\nT 0 0 a\nEP\nFCr 255 0 0\nNP\nT 0 0 b", 1),
              (QStringList{"setfillcolor 255 0 0", "drawtext 0 0 \"b\""}));
    // SP counts pages from 1, so SP 2 sends the text to index 1 although the third page was opened
    // last.
    EXPECT_EQ(Read("NP\nNP\nNP\nSP 2\nT 0 0 x", 1), QStringList{"drawtext 0 0 \"x\""});
    // DS starts a new count for SP: three pages lie before it, so SP 1 means the fourth page,
    // index 3, and not the first of the document.
    EXPECT_EQ(Read("NP\nNP\nNP\nDS\nNP\nSP 1\nT 0 0 x", 3), QStringList{"drawtext 0 0 \"x\""});
    // Design mode: debug blocks are drawn only there.
    EXPECT_EQ(Read("NP\nDM 1\nT 0 0 a\nDM 0\nT 0 0 b"), QStringList{"drawtext 0 0 \"b\""});
    EXPECT_EQ(Read("NP\nDM 1\nT 0 0 a\nDM 0\nT 0 0 b", 0, true),
              (QStringList{"drawtext 0 0 \"a\"", "drawtext 0 0 \"b\""}));
    // Variable-text colouring only in design mode; a page opened after "VC 1" starts with it.
    EXPECT_EQ(Read("VC 1\nNP\nT 0 0 a"), (QStringList{"setvarcolor 0", "setvarcolor 0", "drawtext 0 0 \"a\""}));
    // VC 1 stands on page 0, yet page 1 starts with the colouring switched on. In the case above
    // VC 1 precedes the first NP and gives two calls, both with 0 because design mode is off.
    EXPECT_EQ(Read("NP\nVC 1\nNP\nT 0 0 a", 1, true), (QStringList{"setvarcolor 1", "drawtext 0 0 \"a\""}));
}

TEST(TmfRenderer, PagePropertiesAndOrientation) {
    {
        TTmfRenderer renderer;
        TTmfParser(renderer).parse(Lines("P \"nextpaperbin\" \"bin2\"\nNP\nNP"));
        // Property names are found whatever their case. The bin set by nextpaperbin before the
        // first NP holds for both pages.
        EXPECT_EQ(renderer.Page(0)->getproperty("PAPERBIN"), "bin2");
        EXPECT_EQ(renderer.Page(1)->getproperty("paperbin"), "bin2");
    }
    {
        TTmfRenderer renderer;
        TTmfParser(renderer).parse(Lines("NP\nP \"PaperBin\" \"tray3\"\nNP\nNP"));
        // A page's own bin passes to the pages after it.
        EXPECT_EQ(renderer.Page(0)->getproperty("paperbin"), "tray3");
        EXPECT_EQ(renderer.Page(1)->getproperty("paperbin"), "tray3");
        EXPECT_EQ(renderer.Page(2)->getproperty("paperbin"), "tray3");
    }
    {
        TTmfRenderer renderer;
        TTmfParser(renderer).parse(Lines("NP\nNP"));
        // A page without a bin from itself or an earlier page answers paperbin0.
        EXPECT_EQ(renderer.Page(1)->getproperty("paperbin"), "paperbin0");
        EXPECT_EQ(renderer.PageOrientation(), TPrinterOrientation::poPortrait);
        QString key;
        // The handler is set after reading, and the next PageOrientation call already follows it,
        // so the orientation is not fixed when the pages are read. The spaces around the 1 show
        // that its answer is trimmed.
        renderer.SetOnGetPageOrientation([&](const QString& k, QString& value) {
            key = k;
            value = QStringLiteral(" 1 ");
        });
        EXPECT_EQ(renderer.PageOrientation(), TPrinterOrientation::poLandscape);
        // The key is width x height in whole points, cut off and not rounded: the A4 height of
        // 841.89 points gives 841.
        EXPECT_EQ(key, "595x841");
    }
    {
        TTmfRenderer renderer;
        TTmfParser(renderer).parse(Lines("PF 841890 595276\nNP"));
        EXPECT_EQ(renderer.PageOrientation(), TPrinterOrientation::poLandscape);
        // PF takes thousandths of a point and a twip is a twentieth of a point: 841.89 x 20 =
        // 16837.8, cut off to 16837.
        EXPECT_EQ(renderer.TwipsPageWidth(), 16837);
    }
    {
        TTmfRenderer renderer;
        // The format alone would give landscape, as in the block above; the property takes
        // precedence.
        TTmfParser(renderer).parse(Lines("PF 841890 595276\nP \"printer-orientation\" \"Portrait\"\nNP"));
        EXPECT_EQ(renderer.PageOrientation(), TPrinterOrientation::poPortrait);
    }
    // A background form is drawn first on pages with a size of their own.
    EXPECT_EQ(Read("P \"backgroundform\" \"form.png\"\nNP\nPF 1000 2000\nT 0 0 a"),
              (QStringList{"drawbitmap 0 0 1000 2000 \"system\" \"\" \"form.png\" 0 0",
                           "setpageformat 1000 2000", "drawtext 0 0 \"a\""}));
    // PF before NP applies to the whole document, so the page has no size of its own and the form
    // is not drawn.
    EXPECT_EQ(Read("P \"backgroundform\" \"form.png\"\nPF 1000 2000\nNP\nT 0 0 a"),
              (QStringList{"setpageformat 1000 2000", "drawtext 0 0 \"a\""}));
}

TEST(TmfRenderer, PathsClipPathsAndComplexTextContext) {
    const QStringList drawn = Read("NP\nDPb\nDPm 0 0\nDPl 10 0\nDPc 1 2 3 4 5 6\nDPz\nDPf 1 1 1 500 1 2 400\n"
                                   "CPm 0 0\nCPl 5 5\nCPf 0\nCPr\nCTC 0 ab\nCTC 1 cd\nCT 1 2 1 x\nCT 1 2 1 y\n"
                                   "SVGbg 4 \"onclick=\\sgo(1)\\s\"\nSVGeg");
    // The miter limit is given in hundredths, so 400 becomes 4. The two CTC strings serve the next
    // CT and are then used up, which is why the second CT has empty ones.
    EXPECT_EQ(drawn, (QStringList{
        "drawpath [M 0 0, L 10 0, C 1 2 3 4 5 6, Z] fill=1 stroke=1 evenodd=1 width=500 cap=1 join=2 miter=4 gradient=0",
        "makeclippath [M 0 0, L 5 5] 0",
        "removeclippath",
        "setcomplextextcontext 0 \"ab\"",
        "setcomplextextcontext 1 \"cd\"",
        "drawcomplextext 1 2 1 \"x\" \"ab\" \"cd\"",
        "drawcomplextext 1 2 1 \"y\" \"\" \"\"",
        "startsvggroup 4 \"onclick=\\\"go(1)\\\"\"",
        "endsvggroup"}));

    TSVGMetaInfo info;
    // Handlers stand one to a line, ending in \r\n or \n. A repeated name replaces the earlier
    // value, so onclick ends as c, and an unknown name is passed over.
    ParseSvgEventHandlers(info, QStringLiteral("onclick=\"a(\\s1\\s)\"\r\nonmouseout=\"b\"\nonclick=\"c\"\nother=\"d\""));
    EXPECT_EQ(info.FOnClick, "c");
    EXPECT_EQ(info.FOnMouseOut, "b");
    EXPECT_TRUE(info.FOnMouseOver.isEmpty());
}

TEST(TmfView, SecondDescriptionReplacesTheFirst) {
    TTmfView view;
    EXPECT_TRUE(view.SetTmfData(Lines("NP\nNP\nNP")).isEmpty());
    EXPECT_EQ(view.GetPageCount(), 3);
    EXPECT_TRUE(view.SetTmfData(Lines("PF 841890 595276\nNP")).isEmpty());
    // One page and not four: the second description does not add to the first.
    EXPECT_EQ(view.GetPageCount(), 1);
    EXPECT_EQ(view.GetTwipsPageWidth(), 16837);
    EXPECT_EQ(view.GetTwipsPageHeight(), 11905);
    EXPECT_EQ(view.GetPageOrientation(), TPrinterOrientation::poLandscape);
}
