#pragma once

// The program's application object. Its delivery of events is the last line of defence: an
// exception that a command, a timer or a dialog let through to the top of the event loop is
// logged and said in a message, and the program goes on with its open event, which can still
// be saved. It does not replace handling a failure where it starts (by then the command may
// have done half its work), and it does not reach work that runs on other threads outside an
// event loop (the seating's workers) nor code that may not throw. It also notes what every press
// is on before the press moves the focus, so that the click acts on it (controls/press_targets.h).

#include <QApplication>

#include <atomic>

namespace qv {

class TQVApplication : public QApplication {
    Q_OBJECT
public:
    TQVApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    // How many events the window's thread is handling one inside the other: 1 while the event
    // loop delivers one, more while a handler turns the loop itself (a modal dialog, a progress
    // window, a step of a long command).
    static int DeliveryDepth();
    // The number of events the event loop has delivered at the top so far: it stays the same
    // while one of them is handled, the loops its handler turns included (the command that
    // input started is under way).
    static quint64 OuterDelivery();

signals:
    // An exception reached the top of the event loop; sent in the thread that delivered the
    // event, after it was logged.
    void UnhandledFailure(const QString& message);

private:
    void Unhandled(const QString& message);

    // A message is waiting to be shown or is shown: what follows meanwhile is only logged.
    std::atomic<bool> FMessagePending{false};
};

} // namespace qv
