/*
 * Checks how log messages are translated, formatted and routed to sinks, and how event log files
 * are named and written. The fixture redirects the program and user folders to temporary ones,
 * writes a small English language file and installs a fake shell and two recording sinks. Lines
 * logged on the test's own thread are expected in one sink, those from a worker thread in the
 * other. Shell and sinks are registered globally, so set-up and tear-down must stay paired.
 */
#include "common/recording_log_sink.h"
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/event_log.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <ostream>

using namespace qv;

namespace {

class TFakeShell : public IQVShellServices {
public:
    TCustomIniFile* ProgramConfig() override { return nullptr; }
    QString StoredLanguage() override { return QStringLiteral("EN"); }
    void StoreLanguage(const QString&) override {}
    QString GetEventFileName() override { return EventFile; }
    QString EventFile;
};

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(FProgram.path()));
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path()));
        QDir().mkpath(FProgram.path() + "/config");
        QFile lang(FProgram.path() + "/config/qvlang_EN.ini");
        ASSERT_TRUE(lang.open(QIODevice::WriteOnly));
        // The doubled backslash puts a backslash and the letter n into the file, not a line break;
        // the first test expects it to come out as CR LF.
        lang.write("[LOG_MESSAGES]\nIMPORT_RESULTS=%d guests added\\n%d updated\n");
        lang.close();
        SetShellServices(&FShell);
        SetLanguage(QStringLiteral("EN"));
        TQVLogger::SetLogSink(&FSink);
        TQVLogger::SetDebugOutput(&FDebug);
    }
    // Shell and sinks are members of the fixture, so the global pointers to them are cleared here,
    // before the members are destroyed.
    void TearDown() override {
        TQVLogger::SetLogSink(nullptr);
        TQVLogger::SetDebugOutput(nullptr);
        SetShellServices(nullptr);
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
    }

    QTemporaryDir FProgram, FUser;
    TFakeShell FShell;
    test::TRecordingSink FSink, FDebug;
};

TEST_F(LoggerTest, MessagesAreTranslatedAndFormatted) {
    // This is a key in the language file, so 3 and 1 fill the translated text. The two texts below
    // have no entry there and are used as they stand.
    TQVLogger::Log(QStringLiteral("IMPORT_RESULTS"), {3, 1});
    TQVLogger::Log(QStringLiteral("Guest %s added to %s"),
                   {QStringLiteral("Ann"), QStringLiteral("T1")});
    TQVLogger::Log(QStringLiteral("plain text"));
    EXPECT_EQ(FSink.Lines,
              QStringList({QStringLiteral("3 guests added\r\n1 updated"),
                           QStringLiteral("Guest Ann added to T1"), QStringLiteral("plain text")}));
    EXPECT_TRUE(FDebug.Lines.isEmpty());
    EXPECT_TRUE(TQVLogger::LogEnabled());
}

TEST_F(LoggerTest, WorkerThreadLinesGoToDebugOutputOnce) {
    QThread* worker = QThread::create([] { TQVLogger::Log(QStringLiteral("from worker")); });
    worker->start();
    // Once the thread has ended its line is complete, so FDebug can be read from this thread.
    ASSERT_TRUE(worker->wait(10000));
    delete worker;
    EXPECT_EQ(FDebug.Lines, QStringList(QStringLiteral("from worker")));
    EXPECT_TRUE(FSink.Lines.isEmpty());
}

// A log console that reports its own trouble through the log: its line follows the one it is
// handling, and nothing deadlocks or recurses.
TEST_F(LoggerTest, ASinkMayLogFromInsideItself) {
    class TConsole : public IQVLogSink {
    public:
        void AddLine(const QString& line) override {
            Lines.append(line);
            // Stops the recursion: the console's own lines begin with "console" and log nothing
            // further, so "first" leads to one extra line, not an endless chain.
            if (!line.startsWith(u"console"))
                TQVLogger::Log(QStringLiteral("console: %s shown"), {line});
        }
        QStringList Lines;
    } console;
    TQVLogger::SetLogSink(&console);
    TQVLogger::Log(QStringLiteral("first"));
    TQVLogger::Log(QStringLiteral("second"));
    // console is a local object, so the fixture's sink goes back in before it is destroyed.
    TQVLogger::SetLogSink(&FSink);
    EXPECT_EQ(console.Lines,
              QStringList({QStringLiteral("first"), QStringLiteral("console: first shown"),
                           QStringLiteral("second"), QStringLiteral("console: second shown")}));
}

TEST(FormatText, Specifiers) {
    // Plain specifiers take these in order, while "%3:" picks by zero-based index, here -7. After
    // "%0:d" a plain "%s" goes on with index 1 and prints "Ann" again.
    const QVariantList args{42, QStringLiteral("Ann"), 2.5, -7};
    // A specifier with nothing left to take stays as written: the fifth in "%d %s %f %d %d" finds
    // all four arguments used and comes out as "%d". Precision pads whole numbers with zeros, so
    // "%.3d" turns -7 into "-007".
    struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"%d|%s|%.2f|%d", "42|Ann|2.50|-7"},
        {"[%5d][%-5s]", "[   42][Ann  ]"},
        {"%x %.4d", "2A %.4d"}, // the second takes "Ann": not a number, left as written
        {"%3:.3d", "-007"},
        {"%1:s %0:d %s", "Ann 42 Ann"},
        {"100%%", "100%"},
        {"%d %s %f %d %d", "42 Ann 2.50 -7 %d"},
        {"%.2s", "42"},
        {"end %", "end %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatText(QString::fromLatin1(c.format), args), QString::fromLatin1(c.expected))
            << c.format;
    // An empty text is a text: it fills its place, and the next argument the next one (a
    // group without a name showed "Group '%s' (%d Members)").
    EXPECT_EQ(FormatText(QStringLiteral("Group '%s' (%d Members)"), {QString(), 3}),
              QStringLiteral("Group '' (3 Members)"));
}

TEST_F(LoggerTest, EventLogPathFollowsTheEvent) {
    const QString logs = FUser.path() + "/logs/";
    FShell.EventFile = QStringLiteral("C:\\Events\\Wedding.qve");
    EXPECT_EQ(GetEventLogPath(QStringLiteral("TICKETING")), logs + "TICKETING_Wedding.log");
    FShell.EventFile = QStringLiteral("/home/a/Gala.2025.qve");
    // Only the last extension is dropped, so ".2025" stays in the name.
    EXPECT_EQ(GetEventLogPath(QStringLiteral("TICKETING")), logs + "TICKETING_Gala.2025.log");
    // An event named by a scheme and an identifier, not a file path, keeps just the part after the
    // slashes.
    FShell.EventFile = QStringLiteral("QVDB://0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(GetEventLogPath(QStringLiteral("TICKETING")),
              logs + "TICKETING_0f8fad5b-d9cb-469f-a165-70867728950e.log");
    EXPECT_EQ(GetEventLogPath(QString()), QString());
}

TEST_F(LoggerTest, AppendEventLogWritesDatedLinesInOrder) {
    FShell.EventFile = QStringLiteral("/events/Wedding.qve");
    const QString path = FUser.path() + "/logs/TICKETING_Wedding.log";
    // The logs folder does not exist yet, so this first call has to create it along with the file.
    AppendEventLog(QStringLiteral("TICKETING"), QStringLiteral("Ticket 1 sold"));
    EXPECT_TRUE(QFile::exists(path));
    AppendEventLog(QStringLiteral("TICKETING"), QStringLiteral("Ticket 2 — Müller"));
    const QStringList lines =
        QString::fromUtf8(test::ReadAll(path)).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // Dated as the program writes dates in its language (English here), the year in full.
    ASSERT_EQ(GetLanguage(), QStringLiteral("EN"));
    const QString today = QDate::currentDate().toString(QStringLiteral("M/d/yyyy"));
    // Splits "date 14:07:09 - Ticket 1 sold" into date and text. The time is checked for its shape
    // alone, as its value cannot be known beforehand.
    const QRegularExpression stamp(QStringLiteral("^(.+) \\d\\d:\\d\\d:\\d\\d - (.*)$"));
    const QString expected[] = {QStringLiteral("Ticket 1 sold"),
                                QStringLiteral("Ticket 2 — Müller")};
    for (int i = 0; i < 2; ++i) {
        const auto m = stamp.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), today);
        EXPECT_EQ(m.captured(2), expected[i]);
    }
}

TEST_F(LoggerTest, AppendEventLogSkipsWhatCannotBeWritten) {
    FShell.EventFile = QStringLiteral("/events/Wedding.qve");
    AppendEventLog(QString(), QStringLiteral("nothing"));
    EXPECT_FALSE(QFileInfo::exists(FUser.path() + "/logs/_Wedding.log"));
    // A folder where the log file should be.
    QDir().mkpath(FUser.path() + "/logs/TICKETING_Wedding.log");
    // A folder cannot be opened for writing, and the call must swallow that failure instead of
    // throwing.
    EXPECT_NO_THROW(AppendEventLog(QStringLiteral("TICKETING"), QStringLiteral("x")));
    EXPECT_TRUE(QFileInfo(FUser.path() + "/logs/TICKETING_Wedding.log").isDir());
}

} // namespace
