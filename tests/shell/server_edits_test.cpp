// A planner edits guests of an event on the loopback server while other users write the same
// guests: a third user's write made while the program asks about a field both changed is
// kept, and edits made after the sign-in was refused are kept, named, asked about at closing
// and sent by the next Synchronize. The event page follows another user's change and keeps
// it; one Apply asks one question; an Apply sends only the relations it changed.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/relations_grid.h"
#include "plan/guest.h"
#include "server/rest_module.h"
#include "shell/server_host.h"
#include "server/guid_text.h"

#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <tuple>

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
                                                        {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")},
                                                        {QStringLiteral("EVT_TITLE"), QStringLiteral("Gala")},
                                                        {QStringLiteral("EVT_HOST"), QStringLiteral("Anna Meier")}})});
        FServer.Seed(QStringLiteral("Guestgroups"), {stamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                                             {QStringLiteral("Guestgroup_ID"), GUIDToText36(FFamily)},
                                                             {QStringLiteral("GROUPNAME"), QStringLiteral("Family")}})});
        QJsonArray guests;
        for (const auto& [first, person] : {std::pair{"Anna", FAnna}, std::pair{"Bert", FBert}, std::pair{"Carla", FCarla}})
            guests.append(stamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                   {QStringLiteral("Person_ID"), GUIDToText36(person)},
                                   {QStringLiteral("FIRSTNAME"), QLatin1String(first)},
                                   {QStringLiteral("SURNAME"), QStringLiteral("Meier")},
                                   {QStringLiteral("CITY"), QStringLiteral("Bonn")},
                                   {QStringLiteral("NOTES"), QStringLiteral("-")}}));
        FServer.Seed(QStringLiteral("Guests"), guests);
        // Anna likes to sit with Bert and would rather not sit with Carla; Bert likes Carla a bit.
        QJsonArray relations;
        for (const auto& [guest, other, type, pref] : {std::tuple{FAnna, FBert, "LINK0", 5}, std::tuple{FAnna, FCarla, "LINK1", -3},
                                                       std::tuple{FBert, FCarla, "LINK0", 2}})
            relations.append(stamped({{QStringLiteral("FK_event_ID"), GUIDToText36(FEvent)},
                                      {QStringLiteral("FK_guest_ID"), GUIDToText36(guest)},
                                      {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(other)},
                                      {QStringLiteral("TYPE"), QLatin1String(type)},
                                      {QStringLiteral("PREF"), pref}}));
        FServer.Seed(QStringLiteral("Guestrelations"), relations);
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
        OtherUserPuts(QStringLiteral("Guests(FK_event_ID=%1,Person_ID=%2)").arg(GUIDToODataLiteral(FEvent), GUIDToODataLiteral(person)),
                      fields);
    }
    // Another user's program (a session of its own) writes fields of a server object.
    void OtherUserPuts(const QString& resource, const QJsonObject& fields) const {
        TQVHttpRequest request;
        request.method = "PUT";
        request.url = FServer.URL() + resource;
        request.headers = {{"QV_SESSIONID", "other"}, {"REMOTE_USER", "BEA"}};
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
    // The guest opened in the guest form with a double-click in the guest tree.
    void OpenGuest(const QString& first) {
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        const QModelIndexList rows = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, first, 1,
                                                          Qt::MatchContains | Qt::MatchRecursive);
        ASSERT_EQ(rows.size(), 1) << "the guest tree does not show " << first.toStdString();
        tree->scrollTo(rows.first());
        const QPoint at = tree->visualRect(rows.first()).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
    }
    // The guest form with its page of that caption in front.
    QWidget* GuestFormPage(const QString& caption) const {
        QWidget* form = S->Form().GuestWindows()->GuestForm();
        for (QTabBar* bar : form->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && bar->tabText(t).remove(u'&') == caption)
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        return form;
    }
    // The guest opened in the guest form, its city typed in.
    void TypeCity(const QString& first, const QString& city) {
        ASSERT_NO_FATAL_FAILURE(OpenGuest(first));
        QWidget* field = TPlannerSession::FieldByLabel(GuestFormPage(QStringLiteral("Contact")), QStringLiteral("City"));
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, city);
    }
    void Apply() { TPlannerSession::Click(S->Form().GuestWindows()->GuestForm(), QStringLiteral("Apply")); }

    // A field of the event as the server stores it.
    QString StoredEvent(const QString& field) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Events"))) return v[field].toString();
        return QStringLiteral("<no event>");
    }
    QString EventResource() const { return QStringLiteral("Events(%1)").arg(GUIDToODataLiteral(FEvent)); }
    // The writes of relations the server got so far ("POST Guestrelations", "DELETE
    // Guestrelations(...)"), and the relations it holds as "<linked guest>:<type>:<preference>".
    QStringList RelationWrites() const {
        QStringList writes;
        for (const QJsonValue& r : FServer.RequestLog())
            if (r[QStringLiteral("method")].toString() != QLatin1String("GET") &&
                r[QStringLiteral("path")].toString().contains(QLatin1String("Guestrelations")))
                writes << r[QStringLiteral("method")].toString() + u' ' + QUrl::fromPercentEncoding(r[QStringLiteral("path")].toString().toUtf8());
        return writes;
    }
    QStringList StoredRelations() const {
        const QHash<QString, QString> names{{GUIDToText36(FAnna), QStringLiteral("Anna")},
                                            {GUIDToText36(FBert), QStringLiteral("Bert")},
                                            {GUIDToText36(FCarla), QStringLiteral("Carla")}};
        QStringList out;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guestrelations")))
            out << QStringLiteral("%1>%2:%3:%4")
                       .arg(names.value(v[QStringLiteral("FK_guest_ID")].toString()),
                            names.value(v[QStringLiteral("FK_linkedguest_ID")].toString()), v[QStringLiteral("TYPE")].toString())
                       .arg(v[QStringLiteral("PREF")].toInt());
        out.sort();
        return out;
    }
    // Removes the guest's relation row of the partner on the Relations page of the open guest.
    void RemoveRelationRow(const QUuid& partner) {
        TRelationsGrid* grid = GuestFormPage(QStringLiteral("Relations"))->findChild<TRelationsGrid*>();
        ASSERT_NE(grid, nullptr);
        TRelationsFrame* row = nullptr;
        for (TRelationsFrame* r : grid->Rows())
            if (r->Partner() && r->Partner()->GetEGUID() == partner) row = r;
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(row->RemoveButton(), Qt::LeftButton);
    }
    // Waits until the planner's program has sent everything and the server confirmed it.
    bool AllConfirmed() const {
        const TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
        return QTest::qWaitFor([module] {
            return module->UnconfirmedCount() == 0 && !module->PersistModifiedBusy() && !module->FetchBusy();
        }, 20000);
    }

    test::TODataTestServer FServer{test::SourceDir()};
    std::unique_ptr<test::TServerProgramDir> FProgram;
    QUuid FEvent = QUuid::createUuid();
    QUuid FAnna = QUuid::createUuid();
    QUuid FBert = QUuid::createUuid();
    QUuid FCarla = QUuid::createUuid();
    QUuid FFamily = QUuid::createUuid();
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

// Another user renames the event while the planner's Event data page is open: the page follows,
// and the host the planner changes goes to the server without the old name, whether the
// rename came while the page was shown or while the planner was typing.
TEST_F(ServerEdits, AnEventRenamedByOneUserAndAHostChangedByTheOtherKeepsBoth) {
    ASSERT_TRUE(S->Menu({"View", "Event"}));
    QWidget* page = S->Form().PageControl()->currentWidget();
    auto* title = TPlannerSession::FieldByLabel<QLineEdit>(page, QStringLiteral("Name of the event"));
    auto* host = TPlannerSession::FieldByLabel<QLineEdit>(page, QStringLiteral("Host"));
    ASSERT_TRUE(title && host);
    ASSERT_EQ(title->text(), QStringLiteral("Gala"));

    // The other user's program renames the event (it writes the whole event, with the host it
    // knows); the planner's program reads it at its next poll and the page shows the new name.
    OtherUserPuts(EventResource(), {{QStringLiteral("EVT_TITLE"), QStringLiteral("Summer Ball")},
                                    {QStringLiteral("EVT_HOST"), QStringLiteral("Anna Meier")}});
    EXPECT_TRUE(S->PollUntil([&] { return title->text() == QLatin1String("Summer Ball"); }))
        << "the page still shows " << title->text().toStdString();
    TPlannerSession::Picture(page, QStringLiteral("server_event_page_follows.png"));
    TPlannerSession::Type(host, QStringLiteral("Carla Meier"));
    TPlannerSession::Click(page, QStringLiteral("Apply"));
    ASSERT_TRUE(AllConfirmed());
    EXPECT_EQ(StoredEvent(QStringLiteral("EVT_HOST")), QStringLiteral("Carla Meier"));
    EXPECT_EQ(StoredEvent(QStringLiteral("EVT_TITLE")), QStringLiteral("Summer Ball"));

    // The planner is typing another host when the other user renames the event again: the
    // typed host stays, and applying it keeps the new name.
    TPlannerSession::Type(host, QStringLiteral("Dora Weiss"));
    OtherUserPuts(EventResource(), {{QStringLiteral("EVT_TITLE"), QStringLiteral("Autumn Ball")}});
    ASSERT_TRUE(S->PollUntil([&] { return S->Form().windowTitle().contains(QLatin1String("Autumn Ball")); }))
        << S->Form().windowTitle().toStdString();
    EXPECT_EQ(host->text(), QStringLiteral("Dora Weiss"));
    TPlannerSession::Click(page, QStringLiteral("Apply"));
    ASSERT_TRUE(AllConfirmed());
    EXPECT_EQ(StoredEvent(QStringLiteral("EVT_HOST")), QStringLiteral("Dora Weiss"));
    EXPECT_EQ(StoredEvent(QStringLiteral("EVT_TITLE")), QStringLiteral("Autumn Ball"));
    EXPECT_EQ(title->text(), QStringLiteral("Autumn Ball"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The planner moves a guest into a group and types a city another user changed meanwhile: the
// group change goes with the batch, the city with the form's own write, and both check what
// the other user wrote. While the question about the city is open, the batch has its turn
// (the handler lets the program run until no batch is under way): still one question, and its
// answer is what the server keeps.
TEST_F(ServerEdits, OneApplyAsksOneQuestion) {
    const struct {
        const char* first;
        QUuid person;
        const char* answer;
        const char* stored;
    } cases[] = {{"Anna", FAnna, "Yes", "Berlin"}, {"Bert", FBert, "No", "Köln"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        OtherUserWrites(c.person, {{QStringLiteral("CITY"), QStringLiteral("Köln")}});
        ASSERT_NO_FATAL_FAILURE(TypeCity(QLatin1String(c.first), QStringLiteral("Berlin")));
        auto* group = TPlannerSession::FieldByLabel<QComboBox>(GuestFormPage(QStringLiteral("At the event")), QStringLiteral("Group"));
        ASSERT_NE(group, nullptr);
        ASSERT_TRUE(TPlannerSession::Choose(group, QStringLiteral("Family")));
        int questions = 0;
        QString question;
        S->OnDialog(QStringLiteral("MessageForm"), [&](QWidget* d) {
            ++questions;
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) question = label->text();
            TPlannerSession::Settle();
            TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
            EXPECT_TRUE(QTest::qWaitFor([module] { return !module->PersistModifiedBusy(); }, 20000));
            TPlannerSession::Click(d, QLatin1String(c.answer));
        });
        Apply();
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_TRUE(AllConfirmed());
        EXPECT_EQ(questions, 1);
        EXPECT_TRUE(question.contains(QStringLiteral("Köln")) && question.contains(QStringLiteral("Berlin"))) << question.toStdString();
        EXPECT_EQ(Stored(c.person, QStringLiteral("CITY")), QString::fromUtf8(c.stored));
        EXPECT_EQ(Stored(c.person, QStringLiteral("FK_guestgroup_ID")), GUIDToText36(FFamily));
        // The form shows what the server holds.
        auto* city = TPlannerSession::FieldByLabel<QLineEdit>(GuestFormPage(QStringLiteral("Contact")), QStringLiteral("City"));
        ASSERT_NE(city, nullptr);
        EXPECT_EQ(city->text(), QString::fromUtf8(c.stored));
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// An Apply of the guest form that changes no relation sends none, and one that removes one
// relation sends only that removal (the relation listed after it keeps its type), also when it
// was the guest's last: another user's program never reads the guest without the relations
// that stay.
TEST_F(ServerEdits, AnApplySendsOnlyTheRelationsItChanged) {
    // The relations came from the server with their types and preferences.
    TGuestRelationList* relations = S->Form().Hub()->EventData()->GuestRelationList();
    ASSERT_NE(relations->GetRelation(FAnna, FBert), nullptr);
    EXPECT_EQ(relations->GetRelation(FAnna, FBert)->reltype, QStringLiteral("LINK0"));
    EXPECT_EQ(relations->GetRelation(FAnna, FBert)->relpref, 5);
    ASSERT_NE(relations->GetRelation(FAnna, FCarla), nullptr);
    EXPECT_EQ(relations->GetRelation(FAnna, FCarla)->relpref, -3);
    const QStringList seeded{QStringLiteral("Anna>Bert:LINK0:5"), QStringLiteral("Anna>Carla:LINK1:-3"),
                             QStringLiteral("Bert>Carla:LINK0:2")};
    ASSERT_EQ(StoredRelations(), seeded);

    ASSERT_NO_FATAL_FAILURE(TypeCity(QStringLiteral("Anna"), QStringLiteral("Berlin")));
    Apply();
    ASSERT_TRUE(AllConfirmed());
    EXPECT_EQ(Stored(FAnna, QStringLiteral("CITY")), QStringLiteral("Berlin"));
    EXPECT_TRUE(RelationWrites().isEmpty()) << RelationWrites().join(u'\n').toStdString();
    EXPECT_EQ(StoredRelations(), seeded);

    // Anna's first row removed: one DELETE; her relation to Carla keeps its type.
    ASSERT_NO_FATAL_FAILURE(RemoveRelationRow(FBert));
    Apply();
    ASSERT_TRUE(AllConfirmed());
    QStringList writes = RelationWrites();
    ASSERT_EQ(writes.size(), 1) << writes.join(u'\n').toStdString();
    EXPECT_TRUE(writes[0].startsWith(QStringLiteral("DELETE")) && writes[0].contains(GUIDToText36(FBert))) << writes[0].toStdString();
    EXPECT_EQ(StoredRelations(), (QStringList{seeded[1], seeded[2]}));

    // Bert's only row removed: one DELETE more.
    ASSERT_NO_FATAL_FAILURE(OpenGuest(QStringLiteral("Bert")));
    ASSERT_NO_FATAL_FAILURE(RemoveRelationRow(FCarla));
    Apply();
    ASSERT_TRUE(AllConfirmed());
    writes = RelationWrites();
    ASSERT_EQ(writes.size(), 2) << writes.join(u'\n').toStdString();
    EXPECT_TRUE(writes[1].startsWith(QStringLiteral("DELETE")) && writes[1].contains(GUIDToText36(FCarla))) << writes[1].toStdString();
    EXPECT_EQ(StoredRelations(), QStringList{seeded[1]});
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}


// File > Import Guests > From a File with one escort for a guest: the server gets the guests
// first, then the relations that make the escort the guest's (the loopback server refuses a
// relation whose guests it does not hold yet), and nothing is left unconfirmed.
TEST_F(ServerEdits, AnImportWithEscortsSendsItsRelationsAfterItsGuests) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("guests.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("First name;Surname;# of Escorts\r\nJan;Weiss;1\r\n");
    }
    const qsizetype before = FServer.RequestLog().size();
    S->OnFileDialog(csv);
    S->OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
        TPlannerSession::ImportSemicolonsWithHeadings(d);
        TPlannerSession::MapImportColumn(d, 2, QStringLiteral("# of Escorts"));
        TPlannerSession::Tick(d, QStringLiteral("Add escorts from the escort columns"));
        TPlannerSession::Click(d, QStringLiteral("Import guests"));
    });
    S->OnMessage(QStringLiteral("OK"));
    ASSERT_TRUE(S->Menu({"File", "Import Guests", "From a File (CSV, Excel)..."}));
    ASSERT_TRUE(AllConfirmed());

    TQV_Event* event = S->Form().Hub()->EventData();
    TQV_Guest* jan = nullptr;
    TQV_Guest* escort = nullptr;
    for (qint32 i = 0; i < event->GuestList()->Count(); ++i) {
        TQV_Guest* g = event->GuestList()->GetGuest(i);
        if (g->GuestName() == QLatin1String("Jan Weiss")) jan = g;
        else if (g->GuestName().startsWith(QLatin1String("Escort"))) escort = g;
    }
    ASSERT_TRUE(jan && escort);
    EXPECT_EQ(jan->Escort(), escort);
    EXPECT_EQ(escort->Escort(), jan);

    // The guests were created before the relations between them, and the server holds both.
    QStringList writes;
    const QJsonArray log = FServer.RequestLog();
    for (qsizetype i = before; i < log.size(); ++i)
        if (log[i][QStringLiteral("method")].toString() == QLatin1String("POST") &&
            log[i][QStringLiteral("path")].toString().startsWith(QLatin1String("/Guest")))
            writes << log[i][QStringLiteral("path")].toString();
    EXPECT_EQ(writes, (QStringList{"/Guests", "/Guests", "/Guestrelations", "/Guestrelations"}));
    QStringList stored;
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guestrelations")))
        if (v[QStringLiteral("TYPE")].toString() == QLatin1String("ESCORT0"))
            stored << v[QStringLiteral("FK_guest_ID")].toString() + u'>' + v[QStringLiteral("FK_linkedguest_ID")].toString();
    stored.sort();
    QStringList expected{GUIDToText36(jan->GetEGUID()) + u'>' + GUIDToText36(escort->GetEGUID()),
                         GUIDToText36(escort->GetEGUID()) + u'>' + GUIDToText36(jan->GetEGUID())};
    expected.sort();
    EXPECT_EQ(stored, expected);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
