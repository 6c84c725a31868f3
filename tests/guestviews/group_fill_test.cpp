// Filling a guest group as a planner does: a group made with Guests ▸ New Group shows in both
// guest lists at once, also while a filter is chosen; guests selected together are dropped
// onto its node in one step; a drop the user may not make changes nothing.

#include "guestviews_fixture.h"

#include "common/test_support.h"
#include "dialogs/dynamic_prompt.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "guestviews/tree_model.h"
#include "eventdata/user_data.h"
#include "plan/guest_drag_object.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

class GroupFill : public test::GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        Form->resize(1400, 860);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->resizeDocks({Form->GuestWindows()->GuestTreeForm()}, {440}, Qt::Horizontal);
        QApplication::processEvents();
    }

    // The entry of the menu bar at the visible path (menu captions without their "&"); fails
    // the test when a menu on the way or the entry is missing or disabled.
    QAction* MenuEntry(const QStringList& path) {
        Form->WindowServices()->UpdateActions();
        QList<QAction*> actions = Form->menuBar()->actions();
        QAction* found = nullptr;
        for (const QString& caption : path) {
            found = nullptr;
            for (QAction* a : actions)
                if (QString(a->text()).remove(u'&') == caption) found = a;
            if (!found) {
                ADD_FAILURE() << "no entry " << caption.toStdString() << " in " << path.join(u'>').toStdString();
                return nullptr;
            }
            if (!found->isVisible() || !found->isEnabled()) {
                ADD_FAILURE() << caption.toStdString() << " is not enabled";
                return nullptr;
            }
            if (found->menu()) {
                emit found->menu()->aboutToShow();
                actions = found->menu()->actions();
            }
        }
        return found;
    }

    // Clicks the menu entry at the path and lets act work in the dialog it opens.
    void ClickMenuWithDialog(const QStringList& path, const std::function<void(TDynamicPromptForm*)>& act) {
        QAction* entry = MenuEntry(path);
        ASSERT_NE(entry, nullptr);
        QMenu* menu = nullptr;
        for (QObject* o : entry->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o); m && m->parentWidget() != nullptr) menu = m;
        ASSERT_NE(menu, nullptr);
        menu->popup(QPoint(10, 10));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        bool acted = false;
        std::function<void()> poll = [&] {
            auto* dialog = qobject_cast<TDynamicPromptForm*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                QTimer::singleShot(0, poll);
                return;
            }
            acted = true;
            act(dialog);
            if (dialog->isVisible()) dialog->reject();
        };
        QTimer::singleShot(0, poll);
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        EXPECT_TRUE(acted);
    }

    static void Retype(TDynamicPromptForm* dialog, const char* fid, const QString& text) {
        TFormField* field = dialog->Frame()->GetField(QString::fromLatin1(fid));
        auto* edit = field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
        ASSERT_NE(edit, nullptr) << fid;
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    static void Click(TDynamicPromptForm* dialog, const char* button) {
        TFormField* field = dialog->Frame()->GetField(QString::fromLatin1(button));
        auto* b = field ? qobject_cast<QAbstractButton*>(field->GetWinControl()) : nullptr;
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    void ChooseInContextMenu(TGuestTreeviewFrame* tree, const QModelIndex& index, const QString& text) {
        GuestViewsTest::ChooseInContextMenu(tree, index, text, Qt::RightButton);
    }

    QModelIndex IndexOf(TGuestTreeviewFrame* tree, const TQV_Guest* guest) const {
        return tree->Model()->IndexOf(tree->GuestNode(guest));
    }
    QModelIndex IndexOf(TGuestTreeviewFrame* tree, const TQV_GuestGroup* group) const {
        return tree->Model()->IndexOf(tree->Model()->FindNode(TTreeNodeKind::Group, group->EGUID()));
    }
    QPoint RowCentre(TGuestTreeviewFrame* tree, const QModelIndex& index) const {
        return tree->Tree()->visualRect(index).center();
    }
    TQV_GuestGroup* GroupNamed(const QString& name) const {
        return Event()->GroupList()->FindGroupByName(name);
    }
    // The members of the group's node in the tree, by name.
    static QStringList MemberRows(TGuestTreeviewFrame* tree, const QModelIndex& group) {
        QStringList rows;
        for (int r = 0; r < tree->Model()->rowCount(group); ++r)
            rows.append(tree->Model()->index(r, 0, group).data().toString());
        return rows;
    }

    // A drag over and a drop at the group's row, as the platform's drag delivers them to the
    // tree; returns whether the tree accepted the drag over the row.
    bool DragAndDrop(TGuestTreeviewFrame* tree, const QMimeData* data, const QModelIndex& target) {
        QWidget* viewport = tree->Tree()->viewport();
        const QPoint at = RowCentre(tree, target);
        QDragEnterEvent enter(at, kGuestDragActions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, kGuestDragActions, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        const bool accepted = move.isAccepted();
        if (accepted) {
            QDropEvent drop(QPointF(at), kGuestDragActions, data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
        }
        return accepted;
    }
    void Save(QWidget* w, const char* name) {
        QDir().mkpath(test::ArtifactDir());
        EXPECT_TRUE(w->grab().save(QDir(test::ArtifactDir()).filePath(QString::fromLatin1(name)))) << name;
    }
};

// Made from the menu bar or from the list's own context menu, with or without a filter chosen
// in the list: the new group, still without members, is in both guest lists at once.
TEST_F(GroupFill, ANewEmptyGroupShowsInBothGuestListsAtOnce) {
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Lind"));
    TQV_Guest* ben = AddGuest(QStringLiteral("Ben"), QStringLiteral("Lind"));
    anna->SetGuestState(csConfirmed);
    Tree()->Rebuild();
    Tree2()->Rebuild();
    struct Case {
        const char* name;
        bool fromContextMenu;
        const char* filter; // visible text of the filter entry in the list's context menu
        bool benHidden;     // Ben is not confirmed
    };
    const Case cases[] = {{"Family of the bride", false, nullptr, false},
                          {"Family of the groom", true, nullptr, false},
                          {"Colleagues", false, "All guests", false},
                          {"Neighbours", true, "Confirmed guests", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        if (c.filter) ChooseInContextMenu(Tree(), IndexOf(Tree(), anna), QString::fromLatin1(c.filter));
        const auto fill = [&](TDynamicPromptForm* d) {
            Retype(d, "GROUPNAME", name);
            Click(d, "OK_BUTTON");
            EXPECT_FALSE(d->isVisible());
        };
        if (c.fromContextMenu) {
            bool acted = false;
            std::function<void()> poll = [&] {
                auto* dialog = qobject_cast<TDynamicPromptForm*>(QApplication::activeModalWidget());
                if (!dialog || !dialog->isVisible()) {
                    QTimer::singleShot(0, poll);
                    return;
                }
                acted = true;
                fill(dialog);
                if (dialog->isVisible()) dialog->reject();
            };
            QTimer::singleShot(0, poll);
            ChooseInContextMenu(Tree(), IndexOf(Tree(), anna), QStringLiteral("New Group..."));
            EXPECT_TRUE(acted);
        } else {
            ClickMenuWithDialog({QStringLiteral("Guests"), QStringLiteral("New Group...")}, fill);
        }
        TQV_GuestGroup* group = GroupNamed(name);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->GuestCount(), 0);
        const QString row = QStringLiteral("Group '%1' (0 Members)").arg(name);
        for (TGuestTreeviewFrame* tree : {Tree(), Tree2()}) {
            const QModelIndex index = IndexOf(tree, group);
            ASSERT_TRUE(index.isValid());
            EXPECT_EQ(index.data().toString(), row);
            EXPECT_FALSE(tree->Tree()->isRowHidden(index.row(), index.parent()));
        }
        // The filter still hides the guests it does not take.
        EXPECT_EQ(Tree()->Tree()->isRowHidden(IndexOf(Tree(), ben).row(), {}), c.benHidden);
    }
    Save(Tree(), "group_fill_new_empty_group.png");
}

// Guests selected together with the mouse stay selected when the press starts the drag on one
// of them, and one drop onto the group's node makes them all members: group, both lists and
// the modified flag follow. A press and release without a drag selects that guest alone.
TEST_F(GroupFill, GuestsSelectedTogetherJoinAGroupWithOneDrop) {
    TQV_GuestGroup* family = AddGroup(QStringLiteral("Family of the bride"));
    QList<TQV_Guest*> guests;
    for (const char* first : {"Anna", "Ben", "Cora", "Dirk", "Eva", "Finn"})
        guests.append(AddGuest(QString::fromLatin1(first), QStringLiteral("Berg")));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    Tree2()->Rebuild();
    Save(tree, "group_fill_before_drop.png");
    Form->Hub()->SetEModified(false);
    QWidget* viewport = tree->Tree()->viewport();

    // Ben to Eva: a click and a Shift+click.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, RowCentre(tree, IndexOf(tree, guests[1])));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, RowCentre(tree, IndexOf(tree, guests[4])));
    ASSERT_EQ(tree->SelectedGuests(), guests.mid(1, 4));

    // The press that starts the drag, on Cora: the four stay selected and go into the drag.
    QTest::mousePress(viewport, Qt::LeftButton, {}, RowCentre(tree, IndexOf(tree, guests[2])));
    EXPECT_EQ(tree->SelectedGuests(), guests.mid(1, 4));
    std::unique_ptr<TGuestDragObject> drag = tree->MakeDragObject();
    ASSERT_NE(drag, nullptr);
    EXPECT_EQ(drag->Guests(), guests.mid(1, 4));
    EXPECT_FALSE(Form->Hub()->EModified());

    ASSERT_TRUE(DragAndDrop(tree, drag.get(), IndexOf(tree, family)));
    EXPECT_EQ(family->GuestCount(), 4);
    for (int i = 0; i < guests.size(); ++i)
        EXPECT_EQ(guests[i]->Group(), i >= 1 && i <= 4 ? family : nullptr) << i;
    EXPECT_TRUE(Form->Hub()->EModified());
    const QStringList members{QStringLiteral("Ben Berg"), QStringLiteral("Cora Berg"), QStringLiteral("Dirk Berg"),
                              QStringLiteral("Eva Berg")};
    for (TGuestTreeviewFrame* list : {tree, Tree2()}) {
        const QModelIndex group = IndexOf(list, family);
        EXPECT_EQ(group.data().toString(), QStringLiteral("Group 'Family of the bride' (4 Members)"));
        EXPECT_EQ(MemberRows(list, group), members);
    }
    Save(tree, "group_fill_after_drop.png");

    // Without a drag, a press on one of several selected guests selects it alone at the release.
    tree->SelectGuest(guests[0], false, true);
    tree->SelectGuest(guests[5], false, false);
    const QPoint finn = RowCentre(tree, IndexOf(tree, guests[5]));
    QTest::mousePress(viewport, Qt::LeftButton, {}, finn);
    EXPECT_EQ(tree->SelectedGuests().size(), 2);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, finn);
    EXPECT_EQ(tree->SelectedGuests(), QList<TQV_Guest*>{guests[5]});
}

// A drop the user may not make moves nobody: a user without the right to change guests, a
// guest of a seat category the user holds no right for, and a drag that carries no guests.
TEST_F(GroupFill, ARefusedDropChangesNothing) {
    TQV_GuestGroup* family = AddGroup(QStringLiteral("Family of the bride"));
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
    TQV_Guest* ben = AddGuest(QStringLiteral("Ben"), QStringLiteral("Berg"));
    ben->SetEGuestAuth(sa_userB);
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    std::unique_ptr<TQV_User> user = TQV_User::CreateUser(QStringLiteral("planner"));
    user->UserData()->SetFieldAsBoolean(QStringLiteral("Auth_seat_all"), true);
    user->UserData()->SetFieldAsBoolean(QStringLiteral("Auth_seat_a"), true);
    struct Case {
        const char* what;
        bool mayModifyGuests;
        QList<TQV_Guest*> dragged; // empty: a drag of text
    };
    const Case cases[] = {{"no right to change guests", false, {anna}},
                          {"a guest of category B among them", true, {anna, ben}},
                          {"text, not guests", true, {}}};
    Form->Hub()->SetCurrentUser(user.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user->UserData()->SetFieldAsBoolean(QStringLiteral("Auth_guest_modify"), c.mayModifyGuests);
        std::unique_ptr<QMimeData> data;
        if (c.dragged.isEmpty()) {
            data = std::make_unique<QMimeData>();
            data->setText(QStringLiteral("Anna Berg"));
        } else {
            auto guests = TGuestDragObject::CreateEmpty();
            for (TQV_Guest* g : c.dragged) guests->AddGuest(g);
            data = std::move(guests);
        }
        Form->Hub()->SetEModified(false);
        EXPECT_FALSE(DragAndDrop(tree, data.get(), IndexOf(tree, family)));
        // Dropped all the same (the platform may deliver a drop without asking first).
        QDropEvent drop(QPointF(RowCentre(tree, IndexOf(tree, family))), kGuestDragActions, data.get(),
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tree->Tree()->viewport(), &drop);
        EXPECT_EQ(family->GuestCount(), 0);
        EXPECT_EQ(anna->Group(), nullptr);
        EXPECT_EQ(ben->Group(), nullptr);
        EXPECT_FALSE(Form->Hub()->EModified());
        EXPECT_EQ(IndexOf(tree, family).data().toString(), QStringLiteral("Group 'Family of the bride' (0 Members)"));
    }
    // The same drop with the rights moves both.
    user->UserData()->SetFieldAsBoolean(QStringLiteral("Auth_seat_b"), true);
    user->UserData()->SetFieldAsBoolean(QStringLiteral("Auth_guest_modify"), true);
    auto both = TGuestDragObject::CreateEmpty();
    both->AddGuest(anna);
    both->AddGuest(ben);
    EXPECT_TRUE(DragAndDrop(tree, both.get(), IndexOf(tree, family)));
    EXPECT_EQ(family->GuestCount(), 2);
    Form->Hub()->SetCurrentUser(nullptr);
}

// The guest editor with an unapplied edit of a dragged guest is asked first: Cancel keeps the
// edit and moves nobody; No drops the edit, moves the guests and shows the guest again,
// read-only.
TEST_F(GroupFill, ADropAsksTheGuestEditorToLetGoOfItsGuest) {
    TQV_GuestGroup* family = AddGroup(QStringLiteral("Family of the bride"));
    TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
    TQV_Guest* ben = AddGuest(QStringLiteral("Ben"), QStringLiteral("Berg"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    QWidget* viewport = tree->Tree()->viewport();
    // A double-click opens Anna in the editor; a name is typed and not applied.
    const QPoint at = RowCentre(tree, IndexOf(tree, anna));
    QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->Guest(), anna);
    TFormField* first = editor->Frame()->GetField(QStringLiteral("FIRSTNAME"));
    auto* edit = first ? qobject_cast<QLineEdit*>(first->GetWinControl()) : nullptr;
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("Annika"));
    ASSERT_TRUE(editor->Frame()->IsModified());

    auto drag = TGuestDragObject::CreateEmpty();
    drag->AddGuest(anna);
    drag->AddGuest(ben);
    Prompts.Answers = {mrCancel};
    ASSERT_TRUE(DragAndDrop(tree, drag.get(), IndexOf(tree, family)));
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("GUESTDATA_MODIFIED_APPLY"));
    EXPECT_EQ(family->GuestCount(), 0);
    EXPECT_EQ(editor->Guest(), anna);
    EXPECT_TRUE(editor->Frame()->IsModified());

    Prompts.Answers = {mrNo};
    ASSERT_TRUE(DragAndDrop(tree, drag.get(), IndexOf(tree, family)));
    EXPECT_EQ(family->GuestCount(), 2);
    EXPECT_EQ(anna->Group(), family);
    EXPECT_EQ(anna->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Anna"));
    EXPECT_EQ(editor->Guest(), anna);
    EXPECT_FALSE(editor->FormEnabled());
}

} // namespace
} // namespace qv
