// Seat Automatically on one guest who has an escort, chosen from the menu bar and from the
// guest list's context menu: the escort sits beside the guest afterwards, whether it had no
// seat or sat at a full table; when no two seats side by side are free the guest is seated and
// the planner is told that the two sit apart. Nobody else moves or takes a seat.

#include "guestviews_fixture.h"
#include "shell/menu_path.h"

#include "eventdata/guest_relation.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"

#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

class EscortSeating : public GuestViewsTest {
protected:
    static TQV_SeatList Seats(const TQV_Object* table) {
        TQV_SeatList seats;
        table->GetSeats(seats);
        return seats;
    }
    // Whether the two sit side by side at one round table.
    static bool SideBySide(const TQV_Guest* a, const TQV_Guest* b) {
        const TQV_Seat* sa = a->GetSeat();
        const TQV_Seat* sb = b->GetSeat();
        if (!sa || !sb || sa->EParent() != sb->EParent()) return false;
        const TQV_SeatList seats = Seats(sa->EParent());
        const qsizetype apart = std::abs(seats.indexOf(sa) - seats.indexOf(sb));
        return apart == 1 || apart == seats.size() - 1;
    }
    // The guest alone selected in the guest list, then Seat Automatically from the menu bar or
    // from the list's context menu; returns once the guest has a seat.
    void SeatAutomatically(TQV_Guest* guest, bool contextMenu) {
        TGuestTreeviewFrame* tree = Tree();
        tree->Rebuild();
        const QModelIndex row = tree->Model()->IndexOf(NodeOf(tree, guest));
        if (contextMenu) {
            ChooseInContextMenu(tree, row, QStringLiteral("Seat Automatically"), Qt::LeftButton);
        } else {
            QTest::mouseClick(tree->Tree()->viewport(), Qt::LeftButton, {}, tree->Tree()->visualRect(row).center());
            ASSERT_TRUE(test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("Seating"), QStringLiteral("Seat Automatically")}));
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return guest->GetSeat() != nullptr; }));
        QCoreApplication::processEvents();
    }
};

TEST_F(EscortSeating, SeatingAGuestSeatsTheEscortBesideHimOrSaysWhyNot) {
    SetLanguage(QStringLiteral("EN"));
    enum class TEscort { Unseated, AtAFullTable, NoRoomForTwo };
    const struct {
        const char* name;
        TEscort escort;
        bool contextMenu;
    } cases[] = {
        {"unseated escort, menu bar", TEscort::Unseated, false},
        {"unseated escort, context menu", TEscort::Unseated, true},
        {"escort at a full table, menu bar", TEscort::AtAFullTable, false},
        {"escort at a full table, context menu", TEscort::AtAFullTable, true},
        {"no two free seats side by side", TEscort::NoRoomForTwo, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshWindow();
        // Anna, escorted by Max, and friends of hers at the first table, which has one free
        // seat (or none, with Max on it); the second table, well apart, has eight free seats
        // (or one, the others taken).
        TQV_Guest* anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
        TQV_Guest* max = AddGuest(QStringLiteral("Max"), QStringLiteral("Berg"));
        Event()->GuestRelationList()->SetRelation(anna, max, QStringLiteral("ESCORT0"), TPreference(5), false);
        TQV_Table* first = AddRoundTable(QStringLiteral("Hall"), 8);
        TQV_Table* second = AddRoundTable(QStringLiteral("Hall"), 8);
        second->MoveRelative(1200, 0);
        first->EParent()->CalcCenterPoints();
        const TQV_SeatList firstSeats = Seats(first);
        for (int i = 0; i < 7; ++i) {
            TQV_Guest* other = AddGuest(QStringLiteral("Guest"), QString::number(i));
            firstSeats[i]->setGuestInternal(other);
            if (i < 3) Event()->GuestRelationList()->SetRelation(anna, other, QStringLiteral("LINK"), TPreference(3), true);
        }
        if (c.escort != TEscort::Unseated) firstSeats[7]->setGuestInternal(max);
        if (c.escort == TEscort::NoRoomForTwo) {
            const TQV_SeatList secondSeats = Seats(second);
            for (int i = 1; i < 8; ++i) secondSeats[i]->setGuestInternal(AddGuest(QStringLiteral("Late"), QString::number(i)));
        }
        // A guest related to nobody, without a seat: it stays without one.
        AddGuest(QStringLiteral("Otto"), QStringLiteral("Ohne"));
        QHash<TQV_Guest*, TQV_Seat*> before;
        for (qint32 i = 0; i < Event()->GuestList()->Count(); ++i)
            before.insert(Event()->GuestList()->GetGuest(i), Event()->GuestList()->GetGuest(i)->GetSeat());

        // Anna alone selected, then Seat Automatically.
        Prompts.Asked.clear();
        SeatAutomatically(anna, c.contextMenu);
        if (HasFatalFailure()) return;

        if (c.escort == TEscort::NoRoomForTwo) {
            // Anna takes the one free seat; Max stays where he is, and the planner hears why.
            EXPECT_EQ(anna->GetSeat(), Seats(second)[0]);
            EXPECT_EQ(max->GetSeat(), firstSeats[7]);
            ASSERT_EQ(Prompts.Asked.size(), 1);
            EXPECT_EQ(Prompts.Asked[0].key, QLatin1String("SEATING_ESCORT_APART"));
            EXPECT_TRUE(Prompts.Asked[0].text.contains(QLatin1String("Anna Berg and Max Berg"))) << Prompts.Asked[0].text.toStdString();
        } else {
            EXPECT_TRUE(SideBySide(anna, max)) << "Anna at " << Seats(anna->GetSeat()->EParent()).indexOf(anna->GetSeat())
                                               << ", Max " << (max->GetSeat() ? "seated apart" : "unseated");
            EXPECT_EQ(anna->GetSeat()->EParent(), second);
            EXPECT_TRUE(Prompts.Asked.isEmpty());
        }
        // Nobody but the two moved or took a seat.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            if (it.key() != anna && it.key() != max) {
                EXPECT_EQ(it.key()->GetSeat(), it.value()) << it.key()->GuestName().toStdString();
            }
    }
}

// Seat Automatically on one guest in an event of two rooms: besides the guest, only those the
// guest wants near (the escort, a friend) take a seat. A guest related to nobody, one the guest
// would rather not sit near, an escort relation of negative preference and the escort's own
// friend stay without a seat.
TEST_F(EscortSeating, SeatingOneGuestSeatsNobodyButThoseHeWantsNear) {
    SetLanguage(QStringLiteral("EN"));
    for (const bool contextMenu : {false, true}) {
        SCOPED_TRACE(contextMenu ? "context menu" : "menu bar");
        FreshWindow();
        AddRoundTable(QStringLiteral("Hall"), 8);
        AddRoundTable(QStringLiteral("Garden"), 8);
        TGuestRelationList* relations = Event()->GuestRelationList();
        const auto guest = [this](const char* first) { return AddGuest(QString::fromLatin1(first), QStringLiteral("Roth")); };
        TQV_Guest* anna = guest("Anna");
        TQV_Guest* max = guest("Max");
        TQV_Guest* bob = guest("Bob");
        relations->SetRelation(anna, max, QStringLiteral("ESCORT0"), TPreference(5), false);
        relations->SetRelation(anna, bob, QStringLiteral("LINK"), TPreference(3), true);
        const struct {
            const char* name;
            const char* type;
            int preference;
            bool ofMax;
        } others[] = {
            {"Otto", nullptr, 0, false},      // related to nobody
            {"Nora", "LINK", -3, false},      // Anna would rather not sit near her
            {"Eve", "ESCORT0", -2, false},    // an escort relation of negative preference
            {"Carl", "LINK", 5, true},        // Max's friend, not Anna's
        };
        QList<TQV_Guest*> unseated;
        for (const auto& o : others) {
            TQV_Guest* g = guest(o.name);
            if (o.type) relations->SetRelation(o.ofMax ? max : anna, g, QString::fromLatin1(o.type), TPreference(o.preference), false);
            unseated.append(g);
        }

        SeatAutomatically(anna, contextMenu);
        if (HasFatalFailure()) return;

        EXPECT_TRUE(SideBySide(anna, max));
        EXPECT_NE(bob->GetSeat(), nullptr);
        for (const TQV_Guest* g : unseated)
            EXPECT_EQ(g->GetSeat(), nullptr) << g->GuestName().toStdString();
    }
}

// The message that names the guests seated apart from their escorts, in English and German.
TEST_F(EscortSeating, ReviewPicturesOfTheMessage) {
    const QString key = QStringLiteral("SEATING_ESCORT_APART");
    const struct {
        const char* lang;
        const char* pair;
        const char* start;
        const char* caption;
    } langs[] = {{"EN", "Anna Berg and Max Berg", "These guests could not be seated beside their escorts", "Seat automatically"},
                 {"DE", "Anna Berg und Max Berg", "Diese Gäste konnten nicht neben ihre Begleitung gesetzt werden",
                  "Automatisch platzieren"}};
    for (const auto& l : langs) {
        SetLanguage(QString::fromLatin1(l.lang));
        const QString pair = FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("SEATING_ESCORT_PAIR"), QString()),
                                        {QStringLiteral("Anna Berg"), QStringLiteral("Max Berg")});
        EXPECT_EQ(pair, QString::fromUtf8(l.pair));
        const QString more = FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("SEATING_ESCORT_MORE"), QString()), {3});
        const QString text = PromptText(key, {pair + u'\n' + more});
        EXPECT_TRUE(text.startsWith(QString::fromUtf8(l.start))) << text.toStdString();
        EXPECT_FALSE(text.contains(key) || more.contains(QLatin1String("SEATING")));
        EXPECT_EQ(PromptCaption(key), QString::fromUtf8(l.caption));
        MessagePicture(key, text, QStringLiteral("seat_automatically_escort_apart_%1").arg(QString::fromLatin1(l.lang).toLower()));
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
} // namespace qv
