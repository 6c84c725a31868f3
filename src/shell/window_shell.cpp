/*
 * Keeps the registered shell in one pointer, through which the edit settler and the system fields
 * reach it, each with an answer for when there is none.
 */
#include "shell/window_shell.h"

#include "shell/qv_application.h"

#include "controls/action_command.h"

namespace qv {

namespace {
IQVWindowShell* gWindowShell = nullptr;
}

QEvent::Type TQVListMessageEvent::EventType() {
    // Registered once, on first use, so every message carries the same type number.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

IQVWindowShell* WindowShell() {
    return gWindowShell;
}

void SetWindowShell(IQVWindowShell* shell) {
    // The settler reads this pointer each time it runs instead of capturing shell.
    gWindowShell = shell;
    // Commands that take the event settle through the shell's windows.
    if (shell)
        SetEditSettler([] { return !gWindowShell || gWindowShell->SettleEdits(); });
    else
        SetEditSettler({});
}

bool SettleShellEdits() {
    return SettleEditsOnce();
}

TGenericDataSet* ShellSystemFields() {
    return gWindowShell ? gWindowShell->SystemData() : nullptr;
}

bool CommandUnderWay() {
    return TQVApplication::DeliveryDepth() > 1;
}

} // namespace qv
