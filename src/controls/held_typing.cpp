#include "controls/held_typing.h"

#include "controls/numeric_edit.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include <algorithm>
#include <vector>

namespace qv {

namespace {

// The page of stack that holds widget; null when none does.
QWidget* HeldPageOf(const QStackedWidget* stack, const QWidget* widget) {
    for (int i = 0; i < stack->count(); ++i)
        if (QWidget* page = stack->widget(i); page == widget || page->isAncestorOf(widget))
            return page;
    return nullptr;
}

// Whether a page control above widget, in its window, shows another page than widget's, or is
// hiding widget's page to show another.
bool HeldPageHidden(const QWidget* widget) {
    for (const QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (const auto* stack = qobject_cast<const QStackedWidget*>(w)) {
            const QWidget* page = HeldPageOf(stack, widget);
            if (page && (stack->currentWidget() != page || page->isHidden())) return true;
        }
    return false;
}

// Whether field is in a dialog, or in a form whose own commands take its typing.
bool TakesHeldTyping(const QWidget* field) {
    if (qobject_cast<const QDialog*>(field->window())) return true;
    for (const QWidget* w = field->parentWidget(); w; w = w->parentWidget())
        if (w->property(kTakesHeldTyping).toBool()) return true;
    return false;
}

// Whether field lies on a page of a page control of its window.
bool OnAPage(const QWidget* field) {
    for (const QWidget* w = field->parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (qobject_cast<const QStackedWidget*>(w)) return true;
    return false;
}

// Set while a field whose page stayed is left anew.
bool gLeavingAnew = false;

// Whether field went out of view with its page while its window stays.
bool WentWithItsPage(const QWidget* field) {
    return !field->isVisible() && field->window()->isVisible() && HeldPageHidden(field);
}

// Whether the focus went to the page control above field (a press on its tabs).
bool PageControlPressed(const QWidget* field) {
    QWidget* to = QApplication::focusWidget();
    if (auto* bar = qobject_cast<QTabBar*>(to)) to = bar->parentWidget();
    auto* tabs = qobject_cast<QTabWidget*>(to);
    return tabs && tabs->isAncestorOf(field);
}

// The fields whose typing is held, and the watch of their windows' commands while there are any.
class THeldTyping : public QObject {
public:
    static THeldTyping& Instance() {
        static QPointer<THeldTyping> held;
        if (!held) held = new THeldTyping(qApp);
        return *held;
    }

    void Add(QWidget* field, std::function<bool()> held, std::function<void()> refuse) {
        Drop([field](const QWidget* f) { return f == field; });
        FHeld.push_back({field, std::move(held), std::move(refuse)});
        Watch();
    }

    bool Refuse(const QWidget* scope) {
        Prune();
        const auto held = std::find_if(FHeld.begin(), FHeld.end(), [scope](const THeld& h) {
            return !scope || scope == h.Field || scope->isAncestorOf(h.Field);
        });
        if (held == FHeld.end()) return false;
        QPointer<QWidget> field = held->Field;
        const std::function<void()> refuse = held->Refuse;
        // The page shows first: a page control that gives the focus back to the field as it
        // shows finds its typing still held, and the field types on.
        ShowPageOf(field);
        Drop([&field](const QWidget* f) { return f == field; });
        if (!field) return true;
        FNamed = field;
        refuse();
        FNamed = nullptr;
        return true;
    }

    bool Release(const QWidget* field) {
        Prune();
        const auto held = std::find_if(FHeld.begin(), FHeld.end(),
                                       [field](const THeld& h) { return h.Field == field; });
        if (held == FHeld.end()) return false;
        FHeld.erase(held);
        Watch();
        return true;
    }

    const QWidget* Named() const { return FNamed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        switch (event->type()) {
        case QEvent::Hide:
            // A window that goes (a dialog closed or cancelled) takes its typing along; one the
            // window system hides (minimised) keeps it.
            if (widget->isWindow() && !event->spontaneous())
                Drop([widget](const QWidget* f) { return f->window() == widget; });
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                   Command(widget) && Refuse(widget->window());
        case QEvent::Shortcut:
            return Command(widget) && Refuse(widget->window());
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
            // Enter that reaches the dialog presses its default button.
            if (enter && qobject_cast<QDialog*>(widget)) return Refuse(widget);
            return (enter || key == Qt::Key_Space) && Command(widget) && Refuse(widget->window());
        }
        default:
            return false;
        }
    }

private:
    struct THeld {
        QPointer<QWidget> Field;
        std::function<bool()> Held;
        std::function<void()> Refuse;
    };

    explicit THeldTyping(QObject* parent) : QObject(parent) {}

    // A push button of a dialog that takes what is typed.
    static bool Command(const QWidget* widget) {
        return widget->isEnabled() && qobject_cast<const QDialog*>(widget->window()) &&
               TakesTypedInput(widget);
    }
    void Prune() {
        Drop([](const QWidget*) { return false; });
    }
    // Drops the fields gone, those no longer held and those that match.
    void Drop(const std::function<bool(const QWidget*)>& match) {
        std::erase_if(FHeld,
                      [&match](const THeld& h) { return !h.Field || !h.Held() || match(h.Field); });
        Watch();
    }
    void Watch() {
        if (FHeld.empty() == !FWatching) return;
        FWatching = !FHeld.empty();
        if (FWatching)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }

    std::vector<THeld> FHeld;
    bool FWatching = false;
    const QWidget* FNamed = nullptr;
};

} // namespace

bool LeavesWithItsPage(QWidget* field, const QFocusEvent* event, std::function<bool()> held,
                       std::function<void()> refuse) {
    if (gLeavingAnew || !TakesHeldTyping(field) || event->reason() == Qt::PopupFocusReason)
        return false;
    if (WentWithItsPage(field)) {
        THeldTyping::Instance().Add(field, std::move(held), std::move(refuse));
        return true;
    }
    // A page control changing its page takes the focus from the page first (it clears it, or
    // the press on its tabs gives it to the control), while the field still shows: whether the
    // page goes shows once the change is made.
    const bool cleared = event->reason() == Qt::OtherFocusReason && !QApplication::focusWidget();
    const bool pressed = event->reason() == Qt::MouseFocusReason && PageControlPressed(field);
    if ((!cleared && !pressed) || !OnAPage(field)) return false;
    QMetaObject::invokeMethod(
        field,
        [field, held = std::move(held), refuse = std::move(refuse)]() mutable {
            if (WentWithItsPage(field)) {
                THeldTyping::Instance().Add(field, std::move(held), std::move(refuse));
            } else if (!field->hasFocus()) {
                // The page stayed: the field is left as leaving it does.
                QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
                gLeavingAnew = true;
                QCoreApplication::sendEvent(field, &out);
                gLeavingAnew = false;
            }
        },
        Qt::QueuedConnection);
    return true;
}

bool ReleaseHeldTyping(const QWidget* field) {
    return THeldTyping::Instance().Release(field);
}

bool RefuseHeldTyping(const QWidget* scope) {
    return THeldTyping::Instance().Refuse(scope);
}

bool ShowPageOf(QWidget* widget) {
    if (!widget) return false;
    for (QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        auto* stack = qobject_cast<QStackedWidget*>(w);
        QWidget* page = stack ? HeldPageOf(stack, widget) : nullptr;
        if (!page || stack->currentWidget() == page) continue;
        // A tab control's pages are chosen through it, so that its tabs follow.
        if (auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
            tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
        else
            stack->setCurrentWidget(page);
    }
    return widget->isVisible();
}

QString FieldNameOf(const QWidget* field) {
    if (!field) return QString();
    QString name = field->accessibleName();
    if (name.isEmpty())
        for (const QLabel* label : field->window()->findChildren<QLabel*>())
            if (label->buddy() == field) {
                name = label->text();
                break;
            }
    name.replace(QLatin1String("&&"), QString(QChar(0x1))).remove(u'&').replace(QChar(0x1), u'&');
    name = name.simplified();
    while (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

QString NamedWhenHeld(const QWidget* field, const QString& message) {
    if (!field || THeldTyping::Instance().Named() != field) return message;
    const QString name = FieldNameOf(field);
    if (name.isEmpty()) return message;
    return FormatText(LocalizeString(QStringLiteral("UI_HINTS"), QStringLiteral("FIELD_REFUSAL"),
                                     QStringLiteral("%s: %s")),
                      {name, message});
}

} // namespace qv
