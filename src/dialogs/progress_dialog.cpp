/*
 * Shows how far a seating run has come and passes the user's Stop or Abort on to it. A timer calls
 * Poll, which reads the shared TSeatingProgress, repeats outstanding requests and updates the
 * labels and the bar. Buttons and close box merely request an end: the window goes away once Poll
 * sees the progress finished. One window at a time is registered through ProgressWindow, and the
 * next run makes a new one after Poll has released it.
 */
#include "dialogs/progress_dialog.h"

#include "controls/kept_command_keys.h"
#include "eventdata/seating_progress.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace qv {

namespace {

// A QPointer turns null by itself when the window is destroyed, for instance along with its
// parent, so Instance does not return a dangling pointer.
QPointer<TFormProgressDialog>& ProgressWindow() {
    static QPointer<TFormProgressDialog> window;
    return window;
}

QString PlacementLabel(const char* key, const char* def) {
    // Localised texts may carry Windows line ends; the labels and buttons get plain line feeds.
    return LocalizeText(QStringLiteral("UI_LABELS"), QString::fromLatin1(key), QString::fromLatin1(def))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

TFormProgressDialog* TFormProgressDialog::Instance() { return ProgressWindow().data(); }

TFormProgressDialog* TFormProgressDialog::ShowPlacementProgress(TSeatingProgress& progress, QWidget* mainwindow) {
    if (!ProgressWindow()) ProgressWindow() = new TFormProgressDialog(progress, mainwindow);
    TFormProgressDialog* window = ProgressWindow().data();
    // A window that is still up is used again, so the wishes of the previous run are cleared
    // before the first Poll could repeat them.
    window->FStopped = false;
    window->FAborted = false;
    window->show();
    window->raise();
    // Fills the window at once instead of after the first timer interval. If the run is already
    // finished, Poll hides the window, but deletion is deferred, so the returned pointer is still
    // valid here.
    window->Poll();
    return window;
}

TFormProgressDialog::TFormProgressDialog(TSeatingProgress& progress, QWidget* mainwindow)
    : QWidget(mainwindow, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), FProgress(progress) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("PLACEMENT_PROGRESS"),
                                  QStringLiteral("Placement")));
    setFixedSize(267, 138);
    MessageLabel = new QLabel(this);
    MessageLabel->setGeometry(9, 8, 249, 41);
    MessageLabel->setWordWrap(true);
    MessageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ElapsedTimeLabel = new QLabel(this);
    ElapsedTimeLabel->setGeometry(9, 52, 249, 16);
    RemainTimeLabel = new QLabel(this);
    RemainTimeLabel->setGeometry(9, 70, 249, 16);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(9, 90, 249, 12);
    ProgressBar1->setTextVisible(false);
    FStopButton = new QPushButton(PlacementLabel("PLACEMENT_STOPBUTTON", "Stop"), this);
    FStopButton->setGeometry(29, 108, 97, 25);
    FAbortButton = new QPushButton(PlacementLabel("PLACEMENT_ABORTBUTTON", "Abort"), this);
    FAbortButton->setGeometry(141, 108, 97, 25);
    connect(FStopButton, &QPushButton::clicked, this, [this] {
        // The flag is kept beside the request so that Poll can ask again if the progress no longer
        // shows it.
        FStopped = true;
        FProgress.RequestStop();
    });
    connect(FAbortButton, &QPushButton::clicked, this, [this] {
        FAborted = true;
        FProgress.RequestAbort();
    });
    if (mainwindow) {
        // Nothing else in the main window may act while the seating holds the event; a command
        // typed meanwhile (Ctrl+S) starts once the seating is over.
        MakeWorkWindow(this);
        const QRect area = mainwindow->frameGeometry();
        move(area.center() - rect().center());
    }
    SetPass(1);
    FTimer = new QTimer(this);
    FTimer->setInterval(PollInterval);
    connect(FTimer, &QTimer::timeout, this, &TFormProgressDialog::Poll);
    FTimer->start();
}

void TFormProgressDialog::SetPass(int pass) {
    // Poll calls this on every tick; the text is set and painted only when the pass changes.
    if (pass == FPass) return;
    FPass = pass;
    MessageLabel->setText(pass >= 2 ? PlacementLabel("PLACEMENT_IN_PROGRESS_PASS2", "PLACEMENT_IN_PROGRESS")
                                    : PlacementLabel("PLACEMENT_IN_PROGRESS_PASS1", "PLACEMENT_IN_PROGRESS"));
    // Paints immediately, without waiting for the event loop to get round to it.
    MessageLabel->repaint();
}

void TFormProgressDialog::Poll() {
    // Deletion is deferred, so a further call can arrive after the end has begun; it must not run
    // the clean-up twice.
    if (FFinishing) return;
    if (FProgress.IsFinished()) {
        // The seater is done with the progress: only now may the window go.
        FFinishing = true;
        FTimer->stop();
        hide();
        // Cleared now and not on deletion; otherwise a run starting in between would pick up a
        // window that is about to be deleted.
        if (ProgressWindow() == this) ProgressWindow() = nullptr;
        deleteLater();
        return;
    }
    // A Stop or Abort the user asked for holds for the whole run, also when a pass begins.
    if (FAborted && !FProgress.AbortRequested()) FProgress.RequestAbort();
    if (FStopped && !FProgress.StopRequested()) FProgress.RequestStop();
    // A pass below 1 is shown as the first pass.
    SetPass(std::max(1, FProgress.Pass()));
    const int maximum = FProgress.Maximum();
    const int position = FProgress.Position();
    if (ProgressBar1->minimum() != 0) ProgressBar1->setMinimum(0);
    // The range is set before the value, because QProgressBar ignores a value outside its range.
    if (ProgressBar1->maximum() != maximum) ProgressBar1->setMaximum(std::max(0, maximum));
    // Position 250 of 200 shows as 200. The upper bound is kept at 0 or more because std::clamp
    // requires it not to lie below the lower one.
    ProgressBar1->setValue(std::clamp(position, 0, std::max(0, maximum)));
    UpdateTime(FProgress.ElapsedMs(), position, maximum);
}

void SetProgressTimeLabels(QLabel* elapsedLabel, QLabel* remainLabel, const QString& elapsedMask,
                           const QString& remainMask, qint64 elapsedMs, qint64 remainingMs) {
    // Whole seconds, cut off and not rounded: 5999 ms shows as 5.
    elapsedLabel->setText(FormatText(elapsedMask, {elapsedMs / 1000}));
    // A negative remaining time means there is no estimate, and the label is left blank.
    if (remainingMs < 0)
        remainLabel->clear();
    else
        remainLabel->setText(FormatText(remainMask, {remainingMs / 1000}));
}

void TFormProgressDialog::UpdateTime(qint64 elapsedMs, int position, int maximum) {
    SetProgressTimeLabels(ElapsedTimeLabel, RemainTimeLabel,
                          PlacementLabel("PLACEMENT_ELAPSEDTIME_MASK", "Elapsed Time: %d s"),
                          PlacementLabel("PLACEMENT_REMAINTIME_MASK", "Remaining Time: %d s"),
                          elapsedMs, TSeatingProgress::RemainingMs(elapsedMs, position, maximum));
}

void TFormProgressDialog::closeEvent(QCloseEvent* event) {
    // Once Poll has begun the end, a close may go through; before that it counts as an Abort.
    if (FFinishing) {
        event->accept();
        return;
    }
    // The close box asks the seater to give up; the window stays until the run has finished.
    event->ignore();
    FAborted = true;
    FProgress.RequestAbort();
}

// These getters report what the widgets display, which is the state as of the last Poll and not
// the live progress.
int TFormProgressDialog::EMinValue() const { return ProgressBar1->minimum(); }
int TFormProgressDialog::EMaxValue() const { return ProgressBar1->maximum(); }
int TFormProgressDialog::EPosition() const { return ProgressBar1->value(); }
QString TFormProgressDialog::EMessageText() const { return MessageLabel->text(); }
QString TFormProgressDialog::ElapsedText() const { return ElapsedTimeLabel->text(); }
QString TFormProgressDialog::RemainText() const { return RemainTimeLabel->text(); }

} // namespace qv
