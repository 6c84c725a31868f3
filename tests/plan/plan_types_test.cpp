/*
 * Pins the ordinals of the plan enums, the bits of the sets built on them and the bounds of the
 * checked conversions. Ordinals and set bits hang together, since a member with ordinal N is
 * stored as bit N: a value inserted in the middle of an enum shifts both for what is already
 * stored. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "plan/plan_types.h"

using namespace qv;

TEST(PlanTypes, OrdinalsFollowDeclaredOrder) {
    // Files and sets store ordinals: spot-check the ends and the middle of the long lists.
    EXPECT_EQ(qvLabel, 11);
    EXPECT_EQ(voDistanceCircle, 22);
    EXPECT_EQ(htObjPoint, 23);
    EXPECT_EQ(htPrintAreaHandle, 32);
    EXPECT_EQ(tsSEMINAR, 9);
    EXPECT_EQ(tsTicketHasBeenScanned, 4);
    EXPECT_EQ(ts_CSc, 21);
    EXPECT_EQ(ts_Custom, 23);
    EXPECT_EQ(slpTopLeft, 14);
    EXPECT_EQ(sdtCustomImage, 7);
    EXPECT_EQ(sa_userD, 4);
    EXPECT_EQ(snoCounterClockwise, 1);
}

TEST(PlanTypes, EnumFromOrdinalIsChecked) {
    EXPECT_EQ(EnumFromOrdinal<TTableShape>(8), tsCUSTOM);
    EXPECT_EQ(EnumFromOrdinal<THitTestRegion>(32), htPrintAreaHandle);
    EXPECT_THROW(EnumFromOrdinal<THitTestRegion>(33), ERangeError);
    EXPECT_THROW(EnumFromOrdinal<TTableShape>(-1), ERangeError);
    // The last order, snoCounterClockwise, is 1, so 2 is the first ordinal beyond the enum.
    EXPECT_THROW(EnumFromOrdinal<TSeatNumOrder>(2), ERangeError);
}

TEST(PlanTypes, SetsStoreBitNForOrdinalN) {
    TViewOptions all = TViewOptions::All();
    EXPECT_EQ(all.ToBits(), 0x7FFFFFu) << "23 options fit the 4 bytes";
    EXPECT_EQ(TViewOptions{voDistanceCircle}.ToBits(), 1u << 22);
    EXPECT_EQ(TObjectTypes{qvLabel}.ToBits(), 1u << 11);
    // The two states have ordinals 0 and 3, so the bits are 1 + 8 = 9.
    EXPECT_EQ(TObjectStates({osSelected, osBlinking}).ToBits(), 0x09);
    EXPECT_EQ(TTableSegmentSet{ts_Custom}.ToBits(), 1u << 23);

    TObjectStates s;
    EXPECT_TRUE(s.IsEmpty());
    s.Include(osLinked).Include(osHighlighted);
    EXPECT_TRUE(s.Contains(osLinked));
    EXPECT_FALSE(s.Contains(osSelected));
    s.Exclude(osLinked);
    EXPECT_EQ(s, TObjectStates{osHighlighted});
    // The operators work as on Pascal sets: + is the union, - the difference and * the
    // intersection.
    EXPECT_EQ(TAuthCategories({sa_userA, sa_userB}) + TAuthCategories{sa_userC},
              TAuthCategories({sa_userA, sa_userB, sa_userC}));
    EXPECT_EQ(TAuthCategories({sa_userA, sa_userB}) - TAuthCategories{sa_userA},
              TAuthCategories{sa_userB});
    EXPECT_EQ(TAuthCategories({sa_userA, sa_userB}) * TAuthCategories({sa_userB, sa_userD}),
              TAuthCategories{sa_userB});
}

TEST(PlanTypes, StoredSetBitsAreChecked) {
    // Five states fill bits 0 to 4, which gives 0x1F; 0x20 is bit 5 and belongs to no state.
    EXPECT_EQ(TTicketingStates::FromBits(0x1F), TTicketingStates::All());
    EXPECT_THROW(TTicketingStates::FromBits(0x20), ERangeError);
    EXPECT_THROW(TViewOptions::FromBits(1u << 23), ERangeError);
    EXPECT_THROW(TTransformFlags::FromBits(4), ERangeError);
    TObjectStates s;
    // The cast gets an ordinal past the compiler, so Include must check it at run time, and before
    // it changes the set, which stays empty.
    EXPECT_THROW(s.Include(static_cast<TObjectState>(4)), ERangeError);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(PlanTypes, SubrangesAcceptNoRoleAndRejectOneBeyond) {
    EXPECT_EQ(ToSeatRole(-1), -1);
    EXPECT_EQ(ToRoleID(-1), -1);
    EXPECT_EQ(ToSeatRole(2047), 2047);
    EXPECT_EQ(ToRoleID(1023), 1023);
    EXPECT_THROW(ToSeatRole(2048), ERangeError);
    EXPECT_THROW(ToRoleID(1024), ERangeError);
    EXPECT_THROW(ToSeatRole(-2), ERangeError);
    EXPECT_EQ(ToPreference(-6), -6);
    EXPECT_EQ(ToPreference(6), 6);
    EXPECT_THROW(ToPreference(7), ERangeError);
    EXPECT_THROW(ToPreference(-7), ERangeError);
    EXPECT_EQ(ToGuestState(csCancelled), csCancelled);
    EXPECT_THROW(ToGuestState(csMixed), ERangeError) << "only a guest group can be mixed";
    EXPECT_FALSE(IsValidGuestState(csMixed));
}

// Both arrays are indexed by ordinal, so a new category needs an entry in each, or the loop reads
// past their ends.
TEST(PlanTypes, AuthCategoryTexts) {
    const char* keys[] = {"SEATAUTH_ALL", "SEATAUTH_A", "SEATAUTH_B", "SEATAUTH_C", "SEATAUTH_D"};
    const char* codes[] = {"", "A", "B", "C", "D"};
    for (int i = 0; i < EnumCount<TAuthCategory>; ++i) {
        const auto c = static_cast<TAuthCategory>(i);
        EXPECT_EQ(AuthCategoryKey(c), QLatin1String(keys[i]));
        EXPECT_EQ(AuthCategoryCode(c), QLatin1String(codes[i]));
    }
    EXPECT_THROW(AuthCategoryCode(static_cast<TAuthCategory>(5)), ERangeError);
}
