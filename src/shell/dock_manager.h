#pragma once

// The docking of the main window's tool windows: the central page control, where room views,
// the second guest list, the seat tree and report pages are pages, and the left panel, which
// takes the guest tree and the table library. Windows float when dragged out of either.

#include <QList>
#include <QRect>

class QMainWindow;
class QString;
class QWidget;

namespace qv {

class TDockableForm;
class TQVPageControl;

class TQVDockManager {
public:
    TQVDockManager(QMainWindow* window, TQVPageControl* pages);

    TQVPageControl* PageControl() const { return FPageControl; }
    // Whether the page control takes the window: a floating tool window other than the guest tree.
    bool PageControl1GetSiteInfo(const TDockableForm* form) const;
    // Docks the window as a page at the place of its kind; false when refused.
    bool PageControl1DockDrop(TDockableForm* form);
    // Takes the window's page out of the page control and lets it float.
    void UndockPage(TDockableForm* form);
    // Whether the left panel takes the window: only the guest tree and the table library.
    bool LeftDockSiteGetSiteInfo(const TDockableForm* form) const;
    // Docks the window into the left panel, opening the panel; false when refused.
    bool LeftDockSiteDockDrop(TDockableForm* form);
    // Drops dragged onto target: into target's panel when target is docked in the left panel
    // (whatever the panel would take itself), else floating over the area rect (screen).
    void DropOnDockableForm(TDockableForm* dragged, TDockableForm* target, const QRect& rect);
    // Opens the left panel at a third of the window's width, or collapses it when client is
    // its last visible window.
    void ShowDockPanel(bool visible, QWidget* client = nullptr);
    // The visible tool windows of the left panel.
    QList<TDockableForm*> LeftPanelForms() const;
    // Whether the window is a page; the caption of its tab.
    bool IsDockedAsPage(const QWidget* form) const;
    void SetPageCaption(QWidget* form, const QString& text);

private:
    QMainWindow* FWindow;
    TQVPageControl* FPageControl;
};

} // namespace qv
