/*
 * Draws an event's counts as a row of small panels and reports a hint text for the panel under the
 * mouse. Refresh reads the numbers with CountsOf and hands them to SetCounts, which stores them
 * and asks for a repaint when they differ. Painting and hints use this stored copy, not the event,
 * so a change in the event shows only after the next Refresh. Panels are numbered from 1 and 0
 * means no panel, while the tables behind them start at index 0.
 */
#include "shell/status_counters.h"

#include "eventdata/event.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>

namespace qv {

namespace {

struct TCounterDef {
    const char* Image;
    const char* HintKey;
    const char* HintDefault;
};

// The row order is a contract: row i names the picture and hint for number i of CountsOf and for
// FImages[i]. Moving a row alone would put a picture beside the wrong number.
const TCounterDef kCounters[TQVStatusCounters::kCounterCount] = {
    {"stat_guestnum.png", "HINT_PERSONCOUNT", "%d persons in this event"},
    {"stat_invited.png", "HINT_INVITEDCOUNT", "%d invited guests"},
    {"stat_canceled.png", "HINT_CANCELEDCOUNT", "%d cancellations"},
    {"stat_unconfirmed.png", "HINT_UNCONFIRMEDCOUNT", "%d unconfirmed guests"},
    {"stat_confirmed.png", "HINT_CONFIRMEDCOUNT", "%d confirmed guests"},
    {"stat_seated.png", "HINT_SEATEDCOUNT", "%d seated guests"},
};

const QColor kPanelColor(222, 240, 255);

} // namespace

TQVStatusCounters::TQVStatusCounters(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatusCounters"));
    // Without tracking, Qt sends move events only while a button is held, and hovering would give
    // no hint.
    setMouseTracking(true);
    // 6 * 50 + 15 = 315 pixels.
    setFixedWidth(kCounterCount * kPanelWidth + kLastPanelWidth);
    LoadImages();
}

void TQVStatusCounters::LoadImages() {
    for (int i = 0; i < kCounterCount; ++i) {
        const QString path = GetImagePath(QString::fromLatin1(kCounters[i].Image), QStringLiteral("system"));
        FImages[size_t(i)] = QFileInfo::exists(path) ? QImage(path) : QImage();
    }
    update();
}

QSize TQVStatusCounters::sizeHint() const {
    return {kCounterCount * kPanelWidth + kLastPanelWidth, 18};
}

TQVStatusCounters::TCounts TQVStatusCounters::CountsOf(TQV_Event* event) {
    if (!event) return {};
    return {event->PersonCount(),     event->GuestCount(),      event->CancelledCount(),
            event->UnconfirmedCount(), event->ConfirmedCount(), event->SeatedCount()};
}

bool TQVStatusCounters::SetCounts(const TCounts& counts) {
    if (counts == FCounts) return false;
    FCounts = counts;
    // Counts changes, not paint events: Qt may merge several update() calls into one paintEvent.
    ++FRepaints;
    update();
    // The hint of the panel under the mouse follows its number.
    if (FHoverPanel >= 1 && FHoverPanel <= kCounterCount) emit HintChanged(PanelHint(FHoverPanel));
    return true;
}

bool TQVStatusCounters::Refresh(TQV_Event* event) {
    return SetCounts(CountsOf(event));
}

QRect TQVStatusCounters::PanelRect(int panel) const {
    if (panel < 1 || panel > kCounterCount + 1) return {};
    const int width = panel <= kCounterCount ? kPanelWidth : kLastPanelWidth;
    // Panel 3 starts at x = 100 and is 50 wide; panel 7 starts at 300 and is 15 wide.
    return {(panel - 1) * kPanelWidth, 0, width, height()};
}

int TQVStatusCounters::PanelAt(const QPoint& pos) const {
    if (!rect().contains(pos)) return 0;
    for (int panel = 1; panel <= kCounterCount + 1; ++panel)
        if (PanelRect(panel).contains(pos)) return panel;
    return 0;
}

QString TQVStatusCounters::PanelHint(int panel) const {
    if (panel < 1 || panel > kCounterCount) return {};
    const TCounterDef& def = kCounters[panel - 1];
    const QString format = LocalizeString(QStringLiteral("UI_HINTS"), QString::fromLatin1(def.HintKey),
                                          QString::fromLatin1(def.HintDefault));
    return FormatText(format, {FCounts[size_t(panel - 1)]});
}

void TQVStatusCounters::HoverPanel(int panel) {
    // Moves within one panel stay silent. Going from panel 6 to 7 emits an empty hint, which
    // clears the text.
    if (panel == FHoverPanel) return;
    FHoverPanel = panel;
    emit HintChanged(PanelHint(panel));
}

void TQVStatusCounters::mouseMoveEvent(QMouseEvent* event) {
    HoverPanel(PanelAt(event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void TQVStatusCounters::leaveEvent(QEvent* event) {
    // Leaving the widget brings no further move event, so the last hint would otherwise stay.
    HoverPanel(0);
    QWidget::leaveEvent(event);
}

void TQVStatusCounters::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int panel = 1; panel <= kCounterCount + 1; ++panel) {
        const QRect r = PanelRect(panel).adjusted(1, 1, -1, -1);
        p.setPen(palette().color(QPalette::Mid));
        // drawRect with a one pixel pen reaches one pixel further right and down than its
        // rectangle, hence the -1.
        p.drawRect(r.adjusted(0, 0, -1, -1));
        if (panel > kCounterCount) continue;
        const QRect inner = r.adjusted(1, 1, -1, -1);
        p.fillRect(inner, kPanelColor);
        const QImage& image = FImages[size_t(panel - 1)];
        // In the first panel r.right() is 48, so the picture covers x = 33 to 48 and the number
        // ends two pixels before it.
        const int imageLeft = r.right() + 1 - 16;
        if (!image.isNull())
            p.drawImage(QRect(imageLeft, inner.top() + (inner.height() - 16) / 2, 16, 16), image);
        p.setPen(Qt::black);
        p.drawText(QRect(inner.left(), inner.top(), imageLeft - inner.left() - 2, inner.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(FCounts[size_t(panel - 1)]));
    }
}

} // namespace qv
