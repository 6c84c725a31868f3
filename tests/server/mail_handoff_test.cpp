// Mails handed to the mail client: address lists, the arguments xdg-email gets (a stand-in on
// PATH records them), attachments packed into archives, and mailto links.

#include "common/test_support.h"
#include "server/mail_handoff.h"

#include <QDir>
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
    MailClient() {
        FOldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(Bin.path()) + ':' + FOldPath);
    }
    ~MailClient() override { qputenv("PATH", FOldPath); }
    // A stand-in for xdg-email that writes each argument on a line and ends with the code.
    void FakeClient(int exitCode) {
        const QString script = Bin.filePath(QStringLiteral("xdg-email"));
        WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                              QFile::encodeName(Args()) + "\"\nexit " + QByteArray::number(exitCode) + "\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QString Args() const { return Bin.filePath(QStringLiteral("args.txt")); }
    QStringList RecordedArgs() const {
        return QString::fromUtf8(ReadAll(Args())).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir Bin;
    QTemporaryDir Files;
    QByteArray FOldPath;
};

TEST_F(MailClient, TheComposeWindowGetsRecipientsSubjectBodyAndFiles) {
    FakeClient(0);
    const QString pdf = Files.filePath(QStringLiteral("r123.pdf"));
    WriteFile(pdf, "%PDF-1.4");
    TMailAttachments files = NewMailAttachments();
    files.append({pdf, QStringLiteral("Seating list.pdf"), QString(), QString()});
    EXPECT_EQ(SendMailWithAttachments(QStringLiteral("Anna <anna@example.org>; bob@example.org"),
                                      QStringLiteral("cc@example.org"), QStringLiteral("Plan"), {}, 0,
                                      false, nullptr, files, QStringLiteral("See attached")),
              1);
    const QStringList args = RecordedArgs();
    ASSERT_EQ(args.size(), 10) << args.join(u'|').toStdString();
    EXPECT_EQ(args.mid(0, 6), (QStringList{"--subject", "Plan", "--cc", "cc@example.org", "--body", "See attached"}));
    EXPECT_EQ(args[6], QStringLiteral("--attach"));
    // Attached under the name to send it as.
    EXPECT_TRUE(args[7].endsWith(QStringLiteral("Seating list.pdf"))) << args[7].toStdString();
    EXPECT_EQ(ReadAll(args[7]), QByteArray("%PDF-1.4"));
    EXPECT_EQ(args.mid(8), (QStringList{"anna@example.org", "bob@example.org"}));

    FakeClient(3);
    EXPECT_EQ(SendMailWithAttachments({}, {}, {}, {}, 0, true, nullptr, files, {}), 0);
}

TEST_F(MailClient, FilesOfOneArchiveNameArePackedTogether) {
    FakeClient(0);
    TMailAttachments files;
    for (const char* name : {"a.txt", "b.txt"}) {
        const QString path = Files.filePath(QLatin1String(name));
        WriteFile(path, name);
        files.append({path, QStringLiteral("in/") + QLatin1String(name), QStringLiteral("both.zip"), QString()});
    }
    files.append({Files.filePath(QStringLiteral("missing.txt")), QStringLiteral("m.txt"), QStringLiteral("bad.zip"), QString()});
    ASSERT_EQ(SendMailWithAttachments({}, {}, {}, {}, 0, false, nullptr, files, {}), 1);
    const QStringList args = RecordedArgs();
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
