// The main window's table of actions against the shipped menus.xml, language files and
// pictures, the rule that keeps actions without a command disabled, and review pictures of the
// shipped menus.

#include "common/test_support.h"
#include "shell/menu_path.h"
#include "shell/program_folders.h"
#include "shell/seated_event_form.h"

#include "controls/dock_controls.h"
#include "controls/dockable_form.h"
#include "controls/menus.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/shortcuts.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "views/room_pane.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QXmlStreamReader>

#include <functional>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArtifactDir;
using test::SourceDir;

// The definitions that show the main window's actions: its own bars and menus, and the
// toolbars of the relation matrix.
const char* const kMainWindowMenuIds[] = {"MAINMENUBAR",         "TICKETING_MENUBAR",     "MAINFORM_TOOLBAR",
                                          "ROOMTAB_CONTEXTMENU", "REPORTTAB_CONTEXTMENU", "PAGE_CONTEXTMENU",
                                          "RELMATRIX_H_TOOLBAR", "RELMATRIX_V_TOOLBAR"};

// Every entry below a definition, depth first.
void CollectEntries(const TQV_MenuItem* item, QList<const TQV_MenuItem*>& out) {
    for (int i = 0; i < item->Count(); ++i) {
        out.append(item->SubItem(i));
        CollectEntries(item->SubItem(i), out);
    }
}

bool IsFilterAction(const QString& name) {
    // Made at run time from "filters.xml"; they carry their own texts.
    for (const char* prefix : {"ROOMFILTER_", "MATCOLFILTER_", "MATROWFILTER_", "MATCOLSORT_", "MATROWSORT_"})
        if (name.startsWith(QLatin1String(prefix))) return true;
    return false;
}

class MainActions : public test::ProgramFolders {
protected:
    void SetUp() override {
        ProgramFolders::SetUp();
        SetLanguage(QStringLiteral("EN"));
    }
    void TearDown() override {
        SetLanguage(QStringLiteral("EN"));
        ProgramFolders::TearDown();
    }
    static QString ConfigFile(const QString& name) { return SourceDir() + QStringLiteral("/config/") + name; }
};

TEST_F(MainActions, ShippedMenusTextsAndPicturesCoverEveryAction) {
    TQV_MenuList menus(ConfigFile(QStringLiteral("menus.xml")));
    QSet<QString> inMenus;
    QSet<QString> toolbarActions;
    QSet<QString> menuCaptions;
    for (const char* id : kMainWindowMenuIds) {
        const TQV_MenuItem* root = menus.GetItemById(QString::fromLatin1(id));
        ASSERT_NE(root, nullptr) << id;
        QList<const TQV_MenuItem*> entries;
        CollectEntries(root, entries);
        for (const TQV_MenuItem* entry : entries) {
            if (entry->Type() == TQV_MenuType::mnuSeparator) continue;
            if (!entry->Caption().isEmpty()) {
                menuCaptions.insert(entry->Caption());
                continue;
            }
            const QString& name = entry->Action();
            if (IsFilterAction(name)) continue;
            // A typing error in menus.xml would show as an empty item.
            EXPECT_NE(FindMainActionDef(name), nullptr) << id << ": " << name.toStdString();
            inMenus.insert(name);
            if (root->Type() == TQV_MenuType::mnuToolbar) toolbarActions.insert(name);
        }
    }
    for (const TMainActionDef& def : MainActionDefs()) {
        const QString name = QString::fromLatin1(def.Name);
        EXPECT_EQ(inMenus.contains(name), def.Place == TMainActionPlace::Menus) << def.Name;
    }

    for (const char* lang : {"EN", "DE"}) {
        TUTF8IniFile ini(ConfigFile(QStringLiteral("qvlang_%1.ini").arg(QLatin1String(lang))));
        for (const TMainActionDef& def : MainActionDefs()) {
            const QString name = QString::fromLatin1(def.Name);
            const QString caption = ini.ReadString(QStringLiteral("ACTION_CAPTIONS"), name, QString());
            EXPECT_FALSE(caption.isEmpty()) << lang << " caption of " << def.Name;
            EXPECT_NE(caption, name) << lang << " caption of " << def.Name;
            EXPECT_FALSE(ini.ReadString(QStringLiteral("ACTION_HINTS"), name, QString()).isEmpty())
                << lang << " hint of " << def.Name;
            const QString shortcut = ini.ReadString(QStringLiteral("ACTION_SHORTCUTS"), name, QString());
            if (!shortcut.isEmpty()) {
                EXPECT_NE(TextToShortCut(shortcut), 0) << lang << " shortcut of " << def.Name;
            }
            const QString image = ini.ReadString(QStringLiteral("ACTION_IMAGES"), name, QString());
            if (toolbarActions.contains(name)) {
                EXPECT_FALSE(image.isEmpty()) << lang << " picture of " << def.Name;
            }
            if (image.isEmpty()) continue;
            const QString small = SourceDir() + QStringLiteral("/images/actions/") + image;
            const QString large = QString(small).replace(QStringLiteral(".png"), QStringLiteral("_L.png"));
            EXPECT_EQ(QImage(small).size(), QSize(16, 16)) << image.toStdString();
            EXPECT_EQ(QImage(large).size(), QSize(24, 24)) << image.toStdString();
        }
        for (const QString& caption : menuCaptions)
            EXPECT_FALSE(ini.ReadString(QStringLiteral("MENU_CAPTIONS"), caption, QString()).isEmpty())
                << lang << " " << caption.toStdString();
    }
}

TEST_F(MainActions, ActionsWithoutACommandStayDisabledUntilACommandTakesThem) {
    TQVMainForm form;
    // One action per name, whoever made it.
    QSet<QString> names;
    for (QAction* action : form.WindowServices()->Actions())
        EXPECT_FALSE(names.contains(action->objectName().toUpper())) << action->objectName().toStdString();
    for (QAction* action : form.WindowServices()->Actions()) names.insert(action->objectName().toUpper());
    for (const TMainActionDef& def : MainActionDefs())
        EXPECT_TRUE(names.contains(QString::fromLatin1(def.Name))) << def.Name;

    form.WindowServices()->UpdateActions();
    EXPECT_TRUE(form.ExitAction()->isEnabled());
    EXPECT_TRUE(form.WindowServices()->FindAction(QStringLiteral("SHOW_LOG_CONSOLE"))->isEnabled());
    EXPECT_TRUE(form.WindowServices()->FindAction(QStringLiteral("LANGUAGE"))->isEnabled());
    EXPECT_EQ(form.WindowServices()->FindAction(QStringLiteral("TICKETING"))->text(), QStringLiteral("&Tickets"));
    // Every action still waiting for its command is off.
    for (const TMainActionDef& def : MainActionDefs())
        if (QAction* waiting = form.WindowServices()->FindAction(QString::fromLatin1(def.Name)); MainActionAwaitsCommand(waiting)) {
            EXPECT_FALSE(waiting->isEnabled()) << def.Name;
        }

    // The zoom steps and the view modes are radio groups; the toggles start as the table says.
    // The zoom steps work on the room view in front: an event with a room is opened.
    test::OpenSeatedEvent(form, FUser.filePath(QStringLiteral("zoom.qve")), 1, 1, QStringLiteral("Hall"));
    QAction* zoom50 = form.WindowServices()->FindAction(QStringLiteral("VIEW_ZOOM_50"));
    QAction* zoom100 = form.WindowServices()->FindAction(QStringLiteral("VIEW_ZOOM_100"));
    EXPECT_TRUE(zoom100->isChecked());
    // The zoom submenu's caption is the zoom in front.
    EXPECT_TRUE(test::ChooseMenuPath(form.menuBar(), {QStringLiteral("View"), QStringLiteral("100%"), QStringLiteral("50%")}));
    EXPECT_TRUE(zoom50->isChecked());
    EXPECT_FALSE(zoom100->isChecked());
    EXPECT_TRUE(form.WindowServices()->FindAction(QStringLiteral("TOGGLE_BANNER"))->isChecked());
    // A submenu that stands for an action follows the action's state: File > Import Guests
    // is open with the event the window starts with, and its entries can be chosen.
    QAction* importItem = form.menuBar()->actions().at(0)->menu()->actions().at(6);
    ASSERT_NE(importItem->menu(), nullptr);
    EXPECT_EQ(importItem->text(), QStringLiteral("&Import Guests"));
    EXPECT_TRUE(importItem->isEnabled());
    for (const char* entry : {"From a File (CSV, Excel)", "From an Exchange File", "From an Address Database"})
        EXPECT_TRUE(test::MenuPathEnabled(form.menuBar(), {QStringLiteral("File"), QStringLiteral("Import Guests"),
                                                           QString::fromLatin1(entry)}))
            << entry;
    form.hide();

    QAction* design = form.WindowServices()->FindAction(QStringLiteral("VIEWMODE_DESIGN"));
    auto* button = qobject_cast<QToolButton*>(form.MainToolBar()->widgetForAction(design));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isCheckable());
}

// Every submenu of the shipped menus that stands for an action is taken by a command, and the
// submenus of the menu bar are open whenever an entry under them can be used: a submenu left
// to the rule above would hide its entries for good.
TEST_F(MainActions, EverySubmenuIsOpenWhileAnEntryUnderItCanBeUsed) {
    TQVMainForm form;
    form.resize(800, 480);
    form.show();
    ASSERT_NE(form.Hub()->EventData(), nullptr);

    // Every definition of the file: menu bars, toolbars and context menus of every window.
    const QString file = ConfigFile(QStringLiteral("menus.xml"));
    TQV_MenuList menus(file);
    QStringList ids;
    {
        QFile xml(file);
        ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&xml);
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("Menus")) continue;
            ids.append(reader.attributes().value(QLatin1String("id")).toString());
            reader.skipCurrentElement();
        }
    }
    EXPECT_GE(ids.size(), 20);
    int holders = 0;
    for (const QString& id : std::as_const(ids)) {
        QList<const TQV_MenuItem*> entries;
        CollectEntries(menus.GetItemById(id), entries);
        for (const TQV_MenuItem* entry : entries) {
            if (entry->Count() == 0 || entry->Action().isEmpty() || !FindMainActionDef(entry->Action())) continue;
            ++holders;
            QAction* action = form.WindowServices()->FindAction(entry->Action());
            ASSERT_NE(action, nullptr) << entry->Action().toStdString();
            EXPECT_FALSE(MainActionAwaitsCommand(action))
                << id.toStdString() << ": no command takes " << entry->Action().toStdString();
        }
    }
    EXPECT_GE(holders, 8);

    // The menu bar as a user meets it, each menu opened with the mouse.
    QMenuBar* bar = form.menuBar();
    int submenus = 0;
    const std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
        for (QAction* item : menu->actions()) {
            QMenu* sub = item->menu();
            if (!sub || !item->isVisible()) continue;
            ++submenus;
            const QString here = path + QStringLiteral(" > ") + test::PlainMenuText(item->text());
            emit sub->aboutToShow();
            QStringList usable;
            for (QAction* entry : sub->actions())
                if (!entry->isSeparator() && entry->isVisible() && entry->isEnabled())
                    usable.append(test::PlainMenuText(entry->text()));
            if (!usable.isEmpty()) {
                EXPECT_TRUE(item->isEnabled())
                    << here.toStdString() << " is disabled over usable entries: " << usable.join(u',').toStdString();
            }
            walk(sub, here);
        }
    };
    const auto walkBar = [&] {
        for (QAction* top : bar->actions()) {
            if (!top->menu() || !top->isVisible()) continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
            ASSERT_TRUE(QTest::qWaitFor([top] { return top->menu()->isVisible(); }, 2000));
            walk(top->menu(), test::PlainMenuText(top->text()));
            test::CloseOpenMenus();
        }
    };
    // The event the window starts with, then an opened event with a seated room.
    walkBar();
    EXPECT_GE(submenus, 4);
    test::OpenSeatedEvent(form, FUser.filePath(QStringLiteral("walk.qve")), 2, 2, QStringLiteral("Hall"));
    walkBar();
    // The tab menu of the room page and its submenus (zoom, filter).
    ASSERT_FALSE(form.RoomPanes()->TableViews().isEmpty());
    QMenu* tabMenu = form.TabPopupMenu(form.PageControl()->indexOf(form.RoomPanes()->TableViews().first()));
    ASSERT_NE(tabMenu, nullptr);
    const int before = submenus;
    tabMenu->popup(form.mapToGlobal(QPoint(40, 90)));
    ASSERT_TRUE(QTest::qWaitFor([tabMenu] { return tabMenu->isVisible(); }));
    walk(tabMenu, QStringLiteral("room tab menu"));
    test::CloseOpenMenus();
    EXPECT_GE(submenus - before, 2);
    form.hide();
}

// The window with the menu bar's menu at index open.
QImage ShotWithMenu(TQVMainForm& form, int index) {
    QMenuBar* bar = form.menuBar();
    QAction* item = bar->actions().at(index);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(item).center());
    QMenu* menu = item->menu();
    EXPECT_TRUE(menu && menu->isVisible());
    QImage shot(form.size() + QSize(200, 120), QImage::Format_ARGB32);
    shot.fill(QColor(0xe8, 0xe8, 0xe8));
    QPainter p(&shot);
    p.drawPixmap(0, 0, form.grab());
    if (menu && menu->isVisible()) {
        p.drawPixmap(menu->mapToGlobal(QPoint()) - form.mapToGlobal(QPoint()), menu->grab());
        menu->close();
    }
    p.end();
    return shot;
}

TEST_F(MainActions, ReviewPicturesOfTheShippedMenus) {
    QDir().mkpath(ArtifactDir());
    TQVMainForm form;
    form.resize(800, 480);
    form.show();
    EXPECT_TRUE(ShotWithMenu(form, 0).save(ArtifactDir() + QStringLiteral("/main_window_file_menu.png")));
    {
        // File > Import Guests open, with the entries a planner can choose.
        QMenuBar* bar = form.menuBar();
        QAction* file = bar->actions().at(0);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file).center());
        QMenu* menu = file->menu();
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QAction* import = test::FindMenuEntry(menu->actions(), QStringLiteral("Import Guests"));
        ASSERT_NE(import, nullptr);
        QTest::mouseMove(menu, menu->actionGeometry(import).center());
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(import).center());
        QMenu* sub = import->menu();
        ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }));
        QImage shot(form.size() + QSize(200, 120), QImage::Format_ARGB32);
        shot.fill(QColor(0xe8, 0xe8, 0xe8));
        {
            QPainter p(&shot);
            p.drawPixmap(0, 0, form.grab());
            for (QMenu* m : {menu, sub}) p.drawPixmap(m->mapToGlobal(QPoint()) - form.mapToGlobal(QPoint()), m->grab());
        }
        EXPECT_TRUE(shot.save(ArtifactDir() + QStringLiteral("/main_window_import_guests_menu.png")));
        test::CloseOpenMenus();
    }

    // The tab menu of a room page.
    auto* room = new TDockableForm(TDockKind::RoomView, QStringLiteral("Ballroom"), &form);
    room->setObjectName(QStringLiteral("Ballroom"));
    room->setFloating(true);
    ASSERT_TRUE(form.WindowServices()->PageControl1DockDrop(room));
    QMenu* tabMenu = form.TabPopupMenu(form.PageControl()->indexOf(room));
    ASSERT_EQ(tabMenu, form.RoomTabPopupMenu());
    tabMenu->popup(form.mapToGlobal(QPoint(40, 90)));
    QImage tabShot(form.size() + QSize(200, 120), QImage::Format_ARGB32);
    tabShot.fill(QColor(0xe8, 0xe8, 0xe8));
    {
        QPainter p(&tabShot);
        p.drawPixmap(0, 0, form.grab());
        p.drawPixmap(tabMenu->mapToGlobal(QPoint()) - form.mapToGlobal(QPoint()), tabMenu->grab());
    }
    EXPECT_TRUE(tabShot.save(ArtifactDir() + QStringLiteral("/main_window_room_tab_menu.png")));
    tabMenu->close();

    form.WindowServices()->LanguageAction(QStringLiteral("DE"))->trigger();
    EXPECT_EQ(form.menuBar()->actions().at(0)->menu()->actions().at(6)->text(), QStringLiteral("Gäste &importieren"));
    EXPECT_TRUE(ShotWithMenu(form, 0).save(ArtifactDir() + QStringLiteral("/main_window_file_menu_de.png")));
    form.hide();
}

} // namespace
} // namespace qv
