// The sign-in dialog, the connection failure prompt and the server event choice, with real
// input on the real widgets.

#include "common/test_support.h"
#include "dialogs/message_dialog.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "server/rest_persist.h"
#include "server/ui/server_dialogs.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qv {
namespace {

// Opens the server dialogs without blocking, drives them with simulated keys and clicks, and reads
// the outcome from their widgets and result methods. The sign-in and event choice tests check when
// OK becomes available and what the form returns. The last test goes through the prompts in both
// languages, checks that texts and arguments arrive, and saves a picture of each window. The
// program folder is set once for the suite, before any text is looked up, and the language goes
// back to English after each test.
class ServerDialogs : public ::testing::Test {
protected:
    static void SetUpTestSuite() { qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir())); }
    void TearDown() override { SetLanguage(QStringLiteral("EN")); }
};

TEST_F(ServerDialogs, SignInTakesTypedValues) {
    SetLanguage(QStringLiteral("EN"));
    // The three values are the user name, the password and the mark for saving; Values() returns
    // them in the same order.
    TAuthenticateForm form({QString(), QString(), QString()});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // No user name, no sign-in.
    EXPECT_FALSE(form.OkButton()->isEnabled());
    QTest::keyClicks(form.UserEdit(), QStringLiteral("anna"));
    EXPECT_TRUE(form.OkButton()->isEnabled());
    QTest::keyClicks(form.PasswordEdit(), QStringLiteral("s3cret"));
    EXPECT_EQ(form.PasswordEdit()->echoMode(), QLineEdit::Password);
    // Clicks 8 pixels from the left edge at half height, where the box itself is. The middle of a
    // wide check box may lie beyond its label, where a click does nothing.
    QTest::mouseClick(form.SaveBox(), Qt::LeftButton, {}, QPoint(8, form.SaveBox()->height() / 2));
    QTest::mouseClick(form.OkButton(), Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The "1" stands for the ticked box; an empty third value, as given to the next form, leaves
    // it unticked.
    EXPECT_EQ(form.Values(), (QStringList{QStringLiteral("anna"), QStringLiteral("s3cret"), QStringLiteral("1")}));

    // Offered values stand in the fields; Escape cancels.
    TAuthenticateForm again({QStringLiteral("ANNA"), QStringLiteral("pw"), QString()});
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_EQ(again.UserEdit()->text(), QStringLiteral("ANNA"));
    EXPECT_FALSE(again.SaveBox()->isChecked());
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_EQ(again.result(), QDialog::Rejected);
}

TEST_F(ServerDialogs, EventChoiceNeedsAChoice) {
    const QJsonArray events{
        QJsonObject{{QStringLiteral("Event_ID"), QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001")},
                    {QStringLiteral("EVT_TITLE"), QStringLiteral("Gala")},
                    {QStringLiteral("EVT_DATE"), QStringLiteral("/Date(1715970600000)/")}},
        // An event stored by an earlier version, under the names its event window used then.
        QJsonObject{{QStringLiteral("Event_ID"), QStringLiteral("aaaaaaaa-0000-0000-0000-000000000002")},
                    {QStringLiteral("EVENTNAME"), QStringLiteral("Wedding")},
                    {QStringLiteral("EVENTDATE"), QStringLiteral("2026-09-05")}}};
    TServerEventForm form(events, QString());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    // No event was given in advance, so nothing is chosen and there is nothing to accept.
    EXPECT_FALSE(form.OkButton()->isEnabled());
    ASSERT_EQ(form.List()->count(), 2);
    // The date counts milliseconds since 1970: 1715970600000 is 2024-05-17, 18:30 UTC, and only
    // the day is shown.
    EXPECT_EQ(form.List()->item(0)->text(), QStringLiteral("Gala (2024-05-17)"));
    EXPECT_EQ(form.List()->item(1)->text(), QStringLiteral("Wedding (2026-09-05)"));
    // The rectangle is in coordinates of the viewport, which is also the widget that takes the
    // list's mouse input, so the click goes there and not to the list.
    const QRect second = form.List()->visualItemRect(form.List()->item(1));
    QTest::mouseClick(form.List()->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_TRUE(form.OkButton()->isEnabled());
    EXPECT_EQ(form.SelectedEvent(), QStringLiteral("aaaaaaaa-0000-0000-0000-000000000002"));

    // A known event is chosen in advance.
    TServerEventForm preset(events, QStringLiteral("AAAAAAAA-0000-0000-0000-000000000001"));
    // The id was given in capitals and comes back as the list spells it, so the comparison must
    // ignore case.
    EXPECT_EQ(preset.SelectedEvent(), QStringLiteral("aaaaaaaa-0000-0000-0000-000000000001"));
}

TEST_F(ServerDialogs, ReviewPictures) {
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        TAuthenticateForm form({QStringLiteral("ANNA"), QString(), QString()});
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // A text that was not found would show up as its bare key, so the title and labels must
        // not contain one.
        EXPECT_NE(form.windowTitle(), QStringLiteral("AUTHENTICATE"));
        for (QLabel* label : form.findChildren<QLabel*>())
            EXPECT_FALSE(label->text().contains(QStringLiteral("QUERYRESULT"))) << lang;
        EXPECT_TRUE(form.grab().save(test::ArtifactDir() + QStringLiteral("/server_authenticate_%1.png").arg(QLatin1String(lang))));

        const QString text = PromptText(QStringLiteral("SERVERCONNECTFAILURE"), {QStringLiteral("https://seating.example.org/qv/")});
        EXPECT_TRUE(text.contains(QStringLiteral("https://seating.example.org/qv/")));
        // The caller owns the dialog, and the pointer deletes it at the end of the round. The
        // caption is not part of the creation and is set separately.
        std::unique_ptr<TMessageForm> prompt(
            CreateMessageDialog(text, mtError, MsgBtn(mbOK) | MsgBtn(mbRetry), mbRetry));
        prompt->setWindowTitle(PromptCaption(QStringLiteral("SERVERCONNECTFAILURE")));
        prompt->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(prompt.get()));
        EXPECT_TRUE(prompt->grab().save(test::ArtifactDir() + QStringLiteral("/server_connect_failure_%1.png").arg(QLatin1String(lang))));

        // The window shown while the program waits for the server.
        bool cancelled = false;
        // The callback writes to a local flag, which is declared before the form and so outlives
        // it.
        TServerWaitForm wait([&cancelled] { cancelled = true; });
        wait.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&wait));
        EXPECT_NE(wait.windowTitle(), QStringLiteral("SERVERWAIT")) << lang;
        for (QLabel* label : wait.findChildren<QLabel*>())
            EXPECT_NE(label->text(), QStringLiteral("SERVERWAIT")) << lang;
        EXPECT_TRUE(wait.grab().save(test::ArtifactDir() + QStringLiteral("/server_wait_%1.png").arg(QLatin1String(lang))));
        QTest::keyClick(&wait, Qt::Key_Escape);
        EXPECT_TRUE(cancelled);
        // After the first cancel the button is off, so the user sees that the request was taken.
        EXPECT_FALSE(wait.CancelButton()->isEnabled());

        // The question about a field two users changed, and the notice that changes stay unsaved.
        struct TShown {
            // Serves three times: for the message, for the caption and, in lower case, for the
            // name of the picture.
            QString key;
            QVariantList args;
            TMsgDlgType type;
            TMsgDlgButtons buttons;
            TMsgDlgBtn def;
        };
        // A refused batch as the server module reports it: a reason key and its arguments, here
        // part 1 with status 500. ReasonText() turns them into the sentence that the notice about
        // unsaved changes carries.
        TPersistOutcome refused;
        refused.reason = QStringLiteral("BATCH_PART_STATUS");
        refused.reasonargs = {1, 500};
        // Built anew for each language, because the field name and the reason are already
        // translated when they become arguments.
        const TShown shown[] = {
            {QStringLiteral("SYNC_CONFLICT"),
             {QStringLiteral("Dr. Anna Müller-Lüdenscheidt"), LocalizeString(QStringLiteral("DATA_TEXT"), QStringLiteral("CITY"), QString()),
              QStringLiteral("Berlin"),
              QStringLiteral("Köln")},
             mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo), mbYes},
            {QStringLiteral("SERVER_CHANGES_NOT_SAVED"),
             {3, refused.ReasonText()}, mtError, MsgBtn(mbOK), mbOK},
            {QStringLiteral("SERVER_SIGNIN_CANCELLED"),
             {QStringLiteral("https://seating.example.org/qv/"), 3}, mtError, MsgBtn(mbOK), mbOK},
            {QStringLiteral("SERVER_SIGNIN_CANCELLED_NONE"),
             {QStringLiteral("https://seating.example.org/qv/")}, mtError, MsgBtn(mbOK), mbOK},
        };
        for (const TShown& s : shown) {
            const QString message = PromptText(s.key, s.args);
            // Each argument has to appear in the finished text, numbers included: the 3 unsaved
            // changes are looked for as "3". A translation that drops a placeholder fails here.
            for (const QVariant& arg : s.args)
                EXPECT_TRUE(message.contains(arg.toString())) << s.key.toStdString() << lang;
            EXPECT_NE(PromptCaption(s.key), s.key) << lang;
            std::unique_ptr<TMessageForm> box(CreateMessageDialog(message, s.type, s.buttons, s.def));
            box->setWindowTitle(PromptCaption(s.key));
            box->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
            // The key and the language make the name, for example server_sync_conflict_EN.png, so
            // no picture overwrites another.
            EXPECT_TRUE(box->grab().save(test::ArtifactDir() + QStringLiteral("/server_%1_%2.png").arg(s.key.toLower(), QLatin1String(lang))));
        }
    }
}

} // namespace
} // namespace qv
