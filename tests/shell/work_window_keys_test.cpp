// A command's key typed while a work window holds the main window (the progress of Seat
// Automatically, of an import): the command starts once the work is over, as if typed then.
// Before, Ctrl+S typed while the seating's progress showed was lost without a word, and the
// event stayed unsaved with its "*".

#include "common/planner_session.h"
#include "common/test_support.h"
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

    TQV_Event* Event() const { return S->Form().Hub()->EventData(); }
    int SeatLinksInFile() const { return QString::fromUtf8(test::ReadAll(File)).count(QStringLiteral("<seat-link")); }

    std::unique_ptr<TPlannerSession> S;
    QString File;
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

} // namespace
} // namespace qv
