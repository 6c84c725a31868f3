/*
 * Moves tool windows between a tab of the page control, the left dock area and floating. The two
 * DockDrop methods first ask their GetSiteInfo method, then detach the form from its old place
 * before inserting it. No list of docked forms is kept: tabs are found by indexOf and the left
 * panel by LeftPanelForms, so both depend on the forms' current parent, dock area and floating
 * state.
 */
#include "shell/dock_manager.h"

#include "controls/dock_controls.h"
#include "controls/dockable_form.h"
#include "controls/menus.h"

#include <QHBoxLayout>
#include <QMainWindow>

namespace qv {

TQVDockManager::TQVDockManager(QMainWindow* window, TQVPageControl* pages)
    : FWindow(window), FPageControl(pages) {}

bool TQVDockManager::PageControl1GetSiteInfo(const TDockableForm* form) const {
    if (!form || form->Kind() == TDockKind::GuestTree) return false;
    // A form already docked as a page or in the left panel is neither floating nor without a
    // parent, so it is refused.
    return form->isFloating() || !form->parentWidget();
}

bool TQVDockManager::PageControl1DockDrop(TDockableForm* form) {
    if (!PageControl1GetSiteInfo(form)) return false;
    if (FWindow->dockWidgetArea(form) != Qt::NoDockWidgetArea || form->parentWidget() == FWindow)
        FWindow->removeDockWidget(form);
    // One entry per tab keeps list positions equal to tab indexes; pages of other classes count as
    // Other instead of being skipped.
    QList<TDockKind> kinds;
    for (int i = 0; i < FPageControl->count(); ++i) {
        const auto* page = qobject_cast<TDockableForm*>(FPageControl->widget(i));
        kinds.append(page ? page->Kind() : TDockKind::Other);
    }
    const int pos = DockPagePosition(kinds, form->Kind());
    form->setFloating(false);
    form->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // A page shows its caption on its tab only.
    if (!form->titleBarWidget()) {
        // An empty title bar: its layout gives it the size 0 × 0 (a bare widget has no size
        // and would make the page's least height negative).
        auto* none = new QWidget(form);
        (new QHBoxLayout(none))->setContentsMargins(0, 0, 0, 0);
        form->setTitleBarWidget(none);
    }
    FPageControl->insertTab(pos, form, MenuEntryText(form->windowTitle()));
    // removeDockWidget hides the form, so it must be shown again.
    form->show();
    FPageControl->setCurrentWidget(form);
    return true;
}

void TQVDockManager::UndockPage(TDockableForm* form) {
    const int index = FPageControl->indexOf(form);
    if (index < 0) return;
    // removeTab does not delete the page, so form stays valid.
    FPageControl->removeTab(index);
    // Qt does not delete a replaced title bar widget. Setting null brings the normal caption back
    // and lets the next PageControl1DockDrop make a new empty one.
    delete form->titleBarWidget();
    form->setTitleBarWidget(nullptr);
    form->setParent(FWindow);
    form->UpdateCloseButton();
    FWindow->addDockWidget(Qt::LeftDockWidgetArea, form);
    form->setFloating(true);
    form->show();
}

bool TQVDockManager::LeftDockSiteGetSiteInfo(const TDockableForm* form) const {
    return form && (form->Kind() == TDockKind::GuestTree || form->Kind() == TDockKind::TableLibrary);
}

bool TQVDockManager::LeftDockSiteDockDrop(TDockableForm* form) {
    if (!LeftDockSiteGetSiteInfo(form)) return false;
    const int page = FPageControl->indexOf(form);
    if (page >= 0) FPageControl->removeTab(page);
    form->UpdateCloseButton();
    // The handler captures this, so the manager must still exist when the form closes.
    form->SetOnClose([this](TDockableForm* closing) {
        if (FWindow->dockWidgetArea(closing) == Qt::LeftDockWidgetArea && !closing->isFloating())
            ShowDockPanel(false, closing);
    });
    FWindow->addDockWidget(Qt::LeftDockWidgetArea, form, Qt::Vertical);
    form->setFloating(false);
    form->show();
    // The form just shown is counted, so 1 means the panel was empty; later forms keep the current
    // width.
    if (LeftPanelForms().size() == 1) ShowDockPanel(true, form);
    return true;
}

void TQVDockManager::DropOnDockableForm(TDockableForm* dragged, TDockableForm* target, const QRect& rect) {
    if (!dragged || dragged == target) return;
    if (target && FWindow->dockWidgetArea(target) == Qt::LeftDockWidgetArea && !target->isFloating()) {
        // This path also takes kinds that LeftDockSiteGetSiteInfo refuses. The added area stays
        // allowed afterwards.
        dragged->setAllowedAreas(dragged->allowedAreas() | Qt::LeftDockWidgetArea);
        const int page = FPageControl->indexOf(dragged);
        if (page >= 0) FPageControl->removeTab(page);
        dragged->UpdateCloseButton();
        FWindow->addDockWidget(Qt::LeftDockWidgetArea, dragged, Qt::Vertical);
        dragged->setFloating(false);
        dragged->show();
        return;
    }
    if (FPageControl->indexOf(dragged) >= 0) UndockPage(dragged);
    dragged->setFloating(true);
    // Set after floating, because only a top-level window takes its geometry in screen
    // coordinates.
    dragged->setGeometry(rect);
}

QList<TDockableForm*> TQVDockManager::LeftPanelForms() const {
    QList<TDockableForm*> forms;
    // Pages are children of the page control, not direct children of the window. isHidden() also
    // counts forms before the main window itself is shown.
    for (TDockableForm* form : FWindow->findChildren<TDockableForm*>(Qt::FindDirectChildrenOnly))
        if (FWindow->dockWidgetArea(form) == Qt::LeftDockWidgetArea && !form->isFloating() && !form->isHidden())
            forms.append(form);
    return forms;
}

void TQVDockManager::ShowDockPanel(bool visible, QWidget* client) {
    const QList<TDockableForm*> forms = LeftPanelForms();
    if (!visible) {
        // The panel closes with its last window; the dock area then takes no room.
        if (forms.size() > 1) return;
        if (client) client->hide();
        return;
    }
    if (client) client->show();
    // The list was read before client was shown, so a client hidden until then is not in it. One
    // form is enough to set the width: 1200 gives 400.
    if (!forms.isEmpty())
        FWindow->resizeDocks(QList<QDockWidget*>(forms.begin(), forms.end()).mid(0, 1), {FWindow->width() / 3},
                             Qt::Horizontal);
}

bool TQVDockManager::IsDockedAsPage(const QWidget* form) const {
    return form && FPageControl->indexOf(const_cast<QWidget*>(form)) >= 0;
}

void TQVDockManager::SetPageCaption(QWidget* form, const QString& text) {
    const int index = FPageControl->indexOf(form);
    if (index >= 0) FPageControl->setTabText(index, MenuEntryText(text));
}

} // namespace qv
