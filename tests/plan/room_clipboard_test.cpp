// Plan objects through the clipboard, as duplicates, as object files and as favourites.
#include "factory_fixture.h"
#include "plan_fakes.h"

#include "common/scripted_prompts.h"
#include "eventdata/event_xml_paste.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "plan/object_group.h"
#include "plan/plan_elements.h"
#include "plan/room_clipboard.h"
#include "plan/room_group.h"
#include "plan/shape_object.h"
#include "plan/table_library.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>

#include <deque>

namespace qv::test {
namespace {

// A shell that counts modified marks and answers the favourite prompt from a queue (an empty
// queue cancels); it remembers the name each prompt proposed.
class ClipShell : public FakeShell {
public:
    // Only calls with true are counted; a call with false leaves the total as it was, so the tests
    // can read Modified as the number of edits.
    void SetEModified(bool value) override { Modified += value ? 1 : 0; }
    // The key and the proposed name are recorded before the queue is looked at, so a cancelled
    // prompt leaves its trace too. On a cancel v1 stays as the caller passed it.
    bool PromptValues3(const QString& key, QString& v1, QString&, QString&) override {
        Keys.append(key);
        Proposed.append(v1);
        if (Answers.empty()) return false;
        // v1 is both proposal and result, which is why it has to be copied into Proposed before
        // this line overwrites it.
        v1 = Answers.front();
        Answers.pop_front();
        return true;
    }
    int Modified = 0;
    std::deque<QString> Answers;
    QStringList Keys;
    QStringList Proposed;
};

// Every GUID of the objects and of everything below them (children and labels).
void CollectTreeGuids(const TQV_Object& obj, QList<QUuid>& guids) {
    // The object itself comes first, then its subtree, so a single call per top-level object is
    // enough.
    guids.append(obj.EGUID());
    for (qint32 i = 0; i < obj.GetChildCount(); ++i)
        CollectTreeGuids(*obj.GetChild(i), guids);
    // Labels have an accessor of their own, so the loop over the children alone would not go
    // through them.
    for (qint32 i = 0; i < obj.LabelCount(); ++i)
        CollectTreeGuids(*obj.GetLabel(i), guids);
}

// Finds selected objects of the listed kinds only. An empty result therefore speaks for these
// kinds; a kind added to the plan has to be added here before the tests can notice its selection.
TQV_OBjectList SelectedInRoom(const TQV_Object& room) {
    TQV_OBjectList sel;
    room.GetSelection(sel, {qvGroup, qvChair, qvTable, qvGraphics, qvObjGroup, qvDancefloor,
                            qvSegment, qvShape, qvLabel});
    return sel;
}

// A room view window that counts fits and repaints.
class FakeRoomViewForClip : public IQVRoomView {
public:
    void TreeChanged() override {}
    void InvalidateView() override { ++Invalidated; }
    void ScrollIntoView(TQV_Object*) override {}
    void SetBlinkObject(TQV_Object*) override {}
    void SetRoom(TQV_Group*) override {}
    void FitSize() override { ++Fitted; }
    void InvalidateRulers() override {}
    void UpdateFormUIL() override {}
    void UpdateFormColors() override {}
    void UpdateCaption() override {}
    void SetCaptionText(const QString&) override {}
    int Invalidated = 0, Fitted = 0;
};

class RoomClipboardTest : public FactoryTest {
protected:
    // A static function hides the base version instead of overriding it, so the base setup has to
    // be called by hand. The element registrations run once for the whole suite.
    static void SetUpTestSuite() {
        FactoryTest::SetUpTestSuite();
        RegisterPlanElements();
        TQV_Table::RegisterXML();
    }
    void SetUp() override {
        // A failed assertion here makes GoogleTest skip the test body, so no test runs without its
        // folder.
        ASSERT_TRUE(Dir.isValid());
        // The variable belongs to the whole process, not to the fixture, hence the unset in
        // TearDown.
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(Dir.path()));
        // The clipboard outlives each test; clearing it keeps the content of an earlier test from
        // being pasted by the next one.
        Board().clear();
    }
    void TearDown() override {
        // The base teardown runs first, while the user folder variable is still set.
        FactoryTest::TearDown();
        qunsetenv("QUORVEL_USER_DIR");
    }
    // Needs a live QGuiApplication, which owns the clipboard; callers only borrow it.
    static QClipboard& Board() { return *QGuiApplication::clipboard(); }

    // A round table of four seats at (x, y) in room, its first seat taken by Anna.
    TQV_Table* AddTable(TQV_Object& room, qint32 x, qint32 y, bool seated = false) {
        std::unique_ptr<TQV_Table> t = F().CreateRoundTable(4, 0, kStyle, true);
        // The raw pointer is taken before release(), which leaves t null. From AddChild on the
        // room holds the table, so callers must not delete the returned pointer.
        TQV_Table* table = t.get();
        room.AddChild(t.release());
        table->MoveAbsolute(x, y);
        if (seated) {
            TQV_SeatList seats;
            table->GetSeats(seats);
            // The seats are made known to the event's seating before a guest is put on one of
            // them. A table added without seated skips this step.
            Scope.Event.RoomSeating()->AddSeatList(seats);
            Scope.Event.RoomSeating()->SeatGuest(seats.first(), Scope.AddGuest("Anna"));
        }
        return table;
    }
    TQV_Object* AddShape(TQV_Object& room, const TGPRect& r) {
        // Passing the room as parent is what makes the shape a child: no AddChild follows, yet the
        // tests count the shape among the room's children. The room holds it, so the plain new
        // needs no delete here.
        return new TQV_ShapeObject(&room, shdtRect, r, 0xFF000000, 0xFFFFFFFF, 1);
    }

    // A table with a seated guest at (100, tabley) and a shape at (400, 50) in room, both
    // selected.
    std::pair<TQV_Table*, TQV_Object*> AddSelectedPair(TQV_Group& room, qint32 tabley) {
        // The table is added before the shape, so in an empty room it becomes child 0 and the
        // shape child 1.
        TQV_Table* table = AddTable(room, 100, tabley, true);
        TQV_Object* shape = AddShape(room, {400, 50, 80, 40});
        room.SelectObject(table);
        room.SelectObject(shape);
        return {table, shape};
    }

    // Declared first and so destroyed last: the folder is still there while Shell and Scope are
    // taken down.
    QTemporaryDir Dir;
    EventScope Scope;
    ClipShell Shell; // installed after the scope's shell, so it answers
};

TEST_F(RoomClipboardTest, CopyPutsTheObjectTextOnTheClipboardAndClearsTheSelection) {
    TQV_Group room(nullptr, {0, 0, 2000, 2000});
    const auto [table, shape] = AddSelectedPair(room, 100);

    // The list names the shape first although the table is the room's first child. The checks on
    // the text below thus show that the order of the list decides, not the order in the room.
    const TQV_OBjectList after = CopySelectionToClipboard({shape, table}, room, Board());

    EXPECT_TRUE(after.isEmpty());
    EXPECT_TRUE(SelectedInRoom(room).isEmpty());
    const QMimeData* data = Board().mimeData();
    ASSERT_TRUE(HasRoomObjects(data));
    EXPECT_TRUE(CanPasteFromClipboard(Board()));
    const QString text = data->text();
    EXPECT_EQ(RoomObjectsText(data), text);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    // Five is the least possible: declaration, opening tag, one object, closing tag and the empty
    // piece after the final line break. It also guards the indexing below.
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_EQ(lines[1], QStringLiteral("<qv-objects>"));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("<shape"))) << lines[2].toStdString();
    EXPECT_TRUE(text.indexOf(QStringLiteral("<table")) > text.indexOf(QStringLiteral("<shape")));
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("</qv-objects>"));
    EXPECT_EQ(lines.last(), QString());
    // The custom format is the same text in UTF-16 with a terminating zero.
    const QByteArray block = data->data(QString(RoomObjectMimeType));
    // Two bytes for each UTF-16 unit plus two for the zero: a text of 100 units gives a block of
    // 202 bytes.
    EXPECT_EQ(block.size(), text.size() * 2 + 2);
    EXPECT_TRUE(block.endsWith(QByteArray(2, '\0')));
    // Neither the original GUIDs nor the guest travel.
    EXPECT_FALSE(text.contains(table->EGUID().toString(QUuid::WithoutBraces), Qt::CaseInsensitive));
    EXPECT_FALSE(text.contains(QStringLiteral("Anna")));
}

TEST_F(RoomClipboardTest, PastingTwiceIntoAnotherRoomKeepsPlacesAndGivesNewGuidsEachTime) {
    TQV_Group source(nullptr, {0, 0, 2000, 2000});
    TQV_Object* objects[] = {AddTable(source, 100, 100, true), AddShape(source, {400, 50, 80, 40}),
                             AddTable(source, 700, 300)};
    CopySelectionToClipboard({objects[0], objects[1], objects[2]}, source, Board());

    // The target is only 600 wide while the third object starts at x = 700, so the comparison
    // below also shows that a paste does not pull objects inside the room.
    TQV_Group target(nullptr, {0, 0, 600, 600});
    FakeRoomViewForClip view;
    target.SetView(&view);
    // Taken after SetView, so that a fit caused by attaching the view is not counted as one of the
    // pastes.
    const int fittedBefore = view.Fitted;
    QString err;
    ASSERT_TRUE(PasteFromClipboard(target, Board(), err)) << err.toStdString();
    ASSERT_TRUE(PasteFromClipboard(target, Board(), err)) << err.toStdString();

    ASSERT_EQ(target.GetChildCount(), 6);
    // Children 0 to 2 come from the first paste and 3 to 5 from the second, each in copy order;
    // child 4, for example, is compared with objects[1].
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(target.GetChild(i)->ERect(), objects[i % 3]->ERect()) << i;
        EXPECT_EQ(target.GetChild(i)->GetSeatCount(), objects[i % 3]->GetSeatCount()) << i;
    }
    EXPECT_TRUE(SelectedInRoom(target).isEmpty());
    EXPECT_TRUE(target.ERoomModified());
    EXPECT_EQ(Shell.Modified, 2);
    EXPECT_EQ(view.Fitted - fittedBefore, 2);
    EXPECT_GE(view.Invalidated, 2);
    // No object of either room shares a GUID with another, seats included.
    QList<QUuid> guids;
    for (int i = 0; i < 6; ++i)
        CollectTreeGuids(*target.GetChild(i), guids);
    for (TQV_Object* o : objects)
        CollectTreeGuids(*o, guids);
    // A set drops repeated values, so the two sizes agree only if no GUID occurs twice.
    EXPECT_EQ(QSet<QUuid>(guids.begin(), guids.end()).size(), guids.size());
    // The pasted seats are empty and numbered.
    TQV_SeatList seats;
    target.GetChild(0)->GetSeats(seats);
    ASSERT_EQ(seats.size(), 4);
    for (TQV_Seat* s : seats) {
        EXPECT_EQ(s->GetGuest(), nullptr);
        // Looking the seat up by its GUID must lead back to the very same object, which shows that
        // pasting also registers the new seats with the event's seating.
        EXPECT_EQ(Scope.Event.RoomSeating()->SeatByGuid(s->EGUID()), s);
    }
    // The view is declared after the room and so is destroyed before it; detaching it keeps the
    // room from holding a dangling pointer.
    target.RemoveView(&view);
}

TEST_F(RoomClipboardTest, PasteRefusesWhatIsNotRoomObjectsAndLeavesTheRoomAlone) {
    // Copies the UTF-16 units as raw bytes in the machine's byte order, with the two-byte
    // terminator only on request.
    const auto utf16 = [](const QString& s, bool zero) {
        QByteArray b(reinterpret_cast<const char*>(s.utf16()), s.size() * 2);
        if (zero) b.append(2, '\0');
        return b;
    };
    const QString good = QStringLiteral("<qv-objects><shape left=\"5\" top=\"6\" width=\"10\" "
                                        "height=\"10\"/></qv-objects>");
    // Pasted and Error are separate because a clipboard without the custom format is not a
    // failure: nothing is pasted and no message is given. In the range row 2147483600 + 100 is 53
    // above the largest 32-bit integer, 2147483647; the valid second shape must not arrive either,
    // so a paste takes all or nothing.
    struct Case {
        const char* Name;
        QByteArray Block; // empty: plain text only
        bool Pasted;
        bool Error;
    } cases[] = {
        {"plain text only", {}, false, false},
        {"malformed XML", utf16(QStringLiteral("<qv-objects><shape left=\"1\""), true), false,
         true},
        {"position beyond the integer range",
         utf16(QStringLiteral("<qv-objects><shape left=\"2147483600\" width=\"100\"/>"
                              "<shape left=\"1\"/></qv-objects>"),
               true),
         false, true},
        {"no terminating zero, odd last byte", utf16(good, false) + "x", true, false},
        {"text after the zero is ignored",
         utf16(good, true) + utf16(QStringLiteral("<junk"), false), true, false},
    };
    for (const Case& c : cases) {
        TQV_Group room(nullptr, {0, 0, 600, 600});
        AddShape(room, {1, 1, 5, 5});
        auto* data = new QMimeData;
        // Every case carries valid object XML as plain text, so a refusal shows that the text is
        // not used in place of the custom format.
        data->setText(good);
        if (!c.Block.isEmpty()) data->setData(QString(RoomObjectMimeType), c.Block);
        // The clipboard takes ownership of data, so it is not deleted here.
        Board().setMimeData(data);
        // The shell is shared by all cases, so each one measures the difference.
        const int modifiedBefore = Shell.Modified;
        QString err;
        EXPECT_EQ(PasteFromClipboard(room, Board(), err), c.Pasted) << c.Name;
        EXPECT_EQ(!err.isEmpty(), c.Error) << c.Name << ": " << err.toStdString();
        // One shape was there before; a successful paste adds exactly one more.
        EXPECT_EQ(room.GetChildCount(), c.Pasted ? 2 : 1) << c.Name;
        EXPECT_EQ(Shell.Modified - modifiedBefore, c.Pasted ? 1 : 0) << c.Name;
        EXPECT_EQ(room.ERoomModified(), c.Pasted) << c.Name;
    }
}

TEST_F(RoomClipboardTest, DuplicateGivesAnEmptyTableBesideTheOriginalSelected) {
    TQV_Group room(nullptr, {0, 0, 2000, 2000});
    const auto [table, shape] = AddSelectedPair(room, 120);

    const TQV_OBjectList dup = DuplicateSelection({table, shape}, room);

    ASSERT_EQ(dup.size(), 2);
    ASSERT_EQ(room.GetChildCount(), 4);
    EXPECT_EQ(dup[0]->EParent(), &room);
    // Copies are shifted by 30 both ways: (100, 120) becomes (130, 150) and the shape goes from
    // (400, 50) to (430, 80).
    EXPECT_EQ(dup[0]->GetTopLeft(), (TPoint{130, 150}));
    EXPECT_EQ(dup[1]->GetTopLeft(), (TPoint{430, 80}));
    EXPECT_NE(dup[0]->EGUID(), table->EGUID());
    EXPECT_FALSE(dup[0]->HasGuests());
    TQV_SeatList dupSeats;
    dup[0]->GetSeats(dupSeats);
    ASSERT_EQ(dupSeats.size(), 4);
    EXPECT_EQ(Scope.Event.RoomSeating()->SeatByGuid(dupSeats[2]->EGUID()), dupSeats[2]);
    EXPECT_TRUE(table->HasGuests());
    // The selection has moved to the copies; the originals, selected before the call, no longer
    // are.
    EXPECT_EQ(SelectedInRoom(room), dup);
    EXPECT_TRUE(room.ERoomModified());
    EXPECT_EQ(Shell.Modified, 1);
    // An empty list is a harmless call: it returns an empty list and adds no child.
    EXPECT_TRUE(DuplicateSelection({}, room).isEmpty());
    EXPECT_EQ(room.GetChildCount(), 4);
}

TEST_F(RoomClipboardTest, ObjectFileHoldsAGroupAtTheOriginAndPastesAsOne) {
    TQV_Group room(nullptr, {0, 0, 2000, 2000});
    TQV_Object* a = AddShape(room, {100, 100, 80, 40});
    TQV_Object* b = AddShape(room, {300, 50, 60, 60});
    const QString file = Dir.filePath(QStringLiteral("pair.qvo"));
    QString err;
    ASSERT_TRUE(SaveSelectionToFile({a, b}, file, err)) << err.toStdString();

    // The shift to the origin happens in the file only; the objects in the room stay where they
    // were.
    EXPECT_EQ(a->ERect(), (TGPRect{100, 100, 80, 40}));
    EXPECT_EQ(b->ERect(), (TGPRect{300, 50, 60, 60}));
    const QByteArray text = ReadAll(file);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<object-group "))
        << text.toStdString();

    TQV_Group target(nullptr, {0, 0, 600, 600});
    ASSERT_TRUE(ParseIntoGroup(target, text, err)) << err.toStdString();
    ASSERT_EQ(target.GetChildCount(), 1);
    auto* group = dynamic_cast<TQV_ObjectGroup*>(target.GetChild(0));
    ASSERT_TRUE(group);
    // The bounds run from x = 100 to 360 (300 + 60) and from y = 50 to 140 (100 + 40), which gives
    // 260 by 90. Relative to the corner (100, 50) the first shape lands at (0, 50) and the second
    // at (200, 0).
    EXPECT_EQ(group->ERect(), (TGPRect{0, 0, 260, 90}));
    ASSERT_EQ(group->GetChildCount(), 2);
    EXPECT_EQ(group->GetChild(0)->GetTopLeft(), (TPoint{0, 50}));
    EXPECT_EQ(group->GetChild(1)->GetTopLeft(), (TPoint{200, 0}));

    // A file that cannot be written keeps the old one whole and says why.
    const QString blocked = Dir.filePath(QStringLiteral("no/such/folder/x.qvo"));
    EXPECT_FALSE(SaveSelectionToFile({a}, blocked, err));
    EXPECT_FALSE(err.isEmpty());
    // Saving an empty selection is refused as well, and the file of the same name keeps its
    // content.
    EXPECT_FALSE(SaveSelectionToFile({}, file, err));
    EXPECT_EQ(ReadAll(file), text);

    // A disk that fills up while writing (the file may not grow past 1 KB) leaves the old file.
    TQV_OBjectList many;
    // Forty shapes are there to push the text past the 1024 byte limit used below.
    for (int i = 0; i < 40; ++i)
        many.append(AddShape(room, {10 * i, 500, 20, 20}));
    const std::optional<bool> written =
        RunWithFileSizeLimit(1024, [&] { return SaveSelectionToFile(many, file, err); });
    // An empty optional would mean that the limited run gave no result at all, which is different
    // from a save that returned false.
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_EQ(ReadAll(file), text);
    // The listing also proves that the failed saves left no partial or temporary file beside the
    // old one.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("pair.qvo")});
}

TEST_F(RoomClipboardTest, ObjectFileKeepsMetadataAndDropsGuests) {
    TQV_Group room(nullptr, {0, 0, 2000, 2000});
    TQV_Table* table = AddTable(room, 100, 100, true);
    // Metadata separates the two formats: the object file has to keep this note, the clipboard
    // text has to drop it.
    table->MetaDataForWrite().SetField(QStringLiteral("NOTE"), QStringLiteral("by the door"));
    const QByteArray text = ObjectFileContent({table});
    EXPECT_TRUE(text.contains("by the door"));
    EXPECT_FALSE(text.contains("Anna"));
    EXPECT_TRUE(table->HasGuests());
    // The clipboard carries neither.
    EXPECT_FALSE(RoomObjectsClipboardText({table}).contains(QStringLiteral("by the door")));
}

TEST_F(RoomClipboardTest, SavingThroughTheDialogRemembersTheFolderAndReportsFailures) {
    SetLanguage(QStringLiteral("EN"));
    TScriptedPrompts prompts;
    TQV_Group room(nullptr, {0, 0, 2000, 2000});
    TQV_Object* shape = AddShape(room, {100, 100, 80, 40});
    TGenericDataSet system;
    TObjectFileDialogSettings asked;
    QString answer;
    // Captures by reference, so assigning answer below decides what the next dialog returns. It
    // starts out empty, which stands for a cancelled dialog.
    const auto choose = [&](const TObjectFileDialogSettings& s) {
        asked = s;
        return answer;
    };

    // Cancelled: nothing written, nothing remembered.
    EXPECT_FALSE(SaveSelectionWithDialog({shape}, system, choose));
    EXPECT_EQ(asked.Filter, QStringLiteral("Quorvel Objects (*.qvo)"));
    EXPECT_EQ(asked.DefaultSuffix, QStringLiteral("qvo"));
    EXPECT_EQ(QDir(asked.Folder).dirName(), QStringLiteral("tables"));
    EXPECT_TRUE(system.GetField(QStringLiteral("QVO_DATADIR")).isEmpty());

    answer = Dir.filePath(QStringLiteral("kept/one.qvo"));
    // The folder is made beforehand; the missing folder further down is deliberately not, which is
    // what makes that save fail.
    QDir().mkpath(Dir.filePath(QStringLiteral("kept")));
    EXPECT_TRUE(SaveSelectionWithDialog({shape}, system, choose));
    EXPECT_TRUE(QFile::exists(answer));
    EXPECT_EQ(system.GetField(QStringLiteral("QVO_DATADIR")), Dir.filePath(QStringLiteral("kept")));
    EXPECT_TRUE(prompts.Asked.isEmpty());

    // The next dialog starts there; a file that cannot be written is reported.
    answer = Dir.filePath(QStringLiteral("missing/two.qvo"));
    EXPECT_FALSE(SaveSelectionWithDialog({shape}, system, choose));
    EXPECT_EQ(asked.Folder, Dir.filePath(QStringLiteral("kept")));
    // One message over all three saves: neither the cancelled nor the successful one asked
    // anything.
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].type, mtError);
    EXPECT_TRUE(prompts.Asked[0].text.contains(answer)) << prompts.Asked[0].text.toStdString();
}

TEST_F(RoomClipboardTest, FavouriteOfAnUnnamedTableIsProposedUnderItsTypeAndSaved) {
    SetLanguage(QStringLiteral("EN"));
    TTableLibrary lib;
    TQV_Group room(nullptr, {0, 0, 2000, 2000});
    TQV_Table* table = AddTable(room, 300, 200, true);
    // A name of blanks only counts as unnamed, so the type text is proposed instead.
    table->SetEName(QStringLiteral("  "));
    const QString typeText = LibraryObjectTypeText(*table);
    EXPECT_EQ(typeText, QStringLiteral("Table"));

    // Cancelling adds nothing and writes nothing.
    EXPECT_EQ(SaveAsFavorite(lib, *table), nullptr);
    EXPECT_EQ(lib.Count(), 0);
    EXPECT_FALSE(QFile::exists(UserObjectsPath()));

    // A blank name is refused and the prompt comes back until a valid one is given.
    Shell.Answers = {QStringLiteral(" "), typeText};
    TQV_Object* fav = SaveAsFavorite(lib, *table);
    ASSERT_TRUE(fav);
    EXPECT_EQ(Shell.Keys.last(), QStringLiteral("SAVE_OBJECT"));
    // mid(1) drops the proposal of the cancelled call above. The repeated prompt proposes the
    // refused blank again, not the type text.
    EXPECT_EQ(Shell.Proposed.mid(1), (QStringList{typeText, QStringLiteral(" ")}));
    EXPECT_EQ(lib.EntryName(0), typeText);
    EXPECT_EQ(fav->ECategory(), QString(FavoritesCategory));
    // The favourite is a separate copy moved to the origin; the table itself was placed at (300,
    // 200).
    EXPECT_EQ(fav->GetTopLeft(), (TPoint{0, 0}));
    EXPECT_FALSE(fav->HasGuests());
    EXPECT_NE(fav->EGUID(), table->EGUID());
    // The library is already written to disk when the call returns, so it has no unsaved changes.
    EXPECT_FALSE(lib.UserObjectsModified());
    const QByteArray saved = ReadAll(UserObjectsPath());
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QV_OBJECTS>\r\n"));
    EXPECT_TRUE(saved.endsWith("</QV_OBJECTS>\r\n"));

    // A second favourite of the same table proposes a unique name.
    SaveAsFavorite(lib, *table);
    EXPECT_EQ(Shell.Proposed.last(), QStringLiteral("Copy 1 of Table"));
}

} // namespace
} // namespace qv::test
