#include "controls/press_targets.h"

#include "foundation/prompts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QContextMenuEvent>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>
#include <QTimer>
#include <QWidget>

namespace qv {

namespace {

QHash<const QWidget*, TPressTargets*>& Registry() {
    static QHash<const QWidget*, TPressTargets*> registry;
    return registry;
}

enum class TClickState {
    None,       // no click of a view with targets
    Noted,      // pressed: the press has not reached the view yet
    Same,       // the target is still under the pointer
    Moved,      // the target is elsewhere in the view: the click goes there
    OutOfSight, // the view has the target but does not show it: the view acts on it
    Gone,       // the target went: said, and the click does nothing
};

// The click under way on a view with targets, and its way to the target.
class TPressRedirect : public QObject {
public:
    explicit TPressRedirect(QObject* parent) : QObject(parent) {}

    // A press; targets null for a view without targets. The second press of a double click on a
    // target that moved goes on with the click of the first.
    void Begin(TPressTargets* targets, const QMouseEvent& press) {
        const QPoint pos = press.position().toPoint();
        if (targets && targets == FTargets && FSurface && SecondPress(press)) {
            FAwaitPress = true;
            return;
        }
        End();
        if (!targets) return;
        TPressTarget target = targets->TargetAt(pos);
        if (target.Key.isNull()) return;
        FTargets = targets;
        FSurface = targets->Surface();
        FTarget = std::move(target);
        FState = TClickState::Noted;
        FAwaitPress = true;
        FButton = press.button();
        FPressPos = pos;
        FPressTime = press.timestamp();
    }
    // The click is over (the next press, a key).
    void End() {
        TPressTargets* targets = FSurface ? FTargets : nullptr;
        const bool outOfSight = FWasOutOfSight;
        Forget();
        if (targets && outOfSight) targets->ClickEnded();
    }
    // The view goes: nothing is asked of it any more.
    void Forget(const TPressTargets* targets = nullptr) {
        if (targets && targets != FTargets) return;
        FTargets = nullptr;
        FSurface = nullptr;
        FState = TClickState::None;
        FAwaitPress = false;
        FWasOutOfSight = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (FSending || FState == TClickState::None || FState == TClickState::Same || !FSurface ||
            watched != FSurface.data())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // The press noted, now that the focus has moved (and settled what was typed).
            if (!FAwaitPress) return false;
            FAwaitPress = false;
            if (FState == TClickState::Noted) {
                Resolve(static_cast<QMouseEvent*>(event)->position().toPoint());
                return Redirect(watched, event, false);
            }
            return Redirect(watched, event, true);
        case QEvent::MouseButtonDblClick:
            return Redirect(watched, event, true);
        case QEvent::MouseButtonRelease:
            return Redirect(watched, event, false);
        case QEvent::MouseMove:
            // A move without a button held is no part of the click.
            if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) return false;
            return Redirect(watched, event, false);
        case QEvent::ContextMenu:
            if (static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Mouse) return false;
            return Redirect(watched, event, true);
        default:
            return false;
        }
    }

private:
    // Whether the press is the second of a double click, as the platform counts one, on the
    // target of this click that moved.
    bool SecondPress(const QMouseEvent& press) const {
        if (FState != TClickState::Moved && FState != TClickState::OutOfSight && FState != TClickState::Gone) return false;
        const QStyleHints* hints = QGuiApplication::styleHints();
        return press.button() == FButton && press.timestamp() - FPressTime <= quint64(hints->mouseDoubleClickInterval()) &&
               (press.position().toPoint() - FPressPos).manhattanLength() <= hints->mouseDoubleClickDistance();
    }

    // Where the target of the click is now, seen from pos (a point of the click).
    void Resolve(const QPoint& pos) {
        if (FState == TClickState::Noted && FTargets->TargetAt(pos).Key == FTarget.Key) {
            FState = TClickState::Same;
            return;
        }
        QPoint at = pos;
        switch (FTargets->FindTarget(FTarget.Key, at)) {
        case TPressTargets::TWhere::Shown:
            // Still under the pointer (another point of it named it at the press: a zoom).
            if (FState == TClickState::Noted && at == pos) {
                FState = TClickState::Same;
                return;
            }
            FState = TClickState::Moved;
            FOffset = at - pos;
            break;
        case TPressTargets::TWhere::OutOfSight:
            FState = TClickState::OutOfSight;
            FWasOutOfSight = true;
            break;
        case TPressTargets::TWhere::Gone:
            FState = TClickState::Gone;
            SayGone();
            break;
        }
    }

    // An event of the click, on its way to the target; find: where the target is is asked anew
    // (a press, a double click, the context menu). True when the event was taken.
    bool Redirect(QObject* watched, QEvent* event, bool find) {
        if (find && FState == TClickState::Moved) Resolve(EventPos(event));
        switch (FState) {
        case TClickState::Moved:
            return Resend(watched, event);
        case TClickState::OutOfSight:
            if (FTargets->ClickOutOfSight(FTarget.Key, event)) return true;
            // The view cannot act on what it does not show.
            FState = TClickState::Gone;
            SayGone();
            return true;
        case TClickState::Gone:
            return true;
        default:
            return false;
        }
    }

    static QPoint EventPos(const QEvent* event) {
        if (event->type() == QEvent::ContextMenu) return static_cast<const QContextMenuEvent*>(event)->pos();
        return static_cast<const QMouseEvent*>(event)->position().toPoint();
    }

    // The event again, moved by the offset to the target.
    bool Resend(QObject* watched, QEvent* event) {
        const QPointF offset(FOffset);
        FSending = true;
        const auto sent = [this] { FSending = false; };
        if (event->type() == QEvent::ContextMenu) {
            const auto* menu = static_cast<const QContextMenuEvent*>(event);
            QContextMenuEvent moved(menu->reason(), menu->pos() + FOffset, menu->globalPos() + FOffset, menu->modifiers());
            QCoreApplication::sendEvent(watched, &moved);
            sent();
            event->setAccepted(moved.isAccepted());
            return true;
        }
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        QMouseEvent moved(mouse->type(), mouse->position() + offset, mouse->scenePosition() + offset,
                          mouse->globalPosition() + offset, mouse->button(), mouse->buttons(), mouse->modifiers(),
                          mouse->pointingDevice());
        moved.setTimestamp(mouse->timestamp());
        QCoreApplication::sendEvent(watched, &moved);
        sent();
        event->setAccepted(moved.isAccepted());
        return true;
    }

    // Said once the click's event is done with: no message opens in the middle of a press.
    void SayGone() {
        const QString name = FTarget.Name.trimmed();
        QTimer::singleShot(0, this, [name] {
            if (name.isEmpty())
                ShowInformationFmt(QStringLiteral("CLICK_TARGET_GONE_UNNAMED"));
            else
                ShowInformationFmt(QStringLiteral("CLICK_TARGET_GONE"), {name});
        });
    }

    TPressTargets* FTargets = nullptr;
    QPointer<QWidget> FSurface;
    TPressTarget FTarget;
    TClickState FState = TClickState::None;
    QPoint FOffset;
    bool FSending = false;
    // A press of the click is on its way to the view.
    bool FAwaitPress = false;
    // The view was asked to act on the target out of sight: it is told when the click ends.
    bool FWasOutOfSight = false;
    // The first press of the click.
    Qt::MouseButton FButton = Qt::NoButton;
    QPoint FPressPos;
    quint64 FPressTime = 0;
};

QPointer<TPressRedirect>& RedirectInstance() {
    static QPointer<TPressRedirect> instance;
    return instance;
}

// The redirection of the clicks, made with the first view that has targets.
TPressRedirect* Redirect() {
    QPointer<TPressRedirect>& instance = RedirectInstance();
    if (!instance && QCoreApplication::instance()) {
        instance = new TPressRedirect(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

} // namespace

TPressTargets::TPressTargets(QWidget* surface) : FSurface(surface) {
    Registry().insert(surface, this);
    Redirect();
}

TPressTargets::~TPressTargets() {
    if (Registry().value(FSurface) == this) Registry().remove(FSurface);
    if (TPressRedirect* redirect = RedirectInstance()) redirect->Forget(this);
}

bool TPressTargets::ClickOutOfSight(const QVariant&, QEvent*) {
    return false;
}

void NotePress(QObject* receiver, const QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress) return;
    if (!event->spontaneous() || !receiver->isWidgetType()) return;
    TPressRedirect* redirect = RedirectInstance();
    if (!redirect) return;
    if (type == QEvent::KeyPress) {
        redirect->End();
        return;
    }
    redirect->Begin(Registry().value(static_cast<QWidget*>(receiver)), *static_cast<const QMouseEvent*>(event));
}

} // namespace qv
