// A planner's two days with a wedding of 120 guests, driven through the program as a user drives
// it. Each step prints its time.

#include "planner_second_day.h"

namespace qv {
namespace {

// The steps run in one test because they build on each other through the fixture: the session S,
// the folder Dir and the DayOne values carry over, so a step can't be moved or run alone.
TEST_F(PlannerDay, AWeddingOf120Guests) {
    ASSERT_TRUE(Dir.isValid());
    const QString csv = Dir.filePath(QStringLiteral("Gästeliste.csv"));
    test::WriteFile(csv, GuestListCsv());
    {
        TStepClock clock(1);
        SetEventData();
    }
    // A failed ASSERT inside a step returns only from that step's method, so each stage asks here
    // before going on with a half-built event.
    if (HasFatalFailure()) return;
    {
        TStepClock clock(2);
        ImportGuests(csv);
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(3);
        EditGuests();
        if (!HasFatalFailure()) QuickEntry();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(4);
        BuildRoom();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(5);
        SeatGuests();
        // After the seating, because OwnRole reserves the first two seats it finds without a
        // guest.
        if (!HasFatalFailure()) OwnRole();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(6);
        PrintReports();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(7);
        Tickets();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(8);
        const QString qve = Dir.filePath(QStringLiteral("Hochzeit.qve"));
        // What the second day compares with.
        DayOneGuests = Guests()->Count();
        DayOneReservations = Reservations();
        // PrintAll walks the event's own report list and its keys must equal these three, so a
        // further report in the event needs its name here too.
        for (const QString& name : {QStringLiteral("Tischkarten"), QStringLiteral("Namensschilder"), QStringLiteral("Sitzordnung")})
            DayOnePrinted.insert(name, Printed(Dir.filePath(name + QStringLiteral(".pdf"))));
        SaveAndReopen(qve);
        if (HasFatalFailure()) return;
        // What the file holds, read as a planner's other tools read it.
        const QByteArray saved = test::ReadAll(qve);
        EXPECT_TRUE(saved.contains("Family of the bride"));
        EXPECT_TRUE(saved.contains(QStringLiteral("Müller-Lüdenscheidt").toUtf8()));
        // The ampersand stands escaped in the XML.
        EXPECT_TRUE(saved.contains(QStringLiteral("Hochzeit Jäger &amp; Weiß").toUtf8()));
        EXPECT_EQ(TPlannerSession::XmlElements(qve, QStringLiteral("guest")).size(), 121); // with the late guest
        SaveAndReopen(Dir.filePath(QStringLiteral("Hochzeit.qvex")));
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(9);
        SwitchToGerman();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(10);
        GermanSeatingList();
    }

    if (HasFatalFailure()) return;

    // The second day, on another computer.
    {
        TStepClock clock(11);
        ReopenOnAnotherComputer(Dir.filePath(QStringLiteral("Hochzeit.qvex")), false);
        // Each call replaces the session, so the later steps work on the event opened from this
        // file.
        if (!HasFatalFailure()) ReopenOnAnotherComputer(Dir.filePath(QStringLiteral("Hochzeit.qve")), true);
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(12);
        // Also switches the new session to German, whose captions the later steps use, and brings
        // in Astrid and Nils for them.
        ImportSecondList();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(13);
        EditLongValues();
        // Needs the guest form page that EditLongValues opened.
        if (!HasFatalFailure()) NewGroupAfterTheDay();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(14);
        TypeGermanDate();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(15);
        RelationByDrag();
    }
    if (HasFatalFailure()) return;
    {
        TStepClock clock(16);
        // Counts on from the highest number given: if that is 1, these two tickets get 2 and 3.
        TicketsWithoutAPrinter();
    }
}

} // namespace
} // namespace qv
