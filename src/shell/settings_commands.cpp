#include "shell/settings_commands.h"
#include "controls/action_command.h"

#include "dialogs/about_form.h"
#include "dialogs/config_form.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "reports/report_output.h"
#include "shell/action_table.h"
#include "shell/event_files.h"
#include "shell/event_hub.h"

#include <QAction>

namespace qv {

TQVSettingsCommands::TQVSettingsCommands(TQVEventHub& hub, TQVEventFiles& files,
                                         TQVActionTable& actions, QWidget* dialogParent,
                                         TQVSettingsCommandHooks hooks)
    : FHub(hub), FFiles(files), FActions(actions), FDialogParent(dialogParent),
      FHooks(std::move(hooks)) {
    setObjectName(QStringLiteral("SettingsCommands"));
}

void TQVSettingsCommands::CreateActions() {
    QAction* settings = FActions.AddAction(QStringLiteral("SYSCONFIG"));
    ConnectCommand(settings, this, [this] { ShowSettings(); });
    FActions.SetActionUpdate(settings, [](QAction* a) { a->setEnabled(true); });

    QAction* about = FActions.AddAction(QStringLiteral("ABOUT_QV"));
    ConnectCommand(about, this, [this] { AboutForm(FDialogParent)->ShowAbout(); });
    FActions.SetActionUpdate(about, [](QAction* a) { a->setEnabled(true); });
}

void TQVSettingsCommands::ShowSettings() {
    TConfigForm1* form = ConfigForm(FDialogParent);
    form->OnReapplyViewMode = [this] {
        if (FHooks.ReapplyViewMode) FHooks.ReapplyViewMode();
    };
    // The language and the currency as they are before the dialog changes the system data.
    const QString language = GetLanguage();
    const QString currency = ProgramCurrency();
    form->OnReloadSettings = [this, language, currency] {
        FHub.LoadSettings();
        // Reports print settings too (how names are shown, the currency …).
        NoteReportSourcesChanged();
        // Another language, or another currency, which the amount fields show: the program
        // changes its language as the language menu does, and every window is built anew.
        if (GetLanguage() != language || ProgramCurrency() != currency) {
            if (FHooks.SwitchLanguage)
                FHooks.SwitchLanguage(GetLanguage());
            else
                FHub.SwitchLanguage();
        }
        FFiles.ArmAutoSave();
    };
    // While the dialog runs, the seat geometry follows the changes of the system data set.
    TGenericDataSet* system = FHub.SystemData();
    const TDataChangeEvent previous = system->OnDataChange();
    system->SetOnDataChange(
        [this, previous](const QString& field, const QString& oldvalue, QString& newvalue) {
            if (previous) previous(field, oldvalue, newvalue);
            FHub.SystemSettingChanged(field);
            if (field.compare(QLatin1String("SYS_EVENTDATAFOLDER"), Qt::CaseInsensitive) == 0 && oldvalue != newvalue)
                FFiles.EventDataFolderChanged();
        });
    ShowConfigDialog(FDialogParent);
    system->SetOnDataChange(previous);
}

} // namespace qv
