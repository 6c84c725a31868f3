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

// A table of two seats (the seats' keys follow the table's) at the place given, named as given.
QString Table(const QString& key, int left, int top, const QString& label = QString()) {
    const QString tail = key.mid(2);
    return QStringLiteral("<table guid=\"%1\" left=\"%2\" top=\"%3\" width=\"120\" height=\"60\"%4 shape=\"RECT\">\n"
                          "<seat guid=\"44%5\" left=\"0\" top=\"0\" width=\"30\" height=\"30\">\n</seat>\n"
                          "<seat guid=\"45%5\" left=\"30\" top=\"0\" width=\"30\" height=\"30\">\n</seat>\n"
                          "</table>\n")
        .arg(key)
        .arg(left)
        .arg(top)
        .arg(label.isEmpty() ? QString() : QStringLiteral(" label=\"%1\"").arg(label), tail);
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

    TQV_Event FEvent{QUuid::createUuid()};
    TRoom* FRoom = nullptr;
};

// Each way of grouping or ungrouping against each change of the other planner, with each
// answer: every table and seat once, where the answer puts it.
TEST_F(PlanRegroupMerge, EveryTableAndSeatStaysOnceWhateverTheAnswer) {
    const struct {
        const char* name;
        QString base, mine, theirs;
        bool keepmine;
        QStringList asked;   // each question: part | mine | theirs
        QStringList layout;  // the merged plan (see Layout)
    } cases[] = {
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList asked;
        const std::optional<QJsonValue> merged =
            FRoom->MergeRESTParts(QStringLiteral("Layout_data"), c.base, c.mine, c.base, c.theirs, [&](const TRESTPartQuestion& q) {
                asked << q.Part + u'|' + q.Mine + u'|' + q.Theirs;
                return c.keepmine;
            });
        ASSERT_TRUE(merged.has_value());
        EXPECT_EQ(asked, c.asked);
        QString error;
        const std::unique_ptr<TQV_Group> plan = ParseRoomGroupXML(merged->toString().toUtf8(), error, kSaal);
        ASSERT_TRUE(plan) << error.toStdString();
        QStringList layout = Layout(plan.get());
        EXPECT_EQ(layout, c.layout) << merged->toString().toStdString();
        // Every table and every seat once: two seats for each table.
        TQV_SeatList seats;
        plan->GetSeats(seats);
        QSet<QUuid> keys;
        for (const TQV_Seat* seat : std::as_const(seats)) keys.insert(seat->EGUID());
        EXPECT_EQ(keys.size(), seats.size()) << "a seat is held twice";
        EXPECT_EQ(seats.size(), 2 * (c.layout.size() - c.layout.filter(QStringLiteral("42000000 in")).size()));
    }
}

// The question in German names the group by its tables and the change in words.
TEST_F(PlanRegroupMerge, TheQuestionSaysUngroupedInGerman) {
    SetLanguage(QStringLiteral("DE"));
    QStringList asked;
    ASSERT_TRUE(FRoom->MergeRESTParts(QStringLiteral("Layout_data"), kGrouped, kLoose, kGrouped,
                                      Saal(Group(150, 200, Table(kT1, 0, 0) + Table(kT2, 200, 0))),
                                      [&](const TRESTPartQuestion& q) {
                                          asked << q.Part + u'|' + q.Mine + u'|' + q.Theirs;
                                          return true;
                                      })
                    .has_value());
    EXPECT_EQ(asked, QStringList{QStringLiteral("die Gruppe aus Tisch 1 und Tisch 2|Gruppierung aufgehoben|verschoben")});
}

} // namespace
} // namespace qv
