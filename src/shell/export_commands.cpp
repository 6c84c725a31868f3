/*
 * Registers the guest list export commands and runs their exports, and those of reports, through
 * one shared exporter. The two commands take their settings from the open event's data set, while
 * RunExport gets them from its caller. All of them pass through WithHistory, which lends the
 * exporter a seating history for the length of one run.
 */
#include "shell/export_commands.h"
#include "controls/action_command.h"
#include "shell/window_shell.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/seating_history.h"
#include "exchange/ui/guest_list_export.h"
#include "server/rest_object.h"
#include "shell/action_table.h"

#include <QAction>

namespace qv {

TQVExportCommands::TQVExportCommands(IQVDataServices& data, TQVActionTable& actions)
    : FData(data), FExporter(std::make_shared<TQVGuestListExporter>()) {
    QAction* submenu = actions.AddAction(QStringLiteral("EXPORTGUESTLIST"));
    QAction* clip = actions.AddAction(QStringLiteral("EXPORTGUESTLIST_CLIP"));
    ConnectCommand(clip, this, [this] {
        // The lambda may hold exportdata by reference because WithHistory runs it before
        // returning. Without settings nothing happens.
        if (TGenericDataSet* exportdata = ExportData()) WithHistory([&] { FExporter->ExportToClipboard(*exportdata); });
    });
    QAction* file = actions.AddAction(QStringLiteral("EXPORTGUESTLIST_FILE"));
    ConnectCommand(file, this, [this] {
        if (TGenericDataSet* exportdata = ExportData()) WithHistory([&] { FExporter->ExportToFile(*exportdata); });
    });
    // Without an open event there is no guest list to export.
    const auto update = [this](QAction* a) { a->setEnabled(FData.CurrentEvent() != nullptr); };
    actions.SetActionUpdate(submenu, update, this);
    actions.SetActionUpdate(clip, update, this);
    actions.SetActionUpdate(file, update, this);
}

TQVExportCommands::~TQVExportCommands() = default;

bool TQVExportCommands::RunExport(const TGenericDataSet& settings, QString& text) {
    bool done = false;
    WithHistory([&] { done = FExporter->RunExport(settings, text); });
    return done;
}

TGenericDataSet* TQVExportCommands::ExportData() const {
    return FData.CurrentEvent() ? FData.GetDataSetByName(QStringLiteral("EXPORTDATA")) : nullptr;
}

void TQVExportCommands::WithHistory(const std::function<void()>& run) {
    // The seating history comes from the server's log: built for each run, while the event's
    // guests and seats it borrows cannot change.
    std::unique_ptr<TSeatingHistory> history;
    TQV_Event* event = FData.CurrentEvent();
    // Without an event, a client or a connection, history stays empty and the export runs without
    // it.
    if (IQVRESTClient* client = FData.RESTClient(); event && client != nullptr && client->IsOnline())
        history = std::make_unique<TSeatingHistory>(event, client);
    FExporter->SetSeatingHistory(history.get());
    run();
    // The exporter outlives this call and has only a plain pointer to history, which is destroyed
    // on return: the pointer must be taken back first.
    FExporter->SetSeatingHistory(nullptr);
}

} // namespace qv
