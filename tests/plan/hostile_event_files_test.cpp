// Files that hurt the open event or its saves: a refused event file must leave the open
// event and the role configuration as they were, and a stray folder must not block saves.

#include "eventdata/event_xml_file.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "foundation/localization.h"
#include "plan/guest_group.h"
#include "plan/room_file.h"
#include "plan/room_group.h"
#include "plan_fakes.h"
#include "common/event_services_fake.h"
#include "common/test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QV_HOSTILE_FILES_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV_HOSTILE_FILES_ASAN 1
#endif
#endif
#ifdef QV_HOSTILE_FILES_ASAN
extern "C" void __sanitizer_purge_allocator();
#endif

using namespace qv;
using namespace qv::test;

namespace {

// A guest whose group key names no group of the file; tail follows the guests.
QByteArray GuestOfAMissingGroup(const QByteArray& tail) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
           "<guests><guest guid=\"a0000000-0000-0000-0000-00000000000a\" role=\"0\"><guest-data>"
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

// A room save refused by a file-size limit said only "Write error: Unknown error", and one
// whose backup copy of the previous file could not be written said "Cannot keep a backup of ..."
// in English, without the reason: both name the limit in the planner's language, and the room
// file stays as it was.
TEST(HostileEventFiles, ARoomSaveRefusedByAFileSizeLimitNamesTheCause) {
    const QString big(20000, u'x'); // some 20 kB, past the limit
    const struct {
        const char* what;
        QString previous, next;
        const char* en;
        const char* de;
        bool namesFile; // the file's writer names it; the room message names it besides
    } cases[] = {
        {"the new file", QStringLiteral("Small"), big,
         "a limit set for this program lets it write files of at most 4096 bytes",
         "Dateien von höchstens 4096 Bytes schreiben darf", true},
        {"the backup", big, QStringLiteral("Small"),
         "the previous file could not be kept as a backup: File too large: a limit set for this program lets it "
         "write files of at most 4096 bytes",
         "die bisherige Datei ließ sich nicht als Sicherung aufbewahren: ", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString hall = dir.filePath("hall.qvr");
        TQV_Group room(nullptr, {0, 0, 600, 600});
        room.SetEName(c.previous);
        QString err;
        ASSERT_TRUE(room.SaveRoomData(hall, err)) << err.toStdString();
        const QByteArray before = ReadAll(hall);
        room.SetEName(c.next);
        const QString report = dir.filePath("error.txt");
        for (const auto& [language, cause] : {std::pair{"EN", c.en}, std::pair{"DE", c.de}}) {
            SCOPED_TRACE(language);
            const char* lang = language;
            // The child, which ends after the save, reads the shipped language files.
            const std::optional<bool> saved = RunWithFileSizeLimit(4096, [&] {
                qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
                SetLanguage(QLatin1String(lang));
                QString error;
                const bool ok = room.SaveRoomData(hall, error);
                QFile out(report);
                if (out.open(QIODevice::WriteOnly)) out.write(error.toUtf8());
                return ok;
            });
            ASSERT_TRUE(saved.has_value());
            EXPECT_FALSE(*saved);
            const QString message = QString::fromUtf8(ReadAll(report));
            EXPECT_TRUE(message.contains(QString::fromUtf8(cause))) << message.toStdString();
            EXPECT_TRUE(message.contains(QStringLiteral("4096"))) << message.toStdString();
            if (c.namesFile) {
                EXPECT_TRUE(message.contains(hall)) << message.toStdString();
            }
            EXPECT_FALSE(message.contains("Unknown error") || message.contains("Cannot keep")) << message.toStdString();
            EXPECT_EQ(ReadAll(hall), before);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"error.txt", "hall.qvr"}));
        }
    }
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


// Under a limit on the process (ulimit -v, ulimit -d) a large event ended the program with an
// allocation failure: the budget is at most half of what the limit leaves, and a 200 MB file is
// refused before it is read. The limit is set on this process only 1.5 GB above what it uses
// now, and lifted again at once.
TEST(HostileEventFiles, ALimitOnTheProcessBoundsTheEvent) {
    constexpr qint64 MB = 1024 * 1024;
    QTemporaryDir dir;
    const QString big = dir.filePath("big.qve");
    {
        QFile f(big);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(200 * MB)); // sparse
    }
    const qint64 unlimited = EventMemoryBudget();
    ASSERT_GT(unlimited, 1500 * MB / 2);
    for (const auto& [resource, field] :
         {std::pair{int(RLIMIT_AS), "VmSize"}, std::pair{int(RLIMIT_DATA), "VmData"}}) {
        SCOPED_TRACE(field);
        qint64 budget = 0;
        QString err;
        bool read = false;
        if (!WithLimitOnThisProcess(resource, field, 1500 * MB, [&] {
                budget = EventMemoryBudget();
                read = LoadEventXMLFile(big, err) != nullptr;
            }))
            GTEST_SKIP() << "the hard limit is lower than the test's";

        EXPECT_LE(budget, 1500 * MB / 2);
        EXPECT_GT(budget, 1500 * MB / 2 - 200 * MB);
        EXPECT_FALSE(read);
        EXPECT_TRUE(err.contains(big) && err.contains("more than the")) << err.toStdString();
    }
    EXPECT_EQ(EventMemoryBudget(), unlimited);
}

namespace {

// The first line in which two saves differ ("" when they are the same), not the whole files.
std::string FirstDifference(const QByteArray& a, const QByteArray& b) {
    const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
    for (qsizetype i = 0; i < std::min(la.size(), lb.size()); ++i)
        if (la[i] != lb[i])
            return "line " + std::to_string(i) + ": " + la[i].toStdString() + " | " +
                   lb[i].toStdString();
    return la.size() == lb.size() ? std::string() : std::string("the lengths differ");
}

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
    EXPECT_EQ(FirstDifference(saves[0], saves[1]), "");
    EXPECT_EQ(FirstDifference(saves[1], saves[2]), "");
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

#include "common/recording_log_sink.h"
#include "eventdata/room_seating.h"

// A seat link to a missing seat and a role naming a missing member role survived the first
// load and save and vanished at the second: they are tidied on load with one log line, so
// that loading and saving is a fixed point.
TEST(HostileEventFiles, UnresolvableReferencesAreTidiedOnLoad) {
    TRecordingSink log;
    TQVLogger::SetLogSink(&log);
    QByteArray text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
        "<role-config><role id=\"0\" name=\"all\"><member-role id=\"300\"/></role>"
        "<role id=\"300\" name=\"Band\"><member-role id=\"301\"/></role></role-config>\n"
        "<guests><guest guid=\"a0000000-0000-0000-0000-00000000000a\" role=\"0\"><guest-data>"
        "<FIRSTNAME>A</FIRSTNAME></guest-data></guest>"
        "<guest guid=\"b0000000-0000-0000-0000-00000000000b\" role=\"0\"><guest-data>"
        "<FIRSTNAME>B</FIRSTNAME></guest-data></guest></guests>\n"
        "<rooms><room guid=\"40000000-0000-0000-0000-000000000001\" description=\"R\">"
        "<group width=\"600\" height=\"600\"><table left=\"100\" top=\"100\" width=\"120\" "
        "height=\"60\" shape=\"RECT\"><seat guid=\"5ea70000-0000-0000-0000-000000000001\" "
        "left=\"0\" top=\"0\" width=\"30\" height=\"30\"/></table></group></room></rooms>\n"
        "<seatings><seat-link seat-id=\"5ea70000-0000-0000-0000-000000000001\" "
        "guest-id=\"a0000000-0000-0000-0000-00000000000a\"/>"
        "<seat-link seat-id=\"5ea70000-0000-0000-0000-0000000000ff\" "
        "guest-id=\"b0000000-0000-0000-0000-00000000000b\"/></seatings>\n"
        "</quorvel-event>\n";
    QList<QByteArray> saves;
    QList<qsizetype> lines;
    for (int round = 0; round < 3; ++round) {
        // Each round as a program that opens the file.
        EventScope scope;
        scope.Services.Roles.ResolveRoleConfig();
        const qsizetype before = log.Lines.size();
        QString err;
        std::unique_ptr<TQV_Event> read = ParseEventXML(text, "refs.qve", err);
        ASSERT_TRUE(read) << err.toStdString();
        scope.Services.Event = read.get();
        AdoptLoadedEvent(*read);
        EXPECT_EQ(read->RoomSeating()->LinkCount(), 1) << round;
        text = EventToXML(*read);
        saves << text;
        lines << log.Lines.size() - before;
        read.reset();
        scope.Services.Event = &scope.Event;
    }
    TQVLogger::SetLogSink(nullptr);
    EXPECT_EQ(FirstDifference(saves[0], saves[1]), "");
    EXPECT_EQ(FirstDifference(saves[1], saves[2]), "");
    EXPECT_FALSE(saves[0].contains("5ea70000-0000-0000-0000-0000000000ff"));
    EXPECT_FALSE(saves[0].contains("id=\"301\""));
    EXPECT_TRUE(saves[0].contains("<member-role id=\"300\"/>"));
    // One line for the seat link, one for the member role, the first time only.
    EXPECT_EQ(lines, (QList<qsizetype>{2, 0, 0})) << log.Lines.join('\n').toStdString();
}

namespace {

// An event of guests bare guest records ("<guest><guest-data/></guest>", 29 bytes with the line
// end): small for its count, so that the estimate from the file's size lets it through while
// reading it takes over forty times its bytes.
QByteArray BareGuestsEvent(int guests) {
    const QByteArray guest = "<guest><guest-data/></guest>\n";
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
                     "<guests>\n";
    xml.reserve(xml.size() + qsizetype(guests) * guest.size() + 40);
    for (int i = 0; i < guests; ++i) xml += guest;
    xml += "</guests>\n</quorvel-event>\n";
    return xml;
}

} // namespace

// Two million bare guests in a 58 MB file pass the estimate from the file's size, but reading
// them takes some 2.4 GB: under a limit of 1.5 GB on the process the program ended in an
// allocation failure. The same at a third of the scale: 700,000 guests (20 MB, some 850 MB
// once read) under a limit of 500 MB. The read stops once it has taken the budget, and the
// file is refused.
TEST(HostileEventFiles, AnEventOfManyBareGuestsIsRefusedUnderALimitOnTheProcess) {
    constexpr qint64 MB = 1024 * 1024;
    QTemporaryDir dir;
    const QString many = dir.filePath("many.qve");
    {
        QFile f(many);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(BareGuestsEvent(700000)), 20300149);
    }
    qint64 largest = 0;
    QString err;
    bool read = false;
    if (!WithLimitOnThisProcess(RLIMIT_AS, "VmSize", 500 * MB, [&] {
            largest = MaxEventFileSize();
            read = LoadEventXMLFile(many, err) != nullptr;
        }))
        GTEST_SKIP() << "the hard limit is lower than the test's";

    EXPECT_GT(largest, 20300149); // the size alone would have let it in
    EXPECT_FALSE(read);
    EXPECT_TRUE(err.startsWith(many + ": reading it took more than the")) << err.toStdString();

    // Without a limit a few of them read as they always did.
    QString small;
    std::unique_ptr<TQV_Event> few = ParseEventXML(BareGuestsEvent(3), "few.qve", small);
    ASSERT_TRUE(few) << small.toStdString();
    EXPECT_EQ(few->GuestList()->Count(), 3);
}

namespace {

// An event file whose kept server copy of the event record holds members members ("m0000000":
// "x", 15 bytes each): 400,000 make a file of 6 MB. With another value and in a CDATA section,
// as a hand-made file may hold it.
QByteArray EventWithAServerCopyOf(int members, const char* value = "x", bool cdata = false) {
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
                     "<event-data><EVT_TITLE>Gala</EVT_TITLE></event-data>\n<server-copies>\n"
                     "  <server-copy uri=\"Events(guid'e0000000-0000-0000-0000-00000000000e')\" >" +
                     QByteArray(cdata ? "<![CDATA[" : "") +
                     "{\"Created_by\":\"Ann\",\"Modified_by\":\"Ann\",\"Ts_create\":\"/Date(1)/\",\"Ts_modif\":\"/Date(2)/\","
                     "\"local\":{\"drop\":[],\"set\":{}},\"server\":{";
    xml.reserve(xml.size() + qsizetype(members) * 15 + 64);
    char member[32];
    for (int i = 0; i < members; ++i) {
        std::snprintf(member, sizeof member, "%s\"m%07d\":\"%s\"", i > 0 ? "," : "", i, value);
        xml += member;
    }
    xml += cdata ? "}}]]>" : "}}";
    xml += "</server-copy>\n</server-copies>\n</quorvel-event>\n";
    return xml;
}

// The event of the file as a program opens it, with the lines the opening logged.
std::unique_ptr<TQV_Event> LoadLogged(const QString& file, QStringList& logged) {
    TRecordingSink log;
    TQVLogger::SetLogSink(&log);
    QString err;
    std::unique_ptr<TQV_Event> read = LoadEventXMLFile(file, err);
    TQVLogger::SetLogSink(nullptr);
    logged = log.Lines;
    return read;
}

// Whether a log line is the message of that key, in the language loaded or, without one, the
// key itself.
bool IsLogLine(const QString& line, const char* key) {
    const QString text = LocalizeText(QStringLiteral("LOG_MESSAGES"), QLatin1String(key), QLatin1String(key));
    return line == QLatin1String(key) || line.startsWith(text.left(text.indexOf(u'%')));
}

} // namespace

// A file whose kept server copy held 3.2 million members (49 MB) opened under a limit on the
// process, and every save then ran out of memory: writing the copy took far more than reading
// it. Now a file the program opens under a limit is saved under the same limit, or it is
// refused at opening with the memory message. At the real size a save takes half a minute
// under the address sanitizer; the same shape at an eighth of it (400,000 members, 6 MB) shows
// the fault under limits of 220 and 280 MB: before, the file opened under both and its save ran
// out of memory; now it is refused under the first and saved under the second. Each open and
// save runs in a child process under the limit.
TEST(HostileEventFiles, AFileWithAServerCopyOfManyMembersIsSavedUnderTheLimitItOpenedUnder) {
    constexpr qint64 MB = 1024 * 1024;
    constexpr int members = 400000;
    QTemporaryDir dir;
    const QString file = dir.filePath("copies.qve");
    WriteFile(file, EventWithAServerCopyOf(members));
    // The limit above what the process holds; under the higher the file must open.
    for (const qint64 headroom : {220, 280}) {
        SCOPED_TRACE(headroom);
        const QString saved = dir.filePath(QStringLiteral("saved-%1.qve").arg(headroom));
        const std::optional<bool> kept = RunWithAddressLimit(headroom * MB, [&] {
            EventScope scope;
            QString err;
            std::unique_ptr<TQV_Event> read = LoadEventXMLFile(file, err);
            if (!read) return headroom < 280 && err.contains(file) && err.contains("MB an event may take on this computer");
            scope.Services.Event = read.get();
            AdoptLoadedEvent(*read);
            read->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala changed"));
            if (!SaveEventXMLFile(*read, saved, err)) return false;
            QFile written(saved);
            // The copy whole, its last member included.
            return written.open(QIODevice::ReadOnly) && written.seek(written.size() - 200) &&
                   written.readAll().contains("\"m0399999\":\"x\"}}</server-copy>\r\n</server-copies>");
        });
        EXPECT_EQ(kept, true);
    }
}

// What a copy writes can be far more than it takes in the file: five megabytes of "&" in a
// CDATA section are written as 25 MB of "&amp;". Under a limit of 200 MB (a budget of 100 MB)
// such a copy would take more to save than the budget leaves: it is left out, with a line in
// the log, as a copy that cannot be read is; the event opens and is saved without it.
TEST(HostileEventFiles, AServerCopyTooLargeToSaveIsLeftOutAndTheEventIsSaved) {
    constexpr qint64 MB = 1024 * 1024;
    QTemporaryDir dir;
    const QString file = dir.filePath("ampersands.qve");
    WriteFile(file,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<quorvel-event version=\"3.0\" guid=\"e0000000-0000-0000-0000-00000000000e\">\n"
              "<event-data><EVT_TITLE>Gala</EVT_TITLE></event-data>\n<server-copies>\n"
              "  <server-copy uri=\"Events(guid'e0000000-0000-0000-0000-00000000000e')\" >"
              "{\"Created_by\":\"Ann\",\"Modified_by\":\"Ann\",\"Ts_create\":\"/Date(1)/\",\"Ts_modif\":\"/Date(2)/\","
              "\"local\":{\"drop\":[],\"set\":{}},\"server\":{\"EVT_NOTE\":\"<![CDATA[" +
                  QByteArray(5 * MB, '&') + "]]>\"}}</server-copy>\n</server-copies>\n</quorvel-event>\n");
    const std::optional<bool> saved = RunWithAddressLimit(200 * MB, [&] {
        EventScope scope;
        QStringList logged;
        std::unique_ptr<TQV_Event> read = LoadLogged(file, logged);
        if (!read || logged.size() != 1 || !IsLogLine(logged.first(), "SERVER_COPY_LEFT_OUT")) return false;
        scope.Services.Event = read.get();
        AdoptLoadedEvent(*read);
        QString err;
        return SaveEventXMLFile(*read, dir.filePath("saved.qve"), err);
    });
    EXPECT_EQ(saved, true);
    const QByteArray written = ReadAll(dir.filePath("saved.qve"));
    EXPECT_TRUE(written.contains("<EVT_TITLE>Gala</EVT_TITLE>"));
    EXPECT_FALSE(written.contains("<server-cop")) << written.left(2000).toStdString();
}

// A hand-made event whose server copy holds a million members of "&&&&&&&&&&" in a CDATA section
// (24 MB) opened and saved under a limit of 1.5 GB, but the save wrote 64 MB (every "&" as
// "&amp;"), more than the program opens under that limit: the file did not open again. The same
// at an eighth of the size (125,000 members: 3 MB, written as 8 MB) under limits of 130 MB (a
// budget of some 65 MB, files of up to 6.5 MB) and 300 MB. Under the lower one the copy is left
// out at opening, with a line in the log, and the saved file opens; under the higher one it is
// kept and opens again, and its second save is no larger than its first. Each open, save and
// reopening is a program of its own under the limit.
TEST(HostileEventFiles, AServerCopyThatWouldMakeTheFileTooLargeToOpenIsLeftOut) {
    constexpr qint64 MB = 1024 * 1024;
    constexpr int members = 125000;
    QTemporaryDir dir;
    const QString file = dir.filePath("ampersands.qve");
    WriteFile(file, EventWithAServerCopyOf(members, "&&&&&&&&&&", true));
    const QByteArray last = "\"m0124999\":\"&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;&amp;\"}}</server-copy>";
    for (const auto& [headroom, kept] : {std::pair{130, false}, std::pair{300, true}}) {
        SCOPED_TRACE(headroom);
        const QString saved = dir.filePath(QStringLiteral("saved-%1.qve").arg(headroom));
        const QString again = dir.filePath(QStringLiteral("again-%1.qve").arg(headroom));
        // Opened, changed and saved; then the saved file opened and saved in the next program.
        for (const auto& [from, to] : {std::pair{file, saved}, std::pair{saved, again}}) {
            const std::optional<bool> done = RunWithAddressLimit(headroom * MB, [&, kept = kept, from = from, to = to] {
                // As the program does once it stands, before it opens an event.
                NoteEventMemoryBaseline();
                EventScope scope;
                QStringList logged;
                std::unique_ptr<TQV_Event> read = LoadLogged(from, logged);
                if (!read) return false;
                const bool leftout = logged.size() == 1 && IsLogLine(logged.first(), "SERVER_COPY_LEFT_OUT_TOO_LARGE");
                if (leftout != (!kept && from == file) || (!leftout && !logged.isEmpty())) return false;
                scope.Services.Event = read.get();
                AdoptLoadedEvent(*read);
                read->SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala changed"));
                QString err;
                return SaveEventXMLFile(*read, to, err);
            });
            ASSERT_EQ(done, true) << to.toStdString();
        }
        const QByteArray written = ReadAll(saved);
        EXPECT_TRUE(written.contains("<EVT_TITLE>Gala changed</EVT_TITLE>"));
        EXPECT_EQ(written.contains(last), kept) << written.size();
        EXPECT_EQ(ReadAll(again).size(), written.size());
    }
}

// No save checked what it wrote against what the program opens: an event that grew in memory
// could be saved larger than the same computer opens again. Under a limit of 200 MB (a budget
// of 100 MB: files of up to 10 MB) a guest's 12 MB of notes are refused with the reason, and the
// file stays as it was; 4 MB of notes are saved and open again.
TEST(HostileEventFiles, AnEventTooLargeToOpenAgainIsNotSavedAndTheFileStays) {
    constexpr qint64 MB = 1024 * 1024;
    QTemporaryDir dir;
    const QString path = dir.filePath("notes.qve");
    QString err;
    {
        EventScope scope;
        scope.Event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala"));
        ASSERT_TRUE(SaveEventXMLFile(scope.Event, path, err)) << err.toStdString();
    }
    const QByteArray before = ReadAll(path);
    for (const auto& [notes, saves] : {std::pair{12, false}, std::pair{4, true}}) {
        SCOPED_TRACE(notes);
        const std::optional<bool> done = RunWithAddressLimit(200 * MB, [&, notes = notes, saves = saves] {
            // As the program does once it stands, before it opens an event.
            NoteEventMemoryBaseline();
            EventScope scope;
            QString err;
            std::unique_ptr<TQV_Event> read = LoadEventXMLFile(path, err);
            if (!read) return false;
            scope.Services.Event = read.get();
            AdoptLoadedEvent(*read);
            AddNamedGuest(*read, QStringLiteral("Anna"))->FGuestData->SetField(QStringLiteral("NOTES"), QString(notes * MB, u'n'));
            if (SaveEventXMLFile(*read, path, err) != saves) return false;
            if (saves) return LoadEventXMLFile(path, err) != nullptr;
            return err.contains(path) && err.contains(QStringLiteral("MB an event may take on this computer"));
        });
        EXPECT_EQ(done, true);
        EXPECT_EQ(ReadAll(path) == before, !saves);
    }
}

namespace {

// Adds guests guests to the event, each with notes of notes characters.
void AddGuestsWithNotes(TQV_Event& event, int guests, qsizetype notes) {
    for (int i = 0; i < guests; ++i)
        qv::test::AddNamedGuest(event, QStringLiteral("Guest %1").arg(i, 4, 10, QLatin1Char('0')))
            ->FGuestData->SetField(QStringLiteral("NOTES"), QString(notes, u'n'));
}

// The megabytes a refusal names: the memory reading the event would take and the memory an
// event may take; empty when it names none.
std::vector<qint64> NamedMegabytes(const QString& message) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("about (\\d+) MB of memory, more than the (\\d+) MB an event may take"))
            .match(message);
    if (!m.hasMatch()) return {};
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong()};
}

// Runs run as a program of its own under a limit of limit bytes above what this one takes
// (RunWithAddressLimit), with its memory as a new program has it: what it reads makes it larger
// by what it holds. The address sanitizer keeps what this process freed mapped for a while: it
// is given back first, so that the program does not shrink at random while it runs. The C
// library keeps what this process freed in its heap: the program takes that first, so that its
// own large blocks are not put in holes freed here, which its size would not show.
std::optional<bool> RunAsANewProgram(qint64 limit, const std::function<bool()>& run) {
#ifdef QV_HOSTILE_FILES_ASAN
    __sanitizer_purge_allocator();
    return RunWithAddressLimit(limit, run);
#else
    return RunWithAddressLimit(limit, [&run] {
        constexpr size_t piece = 1024 * 1024;
        std::vector<void*> taken;
        for (;;) {
            const qint64 before = OwnStatusBytes("VmSize");
            void* block = std::malloc(piece);
            if (block == nullptr) break;
            std::memset(block, 1, piece);
            if (OwnStatusBytes("VmSize") > before) {
                std::free(block);
                break;
            }
            taken.push_back(block);
        }
        const bool result = run();
        for (void* block : taken) std::free(block);
        return result;
    });
#endif
}

} // namespace

// Under a limit on the process a save wrote an event that a new run under the same limit refused
// to open: the save's bound was worked out as if no file was read, while a new run decides with
// the whole file read, so its bound is lower by the file's own share (with a limit of L above
// what the program takes: L/20 for the save before, L/21 for the new run). Under a limit of 200
// MB, an event of some 9.8 MB, between the two, is refused by the save with the figures the new
// run names, and the file stays; one of some 9.3 MB is saved, as a new run opens it. Each save and
// each opening is a program of its own under the limit.
TEST(HostileEventFiles, ASaveRefusesWhatANewRunUnderTheSameLimitRefusesToOpen) {
    constexpr qint64 MB = 1024 * 1024;
    constexpr qint64 limit = 200 * MB;
    constexpr int guests = 1000;
    QTemporaryDir dir;
    const QString path = dir.filePath("gala.qve");
    const QString planned = dir.filePath("planned.qve");
    {
        EventScope scope;
        scope.Event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala"));
        QString err;
        ASSERT_TRUE(SaveEventXMLFile(scope.Event, path, err)) << err.toStdString();
    }
    const QByteArray before = ReadAll(path);
    // The file's event with the guests, as the saving program makes it.
    const auto plan = [&](EventScope& scope, qsizetype notes) {
        QString err;
        std::unique_ptr<TQV_Event> read = LoadEventXMLFile(path, err);
        if (!read) return read;
        scope.Services.Event = read.get();
        AdoptLoadedEvent(*read);
        AddGuestsWithNotes(*read, guests, notes);
        return read;
    };
    qint64 withOneCharacter = 0;
    {
        EventScope scope;
        std::unique_ptr<TQV_Event> event = plan(scope, 1);
        ASSERT_TRUE(event);
        withOneCharacter = EventToXML(*event).size();
    }
    for (const auto& [size, opens] : {std::pair{limit * 2 / 41, false}, std::pair{limit / 21 - limit / 840, true}}) {
        SCOPED_TRACE(size);
        const qsizetype notes = 1 + (size - withOneCharacter) / guests;
        // The same event written without a limit, for a new run to open.
        qint64 written = 0;
        {
            EventScope scope;
            std::unique_ptr<TQV_Event> event = plan(scope, notes);
            ASSERT_TRUE(event);
            const QByteArray text = EventToXML(*event);
            written = text.size();
            WriteFile(planned, text);
        }
        const std::optional<bool> opened = RunAsANewProgram(limit, [&] {
            QString err;
            const bool read = LoadEventXMLFile(planned, err) != nullptr;
            WriteFile(dir.filePath("opening.txt"), err.toUtf8());
            return read;
        });
        const std::optional<bool> saved = RunAsANewProgram(limit, [&, notes = notes] {
            // As the program does once it stands, before it opens an event.
            NoteEventMemoryBaseline();
            EventScope scope;
            std::unique_ptr<TQV_Event> event = plan(scope, notes);
            QString err = QStringLiteral("not opened");
            const bool done = event && SaveEventXMLFile(*event, path, err);
            WriteFile(dir.filePath("saving.txt"), err.toUtf8());
            return done;
        });
        ASSERT_TRUE(opened.has_value() && saved.has_value());
        const QString opening = QString::fromUtf8(ReadAll(dir.filePath("opening.txt")));
        const QString saving = QString::fromUtf8(ReadAll(dir.filePath("saving.txt")));
        EXPECT_EQ(*opened, opens) << opening.toStdString();
        EXPECT_EQ(*saved, *opened) << saving.toStdString();
        if (opens) {
            EXPECT_EQ(ReadAll(path).size(), written);
            continue;
        }
        EXPECT_EQ(ReadAll(path), before);
        EXPECT_TRUE(saving.contains(path)) << saving.toStdString();
        // The figures the new run names: the memory reading the event takes, and about the same
        // budget (both are worked out from sizes of the process a few kilobytes apart).
        const std::vector<qint64> said = NamedMegabytes(saving), named = NamedMegabytes(opening);
        ASSERT_EQ(said.size(), 2u) << saving.toStdString();
        ASSERT_EQ(named.size(), 2u) << opening.toStdString();
        EXPECT_EQ(said[0], named[0]);
        EXPECT_NEAR(double(said[1]), double(named[1]), 1.0) << saving.toStdString() << "\n" << opening.toStdString();
        EXPECT_GT(said[0], said[1]);
    }
}
