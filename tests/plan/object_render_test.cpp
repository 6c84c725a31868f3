// Pictures of rooms and tables by object id, as reports ask for them: finding the object,
// fitting it into a rectangle, the bitmap sizes, the report turn of a table and what is given
// back afterwards.

#include "eventdata/event.h"
#include "eventdata/room_list.h"
#include "factory_fixture.h"
#include "plan/object_render.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "plan_fakes.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>

using namespace qv;
using namespace qv::test;

namespace {

class ObjectRender : public FactoryTest {
protected:
    TQV_Group* AddRoom(qint32 width, qint32 height) {
        return Event.RoomList()->AddRoomWithPlan(std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, width, height}),
                                                 QStringLiteral("Room"));
    }
    static TQV_Table* AddTable(TQV_Group* room, std::unique_ptr<TQV_Table> table, qint32 x, qint32 y) {
        TQV_Table* t = table.get();
        t->MoveAbsolute(x, y);
        room->AddChild(table.release());
        return t;
    }
    // The bounding box of what was drawn (non-white pixels) on a white picture.
    static QRect Drawn(const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    }

    TQV_Event Event;
};

TEST_F(ObjectRender, FindsRoomsAndTablesByTheirIds) {
    TQV_Group* hall = AddRoom(1200, 900);
    TQV_Group* garden = AddRoom(600, 600);
    AddTable(hall, F().CreateRoundTable(8, 120, kStyle, false), 100, 100);
    TQV_Table* second = AddTable(hall, F().CreateRoundTable(6, 100, kStyle, false), 500, 100);
    const struct {
        const char* id;
        TQV_Object* expected;
    } cases[] = {
        {"ROOM_0", hall},          {"ROOM_1", garden},        {"ROOM_0:TABLE_1", second},
        {"ROOM_2", nullptr},       {"ROOM_-1", nullptr},      {"ROOM_x", nullptr},
        {"ROOM_", nullptr},        {"ROOM_0:TABLE_2", nullptr}, {"ROOM_0:TABLE_x", nullptr},
        {"ROOM_0:DESK_1", nullptr}, {"ROOM_5:TABLE_0", nullptr}, {"", nullptr},
        {"room_0", nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FindObjectById(Event, QLatin1String(c.id)), c.expected) << c.id;
}

TEST_F(ObjectRender, DrawsTheObjectInsideItsRectangleAndNothingForAnUnknownId) {
    TQV_Group* hall = AddRoom(1200, 900);
    AddTable(hall, F().CreateRoundTable(8, 120, kStyle, false), 100, 100);
    const QRect target(40, 30, 200, 150);
    for (const char* id : {"ROOM_0", "ROOM_0:TABLE_0", "ROOM_0:TABLE_0|seatno_large|guestnames_full"}) {
        QImage image(300, 220, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter g(&image);
            RenderObject(Event, g, QLatin1String(id), target.x(), target.y(), target.width(), target.height());
        }
        const QRect drawn = Drawn(image);
        EXPECT_FALSE(drawn.isEmpty()) << id;
        EXPECT_TRUE(target.adjusted(-1, -1, 1, 1).contains(drawn)) << id << " drawn " << drawn.x() << ','
                                                                   << drawn.y() << ' ' << drawn.width() << 'x'
                                                                   << drawn.height();
    }
    QImage image(300, 220, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter g(&image);
        RenderObject(Event, g, QStringLiteral("ROOM_3|seatno_large"), 0, 0, 300, 220);
    }
    EXPECT_TRUE(Drawn(image).isEmpty());
    EXPECT_TRUE(RenderObjectBitmap(Event, QStringLiteral("ROOM_0:TABLE_7")).isNull());
}

TEST_F(ObjectRender, BitmapsAreTwiceThePlanOrThreeThousandPixelsOnTheLongerSide) {
    const struct {
        qint32 width, height;
        QSize expected;
    } cases[] = {{1200, 900, {2400, 1800}}, {1500, 600, {3000, 1200}}, {6000, 3000, {3000, 1500}}};
    for (const auto& c : cases) {
        AddRoom(c.width, c.height);
        const QImage bitmap =
            RenderObjectBitmap(Event, QStringLiteral("ROOM_%1").arg(Event.RoomList()->Count() - 1));
        EXPECT_EQ(bitmap.size(), c.expected) << c.width << 'x' << c.height;
        EXPECT_EQ(bitmap.pixel(0, 0), qRgba(255, 255, 255, 0));
    }
}

TEST_F(ObjectRender, ATableHigherThanWideIsDrawnTurnedAndGivenBackUnchanged) {
    TQV_Group* hall = AddRoom(2000, 2000);
    // A long table standing upright: seats on its left and right side only.
    TQV_Table* table = AddTable(hall, F().CreateRectTable(4, 1, 4, 0, 4, 0, kStyle, 0, 0, false), 200, 200);
    ASSERT_GT(table->EHeight(), table->EWidth());
    const TGPRect before = table->ERect();
    std::vector<TSeatOrientation> orients;
    for (qint32 i = 0; i < table->GetSeatCount(); ++i)
        orients.push_back(table->GetSeat(i)->ESeatOrient());
    const qint32 angleBefore = table->GetAngle();
    const TViewmode modeBefore = PaintViewMode;
    PaintViewMode = vmRoomDesigner;
    const QImage bitmap = RenderObjectBitmap(Event, QStringLiteral("ROOM_0:TABLE_0"));
    ASSERT_FALSE(bitmap.isNull());
    EXPECT_GT(bitmap.width(), bitmap.height());
    EXPECT_EQ(table->GetAngle(), angleBefore);
    const TGPRect after = table->ERect();
    EXPECT_EQ(std::tie(after.X, after.Y, after.Width, after.Height), std::tie(before.X, before.Y, before.Width, before.Height));
    for (qint32 i = 0; i < table->GetSeatCount(); ++i)
        EXPECT_EQ(table->GetSeat(i)->ESeatOrient(), orients[size_t(i)]) << i;
    EXPECT_EQ(PaintViewMode, vmRoomDesigner);
    PaintViewMode = modeBefore;
}

// Ids that name nothing give no picture and no data; option keys the program does not know are
// passed over, so an id from a newer layout still draws.
TEST_F(ObjectRender, UnknownIdsGiveNothingAndUnknownOptionKeysArePassedOver) {
    TQV_Group* hall = AddRoom(1200, 900);
    AddTable(hall, F().CreateRoundTable(8, 120, kStyle, false), 100, 100);
    for (const char* id : {"ROOM_x", "ROOM_-1", "ROOM_0:TABLE_999", "ROOM_1", "ROOM_0:TABLE_-1|seatno_large"}) {
        EXPECT_TRUE(RenderObjectBitmap(Event, QLatin1String(id)).isNull()) << id;
        EXPECT_TRUE(RenderObjectJpeg(Event, QLatin1String(id)).isEmpty()) << id;
    }
    const QImage known = RenderObjectBitmap(Event, QStringLiteral("ROOM_0:TABLE_0|seatno_large"));
    const QImage withUnknown =
        RenderObjectBitmap(Event, QStringLiteral("ROOM_0:TABLE_0|seatno_large|no_such_option|"));
    ASSERT_FALSE(known.isNull());
    EXPECT_EQ(withUnknown, known);
    // Without options the picture shows the seat numbers for printing.
    EXPECT_EQ(RenderObjectBitmap(Event, QStringLiteral("ROOM_0:TABLE_0")), known);
}

// The JPEG data is the bitmap on white: same size, transparent places white, readable as JPEG.
TEST_F(ObjectRender, TheJpegIsTheBitmapOnWhite) {
    TQV_Group* hall = AddRoom(1200, 900);
    AddTable(hall, F().CreateRoundTable(8, 120, kStyle, false), 100, 100);
    const QByteArray jpeg = RenderObjectJpeg(Event, QStringLiteral("ROOM_0"));
    ASSERT_FALSE(jpeg.isEmpty());
    QBuffer buffer;
    buffer.setData(jpeg);
    QImageReader reader(&buffer);
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage decoded = reader.read();
    ASSERT_EQ(decoded.size(), QSize(2400, 1800));
    const QColor corner = decoded.pixelColor(3, 3);
    EXPECT_GE(std::min({corner.red(), corner.green(), corner.blue()}), 250);
    EXPECT_EQ(corner.alpha(), 255);
}

// Guest name labels that stick out of a table (set left of its seat) move the table into the picture and widen it by
// as much: nothing is cut at the edges and no empty margin is left on the far side. The room
// and the table are kept as review pictures.
TEST_F(ObjectRender, GuestLabelsStickingOutWidenThePictureWithoutCuttingIt) {
    EventScope ev;
    TQV_Group* hall = ev.Event.RoomList()->AddRoomWithPlan(
        std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 1200, 900}), QStringLiteral("Hall"));
    TQV_Table* table = AddTable(hall, F().CreateRectTable(1, 1, 0, 1, 0, 0, kStyle, 0, 0, false), 60, 300);
    AddTable(hall, F().CreateRoundTable(8, 120, kStyle, false), 700, 300);
    const QString names[] = {QStringLiteral("Maria Magdalena von Hohenzollern"), QStringLiteral("Jürgen Weiß"),
                             QStringLiteral("Ann Lee"), QStringLiteral("Bartholomäus Großkreutz")};
    for (qint32 i = 0; i < table->GetSeatCount(); ++i) {
        table->GetSeat(i)->setGuestInternal(ev.AddGuest(names[i % 4]));
        table->GetSeat(i)->SetLabelPos(slpLeft);
    }

    const QImage plain = RenderObjectBitmap(ev.Event, QStringLiteral("ROOM_0:TABLE_0|seatno_large"));
    const QImage labelled = RenderObjectBitmap(ev.Event, QStringLiteral("ROOM_0:TABLE_0|seatno_large|guestnames_full"));
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(labelled.isNull());
    EXPECT_GT(labelled.width(), plain.width());
    const auto ink = [](const QImage& image) {
        QRect box;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    box = box.united(QRect(x, y, 1, 1));
        return box;
    };
    // The labels reach the left edge uncut; the table keeps its place from the right edge.
    EXPECT_LE(ink(labelled).left(), 4);
    EXPECT_NEAR(labelled.width() - ink(labelled).right(), plain.width() - ink(plain).right(), 1);

    QDir().mkpath(ArtifactDir());
    const QImage room = RenderObjectBitmap(ev.Event, QStringLiteral("ROOM_0|seatno_large|guestnames_full|tablenames"));
    ASSERT_FALSE(room.isNull());
    for (const auto& [image, name] : {std::pair{labelled, "rendered_table.png"}, std::pair{room, "rendered_room.png"}}) {
        QImage onWhite(image.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter(&onWhite).drawImage(0, 0, image);
        EXPECT_TRUE(onWhite.save(ArtifactDir() + u'/' + QLatin1String(name))) << name;
    }
}

} // namespace
