/*
 * Widgets that mirror the state of a QAction, and widgets that turn mouse positions into docking
 * decisions. The button is notified when its action changes, whereas the tab bar copies text and
 * states only when a tab is bound or UpdateTabs runs. The page control watches its own tab bar
 * through an event filter and asks for an undock by signal, leaving the move to the receiver. The
 * dock panel only computes edges and rectangles.
 */
#include "controls/dock_controls.h"

#include "foundation/errors.h"
#include "foundation/named_image_list.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <algorithm>

namespace qv {

// ---- Draw button ---------------------------------------------------------------------------

TDrawButton::TDrawButton(QWidget* parent) : QPushButton(parent) {
    setAttribute(Qt::WA_Hover);
}

void TDrawButton::SetImages(const TNamedImageList* images) {
    // The list is kept as a plain pointer and not owned, so it has to outlive the button or be
    // replaced first.
    FImages = images;
    update();
}

void TDrawButton::SetImageIndex(int index) {
    FImageIndex = index;
    update();
}

void TDrawButton::SetAction(QAction* action) {
    if (FAction) disconnect(FAction, nullptr, this, nullptr);
    FAction = action;
    if (action) {
        connect(action, &QAction::changed, this, &TDrawButton::ActionChanged);
        connect(this, &QPushButton::clicked, action, &QAction::trigger);
        // The changed signal reports later changes only, so the present state is copied once here.
        ActionChanged();
    }
}

void TDrawButton::ActionChanged() {
    if (!FAction) return;
    setText(FAction->text());
    setToolTip(FAction->toolTip());
    setEnabled(FAction->isEnabled());
    update();
}

int TDrawButton::DrawnImageIndex() const {
    if (FAction) {
        bool ok = false;
        const int index = FAction->property("imageIndex").toInt(&ok);
        // An action without a numeric "imageIndex" gives -1 and does not fall back to FImageIndex.
        // That one counts again once the action is destroyed, because FAction is a QPointer.
        return ok ? index : -1;
    }
    return FImageIndex;
}

void TDrawButton::SetShowCaption(bool value) {
    FShowCaption = value;
    update();
}

void TDrawButton::enterEvent(QEnterEvent* event) {
    FMouseInControl = true;
    update();
    QPushButton::enterEvent(event);
}

void TDrawButton::leaveEvent(QEvent* event) {
    FMouseInControl = false;
    update();
    QPushButton::leaveEvent(event);
}

void TDrawButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Text and icon are emptied so that the style paints only the bevel; picture and caption are
    // placed by hand below.
    opt.text.clear();
    opt.icon = QIcon();
    if (!IsHot()) opt.state &= ~QStyle::State_MouseOver;
    p.drawControl(QStyle::CE_PushButtonBevel, opt);
    const QRect content = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this);
    int left = content.left() + 2;
    if (FImages) {
        FImages->Draw(p, left, content.top() + 2, DrawnImageIndex(), isEnabled());
        // With pictures 16 wide the caption starts 20 pixels right of the content edge (2 + 16 +
        // 2). The space is taken even when the index is -1.
        left += FImages->Width() + 2;
    }
    if (FShowCaption) {
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(QRect(left, content.top() + 2, content.right() - left, content.height() - 2),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, text());
    }
    if (isDefault() && hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = content;
        p.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

// ---- Action tabs ---------------------------------------------------------------------------

TActionTabControl::TActionTabControl(QWidget* parent) : QTabBar(parent) {}

// The action list is padded with nulls to the tab count before the range check, so tab 3 of 5 can
// be bound first. A null action unbinds the tab but leaves its text and states as they were.
void TActionTabControl::SetTabAction(int tab, QAction* action) {
    while (FActions.size() < count()) FActions.append(nullptr);
    if (tab < 0 || tab >= FActions.size()) throw ERangeError(QStringLiteral("Tab index out of range (%1)").arg(tab));
    FActions[tab] = action;
    if (action) {
        action->setProperty("tabIndex", tab);
        setTabText(tab, action->text());
        setTabEnabled(tab, action->isEnabled());
        setTabVisible(tab, action->isVisible());
    }
    update();
}

QAction* TActionTabControl::GetTabAction(int index) const {
    // The list grows only in SetTabAction, so a tab added since the last binding is still out of
    // range here.
    if (index < 0 || index >= FActions.size())
        throw ERangeError(QStringLiteral("Tab index out of range (%1)").arg(index));
    return FActions.at(index);
}

void TActionTabControl::UpdateTabs() {
    for (int i = 0; i < FActions.size() && i < count(); ++i) {
        QAction* action = FActions.at(i);
        if (!action) continue;
        setTabText(i, action->text());
        setTabEnabled(i, action->isEnabled());
        setTabVisible(i, action->isVisible());
    }
    update();
}

// ---- Page control --------------------------------------------------------------------------

TQVPageControl::TQVPageControl(QWidget* parent) : QTabWidget(parent) {
    tabBar()->installEventFilter(this);
}

void TQVPageControl::tabRemoved(int index) {
    QTabWidget::tabRemoved(index);
    const int current = currentIndex();
    if (current < 0 || isTabVisible(current)) return;
    // The removed page's old index now belongs to its successor. With page 3 of 0 to 4 removed, 2,
    // 1 and 0 are tried first, then 3. If no page is shown, the current one stays.
    for (int i = std::min(index, count()) - 1; i >= 0; --i) {
        if (isTabVisible(i)) return setCurrentIndex(i);
    }
    for (int i = index; i < count(); ++i) {
        if (isTabVisible(i)) return setCurrentIndex(i);
    }
}

bool TQVPageControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != tabBar()) return QTabWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        return true; // a double click never undocks a page
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        const int tab = tabBar()->tabAt(me->position().toPoint());
        // Only the active tab can be dragged out; a press on another one only selects it.
        FPressedTab = (me->button() == Qt::LeftButton && tab == currentIndex()) ? tab : -1;
        FPressPos = me->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (FPressedTab >= 0 && !tabBar()->rect().contains(me->position().toPoint()) &&
            (me->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
            const int tab = FPressedTab;
            // Cleared before the signal, so that one press asks at most once even if more moves
            // follow or the handler removes the page.
            FPressedTab = -1;
            emit UndockRequested(tab);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        FPressedTab = -1;
        break;
    default:
        break;
    }
    return QTabWidget::eventFilter(watched, event);
}

// ---- Dock site panel -----------------------------------------------------------------------

TDockSitePanel::TDockSitePanel(QWidget* parent) : QWidget(parent) {
    // With this attribute Qt does not clear the background, so paintEvent has to fill the whole
    // panel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TDockSitePanel::TEdge TDockSitePanel::ComputeDockingRect(QRect& rect, const QPoint& mouse) const {
    const int w = width();
    const int h = height();
    const int half = h / 2;
    QRect local;
    TEdge edge = TEdge::None;
    if (mouse.x() >= 0 && mouse.x() < w && mouse.y() >= 0 && mouse.y() < half) {
        local = QRect(0, 0, w, half);
        edge = TEdge::Top;
    } else if (mouse.x() >= 0 && mouse.x() < w && mouse.y() >= half && mouse.y() < h) {
        // The lower half takes the odd row: a height of 101 gives 50 rows to Top and 51 to Bottom.
        local = QRect(0, half, w, h - half);
        edge = TEdge::Bottom;
    }
    if (edge != TEdge::None) rect = QRect(mapToGlobal(local.topLeft()), local.size());
    return edge;
}

// Unlike ComputeDockingRect this also answers for points outside the panel, and it ignores x. At
// height 100, y 50 is equally far from both edges and gives Top; y 51 gives Bottom.
TDockSitePanel::TEdge TDockSitePanel::GetDockEdge(const QPoint& mouse) const {
    if (mouse.y() <= 0) return TEdge::Top;
    if (mouse.y() >= height()) return TEdge::Bottom;
    return mouse.y() <= height() - mouse.y() ? TEdge::Top : TEdge::Bottom;
}

void TDockSitePanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace qv
