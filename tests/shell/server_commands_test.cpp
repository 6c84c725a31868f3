// The main window with a server address: it connects at start-up, and File › Load from Server
// replaces the open event by the server's event with its guests.

#include "common/odata_test_server.h"
#include "common/scripted_prompts.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "foundation/ini_file.h"
#include "plan/guest.h"
#include "shell/main_window.h"
#include "shell/program_folders.h"

#include <QAction>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace qv {
namespace {

class ServerCommands : public test::ProgramFolders {
protected:
    // A program folder whose settings name the server.
    void UseServer(const QString& url) {
        UseProgramDirWithMenus(FProgram, QByteArray());
        TUTF8IniFile ini(FProgram.filePath(QStringLiteral("config/qvconfig.ini")));
        ini.WriteString(QStringLiteral("DBSupport"), QStringLiteral("DB_SERVICE_URL"), url);
        ini.UpdateFile();
    }
    QTemporaryDir FProgram;
    test::TScriptedPrompts FPrompts;
};

TEST_F(ServerCommands, WithoutServerTheCommandsAreDisabled) {
    TQVMainForm form;
    form.UpdateActions();
    EXPECT_EQ(form.RESTClient(), nullptr);
    for (const char* name : {"SYNCFROMREST", "SYNCTOREST", "SYNCREST"}) {
        QAction* action = form.FindAction(QLatin1String(name));
        ASSERT_NE(action, nullptr) << name;
        EXPECT_FALSE(action->isEnabled()) << name;
    }
}

TEST_F(ServerCommands, LoadFromServerOpensTheServerEvent) {
    test::TODataTestServer server(test::SourceDir());
    ASSERT_TRUE(server.Running());
    const QString eventid = QStringLiteral("0e0e0e0e-1111-2222-3333-444455556666");
    const auto stamps = [](QJsonObject row) {
        row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
        row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
        return row;
    };
    server.Seed(QStringLiteral("Events"), {stamps({{QStringLiteral("Event_ID"), eventid},
                                                   {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
    QJsonArray guests;
    for (int i = 0; i < 3; ++i)
        guests.append(stamps({{QStringLiteral("FK_event_ID"), eventid},
                              {QStringLiteral("Person_ID"), GUIDToText36(QUuid::createUuid())},
                              {QStringLiteral("FIRSTNAME"), QStringLiteral("Guest%1").arg(i)},
                              {QStringLiteral("SURNAME"), QStringLiteral("Meier")}}));
    server.Seed(QStringLiteral("Guests"), guests);
    UseServer(server.URL());

    TQVMainForm form;
    ASSERT_NE(form.RESTModule(), nullptr);
    EXPECT_TRUE(form.RESTModule()->ERESTOnline());
    form.UpdateActions();
    QAction* load = form.FindAction(QStringLiteral("SYNCFROMREST"));
    ASSERT_TRUE(load->isEnabled());
    load->trigger();

    ASSERT_NE(form.EventData(), nullptr);
    EXPECT_EQ(GUIDToText36(form.EventData()->EEventID()), eventid);
    EXPECT_EQ(form.EventData()->GuestList()->Count(), 3);
    EXPECT_FALSE(form.EModified());
    EXPECT_EQ(form.SystemData()->GetField(QStringLiteral("SYS_AUTOLOADRESTEVENT")), QStringLiteral("QVDB://") + eventid);
    form.UpdateActions();
    EXPECT_TRUE(form.FindAction(QStringLiteral("SYNCREST"))->isEnabled());
    // Nothing changed on either side: the exchange sends no batch.
    form.FindAction(QStringLiteral("SYNCREST"))->trigger();
    int batches = 0;
    for (const QJsonValue& r : server.RequestLog())
        batches += r[QStringLiteral("path")].toString().contains(QStringLiteral("$batch")) ? 1 : 0;
    EXPECT_EQ(batches, 0);
    EXPECT_EQ(form.EventData()->GuestList()->Count(), 3);
}

} // namespace
} // namespace qv
