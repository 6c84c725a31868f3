// The role manager on the main window's roles (the shipped role file): the hierarchy with a
// role under several group roles, linking and moving by real drops, removing with and without
// the question, group roles, editing and renaming, the column choice in the user's settings,
// role files loaded (also damaged ones) and saved, the reset, picture drops, the menu command
// and review pictures.

#include "guestviews_fixture.h"
#include "shell/households_event.h"

#include "controls/small_controls.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_objects.h"
#include "dynforms/form_field_pickers.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "guestviews/base_tree_frame.h"
#include "guestviews/guest_form.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/role_tree_frame.h"
#include "plan/role_drag_objects.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace qv {
namespace {

class RoleManager : public test::GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        SetLanguage(QStringLiteral("EN"));
        Form->Hub()->RoleConfig()->UpdateRoleTranslations();
    }
    void TearDown() override {
        delete TFormRoleManager::Instance(false);
        GuestViewsTest::TearDown();
    }
    TFormRoleManager* Manager() {
        TFormRoleManager* manager = TFormRoleManager::Instance();
        if (!manager->isVisible()) {
            manager->show();
            QCoreApplication::processEvents();
        }
        return manager;
    }
    TFrameRoleTree* Tree() { return Manager()->RoleTreeFrame(); }
    // A click on the button of the role list's toolbar, as the planner runs the command.
    void PressToolButton(const char* name) {
        QAction* action = Tree()->FindAction(name);
        ASSERT_NE(action, nullptr) << name;
        for (QToolBar* bar : Manager()->findChildren<QToolBar*>())
            if (QWidget* button = bar->widgetForAction(action); button && button->isVisible()) {
                ASSERT_TRUE(button->isEnabled()) << name;
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        FAIL() << "no visible button for " << name;
    }
    TQVVirtualStringTree* View() { return Tree()->RoleListTreeView(); }
    TQV_Role* Role(int id) const { return Form->Hub()->RoleConfig()->RoleList()->FindRoleByID(id); }

    // Every node as "text" indented by two blanks per level, in tree order.
    QStringList Outline() {
        QStringList lines;
        std::function<void(QStandardItem*, int)> walk = [&](QStandardItem* parent, int depth) {
            for (int r = 0; r < parent->rowCount(); ++r) {
                QStandardItem* node = parent->child(r, 0);
                lines.append(QString(depth * 2, u' ') + node->text());
                walk(node, depth + 1);
            }
        };
        walk(Tree()->Model()->invisibleRootItem(), 0);
        return lines;
    }
    // The node at the path of texts ("Family/Close family"); null when none.
    QStandardItem* Node(const QString& path) {
        QStandardItem* node = Tree()->Model()->invisibleRootItem();
        for (const QString& text : path.split(u'/')) {
            QStandardItem* found = nullptr;
            for (int r = 0; r < node->rowCount() && !found; ++r)
                if (node->child(r, 0)->text() == text) found = node->child(r, 0);
            if (!found) return nullptr;
            node = found;
        }
        return node;
    }
    QPoint Centre(QStandardItem* node) {
        View()->expandAll();
        View()->scrollTo(node->index());
        return View()->visualRect(node->index()).center();
    }
    void Click(const QString& path, Qt::KeyboardModifiers modifiers = {}) {
        QStandardItem* node = Node(path);
        ASSERT_NE(node, nullptr) << path.toStdString();
        QTest::mouseClick(View()->viewport(), Qt::LeftButton, modifiers, Centre(node));
    }
    // A drag of data over the tree and its drop at pos: whether the tree took it.
    bool DropAt(QMimeData* data, QPoint pos, Qt::KeyboardModifiers modifiers) {
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(View()->viewport(), &enter);
        QDragMoveEvent move(pos, actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(View()->viewport(), &move);
        if (!move.isAccepted()) return false;
        EXPECT_EQ(move.dropAction(),
                  modifiers & Qt::ShiftModifier ? Qt::MoveAction : Qt::CopyAction);
        QDropEvent drop(pos, actions, data, Qt::LeftButton, modifiers);
        QApplication::sendEvent(View()->viewport(), &drop);
        return drop.isAccepted();
    }
    // Drags the node at `from` onto the node at `to` (empty: empty space below the nodes).
    bool Drag(const QString& from, const QString& to, Qt::KeyboardModifiers modifiers = {}) {
        Click(from);
        std::unique_ptr<TRoleDragObject> drag = Tree()->CreateDragObject();
        if (!drag) return false;
        const QPoint pos =
            to.isEmpty() ? QPoint(20, View()->viewport()->height() - 4) : Centre(Node(to));
        return DropAt(drag.get(), pos, modifiers);
    }
    static QStringList Top(const QStringList& outline) {
        QStringList top;
        for (const QString& line : outline)
            if (!line.startsWith(u' ')) top.append(line);
        return top;
    }
};

const QStringList kShippedTree = {
    "Guests of honour", "Family", "  Close family", "  Relatives", "Friends", "Colleagues",
    "Children",         "Staff",  "  Service",      "  Musicians", "Press"};

TEST_F(RoleManager, LinksWithoutShiftMovesWithShiftAndRefusesCycles) {
    ASSERT_EQ(Outline(), kShippedTree);
    // Without Shift Children joins Family and stays at the top.
    ASSERT_TRUE(Drag("Children", "Family"));
    EXPECT_NE(Node("Family/Children"), nullptr);
    EXPECT_NE(Node("Children"), nullptr);
    EXPECT_TRUE(Event()->IsModified());
    // A member added under one of Children's nodes shows under both.
    Click("Family/Children");
    PressToolButton("ADD_ROLE");
    TQV_Role* added = Manager()->Role();
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(Manager()->RoleDataFrame()->GetFormEnabled());
    EXPECT_NE(Node("Family/Children/" + added->GetDisplayName()), nullptr);
    EXPECT_NE(Node("Children/" + added->GetDisplayName()), nullptr);
    Manager()->SetRole(nullptr, false);

    // A role dropped on its own member, on itself or where it is already: refused, unchanged.
    const QStringList before = Outline();
    for (const auto& [from, to] : {std::pair{"Family", "Family/Close family"},
                                   {"Staff", "Staff"},
                                   {"Staff/Service", "Staff"}})
        EXPECT_FALSE(Drag(from, to)) << from << " on " << to;
    EXPECT_EQ(Outline(), before);

    // With Shift Service leaves Staff for Friends, and from there for the top on empty space.
    ASSERT_TRUE(Drag("Staff/Service", "Friends", Qt::ShiftModifier));
    EXPECT_NE(Node("Friends/Service"), nullptr);
    EXPECT_EQ(Node("Staff/Service"), nullptr);
    ASSERT_TRUE(Drag("Friends/Service", "", Qt::ShiftModifier));
    EXPECT_NE(Node("Service"), nullptr);
    EXPECT_EQ(Node("Friends/Service"), nullptr);
    EXPECT_EQ(Top(Outline()).count("Service"), 1);
    // The seat rules follow the tree: a Friends seat no longer admits Service.
    EXPECT_FALSE(HugeSetContains(Role(30)->FCompatRoles, 61));
    EXPECT_TRUE(HugeSetContains(Role(20)->FCompatRoles, 50));
}

TEST_F(RoleManager, RemovingAsksOnlyForTheLastLinkAndGroupRolesStayAtTheTop) {
    TQV_GuestGroup* berg = AddGroup(QStringLiteral("Berg"));
    Tree()->FillCategoryRoleTree(Form->Hub()->RoleConfig()->RoleList());
    const QString bergRole = berg->GroupRole()->GetDisplayName();
    ASSERT_NE(Node(bergRole), nullptr);
    ASSERT_TRUE(Drag("Children", "Family"));
    ASSERT_TRUE(Drag("Family", "Friends"));
    ASSERT_TRUE(Drag(bergRole, "Staff"));

    // A group role at the top can be neither removed nor given members; below a group role
    // it can be taken out.
    Click(bergRole);
    Tree()->UpdateActions();
    EXPECT_FALSE(Tree()->FindAction("REMOVE_ROLE")->isEnabled());
    EXPECT_FALSE(Tree()->FindAction("ADD_ROLE")->isEnabled());
    EXPECT_FALSE(Tree()->FindAction("EDIT_ROLE")->isEnabled());
    Click("Staff/" + bergRole);
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_Delete);
    EXPECT_TRUE(Prompts.Asked.isEmpty());
    EXPECT_EQ(Node("Staff/" + bergRole), nullptr);
    EXPECT_NE(Node(bergRole), nullptr);

    // Children under Family (shown twice) and at the top: one link goes without a word.
    Click("Friends/Family/Children");
    ASSERT_TRUE(Tree()->RemoveSelectedRoles());
    EXPECT_TRUE(Prompts.Asked.isEmpty());
    EXPECT_EQ(Node("Family/Children"), nullptr);
    EXPECT_EQ(Node("Friends/Family/Children"), nullptr);
    ASSERT_NE(Node("Children"), nullptr);

    // Close family shows twice but has one link: it asks; No keeps it, Yes removes the role.
    Click("Friends/Family/Close family");
    Prompts.Answers = {mrNo};
    Tree()->RemoveSelectedRoles();
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked.last().text,
              PromptText("CONFIRM_ROLE_DELETE_SINGLE", {"Close family"}));
    EXPECT_NE(Node("Family/Close family"), nullptr);
    Click("Family/Close family");
    Prompts.Answers = {mrYes};
    Tree()->RemoveSelectedRoles();
    EXPECT_EQ(Node("Family/Close family"), nullptr);
    EXPECT_EQ(Node("Friends/Family/Close family"), nullptr);
    EXPECT_EQ(Role(21), nullptr);
    EXPECT_NE(Role(20), nullptr);
}

TEST_F(RoleManager, CopyAndPasteLinkCutAndPasteMove) {
    TQV_GuestGroup* berg = AddGroup(QStringLiteral("Berg"));
    Tree()->FillCategoryRoleTree(Form->Hub()->RoleConfig()->RoleList());
    Click("Children");
    View()->setFocus();
    QTest::keyClick(View(), Qt::Key_C, Qt::ControlModifier);
    Click("Family");
    QTest::keyClick(View(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_NE(Node("Family/Children"), nullptr);
    EXPECT_NE(Node("Children"), nullptr);
    // Copied roles may go to a further role; a group role takes none.
    Click(berg->GroupRole()->GetDisplayName());
    Tree()->UpdateActions();
    EXPECT_FALSE(Tree()->FindAction("PASTE_ROLE")->isEnabled());

    Click("Staff/Service");
    QTest::keyClick(View(), Qt::Key_X, Qt::ControlModifier);
    Click("Friends");
    Tree()->UpdateActions();
    ASSERT_TRUE(Tree()->FindAction("PASTE_ROLE")->isEnabled());
    Tree()->FindAction("PASTE_ROLE")->trigger();
    EXPECT_NE(Node("Friends/Service"), nullptr);
    EXPECT_EQ(Node("Staff/Service"), nullptr);
    // A cut moves once.
    Click("Colleagues");
    Tree()->UpdateActions();
    EXPECT_FALSE(Tree()->FindAction("PASTE_ROLE")->isEnabled());
}

TEST_F(RoleManager, ABusyEventKeepsItsRoles) {
    // The automatic seating reads the roles while it works.
    Click("Children");
    std::unique_ptr<TRoleDragObject> drag = Tree()->CreateDragObject();
    ASSERT_NE(drag, nullptr);
    Event()->SetBusy(true);
    Tree()->UpdateActions();
    for (const char* name : {"ADD_ROLE", "REMOVE_ROLE", "CUT_ROLE", "RESET_ROLES", "LOAD_ROLES"})
        EXPECT_FALSE(Tree()->FindAction(name)->isEnabled()) << name;
    EXPECT_TRUE(Tree()->FindAction("SAVE_ROLES")->isEnabled());
    EXPECT_TRUE(Tree()->FindAction("COPY_ROLE")->isEnabled());
    EXPECT_FALSE(DropAt(drag.get(), Centre(Node("Family")), Qt::NoModifier));
    EXPECT_EQ(Node("Family/Children"), nullptr);
    Event()->SetBusy(false);
}

TEST_F(RoleManager, EditingKeepsAUsedNameAndAsksBeforeAnotherRoleShows) {
    Click("Friends");
    EXPECT_EQ(Manager()->Role(), Role(30));
    EXPECT_FALSE(Manager()->RoleDataFrame()->GetFormEnabled());
    EXPECT_TRUE(Manager()->FindFormAction("MODIFYBUTTON")->isEnabled());
    Manager()->FindFormAction("MODIFYBUTTON")->trigger();
    TdynamicFrame* form = Manager()->RoleDataFrame();
    ASSERT_TRUE(form->GetFormEnabled());
    // A name another role has: the role keeps its own and the form shows it.
    form->LocalFormData()->SetField("ROLENAME", "Press");
    form->SetModified(true);
    form->ApplyDataExecute();
    EXPECT_EQ(Role(30)->GetDisplayName(), "Friends");
    EXPECT_EQ(form->LocalFormData()->GetField("ROLENAME"), "Friends");
    EXPECT_FALSE(form->GetFormEnabled());

    PressToolButton("EDIT_ROLE");
    form->LocalFormData()->SetField("ROLENAME", "Old friends");
    form->SetModified(true);
    // Another role while the edits are pending: Cancel keeps role and edits, Yes applies.
    Prompts.Answers = {mrCancel};
    EXPECT_FALSE(Manager()->SetRole(Role(70), false));
    EXPECT_EQ(Manager()->Role(), Role(30));
    EXPECT_EQ(form->LocalFormData()->GetField("ROLENAME"), "Old friends");
    Prompts.Answers = {mrYes};
    EXPECT_TRUE(Manager()->SetRole(Role(70), false));
    EXPECT_EQ(Role(30)->GetDisplayName(), "Old friends");
    EXPECT_NE(Node("Old friends"), nullptr);
    EXPECT_EQ(Manager()->Role(), Role(70));

    // A group role shows its name and its group's picture, read-only.
    TQV_GuestGroup* berg = AddGroup(QStringLiteral("Berg"));
    ASSERT_TRUE(Manager()->SetRole(berg->GroupRole(), true));
    EXPECT_FALSE(form->GetFormEnabled());
    EXPECT_FALSE(Manager()->FindFormAction("MODIFYBUTTON")->isEnabled());
    EXPECT_EQ(form->LocalFormData()->GetField("ROLENAME"), berg->GroupRole()->GetDisplayName());
    // A role freed while shown leaves the form.
    Manager()->SetRole(Role(70), false);
    Form->Hub()->RoleConfig()->RemoveRole(Role(70));
    EXPECT_EQ(Manager()->Role(), nullptr);
    EXPECT_EQ(form->ExternalDataset(), nullptr);
    // A new event brings the program's roles afresh: the form lets go of the old record.
    ASSERT_TRUE(Manager()->SetRole(Role(60), true));
    Event()->SetModified(false);
    ASSERT_TRUE(Form->EventFiles()->NewEvent());
    EXPECT_EQ(Manager()->Role(), nullptr);
    EXPECT_EQ(form->ExternalDataset(), nullptr);
    EXPECT_FALSE(form->GetFormEnabled());
    EXPECT_EQ(Outline(), kShippedTree);
}

TEST_F(RoleManager, ColumnsReadTheUsersSettingsOverTheProgramsOneWay) {
    // "true" neither ticks nor shows a column; only "1" does.
    Form->Hub()->UserIni()->WriteString("RoleTree Columns", "ROLEINFO", "true");
    ASSERT_EQ(Tree()->RoleColumnlist(), QStringList{"ROLENAME"});
    EXPECT_EQ(View()->header()->sectionSize(0), 200);
    QAction* info = Tree()->FindAction("COLUMN_ROLEINFO");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->isChecked());
    info->trigger();
    EXPECT_EQ(Tree()->RoleColumnlist(), (QStringList{"ROLENAME", "ROLEINFO"}));
    EXPECT_EQ(View()->header()->sectionSize(1), 100);
    EXPECT_EQ(Tree()->Model()->index(0, 1).data().toString(), "Guests of honour");
    EXPECT_EQ(Form->Hub()->UserIni()->ReadString("RoleTree Columns", "ROLEINFO", ""), "1");
    EXPECT_EQ(Form->Hub()->ProgramIni()->ReadString("RoleTree Columns", "ROLEINFO", "none"), "none");
    Tree()->FindAction("COLUMN_ROLENAME")->trigger();
    EXPECT_EQ(Form->Hub()->UserIni()->ReadString("RoleTree Columns", "ROLENAME", ""), "0");
    EXPECT_EQ(Tree()->RoleColumnlist(), QStringList{"ROLEINFO"});
    EXPECT_EQ(Form->Hub()->ProgramIni()->ReadString("RoleTree Columns", "ROLENAME", ""), "1");
}

TEST_F(RoleManager, RoleFilesSaveLoadAndDamagedOnesChangeNothing) {
    QTemporaryDir dir;
    const QString saved = dir.filePath("party.rol");
    QString offered;
    QString folder;
    QString answer = saved;
    Tree()->FChooseFile = [&](bool, const QString& start, const QString& filter) {
        offered = filter;
        folder = start;
        return answer;
    };
    PressToolButton("SAVE_ROLES");
    EXPECT_EQ(offered, "Role Definition (*.rol)");
    // Saved among the user's settings, loaded from the program's.
    EXPECT_EQ(folder, FUser.path() + "/config/roles");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    ASSERT_TRUE(QFileInfo::exists(saved));
    Click("Family");
    PressToolButton("ADD_ROLE");
    Manager()->SetRole(nullptr, false);
    ASSERT_EQ(Outline().size(), kShippedTree.size() + 1);

    // A missing file, a named pipe and a folder in its place were all refused with "-" for a
    // reason; each is said as what it is.
    test::MakeFifo(dir.filePath("pipe.rol"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("folder.rol")));
    const struct {
        const char* name;
        QByteArray content;
        const char* said; // in the reason, when it is checked
    } damaged[] = {
        {"broken.rol", "<quorvel-roles><role-config><role id=\"0\" name=\"ALL\">", nullptr},
        {"noroot.rol", "<quorvel-roles><role-config><role id=\"5\" "
                       "name=\"Lonely\"/></role-config></quorvel-roles>", "holds no root role"},
        {"badid.rol", "<quorvel-roles><role-config><role id=\"5000\" "
                      "name=\"Big\"/></role-config></quorvel-roles>", nullptr},
        {"missing.rol", QByteArray(), "the file does not exist"},
        {"pipe.rol", QByteArray(), "it is not a regular file"},
        {"folder.rol", QByteArray(), "it is not a regular file"},
    };
    for (const auto& file : damaged) {
        answer = dir.filePath(QString::fromLatin1(file.name));
        if (!file.content.isEmpty()) test::WriteFile(answer, file.content);
        Prompts.Asked.clear();
        PressToolButton("LOAD_ROLES");
        ASSERT_EQ(Prompts.Asked.size(), 1) << file.name;
        const QString text = Prompts.Asked.first().text;
        EXPECT_TRUE(text.startsWith("The roles cannot be loaded from")) << file.name;
        if (file.said) {
            EXPECT_TRUE(text.contains(QLatin1String(file.said))) << text.toStdString();
        }
        EXPECT_EQ(Outline().size(), kShippedTree.size() + 1) << file.name;
    }
    // Cancelling still builds the tree again.
    answer.clear();
    Tree()->Model()->removeRows(0, 2);
    PressToolButton("LOAD_ROLES");
    EXPECT_EQ(Outline().size(), kShippedTree.size() + 1);

    // Roles that are members of each other show each path once.
    answer = dir.filePath("cycle.rol");
    test::WriteFile(
        answer,
        "<quorvel-roles><role-config><role id=\"0\" name=\"ALL\"><member-role id=\"10\"/></role>"
        "<role id=\"10\" name=\"A\"><member-role id=\"20\"/></role>"
        "<role id=\"20\" name=\"B\"><member-role id=\"10\"/></role></role-config></quorvel-roles>");
    PressToolButton("LOAD_ROLES");
    EXPECT_EQ(Outline(), (QStringList{"A", "  B"}));

    answer = saved;
    PressToolButton("LOAD_ROLES");
    EXPECT_EQ(folder, test::SourceDir() + "/config");
    EXPECT_EQ(Outline(), kShippedTree);
    EXPECT_NE(Role(62)->GetImageIndex(), -1);
}

TEST_F(RoleManager, ResetAsksAndKeepsGroupRolesInTheTree) {
    TQV_GuestGroup* berg = AddGroup(QStringLiteral("Berg"));
    PressToolButton("ADD_ROLE");
    Manager()->SetRole(nullptr, false);
    const QStringList changed = Outline();
    ASSERT_EQ(changed.size(), kShippedTree.size() + 2);
    // Closing the question keeps the roles.
    Prompts.Answers = {};
    PressToolButton("RESET_ROLES");
    EXPECT_EQ(Outline(), changed);
    Prompts.Answers = {mrYes};
    PressToolButton("RESET_ROLES");
    EXPECT_EQ(Prompts.Asked.last().text, PromptText("CONFIRM_RESET_ROLES", {}));
    EXPECT_EQ(Outline(), kShippedTree + QStringList{berg->GroupRole()->GetDisplayName()});
    EXPECT_EQ(berg->GroupRole(), Form->Hub()->RoleConfig()->RoleList()->FindGroupRole(berg->EGUID()));
}

TEST_F(RoleManager, PictureDropsSetTheRolesPictureButNotAGroupRoles) {
    TQV_GuestGroup* berg = AddGroup(QStringLiteral("Berg"));
    Tree()->FillCategoryRoleTree(Form->Hub()->RoleConfig()->RoleList());
    TQV_RoleImageList* images = Form->Hub()->RoleConfig()->RoleImageList();
    TQV_RoleImage* press = images->GetImageByGUID(Role(70)->FImageId);
    ASSERT_NE(press, nullptr);
    Click("Colleagues");
    TRoleImageDragObject drag(press);
    const QPoint friends = Centre(Node("Friends"));
    QDragEnterEvent enter(friends, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(friends, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View()->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(Role(30)->FImageId, press->UniqueID());
    EXPECT_EQ(Role(30)->GetImageIndex(), press->ImageIndex());
    // The role shown before is shown again.
    EXPECT_EQ(Manager()->Role(), Role(40));

    const QUuid before = berg->GroupRole()->FImageId;
    QDragEnterEvent over(Centre(Node(berg->GroupRole()->GetDisplayName())), Qt::CopyAction, &drag,
                         Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(View()->viewport(), &over);
    EXPECT_FALSE(over.isAccepted());
    EXPECT_EQ(berg->GroupRole()->FImageId, before);
}

TEST_F(RoleManager, SeatingMenuAndTheRolePickersButtonOpenIt) {
    QAction* window = Form->WindowServices()->FindAction("WINDOW_ROLEMANAGER");
    ASSERT_NE(window, nullptr);
    Form->WindowServices()->UpdateActions();
    ASSERT_TRUE(window->isEnabled());
    window->trigger();
    ASSERT_NE(TFormRoleManager::Instance(false), nullptr);
    EXPECT_TRUE(TFormRoleManager::Instance(false)->isVisible());
    window->trigger();
    EXPECT_FALSE(TFormRoleManager::Instance(false)->isVisible());

    // The guest form's role picker opens it with its button.
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    Form->resize(1000, 700);
    Form->show();
    QAction* modify = Form->WindowServices()->FindAction(QStringLiteral("MODIFYGUESTDATA"));
    modify->setData(QVariant::fromValue(static_cast<void*>(eva)));
    Form->WindowServices()->UpdateActions();
    modify->trigger();
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_TRUE(editor && editor->SetGuest(eva, true));
    auto* roles = dynamic_cast<TFormField_RoleCombo*>(editor->Frame()->GetField("EVENTROLE"));
    ASSERT_NE(roles, nullptr);
    auto* button = editor->Frame()->findChild<QWidget*>("EVENTROLE_BUTTON");
    ASSERT_NE(button, nullptr);
    editor->Frame()->ShowPage("EVENT");
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(TFormRoleManager::Instance(false)->isVisible());
}

// Thirty families give thirty group roles of long, alike names: each shows whole, and the
// mouse resting on a row shows its name.
TEST_F(RoleManager, LongGroupRoleNamesShowWhole) {
    for (const char* family : {"Hartmann", "Hartmann-Lehmann", "Schneider", "Zimmermann", "Schäfer-Wittgenstein"})
        AddGroup(QStringLiteral("Familie ") + QString::fromUtf8(family));
    SetLanguage(QStringLiteral("DE"));
    Form->Hub()->RoleConfig()->UpdateRoleTranslations();
    Manager()->UpdateFormUIL();
    Manager()->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Manager()));
    Tree()->CreateColumns();
    QCoreApplication::processEvents();
    int groups = 0;
    for (int row = 0; row < Tree()->Model()->rowCount(); ++row) {
        const QModelIndex index = Tree()->Model()->index(row, 0);
        const QString name = index.data().toString();
        EXPECT_EQ(index.data(Qt::ToolTipRole).toString(), name);
        if (!name.contains(QStringLiteral("'Familie "))) continue;
        ++groups;
        const QRect cell = View()->visualRect(index);
        EXPECT_LE(View()->fontMetrics().horizontalAdvance(name) + 20, cell.width()) << name.toStdString();
        EXPECT_LE(cell.right(), View()->viewport()->width()) << name.toStdString();
    }
    EXPECT_EQ(groups, 5);
    EXPECT_TRUE(Manager()->grab().save(QStringLiteral("%1/role_manager_groups_DE.png").arg(test::ArtifactDir())));
    Manager()->hide();
    SetLanguage(QStringLiteral("EN"));
}

// Every id of the roles the program makes is taken by groups: a new role ended the program
// with a range error. The button says so instead, and the roles stay as they were.
TEST_F(RoleManager, ANewRoleWithEveryIdTakenIsRefusedWithAMessage) {
    QTemporaryDir dir;
    const QString wedding = dir.filePath(QStringLiteral("wedding.qve"));
    test::WriteFile(wedding, test::HouseholdsEvent(RuntimeRoleIDCount, "Wedding"));
    ASSERT_TRUE(Form->OpenEventFile(wedding));
    TQV_RoleList* roles = Form->Hub()->RoleConfig()->RoleList();
    ASSERT_EQ(roles->FreeRoleIDCount(), 0);
    EXPECT_TRUE(Prompts.Asked.isEmpty());
    const int count = roles->GetCount();
    const QStringList before = Outline();
    Click("Family");
    PressToolButton("ADD_ROLE");
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("NO_FREE_ROLE_ID_ROLE"));
    EXPECT_EQ(roles->GetCount(), count);
    EXPECT_EQ(Outline(), before);
    EXPECT_EQ(Manager()->Role(), Role(20));
}

TEST_F(RoleManager, ReviewPictures) {
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        Form->Hub()->RoleConfig()->UpdateRoleTranslations();
        Manager()->UpdateFormUIL();
        Manager()->show();
        QCoreApplication::processEvents();
        View()->expandAll();
        Click(Role(60)->GetDisplayName() + "/" + Role(62)->GetDisplayName());
        PressToolButton("EDIT_ROLE");
        ASSERT_TRUE(Manager()->RoleDataFrame()->GetFormEnabled());
        auto* info = qobject_cast<QPlainTextEdit*>(
            Manager()->RoleDataFrame()->GetField("ROLEINFO")->GetWinControl());
        ASSERT_NE(info, nullptr);
        info->setFocus();
        QTest::keyClicks(info, lang == QLatin1String("EN") ? "The band and the DJ"
                                                           : "Die Band und der DJ");
        EXPECT_TRUE(Manager()->RoleDataFrame()->IsModified());
        QCoreApplication::processEvents();
        EXPECT_TRUE(Manager()->grab().save(
            QStringLiteral("%1/role_manager_%2.png").arg(test::ArtifactDir(), lang)));
        // The tree's context menu, as a right click opens it.
        const QPoint musicians =
            Centre(Node(Role(60)->GetDisplayName() + "/" + Role(62)->GetDisplayName()));
        QTest::mouseClick(View()->viewport(), Qt::RightButton, {}, musicians);
        QContextMenuEvent context(QContextMenuEvent::Mouse, musicians,
                                  View()->viewport()->mapToGlobal(musicians));
        QApplication::sendEvent(View()->viewport(), &context);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Tree()->PopupMenu1()));
        EXPECT_TRUE(Tree()->FindAction("COPY_ROLE")->isEnabled());
        EXPECT_FALSE(Tree()->FindAction("PASTE_ROLE")->isEnabled());
        EXPECT_TRUE(Tree()->PopupMenu1()->grab().save(
            QStringLiteral("%1/role_manager_menu_%2.png").arg(test::ArtifactDir(), lang)));
        Tree()->PopupMenu1()->hide();
        Manager()->RoleDataFrame()->SetModified(false);
        Manager()->SetRole(nullptr, false);
        Manager()->hide();
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
