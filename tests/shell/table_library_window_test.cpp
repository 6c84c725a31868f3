// The table library window: columns from the settings, objects on every tab of their
// categories, the context menu only over favourites, deleting a favourite, and review pictures
// of the list and icon views.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dialogs/dynamic_prompt.h"
#include "foundation/localization.h"
#include "plan/qv_object.h"
#include "plan/table_library.h"
#include "program_folders.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"
#include "views/table_library_form.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QStandardItemModel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Drives the table library dock inside a real main window, with simulated clicks, key presses and
// context menu events. A test calls Start first, since it fills Form and Library, which the other
// helpers dereference. ShowCategory then picks the tab, and the context menu helpers work on the
// rows listed on that tab. The window and the tests share the global TableLibrary: AddFavorite
// puts an entry straight into it, and the tests look for the result in the window, in the library
// and in the user's file.
class TableLibraryWindow : public test::ProgramFolders {
protected:
    // A program folder with the shipped settings, library and menus, the library columns given.
    // Without columns: the shipped program folder as it stands.
    void Start(const QByteArray& columns) {
        // The settings are put in place before the window is made, so that it starts with the
        // columns asked for.
        if (!columns.isEmpty()) UseColumns(columns);
        Form = std::make_unique<TQVMainForm>();
        Form->resize(1280, 820);
        Form->show();
        // The helpers click at positions taken from the laid-out tabs and rows, so the window has
        // to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Library = Form->Layout()->TableLibraryForm();
        ASSERT_NE(Library, nullptr);
    }
    void UseColumns(const QByteArray& columns) {
        ASSERT_TRUE(Program.isValid());
        UseProgramDirWithMenus(Program, test::ReadAll(test::SourceDir() + QStringLiteral("/config/menus.xml")));
        QFile::copy(test::SourceDir() + QStringLiteral("/config/objects.xml"), Program.filePath(QStringLiteral("config/objects.xml")));
        QByteArray ini = test::ReadAll(test::SourceDir() + QStringLiteral("/config/qvconfig.ini"));
        // The section runs from its heading up to the line break before the next heading. That
        // line break stays, so "NAME=1\n" gives the heading, NAME=1, an empty line and then the
        // next section. This counts on the shipped file having the section with another one after
        // it.
        const qsizetype from = ini.indexOf("[Library Columns]");
        const qsizetype to = ini.indexOf("\n[", from + 1);
        ini.replace(from, to - from, "[Library Columns]\n" + columns);
        test::WriteFile(Program.filePath(QStringLiteral("config/qvconfig.ini")), ini);
    }
    void TearDown() override {
        // The window goes before the base class tears down, so it does not outlive what the base
        // class set up for it.
        Form.reset();
        ProgramFolders::TearDown();
    }
    // Finds the tab by the category stored as its data, not by its caption, so the same key works
    // in every interface language. A category without a tab fails the test.
    void ShowCategory(const QString& category) {
        QTabBar* tabs = Library->CategoryTabs();
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabData(i).toString() == category) {
                QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
                return;
            }
        FAIL() << category.toStdString();
    }
    // Names in the order of ListedObjects, so an index into this list also serves as the row
    // number in the list view.
    QStringList ListedNames() const {
        QStringList names;
        for (TQV_Object* obj : Library->ListedObjects()) names.append(obj->EName());
        return names;
    }
    // Copies the library's first entry, so the library must not be empty. The copy is handed over
    // to the library; the pointer, taken before the move, is only borrowed.
    TQV_Object* AddFavorite(const QString& name) {
        std::unique_ptr<TQV_Object> copy(TableLibrary->GetObject(0)->CreateCopy(nullptr, false, false));
        TQV_Object* raw = copy.get();
        TableLibrary->AddObject(std::move(copy), name, QStringLiteral("Our table"), QString(FavoritesCategory), true);
        return raw;
    }
    // Right-clicks the row of obj in the list view; whether the context menu came up.
    bool ContextMenuOver(TQV_Object* obj) {
        QTreeView* view = Library->DetailsView();
        // The place in ListedObjects is taken as the row, so obj must be listed on the tab now
        // showing.
        const int row = int(Library->ListedObjects().indexOf(obj));
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        // sendEvent returns after the event has been handled, so the menu's state can be read at
        // once.
        QApplication::sendEvent(view->viewport(), &event);
        const bool shown = Library->ContextMenu()->isVisible();
        // A popup left open would catch the mouse clicks that follow.
        Library->ContextMenu()->hide();
        return shown;
    }
    // Opens the context menu over obj and clicks the entry of the action name.
    bool ChooseInContextMenu(TQV_Object* obj, const char* name) {
        QTreeView* view = Library->DetailsView();
        const int row = int(Library->ListedObjects().indexOf(obj));
        const QPoint at = view->visualRect(view->model()->index(row, 0)).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
        QMenu* menu = Library->ContextMenu();
        QAction* action = Library->FindAction(QString::fromLatin1(name));
        // An entry that is missing, hidden or disabled gives false, so a caller can tell it from a
        // command that ran without effect.
        if (!menu->isVisible() || !menu->actions().contains(action) || !action->isVisible() || !action->isEnabled()) {
            menu->hide();
            return false;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
        return true;
    }

    QTemporaryDir Program;
    std::unique_ptr<TQVMainForm> Form;
    // Null until Start; it belongs to the main window and is not to be used once Form is reset.
    TFormTableLibrary* Library = nullptr;
};

TEST_F(TableLibraryWindow, ColumnsFollowTheSettings) {
    Start("NAME=1\nDESCRIPTION=0\nSEATCOUNT=1\n");
    EXPECT_EQ(Library->ColumnKeys(), QStringList({QStringLiteral("NAME"), QStringLiteral("SEATCOUNT")}));
    QTreeView* list = Library->DetailsView();
    EXPECT_EQ(list->header()->count(), 2);
    EXPECT_EQ(list->columnWidth(0), 200);
    EXPECT_EQ(list->columnWidth(1), 100);
    ShowCategory(QStringLiteral("Tables"));
    // With DESCRIPTION=0 that column is left out, so SEATCOUNT moves up to column 1, where the 8
    // is read below.
    const int row = int(ListedNames().indexOf(QStringLiteral("Round table for 8")));
    ASSERT_GE(row, 0);
    EXPECT_EQ(list->model()->index(row, 1).data().toString(), QStringLiteral("8"));
}

TEST_F(TableLibraryWindow, ObjectsShowOnTheTabsOfAllTheirCategories) {
    Start("NAME=1\nSEATCOUNT=1\n");
    ShowCategory(QStringLiteral("Tables"));
    EXPECT_TRUE(ListedNames().contains(QStringLiteral("Beer-tent table")));
    EXPECT_FALSE(ListedNames().contains(QStringLiteral("Stage")));
    ShowCategory(QStringLiteral("Rows"));
    EXPECT_TRUE(ListedNames().contains(QStringLiteral("Beer-tent table")));
    EXPECT_FALSE(ListedNames().contains(QStringLiteral("Table for 4")));
    // Every entry but the table designer's segments, which no room takes.
    ShowCategory(QStringLiteral("ALL"));
    qint32 roomObjects = 0;
    for (qint32 i = 0; i < TableLibrary->Count(); ++i)
        if (TableLibrary->GetObject(i)->EObjType() != qvSegment) ++roomObjects;
    // Makes sure the library holds at least one segment; without one the next check would pass
    // even if nothing were filtered out.
    EXPECT_LT(roomObjects, TableLibrary->Count());
    EXPECT_EQ(ListedNames().size(), roomObjects);
}

TEST_F(TableLibraryWindow, FavouritesAloneHaveCommands) {
    Start("NAME=1\nSEATCOUNT=1\n");
    TQV_Object* favourite = AddFavorite(QStringLiteral("Our long table"));
    // This tab lists standard templates and favourites together, so both can be right-clicked
    // without changing tabs.
    ShowCategory(QStringLiteral("ALL"));
    // No commands over a standard template; the table designer command stays hidden.
    EXPECT_FALSE(ContextMenuOver(TableLibrary->GetObject(0)));
    EXPECT_TRUE(ContextMenuOver(favourite));
    EXPECT_FALSE(Library->FindAction(QStringLiteral("EDIT_CUSTOMTABLE"))->isVisible());
    // The right click has also selected the row, which is what the delete command then works on.
    EXPECT_EQ(Library->SelectedObject(), favourite);
    EXPECT_TRUE(Library->FindAction(QStringLiteral("DELETE_FAVORITE"))->isEnabled());

    // Deleting it empties its place in the list and in the user library.
    const int before = int(Library->ListedObjects().size());
    ASSERT_TRUE(ChooseInContextMenu(favourite, "DELETE_FAVORITE"));
    EXPECT_EQ(Library->ListedObjects().size(), before - 1);
    EXPECT_FALSE(ListedNames().contains(QStringLiteral("Our long table")));
    EXPECT_EQ(Library->SelectedObject(), nullptr);
    EXPECT_FALSE(Library->FindAction(QStringLiteral("DELETE_FAVORITE"))->isEnabled());
}

// Change... with the name kept and a new description and hint typed: both are stored, shown in
// the list and written to the user's library; they were dropped without a word. A description
// pasted with a vertical tab (a word processor's soft line break), U+0000 and U+FFFF made the
// user's library unreadable, and after a restart the favourites were gone: the library read
// again holds the favourite, its description without what XML cannot carry.
TEST_F(TableLibraryWindow, ChangeWithTheNameKeptStoresTheDescriptionAndHint) {
    Start("NAME=1\nDESCRIPTION=1\n");
    TQV_Object* favourite = AddFavorite(QStringLiteral("Our long table"));
    ShowCategory(QString(FavoritesCategory));
    QString pasted = QStringLiteral("Twelve seats, oak");
    // Each insert at 6 pushes the earlier ones back, so the text becomes "Twelve", U+000B, U+0000,
    // U+FFFF, " seats, oak".
    pasted.insert(6, QChar(0xFFFF)).insert(6, QChar(0)).insert(6, QChar(0x0B));
    bool answered = false;
    std::function<void()> answer;
    answer = [&] {
        // Until the dialog is the active modal window, the step queues itself again. It captures
        // itself by reference, so it has to live as long as a retry may be pending.
        auto* dialog = qobject_cast<TDynamicPromptForm*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(0, answer);
            return;
        }
        answered = true;
        QLineEdit* name = dialog->Editor(QStringLiteral("QUERYRESULT1"));
        ASSERT_TRUE(name && name->text() == QStringLiteral("Our long table"));
        QLineEdit* description = dialog->Editor(QStringLiteral("QUERYRESULT2"));
        QLineEdit* hint = dialog->Editor(QStringLiteral("QUERYRESULT3"));
        ASSERT_TRUE(description && hint);
        QApplication::clipboard()->setText(pasted);
        description->setFocus();
        description->selectAll();
        QTest::keyClick(description, Qt::Key_V, Qt::ControlModifier);
        // Shows that the field kept the three characters; otherwise the checks on the stored file
        // would prove nothing about them.
        ASSERT_EQ(description->text(), pasted);
        hint->setFocus();
        hint->selectAll();
        QTest::keyClicks(hint, QStringLiteral("For the family"));
        QTest::keyClick(name, Qt::Key_Return);
    };
    // Queued before the menu click, because a modal dialog can hold that click until it is closed.
    QTimer::singleShot(0, answer);
    ASSERT_TRUE(ChooseInContextMenu(favourite, "MODIFY_FAVORITE"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered && !QApplication::activeModalWidget(); }, 5000));
    EXPECT_EQ(favourite->EName(), QStringLiteral("Our long table"));
    // The object in memory keeps the pasted characters; only the text read back from the file,
    // checked at the end, is without them.
    EXPECT_EQ(favourite->EDescription(), pasted);
    EXPECT_EQ(favourite->RawHint(), QStringLiteral("For the family"));
    const QByteArray stored = test::ReadAll(UserObjectsPath());
    EXPECT_TRUE(stored.contains("Twelve seats, oak") && stored.contains("For the family")) << stored.constData();
    QTreeView* view = Library->DetailsView();
    QStringList shown;
    // Row 0 is the only favourite on this tab. All columns are searched, so the check does not
    // depend on their order.
    for (int c = 0; c < view->model()->columnCount(); ++c) shown << view->model()->index(0, c).data().toString();
    EXPECT_TRUE(shown.contains(pasted)) << shown.join(u'|').toStdString();
    // The library as the next start reads it.
    TTableLibrary restarted;
    QString error;
    ASSERT_TRUE(restarted.ReadTablesXML(UserObjectsPath(), true, error)) << error.toStdString();
    // One entry: the user's file holds the favourite alone, without the standard templates.
    ASSERT_EQ(restarted.Count(), 1);
    EXPECT_EQ(restarted.GetObject(0)->EName(), QStringLiteral("Our long table"));
    EXPECT_EQ(restarted.GetObject(0)->EDescription(), QStringLiteral("Twelve seats, oak"));
    EXPECT_EQ(restarted.GetObject(0)->RawHint(), QStringLiteral("For the family"));
}

TEST_F(TableLibraryWindow, WindowCommandTogglesTheLibrary) {
    Start("NAME=1\nSEATCOUNT=1\n");
    // Brings the action's enabled and checked state up to date before it is read; the same is done
    // after each trigger.
    Form->WindowServices()->UpdateActions();
    QAction* toggle = Form->WindowServices()->FindAction(QStringLiteral("WINDOW_LIBRARY"));
    ASSERT_TRUE(toggle->isEnabled());
    EXPECT_TRUE(toggle->isChecked());
    toggle->trigger();
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(Library->isVisible());
    EXPECT_FALSE(toggle->isChecked());
    toggle->trigger();
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(Library->isVisible());
    EXPECT_EQ(Form->dockWidgetArea(Library), Qt::LeftDockWidgetArea);
}

TEST_F(TableLibraryWindow, ReviewPicturesOfListAndIcons) {
    Start(QByteArray());
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        Form->ApplyLanguage();
        ShowCategory(QStringLiteral("Tables"));
        // The seventh object, or null if the tab lists fewer.
        Library->SelectObject(Library->ListedObjects().value(6));
        Library->resize(720, 560);
        Library->setFloating(true);
        for (bool icons : {false, true}) {
            Library->SetIconView(icons);
            // Lets pending layout and paint events run, so the picture shows the view just chosen.
            QCoreApplication::processEvents();
            const QString file = QStringLiteral("%1/table_library_%2_%3.png")
                                     .arg(test::ArtifactDir(), QLatin1String(icons ? "icons" : "list"), QString::fromLatin1(lang));
            EXPECT_TRUE(Library->grab().save(file));
        }
        Library->setFloating(false);
    }
    // The language is not tied to this window, so it is set back for the tests that run after this
    // one.
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
