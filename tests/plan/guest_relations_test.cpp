// Guest relations: their text and file forms, the relation score, link editing from the
// relation matrix, the marks of related guests and the guest's seating score.

#include "common/recording_log_sink.h"
#include "eventdata/guest_relation.h"
#include "eventdata/room_seating.h"
#include "plan/seat.h"
#include "plan_fakes.h"
#include "server/guid_text.h"

#include <QBuffer>
#include <QXmlStreamReader>

using namespace qv;
using namespace qv::test;

namespace {

// Fixture shared by the relation tests. Each test starts with an event, three guests without
// relations, and two roots lying 5000 units apart on x. Members are built in declaration order, so
// Scope has to stay above the guests, whose initialisers call Scope.AddGuest.
class GuestRelations : public ::testing::Test {
protected:
    TQV_Seat* AddSeatAt(FakeRoot& room, int x) {
        return TQV_Seat::CreateSeat(&room, {x, 0, 60, 60}, soTopOfTable, slpTop, false);
    }
    TGuestRelationList& Relations() { return *Scope.Event.GuestRelationList(); }
    // Writes into a memory buffer, which must be open before WriteXML can use it.
    QByteArray WrittenRelations() {
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        Relations().WriteXML(buf);
        return buf.data();
    }
    // Reads every "guestrelation" element of the text into the list; the results of
    // CreateFromXML in order.
    QList<bool> ReadRelations(const QByteArray& xml) {
        QList<bool> results;
        QXmlStreamReader reader(xml);
        // Stepping into the container works by not skipping it: the next call then finds its first
        // child. After a child, skipCurrentElement consumes its end tag, so the next call finds
        // the sibling. At the container's own end the call returns false and the loop stops.
        while (reader.readNextStartElement()) {
            if (reader.name() == QLatin1String("guestrelations")) continue; // step inside
            // The attributes have to be taken here, because skipCurrentElement moves the reader
            // past the element.
            if (reader.name() == QLatin1String("guestrelation"))
                results << TGuestRelation::CreateFromXML(&Relations(), reader.attributes());
            reader.skipCurrentElement();
        }
        // Malformed text also ends the loop, so this check tells an early stop from a proper end.
        EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
        return results;
    }

    EventScope Scope;
    FakeRoot TableA{TGPRect{0, 0, 2000, 2000}};
    FakeRoot TableB{TGPRect{5000, 0, 2000, 2000}};
    TQV_Guest* A = Scope.AddGuest(QStringLiteral("Anna"));
    TQV_Guest* B = Scope.AddGuest(QStringLiteral("Bert"));
    TQV_Guest* C = Scope.AddGuest(QStringLiteral("Carl"));
};

// Pins points on the score curve, which runs from -1 to 1. A liked guest loses score with
// distance: preference 6 gives 1 at 1.5, 0 at 2.0 and -1 at 2.5. A disliked guest gains with it:
// -4 gives -1 at 20, 0 at 30, 1 at 40 and stays at 1 by 400. Preference -2 jumps from -1 at 5 to 1
// at 5.01, and 0 scores 1 at both distances tried.
TEST_F(GuestRelations, ScoreFollowsTheDistanceBands) {
    struct Case {
        int Pref;
        float Delta;
        float Score;
    } cases[] = {{6, 1.5f, 1},  {6, 2.0f, 0},   {6, 2.5f, -1}, {6, 30, -1},  {-4, 20, -1},
                 {-4, 30, 0},   {-4, 40, 1},    {-4, 400, 1},  {-2, 5, -1},  {-2, 5.01f, 1},
                 {0, 0, 1},     {0, 1e7f, 1},   {3, 4, 1},     {3, 10, 0}};
    for (const Case& c : cases) {
        const TGuestRelation relation(&Relations(), A->EGUID(), B->EGUID(), "LINK0",
                                      TPreference(c.Pref));
        EXPECT_NEAR(relation.CalculateScore(c.Delta), c.Score, 1e-5)
            << "pref " << c.Pref << " at " << c.Delta;
    }
}

TEST_F(GuestRelations, LinkTextsAndTheGuestLinksFieldBuildRelations) {
    // With false as the last argument just the direction from A to B is stored.
    Relations().SetRelation(A, B, "LINK0", -3, false);
    Relations().SetRelation(A, C, "LINK1", 0, false);
    // GetAsString2 names the second guest of the pair and GetAsString1 the first. The sign becomes
    // a letter and the size follows it: -3 gives H3, 6 gives L6, and 0 counts as L.
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), B->EGUID())->GetAsString2(),
              B->EKey() + ":H3");
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), C->EGUID())->GetAsString1(),
              A->EKey() + ":L0");
    Relations().SetRelation(A, C, "LINK1", 6, false);
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), C->EGUID())->GetAsString2(),
              C->EKey() + ":L6");
    // Setting A to C a second time changed the stored relation instead of adding a third.
    EXPECT_EQ(Relations().Count(), 2);

    // "<G1>|<G2>:H3": an item without code is a liked guest.
    B->FGuestData->SetField("GUESTLINKS", A->EKey() + "|" + C->EKey() + ":H3");
    // Writing the field alone created these relations; no SetRelation call was made for B.
    const TGuestRelation* first = Relations().GetRelation(B->EGUID(), A->EGUID());
    const TGuestRelation* second = Relations().GetRelation(B->EGUID(), C->EGUID());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The type is numbered by the item's place in the field: the first item gets LINK0, the second
    // LINK1. The first item has no code and receives preference 5, so it is listed below as L5.
    EXPECT_EQ(first->reltype, "LINK0");
    EXPECT_EQ(first->relpref, 5);
    EXPECT_EQ(second->reltype, "LINK1");
    EXPECT_EQ(second->relpref, -3);
    // In the order of B's relation index.
    QStringList links = Relations().GetRelationsAsString(B->EGUID(), "guestlinks").split('|');
    // Both lists are sorted so that the comparison does not depend on the index order.
    links.sort();
    QStringList expected{A->EKey() + ":L5", C->EKey() + ":H3"};
    expected.sort();
    EXPECT_EQ(links, expected);
    EXPECT_EQ(Relations().GetObjectFromKey_DGUID({B->EGUID(), C->EGUID()}), second);
    // The key is an ordered pair, so swapping the guests finds nothing while no relation from C to
    // B exists.
    EXPECT_EQ(Relations().GetObjectFromKey_DGUID({C->EGUID(), B->EGUID()}), nullptr);

    // Escort relations are the ones whose type begins with "escort" in any letter case.
    std::unique_ptr<QList<TGuestRelation*>> escorts;
    EXPECT_FALSE(GetGuestEscortRelations(B, escorts));
    // This replaces the type of the existing relation from B to A, which until now was LINK0.
    Relations().SetRelation(B, A, "escorts1", 2, false);
    EXPECT_TRUE(GetGuestEscortRelations(B, escorts));
    EXPECT_EQ(escorts->size(), 1);
}

TEST_F(GuestRelations, RemovingOneDirectionKeepsTheOtherAndRemovingTheGuestBoth) {
    // The last argument true stores the reverse direction as well, which is why B still has one
    // relation after A to B is removed.
    Relations().SetRelation(A, B, "LINK0", 4, true);
    Relations().RemoveRelation(A->EGUID(), B->EGUID(), true);
    ASSERT_EQ(Relations().GetRelationsForGuest(B->EGUID()).size(), 1);
    EXPECT_TRUE(Relations().GetRelationsForGuest(A->EGUID()).isEmpty());
    // Restores A to B so that both directions exist again; RemoveGuest must then drop A both as
    // first and as second guest.
    Relations().SetRelation(A, B, "LINK0", 4, false);
    Relations().RemoveGuest(A->EGUID());
    EXPECT_EQ(Relations().Count(), 0);
    EXPECT_TRUE(Relations().GetRelationsForGuest(B->EGUID()).isEmpty());
}

TEST_F(GuestRelations, FileFormRoundTripsWithTheTypeEscaped) {
    Relations().SetRelation(A, B, "LINK1", -3, false);
    // The type holds all five characters that XML reserves, so a missed escape would either break
    // the file or change the text read back.
    Relations().SetRelation(B, A, "ESC\"<&>'", 6, false);
    const QByteArray xml = WrittenRelations();
    EXPECT_TRUE(xml.startsWith("<guestrelations>\n"));
    EXPECT_TRUE(xml.endsWith("</guestrelations>\n"));
    EXPECT_TRUE(xml.contains("<guestrelation guest1=\"" + A->EKey().toUtf8() + "\" guest2=\"" +
                             B->EKey().toUtf8() + "\" reltype=\"LINK1\" pref=\"-3\" />\n"));
    EXPECT_FALSE(xml.contains("\"<&>'"));

    // Emptying the list first ensures that the relations checked below come from the file text.
    Relations().Clear();
    EXPECT_EQ(ReadRelations(xml), (QList<bool>{true, true}));
    ASSERT_EQ(Relations().Count(), 2);
    EXPECT_EQ(Relations().GetRelation(B->EGUID(), A->EGUID())->reltype, "ESC\"<&>'");
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), B->EGUID())->relpref, -3);
    // Comparing lengths leaves room for the two relations to be written in another order after
    // reading.
    EXPECT_EQ(WrittenRelations().size(), xml.size());
}

TEST_F(GuestRelations, PreferenceOutOfRangeOrNoNumberIsRefusedWithALogLine) {
    TRecordingSink sink;
    // The logger keeps pointing to this local sink, so it has to be reset before the test returns.
    TQVLogger::SetLogSink(&sink);
    const QByteArray guests = "guest1=\"" + A->EKey().toUtf8() + "\" guest2=\"" +
                              B->EKey().toUtf8() + "\" reltype=\"LINK0\"";
    // Five elements for the same pair: 7 and -7 lie just outside the range, x is no number, the
    // fourth has no pref at all, and the last is the lower limit -6 with blanks around it, which
    // is accepted.
    const QList<bool> results =
        ReadRelations("<guestrelations><guestrelation " + guests + " pref=\"7\" />" +
                      "<guestrelation " + guests + " pref=\"-7\" />" + "<guestrelation " +
                      guests + " pref=\"x\" />" + "<guestrelation " + guests + " />" +
                      "<guestrelation " + guests + " pref=\" -6 \" /></guestrelations>");
    TQVLogger::SetLogSink(nullptr);
    EXPECT_EQ(results, (QList<bool>{false, false, false, false, true}));
    // One log line for each refused element.
    EXPECT_EQ(sink.Lines.size(), 4);
    ASSERT_EQ(Relations().Count(), 1);
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), B->EGUID())->relpref, -6);
    // Nothing half-built: B lists only the one relation's pair.
    EXPECT_TRUE(Relations().GetRelationsForGuest(B->EGUID()).isEmpty());
}

TEST_F(GuestRelations, SeatingScoreOfTheGuest) {
    TQV_Seat* a = AddSeatAt(TableA, 0);
    TQV_Seat* b = AddSeatAt(TableB, 0);
    C->CalculateScore();
    // -100 stands for a guest without a seat, but it is also the worst score of a seated one, as
    // the first case below shows.
    EXPECT_EQ(C->FGuestScore, -100); // unseated
    Scope.Event.RoomSeating()->SeatGuest(a, A);
    Scope.Event.RoomSeating()->SeatGuest(b, B);
    A->CalculateScore();
    EXPECT_EQ(A->FGuestScore, 0); // no relations
    struct Case {
        int Pref;
        float Score;
    } cases[] = {{5, -100}, {-5, 100}, {0, 100}};
    // A and B sit under different roots, so a wish for closeness fails (5 gives -100), while
    // dislike (-5) and indifference (0) are fully met at 100. Each pass overwrites the same
    // relation, so A has exactly one.
    for (const Case& c : cases) {
        Relations().SetRelation(A, B, "LINK0", TPreference(c.Pref), false);
        A->CalculateScore();
        EXPECT_EQ(A->FGuestScore, c.Score) << c.Pref;
    }
}

TEST_F(GuestRelations, MarksShowWhetherRelatedGuestsSitWell) {
    // B sits next to A, while C sits 1200 units away; the same preference 6 therefore suits B and
    // not C.
    TQV_Seat* a = AddSeatAt(TableA, 0);
    TQV_Seat* b = AddSeatAt(TableA, 60);
    TQV_Seat* c = AddSeatAt(TableA, 1200);
    TableA.CalcCenterPoints();
    EXPECT_FALSE(A->MarkLinkedGuests()); // unseated
    Scope.Event.RoomSeating()->SeatGuest(a, A);
    Scope.Event.RoomSeating()->SeatGuest(b, B);
    Scope.Event.RoomSeating()->SeatGuest(c, C);
    EXPECT_FALSE(A->MarkLinkedGuests()); // no relations
    Relations().SetRelation(A, B, "LINK0", 6, false);
    Relations().SetRelation(A, C, "LINK1", 6, false);
    EXPECT_TRUE(A->MarkLinkedGuests());
    EXPECT_TRUE(B->FObjStates.Contains(osLinked));
    EXPECT_EQ(B->FMarkColor, 0xE000FF00u);
    EXPECT_EQ(B->FGroupType, 1);
    // C is liked but too far off, so it blinks instead of being marked as linked.
    EXPECT_TRUE(C->FObjStates.Contains(osBlinking));
    EXPECT_FALSE(C->FObjStates.Contains(osLinked));
    Relations().SetRelation(A, C, "LINK1", -6, false);
    EXPECT_TRUE(A->MarkLinkedGuests());
    EXPECT_EQ(C->FMarkColor, 0xE0FF0000u);
    EXPECT_EQ(C->FGroupType, -1);
    // The sign picks the colour, with 0 counted as green, and the strength sets the top byte: 0
    // gives 0x30, -3 gives 0x90, and both 6 and -6 gave 0xE0 above.
    EXPECT_EQ(RelationMarkColor(0), 0x3000FF00u);
    EXPECT_EQ(RelationMarkColor(-3), 0x90FF0000u);
}

TEST_F(GuestRelations, MatrixEditsTheLinkFields) {
    const QString b = B->EKey();
    const QString c = C->EKey();
    A->AddGuestLink(B, -2);
    EXPECT_EQ(A->FGuestData->GetField("GUESTLINKS"), b + ":H2");
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), B->EGUID())->reltype, "LINK0");

    // B becomes the escort: its link item goes; then C takes over and B is a link again.
    A->AddEscortLink(B, 4);
    // The field names the escort with L5; the relation holds the preference.
    EXPECT_EQ(A->FGuestData->GetField("ESCORTLINK"), b + ":L5");
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), B->EGUID())->relpref, 4);
    // A partner is held in one of the two fields, so becoming the escort takes B out of the link
    // field.
    EXPECT_EQ(A->FGuestData->GetField("GUESTLINKS"), QString());
    EXPECT_EQ(A->Escort(), B);
    A->AddEscortLink(C, 3);
    EXPECT_EQ(A->FGuestData->GetField("ESCORTLINK"), c + ":L5");
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), C->EGUID())->relpref, 3);
    // The replaced escort returns as a link with the preference from its relation, 4, and not with
    // the fixed L5 of the escort field.
    EXPECT_EQ(A->FGuestData->GetField("GUESTLINKS"), b + ":L4");
    EXPECT_EQ(A->Escort(), C);

    // The same escort with a new preference changes only the escort link.
    A->AddEscortLink(C, 6);
    EXPECT_EQ(A->FGuestData->GetField("ESCORTLINK"), c + ":L5");
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), C->EGUID())->relpref, 6);
    EXPECT_EQ(A->FGuestData->GetField("GUESTLINKS"), b + ":L4");

    // An unchanged link leaves the relation's link type alone.
    A->AddGuestLink(B, 4);
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), B->EGUID())->reltype, "LINK0");

    // Making the escort a plain link ends the escort.
    A->AddGuestLink(C, 1);
    EXPECT_EQ(A->FGuestData->GetField("ESCORTLINK"), QString());
    EXPECT_EQ(A->Escort(), nullptr);
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), C->EGUID())->relpref, 1);

    A->RemoveGuestLink(C);
    EXPECT_EQ(A->FGuestData->GetField("GUESTLINKS"), b + ":L4");
    // Removing the link deletes the relation along with the field item.
    EXPECT_EQ(Relations().GetRelation(A->EGUID(), C->EGUID()), nullptr);
}

} // namespace

// A guest's partners come in the order a full hash table of them would list them (the order of
// link fields and of the relation lines drawn), whether they sit in the short list or, past
// its length, in the table itself; also after removals and with a partner added twice.
TEST(RelationPartners, ListInTheOrderOfAFullTable) {
    // One count stays within the short list, the other goes past kMaxListed and forces the change
    // to the table.
    for (const qsizetype count : {qsizetype(5), TRelationPartners::kMaxListed + 40}) {
        TRelationPartners partners;
        // The reference table must receive the same calls in the same sequence, since its key
        // order may depend on its history.
        THashTable<QUuid, bool> table(DefaultHashCapacity, DefaultHashLoadFactor);
        QList<QUuid> added;
        for (qsizetype i = 0; i < count; ++i) {
            const QUuid other = QUuid::createUuid();
            added << other;
            partners.Add(other);
            table.Add(other, true);
            // At i = 3 this removes partner 1 and adds partner 2 again; at i = 10 it removes 5 and
            // repeats 9. The repeated partner is always still present, because i - 1 is greater
            // than any index removed so far.
            if (i % 7 == 3) {
                // A partner removed and one added again: it keeps its place.
                partners.Remove(added[i / 2]);
                table.Remove(added[i / 2]);
                partners.Add(added[i - 1]);
                table.Add(added[i - 1], true);
            }
        }
        EXPECT_EQ(partners.Count(), table.Count());
        EXPECT_EQ(partners.Keys(), table.Keys().ToArray()) << count << " partners";
        QList<QUuid> walked;
        partners.ForEach([&walked](const QUuid& other) { walked << other; });
        EXPECT_EQ(walked, partners.Keys());
    }
}
