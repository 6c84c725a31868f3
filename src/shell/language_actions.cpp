/*
 * Makes one checkable action per language code on demand and hands the chosen code to the switch
 * function, or sets the language directly without one. A file-wide pointer to the newest action
 * set lets GetLanguageAction reach it without a reference.
 */
#include "shell/language_actions.h"

#include "controls/action_command.h"
#include "foundation/localization.h"
#include "shell/action_table.h"

#include <QWidget>

namespace qv {

namespace {
TQVLanguageActions* gLanguageActions = nullptr;
}

TUILAction::TUILAction(const QString& code, QObject* parent) : QAction(parent), fUIL(code) {
    const QString name = QStringLiteral("LANGUAGE_") + code;
    setObjectName(name);
    setText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), name, name));
    setCheckable(true);
}

TQVLanguageActions::TQVLanguageActions(TQVActionTable& table, QWidget* owner,
                                       std::function<void(const QString& code)> switchLanguage)
    : FTable(table), FOwner(owner), FSwitch(std::move(switchLanguage)) {
    gLanguageActions = this;
}

TQVLanguageActions::~TQVLanguageActions() {
    // An older set destroyed after a newer one was made must leave the newer one registered.
    if (gLanguageActions == this) gLanguageActions = nullptr;
}

QAction* TQVLanguageActions::Action(const QString& code) {
    const QString name = QStringLiteral("LANGUAGE_") + code;
    // The match is case-sensitive, so codes "de" and "DE" give two actions.
    for (QAction* action : FTable.Actions())
        if (action->objectName() == name) return action;
    auto* action = new TUILAction(code, FOwner);
    FTable.Append(action);
    MarkActionCommand(action);
    // The function is captured by copy, so the connection does not depend on this object's
    // lifetime.
    QObject::connect(action, &QAction::triggered, FOwner, [action, switchLanguage = FSwitch] {
        if (switchLanguage)
            switchLanguage(action->UIL());
        else
            SetLanguage(action->UIL());
    });
    FTable.SetActionUpdate(action, [](QAction* a) {
        // A click toggles a checkable action by itself; this sets the check mark back to the
        // language in force.
        if (auto* uil = qobject_cast<TUILAction*>(a)) uil->setChecked(uil->UIL() == GetLanguage());
    });
    return action;
}

QAction* GetLanguageAction(const QString& code) {
    return gLanguageActions ? gLanguageActions->Action(code) : nullptr;
}

} // namespace qv
