// Mail templates: the template file, rendering for a guest (escaping in the HTML part only), the
// pictures sent along and the QR code that a scanner reads.

#include "common/event_services_fake.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/guest_dataset.h"
#include "eventdata/guest_list.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "plan/guest.h"
#include "plan/qv_object.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "server/mail_template.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

class MailTemplates : public ::testing::Test {
protected:
    MailTemplates() {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(Program.path()));
        QDir(Program.path()).mkpath(QStringLiteral("config/templates"));
        QDir(Program.path()).mkpath(QStringLiteral("images/mail"));
        TMailTemplate::ClearTemplates();
    }
    ~MailTemplates() override {
        TMailTemplate::ClearTemplates();
        qunsetenv("QUORVEL_PROGRAM_DIR");
    }
    QString Templates() const { return Program.filePath(QStringLiteral("config/templates/mailtemplates.xml")); }
    TQV_Guest* AddGuest(const QString& first, const QString& last) { return AddNamedGuest(Event, first, last); }

    QTemporaryDir Program;
    TQV_Event Event;
    FakeEventServices Services{&Event};
};

// A table of the test room: its name is its table id.
class TMailTable : public TQV_Object {
public:
    TMailTable(TQV_Object* parent, const QString& name) : TQV_Object(qvTable, parent, {0, 0, 400, 140}) {
        SetEName(name);
    }
    bool IsTable() const override { return true; }
    QString GetTableIdent() const override { return EName(); }
};

TEST_F(MailTemplates, TheFileGivesTemplatesAndRenderingFillsThemForAGuest) {
    WriteFile(Templates(),
              "<mailtemplates>"
              "<mailtemplate name=\"t\"><subject>old</subject></mailtemplate>"
              "<MailTemplate name=\"t\" channel=\"mailjet\">"
              "<subject>Ticket {{firstname}} {{surname}}</subject>"
              "<htmltext><p><b>Hello {{firstname}}</b> {{surname}}</p><!-- note -->"
              "<include location=\"part.html\"/><include location=\"missing.html\"/></htmltext>"
              "<plaintext>Hi {{surname}}, seat [{{seatid}}{{tableid}}{{seatnumber}}] mailed [{{ticket_mailtimestamp}}]</plaintext>"
              "<barcodedata>{{guestid}}/{{surname}}</barcodedata>"
              "<images><image name=\"logo.png\" location=\"logo.png\" attach=\"TRUE\"/>"
              "<image name=\"qr.png\" barcode=\"1\" attach=\"true\"/><image location=\"x\"/></images>"
              "<mailjet><mailjet-templateid>4711</mailjet-templateid><mailjet-variables>"
              "<mailjet-variable mj-name=\"Vorname\" qv-name=\"firstname\"/></mailjet-variables></mailjet>"
              "</MailTemplate></mailtemplates>");
    WriteFile(Program.filePath(QStringLiteral("config/templates/part.html")), "<i>{{logo_imgdata}}</i>");
    QImage logo(4, 2, QImage::Format_RGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(Program.filePath(QStringLiteral("images/mail/logo.png"))));

    TMailTemplate* t = TMailTemplate::GetTemplate(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->FChannel, mcMailJet);
    EXPECT_EQ(t->FTemplateID, 4711);
    EXPECT_EQ(t->FMappedValues, QStringList{QStringLiteral("Vorname=firstname")});
    ASSERT_EQ(t->FTemplateImages.size(), 2u);
    EXPECT_FALSE(t->FTemplateImages[0]->attach); // only "true" exactly attaches
    EXPECT_TRUE(t->FTemplateImages[1]->attach);

    TQV_Guest* guest = AddGuest(QStringLiteral("Seán"), QStringLiteral("O'Brien & <Sons>"));
    const TRenderedMail mail = t->Render(*guest);
    const QString escaped = QStringLiteral("O&apos;Brien &amp; &lt;Sons&gt;");
    EXPECT_TRUE(mail.Html.endsWith(QStringLiteral("</i>"))) << mail.Html.toStdString();
    EXPECT_TRUE(mail.Html.startsWith(QStringLiteral("<p ><b >Hello Seán</b> ") + escaped + QStringLiteral("</p><!-- note --><i>data:image/png;base64,")))
        << mail.Html.toStdString();
    // Subject, plain text and the code take the values as they are.
    EXPECT_EQ(mail.Subject, QStringLiteral("Ticket Seán O'Brien & <Sons>"));
    EXPECT_EQ(mail.Plain, QStringLiteral("Hi O'Brien & <Sons>, seat [] mailed []"));
    EXPECT_EQ(mail.Barcode, guest->EGUID().toString(QUuid::WithoutBraces) + QStringLiteral("/O'Brien & <Sons>"));
    ASSERT_EQ(mail.Images.size(), 2u);
    EXPECT_FALSE(mail.Images[1]->stream.isEmpty());

    // A picture file is read once; the code is made for each guest.
    QFile::remove(Program.filePath(QStringLiteral("images/mail/logo.png")));
    const QByteArray firstCode = mail.Images[1]->stream;
    const TRenderedMail second = t->Render(*AddGuest(QStringLiteral("Ann"), QStringLiteral("Lee")));
    EXPECT_NE(second.Images[1]->stream, firstCode);
    EXPECT_FALSE(second.Images[0]->stream.isEmpty());
    EXPECT_TRUE(second.Images[0]->GetAsBase64().contains(QStringLiteral("\r\n")) ||
                second.Images[0]->stream.toBase64().size() <= 76);
}

TEST_F(MailTemplates, AFileThatDoesNotReadGivesItsPlaceAndAnEmptyRegistry) {
    QString error;
    EXPECT_EQ(TMailTemplate::GetTemplate(QStringLiteral("default"), &error), nullptr);
    EXPECT_FALSE(error.isEmpty());
    TMailTemplate::ClearTemplates();
    WriteFile(Templates(), "<mailtemplates>\n<mailtemplate name=\"a\"><subject>x</mailtemplate>");
    error.clear();
    EXPECT_EQ(TMailTemplate::GetTemplate(QStringLiteral("a"), &error), nullptr);
    EXPECT_TRUE(error.contains(QStringLiteral("mailtemplates.xml (2:"))) << error.toStdString();
}

// Sections nested deeper than 256 levels are refused before the template library parses them.
TEST_F(MailTemplates, SectionsNestedTooDeepAreRefusedWithTheTemplateAndPart) {
    for (const int levels : {256, 257, 10000}) {
        TMailTemplate::ClearTemplates();
        QByteArray nested = "<mailtemplates><mailtemplate name=\"deep\"><subject>s</subject><plaintext>";
        for (int i = 0; i < levels; ++i) nested += "{{#a}}";
        for (int i = 0; i < levels; ++i) nested += "{{/a}}";
        nested += "</plaintext></mailtemplate></mailtemplates>";
        WriteFile(Templates(), nested);
        QString error;
        TMailTemplate* t = TMailTemplate::GetTemplate(QStringLiteral("deep"), &error);
        if (levels <= 256) {
            EXPECT_NE(t, nullptr) << error.toStdString();
            continue;
        }
        EXPECT_EQ(t, nullptr) << levels;
        EXPECT_TRUE(error.contains(QLatin1String("the mail template \"deep\" cannot be used: plain text: sections are nested deeper than 256")))
            << error.toStdString();
    }
}

namespace {

constexpr qint64 kMB = 1024 * 1024;

// A template file of one template "big" whose plain text is the text given.
QByteArray OneTemplate(const QByteArray& plaintext) {
    return "<mailtemplates><mailtemplate name=\"big\"><subject>s</subject><plaintext>" + plaintext +
           "</plaintext></mailtemplate></mailtemplates>";
}

// Whether reading the template file is refused with the template, the part and the reason,
// within 400 MB more address space than the process holds when it starts.
std::optional<bool> RefusedWithinALimit(const QString& file, const char* reason) {
    return RunWithAddressLimit(400 * kMB, [&] {
        TMailTemplate::ClearTemplates();
        QString error;
        const bool loaded = TMailTemplate::GetTemplate(QStringLiteral("big"), &error) != nullptr;
        return !loaded && error.contains(QLatin1String("the mail template \"big\" cannot be used: plain text: ") + QLatin1String(reason));
    });
}

} // namespace

// A Unicode space at the start of a tag hid sections from the depth check (the template library
// trims ASCII blanks only): a change of delimiters that the library does not make, an end that
// it does not see. 10,000 levels took gigabytes there; now they are refused as any others.
TEST_F(MailTemplates, UnicodeSpacesInTagsHideNoSections) {
    for (const char* space : {"\u00a0", "\u3000"}) {
        QByteArray delimiters = QByteArray("{{") + space + "=&lt;% %&gt;=}}";
        QByteArray ends;
        for (int i = 0; i < 10000; ++i) {
            delimiters += "{{#a}}";
            ends += QByteArray("{{#a}}x{{") + space + "/a}}";
        }
        for (int i = 0; i < 10000; ++i) {
            delimiters += "{{/a}}";
            ends += "{{/a}}";
        }
        for (const QByteArray& text : {delimiters, ends}) {
            WriteFile(Templates(), OneTemplate(text));
            EXPECT_EQ(RefusedWithinALimit(Templates(), "sections are nested deeper than 256"), true)
                << text.left(40).toStdString();
        }
    }
}

// The library keeps a node for every blank and a copy of every section's text: 256 sections
// around a few megabytes, or a few megabytes of "a a a", took gigabytes. What a text would take
// is known before it is read, and a text that would take more than 256 MB is refused; a large
// text of another shape still reads.
TEST_F(MailTemplates, TheMemoryATemplateTakesIsBoundedBeforeItIsRead) {
    QByteArray deep;
    for (int i = 0; i < 256; ++i) deep += "{{#a}}";
    deep += QByteArray(2 * kMB, 'x');
    for (int i = 0; i < 256; ++i) deep += "{{/a}}";
    QByteArray blanks;
    for (qint64 i = 0; i < kMB; ++i) blanks += "a ";
    for (const QByteArray& text : {deep, blanks}) {
        WriteFile(Templates(), OneTemplate(text));
        EXPECT_EQ(RefusedWithinALimit(Templates(), "reading it would take more than 256 MB of memory"), true)
            << text.size();
    }
    // Four megabytes in two sections, and a hundred thousand words: read and rendered.
    const QByteArray body = "{{#firstname}}{{#surname}}" + QByteArray(4 * kMB, 'x') + "{{/surname}}{{/firstname}}";
    QByteArray words;
    for (int i = 0; i < 100000; ++i) words += "a ";
    for (const QByteArray& text : {body, words}) {
        TMailTemplate::ClearTemplates();
        WriteFile(Templates(), OneTemplate(text));
        QString error;
        TMailTemplate* t = TMailTemplate::GetTemplate(QStringLiteral("big"), &error);
        ASSERT_NE(t, nullptr) << error.toStdString();
        EXPECT_EQ(t->Render(*AddGuest(QStringLiteral("Ann"), QStringLiteral("Lee"))).Plain.size(),
                  text == body ? 4 * kMB : 2 * 100000 - 1);
    }
}

// A value is never read as a template: a partial tag finds nothing (a guest's field naming
// itself would recurse without end, and its sections would escape the checks).
TEST_F(MailTemplates, APartialTagFindsNoValue) {
    WriteFile(Templates(), OneTemplate("[{{>perinf}}][{{perinf}}]"));
    TMailTemplate* t = TMailTemplate::GetTemplate(QStringLiteral("big"));
    ASSERT_NE(t, nullptr);
    TQV_Guest* guest = AddGuest(QStringLiteral("Ann"), QStringLiteral("Lee"));
    guest->FGuestData->SetField(QStringLiteral("PERINF"), QStringLiteral("{{firstname}}{{>perinf}}"));
    EXPECT_EQ(t->Render(*guest).Plain, QStringLiteral("[][{{firstname}}{{>perinf}}]"));
}

// The code is 61 x 61 modules of 5 pixels while the text fits; a longer one takes the version
// it needs, with smaller modules; a scanner reads each.
TEST_F(MailTemplates, TheQrCodeIs305PixelsSquareAndAScannerReadsIt) {
    const struct {
        QString text;
        int size;
    } cases[] = {
        {QStringLiteral("c3f1d2a0-1b2c-4d5e-8f90-0a1b2c3d4e5f|Müller"), 305},
        {QString(251, u'a'), 305},   // the most that version 11 holds
        {QString(252, u'a'), 65 * 4}, // version 12
        {QString(1000, u'b'), 121 * 2},
        {QString(2331, u'c'), 177 * 2}, // version 40, the largest
    };
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    QTemporaryDir dir;
    for (const auto& c : cases) {
        const QImage qr = MailQRCodeImage(c.text);
        ASSERT_FALSE(qr.isNull()) << c.text.size();
        EXPECT_EQ(qr.size(), QSize(c.size, c.size)) << c.text.size();
        if (zbarimg.isEmpty()) continue;
        // A scanner needs the quiet zone around the code that a mail's white background gives.
        QImage framed(c.size + 80, c.size + 80, QImage::Format_RGB32);
        framed.fill(Qt::white);
        for (int y = 0; y < c.size; ++y)
            for (int x = 0; x < c.size; ++x) framed.setPixel(x + 40, y + 40, qr.pixel(x, y));
        const QString png = dir.filePath(QStringLiteral("qr%1.png").arg(c.text.size()));
        ASSERT_TRUE(framed.save(png));
        QProcess scan;
        scan.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"), png});
        ASSERT_TRUE(scan.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(), c.text) << c.text.size();
    }
    EXPECT_TRUE(MailQRCodeImage(QString(2332, u'c')).isNull());
    if (zbarimg.isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
}

// A ticket code too long for any QR code: no mail is written (it would go out with the
// picture's bare name), and the reason says why in the program's language; the guest is named
// once, by whoever lists the reason.
TEST_F(MailTemplates, ACodeTooLongForAQrCodeIsRefusedWithItsLength) {
    WriteFile(Templates(), "<mailtemplates><mailtemplate name=\"t\"><subject>s</subject><htmltext>"
                           "<img src=\"{{qr_imgdata}}\"/></htmltext><barcodedata>{{perinf}}</barcodedata>"
                           "<images><image name=\"qr.png\" barcode=\"1\"/></images></mailtemplate></mailtemplates>");
    TMailTemplate* t = TMailTemplate::GetTemplate(QStringLiteral("t"));
    ASSERT_NE(t, nullptr);
    TQV_Guest* fits = AddGuest(QStringLiteral("Ann"), QStringLiteral("Lee"));
    fits->FGuestData->SetField(QStringLiteral("PERINF"), QString(600, u'a'));
    const TRenderedMail mail = t->Render(*fits);
    EXPECT_TRUE(mail.Html.startsWith(QStringLiteral("<img src=\"data:image/png;base64,"))) << mail.Html.left(60).toStdString();
    TQV_Guest* tooLong = AddGuest(QStringLiteral("Bo"), QStringLiteral("Berg"));
    tooLong->FGuestData->SetField(QStringLiteral("PERINF"), QString(2400, u'x'));
    // The language files of the source tree (the template stays read).
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
    for (const auto& [lang, reason] :
         {std::pair{"EN", "The ticket code does not fit into a QR code: it is 2400 bytes long."},
          std::pair{"DE", "Der Ticketcode passt in keinen QR-Code: er ist 2400 Bytes lang."}}) {
        SetLanguage(QLatin1String(lang));
        try {
            t->Render(*tooLong);
            ADD_FAILURE() << "rendered";
        } catch (const EQVError& e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(reason));
        }
    }
    SetLanguage(QStringLiteral("EN"));
}

// A part that would be filled in larger than a mail may be (a value repeated over a long
// field) is refused before it is written, whichever part it is: the mail is not written, and
// the reason names the part (whoever lists the reason names the guest). The same template
// fills in an ordinary guest's.
TEST_F(MailTemplates, APartTooLargeToFillInStopsTheGuestsMailAndNamesThePart) {
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
    SetLanguage(QStringLiteral("EN"));
    QString repeated;
    for (int i = 0; i < 2000; ++i) repeated += QStringLiteral("{{perinf}}");
    TQV_Guest* ordinary = AddGuest(QStringLiteral("Ann"), QStringLiteral("Lee"));
    ordinary->FGuestData->SetField(QStringLiteral("PERINF"), QStringLiteral("x"));
    TQV_Guest* flooded = AddGuest(QStringLiteral("Bo"), QStringLiteral("Berg"));
    flooded->FGuestData->SetField(QStringLiteral("PERINF"), QString(10000, u'<'));
    struct TCase {
        const char* part;
        int at;
    };
    for (const TCase& c : {TCase{"subject", 3}, TCase{"HTML text", 0}, TCase{"plain text", 1}, TCase{"ticket code", 2}}) {
        SCOPED_TRACE(c.part);
        QString parts[4] = {QStringLiteral("<p>{{firstname}}</p>"), QStringLiteral("{{firstname}}"),
                            QStringLiteral("{{guestid}}"), QStringLiteral("Ticket")};
        parts[c.at] = repeated;
        TMailTemplate t;
        ASSERT_TRUE(t.SetTemplates(parts[0], parts[1], parts[2], parts[3]).isEmpty());
        EXPECT_NO_THROW(t.Render(*ordinary));
        try {
            t.Render(*flooded);
            ADD_FAILURE() << "rendered";
        } catch (const EQVError& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("No mail was written: the %1 could not be filled in "
                                                  "(the text would be larger than 16 MB).")
                                       .arg(QLatin1String(c.part)));
        }
    }
}

TEST_F(MailTemplates, TheShippedTemplatesRenderInBothLanguages) {
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
    for (const char* lang : {"EN", "DE"}) {
        TMailTemplate::ClearTemplates();
        SetLanguage(QLatin1String(lang));
        for (const char* name : {"default", "default_newseat"}) {
            TMailTemplate* t = TMailTemplate::GetTemplate(QLatin1String(name));
            ASSERT_NE(t, nullptr) << lang << " " << name;
            const TRenderedMail mail = t->Render(*AddGuest(QStringLiteral("Jörg"), QStringLiteral("Groß")));
            EXPECT_TRUE(mail.Subject.contains(QStringLiteral("Jörg Groß"))) << mail.Subject.toStdString();
            EXPECT_TRUE(mail.Html.contains(QStringLiteral("src=\"cid:qrcode.png\""))) << lang;
            EXPECT_FALSE(mail.Plain.contains(u'{')) << mail.Plain.toStdString();
            EXPECT_EQ(mail.Images.size(), 1u);
        }
    }
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(MailTemplates, TheShippedTicketMailsNameTheEventDateVenueAndSeatAsALetterDoes) {
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
    Event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Summer Gala"));
    Event.SetField(QStringLiteral("EVT_DATE"), QStringLiteral("2027-06-12"));
    Event.SetField(QStringLiteral("EVT_PLACE"), QStringLiteral("Lakeside Hall"));
    Event.SetField(QStringLiteral("EVT_HOST"), QStringLiteral("Anna & Ben"));
    TQV_Guest* guest = AddGuest(QStringLiteral("Jörg"), QStringLiteral("Groß"));
    TQV_Object* room = Event.RoomList()->AddRoom(QStringLiteral("Hall"));
    auto* table = new TMailTable(room, QString());
    TQV_Seat* seat = TQV_Seat::CreateSeat(table, {0, 0, 60, 60}, soTopOfTable, slpTop, false);
    seat->SetSeatID(QStringLiteral("3"));
    Event.RoomSeating()->AddSeatList({seat});
    Event.RoomSeating()->SeatGuest(seat, guest);

    const struct {
        const char* lang;
        const char* table;
        const char* subject;
        const char* plain;
        const char* htmlSeat;
        const char* newSeat;
    } cases[] = {
        {"EN", "Table 12", "Your ticket for Summer Gala, Jörg Groß",
         "Dear Jörg Groß,\n\nwe look forward to welcoming you. Here is your ticket:\n\n"
         "Event: Summer Gala\nDate: Saturday, June 12, 2027\nVenue: Lakeside Hall\nYour seat: Table 12, seat 3\n\n"
         "Please bring the attached ticket code with you, printed or on your phone: it will be scanned at the "
         "entrance.\n\nKind regards,\nAnna & Ben",
         "Table 12, seat 3", "Your new seat: Table 12, seat 3\n"},
        {"DE", "Tisch 2", "Ihre Eintrittskarte für Summer Gala, Jörg Groß",
         "Guten Tag Jörg Groß,\n\nwir freuen uns auf Ihren Besuch. Hier ist Ihre Eintrittskarte:\n\n"
         "Veranstaltung: Summer Gala\nDatum: Samstag, 12. Juni 2027\nOrt: Lakeside Hall\nIhr Platz: Tisch 2, Platz 3\n\n"
         "Bitte bringen Sie den angehängten Code mit, ausgedruckt oder auf dem Telefon: er wird am Eingang "
         "gescannt.\n\nMit freundlichen Grüßen\nAnna & Ben",
         "Tisch 2, Platz 3", "Ihr neuer Platz: Tisch 2, Platz 3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        TMailTemplate::ClearTemplates();
        SetLanguage(QLatin1String(c.lang));
        table->SetEName(QString::fromUtf8(c.table));
        TMailTemplate* ticket = TMailTemplate::GetTemplate(QStringLiteral("default"));
        TMailTemplate* newSeat = TMailTemplate::GetTemplate(QStringLiteral("default_newseat"));
        ASSERT_TRUE(ticket && newSeat);
        const TRenderedMail mail = ticket->Render(*guest);
        EXPECT_EQ(mail.Subject, QString::fromUtf8(c.subject));
        EXPECT_EQ(mail.Plain, QString::fromUtf8(c.plain));
        // The HTML part's text, without its tags.
        const QString htmlText = QString(mail.Html).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        EXPECT_TRUE(htmlText.contains(QString::fromUtf8(c.htmlSeat)) && htmlText.contains(QStringLiteral("Summer Gala")))
            << htmlText.toStdString();
        EXPECT_TRUE(mail.Html.contains(QStringLiteral("Anna &amp; Ben"))) << mail.Html.toStdString();
        EXPECT_TRUE(newSeat->Render(*guest).Plain.contains(QString::fromUtf8(c.newSeat)));
    }
    // An event without a venue or host: the mail leaves the venue out and signs as the team.
    Event.SetField(QStringLiteral("EVT_PLACE"), QString());
    Event.SetField(QStringLiteral("EVT_HOST"), QString());
    TMailTemplate::ClearTemplates();
    SetLanguage(QStringLiteral("EN"));
    const TRenderedMail bare = TMailTemplate::GetTemplate(QStringLiteral("default"))->Render(*guest);
    EXPECT_FALSE(bare.Plain.contains(QStringLiteral("Venue"))) << bare.Plain.toStdString();
    EXPECT_FALSE(bare.Html.contains(QStringLiteral("Venue"))) << bare.Html.toStdString();
    EXPECT_TRUE(bare.Plain.endsWith(QStringLiteral("Kind regards,\nyour event team"))) << bare.Plain.toStdString();
}

} // namespace
