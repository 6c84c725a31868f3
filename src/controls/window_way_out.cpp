#include "controls/window_way_out.h"

#include "controls/typed_input.h"
#include "foundation/prompts.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>

namespace qv {

namespace {

// The platform's dialogs: their Cancel, Escape and close box let go of what was typed as on
// every desktop.
bool PlatformDialog(const QWidget* dialog) {
    for (const char* name : {"QFileDialog", "QAbstractPrintDialog", "QPageSetupDialog", "QPrintPreviewDialog", "QColorDialog",
                             "QFontDialog", "QInputDialog", "QProgressDialog", "QMessageBox", "QErrorMessage"})
        if (dialog->inherits(name)) return true;
    return false;
}

// Whether the dialog may close now: asked when it would let go of text typed into it.
bool MayLeave(QDialog* dialog) {
    if (!dialog->isModal() || PlatformDialog(dialog) || !HoldsTypedText(dialog)) return true;
    return AskYesNo(QStringLiteral("WINDOW_TYPED_CLOSE"), {}, 1) == mrYes;
}

} // namespace

TWindowWayOut::TWindowWayOut(QWidget* mainWindow) : QObject(mainWindow), FMainWindow(mainWindow) {
    qApp->installEventFilter(this);
}

TWindowWayOut::~TWindowWayOut() {
    qApp->removeEventFilter(this);
}

bool TWindowWayOut::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::Close) return false;
    // A key the planner pressed comes from the window system to the field that has the focus;
    // what none of the widgets on its way took goes on to their window as no longer spontaneous.
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (event->spontaneous()) {
            FPressed = event;
            FPressedAt = key->timestamp();
        } else if (event != FPressed || key->timestamp() != FPressedAt) {
            return false;
        }
    } else if (!event->spontaneous()) {
        return false;
    }
    // Only what reaches the window itself: a key no field of it took, the close box.
    auto* window = qobject_cast<QWidget*>(watched);
    if (!window || !window->isWindow() || window == FMainWindow || !window->isVisible()) return false;
    auto* dialog = qobject_cast<QDialog*>(window);
    if (type == QEvent::Close) {
        if (!dialog || MayLeave(dialog)) return false;
        event->ignore();
        return true;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    // Menus and lists that pop up end themselves.
    if (window->windowType() == Qt::Popup || qobject_cast<QMenu*>(window)) return false;
    // A dialog's own Escape is its Cancel, once it may leave.
    if (dialog) return !MayLeave(dialog);
    window->close();
    return true;
}

} // namespace qv
