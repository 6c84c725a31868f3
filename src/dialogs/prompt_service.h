#pragma once

// The prompt service of the program: questions and notices in the message dialog, value
// prompts in the value dialog. The main window installs it at start-up.

#include "foundation/prompts.h"

namespace qv {

class TQVDialogPrompts : public IQVPromptService {
public:
    int MessageDialog(const TQVPromptRequest& request) override;
    bool PromptValues(const QString& formid, QStringList& values, QAction* validate) override;
};

} // namespace qv
