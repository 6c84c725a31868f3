// The automatic seating command of the guest list as a planner meets it: while it runs, the
// commands that replace, close or reshape the event are off and refuse when reached all the
// same; one progress window, modal to the main window, for the whole command; the result
// reaches the lists at once.

#include "guestviews_fixture.h"

#include "controls/drop_files_target.h"
#include "dialogs/progress_dialog.h"
#include "eventdata/event_busy.h"
#include "eventdata/seating_progress.h"

#include <QAction>
#include <QDir>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>

namespace qv {
namespace {

using test::GuestViewsTest;

class SeatingCommand : public GuestViewsTest {
protected:
    // Two rooms of two tables of four, an empty group and six guests, all selected.
    void BuildAndSelect() {
        for (const char* room : {"Hall", "Tent"})
            for (int t = 0; t < 2; ++t) AddRoundTable(QString::fromLatin1(room), 4);
        AddGroup(QStringLiteral("Family"));
        for (const char* n : {"Ann", "Bea", "Cid", "Dan", "Eve", "Fay"})
            Guests.append(AddGuest(QString::fromLatin1(n), QStringLiteral("S")));
        Tree()->Rebuild();
        for (TQV_Guest* g : Guests) Tree()->SelectGuest(g, false, false);
        Tree()->UpdateActions();
    }
    void TearDown() override {
        ProgramSeatingProgress().SetTrialHook(nullptr);
        GuestViewsTest::TearDown();
    }
    QList<TQV_Guest*> Guests;
};

TEST_F(SeatingCommand, WhileItRunsTheEventIsNeitherReplacedNorClosedNorReshaped) {
    BuildAndSelect();
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("other.qve"));
    ASSERT_TRUE(Form->EventFiles()->SaveEventData(file));
    TQV_Event* event = Event();
    const qsizetype groups = event->GroupList()->Count();

    // The first trial waits until the window's thread has tried every command.
    QSemaphore tried;
    std::atomic<bool> first{true};
    QStringList enabled;
    bool busy = false;
    bool modal = false;
    ProgramSeatingProgress().SetTrialHook([&](int) {
        if (!first.exchange(false)) return;
        QMetaObject::invokeMethod(
            Form.get(),
            [&] {
                busy = event->IsBusy();
                TFormProgressDialog* window = TFormProgressDialog::Instance();
                modal = window && window->isVisible() && window->windowModality() == Qt::WindowModal;
                Form->WindowServices()->UpdateActions();
                Tree()->UpdateActions();
                for (const char* name : {"NEWEVENT", "LOADEVENT", "RECENTFILES_SEL", "EXIT_ACTION", "REMOVEPERSON",
                                         "REMOVEGROUP", "SEATGUEST", "UNSEATGUESTS"})
                    if (QAction* a = Form->WindowServices()->FindAction(QString::fromLatin1(name)); a && a->isEnabled())
                        enabled << QString::fromLatin1(name);
                for (const char* name : {"REMOVEPERSON", "REMOVEGROUP", "ADDPERSON", "ADDGROUP", "SEATGUEST"})
                    if (Tree()->FindFrameAction(QString::fromLatin1(name))->isEnabled())
                        enabled << QStringLiteral("list ") + QString::fromLatin1(name);
                // Reached all the same (a shortcut, a script, the window manager):
                // Without the refusals: do not save the old event, do delete the guests.
                Prompts.Answers = {mrNo, mrYes, mrYes, mrYes, mrYes, mrYes, mrYes, mrYes};
                Form->EventFiles()->NewEvent();
                Form->OpenEventFile(file);
                TDropFilesInfo drop;
                drop.Files = {file};
                Form->EventFiles()->FormDropFiles(nullptr, drop);
                Form->close();
                Tree()->RemoveSelectedGuests();
                Tree()->UnseatSelectedGuests();
                tried.release();
            },
            Qt::QueuedConnection);
        tried.tryAcquire(1, 20000); // a run that hangs fails instead
    });
    Tree()->FindFrameAction(QStringLiteral("SEATGUEST"))->trigger();

    EXPECT_TRUE(busy);
    EXPECT_TRUE(modal);
    EXPECT_EQ(enabled, QStringList());
    EXPECT_EQ(Event(), event); // neither replaced nor freed
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(event->GuestList()->Count(), Guests.size());
    EXPECT_EQ(event->GroupList()->Count(), groups);
    int refused = 0;
    for (const TQVPromptRequest& request : Prompts.Asked) {
        EXPECT_EQ(request.key, QStringLiteral("EVENT_BUSY"));
        refused += request.key == QLatin1String("EVENT_BUSY");
    }
    EXPECT_GE(refused, 5);
    // The command ran to its end: everybody seated, the window gone, the commands back.
    EXPECT_FALSE(event->IsBusy());
    for (TQV_Guest* g : Guests) EXPECT_NE(g->GetSeat(), nullptr) << qPrintable(g->GuestName());
    EXPECT_TRUE(QTest::qWaitFor([] { return TFormProgressDialog::Instance() == nullptr; }));
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(Form->WindowServices()->FindAction(QStringLiteral("NEWEVENT"))->isEnabled());
    EXPECT_TRUE(Form->WindowServices()->FindAction(QStringLiteral("SEATGUEST"))->isEnabled());
}

// Seating over two rooms is three runs (each room, then both). A cancelled guest of the
// selection is asked about once in the whole command, by name: No keeps that guest cancelled
// and off the seats in the later runs too, Yes seats the guest, no longer cancelled.
TEST_F(SeatingCommand, ACancelledGuestIsAskedAboutOnceInTheWholeCommand) {
    BuildAndSelect();
    TQV_Guest* bea = Guests[1];
    TQV_Guest* eve = Guests[4];
    bea->SetGuestState(csCancelled);
    eve->SetGuestState(csCancelled);
    Prompts.Answers = {mrNo, mrYes};
    Tree()->FindFrameAction(QStringLiteral("SEATGUEST"))->trigger();

    QStringList asked;
    for (const TQVPromptRequest& request : Prompts.Asked) {
        EXPECT_EQ(request.key, QStringLiteral("SEAT_CANCELLED_GUEST"));
        asked << (request.args.isEmpty() ? QString() : request.args.constFirst().toString());
    }
    ASSERT_EQ(asked.size(), 2) << qPrintable(asked.join(QStringLiteral(", ")));
    EXPECT_EQ(QSet<QString>(asked.begin(), asked.end()), (QSet<QString>{bea->GuestName(), eve->GuestName()}));
    TQV_Guest* declined = asked.constFirst() == bea->GuestName() ? bea : eve;
    TQV_Guest* accepted = declined == bea ? eve : bea;
    EXPECT_EQ(declined->GetSeat(), nullptr);
    EXPECT_EQ(declined->GetGuestState(), csCancelled);
    EXPECT_NE(accepted->GetSeat(), nullptr);
    EXPECT_EQ(accepted->GetGuestState(), csUnconfirmed);
    for (TQV_Guest* g : Guests)
        if (g != declined) {
            EXPECT_NE(g->GetSeat(), nullptr) << qPrintable(g->GuestName());
        }
}

} // namespace
} // namespace qv
