// Saves on a full disk (a file-size limit on the test process), made as a planner makes them:
// File > Save Event As... into a new event database, File > Save Event over an event file whose
// backup is kept, and File > Exit with settings to write. Whatever fails is said, and what is on
// disk is what the message says: no new database, the earlier backup, the settings of before
// unless the planner retries once there is room.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "dialogs/message_dialog.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

namespace qv {
namespace {

using test::TPlannerSession;

class FullDiskSaves : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }
    QString UserDir() const { return Dir.filePath(QStringLiteral("user")); }
    // The files of the test's folder, hidden ones too.
    QStringList Files() const { return QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot); }
    // Runs run on a full disk that lets files grow to limit bytes; false where no limit can be set.
    static bool OnAFullDisk(qint64 limit, const std::function<void()>& run) {
        return test::WithFileSizeLimitOnThisProcess(limit, run);
    }
    // Room on the disk again, while the limit of OnAFullDisk is still in place.
    static void MakeRoom() {
        rlimit limit{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
        limit.rlim_cur = limit.rlim_max;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    // The next message: its text to said, its picture (when named) kept until there is room to
    // save it, the button clicked.
    void OnMessage(const QString& button, QString& said, QPixmap* shot = nullptr, const std::function<void()>& before = {}) {
        S->OnDialog(QStringLiteral("MessageForm"), [button, &said, shot, before](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
            if (shot) *shot = d->grab();
            if (before) before();
            TPlannerSession::Click(d, button);
        });
    }
    // A guest added through the guest list: the event is changed.
    void AddGuest() {
        ASSERT_TRUE(S->Menu({"View", "Guests"}));
        ASSERT_TRUE(S->Menu({"Guests", "New Guest"}));
        ASSERT_TRUE(S->Form().Hub()->EModified());
    }

    QTemporaryDir Dir;
    std::unique_ptr<TPlannerSession> S;
};

// Save As into a new event database on a full disk: nothing fits, or all but the last page. The
// message says no file was made, and none is there, nor its journal; the event keeps its changes
// and its name. With room again the same Save As gives a database that opens.
TEST_F(FullDiskSaves, SaveAsIntoANewEventDatabaseLeavesNoFileWhenItFails) {
    S = std::make_unique<TPlannerSession>(UserDir());
    AddGuest();
    // The size the database has when it is written whole.
    const QString probe = Path(QStringLiteral("probe.qvex"));
    S->OnFileDialog(probe);
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    const qint64 whole = QFileInfo(probe).size();
    ASSERT_GT(whole, 8192);
    AddGuest();
    const QString gala = Path(QStringLiteral("gala.qvex"));
    for (const qint64 limit : {qint64(1), whole - 1}) {
        SCOPED_TRACE(limit);
        QString said;
        QPixmap shot;
        ASSERT_TRUE(OnAFullDisk(limit, [&] {
            S->OnFileDialog(gala);
            OnMessage(QStringLiteral("OK"), said, &shot);
            EXPECT_TRUE(S->Menu({"File", "Save Event As..."}));
        })) << "no file-size limit can be set here";
        EXPECT_TRUE(said.startsWith(QStringLiteral("The event could not be saved to %1: ").arg(QDir::toNativeSeparators(gala))))
            << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("It stays open with its changes; no file was made."))) << said.toStdString();
        EXPECT_EQ(Files(), QStringList{QStringLiteral("probe.qvex")});
        EXPECT_TRUE(S->Form().Hub()->EModified());
        EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), probe);
        if (limit == 1) {
            EXPECT_TRUE(shot.save(test::ArtifactDir() + QStringLiteral("/save_as_database_full_disk.png")));
        }
    }

    S->OnFileDialog(gala);
    ASSERT_TRUE(S->Menu({"File", "Save Event As..."}));
    EXPECT_EQ(S->Form().Hub()->ELoadedEventFileName(), gala);
    const qint32 guests = S->Form().Hub()->EventData()->GuestList()->Count();
    S->Restart();
    S->OnFileDialog(gala);
    ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    EXPECT_EQ(S->Form().Hub()->EventData()->GuestList()->Count(), guests);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// An event file larger than the disk now takes (notes of an older version at its end) saved as a
// smaller one: the new file fits, a copy of the old one would not. The backup is the previous
// content, never an older one or none.
TEST_F(FullDiskSaves, AnEventSavedOnANearlyFullDiskKeepsThePreviousContentAsItsBackup) {
    const QString plan = Path(QStringLiteral("plan.qve"));
    const QString backup = Path(QStringLiteral("plan.qve.bak"));
    {
        TQV_Event event;
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(event, plan, error)) << error.toStdString();
    }
    QByteArray previous = test::ReadAll(plan);
    previous.append("<!-- " + QByteArray(200 * 1024, 'x') + " -->\n");
    test::WriteFile(plan, previous);
    test::WriteFile(backup, "an older backup");
    S = std::make_unique<TPlannerSession>(UserDir());
    S->OnFileDialog(plan);
    ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
    AddGuest();
    ASSERT_TRUE(OnAFullDisk(100 * 1024, [&] { EXPECT_TRUE(S->Menu({"File", "Save Event"})); }))
        << "no file-size limit can be set here";
    EXPECT_FALSE(S->Form().Hub()->EModified());
    EXPECT_LT(test::ReadAll(plan).size(), 100 * 1024);
    EXPECT_EQ(test::ReadAll(backup), previous);
    EXPECT_EQ(Files(), (QStringList{QStringLiteral("plan.qve"), QStringLiteral("plan.qve.bak"), QStringLiteral("plan.qve.lock")}));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// File > Exit with the user folder's disk full: the settings it writes (here the window's size)
// are said before the program ends, naming the file and why. OK ends it without them: the next
// start has the settings of before. Retry on the still full disk says it again; Retry once there
// is room writes them.
TEST_F(FullDiskSaves, SettingsTheExitCannotWriteAreSaidBeforeTheProgramEnds) {
    const QString settings = QDir(UserDir()).filePath(QStringLiteral("config/qvuser.ini"));
    for (const bool retry : {false, true}) {
        SCOPED_TRACE(retry ? "Retry" : "OK");
        QDir(UserDir()).removeRecursively();
        S = std::make_unique<TPlannerSession>(UserDir());
        S->Restart();
        const QByteArray before = test::ReadAll(settings);
        ASSERT_TRUE(before.contains("[WindowPos]") && !before.contains("Width=700")) << before.toStdString();
        S->Form().resize(700, 600);
        TPlannerSession::Settle();
        QString said, again;
        QPixmap shot;
        ASSERT_TRUE(OnAFullDisk(64, [&] {
            if (retry) {
                OnMessage(QStringLiteral("Retry"), said, &shot);
                OnMessage(QStringLiteral("Retry"), again, nullptr, [] { MakeRoom(); });
            } else {
                OnMessage(QStringLiteral("OK"), said);
            }
            EXPECT_TRUE(S->Menu({"File", "Exit"}));
        })) << "no file-size limit can be set here";
        EXPECT_FALSE(S->Form().isVisible()) << "the program did not end";
        EXPECT_TRUE(said.startsWith(QStringLiteral("These settings could not be written as the program ends:\nCannot write %1: ")
                                        .arg(QDir::toNativeSeparators(settings))))
            << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("Choose Retry to write them again once the cause is removed (room made on the "
                                                 "disk, for instance), or OK to end the program without them: it then starts next "
                                                 "time with the settings it had before.")))
            << said.toStdString();
        if (retry) {
            EXPECT_EQ(again, said);
            EXPECT_TRUE(shot.save(test::ArtifactDir() + QStringLiteral("/exit_settings_not_saved.png")));
            EXPECT_TRUE(test::ReadAll(settings).contains("Width=700")) << test::ReadAll(settings).toStdString();
        } else {
            EXPECT_EQ(test::ReadAll(settings), before);
        }
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        S.reset();
    }
}

// The messages of failed saves and prints in German, as review pictures; each text is the
// language's own, not its key.
TEST_F(FullDiskSaves, TheMessagesReadInGerman) {
    S = std::make_unique<TPlannerSession>(UserDir());
    SetLanguage(QStringLiteral("DE"));
    const QString file = QStringLiteral("/home/planer/Dokumente/Quorvel-Daten/Sommerfest 2026 im großen Saal.pdf");
    const QString reason = QStringLiteral("No space left on device");
    const struct {
        const char* name;
        QString text;
        TMsgDlgButtons buttons;
    } messages[] = {
        {"report_print", PromptText(QStringLiteral("REPORT_PRINT_FAILED"), {PromptText(QStringLiteral("PRINT_FILE_NOT_MADE"), {file, reason})}),
         MsgBtn(mbOK)},
        {"room_print", PromptText(QStringLiteral("ROOMPRT_PRINT_FAILED"), {PromptText(QStringLiteral("PRINT_FILE_KEPT"), {file, reason})}),
         MsgBtn(mbOK)},
        {"mail_print", PromptText(QStringLiteral("MAIL_PRINT_FAILED"), {PromptText(QStringLiteral("PRINT_FILE_NOT_MADE"), {file, reason})}),
         MsgBtn(mbOK)},
        {"card_print", PromptText(QStringLiteral("CARD_PRINT_FAILED"), {PromptText(QStringLiteral("PRINT_FILE_NOT_MADE"), {file, reason})}),
         MsgBtn(mbOK)},
        {"source_not_stored", PromptText(QStringLiteral("DATASOURCE_NOT_STORED"), {QStringLiteral("Verein"), QStringLiteral("/home/planer/.local/share/Quorvel/config/dbconfig.ini"), reason}),
         MsgBtn(mbOK)},
        {"source_not_removed", PromptText(QStringLiteral("DATASOURCE_NOT_REMOVED"), {QStringLiteral("Verein"), QStringLiteral("/home/planer/.local/share/Quorvel/config/dbconfig.ini"), reason}),
         MsgBtn(mbOK)},
        {"source_name_refused", PromptText(QStringLiteral("DATASOURCE_NAME_REFUSED"), {QStringLiteral("Verein [2026]")}), MsgBtn(mbOK)},
        {"event_no_file", PromptText(QStringLiteral("EVENT_SAVE_FAILED_NO_FILE"), {QStringLiteral("/home/planer/Sommerfest.qvex"), reason}),
         MsgBtn(mbOK)},
        {"exit_settings", PromptText(QStringLiteral("SETTINGS_NOT_SAVED_AT_EXIT"), {QStringLiteral("Cannot write /home/planer/.local/share/Quorvel/config/qvuser.ini: ") + reason}),
         MsgBtn(mbOK) | MsgBtn(mbRetry)},
    };
    for (const auto& m : messages) {
        SCOPED_TRACE(m.name);
        EXPECT_FALSE(m.text.contains(QLatin1String("_FAILED")) || m.text.contains(QLatin1String("_NOT_")) ||
                     m.text.contains(QLatin1String("_REFUSED")))
            << "a key stands in the text: " << m.text.toStdString();
        std::unique_ptr<TMessageForm> box(CreateMessageDialog(m.text, mtError, m.buttons, mbOK));
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_TRUE(box->grab().save(test::ArtifactDir() + QStringLiteral("/full_disk_%1_de.png").arg(QLatin1String(m.name))));
    }
}

} // namespace
} // namespace qv
