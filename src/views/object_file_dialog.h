#pragma once

// The save dialog of object files (".qvo"), for saving a room selection.

#include "plan/room_clipboard.h"

class QWidget;

namespace qv {

// Shows the save dialog prepared by settings over parent; the chosen file, empty when the
// user cancelled.
QString ChooseObjectFile(QWidget* parent, const TObjectFileDialogSettings& settings);

// SaveSelectionWithDialog through this dialog.
bool SaveSelectionAsObjectFile(QWidget* parent, const TQV_OBjectList& selection,
                               TGenericDataSet& systemdata);

} // namespace qv
