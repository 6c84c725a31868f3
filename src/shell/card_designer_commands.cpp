/*
 * Registers a checkable command that opens and raises the card designer when checked and closes it
 * when unchecked, with an update handler that takes the check mark from the window's visibility.
 */
#include "shell/card_designer_commands.h"
#include "controls/action_command.h"

#include "cards/ui/card_designer.h"
#include "shell/action_table.h"

#include <QAction>

namespace qv {

TQVCardDesignerCommands::TQVCardDesignerCommands(TQVActionTable& actions) {
    QAction* window = actions.AddAction(QStringLiteral("WINDOW_CARDDESIGNER"));
    window->setCheckable(true);
    ConnectCommand(window, this, [](bool checked) {
        if (checked) {
            TFormCardDesigner* designer = CardDesignerWindow(true);
            designer->show();
            designer->raise();
            designer->activateWindow();
        } else if (TFormCardDesigner* designer = CardDesignerWindow(false)) {
            designer->close();
        }
    });
    // The mark is read from the window itself, so it also follows a window closed in another way.
    // With this object as owner, the handler leaves the table when the object is destroyed.
    actions.SetActionUpdate(
        window,
        [](QAction* a) {
            const TFormCardDesigner* designer = CardDesignerWindow(false);
            a->setEnabled(true);
            a->setChecked(designer && designer->isVisible());
        },
        this);
}

TQVCardDesignerCommands::~TQVCardDesignerCommands() = default;

} // namespace qv
