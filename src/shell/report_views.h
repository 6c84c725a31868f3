#pragma once

// The report viewers of the window and the host the reports of an event ask for them: the
// viewer a report gets (the shared one in multi-report mode), closing a viewer with its page,
// and the viewers' report lists and languages.

#include "reports/report_list.h"

#include <QList>
#include <QObject>

#include <functional>

class QTabWidget;

namespace qv {

class IQVWindowShell;
class TTmfViewer;

// A planner's event has a handful of reports, each shown on a page of its own. Pages are
// windows, and the page control's work grows with their number: past this many report pages
// the reports share one more page in multi-report mode, whose list offers every report.
inline constexpr int MaxOwnReportPages = 40;

class TQVReportViews : public QObject, public IQVReportHost {
    Q_OBJECT
public:
    // shell: the settings, the docking and the action updates; pages: the page control the
    // viewers are pages of (null while the window is still starting).
    TQVReportViews(IQVWindowShell& shell, std::function<QTabWidget*()> pages);
    ~TQVReportViews() override;

    // ---- IQVReportHost ----
    // A report's menu action goes to the binder (the report commands).
    void AddReportAction(QVContextAction* action) override;
    void RemoveReportAction(QVContextAction* action) override { Q_UNUSED(action); }
    // Multi-report mode: the shared viewer. Otherwise a new viewer, until MaxOwnReportPages
    // reports have one: then the shared page of the others.
    IQVReportView* GetReportView() override;
    void CloseReportView(IQVReportView* view) override;
    void UpdateReportLists() override;
    // A report another user made: a page of its own while the own pages are fewer than
    // MaxOwnReportPages (else, and in multi-report mode, it joins the shared page's list; the
    // shared page is made for it when there is none). The page in front stays in front, and
    // the new page runs its report once it is shown.
    void ShowArrivedReport(TQV_Report* report) override;

    // Who connects a report's menu action to its command.
    void SetReportActionBinder(std::function<void(QVContextAction*)> binder);

    // A new viewer, docked as a page.
    TTmfViewer* NewReportViewer();
    // The report viewer in front; null when the page in front is none.
    TTmfViewer* FrontReportViewer() const;
    const QList<TTmfViewer*>& ReportViews() const { return FReportViews; }
    bool EMultiReportViews() const;
    // Every viewer takes up the current language.
    void LocalizeReportViewers();
    // After an event was opened: its reports that have no viewer get one as GetReportView
    // gives them (the shared viewer shows the first report past the bound, in multi-report mode
    // the last report, as if each had asked in turn); the report lists are filled once.
    void ShowEventReports();
    // Brings the shared page (the multi-report viewer) to the front, made when there is none
    // with the first report that has no page of its own.
    void ShowSharedReportPage();
    // The viewers shown run the reports they were given while the event was being opened.
    void RunShownReports();
    // Frees every viewer (the window closes for good).
    void CloseReportViewers();
    // The page control the viewers are pages of; null while the window is still starting.
    QTabWidget* Pages() const;

private:
    // The viewers that show one report each.
    int OwnViewerCount() const;
    // The viewer in multi-report mode, made when there is none.
    TTmfViewer* SharedViewer();
    // A viewer that is no page yet.
    TTmfViewer* CreateViewer(bool multi);

    IQVWindowShell& FShell;
    std::function<QTabWidget*()> FPages;
    std::function<void(QVContextAction*)> FBinder;
    QList<TTmfViewer*> FReportViews;
    // While an event's reports get their viewers the report lists wait, and are filled once.
    bool FHoldReportLists = false;
    bool FReportListsStale = false;
};

} // namespace qv
