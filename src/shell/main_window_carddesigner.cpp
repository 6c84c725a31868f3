// The main window's card designer: Window > Card Designer shows and hides it, and dialogs open
// it on a layout through the shell.

#include "cards/card_store.h"
#include "cards/ui/card_designer.h"
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>

namespace qv {

void TQVMainForm::CreateCardDesignerActions() {
    QAction* window = AddAction(QStringLiteral("WINDOW_CARDDESIGNER"));
    window->setCheckable(true);
    connect(window, &QAction::triggered, this, [](bool checked) {
        if (checked) {
            TFormCardDesigner* designer = CardDesignerWindow(true);
            designer->show();
            designer->raise();
            designer->activateWindow();
        } else if (TFormCardDesigner* designer = CardDesignerWindow(false)) {
            designer->close();
        }
    });
    SetActionUpdate(window, [](QAction* a) {
        const TFormCardDesigner* designer = CardDesignerWindow(false);
        a->setEnabled(true);
        a->setChecked(designer && designer->isVisible());
    });
}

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
    ScheduleActionUpdate();
}

} // namespace qv
