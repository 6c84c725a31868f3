#include <QApplication>

#include "shell/main_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    qv::TQVMainForm mainForm;
    mainForm.show();
    return QApplication::exec();
}
