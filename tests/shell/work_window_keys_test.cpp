// A command's key typed while a work window holds the main window (the progress of Seat
// Automatically, of an import, of the ticket mailing, of a report run): the command starts once
// the work is over, as if typed then. Before, Ctrl+S typed while the seating's progress showed
// was lost without a word, and the event stayed unsaved with its "*"; so it was in the ticket
// mailing's and the report run's windows.

#include "common/mail_test_servers.h"
#include "common/planner_session.h"
#include "common/test_support.h"
#include "guestviews/ticket_form.h"
#include "guestviews/ticket_tree_frame.h"
#include "new_report.h"
#include "reports/report_progress.h"
#include "server/mail_config.h"
#include "server/secret_store.h"
#include "shell/ticketing_mode.h"
#include "dialogs/progress_dialog.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "eventdata/room_list.h"
#include "eventdata/seating_progress.h"
#include "plan/guest.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "views/seated_room.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace qv {
namespace {

using test::TPlannerSession;

class WorkWindowKeys : public ::testing::Test {
protected:
    void TearDown() override {
        ProgramSeatingProgress().SetTrialHook(nullptr);
        S.reset();
        SetMailSecretStore(nullptr);
        ReleaseMailConfig();
    }

    // An event file of two tables of ten, nobody seated, opened through File > Open Event.
    void OpenUnseatedEvent() {
        S = std::make_unique<TPlannerSession>();
        File = S->UserDir() + QStringLiteral("/gala.qve");
        {
            test::TSeatedRoom seated(2, 2);
            for (TQV_Table* table : seated.Tables)
                for (qint32 s = 0; s < table->GetSeatCount(); ++s) table->GetSeat(s)->setGuestInternal(nullptr);
            seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(seated.Event, File, error)) << error.toStdString();
        }
        SetDataServices(&S->Form());
        S->OnFileDialog(File);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        ASSERT_FALSE(S->Form().windowTitle().endsWith(u'*'));
    }

    // The event saved to a file of the test's folder (before the program starts: the event's
    // own services give way to the program's), then opened through File > Open Event.
    void SaveEvent(TQV_Event& event) {
        File = Dir.filePath(QStringLiteral("gala.qve"));
        QString error;
        ASSERT_TRUE(SaveEventXMLFile(event, File, error)) << error.toStdString();
    }
    void OpenSavedEvent() {
        S = std::make_unique<TPlannerSession>();
        SetDataServices(&S->Form());
        S->OnFileDialog(File);
        ASSERT_TRUE(S->Menu({"File", "Open Event..."}));
        ASSERT_FALSE(S->Form().windowTitle().endsWith(u'*'));
    }

    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    int SeatLinksInFile() const { return QString::fromUtf8(test::ReadAll(File)).count(QStringLiteral("<seat-link")); }

    std::unique_ptr<TPlannerSession> S;
    QString File;
    std::unique_ptr<TQVFileSecretStore> Secrets;
    QTemporaryDir Dir;
};

// Guests > Select All, Seating > Seat Automatically, and Ctrl+S typed into the progress window
// while the seater works: once the seating is over the event is saved with every seat, the
// caption loses its "*", and nothing is asked.
TEST_F(WorkWindowKeys, SaveTypedWhileTheSeatingRunsSavesTheSeatedEventOnceItIsOver) {
    ASSERT_NO_FATAL_FAILURE(OpenUnseatedEvent());
    const int guests = Event()->GuestList()->Count();
    ASSERT_EQ(SeatLinksInFile(), 0);
    ASSERT_TRUE(S->Menu({"Guests", "Select All"}));

    // The seater waits at its first trial until the key has been typed into its window.
    QSemaphore typed;
    std::atomic<bool> first{true};
    bool windowShown = false;
    ProgramSeatingProgress().SetTrialHook([&](int) {
        if (!first.exchange(false)) return;
        QMetaObject::invokeMethod(
            &S->Form(),
            [&] {
                TFormProgressDialog* window = TFormProgressDialog::Instance();
                windowShown = window && window->isVisible();
                if (window) QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
                typed.release();
            },
            Qt::QueuedConnection);
        typed.tryAcquire(1, 20000);
    });
    S->LetPass(QStringLiteral("qv::TFormProgressDialog"));
    S->WatchForDialogs();
    ASSERT_TRUE(S->Menu({"Seating", "Seat Automatically"}));
    EXPECT_TRUE(windowShown);

    EXPECT_TRUE(QTest::qWaitFor([&] { return SeatLinksInFile() == guests; }, 20000))
        << "the file holds " << SeatLinksInFile() << " of " << guests << " seats";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !S->Form().windowTitle().endsWith(u'*'); }, 5000))
        << S->Form().windowTitle().toStdString();
    for (qint32 i = 0; i < guests; ++i) EXPECT_NE(Event()->GuestList()->GetGuest(i)->GetSeat(), nullptr);
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The same for File > Import Guests > From a File: Ctrl+S typed into the import's progress
// window saves the event with the imported guests once the import is over.
TEST_F(WorkWindowKeys, SaveTypedWhileAnImportRunsSavesTheImportedGuestsOnceItIsOver) {
    ASSERT_NO_FATAL_FAILURE(OpenUnseatedEvent());
    const int before = Event()->GuestList()->Count();
    constexpr int kRows = 1500;
    QByteArray csv = "First name;Surname\r\n";
    for (int i = 0; i < kRows; ++i) csv += "Gast" + QByteArray::number(i) + ";Importiert\r\n";
    const QString list = S->UserDir() + QStringLiteral("/guests.csv");
    test::WriteFile(list, csv);

    S->OnFileDialog(list);
    S->OnDialog(QStringLiteral("FormDataImport"), [](QWidget* d) {
        auto* sep = TPlannerSession::FieldByLabel<QComboBox>(d, QStringLiteral("Separator"));
        ASSERT_NE(sep, nullptr);
        ASSERT_TRUE(TPlannerSession::Choose(sep, QStringLiteral("Semicolon ( ; )")));
        TPlannerSession::Tick(d, QStringLiteral("The first line holds column headings"));
        TPlannerSession::Click(d, QStringLiteral("Import guests"));
    });
    bool typed = false;
    S->OnDialog(QStringLiteral("qv::TFormImportProgressDialog"), [&typed](QWidget* d) {
        QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
        typed = true;
    });
    S->OnMessage(QStringLiteral("OK"));
    ASSERT_TRUE(S->Menu({"File", "Import Guests", "From a File (CSV, Excel)..."}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_TRUE(typed);
    ASSERT_EQ(Event()->GuestList()->Count(), before + kRows);

    EXPECT_TRUE(QTest::qWaitFor([&] { return test::ReadAll(File).contains("Gast1499"); }, 20000))
        << "the imported guests were not saved";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !S->Form().windowTitle().endsWith(u'*'); }, 5000))
        << S->Form().windowTitle().toStdString();
}

// Reports > Tickets, a seated guest's ticket checked on the page "Mail tickets", Tickets > Send by
// E-mail to a mail server that never answers; Ctrl+S typed into the mailing's progress window,
// then Stop: once the mailing is over the event is saved with the ticket as the job left it.
TEST_F(WorkWindowKeys, SaveTypedWhileTheTicketMailingRunsSavesOnceItIsOver) {
    test::TSilentServer silent;
    ASSERT_GT(silent.Port(), 0);
    {
        test::TSeatedRoom seated(1, 1);
        seated.Event.GuestList()->GetGuest(0)->FGuestData->SetField(QStringLiteral("EMAIL"), QStringLiteral("anna@example.org"));
        seated.Event.RoomList()->AddRoomWithPlan(std::move(seated.Room), QStringLiteral("Hall"));
        ASSERT_NO_FATAL_FAILURE(SaveEvent(seated.Event));
    }
    ASSERT_NO_FATAL_FAILURE(OpenSavedEvent());
    // The mail settings of a planner's account; the password stays in a file of the user folder.
    Secrets = std::make_unique<TQVFileSecretStore>(S->UserDir() + QStringLiteral("/secrets.json"));
    SetMailSecretStore(Secrets.get());
    TGenericDataSet* system = S->Form().Hub()->SystemData();
    system->SetField(mailfields::kServer, QStringLiteral("127.0.0.1"));
    system->SetField(mailfields::kPort, QString::number(silent.Port()));
    system->SetField(mailfields::kUser, QStringLiteral("planner"));
    system->SetField(mailfields::kFromAddr, QStringLiteral("events@planner.test"));
    system->SetField(mailfields::kFromName, QStringLiteral("Events"));
    system->SetField(mailfields::kReplyTo, QStringLiteral("answers@planner.test"));
    ReleaseMailConfig();

    ASSERT_TRUE(S->Menu({"Reports", "Tickets"}));
    TQVTicketForm* window = S->Form().Ticketing()->TicketForm();
    TPlannerSession::ShowTab(window, QStringLiteral("Mail tickets"));
    TTicketSelFrame* list = window->MailTree();
    TQV_Guest* anna = Event()->GuestList()->GetGuest(0);
    TPlannerSession::ClickCheckBox(list->Tree(), list->Model()->IndexOf(list->GuestNode(anna)));
    ASSERT_TRUE(anna->IsSelectedForMailing());
    ASSERT_FALSE(test::ReadAll(File).contains("<ticket ")) << "the file holds a ticket before the mailing";

    // Once the mail is under way (the server has its connection), Ctrl+S is typed into the
    // mailing's window and Stop clicked.
    bool typed = false;
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, [&] {
        if (typed || !silent.HasClient()) return;
        for (QProgressDialog* d : S->Form().findChildren<QProgressDialog*>())
            if (d->isVisible()) {
                QTest::keyClick(d, Qt::Key_S, Qt::ControlModifier);
                typed = true;
                TPlannerSession::Click(d, QStringLiteral("Stop"));
            }
    });
    typist.start(20);
    S->OnMessage(QStringLiteral("OK"));
    S->LetPass(QStringLiteral("QProgressDialog"));
    ASSERT_TRUE(S->Menu({"Tickets", "Send by E-mail"}));
    typist.stop();
    ASSERT_TRUE(typed) << "the mail never got under way";
    EXPECT_FALSE(anna->TicketHasBeenMailed());

    EXPECT_TRUE(QTest::qWaitFor([&] { return !S->Form().windowTitle().endsWith(u'*'); }, 10000))
        << S->Form().windowTitle().toStdString();
    EXPECT_TRUE(test::ReadAll(File).contains("<ticket ")) << "the checked ticket was not saved";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Reports > New Report..., a guest list of 2,000 guests: Ctrl+S typed into the window of the
// report's run, then Stop: once the run is over the event is saved with the new report.
TEST_F(WorkWindowKeys, SaveTypedWhileAReportRunsSavesTheNewReportOnceTheRunIsOver) {
    {
        TQV_Event event;
        for (int i = 0; i < 2000; ++i) {
            auto guest = std::make_unique<TQV_Guest>(&event, nullptr);
            guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Gast%1").arg(i));
            guest->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Familie %1").arg(i % 97));
            event.GuestList()->AddGuest(std::move(guest));
        }
        ASSERT_NO_FATAL_FAILURE(SaveEvent(event));
    }
    ASSERT_NO_FATAL_FAILURE(OpenSavedEvent());
    // While the report runs: until its window is due the run is held here (the program's
    // event loop turns while it runs); once the window shows, Ctrl+S is typed into it and Stop
    // clicked.
    QElapsedTimer held;
    bool typed = false;
    QTimer runWatch;
    QObject::connect(&runWatch, &QTimer::timeout, [&] {
        if (typed || !TReportRunWatch::Current()) return;
        auto* run = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (run && run->isVisible() && run->objectName() == QLatin1String("REPORT_PROGRESS")) {
            QTest::keyClick(run, Qt::Key_S, Qt::ControlModifier);
            typed = true;
            for (QPushButton* b : run->findChildren<QPushButton*>())
                if (b->text().remove(u'&') == QStringLiteral("Stop")) QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
        if (!held.isValid()) held.start();
        (void)QTest::qWaitFor([&held] { return held.elapsed() >= 500; }, 5000);
    });
    runWatch.start(5);
    S->LetPass(QStringLiteral("REPORT_PROGRESS"));
    ASSERT_TRUE(test::NewReport(*S, QStringLiteral("Guests"), QStringLiteral("Guest list")));
    runWatch.stop();
    ASSERT_TRUE(typed) << "the run's window never came up";

    EXPECT_TRUE(QTest::qWaitFor([&] { return !S->Form().windowTitle().endsWith(u'*'); }, 10000))
        << S->Form().windowTitle().toStdString();
    EXPECT_TRUE(test::ReadAll(File).contains("Guests")) << "the new report was not saved";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

} // namespace
} // namespace qv
