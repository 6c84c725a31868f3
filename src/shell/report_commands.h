#pragma once

// The report commands: new, rename, edit, remove, import and export of reports, saving and
// mailing a report as a PDF file (from the Reports menu, its per-report submenus and the report
// tab's menu), and more report viewers.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;

namespace qv {

class IQVPlanShell;
class IQVWindowShell;
class QVContextAction;
class TGenericDataSet;
class TQVActionTable;
class TQVReportViews;
class TQV_Report;
class TTmfViewer;

// What the report commands ask of the window they live in.
struct TQVReportCommandHooks {
    // A main-menu submenu of one entry per object; entries() gives them at each update pass.
    std::function<QAction*(const QString& name, std::function<QList<QAction*>(QAction* holder)> entries)>
        AddEntrySubmenu;
    // The text export the report settings run for a guest list; false when it did not run.
    std::function<bool(const TGenericDataSet& settings, QString& text)> RunGuestListExport;
};

class TQVReportCommands : public QObject {
    Q_OBJECT
public:
    // shell: the event, the settings, the dialog parent and the action updates; plan: the
    // modified flag; actions: where the commands register; views: the report viewers, whose
    // reports' menu actions this binds from now on.
    TQVReportCommands(IQVWindowShell& shell, IQVPlanShell& plan, TQVActionTable& actions, TQVReportViews& views,
                      TQVReportCommandHooks hooks);
    ~TQVReportCommands() override;

    // Registers the commands and the report viewers' configure handler.
    void CreateActions();

    // The report of a report command: the report of the context action that sent it, else the
    // report of the report viewer in front; null when neither has one.
    TQV_Report* CommandReport(QObject* sender) const;
    // A new report: its settings dialog first; the report is kept only on OK.
    TQV_Report* AddNewReport();
    bool RemoveReportAsked(TQV_Report* report);
    bool RenameReportAsked(TQV_Report* report);
    bool EditReport(TQV_Report* report);
    // The report file dialogs, then the file read or written; errors are shown.
    TQV_Report* ImportReportFromFile();
    bool ImportReportFile(const QString& file);
    bool ExportReportToFile(TQV_Report* report);
    bool SaveReportPDFAsked(TQV_Report* report);
    // The report as a PDF in the program's temporary folder, attached to a new mail.
    bool SendReportPDF(TQV_Report* report);
    void AddReportView();
    void RemoveReportView(TTmfViewer* view);

private:
    // Connects a report's menu action to the command of its kind.
    void BindReportAction(QVContextAction* action);
    // A report just added (the event already marked modified): its viewer runs it and comes to
    // the front.
    void ShowNewReport(TQV_Report* report);

    IQVWindowShell& FShell;
    IQVPlanShell& FPlan;
    TQVActionTable& FActions;
    TQVReportViews& FViews;
    TQVReportCommandHooks FHooks;
};

} // namespace qv
