// Every window the program opens has a way out a planner knows. The walk runs every command of
// the menus, toolbars, context menus and windows (as the walk of every command does, pressing
// every button of every window it reaches, a button a run), and looks at each window it meets:
// under an ordinary window manager it is framed, with a title and a close box; Escape closes it;
// and a text typed into it, then its close box (a close as the window manager's close box sends
// it): it asks (Cancel keeps the window open with the text, No lets it go), or it closes and
// shows the text again when it opens next.

#include "cards/ui/card_designer.h"
#include "club_source.h"
#include "command_walk.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "new_report.h"
#include "reports/ui/report_viewer.h"
#include "role_manager_steps.h"
#include "server/ui/mail_view.h"
#include "shell/report_views.h"
#include "shell/room_panes.h"
#include "shell/ticketing_mode.h"
#include "shell/window_services.h"
#include "typed_edits_test.h"
#include "views/room_pane.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <iostream>

namespace qv {
namespace {

using test::Caption;
using test::GatherActions;
using test::GatherMenu;
using test::MenuCaption;
using test::TPlannerSession;
using test::TWalkAnswers;

// What the walk found of one window.
struct TWayOut {
    QString Reached;      // the command (and the buttons) that opened it
    QStringList Faults;   // what keeps the planner in it
    QString Escape;       // what Escape did
    QString Typed;        // what its close box did with a text typed
};

// The text a field shows.
QString FieldText(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(field)) return spin->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(field)) return combo->currentText();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(field)) return plain->toPlainText();
    if (const auto* rich = qobject_cast<const QTextEdit*>(field)) return rich->toPlainText();
    return QString();
}

QString WindowKey(const QWidget* w) {
    const QString id = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return id + u'|' + w->windowTitle();
}

// What keeps the planner in the window under an ordinary window manager: its flags as the
// window manager reads them.
QStringList FrameFaults(const QWidget* w) {
    QStringList faults;
    const Qt::WindowFlags f = w->windowFlags();
    const auto type = Qt::WindowType(int(f & Qt::WindowType_Mask));
    if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) faults << QStringLiteral("no window of its own");
    if (!f.testFlag(Qt::WindowTitleHint)) faults << QStringLiteral("no title bar");
    if (!f.testFlag(Qt::WindowCloseButtonHint)) faults << QStringLiteral("no close box");
    if (f.testFlag(Qt::FramelessWindowHint)) faults << QStringLiteral("no frame");
    if (f.testFlag(Qt::X11BypassWindowManagerHint)) faults << QStringLiteral("passed by the window manager");
    return faults;
}

// The platform's own dialogs.
bool PlatformDialog(const QWidget* w) {
    for (const char* name : {"QFileDialog", "QAbstractPrintDialog", "QPageSetupDialog", "QPrintPreviewDialog", "QColorDialog",
                             "QFontDialog", "QInputDialog", "QProgressDialog", "QMessageBox", "QErrorMessage"})
        if (w->inherits(name)) return true;
    return false;
}

// The question a window asks on its way out, over it; null while there is none.
QWidget* QuestionOver(const QWidget* w) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != w && modal->isVisible() && modal->objectName() == QLatin1String("MessageForm") ? modal : nullptr;
}

void PressKey(QWidget* w, Qt::Key key) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && focus->window() == w ? focus : w, key);
}

class WindowWayOut : public test::TTypedEditsTest {
protected:
    // The windows met, by id and title.
    QMap<QString, TWayOut> Found;
    // How often each window was met, and the text typed at the first sight of one that closed
    // without asking (its field's place among the window's fields).
    QMap<QString, int> Sights;
    struct TProbe {
        int Index = -1;
        QString Text;
    };
    QMap<QString, TProbe> Typed;
    // The step of the walk that runs.
    QString Step;
    int Texts = 0;

    // A way out taken on the window (a key, its close box) with a question it may ask on the way
    // answered from the event loop, as a planner answers it: keep holds on to the window (Cancel,
    // or No where the question has no Cancel), else the question lets it go (No, or Yes where
    // there is no Cancel). The question's text, or empty when none came.
    static QString TakeWayOut(QWidget* w, const std::function<void(QWidget*)>& wayOut, bool keep) {
        QPointer<QWidget> window(w);
        QString asked;
        QPointer<QWidget> question;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QWidget* over = window ? QuestionOver(window) : nullptr;
            if (!over || over == question) return;
            question = over;
            if (auto* label = over->findChild<QLabel*>(QStringLiteral("Message"))) asked = label->text();
            const bool cancel = over->findChild<QAbstractButton*>(QStringLiteral("Cancel")) != nullptr;
            const char* button = keep ? (cancel ? "Cancel" : "No") : (cancel ? "No" : "Yes");
            if (QAbstractButton* b = over->findChild<QAbstractButton*>(QLatin1String(button))) QTest::mouseClick(b, Qt::LeftButton);
        });
        answer.start();
        wayOut(w);
        const bool settled = QTest::qWaitFor([&] { return !window || !window->isVisible() || (question && !question->isVisible()); }, 2000);
        Q_UNUSED(settled);
        return asked;
    }
    // The window manager's close box: a close event to the window's own platform window, which
    // the widget gets as a spontaneous close (QWindow::close() would give it as the program's own).
    static void CloseBox(QWidget* w) {
        QCloseEvent close;
        QCoreApplication::sendEvent(w->windowHandle(), &close);
    }
    static void Escape(QWidget* w) { PressKey(w, Qt::Key_Escape); }
    // Gets the window out by all means after the check (it failed to leave).
    static void ForceOut(QWidget* w) {
        if (!w || !w->isVisible()) return;
        if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
        else w->hide();
    }
    // Escape on the window: it closes (a question it asks let it go).
    void CheckEscape(QWidget* w, TWayOut& out) {
        QPointer<QWidget> window(w);
        TakeWayOut(w, Escape, false);
        const bool gone = QTest::qWaitFor([&window] { return !window || !window->isVisible(); }, 2000);
        out.Escape = gone ? QStringLiteral("closes") : QStringLiteral("stays");
        if (!gone) {
            out.Faults << QStringLiteral("Escape does not close it");
            ForceOut(window);
        }
    }

    // Looks at a window the walk meets; true when it closed it.
    bool CheckWindow(QWidget* w) {
        if (!w || !w->isVisible()) return false;
        const QString key = WindowKey(w);
        const int sight = ++Sights[key];
        std::cerr << "SIGHT " << key.toStdString() << " " << sight << std::endl;
        if (sight > 2) return false;
        TWayOut& out = Found[key];
        QPointer<QWidget> window(w);
        if (sight == 1) {
            out.Reached = Step;
            out.Faults = FrameFaults(w);
            // A question has no field; the platform's dialogs (choosing a file, a printer, a
            // colour) drop what was typed at their Escape and close box as on every desktop.
            const bool platform = PlatformDialog(w);
            const QList<QPointer<QWidget>> fields = w->objectName() == QLatin1String("MessageForm") || platform
                                                        ? QList<QPointer<QWidget>>()
                                                        : test::TypeableFields(w);
            if (fields.isEmpty()) {
                out.Typed = platform ? QStringLiteral("the platform's dialog") : QStringLiteral("no field");
                CheckEscape(w, out);
                return true;
            }
            QWidget* field = fields.first();
            const QString text = test::NewFieldText(field, ++Texts);
            TPlannerSession::Type(field, text);
            const QString shown = FieldText(field);
            const QString asked = TakeWayOut(w, CloseBox, true);
            if (!asked.isEmpty()) {
                // Asked, and kept: the window is open with the text; Escape asks again and lets go.
                out.Typed = QStringLiteral("asks \"") + asked + u'"';
                if (!window || !window->isVisible()) out.Faults << QStringLiteral("keeping it at its question closed it");
                else if (FieldText(field) != shown) out.Faults << QStringLiteral("keeping it at its question dropped the text");
                if (window && window->isVisible()) CheckEscape(window, out);
                return true;
            }
            if (window && window->isVisible()) {
                out.Typed = QStringLiteral("its close box does nothing");
                out.Faults << out.Typed;
                CheckEscape(window, out);
                return true;
            }
            // Gone without a word: it must show the text when it opens next.
            out.Typed = QStringLiteral("closes without asking");
            Typed[key] = {int(fields.indexOf(QPointer<QWidget>(field))), shown};
            return true;
        }
        // The second sight: the text typed at the first, then Escape.
        if (Typed.contains(key)) {
            const TProbe probe = Typed.take(key);
            const QList<QPointer<QWidget>> fields = test::TypeableFields(w);
            const bool kept = probe.Index >= 0 && probe.Index < fields.size() && FieldText(fields[probe.Index]) == probe.Text;
            out.Typed += kept ? QStringLiteral(", keeps the text") : QStringLiteral(", drops the text");
            if (!kept) out.Faults << QStringLiteral("its close box dropped a text typed without asking");
            CheckEscape(w, out);
            return true;
        }
        return false;
    }

    // The windows shown beside the main window, no menus, tool tips or questions.
    QList<QPointer<QWidget>> ShownWindows() const {
        QList<QPointer<QWidget>> out;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &S->Form() && !top->isModal() && !qobject_cast<QMenu*>(top) &&
                top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
                out << top;
        return out;
    }
};

TEST_F(WindowWayOut, EveryWindowHasAWayOut) {
    QTemporaryDir bin;
    QTemporaryDir out;
    ASSERT_TRUE(bin.isValid() && out.isValid());
    const QString mailed = out.filePath(QStringLiteral("mailed"));
    for (const char* tool : {"xdg-open", "xdg-email"}) {
        QFile script(bin.filePath(QLatin1String(tool)));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nexit 0\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });

    ASSERT_NO_FATAL_FAILURE(test::WriteClubSource(User.path()));
    Start("EN");
    S->LetPass(QStringLiteral("QWidget"));
    TQVMainForm& main = S->Form();
    // The windows whose commands are walked besides the main window's, each shown once to find
    // its commands: the card designer, a report's page, the room with a table chosen, the Role
    // Manager, the database explorer with a club's rows.
    ASSERT_TRUE(S->Menu({"Window", "Card Designer"}));
    ASSERT_NE(CardDesignerWindow(false), nullptr);
    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Guests"), QStringLiteral("Guest list")));
    TTmfViewer* viewer = main.ReportViewers()->FrontReportViewer();
    ASSERT_NE(viewer, nullptr);
    const QPointer<TTableView> pane = main.RoomPanes()->TableViews().value(0);
    ASSERT_TRUE(pane && pane->Room() && pane->Room()->ChildCount() > 0);
    pane->View()->SelectObject(pane->Room()->GetChild(0), true);
    ASSERT_TRUE(S->Menu({"Seating", "Role Manager"}));
    TFormRoleManager* roles = TFormRoleManager::Instance(false);
    ASSERT_TRUE(roles && roles->isVisible());
    test::ClickRole(roles, QStringLiteral("Press"));
    TFormDBExplorer* explorer = test::ShowClubRows(*S);
    ASSERT_NE(explorer, nullptr);

    QList<QPointer<QAction>> commands;
    GatherMenu(main.menuBar()->actions(), commands);
    for (QToolBar* bar : main.findChildren<QToolBar*>()) GatherMenu(bar->actions(), commands);
    for (QMenu* menu : {main.RoomTabPopupMenu(), main.ReportTabPopupMenu(), main.PageControlPopupMenu()})
        if (menu) GatherMenu(menu->actions(), commands);
    for (TBaseTreeviewFrame* list : main.findChildren<TBaseTreeviewFrame*>()) GatherActions(list, commands);
    GatherActions(CardDesignerWindow(false), commands);
    GatherActions(viewer, commands);
    GatherActions(pane, commands);
    GatherActions(explorer, commands);
    GatherActions(roles, commands);
    const qsizetype mainCommands = commands.size();
    ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
    TQVTicketForm* tickets = main.Ticketing()->TicketForm();
    ASSERT_NE(tickets, nullptr);
    GatherMenu(main.menuBar()->actions(), commands);
    GatherActions(tickets, commands);
    ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
    // The tool windows are met again as their commands show them.
    for (QWidget* window : ShownWindows()) window->hide();
    const auto skipped = [&](QAction* a) {
        return main.LanguageMenu()->actions().contains(a) || a->objectName() == QLatin1String("TICKETING") ||
               a->objectName() == QLatin1String("TICKETING_EXIT_ACTION") || a->objectName() == QLatin1String("EXIT_ACTION");
    };

    QElapsedTimer clock;
    clock.start();
    TWalkAnswers answers(out.filePath(QStringLiteral("files")), mailed);
    answers.PressButtons = true;
    answers.OnSight = [this, &answers](QWidget* w) {
        QStringList steps;
        for (const TWalkAnswers::TStep& step : answers.Steps) steps << step.Name;
        Step = steps.join(QStringLiteral(" > "));
        return CheckWindow(w);
    };
    int walked = 0;
    const auto walk = [&](const QPointer<QAction>& a, bool ticketWindow) {
        if (ticketWindow && !main.Ticketing()->Active()) {
            EXPECT_TRUE(S->Menu({"Reports", "Tickets"}));
        }
        if (!ticketWindow && main.Ticketing()->Active()) {
            EXPECT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
        }
        if (QPointer<TTableView> room = pane; room && a && a->parent() == room && room->View()->Selection().isEmpty() &&
            room->Room() && room->Room()->ChildCount() > 0)
            room->View()->SelectObject(room->Room()->GetChild(0), true);
        main.WindowServices()->UpdateActions();
        for (TBaseTreeviewFrame* list : main.findChildren<TBaseTreeviewFrame*>()) list->UpdateActions();
        if (TFormRoleManager* manager = TFormRoleManager::Instance(false)) manager->RoleTreeFrame()->UpdateActions();
        if (auto* data = main.findChild<TFormDBExplorer*>()) data->Frame()->UpdateActions();
        if (!a || !a->isEnabled() || !a->isVisible()) return true;
        QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
        for (QObject* o = a->parent(); o; o = o->parent())
            if (auto* w = qobject_cast<QWidget*>(o)) {
                if (w != &main) name = QString::fromLatin1(w->metaObject()->className()).remove(QStringLiteral("qv::")) + u':' + name;
                break;
            }
        SCOPED_TRACE(name.toStdString());
        std::cerr << "STEP " << name.toStdString() << " " << clock.elapsed() << std::endl;
        for (int run = 0; a; ++run) {
            QList<QPointer<QWidget>> before = ShownWindows();
            answers.StartRun(name, CommandKind(a) == TCommandKind::TakesEvent, run == 0);
            Step = name;
            bool done = false;
            QTimer::singleShot(0, &main, [a, &done] {
                if (a) a->trigger();
                done = true;
            });
            if (!QTest::qWaitFor([&done] { return done; }, 60000)) {
                ADD_FAILURE() << name.toStdString() << " does not end";
                return false;
            }
            for (int k = 0; k < 3; ++k) TPlannerSession::Settle();
            if (!QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000)) {
                ADD_FAILURE() << "a window of " << name.toStdString() << " stays open";
                return false;
            }
            ++walked;
            // The windows the command showed beside the main window.
            bool again = false;
            for (const QPointer<QWidget>& shown : ShownWindows())
                if (!before.contains(shown)) {
                    const QString key = WindowKey(shown);
                    if (CheckWindow(shown)) again = again || Typed.contains(key) || Sights.value(key) < 2;
                }
            for (QMenu* m : main.findChildren<QMenu*>())
                if (m->isVisible()) m->hide();
            if (!answers.MoreToPress() && !again) break;
            if (run == 30) {
                ADD_FAILURE() << name.toStdString() << ": the walk could not press every button";
                return false;
            }
        }
        return true;
    };
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QPointer<QAction> a = commands[i];
        if (!a || skipped(a)) continue;
        if (!walk(a, i >= mainCommands)) break;
    }
    if (main.Ticketing()->Active()) {
        EXPECT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
    }
    // A window that closed without a word on a text typed and was not met again.
    for (auto it = Typed.cbegin(); it != Typed.cend(); ++it) Found[it.key()].Faults << QStringLiteral("closed without a word on a text typed, and was not met again");
    EXPECT_GT(walked, 100);
    // What the walk found of each window, for the review; then the faults.
    for (auto it = Found.cbegin(); it != Found.cend(); ++it)
        std::cout << "WINDOW " << it.key().toStdString() << " | reached by " << it->Reached.toStdString() << " | Escape "
                  << it->Escape.toStdString() << " | typed: " << it->Typed.toStdString() << " | "
                  << (it->Faults.isEmpty() ? std::string("a way out") : it->Faults.join(QStringLiteral(", ")).toStdString())
                  << std::endl;
    for (auto it = Found.cbegin(); it != Found.cend(); ++it)
        EXPECT_TRUE(it->Faults.isEmpty()) << it.key().toStdString() << " (" << it->Reached.toStdString()
                                          << "): " << it->Faults.join(QStringLiteral(", ")).toStdString();
    S.reset();
}

} // namespace
} // namespace qv
