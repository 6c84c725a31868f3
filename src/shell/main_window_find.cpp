// The main window's blink timer of the room views (the seat finder makes seats blink), the
// showing of tool windows again where they belong, and the zoom of the room view in front.

#include "shell/main_window.h"

#include "controls/dock_controls.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/relation_matrix_form.h"
#include "plan/drag_objects.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "views/room_pane.h"

#include <QAction>
#include <QTimer>

namespace qv {

void TQVMainForm::StartBlinking() {
    if (!FBlinkTimer) {
        FBlinkTimer = new QTimer(this);
        FBlinkTimer->setInterval(500);
        connect(FBlinkTimer, &QTimer::timeout, this, &TQVMainForm::BlinkTimerTimer);
    }
    FBlinkTimer->start();
}

void TQVMainForm::BlinkTimerTimer() {
    ++BlinkCounter;
    bool blinking = false;
    for (TTableView* pane : FTableViews) {
        if (!pane->View()->GetBlinkObject()) continue;
        blinking = true;
        // A drag paints its own feedback; the views keep still meanwhile.
        if (!PlanDragInProgress()) pane->InvalidateView();
    }
    // Every press in a view ends its blinking; the timer stops with the last one.
    if (!blinking) FBlinkTimer->stop();
}

// ---- Showing the tool windows again ------------------------------------------------------

bool TQVMainForm::ToolWindowOpen(const TDockableForm* form) const {
    return form && FPageControl && (FPageControl->indexOf(const_cast<TDockableForm*>(form)) >= 0 || form->isVisible());
}

void TQVMainForm::ShowToolWindow(TDockableForm* form, bool show) {
    if (!form) return;
    const int page = FPageControl->indexOf(form);
    if (!show) {
        if (page >= 0) {
            FPageControl->removeTab(page);
            form->hide();
        } else {
            form->close();
        }
        return;
    }
    if (page >= 0) {
        form->show();
        FPageControl->setCurrentWidget(form);
    } else if (form->isFloating()) {
        form->show();
        form->raise();
    } else if (LeftDockSiteGetSiteInfo(form)) {
        LeftDockSiteDockDrop(form);
        ShowDockPanel(true, form);
    } else {
        // A page hidden before still belongs to the page control's stack: take it out so
        // that it docks as a page again.
        if (form->parentWidget()) form->setParent(nullptr);
        PageControl1DockDrop(form);
    }
}

// ---- Zoom of the room view in front ---------------------------------------------------------

TTableView* TQVMainForm::CurrentTableView() const {
    if (!FPageControl) return nullptr; // still starting
    if (auto* pane = qobject_cast<TTableView*>(FPageControl->currentWidget())) return pane;
    return FTableViews.isEmpty() ? nullptr : FTableViews.first();
}

void TQVMainForm::CreateZoomActions() {
    // The zoom in percent is the tag of ZOOM; its caption shows it ("75%"). The steps copy
    // their own value into it and run it on the room view in front (the one whose tab menu
    // opened brings its page to the front first).
    QAction* zoom = AddAction(QStringLiteral("ZOOM"));
    zoom->setData(100);
    connect(zoom, &QAction::triggered, this, [this, zoom] {
        if (TTableView* pane = CurrentTableView()) pane->SetEZoomFactor(zoom->data().toInt());
    });
    SetActionUpdate(zoom, [](QAction* a) {
        a->setEnabled(true);
        a->setText(QString::number(a->data().toInt()) + u'%');
    });
    for (const qint32 step : {50, 75, 100}) {
        QAction* action = AddAction(QStringLiteral("VIEW_ZOOM_%1").arg(step));
        connect(action, &QAction::triggered, this, [zoom, step] {
            zoom->setData(step);
            zoom->trigger();
        });
        SetActionUpdate(action, [this, step](QAction* a) {
            TTableView* pane = CurrentTableView();
            a->setEnabled(pane != nullptr);
            if (pane) a->setChecked(pane->ZoomFactor() == step);
        });
    }
}

} // namespace qv
