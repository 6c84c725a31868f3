#include "shell/language_actions.h"

#include "foundation/localization.h"
#include "shell/main_window.h"

namespace qv {

TUILAction::TUILAction(const QString& code, QObject* parent) : QAction(parent), fUIL(code) {
    const QString name = QStringLiteral("LANGUAGE_") + code;
    setObjectName(name);
    setText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), name, name));
    setCheckable(true);
}

QAction* GetLanguageAction(const QString& code) {
    TQVMainForm* form = QVMainForm();
    if (!form) return nullptr;
    return form->LanguageAction(code);
}

} // namespace qv
