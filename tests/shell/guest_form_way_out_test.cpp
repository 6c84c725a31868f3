// The guest form that Edit Guest… of the ticket window opens is a dialog a planner knows how to
// leave: it has a frame with a title and a close box under an ordinary window manager, and
// Escape, Ctrl+W and its close box leave it; Return applies what was typed. A text typed there
// is asked about on the way out: Yes applies it, No drops it, Cancel keeps the form open with
// it. The end of the session keeps it, as it keeps the text typed on the main window's form.

#include "guestviews/guest_form.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "shell/ticketing_mode.h"
#include "typed_edits_test.h"

#include <QApplication>
#include <QLineEdit>
#include <QTreeView>
#include <QDirIterator>
#include <QWindow>

#include <csignal>
#include <functional>

namespace qv {
namespace {

using test::Caption;
using test::MenuCaption;
using test::TPlannerSession;

class TicketGuestForm : public test::TTypedEditsTest {
protected:
    // The guest's first name field of a guest form.
    static QLineEdit* FirstName(TGuestForm1* form) {
        TFormField* field = form->Frame()->GetField(QStringLiteral("FIRSTNAME"));
        return field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
    }
    QString No() const { return German ? QStringLiteral("Nein") : QStringLiteral("No"); }
    QString Cancel() const { return German ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"); }
    // The n-th guest of the event.
    TQV_Guest* Guest(int n) const { return Event()->GuestList()->GetGuest(n); }
    QString FirstNameOf(int n) const { return Guest(n)->FGuestData->GetField(QStringLiteral("FIRSTNAME")); }

    // Reports > Tickets, once.
    void OpenTickets() {
        if (S->Form().Ticketing()->Active()) return;
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_REPORTS"), Caption("TICKETING")}));
        ASSERT_NE(S->Form().Ticketing()->TicketForm(), nullptr);
    }
    // The print list's row of the n-th guest clicked and right-clicked > Edit Guest…; onForm
    // runs on the guest form that comes. True when the form came and went again.
    bool EditGuest(int n, const std::function<void(TModalGuestForm1*)>& onForm) {
        OpenTickets();
        TTicketSelFrame* list = S->Form().Ticketing()->TicketForm()->PrintTree();
        const QModelIndex row = list->Model()->IndexOf(list->GuestNode(Guest(n)));
        if (!row.isValid()) {
            ADD_FAILURE() << "the list has no row of the guest";
            return false;
        }
        list->Tree()->scrollTo(row);
        const QPoint at = list->Tree()->visualRect(row).center();
        QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, at);
        bool came = false;
        S->OnDialog(QStringLiteral("ModalGuestForm1"), [&](QWidget* d) {
            came = true;
            auto* form = qobject_cast<TModalGuestForm1*>(d);
            ASSERT_NE(form, nullptr);
            ASSERT_EQ(form->Guest(), Guest(n)) << "the form shows another guest";
            ASSERT_TRUE(QTest::qWaitFor([d] { return d->isActiveWindow(); }, 2000)) << "the form has not the keys";
            onForm(form);
        });
        const bool menu = S->ContextMenu(list->Tree()->viewport(), at, {Caption("MODIFYGUEST")});
        const bool gone = QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, 5000);
        EXPECT_TRUE(came) << "Edit Guest… opened no form";
        EXPECT_TRUE(gone) << "the form or a question stays open";
        return menu && came && gone;
    }

    // The ways out of a window a planner knows; the close box as the window manager's close
    // box sends it.
    struct TWay {
        const char* Name;
        std::function<void(QWidget*)> Take;
    };
    static void Key(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && focus->window() == window ? focus : window, key, modifiers);
    }
    static const std::vector<TWay>& Ways() {
        static const std::vector<TWay> ways{
            {"Escape", [](QWidget* w) { Key(w, Qt::Key_Escape); }},
            {"Ctrl+W", [](QWidget* w) { Key(w, Qt::Key_W, Qt::ControlModifier); }},
            {"the close box", [](QWidget* w) { w->windowHandle()->close(); }},
        };
        return ways;
    }
};

// Under an ordinary window manager the form is a dialog with a title and a close box, framed,
// in front of the ticket window; Escape, Ctrl+W and its close box each leave it untouched
// without a question, in English and German.
TEST_F(TicketGuestForm, HasAFrameAndEveryWayOutLeavesIt) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        const QString before = FirstNameOf(3);
        for (const TWay& way : Ways()) {
            SCOPED_TRACE(way.Name);
            bool closed = false;
            ASSERT_TRUE(EditGuest(3, [&](TModalGuestForm1* form) {
                const Qt::WindowFlags flags = form->windowFlags();
                EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
                EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint)) << "no title bar";
                EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint)) << "no close box";
                EXPECT_FALSE(flags.testFlag(Qt::FramelessWindowHint)) << "no frame";
                EXPECT_FALSE(flags.testFlag(Qt::X11BypassWindowManagerHint)) << "the window manager does not see it";
                EXPECT_EQ(form->windowTitle(), (German ? QStringLiteral("Gastdaten: ") : QStringLiteral("Guest data: ")) + Guest(3)->GuestName());
                if (QLatin1String(way.Name) == QLatin1String("Escape"))
                    TPlannerSession::Picture(form, QStringLiteral("ticket_guest_form_%1.png").arg(QLatin1String(code)));
                way.Take(form);
                closed = QTest::qWaitFor([form] { return !form->isVisible(); }, 2000);
                EXPECT_TRUE(closed) << "the form stays open";
                if (!closed) form->Frame()->RevertDataExecute();
            }));
            EXPECT_TRUE(closed);
            EXPECT_EQ(FirstNameOf(3), before);
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        }
        S.reset();
    }
}

// A first name typed on the form, then a way out: the question about the guest's changes comes;
// Yes applies the name and leaves, No drops it and leaves, Cancel keeps the form open with the
// name typed (left then by its close box and No). Return applies it at once. English and German.
TEST_F(TicketGuestForm, TextTypedIsAskedAboutOnTheWayOut) {
    struct TCase {
        const char* way;
        const char* answer; // "" for none
    };
    const TCase cases[] = {{"Escape", "Yes"},     {"Escape", "No"},     {"Escape", "Cancel"},
                           {"the close box", "Yes"}, {"the close box", "No"}, {"the close box", "Cancel"},
                           {"Ctrl+W", "No"},      {"Return", ""}};
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        int typed = 0;
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.way) + " " + c.answer);
            const QString before = FirstNameOf(2);
            const QString name = QStringLiteral("Jördis%1").arg(++typed);
            const QByteArray answer(c.answer);
            const bool applied = answer == "Yes" || answer.isEmpty();
            ASSERT_TRUE(EditGuest(2, [&](TModalGuestForm1* form) {
                QLineEdit* first = FirstName(form);
                ASSERT_NE(first, nullptr);
                ASSERT_TRUE(first->isEnabled() && !first->isReadOnly()) << "the form is read-only";
                TPlannerSession::Type(first, name);
                QString asked;
                if (!answer.isEmpty()) S->OnMessage(answer == "Yes" ? Yes() : answer == "No" ? No() : Cancel(), &asked);
                if (QByteArray(c.way) == "Return") Key(form, Qt::Key_Return);
                for (const TWay& way : Ways())
                    if (QLatin1String(way.Name) == QLatin1String(c.way)) way.Take(form);
                EXPECT_TRUE(S->AllDialogsAnswered(3000));
                if (!answer.isEmpty()) {
                    EXPECT_EQ(asked, test::Question("GUESTDATA_MODIFIED_APPLY"));
                }
                if (answer == "Cancel") {
                    EXPECT_TRUE(form->isVisible()) << "Cancel left the form";
                    EXPECT_EQ(first->text(), name) << "Cancel dropped the text typed";
                    EXPECT_TRUE(form->Frame()->IsModified());
                    S->OnMessage(No());
                    form->windowHandle()->close();
                    EXPECT_TRUE(S->AllDialogsAnswered(3000));
                }
                EXPECT_TRUE(QTest::qWaitFor([form] { return !form->isVisible(); }, 2000)) << "the form stays open";
            }));
            EXPECT_EQ(FirstNameOf(2), applied ? name : before);
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        }
        S.reset();
    }
}

// The end of the session (the termination signal) while a first name is typed on the form: the
// program ends asking nothing, and the automatic copy of the event holds the name, as it holds
// a name typed on the main window's guest form.
TEST_F(TicketGuestForm, TheSessionsEndKeepsTheTextTyped) {
    Start("EN");
    const QString name = QStringLiteral("Wiebke");
    bool came = false;
    OpenTickets();
    TTicketSelFrame* list = S->Form().Ticketing()->TicketForm()->PrintTree();
    const QModelIndex row = list->Model()->IndexOf(list->GuestNode(Guest(5)));
    ASSERT_TRUE(row.isValid());
    list->Tree()->scrollTo(row);
    const QPoint at = list->Tree()->visualRect(row).center();
    QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, at);
    S->OnDialog(QStringLiteral("ModalGuestForm1"), [&](QWidget* d) {
        came = true;
        auto* form = qobject_cast<TModalGuestForm1*>(d);
        ASSERT_NE(form, nullptr);
        TPlannerSession::Type(FirstName(form), name);
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000)) << "the program did not end";
    });
    S->ContextMenu(list->Tree()->viewport(), at, {Caption("MODIFYGUEST")});
    EXPECT_TRUE(came);
    EXPECT_TRUE(QTest::qWaitFor([this] { return !S->Form().isVisible(); }, 20000)) << "the program did not end";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
    QStringList copies;
    QDirIterator it(Dir.path(), {QStringLiteral("gala-*.qve")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) copies << it.next();
    ASSERT_EQ(copies.size(), 1) << "no automatic copy of the event: " << copies.join(u' ').toStdString();
    bool kept = false;
    for (const auto& element : TPlannerSession::XmlElements(copies.first(), QStringLiteral("FIRSTNAME")))
        kept = kept || element.value(QStringLiteral("#text")) == name;
    EXPECT_TRUE(kept) << "the automatic copy lacks the first name typed";
}

// Editing a guest on the main window's guest form, the planner clicks the next guest in the
// guest list (the first click of a double-click, whose second click the question takes): the
// first name typed is asked about; Yes applies it, No drops it, and either way the next guest
// comes on the form to be edited. English and German.
TEST_F(TicketGuestForm, TheNextGuestAfterTheQuestionIsEditable) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        QTreeView* tree = S->Form().GuestWindows()->GuestTreeForm()->GuestTreeviewFrame()->Tree();
        for (const bool yes : {true, false}) {
            SCOPED_TRACE(yes ? "Yes" : "No");
            const QString before = FirstNameOf(1);
            const QString typed = yes ? QStringLiteral("Bärbel") : QStringLiteral("Berit");
            ASSERT_EQ(TypeFirstName(Guest(1)->GuestName(), typed), Guest(1));
            TQV_Guest* next = Guest(yes ? 6 : 7);
            const QModelIndex row = TPlannerSession::RowContaining(tree, next->GuestName());
            ASSERT_TRUE(row.isValid());
            tree->scrollTo(row);
            QString asked;
            S->OnMessage(yes ? Yes() : No(), &asked);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
            EXPECT_TRUE(S->AllDialogsAnswered(3000));
            EXPECT_EQ(asked, test::Question("GUESTDATA_MODIFIED_APPLY"));
            EXPECT_EQ(FirstNameOf(1), yes ? typed : before);
            TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
            ASSERT_EQ(form->Guest(), next) << "the form shows another guest";
            EXPECT_TRUE(form->FormEnabled()) << "the next guest is read-only";
            QLineEdit* first = FirstName(form);
            ASSERT_NE(first, nullptr);
            EXPECT_TRUE(first->isEnabled() && !first->isReadOnly());
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        S.reset();
    }
}

} // namespace
} // namespace qv
