// A planner edits guests of an event on the loopback server while other users write the same
// guests: a third user's write made while the program asks about a field both changed is
// kept, and edits made after the sign-in was refused are kept, named, asked about at closing
// and sent by the next Synchronize.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "eventdata/event.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "server/guid_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTabBar>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

class ServerEdits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FServer.Running());
        const auto stamped = [](QJsonObject row) {
            row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
            row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
            return row;
        };
        FServer.Seed(QStringLiteral("Events"), {stamped({{QStringLiteral("Event_ID"), GUIDToText36(FEvent)},
                                                        {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
        QJsonArray guests;
        for (const auto& [first, person] : {std::pair{"Anna", FAnna}, std::pair{"Bert", FBert}})
            guests.append(stamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                   {QStringLiteral("Person_ID"), GUIDToText36(person)},
                                   {QStringLiteral("FIRSTNAME"), QLatin1String(first)},
                                   {QStringLiteral("SURNAME"), QStringLiteral("Meier")},
                                   {QStringLiteral("CITY"), QStringLiteral("Bonn")},
                                   {QStringLiteral("NOTES"), QStringLiteral("-")}}));
        FServer.Seed(QStringLiteral("Guests"), guests);
        FProgram = std::make_unique<test::TServerProgramDir>(FServer.URL());
        S = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
        S->LetPass(QStringLiteral("ServerWaitForm"));
        ASSERT_TRUE(S->Menu({"File", "Load from Server"}));
        ASSERT_EQ(S->Form().Hub()->EventData()->EEventID(), FEvent);
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
    }

    // A guest's field as the server stores it.
    QString Stored(const QUuid& person, const QString& field) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guests")))
            if (v[QStringLiteral("Person_ID")].toString() == GUIDToText36(person)) return v[field].toString();
        return QStringLiteral("<no guest>");
    }
    // Another user's program writes fields of a guest.
    void OtherUserWrites(const QUuid& person, const QJsonObject& fields) const {
        TQVHttpRequest request;
        request.method = "PUT";
        request.url = FServer.URL() + QStringLiteral("Guests(FK_event_ID=%1,Person_ID=%2)")
                                          .arg(GUIDToODataLiteral(FEvent), GUIDToODataLiteral(person));
        request.body = QJsonDocument(fields).toJson(QJsonDocument::Compact);
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.user = FOtherUser;
        request.password = FOtherPassword;
        const int status = TQVHttpClient().Execute(request).status;
        EXPECT_TRUE(status == 200 || status == 204) << status;
    }
    // The server asks for a sign-in from now on.
    void RequireSignIn() {
        FOtherUser = QStringLiteral("planner");
        FOtherPassword = QStringLiteral("new");
        FServer.Control(QStringLiteral("__control"),
                        {{QStringLiteral("auth"), QJsonObject{{QStringLiteral("user"), FOtherUser},
                                                              {QStringLiteral("password"), FOtherPassword}}}});
    }
    // The guest opened in the guest form with a double-click in the guest tree, its city typed
    // in; `apply` clicks Apply.
    void TypeCity(const QString& first, const QString& city) {
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, first, 1,
                                                          Qt::MatchContains | Qt::MatchRecursive);
        ASSERT_EQ(rows.size(), 1) << "the guest tree does not show " << first.toStdString();
        tree->scrollTo(rows.first());
        const QPoint at = tree->visualRect(rows.first()).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
        QWidget* form = S->Form().GuestWindows()->GuestForm();
        for (QTabBar* bar : form->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == QLatin1String("Contact"))
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        QWidget* field = TPlannerSession::FieldByLabel(form, QStringLiteral("City"));
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, city);
    }
    void Apply() { TPlannerSession::Click(S->Form().GuestWindows()->GuestForm(), QStringLiteral("Apply")); }

    test::TODataTestServer FServer{test::SourceDir()};
    std::unique_ptr<test::TServerProgramDir> FProgram;
    QUuid FEvent = QUuid::createUuid();
    QUuid FAnna = QUuid::createUuid();
    QUuid FBert = QUuid::createUuid();
    QString FOtherUser;
    QString FOtherPassword;
    std::unique_ptr<TPlannerSession> S;
};

TEST_F(ServerEdits, AThirdUsersWriteWhileTheMergeQuestionIsOpenIsKept) {
    // A second user moved Anna to Köln since the planner's copy was loaded.
    OtherUserWrites(FAnna, {{QStringLiteral("CITY"), QStringLiteral("Köln")}});
    ASSERT_NO_FATAL_FAILURE(TypeCity(QStringLiteral("Anna"), QStringLiteral("Berlin")));
    // While the planner reads the question about the city, a third user writes Anna's notes.
    QString question;
    S->OnDialog(QStringLiteral("MessageForm"), [&](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) question = label->text();
        OtherUserWrites(FAnna, {{QStringLiteral("NOTES"), QStringLiteral("vegan")}});
        TPlannerSession::Click(d, QStringLiteral("Yes"));
    });
    Apply();
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(question.contains(QStringLiteral("Köln")) && question.contains(QStringLiteral("Berlin"))) << question.toStdString();
    EXPECT_EQ(Stored(FAnna, QStringLiteral("CITY")), QStringLiteral("Berlin"));
    EXPECT_EQ(Stored(FAnna, QStringLiteral("NOTES")), QStringLiteral("vegan"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

TEST_F(ServerEdits, EditsAfterACancelledSignInAreKeptNamedAskedAtClosingAndSentBySynchronize) {
    // The server stops taking the planner's sign-in; the sign-in asked at the next write is
    // cancelled with Escape. The edit under way is kept and named.
    ASSERT_NO_FATAL_FAILURE(TypeCity(QStringLiteral("Anna"), QStringLiteral("Berlin")));
    RequireSignIn();
    QString told;
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) { QTest::keyClick(d, Qt::Key_Escape); });
    S->OnMessage(QStringLiteral("OK"), &told);
    Apply();
    ASSERT_TRUE(S->AllDialogsAnswered());
    EXPECT_TRUE(told.contains(QStringLiteral("(1)")) && told.contains(QStringLiteral("- Anna Meier"))) << told.toStdString();

    // Offline, a second edit is kept too; meanwhile another user writes Anna's notes.
    ASSERT_NO_FATAL_FAILURE(TypeCity(QStringLiteral("Bert"), QStringLiteral("Hamburg")));
    Apply();
    OtherUserWrites(FAnna, {{QStringLiteral("NOTES"), QStringLiteral("vegan")}});
    EXPECT_EQ(Stored(FAnna, QStringLiteral("CITY")), QStringLiteral("Bonn"));
    EXPECT_EQ(Stored(FBert, QStringLiteral("CITY")), QStringLiteral("Bonn"));
    EXPECT_TRUE(S->Form().Hub()->EModified());

    // Closing asks about both; Cancel keeps the program open.
    QString asked;
    S->OnMessage(QStringLiteral("Cancel"), &asked);
    ASSERT_TRUE(S->Menu({"File", "Exit"}));
    EXPECT_TRUE(asked.contains(QStringLiteral("(2)")) && asked.contains(QStringLiteral("- Anna Meier")) &&
                asked.contains(QStringLiteral("- Bert Meier")))
        << asked.toStdString();
    ASSERT_TRUE(S->Form().isVisible());

    // Synchronize signs in again and sends both, merged with the other user's notes.
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Sign in to the server"));
        auto* user = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("User name"));
        auto* password = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Password"));
        ASSERT_TRUE(user && password);
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        // A sign-in needs a user name.
        TPlannerSession::Type(user, QString());
        EXPECT_FALSE(TPlannerSession::Button(d, QStringLiteral("OK"))->isEnabled());
        TPlannerSession::Type(user, QStringLiteral("planner"));
        TPlannerSession::Type(password, QStringLiteral("new"));
        TPlannerSession::Picture(d, QStringLiteral("shipped_form_sign_in_EN.png"));
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
    EXPECT_EQ(Stored(FAnna, QStringLiteral("CITY")), QStringLiteral("Berlin"));
    EXPECT_EQ(Stored(FAnna, QStringLiteral("NOTES")), QStringLiteral("vegan"));
    EXPECT_EQ(Stored(FBert, QStringLiteral("CITY")), QStringLiteral("Hamburg"));
    EXPECT_FALSE(S->Form().Hub()->EModified());

    // Everything is on the server: File > Exit closes without a question.
    ASSERT_TRUE(S->Menu({"File", "Exit"}));
    EXPECT_FALSE(S->Form().isVisible());
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
