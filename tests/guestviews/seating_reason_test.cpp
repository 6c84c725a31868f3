// Seating > Seat Automatically that seats nobody says why: the selected guest sits already
// (the usual state after a click on a seated guest), there is no room, every seat is taken,
// or no free seat takes the guests. A run that seats somebody says nothing.

#include "guestviews_fixture.h"
#include "shell/menu_path.h"

#include "common/test_support.h"
#include "dialogs/message_dialog.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

class SeatingReason : public GuestViewsTest {
protected:
    // A click on the guest's row in the guest list, as a planner selects a guest.
    void ClickGuest(TQV_Guest* guest) {
        TGuestTreeviewFrame* tree = Tree();
        tree->Rebuild();
        const QRect row = tree->Tree()->visualRect(tree->Model()->IndexOf(NodeOf(tree, guest)));
        ASSERT_TRUE(row.isValid()) << "no row for " << guest->GuestName().toStdString();
        QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, row.center());
    }
    static TQV_SeatList Seats(TQV_Object* table) {
        TQV_SeatList seats;
        table->GetSeats(seats);
        return seats;
    }
};

TEST_F(SeatingReason, SeatAutomaticallyThatSeatsNobodySaysWhy) {
    SetLanguage(QStringLiteral("EN"));
    enum class TSetup { SeatedGuest, NoRoom, AllTaken, AllBlocked, FreeSeat };
    const struct {
        const char* name;
        TSetup setup;
        const char* key; // empty: nothing to explain
        bool seated;
    } cases[] = {
        {"one seated guest selected", TSetup::SeatedGuest, "SEATING_NONE_ALREADY_SEATED", true},
        {"no room", TSetup::NoRoom, "SEATING_NONE_NO_ROOM", false},
        {"every seat taken", TSetup::AllTaken, "SEATING_NONE_NO_FREE_SEAT", false},
        {"the free seats blocked", TSetup::AllBlocked, "SEATING_NONE_NOT_ACCEPTED", false},
        {"a free seat", TSetup::FreeSeat, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A window of its own for each case, over an event built for it.
        FreshWindow();
        TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
        if (c.setup != TSetup::NoRoom) {
            TQV_Table* table = AddRoundTable(QStringLiteral("Hall"), 2);
            const TQV_SeatList seats = Seats(table);
            ASSERT_EQ(seats.size(), 2);
            if (c.setup == TSetup::SeatedGuest) {
                seats[0]->setGuestInternal(anna);
            } else if (c.setup == TSetup::AllTaken) {
                for (TQV_Seat* seat : seats)
                    seat->setGuestInternal(AddGuest(QStringLiteral("Guest"), QString::number(seats.indexOf(seat))));
            } else if (c.setup == TSetup::AllBlocked) {
                for (TQV_Seat* seat : seats) seat->SetSeatFlags({sfBlocked});
            }
        }
        TQV_Seat* before = anna->GetSeat();
        ClickGuest(anna);
        Prompts.Asked.clear();
        ASSERT_TRUE(test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("Seating"), QStringLiteral("Seat Automatically")}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QString::fromLatin1(c.key).isEmpty() || !Prompts.Asked.isEmpty(); }));
        EXPECT_EQ(anna->GetSeat() != nullptr, c.seated);
        if (c.setup == TSetup::SeatedGuest) {
            EXPECT_EQ(anna->GetSeat(), before);
        }
        if (QString::fromLatin1(c.key).isEmpty()) {
            EXPECT_TRUE(Prompts.Asked.isEmpty());
            continue;
        }
        ASSERT_EQ(Prompts.Asked.size(), 1);
        EXPECT_EQ(Prompts.Asked[0].key, QLatin1String(c.key));
        // The text names the guest or the count, in words; never a raw key.
        const QString text = Prompts.Asked[0].text;
        EXPECT_TRUE(text.contains(QLatin1String("nothing was seated"))) << text.toStdString();
        if (c.setup == TSetup::SeatedGuest) {
            EXPECT_TRUE(text.startsWith(QLatin1String("Anna Berg already has a seat"))) << text.toStdString();
        }
        if (c.setup == TSetup::AllBlocked) {
            EXPECT_TRUE(text.contains(QLatin1String("2 free seats"))) << text.toStdString();
        }
    }
}

// The message of the usual case as the planner sees it, in English and German: the guest's
// name in the text and no raw key.
TEST_F(SeatingReason, ReviewPicturesOfTheMessage) {
    const QString key = QStringLiteral("SEATING_NONE_ALREADY_SEATED");
    const struct {
        const char* lang;
        const char* start;
        const char* caption;
    } langs[] = {{"EN", "Anna Berg already has a seat", "Seat automatically"},
                 {"DE", "Anna Berg hat bereits einen Platz", "Automatisch platzieren"}};
    for (const auto& l : langs) {
        SetLanguage(QString::fromLatin1(l.lang));
        const QString text = PromptText(key, {QStringLiteral("Anna Berg"), QStringLiteral("Anna Berg")});
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(l.start))) << text.toStdString();
        EXPECT_FALSE(text.contains(key));
        EXPECT_EQ(PromptCaption(key), QString::fromUtf8(l.caption));
        MessagePicture(key, text, QStringLiteral("seat_automatically_nothing_seated_%1").arg(QString::fromLatin1(l.lang).toLower()));
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
