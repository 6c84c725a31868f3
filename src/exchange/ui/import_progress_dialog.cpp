/*
 * Shows the state of a running import and carries the user's wish to end it back to the import.
 * The static functions keep one window in a shared guarded pointer: showing creates or reuses it,
 * closing empties the pointer and frees the window later. A timer and the show function both lead
 * to Poll, which copies message, position and times from the progress object into the widgets. The
 * buttons and the close box merely make requests to that object. It is held by reference, so it
 * has to outlive the window.
 */
#include "exchange/ui/import_progress_dialog.h"

#include "controls/kept_command_keys.h"
#include "dialogs/progress_dialog.h"

#include "eventdata/import_progress.h"
#include "foundation/localization.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// A QPointer turns null by itself when the window is destroyed, for instance together with its
// parent, so the static functions do not meet a dangling pointer.
QPointer<TFormImportProgressDialog>& ImportProgressWindow() {
    static QPointer<TFormImportProgressDialog> window;
    return window;
}

// CR LF pairs in the localized text become single line feeds before it reaches a widget.
QString ImportLabel(const char* key, const char* def) {
    return LocalizeText(QStringLiteral("UI_LABELS"), QString::fromLatin1(key),
                        QString::fromLatin1(def))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// What the running import says of itself, or that guests are being imported.
QString ProgressMessage(const TImportProgress& progress) {
    return progress.Message().isEmpty() ? ImportLabel("IMPORT_IN_PROGRESS", "IMPORT_IN_PROGRESS") : progress.Message();
}

} // namespace

TFormImportProgressDialog* TFormImportProgressDialog::Instance() {
    return ImportProgressWindow().data();
}

TFormImportProgressDialog* TFormImportProgressDialog::ShowImportProgressDialog(
    TImportProgress& progress, QWidget* parent) {
    // A window that already exists keeps the progress object and parent it was created with; the
    // arguments count only when a new one is made.
    if (!ImportProgressWindow()) ImportProgressWindow() = new TFormImportProgressDialog(progress, parent);
    TFormImportProgressDialog* window = ImportProgressWindow().data();
    window->show();
    window->raise();
    // Polling at once fills the bar and the times without waiting for the first timer tick.
    window->Poll();
    return window;
}

void TFormImportProgressDialog::CloseImportProgressDialog() {
    TFormImportProgressDialog* window = ImportProgressWindow().data();
    if (window == nullptr) return;
    // The pointer is emptied here because deleteLater frees the window only once the event loop
    // gets to it; a show call in between then makes a new window instead of reviving this one.
    ImportProgressWindow() = nullptr;
    // From here on closeEvent accepts a close instead of turning it into an abort request.
    window->FClosing = true;
    window->FTimer->stop();
    window->hide();
    window->deleteLater();
}

TFormImportProgressDialog::TFormImportProgressDialog(TImportProgress& progress, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      FProgress(progress) {
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("IMPORT_PROGRESS"),
                                  QStringLiteral("Import in progress")));
    auto* layout = new QVBoxLayout(this);
    MessageLabel = new QLabel(ProgressMessage(FProgress), this);
    MessageLabel->setWordWrap(true);
    MessageLabel->setMinimumWidth(320);
    ElapsedTimeLabel = new QLabel(this);
    RemainTimeLabel = new QLabel(this);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setTextVisible(false);
    FStopButton = new QPushButton(ImportLabel("IMPORT_STOPBUTTON", "Stop"), this);
    FAbortButton = new QPushButton(ImportLabel("IMPORT_ABORTBUTTON", "Abort"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FStopButton);
    buttons->addWidget(FAbortButton);
    buttons->addStretch();
    layout->addWidget(MessageLabel);
    layout->addWidget(ElapsedTimeLabel);
    layout->addWidget(RemainTimeLabel);
    layout->addWidget(ProgressBar1);
    layout->addLayout(buttons);
    // The window follows the layout's size hint: a longer message resizes it, the user cannot.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(FStopButton, &QPushButton::clicked, this, [this] { FProgress.RequestStop(); });
    connect(FAbortButton, &QPushButton::clicked, this, [this] { FProgress.RequestAbort(); });
    if (parent != nullptr) {
        // Nothing else of the main window acts while the import holds the event; a command
        // typed meanwhile (Ctrl+S) starts once the import is over.
        MakeWorkWindow(this);
        // The size has to be settled before rect() is used to center the window on its parent's
        // frame.
        adjustSize();
        move(parent->frameGeometry().center() - rect().center());
    }
    FTimer = new QTimer(this);
    FTimer->setInterval(PollInterval);
    connect(FTimer, &QTimer::timeout, this, &TFormImportProgressDialog::Poll);
    FTimer->start();
}

void TFormImportProgressDialog::Poll() {
    if (const QString message = ProgressMessage(FProgress); MessageLabel->text() != message) MessageLabel->setText(message);
    const int maximum = std::max(0, FProgress.Maximum());
    const int position = FProgress.Position();
    if (ProgressBar1->maximum() != maximum) ProgressBar1->setRange(0, maximum);
    // The bar gets a position within its range: with a maximum of 50, a position of 60 shows as
    // 50. The time estimate below gets the position as reported.
    ProgressBar1->setValue(std::clamp(position, 0, maximum));
    UpdateTime(FProgress.ElapsedMs(), position, maximum);
}

void TFormImportProgressDialog::UpdateTime(qint64 elapsedMs, int position, int maximum) {
    SetProgressTimeLabels(ElapsedTimeLabel, RemainTimeLabel,
                          ImportLabel("IMPORT_ELAPSEDTIME_MASK", "Elapsed Time: %d s"),
                          ImportLabel("IMPORT_REMAINTIME_MASK", "Remaining Time: %d s"), elapsedMs,
                          TImportProgress::RemainingMs(elapsedMs, position, maximum));
}

void TFormImportProgressDialog::closeEvent(QCloseEvent* event) {
    if (FClosing) {
        event->accept();
        return;
    }
    // The close box aborts the import; the window goes when the import ends.
    event->ignore();
    FProgress.RequestAbort();
}

QString TFormImportProgressDialog::EMessageText() const { return MessageLabel->text(); }
QString TFormImportProgressDialog::ElapsedText() const { return ElapsedTimeLabel->text(); }
QString TFormImportProgressDialog::RemainText() const { return RemainTimeLabel->text(); }
int TFormImportProgressDialog::EPosition() const { return ProgressBar1->value(); }
int TFormImportProgressDialog::EMaxValue() const { return ProgressBar1->maximum(); }

} // namespace qv
