// The guest's picture in a seat (own, role or gender picture, normal or greyed, clipped in round
// seats) and the harmony bar beside the seat.

#include "common/test_support.h"
#include "eventdata/guest_relation.h"
#include "eventdata/room_seating.h"
#include "foundation/gp_image_list.h"
#include "foundation/graphics_resources.h"
#include "plan/role_images.h"
#include "plan/seat.h"
#include "plan/table_styles.h"
#include "guest_pictures_fake.h"
#include "plan_fakes.h"

#include <QDir>
#include <QFile>
#include <QPainter>

using namespace qv;
using namespace qv::test;

namespace {

// Draws guests onto small images and checks single pixels, so that the choice, place, greying and
// clipping of the picture are settled by colour. The fixture holds an event scope for the guests
// and the fake pictures, whose known colours tell which picture was drawn; both exist before
// SetUp, which points the program folder at the sources and then creates the table style manager.
// Each test makes its guests with Guest(), changes the fields it is about and draws. The last test
// draws whole seats into one sheet and saves it for viewing.
class GuestDrawing : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is set before the manager is created, and TearDown undoes the two steps in
        // reverse, so the manager lives entirely with the folder set.
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        CreateTableStyleManager();
    }
    void TearDown() override {
        FreeTableStyleManager();
        qunsetenv("QUORVEL_PROGRAM_DIR");
    }
    // Picture index 0 and the selected filter state make a guest that is drawn in full colour;
    // tests about greying change the filter state themselves.
    TQV_Guest* Guest(TGenderType gender = sexNeutral) {
        TQV_Guest* g = Scope.AddGuest(QStringLiteral("G"));
        g->FGender = gender;
        g->FImageIndex = 0;
        g->FFilterState = fsSelected;
        return g;
    }
    static QImage Blank(int w, int h) { return Canvas(w, h, Qt::white); }

    EventScope Scope;
    GuestPictureImages Images;
};

TEST_F(GuestDrawing, PictureChoicePositionAndGreying) {
    // Role 1 wins over role 3 when both are set, role 2 shows picture 0 for a woman too, and role
    // 3 goes by gender: 2 for male, 3 for female. Guest states alone draw no picture, so the pixel
    // stays white.
    struct Case {
        TViewOptions Options;
        TGenderType Gender;
        TFilterState Filter;
        QRgb Expected; // at the picture's corner
    } cases[] = {
        {{voGuestRole1, voGuestRole3}, sexMale, fsSelected, GuestPictureImages::Colours[0]},
        {{voGuestRole2}, sexFemale, fsSelected, GuestPictureImages::Colours[0]},
        {{voGuestRole3}, sexMale, fsSelected, GuestPictureImages::Colours[2]},
        {{voGuestRole3}, sexFemale, fsSelected, GuestPictureImages::Colours[3]},
        {{voGuestStates}, sexMale, fsSelected, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        TQV_Guest* g = Guest(c.Gender);
        g->FFilterState = c.Filter;
        QImage img = Blank(100, 100);
        QPainter p(&img);
        g->DrawGuestGP(p, {20, 20, 60, 60}, c.Options);
        p.end();
        // A 60 by 60 seat with a 30 by 30 cell puts the picture at offset (15, 15).
        EXPECT_EQ(img.pixel(36, 36), c.Expected);
        // The picture covers 35 to 64 in both directions (20 + 15, then 30 pixels), so 34 and 66
        // must still show the white ground.
        EXPECT_EQ(img.pixel(34, 34), 0xFFFFFFFFu);
        EXPECT_EQ(img.pixel(66, 66), 0xFFFFFFFFu);
    }

    TQV_Guest* greyed = Guest();
    greyed->FFilterState = fsUnselected;
    QImage img = Blank(100, 100);
    QPainter p(&img);
    greyed->DrawGuestGP(p, {20, 20, 60, 60}, {voGuestRole1});
    p.end();
    const QRgb pixel = img.pixel(36, 36);
    EXPECT_NE(pixel, GuestPictureImages::Colours[0]);
    // Grey is recognised by its three equal channels, so the test does not depend on the exact
    // shade.
    EXPECT_EQ(qRed(pixel), qGreen(pixel));
    EXPECT_EQ(qGreen(pixel), qBlue(pixel));
}

TEST_F(GuestDrawing, RoundSeatsClipThePictureToTheInnerEllipse) {
    TQV_Guest* g = Guest();
    QImage img = Blank(100, 100);
    QPainter p(&img);
    // The painter comes in without a clip and must go out without one, or whatever it draws next
    // would be cut to this seat.
    g->DrawGuestCircGP(p, {20, 20, 60, 60}, {voGuestRole1});
    // The clip is gone afterwards.
    EXPECT_FALSE(p.hasClipping());
    p.end();
    // This pixel is about 19 pixels from the middle of the rectangle at (50, 50), the next one
    // about 10, so the edge of the ellipse must pass between these distances.
    EXPECT_EQ(img.pixel(36, 36), 0xFFFFFFFFu);                   // corner outside the ellipse
    EXPECT_EQ(img.pixel(50, 60), GuestPictureImages::Colours[0]); // centre below the dot
}

TEST_F(GuestDrawing, HarmonyBarFillsByTheScore) {
    TQV_Guest* g = Guest();
    TQV_Guest* other = Guest();
    QImage none = Canvas(60, 60);
    QPainter pn(&none);
    g->DrawGuestHarmony(pn, {10, 10, 20, 38}, soTopOfTable);
    pn.end();
    EXPECT_EQ(none, Canvas(60, 60)); // without relations nothing is drawn

    // With a relation to another guest the same call draws the bar; the score set next decides how
    // much of it is filled.
    Scope.Event.GuestRelationList()->SetRelation(g, other, "LINK0", 5, false);
    g->FGuestScore = -50;
    QImage img = Canvas(60, 60);
    QPainter p(&img);
    g->DrawGuestHarmony(p, {10, 10, 20, 38}, soTopOfTable);
    p.end();
    // Premultiplied, green 30 at alpha 200 is stored as 24 and comes back as about 30.6, while red
    // 110 is stored as 86 and rounds back to 110. The painter is ended first, since the image it
    // draws on is replaced here.
    img = img.convertToFormat(QImage::Format_ARGB32);
    // The bar stands right of the rectangle (x 30..34), 38 high; the lower 19 are filled.
    const QColor fill = QColor::fromRgba(img.pixel(32, 40)).toRgb();
    EXPECT_EQ(fill.red(), 110);
    EXPECT_NEAR(fill.green(), 30, 1); // premultiplied storage rounds
    EXPECT_EQ(fill.alpha(), 200);
    // The bar ends at y 10 + 38 = 48, so 19 filled rows begin at 29 and row 28 is the last empty
    // one.
    EXPECT_EQ(qAlpha(img.pixel(32, 28)), 0);  // above the fill
    EXPECT_EQ(qAlpha(img.pixel(32, 30)), 200); // first filled row (y 29..47)
    EXPECT_GT(qAlpha(img.pixel(30, 20)), 0);   // the frame
    EXPECT_EQ(qAlpha(img.pixel(5, 20)), 0);

    QImage left = Canvas(60, 60);
    QPainter pl(&left);
    g->FGuestScore = 100;
    g->DrawGuestHarmony(pl, {10, 10, 20, 38}, soLeftOfTable);
    pl.end();
    left = left.convertToFormat(QImage::Format_ARGB32);
    // For a seat left of the table the bar changes sides: x 8 lies left of the rectangle, which
    // begins at 10. Row 12 is near the top, so a score of 100 fills the bar at least that far.
    EXPECT_EQ(QColor::fromRgba(left.pixel(8, 12)).toRgb().green(), 190);
}

TEST_F(GuestDrawing, DragPictureAndCellSize) {
    TQV_Guest* g = Guest(sexMale);
    g->FFilterState = fsUnselected;
    QImage img = Blank(40, 40);
    QPainter p(&img);
    // The guest is filtered out on purpose, because the drag picture must ignore that state.
    g->DrawImage(p, 5, 5);
    p.end();
    EXPECT_EQ(img.pixel(6, 6), GuestPictureImages::Colours[0]); // never greyed
    EXPECT_EQ(g->ImageWidth(), 30);
    EXPECT_EQ(g->ImageHeight(), 30);
}

// The review picture: seats with guests in every state, square and round, with harmony bars.
TEST_F(GuestDrawing, SeatsWithGuestsRenderToAPicture) {
    FakeRoot room(TGPRect{0, 0, 4000, 4000});
    // The seated guests all get a relation to this one, because without relations no harmony bar
    // is drawn.
    TQV_Guest* partner = Guest();
    struct State {
        const char* Name;
        TGuestState GuestState;
        TFilterState Filter;
        TGenderType Gender;
        TViewOption Picture;
        float Score;
    } states[] = {
        {"confirmed", csConfirmed, fsSelected, sexNeutral, voGuestRole1, 100},
        {"unconfirmed", csUnconfirmed, fsSelected, sexNeutral, voGuestRole1, 50},
        {"cancelled", csCancelled, fsSelected, sexNeutral, voGuestRole1, 0},
        {"filtered out", csConfirmed, fsUnselected, sexNeutral, voGuestRole1, -50},
        {"male", csConfirmed, fsSelected, sexMale, voGuestRole3, -100},
        {"female", csUnconfirmed, fsSelected, sexFemale, voGuestRole3, 25},
    };
    const int cell = 130;
    // Six columns of 130 make 780 pixels; two rows, square above round, each with 20 pixels for
    // the caption, make 300.
    QImage sheet(cell * int(std::size(states)), 2 * (cell + 20), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(Qt::white);
    QPainter sp(&sheet);
    int column = 0;
    for (const State& s : states) {
        for (int round = 0; round < 2; ++round) {
            TQV_Seat* seat = TQV_Seat::CreateSeat(&room, {0, 0, 60, 60}, soTopOfTable, slpTop,
                                                  round == 1);
            TQV_Guest* g = Guest(s.Gender);
            g->SetGuestState(s.GuestState);
            Scope.Event.RoomSeating()->SeatGuest(seat, g);
            Scope.Event.GuestRelationList()->SetRelation(g, partner, "LINK0", 5, false);
            g->FFilterState = s.Filter;
            g->FGuestScore = s.Score;
            QImage img = Blank(cell, cell);
            QPainter p(&img);
            // A margin of 35 around the 60 pixel seat fills the cell (35 + 60 + 35 = 130) and
            // leaves room for what is drawn beside the seat.
            p.translate(35, 35);
            seat->DrawGPObject(p, 0, 0, {voSeatOccupied2, s.Picture, voGuestStates},
                               dsScreenRender, nullptr);
            p.end();
            // This only tells that something was drawn; how it looks is left to the eye on the
            // saved sheet.
            EXPECT_NE(img, Blank(cell, cell)) << s.Name;
            sp.drawImage(column * cell, round * (cell + 20), img);
            sp.drawText(QRect(column * cell, round * (cell + 20) + cell, cell, 20),
                        Qt::AlignCenter,
                        QStringLiteral("%1 %2").arg(QLatin1String(s.Name)).arg(s.Score));
            // RemoveChild hands the seat to the caller, who deletes it, so the next seat can take
            // the same rectangle in the room.
            delete room.RemoveChild(seat).release();
        }
        ++column;
    }
    sp.end();
    const QString path = QDir(ArtifactDir()).filePath(QStringLiteral("guest_drawing.png"));
    ASSERT_TRUE(sheet.save(path)) << path.toStdString();
}

} // namespace
