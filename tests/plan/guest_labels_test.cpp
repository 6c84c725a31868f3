#include "eventdata/guest_relation.h"
#include "factory_fixture.h"
#include "plan/object_group.h"
#include "plan_fakes.h"

#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <unistd.h>

using namespace qv;
using namespace qv::test;

namespace {

using GuestLabelsTest = FactoryTest;

TQV_Guest* AddNamedGuest(EventScope& ev, const QString& first, const QString& last) {
    TQV_Guest* g = ev.AddGuest(first);
    g->FGuestData->SetField(QStringLiteral("SURNAME"), last);
    return g;
}

// The labels and relation lines of obj on a white 600 × 460 frame, clipped to it.
QImage LabelFrame(TQV_Object* obj, const TViewOptions& vo) {
    QImage img(600, 460, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter g(&img);
    const TGPRect clip{0, 0, 600, 460};
    DrawGuestLabelsAndLinks(obj, g, obj->ERect().X, obj->ERect().Y, vo, &clip);
    return img;
}

} // namespace

// Names wider than the maximum label width are broken at word boundaries; a single word wider
// than the maximum is broken inside, never cut off at the edge.
TEST_F(GuestLabelsTest, LongNamesBreakAtWordsAndNothingIsCut) {
    InitGraphicsResources();
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter g(&img);
    const QFontMetricsF metrics(GPGuestLabelFont ? *GPGuestLabelFont : QFont(), g.device());
    const auto lines = [&](const QString& text) { return FitGuestLabel(g, text).split(u'\n'); };

    const QString words = QStringLiteral("Maria Magdalena von Hohenzollern");
    const QStringList wrapped = lines(words);
    EXPECT_GT(wrapped.size(), 1);
    EXPECT_EQ(wrapped.join(u' '), words); // every break between two words
    for (const QString& line : wrapped)
        EXPECT_LE(metrics.horizontalAdvance(line), MaxGuestLabelWidth) << line.toStdString();

    const QString word = QStringLiteral("Wolfeschlegelsteinhausenbergerdorff");
    ASSERT_GT(metrics.horizontalAdvance(word), MaxGuestLabelWidth);
    const QStringList pieces = lines(word);
    EXPECT_GT(pieces.size(), 1);
    EXPECT_EQ(pieces.join(QString()), word); // nothing lost
    for (const QString& line : pieces)
        EXPECT_LE(metrics.horizontalAdvance(line), MaxGuestLabelWidth) << line.toStdString();

    // Given line breaks stay; short names stay on one line.
    EXPECT_EQ(lines(QStringLiteral("Ann\r\nLee")), QStringList({"Ann", "Lee"}));
    EXPECT_EQ(lines(QStringLiteral("Ann Lee")), QStringList({"Ann Lee"}));
}

// A table with seated guests: name labels (short, long, one over-long word) and relation lines
// (between two seated guests, and to a guest who has no seat), drawn for a person to look at.
// The label bounds hold every label and none is wider than the maximum.
TEST_F(GuestLabelsTest, LabelsAndRelationLinesAtASeatedTable) {
    EventScope ev;
    FakeRoot room({0, 0, 2000, 2000});
    auto made = F().CreateRectTable(1, 3, 0, 3, 0, 3, QStringLiteral("rctable2"), 0, 0, false);
    made->MoveAbsolute(120, 120);
    TQV_Table* t = made.get();
    room.AddChild(made.release());
    TQV_Guest* ann = AddNamedGuest(ev, QStringLiteral("Ann"), QStringLiteral("Lee"));
    TQV_Guest* maria =
        AddNamedGuest(ev, QStringLiteral("Maria Magdalena"), QStringLiteral("von Hohenzollern"));
    TQV_Guest* wolf =
        AddNamedGuest(ev, QStringLiteral("Hubert"), QStringLiteral("Wolfeschlegelsteinhausen"));
    TQV_Guest* absent = AddNamedGuest(ev, QStringLiteral("Otto"), QStringLiteral("Absent"));
    t->GetSeat(0)->setGuestInternal(ann);
    t->GetSeat(2)->setGuestInternal(maria);
    t->GetSeat(4)->setGuestInternal(wolf);
    TGuestRelationList* relations = ev.Event.GuestRelationList();
    relations->SetRelation(ann, maria, QStringLiteral("LINK"), 5, true);
    relations->SetRelation(wolf, absent, QStringLiteral("LINK"), -4, false);

    const TViewOptions vo{voSeatNumbers, voTableLabels, voGuestLabelsFull, voPosGuestLinks,
                          voNegGuestLinks};
    QImage img(600, 460, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    TGPRect bounds;
    {
        QPainter g(&img);
        g.setRenderHint(QPainter::Antialiasing);
        t->DrawGPObject(g, 0, 0, vo, dsScreenRender, nullptr);
        DrawGuestLabelsAndLinks(t, g, t->ERect().X, t->ERect().Y, vo);
        CalcGuestLabelBounds(t, g, 0, 0, vo, bounds);
        g.setPen(QPen(Qt::green, 1, Qt::DashLine));
        g.drawRect(
            QRectF(t->ERect().X + bounds.X, t->ERect().Y + bounds.Y, bounds.Width, bounds.Height));
    }
    QDir().mkpath(ArtifactDir());
    const QString path = ArtifactDir() + QStringLiteral("/guest_labels.png");
    ASSERT_TRUE(img.save(path)) << path.toStdString();

    // The over-long surname takes several lines instead of running past the edge: Hubert's
    // label alone is three lines high.
    EXPECT_GT(bounds.Width, 0);
    const QFontMetricsF metrics(GPGuestLabelFont ? *GPGuestLabelFont : QFont(), &img);
    EXPECT_GE(bounds.Height, 3 * metrics.lineSpacing() - 1);
    // Drawn alone, the labels leave no ink outside their bounds.
    QImage alone(img.size(), QImage::Format_ARGB32_Premultiplied);
    alone.fill(Qt::white);
    {
        QPainter g(&alone);
        DrawGuestLabelsAndLinks(t, g, t->ERect().X, t->ERect().Y, TViewOptions{voGuestLabelsFull});
    }
    const QRect frame(t->ERect().X + bounds.X, t->ERect().Y + bounds.Y, bounds.Width,
                      bounds.Height);
    int inside = 0, stray = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            if (alone.pixel(x, y) != qRgb(255, 255, 255))
                ++(frame.adjusted(-1, -1, 1, 1).contains(x, y) ? inside : stray);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(stray, 0);
}

// What the drawing keeps from frame to frame (label texts, each guest's relations) follows the
// event: after a rename and a removed and an added relation, the next frame is the frame a
// fresh drawing gives, and differs from the one before.
TEST_F(GuestLabelsTest, NextFrameShowsRenamesAndChangedRelations) {
    EventScope ev;
    FakeRoot room({0, 0, 2000, 2000});
    auto made = F().CreateRectTable(1, 3, 0, 3, 0, 3, QStringLiteral("rctable2"), 0, 0, false);
    made->MoveAbsolute(120, 120);
    TQV_Table* t = made.get();
    room.AddChild(made.release());
    TQV_Guest* ann = AddNamedGuest(ev, QStringLiteral("Ann"), QStringLiteral("Lee"));
    TQV_Guest* bob = AddNamedGuest(ev, QStringLiteral("Bob"), QStringLiteral("Ray"));
    TQV_Guest* cid = AddNamedGuest(ev, QStringLiteral("Cid"), QStringLiteral("Moe"));
    t->GetSeat(0)->setGuestInternal(ann);
    t->GetSeat(2)->setGuestInternal(bob);
    t->GetSeat(4)->setGuestInternal(cid);
    TGuestRelationList* relations = ev.Event.GuestRelationList();
    relations->SetRelation(ann, bob, QStringLiteral("LINK"), 5, false);

    const TViewOptions vo{voGuestLabelsFull, voPosGuestLinks, voNegGuestLinks};
    const auto frame = [&] { return LabelFrame(t, vo); };
    ReleaseGuestLabelCache();
    const QImage first = frame();
    EXPECT_EQ(frame(), first); // kept, unchanged

    bob->FGuestData->SetField(QStringLiteral("SURNAME"), QStringLiteral("Raymond-Smith"));
    relations->RemoveRelation(ann->EGUID(), bob->EGUID(), true);
    relations->SetRelation(cid, ann, QStringLiteral("LINK"), -4, false);
    const QImage next = frame();
    ReleaseGuestLabelCache();
    const QImage fresh = frame();
    EXPECT_NE(next, first);
    EXPECT_EQ(next, fresh);

    // Who sits where: a guest moves, one leaves his seat, one takes a free seat, and a relation
    // is edited in place to link another guest.
    t->GetSeat(3)->setGuestInternal(bob);
    t->GetSeat(4)->ClearSeat();
    t->GetSeat(5)->setGuestInternal(cid);
    relations->GetRelation(cid->EGUID(), ann->EGUID())->guestID2 = bob->EGUID();
    const QImage moved = frame();
    ReleaseGuestLabelCache();
    EXPECT_EQ(moved, frame());
    EXPECT_NE(moved, next);
}

// A frame leaves out the tables whose labels and lines cannot reach into its clip, judging by
// what it kept of their guests. What they draw follows the event all the same: a table below
// the clip with a relation line from it to the table in the clip, then without the line but
// with names tall enough to reach into the clip, then taken out of the room: each next frame is the frame a fresh
// drawing gives, and differs from the one before.
TEST_F(GuestLabelsTest, TablesBeyondTheClipFollowRenamesRelationsAndRemoval) {
    EventScope ev;
    FakeRoot room({0, 0, 2000, 2000});
    const auto addTable = [&](qint32 y) {
        auto made = F().CreateRectTable(1, 3, 0, 3, 0, 3, QStringLiteral("rctable2"), 0, 0, false);
        made->MoveAbsolute(120, y);
        TQV_Table* t = made.get();
        room.AddChild(made.release());
        return t;
    };
    TQV_Table* inClip = addTable(100);
    TQV_Table* below = addTable(900);
    TQV_Guest* ann = AddNamedGuest(ev, QStringLiteral("Ann"), QStringLiteral("Lee"));
    inClip->GetSeat(0)->setGuestInternal(ann);
    QList<TQV_Guest*> far;
    for (qint32 i = 0; i < below->GetSeatCount(); ++i) {
        far << AddNamedGuest(ev, QStringLiteral("Bo"), QStringLiteral("Ray"));
        below->GetSeat(i)->setGuestInternal(far.last());
    }

    const TViewOptions vo{voGuestLabelsFull, voPosGuestLinks, voNegGuestLinks};
    const auto frame = [&] {
        QImage img(600, 1300, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter g(&img);
        const TGPRect clip{0, 0, 600, 450};
        DrawGuestLabelsAndLinks(&room, g, 0, 0, vo, &clip);
        return img;
    };
    // Each step: the frame drawn with what was kept, then one drawn from nothing.
    QImage before = frame();
    const auto expectFollows = [&](const char* step) {
        SCOPED_TRACE(step);
        const QImage next = frame();
        ReleaseGuestLabelCache();
        const QImage fresh = frame();
        EXPECT_EQ(next, fresh);
        EXPECT_NE(next, before);
        before = next;
    };

    ev.Event.GuestRelationList()->SetRelation(far.first(), ann, QStringLiteral("LINK"), 5, false);
    expectFollows("related");

    ev.Event.GuestRelationList()->RemoveRelation(far.first()->EGUID(), ann->EGUID(), true);
    QString tall;
    for (int i = 0; i < 40; ++i)
        tall += QStringLiteral("Line%1\n").arg(i);
    for (TQV_Guest* g : far)
        g->FGuestData->SetField(QStringLiteral("SURNAME"), tall);
    expectFollows("renamed");

    std::unique_ptr<TQV_Object> removed = room.RemoveChild(below);
    ASSERT_TRUE(removed);
    expectFollows("removed");
}

// The labels of a frame are worked out again only when the chairs or the seating changed. A
// room first drawn without chairs, drawn again after another room's chairs were drawn, draws
// no labels. Its empty chair list never held a chair: QList's own comparison handed memcmp its
// null data, which the sanitizer build stopped at in the planner's day (here the comparison the
// tests compile themselves, without that check, may be the one linked). The kept chair lists
// live in the process, so the frames are drawn in a fresh one.
TEST_F(GuestLabelsTest, ARoomWithoutChairsDrawnAgainAfterAnotherDrawsNoLabels) {
    // Run in the child: 0 when every frame shows what it should.
    const auto frames = [] {
        EventScope ev;
        FakeRoot empty({0, 0, 600, 460});
        FakeRoot room({0, 0, 2000, 2000});
        auto made = F().CreateRectTable(1, 3, 0, 3, 0, 3, QStringLiteral("rctable2"), 0, 0, false);
        made->MoveAbsolute(120, 120);
        TQV_Table* t = made.get();
        room.AddChild(made.release());
        t->GetSeat(0)->setGuestInternal(AddNamedGuest(ev, QStringLiteral("Ann"), QStringLiteral("Lee")));
        const TViewOptions vo{voGuestLabelsFull, voPosGuestLinks, voNegGuestLinks};
        const auto frame = [&](TQV_Object* obj) { return LabelFrame(obj, vo); };
        QImage blank(600, 460, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::white);
        const bool emptyFirst = frame(&empty) == blank;
        const bool tableDrawn = frame(t) != blank;
        const bool emptyAgain = frame(&empty) == blank;
        return emptyFirst && tableDrawn && emptyAgain ? 0 : 1;
    };
    // The child ends without the exit handlers: the leak check at exit would report the font
    // library's caches of an application that is not shut down.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(::_exit(frames()), ::testing::ExitedWithCode(0), "");
}
