#pragma once

#include <QMainWindow>

namespace qv {

// The program's main window: the hub that owns the open event and reaches every subsystem.
class TQVMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TQVMainForm(QWidget* parent = nullptr);
};

} // namespace qv
