#include "shell/qv_application.h"

#include "controls/press_targets.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"

#include <QEvent>
#include <QMetaObject>

#include <exception>

namespace qv {

namespace {

// Events of the window's thread only: other threads' event loops are no command of the planner.
thread_local int tDeliveryDepth = 0;
thread_local quint64 tOuterDeliveries = 0;

struct TDelivery {
    TDelivery() {
        if (++tDeliveryDepth == 1) ++tOuterDeliveries;
    }
    ~TDelivery() { --tDeliveryDepth; }
    TDelivery(const TDelivery&) = delete;
    TDelivery& operator=(const TDelivery&) = delete;
};

} // namespace

TQVApplication::TQVApplication(int& argc, char** argv) : QApplication(argc, argv) {}

int TQVApplication::DeliveryDepth() {
    return tDeliveryDepth;
}

quint64 TQVApplication::OuterDelivery() {
    return tOuterDeliveries;
}

bool TQVApplication::notify(QObject* receiver, QEvent* event) {
    const TDelivery delivery;
    try {
        // What a press is on, before it moves the focus (which may settle typed text and so
        // move the rows of the view pressed).
        NotePress(receiver, event);
        return QApplication::notify(receiver, event);
    } catch (const EQVError& e) {
        Unhandled(e.Message());
    } catch (const std::exception& e) {
        Unhandled(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        Unhandled(LocalizeString(QStringLiteral("PROMPT_TEXTS"), QStringLiteral("UNKNOWN_FAILURE"),
                                 QStringLiteral("a failure of an unknown kind")));
    }
    // A window whose closing failed stays open: closing the main window would end the program
    // with the event's changes unasked.
    if (event->type() == QEvent::Close) event->ignore();
    return false;
}

void TQVApplication::Unhandled(const QString& message) {
    TQVLogger::Log(QStringLiteral("UNHANDLED_FAILURE"), {message});
    emit UnhandledFailure(message);
    if (FMessagePending.exchange(true)) return;
    // The message comes once the event is done with: the failure may have struck in the middle
    // of painting or of a drag, where no dialog may open.
    QMetaObject::invokeMethod(
        this,
        [this, message] {
            struct TDone {
                std::atomic<bool>& Pending;
                ~TDone() { Pending = false; }
            } done{FMessagePending};
            ShowErrorFmt(QStringLiteral("UNHANDLED_FAILURE"), {message});
        },
        Qt::QueuedConnection);
}

} // namespace qv
