// Seatings of a server event that two planners share: what the other planner's program writes
// shows on this planner's open plan at the poll (or File > Synchronize) that brings it, and a
// guest both planners move at the same time keeps one seat, on the server as in the program.

#include "server_event_fixture.h"
#include "library_drag.h"
#include "dialogs/log_console.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QScreen>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::TPlannerSession;

class ServerSeatings : public test::TServerEventFixture {
protected:
    // The part of the plan around the seat, with the name label below it, in view pixels, as
    // far as the page shows it.
    static QRect AroundSeat(TQV_ViewControl* view, const TQV_Seat* seat) {
        const TGPRect r = seat->GetObjectWorldRect();
        const TPoint tl = view->ViewToScreen(TPoint{r.X, r.Y});
        const TPoint br = view->ViewToScreen(TPoint{r.X + r.Width, r.Y + r.Height});
        return QRect(QPoint(tl.X, tl.Y), QPoint(br.X, br.Y)).adjusted(-30, -30, 30, 30) &
               view->visibleRegion().boundingRect();
    }
    // What the screen shows there now (the window's last painted pixels, nothing drawn anew).
    static QImage OnScreen(TQV_ViewControl* view, const QRect& rect) {
        QWidget* top = view->window();
        const QPoint at = view->mapTo(top, rect.topLeft());
        return QGuiApplication::primaryScreen()
            ->grabWindow(top->winId(), at.x(), at.y(), rect.width(), rect.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    // What the view draws there from the seating as it is now.
    static QImage Drawn(TQV_ViewControl* view, const QRect& rect) {
        return view->grab(rect).toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The plan of Hall as the screen showed it around the seat before a change: after the
    // change the screen shows the seat as the view draws it now, which is not as before.
    static void ExpectShownAsSeated(TQV_ViewControl* view, const TQV_Seat* seat, const QImage& before,
                                    const QString& picture) {
        const QRect rect = AroundSeat(view, seat);
        const QImage drawn = Drawn(view, rect);
        EXPECT_NE(drawn, before) << "the change does not show on the seat at all";
        EXPECT_EQ(OnScreen(view, rect), drawn) << "the screen shows the seat as it was before";
        TPlannerSession::Picture(view, picture);
    }

    // The seats the server gives the guest.
    QStringList ServerSeatsOf(const QUuid& guest) const {
        QStringList seats;
        const QMap<QString, QString> all = SeatingsOnServer();
        for (auto it = all.begin(); it != all.end(); ++it)
            if (it.value() == GUIDToText36(guest)) seats << it.key();
        return seats;
    }
    // This program's requests on seatings since the request of that number.
    QStringList SeatingRequests(qsizetype since) const {
        QStringList out;
        const QJsonArray log = FServer.RequestLog();
        for (qsizetype i = since; i < log.size(); ++i) {
            if (log[i][QStringLiteral("sessid")].toString() == QLatin1String("other")) continue;
            const QString line = log[i][QStringLiteral("method")].toString() + u' ' + log[i][QStringLiteral("path")].toString();
            if (line.contains(QLatin1String("Seatings")) && !line.startsWith(QLatin1String("GET"))) out << line;
        }
        return out;
    }
    TQV_Seat* TerraceSeat(int i) const {
        TQV_SeatList seats;
        RoomNamed(QStringLiteral("Terrace"))->group()->GetSeats(seats);
        return i < seats.size() ? seats[i] : nullptr;
    }
};

// The other planner seats Dora on Hall's free seat (the poll brings it), takes Bert off his
// seat (File > Synchronize brings it) and seats him again on that seat while this planner drags
// Cora there (the server refuses Cora, the poll brings Bert): each time this planner's open plan
// shows the seat as it now is, without a repaint of the page.
TEST_F(ServerSeatings, AnotherPlannersSeatingIsDrawnAtThePollThatBringsIt) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    TQV_ViewControl* view = h.page->View();
    TQV_Seat* berts = HallSeat(1);
    ASSERT_EQ(berts->GetGuest(), Guest(1));
    const struct {
        const char* name;
        TQV_Seat* seat;
        std::function<void()> change;
        std::function<bool()> done;
        const char* picture;
    } cases[] = {
        {"Dora seated on the free seat, at the poll", h.free,
         [&] {
             ASSERT_EQ(OtherSeats(FHallSeats[3], h.dora), 201);
             ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return h.free->GetGuest() == Event()->GetGuest(h.dora); },
                                               "Dora's seating does not come"));
         },
         [&] { return h.free->GetGuest() == Event()->GetGuest(h.dora); }, "server_seating_drawn_at_the_poll.png"},
        {"Bert unseated, at File > Synchronize", berts,
         [&] {
             ASSERT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[1]), {}), 204);
             ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
         },
         [&] { return berts->GetGuest() == nullptr; }, "server_seating_drawn_at_synchronize.png"},
        {"Bert seated again where this planner drops Cora, at the poll after the refusal", berts,
         [&] {
             QDrag* drag = HoldGuestDrag(QStringLiteral("Cora"));
             ASSERT_NE(drag, nullptr);
             ASSERT_EQ(OtherSeats(FHallSeats[1], FGuests[1]), 201);
             ASSERT_NO_FATAL_FAILURE(Polls(1));
             test::DropOn(view, *drag->mimeData(), OnSeat(view, berts), kGuestDragActions);
             delete drag;
             EXPECT_EQ(Guest(2)->GetSeat(), HallSeat(2)) << "Cora lost her seat";
             EXPECT_EQ(StatusText(), QStringLiteral("Seat 2 at Table 1 (Hall) was taken by another user; Cora Meier stays on Seat 3 at Table 1 (Hall)"));
             ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return berts->GetGuest() == Guest(1); }, "Bert's seating does not come"));
         },
         [&] { return berts->GetGuest() == Guest(1); }, "server_seating_drawn_after_a_refused_drop.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ShowRoom(QStringLiteral("Hall"));
        view->ScrollIntoView(c.seat);
        TPlannerSession::Settle();
        const QImage before = OnScreen(view, AroundSeat(view, c.seat));
        ASSERT_EQ(before, Drawn(view, AroundSeat(view, c.seat))) << "the plan was not shown as drawn to begin with";
        ASSERT_NO_FATAL_FAILURE(c.change());
        ASSERT_TRUE(c.done());
        ExpectShownAsSeated(view, c.seat, before, QString::fromLatin1(c.picture));
    }
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Both planners move Bert from his seat in Hall within one poll: this planner onto Hall's free
// seat or onto Terrace, the other planner onto Terrace or onto Cora's seat (Cora taking Bert's).
// The server then holds two seatings of Bert. The poll keeps the one written last, here and on
// the server, frees the other one there too and says so; File > Synchronize then changes
// nothing, and the freed seat takes the next guest without a refusal.
TEST_F(ServerSeatings, AGuestMovedByBothPlannersWithinOnePollKeepsOneSeat) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    // Bert onto a seat of this planner's with a drag from the guest list; the other planner's
    // writes come while the drag runs (the polls wait), or after the drop.
    const auto dragBert = [&](TQV_Seat* seat, const std::function<void()>& meanwhile, const std::function<void()>& after) {
        TTableView* page = ShowRoom(seat->GetTopGroup() == RoomNamed(QStringLiteral("Hall"))->group() ? QStringLiteral("Hall")
                                                                                                     : QStringLiteral("Terrace"));
        ASSERT_NE(page, nullptr);
        const QPoint at = OnSeat(page->View(), seat);
        QDrag* drag = HoldGuestDrag(QStringLiteral("Bert"));
        ASSERT_NE(drag, nullptr);
        meanwhile();
        test::DropOn(page->View(), *drag->mimeData(), at, kGuestDragActions);
        delete drag;
        ASSERT_EQ(Guest(1)->GetSeat(), seat) << "the drop did not seat Bert";
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        after();
    };
    // The other planner's program, which has Bert on his seat in Hall, moves him to the seat
    // (the seating in Hall is gone when this planner moved him first).
    const auto otherMovesBert = [&](const QString& seat, int deleted) {
        EXPECT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[1]), {}), deleted);
        EXPECT_EQ(OtherSeats(seat, FGuests[1]), 201);
    };
    TQV_Seat* terrace = TerraceSeat(0);
    ASSERT_NE(terrace, nullptr);
    const QString terraceKey = GUIDToText36(terrace->EGUID());
    const struct {
        const char* name;
        std::function<void()> moves;
        TQV_Seat* kept;
        TQV_Seat* freed;
    } cases[] = {
        {"this planner onto the free seat last, the other planner onto Terrace",
         [&] { dragBert(h.free, [&] { otherMovesBert(terraceKey, 204); }, [] {}); }, h.free, terrace},
        {"this planner onto the free seat, the other planner onto Terrace last",
         [&] { dragBert(h.free, [] {}, [&] { otherMovesBert(terraceKey, 404); }); }, terrace, h.free},
        {"this planner onto Terrace, the other planner onto Cora's seat last",
         [&] {
             dragBert(terrace, [] {}, [&] {
                 // The other planner's program, which still has Bert on his seat, swaps him
                 // with Cora.
                 EXPECT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[1]), {}), 404);
                 EXPECT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[2]), {}), 204);
                 EXPECT_EQ(OtherSeats(FHallSeats[1], FGuests[2]), 201);
                 EXPECT_EQ(OtherSeats(FHallSeats[2], FGuests[1]), 201);
             });
         },
         HallSeat(2), terrace},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Bert back on his seat in Hall, Cora on hers, the free seat and Terrace free, here and
        // on the server.
        for (const QString& seat : SeatingsOnServer().keys())
            ASSERT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(seat), {}), 204);
        for (int i = 0; i < 3; ++i) ASSERT_EQ(OtherSeats(FHallSeats[i], FGuests[i]), 201);
        ASSERT_NO_FATAL_FAILURE(PollUntil([&] {
            return Guest(1)->GetSeat() == HallSeat(1) && Guest(2)->GetSeat() == HallSeat(2) && !h.free->GetGuest() &&
                   !terrace->GetGuest();
        }, "the seatings to begin with do not come"));
        ASSERT_NO_FATAL_FAILURE(c.moves());
        ASSERT_EQ(ServerSeatsOf(FGuests[1]).size(), 2) << "the server does not hold two seatings of Bert";

        ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return ServerSeatsOf(FGuests[1]).size() == 1; }, "Bert keeps two seats on the server"));
        EXPECT_EQ(ServerSeatsOf(FGuests[1]), QStringList{GUIDToText36(c.kept->EGUID())});
        EXPECT_EQ(Guest(1)->GetSeat(), c.kept);
        EXPECT_EQ(c.freed->GetGuest(), nullptr);
        for (int i : {0, 2})
            EXPECT_EQ(SeatingsOnServer().key(GUIDToText36(FGuests[i])), GUIDToText36(Guest(i)->GetSeat()->EGUID())) << kFirst[i];
        EXPECT_FALSE(SeatingsOnServer().contains(GUIDToText36(c.freed->EGUID())));
        // The seats by number and table, and by room as they are in two.
        const auto place = [&](const TQV_Seat* seat) {
            return seat->GetDisplayName() + (seat == terrace ? QStringLiteral(" (Terrace)") : QStringLiteral(" (Hall)"));
        };
        EXPECT_EQ(StatusText(), QStringLiteral("Bert Meier had two seats on the server; %1 is kept and %2 is free again")
                                    .arg(place(c.kept), place(c.freed)));

        const QMap<QString, QString> settled = SeatingsOnServer();
        ASSERT_TRUE(S->Menu({"File", "Synchronize with Server"}));
        TPlannerSession::Settle();
        EXPECT_EQ(SeatingsOnServer(), settled);
        EXPECT_EQ(Guest(1)->GetSeat(), c.kept);
        // The freed seat is free on the server too: Dora dropped there sits there.
        TTableView* page = ShowRoom(c.freed == terrace ? QStringLiteral("Terrace") : QStringLiteral("Hall"));
        const QPoint at = OnSeat(page->View(), c.freed);
        QDrag* drag = HoldGuestDrag(QStringLiteral("Dora"));
        ASSERT_NE(drag, nullptr);
        test::DropOn(page->View(), *drag->mimeData(), at, kGuestDragActions);
        delete drag;
        ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
        EXPECT_EQ(c.freed->GetGuest(), Event()->GetGuest(h.dora));
        EXPECT_EQ(SeatingsOnServer().value(GUIDToText36(c.freed->EGUID())), GUIDToText36(h.dora));
        // Dora leaves it again for the next case.
        ASSERT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(GUIDToText36(c.freed->EGUID())), {}), 204);
    }
    TPlannerSession::Picture(&S->Form(), QStringLiteral("server_guest_seated_twice_settled.png"));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// A guest dropped on the seat he has stays there and nothing is sent for him.
TEST_F(ServerSeatings, AGuestDroppedOnHisOwnSeatSendsNothing) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    TQV_Seat* annas = Guest(0)->GetSeat();
    ASSERT_NE(annas, nullptr);
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    const QPoint at = OnSeat(h.page->View(), annas);
    const qsizetype before = FServer.RequestLog().size();
    QDrag* drag = HoldGuestDrag(QStringLiteral("Anna"));
    ASSERT_NE(drag, nullptr);
    test::DropOn(h.page->View(), *drag->mimeData(), at, kGuestDragActions);
    delete drag;
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(Guest(0)->GetSeat(), annas);
    EXPECT_TRUE(SeatingRequests(before).isEmpty()) << SeatingRequests(before).join(u'\n').toStdString();
    EXPECT_EQ(SeatingsOnServer().value(GUIDToText36(annas->EGUID())), GUIDToText36(FGuests[0]));
}

// The other planner moves Anna off her seat in Hall and seats Dora there; this planner's view,
// one poll behind, still shows Anna there when this planner unseats her, moves her to the free
// seat, or drops Cora on her seat (a swap, which writes neither seat then). Dora's seating
// stays on the server, the status bar says so, and the next poll shows Dora on the seat.
class ServerSeatingsOnAStaleView : public ServerSeatings, public ::testing::WithParamInterface<const char*> {};

TEST_P(ServerSeatingsOnAStaleView, KeepTheOtherPlannersNewerSeatingAndSaySo) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    TQV_Seat* annas = HallSeat(0);
    ASSERT_EQ(annas->GetGuest(), Guest(0));
    const QString action = QString::fromLatin1(GetParam());
    // The polls wait while the drag runs: the view stays one poll behind.
    QDrag* drag = HoldGuestDrag(action == QLatin1String("drop Cora on her seat") ? QStringLiteral("Cora") : QStringLiteral("Anna"));
    ASSERT_NE(drag, nullptr);
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[0]), {}), 204);
    ASSERT_EQ(OtherSeats(FHallSeats[0], h.dora), 201);
    if (action == QLatin1String("unseat her")) {
        ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {QStringLiteral("Unseat")}));
        delete drag;
        EXPECT_EQ(Guest(0)->GetSeat(), nullptr);
    } else {
        const QPoint at = OnSeat(h.page->View(), action == QLatin1String("move her") ? h.free : annas);
        test::DropOn(h.page->View(), *drag->mimeData(), at, kGuestDragActions);
        delete drag;
    }
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(SeatingsOnServer().value(FHallSeats[0]), GUIDToText36(h.dora)) << "Dora's seating was deleted";
    if (action == QLatin1String("drop Cora on her seat")) {
        // A swap of Cora and Anna: neither seat is written, Cora keeps hers.
        EXPECT_EQ(StatusText(), QStringLiteral("Cora Meier and Anna Meier were not swapped: another user changed their seats meanwhile"));
        EXPECT_EQ(Guest(2)->GetSeat(), HallSeat(2));
        EXPECT_EQ(SeatingsOnServer().value(FHallSeats[2]), GUIDToText36(FGuests[2]));
    } else {
        EXPECT_EQ(StatusText(), QStringLiteral("Seat 1 at Table 1 (Hall) was taken by another user meanwhile; that seating stays"));
    }
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return annas->GetGuest() == Event()->GetGuest(h.dora); }, "Dora's seating does not come"));
    EXPECT_EQ(SeatingsOnServer().value(FHallSeats[0]), GUIDToText36(h.dora));
    EXPECT_FALSE(S->Form().LogConsole() && S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Actions, ServerSeatingsOnAStaleView,
                         ::testing::Values("unseat her", "move her", "drop Cora on her seat"));

// A seated guest deleted from the guest list leaves his seat on the server too: the other
// planner's program that loads the event finds the seat free; a guest whose seating is gone
// from the server already is deleted without the log window.
TEST_F(ServerSeatings, ASeatedGuestDeletedLeavesHisSeatOnTheServer) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {QStringLiteral("Delete Guest")}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_FALSE(SeatingsOnServer().contains(FHallSeats[0])) << "Anna's seating stays on the server";
    EXPECT_FALSE(SeatingsOnServer().values().contains(GUIDToText36(FGuests[0])));
    // Bert's seating another planner removed already.
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[1]), {}), 204);
    S->OnMessage(QStringLiteral("Yes"));
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Bert"), {QStringLiteral("Delete Guest")}));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    EXPECT_EQ(SeatingsOnServer(), (QMap<QString, QString>{{FHallSeats[2], GUIDToText36(FGuests[2])}}));
    EXPECT_FALSE(S->Form().LogConsole() && S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// Offline after the sign-in was refused, this planner unseats Anna and drops Cora on the free
// seat; meanwhile the other planner seats Dora on Anna's seat and Anna on the free one. File >
// Synchronize signs in again and sends what was kept: both seatings of the other planner stay,
// each said as a taken seat is said (both in the status bar and in a message at the end), with
// no question and no log window; Cora's move goes nowhere, and she keeps her seat on the server and here.
TEST_F(ServerSeatings, SynchronizeAfterAnOfflineSpellKeepsTheOtherPlannersSeatings) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSent());
    ASSERT_TRUE(S->Menu({"View", "Guests"}));
    RequireSignIn(true);
    CancelNextSignIn();
    ASSERT_NO_FATAL_FAILURE(GuestListMenu(QStringLiteral("Anna"), {QStringLiteral("Unseat")}));
    ASSERT_TRUE(S->AllDialogsAnswered());
    ASSERT_FALSE(S->Form().ServerHost()->RESTModule()->ERESTOnline());
    ASSERT_EQ(Guest(0)->GetSeat(), nullptr);
    QDrag* drag = HoldGuestDrag(QStringLiteral("Cora"));
    ASSERT_NE(drag, nullptr);
    test::DropOn(h.page->View(), *drag->mimeData(), OnSeat(h.page->View(), h.free), kGuestDragActions);
    delete drag;
    ASSERT_EQ(Guest(2)->GetSeat(), h.free);

    RequireSignIn(false);
    ASSERT_EQ(FServer.OtherUserWrites("DELETE", SeatingResource(FHallSeats[0]), {}), 204);
    ASSERT_EQ(OtherSeats(FHallSeats[0], h.dora), 201);
    ASSERT_EQ(OtherSeats(FHallSeats[3], FGuests[0]), 201);
    QString results;
    ASSERT_NO_FATAL_FAILURE(SignInAndSynchronize(&results));
    EXPECT_EQ(SeatingsOnServer(), (QMap<QString, QString>{{FHallSeats[0], GUIDToText36(h.dora)},
                                                          {FHallSeats[1], GUIDToText36(FGuests[1])},
                                                          {FHallSeats[2], GUIDToText36(FGuests[2])},
                                                          {FHallSeats[3], GUIDToText36(FGuests[0])}}));
    // Both results are said, in the status bar and together once the command is over.
    EXPECT_EQ(StatusText(), QStringLiteral("Seat 4 at Table 1 (Hall) was taken by another user; Cora Meier stays on Seat 3 at Table 1 (Hall)  \u00b7  "
                                           "Seat 1 at Table 1 (Hall) was taken by another user meanwhile; that seating stays"));
    EXPECT_EQ(results, QStringLiteral("While synchronizing with the server, other users' changes came first:\n\n"
                                      "- Seat 4 at Table 1 (Hall) was taken by another user; Cora Meier stays on Seat 3 at Table 1 (Hall)\n"
                                      "- Seat 1 at Table 1 (Hall) was taken by another user meanwhile; that seating stays"));
    const QString log = S->Form().LogConsole()->Lines().join(u'\n');
    EXPECT_TRUE(log.contains(QStringLiteral("Seat 1 at Table 1 (Hall) was taken by another user meanwhile; that seating stays")))
        << log.right(3000).toStdString();
    EXPECT_FALSE(S->Form().LogConsole()->isVisible()) << "the log window opened";
    EXPECT_EQ(HallSeat(0)->GetGuest(), Event()->GetGuest(h.dora));
    EXPECT_EQ(h.free->GetGuest(), Guest(0));
    EXPECT_EQ(Guest(2)->GetSeat(), HallSeat(2));
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'\n').toStdString();
}

// The other planner's program seats Bert, who sits in Hall, on a seat of a room this program
// does not have: the poll keeps that seating, written last, and names it in words, not by its
// key, beside his seat in Hall by room, table and number.
TEST_F(ServerSeatings, ASecondSeatInNoRoomHereIsNamedInWords) {
    THallSeating h;
    ASSERT_NO_FATAL_FAILURE(OpenHallForSeating(h));
    TQV_Seat* berts = Guest(1)->GetSeat();
    ASSERT_NE(berts, nullptr);
    const QString elsewhere = GUIDToText36(QUuid::createUuid());
    ASSERT_EQ(OtherSeats(elsewhere, FGuests[1]), 201);
    ASSERT_NO_FATAL_FAILURE(PollUntil([&] { return ServerSeatsOf(FGuests[1]).size() == 1; }, "Bert keeps two seats on the server"));
    EXPECT_EQ(ServerSeatsOf(FGuests[1]), QStringList{elsewhere});
    EXPECT_EQ(StatusText(), QStringLiteral("Bert Meier had two seats on the server; a seat in none of the rooms is kept and "
                                           "%1 (Hall) is free again").arg(berts->GetDisplayName()));
}

} // namespace
} // namespace qv
