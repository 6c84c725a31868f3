// The guest list export commands of the main window.

#include "shell/main_window.h"

#include "eventdata/seating_history.h"
#include "exchange/ui/guest_list_export.h"

#include <QAction>

namespace qv {

void TQVMainForm::CreateExportActions() {
    FGuestListExporter = std::make_shared<TQVGuestListExporter>();
    QAction* submenu = AddAction(QStringLiteral("EXPORTGUESTLIST"));
    // The seating history comes from the server's log: built for each run, while the event's
    // guests and seats it borrows cannot change.
    const auto withHistory = [this](auto&& run) {
        if (!FEvent || !FExportData) return;
        std::unique_ptr<TSeatingHistory> history;
        if (IQVRESTClient* client = RESTClient(); client != nullptr && client->IsOnline())
            history = std::make_unique<TSeatingHistory>(FEvent.get(), client);
        FGuestListExporter->SetSeatingHistory(history.get());
        run();
        FGuestListExporter->SetSeatingHistory(nullptr);
    };
    QAction* clip = AddAction(QStringLiteral("EXPORTGUESTLIST_CLIP"));
    connect(clip, &QAction::triggered, this, [this, withHistory] {
        withHistory([this] { FGuestListExporter->ExportToClipboard(*FExportData); });
    });
    QAction* file = AddAction(QStringLiteral("EXPORTGUESTLIST_FILE"));
    connect(file, &QAction::triggered, this, [this, withHistory] {
        withHistory([this] { FGuestListExporter->ExportToFile(*FExportData); });
    });
    // Without an open event there is no guest list to export.
    const auto update = [this](QAction* a) { a->setEnabled(FEvent != nullptr); };
    SetActionUpdate(submenu, update);
    SetActionUpdate(clip, update);
    SetActionUpdate(file, update);
}

} // namespace qv
