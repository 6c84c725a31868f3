// The report viewers of the window: the viewer a report gets, closing one with its page, and
// their report lists and languages.

#include "shell/report_views.h"

#include "eventdata/generic_data_set.h"
#include "reports/ui/report_viewer.h"
#include "shell/window_shell.h"

#include <QComboBox>
#include <QTabWidget>

namespace qv {

TQVReportViews::TQVReportViews(IQVWindowShell& shell, std::function<QTabWidget*()> pages)
    : FShell(shell), FPages(std::move(pages)) {}

TQVReportViews::~TQVReportViews() = default;

QTabWidget* TQVReportViews::Pages() const {
    return FPages ? FPages() : nullptr;
}

void TQVReportViews::SetReportActionBinder(std::function<void(QVContextAction*)> binder) {
    FBinder = std::move(binder);
}

void TQVReportViews::AddReportAction(QVContextAction* action) {
    if (FBinder) FBinder(action);
}

bool TQVReportViews::EMultiReportViews() const {
    TGenericDataSet* system = FShell.SystemData();
    return system && system->GetFieldAsBoolean(QStringLiteral("SYS_MULTIREPORTVIEW"), false);
}

TTmfViewer* TQVReportViews::NewReportViewer() {
    auto* viewer = new TTmfViewer(nullptr);
    viewer->SetEMultiReportView(EMultiReportViews());
    FReportViews.append(viewer);
    connect(viewer, &QObject::destroyed, this, [this, viewer] { FReportViews.removeAll(viewer); });
    FShell.PageControl1DockDrop(viewer);
    return viewer;
}

IQVReportView* TQVReportViews::GetReportView() {
    if (EMultiReportViews())
        for (TTmfViewer* viewer : FReportViews)
            if (viewer->EMultiReportView()) return viewer;
    return NewReportViewer();
}

void TQVReportViews::CloseReportView(IQVReportView* view) {
    auto* viewer = dynamic_cast<TTmfViewer*>(view);
    if (!viewer || !FReportViews.contains(viewer)) return;
    FReportViews.removeAll(viewer);
    if (viewer->EReport()) viewer->SetEReport(nullptr);
    if (viewer->EMultiReportView()) viewer->ReportCombo()->clear();
    if (QTabWidget* pages = Pages())
        if (const int page = pages->indexOf(viewer); page >= 0) pages->removeTab(page);
    viewer->hide();
    viewer->deleteLater();
    FShell.ScheduleActionUpdate();
}

void TQVReportViews::CloseReportViewers() {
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
    for (TTmfViewer* viewer : FReportViews) viewer->UpdateReportList();
}

TTmfViewer* TQVReportViews::FrontReportViewer() const {
    QTabWidget* pages = Pages();
    return pages ? qobject_cast<TTmfViewer*>(pages->currentWidget()) : nullptr;
}

} // namespace qv
