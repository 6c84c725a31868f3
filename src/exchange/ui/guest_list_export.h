#pragma once

// The guest list export of the main window: the export settings dialog ("EXP_CONFIG") on the
// export settings record, and the runs of the text exporter whose result goes to the
// clipboard or to a text file.

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QAction;

namespace qv {

class ISeatingHistory;
class TGenericDataSet;
class TQV_Export;
class TdynamicFrame;

// The export settings dialog: the form "EXP_CONFIG" edits a copy of the record, which goes
// back into the record on OK only.
class TFormDataExport : public QDialog {
    Q_OBJECT
public:
    TFormDataExport(TGenericDataSet& data, QWidget* parent = nullptr);
    ~TFormDataExport() override;

    TdynamicFrame* Frame() const { return fdynform; }
    QAction* CloseOk() const { return FCloseOk; }
    QAction* CloseCancel() const { return FCloseCancel; }

    static const QString FCaptionID;

private:
    TdynamicFrame* fdynform = nullptr;
    QAction* FCloseOk = nullptr;
    QAction* FCloseCancel = nullptr;
};

// Shows the dialog modally on data; 1 when it was closed with OK (data then holds the edited
// values), 0 otherwise (data unchanged).
int ShowExportDialog(TGenericDataSet& data);

// The exporter of the main window: created from the export template on its first use and kept
// for the life of the program; a template that cannot be read is reported and tried again on
// the next export.
class TQVGuestListExporter {
public:
    // templatefile: the export template; empty for "process_export.xml" in the template folder.
    explicit TQVGuestListExporter(const QString& templatefile = QString());
    ~TQVGuestListExporter();

    // The settings dialog, then the export to the clipboard; false when nothing was exported.
    bool ExportToClipboard(TGenericDataSet& exportdata);
    // The settings dialog, then the export to a file chosen by the user; nothing is asked and
    // nothing written when the result is blank. False when nothing was written.
    bool ExportToFile(TGenericDataSet& exportdata);

    // The produced text (CR LF after every line); false, with the error shown, when the
    // template cannot be used.
    bool RunExport(const TGenericDataSet& exportdata, QString& text);
    void SetSeatingHistory(ISeatingHistory* history) { FSeatingHistory = history; }
    TQV_Export* Exporter() const { return FExporter.get(); }

    // What the exporter asks the user; replaceable for tests.
    std::function<int(TGenericDataSet&)> FShowDialog = ShowExportDialog;
    // The file to write (empty: cancelled); given the dialog's filter text.
    std::function<QString(const QString& filter)> FChooseFile;

private:
    QString FTemplateFile;
    std::shared_ptr<TQV_Export> FExporter;
    ISeatingHistory* FSeatingHistory = nullptr;
};

// Writes text as UTF-8 without a byte-order mark, replacing the file only when all of it was
// written; false and the reason in error otherwise.
bool WriteExportFile(const QString& filename, const QString& text, QString& error);

} // namespace qv
