/*
 * Resizes tables and dance floors and checks the resulting parameters, outer rectangle, seats,
 * guests and seat settings. A resize goes through the factory with a wanted width and height, or
 * through an edge handle with a drag distance. It returns false and leaves the object as it was
 * when the change is less than a whole cell or the shape or its parameters rule it out. A table
 * resize that succeeds builds new seats, and the first one in a drag records the guests by seat
 * index in the global PendingResizeGuests. Later steps keep that record until FinishTableResize
 * seats the guests again and clears it.
 */
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/ticketing.h"
#include "factory_fixture.h"
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/object_group.h"
#include "plan/table_params.h"
#include "plan_fakes.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>

using namespace qv;
using namespace qv::test;

namespace {


// A table placed in a room, as the room view resizes it.
template <class T> T* Place(FakeRoot& room, std::unique_ptr<T> obj, qint32 x, qint32 y) {
    obj->MoveAbsolute(x, y);
    // The plain pointer is taken before release(), which leaves obj empty. From then on the object
    // is handed to the room, so callers use the pointer while the room lives and do not delete it.
    T* raw = obj.get();
    room.AddChild(obj.release());
    return raw;
}

using TableResizeTest = FactoryTest;

// The table is 2 cells high and 3 wide, with 1 seat left, 3 on top, none right and 2 below. A cell
// measures 60 and the outer rectangle has 120 more in each direction, so it starts at 3 * 60 + 120
// = 300 by 2 * 60 + 120 = 240.
TEST_F(TableResizeTest, WholeCellsAddCellsAndSeats) {
    FakeRoot room({0, 0, 2000, 2000});
    TQV_Table* t = Place(room, F().CreateRectTable(2, 3, 1, 3, 0, 2, kStyle, 0, 0, false), 100, 50);
    const QUuid guid = t->EGUID();
    // A gain of 59 is one short of a cell, so it is refused rather than rounded up.
    EXPECT_FALSE(F().ResizeTable(t, 300 + 59, 240));
    EXPECT_EQ(t->CreationParams().length_h, 3);
    EXPECT_EQ(PendingResizeGuests, nullptr); // nothing recorded for a refused resize

    // The extra 60 makes one more column: top seats go from 3 to 4 and bottom seats from 2 to 3.
    // The height is unchanged, so the left side keeps its single seat.
    ASSERT_TRUE(F().ResizeTable(t, 360, 240));
    const TTableParams& p = t->CreationParams();
    EXPECT_EQ(p.length_h, 4);
    EXPECT_EQ(p.length_v, 2);
    EXPECT_EQ(p.seats_t, 4);
    EXPECT_EQ(p.seats_b, 3);
    EXPECT_EQ(p.seats_l, 1);
    EXPECT_EQ(p.seats_r, 0); // a side without seats stays without
    EXPECT_EQ(t->ERect(), (TGPRect{100, 50, 360, 240}));
    // The table is rebuilt in place: the pointer and the GUID stay the same while its cells and
    // seats are replaced.
    EXPECT_EQ(t->EGUID(), guid);
    EXPECT_EQ(t->GetSeatCount(), 4 + 3 + 1);
    // The children are exactly the seats, 4 + 3 + 1 = 8, so no seat of the old layout is left
    // hanging on the table.
    EXPECT_EQ(t->GetChildCount(), t->GetSeatCount());
    for (qint32 i = 0; i < t->GetSeatCount(); ++i) {
        EXPECT_EQ(t->GetSeat(i)->EParent(), t);
        EXPECT_EQ(t->GetSeat(i)->ETable(), t);
        // Seat indexes count from 0, but the numbers shown to the user count from 1.
        EXPECT_EQ(t->GetSeat(i)->SeatID(), QString::number(i + 1));
    }
    // The label rectangle is relative to the table, not to the room: x is 50 although the table
    // stands at 100. It keeps 50 free on each side, 360 - 100 = 260 and 240 - 100 = 140.
    EXPECT_EQ(t->ELabelRect(), (TGPRect{50, 50, 260, 140}));
    EXPECT_GT(room.ViewNotifications, 0);

    // Shrinking below one cell builds the smallest table.
    ASSERT_TRUE(F().ResizeTable(t, 0, 0));
    // A size of 0 by 0 is raised to one cell each way instead of being refused. Three columns go,
    // so the top row falls from 4 seats to 1, and the rectangle becomes 60 + 120 = 180 square.
    EXPECT_EQ(t->CreationParams().length_h, 1);
    EXPECT_EQ(t->CreationParams().length_v, 1);
    EXPECT_EQ(t->CreationParams().seats_t, 1);
    EXPECT_EQ(t->ERect(), (TGPRect{100, 50, 180, 180}));
}

// After one quarter turn the width on screen runs along length_v. Adding 120 therefore takes
// length_v from 1 to 3 and leaves length_h at 2, and the turn itself is kept.
TEST_F(TableResizeTest, ATurnedTableReadsItsWidthAsItsLength) {
    const auto t = F().CreateRectTable(1, 2, 1, 2, 1, 2, kStyle, 1, 0, false);
    const TGPRect before = t->ERect();
    ASSERT_TRUE(F().ResizeTable(t.get(), before.Width + 120, before.Height));
    EXPECT_EQ(t->CreationParams().length_v, 3);
    EXPECT_EQ(t->CreationParams().length_h, 2);
    EXPECT_EQ(t->CreationParams().rotate, 1);
    EXPECT_EQ(t->EWidth(), before.Width + 120);
    EXPECT_EQ(t->EHeight(), before.Height);
}

// Each case names, by pointer to member, the one parameter that has to reach a given value,
// because the shapes keep their counts in different fields. Shape, style, widths and bBool2 must
// come through the rebuild unchanged.
TEST_F(TableResizeTest, EveryResizableShapeRebuildsItsOwnKind) {
    struct TCase {
        const char* name;
        std::unique_ptr<TQV_Table> table;
        qint32 dw, dh;
        qint32 TTableParams::*field;
        qint32 want;
    };
    // The steps differ by shape: the seminar tables grow by desks of 140, not by cells of 60.
    TCase cases[] = {
        {"L", F().CreateLTable(4, 4, 1, 2, kStyle, 0, 0, false), 60, 0, &TTableParams::seats_h, 5},
        {"U", F().CreateUTable(4, 6, 4, 1, kStyle, false, true, 0, 0, false), 0, -300,
         &TTableParams::seats_v, 4},
        {"seat row", F().CreateSeatRow(3, 2, 10, 20, kStyle, 0, 0, false), 60, 0,
         &TTableParams::length_h, 4},
        {"beer tent", F().CreateBeerTentTable(3, 3, 0, kStyle, 0, 0, false), 130, 0,
         &TTableParams::seats_t, 5},
        {"seminar row",
         F().CreateSeminarTable(2, 0, 2, 0, 1, 0, QStringLiteral("seminar"), 0, 0, false), 140, 70,
         &TTableParams::length_h, 3},
        {"seminar column",
         F().CreateSeminarTable(0, 2, 0, 1, 0, 0, QStringLiteral("seminar"), 0, 0, false), 0, 140,
         &TTableParams::length_v, 3},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TTableShape shape = c.table->ETableShape();
        // This has to be a copy, since the resize rewrites the parameters inside the table and a
        // reference would compare them with themselves.
        const TTableParams before = c.table->CreationParams();
        ASSERT_TRUE(
            F().ResizeTable(c.table.get(), c.table->EWidth() + c.dw, c.table->EHeight() + c.dh));
        EXPECT_EQ(c.table->ETableShape(), shape);
        EXPECT_EQ(c.table->CreationParams().*c.field, c.want);
        EXPECT_EQ(c.table->CreationParams().TableImg(), before.TableImg());
        EXPECT_EQ(c.table->CreationParams().b_width, before.b_width);
        EXPECT_EQ(c.table->CreationParams().r_width, before.r_width);
        EXPECT_EQ(c.table->CreationParams().bBool2, before.bBool2);
        // These resizes are not closed with FinishTableResize. Dropping the record by hand keeps
        // one table's guest list from being taken as the start of the next table's drag.
        PendingResizeGuests.reset();
    }
}

TEST_F(TableResizeTest, RoundCustomAndTooSmallDragsAreRefused) {
    const auto round = F().CreateRoundTable(6, 0, kStyle, false);
    const qint32 segs = round->SegmentCount();
    // A round table refuses even a large drag, both through the factory and through its handle,
    // and keeps its segments.
    EXPECT_FALSE(F().ResizeTable(round.get(), round->EWidth() + 600, round->EHeight() + 600));
    EXPECT_EQ(round->SegmentCount(), segs);
    EXPECT_FALSE(round->RightResize(600, 0));

    // The custom table is made from a drawn design, here a single filled rectangle of 120 by 60,
    // which gives the width of 120 expected after the refusal.
    TQV_TEGroup design(nullptr, {0, 0, 400, 400});
    TQV_SegmentObject::CreateShape(&design, sdtFillRect, 0, 0, 120, 60, 0xFF000000u, 0xFFFFFFFFu,
                                   1);
    const auto custom = F().CreateCustomTable(&design);
    ASSERT_NE(custom, nullptr);
    EXPECT_FALSE(F().ResizeTable(custom.get(), 600, 600));
    EXPECT_EQ(custom->EWidth(), 120);
    EXPECT_EQ(PendingResizeGuests, nullptr);

    // Seminar rows count whole desks sideways.
    const auto seminar =
        F().CreateSeminarTable(2, 0, 1, 0, 1, 0, QStringLiteral("seminar"), 0, 0, false);
    // Both distances are one short of a step: the seminar row above gained a desk with 140
    // sideways and 70 in depth, so 139 and 69 change nothing.
    EXPECT_FALSE(F().ResizeTable(seminar.get(), seminar->EWidth() + 139, seminar->EHeight() + 69));
}

// The table starts 2 * 60 + 120 = 240 wide and 60 + 120 = 180 high at (200, 100). The left and top
// handles have to move the origin as well as change the size, while the right and bottom handles
// leave the origin alone.
TEST_F(TableResizeTest, HandlesKeepTheOppositeEdge) {
    FakeRoot room({0, 0, 2000, 2000});
    TQV_Table* t =
        Place(room, F().CreateRectTable(1, 2, 0, 2, 0, 2, kStyle, 0, 0, false), 200, 100);
    // Dragging the left edge 60 to the left: wider by a cell, the right edge stays at 440.
    ASSERT_TRUE(t->LeftResize(-60, 0));
    EXPECT_EQ(t->ERect(), (TGPRect{140, 100, 300, 180}));
    // A negative distance on the top handle makes the table higher: y goes from 100 to 40 and the
    // height from 180 to 240, so the bottom edge stays at 280.
    ASSERT_TRUE(t->TopResize(0, -60));
    EXPECT_EQ(t->ERect(), (TGPRect{140, 40, 300, 240}));
    ASSERT_TRUE(t->RightResize(60, 0));
    EXPECT_EQ(t->ERect(), (TGPRect{140, 40, 360, 240}));
    ASSERT_TRUE(t->BottomResize(0, 60));
    EXPECT_EQ(t->ERect(), (TGPRect{140, 40, 360, 300}));
    // Half a cell is refused and the rectangle does not move.
    EXPECT_FALSE(t->RightResize(30, 0));
    // The left edge may not leave the room.
    EXPECT_FALSE(t->LeftResize(-140, 0));
    EXPECT_EQ(t->ERect(), (TGPRect{140, 40, 360, 300}));
}

// The left edge goes 120 to the left while the centre's X rises by 120. Added to the left edge,
// the centre thus stays at the same point in the room, and a turned table does not shift under the
// drag.
TEST_F(TableResizeTest, LeftHandleMovesTheRotationCentreByTheGrowth) {
    const auto t = F().CreateRectTable(1, 2, 0, 0, 0, 0, kStyle, 0, 0, false);
    t->MoveAbsolute(300, 300);
    const float before = t->ERotCenter().X;
    ASSERT_TRUE(t->LeftResize(-120, 0));
    EXPECT_FLOAT_EQ(t->ERotCenter().X, before + 120);
}

// The last argument of CreateRectTable asks for round seats. They show up as ts_TSc cells where
// square seats give ts_TS, one per column here, so the rebuild has to pick the cell kind again
// from the table's own setting.
TEST_F(TableResizeTest, RoundSeatsStayRoundThroughResizesAndCopies) {
    FakeRoot room({0, 0, 2000, 2000});
    TQV_Table* t = Place(room, F().CreateRectTable(1, 2, 0, 2, 0, 2, kStyle, 0, 0, true), 10, 10);
    ASSERT_TRUE(F().ResizeTable(t, t->EWidth() + 60, t->EHeight()));
    EXPECT_TRUE(t->ECircSeats());
    EXPECT_EQ(CellsOf(*t, ts_TSc).size(), 3u);
    EXPECT_TRUE(CellsOf(*t, ts_TS).empty());
    for (const TQV_Seat* s : t->Seats())
        EXPECT_TRUE(s->CircSeat());

    // CreateCopy adds the new table to the room it is given, so the pointer is not deleted here.
    auto* copy = dynamic_cast<TQV_Table*>(t->CreateCopy(&room, false, false));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->ECircSeats());
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    copy->WriteXMLAttributes(buf);
    EXPECT_TRUE(buf.data().contains("round-seats=\"1\"")) << buf.data().constData();
    // ...and a copy resized later still has round seats.
    ASSERT_TRUE(F().ResizeTable(copy, copy->EWidth() + 60, copy->EHeight()));
    EXPECT_EQ(CellsOf(*copy, ts_TSc).size(), 4u);

    // Square seats stay square.
    TQV_Table* square =
        Place(room, F().CreateRectTable(1, 2, 0, 2, 0, 2, kStyle, 0, 0, false), 600, 10);
    ASSERT_TRUE(F().ResizeTable(square, square->EWidth() + 60, square->EHeight()));
    EXPECT_TRUE(CellsOf(*square, ts_TSc).empty());
    EXPECT_FALSE(square->CreateCopy(&room, false, false) == nullptr);
    // The copy made on the line before is now the room's last child, which is how it is found
    // again without keeping the returned pointer.
    EXPECT_FALSE(dynamic_cast<TQV_Table*>(room.GetLastChild())->ECircSeats());
}

// Six seats have indexes 0 to 5, with guests on 1, 3 and 5. The gaps show that the record keeps
// empty seats as null entries, so that a guest's place in the list is his seat index.
TEST_F(TableResizeTest, GuestsSitAgainOnTheirSeatIndexAfterTheDrag) {
    EventScope ev;
    FakeRoot room({0, 0, 2000, 2000});
    TQV_Table* t = Place(room, F().CreateRectTable(1, 3, 0, 3, 0, 3, kStyle, 0, 0, false), 10, 10);
    TQV_Guest* anna = ev.AddGuest(QStringLiteral("Anna"));
    TQV_Guest* ben = ev.AddGuest(QStringLiteral("Ben"));
    TQV_Guest* cleo = ev.AddGuest(QStringLiteral("Cleo"));
    t->GetSeat(1)->setGuestInternal(anna);
    t->GetSeat(3)->setGuestInternal(ben);
    t->GetSeat(5)->setGuestInternal(cleo);

    // A drag: several rebuilds; the first records the guests as they sat before.
    ASSERT_TRUE(t->RightResize(60, 0));
    ASSERT_NE(PendingResizeGuests, nullptr);
    EXPECT_EQ(*PendingResizeGuests,
              (QList<TQV_Guest*>{nullptr, anna, nullptr, ben, nullptr, cleo}));
    // Between the first step of a drag and its end the guests sit nowhere; the pending record is
    // what still ties them to their seats.
    EXPECT_EQ(t->GetSeatedGuestCount(), 0); // the old seats are gone
    // The guest's own link is cleared too, otherwise it would point to a seat that no longer
    // exists.
    EXPECT_EQ(anna->GetSeat(), nullptr);
    ASSERT_TRUE(t->RightResize(60, 0));
    // After the first step the table already had 8 seats. A size still at 6 shows that the second
    // step did not overwrite the record with the new, empty seats.
    EXPECT_EQ(PendingResizeGuests->size(), 6);

    // Ends the drag: guests return to their recorded indexes on the table as it now stands, and
    // both pending lists are emptied so that the next drag starts a new record.
    FinishTableResize(*t);
    EXPECT_EQ(PendingResizeGuests, nullptr);
    EXPECT_TRUE(PendingResizeSeats.empty());
    EXPECT_EQ(t->GetSeat(1)->GetGuest(), anna);
    EXPECT_EQ(t->GetSeat(3)->GetGuest(), ben);
    EXPECT_EQ(t->GetSeat(5)->GetGuest(), cleo);
    EXPECT_EQ(t->GetSeatedGuestCount(), 3);
    FinishTableResize(*t); // nothing pending: nothing happens
    EXPECT_EQ(t->GetSeatedGuestCount(), 3);
}

// What the user set on the seats, and a guest whose ticket was printed, survive a resize: each
// new seat takes the settings of the old seat of its index, and the guests sit again without
// the checks of a move by hand. A smaller table seats the guests of its lost indexes on its free
// usable seats as long as there are any.
TEST_F(TableResizeTest, SeatSettingsAndPrintedTicketGuestsSurviveAResize) {
    EventScope ev;
    FakeRoot room({0, 0, 2000, 2000});
    // Three seats on top, three below: indexes 0..2 on top, 3..5 below.
    TQV_Table* t = Place(room, F().CreateRectTable(1, 3, 0, 3, 0, 3, kStyle, 0, 0, false), 40, 40);
    const char* names[] = {"Anna", "Ben", "Cleo"};
    TQV_Guest* g[3];
    for (int i = 0; i < 3; ++i)
        g[i] = ev.AddGuest(QLatin1String(names[i]));
    t->GetSeat(0)->setGuestInternal(g[0]);
    t->GetSeat(2)->setGuestInternal(g[1]);
    t->GetSeat(4)->setGuestInternal(g[2]);
    ev.Event.Ticketing()->TicketPrinted(g[1]);
    // Makes sure the guest really fails the ticket check. Without this the test could pass
    // although the resize applied the check when seating him again.
    ASSERT_FALSE(g[1]->CheckTicket());

    TSeatSettings catB;
    catB.SeatAuth = sa_userB;
    catB.Flags = TSeatFlagSet{sfExplicitNumber};
    catB.ExplicitID = QStringLiteral("B1");
    TSeatSettings blocked;
    blocked.Flags = TSeatFlagSet{sfBlocked};
    blocked.SeatRole = 7;
    blocked.SeatRoleImageIndex = 2;
    TSeatSettings first;
    first.Flags = TSeatFlagSet{sfFirst};
    TSeatSettings hidden;
    hidden.Flags = TSeatFlagSet{sfHidden, sfSkipped};
    t->GetSeat(1)->SetSettings(catB);
    t->GetSeat(3)->SetSettings(blocked);
    t->GetSeat(0)->SetSettings(first);
    t->GetSeat(5)->SetSettings(hidden);

    // Compares field by field, so that a failure names the setting that was lost.
    const auto expectSettings = [](const TQV_Seat* seat, const TSeatSettings& want) {
        const TSeatSettings got = seat->Settings();
        EXPECT_EQ(got.SeatAuth, want.SeatAuth);
        EXPECT_EQ(got.Flags, want.Flags);
        EXPECT_EQ(got.ExplicitID, want.ExplicitID);
        EXPECT_EQ(got.SeatRole, want.SeatRole);
        EXPECT_EQ(got.SeatRoleImageIndex, want.SeatRoleImageIndex);
    };

    // Three panels of 400 side by side. Ten seats are the most that get listed, and the last line
    // then stands at 280 + 16 * 9 = 424, inside the height of 470.
    QImage sheet(1200, 470, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    const auto drawPanel = [&](int panel, const char* caption) {
        QPainter p(&sheet);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(panel * 400, 0);
        p.drawText(QPointF(10, 20), QLatin1String(caption));
        // Below the table: each seat index with its guest and settings.
        for (qint32 i = 0; i < t->GetSeatCount(); ++i) {
            const TQV_Seat* seat = t->GetSeat(i);
            QString line = QStringLiteral("index %1: ").arg(i);
            if (const TQV_Guest* guest = seat->GetGuest())
                line += guest->GetGuestNameFirst() +
                        (guest->CheckTicket() ? QString() : QStringLiteral(" (ticket printed)"));
            else
                line += QStringLiteral("free");
            if (seat->ESeatAuth() == sa_userB) line += QStringLiteral(", category B");
            if (seat->IsBlocked()) line += QStringLiteral(", blocked");
            if (seat->IsHidden()) line += QStringLiteral(", hidden");
            if (seat->SeatFlags().Contains(sfFirst)) line += QStringLiteral(", first seat");
            if (!seat->ExplicitID().isEmpty())
                line += QStringLiteral(", number ") + seat->ExplicitID();
            p.drawText(QPointF(10, 280 + 16 * i), line);
        }
        // The table's left edge moves with a left-handle drag; each panel shows it at one place.
        p.translate(40 - t->ERect().X, 60 - t->ERect().Y);
        const TViewOptions vo{voSeatNumbers, voGuestLabelsFull, voTableLabels};
        t->DrawGPObject(p, 0, 0, vo, dsScreenRender, nullptr);
        DrawGuestLabelsAndLinks(t, p, t->ERect().X, t->ERect().Y, vo);
    };
    drawPanel(0, "before");

    // Grow by two cells in one drag: every guest keeps his index, every seat its settings.
    ASSERT_TRUE(t->RightResize(60, 0));
    ASSERT_TRUE(t->RightResize(60, 0));
    // Finishing here matters for the next part: it closes this drag, so the following LeftResize
    // records the ten-seat table as its starting state.
    FinishTableResize(*t);
    ASSERT_EQ(t->GetSeatCount(), 10);
    EXPECT_EQ(t->GetSeat(0)->GetGuest(), g[0]);
    EXPECT_EQ(t->GetSeat(2)->GetGuest(), g[1]); // printed ticket: still seated
    EXPECT_EQ(t->GetSeat(4)->GetGuest(), g[2]);
    expectSettings(t->GetSeat(0), first);
    expectSettings(t->GetSeat(1), catB);
    expectSettings(t->GetSeat(3), blocked);
    expectSettings(t->GetSeat(5), hidden);
    // The table had six seats before, so index 6 has no old seat to take settings from and keeps
    // the defaults.
    expectSettings(t->GetSeat(6), TSeatSettings{});
    drawPanel(1, "two cells wider");

    // One drag shrinks the table to one cell and grows it back to two: four seats. Cleo's
    // index 4 is gone; she takes the free seat 1 (category B); seat 3 stays empty, being
    // blocked.
    ASSERT_TRUE(t->LeftResize(120, 0));
    // A positive distance on the left handle shrinks the table. Two steps of 120 take it from 5
    // columns to 3 and then to 1, which leaves one seat on top and one below.
    ASSERT_TRUE(t->LeftResize(120, 0));
    ASSERT_EQ(t->GetSeatCount(), 2);
    ASSERT_TRUE(t->RightResize(60, 0));
    FinishTableResize(*t);
    ASSERT_EQ(t->GetSeatCount(), 4);
    EXPECT_EQ(t->GetSeat(0)->GetGuest(), g[0]);
    EXPECT_EQ(t->GetSeat(1)->GetGuest(), g[2]);
    EXPECT_EQ(t->GetSeat(2)->GetGuest(), g[1]);
    EXPECT_EQ(t->GetSeat(3)->GetGuest(), nullptr);
    expectSettings(t->GetSeat(1), catB); // the drag's record, not the one-cell table's
    // Index 3 did not exist while the table had two seats, so its blocked flag can come only from
    // the record made at the start of the drag.
    expectSettings(t->GetSeat(3), blocked);
    drawPanel(2, "one drag: one cell, then two");

    // The picture is kept for viewing by eye; the directory is created first because saving does
    // not create it.
    QDir().mkpath(ArtifactDir());
    const QString path = ArtifactDir() + QStringLiteral("/table_resize_guests.png");
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

// A seat copy takes the settings of its seat but the category and the explicit number, which
// only a resize carries over.
TEST_F(TableResizeTest, ASeatCopyTakesTheSettingsButCategoryAndNumber) {
    FakeRoot room({0, 0, 2000, 2000});
    TQV_Table* t = Place(room, F().CreateRectTable(1, 1, 0, 1, 0, 1, kStyle, 0, 0, false), 10, 10);
    TSeatSettings set;
    set.SeatAuth = sa_userC;
    set.SeatRole = 4;
    set.SeatRoleImageIndex = 1;
    set.Flags = TSeatFlagSet{sfFirst, sfExplicitNumber, sfBlocked};
    set.ExplicitID = QStringLiteral("12a");
    t->GetSeat(0)->SetSettings(set);
    // The copy is made onto the same table, and the checks below read the source seat again to
    // show that copying did not alter it.
    auto* copy = dynamic_cast<TQV_Seat*>(t->GetSeat(0)->CreateCopy(t, false, false));
    ASSERT_NE(copy, nullptr);
    const TSeatSettings got = copy->Settings();
    EXPECT_EQ(got.SeatAuth, sa_UserDefault);
    EXPECT_EQ(got.SeatRole, 4);
    EXPECT_EQ(got.SeatRoleImageIndex, 1);
    EXPECT_EQ(got.Flags, set.Flags);
    EXPECT_EQ(got.ExplicitID, QString());
    EXPECT_EQ(t->GetSeat(0)->Settings().SeatAuth, sa_userC);
    EXPECT_EQ(t->GetSeat(0)->Settings().ExplicitID, QStringLiteral("12a"));
}

// A floor has tiles of 60 and no rim for seats, so 3 by 2 tiles measure 180 by 120. With no seats
// there are no guests to remember, and a successful resize leaves PendingResizeGuests null.
TEST_F(TableResizeTest, DanceFloorsGrowByWholeTiles) {
    FakeRoot room({0, 0, 2000, 2000});
    TQV_Dancefloor* f =
        Place(room, F().CreateDancefloor(3, 2, QStringLiteral("rcdfloor"), 0, 0), 300, 200);
    EXPECT_FALSE(F().ResizeDancefloor(f, 180 + 59, 120));
    ASSERT_TRUE(F().ResizeDancefloor(f, 240, 120));
    EXPECT_EQ(f->SegmentCount(), 8);
    EXPECT_EQ(f->ERect(), (TGPRect{300, 200, 240, 120}));
    EXPECT_EQ(f->CreationParams().length_h, 4);
    EXPECT_EQ(PendingResizeGuests, nullptr);
    // The left edge keeps the right one in place, and may not leave the room; the rotation
    // centre moves with the grown or shrunk side so the floor does not jump on screen.
    const TGPPointF centre = f->ERotCenter();
    ASSERT_TRUE(f->LeftResize(-60, 0));
    EXPECT_EQ(f->ERect(), (TGPRect{240, 200, 300, 120}));
    EXPECT_FLOAT_EQ(f->ERotCenter().X, centre.X + 60);
    // A drag of 200 would take the top edge from 200 to 0, and that is already refused.
    EXPECT_FALSE(f->TopResize(0, -200));
    // Dragging the top edge down by 60 removes one of the two rows. The bottom stays at 320, and 5
    // by 1 tiles remain.
    ASSERT_TRUE(f->TopResize(0, 60));
    EXPECT_EQ(f->ERect(), (TGPRect{240, 260, 300, 60}));
    EXPECT_FLOAT_EQ(f->ERotCenter().Y, centre.Y - 60);
    EXPECT_EQ(f->SegmentCount(), 5);

    const auto turned = F().CreateDancefloor(3, 2, QStringLiteral("rcdfloor"), 1, 0);
    ASSERT_TRUE(F().ResizeDancefloor(turned.get(), turned->EWidth() + 60, turned->EHeight()));
    EXPECT_EQ(turned->CreationParams().length_v, 3);
    // Turned once, the floor shows its 2 tiles of length_v as width, 120, and one more makes 180.
    EXPECT_EQ(turned->EWidth(), 180);
}

// Parameters from a damaged file are not trusted: the resize is refused at once and the object
// stays as it is.
TEST_F(TableResizeTest, HostileStoredParametersRefuseTheResize) {
    FakeRoot room({0, 0, 2000, 2000});
    TQV_Dancefloor* f =
        Place(room, F().CreateDancefloor(4, 4, QStringLiteral("rcdfloor"), 0, 0), 0, 0);
    TQV_Table* u = Place(room, F().CreateUTable(4, 6, 4, 1, kStyle, false, false, 0, 0, false), 0, 0);
    TQV_Table* rect =
        Place(room, F().CreateRectTable(2, 3, 1, 3, 0, 2, kStyle, 0, 0, false), 500, 0);
    const struct {
        const char* what;
        qint32 TTableParams::*field;
        qint32 value;
    } cases[] = {
        {"3000 x 3000 floor", &TTableParams::length_h, 3000},
        {"20000 cells along a side", &TTableParams::length_v, 20000},
        {"negative width", &TTableParams::b_width, -2'000'000'000},
        {"negative count", &TTableParams::seats_h, -5},
        {"huge seat count", &TTableParams::seats_t, 1'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TTableParams pf = f->CreationParams();
        pf.*c.field = c.value;
        // For the floor this case needs both sides large, nine million tiles together; the tables
        // below get the long side alone.
        if (c.field == &TTableParams::length_h) pf.length_v = 3000;
        f->SetCreationParams(pf);
        // Counted after the damaged parameters are set, so the comparison shows what the resize
        // did and not what setting them did.
        const qint32 floorCells = f->SegmentCount();
        EXPECT_FALSE(F().ResizeDancefloor(f, f->EWidth() + 60, f->EHeight()));
        EXPECT_EQ(f->SegmentCount(), floorCells);
        // A refusal does not repair or limit the stored values; they remain exactly as they were
        // set.
        EXPECT_EQ(f->CreationParams(), pf);

        for (TQV_Table* t : {u, rect}) {
            TTableParams pt = t->CreationParams();
            pt.*c.field = c.value;
            t->SetCreationParams(pt);
            const TGPRect r = t->ERect();
            const qint32 seats = t->GetSeatCount();
            EXPECT_FALSE(F().ResizeTable(t, r.Width + 60, r.Height + 60));
            EXPECT_EQ(t->ERect(), r);
            EXPECT_EQ(t->GetSeatCount(), seats);
        }
        // Puts good parameters back before the next case. Otherwise the damage would add up, and a
        // later case could be refused because of an earlier field. The temporary floor lives until
        // the end of the statement, so its parameters are still valid during the call.
        f->SetCreationParams(F().CreateDancefloor(4, 4, QStringLiteral("rcdfloor"), 0, 0)
                                 ->CreationParams());
        u->SetCreationParams(
            F().CreateUTable(4, 6, 4, 1, kStyle, false, false, 0, 0, false)->CreationParams());
        rect->SetCreationParams(
            F().CreateRectTable(2, 3, 1, 3, 0, 2, kStyle, 0, 0, false)->CreationParams());
    }
    // A resize that would pass the bounds is refused as well.
    TQV_Dancefloor* big = Place(room, F().CreateDancefloor(MaxTableSideCount, 40,
                                                           QStringLiteral("rcdfloor"), 0, 0),
                                0, 0);
    // The floor already has the longest side allowed, so one more tile is refused. One tile less
    // is accepted, which shows that the limit itself is still a valid length.
    EXPECT_FALSE(F().ResizeDancefloor(big, big->EWidth() + 60, big->EHeight()));
    EXPECT_EQ(big->CreationParams().length_h, MaxTableSideCount);
    EXPECT_TRUE(F().ResizeDancefloor(big, big->EWidth() - 60, big->EHeight()));
    EXPECT_EQ(PendingResizeGuests, nullptr);
}

} // namespace
