// A report sent as PDF through the mail client that does not take it: the planner is told why
// (and the log says it), from Reports > Send as PDF and from the report page's own button, in
// English and in German. The mail client is a stand-in xdg-email on PATH that ends as told.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "dialogs/log_console.h"
#include "new_report.h"

#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

class ReportMail : public ::testing::Test {
protected:
    void SetUp() override {
        FOldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(FBin.path()) + ':' + FOldPath);
    }
    void TearDown() override {
        qputenv("PATH", FOldPath);
        SetLanguage(QStringLiteral("EN"));
    }
    // The stand-in mail client: it ends with the status.
    void MailClient(int status) {
        const QString script = FBin.filePath(QStringLiteral("xdg-email"));
        test::WriteFile(script, "#!/bin/sh\nexit " + QByteArray::number(status) + "\n");
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Clicks the report page's toolbar button with that tip.
    static void ClickPageButton(TPlannerSession& s, const QString& tip) {
        QWidget* page = s.Form().PageControl()->currentWidget();
        ASSERT_NE(page, nullptr);
        for (QToolButton* b : page->findChildren<QToolButton*>())
            if (b->isVisible() && b->toolTip().startsWith(tip)) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "the report page has no button " << tip.toStdString();
    }

    QTemporaryDir FBin;
    QByteArray FOldPath;
};

TEST_F(ReportMail, AMailClientThatDoesNotTakeTheReportIsSaid) {
    TPlannerSession s;
    ASSERT_TRUE(test::NewReport(s, QStringLiteral("Seating"), QStringLiteral("Guests by table")));
    const QString notSetUp = QStringLiteral("The report was not handed to the mail client as a PDF.\n"
                                            "No mail client is set up on this computer: xdg-email found none to hand the mail to");
    const QString failed = QStringLiteral("The report was not handed to the mail client as a PDF.\n"
                                          "The mail client did not take the mail: xdg-email ended with status 4");
    QString text;

    // xdg-email's status 3: no mail client is set up.
    MailClient(3);
    s.OnMessage(QStringLiteral("OK"), &text);
    ASSERT_TRUE(s.Menu({"Reports", "Send as PDF", "Seating"}));
    EXPECT_EQ(text, notSetUp);
    EXPECT_TRUE(s.Form().LogConsole()->Lines().join(u'\n').contains(QStringLiteral("No mail client is set up on this computer")));

    // Another failure, from the report page's button; the message for review.
    MailClient(4);
    text.clear();
    s.OnDialog(QStringLiteral("MessageForm"), [&text](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) text = label->text();
        TPlannerSession::Picture(d, QStringLiteral("report_mail_failed_EN.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ClickPageButton(s, QStringLiteral("Send the report as a PDF file by e-mail"));
    ASSERT_TRUE(s.AllDialogsAnswered());
    EXPECT_EQ(text, failed);

    // A mail client that takes it: nothing to say.
    MailClient(0);
    ASSERT_TRUE(s.Menu({"Reports", "Send as PDF", "Seating"}));

    // In German.
    MailClient(3);
    ASSERT_TRUE(s.Menu({"Options", "Language", "German"}));
    text.clear();
    s.OnDialog(QStringLiteral("MessageForm"), [&text](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) text = label->text();
        TPlannerSession::Picture(d, QStringLiteral("report_mail_failed_DE.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(s.Menu({"Berichte", "Als PDF senden", "Seating"}));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Der Bericht wurde nicht als PDF an das Mailprogramm übergeben."))) << text.toStdString();
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
