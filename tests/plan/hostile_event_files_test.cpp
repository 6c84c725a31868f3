// Files that hurt the open event or its saves: a refused event file must leave the open
// event and the role configuration as they were, and a stray folder must not block saves.

#include "eventdata/event_xml_file.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "plan/guest_group.h"
#include "plan/room_file.h"
#include "plan/room_group.h"
#include "plan_fakes.h"
#include "common/event_services_fake.h"
#include "common/test_support.h"

#include <QDir>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::test;

namespace {

// A guest whose group key names no group of the file; tail follows the guests.
QByteArray GuestOfAMissingGroup(const QByteArray& tail) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
           "<guests><guest guid=\"a0000000-0000-0000-0000-00000000000a\"><guest-data>"
           "<FIRSTNAME>A</FIRSTNAME><GROUPID>lost</GROUPID>"
           "<FK_guestgroup_ID>{90000000-0000-0000-0000-000000000009}</FK_guestgroup_ID>"
           "</guest-data></guest></guests>\n" +
           tail;
}

} // namespace

// Each refused read used to add a group role to the open configuration, which the next save
// wrote; a read that is taken gives the new group its role when the event is adopted.
TEST(HostileEventFiles, ARefusedFileAddsNoRoleToTheOpenEvent) {
    EventScope scope;
    scope.Services.Roles.ResolveRoleConfig();
    const qint32 roles = scope.Services.Roles.RoleList()->GetCount();
    for (int attempt = 0; attempt < 3; ++attempt) {
        QString err;
        EXPECT_FALSE(ParseEventXML(GuestOfAMissingGroup("<rooms><room>"), "bad.qve", err));
        EXPECT_FALSE(err.isEmpty());
        EXPECT_EQ(scope.Services.Roles.RoleList()->GetCount(), roles) << attempt;
    }
    QString err;
    std::unique_ptr<TQV_Event> read =
        ParseEventXML(GuestOfAMissingGroup("</quorvel-event>\n"), "good.qve", err);
    ASSERT_TRUE(read) << err.toStdString();
    ASSERT_EQ(read->GroupList()->Count(), 1);
    EXPECT_EQ(scope.Services.Roles.RoleList()->GetCount(), roles);
    AdoptLoadedEvent(*read);
    TQV_GuestGroup* group = read->GroupList()->GetGroup(0);
    ASSERT_NE(group->GroupRole(), nullptr);
    EXPECT_EQ(scope.Services.Roles.RoleList()->GetCount(), roles + 1);
    read.reset();
}

// A folder named like the backup's temporary file blocked every save of the room.
TEST(HostileEventFiles, AFolderNamedLikeTheBackupsTemporaryFileDoesNotBlockSaves) {
    QTemporaryDir dir;
    const QString hall = dir.filePath("hall.qvr");
    ASSERT_TRUE(QDir(dir.path()).mkpath("hall.qvr.bak.tmp"));
    TQV_Group room(nullptr, {0, 0, 600, 600});
    room.SetEName("One");
    QString err;
    ASSERT_TRUE(room.SaveRoomData(hall, err)) << err.toStdString();
    const QByteArray first = ReadAll(hall);
    room.SetEName("Two");
    ASSERT_TRUE(room.SaveRoomData(hall, err)) << err.toStdString();
    EXPECT_EQ(ReadAll(RoomBackupFileName(hall)), first);
    EXPECT_NE(ReadAll(hall), first);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              (QStringList{"hall.qvr", "hall.qvr.bak", "hall.qvr.bak.tmp"}));
}

namespace {

// Services of the open event that run out of memory once armed, as a load of a huge file
// does deep inside the reader.
class OutOfMemoryServices : public FakeEventServices {
public:
    using FakeEventServices::FakeEventServices;
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        Fail();
        return FakeEventServices::GetDataSetByName(name);
    }
    QString ReadConfigString(const QString& s, const QString& k, const QString& d) override {
        Fail();
        return FakeEventServices::ReadConfigString(s, k, d);
    }
    QStringList ReadDefaultsSectionValues(const QString& s) override {
        Fail();
        return FakeEventServices::ReadDefaultsSectionValues(s);
    }
    void Fail() {
        if (Armed) throw std::bad_alloc();
    }
    bool Armed = false;
};

} // namespace

// A file too large for memory used to end the program: it is refused before it is read, and
// running out of memory while reading refuses the file, leaving the open event as it was.
TEST(HostileEventFiles, AFileTooLargeForMemoryIsRefusedAndTheOpenEventSurvives) {
    QTemporaryDir dir;
    const QString huge = dir.filePath("huge.qve");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(MaxEventFileSize() + 1)); // sparse: nothing is written
    }
    QString err;
    EXPECT_FALSE(LoadEventXMLFile(huge, err));
    EXPECT_TRUE(err.contains(huge) && err.contains("memory")) << err.toStdString();
    EXPECT_GE(EventMemoryBudget(), MaxEventFileSize() * EventMemoryPerFileByte);

    TQV_Event open;
    OutOfMemoryServices services(&open);
    AddNamedGuest(open, "Anna");
    const QByteArray before = EventToXML(open);
    services.Armed = true;
    err.clear();
    EXPECT_FALSE(ParseEventXML(GuestOfAMissingGroup("</quorvel-event>\n"), "big.qve", err));
    services.Armed = false;
    EXPECT_TRUE(err.contains("big.qve") && err.contains("not enough memory")) << err.toStdString();
    EXPECT_EQ(EventToXML(open), before);
}

namespace {

QByteArray GuestGuid(int i) {
    return QByteArray("a0000000-0000-0000-0000-") + QByteArray::number(100000000000 + i);
}

// guests guests, each but the first linked to the one before in its record, with relations in
// the file.
QByteArray LinkedGuests(int guests) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
                     "<guests>";
    for (int i = 0; i < guests; ++i)
        xml += "<guest guid=\"" + GuestGuid(i) + "\"><guest-data><FIRSTNAME>G" +
               QByteArray::number(i) + "</FIRSTNAME><GUESTLINKS>" + (i > 0 ? GuestGuid(i - 1) + ":L3" : QByteArray()) +
               "</GUESTLINKS><ESCORTLINKS></ESCORTLINKS></guest-data></guest>";
    xml += "</guests>\n<guestrelations>";
    for (int i = 0; i < guests; ++i)
        xml += "<guestrelation guest1=\"" + GuestGuid(i) + "\" guest2=\"" +
               GuestGuid((i + 7) % guests) + "\" reltype=\"LINK1\" pref=\"2\"/>";
    xml += "</guestrelations>\n</quorvel-event>\n";
    return xml;
}

} // namespace

// The link fields were written twice when the record stored them too, and the relations came
// out in another order on every save: saving what was read gives the same bytes again.
TEST(HostileEventFiles, LoadAndSaveIsAFixedPointWithEachLinkFieldOnce) {
    EventScope scope;
    QByteArray text = LinkedGuests(40);
    QList<QByteArray> saves;
    for (int round = 0; round < 3; ++round) {
        QString err;
        std::unique_ptr<TQV_Event> read = ParseEventXML(text, "links.qve", err);
        ASSERT_TRUE(read) << err.toStdString();
        text = EventToXML(*read);
        saves << text;
    }
    // The first line that differs, not the whole files.
    const auto firstDifference = [](const QByteArray& a, const QByteArray& b) {
        const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
        for (qsizetype i = 0; i < std::min(la.size(), lb.size()); ++i)
            if (la[i] != lb[i]) return "line " + std::to_string(i) + ": " + la[i].toStdString() + " | " + lb[i].toStdString();
        return la.size() == lb.size() ? std::string() : std::string("lengths differ");
    };
    EXPECT_EQ(firstDifference(saves[0], saves[1]), "");
    EXPECT_EQ(firstDifference(saves[1], saves[2]), "");
    const QByteArray& saved = saves[2];
    for (const char* field : {"<GUESTLINKS>", "<ESCORTLINKS>", "<ESCORTLINK>", "<ESCORT>"}) {
        qsizetype from = saved.indexOf("<guest ");
        int guests = 0;
        while (from >= 0) {
            const qsizetype end = saved.indexOf("</guest>", from);
            ASSERT_GT(end, from);
            EXPECT_LE(saved.mid(from, end - from).count(field), 1) << field << " in guest " << guests;
            from = saved.indexOf("<guest ", end);
            ++guests;
        }
        EXPECT_EQ(guests, 40);
    }
    EXPECT_GE(saved.count("<guestrelation "), 40);
}
