// Mail templates: the template file, rendering for a guest (escaping in the HTML part only), the
// pictures sent along and the QR code that a scanner reads.

#include "common/event_services_fake.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/guest_dataset.h"
#include "eventdata/guest_list.h"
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
        EXPECT_TRUE(error.contains(QLatin1String("\"deep\", plaintext: sections are nested deeper than 256")))
            << error.toStdString();
    }
}

TEST_F(MailTemplates, TheQrCodeIs305PixelsSquareAndAScannerReadsIt) {
    const QString text = QStringLiteral("c3f1d2a0-1b2c-4d5e-8f90-0a1b2c3d4e5f|Müller");
    const QImage qr = MailQRCodeImage(text);
    ASSERT_FALSE(qr.isNull());
    EXPECT_EQ(qr.size(), QSize(305, 305));
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
    // A scanner needs the quiet zone around the code that a mail's white background gives.
    QImage framed(385, 385, QImage::Format_RGB32);
    framed.fill(Qt::white);
    for (int y = 0; y < 305; ++y)
        for (int x = 0; x < 305; ++x) framed.setPixel(x + 40, y + 40, qr.pixel(x, y));
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("qr.png"));
    ASSERT_TRUE(framed.save(png));
    QProcess scan;
    scan.start(zbarimg, {QStringLiteral("--raw"), QStringLiteral("-q"), png});
    ASSERT_TRUE(scan.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(scan.readAllStandardOutput()).trimmed(), text);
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
