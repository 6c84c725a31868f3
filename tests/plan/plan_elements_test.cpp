#include "common/fake_shell.h"
#include "eventdata/event_xml_rooms.h"
#include "factory_fixture.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/image_object.h"
#include "plan/line_object.h"
#include "plan/object_group.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"
#include "room_xml.h"
#include "plan/shape_object.h"
#include "plan/text_object.h"
#include "plan/unknown_element.h"
#include "plan_fakes.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace qv;
using namespace qv::test;

namespace {

class RecordingLog : public IQVLogSink {
public:
    RecordingLog() { TQVLogger::SetLogSink(this); }
    ~RecordingLog() override { TQVLogger::SetLogSink(nullptr); }
    void AddLine(const QString& line) override { Lines << line; }
    QStringList Lines;
};

using PlanElementsTest = FactoryTest;

using qv::test::RoomXML;

// Inserts text before the first occurrence of marker (which must be there).
void InsertBefore(QByteArray& xml, const QByteArray& marker, const QByteArray& text) {
    const qsizetype at = xml.indexOf(marker);
    ASSERT_GE(at, 0) << marker.toStdString();
    xml.insert(at, text);
}

} // namespace

// This test runs first in its program, so nothing has been read before: an object group read
// through the factory (a library entry, a pasted table group) must still come back as an
// object group with its table flag.
TEST_F(PlanElementsTest, AnObjectGroupReadBeforeAnythingElseIsAnObjectGroup) {
    QString msg;
    const std::unique_ptr<TQV_Object> obj = F().CreateFromXML(
        "<object-group guid=\"\" left=\"10\" top=\"20\" width=\"300\" height=\"200\" "
        "name=\"Family\" table=\"1\" >\r\n"
        "<table guid=\"\" left=\"0\" top=\"0\" width=\"120\" height=\"60\" shape=\"RECT\" >\r\n"
        "</table>\r\n"
        "</object-group>\r\n",
        msg);
    ASSERT_NE(obj, nullptr) << msg.toStdString();
    const auto* group = dynamic_cast<const TQV_ObjectGroup*>(obj.get());
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->ETableGroup());
    EXPECT_EQ(group->EName(), QStringLiteral("Family"));
    ASSERT_EQ(group->GetChildCount(), 1);
    EXPECT_NE(dynamic_cast<const TQV_Table*>(group->GetChild(0)), nullptr);
}

// A room holding every kind of element a file may hold: the kinds this program reads, the free
// graphics (shapes, lines, pictures, texts with line breaks, info labels) and an element of a
// later version, which is kept as it is. The room this program writes reads back and writes
// again unchanged; the element it does not know is written back to the letter and reported
// once for the whole read.
TEST_F(PlanElementsTest, ARoomWithEveryElementKindIsWrittenBackUnchanged) {
    TQV_Group room(nullptr, {0, 0, 1600, 1200});
    room.SetEName("Every element");
    room.AddHelpLine(hlHorz, 120);
    room.AddHelpLine(hlVert, 300);
    auto* family = new TQV_ObjectGroup(&room, {100, 100, 500, 300});
    family->SetETableGroup(true);
    auto table = F().CreateRectTable(1, 2, 0, 2, 0, 2, QStringLiteral("rctable2"), 0, 0, false);
    table->MoveAbsolute(20, 30);
    table->SetELabel("T1");
    table->MetaDataForWrite().SetField("TABLESORTNAME", "one & only");
    family->AddChild(table.release());
    auto round = F().CreateRoundTable(6, 0, QStringLiteral("rctable2"), true);
    round->MoveAbsolute(700, 100);
    room.AddChild(round.release());
    auto floor = F().CreateDancefloor(3, 2, QStringLiteral("rcdfloor"), 0, 0);
    floor->MoveAbsolute(700, 600);
    room.AddChild(floor.release());
    TQV_Seat::CreateSeat(&room, {1200, 100, 60, 60}, soTopOfTable, slpOnTop, false);
    auto* design = new TQV_TEObjectGroup(&room, {1200, 400, 200, 200});
    TQV_SegmentObject::CreateShape(design, sdtFillRect, 0, 0, 120, 60, 0xFF000000u, 0xFFFFFFFFu, 1);
    new TQV_Object(qvGroup, &room, {1300, 900, 100, 100}); // a plain nested group

    QByteArray xml = RoomXML(room);
    // The free graphics, as their classes write them: at the end of the room, inside the table
    // group, among the table's seats, and info labels linked to a table and to a picture.
    InsertBefore(xml, "</group>\r\n</room>",
                 "<shape drawtype=\"ellipse\" guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e5f\" "
                 "left=\"40\" top=\"900\" width=\"200\" height=\"100\" line-color=\"FF000000\" "
                 "fill-color=\"FFEEDDCC\" />\r\n"
                 "<rect guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e60\" left=\"300\" top=\"900\" "
                 "width=\"80\" height=\"40\" />\r\n"
                 "<rrect guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e61\" left=\"400\" top=\"900\" "
                 "width=\"80\" height=\"40\" />\r\n"
                 "<oval guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e62\" left=\"500\" top=\"900\" "
                 "width=\"80\" height=\"40\" />\r\n"
                 "<line guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e63\" x1=\"10\" y1=\"1100\" "
                 "x2=\"600\" y2=\"1100\" line-width=\"3\" />\r\n"
                 "<text guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e64\" left=\"40\" top=\"1000\" "
                 "width=\"300\" height=\"60\" font-family=\"Liberation Sans\" >Welcome &amp; "
                 "dinner<br/>at &lt;8&gt; o&apos;clock</text>\r\n"
                 "<picture guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e65\" left=\"900\" "
                 "top=\"900\" width=\"120\" height=\"80\" file=\"stage.png\" >\r\n"
                 "<label left=\"0\" top=\"-20\" width=\"120\" height=\"20\" >[NAME]</label>\r\n"
                 "</picture>\r\n"
                 "<spotlight guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e68\" left=\"1000\" "
                 "top=\"1000\" width=\"50\" height=\"50\" beam=\"warm\" >\r\n"
                 "<!-- aimed at the stage --><cone angle=\"30\" />Stage<br/>left</spotlight>\r\n");
    InsertBefore(xml, "</object-group>",
                 "<text guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e66\" left=\"0\" top=\"0\" "
                 "width=\"100\" height=\"20\" >Family</text>\r\n");
    InsertBefore(xml, "<METADATA>",
                 "<label left=\"0\" top=\"-30\" width=\"100\" height=\"20\" "
                 "align=\"center\" >[TABLENAME]<br/>[SEATS]</label>\r\n");
    InsertBefore(xml, "<seat ",
                 "<picture guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e67\" left=\"0\" top=\"0\" "
                 "width=\"20\" height=\"20\" />\r\n");

    QTemporaryDir user;
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    TFakeShell shell;
    SetShellServices(&shell);
    SetLanguage(QStringLiteral("EN"));
    RecordingLog log;
    QString err;
    std::unique_ptr<TQV_Group> back = ParseRoomXML(xml, modeLoad, err);
    ASSERT_TRUE(back) << err.toStdString();
    const QByteArray written = RoomXML(*back);
    std::unique_ptr<TQV_Group> again = ParseRoomXML(written, modeLoad, err);
    ASSERT_TRUE(again) << err.toStdString();
    const QByteArray rewritten = RoomXML(*again);
    // Labels take a new GUID whenever they are read; everything else stays to the letter.
    const auto labelGuidsOut = [](QByteArray text) {
        return QString::fromUtf8(text).replace(
            QRegularExpression(QStringLiteral("<label guid=\"[^\"]*\"")), QStringLiteral("<label"));
    };
    EXPECT_EQ(labelGuidsOut(rewritten), labelGuidsOut(written));
    if (labelGuidsOut(rewritten) != labelGuidsOut(written)) {
        WriteFile(ArtifactDir() + QStringLiteral("/every_element_written.xml"), written);
        WriteFile(ArtifactDir() + QStringLiteral("/every_element_rewritten.xml"), rewritten);
    }
    // What this program wrote itself comes back to the letter; so does the unknown element,
    // and the texts, line breaks and label templates of the free graphics.
    for (const char* kept :
         {"<spotlight guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e68\" left=\"1000\" top=\"1000\" "
          "width=\"50\" height=\"50\" beam=\"warm\" >\r\n<!-- aimed at the stage --><cone "
          "angle=\"30\" />Stage<br/>left</spotlight>\r\n",
          ">Welcome &amp; dinner<br/>at &lt;8&gt; o&apos;clock</text>", ">[NAME]</label>",
          ">[TABLENAME]<br/>[SEATS]</label>", ">Family</text>"})
        EXPECT_TRUE(written.contains(kept)) << kept;

    // The known kinds were read by their classes, the others kept.
    const auto* readFamily = dynamic_cast<const TQV_ObjectGroup*>(back->GetChild(0));
    ASSERT_NE(readFamily, nullptr);
    EXPECT_TRUE(readFamily->ETableGroup());
    const auto* readTable = dynamic_cast<const TQV_Table*>(readFamily->GetChild(0));
    ASSERT_NE(readTable, nullptr);
    EXPECT_EQ(readTable->GetSeatCount(), 4);
    EXPECT_EQ(readTable->LabelCount(), 1);
    EXPECT_NE(dynamic_cast<const TQV_Dancefloor*>(back->GetChild(2)), nullptr);
    EXPECT_NE(dynamic_cast<const TQV_Seat*>(back->GetChild(3)), nullptr);
    ASSERT_EQ(back->GetChild(4)->GetChildCount(), 1);
    EXPECT_NE(dynamic_cast<const TQV_SegmentObject*>(back->GetChild(4)->GetChild(0)), nullptr);
    const auto* shape = dynamic_cast<const TQV_ShapeObject*>(back->GetChild(6));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->ERect(), (TGPRect{40, 900, 200, 100}));
    EXPECT_NE(dynamic_cast<const TQV_LineObject*>(back->GetChild(10)), nullptr);
    EXPECT_NE(dynamic_cast<const TQV_TextObject*>(back->GetChild(11)), nullptr);
    const auto* picture = dynamic_cast<const TQV_ImageObject*>(back->GetChild(12));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->LabelCount(), 1);
    const auto* spot = dynamic_cast<const TQV_UnknownElement*>(back->GetChild(13));
    ASSERT_NE(spot, nullptr);
    EXPECT_EQ(spot->ElementName(), QStringLiteral("spotlight"));
    EXPECT_EQ(spot->ERect(), (TGPRect{1000, 1000, 50, 50}));
    ASSERT_EQ(back->HelpLines()->Count(), 2);

    // One line for the whole read, naming the unknown kind.
    ASSERT_GE(log.Lines.size(), 1);
    EXPECT_TRUE(log.Lines[0].contains(QStringLiteral(" 1 "))) << log.Lines[0].toStdString();
    EXPECT_TRUE(log.Lines[0].contains(QStringLiteral("spotlight"))) << log.Lines[0].toStdString();
    SetShellServices(nullptr);
    qunsetenv("QUORVEL_USER_DIR");
}

// Kept elements are not hit, travel with copies (with a new GUID), and a malformed or too
// deeply nested one refuses the whole read without changing the parent.
TEST_F(PlanElementsTest, KeptElementsCopyWithANewGuidAndRefuseBadInput) {
    TQV_Group root(nullptr, {0, 0, 1000, 1000});
    QString msg;
    QXmlStreamReader reader(QByteArray("<group><spotlight guid=\"6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e62\" "
                                       "left=\"10\" top=\"10\" width=\"80\" height=\"40\" />"
                                       "</group>"));
    ASSERT_TRUE(ReadPlanObjects(reader, root, msg)) << msg.toStdString();
    auto* group = root.GetChild(0);
    ASSERT_EQ(group->GetChildCount(), 1);
    auto* oval = dynamic_cast<TQV_UnknownElement*>(group->GetChild(0));
    ASSERT_NE(oval, nullptr);
    TGPPointF objpt, offs;
    THitTestRegion rgn = htNone;
    EXPECT_FALSE(oval->HitTest({20, 20}, objpt, offs, rgn));

    TQV_Object* copy = group->CreateCopy(&root, false, false);
    ASSERT_EQ(copy->GetChildCount(), 1);
    auto* ovalCopy = dynamic_cast<TQV_UnknownElement*>(copy->GetChild(0));
    ASSERT_NE(ovalCopy, nullptr);
    EXPECT_NE(ovalCopy->EGUID(), oval->EGUID());
    EXPECT_FALSE(ovalCopy->ElementXML().contains("6b1f0d8e-2c4a-4e0b-9d1e-0a1b2c3d4e62"));
    const QRegularExpression guid(QStringLiteral("guid=\"[^\"]*\""));
    EXPECT_EQ(QString::fromUtf8(ovalCopy->ElementXML()).remove(guid),
              QString::fromUtf8(oval->ElementXML()).remove(guid));

    struct {
        const char* what;
        QByteArray xml;
    } bad[] = {
        {"unclosed", "<group><oval><br/></group>"},
        {"truncated", "<group><text>abc"},
        {"too deep", QByteArray("<group><x>") + QByteArray("<y>").repeated(300) +
                         QByteArray("</y>").repeated(300) + "</x></group>"},
    };
    for (const auto& c : bad) {
        TQV_Group fresh(nullptr, {0, 0, 10, 10});
        QXmlStreamReader r(c.xml);
        EXPECT_FALSE(ReadPlanObjects(r, fresh, msg)) << c.what;
        EXPECT_FALSE(msg.isEmpty()) << c.what;
        EXPECT_EQ(fresh.GetChildCount(), 0) << c.what;
    }
}
