#pragma once

// File › Export Guest List › To Clipboard and To File, through the program's text exporter,
// which also produces the text of export reports.

#include <QObject>

#include <functional>
#include <memory>

namespace qv {

class IQVDataServices;
class TGenericDataSet;
class TQVActionTable;
class TQVGuestListExporter;

class TQVExportCommands : public QObject {
    Q_OBJECT
public:
    // Makes the exporter, kept for the life of the program, and registers the commands.
    TQVExportCommands(IQVDataServices& data, TQVActionTable& actions);
    ~TQVExportCommands() override;

    // The exporter's text for the export settings (the seating history of the server's log
    // included while online); false, with the error shown, when the template cannot be used.
    bool RunExport(const TGenericDataSet& settings, QString& text);

private:
    // The export settings of the open event; nullptr without one.
    TGenericDataSet* ExportData() const;
    // Runs an export with the seating history of the server's log while online.
    void WithHistory(const std::function<void()>& run);

    IQVDataServices& FData;
    std::shared_ptr<TQVGuestListExporter> FExporter;
};

} // namespace qv
