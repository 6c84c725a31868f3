// The event file: the frame of the document, a round trip of a small event through save, load
// and save again, and the refusal of a broken file.

#include "eventdata/event_xml_file.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/room_list.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "foundation/graphics_resources.h"
#include "plan/guest_group.h"
#include "plan/label_object.h"
#include "plan/role_images.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table_factory.h"
#include "reports/report_list.h"
#include "plan_fakes.h"
#include "common/large_event.h"
#include "common/test_support.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace qv;
using namespace qv::test;

namespace {

const QUuid EventFileSeatGuid = QUuid::fromString(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));

// An event with guests (one in a group), a relation, a room with a table and a seat, and a
// seated guest whose ticket was printed.
class EventFile : public ::testing::Test {
protected:
    void SetUp() override {
        TQV_Guest* anna = AddNamedGuest(Scope.Event, QStringLiteral("Anna & <Co>\nline two"));
        TQV_Guest* bert = AddNamedGuest(Scope.Event, QStringLiteral("Bert \"B\" O'Neil\x01\x1f"));
        TQV_GuestGroup* group =
            Scope.Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&Scope.Event));
        TQV_Guest* carl = AddNamedGuest(Scope.Event, QStringLiteral("Carl"));
        Scope.Event.GroupList()->AddGuestToGroup(group->EGUID(), carl);
        anna->AddGuestLink(bert, 3);
        Scope.Event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala <2026>"));

        QString err;
        std::unique_ptr<TQV_Group> plan = ParseRoomXML(
            "<room description=\"Hall &amp; Bar\"><group width=\"600\" height=\"600\">"
            "<table left=\"100\" top=\"100\" width=\"120\" height=\"60\" shape=\"RECT\">"
            "<seat guid=\"11111111-2222-3333-4444-555555555555\" left=\"0\" top=\"0\" "
            "width=\"30\" height=\"30\"/></table></group></room>",
            modeLoad, err);
        ASSERT_TRUE(plan) << err.toStdString();
        Scope.Event.RoomList()->AddRoomWithPlan(std::move(plan), QStringLiteral("Hall & Bar"));
        ASSERT_TRUE(Scope.Event.RoomSeating()->AddLink(EventFileSeatGuid, anna->EGUID()));
        TTicketing& tickets = *Scope.Event.Ticketing();
        tickets.SetTicketNumber(anna, tickets.GetNextTicketNumber());
        Scope.Event.Ticketing()->TicketPrinted(anna);
        Scope.Event.EventPlanData()->SetField(QStringLiteral("CATERER"), QStringLiteral("Bistro & Co"));
        Scope.Event.EventBudgetRecord()->SetField(QStringLiteral("FLOWERS"), QStringLiteral("250"));
        TQV_Report* report = Scope.Event.ReportList()->AddReportInternal(
            QUuid::createUuid(), QStringLiteral("seating.rpt"), QStringLiteral("Seating <A>"));
        report->FReportData->SetField(QStringLiteral("SORT"), QStringLiteral("NAME|TABLE#D"));
        Anna = anna->EGUID();
        Bert = bert->EGUID();
    }

    QString FilePath(const char* name) const { return QDir(Dir.path()).filePath(QLatin1String(name)); }

    EventScope Scope;
    QUuid Anna;
    QUuid Bert;
    QTemporaryDir Dir;
};

TEST_F(EventFile, FrameLinesAndSectionOrder) {
    const QByteArray xml = EventToXML(Scope.Event);
    const QList<QByteArray> lines = xml.split('\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r");
    EXPECT_EQ(lines[1], "<quorvel-event version=\"3.0\" guid=\"" +
                            GUIDToFieldText(Scope.Event.EEventID()).toLatin1() + "\" >\r");
    EXPECT_EQ(GUIDToFieldText(Scope.Event.EEventID()).size(), 36);
    EXPECT_TRUE(xml.endsWith("</quorvel-event>\r\n"));
    for (qsizetype i = 0; i < xml.size(); ++i)
        if (xml[i] == '\n') {
            ASSERT_TRUE(i > 0 && xml[i - 1] == '\r') << "bare line feed at " << i;
        }
    qsizetype last = -1;
    for (const char* section : {"<event-data ", "<event-plan>", "<event-budget>", "<guest-groups>",
                                "<guests>", "<guestrelations>", "<rooms>", "<seatings>",
                                "<tickets ", "<reports>", "</quorvel-event>"}) {
        const qsizetype at = xml.indexOf(section);
        EXPECT_GT(at, last) << section;
        last = at;
    }
}

TEST_F(EventFile, SavedLoadedAndSavedAgainIsTheSameFile) {
    const QString first = FilePath("first.qve");
    const QString second = FilePath("second.qve");
    QString err;
    ASSERT_TRUE(SaveEventXMLFile(Scope.Event, first, err)) << err.toStdString();
    std::unique_ptr<TQV_Event> loaded = LoadEventXMLFile(first, err);
    ASSERT_TRUE(loaded) << err.toStdString();
    // As the main window does: the open event goes, the loaded one takes its roles.
    Scope.Event.Clear();
    Scope.Services.Event = loaded.get();
    AdoptLoadedEvent(*loaded);
    ASSERT_NE(loaded->GroupList()->GetGroup(0)->GroupRole(), nullptr);
    EXPECT_EQ(loaded->GroupList()->GetGroup(0)->GroupRole()->GuestGroup(),
              loaded->GroupList()->GetGroup(0));

    EXPECT_EQ(loaded->EEventID(), Scope.Event.EEventID());
    EXPECT_EQ(loaded->GetField(QStringLiteral("EVT_TITLE")), "Gala <2026>");
    EXPECT_EQ(loaded->GuestList()->Count(), 3);
    EXPECT_EQ(loaded->GroupList()->Count(), 1);
    EXPECT_EQ(loaded->GuestRelationList()->Count(), 1);
    ASSERT_EQ(loaded->RoomList()->Count(), 1);
    EXPECT_EQ(loaded->RoomList()->GetRoom(0)->GetName(), "Hall & Bar");
    TQV_Guest* anna = loaded->GetGuest(Anna);
    ASSERT_NE(anna, nullptr);
    EXPECT_EQ(anna->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")),
              "Anna & <Co>\nline two");
    // Characters XML cannot carry are dropped; quotes and apostrophes come back.
    ASSERT_NE(loaded->GetGuest(Bert), nullptr);
    EXPECT_EQ(loaded->GetGuest(Bert)->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")),
              "Bert \"B\" O'Neil");
    TQV_Seat* seat = loaded->RoomSeating()->SeatByGuid(EventFileSeatGuid);
    ASSERT_NE(seat, nullptr);
    EXPECT_EQ(loaded->RoomSeating()->LinkCount(), 1);
    EXPECT_EQ(loaded->Ticketing()->GetTicketId(anna), "00001/01");

    EXPECT_EQ(loaded->EventPlanData()->GetField(QStringLiteral("CATERER")), "Bistro & Co");
    EXPECT_EQ(loaded->EventBudgetRecord()->GetField(QStringLiteral("FLOWERS")), "250");
    ASSERT_EQ(loaded->ReportList()->Count(), 1);
    EXPECT_EQ(loaded->ReportList()->GetReport(0)->Description(), "Seating <A>");
    EXPECT_EQ(loaded->ReportList()->GetReport(0)->FReportData->GetField(QStringLiteral("SORT")),
              "NAME|TABLE#D");

    ASSERT_TRUE(SaveEventXMLFile(*loaded, second, err)) << err.toStdString();
    EXPECT_EQ(ReadAll(second).toStdString(), ReadAll(first).toStdString());
    Scope.Services.Event = &Scope.Event;
}

// A room name holding a vertical tab (a word processor's soft line break, pasted) was written
// raw, and the saved file no longer opened ("Unexpected ''"); so with U+0000 and U+FFFF from a
// server, in every text the plan, the roles, the tickets and the reports write besides the
// guests' fields. The file reads back, each text without what XML cannot carry.
TEST_F(EventFile, TextsHoldingWhatXmlCannotCarryAreSavedWithoutItAndReadBack) {
    // "Ha<VT>l<NUL>l<U+FFFF>" and the like: the text with those three left out.
    const auto pasted = [](const char* clean) {
        QString text = QString::fromUtf8(clean);
        text.insert(2, QChar(0xFFFF)).insert(1, QChar(0)).insert(1, QChar(0x0B));
        return text;
    };
    InitGraphicsResources();
    TQV_Group* plan = Scope.Event.RoomList()->GetRoomGroup(0);
    ASSERT_NE(plan, nullptr);
    TQV_Object* table = plan->GetChild(0);
    ASSERT_NE(table, nullptr);
    TRoleConfig& roles = Scope.Services.Roles;
    TQV_RoleImage* picture = roles.AddRoleImage(QUuid(), pasted("Teal"), QString(), QStringLiteral("#FF3060C0"), ritColor);
    ASSERT_NE(picture, nullptr);
    TQV_Role* ushers = roles.AddNewRole();
    ushers->SetRoleName(pasted("Ushers"));
    ushers->SetRoleInfo(pasted("At the door"));
    ushers->SetImage(picture->UniqueID());
    roles.ResolveRoleConfig();
    const int usherid = ushers->RoleId();
    Scope.Event.RoomList()->GetRoom(0)->SetName(pasted("Terrace"));
    table->SetObjectName(pasted("Table one"));
    table->SetHint(pasted("By the window"));
    TQV_LabelObject* label = TQV_LabelObject::CreateDefault(table);
    label->SetEText(pasted("Family"));
    plan->AddPrintArea(pasted("Left half"), TGPRect{0, 0, 300, 600});
    Scope.Event.Ticketing()->GetTicket(Scope.Event.GetGuest(Anna))->FTicketComment = pasted("Paid in cash");
    Scope.Event.GuestRelationList()->SetRelation(Scope.Event.GetGuest(Bert), Scope.Event.GetGuest(Anna),
                                                 pasted("Cousin"), 2, false);
    Scope.Event.ReportList()->GetReport(0)->SetEName(pasted("Door list"));

    QString err;
    std::unique_ptr<TQV_Event> loaded = ParseEventXML(EventToXML(Scope.Event), QStringLiteral("pasted.qve"), err);
    ASSERT_TRUE(loaded) << err.toStdString();
    TQV_Group* readplan = loaded->RoomList()->GetRoomGroup(0);
    ASSERT_TRUE(readplan && readplan->GetChild(0) && readplan->GetChild(0)->LabelCount() == 1 &&
                readplan->PrintAreas() && readplan->PrintAreas()->Count() == 1);
    const TQV_Object* readtable = readplan->GetChild(0);
    const auto* readlabel = dynamic_cast<const TQV_LabelObject*>(readtable->GetLabel(0));
    ASSERT_NE(readlabel, nullptr);
    const TRoleFileRole* readrole = nullptr;
    for (const TRoleFileRole& r : loaded->FLoadedRoles->Roles)
        if (r.Id == usherid) readrole = &r;
    ASSERT_NE(readrole, nullptr);
    const TRoleFileImage* readpicture = nullptr;
    for (const TRoleFileImage& i : loaded->FLoadedRoles->Images)
        if (i.Name.startsWith(u'T')) readpicture = &i;
    ASSERT_NE(readpicture, nullptr);
    const TGuestRelation* relation = loaded->GuestRelationList()->GetRelation(Bert, Anna);
    ASSERT_NE(relation, nullptr);
    // A hint escapes character 0 itself ("\z"), and so keeps it.
    EXPECT_EQ(readtable->RawHint(), QStringLiteral("B") + QChar(0) + QStringLiteral("y the window"));
    const std::pair<QString, const char*> read[] = {
        {loaded->RoomList()->GetRoom(0)->GetName(), "Terrace"},
        {readtable->EName(), "Table one"},
        {readlabel->EText(), "Family"},
        {readplan->PrintAreas()->GetItems(0).FAreaName, "Left half"},
        {readrole->Name, "Ushers"},
        {readrole->Info, "At the door"},
        {readpicture->Name, "Teal"},
        {loaded->Ticketing()->GetTicket(loaded->GetGuest(Anna))->FTicketComment, "Paid in cash"},
        {relation->reltype, "Cousin"},
        {loaded->ReportList()->GetReport(0)->Description(), "Door list"},
    };
    for (const auto& [text, clean] : read) EXPECT_EQ(text, QString::fromUtf8(clean));
}

TEST_F(EventFile, BrokenFileIsRefusedWithPositionAndChangesNothing) {
    const QString path = FilePath("broken.qve");
    const QByteArray whole = EventToXML(Scope.Event);
    struct Case {
        const char* what;
        QByteArray content;
    };
    std::vector<Case> cases = {
        {"mismatched tag", QByteArray(whole).replace("</guests>", "</guest>")},
        {"no event", "<?xml version=\"1.0\"?>\r\n<quorvel-room/>\r\n"},
    };
    for (int tenth = 1; tenth < 10; ++tenth)
        cases.push_back({"truncated", whole.left(whole.size() * tenth / 10)});
    for (const Case& c : cases) {
        WriteFile(path, c.content);
        QString err;
        std::unique_ptr<TQV_Event> loaded = LoadEventXMLFile(path, err);
        EXPECT_FALSE(loaded) << c.what << " " << c.content.size();
        EXPECT_TRUE(err.startsWith(path + ", line ")) << c.what << ": " << err.toStdString();
        EXPECT_TRUE(err.contains(", column ")) << c.what << ": " << err.toStdString();
        EXPECT_EQ(ReadAll(path), c.content) << c.what;
    }
    QString err;
    EXPECT_FALSE(LoadEventXMLFile(FilePath("missing.qve"), err));
    EXPECT_TRUE(err.contains("does not exist")) << err.toStdString();
    // The open event's guests, rooms, seat links and tickets are not touched by a failed load.
    const auto fromGuests = [](const QByteArray& xml) {
        return xml.mid(xml.indexOf("<guests>")).toStdString();
    };
    EXPECT_EQ(Scope.Event.GuestList()->Count(), 3);
    EXPECT_EQ(fromGuests(EventToXML(Scope.Event)), fromGuests(whole));
}

// Group roles are keyed by the group's GUID in the one role configuration: reading a copy of the
// open event, and then dropping it (a failed read, or one the caller does not take), must leave
// the open group its role.
TEST_F(EventFile, ReadingACopyOfTheOpenEventLeavesItsGroupRoles) {
    TQV_GuestGroup* open = Scope.Event.GroupList()->GetGroup(0);
    TQV_Role* role = open->GroupRole();
    ASSERT_NE(role, nullptr);
    const qint32 roles = Scope.Services.Roles.RoleList()->GetCount();
    const QByteArray whole = EventToXML(Scope.Event);
    const qsizetype cut = whole.size() * 9 / 10;
    ASSERT_LT(whole.indexOf("</guest-groups>"), cut);
    for (const QByteArray& content : {whole.left(cut), whole}) {
        QString err;
        std::unique_ptr<TQV_Event> copy = ParseEventXML(content, QStringLiteral("copy.qve"), err);
        EXPECT_EQ(bool(copy), content.size() == whole.size()) << err.toStdString();
        copy.reset();
        EXPECT_EQ(open->GroupRole(), role);
        EXPECT_EQ(role->GuestGroup(), open);
        EXPECT_EQ(Scope.Services.Roles.RoleList()->FindGroupRole(open->EGUID()), role);
        EXPECT_EQ(Scope.Services.Roles.RoleList()->GetCount(), roles);
    }
}

} // namespace

namespace {

// An event made on another computer brings roles and pictures this one does not have; they are
// written ahead of its rooms and guests. Its reserved seats keep their role and its guests and
// groups show their pictures; a role the event does not define either still leaves the seat.
// A read that fails leaves the configuration as it was.
TEST(EventFromAnotherComputer, SeatsKeepTheirRolesAndGuestsTheirPictures) {
    InitGraphicsResources();
    QByteArray written;
    int roleid = 0;
    QUuid picture, guest, group;
    {
        EventScope from;
        TRoleConfig& config = from.Services.Roles;
        TQV_RoleImage* image = config.AddRoleImage(QUuid(), QStringLiteral("teal"), QString(),
                                                   QStringLiteral("#FF3060C0"), ritColor);
        ASSERT_NE(image, nullptr);
        picture = image->UniqueID();
        TQV_Role* role = config.AddNewRole();
        role->SetImage(picture);
        config.ResolveRoleConfig();
        roleid = role->RoleId();
        QString err;
        std::unique_ptr<TQV_Group> plan = ParseRoomXML(
            "<room description=\"Hall\"><group width=\"600\" height=\"600\">"
            "<table left=\"100\" top=\"100\" width=\"120\" height=\"60\" shape=\"RECT\">"
            "<seat guid=\"11111111-2222-3333-4444-555555555555\" left=\"0\" top=\"0\" "
            "width=\"30\" height=\"30\"/></table></group></room>",
            modeLoad, err);
        ASSERT_TRUE(plan) << err.toStdString();
        TQV_SeatList seats;
        plan->GetSeats(seats);
        ASSERT_EQ(seats.size(), 1);
        seats.first()->SetSeatRole(roleid);
        ASSERT_EQ(seats.first()->ESeatRole(), roleid);
        from.Event.RoomList()->AddRoomWithPlan(std::move(plan), QStringLiteral("Hall"));
        TQV_Guest* anna = AddNamedGuest(from.Event, QStringLiteral("Anna"));
        anna->FGuestData->SetField(QStringLiteral("IMAGE"), GUIDToFieldText(picture));
        guest = anna->EGUID();
        TQV_GuestGroup* family = from.Event.GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(&from.Event));
        family->GetEDataset()->SetField(QStringLiteral("IMAGE"), GUIDToFieldText(picture));
        group = family->EGUID();
        written = EventToXML(from.Event);
    }
    const QByteArray reservation = "role-id=\"" + QByteArray::number(roleid) + '"';
    ASSERT_TRUE(written.contains(reservation)) << written.toStdString();

    EventScope here;
    TRoleConfig& config = here.Services.Roles;
    SetRoleImages(config.RoleImageList());
    const qint32 roles = config.RoleList()->GetCount();

    QString err;
    const QByteArray cut = written.left(written.indexOf("</rooms>"));
    EXPECT_FALSE(ParseEventXML(cut, QStringLiteral("cut.qve"), err));
    EXPECT_EQ(config.RoleList()->GetCount(), roles) << "a failed read changed the roles";
    EXPECT_EQ(config.RoleList()->FindRoleByID(roleid), nullptr);
    EXPECT_EQ(config.RoleImageList()->GetImageByGUID(picture), nullptr) << "a failed read added a picture";

    struct Case {
        const char* what;
        QByteArray content;
        int seatrole;
    };
    const Case cases[] = {
        {"the event's role", written, roleid},
        {"a role nobody defines", QByteArray(written).replace(reservation, "role-id=\"999\""), 0},
        {"a seat role beyond the role ids", QByteArray(written).replace(reservation, "role-id=\"1999\""), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TQV_Event> loaded = ParseEventXML(c.content, QStringLiteral("other.qve"), err);
        ASSERT_TRUE(loaded) << err.toStdString();
        AdoptLoadedEvent(*loaded);
        TQV_SeatList seats;
        loaded->RoomList()->GetRoomGroup(0)->GetSeats(seats);
        ASSERT_EQ(seats.size(), 1);
        EXPECT_EQ(seats.first()->ESeatRole(), c.seatrole);
        const int index = config.GetRoleImageIndexByGUID(picture);
        EXPECT_GE(index, 0);
        ASSERT_NE(loaded->GetGuest(guest), nullptr);
        EXPECT_EQ(loaded->GetGuest(guest)->GetImageIndex(), index) << "the guest shows no picture";
        ASSERT_NE(loaded->GroupList()->GetGroupByGuid(group), nullptr);
        EXPECT_EQ(loaded->GroupList()->GetGroupByGuid(group)->GetImageIndex(), index) << "the group shows no picture";
        // Saved again, the reservation stays as read.
        EXPECT_EQ(EventToXML(*loaded).contains(reservation), c.seatrole == roleid);
    }
    SetRoleImages(nullptr);
}

} // namespace

namespace {

// Guests with the fields of a planner's guest list, filled differently from guest to guest (so
// that records differ in which fields they have and where), in groups, related and seated: the
// file read back saves every guest with the same fields in the same order, and every line again.
TEST(LargeEventFile, FullGuestListsReadBackAsTheyWereSaved) {
    CreateTableFactory();
    FakeShell shell;
    LargeEventShape shape{400, 30, 10, 1600, 1, 20, 10, 150};
    shape.FullGuests = true;
    LargeEventScope scope(shape);
    const QByteArray saved = EventToXML(scope.Event);
    const int relations = scope.Event.GuestRelationList()->Count();
    QString err;
    std::unique_ptr<TQV_Event> loaded = ParseEventXML(saved, QStringLiteral("large.qve"), err);
    ASSERT_TRUE(loaded) << err.toStdString();
    // As the main window does: the open event goes, the loaded one takes its roles.
    scope.Event.Clear();
    scope.Services.Event = loaded.get();
    AdoptLoadedEvent(*loaded);
    EXPECT_EQ(loaded->GuestList()->Count(), 400);
    EXPECT_EQ(loaded->GroupList()->Count(), 30);
    EXPECT_EQ(loaded->GuestRelationList()->Count(), relations);
    EXPECT_EQ(loaded->GuestList()->SeatedCount(), 150);
    const QByteArray again = EventToXML(*loaded);
    scope.Services.Event = &scope.Event;
    // A guest's links follow the order of the relation index, in which a partner read in may
    // stand before one read earlier: they are compared as a set.
    const auto lines = [](const QByteArray& xml) {
        const QByteArray open = "<GUESTLINKS>";
        QList<QByteArray> result = xml.split('\n');
        for (QByteArray& line : result) {
            if (!line.startsWith(open)) continue;
            const qsizetype end = line.indexOf("</GUESTLINKS>");
            QList<QByteArray> items = line.mid(open.size(), end - open.size()).split('|');
            std::sort(items.begin(), items.end());
            line = open + items.join('|') + line.mid(end);
        }
        return result;
    };
    // The guests with all their fields, in the same order, line for line.
    const auto guestLines = [&lines](const QByteArray& xml) {
        const qsizetype from = xml.indexOf("<guests>"), to = xml.indexOf("</guests>");
        return lines(xml.mid(from, to - from));
    };
    const QList<QByteArray> want = guestLines(saved), got = guestLines(again);
    ASSERT_EQ(got.size(), want.size());
    for (qsizetype i = 0; i < want.size(); ++i)
        ASSERT_EQ(got[i].toStdString(), want[i].toStdString()) << "guest section line " << i + 1;
    // Everything line for line, in any order: groups and relations too are listed in the order
    // of hash tables.
    QList<QByteArray> all = lines(saved), allAgain = lines(again);
    std::sort(all.begin(), all.end());
    std::sort(allAgain.begin(), allAgain.end());
    ASSERT_EQ(allAgain.size(), all.size());
    for (qsizetype i = 0; i < all.size(); ++i)
        ASSERT_EQ(allAgain[i].toStdString(), all[i].toStdString()) << "sorted line " << i + 1;
}

} // namespace

namespace {

// An event whose file keeps the server's copy of its own record, written as copies were before
// (every quote as "&quot;"), with text that XML and JSON both reserve characters in.
QByteArray EventWithAKeptCopy() {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
           "<event-data><EVT_TITLE>Gala</EVT_TITLE></event-data>\n"
           "<server-copies>\n"
           "  <server-copy uri=\"Events(guid'e0000000-0000-0000-0000-00000000000e')\" >"
           "{&quot;Created_by&quot;:&quot;Ann &amp; Bert &lt;AB&gt;&quot;,&quot;Modified_by&quot;:&quot;Bert&quot;,"
           "&quot;Ts_create&quot;:&quot;/Date(1000)/&quot;,&quot;Ts_modif&quot;:&quot;/Date(2000)/&quot;,"
           "&quot;local&quot;:{&quot;drop&quot;:[],&quot;set&quot;:{&quot;EVT_TITLE&quot;:&quot;Gala&quot;}},"
           "&quot;server&quot;:{&quot;EVT_NOTE&quot;:&quot;Grüße ]]&gt; \\&quot;am See\\&quot;\\u000b\\u0000\\uffff\\ufffe&quot;,"
           "&quot;EVT_TITLE&quot;:&quot;Gala am See&quot;}}</server-copy>\n"
           "</server-copies>\n"
           "</quorvel-event>\n";
}

// The text written for an event read from xml and taken as the open one.
QByteArray ReadAndWrittenAgain(const QByteArray& xml) {
    EventScope scope;
    QString err;
    std::unique_ptr<TQV_Event> read = ParseEventXML(xml, QStringLiteral("kept.qve"), err);
    EXPECT_TRUE(read) << err.toStdString();
    if (!read) return {};
    scope.Services.Event = read.get();
    AdoptLoadedEvent(*read);
    const QByteArray written = EventToXML(*read);
    scope.Services.Event = &scope.Event;
    return written;
}

} // namespace

// A kept server copy was written as JSON turned into UTF-16, every quote escaped as "&quot;"
// and turned back, which took many times its size. It is written as its JSON text with only
// "&", "<" and ">" escaped; files written before read as ever, and the copy reads back the same.
// U+FFFE and U+FFFF, which XML cannot carry, were written raw and the file no longer opened:
// they go as JSON escapes, as the control characters do.
TEST(EventFileServerCopies, AKeptCopyIsWrittenAsItsJSONAndReadsBackTheSame) {
    const QByteArray written = ReadAndWrittenAgain(EventWithAKeptCopy());
    const qsizetype from = written.indexOf("<server-copies>");
    ASSERT_GE(from, 0) << written.toStdString();
    const QByteArray section = written.mid(from, written.indexOf("</server-copies>\r\n") + 18 - from);
    EXPECT_EQ(section.toStdString(),
              "<server-copies>\r\n"
              "  <server-copy uri=\"Events(guid'e0000000-0000-0000-0000-00000000000e')\" >"
              "{\"Created_by\":\"Ann &amp; Bert &lt;AB&gt;\",\"Modified_by\":\"Bert\",\"Ts_create\":\"/Date(1000)/\","
              "\"Ts_modif\":\"/Date(2000)/\",\"local\":{\"drop\":[],\"set\":{\"EVT_TITLE\":\"Gala\"}},"
              "\"server\":{\"EVT_NOTE\":\"Grüße ]]&gt; \\\"am See\\\"\\u000b\\u0000\\uffff\\ufffe\",\"EVT_TITLE\":\"Gala am See\"}}</server-copy>\r\n"
              "</server-copies>\r\n");
    EXPECT_EQ(ReadAndWrittenAgain(written).toStdString(), written.toStdString());
}

// The address a kept copy goes with is the server's: one holding what XML cannot carry was
// written raw, and the saved file did not open. It is left out of the address; a tab keeps its
// place, and the file opens with the copy.
TEST(EventFileServerCopies, AnAddressHoldingWhatXmlCannotCarryIsSavedSoThatTheFileOpens) {
    EventScope scope;
    QString err;
    std::unique_ptr<TQV_Event> read = ParseEventXML(EventWithAKeptCopy(), QStringLiteral("kept.qve"), err);
    ASSERT_TRUE(read) << err.toStdString();
    scope.Services.Event = read.get();
    AdoptLoadedEvent(*read);
    read->SetRESTURI(QStringLiteral("Events(guid'e0000000-0000-0000-0000-00000000000e')") + QChar(0x0B) + QChar(0xFFFF) +
                     QStringLiteral("\t<x>"));
    const QByteArray written = EventToXML(*read);
    scope.Services.Event = &scope.Event;
    EXPECT_TRUE(written.contains("uri=\"Events(guid'e0000000-0000-0000-0000-00000000000e')&#9;&lt;x&gt;\"")) << written.toStdString();
    std::unique_ptr<TQV_Event> again = ParseEventXML(written, QStringLiteral("kept.qve"), err);
    EXPECT_TRUE(again) << err.toStdString();
    QXmlStreamReader reader(written);
    QString uri;
    while (!reader.atEnd() && uri.isEmpty())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("server-copy"))
            uri = reader.attributes().value(QLatin1String("uri")).toString();
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_EQ(uri, QStringLiteral("Events(guid'e0000000-0000-0000-0000-00000000000e')\t<x>"));
}
