// The room view's zoom and coordinate rules, canvas size, zoom tools, coasting, grid, options,
// hints and the paint.

#include "view_fixture.h"

#include "plan/view_options.h"

#include <QScrollBar>
#include <QWheelEvent>

using namespace qv;
using namespace qv::test;

using ViewZoom = ViewTest;

// Integer paths truncate; a zoom that is not positive maps to the origin and divides nothing.
TEST_F(ViewZoom, PixelsToViewUnitsTruncateAndZeroZoomIsSafe) {
    View->SetZoomFactor(200);
    EXPECT_EQ(View->GetPoint({101, 51}), (TPoint{50, 25}));
    EXPECT_EQ(View->ScreenToView({101, 53}), (TPoint{50, 26})); // rounds, halves to even
    View->SetZoomFactor(100);
    EXPECT_EQ(View->GetPoint({101, 51}), (TPoint{101, 51}));
    for (qint32 z : {0, -5}) {
        View->SetZoomFactor(z);
        EXPECT_EQ(View->GetPoint({101, 51}), (TPoint{0, 0}));
        EXPECT_EQ(View->ScreenToView({101, 51}), (TPoint{0, 0}));
        EXPECT_EQ(View->getObjectAt({10, 10}), nullptr);
        EXPECT_EQ(View->HitTestView({10, 10}).Region, htNone);
        QImage img = Canvas(400, 300);
        QPainter p(&img);
        View->PaintTo(p, img.rect()); // nothing divides by zero
    }
}

// The canvas is the room at the zoom plus 10 pixels, but never smaller than the scroll area.
TEST_F(ViewZoom, CanvasFollowsTheRoomButFillsTheScrollArea) {
    Extend(1000, 800);
    const QSize client = Area->viewport()->size();
    View->SetZoomFactor(10); // 100 x 80 pixels: smaller than the scroll area
    EXPECT_EQ(View->size(), client);
    View->SetZoomFactor(150); // 1500 x 1200 + 10
    EXPECT_EQ(View->size(), QSize(1510, 1210));
    // The scroll position survives a size change.
    View->SetSCrollPos({300, 200});
    View->SetZoomFactor(200);
    EXPECT_EQ(View->SCrollPos(), QPoint(300, 200));

    // Scrolling an object into view: its rectangle with 60 units around it comes into sight,
    // from either side.
    TQV_Object* mark = Room->GetChild(0); // at (990, 790), 10 x 10
    View->ScrollIntoView(mark);
    const QRect visible(View->SCrollPos(), client);
    EXPECT_TRUE(visible.contains(QRect(990 * 2, 790 * 2, 20, 20))) << visible.x() << " " << visible.y();
    EXPECT_EQ(visible.right() + 1, View->width()); // the margin reaches past the canvas's end
    auto* origin = new TQV_Object(qvShape, Room.get(), {0, 0, 10, 10});
    View->ScrollIntoView(origin);
    EXPECT_EQ(View->SCrollPos(), QPoint(0, 0));
}

// The zoom-rectangle tool: a click steps once and centres the point; results are kept within
// 10 ... 200; zooming to an object never goes above 200 and a zero-size object keeps the zoom.
TEST_F(ViewZoom, ZoomRectangleAndZoomToFitLimits) {
    const QSize client = Area->viewport()->size();
    struct Case {
        qint32 Zoom;
        TZoomMode Mode;
        qint32 Expected;
    } cases[] = {{100, zmZoomIn, 150}, {100, zmZoomOut, 75}, {200, zmZoomIn, 200},
                 {25, zmZoomOut, 10},  {10, zmZoomOut, 10}};
    for (const Case& c : cases) {
        View->SetZoomFactor(c.Zoom);
        QRect rcnew;
        const qint32 z = View->ZoomRectangle(QRect(200, 150, 0, 0), c.Mode, rcnew);
        EXPECT_EQ(z, c.Expected) << c.Zoom;
        // Centred on the clicked point (in view units 200 * 100 / zoom).
        const double cx = 200.0 * 100 / c.Zoom;
        const qint32 w = qRound(client.width() * 100.0 / z);
        EXPECT_NEAR(rcnew.x(), std::max(0.0, (qRound(cx) - w / 2) * z / 100.0), 1.0) << c.Zoom;
    }
    // A band a quarter of the client area zooms in four times, limited to 200.
    View->SetZoomFactor(25);
    QRect rcnew;
    EXPECT_NEAR(View->ZoomRectangle(QRect(0, 0, client.width() / 4, client.height() / 4),
                                    zmZoomIn, rcnew),
                100, 2);
    View->SetZoomFactor(100);
    EXPECT_EQ(View->ZoomRectangle(QRect(0, 0, 20, 20), zmZoomIn, rcnew), 200);

    TQV_Table* table = AddTable(100, 100);
    TQV_Object small(qvShape, nullptr, {0, 0, 100, 50});
    EXPECT_EQ(View->ZoomToFit(&small, rcnew), 200);
    TQV_Object big(qvShape, nullptr, {0, 0, 40000, 30000});
    EXPECT_EQ(View->ZoomToFit(&big, rcnew), 1); // may go below 10
    TQV_Object flat(qvShape, nullptr, {10, 10, 0, 50});
    View->SetZoomFactor(75);
    EXPECT_EQ(View->ZoomToFit(&flat, rcnew), 75);
    // A seat of a table zooms to its table.
    EXPECT_EQ(View->GetZoomObject(table->GetSeat(0)), table);
    EXPECT_EQ(View->GetZoomObject(table), table);
}

// The wheel takes the next zoom step and keeps the point under the mouse where it was; at the
// highest step the zoom stays and the scroll adjustment is made with the unchanged zoom.
TEST_F(ViewZoom, WheelStepsTheZoomAroundTheMouse) {
    const auto wheel = [&](int dy, QPoint at) {
        QWheelEvent e(at, View->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(View, &e);
        EXPECT_TRUE(e.isAccepted());
    };
    Extend(2000, 1600);
    wheel(120, {200, 150});
    EXPECT_EQ(View->zoomfactor(), 150);
    wheel(-120, {200, 150});
    wheel(-120, {200, 150});
    EXPECT_EQ(View->zoomfactor(), 75);
    View->SetZoomFactor(400);
    View->SetSCrollPos({1000, 1000});
    const QPoint before = View->SCrollPos();
    wheel(120, {10, 10}); // top step: zoom kept, view still moves towards the mouse
    EXPECT_EQ(View->zoomfactor(), 400);
    EXPECT_NE(View->SCrollPos(), before);
}

// After a panning release the view coasts with the last speed, decaying by 0.83 per tick, and
// stops only when both speeds are below 0.005 pixels per millisecond.
TEST_F(ViewZoom, PanningPullsTheViewAndCoastingDecays) {
    Extend(2000, 1600);
    View->SetZoomFactor(200);
    View->SetCurrentEditMode(remPanning);
    View->SetSCrollPos({400, 400});
    QTest::mousePress(View, Qt::LeftButton, {}, {500, 500});
    MoveTo({450, 480});
    EXPECT_EQ(View->SCrollPos(), QPoint(450, 420));
    View->TrackingTick(10); // a tick while the button is held measures the speed
    EXPECT_FLOAT_EQ(View->SpeedX(), 5.0f);
    EXPECT_FLOAT_EQ(View->SpeedY(), 2.0f);
    QTest::mouseRelease(View, Qt::LeftButton, {}, {450, 480});
    EXPECT_TRUE(View->Coasting());

    View->SetSpeed(0.5f, 0.0f);
    const QPoint start = View->SCrollPos();
    View->TrackingTick(10);
    EXPECT_EQ(View->SCrollPos(), start + QPoint(5, 0));
    EXPECT_FLOAT_EQ(View->SpeedX(), 0.5f * 0.83f);
    View->SetSpeed(0.005f, 0.0f); // exactly the limit keeps coasting
    View->TrackingTick(15);
    EXPECT_TRUE(View->Coasting());
    View->SetSpeed(0.0049f, 0.0049f);
    View->TrackingTick(15);
    EXPECT_FALSE(View->Coasting());
}

// Options of one exclusion group switch each other off; switching off leaves none on. Every
// change is written to the user's settings.
TEST_F(ViewZoom, ExclusiveViewOptionsAndGuestScores) {
    View->SetViewOptions({voGuestLabelsFull, voGuestLabelsCustom, voGuestRole1, voTableLabels});
    View->SetViewOption(voGuestLabelsFirst, true);
    EXPECT_EQ(View->viewoptions(), (TViewOptions{voGuestLabelsFirst, voGuestRole1, voTableLabels}));
    View->SetViewOption(voGuestLabelsFirst, false);
    EXPECT_EQ(View->viewoptions() * GuestLabelViewOptions, TViewOptions{});
    View->SetViewOption(voSeatOccupied2, true);
    EXPECT_EQ(View->viewoptions(), (TViewOptions{voSeatOccupied2, voTableLabels}));
    EXPECT_EQ(Host.ScoreUpdates, 0);
    View->SetViewOption(voGuestStates, true);
    EXPECT_EQ(Host.ScoreUpdates, 1);
}

// The grid picture is rebuilt only when its size, the zoom, the module or the colour change;
// its lines lie every module x 10 view units.
TEST_F(ViewZoom, GridPictureIsCachedAndLinesFollowTheModule) {
    View->SetShowGrid(true);
    View->SetGridColor(0xFF0000FF);
    QImage img = Canvas(400, 300, Qt::white);
    {
        QPainter p(&img);
        View->PaintTo(p, img.rect());
    }
    const qint64 key = View->GridImage().cacheKey();
    {
        QPainter p(&img);
        View->PaintTo(p, img.rect());
    }
    EXPECT_EQ(View->GridImage().cacheKey(), key);
    // A vertical line at x = 60 (6 x 10 view units), none at x = 30.
    int at60 = 0, at30 = 0;
    for (int y = 0; y < 280; ++y) {
        at60 += qBlue(img.pixel(60, y)) > 200 && qRed(img.pixel(60, y)) < 100;
        at30 += qBlue(img.pixel(30, y)) > 200 && qRed(img.pixel(30, y)) < 100;
    }
    EXPECT_GT(at60, 50);
    EXPECT_LE(at30, 5); // only the dots of the horizontal lines
    View->SetGridMod(3);
    {
        QPainter p(&img);
        View->PaintTo(p, img.rect());
    }
    EXPECT_NE(View->GridImage().cacheKey(), key);
}

using ViewHints = ViewTest;

// Over a seated guest the name and seat; over an empty seat the empty-seat text, unless the
// seat is hidden or blocked; over a table its name; elsewhere nothing.
TEST_F(ViewHints, SeatsTablesAndHiddenSeats) {
    EventScope ev;
    TQV_Table* table = AddTable(100, 100);
    TQV_Seat* seated = table->GetSeat(0);
    TQV_Seat* empty = table->GetSeat(1);
    seated->setGuestInternal(ev.AddGuest(QStringLiteral("Ann")));
    const auto hintAt = [&](TQV_Object* obj, QString& text) {
        const TGPRect r = obj->GetObjectWorldRect();
        QRect rect;
        QPoint pos;
        int ms = 0;
        return View->DoShowHint(QPoint(r.X + r.Width / 2, r.Y + r.Height / 2), text, rect, pos,
                                ms);
    };
    QString text;
    ASSERT_TRUE(hintAt(seated, text));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ann\n"))) << text.toStdString();
    ASSERT_TRUE(hintAt(empty, text));
    EXPECT_TRUE(text.startsWith(QStringLiteral("This seat is empty\n"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(empty->GetDisplayName()));

    TSeatFlagSet hidden = empty->SeatFlags();
    hidden.Include(sfBlocked);
    empty->SetSeatFlags(hidden);
    EXPECT_FALSE(hintAt(empty, text));
    TSeatFlagSet seatedHidden = seated->SeatFlags();
    seatedHidden.Include(sfHidden);
    seated->SetSeatFlags(seatedHidden);
    EXPECT_TRUE(hintAt(seated, text)); // a guest on a hidden seat still shows

    QRect rect;
    QPoint pos;
    int ms = 0;
    EXPECT_TRUE(View->DoShowHint(QPoint(250, 220), text, rect, pos, ms)); // the table top
    EXPECT_EQ(text, table->GetDisplayName());
    EXPECT_FALSE(View->DoShowHint(QPoint(800, 700), text, rect, pos, ms));
}
