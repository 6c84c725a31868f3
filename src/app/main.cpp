#include <QTimer>

#include "dialogs/tip_of_the_day_form.h"
#include "foundation/checked_file.h"
#include "shell/main_window.h"
#include "shell/qv_application.h"
#include "dialogs/splash.h"

int main(int argc, char* argv[]) {
    qv::IgnoreFileSizeSignal();
    qv::TQVApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    auto* splash = new qv::TSplash;
    splash->show();
    splash->repaint();
    int result = 0;
    {
        qv::TQVMainForm mainForm;
        mainForm.show();
        // The tip of the day, once the main window stands (not when the program was told to end
        // during start-up).
        QTimer::singleShot(0, &mainForm, [&mainForm] {
            if (mainForm.isVisible()) qv::ShowTipOfTheDayWindow(&mainForm);
        });
        result = QApplication::exec();
    }
    qv::FreeSplash();
    return result;
}
