// A command acts on what the planner chose when she started it: the row she picked, the tickets
// she checked. The settling a command starts with (which may apply a guest's typed name and so
// rebuild the lists) never moves it, and a command that finds nothing to act on says so.

#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "server/ui/mail_view.h"
#include "shell/ticketing_mode.h"
#include "typed_edits_test.h"

#include <QLabel>
#include <QTextBrowser>

namespace qv {
namespace {

using test::Caption;
using test::MenuCaption;
using test::Question;
using test::TPlannerSession;

class CommandTargets : public test::TTypedEditsTest {
protected:
    // Reports > Tickets; the ticket window's print tree, shown.
    TTicketSelFrame* OpenPrintTree() {
        if (!S->Menu({MenuCaption("MENU_REPORTS"), Caption("TICKETING")})) return nullptr;
        TQVTicketForm* window = S->Form().Ticketing() ? S->Form().Ticketing()->TicketForm() : nullptr;
        TTicketSelFrame* tree = window ? window->PrintTree() : nullptr;
        if (!tree || !QTest::qWaitFor([tree] { return tree->isVisible(); }, 2000)) {
            ADD_FAILURE() << "the ticket window shows no print tree";
            return nullptr;
        }
        return tree;
    }
    // The guest's row of the ticket tree, clicked as a planner picks it.
    static QModelIndex PickRow(TTicketSelFrame* tree, const TQV_Guest* guest) {
        const QModelIndex row = tree->Model()->IndexOf(tree->GuestNode(guest));
        EXPECT_TRUE(row.isValid());
        tree->Tree()->scrollTo(row);
        QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, tree->Tree()->visualRect(row).center());
        TPlannerSession::Settle();
        return row;
    }
    // The guest of the tree's current row (the row the keys move from).
    static const TQV_Guest* CurrentGuest(TTicketSelFrame* tree, const TQV_Event* event) {
        const TTreeNode* node = tree->Model()->NodeFromIndex(tree->Tree()->currentIndex());
        return node ? event->GuestList()->GuestFromGUID(node->Guid) : nullptr;
    }
};

// A guest's first name typed on the guest form and not applied, then Reports > Tickets, the
// guest's row picked in the ticket tree and its context menu's View Ticket Mail (Print Ticket
// Mail…): asked whether to apply; Yes applies the name, which rebuilds the tree. The mail shown
// (printed) is the chosen guest's with the new name, and the tree's current row stays on her.
// Before, the rebuilt tree's first row was taken: another guest's mail.
TEST_F(CommandTargets, TheTicketMailIsTheChosenGuestsWithTheTypedName) {
    for (const char* code : {"EN", "DE"}) {
        for (const bool print : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(QLatin1String(code), print ? QStringLiteral("print") : QStringLiteral("view")).toStdString());
            Start(code);
            // Emma, the fifth guest: the rebuilt tree's first row is another guest.
            TQV_Guest* emma = TypeFirstName(QStringLiteral("Emma"), QStringLiteral("Annegret"));
            ASSERT_NE(emma, nullptr);
            const QString surname = emma->FGuestData->GetField(QStringLiteral("SURNAME"));
            TTicketSelFrame* tree = OpenPrintTree();
            ASSERT_NE(tree, nullptr);
            const QModelIndex row = PickRow(tree, emma);
            ASSERT_EQ(CurrentGuest(tree, Event()), emma);

            QString question;
            S->OnMessage(Yes(), &question);
            const QString pdf = Dir.filePath(QStringLiteral("mail_%1.pdf").arg(QLatin1String(code)));
            if (print)
                S->OnDialog(QStringLiteral("QPrintDialog"), [pdf](QWidget* d) { TPlannerSession::PrintToPdf(d, pdf, QString()); });
            EXPECT_TRUE(S->ContextMenu(tree->Tree()->viewport(), tree->Tree()->visualRect(row).center(),
                                       {Caption(print ? "PRINT_TICKET" : "VIEW_TICKET")}));
            EXPECT_TRUE(S->AllDialogsAnswered(3000));
            EXPECT_EQ(question, Question("GUESTDATA_MODIFIED_APPLY"));
            EXPECT_EQ(emma->FGuestData->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Annegret"));
            const QString name = QStringLiteral("Annegret ") + surname;
            const QString shown = print ? TPlannerSession::PdfText(pdf) : FormWebView()->EdgeBrowser1()->toPlainText();
            EXPECT_TRUE(shown.contains(name)) << shown.toStdString();
            EXPECT_EQ(CurrentGuest(tree, Event()), emma) << "the tree's current row moved";
            EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
            delete FormWebView();
            S.reset();
        }
    }
}

} // namespace
} // namespace qv
