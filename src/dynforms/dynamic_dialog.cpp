/*
 * Keeps one replaceable runner for the whole program; while it is empty ShowDynamicDialog answers
 * instead, its result turned into 1 or 2, and a null record gives 2 at once.
 */
#include "dynforms/dynamic_dialog.h"

#include "dialogs/dynamic_prompt.h"
#include "eventdata/generic_data_set.h"

namespace qv {

namespace {

TDynamicDialogRunner& Runner() {
    static TDynamicDialogRunner runner;
    return runner;
}

} // namespace

void SetDynamicDialogRunner(TDynamicDialogRunner runner) {
    Runner() = std::move(runner);
}

int RunDynamicDialog(const QString& formid, TGenericDataSet* data) {
    if (!data) return 2;
    if (Runner()) return Runner()(formid, data);
    return ShowDynamicDialog(formid, *data) ? 1 : 2;
}

} // namespace qv
