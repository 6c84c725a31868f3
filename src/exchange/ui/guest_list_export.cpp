/*
 * Runs the guest list export from settings to result. Both export methods go the same way:
 * FShowDialog lets the user edit the settings record, RunExport turns that record into text
 * through an exporter kept between calls, and a blank text ends the run with false before anything
 * is touched. After that the text goes to the clipboard, or to a file named through FChooseFile
 * and written by WriteExportFile. The save dialog reads its start folder from the SYSTEMDATA
 * record and stores the chosen one there.
 */
#include "exchange/ui/guest_list_export.h"

#include "dynforms/dynamic_frame.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/checked_file.h"
#include "exchange/export_run.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

namespace qv {

namespace {

// "Text File (csv) (*.csv; *.txt)|*.csv;*.txt" as a file dialog filter: the description with
// the patterns of the second part in the parentheses the dialog reads.
QString SaveDialogFilter(const QString& stored) {
    // Descriptions and patterns alternate between the bars, so the loop takes them in pairs. The
    // text above gives the description "Text File (csv)" and the patterns "*.csv *.txt", joined to
    // "Text File (csv) (*.csv *.txt)". A text without a bar gives an empty filter.
    const QStringList parts = stored.split(u'|');
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts).join(u' ');
        QString description = parts.at(i).trimmed();
        const qsizetype open = description.lastIndexOf(u'(');
        // Only a closing parenthesis group that holds a star is cut off as a pattern list; "(csv)"
        // belongs to the description and stays.
        if (open >= 0 && description.endsWith(u')') && description.indexOf(u'*', open) > open)
            description = description.left(open).trimmed();
        filters.append(description + QStringLiteral(" (") + patterns + u')');
    }
    return filters.join(QStringLiteral(";;"));
}

QWidget* PopupParent() {
    // Falls back to the shell's parent when no window is active; the result is null when there is
    // no shell either.
    QWidget* parent = QApplication::activeWindow();
    if (parent == nullptr && WindowShell() != nullptr) parent = WindowShell()->DialogParent();
    return parent;
}

// The export folder of the settings: where the save dialog starts, and the folder it keeps.
TGenericDataSet* ExportSystemData() {
    // Null without data services, so callers test the result before they read or store the folder.
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->GetDataSetByName(QStringLiteral("SYSTEMDATA")) : nullptr;
}

QString ChooseFileWithDialog(const QString& filter) {
    TGenericDataSet* system = ExportSystemData();
    QFileDialog dialog(PopupParent(), QString(),
                       system != nullptr ? system->GetField(QStringLiteral("SYS_EXPORTFOLDER")).trimmed() : QString());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(SaveDialogFilter(filter));
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QString chosen = dialog.selectedFiles().constFirst();
    // The folder is stored only after a file was chosen; a cancelled dialog leaves the setting as
    // it was.
    if (system != nullptr) system->SetField(QStringLiteral("SYS_EXPORTFOLDER"), QFileInfo(chosen).absolutePath());
    return chosen;
}

} // namespace

const QString TFormDataExport::FCaptionID = QStringLiteral("EXP_CONFIG");

TFormDataExport::TFormDataExport(TGenericDataSet& data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint) {
    setObjectName(QStringLiteral("FormDataExport"));
    FCloseOk = new QAction(this);
    FCloseOk->setObjectName(QStringLiteral("CLOSE_OK"));
    FCloseCancel = new QAction(this);
    FCloseCancel->setObjectName(QStringLiteral("CLOSE_CANCEL"));
    fdynform = new TdynamicFrame(this);
    fdynform->SetCustomActions({FCloseOk, FCloseCancel});
    fdynform->LoadForm2(FCaptionID);
    fdynform->BuildForm();
    fdynform->FitSize();
    // The frame starts 2 pixels left of the dialog, and the dialog is 4 narrower and 2 lower than
    // the frame, so 2 pixels are cut off at the left, right and bottom.
    fdynform->move(-2, 0);
    fdynform->SetDataSet(&data);
    setFixedSize(fdynform->width() - 4, fdynform->height() - 2);
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID,
                                  fdynform->FormCaption().isEmpty() ? FCaptionID
                                                                    : fdynform->FormCaption()));
    connect(FCloseOk, &QAction::triggered, this, [this] {
        // When the form does not apply its data, the dialog stays open and the record is not
        // reported as accepted.
        if (!fdynform->ApplyDataExecute()) return;
        accept();
    });
    connect(FCloseCancel, &QAction::triggered, this, &QDialog::reject);
}

TFormDataExport::~TFormDataExport() = default;

int ShowExportDialog(TGenericDataSet& data) {
    TFormDataExport dialog(data, PopupParent());
    return dialog.exec() == QDialog::Accepted ? 1 : 0;
}

TQVGuestListExporter::TQVGuestListExporter(const QString& templatefile)
    : FChooseFile(ChooseFileWithDialog), FTemplateFile(templatefile) {}

TQVGuestListExporter::~TQVGuestListExporter() = default;

bool TQVGuestListExporter::RunExport(const TGenericDataSet& exportdata, QString& text) {
    // A failed creation leaves FExporter empty, which is what makes the next export try the
    // template again.
    if (!FExporter) {
        const QString file = FTemplateFile.isEmpty()
                                 ? GetReportTemplatePath(QLatin1String(ExportTemplateName))
                                 : FTemplateFile;
        try {
            FExporter = CreateTextExporter(file);
        } catch (const EQVError& e) {
            TQVLogger::Log(e.Message());
            ShowErrorFmt(QStringLiteral("EXPORT_TEMPLATE_FAILED"), {e.Message()});
            return false;
        }
    }
    bool cut = false;
    // text is filled even when the run was cut, so callers may use it only after a result of true.
    text = RunTextExport(*FExporter, exportdata, FSeatingHistory, &cut);
    // What a template that does not end made so far is not the guest list.
    if (cut) {
        ShowErrorFmt(QStringLiteral("EXPORT_CUT"), {});
        return false;
    }
    return true;
}

bool TQVGuestListExporter::ExportToClipboard(TGenericDataSet& exportdata) {
    // The dialog comes first because RunExport reads the values it leaves in the record.
    if (FShowDialog(exportdata) != 1) return false;
    QString text;
    if (!RunExport(exportdata, text)) return false;
    // A blank result would only wipe what the clipboard holds.
    if (text.trimmed().isEmpty()) return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool TQVGuestListExporter::ExportToFile(TGenericDataSet& exportdata) {
    if (FShowDialog(exportdata) != 1) return false;
    QString text;
    if (!RunExport(exportdata, text)) return false;
    if (text.trimmed().isEmpty()) return false;
    // Only the description is translated; the patterns are appended after the bar, so
    // SaveDialogFilter gets its pair in any language.
    const QString filter =
        LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("TEXT_EXPORT_FILES"),
                       QStringLiteral("Text File (csv) (*.csv; *.txt)")) +
        QStringLiteral("|*.csv;*.txt");
    // An unset FChooseFile counts as a cancelled dialog.
    const QString filename = FChooseFile ? FChooseFile(filter) : QString();
    if (filename.isEmpty()) return false;
    QString error;
    if (!WriteExportFile(filename, text, error)) {
        ShowErrorFmt(QStringLiteral("EXPORT_WRITE_FAILED"), {filename, error});
        return false;
    }
    return true;
}

bool WriteExportFile(const QString& filename, const QString& text, QString& error) {
    TCheckedSaveFile file(filename);
    // The steps stop at the first failure, so Commit is reached only after the whole text was
    // written, and the reason is read from the same file object.
    if (file.Open() && file.Write(text.toUtf8()) && file.Commit()) return true;
    error = file.FailureReason();
    return false;
}

} // namespace qv
