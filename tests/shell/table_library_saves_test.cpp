// Storing to the table library while the user's library file cannot be written (a full disk, a
// read-only folder), as a planner meets it: Save as favourite from a room, a favourite renamed,
// changed or deleted in the table library, Save table as in the table designer and File > Exit
// with an unsaved design. Each says why and leaves the library and its file as they were; the
// open event keeps its changes and its lock, and is saved afterwards.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "library_drag.h"
#include "menu_path.h"
#include "message_picture.h"
#include "plan/designer_objects.h"
#include "plan/drag_objects.h"
#include "plan/table_library.h"
#include "room_page.h"
#include "shell/event_hub.h"
#include "shell/event_locks.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"
#include "views/seated_room.h"
#include "views/segment_library_form.h"
#include "views/table_editor_form.h"
#include "views/table_editor_pane.h"
#include "views/table_library_form.h"
#include "views/table_view_control.h"

#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

#include <unistd.h>

namespace qv {
namespace {

using test::TPlannerSession;

enum class TUnwritable { FullDisk, ReadOnlyFolder };

class TableLibrarySaves : public ::testing::TestWithParam<TUnwritable> {
protected:
    void SetUp() override {
        if (GetParam() == TUnwritable::ReadOnlyFolder && ::geteuid() == 0)
            GTEST_SKIP() << "a folder's permissions do not bind root";
        ASSERT_TRUE(Dir.isValid());
        S = std::make_unique<TPlannerSession>();
        // An event of one room with one table, opened from the File menu; its room renamed.
        Event = Dir.filePath(QStringLiteral("gala.qve"));
        {
            test::TSeatedRoom seated(1, 1);
            seated.Event.SetField(QStringLiteral("EVT_TITLE"), QStringLiteral("Gala"));
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, Event, error)) << error.toStdString();
        }
        SetDataServices(&S->Form());
        Pane = test::OpenRoomPageAtHalfSize(*S, Event, {"View", "Room Design"});
        ASSERT_NE(Pane, nullptr);
        ASSERT_TRUE(test::RenameRoomFromTheMenu(*S, "Hall", QStringLiteral("Terrace")));
        ASSERT_TRUE(S->Form().Hub()->EModified());
        SavedEvent = test::ReadAll(Event);
        Lock = test::ReadAll(LockFileName(Event));
        ASSERT_FALSE(Lock.isEmpty());
        Folder = QFileInfo(UserObjectsPath()).path();
        ASSERT_TRUE(QDir().mkpath(Folder));
    }
    void TearDown() override {
        FreeTableDesigner();
        S.reset();
    }

    // Runs the step while the user library cannot be written: no file may grow beyond 64
    // bytes (a library file is larger, even an empty one), or the library's folder is
    // read-only.
    void WhileTheLibraryCannotBeWritten(const std::function<void()>& step) {
        if (GetParam() == TUnwritable::FullDisk) {
            ASSERT_TRUE(test::WithFileSizeLimitOnThisProcess(64, step));
            return;
        }
        const QFile::Permissions before = QFile::permissions(Folder);
        ASSERT_TRUE(QFile::setPermissions(Folder, QFile::ReadOwner | QFile::ExeOwner));
        step();
        QFile::setPermissions(Folder, before);
    }
    // The name field of the dialog that names a library entry, given the name; OK.
    static TPlannerSession::THandler Name(const QString& name) {
        return [name](QWidget* d) {
            auto* field = TPlannerSession::FieldByLabel<QLineEdit>(d, QStringLiteral("Name"));
            ASSERT_NE(field, nullptr);
            TPlannerSession::Type(field, name);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        };
    }
    // The failure said, its message closed with OK.
    void OnFailure() { S->OnMessage(QStringLiteral("OK"), &Said); }

    // What a failed store leaves: it was said naming the file; the library's file holds what
    // it held (nothing where there was none) with no temporary file beside it, and the
    // library nothing else; the program runs with the event's change, its file and its lock
    // as they were.
    void ExpectLibraryAndEventAsTheyWere(const QByteArray& library) {
        // Named once.
        EXPECT_EQ(Said.count(QDir::toNativeSeparators(UserObjectsPath())), 1) << Said.toStdString();
        EXPECT_EQ(test::ReadAll(UserObjectsPath()), library);
        EXPECT_EQ(QDir(Folder).entryList({QStringLiteral("*user_objects*")}, QDir::Files | QDir::Hidden),
                  library.isEmpty() ? QStringList() : QStringList{QStringLiteral("user_objects.xml")});
        EXPECT_FALSE(TableLibrary->UserObjectsModified());
        EXPECT_TRUE(S->Form().isVisible());
        EXPECT_TRUE(S->Form().Hub()->EModified());
        EXPECT_TRUE(S->Form().windowTitle().contains(u'*')) << S->Form().windowTitle().toStdString();
        EXPECT_EQ(test::ReadAll(Event), SavedEvent);
        EXPECT_EQ(test::ReadAll(LockFileName(Event)), Lock);
        Said.clear();
    }
    // File > Save Event stores the renamed room.
    void ExpectTheEventSaves() {
        ASSERT_TRUE(S->Menu({"File", "Save Event"}));
        EXPECT_FALSE(S->Form().Hub()->EModified());
        EXPECT_TRUE(test::ReadAll(Event).contains("Terrace"));
        EXPECT_EQ(test::ReadAll(LockFileName(Event)), Lock);
    }
    static QStringList EntryNames() {
        QStringList names;
        for (qint32 i = 0; i < TableLibrary->Count(); ++i) names << TableLibrary->EntryName(i);
        return names;
    }

    QTemporaryDir Dir;
    std::unique_ptr<TPlannerSession> S;
    TTableView* Pane = nullptr;
    QString Event;
    QString Folder;
    QByteArray SavedEvent;
    QByteArray Lock;
    QString Said;
};

// A room's table kept as a favourite, then renamed, changed and deleted in the table library.
TEST_P(TableLibrarySaves, AFavouriteThatCannotBeStoredIsSaidAndNothingIsLost) {
    TQV_ViewControl* view = Pane->View();
    ASSERT_EQ(Pane->Room()->ChildCount(), 1);
    const TGPPointF middle = Pane->Room()->GetChild(0)->GetCenterPt();
    const TPoint px = view->ViewToScreen(TPoint{qint32(middle.X), qint32(middle.Y)});
    const QPoint table(px.X, px.Y);
    QTest::mouseClick(view, Qt::LeftButton, {}, table);
    const qint32 entries = TableLibrary->Count();

    S->OnDialog(QStringLiteral("DynamicPromptForm"), Name(QStringLiteral("Head table")));
    OnFailure();
    WhileTheLibraryCannotBeWritten([&] { ASSERT_TRUE(S->ContextMenu(view, table, {"Save as favourite..."})); });
    EXPECT_EQ(TableLibrary->Count(), entries);
    EXPECT_FALSE(EntryNames().contains(QStringLiteral("Head table")));
    ExpectLibraryAndEventAsTheyWere(QByteArray());

    // Stored where it can be.
    S->OnDialog(QStringLiteral("DynamicPromptForm"), Name(QStringLiteral("Head table")));
    ASSERT_TRUE(S->ContextMenu(view, table, {"Save as favourite..."}));
    const QByteArray library = test::ReadAll(UserObjectsPath());
    ASSERT_TRUE(library.contains("Head table"));

    // The favourite in the table library: its context menu's commands.
    TFormTableLibrary* window = S->Form().Layout()->TableLibraryForm();
    ASSERT_NE(window, nullptr);
    QTabBar* tabs = window->CategoryTabs();
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->tabData(i).toString() == QString(FavoritesCategory)) QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    ASSERT_EQ(window->ListedObjects().size(), 1);
    TQV_Object* favourite = window->ListedObjects().first();
    const QString description = favourite->EDescription();
    const auto listed = [window] {
        QStringList names;
        for (TQV_Object* obj : window->ListedObjects()) names << obj->EName();
        return names;
    };
    const struct {
        const char* Entry;
        bool Named;
    } commands[] = {{"Rename...", true}, {"Change...", true}, {"Delete", false}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.Entry);
        QTreeView* list = window->DetailsView();
        const QPoint at = list->visualRect(list->model()->index(0, 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        if (c.Named) S->OnDialog(QStringLiteral("DynamicPromptForm"), Name(QStringLiteral("Top table")));
        OnFailure();
        WhileTheLibraryCannotBeWritten([&] { ASSERT_TRUE(S->ContextMenu(list->viewport(), at, {QString::fromLatin1(c.Entry)})); });
        // The window shows what the file holds.
        EXPECT_EQ(listed(), QStringList{QStringLiteral("Head table")});
        EXPECT_EQ(TableLibrary->IndexOf(favourite), entries);
        EXPECT_EQ(favourite->EName(), QStringLiteral("Head table"));
        EXPECT_EQ(favourite->EDescription(), description);
        ExpectLibraryAndEventAsTheyWere(library);
    }
    ExpectTheEventSaves();
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A design of the table designer saved as a table, then File > Exit with the design unsaved:
// the Exit stops at the design, before the event is asked about or touched.
TEST_P(TableLibrarySaves, ADesignThatCannotBeStoredIsSaidAndExitStopsBeforeTheEvent) {
    ASSERT_TRUE(S->Menu({"Rooms", "Table Designer"}));
    TFormTableEditor* designer = TableDesignerWindow(false);
    ASSERT_TRUE(designer && designer->isVisible());
    TQV_TableViewControl* canvas = designer->Pane()->View();
    for (const auto& [segment, at] : {std::pair{"Table top, rectangle", QPoint(120, 120)}, std::pair{"Seat above", QPoint(120, 60)}}) {
        test::PickTemplate(designer->SegmentLibrary(), QString::fromLatin1(segment));
        TQV_Object* picked = designer->SegmentLibrary()->SelectedObject();
        ASSERT_NE(picked, nullptr) << segment;
        auto drag = TGroupDragObject::CreateWithHotSpot(picked, picked->EWidth() / 2, picked->EHeight() / 2, dsSegmentLibrary);
        ASSERT_TRUE(test::DropOn(canvas, *drag, at, Qt::CopyAction)) << segment;
    }
    ASSERT_TRUE(designer->EModified());
    const qint32 entries = TableLibrary->Count();
    const auto designKept = [&] {
        EXPECT_TRUE(designer->isVisible());
        EXPECT_TRUE(designer->EModified());
        EXPECT_TRUE(designer->windowTitle().endsWith(u'*')) << designer->windowTitle().toStdString();
        EXPECT_EQ(designer->ELoadedTableObject(), nullptr);
        EXPECT_EQ(designer->Pane()->Root()->GetChildCount(), 2);
        EXPECT_EQ(TableLibrary->Count(), entries);
        EXPECT_FALSE(EntryNames().contains(QStringLiteral("Long table")));
    };

    S->OnDialog(QStringLiteral("DynamicPromptForm"), Name(QStringLiteral("Long table")));
    OnFailure();
    WhileTheLibraryCannotBeWritten([&] {
        ASSERT_TRUE(test::ChooseMenuPath(designer->menuBar(), {QStringLiteral("Table"), QStringLiteral("Save table as")}));
        ASSERT_TRUE(S->AllDialogsAnswered());
    });
    designKept();
    // Review pictures of the message (taken where files may be written again), once.
    const QString reason = Said.section(u'\n', 1, 1);
    for (const char* lang : {"DE", "EN"})
        if (GetParam() == TUnwritable::FullDisk)
            test::SaveMessagePictureIn({QStringLiteral("LIBRARY_SAVE_FAILED"), {reason}, {}, {}, mtError}, QString::fromLatin1(lang),
                                       QStringLiteral("table_library_not_saved_%1.png").arg(QString::fromLatin1(lang)));
    SetLanguage(QStringLiteral("EN"));
    ExpectLibraryAndEventAsTheyWere(QByteArray());

    // Exit asks about the design first; Yes fails to store it and the Exit stops there.
    S->OnMessage(QStringLiteral("Yes"));
    S->OnDialog(QStringLiteral("DynamicPromptForm"), Name(QStringLiteral("Long table")));
    OnFailure();
    WhileTheLibraryCannotBeWritten([&] { ASSERT_TRUE(S->Menu({"File", "Exit"})); });
    designKept();
    ExpectLibraryAndEventAsTheyWere(QByteArray());

    ExpectTheEventSaves();
    // With room for it the design is stored and the program ends, its lock with it.
    S->OnMessage(QStringLiteral("Yes"));
    S->OnDialog(QStringLiteral("DynamicPromptForm"), Name(QStringLiteral("Long table")));
    ASSERT_TRUE(S->Menu({"File", "Exit"}));
    EXPECT_FALSE(S->Form().isVisible());
    EXPECT_TRUE(test::ReadAll(UserObjectsPath()).contains("Long table"));
    EXPECT_FALSE(QFileInfo::exists(LockFileName(Event)));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(, TableLibrarySaves, ::testing::Values(TUnwritable::FullDisk, TUnwritable::ReadOnlyFolder),
                         [](const ::testing::TestParamInfo<TUnwritable>& info) {
                             return std::string(info.param == TUnwritable::FullDisk ? "FullDisk" : "ReadOnlyFolder");
                         });

} // namespace
} // namespace qv
