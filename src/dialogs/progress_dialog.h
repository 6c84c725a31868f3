#pragma once

// The small tool window that shows a running automatic seating: the pass's message, a bar,
// the elapsed and the estimated remaining time, and the buttons Stop (keep the best result so
// far) and Abort (give up). The seater runs off the user-interface thread and reports through
// a TSeatingProgress; the window polls it every 50 ms and passes Stop and Abort back. At most
// one window exists; it frees itself once the run has finished, never while the seater still
// reports to it. Its close box asks for Abort.

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qv {

class TSeatingProgress;

// The two time lines of a progress window: the elapsed seconds by elapsedMask, the remaining
// seconds by remainMask, or an empty remaining line while remainingMs is negative (unknown).
void SetProgressTimeLabels(QLabel* elapsedLabel, QLabel* remainLabel, const QString& elapsedMask,
                           const QString& remainMask, qint64 elapsedMs, qint64 remainingMs);

class TFormProgressDialog : public QWidget {
    Q_OBJECT
public:
    // The poll interval (milliseconds).
    static constexpr int PollInterval = 50;

    // Creates the window for the run when none exists and shows it, modal to the main window
    // (the rest of the program stays live); the existing window otherwise. progress must live until the run reports IsFinished.
    static TFormProgressDialog* ShowPlacementProgress(TSeatingProgress& progress, QWidget* mainwindow = nullptr);
    // The window while one exists.
    static TFormProgressDialog* Instance();

    // Reads the progress now: message, bar, times; closes and frees the window when the run
    // has finished.
    void Poll();
    // The two time labels for elapsed milliseconds at position of maximum.
    void UpdateTime(qint64 elapsedMs, int position, int maximum);

    int EMinValue() const;
    int EMaxValue() const;
    int EPosition() const;
    QString EMessageText() const;
    QString ElapsedText() const;
    QString RemainText() const;
    QPushButton* StopButton() const { return FStopButton; }
    QPushButton* AbortButton() const { return FAbortButton; }

    bool FStopped = false;
    bool FAborted = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TFormProgressDialog(TSeatingProgress& progress, QWidget* mainwindow);
    void SetPass(int pass);

    TSeatingProgress& FProgress;
    QLabel* MessageLabel = nullptr;
    QLabel* ElapsedTimeLabel = nullptr;
    QLabel* RemainTimeLabel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* FStopButton = nullptr;
    QPushButton* FAbortButton = nullptr;
    QTimer* FTimer = nullptr;
    int FPass = -1;
    bool FFinishing = false;
};

} // namespace qv
