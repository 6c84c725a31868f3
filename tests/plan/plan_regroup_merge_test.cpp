// A room's plan merged after one planner grouped or ungrouped tables while the other changed
// them: a table that went into a group or out of one is the same table, so that no answer to
// the question holds a table or a seat twice or loses one, and the question names the group by
// its tables and the change as "grouped" or "ungrouped".

#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table.h"
#include "plan/table_segment.h"
#include "server/guid_text.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>

namespace qv {
namespace {

const QUuid kSaal = QUuid::fromString(QLatin1String("{41000000-0000-0000-0000-000000000001}"));
const QString kGroup = QStringLiteral("42000000-0000-0000-0000-000000000001");
const QString kT1 = QStringLiteral("43000000-0000-0000-0000-000000000001");
const QString kT2 = QStringLiteral("43000000-0000-0000-0000-000000000002");
const QString kT3 = QStringLiteral("43000000-0000-0000-0000-000000000003");

// A table at the place given, named as given, with a chair drawn for each seat (the seats'
// keys follow the table's: "44…", "45…" and so on); the last seat's extra attributes as given.
QString Table(const QString& key, int left, int top, const QString& label = QString(), int seats = 2,
              const QString& lastseat = QString()) {
    const QString tail = key.mid(2);
    QString chairs;
    QString inside;
    for (int i = 0; i < seats; ++i) {
        chairs += QStringLiteral("<table-segment type=\"17\" seatidx=\"%1\" drawtype=\"1\" left=\"%2\" top=\"0\" width=\"30\" height=\"30\"/>\n")
                      .arg(i)
                      .arg(30 * i);
        inside += QStringLiteral("<seat guid=\"%1%2\" left=\"%3\" top=\"0\" width=\"30\" height=\"30\"%4>\n</seat>\n")
                      .arg(44 + i)
                      .arg(tail)
                      .arg(30 * i)
                      .arg(i == seats - 1 ? lastseat : QString());
    }
    return QStringLiteral("<table guid=\"%1\" left=\"%2\" top=\"%3\" width=\"120\" height=\"60\"%4 shape=\"RECT\">\n%5%6</table>\n")
        .arg(key)
        .arg(left)
        .arg(top)
        .arg(label.isEmpty() ? QString() : QStringLiteral(" label=\"%1\"").arg(label), chairs, inside);
}

QString Group(int left, int top, const QString& members) {
    return QStringLiteral("<object-group guid=\"%1\" left=\"%2\" top=\"%3\" width=\"320\" height=\"60\">\n%4</object-group>\n")
        .arg(kGroup)
        .arg(left)
        .arg(top)
        .arg(members);
}

QString Saal(const QString& objects) {
    return QStringLiteral("<group guid=\"%1\" left=\"0\" top=\"0\" width=\"900\" height=\"700\">\n%2</group>\n")
        .arg(GUIDToText36(kSaal), objects);
}

// Table 1 and Table 2 in one group at (100, 100), and the same two tables without it.
const QString kGrouped = Saal(Group(100, 100, Table(kT1, 0, 0) + Table(kT2, 200, 0)));
const QString kLoose = Saal(Table(kT1, 100, 100) + Table(kT2, 300, 100));

// Where each object of the merged plan lies: its key's first eight digits, its parent's, and
// its place, one line each in the plan's order; seats left out (each table has its two).
QStringList Layout(const TQV_Object* obj, QString parent = QString()) {
    QStringList lines;
    for (qint32 i = 0; i < obj->GetChildCount(); ++i) {
        const TQV_Object* child = obj->GetChild(i);
        if (dynamic_cast<const TQV_Seat*>(child)) continue;
        const QString key = GUIDToText36(child->EGUID()).left(8);
        lines << QStringLiteral("%1 in %2 at %3,%4").arg(key, parent.isEmpty() ? QStringLiteral("room") : parent)
                     .arg(child->ERect().X)
                     .arg(child->ERect().Y);
        lines += Layout(child, key);
    }
    return lines;
}

// What of a plan is half an object: a table with a chair for a seat it lacks or a seat without a
// chair, a seat outside any table; one line each.
QStringList HalfObjects(const TQV_Object* obj) {
    QStringList half;
    for (qint32 i = 0; i < obj->GetChildCount(); ++i) {
        const TQV_Object* child = obj->GetChild(i);
        const QString key = GUIDToText36(child->EGUID()).left(8);
        if (const auto* table = dynamic_cast<const TQV_Table*>(child)) {
            QSet<qint32> chairs;
            for (const auto& segment : table->Segments())
                if (segment->FSeatIdx >= 0) chairs.insert(segment->FSeatIdx);
            for (qint32 chair : std::as_const(chairs))
                if (chair >= table->GetSeatCount()) half << QStringLiteral("%1: a chair for seat %2 of %3").arg(key).arg(chair).arg(table->GetSeatCount());
            for (qint32 seat = 0; seat < table->GetSeatCount(); ++seat)
                if (!chairs.contains(seat)) half << QStringLiteral("%1: seat %2 without its chair").arg(key).arg(seat);
            continue;
        }
        if (dynamic_cast<const TQV_Seat*>(child)) half << QStringLiteral("%1: a seat outside a table").arg(key);
        half += HalfObjects(child);
    }
    return half;
}

// A merge of one planner's version of the plan and the other's against the same base, the answer
// to every question, and what comes of it.
struct TRegroupCase {
    const char* name;
    QString base, mine, theirs;
    bool keepmine;
    QStringList asked;   // each question: part | mine | theirs
    QStringList layout;  // the merged plan (see Layout)
    int seats = -1;      // in the merged plan; -1: two for each table
};

class PlanRegroupMerge : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        SetLanguage(QStringLiteral("EN"));
        QString error;
        std::unique_ptr<TQV_Group> plan = ParseRoomGroupXML(kGrouped.toUtf8(), error, kSaal);
        ASSERT_TRUE(plan) << error.toStdString();
        FEvent.RoomList()->AddRoomWithPlan(std::move(plan), QStringLiteral("Saal1"));
        FRoom = FEvent.RoomList()->GetRoom(0);
    }
    void TearDown() override {
        SetLanguage(QStringLiteral("EN"));
        qunsetenv("QUORVEL_PROGRAM_DIR");
    }

    // The plan merged, each question asked going to *asked ("part|mine|theirs") and answered
    // so; none when the merged text does not read as a plan.
    std::unique_ptr<TQV_Group> Merged(const QString& base, const QString& mine, const QString& theirs, bool keepmine,
                                      QStringList* asked) const {
        const std::optional<QJsonValue> merged =
            FRoom->MergeRESTParts(QStringLiteral("Layout_data"), base, mine, base, theirs, [&](const TRESTPartQuestion& q) {
                *asked << q.Part + u'|' + q.Mine + u'|' + q.Theirs;
                return keepmine;
            });
        EXPECT_TRUE(merged.has_value());
        QString error;
        std::unique_ptr<TQV_Group> plan = merged ? ParseRoomGroupXML(merged->toString().toUtf8(), error, kSaal) : nullptr;
        EXPECT_TRUE(plan) << error.toStdString();
        return plan;
    }

    // The case merged: its questions and its plan, every table whole and every seat once.
    void ExpectMerged(const TRegroupCase& c) const {
        SCOPED_TRACE(c.name);
        QStringList asked;
        const std::unique_ptr<TQV_Group> plan = Merged(c.base, c.mine, c.theirs, c.keepmine, &asked);
        ASSERT_TRUE(plan);
        EXPECT_EQ(asked, c.asked);
        EXPECT_EQ(Layout(plan.get()), c.layout);
        EXPECT_EQ(HalfObjects(plan.get()), QStringList());
        TQV_SeatList seats;
        plan->GetSeats(seats);
        QSet<QUuid> keys;
        for (const TQV_Seat* seat : std::as_const(seats)) keys.insert(seat->EGUID());
        EXPECT_EQ(keys.size(), seats.size()) << "a seat is held twice";
        EXPECT_EQ(seats.size(), c.seats >= 0 ? c.seats : 2 * (c.layout.size() - c.layout.filter(QStringLiteral("42000000 in")).size()));
    }

    TQV_Event FEvent{QUuid::createUuid()};
    TRoom* FRoom = nullptr;
};

// Each way of grouping or ungrouping against each change of the other planner, with each
// answer: every table and seat once, where the answer puts it.
TEST_F(PlanRegroupMerge, EveryTableAndSeatStaysOnceWhateverTheAnswer) {
    const TRegroupCase cases[] = {
        {"ungrouped here, the group moved there, Yes", kGrouped, kLoose, Saal(Group(150, 200, Table(kT1, 0, 0) + Table(kT2, 200, 0))),
         true, {"the group of Table 1 and Table 2|ungrouped|moved"},
         {"43000000 in room at 100,100", "43000000 in room at 300,100"}},
        {"ungrouped here, the group moved there, No", kGrouped, kLoose, Saal(Group(150, 200, Table(kT1, 0, 0) + Table(kT2, 200, 0))),
         false, {"the group of Table 1 and Table 2|ungrouped|moved"},
         {"42000000 in room at 150,200", "43000000 in 42000000 at 0,0", "43000000 in 42000000 at 200,0"}},
        {"ungrouped here, a table renamed there", kGrouped, kLoose,
         Saal(Group(100, 100, Table(kT1, 0, 0, QStringLiteral("Bride")) + Table(kT2, 200, 0))), false, {},
         {"43000000 in room at 100,100", "43000000 in room at 300,100"}},
        {"ungrouped here, a table added to the group there, Yes", kGrouped, kLoose,
         Saal(Group(100, 100, Table(kT1, 0, 0) + Table(kT2, 200, 0) + Table(kT3, 400, 0))), true,
         {"the group of Table 1, Table 2 and Table 3|ungrouped|changed"},
         {"43000000 in room at 100,100", "43000000 in room at 300,100", "43000000 in room at 500,100"}},
        {"ungrouped on both sides", kGrouped, kLoose, kLoose, true, {},
         {"43000000 in room at 100,100", "43000000 in room at 300,100"}},
        {"grouped here, a table moved there, Yes", kLoose, kGrouped, Saal(Table(kT1, 120, 140) + Table(kT2, 300, 100)), true,
         {"the group of Table 1 and Table 2|grouped|moved"},
         {"42000000 in room at 100,100", "43000000 in 42000000 at 0,0", "43000000 in 42000000 at 200,0"}},
        {"grouped here, a table moved there, No", kLoose, kGrouped, Saal(Table(kT1, 120, 140) + Table(kT2, 300, 100)), false,
         {"the group of Table 1 and Table 2|grouped|moved"},
         {"43000000 in room at 120,140", "43000000 in room at 300,100"}},
        {"grouped here, nothing there", kLoose, kGrouped, kLoose, false, {},
         {"42000000 in room at 100,100", "43000000 in 42000000 at 0,0", "43000000 in 42000000 at 200,0"}},
        {"ungrouped and grouped anew here, a table moved there, No", kGrouped,
         Saal(QStringLiteral("<object-group guid=\"42000000-0000-0000-0000-000000000002\" left=\"100\" top=\"100\" width=\"320\" "
                             "height=\"60\">\n") + Table(kT1, 0, 0) + Table(kT2, 200, 0) + QStringLiteral("</object-group>\n")),
         Saal(Group(100, 100, Table(kT1, 60, 80) + Table(kT2, 200, 0))), false, {"the group of Table 1 and Table 2|grouped|moved"},
         {"42000000 in room at 100,100", "43000000 in 42000000 at 60,80", "43000000 in 42000000 at 200,0"}},
        {"ungrouped and grouped anew here, a table moved there, Yes", kGrouped,
         Saal(QStringLiteral("<object-group guid=\"42000000-0000-0000-0000-000000000002\" left=\"100\" top=\"100\" width=\"320\" "
                             "height=\"60\">\n") + Table(kT1, 0, 0) + Table(kT2, 200, 0) + QStringLiteral("</object-group>\n")),
         Saal(Group(100, 100, Table(kT1, 60, 80) + Table(kT2, 200, 0))), true, {"the group of Table 1 and Table 2|grouped|moved"},
         {"42000000 in room at 100,100", "43000000 in 42000000 at 0,0", "43000000 in 42000000 at 200,0"}},
        {"ungrouped there, the group moved here, Yes", kGrouped, Saal(Group(150, 200, Table(kT1, 0, 0) + Table(kT2, 200, 0))), kLoose,
         true, {"the group of Table 1 and Table 2|moved|ungrouped"},
         {"42000000 in room at 150,200", "43000000 in 42000000 at 0,0", "43000000 in 42000000 at 200,0"}},
        {"grouped there, a table moved here, No", kLoose, Saal(Table(kT1, 120, 140) + Table(kT2, 300, 100)), kGrouped, false,
         {"the group of Table 1 and Table 2|moved|grouped"},
         {"42000000 in room at 100,100", "43000000 in 42000000 at 0,0", "43000000 in 42000000 at 200,0"}},
    };
    for (const TRegroupCase& c : cases) ExpectMerged(c);
}

// One planner regroups tables, deletes some or changes them while the other deletes one of
// them, the group or a seat, or changes them: whatever the answer, an object the merge keeps
// keeps its parts from the side it came from (a table its seats and chairs, a group its
// tables), the planner is asked once about it, and a deletion is said as such, the group named
// by all its tables.
TEST_F(PlanRegroupMerge, AnObjectTheAnswerKeepsKeepsItsPartsFromItsSide) {
    const QString onlyT1grouped = Saal(Group(100, 100, Table(kT1, 0, 0)));
    const QString ownnumber = QStringLiteral(" explicit-id=\"7\"");
    const TRegroupCase cases[] = {
        {"ungrouped here, a table deleted there, Yes", kGrouped, kLoose, onlyT1grouped, true,
         {"the group of Table 1 and Table 2|ungrouped|Table 2 deleted"},
         {"43000000 in room at 100,100", "43000000 in room at 300,100"}, 4},
        {"ungrouped here, a table deleted there, No", kGrouped, kLoose, onlyT1grouped, false,
         {"the group of Table 1 and Table 2|ungrouped|Table 2 deleted"},
         {"42000000 in room at 100,100", "43000000 in 42000000 at 0,0"}, 2},
        {"grouped here, a table deleted there, Yes", kLoose, kGrouped, Saal(Table(kT1, 100, 100)), true,
         {"the group of Table 1 and Table 2|grouped|Table 2 deleted"},
         {"42000000 in room at 100,100", "43000000 in 42000000 at 0,0", "43000000 in 42000000 at 200,0"}, 4},
        {"grouped here, a table deleted there, No", kLoose, kGrouped, Saal(Table(kT1, 100, 100)), false,
         {"the group of Table 1 and Table 2|grouped|Table 2 deleted"}, {"43000000 in room at 100,100"}, 2},
        {"a table deleted here, the group taken apart there, No", kGrouped, onlyT1grouped, kLoose, false,
         {"the group of Table 1 and Table 2|Table 2 deleted|ungrouped"},
         {"43000000 in room at 100,100", "43000000 in room at 300,100"}, 4},
        {"the group deleted here, a table of it moved there, No", kGrouped, Saal(QString()),
         Saal(Group(100, 100, Table(kT1, 50, 0) + Table(kT2, 200, 0))), false, {"the group of Table 1 and Table 2|deleted|changed"},
         {"42000000 in room at 100,100", "43000000 in 42000000 at 50,0", "43000000 in 42000000 at 200,0"}, 4},
        {"the group deleted here, a table of it moved there, Yes", kGrouped, Saal(QString()),
         Saal(Group(100, 100, Table(kT1, 50, 0) + Table(kT2, 200, 0))), true, {"the group of Table 1 and Table 2|deleted|changed"},
         {}, 0},
        {"a table deleted here, moved there, No", kLoose, Saal(Table(kT1, 100, 100)),
         Saal(Table(kT1, 100, 100) + Table(kT2, 350, 150)), false, {"Table 2|deleted|changed"},
         {"43000000 in room at 100,100", "43000000 in room at 350,150"}, 4},
        {"a seat's number changed here, its table deleted there, Yes", kLoose,
         Saal(Table(kT1, 100, 100) + Table(kT2, 300, 100, QString(), 2, ownnumber)), Saal(Table(kT1, 100, 100)), true,
         {"Table 2|changed|deleted"}, {"43000000 in room at 100,100", "43000000 in room at 300,100"}, 4},
        {"a table made smaller there, its seat's number changed here, Yes", kLoose,
         Saal(Table(kT1, 100, 100, QString(), 2, ownnumber) + Table(kT2, 300, 100)),
         Saal(Table(kT1, 100, 100, QString(), 1) + Table(kT2, 300, 100)), true, {"Table 1|changed|changed"},
         {"43000000 in room at 100,100", "43000000 in room at 300,100"}, 4},
        {"a table made smaller there, its seat's number changed here, No", kLoose,
         Saal(Table(kT1, 100, 100, QString(), 2, ownnumber) + Table(kT2, 300, 100)),
         Saal(Table(kT1, 100, 100, QString(), 1) + Table(kT2, 300, 100)), false, {"Table 1|changed|changed"},
         {"43000000 in room at 100,100", "43000000 in room at 300,100"}, 3},
        {"a table made smaller there, moved here", kLoose, Saal(Table(kT1, 150, 150) + Table(kT2, 300, 100)),
         Saal(Table(kT1, 100, 100, QString(), 1) + Table(kT2, 300, 100)), true, {},
         {"43000000 in room at 150,150", "43000000 in room at 300,100"}, 3},
        {"a table made smaller there, larger here, No", kLoose, Saal(Table(kT1, 100, 100, QString(), 3) + Table(kT2, 300, 100)),
         Saal(Table(kT1, 100, 100, QString(), 1) + Table(kT2, 300, 100)), false, {"Table 1|changed|changed"},
         {"43000000 in room at 100,100", "43000000 in room at 300,100"}, 3},
    };
    for (const TRegroupCase& c : cases) ExpectMerged(c);
}

// The question in German names the group by all its tables and the change in words.
TEST_F(PlanRegroupMerge, TheQuestionSaysUngroupedAndDeletedInGerman) {
    SetLanguage(QStringLiteral("DE"));
    QStringList asked;
    ASSERT_TRUE(Merged(kGrouped, kLoose, Saal(Group(150, 200, Table(kT1, 0, 0) + Table(kT2, 200, 0))), true, &asked));
    ASSERT_TRUE(Merged(kGrouped, kLoose, Saal(Group(100, 100, Table(kT1, 0, 0))), true, &asked));
    EXPECT_EQ(asked, (QStringList{QStringLiteral("die Gruppe aus Tisch 1 und Tisch 2|Gruppierung aufgehoben|verschoben"),
                                  QStringLiteral("die Gruppe aus Tisch 1 und Tisch 2|Gruppierung aufgehoben|Tisch 2 gelöscht")}));
}

} // namespace
} // namespace qv
