#pragma once

// Menu bars, context menus and toolbars described in "menus.xml". The file holds root
// definitions (MenuBar, ToolBar, ContextMenu) with an id, each with nested Menu and Item
// entries that name actions; the builders look the actions up by name when they build, so one
// definition serves every window that owns actions of those names.

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;
class QObject;
class QToolBar;
class QWidget;

namespace qv {

class TNamedImageList;

enum class TQV_MenuType { mnuMain, mnuPopup, mnuToolbar, mnuCaption, mnuItem, mnuSeparator };

// Finds a window's action by name (without regard to case); null when it has none.
using TQVActionFinder = std::function<QAction*(const QString& name)>;

// The action of that name in the list, compared without regard to case; null when none.
QAction* FindActionByName(const QList<QAction*>* actions, const QString& name);

// A name the user gave (a room, role, report, file, an outside database's column) as the text
// of a menu entry or page tab: "Wine & Dine" becomes "Wine && Dine", so that its "&" shows as
// itself instead of marking a key.
QString MenuEntryText(const QString& name);

// An entry of its own for an action that a second menu shows too (assistive technology knows
// one place of an action only): it shows the action's caption, picture and state, follows
// them, and choosing it runs the action. The shortcut stays the action's alone (two would clash).
// It belongs to parent.
QAction* NewFollowingEntry(QAction* action, QObject* parent);

// Builds the role submenu of a popup menu entry named "SEATROLESUBMENU"; the window that owns
// the role configuration supplies it. deep is false for the flat submenu of a nested entry.
using TQVRoleMenuBuilder = std::function<void(QMenu* submenu, bool deep)>;

// One entry of a definition; owns its sub-entries.
class TQV_MenuItem {
public:
    // A new entry, appended to the owner's sub-entries when there is an owner.
    TQV_MenuItem(TQV_MenuItem* owner, TQV_MenuType type, const QString& action);
    ~TQV_MenuItem();
    TQV_MenuItem(const TQV_MenuItem&) = delete;
    TQV_MenuItem& operator=(const TQV_MenuItem&) = delete;

    void Add(TQV_MenuItem* item);

    TQV_MenuItem* Parent() const { return FParent; }
    TQV_MenuType Type() const { return FType; }
    const QString& Action() const { return FAction; }
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& caption) { FCaption = caption; }
    int Size() const { return FSize; }
    void SetSize(int size) { FSize = size; }
    int Count() const { return static_cast<int>(FSubItems.size()); }
    TQV_MenuItem* SubItem(int index) const { return FSubItems.at(index).get(); }

    // Fills a menu bar (or a menu, for a nested entry) with the entries; a captioned entry
    // shows its "MENU_CAPTIONS" text and runs nothing, an entry without caption is bound to
    // the action found by name. The bar is not emptied here. The entries name their new menus
    // to assistive technology (BindAccessibleMenuItems).
    void CreateActionClients(QMenuBar* bar, const TQVActionFinder& find) const;
    // Empties the popup and fills it from the entries: actions are looked up in the given list
    // first, then with find. An entry whose action is unknown stays as an item with the file's
    // caption that does nothing.
    void ConfigurePopupMenu(const QList<QAction*>* actions, QMenu* popup, const TQVActionFinder& find,
                            const TQVRoleMenuBuilder& roles = {}) const;
    // Adds a button per entry to the toolbar, in file order; entries whose action is unknown
    // are skipped. An entry with sub-entries becomes a drop-down button.
    void ConfigureToolbar(const QList<QAction*>* actions, QToolBar* toolbar, const TQVActionFinder& find,
                          const TQVRoleMenuBuilder& roles = {}) const;

private:
    QAction* MakeClient(QWidget* parent, const TQVActionFinder& find) const;
    void FillSubmenu(const QList<QAction*>* actions, QMenu* menu, const TQVActionFinder& find,
                     const TQVRoleMenuBuilder& roles) const;

    TQV_MenuItem* FParent = nullptr;
    TQV_MenuType FType;
    QString FAction;
    QString FCaption;
    std::vector<std::unique_ptr<TQV_MenuItem>> FSubItems;
    int FSize = 0;
};

// How deep entries may nest below a root; deeper ones are left out when the file is read.
inline constexpr int kMaxMenuNesting = 256;

// The largest "menus.xml" that is read (bytes).
inline constexpr qint64 MaxMenuFileSize = 16ll * 1024 * 1024;

// The root definitions of a "menus.xml", found by id without regard to case.
class TQV_MenuList {
public:
    TQV_MenuList() = default;
    // Reads the file; raises EInOutError when it is missing, unreadable or not well-formed.
    explicit TQV_MenuList(const QString& filename);
    ~TQV_MenuList();

    // Reads definitions from XML text; raises EInOutError naming source when malformed.
    void LoadFromText(const QByteArray& text, const QString& source);
    void Clear();
    // The first root with that id; null when there is none.
    TQV_MenuItem* GetItemById(const QString& id) const;
    int Count() const { return static_cast<int>(FMenuList.size()); }

private:
    std::vector<std::pair<QString, std::unique_ptr<TQV_MenuItem>>> FMenuList;
};

// The small and large pictures of actions for one toolbar size: 24-px pictures when size is 2.
void SetToolbarImageSize(QToolBar* toolbar, int size);

} // namespace qv

namespace qv {

// Empties a menu bar built by CreateActionClients, freeing the menus it made.
void ClearMenuBar(QMenuBar* bar);

} // namespace qv
