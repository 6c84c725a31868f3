// What the room view paints: labels laid out once give the same picture as labels laid out
// afresh, a frame painted in pieces equals the frame painted whole, and review pictures of a
// seated room at two zooms and of a selection with its handles.

#include "view_fixture.h"

#include "plan/object_group.h"
#include "plan/shape_object.h"
#include "seated_room.h"

#include <QDir>

using namespace qv;
using namespace qv::test;

namespace {

const TViewOptions kSeatedOptions{voSeatNumbers,     voGuestRole1,    voTableLabels,
                                  voGuestLabelsFull, voPosGuestLinks, voNegGuestLinks,
                                  voPrintAreas};

int DifferentPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

void SaveArtifact(const QImage& img, const QString& name) {
    QDir().mkpath(ArtifactDir());
    const QString path = ArtifactDir() + u'/' + name;
    EXPECT_TRUE(img.save(path)) << path.toStdString();
}

} // namespace

class ViewPaint : public ViewTest {
protected:
    // The room view's window onto the seated room at a zoom: the visible part painted into a
    // picture the size of the scroll area, as the screen shows it; with a tile, only that part
    // of the window is exposed (the rest of the picture is not to be looked at).
    QImage Frame(qint32 zoom, QPoint scroll, const QRect* tile = nullptr) {
        View->SetZoomFactor(zoom);
        View->SetSCrollPos(scroll);
        const QPoint s = View->SCrollPos();
        QImage img(Area->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::white);
        QPainter p(&img);
        p.translate(-s.x(), -s.y());
        const QRect whole(s, img.size());
        View->PaintTo(p, tile ? tile->translated(s) : whole);
        return img;
    }
};

// The labels of a seated room drawn from cached layouts are the labels drawn afresh; a renamed
// guest's label follows the new name; painting the window in four pieces, each with its own
// exposed rectangle, gives the frame painted at once.
TEST_F(ViewPaint, CachedLabelsAndPiecewisePaintingKeepThePicture) {
    TSeatedRoom seated(6, 3);
    Host.Mode = vmGuestMode;
    View->SetObjTree(seated.Room.get());
    View->SetViewOptions(kSeatedOptions);
    Area->resize(900, 700);
    ReleaseGuestLabelCache();
    const QImage fresh = Frame(100, {0, 0});
    const QImage cached = Frame(100, {0, 0});
    EXPECT_EQ(DifferentPixels(fresh, cached), 0);

    const QSize size = fresh.size();
    QImage pieces(size, QImage::Format_ARGB32_Premultiplied);
    pieces.fill(Qt::white);
    for (const QRect& tile : {QRect(0, 0, 450, 350), QRect(450, 0, size.width() - 450, 350),
                              QRect(0, 350, 450, size.height() - 350),
                              QRect(450, 350, size.width() - 450, size.height() - 350)}) {
        const QImage part = Frame(100, {0, 0}, &tile);
        QPainter p(&pieces);
        p.drawImage(tile.topLeft(), part, tile);
    }
    EXPECT_EQ(DifferentPixels(fresh, pieces), 0);

    // At zoom 25 the names are marks, also kept between paints; table pictures are made at
    // the size they are seen.
    ReleaseGuestLabelCache();
    const QImage smallFresh = Frame(25, {0, 0});
    EXPECT_EQ(DifferentPixels(smallFresh, Frame(25, {0, 0})), 0);
    const TQV_Table* t0 = seated.Tables[0];
    EXPECT_EQ(t0->CachedImage().width(), (t0->EWidth() + 3) / 4);
    Frame(100, {0, 0});
    EXPECT_EQ(t0->CachedImage().width(), t0->EWidth());

    TQV_Guest* guest = seated.Tables[0]->GetSeat(0)->GetGuest();
    guest->FGuestData->SetField(QStringLiteral("FIRSTNAME"), QStringLiteral("Maximiliane"));
    const QImage renamed = Frame(100, {0, 0});
    ReleaseGuestLabelCache();
    EXPECT_EQ(DifferentPixels(renamed, Frame(100, {0, 0})), 0);
    EXPECT_GT(DifferentPixels(renamed, fresh), 0);
}

// The marks that stand in for names too small to read follow the guest label font: a larger
// font gives longer bars at once, as a room drawn afresh in it has them, and the old font gives
// the old bars back.
TEST_F(ViewPaint, NameMarksFollowTheLabelFont) {
    TSeatedRoom seated(6, 3);
    Host.Mode = vmGuestMode;
    View->SetObjTree(seated.Room.get());
    View->SetViewOptions(kSeatedOptions);
    Area->resize(900, 700);
    ASSERT_NE(GPGuestLabelFont, nullptr);
    const QFont before = *GPGuestLabelFont;
    ReleaseGuestLabelCache();
    const QImage small = Frame(25, {0, 0});
    QFont wider = before;
    wider.setPointSizeF(before.pointSizeF() * 1.1);
    wider.setLetterSpacing(QFont::PercentageSpacing, 140);
    *GPGuestLabelFont = wider;
    const QImage widened = Frame(25, {0, 0});
    ReleaseGuestLabelCache();
    const QImage widenedFresh = Frame(25, {0, 0});
    *GPGuestLabelFont = before;
    const QImage back = Frame(25, {0, 0});
    EXPECT_GT(DifferentPixels(small, widened), 0);
    EXPECT_EQ(DifferentPixels(widened, widenedFresh), 0);
    EXPECT_EQ(DifferentPixels(small, back), 0);
}

// Review pictures: the benchmark's room of 200 tables with 2,000 seated guests, their labels
// and relation lines, at zoom 25 (whole room; the names are marks there) and at zoom 100.
TEST_F(ViewPaint, SeatedRoomReviewPictures) {
    TSeatedRoom seated(200, 20);
    Host.Mode = vmGuestMode;
    View->SetObjTree(seated.Room.get());
    View->SetViewOptions(kSeatedOptions);
    seated.Room->AddPrintArea(QStringLiteral("Stage"), {100, 110, 1800, 820});
    Area->resize(1920, 1080);
    const QImage whole = Frame(25, {0, 0});
    SaveArtifact(whole, QStringLiteral("room_view_zoom25.png"));
    const QImage near = Frame(100, {0, 0});
    SaveArtifact(near, QStringLiteral("room_view_zoom100.png"));
    // Both show the tables and labels (not an empty frame).
    EXPECT_GT(DifferentPixels(whole, Canvas(whole.width(), whole.height(), Qt::white)),
              whole.width() * whole.height() / 10);
    EXPECT_GT(DifferentPixels(near, Canvas(near.width(), near.height(), Qt::white)),
              near.width() * near.height() / 10);
}

// Review picture: in the room designer, a selected table and a selected turned shape with their
// frames and handles, a help line, a print area and a rubber band being drawn.
TEST_F(ViewPaint, SelectionWithHandlesReviewPicture) {
    TQV_Table* table = AddTable(60, 60);
    auto* shape =
        new TQV_ShapeObject(nullptr, shdtEllipse, {480, 100, 160, 90}, 0xFF204080, 0xFFA0C0F0, 2);
    shape->SetAngle(20);
    Room->AddChild(shape);
    View->SetVertHelpLine(440);
    Room->AddPrintArea(QStringLiteral("Entrance"), {20, 20, 700, 420});
    View->SelectObject(table, true);
    View->SelectObject(shape, false);
    // Shift keeps the selection while a band is drawn.
    QTest::mousePress(View, Qt::LeftButton, Qt::ShiftModifier, {560, 330});
    MoveTo({700, 420}, Qt::ShiftModifier);
    Area->resize(760, 480);
    const QImage img = Frame(100, {0, 0});
    QTest::mouseRelease(View, Qt::LeftButton, Qt::ShiftModifier, {700, 420});
    SaveArtifact(img, QStringLiteral("room_view_selection.png"));
    // The selection fill of the table is drawn (a faint red over its top).
    const TGPRect r = table->GetObjectWorldRect();
    const QRgb c = img.pixel(r.X + 30, r.Y + 30);
    EXPECT_GT(qRed(c), qBlue(c));
}
