// The trees in which tickets are chosen for printing and mailing: their columns, the search
// that shows guests, escorts and group members, the check boxes clicked by the user (escorts
// follow, groups check or uncheck their members), the marks of the two kinds of job, and the
// review pictures.

#include "guestviews_fixture.h"

#include "dialogs/message_dialog.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_ticketsel.h"
#include "eventdata/guest_relation.h"
#include "eventdata/ticketing.h"
#include "foundation/localization.h"
#include "guestviews/ticket_tree_frame.h"
#include "server/mail_template.h"
#include "server/ui/mail_view.h"

#include <QDir>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

class TicketTree : public test::GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        Smith = AddGroup(QStringLiteral("Smith"));
        Anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Smith"), Smith);
        Ben = AddGuest(QStringLiteral("Ben"), QStringLiteral("Smith"), Smith);
        Carl = AddGuest(QStringLiteral("Carl"), QStringLiteral("Lone"));
        Dora = AddGuest(QStringLiteral("Dora"), QStringLiteral("Weiß"));
        // Dora escorts Anna.
        Event()->GuestRelationList()->SetRelation(Anna, Dora, QStringLiteral("ESCORT"), 5, true);
    }

    // Clicks the check box of the guest's row (or the group's) with the mouse.
    static void ClickCheck(TTicketSelFrame& tree, TTreeNode* node, Qt::KeyboardModifiers modifiers = {}) {
        QTreeView* view = tree.Tree();
        const QModelIndex index = tree.Model()->IndexOf(node);
        view->scrollTo(index);
        QStyleOptionViewItem option;
        option.initFrom(view);
        option.rect = view->visualRect(index);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                           QStyleOptionViewItem::HasDecoration;
        option.decorationSize = view->iconSize().isValid() ? view->iconSize() : QSize(16, 16);
        option.showDecorationSelected = true;
        const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, box.center());
    }

    std::unique_ptr<TTicketSelFrame> PrintTree() {
        auto tree = std::make_unique<TTicketSelFrame>();
        tree->resize(700, 400);
        tree->show();
        return tree;
    }

    TQV_GuestGroup* Smith = nullptr;
    TQV_Guest* Anna = nullptr;
    TQV_Guest* Ben = nullptr;
    TQV_Guest* Carl = nullptr;
    TQV_Guest* Dora = nullptr;
};

TEST_F(TicketTree, ColumnsStartWithNameNumberAndTheJobsCount) {
    auto print = PrintTree();
    QStringList ids;
    for (const auto& column : print->ColumnList()) ids.append(column.first);
    EXPECT_EQ(ids, QStringList({"NAME2", "TICKET_NUMBER", "TICKET_PRINTCOUNT", "TABLEID", "SEATNUMBER", "TICKET_COMMENT"}));
    EXPECT_GE(print->Tree()->header()->sectionSize(0), 200);
    TMailTicketSelFrame mail;
    EXPECT_EQ(mail.ColumnList().value(2).first, QStringLiteral("TICKET_MAILCOUNT"));
    EXPECT_EQ(mail.GetENature(), tsnMail);
}

TEST_F(TicketTree, ASearchShowsTheGuestsFoundTheirEscortsAndTheirGroups) {
    auto tree = PrintTree();
    // Without a search every guest is one found.
    for (TQV_Guest* guest : {Anna, Ben, Carl, Dora})
        EXPECT_EQ(tree->NodeType(tree->GuestNode(guest)), tntTheGuest);

    tree->SetESelString(QStringLiteral("Ann*"));
    EXPECT_EQ(tree->NodeType(tree->GuestNode(Anna)), tntTheGuest);
    EXPECT_EQ(tree->NodeType(tree->GuestNode(Dora)), tntEscort);
    EXPECT_EQ(tree->NodeType(tree->GuestNode(Ben)), tntGroupMember);
    EXPECT_EQ(tree->NodeType(tree->GuestNode(Carl)), tntHidden);
    EXPECT_TRUE(tree->GuestNode(Carl)->Hidden);
    EXPECT_FALSE(tree->GuestNode(Dora)->Hidden);
    EXPECT_EQ(tree->GetSelectedGuest(), Anna);
    const QModelIndex anna = tree->Model()->IndexOf(tree->GuestNode(Anna));
    const QModelIndex dora = tree->Model()->IndexOf(tree->GuestNode(Dora));
    EXPECT_TRUE(anna.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_TRUE(dora.data(Qt::FontRole).value<QFont>().italic());

    // A group pattern restricts the search to that group.
    tree->SetESelString(QStringLiteral("Smith|B*"));
    EXPECT_EQ(tree->NodeType(tree->GuestNode(Ben)), tntTheGuest);
    EXPECT_TRUE(tree->GuestNode(Carl)->Hidden);
}

TEST_F(TicketTree, ClickingAGuestMarksTheTicketAndItsEscortUnlessControlIsHeld) {
    auto tree = PrintTree();
    ClickCheck(*tree, tree->GuestNode(Anna));
    EXPECT_TRUE(Anna->IsSelectedForPrinting());
    EXPECT_EQ(tree->CheckState(tree->GuestNode(Anna)), Qt::Checked);
    EXPECT_TRUE(Dora->IsSelectedForPrinting());
    EXPECT_EQ(tree->CheckState(tree->GuestNode(Dora)), Qt::Checked);
    EXPECT_EQ(tree->StatusBar()->currentMessage(), QStringLiteral("2 tickets selected for printing."));
    // Ben is unchecked: the group is mixed.
    TTreeNode* group = tree->GuestNode(Anna)->Parent;
    EXPECT_EQ(tree->CheckState(group), Qt::PartiallyChecked);

    ClickCheck(*tree, tree->GuestNode(Anna), Qt::ControlModifier);
    EXPECT_FALSE(Anna->IsSelectedForPrinting());
    EXPECT_TRUE(Dora->IsSelectedForPrinting());
    EXPECT_EQ(tree->StatusBar()->currentMessage(), QStringLiteral("1 ticket selected for printing."));

    QList<TQV_Guest*> chosen;
    EXPECT_EQ(tree->GetTicketGuests(chosen), 1);
    EXPECT_EQ(chosen, QList<TQV_Guest*>({Dora}));
    tree->ShowOnlyTicketGuests();
    EXPECT_TRUE(tree->GuestNode(Anna)->Hidden);
    EXPECT_TRUE(group->Hidden);
    EXPECT_FALSE(tree->GuestNode(Dora)->Hidden);
}

TEST_F(TicketTree, AGroupChecksItsSelectableMembersOrUnchecksThemAll) {
    // Ben's ticket was printed before and is not marked: the group cannot check it.
    Ben->TicketPrinted();
    Ben->SelectForPrinting(false);
    ASSERT_FALSE(Ben->IsSelectedForPrinting());
    auto tree = PrintTree();
    TTreeNode* group = tree->GuestNode(Anna)->Parent;
    ASSERT_EQ(group->Kind, TTreeNodeKind::Group);
    ClickCheck(*tree, group);
    EXPECT_TRUE(Anna->IsSelectedForPrinting());
    EXPECT_FALSE(Ben->IsSelectedForPrinting());
    EXPECT_EQ(tree->CheckState(tree->GuestNode(Ben)), Qt::Unchecked);
    EXPECT_EQ(tree->CheckState(group), Qt::PartiallyChecked);
    EXPECT_EQ(tree->StateCode(tree->GuestNode(Ben)), 1);
    EXPECT_EQ(tree->StateCode(tree->GuestNode(Anna)), 3);
    // Every selectable member checked: the next click unchecks them all.
    ClickCheck(*tree, group);
    EXPECT_FALSE(Anna->IsSelectedForPrinting());
    EXPECT_EQ(tree->CheckState(group), Qt::Unchecked);
}

TEST_F(TicketTree, TheMailTreeFollowsTheMailMarksNotThePrintMarks) {
    ASSERT_TRUE(Anna->SelectForPrinting(true));
    auto print = PrintTree();
    TMailTicketSelFrame mail;
    EXPECT_EQ(print->CheckState(print->GuestNode(Anna)), Qt::Checked);
    EXPECT_EQ(mail.CheckState(mail.GuestNode(Anna)), Qt::Unchecked);
    EXPECT_EQ(mail.GetTicketSelCount(), 0);
    EXPECT_EQ(mail.StatusBar()->currentMessage(), QStringLiteral("0 tickets selected for mailing."));
    // A guest the program unchecks through CHECKSELECTED's opposite keeps no print mark.
    print->ClearSelection();
    print->SetSelected(print->GuestNode(Anna), true);
    print->FindFrameAction(QStringLiteral("UNCHECKSELECTED"))->trigger();
    EXPECT_FALSE(Anna->IsSelectedForPrinting());
}

// Checking a guest's mail ticket also checks the escort's: a refusal of the escort's ticket
// names the escort and the guest clicked, and a guest whose own ticket is refused leaves the
// escort's mark as it was (it was dropped, number and all). In English and German.
TEST_F(TicketTree, AMailTicketRefusedAlongWithAnEscortsNamesBothAndKeepsTheOtherMark) {
    TQV_SeatList seats;
    AddRoundTable(QStringLiteral("Hall"), 8)->GetSeats(seats);
    seats[0]->SetGuest(Anna);
    for (TQV_Guest* guest : {Anna, Dora}) guest->FGuestData->SetField(QStringLiteral("EMAIL"), QStringLiteral("guest@guests.test"));
    const QString dir = test::ArtifactDir() + QStringLiteral("/guestviews");
    QDir().mkpath(dir);
    const struct {
        const char* language;
        const char* along;
        const char* own;
    } cases[] = {
        {"EN", "Dora Weiß has no seat yet, so that ticket was not checked along with the ticket of Anna Smith. A ticket can be mailed only to a seated guest.",
         "Dora Weiß has no seat yet. A ticket can be mailed only to a seated guest."},
        {"DE", "Dora Weiß hat noch keinen Platz, daher wurde dieses Ticket nicht zusammen mit dem Ticket von Anna Smith markiert. Ein Ticket kann nur einem platzierten Gast gemailt werden.",
         "Dora Weiß hat noch keinen Platz. Ein Ticket kann nur einem platzierten Gast gemailt werden."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        SetLanguage(QLatin1String(c.language));
        TMailTicketSelFrame mail;
        mail.resize(700, 400);
        mail.show();
        Prompts.Asked.clear();
        ClickCheck(mail, mail.GuestNode(Anna));
        EXPECT_TRUE(Anna->IsSelectedForMailing());
        EXPECT_FALSE(Dora->IsSelectedForMailing());
        ASSERT_EQ(Prompts.Asked.size(), 1);
        EXPECT_EQ(Prompts.Asked[0].text, QString::fromUtf8(c.along));
        std::unique_ptr<TMessageForm> box(
            CreateMessageDialog(Prompts.Asked[0].text, Prompts.Asked[0].type, Prompts.Asked[0].buttons, Prompts.Asked[0].defaultButton));
        box->setWindowTitle(Prompts.Asked[0].caption);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_TRUE(box->grab().save(dir + QStringLiteral("/no_seat_assigned_along_%1.png").arg(QLatin1String(c.language))));

        // Dora clicked: her own refusal, and Anna's ticket stays checked with its number.
        Anna->SetTicketNumber(7);
        Prompts.Asked.clear();
        ClickCheck(mail, mail.GuestNode(Dora));
        ASSERT_EQ(Prompts.Asked.size(), 1);
        EXPECT_EQ(Prompts.Asked[0].text, QString::fromUtf8(c.own));
        EXPECT_TRUE(Anna->IsSelectedForMailing());
        EXPECT_EQ(mail.CheckState(mail.GuestNode(Anna)), Qt::Checked);
        EXPECT_EQ(Event()->Ticketing()->GetTicketNumber(Anna), 7);
        EXPECT_EQ(mail.CheckState(mail.GuestNode(Dora)), Qt::Unchecked);
        ASSERT_TRUE(Anna->SelectForMailing(false));
    }
    SetLanguage(QStringLiteral("EN"));
}

// A form's TICKETSEL field holds the tree of its nature ("mail" exactly gives the mail tree)
// and hands its value to the tree's search; it writes nothing back.
TEST_F(TicketTree, TheFormFieldHoldsTheTreeOfItsNatureAndPassesTheSearch) {
    QWidget window;
    TdynamicFrame form(&window);
    for (const auto& [nature, mail] : {std::pair{"mail", true}, std::pair{"Mail", false}, std::pair{"", false}}) {
        TFormFieldArgs args;
        args.frame = &form;
        args.id = QStringLiteral("TICKETS");
        args.type = fftTicketSel;
        args.width = 400;
        args.attribs = {QStringLiteral("@nature=") + QLatin1String(nature)};
        TFormField_TicketSel field(args);
        field.Instantiate();
        ASSERT_NE(field.Frame(), nullptr) << nature;
        EXPECT_EQ(field.Frame()->GetENature(), mail ? tsnMail : tsnPrint) << nature;
        field.SetData(QStringLiteral("Smith|B*"));
        EXPECT_EQ(field.Frame()->ESelString(), QStringLiteral("Smith|B*"));
        EXPECT_EQ(field.Frame()->NodeType(field.Frame()->GuestNode(Ben)), tntTheGuest);
        EXPECT_TRUE(field.Frame()->GuestNode(Carl)->Hidden);
        EXPECT_EQ(field.GetData(), QString());
        delete field.Frame();
    }
}

// The selected guest's ticket mail opens in the mail view; without a selected guest the commands
// are off.
TEST_F(TicketTree, ViewTicketShowsTheSelectedGuestsMail) {
    auto tree = PrintTree();
    QAction* view = tree->FindFrameAction(QStringLiteral("VIEW_TICKET"));
    ASSERT_NE(view, nullptr);
    tree->Tree()->clearSelection();
    tree->UpdateActions();
    EXPECT_FALSE(view->isEnabled());
    EXPECT_FALSE(tree->FindFrameAction(QStringLiteral("PRINT_TICKET"))->isEnabled());
    const QModelIndex carl = tree->Model()->IndexOf(tree->GuestNode(Carl));
    tree->Tree()->scrollTo(carl);
    QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, tree->Tree()->visualRect(carl).center());
    tree->UpdateActions();
    ASSERT_TRUE(view->isEnabled());
    TMailTemplate::ClearTemplates();
    view->trigger();
    TFormWebView* mail = FormWebView();
    EXPECT_TRUE(mail->isVisible());
    EXPECT_TRUE(mail->EdgeBrowser1()->toPlainText().contains(QStringLiteral("Carl Lone")))
        << mail->EdgeBrowser1()->toPlainText().toStdString();
    delete mail;
    TMailTemplate::ClearTemplates();
}

// The mail view shows the guest as he is when it is brought to the front: renamed while another
// window was in front, the mail names him anew. Before, it kept the mail of its first showing.
TEST_F(TicketTree, TheMailViewBroughtToTheFrontShowsTheGuestAsHeIsNow) {
    auto tree = PrintTree();
    const QModelIndex carl = tree->Model()->IndexOf(tree->GuestNode(Carl));
    tree->Tree()->scrollTo(carl);
    QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, tree->Tree()->visualRect(carl).center());
    tree->UpdateActions();
    TMailTemplate::ClearTemplates();
    tree->FindFrameAction(QStringLiteral("VIEW_TICKET"))->trigger();
    TFormWebView* mail = FormWebView();
    ASSERT_TRUE(mail->EdgeBrowser1()->toPlainText().contains(QStringLiteral("Carl Lone")));

    // Another window in front; the guest renamed there.
    tree->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(tree.get()));
    Carl->GetEDataset()->SetField(QStringLiteral("SURNAME"), QStringLiteral("Lonsdale"));
    Carl->UpdateGuestName();
    Event()->SetEModified(true);
    EXPECT_TRUE(mail->EdgeBrowser1()->toPlainText().contains(QStringLiteral("Carl Lone")));

    mail->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mail));
    EXPECT_TRUE(mail->EdgeBrowser1()->toPlainText().contains(QStringLiteral("Carl Lonsdale")))
        << mail->EdgeBrowser1()->toPlainText().toStdString();
    delete mail;
    TMailTemplate::ClearTemplates();
}

// The questions and the notice of the tree's commands showed their keys as their titles
// ("SEL_UNPRINTED_TICKETS", "RESET_TICKETINGDATA", "TICKETINGDATA_RESET"). They are titled in
// the program's language. Review pictures in both languages.
TEST_F(TicketTree, TheQuestionsOfTheTicketCommandsHaveTitles) {
    Ben->SetTicketNumber(17);
    Ben->TicketPrinted();
    auto tree = PrintTree();
    const QModelIndex carl = tree->Model()->IndexOf(tree->GuestNode(Carl));
    Prompts.Answers = {mrYes};
    ChooseInContextMenu(tree.get(), carl, QStringLiteral("Check All Unprinted"), Qt::RightButton);
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked.at(0).key, QStringLiteral("SEL_UNPRINTED_TICKETS"));
    EXPECT_EQ(Prompts.Asked.at(0).caption, QStringLiteral("Tickets not printed"));
    EXPECT_TRUE(Carl->IsSelectedForPrinting());
    EXPECT_FALSE(Ben->IsSelectedForPrinting());

    Prompts.Asked.clear();
    Prompts.Answers = {mrYes};
    const QModelIndex ben = tree->Model()->IndexOf(tree->GuestNode(Ben));
    ChooseInContextMenu(tree.get(), ben, QStringLiteral("Reset Ticket Data..."), Qt::RightButton);
    ASSERT_EQ(Prompts.Asked.size(), 2);
    EXPECT_EQ(Prompts.Asked.at(0).key, QStringLiteral("RESET_TICKETINGDATA"));
    EXPECT_EQ(Prompts.Asked.at(1).key, QStringLiteral("TICKETINGDATA_RESET"));
    for (const TQVPromptRequest& asked : Prompts.Asked) EXPECT_EQ(asked.caption, QStringLiteral("Reset ticket data"));
    EXPECT_EQ(Ben->GetFieldValue(QStringLiteral("TICKET_PRINTCOUNT")).toInt(), 0);

    const QString dir = test::ArtifactDir() + QStringLiteral("/guestviews");
    QDir().mkpath(dir);
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(language));
        // The notices of a reset the server kept in part or whole name the guests it kept.
        for (const char* key : {"SEL_UNPRINTED_TICKETS", "RESET_TICKETINGDATA", "TICKETINGDATA_RESET", "TICKETINGDATA_RESET_PART",
                                "TICKETINGDATA_RESET_LEFT"}) {
            const QString name = QLatin1String(key);
            EXPECT_NE(PromptCaption(name), name) << language;
            const bool notice = name.startsWith(QLatin1String("TICKETINGDATA_RESET"));
            const bool kept = name.startsWith(QLatin1String("TICKETINGDATA_RESET_"));
            std::unique_ptr<TMessageForm> box(CreateMessageDialog(
                kept ? PromptText(name, {QStringLiteral("Ben Smith, Carl Lone"), 18}) : PromptText(name, {18}),
                notice ? mtInformation : mtConfirmation,
                notice ? MsgBtn(mbOK) : MsgBtn(mbYes) | MsgBtn(mbNo), notice ? mbOK : mbYes));
            box->setWindowTitle(PromptCaption(name));
            box->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
            EXPECT_TRUE(box->grab().save(dir + QStringLiteral("/%1_%2.png").arg(name.toLower(), QLatin1String(language))));
        }
    }
    SetLanguage(QStringLiteral("EN"));
}

// Both trees' context menus named every entry: Expand All and Collapse All of the menus were
// left as empty lines, as no command of the tree answered them. Each entry now has its words,
// and the two fold the groups.
TEST_F(TicketTree, EveryEntryOfTheContextMenuHasItsWordsAndActs) {
    for (const bool mail : {false, true}) {
        SCOPED_TRACE(mail ? "mail" : "print");
        std::unique_ptr<TTicketSelFrame> tree = mail ? std::make_unique<TMailTicketSelFrame>() : PrintTree();
        tree->resize(700, 400);
        tree->show();
        const QModelIndex smith = tree->Model()->IndexOf(tree->GuestNode(Anna)).parent();
        ASSERT_TRUE(smith.isValid());
        ASSERT_TRUE(tree->Tree()->isExpanded(smith));
        ChooseInContextMenu(tree.get(), smith, QStringLiteral("Collapse All"), Qt::RightButton);
        EXPECT_FALSE(tree->Tree()->isExpanded(smith));
        ChooseInContextMenu(tree.get(), smith, QStringLiteral("Expand All"), Qt::RightButton);
        EXPECT_TRUE(tree->Tree()->isExpanded(smith));
        for (const QAction* entry : tree->ContextMenu()->actions()) {
            if (!entry->isSeparator()) {
                EXPECT_FALSE(entry->text().isEmpty()) << "an empty line in the context menu";
            }
        }
    }
}

TEST_F(TicketTree, ReviewPictures) {
    Ben->SetTicketNumber(17);
    Ben->TicketPrinted();
    Carl->SelectForPrinting(true);
    QDir().mkpath(test::ArtifactDir());
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(language));
        auto tree = PrintTree();
        tree->SetESelString(QStringLiteral("Ann*"));
        if (!Anna->IsSelectedForPrinting()) ClickCheck(*tree, tree->GuestNode(Anna));
        tree->SetESelString(QString());
        const QString path = test::ArtifactDir() + QStringLiteral("/ticket_tree_%1.png").arg(QLatin1String(language));
        EXPECT_TRUE(tree->grab().save(path)) << path.toStdString();
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
