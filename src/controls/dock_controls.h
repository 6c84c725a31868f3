#pragma once

// Small controls of the main window and the tool windows: a push button that draws a picture
// of an image list, a tab bar whose tabs follow actions, the central page control whose
// active tab can be dragged out to undock its page, and the side panel into which tool
// windows dock one above the other.

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QTabBar>
#include <QTabWidget>

class QAction;

namespace qv {

class TNamedImageList;

class TDrawButton : public QPushButton {
    Q_OBJECT
public:
    explicit TDrawButton(QWidget* parent = nullptr);

    void SetImages(const TNamedImageList* images);
    void SetImageIndex(int index);
    int ImageIndex() const { return FImageIndex; }
    // The button runs the action and draws the action's picture ("imageIndex" of the action)
    // in place of its own ImageIndex; its enabled state and caption follow the action.
    void SetAction(QAction* action);
    QAction* Action() const { return FAction; }
    // The index of the picture drawn.
    int DrawnImageIndex() const;
    void SetShowCaption(bool value);
    bool ShowCaption() const { return FShowCaption; }
    bool IsHot() const { return FMouseInControl && isEnabled(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void ActionChanged();

    const TNamedImageList* FImages = nullptr;
    int FImageIndex = -1;
    QPointer<QAction> FAction;
    bool FShowCaption = false;
    bool FMouseInControl = false;
};

class TActionTabControl : public QTabBar {
    Q_OBJECT
public:
    explicit TActionTabControl(QWidget* parent = nullptr);
    // Binds the tab to the action and takes the action's caption and states.
    void SetTabAction(int tab, QAction* action);
    // The action of the tab, null for a tab without one; raises ERangeError outside the list.
    QAction* GetTabAction(int index) const;
    // Takes caption, enabled and visible state of every bound tab from its action.
    void UpdateTabs();

private:
    QList<QPointer<QAction>> FActions;
};

class TQVPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TQVPageControl(QWidget* parent = nullptr);

signals:
    // The active tab was dragged away from the tab bar: its page wants to float.
    void UndockRequested(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // A page taken out while it was in front never leaves a hidden page in front: the nearest
    // shown page before it (else after it) comes to front.
    void tabRemoved(int index) override;

private:
    int FPressedTab = -1;
    QPoint FPressPos;
};

class TDockSitePanel : public QWidget {
    Q_OBJECT
public:
    enum class TEdge { None, Top, Bottom };
    explicit TDockSitePanel(QWidget* parent = nullptr);
    // Upper half (rows 0 to H/2 - 1) gives Top and (0, 0, W, H/2); lower half Bottom and
    // (0, H/2, W, H), in screen co-ordinates; elsewhere None and rect unchanged.
    TEdge ComputeDockingRect(QRect& rect, const QPoint& mouse) const;
    // The nearer edge to the point (client co-ordinates), Top when both are equally near.
    TEdge GetDockEdge(const QPoint& mouse) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qv
