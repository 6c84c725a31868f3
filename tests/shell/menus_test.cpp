// Menus, context menus and toolbars from menu definitions, the main window's actions and the
// language switch while the program runs.

#include "common/test_support.h"
#include "shell/program_folders.h"

#include "controls/action_localization.h"
#include "controls/menus.h"
#include "controls/role_menu.h"
#include "eventdata/role.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/shortcuts.h"
#include "shell/language_actions.h"
#include "dialogs/log_console.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QMap>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::ArtifactDir;
using test::SourceDir;
using test::WriteFile;

// Drives menu definitions, actions and language texts through the builders, first with this small
// XML text and later through a real main window. The definition tests load the text into a menu
// list, pick a root by id and build a menu bar, toolbar or popup from it, with a finder turning
// action names into actions. The window tests go through clicks, key presses and triggered
// actions, then compare captions, check marks and the current language. That language is shared by
// the whole program, so a test that changes it switches back to English at its end.
const QByteArray kMenusFixture = R"(<?xml version="1.0"?>
<Definitions>
  <MenuBar id="MAINMENUBAR">
    <Menu caption="MENU_FILE">
      <Item action="ALPHA"/>
      <Item type="separator"/>
      <Item caption="MENU_WINDOW" action="BETA"/>
      <Item action="NOBODY"/>
    </Menu>
    <Menu caption="MENU_WINDOW"><Item action="beta"/></Menu>
  </MenuBar>
  <ToolBar id="BIG_TOOLBAR" size="2">
    <Item action="ALPHA"/><Item type="Separator"/><Item action="NOBODY"/><Item action="BETA"/>
    <Menu action="GAMMA"><Item action="ALPHA"/></Menu>
    <Menu action="NOBODY"><Item action="BETA"/></Menu>
  </ToolBar>
  <ToolBar id="SMALL_TOOLBAR" size="1"><Item action="ALPHA"/></ToolBar>
  <ContextMenu id="Some_ContextMenu">
    <Item action="NOBODY" caption="Raw caption"/>
    <Item type="SEPARATOR"/>
    <Menu action="GAMMA">
      <Item action="ALPHA"/>
      <Menu action="BETA"><Item action="GAMMA"/></Menu>
      <Item action="NOBODY"/>
    </Menu>
  </ContextMenu>
</Definitions>
)";

// The program folder is the source tree, the user folder a fresh one, English the language.
class MenuFolders : public test::ProgramFolders {
protected:
    // The base set-up comes first because the language texts are read from the folders it
    // prepares. Fixing English here is what lets the tests compare with literal captions such as
    // "&File".
    void SetUp() override {
        ProgramFolders::SetUp();
        SetLanguage(QStringLiteral("EN"));
    }
    // Flattens a menu into one comparable list, with "|" standing for a separator, so a single
    // comparison checks captions, order and separator positions together.
    static QStringList Texts(const QList<QAction*>& actions) {
        QStringList texts;
        for (QAction* a : actions) texts.append(a->isSeparator() ? QStringLiteral("|") : a->text());
        return texts;
    }
};

// A window's actions for the builders.
struct MenuActions {
    // Each action's object name is upper case and its text lower case, so a test can tell a
    // caption taken from the action ("alpha") from its lookup name ("ALPHA"). The order is fixed:
    // tests use list index 0 for ALPHA, 1 for BETA and 2 for GAMMA.
    MenuActions() {
        for (const char* name : {"ALPHA", "BETA", "GAMMA"}) {
            auto* a = new QAction(QString::fromLatin1(name).toLower(), &owner);
            a->setObjectName(QString::fromLatin1(name));
            list.append(a);
        }
    }
    // The returned finder keeps a pointer to this object and searches its list at each call, so it
    // must not be used after the object is gone.
    TQVActionFinder Finder() {
        return [this](const QString& name) { return FindActionByName(&list, name); };
    }
    // Owns the actions; the list below holds plain pointers to them and deletes nothing.
    QObject owner;
    QList<QAction*> list;
};

// Checks the parsed tree alone, before anything is built from it. Ids are matched without regard
// to case: "mainmenubar" finds MAINMENUBAR, and "SOME_CONTEXTMENU" finds Some_ContextMenu.
TEST_F(MenuFolders, ReaderBuildsTheDefinitionTree) {
    TQV_MenuList menus;
    menus.LoadFromText(kMenusFixture, QStringLiteral("fixture"));
    // Only the roots count: one menu bar, two toolbars and one context menu. Nested menus and
    // items are reached through their parent.
    EXPECT_EQ(menus.Count(), 4);
    EXPECT_EQ(menus.GetItemById(QStringLiteral("nothing")), nullptr);
    TQV_MenuItem* bar = menus.GetItemById(QStringLiteral("mainmenubar"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Type(), TQV_MenuType::mnuMain);
    ASSERT_EQ(bar->Count(), 2);
    TQV_MenuItem* file = bar->SubItem(0);
    EXPECT_EQ(file->Caption(), QStringLiteral("MENU_FILE"));
    ASSERT_EQ(file->Count(), 4);
    EXPECT_EQ(file->SubItem(1)->Type(), TQV_MenuType::mnuSeparator); // "separator" in lower case
    EXPECT_EQ(file->SubItem(2)->Action(), QStringLiteral("BETA"));
    EXPECT_EQ(file->SubItem(3)->Parent(), file);
    EXPECT_EQ(menus.GetItemById(QStringLiteral("BIG_TOOLBAR"))->Size(), 2);
    // The size is not handed through as written: size="1" reads as 0 while size="2" reads as 2.
    // The toolbar test below ties these two values to 16 and 24 pixel images.
    EXPECT_EQ(menus.GetItemById(QStringLiteral("SMALL_TOOLBAR"))->Size(), 0);
    EXPECT_EQ(menus.GetItemById(QStringLiteral("SOME_CONTEXTMENU"))->Type(), TQV_MenuType::mnuPopup);
}

TEST_F(MenuFolders, MissingOrMalformedFileRaisesInOutError) {
    QTemporaryDir dir;
    EXPECT_THROW(TQV_MenuList(dir.filePath(QStringLiteral("menus.xml"))), EInOutError);
    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    // Neither the Item nor the MenuBar is closed when the closing Menus tag arrives, so the text
    // is not well-formed XML and must fail in the parser, not in a lookup.
    WriteFile(broken, "<Menus><MenuBar id=\"X\"><Item action=\"A\"></Menus>");
    // The braces matter: with parentheses the statement would declare a new, empty list named
    // broken and never open the file.
    EXPECT_THROW(TQV_MenuList{broken}, EInOutError);
}

// Builds the bar from the caption keys, which appear translated (MENU_FILE as "&File"), and checks
// how an entry binds: by action alone, by caption with an action, or to a name the finder does not
// know.
TEST_F(MenuFolders, MenuBarShowsCaptionsAndBoundActions) {
    TQV_MenuList menus;
    menus.LoadFromText(kMenusFixture, QStringLiteral("fixture"));
    MenuActions actions;
    QMenuBar bar;
    menus.GetItemById(QStringLiteral("MAINMENUBAR"))->CreateActionClients(&bar, actions.Finder());
    EXPECT_EQ(Texts(bar.actions()), (QStringList{"&File", "&Window"}));
    QMenu* file = bar.actions().at(0)->menu();
    ASSERT_NE(file, nullptr);
    const QList<QAction*> items = file->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items.at(0), actions.list.at(0));
    EXPECT_TRUE(items.at(1)->isSeparator());
    // Caption and action: the caption is shown and choosing it runs nothing.
    EXPECT_EQ(items.at(2)->text(), QStringLiteral("&Window"));
    // The entry names BETA as its action, so the spy sits on BETA itself: a count of zero after
    // the trigger proves that the caption cut the binding.
    QSignalSpy beta(actions.list.at(1), &QAction::triggered);
    items.at(2)->trigger();
    EXPECT_EQ(beta.count(), 0);
    // An action no window holds leaves an empty item.
    EXPECT_TRUE(items.at(3)->text().isEmpty());
    EXPECT_FALSE(items.at(3)->isEnabled());
    // Rebuilding replaces the items.
    ClearMenuBar(&bar);
    menus.GetItemById(QStringLiteral("MAINMENUBAR"))->CreateActionClients(&bar, actions.Finder());
    EXPECT_EQ(bar.actions().size(), 2);
    // Counting the bar's direct child menus shows that the first build's menus are gone as well as
    // their titles; had they stayed children, there would be four.
    EXPECT_EQ(bar.findChildren<QMenu*>(Qt::FindDirectChildrenOnly).size(), 2);
}

// Builds both toolbars with the same steps, setting the image size from the definition before
// filling. Only the large one is inspected entry by entry, as the small one serves just to check
// the 16 pixel size.
TEST_F(MenuFolders, ToolbarsKeepFileOrderSkipUnknownActionsAndPickTheImageSize) {
    TQV_MenuList menus;
    menus.LoadFromText(kMenusFixture, QStringLiteral("fixture"));
    MenuActions actions;
    for (auto [id, px] : {std::pair{"BIG_TOOLBAR", 24}, std::pair{"SMALL_TOOLBAR", 16}}) {
        QToolBar toolbar;
        TQV_MenuItem* root = menus.GetItemById(QString::fromLatin1(id));
        SetToolbarImageSize(&toolbar, root->Size());
        root->ConfigureToolbar(nullptr, &toolbar, actions.Finder());
        EXPECT_EQ(toolbar.iconSize(), QSize(px, px)) << id;
        if (px != 24) continue;
        // ALPHA, separator, BETA, then the drop-down GAMMA; NOBODY gives nothing, with or without entries.
        const QList<QAction*> items = toolbar.actions();
        // The definition has six entries; the NOBODY item and the NOBODY menu drop out, which
        // leaves four.
        ASSERT_EQ(items.size(), 4);
        EXPECT_EQ(items.at(0), actions.list.at(0));
        EXPECT_TRUE(items.at(1)->isSeparator());
        EXPECT_EQ(items.at(2), actions.list.at(1));
        // A menu entry with an action becomes a drop-down button: GAMMA is its default action, and
        // the entries below GAMMA go into the button's menu.
        auto* drop = qobject_cast<QToolButton*>(toolbar.widgetForAction(items.at(3)));
        ASSERT_NE(drop, nullptr);
        EXPECT_EQ(drop->defaultAction(), actions.list.at(2));
        EXPECT_EQ(drop->size(), QSize(40, 23));
        ASSERT_NE(drop->menu(), nullptr);
        EXPECT_EQ(drop->menu()->actions().value(0), actions.list.at(0));
    }
}

// The popup starts with an item of its own, and the exact list compared below shows that
// configuring replaces the contents instead of adding to them.
TEST_F(MenuFolders, PopupShowsRawCaptionsAndTwoLevels) {
    TQV_MenuList menus;
    menus.LoadFromText(kMenusFixture, QStringLiteral("fixture"));
    MenuActions actions;
    QMenu popup;
    popup.addAction(QStringLiteral("left over"));
    // The given list is searched first: its GAMMA wins over the window's.
    QObject own;
    auto* ownGamma = new QAction(QStringLiteral("own gamma"), &own);
    // Lower case on purpose: the definition asks for GAMMA, so the match also shows that the given
    // list is searched without regard to case.
    ownGamma->setObjectName(QStringLiteral("gamma"));
    const QList<QAction*> given{ownGamma};
    menus.GetItemById(QStringLiteral("SOME_CONTEXTMENU"))->ConfigurePopupMenu(&given, &popup, actions.Finder());
    const QList<QAction*> items = popup.actions();
    EXPECT_EQ(Texts(items), (QStringList{"Raw caption", "|", "own gamma"}));
    // The unknown action leaves an item of its own, bound to nothing.
    EXPECT_FALSE(actions.list.contains(items.at(0)));
    EXPECT_NE(items.at(0), ownGamma);
    QMenu* sub = items.at(2)->menu();
    ASSERT_NE(sub, nullptr);
    // ALPHA and BETA; BETA's own entries are not shown and NOBODY is left out.
    EXPECT_EQ(Texts(sub->actions()), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(sub->actions().at(1)->menu(), nullptr);
    // An unknown id leaves the menu as it is.
    EXPECT_EQ(menus.GetItemById(QStringLiteral("NO_MENU")), nullptr);
}

// Three actions cover the cases: one with texts in the language file, one without an object name
// and so without a key to look up, and one whose name the file does not hold.
TEST_F(MenuFolders, ActionsTakeTextsShortcutsAndPicturesFromTheLanguageFile) {
    TQVActionImages images;
    QObject owner;
    auto* exit = new QAction(&owner);
    exit->setObjectName(QStringLiteral("EXIT_ACTION"));
    auto* unnamed = new QAction(QStringLiteral("keep"), &owner);
    auto* unknown = new QAction(&owner);
    unknown->setObjectName(QStringLiteral("NOT_IN_ANY_FILE"));
    unknown->setStatusTip(QStringLiteral("design hint"));
    unknown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    LocalizeActionList({exit, unnamed, unknown}, &images);
    EXPECT_EQ(exit->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(exit->statusTip(), QStringLiteral("Close the program"));
    EXPECT_EQ(exit->shortcut(), QKeySequence(Qt::ALT | Qt::Key_F4));
    EXPECT_FALSE(exit->icon().isNull());
    const int index = exit->property("imageIndex").toInt();
    EXPECT_EQ(images.Small.Image(index).size(), QSize(16, 16));
    EXPECT_EQ(images.Large.Image(index).size(), QSize(24, 24));
    // One imageIndex serves both picture lists, so they must grow together. If one list got a
    // picture the other lacked, later indexes would show the wrong picture in one of the sizes.
    EXPECT_EQ(images.Small.Count(), images.Large.Count());
    EXPECT_EQ(unnamed->text(), QStringLiteral("keep"));
    // No texts: the name is the caption and hint and shortcut stay.
    EXPECT_EQ(unknown->text(), QStringLiteral("NOT_IN_ANY_FILE"));
    EXPECT_EQ(unknown->statusTip(), QStringLiteral("design hint"));
    EXPECT_EQ(unknown->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_K));
    EXPECT_TRUE(unknown->icon().isNull());
}

// Localizes two actions of the same name and the same preset Ctrl+L, one as a main window action
// and one as a tool window action with its own picture list. An empty text in the file leaves the
// first shortcut alone and clears the second.
TEST_F(MenuFolders, EmptyShortcutTextRemovesOnlyTheShortcutsOfAToolWindowsActions) {
    // A user language layer that empties the log console's shortcut.
    const QString pro = FUser.filePath(QStringLiteral("prog"));
    QDir().mkpath(pro + QStringLiteral("/config"));
    for (const QString& name : QDir(SourceDir() + QStringLiteral("/config")).entryList({"qvlang_EN.ini", "qvconfig.ini"}))
        QFile::copy(SourceDir() + QStringLiteral("/config/") + name, pro + QStringLiteral("/config/") + name);
    QFile::link(SourceDir() + QStringLiteral("/images"), pro + QStringLiteral("/images"));
    WriteFile(pro + QStringLiteral("/config/qvlang_pro_EN.ini"), "[ACTION_SHORTCUTS]\nSHOW_LOG_CONSOLE=\n");
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(pro));
    // SetUp has already loaded English from the source tree. Setting it again, after the program
    // folder has been changed, brings in the layer with the empty shortcut.
    SetLanguage(QStringLiteral("EN"));
    QObject owner;
    auto make = [&] {
        auto* a = new QAction(&owner);
        a->setObjectName(QStringLiteral("SHOW_LOG_CONSOLE"));
        a->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
        return a;
    };
    QAction* main = make();
    QAction* tool = make();
    LocalizeActionList({main}, nullptr);
    TNamedImageList own(16, 16);
    LocalizeActionListWithImages(own, {tool});
    EXPECT_EQ(main->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_L));
    EXPECT_TRUE(tool->shortcut().isEmpty());
    EXPECT_EQ(tool->text(), QStringLiteral("Log Console"));
    EXPECT_EQ(own.Count(), 1); // its picture went into its own list
    SetLanguage(QStringLiteral("EN"));
}

// Goes from text to the numeric shortcut, on to a key sequence and back to the number. Zero stands
// for no shortcut, so it must give an empty sequence, and a text that parses to zero stops the
// test.
TEST_F(MenuFolders, ShortcutValuesRoundTripThroughKeySequences) {
    for (const char* text : {"Ctrl+S", "Shift+F5", "Alt+F4", "Ctrl+Shift+Del", "F1", "Ctrl+Enter"}) {
        const TShortCut sc = TextToShortCut(QString::fromLatin1(text));
        ASSERT_NE(sc, 0) << text;
        const QKeySequence seq = ShortCutToKeySequence(sc);
        EXPECT_FALSE(seq.isEmpty()) << text;
        EXPECT_EQ(KeySequenceToShortCut(seq), sc) << text;
    }
    EXPECT_TRUE(ShortCutToKeySequence(0).isEmpty());
}

TEST_F(MenuFolders, SeatRoleMenusListTheRolesAndSelectByTag) {
    TQVMainForm form; // loads the shipped role tree
    TRoleConfig* config = form.Hub()->RoleConfig();
    ASSERT_NE(config, nullptr);
    QObject owner;
    auto* select = new QAction(&owner);
    select->setObjectName(QStringLiteral("SEATROLESELECT"));
    auto* clear = new QAction(&owner);
    clear->setObjectName(QStringLiteral("SEATROLECLEAR"));
    const QList<QAction*> list{select, clear};
    // Captures the list by reference, so the list has to outlive both the finder and the menus'
    // use of it.
    const TQVActionFinder find = [&](const QString& name) { return FindActionByName(&list, name); };

    QMenu deep;
    FillSeatRoleMenu(&deep, config, true, find);
    const QList<QAction*> items = deep.actions();
    ASSERT_GT(items.size(), 2);
    EXPECT_EQ(items.at(0), clear);
    EXPECT_TRUE(items.at(1)->isSeparator());
    const TQV_Role* root = config->RoleList()->FindRoleByID(0);
    ASSERT_NE(root, nullptr);
    // The first two items are the clear action and a separator; after them comes one item for each
    // direct member of the root role. This is why the loop below reads role i - 2 for item i.
    ASSERT_EQ(items.size() - 2, int(root->GetSubRoleList().size()));
    // Every role reachable by the tree; a role with members ends its submenu with itself.
    QSignalSpy selected(select, &QAction::triggered);
    for (int i = 2; i < items.size(); ++i) {
        const TQV_Role* role = root->GetSubRoleList().at(i - 2);
        QAction* item = items.at(i);
        if (QMenu* sub = item->menu()) {
            ASSERT_FALSE(role->GetSubRoleList().empty());
            // Opening a submenu does not choose its role, so the role itself is offered as the
            // last entry, below a separator. That entry is the one to trigger for a role with
            // members.
            item = sub->actions().last();
            EXPECT_TRUE(sub->actions().at(sub->actions().size() - 2)->isSeparator());
        }
        EXPECT_EQ(item->text(), role->GetDisplayName());
        item->trigger();
        // The chosen role travels in the select action's data, set by the time the trigger
        // returns. The one action thus serves all the entries, and the spy counts one trigger for
        // each.
        EXPECT_EQ(select->data().toInt(), role->RoleId());
    }
    EXPECT_EQ(selected.count(), items.size() - 2);

    QMenu flat;
    FillSeatRoleMenu(&flat, config, false, find);
    ASSERT_FALSE(flat.actions().isEmpty());
    for (QAction* item : flat.actions()) {
        // The flat menu keeps the role id on the item itself. The checks allow only ids up to 255
        // whose role has a picture.
        const int id = item->property("menuTag").toInt();
        EXPECT_LE(id, 255);
        EXPECT_GE(config->RoleList()->FindRoleByID(id)->GetImageIndex(), 0);
        EXPECT_FALSE(item->icon().isNull());
    }
    // Without the select action the roles are there but disabled; without roles nothing.
    FillSeatRoleMenu(&flat, config, false, {});
    EXPECT_FALSE(flat.actions().first()->isEnabled());
    FillSeatRoleMenu(&flat, nullptr, true, find);
    // The same menu was filled twice before, so being empty here shows that a fill clears the old
    // entries even when there are no roles to add.
    EXPECT_TRUE(flat.actions().isEmpty());
}

// ---- The main window ---------------------------------------------------------------------

TEST_F(MenuFolders, MainWindowShowsTheShippedMenusAndSwitchesLanguage) {
    TQVMainForm form;
    form.WindowServices()->LanguageAction(QStringLiteral("EN"))->trigger();
    QMenuBar* bar = form.menuBar();
    EXPECT_EQ(Texts(bar->actions()), (QStringList{"&File", "&View", "&Guests", "&Rooms", "&Seating",
                                                   "Re&ports", "&Options", "&Window", "&Help"}));
    // The language submenu lists [Languages] in file order and marks the current language.
    QMenu* languages = form.LanguageMenu();
    ASSERT_EQ(languages->actions().size(), 2);
    EXPECT_EQ(languages->actions().at(0)->objectName(), QStringLiteral("LANGUAGE_EN"));
    EXPECT_TRUE(languages->actions().at(0)->isChecked());
    EXPECT_FALSE(languages->actions().at(1)->isChecked());
    // The lookup by language code must return the very action shown in the submenu, not a copy, or
    // its check mark could differ from the menu's.
    EXPECT_EQ(GetLanguageAction(QStringLiteral("DE")), languages->actions().at(1));
    ASSERT_NE(form.MainToolBar(), nullptr);
    EXPECT_EQ(form.MainToolBar()->iconSize(), QSize(24, 24));
    ASSERT_FALSE(form.MainToolBar()->actions().isEmpty());
    EXPECT_EQ(form.MainToolBar()->actions().first(), form.WindowServices()->FindAction(QStringLiteral("NEWEVENT")));
    QAction* exitButton = form.MainToolBar()->actions().last();
    EXPECT_EQ(exitButton, form.ExitAction());

    form.resize(800, 320);
    form.show();
    QDir().mkpath(ArtifactDir());
    EXPECT_TRUE(form.grab().save(ArtifactDir() + QStringLiteral("/main_window_menus.png")));
    // Open the Options menu with the mouse and its language submenu with the keyboard.
    QAction* optionsItem = bar->actions().at(6);
    QMenu* options = optionsItem->menu();
    ASSERT_NE(options, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(optionsItem).center());
    ASSERT_TRUE(options->isVisible());
    // The keyboard acts on the highlighted entry, so the language entry is made active first; the
    // Right key then opens its submenu.
    options->setActiveAction(form.WindowServices()->FindAction(QStringLiteral("LANGUAGE")));
    QTest::keyClick(options, Qt::Key_Right);
    ASSERT_TRUE(languages->isVisible());
    {
        // Popups are windows of their own and may reach past the main window's edge, so the canvas
        // is larger: a window of 800 by 320 gives 1060 by 440.
        QImage shot(form.size() + QSize(260, 120), QImage::Format_ARGB32);
        shot.fill(QColor(0xe8, 0xe8, 0xe8));
        QPainter p(&shot);
        p.drawPixmap(0, 0, form.grab());
        // Grabbing the main window does not include the open menus. Each is drawn separately, its
        // screen position turned into an offset from the window's corner.
        const QPoint o = options->mapToGlobal(QPoint()) - form.mapToGlobal(QPoint());
        p.drawPixmap(o, options->grab());
        const QPoint l = languages->mapToGlobal(QPoint()) - form.mapToGlobal(QPoint());
        p.drawPixmap(l, languages->grab());
        p.end();
        EXPECT_TRUE(shot.save(ArtifactDir() + QStringLiteral("/main_window_language_menu.png")));
    }
    // Choosing German with the keyboard re-captions everything at once.
    QTest::keyClick(languages, Qt::Key_Down);
    QTest::keyClick(languages, Qt::Key_Return);
    EXPECT_EQ(GetLanguage(), QStringLiteral("DE"));
    EXPECT_EQ(Texts(bar->actions()), (QStringList{"&Datei", "&Ansicht", "&Gäste", "&Räume", "&Sitzordnung",
                                                   "&Berichte", "&Optionen", "&Fenster", "&Hilfe"}));
    EXPECT_EQ(form.ExitAction()->text(), QStringLiteral("&Beenden"));
    EXPECT_EQ(form.ExitAction()->statusTip(), QStringLiteral("Das Programm beenden"));
    EXPECT_EQ(form.WindowServices()->FindAction(QStringLiteral("show_log_console"))->text(), QStringLiteral("Protokollkonsole"));
    EXPECT_EQ(form.WindowServices()->FindAction(QStringLiteral("LANGUAGE"))->text(), QStringLiteral("&Sprache"));
    EXPECT_EQ(Texts(form.LanguageMenu()->actions()), (QStringList{"Englisch", "Deutsch"}));
    EXPECT_TRUE(form.LanguageMenu()->actions().at(1)->isChecked());
    EXPECT_FALSE(form.LanguageMenu()->actions().at(0)->isChecked());
    auto* button = qobject_cast<QToolButton*>(form.MainToolBar()->widgetForAction(exitButton));
    ASSERT_NE(button, nullptr);
    // The action's text is "&Beenden", but a tool button takes the icon text, which Qt derives
    // from it without the mnemonic mark.
    EXPECT_EQ(button->text(), QStringLiteral("Beenden"));
    EXPECT_TRUE(form.grab().save(ArtifactDir() + QStringLiteral("/main_window_menus_de.png")));
    form.WindowServices()->LanguageAction(QStringLiteral("EN"))->trigger();
    EXPECT_EQ(Texts(bar->actions()).value(0), QStringLiteral("&File"));
    form.hide();
}

// The letter after the single "&" of a caption, upper-cased; empty without one.
QString AltLetter(const QString& caption) {
    // Stops one short of the end, so a lone "&" at the end gives no letter. A doubled "&&" is a
    // literal ampersand and is stepped over: "R&&D &Tools" gives "T", and "Re&ports" gives "P".
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != u'&') continue;
        if (caption.at(i + 1) == u'&') {
            ++i;
            continue;
        }
        return caption.at(i + 1).toUpper();
    }
    return QString();
}

// Alt and a letter reach one place of the window: no two menu-bar titles or workflow tabs
// share a letter, in either language, and each tab's letter brings that tab forward every
// time, without opening a menu.
TEST_F(MenuFolders, MenuBarTitlesAndWorkflowTabsEachHaveTheirOwnAltLetter) {
    TQVMainForm form;
    form.resize(1100, 700);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.activateWindow();
    // Alt shortcuts are delivered only in the active window, so the test stops here if the window
    // cannot become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    auto* tabs = form.findChild<QTabBar*>(QStringLiteral("TabControl1"));
    ASSERT_NE(tabs, nullptr);
    const struct {
        const char* language;
        // Written without "&" marks, which the path search ignores. The entries form a ring: the
        // English pass ends by choosing German and the German pass by choosing English, so the
        // order of the array matters.
        QStringList switchTo; // the menu path that switches to the next language
    } languages[] = {{"EN", {"Options", "Language", "German"}}, {"DE", {"Optionen", "Sprache", "Englisch"}}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        ASSERT_EQ(GetLanguage(), QLatin1String(l.language));
        QApplication::processEvents();
        QMap<QString, QStringList> owners; // letter -> captions
        QStringList shown;
        for (QAction* a : form.menuBar()->actions())
            if (a->isVisible() && !a->isSeparator()) shown.append(a->text());
        ASSERT_GE(shown.size(), 9);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i)) shown.append(tabs->tabText(i));
        // Exactly four workflow tabs must be visible, and no menu title may be hidden: nine titles
        // would give thirteen captions. Otherwise a clash could go unnoticed because its caption
        // was never collected.
        ASSERT_EQ(shown.size(), form.menuBar()->actions().size() + 4);
        for (const QString& caption : shown) {
            const QString letter = AltLetter(caption);
            EXPECT_FALSE(letter.isEmpty()) << caption.toStdString() << " has no Alt letter";
            if (!letter.isEmpty()) owners[letter].append(caption);
        }
        for (auto it = owners.cbegin(); it != owners.cend(); ++it)
            EXPECT_EQ(it.value().size(), 1) << "Alt+" << it.key().toStdString() << ": "
                                            << it.value().join(QStringLiteral(", ")).toStdString();

        // Twice each: a shared letter would take turns between its owners.
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
            const QString letter = AltLetter(tabs->tabText(i));
            ASSERT_FALSE(letter.isEmpty());
            for (int round = 0; round < 2; ++round) {
                // Moves to another tab first, so that the key press has something to change;
                // without this, a dead shortcut would pass whenever the tab was already in front.
                tabs->setCurrentIndex(i == 0 ? 1 : 0);
                // For these letters Qt's key codes equal the character code of the capital letter,
                // so the cast depends on AltLetter having upper-cased it.
                QTest::keyClick(&form, Qt::Key(letter.at(0).unicode()), Qt::AltModifier);
                QApplication::processEvents();
                EXPECT_EQ(tabs->currentIndex(), i) << "Alt+" << letter.toStdString() << ", round " << round;
                for (QAction* a : form.menuBar()->actions())
                    if (a->menu() && a->menu()->isVisible()) {
                        ADD_FAILURE() << "Alt+" << letter.toStdString() << " opened the menu "
                                      << a->text().toStdString();
                        // An open menu would take the next key press, so it is closed to keep one
                        // failure from spoiling the following rounds.
                        a->menu()->hide();
                    }
            }
        }
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), l.switchTo));
    }
    EXPECT_EQ(GetLanguage(), QStringLiteral("EN"));
}

TEST_F(MenuFolders, UpdatePassRunsOnceAfterInputAndMarksTheLanguage) {
    TQVMainForm form;
    form.show();
    // Lets the work caused by showing the window finish, so that it is not counted as part of the
    // pass measured below.
    QCoreApplication::processEvents();
    QAction* de = form.WindowServices()->LanguageAction(QStringLiteral("DE"));
    // The language changes behind the menu's back: the next pass after input marks it.
    SetLanguage(QStringLiteral("DE"));
    // Setting the language does not touch the check marks; they are brought up to date by the
    // update pass.
    EXPECT_FALSE(de->isChecked());
    const int before = form.WindowServices()->ActionUpdates();
    QTest::keyClick(&form, Qt::Key_Shift);
    // A second input before the event loop runs: the key press and the click together must cause
    // one pass, not two.
    QTest::mouseClick(&form, Qt::LeftButton);
    EXPECT_EQ(form.WindowServices()->ActionUpdates(), before); // nothing runs while input is being handled
    QCoreApplication::processEvents();
    EXPECT_EQ(form.WindowServices()->ActionUpdates(), before + 1);
    EXPECT_TRUE(de->isChecked());
    EXPECT_FALSE(form.WindowServices()->LanguageAction(QStringLiteral("EN"))->isChecked());
    QCoreApplication::processEvents();
    EXPECT_EQ(form.WindowServices()->ActionUpdates(), before + 1); // no polling
    SetLanguage(QStringLiteral("EN"));
    form.hide();
}

// Tries an empty file and one that breaks off inside the menu bar. Both must leave a window that
// starts, with an empty menu bar and toolbar and the reason in its log.
TEST_F(MenuFolders, MissingOrDamagedMenuFileStartsWithEmptyMenus) {
    for (const char* content : {"", "<Menus><MenuBar id=\"MAINMENUBAR\">"}) {
        QTemporaryDir program;
        // Has to come before the window is created, since the window builds its menus from the
        // program folder while it is constructed.
        UseProgramDirWithMenus(program, content);
        TQVMainForm form;
        EXPECT_TRUE(form.menuBar()->actions().isEmpty()) << content;
        EXPECT_TRUE(form.MainToolBar()->actions().isEmpty()) << content;
        // The actions do not depend on the menu file, so they can still be found by name when no
        // menu shows them.
        EXPECT_NE(form.WindowServices()->FindAction(QStringLiteral("EXIT_ACTION")), nullptr);
        const QString log = form.LogConsole()->Lines().join(u'\n');
        EXPECT_TRUE(log.contains(QStringLiteral("menus.xml"))) << log.toStdString();
    }
}

} // namespace
} // namespace qv
