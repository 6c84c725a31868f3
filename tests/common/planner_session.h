#pragma once

// A planner at the real main window: the program started offscreen with the source tree's
// config as its program folder and a fresh user folder, reached only as a user reaches it.
// Menu-bar entries are chosen by their visible path ({"File", "Import Guests", "From a File
// (CSV, Excel)..."}; the "&" of an accelerator may be written or left out): each menu is opened
// with the mouse, every menu on the way must be visible and enabled, and the entry visible and
// enabled, else the step fails naming the path. Dialogs that open are answered by handlers
// queued before the step, each for a form id (objectName) or class name; a handler fills the
// dialog's widgets with key clicks and closes it with its own buttons. A dialog that comes
// without a handler, or a handler whose dialog never came, fails the step. Nothing here
// registers, enables or triggers an action by its name, or changes the event behind the
// window's back; the checks read the model, files and outside tools (pdftotext, pdfinfo,
// pdftoppm, zbarimg) only. The program's 3 s poll of a server event polls only when the test
// says (PollUntil).

#include "common/test_support.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "shell/main_window.h"
#include "shell/server_host.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QWindow>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

namespace qv::test {

// A program folder that is the source tree except for its settings, which name the server.
class TServerProgramDir {
public:
    explicit TServerProgramDir(const QString& url) {
        const QDir source(SourceDir());
        const QDir dir(FDir.path());
        for (const QString& name : source.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (name != QLatin1String("config")) QFile::link(source.filePath(name), dir.filePath(name));
        dir.mkpath(QStringLiteral("config"));
        const QDir config(source.filePath(QStringLiteral("config")));
        for (const QString& name : config.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
            if (name != QLatin1String("qvconfig.ini"))
                QFile::link(config.filePath(name), dir.filePath(QStringLiteral("config/") + name));
        const QString ini = dir.filePath(QStringLiteral("config/qvconfig.ini"));
        QFile::copy(config.filePath(QStringLiteral("qvconfig.ini")), ini);
        QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
        TUTF8IniFile settings(ini);
        settings.WriteString(QStringLiteral("DBSupport"), QStringLiteral("DB_SERVICE_URL"), url);
        settings.UpdateFile();
    }
    QString Path() const { return FDir.path(); }

private:
    QTemporaryDir FDir;
};

class TPlannerSession {
public:
    // Fills and closes one dialog; gets the dialog.
    using THandler = std::function<void(QWidget* dialog)>;

    // Sets the program and user folders for the session's lifetime (a fresh user folder unless
    // one is given, so that a second session can find what the first one left) and starts the
    // program. The program folder is the source tree unless one is given (settings of its own,
    // such as a server address: see TServerProgramDir).
    explicit TPlannerSession(const QString& userDir = QString(), QSize size = QSize(1280, 860),
                             const QString& programDir = QString())
        : TPlannerSession(TStartLater{}, userDir, size, programDir) {
        Start();
    }
    // The same, but the program starts only at StartProgram: a dialog its start shows is answered
    // by a handler queued before.
    struct TStartLater {};
    TPlannerSession(TStartLater, const QString& userDir, QSize size = QSize(1280, 860), const QString& programDir = QString())
        : FSize(size) {
        FOldLocale = QLocale();
        FOldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
        FOldUser = qgetenv("QUORVEL_USER_DIR");
        FUserDir = userDir.isEmpty() ? FOwnUser.path() : userDir;
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(programDir.isEmpty() ? SourceDir() : programDir));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUserDir));
    }
    void StartProgram() { Start(); }
    ~TPlannerSession() {
        FWatching = false;
        FForm.reset();
        FlushMissingTexts();
        qputenv("QUORVEL_PROGRAM_DIR", FOldProgram);
        qputenv("QUORVEL_USER_DIR", FOldUser);
        // The program's language sets the process's locale, which a fresh user folder takes as
        // the system's language: the next session starts in the language this one found.
        QLocale::setDefault(FOldLocale);
    }
    TPlannerSession(const TPlannerSession&) = delete;
    TPlannerSession& operator=(const TPlannerSession&) = delete;

    TQVMainForm& Form() const { return *FForm; }
    QString UserDir() const { return FUserDir; }

    // Quits the program (closing its window as the user does) and starts it again.
    void Restart() {
        FForm->close();
        FForm.reset();
        Start();
    }

    // ---- Dialogs ----------------------------------------------------------------------------

    // The next modal dialog must be `id` (its objectName or class name); handler answers it.
    void OnDialog(const QString& id, THandler handler) {
        // A kept dialog closed since it was answered is new when it opens again, even when the
        // watch has not looked while it was hidden.
        FHandled.removeIf([](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
        FHandlers.push_back({id, std::move(handler)});
        Watch();
    }
    // A message dialog: its text goes to *text (when given); the button with the caption
    // `button` (the "&" may be left out) is clicked.
    void OnMessage(const QString& button, QString* text = nullptr) {
        OnDialog(QStringLiteral("MessageForm"), [button, text](QWidget* d) {
            if (text)
                if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) *text = label->text();
            Click(d, button);
        });
    }
    // A file dialog: the path is typed into its file name field and Enter pressed.
    void OnFileDialog(const QString& path) {
        OnDialog(QStringLiteral("QFileDialog"), [path](QWidget* d) {
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr) << "the file dialog has no file name field";
            Type(name, path);
            QTest::keyClick(name, Qt::Key_Return);
        });
    }
    // A name prompt (New Room, Rename Report, a favourite's name): `name` typed into its name
    // field, then OK.
    void OnNamePrompt(const QString& name) {
        OnDialog(QStringLiteral("DynamicPromptForm"), [name](QWidget* d) {
            QLineEdit* field = nullptr;
            for (QLineEdit* e : d->findChildren<QLineEdit*>())
                if (e->isVisible() && !field) field = e;
            ASSERT_NE(field, nullptr) << "the dialog has no name field";
            Type(field, name);
            Click(d, QStringLiteral("OK"));
        });
    }
    // Whether every queued handler has had its dialog; fails the test naming the first that
    // did not. Waits up to timeoutMs for dialogs that open later (from a timer or a thread).
    bool AllDialogsAnswered(int timeoutMs = 5000) {
        if (QTest::qWaitFor([this] { return FHandlers.empty(); }, timeoutMs)) return true;
        ADD_FAILURE() << "the dialog " << FHandlers.front().Id.toStdString() << " did not open";
        FHandlers.clear();
        return false;
    }
    // From now on a modal dialog that comes without a handler fails the test and is closed (a
    // dialog that came before any handler was queued would otherwise wait for an answer).
    void WatchForDialogs() { Watch(); }
    // Modal windows that close themselves (progress windows: their class name or form id) are
    // left alone unless a handler is queued for them.
    void LetPass(const QString& id) { FPassing.append(id); }
    // The dialogs that came without a handler, with their texts.
    QStringList UnexpectedDialogs() const { return FUnexpected; }

    // ---- The server's poll -------------------------------------------------------------------

    // The program's 3 s poll of an open server event is held in every session (the poll timer
    // runs but polls nothing): a poll that came between two steps would change the order of the
    // dialogs they meet (a sign-in asked first) or what the window shows when the second one
    // runs. A test polls where its steps allow, with PollUntil or PollTick.

    // The program polls (each poll reads the trackers and brings what other users changed) until
    // the condition holds; then no poll is under way and the views have followed.
    bool PollUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
        TQVRESTModule* module = FForm->ServerHost()->RESTModule();
        if (!module) return false;
        const bool came = QTest::qWaitFor([&] {
            if (!module->FetchBusy() && !module->PersistModifiedBusy()) FForm->ServerHost()->PollTick();
            return done();
        }, timeoutMs);
        if (!QTest::qWaitFor([module] { return !module->FetchBusy(); }, 20000)) return false;
        Settle();
        return came;
    }

    // ---- Menus ------------------------------------------------------------------------------

    // Chooses a menu-bar entry by its visible path with the mouse; fails the test naming the
    // path when a menu or the entry is missing, hidden or disabled. Dialogs the entry opens are
    // answered by the handlers queued before; returns whether the entry was chosen and every
    // queued dialog came.
    bool Menu(const QStringList& path) {
        Settle();
        const QString where = path.join(QStringLiteral(" > "));
        QMenuBar* bar = FForm->menuBar();
        QAction* top = FindEntry(bar->actions(), path.value(0));
        if (!top || !top->menu()) return Fail(where, path.value(0), "is not in the menu bar");
        if (!top->isVisible() || !top->isEnabled()) return Fail(where, path.value(0), "is disabled or hidden");
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* menu = top->menu();
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) return Fail(where, path.value(0), "does not open");
        for (int i = 1; i < path.size(); ++i) {
            QApplication::processEvents();
            QAction* a = FindEntry(menu->actions(), path[i]);
            if (!a) return Close(menu), Fail(where, path[i], "is not in its menu");
            if (!a->isVisible() || !a->isEnabled()) return Close(menu), Fail(where, path[i], "is disabled or hidden");
            const QPoint at = menu->actionGeometry(a).center();
            if (i + 1 < path.size()) {
                if (!a->menu()) return Close(menu), Fail(where, path[i], "is no submenu");
                QTest::mouseMove(menu, at);
                QTest::mouseClick(menu, Qt::LeftButton, {}, at);
                QMenu* sub = a->menu();
                if (!QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000)) return Close(menu), Fail(where, path[i], "does not open");
                menu = sub;
            } else {
                if (a->menu()) return Close(menu), Fail(where, path[i], "is a submenu, not an entry");
                QTest::mouseMove(menu, at);
                QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            }
        }
        Settle();
        return AllDialogsAnswered();
    }
    // Whether the entry at the path is there, visible and enabled (the menus are opened and
    // closed again as a user glancing at them does).
    bool MenuEnabled(const QStringList& path) {
        Settle();
        QMenuBar* bar = FForm->menuBar();
        QAction* a = FindEntry(bar->actions(), path.value(0));
        for (int i = 1; a && i < path.size(); ++i) {
            if (!a->menu() || !a->isEnabled() || !a->isVisible()) return false;
            emit a->menu()->aboutToShow();
            a = FindEntry(a->menu()->actions(), path[i]);
        }
        return a && a->isVisible() && a->isEnabled();
    }
    // The visible texts of the menu bar and its menus, each menu filled as it opens.
    QStringList MenuTexts() const {
        QStringList out;
        const std::function<void(const QList<QAction*>&)> walk = [&](const QList<QAction*>& actions) {
            for (QAction* a : actions) {
                if (a->isSeparator() || !a->isVisible()) continue;
                out.append(a->text());
                if (QMenu* sub = a->menu()) {
                    emit sub->aboutToShow();
                    walk(sub->actions());
                }
            }
        };
        walk(FForm->menuBar()->actions());
        return out;
    }
    // Clicks a toolbar button by its visible text or tool tip.
    bool ToolButton(const QString& text) {
        Settle();
        for (QToolBar* bar : FForm->findChildren<QToolBar*>())
            for (QAction* a : bar->actions())
                if (!a->isSeparator() && (SameText(a->text(), text) || SameText(a->toolTip(), text))) {
                    QWidget* button = bar->widgetForAction(a);
                    if (!button || !button->isVisible() || !a->isEnabled()) continue;
                    QTest::mouseClick(button, Qt::LeftButton);
                    Settle();
                    return AllDialogsAnswered();
                }
        ADD_FAILURE() << "no enabled toolbar button " << text.toStdString();
        return false;
    }
    // Opens the context menu of a widget at pos (by the right mouse button, as a user does) and
    // clicks the entry at the path within it.
    bool ContextMenu(QWidget* widget, QPoint pos, const QStringList& path) {
        Settle();
        const QString where = QStringLiteral("context menu > ") + path.join(QStringLiteral(" > "));
        const QSet<QMenu*> before = VisibleMenus();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &event);
        return ClickInOpeningMenu(where, before, path);
    }
    // A right click on the widget at pos as the platform gives it, through the window: the press
    // moves the focus first (which settles what was being typed) and the context menu follows
    // the press; then the entry at the path clicked within the menu.
    bool RightClick(QWidget* widget, QPoint pos, const QStringList& path) {
        Settle();
        const QString where = QStringLiteral("right click > ") + path.join(QStringLiteral(" > "));
        const QSet<QMenu*> before = VisibleMenus();
        QTest::mouseClick(widget->window()->windowHandle(), Qt::RightButton, {}, widget->mapTo(widget->window(), pos));
        return ClickInOpeningMenu(where, before, path);
    }
    // A double click on the widget at pos as the platform gives it, through the window (press,
    // release, press, double click, release).
    static void DoubleClick(QWidget* widget, QPoint pos) {
        QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {}, widget->mapTo(widget->window(), pos));
        Settle();
    }
    // Lets the program finish what a step left queued (action updates, deferred work).
    static void Settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }

    // ---- Widgets ----------------------------------------------------------------------------

    // The first row of a tree without rows below it (the first guest of the guest list, the
    // first seat of the seat list), expanded to, clicked and with `twice` double-clicked, as a
    // planner opens it. False where the tree has no such row.
    static bool ClickFirstLeaf(QTreeView* tree, bool twice) {
        QModelIndex row = tree->model()->index(0, 0);
        while (row.isValid() && tree->model()->rowCount(row) > 0) {
            tree->expand(row);
            row = tree->model()->index(0, 0, row);
        }
        if (!row.isValid()) return false;
        tree->scrollTo(row);
        const QPoint at = tree->visualRect(row).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        if (twice) QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        Settle();
        return true;
    }

    // The row of the tree, expanded whole, whose text holds `text` (the last such row); invalid
    // where none does.
    static QModelIndex RowContaining(QTreeView* tree, const QString& text) {
        tree->expandAll();
        QModelIndex found;
        const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
                const QModelIndex index = tree->model()->index(r, 0, parent);
                if (index.data().toString().contains(text)) found = index;
                walk(index);
            }
        };
        walk(QModelIndex());
        return found;
    }
    // Clicks the visible tab of that title in the window, as a planner brings its page to front.
    static void ShowTab(QWidget* window, const QString& title) {
        for (QTabBar* bar : window->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->isVisible() && QString(bar->tabText(t)).remove(u'&') == title)
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        Settle();
    }

    // Replaces the text of an edit field by typing, as a user selecting all and typing does.
    static void Type(QWidget* field, const QString& text) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
        KeyClicks(field, text);
    }
    // Key clicks of a text, as a keyboard with umlauts gives them (QTest::keyClicks knows
    // ASCII only).
    static void KeyClicks(QWidget* w, const QString& text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x80 && c != u'\n') QTest::keyClick(w, char(c.unicode()));
            else if (c == u'\n') QTest::keyClick(w, Qt::Key_Return);
            else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // The edit control a form shows beside a caption: the visible widget to the right of the
    // visible label with that text, on its line (the forms place both by position).
    template <class T = QWidget>
    static T* FieldByLabel(QWidget* form, const QString& caption) {
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (!label->isVisible() || !SameText(label->text(), caption)) continue;
            QWidget* parent = label->parentWidget();
            T* best = nullptr;
            int bestX = 0;
            for (T* w : parent->findChildren<T*>(Qt::FindDirectChildrenOnly)) {
                if (!w->isVisible() || static_cast<QWidget*>(w) == label || qobject_cast<QLabel*>(w)) continue;
                const QRect g = w->geometry();
                if (g.left() < label->geometry().left() + 4 || std::abs(g.top() - label->geometry().top()) > 8) continue;
                if (!best || g.left() < bestX) {
                    best = w;
                    bestX = g.left();
                }
            }
            if (best) return best;
        }
        ADD_FAILURE() << "no field labelled " << caption.toStdString();
        return nullptr;
    }
    // A button of a dialog by its caption (the "&" may be left out) or object name.
    static QAbstractButton* Button(QWidget* dialog, const QString& text) {
        for (QAbstractButton* b : dialog->findChildren<QAbstractButton*>())
            if (b->isVisible() && (SameText(b->text(), text) || b->objectName() == text)) return b;
        return nullptr;
    }
    // Clicks a dialog's button; fails the test naming the button when it is missing or disabled.
    static void Click(QWidget* dialog, const QString& text) {
        QAbstractButton* b = Button(dialog, text);
        if (!b) {
            QStringList all;
            for (QAbstractButton* x : dialog->findChildren<QAbstractButton*>())
                if (x->isVisible()) all << x->text();
            ADD_FAILURE() << dialog->objectName().toStdString() << ": no button " << text.toStdString()
                          << " (buttons: " << all.join(QStringLiteral(", ")).toStdString() << ")";
            return;
        }
        EXPECT_TRUE(b->isEnabled()) << "the button " << text.toStdString() << " is disabled";
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Ticks a dialog's check box by its caption (a ticked box stays ticked).
    static void Tick(QWidget* dialog, const QString& text) {
        QAbstractButton* box = Button(dialog, text);
        ASSERT_NE(box, nullptr) << "no tick box " << text.toStdString();
        if (!box->isChecked()) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    // ---- The guest import dialog ------------------------------------------------------------

    // Reads the file as a list separated by semicolons whose first line holds the headings.
    static void ImportSemicolonsWithHeadings(QWidget* dialog) {
        auto* sep = FieldByLabel<QComboBox>(dialog, QStringLiteral("Separator"));
        ASSERT_NE(sep, nullptr);
        ASSERT_TRUE(Choose(sep, QStringLiteral("Semicolon ( ; )")));
        Tick(dialog, QStringLiteral("The first line holds column headings"));
    }
    // The guest grid of the import dialog's page in front.
    static QTableView* ImportGrid(QWidget* dialog) {
        QTableView* grid = nullptr;
        for (auto* g : dialog->findChildren<QTableView*>(QStringLiteral("DrawGrid1")))
            if (g->isVisible()) grid = g;
        return grid;
    }
    // Gives a column of the import grid its guest field through the menu of its heading.
    static void MapImportColumn(QWidget* dialog, int column, const QString& field) {
        QTableView* grid = ImportGrid(dialog);
        ASSERT_NE(grid, nullptr);
        QHeaderView* header = grid->horizontalHeader();
        ASSERT_GT(header->count(), column);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
        QMenu* menu = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (auto* m : dialog->findChildren<QMenu*>(QStringLiteral("PopupMenu1")))
                if (m->isVisible()) menu = m;
            return menu != nullptr;
        }, 2000)) << "the column menu does not open";
        QAction* entry = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == field) entry = a;
        ASSERT_NE(entry, nullptr) << field.toStdString();
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
    }

    // Chooses an item of a combo box as a user does: opens its list (lists that build
    // themselves as they open do so) and clicks the item.
    static bool Choose(QComboBox* box, const QString& text) {
        if (!box->isEnabled()) {
            ADD_FAILURE() << "the list " << box->objectName().toStdString() << " is disabled";
            return false;
        }
        box->setFocus();
        box->showPopup();
        QAbstractItemView* view = box->view();
        if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000)) {
            ADD_FAILURE() << "the list " << box->objectName().toStdString() << " does not open";
            return false;
        }
        const int target = box->findText(text, Qt::MatchFixedString);
        if (target < 0) {
            QStringList items;
            for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
            box->hidePopup();
            ADD_FAILURE() << "the list " << box->objectName().toStdString() << " has no " << text.toStdString()
                          << " (items: " << items.join(QStringLiteral(", ")).toStdString() << ")";
            return false;
        }
        PickInOpenList(box, target);
        if (box->currentIndex() != target)
            ADD_FAILURE() << "the list " << box->objectName().toStdString() << " did not take " << text.toStdString();
        return box->currentIndex() == target;
    }
    // The same for an item known by its position.
    static bool ChooseIndex(QComboBox* box, int target) {
        box->setFocus();
        box->showPopup();
        QAbstractItemView* view = box->view();
        if (!QTest::qWaitFor([view] { return view->isVisible(); }, 2000) || target >= box->count()) return false;
        PickInOpenList(box, target);
        return box->currentIndex() == target;
    }
    // In an open list: the arrow keys to the item, Return takes it (a click would depend on how
    // far the list scrolled).
    static void PickInOpenList(QComboBox* box, int target) {
        QAbstractItemView* view = box->view();
        for (int step = 0; step <= box->count() && view->currentIndex().row() != target; ++step)
            QTest::keyClick(view, view->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(view, Qt::Key_Return);
        if (!QTest::qWaitFor([view] { return !view->isVisible(); }, 2000))
            ADD_FAILURE() << "the list " << box->objectName().toStdString() << " stays open";
    }
    // A click at a point of the screen as the window system hands it on: the front-most shown
    // window there receives it (the windows stacked as they were made, a tool tip over all),
    // whatever it asks of the window system (a desktop may give a window that asks to be passed
    // through the click all the same), and the program hands it to its widget at the point.
    // False when no window lies there.
    static bool ClickOnScreen(const QPoint& global) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        QWindow* front = nullptr;
        for (QWindow* w : windows)
            if (w->isVisible() && w->geometry().contains(global) &&
                (!front || (w->type() == Qt::ToolTip) >= (front->type() == Qt::ToolTip)))
                front = w;
        if (!front) return false;
        const QPoint at = front->mapFromGlobal(global);
        QTest::mouseMove(front, at);
        QTest::mouseClick(front, Qt::LeftButton, {}, at);
        Settle();
        return true;
    }
    // Clicks the check box of a row of a tree view with the mouse, where the style draws it.
    static void ClickCheckBox(QTreeView* view, const QModelIndex& index) {
        view->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                           QStyleOptionViewItem::HasDecoration;
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
        option.showDecorationSelected = true;
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
    }
    // Answers the platform's print dialog as a planner without a printer does: the PDF entry
    // chosen from the printers, the file name typed, a review picture taken (when named), Print
    // clicked. *suggested gets the file name the dialog started with.
    static void PrintToPdf(QWidget* dialog, const QString& pdf, const QString& picture, QString* suggested = nullptr) {
        auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(printers, nullptr) << "the print dialog has no list of printers";
        ASSERT_NE(name, nullptr) << "the print dialog has no file name field";
        ASSERT_TRUE(Choose(printers, QCoreApplication::translate("QPrintDialog", "Print to File (PDF)")));
        if (suggested) *suggested = name->text();
        Type(name, QDir::toNativeSeparators(pdf));
        if (!picture.isEmpty()) Picture(dialog, picture);
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isVisible()) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "the print dialog has no Print button";
    }
    // A review picture of a widget under the artifact folder.
    static void Picture(QWidget* w, const QString& name) {
        QDir().mkpath(ArtifactDir());
        EXPECT_TRUE(w->grab().save(ArtifactDir() + u'/' + name)) << name.toStdString();
    }

    // ---- What the planner gets --------------------------------------------------------------

    // Runs a tool; its standard output, or nothing (and a failure) when it did not run.
    static QByteArray Tool(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForStarted(30000) || !p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << program.toStdString() << " did not run";
            return {};
        }
        return p.readAllStandardOutput();
    }
    // The text of a PDF in its layout (pdftotext -layout).
    static QString PdfText(const QString& pdf) {
        return QString::fromUtf8(Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    }
    // Saves through a menu entry that asks for a PDF file (Reports > Save as PDF > a report);
    // renders its first page under the artifact folder as `picture` and gives its text.
    QString MenuToPdf(const QStringList& path, const QString& pdf, const QString& picture) {
        OnFileDialog(pdf);
        if (!Menu(path)) return QString();
        EXPECT_TRUE(QFileInfo::exists(pdf)) << pdf.toStdString();
        RenderPage(pdf, 1, picture);
        return PdfText(pdf);
    }
    // One field of pdfinfo ("Pages", "Page size").
    static QString PdfInfo(const QString& pdf, const QString& field) {
        for (const QByteArray& line : Tool(QStringLiteral("pdfinfo"), {pdf}).split('\n'))
            if (line.startsWith(field.toUtf8() + ':')) return QString::fromUtf8(line.mid(field.size() + 1)).trimmed();
        return QString();
    }
    // Renders one page (1-based) to a PNG of the given name under the artifact folder.
    static QString RenderPage(const QString& pdf, int page, const QString& name, int dpi = 150) {
        QDir().mkpath(ArtifactDir());
        const QString base = ArtifactDir() + u'/' + name;
        Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
                                          QString::number(page), QStringLiteral("-l"), QString::number(page),
                                          QStringLiteral("-singlefile"), pdf, base});
        return base + QStringLiteral(".png");
    }
    // The QR codes zbarimg reads in a picture (only those: looking for every symbology, it now
    // and then reads a stray one-dimensional code out of a picture's edges).
    static QStringList BarCodes(const QString& png) {
        const QString out = QString::fromUtf8(Tool(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                                                              QStringLiteral("-Sdisable"), QStringLiteral("-Sqrcode.enable"), png}));
        return out.split(u'\n', Qt::SkipEmptyParts);
    }
    // The elements of a saved event file: for each element of the name, its attributes and,
    // under "#text", its text.
    static QList<QMap<QString, QString>> XmlElements(const QString& file, const QString& name) {
        QList<QMap<QString, QString>> out;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "cannot read " << file.toStdString();
            return out;
        }
        QXmlStreamReader xml(&f);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != name) continue;
            QMap<QString, QString> e;
            for (const QXmlStreamAttribute& a : xml.attributes()) e.insert(a.name().toString(), a.value().toString());
            e.insert(QStringLiteral("#text"), xml.readElementText(QXmlStreamReader::IncludeChildElements));
            out.append(e);
        }
        EXPECT_FALSE(xml.hasError()) << file.toStdString() << ": " << xml.errorString().toStdString();
        return out;
    }

private:
    struct TPending {
        QString Id;
        THandler Handler;
    };

    void Start() {
        FForm = std::make_unique<TQVMainForm>();
        FForm->ServerHost()->HoldTimedPolls(true);
        FForm->resize(FSize);
        FForm->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(FForm.get()));
        FForm->activateWindow();
        Settle();
    }

    static QString Plain(QString text) {
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(u'&');
        text.replace(u'\x01', u'&');
        const qsizetype tab = text.indexOf(u'\t');
        return (tab >= 0 ? text.left(tab) : text).trimmed();
    }
    static bool SameText(const QString& a, const QString& b) { return !a.isEmpty() && Plain(a) == Plain(b); }
    static QAction* FindEntry(const QList<QAction*>& actions, const QString& text) {
        for (QAction* a : actions)
            if (!a->isSeparator() && SameText(a->text(), text)) return a;
        return nullptr;
    }
    // The context menu that opens (one not among those shown before), and the entry at the path
    // clicked within it, submenu by submenu.
    bool ClickInOpeningMenu(const QString& where, const QSet<QMenu*>& before, const QStringList& path) {
        QMenu* menu = nullptr;
        const bool opened = QTest::qWaitFor([&] {
            for (QMenu* m : VisibleMenus())
                if (!before.contains(m)) menu = m;
            return menu != nullptr;
        }, 2000);
        if (!opened) return Fail(where, QStringLiteral("the context menu"), "does not open");
        for (int i = 0; i < path.size(); ++i) {
            QAction* a = FindEntry(menu->actions(), path[i]);
            if (!a) return Close(menu), Fail(where, path[i], "is not in its menu");
            if (!a->isVisible() || !a->isEnabled()) return Close(menu), Fail(where, path[i], "is disabled or hidden");
            const QPoint at = menu->actionGeometry(a).center();
            QTest::mouseMove(menu, at);
            QTest::mouseClick(menu, Qt::LeftButton, {}, at);
            if (i + 1 < path.size()) {
                QMenu* sub = a->menu();
                if (!sub || !QTest::qWaitFor([sub] { return sub->isVisible(); }, 2000))
                    return Close(menu), Fail(where, path[i], "does not open");
                menu = sub;
            }
        }
        Settle();
        return AllDialogsAnswered();
    }
    static QSet<QMenu*> VisibleMenus() {
        QSet<QMenu*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) out.insert(m);
        return out;
    }
    static void Close(QMenu* menu) {
        for (QMenu* m : VisibleMenus()) m->hide();
        if (menu) menu->hide();
    }
    bool Fail(const QString& where, const QString& entry, const char* why) {
        ADD_FAILURE() << where.toStdString() << ": " << entry.toStdString() << " " << why;
        FHandlers.clear();
        return false;
    }

    // Watches for modal dialogs with a chain of single-shot timers: a fresh timer fires inside
    // the nested loop of a dialog that a handler opened.
    void Watch() {
        if (FWatching) return;
        FWatching = true;
        Poll();
    }
    void Poll() {
        if (!FWatching) return;
        QTimer::singleShot(15, &FContext, [this] {
            Poll();
            // A dialog that was hidden is new when it shows again (some are kept and reused).
            FHandled.removeIf([](const QPointer<QWidget>& w) { return !w || !w->isVisible(); });
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) return;
            if (FHandled.contains(modal)) {
                // A dialog a handler did not close is closed after a while so that the test ends.
                if (FSince.elapsed() > 20000) {
                    ADD_FAILURE() << "the dialog " << Id(modal).toStdString() << " stayed open after its handler";
                    if (auto* d = qobject_cast<QDialog*>(modal)) d->reject(); else modal->close();
                }
                return;
            }
            const bool passing = std::any_of(FPassing.cbegin(), FPassing.cend(), [modal](const QString& id) {
                return modal->objectName() == id || modal->inherits(id.toLatin1().constData());
            });
            if (passing && (FHandlers.empty() || !Matches(modal, FHandlers.front().Id))) return;
            FHandled.append(modal);
            FSince.restart();
            if (FHandlers.empty()) {
                FUnexpected.append(Id(modal) + QStringLiteral(": ") + DialogText(modal));
                ADD_FAILURE() << "unexpected dialog " << FUnexpected.last().toStdString();
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject(); else modal->close();
                return;
            }
            TPending next = std::move(FHandlers.front());
            FHandlers.pop_front();
            if (!Matches(modal, next.Id)) {
                ADD_FAILURE() << "expected the dialog " << next.Id.toStdString() << ", got " << Id(modal).toStdString()
                              << ": " << DialogText(modal).toStdString();
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject(); else modal->close();
                return;
            }
            if (!QTest::qWaitForWindowExposed(modal))
                ADD_FAILURE() << "the dialog " << Id(modal).toStdString() << " is not shown";
            next.Handler(modal);
            // A handler stopped by a fatal failure leaves its dialog open: close it at once.
            if (::testing::Test::HasFatalFailure() && modal->isVisible()) {
                if (auto* d = qobject_cast<QDialog*>(modal)) d->reject(); else modal->close();
            }
        });
    }
    static bool Matches(QWidget* w, const QString& id) {
        return w->objectName() == id || w->inherits(id.toLatin1().constData());
    }
    static QString Id(QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    }
    static QString DialogText(QWidget* w) {
        QStringList texts;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty()) texts << l->text();
        return texts.join(QStringLiteral(" | "));
    }

    QObject FContext;
    QSize FSize;
    QTemporaryDir FOwnUser;
    QString FUserDir;
    QByteArray FOldProgram;
    QByteArray FOldUser;
    QLocale FOldLocale;
    std::unique_ptr<TQVMainForm> FForm;
    std::deque<TPending> FHandlers;
    QList<QPointer<QWidget>> FHandled;
    QElapsedTimer FSince;
    QStringList FUnexpected;
    QStringList FPassing{QStringLiteral("QProgressDialog"), QStringLiteral("qv::TFormImportProgressDialog")};
    bool FWatching = false;
};

} // namespace qv::test
