// The main window shows its tool windows again where they belong.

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
    } else if (FWindowServices->LeftDockSiteGetSiteInfo(form)) {
        FWindowServices->LeftDockSiteDockDrop(form);
        FWindowServices->ShowDockPanel(true, form);
    } else {
        // A page hidden before still belongs to the page control's stack: take it out so
        // that it docks as a page again.
        if (form->parentWidget()) form->setParent(nullptr);
        FWindowServices->PageControl1DockDrop(form);
    }
}

} // namespace qv
