// Place-card pages: card positions handed out guest by guest, page breaks between sheets,
// several cards per guest, layouts switching by table and the shipped default cards.

#include "report_fixture.h"

#include "foundation/errors.h"
#include "foundation/localization.h"
#include "reports/layout/layout_engine.h"
#include "reports/report_placecards.h"
#include "reports/report_sources.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace qv;
using namespace qv::test;

namespace {

// Card layouts "L<n>" of n positions; each card prints the layout's name and the guest.
class TCardLayouts : public IQVCardFormats {
public:
    bool FindLayoutFormat(const QString&, double&, double&) override { return false; }
    bool FindFormat(const QString&, double&, double&) override { return false; }
    QString PlaceCardTemplate(const QString& layoutname, bool drawframe) override {
        Frames = Frames || drawframe;
        if (!layoutname.startsWith(u'L')) return {};
        QString t = QStringLiteral("<QV_PLACECARDS>");
        for (int i = layoutname.mid(1).toInt(); i > 0; --i)
            t += QStringLiteral("<QV_PLACECARD>%1:<QV_FIELD field-name=\"GUESTDATA.FIRSTNAME\"/></QV_PLACECARD>").arg(layoutname);
        return t + QStringLiteral("</QV_PLACECARDS>");
    }
    bool Frames = false;
};

class PlaceCards : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"A", "B", "C", "D", "E", "F", "G"}) Guests.append(F.AddGuest({{"FIRSTNAME", name}}));
    }
    // The cards as "layout:guest" texts, "|" for a page break.
    QString Cards(const QString& placecards) {
        auto doc = F.Parse(QLatin1String("<QV_REPORT>") + placecards + QLatin1String("</QV_REPORT>"));
        doc->SetCardFormats(&Layouts);
        TRecordingSink sink;
        doc->Execute(sink);
        QStringList out;
        QString card;
        for (const QString& line : sink.Lines()) {
            if (line == u"start PAGEBREAK") out << QStringLiteral("|");
            if (line.startsWith(QLatin1String("text "))) card += line.mid(5).remove(u'"');
            if (line == u"end QV_PLACECARD") {
                out << card;
                card.clear();
            }
        }
        return out.join(u' ');
    }
    TReportFixture F;
    TCardLayouts Layouts;
    QList<TQV_Guest*> Guests;
};

TEST_F(PlaceCards, SheetsFillInTurnWithABreakBetweenThemOnly) {
    EXPECT_EQ(Cards(QStringLiteral("<PLACECARDS layout=\"L6\"/>")),
              QStringLiteral("L6:A L6:B L6:C L6:D L6:E L6:F | L6:G"));
    EXPECT_EQ(F.Local("SELCOUNT"), QStringLiteral("7"));
    EXPECT_EQ(Cards(QStringLiteral("<PLACECARDS layout=\"L3\" cards-per-guest=\"2\" sorted-by=\"FIRSTNAME#D\" drawframe=\"true\">"
                                   "<GUESTSELECTION><sel-condition value=\"FIRSTNAME*=A,B\"/></GUESTSELECTION></PLACECARDS>")),
              QStringLiteral("L3:B L3:B L3:A | L3:A"));
    EXPECT_TRUE(Layouts.Frames);
    // Nothing selected, a layout without cards: no cards and no break.
    EXPECT_EQ(Cards(QStringLiteral("<PLACECARDS layout=\"L6\"><GUESTSELECTION><sel-condition value=\"FIRSTNAME==Z\"/></GUESTSELECTION></PLACECARDS>")),
              QString());
    EXPECT_EQ(Cards(QStringLiteral("<PLACECARDS layout=\"L0\" cards-per-guest=\"x\"/>")), QString());
}

TEST_F(PlaceCards, AnUnknownLayoutIsRefusedNamingIt) {
    SetLanguage(QStringLiteral("EN"));
    TQV_Group* room = F.AddRoom(QStringLiteral("Hall"));
    TReportTable* table = F.AddTable(room, QStringLiteral("T1"));
    table->MetaDataForWrite().SetField(QStringLiteral("CARDLAYOUT"), QStringLiteral("Gone"));
    F.AddSeat(table, QStringLiteral("1"), Guests[0]);
    // The report's own layout, with and without guests to print, and a table's layout.
    const struct {
        const char* placecards;
        const char* name;
    } cases[] = {
        {"<PLACECARDS layout=\"Platzkarte\"/>", "Platzkarte"},
        {"<PLACECARDS layout=\"Platzkarte\"><GUESTSELECTION><sel-condition value=\"FIRSTNAME==Z\"/></GUESTSELECTION></PLACECARDS>",
         "Platzkarte"},
        {"<PLACECARDS table-cardlayout=\"CARDLAYOUT\" layout=\"L6\"/>", "Gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.placecards);
        try {
            Cards(QString::fromUtf8(c.placecards));
            ADD_FAILURE() << "printed without a word";
        } catch (const EQVError& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("There is no card layout \"%1\"").arg(QLatin1String(c.name))))
                << e.Message().toStdString();
        }
    }
}

TEST_F(PlaceCards, LayoutsSwitchByTableAndStartTheirOwnSheet) {
    TQV_Group* room = F.AddRoom(QStringLiteral("Hall"));
    const struct {
        const char* table;
        const char* layout; // of the table; the seat of the table's first guest may override
    } tables[] = {{"T1", "L3"}, {"T2", "L3"}, {"T3", "L2"}, {"T4", ""}};
    int g = 0;
    for (const auto& t : tables) {
        TReportTable* table = F.AddTable(room, QString::fromLatin1(t.table));
        table->MetaDataForWrite().SetField(QStringLiteral("CARDLAYOUT"), QString::fromLatin1(t.layout));
        for (int k = 0; k < 2 && g < 7; ++k, ++g) {
            TQV_Seat* seat = F.AddSeat(table, QString::number(k + 1), Guests[g]);
            Guests[g]->FGuestData->SetField(QStringLiteral("TABLEID"), QString::fromLatin1(t.table));
            if (g == 0) seat->MetaDataForWrite().SetField(QStringLiteral("CARDLAYOUT"), QStringLiteral("L4"));
        }
    }
    // A (seat: L4), B (T1: L3), C D (T2: L3), E F (T3: L2), G (T4: none, so "layout": L5).
    EXPECT_EQ(Cards(QStringLiteral("<PLACECARDS table-cardlayout=\"CARDLAYOUT\" layout=\"L5\" sorted-by=\"TABLEID|FIRSTNAME\"/>")),
              QStringLiteral("L4:A | L3:B L3:C L3:D | L2:E L2:F | L5:G"));
    // Only the guests of the context table (their seat's own parent).
    EXPECT_EQ(Cards(QStringLiteral("<for-each select=\"ROOM\"><for-each select=\"TABLE\">"
                                   "<PLACECARDS layout=\"L9\" filter-by=\"@TABLE_ID\"/></for-each></for-each>")),
              QStringLiteral("L9:A L9:B L9:C L9:D L9:E L9:F L9:G"));
}

TEST_F(PlaceCards, TheDefaultCardsOfTheTemplateFolder) {
    // Without a layout name the shipped tent cards print: six a sheet, each name twice.
    auto doc = F.Parse(QStringLiteral("<QV_REPORT><PLACECARDS/></QV_REPORT>"));
    TRecordingSink sink;
    doc->Execute(sink);
    const QStringList lines = sink.Lines();
    EXPECT_EQ(lines.count(QStringLiteral("start PAGEBREAK")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("start QV_PLACECARD")), 7);
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^text \"G ?\"$"))).size(), 2);
    // A template that is not well-formed is refused with its place.
    EXPECT_THROW(report::TPlaceCardLayout::CreateFromText(doc.get(), QStringLiteral("<QV_PLACECARDS><QV_PLACECARD>"),
                                                          QStringLiteral("cards.xml")),
                 report::EReportTemplateError);
}

TEST(PlaceCardAreas, AnAreaTurnedAboutItsAnchorHangsFromIt) {
    const double mm = 72.0 / 25.4 * 1000; // page units of a millimetre
    const struct {
        const char *Left, *Top, *Orientation, *Text;
        double XLow, XHigh, YLow, YHigh; // where the line starts, in mm (low excluded)
    } cases[] = {
        // A text of 40 x 8 mm at (5, 10) turned upside down: anchored at its bottom-right
        // corner (45, 18), it must land inside its own box, not beside it.
        {"45mm", "18mm", "180", "upside", 5, 45, 10, 18},
        // The same text at (20, 25) turned a quarter clockwise on the card covers x 36 .. 44 and
        // y 9 .. 49; its area hangs from (44, 9) with orientation 270 (counter-clockwise). The
        // line must start at the top of that box and run downwards, inside it.
        {"44mm", "9mm", "270", "down", 36, 44, 9 - 0.01, 12},
    };
    for (const auto& c : cases) {
        TLayoutEngine engine;
        for (const auto& [name, value] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"left", c.Left}, {"top", c.Top}, {"width", "40mm"}, {"height", "8mm"},
                 {"orientation", c.Orientation}, {"rotate_about", "anchor"}}) {
            if (QByteArray(name) == "left") engine.StartElement(QStringLiteral("AREA"));
            engine.SetAttribute(QLatin1String(name), QLatin1String(value));
        }
        engine.PrintText(QLatin1String(c.Text));
        engine.EndElement(QStringLiteral("AREA"));
        const QStringList tmf = engine.Execute();
        const QStringList rt = tmf.filter(QRegularExpression(
            QStringLiteral("^RT \\d+ \\d+ %1 %2$").arg(QLatin1String(c.Orientation), QLatin1String(c.Text))));
        ASSERT_EQ(rt.size(), 1) << tmf.join(u'\n').toStdString();
        const QStringList parts = rt[0].split(u' ');
        EXPECT_GT(parts[1].toDouble(), c.XLow * mm) << c.Text;
        EXPECT_LE(parts[1].toDouble(), c.XHigh * mm + 1) << c.Text;
        EXPECT_GT(parts[2].toDouble(), c.YLow * mm) << c.Text;
        EXPECT_LE(parts[2].toDouble(), c.YHigh * mm + 1) << c.Text;
    }
}

} // namespace
