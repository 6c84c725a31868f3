// File > Import Guests on a server event two planners share: what each kind of import makes of
// the guest list here (and of the event: the registration system's number) reaches the server
// as it is, so that File > Synchronize and every other program find the same list; the address database's replacement deletes the old guests there
// with their seatings, tickets and relations, and keeps one the other planner changed meanwhile,
// said once.

#include "server_event_fixture.h"
#include "dialogs/log_console.h"
#include "eventdata/ticketing.h"
#include "eventdata/guest_relation.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Kept;
using test::TPlannerSession;

class ServerGuestImports : public test::TServerEventFixture {
protected:
    // The registration system's codes of guests and its number of the event.
    ServerGuestImports()
        : TServerEventFixture({QStringLiteral("--declare"), QStringLiteral("Guest:EVENT_Anmeldecode;Event:EVENT_VeranstaltungId")}) {}
    // The server's rows of the set that name the guest in the member.
    int RowsOf(const char* set, const char* member, const QUuid& guest) const {
        int rows = 0;
        for (const QJsonValue& r : FServer.Dump(QLatin1String(set)))
            rows += QUuid(r[QLatin1String(member)].toString()) == guest ? 1 : 0;
        return rows;
    }
    // The text import dialog takes the semicolon list with its headings.
    void OnImportDialog() const {
        S->OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
            TPlannerSession::ImportSemicolonsWithHeadings(d);
            TPlannerSession::Click(d, QStringLiteral("Import guests"));
        });
        S->OnMessage(QStringLiteral("OK"));
    }
    QTemporaryDir FDir;
};

// Anna is seated with a ticket and a relation to Bert. Two guests come in from a text file,
// two from the clipboard, one from an exchange file with the registration system's number of
// the event, then an address database of two replaces the list while the other planner has
// changed Cora: after each, the list here is the server's, also after File > Synchronize; the
// event's number is on the server; the replacement takes Anna's and Bert's seatings, Anna's
// ticket and relation from the server, and Cora stays on both with her seat, said once.
TEST_F(ServerGuestImports, EveryImportReachesTheServerAndTheAddressDatabaseReplacesTheListThere) {
    SeedRooms();
    const auto seed = [this](const char* set, QJsonObject row) {
        row.insert(QStringLiteral("FK_event_ID"), GUIDToText36(FEvent));
        FServer.Seed(QLatin1String(set), {Kept(row)});
    };
    const QString anna = GUIDToText36(FGuests[0]);
    seed("Guestrelations", {{QStringLiteral("FK_guest_ID"), anna}, {QStringLiteral("FK_linkedguest_ID"), GUIDToText36(FGuests[1])},
                            {QStringLiteral("TYPE"), QStringLiteral("LINK0")}, {QStringLiteral("PREF"), 5}});
    seed("Tickets", {{QStringLiteral("FK_person_ID"), anna}, {QStringLiteral("Ticket_number"), 1}});
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_NE(Event()->Ticketing()->GetTicket(Guest(0)), nullptr);
    const QString csv = FDir.filePath(QStringLiteral("guests.csv"));
    test::WriteFile(csv, QByteArray("First name;Surname;City\r\nEmil;Kurz;Bonn\r\nFrida;Lang;Bonn\r\n"));
    const QString xml = FDir.filePath(QStringLiteral("registrations.xml"));
    test::WriteFile(xml, "<Austauschdaten><Metadaten><Richtung>EVENT_nach_Quorvel</Richtung><VeranstaltungId>77</VeranstaltungId>"
                         "</Metadaten><Beteiligte><Beteiligter><Anmeldecode>R-9</Anmeldecode><Vorname>Ida</Vorname>"
                         "<Nachname>Brandt</Nachname></Beteiligter></Beteiligte></Austauschdaten>");
    const QString qva = FDir.filePath(QStringLiteral("persons.qva"));
    test::WriteFile(qva, QStringLiteral("Jan,Weiß\nEva,Roth\n").toUtf8());
    const QString cora = QStringLiteral("Cora Meier was changed by another user meanwhile; it stays on the server");

    const struct {
        const char* name;
        std::function<void()> import;
        QStringList after;
    } steps[] = {
        {"a text file",
         [&] {
             S->OnFileDialog(csv);
             OnImportDialog();
             ASSERT_TRUE(S->Menu({"File", "Import Guests", "From a File (CSV, Excel)..."}));
         },
         {"Anna Meier", "Bert Meier", "Cora Meier", "Emil Kurz", "Frida Lang"}},
        {"the clipboard",
         [&] {
             QGuiApplication::clipboard()->setText(QStringLiteral("First name;Surname;City\r\nGerd;Falk;Ulm\r\nHanna;Falk;Ulm\r\n"));
             OnImportDialog();
             ASSERT_TRUE(S->Menu({"File", "Import Guests", "From the Clipboard..."}));
         },
         {"Anna Meier", "Bert Meier", "Cora Meier", "Emil Kurz", "Frida Lang", "Gerd Falk", "Hanna Falk"}},
        {"an exchange file",
         [&] {
             S->OnFileDialog(xml);
             S->OnMessage(QStringLiteral("OK"));
             ASSERT_TRUE(S->Menu({"File", "Import Guests", "From an Exchange File..."}));
         },
         {"Anna Meier", "Bert Meier", "Cora Meier", "Emil Kurz", "Frida Lang", "Gerd Falk", "Hanna Falk", "Ida Brandt"}},
        {"an address database",
         [&] {
             ASSERT_EQ(FServer.OtherUserWrites("PUT", GuestResource(FGuests[2]), {{QStringLiteral("CITY"), QStringLiteral("Bonn")}}), 204);
             S->OnFileDialog(qva);
             S->OnMessage(QStringLiteral("Yes"));
             ASSERT_TRUE(S->Menu({"File", "Import Guests", "From an Address Database..."}));
         },
         {"Cora Meier", "Eva Roth", "Jan Weiß"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const qsizetype logged = S->Form().LogConsole()->Lines().size();
        ASSERT_NO_FATAL_FAILURE(step.import());
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(NamesHere(), step.after);
        EXPECT_EQ(NamesOnServer(), step.after);
        ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(NamesHere(), step.after) << "File > Synchronize changed the list here";
        EXPECT_EQ(NamesOnServer(), step.after) << "File > Synchronize changed the list on the server";
        if (step.after.contains(QStringLiteral("Ida Brandt"))) {
            EXPECT_EQ(Event()->GetField(QStringLiteral("EVENT_VeranstaltungId")), QStringLiteral("77"));
            const QJsonObject events = FServer.Dump(QStringLiteral("Events"));
            ASSERT_EQ(events.size(), 1);
            EXPECT_EQ(events.begin()->toObject().value(QStringLiteral("EVENT_VeranstaltungId")).toString(), QStringLiteral("77"))
                << "the registration system's number of the event stayed here";
        }
        const QStringList said = S->Form().LogConsole()->Lines().mid(logged);
        EXPECT_EQ(said.filter(cora).size(), step.after.contains(QStringLiteral("Jan Weiß")) ? 1 : 0) << said.join(u'\n').toStdString();
    }
    // What was Anna's and Bert's went with them; Cora keeps her seat, here and there.
    EXPECT_EQ(RowsOf("Seatings", "FK_person_ID", FGuests[0]) + RowsOf("Seatings", "FK_person_ID", FGuests[1]), 0);
    EXPECT_EQ(RowsOf("Tickets", "FK_person_ID", FGuests[0]), 0);
    EXPECT_TRUE(FServer.Dump(QStringLiteral("Guestrelations")).isEmpty());
    EXPECT_EQ(SeatingsOnServer().value(FHallSeats[2]), GUIDToText36(FGuests[2]));
    ASSERT_NE(Guest(2), nullptr);
    EXPECT_EQ(Guest(2)->GetSeat(), HallSeat(2));
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return Guest(2)->GetFieldValue(QStringLiteral("CITY")) == QLatin1String("Bonn"); },
                                      "Cora's new city does not come"));
    EXPECT_EQ(NamesHere(), (QStringList{"Cora Meier", "Eva Roth", "Jan Weiß"}));
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_address_database_replaced.png"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline after the sign-in was refused, the address database replaces the list here; File >
// Synchronize signs in again and replaces it on the server too, the seatings of the old guests
// with it.
TEST_F(ServerGuestImports, AnAddressDatabaseLoadedOfflineReplacesTheListAtSynchronize) {
    SeedRooms();
    ASSERT_NO_FATAL_FAILURE(OpenEvent());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QString qva = FDir.filePath(QStringLiteral("persons.qva"));
    test::WriteFile(qva, QStringLiteral("Jan,Weiß\nEva,Roth\n").toUtf8());
    const QStringList replaced{QStringLiteral("Eva Roth"), QStringLiteral("Jan Weiß")};
    RequireSignIn(true);
    S->OnFileDialog(qva);
    S->OnMessage(QStringLiteral("Yes"));
    CancelNextSignIn();
    ASSERT_TRUE(S->Menu({"File", "Import Guests", "From an Address Database..."}));
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_EQ(NamesHere(), replaced);
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize());
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(NamesHere(), replaced);
    EXPECT_EQ(NamesOnServer(), replaced);
    EXPECT_TRUE(SeatingsOnServer().isEmpty()) << "the old guests' seatings stayed on the server";
    ASSERT_NO_FATAL_FAILURE(Polls(2));
    EXPECT_EQ(NamesHere(), replaced);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
