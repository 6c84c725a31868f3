#pragma once

// Every window of the program has a way out a planner knows: its close box (the window
// manager's, Alt+F4) and Escape. Escape that no field of a window took closes the window as its
// close box does; a dialog's Escape is its Cancel. A modal dialog that holds text the planner
// typed asks before its close box or Escape lets that text go ("WINDOW_TYPED_CLOSE"): Yes closes
// it, No keeps it open with the text. Its Cancel button drops the text unasked, as it says.
// Windows that keep what was typed when they close (the Role Manager, a designer, the guest
// form) keep doing so; the platform's own dialogs (choosing a file, a printer, a colour) cancel
// as on every desktop. Made once, by the main window, which Escape never closes.

#include <QObject>

class QWidget;

namespace qv {

class TWindowWayOut : public QObject {
public:
    explicit TWindowWayOut(QWidget* mainWindow);
    ~TWindowWayOut() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* FMainWindow;
    // The last key the window system delivered, which the widgets it passes on its way to their
    // window see as the program's own.
    const QEvent* FPressed = nullptr;
    quint64 FPressedAt = 0;
};

} // namespace qv
