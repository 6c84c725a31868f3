// A table library entry that names nothing to build from: tidied on load, so that loading and
// saving the user library is a fixed point.

#include "factory_fixture.h"
#include "plan_fakes.h"

#include "common/recording_log_sink.h"
#include "plan/dance_floor.h"
#include "plan/plan_elements.h"
#include "plan/table_library.h"

#include <QTemporaryDir>

namespace qv::test {
namespace {

class HostileLibrary : public PlanReadingTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(Dir.path()));
    }
    void TearDown() override {
        FactoryTest::TearDown();
        qunsetenv("QUORVEL_USER_DIR");
    }
    QTemporaryDir Dir;
};

// The first line in which two files differ ("" when they are the same).
std::string FirstDifference(const QByteArray& a, const QByteArray& b) {
    const QList<QByteArray> la = a.split('\n'), lb = b.split('\n');
    for (qsizetype i = 0; i < std::min(la.size(), lb.size()); ++i)
        if (la[i] != lb[i])
            return "line " + std::to_string(i) + ": " + la[i].left(300).toStdString() + " | " +
                   lb[i].left(300).toStdString();
    return la.size() == lb.size() ? std::string() : std::string("the lengths differ");
}

TEST_F(HostileLibrary, ATemplateWithoutSegmentTypeIsTidiedOnLoad) {
    FakeShell shell;
    QString path = Dir.filePath(QStringLiteral("user0.xml"));
    WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QV_OBJECTS>\n"
                    "<rect-table name=\"Plain\" category=\"C\" v-length=\"1\" h-length=\"2\"/>\n"
                    "<rect-table name=\"Styled\" category=\"C\" v-length=\"1\" h-length=\"2\" "
                    "segment-type=\"rctable2\"/>\n</QV_OBJECTS>\n");
    TRecordingSink log;
    TQVLogger::SetLogSink(&log);
    QList<QByteArray> saves;
    QList<qint32> counts;
    for (int round = 0; round < 3; ++round) {
        TTableLibrary lib;
        QString err;
        ASSERT_TRUE(lib.ReadTablesXML(path, true, err)) << err.toStdString();
        counts << lib.Count();
        // An entry added and deleted: the deletion writes the user objects.
        lib.AddObject(F().CreateRoundTable(4, 0, kStyle, false), "Gone", "", "C", true);
        lib.DeleteUserObject(lib.GetObject(lib.Count() - 1));
        path = Dir.filePath(QStringLiteral("user%1.xml").arg(round + 1));
        ASSERT_TRUE(QFile::rename(UserObjectsPath(), path));
        saves << ReadAll(path);
    }
    TQVLogger::SetLogSink(nullptr);
    EXPECT_EQ(counts, (QList<qint32>{2, 2, 2}));
    // One line, for the first read: the saved entry names its segment type.
    EXPECT_EQ(log.Lines.size(), 1) << log.Lines.join('\n').toStdString();
    EXPECT_EQ(FirstDifference(saves[0], saves[1]), "");
    EXPECT_EQ(FirstDifference(saves[1], saves[2]), "");
}

} // namespace
} // namespace qv::test
