// A command acts on what the planner chose when she started it: the row she picked, the tickets
// she checked. The settling a command starts with (which may apply a guest's typed name and so
// rebuild the lists) never moves it, and a command that finds nothing to act on says so.

#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "server/ui/mail_view.h"
#include "role_manager_steps.h"
#include "shell/ticketing_mode.h"
#include "typed_edits_test.h"

#include <QAbstractButton>
#include <QLabel>
#include <QStatusBar>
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
    // The ticket window's guest search typed, as a planner narrows the list.
    void Search(const QString& name) {
        TQVTicketForm* window = S->Form().Ticketing()->TicketForm();
        auto* field = TPlannerSession::FieldByLabel<QLineEdit>(window, German ? QStringLiteral("Gast") : QStringLiteral("Guest"));
        ASSERT_NE(field, nullptr);
        TPlannerSession::Type(field, name);
        TPlannerSession::Settle();
    }
    static QString Label(const char* key) {
        return LocalizeString(QStringLiteral("UI_LABELS"), QLatin1String(key), QLatin1String(key));
    }
    static QString Asked(const char* key, int count) {
        return Question(key).replace(QStringLiteral("%d"), QString::number(count));
    }
    // Print Tickets… of the ticket window, once it is on (it follows the checked tickets when
    // the program is idle again).
    static QAbstractButton* PrintButton(TQVTicketForm* window) {
        QAbstractButton* button = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            button = TPlannerSession::Button(window, Caption("PRINT_TICKETSEL"));
            return button && button->isEnabled();
        }, 3000)) << "Print Tickets stays disabled";
        return button;
    }
    // The print job's own question, answered Cancel: its text, and the first names of the
    // guests whose tickets the job takes.
    void OnJobQuestion(TTicketSelFrame* tree, QString& question, QStringList& taken) {
        taken.clear();
        S->OnDialog(QStringLiteral("MessageForm"), [this, tree, &question, &taken](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) question = label->text();
            QList<TQV_Guest*> guests;
            tree->GetTicketGuests(guests);
            for (const TQV_Guest* g : guests) taken << g->FGuestData->GetField(QStringLiteral("FIRSTNAME"));
            TPlannerSession::Click(d, German ? QStringLiteral("Abbrechen") : QStringLiteral("Cancel"));
        });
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
// Before, the rebuilt tree's first row was taken: another guest's mail. With the ticket window's
// Guest search narrowed to her old name, so that she alone is listed, the applied name takes her
// out of the list: the mail is still hers, with the new name. Before, nothing was shown or
// printed, and nothing said.
TEST_F(CommandTargets, TheTicketMailIsTheChosenGuestsWithTheTypedName) {
    for (const char* code : {"EN", "DE"}) {
        for (const bool searched : {false, true}) {
            for (const bool print : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                                 .arg(QLatin1String(code), searched ? QStringLiteral("searched") : QStringLiteral("all listed"),
                                      print ? QStringLiteral("print") : QStringLiteral("view"))
                                 .toStdString());
                Start(code);
                // Emma, the fifth guest: the rebuilt tree's first row is another guest.
                TQV_Guest* emma = TypeFirstName(QStringLiteral("Emma"), QStringLiteral("Annegret"));
                ASSERT_NE(emma, nullptr);
                const QString surname = emma->FGuestData->GetField(QStringLiteral("SURNAME"));
                TTicketSelFrame* tree = OpenPrintTree();
                ASSERT_NE(tree, nullptr);
                if (searched) {
                    ASSERT_NO_FATAL_FAILURE(Search(QStringLiteral("Emm")));
                    int listed = 0;
                    for (qint32 g = 0; g < Event()->GuestList()->Count(); ++g)
                        if (!tree->Tree()->isRowHidden(tree->Model()->IndexOf(tree->GuestNode(Event()->GuestList()->GetGuest(g))).row(), {}))
                            ++listed;
                    ASSERT_EQ(listed, 1) << "the search lists others than Emma";
                }
                const QModelIndex row = PickRow(tree, emma);
                ASSERT_EQ(CurrentGuest(tree, Event()), emma);

                QString question;
                S->OnMessage(Yes(), &question);
                const QString pdf = Dir.filePath(QStringLiteral("mail_%1.pdf").arg(QLatin1String(code)));
                QFile::remove(pdf);
                if (print)
                    S->OnDialog(QStringLiteral("QPrintDialog"), [pdf](QWidget* d) { TPlannerSession::PrintToPdf(d, pdf, QString()); });
                EXPECT_TRUE(S->ContextMenu(tree->Tree()->viewport(), tree->Tree()->visualRect(row).center(),
                                           {Caption(print ? "PRINT_TICKET" : "VIEW_TICKET")}));
                EXPECT_TRUE(S->AllDialogsAnswered(3000));
                EXPECT_EQ(question, Question("GUESTDATA_MODIFIED_APPLY"));
                EXPECT_EQ(emma->FGuestData->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Annegret"));
                if (searched) {
                    EXPECT_TRUE(tree->Tree()->isRowHidden(row.row(), {})) << "the search still lists her by her old name";
                }
                const QString name = QStringLiteral("Annegret ") + surname;
                const QString shown = print ? TPlannerSession::PdfText(pdf)
                                            : (FormWebView()->isVisible() ? FormWebView()->EdgeBrowser1()->toPlainText() : QString());
                EXPECT_TRUE(shown.contains(name)) << "shown: " << shown.toStdString();
                if (!searched) {
                    EXPECT_EQ(CurrentGuest(tree, Event()), emma) << "the tree's current row moved";
                }
                EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
                delete FormWebView();
                S.reset();
            }
        }
    }
}

// Anna's ticket checked, then the ticket window's search narrowed to Emma, which hides Anna: the
// status line says 1 ticket, and Print Tickets… asks to print 1 (it prints Anna's ticket). With
// Emma's ticket checked too, status and question say 2. Before, the hidden ticket was left out
// of the job: nothing printed and nothing said while the status said 1, and 2 against 1. With no
// ticket checked, Mark as Printed… says that no ticket is checked.
TEST_F(CommandTargets, ATicketCheckedUnderTheSearchIsCountedAndPrinted) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        TTicketSelFrame* tree = OpenPrintTree();
        ASSERT_NE(tree, nullptr);
        TQV_Guest* anna = Event()->GuestList()->GetGuest(0);
        TQV_Guest* emma = Event()->GuestList()->GetGuest(4);
        ASSERT_EQ(emma->FGuestData->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Emma"));
        TQVTicketForm* window = S->Form().Ticketing()->TicketForm();
        const auto print = [&](int expected, QStringList& taken) {
            ASSERT_NE(PrintButton(window), nullptr);
            const QString status = tree->StatusBar()->currentMessage();
            EXPECT_EQ(status, Label(expected == 1 ? "TXT_TICKET_SELECTED_PRINT" : "TXT_TICKETS_SELECTED_PRINT")
                                  .replace(QStringLiteral("%d"), QString::number(expected)));
            QString question;
            OnJobQuestion(tree, question, taken);
            TPlannerSession::Click(window, Caption("PRINT_TICKETSEL"));
            EXPECT_TRUE(S->AllDialogsAnswered(3000));
            EXPECT_EQ(question, Asked(expected == 1 ? "TICKETS_PRINTING_SINGLE" : "TICKETS_PRINTING_MULTI", expected));
        };
        TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(anna)));
        Search(QStringLiteral("Emma"));
        ASSERT_TRUE(tree->Tree()->isRowHidden(tree->Model()->IndexOf(tree->GuestNode(anna)).row(), {}))
            << "the search does not hide Anna";
        QStringList taken;
        ASSERT_NO_FATAL_FAILURE(print(1, taken));
        EXPECT_EQ(taken, QStringList{QStringLiteral("Anna")});

        Search(QStringLiteral("Emma"));
        TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(emma)));
        ASSERT_NO_FATAL_FAILURE(print(2, taken));
        EXPECT_EQ(taken, (QStringList{QStringLiteral("Anna"), QStringLiteral("Emma")}));

        // Nothing checked: the job says so.
        for (TQV_Guest* g : {anna, emma}) {
            Search(g->FGuestData->GetField(QStringLiteral("FIRSTNAME")));
            TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(g)));
        }
        QString said;
        S->OnDialog(QStringLiteral("MessageForm"), [&said, code](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
            TPlannerSession::Picture(d, QStringLiteral("ticket_job_none_checked_%1.png").arg(QLatin1String(code)));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        TPlannerSession::Click(window, Caption("PRINTMARK_TICKETSEL"));
        EXPECT_TRUE(S->AllDialogsAnswered(3000));
        EXPECT_EQ(said, Question("TICKETS_MARKPRINTED_NONE"));
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        S.reset();
    }
}

// A command that finds nothing left of what was chosen for it says so, naming itself as its menu
// entry does (without the "&" and the dots). Review pictures in both languages.
TEST_F(CommandTargets, ACommandThatFindsNothingLeftSaysSo) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        TTicketSelFrame* tree = OpenPrintTree();
        ASSERT_NE(tree, nullptr);
        QAction* print = tree->FindFrameAction(QStringLiteral("PRINT_TICKET"));
        ASSERT_NE(print, nullptr);
        QString said;
        S->OnDialog(QStringLiteral("MessageForm"), [&said, code](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
            TPlannerSession::Picture(d, QStringLiteral("command_target_gone_%1.png").arg(QLatin1String(code)));
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        SayNothingToActOn(print);
        EXPECT_TRUE(S->AllDialogsAnswered(3000));
        const QString caption = German ? QStringLiteral("Ticket-Mail drucken") : QStringLiteral("Print Ticket Mail");
        EXPECT_EQ(said, Question("COMMAND_TARGET_GONE").replace(QStringLiteral("%s"), caption));
        S.reset();
    }
}

// A guest's first name corrected on the guest form and not applied; in the ticket window the
// list searched by the old name and her ticket checked; Print Tickets… ▸ Yes applies the name,
// and the guest drops out of the list searched by the old name. The job still takes her ticket,
// with the new name. Before, nothing printed, without a word.
TEST_F(CommandTargets, ATicketCheckedKeepsItsGuestWhenTheSettleTakesHerOutOfTheSearch) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        TQV_Guest* emma = TypeFirstName(QStringLiteral("Emma"), QStringLiteral("Annegret"));
        ASSERT_NE(emma, nullptr);
        TTicketSelFrame* tree = OpenPrintTree();
        ASSERT_NE(tree, nullptr);
        TQVTicketForm* window = S->Form().Ticketing()->TicketForm();
        Search(QStringLiteral("Emma"));
        TPlannerSession::ClickCheckBox(tree->Tree(), tree->Model()->IndexOf(tree->GuestNode(emma)));
        ASSERT_NE(PrintButton(window), nullptr);

        QString applied;
        QString question;
        QStringList taken;
        S->OnMessage(Yes(), &applied);
        OnJobQuestion(tree, question, taken);
        TPlannerSession::Click(window, Caption("PRINT_TICKETSEL"));
        EXPECT_TRUE(S->AllDialogsAnswered(3000));
        EXPECT_EQ(applied, Question("GUESTDATA_MODIFIED_APPLY"));
        EXPECT_EQ(question, Asked("TICKETS_PRINTING_SINGLE", 1));
        EXPECT_EQ(taken, QStringList{QStringLiteral("Annegret")});
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        S.reset();
    }
}

// In the Role Manager, Staff opened with Edit role and a new name typed, not applied; then its
// member Musicians clicked in the tree (the form keeps Staff while it is being edited). New role
// asks whether to apply Staff's name; Yes applies it, which builds Staff's members in the tree
// anew, and the new role goes under Musicians, the role chosen. Remove role then takes out
// Musicians, again after the question about the name typed. Before, New role worked on the
// tree's row that the rebuild had freed, and Remove role removed nothing, without a word.
TEST_F(CommandTargets, TheRoleManagersCommandsKeepTheRoleChosenWhenTheEditsAreApplied) {
    for (const char* code : {"EN", "DE"}) {
        SCOPED_TRACE(code);
        Start(code);
        const QString staff = German ? QStringLiteral("Personal") : QStringLiteral("Staff");
        const QString musicians = German ? QStringLiteral("Musiker") : QStringLiteral("Musicians");
        ASSERT_TRUE(S->Menu({MenuCaption("MENU_SEATING"), Caption("WINDOW_ROLEMANAGER")}));
        TFormRoleManager* manager = TFormRoleManager::Instance(false);
        ASSERT_TRUE(manager && manager->isVisible());
        QTreeView* tree = manager->RoleTreeFrame()->RoleListTreeView();
        TQV_Role* musiciansRole = S->Form().Hub()->RoleConfig()->RoleList()->FindRoleByID(62);
        ASSERT_NE(musiciansRole, nullptr);
        int typed = 0;
        // Staff's name typed anew, then Musicians clicked and the command chosen from its menu.
        const auto command = [&](const char* key) {
            tree->expandAll();
            const QPoint at = test::ClickRole(manager, staff + (typed > 0 ? QStringLiteral(" %1").arg(typed) : QString()));
            ASSERT_TRUE(S->ContextMenu(tree->viewport(), at, {Caption("EDIT_ROLE")}));
            auto* name = TPlannerSession::FieldByLabel<QLineEdit>(manager, QStringLiteral("Name"));
            ASSERT_NE(name, nullptr);
            TPlannerSession::Type(name, staff + QStringLiteral(" %1").arg(++typed));
            tree->expandAll();
            const QPoint member = test::ClickRole(manager, musicians);
            ASSERT_EQ(manager->RoleTreeFrame()->SelectedNodes().size(), 1);
            QString question;
            S->OnMessage(Yes(), &question);
            if (QByteArray(key) == "REMOVE_ROLE") S->OnMessage(Yes());
            ASSERT_TRUE(S->ContextMenu(tree->viewport(), member, {Caption(key)}));
            EXPECT_TRUE(S->AllDialogsAnswered(3000));
            EXPECT_TRUE(question.startsWith(Question("ROLEDATA_MODIFIED_APPLY").section(u'%', 0, 0))) << question.toStdString();
            EXPECT_NE(test::RoleNode(manager, staff + QStringLiteral(" %1").arg(typed)), nullptr) << "the name was not applied";
        };
        ASSERT_NO_FATAL_FAILURE(command("ADD_ROLE"));
        EXPECT_EQ(musiciansRole->GetSubRoleList().size(), 1) << "the new role is not Musicians' member";
        ASSERT_NO_FATAL_FAILURE(command("REMOVE_ROLE"));
        TQV_Role* staffRole = S->Form().Hub()->RoleConfig()->RoleList()->FindRoleByID(60);
        ASSERT_NE(staffRole, nullptr);
        for (const TQV_Role* member : staffRole->GetSubRoleList())
            EXPECT_NE(member->RoleId(), 62) << "Musicians is still Staff's member";
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        manager->close();
        S.reset();
    }
}

} // namespace
} // namespace qv
