#include "dialogs/prompt_service.h"

#include "dialogs/dynamic_prompt.h"
#include "dialogs/message_dialog.h"

namespace qv {

int TQVDialogPrompts::MessageDialog(const TQVPromptRequest& request) {
    return MessageDialogPosHelp(request.text, request.caption, request.type, QString(), request.y,
                                request.x, request.helpContext, request.defaultButton,
                                request.buttons);
}

bool TQVDialogPrompts::PromptValues(const QString& formid, QStringList& values, QAction* validate) {
    return ShowValuePrompt(formid, values, validate);
}

} // namespace qv
