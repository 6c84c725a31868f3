/*
 * Turns the button chosen in the duplicate prompt into the import's answer; codes without a case
 * of their own become daCancel.
 */
#include "eventdata/import_prompts.h"

#include "foundation/prompts.h"

namespace qv {

IQVImportPrompts::TDuplicateAnswer TQVImportPrompts::AskDuplicate(const QString& name) {
    switch (AskYesNoToAll(QStringLiteral("PROMPT_IMPORT_DUPLICATE"), {name})) {
    case mrYes:
        return daYes;
    case mrNo:
        return daNo;
    case mrYesToAll:
        return daYesToAll;
    case mrNoToAll:
        return daNoToAll;
    default:
        return daCancel;
    }
}

} // namespace qv
