// Every window the program opens through its menus, toolbars and context menus has a way out a
// planner knows. Each command of the main window, of its lists and panes, of the designers and
// tool windows and of the ticket window runs once, and each window it opens is looked at the
// first time it comes: under an ordinary window manager it is framed, with a title and a close
// box; a text typed into it, then its close box (a close as the window manager's close box sends
// it): it asks (Cancel or No keeps the window open with the text) or closes and shows the text
// again when it opens next; and Escape closes it (a question it asks lets it go). The platform's
// own dialogs (a file, a printer, a colour) and the program's questions are checked for their
// frame only: they end as on every desktop.

#include "cards/ui/card_designer.h"
#include "club_source.h"
#include "command_walk.h"
#include "controls/typed_input.h"
#include "exchange/ui/db_explorer.h"
#include "guestviews/base_tree_frame.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/ticket_form.h"
#include "new_report.h"
#include "reports/ui/report_viewer.h"
#include "role_manager_steps.h"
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
#include <QDateTimeEdit>
#include <QSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

namespace qv {
namespace {

using test::Caption;
using test::GatherActions;
using test::GatherMenu;
using test::MenuCaption;
using test::TPlannerSession;
using test::TWalkAnswers;
using test::ShowWalkedWindows;
using test::TriggerAndSettle;
using test::TWalkedWindows;
using test::UpdateEveryAction;
using test::WalkName;

// What the walk found of one kind of window.
struct TWayOut {
    QString Reached;    // the command that opened it
    QStringList Faults; // what keeps the planner in it
    QString Escape;     // what Escape did
    QString Typed;      // what its close box did with a text typed
};

QString FieldText(const QWidget* field) {
    if (const auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
    // A number as its value: leaving the field writes it in the field's own format.
    if (qobject_cast<const QDateTimeEdit*>(field)) return static_cast<const QAbstractSpinBox*>(field)->text();
    if (const auto* spin = qobject_cast<const QSpinBox*>(field)) return QString::number(spin->locale().toInt(spin->cleanText()));
    if (const auto* spin = qobject_cast<const QDoubleSpinBox*>(field)) return QString::number(spin->locale().toDouble(spin->cleanText()));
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

bool PlatformDialog(const QWidget* w) {
    for (const char* name : {"QFileDialog", "QAbstractPrintDialog", "QPageSetupDialog", "QPrintPreviewDialog", "QColorDialog",
                             "QFontDialog", "QInputDialog", "QProgressDialog", "QMessageBox", "QErrorMessage"})
        if (w->inherits(name)) return true;
    return false;
}
bool Question(const QWidget* w) {
    return w->objectName() == QLatin1String("MessageForm") || qobject_cast<const QMessageBox*>(w);
}

// The question a window asks on its way out, over it; null while there is none.
QWidget* QuestionOver(const QWidget* w) {
    QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != w && modal->isVisible() && Question(modal) ? modal : nullptr;
}

// Counts the close requests a window gets.
class TCloseSeen : public QObject {
public:
    explicit TCloseSeen(QWidget* w) : FWindow(w) { w->installEventFilter(this); }
    ~TCloseSeen() override {
        if (FWindow) FWindow->removeEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close) ++Count;
        return false;
    }
    int Count = 0;

private:
    QPointer<QWidget> FWindow;
};

class WindowWalk : public test::TTypedEditsTest {
protected:
    QMap<QString, TWayOut> Found;
    QMap<QString, int> Sights;
    // The text typed at the first sight of a window that closed without asking, and the place
    // of its field among the window's fields: it must show again at the next sight.
    struct TProbe {
        int Index = -1;
        QString Text;
    };
    QMap<QString, TProbe> Typed;
    QString Step;
    int Texts = 0;

    // A way out taken on the window with a question it may ask answered from the event loop, as
    // a planner answers it: keep holds on to the window (Cancel, or No where the question has no
    // Cancel), else the question lets it go (No, or Yes where there is no Cancel). The
    // question's text, or empty when none came.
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
            if (auto* box = qobject_cast<QMessageBox*>(over)) asked = box->text();
            const bool cancel = over->findChild<QAbstractButton*>(QStringLiteral("Cancel")) != nullptr;
            const char* button = keep ? (cancel ? "Cancel" : "No") : (cancel ? "No" : "Yes");
            if (QAbstractButton* b = over->findChild<QAbstractButton*>(QLatin1String(button))) QTest::mouseClick(b, Qt::LeftButton);
            else if (auto* d = qobject_cast<QDialog*>(over)) d->reject();
        });
        answer.start();
        wayOut(w);
        // Gone, or its question answered: what came of it is read by the caller.
        const bool settled = QTest::qWaitFor([&] { return !window || !window->isVisible() || (question && !question->isVisible()); }, 2000);
        Q_UNUSED(settled);
        return asked;
    }
    // The window manager's close box: a close event to the window's platform window, which the
    // widget gets as a spontaneous close.
    static void CloseBox(QWidget* w) {
        QCloseEvent close;
        QCoreApplication::sendEvent(w->windowHandle(), &close);
    }
    // Escape where the planner's keys go: the window's focused part, else the window.
    static void Escape(QWidget* w) {
        if (!w->isActiveWindow()) {
            w->activateWindow();
            // Where it does not come, the key goes to the window itself.
            const bool active = QTest::qWaitFor([w] { return w->isActiveWindow(); }, 1000);
            Q_UNUSED(active);
        }
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == w ? focus : w, Qt::Key_Escape);
    }
    static void ForceOut(QWidget* w) {
        if (!w || !w->isVisible()) return;
        if (auto* dialog = qobject_cast<QDialog*>(w)) dialog->reject();
        else w->hide();
    }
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

    // Looks at a window the walk meets; true when it answered (closed) it.
    bool CheckWindow(QWidget* w) {
        if (!w || !w->isVisible()) return false;
        const QString key = WindowKey(w);
        const int sight = ++Sights[key];
        if (sight == 1) {
            TWayOut& out = Found[key];
            out.Reached = Step;
            out.Faults = FrameFaults(w);
            if (PlatformDialog(w) || Question(w)) {
                out.Typed = out.Escape = Question(w) ? QStringLiteral("the program's question") : QStringLiteral("the platform's dialog");
                return false;
            }
            QPointer<QWidget> window(w);
            // The first field whose text the window counts as typed (a search or zoom field
            // counts for nothing).
            QWidget* field = nullptr;
            QString shown;
            for (const QPointer<QWidget>& f : test::TypeableFields(w)) {
                if (!f || !f->isVisible()) continue;
                TPlannerSession::Type(f, test::NewFieldText(f, ++Texts));
                if (!window || !window->isVisible() || QApplication::activeModalWidget() != (w->isModal() ? w : nullptr)) break;
                if (HoldsTypedText(w)) {
                    field = f;
                    shown = FieldText(f);
                    break;
                }
            }
            if (!window || !window->isVisible()) {
                out.Faults << QStringLiteral("typing closed it");
                return true;
            }
            if (!field) {
                out.Typed = QStringLiteral("no field for text");
                // A window showing work under way (a seating) goes when the work has stopped,
                // once the command that runs the work goes on: Escape must ask it to stop, as
                // its close box does.
                if (!qobject_cast<QDialog*>(w) && w->isModal()) {
                    TCloseSeen seen(w);
                    Escape(w);
                    const bool gone = QTest::qWaitFor([&window] { return !window || !window->isVisible(); }, 500);
                    out.Escape = gone             ? QStringLiteral("closes")
                                 : seen.Count > 0 ? QStringLiteral("stops the work, as its close box does")
                                                  : QStringLiteral("does nothing");
                    if (!gone && seen.Count == 0) out.Faults << QStringLiteral("Escape does not close it");
                    return true;
                }
                CheckEscape(w, out);
                return true;
            }
            const QString asked = TakeWayOut(w, CloseBox, true);
            if (!asked.isEmpty()) {
                out.Typed = QStringLiteral("asks \"") + asked + u'"';
                if (!window || !window->isVisible()) out.Faults << QStringLiteral("keeping it at its question closed it");
                else if (FieldText(field) != shown)
                    out.Faults << QStringLiteral("keeping it at its question dropped the text: ") + field->metaObject()->className() +
                                      QStringLiteral(" ") + field->objectName() + QStringLiteral(" showed ") + shown +
                                      QStringLiteral(", shows ") + FieldText(field);
                if (window && window->isVisible()) CheckEscape(window, out);
                return true;
            }
            if (window && window->isVisible()) {
                out.Typed = QStringLiteral("its close box does nothing");
                out.Faults << out.Typed;
                CheckEscape(window, out);
                return true;
            }
            out.Typed = QStringLiteral("closes unasked");
            Typed[key] = {int(test::TypeableFields(w).indexOf(QPointer<QWidget>(field))), shown};
            return true;
        }
        // The next sight of a window that closed unasked: the text typed, then Escape.
        if (Typed.contains(key)) {
            TWayOut& out = Found[key];
            const TProbe probe = Typed.take(key);
            const QList<QPointer<QWidget>> fields = test::TypeableFields(w);
            const bool kept = probe.Index >= 0 && probe.Index < fields.size() && FieldText(fields[probe.Index]) == probe.Text;
            out.Typed += kept ? QStringLiteral(" and keeps the text") : QStringLiteral(" and drops the text");
            if (!kept) out.Faults << QStringLiteral("its close box dropped a text typed without asking");
            CheckEscape(w, out);
            return true;
        }
        return false;
    }

    // The windows shown beside the main window: no menus, tool tips or modal windows.
    QList<QPointer<QWidget>> ShownWindows() const {
        QList<QPointer<QWidget>> out;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &S->Form() && !top->isModal() && !qobject_cast<QMenu*>(top) &&
                top->windowType() != Qt::ToolTip && top->windowType() != Qt::Popup)
                out << top;
        return out;
    }
};

TEST_F(WindowWalk, EveryWindowHasAWayOut) {
    // The desktop's openers (help pages, mail) are stand-ins that take the page and end.
    QTemporaryDir bin;
    QTemporaryDir out;
    ASSERT_TRUE(bin.isValid() && out.isValid());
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
    TWalkedWindows windows;
    ASSERT_NO_FATAL_FAILURE(ShowWalkedWindows(*S, windows));
    const QPointer<TTableView> pane = windows.Pane;
    QList<QPointer<QAction>>& commands = windows.Commands;
    // What replaces the event (a new one, another one) last: the other commands work on this one.
    std::stable_partition(commands.begin(), commands.end(), [](const QPointer<QAction>& a) {
        return !a || !(a->objectName().startsWith(QLatin1String("NEWEVENT")) || a->objectName().startsWith(QLatin1String("LOADEVENT")) ||
                       a->objectName().startsWith(QLatin1String("RECENT")) || a->objectName().startsWith(QLatin1String("SYNC")));
    });
    const qsizetype mainCommands = commands.size();
    ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
    TQVTicketForm* tickets = main.Ticketing()->TicketForm();
    ASSERT_NE(tickets, nullptr);
    GatherMenu(main.menuBar()->actions(), commands);
    GatherActions(tickets, commands);
    ASSERT_TRUE(S->Menu({"Tickets", "Close Tickets"}));
    // The windows shown so far are met again as their commands show them.
    for (QWidget* window : ShownWindows()) window->hide();
    const auto skipped = [&](QAction* a) {
        return main.LanguageMenu()->actions().contains(a) || a->objectName() == QLatin1String("TICKETING") ||
               a->objectName() == QLatin1String("TICKETING_EXIT_ACTION") || a->objectName() == QLatin1String("EXIT_ACTION");
    };

    QElapsedTimer clock;
    clock.start();
    TWalkAnswers answers(out.filePath(QStringLiteral("files")), out.filePath(QStringLiteral("mailed")));
    answers.OnSight = [this](QWidget* w) { return CheckWindow(w); };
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
        UpdateEveryAction(main);
        if (!a || !a->isEnabled() || !a->isVisible()) return true;
        const QString name = WalkName(a, &main);
        SCOPED_TRACE(name.toStdString());
        // Once, and once more where a window closed unasked on a text typed: it shows again.
        for (int run = 0; run < 2 && a; ++run) {
            const QList<QPointer<QWidget>> before = ShownWindows();
            const qsizetype probes = Typed.size();
            answers.StartRun(name, false, run == 0);
            Step = name;
            if (!TriggerAndSettle(a, &main, name, 30000)) return false;
            ++walked;
            for (const QPointer<QWidget>& shown : ShownWindows())
                if (!before.contains(shown) && shown) {
                    CheckWindow(shown);
                    // A window the walk did not close (met before) goes as its command leaves it.
                    if (shown && shown->isVisible()) ForceOut(shown);
                }
            for (QMenu* m : main.findChildren<QMenu*>())
                if (m->isVisible()) m->hide();
            if (Typed.size() == probes) break;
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
    for (auto it = Typed.cbegin(); it != Typed.cend(); ++it)
        Found[it.key()].Faults << QStringLiteral("closed unasked on a text typed and did not show again");
    EXPECT_GT(walked, 100);
    std::cout << walked << " commands in " << clock.elapsed() / 1000 << " s" << std::endl;
    for (auto it = Found.cbegin(); it != Found.cend(); ++it)
        std::cout << "WINDOW " << it.key().toStdString() << " | by " << it->Reached.toStdString() << " | Escape: "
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
