// The report viewers of the window: the viewer a report gets, closing one with its page, and
// their report lists and languages.

#include "shell/report_views.h"

#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "reports/ui/report_viewer.h"
#include "shell/window_shell.h"

#include <QComboBox>
#include <QTabWidget>

#include <algorithm>

namespace qv {

TQVReportViews::TQVReportViews(IQVWindowShell& shell, std::function<QTabWidget*()> pages)
    : FShell(shell), FPages(std::move(pages)) {}

TQVReportViews::~TQVReportViews() = default;

QTabWidget* TQVReportViews::Pages() const {
    // The page control is asked for on each call and not stored, so one that appears after
    // construction is found.
    return FPages ? FPages() : nullptr;
}

void TQVReportViews::SetReportActionBinder(std::function<void(QVContextAction*)> binder) {
    FBinder = std::move(binder);
}

void TQVReportViews::AddReportAction(QVContextAction* action) {
    // An action that arrives before a binder is set is dropped, not kept for later.
    if (FBinder) FBinder(action);
}

bool TQVReportViews::EMultiReportViews() const {
    TGenericDataSet* system = FShell.SystemData();
    // Without settings the answer is false, so each report gets its own page up to the bound.
    return system && system->GetFieldAsBoolean(QStringLiteral("SYS_MULTIREPORTVIEW"), false);
}

TTmfViewer* TQVReportViews::CreateViewer(bool multi) {
    auto* viewer = new TTmfViewer(nullptr);
    viewer->SetEMultiReportView(multi);
    FReportViews.append(viewer);
    // This handler only compares the pointer, because the viewer is already being destroyed. It
    // does nothing for a viewer already taken off the list, and with this object as context the
    // connection ends when either side goes.
    connect(viewer, &QObject::destroyed, this, [this, viewer] { FReportViews.removeAll(viewer); });
    return viewer;
}

TTmfViewer* TQVReportViews::NewReportViewer() {
    TTmfViewer* viewer = CreateViewer(EMultiReportViews());
    FShell.PageControl1DockDrop(viewer);
    return viewer;
}

int TQVReportViews::OwnViewerCount() const {
    // Counted afresh from the list, so a closed viewer frees its place at once, even while its
    // deletion is pending.
    return int(std::count_if(FReportViews.begin(), FReportViews.end(),
                             [](const TTmfViewer* viewer) { return !viewer->EMultiReportView(); }));
}

TTmfViewer* TQVReportViews::SharedViewer() {
    for (TTmfViewer* viewer : FReportViews)
        if (viewer->EMultiReportView()) return viewer;
    TTmfViewer* viewer = CreateViewer(true);
    FShell.PageControl1DockDrop(viewer);
    return viewer;
}

IQVReportView* TQVReportViews::GetReportView() {
    // With 39 own pages the next report still gets one, the 40th; the report after that goes to
    // the shared viewer.
    if (EMultiReportViews() || OwnViewerCount() >= MaxOwnReportPages) return SharedViewer();
    return NewReportViewer();
}

void TQVReportViews::ShowEventReports() {
    TQV_Event* event = FShell.EventData();
    TReportList* reports = event ? event->ReportList() : nullptr;
    if (!reports) return;
    // The pages run their reports once the event's other windows show it (RunShownReports).
    const TTmfViewer::THoldRuns held;
    FHoldReportLists = true;
    const bool multi = EMultiReportViews();
    // Counted once here, then kept in step by the increment below for each own page made.
    int own = OwnViewerCount();
    TQV_Report* shared = nullptr;
    for (qint32 i = 0; i < reports->Count(); ++i) {
        TQV_Report* report = reports->GetReport(i);
        // Reports already on view are passed over, so a repeated call serves only those without a
        // viewer.
        if (report->ViewCount() > 0) continue;
        // For 43 unseen reports and no own pages yet, indexes 0 to 39 get pages and index 40
        // becomes the shared one, which 41 and 42 leave in place. In multi-report mode each report
        // replaces the one before, so index 42 remains.
        if (!multi && own < MaxOwnReportPages) {
            TTmfViewer* viewer = CreateViewer(false);
            report->SetView(viewer);
            FShell.PageControl1DockDrop(viewer);
            report->UpdateViewCaptions();
            ++own;
        } else if (multi || !shared) {
            shared = report;
        }
    }
    if (shared) {
        TTmfViewer* viewer = nullptr;
        for (TTmfViewer* v : FReportViews)
            if (v->EMultiReportView()) viewer = v;
        if (viewer) {
            shared->SetView(viewer);
        } else {
            // SharedViewer() would dock the new viewer still empty; here it gets its report before
            // it becomes a page.
            viewer = CreateViewer(true);
            shared->SetView(viewer);
            FShell.PageControl1DockDrop(viewer);
        }
        shared->UpdateViewCaptions();
    }
    FHoldReportLists = false;
    // The hold must be off before this call, or it would only set the stale mark again.
    if (FReportListsStale) UpdateReportLists();
}

void TQVReportViews::ShowArrivedReport(TQV_Report* report) {
    const bool own = !EMultiReportViews() && OwnViewerCount() < MaxOwnReportPages;
    const bool shared = std::any_of(FReportViews.begin(), FReportViews.end(),
                                    [](const TTmfViewer* viewer) { return viewer->EMultiReportView(); });
    // With no own page due and a shared viewer present, the report gets no viewer here; only the
    // lists are refreshed.
    if (own || !shared) {
        QTabWidget* pages = Pages();
        QWidget* front = pages ? pages->currentWidget() : nullptr;
        TTmfViewer* viewer = nullptr;
        {
            // Docked as a page it would come to the front and run: it runs once it is shown.
            const TTmfViewer::THoldRuns held;
            viewer = CreateViewer(!own);
            report->SetView(viewer);
            FShell.PageControl1DockDrop(viewer);
            report->UpdateViewCaptions();
            // A non-null front implies a non-null page control, so pages needs no test here.
            if (front && pages->indexOf(front) >= 0) pages->setCurrentWidget(front);
        }
        // The hold on runs ended with the block above, so it no longer applies to this call.
        viewer->RunIfStale();
    }
    UpdateReportLists();
    FShell.ScheduleActionUpdate();
}

void TQVReportViews::ShowSharedReportPage() {
    TQV_Event* event = FShell.EventData();
    TReportList* reports = event ? event->ReportList() : nullptr;
    if (!reports || reports->Count() == 0) return;
    TTmfViewer* shared = nullptr;
    for (TTmfViewer* viewer : FReportViews)
        if (viewer->EMultiReportView()) shared = viewer;
    if (!shared) {
        // The first report stands in when every report already has a view.
        TQV_Report* first = reports->GetReport(0);
        for (qint32 i = 0; i < reports->Count(); ++i)
            if (reports->GetReport(i)->ViewCount() == 0) {
                first = reports->GetReport(i);
                break;
            }
        shared = CreateViewer(true);
        first->SetView(shared);
        FShell.PageControl1DockDrop(shared);
        first->UpdateViewCaptions();
    }
    if (QTabWidget* pages = Pages(); pages && pages->indexOf(shared) >= 0) pages->setCurrentWidget(shared);
    shared->RunIfStale();
    shared->ReportCombo()->setFocus();
    FShell.ScheduleActionUpdate();
}

void TQVReportViews::CloseReportView(IQVReportView* view) {
    auto* viewer = dynamic_cast<TTmfViewer*>(view);
    if (!viewer || !FReportViews.contains(viewer)) return;
    // Off the list first: the steps below can no longer reach this viewer through it, and a second
    // close returns early.
    FReportViews.removeAll(viewer);
    if (viewer->EReport()) viewer->SetEReport(nullptr);
    if (viewer->EMultiReportView()) viewer->ReportCombo()->clear();
    if (QTabWidget* pages = Pages())
        if (const int page = pages->indexOf(viewer); page >= 0) pages->removeTab(page);
    viewer->hide();
    // Deletion waits for the event loop, so a handler of the viewer that led here can still return
    // into it.
    viewer->deleteLater();
    FShell.ScheduleActionUpdate();
}

void TQVReportViews::CloseReportViewers() {
    // Each delete fires the destroyed handler, which edits FReportViews, so the loop walks a copy.
    const QList<TTmfViewer*> viewers = FReportViews;
    FReportViews.clear();
    for (TTmfViewer* viewer : viewers) {
        viewer->SetEReport(nullptr);
        delete viewer;
    }
}

void TQVReportViews::LocalizeReportViewers() {
    for (TTmfViewer* viewer : FReportViews) viewer->UpdateFormUIL();
}

void TQVReportViews::RunShownReports() {
    for (TTmfViewer* viewer : FReportViews) viewer->RunIfStale();
}

void TQVReportViews::UpdateReportLists() {
    // One assignment covers both cases: a held call leaves the mark set, any other clears it and
    // refreshes now.
    FReportListsStale = FHoldReportLists;
    if (FHoldReportLists) return;
    // The captions too: a report without a name is shown by its place in the list, which a
    // removal or an import changes.
    for (TTmfViewer* viewer : FReportViews) {
        viewer->UpdateReportList();
        viewer->UpdateCaption();
    }
}

TTmfViewer* TQVReportViews::FrontReportViewer() const {
    QTabWidget* pages = Pages();
    // The cast also yields null for an empty page control, whose current widget is null.
    return pages ? qobject_cast<TTmfViewer*>(pages->currentWidget()) : nullptr;
}

} // namespace qv
