#pragma once

// The program's message dialog: a localised text with an icon by dialog type, a row of
// localised buttons and, for the "once" questions, a check box. Ctrl+C copies the whole dialog
// as text. The prompt service of the shell shows every question of the program in it.

#include "foundation/prompts.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QLabel;
class QPushButton;

namespace qv {

class TMessageForm : public QDialog {
    Q_OBJECT
public:
    TMessageForm(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                 TMsgDlgBtn defaultButton, QWidget* parent = nullptr);

    QLabel* Message = nullptr;
    QCheckBox* Checkbox = nullptr; // only with "Do not ask again" or "Do not show again"

    TMsgDlgButtons Buttons() const { return FButtons; }
    // The button of that kind; null when it is not in the set.
    QPushButton* Button(TMsgDlgBtn b) const;
    QList<QPushButton*> ButtonList() const { return FButtonList; }
    qint32 HelpContext() const { return FHelpContext; }
    void SetHelpContext(qint32 context) { FHelpContext = context; }
    // The whole dialog as text, as Ctrl+C puts it on the clipboard.
    QString DialogText() const;

    void reject() override; // the close box: Cancel (2)

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    TMsgDlgButtons FButtons;
    QList<QPushButton*> FButtonList;
    QPushButton* FDefaultButton = nullptr;
    QPushButton* FCancelButton = nullptr;
    qint32 FHelpContext = 0;
};

// The prepared dialog, not yet shown; the caller owns it.
TMessageForm* CreateMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  TMsgDlgBtn defaultButton);

// Shows the dialog modally and returns the result code. x or y below 0: centred over the
// active window (the main window when none is active). The caption replaces the type's own.
int MessageDialogPosHelp(const QString& text, const QString& caption, TMsgDlgType type,
                         const QString& helpFile, int y, int x, qint32 helpContext,
                         TMsgDlgBtn defaultButton, TMsgDlgButtons buttons);

// Places the dialog as MessageDialogPosHelp does and runs it modally; the final result code.
int ExecMessageForm(TMessageForm* form, const QString& caption, int y, int x);

} // namespace qv
