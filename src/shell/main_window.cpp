#include "shell/main_window.h"

namespace qv {

TQVMainForm::TQVMainForm(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Quorvel"));
    resize(1024, 720);
}

} // namespace qv
