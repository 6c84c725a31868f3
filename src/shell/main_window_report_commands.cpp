// The main window's report commands: new, rename, edit, remove, import and export of reports,
// saving and mailing a report as a PDF file (from the Reports menu, its per-report submenus and
// the report tab's menu), more report viewers, and the viewers themselves.

#include "shell/main_window.h"

#include "controls/action_command.h"
#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/generic_data_set.h"
#include "exchange/ui/guest_list_export.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/temp_file.h"
#include "reports/report_output.h"
#include "reports/ui/report_form.h"
#include "reports/ui/report_viewer.h"
#include "server/mail_handoff.h"
#include "shell/action_table.h"
#include "shell/export_commands.h"
#include "shell/main_actions.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>

namespace qv {

namespace {

// System data fields that remember the folder last used in the file dialogs. Import and export of
// report definitions share the first and PDF files have the second, so picking a folder for one
// kind leaves the other alone.
const QString kReportFileFolder = QStringLiteral("QVX_DATADIR");
const QString kReportPDFFolder = QStringLiteral("PDF_DATADIR");

// Qt reads a single ampersand in a menu text as the mark of a shortcut key, so each one is
// doubled: "Food & Drinks" becomes "Food && Drinks" and shows as typed.
QString ReportMenuText(const QString& name) {
    QString text = name;
    return text.replace(u'&', QStringLiteral("&&"));
}

} // namespace

// ---- Viewers -----------------------------------------------------------------------------------

bool TQVMainForm::EMultiReportViews() const {
    // Without system data the setting counts as off.
    return FSystemData && FSystemData->GetFieldAsBoolean(QStringLiteral("SYS_MULTIREPORTVIEW"), false);
}

// The viewer takes the multi-report setting as it stands now and keeps it as its own flag. It
// enters the list before it is docked, so the list already knows it when the page appears.
TTmfViewer* TQVMainForm::NewReportViewer() {
    auto* viewer = new TTmfViewer(nullptr);
    viewer->SetEMultiReportView(EMultiReportViews());
    FReportViews.append(viewer);
    // A viewer can also be destroyed by other code, and then it drops out of the list by itself.
    // The pointer is only compared here, because the object behind it is already being torn down.
    // After CloseReportView this finds nothing left to remove.
    connect(viewer, &QObject::destroyed, this, [this, viewer] { FReportViews.removeAll(viewer); });
    PageControl1DockDrop(viewer);
    return viewer;
}

IQVReportView* TQVMainForm::GetReportView() {
    // With the setting on, reports share the first viewer that carries the multi-report flag; a
    // viewer made while the setting was off is passed over. With the setting off, every call makes
    // a viewer of its own.
    if (EMultiReportViews())
        for (TTmfViewer* viewer : FReportViews)
            if (viewer->EMultiReportView()) return viewer;
    return NewReportViewer();
}

void TQVMainForm::CloseReportView(IQVReportView* view) {
    auto* viewer = dynamic_cast<TTmfViewer*>(view);
    // A null view, another kind of view or a viewer no longer in the list ends here, so closing
    // the same viewer twice does nothing the second time.
    if (!viewer || !FReportViews.contains(viewer)) return;
    FReportViews.removeAll(viewer);
    // The report is released while the viewer is still whole, before its page goes.
    if (viewer->EReport()) viewer->SetEReport(nullptr);
    if (viewer->EMultiReportView()) viewer->ReportCombo()->clear();
    if (const int page = FPageControl->indexOf(viewer); page >= 0) FPageControl->removeTab(page);
    viewer->hide();
    // Deletion waits for the event loop, so code of the viewer that is still on the call stack can
    // finish. Until then the viewer is hidden and out of the list.
    viewer->deleteLater();
    ScheduleActionUpdate();
}

void TQVMainForm::CloseReportViewers() {
    // Works on a copy with the member already cleared, because each delete fires the destroyed
    // handler, which changes FReportViews; looping over the member itself would alter the list
    // under the loop. Unlike CloseReportView this deletes at once, so the viewers are gone when
    // the call returns.
    const QList<TTmfViewer*> viewers = FReportViews;
    FReportViews.clear();
    for (TTmfViewer* viewer : viewers) {
        viewer->SetEReport(nullptr);
        delete viewer;
    }
}

void TQVMainForm::LocalizeReportViewers() {
    for (TTmfViewer* viewer : FReportViews) viewer->UpdateFormUIL();
}

void TQVMainForm::UpdateReportLists() {
    for (TTmfViewer* viewer : FReportViews) viewer->UpdateReportList();
}

TTmfViewer* TQVMainForm::FrontReportViewer() const {
    // The cast gives null for a page that is not a report viewer and for an empty page control.
    return FPageControl ? qobject_cast<TTmfViewer*>(FPageControl->currentWidget()) : nullptr;
}

// Finds the report a command works on: the one bound to the sending action, otherwise the one in
// the front viewer. Null means that there is nothing to act on, and the callers then skip the
// command or disable its action.
TQV_Report* TQVMainForm::CommandReport(QObject* sender) const {
    TReportList* reports = FEvent ? FEvent->ReportList() : nullptr;
    if (!reports) return nullptr;
    if (auto* context = qobject_cast<QVContextAction*>(sender)) {
        auto* report = static_cast<TQV_Report*>(context->Context());
        // The bound pointer is handed out only while the event's list still holds it, so an action
        // left over from a removed report or an earlier event yields null. A context action does
        // not fall back to the front viewer.
        return reports->IndexOf(report) >= 0 ? report : nullptr;
    }
    TTmfViewer* viewer = FrontReportViewer();
    TQV_Report* report = viewer ? viewer->EReport() : nullptr;
    return report && reports->IndexOf(report) >= 0 ? report : nullptr;
}

void TQVMainForm::AddReportView() {
    TTmfViewer* viewer = NewReportViewer();
    // Runs after the viewer has joined the list, so that it gets its report names too.
    UpdateReportLists();
    if (FEvent && FEvent->ReportList()->Count() > 0) {
        // The new viewer starts with the first report of the event; with no reports it stays
        // empty.
        FEvent->ReportList()->GetReport(0)->SetView(viewer);
        viewer->ExecuteReport();
    }
    // The viewer can be brought forward only if docking has made it a page of this page control.
    if (FPageControl->indexOf(viewer) >= 0) FPageControl->setCurrentWidget(viewer);
    ScheduleActionUpdate();
}

void TQVMainForm::RemoveReportView(TTmfViewer* view) {
    if (!view) return;
    // This takes the viewer out of the list first, so the refresh that follows reaches only the
    // remaining ones.
    CloseReportView(view);
    UpdateReportLists();
}

// ---- The commands ------------------------------------------------------------------------------

void TQVMainForm::ShowNewReport(TQV_Report* report) {
    // Shared end of adding and importing: the report must already be in the event's list. A report
    // that gets no view still marks the event as changed and appears in the viewers' lists.
    SetEModified(true);
    if (IQVReportView* view = report->AddView()) {
        view->ExecuteReport();
        if (auto* viewer = dynamic_cast<TTmfViewer*>(view); viewer && FPageControl->indexOf(viewer) >= 0)
            FPageControl->setCurrentWidget(viewer);
    }
    UpdateReportLists();
    ScheduleActionUpdate();
}

TQV_Report* TQVMainForm::AddNewReport() {
    TReportList* reports = FEvent ? FEvent->ReportList() : nullptr;
    if (!reports || RefuseWhileEventBusy()) return nullptr;
    // The report belongs to this function until the form is accepted. Any result other than 1
    // frees it on return, and the event stays untouched.
    auto report = std::make_unique<TQV_Report>(FEvent.get(), QString());
    report->SetEName(LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("NEW_REPORT"),
                                    QStringLiteral("New Report")));
    if (ShowReportConfigForm(report.get()) != 1) return nullptr;
    // The move empties the local pointer, so the report is used only through the returned one from
    // here on.
    TQV_Report* added = reports->AddReport(std::move(report));
    ShowNewReport(added);
    return added;
}

bool TQVMainForm::RemoveReportAsked(TQV_Report* report) {
    if (!report || !FEvent || RefuseWhileEventBusy()) return false;
    if (qv::AskYesNo(QStringLiteral("CONFIRM_REPORT_DELETE"), {report->EName()}, 1) != mrYes) return false;
    // The list hands ownership back and the report is destroyed before the actions are refreshed.
    // After a true result the caller's pointer must not be used any more.
    std::unique_ptr<TQV_Report> removed = FEvent->ReportList()->RemoveReportInternal(report);
    removed.reset();
    SetEModified(true);
    ScheduleActionUpdate();
    return true;
}

bool TQVMainForm::RenameReportAsked(TQV_Report* report) {
    if (!report || RefuseWhileEventBusy()) return false;
    QString name = report->EName();
    if (!PromptValue(QStringLiteral("RENAME_REPORT"), name)) return false;
    name = name.trimmed();
    // The comparison uses the trimmed name: entering " Menu " for a report called "Menu" counts as
    // no change, so the event is not marked as modified.
    if (name.isEmpty() || name == report->EName()) return false;
    report->SetEName(name);
    UpdateReportLists();
    report->UpdateViewCaptions();
    SetEModified(true);
    ScheduleActionUpdate();
    return true;
}

// Also called by the viewers through the configure handler. The result is true only when the form
// was accepted, and only then do the lists and captions follow.
bool TQVMainForm::EditReport(TQV_Report* report) {
    if (!report || RefuseWhileEventBusy()) return false;
    if (ShowReportConfigForm(report) != 1) return false;
    UpdateReportLists();
    report->UpdateViewCaptions();
    ScheduleActionUpdate();
    return true;
}

TQV_Report* TQVMainForm::ImportReportFromFile() {
    if (!FEvent || RefuseWhileEventBusy()) return nullptr;
    QString folder = FSystemData->GetField(kReportFileFolder).trimmed();
    if (folder.isEmpty()) folder = GetDocumentsDataFolder();
    const QString filter = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("REPORT_FILES"),
                                          QStringLiteral("Report Definition (*.qvx)"));
    const QString file = QFileDialog::getOpenFileName(this, QString(), folder, filter);
    if (file.isEmpty()) return nullptr;
    // The folder is remembered once a file is chosen, even if the import then fails.
    FSystemData->SetField(kReportFileFolder, QFileInfo(file).absolutePath());
    // ImportReportFile tells only success, so the new report is recognised by the grown count:
    // with 3 before and 4 after, the report at index 3 is returned. An import that leaves the
    // count as it was gives null.
    const qint32 before = FEvent->ReportList()->Count();
    if (!ImportReportFile(file)) return nullptr;
    return FEvent->ReportList()->Count() > before ? FEvent->ReportList()->GetReport(FEvent->ReportList()->Count() - 1)
                                                  : nullptr;
}

bool TQVMainForm::ImportReportFile(const QString& file) {
    if (!FEvent) return false;
    QString error;
    // Called by the import with a report's name; only a clear yes allows the replacement.
    const auto replace = [](const QString& name) {
        return qv::AskYesNo(QStringLiteral("CONFIRM_REPORT_REPLACE"), {name}, 1) == mrYes;
    };
    TQV_Report* report = FEvent->ReportList()->ImportReport(file, replace, error);
    if (!report) {
        // No report, no error text and an existing file pass silently, as nothing went wrong that
        // the user needs to be told. A missing file is always reported, with a dash when there is
        // no text for it.
        if (!error.isEmpty() || !QFileInfo::exists(file))
            ShowErrorFmt(QStringLiteral("REPORT_IMPORT_FAILED"),
                         {QDir::toNativeSeparators(file), error.isEmpty() ? QStringLiteral("-") : error});
        return false;
    }
    ShowNewReport(report);
    return true;
}

bool TQVMainForm::ExportReportToFile(TQV_Report* report) {
    if (!report) return false;
    QString folder = FSystemData->GetField(kReportFileFolder).trimmed();
    if (folder.isEmpty()) folder = GetDocumentsDataFolder();
    const QString filter = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("REPORT_FILES"),
                                          QStringLiteral("Report Definition (*.qvx)"));
    // The suggested name reuses the file name made for PDF output: the last four characters are
    // cut and the other ending is added, so "Menu.pdf" becomes "Menu.qvx".
    QFileDialog dialog(this, QString(), QDir(folder).filePath(ReportPDFFileName(report->EName()).chopped(4) + QStringLiteral(".qvx")),
                       filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("qvx"));
    // Cancelling leaves the remembered folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString file = dialog.selectedFiles().constFirst();
    FSystemData->SetField(kReportFileFolder, QFileInfo(file).absolutePath());
    // SaveReport signals failure by throwing; an EQVError becomes a message and a false result,
    // while other exceptions pass through to the caller.
    try {
        report->SaveReport(file);
    } catch (const EQVError& e) {
        ShowErrorFmt(QStringLiteral("REPORT_EXPORT_FAILED"), {QDir::toNativeSeparators(file), e.Message()});
        return false;
    }
    return true;
}

bool TQVMainForm::SaveReportPDFAsked(TQV_Report* report) {
    if (!report) return false;
    QString folder = FSystemData->GetField(kReportPDFFolder).trimmed();
    if (folder.isEmpty()) folder = GetDocumentsDataFolder();
    const QString filter = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("PDF_FILES"),
                                          QStringLiteral("PDF File (pdf) (*.pdf)"));
    QFileDialog dialog(this, QString(), QDir(folder).filePath(ReportPDFFileName(report->EName())), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString file = dialog.selectedFiles().constFirst();
    FSystemData->SetField(kReportPDFFolder, QFileInfo(file).absolutePath());
    // Here failure comes back as text instead of an exception, and an empty text means the file
    // was written.
    const QString error = SaveReportPDF(*report, file);
    if (error.isEmpty()) return true;
    ShowErrorFmt(QStringLiteral("REPORT_PDF_FAILED"), {QDir::toNativeSeparators(file), error});
    return false;
}

// With a null report the mail opens without an attachment. Otherwise the PDF is made first, and a
// failure there ends the command before any mail is started.
bool TQVMainForm::SendReportPDF(TQV_Report* report) {
    TMailAttachments attachments = NewMailAttachments();
    if (report) {
        const QString folder = ProgramTempFolder();
        const QString file = QDir(folder).filePath(ReportPDFFileName(report->EName()));
        // An empty folder is caught before anything is written, so the path built from it above is
        // then never used.
        const QString error = folder.isEmpty() ? QStringLiteral("No temporary folder.") : SaveReportPDF(*report, file);
        if (!error.isEmpty()) {
            ShowErrorFmt(QStringLiteral("REPORT_PDF_FAILED"), {ReportPDFFileName(report->EName()), error});
            return false;
        }
        attachments.append({file, QFileInfo(file).fileName(), QString(), QString()});
    }
    // Only a result of 1 counts as success.
    return SendMailWithAttachments(QString(), QString(), QString(), QString(), 0, false, this, attachments,
                                   QString()) == 1;
}

// ---- The actions -------------------------------------------------------------------------------

void TQVMainForm::AddReportAction(QVContextAction* action) {
    using TCommand = bool (TQVMainForm::*)(TQV_Report*);
    // The class of the action decides the command. An action of any other class leaves this null
    // and is not connected here.
    TCommand command = nullptr;
    if (dynamic_cast<QVRemoveReportAction*>(action)) command = &TQVMainForm::RemoveReportAsked;
    else if (dynamic_cast<QVRenameReportAction*>(action)) command = &TQVMainForm::RenameReportAsked;
    else if (dynamic_cast<QVEditReportAction*>(action)) command = &TQVMainForm::EditReport;
    else if (dynamic_cast<QVExportReportAction*>(action)) command = &TQVMainForm::ExportReportToFile;
    else if (dynamic_cast<QVSavePDFReportAction*>(action)) command = &TQVMainForm::SaveReportPDFAsked;
    else if (dynamic_cast<QVSendPDFReportAction*>(action)) command = &TQVMainForm::SendReportPDF;
    if (!command) return;
    MarkActionCommand(action);
    connect(action, &QAction::triggered, this, [this, action, command] {
        // The report is looked up when the action fires, not when it is connected, so
        // CommandReport can still reject one that has left the event.
        if (TQV_Report* report = CommandReport(action)) (this->*command)(report);
    });
}

void TQVMainForm::CreateReportCommandActions() {
    SetReportHost(this);
    TTmfViewer::SetConfigureHandler([this](TQV_Report* report) { return EditReport(report); });
    // The export commands are looked up on each run; without them the export reports failure.
    TReportForm1::SetExportRunner([this](const TGenericDataSet& settings, QString& text) {
        return FExportCommands && FExportCommands->RunExport(settings, text);
    });

    QAction* add = AddAction(QStringLiteral("ADDREPORT"));
    connect(add, &QAction::triggered, this, [this] { AddNewReport(); });
    SetActionUpdate(add, [this](QAction* a) { a->setEnabled(FEvent != nullptr); });

    // The commands of the report tab's menu work on the report in front.
    using TCommand = bool (TQVMainForm::*)(TQV_Report*);
    const std::pair<const char*, TCommand> front[] = {{"REMOVEREPORT", &TQVMainForm::RemoveReportAsked},
                                                      {"RENAMEREPORT", &TQVMainForm::RenameReportAsked},
                                                      {"EDITREPORT", &TQVMainForm::EditReport},
                                                      {"EXPORTREPORT", &TQVMainForm::ExportReportToFile},
                                                      {"SAVEREPORTPDF", &TQVMainForm::SaveReportPDFAsked},
                                                      {"SENDREPORTPDF", &TQVMainForm::SendReportPDF}};
    for (const auto& [name, command] : front) {
        QAction* action = AddAction(QString::fromLatin1(name));
        // A plain copy, because a structured binding cannot be captured by a lambda in C++17.
        const TCommand c = command;
        connect(action, &QAction::triggered, this, [this, action, c] {
            if (TQV_Report* report = CommandReport(action)) (this->*c)(report);
        });
        // Uses the same lookup as the trigger, so the action is enabled exactly when it would find
        // a report.
        SetActionUpdate(action, [this](QAction* a) { a->setEnabled(CommandReport(a) != nullptr); });
    }

    QAction* import = AddAction(QStringLiteral("IMPORTREPORT"));
    connect(import, &QAction::triggered, this, [this] { ImportReportFromFile(); });
    SetActionUpdate(import, [this](QAction* a) { a->setEnabled(FEvent != nullptr); });

    // One entry per report, bound to the report's own action.
    const std::pair<const char*, QVContextAction* TQV_Report::*> lists[] = {
        {"REMOVEREPORT_SEL", &TQV_Report::FRemoveAction},   {"RENAMEREPORT_SEL", &TQV_Report::FRenameAction},
        {"EDITREPORT_SEL", &TQV_Report::FEditAction},       {"EXPORTREPORT_SEL", &TQV_Report::FExportAction},
        {"SAVEREPORTPDF_SEL", &TQV_Report::FSavePDFAction}, {"SENDREPORTPDF_SEL", &TQV_Report::FSendPDFAction}};
    for (const auto& [name, member] : lists) {
        const auto reportAction = member;
        AddEntrySubmenu(QString::fromLatin1(name), [this, reportAction](QAction*) {
            QList<QAction*> entries;
            TReportList* reports = FEvent ? FEvent->ReportList() : nullptr;
            // Without an event the list is null and the loop ends at once, leaving the submenu
            // without entries.
            for (qint32 i = 0; reports && i < reports->Count(); ++i) {
                TQV_Report* report = reports->GetReport(i);
                QAction* entry = report->*reportAction;
                // The text is set each time the entries are gathered, so a renamed report shows
                // its current name.
                entry->setText(ReportMenuText(report->EName()));
                entry->setEnabled(true);
                entries.append(entry);
            }
            return entries;
        });
    }

    QAction* addView = AddAction(QStringLiteral("ADDREPORTVIEW"));
    connect(addView, &QAction::triggered, this, [this] { AddReportView(); });
    SetActionUpdate(addView, [this](QAction* a) { a->setEnabled(FEvent && FEvent->ReportList()->Count() > 0); });
    QAction* removeView = AddAction(QStringLiteral("REMOVEREPORTVIEW"));
    // With another page in front this passes null, which RemoveReportView ignores.
    connect(removeView, &QAction::triggered, this, [this] { RemoveReportView(FrontReportViewer()); });
    SetActionUpdate(removeView, [this](QAction* a) { a->setEnabled(FrontReportViewer() != nullptr); });
}

} // namespace qv
