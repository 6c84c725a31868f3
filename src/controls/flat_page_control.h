#pragma once

// The page control of the dynamic forms: flat (the pages cover the frame, no border shows),
// painted in its own colour, and it asks its changing handler before every page change,
// telling it the page the user is about to switch to: the tab clicked, the page Left or Right
// leads to, or the tab under the mouse for any other change (-1 when there is none).

#include <QColor>
#include <QTabWidget>

#include <functional>

namespace qv {

class TFlatPageControl : public QTabWidget {
    Q_OBJECT
public:
    // Handler of a pending change: target is the tab index the change goes to (-1 when not
    // known); setting allowed to false refuses the change.
    using TChangingEvent = std::function<void(TFlatPageControl* sender, bool& allowed)>;

    explicit TFlatPageControl(QWidget* parent = nullptr);

    void SetOnChanging(TChangingEvent handler) { FOnChanging = std::move(handler); }
    // The tab index of the pending change, read by the changing handler; -1 when none.
    int GetTargetIndex() const { return FTargetIndex; }
    const QColor& Color() const { return FColor; }
    void SetColor(const QColor& color);
    // Switches to the page, after asking the changing handler; false when it refused.
    bool SetActivePageIndex(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The visible page before (step -1) or after (step 1) the active one; -1 when none.
    int FindNextPage(int step) const;
    // Asks the changing handler about the change to index and makes it when allowed.
    bool ChangeTo(int index);

    TChangingEvent FOnChanging;
    int FTargetIndex = -1;
    QColor FColor;
};

} // namespace qv
