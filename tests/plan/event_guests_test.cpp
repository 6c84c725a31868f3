// The event with its guests, guest list and rooms: names, states, computed fields, removals
// that must not leave links to freed guests, notifications and the name search.

#include "eventdata/guest_dataset.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/room_list.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "plan/guest_group.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan_fakes.h"
#include "common/test_support.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QXmlStreamAttributes>

using namespace qv;
using namespace qv::test;

namespace {

class GuestEventServices : public FakeEventServices {
public:
    using FakeEventServices::FakeEventServices;
    // The name matches in any letter case; every other name gets nullptr, so only the SYSTEM data
    // set can be looked up here.
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name.compare(QLatin1String("SYSTEM"), Qt::CaseInsensitive) == 0 ? &System : nullptr;
    }
    bool IsLoading() override { return Loading; }
    // Messages for other lists are dropped. Without this filter a seat or room notification could
    // upset the exact comparisons of Messages.
    void NotifyListeners(TQVListenerList list, quint32 message) override {
        if (list == TQVListenerList::GuestList) Messages.append(message);
    }
    TGenericDataSet System;
    bool Loading = false;
    QList<quint32> Messages;
};

// Fixture shared by all tests; googletest builds a new one for each, so guests, seats and recorded
// messages start fresh. Members are destroyed in reverse order: Room, Shell and Services go first,
// and Event, whose address Services was given, goes last.
class EventGuests : public ::testing::Test {
protected:
    // Adds a guest and returns a plain pointer to it. The pointer is taken before the move because
    // the guest list receives the ownership; it must not be used once the guest has been removed
    // and freed.
    TQV_Guest* AddGuest(const QString& first, const QString& last = {}) {
        auto guest = std::make_unique<TQV_Guest>(&Event, nullptr);
        guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), first);
        guest->FGuestData->SetField(QStringLiteral("SURNAME"), last);
        TQV_Guest* g = guest.get();
        Event.GuestList()->AddGuest(std::move(guest));
        return g;
    }
    // Puts a 60 by 60 seat at the top edge of the room. Callers that need several seats step x by
    // 100, which keeps them apart.
    TQV_Seat* AddSeat(int x) {
        return TQV_Seat::CreateSeat(Room.get(), {x, 0, 60, 60}, soTopOfTable, slpTop, false);
    }
    TGuestList& Guests() { return *Event.GuestList(); }

    TQV_Event Event;
    GuestEventServices Services{&Event};
    FakeShell Shell;
    std::unique_ptr<FakeRoot> Room = std::make_unique<FakeRoot>(TGPRect{0, 0, 2000, 2000});
};

TEST_F(EventGuests, DisplayNamesFromTheNameParts) {
    // The leading space in " Meier" is expected: NAME keeps the separator when the first name is
    // empty. GuestName2 omits the title in each row, drops a second name that has no first name
    // ("Maria" gives just "Meier"), and leaves out the comma when there is no surname.
    struct Case {
        const char *title, *first, *second, *last;
        bool withtitle;
        const char *name, *name2;
    } cases[] = {
        {"", "Anna", "", "Meier", false, "Anna Meier", "Meier, Anna"},
        {"Dr.", "Anna", "", "Meier", true, "Dr. Anna Meier", "Meier, Anna"},
        {"Dr.", "Anna", "", "Meier", false, "Anna Meier", "Meier, Anna"},
        {"", "", "", "Meier", false, " Meier", "Meier"},
        {"", "", "Maria", "Meier", false, " Maria Meier", "Meier"},
        {"", "Anna", "Maria", "Meier", false, "Anna Maria Meier", "Meier, Anna Maria"},
        {"", "Anna", "Maria", "", false, "Anna Maria", "Anna Maria"},
    };
    for (const Case& c : cases) {
        // The setting is stored before the name parts are written, so it applies whether NAME is
        // built on writing or on reading. Rows two and three differ only in this switch.
        Services.System.SetFieldAsBoolean(QStringLiteral("SYS_INCLUDETITLE2INNAME"), c.withtitle);
        TQV_Guest* g = AddGuest(QString());
        g->FGuestData->SetField(QStringLiteral("TITLE2"), QLatin1String(c.title));
        g->FGuestData->SetField(QStringLiteral("SECONDNAME"), QLatin1String(c.second));
        g->FGuestData->SetField(QStringLiteral("SURNAME"), QLatin1String(c.last));
        // The first name is written last, after the guest was created without one, so the names
        // must also follow later edits of single parts.
        g->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QLatin1String(c.first));
        EXPECT_EQ(g->FGuestData->GetField(QStringLiteral("NAME")), QLatin1String(c.name));
        EXPECT_EQ(g->GuestName2(), QLatin1String(c.name2)) << c.name;
    }
}

// The state index grows by one bit per step: 1 at the start, +2 once invited and confirmed, +4
// once seated, +8 once the ticket is printed, which gives 15. INVITED and CONFIRMED are set
// together, so the value for either one alone is not pinned here.
TEST_F(EventGuests, StateIndexOfAnInvitedSeatedConfirmedGuestWithPrintedTicketIs15) {
    TQV_Guest* g = AddGuest(QStringLiteral("Anna"), QStringLiteral("Meier"));
    EXPECT_EQ(g->GetStateIndex(), 1);
    g->FGuestData->SetField(QStringLiteral("INVITED"), QStringLiteral("1"));
    g->FGuestData->SetField(QStringLiteral("CONFIRMED"), QStringLiteral("1"));
    EXPECT_EQ(g->GetStateIndex(), 3);
    Event.RoomSeating()->SeatGuest(AddSeat(0), g);
    EXPECT_EQ(g->GetStateIndex(), 7);
    Event.Ticketing()->TicketPrinted(g);
    EXPECT_EQ(g->GetStateIndex(), 15);
}

TEST_F(EventGuests, CountsAndCostSumsAreComputedAndCannotBeWritten) {
    const QLocale before;
    // "4,50" and "1.009,00" depend on the German decimal comma and thousands point. The default
    // locale is global to the process, so the previous one is kept and set again at the end. All
    // checks are EXPECT, which lets the test reach that line after a failed check.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TQV_Guest* a = AddGuest(QStringLiteral("A"));
    TQV_Guest* b = AddGuest(QStringLiteral("B"));
    TQV_Guest* c = AddGuest(QStringLiteral("C"));
    a->FGuestData->SetField(QStringLiteral("DRINK"), QStringLiteral("WINE"));
    b->FGuestData->SetField(QStringLiteral("DRINK"), QStringLiteral("WINE"));
    a->SetInvited(true);
    b->SetInvited(true);
    b->FGuestData->SetField(QStringLiteral("CANCELLED"), QStringLiteral("1"));
    Event.SetField(QStringLiteral("EVT_WINE_COST"), QStringLiteral("4,50"));
    Event.SetField(QStringLiteral("EVT_DJ_PRICE"), QStringLiteral("1000"));

    EXPECT_FALSE(Event.SetField(QStringLiteral("COUNT_GUESTS"), QStringLiteral("99")));
    EXPECT_FALSE(Event.SetField(QStringLiteral("COSTSUM_X"), QStringLiteral("1")));
    // The refused write must leave nothing behind: the count is not a stored field, yet GetField
    // below still answers it with the computed value.
    EXPECT_FALSE(Event.ContainsField(QStringLiteral("COUNT_GUESTS")));
    EXPECT_EQ(Event.GetField(QStringLiteral("COUNT_GUESTS")), QStringLiteral("2"));
    EXPECT_EQ(Event.GetField(QStringLiteral("COUNT_PERSONS")), QStringLiteral("3"));
    EXPECT_EQ(Event.GetField(QStringLiteral("COUNT_CANCELLED")), QStringLiteral("1"));
    // None of the three guests is confirmed, but only A counts: B has cancelled and C was not
    // invited.
    EXPECT_EQ(Event.UnconfirmedCount(), 1);
    // Two wines at 4,50 give 9,00, so the drink of the cancelled guest B is still charged. The
    // total adds the 1000 for EVT_DJ_PRICE.
    EXPECT_EQ(Event.GetField(QStringLiteral("COSTSUM_DRINKS")), QStringLiteral("9,00"));
    EXPECT_EQ(Event.GetField(QStringLiteral("COSTSUM_TOTAL")), QStringLiteral("1.009,00"));
    // A price as the event window's amount fields keep it ("." before the cents) counts in the
    // German number format too.
    c->FGuestData->SetField(QStringLiteral("DRINK"), QStringLiteral("JUICE"));
    // C's juice at 2.25 raises the drinks from 9,00 to 11,25. Reading the point as a German
    // thousands separator would give 225 instead.
    Event.SetField(QStringLiteral("EVT_JUICE_COST"), QStringLiteral("2.25"));
    EXPECT_EQ(Event.GetField(QStringLiteral("COSTSUM_DRINKS")), QStringLiteral("11,25"));
    bool found = false;
    // Computed names are found in lower case too. The found flag tells a computed "0" apart from
    // an unknown field.
    EXPECT_EQ(Event.GetField(QStringLiteral("count_seated"), found), QStringLiteral("0"));
    EXPECT_TRUE(found);
    QLocale::setDefault(before);
}

TEST_F(EventGuests, AddRoomWithoutDefaultRoomGivesAnEmptyNamedPlan) {
    QTemporaryDir dir;
    // An empty temporary directory as program directory means there is no default room to load, so
    // AddRoom has to build the 600 by 600 plan itself.
    qputenv("QUORVEL_PROGRAM_DIR", dir.path().toUtf8());
    // The flag is cleared first so that IsModified below can only be true because of AddRoom.
    Event.SetModified(false);
    TQV_Group* plan = Event.RoomList()->AddRoom(QStringLiteral("Hall"));
    // Unset before the first ASSERT, which would leave the test early and let later tests inherit
    // the path of a deleted directory.
    qunsetenv("QUORVEL_PROGRAM_DIR");
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->GetObjectName(), QStringLiteral("Hall"));
    EXPECT_EQ(plan->GetObjectRect().Width, 600);
    EXPECT_EQ(plan->GetObjectRect().Height, 600);
    EXPECT_EQ(Event.RoomList()->Count(), 1);
    EXPECT_TRUE(Event.IsModified());
    TRoom* room = Event.RoomList()->GetRoom(0);
    // Record key, plan GUID and lookup key are one value.
    EXPECT_EQ(room->GetEGUID(), plan->EGUID());
    EXPECT_EQ(Event.RoomList()->GetRoomByGuid(plan->EGUID()), room);
    EXPECT_FALSE(room->GetAsXML().contains(QLatin1Char('\r')));
    // With one room, index 0 is the only valid one; an index equal to the count must throw instead
    // of returning a null pointer.
    EXPECT_THROW(Event.RoomList()->GetRoom(1), ERangeError);
    Event.RoomList()->RemoveRoom(room);
    EXPECT_EQ(Event.RoomList()->Count(), 0);
}

TEST_F(EventGuests, RemovingAGuestIsAnnouncedEvenWhileLoadingAddingIsNot) {
    TQV_Guest* g = AddGuest(QStringLiteral("A"));
    // Adding A outside of loading may itself be announced, so the record is emptied before the
    // part under test.
    Services.Messages.clear();
    Services.Loading = true;
    AddGuest(QStringLiteral("B"));
    EXPECT_TRUE(Services.Messages.isEmpty());
    // RemoveGuest hands the ownership back. Holding the result keeps the guest alive during the
    // check, so the single message comes from the removal and not from the destruction.
    std::unique_ptr<TQV_Guest> removed = Guests().RemoveGuest(g);
    EXPECT_EQ(Services.Messages, QList<quint32>{WM_GUESTLISTCHANGE});
}

// Takes three guests out by three routes: TQV_Guest::Delete, RemoveGuest followed by destroying
// the returned owner, and Clear. Each guest is seated and has a printed ticket, so every route has
// links to undo.
TEST_F(EventGuests, EveryRemovalDropsSeatAndTicketLinksOfBlockedSeatsAndPrintedTickets) {
    TQV_Seat* s1 = AddSeat(0);
    TQV_Seat* s2 = AddSeat(100);
    TQV_Seat* s3 = AddSeat(200);
    TQV_Guest* deleted = AddGuest(QStringLiteral("Deleted"));
    TQV_Guest* cleared = AddGuest(QStringLiteral("Cleared"));
    TQV_Guest* destroyed = AddGuest(QStringLiteral("Destroyed"));
    Event.RoomSeating()->SeatGuest(s1, deleted);
    Event.RoomSeating()->SeatGuest(s2, cleared);
    Event.RoomSeating()->SeatGuest(s3, destroyed);
    for (TQV_Guest* g : {deleted, cleared, destroyed})
        Event.Ticketing()->TicketPrinted(g);
    // The seat is blocked only after the guest sits on it; a blocked seat must still let go of its
    // guest on deletion.
    s1->SetSeatFlags(TSeatFlagSet{sfBlocked});
    // The key is copied now because the guest cannot be asked for it after Delete.
    const QUuid deletedKey = deleted->EGUID();

    TQV_Guest::Delete(deleted);
    EXPECT_EQ(s1->GetGuest(), nullptr);
    EXPECT_EQ(Event.GuestList()->GuestFromGUID(deletedKey), nullptr);
    // Only the address is passed on here; the guest behind it is gone and must not be
    // dereferenced.
    EXPECT_TRUE(Guests().IsFreed(deleted));

    std::unique_ptr<TQV_Guest> owned = Guests().RemoveGuest(destroyed);
    owned.reset();
    EXPECT_EQ(s3->GetGuest(), nullptr);

    Guests().Clear();
    EXPECT_EQ(s2->GetGuest(), nullptr);
    EXPECT_EQ(Event.RoomSeating()->LinkCount(), 0);
    EXPECT_EQ(Guests().SeatedCount(), 0);
}

TEST_F(EventGuests, LeavingTheGroupClearsTheGroupKeys) {
    TQV_Guest* g = AddGuest(QStringLiteral("A"));
    g->SetGroupByGroupID(QStringLiteral("G1"));
    ASSERT_NE(g->Group(), nullptr);
    EXPECT_FALSE(g->FGuestData->GetField(QStringLiteral("FK_guestgroup_ID")).isEmpty());
    // A null GUID means "no group". It has to empty both FK_guestgroup_ID and GROUPID, or the
    // guest would keep keys of a group it has left.
    g->SetGroupByGUID(QUuid());
    EXPECT_EQ(g->Group(), nullptr);
    EXPECT_TRUE(g->FGuestData->GetField(QStringLiteral("FK_guestgroup_ID")).isEmpty());
    EXPECT_TRUE(g->FGuestData->GetField(QStringLiteral("GROUPID")).isEmpty());
}

TEST_F(EventGuests, GuestElementRolesReadWholeAndLegacyKeysBuildTheGUID) {
    struct Case {
        // Roles from -1 to 1023 are taken as they are. Values just outside, 1024 and -2, and text
        // that is not a number fall back to 0.
        const char* role;
        TRoleID expected;
    } cases[] = {{"300", 300}, {"-1", -1}, {"1023", 1023}, {"1024", 0}, {"-2", 0}, {"x", 0}};
    for (const Case& c : cases) {
        QXmlStreamAttributes attribs;
        attribs.append(QStringLiteral("role"), QLatin1String(c.role));
        EXPECT_EQ(TQV_Guest::CreateFromXML(&Event, attribs)->ERole(), c.expected) << c.role;
    }
    TQV_Event keyed(QUuid(QStringLiteral("{01234567-89ab-cdef-0123-456789abcdef}")));
    QXmlStreamAttributes attribs;
    attribs.append(QStringLiteral("key"), QStringLiteral("12"));
    auto g = TQV_Guest::CreateFromXML(&keyed, attribs);
    // The old numeric key replaces the second block of the event's GUID in hexadecimal: 12 becomes
    // 000c where 89ab stood, and the rest stays. The original number remains readable in OLDID.
    EXPECT_EQ(g->EKey(), QStringLiteral("01234567-000c-cdef-0123-456789abcdef"));
    EXPECT_EQ(g->FGuestData->GetField(QStringLiteral("OLDID")), QStringLiteral("12"));
    QXmlStreamAttributes bad;
    // That block has four hex digits, so 65535 is the largest key that fits; 70000 must throw
    // rather than be cut down to another guest's key.
    bad.append(QStringLiteral("key"), QStringLiteral("70000"));
    EXPECT_THROW(TQV_Guest::CreateFromXML(&keyed, bad), ERangeError);
}

TEST_F(EventGuests, ImportDatasetsRefusesAnEmptySourceAndSyncsByRegistrationCode) {
    TQV_Guest* kept = AddGuest(QStringLiteral("Kept"));
    TQV_Guest* gone = AddGuest(QStringLiteral("Gone"));
    AddGuest(QStringLiteral("NoCode"));
    kept->FGuestData->SetField(QStringLiteral("EVENT_Anmeldecode"), QStringLiteral("K1"));
    gone->FGuestData->SetField(QStringLiteral("EVENT_Anmeldecode"), QStringLiteral("G1"));
    QString err;
    TGenericDataSet fresh0;
    fresh0.SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("No code"));
    // An import removes guests whose code is not in the source, so a source with no codes would
    // wipe out coded guests. It is refused with a message and the list keeps its three guests.
    EXPECT_FALSE(Guests().ImportDatasets({}, err));
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(Guests().Count(), 3);
    // The refusal is in the user's language.
    qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toUtf8());
    SetLanguage(QStringLiteral("DE"));
    EXPECT_FALSE(Guests().ImportDatasets({&fresh0}, err));
    SetLanguage(QStringLiteral("EN"));
    qunsetenv("QUORVEL_PROGRAM_DIR");
    EXPECT_EQ(err, QString::fromUtf8("Die Anmeldedaten enthalten keinen Gast mit Anmeldecode; die G\xC3\xA4steliste blieb unver\xC3\xA4ndert."));

    TGenericDataSet update, fresh;
    // "k1" must find the guest with "K1", as codes are compared without regard to case.
    update.SetField(QStringLiteral("EVENT_Anmeldecode"), QStringLiteral("k1"));
    update.SetField(QStringLiteral("CITY"), QStringLiteral("Bonn"));
    fresh.SetField(QStringLiteral("EVENT_Anmeldecode"), QStringLiteral("N1"));
    fresh.SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("New"));
    ASSERT_TRUE(Guests().ImportDatasets({&update, &fresh}, err));
    // Three guests minus Gone, whose code G1 is not in the source, plus New gives three again.
    // Kept is updated in place as the same object, NoCode stays because it has no code to compare,
    // and New goes to the end with a matching index.
    ASSERT_EQ(Guests().Count(), 3);
    EXPECT_EQ(Guests().GetGuest(0), kept);
    EXPECT_EQ(kept->FGuestData->GetField(QStringLiteral("CITY")), QStringLiteral("Bonn"));
    EXPECT_EQ(Guests().GetGuestName(1), QStringLiteral("NoCode"));
    EXPECT_EQ(Guests().GetGuestName(2), QStringLiteral("New"));
    EXPECT_EQ(Guests().GetGuest(2)->Index(), 2);
}

// Seats draw the menu code in a small circle: every shipped menu choice has a short text of
// one or two letters in each language.
TEST_F(EventGuests, EveryShippedMenuChoiceHasItsShortTextInBothLanguages) {
    TQV_Guest* guest = AddGuest(QStringLiteral("Anna"));
    qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toUtf8());
    TUTF8IniFile config(SourceDir() + QStringLiteral("/config/qvconfig.ini"));
    const QStringList menus =
        config.ReadString(QStringLiteral("Value Sets"), QStringLiteral("MENUE"), QString()).split(u',');
    ASSERT_GE(menus.size(), 4);
    const struct {
        const char* language;
        const char* menu;
        // The same choice gives "C" in English and "K" in German. "Fish" has no short text, so the
        // full name is shown.
        const char* shown;
    } cases[] = {{"EN", "Children", "C"}, {"DE", "Children", "K"}, {"DE", "Vegetarian", "V"}, {"EN", "Fish", "Fish"}};
    for (const auto& c : cases) {
        SetLanguage(QString::fromLatin1(c.language));
        // Clearing the field first makes sure a short text left from the previous language or menu
        // cannot satisfy the check.
        guest->FGuestData->SetField(QStringLiteral("MENUE"), QString());
        EXPECT_TRUE(guest->FMenuID.isEmpty());
        guest->FGuestData->SetField(QStringLiteral("MENUE"), QString::fromLatin1(c.menu));
        EXPECT_EQ(guest->FMenuID, QString::fromLatin1(c.shown)) << c.language << " " << c.menu;
    }
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(language));
        for (const QString& menu : menus) {
            guest->FGuestData->SetField(QStringLiteral("MENUE"), QString());
            guest->FGuestData->SetField(QStringLiteral("MENUE"), menu);
            // A menu without a short text falls back to its full name, as "Fish" does above. This
            // check catches that even for a name of one or two letters, which the length check
            // alone would accept.
            EXPECT_NE(guest->FMenuID, menu) << language << " " << menu.toStdString();
            EXPECT_TRUE(guest->FMenuID.size() >= 1 && guest->FMenuID.size() <= 2) << language << " " << menu.toStdString();
        }
    }
    SetLanguage(QStringLiteral("EN"));
    qunsetenv("QUORVEL_PROGRAM_DIR");
}

TEST_F(EventGuests, BulkAddNotifiesOnce) {
    std::vector<std::unique_ptr<TQV_Guest>> guests;
    for (int i = 0; i < 500; ++i)
        guests.push_back(std::make_unique<TQV_Guest>(&Event, nullptr));
    // Cleared after the guests are built, so that only the bulk add is measured: one message for
    // 500 guests, not one each.
    Services.Messages.clear();
    Guests().AddGuests(std::move(guests));
    EXPECT_EQ(Guests().Count(), 500);
    EXPECT_EQ(Services.Messages, QList<quint32>{WM_GUESTLISTCHANGE});
    EXPECT_EQ(Guests().GetGuest(499)->Index(), 499);
}

TEST_F(EventGuests, NameSearchByPrefixExactAndWildcard) {
    AddGuest(QStringLiteral("Jürgen"), QStringLiteral("Müller"));
    AddGuest(QStringLiteral("Anna"), QStringLiteral("Muller"));
    AddGuest(QStringLiteral("Jurek"), QStringLiteral("Nowak"));
    struct Case {
        const char* match;
        // A plain text is a prefix that ignores case and umlauts: "Jür" finds Jürgen and Jurek. A
        // trailing space asks for the whole name and tells umlauts apart, so "Müller " and "muller
        // " find one guest each. With * case counts but umlauts do not: "M*ller" finds both,
        // "m*ller" none. "Nowak, Jurek " shows that the surname-first form is searched too.
        int count;
    } cases[] = {{"Jür", 2},     {"jur", 2},          {"Müller ", 1}, {"muller ", 1},
                 {"M*ller", 2},  {"m*ller", 0},       {"Jurgen*", 1}, {"Nowak, Jurek ", 1},
                 {"xyz", 0}};
    for (const Case& c : cases) {
        QList<TQV_Guest*> found;
        EXPECT_EQ(Guests().SelectGuestsByName(QStringLiteral("   "), QString::fromUtf8(c.match),
                                              found),
                  c.count)
            << c.match;
    }
}

TEST_F(EventGuests, PersonListsOfUnknownEncodingAreRead) {
    QTemporaryDir dir;
    struct Case {
        QByteArray bytes;
        const char* firstname;
    } cases[] = {
        {QByteArray("J\xc3\xbcrgen,M\xc3\xbcller\r\n\r\n"), "Jürgen"},
        {QByteArray("J\xfcrgen,M\xfcller\n"), "Jürgen"},
        {QByteArray("\xef\xbb\xbf\xc3\x84nne,B\n"), "Änne"},
    };
    for (const Case& c : cases) {
        // The list is emptied for each row so that the count of 1 refers to this file alone.
        Guests().Clear();
        const QString path = dir.filePath(QStringLiteral("persons.txt"));
        WriteFile(path, c.bytes);
        QString err;
        ASSERT_TRUE(Guests().LoadData(path, err)) << err.toStdString();
        ASSERT_EQ(Guests().Count(), 1);
        EXPECT_EQ(Guests().GetGuest(0)->GetGuestNameFirst(), QString::fromUtf8(c.firstname));
    }
    QString err;
    EXPECT_FALSE(Guests().LoadData(dir.filePath(QStringLiteral("missing.txt")), err));
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(EventGuests, OnlyARegularFileIsReadAsPersonList) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("persons.fifo"));
    const QString zero = dir.filePath(QStringLiteral("zero.txt"));
    // Opening a FIFO for reading can block until a writer appears, and /dev/zero has no end. The
    // file type therefore has to be checked before any reading, or this test would hang.
    MakeFifo(fifo);
    // The path is a symbolic link, so the check must judge the target and not the link itself.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& path : {fifo, zero}) {
        QString err;
        EXPECT_FALSE(Guests().LoadData(path, err)) << path.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("not a regular file"))) << err.toStdString();
    }
    EXPECT_EQ(Guests().Count(), 0);
}

} // namespace
