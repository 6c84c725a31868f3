/*
 * Shows a menu action only while it has a file name, rechecking whenever the name is set.
 */
#include "foundation/context_actions.h"

namespace qv {

QVFilenameAction::QVFilenameAction(QObject* owner) : QAction(owner) {
    Update();
}

void QVFilenameAction::SetFileName(const QString& filename) {
    FFileName = filename;
    Update();
}

void QVFilenameAction::Update() {
    setVisible(!FFileName.isEmpty());
}

} // namespace qv
