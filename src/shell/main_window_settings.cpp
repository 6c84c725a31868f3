// The main window's settings and about commands.

#include "dialogs/about_form.h"
#include "dialogs/config_form.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"

#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"

#include <QAction>

namespace qv {

// The command works by lending the settings dialog two callbacks and a temporary data-change
// handler. All three capture this window, so it must outlive the dialog's run.
void TQVMainForm::CreateSettingsActions() {
    QAction* settings = AddAction(QStringLiteral("SYSCONFIG"));
    connect(settings, &QAction::triggered, this, [this] {
        TConfigForm1* form = ConfigForm(this);
        form->OnReapplyViewMode = [this] { SetViewMode(RoomViewMode()); };
        form->OnReloadSettings = [this] {
            // The language is read before the settings are loaded again, because the comparison
            // below needs the old value. The window's texts are set anew only when the two differ.
            const QString language = GetLanguage();
            FSeatGeometry = LoadSystemSettings(*FSystemData, FUserIni.get(), FProgramIni.get());
            SwitchLanguage();
            if (GetLanguage() != language) ApplyLanguage();
            ArmAutoSave();
        };
        // While the dialog runs, the main window follows the changes of the system data set.
        const TDataChangeEvent previous = FSystemData->OnDataChange();
        // The earlier handler runs first and gets newvalue by reference, so it can still alter the
        // value before SystemSettingChanged is told of the field.
        FSystemData->SetOnDataChange(
            [this, previous](const QString& field, const QString& oldvalue, QString& newvalue) {
                if (previous) previous(field, oldvalue, newvalue);
                SystemSettingChanged(field);
            });
        ShowConfigDialog(this);
        FSystemData->SetOnDataChange(previous);
    });
    SetActionUpdate(settings, [](QAction* a) { a->setEnabled(true); });

    QAction* about = AddAction(QStringLiteral("ABOUT_QV"));
    connect(about, &QAction::triggered, this, [this] { AboutForm(this)->ShowAbout(); });
    SetActionUpdate(about, [](QAction* a) { a->setEnabled(true); });
}

} // namespace qv
