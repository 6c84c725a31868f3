#pragma once

// The report viewer: a page of the main window that runs a report and shows one page at a
// time at a chosen zoom (fit to width or height), with page navigation, rulers, printing,
// saving and mailing the pages as a PDF file, and the report's settings. In multi-report mode
// one viewer shows any report of the event, chosen in a list on its toolbar.

#include "controls/dockable_form.h"
#include "foundation/named_image_list.h"
#include "foundation/qv_units.h"
#include "reports/report_list.h"
#include "reports/report_output.h"
#include "reports/tmf/tmf_view.h"

#include <QImage>
#include <QList>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QToolBar;
class QToolButton;

namespace qv {

enum TZoomFitType { zftNone, zftFitHeight, zftFitWidth };

// The drawn page. It keeps the last drawn pages as images, so that going back and forth
// between pages and repainting costs no drawing.
class TTmfPainter : public QWidget {
public:
    explicit TTmfPainter(QWidget* parent = nullptr);

    // Replaces the pages; returns the reader's message for a description that does not read.
    QString SetTmfData(const QStringList& lines);
    TTmfView& View() { return FTmfView; }
    int PageCount() const { return FTmfView.GetPageCount(); }
    // Twips of the page (an A4 page while there is none, so that a message has its sheet).
    int TwipsWidth() const;
    int TwipsHeight() const;

    int FCurrentPage = 0;
    int FZoomfactor = 100;
    TZoomFitType FZoomFitType = zftNone;
    // A text drawn on the empty page (why there are no pages).
    QString FMessage;
    // Asked before painting in fit mode: the zoom that fits.
    std::function<void()> OnBeforePaint;

    QSize PageBitmapSize() const;
    QSize ControlSize() const;
    // The page image for the current page and zoom (drawn, or taken from the cache).
    const QImage& PageImage();
    void DropCache() { FCache.clear(); }
    // How many page images were drawn (not taken from the cache) so far.
    int DrawCount() const { return FDrawCount; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct TCachedPage {
        int Page;
        int Zoom;
        QImage Image;
    };
    TTmfView FTmfView;
    QList<TCachedPage> FCache;
    int FDrawCount = 0;
};

class TTmfViewer : public TDockableForm, public IQVReportView {
    Q_OBJECT
public:
    explicit TTmfViewer(QWidget* parent = nullptr);
    ~TTmfViewer() override;

    // ---- The report shown ----
    TQV_Report* EReport() const override { return FReport; }
    void SetEReport(TQV_Report* report) override;
    bool EMultiReportView() const override { return FMultiReportView; }
    void SetEMultiReportView(bool value);
    void UpdateCaption() override;
    void ExecuteReport() override;
    bool IsShown() const override { return isVisible(); }
    void UpdateReportList();
    // The texts of the viewer in the current language; its report runs again, since its pages
    // hold the texts and numbers of the language they were made in (a viewer behind another
    // page runs it once shown), and shows the page it showed.
    void UpdateFormUIL();
    // Whether the pages shown are not what the report gives now: it has not run since the
    // viewer was given the report, or the event, the program's card layouts or settings, or the
    // language changed since its run.
    bool OutOfDate() const;
    // Runs the report when the viewer is shown and its pages are out of date (a report read
    // with its event waits for the event to be open); the page shown stays in front where the
    // pages still have it. The run starts at the next turn of the event loop: it is asked for
    // while pages change and windows are shown, where a report run (which lets events through)
    // must not delete or show widgets under the caller. It waits while a command is under way
    // (a dialog, a load, an import, a seating run), and starts once it has ended.
    void RunIfStale();
    // A viewer on screen whose pages went out of date while it was shown (the event changed, a
    // card layout was saved, another user's change came in) follows on its own once the change
    // has settled: one run for many changes, at the next turn of the event loop where no command
    // is under way and nobody types in an open editor. A run that would be long (the last one
    // took longer than AutoRunMs, or was stopped) is not made on its own: the page says that the
    // event changed since it was made, beside its Refresh. Every viewer hears of the changes
    // through the report sources' observer.
    static constexpr int AutoRunMs = 400;
    void FollowSources();
    // Whether the page says that its pages are out of date.
    bool SaysOutOfDate() const;
    QWidget* OutOfDateNote() const { return FOutOfDateNote; }
    // Before the pages go out (print, PDF, mail): runs the report first when they are out of
    // date; whether there are pages, made of what the event holds now. When not, nothing goes
    // out and the planner is told why, in the message of the output refusedKey (a text refused
    // where it was typed was said there).
    bool PagesUpToDate(const QString& refusedKey);
    // While one lives, viewers given a report or shown run nothing: an event's reports get their
    // viewers before its other windows are ready for it, and the viewers shown then run their
    // reports (RunIfStale) once it is open.
    class THoldRuns {
    public:
        THoldRuns();
        ~THoldRuns();
        THoldRuns(const THoldRuns&) = delete;
        THoldRuns& operator=(const THoldRuns&) = delete;
    };

    // ---- Pages and zoom ----
    // Shows the lines as the report's pages (what running the report does after the run).
    void ShowPages(const QStringList& lines);
    const QStringList& PageLines() const { return FLines; }
    int ECurrentPage() const { return FTmfPainter->FCurrentPage; }
    void SetECurrentPage(int page);
    int PageCount() const { return FTmfPainter->PageCount(); }
    int ZoomFactor() const { return FTmfPainter->FZoomfactor; }
    int OutputZoomFactor() const { return FOutputZoomFactor; }
    TZoomFitType FitType() const { return FTmfPainter->FZoomFitType; }
    // A numeric zoom: ends fit mode.
    void SetZoom(int zoom);
    // A zoom action's tag: a factor, -1 fit width or -2 fit height.
    void ZoomByTag(int tag);
    // The zoom list's text as a factor: every character but the digits removed; the current
    // zoom when none is left.
    void ApplyZoomText(const QString& text);
    static int ZoomStepUp(int zoom);
    static int ZoomStepDown(int zoom);
    void SetRulersVisible(bool visible);
    bool RulersVisible() const;
    TQVUnit RulerUnit() const { return FRulerUnit; }
    void ToggleRulerUnit();

    // ---- Output ----
    // Prints through the print dialog; the reason of a failure is shown.
    void PrintReport();
    void SavePDF();
    void SendPDF();
    // Writes the shown pages as a PDF file into the program's temporary folder, named after
    // the report; the file name, or empty with the reason.
    QString WriteTempPDF(QString& error);

    // The viewer's actions by name (ZOOM_PLUS, DOC_NEXT_PAGE …); nullptr for another name.
    QAction* FindViewerAction(const QString& name) const;
    QComboBox* ZoomCombo() const { return FZoomCombo; }
    QComboBox* ReportCombo() const { return FReportCombo; }
    QLineEdit* PageEdit() const { return FPageEdit; }
    TTmfPainter* Painter() const { return FTmfPainter; }
    QScrollArea* ScrollBox() const { return FScrollBox; }
    QMenu* PopupMenu() const { return FPopup; }
    // Brings the enabled and checked states of the actions up to date.
    void UpdateActionStates();

    // Opens the report's settings (set by the program; nullptr: the action is off).
    static void SetConfigureHandler(std::function<bool(TQV_Report*)> handler);

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // RunIfStale's run, at the turn of the event loop it was asked for.
    void RunIfStaleNow();
    // A run asked for by the planner (shown with its window and Stop once it takes longer than
    // a moment), or one the viewer makes on its own (FollowSources): that one lets no event
    // through, is given up with the old pages kept once it takes AutoRunMs, and says nothing in
    // a dialog that it said after the last run.
    enum class TRunKind { Asked, Automatic };
    void Run(TRunKind kind);
    // Shows or hides the note that the pages are out of date.
    void ShowOutOfDateNote(bool show);
    void CreateControls();
    void CreateActions();
    QAction* NewAction(const char* name, int tag, std::function<void()> handler);
    void FillZoomCombo();
    void ShowZoomInCombo();
    void ResizePainter();
    void FitZoom();
    void ApplyPageEdit();
    void InvalidateRulers();
    void BuildPopupMenu();

    TTmfPainter* FTmfPainter = nullptr;
    QStringList FLines;
    int FOutputZoomFactor = 100;
    TQVUnit FRulerUnit = qvUnitCentimeter;
    bool FMultiReportView = false;
    bool FStale = false;
    // What the pages shown were made of.
    TReportSources FRunSources;
    bool FRunning = false;
    bool FRunAsked = false;
    bool FRunAgain = false;
    // The last run took AutoRunMs or longer, or was stopped: the viewer does not run on its own.
    bool FLongRun = false;
    // The ticket codes not drawn, as the last warning named them.
    QString FCodesSaid;
    QWidget* FOutOfDateNote = nullptr;
    // The page to show again after the next run (-1: the first).
    int FPageAfterRun = -1;
    TQV_Report* FReport = nullptr;

    QWidget* FTopPanel = nullptr;
    QToolBar* FReportSelBar = nullptr;
    QComboBox* FReportCombo = nullptr;
    QToolBar* FZoomBar = nullptr;
    QComboBox* FZoomCombo = nullptr;
    QToolBar* FDocBar = nullptr;
    QLineEdit* FPageEdit = nullptr;
    QLabel* FPageUnit = nullptr;
    QToolBar* FSettingsBar = nullptr;
    QWidget* FHorzRuler = nullptr;
    QWidget* FVertRuler = nullptr;
    QToolButton* FRulerCorner = nullptr;
    QScrollArea* FScrollBox = nullptr;
    QMenu* FPopup = nullptr;
    QList<QAction*> FActions;
    QList<QAction*> FZoomActions;
    TNamedImageList FImages{16, 16};
    void LocalizeViewerActions();
};

} // namespace qv
