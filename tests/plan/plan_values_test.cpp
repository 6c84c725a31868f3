// The numbers of plan elements as every reader of them takes them: a number beyond its range
// refuses the read with a message that names the element, the attribute and the value; it is
// never read as 0 or as the attribute's default. Pasted text and object files, room files and
// the table library read them alike.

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
QString Named(const char* element, const char* name, const char* value) {
    return QStringLiteral("<%1> %2=\"%3\" is out of range").arg(QLatin1String(element), QLatin1String(name),
                                                                  QLatin1String(value));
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
        EXPECT_FALSE(ParseIntoGroup(group, WithValue(c.xml, c.bad), msg));
        const QString element = QString::fromLatin1(c.xml).section(u' ', 0, 0).mid(1);
        EXPECT_TRUE(msg.contains(Named(element.toLatin1().constData(), c.name, c.bad))) << msg.toStdString();
        EXPECT_EQ(group.GetChildCount(), 1);
    }
    // Text that is no number keeps reading as the attribute's default, as files of other
    // versions need.
    TQV_Group group(nullptr, {0, 0, 600, 600});
    QString msg;
    ASSERT_TRUE(ParseIntoGroup(group, "<rect left=\"far\" top=\" 12 \" width=\"\" height=\"$\"/>", msg))
        << msg.toStdString();
    EXPECT_EQ(group.GetChild(0)->ERect(), (TGPRect{0, 12, 0, 0}));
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
        for (const char* value : {c.good, c.bad}) {
            WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QV_OBJECTS>\n" + WithValue(c.xml, value) +
                                "\n</QV_OBJECTS>\n");
            TTableLibrary lib;
            const bool read = lib.ReadTablesXML(path, false, msg);
            EXPECT_EQ(read, value == c.good) << msg.toStdString();
            EXPECT_EQ(lib.Count(), value == c.good ? 1 : 0);
        }
        const QString element = QString::fromLatin1(c.xml).section(u' ', 0, 0).mid(1);
        EXPECT_TRUE(msg.contains(Named(element.toLatin1().constData(), c.name, c.bad))) << msg.toStdString();
    }
}

} // namespace qv::test
