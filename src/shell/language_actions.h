#pragma once

// The language actions of the main window: one action per user-interface language, named
// "LANGUAGE_" and the language code. Choosing one switches the language of the running program.

#include <QAction>
#include <QString>

namespace qv {

class TUILAction : public QAction {
    Q_OBJECT
public:
    TUILAction(const QString& code, QObject* parent);
    // The language code the action selects.
    const QString& UIL() const { return fUIL; }

private:
    QString fUIL;
};

// The main window's action "LANGUAGE_" + code, created on first use; null without a main window.
QAction* GetLanguageAction(const QString& code);

} // namespace qv
