#include "controls/menus.h"

#include "controls/accessible_names.h"
#include "controls/action_command.h"
#include "foundation/checked_file.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QXmlStreamReader>

namespace qv {

namespace {

const QString kSeatRoleSubmenu = QStringLiteral("SEATROLESUBMENU");

QAction* FindMenuAction(const QList<QAction*>* actions, const TQVActionFinder& find, const QString& name) {
    if (name.isEmpty()) return nullptr;
    if (QAction* action = FindActionByName(actions, name)) return action;
    return find ? find(name) : nullptr;
}

// The item of a popup whose action is unknown: the file's caption, doing nothing.
QAction* AddCaptionItem(QMenu* menu, const QString& caption) {
    QAction* item = menu->addAction(caption);
    item->setProperty("menuTag", -1);
    return item;
}

QAction* AddMenuSeparator(QMenu* menu, bool tagged) {
    QAction* sep = menu->addSeparator();
    if (tagged) sep->setProperty("menuTag", -1);
    return sep;
}

// An entry that stands for an action shows the action's caption, picture and state, and
// follows them when they change (the update pass, a language switch).
void FollowAction(QAction* item, QAction* action) {
    auto follow = [item, action] {
        item->setText(action->text());
        item->setIcon(action->icon());
        item->setStatusTip(action->statusTip());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
    };
    follow();
    QObject::connect(action, &QAction::changed, item, follow);
}

void BindSubmenuToAction(QMenu* menu, QAction* action) {
    FollowAction(menu->menuAction(), action);
}

} // namespace

QAction* NewFollowingEntry(QAction* action, QObject* parent) {
    auto* entry = new QAction(parent);
    entry->setObjectName(action->objectName());
    FollowAction(entry, action);
    MarkActionCommand(entry);
    QObject::connect(entry, &QAction::triggered, action, [action] { action->trigger(); });
    return entry;
}

QString MenuEntryText(const QString& name) {
    QString text = name;
    return text.replace(u'&', QStringLiteral("&&"));
}

QAction* FindActionByName(const QList<QAction*>* actions, const QString& name) {
    if (!actions || name.isEmpty()) return nullptr;
    for (QAction* action : *actions)
        if (action && action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
    return nullptr;
}

// ---- Entries -------------------------------------------------------------------------------

TQV_MenuItem::TQV_MenuItem(TQV_MenuItem* owner, TQV_MenuType type, const QString& action)
    : FType(type), FAction(action) {
    if (owner) owner->Add(this);
}

TQV_MenuItem::~TQV_MenuItem() {
    // Entry by entry from a list, not by the entries' own destructors: nesting stays off the
    // stack.
    std::vector<std::unique_ptr<TQV_MenuItem>> pending = std::move(FSubItems);
    while (!pending.empty()) {
        std::unique_ptr<TQV_MenuItem> item = std::move(pending.back());
        pending.pop_back();
        for (std::unique_ptr<TQV_MenuItem>& sub : item->FSubItems) pending.push_back(std::move(sub));
        item->FSubItems.clear();
    }
}

void TQV_MenuItem::Add(TQV_MenuItem* item) {
    item->FParent = this;
    FSubItems.emplace_back(item);
}

void TQV_MenuItem::CreateActionClients(QMenuBar* bar, const TQVActionFinder& find) const {
    for (const auto& sub : FSubItems) {
        if (sub->FType == TQV_MenuType::mnuSeparator) {
            bar->addSeparator();
            continue;
        }
        if (QAction* client = sub->MakeClient(bar, find)) bar->addAction(client);
    }
    // The actions' entries in the menus of an earlier build (another language) go.
    BindAccessibleMenuItems(bar);
}

QAction* TQV_MenuItem::MakeClient(QWidget* parent, const TQVActionFinder& find) const {
    // A captioned entry shows its "MENU_CAPTIONS" text and runs nothing; without a caption it
    // is bound to the action of its name.
    QAction* action = (FCaption.isEmpty() && find) ? find(FAction) : nullptr;
    if (FSubItems.empty()) {
        if (action) return action;
        // An action that no window has leaves an empty item.
        auto* item = new QAction(LocalizeString(QStringLiteral("MENU_CAPTIONS"), FCaption, FCaption), parent);
        item->setProperty("qvMenuClient", true);
        item->setEnabled(!FCaption.isEmpty());
        return item;
    }
    auto* menu = new QMenu(LocalizeString(QStringLiteral("MENU_CAPTIONS"), FCaption, FCaption), parent);
    menu->setProperty("qvMenuClient", true);
    menu->setObjectName(FCaption.isEmpty() ? FAction : FCaption);
    if (action) BindSubmenuToAction(menu, action);
    for (const auto& child : FSubItems) {
        if (child->FType == TQV_MenuType::mnuSeparator)
            menu->addSeparator();
        else if (QAction* client = child->MakeClient(menu, find))
            menu->addAction(client);
    }
    return menu->menuAction();
}

void TQV_MenuItem::ConfigurePopupMenu(const QList<QAction*>* actions, QMenu* popup,
                                      const TQVActionFinder& find, const TQVRoleMenuBuilder& roles) const {
    // The submenus of an earlier build go with their entries: a language switch builds the
    // menu anew, and the old submenus would stay behind as hidden children.
    for (QMenu* old : popup->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete old;
    popup->clear();
    popup->setSeparatorsCollapsible(true);
    for (const auto& sub : FSubItems) {
        if (sub->FType == TQV_MenuType::mnuSeparator) {
            AddMenuSeparator(popup, true);
            continue;
        }
        QAction* action = FindMenuAction(actions, find, sub->FAction);
        const bool roleMenu = sub->FAction.compare(kSeatRoleSubmenu, Qt::CaseInsensitive) == 0;
        if (roleMenu || !sub->FSubItems.empty()) {
            // A submenu's caption is a "MENU_CAPTIONS" key, as in the menu bar.
            QMenu* menu = popup->addMenu(LocalizeString(QStringLiteral("MENU_CAPTIONS"), sub->FCaption, sub->FCaption));
            if (action) BindSubmenuToAction(menu, action);
            menu->menuAction()->setProperty("menuActionName", sub->FAction);
            if (roleMenu) {
                if (roles) roles(menu, true);
            } else {
                sub->FillSubmenu(actions, menu, find, roles);
            }
            continue;
        }
        if (action)
            popup->addAction(action);
        else
            AddCaptionItem(popup, sub->FCaption);
    }
}

void TQV_MenuItem::FillSubmenu(const QList<QAction*>* actions, QMenu* menu, const TQVActionFinder& find,
                               const TQVRoleMenuBuilder& roles) const {
    // One level only: the sub-entries of a sub-entry are not shown.
    menu->clear();
    for (const auto& sub : FSubItems) {
        if (sub->FType == TQV_MenuType::mnuSeparator) {
            AddMenuSeparator(menu, false);
            continue;
        }
        if (sub->FAction.compare(kSeatRoleSubmenu, Qt::CaseInsensitive) == 0) {
            QMenu* roleMenu = menu->addMenu(sub->FCaption);
            if (roles) roles(roleMenu, false);
            continue;
        }
        if (QAction* action = FindMenuAction(actions, find, sub->FAction)) menu->addAction(action);
    }
}

void TQV_MenuItem::ConfigureToolbar(const QList<QAction*>* actions, QToolBar* toolbar,
                                    const TQVActionFinder& find, const TQVRoleMenuBuilder& roles) const {
    for (const auto& sub : FSubItems) {
        if (sub->FType == TQV_MenuType::mnuSeparator) {
            toolbar->addSeparator();
            continue;
        }
        QAction* action = FindMenuAction(actions, find, sub->FAction);
        if (!action) continue;
        if (sub->FSubItems.empty()) {
            toolbar->addAction(action);
            continue;
        }
        auto* button = new QToolButton(toolbar);
        button->setDefaultAction(action);
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setFixedSize(40, 23);
        button->setObjectName(action->objectName() + QStringLiteral("_BUTTON"));
        auto* menu = new QMenu(toolbar);
        sub->ConfigurePopupMenu(actions, menu, find, roles);
        button->setMenu(menu);
        toolbar->addWidget(button);
    }
}

// ---- The list of definitions ---------------------------------------------------------------

TQV_MenuList::TQV_MenuList(const QString& filename) {
    // Only a regular file of bounded size: a named pipe or a link to a device in its place
    // would block the start or read without end.
    QByteArray text;
    QString error;
    if (!ReadExistingRegularFile(filename, MaxMenuFileSize, text, error))
        throw EInOutError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(filename), error));
    LoadFromText(text, filename);
}

TQV_MenuList::~TQV_MenuList() = default;

void TQV_MenuList::Clear() {
    FMenuList.clear();
}

void TQV_MenuList::LoadFromText(const QByteArray& text, const QString& source) {
    std::vector<std::pair<QString, std::unique_ptr<TQV_MenuItem>>> roots;
    QXmlStreamReader xml(text);
    TQV_MenuItem* current = nullptr;
    // Elements the reader does not know keep the nesting: their end tag must not move up.
    std::vector<bool> known;
    // Entries below the current one's root; deeper ones are left out (the builders recurse).
    int depth = 0;
    bool depthLogged = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const QString name = xml.name().toString();
            const QXmlStreamAttributes attrs = xml.attributes();
            auto attr = [&](const char* key) {
                for (const QXmlStreamAttribute& a : attrs)
                    if (a.name().compare(QLatin1String(key), Qt::CaseInsensitive) == 0) return a.value().toString();
                return QString();
            };
            auto is = [&](const char* n) { return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
            TQV_MenuType rootType = TQV_MenuType::mnuItem;
            bool root = true;
            if (is("MenuBar")) rootType = TQV_MenuType::mnuMain;
            else if (is("ToolBar")) rootType = TQV_MenuType::mnuToolbar;
            else if (is("ContextMenu")) rootType = TQV_MenuType::mnuPopup;
            else root = false;
            if (root) {
                auto item = std::make_unique<TQV_MenuItem>(nullptr, rootType, attr("action"));
                if (rootType == TQV_MenuType::mnuToolbar && attr("size") == QLatin1String("2")) item->SetSize(2);
                current = item.get();
                depth = 0;
                roots.emplace_back(attr("id"), std::move(item));
                known.push_back(false); // a root stays current after its end tag
            } else if ((is("Menu") || is("Item")) && current && depth >= kMaxMenuNesting) {
                if (!depthLogged) TQVLogger::Log(QStringLiteral("MENU_NESTING_LIMIT"), {kMaxMenuNesting});
                depthLogged = true;
                known.push_back(false);
            } else if ((is("Menu") || is("Item")) && current) {
                const TQV_MenuType type = attr("type").compare(QLatin1String("Separator"), Qt::CaseInsensitive) == 0
                                              ? TQV_MenuType::mnuSeparator
                                              : TQV_MenuType::mnuItem;
                auto* item = new TQV_MenuItem(current, type, attr("action"));
                item->SetCaption(attr("caption"));
                current = item;
                ++depth;
                known.push_back(true);
            } else {
                known.push_back(false);
            }
        } else if (token == QXmlStreamReader::EndElement) {
            const bool moveUp = !known.empty() && known.back();
            if (!known.empty()) known.pop_back();
            if (moveUp && current && current->Parent()) {
                current = current->Parent();
                --depth;
            }
        }
    }
    if (xml.hasError())
        throw EInOutError(QStringLiteral("%1: %2 (line %3)")
                              .arg(QDir::toNativeSeparators(source), xml.errorString())
                              .arg(xml.lineNumber()));
    for (auto& root : roots) FMenuList.push_back(std::move(root));
}

TQV_MenuItem* TQV_MenuList::GetItemById(const QString& id) const {
    for (const auto& [key, item] : FMenuList)
        if (key.compare(id, Qt::CaseInsensitive) == 0) return item.get();
    return nullptr;
}

void ClearMenuBar(QMenuBar* bar) {
    bar->clear();
    // The bar is rebuilt from a command of one of its own menus (entering and leaving the
    // tickets): that menu is still handling the click, so it leaves the bar now and goes once
    // the click is done.
    for (QMenu* menu : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        if (menu->property("qvMenuClient").toBool()) {
            menu->hide();
            menu->setParent(nullptr);
            menu->deleteLater();
        }
    for (QAction* action : bar->findChildren<QAction*>(Qt::FindDirectChildrenOnly))
        if (action->property("qvMenuClient").toBool()) {
            action->setParent(nullptr);
            action->deleteLater();
        }
}

void SetToolbarImageSize(QToolBar* toolbar, int size) {
    const int px = size == 2 ? 24 : 16;
    toolbar->setIconSize(QSize(px, px));
}

} // namespace qv
