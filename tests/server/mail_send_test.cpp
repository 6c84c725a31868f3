// Sending ticket mails: SMTP over verified TLS to loopback servers (STARTTLS, TLS from the first
// byte, and servers that must be refused), the settings check, the receivers, header encoding,
// and the mail web API job as its fake receives it.

#include "common/event_services_fake.h"
#include "common/mail_test_servers.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"
#include "server/mail_config.h"
#include "server/mail_jet.h"
#include "server/mail_template.h"
#include "server/secret_store.h"
#include "server/smtp_mail.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

// Stands in for the event's services with one data set: SYSTEMDATA, asked for in upper or lower
// case, gives System, and another name gives null. Tests write the mail settings into System
// directly, so no data has to be loaded first.
class MailServices : public FakeEventServices {
public:
    explicit MailServices(TQV_Event* event) : FakeEventServices(event) {}
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name.compare(QLatin1String("SYSTEMDATA"), Qt::CaseInsensitive) == 0 ? &System : nullptr;
    }
    TGenericDataSet System;
};

// Turns a JSON array into a list that can be compared in one go. A value that is missing or no
// array gives an empty list, and an element that is no string gives an empty text in its place, so
// the count and the positions still show a difference.
QStringList Texts(const QJsonValue& array) {
    QStringList out;
    for (const QJsonValue& v : array.toArray())
        out.append(v.toString());
    return out;
}

// Joins what a mail needs: settings in Services.System, secrets in a file of the test's own
// folder, a template and an event for its guests. The certificates are shared by the suite; the
// rest is made anew for each test. Prompts collects the messages the sender shows, so a test can
// tell a failure said to the user from one only returned in the result.
class MailSending : public ::testing::Test {
protected:
    // The certificates are made once and shared by the tests of the suite. The outcome is only
    // kept here; SetUp checks it for each test.
    static void SetUpTestSuite() {
        Certs = new QTemporaryDir;
        CertsMade = MakeMailTestCertificates(SourceDir(), Certs->path());
    }
    // Deleting the QTemporaryDir also removes the folder with the certificates. The pointer is
    // cleared so that nothing stale is left when the suite is set up again in the same process.
    static void TearDownTestSuite() {
        delete Certs;
        Certs = nullptr;
    }

    // The secret store, the cached settings and the environment variable belong to the whole
    // process, so each test points them at its own objects. The cached settings are dropped after
    // the store is set, so the next read finds this test's values and none of the test before.
    MailSending() : Secrets(Work.filePath(QStringLiteral("secrets/qvsecrets.json"))) {
        SetMailSecretStore(&Secrets);
        ReleaseMailConfig();
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(Work.path()));
        // By what arrives in the tests below, the first text becomes the HTML part, the second the
        // plain text part and the fourth the subject.
        Template.SetTemplates(QStringLiteral("<p>Hello {{firstname}}</p><img src=\"cid:qr.png\"/>"),
                              QStringLiteral("Hello {{firstname}} {{surname}}"),
                              QStringLiteral("{{guestid}}|{{surname}}"),
                              QStringLiteral("Ticket für {{firstname}} {{surname}}"));
        // This picture has no file name: its content is generated. It arrives under the content ID
        // qr.png, which the HTML above refers to as cid:qr.png, so the two names must stay the
        // same.
        Template.AddImage(QStringLiteral("qr.png"), QString(), true, true);
    }
    // The members are destroyed after this body has run, so the global pointer to Secrets has to
    // be cleared here, while the store still exists. Dropping the cached settings keeps this
    // test's server and port from reaching the next test.
    ~MailSending() override {
        SetMailSecretStore(nullptr);
        ReleaseMailConfig();
        qunsetenv("QUORVEL_PROGRAM_DIR");
    }
    // A fatal failure in SetUp keeps the test's body from running, so missing certificates show up
    // as this one message and not as a row of failed TLS connections.
    void SetUp() override { ASSERT_TRUE(CertsMade) << "openssl could not make the test certificates"; }

    // Complete settings for a server on the port; the settings are read again.
    void Configure(int port, const QString& tlsmode = QString()) {
        TGenericDataSet& s = Services.System;
        s.SetField(mailfields::kServer, QStringLiteral("127.0.0.1"));
        s.SetField(mailfields::kPort, QString::number(port));
        s.SetField(mailfields::kTLSMode, tlsmode);
        s.SetField(mailfields::kCAFile, QDir(Certs->path()).filePath(QStringLiteral("ca.pem")));
        s.SetField(mailfields::kUser, QStringLiteral("planner"));
        s.SetField(mailfields::kFromAddr, QStringLiteral("events@planner.test"));
        // The comma and the umlauts are there on purpose: the name has to be quoted and encoded in
        // the From header, or the comma would split it into two addresses.
        s.SetField(mailfields::kFromName, QStringLiteral("Büro Müller, Events"));
        s.SetField(mailfields::kReplyTo, QStringLiteral("answers@planner.test"));
        // The password goes to the secret store and not into SYSTEMDATA with the other settings.
        // The cached settings are dropped last, once both places are filled.
        ASSERT_TRUE(StoreMailSecret(mailfields::kPassword, QStringLiteral("s3cret")));
        ReleaseMailConfig();
    }
    // Changes one setting after Configure, which would overwrite the fields it fills itself.
    // Fields that Configure does not fill, such as the copy receivers, the test receiver and the
    // web API address, keep their value until a test clears them.
    void Set(const QString& field, const QString& value) {
        Services.System.SetField(field, value);
        ReleaseMailConfig();
    }
    // A null address is handed on as an empty text that is not null, so a test can pass QString()
    // for a guest without an address.
    TQV_Guest* AddGuest(const QString& first, const QString& last, const QString& email) {
        return AddNamedGuest(Event, first, last, email.isNull() ? QStringLiteral("") : email);
    }
    // Each server of a test gets a path of its own (smtp1, smtp2 and so on), so its events hold
    // only what that server saw. The caller owns the server. The check is an EXPECT because an
    // ASSERT cannot be used in a function that returns a value.
    std::unique_ptr<TSmtpTestServer> StartServer(const TSmtpTestServer::TOptions& options) {
        auto server = std::make_unique<TSmtpTestServer>(
            SourceDir(), Certs->path(), Work.filePath(QStringLiteral("smtp%1").arg(++Servers)), options);
        EXPECT_TRUE(server->Running());
        return server;
    }

    static QTemporaryDir* Certs;
    static bool CertsMade;
    // The order of these members matters: Secrets takes its path from Work, and Services takes the
    // address of Event. Both must stay below what they use.
    QTemporaryDir Work;
    TQVFileSecretStore Secrets;
    TQV_Event Event;
    MailServices Services{&Event};
    TScriptedPrompts Prompts;
    TMailTemplate Template;
    int Servers = 0;
};

QTemporaryDir* MailSending::Certs = nullptr;
bool MailSending::CertsMade = false;

// Follows one mail through all its stages: login, envelope, headers and MIME parts. The guest's
// name brings accents, an apostrophe and an ampersand, and the address has blanks around it, which
// must be gone in the envelope and in the To header.
TEST_F(MailSending, TheMessageArrivesWithItsStructureAfterStartTLS) {
    auto server = StartServer({});
    Configure(server->Port());
    Set(mailfields::kCcReceiver, QStringLiteral("office@planner.test"));
    Set(mailfields::kBccReceiver, QStringLiteral("archive@planner.test"));
    TQV_Guest* guest = AddGuest(QStringLiteral("Seán"), QStringLiteral("O'Brien & Söhne"), QStringLiteral(" sean@guests.test "));

    const TMailSendResult result = SendTemplateMail(*guest, &Template);
    ASSERT_TRUE(result.Sent) << result.Reason.toStdString();
    EXPECT_TRUE(Prompts.Asked.isEmpty());

    // Exactly one login, and that under TLS: a first try in the clear before STARTTLS would show
    // up here as a second event.
    const QJsonArray auths = server->Events(QStringLiteral("auth"));
    ASSERT_EQ(auths.size(), 1);
    EXPECT_TRUE(auths[0].toObject().value(QStringLiteral("tls")).toBool());
    EXPECT_TRUE(auths[0].toObject().value(QStringLiteral("ok")).toBool());
    const QJsonArray mails = server->Events(QStringLiteral("mail"));
    ASSERT_EQ(mails.size(), 1);
    const QJsonObject mail = mails[0].toObject();
    EXPECT_TRUE(mail.value(QStringLiteral("tls")).toBool());
    EXPECT_EQ(mail.value(QStringLiteral("from")).toString(), QStringLiteral("events@planner.test"));
    // The envelope holds the guest, the Cc and the Bcc receiver in this order. The Bcc receiver is
    // known from here alone, as the headers checked below must not name it.
    EXPECT_EQ(Texts(mail.value(QStringLiteral("rcpt"))),
              (QStringList{QStringLiteral("sean@guests.test"), QStringLiteral("office@planner.test"),
                           QStringLiteral("archive@planner.test")}));

    const QJsonObject headers = mail.value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("Subject")).toString(), QStringLiteral("Ticket für Seán O'Brien & Söhne"));
    // The comma makes the quotes necessary. The reader gets the decoded header, so the umlauts
    // appear as they were set.
    EXPECT_EQ(headers.value(QStringLiteral("From")).toString(), QStringLiteral("\"Büro Müller, Events\" <events@planner.test>"));
    EXPECT_EQ(headers.value(QStringLiteral("To")).toString(), QStringLiteral("sean@guests.test"));
    EXPECT_EQ(headers.value(QStringLiteral("Cc")).toString(), QStringLiteral("office@planner.test"));
    EXPECT_EQ(headers.value(QStringLiteral("Reply-To")).toString(), QStringLiteral("answers@planner.test"));
    EXPECT_FALSE(headers.contains(QStringLiteral("Bcc")));
    EXPECT_FALSE(headers.value(QStringLiteral("Date")).toString().isEmpty());
    EXPECT_TRUE(headers.value(QStringLiteral("Message-ID")).toString().endsWith(QStringLiteral("@planner.test>")));
    for (const QJsonValue& line : mail.value(QStringLiteral("raw_header_lines")).toArray()) {
        // 998 characters is the most a line of a mail may have without its line end. The raw lines
        // are read because the headers above are already decoded: only here can one see that the
        // subject, which has an umlaut, went out as a Base64 encoded word.
        EXPECT_LE(line.toString().size(), 998);
        if (line.toString().startsWith(QStringLiteral("Subject:"))) {
            EXPECT_TRUE(line.toString().startsWith(QStringLiteral("Subject: =?UTF-8?B?"))) << line.toString().toStdString();
        }
    }

    // Each entry is the depth and the type of a part. The plain text comes before the HTML because
    // mail programs show the last alternative they can display. The picture stands beside the
    // alternatives at depth 1, not inside them.
    EXPECT_EQ(Texts(mail.value(QStringLiteral("structure"))),
              (QStringList{QStringLiteral("0 multipart/mixed"), QStringLiteral("1 multipart/alternative"),
                           QStringLiteral("2 text/plain"), QStringLiteral("2 text/html"), QStringLiteral("1 image/png")}));
    const QJsonArray parts = mail.value(QStringLiteral("parts")).toArray();
    // Three parts, as the two multipart containers of the structure are not counted: plain text,
    // HTML and picture.
    ASSERT_EQ(parts.size(), 3);
    EXPECT_EQ(parts[0].toObject().value(QStringLiteral("charset")).toString(), QStringLiteral("utf-8"));
    // The ampersand must arrive as it is: the plain text part takes the name without HTML
    // escaping. Both texts are trimmed, so a line end added on the way makes no difference.
    EXPECT_EQ(parts[0].toObject().value(QStringLiteral("text")).toString().trimmed(),
              QStringLiteral("Hello Seán O'Brien & Söhne"));
    EXPECT_EQ(parts[1].toObject().value(QStringLiteral("text")).toString().trimmed(),
              QStringLiteral("<p>Hello Seán</p><img src=\"cid:qr.png\"/>"));
    const QJsonObject png = parts[2].toObject();
    // The content ID has angle brackets in the header, while the HTML refers to it without them.
    EXPECT_EQ(png.value(QStringLiteral("content_id")).toString(), QStringLiteral("<qr.png>"));
    EXPECT_EQ(png.value(QStringLiteral("filename")).toString(), QStringLiteral("qr.png"));
    // Decoding the picture shows that its bytes came through the Base64 encoding whole; a damaged
    // one would give a null image of size 0 by 0.
    const QImage qr = QImage::fromData(QByteArray::fromBase64(png.value(QStringLiteral("base64")).toString().toLatin1()));
    EXPECT_EQ(qr.size(), QSize(305, 305));
}

// TLS from the first byte when set (as for port 465), STARTTLS otherwise (as for 587 and 25);
// a missing reply-to address is no obstacle and shows nothing.
TEST_F(MailSending, ImplicitTlsAndStartTlsDeliver) {
    // servermode is how the test server speaks, tlsmode is what the planner has set.
    struct TCase {
        const char* servermode;
        const char* tlsmode;
    };
    // AUTO goes by the port. The test server does not listen on 465, so AUTO has to connect in the
    // clear and change over with STARTTLS, as the third pair expects. Each pair gets a server of
    // its own, so one mail is expected each time.
    for (const TCase& c : {TCase{"implicit", "SSL"}, TCase{"starttls", "STARTTLS"}, TCase{"starttls", "AUTO"}}) {
        TSmtpTestServer::TOptions options;
        options.mode = QLatin1String(c.servermode);
        auto server = StartServer(options);
        Configure(server->Port(), QLatin1String(c.tlsmode));
        // Has to come after Configure, which fills in a reply-to address on each round.
        Set(mailfields::kReplyTo, QString());
        const TMailSendResult result = SendTemplateMail(*AddGuest(QStringLiteral("Ann"), QStringLiteral("Lee"),
                                                                  QStringLiteral("ann@guests.test")),
                                                        &Template);
        EXPECT_TRUE(result.Sent) << c.tlsmode << ": " << result.Reason.toStdString();
        const QJsonArray mails = server->Events(QStringLiteral("mail"));
        ASSERT_EQ(mails.size(), 1) << c.tlsmode;
        EXPECT_TRUE(mails[0].toObject().value(QStringLiteral("tls")).toBool());
        EXPECT_FALSE(mails[0].toObject().value(QStringLiteral("headers")).toObject().contains(QStringLiteral("Reply-To")));
    }
    EXPECT_TRUE(Prompts.Asked.isEmpty());
}

// Each server that must not get the mail is refused with its reason, and no password ever
// crosses without TLS.
TEST_F(MailSending, BadServersAreRefusedWithTheirReason) {
    // reason is a part of the expected text, compared without regard to case, so the wording
    // around it may change.
    struct TCase {
        const char* name;
        TSmtpTestServer::TOptions options;
        const char* tlsmode;
        const char* reason;
    };
    // Builds the server's options in one expression for the table below: how it speaks, which
    // certificate it shows, whether it turns down the login, and a size limit, left at 0 where the
    // case is not about size.
    const auto opts = [](const char* mode, const char* cert, bool reject = false, int size = 0) {
        TSmtpTestServer::TOptions o;
        o.mode = QLatin1String(mode);
        o.cert = QLatin1String(cert);
        o.rejectAuth = reject;
        o.sizeLimit = size;
        return o;
    };
    // The cases fail at different stages. The first five end before a login; AUTO is among them to
    // show that it does not fall back to sending in the clear. With 535 the login itself fails,
    // and with 552 the login works but the mail with its picture is larger than the 2000 allowed.
    const TCase cases[] = {
        {"no STARTTLS offered", opts("plain", "server"), "STARTTLS", "STARTTLS"},
        {"no STARTTLS offered, automatic mode", opts("plain", "server"), "AUTO", "STARTTLS"},
        {"certificate of another CA", opts("starttls", "othercert"), "STARTTLS", "certificate"},
        {"certificate for another host", opts("implicit", "otherhost"), "SSL", "127.0.0.1"},
        {"plain server for TLS from the first byte", opts("plain", "server"), "SSL", "SSL"},
        {"535 on AUTH", opts("starttls", "server", true), "STARTTLS", "refused the user name or the password (535"},
        {"552 on size", opts("starttls", "server", false, 2000), "STARTTLS", "552"},
    };
    for (const TCase& c : cases) {
        auto server = StartServer(c.options);
        Configure(server->Port(), QLatin1String(c.tlsmode));
        const TMailSendResult result = SendTemplateMail(
            *AddGuest(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@guests.test")), &Template);
        EXPECT_FALSE(result.Sent) << c.name;
        EXPECT_TRUE(result.Reason.contains(QLatin1String(c.reason), Qt::CaseInsensitive))
            << c.name << ": " << result.Reason.toStdString();
        EXPECT_TRUE(server->Events(QStringLiteral("mail")).isEmpty()) << c.name;
        // This loop also passes when there was no login at all, so the servers without TLS are
        // checked once more below for having seen none.
        for (const QJsonValue& auth : server->Events(QStringLiteral("auth")))
            EXPECT_TRUE(auth.toObject().value(QStringLiteral("tls")).toBool()) << c.name;
        if (c.options.mode == QLatin1String("plain")) {
            EXPECT_TRUE(server->Events(QStringLiteral("auth")).isEmpty()) << c.name;
        }
    }

    // Gets a port on which nothing listens: a server is started to be given one and is gone at the
    // end of the inner block, before the mail is tried.
    int closed = 0;
    {
        auto gone = StartServer({});
        closed = gone->Port();
    }
    Configure(closed, QStringLiteral("STARTTLS"));
    const TMailSendResult refused = SendTemplateMail(
        *AddGuest(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@guests.test")), &Template);
    EXPECT_FALSE(refused.Sent);
    EXPECT_TRUE(refused.Reason.contains(QStringLiteral("the server cannot be reached"), Qt::CaseInsensitive)) << refused.Reason.toStdString();
    // Transfer failures come back to the caller; the settings and receivers were fine.
    EXPECT_TRUE(Prompts.Asked.isEmpty());
}

TEST_F(MailSending, ReceiversComeFromTheGuestOrTheTestReceiverAndBadOnesAreRefused) {
    // One server serves the whole test, so the mail counts below add up: 1 after the first guest,
    // still 1 after the refused ones, 3 after the two mails to the test receiver.
    auto server = StartServer({});
    Configure(server->Port());

    // Two addresses in the guest's field are two receivers; line breaks in a field that reaches
    // the subject are removed, so nothing can add a header.
    TQV_Guest* two = AddGuest(QStringLiteral("Ann\r\nBcc: evil@bad.test"), QStringLiteral("Lee"),
                              QStringLiteral("a@x.test, b@y.test"));
    ASSERT_TRUE(SendTemplateMail(*two, &Template).Sent);
    QJsonArray mails = server->Events(QStringLiteral("mail"));
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(Texts(mails[0].toObject().value(QStringLiteral("rcpt"))),
              (QStringList{QStringLiteral("a@x.test"), QStringLiteral("b@y.test")}));
    const QJsonObject headers = mails[0].toObject().value(QStringLiteral("headers")).toObject();
    EXPECT_EQ(headers.value(QStringLiteral("Subject")).toString(), QStringLiteral("Ticket für Ann Bcc: evil@bad.test Lee"));
    EXPECT_FALSE(headers.contains(QStringLiteral("Bcc")));

    struct TCase {
        const char* email;
        const char* prompt;
    };
    for (const TCase& c : {TCase{"", "MAIL_NOT_SENT_EMPTY_RECEIVER"}, TCase{"not an address", "MAIL_INVALID_ADDRESS"},
                           TCase{"a@x.test\r\nBcc: evil@bad.test", "MAIL_INVALID_ADDRESS"},
                           TCase{"a@x.test, b@", "MAIL_INVALID_ADDRESS"}}) {
        // Cleared for each case, so that exactly one message is expected each time.
        Prompts.Asked.clear();
        const TMailSendResult result =
            SendTemplateMail(*AddGuest(QStringLiteral("Bo"), QStringLiteral("Berg"), QString::fromUtf8(c.email)), &Template);
        EXPECT_FALSE(result.Sent) << c.email;
        ASSERT_EQ(Prompts.Asked.size(), 1) << c.email;
        EXPECT_EQ(Prompts.Asked[0].key, QLatin1String(c.prompt));
        EXPECT_EQ(Prompts.Asked[0].type, mtError);
        EXPECT_FALSE(result.Reason.isEmpty());
    }
    EXPECT_EQ(server->Events(QStringLiteral("mail")).size(), 1);

    // A bad address of the settings is said without a guest, once in a batch of mails; a
    // guest's own bad address is said for each guest.
    for (const QString& field : {mailfields::kCcReceiver, mailfields::kTestReceiver}) {
        Set(field, QStringLiteral("copies@"));
        // The control is what the mails of a batch share, and through it the second guest's mail
        // is refused without a second message. It is made anew for each field, as both use the
        // same bad address and each must be said once.
        TMailSendControl batch;
        Prompts.Asked.clear();
        for (const char* first : {"Di", "Ed"}) {
            const TMailSendResult result =
                SendTemplateMail(*AddGuest(QLatin1String(first), QStringLiteral("Fox"), QStringLiteral("fox@guests.test")), &Template, &batch);
            EXPECT_FALSE(result.Sent);
            EXPECT_FALSE(result.Reason.isEmpty());
        }
        ASSERT_EQ(Prompts.Asked.size(), 1) << field.toStdString();
        EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("MAIL_INVALID_SETTINGS_ADDRESS"));
        EXPECT_EQ(Prompts.Asked[0].args, QVariantList{QStringLiteral("copies@")});
        // Without this the bad copy address would still be set while the test receiver is tried,
        // and the guests further down would not be judged by their own address.
        Set(field, QString());
    }
    // The same two guests in one batch again, now with a bad address of their own: two messages,
    // where the bad setting above gave one.
    TMailSendControl batch;
    Prompts.Asked.clear();
    for (const char* first : {"Di", "Ed"})
        SendTemplateMail(*AddGuest(QLatin1String(first), QStringLiteral("Fox"), QStringLiteral("fox@")), &Template, &batch);
    EXPECT_EQ(Prompts.Asked.size(), 2);
    EXPECT_EQ(server->Events(QStringLiteral("mail")).size(), 1);

    // With a test receiver every mail goes there, also for a guest without an address.
    Set(mailfields::kTestReceiver, QStringLiteral("test@planner.test"));
    TQV_Guest* none = AddGuest(QStringLiteral("Cy"), QStringLiteral("Cole"), QString());
    // The guest itself already answers with the test receiver, so whoever asks for the address
    // gets this one while the setting is filled.
    EXPECT_EQ(none->GetEMailAddress(), QStringLiteral("test@planner.test"));
    ASSERT_TRUE(SendTemplateMail(*none, &Template).Sent);
    // This guest has two addresses, but the mail goes once, to the test receiver only.
    ASSERT_TRUE(SendTemplateMail(*two, &Template).Sent);
    mails = server->Events(QStringLiteral("mail"));
    ASSERT_EQ(mails.size(), 3);
    // Index 0 is the mail sent before the test receiver was set, so only the two after it are
    // looked at.
    for (int i : {1, 2})
        EXPECT_EQ(Texts(mails[i].toObject().value(QStringLiteral("rcpt"))), QStringList{QStringLiteral("test@planner.test")});
}

TEST_F(MailSending, IncompleteSettingsAreListedInOneMessageAndNothingIsSent) {
    // passes tells whether the settings allow sending, and keys holds what the lines of the
    // message must name, in their order. The two are separate because a line can be a mere hint.
    struct TCase {
        const char* name;
        std::vector<std::pair<QString, QString>> fields;
        bool passes;
        QStringList keys;
    };
    const QString none;
    // A missing reply-to address is listed but does not stop the mail. Port 0 counts as not set,
    // while \"abc\" is not listed and gives the default port. The check of the port after the loop
    // reads the settings of the last case, so that case has to stay last.
    const TCase cases[] = {
        {"nothing set",
         {{mailfields::kServer, none}, {mailfields::kPort, QStringLiteral("0")}, {mailfields::kUser, none},
          {mailfields::kFromAddr, none}, {mailfields::kFromName, none}, {mailfields::kReplyTo, none}},
         false,
         {QStringLiteral("SMTP server"), QStringLiteral("SMTP port"), QStringLiteral("SMTP username"),
          QStringLiteral("sender address"), QStringLiteral("sender name"), QStringLiteral("Reply-To")}},
        {"no user name", {{mailfields::kUser, QStringLiteral("  ")}}, false, {QStringLiteral("SMTP username")}},
        {"no reply-to address", {{mailfields::kReplyTo, none}}, true, {QStringLiteral("Reply-To")}},
        {"port not a number", {{mailfields::kPort, QStringLiteral("abc")}}, true, {}},
    };
    for (const TCase& c : cases) {
        // Restores complete settings before each case takes some away. No server is needed on port
        // 25, as the settings are only checked and nothing is sent.
        Configure(25);
        for (const auto& [field, value] : c.fields)
            Set(field, value);
        QString message;
        EXPECT_EQ(GetMailConfig().CheckConfig(message), c.passes) << c.name;
        // One line for each setting that is missing. The count is asserted first, since the loop
        // below uses the same index for both lists.
        const QStringList lines = message.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), c.keys.size()) << c.name << ": " << message.toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].contains(c.keys[i])) << c.name << ": " << lines[i].toStdString();
    }
    EXPECT_EQ(GetMailConfig().FSMTPPort, TMailConfig::kDefaultPort);

    // The same check as a sender meets it: two missing settings give one message, whose first
    // argument holds the whole list.
    Configure(25);
    Set(mailfields::kServer, QString());
    Set(mailfields::kFromName, QString());
    const TMailSendResult result = SendTemplateMail(
        *AddGuest(QStringLiteral("Ann"), QStringLiteral("Lee"), QStringLiteral("ann@guests.test")), &Template);
    EXPECT_FALSE(result.Sent);
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("MAIL_CONFIG_ERROR"));
    const QString listed = Prompts.Asked[0].args.value(0).toString();
    EXPECT_TRUE(listed.contains(QStringLiteral("SMTP server")) && listed.contains(QStringLiteral("sender name")))
        << listed.toStdString();
    // This guest has no address and the settings are still incomplete, yet the count of messages
    // stays 1: a missing template ends the call before either is said.
    EXPECT_EQ(SendTemplateMail(*AddGuest(QStringLiteral("A"), QStringLiteral("B"), QString()), nullptr).Sent, false);
    EXPECT_EQ(Prompts.Asked.size(), 1); // no template: nothing happens
}

TEST(MailHeaders, AddressesAndHeaderTextsAreEncodedSafely) {
    struct TAddressCase {
        const char* text;
        bool valid;
        QStringList addresses;
    };
    // Commas and semicolons both separate, a separator at the end is allowed, and a comma inside a
    // quoted name does not split it. Letters beyond ASCII are refused before the @ but accepted in
    // the domain, which is returned as written. An empty text is a valid list without addresses.
    const TAddressCase addresses[] = {
        {"a@x.test, b@y.test", true, {QStringLiteral("a@x.test"), QStringLiteral("b@y.test")}},
        {"Ann Lee <ann@x.test>; \"Lee, Bo\" <bo@x.test>,", true, {QStringLiteral("ann@x.test"), QStringLiteral("bo@x.test")}},
        {"jörg@müller.test", false, {}},
        {"joerg@müller.test", true, {QStringLiteral("joerg@müller.test")}},
        {"a@x.test\nBcc: evil@bad.test", false, {}},
        {"<a@x.test> trailing", false, {}},
        {"a@@x.test", false, {}},
        {"", true, {}},
    };
    for (const TAddressCase& c : addresses) {
        std::vector<TMailAddress> parsed;
        EXPECT_EQ(ParseMailAddressList(QString::fromUtf8(c.text), parsed), c.valid) << c.text;
        // For a refused list only the refusal is checked, not what may have been parsed up to the
        // bad entry.
        if (!c.valid) continue;
        QStringList got;
        for (const TMailAddress& a : parsed)
            got.append(a.Address);
        EXPECT_EQ(got, c.addresses) << c.text;
    }

    EXPECT_EQ(EncodeMailHeaderText(QStringLiteral("Your ticket")), QByteArray("Your ticket"));
    EXPECT_EQ(EncodeMailHeaderText(QStringLiteral("a\r\nBcc: x")), QByteArray("a Bcc: x"));
    // 40 times ü is 80 bytes in UTF-8, the emoji has 4, and the blank with Jörg 6: 90 bytes, or
    // 120 characters in Base64. That does not fit in one line, so the text must be split, and a
    // cut at a fixed number of bytes could fall inside a character.
    const QString long_ = QString(40, QChar(0x00FC)) + QStringLiteral("😀 Jörg");
    const QByteArray encoded = EncodeMailHeaderText(long_);
    QString decoded;
    for (const QByteArray& line : encoded.split('\n')) {
        const QByteArray word = line.trimmed();
        // 78 less the 9 of the header's name leaves 69, and the frame of the encoded word takes 12
        // of them. Of the 57 left Base64 can use 56, which is 42 bytes, so the 90 bytes need at
        // least three lines.
        EXPECT_LE(word.size() + 9, 78) << word.constData(); // "Subject: " before the first
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.constData();
        // Cuts off the 10 characters of the opening mark and the 2 of the closing one.
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        // Half a character decodes to a replacement character, which gives other bytes when
        // encoded again, so the comparison fails for a word that begins or ends inside one.
        EXPECT_EQ(QString::fromUtf8(bytes).toUtf8(), bytes) << "a character was split";
        decoded += QString::fromUtf8(bytes);
    }
    // The words are joined without the blanks between them, as a mail reader does: the folding
    // between two encoded words is not part of the text.
    EXPECT_EQ(decoded, long_);
    EXPECT_EQ(FormatMailAddress({QStringLiteral("Ann Lee"), QStringLiteral("ann@x.test")}), QByteArray("Ann Lee <ann@x.test>"));
    // The comma calls for quotes around the name, and the quotes within it then need a backslash
    // each.
    EXPECT_EQ(FormatMailAddress({QStringLiteral("Lee, \"Bo\""), QStringLiteral("bo@x.test")}),
              QByteArray("\"Lee, \\\"Bo\\\"\" <bo@x.test>"));
    // The zone is given as 3600 seconds east of UTC, which becomes +0100. Day and hour keep their
    // leading zeros.
    EXPECT_EQ(MailDateText(QDateTime(QDate(2026, 3, 1), QTime(9, 5, 7), QTimeZone(3600))),
              QByteArray("Sun, 01 Mar 2026 09:05:07 +0100"));
}

TEST(MailHeaders, TheTlsModeAndThePortRange) {
    // An empty mode and AUTO go by the port: 465 means TLS from the first byte, 587 and 25 do not.
    // A mode that is set wins over the port, so ssl on 587 is implicit and STARTTLS on 465 is not.
    // Upper and lower case make no difference.
    struct TCase {
        const char* mode;
        int port;
        bool implicit;
    };
    for (const TCase& c : {TCase{"", 465, true}, TCase{"AUTO", 587, false}, TCase{"auto", 25, false},
                           TCase{"ssl", 587, true}, TCase{"STARTTLS", 465, false}, TCase{"nonsense", 25, false}}) {
        TMailConfig config;
        config.FTLSMode = MailTLSModeFromText(QLatin1String(c.mode));
        config.FSMTPPort = c.port;
        EXPECT_EQ(config.ImplicitTLS(), c.implicit) << c.mode << " " << c.port;
    }
    // 70000 is beyond the highest port. Sender and receiver are filled in so that the port is what
    // the reason is about.
    TSSLEmail email(QStringLiteral("127.0.0.1"), QString(), QString(), 70000);
    email.edSenderEmail = QStringLiteral("a@x.test");
    email.edToEmail = QStringLiteral("b@x.test");
    const TMailSendResult result = email.SendHtmlMail(QString(), QString(), {});
    EXPECT_FALSE(result.Sent);
    EXPECT_TRUE(result.Reason.contains(QStringLiteral("65535"))) << result.Reason.toStdString();
}

// ---- the mail web API ------------------------------------------------------------------------

TEST_F(MailSending, TheWebApiJobPostsTheMessageInItsOrder) {
    TMailApiTestServer api(SourceDir(), Work.filePath(QStringLiteral("api.jsonl")));
    ASSERT_TRUE(api.Running());
    // The picture is saved in images/mail below Work, the folder the fixture has set as the
    // program's, and the folder must be made first because Work starts out empty.
    QImage logo(4, 2, QImage::Format_RGB32);
    logo.fill(Qt::blue);
    QDir(Work.path()).mkpath(QStringLiteral("images/mail"));
    ASSERT_TRUE(logo.save(Work.filePath(QStringLiteral("images/mail/logo.png"))));
    TMailTemplate t;
    // The channel sends the same SendTemplateMail call to the web API instead of SMTP. The HTML
    // and text templates stay empty: the job names a template by its number and brings the values
    // for it.
    t.FChannel = mcMailJet;
    t.FTemplateID = 4711;
    t.SetTemplates(QString(), QString(), QStringLiteral("{{guestid}}"), QStringLiteral("Ticket {{firstname}}"));
    t.AddImage(QStringLiteral("logo.png"), QStringLiteral("logo.png"), false, false);
    t.AddImage(QStringLiteral("qr.png"), QString(), true, true);
    // Each mapping gives the name of a variable in the job and the key its value comes from. They
    // cover a filled value, one that is empty because the guest has no table, a key that does not
    // exist, and a value that contains a placeholder itself.
    t.AddMapping(QStringLiteral("Vorname"), QStringLiteral("firstname"));
    t.AddMapping(QStringLiteral("Tisch"), QStringLiteral("tableid"));
    t.AddMapping(QStringLiteral("Fehlt"), QStringLiteral("no_such_key"));
    t.AddMapping(QStringLiteral("Hinweis"), QStringLiteral("warntext"));
    TQV_Guest* guest = AddGuest(QStringLiteral("Zoë"), QStringLiteral("Ng"), QStringLiteral("zoe@guests.test"));

    // Without the service's address and key pair nothing is posted.
    Configure(25);
    // The SMTP settings are complete at this point, so the message shows that this channel checks
    // for its own.
    TMailSendResult result = SendTemplateMail(*guest, &t);
    EXPECT_FALSE(result.Sent);
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("MAIL_CONFIG_ERROR"));
    EXPECT_TRUE(api.Requests().isEmpty());

    Set(mailfields::kWebApiURL, api.URL());
    ASSERT_TRUE(StoreMailSecret(mailfields::kWebApiKey, QStringLiteral("0123456789abcdef0123456789abcdef")));
    ASSERT_TRUE(StoreMailSecret(mailfields::kWebApiSecret, QStringLiteral("fedcba9876543210fedcba9876543210")));
    // Set has dropped the cached settings already, but the key pair was stored after that, so they
    // are dropped once more.
    ReleaseMailConfig();
    result = SendTemplateMail(*guest, &t);
    ASSERT_TRUE(result.Sent) << result.Reason.toStdString();
    const QJsonArray requests = api.Requests();
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(request.value(QStringLiteral("path")).toString(), QStringLiteral("/v3.1/send"));
    const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
    // Basic authentication: key and secret joined by a colon, then encoded in Base64.
    EXPECT_EQ(headers.value(QStringLiteral("Authorization")).toString(),
              QStringLiteral("Basic ") + QString::fromLatin1(QByteArray("0123456789abcdef0123456789abcdef:"
                                                                        "fedcba9876543210fedcba9876543210").toBase64()));
    EXPECT_EQ(headers.value(QStringLiteral("Content-Type")).toString(), QStringLiteral("application/json"));
    EXPECT_EQ(headers.value(QStringLiteral("User-Agent")).toString(), QStringLiteral("Quorvel RESTClient/1.0"));
    // The user's name and the session are headers for the program's own server and must not go out
    // to the mail service.
    for (const QString& h : headers.keys())
        EXPECT_FALSE(h.compare(QLatin1String("REMOTE_USER"), Qt::CaseInsensitive) == 0 ||
                     h.compare(QLatin1String("QV_SESSIONID"), Qt::CaseInsensitive) == 0)
            << h.toStdString();
    // The test server records the order of the keys apart from the body, because QJsonObject sorts
    // its keys and the order sent could not be read from it.
    EXPECT_EQ(Texts(request.value(QStringLiteral("body_order"))), QStringList{QStringLiteral("Messages")});
    ASSERT_EQ(request.value(QStringLiteral("message_orders")).toArray().size(), 1);
    EXPECT_EQ(Texts(request.value(QStringLiteral("message_orders")).toArray()[0]),
              (QStringList{QStringLiteral("Subject"), QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("ReplyTo"),
                           QStringLiteral("TemplateID"), QStringLiteral("InlinedAttachments"),
                           QStringLiteral("Attachments"), QStringLiteral("Variables")}));

    // Parsed again only for the values; the order was checked above.
    const QJsonObject message = QJsonDocument::fromJson(request.value(QStringLiteral("body")).toString().toUtf8())
                                    .object()
                                    .value(QStringLiteral("Messages"))
                                    .toArray()[0]
                                    .toObject();
    EXPECT_EQ(message.value(QStringLiteral("Subject")).toString(), QStringLiteral("Ticket Zoë"));
    EXPECT_EQ(message.value(QStringLiteral("From")).toObject(),
              (QJsonObject{{QStringLiteral("Email"), QStringLiteral("events@planner.test")},
                           {QStringLiteral("Name"), QStringLiteral("Büro Müller, Events")}}));
    // Only the address is sent for the receiver, without the guest's name, and the reply-to
    // address below has no name either. The comparison of whole objects would show an added one.
    EXPECT_EQ(message.value(QStringLiteral("To")).toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("Email"), QStringLiteral("zoe@guests.test")}}}));
    EXPECT_EQ(message.value(QStringLiteral("ReplyTo")).toObject(),
              (QJsonObject{{QStringLiteral("Email"), QStringLiteral("answers@planner.test")}}));
    EXPECT_EQ(message.value(QStringLiteral("TemplateID")).toInt(), 4711);
    // The file picture that is not attached still travels inlined.
    const QJsonArray inlined = message.value(QStringLiteral("InlinedAttachments")).toArray();
    // Both pictures, in the order they were added to the template.
    ASSERT_EQ(inlined.size(), 2);
    EXPECT_EQ(inlined[0].toObject().value(QStringLiteral("Filename")).toString(), QStringLiteral("logo.png"));
    EXPECT_EQ(inlined[1].toObject().value(QStringLiteral("ContentID")).toString(), QStringLiteral("qr.png"));
    const QImage qr = QImage::fromData(
        QByteArray::fromBase64(inlined[1].toObject().value(QStringLiteral("Base64Content")).toString().toLatin1()));
    EXPECT_EQ(qr.size(), QSize(305, 305));
    const QJsonArray attached = message.value(QStringLiteral("Attachments")).toArray();
    // Only the generated picture is attached as well, so it travels twice: once inlined and once
    // here.
    ASSERT_EQ(attached.size(), 1);
    EXPECT_EQ(attached[0].toObject().keys().size(), 3);
    const QJsonObject variables = message.value(QStringLiteral("Variables")).toObject();
    EXPECT_EQ(variables.value(QStringLiteral("Vorname")).toString(), QStringLiteral("Zoë"));
    EXPECT_EQ(variables.value(QStringLiteral("Tisch")).toString(), QString()); // not seated
    // Asked for separately because a missing variable would also read as an empty text: the
    // unknown key must be sent, with an empty value.
    EXPECT_TRUE(variables.contains(QStringLiteral("Fehlt")));
    EXPECT_EQ(variables.value(QStringLiteral("Fehlt")).toString(), QString());
    // The placeholder inside the value goes out as it stands; it is not filled in a second time.
    EXPECT_TRUE(variables.value(QStringLiteral("Hinweis")).toString().contains(QStringLiteral("{{ticket_mailtimestamp}}")));

    // The service's refusal comes back as the reason.
    TMailApiTestServer refusing(SourceDir(), Work.filePath(QStringLiteral("api500.jsonl")), 500);
    // Only the address changes; the key pair and the other settings stay, so the failure can come
    // from the status 500 alone.
    Set(mailfields::kWebApiURL, refusing.URL());
    result = SendTemplateMail(*guest, &t);
    EXPECT_FALSE(result.Sent);
    EXPECT_TRUE(result.Reason.startsWith(QStringLiteral("500"))) << result.Reason.toStdString();
}

// Stop while the mail server answers a mail that went out whole: its answer decides, so a mail
// the server took is sent and one it refused is not (and no "stopped"); a server that never
// answers leaves the mail unconfirmed, said so. The answers are held until the Stop was given
// from the sender's event loop, which turns while the mail is under way.
TEST_F(MailSending, AStopWhileTheServerAnswersTheMailWaitsForTheAnswer) {
    TSmtpTestServer::TOptions options;
    // Matches the three cases below, each of which sends one mail whose answer is held.
    options.hold = 3;
    const auto server = StartServer(options);
    Configure(server->Port());
    struct TCase {
        // The reason of the delivered mail is empty, and an empty text is contained in any other,
        // so for that case the check of the reason says nothing and Sent decides.
        const char* answer; // "close": the connection ends without an answer
        bool sent;
        const char* reason;
    };
    const TCase cases[] = {{"250 OK", true, ""},
                           {"554 5.7.1 Refused", false, "(554 5.7.1 Refused)"},
                           {"close", false, "the server did not confirm the mail; it may have arrived all the same"}};
    // The handler is set once but serves all cases, so it reaches the current one through these
    // two pointers. Both have to be set before each mail, as the control lives only for one round
    // of the loop.
    const TCase* current = nullptr;
    TMailSendControl* control = nullptr;
    // The order is the point of the test: Stop is set first and the answer released after it, so
    // the sender has been told to stop by the time the answer arrives.
    server->OnHeld([&](int) {
        control->Stop.store(true);
        server->Answer(current->answer);
    });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.answer);
        current = &c;
        TMailSendControl stop;
        control = &stop;
        // Uses the sender directly, without template or stored settings, so the CA file has to be
        // given here for the server's certificate to be accepted.
        TSSLEmail email(QStringLiteral("127.0.0.1"), QStringLiteral("s3cret"), QStringLiteral("planner"), server->Port());
        email.edSenderEmail = QStringLiteral("events@planner.test");
        email.edToEmail = QStringLiteral("ann@guests.test");
        email.edSubject = QStringLiteral("Ticket");
        email.edCAFile = QDir(Certs->path()).filePath(QStringLiteral("ca.pem"));
        email.edControl = &stop;
        const TMailSendResult result = email.SendHtmlMail(QStringLiteral("Hello"), QStringLiteral("<p>Hello</p>"), {});
        // Proves that the handler ran during the send. Without it a sender that blocks its event
        // loop could seem to pass without a Stop ever being given.
        EXPECT_TRUE(stop.Stop.load());
        EXPECT_EQ(result.Sent, c.sent) << result.Reason.toStdString();
        EXPECT_FALSE(result.Stopped);
        EXPECT_TRUE(result.Reason.contains(QLatin1String(c.reason))) << result.Reason.toStdString();
        // The goodbye cut short by the Stop is no reason.
        EXPECT_FALSE(result.Reason.contains(QLatin1String("aborted"), Qt::CaseInsensitive)) << result.Reason.toStdString();
    }
    // Of the three mails only the one answered with 250 is recorded as taken.
    EXPECT_EQ(server->Events(QStringLiteral("mail")).size(), 1);

    // Stopped before it began: nothing goes out, and it says it was stopped.
    TMailSendControl stopped;
    stopped.Stop.store(true);
    const TMailSendResult result = SendTemplateMail(*AddGuest(QStringLiteral("Bo"), QStringLiteral("Lee"), QStringLiteral("bo@guests.test")),
                                                    &Template, &stopped);
    EXPECT_FALSE(result.Sent);
    EXPECT_TRUE(result.Stopped);
}

// The same through the mail web API: Stop while the service answers a job that went out waits
// for the answer (success: sent; an error status, or a message the service answers with an
// error, not sent); a job stopped before it began is not posted.
TEST_F(MailSending, AStopWhileTheWebApiAnswersTheJobWaitsForTheAnswer) {
    // The last two arguments are the status to answer with and the number of answers held back,
    // one for each case below.
    TMailApiTestServer api(SourceDir(), Work.filePath(QStringLiteral("api.jsonl")), 200, 3);
    ASSERT_TRUE(api.Running());
    TMailTemplate t;
    t.FChannel = mcMailJet;
    t.FTemplateID = 4711;
    t.SetTemplates(QString(), QString(), QStringLiteral("{{guestid}}"), QStringLiteral("Ticket {{firstname}}"));
    TQV_Guest* guest = AddGuest(QStringLiteral("Zoë"), QStringLiteral("Ng"), QStringLiteral("zoe@guests.test"));
    Configure(25);
    Set(mailfields::kWebApiURL, api.URL());
    ASSERT_TRUE(StoreMailSecret(mailfields::kWebApiKey, QStringLiteral("0123456789abcdef0123456789abcdef")));
    ASSERT_TRUE(StoreMailSecret(mailfields::kWebApiSecret, QStringLiteral("fedcba9876543210fedcba9876543210")));
    ReleaseMailConfig();

    // The third answer has a status of success but reports an error for the message, so a sender
    // that looks at the status alone would take the mail for sent.
    const std::pair<const char*, bool> cases[] = {{"200", true}, {"500", false}, {"200 error", false}};
    const std::pair<const char*, bool>* current = nullptr;
    TMailSendControl* control = nullptr;
    // Stop before the answer, as with SMTP above, so the answer meets a sender already told to
    // stop.
    api.OnHeld([&](int) {
        control->Stop.store(true);
        api.Answer(current->first);
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        current = &c;
        TMailSendControl stop;
        control = &stop;
        const TMailSendResult result = SendTemplateMail(*guest, &t, &stop);
        EXPECT_TRUE(stop.Stop.load()) << "the event loop stood still while the job was under way";
        EXPECT_EQ(result.Sent, c.second) << result.Reason.toStdString();
        EXPECT_FALSE(result.Stopped);
    }
    // The refused jobs count too: all three had gone out when Stop came. The same number after the
    // last job shows that it was not posted.
    EXPECT_EQ(api.Requests().size(), 3);

    TMailSendControl stopped;
    stopped.Stop.store(true);
    const TMailSendResult result = SendTemplateMail(*guest, &t, &stopped);
    EXPECT_FALSE(result.Sent);
    EXPECT_TRUE(result.Stopped);
    EXPECT_EQ(api.Requests().size(), 3);
}

} // namespace
