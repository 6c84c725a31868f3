#include "controls/action_command.h"

#include "foundation/prompts.h"

#include <QCoreApplication>
#include <QTimer>
#include <QVariant>

namespace qv {

namespace {
const char* const kCommandProperty = "qvCommandTaken";
const char* const kKindProperty = "qvCommandKind";

std::function<bool()>& Settler() {
    static std::function<bool()> settler;
    return settler;
}
// Commands running that settled (or nested in one that did).
int gSettledCommands = 0;
// A settle succeeded in this turn of the event loop.
bool gSettledThisTurn = false;
} // namespace

void MarkActionCommand(QAction* action) {
    if (action) action->setProperty(kCommandProperty, true);
}

bool ActionHasCommand(const QAction* action) {
    return action && action->property(kCommandProperty).toBool();
}

void SetCommandKind(QAction* action, TCommandKind kind) {
    if (action) action->setProperty(kKindProperty, int(kind));
}

TCommandKind CommandKind(const QAction* action) {
    return action && action->property(kKindProperty).toInt() == int(TCommandKind::TakesEvent) ? TCommandKind::TakesEvent
                                                                                             : TCommandKind::Ordinary;
}

void SetEditSettler(std::function<bool()> settler) {
    Settler() = std::move(settler);
}

bool SettleEditsOnce() {
    if (gSettledCommands > 0 || gSettledThisTurn || !Settler()) return true;
    if (!Settler()()) return false;
    // Another command started by the same input (a page change its tab click brings, a button
    // that runs a menu command) finds the edits settled; the next input settles again.
    if (QCoreApplication::instance()) {
        gSettledThisTurn = true;
        QTimer::singleShot(0, QCoreApplication::instance(), [] { gSettledThisTurn = false; });
    }
    return true;
}

TQVCommandStart::TQVCommandStart(TCommandKind kind) {
    if (kind != TCommandKind::TakesEvent) return;
    FGo = SettleEditsOnce();
    if (FGo) {
        FCounted = true;
        ++gSettledCommands;
    }
}

TQVCommandStart::~TQVCommandStart() {
    if (FCounted) --gSettledCommands;
}

void SayNothingToActOn(const QString& caption) {
    ShowInformationFmt(QStringLiteral("COMMAND_TARGET_GONE"), {QString(caption).remove(u'&').remove(QStringLiteral("...")).remove(u'\u2026').trimmed()});
}

void SayNothingToActOn(const QAction* action) {
    SayNothingToActOn(action ? action->text() : QString());
}

} // namespace qv
