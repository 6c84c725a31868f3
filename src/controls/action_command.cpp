#include "controls/action_command.h"

#include <QAction>
#include <QVariant>

namespace qv {

namespace {
const char* const kCommandProperty = "qvCommandTaken";
} // namespace

void MarkActionCommand(QAction* action) {
    if (action) action->setProperty(kCommandProperty, true);
}

bool ActionHasCommand(const QAction* action) {
    return action && action->property(kCommandProperty).toBool();
}

} // namespace qv
