/*
 * Checks a TQV_Group used as a whole room: how it notifies attached views, scores and numbers its
 * tables, copies itself, and goes to XML and back. Fake views record the calls they get and a fake
 * provider hands one of them out, so no window is needed. The file tests build a room in memory,
 * write it, parse the bytes again and compare the rewritten text with the first. Saving is also
 * run with a failing writer, a size limit and a named pipe, to pin down what happens to the room
 * file and its backup. Objects made with a bare new belong to the parent passed to them.
 */
#include <gtest/gtest.h>

#include "eventdata/event_xml_rooms.h"
#include "eventdata/generic_data_set.h"
#include "foundation/errors.h"
#include "plan/room_file.h"
#include "plan/room_group.h"
#include "room_xml.h"
#include "server/guid_text.h"

#include "common/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

using namespace qv;

namespace {

// Counts notifications and keeps the last argument of the others, so that a test can tell one call
// from none or from two. The two form updates are not recorded.
class FakeRoomView : public IQVRoomView {
public:
    void TreeChanged() override { ++TreeChanges; }
    void InvalidateView() override { ++Invalidated; }
    void ScrollIntoView(TQV_Object* obj) override { Scrolled = obj; }
    void SetBlinkObject(TQV_Object* obj) override { Blinking = obj; }
    void SetRoom(TQV_Group* group) override { Room = group; }
    void FitSize() override { ++Fitted; }
    void InvalidateRulers() override { ++Rulers; }
    void UpdateFormUIL() override {}
    void UpdateFormColors() override {}
    void UpdateCaption() override { ++Captions; }
    void SetCaptionText(const QString& text) override { Caption = text; }
    int TreeChanges = 0, Invalidated = 0, Fitted = 0, Rulers = 0, Captions = 0;
    TQV_Object* Scrolled = nullptr;
    TQV_Object* Blinking = nullptr;
    TQV_Group* Room = nullptr;
    QString Caption;
};

// Registered exactly as long as it lives: the destructor clears the pointer, which would otherwise
// still lead to a destroyed local object in the next test. Declare it before the room that uses
// its view, so that it is destroyed after that room.
class FakeProvider : public IQVRoomViewProvider {
public:
    FakeProvider() { SetRoomViewProvider(this); }
    ~FakeProvider() override { SetRoomViewProvider(nullptr); }
    IQVRoomView* GetTableView() override { return &View; }
    FakeRoomView View;
};

// Gives a fixed score, so the expected result for a room can be worked out by hand, and answers as
// a table, so the room numbers it.
class ScoredTable : public TQV_Object {
public:
    ScoredTable(TQV_Object* parent, float score)
        : TQV_Object(qvTable, parent, {0, 0, 10, 10}), S(score) {}
    bool IsTable() const override { return true; }
    float CalculateScore() override { return S; }
    float S;
};

using qv::test::RoomXML;

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(RoomGroup, ViewsAttachDetachAndHearBroadcasts) {
    FakeProvider provider;
    // Held by pointer because the test destroys the room early, at its end, after its views have
    // moved away.
    auto room = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 600, 600});
    room->InvalidateViews(); // no window: nothing
    room->SetEName("Hall");
    EXPECT_EQ(room->AddView(), &provider.View);
    EXPECT_EQ(room->AddView(), &provider.View); // not added twice
    FakeRoomView second;
    // Adds to the views rather than replacing them: the provider's view stays attached and the
    // count becomes 2.
    room->SetView(&second);
    EXPECT_EQ(room->ViewCount(), 2);
    EXPECT_EQ(provider.View.Room, room.get());
    EXPECT_EQ(provider.View.Caption, "Hall");
    EXPECT_EQ(second.Fitted, 1);
    // Valid indexes are 0 and 1 here; one past the end and a negative index both give null.
    EXPECT_EQ(room->GetView(2), nullptr);
    EXPECT_EQ(room->GetView(-1), nullptr);

    // The counters must read exactly 1 further down, so attaching a view must not itself have
    // triggered any of these broadcasts.
    room->InvalidateViews();
    room->InvalidateRulers();
    room->UpdateViewCaptions();
    room->ScrollIntoView(room.get());
    // No explicit notification follows: constructing a child with the room as parent is what makes
    // each view hear TreeChanged once.
    new TQV_Object(qvShape, room.get(), {0, 0, 5, 5});
    for (FakeRoomView* v : {&provider.View, &second}) {
        EXPECT_EQ(v->Invalidated, 1);
        EXPECT_EQ(v->Rulers, 1);
        EXPECT_EQ(v->Captions, 1);
        EXPECT_EQ(v->Scrolled, room.get());
        EXPECT_EQ(v->TreeChanges, 1);
    }

    TQV_Group other(nullptr, {0, 0, 600, 600});
    room->AssignViews(&other); // other has no views: nothing changes
    EXPECT_EQ(room->ViewCount(), 2);
    // The receiver takes the views from its argument. They are moved, not shared: the source drops
    // to 0 and each view is told its new room.
    other.AssignViews(room.get());
    EXPECT_EQ(other.ViewCount(), 2);
    EXPECT_EQ(room->ViewCount(), 0);
    EXPECT_EQ(second.Room, &other);
    other.RemoveView(&second);
    EXPECT_EQ(other.ViewCount(), 1);
    room.reset(); // a room without views goes quietly
}

// The average runs over all children, not just tables: (80 + 100 + 0) / 3 = 60, where the tables
// alone would give 90. An empty room gives 0 instead of dividing by zero.
TEST(RoomGroup, ScoreCountsEveryChild) {
    TQV_Group room(nullptr, {0, 0, 600, 600});
    EXPECT_EQ(room.CalculateScore(), 0);
    new ScoredTable(&room, 80);
    new ScoredTable(&room, 100);
    new TQV_Object(qvShape, &room, {0, 0, 5, 5});
    EXPECT_FLOAT_EQ(room.CalculateScore(), 60);
}

TEST(RoomGroup, TablesAreNumberedLazilyFromZero) {
    TQV_Group room(nullptr, {0, 0, 600, 600});
    auto* a = new ScoredTable(&room, 0);
    auto* b = new ScoredTable(&room, 0);
    // A table with a label of its own takes no number, so a gets 0 and c gets 1, although c is the
    // third table.
    b->SetELabel("Bride");
    auto* c = new ScoredTable(&room, 0);
    // Nothing has called RenumTables yet; asking for the index is enough to bring the numbers up
    // to date.
    EXPECT_EQ(a->TableIdx(), 0);
    EXPECT_EQ(c->TableIdx(), 1);
    // RemoveChild hands the ownership back, so the caller has to delete the table. The removal
    // makes the numbers stale, and the next TableIdx call moves c down to 0.
    delete room.RemoveChild(a).release();
    EXPECT_EQ(c->TableIdx(), 0);
    // The starting value does not count: numbering begins at zero again, and the counter ends at 1
    // for the one unlabelled table left.
    qint32 counter = 42;
    room.RenumTables(counter);
    EXPECT_EQ(counter, 1);
}

TEST(RoomGroup, CopiesAndGroupElementTakeTheRightFields) {
    TQV_Group room(nullptr, {0, 0, 700, 500});
    room.SetEName("Hall");
    room.AddHelpLine(hlHorz, 100);
    room.AddPrintArea("Stage", {0, 0, 10, 10});
    new ScoredTable(&room, 0);
    // The caller owns the copy. Name, rectangle and children are carried over, while help lines
    // and print areas stay behind, which shows as null and not as an empty list.
    std::unique_ptr<TQV_Object> copy(room.CreateCopy(nullptr, false, false));
    auto* rc = dynamic_cast<TQV_Group*>(copy.get());
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->EName(), "Hall");
    EXPECT_EQ(rc->ERect(), room.ERect());
    EXPECT_EQ(rc->GetChildCount(), 1);
    EXPECT_EQ(rc->HelpLines(), nullptr);
    EXPECT_EQ(rc->PrintAreas(), nullptr);

    // When both are given, description wins over name. Left and top are not given and read as 0.
    QXmlStreamAttributes a;
    a.append("guid", "0f8fad5b-d9cb-469f-a165-70867728950e");
    a.append("name", "Ignored");
    a.append("description", "Garden");
    // Four characters: a, backslash, n, b. RawHint returns them undecoded.
    a.append("hint", "a\\nb");
    a.append("width", "300");
    a.append("height", "200");
    std::unique_ptr<TQV_Group> g(TQV_Group::CreateFromXML(nullptr, a));
    EXPECT_EQ(g->EName(), "Garden");
    EXPECT_EQ(g->RawHint(), "a\\nb");
    EXPECT_EQ(g->ERect(), (TGPRect{0, 0, 300, 200}));
    EXPECT_EQ(GUIDToText36(g->EGUID()), "0f8fad5b-d9cb-469f-a165-70867728950e");
}

TEST(RoomFile, RoomWithoutHelpLinesIsWrittenExactly) {
    TQV_Group room(nullptr, {0, 0, 600, 600});
    room.SetEName("Bar & Grill");
    // The GUID differs from room to room, so it is taken from the object; everything else is
    // compared byte for byte, including the CRLF line ends and the space before the closing
    // bracket.
    const QByteArray guid = GUIDToText36(room.EGUID()).toUtf8();
    EXPECT_EQ(RoomXML(room), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n"
                             "<room description=\"Bar &amp; Grill\">\r\n"
                             "<group guid=\"" +
                                 guid +
                                 "\" left=\"0\" top=\"0\" width=\"600\" height=\"600\" "
                                 "name=\"Bar &amp; Grill\" >\r\n"
                                 "</group>\r\n"
                                 "</room>\r\n");
}

TEST(RoomFile, WrittenAndReadBackGivesTheSameFile) {
    TQV_Group room(nullptr, {0, 0, 900, 700});
    // The brackets must be escaped in the file, or the text would no longer parse back to this
    // name.
    room.SetEName("Hall <A>");
    room.AddHelpLine(hlHorz, 120);
    // The lambda is called on the spot, only to fill the attributes. The decimal comma is accepted
    // on reading, but the file gets a point, as checked below.
    room.AddHelpLineFromXML([] {
        QXmlStreamAttributes a;
        a.append("type", "vertical");
        a.append("position", "12,5");
        return a;
    }());
    room.AddPrintArea("Stage", {1, 2, 3, 4}); // not part of the room file
    auto* group = new TQV_ObjectGroup(&room, {100, 100, 300, 200});
    group->SetETableGroup(true);
    group->SetAngle(30);
    // Only containers here: tables and seats are read and written by their own classes.
    auto* inner = new TQV_ObjectGroup(group, {0, 0, 120, 60});
    inner->SetELabel("T1");
    inner->MetaDataForWrite().SetField("TABLESORTNAME", "a&b");
    new TQV_ObjectGroup(inner, {0, 0, 30, 30});
    new TQV_ObjectGroup(&room, {500, 500, 60, 60});
    const QByteArray first = RoomXML(room);
    EXPECT_TRUE(first.contains("<help-line type=\"vertical\" position=\"12.5\" />\r\n"));
    EXPECT_FALSE(first.contains("printarea"));

    QString err;
    // Load keeps the GUIDs, so writing the parsed room again must give identical bytes, nested
    // containers included.
    std::unique_ptr<TQV_Group> back = ParseRoomXML(first, modeLoad, err);
    ASSERT_TRUE(back) << err.toStdString();
    EXPECT_EQ(back->EName(), "Hall <A>");
    ASSERT_NE(back->HelpLines(), nullptr);
    EXPECT_FLOAT_EQ(back->HelpLines()->Items(1).Position, 12.5f);
    EXPECT_EQ(RoomXML(*back), first);

    // Imported twice: two rooms with new GUIDs throughout, otherwise the same.
    std::unique_ptr<TQV_Group> i1 = ParseRoomXML(first, modeImport, err);
    std::unique_ptr<TQV_Group> i2 = ParseRoomXML(first, modeImport, err);
    ASSERT_TRUE(i1 && i2) << err.toStdString();
    EXPECT_NE(i1->EGUID(), room.EGUID());
    EXPECT_NE(i1->EGUID(), i2->EGUID());
    // The original group is still owned by room, so its GUID and rectangle can be compared with
    // the imported ones.
    EXPECT_NE(i1->GetChild(0)->EGUID(), group->EGUID());
    EXPECT_EQ(i1->GetChild(0)->ERect(), group->ERect());
    EXPECT_EQ(i1->GetChildCount(), 2);
}

TEST(RoomFile, ReaderRefusesBadInputAndReadsTheOlderForm) {
    // Covers a cut-off document, an unknown root, empty input, a rectangle whose right edge
    // overflows (2147483647 + 10 does not fit in 32 bits), a room without a group, and the older
    // root element that carries the size itself.
    struct Case {
        const char* xml;
        // True means a room and no error text; false means null and an error text. The loop checks
        // both halves, with a fresh err for each case.
        bool ok;
    } cases[] = {
        {"<room description=\"x\"><group width=\"5\"><object-group>", false},
        {"<nothing/>", false},
        {"", false},
        {"<room description=\"x\"><group left=\"2147483647\" width=\"10\"/></room>", false},
        {"<room description=\"Empty\"/>", true},
        {"<quorvel-room description=\"Old\" width=\"50\" height=\"50\">"
         "<help-line type=\"vertical\" position=\"7\"/><table left=\"100\" width=\"10\" "
         "height=\"10\"/></quorvel-room>",
         true},
    };
    for (const Case& c : cases) {
        QString err;
        std::unique_ptr<TQV_Group> g = ParseRoomXML(c.xml, modeLoad, err);
        EXPECT_EQ(bool(g), c.ok) << c.xml;
        EXPECT_EQ(err.isEmpty(), c.ok) << c.xml << " " << err.toStdString();
    }
    QString err;
    std::unique_ptr<TQV_Group> empty = ParseRoomXML("<room description=\"Empty\"/>", modeLoad, err);
    // With no group element the room falls back to 600 x 600 and takes its name from the
    // description.
    EXPECT_EQ(empty->ERect(), (TGPRect{0, 0, 600, 600}));
    EXPECT_EQ(empty->EName(), "Empty");
    // Picks the older form by its position, so keep it at index 5 when adding cases.
    std::unique_ptr<TQV_Group> old = ParseRoomXML(cases[5].xml, modeLoad, err);
    EXPECT_EQ(old->EName(), "Old");
    EXPECT_EQ(old->GetChildCount(), 1);
    EXPECT_EQ(old->HelpLines()->Count(), 1);
    // The table ends at 100 + 10 = 110, beyond the stated width of 50, so the width grows to 110.
    // It is only 10 high, and the height stays at 50.
    EXPECT_EQ(old->ERect(), (TGPRect{0, 0, 110, 50})); // fitted to its children
}

TEST(RoomFile, SavingKeepsTheOldFileAsBackupOnlyAfterANewOneIsComplete) {
    QTemporaryDir dir;
    const QString hall = dir.filePath("hall.qvr");
    const QString bak = dir.filePath("hall.qvr.bak");
    EXPECT_EQ(RoomBackupFileName(hall), bak);
    // The dot in the folder name is not taken for an extension. A missing extension becomes .qvr,
    // and another one, as in the next line, is replaced by it.
    EXPECT_EQ(RoomBackupFileName("/a.b/room"), "/a.b/room.qvr.bak");
    EXPECT_EQ(RoomBackupFileName("x/room.xml"), "x/room.qvr.bak");

    TQV_Group room(nullptr, {0, 0, 600, 600});
    room.SetEName("One");
    QString err;
    ASSERT_TRUE(room.SaveRoomData(hall, err)) << err.toStdString();
    // The first save has no earlier file to keep.
    EXPECT_FALSE(QFile::exists(bak));
    const QByteArray v1 = FileBytes(hall);
    EXPECT_EQ(v1, RoomXML(room));

    room.SetEName("Two");
    ASSERT_TRUE(room.SaveRoomData(hall, err));
    // The backup holds the bytes of the save before, not those of the new room.
    EXPECT_EQ(FileBytes(bak), v1);
    const QByteArray v2 = FileBytes(hall);
    room.SetEName("Three");
    ASSERT_TRUE(room.SaveRoomData(hall, err));
    EXPECT_EQ(FileBytes(bak), v2); // a second save replaces the backup

    // A write that fails half-way (a full disk) changes neither file, also when retried.
    const QByteArray v3 = FileBytes(hall);
    // Renders the whole room into memory first to learn its size, writes half of it to the real
    // file and then throws. WriteRoomFile must turn the exception into false and an error text.
    const TRoomFileWriter failing = [](const TQV_Group& g, QIODevice& file) {
        QBuffer full;
        full.open(QIODevice::WriteOnly);
        g.WriteRoomXML(full);
        file.write(full.data().left(full.data().size() / 2));
        throw EInOutError("No space left on device");
    };
    // The second attempt would show whether the first one left something behind that changes the
    // outcome.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(WriteRoomFile(room, hall, err, failing));
        EXPECT_TRUE(err.contains("No space left")) << err.toStdString();
        EXPECT_EQ(FileBytes(hall), v3);
        EXPECT_EQ(FileBytes(bak), v2);
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2); // no leftovers

    // A folder that does not exist cannot take the file.
    EXPECT_FALSE(room.SaveRoomData(dir.filePath("missing/x.qvr"), err));
    EXPECT_FALSE(err.isEmpty());

    // The file reads back as the room it was written from.
    std::unique_ptr<TQV_Group> back = ReadRoomFile(hall, modeLoad, err);
    ASSERT_TRUE(back) << err.toStdString();
    EXPECT_EQ(RoomXML(*back), v3);
    EXPECT_FALSE(ReadRoomFile(dir.filePath("none.qvr"), modeLoad, err));
}

// Import reads the document exactly as load does; only the GUIDs are new, whatever the letter
// case or namespace prefix of their attribute.
TEST(RoomFile, ImportAndLoadReadTheSameDocumentTheSameWay) {
    TQV_Group room(nullptr, {0, 0, 900, 700});
    room.SetEName("Hall");
    auto* a = new TQV_ObjectGroup(&room, {100, 100, 300, 200});
    new TQV_ObjectGroup(a, {0, 0, 120, 60});
    QByteArray upper = RoomXML(room);
    // The leading space limits the replacement to the start of an attribute.
    upper.replace(" guid=", " GUID=");
    QByteArray prefixed = RoomXML(room);
    // The prefix has to be declared on the root element, otherwise the document would not be
    // well-formed with namespaces.
    prefixed.replace("<room ", "<room xmlns:q=\"urn:q\" ").replace(" guid=", " q:guid=");
    for (const QByteArray& xml : {upper, prefixed}) {
        SCOPED_TRACE(xml.left(120).toStdString());
        QString err;
        std::unique_ptr<TQV_Group> loaded = ParseRoomXML(xml, modeLoad, err);
        ASSERT_TRUE(loaded) << err.toStdString();
        EXPECT_EQ(loaded->GetChild(0)->EGUID(), a->EGUID());
        std::unique_ptr<TQV_Group> i1 = ParseRoomXML(xml, modeImport, err);
        std::unique_ptr<TQV_Group> i2 = ParseRoomXML(xml, modeImport, err);
        ASSERT_TRUE(i1 && i2) << err.toStdString();
        for (const TQV_Group* g : {i1.get(), i2.get()}) {
            EXPECT_NE(g->EGUID(), room.EGUID());
            EXPECT_NE(g->GetChild(0)->EGUID(), a->EGUID());
            // New GUIDs must reach the nested levels too, not just the room and its direct
            // children.
            EXPECT_NE(g->GetChild(0)->GetChild(0)->EGUID(), a->GetChild(0)->EGUID());
        }
        EXPECT_NE(i1->GetChild(0)->EGUID(), i2->GetChild(0)->EGUID());
        EXPECT_EQ(i1->GetChild(0)->ERect(), a->ERect());
    }
    // Whatever load makes of a document, import makes the same.
    const QByteArray documents[] = {
        RoomXML(room) + "trailing text",
        RoomXML(room) + "<second/>",
        "<?xml version=\"1.0\"?><!-- c --><room description=\"x\"><group/></room>",
        "<room description=\"x\"><group><object-group left=\"1\" width=\"5\"></group></room>",
    };
    // Does not fix whether each document is accepted, only that both modes agree on the result and
    // on the error text.
    for (const QByteArray& xml : documents) {
        QString loadErr, importErr;
        const std::unique_ptr<TQV_Group> loaded = ParseRoomXML(xml, modeLoad, loadErr);
        const std::unique_ptr<TQV_Group> imported = ParseRoomXML(xml, modeImport, importErr);
        EXPECT_EQ(bool(loaded), bool(imported)) << xml.toStdString();
        EXPECT_EQ(loadErr, importErr) << xml.toStdString();
        if (loaded && imported) {
            EXPECT_EQ(loaded->GetChildCount(), imported->GetChildCount());
        }
    }
    // Load after an import keeps the GUIDs again.
    QString err;
    // An earlier import must leave nothing behind that would make a later load replace GUIDs.
    EXPECT_EQ(ParseRoomXML(upper, modeLoad, err)->GetChild(0)->EGUID(), a->EGUID());
}

TEST(RoomFile, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.qvr");
    const QString zero = dir.filePath("zero.qvr");
    test::MakeFifo(fifo);
    // A device that never reaches its end, so reading it whole would not finish. Opening the pipe
    // would block as well, since nobody writes to it.
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    for (const QString& path : {fifo, zero, dir.path()}) {
        QString err;
        EXPECT_FALSE(ReadRoomFile(path, modeLoad, err)) << path.toStdString();
        EXPECT_TRUE(err.contains("not a regular file")) << err.toStdString();
    }
    QString err;
    // A missing file gets a message of its own, distinct from the one for pipes, devices and
    // folders.
    EXPECT_FALSE(ReadRoomFile(dir.filePath("none.qvr"), modeLoad, err));
    EXPECT_TRUE(err.contains("does not exist")) << err.toStdString();
}

// A room saved under the name of a named pipe: the copy of the old file as backup waited on
// the pipe for good. Only a regular file is kept as backup; the pipe's place takes the room.
// A save that waits on the pipe is let go of after a minute, so that the test fails rather than
// hangs.
TEST(RoomFile, SavingOverANamedPipeNeitherWaitsOnItNorKeepsIt) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.qvr");
    test::MakeFifo(fifo);
    TQV_Group room(nullptr, {0, 0, 900, 900});
    room.SetEName("Hall");
    QString err;
    bool saved = false;
    EXPECT_TRUE(test::RunLettingGoOfPipe(fifo, 60, [&] { saved = room.SaveRoomData(fifo, err); }))
        << "the save waited on the pipe";
    EXPECT_TRUE(saved) << err.toStdString();
    // The path now names a regular file, so the pipe was replaced and not written into.
    EXPECT_TRUE(QFileInfo(fifo).isFile());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("pipe.qvr.bak")));
}

TEST(RoomFile, SavingOnAFullDiskFailsAndKeepsRoomFileAndBackup) {
    QTemporaryDir dir;
    const QString hall = dir.filePath("hall.qvr");
    const QString bak = dir.filePath("hall.qvr.bak");
    TQV_Group room(nullptr, {0, 0, 9000, 9000});
    room.SetEName("One");
    QString err;
    ASSERT_TRUE(room.SaveRoomData(hall, err));
    // Two saves are needed so that both files exist, with different contents, before the disk is
    // full.
    room.SetEName("Two");
    ASSERT_TRUE(room.SaveRoomData(hall, err));
    const QByteArray saved = FileBytes(hall);
    const QByteArray backup = FileBytes(bak);
    // Enough objects for the file to pass the limit, in the write buffer or beyond it.
    for (const int objects : {20, 400}) {
        SCOPED_TRACE(objects);
        for (int i = 0; i < objects; ++i)
            new TQV_ObjectGroup(&room, {i * 10, i * 10, 60, 60});
        // Precondition: a shorter file would fit within the limit and the save would rightly
        // succeed. The objects add up, so the second round has 420 of them.
        ASSERT_GT(RoomXML(room).size(), 2048);
        // The optional is empty when the run gave no answer; the bool inside is the result of the
        // save.
        const std::optional<bool> ok =
            test::RunWithFileSizeLimit(2048, [&] { return room.SaveRoomData(hall, err); });
        ASSERT_TRUE(ok.has_value());
        EXPECT_FALSE(*ok);
        EXPECT_EQ(FileBytes(hall), saved);
        EXPECT_EQ(FileBytes(bak), backup);
        // The exact list also shows that no partly written file stays beside the two.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList({"hall.qvr", "hall.qvr.bak"}));
    }
}
