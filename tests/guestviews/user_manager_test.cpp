// The user manager against a server client that answers in the process: new accounts with
// their default rights, created and then updated, deleted only when the server agrees, the
// column choice kept in the user's settings, the Options menu only for administrators, and
// review pictures.

#include "guestviews_fixture.h"

#include "controls/small_controls.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/user_data.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "guestviews/base_tree_frame.h"
#include "guestviews/user_manager.h"
#include "server/rest_object.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

// A server client that records its requests; DELETE answers DeleteStatus, POST gives the
// object an address.
class TLoopbackClient : public IQVRESTClient {
public:
    // Each entry is the verb, a space and the address, such as "DELETE Users('ben')". Tests
    // compare the whole list, so an extra or repeated request fails them too.
    QStringList Requests;
    // Handed back unchanged as the server's answer. 204 lets the account go, while 0 stands for a
    // server that did not answer.
    int DeleteStatus = 204;
    // The recording methods do not look at this flag, so an empty Requests while it is false shows
    // that the caller itself held the request back.
    bool Online = true;
    bool IsOnline() const override { return Online; }
    void UpdateDatasetFromJSON(IQV_RESTObject*, TGenericDataSet*, const QJsonObject&) override {}
    // Goes through the status variant so that both ways of deleting leave the same entry.
    void DeleteRESTObject(IQV_RESTObject* obj) override { DeleteRESTObjectStatus(obj); }
    int DeleteRESTObjectStatus(IQV_RESTObject* obj) override {
        Requests.append("DELETE " + obj->GetRESTURI());
        return DeleteStatus;
    }
    void CreateRESTObject(IQV_RESTObject* obj) override {
        Requests.append("POST " + obj->GetRESTCreateURI());
        // The address is built from the User_id held at this moment, and later updates are sent to
        // it. The cast is unchecked, so only accounts may be passed in here.
        obj->SetRESTURI(UserRESTURI(static_cast<TQV_User*>(obj)->UserData()->GetField("User_id")));
    }
    void UpdateRESTObject(IQV_RESTObject* obj) override { Requests.append("PUT " + obj->GetRESTURI()); }
};

// The main window's services with the loopback client as server client.
class TServicesWithClient : public IQVDataServices {
public:
    // Installs itself as the global services on construction. The inner services have to be
    // fetched before that, as the argument in SetUp does, or the wrapper would forward to itself.
    TServicesWithClient(IQVDataServices* inner, IQVRESTClient* client) : FInner(inner), FClient(client) {
        SetDataServices(this);
    }
    // Puts the inner services back, so they must outlive this object.
    ~TServicesWithClient() override { SetDataServices(FInner); }
    TGenericDataSet* GetDataSetByName(const QString& name) override { return FInner->GetDataSetByName(name); }
    QString ReadConfigString(const QString& s, const QString& k, const QString& d) override {
        return FInner->ReadConfigString(s, k, d);
    }
    QStringList ReadDefaultsSectionValues(const QString& s) override { return FInner->ReadDefaultsSectionValues(s); }
    TQV_Event* CurrentEvent() override { return FInner->CurrentEvent(); }
    TRoleConfig* RoleConfig() override { return FInner->RoleConfig(); }
    TQV_User* CurrentUser() override { return FInner->CurrentUser(); }
    // The one call that is answered here; the others are forwarded to the inner services.
    IQVRESTClient* RESTClient() override { return FClient; }
    void NotifyListeners(TQVListenerList list, quint32 message) override { FInner->NotifyListeners(list, message); }

private:
    // Neither pointer is owned.
    IQVDataServices* FInner;
    IQVRESTClient* FClient;
};

// Runs the manager on the base fixture's services with only the server client exchanged. The
// helpers drive the real widgets with mouse events, and the accounts they add are tracked in Added
// for the clean-up.
class UserManager : public test::GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        // Wraps the services that are in place once the base set-up is done, hence the order.
        Services = std::make_unique<TServicesWithClient>(GetDataServices(), &Client);
    }
    void TearDown() override {
        // The manager goes first, while the accounts and services it works with still exist.
        // Deleting a null pointer does nothing, so a test that never opened it passes here as
        // well.
        delete TFormUserManager::Instance(false);
        for (TQV_User* user : Added) {
            // Taken off the list before it is freed, so that the list holds no dead pointer. Added
            // may therefore contain only accounts that are still alive.
            UserList().RemoveUser(user);
            delete user;
        }
        // Restores the wrapped services before the base fixture takes its own set-up down.
        Services.reset();
        GuestViewsTest::TearDown();
    }
    // Makes an account that looks as if it had been read from the server: it already has an
    // address, so changes to it go out as PUT and not as POST.
    TQV_User* AddServerUser(const QString& id, const QString& name) {
        auto user = TQV_User::CreateUser(id);
        user->UserData()->SetField("User_name", name);
        user->SetRESTURI(UserRESTURI(id));
        // From here on the account is a plain pointer, and the delete in TearDown is what frees
        // it.
        TQV_User* raw = user.release();
        UserList().AddUser(raw);
        Added.append(raw);
        return raw;
    }
    TFormUserManager* Manager() { return TFormUserManager::Instance(); }
    TUserTreeFrame* Tree() { return Manager()->UserTreeFrame(); }
    // Selects by a real click on the account's row. A failed ASSERT leaves only this helper, so
    // callers have to check for it before they go on.
    void Select(TQV_User* user) {
        if (!Manager()->isVisible()) {
            Manager()->show();
            // Lets the pending show and layout events run, because the row's rectangle is needed
            // for the click below.
            QCoreApplication::processEvents();
        }
        TQVVirtualStringTree* view = Tree()->UserListTreeView();
        const int row = Tree()->FindTreeNode(user);
        // An account that is not in the tree gives -1.
        ASSERT_GE(row, 0);
        const QRect rect = view->visualRect(view->model()->index(row, 0));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Opens the account as the administrator does: Edit in the context menu of its row.
    void EditFromContextMenu(TQV_User* user) {
        Select(user);
        if (::testing::Test::HasFatalFailure()) return;
        TQVVirtualStringTree* view = Tree()->UserListTreeView();
        const QPoint pos = view->visualRect(view->model()->index(Tree()->FindTreeNode(user), 0)).center();
        // The event takes the point twice: relative to the viewport that receives it, and on the
        // screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, view->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(view->viewport(), &event);
        QMenu* menu = nullptr;
        // The wait keeps the event loop running, so a menu that appears a little later is found
        // too; the test fails once the wait times out.
        ASSERT_TRUE(QTest::qWaitFor([&menu] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr && menu->isVisible();
        })) << "the user list opens no context menu";
        QAction* edit = nullptr;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("EDIT_USER")) edit = a;
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->isEnabled());
        // Clicks inside the menu instead of triggering the action, so the edit starts the way it
        // does for a user.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(edit).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }));
    }

    // Declared before Services, which points to it: members are destroyed in reverse order, so the
    // client outlives the wrapper.
    TLoopbackClient Client;
    std::unique_ptr<TServicesWithClient> Services;
    QList<TQV_User*> Added;
};

TEST_F(UserManager, NewAccountHasDefaultRightsAndIsCreatedThenUpdated) {
    ASSERT_EQ(Tree()->NodeCount(), 0);
    Tree()->FindAction("ADD_USER")->trigger();
    ASSERT_EQ(Tree()->NodeCount(), 1);
    TQV_User* user = Manager()->User();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(Tree()->UserAt(0), user);
    EXPECT_TRUE(Manager()->UserDataFrame()->GetFormEnabled());
    // The form's own working copy. Edits stay here and reach the account only when they are
    // applied.
    TGenericDataSet* data = Manager()->UserDataFrame()->LocalFormData();
    // The fallback is the opposite of the expected value, here and in the next loop, so a right
    // that is missing from the data cannot pass unnoticed.
    for (const char* right : {"Auth_seat_all", "Auth_guest_modify", "Auth_guest_view", "Auth_room_modify",
                              "Auth_room_view", "Auth_ticket_view", "Auth_ticket_print", "Auth_seating_view",
                              "Auth_seating_modify", "Auth_report_modify", "Auth_report"})
        EXPECT_TRUE(data->GetFieldAsBoolean(right, false)) << right;
    for (const char* right : {"Auth_admin", "Auth_seat_a", "Auth_seat_b", "Auth_seat_c", "Auth_seat_d"})
        EXPECT_FALSE(data->GetFieldAsBoolean(right, true)) << right;
    EXPECT_EQ(data->GetField("User_id"), "");

    // An id with characters that would break an address.
    data->SetField("User_id", "o'neil/#?");
    // The fields are set from code and not typed, so the change is marked by hand before it is
    // applied.
    Manager()->UserDataFrame()->SetModified(true);
    Manager()->UserDataFrame()->ApplyDataExecute();
    EXPECT_FALSE(Manager()->UserDataFrame()->GetFormEnabled());
    EXPECT_EQ(user->EAuthCategories(), TAuthCategories({sa_UserDefault}));
    // The node shows the id while the account has no name.
    EXPECT_EQ(Tree()->UserListTreeView()->model()->index(0, 0).data().toString(), "o'neil/#?");
    // The second round edits the same account, which got its address from the POST, so this change
    // has to go out as PUT.
    Manager()->FindFormAction("MODIFYBUTTON")->trigger();
    ASSERT_TRUE(Manager()->UserDataFrame()->GetFormEnabled());
    Manager()->UserDataFrame()->LocalFormData()->SetField("User_name", "Olivia");
    Manager()->UserDataFrame()->SetModified(true);
    Manager()->UserDataFrame()->ApplyDataExecute();
    // The quote in the id is first doubled and then percent-encoded, so ' becomes %27%27, while /
    // becomes %2F, # becomes %23 and ? becomes %3F. The quotes around the id stay as they are.
    EXPECT_EQ(Client.Requests, (QStringList{"POST Users", "PUT Users('o%27%27neil%2F%23%3F')"}));
    // The list is searched with the plain id, not with the encoded one.
    EXPECT_EQ(UserList().GetUser("o'neil/#?"), user);
    // This account was made by the manager and not by AddServerUser, so it is handed to TearDown
    // here.
    Added.append(user);
}

TEST_F(UserManager, RemovingKeepsTheNodeUnlessTheServerDeletedIt) {
    TQV_User* anna = AddServerUser("anna", "Anna");
    // Has no name on purpose: the question further down must then call the account by its id.
    TQV_User* ben = AddServerUser("ben", "");
    Tree()->CreateColumns();
    ASSERT_EQ(Tree()->NodeCount(), 2);
    Select(anna);
    EXPECT_EQ(Manager()->User(), anna);
    EXPECT_FALSE(Manager()->UserDataFrame()->GetFormEnabled());

    Prompts.Answers = {mrNo};
    // True even though the answer was No, so the result does not tell whether an account was
    // deleted.
    EXPECT_TRUE(Tree()->RemoveSelectedUsers());
    EXPECT_EQ(Tree()->NodeCount(), 2);
    EXPECT_TRUE(Client.Requests.isEmpty());

    Select(anna);
    Client.DeleteStatus = 0; // no answer
    Prompts.Answers = {mrYes};
    Tree()->RemoveSelectedUsers();
    EXPECT_EQ(Tree()->NodeCount(), 2);
    // The last prompt is the failure message and not the question before it; it carries the
    // account's name and the status 0.
    EXPECT_EQ(Prompts.Asked.last().text, PromptText("USER_DELETE_FAILED", {"Anna", 0}));

    Select(ben);
    Tree()->UserListTreeView()->setFocus();
    Client.DeleteStatus = 204;
    Prompts.Answers = {mrYes};
    // Deletes with the key instead of the direct call, which is why the list needs the focus
    // first.
    QTest::keyClick(Tree()->UserListTreeView(), Qt::Key_Delete);
    EXPECT_EQ(Prompts.Asked.last().text, PromptText("CONFIRM_USER_DELETE_SINGLE", {"ben"}));
    EXPECT_EQ(Tree()->NodeCount(), 1);
    EXPECT_EQ(Tree()->FindTreeNode(ben), -1);
    EXPECT_EQ(Client.Requests.last(), "DELETE Users('ben')");
}

// Another administrator deleted Anna's account while it is open here with an edit: the next
// sign-in reads the accounts without it, and the manager lets go of it, row and form, without
// asking; the edit goes nowhere.
TEST_F(UserManager, AnAccountTheServerNoLongerListsLeavesTheOpenManager) {
    TQV_User* anna = AddServerUser("anna", "Anna");
    TQV_User* ben = AddServerUser("ben", "Ben");
    Tree()->CreateColumns();
    // The macro ends the test if the helper fails, since the helper's own ASSERT cannot.
    ASSERT_NO_FATAL_FAILURE(EditFromContextMenu(anna));
    ASSERT_EQ(Manager()->User(), anna);
    ASSERT_TRUE(Manager()->UserDataFrame()->GetFormEnabled());
    Manager()->UserDataFrame()->LocalFormData()->SetField("User_name", "Annabel");
    Manager()->UserDataFrame()->SetModified(true);

    // What the sign-in's read of the accounts does with one the server no longer lists.
    const void* gone = anna;
    // Both addresses are kept only for comparison. The objects are freed below and must not be
    // reached through them.
    const void* goneData = anna->UserData();
    // Without this, TearDown would free the account a second time.
    Added.removeOne(anna);
    UserList().Delete(anna);
    delete anna;
    Client.Requests.clear();
    // The form shows no account, or the one the list selected next, read-only.
    EXPECT_NE(static_cast<const void*>(Manager()->User()), gone);
    EXPECT_NE(static_cast<const void*>(Manager()->UserDataFrame()->ExternalDataset()), goneData);
    EXPECT_FALSE(Manager()->UserDataFrame()->GetFormEnabled());
    ASSERT_EQ(Tree()->NodeCount(), 1);
    EXPECT_EQ(Tree()->UserAt(0), ben);
    // Draws the whole window, so that any row or field still reading the freed account would be
    // touched here.
    Manager()->grab();
    // Moving to another account would raise a question if the form still held the unapplied edit;
    // the check on the prompts below relies on that.
    ASSERT_NO_FATAL_FAILURE(Select(ben));
    EXPECT_EQ(Manager()->User(), ben);
    EXPECT_TRUE(Prompts.Asked.isEmpty());
    EXPECT_TRUE(Client.Requests.isEmpty());
}

TEST_F(UserManager, UnappliedEditsAskBeforeAnotherAccountShows) {
    TQV_User* anna = AddServerUser("anna", "Anna");
    TQV_User* ben = AddServerUser("ben", "Ben");
    Tree()->CreateColumns();
    ASSERT_TRUE(Manager()->SetUser(anna, true));
    Manager()->UserDataFrame()->LocalFormData()->SetField("User_name", "Annabel");
    Manager()->UserDataFrame()->SetModified(true);
    Prompts.Answers = {mrCancel};
    // Cancel refuses the switch: the call returns false, and account and edit stay as they were.
    EXPECT_FALSE(Manager()->SetUser(ben, false));
    EXPECT_EQ(Manager()->User(), anna);
    EXPECT_EQ(Manager()->UserDataFrame()->LocalFormData()->GetField("User_name"), "Annabel");
    Prompts.Answers = {mrYes};
    // Yes applies the edit to Anna before Ben is shown. The single PUT below also proves that the
    // cancelled attempt sent nothing.
    EXPECT_TRUE(Manager()->SetUser(ben, false));
    EXPECT_EQ(anna->UserData()->GetField("User_name"), "Annabel");
    EXPECT_EQ(Client.Requests, QStringList{"PUT Users('anna')"});
}

TEST_F(UserManager, ColumnChoiceGoesIntoTheUsersSettings) {
    AddServerUser("anna", "Anna");
    Tree()->CreateColumns();
    ASSERT_EQ(Tree()->UserColumnlist(), (QStringList{"User_name", "User_id"}));
    QAction* role = Tree()->FindAction("COLUMN_Role_name");
    ASSERT_NE(role, nullptr);
    EXPECT_FALSE(role->isChecked());
    role->trigger();
    EXPECT_EQ(Tree()->UserColumnlist(), (QStringList{"User_name", "User_id", "Role_name"}));
    // The choice is written to the user's settings as "1", while the program's own settings keep
    // "0" for the same column.
    EXPECT_EQ(Form->Hub()->UserIni()->ReadString("UserTree Columns", "Role_name", ""), "1");
    EXPECT_EQ(Form->Hub()->ProgramIni()->ReadString("UserTree Columns", "Role_name", ""), "0");
    EXPECT_EQ(Tree()->UserListTreeView()->header()->sectionSize(0), 200);
    // Column 2 is the one just switched on, after User_name at 0 and User_id at 1.
    EXPECT_EQ(Tree()->UserListTreeView()->model()->index(0, 2).data().toString(), "qv_access");
    // The same form, whatever the case of its id.
    EXPECT_EQ(GetInputFormXmlPath("UserDATA"), GetInputFormXmlPath("USERDATA"));
}

TEST_F(UserManager, OptionsMenuOnlyForAdministrators) {
    QAction* window = Form->WindowServices()->FindAction("WINDOW_USERMANAGER");
    ASSERT_NE(window, nullptr);
    // The enabled state is worked out anew by this call, so it follows each change of user or
    // rights in this test.
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(window->isEnabled());
    TQV_User* admin = AddServerUser("root", "Admin");
    admin->UserData()->SetFieldAsBoolean("Auth_admin", true);
    Form->Hub()->SetCurrentUser(admin);
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(window->isEnabled());
    window->trigger();
    ASSERT_NE(TFormUserManager::Instance(false), nullptr);
    EXPECT_TRUE(TFormUserManager::Instance(false)->isVisible());
    // The right is withdrawn while the window is open: the update must then disable the menu entry
    // and also hide the window.
    admin->UserData()->SetFieldAsBoolean("Auth_admin", false);
    Form->WindowServices()->UpdateActions();
    EXPECT_FALSE(window->isEnabled());
    EXPECT_FALSE(TFormUserManager::Instance(false)->isVisible());
    // The hub has to let go of the account before TearDown frees it.
    Form->Hub()->SetCurrentUser(nullptr);
}

// The start mode is picked on the account page and sent with the account: the ticket window,
// then back to the main window (no start mode).
TEST_F(UserManager, StartModeIsPickedOnTheAccountPage) {
    TQV_User* eva = AddServerUser("eva", "Eva Brandt");
    Manager()->show();
    QCoreApplication::processEvents();
    TdynamicFrame* form = Manager()->UserDataFrame();
    // One full round: open the account, move the choice by one key, click Apply. The ASSERTs
    // inside leave only the lambda, so the checks after each call still run.
    const auto pick = [&](Qt::Key key) {
        EditFromContextMenu(eva);
        if (::testing::Test::HasFatalFailure()) return;
        ASSERT_TRUE(form->GetFormEnabled());
        TFormField* field = form->GetField("Startmode");
        ASSERT_NE(field, nullptr);
        auto* combo = qobject_cast<QComboBox*>(field->GetWinControl());
        ASSERT_NE(combo, nullptr);
        combo->setFocus();
        // A closed combo box changes its entry directly on Up and Down, without opening its list.
        QTest::keyClick(combo, key);
        QWidget* apply = form->GetField("APPLYBUTTON")->GetWinControl();
        ASSERT_NE(apply, nullptr);
        QTest::mouseClick(apply, Qt::LeftButton);
    };
    pick(Qt::Key_Down);
    EXPECT_EQ(eva->UserData()->GetField("Startmode"), "TICKETING");
    pick(Qt::Key_Up);
    EXPECT_EQ(eva->UserData()->GetField("Startmode"), "");
    // Two equal entries: going back to the first choice is a change of its own and is sent as
    // well.
    EXPECT_EQ(Client.Requests, (QStringList{"PUT Users('eva')", "PUT Users('eva')"}));
    Manager()->SetUser(nullptr, false);
    Manager()->hide();
}

// The accounts are the server's and the program keeps none of them: a change applied while the
// program is not signed in (a local event opened after the sign-in) is not taken, where the end
// would lose it unsaid. It is said, and it stays in the form as typed; signed in again, Apply
// sends it.
TEST_F(UserManager, AChangeWhileNotSignedInStaysInTheFormAndIsSaid) {
    TQV_User* eva = AddServerUser("eva", "Eva Brandt");
    Tree()->CreateColumns();
    TdynamicFrame* form = Manager()->UserDataFrame();
    // Set before the form opens, which shows that editing is possible while not signed in and that
    // only applying is refused.
    Client.Online = false;
    EditFromContextMenu(eva);
    ASSERT_TRUE(form->GetFormEnabled());
    auto* name = qobject_cast<QLineEdit*>(form->GetField("User_name")->GetWinControl());
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // Selects the old text so that the typing replaces "Eva Brandt" instead of adding to it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(name, "Eva Lindner");
    QWidget* apply = form->GetField("APPLYBUTTON")->GetWinControl();
    ASSERT_NE(apply, nullptr);
    QTest::mouseClick(apply, Qt::LeftButton);

    ASSERT_FALSE(Prompts.Asked.isEmpty());
    EXPECT_EQ(Prompts.Asked.last().key, "USER_CHANGE_NOT_SIGNED_IN");
    // The message uses the name as typed, although the account still has the old one.
    EXPECT_EQ(Prompts.Asked.last().text, PromptText("USER_CHANGE_NOT_SIGNED_IN", {"Eva Lindner"}));
    EXPECT_EQ(eva->UserData()->GetField("User_name"), "Eva Brandt");
    EXPECT_TRUE(Client.Requests.isEmpty());
    EXPECT_TRUE(form->GetFormEnabled());
    EXPECT_TRUE(form->IsModified());
    EXPECT_EQ(name->text(), "Eva Lindner");
    MessagePicture("USER_CHANGE_NOT_SIGNED_IN", Prompts.Asked.last().text, "user_change_not_signed_in");

    Client.Online = true;
    // Nothing is typed again: the same click now applies what the form kept.
    QTest::mouseClick(apply, Qt::LeftButton);
    EXPECT_EQ(eva->UserData()->GetField("User_name"), "Eva Lindner");
    // Exactly one request, so the refused attempt was not stored up and sent later.
    EXPECT_EQ(Client.Requests, QStringList{"PUT Users('eva')"});
    Manager()->SetUser(nullptr, false);
}

TEST_F(UserManager, ReviewPictures) {
    AddServerUser("anna", "Anna Weber");
    AddServerUser("ben", "Ben Schulz");
    TQV_User* eva = AddServerUser("eva", "Eva Brandt");
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        // The same manager serves both passes, so its texts are renewed after the language
        // changes.
        Manager()->UpdateFormUIL();
        Manager()->show();
        QCoreApplication::processEvents();
        EditFromContextMenu(eva);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Manager()->UserDataFrame()->GetFormEnabled());
        // Gives the form, now open for editing, time to lay itself out before the picture is
        // taken.
        QCoreApplication::processEvents();
        EXPECT_TRUE(Manager()->grab().save(QStringLiteral("%1/user_manager_%2.png").arg(test::ArtifactDir(), lang)));
        // Lets go of the account so that the next pass opens it afresh in the other language.
        Manager()->SetUser(nullptr, false);
        Manager()->hide();
    }
    // The language outlasts the test, so it is set back for those that follow in the same process.
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
