// Every window has a way out a planner knows: under an ordinary window manager a frame with its
// title and close box, and Escape. A dialog holding text typed asks before its close box lets the
// text go.

#include "eventdata/guest_group_list.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "shell/ticketing_mode.h"
#include "typed_edits_test.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QWindow>

#include <functional>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::Caption;
using test::MenuCaption;
using test::TPlannerSession;

class WindowWayOut : public test::TTypedEditsTest {
protected:
    QString No() const { return German ? QStringLiteral("Nein") : QStringLiteral("No"); }
    // The window manager's close box: a close event to the window's platform window, which the
    // widget gets as a spontaneous close (QWindow::close() gives it as the program's own close).
    static void CloseBox(QWidget* w) {
        QCloseEvent close;
        QCoreApplication::sendEvent(w->windowHandle(), &close);
    }
    static void Escape(QWidget* w) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == w ? focus : w, Qt::Key_Escape);
    }
    static QLineEdit* FirstLine(QWidget* d) {
        for (QLineEdit* e : d->findChildren<QLineEdit*>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly()) return e;
        return nullptr;
    }
    static void ExpectFramed(const QWidget* w) {
        const Qt::WindowFlags f = w->windowFlags();
        const auto type = Qt::WindowType(int(f & Qt::WindowType_Mask));
        EXPECT_TRUE(type == Qt::Window || type == Qt::Dialog || type == Qt::Tool) << "no window of its own";
        EXPECT_TRUE(f.testFlag(Qt::WindowTitleHint)) << "no title bar";
        EXPECT_TRUE(f.testFlag(Qt::WindowCloseButtonHint)) << "no close box";
        EXPECT_FALSE(f.testFlag(Qt::FramelessWindowHint)) << "no frame";
    }
};

// Guests > Add Group: a name typed, then the close box or Escape in the name field: the question
// comes (a review picture of it); No keeps the dialog open with the name, Yes closes it and no
// group is made. Without a text typed, Escape and the close box close it unasked. English and
// German.
TEST_F(WindowWayOut, DialogAsksAboutTextTypedOnTheWayOut) {
    struct TCase {
        const char* way;
        bool typed;
    };
    const TCase cases[] = {{"the close box", true}, {"the close box", false}, {"Escape", true}, {"Escape", false}};
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        const int groups = Event()->GroupList()->Count();
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.way) + (c.typed ? " typed" : " untyped"));
            const auto take = [&c](QWidget* d) { QByteArray(c.way) == "Escape" ? Escape(d) : CloseBox(d); };
            bool came = false;
            S->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
                came = true;
                ExpectFramed(d);
                QLineEdit* name = FirstLine(d);
                ASSERT_NE(name, nullptr);
                QPointer<QWidget> dialog(d);
                if (c.typed) {
                    TPlannerSession::Type(name, QStringLiteral("Gäste der Braut"));
                    QString asked;
                    // The question as the planner sees it, in a review picture: once per language.
                    const bool picture = QByteArray(c.way) == "Escape";
                    S->OnDialog(QStringLiteral("MessageForm"), [&, picture](QWidget* m) {
                        if (auto* label = m->findChild<QLabel*>(QStringLiteral("Message"))) asked = label->text();
                        // Its title, which the picture leaves out, in the planner's language.
                        EXPECT_EQ(m->windowTitle(), German ? QStringLiteral("Fenster schließen") : QStringLiteral("Close window"));
                        if (picture) TPlannerSession::Picture(m, QStringLiteral("window_typed_close_%1.png").arg(QLatin1String(code)));
                        TPlannerSession::Click(m, No());
                    });
                    take(d);
                    ASSERT_TRUE(S->AllDialogsAnswered(3000));
                    EXPECT_EQ(asked, test::Question("WINDOW_TYPED_CLOSE"));
                    ASSERT_TRUE(dialog && dialog->isVisible()) << "No let the dialog go";
                    EXPECT_EQ(name->text(), QStringLiteral("Gäste der Braut")) << "No dropped the text";
                    S->OnMessage(Yes(), &asked);
                }
                take(d);
                if (c.typed) {
                    EXPECT_TRUE(S->AllDialogsAnswered(3000));
                }
                EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog || !dialog->isVisible(); }, 3000)) << "the dialog stays";
                if (dialog && dialog->isVisible()) static_cast<QDialog*>(dialog.data())->reject();
            });
            ASSERT_TRUE(S->Menu({MenuCaption("MENU_GUESTS"), Caption("ADDGROUP")}));
            EXPECT_TRUE(came);
            EXPECT_TRUE(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 3000));
            EXPECT_EQ(Event()->GroupList()->Count(), groups) << "a group was made";
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        }
        S.reset();
    }
}

// Options > Settings has its close box and leaves by Escape.
TEST_F(WindowWayOut, SettingsHaveACloseBoxAndLeaveByEscape) {
    Start("EN");
    bool came = false;
    S->OnDialog(QStringLiteral("ConfigForm"), [&](QWidget* d) {
        came = true;
        ExpectFramed(d);
        QPointer<QWidget> dialog(d);
        Escape(d);
        EXPECT_TRUE(QTest::qWaitFor([&dialog] { return !dialog || !dialog->isVisible(); }, 3000)) << "Escape does not close it";
        if (dialog && dialog->isVisible()) static_cast<QDialog*>(dialog.data())->reject();
    });
    ASSERT_TRUE(S->Menu({MenuCaption("MENU_OPTIONS"), Caption("SYSCONFIG")}));
    EXPECT_TRUE(came);
    S.reset();
}

// The windows beside the main window leave by Escape wherever their focus is (a view, a tool
// button, a text): Rooms > Table Designer, Options > Log Console, Window > Card Designer, and a
// guest's ticket mail (Reports > Tickets, right-click a guest > View Ticket Mail).
TEST_F(WindowWayOut, ToolWindowsAndDesignersLeaveByEscape) {
    Start("EN");
    struct TCase {
        const char* window;
        std::function<bool()> open;
    };
    const TCase cases[] = {
        {"FormTableEditor", [this] { return S->Menu({MenuCaption("MENU_ROOMS"), Caption("WINDOW_TABLEDESIGNER")}); }},
        {"LogConsoleForm", [this] { return S->Menu({MenuCaption("MENU_OPTIONS"), Caption("SHOW_LOG_CONSOLE")}); }},
        {"FormCardDesigner", [this] { return S->Menu({MenuCaption("MENU_WINDOW"), Caption("WINDOW_CARDDESIGNER")}); }},
        {"FormWebView", [this] {
             if (!S->Menu({MenuCaption("MENU_REPORTS"), Caption("TICKETING")})) return false;
             TTicketSelFrame* list = S->Form().Ticketing()->TicketForm()->PrintTree();
             const QModelIndex row = list->Model()->IndexOf(list->GuestNode(Event()->GuestList()->GetGuest(0)));
             const QPoint at = list->Tree()->visualRect(row).center();
             QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, at);
             return S->ContextMenu(list->Tree()->viewport(), at, {Caption("VIEW_TICKET")});
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.window);
        ASSERT_TRUE(c.open());
        QWidget* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == QLatin1String(c.window) && top->isVisible()) window = top;
        ASSERT_NE(window, nullptr) << "the window does not show";
        ExpectFramed(window);
        EXPECT_TRUE(QTest::qWaitFor([window] { return window->isActiveWindow(); }, 3000));
        EXPECT_NE(QApplication::focusWidget(), window) << "the focus is on none of its parts";
        Escape(window);
        EXPECT_TRUE(QTest::qWaitFor([window] { return !window->isVisible(); }, 3000)) << "Escape does not close it";
        window->close();
    }
    ASSERT_TRUE(S->Menu({MenuCaption("MENU_TICKETS"), Caption("TICKETING_EXIT_ACTION")}));
    S.reset();
}

} // namespace
} // namespace qv
