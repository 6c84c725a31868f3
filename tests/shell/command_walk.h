#pragma once

// The machinery of the walk of every command of every window (CommandSettling): the commands a
// window offers, the fields a planner types into, and the answers to every window they open.
// The answers press each button of each dialog a command reaches, a button a run (the command
// runs again until every button was pressed), and note what the command put out: a file written
// through a save dialog, the clipboard, a mail, a print.

#include "cards/ui/card_designer.h"
#include "club_source.h"
#include "common/planner_session.h"
#include "controls/action_command.h"
#include "exchange/ui/db_explorer.h"
#include "foundation/localization.h"
#include "guestviews/base_tree_frame.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "new_report.h"
#include "reports/ui/report_viewer.h"
#include "role_manager_steps.h"
#include "shell/main_window.h"
#include "shell/report_views.h"
#include "shell/room_panes.h"
#include "shell/window_services.h"
#include "views/room_pane.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHash>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <functional>

namespace qv::test {

// The commands a window offers: its actions and those of its children (buttons, toolbars and
// context menus show these), each once.
inline void GatherActions(QWidget* window, QList<QPointer<QAction>>& out) {
    if (!window) return;
    QList<QAction*> all = window->actions();
    all += window->findChildren<QAction*>();
    for (QWidget* child : window->findChildren<QWidget*>()) all += child->actions();
    for (QAction* a : std::as_const(all))
        if (!a->isSeparator() && !a->menu() && !out.contains(a)) out.append(a);
}

// The entries of a menu and its submenus, each filled as it opens.
inline void GatherMenu(const QList<QAction*>& actions, QList<QPointer<QAction>>& out) {
    for (QAction* a : actions) {
        if (a->isSeparator()) continue;
        if (QMenu* sub = a->menu()) {
            emit sub->aboutToShow();
            GatherMenu(sub->actions(), out);
            continue;
        }
        if (!out.contains(a)) out.append(a);
    }
}

// The state of every command as the update pass gives it now, as a menu opening shows it, and
// the lists' own, as their menus opening show them.
inline void UpdateEveryAction(TQVMainForm& main) {
    main.WindowServices()->UpdateActions();
    for (TBaseTreeviewFrame* list : main.findChildren<TBaseTreeviewFrame*>()) list->UpdateActions();
    if (TFormRoleManager* manager = TFormRoleManager::Instance(false)) manager->RoleTreeFrame()->UpdateActions();
    if (auto* data = main.findChild<TFormDBExplorer*>()) data->Frame()->UpdateActions();
}

// A command's name in a walk: its object name (or its text), after the window or pane it
// belongs to where that is not the main window.
inline QString WalkName(const QAction* a, const QWidget* main) {
    QString name = a->objectName().isEmpty() ? a->text() : a->objectName();
    for (QObject* o = a->parent(); o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o)) {
            if (w != main) name = QString::fromLatin1(w->metaObject()->className()).remove(QStringLiteral("qv::")) + u':' + name;
            break;
        }
    return name;
}

// The command started from the event loop, as a click on a menu entry or a button starts it,
// and what it left queued settled; false, with a failure, where it does not end within
// `timeout` ms or leaves a modal window open.
inline bool TriggerAndSettle(const QPointer<QAction>& a, QObject* context, const QString& name, int timeout) {
    bool done = false;
    QTimer::singleShot(0, context, [a, &done] {
        if (a) a->trigger();
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, timeout)) {
        ADD_FAILURE() << name.toStdString() << " does not end";
        return false;
    }
    for (int k = 0; k < 3; ++k) TPlannerSession::Settle();
    if (!QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000)) {
        ADD_FAILURE() << "a window of " << name.toStdString() << " stays open";
        return false;
    }
    return true;
}

// The fields a planner types into in the window as it shows them: shown, enabled and not read
// only, a spin box or a list that takes text once (not its line), never the open cell editor of
// a list or grid (the list ends it).
inline QList<QPointer<QWidget>> TypeableFields(QWidget* window) {
    QList<QPointer<QWidget>> out;
    if (!window || !window->isVisible()) return out;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled()) continue;
        bool field = false;
        if (auto* line = qobject_cast<QLineEdit*>(w))
            field = !line->isReadOnly() && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()) && !qobject_cast<QComboBox*>(w->parentWidget());
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) field = !spin->isReadOnly();
        else if (auto* combo = qobject_cast<QComboBox*>(w)) field = combo->isEditable();
        else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) field = !plain->isReadOnly();
        else if (auto* rich = qobject_cast<QTextEdit*>(w)) field = !rich->isReadOnly();
        for (QWidget* p = w->parentWidget(); field && p; p = p->parentWidget())
            if (qobject_cast<QAbstractItemView*>(p)) field = false;
        if (field) out.append(w);
    }
    return out;
}

// A text the field takes that is not what it shows, the n-th of the walk: a whole number in a
// spin box's range, a date some days on in a date field, else a number that no field shows yet.
inline QString NewFieldText(QWidget* field, int n) {
    if (auto* date = qobject_cast<QDateTimeEdit*>(field))
        return date->date().addDays(n + 1).toString(date->displayFormat());
    if (auto* spin = qobject_cast<QSpinBox*>(field)) {
        const int low = std::max(0, spin->minimum());
        const int span = spin->maximum() - low;
        int value = low + (span > 0 ? (n * 7 + 17) % span : 0);
        if (value == spin->value()) value = value < spin->maximum() ? value + 1 : value - 1;
        return QString::number(value);
    }
    if (auto* spin = qobject_cast<QDoubleSpinBox*>(field)) {
        const int value = int(spin->minimum()) + 1 + n % 9;
        return QString::number(value == int(spin->value()) ? value + 1 : value);
    }
    return QString::number(1700 + n);
}

// Answers what the walk's commands open, whenever it comes (a message may follow a helper
// program's end, long after its command). The question about the edits not applied is counted
// and answered (Cancel: the command then takes nothing; or Yes). A save dialog gets a file in
// the walk's folder, a print dialog and the other dialogs of the platform are closed. Every
// other window has its buttons pressed, one a run, each once for the command; the accepting
// button of a question a command asks first (Yes, OK, Retry, Yes to all: it deletes or resets)
// only in a last pass, so that the walk keeps what the other commands work on. Without pressing,
// each window is closed as Escape closes it.
class TWalkAnswers {
public:
    // One step of a run: the command, or a button pressed; whether it takes the event, and how
    // often it asked about the edits not applied.
    struct TStep {
        QString Name;
        bool Takes = false;
        int Asked = 0;
    };

    TWalkAnswers(QString outDir, QString mailMarker) : FOutDir(std::move(outDir)), FMailMarker(std::move(mailMarker)) {
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &FTimer, [this] { ++FClipboardChanges; });
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start();
    }

    // How the question about the edits not applied is answered: Yes, or Cancel.
    bool ApplyEdits = false;
    // Whether the buttons of the windows reached are pressed.
    bool PressButtons = false;
    // Whether the accepting buttons of a command's first question are pressed too.
    bool AcceptQuestions = false;
    // Runs once a run, at the first window the command opens beside the question about the
    // edits: its work has begun.
    std::function<void()> OnWorkBegun;
    // Runs at the first sight of each window in a run (beside the question about the edits),
    // before the walk answers it; true when it answered the window itself.
    std::function<bool(QWidget*)> OnSight;

    // A run of the command (its kind): counting anew; fresh: the command is another than the
    // last one run (the buttons pressed for that one are forgotten).
    void StartRun(const QString& command, bool takes, bool fresh) {
        if (fresh) {
            FPressed.clear();
            FLeft.clear();
            FAcceptingLeft = false;
        }
        FLeft.clear();
        Steps = {{command, takes, 0}};
        Opened.clear();
        Printed = false;
        FWorkBegun = false;
        FCurrentStep = 0;
        QDir(FOutDir).removeRecursively();
        QDir().mkpath(FOutDir);
        QFile::remove(FMailMarker);
        QGuiApplication::clipboard()->setText(QStringLiteral("the walk's clipboard"));
        FClipboardChanges = 0;
        ++FRun;
    }
    // After the run: whether a window it reached still has a button to press (the command runs
    // again), or a question's accepting button left for the last pass.
    bool MoreToPress() const { return !FLeft.isEmpty(); }
    bool AcceptingLeft() const { return FAcceptingLeft; }

    // What the run did.
    QList<TStep> Steps;
    QStringList Opened;
    bool Printed = false;
    // What it put out: files written through a save dialog, the clipboard, a mail, a print.
    QStringList PutOut() const {
        QStringList out;
        for (const QString& f : QDir(FOutDir).entryList(QDir::Files)) out << QStringLiteral("the file ") + f;
        if (FClipboardChanges > 0) out << QStringLiteral("the clipboard");
        if (QFile::exists(FMailMarker)) out << QStringLiteral("a mail");
        if (Printed) out << QStringLiteral("a print");
        return out;
    }
    int Asked() const {
        int asked = 0;
        for (const TStep& s : Steps) asked += s.Asked;
        return asked;
    }

private:
    static QString Question(const char* key) {
        return LocalizeString(QStringLiteral("PROMPT_TEXTS"), QLatin1String(key), QLatin1String(key));
    }
public:
    // The question about edits not applied (the event page, a guest, a role of the Role Manager).
    static bool SettleQuestion(QWidget* modal, const QString& text) {
        if (modal->objectName() != QLatin1String("MessageForm")) return false;
        for (const char* key : {"EVENTDATA_MODIFIED_APPLY", "GUESTDATA_MODIFIED_APPLY", "ROLEDATA_MODIFIED_APPLY"}) {
            QStringList parts = Question(key).split(QStringLiteral("%s"));
            for (QString& part : parts) part = QRegularExpression::escape(part);
            const QString pattern = parts.join(QStringLiteral(".*"));
            if (QRegularExpression(QStringLiteral("^") + pattern + QStringLiteral("$"), QRegularExpression::DotMatchesEverythingOption)
                    .match(text)
                    .hasMatch())
                return true;
        }
        return false;
    }

private:
    static QString Signature(QWidget* modal) {
        const QString id = modal->objectName().isEmpty() ? QString::fromLatin1(modal->metaObject()->className()) : modal->objectName();
        return id + u'|' + modal->windowTitle();
    }
    // A button is on a page not in front, or shown: a planner reaches it.
    static bool Reachable(QWidget* button, QWidget* window) {
        for (QWidget* w = button; w && w != window; w = w->parentWidget())
            if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide) && !qobject_cast<QStackedWidget*>(w->parentWidget()))
                return false;
        return true;
    }
    static QString ButtonName(QAbstractButton* b) {
        const QString text = QString(b->text()).remove(u'&');
        return text.isEmpty() ? b->objectName() : text;
    }
    // The buttons of the window, in a steady order.
    static QList<QAbstractButton*> Buttons(QWidget* window) {
        QList<QAbstractButton*> out;
        for (QPushButton* b : window->findChildren<QPushButton*>())
            if (b->window() == window && b->isEnabled() && Reachable(b, window) && !ButtonName(b).isEmpty()) out << b;
        return out;
    }
    // Whether the button's command takes the event: its own kind, or its action's.
    static bool ButtonTakes(QAbstractButton* b, QWidget* window) {
        if (b->property("qvCommandKind").isValid()) return b->property("qvCommandKind").toInt() == int(TCommandKind::TakesEvent);
        for (QAction* a : window->findChildren<QAction*>())
            if ((!b->objectName().isEmpty() && a->objectName().compare(b->objectName(), Qt::CaseInsensitive) == 0) ||
                (!a->text().isEmpty() && a->text() == b->text()))
                return CommandKind(a) == TCommandKind::TakesEvent;
        return false;
    }
    static bool Accepting(const QString& buttonObjectName) {
        return buttonObjectName == QLatin1String("Yes") || buttonObjectName == QLatin1String("OK") ||
               buttonObjectName == QLatin1String("Retry") || buttonObjectName == QLatin1String("YesToAll") ||
               buttonObjectName == QLatin1String("All");
    }
    static void Close(QWidget* modal) {
        if (modal->objectName() == QLatin1String("MessageForm")) {
            for (const char* b : {"Cancel", "No", "OK"})
                if (QAbstractButton* button = modal->findChild<QAbstractButton*>(QLatin1String(b))) {
                    QTest::mouseClick(button, Qt::LeftButton);
                    return;
                }
        }
        if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
        else modal->close();
    }

    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || FPressing) return;
        QString text;
        if (auto* label = modal->findChild<QLabel*>(QStringLiteral("Message"))) text = label->text();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) text = box->text();
        if (SettleQuestion(modal, text)) {
            ++Steps[FCurrentStep].Asked;
            Opened << QStringLiteral("the question about the edits, at ") + Steps[FCurrentStep].Name;
            TPlannerSession::Click(modal, ApplyEdits ? QStringLiteral("Yes") : QStringLiteral("Cancel"));
            return;
        }
        if (!FWorkBegun) {
            FWorkBegun = true;
            if (OnWorkBegun) OnWorkBegun();
        }
        const QString signature = Signature(modal);
        // Marked on the window itself, with the run: a later window may be made where a gone one
        // was, and must count as new.
        if (modal->property(kSeenInRun).toInt() != FRun) {
            modal->setProperty(kSeenInRun, FRun);
            Opened << signature + u':' + text;
            if (OnSight) {
                FPressing = true;
                const bool answered = OnSight(modal);
                FPressing = false;
                if (answered) return;
            }
        }
        // The platform's dialogs: a file to save goes to the walk's folder; nothing is opened,
        // printed or chosen.
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (files->acceptMode() == QFileDialog::AcceptSave && name && PressButtons) {
                // From the event loop, as a button is pressed: a question the dialog asks (a
                // file to replace) is answered meanwhile.
                name->setText(QDir(FOutDir).filePath(QStringLiteral("file%1").arg(++FFiles)));
                FPressing = true;
                QTimer::singleShot(0, [this, name = QPointer<QLineEdit>(name)] {
                    FPressing = false;
                    if (name) QTest::keyClick(name, Qt::Key_Return);
                });
            } else {
                files->reject();
            }
            return;
        }
        if (qobject_cast<QPrintDialog*>(modal)) Printed = true;
        if (qobject_cast<QPrintDialog*>(modal) || qobject_cast<QColorDialog*>(modal) || qobject_cast<QFontDialog*>(modal) ||
            qobject_cast<QInputDialog*>(modal) || qobject_cast<QProgressDialog*>(modal) || !PressButtons) {
            Close(modal);
            return;
        }
        // The question a command asks first keeps its accepting buttons for the last pass.
        const bool question = modal->objectName() == QLatin1String("MessageForm") && Steps.size() == 1 &&
                              Buttons(modal).size() > 1;
        QSet<QString>& pressed = FPressed[signature];
        QAbstractButton* next = nullptr;
        bool accepting = false;
        for (QAbstractButton* b : Buttons(modal)) {
            const QString name = ButtonName(b);
            if (pressed.contains(name)) continue;
            if (question && Accepting(b->objectName()) && !AcceptQuestions) {
                accepting = true;
                continue;
            }
            if (!next) next = b;
        }
        FAcceptingLeft = FAcceptingLeft || accepting;
        if (!next) {
            FLeft.remove(signature);
            Close(modal);
            return;
        }
        pressed.insert(ButtonName(next));
        // Whether another button is left once this one is pressed.
        bool more = false;
        for (QAbstractButton* b : Buttons(modal))
            if (b != next && !pressed.contains(ButtonName(b)) && !(question && Accepting(b->objectName()) && !AcceptQuestions)) more = true;
        if (more) FLeft.insert(signature);
        else FLeft.remove(signature);
        Steps.append({signature + QStringLiteral(" > ") + ButtonName(next), ButtonTakes(next, modal), 0});
        const int step = int(Steps.size()) - 1;
        // Pressed from the event loop, not from this answer: a window the button opens runs its
        // own loop, in which the answers go on.
        FPressing = true;
        QPointer<QAbstractButton> button = next;
        QTimer::singleShot(0, [this, button, step] {
            FPressing = false;
            FCurrentStep = step;
            if (button && button->isEnabled()) button->click();
        });
    }

    QString FOutDir;
    QString FMailMarker;
    QTimer FTimer;
    int FRun = 0;
    int FFiles = 0;
    int FClipboardChanges = 0;
    bool FPressing = false;
    bool FWorkBegun = false;
    int FCurrentStep = 0;
    bool FAcceptingLeft = false;
    static constexpr const char* kSeenInRun = "seenInWalkRun";
    // The buttons pressed for the command, by window; the windows with a button left.
    QHash<QString, QSet<QString>> FPressed;
    QSet<QString> FLeft;
};

// The windows whose commands a walk takes besides the main window's, each shown once to find its
// commands: the card designer, a report's page, the room with a table chosen, the Role Manager
// with the role Press chosen, the database explorer with a club's rows (its source written before
// the program started); and the commands of them all and of the main window's menus, toolbars
// and page menus, each once.
struct TWalkedWindows {
    TTmfViewer* Viewer = nullptr;
    QPointer<TTableView> Pane;
    TFormRoleManager* Roles = nullptr;
    TFormDBExplorer* Explorer = nullptr;
    QList<QPointer<QAction>> Commands;
};

inline void ShowWalkedWindows(TPlannerSession& s, TWalkedWindows& w) {
    TQVMainForm& main = s.Form();
    ASSERT_TRUE(s.Menu({"Window", "Card Designer"}));
    ASSERT_NE(CardDesignerWindow(false), nullptr);
    // A report, whose page and entries of the report menus have commands.
    ASSERT_TRUE(NewReport(s, QStringLiteral("Guests"), QStringLiteral("Guest list")));
    w.Viewer = main.ReportViewers()->FrontReportViewer();
    ASSERT_NE(w.Viewer, nullptr);
    // A table of the room chosen, which the room's commands act on.
    w.Pane = main.RoomPanes()->TableViews().value(0);
    ASSERT_TRUE(w.Pane && w.Pane->Room() && w.Pane->Room()->ChildCount() > 0);
    w.Pane->View()->SelectObject(w.Pane->Room()->GetChild(0), true);
    ASSERT_TRUE(s.Menu({"Seating", "Role Manager"}));
    w.Roles = TFormRoleManager::Instance(false);
    ASSERT_TRUE(w.Roles && w.Roles->isVisible());
    ClickRole(w.Roles, QStringLiteral("Press"));
    w.Explorer = ShowClubRows(s);
    ASSERT_NE(w.Explorer, nullptr) << "the database explorer shows no rows of the club";

    GatherMenu(main.menuBar()->actions(), w.Commands);
    for (QToolBar* bar : main.findChildren<QToolBar*>()) GatherMenu(bar->actions(), w.Commands);
    for (QMenu* menu : {main.RoomTabPopupMenu(), main.ReportTabPopupMenu(), main.PageControlPopupMenu()})
        if (menu) GatherMenu(menu->actions(), w.Commands);
    for (TBaseTreeviewFrame* list : main.findChildren<TBaseTreeviewFrame*>()) GatherActions(list, w.Commands);
    GatherActions(CardDesignerWindow(false), w.Commands);
    GatherActions(w.Viewer, w.Commands);
    GatherActions(w.Pane, w.Commands);
    GatherActions(w.Explorer, w.Commands);
    GatherActions(w.Roles, w.Commands);
}

} // namespace qv::test
