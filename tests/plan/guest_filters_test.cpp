// Guest and seat filters and the matrix sorters: the condition language, the program nodes,
// seat filters on free and taken seats, sorting, the actions and the shipped "filters.xml".

#include "common/test_support.h"
#include "eventdata/filters.h"
#include "eventdata/room_seating.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "plan/seat.h"
#include "plan_fakes.h"

using namespace qv;
using namespace qv::test;

namespace {

// Builds filter sets from small XML texts and from the shipped file and checks whom they let
// through. FilterFile puts the root element around a body; the fixture holds four guests whose
// states and groups are chosen so that the conditions part them differently, and Passing runs a
// filter over them and returns their surnames. Seat filters are asked about seats instead, and
// sorters reorder a list in place. The last two tests use no fixture: they load the shipped file,
// so a change to that file can make them fail.
QByteArray FilterFile(const QByteArray& body) {
    return "<QV_FILTERS>" + body + "</QV_FILTERS>";
}

class GuestFilters : public ::testing::Test {
protected:
    // The name is also written to SURNAME, because Passing and the sorters read the guest's
    // record. An omitted group leaves GROUP empty.
    TQV_Guest* Add(const QString& name, TGuestState state, const QString& group = {}) {
        TQV_Guest* g = Scope.AddGuest(name);
        g->SetGuestState(state);
        g->FGuestData->SetField(QStringLiteral("SURNAME"), name);
        g->FGuestData->SetField(QStringLiteral("GROUP"), group);
        return g;
    }
    // The names of the guests the filter lets through, in list order.
    QStringList Passing(TQV_Filter* filter) {
        QStringList names;
        for (TQV_Guest* g : Guests)
            if (filter->EvaluateFilter(g->FGuestData.get(), g))
                names << g->FGuestData->GetField(QStringLiteral("SURNAME"));
        return names;
    }

    EventScope Scope;
    // Filling this list calls Add, which uses Scope, so Scope has to be declared first: members
    // are initialised in the order of declaration. The small "b" and the blank in "C " are there
    // to test that comparing ignores both.
    QList<TQV_Guest*> Guests{Add("Ann", csConfirmed, "A"), Add("Bob", csUnconfirmed, "b"),
                             Add("Cid", csCancelled, "C"), Add("Dee", csConfirmed, "C ")};
};

TEST_F(GuestFilters, ConditionsSelectByStateAndField) {
    // !CONFIRMED is not the opposite of CONFIRMED: it selects the unconfirmed Bob but not the
    // cancelled Cid. Text that is no condition, such as a state word in small letters or an
    // operator without a field, restricts nothing, so everybody passes. A field the guest lacks
    // compares equal to an empty value. The smaller-than sign is written as an entity because the
    // condition stands in an XML attribute.
    struct Case {
        const char* Condition;
        QStringList Expected;
    } cases[] = {
        {"CANCELLED", {"Cid"}},
        {"!CONFIRMED", {"Bob"}},
        {"CONFIRMED", {"Ann", "Dee"}},
        {"ANY", {"Ann", "Bob", "Cid", "Dee"}},
        {"cancelled", {"Ann", "Bob", "Cid", "Dee"}}, // state words count only in capitals
        {"GROUP!*=A,B", {"Cid", "Dee"}},
        {"GROUP*=a,b", {"Ann", "Bob"}},
        {"GROUP==c", {"Cid", "Dee"}}, // trailing blanks are cut, letter case ignored
        {"GROUP&lt;>C", {"Ann", "Bob"}},
        {"GROUP!=C", {"Ann", "Bob"}},
        {"MISSING==", {"Ann", "Bob", "Cid", "Dee"}},
        {"==A", {"Ann", "Bob", "Cid", "Dee"}}, // an operator needs a field before it
        {"!SEATED", {"Ann", "Bob", "Cid", "Dee"}},
        {"SEATED", {}},
    };
    for (const Case& c : cases) {
        TQV_FilterSet set(FilterFile(QByteArray("<FILTER id=\"F\" type=\"PERSONLIST_FILTER\">"
                                                "<sel-condition value=\"") +
                                     c.Condition + "\" /></FILTER>"));
        // Ids are found in any letter case. A missing filter ends the test here, before the null
        // pointer is used.
        ASSERT_NE(set.GetFilter("f"), nullptr);
        EXPECT_EQ(Passing(set.GetFilter("F")), c.Expected) << c.Condition;
    }
}

TEST_F(GuestFilters, ProgramNodesDecideWhichConditionsAreReached) {
    // In BRANCH, Ann leaves by the break before a condition is reached and passes. Bob's group is
    // not A and fails the second test too, so he meets no condition either. Cid and Dee reach
    // CANCELLED, which keeps Cid and refuses Dee. Both spellings, @GUESTDATA.GROUP and @GROUP,
    // read the same field.
    TQV_FilterSet set(FilterFile(R"(
      <FILTER id="TWO" type="GUESTS">
        <sel-condition value="CONFIRMED" />
        <sel-condition value="GROUP==C" />
      </FILTER>
      <FILTER id="BRANCH">
        <select>
          <if lvalue="@GUESTDATA.GROUP" operator="*=" rvalue="A"><break /></if>
          <if lvalue="@GROUP" operator="!*=" rvalue="b"><sel-condition value="CANCELLED" /></if>
        </select>
      </FILTER>
      <FILTER id="CASES">
        <select value="@SURNAME">
          <case value="Bob"><sel-condition value="ANY" /><continue /></case>
          <case value="Dee"><sel-condition value="CANCELLED" /></case>
        </select>
      </FILTER>)"));
    // Conditions in a row must all hold: CONFIRMED leaves Ann and Dee, and GROUP==C then leaves
    // Dee.
    EXPECT_EQ(Passing(set.GetFilter("TWO")), QStringList{"Dee"});
    EXPECT_EQ(Passing(set.GetFilter("BRANCH")), (QStringList{"Ann", "Bob", "Cid"}));
    // Ann and Cid match no case and pass. Bob passes ANY, and his continue does not run the body
    // of Dee's case, whose CANCELLED would refuse him. Dee is confirmed and is refused there.
    EXPECT_EQ(Passing(set.GetFilter("CASES")), (QStringList{"Ann", "Bob", "Cid"}));
    EXPECT_EQ(FilterViewType(set.GetFilter("TWO")->FilterType()), PersonListFilter);
}

TEST_F(GuestFilters, SeatFiltersTestTheGuestOrTheFreeSeat) {
    FakeRoot room(TGPRect{0, 0, 2000, 2000});
    TQV_Seat* free = TQV_Seat::CreateSeat(&room, {0, 0, 60, 60}, soTopOfTable, slpTop, false);
    TQV_Seat* taken = TQV_Seat::CreateSeat(&room, {100, 0, 60, 60}, soTopOfTable, slpTop, false);
    free->SetSeatID("7");
    // Bob is unconfirmed, which lets the CONFIRMED filter tell the two seats apart.
    Scope.Event.RoomSeating()->SeatGuest(taken, Guests[1]);
    TQV_FilterSet set(FilterFile(R"(
      <FILTER id="S" type="SEATLIST_FILTER"><sel-condition value="SEATED" /></FILTER>
      <FILTER id="NS" type="SEATLIST_FILTER"><sel-condition value="!SEATED" /></FILTER>
      <FILTER id="C" type="SEATLIST_FILTER"><sel-condition value="CONFIRMED" /></FILTER>
      <FILTER id="N" type="SEATLIST_FILTER"><sel-condition value="SEATNUMBER==7" /></FILTER>
      <FILTER id="SET" type="SEATLIST_FILTER"><set var="NOTE" value="seen" /></FILTER>)"));
    // A free seat has no guest to test, so CONFIRMED lets it pass while Bob's seat is refused.
    // SEATED and !SEATED ask about the seat itself, and of the two only the free one was given the
    // number 7.
    struct Case {
        const char* Id;
        bool Free;
        bool Taken;
    } cases[] = {{"S", false, true}, {"NS", true, false}, {"C", true, false},
                 {"N", true, false}, {"SET", true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(set.GetFilter(c.Id)->EvaluateSeatFilter(free), c.Free) << c.Id;
        EXPECT_EQ(set.GetFilter(c.Id)->EvaluateSeatFilter(taken), c.Taken) << c.Id;
    }
    // Evaluating a filter can write: the set node stored its value in the record of the guest on
    // the taken seat and let both seats pass.
    EXPECT_EQ(Guests[1]->FGuestData->GetField("NOTE"), "seen");
}

TEST_F(GuestFilters, SortersOrderByFieldThenByKey) {
    // Equal to Ann apart from letter case, so only the keys can order the two.
    TQV_Guest* twin = Add("ann", csConfirmed);
    TQV_FilterSet set(FilterFile(R"(
      <SORTER id="DOWN" type="RELMATRIX_H_SORTER" fieldname="SURNAME" order="-1" />
      <SORTER id="UP" type="RELMATRIX_V_SORTER" fieldname="SURNAME" />
      <SORTER id="NONE" type="RELMATRIX_V_SORTER" fieldname="SURNAME" order="0" />)"));
    // The test does not choose the keys, so the expected order of the two is worked out here.
    const bool twinFirst = twin->EKey() < Guests[0]->EKey();
    auto names = [](const QList<TQV_Guest*>& list) {
        QStringList result;
        for (TQV_Guest* g : list) result << g->FGuestData->GetField("SURNAME");
        return result;
    };
    QList<TQV_Guest*> list{Guests[1], twin, Guests[3], Guests[0], Guests[2]};
    set.GetSorter("down")->DoSort(list);
    EXPECT_EQ(names(list).mid(0, 3), (QStringList{"Dee", "Cid", "Bob"}));
    // A tie goes by rising key even when the field is sorted downwards, so the smaller key comes
    // first in both directions.
    EXPECT_EQ(list[3], twinFirst ? twin : Guests[0]);
    set.GetSorter("UP")->DoSort(list);
    EXPECT_EQ(names(list).mid(2), (QStringList{"Bob", "Cid", "Dee"}));
    EXPECT_EQ(list[0], twinFirst ? twin : Guests[0]);
    // Without an order attribute the sorter sorts upwards.
    EXPECT_EQ(set.GetSorter("UP")->SortOrder(), 1);
    set.GetSorter("NONE")->DoSort(list);
    // Order 0 leaves the field out and sorts by key alone; the strict comparison also shows that
    // no two keys are equal.
    for (qsizetype i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1]->EKey(), list[i]->EKey());
}

TEST_F(GuestFilters, ActionsAreNamedByIdAndMalformedFilesAreRefused) {
    TQV_FilterSet set(FilterFile(R"(<FILTER id="A" /><FILTER id="a" /><SORTER id="S" />)"));
    QObject owner;
    const QList<QAction*> actions = set.CreateActions(&owner);
    // Filters come first, then sorters. The two filter ids differ only in letter case, so a lookup
    // by id does not reach the second one, yet it has an action of its own.
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->objectName(), "A");
    EXPECT_EQ(actions[2]->objectName(), "S");
    EXPECT_EQ(set.GetFilter("a")->Action(), actions[0]); // the first of an id is found
    EXPECT_EQ(set.Filters()[1]->Action(), actions[1]);
    EXPECT_EQ(set.GetSorter("s")->Action(), actions[2]);
    EXPECT_NE(dynamic_cast<TGuestSortAction*>(actions[2]), nullptr);

    // The argument's type chooses the constructor: a QByteArray is the XML itself, a QString the
    // path of a file. Bad content raises EConvertError, a file that does not exist EInOutError.
    EXPECT_THROW(TQV_FilterSet(QByteArray("<QV_FILTERS><FILTER id=\"x\">")), EConvertError);
    EXPECT_THROW(TQV_FilterSet(QByteArray("<QV_FILTERS>") + QByteArray("<a>").repeated(300)),
                 EConvertError);
    EXPECT_THROW(TQV_FilterSet(QStringLiteral("/nonexistent/filters.xml")), EInOutError);
}

TEST(ShippedFilters, EveryFilterHasCaptionsAndTheDefaultsExist) {
    TQV_FilterSet set(SourceDir() + "/config/filters.xml");
    for (const char* id : {"ROOMFILTER_NOFILTER", "MATCOLFILTER_ALL_PERSONS",
                           "MATROWFILTER_ALLPERSONS", "PERSONFILTER_CANCELLED",
                           "SEATFILTER_FREE"})
        EXPECT_NE(set.GetFilter(QLatin1String(id)), nullptr) << id;
    // Both spellings of this id must lead to the same filter object.
    EXPECT_EQ(set.GetFilter("MATCOLFILTER_ALLPERSONS"), set.GetFilter("MATCOLFILTER_ALL_PERSONS"));
    EXPECT_NE(set.GetSorter("MATROWSORT_UNSORTED"), nullptr);
    QStringList ids;
    for (const auto& f : set.Filters()) ids << f->filterid();
    for (const auto& s : set.Sorters()) ids << s->SorterID();
    // Guards the loop below, which would succeed without checking anything if the list were empty.
    EXPECT_GE(ids.size(), 30);
    for (const char* lang : {"EN", "DE"}) {
        // A filter or sorter added to the shipped file needs a caption under its id in both
        // language files, or this fails.
        TUTF8IniFile ini(SourceDir() + "/config/qvlang_" + lang + ".ini");
        for (const QString& id : ids)
            EXPECT_FALSE(ini.ReadString("ACTION_CAPTIONS", id, {}).isEmpty()) << lang << " " << id.toStdString();
    }
}

TEST(ShippedFilters, GuestFiltersOfTheShippedFileSelectAsNamed) {
    EventScope scope;
    TQV_FilterSet set(SourceDir() + "/config/filters.xml");
    TQV_Guest* linked = scope.AddGuest("Linked");
    TQV_Guest* alone = scope.AddGuest("Alone");
    // The link is written into Linked's record alone. Alone is named in it but has no links of its
    // own, so the relations filter refuses Alone.
    linked->FGuestData->SetField("GUESTLINKS", alone->EKey() + ":L3");
    alone->SetInvited(true);
    TQV_Filter* relations = set.GetFilter("PERSONFILTER_WITHRELATIONS");
    TQV_Filter* invited = set.GetFilter("PERSONFILTER_INVITED");
    EXPECT_TRUE(relations->EvaluateFilter(linked->FGuestData.get(), linked));
    EXPECT_FALSE(relations->EvaluateFilter(alone->FGuestData.get(), alone));
    EXPECT_FALSE(invited->EvaluateFilter(linked->FGuestData.get(), linked));
    EXPECT_TRUE(invited->EvaluateFilter(alone->FGuestData.get(), alone));
}

} // namespace
