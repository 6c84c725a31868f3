#include "dialogs/prompt_service.h"

#include "dialogs/dynamic_prompt.h"
#include "dialogs/message_dialog.h"
#include "server/ui/server_dialogs.h"
#include "shell/window_shell.h"

#include <QApplication>

namespace qv {

int TQVDialogPrompts::MessageDialog(const TQVPromptRequest& request) {
    return MessageDialogPosHelp(request.text, request.caption, request.type, QString(), request.y,
                                request.x, request.helpContext, request.defaultButton,
                                request.buttons);
}

bool TQVDialogPrompts::PromptValues(const QString& formid, QStringList& values, QAction* validate) {
    // The sign-in hides the password and asks with a check box whether to keep it: its shipped
    // form does so; without one, a dialog of its own.
    if (formid == QLatin1String("AUTHENTICATE") && values.size() == 3 && !HasFormDefinition(formid)) {
        QWidget* parent = QApplication::activeWindow();
        if (!parent && WindowShell()) parent = WindowShell()->DialogParent();
        return ShowAuthenticateForm(values, parent);
    }
    return ShowValuePrompt(formid, values, validate);
}

} // namespace qv
