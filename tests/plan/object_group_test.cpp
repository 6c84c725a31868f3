/*
 * Exercises groups of plan objects inside a room: building one from tables, taking it apart,
 * numbering tables and seats across it, scoring, copying, writing and reading XML, hit testing and
 * drawing. Two small classes, a seat and a table, record the numbers a group hands down and answer
 * with preset scores and flags. An object built with a parent joins that parent's children, so
 * construction order decides the child indices and numbers the tests expect. Expected positions
 * are worked out in room coordinates, while a member's rectangle is relative to its group.
 */
#include <gtest/gtest.h>

#include "foundation/errors.h"
#include "plan/object_group.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <cmath>

using namespace qv;

namespace {

// A seat that numbers itself and counts one seat.
class NumSeat : public TQV_Object {
public:
    NumSeat(TQV_Object* parent, const TGPRect& r) : TQV_Object(qvChair, parent, r) {}
    qint32 GetSeatCount() const override { return 1; }
    // The counter is shared by reference: the seat takes the current value and leaves the next one
    // for whichever seat is asked after it.
    void RenumSeats(qint32& sc) override { Num = sc++; }
    bool HasFirstSeat() const override { return First; }
    // Stays -1 until RenumSeats reaches the seat, so a seat that was passed over can't be mistaken
    // for seat 0.
    qint32 Num = -1;
    bool First = false;
};

// A table whose seats continue the number they are given.
class NumTable : public TQV_Object {
public:
    NumTable(TQV_Object* parent, const TGPRect& r, int seats = 2, float score = 0)
        : TQV_Object(qvTable, parent, r), Score(score) {
        // Passing this as parent makes the seats children 0 to seats - 1. Seat() casts without a
        // check, so it relies on a table holding nothing but NumSeat children at the indices asked
        // for.
        for (int i = 0; i < seats; ++i)
            new NumSeat(this, {i * 10, 0, 10, 10});
    }
    bool IsTable() const override { return true; }
    void RenumSeats(qint32& sc) override {
        for (int i = 0; i < GetChildCount(); ++i)
            GetChild(i)->RenumSeats(sc);
    }
    float CalculateScore() override { return Score; }
    NumSeat* Seat(int i) const { return static_cast<NumSeat*>(GetChild(i)); }
    float Score;
};

QPointF Centre(const TQV_Object* o) {
    const TGPPointF c = o->GetCenterPt();
    return {c.X, c.Y};
}

// Adds the object's own angle to those of all its parents, so the result can be compared before
// and after a change of parent. The 720 keeps sums down to -720 from giving a negative remainder:
// -90 becomes 630 and then 270.
double WorldAngle(const TQV_Object* o) {
    double a = 0;
    for (; o; o = o->EParent())
        a += o->RotationAngle();
    return std::fmod(a + 720.0, 360.0);
}

} // namespace

TEST(ObjectGroup, GroupingARotatedTableTakesItsRotatedBounds) {
    TQV_Group room(nullptr, {0, 0, 600, 600});
    auto* table = new NumTable(&room, {100, 100, 100, 40});
    table->SetAngle(90);
    // The quarter turn swaps the sides about the centre (150, 120): 40 wide and 100 high, starting
    // at 150 - 20 = 130 and 120 - 50 = 70.
    const TGPRect bounds = table->CalcBoundingRect();
    EXPECT_EQ(bounds, (TGPRect{130, 70, 40, 100}));
    TQV_ObjectGroup* group = TQV_ObjectGroup::CreateFromList({table}, &room, true);
    EXPECT_EQ(group->ERect(), bounds);
    ASSERT_EQ(group->GetChildCount(), 1);
    // The member keeps its unturned size and its own angle; only its origin becomes relative to
    // the group: 100 - 130 = -30 and 100 - 70 = 30.
    EXPECT_EQ(group->GetChild(0)->ERect(), (TGPRect{-30, 30, 100, 40}));
    EXPECT_EQ(group->GetChild(0)->RotationAngle(), 90);
    // The copy sits where the original did in the room.
    EXPECT_NEAR(Centre(group->GetChild(0)).x(), 150, 1e-3);
    EXPECT_NEAR(Centre(group->GetChild(0)).y(), 120, 1e-3);
    EXPECT_THROW(TQV_ObjectGroup::CreateFromList({}, &room, true), ERangeError);
    EXPECT_EQ(room.GetChildCount(), 2); // the failed call left nothing behind
}

TEST(ObjectGroup, UngroupingARotatedGroupKeepsPositionsAnglesAndStackingPlace) {
    TQV_Group room(nullptr, {0, 0, 1000, 1000});
    auto* before = new TQV_Object(qvShape, &room, {0, 0, 10, 10});
    auto* a = new NumTable(&room, {100, 100, 80, 40});
    a->SetAngle(15);
    auto* b = new NumTable(&room, {300, 180, 61, 33});
    auto* after = new TQV_Object(qvShape, &room, {0, 0, 10, 10});
    TQV_ObjectGroup* group = TQV_ObjectGroup::CreateFromList({a, b}, &room, true);
    // CreateFromList groups copies and leaves the originals in the room. They are removed here so
    // that only the grouped tables remain between the two shapes.
    delete room.RemoveChild(a).release();
    delete room.RemoveChild(b).release();
    // Released but not deleted, because the same group goes straight back in at index 1. It was
    // appended behind the last shape, and the test needs neighbours on both sides to check the
    // stacking place.
    room.RemoveChild(group).release();
    room.InsertChild(1, group); // [before, group, after]
    group->RotateRelative(33);
    const TQV_Object* m0 = group->GetChild(0);
    const TQV_Object* m1 = group->GetChild(1);
    // Taken before Ungroup, while the members still hang under the turned group. The pointers stay
    // usable afterwards because Ungroup moves the members themselves into the room.
    const QPointF c0 = Centre(m0), c1 = Centre(m1);
    const double a0 = WorldAngle(m0), a1 = WorldAngle(m1);

    group->Ungroup();
    EXPECT_EQ(group->GetChildCount(), 0);
    ASSERT_EQ(room.GetChildCount(), 5);
    EXPECT_EQ(room.GetChild(0), before);
    EXPECT_EQ(room.GetChild(1), m0);
    EXPECT_EQ(room.GetChild(2), m1);
    // Ungroup empties the group but leaves it in the room, directly behind its former members.
    EXPECT_EQ(room.GetChild(3), group);
    EXPECT_EQ(room.GetChild(4), after);
    // Positions are whole plan units: each centre moves by at most half a unit per axis.
    EXPECT_NEAR(Centre(m0).x(), c0.x(), 0.51);
    EXPECT_NEAR(Centre(m0).y(), c0.y(), 0.51);
    EXPECT_NEAR(Centre(m1).x(), c1.x(), 0.51);
    EXPECT_NEAR(Centre(m1).y(), c1.y(), 0.51);
    EXPECT_NEAR(WorldAngle(m0), a0, 1e-4);
    EXPECT_NEAR(WorldAngle(m1), a1, 1e-4);
    // The member's own angle of 15 has absorbed the group's turn of 33.
    EXPECT_FLOAT_EQ(m0->RotationAngle(), 48);
}

TEST(ObjectGroup, TableGroupNumberingFollowsFlagAndTableCount) {
    TQV_Group room(nullptr, {0, 0, 1000, 1000});
    auto* t0 = new NumTable(&room, {0, 0, 50, 50});
    auto* tg = new TQV_ObjectGroup(&room, {100, 0, 300, 100});
    auto* g1 = new NumTable(tg, {0, 0, 50, 50});
    auto* g2 = new NumTable(tg, {60, 0, 50, 50});
    auto* labelled = new NumTable(&room, {0, 200, 50, 50});
    labelled->SetELabel("VIP");
    labelled->SetTableIdx(7);
    auto* single = new TQV_ObjectGroup(&room, {0, 400, 100, 100});
    single->SetETableGroup(true);
    auto* s1 = new NumTable(single, {0, 0, 50, 50});
    auto* t4 = new NumTable(&room, {0, 600, 50, 50});

    EXPECT_FALSE(tg->IsTable()); // no flag yet
    tg->SetETableGroup(true);
    EXPECT_TRUE(tg->IsTable());
    EXPECT_FALSE(single->IsTable()); // one table only
    // A flagged group with several tables counts as one, so the positions are t0, tg, labelled,
    // s1, t4. Position and table number are different things: tg takes one position but two
    // numbers, while labelled takes a position and no number.
    EXPECT_EQ(room.TableCount(), 5); // t0, tg, labelled, s1, t4
    EXPECT_EQ(room.GetTable(1), tg);
    EXPECT_EQ(room.GetTable(3), s1);
    EXPECT_EQ(room.GetTable(5), nullptr);

    EXPECT_EQ(t0->TableIdx(), 0);
    // The tables grouped as one keep a number each; the group takes its first table's.
    EXPECT_EQ(g1->TableIdx(), 1);
    EXPECT_EQ(g2->TableIdx(), 2);
    EXPECT_EQ(tg->TableIdx(), 1);
    EXPECT_EQ(labelled->TableIdx(), 7); // keeps its index and uses no number
    EXPECT_EQ(s1->TableIdx(), 3);       // numbered inside the group that is no table
    EXPECT_EQ(t4->TableIdx(), 4);
    // The shown number is the index plus one, here 1 + 1, and applies as long as the group has no
    // label.
    EXPECT_EQ(tg->GetTableIdent(), "Table 2");
    tg->SetELabel("Head");
    EXPECT_EQ(tg->ETableID(), "Head");

    // Seats run on over the members of a flagged group, also when it holds a single table.
    qint32 sc = 0;
    tg->RenumSeats(sc);
    // Two tables of two seats: g1 takes 0 and 1, g2 takes 2 and 3, and the counter is left at 4
    // for whatever follows.
    EXPECT_EQ(sc, 4);
    EXPECT_EQ(g1->Seat(0)->Num, 0);
    EXPECT_EQ(g2->Seat(0)->Num, 2);
    auto* s2 = new TQV_Object(qvShape, single, {0, 0, 5, 5});
    (void)s2;
    sc = 5;
    single->RenumSeats(sc);
    // Counting from 5 gives the seats 5 and 6, although this group is no table: the flag alone
    // decides whether the numbers run on.
    EXPECT_EQ(s1->Seat(1)->Num, 6);
    // Without the flag every member starts at 0.
    tg->SetETableGroup(false);
    sc = 9;
    tg->RenumSeats(sc);
    EXPECT_EQ(g1->Seat(0)->Num, 0);
    EXPECT_EQ(g2->Seat(0)->Num, 0);
    // The incoming 9 is dropped, and the caller gets back the count after the last member, which
    // started at 0 and has two seats.
    EXPECT_EQ(sc, 2);
}

TEST(ObjectGroup, ScoreIsTheMeanOfNonZeroScoresAndFirstSeatTheLastAnswer) {
    TQV_ObjectGroup group(nullptr, {0, 0, 100, 100});
    // An empty group has no scores to average and answers 0.
    EXPECT_EQ(group.CalculateScore(), 0);
    EXPECT_FALSE(group.HasFirstSeat());
    auto* a = new NumTable(&group, {0, 0, 10, 10}, 1, 80);
    new NumTable(&group, {0, 0, 10, 10}, 1, 0);
    auto* c = new NumTable(&group, {0, 0, 10, 10}, 1, 100);
    new TQV_Object(qvShape, &group, {0, 0, 10, 10});
    // (80 + 100) / 2 = 90. Counting the table with score 0 would give 60, and the shape must not
    // lower the mean either.
    EXPECT_FLOAT_EQ(group.CalculateScore(), 90);
    a->Seat(0)->First = true;
    EXPECT_FALSE(group.HasFirstSeat()); // the last child with seats answers
    c->Seat(0)->First = true;
    EXPECT_TRUE(group.HasFirstSeat());
}

TEST(ObjectGroup, CopyIsAPlainGroupButXmlKeepsTheTableFlag) {
    // Has to come before the parse below, which must turn the object-group element back into a
    // TQV_ObjectGroup.
    RegisterObjectGroupXML();
    TQV_Group room(nullptr, {0, 0, 1000, 1000});
    auto* group = new TQV_ObjectGroup(&room, {10, 20, 300, 100});
    group->SetETableGroup(true);
    group->SetAngle(45);
    group->SetELabel("L");
    // The ampersand has to be escaped in XML, so this name also tests escaping on the way out and
    // back.
    group->SetEName("N & M");
    group->SetHint("hint");
    group->SetECategory("cat");
    new NumTable(group, {0, 0, 50, 50});
    new NumTable(group, {60, 0, 50, 50});
    new TQV_ObjectGroup(group, {5, 5, 10, 10});

    auto* copy = static_cast<TQV_ObjectGroup*>(group->CreateCopy(&room, false, false));
    EXPECT_FALSE(copy->ETableGroup());
    EXPECT_EQ(copy->ERect(), group->ERect());
    EXPECT_EQ(copy->RotationAngle(), 45);
    EXPECT_EQ(copy->ELabel(), "L");
    EXPECT_EQ(copy->EName(), "N & M");
    EXPECT_TRUE(copy->RawHint().isEmpty());
    EXPECT_TRUE(copy->ECategory().isEmpty());
    EXPECT_EQ(copy->GetChildCount(), 3);
    // A copy is a new object with its own GUID, whereas reading XML restores the same one.
    EXPECT_NE(copy->EGUID(), group->EGUID());

    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    group->WriteXML(buf);
    EXPECT_TRUE(buf.data().startsWith("<object-group "));
    // Compares exact bytes, so the order of the attributes and the blank before the bracket
    // matter.
    EXPECT_TRUE(buf.data().contains("angle=\"45\" table=\"1\" >"));
    QString err;
    std::unique_ptr<TQV_Object> back = ParsePlanObjectXML(buf.data(), err);
    ASSERT_TRUE(back) << err.toStdString();
    auto* read = dynamic_cast<TQV_ObjectGroup*>(back.get());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->ETableGroup());
    EXPECT_EQ(read->EGUID(), group->EGUID());
    EXPECT_EQ(read->RotationAngle(), 45);
    EXPECT_EQ(read->ERect(), group->ERect());
    EXPECT_EQ(read->EName(), "N & M");
    EXPECT_EQ(read->RawHint(), "hint");
    EXPECT_EQ(read->GetChildCount(), 3);
    QBuffer again;
    again.open(QIODevice::WriteOnly);
    read->WriteXMLAttributes(again);
    QBuffer first;
    first.open(QIODevice::WriteOnly);
    group->WriteXMLAttributes(first);
    // Comparing the attributes as written also covers those that have no check of their own above.
    EXPECT_EQ(again.data(), first.data());
}

TEST(ObjectGroup, HitTestFindsChildrenAndCornersOfASelectedGroup) {
    QImage img(800, 800, QImage::Format_ARGB32_Premultiplied);
    QPainter g(&img);
    TQV_Group room(nullptr, {0, 0, 800, 800});
    auto* group = new TQV_ObjectGroup(&room, {100, 100, 200, 100});
    auto* child = new TQV_Object(qvShape, group, {50, 20, 40, 40});
    auto* seat = new NumSeat(group, {150, 10, 20, 20});
    // In room coordinates this covers (240..300, 100..160) and hides the seat at (250..270,
    // 110..130) completely. It also comes later in the child order, so the seat is found only
    // because seats are preferred.
    auto* lower = new TQV_Object(qvShape, group, {140, 0, 60, 60});
    QTransform gt;
    qint32 hit = -1;

    EXPECT_EQ(group->GetObjectAt({160, 130}, g, gt, false, true, hit), child);
    EXPECT_EQ(group->GetObjectAt({260, 120}, g, gt, false, true, hit), seat); // a seat wins
    EXPECT_EQ(group->GetObjectAt({295, 150}, g, gt, false, true, hit), lower);
    EXPECT_EQ(group->GetObjectAt({160, 130}, g, gt, false, false, hit), group); // not searched
    EXPECT_EQ(group->GetObjectAt({50, 50}, g, gt, false, true, hit), nullptr);
    EXPECT_EQ(group->GetObjectAt({105, 195}, g, gt, true, true, hit), nullptr); // unselected
    // Corners answer only while the group is selected. The point (295, 104) also lies on the last
    // child, so that case shows a corner winning over a child.
    group->SetSelected(true);
    struct Case {
        QPointF pt;
        qint32 hit;
    } cases[] = {{{105, 105}, htLT},
                 {{295, 104}, htRT},
                 {{291, 191}, htRB},
                 {{101, 199}, htLB},
                 {{200, 190}, 0}};
    for (const Case& c : cases) {
        // Reset so that each case proves the call wrote the region, including the 0 for a point
        // away from the corners.
        hit = -1;
        EXPECT_EQ(group->GetObjectAt(c.pt, g, gt, true, true, hit), group);
        EXPECT_EQ(hit, c.hit) << c.pt.x() << "," << c.pt.y();
    }
    // Turned by 90 degrees about its centre, the group covers (150..250, 50..250).
    group->SetAngle(90);
    // This point lay above the unturned group, and the next one lay inside it, so both answers
    // change with the turn.
    EXPECT_EQ(group->GetObjectAt({200, 60}, g, gt, false, false, hit), group);
    EXPECT_EQ(group->GetObjectAt({120, 150}, g, gt, false, false, hit), nullptr);
}

TEST(ObjectGroup, DrawsSelectionFillOnScreenOnlyAndChildrenInOrder) {
    QImage img(200, 200, QImage::Format_ARGB32_Premultiplied);
    TQV_Group room(nullptr, {0, 0, 200, 200});
    auto* group = new TQV_ObjectGroup(&room, {50, 50, 100, 100});
    auto* child = new TQV_Object(qvShape, group, {10, 10, 20, 20});
    QImage red(20, 20, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    // Gives the child a known solid colour. It covers (60..80, 60..80) in the room, so pixel (70,
    // 70) belongs to the child and (120, 120) to the group alone.
    child->SetCachedImage(red);
    group->SetSelected(true);
    for (TDrawState ds : {dsScreenRender, dsPrinting}) {
        img.fill(Qt::white);
        QPainter g(&img);
        room.DrawGPObject(g, 0, 0, TViewOptions(), ds, nullptr);
        g.end();
        // Pure red in both states means the selection fill lies beneath the children.
        EXPECT_EQ(img.pixelColor(70, 70), QColor(Qt::red)) << int(ds);
        const QColor fill = img.pixelColor(120, 120);
        if (ds == dsScreenRender)
            EXPECT_NE(fill, QColor(Qt::white));
        else
            EXPECT_EQ(fill, QColor(Qt::white));
    }
    // A clip rectangle away from the group leaves it out.
    img.fill(Qt::white);
    QPainter g(&img);
    const TGPRect clip{0, 0, 20, 20};
    room.DrawGPObject(g, 0, 0, TViewOptions(), dsPrinting, &clip);
    g.end();
    EXPECT_EQ(img.pixelColor(70, 70), QColor(Qt::white));
}

TEST(ObjectGroup, GuestLabelBoundsAreEmptyWithoutSeatedGuests) {
    QImage img(100, 100, QImage::Format_ARGB32_Premultiplied);
    QPainter g(&img);
    TQV_Group room(nullptr, {0, 0, 600, 600});
    new NumTable(&room, {100, 100, 50, 50});
    // Starts with other values so that the zeros below must have been written by the call.
    TGPRect rect{1, 2, 3, 4};
    CalcGuestLabelBounds(&room, g, 0, 0, TViewOptions{voGuestLabelsFull}, rect);
    EXPECT_EQ(rect, (TGPRect{0, 0, 0, 0}));
    const QTransform before = g.worldTransform();
    DrawGuestLabelsAndLinks(&room, g, 10, 10, TViewOptions{voGuestLabelsFull, voPosGuestLinks});
    // Drawing with an offset of 10 must leave the painter's transform as it was, or later drawing
    // would be shifted.
    EXPECT_EQ(g.worldTransform(), before);
}
