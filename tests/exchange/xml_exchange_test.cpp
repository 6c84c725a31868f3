// Exchange files of the registration system: participants imported by registration code through
// the map file, refused files that leave the event as it was, and the exact text written.

#include "common/event_services_fake.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/guest_dataset.h"
#include "eventdata/guest_list.h"
#include "exchange/xml_exchange.h"
#include "plan/guest.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// The import sections read element=field, while the export sections read field=element. The order
// of the lines in the export sections is the order in which the elements are written. The value
// sections translate one value of one field: GENDER.w=female turns an imported "w" into "female",
// and FIRSTNAME.Jan=Johann acts on export alone.
const char* kMap = "[IMPORT_FIELDS]\nRichtung=EXCHANGE_DIR\nVeranstaltungId=EVENT_VeranstaltungId\n"
                   "Code=EVENT_AnmeldeCode\nVorname=FIRSTNAME\nNachname=SURNAME\nAnrede=GENDER\n"
                   "[IMPORT_VALUES]\nGENDER.w=female\n"
                   "[EXPORT_FIELDS]\nEVENT_AnmeldeCode=Code\nFIRSTNAME=Vorname\nCITY=Ort\n"
                   "[EXPORT_METADATA]\nTIMESTAMP=Zeit\nEVENT_VeranstaltungId=Veranstaltung\nEXCHANGE_DIR=Richtung\n"
                   "[EXPORT_VALUES]\nFIRSTNAME.Jan=Johann\n";

// The arguments are pasted in without escaping, so a test can pass markup, CDATA or too many
// elements as participants. The direction must be EVENT_nach_Quorvel for the import to take the
// file.
QByteArray Exchange(const char* direction, const char* event, const QByteArray& participants) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Austauschdaten><Metadaten><Richtung>") +
           direction + "</Richtung><VeranstaltungId>" + event + "</VeranstaltungId></Metadaten><Beteiligte>" +
           participants + "</Beteiligte></Austauschdaten>";
}

// Nothing is escaped here either, and extra follows the first name as further child elements of
// the same participant.
QByteArray Participant(const char* code, const char* first, const char* extra = "") {
    return QByteArray("<Beteiligter><Code>") + code + "</Code><Vorname>" + first + "</Vorname>" + extra +
           "</Beteiligter>";
}

// Googletest builds a new fixture for each test, so each starts with its own folder, map file and
// event without guests. The helpers write input files and seed or read the guest list of that
// event.
class XmlExchange : public ::testing::Test {
protected:
    XmlExchange() { WriteFile(Map(), kMap); }
    QString Map() const { return Dir.filePath(QStringLiteral("xmlimport.map")); }
    // The counter gives each call a new name (in1.xml, in2.xml), so a file made earlier in a test
    // stays as it was and can be imported a second time.
    QString File(const QByteArray& content) {
        const QString path = Dir.filePath(QStringLiteral("in%1.xml").arg(++FCount));
        WriteFile(path, content);
        return path;
    }
    // An empty code makes an unregistered guest, which the import leaves alone and the export
    // leaves out. The raw pointer is taken before the move: the event's list owns the guest from
    // then on, and the pointer serves only as long as the guest stays in that list.
    TQV_Guest* AddGuest(const QString& first, const QString& code) {
        auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), first);
        guest->FGuestData->SetField(QStringLiteral("EVENT_AnmeldeCode"), code);
        TQV_Guest* g = guest.get();
        Event.GuestList()->AddGuest(std::move(guest));
        return g;
    }
    // The names come in list order, so a comparison checks the order of the guests as well as
    // their number.
    QStringList FirstNames() const {
        QStringList names;
        for (qint32 i = 0; i < Event.GuestList()->Count(); ++i)
            names.append(Event.GuestList()->GetGuest(i)->FGuestData->GetField(QStringLiteral("FIRSTNAME")));
        return names;
    }

    QTemporaryDir Dir;
    TQV_Event Event;
    // Built from the address of Event, so it has to be declared after it; members are destroyed in
    // reverse order, which also ends the services before the event.
    FakeEventServices Services{&Event};
    int FCount = 0;
};

TEST_F(XmlExchange, ParticipantsAreImportedThroughTheMapAndTheEventTakesTheFilesId) {
    TScriptedPrompts prompts;
    // This guest has no registration code, so no participant can match it and it must outlast each
    // import below.
    AddGuest(QStringLiteral("Kept"), QString());
    TQV_XMLImport importer(Map());
    // Three rules in one participant: blanks around "Anna" are trimmed, "w" goes through the value
    // map, and Unbekannt, which the map does not name, is dropped.
    const QString file = File(Exchange(
        "EVENT_nach_Quorvel", "E-1",
        Participant("A1", "  Anna  ", "<Anrede>w</Anrede><Unbekannt>x</Unbekannt>") + Participant("B2", "Ben")));
    ASSERT_TRUE(importer.ImportEventXML(file, &Event));
    // The import tells that it was made: the event and its registered guests.
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("QV_EVENT_EXCHANGE_IMPORTED"));
    EXPECT_EQ(prompts.Asked[0].args, (QVariantList{QStringLiteral("E-1"), 2}));
    EXPECT_EQ(FirstNames(), (QStringList{QStringLiteral("Kept"), QStringLiteral("Anna"), QStringLiteral("Ben")}));
    // Index 1, because the unregistered guest keeps place 0 and imported participants are appended
    // after it.
    const TGenericDataSet* anna = Event.GuestList()->GetGuest(1)->FGuestData.get();
    EXPECT_EQ(anna->GetField(QStringLiteral("GENDER")), QStringLiteral("female"));
    EXPECT_TRUE(anna->GetField(QStringLiteral("Unbekannt")).isEmpty());
    // The event had no id before, so it took the one in the file. From here on E-1 is what later
    // files are compared with.
    EXPECT_EQ(Event.GetField(QStringLiteral("EVENT_VeranstaltungId")), QStringLiteral("E-1"));

    // Another event's file, and a file this program wrote, are refused.
    EXPECT_FALSE(importer.ImportEventXML(File(Exchange("EVENT_nach_Quorvel", "E-2", Participant("C3", "Cleo"))), &Event));
    EXPECT_FALSE(importer.ImportEventXML(File(Exchange("Quorvel_nach_EVENT", "E-1", Participant("C3", "Cleo"))), &Event));
    ASSERT_EQ(prompts.Asked.size(), 3);
    EXPECT_EQ(prompts.Asked[1].key, QStringLiteral("QV_EVENT_EVENTID_MISMATCH"));
    EXPECT_EQ(prompts.Asked[2].key, QStringLiteral("QV_EVENT_EXCHANGEFILE_WRONG_FORMAT"));
    EXPECT_EQ(Event.GuestList()->Count(), 3);

    // A file that drops a registered guest asks first, with the count; No changes nothing.
    const QString update = File(Exchange("EVENT_nach_Quorvel", "E-1", Participant("B2", "Benno")));
    // One answer for each of the two runs below. Only A1 is missing from the file, and the guest
    // without a code is not counted, so the question names 1.
    prompts.Answers = {mrNo, mrYes};
    EXPECT_FALSE(importer.ImportEventXML(update, &Event));
    EXPECT_EQ(prompts.Asked[3].key, QStringLiteral("QV_EVENT_EXCHANGE_REMOVES"));
    EXPECT_EQ(prompts.Asked[3].args, QVariantList{1});
    EXPECT_EQ(Event.GuestList()->Count(), 3);
    ASSERT_TRUE(importer.ImportEventXML(update, &Event));
    // Anna is gone, and code B2 now carries the first name from the file. The run asked twice,
    // once about the removal and once to report the import, which brings the count from 4 to 6.
    EXPECT_EQ(FirstNames(), (QStringList{QStringLiteral("Kept"), QStringLiteral("Benno")}));
    // A missing file does nothing and says nothing.
    EXPECT_EQ(prompts.Asked.size(), 6);
    EXPECT_EQ(prompts.Asked[5].key, QStringLiteral("QV_EVENT_EXCHANGE_IMPORTED"));
    EXPECT_FALSE(importer.ImportEventXML(Dir.filePath(QStringLiteral("none.xml")), &Event));
    EXPECT_EQ(prompts.Asked.size(), 6);
}

// A value split into plain text, CDATA sections and entities is stored whole, and translated
// through the map as a whole.
TEST_F(XmlExchange, TextAroundCdataSectionsIsKept) {
    TScriptedPrompts prompts;
    TQV_XMLImport importer(Map());
    // The pieces are joined before trimming. For B2 they give " <Ben>& Jo ", which is stored as
    // "<Ben>& Jo": the blank from the CDATA section lies inside the joined text and survives, the
    // outer ones go. An empty CDATA section still makes a participant, with an empty first name.
    const QString file = File(Exchange(
        "EVENT_nach_Quorvel", "E-1",
        Participant("A1", "Ana <![CDATA[& Co]]> X", "<Anrede><![CDATA[w]]></Anrede>") +
            Participant("B2", " <![CDATA[<Ben>]]>&amp;<![CDATA[ ]]>Jo ") + Participant("C3", "<![CDATA[]]>")));
    ASSERT_TRUE(importer.ImportEventXML(file, &Event));
    EXPECT_EQ(FirstNames(), (QStringList{QStringLiteral("Ana & Co X"), QStringLiteral("<Ben>& Jo"), QString()}));
    EXPECT_EQ(Event.GuestList()->GetGuest(0)->FGuestData->GetField(QStringLiteral("GENDER")), QStringLiteral("female"));
}

TEST_F(XmlExchange, HostileFilesAreRefusedWithTheirPlaceAndChangeNothing) {
    QByteArray many;
    // The <= is deliberate arithmetic: it yields one field more than the limit, the smallest
    // number that must be refused.
    for (int i = 0; i <= kMaxExchangeParticipantFields; ++i) many += "<Vorname>x</Vorname>";
    // In "laughs", &b; stands for ten times ten letters, only 100 in all, so the refusal cannot
    // rest on size. "external" points an entity at a local file. "cut" ends after 120 bytes,
    // inside the VeranstaltungId start tag, just before its closing bracket.
    const struct {
        const char* name;
        QByteArray content;
    } cases[] = {
        {"laughs", "<?xml version=\"1.0\"?><!DOCTYPE Austauschdaten [<!ENTITY a \"aaaaaaaaaa\">"
                   "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><Austauschdaten>&b;</Austauschdaten>"},
        {"external", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                     "<Austauschdaten><Metadaten><Richtung>&e;</Richtung></Metadaten></Austauschdaten>"},
        {"root", "<Teilnehmer><Metadaten/></Teilnehmer>"},
        {"cut", Exchange("EVENT_nach_Quorvel", "E-1", Participant("A1", "Anna")).left(120)},
        {"fields", Exchange("EVENT_nach_Quorvel", "E-1", "<Beteiligter>" + many + "</Beteiligter>")},
        {"empty", ""},
    };
    // One importer serves all the cases, so a refused read must leave no participants behind in
    // it.
    TQV_XMLImport importer(Map());
    for (const auto& c : cases) {
        // A new recorder for each case: the count of one below covers both calls on the file, the
        // plain read and the import.
        TScriptedPrompts prompts;
        QString error;
        const QString file = File(c.content);
        EXPECT_FALSE(importer.ReadExchangeFile(file, error)) << c.name;
        EXPECT_TRUE(error.contains(QFileInfo(file).fileName())) << c.name << error.toStdString();
        EXPECT_TRUE(importer.Participants().isEmpty()) << c.name;
        EXPECT_FALSE(importer.ImportEventXML(file, &Event)) << c.name;
        EXPECT_EQ(prompts.Asked.size(), 1) << c.name;
        EXPECT_EQ(Event.GuestList()->Count(), 0) << c.name;
        // The "fields" file carries the id E-1 ahead of its bad participant, so this shows that
        // the id is not taken over from a file that is refused later on.
        EXPECT_TRUE(Event.GetField(QStringLiteral("EVENT_VeranstaltungId")).isEmpty()) << c.name;
    }
}

// A first name holding U+000B, U+0000 or U+FFFF (pasted, or from the server) was exported raw,
// and the file the registration system sent back was refused by the program's own import.
// What XML cannot carry is left out; the file, answered, imports again.
TEST_F(XmlExchange, AGuestHoldingWhatXmlCannotCarryIsExportedAsAFileThatImportsAgain) {
    QString first = QStringLiteral("Ida");
    // The higher position is filled first so that it does not shift. The result is I, U+000B,
    // U+0000, d, U+FFFF, a.
    first.insert(2, QChar(0xFFFF)).insert(1, QChar(0)).insert(1, QChar(0x0B));
    TQV_Guest* ida = AddGuest(first, QStringLiteral("I1"));
    // U+FFFE is a noncharacter and U+D800 half of a surrogate pair. The import map has no entry
    // for Ort, so the city is tested only by the answer being readable at all.
    ida->FGuestData->SetField(QStringLiteral("CITY"), QStringLiteral("K\u00F6ln") + QChar(0xFFFE) + QChar(0xD800));
    QString error;
    const QString out = Dir.filePath(QStringLiteral("out.xml"));
    ASSERT_TRUE(TQV_XMLExport(&Event, Map()).ExportEventXML(out, error)) << error.toStdString();
    // The registration system answers with the same participants.
    const QString answer = File(ReadAll(out).replace("Quorvel_nach_EVENT", "EVENT_nach_Quorvel"));
    // A second event without guests, so that the guest found below can only have come from the
    // file.
    TQV_Event other;
    FakeEventServices services(&other);
    TScriptedPrompts prompts;
    TQV_XMLImport importer(Map());
    ASSERT_TRUE(importer.ImportEventXML(answer, &other));
    ASSERT_EQ(other.GuestList()->Count(), 1);
    EXPECT_EQ(other.GuestList()->GetGuest(0)->FGuestData->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Ida"));
}

TEST_F(XmlExchange, TheExportWritesRegisteredGuestsEscapedInMapOrder) {
    // The id holds &, < and >, which must come out as entities in the metadata just as in the
    // participants.
    Event.SetField(QStringLiteral("EVENT_VeranstaltungId"), QStringLiteral("E&<1>"));
    // The export map turns Jan into Johann, so the expected text has a name that the guest does
    // not hold.
    TQV_Guest* jan = AddGuest(QStringLiteral("Jan"), QStringLiteral("J1"));
    jan->FGuestData->SetField(QStringLiteral("CITY"), QStringLiteral("Köln \"Süd\" & <Nord>"));
    AddGuest(QStringLiteral("Unregistered"), QString());
    // No city is set, and the field is still written, as an empty Ort element.
    AddGuest(QStringLiteral("O'Neil"), QStringLiteral("O2"));
    const QByteArray bytes = TQV_XMLExport(&Event, Map()).ExportText();
    // The text starts with the three bytes of the UTF-8 byte order mark, which mid(3) takes off
    // before the comparison.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF<?xml"));
    QString text = QString::fromUtf8(bytes.mid(3));
    // The time of the export differs from run to run. The pattern accepts only seconds without
    // fraction or zone, so any other form would stay in the text and fail the comparison.
    text.replace(QRegularExpression(QStringLiteral("<Zeit>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d</Zeit>")),
                 QStringLiteral("<Zeit>T</Zeit>"));
    EXPECT_EQ(text, QString::fromUtf8(
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Austauschdaten>\r\n  <Metadaten>\r\n"
                        "    <Zeit>T</Zeit>\r\n    <Veranstaltung>E&amp;&lt;1&gt;</Veranstaltung>\r\n"
                        "    <Richtung>Quorvel_nach_EVENT</Richtung>\r\n  </Metadaten>\r\n  <Beteiligte>\r\n"
                        "    <Beteiligter>\r\n      <Code>J1</Code>\r\n      <Vorname>Johann</Vorname>\r\n"
                        "      <Ort>Köln &quot;Süd&quot; &amp; &lt;Nord&gt;</Ort>\r\n    </Beteiligter>\r\n"
                        "    <Beteiligter>\r\n      <Code>O2</Code>\r\n      <Vorname>O&apos;Neil</Vorname>\r\n"
                        "      <Ort />\r\n    </Beteiligter>\r\n  </Beteiligte>\r\n</Austauschdaten>\r\n"));
    // The file is written whole; a folder in its place is refused with the reason.
    QString error;
    EXPECT_TRUE(TQV_XMLExport(&Event, Map()).ExportEventXML(Dir.filePath(QStringLiteral("out.xml")), error));
    EXPECT_FALSE(TQV_XMLExport(&Event, Map()).ExportEventXML(Dir.path(), error));
    EXPECT_FALSE(error.isEmpty());
    // No registered guest: an empty list of participants.
    TQV_Event empty;
    FakeEventServices services(&empty);
    // The empty list keeps separate opening and closing tags on their own lines, unlike an empty
    // field, which is written as one closed element.
    EXPECT_TRUE(QString::fromUtf8(TQV_XMLExport(&empty, Map()).ExportText())
                    .contains(QStringLiteral("  <Beteiligte>\r\n  </Beteiligte>")));
}

} // namespace
