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
    IQVReportView* GetReportView() override;
    void CloseReportView(IQVReportView* view) override;
    void UpdateReportLists() override;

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
    // The viewers shown run the reports they were given while the event was being read.
    void RunShownReports();
    // Frees every viewer (the window closes for good).
    void CloseReportViewers();
    // The page control the viewers are pages of; null while the window is still starting.
    QTabWidget* Pages() const;

private:
    IQVWindowShell& FShell;
    std::function<QTabWidget*()> FPages;
    std::function<void(QVContextAction*)> FBinder;
    QList<TTmfViewer*> FReportViews;
};

} // namespace qv
