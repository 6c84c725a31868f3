// The main window's card designer request: dialogs open the designer on a layout through the
// shell.

#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "shell/main_window_parts.h"

#include <QAction>
#include <QApplication>

namespace qv {

void TQVMainForm::ShowCardDesigner(const QString& layoutName) {
    TQV_CardLayout* layout = layoutName.isEmpty() ? nullptr : ProgramCards().Layouts().FindItemByName(layoutName);
    if (!layoutName.isEmpty() && !layout) return;
    TFormCardDesigner* designer = CardDesignerWindow(true);
    if (layout) designer->SetCardLayout(layout);
    // Opened from a modal dialog, the designer takes the input until it is closed again.
    if (!designer->isVisible())
        designer->setWindowModality(QApplication::activeModalWidget() ? Qt::ApplicationModal : Qt::NonModal);
    designer->show();
    designer->raise();
    designer->activateWindow();
    P->FWindowServices->ScheduleActionUpdate();
}

} // namespace qv
