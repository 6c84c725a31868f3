// The seating history folded from the server's seating log: old and new seat per guest, deleted
// guests, rows that do not read, the sort by several keys and the sentences of seat changes.

#include "eventdata/room_seating.h"
#include "eventdata/seating_history.h"
#include "foundation/localization.h"
#include "plan/seat.h"
#include "plan_fakes.h"
#include "reports/report_sections.h"
#include "common/recording_log_sink.h"
#include "common/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace qv;
using namespace qv::test;

namespace {

// Answers the two log requests with fixed JSON and keeps what was asked.
class LogClient : public IQVRESTClient {
public:
    void UpdateDatasetFromJSON(IQV_RESTObject*, TGenericDataSet*, const QJsonObject&) override {}
    void DeleteRESTObject(IQV_RESTObject*) override {}
    // The seating log is asked for as a list. The list's own address and the parameters are joined
    // with a question mark into one string, so a test can check the start and the end of the whole
    // query in one entry of Queries.
    QJsonValue MakeRESTQueryJson(IQV_RESTObjectList* list, const QString& params) override {
        Queries.append(list->GetRESTURI() + u'?' + params);
        return SeatingLog;
    }
    // The guest log is asked for by a ready resource text that already holds its filter. Keeping
    // it apart from Queries lets a test count how often it was fetched.
    QJsonValue PerformRESTRequestJSon(const QString& resource) override {
        Requests.append(resource);
        return GuestLog;
    }
    // A test sets these answers before it reads. One left unset is a null QJsonValue without a
    // result list; the sorting test leaves GuestLog so, since its three guests are all in the
    // event.
    QJsonValue SeatingLog;
    QJsonValue GuestLog;
    QStringList Queries;
    QStringList Requests;
};

// Wraps rows in the envelope the log reader expects, a "results" list inside "d". The rows must be
// a complete JSON array with its brackets: text that does not parse yields an empty object here,
// not an error.
QJsonValue Answer(const QByteArray& rows) {
    return QJsonDocument::fromJson("{\"d\":{\"results\":" + rows + "}}").object();
}

// Builds one log row. Each arg call fills the lowest placeholders still open, so the calls must
// stay in number order: the id, then four texts at once, then the time, then the user. The event
// key is new for each row, so no test can rely on it matching the event.
QByteArray Row(int id, const QUuid& seat, const QUuid& person, const char* action, qint64 ms,
               const char* user = "anna") {
    return QStringLiteral(R"({"Logid":%1,"FK_event_ID":"%2","FK_seat_ID":"%3","FK_person_ID":"%4",)"
                          R"("Action":"%5","Ts_create":"/Date(%6)/","Modified_by":"%7"})")
        .arg(id)
        .arg(QUuid::createUuid().toString(QUuid::WithoutBraces), seat.toString(QUuid::WithoutBraces),
             person.toString(QUuid::WithoutBraces), QLatin1String(action))
        .arg(ms)
        .arg(QLatin1String(user))
        .toUtf8();
}

// Gives each test an event with three guests and two seats, a client with scripted answers and a
// sink for the log lines. Anna and Cleo share the surname Berg, so a sort by surname needs a
// second key to order them.
class SeatingHistory : public ::testing::Test {
protected:
    SeatingHistory() {
        qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toUtf8());
        SetLanguage(QStringLiteral("EN"));
        TQVLogger::SetLogSink(&Log);
        A = Scope.AddGuest(QStringLiteral("Anna"));
        A->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Berg"));
        B = Scope.AddGuest(QStringLiteral("Ben"));
        B->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Adler"));
        C = Scope.AddGuest(QStringLiteral("Cleo"));
        C->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Berg"));
        S1 = AddIndexedSeat(Scope.Event, Room.get(), 0);
        S2 = AddIndexedSeat(Scope.Event, Room.get(), 100);
    }
    ~SeatingHistory() override {
        // The logger was given the address of Log, a member that is destroyed right after this
        // body. The sink must be detached here, or a later log line would go to a dead object.
        TQVLogger::SetLogSink(nullptr);
        qunsetenv("QUORVEL_PROGRAM_DIR");
    }
    // Finds an entry by guest pointer, so it serves for guests of the event; entries of deleted
    // guests are reached by their place in the list. Null means the history has no entry for the
    // guest, which a test may expect.
    TSeatingHistoryEntry* EntryOf(TSeatingHistory& history, const TQV_Guest* guest) {
        for (TSeatingHistoryEntry* e : history.GetEntryList())
            if (e->FGuest == guest) return e;
        return nullptr;
    }

    EventScope Scope;
    std::unique_ptr<FakeRoot> Room = std::make_unique<FakeRoot>(TGPRect{0, 0, 2000, 2000});
    TRecordingSink Log;
    LogClient Client;
    TQV_Guest* A;
    TQV_Guest* B;
    TQV_Guest* C;
    TQV_Seat* S1;
    TQV_Seat* S2;
};

// Eight rows fold to four entries: three rows of Anna become one, Ben, the deleted guest and the
// unknown one get one each, and the row with the missing seat and the unreadable one give none.
TEST_F(SeatingHistory, EachGuestGetsTheSeatBeforeAndAfterWithTheLastChangesTimeAndUser) {
    const QUuid gone = QUuid::createUuid();
    const QUuid deleted = QUuid::createUuid();
    const QUuid unknown = QUuid::createUuid();
    Client.SeatingLog = Answer(
        "[" + Row(1, S1->EGUID(), A->EGUID(), "INSERT", 1700000000000) + "," +
        Row(2, S1->EGUID(), A->EGUID(), "REMOVE", 1700000001000) + "," +
        Row(3, S2->EGUID(), A->EGUID(), "INSERT", 1700000002000, "ben") + "," +
        Row(4, S1->EGUID(), B->EGUID(), "REMOVE", 1700000003000) + "," +
        Row(5, gone, C->EGUID(), "INSERT", 1700000004000) + "," +
        R"({"Logid":"x","FK_event_ID":null,"FK_seat_ID":"","FK_person_ID":"no guid","Action":"INSERT"},)" +
        Row(7, S1->EGUID(), deleted, "INSERT", 1700000005000) + "," +
        Row(8, S2->EGUID(), unknown, "REMOVE", 1700000006000) + "]");
    Client.GuestLog = Answer(R"([{"FK_person_ID":")" + deleted.toString(QUuid::WithoutBraces).toUtf8() +
                             R"(","Action":"DELETE","Firstname":"Dora","Lastname":"Ost"}])");
    TSeatingHistory history(&Scope.Event, &Client);
    history.Build(TDateTime(45000.5));

    // The start time 45000.5 counts days from 1899-12-30: day 45000 is 2023-03-15 and the half day
    // is noon, which gives the time in the filter.
    ASSERT_EQ(Client.Queries.size(), 1);
    EXPECT_TRUE(Client.Queries[0].startsWith(QStringLiteral("SeatingLogs?$filter=Ts_create ge datetime'2023-03-15T12:00:00.000'")))
        << Client.Queries[0].toStdString();
    EXPECT_TRUE(Client.Queries[0].endsWith(QStringLiteral("'&$orderby=Logid asc")));
    // The guest log is asked once, for the first guest the event does not have.
    EXPECT_EQ(Client.Requests, QStringList{QStringLiteral("GuestLogs?$filter=FK_event_ID eq guid'") +
                                           Scope.Event.EEventID().toString(QUuid::WithoutBraces) +
                                           QStringLiteral("' and Action eq 'DELETE'")});

    TSeatingHistoryEntry* a = EntryOf(history, A);
    ASSERT_NE(a, nullptr);
    // Row 2 took Anna off S1 and row 3 put her on S2. Time and user come from row 3, the last one:
    // 1700000002000 ms is 22:13:22 UTC.
    EXPECT_EQ(a->FOldSeat, S1);
    EXPECT_EQ(a->FNewSeat, S2);
    EXPECT_EQ(a->GetFieldValue(QStringLiteral("modified_by")), QStringLiteral("ben"));
    EXPECT_EQ(a->GetSortFieldValue(QStringLiteral("TIMESTAMP")), QStringLiteral("2023-11-14T22:13:22.000Z"));
    TSeatingHistoryEntry* b = EntryOf(history, B);
    ASSERT_NE(b, nullptr);
    // Ben's one row is a REMOVE, so he has an old seat but no new one, and the field gives a text
    // in place of a seat number.
    EXPECT_EQ(b->GetFieldValue(QStringLiteral("NEWSEAT.SEATNUMBER")), QStringLiteral("not seated"));
    EXPECT_EQ(b->FOldSeat, S1);
    // The seat of the event no longer exists: no entry.
    EXPECT_EQ(EntryOf(history, C), nullptr);

    const QList<TSeatingHistoryEntry*> entries = history.GetEntryList();
    ASSERT_EQ(entries.size(), 4);
    // Dora is not in the event, so her names come from the guest log and carry the mark. Her row
    // precedes the unknown guest's in the log, and the entries keep that order.
    EXPECT_EQ(entries[2]->GetFieldValue(QStringLiteral("GUEST.NAME")), QStringLiteral("Dora Ost (DELETED)"));
    EXPECT_EQ(entries[2]->GetFieldValue(QStringLiteral("GUEST.FIRSTNAME")), QStringLiteral("Dora (DELETED)"));
    // This key is neither in the event nor in the guest log, so a general text stands for the
    // name.
    EXPECT_EQ(entries[3]->GetFieldValue(QStringLiteral("GUEST.NAME")), QStringLiteral("(deleted guest)"));
    // The unreadable row was skipped and named; the rest of the log was read.
    EXPECT_TRUE(Log.Lines.join(u'\n').contains(QStringLiteral("Row 6 of the seating log was skipped")));
}

TEST_F(SeatingHistory, AnAnswerWithoutAListReadsNothingAndOddValuesReadAsZero) {
    TSeatingLog log(Scope.Event.EEventID());
    log.AddRows(QJsonDocument::fromJson(R"({"d":{}})").object());
    log.AddRows(QJsonValue(QStringLiteral("<html>")));
    EXPECT_TRUE(log.Entries().empty());
    // One line for each answer without a list: the object that lacks "results" and the plain text.
    EXPECT_EQ(Log.Lines.size(), 2);
    log.AddRows(Answer(R"([{"Logid":"x","FK_event_ID":"","FK_seat_ID":null,"FK_person_ID":null,)"
                       R"("Action":"INSERT","Ts_create":"2024-01-01"}])"));
    // Empty GUID members are refused by the GUID reader; a text of another form is no time.
    EXPECT_TRUE(log.Entries().empty());
    // The same log goes on collecting over several AddRows calls. The swapped time carries an
    // offset after the milliseconds, a form the reader does not take: the row stays, with its id,
    // and its time reads as 0.
    log.AddRows(Answer("[" + Row(9, S1->EGUID(), A->EGUID(), "INSERT", 0).replace("/Date(0)/", "/Date(1700000000000+01)/") + "]"));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0]->FTimeStamp.Value, 0.0);
    EXPECT_EQ(log.Entries()[0]->FLogId, 9);
}

TEST_F(SeatingHistory, SortsBySurnameThenNewestFirstAndKeepsMillisecondsApart) {
    Client.SeatingLog = Answer("[" + Row(1, S1->EGUID(), A->EGUID(), "INSERT", 1700000000001) + "," +
                               Row(2, S2->EGUID(), C->EGUID(), "INSERT", 1700000000003) + "," +
                               Row(3, S1->EGUID(), B->EGUID(), "INSERT", 1700000000002) + "]");
    TSeatingHistory history(&Scope.Event, &Client);
    QList<const ISeatingHistoryEntry*> rows = history.GetEntries(TDateTime(0));
    ASSERT_EQ(rows.size(), 3);
    // Keys are parted by a bar, and "#D" turns one of them to descending. Adler comes before Berg;
    // of the two Bergs, Cleo (…003) is newer than Anna (…001).
    report::SortHistoryRows(rows, history, QStringLiteral("GUEST.SURNAME|TIMESTAMP#D"));
    QStringList order;
    for (const ISeatingHistoryEntry* e : rows) order.append(e->GetFieldValue(QStringLiteral("GUEST.FIRSTNAME")));
    EXPECT_EQ(order, (QStringList{QStringLiteral("Ben"), QStringLiteral("Cleo"), QStringLiteral("Anna")}));
    // The times differ by one millisecond each, so a sort rounded to seconds would leave the
    // previous order, Ben, Cleo, Anna, and fail here.
    report::SortHistoryRows(rows, history, QStringLiteral("TIMESTAMP"));
    order.clear();
    for (const ISeatingHistoryEntry* e : rows) order.append(e->GetFieldValue(QStringLiteral("GUEST.FIRSTNAME")));
    EXPECT_EQ(order, (QStringList{QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo")}));
}

TEST_F(SeatingHistory, SeatChangesAreSentencesInTheUsersLanguage) {
    TSeatingLog log(Scope.Event.EEventID());
    log.AddRows(Answer("[" + Row(4, S1->EGUID(), A->EGUID(), "insert", 1) + "," +
                       Row(5, S1->EGUID(), A->EGUID(), "REMOVE", 2) + "," +
                       Row(6, S1->EGUID(), A->EGUID(), "MOVE", 3) + "]"));
    const QString seat = S1->GetDisplayName();
    // The number is the lowest log id that counts, itself included: 5 takes row 5 and leaves out
    // row 4.
    EXPECT_EQ(log.CalculateSeatingChanges(Scope.Event, 5),
              QStringList{QStringLiteral("%1 was taken off %2.").arg(A->GuestName(), seat)});
    // From 0 all three rows are in range, yet there are two sentences: the lower-case "insert"
    // counts, while "MOVE" gives none.
    EXPECT_EQ(log.CalculateSeatingChanges(Scope.Event, 0).size(), 2);
    EXPECT_TRUE(log.CalculateSeatingChanges(Scope.Event, 7).isEmpty());
    SetLanguage(QStringLiteral("DE"));
    // The seat name is asked for again and not taken from the variable above, which was filled
    // under English.
    EXPECT_EQ(log.CalculateSeatingChanges(Scope.Event, 4).first(),
              QStringLiteral("%1 wurde auf %2 gesetzt.").arg(A->GuestName(), S1->GetDisplayName()));
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
