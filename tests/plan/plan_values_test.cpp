// The numbers of plan elements as every reader of them takes them: a number beyond its range, or
// a text that is no whole number (an exponent, a fraction, a word, nothing), refuses the read
// with a message that names the element, the attribute and the value; it is never read as 0 or
// as the attribute's default. An attribute left out takes its default. Pasted text and object
// files, room files and the table library read them alike.

#include "factory_fixture.h"
#include "plan_fakes.h"

#include "eventdata/event_xml_paste.h"
#include "eventdata/event_xml_rooms.h"
#include "plan/dance_floor.h"
#include "plan/plan_elements.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"
#include "plan/table_library.h"

#include <QTemporaryDir>

namespace qv::test {

class PlanValues : public PlanReadingTest {};

namespace {

struct TValueCase {
    const char* what;
    const char* xml;  // "%1" stands for the value
    const char* name; // the attribute that holds it
    const char* bad;  // beyond the attribute's range
    const char* good; // inside it: the same element reads
};

QByteArray WithValue(const char* xml, const char* value) {
    return QString::fromLatin1(xml).arg(QLatin1String(value)).toUtf8();
}

// The message that names the value refused.
QString Named(const char* element, const char* name, const char* value, const char* why = "is out of range") {
    return QStringLiteral("<%1> %2=\"%3\" %4")
        .arg(QLatin1String(element), QLatin1String(name), QLatin1String(value), QLatin1String(why));
}

// Texts that are no whole number, as hand-edited files and other programs write them.
constexpr const char* kNoWholeNumbers[] = {"1e10", "2.5e9", "abc", "", "12px", "0x10"};

bool IsColour(const char* name) {
    return QByteArray(name).endsWith("color");
}

} // namespace

// Pasted text and object files: every kind of number of every element.
TEST_F(PlanValues, ANumberBeyondItsRangeRefusesThePasteNamingIt) {
    const TValueCase cases[] = {
        {"left beyond 32 bits", "<rect left=\"%1\" top=\"0\" width=\"80\" height=\"20\"/>", "left", "2147483648", "2147483000"},
        {"left of eleven digits", "<rect left=\"%1\" top=\"0\" width=\"80\" height=\"20\"/>", "left", "10000000000", "-2147483000"},
        {"left at the lowest integer", "<text left=\"%1\" top=\"0\" font-size=\"10\">A</text>", "left", "-2147483648", "-2147483647"},
        {"width at the lowest integer", "<picture left=\"0\" top=\"0\" width=\"%1\" height=\"10\"/>", "width", "-2147483648", "-10"},
        {"top of a group", "<object-group left=\"0\" top=\"%1\" width=\"10\" height=\"10\"/>", "top", "99999999999999999999", "5"},
        {"line end", "<line x1=\"0\" y1=\"0\" x2=\"%1\" y2=\"10\"/>", "x2", "-2147483648", "-100"},
        {"angle", "<shape drawtype=\"rect\" left=\"0\" top=\"0\" width=\"80\" height=\"20\" angle=\"%1\"/>", "angle", "4294967296", "-90"},
        {"font size", "<text left=\"0\" top=\"0\" font-size=\"%1\">A</text>", "font-size", "2147483648", "12"},
        {"font colour", "<text left=\"0\" top=\"0\" font-size=\"10\" font-color=\"%1\">A</text>", "font-color", "#1FF000000", "#FFFF0000"},
        {"line colour", "<line x1=\"0\" y1=\"0\" x2=\"10\" y2=\"10\" linecolor=\"%1\"/>", "linecolor", "$100000000", "$FF00FF00"},
        {"line width", "<shape drawtype=\"rect\" left=\"0\" top=\"0\" width=\"10\" height=\"10\" linewidth=\"%1\"/>", "linewidth", "3000000000", "3"},
        {"path size", "<rect left=\"0\" top=\"0\" width=\"10\" height=\"10\" pathsize=\"%1\"/>", "pathsize", "2147483648", "0"},
        {"seat role", "<seat left=\"0\" top=\"0\" width=\"60\" height=\"60\" role-id=\"%1\"/>", "role-id", "10000000000", "-1"},
        {"label of a table", "<table left=\"0\" top=\"0\" width=\"120\" height=\"60\" shape=\"RECT\" label-left=\"%1\"/>", "label-left", "2147483648", "10"},
        {"seat order of a table", "<table left=\"0\" top=\"0\" width=\"120\" height=\"60\" shape=\"RECT\" seat-order=\"%1\"/>", "seat-order", "-2147483649", "1"},
        {"label of a dance floor", "<dancefloor left=\"0\" top=\"0\" width=\"60\" height=\"60\" label-height=\"%1\"/>", "label-height", "-2147483648", "20"},
        {"designer cell colour", "<tb-segment type=\"12\" drawtype=\"1\" left=\"0\" top=\"0\" width=\"60\" height=\"60\" fillcolor=\"%1\"/>", "fillcolor", "#FFFFFFFFF", "#FF00FF00"},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        TQV_Group group(nullptr, {0, 0, 600, 600});
        QString msg;
        ASSERT_TRUE(ParseIntoGroup(group, WithValue(c.xml, c.good), msg)) << msg.toStdString();
        ASSERT_EQ(group.GetChildCount(), 1);
        const QByteArray element = QString::fromLatin1(c.xml).section(u' ', 0, 0).mid(1).toLatin1();
        EXPECT_FALSE(ParseIntoGroup(group, WithValue(c.xml, c.bad), msg));
        EXPECT_TRUE(msg.contains(Named(element.constData(), c.name, c.bad))) << msg.toStdString();
        for (const char* text : kNoWholeNumbers) {
            // The empty colour is the default colour.
            if (IsColour(c.name) && !*text) continue;
            SCOPED_TRACE(text);
            EXPECT_FALSE(ParseIntoGroup(group, WithValue(c.xml, text), msg));
            EXPECT_TRUE(msg.contains(Named(element.constData(), c.name, text,
                                           IsColour(c.name) ? "is not a colour value" : "is not a whole number")))
                << msg.toStdString();
        }
        EXPECT_EQ(group.GetChildCount(), 1);
    }
    // Left out, a number takes its default; blanks around a number and hexadecimal after "$"
    // read as before, and so does an empty colour.
    TQV_Group group(nullptr, {0, 0, 600, 600});
    QString msg;
    ASSERT_TRUE(ParseIntoGroup(group, "<objects><picture top=\" 12 \" width=\"$1A\" height=\"+3\"/>"
                                      "<line x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" linecolor=\"\"/></objects>", msg))
        << msg.toStdString();
    ASSERT_EQ(group.GetChildCount(), 2);
    EXPECT_EQ(group.GetChild(0)->ERect(), (TGPRect{0, 12, 26, 3}));
}

// A room file: the room's own rectangle and its print areas as much as its objects.
TEST_F(PlanValues, ARoomFileWithANumberBeyondItsRangeIsRefusedNamingIt) {
    const TValueCase cases[] = {
        {"object", "<room description=\"Hall\"><group width=\"600\" height=\"600\"><rect left=\"%1\" top=\"0\" "
                   "width=\"80\" height=\"20\"/></group></room>", "left", "10000000000", "100"},
        {"room", "<room description=\"Hall\"><group width=\"%1\" height=\"600\"/></room>", "width", "2147483648", "800"},
        {"older room file", "<quorvel-room left=\"%1\" width=\"600\" height=\"600\"/>", "left", "-2147483648", "0"},
        {"print area", "<room description=\"Hall\"><printarea name=\"A\" left=\"0\" top=\"%1\" width=\"10\" "
                       "height=\"10\"/><group width=\"600\" height=\"600\"/></room>", "top", "2147483648", "20"},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        QString msg;
        EXPECT_NE(ParseRoomXML(WithValue(c.xml, c.good), modeImport, msg), nullptr) << msg.toStdString();
        EXPECT_EQ(ParseRoomXML(WithValue(c.xml, c.bad), modeImport, msg), nullptr);
        EXPECT_TRUE(msg.contains(QStringLiteral("%1=\"%2\" is out of range").arg(QLatin1String(c.name), QLatin1String(c.bad))))
            << msg.toStdString();
        for (const char* text : kNoWholeNumbers) {
            SCOPED_TRACE(text);
            EXPECT_EQ(ParseRoomXML(WithValue(c.xml, text), modeImport, msg), nullptr);
            EXPECT_TRUE(msg.contains(
                QStringLiteral("%1=\"%2\" is not a whole number").arg(QLatin1String(c.name), QLatin1String(text))))
                << msg.toStdString();
        }
    }
}

// The table library: seat counts and sizes of template entries.
TEST_F(PlanValues, ALibraryEntryWithANumberBeyondItsRangeIsRefusedNamingIt) {
    QTemporaryDir dir;
    const TValueCase cases[] = {
        {"seats of a round table", "<round-table id=\"R\" segment-type=\"rctable2\" seats=\"%1\"/>", "seats", "10000000000", "6"},
        {"length of a table", "<rect-table id=\"T\" segment-type=\"rctable2\" h-length=\"%1\"/>", "h-length", "2147483648", "2"},
        {"width of a picture", "<graphics id=\"Logo\" width=\"%1\" height=\"40\" filename=\"logo.png\"/>", "width", "-2147483648", "80"},
    };
    for (const TValueCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("objects.xml"));
        QString msg;
        const QByteArray element = QString::fromLatin1(c.xml).section(u' ', 0, 0).mid(1).toLatin1();
        const auto read = [&](const char* value) {
            WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QV_OBJECTS>\n" + WithValue(c.xml, value) +
                                "\n</QV_OBJECTS>\n");
            TTableLibrary lib;
            const bool ok = lib.ReadTablesXML(path, false, msg);
            EXPECT_EQ(lib.Count(), ok ? 1 : 0);
            return ok;
        };
        EXPECT_TRUE(read(c.good)) << msg.toStdString();
        EXPECT_FALSE(read(c.bad));
        EXPECT_TRUE(msg.contains(Named(element.constData(), c.name, c.bad))) << msg.toStdString();
        for (const char* text : kNoWholeNumbers) {
            SCOPED_TRACE(text);
            EXPECT_FALSE(read(text));
            EXPECT_TRUE(msg.contains(Named(element.constData(), c.name, text, "is not a whole number"))) << msg.toStdString();
        }
    }
}

} // namespace qv::test
