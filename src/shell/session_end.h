#pragma once

// The end of the desktop session, and the signals that end the program from outside, are ways
// out like File > Exit. The session manager's request to commit the data is answered with the
// questions of File > Exit when it lets the program ask (Cancel cancels the session's end), and
// otherwise by keeping what the open event holds without a question; so is a request for the
// state alone (a session's end without a commit request). The termination signals
// (SIGTERM from a shutdown or a logout, SIGHUP when the terminal goes, SIGINT from Ctrl+C)
// keep what is held the same way and close the window, which ends the program and releases the
// lock of its file. They are one end however often and in whatever mix they come; a wait of
// that end which does not return is cut short by a backstop once what is held was kept. What is kept, and how, is the main window's one step for every end without
// a question; nothing is saved over the planner's file without her word.

#include "foundation/prompts.h"

#include <QObject>

#include <functional>
#include <memory>

class QSessionManager;
class QSocketNotifier;

namespace qv {

// While it lives nothing is shown and nobody is waited for: every message goes to the log, and
// every question gets the answer of its Escape key, as for a program that ends with nobody at
// the screen.
class TQVUnattendedPrompts : public IQVPromptService {
public:
    TQVUnattendedPrompts();
    ~TQVUnattendedPrompts() override;
    TQVUnattendedPrompts(const TQVUnattendedPrompts&) = delete;
    TQVUnattendedPrompts& operator=(const TQVUnattendedPrompts&) = delete;

    int MessageDialog(const TQVPromptRequest& request) override;
    bool PromptValues(const QString& formid, QStringList& values, QAction* validate) override;

    // Whether questions are answered by nobody now: an answer a question got meanwhile is no
    // planner's word (the end came while it was open).
    static bool AnswerForNobody();

private:
    IQVPromptService* FPrevious;
};

struct TQVSessionEndHooks {
    // The questions of File > Exit; false when the planner cancelled one, or a typed text or a
    // save was refused.
    std::function<bool()> AskAsExit;
    // Keeps what the open event holds, asking nothing.
    std::function<void()> KeepHeld;
    // Closes the program's window asking nothing, what is held kept first.
    std::function<void()> EndUnasked;
    // The connection to the display broke, and the platform ends the process with exit() at
    // once: what is held is kept and the lock released, without a window or an event handled
    // any more.
    std::function<void()> KeepAtExit;
    // The process ends by exit() of another kind with the window open: its lock goes. (By then
    // the program's statics may be gone: nothing more is done.)
    std::function<void()> ReleaseAtExit;
    // How long after the first termination signal the process ends at the latest (ms), once
    // what is held was kept (HeldKept): a wait of the end that does not return ends with it.
    int BackstopMs = 20000;
};

class TQVSessionEnd : public QObject {
public:
    // Answers the session manager's commit requests and takes the termination signals from now
    // on, for the lifetime of the object (the signals' earlier handling comes back after), and
    // watches for the process's end by exit().
    TQVSessionEnd(TQVSessionEndHooks hooks, QObject* parent);
    ~TQVSessionEnd() override;
    TQVSessionEnd(const TQVSessionEnd&) = delete;
    TQVSessionEnd& operator=(const TQVSessionEnd&) = delete;

    // How the session manager's last commit request was answered, while no input of the
    // planner came since (a session's end cancelled elsewhere lets her work on, and her next
    // key or click ends the answer): the window the session's end then closes asks nothing
    // more. Asked: she answered the questions of File > Exit (what she declined stays
    // declined). Kept: the request let nobody ask, and what was held was kept.
    enum class TAnswer { None, Asked, Kept };
    TAnswer Answer() const { return FAnswer; }
    // The process ends by exit(): see TQVSessionEndHooks; lostDisplay: the platform said that
    // the display's connection broke.
    void EndingByExit(bool lostDisplay);
    // What the event held is kept (its copy written) while a termination signal ends the
    // program: from now on the end may wait only until its backstop, which then releases the
    // lock of the event file and ends the process. Nothing while no signal came.
    void HeldKept(const QString& eventfile);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CommitDataRequest(QSessionManager& manager);
    void SaveStateRequest(QSessionManager& manager);
    void SignalArrived();
    void SetAnswer(TAnswer answer);

    class TBackstop;

    TQVSessionEndHooks FHooks;
    TAnswer FAnswer = TAnswer::None;
    QSocketNotifier* FSignalNotifier = nullptr;
    std::unique_ptr<TBackstop> FBackstop;
};

} // namespace qv
