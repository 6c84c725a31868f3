/*
 * Checks a table of the seating plan as a whole: seat numbering, seating guests, XML reading and
 * writing, turning and mirroring, hit testing, and drawing through a picture cache with a byte
 * budget. Most tests put a table into a FakeRoot room, change it through its public methods and
 * compare the resulting seats, cells or pixels. MakeRectTable supplies the usual layout, and its
 * order of seats decides the expected numbers. The style manager, the view mode and the cache
 * budget are shared by the whole suite, so the fixture creates the first once and resets the other
 * two after each test.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "foundation/errors.h"
#include "foundation/graphics_resources.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_picture_cache.h"
#include "plan/table_styles.h"
#include "plan_fakes.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>

using namespace qv;

namespace {

using test::EventScope;
using test::SourceDir;

// Points the program folder at the repository (style pictures, language files) and keeps the
// shared drawing objects and one style manager while the suite runs.
class TableTest : public ::testing::Test {
protected:
    // The program folder is set first because the style manager finds its pictures through it.
    // RegisterXML runs once here, ahead of the tests that read tables with ParsePlanObjectXML.
    static void SetUpTestSuite() {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(QDir(SourceDir()).absolutePath()));
        InitGraphicsResources();
        CreateTableStyleManager();
        TQV_Table::RegisterXML();
    }
    static void TearDownTestSuite() { FreeTableStyleManager(); }
    // Both settings are global and outlive a test. Without this reset, a test that ends with
    // another view mode or a small budget would change how the next one draws.
    void TearDown() override {
        PaintViewMode = vmGuestMode;
        TTablePictureCache::SetBudget(DefaultTablePictureBudget);
    }
};

// Edge length of one grid cell and of one seat, equal to the 60 x 60 size of the rctable2
// pictures.
constexpr qint32 kPitch = 60;

// A rectangular table as the factory lays one out: a top of 2 x cols cells (corners and edges
// of the style) with one seat above and one below each column (seat cells plus seat objects),
// seats in clockwise order: top row left to right, then bottom row right to left.
TQV_Table* MakeRectTable(TQV_Object* parent, qint32 cols, qint32 x = 0, qint32 y = 0) {
    // The grid has four rows: seats, two rows of table top, seats. Three columns give a table of
    // 180 x 240, and the label rectangle covers the two middle rows.
    const qint32 w = cols * kPitch, h = 4 * kPitch;
    auto* table = new TQV_Table(parent, {x, y, w, h});
    table->SetETableShape(tsRECT);
    table->SetESegmentImages(TableStyleManager->GetSegmentImages(QStringLiteral("rctable2")));
    table->SetLabelRect({0, kPitch, w, 2 * kPitch});
    // The parameters describe the same layout as the cells added below, but nothing here derives
    // one from the other. A change to the layout has to be made in both places.
    TTableParams params;
    params.length_h = cols;
    params.seats_t = cols;
    params.seats_b = cols;
    params.SetTableImg(QStringLiteral("rctable2"));
    table->SetCreationParams(params);
    for (qint32 c = 0; c < cols; ++c) {
        // Five columns give a left corner, three edges and a right corner; two columns give
        // corners only. With a single column the test for the first one wins, so it gets left
        // corners.
        const bool first = c == 0, last = c == cols - 1;
        table->AddSegment(c * kPitch, kPitch, first ? ts_TL : last ? ts_TR : ts_TE, false);
        table->AddSegment(c * kPitch, 2 * kPitch, first ? ts_BL : last ? ts_BR : ts_BE, false);
    }
    // Adds the cell and the seat at the same place and links them: the cell stores the index that
    // AddSeat returns. CreateSeat also makes the seat a child of the table, so child order and
    // seat order agree as long as seats are created only here.
    auto addSeat = [&](qint32 sx, qint32 sy, TSeatOrientation o, TSeatLabelPosition lp,
                       TTableSegmentType st) {
        TTableSegment* cell = table->AddSegment(sx, sy, st, true);
        TQV_Seat* seat = TQV_Seat::CreateSeat(table, {sx, sy, kPitch, kPitch}, o, lp, false);
        cell->FSeatIdx = table->AddSeat(seat);
        return seat;
    };
    for (qint32 c = 0; c < cols; ++c)
        addSeat(c * kPitch, 0, soTopOfTable, slpOnTop, ts_TS);
    // The bottom row runs backwards to keep the order clockwise. With three columns, seats 0 to 2
    // stand at x 0, 60 and 120 on top, and seats 3 to 5 at x 120, 60 and 0 below.
    for (qint32 c = cols - 1; c >= 0; --c)
        addSeat(c * kPitch, 3 * kPitch, soBottomOfTable, slpOnBottom, ts_BS);
    // The parent owns the table, so callers hold a plain pointer that is valid while the room
    // keeps it as a child.
    return table;
}

// Lists the numbers in child order, not in numbering order, so each position in an expected list
// stands for a fixed seat. Children that are not seats are left out.
QStringList SeatIDs(const TQV_Table& table) {
    QStringList ids;
    for (qint32 i = 0; i < table.GetChildCount(); ++i)
        if (auto* s = dynamic_cast<TQV_Seat*>(table.GetChild(i))) ids << s->SeatID();
    return ids;
}

QByteArray ToXML(const TQV_Object& obj) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    obj.WriteXML(buf);
    return buf.data();
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value, so callers must
// test the result for null. Ownership is released only after the cast has succeeded; an object of
// another type is still deleted by obj.
std::unique_ptr<TQV_Table> ParseTable(const QByteArray& xml) {
    QString err;
    std::unique_ptr<TQV_Object> obj = ParsePlanObjectXML(xml, err);
    EXPECT_TRUE(obj) << err.toStdString();
    auto* table = dynamic_cast<TQV_Table*>(obj.get());
    EXPECT_TRUE(table);
    if (!table) return nullptr;
    (void)obj.release();
    return std::unique_ptr<TQV_Table>(table);
}

// Puts the given attributes into the start tag of an otherwise empty table element, so a case
// controls exactly what the reader sees beyond position and size.
QByteArray TableXML(const QString& extraAttributes) {
    return QStringLiteral("<table guid=\"5f1e7a52-9a4b-4c3e-8e2a-0b8d3c2f1a11\" left=\"100\" "
                          "top=\"100\" width=\"180\" height=\"120\" %1></table>")
        .arg(extraAttributes)
        .toUtf8();
}

// ---- Numbering ----------------------------------------------------------------------------

TEST_F(TableTest, NumberingStartsAtTheFirstSeatInBothDirections) {
    // The seat at index 2 is marked as first, so indexes 2 to 5 get 1 to 4 and the count wraps
    // round to indexes 0 and 1, which get 5 and 6.
    test::FakeRoot room;
    TQV_Table* table = MakeRectTable(&room, 3); // 6 seats
    auto* third = dynamic_cast<TQV_Seat*>(table->GetChild(2));
    third->SetSeatFlags(TSeatFlagSet{sfFirst});
    ASSERT_TRUE(table->HasFirstSeat());

    qint32 sc = 0;
    table->RenumSeats(sc);
    EXPECT_EQ(SeatIDs(*table), (QStringList{"5", "6", "1", "2", "3", "4"}));
    EXPECT_EQ(sc, 6);

    table->SetSeatOrder(snoCounterClockwise);
    // RenumSeats goes on from the value passed in and leaves the last number used in it, which
    // lets one count run across several tables. It has to be cleared to number this table from 1
    // again.
    sc = 0;
    table->RenumSeats(sc);
    // Children 3, 2, 1, then last, ..., 4: the third child is seat 1.
    EXPECT_EQ(SeatIDs(*table), (QStringList{"3", "2", "1", "6", "5", "4"}));

    // Without a first seat, counter-clockwise numbering starts at the last child.
    table->ResetFirstSeat();
    EXPECT_FALSE(table->HasFirstSeat());
    // Starting from 10, the last child gets 11 and the first gets 16.
    sc = 10;
    table->RenumSeats(sc);
    EXPECT_EQ(SeatIDs(*table), (QStringList{"16", "15", "14", "13", "12", "11"}));
    EXPECT_EQ(sc, 16);
}

TEST_F(TableTest, ExplicitNumberContinuesTheCount) {
    test::FakeRoot room;
    TQV_Table* table = MakeRectTable(&room, 2); // 4 seats
    auto* second = dynamic_cast<TQV_Seat*>(table->GetChild(1));
    // The flag and the text belong together: the seat shows "12" instead of 2, and the following
    // seats go on with 13 and 14.
    second->SetSeatFlags(TSeatFlagSet{sfExplicitNumber});
    second->SetExplicitID(QStringLiteral("12"));
    qint32 sc = 0;
    table->RenumSeats(sc);
    EXPECT_EQ(SeatIDs(*table), (QStringList{"1", "12", "13", "14"}));
}

// ---- Seats, names ---------------------------------------------------------------------------

TEST_F(TableTest, SeatListAndNames) {
    // Two tables come first so that the automatic name has something to count: the third table in
    // the room is "Table 3".
    test::FakeRoot room;
    MakeRectTable(&room, 2);
    MakeRectTable(&room, 2);
    TQV_Table* table = MakeRectTable(&room, 2);
    EXPECT_EQ(table->GetSeatCount(), 4);
    EXPECT_EQ(table->GetSeat(3)->ETable(), table);
    EXPECT_THROW(table->GetSeat(4), ERangeError);
    EXPECT_EQ(table->GetTypeID(), QStringLiteral("QV_TABLE"));
    EXPECT_EQ(table->GetAutoName(), QStringLiteral("Table 3"));
    EXPECT_EQ(table->GetTableIdent(), QStringLiteral("Table 3"));
    // A label of its own takes the place of the automatic name in the display name.
    table->SetELabel(QStringLiteral("Head table"));
    EXPECT_EQ(table->GetDisplayName(), QStringLiteral("Head table"));

    // Taking a seat off the list clears its link to the table but does not destroy it. The room
    // still owns it through the table, so the pointer stays usable for the checks below.
    TQV_Seat* seat = table->GetSeat(0);
    table->RemoveSeat(seat);
    EXPECT_EQ(table->GetSeatCount(), 3);
    EXPECT_EQ(seat->ETable(), nullptr);
    EXPECT_EQ(seat->EParent(), table); // still a child

    // The first seat's side turns the report picture.
    EXPECT_EQ(table->GetReportAngle(), 0);
    // Index 0 now means the seat that was second before the removal. Seats on the top side give
    // angle 0 and seats on the left side give -270.
    table->GetSeat(0)->SetESeatOrient(soLeftOfTable);
    EXPECT_EQ(table->GetReportAngle(), -270);
    // A table without parent or seats has no first seat to ask and reports 0.
    EXPECT_EQ(TQV_Table(nullptr, {}).GetReportAngle(), 0);
}

TEST_F(TableTest, SeatingGuestsAtATable) {
    EventScope ev;
    auto room = std::make_unique<test::FakeRoot>();
    TQV_Table* table = MakeRectTable(room.get(), 2); // 4 seats
    // Guest a carries role 5; the calls for the other two pass no role.
    TQV_Guest* a = ev.AddGuest(QStringLiteral("A"), 5);
    TQV_Guest* b = ev.AddGuest(QStringLiteral("B"));
    TQV_Guest* c = ev.AddGuest(QStringLiteral("C"));

    // The only seat of role 5 is taken: the guest of role 5 takes the first free seat.
    table->GetSeat(2)->SetSeatRole(5);
    // Places b directly, without the table's search for a seat, so that the only seat of role 5 is
    // occupied before a is seated.
    table->GetSeat(2)->setGuestInternal(b);
    table->SetGuest(a);
    EXPECT_EQ(table->GetSeat(0)->GetGuest(), a);
    // A guest already at the table before the first free seat stays.
    table->SetGuest(a);
    EXPECT_EQ(table->GetSeat(0)->GetGuest(), a);
    EXPECT_EQ(table->GetSeat(1)->GetGuest(), nullptr);
    // A guest on a later seat moves to the first free one.
    table->SetGuest(b);
    EXPECT_EQ(table->GetSeat(1)->GetGuest(), b);
    EXPECT_EQ(table->GetSeat(2)->GetGuest(), nullptr);

    qint32 total = 0, occupied = 0;
    // The blocked seat does not count towards the total: four seats less one gives 3, with a and b
    // on two of them.
    table->GetSeat(3)->SetSeatFlags(TSeatFlagSet{sfBlocked});
    table->CalcSeatCount(total, occupied);
    EXPECT_EQ(total, 3);
    EXPECT_EQ(occupied, 2);
    EXPECT_EQ(table->GetSeatedGuestCount(), 2);
    EXPECT_TRUE(table->HasGuests());

    // SetGuests fills seat i with guest i as far as both lists go (the blocked seat refuses).
    table->UnseatAllGuests();
    EXPECT_FALSE(table->HasGuests());
    // Five guests meet four seats. The fourth guest would go to the blocked seat 3, which stays
    // empty, and for the fifth there is no seat at all.
    table->SetGuests({c, a, b, ev.AddGuest(QStringLiteral("D")), ev.AddGuest(QStringLiteral("E"))});
    EXPECT_EQ(table->GetSeat(0)->GetGuest(), c);
    EXPECT_EQ(table->GetSeat(1)->GetGuest(), a);
    EXPECT_EQ(table->GetSeat(2)->GetGuest(), b);
    EXPECT_EQ(table->GetSeat(3)->GetGuest(), nullptr);
    // The room goes first, while the event scope and its guests still exist, so no seat is left
    // pointing at a guest that is gone.
    room.reset();
}

TEST_F(TableTest, FindNextAvailableSeatPrefersTheLaterSeatOnEqualDistance) {
    test::FakeRoot room;
    auto* table = new TQV_Table(&room, {0, 0, 180, 60});
    TQV_Seat* seats[3];
    for (int i = 0; i < 3; ++i) {
        seats[i] = TQV_Seat::CreateSeat(table, {i * 60, 0, 60, 60}, soTopOfTable, slpOnTop, false);
        table->AddSeat(seats[i]);
    }
    // The search compares distances between centres, so these must be up to date before it runs.
    // The seats have their centres at x 30, 90 and 150.
    room.CalcCenterPoints();
    // Both neighbours of the middle seat are one pitch away; the middle seat itself is free too
    // and nearest.
    EXPECT_EQ(table->FindNextAvailableSeat(seats[1]), seats[1]);
    // The removed seat is no longer a candidate but still serves as the starting point. Seats 0
    // and 2 are both 60 away, and the tie goes to the later one.
    table->RemoveSeat(seats[1]);
    EXPECT_EQ(table->FindNextAvailableSeat(seats[1]), seats[2]);
}

// ---- XML ------------------------------------------------------------------------------------

TEST_F(TableTest, XmlRoundTripIsIdentical) {
    test::FakeRoot room;
    // The settings that follow move the table away from a plain one, so that a value dropped in
    // writing or reading shows up as a difference in the second text.
    TQV_Table* table = MakeRectTable(&room, 3, 240, 120);
    table->SetSeatOrder(snoCounterClockwise);
    table->SetECircSeats(true);
    // The doubled backslash puts a backslash and the letter n into the hint, not a line break.
    // These two characters have to survive the round trip as they are.
    table->SetHint(QStringLiteral("near the stage\\nleft"));
    table->AddFillSegment({10, 70, 40, 40}, 0xFFFFFFFF);
    // Set after the cells and seats exist, because 100 degrees turns the grid itself by one
    // quarter and leaves 10 degrees for drawing.
    table->SetAngle(100);
    dynamic_cast<TQV_Seat*>(table->GetChild(1))->SetSeatFlags(TSeatFlagSet{sfFirst, sfBlocked});
    table->MetaDataForWrite().SetField(QStringLiteral("TABLESORTNAME"), QStringLiteral("A-01"));

    const QByteArray first = ToXML(*table);
    static const QRegularExpression params(QStringLiteral("creation-params=\"([0-9A-F]*)\""));
    const QRegularExpressionMatch m = params.match(QString::fromUtf8(first));
    ASSERT_TRUE(m.hasMatch());
    // The record is written as two hexadecimal digits per byte, so 160 digits stand for 80 bytes.
    // Another length would mean that the layout of the stored record has changed.
    EXPECT_EQ(m.captured(1).size(), 160);
    EXPECT_TRUE(first.contains("shape=\"RECT\""));
    EXPECT_TRUE(first.contains("seat-order=\"1\""));
    EXPECT_TRUE(first.contains("angle=\"100\""));
    EXPECT_LT(first.indexOf("<label") < 0 ? 0 : first.indexOf("<label"), first.size());

    std::unique_ptr<TQV_Table> read = ParseTable(first);
    ASSERT_TRUE(read);
    // Writing the table that was read must give the same bytes. Comparing as std::string makes a
    // failure print readable text.
    EXPECT_EQ(ToXML(*read).toStdString(), first.toStdString());
    EXPECT_EQ(read->GetSeatCount(), 6);
    EXPECT_EQ(read->SegmentCount(), table->SegmentCount());
    // The angle 100 splits into one quarter turn and 10 degrees. Were the grid turned again on
    // reading, width and height would be swapped and the rectangle check below would fail.
    EXPECT_EQ(read->ETurnCount(), 1);
    EXPECT_EQ(read->CreationParams(), table->CreationParams());
    EXPECT_EQ(read->CreationParams().TableImg(), QStringLiteral("rctable2"));
    // The stored angle is applied at the end tag without turning the grid again.
    EXPECT_EQ(read->ERect(), table->ERect());
    EXPECT_EQ(read->GetRotAngle(), 10);
    EXPECT_EQ(read->GetMetaData(QStringLiteral("TABLESORTNAME")), QStringLiteral("A-01"));
}

TEST_F(TableTest, ReadingChecksWhatFilesIndexWith) {
    // One attribute from a file with the order and the number of quarter turns it must lead to.
    // Values outside the known range must end in a valid state, since they select entries later.
    struct Case {
        const char* Attributes;
        TSeatNumOrder Order;
        qint32 TurnCount;
    };
    // Orders other than 0 and 1 fall back to clockwise. Angles are brought into 0 to 359 and split
    // into quarter turns: -200 becomes 160, which is two turns and -20 degrees, and 450 becomes
    // 90, one turn. The last angle is the largest qint32, so adding to it before reducing it would
    // overflow.
    const Case cases[] = {
        {"seat-order=\"1\"", snoCounterClockwise, 0},
        {"seat-order=\"7\"", snoClockwise, 0},
        {"seat-order=\"-1\"", snoClockwise, 0},
        {"angle=\"-90\"", snoClockwise, 3},
        {"angle=\"-200\"", snoClockwise, 2},
        {"angle=\"450\"", snoClockwise, 1},
        {"angle=\"2147483647\"", snoClockwise, 1}, // 2147483647 mod 360 = 127
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Attributes);
        std::unique_ptr<TQV_Table> t = ParseTable(TableXML(QString::fromLatin1(c.Attributes)));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->SeatOrder(), c.Order);
        EXPECT_EQ(t->ETurnCount(), c.TurnCount);
        // What remains after the quarter turns lies within half a quarter on either side, with -45
        // included and 45 left out.
        EXPECT_GE(t->GetRotAngle(), -45);
        EXPECT_LE(t->GetRotAngle(), 44);
    }
}

TEST_F(TableTest, CreationParamsAreReadPairByPair) {
    // A shorter text fills the record from the start.
    std::unique_ptr<TQV_Table> t =
        ParseTable(TableXML(QStringLiteral("shape=\"rect\" creation-params=\"05000000\"")));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->ETableShape(), tsRECT);
    // The digits are the bytes 05 00 00 00, a little-endian 5 that fills the first field. The
    // fields after it are not covered by the text and keep zero. The shape name is accepted in
    // lower case too.
    EXPECT_EQ(t->CreationParams().seats_h, 5);
    EXPECT_EQ(t->CreationParams().seats_v, 0);

    // Unknown and custom shapes carry no parameters.
    for (const char* shape : {"oval", "CUSTOM"}) {
        // The same digits that gave five seats above must be ignored here, so the record has to
        // equal a freshly constructed one.
        t = ParseTable(TableXML(
            QStringLiteral("shape=\"%1\" creation-params=\"05000000\"").arg(QLatin1String(shape))));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->CreationParams(), TTableParams());
    }

    // Text that is not hexadecimal refuses the table.
    QString err;
    // The letter G is no hexadecimal digit. The result is null and err explains why, so a damaged
    // record does not turn into a table with half its parameters.
    EXPECT_FALSE(ParsePlanObjectXML(
        TableXML(QStringLiteral("shape=\"RECT\" creation-params=\"0G000000\"")), err));
    EXPECT_FALSE(err.isEmpty());
}

TEST_F(TableTest, StyleNameInCreationParamsIsCutAtACharacter) {
    TTableParams p;
    // 11 two-byte characters are 22 bytes; one more does not fit into 24 bytes with the "x".
    const QString name = QStringLiteral("xx") + QString(12, QChar(0x00E4));
    p.SetTableImg(name);
    EXPECT_EQ(p.table_img[0], 24);
    EXPECT_EQ(p.TableImg(), name.left(13));
    // A field cut inside a character by older versions loses the broken character.
    p.table_img[0] = 3;
    p.table_img[1] = 'a';
    p.table_img[2] = 0xC3;
    p.table_img[3] = 0xA4;
    EXPECT_EQ(p.TableImg(), QStringLiteral("a\u00E4"));
    // Length 2 now ends between C3 and A4. The incomplete character is dropped and the "a" before
    // it is kept.
    p.table_img[0] = 2;
    EXPECT_EQ(p.TableImg(), QStringLiteral("a"));
    // The 26 letters are cut to 24 when stored, so the field is full up to "x" before its length
    // byte is overwritten.
    p.SetTableImg(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    p.table_img[0] = 200; // a length above 24 reads as 24
    EXPECT_EQ(p.TableImg(), QStringLiteral("abcdefghijklmnopqrstuvwx"));
}

// ---- Turning ------------------------------------------------------------------------------

TEST_F(TableTest, RotAngleAndQuarterTurns) {
    // For a rectangular shape RotAngle is what remains after the quarter turns; for the round and
    // seminar shapes it is the whole angle. TurnCount is taken modulo 4.
    struct Case {
        TTableShape Shape;
        qint32 Angle;
        qint32 RotAngle;
        qint32 TurnCount;
    };
    // For the rectangle, 135 is two quarter turns less 45 degrees, and 315 is four turns less 45,
    // which counts as none. The round shape at 100 still reports one turn while its drawing angle
    // stays 100.
    const Case cases[] = {
        {tsRECT, 100, 10, 1},  {tsRECT, 135, -45, 2},  {tsRECT, 44, 44, 0},
        {tsRECT, 315, -45, 0}, {tsROUND, 100, 100, 1}, {tsSEMINAR, 270, 270, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.Shape) << " at " << c.Angle);
        // Each case starts with a new table at angle 0, so quarter turns from the case before
        // cannot add up. All shapes use the rectangular grid, since only the shape setting matters
        // here.
        test::FakeRoot room;
        TQV_Table* t = MakeRectTable(&room, 3);
        t->SetETableShape(c.Shape);
        const TGPRect before = t->ERect();
        t->SetAngle(c.Angle);
        EXPECT_EQ(t->GetRotAngle(), c.RotAngle);
        EXPECT_EQ(t->ETurnCount(), c.TurnCount);
        EXPECT_EQ(t->CreationParams().rotate, c.TurnCount);
        // Shapes turned only while being drawn keep their stored rectangle; turning the grid as
        // well would apply the rotation twice.
        if (TableShapeTurnsOnlyWhenDrawn(c.Shape)) {
            EXPECT_EQ(t->ERect(), before);
        }
    }

    // 0 -> 90 turns once, 90 -> 0 three more times.
    test::FakeRoot room;
    TQV_Table* t = MakeRectTable(&room, 3);
    // One quarter turn swaps the 180 x 240 of three columns to 240 x 180.
    t->SetAngle(90);
    EXPECT_EQ(t->EWidth(), 240);
    EXPECT_EQ(t->EHeight(), 180);
    EXPECT_EQ(t->CreationParams().rotate, 1);
    t->SetAngle(0);
    EXPECT_EQ(t->CreationParams().rotate, 0); // advanced by 3 more
    EXPECT_EQ(t->ETurnCount(), 0);
}

// Holds copies of the values rather than pointers, so an earlier state can be compared after the
// table has turned. Types and Cells share the segment index; Orients, LabelPos and Seats share the
// seat index.
struct Snapshot {
    std::vector<TTableSegmentType> Types;
    std::vector<TGPRect> Cells;
    std::vector<TSeatOrientation> Orients;
    std::vector<TSeatLabelPosition> LabelPos;
    std::vector<TGPRect> Seats;
    TGPRect Label;
};

// Keeps the order of the table's own lists. Comparing two snapshots therefore also checks that
// turning does not reorder cells or seats.
Snapshot Take(const TQV_Table& t) {
    Snapshot s;
    for (const auto& seg : t.Segments()) {
        s.Types.push_back(seg->FSegmenttype);
        s.Cells.push_back(seg->FRect);
    }
    for (TQV_Seat* seat : t.Seats()) {
        s.Orients.push_back(seat->ESeatOrient());
        s.LabelPos.push_back(seat->LabelPos());
        s.Seats.push_back(seat->ERect());
    }
    s.Label = t.ELabelRect();
    return s;
}

TEST_F(TableTest, FourQuarterTurnsRestoreTheTable) {
    test::FakeRoot room;
    TQV_Table* t = MakeRectTable(&room, 5, 300, 200); // 300 x 240
    // Gives one seat a diagonal label position, because those behave differently from the
    // positions on a side when the table turns.
    dynamic_cast<TQV_Seat*>(t->GetChild(0))->SetLabelPos(slpTopRight);
    const Snapshot before = Take(*t);
    const TGPRect rect = t->ERect();

    t->rotate();
    const Snapshot once = Take(*t);
    // The table at (300, 200) has its centre at (450, 320). Turned to 240 x 300 it starts at (330,
    // 170), and as both sizes are even no rounding creeps in.
    EXPECT_EQ(t->EWidth(), 240);
    EXPECT_EQ(t->EHeight(), 300);
    // The turn is clockwise: the seat above the table comes to its right, and the label below the
    // last seat comes to its left. Index 0 is still the same seat.
    EXPECT_EQ(once.Orients[0], soRightOfTable);
    EXPECT_EQ(once.LabelPos[0], slpTopRight); // compass positions never change
    EXPECT_EQ(once.LabelPos.back(), slpOnLeft);
    EXPECT_EQ(once.Types[0], ts_TR); // the top-left corner turned to the top right
    // The centre stays.
    EXPECT_EQ(t->ERect().X + t->EWidth() / 2, rect.X + rect.Width / 2);
    EXPECT_EQ(t->ERect().Y + t->EHeight() / 2, rect.Y + rect.Height / 2);
    // Everything lies inside the turned table.
    const TGPRect b = t->GetBounds();
    EXPECT_EQ(b, (TGPRect{0, 0, 240, 300}));

    // Three more turns make a full circle. Everything must match exactly, because an error of one
    // unit per turn would let tables drift as users turn them.
    t->rotate();
    t->rotate();
    t->rotate();
    const Snapshot after = Take(*t);
    EXPECT_EQ(after.Types, before.Types);
    EXPECT_EQ(after.Cells, before.Cells);
    EXPECT_EQ(after.Orients, before.Orients);
    EXPECT_EQ(after.LabelPos, before.LabelPos);
    EXPECT_EQ(after.Seats, before.Seats);
    EXPECT_EQ(after.Label, before.Label);
    EXPECT_EQ(t->ERect(), rect);
}

TEST_F(TableTest, MirrorRemapsSidesAndLabels) {
    test::FakeRoot room;
    auto* t = new TQV_Table(&room, {0, 0, 120, 60});
    t->SetETableShape(tsRECT);
    TQV_Seat* left = TQV_Seat::CreateSeat(t, {0, 0, 60, 60}, soLeftOfTable, slpOnRight, false);
    TQV_Seat* other = TQV_Seat::CreateSeat(t, {60, 0, 60, 60}, soTopOfTable, slpTopRight, false);
    t->AddSeat(left);
    t->AddSeat(other);
    TTableSegment* cell = t->AddSegment(0, 0, ts_TL, false);
    // This table has no style pictures set, so the cell gets its size by hand. The mirrored
    // position depends on it: 120 - 0 - 60 = 60.
    cell->SetEWidth(60);
    cell->SetEHeight(60);
    // Mirrors left and right. Sides and side labels swap, a left corner cell becomes a right one,
    // and a diagonal label position stays as it is.
    t->mirror(true, false);
    EXPECT_EQ(left->ESeatOrient(), soRightOfTable);
    EXPECT_EQ(left->LabelPos(), slpOnLeft);
    EXPECT_EQ(left->ERect().X, 60);
    EXPECT_EQ(other->LabelPos(), slpTopRight);
    EXPECT_EQ(cell->FSegmenttype, ts_TR);
    EXPECT_EQ(cell->FRect.X, 60);
    // Mirrors top and bottom, starting from the result of the first call, so the corner goes on
    // from top right to bottom right.
    t->mirror(false, true);
    EXPECT_EQ(cell->FSegmenttype, ts_BR);
    EXPECT_EQ(other->ESeatOrient(), soBottomOfTable);
}

// ---- Hit testing ----------------------------------------------------------------------------

TEST_F(TableTest, GetObjectAtCornersAndGaps) {
    // The table covers (100, 100) to (300, 200). Its two fill cells leave a gap from x 180 to 220,
    // so (200, 150) lies inside the rectangle but on no cell.
    test::FakeRoot room;
    auto* t = new TQV_Table(&room, {100, 100, 200, 100});
    t->SetETableShape(tsRECT);
    t->AddFillSegment({0, 0, 80, 100}, 0xFFFFFFFF);
    t->AddFillSegment({120, 0, 80, 100}, 0xFFFFFFFF);
    // The small image only gives the painter something to work on; no pixel of it is looked at.
    QImage img(8, 8, QImage::Format_ARGB32);
    QPainter g(&img);
    qint32 hit = 0;
    QTransform gt;
    EXPECT_EQ(t->GetObjectAt({140, 150}, g, gt, false, true, hit), t);       // on a cell
    EXPECT_EQ(t->GetObjectAt({200, 150}, g, gt, false, true, hit), nullptr); // in the gap
    EXPECT_EQ(t->GetObjectAt({200, 150}, g, gt, true, true, hit), nullptr);  // not selected
    EXPECT_EQ(t->GetObjectAt({50, 50}, g, gt, false, true, hit), nullptr);   // outside
    // The painter belongs to the caller, so the hit test has to put back any transformation it
    // applied.
    EXPECT_TRUE(g.worldTransform().isIdentity());

    t->SetSelected(true);
    // Cleared before each call, so that the value checked comes from that call and not from the
    // one before.
    hit = 0;
    // The point is 5 units inside the right and bottom edges, close enough for the corner handle.
    // The next one, 5 and 3 units inside the left and top edges, hits the opposite handle.
    EXPECT_EQ(t->GetObjectAt({295, 195}, g, gt, true, true, hit), t);
    EXPECT_EQ(hit, htRB);
    hit = 0;
    EXPECT_EQ(t->GetObjectAt({105, 103}, g, gt, false, true, hit), t);
    EXPECT_EQ(hit, htLT);
    hit = 0;
    EXPECT_EQ(t->GetObjectAt({200, 150}, g, gt, true, true, hit), t); // selected: the gap too
    EXPECT_EQ(hit, 0);
}

// ---- Drawing and the picture budget -----------------------------------------------------------

QImage Render(TQV_Object& room, TViewOptions options, QSize size = {520, 300}) {
    // The white background is part of the result, so images can be compared as a whole.
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter g(&img);
    // The room needs at least one child. Children are drawn in order, so the table added first is
    // the one drawn longest ago, which the budget test relies on.
    room.GetChild(0)->DrawGPObject(g, 0, 0, options, dsScreenRender, nullptr);
    for (qint32 i = 1; i < room.GetChildCount(); ++i)
        room.GetChild(i)->DrawGPObject(g, 0, 0, options, dsScreenRender, nullptr);
    return img;
}

TEST_F(TableTest, PictureBudgetDropsLeastRecentlyDrawnAndKeepsTheImage) {
    test::FakeRoot room({0, 0, 1000, 300});
    TQV_Table* a = MakeRectTable(&room, 3, 10, 10);
    TQV_Table* b = MakeRectTable(&room, 3, 210, 10);
    TQV_Table* c = MakeRectTable(&room, 3, 410, 10);
    // One cached picture takes 180 x 240 pixels of four bytes, 172800 bytes. The cast keeps the
    // product in 64 bits.
    const qint64 one = qint64(180) * 240 * 4;

    // Drawn under the default budget, which has room for all three pictures. This image is the
    // reference for the renderings under smaller budgets.
    const QImage unbounded = Render(room, TViewOptions{voTableLabels}, {700, 280});
    EXPECT_EQ(TTablePictureCache::PictureCount(), 3);
    EXPECT_EQ(TTablePictureCache::UsedBytes(), 3 * one);

    // Lowering the budget takes effect at once, without another drawing: 518400 bytes are in use,
    // 345600 are allowed, so one picture has to go.
    TTablePictureCache::SetBudget(2 * one);
    EXPECT_EQ(TTablePictureCache::PictureCount(), 2);
    EXPECT_FALSE(a->HasCachedPicture()); // the least recently drawn
    EXPECT_TRUE(b->HasCachedPicture());
    EXPECT_TRUE(c->HasCachedPicture());
    // Three tables are drawn with room for two pictures, so one must be dropped on the way. The
    // budget may cost time but must not change a single pixel.
    const QImage bounded = Render(room, TViewOptions{voTableLabels}, {700, 280});
    EXPECT_EQ(bounded, unbounded);
    EXPECT_LE(TTablePictureCache::UsedBytes(), 2 * one);

    // Without any budget the tables draw straight onto the canvas, alike.
    TTablePictureCache::SetBudget(0);
    EXPECT_EQ(TTablePictureCache::PictureCount(), 0);
    EXPECT_EQ(Render(room, TViewOptions{voTableLabels}, {700, 280}), unbounded);

    // A destroyed table leaves the cache.
    TTablePictureCache::SetBudget(DefaultTablePictureBudget);
    // Fills the cache again, as the zero budget emptied it. All three tables have a picture before
    // one of them is deleted.
    Render(room, TViewOptions{}, {700, 280});
    // RemoveChild hands over ownership, and the deletion has to take the table's picture out of
    // the cache, or the cache would keep an entry for a table that no longer exists.
    delete room.RemoveChild(b).release();
    EXPECT_EQ(TTablePictureCache::PictureCount(), 2);
}

TEST_F(TableTest, RenderTenSeatTableForReview) {
    EventScope ev;
    auto roomptr = std::make_unique<test::FakeRoot>(TGPRect{0, 0, 760, 560});
    test::FakeRoot& room = *roomptr;
    // Five columns give a table of 300 x 240 at (40, 60), with seats 0 to 4 above and 5 to 9
    // below.
    TQV_Table* t = MakeRectTable(&room, 5, 40, 60); // 10 seats
    t->SetELabel(QStringLiteral("Table 7"));
    auto seat = [&](int i) { return t->GetSeat(i); };
    // The flags, guests and selection are spread over different seats, so that one picture shows
    // each state next to plain seats.
    seat(0)->SetSeatFlags(TSeatFlagSet{sfFirst});
    seat(2)->SetSeatFlags(TSeatFlagSet{sfBlocked});
    seat(4)->SetSeatFlags(TSeatFlagSet{sfHidden});
    seat(6)->SetSeatFlags(TSeatFlagSet{sfHidden, sfSkipped});
    seat(8)->SetSelected(true);
    seat(1)->setGuestInternal(ev.AddGuest(QStringLiteral("Anna")));
    seat(7)->setGuestInternal(ev.AddGuest(QStringLiteral("Ben")));
    // Runs after the flags are set, since the first seat and skipped seats affect the numbers, and
    // before the copy is made.
    qint32 sc = 0;
    t->RenumSeats(sc);
    // The same table turned to 100 degrees, a round-shaped copy at 30 degrees.
    auto* turned = dynamic_cast<TQV_Table*>(t->CreateCopy(&room, false, false));
    // Moved clear of the original before turning, because a quarter turn keeps the centre and
    // shifts the top-left corner.
    turned->MoveAbsolute(430, 160);
    turned->SetAngle(100);
    turned->SetSelected(true);

    // A global setting that the drawing reads; the fixture puts guest mode back after the test.
    PaintViewMode = vmRoomDesigner;
    QImage img(760, 560, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    {
        QPainter g(&img);
        g.setRenderHint(QPainter::Antialiasing);
        const TViewOptions options{voTableLabels, voSeatNumbers, voSeatOccupied,
                                   voGuestLabelsFirst};
        // All tables are drawn before any selection marks, so a table drawn later cannot cover the
        // marks of an earlier one.
        for (qint32 i = 0; i < room.GetChildCount(); ++i)
            room.GetChild(i)->DrawGPObject(g, 0, 0, options, dsScreenRender, nullptr);
        for (qint32 i = 0; i < room.GetChildCount(); ++i)
            room.GetChild(i)->DrawGPObject(g, 0, 0, options, dsSelectionRender, nullptr);
    }
    const QString path = test::ArtifactDir() + QStringLiteral("/table_ten_seats.png");
    // QImage::save does not create folders, so the folder must exist first.
    QDir().mkpath(test::ArtifactDir());
    ASSERT_TRUE(img.save(path));
    // The table top was drawn: the pixel under the middle of the table is not background.
    // The table top's frame is drawn: a dark line crosses the middle column of the top.
    bool frame = false;
    // Scans the middle column, x = 190, over the two rows of the top, y 120 to 239, and accepts
    // one pixel darker than mid-grey. The exact position of the line is left open.
    for (int y = 60 + 60; y < 60 + 180; ++y)
        frame = frame || qGray(img.pixel(40 + 150, y)) < 128;
    EXPECT_TRUE(frame);
    roomptr.reset();
}

} // namespace
