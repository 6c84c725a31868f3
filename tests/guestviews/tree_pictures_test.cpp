// The pictures in front of the rows of the guest list, the seat tree and the ticket lists, each
// compared with the picture files it is made of; and the state commands of the guest list,
// which ask the guest editor first when it holds unapplied edits of a guest they change.

#include "guestviews_fixture.h"

#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/role.h"
#include "eventdata/ticketing.h"
#include "eventdata/user_data.h"
#include "foundation/gp_image_list.h"
#include "foundation/group_state_image_list.h"
#include "foundation/prompts.h"
#include "guestviews/guest_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "guestviews/tree_model.h"
#include "plan/role_images.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32_Premultiplied;

// A picture file of the program, as shipped.
QImage ProgramPicture(const QString& folder, const QString& name) {
    QImage image(test::SourceDir() + QStringLiteral("/images/") + folder + u'/' + name);
    EXPECT_FALSE(image.isNull()) << name.toStdString();
    return image.convertToFormat(kFormat);
}
QImage SystemPicture(const QString& name) { return ProgramPicture(QStringLiteral("system"), name); }

// A transparent picture of size with draw's painting.
QImage Painted(QSize size, const std::function<void(QPainter&)>& draw) {
    QImage image(size, kFormat);
    image.fill(Qt::transparent);
    QPainter p(&image);
    draw(p);
    p.end();
    return image;
}

// The picture a row of view shows in front of column 0, at the size the view gives it, which
// must be the picture's own size (a view that gives less shrinks the picture to a blur).
QImage RowPicture(const QAbstractItemView* view, const QModelIndex& index, QSize size) {
    EXPECT_EQ(view->iconSize(), size);
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    EXPECT_FALSE(icon.isNull());
    return icon.pixmap(view->iconSize()).toImage().convertToFormat(kFormat);
}

// Entry index of the floor plan's role pictures at 16 x 16, as a list shows a guest's or a
// role's own picture.
QImage OwnPicture(int index) {
    return Painted(QSize(16, 16), [index](QPainter& p) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        RoleImages()->PlanRoleImages()->Draw(p, index, 0, 0, 16, 16, fsSelected);
    });
}

class TreePictures : public test::GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        QDir().mkpath(test::ArtifactDir());
    }

    void ShowMainWindow() {
        Form->resize(1400, 860);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->resizeDocks({Form->GuestWindows()->GuestTreeForm()}, {520}, Qt::Horizontal);
        QApplication::processEvents();
    }
    QModelIndex GuestRow(const TQV_Guest* guest) const {
        return Tree()->Model()->IndexOf(Tree()->GuestNode(guest));
    }
    QModelIndex GroupRow(const TQV_GuestGroup* group) const {
        return Tree()->Model()->IndexOf(Tree()->Model()->FindNode(TTreeNodeKind::Group, group->EGUID()));
    }
    // A row picture with the category's mark: the plain row with the category's overlay over its
    // own picture (from pixel 30); category 0 has none and leaves the row as it is.
    static void ExpectMarked(const QImage& marked, const QImage& plain, TAuthCategory auth) {
        if (auth == sa_UserDefault) {
            EXPECT_EQ(marked, plain);
            return;
        }
        const QImage mark = SystemPicture(QStringLiteral("auth_overlay_%1.png").arg(int(auth)));
        EXPECT_EQ(marked, Painted(QSize(50, 20), [&](QPainter& p) {
                      p.drawImage(0, 0, plain);
                      p.drawImage(30, 0, mark);
                  }));
    }
    // Opens the guest list's context menu over the row (selected with a left click first) and
    // clicks the entry with that visible text.
    void ChooseInGuestMenu(const QModelIndex& index, const QString& text) {
        ChooseInContextMenu(Tree(), index, text, Qt::LeftButton);
    }
};

// A guest's row shows its state picture in the first 30 pixels and the mark of its
// seat-authorisation category over its own picture; a cancelled guest's state is told apart
// from an uninvited one's.
TEST_F(TreePictures, GuestRowsShowTheirStateAndAuthorisationMark) {
    TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 4);
    TQV_SeatList seats;
    table->GetSeats(seats);
    const struct {
        const char* name;
        bool invited;
        TGuestState state;
        bool seated;
        bool printed;
        TAuthCategory auth;
        int stateIndex;
    } cases[] = {
        {"uninvited", false, csUnconfirmed, false, false, sa_UserDefault, 1},
        {"invited", true, csUnconfirmed, false, false, sa_userA, 2},
        {"confirmed", true, csConfirmed, false, false, sa_userB, 3},
        {"cancelled", true, csCancelled, false, false, sa_userC, 4},
        {"uninvited and seated", false, csUnconfirmed, true, false, sa_userD, 5},
        {"confirmed and seated", true, csConfirmed, true, false, sa_userA, 7},
        {"confirmed, seated, ticket printed", true, csConfirmed, true, true, sa_UserDefault, 15},
    };
    QList<TQV_Guest*> guests;
    for (const auto& c : cases) {
        TQV_Guest* guest = AddGuest(QString::fromLatin1(c.name), QStringLiteral("Berg"));
        if (c.seated) guest->SetSeat(seats[guests.size() % seats.size()]);
        guest->SetInvited(c.invited);
        guest->SetGuestState(c.state);
        if (c.printed) guest->TicketPrinted();
        // Each with a picture of its own, which the mark lies over.
        guest->SetImageIndex(int(guests.size()) % RoleImages()->PlanRoleImages()->Count());
        guests.append(guest);
    }
    Tree()->Rebuild();
    QList<QImage> states;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        TQV_Guest* guest = guests[qsizetype(i)];
        ASSERT_EQ(guest->GetStateIndex(), c.stateIndex);
        const QImage plain = RowPicture(Tree()->Tree(), GuestRow(guest), QSize(50, 20));
        ASSERT_EQ(plain.size(), QSize(50, 20));
        // The state: "guest_stat_<index - 1>.png", centred in the first 30 pixels.
        const QImage file = SystemPicture(QStringLiteral("guest_stat_%1.png").arg(c.stateIndex - 1));
        const QImage expected = Painted(QSize(30, 20), [&](QPainter& p) { p.drawImage(7, 2, file); });
        EXPECT_EQ(plain.copy(0, 0, 30, 20), expected);
        states.append(expected);

        // The category's mark over the guest's own picture; category 0 has none.
        guest->SetEGuestAuth(c.auth);
        const QImage marked = RowPicture(Tree()->Tree(), GuestRow(guest), QSize(50, 20));
        ExpectMarked(marked, plain, c.auth);
        if (c.auth == sa_UserDefault) continue;
        EXPECT_NE(marked, plain);
    }
    EXPECT_NE(states[0], states[3]) << "a cancelled guest looks like an uninvited one";

    ShowMainWindow();
    Form->PageControl()->setCurrentWidget(Form->GuestWindows()->GuestTreeForm2());
    Tree2()->Tree()->header()->resizeSection(0, 320);
    QApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(test::ArtifactDir() + QStringLiteral("/tree_pictures_guest_rows.png")));
}

// A group's row shows the composite of the group-state strip for its state: cells drawn as
// they are where the state is "all", faint or semi-transparent where it is "none" or "some";
// and the mark of the group's category.
TEST_F(TreePictures, GroupRowsShowTheCompositeOfTheirState) {
    TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 8);
    TQV_SeatList seats;
    table->GetSeats(seats);
    int seat = 0;
    struct TMember {
        bool invited;
        TGuestState state;
        bool seated;
    };
    const TMember confirmedSeated{true, csConfirmed, true}, cancelled{false, csCancelled, false},
        confirmed{false, csConfirmed, false}, unconfirmed{false, csUnconfirmed, false};
    const struct {
        const char* name;
        QList<TMember> members;
        TAuthCategory auth;
        int stateIndex;
        // The cells shown as they are in the strip, when no cell is faint or semi-transparent.
        QList<int> plainCells;
    } cases[] = {
        {"empty", {}, sa_UserDefault, 0, {}},
        {"all seated, invited, confirmed", {confirmedSeated, confirmedSeated}, sa_userA, 2 + 8 + 32, {0, 1, 2}},
        {"some seated and confirmed", {confirmedSeated, unconfirmed}, sa_userB, 1 + 4 + 16, {}},
        {"two confirmed, one cancelled", {confirmed, confirmed, cancelled}, sa_userC, 32 + 128, {}},
        {"confirmed, cancelled and unconfirmed", {confirmed, confirmed, cancelled, unconfirmed}, sa_userD, 16 + 64, {}},
        {"all cancelled", {cancelled, cancelled}, sa_UserDefault, 128, {}},
        {"all seated, invited, some confirmed and cancelled",
         {confirmedSeated, {true, csCancelled, true}}, sa_userA, 2 + 8 + 32 + 128, {0, 1, 4}},
    };
    QList<TQV_GuestGroup*> groups;
    for (const auto& c : cases) {
        TQV_GuestGroup* group = AddGroup(QString::fromLatin1(c.name));
        group->SetImageIndex(int(groups.size()) % RoleImages()->PlanRoleImages()->Count());
        int n = 0;
        for (const TMember& m : c.members) {
            TQV_Guest* guest = AddGuest(QStringLiteral("Member %1").arg(++n), QString::fromLatin1(c.name), group);
            // Seated first: a cancelled guest is only seated after a question.
            if (m.seated) guest->SetSeat(seats[seat++]);
            guest->SetInvited(m.invited);
            guest->SetGuestState(m.state);
        }
        groups.append(group);
    }
    Tree()->Rebuild();
    const QImage strip = SystemPicture(QStringLiteral("groupstates.png"));
    ASSERT_EQ(strip.size(), QSize(150, 20));
    const TGroupStateImageList list(test::SourceDir() + QStringLiteral("/images/system/groupstates.png"), 30, 20);
    QList<QImage> seen;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        TQV_GuestGroup* group = groups[qsizetype(i)];
        ASSERT_EQ(group->GetStateIndex(), c.stateIndex);
        const QImage plain = RowPicture(Tree()->Tree(), GroupRow(group), QSize(50, 20));
        const QImage state = plain.copy(0, 0, 30, 20);
        if (!c.plainCells.isEmpty()) {
            EXPECT_EQ(state, Painted(QSize(30, 20), [&](QPainter& p) {
                          for (int cell : c.plainCells) p.drawImage(0, 0, strip.copy(cell * 30, 0, 30, 20));
                      }));
        }
        EXPECT_EQ(state, Painted(QSize(30, 20), [&](QPainter& p) { list.Draw(p, 0, 0, c.stateIndex); }));
        for (const QImage& other : std::as_const(seen)) EXPECT_NE(state, other);
        seen.append(state);

        group->SetEGuestAuth(c.auth);
        const QImage marked = RowPicture(Tree()->Tree(), GroupRow(group), QSize(50, 20));
        ExpectMarked(marked, plain, c.auth);
    }

    // The second guest list, a page of its own, shows them all.
    ShowMainWindow();
    Form->PageControl()->setCurrentWidget(Form->GuestWindows()->GuestTreeForm2());
    Tree2()->Tree()->expandAll();
    Tree2()->Tree()->header()->resizeSection(0, 420);
    QApplication::processEvents();
    EXPECT_TRUE(Form->grab().save(test::ArtifactDir() + QStringLiteral("/tree_pictures_group_rows.png")));
}

// A seat shows the seat picture with the seated guest's own picture on it, or, when empty and
// reserved for a role, the role's picture; and the mark of the seat's category.
TEST_F(TreePictures, SeatRowsShowTheGuestOrReservedRoleOnTheSeat) {
    TRoleConfig* config = CurrentRoleConfig();
    ASSERT_NE(config, nullptr);
    ASSERT_NE(RoleImages(), nullptr);
    const TQV_Role* role = nullptr;
    for (int i = 0; i < config->RoleList()->GetCount() && !role; ++i) {
        const TQV_Role* r = config->RoleList()->GetRole(i);
        if (r->RoleId() > 0 && r->GetImageIndex() >= 0) role = r;
    }
    ASSERT_NE(role, nullptr) << "no role with a picture";
    const int guestImage = role->GetImageIndex() == 0 ? 1 : 0;
    ASSERT_LT(guestImage, RoleImages()->PlanRoleImages()->Count());

    TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 5);
    TQV_SeatList seats;
    table->GetSeats(seats);
    ASSERT_EQ(seats.size(), 5);
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
    anna->SetImageIndex(guestImage);
    anna->SetSeat(seats[1]);
    seats[2]->SetSeatRole(role->RoleId());
    ASSERT_EQ(seats[2]->ESeatRole(), role->RoleId());
    seats[3]->SetESeatAuth(sa_userC);
    anna->SetEGuestAuth(sa_userA); // the guest's category is not the seat's
    seats[4]->SetSeatRole(role->RoleId());
    seats[4]->SetESeatAuth(sa_userB);
    Form->Hub()->NotifySeatListChange(true);
    TSeatTreeviewFrame* tree = SeatTree();
    ASSERT_EQ(tree->SeatCount(), 5);
    const TTreeNode* tableNode = tree->Model()->Root()->Children[0].get();
    const auto seatRow = [&](const TQV_Seat* seat) {
        for (const auto& child : tableNode->Children)
            if (child->Object == seat) return tree->Model()->IndexOf(child.get());
        return QModelIndex();
    };

    const QImage chair = SystemPicture(QStringLiteral("seatimg.png"));
    ASSERT_EQ(chair.size(), QSize(26, 26));
    const auto onSeat = [&](int own, int auth) {
        return Painted(QSize(26, 26), [&](QPainter& p) {
            p.drawImage(0, 0, chair);
            if (own >= 0) p.drawImage(5, 5, OwnPicture(own));
            if (auth > 0) p.drawImage(6, 6, SystemPicture(QStringLiteral("auth_overlay_%1.png").arg(auth)));
        });
    };
    const struct {
        const char* what;
        int seat;
        int own;
        int auth;
    } cases[] = {{"an empty seat", 0, -1, 0},
                 {"a seated guest", 1, guestImage, 0},
                 {"a seat reserved for a role", 2, role->GetImageIndex(), 0},
                 {"an empty seat of category C", 3, -1, 3},
                 {"a reserved seat of category B", 4, role->GetImageIndex(), 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RowPicture(tree->Tree(), seatRow(seats[c.seat]), QSize(26, 26)), onSeat(c.own, c.auth));
    }
    EXPECT_EQ(RowPicture(tree->Tree(), seatRow(seats[0]), QSize(26, 26)), chair);
    EXPECT_NE(RowPicture(tree->Tree(), seatRow(seats[1]), QSize(26, 26)), RowPicture(tree->Tree(), seatRow(seats[2]), QSize(26, 26)));

    // The guest leaves: the seat shows the seat alone again.
    anna->Unseat();
    EXPECT_EQ(RowPicture(tree->Tree(), seatRow(seats[1]), QSize(26, 26)), chair);
    anna->SetSeat(seats[1]);

    ShowMainWindow();
    Form->PageControl()->setCurrentWidget(Form->GuestWindows()->SeatTreeForm());
    QApplication::processEvents();
    EXPECT_TRUE(Form->GuestWindows()->SeatTreeForm()->grab().save(test::ArtifactDir() + QStringLiteral("/tree_pictures_seat_tree.png")));
}

// Every ticket state of the print and the mail list shows "tick_stat_<code>.png": nothing done,
// done once, done more often, marked by this user (for the first time or again) and marked by
// another user.
TEST_F(TreePictures, TicketRowsShowTheirTicketState) {
    std::unique_ptr<TQV_User> user = TQV_User::CreateUser(QStringLiteral("planner"));
    Form->Hub()->SetCurrentUser(user.get());
    TTicketing* tickets = Event()->Ticketing();
    ASSERT_NE(tickets, nullptr);
    // A ticket with its counts and marks, each mark made by `by`.
    const auto ticket = [&](TQV_Guest* guest, int printed, int mailed, std::initializer_list<TTicketingState> marks,
                            const char* by) {
        guest->TicketPrinted();
        TGuestTicketLink* link = tickets->GetTicket(guest);
        ASSERT_NE(link, nullptr);
        link->FTicketPrintCount = printed;
        link->FTicketMailCount = mailed;
        link->FStates = TTicketingStates();
        for (TTicketingState mark : marks) link->FStates.Include(mark);
        link->FAuditData.Modified_by = QString::fromLatin1(by);
    };
    const struct {
        const char* name;
        int printed, mailed;
        std::initializer_list<TTicketingState> marks;
        const char* by;
        int printCode, mailCode;
    } cases[] = {
        {"Nobody", 0, 0, {}, "planner", 0, 0},
        {"Once", 1, 1, {}, "planner", 1, 1},
        {"Twice", 2, 3, {}, "planner", 2, 2},
        {"Marked", 0, 0, {tsTicketToBePrinted, tsTicketToBeMailed}, "planner", 3, 6},
        {"Again", 1, 2, {tsTicketToBePrinted, tsTicketToBeMailed}, "planner", 4, 7},
        {"Others", 1, 0, {tsTicketToBePrinted, tsTicketToBeMailed}, "colleague", 5, 8},
    };
    QList<TQV_Guest*> guests;
    for (const auto& c : cases) {
        TQV_Guest* guest = AddGuest(QString::fromLatin1(c.name), QStringLiteral("Guest"));
        if (c.printed || c.mailed || c.marks.size()) ticket(guest, c.printed, c.mailed, c.marks, c.by);
        guests.append(guest);
    }
    TTicketSelFrame print;
    TMailTicketSelFrame mail;
    for (TTicketSelFrame* tree : {&print, static_cast<TTicketSelFrame*>(&mail)}) {
        const bool printing = tree == &print;
        tree->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tree));
        tree->resize(640, 260);
        const auto check = [&] {
            for (size_t i = 0; i < std::size(cases); ++i) {
                const auto& c = cases[i];
                const int code = printing ? c.printCode : c.mailCode;
                SCOPED_TRACE(std::string(c.name) + (printing ? " printing" : " mailing"));
                TTreeNode* node = tree->GuestNode(guests[qsizetype(i)]);
                ASSERT_NE(node, nullptr);
                ASSERT_EQ(tree->StateCode(node), code);
                const QImage row = RowPicture(tree->Tree(), tree->Model()->IndexOf(node), QSize(34, 16));
                EXPECT_EQ(row.copy(0, 0, 16, 16), SystemPicture(QStringLiteral("tick_stat_%1.png").arg(code)));
            }
        };
        check();
        QApplication::processEvents();
        EXPECT_TRUE(tree->grab().save(test::ArtifactDir() +
                                      (printing ? QStringLiteral("/tree_pictures_tickets_print.png")
                                                : QStringLiteral("/tree_pictures_tickets_mail.png"))));

        // The user hides a column through the header's menu: the list is filled anew and its
        // rows keep their ticket states and working check boxes.
        QHeaderView* header = tree->Tree()->header();
        const int columns = header->count() - header->hiddenSectionCount();
        const QPoint at(header->sectionViewportPosition(1) + 5, header->height() / 2);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &event);
        QMenu* menu = tree->ColumnMenu();
        ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
        QAction* last = nullptr;
        for (QAction* a : menu->actions())
            if (a->isVisible() && a->isEnabled() && a->isChecked()) last = a;
        ASSERT_NE(last, nullptr);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(last).center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
        ASSERT_EQ(header->count() - header->hiddenSectionCount(), columns - 1);
        check();
        TQV_Guest* nobody = guests[0];
        const QModelIndex row = tree->Model()->IndexOf(tree->GuestNode(nobody));
        QStyleOptionViewItem option;
        option.initFrom(tree->Tree());
        option.rect = tree->Tree()->visualRect(row);
        option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay |
                           QStyleOptionViewItem::HasDecoration;
        option.decorationSize = tree->Tree()->iconSize();
        const QRect box = tree->Tree()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree->Tree());
        QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, box.center());
        if (printing) {
            EXPECT_TRUE(nobody->IsSelectedForPrinting());
            EXPECT_EQ(tree->StateCode(tree->GuestNode(nobody)), 3);
            nobody->SelectForPrinting(false);
        } else {
            // Mailing needs a seat and an address: refused, the box stays clear.
            EXPECT_FALSE(nobody->IsSelectedForMailing());
            EXPECT_EQ(tree->CheckState(tree->GuestNode(nobody)), Qt::Unchecked);
        }
    }
    Form->Hub()->SetCurrentUser(nullptr);
}

// The state commands of the guest list with the guest editor holding a typed, unapplied name
// of the guest they change: Cancel keeps the edit and changes nothing; Yes applies the edit,
// then the command changes the guest, and the editor shows the guest again, read-only. A
// second command then asks nothing.
TEST_F(TreePictures, StateCommandsAskTheGuestEditorFirst) {
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
    anna->SetInvited(true);
    Tree()->Rebuild();
    ShowMainWindow();
    QWidget* viewport = Tree()->Tree()->viewport();
    const QPoint at = Tree()->Tree()->visualRect(GuestRow(anna)).center();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->Guest(), anna);
    ASSERT_TRUE(editor->FormEnabled());
    TFormField* first = editor->Frame()->GetField(QStringLiteral("FIRSTNAME"));
    auto* edit = first ? qobject_cast<QLineEdit*>(first->GetWinControl()) : nullptr;
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Annika"));
    ASSERT_TRUE(editor->Frame()->IsModified());

    Prompts.Answers = {mrCancel};
    ChooseInGuestMenu(GuestRow(anna), QStringLiteral("Cancelled"));
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("GUESTDATA_MODIFIED_APPLY"));
    EXPECT_EQ(anna->GetGuestState(), csUnconfirmed);
    EXPECT_EQ(editor->Guest(), anna);
    EXPECT_TRUE(editor->FormEnabled());
    EXPECT_TRUE(editor->Frame()->IsModified());
    EXPECT_EQ(edit->text(), QStringLiteral("Annika"));

    Prompts.Answers = {mrYes};
    ChooseInGuestMenu(GuestRow(anna), QStringLiteral("Cancelled"));
    ASSERT_EQ(Prompts.Asked.size(), 2);
    EXPECT_EQ(Prompts.Asked[1].key, QStringLiteral("GUESTDATA_MODIFIED_APPLY"));
    EXPECT_EQ(anna->GetGuestState(), csCancelled);
    EXPECT_EQ(anna->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Annika"));
    EXPECT_EQ(editor->Guest(), anna);
    EXPECT_FALSE(editor->FormEnabled());
    EXPECT_FALSE(editor->Frame()->IsModified());
    // The row shows the new state.
    EXPECT_EQ(RowPicture(Tree()->Tree(), GuestRow(anna), QSize(50, 20)).copy(7, 2, 16, 16), SystemPicture(QStringLiteral("guest_stat_3.png")));

    // Nothing left to apply: the next command asks nothing and the editor keeps the guest.
    ChooseInGuestMenu(GuestRow(anna), QStringLiteral("Withdraw Invitation"));
    EXPECT_EQ(Prompts.Asked.size(), 2);
    EXPECT_FALSE(anna->Invited());
    EXPECT_EQ(editor->Guest(), anna);
    EXPECT_EQ(anna->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Annika"));
}

} // namespace
} // namespace qv
