// A report sent as PDF through the mail client that does not take it: the planner is told why
// (and the log says it), from Reports > Send as PDF and from the report page's own button, in
// English and in German; a mail client that keeps xdg-email running while the planner writes the
// mail leaves the window answering. The mail client is a stand-in xdg-email on PATH that ends as
// told.

#include "common/planner_session.h"
#include "common/stand_in_mail_client.h"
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
    void TearDown() override { SetLanguage(QStringLiteral("EN")); }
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

    test::TStandInMailClient FClient;
};

TEST_F(ReportMail, AMailClientThatDoesNotTakeTheReportIsSaid) {
    TPlannerSession s;
    ASSERT_TRUE(test::NewReport(s, QStringLiteral("Seating"), QStringLiteral("Guests by table")));
    const QString notSetUp = QStringLiteral("The report was not handed to the mail client as a PDF.\n"
                                            "No mail client is set up on this computer: xdg-email found none to hand the mail to.");
    const QString failed = QStringLiteral("The report was not handed to the mail client as a PDF.\n"
                                          "The mail client did not take the mail: xdg-email ended with status 4.");
    QString text;

    // xdg-email's status 3: no mail client is set up.
    FClient.EndsWith(3);
    s.OnMessage(QStringLiteral("OK"), &text);
    ASSERT_TRUE(s.Menu({"Reports", "Send as PDF", "Seating"}));
    EXPECT_EQ(text, notSetUp);
    EXPECT_TRUE(s.Form().LogConsole()->Lines().join(u'\n').contains(QStringLiteral("No mail client is set up on this computer")));

    // Another failure, from the report page's button; the message for review.
    FClient.EndsWith(4);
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
    FClient.EndsWith(0);
    ASSERT_TRUE(s.Menu({"Reports", "Send as PDF", "Seating"}));
    ASSERT_TRUE(FClient.Ended());

    // In German.
    FClient.EndsWith(3);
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

// Some mail clients keep xdg-email running while the planner writes the mail. The window goes on
// answering meanwhile (a click through the File menu saves the event), nothing is said while the
// mail client runs nor when it ends well, and the report it attached stays readable. A failure
// it reports when it ends, after the planner went on, is said then. Closing the program while a
// mail client still runs stops neither it nor takes its attachment away.
TEST_F(ReportMail, AMailClientThatKeepsXdgEmailRunningLeavesTheWindowAnswering) {
    auto s = std::make_unique<TPlannerSession>();
    ASSERT_TRUE(test::NewReport(*s, QStringLiteral("Seating"), QStringLiteral("Guests by table")));

    FClient.EndsWith(0, true);
    ClickPageButton(*s, QStringLiteral("Send the report as a PDF file by e-mail"));
    QStringList args = FClient.Args();
    ASSERT_EQ(args.size(), 2) << args.join(u'|').toStdString();
    EXPECT_TRUE(FClient.Running());
    const QString saved = s->UserDir() + QStringLiteral("/while mailing.qve");
    s->OnFileDialog(saved);
    ASSERT_TRUE(s->Menu({"File", "Save Event As..."}));
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_TRUE(FClient.Running());
    EXPECT_TRUE(test::ReadAll(args[1]).startsWith("%PDF"));
    FClient.Release();
    ASSERT_TRUE(FClient.Ended());
    TPlannerSession::Settle();
    EXPECT_TRUE(test::ReadAll(args[1]).startsWith("%PDF"));
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'|').toStdString();

    // A failure when the mail client ends, after the planner went on.
    FClient.EndsWith(4, true);
    ASSERT_TRUE(s->Menu({"Reports", "Send as PDF", "Seating"}));
    ASSERT_EQ(FClient.Args().size(), 2);
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'|').toStdString();
    QString text;
    s->OnMessage(QStringLiteral("OK"), &text);
    FClient.Release();
    ASSERT_TRUE(s->AllDialogsAnswered());
    EXPECT_EQ(text, QStringLiteral("The report was not handed to the mail client as a PDF.\n"
                                   "The mail client did not take the mail: xdg-email ended with status 4."));

    // The program closed while the mail client runs.
    FClient.EndsWith(0, true);
    ASSERT_TRUE(s->Menu({"Reports", "Send as PDF", "Seating"}));
    args = FClient.Args();
    ASSERT_EQ(args.size(), 2);
    s->Restart();
    EXPECT_TRUE(FClient.Running());
    EXPECT_TRUE(test::ReadAll(args[1]).startsWith("%PDF"));
    FClient.Release();
    ASSERT_TRUE(FClient.Ended());
    TPlannerSession::Settle();
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'|').toStdString();
}

} // namespace
} // namespace qv
