#pragma once

// How the form fields open a dynamic dialog on a record (a grid row, a list entry's
// properties). By default it is the program's data-set dialog; tests put their own in place.

#include <QString>

#include <functional>

namespace qv {

class TGenericDataSet;

// Shows the dynamic dialog formid on data and answers 1 when the user confirmed (data then
// holds the edits), 2 otherwise.
using TDynamicDialogRunner = std::function<int(const QString& formid, TGenericDataSet* data)>;
void SetDynamicDialogRunner(TDynamicDialogRunner runner);
int RunDynamicDialog(const QString& formid, TGenericDataSet* data);

} // namespace qv
