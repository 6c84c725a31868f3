// On a server event, a field the server's metadata lacks (the loopback server keeps no venue of
// the event and no company of a guest) is never called saved: applying it says so once, the
// event stays marked as changed, and leaving the event asks to keep it in a local copy, which
// then holds it. In both of the program's languages.

#include "server_event_fixture.h"

#include "foundation/localization.h"

#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// The words of the steps in the program's two languages.
struct TKeptWords {
    QStringList LoadFromServer, EventPage, Guests, Exit, Open;
    QString Venue, Company, Apply, Yes, Cancel, NotStoredVenue, NotStoredCompany, Keep;
};

const TKeptWords& KeptWords(const QString& code) {
    static const TKeptWords en{{"File", "Load from Server"},
                               {"View", "Event"},
                               {"View", "Guests"},
                               {"File", "Exit"},
                               {"File", "Open Event..."},
                               QStringLiteral("Venue"),
                               QStringLiteral("Company"),
                               QStringLiteral("Apply"),
                               QStringLiteral("Yes"),
                               QStringLiteral("Cancel"),
                               QStringLiteral("Gala: the server does not store Venue."),
                               QStringLiteral("Anna Meier: the server does not store Company."),
                               QStringLiteral("The server does not store these changes (3):\n- Anna Meier: Company\n- Bert Meier: Company\n"
                                              "- Gala: Venue\n\nYes keeps them in a local copy")};
    static const TKeptWords de{{"Datei", "Vom Server laden"},
                               {"Ansicht", "Veranstaltung"},
                               {"Ansicht", "Gäste"},
                               {"Datei", "Beenden"},
                               {"Datei", "Veranstaltung öffnen..."},
                               QStringLiteral("Veranstaltungsort"),
                               QStringLiteral("Firma"),
                               QStringLiteral("Übernehmen"),
                               QStringLiteral("Ja"),
                               QStringLiteral("Abbrechen"),
                               QStringLiteral("Gala: Der Server speichert Veranstaltungsort nicht."),
                               QStringLiteral("Anna Meier: Der Server speichert Firma nicht."),
                               QStringLiteral("Diese Änderungen speichert der Server nicht (3):\n- Anna Meier: Firma\n- Bert Meier: Firma\n"
                                              "- Gala: Veranstaltungsort\n\nJa behält sie in einer lokalen Kopie")};
    return code == QLatin1String("DE") ? de : en;
}

class ServerFieldsKept : public test::TServerEventFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The program in the language of the test.
    void SetUp() override {
        TServerEventFixture::SetUp();
        S.reset();
        test::WriteFile(FUser.filePath(QStringLiteral("config/qvuser.ini")), "[Settings]\r\nLANGUAGE=" + QByteArray(GetParam()) + "\r\n");
        S = std::make_unique<TPlannerSession>(FUser.path(), QSize(1280, 860), FProgram->Path());
        S->LetPass(QStringLiteral("ServerWaitForm"));
        S->WatchForDialogs();
        W = &KeptWords(QLatin1String(GetParam()));
    }
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    // The field typed on the page and applied; the message that comes (none: nothing is
    // awaited) is kept, pictured and answered.
    void ApplyTyped(QWidget* page, const QString& label, const QString& text, QString* said) const {
        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(page, label);
        ASSERT_NE(field, nullptr) << label.toStdString();
        TPlannerSession::Type(field, text);
        if (said)
            S->OnDialog(QStringLiteral("MessageForm"), [said, label](QWidget* d) {
                if (auto* message = d->findChild<QLabel*>(QStringLiteral("Message"))) *said = message->text();
                TPlannerSession::Picture(d, QStringLiteral("server_field_not_stored_%1.png").arg(label));
                TPlannerSession::Click(d, QStringLiteral("OK"));
            });
        TPlannerSession::Click(page, W->Apply);
        ASSERT_TRUE(S->AllDialogsAnswered());
        const TQVRESTModule* module = S->Form().ServerHost()->RESTModule();
        ASSERT_TRUE(QTest::qWaitFor([module] { return module->UnconfirmedCount() == 0 && !module->PersistModifiedBusy(); }, 20000));
        TPlannerSession::Settle();
    }
    // The guest's company typed in the guest form (opened from the guest list) and applied.
    void ApplyCompany(const QString& first, const QString& company, QString* said) const {
        ASSERT_NO_FATAL_FAILURE(OpenGuestForm(first));
        ASSERT_NO_FATAL_FAILURE(ApplyTyped(S->Form().GuestWindows()->GuestForm(), W->Company, company, said));
    }

    QTemporaryDir FUser;
    const TKeptWords* W = nullptr;
};

// The venue of the event and the company of Anna and Bert applied: the first venue and the first
// company are each said once, the event keeps its "*" though the server confirmed everything it
// stores. File > Load from Server and File > Exit ask, naming each; Cancel keeps the event as it
// is, Yes writes a local copy that holds them, and a new run opens the copy with them.
TEST_P(ServerFieldsKept, AFieldTheServerLacksIsSaidAtApplyAndAskedAboutWhenTheEventIsLeft) {
    const QString venue = QStringLiteral("Schloss Lindenhof");
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_EQ(Event()->EEventID(), FEvent);
    ASSERT_TRUE(S->Menu(W->EventPage));
    QString said;
    ASSERT_NO_FATAL_FAILURE(ApplyTyped(Pages()->currentWidget(), W->Venue, venue, &said));
    EXPECT_TRUE(said.startsWith(W->NotStoredVenue)) << said.toStdString();
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << "the venue the server lacks was called saved";
    EXPECT_FALSE(FServer.Dump(QStringLiteral("Events")).begin()->toObject().contains(QStringLiteral("EVT_PLACE")));

    ASSERT_TRUE(S->Menu(W->Guests));
    ASSERT_NO_FATAL_FAILURE(ApplyCompany(QStringLiteral("Anna"), QStringLiteral("Lindenhof GmbH"), &said));
    EXPECT_TRUE(said.startsWith(W->NotStoredCompany)) << said.toStdString();
    // Said once for the field: Bert's company comes without a word.
    ASSERT_NO_FATAL_FAILURE(ApplyCompany(QStringLiteral("Bert"), QStringLiteral("Meier & Söhne"), nullptr));
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*'));

    QString asked;
    S->OnDialog(QStringLiteral("MessageForm"), [&](QWidget* d) {
        if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) asked = label->text();
        TPlannerSession::Picture(d, QStringLiteral("server_fields_keep_copy_%1.png").arg(QLatin1String(GetParam())));
        TPlannerSession::Click(d, W->Cancel);
    });
    EXPECT_TRUE(S->Menu(W->LoadFromServer));
    EXPECT_TRUE(asked.startsWith(W->Keep)) << asked.toStdString();
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), venue) << "Cancel lost the venue";
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*'));

    QTemporaryDir files;
    const QString copy = files.filePath(QStringLiteral("gala copy.qve"));
    asked.clear();
    S->OnMessage(W->Yes, &asked);
    S->OnFileDialog(copy);
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_TRUE(asked.startsWith(W->Keep)) << asked.toStdString();
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
    S.reset();

    // The next run opens the copy with what the server did not store.
    S = std::make_unique<TPlannerSession>(FUser.path(), QSize(1280, 860), FProgram->Path());
    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu(W->Open));
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), venue);
    EXPECT_EQ(Guest(0)->GetEDataset()->GetField(QStringLiteral("COMPANY")), QStringLiteral("Lindenhof GmbH"));
    EXPECT_EQ(Guest(1)->GetEDataset()->GetField(QStringLiteral("COMPANY")), QStringLiteral("Meier & Söhne"));
}

INSTANTIATE_TEST_SUITE_P(Languages, ServerFieldsKept, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
