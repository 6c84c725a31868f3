#pragma once

// Tools > Settings and Help > About: the settings dialog, after which the settings are read
// again (the seat geometry, the language, the auto-save), and the about window.

#include <QObject>

#include <functional>

class QWidget;

namespace qv {

class TQVActionTable;
class TQVEventFiles;
class TQVEventHub;

struct TQVSettingsCommandHooks {
    // The room panes take the view mode again (the dialog may change how they show it).
    std::function<void()> ReapplyViewMode;
    // The program's one change of language (the language menu's too): the actions, menus and
    // windows take up the language, and the currency, the dialog changed.
    std::function<void(const QString& code)> SwitchLanguage;
};

class TQVSettingsCommands : public QObject {
public:
    TQVSettingsCommands(TQVEventHub& hub, TQVEventFiles& files, TQVActionTable& actions,
                        QWidget* dialogParent, TQVSettingsCommandHooks hooks);

    // "SYSCONFIG" and "ABOUT_QV".
    void CreateActions();

private:
    void ShowSettings();

    TQVEventHub& FHub;
    TQVEventFiles& FFiles;
    TQVActionTable& FActions;
    QWidget* FDialogParent;
    TQVSettingsCommandHooks FHooks;
};

} // namespace qv
