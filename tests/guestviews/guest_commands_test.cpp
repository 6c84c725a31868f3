// The main window's guest, group, seat and role commands: the group dialog (numbers given back
// on Cancel, one server creation after the defaulting, member guests, the name check), the
// quick new guest, the editor's change notice, the modal guest editor, and the seat and role
// commands of a room view's context menu with their review pictures.

#include "guestviews_fixture.h"

#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "dialogs/dynamic_prompt.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/defaulter.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
#include "foundation/localization.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/role_manager_form.h"
#include "guestviews/tree_model.h"
#include "server/guid_text.h"
#include "server/rest_object.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

// Grabs the widget as it is drawn now and writes a PNG into the artifact directory. QPixmap::save
// makes no directories, so both fixtures create this one in SetUp. A failed save is reported with
// the picture's name but does not end the test.
void Save(QWidget* w, const QString& name) {
    EXPECT_TRUE(w->grab().save(QDir(test::ArtifactDir()).filePath(name))) << name.toStdString();
}

// Records what the commands ask of the server, with the group's info at its creation.
class RecordingClient : public IQVRESTClient {
public:
    // Does nothing, so no answer of a server ever changes a data set in these tests.
    void UpdateDatasetFromJSON(IQV_RESTObject*, TGenericDataSet*, const QJsonObject&) override {}
    // Each call is noted as the entity name and one sign: "-" for a delete, "+" for a create, "~"
    // for an update. A new guest gives "Guest+", a changed group "Guestgroup~". The order of Calls
    // is the order of the requests.
    void DeleteRESTObject(IQV_RESTObject* obj) override { Calls << obj->GetRESTEntity() + "-"; }
    void CreateRESTObject(IQV_RESTObject* obj) override {
        Calls << obj->GetRESTEntity() + "+";
        // The info is copied at the moment of the call. Read from the group afterwards, it would
        // show the final state and could not tell whether the defaulting ran before or after the
        // creation.
        if (auto* group = dynamic_cast<TQV_GuestGroup*>(obj)) CreatedInfo << group->GroupInfo();
    }
    void UpdateRESTObject(IQV_RESTObject* obj) override { Calls << obj->GetRESTEntity() + "~"; }
    QStringList Calls;
    QStringList CreatedInfo;
};

// The main window with a server client and a group rule that fills in the info of the group
// "Family Berg" once it carries that name.
class ServerMainForm : public TQVMainForm {
public:
    // Client and Rules are members handed out by address, so the pointers hold only as long as the
    // window does.
    IQVRESTClient* RESTClient() override { return &Client; }
    TQV_Defaulter* Defaulter() override { return &Rules; }
    RecordingClient Client;
    TQV_Defaulter Rules{QByteArrayLiteral(R"(<QV_DEFAULTS><GROUPDATA>
        <if lvalue="@GROUPNAME" operator="==" rvalue="Family Berg"><GROUPINFO>Welcome table</GROUPINFO></if>
        </GROUPDATA></QV_DEFAULTS>)"),
                        QStringLiteral("rules")};
};

class GuestCommands : public test::GuestViewsTest {
protected:
    // Swaps the fixture's plain window for one with a server and rules. The first reset destroys
    // the old window before the new one is constructed; a single reset with the new window would
    // have both alive for a moment. What depends on the window, such as the data services and the
    // event's file name, is set only after the swap.
    void SetUp() override {
        GuestViewsTest::SetUp();
        Form.reset();
        Server = new ServerMainForm();
        Form.reset(Server);
        SetDataServices(Form.get());
        // The window's event is kept on the server: its changes go to the recording client.
        Server->Hub()->SetLoadedEventFileName(QStringLiteral("QVDB://") + GUIDToText36(Server->Hub()->EventData()->EEventID()));
        QDir().mkpath(test::ArtifactDir());
    }

    // Runs open and lets act work in the data-set dialog it opens.
    static void WhileOpen(const std::function<void()>& open, const std::function<void(TDynamicPromptForm*)>& act) {
        // A modal dialog keeps open() from returning until it is closed, so the work on it has to
        // be queued before open() is called and runs in the dialog's own event loop. The callback
        // holds references to the locals of this function; open must therefore not return before
        // the dialog has been shown.
        bool acted = false;
        std::function<void()> poll = [&] {
            auto* dialog = qobject_cast<TDynamicPromptForm*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                // Not there yet: tries again on the next round of the event loop, which lets the
                // events that show the dialog run in between.
                QTimer::singleShot(0, poll);
                return;
            }
            acted = true;
            act(dialog);
            // Whatever the script left open ends with Cancel.
            if (dialog->isVisible()) dialog->reject();
        };
        QTimer::singleShot(0, poll);
        open();
        EXPECT_TRUE(acted);
    }
    // QAction::trigger does nothing on a disabled action, and then no dialog appears. The action's
    // state has to fit before this is called.
    static void InDialog(QAction* action, const std::function<void(TDynamicPromptForm*)>& act) {
        WhileOpen([action] { action->trigger(); }, act);
    }
    // Null both when the form has no field of that id and when the field's control is not a line
    // edit.
    static QLineEdit* Edit(TDynamicPromptForm* dialog, const char* fid) {
        TFormField* field = dialog->Frame()->GetField(QString::fromLatin1(fid));
        return field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
    }
    // Sends real key events, so the form sees the text the way it sees a user's typing. The old
    // text is selected first; otherwise the new text would be put in beside it. The ASSERT leaves
    // only this helper, and the calling script goes on.
    static void Retype(TDynamicPromptForm* dialog, const char* fid, const QString& text) {
        QLineEdit* edit = Edit(dialog, fid);
        ASSERT_NE(edit, nullptr) << fid;
        edit->setFocus();
        edit->selectAll();
        // Typing replaces the selection.
        QTest::keyClicks(edit, text);
    }
    // The form's buttons are its fields of type BUTTON.
    static void Click(TDynamicPromptForm* dialog, const char* button) {
        // The button is found by its field id and not by its caption, so the same script works in
        // any language of the dialog.
        TFormField* field = dialog->Frame()->GetField(QString::fromLatin1(button));
        auto* b = field ? qobject_cast<QAbstractButton*>(field->GetWinControl()) : nullptr;
        ASSERT_NE(b, nullptr) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Not owned: Form holds the same window and deletes it. This pointer only gives access to
    // Client without a cast.
    ServerMainForm* Server = nullptr;
};

TEST_F(GuestCommands, AddGroupGivesItsNumberBackOnCancelAndCreatesTheGroupOnceOnOk) {
    QAction* add = Form->WindowServices()->FindAction(QStringLiteral("ADDGROUP"));
    Form->WindowServices()->UpdateActions();
    ASSERT_TRUE(add->isEnabled());
    TGuestGroupList* groups = Event()->GroupList();
    // The counter and the number of groups made are noted before the first dialog, to be compared
    // after the cancelled ones.
    const qint32 next = groups->FNextIndex;
    const qint64 made = GroupsMade();
    // Two rounds, since the second starts from what the first left behind. A number lost on each
    // Cancel would leave the counter 2 too high.
    for (int i = 0; i < 2; ++i)
        InDialog(add, [](TDynamicPromptForm* d) { Click(d, "CANCEL_BUTTON"); });
    EXPECT_EQ(groups->FNextIndex, next);
    EXPECT_EQ(GroupsMade(), made);
    EXPECT_EQ(groups->Count(), 0);
    // The action's data carries the result of the command: invalid after Cancel, and after OK the
    // new group as a void pointer.
    EXPECT_FALSE(add->data().isValid());
    EXPECT_TRUE(Server->Client.Calls.isEmpty());

    InDialog(add, [](TDynamicPromptForm* d) {
        // This is the very name the rule of ServerMainForm waits for; with another name the rule
        // would leave the info alone.
        Retype(d, "GROUPNAME", QStringLiteral("Family Berg"));
        Retype(d, "_GROUPMALES", QStringLiteral("2"));
        Retype(d, "_GROUPFEMALES", QStringLiteral("1"));
        Click(d, "OK_BUTTON");
        EXPECT_FALSE(d->isVisible());
    });
    ASSERT_EQ(groups->Count(), 1);
    TQV_GuestGroup* group = groups->GetGroup(0);
    EXPECT_EQ(add->data().value<void*>(), static_cast<void*>(group));
    EXPECT_EQ(group->GroupName(), QStringLiteral("Family Berg"));
    // The 2 and the 1 typed in the dialog became 2 + 1 = 3 member guests. The typed number is not
    // kept with the group: the field for males reads 0 again.
    EXPECT_EQ(group->GuestCount(), 3);
    EXPECT_EQ(group->GetField(QStringLiteral("_GROUPMALES")), QStringLiteral("0"));
    // One creation, made after the defaulting had filled in the info.
    EXPECT_EQ(Server->Client.Calls.count(QStringLiteral("Guestgroup+")), 1);
    // A list of exactly one entry shows both things at once: one group was created on the server,
    // and it already had its info then. Only the "Guestgroup+" calls are counted above, which
    // leaves open what is sent for the three guests.
    EXPECT_EQ(Server->Client.CreatedInfo, QStringList{QStringLiteral("Welcome table")});
    // The guest list shows the group, reached through the list's own command as well.
    Tree()->Rebuild();
    EXPECT_NE(Tree()->Model()->FindNode(TTreeNodeKind::Group, group->EGUID()), nullptr);
}

TEST_F(GuestCommands, GroupNamesAreCheckedAgainstTheOtherGroups) {
    TQV_GuestGroup* berg = AddGroup(QStringLiteral("Berg"));
    AddGroup(QStringLiteral("Lind"));
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    // The command works on the selected node, so the selection comes first and UpdateActions after
    // it, which brings the action's enabled state up to date.
    tree->SetSelected(tree->Model()->FindNode(TTreeNodeKind::Group, berg->EGUID()), true);
    tree->UpdateActions();
    QAction* modify = tree->FindFrameAction(QStringLiteral("MODIFYGROUP"));
    ASSERT_TRUE(modify->isEnabled());

    // Its own name passes.
    InDialog(modify, [](TDynamicPromptForm* d) {
        EXPECT_EQ(Edit(d, "GROUPNAME")->text(), QStringLiteral("Berg"));
        Click(d, "OK_BUTTON");
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_TRUE(Prompts.Asked.isEmpty());

    // Another group's name in other case, and a name of blanks, keep the dialog open.
    InDialog(modify, [this](TDynamicPromptForm* d) {
        // The other group is called "Lind", so only a comparison that ignores case finds the
        // clash.
        Retype(d, "GROUPNAME", QStringLiteral("LIND"));
        Click(d, "OK_BUTTON");
        EXPECT_TRUE(d->isVisible());
        // Asked grows over the whole test: it was empty after the first dialog, holds 1 entry
        // after the name clash and 2 after the blank name. The message is given the name as typed,
        // not as the other group spells it.
        ASSERT_EQ(Prompts.Asked.size(), 1);
        EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("GROUPNAME_ALREADY_EXISTS"));
        EXPECT_EQ(Prompts.Asked[0].args, QVariantList{QStringLiteral("LIND")});
        // Three blanks count as an empty name, with a message of their own.
        Retype(d, "GROUPNAME", QStringLiteral("   "));
        Click(d, "OK_BUTTON");
        EXPECT_TRUE(d->isVisible());
        ASSERT_EQ(Prompts.Asked.size(), 2);
        EXPECT_EQ(Prompts.Asked[1].key, QStringLiteral("GROUPNAME_EMPTY"));
        Retype(d, "GROUPNAME", QStringLiteral("Berg-Lind"));
        Click(d, "OK_BUTTON");
        EXPECT_FALSE(d->isVisible());
    });
    EXPECT_EQ(berg->GroupName(), QStringLiteral("Berg-Lind"));
    EXPECT_TRUE(Server->Client.Calls.contains(QStringLiteral("Guestgroup~")));

    // Cancel leaves the group as it was.
    InDialog(modify, [](TDynamicPromptForm* d) {
        Retype(d, "GROUPNAME", QStringLiteral("Other"));
        Click(d, "CANCEL_BUTTON");
    });
    EXPECT_EQ(berg->GroupName(), QStringLiteral("Berg-Lind"));
}

// None of these scripts presses a button. WhileOpen rejects each dialog after its picture is
// taken, which is why the event still has no group at the end.
TEST_F(GuestCommands, DialogsReviewPictures) {
    QAction* add = Form->WindowServices()->FindAction(QStringLiteral("ADDGROUP"));
    QAction* quick = Form->WindowServices()->FindAction(QStringLiteral("ADDPERSON_QUICK"));
    for (const char* lang : {"EN", "DE"}) {
        // Set before the dialog is opened, so that it is built with the texts of this language.
        SetLanguage(QLatin1String(lang));
        InDialog(add, [lang](TDynamicPromptForm* d) {
            Retype(d, "_GROUPMALES", QStringLiteral("2"));
            Save(d, QStringLiteral("groupdata_%1.png").arg(QLatin1String(lang)));
        });
        InDialog(quick, [lang](TDynamicPromptForm* d) {
            Retype(d, "FIRSTNAME", QStringLiteral("Eva"));
            Save(d, QStringLiteral("new_guest_%1.png").arg(QLatin1String(lang)));
        });
    }
    SetLanguage(QStringLiteral("EN"));
    EXPECT_EQ(Event()->GroupList()->Count(), 0);
}

TEST_F(GuestCommands, QuickGuestIsAddedInvitedAndDefaultedOnlyOnOk) {
    QAction* quick = Form->WindowServices()->FindAction(QStringLiteral("ADDPERSON_QUICK"));
    Form->WindowServices()->UpdateActions();
    ASSERT_TRUE(quick->isEnabled());
    InDialog(quick, [](TDynamicPromptForm* d) {
        Retype(d, "FIRSTNAME", QStringLiteral("Eva"));
        Click(d, "CANCEL_BUTTON");
    });
    EXPECT_EQ(Event()->GuestList()->Count(), 0);
    EXPECT_FALSE(quick->data().isValid());

    // Emptied so that the comparison at the end covers the OK run alone.
    Server->Client.Calls.clear();
    InDialog(quick, [](TDynamicPromptForm* d) {
        Retype(d, "FIRSTNAME", QStringLiteral("Eva"));
        Retype(d, "SURNAME", QStringLiteral("Berg"));
        Click(d, "OK_BUTTON");
    });
    ASSERT_EQ(Event()->GuestList()->Count(), 1);
    TQV_Guest* eva = Event()->GuestList()->GetGuest(0);
    EXPECT_EQ(quick->data().value<void*>(), static_cast<void*>(eva));
    // NAME was never typed: it is put together from the two fields, "Eva" and "Berg".
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("NAME")), QStringLiteral("Eva Berg"));
    EXPECT_TRUE(eva->Invited());
    // The server has no copy of the new guest yet: it is created there.
    EXPECT_EQ(Server->Client.Calls, QStringList{QStringLiteral("Guest+")});
}

TEST_F(GuestCommands, AppliedEditorEditsReachTheListAndTheServer) {
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    Tree()->Rebuild();
    Tree()->SelectGuest(eva, false, true);
    Tree()->FindFrameAction(QStringLiteral("MODIFYGUEST"))->trigger();
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    TdynamicFrame* frame = editor->Frame();
    // The edit goes into the form's local data and is then brought to the field. The guest keeps
    // the old name until ApplyData runs.
    frame->LocalFormData()->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Evelyn"));
    frame->updatefield(QStringLiteral("FIRSTNAME"), false);
    // The modified flag and the call list are both reset just before the apply, so what they show
    // afterwards comes from the apply and not from adding the guest or opening the editor.
    Event()->SetModified(false);
    Server->Client.Calls.clear();
    frame->ApplyData()->trigger();
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("NAME")), QStringLiteral("Evelyn Berg"));
    EXPECT_EQ(Server->Client.Calls, QStringList{QStringLiteral("Guest~")});
    EXPECT_TRUE(Event()->IsModified());
    // The tree is not rebuilt by the test here; the new name must have reached it through the
    // editor's change notice.
    EXPECT_EQ(Tree()->Model()->IndexOf(NodeOf(Tree(), eva)).data().toString(), QStringLiteral("Evelyn Berg"));

    // Read-only, the menu command makes the shown guest editable.
    ASSERT_TRUE(editor->SetGuest(eva, false));
    // With no guest selected in the list, the command can only take its guest from the editor.
    Tree()->ClearSelection();
    Form->WindowServices()->UpdateActions();
    QAction* modify = Form->WindowServices()->FindAction(QStringLiteral("MODIFYGUESTDATA"));
    ASSERT_TRUE(modify->isEnabled());
    modify->trigger();
    EXPECT_TRUE(editor->FormEnabled());

    // A language switch rebuilds the editor in the new language.
    SetLanguage(QStringLiteral("DE"));
    Form->ApplyLanguage();
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Gastdaten: Evelyn Berg"));
    SetLanguage(QStringLiteral("EN"));
    Form->ApplyLanguage();

    // Closed while floating, the editor goes back to its page.
    Form->WindowServices()->UndockPage(editor);
    ASSERT_FALSE(Form->WindowServices()->IsDockedAsPage(editor));
    // Closing a floating editor docks it again, and its popup menu must still have its entries
    // then.
    editor->close();
    EXPECT_TRUE(Form->WindowServices()->IsDockedAsPage(editor));
    EXPECT_FALSE(editor->PopupMenu()->isEmpty());
}

TEST_F(GuestCommands, ConfirmOnAGroupConfirmsItsVisibleMembersOnly) {
    TQV_GuestGroup* group = AddGroup(QStringLiteral("Pair"));
    TQV_Guest* shown = AddGuest(QStringLiteral("Al"), QStringLiteral("P"), group);
    TQV_Guest* filtered = AddGuest(QStringLiteral("Bi"), QStringLiteral("P"), group);
    TGuestTreeviewFrame* tree = Tree();
    tree->Rebuild();
    // As the list's filter leaves it: one member hidden.
    NodeOf(tree, filtered)->Hidden = true;
    // Only the group's node is selected, so the command itself has to find the members and pass
    // over the one whose node is hidden.
    tree->SetSelected(tree->Model()->FindNode(TTreeNodeKind::Group, group->EGUID()), true);
    Form->WindowServices()->UpdateActions();
    QAction* confirm = Form->WindowServices()->FindAction(QStringLiteral("CONFIRMGUEST"));
    ASSERT_TRUE(confirm->isEnabled());
    confirm->trigger();
    EXPECT_EQ(shown->GetGuestState(), csConfirmed);
    EXPECT_EQ(filtered->GetGuestState(), csUnconfirmed);
}

// A dialog class of its own, as the print options derive theirs.
class ColouredPrompt : public TDynamicPromptForm {
public:
    // Takes a reference to the test's counter, so the counter has to outlive the dialog. It also
    // lets the const method below count, since const does not reach through a reference.
    ColouredPrompt(QWidget* parent, int& asked) : TDynamicPromptForm(parent), FAsked(asked) {}
    QList<QAction*> GetCustomActions() const override {
        ++FAsked;
        return TDynamicPromptForm::GetCustomActions();
    }

private:
    int& FAsked;
};

TEST_F(GuestCommands, DialogOfAClassHandsBackANewDataSetAndTakesEditsOnOkOnly) {
    int asked = 0;
    // The factory returns the base type, so the dialog code knows nothing of ColouredPrompt and
    // reaches its actions by the virtual call alone.
    const TDynamicPromptFactory make = [&asked](QWidget* parent) {
        return std::unique_ptr<TDynamicPromptForm>(std::make_unique<ColouredPrompt>(parent, asked));
    };
    // Opens the dialog on data, types a name and ends it with the given button. The dialog call
    // may fill the pointer, hence the reference; ok gets its value when the dialog has closed.
    const auto show = [&](std::unique_ptr<TGenericDataSet>& data, const char* button) {
        bool ok = false;
        WhileOpen([&] { ok = ShowDynamicDialogOfClass(make, QStringLiteral("GROUPDATA"), data); },
                  [button](TDynamicPromptForm* dialog) {
                      EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(226, 226, 240));
                      Retype(dialog, "GROUPNAME", QStringLiteral("Table talk"));
                      Click(dialog, button);
                  });
        return ok;
    };
    // Starts out null. After Cancel it holds a data set whose GROUPNAME is still empty, and the
    // second run goes on with that same data set.
    std::unique_ptr<TGenericDataSet> data;
    EXPECT_FALSE(show(data, "CANCEL_BUTTON"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetField(QStringLiteral("GROUPNAME")), QString());
    EXPECT_TRUE(show(data, "OK_BUTTON"));
    EXPECT_EQ(data->GetField(QStringLiteral("GROUPNAME")), QStringLiteral("Table talk"));
    // One request for the actions per dialog, and two dialogs were shown.
    EXPECT_EQ(asked, 2); // the class's own actions serve the form
}

// A room with a table of four seats shown in a pane; guest on the first seat.
class SeatCommands : public test::GuestViewsTest {
protected:
    // The table and its guest are made before the room is shown, so the pane opens on the finished
    // event. Seats[0] is the occupied seat and the other three are empty, which the tests rely on.
    // value(0) gives null for an empty list, so a pane that did not open fails at the ASSERT.
    void SetUp() override {
        GuestViewsTest::SetUp();
        SetDataServices(Form.get());
        Table = AddRoundTable(QStringLiteral("Hall"), 4);
        Table->GetSeats(Seats);
        ASSERT_EQ(Seats.size(), 4);
        Guest = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
        Seats[0]->SetGuest(Guest);
        Form->resize(1000, 700);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->RoomPanes()->ShowEventRooms();
        Pane = Form->RoomPanes()->TableViews().value(0);
        ASSERT_NE(Pane, nullptr);
        Form->PageControl()->setCurrentWidget(Pane);
        QDir().mkpath(test::ArtifactDir());
    }
    // The pane's context menu over obj, as a right click opens it; the menu shown.
    QMenu* OpenContextMenu(TQV_Object* obj) {
        // The object is set on the view first and the actions are updated last, once the menu is
        // up, so that their enabled state is that of this object. The search returns the first
        // visible menu of the pane; an earlier menu has to be hidden before the next one is
        // opened.
        Pane->View()->SetContextMenuObject(obj);
        Pane->ContextPopup(obj, Pane->View()->mapToGlobal(QPoint(40, 40)));
        Form->WindowServices()->UpdateActions();
        for (QMenu* menu : Pane->findChildren<QMenu*>())
            if (menu->isVisible()) return menu;
        return nullptr;
    }
    // Looks for the action's name property instead of its text, which changes with the language.
    static QMenu* RoleSubmenu(QMenu* menu) {
        for (QAction* a : menu->actions())
            if (a->property("menuActionName").toString() == QLatin1String("SEATROLESUBMENU")) return a->menu();
        return nullptr;
    }
    // A role of the shipped role tree without members, and its item in the submenu.
    static QAction* FirstRoleItem(QMenu* roles) {
        // Skips separators, roles that open a submenu, and entries without a positive menuTag. The
        // tag is the role's id: the tests compare it with seat roles and look the role up by it.
        for (QAction* a : roles->actions())
            if (!a->isSeparator() && !a->menu() && a->property("menuTag").isValid() && a->property("menuTag").toInt() > 0)
                return a;
        return nullptr;
    }

    TQV_Table* Table = nullptr;
    TQV_SeatList Seats;
    TQV_Guest* Guest = nullptr;
    TTableView* Pane = nullptr;
};

TEST_F(SeatCommands, UnseatWorksOnAnOccupiedSeatOnly) {
    QAction* unseat = Form->WindowServices()->FindAction(QStringLiteral("UNSEATGUEST"));
    QMenu* menu = OpenContextMenu(Seats[1]);
    ASSERT_NE(menu, nullptr);
    // The menu holds the very action that the window services hand out, so its state can be
    // checked there.
    ASSERT_TRUE(menu->actions().contains(unseat));
    EXPECT_FALSE(unseat->isEnabled()) << "an empty seat";
    menu->hide();
    menu = OpenContextMenu(Seats[0]);
    ASSERT_TRUE(unseat->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(unseat).center());
    // The link is kept at both ends, and both must be cleared.
    EXPECT_EQ(Seats[0]->GetGuest(), nullptr);
    EXPECT_EQ(Guest->GetSeat(), nullptr);
}

TEST_F(SeatCommands, RoleSubmenuSetsASeatOrAWholeTableAndMarksTheSeatsRole) {
    QMenu* menu = OpenContextMenu(Table);
    ASSERT_NE(menu, nullptr);
    QMenu* roles = RoleSubmenu(menu);
    ASSERT_NE(roles, nullptr);
    ASSERT_TRUE(Form->WindowServices()->FindAction(QStringLiteral("SEATROLESUBMENU"))->isEnabled());
    // The submenu brings its items up to date on this signal. Emitting it by hand does that
    // without showing the menu.
    emit roles->aboutToShow();
    QAction* item = FirstRoleItem(roles);
    ASSERT_NE(item, nullptr);
    const int role = item->property("menuTag").toInt();
    item->trigger();
    // The menu was opened over the table, so one choice sets all four seats.
    for (TQV_Seat* seat : Seats) EXPECT_EQ(int(seat->GetSeatRole()), role);
    menu->hide();

    // The seat's own menu marks its role; clearing takes it off that seat alone.
    menu = OpenContextMenu(Seats[2]);
    roles = RoleSubmenu(menu);
    // Shown for real this time, because the mouse click below needs the item's place on the
    // screen. popup emits aboutToShow itself.
    roles->popup(menu->mapToGlobal(QPoint(menu->width(), 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(roles));
    item = FirstRoleItem(roles);
    EXPECT_TRUE(item->isChecked());
    QAction* clear = Form->WindowServices()->FindAction(QStringLiteral("SEATROLECLEAR"));
    ASSERT_TRUE(roles->actions().contains(clear));
    ASSERT_TRUE(clear->isEnabled());
    QTest::mouseClick(roles, Qt::LeftButton, {}, roles->actionGeometry(clear).center());
    // -1 stands for no role on a seat. The neighbour keeps the role that was set through the
    // table.
    EXPECT_EQ(int(Seats[2]->GetSeatRole()), -1);
    EXPECT_EQ(int(Seats[1]->GetSeatRole()), role);
    roles->hide();
    menu->hide();
}

TEST_F(SeatCommands, RoleSubmenuReviewPictures) {
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        Form->ApplyLanguage();
        // The pane has texts of its own and is updated in addition to the window.
        Pane->UpdateFormUIL();
        QMenu* menu = OpenContextMenu(Seats[0]);
        ASSERT_NE(menu, nullptr);
        QMenu* roles = RoleSubmenu(menu);
        ASSERT_NE(roles, nullptr);
        roles->popup(menu->mapToGlobal(QPoint(menu->width(), 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(roles));
        Save(menu, QStringLiteral("room_context_menu_%1.png").arg(QLatin1String(lang)));
        Save(roles, QStringLiteral("seat_role_submenu_%1.png").arg(QLatin1String(lang)));
        roles->hide();
        menu->hide();
    }
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(SeatCommands, DestroyedRoleLeavesSeatsAndGuests) {
    TRoleConfig* config = Form->Hub()->RoleConfig();
    TQV_Role* role = config->AddNewRole();
    ASSERT_NE(role, nullptr);
    // The role is given to a seat and to a guest, and destroying it must clear both. The two spell
    // "no role" differently: -1 on the seat, 0 on the guest.
    Seats[1]->SetSeatRole(ToSeatRole(role->RoleId()));
    Guest->SetERole(role->RoleId());
    Form->GuestCommands()->DestroyRole(role);
    EXPECT_EQ(int(Seats[1]->GetSeatRole()), -1);
    EXPECT_EQ(Guest->ERole(), 0);
}

TEST_F(GuestCommands, ModalEditorClosesWithOkOnApplyAndWithCancelOnUndo) {
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    // One dialog serves both runs, so the second also shows that it can be opened again after a
    // Cancel.
    TModalGuestForm1 dialog;
    EXPECT_FALSE(Form->WindowServices()->IsDockedAsPage(&dialog));
    const auto run = [&](const char* button) {
        // Queued before ShowModal, which does not return until the dialog closes.
        QTimer::singleShot(0, [&dialog, button] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            TFormField* first = dialog.Frame()->GetField(QStringLiteral("FIRSTNAME"));
            auto* edit = first ? qobject_cast<QLineEdit*>(first->GetWinControl()) : nullptr;
            ASSERT_NE(edit, nullptr);
            edit->setFocus();
            // Puts the cursor at the end without selecting, so the typing adds to the name: "Eva"
            // and "lyn" give "Evalyn".
            edit->end(false);
            QTest::keyClicks(edit, QStringLiteral("lyn"));
            TFormField* field = dialog.Frame()->GetField(QString::fromLatin1(button));
            auto* b = field ? qobject_cast<QAbstractButton*>(field->GetWinControl()) : nullptr;
            ASSERT_NE(b, nullptr) << button;
            QTest::mouseClick(b, Qt::LeftButton);
        });
        return dialog.ShowModal(eva);
    };
    // Cancel comes first on purpose of the count: the guest is still "Eva" when the second run
    // types. Had the first edit stayed, the result would be "Evalynlyn".
    EXPECT_EQ(run("CANCELBUTTON"), mrCancel);
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Eva"));
    EXPECT_EQ(run("APPLYBUTTON"), mrOk);
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Evalyn"));
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("NAME")), QStringLiteral("Evalyn Berg"));
    // Once closed, the dialog no longer holds the guest.
    EXPECT_EQ(dialog.Guest(), nullptr);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SeatCommands, RoleSubmenuIsBuiltAgainOnlyAfterARoleChange) {
    QMenu* menu = OpenContextMenu(Table);
    ASSERT_NE(menu, nullptr);
    QMenu* roles = RoleSubmenu(menu);
    ASSERT_NE(roles, nullptr);
    emit roles->aboutToShow();
    // A QPointer turns null when its object is deleted, which shows a rebuild reliably. Comparing
    // plain addresses would not, since a new item may get the address of the old one.
    const QPointer<QAction> item = FirstRoleItem(roles);
    ASSERT_FALSE(item.isNull());
    // Nothing changed: the same items.
    emit roles->aboutToShow();
    EXPECT_EQ(FirstRoleItem(roles), item.data());
    // A rename in the role manager: the items are made again with the new name.
    TQV_Role* role = Form->Hub()->RoleConfig()->RoleList()->FindRoleByID(item->property("menuTag").toInt());
    ASSERT_NE(role, nullptr);
    TFormRoleManager* manager = TFormRoleManager::Instance();
    ASSERT_TRUE(manager->SetRole(role, true));
    // Written straight into the form's data and not typed, so the frame is marked as modified by
    // hand before the apply.
    manager->RoleDataFrame()->LocalFormData()->SetField(QStringLiteral("ROLENAME"), QStringLiteral("Top table"));
    manager->RoleDataFrame()->SetModified(true);
    manager->RoleDataFrame()->ApplyDataExecute();
    emit roles->aboutToShow();
    // The old items are deleted on the next aboutToShow after the rename, not merely given a new
    // text.
    EXPECT_TRUE(item.isNull());
    ASSERT_NE(FirstRoleItem(roles), nullptr);
    EXPECT_EQ(FirstRoleItem(roles)->text(), QStringLiteral("Top table"));
    // Deleted here, while the main window still exists; the fixture's window goes only after the
    // test body.
    delete manager;
}

} // namespace
} // namespace qv
