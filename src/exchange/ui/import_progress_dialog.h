#pragma once

// The small tool window of a running guest import: a message, a bar, the elapsed and the
// estimated remaining time, and Stop (end after the current row, escorts are still made) and
// Abort (end at once). The import runs on the window's thread and lets the event loop run after
// every row; the window polls the import's progress ten times a second, so it repaints often
// enough without slowing the import down. One window at a time.

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qv {

class TImportProgress;

class TFormImportProgressDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int PollInterval = 100;

    // Creates the window when there is none and shows it (modal to its parent window, which
    // stays painted); the existing one otherwise.
    static TFormImportProgressDialog* ShowImportProgressDialog(TImportProgress& progress,
                                                               QWidget* parent = nullptr);
    // Closes and frees the window, when there is one.
    static void CloseImportProgressDialog();
    static TFormImportProgressDialog* Instance();

    // Reads the progress now: bar and times.
    void Poll();
    // The two time lines for elapsed milliseconds at a position of the maximum.
    void UpdateTime(qint64 elapsedMs, int position, int maximum);

    QString EMessageText() const;
    QString ElapsedText() const;
    QString RemainText() const;
    int EPosition() const;
    int EMaxValue() const;
    QPushButton* StopButton() const { return FStopButton; }
    QPushButton* AbortButton() const { return FAbortButton; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TFormImportProgressDialog(TImportProgress& progress, QWidget* parent);

    TImportProgress& FProgress;
    QLabel* MessageLabel = nullptr;
    QLabel* ElapsedTimeLabel = nullptr;
    QLabel* RemainTimeLabel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* FStopButton = nullptr;
    QPushButton* FAbortButton = nullptr;
    QTimer* FTimer = nullptr;
    bool FClosing = false;
};

} // namespace qv
