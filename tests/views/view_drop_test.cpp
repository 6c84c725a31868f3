// Drag and drop on the room view: guests, escorts, several guests, roles and plan objects
// dragged over and dropped on the view, sent as real drag events with real drag data and
// modifiers; drags that begin in the view run through a test runner instead of the platform's
// drag loop.

#include "view_fixture.h"

#include "common/event_services_fake.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/ticketing.h"
#include "plan/drag_objects.h"
#include "plan/guest.h"
#include "plan/guest_drag_object.h"
#include "plan/guest_pictures_fake.h"
#include "plan/role_drag_objects.h"
#include "plan/seat.h"
#include "plan/table.h"

#include <QDir>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>

namespace qv::test {
namespace {

class ViewDrop : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        Area->resize(900, 700);
        TQV_RoleList* roles = Services.Roles.RoleList();
        roles->AddRole(0, QStringLiteral("all"), false, {})->AddMemberRole(10);
        roles->AddRole(10, QStringLiteral("ten"), false, {});
        Services.Roles.ResolveRoleConfig();
        Host.Mode = vmGuestMode;
        T1 = AddTable(100, 100);
        T2 = AddTable(500, 100);
    }
    void TearDown() override {
        Area.reset();
        Area2.reset();
        Room.reset();
        Room2.reset();
        ViewTest::TearDown();
    }

    TQV_Guest* AddGuest(const QString& name) { return AddNamedGuest(Event, name); }
    static QPoint Centre(const TQV_Object* obj) {
        const TGPRect r = obj->GetObjectWorldRect();
        return {r.X + r.Width / 2, r.Y + r.Height / 2}; // zoom 100, not scrolled
    }
    // A point of the table that is not on a seat.
    static QPoint TableMiddle(const TQV_Table* t) { return Centre(t); }

    // The drag enters the view (which makes it the target of the moves and the drop, as in
    // the platform's drag) and moves to pt.
    static void Enter(QWidget* view, const QMimeData& data, QPoint pt, Qt::KeyboardModifiers mods) {
        QDragEnterEvent e(pt, kGuestDragActions, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &e);
    }
    static Qt::DropAction Over(QWidget* view, const QMimeData& data, QPoint pt,
                               Qt::KeyboardModifiers mods = {}) {
        Enter(view, data, pt, mods);
        QDragMoveEvent e(pt, kGuestDragActions, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &e);
        return e.isAccepted() ? e.dropAction() : Qt::IgnoreAction;
    }
    static bool Drop(QWidget* view, const QMimeData& data, QPoint pt,
                     Qt::KeyboardModifiers mods = {}) {
        Enter(view, data, pt, mods);
        QDropEvent e(QPointF(pt), kGuestDragActions, &data, Qt::LeftButton, mods);
        QApplication::sendEvent(view, &e);
        return e.isAccepted();
    }
    // The same drag over the point and then dropped there.
    static bool OverAndDrop(QWidget* view, const QMimeData& data, QPoint pt,
                            Qt::KeyboardModifiers mods = {}) {
        Over(view, data, pt, mods);
        return Drop(view, data, pt, mods);
    }
    // Everything seated, by guest, to see that a refusal changed nothing.
    QList<TQV_Seat*> Seating() const {
        QList<TQV_Seat*> seats;
        for (qint32 i = 0; i < Event.GuestList()->Count(); ++i)
            seats.append(Event.GuestList()->GetGuest(i)->GetSeat());
        return seats;
    }
    static void SaveReview(QWidget* view, const QString& name) {
        QDir().mkpath(ArtifactDir());
        const QString path = ArtifactDir() + u'/' + name;
        EXPECT_TRUE(view->grab().toImage().save(path)) << path.toStdString();
    }
    // A second room shown in a second view (designer mode through the shared host).
    void MakeSecondView() {
        Room2 = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 1000, 800});
        Area2 = std::make_unique<QScrollArea>();
        Area2->resize(900, 700);
        View2 = new TQV_ViewControl(nullptr, &Host);
        Area2->setWidget(View2);
        View2->SetObjTree(Room2.get());
        View2->SetZoomFactor(100);
        Area2->show();
    }

    TQV_Event Event;
    FakeEventServices Services{&Event};
    TQV_Table* T1 = nullptr;
    TQV_Table* T2 = nullptr;
    std::unique_ptr<TQV_Group> Room2;
    std::unique_ptr<QScrollArea> Area2;
    TQV_ViewControl* View2 = nullptr;
};

TEST_F(ViewDrop, OneGuestOnASeatATableAndTheFloor) {
    TQV_Guest* a = AddGuest(QStringLiteral("Anna"));
    TGuestDragObject drag(a);
    TQV_Seat* s = T1->GetSeat(2);
    const QPoint floor(450, 600);

    // An unseated guest is refused beside the tables.
    EXPECT_EQ(Over(View, drag, floor), Qt::IgnoreAction);
    EXPECT_FALSE(Drop(View, drag, floor));

    // Over a seat: highlighted and accepted with the seat cursor's action; the drop seats.
    EXPECT_EQ(Over(View, drag, TableMiddle(T1)), kGuestSeatAction);
    EXPECT_EQ(Over(View, drag, Centre(s)), kGuestSeatAction);
    EXPECT_TRUE(s->Highlighted());
    EXPECT_TRUE(Drop(View, drag, Centre(s)));
    EXPECT_EQ(a->GetSeat(), s);
    EXPECT_FALSE(s->Highlighted());
    EXPECT_GE(Host.ScoreUpdates, 1);

    // On the other table: the table gives a seat.
    EXPECT_TRUE(OverAndDrop(View, drag, TableMiddle(T2)));
    ASSERT_NE(a->GetSeat(), nullptr);
    EXPECT_EQ(a->GetSeat()->ETable(), T2);

    // Beside the tables a seated guest is taken (the other cursor) and unseated.
    EXPECT_EQ(Over(View, drag, floor), kGuestUnseatAction);
    EXPECT_TRUE(Drop(View, drag, floor));
    EXPECT_EQ(a->GetSeat(), nullptr);

    // Guest drags are refused in the room designer.
    Host.Mode = vmRoomDesigner;
    EXPECT_EQ(Over(View, drag, Centre(s)), Qt::IgnoreAction);
    EXPECT_FALSE(Drop(View, drag, Centre(s)));
    EXPECT_EQ(a->GetSeat(), nullptr);
}

// The drop actions the room view answers choose the seat and unseat cursors of the drag.
TEST_F(ViewDrop, GuestDragsCarryTheSeatAndUnseatCursors) {
    TQV_Guest* a = AddGuest(QStringLiteral("Anna"));
    TGuestDragObject::SetDragCursors(QPixmap::fromImage(SolidImage(16, 16, 0xFFFF0000)),
                                     QPixmap::fromImage(SolidImage(16, 16, 0xFF0000FF)));
    QDrag* drag = MakePlanDrag(View, std::make_unique<TGuestDragObject>(a));
    TGuestDragObject::SetDragCursors(QPixmap(), QPixmap());
    EXPECT_EQ(drag->dragCursor(kGuestSeatAction).toImage().pixel(8, 8), 0xFFFF0000);
    EXPECT_EQ(drag->dragCursor(kGuestUnseatAction).toImage().pixel(8, 8), 0xFF0000FF);
    EXPECT_TRUE(drag->dragCursor(Qt::MoveAction).isNull()); // the guest trees' usual cursor
    delete drag;
}

// A seat that may not take the guest is refused while dragging over it, and a drop there (or a
// drop of a guest whose printed ticket binds it to its seat) changes no seat.
TEST_F(ViewDrop, RefusalsLeaveTheSeatingUnchanged) {
    TQV_Guest* a = AddGuest(QStringLiteral("Anna"));
    TQV_Guest* b = AddGuest(QStringLiteral("Ben"));
    T1->GetSeat(0)->setGuestInternal(b);
    struct Case {
        const char* name;
        std::function<TQV_Seat*()> prepare;
        TQV_Guest* dragged;
    };
    const auto flagged = [this](TSeatFlag flag) {
        TQV_Seat* s = T1->GetSeat(3);
        TSeatSettings st = s->Settings();
        st.Flags = TSeatFlagSet{flag};
        s->SetSettings(st);
        return s;
    };
    const Case cases[] = {
        {"blocked seat", [&] { return flagged(sfBlocked); }, a},
        {"hidden seat", [&] { return flagged(sfHidden); }, a},
        {"printed ticket",
         [&] {
             Event.Ticketing()->SetTicketNumber(b, 7);
             Event.Ticketing()->TicketPrinted(b);
             EXPECT_FALSE(b->CheckTicket());
             return T1->GetSeat(4);
         },
         b},
        {"role of the seat",
         [&] {
             TQV_Seat* s = T1->GetSeat(5);
             s->SetSeatRole(10);
             return s;
         },
         a},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQV_Seat* target = c.prepare();
        const QList<TQV_Seat*> before = Seating();
        TGuestDragObject drag(c.dragged);
        EXPECT_EQ(Over(View, drag, Centre(target)), Qt::IgnoreAction);
        EXPECT_FALSE(Drop(View, drag, Centre(target)));
        EXPECT_EQ(Seating(), before);
    }
    // The printed ticket also keeps the guest from being unseated on the floor.
    TGuestDragObject drag(b);
    EXPECT_EQ(Over(View, drag, QPoint(450, 600)), Qt::IgnoreAction);
    EXPECT_FALSE(Drop(View, drag, QPoint(450, 600)));
    EXPECT_EQ(b->GetSeat(), T1->GetSeat(0));
}

TEST_F(ViewDrop, CtrlAtTheDropTakesTheEscortToTheNearestFreeSeat) {
    GuestPictureImages pictures;
    TQV_Guest* a = AddGuest(QStringLiteral("Anna"));
    TQV_Guest* e = AddGuest(QStringLiteral("Erik"));
    a->AddEscortLink(e, 4);
    ASSERT_EQ(a->Escort(), e);
    T2->GetSeat(0)->setGuestInternal(e);
    TGuestDragObject drag(a);
    TQV_Seat* target = T1->GetSeat(2);

    // The free seat nearest to the guest's new seat.
    target->setGuestInternal(a);
    const TQV_Seat* nearest = T1->FindNextAvailableSeat(target);
    target->ClearSeat();
    ASSERT_NE(nearest, nullptr);

    // Without Ctrl the view shows no escort; with Ctrl it shows the pair and the escort's seat.
    Over(View, drag, Centre(target));
    EXPECT_FALSE(View->ShowsDraggedEscort());
    Over(View, drag, Centre(target), Qt::ControlModifier);
    EXPECT_TRUE(View->ShowsDraggedEscort());
    EXPECT_TRUE(drag.DragEscort());
    EXPECT_EQ(View->DropEscortSeatRect(), nearest->GetObjectWorldRect());
    SaveReview(View, QStringLiteral("room_view_drag_escort.png"));
    Over(View, drag, Centre(target));
    EXPECT_FALSE(View->ShowsDraggedEscort());

    // Ctrl as it is at the drop counts.
    EXPECT_TRUE(Drop(View, drag, Centre(target), Qt::ControlModifier));
    EXPECT_FALSE(View->ShowsDraggedEscort());
    EXPECT_EQ(a->GetSeat(), target);
    EXPECT_EQ(e->GetSeat(), nearest);

    // Without Ctrl the escort stays where it is.
    EXPECT_TRUE(OverAndDrop(View, drag, Centre(T2->GetSeat(3))));
    EXPECT_EQ(a->GetSeat(), T2->GetSeat(3));
    EXPECT_EQ(e->GetSeat(), nearest);

    // A full table keeps the escort on its old seat.
    QList<TQV_Guest*> fillers;
    for (qint32 i = 0; i < T2->GetSeatCount(); ++i)
        if (!T2->GetSeat(i)->IsOccupied())
            T2->GetSeat(i)->setGuestInternal(AddGuest(QStringLiteral("F%1").arg(i)));
    ASSERT_EQ(T2->FindNextAvailableSeat(T2->GetSeat(3)), nullptr);
    EXPECT_TRUE(OverAndDrop(View, drag, Centre(T2->GetSeat(3)), Qt::ControlModifier));
    EXPECT_EQ(e->GetSeat(), nearest);

    // Ctrl on the floor unseats both.
    EXPECT_TRUE(OverAndDrop(View, drag, QPoint(450, 600), Qt::ControlModifier));
    EXPECT_EQ(a->GetSeat(), nullptr);
    EXPECT_EQ(e->GetSeat(), nullptr);
}

TEST_F(ViewDrop, SeveralGuestsAreSeatedAtTheTableByTheAutomaticSeater) {
    auto drag = TGuestDragObject::CreateEmpty();
    QList<TQV_Guest*> guests;
    for (const char* n : {"Anna", "Ben", "Clara"}) {
        guests.append(AddGuest(QString::fromLatin1(n)));
        drag->AddGuest(guests.last());
    }
    // Beside the tables nothing happens.
    EXPECT_EQ(Over(View, *drag, QPoint(450, 600)), Qt::IgnoreAction);
    EXPECT_TRUE(OverAndDrop(View, *drag, TableMiddle(T1)));
    for (TQV_Guest* g : guests) {
        ASSERT_NE(g->GetSeat(), nullptr) << g->GuestName().toStdString();
        EXPECT_EQ(g->GetSeat()->ETable(), T1);
    }
    // On a seat of the other table: the first guest takes that seat, the others that table.
    TQV_Seat* target = T2->GetSeat(4);
    EXPECT_TRUE(OverAndDrop(View, *drag, Centre(target)));
    EXPECT_EQ(guests[0]->GetSeat(), target);
    for (TQV_Guest* g : guests)
        EXPECT_EQ(g->GetSeat()->ETable(), T2);
}

TEST_F(ViewDrop, ARoleGivesATableOrASeatItsSeatRole) {
    TQV_Role* role = Services.Roles.RoleList()->FindRoleByID(10);
    TRoleDragObject drag(role);
    EXPECT_EQ(Over(View, drag, QPoint(450, 600)), Qt::IgnoreAction);
    // Over the table nothing is highlighted, but the drop is taken.
    EXPECT_EQ(Over(View, drag, TableMiddle(T1)), Qt::CopyAction);
    for (TQV_Seat* s : T1->Seats())
        EXPECT_FALSE(s->Highlighted());
    EXPECT_TRUE(Drop(View, drag, TableMiddle(T1)));
    for (TQV_Seat* s : T1->Seats()) {
        EXPECT_EQ(s->ESeatRole(), 10);
        EXPECT_FALSE(s->Highlighted());
    }
    // In the designer too, on a single seat.
    Host.Mode = vmRoomDesigner;
    EXPECT_TRUE(OverAndDrop(View, drag, Centre(T2->GetSeat(1))));
    EXPECT_EQ(T2->GetSeat(1)->ESeatRole(), 10);
    EXPECT_EQ(T2->GetSeat(0)->ESeatRole(), -1);
    // A drag of two roles does nothing.
    auto two = TRoleDragObject::CreateEmpty();
    two->AddRole(Services.Roles.RoleList()->FindRoleByID(0));
    two->AddRole(role);
    EXPECT_FALSE(OverAndDrop(View, *two, Centre(T2->GetSeat(2))));
    EXPECT_EQ(T2->GetSeat(2)->ESeatRole(), -1);
}

// The drag carries GUIDs and ids: what was deleted meanwhile is not touched (ASan watches).
TEST_F(ViewDrop, ADropWhoseGuestRoleOrObjectWasDeletedDoesNothing) {
    TQV_Guest* a = AddGuest(QStringLiteral("Anna"));
    TGuestDragObject guestDrag(a);
    Event.GuestList()->RemoveGuest(a).reset();
    EXPECT_EQ(Over(View, guestDrag, Centre(T1->GetSeat(0))), Qt::IgnoreAction);
    EXPECT_FALSE(Drop(View, guestDrag, Centre(T1->GetSeat(0))));
    EXPECT_FALSE(T1->GetSeat(0)->IsOccupied());

    TRoleDragObject roleDrag(Services.Roles.RoleList()->FindRoleByID(10));
    Services.Roles.RoleList()->RemoveRole(Services.Roles.RoleList()->FindRoleByID(10));
    EXPECT_FALSE(OverAndDrop(View, roleDrag, Centre(T1->GetSeat(0))));
    EXPECT_EQ(T1->GetSeat(0)->ESeatRole(), -1);

    Host.Mode = vmRoomDesigner;
    TGroupDragObject objDrag(T2, dsRoomEditor);
    Room->RemoveChild(T2).reset();
    T2 = nullptr;
    EXPECT_EQ(Over(View, objDrag, QPoint(700, 500)), Qt::IgnoreAction);
    EXPECT_FALSE(Drop(View, objDrag, QPoint(700, 500)));
    EXPECT_EQ(Room->ChildCount(), 1);
}

// A seated guest picked up in the view starts a guest drag at 5 pixels; dropped on another
// seat of the view the guest moves there.
TEST_F(ViewDrop, ASeatedGuestDraggedOutOfItsSeat) {
    TQV_Guest* a = AddGuest(QStringLiteral("Anna"));
    TQV_Seat* from = T1->GetSeat(0);
    TQV_Seat* to = T2->GetSeat(1);
    from->setGuestInternal(a);
    int runs = 0;
    View->SetDragRunner([&](TQV_ViewControl* source, std::unique_ptr<TPlanDragData> data) {
        ++runs;
        EXPECT_EQ(source, View);
        auto* guests = dynamic_cast<TGuestDragObject*>(data.get());
        EXPECT_NE(guests, nullptr);
        if (!guests) return Qt::IgnoreAction;
        EXPECT_EQ(guests->data(QString::fromLatin1(kGuestMimeType)),
                  a->EGUID().toByteArray(QUuid::WithoutBraces) + '\n');
        EXPECT_EQ(guests->OffsetX(), from->GetTopLeft().X);
        return OverAndDrop(View, *guests, Centre(to)) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    const QPoint p = Centre(from);
    QTest::mousePress(View, Qt::LeftButton, {}, p);
    MoveTo(p + QPoint(2, 2));
    EXPECT_EQ(runs, 0);
    MoveTo(p + QPoint(5, 0));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(a->GetSeat(), to);
    EXPECT_EQ(View->CurrentOp(), opNone);
}

class ViewDropRooms : public ViewDrop {
protected:
    void SetUp() override {
        ViewDrop::SetUp();
        Host.Mode = vmRoomDesigner;
        MakeSecondView();
        Guest = AddGuest(QStringLiteral("Anna"));
        T1->GetSeat(1)->setGuestInternal(Guest);
        T1->MetaDataForWrite().SetField(QStringLiteral("SPONSOR"), QStringLiteral("Bakery"));
        Start = T1->GetTopLeft();
    }
    // Picks the table up in the first view, moves it inside the view and then out of it: the
    // drag continues in runner.
    void DragTableOut(TQV_ViewControl::TDragRunner runner) {
        View->SetDragRunner(std::move(runner));
        const QPoint p = TableMiddle(T1);
        QTest::mousePress(View, Qt::LeftButton, {}, p);
        MoveTo(p + QPoint(10, 0));
        MoveTo(p + QPoint(30, 0)); // moved live inside the view
        EXPECT_NE(T1->GetTopLeft(), Start);
        MoveTo(QPoint(950, 300)); // beyond the visible part
    }
    TQV_Guest* Guest = nullptr;
    TPoint Start;
};

TEST_F(ViewDropRooms, ATableMovesToAnotherRoomWithGuestsAndMetadataOnlyOnTheDrop) {
    T1->SetSelected(true);
    View->SelectObject(T1, true);
    bool parentKeptWhileOver = false;
    DragTableOut([&](TQV_ViewControl*, std::unique_ptr<TPlanDragData> data) {
        auto* group = dynamic_cast<TGroupDragObject*>(data.get());
        EXPECT_NE(group, nullptr);
        if (!group) return Qt::IgnoreAction;
        EXPECT_EQ(group->SourceType(), dsRoomEditor);
        EXPECT_EQ(Over(View2, *group, QPoint(300, 300)), Qt::MoveAction);
        EXPECT_EQ(Over(View2, *group, QPoint(320, 310)), Qt::MoveAction);
        parentKeptWhileOver = T1->EParent() == Room.get() && Guest->GetSeat() == T1->GetSeat(1);
        EXPECT_GT(View2->DropPreviewRect().Width, 0);
        SaveReview(View2, QStringLiteral("room_view_drag_table_preview.png"));
        return Drop(View2, *group, QPoint(320, 310)) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    EXPECT_TRUE(parentKeptWhileOver);
    EXPECT_EQ(T1->EParent(), Room2.get());
    EXPECT_EQ(Room->ChildCount(), 1);
    EXPECT_EQ(Guest->GetSeat(), T1->GetSeat(1));
    EXPECT_EQ(GetObjectMetaData(T1, QStringLiteral("SPONSOR")), QStringLiteral("Bakery"));
    EXPECT_EQ(T1->TableIndex(), 0); // the first table of its new room
    EXPECT_TRUE(T1->Selected());
    EXPECT_EQ(View2->Selection(), TQV_OBjectList{T1});
    EXPECT_TRUE(View->Selection().isEmpty());
    EXPECT_TRUE(Room2->ERoomModified());
    EXPECT_EQ(View2->DropPreviewRect().Width, 0);
    const TPoint tl = T1->GetTopLeft();
    EXPECT_LE(std::abs(tl.X - (320 - (TableMiddle(T1).x() - tl.X))), 10); // grab point kept
}

// Taken out of the view and brought back, the table follows the mouse again and ends selected
// where it is dropped.
TEST_F(ViewDropRooms, BackInItsOwnViewTheTableFollowsTheMouse) {
    const QPoint grab = TableMiddle(T1) - QPoint(Start.X, Start.Y);
    DragTableOut([&](TQV_ViewControl*, std::unique_ptr<TPlanDragData> data) {
        EXPECT_EQ(Over(View, *data, QPoint(400, 500)), Qt::MoveAction);
        const TPoint over = T1->GetTopLeft();
        EXPECT_LE(std::abs(over.X - (400 - grab.x())), 10);
        EXPECT_LE(std::abs(over.Y - (500 - grab.y())), 10);
        EXPECT_EQ(View->DropPreviewRect().Width, 0); // the table itself shows where it goes
        return Drop(View, *data, QPoint(420, 520)) ? Qt::MoveAction : Qt::IgnoreAction;
    });
    EXPECT_EQ(T1->EParent(), Room.get());
    EXPECT_LE(std::abs(T1->GetTopLeft().X - (420 - grab.x())), 10);
    EXPECT_EQ(View->Selection(), TQV_OBjectList{T1});
    EXPECT_EQ(Guest->GetSeat(), T1->GetSeat(1));
    EXPECT_TRUE(Room->ERoomModified());
}

TEST_F(ViewDropRooms, ACancelledDragLeavesBothRoomsAsTheyWere) {
    DragTableOut([&](TQV_ViewControl*, std::unique_ptr<TPlanDragData> data) {
        Over(View2, *data, QPoint(300, 300));
        QDragLeaveEvent leave;
        QApplication::sendEvent(View2, &leave);
        return Qt::IgnoreAction;
    });
    EXPECT_EQ(T1->EParent(), Room.get());
    EXPECT_EQ(T1->GetTopLeft(), Start);
    EXPECT_EQ(Guest->GetSeat(), T1->GetSeat(1));
    EXPECT_EQ(Room2->ChildCount(), 0);
    EXPECT_EQ(View2->DropPreviewRect().Width, 0);
    EXPECT_EQ(View->CurrentOp(), opNone);
}

TEST_F(ViewDropRooms, LibraryItemsAreCopiedOtherSourcesAndGuestModeRefused) {
    std::unique_ptr<TQV_Table> item = F().CreateRectTable(2, 3, 2, 3, 2, 3, kStyle, 0, 0, false);
    item->MetaDataForWrite().SetField(QStringLiteral("SPONSOR"), QStringLiteral("Library"));
    TGroupDragObject library(item.get(), dsTableLibrary);
    const qint32 before = Room->ChildCount();
    EXPECT_TRUE(OverAndDrop(View, library, QPoint(420, 500)));
    ASSERT_EQ(Room->ChildCount(), before + 1);
    auto* copy = dynamic_cast<TQV_Table*>(Room->GetChild(before));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, item.get());
    EXPECT_EQ(item->EParent(), nullptr);
    EXPECT_EQ(copy->TableIndex(), 2); // two tables before it
    EXPECT_EQ(GetObjectMetaData(copy, QStringLiteral("SPONSOR")), QString());
    EXPECT_EQ(View->Selection(), TQV_OBjectList{copy});

    for (TDragSourceType src : {dsSegmentLibrary, dsTableEditor}) {
        TGroupDragObject other(item.get(), src);
        EXPECT_EQ(Over(View, other, QPoint(420, 500)), Qt::IgnoreAction);
        EXPECT_FALSE(Drop(View, other, QPoint(420, 500)));
    }
    Host.Mode = vmGuestMode;
    EXPECT_EQ(Over(View, library, QPoint(420, 500)), Qt::IgnoreAction);
    EXPECT_FALSE(Drop(View, library, QPoint(420, 500)));
    EXPECT_EQ(Room->ChildCount(), before + 1);
}

// A room object or a table of the table library, taken by the room views only, drags under the
// size-all cursor wherever it is taken (the platform has no picture of that cursor); a template
// of the segment library, taken by the table designer, keeps the platform's drag cursor.
TEST_F(ViewDropRooms, RoomObjectsAndLibraryTablesDragUnderTheSizeAllCursor) {
    SetPlanDragCursorPicture(Qt::SizeAllCursor, QPixmap::fromImage(SolidImage(16, 16, 0xFF00A000)));
    std::unique_ptr<TQV_Table> item = F().CreateRectTable(2, 3, 2, 3, 2, 3, kStyle, 0, 0, false);
    const struct {
        TDragSourceType Source;
        TQV_Object* Object;
        bool SizeAll;
    } cases[] = {{dsTableLibrary, item.get(), true}, {dsRoomEditor, T1, true}, {dsSegmentLibrary, item.get(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.Source));
        QDrag* drag = MakePlanDrag(View, std::make_unique<TGroupDragObject>(c.Object, c.Source));
        const Qt::DropAction taken = Over(View2, *drag->mimeData(), QPoint(420, 500));
        EXPECT_EQ(taken != Qt::IgnoreAction, c.SizeAll);
        for (const Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction}) {
            const QPixmap cursor = drag->dragCursor(action);
            EXPECT_EQ(!cursor.isNull(), c.SizeAll);
            if (c.SizeAll && !cursor.isNull()) {
                EXPECT_EQ(cursor.toImage().pixel(8, 8), 0xFF00A000u);
            }
        }
        QDragLeaveEvent leave;
        QApplication::sendEvent(View2, &leave);
        delete drag;
    }
    SetPlanDragCursorPicture(Qt::SizeAllCursor, QPixmap());
}

// Over a seat that takes nobody the seat is not marked as accepting and the refusing cursor
// shows, for one guest and for several.
TEST_F(ViewDrop, ABlockedOrHiddenSeatIsNotMarkedAsAccepting) {
    auto several = TGuestDragObject::CreateEmpty();
    several->AddGuest(AddGuest(QStringLiteral("Anna")));
    several->AddGuest(AddGuest(QStringLiteral("Ben")));
    TGuestDragObject one(AddGuest(QStringLiteral("Clara")));
    for (const TSeatFlag flag : {sfBlocked, sfHidden}) {
        TQV_Seat* s = T2->GetSeat(2);
        TSeatSettings st = s->Settings();
        st.Flags = TSeatFlagSet{flag};
        s->SetSettings(st);
        for (const QMimeData* drag : {static_cast<const QMimeData*>(&one), static_cast<const QMimeData*>(several.get())}) {
            SCOPED_TRACE(flag == sfBlocked ? "blocked" : "hidden");
            EXPECT_EQ(Over(View, *drag, Centre(s)), Qt::IgnoreAction);
            EXPECT_FALSE(s->Highlighted());
            // A free seat beside it is marked.
            EXPECT_NE(Over(View, *drag, Centre(T2->GetSeat(3))), Qt::IgnoreAction);
            EXPECT_TRUE(T2->GetSeat(3)->Highlighted());
        }
    }
}

} // namespace
} // namespace qv::test
