#pragma once

// The counter panels at the right of the main window's status bar: the event's persons,
// invited guests, cancellations, unconfirmed, confirmed and seated guests, each 50 pixels wide
// with its picture, followed by a narrow empty panel. Hovering over a counter gives its hint
// ("12 invited guests"); the narrow panel and everything else give none.

#include <QImage>
#include <QString>
#include <QWidget>

#include <array>

namespace qv {

class TQV_Event;

class TQVStatusCounters : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCounterCount = 6;
    static constexpr int kPanelWidth = 50;
    static constexpr int kLastPanelWidth = 15;
    using TCounts = std::array<qint32, kCounterCount>;

    explicit TQVStatusCounters(QWidget* parent = nullptr);

    // The event's six numbers (all 0 without an event).
    static TCounts CountsOf(TQV_Event* event);
    // Takes the numbers; repaints only when one of them changed. True when something changed.
    bool SetCounts(const TCounts& counts);
    // SetCounts with the event's numbers.
    bool Refresh(TQV_Event* event);
    const TCounts& Counts() const { return FCounts; }

    // The panel at a point (1 to 6 the counters, 7 the narrow panel), 0 outside.
    int PanelAt(const QPoint& pos) const;
    QRect PanelRect(int panel) const;
    // The hint of a panel from "UI_HINTS" with its number; empty for panel 7 and outside.
    QString PanelHint(int panel) const;
    // How often the panels were repainted because a number changed (tests count it).
    int Repaints() const { return FRepaints; }
    // Loads the panel pictures again (a missing picture leaves its panel without one).
    void LoadImages();

    QSize sizeHint() const override;

signals:
    // The hint to show while the mouse is over the panels; empty text clears it.
    void HintChanged(const QString& hint);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void HoverPanel(int panel);

    TCounts FCounts{};
    std::array<QImage, kCounterCount> FImages;
    int FHoverPanel = 0;
    int FRepaints = 0;
};

} // namespace qv
