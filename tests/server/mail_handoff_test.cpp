// Mails handed to the mail client: address lists, the arguments xdg-email gets (a stand-in on
// PATH records them), attachments packed into archives, a hand-off that does not wait for
// xdg-email, and mailto links.

#include "common/stand_in_mail_client.h"
#include "common/test_support.h"
#include "foundation/localization.h"
#include "server/mail_handoff.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

using namespace qv;
using namespace qv::test;

namespace {

TEST(MailHandoff, AddressListsGiveNamesAndAddresses) {
    const QList<TMailRecipient> r =
        ParseMailAddresses(QStringLiteral(" Anna Berg <anna@example.org> trailing; bob@example.org ,"));
    ASSERT_EQ(r.size(), 3);
    EXPECT_EQ(r[0].Name, QStringLiteral("Anna Berg "));
    EXPECT_EQ(r[0].Address, QStringLiteral("anna@example.org"));
    EXPECT_EQ(r[1].Name, QStringLiteral("bob@example.org"));
    EXPECT_EQ(r[1].Address, QStringLiteral("bob@example.org"));
    EXPECT_TRUE(r[2].Address.isEmpty());
    EXPECT_TRUE(ParseMailAddresses(QStringLiteral("  ")).isEmpty());
}

TEST(MailHandoff, MailtoLinksEscapeOnlyTheirSpecialCharacters) {
    EXPECT_EQ(MailtoLink(QStringLiteral("a@b.org"), QStringLiteral("Tisch & Platz? Ja"),
                         QStringLiteral("Grüße\r\n100% \"#+<>")),
              QByteArray("mailto:a@b.org?subject=Tisch%20%26%20Platz%3F%20Ja&body=Gr\xC3\xBC\xC3\x9F""e"
                         "%0D%0A100%25%20%22%23%2B%3C%3E"));
}

class MailClient : public ::testing::Test {
protected:
    // The program's English texts, for the failures said.
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        SetLanguage(QStringLiteral("EN"));
    }
    void TearDown() override {
        if (FOldProgramDir.isNull()) qunsetenv("QUORVEL_PROGRAM_DIR");
        else qputenv("QUORVEL_PROGRAM_DIR", FOldProgramDir);
        SetLanguage(QStringLiteral("EN"));
    }
    const QByteArray FOldProgramDir = qgetenv("QUORVEL_PROGRAM_DIR");
    TStandInMailClient Client;
    QTemporaryDir Files;
};

TEST_F(MailClient, TheComposeWindowGetsRecipientsSubjectBodyAndFiles) {
    Client.EndsWith(0);
    const QString pdf = Files.filePath(QStringLiteral("r123.pdf"));
    WriteFile(pdf, "%PDF-1.4");
    TMailAttachments files = NewMailAttachments();
    files.append({pdf, QStringLiteral("Seating list.pdf"), QString(), QString()});
    files.append({pdf, QStringLiteral("Seating list.pdf"), QString(), QString()});
    EXPECT_EQ(SendMailWithAttachments(QStringLiteral("Anna <anna@example.org>; bob@example.org"),
                                      QStringLiteral("cc@example.org"), QStringLiteral("Plan"), {}, 0,
                                      false, nullptr, files, QStringLiteral("See attached")),
              1);
    const QStringList args = Client.Args();
    ASSERT_EQ(args.size(), 12) << args.join(u'|').toStdString();
    EXPECT_EQ(args.mid(0, 6), (QStringList{"--subject", "Plan", "--cc", "cc@example.org", "--body", "See attached"}));
    EXPECT_EQ(args[6], QStringLiteral("--attach"));
    EXPECT_EQ(args[8], QStringLiteral("--attach"));
    // Attached under the name to send it as, each file apart though both have one name.
    for (const QString& sent : {args[7], args[9]}) {
        EXPECT_EQ(QFileInfo(sent).fileName(), QStringLiteral("Seating list.pdf"));
        EXPECT_EQ(ReadAll(sent), QByteArray("%PDF-1.4"));
    }
    EXPECT_NE(args[7], args[9]);
    EXPECT_EQ(args.mid(10), (QStringList{"anna@example.org", "bob@example.org"}));
}

// The mail is handed over without waiting for xdg-email: one that stays running (a mail client
// that keeps it while the planner writes the mail) is no failure and keeps its attached files
// while it runs and after. A failure xdg-email reports when it ends is said then, through the
// caller's handler, and not once the caller is gone; a file that cannot be attached is said at
// once.
TEST_F(MailClient, XdgEmailIsNotWaitedForAndItsFailureIsSaidWhenItEnds) {
    const QString pdf = Files.filePath(QStringLiteral("report.pdf"));
    WriteFile(pdf, "%PDF-1.4");
    const TMailAttachments files{{pdf, QString(), QString(), QString()}};
    struct TCase {
        int status;
        bool held;
        bool callerGone;
        const char* said;
    };
    const TCase cases[] = {
        {0, true, false, ""},
        {4, true, false, "The mail client did not take the mail: xdg-email ended with status 4."},
        {3, false, false, "No mail client is set up on this computer: xdg-email found none to hand the mail to."},
        {4, true, true, ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.status);
        Client.EndsWith(c.status, c.held);
        auto caller = std::make_unique<QObject>();
        QStringList said;
        QString failure;
        ASSERT_EQ(SendMailWithAttachments({}, {}, {}, {}, 0, false, nullptr, files, {}, &failure, caller.get(),
                                          [&said](const QString& why) { said.append(why); }),
                  1)
            << failure.toStdString();
        const QStringList args = Client.Args();
        ASSERT_EQ(args.size(), 2) << args.join(u'|').toStdString();
        if (c.held) {
            EXPECT_TRUE(Client.Running());
            EXPECT_TRUE(said.isEmpty());
            EXPECT_EQ(ReadAll(args[1]), QByteArray("%PDF-1.4"));
            if (c.callerGone) caller.reset();
            Client.Release();
        }
        ASSERT_TRUE(Client.Ended());
        QCoreApplication::processEvents();
        EXPECT_EQ(said, c.said[0] ? QStringList{QString::fromUtf8(c.said)} : QStringList());
        EXPECT_EQ(ReadAll(args[1]), QByteArray("%PDF-1.4")) << "the mail client may still read it";
    }

    QString failure;
    const TMailAttachments missing{{Files.filePath(QStringLiteral("gone.pdf")), QString(), QString(), QString()}};
    EXPECT_EQ(SendMailWithAttachments({}, {}, {}, {}, 0, false, nullptr, missing, {}, &failure), 0);
    EXPECT_TRUE(failure.contains(QStringLiteral("gone.pdf"))) << failure.toStdString();
}

TEST_F(MailClient, FilesOfOneArchiveNameArePackedTogether) {
    Client.EndsWith(0);
    TMailAttachments files;
    for (const char* name : {"a.txt", "b.txt"}) {
        const QString path = Files.filePath(QLatin1String(name));
        WriteFile(path, name);
        files.append({path, QStringLiteral("in/") + QLatin1String(name), QStringLiteral("both.zip"), QString()});
    }
    files.append({Files.filePath(QStringLiteral("missing.txt")), QStringLiteral("m.txt"), QStringLiteral("bad.zip"), QString()});
    ASSERT_EQ(SendMailWithAttachments({}, {}, {}, {}, 0, false, nullptr, files, {}), 1);
    const QStringList args = Client.Args();
    // The archive whose file is missing is left out.
    ASSERT_EQ(args.size(), 2) << args.join(u'|').toStdString();
    EXPECT_TRUE(args[1].endsWith(QStringLiteral("both.zip")));
    int error = 0;
    zip_t* zip = zip_open(QFile::encodeName(args[1]).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(zip, nullptr);
    EXPECT_EQ(zip_get_num_entries(zip, 0), 2);
    EXPECT_GE(zip_name_locate(zip, "in/b.txt", 0), 0);
    zip_discard(zip);
}

} // namespace
