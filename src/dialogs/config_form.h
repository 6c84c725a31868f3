#pragma once

// The settings dialog: one dynamic frame built from the form "CONFIG" edits a working copy of
// the system data set. OK checks the auto-save folder, copies the working copy into the system
// data set, writes the mapped settings to the user's settings and applies them at once.

#include <QDialog>

#include <functional>

class QAction;

namespace qv {

class TdynamicFrame;

// A colour setting: "#" and hexadecimal, or a decimal number, as ARGB; empty or unreadable text
// gives def.
quint32 ReadColorSetting(const QString& text, quint32 def);

class TConfigForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TConfigForm1(QWidget* parent = nullptr);

    // Binds the system data set (the frame edits a copy), places the window and shows it
    // modally; the dialog's result.
    int ShowConfig();
    // Builds the form again in the current language.
    void UpdateFormUIL();

    TdynamicFrame* Frame() const { return fdynform; }
    QAction* CloseOkAction() const { return FCloseOk; }
    QAction* CloseCancelAction() const { return FCloseCancel; }
    QAction* GuestNamesUpdateAction() const { return FGuestNamesUpdate; }

    // What the main window does when settings were applied: show the rooms again in their view
    // mode (first), and load its system settings again (last).
    std::function<void()> OnReapplyViewMode;
    std::function<void()> OnReloadSettings;

    // The OK button: checks a static auto-save folder, then applies and closes.
    void CloseOkExecute();
    // After the system data set took the edited values: the five apply steps.
    void DynamicFormApplyData();

private:
    void BuildForm();
    void ApplyAndClose();
    void FocusPathField();

    TdynamicFrame* fdynform = nullptr;
    QAction* FCloseOk = nullptr;
    QAction* FCloseCancel = nullptr;
    QAction* FGuestNamesUpdate = nullptr;
    QString FBuiltLanguage;
};

// The settings dialog, made on first use as a child of owner and kept.
TConfigForm1* ConfigForm(QWidget* owner);
// Shows the settings dialog (made on first use); its result.
int ShowConfigDialog(QWidget* owner);

} // namespace qv
