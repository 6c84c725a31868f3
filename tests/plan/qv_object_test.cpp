/*
 * Checks TQV_Object, the tree node a seating plan is built from: child lists and stacking order,
 * geometry, copies, labels, selection, fields and renumbering. Most cases build a small tree on
 * the spot, with a parent on the stack and children made by Obj, call one or two methods and
 * compare the outcome with literal values. The root frees whatever still hangs below it, so a test
 * frees by hand just what it has taken out or wants to destroy early. The fakes from plan_fakes.h
 * count notifications, and the services and the shell are found through global registration, so
 * they must be in place before the call under test. A few free functions, such as GetOwningTable
 * and GetOtherGuestListTree, are covered as well.
 */
#include <gtest/gtest.h>

#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "foundation/errors.h"
#include "plan/qv_object.h"
#include "plan_fakes.h"

#include <QCoreApplication>

#include <cmath>

using namespace qv;
using namespace qv::test;

namespace {

// With a parent, the constructor links the new object into the parent's child list and the parent
// frees it, so callers may drop the returned pointer. With a null parent the caller must hand the
// object on, as the InsertChild calls below do.
TQV_Object* Obj(TQV_Object* parent, TGPRect r = {0, 0, 10, 10}, TObjectType t = qvGraphics) {
    return new TQV_Object(t, parent, r);
}

// Copies the children in list order. Index 0 is the back of the stacking order and the last index
// the front.
QList<TQV_Object*> Children(const TQV_Object& o) {
    QList<TQV_Object*> l;
    for (int i = 0; i < o.GetChildCount(); ++i)
        l.append(o.GetChild(i));
    return l;
}

} // namespace

// Going to the front or back exchanges two places and leaves the rest alone. B at 1 and D at 3
// trade places to give [A, D, C, B], where a shift would give [A, C, D, B]. A single step swaps
// neighbours, and at the end of the list it does nothing.
TEST(PlanObject, ZOrderSwapsWithTheEndNotShifts) {
    struct Case {
        int who;
        void (TQV_Object::*op)();
        // Holds, for each final position, the creation index of the child expected there.
        std::array<int, 4> expected;
    } cases[] = {
        {1, &TQV_Object::BringToFront, {0, 3, 2, 1}}, // B to front: [A, D, C, B]
        {2, &TQV_Object::SendToBack, {2, 1, 0, 3}},   // C to back: [C, B, A, D]
        {0, &TQV_Object::SendOneBack, {0, 1, 2, 3}},  // A already first
        {3, &TQV_Object::BringOneFront, {0, 1, 2, 3}},
        {1, &TQV_Object::BringOneFront, {0, 2, 1, 3}},
        {2, &TQV_Object::SendOneBack, {0, 2, 1, 3}},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that one swap doesn't feed into the next.
        TQV_Object parent(qvGroup, nullptr, {});
        TQV_Object* k[4];
        for (auto& x : k)
            x = Obj(&parent);
        (k[c.who]->*c.op)();
        const QList<TQV_Object*> got = Children(parent);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(got[i], k[c.expected[i]]) << "case " << c.who << " position " << i;
    }
}

TEST(PlanObject, ChildNavigationAndRangeChecks) {
    TQV_Object parent(qvGroup, nullptr, {});
    EXPECT_EQ(parent.GetChild(0), nullptr); // no child list yet
    TQV_Object* a = Obj(&parent);
    TQV_Object* b = Obj(&parent);
    TQV_Object stranger(qvGraphics, nullptr, {});
    // Null and an object that isn't a child both yield the first child, so a forward walk can
    // start from null. The backward call gives null for null.
    EXPECT_EQ(parent.GetNextChild(nullptr), a);
    EXPECT_EQ(parent.GetNextChild(&stranger), a);
    EXPECT_EQ(parent.GetNextChild(a), b);
    EXPECT_EQ(parent.GetNextChild(b), nullptr);
    EXPECT_EQ(parent.GetPreviousChild(nullptr), nullptr);
    EXPECT_EQ(parent.GetPreviousChild(a), nullptr);
    EXPECT_EQ(parent.GetPreviousChild(b), a);
    // Once a child list exists, an index outside 0 to count - 1 throws, unlike the null returned
    // above while there was no list.
    EXPECT_THROW(parent.GetChild(2), ERangeError);
    EXPECT_THROW(parent.GetChild(-1), ERangeError);

    TQV_Object* c = Obj(nullptr);
    parent.InsertChild(0, c);
    // An index far past the end is accepted, and the count still rises by one.
    parent.InsertChild(99, Obj(nullptr));
    EXPECT_EQ(parent.GetFirstChild(), c);
    EXPECT_EQ(parent.GetChildCount(), 4);

    // Ownership passes to the returned pointer, which keeps a alive for the checks below. The
    // second removal gets a valid object that is no longer a child and returns null.
    std::unique_ptr<TQV_Object> removed = parent.RemoveChild(a);
    ASSERT_EQ(removed.get(), a);
    EXPECT_EQ(a->EParent(), nullptr);
    EXPECT_EQ(parent.RemoveChild(a), nullptr);
    EXPECT_EQ(parent.GetChildCount(), 3);
}

TEST(PlanObject, DestroyingChildLeavesParentList) {
    TQV_Object parent(qvGroup, nullptr, {});
    TQV_Object* mid = Obj(&parent);
    // A grandchild and a label give the deletion something nested to free.
    Obj(mid);
    auto* lbl = new FakeLabel;
    mid->AddLabel(lbl);
    // Added after mid, so it sits at index 1 until the deletion closes the gap and moves it to 0.
    TQV_Object* keep = Obj(&parent);
    delete mid; // frees its child and label too (the sanitizer checks for leaks)
    ASSERT_EQ(parent.GetChildCount(), 1);
    EXPECT_EQ(parent.GetChild(0), keep);
}

TEST(PlanObject, AnglesAndMoves) {
    TQV_Object o(qvGraphics, nullptr, {30, 40, 10, 10});
    // SetAngle brings the angle into one turn: -90 becomes 270 and 720 becomes 0.
    o.SetAngle(-90);
    EXPECT_EQ(o.RotationAngle(), 270);
    o.SetAngle(720);
    EXPECT_EQ(o.RotationAngle(), 0);
    // RotateRelative doesn't wrap: 0 + 400 stays 400.
    o.RotateRelative(400);
    EXPECT_EQ(o.RotationAngle(), 400);
    o.SetAngle(0);
    // The fraction is kept and just the result of GetAngle is rounded, with halves going to the
    // even number: 2.5 reads as 2, and 2.5 + 1.0 = 3.5 reads as 4. Adding to the rounded value
    // would give 3.
    o.RotateRelative(2.5f);
    EXPECT_EQ(o.GetAngle(), 2);
    o.RotateRelative(1.0f);
    EXPECT_EQ(o.GetAngle(), 4);

    // X would become 30 - 100 = -70 and is held at 0, while Y moves freely from 40 to 45.
    o.MoveRelative(-100, 5);
    EXPECT_EQ(o.ERect().X, 0);
    EXPECT_EQ(o.ERect().Y, 45);
    // 2147483600 + 100 exceeds the largest 32-bit signed integer, 2147483647, so the move throws
    // instead of wrapping to a negative position.
    TQV_Object big(qvGraphics, nullptr, {2147483600, 0, 10, 10});
    EXPECT_THROW(big.MoveRelative(100, 0), EOverflowError);
}

// One seat pitch is 60 units. The table centres are (200, 150) and (500, 150), which gives the 300
// units used below, and the result for seats of different tables is 5300 / 60, about 88.3. The
// large factor makes seats at another table count as far away.
TEST(PlanObject, DistancesInSeatPitches) {
    TQV_Object room(qvGroup, nullptr, {0, 0, 1000, 1000});
    TQV_Object* t1 = Obj(&room, {100, 100, 200, 100});
    TQV_Object* t2 = Obj(&room, {400, 100, 200, 100});
    TQV_Object* s1 = Obj(t1, {0, 0, 40, 40}, qvChair);
    TQV_Object* s2 = Obj(t1, {120, 0, 40, 40}, qvChair);
    TQV_Object* s3 = Obj(t2, {0, 0, 40, 40}, qvChair);
    // Run from the root before the first distance is asked for, so that the centres of the whole
    // tree are there.
    room.CalcCenterPoints();
    // The chair centres lie at x = 20 and x = 140 within the same table: 120 / 60 = 2 pitches.
    EXPECT_FLOAT_EQ(s1->CalcDistance(s2), 2.0f);
    // Seats of different tables: 1000 times the tables' distance (300 units = 5 pitches).
    EXPECT_FLOAT_EQ(s1->CalcDistance(s3), (1000.0f * 5.0f + 300.0f) / 60.0f);
    // A root against an object of another parent: always 100000 units.
    EXPECT_FLOAT_EQ(room.CalcDistance(s1), 100000.0f / 60.0f);
}

TEST(PlanObject, RotatedGeometry) {
    TQV_Object room(qvGroup, nullptr, {0, 0, 1000, 1000});
    TQV_Object* o = Obj(&room, {100, 100, 100, 50});
    o->SetAngle(90);
    // Turned about its centre (150, 125): 50 wide, 100 high.
    EXPECT_EQ(o->CalcBoundingRect(), (TGPRect{125, 75, 50, 100}));
    EXPECT_EQ(o->GetObjectWorldRect(), (TGPRect{125, 75, 50, 100}));
    // The object's top left corner lies (-50, -25) from its centre. A quarter turn clockwise, with
    // y pointing down, makes that (25, -50), so the corner lands at (150 + 25, 125 - 50).
    const TGPPointF p = o->GetWorldCoord({0, 0});
    EXPECT_NEAR(p.X, 175, 1e-3);
    EXPECT_NEAR(p.Y, 75, 1e-3);

    // A negative width runs to the left from X: 50 - 20 = 30 becomes the left edge and the width
    // turns positive.
    TQV_Object neg(qvGraphics, nullptr, {50, 0, -20, 10});
    EXPECT_EQ(neg.GetObjectRect(), (TGPRect{30, 0, 20, 10}));

    // The rectangle lies well clear of the object, yet at 45 degrees the answer is still "not
    // clipped". At 180 degrees it does count, and a null rectangle means there is nothing to clip
    // against.
    const TGPRect clip{0, 0, 10, 10};
    o->SetAngle(45);
    EXPECT_FALSE(o->IsClipped(&clip));
    o->SetAngle(180);
    EXPECT_TRUE(o->IsClipped(&clip));
    EXPECT_FALSE(o->IsClipped(nullptr));
}

TEST(PlanObject, FitSizeCoversChildrenAndBoundsUnion) {
    TQV_Object room(qvGroup, nullptr, {0, 0, 0, 0});
    Obj(&room, {10, 20, 100, 50});
    Obj(&room, {300, 5, 20, 400});
    room.FitSize();
    // FitSize keeps the origin and grows to the furthest right and bottom edges: 300 + 20 = 320
    // and 5 + 400 = 405. GetBounds starts at the children's own smallest left and top instead,
    // hence 320 - 10 = 310 by 405 - 5 = 400.
    EXPECT_EQ(room.ERect(), (TGPRect{0, 0, 320, 405}));
    EXPECT_EQ(room.GetBounds(), (TGPRect{10, 5, 310, 400}));
}

TEST(PlanObject, CopiesKeepFieldsButNotIdentityOrHint) {
    TQV_Object parent(qvGroup, nullptr, {});
    TQV_Object src(qvTable, nullptr, {1, 2, 3, 4});
    src.SetEName("T1");
    src.SetELabel("L");
    src.SetEDescription("D");
    src.SetECategory("C");
    src.SetHint("H");
    src.SetAngle(30);
    src.SetSeatOrder(snoCounterClockwise);
    src.SetSelected(true);
    // Two levels of children, so that a copy which stopped after the first level would be noticed.
    Obj(Obj(&src), {5, 5, 5, 5});
    src.AddLabel(new FakeLabel);

    TQV_Object* copy = src.CreateCopy(&parent, false, false);
    EXPECT_EQ(copy->EParent(), &parent);
    // The copy gets a GUID of its own, and further down the hint and the selected state are seen
    // to stay behind as well.
    EXPECT_NE(copy->EGUID(), src.EGUID());
    EXPECT_EQ(copy->ERect(), src.ERect());
    EXPECT_EQ(copy->EName(), "T1");
    EXPECT_EQ(copy->ELabel(), "L");
    EXPECT_EQ(copy->EDescription(), "D");
    EXPECT_EQ(copy->ECategory(), "C");
    EXPECT_EQ(copy->RawHint(), "");
    EXPECT_EQ(copy->GetAngle(), 30);
    EXPECT_EQ(copy->SeatOrder(), snoCounterClockwise);
    EXPECT_FALSE(copy->Selected());
    ASSERT_EQ(copy->GetChildCount(), 1);
    ASSERT_EQ(copy->GetChild(0)->GetChildCount(), 1);
    EXPECT_EQ(copy->GetChild(0)->GetChild(0)->ERect(), (TGPRect{5, 5, 5, 5}));
    EXPECT_EQ(copy->LabelCount(), 1);

    // This kind of copy leaves the labels out but still brings the children along.
    TQV_Object* tecopy = src.CreateTableEditorCopy(&parent);
    EXPECT_EQ(tecopy->LabelCount(), 0);
    EXPECT_EQ(tecopy->GetChildCount(), 1);
}

TEST(PlanObject, LabelsLinkAndUnlink) {
    TQV_Object o(qvTable, nullptr, {});
    auto* lbl = new FakeLabel;
    o.AddLabel(lbl);
    EXPECT_EQ(lbl->Linked, &o);
    // Removing clears the label's link back to its object and hands ownership to the caller.
    std::unique_ptr<TQV_Object> back = o.RemoveLabel(lbl);
    EXPECT_EQ(back.get(), lbl);
    EXPECT_EQ(lbl->Linked, nullptr);
    EXPECT_EQ(o.LabelCount(), 0);
    EXPECT_EQ(o.GetLabel(0), nullptr); // the list went away with the last label
    // release() gives ownership back to the object. With get() both the pointer and the object
    // would free the label.
    o.AddLabel(back.release());
    EXPECT_EQ(o.LabelCount(), 1);
    o.ResetInfoLabels();
    EXPECT_EQ(lbl->Resets, 1);
}

TEST(PlanObject, SelectionAndCollections) {
    TQV_Object room(qvGroup, nullptr, {0, 0, 500, 500});
    TQV_Object* t = Obj(&room, {10, 10, 100, 100}, qvTable);
    TQV_Object* s = Obj(t, {0, 0, 10, 10}, qvChair);
    TQV_Object* far = Obj(&room, {400, 400, 200, 200}, qvShape);
    auto* lbl = new FakeLabel;
    t->AddLabel(lbl);

    // The search covers the whole tree below the room, labels included, and refuses an object from
    // outside it.
    EXPECT_TRUE(room.SelectObject(s));
    EXPECT_TRUE(room.SelectObject(lbl));
    TQV_Object outsider(qvChair, nullptr, {});
    EXPECT_FALSE(room.SelectObject(&outsider));
    TQV_OBjectList sel;
    room.GetSelection(sel, {qvChair, qvLabel});
    // The label comes before the chair: a table's labels are visited ahead of its children.
    EXPECT_EQ(sel, (TQV_OBjectList{lbl, s}));
    room.ClearSelection();
    sel.clear();
    room.GetSelection(sel, TObjectTypes::All());
    EXPECT_TRUE(sel.isEmpty());

    TQV_OBjectList post;
    EXPECT_EQ(room.SelectObjects({qvChair, qvTable, qvGroup}, post), 3);
    // Children come before their parents here, and the object the call is made on is part of the
    // result.
    EXPECT_EQ(post, (TQV_OBjectList{s, t, &room}));

    TQV_OBjectList pre;
    room.GetTreeObjects(pre, {qvLabel, qvTable, qvChair, qvShape});
    // In this walk parents precede children, but a label still precedes the table that carries it.
    // The room is missing because its type isn't in the set.
    EXPECT_EQ(pre, (TQV_OBjectList{lbl, t, s, far}));

    TQV_OBjectList inrect;
    // The table spans 10 to 110 and so just touches the rectangle's edge. Its chair lies inside
    // too but isn't counted.
    EXPECT_EQ(room.SelectObjectsInRect({0, 0, 110, 110}, &inrect), 1); // edges count
    EXPECT_EQ(inrect.front(), t);
    EXPECT_EQ(room.SelectObjectsInRect({0, 0, 110, 110}, nullptr), 0);

    TQV_OBjectList parents;
    s->GetParentList(parents);
    // Runs from the root down to the direct parent, without the object itself.
    EXPECT_EQ(parents, (TQV_OBjectList{&room, t}));
}

TEST(PlanObject, FieldsHintsAndSeatRoles) {
    TQV_Object o(qvTable, nullptr, {});
    o.SetEDescription("desc");
    EXPECT_EQ(o.GetFieldValue("description"), "desc");
    // Field names are matched without regard to case.
    EXPECT_EQ(o.GetFieldValue("tableid"), o.GetFieldValue("TABLEID"));
    EXPECT_EQ(o.GetFieldValue("OCCUPIED_SEATS"), "0");
    EXPECT_EQ(o.GetFieldValue("COLOUR"), "");
    o.MetaDataForWrite().SetField("COLOUR", "red");
    // Once set, this field supplies the sort key.
    o.MetaDataForWrite().SetField("TABLESORTNAME", "007");
    EXPECT_EQ(o.GetFieldValue("colour"), "red");
    EXPECT_EQ(o.GetTableSortKey(), "007");
    EXPECT_EQ(GetObjectMetaData(&o, "COLOUR"), "red");
    EXPECT_EQ(GetObjectMetaData(nullptr, "COLOUR"), "");
    EXPECT_EQ(o.EvalInfoField("x"), "none");

    // The string holds a backslash and an n, not a line break. For a user object it is returned as
    // typed, otherwise it is looked up as a text key and the escape becomes a real line break.
    o.SetHint("Line one\\nline two");
    o.SetUserObject(true);
    EXPECT_EQ(o.GetHintText(), "Line one\\nline two");
    o.SetUserObject(false);
    EXPECT_EQ(o.GetHintText(), "Line one\nline two"); // a key without text: the key itself

    new FakeSeat(&o, {}, 5);
    new FakeSeat(&o, {}, 5);
    auto* other = new FakeSeat(&o, {}, 6);
    // With true the call just counts: the next one still finds both seats. With false it clears
    // the role, which leaves nothing for the third call.
    EXPECT_EQ(o.RemoveSeatRole(5, true), 2);
    EXPECT_EQ(o.RemoveSeatRole(5, false), 2);
    EXPECT_EQ(o.RemoveSeatRole(5, true), 0);
    EXPECT_EQ(other->Role, 6);
}

TEST(PlanObject, TreeChangesRenumberLazily) {
    FakeShell shell;
    FakeRoot room;
    auto* group = Obj(&room, {}, qvObjGroup);
    FakeTable* tables[3];
    for (auto& t : tables)
        t = new FakeTable(group, {0, 0, 10, 10});
    // The group and its three tables make four joins.
    EXPECT_EQ(room.ViewNotifications, 4);
    // Objects that join while they are made are reported to the seat list once they are made:
    // one message on the next turn of the event loop for all four.
    EXPECT_EQ(shell.SeatListChanges, 0);
    // Runs the event loop once, which delivers the posted message.
    QCoreApplication::processEvents();
    EXPECT_EQ(shell.SeatListChanges, 1);
    EXPECT_EQ(room.Renumbered, 0); // nothing read yet
    // The first read of an index triggers the numbering, and the read after it uses the same
    // result, so the counter stays at 1.
    EXPECT_EQ(tables[2]->TableIdx(), 2);
    EXPECT_EQ(tables[0]->TableIdx(), 0);
    EXPECT_EQ(room.Renumbered, 1);
    group->SendOneBack();
    // RemoveChild gives up ownership, so the table is destroyed here. The next index read numbers
    // the rest again, once, and the second table moves up to 0.
    delete group->RemoveChild(tables[0]).release();
    // Taking an object out is reported at once: the seat list lets go of its seats now.
    EXPECT_EQ(shell.SeatListChanges, 2);
    EXPECT_EQ(tables[1]->TableIdx(), 0);
    EXPECT_EQ(room.Renumbered, 2);
    EXPECT_EQ(GetOwningTable(tables[1]), tables[1]);
    EXPECT_EQ(room.GetParentGroup(), &room);
    TQV_Object loose(qvGroup, nullptr, {});
    EXPECT_EQ(loose.GetParentGroup(), nullptr);
}

TEST(PlanObject, OwningTableIsOutermost) {
    TQV_Object room(qvGroup, nullptr, {});
    auto* outer = new FakeTable(&room, {});
    auto* inner = new FakeTable(outer, {});
    TQV_Object* seat = Obj(inner, {}, qvChair);
    EXPECT_EQ(GetOwningTable(seat), outer);
    // Without a table on the way up, the object itself is returned.
    EXPECT_EQ(GetOwningTable(&room), &room);
    EXPECT_EQ(GetOwningTable(nullptr), nullptr);
}

namespace {
// Knows a single data set, the event, and answers configuration queries with the caller's default.
// It returns the address of its own member, so it must stay alive while registered.
class EventServices : public IQVDataServices {
public:
    TGenericDataSet* GetDataSetByName(const QString& name) override {
        return name == "EVENTDATA" ? &Event : nullptr;
    }
    QString ReadConfigString(const QString&, const QString&, const QString& def) override {
        return def;
    }
    QStringList ReadDefaultsSectionValues(const QString&) override { return {}; }
    TGenericDataSet Event;
};
} // namespace

TEST(PlanObject, ServerRecordKeys) {
    EventServices services;
    services.Event.SetEGUID(QUuid::createUuid());
    SetDataServices(&services);
    TQV_Object o(qvTable, nullptr, {});
    std::unique_ptr<TGenericDataSet> data;
    o.GetDBData(data);
    // Unregistered before the first assertion, because a failing ASSERT leaves the test at once
    // and would leave a pointer to a dead local behind.
    SetDataServices(nullptr);
    ASSERT_TRUE(data);
    // The record's keys come from two places: the event's GUID from the registered services and
    // the object's own GUID.
    EXPECT_EQ(data->GetFieldAsGuid("FK_event_ID"), services.Event.EGUID());
    EXPECT_EQ(data->GetFieldAsGuid("FK_object_ID"), o.EGUID());
    o.SetRESTURI("Objects(1)");
    EXPECT_EQ(o.GetRESTURI(), ""); // the base has no server entity
    EXPECT_EQ(o.GetObjectClassName(), "TQV_Object");
}

TEST(PlanObject, NewObjectNeverKeepsTheNilGuid) {
    // A nil GUID passed to the constructor is replaced by a new one, so objects can be told apart.
    TQV_Object a(QUuid(), qvGraphics, nullptr, {});
    EXPECT_FALSE(a.EGUID().isNull());
}

TEST(PlanServices, OtherGuestListTree) {
    FakeShell shell;
    // The integers serve just as distinct addresses, and their values don't matter.
    int one = 0, two = 0, three = 0;
    EXPECT_EQ(GetOtherGuestListTree(&one), nullptr);
    shell.Trees[0] = &one;
    shell.Trees[1] = &two;
    EXPECT_EQ(GetOtherGuestListTree(&one), &two);
    EXPECT_EQ(GetOtherGuestListTree(&two), &one);
    // A pointer that is neither of the two trees has no counterpart.
    EXPECT_EQ(GetOtherGuestListTree(&three), nullptr);
}
