#pragma once

// The language actions of the main window: one action per user-interface language, named
// "LANGUAGE_" and the language code. Choosing one switches the language of the running program
// through the window's one change of language.

#include <QAction>
#include <QString>

#include <functional>

class QWidget;

namespace qv {

class TQVActionTable;

class TUILAction : public QAction {
    Q_OBJECT
public:
    TUILAction(const QString& code, QObject* parent);
    // The language code the action selects.
    const QString& UIL() const { return fUIL; }

private:
    QString fUIL;
};

// The language actions of an action table, made on first use. While they exist they are the
// ones GetLanguageAction finds.
class TQVLanguageActions {
public:
    // The actions go into table and belong to owner; choosing one hands its language code to
    // switchLanguage (without one it only sets the language).
    TQVLanguageActions(TQVActionTable& table, QWidget* owner,
                       std::function<void(const QString& code)> switchLanguage);
    ~TQVLanguageActions();
    TQVLanguageActions(const TQVLanguageActions&) = delete;
    TQVLanguageActions& operator=(const TQVLanguageActions&) = delete;

    // The action "LANGUAGE_" + code, made on first use; it is checked while its language is on.
    QAction* Action(const QString& code);

private:
    TQVActionTable& FTable;
    QWidget* FOwner;
    std::function<void(const QString&)> FSwitch;
};

// The main window's action "LANGUAGE_" + code, created on first use; null without a main window.
QAction* GetLanguageAction(const QString& code);

} // namespace qv
