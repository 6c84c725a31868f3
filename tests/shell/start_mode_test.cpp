// The start mode of a server user: a user set to start in the ticket window sees it as soon as
// the main window shows; other users, and a ticketing user without a ticket right, see the
// main window's pages.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/user_data.h"
#include "shell/event_locks.h"
#include "guestviews/ticket_form.h"
#include "shell/main_window.h"
#include "shell/ticketing_mode.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The process's user list as a program starts with it: empty (other tests signed in before).
void ForgetStartModeUsers() {
    for (IQV_RESTObject* entry : UserList().GetEntryList()) {
        auto* user = dynamic_cast<TQV_User*>(entry);
        UserList().RemoveUser(user);
        delete user;
    }
}

// Each run starts the program again in the same user folder, after the runs before it, with
// the signing-in user's record on the server as the administrator left it.
TEST(StartMode, ATicketingUserStartsInTheTicketWindow) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const test::TServerProgramDir program(server.URL());
    QTemporaryDir user;
    struct TRun {
        const char* name;
        QString startmode;
        bool ticketRight;
        bool ticketWindow;
    };
    // The users this test signs in go with it: later tests start from an empty list.
    struct TForget {
        ~TForget() { ForgetStartModeUsers(); }
    } forget;
    const TRun runs[] = {
        {"ticketing", QStringLiteral("TICKETING"), true, true},
        {"again, in lower case", QStringLiteral("ticketing"), true, true},
        {"no start mode", QString(), true, false},
        {"ticketing without a ticket right", QStringLiteral("TICKETING"), false, false},
    };
    for (const TRun& run : runs) {
        SCOPED_TRACE(run.name);
        server.Seed(QStringLiteral("Users"),
                    {QJsonObject{{QStringLiteral("User_id"), GetWindowsUserName()},
                                 {QStringLiteral("User_name"), QStringLiteral("Door")},
                                 {QStringLiteral("Startmode"), run.startmode},
                                 {QStringLiteral("Auth_ticket_view"), run.ticketRight},
                                 {QStringLiteral("Auth_ticket_print"), run.ticketRight},
                                 {QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/")},
                                 {QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/")}}});
        ForgetStartModeUsers();
        test::TPlannerSession s(user.path(), QSize(1280, 860), program.Path());
        ASSERT_NE(s.Form().Hub()->CurrentUser(), nullptr);
        ASSERT_NE(s.Form().Ticketing(), nullptr);
        // The user the administrator set up, not a new one.
        ASSERT_EQ(s.Form().Hub()->CurrentUser()->UserData()->GetField(QStringLiteral("Startmode")), run.startmode);
        EXPECT_EQ(s.Form().Ticketing()->Active(), run.ticketWindow);
        EXPECT_EQ(s.Form().Ticketing()->TicketForm() != nullptr && s.Form().Ticketing()->TicketForm()->isVisible(),
                  run.ticketWindow);
        if (run.ticketWindow && run.startmode == QLatin1String("TICKETING"))
            test::TPlannerSession::Picture(&s.Form(), QStringLiteral("start_mode_ticketing.png"));
    }
}

} // namespace
} // namespace qv
