// The guest form comes where the planner sees it. Edit Guest… of the ticket window's lists opens
// the guest right-clicked on a guest form in front of the ticket window, which covers the main
// window's pages, with the keys; a guest opened from a guest list floating over the main window
// brings the main window with the guest form to the front, with the keys. Before, the ticket
// window's Edit Guest… opened the guest on the main window's hidden page and seemed to do
// nothing, and the floating list kept the keys.

#include "guestviews/guest_form.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "shell/ticketing_mode.h"
#include "typed_edits_test.h"

#include <QApplication>
#include <QWindow>

namespace qv {
namespace {

using test::Caption;
using test::MenuCaption;
using test::TPlannerSession;

class GuestFormInFront : public test::TTypedEditsTest {
protected:
    // The guest's first name field of a guest form.
    static QLineEdit* FirstName(TGuestForm1* form) {
        TFormField* field = form->Frame()->GetField(QStringLiteral("FIRSTNAME"));
        return field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
    }
};

// Reports > Tickets, on each list (print and mail) the row of a guest right-clicked > Edit
// Guest…: his own guest form comes in front of the ticket window, with the keys; a first name
// typed there and Apply change him, and the list shows the new name. English and German, with
// a review picture of the form in front of the ticket window.
TEST_F(GuestFormInFront, EditGuestOfTheTicketWindowOpensHimInFrontOfIt) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_REPORTS"), Caption("TICKETING")}));
        TQVTicketForm* window = S->Form().Ticketing()->TicketForm();
        ASSERT_NE(window, nullptr);
        const QString mailPage = German ? QStringLiteral("Tickets versenden") : QStringLiteral("Mail tickets");
        const QString printPage = German ? QStringLiteral("Tickets drucken") : QStringLiteral("Print tickets");
        int typed = 0;
        for (TTicketSelFrame* list : {window->PrintTree(), window->MailTree()}) {
            SCOPED_TRACE(list == window->MailTree() ? "mail" : "print");
            TPlannerSession::ShowTab(window, list == window->MailTree() ? mailPage : printPage);
            TQV_Guest* guest = Event()->GuestList()->GetGuest(4 + typed);
            const QModelIndex row = list->Model()->IndexOf(list->GuestNode(guest));
            ASSERT_TRUE(row.isValid());
            list->Tree()->scrollTo(row);
            const QPoint at = list->Tree()->visualRect(row).center();
            QTest::mouseClick(list->Tree()->viewport(), Qt::LeftButton, {}, at);
            const QString name = QStringLiteral("Annegret%1").arg(++typed);
            S->OnDialog(QStringLiteral("ModalGuestForm1"), [&](QWidget* d) {
                auto* form = qobject_cast<TModalGuestForm1*>(d);
                ASSERT_NE(form, nullptr);
                EXPECT_EQ(form->Guest(), guest) << "the form shows another guest";
                EXPECT_TRUE(QTest::qWaitFor([d] { return d->isActiveWindow(); }, 2000)) << "the form has not the keys";
                ASSERT_NE(d->windowHandle(), nullptr);
                EXPECT_EQ(d->windowHandle()->transientParent(), S->Form().windowHandle())
                    << "the window manager does not keep the form in front of the ticket window";
                EXPECT_TRUE(d->isAncestorOf(QApplication::focusWidget())) << "the focus is not in the form";
                if (typed == 1) TPlannerSession::Picture(d, QStringLiteral("ticket_edit_guest_%1.png").arg(QLatin1String(code)));
                QLineEdit* first = FirstName(form);
                ASSERT_NE(first, nullptr);
                TPlannerSession::Type(first, name);
                TFormField* apply = form->Frame()->GetField(QStringLiteral("APPLYBUTTON"));
                auto* button = apply ? qobject_cast<QAbstractButton*>(apply->GetWinControl()) : nullptr;
                ASSERT_NE(button, nullptr);
                QTest::mouseClick(button, Qt::LeftButton);
            });
            EXPECT_TRUE(S->ContextMenu(list->Tree()->viewport(), at, {Caption("MODIFYGUEST")}));
            EXPECT_TRUE(S->AllDialogsAnswered(3000));
            EXPECT_EQ(guest->FGuestData->GetField(QStringLiteral("FIRSTNAME")), name);
            EXPECT_TRUE(TPlannerSession::RowContaining(list->Tree(), name).isValid()) << "the list does not show the new name";
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        }
        S.reset();
    }
}

// The guest list floated off the main window (a double click on its caption) and clicked into;
// a guest double-clicked there: the main window with the guest's form comes to the front and
// takes the keys, the focus in the form.
TEST_F(GuestFormInFront, AGuestOpenedFromAFloatingListTakesTheKeys) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        TFormGuestTree* list = S->Form().GuestWindows()->GuestTreeForm();
        ASSERT_TRUE(list && list->isVisible());
        QTest::mouseDClick(list, Qt::LeftButton, {}, QPoint(list->width() / 2, 6));
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isFloating() && list->isVisible(); }, 3000)) << "the list does not float";
        // The planner's click into the floating list makes it the window with the keys.
        list->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isActiveWindow(); }, 3000));
        QTreeView* tree = list->GuestTreeviewFrame()->Tree();
        ASSERT_TRUE(TPlannerSession::ClickFirstLeaf(tree, true));
        TGuestForm1* form = S->Form().GuestWindows()->GuestForm();
        ASSERT_TRUE(form && form->Guest());
        EXPECT_TRUE(QTest::qWaitFor([this] { return S->Form().isActiveWindow(); }, 3000)) << "the floating list keeps the keys";
        EXPECT_TRUE(form->isAncestorOf(QApplication::focusWidget())) << "the focus is not in the guest form";
        S.reset();
    }
}

} // namespace
} // namespace qv
