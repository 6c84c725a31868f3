// A server event that a third client deletes (with what belongs to it) while a planner has it
// open: the poll says so once, nothing more goes to the server, and the planner keeps the event
// as a file of this computer or puts it on the server again, whole.

#include "common/odata_test_server.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "reports/report_list.h"
#include "foundation/qv_timer.h"
#include "server/guid_text.h"
#include "server/http_client.h"
#include "server/rest_module.h"
#include "shell/new_report.h"
#include "shell/server_host.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

// Runs a planner session against a loopback test server, has a third client delete the event the
// planner holds open, and checks what the next PollTick brings up and what each answer leaves
// behind. The order matters: Seed before Open, which loads the event from the server; the deletion
// after Open; and the dialog answers registered before the poll that raises the dialogs. The
// planner's side is read through the session's form and hub, the server's side through its table
// dumps and request log, so the two are checked independently of each other.
class ServerEventDeleted : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a server.
    // The program directory needs the server's URL, hence it is made here and not in the member's
    // initializer.
    void SetUp() override {
        ASSERT_TRUE(FServer.Running());
        FProgram = std::make_unique<test::TServerProgramDir>(FServer.URL());
    }

    // Takes the row by value, so the caller's object stays as it was. The stamps are fixed, with
    // the modification after the creation, and every seeding of a row carries the same ones.
    static QJsonObject Stamped(QJsonObject row) {
        row.insert(QStringLiteral("Ts_create"), QStringLiteral("/Date(1000)/"));
        row.insert(QStringLiteral("Ts_modif"), QStringLiteral("/Date(2000)/"));
        return row;
    }
    // The same text goes into the seeded rows, the resource keys and the comparison in
    // StoredGuests, which compares it as a plain string.
    QString EventID() const { return GUIDToText36(FEvent); }
    // The event "Gala" with Anna and Bert (again).
    void Seed() const {
        FServer.Seed(QStringLiteral("Events"), {Stamped({{QStringLiteral("Event_ID"), EventID()},
                                                        {QStringLiteral("EVENTNAME"), QStringLiteral("Gala")}})});
        QJsonArray guests;
        // Both guests get the same surname, so the first name is what tells them apart in the
        // later checks.
        for (const auto& [id, name] : {std::pair{FAnna, "Anna"}, std::pair{FBert, "Bert"}})
            guests.append(Stamped({{QStringLiteral("FK_event_ID"), EventID()},
                                   {QStringLiteral("Person_ID"), GUIDToText36(id)},
                                   {QStringLiteral("FIRSTNAME"), QString::fromLatin1(name)},
                                   {QStringLiteral("SURNAME"), QStringLiteral("Meier")}}));
        FServer.Seed(QStringLiteral("Guests"), guests);
        // The report "Programme", which the third client leaves on the server.
        FServer.Seed(QStringLiteral("Reports"),
                     {Stamped({{QStringLiteral("FK_event_ID"), EventID()},
                               {QStringLiteral("Report_ID"), GUIDToText36(FProgramme)},
                               {QStringLiteral("Report_name"), QStringLiteral("Programme")},
                               {QStringLiteral("Reporttemplate"), QStringLiteral("process_report.xml")},
                               {QStringLiteral("Report_data"),
                                QStringLiteral("<report guid=\"%1\" description=\"Programme\">\n<report-data>\n"
                                               "<RPT_NAME>Programme</RPT_NAME>\n</report-data>\n</report>\n")
                                    .arg(GUIDToText36(FProgramme))}})});
    }
    // The checks are EXPECT and not ASSERT because a function that returns a value cannot use the
    // ASSERT macros. A load that went wrong is therefore reported here, but the test goes on with
    // the session.
    std::unique_ptr<TPlannerSession> Open() const {
        auto s = std::make_unique<TPlannerSession>(QString(), QSize(1280, 860), FProgram->Path());
        s->LetPass(QStringLiteral("ServerWaitForm"));
        EXPECT_TRUE(s->Menu({"File", "Load from Server"}));
        EXPECT_EQ(s->Form().Hub()->EventData()->EEventID(), FEvent);
        EXPECT_EQ(s->Form().Hub()->EventData()->GuestList()->Count(), 2);
        return s;
    }
    // A third client deletes the event with plain requests, then its guests, as a server that
    // deletes what belongs to an event does.
    void ThirdClientDeletesTheEvent() const {
        // Sends one DELETE under a session ID and user of its own and returns the HTTP status,
        // which the callers compare with 204 (No Content).
        const auto remove = [this](const QString& resource) {
            TQVHttpRequest request;
            request.method = "DELETE";
            request.url = FServer.URL() + resource;
            request.headers = {{"QV_SESSIONID", "third"}, {"REMOTE_USER", "CARL"}};
            return TQVHttpClient().Execute(request).status;
        };
        // A failed ASSERT leaves only this function, not the test that called it. That is why the
        // tests wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(remove(QStringLiteral("Events(guid'%1')").arg(EventID())), 204);
        for (const QUuid& guest : {FAnna, FBert})
            ASSERT_EQ(remove(QStringLiteral("Guests(FK_event_ID=guid'%1',Person_ID=guid'%2')").arg(EventID(), GUIDToText36(guest))),
                      204);
    }
    // Any row in Events counts, whatever its key. That is enough while the tests seed a single
    // event.
    bool EventStored() const { return !FServer.Dump(QStringLiteral("Events")).isEmpty(); }
    // Sorted, so that the comparison does not hang on the order of the server's rows. Duplicates
    // stay in: a guest uploaded twice would give Anna, Anna, Bert and fail the check.
    QStringList StoredGuests() const {
        QStringList names;
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Guests")))
            if (v[QStringLiteral("FK_event_ID")].toString() == EventID()) names << v[QStringLiteral("FIRSTNAME")].toString();
        names.sort();
        return names;
    }
    // Compares the whole name, so "Programme v2" does not count as "Programme". The rename check
    // relies on this.
    bool ReportStored(const QString& name) const {
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Reports")))
            if (v[QStringLiteral("Report_name")].toString() == name) return true;
        return false;
    }
    // Counts reads and writes since the log began, so it means something only as a difference
    // between two moments.
    int Requests() const { return int(FServer.RequestLog().size()); }
    // Every method other than GET counts as a write, deletions included.
    int Writes() const {
        int n = 0;
        for (const QJsonValue& r : FServer.RequestLog())
            n += r[QStringLiteral("method")].toString() != QStringLiteral("GET") ? 1 : 0;
        return n;
    }
    // Nothing more reaches the server: a poll asks nothing, and a new report is not sent.
    void NothingGoesToTheServer(TPlannerSession& s, const QString& report) const {
        // Both counts are taken before the poll. The write count is compared only at the end, so
        // it covers the poll as well as the new report.
        const int writes = Writes();
        const int requests = Requests();
        // The tick is called directly, since waiting for a stopped timer would prove nothing.
        // Settle comes before the count so that work the tick set off can still show in the log.
        s.Form().ServerHost()->PollTick();
        TPlannerSession::Settle();
        EXPECT_EQ(Requests(), requests) << "the poll still asks the server";
        EXPECT_FALSE(s.Form().ServerHost()->RESTModule()->PollTimer()->IsExecuting());
        ASSERT_TRUE(test::NewReport(s, report, QStringLiteral("Guest list")));
        EXPECT_EQ(Writes(), writes) << "the new report went to the deleted event";
    }

    // Declared before FProgram, so it is destroyed after it. The sessions are locals of the test
    // bodies and end before both.
    test::TODataTestServer FServer{test::SourceDir()};
    std::unique_ptr<test::TServerProgramDir> FProgram;
    // GoogleTest builds a new fixture for each test, so each test has fresh keys. The cases looped
    // over within one test share them, which is why each case has to clear the server's rows.
    QUuid FEvent = QUuid::createUuid();
    QUuid FAnna = QUuid::createUuid();
    QUuid FBert = QUuid::createUuid();
    QUuid FProgramme = QUuid::createUuid();
    QTemporaryDir FFiles;
};

// The question comes with the next poll, once; each of its answers does what it says.
TEST_F(ServerEventDeleted, TheNextPollSaysItOnceAndEachAnswerKeepsTheEvent) {
    // The numeric value also goes into the name of the saved file, so KeepAsFile saves to "gala
    // 0.qve".
    enum class TAnswer { KeepAsFile, UploadAgain, LaterThenSynchronize };
    const struct {
        const char* name;
        TAnswer answer;
        bool german;
    } cases[] = {
        {"Yes: kept as a file of this computer", TAnswer::KeepAsFile, false},
        {"No: uploaded again (asked in German)", TAnswer::UploadAgain, true},
        {"Cancel: left without the server; Load from Server and Synchronize ask again, and No uploads it",
         TAnswer::LaterThenSynchronize, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Seed();
        std::unique_ptr<TPlannerSession> s = Open();
        // Switched after loading, so that only the question and its buttons are met in German. The
        // case after this one clicks English captions and so needs a new session to start in
        // English.
        if (c.german) {
            ASSERT_TRUE(s->Menu({"Options", "Language", "German"}));
        }
        ASSERT_NO_FATAL_FAILURE(ThirdClientDeletesTheEvent());

        QString asked;
        const QString button = c.answer == TAnswer::KeepAsFile    ? QStringLiteral("Yes")
                               : c.answer == TAnswer::UploadAgain ? QStringLiteral("Nein")
                                                                  : QStringLiteral("Cancel");
        // The Cancel case is in English too and would get the same picture name as the Yes case,
        // so the handler below takes no picture for it.
        const QString picture = c.german ? QStringLiteral("server_event_deleted_de.png")
                                         : QStringLiteral("server_event_deleted_en.png");
        // Registered before the poll. The text is written to `asked` by reference; if the dialog
        // has no Message label it stays empty, and the check for "Gala" fails.
        s->OnDialog(QStringLiteral("MessageForm"), [&asked, button, picture, &c](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) asked = label->text();
            if (c.answer != TAnswer::LaterThenSynchronize) TPlannerSession::Picture(d, picture);
            TPlannerSession::Click(d, button);
        });
        const QString file = FFiles.filePath(QStringLiteral("gala %1.qve").arg(int(c.answer)));
        if (c.answer == TAnswer::KeepAsFile) s->OnFileDialog(file);
        s->Form().ServerHost()->PollTick();
        ASSERT_TRUE(s->AllDialogsAnswered(20000)) << "the deleted event is not said";
        // The event's name is data and not translated, so this one check serves both languages.
        EXPECT_TRUE(asked.contains(QStringLiteral("Gala"))) << asked.toStdString();
        // The planner's copy is whole: the other client's deletion of the guests was not taken.
        EXPECT_EQ(s->Form().Hub()->EventData()->GuestList()->Count(), 2);

        switch (c.answer) {
        case TAnswer::KeepAsFile: {
            EXPECT_EQ(s->Form().Hub()->ELoadedEventFileName(), file);
            // Looks for the names in the raw bytes, so the check does not depend on the program
            // reading its own file back.
            const QByteArray saved = test::ReadAll(file);
            EXPECT_TRUE(saved.contains("Anna") && saved.contains("Bert")) << "the file lacks the guests";
            EXPECT_FALSE(s->Form().Hub()->EventData()->IsModified());
            ASSERT_NO_FATAL_FAILURE(NothingGoesToTheServer(*s, QStringLiteral("Here")));
            // Checked after the new report was made, so it also shows that the report did not
            // bring the event back.
            EXPECT_FALSE(EventStored());
            break;
        }
        case TAnswer::UploadAgain:
            // There is no further wait: the upload has to be finished by the time all dialogs are
            // answered.
            EXPECT_TRUE(EventStored()) << "the event is not on the server again";
            EXPECT_EQ(StoredGuests(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert")}));
            EXPECT_TRUE(s->Form().ServerHost()->RESTModule()->PollTimer()->IsExecuting()) << "the event is no longer polled";
            EXPECT_FALSE(s->Form().Hub()->EventData()->IsModified()) << "the uploaded event shows unsaved changes";
            break;
        case TAnswer::LaterThenSynchronize:
            EXPECT_TRUE(s->Form().Hub()->EventData()->IsModified()) << "closing would not offer to save the event";
            ASSERT_NO_FATAL_FAILURE(NothingGoesToTheServer(*s, QStringLiteral("Meanwhile")));
            // A report the server kept is renamed meanwhile, without the server.
            s->OnNamePrompt(QStringLiteral("Programme v2"));
            // The change is made to a report whose server row still carries the old name, so the
            // later upload has to reach that row and not just add new ones.
            ASSERT_TRUE(s->Menu({"Reports", "Rename Report", "Programme"}));
            // Load from Server would replace the event: asked first, and Cancel keeps it.
            s->OnMessage(QStringLiteral("Cancel"));
            ASSERT_TRUE(s->Menu({"File", "Load from Server"}));
            EXPECT_EQ(s->Form().Hub()->EventData()->GuestList()->Count(), 2);
            // Two reports: the seeded "Programme", now renamed, and "Meanwhile" made just before.
            // A load that went ahead despite Cancel would disturb this count or the guests'.
            EXPECT_EQ(s->Form().Hub()->EventData()->ReportList()->Count(), 2);
            s->OnDialog(QStringLiteral("MessageForm"), [](QWidget* d) {
                TPlannerSession::Picture(d, QStringLiteral("server_event_deleted_at_synchronize.png"));
                TPlannerSession::Click(d, QStringLiteral("No"));
            });
            ASSERT_TRUE(s->Menu({"File", "Synchronize with Server"}));
            EXPECT_TRUE(EventStored()) << "the event is not on the server again";
            EXPECT_EQ(StoredGuests(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert")}));
            EXPECT_TRUE(ReportStored(QStringLiteral("Meanwhile"))) << "the report made meanwhile was not uploaded";
            EXPECT_TRUE(ReportStored(QStringLiteral("Programme v2"))) << "the report renamed meanwhile kept its old name";
            // Together with the check above, this shows that the rename replaced the old row
            // rather than leaving a second one beside it.
            EXPECT_FALSE(ReportStored(QStringLiteral("Programme")));
            EXPECT_TRUE(s->Form().ServerHost()->RESTModule()->PollTimer()->IsExecuting());
            break;
        }
        // One answer is registered for each question expected, so this is the check that the
        // deletion is not announced a second time.
        EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
        // The next case starts from the event as seeded.
        FServer.OtherUserWrites("DELETE", QStringLiteral("Events(guid'%1')").arg(EventID()), {});
        // The keys come from the server's dump because the planner chose the keys of the reports
        // it made, and the test does not know them.
        for (const QJsonValue& v : FServer.Dump(QStringLiteral("Reports")))
            FServer.OtherUserWrites("DELETE",
                                    QStringLiteral("Reports(FK_event_ID=guid'%1',Report_ID=guid'%2')")
                                        .arg(EventID(), v[QStringLiteral("Report_ID")].toString()),
                                    {});
    }
}

// A host typed on the Event page and not applied when the poll finds the event deleted: No (put
// it on the server again) asks first whether to apply the changes; Yes applies them, and the
// event goes up with the host typed.
TEST_F(ServerEventDeleted, UploadingItAgainTakesWhatIsTyped) {
    Seed();
    std::unique_ptr<TPlannerSession> s = Open();
    ASSERT_TRUE(s->Menu({"View", "Event"}));
    QWidget* page = s->Form().PageControl()->currentWidget();
    auto* host = TPlannerSession::FieldByLabel<QLineEdit>(page, QStringLiteral("Host"));
    ASSERT_NE(host, nullptr);
    // Only typed, with nothing done to apply it, so the event does not have the value yet when the
    // poll finds the deletion.
    TPlannerSession::Type(host, QStringLiteral("Carla Meier"));
    ASSERT_NO_FATAL_FAILURE(ThirdClientDeletesTheEvent());

    QString deleted;
    QString apply;
    // The two answers are meant for two questions in this order. Keeping each text lets the checks
    // below tell whether the deletion was asked about first and the applying second.
    s->OnMessage(QStringLiteral("No"), &deleted);
    s->OnMessage(QStringLiteral("Yes"), &apply);
    s->Form().ServerHost()->PollTick();
    ASSERT_TRUE(s->AllDialogsAnswered(20000)) << "the deleted event or the edits not applied are not asked";
    EXPECT_TRUE(deleted.contains(QStringLiteral("Gala"))) << deleted.toStdString();
    EXPECT_TRUE(apply.contains(QStringLiteral("Apply"), Qt::CaseInsensitive)) << apply.toStdString();
    ASSERT_TRUE(EventStored()) << "the event is not on the server again";
    QString stored;
    // Keeps the last row's value, which is the event's as only one is stored. A row without the
    // field gives an empty text and fails the comparison.
    for (const QJsonValue& v : FServer.Dump(QStringLiteral("Events"))) stored = v[QStringLiteral("EVT_HOST")].toString();
    EXPECT_EQ(stored, QStringLiteral("Carla Meier")) << "the upload left out the host typed";
    // The planner's own event must have the host as well, so the typed value was applied here and
    // not merely added to the upload.
    EXPECT_EQ(s->Form().Hub()->EventData()->GetField(QStringLiteral("EVT_HOST")), QStringLiteral("Carla Meier"));
    EXPECT_EQ(StoredGuests(), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert")}));
    EXPECT_TRUE(s->UnexpectedDialogs().isEmpty()) << s->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
