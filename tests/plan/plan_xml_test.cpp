/*
 * Checks that plan objects can be written as XML and read back without loss, and that a bad
 * document is refused with a message and nothing added. Writing runs through WriteXML into a
 * memory buffer. Reading runs either through ParsePlanObjectXML, which returns a single object, or
 * through ReadPlanObjects, which hangs what it reads under a root the test supplies. The helpers
 * below wrap both directions, and the tests compare exact bytes, positions within the text, or the
 * objects that come back. The readers for names and stored ordinals are checked on their own,
 * without a document.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "eventdata/generic_data_set.h"
#include "plan/plan_xml.h"
#include "plan/value_names.h"
#include "plan_fakes.h"
#include "server/guid_text.h"

#include <QBuffer>
#include <QXmlStreamReader>

using namespace qv;
using namespace qv::test;

namespace {

QByteArray WriteToBytes(const TQV_Object& obj) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    obj.WriteXML(buf);
    return buf.data();
}

QByteArray AttributesOf(const TQV_Object& obj) {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    obj.WriteXMLAttributes(buf);
    return buf.data();
}

// Reads a document into a fresh root; false with the message on refusal.
bool ReadInto(TQV_Object& root, const QByteArray& xml, QString& msg) {
    // The reader gets the raw bytes, not a decoded string, so the UTF-8 decoding happens inside
    // the XML reader and an invalid sequence can be refused like any other error.
    QXmlStreamReader reader(xml);
    return ReadPlanObjects(reader, root, msg);
}

} // namespace

TEST(PlanXml, EmptyTextsWriteOnlyPosition) {
    const QUuid guid = QUuid::fromString(QStringLiteral("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}"));
    TQV_Object o(guid, qvGroup, nullptr, {-5, 7, 100, 50});
    // The comparison covers the whole text, so it also shows what is left out: no name, hint or
    // user attribute appears while these are unset. The GUID is written in lower case without
    // braces, and a blank follows each attribute, the last one included.
    EXPECT_EQ(AttributesOf(o), QByteArray("guid=\"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9\" "
                                          "left=\"-5\" top=\"7\" width=\"100\" height=\"50\" "));
    o.SetEName("Tom & Jerry");
    o.SetHint("a\nb");
    o.SetUserObject(true);
    const QByteArray attrs = AttributesOf(o);
    // The line break in the hint goes out as two characters, a backslash and an n, while the
    // ampersand uses the usual XML entity.
    EXPECT_TRUE(attrs.contains("name=\"Tom &amp; Jerry\" hint=\"a\\nb\" user=\"1\" "));
}

TEST(PlanXml, FrameOrderChildrenMetadataLabels) {
    TQV_Object group(QUuid::createUuid(), qvObjGroup, nullptr, {0, 0, 10, 10});
    // Passing the parent to the constructor is enough to make the seat a child of the group; the
    // pointer need not be kept.
    new TQV_Object(qvChair, &group, {1, 1, 1, 1});
    group.MetaDataForWrite().SetField("COLOUR", "red");
    group.AddLabel(new FakeLabel); // writes with the base frame: element "label"
    const QByteArray xml = WriteToBytes(group);
    const qsizetype child = xml.indexOf("<seat ");
    const qsizetype meta = xml.indexOf("<METADATA>\r\n");
    const qsizetype label = xml.indexOf("<label ");
    // The closing tag must come last, so that children, metadata and labels all lie inside the
    // element of their object, in this order.
    const qsizetype end = xml.indexOf("</object-group>\r\n");
    EXPECT_TRUE(xml.startsWith("<object-group guid="));
    EXPECT_LT(child, meta);
    EXPECT_LT(meta, label);
    EXPECT_LT(label, end);
    EXPECT_TRUE(xml.contains("</METADATA>\r\n"));
}

TEST(PlanXml, RoundTripKeepsFieldsAndHints) {
    // A hint with a backslash and a line break survives repeated saving and loading.
    TQV_Object root(qvGroup, nullptr, {});
    // Negative coordinates are part of the round trip, here a left edge of -40.
    auto* o = new TQV_Object(qvTable, &root, {-40, 30, 120, 60});
    o->SetEName("<Table \"1\">");
    o->SetELabel("L");
    o->SetEDescription("d");
    o->SetECategory("Round");
    // The hint holds a real backslash followed by a t, and a real line break. As a break is
    // written as backslash and n, the backslash needs a spelling of its own, or the reader could
    // not tell the two apart.
    o->SetHint("C:\\tables\nsecond line");
    o->SetUserObject(true);
    o->MetaDataForWrite().SetField("COLOUR", "blue");
    QByteArray xml = WriteToBytes(*o);
    // Each round parses what the previous round wrote, not the first text again. An escape that
    // doubles, or a character that gets lost, on each save would therefore show up by the second
    // or third round.
    for (int round = 0; round < 3; ++round) {
        QString msg;
        std::unique_ptr<TQV_Object> back = ParsePlanObjectXML(xml, msg);
        // The assertion ends the test on a null result, before the object is used below; the
        // parser's message tells why.
        ASSERT_TRUE(back) << msg.toStdString();
        EXPECT_EQ(back->EGUID(), o->EGUID());
        EXPECT_EQ(back->EObjType(), qvTable);
        EXPECT_EQ(back->ERect(), o->ERect());
        EXPECT_EQ(back->EName(), o->EName());
        EXPECT_EQ(back->ELabel(), "L");
        EXPECT_EQ(back->EDescription(), "d");
        EXPECT_EQ(back->ECategory(), "Round");
        EXPECT_EQ(back->RawHint(), o->RawHint()) << "round " << round;
        EXPECT_TRUE(back->IsUserObject());
        // Metadata is reached through a pointer, so its presence is asserted before a field is
        // read from it.
        ASSERT_TRUE(back->EMetaData());
        EXPECT_EQ(back->EMetaData()->GetField("COLOUR"), "blue");
        xml = WriteToBytes(*back);
    }
}

TEST(PlanXml, GuidsMissingBrokenOrNilAreNew) {
    // Four ways to have no usable GUID: no attribute, unreadable text, the nil GUID and an empty
    // value. None of them makes the read fail.
    const QByteArray texts[] = {
        "<seat left=\"0\" top=\"0\" width=\"1\" height=\"1\"/>",
        "<seat guid=\"zz-not-a-guid\"/>",
        "<seat guid=\"00000000-0000-0000-0000-000000000000\"/>",
        "<seat guid=\"\"/>",
    };
    for (const QByteArray& text : texts) {
        QString msg;
        auto a = ParsePlanObjectXML(text, msg);
        // The same text is parsed twice because a GUID that is merely not null could still be a
        // fixed substitute. Two different results show that a new one is made for each read.
        auto b = ParsePlanObjectXML(text, msg);
        ASSERT_TRUE(a && b) << text.constData();
        EXPECT_FALSE(a->EGUID().isNull()) << text.constData();
        EXPECT_NE(a->EGUID(), b->EGUID()) << text.constData();
    }
    QString msg;
    // Blanks around the GUID, capital letters and missing braces are all accepted, and this object
    // keeps the GUID it was given.
    auto c = ParsePlanObjectXML("<seat guid=\" 0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9 \"/>", msg);
    ASSERT_TRUE(c);
    EXPECT_EQ(GUIDToText36(c->EGUID()), "0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
}

// Two objects of one plan never share a key, however the second spells it: the first keeps
// it (a guest seated by the key keeps his seat), the second gets one of its own. The next read
// of a plan takes the key as it stands again.
TEST(PlanXml, ASecondObjectOfOneKeyGetsAKeyOfItsOwn) {
    const QString key = QStringLiteral("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9");
    // The same key in three spellings: as the first seat has it, in braces with capitals, and in
    // braces with blanks around. Comparing the attribute texts would miss the last two, so the
    // parsed values must be compared.
    for (const char* second : {"0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}",
                               " {0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9} "}) {
        // The second pass reads the same document into a fresh root. If used keys were remembered
        // beyond one read, the first seat would lose its key here.
        for (int read = 0; read < 2; ++read) {
            TQV_Object root(qvGroup, nullptr, {});
            QString msg;
            // The second seat sits one level deeper, inside a group, so the check for used keys
            // has to span the whole document and not just the children of one parent.
            ASSERT_TRUE(ReadInto(root,
                                 "<clipboard><seat guid=\"" + key.toUtf8() + "\"/><group><seat guid=\"" + QByteArray(second) +
                                     "\"/></group></clipboard>",
                                 msg))
                << msg.toStdString();
            // The counts are asserted first because the lines below reach into the children by
            // index.
            ASSERT_EQ(root.GetChildCount(), 2);
            ASSERT_EQ(root.GetChild(1)->GetChildCount(), 1);
            EXPECT_EQ(GUIDToText36(root.GetChild(0)->EGUID()), key) << second;
            const QUuid other = root.GetChild(1)->GetChild(0)->EGUID();
            EXPECT_FALSE(other.isNull());
            EXPECT_NE(GUIDToText36(other), key) << second;
        }
    }
}

TEST(PlanXml, ValueNameReaders) {
    // Names are read in either case, and plain ordinals count too. A dollar sign starts a
    // hexadecimal number, so $11 is 16 + 1 = 17. Empty text gives ts_Custom, while numbers outside
    // the range and unknown names give ts_TL.
    struct {
        QString text;
        int expected;
    } segs[] = {{"tsc", ts_TSc}, {"fill", ts_Fill}, {"5", 5},         {"", ts_Custom}, {"$11", 17},
                {"99", ts_TL},   {"-1", ts_TL},     {"bogus", ts_TL}, {"CSc", ts_CSc}};
    for (const auto& c : segs)
        EXPECT_EQ(int(SegmentTypeFromName(c.text)), c.expected) << c.text.toStdString();
    EXPECT_EQ(ShapeDrawTypeFromName("ROUND-RECT"), shdtRoundRect);
    EXPECT_EQ(ShapeDrawTypeFromName("4"), shdtNone);
    EXPECT_EQ(SegmentDrawTypeFromName("Round-Table"), sdtRoundTable);
    EXPECT_EQ(SegmentDrawTypeFromName("8"), sdtImage);
    EXPECT_EQ(TableShapeFromName("seminar"), tsSEMINAR);
    // An unknown shape name gives tsUnknown and not some real shape, whereas an ordinal such as 4
    // is taken as a shape.
    EXPECT_EQ(TableShapeFromName("octagon"), tsUnknown);
    EXPECT_EQ(TableShapeFromName("4"), tsROUND);
    EXPECT_EQ(SegmentTypeName(ts_Fill), "FILL");
    EXPECT_EQ(TableShapeName(tsBEERTENT), "BEERTENT");
    EXPECT_EQ(ObjectTypeElementName(qvSegment), "tb-segment");
    // Stored ordinals and sets are checked too.
    EXPECT_EQ(EnumFromText("4", soLeftOfTable), soCenter);
    EXPECT_EQ(EnumFromText("5", soLeftOfTable), soLeftOfTable);
    // The second argument is the fallback: text that cannot be read as a number returns it
    // unchanged.
    EXPECT_EQ(EnumFromText("x", soTopOfTable), soTopOfTable);
    // A set is stored as a bit mask: 3 is 1 + 2, which sets both flags.
    EXPECT_EQ(SetFromText("3", TTransformFlags()),
              (TTransformFlags{tfSizeAspect, tfSizeSymmetric}));
    // The value 4 sets neither of these two bits, and the fallback comes back whole instead of an
    // empty set.
    EXPECT_EQ(SetFromText("4", TTransformFlags{tfSizeAspect}), TTransformFlags{tfSizeAspect});
}

TEST(PlanXml, RegisteredElementsAndNesting) {
    int ended = 0;
    // The first function creates the object below the current parent and lets it read its
    // attributes; the second is called when the element is finished. The name is registered in
    // lower case, yet the document below spells it in capitals.
    RegisterPlanElement("probe-table", {[](TQV_Object* current, const QXmlStreamAttributes& a) {
                                            auto* t = new FakeTable(current, {});
                                            t->ReadXMLAttributes(a);
                                            return static_cast<TQV_Object*>(t);
                                        },
                                        [&ended](TQV_Object*) { ++ended; }});
    TQV_Object root(qvGroup, nullptr, {});
    QString msg;
    ASSERT_TRUE(ReadInto(root,
                         "<clipboard>"
                         "<PROBE-TABLE name=\"T\"><seat name=\"s1\"/><unknown-thing><seat/>"
                         "</unknown-thing></PROBE-TABLE>"
                         "<group><object-group/></group>"
                         "</clipboard>",
                         msg))
        << msg.toStdString();
    // The unknown root element of a document is a wrapper; other unknown elements are kept
    // whole, with what they hold, in their place.
    ASSERT_EQ(root.GetChildCount(), 2);
    TQV_Object* t = root.GetChild(0);
    EXPECT_TRUE(t->IsTable());
    EXPECT_EQ(t->EName(), "T");
    // The seat and the unknown element are both children of the table. The seat inside the unknown
    // element does not move up to the table, which would make three.
    ASSERT_EQ(t->GetChildCount(), 2);
    EXPECT_EQ(t->GetChild(0)->EObjType(), qvChair);
    EXPECT_EQ(t->GetChild(1)->EObjType(), qvUnknown);
    // The end function ran once for the one probe-table, not for the elements nested in it.
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(root.GetChild(1)->GetChild(0)->EObjType(), qvObjGroup);
    // Replacing the entry with empty functions drops the lambda that refers to the local counter,
    // which is gone once this test returns.
    RegisterPlanElement("probe-table", {});
}

TEST(PlanXml, HostileInputIsRefusedWithoutChange) {
    // The two edge cases use numbers that each fit into 32 bits but whose sum does not: 2147483600
    // + 100 = 2147483700 lies above 2147483647, and -2147483600 - 100 lies below the negative
    // limit.
    struct {
        const char* what;
        QByteArray xml;
    } cases[] = {
        {"overflowing right edge", "<group><seat left=\"2147483600\" width=\"100\"/></group>"},
        {"overflowing bottom edge", "<group><seat top=\"-2147483600\" height=\"-100\"/></group>"},
        {"broken XML", "<group><seat></group>"},
        {"invalid UTF-8", "<group name=\"\xC3\x28\xFF\"><seat/></group>"},
        {"truncated", "<group><seat/>"},
        {"external entity",
         "<!DOCTYPE g [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><group name=\"&x;\"/>"},
    };
    for (const auto& c : cases) {
        TQV_Object root(qvGroup, nullptr, {});
        new TQV_Object(qvTable, &root, {}); // an object that was there before
        QString msg;
        EXPECT_FALSE(ReadInto(root, c.xml, msg)) << c.what;
        EXPECT_FALSE(msg.isEmpty()) << c.what;
        // The count must still be 1: the table from before stays, and elements that were read
        // before the error, such as the group and seat of the truncated text, are not left behind.
        EXPECT_EQ(root.GetChildCount(), 1) << c.what;
    }
    QString msg;
    TQV_Object root(qvGroup, nullptr, {});
    // The result was checked in the loop above; this read only serves to get the message of the
    // overflow case.
    ReadInto(root, "<group><seat left=\"2147483600\" width=\"100\"/></group>", msg);
    EXPECT_TRUE(msg.contains("out of range")) << msg.toStdString();
}

TEST(PlanXml, DeepNestingIsRefused) {
    // A known element and an unknown one are both tried, because unknown elements are kept as
    // objects too and must count towards the depth.
    for (const char* element : {"group", "nothing-known"}) {
        QByteArray xml;
        for (int i = 0; i < 10000; ++i)
            xml += QByteArray("<") + element + ">";
        for (int i = 0; i < 10000; ++i)
            xml += QByteArray("</") + element + ">";
        TQV_Object root(qvGroup, nullptr, {});
        QString msg;
        EXPECT_FALSE(ReadInto(root, xml, msg)) << element;
        EXPECT_TRUE(msg.contains("nested too deeply")) << msg.toStdString();
        EXPECT_EQ(root.GetChildCount(), 0);
    }
}

TEST(PlanXml, HostileRoomFixtureReadsWithDefaultsAndItsNumbersAreRefused) {
    // Unreadable GUIDs and flags in the attributes of a room fall back to their defaults; its
    // numbers, once they are sound, read as written.
    const QByteArray hostile = ReadAll(DataFile("plan/hostile_values.xml"));
    ASSERT_FALSE(hostile.isEmpty());
    // Each pair holds an unreadable number from the fixture and a sound one to put in its place.
    // The sound texts all differ, so each can later be swapped back on its own.
    const std::pair<const char*, const char*> numbers[] = {
        {"left=\"99999999999999999999\"", "left=\"5\""}, {"top=\"$ZZ\"", "top=\"6\""},
        {"width=\"-\"", "width=\"7\""},                    {"left=\"1e9\"", "left=\"1\""},
        {"top=\"0x10\"", "top=\"2\""},                     {"width=\"NaN\"", "width=\"3\""},
        {"height=\"$FFFFFFFFFF\"", "height=\"4\""},
    };
    QByteArray sound = hostile;
    for (const auto& [bad, good] : numbers)
        sound.replace(bad, good);
    TQV_Object root(qvGroup, nullptr, {});
    QString msg;
    ASSERT_TRUE(ReadInto(root, sound, msg)) << msg.toStdString();
    ASSERT_EQ(root.GetChildCount(), 1);
    const TQV_Object* g = root.GetChild(0);
    // Left, top and width are the replacements 5, 6 and 7; the height of 10 is not one of them.
    EXPECT_EQ(g->ERect(), (TGPRect{5, 6, 7, 10}));
    EXPECT_FALSE(g->IsUserObject());
    EXPECT_FALSE(g->EGUID().isNull());
    ASSERT_EQ(g->GetChildCount(), 1);
    EXPECT_EQ(g->GetChild(0)->ERect(), (TGPRect{1, 2, 3, 4}));
    EXPECT_FALSE(g->GetChild(0)->EGUID().isNull());

    // A number beyond the range or a text that is no whole number never reads as 0: the room is
    // refused, naming the element and the value, and nothing is added.
    TQV_Object refused(qvGroup, nullptr, {});
    EXPECT_FALSE(ReadInto(refused, hostile, msg));
    // The fixture holds several bad numbers, and the message names the first one, with its line,
    // element and the range allowed.
    EXPECT_EQ(msg, QStringLiteral("Plan XML, line 3: <group> left=\"99999999999999999999\" is out of range "
                                  "(-2147483647 to 2147483647)"));
    EXPECT_EQ(refused.GetChildCount(), 0);
    // With just one bad number put back at a time, each has to be caught by itself and cannot hide
    // behind an earlier one.
    for (const auto& [bad, good] : numbers) {
        SCOPED_TRACE(bad);
        QByteArray one = sound;
        one.replace(good, bad);
        EXPECT_FALSE(ReadInto(refused, one, msg));
        // The expected element follows from the position: a bad value found after the start of the
        // seat belongs to the seat, one before it to the group.
        const char* element = QByteArray(bad).startsWith("height") || one.indexOf(bad) > one.indexOf("<seat") ? "seat" : "group";
        // Only the two values with too many digits count as out of range. The others, among them
        // 1e9 and 0x10, are no whole numbers to this reader, although other number parsers accept
        // such forms.
        const QString why = QByteArray(bad).contains("99999") || QByteArray(bad).contains("FFFFFFFFFF")
                                ? QStringLiteral("is out of range")
                                : QStringLiteral("is not a whole number");
        EXPECT_TRUE(msg.contains(QStringLiteral("<%1> %2 %3").arg(QLatin1String(element), QLatin1String(bad), why)))
            << msg.toStdString();
        // The same root serves all the refused reads, so anything left behind by one of them would
        // also show in the next.
        EXPECT_EQ(refused.GetChildCount(), 0);
    }
}

TEST(PlanXml, WriteFailureRaises) {
    TQV_Object o(qvGroup, nullptr, {});
    QBuffer closed; // not open: every write fails
    // A device that is not open reports the failure only through the return value of write;
    // WriteXML has to turn that into an exception so that a failed save is noticed.
    EXPECT_THROW(o.WriteXML(closed), EInOutError);
}
