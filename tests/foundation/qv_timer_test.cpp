#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "foundation/qv_timer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace qv;

namespace {

// Generous: the suite also runs on a loaded machine pinned to one core.
constexpr int kWaitMs = 10000;

// Waits on the main thread's event loop until the timer has ticked Count times.
bool WaitForTicks(const int& Ticks, int Count) {
    return QTest::qWaitFor([&] { return Ticks >= Count; }, kWaitMs);
}

// Lets the event loop run long enough for a stray tick to arrive.
void Settle() {
    QTest::qWait(100);
}

// Captures qWarning output while alive.
class WarningCapture {
public:
    WarningCapture() { FPrevious = qInstallMessageHandler(&Handle); }
    ~WarningCapture() {
        qInstallMessageHandler(FPrevious);
        Messages().clear();
    }
    static QStringList& Messages() {
        static QStringList List;
        return List;
    }

private:
    static void Handle(QtMsgType Type, const QMessageLogContext&, const QString& Text) {
        if (Type == QtWarningMsg) Messages() << Text;
    }
    QtMessageHandler FPrevious = nullptr;
};

} // namespace

TEST(QVTimer, EnabledStartsAndStopsButOnAndOffLeaveItAlone) {
    TQVTimer Timer;
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_FALSE(Timer.IsExecuting());
    EXPECT_EQ(Timer.ThreadPriority(), QThread::NormalPriority);

    Timer.SetInterval(60000);
    Timer.SetEnabled(true);
    Timer.SetEnabled(true);
    Timer.On();
    EXPECT_TRUE(Timer.Enabled());
    EXPECT_TRUE(Timer.IsExecuting());

    // Off stops the thread but keeps Enabled, so setting Enabled again does nothing.
    Timer.Off();
    EXPECT_FALSE(Timer.IsExecuting());
    EXPECT_TRUE(Timer.Enabled());
    Timer.SetEnabled(true);
    EXPECT_FALSE(Timer.IsExecuting());

    Timer.SetEnabled(false);
    Timer.On();
    EXPECT_FALSE(Timer.Enabled());
    EXPECT_TRUE(Timer.IsExecuting());
    Timer.SetEnabled(false); // already false: the running timer stays on
    EXPECT_TRUE(Timer.IsExecuting());
    Timer.Off();
    Timer.Off();
    EXPECT_FALSE(Timer.IsExecuting());
}

TEST(QVTimer, NegativeIntervalIsRejected) {
    TQVTimer Timer;
    Timer.SetInterval(25);
    EXPECT_THROW(Timer.SetInterval(-1), ERangeError);
    EXPECT_EQ(Timer.Interval(), 25);
}

TEST(QVTimer, TicksRunOnTheMainThreadWithTheTimerAsSender) {
    TQVTimer Timer;
    int Ticks = 0;
    bool WrongThread = false;
    bool WrongSender = false;
    Timer.SetInterval(1);
    Timer.SetOnTimer([&](TQVTimer* Sender) {
        ++Ticks;
        WrongThread |= QThread::currentThread() != QCoreApplication::instance()->thread();
        WrongSender |= Sender != &Timer;
    });
    Timer.On();
    ASSERT_TRUE(WaitForTicks(Ticks, 3));
    Timer.Off();
    EXPECT_FALSE(WrongThread);
    EXPECT_FALSE(WrongSender);
}

// Ticks never overlap, even when the handler spins a nested event loop, and none
// pile up while a handler takes longer than the interval: the next tick starts at
// least one interval after the previous one ended.
TEST(QVTimer, TicksNeitherOverlapNorQueueAndTheIntervalCountsFromTheEnd) {
    struct Case {
        int Interval;
        bool NestedLoop;
    };
    for (const Case& C : {Case{15, false}, Case{15, true}, Case{0, true}}) {
        SCOPED_TRACE(testing::Message() << "interval " << C.Interval << " nested " << C.NestedLoop);
        TQVTimer Timer;
        QElapsedTimer Clock;
        Clock.start();
        std::vector<qint64> Starts, Ends;
        int Depth = 0, MaxDepth = 0, Ticks = 0;
        Timer.SetInterval(C.Interval);
        Timer.SetOnTimer([&](TQVTimer*) {
            MaxDepth = std::max(MaxDepth, ++Depth);
            Starts.push_back(Clock.nsecsElapsed());
            // Longer than the interval, blocking or with the event loop running.
            if (C.NestedLoop)
                QTest::qWait(40);
            else
                QThread::msleep(40);
            Ends.push_back(Clock.nsecsElapsed());
            --Depth;
            ++Ticks;
        });
        Timer.On();
        ASSERT_TRUE(WaitForTicks(Ticks, 4));
        Timer.Off();
        EXPECT_EQ(MaxDepth, 1);
        ASSERT_EQ(Starts.size(), Ends.size());
        for (size_t I = 1; I < Starts.size(); ++I) {
            const qint64 GapMs = (Starts[I] - Ends[I - 1]) / 1000000;
            // One millisecond of slack for clock rounding.
            EXPECT_GE(GapMs, C.Interval - 1) << "tick " << I;
        }
    }
}

TEST(QVTimer, AChangedIntervalTakesEffectAtTheNextWait) {
    TQVTimer Timer;
    int Ticks = 0;
    Timer.SetInterval(1);
    Timer.SetOnTimer([&](TQVTimer* Sender) {
        ++Ticks;
        Sender->SetInterval(60000);
    });
    Timer.On();
    ASSERT_TRUE(WaitForTicks(Ticks, 1));
    Settle();
    EXPECT_EQ(Ticks, 1);
    EXPECT_TRUE(Timer.IsExecuting());
    Timer.Off();
}

TEST(QVTimer, SwitchingOffInsideTheTickStopsAllFurtherTicks) {
    for (const int Interval : {0, 1}) {
        SCOPED_TRACE(Interval);
        TQVTimer Timer;
        int Ticks = 0;
        bool ExecutingAfterOff = true;
        Timer.SetInterval(Interval);
        Timer.SetOnTimer([&](TQVTimer* Sender) {
            ++Ticks;
            Sender->Off();
            ExecutingAfterOff = Sender->IsExecuting();
        });
        Timer.On();
        ASSERT_TRUE(WaitForTicks(Ticks, 1));
        Settle();
        EXPECT_EQ(Ticks, 1);
        EXPECT_FALSE(ExecutingAfterOff);
        EXPECT_FALSE(Timer.IsExecuting());
    }
}

TEST(QVTimer, SwitchingOffAndOnInsideTheTickKeepsOneRunGoing) {
    TQVTimer Timer;
    int Ticks = 0;
    Timer.SetInterval(1);
    Timer.SetOnTimer([&](TQVTimer* Sender) {
        ++Ticks;
        Sender->Off();
        Sender->On();
    });
    Timer.On();
    ASSERT_TRUE(WaitForTicks(Ticks, 5));
    EXPECT_TRUE(Timer.IsExecuting());
    Timer.Off();
    const int AtOff = Ticks;
    Settle();
    EXPECT_EQ(Ticks, AtOff);
}

TEST(QVTimer, ATickThatThrowsDoesNotStopTheTimer) {
    WarningCapture Warnings;
    TQVTimer Timer;
    int Ticks = 0;
    Timer.SetInterval(1);
    Timer.SetOnTimer([&](TQVTimer*) {
        ++Ticks;
        if (Ticks == 1) throw EConvertError(QStringLiteral("bad poll answer"));
        if (Ticks == 2) throw 42;
    });
    Timer.On();
    ASSERT_TRUE(WaitForTicks(Ticks, 4));
    EXPECT_TRUE(Timer.IsExecuting());
    Timer.Off();
    const QStringList& Messages = WarningCapture::Messages();
    ASSERT_EQ(Messages.size(), 2);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("bad poll answer")));
    EXPECT_TRUE(Messages[1].contains(QStringLiteral("unknown exception")));
}

TEST(QVTimer, OffWakesAWaitingThreadAtOnce) {
    TQVTimer Timer;
    int Ticks = 0;
    Timer.SetInterval(60000);
    Timer.SetOnTimer([&](TQVTimer*) { ++Ticks; });
    QElapsedTimer Clock;
    Clock.start();
    Timer.On();
    QTest::qWait(20);
    Timer.Off();
    EXPECT_LT(Clock.elapsed(), kWaitMs);
    EXPECT_FALSE(Timer.IsExecuting());
    EXPECT_EQ(Ticks, 0);
}

// The main thread is kept busy until the worker has handed a tick over; that tick
// runs during Off, and nothing runs after Off has returned.
TEST(QVTimer, OffRunsATickHandedOverButNotYetRun) {
    TQVTimer Timer;
    int Ticks = 0;
    bool RunningDuringTick = true;
    Timer.SetInterval(1);
    Timer.SetOnTimer([&](TQVTimer* Sender) {
        ++Ticks;
        RunningDuringTick = Sender->IsExecuting();
    });
    Timer.On();
    QThread::msleep(50);
    Timer.Off();
    EXPECT_EQ(Ticks, 1);
    EXPECT_FALSE(RunningDuringTick); // the worker has ended when the handler runs
    Settle();
    EXPECT_EQ(Ticks, 1);
}

// A handler run during Off may start the timer again: the new run ticks on.
TEST(QVTimer, AHandedOverTickRunDuringOffMayRestartTheTimer) {
    TQVTimer Timer;
    int Ticks = 0;
    Timer.SetInterval(1);
    Timer.SetOnTimer([&](TQVTimer* Sender) {
        if (++Ticks == 1) Sender->On();
    });
    Timer.On();
    QThread::msleep(50);
    Timer.Off();
    EXPECT_TRUE(Timer.IsExecuting());
    ASSERT_TRUE(WaitForTicks(Ticks, 3));
    Timer.Off();
    const int AtOff = Ticks;
    Settle();
    EXPECT_EQ(Ticks, AtOff);
}

TEST(QVTimer, QuickOffAndOnLeaveOneRunningThread) {
    TQVTimer Timer;
    int Ticks = 0, Depth = 0, MaxDepth = 0;
    Timer.SetInterval(1);
    Timer.SetOnTimer([&](TQVTimer*) {
        MaxDepth = std::max(MaxDepth, ++Depth);
        QCoreApplication::processEvents();
        --Depth;
        ++Ticks;
    });
    for (int I = 0; I < 50; ++I) {
        Timer.Off();
        Timer.On();
        if (I % 10 == 0) QTest::qWait(2);
    }
    EXPECT_TRUE(Timer.IsExecuting());
    ASSERT_TRUE(WaitForTicks(Ticks, 3));
    Timer.Off();
    EXPECT_EQ(MaxDepth, 1);
}

// Destroying a running timer neither deadlocks nor leaves a tick that touches it.
TEST(QVTimer, DestroyingARunningTimerIsSafe) {
    enum class When { Waiting, TickHandedOver, InsideItsTick };
    for (const When W : {When::Waiting, When::TickHandedOver, When::InsideItsTick}) {
        SCOPED_TRACE(static_cast<int>(W));
        auto Timer = std::make_unique<TQVTimer>();
        auto Counter = std::make_shared<int>(0);
        Timer->SetInterval(W == When::Waiting ? 60000 : 1);
        Timer->SetOnTimer([&Timer, Counter, W](TQVTimer*) {
            ++*Counter;
            if (W == When::InsideItsTick) {
                Timer.reset();
                ++*Counter; // the handler's own state outlives the timer
            }
        });
        Timer->On();
        if (W == When::Waiting) QTest::qWait(20);
        if (W == When::TickHandedOver) QThread::msleep(50);
        if (W == When::InsideItsTick) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !Timer; }, kWaitMs));
            EXPECT_EQ(*Counter, 2);
        } else {
            Timer.reset();
            EXPECT_EQ(*Counter, 0);
        }
        const int AtDestruction = *Counter;
        Settle();
        EXPECT_EQ(*Counter, AtDestruction);
    }
}
