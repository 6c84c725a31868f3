#pragma once

// The room page of an event opened from the File menu, shown through a View menu entry and set
// to half size in its own zoom box, as a planner brings the whole room into sight.

#include "common/planner_session.h"
#include "controls/dock_controls.h"
#include "dialogs/dynamic_prompt.h"
#include "plan/drag_objects.h"
#include "plan/seat.h"
#include "views/room_pane.h"
#include "views/view_control.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>

#include <gtest/gtest.h>

namespace qv::test {

inline TTableView* OpenRoomPageAtHalfSize(TPlannerSession& s, const QString& path, const QStringList& view) {
    s.OnFileDialog(path);
    EXPECT_TRUE(s.Menu({"File", "Open Event..."}));
    EXPECT_TRUE(s.Menu(view));
    for (int i = 0; i < s.Form().PageControl()->count(); ++i)
        if (auto* pane = qobject_cast<TTableView*>(s.Form().PageControl()->widget(i))) {
            EXPECT_EQ(s.Form().PageControl()->currentWidget(), pane);
            for (QComboBox* box : pane->findChildren<QComboBox*>())
                for (int z = 0; z < box->count(); ++z)
                    if (box->isVisible() && box->itemText(z).trimmed() == QLatin1String("50%")) {
                        EXPECT_TRUE(TPlannerSession::ChooseIndex(box, z));
                    }
            EXPECT_EQ(pane->View()->zoomfactor(), 50);
            return pane;
        }
    ADD_FAILURE() << "no room page";
    return nullptr;
}

// Rooms > Rename Room > the room `from`: the name typed in its dialog and OK, as a planner
// changes an event. Whether the menu entry and the dialog came.
inline bool RenameRoomFromTheMenu(TPlannerSession& s, const char* from, const QString& to) {
    s.OnDialog(QStringLiteral("DynamicPromptForm"), [to](QWidget* d) {
        QLineEdit* name = static_cast<TDynamicPromptForm*>(d)->Editor(QStringLiteral("QUERYRESULT"));
        ASSERT_NE(name, nullptr);
        TPlannerSession::Type(name, to);
        TPlannerSession::Click(d, QStringLiteral("OK"));
    });
    return s.Menu({"Rooms", "Rename Room", from});
}

// Drops an entry of the table library at the point of the room view, as the library's drag
// hands it over: grabbed at its middle. Whether the view took it.
inline bool DropLibraryEntry(QWidget* view, TQV_Object* entry, QPoint at) {
    auto drag = TGroupDragObject::CreateWithHotSpot(entry, entry->EWidth() / 2, entry->EHeight() / 2, dsTableLibrary);
    QDragEnterEvent enter(at, Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    if (!move.isAccepted()) return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, drag.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    QApplication::processEvents();
    return true;
}

// The first free seat the view shows, scanning it from the top left, and a point on it; null
// where the view shows none.
inline TQV_Seat* FreeSeatInSight(TQV_ViewControl* view, QPoint& at) {
    for (int y = 5; y < view->height(); y += 4)
        for (int x = 5; x < view->width(); x += 4)
            if (auto* hit = dynamic_cast<TQV_Seat*>(view->getObjectAt({x, y})); hit && !hit->GetGuest()) {
                at = {x + 2, y + 2};
                return hit;
            }
    return nullptr;
}

} // namespace qv::test
