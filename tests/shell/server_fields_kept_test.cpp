// On a server event, a field the server's metadata lacks (the loopback server keeps no venue of
// the event and no company or salutation of a guest) is never called saved: applying it (in a
// form, or in a Quick Entry cell) says so once, the event stays marked as changed, and every way
// out of the event (File > Exit, Load from Server, New Event, Open Event) asks to keep it in a
// local copy, which then holds it; the end of the session keeps the copy without a question. In
// both of the program's languages.

#include "held_changes.h"
#include "guestviews/guest_form.h"

#include "quick_entry_row.h"

#include <QDirIterator>

#include <gtest/gtest.h>

#include <csignal>

namespace qv {
namespace {

using test::TPlannerSession;

// The words of the steps beyond those of held changes, in the program's two languages.
struct TKeptWords {
    QStringList Guests, QuickEntry, New;
    QString Company, NotStoredVenue, NotStoredCompany, NotStoredSalutation, KeepThree, KeepSalutation;
};

const TKeptWords& KeptWords(const QString& code) {
    static const TKeptWords en{{"View", "Guests"},
                               {"View", "Quick Entry"},
                               {"File", "New Event"},
                               QStringLiteral("Company"),
                               QStringLiteral("Gala: the server does not store Venue."),
                               QStringLiteral("Anna Meier: the server does not store Company."),
                               QStringLiteral("Anna Meier: the server does not store Salutation."),
                               QStringLiteral("The server does not store these changes (3):\n- Anna Meier: Company\n- Bert Meier: Company\n"
                                              "- Gala: Venue\n\nYes keeps them in a local copy"),
                               QStringLiteral("The server does not store these changes (1):\n- %1 Meier: Salutation\n\n")};
    static const TKeptWords de{{"Ansicht", "Gäste"},
                               {"Ansicht", "Schnellerfassung"},
                               {"Datei", "Neue Veranstaltung"},
                               QStringLiteral("Firma"),
                               QStringLiteral("Gala: Der Server speichert Veranstaltungsort nicht."),
                               QStringLiteral("Anna Meier: Der Server speichert Firma nicht."),
                               QStringLiteral("Anna Meier: Der Server speichert Anrede nicht."),
                               QStringLiteral("Diese Änderungen speichert der Server nicht (3):\n- Anna Meier: Firma\n- Bert Meier: Firma\n"
                                              "- Gala: Veranstaltungsort\n\nJa behält sie in einer lokalen Kopie"),
                               QStringLiteral("Diese Änderungen speichert der Server nicht (1):\n- %1 Meier: Anrede\n\n")};
    return code == QLatin1String("DE") ? de : en;
}

class ServerFieldsKept : public THeldChangesFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The program in the language of the test, its automatic copies in a folder of the test.
    void SetUp() override {
        FOldDocuments = qgetenv("QUORVEL_DOCUMENTS_DIR");
        qputenv("QUORVEL_DOCUMENTS_DIR", QFile::encodeName(FDocuments.path()));
        Start(GetParam());
        K = &KeptWords(QLatin1String(GetParam()));
    }
    void TearDown() override {
        THeldChangesFixture::TearDown();
        qputenv("QUORVEL_DOCUMENTS_DIR", FOldDocuments);
        SetLanguage(QStringLiteral("EN"));
    }
    // The field typed on the page and applied; the message that comes (none when said is null:
    // nothing is awaited) is kept, pictured and answered.
    void ApplyTyped(QWidget* page, const QString& label, const QString& text, QString* said) const {
        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(page, label);
        ASSERT_NE(field, nullptr) << label.toStdString();
        TPlannerSession::Type(field, text);
        if (said) OnMessagePictured(said, QStringLiteral("server_field_not_stored_%1.png").arg(label), QStringLiteral("OK"));
        TPlannerSession::Click(page, W->Apply);
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
    }
    // The guest's company typed in the guest form (opened from the guest list) and applied.
    void ApplyCompany(const QString& first, const QString& company, QString* said) const {
        ASSERT_NO_FATAL_FAILURE(OpenGuestForm(first));
        ASSERT_NO_FATAL_FAILURE(ApplyTyped(S->Form().GuestWindows()->GuestForm(), K->Company, company, said));
    }
    // The salutation typed into the guest's Quick Entry cell; Tab ends the edit.
    void TypeSalutation(int guest, const QString& salutation, QString* said) const {
        ASSERT_TRUE(S->Menu(K->QuickEntry));
        TQuickEntryForm* entry = S->Form().GuestWindows()->QuickEntryForm();
        ASSERT_NE(entry, nullptr);
        ASSERT_NO_FATAL_FAILURE(test::ClickQuickEntryCell(S->Form(), *entry, Guest(guest), QStringLiteral("TITLE")));
        if (said) OnMessagePictured(said, QStringLiteral("server_field_not_stored_quick_entry_%1.png").arg(QLatin1String(GetParam())), QStringLiteral("OK"));
        // The first key opens the cell's editor, which takes the others.
        for (const QChar c : salutation) TPlannerSession::KeyClicks(QApplication::focusWidget(), QString(c));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        TPlannerSession::Settle();
        ASSERT_TRUE(S->AllDialogsAnswered());
        ASSERT_EQ(Guest(guest)->GetEDataset()->GetField(QStringLiteral("TITLE")), salutation) << "the salutation was not typed";
        ASSERT_NO_FATAL_FAILURE(WaitUntilConfirmed());
        EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << "the salutation the server lacks was called saved";
    }
    // The way out taken, the question about the salutation answered; what it asked.
    QString LeaveAnswering(const QStringList& way, const QString& answer) const {
        QString asked;
        S->OnMessage(answer, &asked);
        EXPECT_TRUE(S->Menu(way));
        EXPECT_TRUE(S->AllDialogsAnswered());
        return asked;
    }

    QTemporaryDir FDocuments;
    QByteArray FOldDocuments;
    const TKeptWords* K = nullptr;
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
    EXPECT_TRUE(said.startsWith(K->NotStoredVenue)) << said.toStdString();
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << "the venue the server lacks was called saved";
    EXPECT_FALSE(FServer.Dump(QStringLiteral("Events")).begin()->toObject().contains(QStringLiteral("EVT_PLACE")));

    ASSERT_TRUE(S->Menu(K->Guests));
    ASSERT_NO_FATAL_FAILURE(ApplyCompany(QStringLiteral("Anna"), QStringLiteral("Lindenhof GmbH"), &said));
    EXPECT_TRUE(said.startsWith(K->NotStoredCompany)) << said.toStdString();
    // Said once for the field: Bert's company comes without a word.
    ASSERT_NO_FATAL_FAILURE(ApplyCompany(QStringLiteral("Bert"), QStringLiteral("Meier & Söhne"), nullptr));
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*'));

    QString asked;
    OnMessagePictured(&asked, QStringLiteral("server_fields_keep_copy_%1.png").arg(QLatin1String(GetParam())), W->Cancel);
    EXPECT_TRUE(S->Menu(W->LoadFromServer));
    EXPECT_TRUE(asked.startsWith(K->KeepThree)) << asked.toStdString();
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), venue) << "Cancel lost the venue";
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*'));

    const QString copy = FFiles->filePath(QStringLiteral("gala copy.qve"));
    asked.clear();
    S->OnMessage(W->Yes, &asked);
    S->OnFileDialog(copy);
    EXPECT_TRUE(S->Menu(W->Exit));
    EXPECT_TRUE(asked.startsWith(K->KeepThree)) << asked.toStdString();
    EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
    S.reset();

    // The next run opens the copy with what the server did not store.
    S = std::make_unique<TPlannerSession>(FUser->path(), QSize(1280, 860), FProgram->Path());
    S->OnFileDialog(copy);
    ASSERT_TRUE(S->Menu(W->Open));
    EXPECT_EQ(Event()->GetField(QStringLiteral("EVT_PLACE")), venue);
    EXPECT_EQ(Guest(0)->GetEDataset()->GetField(QStringLiteral("COMPANY")), QStringLiteral("Lindenhof GmbH"));
    EXPECT_EQ(Guest(1)->GetEDataset()->GetField(QStringLiteral("COMPANY")), QStringLiteral("Meier & Söhne"));
}

// A salutation typed into a Quick Entry cell is said as a form's field is (once in the run),
// and each way out asks: File > New Event and File > Open Event leave it behind with No, Open's
// Cancel keeps the event; the session's end (a termination signal) keeps it in a local copy
// among the automatic copies without a question.
TEST_P(ServerFieldsKept, AQuickEntryCellTheServerLacksIsAskedAboutOnEveryWayOut) {
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    QString said;
    ASSERT_NO_FATAL_FAILURE(TypeSalutation(0, QStringLiteral("Dr."), &said));
    EXPECT_TRUE(said.startsWith(K->NotStoredSalutation)) << said.toStdString();
    for (const QJsonValue& row : FServer.Dump(QStringLiteral("Guests")))
        EXPECT_FALSE(row.toObject().contains(QStringLiteral("TITLE"))) << "the loopback server took a salutation";

    // File > New Event asks; No leaves it behind, and the new event holds nothing asked about.
    QString asked = LeaveAnswering(K->New, W->No);
    EXPECT_TRUE(asked.startsWith(K->KeepSalutation.arg(QStringLiteral("Anna")))) << asked.toStdString();
    EXPECT_NE(Event()->EEventID(), FEvent);
    EXPECT_FALSE(S->Form().windowTitle().endsWith(u'*')) << S->Form().windowTitle().toStdString();

    // File > Open Event asks; Cancel keeps the server event with Bert's salutation, No opens the
    // file.
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_NO_FATAL_FAILURE(TypeSalutation(1, QStringLiteral("Prof."), nullptr));
    S->OnFileDialog(FLocal);
    asked = LeaveAnswering(W->Open, W->Cancel);
    EXPECT_TRUE(asked.startsWith(K->KeepSalutation.arg(QStringLiteral("Bert")))) << asked.toStdString();
    ASSERT_EQ(Event()->EEventID(), FEvent) << "Cancel left the event";
    EXPECT_EQ(Guest(1)->GetEDataset()->GetField(QStringLiteral("TITLE")), QStringLiteral("Prof."));
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*'));
    S->OnFileDialog(FLocal);
    asked = LeaveAnswering(W->Open, W->No);
    EXPECT_TRUE(asked.startsWith(K->KeepSalutation.arg(QStringLiteral("Bert")))) << asked.toStdString();
    EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), FLocal);

    // The session ends: the copy holds Anna's salutation.
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    ASSERT_NO_FATAL_FAILURE(TypeSalutation(0, QStringLiteral("Dr."), nullptr));
    ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000)) << "the program did not end";
    EXPECT_TRUE(Unexpected().isEmpty()) << Unexpected().join(u'\n').toStdString();
    QStringList copies;
    for (QDirIterator it(FDocuments.path(), {QStringLiteral("Gala-*.qve")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        copies << it.next();
    ASSERT_EQ(copies.size(), 1) << "the salutation is not kept";
    QString error;
    const std::unique_ptr<TQV_Event> read = LoadEventXMLFile(copies.first(), error);
    ASSERT_NE(read, nullptr) << error.toStdString();
    EXPECT_EQ(read->GuestList()->GuestFromGUID(FGuests[0])->GetEDataset()->GetField(QStringLiteral("TITLE")), QStringLiteral("Dr."));
}

// File > Load from Server answered No about a salutation the server lacks, and then the server's
// list of events does not come: the event stays open with the salutation, which is still held, so
// File > Exit asks about it again.
TEST_P(ServerFieldsKept, AFieldLetGoStaysHeldWhileTheEventItWasLeftWithStaysOpen) {
    ASSERT_TRUE(S->Menu(W->LoadFromServer));
    QString said;
    ASSERT_NO_FATAL_FAILURE(TypeSalutation(0, QStringLiteral("Dr."), &said));
    // Answered No; from then on the server's list of events does not come.
    QString asked;
    S->OnDialog(QStringLiteral("MessageForm"), [this, &asked](QWidget* d) {
        if (auto* message = d->findChild<QLabel*>(QStringLiteral("Message"))) asked = message->text();
        FServer.SetFaults({{QStringLiteral("status"), QJsonArray{QStringLiteral("/Events"), 500}}});
        TPlannerSession::Click(d, W->No);
    });
    S->Menu(W->LoadFromServer);
    TPlannerSession::Settle();
    EXPECT_TRUE(asked.startsWith(K->KeepSalutation.arg(QStringLiteral("Anna")))) << asked.toStdString();
    ASSERT_EQ(Event()->EEventID(), FEvent) << "the event was left";
    FServer.SetFaults({});
    EXPECT_EQ(Guest(0)->GetEDataset()->GetField(QStringLiteral("TITLE")), QStringLiteral("Dr."));
    EXPECT_TRUE(S->Form().windowTitle().endsWith(u'*')) << "the salutation still here was called saved";

    asked.clear();
    S->OnMessage(W->Cancel, &asked);
    S->Menu(W->Exit);
    TPlannerSession::Settle();
    EXPECT_TRUE(asked.startsWith(K->KeepSalutation.arg(QStringLiteral("Anna")))) << "Exit did not ask: " << asked.toStdString();
    EXPECT_TRUE(S->Form().isVisible()) << "the program ended";
}

INSTANTIATE_TEST_SUITE_P(Languages, ServerFieldsKept, ::testing::Values("EN", "DE"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
} // namespace qv
