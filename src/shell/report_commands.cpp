// The report commands: new, rename, edit, remove, import and export of reports, saving and
// mailing a report as a PDF file (from the Reports menu, its per-report submenus and the report
// tab's menu), and more report viewers.

#include "shell/report_commands.h"

#include "controls/action_command.h"
#include "controls/menus.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/generic_data_set.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/temp_file.h"
#include "plan/plan_services.h"
#include "reports/report_output.h"
#include "reports/ui/report_form.h"
#include "reports/ui/report_viewer.h"
#include "server/mail_handoff.h"
#include "shell/action_table.h"
#include "shell/report_views.h"
#include "shell/window_shell.h"
#include "shell/main_actions.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTabWidget>

namespace qv {

namespace {

// Import and export share the first setting, and saving a PDF uses the second, so the two kinds of
// file each remember their own last folder.
const QString kReportFileFolder = QStringLiteral("QVX_DATADIR");
const QString kReportPDFFolder = QStringLiteral("PDF_DATADIR");

// The folder of a setting of the system data set; the documents folder when it is empty.
QString ReportFolder(TGenericDataSet* system, const QString& key) {
    // The value is trimmed before the test, so a setting of blanks counts as empty. A null data
    // set also leads to the documents folder.
    const QString folder = system ? system->GetField(key).trimmed() : QString();
    return folder.isEmpty() ? GetDocumentsDataFolder() : folder;
}

// A report held across a question or dialog: the poll may remove it meanwhile (another user
// deleted it on the server).
class TReportWatch {
public:
    // Build the watch before the question or dialog opens, while the report pointer is still good.
    // The name is copied here because a report that has gone can no longer be asked for it.
    explicit TReportWatch(TQV_Report* report) : FLifetime(report->Lifetime()), FName(report->ShownName()) {}
    // Whether the report is still there; a report that went is said, by its name.
    bool StillThere() const {
        // The QPointer turns null when the report's lifetime object is destroyed, so this test
        // never touches the report itself.
        if (FLifetime) return true;
        ShowInformationFmt(QStringLiteral("REPORT_DELETED_MEANWHILE"), {FName});
        return false;
    }
    // The silent form of the test, for removal: a report the planner wanted gone needs no message
    // when it went by itself.
    bool Gone() const { return !FLifetime; }

private:
    QPointer<QObject> FLifetime;
    QString FName;
};

} // namespace

// From here on the report views hand each report action to BindReportAction, which connects it to
// this object. CreateActions is a separate step that registers the menu commands.
TQVReportCommands::TQVReportCommands(IQVWindowShell& shell, IQVPlanShell& plan, TQVActionTable& actions,
                                     TQVReportViews& views, TQVReportCommandHooks hooks)
    : FShell(shell), FPlan(plan), FActions(actions), FViews(views), FHooks(std::move(hooks)) {
    FViews.SetReportActionBinder([this](QVContextAction* action) { BindReportAction(action); });
}

TQVReportCommands::~TQVReportCommands() {
    // The binder captured this object, so it is emptied before the object goes and the views
    // cannot call into it afterwards.
    FViews.SetReportActionBinder({});
}

// ---- Finding the report of a command -----------------------------------------------------------

TQV_Report* TQVReportCommands::CommandReport(QObject* sender) const {
    // There are two ways to find the report. An action made for one report carries it as its
    // context, and other senders mean the report in the front viewer. Both results must be in the
    // current event's list, otherwise the command has no report.
    TQV_Event* event = FShell.EventData();
    TReportList* reports = event ? event->ReportList() : nullptr;
    if (!reports) return nullptr;
    if (auto* context = qobject_cast<QVContextAction*>(sender)) {
        auto* report = static_cast<TQV_Report*>(context->Context());
        // The pointer from the action is looked up in the list before it is handed out, so an
        // action that outlived its report or event yields null. It does not fall back to the front
        // viewer, which could show a different report.
        return reports->IndexOf(report) >= 0 ? report : nullptr;
    }
    TTmfViewer* viewer = FViews.FrontReportViewer();
    TQV_Report* report = viewer ? viewer->EReport() : nullptr;
    return report && reports->IndexOf(report) >= 0 ? report : nullptr;
}

// ---- More viewers ------------------------------------------------------------------------------

void TQVReportCommands::AddReportView() {
    TTmfViewer* viewer = FViews.NewReportViewer();
    FViews.UpdateReportLists();
    TQV_Event* event = FShell.EventData();
    // The new viewer starts with the first report of the list. With no event or an empty list it
    // stays without a report, but still comes to the front.
    if (event && event->ReportList()->Count() > 0) {
        event->ReportList()->GetReport(0)->SetView(viewer);
        // A viewer on screen has run the report when it took it, so only one out of sight is run
        // here, as in ShowNewReport.
        if (!viewer->IsShown()) viewer->ExecuteReport();
    }
    // The viewer may not be a page of the tab widget, and there may be no tab widget. In both
    // cases the current page stays as it is.
    if (QTabWidget* pages = FViews.Pages(); pages && pages->indexOf(viewer) >= 0) pages->setCurrentWidget(viewer);
    FShell.ScheduleActionUpdate();
}

void TQVReportCommands::RemoveReportView(TTmfViewer* view) {
    if (!view) return;
    FViews.CloseReportView(view);
    FViews.UpdateReportLists();
}

// ---- The commands ------------------------------------------------------------------------------

void TQVReportCommands::ShowNewReport(TQV_Report* report) {
    // AddView may give no view. The report is then in the event without a page coming forward, and
    // the lists and actions are still refreshed below.
    if (IQVReportView* view = report->AddView()) {
        // A viewer on screen ran the report as it took it; one out of sight runs it now, so
        // that it is laid out once, whichever page comes to the front.
        if (!view->IsShown()) view->ExecuteReport();
        QTabWidget* pages = FViews.Pages();
        // The view is known only by its interface, so the cast checks that it is a viewer widget
        // before it is looked for among the pages.
        if (auto* viewer = dynamic_cast<TTmfViewer*>(view); viewer && pages && pages->indexOf(viewer) >= 0)
            pages->setCurrentWidget(viewer);
    }
    FViews.UpdateReportLists();
    FShell.ScheduleActionUpdate();
}

TQV_Report* TQVReportCommands::AddNewReport() {
    TQV_Event* event = FShell.EventData();
    TReportList* reports = event ? event->ReportList() : nullptr;
    if (!reports || RefuseWhileEventBusy()) return nullptr;
    // Until the dialog is confirmed the report belongs to this pointer alone. Any result but 1
    // destroys it on return, and neither the event nor its report list has changed.
    auto report = std::make_unique<TQV_Report>(event, QString());
    report->SetEName(LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("NEW_REPORT"),
                                    QStringLiteral("New Report")));
    if (ShowReportConfigForm(report.get()) != 1) return nullptr;
    // The event is changed before the report goes to the server, so that the server's
    // confirmation of it counts as saved.
    FPlan.SetEModified(true);
    // Ownership moves to the list here and the local pointer is empty afterwards, so the steps
    // below must use the pointer that AddReport returned.
    TQV_Report* added = reports->AddReport(std::move(report));
    ShowNewReport(added);
    return added;
}

bool TQVReportCommands::RemoveReportAsked(TQV_Report* report) {
    TQV_Event* event = FShell.EventData();
    if (!report || !event || RefuseWhileEventBusy()) return false;
    // The poll can delete the report while the question is open. After the answer, the watch has
    // to be asked before the report pointer is used again.
    const TReportWatch watch(report);
    if (qv::AskYesNo(QStringLiteral("CONFIRM_REPORT_DELETE"), {report->ShownName()}, 1) != mrYes) return false;
    // Gone already: another user deleted it meanwhile.
    if (watch.Gone()) return false;
    // The list gives up ownership of the report, and the reset destroys it at once. The event is
    // marked and the actions are updated only after that, when the report no longer exists. The
    // caller's pointer is dead once this returns true.
    std::unique_ptr<TQV_Report> removed = event->ReportList()->RemoveReportInternal(report);
    removed.reset();
    FPlan.SetEModified(true);
    FShell.ScheduleActionUpdate();
    return true;
}

bool TQVReportCommands::RenameReportAsked(TQV_Report* report) {
    if (!report || RefuseWhileEventBusy()) return false;
    // The prompt edits a copy, so a cancelled or refused name leaves the report as it was.
    QString name = report->EName();
    const TReportWatch watch(report);
    // Cancel is tested first, so a planner who gave up the rename hears nothing of a report
    // deleted meanwhile.
    if (!FPlan.PromptValue(QStringLiteral("RENAME_REPORT"), name)) return false;
    if (!watch.StillThere()) return false;
    name = name.trimmed();
    // The test follows the trim: for a report named "Tables", the input " Tables " comes down to
    // the same name and returns false, and the event is not marked as changed.
    if (name.isEmpty() || name == report->EName()) return false;
    report->SetEName(name);
    FViews.UpdateReportLists();
    report->UpdateViewCaptions();
    FPlan.SetEModified(true);
    FShell.ScheduleActionUpdate();
    return true;
}

bool TQVReportCommands::EditReport(TQV_Report* report) {
    if (!report || RefuseWhileEventBusy()) return false;
    const TReportWatch watch(report);
    const int result = ShowReportConfigForm(report);
    // StillThere stands first on purpose: its message about a deleted report appears even when the
    // dialog was cancelled. Swapping the two tests would lose it.
    if (!watch.StillThere() || result != 1) return false;
    FViews.UpdateReportLists();
    report->UpdateViewCaptions();
    FShell.ScheduleActionUpdate();
    return true;
}

TQV_Report* TQVReportCommands::ImportReportFromFile() {
    TQV_Event* event = FShell.EventData();
    if (!event || RefuseWhileEventBusy()) return nullptr;
    const QString folder = ReportFolder(FShell.SystemData(), kReportFileFolder);
    const QString filter = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("REPORT_FILES"),
                                          QStringLiteral("Report Definition (*.qvx)"));
    const QString file = QFileDialog::getOpenFileName(FShell.DialogParent(), QString(), folder, filter);
    if (file.isEmpty()) return nullptr;
    // The folder is remembered before the import is tried, so the next dialog opens there even if
    // this file fails.
    FShell.SystemData()->SetField(kReportFileFolder, QFileInfo(file).absolutePath());
    // ImportReportFile only says whether it worked, so the new report is found by the count. With
    // 3 reports before and 4 after, GetReport(3) is returned. If the count has not grown, the
    // result is null even though the import succeeded.
    const qint32 before = event->ReportList()->Count();
    if (!ImportReportFile(file)) return nullptr;
    return event->ReportList()->Count() > before ? event->ReportList()->GetReport(event->ReportList()->Count() - 1)
                                                 : nullptr;
}

bool TQVReportCommands::ImportReportFile(const QString& file) {
    TQV_Event* event = FShell.EventData();
    if (!event) return false;
    QString error;
    // The list calls this while it imports, with the name of the report to be replaced. Only a
    // clear Yes allows the replacement.
    const auto replace = [](const QString& name) {
        return qv::AskYesNo(QStringLiteral("CONFIRM_REPORT_REPLACE"), {name}, 1) == mrYes;
    };
    TQV_Report* report = event->ReportList()->ImportReport(file, replace, error);
    if (!report) {
        // No report does not have to mean a failure. If the file exists and no error text was
        // given, the method returns false without a message. A missing file is reported in any
        // case, with "-" where the error text is empty.
        if (!error.isEmpty() || !QFileInfo::exists(file))
            ShowErrorFmt(QStringLiteral("REPORT_IMPORT_FAILED"),
                         {QDir::toNativeSeparators(file), error.isEmpty() ? QStringLiteral("-") : error});
        return false;
    }
    FPlan.SetEModified(true);
    ShowNewReport(report);
    return true;
}

bool TQVReportCommands::ExportReportToFile(TQV_Report* report) {
    if (!report) return false;
    const QString folder = ReportFolder(FShell.SystemData(), kReportFileFolder);
    const QString filter = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("REPORT_FILES"),
                                          QStringLiteral("Report Definition (*.qvx)"));
    // The suggested name is built from the one used for PDF files: chopped(4) cuts the last four
    // characters, so "Guests.pdf" becomes "Guests.qvx". A change to the length of that ending must
    // be followed here.
    QFileDialog dialog(FShell.DialogParent(), QString(),
                       QDir(folder).filePath(ReportPDFFileName(report->ShownName()).chopped(4) + QStringLiteral(".qvx")),
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Qt adds this suffix to a name typed without one, so "Guests" is saved as "Guests.qvx".
    dialog.setDefaultSuffix(QStringLiteral("qvx"));
    const TReportWatch watch(report);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    if (!watch.StillThere()) return false;
    const QString file = dialog.selectedFiles().constFirst();
    FShell.SystemData()->SetField(kReportFileFolder, QFileInfo(file).absolutePath());
    try {
        // SaveReport tells of a failure by throwing. Only EQVError is turned into a message here,
        // and other exceptions leave the method.
        report->SaveReport(file);
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("REPORT_EXPORT_FAILED"), {QDir::toNativeSeparators(file), e.Message()});
        return false;
    }
    return true;
}

bool TQVReportCommands::SaveReportPDFAsked(TQV_Report* report) {
    if (!report) return false;
    const QString folder = ReportFolder(FShell.SystemData(), kReportPDFFolder);
    const QString filter = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("PDF_FILES"),
                                          QStringLiteral("PDF File (pdf) (*.pdf)"));
    // The dialog opens in the PDF folder with a name made from the report's shown name, which the
    // planner can change.
    QFileDialog dialog(FShell.DialogParent(), QString(), QDir(folder).filePath(ReportPDFFileName(report->ShownName())),
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    const TReportWatch watch(report);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    if (!watch.StillThere()) return false;
    const QString file = dialog.selectedFiles().constFirst();
    FShell.SystemData()->SetField(kReportPDFFolder, QFileInfo(file).absolutePath());
    // Unlike SaveReport, this call gives its failure back as text, and an empty text means that
    // the file was written.
    const QString error = SaveReportPDF(*report, file);
    if (error.isEmpty()) return true;
    ShowErrorFmt(QStringLiteral("REPORT_PDF_FAILED"), {QDir::toNativeSeparators(file), error});
    return false;
}

// A null report is allowed and opens a mail without a report attached. The report is written to a
// temporary PDF first, and if that fails no mail is started.
bool TQVReportCommands::SendReportPDF(TQV_Report* report) {
    TMailAttachments attachments = NewMailAttachments();
    if (report) {
        const QString folder = ProgramTempFolder();
        const QString file = QDir(folder).filePath(ReportPDFFileName(report->ShownName()));
        // The folder is tested before the PDF is written. With an empty folder the path would be a
        // bare file name, and the PDF would land in the current directory.
        const QString error = folder.isEmpty() ? QStringLiteral("No temporary folder.") : SaveReportPDF(*report, file);
        if (!error.isEmpty()) {
            ShowErrorFmt(QStringLiteral("REPORT_PDF_FAILED"), {ReportPDFFileName(report->ShownName()), error});
            return false;
        }
        attachments.append({file, QFileInfo(file).fileName(), QString(), QString()});
    }
    // The mail client gets the mail while the window goes on; a failure it reports later is said
    // then.
    const auto failed = [](const QString& why) { ShowErrorFmt(QStringLiteral("MAIL_HANDOFF_FAILED"), {why}); };
    QString failure;
    // The result 1 means that the mail was handed over. A failure known at once comes back in the
    // failure text and is shown below, while the same lambda is passed along for one that is
    // reported later.
    if (SendMailWithAttachments(QString(), QString(), QString(), QString(), 0, false, FShell.DialogParent(),
                                attachments, QString(), &failure, this, failed) == 1)
        return true;
    failed(failure);
    return false;
}

// ---- The actions -------------------------------------------------------------------------------

void TQVReportCommands::BindReportAction(QVContextAction* action) {
    using TCommand = bool (TQVReportCommands::*)(TQV_Report*);
    // The class of the action decides which method it runs. All six methods share one signature,
    // so a single member pointer can hold the choice.
    TCommand command = nullptr;
    if (dynamic_cast<QVRemoveReportAction*>(action)) command = &TQVReportCommands::RemoveReportAsked;
    else if (dynamic_cast<QVRenameReportAction*>(action)) command = &TQVReportCommands::RenameReportAsked;
    else if (dynamic_cast<QVEditReportAction*>(action)) command = &TQVReportCommands::EditReport;
    else if (dynamic_cast<QVExportReportAction*>(action)) command = &TQVReportCommands::ExportReportToFile;
    else if (dynamic_cast<QVSavePDFReportAction*>(action)) command = &TQVReportCommands::SaveReportPDFAsked;
    else if (dynamic_cast<QVSendPDFReportAction*>(action)) command = &TQVReportCommands::SendReportPDF;
    // An action of another class is left unconnected, so a new kind of report action needs its own
    // line in the chain above.
    if (!command) return;
    // A report's PDF holds the event with what is being typed; an exported report puts out
    // part of the event, as an exported room does.
    if (command == &TQVReportCommands::SaveReportPDFAsked || command == &TQVReportCommands::SendReportPDF ||
        command == &TQVReportCommands::ExportReportToFile)
        SetCommandKind(action, TCommandKind::TakesEvent);
    // The report is not captured. It is looked up through the action's context at each trigger, so
    // an action whose report has left the list does nothing.
    ConnectCommand(action, this, [this, action, command] {
        if (TQV_Report* report = CommandReport(action)) (this->*command)(report);
    });
}

void TQVReportCommands::CreateActions() {
    // Configuring from a viewer goes through EditReport too, and so gets the same busy check and
    // the same watch on the report.
    TTmfViewer::SetConfigureHandler([this](TQV_Report* report) { return EditReport(report); });
    // The hook may be unset. The export then answers false and the text is left untouched.
    TReportForm1::SetExportRunner([this](const TGenericDataSet& settings, QString& text) {
        return FHooks.RunGuestListExport && FHooks.RunGuestListExport(settings, text);
    });

    QAction* add = FActions.AddAction(QStringLiteral("ADDREPORT"));
    ConnectCommand(add, this, [this] { AddNewReport(); });
    FActions.SetActionUpdate(add, [this](QAction* a) { a->setEnabled(FShell.EventData() != nullptr); }, this);

    // The commands of the report tab's menu work on the report in front.
    using TCommand = bool (TQVReportCommands::*)(TQV_Report*);
    // Each command name is paired with the method it runs, so a further command for the front
    // report needs only another row here.
    const std::pair<const char*, TCommand> front[] = {{"REMOVEREPORT", &TQVReportCommands::RemoveReportAsked},
                                                      {"RENAMEREPORT", &TQVReportCommands::RenameReportAsked},
                                                      {"EDITREPORT", &TQVReportCommands::EditReport},
                                                      {"EXPORTREPORT", &TQVReportCommands::ExportReportToFile},
                                                      {"SAVEREPORTPDF", &TQVReportCommands::SaveReportPDFAsked},
                                                      {"SENDREPORTPDF", &TQVReportCommands::SendReportPDF}};
    for (const auto& [name, command] : front) {
        QAction* action = FActions.AddAction(QString::fromLatin1(name));
        // The method is copied into a plain variable because C++17 does not let a lambda capture a
        // structured binding. The submenu loop below does the same.
        const TCommand c = command;
        ConnectCommand(action, this, [this, action, c] {
            if (TQV_Report* report = CommandReport(action)) (this->*c)(report);
        });
        // Enabling uses the same lookup as the trigger, so an entry is offered only while a report
        // is there to work on.
        FActions.SetActionUpdate(action, [this](QAction* a) { a->setEnabled(CommandReport(a) != nullptr); }, this);
    }

    QAction* import = FActions.AddAction(QStringLiteral("IMPORTREPORT"));
    ConnectCommand(import, this, [this] { ImportReportFromFile(); });
    FActions.SetActionUpdate(import, [this](QAction* a) { a->setEnabled(FShell.EventData() != nullptr); }, this);

    // One entry per report, bound to the report's own action.
    const std::pair<const char*, QVContextAction* TQV_Report::*> lists[] = {
        {"REMOVEREPORT_SEL", &TQV_Report::FRemoveAction},   {"RENAMEREPORT_SEL", &TQV_Report::FRenameAction},
        {"EDITREPORT_SEL", &TQV_Report::FEditAction},       {"EXPORTREPORT_SEL", &TQV_Report::FExportAction},
        {"SAVEREPORTPDF_SEL", &TQV_Report::FSavePDFAction}, {"SENDREPORTPDF_SEL", &TQV_Report::FSendPDFAction}};
    // A menu lists the reports that have pages of their own (as many as the first ones of an
    // opened event get); the others follow one entry that brings the shared report page, whose
    // list offers them all, to the front: an action of each menu's own, which names its own
    // menu and place to assistive technology.
    for (const auto& [name, member] : lists) {
        const auto reportAction = member;
        auto* more = new QAction(this);
        more->setObjectName(QStringLiteral("MOREREPORTS"));
        MarkActionCommand(more);
        ConnectCommand(more, this, [this] { FViews.ShowSharedReportPage(); });
        // The entries are gathered from the current event when this callback runs, so reports
        // added, removed or renamed since then are taken into account. Without an event the list
        // is empty.
        FHooks.AddEntrySubmenu(QString::fromLatin1(name), [this, reportAction, more](QAction*) {
            QList<QAction*> entries;
            TQV_Event* event = FShell.EventData();
            TReportList* reports = event ? event->ReportList() : nullptr;
            const qint32 count = reports ? reports->Count() : 0;
            for (qint32 i = 0; i < count && i < MaxOwnReportPages; ++i) {
                TQV_Report* report = reports->GetReport(i);
                QAction* entry = report->*reportAction;
                // The text is set on each run, as the shown name may have changed and is asked for
                // with the report's place in the list.
                entry->setText(MenuEntryText(report->ShownName(i)));
                entry->setEnabled(true);
                entries.append(entry);
            }
            if (count > MaxOwnReportPages) {
                // The number counts the reports left out. If the limit were 10, 12 reports would
                // give 10 entries and "2 More Reports...".
                more->setText(FormatText(LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("MORE_REPORTS"),
                                                        QStringLiteral("%d More Reports...")),
                                         {count - MaxOwnReportPages}));
                entries.append(more);
            }
            return entries;
        });
    }

    QAction* addView = FActions.AddAction(QStringLiteral("ADDREPORTVIEW"));
    ConnectCommand(addView, this, [this] { AddReportView(); });
    FActions.SetActionUpdate(addView, [this](QAction* a) {
        TQV_Event* event = FShell.EventData();
        // AddReportView fills the new viewer with the first report, so the command is offered only
        // when the list has one.
        a->setEnabled(event && event->ReportList()->Count() > 0);
    }, this);
    QAction* removeView = FActions.AddAction(QStringLiteral("REMOVEREPORTVIEW"));
    // The front viewer is looked up at the trigger, not when the action is made. It may be gone by
    // then, and RemoveReportView ignores null.
    ConnectCommand(removeView, this, [this] { RemoveReportView(FViews.FrontReportViewer()); });
    FActions.SetActionUpdate(removeView, [this](QAction* a) { a->setEnabled(FViews.FrontReportViewer() != nullptr); },
                             this);
}

} // namespace qv
