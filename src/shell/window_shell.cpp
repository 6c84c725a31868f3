#include "shell/window_shell.h"

#include "shell/qv_application.h"

namespace qv {

namespace {
IQVWindowShell* gWindowShell = nullptr;
}

QEvent::Type TQVListMessageEvent::EventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

IQVWindowShell* WindowShell() {
    return gWindowShell;
}

void SetWindowShell(IQVWindowShell* shell) {
    gWindowShell = shell;
}

bool SettleShellEdits() {
    return !gWindowShell || gWindowShell->SettleEdits();
}

TGenericDataSet* ShellSystemFields() {
    return gWindowShell ? gWindowShell->SystemData() : nullptr;
}

bool CommandUnderWay() {
    return TQVApplication::DeliveryDepth() > 1;
}

} // namespace qv
