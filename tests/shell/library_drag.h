#pragma once

// Dragging from the table library onto a room view as a planner does it: a click on the
// template in the library's list (its category tab first), then the drag over the room view and
// the drop, as the platform's drag delivers them.

#include "common/planner_session.h"
#include "plan/drag_objects.h"
#include "views/table_library_form.h"

#include <QAbstractItemView>
#include <QListView>
#include <QTreeView>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {

// The drag over the widget and the drop at pt; whether the widget took the drop.
inline bool DropOn(QWidget* view, const QMimeData& data, QPoint pt, Qt::DropActions actions) {
    QDragEnterEvent enter(pt, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDragMoveEvent move(pt, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(pt), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    TPlannerSession::Settle();
    return drop.isAccepted();
}

// A click on the template of that name in the library, on the first category tab that lists it.
inline void PickTemplate(TFormTableLibrary* lib, const QString& name) {
    QTabBar* tabs = lib->CategoryTabs();
    // The list or the icons, whichever the library shows.
    QAbstractItemView* list = lib->DetailsView();
    if (!list->isVisible()) list = lib->IconsView();
    ASSERT_TRUE(list->isVisible()) << "the table library shows no list";
    for (int t = 0; t < tabs->count(); ++t) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(t).center());
        TPlannerSession::Settle();
        QAbstractItemModel* model = list->model();
        for (int r = 0; model && r < model->rowCount(); ++r) {
            const QModelIndex at = model->index(r, 0);
            if (at.data().toString() != name) continue;
            list->scrollTo(at);
            // The row, clicked in the middle of what shows of it.
            const QRect shown = list->visualRect(at).intersected(list->viewport()->rect());
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(list->viewport()->width() / 2, shown.center().y()));
            TPlannerSession::Settle();
            EXPECT_NE(lib->SelectedObject(), nullptr) << "the click did not pick " << name.toStdString() << " at "
                << list->visualRect(at).x() << "," << list->visualRect(at).y() << "," << list->visualRect(at).width() << " in " << list->width() << "x" << list->height();
            return;
        }
    }
    ADD_FAILURE() << "the table library has no " << name.toStdString();
}

// The template of that name picked in the library and dragged onto the room view, grabbed at its
// middle and dropped at `at`; whether the view took it.
inline bool DragTemplate(TFormTableLibrary* lib, QWidget* view, const QString& name, QPoint at) {
    PickTemplate(lib, name);
    TQV_Object* templ = lib->SelectedObject();
    if (!templ) return false;
    auto drag = TGroupDragObject::CreateWithHotSpot(templ, templ->EWidth() / 2, templ->EHeight() / 2, dsTableLibrary);
    return DropOn(view, *drag, at, Qt::CopyAction);
}

} // namespace qv::test
