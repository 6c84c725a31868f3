// Card formats and layouts: the card document read and written, replacement by name and GUID,
// hostile documents, the place-card template, and the program's card store with its files,
// the event database's card data and the server.

#include "cards/card_config.h"
#include "cards/card_objects.h"
#include "cards/card_store.h"
#include "cards/card_xml.h"
#include "common/event_services_fake.h"
#include "common/recording_log_sink.h"
#include "common/odata_test_server.h"
#include "common/test_support.h"
#include "eventdata/event_database_file.h"
#include "eventdata/generic_data_set.h"
#include "foundation/paths.h"
#include "foundation/ini_file.h"
#include "foundation/logger.h"
#include "foundation/text_helpers.h"
#include "server/guid_text.h"
#include "server/rest_module.h"
#include "server/secret_store.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

using namespace qv;

namespace {

QByteArray Format(const char* name, const char* guid, const char* fields, const char* extra = "") {
    return QByteArray("<card-format name=\"") + name + "\"" + (guid ? QByteArray(" guid=\"") + guid + "\"" : "") +
           extra + ">" + fields + "</card-format>";
}

const char* const Sheet =
    "<PAGE_WIDTH>210mm</PAGE_WIDTH><PAGE_HEIGHT>297mm</PAGE_HEIGHT><CARD_WIDTH>85mm</CARD_WIDTH>"
    "<CARD_HEIGHT>54mm</CARD_HEIGHT><CARD_MARGIN_LEFT>15mm</CARD_MARGIN_LEFT><CARD_MARGIN_TOP>0mm</CARD_MARGIN_TOP>"
    "<CARD_COLSEP>10mm</CARD_COLSEP><CARD_ROWSEP>0mm</CARD_ROWSEP><CARD_COLCOUNT>2</CARD_COLCOUNT>"
    "<CARD_ROWCOUNT>5</CARD_ROWCOUNT>";

QByteArray Doc(const QByteArray& formats, const QByteArray& layouts = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><card-config><card-formats>" + formats +
           "</card-formats><card-layouts>" + layouts + "</card-layouts></card-config>";
}

QByteArray Layout(const char* name, const char* format, const char* objects = "", const char* extra = "") {
    return QByteArray("<card-layout name=\"") + name + "\" format=\"" + format + "\"" + extra + "><card>" + objects +
           "</card></card-layout>";
}

// A guest field MENU whose values are translated.
class TTypedServices : public test::FakeEventServices {
public:
    TTypedServices() : FakeEventServices(nullptr) {}
    TQVDatatype GetGuestFieldDatatype(const QString& fieldname) override {
        return fieldname == u"MENU" ? qvStringTranslate : qvString;
    }
};

struct TCards {
    TQV_CardFormats Formats;
    TQV_CardLayouts Layouts;
    void Read(const QByteArray& text, bool userdef = true) {
        ParseCardConfig(text, Formats, Layouts, userdef, QStringLiteral("test.qvc"));
    }
};

TEST(CardConfig, LaterEntriesReplaceEarlierOnesAndTheDocumentRoundTrips) {
    TCards c;
    c.Read(Doc(Format("A4 labels", "11111111-1111-1111-1111-111111111111", Sheet, " default=\"true\"") +
                   Format("Tom &amp; &quot;Jerry&quot;", nullptr, "<CARD_WIDTH>10<![CDATA[mm]]></CARD_WIDTH>")),
           false);
    TQV_CardFormat* predefined = c.Formats.FindItemByName(QStringLiteral("A4 labels"));
    ASSERT_NE(predefined, nullptr);
    EXPECT_FALSE(predefined->EUserDef());
    EXPECT_TRUE(predefined->IsDefault());
    EXPECT_EQ(predefined->CardWidth(), 85);
    // A field's text in two pieces keeps the last one.
    EXPECT_EQ(c.Formats.FindItemByName(QStringLiteral("Tom & \"Jerry\""))->GetField(QStringLiteral("CARD_WIDTH")),
              QStringLiteral("mm"));
    const QUuid noGuid = c.Formats.FindItemByName(QStringLiteral("Tom & \"Jerry\""))->EGUID();
    EXPECT_FALSE(noGuid.isNull());

    // The user's file: the same name again (another GUID) wins; a format without guid gets a
    // new GUID on every load; a layout marked default loses the mark when written.
    c.Read(Doc(Format("A4 labels", "22222222-2222-2222-2222-222222222222", Sheet) +
                   Format("Tom &amp; &quot;Jerry&quot;", nullptr, Sheet),
               Layout("Gala", "A4 labels", "<text-block left=\"5mm\" top=\"5mm\" width=\"40mm\" height=\"8mm\">[FIRSTNAME]</text-block>",
                      " default=\"true\"") +
                   Layout("Lost", "no such format")));
    EXPECT_EQ(c.Formats.Count(), 2);
    TQV_CardFormat* user = c.Formats.FindItemByName(QStringLiteral("A4 labels"));
    EXPECT_TRUE(user->EUserDef());
    EXPECT_NE(c.Formats.FindItemByName(QStringLiteral("Tom & \"Jerry\""))->EGUID(), noGuid);
    TQV_CardLayout* gala = c.Layouts.FindItemByName(QStringLiteral("Gala"));
    ASSERT_NE(gala, nullptr);
    EXPECT_EQ(gala->CardFormat(), user);
    EXPECT_EQ(gala->CardCanvas()->ERect(), (TGPRectF{0, 0, 85, 54}));
    EXPECT_TRUE(gala->IsDefault());
    // A missing format falls back to the default one; the predefined default lost its name
    // to the user's format, so there is none.
    EXPECT_EQ(c.Formats.GetDefault(), nullptr);
    EXPECT_EQ(c.Layouts.FindItemByName(QStringLiteral("Lost"))->CardFormat(), nullptr);

    const QString text = CardConfigText(c.Formats, c.Layouts, true);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<card-config>\n<card-formats>\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("name=\"Tom &amp; &quot;Jerry&quot;\"")));
    EXPECT_FALSE(text.contains(QStringLiteral("default=")));
    EXPECT_TRUE(text.contains(QStringLiteral("guid=\"22222222-2222-2222-2222-222222222222\"")));
    EXPECT_EQ(CardConfigText(c.Formats, c.Layouts, false).count(QStringLiteral("<card-format ")), 0);

    TCards back;
    back.Read(text.toUtf8());
    ASSERT_NE(back.Formats.FindItemByName(QStringLiteral("Tom & \"Jerry\"")), nullptr);
    EXPECT_EQ(back.Layouts.Count(), 1); // "Lost" has no format to be written with
    EXPECT_EQ(CardConfigText(back.Formats, back.Layouts, true), text);
}

TEST(CardConfig, ALayoutWithoutAnyFormatIsLeftOut) {
    TCards c;
    c.Read(Doc({}, Layout("Orphan", "missing")));
    TQV_CardLayout* orphan = c.Layouts.FindItemByName(QStringLiteral("Orphan"));
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->CardWidth(), 50);
    EXPECT_EQ(orphan->CardHeight(), 80);
    EXPECT_EQ(orphan->GetCardTemplate(false), QString());
    EXPECT_FALSE(CardConfigText(c.Formats, c.Layouts, true).contains(QStringLiteral("Orphan")));
}

TEST(CardConfig, ALayoutSavedWithTheEarlierGroupPlaceholderReadsTheGroupsName) {
    TCards c;
    c.Read(Doc({}, Layout("Badge", "none", "<text-block>[FIRSTNAME] [SURNAME]<br/>[GROUPNAME]</text-block>")));
    TQV_CardLayout* badge = c.Layouts.FindItemByName(QStringLiteral("Badge"));
    ASSERT_NE(badge, nullptr);
    ASSERT_EQ(badge->CardCanvas()->ChildCount(), 1);
    auto* text = dynamic_cast<TQV_CardTextObject*>(badge->CardCanvas()->GetChild(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->EText(), QStringLiteral("[FIRSTNAME] [SURNAME]\n[GROUP_GROUPNAME]"));
}

TEST(CardConfig, OddlyNestedElementsKeepTheTablesConsistent) {
    // Objects outside any card are dropped; a layout element inside a layout renames it.
    TCards c;
    c.Read("<card-config><text-block>loose</text-block><barcode/><card-layouts>"
           "<card-layout name=\"A\"><card><text-block>t<card-layout name=\"B\"/></text-block><image/></card></card-layout>"
           "</card-layouts></card-config>");
    EXPECT_EQ(c.Layouts.Count(), 1);
    EXPECT_EQ(c.Layouts.FindItemByName(QStringLiteral("A")), nullptr);
    TQV_CardLayout* b = c.Layouts.FindItemByName(QStringLiteral("B"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->CardCanvas()->ChildCount(), 1);
    c.Read(Doc({}, Layout("B", "none")));
    EXPECT_EQ(c.Layouts.Count(), 1);
}

TEST(CardConfig, ABrokenDocumentChangesNothingAndNamesWhere) {
    TCards c;
    c.Read(Doc(Format("Keep", nullptr, Sheet), Layout("Kept", "Keep")));
    QString deep;
    for (int i = 0; i < 10000; ++i) deep += QLatin1String("<card-objgroup>");
    QByteArray many = "<card-config><card-layouts><card-layout name=\"Many\" format=\"Keep\"><card>";
    for (int i = 0; i < 1000001; ++i) many += "<barcode/>";
    const QByteArray bad[] = {
        Doc(Format("Half", nullptr, Sheet), "<card-layout name=\"Kept\" format=\"Keep\"><card><text-block>"),
        Doc({}, Layout("Deep", "Keep", deep.toUtf8().constData())),
        many,
    };
    for (const QByteArray& text : bad) {
        QElapsedTimer timer;
        timer.start();
        try {
            c.Read(text);
            ADD_FAILURE() << "accepted";
        } catch (const ECardConfigError& e) {
            EXPECT_TRUE(e.Message().contains(QRegularExpression(QStringLiteral("^test\\.qvc \\(line \\d+, column \\d+\\): "))))
                << e.Message().toStdString();
        }
        EXPECT_LT(timer.elapsed(), 20000);
        EXPECT_EQ(c.Formats.Count(), 1);
        EXPECT_EQ(c.Layouts.Count(), 1);
        EXPECT_EQ(c.Layouts.FindItemByName(QStringLiteral("Kept"))->CardCanvas()->ChildCount(), 0);
    }
}

// Repeated names and GUIDs, within one document and between the program's file and the user's:
// which entry wins, which is freed, which only loses its name or GUID entry, and the order of
// what is left (the order the settings and the card file show).
TEST(CardConfig, RepeatedNamesAndGUIDsKeepTheLaterEntryInTheOrderOfTheTables) {
    const auto g = [](char c) { return QByteArray(8, c) + "-0000-4000-8000-000000000000"; };
    const auto width = [](const char* mm) { return QByteArray("<CARD_WIDTH>") + mm + "mm</CARD_WIDTH>"; };
    const auto sheet = [&](const char* name, char guid, const char* mm, const char* extra = "") {
        return Format(name, g(guid).constData(), width(mm).constData(), extra);
    };
    // The formats listed: "name:width" in table order.
    const auto listed = [](const TQV_CardFormats& formats) {
        QStringList names;
        for (const TQV_CardFormat* f : formats.FormatList())
            names.append(f->Name() + u':' + f->GetField(QStringLiteral("CARD_WIDTH")));
        return names.join(u' ');
    };
    const auto formatOf = [](const TCards& c, const char* layout) {
        const TQV_CardLayout* l = c.Layouts.FindItemByName(QLatin1String(layout));
        if (l == nullptr) return QStringLiteral("no layout");
        return l->CardFormat() ? l->CardFormat()->Name() + u':' + l->CardFormat()->GetField(QStringLiteral("CARD_WIDTH"))
                               : QStringLiteral("none");
    };
    TCards c;
    // The program's file: A again under another GUID frees the first A; C under B's GUID frees
    // B; a format element inside another renames it (X becomes D); layout P again replaces the
    // first P; S under R's GUID leaves R without its GUID entry.
    c.Read(Doc(sheet("A", '1', "10", " default=\"false\"") + sheet("B", '2', "20") + sheet("A", '3', "30") +
                   sheet("C", '2', "40") +
                   Format("X", g('6').constData(), "<card-format name=\"D\" guid=\"55555555-0000-4000-8000-000000000000\">"
                                                   "<CARD_WIDTH>50mm</CARD_WIDTH></card-format>") +
                   sheet("E", '4', "60", " default=\"true\""),
               Layout("P", "A") + Layout("Q", "B") + Layout("P", "C") +
                   Layout("R", "C", "", " guid=\"77777777-0000-4000-8000-000000000000\"") +
                   Layout("S", "D", "", " guid=\"77777777-0000-4000-8000-000000000000\"")),
           false);
    EXPECT_EQ(listed(c.Formats), QStringLiteral("A:30mm C:40mm D:50mm E:60mm"));
    EXPECT_EQ(c.Formats.Count(), 4);
    EXPECT_EQ(c.Formats.FindItemByName(QStringLiteral("X")), nullptr);
    EXPECT_EQ(c.Formats.FindItemByGUID(QUuid(QString::fromLatin1(g('6')))), nullptr);
    EXPECT_EQ(c.Formats.FindItemByGUID(QUuid(QString::fromLatin1(g('2'))))->Name(), QStringLiteral("C"));
    EXPECT_EQ(c.Formats.FindItemByGUID(QUuid(QString::fromLatin1(g('1')))), nullptr);
    EXPECT_EQ(c.Formats.GetDefault()->Name(), QStringLiteral("E"));
    EXPECT_EQ(formatOf(c, "P"), QStringLiteral("C:40mm"));
    EXPECT_EQ(formatOf(c, "Q"), QStringLiteral("E:60mm")); // B is gone: the default
    EXPECT_EQ(formatOf(c, "S"), QStringLiteral("D:50mm"));
    QStringList layouts;
    for (const TQV_CardLayout* l : c.Layouts.LayoutList()) layouts.append(l->Name());
    EXPECT_EQ(layouts, (QStringList{"Q", "P", "R", "S"}));

    // The user's file: C by name only takes the name (the program's C stays under its GUID),
    // Z under A's GUID frees A; a layout whose format is still held keeps it.
    c.Read(Doc(sheet("C", '8', "70") + sheet("Z", '3', "80"), Layout("Q", "Z")));
    EXPECT_EQ(listed(c.Formats), QStringLiteral("D:50mm E:60mm C:70mm Z:80mm"));
    EXPECT_EQ(c.Formats.Count(), 4);
    TQV_CardFormat* unnamed = c.Formats.FindItemByGUID(QUuid(QString::fromLatin1(g('2'))));
    ASSERT_NE(unnamed, nullptr);
    EXPECT_EQ(unnamed->GetField(QStringLiteral("CARD_WIDTH")), QStringLiteral("40mm"));
    EXPECT_TRUE(c.Formats.Contains(unnamed));
    EXPECT_EQ(formatOf(c, "P"), QStringLiteral("C:40mm"));
    EXPECT_EQ(formatOf(c, "Q"), QStringLiteral("Z:80mm"));
    EXPECT_EQ(CardConfigText(c.Formats, c.Layouts, true).count(QStringLiteral("<card-format ")), 2);

    // Taken out: the listed formats in table order, then those that lost their name.
    QStringList taken;
    for (const auto& f : c.Formats.TakeAll()) taken.append(f->Name() + u':' + f->GetField(QStringLiteral("CARD_WIDTH")));
    EXPECT_EQ(taken, (QStringList{"D:50mm", "E:60mm", "C:70mm", "Z:80mm", "C:40mm"}));
    EXPECT_EQ(c.Formats.Count(), 0);
    EXPECT_EQ(c.Formats.FindItemByName(QStringLiteral("D")), nullptr);
}

TEST(CardTemplate, CellsRowByRowWithPointsInAnyLocale) {
    TCards c;
    c.Read(Doc(Format("Sheet", nullptr, Sheet),
               Layout("Card", "Sheet", "<barcode left=\"5mm\" top=\"2mm\" width=\"33mm\" height=\"20mm\"/>")));
    const TQV_CardLayout* layout = c.Layouts.FindItemByName(QStringLiteral("Card"));
    for (const char* locale : {"en_GB", "de_DE"}) {
        QLocale::setDefault(QLocale(QLatin1String(locale)));
        const QString t = layout->GetCardTemplate(true);
        EXPECT_TRUE(t.startsWith(QStringLiteral("<QV_PLACECARDS>\n<QV_PLACECARD>\n<AREA left=\"15.00mm\" top=\"0.00mm\" "
                                                "width=\"85.00mm\" height=\"54.00mm\" border-width=\"0.25pt\" "
                                                "border-color=\"GRAY050\">\n</AREA>\n")))
            << t.left(300).toStdString();
        EXPECT_EQ(t.count(QStringLiteral("<QV_PLACECARD>")), 10);
        // The second cell of the first row, then the first of the second row.
        const QStringList cells = t.split(QStringLiteral("<QV_PLACECARD>\n<AREA left=\"")).mid(1);
        ASSERT_EQ(cells.size(), 10);
        EXPECT_TRUE(cells[1].startsWith(QStringLiteral("110.00mm\" top=\"0.00mm\""))) << locale;
        EXPECT_TRUE(cells[2].startsWith(QStringLiteral("15.00mm\" top=\"54.00mm\""))) << locale;
        // An object at x = 5 in the second column; a code of any size asks for 100 x 100.
        EXPECT_TRUE(cells[1].contains(QStringLiteral(
            "<AREA left=\"115.00mm\" top=\"2.00mm\" width = \"33.00mm\" height=\"20.00mm\"><QV_BARCODE width=\"100\" height=\"100\" />\n</AREA>\n")))
            << cells[1].toStdString();
        EXPECT_TRUE(t.endsWith(QStringLiteral("</QV_PLACECARD>\n</QV_PLACECARDS>\n")));
    }
    QLocale::setDefault(QLocale::c());

    // No cells for counts of 0 and for sheets beyond the limit.
    for (const char* counts : {"<CARD_COLCOUNT>0</CARD_COLCOUNT><CARD_ROWCOUNT>5</CARD_ROWCOUNT>",
                               "<CARD_COLCOUNT>1000000</CARD_COLCOUNT><CARD_ROWCOUNT>1000000</CARD_ROWCOUNT>"}) {
        TCards d;
        d.Read(Doc(Format("S", nullptr, (QByteArray("<CARD_WIDTH>85mm</CARD_WIDTH>") + counts).constData()),
                   Layout("L", "S")));
        EXPECT_EQ(d.Layouts.FindItemByName(QStringLiteral("L"))->GetCardTemplate(false),
                  QStringLiteral("<QV_PLACECARDS>\n</QV_PLACECARDS>\n"));
    }
}

TEST(CardTemplate, TextsImagesAndTheirEscapes) {
    TTypedServices services;
    const QString zero = QStringLiteral("<CARD_MARGIN_LEFT>0mm</CARD_MARGIN_LEFT><CARD_COLCOUNT>1</CARD_COLCOUNT><CARD_ROWCOUNT>1</CARD_ROWCOUNT>"
                                        "<CARD_WIDTH>85mm</CARD_WIDTH><CARD_HEIGHT>54mm</CARD_HEIGHT>");
    const struct {
        const char* object;
        const char* expected;
    } cases[] = {
        // Turned upside down: anchored at the bottom-right corner.
        {"<text-block left=\"5mm\" top=\"10mm\" width=\"40mm\" height=\"8mm\" angle=\"180\" font-family=\"Sans\" font-size=\"12\" font-color=\"#80FF0000\">x</text-block>",
         "<AREA left=\"45.00mm\" top=\"18.00mm\" width = \"40.00mm\" orientation=\"180\" height=\"8.00mm\" rotate-about=\"anchor\">\n"
         "<BLOCK font=\"Sans\" font-size=\"12pt\" font-color=\"#FF0000\" >x</BLOCK>\n</AREA>\n"},
        // Turned a quarter clockwise on the card: the engine turns counter-clockwise, so the area
        // says 270 and hangs from where the turn about the centre puts the top-left corner.
        {"<text-block left=\"20mm\" top=\"25mm\" width=\"40mm\" height=\"8mm\" angle=\"90\" font-family=\"Sans\" font-size=\"12\">x</text-block>",
         "<AREA left=\"44.00mm\" top=\"9.00mm\" width = \"40.00mm\" orientation=\"270\" height=\"8.00mm\" rotate-about=\"anchor\">\n"
         "<BLOCK font=\"Sans\" font-size=\"12pt\" font-color=\"#000000\" >x</BLOCK>\n</AREA>\n"},
        {"<text-block left=\"20mm\" top=\"25mm\" width=\"40mm\" height=\"8mm\" angle=\"270\" font-family=\"Sans\" font-size=\"12\">x</text-block>",
         "<AREA left=\"36.00mm\" top=\"49.00mm\" width = \"40.00mm\" orientation=\"90\" height=\"8.00mm\" rotate-about=\"anchor\">\n"
         "<BLOCK font=\"Sans\" font-size=\"12pt\" font-color=\"#000000\" >x</BLOCK>\n</AREA>\n"},
        // Two lines without a placeholder, a placeholder after the first line: line feeds are
        // always BR; the font name is escaped; styles open and close in order.
        {"<text-block left=\"1mm\" top=\"2mm\" width=\"40mm\" height=\"8mm\" font-family=\"A&amp;B&quot;\" font-weight=\"bold\" underlined=\"true\" align=\"right\">one<br/>two</text-block>",
         "<AREA left=\"1.00mm\" top=\"2.00mm\" width = \"40.00mm\" orientation=\"0\" height=\"8.00mm\" align=\"right\">\n"
         "<BLOCK font=\"A&amp;B&quot;\" font-size=\"0pt\" font-color=\"#000000\" ><B><U>one<BR/>two</U></B></BLOCK>\n</AREA>\n"},
        {"<text-block width=\"4mm\" height=\"4mm\" align=\"center\">Dear<br/>[FIRSTNAME] &amp; [MENU], [] [open<br/>end</text-block>",
         "<AREA left=\"0.00mm\" top=\"0.00mm\" width = \"4.00mm\" orientation=\"0\" height=\"4.00mm\" align=\"center\">\n"
         "<BLOCK font=\"\" font-size=\"0pt\" font-color=\"#000000\" >Dear<BR/><QV_FIELD append-space=\"true\" field-name=\"GUESTDATA.FIRSTNAME\"/> &amp; "
         "<QV_FIELD append-space=\"true\" field-name=\"GUESTDATA.MENU\" translate=\"true\"/>, [] open<BR/>end</BLOCK>\n</AREA>\n"},
        // Pictures print upright except upside down; the path is escaped.
        {"<image left=\"3mm\" top=\"4mm\" width=\"10.2mm\" height=\"5mm\" angle=\"90\" filename=\"a&amp;b.png\"/>",
         "<AREA left=\"3.00mm\" top=\"4.00mm\" width = \"10.20mm\" height=\"5.00mm\"><BLOCK margin=\"0\"><QV_XML><svg width=\"10.20mm\" height=\"5.00mm\" "
         "viewBox=\"0 0 11 5\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" >\n<g transform=\"rotate(0)\">\n"
         "<image x=\"0\" y=\"0\" width=\"11\" height=\"5\" xlink:href=\"EXT:%1\"/>\n</g>\n</svg>\n</QV_XML>\n</BLOCK>\n</AREA>\n"},
        {"<image width=\"10mm\" height=\"5mm\" angle=\"180\" filename=\"x.png\"/>",
         "<g transform=\"translate(10,5) rotate(180)\">"},
    };
    for (const auto& c : cases) {
        TCards cards;
        cards.Read(Doc(Format("S", nullptr, zero.toUtf8().constData()), Layout("L", "S", c.object)));
        const QString t = cards.Layouts.FindItemByName(QStringLiteral("L"))->GetCardTemplate(false);
        QString expected = QString::fromUtf8(c.expected);
        if (expected.contains(u'%'))
            expected = expected.arg(XMLEscapeText(GetImagePath(QStringLiteral("a&b.png"), QStringLiteral("clipart"))));
        EXPECT_TRUE(t.contains(expected)) << t.toStdString() << "\n---\n" << expected.toStdString();
    }
}

class CardStore : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    }
    void TearDown() override {
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
    }
    QString ProgramFolder() const { return GetCardTemplatePath(QString()); }
    void WriteUser(const QString& name, const QByteArray& text) const { test::WriteFile(QDir(user.path()).filePath(name), text); }
    // The first format and the first layout of the document as rows of another user on the server.
    static void SeedServerCards(test::TODataTestServer& server, const QByteArray& doc) {
        TCards cards;
        cards.Read(doc);
        const auto row = [](IQV_RESTObject* o) {
            std::unique_ptr<TGenericDataSet> data;
            o->GetDBData(data);
            QJsonObject json;
            for (const QString& f : data->GetFieldList()) json.insert(f, data->GetField(f));
            json.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
            json.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(1000)/"));
            return json;
        };
        server.Seed(QStringLiteral("Cardformats"), {row(cards.Formats.FormatList().first())});
        server.Seed(QStringLiteral("Cardlayouts"), {row(cards.Layouts.LayoutList().first())});
    }

    QTemporaryDir user;
    TGenericDataSet local;
    TQVCardStore store;
};

TEST_F(CardStore, ScanReadsProgramAndUserFilesAndPublishesTheNames) {
    WriteUser(QStringLiteral("MINE.QVC"), Doc(Format("A4 place cards 85 x 54 mm", nullptr, Sheet),
                                             Layout("Party, &quot;late&quot;", "A4 place cards 85 x 54 mm")));
    WriteUser(QStringLiteral("old.qvc.bak"), Doc(Format("Backup only", nullptr, Sheet)));
    WriteUser(QStringLiteral("broken.qvc"), "<card-config><card-formats>");
    store.ScanForCards(ProgramFolder(), user.path(), nullptr, QString(), &local);
    EXPECT_EQ(local.GetField(QStringLiteral("SYS_AVAILABLE_CARDFORMATS")),
              QStringLiteral("\"A4 folded cards 95 x 90 mm\",\"A4 name badges 90 x 60 mm\",\"A4 place cards 85 x 54 mm\",\"A4 tent cards 190 x 90 mm\",\"Ticket 210 x 99 mm\""));
    EXPECT_EQ(local.GetField(QStringLiteral("SYS_AVAILABLE_CARDLAYOUTS")),
              QStringLiteral("\"Folded card 95 x 90\",\"Name badge\",\"Party, \"\"late\"\"\",\"Place card\",\"Tent card\",Ticket"));
    // The user's format took the name of the predefined one; the layout read with the
    // predefined format keeps it.
    TQV_CardFormat* user = store.Formats().FindItemByName(QStringLiteral("A4 place cards 85 x 54 mm"));
    EXPECT_TRUE(user->EUserDef());
    EXPECT_FALSE(store.Layouts().FindItemByName(QStringLiteral("Place card"))->CardFormat()->EUserDef());
    EXPECT_EQ(store.Layouts().FindItemByName(QStringLiteral("Party, \"late\""))->CardFormat(), user);
    double w = 0, h = 0;
    EXPECT_TRUE(store.FindLayoutFormat(QStringLiteral("Tent card"), w, h));
    EXPECT_EQ(w, 210);
    EXPECT_EQ(h, 297);
    EXPECT_FALSE(store.FindFormat(QStringLiteral("Backup only"), w, h));
    EXPECT_TRUE(store.PlaceCardTemplate(QStringLiteral("Name badge"), false).contains(QStringLiteral("QV_BARCODE")));
    EXPECT_EQ(store.PlaceCardTemplate(QStringLiteral("nobody"), false), QString());
}

// A card file far beyond a card document (a gigabyte, here of zeros) was read whole and
// ended the start-up when memory ran out; it is skipped unread with a log line that names it,
// and the other card files are read.
TEST_F(CardStore, ACardFileBeyondTheBoundIsSkippedUnreadAndNamed) {
    constexpr qint64 MB = 1024 * 1024;
    WriteUser(QStringLiteral("mine.qvc"), Doc(Format("Mine", nullptr, Sheet)));
    {
        QFile huge(QDir(user.path()).filePath(QStringLiteral("huge.qvc")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(1024 * MB));
    }
    test::TRecordingSink log;
    TQVLogger::SetLogSink(&log);
    if (!test::WithLimitOnThisProcess(RLIMIT_AS, "VmSize", 500 * MB, [&] {
            EXPECT_NO_THROW(store.ScanForCards(QString(), user.path(), nullptr, QString(), &local));
        })) {
        TQVLogger::SetLogSink(nullptr);
        GTEST_SKIP() << "the hard limit is lower than the test's";
    }
    TQVLogger::SetLogSink(nullptr);
    EXPECT_NE(store.Formats().FindItemByName(QStringLiteral("Mine")), nullptr);
    ASSERT_EQ(log.Lines.size(), 1) << log.Lines.join(u'\n').toStdString();
    EXPECT_TRUE(log.Lines[0].contains(QStringLiteral("huge.qvc"))) << log.Lines[0].toStdString();
}

TEST_F(CardStore, SavingKeepsOneBackupAndTheEventDatabaseKeepsItsCards) {
    WriteUser(QStringLiteral("usercards.qvc"), Doc(Format("Mine", nullptr, Sheet), Layout("Müller &amp; Söhne", "Mine")));
    store.ScanForCards(ProgramFolder(), user.path(), nullptr, QString(), &local);
    const QString file = QDir(user.path()).filePath(QStringLiteral("usercards.qvc"));
    const QByteArray first = test::ReadAll(file);
    EXPECT_EQ(store.SaveCardConfig(file, true), QString());
    EXPECT_EQ(test::ReadAll(file + QStringLiteral(".bak")).size(), first.size());
    const QByteArray second = test::ReadAll(file);
    EXPECT_TRUE(second.contains("Müller &amp; Söhne")); // UTF-8
    EXPECT_EQ(store.SaveCardConfig(file, true), QString());
    EXPECT_EQ(test::ReadAll(file + QStringLiteral(".bak")), second);
    // A folder where the file should be: the reason comes back.
    EXPECT_NE(store.SaveCardConfig(user.path() + QStringLiteral("/x/"), true), QString());
    // On a full disk the file was moved to the backup first and then written short and removed:
    // the user's cards were gone at the next start. The file and its backup stay as they were.
    const QByteArray third = test::ReadAll(file);
    const QByteArray backup = test::ReadAll(file + QStringLiteral(".bak"));
    QString reason;
    EXPECT_EQ(test::RunWithFileSizeLimit(third.size() / 2, [&] {
                  reason = store.SaveCardConfig(file, true);
                  return reason.isEmpty();
              }),
              std::optional<bool>(false));
    EXPECT_EQ(test::ReadAll(file), third);
    EXPECT_EQ(test::ReadAll(file + QStringLiteral(".bak")), backup);

    const QString db = QDir(user.path()).filePath(QStringLiteral("event.qvex"));
    {
        TDBEventFile create;
        create.SetQVEventFileName(db);
        create.UpdateEventData("<event/>");
    }
    store.SaveCardConfigDatabase(db);
    TQVCardStore other;
    other.ScanForCards(ProgramFolder(), QString(), nullptr, db, &local);
    TQV_CardLayout* back = other.Layouts().FindItemByName(QStringLiteral("Müller & Söhne"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->EUserDef());
    EXPECT_EQ(back->CardFormat(), other.Formats().FindItemByName(QStringLiteral("Mine")));
}

class TCardHost : public IQVRESTHost {
public:
    explicit TCardHost(const QString& folder)
        : ini(folder + QStringLiteral("/qvuser.ini")), secrets(folder + QStringLiteral("/qvsecrets.json")) {}
    TCustomIniFile* UserSettings() override { return &ini; }
    IQVSecretStore* SecretStore() override { return &secrets; }
    QString LoginName() override { return QStringLiteral("planner"); }
    bool IsLoading() override { return false; }
    bool IsSyncing() override { return false; }
    void SetBusyFlags(bool, bool) override {}
    void MarkEventSaved() override {}
    void ShowLogConsole() override {}
    void SetCurrentUser(TQV_User*) override {}
    TUTF8IniFile ini;
    TQVFileSecretStore secrets;
};

// A card store whose program is signed in to a loopback server of its own.
class CardStoreWithServer : public CardStore {
protected:
    void SetUp() override {
        CardStore::SetUp();
        ASSERT_TRUE(server.Running());
        module.GoOnline(server.URL());
        ASSERT_TRUE(module.ERESTOnline());
    }

    test::TODataTestServer server{test::SourceDir()};
    TCardHost host{user.path()};
    TQVRESTModule module{&host};
};

// Cards saved here while the program was not signed in, named as cards a colleague made on the
// server meanwhile: at the next signed-in start mine join under free names of their own, my
// layout naming my renamed format, and theirs stay as they are.
TEST_F(CardStoreWithServer, WaitingCardsNamedAsAColleaguesJoinUnderNamesOfTheirOwn) {
    SeedServerCards(server, Doc(Format("Sheet", "33333333-3333-3333-3333-333333333333", Sheet),
                                Layout("Card", "Sheet", "", " guid=\"44444444-4444-4444-4444-444444444444\"")));
    const QUuid myFormat = TextToGUID(QStringLiteral("55555555-5555-5555-5555-555555555555"));
    const QUuid myLayout = TextToGUID(QStringLiteral("66666666-6666-6666-6666-666666666666"));
    WriteUser(QStringLiteral("usercards.qvc"),
              Doc(Format("Sheet", "55555555-5555-5555-5555-555555555555", Sheet),
                  Layout("Card", "Sheet", "<text-block width=\"9mm\" height=\"9mm\">[SURNAME]</text-block>",
                         " guid=\"66666666-6666-6666-6666-666666666666\"")));
    ASSERT_TRUE(WriteCardsForServer(user.path(), {{QStringLiteral("Cardformat"), myFormat, QStringLiteral("Sheet")},
                                                  {QStringLiteral("Cardlayout"), myLayout, QStringLiteral("Card")}})
                    .isEmpty());

    store.ScanForCards(QString(), user.path(), &module, QString(), &local);

    const auto names = [this](const QString& list, const QString& member) {
        QStringList out;
        for (const QJsonValue& v : server.Dump(list)) out << v[member].toString();
        out.sort();
        return out;
    };
    EXPECT_EQ(names(QStringLiteral("Cardformats"), QStringLiteral("Format_name")), (QStringList{"Sheet", "Sheet (2)"}));
    EXPECT_EQ(names(QStringLiteral("Cardlayouts"), QStringLiteral("Layout_name")), (QStringList{"Card", "Card (2)"}));
    TQV_CardLayout* mine = store.Layouts().FindItemByName(QStringLiteral("Card (2)"));
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->EGUID(), myLayout);
    ASSERT_NE(mine->CardFormat(), nullptr);
    EXPECT_EQ(mine->CardFormat()->Name(), QStringLiteral("Sheet (2)"));
    EXPECT_EQ(mine->CardCanvas()->ChildCount(), 1);
    TQV_CardLayout* colleagues = store.Layouts().FindItemByName(QStringLiteral("Card"));
    ASSERT_NE(colleagues, nullptr);
    ASSERT_NE(colleagues->CardFormat(), nullptr);
    EXPECT_EQ(colleagues->CardFormat()->Name(), QStringLiteral("Sheet"));
    for (const QJsonValue& v : server.Dump(QStringLiteral("Cardlayouts")))
        if (v[QStringLiteral("Layout_name")].toString() == QLatin1String("Card (2)"))
            EXPECT_TRUE(v[QStringLiteral("Layout_data")].toString().contains(QStringLiteral("Sheet (2)")));
    EXPECT_TRUE(ReadCardsForServer(user.path()).isEmpty()) << "the server took them; nothing waits";
}

TEST_F(CardStoreWithServer, ServerCardsMeetTheLocalOnes) {
    // The server has a layout of its own; this program made one offline.
    SeedServerCards(server, Doc(Format("Server sheet", "33333333-3333-3333-3333-333333333333", Sheet),
                                Layout("Server card", "Server sheet", "<text-block width=\"9mm\" height=\"9mm\">[SURNAME]</text-block>")));
    WriteUser(QStringLiteral("usercards.qvc"), Doc(Format("Local sheet", nullptr, Sheet), Layout("Offline card", "Local sheet")));
    // Read the user's file as a program without a server would, then meet the server.
    store.ScanForCards(QString(), user.path(), nullptr, QString(), nullptr);
    store.ScanForCards(QString(), QString(), &module, QString(), &local);

    TQV_CardLayout* fromServer = store.Layouts().FindItemByName(QStringLiteral("Server card"));
    ASSERT_NE(fromServer, nullptr);
    EXPECT_TRUE(fromServer->EUserDef());
    EXPECT_EQ(fromServer->CardFormat(), store.Formats().FindItemByName(QStringLiteral("Server sheet")));
    ASSERT_EQ(fromServer->CardCanvas()->ChildCount(), 1);
    // The offline layout and its format went to the server.
    QStringList names;
    for (const QJsonValue& v : server.Dump(QStringLiteral("Cardlayouts"))) names << v[QStringLiteral("Layout_name")].toString();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Offline card"), QStringLiteral("Server card")}));
    EXPECT_EQ(server.Dump(QStringLiteral("Cardformats")).size(), 2);
    EXPECT_TRUE(local.GetField(QStringLiteral("SYS_AVAILABLE_CARDLAYOUTS")).contains(QStringLiteral("Offline card")));
}

} // namespace
