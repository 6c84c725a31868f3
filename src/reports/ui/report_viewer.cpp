/*
 * Shows a report's pages in a dockable viewer with zoom, rulers, printing and PDF output, and
 * makes them anew when the data behind them changes. SetEReport gives the viewer its report, Run
 * makes the page lines, ShowPages hands them to the painter, and the painter draws the current
 * page through a small image cache. OutOfDate compares the sources noted at the last run with the
 * present ones. Runs start on request, through RunIfStale when a viewer comes into sight, or
 * through ScheduleFollow, FollowPass and FollowSources after a change. Counters shared by the
 * viewers put off runs that nobody asked for while other work is going on.
 */
#include "reports/ui/report_viewer.h"
#include "controls/action_command.h"
#include "controls/kept_command_keys.h"

#include "controls/action_localization.h"
#include "controls/typed_input.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/rulers.h"
#include "foundation/temp_file.h"
#include "reports/layout/layout_output.h"
#include "reports/report_output.h"
#include "reports/report_progress.h"
#include "reports/ui/report_printing.h"
#include "server/mail_handoff.h"
#include "shell/window_shell.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

namespace qv {

namespace {

// The zoom list: text and factor.
const std::pair<const char*, int> kZoomList[] = {{"200%", 200}, {"150%", 150}, {"125%", 125}, {"100%", 100},
                                                 {" 75%", 75},  {" 50%", 50},  {" 25%", 25}};
// These two limits switch the zoom buttons off at the ends of the list; a typed factor may go from
// 10 to 800 (SetZoom), and a fitted one down to 5 (FitZoom).
constexpr int kMinZoom = 25;
constexpr int kMaxZoom = 200;
// An A4 page in twips, the sheet of a report without pages.
constexpr int kA4TwipsWidth = 11906;
// A twip is 1/1440 inch: 11906 by 16838 twips are about 8.27 by 11.69 inches, or 210 by 297 mm.
constexpr int kA4TwipsHeight = 16838;
// Page images kept: the pages around the one shown, at the zoom shown.
constexpr int kCachedPages = 8;

// One handler serves all viewers. It returns true when the caption may have changed; while it is
// empty, UpdateActionStates keeps CONFIG_REPORT off.
std::function<bool(TQV_Report*)> gConfigureHandler;
// The THoldRuns alive.
int gHeldRuns = 0;

// ---- Following the reports' sources ----
// The viewers alive: each follows the changes of its report's sources while it is shown.
QList<TTmfViewer*> gViewers;
// A follow pass is queued (set on any thread).
std::atomic<bool> gFollowDue{false};
// A look again is queued, after something made the viewers wait.
bool gFollowRetryDue = false;
// Report runs of viewers under way.
int gRunsUnderWay = 0;
// How long the viewers wait before they look again while a command is under way.
constexpr int kFollowRetryMs = 100;

void FollowPass() {
    // Cleared before the viewers are visited, so a change reported during the pass queues another
    // one instead of getting lost.
    gFollowDue.store(false);
    // A run inside FollowSources can let events through, and viewers can open or close meanwhile.
    // The loop therefore walks a copy and checks each viewer against the live list before it
    // touches it.
    const QList<TTmfViewer*> viewers = gViewers;
    for (TTmfViewer* viewer : viewers)
        if (gViewers.contains(viewer)) viewer->FollowSources();
}

// The observer of the reports' sources: one pass at the next turn of the event loop, however many
// changes came before it and on whatever thread.
void ScheduleFollow() {
    // exchange returns the earlier value: the first caller gets false and queues the pass, later
    // callers get true and leave, until FollowPass clears the flag.
    if (gFollowDue.exchange(true)) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        // No pass will come to clear the flag, so it is taken back; otherwise a later change could
        // never queue one.
        gFollowDue.store(false);
        return;
    }
    // The queued call runs in the application object's thread, which is what lets a change on
    // another thread lead to work on widgets.
    QMetaObject::invokeMethod(app, [] { FollowPass(); }, Qt::QueuedConnection);
}

// One timer serves all waiting viewers, as the pass it starts visits each of them. The flag is
// cleared before the pass is queued, so a viewer that must still wait can set the next timer.
void FollowAgainLater() {
    if (gFollowRetryDue || !QCoreApplication::instance()) return;
    gFollowRetryDue = true;
    QTimer::singleShot(kFollowRetryMs, QCoreApplication::instance(), [] {
        gFollowRetryDue = false;
        ScheduleFollow();
    });
}

// Whether a run the program would start on its own must wait: a command is under way (a dialog,
// a menu, a drag or a click in progress, a load, an import, a synchronisation, a bulk change of
// the lists, a seating run), or a report is being run.
bool CommandsHoldRuns() {
    // Both are counts rather than flags, because runs of several viewers and nested holds can
    // overlap; zero means that none is left.
    if (gRunsUnderWay > 0 || gHeldRuns > 0) return true;
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) return true;
    if (QApplication::mouseButtons() != Qt::NoButton) return true;
    if (CommandUnderWay()) return true;
    if (IQVDataServices* services = GetDataServices()) {
        if (services->IsLoading() || services->IsImporting() || services->IsSyncing() || services->InListUpdate())
            return true;
        // The data services can be idle while the event itself is still busy, so the event is
        // asked separately.
        if (const TQV_Event* event = services->CurrentEvent(); event && event->IsBusy()) return true;
    }
    return false;
}

// Whether the planner types in an open editor: a cell editor of a list or grid, or a text field
// holding what she typed. A run would hold up her keys, and its window or message would take them.
bool PlannerTypes() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus) return false;
    // Climbs from the focused widget to the nearest list or grid around it. Only the editor open
    // at the current cell counts there; for another widget inside the view the search ends and the
    // text field checks below decide.
    for (QWidget* w = focus->parentWidget(); w; w = w->parentWidget())
        if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
            // The focus may sit on the cell editor itself or on a part of it, such as the line
            // edit inside an editable combo box.
            if (QWidget* open = view->indexWidget(view->currentIndex()); open && (open == focus || open->isAncestorOf(focus)))
                return true;
            break;
        }
    // Qt clears the modified mark when the program sets the text, so a number written by
    // SetECurrentPage does not count as typing.
    if (auto* line = qobject_cast<QLineEdit*>(focus)) return !line->isReadOnly() && line->isModified();
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) return !text->isReadOnly() && text->document()->isModified();
    if (auto* text = qobject_cast<QTextEdit*>(focus)) return !text->isReadOnly() && text->document()->isModified();
    return false;
}

// Rounding to the nearest integer, halves to even.
int RoundEven(double value) {
    // nearbyint follows the current rounding mode, which by default takes halves to the even
    // neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(value));
}

QString Caption(const QString& key, const char* def) {
    return LocalizeString(QStringLiteral("ACTION_CAPTIONS"), key, QString::fromUtf8(def));
}

void LogRunFailure(const QString& name, const QString& reason) {
    TQVLogger::Log(QStringLiteral("The report \"%1\" could not be run: %2").arg(name, reason));
}

// The window of a report run: it appears once the run takes longer than a moment, names the
// report, counts the seconds and offers Stop. Until it appears the run paints the program's
// windows but takes no input; while it is up it is modal, so the event cannot change under
// the run.
class TReportRunWindow {
public:
    // Counted from the construction of the window, not from the first Poll.
    static constexpr int ShowAfterMs = 400;

    TReportRunWindow(QWidget* viewer, const QString& reportName)
        : FDialog(viewer ? viewer->window() : nullptr), FName(reportName) {
        FDialog.setObjectName(QStringLiteral("REPORT_PROGRESS"));
        FDialog.setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("REPORT_PROGRESS"),
                                              QStringLiteral("Report")));
        FDialog.setCancelButtonText(LocalizeString(QStringLiteral("BUTTON_CAPTIONS"), QStringLiteral("REPORT_STOP"),
                                                   QStringLiteral("Stop")));
        // An empty range makes the bar a busy sign, since the length of a run is not known
        // beforehand.
        FDialog.setRange(0, 0);
        // A command typed meanwhile (Ctrl+S) starts once the run is over.
        MakeWorkWindow(&FDialog, Qt::ApplicationModal);
        // Poll, Close and the destructor decide when the dialog shows and goes; it must not close
        // or reset itself by its own progress value.
        FDialog.setAutoClose(false);
        FDialog.setAutoReset(false);
        // Shown by Poll, not by the dialog's own timer.
        FDialog.setMinimumDuration(std::numeric_limits<int>::max());
        FDialog.setMinimumWidth(420);
        FDialog.hide();
        // FStop is never cleared again, so once Stop is pressed each later Poll returns false,
        // even if the run asks several times before it ends.
        QObject::connect(&FDialog, &QProgressDialog::canceled, &FDialog, [this] { FStop = true; });
        FClock.start();
    }
    ~TReportRunWindow() { FDialog.hide(); }
    void Close() { FDialog.hide(); }

    // Called by the run every few milliseconds: false once Stop was pressed.
    bool Poll() {
        // Works in two stages. Up to ShowAfterMs only painting and other non-input events are
        // handled; after that the window is up, its text is kept current, and full event handling
        // lets Stop be clicked.
        const qint64 elapsed = FClock.elapsed();
        if (!FDialog.isVisible()) {
            if (elapsed < ShowAfterMs) {
                // Excluded input is not thrown away by Qt: keys and clicks stay queued until
                // events are handled without this flag.
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                return !FStop;
            }
            FDialog.show();
        }
        // Whole seconds, so the text is set once a second and not at each call: 2350 ms and 2900
        // ms both show 2.
        const qint64 seconds = elapsed / 1000;
        if (seconds != FShownSeconds || FDialog.labelText().isEmpty()) {
            FShownSeconds = seconds;
            FDialog.setLabelText(PromptText(QStringLiteral("REPORT_RUNNING"), {FName, int(seconds)}));
        }
        // Input is let in here because the modal window keeps it away from the rest of the
        // program.
        QCoreApplication::processEvents();
        return !FStop;
    }

private:
    QProgressDialog FDialog;
    QString FName;
    QElapsedTimer FClock;
    // No elapsed time gives -1, so the first text is set even in second 0.
    qint64 FShownSeconds = -1;
    bool FStop = false;
};

// A ruler beside the page: draws itself with the viewer's unit, zoom and scroll position.
class TReportRuler : public QWidget {
public:
    // Keeps the viewer only to read from it when painting; the viewer owns the ruler through its
    // widget tree and so outlives its use.
    TReportRuler(TTmfViewer* viewer, bool horizontal, QWidget* parent)
        : QWidget(parent), FViewer(viewer), FHorizontal(horizontal) {
        // The 22 and 26 pixels match FRulerCorner, which CreateControls makes 26 by 22, so the
        // rulers line up with the page area.
        if (horizontal) setFixedHeight(22);
        else setFixedWidth(26);
    }

protected:
    // Unit, zoom and scroll position are read afresh at each paint. Nothing has to be handed to
    // the ruler after a change; it only needs an update, from InvalidateRulers or the scroll bars.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QScrollArea* box = FViewer->ScrollBox();
        if (FHorizontal)
            DrawHorizontalRuler(FViewer->RulerUnit(), p, width(), FViewer->ZoomFactor(),
                                box->horizontalScrollBar()->value());
        else
            DrawVerticalRuler(FViewer->RulerUnit(), p, height(), FViewer->ZoomFactor(),
                              box->verticalScrollBar()->value());
    }

private:
    TTmfViewer* FViewer;
    bool FHorizontal;
};

} // namespace

// ---- The page ----------------------------------------------------------------------------------

TTmfPainter::TTmfPainter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TmfPainter"));
    // Qt then does not clear the background before a paint, so paintEvent must fill the whole area
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(600, 600);
}

QString TTmfPainter::SetTmfData(const QStringList& lines) {
    // Cached images are known only by page and zoom. Without dropping them, page 0 at 100 % of the
    // new lines would show the image of the old page 0.
    DropCache();
    FTmfView.Reset();
    return FTmfView.SetTmfData(lines);
}

int TTmfPainter::TwipsWidth() const {
    // The width read from the lines counts only when there are pages and it is above zero;
    // otherwise the A4 sheet stands in, so the size calculations never divide by or draw with
    // zero.
    const int w = FTmfView.GetTwipsPageWidth();
    return PageCount() > 0 && w > 0 ? w : kA4TwipsWidth;
}

int TTmfPainter::TwipsHeight() const {
    const int h = FTmfView.GetTwipsPageHeight();
    return PageCount() > 0 && h > 0 ? h : kA4TwipsHeight;
}

QSize TTmfPainter::PageBitmapSize() const {
    // Twips divided by 20 are points, and points divided by 72 are inches. An A4 sheet at 100 %
    // and 96 dpi gives 793.7 by 1122.5, rounded to 794 by 1123 pixels. At least one pixel is kept
    // each way, because a painter cannot work on an empty image.
    const double zoom = FZoomfactor / 100.0;
    return {std::max(1, RoundEven(TwipsWidth() / 20.0 / 72.0 * zoom * logicalDpiX())),
            std::max(1, RoundEven(TwipsHeight() / 20.0 / 72.0 * zoom * logicalDpiY()))};
}

QSize TTmfPainter::ControlSize() const {
    // The 10 extra pixels make room for the shadow and grow with the zoom as it does: A4 at 96 dpi
    // needs 804 by 1133 pixels at 100 % and 402 by 566 at 50 %.
    const double zoom = FZoomfactor / 100.0;
    return {RoundEven((TwipsWidth() * logicalDpiX() / 1440.0 + 10) * zoom),
            RoundEven((TwipsHeight() * logicalDpiY() / 1440.0 + 10) * zoom)};
}

const QImage& TTmfPainter::PageImage() {
    // The cache is ordered by last use, newest first. The reference returned points into it and
    // holds only until the cache next changes, so use it at once and do not keep it.
    for (qsizetype i = 0; i < FCache.size(); ++i)
        if (FCache[i].Page == FCurrentPage && FCache[i].Zoom == FZoomfactor) {
            // A hit moves to the front; otherwise a page that is looked at again and again could
            // be the next one thrown out.
            if (i > 0) FCache.move(i, 0);
            return FCache.front().Image;
        }
    const QSize size = PageBitmapSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // QImage wants dots per metre: 96 dpi divided by 0.0254 gives 3780. Fonts sized in points are
    // scaled by this value.
    image.setDotsPerMeterX(RoundEven(logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(RoundEven(logicalDpiY() / 0.0254));
    image.fill(Qt::white);
    {
        // The surrounding block ends the painter before the image is moved into the cache; an
        // image must not be moved while it is being painted on.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (PageCount() > 0) {
            // The image has the screen's resolution: 100 % is the page's real size.
            FTmfView.OutputPage(p, FCurrentPage, FZoomfactor);
        } else if (!FMessage.isEmpty()) {
            // The message takes the place of pages and is drawn only when there are none. When
            // part of a report could be read, its pages show and the message stays in FMessage.
            p.setPen(Qt::darkRed);
            p.drawText(QRect(QPoint(0, 0), size).adjusted(20, 20, -20, -20),
                       Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, FMessage);
        }
        p.setPen(Qt::black);
        p.setBrush(Qt::NoBrush);
        // With a one-pixel pen drawRect reaches one pixel past the given size, hence the - 1 that
        // keeps the right and bottom edges inside the image.
        p.drawRect(0, 0, size.width() - 1, size.height() - 1);
    }
    // Counts pages really drawn; a page taken from the cache leaves it unchanged.
    ++FDrawCount;
    // New entries go to the front, so what falls off the end beyond kCachedPages is the image
    // unused for longest.
    FCache.prepend({FCurrentPage, FZoomfactor, std::move(image)});
    while (FCache.size() > kCachedPages) FCache.removeLast();
    return FCache.front().Image;
}

void TTmfPainter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().button());
    // Fitting comes before PageImage, as it may change the zoom at which the image is drawn.
    // FitZoom returns when the factor is already right, so the resize it causes does not repaint
    // for ever.
    if (FZoomFitType != zftNone && OnBeforePaint) OnBeforePaint();
    const QImage& image = PageImage();
    const int shadow = RoundEven(FZoomfactor * 10 / 100.0);
    // The shadow goes down first and the page over it, which leaves a strip at the right and
    // bottom: 10 pixels at 100 %, 20 at 200 %.
    p.fillRect(QRect(QPoint(shadow, shadow), image.size()), QColor(0, 0, 0, 128));
    p.drawImage(0, 0, image);
}

// ---- The viewer ------------------------------------------------------------------------------

void TTmfViewer::SetConfigureHandler(std::function<bool(TQV_Report*)> handler) {
    // Viewers already open switch their CONFIG_REPORT action at their next UpdateActionStates, not
    // at this call.
    gConfigureHandler = std::move(handler);
}

TTmfViewer::TTmfViewer(QWidget* parent) : TDockableForm(TDockKind::ReportView, QString(), parent) {
    setObjectName(QStringLiteral("TmfViewer"));
    // The order matters: CreateActions puts its actions on the tool bars and on the note's button,
    // which CreateControls must have made, and the calls further down look up actions by name.
    CreateControls();
    CreateActions();
    TGenericDataSet* sys = ShellSystemFields();
    FOutputZoomFactor = sys ? sys->GetFieldAsInteger(QStringLiteral("SYS_REPORTVIEW_ZOOMFACTOR"), 100) : 100;
    // A stored zero or negative factor would leave no page to draw, so it counts as 100.
    if (FOutputZoomFactor <= 0) FOutputZoomFactor = 100;
    const QString unit = sys ? sys->GetField(QStringLiteral("SYS_REPORTVIEW_RULERUNIT")) : QString();
    FRulerUnit = StrToQVUnit(unit, qvUnitCentimeter);
    // The rulers switch between inch and centimetre only (ToggleRulerUnit), so another configured
    // unit becomes centimetres.
    if (FRulerUnit != qvUnitInch) FRulerUnit = qvUnitCentimeter;
    // The configured factor is the first drawing's zoom too.
    FTmfPainter->FZoomfactor = std::clamp(FOutputZoomFactor, 10, 800);
    // The list must be filled first, because ShowZoomInCombo looks the factor up among its
    // entries.
    FillZoomCombo();
    ShowZoomInCombo();
    BuildPopupMenu();
    SetRulersVisible(sys && sys->GetFieldAsBoolean(QStringLiteral("SYS_REPORTVIEW_SHOWRULER"), false));
    SetEMultiReportView(false);
    ResizePainter();
    SetECurrentPage(0);
    UpdateCaption();
    UpdateActionStates();
    // Each viewer sets the same function; the pass it queues reaches all of them through gViewers,
    // so it does not matter which one set it.
    SetReportSourcesObserver(&ScheduleFollow);
    // Added at the very end, so a follow pass meets only a viewer that is fully built.
    gViewers.append(this);
}

TTmfViewer::~TTmfViewer() {
    // Leaves the list first, so a pass still queued, or one under way over its copy, skips this
    // viewer. The report is then told to forget it, as it would otherwise keep a pointer to a
    // deleted view.
    gViewers.removeAll(this);
    if (FReport) FReport->RemoveView(this);
    FReport = nullptr;
}

// The name serves as object name for FindViewerAction and as first text, by which
// LocalizeViewerActions later sees that no translation was found. The viewer owns the action.
QAction* TTmfViewer::NewAction(const char* name, int tag, std::function<void()> handler) {
    auto* action = new QAction(QString::fromLatin1(name), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setData(tag);
    ConnectCommand(action, this, [handler = std::move(handler)] { handler(); });
    FActions.append(action);
    // Added to the viewer itself too, so its shortcut works even when no tool bar carries the
    // action.
    addAction(action);
    return action;
}

// Builds the widgets from top to bottom: the bars, the out-of-date note, then the rulers around
// the scrolled page. The buttons follow in CreateActions, which also places the zoom box and page
// box between them.
void TTmfViewer::CreateControls() {
    auto* body = new QWidget(this);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    FTopPanel = new QWidget(body);
    FTopPanel->setObjectName(QStringLiteral("TopPanel"));
    FTopPanel->setAutoFillBackground(true);
    auto* top = new QHBoxLayout(FTopPanel);
    top->setContentsMargins(2, 1, 2, 1);
    top->setSpacing(2);

    FReportSelBar = new QToolBar(FTopPanel);
    FReportSelBar->setObjectName(QStringLiteral("ReportSelBar"));
    FReportCombo = new QComboBox(FReportSelBar);
    FReportCombo->setObjectName(QStringLiteral("ReportSelCombo"));
    FReportCombo->setMinimumWidth(180);
    FReportSelBar->addWidget(FReportCombo);
    // activated is sent for a choice by the user, not when the program changes the index, so
    // refilling the list in UpdateReportList starts no run. It also comes when the same entry is
    // chosen again.
    connect(FReportCombo, &QComboBox::activated, this, [this](int index) {
        auto* report = static_cast<TQV_Report*>(FReportCombo->itemData(index).value<void*>());
        if (!report) return;
        // The report shown chosen again: its pages as the event is now.
        if (report == FReport) return RunIfStale();
        report->SetView(this);
        ExecuteReport();
    });
    top->addWidget(FReportSelBar);

    FZoomBar = new QToolBar(FTopPanel);
    FZoomBar->setObjectName(QStringLiteral("ZoomBar1"));
    FZoomCombo = new QComboBox(FZoomBar);
    FZoomCombo->setObjectName(QStringLiteral("ZoomCombo"));
    FZoomCombo->setEditable(true);
    // A typed factor such as 110 is used but does not join the list.
    FZoomCombo->setInsertPolicy(QComboBox::NoInsert);
    FZoomCombo->setMinimumWidth(80);
    SetTypedFieldKind(FZoomCombo, TTypedFieldKind::View);
    // The filter handles Return, keeps letters out and applies the text when the field loses the
    // focus (eventFilter).
    FZoomCombo->lineEdit()->installEventFilter(this);
    connect(FZoomCombo, &QComboBox::activated, this, [this](int index) { ApplyZoomText(FZoomCombo->itemText(index)); });
    top->addWidget(FZoomBar);

    auto* sep = new QFrame(FTopPanel);
    sep->setFrameShape(QFrame::VLine);
    sep->setFrameShadow(QFrame::Sunken);
    top->addWidget(sep);

    FDocBar = new QToolBar(FTopPanel);
    FDocBar->setObjectName(QStringLiteral("ToolBar1"));
    FPageEdit = new QLineEdit(FDocBar);
    FPageEdit->setObjectName(QStringLiteral("NumericEdit1"));
    FPageEdit->setMaxLength(3);
    SetTypedFieldKind(FPageEdit, TTypedFieldKind::View);
    FPageEdit->setAlignment(Qt::AlignRight);
    FPageEdit->setFixedWidth(FPageEdit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 10);
    FPageEdit->installEventFilter(this);
    connect(FPageEdit, &QLineEdit::returnPressed, this, [this] { ApplyPageEdit(); });
    FPageUnit = new QLabel(FDocBar);
    FPageUnit->setObjectName(QStringLiteral("PageCountLabel"));
    top->addWidget(FDocBar);

    FSettingsBar = new QToolBar(FTopPanel);
    FSettingsBar->setObjectName(QStringLiteral("QVToolbar1"));
    top->addWidget(FSettingsBar);
    top->addStretch(1);
    outer->addWidget(FTopPanel);

    // Said while the pages are out of date and the viewer does not make them anew on its own.
    auto* note = new QFrame(body);
    note->setObjectName(QStringLiteral("OutOfDateNote"));
    note->setFrameShape(QFrame::StyledPanel);
    note->setAutoFillBackground(true);
    QPalette notePalette = note->palette();
    notePalette.setColor(QPalette::Window, notePalette.color(QPalette::ToolTipBase));
    notePalette.setColor(QPalette::WindowText, notePalette.color(QPalette::ToolTipText));
    note->setPalette(notePalette);
    auto* noteRow = new QHBoxLayout(note);
    noteRow->setContentsMargins(8, 2, 4, 2);
    auto* noteText = new QLabel(note);
    noteText->setObjectName(QStringLiteral("OutOfDateText"));
    noteText->setWordWrap(true);
    noteRow->addWidget(noteText, 1);
    auto* refresh = new QToolButton(note);
    refresh->setObjectName(QStringLiteral("OutOfDateRefresh"));
    refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    noteRow->addWidget(refresh);
    // Hidden explicitly, so that isHidden gives the note's own state from the start, which
    // ShowOutOfDateNote relies on.
    note->hide();
    FOutOfDateNote = note;
    outer->addWidget(note);

    auto* grid = new QWidget(body);
    auto* rows = new QVBoxLayout(grid);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    auto* rulerRow = new QHBoxLayout();
    rulerRow->setSpacing(0);
    FRulerCorner = new QToolButton(grid);
    FRulerCorner->setObjectName(QStringLiteral("RulerCorner"));
    FRulerCorner->setFixedSize(26, 22);
    FRulerCorner->setAutoRaise(true);
    connect(FRulerCorner, &QToolButton::clicked, this, [this] { ToggleRulerUnit(); });
    FHorzRuler = new TReportRuler(this, true, grid);
    FHorzRuler->setObjectName(QStringLiteral("HorzRuler"));
    rulerRow->addWidget(FRulerCorner);
    rulerRow->addWidget(FHorzRuler, 1);
    rows->addLayout(rulerRow);
    auto* pageRow = new QHBoxLayout();
    pageRow->setSpacing(0);
    FVertRuler = new TReportRuler(this, false, grid);
    FVertRuler->setObjectName(QStringLiteral("VertRuler"));
    FScrollBox = new QScrollArea(grid);
    FScrollBox->setObjectName(QStringLiteral("ScrollBox1"));
    // The painter keeps the size that ResizePainter gives it, and the scroll bars follow from
    // that; a resizable widget would be stretched to the viewport.
    FScrollBox->setWidgetResizable(false);
    FScrollBox->setBackgroundRole(QPalette::Button);
    // Made without a parent because setWidget below hands it over to the scroll area, which then
    // owns and deletes it.
    FTmfPainter = new TTmfPainter();
    FTmfPainter->OnBeforePaint = [this] { FitZoom(); };
    FScrollBox->setWidget(FTmfPainter);
    FScrollBox->viewport()->installEventFilter(this);
    FScrollBox->setContextMenuPolicy(Qt::CustomContextMenu);
    FTmfPainter->setContextMenuPolicy(Qt::CustomContextMenu);
    // FPopup is made only at the end of this method. The lambda holds this and reads the member at
    // the click, so the order does no harm.
    const auto popup = [this](const QPoint&) { FPopup->popup(QCursor::pos()); };
    connect(FScrollBox, &QWidget::customContextMenuRequested, this, popup);
    connect(FTmfPainter, &QWidget::customContextMenuRequested, this, popup);
    // The overload without arguments is named because update has several; the scroll value is
    // dropped and the ruler reads it itself when it paints.
    connect(FScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, FHorzRuler, qOverload<>(&QWidget::update));
    connect(FScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, FVertRuler, qOverload<>(&QWidget::update));
    pageRow->addWidget(FVertRuler);
    pageRow->addWidget(FScrollBox, 1);
    rows->addLayout(pageRow, 1);
    outer->addWidget(grid, 1);
    setWidget(body);
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("DocZoomPopupMenu"));
}

void TTmfViewer::CreateActions() {
    auto* zoomGroup = new QActionGroup(this);
    // A positive tag is a zoom factor in percent, -1 fits the width and -2 fits the height.
    // ZoomByTag acts on these tags, and UpdateActionStates reads them to set the check marks.
    const std::pair<const char*, int> zooms[] = {{"XmlActionFitWidth", -1}, {"XmlActionFitHeight", -2},
                                                 {"XmlActionZoom200", 200}, {"XmlActionZoom125", 125},
                                                 {"XmlActionZoom100", 100}, {"XmlActionZoom75", 75},
                                                 {"XmlActionZoom50", 50}};
    for (const auto& [name, tag] : zooms) {
        // A structured binding cannot be captured by a lambda in C++17, so the tag is first copied
        // into a plain variable.
        const int t = tag;
        QAction* a = NewAction(name, t, [this, t] { ZoomByTag(t); });
        a->setCheckable(true);
        zoomGroup->addAction(a);
        FZoomActions.append(a);
    }
    QAction* minus = NewAction("ZOOM_MINUS", 0, [this] { SetZoom(ZoomStepDown(ZoomFactor())); });
    QAction* plus = NewAction("ZOOM_PLUS", 0, [this] { SetZoom(ZoomStepUp(ZoomFactor())); });
    QAction* opt = NewAction("ZOOM_OPT", 100, [this] { ZoomByTag(100); });
    QAction* width = NewAction("ZOOM_WIDTH", -1, [this] { ZoomByTag(-1); });
    QAction* height = NewAction("ZOOM_HEIGHT", -2, [this] { ZoomByTag(-2); });
    width->setCheckable(true);
    height->setCheckable(true);
    NewAction("SEL_ZOOM", 0, [this] { FZoomCombo->setFocus(); });
    FZoomBar->addAction(minus);
    FZoomBar->addWidget(FZoomCombo);
    FZoomBar->addAction(plus);
    FZoomBar->addAction(opt);
    FZoomBar->addAction(width);
    FZoomBar->addAction(height);

    QAction* print = NewAction("ActionPrint", 0, [this] { PrintReport(); });
    QAction* save = NewAction("SAVE_PDF", 0, [this] { SavePDF(); });
    QAction* send = NewAction("SEND_PDF", 0, [this] { SendPDF(); });
    // What is being typed is part of what is put out.
    for (QAction* output : {print, save, send}) SetCommandKind(output, TCommandKind::TakesEvent);
    // The tags of the page actions are not zoom tags, although -1 and -2 occur here too:
    // UpdateActionStates reads tags from FZoomActions alone.
    QAction* first = NewAction("DOC_FIRST_PAGE", -2, [this] { SetECurrentPage(0); });
    QAction* prev = NewAction("DOC_PREV_PAGE", -1, [this] {
        if (ECurrentPage() > 0) SetECurrentPage(ECurrentPage() - 1);
    });
    QAction* next = NewAction("DOC_NEXT_PAGE", 1, [this] {
        if (ECurrentPage() < PageCount() - 1) SetECurrentPage(ECurrentPage() + 1);
    });
    // Without pages the count less one would be -1, which SetECurrentPage ignores; the lower bound
    // of 0 sets the first page instead.
    QAction* last = NewAction("DOC_LAST_PAGE", 2, [this] { SetECurrentPage(std::max(0, PageCount() - 1)); });
    FDocBar->addAction(print);
    FDocBar->addAction(save);
    FDocBar->addAction(send);
    FDocBar->addSeparator();
    FDocBar->addAction(first);
    FDocBar->addAction(prev);
    FDocBar->addWidget(FPageEdit);
    FDocBar->addWidget(FPageUnit);
    FDocBar->addAction(next);
    FDocBar->addAction(last);

    QAction* config = NewAction("CONFIG_REPORT", 0, [this] {
        if (FReport && gConfigureHandler && gConfigureHandler(FReport)) UpdateCaption();
    });
    QAction* ruler = NewAction("SHOW_RULER", 0, [this] { SetRulersVisible(!RulersVisible()); });
    ruler->setCheckable(true);
    QAction* execute = NewAction("EXECUTE_REPORT", 0, [this] { ExecuteReport(); });
    // The note's button takes its text, icon and enabled state from this action, so it needs no
    // handler or translation of its own.
    FOutOfDateNote->findChild<QToolButton*>(QStringLiteral("OutOfDateRefresh"))->setDefaultAction(execute);
    FSettingsBar->addAction(ruler);
    FSettingsBar->addAction(config);
    // Comes last because it goes through FActions, which must hold all actions by then.
    LocalizeViewerActions();
}

void TTmfViewer::LocalizeViewerActions() {
    IQVWindowShell* shell = WindowShell();
    LocalizeActionListWithImages(FImages, FActions, shell ? &shell->ActionImages() : nullptr);
    // The page buttons take the style's arrows.
    const std::pair<const char*, QStyle::StandardPixmap> arrows[] = {{"DOC_FIRST_PAGE", QStyle::SP_MediaSkipBackward},
                                                                     {"DOC_PREV_PAGE", QStyle::SP_ArrowLeft},
                                                                     {"DOC_NEXT_PAGE", QStyle::SP_ArrowRight},
                                                                     {"DOC_LAST_PAGE", QStyle::SP_MediaSkipForward}};
    // Only actions still without an icon get one, so an image supplied by the shell wins over the
    // style's arrow.
    for (const auto& [name, pixmap] : arrows)
        if (QAction* a = FindViewerAction(QLatin1String(name)); a && a->icon().isNull()) a->setIcon(style()->standardIcon(pixmap));
    // A text still equal to the object name means that localizing left the action alone. The
    // caption table is tried then, with the bare name as the last resort.
    for (QAction* a : FActions)
        if (a->text() == a->objectName()) a->setText(Caption(a->objectName(), a->objectName().toUtf8().constData()));
    FOutOfDateNote->findChild<QLabel*>(QStringLiteral("OutOfDateText"))->setText(PromptText(QStringLiteral("REPORT_PAGES_OUT_OF_DATE")));
}

void TTmfViewer::BuildPopupMenu() {
    FPopup->clear();
    if (IQVWindowShell* shell = WindowShell()) shell->ConfigurePopupMenuFromDefinition(FPopup, QStringLiteral("REPORT_CONTEXTMENU"), &FActions);
    // Entries from the shell's definition replace the built-in menu entirely; the two are never
    // mixed.
    if (!FPopup->isEmpty()) return;
    // Without the menu definition: the zoom entries and printing.
    FPopup->addAction(FindViewerAction(QStringLiteral("XmlActionFitWidth")));
    FPopup->addAction(FindViewerAction(QStringLiteral("XmlActionFitHeight")));
    FPopup->addSeparator();
    for (const char* name : {"XmlActionZoom200", "XmlActionZoom125", "XmlActionZoom100", "XmlActionZoom75", "XmlActionZoom50"})
        FPopup->addAction(FindViewerAction(QString::fromLatin1(name)));
    FPopup->addSeparator();
    FPopup->addAction(FindViewerAction(QStringLiteral("EXECUTE_REPORT")));
    FPopup->addAction(FindViewerAction(QStringLiteral("ActionPrint")));
}

QAction* TTmfViewer::FindViewerAction(const QString& name) const {
    // Case does not matter in the name, and an unknown name gives nullptr.
    for (QAction* a : FActions)
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

void TTmfViewer::UpdateFormUIL() {
    LocalizeViewerActions();
    BuildPopupMenu();
    UpdateCaption();
    if (!FReport) return;
    // The page is noted only if the present pages were current until now. With FStale already set,
    // an earlier call has noted it, or the report has not run yet and there is no page to return
    // to.
    if (!FStale) FPageAfterRun = ECurrentPage();
    // The pages carry texts in the old language though their sources did not change, so comparing
    // sources would not notice; the flag forces a run.
    FStale = true;
    RunIfStale();
}

// ---- The report ----------------------------------------------------------------------------

void TTmfViewer::SetEReport(TQV_Report* report) {
    // Giving the same report again is no request for a run; the report list handles that case
    // itself through RunIfStale.
    if (report == FReport) return;
    if (FReport) FReport->RemoveView(this);
    FReport = report;
    // The new report counts as out of date until Run clears this. If it cannot run here, the flag
    // makes a later RunIfStale do it.
    FStale = report != nullptr;
    // Whether the last run was long and which codes were already reported belong to the report
    // before, and must not hold back the new one.
    FLongRun = false;
    FCodesSaid.clear();
    ShowOutOfDateNote(false);
    if (!report) {
        // FLines feeds printing and PDF output, so it is emptied together with the painter.
        FLines.clear();
        FTmfPainter->FMessage.clear();
        FTmfPainter->SetTmfData({});
        FTmfPainter->FCurrentPage = 0;
        ResizePainter();
        SetECurrentPage(0);
    }
    UpdateCaption();
    // With a report host the lists of all its viewers are refreshed, not just the one here.
    if (IQVWindowShell* shell = WindowShell(); shell && ReportHost()) ReportHost()->UpdateReportLists();
    else UpdateReportList();
    // A report read with its event is run once the event is open: run now, it would show the
    // event that is being replaced, and the viewer would keep those pages when shown later.
    IQVWindowShell* shell = WindowShell();
    if (report && isVisible() && !(shell && shell->IsLoading()) && gHeldRuns == 0) ExecuteReport();
    UpdateActionStates();
}

bool TTmfViewer::OutOfDate() const {
    // FStale covers what the sources cannot tell: a report or language not run yet. Without a
    // report nothing is out of date.
    return FReport && (FStale || CurrentReportSources(*FReport) != FRunSources);
}

void TTmfViewer::RunIfStale() {
    // FRunAsked folds several requests into one queued call, for instance when showing and
    // activating a window come together.
    if (FRunAsked || !FReport || !isVisible() || gHeldRuns > 0 || FRunning || !OutOfDate()) return;
    // The run starts only after the current event is finished, so a viewer is not blocked in the
    // middle of being shown. The call is bound to the viewer and is dropped if that is deleted
    // first.
    FRunAsked = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FRunAsked = false;
            RunIfStaleNow();
        },
        Qt::QueuedConnection);
}

void TTmfViewer::RunIfStaleNow() {
    // Asked again because the viewer may have been hidden, emptied or run between the request and
    // this call.
    if (!FReport || !isVisible() || gHeldRuns > 0 || FRunning || !OutOfDate()) return;
    if (IQVWindowShell* shell = WindowShell(); shell && shell->IsLoading()) return;
    // Not in the middle of a command: once it has ended.
    if (CommandsHoldRuns()) {
        // The note speaks of pages that were once right. With FStale set there are none of this
        // report or language yet, so it stays away.
        ShowOutOfDateNote(!FStale);
        // Goes back through RunIfStale, so waiting does not pile up requests, and ends by itself
        // once the pages are current or the viewer is hidden.
        QTimer::singleShot(kFollowRetryMs, this, [this] { RunIfStale(); });
        return;
    }
    // Pages of the same report made anew: the planner stays on the page read.
    if (!FStale && FPageAfterRun < 0) FPageAfterRun = ECurrentPage();
    ExecuteReport();
}

void TTmfViewer::FollowSources() {
    // A viewer out of sight runs once it is shown (RunIfStale).
    if (!FReport || !isVisible() || FRunning || gHeldRuns > 0) return;
    // Pages out of date are made anew before they go out: the outputs are on.
    UpdateActionStates();
    // The sources can match again without a run started here, for example after a refresh by hand,
    // and the note must then go.
    if (!OutOfDate()) {
        ShowOutOfDateNote(false);
        return;
    }
    // The queued RunIfStaleNow will see this change too; running here as well would make the pages
    // twice.
    if (FRunAsked) return;
    // Given a report (or a language) it has not run yet: as when shown.
    if (FStale) return RunIfStale();
    // The last run was stopped or took at least AutoRunMs. Such a report is not started unasked,
    // and the note offers its button instead.
    if (FLongRun) {
        ShowOutOfDateNote(true);
        return;
    }
    if (CommandsHoldRuns() || PlannerTypes()) {
        ShowOutOfDateNote(true);
        FollowAgainLater();
        return;
    }
    // -1 means that no page is noted. A number kept from an earlier attempt stays, as it is the
    // page the planner was reading then.
    if (FPageAfterRun < 0) FPageAfterRun = ECurrentPage();
    // An automatic run shows no window and no wait cursor, and is given up after AutoRunMs.
    Run(TRunKind::Automatic);
}

void TTmfViewer::ShowOutOfDateNote(bool show) {
    // isHidden is the note's own state, whatever the viewer's: isVisible would be false for each
    // note in a viewer out of sight.
    if (FOutOfDateNote->isHidden() == !show) return;
    FOutOfDateNote->setVisible(show);
}

bool TTmfViewer::SaysOutOfDate() const {
    // True also while the viewer itself is hidden, if the note would appear together with it.
    return FOutOfDateNote->isVisibleTo(const_cast<TTmfViewer*>(this));
}

bool TTmfViewer::PagesUpToDate(const QString& refusedKey) {
    if (!FReport) return false;
    // The run is made on the spot, so the caller goes on with fresh pages. During a run under way
    // none is started, and the check below refuses the output.
    if (OutOfDate() && !FRunning) {
        if (!FStale) FPageAfterRun = ECurrentPage();
        ExecuteReport();
    }
    if (!OutOfDate() && PageCount() > 0) return true;
    // Nothing goes out: a run stopped, cut or failed (its reason is on the page), no pages, or
    // the event changed again while the pages were made.
    QString why = FTmfPainter->FMessage;
    // Being out of date outranks the message on the page; the message comes next, and only without
    // either is the lack of pages named.
    if (OutOfDate()) why = PromptText(QStringLiteral("REPORT_PAGES_OUT_OF_DATE"));
    else if (why.isEmpty()) why = PromptText(QStringLiteral("REPORT_NO_PAGES"));
    ShowErrorFmt(refusedKey, {why});
    return false;
}

TTmfViewer::THoldRuns::THoldRuns() {
    // Holds can be nested: runs stay held until the last one ends.
    ++gHeldRuns;
}

TTmfViewer::THoldRuns::~THoldRuns() {
    // Ending a hold starts nothing by itself; the next RunIfStale or follow pass picks up what
    // waited.
    --gHeldRuns;
}

void TTmfViewer::SetEMultiReportView(bool value) {
    FMultiReportView = value;
    FReportSelBar->setVisible(value);
    UpdateReportList();
    UpdateCaption();
}

void TTmfViewer::UpdateReportList() {
    if (!FMultiReportView) {
        FReportSelBar->hide();
        return;
    }
    FReportCombo->clear();
    IQVWindowShell* shell = WindowShell();
    // The shell's event comes first; without a shell the event of the report shown gives the list.
    TQV_Event* event = shell ? shell->EventData() : (FReport ? FReport->Event() : nullptr);
    if (event && event->ReportList()) {
        // Each name is made once: sorting a long list compares each many times.
        QList<std::pair<QString, TQV_Report*>> reports;
        for (qint32 i = 0; i < event->ReportList()->Count(); ++i) {
            TQV_Report* r = event->ReportList()->GetReport(i);
            reports.append({r->ShownName(i), r});
        }
        const QCollator collator = NameCollator();
        // Stable, so reports of the same name keep their order from the event's list.
        std::stable_sort(reports.begin(), reports.end(), [&collator](const auto& a, const auto& b) {
            return collator.compare(a.first, b.first) < 0;
        });
        for (const auto& [name, r] : reports) FReportCombo->addItem(name, QVariant::fromValue<void*>(r));
    }
    // Looked up by pointer, since names can repeat. Without a match findData gives -1, which
    // leaves the box with no entry chosen.
    FReportCombo->setCurrentIndex(FReportCombo->findData(QVariant::fromValue<void*>(FReport)));
}

void TTmfViewer::UpdateCaption() {
    const QString prefix =
        LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("REPORT_PREFIX"), QStringLiteral("Report:"));
    QString caption = prefix;
    // With the report list in view the caption is the prefix and the name, in single view the name
    // alone; without a report the prefix stands by itself.
    if (FReport) caption = FMultiReportView ? prefix + u' ' + FReport->ShownName() : FReport->ShownName();
    setWindowTitle(caption);
    if (IQVWindowShell* shell = WindowShell()) shell->SetPageCaption(this, caption);
}

void TTmfViewer::ExecuteReport() {
    Run(TRunKind::Asked);
}

void TTmfViewer::Run(TRunKind kind) {
    // Cleared at the start and not at the end, so a new report or language set during the run
    // marks the viewer as stale again.
    FStale = false;
    if (!FReport) return;
    // The window keeps painting during a run; a run asked for meanwhile (the settings applied,
    // the viewer shown again) follows once this one has ended.
    if (FRunning) {
        FRunAgain = true;
        return;
    }
    const bool automatic = kind == TRunKind::Automatic;
    // FRunning keeps this viewer from running twice at once; the shared count makes the other
    // viewers wait with runs of their own.
    FRunning = true;
    ++gRunsUnderWay;
    // Taken before a run that lets events through: a change made while it runs (the server's)
    // makes its pages out of date. A run of the viewer's own lets nothing through: what changes
    // meanwhile is the run's own doing, and its pages are made of what it leaves.
    if (!automatic) FRunSources = CurrentReportSources(*FReport);
    QElapsedTimer clock;
    clock.start();
    // Each setOverrideCursor needs its restoreOverrideCursor, which follows below under the same
    // condition.
    if (!automatic) QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList lines;
    QString error;
    bool stopped = false;
    std::optional<TReportRunWindow> progress;
    if (!automatic) progress.emplace(this, FReport->ShownName());
    bool ran = false;
    // Once the pages are made, reading them into the viewer keeps the window painting too, but
    // is no longer stopped. A run of the viewer's own is given up once it takes AutoRunMs.
    TReportRunWatch watch([&progress, &ran, &clock] {
        // While the lines are being made, an automatic run goes on only within AutoRunMs. Once ran
        // is set, it is no longer cut off.
        if (!progress) return ran || clock.elapsed() < AutoRunMs;
        // Poll must stand first: with ran in front, it would not be called after the pages are
        // made, and the window would stop painting while they are read in.
        return progress->Poll() || ran;
    });
    // Exceptions end here as text, so the cleanup below takes place however the run ends. A stop
    // is kept apart from a failure, as it is not logged.
    try {
        lines = RunReportPages(*FReport);
    } catch (const EReportStopped& e) {
        stopped = true;
        error = e.Message();
    } catch (const EQVError& e) {
        error = e.Message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    ran = true;
    const bool givenUp = automatic && stopped;
    if (givenUp) {
        // The old pages stay, said to be out of date; the planner refreshes them.
    } else if (!error.isEmpty()) {
        if (!stopped) LogRunFailure(FReport->ShownName(), error);
        // The page count becomes zero below, and that is what makes PageImage draw this message on
        // the sheet.
        FTmfPainter->FMessage = error;
        // Emptied so that no output can be made from pages that are no longer shown.
        FLines.clear();
        FTmfPainter->SetTmfData({});
        FTmfPainter->FCurrentPage = 0;
        ResizePainter();
        SetECurrentPage(0);
        FTmfPainter->update();
        UpdateActionStates();
    } else {
        ShowPages(lines);
        // ShowPages has gone to the first page. The noted page is restored if it still exists:
        // index 4 comes back among 6 pages, but with only 3 the first page stays.
        if (FPageAfterRun > 0 && FPageAfterRun < PageCount()) SetECurrentPage(FPageAfterRun);
    }
    // When the run was given up, the old sources stay noted, so OutOfDate remains true for the old
    // pages left on show.
    if (automatic && !givenUp) FRunSources = CurrentReportSources(*FReport);
    // Set anew by each run: a quick refresh by hand lets the viewer follow changes on its own
    // again.
    FLongRun = stopped || clock.elapsed() >= AutoRunMs;
    FPageAfterRun = -1;
    // The modal window and the wait cursor go before the warning below can open.
    if (progress) progress->Close();
    if (!automatic) QApplication::restoreOverrideCursor();
    --gRunsUnderWay;
    FRunning = false;
    if (error.isEmpty()) {
        // A run of the viewer's own says again only what it did not say after the last run.
        const QString missing = CodesNotDrawnList(*FReport);
        if (!missing.isEmpty() && (!automatic || missing != FCodesSaid))
            ShowWarningFmt(QStringLiteral("TICKET_CODES_NOT_DRAWN"), {missing});
        // Kept even when empty, so that codes which were fine for one run are reported if they
        // fail again later.
        FCodesSaid = missing;
    }
    // A run requested meanwhile starts only now, with FRunning already cleared, as Run would
    // otherwise just note it again. Stop drops the waiting request too.
    if (FRunAgain && !stopped) {
        FRunAgain = false;
        Run(TRunKind::Asked);
        return;
    }
    FRunAgain = false;
    // Puts the note up after a run given up, and takes it down after the others.
    ShowOutOfDateNote(givenUp && OutOfDate());
    // A change during the run, or a viewer that waited for it: they follow now.
    ScheduleFollow();
}

void TTmfViewer::ShowPages(const QStringList& lines) {
    // Printing and PDF output work from these lines, not from the painter's images.
    FLines = lines;
    const QString error = FTmfPainter->SetTmfData(lines);
    FTmfPainter->FMessage = error;
    if (!error.isEmpty()) {
        // What did read stays visible; without any page the reason fills the sheet.
        LogRunFailure(FReport ? FReport->ShownName() : QString(), error);
    }
    // Comes after the pages are read, as their size decides how large the painter must be.
    ResizePainter();
    SetECurrentPage(0);
    FTmfPainter->update();
    UpdateActionStates();
}

void TTmfViewer::showEvent(QShowEvent* event) {
    TDockableForm::showEvent(event);
    RunIfStale();
}

bool TTmfViewer::event(QEvent* event) {
    // A viewer floating as a window of its own is brought to the front as a page is.
    if (event->type() == QEvent::WindowActivate && isWindow()) RunIfStale();
    return TDockableForm::event(event);
}

// ---- Pages -----------------------------------------------------------------------------------

void TTmfViewer::SetECurrentPage(int page) {
    // Pages count from 0 here and from 1 in the box. The upper end is not checked, so callers keep
    // to PageCount; page 0 is allowed without any pages.
    if (page < 0) return;
    FTmfPainter->FCurrentPage = page;
    FPageEdit->setText(QString::number(page + 1));
    FPageUnit->setText(QString::asprintf("/ %3d", PageCount()));
    FTmfPainter->update();
    UpdateActionStates();
}

void TTmfViewer::ApplyPageEdit() {
    bool ok = false;
    const int typed = FPageEdit->text().trimmed().toInt(&ok);
    // Text that is no number counts as the page already shown. Of 7 pages, typing 3 goes to index
    // 2, while 9 only puts the current number back into the box.
    const int page = ok ? typed : ECurrentPage() + 1;
    if (page >= 1 && page <= PageCount()) SetECurrentPage(page - 1);
    else SetECurrentPage(ECurrentPage());
}

// ---- Zoom ------------------------------------------------------------------------------------

int TTmfViewer::ZoomStepUp(int zoom) {
    // The list runs from high to low, so the steps are sorted first. From 100 the next step is
    // 125; 200, the last one, returns itself.
    QList<int> steps;
    for (const auto& [text, factor] : kZoomList) steps.append(factor);
    std::sort(steps.begin(), steps.end());
    for (qsizetype i = 0; i + 1 < steps.size(); ++i)
        if (steps[i] >= zoom) return steps[i + 1];
    return zoom;
}

int TTmfViewer::ZoomStepDown(int zoom) {
    // The same steps walked from the top down: 100 gives 75, and 25, the lowest, returns itself.
    QList<int> steps;
    for (const auto& [text, factor] : kZoomList) steps.append(factor);
    std::sort(steps.begin(), steps.end());
    for (qsizetype i = steps.size() - 1; i >= 1; --i)
        if (steps[i] <= zoom) return steps[i - 1];
    return zoom;
}

void TTmfViewer::FillZoomCombo() {
    FZoomCombo->clear();
    // The factor is stored beside the text, so it can be found as a number although some texts are
    // padded with a blank.
    for (const auto& [text, factor] : kZoomList) FZoomCombo->addItem(QString::fromLatin1(text), factor);
}

void TTmfViewer::ShowZoomInCombo() {
    // A factor outside the list, such as one from fitting, is written into the edit field in the
    // same padded form: 90 becomes " 90%".
    const int index = FZoomCombo->findData(ZoomFactor());
    if (index >= 0) FZoomCombo->setCurrentIndex(index);
    else FZoomCombo->setEditText(QString::asprintf("%3d", ZoomFactor()) + u'%');
}

void TTmfViewer::ResizePainter() {
    // Must follow each change of zoom, page size or page count, since the scroll range depends on
    // the painter's size.
    FTmfPainter->resize(FTmfPainter->ControlSize());
}

void TTmfViewer::FitZoom() {
    const TZoomFitType fit = FTmfPainter->FZoomFitType;
    if (fit == zftNone) return;
    // Ten pixels of this are kept free. In a viewport 900 pixels wide, an A4 page of 793.7 pixels
    // at 96 dpi gets 100 * 890 / 793.7, so 112 %.
    const QSize client = FScrollBox->viewport()->size();
    int zoom = FTmfPainter->FZoomfactor;
    if (fit == zftFitWidth)
        zoom = RoundEven(100.0 * (client.width() - 10) / (FTmfPainter->TwipsWidth() * FTmfPainter->logicalDpiX() / 1440.0));
    else
        zoom = RoundEven(100.0 * (client.height() - 10) / (FTmfPainter->TwipsHeight() * FTmfPainter->logicalDpiY() / 1440.0));
    // A viewport smaller than the margin would give zero or a negative factor.
    zoom = std::max(zoom, 5);
    // Ends the circle of fitting, resizing and painting, as paintEvent calls this method through
    // OnBeforePaint.
    if (zoom == FTmfPainter->FZoomfactor) return;
    FTmfPainter->FZoomfactor = zoom;
    ResizePainter();
    ShowZoomInCombo();
    InvalidateRulers();
}

void TTmfViewer::ZoomByTag(int tag) {
    // While a fit is on, choosing the same factor is still a change: it ends the fit.
    if (tag == ZoomFactor() && FitType() == zftNone) return;
    if (tag == -1 || tag == -2) {
        // The type is set first because FitZoom reads it. FOutputZoomFactor keeps the last factor
        // chosen by number.
        FTmfPainter->FZoomFitType = tag == -1 ? zftFitWidth : zftFitHeight;
        FitZoom();
    } else if (tag > 0) {
        FTmfPainter->FZoomFitType = zftNone;
        FTmfPainter->FZoomfactor = tag;
        FOutputZoomFactor = tag;
    }
    ResizePainter();
    ShowZoomInCombo();
    InvalidateRulers();
    FTmfPainter->update();
    UpdateActionStates();
}

void TTmfViewer::SetZoom(int zoom) {
    if (zoom <= 0) return;
    if (zoom == ZoomFactor() && FitType() == zftNone) return;
    // A typed factor is kept within what a page can be drawn at.
    zoom = std::clamp(zoom, 10, 800);
    FTmfPainter->FZoomfactor = zoom;
    FOutputZoomFactor = zoom;
    // A fit left on would replace the chosen factor at the next paint.
    FTmfPainter->FZoomFitType = zftNone;
    ResizePainter();
    ShowZoomInCombo();
    InvalidateRulers();
    FTmfPainter->update();
    UpdateActionStates();
}

void TTmfViewer::ApplyZoomText(const QString& text) {
    // Only digits are kept, so "150%" gives 150 and " 75%" gives 75. Four digits are enough for
    // the limits in SetZoom and cannot overflow an int. Text without digits brings the current
    // factor back.
    QString digits;
    for (QChar c : text)
        if (c.isDigit()) digits += c;
    bool ok = false;
    const int zoom = digits.left(4).toInt(&ok);
    if (ok && zoom > 0) SetZoom(zoom);
    else ShowZoomInCombo();
}

void TTmfViewer::UpdateActionStates() {
    // Skips a name without an action.
    const auto set = [this](const char* name, bool enabled) {
        if (QAction* a = FindViewerAction(QString::fromLatin1(name))) a->setEnabled(enabled);
    };
    set("ZOOM_PLUS", FOutputZoomFactor < kMaxZoom);
    set("ZOOM_MINUS", FOutputZoomFactor > kMinZoom);
    set("ZOOM_OPT", ZoomFactor() != 100);
    set("SEL_ZOOM", true);
    const int page = ECurrentPage();
    // Without pages this is -1, so page 0 is not below it and the forward buttons are off as well.
    const int last = PageCount() - 1;
    set("DOC_NEXT_PAGE", page < last);
    set("DOC_LAST_PAGE", page < last);
    set("DOC_FIRST_PAGE", page > 0);
    set("DOC_PREV_PAGE", page > 0);
    // Pages out of date are made anew before they go out.
    const bool pages = PageCount() > 0 || OutOfDate();
    set("ActionPrint", pages);
    set("SAVE_PDF", pages && FReport);
    set("SEND_PDF", pages && FReport);
    set("CONFIG_REPORT", FReport && gConfigureHandler);
    set("EXECUTE_REPORT", FReport != nullptr);
    // These lookups are used without a test, so the names must match those in CreateActions, which
    // has to run first.
    FindViewerAction(QStringLiteral("ZOOM_WIDTH"))->setChecked(FitType() == zftFitWidth);
    FindViewerAction(QStringLiteral("ZOOM_HEIGHT"))->setChecked(FitType() == zftFitHeight);
    for (QAction* a : FZoomActions) {
        const int tag = a->data().toInt();
        // A factor is checked only outside a fit: a page that happens to fit at 100 % marks the
        // fit entry, not the 100 % one.
        a->setChecked(tag == -1   ? FitType() == zftFitWidth
                      : tag == -2 ? FitType() == zftFitHeight
                                  : FitType() == zftNone && tag == ZoomFactor());
    }
    FindViewerAction(QStringLiteral("SHOW_RULER"))->setChecked(RulersVisible());
}

// ---- Rulers ------------------------------------------------------------------------------

void TTmfViewer::SetRulersVisible(bool visible) {
    FHorzRuler->setVisible(visible);
    FVertRuler->setVisible(visible);
    FRulerCorner->setVisible(visible);
    FRulerCorner->setText(QVUnitToStr(FRulerUnit));
    FScrollBox->setFrameShape(visible ? QFrame::StyledPanel : QFrame::NoFrame);
    if (QAction* a = FindViewerAction(QStringLiteral("SHOW_RULER"))) a->setChecked(visible);
}

bool TTmfViewer::RulersVisible() const {
    // Tells the setting even before the viewer is first shown, when isVisible would still be
    // false.
    return !FHorzRuler->isHidden();
}

void TTmfViewer::ToggleRulerUnit() {
    FRulerUnit = FRulerUnit == qvUnitInch ? qvUnitCentimeter : qvUnitInch;
    FRulerCorner->setText(QVUnitToStr(FRulerUnit));
    InvalidateRulers();
}

void TTmfViewer::InvalidateRulers() {
    FHorzRuler->update();
    FVertRuler->update();
}

// ---- Events --------------------------------------------------------------------------------

void TTmfViewer::resizeEvent(QResizeEvent* event) {
    TDockableForm::resizeEvent(event);
    // Without a fit type this changes nothing, so a plain zoom survives resizing.
    FitZoom();
    ResizePainter();
}

bool TTmfViewer::eventFilter(QObject* watched, QEvent* event) {
    // Returning true swallows the event. That is done for keys a field does not take and for
    // Return in the zoom box; the others go on to the base class.
    if (watched == FZoomCombo->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                ApplyZoomText(FZoomCombo->currentText());
                FZoomCombo->lineEdit()->selectAll();
                // The combo box does not see this Return, so it cannot act on the same text a
                // second time.
                return true;
            }
            const QString t = key->text();
            // Backspace, arrows and most shortcuts carry no printable text and so pass through.
            const bool typed = t.size() == 1 && t[0].isPrint();
            if (typed && !(t[0].isDigit() || t[0] == u'%')) return true;
        } else if (event->type() == QEvent::FocusOut) {
            ApplyZoomText(FZoomCombo->currentText());
        }
    } else if (watched == FPageEdit) {
        // Leaving the field applies its number, or puts the current one back if it is out of
        // range.
        if (event->type() == QEvent::FocusOut) ApplyPageEdit();
        else if (event->type() == QEvent::KeyPress) {
            const QString t = static_cast<QKeyEvent*>(event)->text();
            if (t.size() == 1 && t[0].isPrint() && !t[0].isDigit()) return true;
        }
    } else if (watched == FScrollBox->viewport() && event->type() == QEvent::Resize) {
        // The viewport also changes size when a scroll bar appears or goes, which the viewer's own
        // resizeEvent does not report.
        FitZoom();
        ResizePainter();
    }
    return TDockableForm::eventFilter(watched, event);
}

// ---- Output --------------------------------------------------------------------------------

void TTmfViewer::PrintReport() {
    // Comes before FLines is used, as it may run the report and replace the lines.
    if (!PagesUpToDate(QStringLiteral("REPORT_NOT_PRINTED"))) return;
    QPrinter printer(QPrinter::HighResolution);
    TReportPrintOptions options;
    options.Parent = this;
    // Silent stays false, so the print dialog always opens. A cancelled dialog gives an empty
    // text, the same as success, and nothing is said.
    const QString error = OutputToPrinter(FLines, printer, options);
    if (!error.isEmpty()) ShowErrorFmt(QStringLiteral("REPORT_PRINT_FAILED"), {error});
}

void TTmfViewer::SavePDF() {
    if (!PagesUpToDate(QStringLiteral("REPORT_PDF_NOT_SAVED"))) return;
    TGenericDataSet* sys = ShellSystemFields();
    QString folder = sys ? sys->GetField(QStringLiteral("PDF_DATADIR")).trimmed() : QString();
    // Used without system fields and also when the stored folder is blank.
    if (folder.isEmpty()) folder = GetDocumentsDataFolder();
    const QString filter = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("PDF_FILES"),
                                          QStringLiteral("PDF File (pdf) (*.pdf)"));
    QFileDialog dialog(this, QString(), QDir(folder).filePath(ReportPDFFileName(FReport->ShownName())), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString file = dialog.selectedFiles().constFirst();
    // The folder is remembered as soon as it is chosen, even if writing the file then fails.
    if (sys) sys->SetField(QStringLiteral("PDF_DATADIR"), QFileInfo(file).absolutePath());
    const QString error = OutputToPDF(FLines, file);
    if (!error.isEmpty()) ShowErrorFmt(QStringLiteral("REPORT_PDF_FAILED"), {QDir::toNativeSeparators(file), error});
}

QString TTmfViewer::WriteTempPDF(QString& error) {
    // Exactly one of the two is filled on return: the file name after success, the reason after a
    // failure.
    error.clear();
    const QString folder = ProgramTempFolder();
    if (folder.isEmpty()) {
        error = QStringLiteral("No temporary folder.");
        return {};
    }
    // The file is named after the report because SendPDF uses the same name for the attachment.
    const QString file = QDir(folder).filePath(ReportPDFFileName(FReport ? FReport->ShownName() : QString()));
    error = OutputToPDF(FLines, file);
    return error.isEmpty() ? file : QString();
}

void TTmfViewer::SendPDF() {
    // A mail goes only with the report's pages.
    if (!PagesUpToDate(QStringLiteral("MAIL_HANDOFF_FAILED"))) return;
    TMailAttachments attachments = NewMailAttachments();
    QString error;
    const QString file = WriteTempPDF(error);
    if (file.isEmpty()) {
        ShowErrorFmt(QStringLiteral("REPORT_PDF_FAILED"), {ReportPDFFileName(FReport->ShownName()), error});
        return;
    }
    attachments.append({file, QFileInfo(file).fileName(), QString(), QString()});
    // The mail client gets the mail while the window goes on; a failure it reports later is said
    // then, also when this page was closed meanwhile (the program's window outlives it).
    const auto failed = [](const QString& why) { ShowErrorFmt(QStringLiteral("MAIL_HANDOFF_FAILED"), {why}); };
    // A result other than 1 is reported at once with this text. The lambda is also handed over for
    // later failures, and as it captures nothing, it stays valid after the viewer is gone.
    QString failure;
    if (SendMailWithAttachments(QString(), QString(), QString(), QString(), 0, false, this, attachments, QString(),
                                &failure, window(), failed) != 1)
        failed(failure);
}

} // namespace qv
