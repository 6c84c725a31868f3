// The table library: the shipped objects.xml, template and stored entries, user objects and
// their file, unique names, categories and thumbnails.
#include "factory_fixture.h"
#include "plan_fakes.h"

#include "common/scripted_prompts.h"

#include "foundation/localization.h"
#include "plan/dance_floor.h"
#include "plan/designer_objects.h"
#include "plan/plan_elements.h"
#include "plan/table_library.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>

#include <deque>
#include <functional>

namespace qv::test {
namespace {

// A shell whose prompts answer from a queue of names; an empty queue cancels.
class LibraryShell : public FakeShell {
public:
    // Counts the prompt even when it then cancels, so Prompts tells how often the library asked.
    // On an empty queue the value stays as it was proposed.
    bool PromptValue(const QString&, QString& value) override {
        ++Prompts;
        if (Answers.empty()) return false;
        value = Answers.front();
        Answers.pop_front();
        return true;
    }
    // Answers only the first of the three values from the queue; the other two keep what was
    // proposed. Going through PromptValue makes it count as a prompt too.
    bool PromptValues3(const QString& key, QString& v1, QString&, QString&) override {
        return PromptValue(key, v1);
    }
    std::deque<QString> Answers;
    int Prompts = 0;
};

// Gives each test a temporary directory as its user directory, so that saves go to a user library
// of its own. GoogleTest makes a new fixture object for each test, so one test's files do not
// reach the next and FileNo starts at 0 again.
class TableLibraryTest : public PlanReadingTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(Dir.path()));
    }
    void TearDown() override {
        // The base clean-up runs first, while the variable still points to the test's directory.
        FactoryTest::TearDown();
        qunsetenv("QUORVEL_USER_DIR");
    }
    // A library read from XML text of the given entries.
    bool ReadEntries(TTableLibrary& lib, const QByteArray& entries, bool user,
                     QString* err = nullptr) {
        // A new file name for each call lets one test read several libraries, and the lib_ prefix
        // is what the test for unreadable files looks for in the message. The entries begin on the
        // third line of the file.
        const QString path = Dir.filePath(QStringLiteral("lib_%1.xml").arg(++FileNo));
        WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QV_OBJECTS>\n" + entries +
                            "</QV_OBJECTS>\n");
        QString msg;
        const bool ok = lib.ReadTablesXML(path, user, msg);
        if (err) *err = msg;
        return ok;
    }
    QTemporaryDir Dir;
    int FileNo = 0;
};

// Counts the pixels that are not fully transparent. Colour does not matter, so opaque black counts
// as well.
qint32 CountNonBlack(const QImage& img) {
    qint32 n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) != 0) ++n;
    return n;
}

// Reads the shipped library without the user flag and checks the seat counts of some entries by
// name, then the texts, size and thumbnail of each entry. The seats are counted on the built
// object, so a wrong number in the XML shows here. The thumbnails also go onto one sheet to look
// at.
TEST_F(TableLibraryTest, ShippedLibraryBuildsEveryEntryAndDraws) {
    TTableLibrary lib;
    QString err;
    ASSERT_TRUE(lib.ReadTablesXML(SourceDir() + QStringLiteral("/config/objects.xml"), false, err))
        << err.toStdString();
    ASSERT_EQ(lib.Count(), 48); // 23 templates and objects, 25 table designer segments
    const struct {
        const char* Name;
        qint32 Seats;
    } seated[] = {{"Table for 4", 4},         {"Table for 6", 6},
                  {"Table for 8", 8},         {"Table for 10", 10},
                  {"Table for 12", 12},       {"Round table for 6", 6},
                  {"Round table for 8", 8},   {"Round table for 10", 10},
                  {"Round table for 12", 12}, {"Beer-tent table", 8},
                  {"Seat row, 10 seats", 10}};
    for (const auto& s : seated) {
        SCOPED_TRACE(s.Name);
        qint32 i = 0;
        // A plain search by exact name that stops at Count when nothing fits; the assertion after
        // it keeps GetObject from being called with that index.
        while (i < lib.Count() && lib.EntryName(i) != QLatin1String(s.Name))
            ++i;
        ASSERT_LT(i, lib.Count());
        EXPECT_EQ(lib.GetObject(i)->GetSeatCount(), s.Seats);
    }
    // Every entry has its texts, a size, and draws something into its large thumbnail.
    TNamedImageList* all = lib.GetThumbnails_Large(QStringLiteral("ALL"));
    ASSERT_TRUE(all);
    // The number of rows is rounded up: (48 + 5) / 6 = 8, so the sheet is 900 by 1200. Entry 7
    // lands in column 1 of row 1, at (150, 150).
    const int cols = 6, cell = 150;
    QImage sheet = Canvas(cols * cell, ((lib.Count() + cols - 1) / cols) * cell, Qt::white);
    QPainter g(&sheet);
    g.setFont(QFont(QStringLiteral("DejaVu Sans"), 8));
    for (qint32 i = 0; i < lib.Count(); ++i) {
        TQV_Object* obj = lib.GetObject(i);
        SCOPED_TRACE(lib.EntryName(i).toStdString());
        EXPECT_FALSE(lib.EntryName(i).isEmpty());
        EXPECT_EQ(obj->EName(), lib.EntryName(i));
        EXPECT_FALSE(obj->ECategory().isEmpty());
        EXPECT_FALSE(obj->EDescription().isEmpty());
        // The hint follows the language in force, so both are tried on the same object. One that
        // still begins with LIB_ has not been turned into text. EN comes last and stays set for
        // the steps after the loop.
        for (const char* lang : {"DE", "EN"}) {
            SetLanguage(QString::fromLatin1(lang));
            EXPECT_FALSE(obj->EHint().isEmpty());
            EXPECT_FALSE(obj->EHint().startsWith(QLatin1String("LIB_"))) << lang;
        }
        EXPECT_FALSE(obj->IsUserObject());
        EXPECT_GT(obj->EWidth(), 0);
        EXPECT_GT(obj->EHeight(), 0);
        const QImage thumb = all->Image(all->GetIndexByName(lib.EntryName(i)));
        ASSERT_EQ(thumb.size(), QSize(80, 80));
        // A thumbnail has 80 * 80 = 6400 pixels. Asking for more than 200 drawn ones rules out an
        // empty picture without fixing how it looks.
        EXPECT_GT(CountNonBlack(thumb), 200);
        const int x = (i % cols) * cell, y = (i / cols) * cell;
        g.fillRect(x + 10, y + 8, 130, 100, QColor(0x37, 0x47, 0x4F));
        g.drawImage(QRect(x + 35, y + 18, 80, 80), thumb);
        g.setPen(Qt::black);
        g.drawText(QRect(x, y + 112, cell, 34), Qt::AlignHCenter | Qt::TextWordWrap,
                   lib.EntryName(i));
    }
    // Ends the painting before the image is saved; otherwise the painter would stay active on it
    // until the end of the test.
    g.end();
    EXPECT_TRUE(sheet.save(ArtifactDir() + QStringLiteral("/table_library_thumbnails.png")));
    // Categories split by the comma-text rules: the beer-tent table is under both of its own.
    EXPECT_GE(lib.GetThumbnails_Small(QStringLiteral("rows"))
                  ->GetIndexByName(QStringLiteral("Beer-tent table")),
              0);
    EXPECT_GE(lib.GetThumbnails_Small(QStringLiteral("Tables"))
                  ->GetIndexByName(QStringLiteral("Beer-tent table")),
              0);
    EXPECT_LT(lib.GetThumbnails_Small(QStringLiteral("Tables"))
                  ->GetIndexByName(QStringLiteral("Stage")),
              0);
}

TEST_F(TableLibraryTest, ThumbnailPlacementScalesTheLongerSide) {
    // The divisor is the longer side plus one, 121 for 120. The shorter side is centred by an
    // offset in the object's own units, before scaling: (120 - 60) / 2 = 30, which is about 7.4
    // pixels in the thumbnail.
    const TThumbnailPlacement wide = ThumbnailPlacement(120, 60, 30, 30);
    EXPECT_DOUBLE_EQ(wide.Scale, 30.0 / 121);
    EXPECT_DOUBLE_EQ(wide.X, 0);
    EXPECT_DOUBLE_EQ(wide.Y, 30);
    const TThumbnailPlacement tall = ThumbnailPlacement(40, 100, 80, 80);
    EXPECT_DOUBLE_EQ(tall.Scale, 80.0 / 101);
    EXPECT_DOUBLE_EQ(tall.X, 30);
    EXPECT_DOUBLE_EQ(tall.Y, 0);
    // A square object touches no border: its scaled side stays below the list's.
    const TThumbnailPlacement square = ThumbnailPlacement(60, 60, 30, 30);
    // 60 * 30 / 61 is about 29.5, just under the 30 available.
    EXPECT_LT(square.Scale * 60, 30);
    EXPECT_DOUBLE_EQ(square.X, 0);
}

TEST_F(TableLibraryTest, TemplateDefaultsHintsAndUnknownElements) {
    TTableLibrary lib;
    // The first entry sits inside a wrapper element that is no entry itself, and it still has to
    // be found. Three entries are counted, so the wrapper adds none.
    ASSERT_TRUE(ReadEntries(
        lib,
        "<wrapper><rect-table id=\"Plain\" segment-type=\"rctable2\" "
        "hint=\"First\\nSecond\\\\\"/></wrapper>\n"
        "<round-table id=\"Round\" segment-type=\"rctable2\"/>\n"
        "<graphics id=\"Logo\" width=\"80\" height=\"40\" filename=\"logo.png\"/>\n",
        false));
    ASSERT_EQ(lib.Count(), 3);
    // h-length left out takes its default 1: one cell, a seat on each side.
    EXPECT_EQ(lib.GetObject(0)->GetSeatCount(), 4);
    // In the file the hint holds a backslash and an n, and two backslashes at its end. Reading
    // turns these into a line break and a single backslash.
    EXPECT_EQ(lib.GetObject(0)->RawHint(), QStringLiteral("First\nSecond\\"));
    // A round table without a seat count gets 4 seats.
    EXPECT_EQ(lib.GetObject(1)->GetSeatCount(), 4);
    EXPECT_EQ(lib.GetObject(2)->ERect(), (TGPRect{0, 0, 80, 40}));
}

TEST_F(TableLibraryTest, UnreadableFileAddsNothingAndSaysWhere) {
    TTableLibrary lib;
    QString err;
    // The first entry is complete, and the error comes only after it. A file is taken over whole
    // or not at all, so even that entry must not be counted.
    EXPECT_FALSE(ReadEntries(lib, "<round-table id=\"A\" segment-type=\"rctable2\"/>\n<broken",
                             false, &err));
    EXPECT_EQ(lib.Count(), 0);
    EXPECT_TRUE(err.contains(QLatin1String("lib_"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("line"))) << err.toStdString();
    // A missing file is no error.
    EXPECT_TRUE(lib.ReadTablesXML(Dir.filePath(QStringLiteral("none.xml")), true, err));
}

TEST_F(TableLibraryTest, SavedDanceFloorReadsBackAsSaved) {
    LibraryShell shell;
    TTableLibrary lib;
    auto floor = F().CreateDancefloor(4, 3, QStringLiteral("rcdfloor"), 0, 0);
    floor->SetEName(QStringLiteral("Gala floor"));
    floor->SetHint(QStringLiteral("Two\nlines"));
    const qint32 cells = floor->SegmentCount();
    shell.Answers = {QStringLiteral("Gala floor")};
    // Adding asks for a name, puts a copy into the library and stores the user file at once, which
    // is why nothing is left marked as modified. The null argument means that no entry is to be
    // replaced.
    TQV_Object* copy = lib.AddCopyToCategory(*floor, QStringLiteral("Areas"), nullptr);
    ASSERT_TRUE(copy);
    EXPECT_FALSE(lib.UserObjectsModified());

    // A second library reads the file, so the comparison covers what was written and not what the
    // first one holds in memory. The cast shows that the entry comes back as a dance floor and not
    // as some other table.
    TTableLibrary again;
    QString err;
    ASSERT_TRUE(again.ReadTablesXML(UserObjectsPath(), true, err)) << err.toStdString();
    ASSERT_EQ(again.Count(), 1);
    auto* back = dynamic_cast<TQV_Dancefloor*>(again.GetObject(0));
    ASSERT_TRUE(back);
    EXPECT_EQ(again.EntryName(0), QStringLiteral("Gala floor"));
    EXPECT_EQ(back->ERect(), copy->ERect());
    EXPECT_EQ(back->SegmentCount(), cells);
    EXPECT_EQ(back->ECategory(), QStringLiteral("Areas"));
    EXPECT_EQ(back->RawHint(), QStringLiteral("Two\nlines"));
    EXPECT_TRUE(back->IsUserObject());
}

TEST_F(TableLibraryTest, UniqueNamesAndDeletingTheLastUserObject) {
    LibraryShell shell;
    TTableLibrary lib;
    auto table = F().CreateRoundTable(8, 0, kStyle, true);
    table->SetEName(QStringLiteral("Round"));
    shell.Answers = {QStringLiteral("Round")};
    // The prompt starts with the proposed name; the fake answers with what it is given.
    TQV_Object* first = lib.AddCopyToCategory(*table, QStringLiteral("Tables"), nullptr);
    ASSERT_TRUE(first);
    // The second copy proposes "Copy 1 of Round"; the shell keeps that proposal.
    class KeepProposal : public LibraryShell {
    public:
        // Leaves v1 as it came and returns true, which accepts the proposed name. Once keep is
        // declared, prompts go to it and no longer to the older shell.
        bool PromptValues3(const QString&, QString& v1, QString&, QString&) override {
            Proposed = v1;
            return true;
        }
        QString Proposed;
    } keep;
    TQV_Object* second = lib.AddCopyToCategory(*table, QStringLiteral("Tables"), nullptr);
    ASSERT_TRUE(second);
    EXPECT_EQ(keep.Proposed, QStringLiteral("Copy 1 of Round"));
    EXPECT_EQ(lib.EntryName(1), QStringLiteral("Copy 1 of Round"));
    // Names are compared without regard to case: Round and Copy 1 of Round are both taken, so the
    // number goes up to 2. The new name keeps the spelling it was asked with.
    EXPECT_EQ(lib.getUniqueName(QStringLiteral("ROUND")), QStringLiteral("Copy 2 of ROUND"));
    EXPECT_FALSE(lib.IsValidName(QStringLiteral("copy 1 of round")));
    EXPECT_FALSE(lib.IsValidName(QStringLiteral("   ")));

    lib.DeleteUserObject(first);
    lib.DeleteUserObject(second);
    EXPECT_EQ(lib.Count(), 0);
    EXPECT_FALSE(lib.UserObjectsModified());
    // When the last entry is gone, the file is not removed but written as an empty library. The
    // comparison is byte for byte and includes the CRLF line ends.
    EXPECT_EQ(ReadAll(UserObjectsPath()),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<QV_OBJECTS>\r\n"
                         "</QV_OBJECTS>\r\n"));
}

TEST_F(TableLibraryTest, RenamingRefusesTakenNamesInAnyCase) {
    LibraryShell shell;
    TTableLibrary lib;
    ASSERT_TRUE(ReadEntries(lib,
                            "<round-table id=\"Alpha\" segment-type=\"rctable2\"/>\n"
                            "<round-table id=\"Beta\" segment-type=\"rctable2\"/>\n",
                            true));
    // Another entry's name in another case and the own name in another case are refused; the
    // prompt comes again until a free name is given.
    shell.Answers = {QStringLiteral("BETA"), QStringLiteral("ALPHA"), QStringLiteral("Gamma")};
    // The entries came from a test file, but the rename is stored at UserObjectsPath, which is
    // what the check further down reads.
    lib.RenameUserObject(lib.GetObject(0));
    EXPECT_EQ(shell.Prompts, 3);
    EXPECT_EQ(lib.EntryName(0), QStringLiteral("Gamma"));
    // The name can be read from the library and from the object, and a rename has to change both.
    EXPECT_EQ(lib.GetObject(0)->EName(), QStringLiteral("Gamma"));
    // Renaming saved the user library.
    EXPECT_TRUE(ReadAll(UserObjectsPath()).contains("name=\"Gamma\""));
    // Cancelling changes nothing.
    lib.RenameUserObject(lib.GetObject(1));
    // The three answers are used up by now, so the shell cancelled this prompt.
    EXPECT_EQ(lib.EntryName(1), QStringLiteral("Beta"));
}

TEST_F(TableLibraryTest, SameNameInBothFilesGivesTwoEntries) {
    TTableLibrary lib;
    ASSERT_TRUE(ReadEntries(lib, "<round-table id=\"Twin\" segment-type=\"rctable2\"/>\n", false));
    // Reading does not refuse a taken name, so this entry, different only in case, stands beside
    // the first. Uniqueness is enforced when an entry is added or renamed.
    ASSERT_TRUE(ReadEntries(lib, "<round-table id=\"twin\" segment-type=\"rctable2\"/>\n", true));
    ASSERT_EQ(lib.Count(), 2);
    EXPECT_FALSE(lib.GetObject(0)->IsUserObject());
    EXPECT_TRUE(lib.GetObject(1)->IsUserObject());
    EXPECT_EQ(lib.getUniqueName(QStringLiteral("Twin")), QStringLiteral("Copy 1 of Twin"));
}

TEST_F(TableLibraryTest, QuotedCategoryWithBlankStaysOne) {
    TTableLibrary lib;
    // Blanks separate categories as commas do, unless the name is quoted. A is therefore in Big
    // Rooms and Small, while B, without quotes, is in Big and in Rooms.
    ASSERT_TRUE(ReadEntries(lib,
                            "<round-table id=\"A\" segment-type=\"rctable2\" "
                            "category=\"&quot;Big Rooms&quot;,Small\"/>\n"
                            "<round-table id=\"B\" segment-type=\"rctable2\" "
                            "category=\"Big Rooms\"/>\n",
                            false));
    TNamedImageList* big = lib.GetThumbnails_Small(QStringLiteral("Big Rooms"));
    EXPECT_GE(big->GetIndexByName(QStringLiteral("A")), 0);
    EXPECT_LT(big->GetIndexByName(QStringLiteral("B")), 0);
    EXPECT_GE(lib.GetThumbnails_Large(QStringLiteral("Rooms"))->GetIndexByName(QStringLiteral("B")),
              0);
    // Stored as Small and found as small: category names ignore case.
    EXPECT_GE(lib.GetThumbnails_Large(QStringLiteral("small"))->GetIndexByName(QStringLiteral("A")),
              0);
}

// Every change of the user objects is stored at once. On a full disk it is said, and taken back:
// the library holds what its file holds, the entry a table replaced stays, nothing is left
// pending. Before, the save's error went up to the window and ended the program.
TEST_F(TableLibraryTest, AChangeThatCannotBeStoredIsSaidAndTakenBack) {
    LibraryShell shell;
    TScriptedPrompts prompts;
    TTableLibrary lib;
    // Written straight to the user library's path, so that later checks compare against known
    // bytes. The descriptions differ, which lets the test see whether a failed modification left
    // one changed.
    WriteFile(UserObjectsPath(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QV_OBJECTS>\n"
                                 "<round-table id=\"Alpha\" description=\"First\" category=\"Tables\" segment-type=\"rctable2\"/>\n"
                                 "<round-table id=\"Beta\" description=\"Second\" category=\"Tables\" segment-type=\"rctable2\"/>\n"
                                 "</QV_OBJECTS>\n");
    QString err;
    ASSERT_TRUE(lib.ReadTablesXML(UserObjectsPath(), true, err)) << err.toStdString();
    const QByteArray file = ReadAll(UserObjectsPath());
    // These pointers are compared after each failed change: taking it back must leave the same
    // objects in place, not equal new ones. The cases below also keep using them.
    TQV_Object* alpha = lib.GetObject(0);
    TQV_Object* beta = lib.GetObject(1);
    // Asks for the thumbnails once before any change, so that lists already built are what has to
    // be right again afterwards.
    ASSERT_GE(lib.GetThumbnails_Small(QStringLiteral("Tables"))->GetIndexByName(QStringLiteral("Alpha")), 0);
    auto table = F().CreateRoundTable(6, 0, kStyle, true);
    // Each case makes one change that ends in a save. The cases share one library and run in turn,
    // so a change that was not fully taken back also upsets those after it.
    const struct {
        const char* Change;
        std::function<void()> Make;
    } cases[] = {
        {"add", [&] { EXPECT_EQ(lib.AddCopyToCategory(*table, QStringLiteral("Tables"), nullptr), nullptr); }},
        {"replace", [&] { EXPECT_EQ(lib.AddCopyToCategory(*table, QStringLiteral("Tables"), alpha), nullptr); }},
        {"favourite", [&] { EXPECT_EQ(SaveAsFavorite(lib, *table), nullptr); }},
        {"rename", [&] { lib.RenameUserObject(alpha); }},
        {"modify", [&] { lib.ModifyUserObject(alpha); }},
        {"delete", [&] { lib.DeleteUserObject(beta); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Change);
        // The record of messages and the queue of answers start afresh for each case, so neither
        // an earlier message nor an unused name carries over.
        prompts.Asked.clear();
        shell.Answers = {QStringLiteral("Gamma")};
        // No file may grow beyond 16 bytes: every new library is larger.
        ASSERT_TRUE(WithFileSizeLimitOnThisProcess(16, c.Make));
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("LIBRARY_SAVE_FAILED"));
        EXPECT_TRUE(prompts.Asked[0].text.contains(QDir::toNativeSeparators(UserObjectsPath()))) << prompts.Asked[0].text.toStdString();
        ASSERT_EQ(lib.Count(), 2);
        EXPECT_EQ(lib.GetObject(0), alpha);
        EXPECT_EQ(lib.GetObject(1), beta);
        EXPECT_EQ(lib.EntryName(0), QStringLiteral("Alpha"));
        EXPECT_EQ(alpha->EName(), QStringLiteral("Alpha"));
        EXPECT_EQ(alpha->EDescription(), QStringLiteral("First"));
        EXPECT_EQ(lib.EntryName(1), QStringLiteral("Beta"));
        EXPECT_GE(lib.GetThumbnails_Small(QStringLiteral("Tables"))->GetIndexByName(QStringLiteral("Alpha")), 0);
        EXPECT_GE(lib.GetThumbnails_Large(QStringLiteral("Tables"))->GetIndexByName(QStringLiteral("Beta")), 0);
        EXPECT_FALSE(lib.UserObjectsModified());
        // The old file has to survive byte for byte, and no partly written file may be left beside
        // it.
        EXPECT_EQ(ReadAll(UserObjectsPath()), file);
        EXPECT_EQ(QDir(QFileInfo(UserObjectsPath()).path()).entryList(QDir::Files), QStringList{"user_objects.xml"});
    }
    // With room again the same change is stored.
    shell.Answers = {QStringLiteral("Gamma")};
    // The size limit covered only the calls in the loop, so this save goes through.
    lib.RenameUserObject(alpha);
    EXPECT_EQ(lib.EntryName(0), QStringLiteral("Gamma"));
    EXPECT_TRUE(ReadAll(UserObjectsPath()).contains("name=\"Gamma\""));
}

// A user library that could not be read is kept beside the new one.
TEST_F(TableLibraryTest, AnUnreadableUserLibraryIsKeptBesideTheNextSave) {
    LibraryShell shell;
    TTableLibrary lib;
    auto table = F().CreateRoundTable(6, 0, kStyle, true);
    const QString path = UserObjectsPath();
    WriteFile(path, "<QV_OBJECTS><round-table id=\"Lost\"");
    QString err;
    // The failed read has to come before the save, and on the same library: it is how the library
    // learns that the file at this path holds something it could not take in.
    EXPECT_FALSE(lib.ReadTablesXML(path, true, err));
    shell.Answers = {QStringLiteral("Six")};
    ASSERT_NE(lib.AddCopyToCategory(*table, QStringLiteral("Tables"), nullptr), nullptr);
    EXPECT_FALSE(lib.UserObjectsModified());
    // The old bytes end up unchanged under the added ending, while the path itself now holds the
    // new library.
    EXPECT_EQ(ReadAll(path + QStringLiteral(".unreadable")),
              QByteArray("<QV_OBJECTS><round-table id=\"Lost\""));
    EXPECT_TRUE(ReadAll(path).contains("name=\"Six\""));
}

// A user library that is a named pipe could not be read; the next save kept it beside the new
// one by copying it, which waited on the pipe for good. It is moved aside instead. A save that
// waits on the pipe is let go of after a minute, so that the test fails rather than hangs.
TEST_F(TableLibraryTest, AUserLibraryThatIsANamedPipeIsMovedAsideByTheNextSave) {
    const QString path = UserObjectsPath();
    // A pipe can be made only where no file has that name yet.
    QFile::remove(path);
    MakeFifo(path);
    TTableLibrary lib;
    QString err;
    EXPECT_FALSE(lib.ReadTablesXML(path, true, err));
    LibraryShell shell;
    shell.Answers = {QStringLiteral("Six")};
    auto table = F().CreateRoundTable(6, 0, kStyle, true);
    TQV_Object* added = nullptr;
    // The limit is 60 seconds. The result is stored outside the call, so the test can tell a save
    // that returned from one that also succeeded.
    EXPECT_TRUE(RunLettingGoOfPipe(path, 60, [&] {
        added = lib.AddCopyToCategory(*table, QStringLiteral("Tables"), nullptr);
    })) << "the save waited on the pipe";
    EXPECT_NE(added, nullptr);
    const QFileInfo kept(path + QStringLiteral(".unreadable"));
    // It exists but is no regular file, so it is still the pipe itself, moved and not copied.
    EXPECT_TRUE(kept.exists() && !kept.isFile());
    EXPECT_TRUE(ReadAll(path).contains("name=\"Six\""));
    QFile::remove(kept.filePath());
}

TEST_F(TableLibraryTest, LibraryFilesAreReadOnlyWhenRegular) {
    TTableLibrary lib;
    const QString fifo = Dir.filePath(QStringLiteral("objects_fifo.xml"));
    const QString zero = Dir.filePath(QStringLiteral("objects_zero.xml"));
    // Opening a pipe for reading waits for a writer, and /dev/zero never comes to an end, so both
    // have to be refused by their type before their contents are read. The second is reached
    // through a link, so the check has to look at the link's target.
    MakeFifo(fifo);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    for (const QString& path : {fifo, zero}) {
        QString err;
        EXPECT_FALSE(lib.ReadTablesXML(path, false, err)) << path.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("not a regular file"))) << err.toStdString();
    }
    EXPECT_EQ(lib.Count(), 0);
}

// Every entry of a user library keeps its name, description, category and hint through a save,
// designer segments (which carry no names in rooms) among them.
TEST_F(TableLibraryTest, EveryEntryKeepsItsTextsThroughASave) {
    LibraryShell shell;
    TTableLibrary lib;
    QString err;
    // Reads the shipped file with the user flag, so that its entries belong to the user library
    // and go through its file on the save below.
    ASSERT_TRUE(lib.ReadTablesXML(SourceDir() + QStringLiteral("/config/objects.xml"), true, err))
        << err.toStdString();
    // Makes sure that there are designer segments among the entries; without them the test would
    // pass and not cover them.
    qint32 segments = 0;
    for (qint32 i = 0; i < lib.Count(); ++i)
        if (dynamic_cast<TQV_SegmentObject*>(lib.GetObject(i))) ++segments;
    ASSERT_GT(segments, 0);
    // Adding an entry saves the whole user library.
    TQV_Object* source = lib.GetObject(0);
    shell.Answers = {QStringLiteral("Added")};
    ASSERT_TRUE(lib.AddCopyToCategory(*source, QStringLiteral("Tables"), nullptr));

    TTableLibrary again;
    ASSERT_TRUE(again.ReadTablesXML(UserObjectsPath(), true, err)) << err.toStdString();
    // Both libraries also hold the added entry, so the loop compares it too.
    ASSERT_EQ(again.Count(), lib.Count());
    for (qint32 i = 0; i < lib.Count(); ++i) {
        const TQV_Object* before = lib.GetObject(i);
        // Entries are matched by index, so their order has to survive the save as well. The type
        // ID shows that each one comes back as the same kind of object.
        const TQV_Object* after = again.GetObject(i);
        SCOPED_TRACE(lib.EntryName(i).toStdString());
        EXPECT_FALSE(again.EntryName(i).isEmpty());
        EXPECT_EQ(again.EntryName(i), lib.EntryName(i));
        EXPECT_EQ(after->GetTypeID(), before->GetTypeID());
        EXPECT_EQ(after->EDescription(), before->EDescription());
        EXPECT_EQ(after->ECategory(), before->ECategory());
        EXPECT_EQ(after->RawHint(), before->RawHint());
        EXPECT_TRUE(after->IsUserObject());
    }
}

} // namespace
} // namespace qv::test
