#pragma once

// The log console: a hidden window whose lines are the diagnostic log of this run. It receives
// the log's lines as its sink; the "Log Console" action toggles it, and subsystems that hit a
// problem the user should see show it (ShowLogConsole).

#include "foundation/shell_services.h"

#include <QWidget>

class QAction;
class QPlainTextEdit;

namespace qv {

class TLogConsoleForm : public QWidget, public IQVLogSink {
    Q_OBJECT
public:
    explicit TLogConsoleForm(QWidget* parent = nullptr);
    ~TLogConsoleForm() override;
    // The title in the current language.
    void UpdateFormUIL();

    // One line of the log; lines from other threads are handed to the window's thread.
    void AddLine(const QString& line) override;
    QStringList Lines() const;

    // The checkable "Log Console" action: toggles the window; checked while it is visible.
    QAction* ToggleAction() const { return FAction; }

signals:
    void VisibilityChanged(bool visible);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QPlainTextEdit* FMemo = nullptr;
    QAction* FAction = nullptr;
};

// The process-wide console (owned by the main window); null before the main window makes it.
TLogConsoleForm* LogConsoleForm();
// Shows the console and brings it to the front, when it exists.
void ShowLogConsole();

} // namespace qv
