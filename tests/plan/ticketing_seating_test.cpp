// Tickets and seat links: ticket numbers and ids, marks, recorded prints, the seat swap and the
// printed-ticket rule, and the "tickets" and "seatings" sections of the event file.

#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "foundation/errors.h"
#include "plan/seat.h"
#include "plan_fakes.h"
#include "server/guid_text.h"

#include <QBuffer>
#include <QXmlStreamReader>

#include <functional>

using namespace qv;
using namespace qv::test;

namespace {

// A shell that answers the ticket questions and counts the warnings.
class TicketShell : public FakeShell {
public:
    // Answer starts out false, so a prompted action is refused until a test sets it to true. The
    // message id is logged before the answer goes back, so a refused question is recorded too.
    bool AskYesNo(const QString& msgid, const QStringList&) override {
        Questions << msgid;
        return Answer;
    }
    // Keeps the message id and drops the arguments, so tests compare warnings by id and order, not
    // by their final wording.
    void ShowInformationFmt(const QString& msgid, const QStringList&, qint32) override {
        Warnings << msgid;
    }
    bool Answer = false;
    QStringList Questions;
    QStringList Warnings;
};

// The order of the members matters: they are built from top to bottom, and the initialisers of A
// and B call Add, which needs Event to exist already. Services and Room also have to stay above
// whatever comes to use them.
class TicketsAndSeats : public ::testing::Test {
protected:
    TQV_Guest* Add(const QString& name) { return AddNamedGuest(Event, name); }
    TQV_Seat* AddSeat(int x) { return AddIndexedSeat(Event, &Room, x); }
    TTicketing& Tickets() { return *Event.Ticketing(); }
    TRoomSeating& Seating() { return *Event.RoomSeating(); }
    // The section writes into an open device, so the buffer is opened first. The bytes are
    // returned by value and outlive the local buffer.
    template <typename T>
    QByteArray Written(const T& section) {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        section.WriteXML(buf);
        return buf.data();
    }
    // Calls read with the attributes of every start element of the text.
    void ForEachElement(const QByteArray& xml,
                        const std::function<void(QStringView, const QXmlStreamAttributes&)>& read) {
        // atEnd() also becomes true after a parse error, so malformed text ends the loop instead
        // of hanging it. The check below the loop then tells an error from a normal end.
        QXmlStreamReader reader(xml);
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                read(reader.name(), reader.attributes());
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    }

    TQV_Event Event;
    FakeEventServices Services{&Event};
    TicketShell Shell;
    FakeRoot Room{TGPRect{0, 0, 2000, 2000}};
    TQV_Guest* A = Add(QStringLiteral("Anna"));
    TQV_Guest* B = Add(QStringLiteral("Bert"));
};

// A ticket id is the number padded to five digits, a slash and the print count padded to two.
// Longer numbers are not cut: 123456 printed 12 times gives "123456/12". A guest without a ticket
// has an empty id.
TEST_F(TicketsAndSeats, TicketIdsAndNumbers) {
    EXPECT_EQ(Tickets().GetTicketId(A), QString());
    Tickets().SetTicketNumber(A, 42);
    Tickets().TicketPrinted(A);
    EXPECT_EQ(Tickets().GetTicketId(A), "00042/01");
    Tickets().SetTicketNumber(B, 123456);
    for (int i = 0; i < 12; ++i) Tickets().IncrementPrintCount(B);
    EXPECT_EQ(Tickets().GetTicketId(B), "123456/12");

    // Belongs to the same event but holds no tickets of its own, so the numbers of A and B do not
    // count here. Resetting gives 0, and the next numbers are 1 and 2.
    TTicketing empty(&Event);
    EXPECT_EQ(empty.ResetTicketNumber(), 0);
    EXPECT_EQ(empty.GetNextTicketNumber(), 1);
    EXPECT_EQ(empty.GetNextTicketNumber(), 2);
    // Resetting puts the counter on the highest number in use: of 42 and 123456 that is 123456, so
    // the next ticket gets 123457.
    EXPECT_EQ(Tickets().ResetTicketNumber(), 123456);
    EXPECT_EQ(Tickets().GetNextTicketNumber(), 123457);
}

TEST_F(TicketsAndSeats, MarksAndRecordedPrintsAndMailings) {
    // Unmarking a ticket never printed drops the link with its number.
    Tickets().SetTicketNumber(A, 7);
    EXPECT_TRUE(Tickets().SelectForPrinting(A, true));
    EXPECT_TRUE(Tickets().IsSelectedForPrinting(A));
    // The mark was set through this same object, so it counts as this session's own and not as one
    // from another session.
    EXPECT_FALSE(Tickets().IsSelectedForPrintingOtherSession(A));
    EXPECT_TRUE(Tickets().SelectForPrinting(A, false));
    EXPECT_EQ(Tickets().GetTicket(A), nullptr);

    // A printed ticket asks before it is marked again and keeps its link when unmarked.
    Tickets().TicketMailed(A);
    // The link was dropped just above, so recording a mailing has to create a new one for A.
    EXPECT_TRUE(Tickets().TicketHasBeenMailed(A));
    EXPECT_GT(Tickets().GetTicketMailTS(A), 0);
    Tickets().TicketPrinted(A);
    // Printing after mailing takes the mailed state back: the order of the two calls decides the
    // result.
    EXPECT_FALSE(Tickets().TicketHasBeenMailed(A));
    EXPECT_TRUE(Tickets().TicketHasBeenPrinted(A));
    EXPECT_FALSE(Tickets().SelectForPrinting(A, true));
    // Checked before Answer is changed, while the log holds just the one refused attempt.
    EXPECT_EQ(Shell.Questions, QStringList{"TICKET_ALREADY_PRINTED_WARNING"});
    Shell.Answer = true;
    EXPECT_TRUE(Tickets().SelectForPrinting(A, true));
    EXPECT_TRUE(Tickets().SelectForPrinting(A, false));
    ASSERT_NE(Tickets().GetTicket(A), nullptr);
    EXPECT_FALSE(Tickets().IsSelectedForPrinting(A));

    // Mailing needs a seat and an address.
    EXPECT_FALSE(Tickets().SelectForMailing(B, true));
    Seating().SeatGuest(AddSeat(0), B);
    // B has a seat now, so the refusal comes from the missing address.
    EXPECT_FALSE(Tickets().SelectForMailing(B, true));
    B->FGuestData->SetField("EMAIL", "bert@example.org");
    EXPECT_TRUE(Tickets().SelectForMailing(B, true));
    // The seat is tested before the address: the first try lacked both but warned about the seat
    // alone. The successful third try adds no warning.
    EXPECT_EQ(Shell.Warnings, (QStringList{"NO_SEAT_ASSIGNED", "NO_MAILRECEIVER_ASSIGNED"}));
}

TEST_F(TicketsAndSeats, TicketsSurviveTheEventFileAndTheNumberingGoesOn) {
    Tickets().SetTicketNumber(A, Tickets().GetNextTicketNumber());
    Tickets().SetTicketNumber(B, Tickets().GetNextTicketNumber());
    Tickets().TicketPrinted(A);
    // Quotes, an ampersand and angle brackets would break the attribute if they were written
    // unescaped.
    Tickets().GetTicket(B)->FTicketComment = "row \"3\" & <near> the stage";
    Tickets().SelectForPrinting(B, true);
    Tickets().GetNextTicketNumber(); // handed out to a ticket that was then dropped
    const QByteArray xml = Written(Tickets());
    // next-number holds the last number handed out, not the one to come. A and B took 1 and 2, the
    // dropped ticket took 3, so 3 is written and the reader goes on with 4.
    EXPECT_TRUE(xml.startsWith("<tickets next-number=\"3\">\n"));

    // A second, empty object on the same event: the guest ids in the text can be matched to A and
    // B, while the original tickets stay available for comparison.
    TTicketing read(&Event);
    int added = 0;
    ForEachElement(xml, [&](QStringView name, const QXmlStreamAttributes& attributes) {
        if (name == QLatin1String("tickets")) read.ReadTicketsXML(attributes);
        if (name == QLatin1String("ticket")) added += read.ReadTicketXML(attributes) ? 1 : 0;
    });
    EXPECT_EQ(added, 2);
    EXPECT_EQ(read.GetTicketId(A), "00001/01");
    EXPECT_TRUE(read.TicketHasBeenPrinted(A));
    EXPECT_EQ(read.GetTicket(A)->FPrintTimestamp, Tickets().GetTicket(A)->FPrintTimestamp);
    EXPECT_TRUE(read.IsSelectedForPrinting(B));
    EXPECT_EQ(read.GetTicket(B)->FTicketComment, "row \"3\" & <near> the stage");
    EXPECT_EQ(read.GetNextTicketNumber(), 4);
    // Sizes are compared because the counter has moved from 3 to 4 through the call above. Both
    // are one digit long, so the lengths still agree although the texts differ.
    EXPECT_EQ(Written(read).size(), xml.size());
}

// Two kinds of refusal are kept apart: a bad value for a known guest throws, while an id that
// matches no guest returns false, so that the caller can skip the element and read on.
TEST_F(TicketsAndSeats, BadTicketElementsAreRefusedWithoutTrace) {
    TTicketing read(&Event);
    const QString a = A->EKey();
    struct Case {
        QString Xml;
        bool Throws;
    } cases[] = {
        {"<ticket guest-id=\"" + a + "\" number=\"x\" />", true},
        {"<ticket guest-id=\"" + a + "\" states=\"64\" />", true},
        {"<ticket guest-id=\"" + a + "\" printcount=\"-1\" />", true},
        {"<ticket guest-id=\"" + GUIDToText36(QUuid::createUuid()) + "\" />", false},
        {"<ticket guest-id=\"junk\" number=\"5\" />", false},
    };
    for (const Case& c : cases) {
        // The reader has to stand on the start element before attributes() returns anything, hence
        // the assertion that follows.
        QXmlStreamReader reader(c.Xml);
        ASSERT_TRUE(reader.readNextStartElement());
        if (c.Throws)
            EXPECT_ANY_THROW(read.ReadTicketXML(reader.attributes())) << c.Xml.toStdString();
        else
            EXPECT_FALSE(read.ReadTicketXML(reader.attributes())) << c.Xml.toStdString();
        // All cases share one object, so a ticket left half built by a throwing case would show up
        // here.
        EXPECT_EQ(read.Count(), 0);
    }
    // The refused element with number 5 must not move the counter either, so numbering still
    // begins at 1.
    EXPECT_EQ(read.GetNextTicketNumber(), 1);
}

TEST_F(TicketsAndSeats, SwapUnseatAndThePrintedTicketRule) {
    TQV_Seat* s1 = AddSeat(0);
    TQV_Seat* s2 = AddSeat(100);
    Seating().SeatGuest(s1, A);
    Seating().SeatGuest(s2, B);
    // A comes from s1 and takes B's seat, so B moves to s1 in exchange. The return value is the
    // guest who was displaced.
    EXPECT_EQ(Seating().SeatGuest(s2, A), B);
    EXPECT_EQ(Seating().GetSeat(A), s2);
    EXPECT_EQ(Seating().GetSeat(B), s1);

    // An unseated guest dropped on a taken seat leaves the occupant unseated.
    TQV_Guest* C = Add(QStringLiteral("Carl"));
    EXPECT_EQ(Seating().SeatGuest(s1, C), B);
    EXPECT_EQ(Seating().GetSeat(B), nullptr);
    EXPECT_EQ(Seating().GetGuest(s1), C);

    // C's printed ticket fixes C on seat 1.
    Tickets().TicketPrinted(C);
    // Without the printed ticket this would swap A and C, as it did for A and B above. Here both
    // stay where they are, and B remains without a seat, which leaves two links.
    Seating().SeatGuest(s1, A);
    EXPECT_EQ(Seating().GetSeat(A), s2);
    EXPECT_EQ(Seating().GetSeat(C), s1);
    EXPECT_EQ(Seating().LinkCount(), 2);

    // Clearing an empty seat still counts as a change.
    TQV_Seat* s3 = AddSeat(200);
    // Adding seats and seating guests may have marked the event as changed already, so the flag is
    // cleared to make the next call the sole cause.
    Event.SetEModified(false);
    Seating().SetSeatLink(s3, nullptr);
    EXPECT_TRUE(Event.IsModified());
}

TEST_F(TicketsAndSeats, SeatLinksRoundTripAndDuplicatesKeepTheFirstLink) {
    TQV_Seat* s1 = AddSeat(0);
    TQV_Seat* s2 = AddSeat(100);
    Seating().SeatGuest(s1, A);
    Seating().SeatGuest(s2, B);
    const QByteArray xml = Written(Seating());
    EXPECT_TRUE(xml.startsWith("<seatings>\n"));
    EXPECT_TRUE(xml.contains("  <seat-link seat-id=\"" + GUIDToText36(s1->EGUID()).toUtf8() +
                             "\" guest-id=\"" + A->EKey().toUtf8() + "\" />\n"));

    // Created after the text was written, so the written links do not mention it. In the second
    // text it is the seat B ends up on.
    TQV_Seat* s3 = AddSeat(200);
    const QByteArray s1id = GUIDToText36(s1->EGUID()).toUtf8();
    const QByteArray s3id = GUIDToText36(s3->EGUID()).toUtf8();
    const QByteArray aid = A->EKey().toUtf8();
    const QByteArray bid = B->EKey().toUtf8();
    // The first link puts A on s1. The second is refused because s1 is taken, the third because A
    // is seated. The fourth seats B on s3, and its braces show that both spellings of an id are
    // read.
    const QByteArray dupes = "<seatings>"
                             "<seat-link seat-id=\"" + s1id + "\" guest-id=\"" + aid + "\" />"
                             "<seat-link seat-id=\"" + s1id + "\" guest-id=\"" + bid + "\" />"
                             "<seat-link seat-id=\"" + s3id + "\" guest-id=\"" + aid + "\" />"
                             "<seat-link seat-id=\"{" + s3id + "}\" guest-id=\"" + bid + "\" />"
                             "</seatings>";
    // The order counts: the checks after the loop describe the second text. After the first one B
    // sits on s2.
    for (const QByteArray& text : {xml, dupes}) {
        Seating().Clear();
        Seating().AddSeatList({s1, s2, s3});
        ForEachElement(text, [&](QStringView name, const QXmlStreamAttributes& attributes) {
            if (name == QLatin1String("seat-link")) Seating().ReadSeatLinkXML(attributes);
        });
        EXPECT_EQ(Seating().GetSeat(A), s1);
        EXPECT_EQ(Seating().GetGuest(s1), A);
    }
    EXPECT_EQ(Seating().GetSeat(B), s3);
    EXPECT_EQ(Seating().GetGuest(s2), nullptr);
    EXPECT_EQ(Seating().LinkCount(), 2);
}

} // namespace

namespace {

// Sorting by the key in ascending order gives the sequence. Even numbers get 1000 divided by the
// number, without the fraction: 10 gives 100, 4 gives 250, 3000 gives 0. Odd numbers get 500 plus
// the number: 7 gives 507. Zero cannot divide and gets 500; text that is no number sorts like seat
// 1.
TEST(SeatNumberSortKey, EvenSeatsFirstFromTheHighestThenOddSeatsUpwards) {
    struct Case {
        const char* SeatId;
        qint32 Key;
    } cases[] = {{"1", 501},  {"2", 500},  {"3", 503},   {"4", 250}, {"10", 100},
                 {"0", 500},  {"x", 501},  {"", 501},    {"-1", 499}, {"-2", -500},
                 {"3000", 0}, {"7", 507}};
    for (const Case& c : cases)
        EXPECT_EQ(SeatNumberSortKey(QString::fromLatin1(c.SeatId)), c.Key) << c.SeatId;
}

TEST_F(TicketsAndSeats, ComputedFieldsOfSeatTableAndTicket) {
    const char* seatfields[] = {"SEATNUMBER",  "SEATNUMBER_SPECIAL", "TABLEID",
                                "TABLESORTID", "SEATAUTH",           "TABLE_TICKETLAYOUT",
                                "TABLE_MAILTEMPLATE", "TICKET_ID",   "SEATING_TIMESTAMP",
                                "TICKET_MAILTIMESTAMP"};
    for (const char* name : seatfields)
        EXPECT_EQ(A->GetFieldValue(QLatin1String(name)), QString()) << name;
    // Unlike the blank fields above, a missing seat gives the null id here, and a missing ticket
    // gives the number 0. The lower-case name shows that case does not matter.
    EXPECT_EQ(A->GetFieldValue("seatid"), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(A->GetFieldValue("TICKET_NUMBER"), "0");
    EXPECT_EQ(A->GetFieldValue(QString()), QString());

    FakeTable table(&Room, {0, 0, 400, 400});
    // Set on the table, not on the guest: the value is found by going from the guest to the seat
    // and on to its table.
    table.MetaDataForWrite().SetField("TICKETLAYOUT", "gala");
    TQV_Seat* seat = TQV_Seat::CreateSeat(&table, {0, 0, 60, 60}, soTopOfTable, slpTop, false);
    // Feeds two fields: SEATNUMBER gives the text "4", SEATNUMBER_SPECIAL the sort key 1000 / 4 =
    // 250.
    seat->SetSeatID("4");
    seat->SetESeatAuth(sa_userB);
    Seating().SeatGuest(seat, A);
    EXPECT_EQ(A->GetFieldValue("seatnumber_special"), "250");
    EXPECT_EQ(A->GetFieldValue("SEATAUTH"), "SEATAUTH_B");
    EXPECT_EQ(A->GetFieldValue("TABLE_TICKETLAYOUT"), "gala");
    EXPECT_EQ(A->GetRawFieldValue("SEATNUMBER"), "4");

    A->SetTicketNumber(42);
    A->TicketPrinted();
    EXPECT_EQ(A->GetFieldValue("TICKET_ID"), "00042/01");
    EXPECT_TRUE(A->TicketHasBeenPrinted());
    // A has a seat, but nothing has been mailed yet, so there is no mailing the seat could be
    // newer than.
    EXPECT_FALSE(A->NewSeatSinceMail());
    A->TicketMailed();
    EXPECT_TRUE(A->GetFieldValue("TICKET_MAILTIMESTAMP").endsWith('Z'));
}

TEST_F(TicketsAndSeats, EscortFieldsComeFromTheEscort) {
    A->FGuestData->SetField("ESCORTLINK", B->EKey() + ":L4");
    EXPECT_EQ(A->GetFieldValue("escort_firstname"), "Bert");
    EXPECT_EQ(A->GetRawFieldValue("ESCORT_FIRSTNAME"), "Bert");
    // The link does not come back as stored: the part after the colon is L4 in the data and L5
    // when read through GetFieldValue.
    EXPECT_EQ(A->GetFieldValue("ESCORTLINK"), B->EKey() + ":L5");
    TQV_Guest* C = Add(QStringLiteral("Carl"));
    // Without an escort the fields are blank, and they do not fall back on Carl's own first name.
    EXPECT_EQ(C->GetFieldValue("ESCORT_FIRSTNAME"), QString());
    EXPECT_EQ(C->GetRawFieldValue("ESCORT_FIRSTNAME"), QString());
    EXPECT_EQ(C->GetFieldValue("ESCORTLINK"), QString());
}

} // namespace
