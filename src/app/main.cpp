#include <QApplication>

#include "shell/main_window.h"
#include "dialogs/splash.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    auto* splash = new qv::TSplash;
    splash->show();
    splash->repaint();
    int result = 0;
    {
        qv::TQVMainForm mainForm;
        mainForm.show();
        result = QApplication::exec();
    }
    qv::FreeSplash();
    return result;
}
