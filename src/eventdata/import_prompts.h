#pragma once

// The questions of a guest import, put to the user through the program's prompts.

#include "eventdata/guest_list.h"

namespace qv {

class TQVImportPrompts : public IQVImportPrompts {
public:
    // "PROMPT_IMPORT_DUPLICATE" with Yes, No, Cancel, No to all and Yes to all; any other
    // answer (Escape, the close box) cancels.
    TDuplicateAnswer AskDuplicate(const QString& name) override;
};

} // namespace qv
