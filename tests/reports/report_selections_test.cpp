// Row selections: parsing and combining guest and seat conditions.

#include "report_fixture.h"

#include "reports/report_selections.h"

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::report;
using namespace qv::test;

// Runs guest and seat selections over small fixtures and checks which rows remain. Each case feeds
// its conditions in order to a fresh selection object, asks IsSelected for every row and joins the
// answers into a string of 1 and 0 that is compared with the expected one. The splitting and
// parsing functions are also called directly, to pin how a condition text breaks into operator,
// field and value. Order matters throughout, because a condition acts on the result left by those
// before it.
TEST(ReportSelections, GuestConditionsSelectTheirRows) {
    TReportFixture f;
    // The quotes keep "Bad Ems" together as one list item; the *= and !*= cases read this list
    // through @CITIES.
    f.Report.FReportData->SetField(QStringLiteral("CITIES"), QStringLiteral("Bonn,\"Bad Ems\""));
    f.AddGuest({{"FIRSTNAME", "Ann"}, {"CITY", "Bonn"}});
    f.AddGuest({{"FIRSTNAME", "Ann"}, {"CITY", "Köln"}});
    f.AddGuest({{"FIRSTNAME", "Ann"}, {"CITY", "Bad Ems"}});
    f.AddGuest({{"FIRSTNAME", "Bob"}, {"CITY", "Bonn"}});
    // Case and trailing blanks differ on purpose: CITY==bonn still takes this guest (last digit of
    // 10011), but the list test *=@CITIES does not (10110).
    f.AddGuest({{"FIRSTNAME", "anna"}, {"CITY", "BONN  "}});
    auto doc = f.Parse(QStringLiteral("<QV_REPORT/>"));
    const struct {
        std::initializer_list<const char*> conditions;
        const char* selected; // a letter per guest
    } cases[] = {
        {{"FIRSTNAME==Ann", "&&(CITY==Bonn", "||CITY==Köln)"}, "11000"},
        {{"FIRSTNAME==Ann", "(CITY==Köln", "||CITY==Bad Ems)"}, "01100"},
        {{"CITY==bonn"}, "10011"},
        {{"CITY<>Bonn"}, "01100"},
        {{"CITY*=@CITIES"}, "10110"},
        {{"CITY!*=@CITIES"}, "01001"},
        {{"FIRSTNAME=%AN"}, "11101"},
        {{"CITY=*ON"}, "10011"},
        {{"CITY!=*ON"}, "01100"},
        {{"CITY>C"}, "01000"},
        {{"%GUEST/FIRSTNAME==Bob"}, "00010"},
        // "and" rejects at once; "or" only widens what is left.
        {{"FIRSTNAME==Bob", "||FIRSTNAME==anna"}, "00010"},
        {{"||FIRSTNAME==Bob", "||FIRSTNAME==anna"}, "11111"},
        // Conditions that name no field are skipped.
        {{"SEATED", "ANY", "nonsense"}, "11111"},
        // A ")" that closes no group: an "or" on the outer value, never below the stack.
        {{"(CITY==Köln", "||CITY==Bonn)", "||FIRSTNAME==Bob)"}, "11011"},
        {{"||CITY==Köln)"}, "11111"},
        {{"||FIRSTNAME==Zed)", "&&(CITY==Köln", "||CITY==Bad Ems)"}, "01100"},
    };
    QList<TQV_Guest*> guests;
    // The expected digits rely on the guests coming back in the order they were added.
    f.Event.GuestList()->GetGuests(guests);
    for (const auto& c : cases) {
        TGuestSelections sel(doc.get());
        QString label;
        for (const char* cond : c.conditions) {
            sel.AddCondition(QString::fromUtf8(cond));
            label += QString::fromUtf8(cond) + u' ';
        }
        QString got;
        for (const TQV_Guest* g : guests) got += sel.IsSelected(*g) ? u'1' : u'0';
        EXPECT_EQ(got, QLatin1String(c.selected)) << label.toStdString();
    }
}

TEST(ReportSelections, SplittingAndParsing) {
    EXPECT_EQ(SplitConditions(QStringLiteral("A==1:B==2"), false),
              QStringList({QStringLiteral("A==1"), QStringLiteral("B==2")}));
    EXPECT_EQ(SplitConditions(QStringLiteral("T==10:00\u2502B==2"), false),
              QStringList({QStringLiteral("T==10:00"), QStringLiteral("B==2")}));
    // With true, blanks separate too; quotes protect the blank in "p q" and are then removed.
    EXPECT_EQ(SplitConditions(QStringLiteral("A==x y:B==\"p q\""), true),
              QStringList({QStringLiteral("A==x"), QStringLiteral("y"), QStringLiteral("B==p q")}));
    // The leading || and the closing bracket merge into one boolean operator, and @L stays
    // unresolved at this stage.
    const TRowCondition c = ParseGuestCondition(QStringLiteral("||NAME!*=@L)"));
    EXPECT_EQ(c.FBoolOp, boOR_Close);
    EXPECT_EQ(c.FOperator, coNotIn);
    EXPECT_EQ(c.FFieldName, QStringLiteral("NAME"));
    EXPECT_EQ(c.FFieldValue, QStringLiteral("@L"));
    // A lone "(" is no prefix of seat conditions.
    EXPECT_EQ(ParseSeatCondition(QStringLiteral("(A==1")).FFieldName, QStringLiteral("(A"));
    EXPECT_EQ(ParseSeatCondition(QStringLiteral("SEATED")).FOperator, coSeated);
}

TEST(ReportSelections, SeatConditionsCombineInOrder) {
    TReportFixture f;
    TQV_Group* room = f.AddRoom(QStringLiteral("Hall"));
    TReportTable* t = f.AddTable(room, QStringLiteral("T5"));
    TQV_Seat* free = f.AddSeat(t, QStringLiteral("3"));
    TQV_Seat* taken = f.AddSeat(t, QStringLiteral("8"), f.AddGuest({{"FIRSTNAME", "Ann"}}));
    auto doc = f.Parse(QStringLiteral("<QV_REPORT/>"));
    const struct {
        std::initializer_list<const char*> conditions;
        // The route changes the outcome: SEATED gives 01 through AddCondition but 11 through
        // AddConditions, where it filters nothing.
        bool several;
        const char* selected; // free, taken
    } cases[] = {
        {{"SEATED"}, false, "01"},
        {{"!SEATED"}, false, "10"},
        {{"SEATED"}, true, "11"},
        // The comparison sets the result, so it decides when it comes last.
        {{"SEATNUMBER==8", "TABLEID>T1"}, false, "11"},
        {{"TABLEID>T1", "SEATNUMBER==8"}, false, "01"},
        {{"SEATNUMBER==3 TABLEID==T5"}, true, "10"},
    };
    for (const auto& c : cases) {
        // Seat 3 fails SEATNUMBER==8, yet a following TABLEID>T1 selects it again, since T5 is
        // greater. An == does not do this: seat 8 fails SEATNUMBER==3 and stays out although
        // TABLEID==T5 holds.
        TSeatSelections sel(doc.get());
        for (const char* cond : c.conditions) {
            if (c.several)
                sel.AddConditions(QString::fromUtf8(cond));
            else
                sel.AddCondition(QString::fromUtf8(cond));
        }
        QString got;
        got += sel.IsSelected(*free) ? u'1' : u'0';
        got += sel.IsSelected(*taken) ? u'1' : u'0';
        // Reading the first condition for the message requires that no case has an empty list.
        EXPECT_EQ(got, QLatin1String(c.selected)) << *c.conditions.begin();
    }
}
