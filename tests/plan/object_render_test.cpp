// Pictures of rooms and tables by object id, as reports ask for them: finding the object,
// fitting it into a rectangle, the bitmap sizes, the report turn of a table and what is given
// back afterwards.

#include "eventdata/event.h"
#include "eventdata/room_list.h"
#include "factory_fixture.h"
#include "plan/object_render.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"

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

} // namespace
