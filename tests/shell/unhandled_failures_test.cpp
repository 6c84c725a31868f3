// The program's last line of defence: a failure that nothing handled and that reaches the top
// of the event loop, from a command chosen in a menu, from a timer, from a slot run inside a
// dialog's own loop or from closing the program, is logged and said; the program goes on, and
// the open event keeps its changes and its lock and is saved afterwards. The failures come from
// the test: the program's prompt service failing as a form or language file that cannot be
// read would, a timer and a slot of its own.

#include "common/planner_session.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dialogs/log_console.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/room_list.h"
#include "foundation/errors.h"
#include "message_picture.h"
#include "room_page.h"
#include "shell/event_hub.h"
#include "shell/event_locks.h"
#include "shell/main_window.h"
#include "views/seated_room.h"

#include <QMetaObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// Prompts that fail, as reading a form definition or a language file fails: value prompts while
// Fail is set, the question FailOn.
class TFailingPrompts : public test::TScriptedPrompts {
public:
    bool Fail = false;
    QString FailOn;
    bool PromptValues(const QString& formid, QStringList& values, QAction* validate) override {
        if (Fail) throw EInOutError(QStringLiteral("Cannot read the form %1: Input/output error").arg(formid));
        return TScriptedPrompts::PromptValues(formid, values, validate);
    }
    int MessageDialog(const TQVPromptRequest& request) override {
        if (!FailOn.isEmpty() && request.key == FailOn)
            throw EInOutError(QStringLiteral("Cannot read the text of %1: Input/output error").arg(request.key));
        return TScriptedPrompts::MessageDialog(request);
    }
};

// Runs in a program of its own, started by the test below.
TEST(UnhandledFailures, DISABLED_InAProgramOfItsOwn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TPlannerSession s;
    // An event of one room "Hall", opened from the File menu and changed: the room renamed.
    const QString event = dir.filePath(QStringLiteral("gala.qve"));
    {
        test::TSeatedRoom seated(1, 1);
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(seated.Event, event, error)) << error.toStdString();
    }
    SetDataServices(&s.Form());
    s.OnFileDialog(event);
    ASSERT_TRUE(s.Menu({"File", "Open Event..."}));
    ASSERT_TRUE(test::RenameRoomFromTheMenu(s, "Hall", QStringLiteral("Terrace")));
    ASSERT_TRUE(s.Form().Hub()->EModified());
    const QByteArray saved = test::ReadAll(event);
    const QByteArray lock = test::ReadAll(LockFileName(event));
    ASSERT_FALSE(lock.isEmpty());

    test::TUnhandledFailures unhandled;
    TFailingPrompts prompts;
    const auto throwing = [] { throw EInOutError(QStringLiteral("Cannot read /srv/plans/gala.qvr: Input/output error")); };
    const struct {
        const char* Where;
        std::function<void()> Run;
        const char* Said;
    } cases[] = {
        {"a command chosen in a menu",
         [&] {
             prompts.Fail = true;
             EXPECT_TRUE(s.Menu({"Rooms", "Rename Room", "Terrace"}));
             prompts.Fail = false;
         },
         "Cannot read the form"},
        {"a timer", [&] { QTimer::singleShot(0, &s.Form(), throwing); }, "gala.qvr"},
        {"a slot inside a dialog's loop",
         [&] {
             s.OnDialog(QStringLiteral("ConfigForm"), [&](QWidget* d) {
                 QMetaObject::invokeMethod(d, throwing, Qt::QueuedConnection);
                 // The message is said while the dialog is open; the dialog stays and is
                 // closed as ever.
                 EXPECT_TRUE(QTest::qWaitFor([&] { return !prompts.Asked.isEmpty(); }, 5000));
                 EXPECT_TRUE(d->isVisible());
                 TPlannerSession::Click(d, QStringLiteral("Cancel"));
             });
             EXPECT_TRUE(s.Menu({"Options", "Settings..."}));
         },
         "gala.qvr"},
        {"closing the program, whose question about the event fails",
         [&] {
             prompts.FailOn = QStringLiteral("SAVE_CHANGES");
             EXPECT_TRUE(s.Menu({"File", "Exit"}));
             prompts.FailOn.clear();
         },
         "SAVE_CHANGES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Where);
        prompts.Asked.clear();
        const qsizetype before = unhandled.Messages().size();
        c.Run();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.Asked.isEmpty(); }, 5000)) << "nothing was said";
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("UNHANDLED_FAILURE"));
        EXPECT_TRUE(prompts.Asked[0].text.contains(QLatin1String(c.Said))) << prompts.Asked[0].text.toStdString();
        ASSERT_EQ(unhandled.Messages().size(), before + 1);
        // The log holds it too.
        EXPECT_TRUE(s.Form().LogConsole()->Lines().join(u'\n').contains(unhandled.Messages().last()));
        // The program goes on with the event as it was.
        EXPECT_TRUE(s.Form().isVisible());
        EXPECT_TRUE(s.Form().Hub()->EModified());
        EXPECT_EQ(test::ReadAll(event), saved);
        EXPECT_EQ(test::ReadAll(LockFileName(event)), lock);
    }
    // The message as the planner reads it.
    for (const char* lang : {"DE", "EN"})
        test::SaveMessagePictureIn(prompts.Asked[0], QString::fromLatin1(lang),
                                   QStringLiteral("unhandled_failure_%1.png").arg(QString::fromLatin1(lang)));

    // The event's changes are saved.
    ASSERT_TRUE(s.Menu({"File", "Save Event"}));
    EXPECT_FALSE(s.Form().Hub()->EModified());
    EXPECT_TRUE(test::ReadAll(event).contains("Terrace"));
    EXPECT_TRUE(s.UnexpectedDialogs().isEmpty()) << s.UnexpectedDialogs().join(u'\n').toStdString();
}

// A failure that unwinds through Qt's delivery of a click leaves behind what Qt's own frames
// held on the way (they are not unwound), which the leak check at the end of the program would
// count: the steps run in a program of their own without it.
TEST(UnhandledFailures, AFailureThatReachesTheEventLoopIsSaidAndTheEventStays) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=UnhandledFailures.DISABLED_InAProgramOfItsOwn"),
                 QStringLiteral("--gtest_also_run_disabled_tests")});
    ASSERT_TRUE(child.waitForStarted(10000));
    ASSERT_TRUE(child.waitForFinished(180000)) << "the program did not end";
    const std::string out = child.readAll().toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

} // namespace
} // namespace qv
