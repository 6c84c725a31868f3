// The guest list export commands of the main window.

#include "shell/main_window.h"

#include "exchange/ui/guest_list_export.h"

#include <QAction>

namespace qv {

void TQVMainForm::CreateExportActions() {
    FGuestListExporter = std::make_shared<TQVGuestListExporter>();
    QAction* submenu = AddAction(QStringLiteral("EXPORTGUESTLIST"));
    QAction* clip = AddAction(QStringLiteral("EXPORTGUESTLIST_CLIP"));
    connect(clip, &QAction::triggered, this, [this] {
        if (FEvent && FExportData) FGuestListExporter->ExportToClipboard(*FExportData);
    });
    QAction* file = AddAction(QStringLiteral("EXPORTGUESTLIST_FILE"));
    connect(file, &QAction::triggered, this, [this] {
        if (FEvent && FExportData) FGuestListExporter->ExportToFile(*FExportData);
    });
    // Without an open event there is no guest list to export.
    const auto update = [this](QAction* a) { a->setEnabled(FEvent != nullptr); };
    SetActionUpdate(submenu, update);
    SetActionUpdate(clip, update);
    SetActionUpdate(file, update);
}

} // namespace qv
