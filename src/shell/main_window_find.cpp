// The main window shows its tool windows again where they belong.

#include "shell/main_window_parts.h"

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

// ---- Showing the tool windows again ------------------------------------------------------

bool TQVMainForm::ToolWindowOpen(const TDockableForm* form) const {
    return form && P->FPageControl && (P->FPageControl->indexOf(const_cast<TDockableForm*>(form)) >= 0 || form->isVisible());
}

void TQVMainForm::ShowToolWindow(TDockableForm* form, bool show) {
    if (!form) return;
    const int page = P->FPageControl->indexOf(form);
    if (!show) {
        if (page >= 0) {
            P->FPageControl->removeTab(page);
            form->hide();
        } else {
            form->close();
        }
        return;
    }
    if (page >= 0) {
        form->show();
        P->FPageControl->setCurrentWidget(form);
    } else if (form->isFloating()) {
        form->show();
        form->raise();
    } else if (P->FWindowServices->LeftDockSiteGetSiteInfo(form)) {
        P->FWindowServices->LeftDockSiteDockDrop(form);
        P->FWindowServices->ShowDockPanel(true, form);
    } else {
        // A page hidden before still belongs to the page control's stack: take it out so
        // that it docks as a page again.
        if (form->parentWidget()) form->setParent(nullptr);
        P->FWindowServices->PageControl1DockDrop(form);
    }
}

} // namespace qv
