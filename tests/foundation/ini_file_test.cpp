/*
 * Exercises the settings-file classes against real files in temporary folders, comparing both the
 * answers given from memory and the exact bytes left on disk. A test typically writes a small
 * file, opens it, changes it and looks at it again, after UpdateFile or after the object is gone,
 * because destruction also writes pending changes. Where the second way is meant, the object lives
 * in an inner block, and the file may be compared only after that block has closed. Save and read
 * failures are provoked with a subclass, a file size limit and paths that are no ordinary files.
 * The last test stacks three files as layers.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>

#include <unistd.h>

using namespace qv;

namespace {

// Replaces the whole file with exactly these bytes; without text mode, \n and \r\n stay as the
// test wrote them. The QFile closes when the function returns, so the content is complete before a
// test opens the path. A failed ASSERT_TRUE leaves only this helper, and the calling test runs on.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Breaks off after half of the new content, as a crash or a full disk would.
class TBrokenSaveIniFile : public TUTF8IniFile {
public:
    using TUTF8IniFile::TUTF8IniFile;

protected:
    // The false result reports the failure after part of the content has already gone out: of the
    // 8 bytes "[C]\ny=3\n", 4 are written. A save that wrote straight into the target would
    // therefore leave a damaged file, which the test below would see.
    bool WriteContent(QIODevice& file, const QByteArray& content) override {
        file.write(content.left(content.size() / 2));
        return false;
    }
};

} // namespace

// Editing must leave alone what it does not concern: comments, blank lines, order and the spelling
// of names already in the file.
TEST(UTF8IniFile, UpdatesInPlaceKeepingCommentsAndOrder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    WriteFile(path, "; user settings\r\n"
                    "[Window]\r\n"
                    "; size in pixels\r\n"
                    "Width=800\r\n"
                    "Height=600\r\n"
                    "\r\n"
                    "[Paths]\r\n"
                    "Last=C:\\Events\r\n");
    {
        // The block ends the object's life, and with it the changes reach the disk; no UpdateFile
        // is called here.
        TUTF8IniFile ini(path);
        // Section and key match without regard to case, so "window" and "WIDTH" find Width in
        // [Window].
        EXPECT_EQ(ini.ReadString(QStringLiteral("window"), QStringLiteral("WIDTH"), {}),
                  QStringLiteral("800"));
        // Replaces the value only. The line keeps its spelling "Width", although the key is given
        // as "width".
        ini.WriteString(QStringLiteral("WINDOW"), QStringLiteral("width"), QStringLiteral("1024"));
        // A new key goes behind the last entry of its section, here after Height and before the
        // blank line that sets off [Paths], not after that blank line.
        ini.WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("10"));
        ini.WriteString(QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("x"));
        // The new section and key can be listed at once, before anything is saved.
        EXPECT_EQ(ini.ReadSections(),
                  QStringList(
                      {QStringLiteral("Window"), QStringLiteral("Paths"), QStringLiteral("New")}));
        EXPECT_EQ(ini.ReadSection(QStringLiteral("window")),
                  QStringList(
                      {QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Left")}));
    }
    // The added lines end in \r\n like the rest of the file, and the new section follows the last
    // line without a blank line between them.
    EXPECT_EQ(test::ReadAll(path), QByteArray("; user settings\r\n"
                                              "[Window]\r\n"
                                              "; size in pixels\r\n"
                                              "Width=1024\r\n"
                                              "Height=600\r\n"
                                              "Left=10\r\n"
                                              "\r\n"
                                              "[Paths]\r\n"
                                              "Last=C:\\Events\r\n"
                                              "[New]\r\n"
                                              "Key=x\r\n"));
}

TEST(UTF8IniFile, EraseAndDelete) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    WriteFile(path, "[A]\nx=1\ny=2\n[B]\nz=3\n");
    TUTF8IniFile ini(path);
    // Names given in the other case must delete as well as read: "a" and "X" remove x=1 from [A].
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("X"));
    ini.EraseSection(QStringLiteral("b"));
    ini.UpdateFile();
    // Erasing a section takes its header along with its entries, and the file's plain \n line ends
    // are kept.
    EXPECT_EQ(test::ReadAll(path), QByteArray("[A]\ny=2\n"));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("A")), QStringList(QStringLiteral("y=2")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("a"), QStringLiteral("Y")));
}

// The 8046 letters a take one byte each, so the two bytes of the first ä are bytes 8047 and 8048
// of the value. A reader working in pieces of 8047 bytes would cut that character in two and
// damage it.
TEST(UTF8IniFile, LongNonAsciiValuesRoundTripAsUtf8WithoutBom) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sub.ini"));
    // Longer than the old 8047-byte read buffer, with a multi-byte character across it.
    const QString longValue = QString(8046, u'a') + QStringLiteral("ääö") + QString(1000, u'b');
    const QString name = QStringLiteral("Jürgen Müßig");
    {
        TUTF8IniFile ini(path);
        ini.WriteString(QStringLiteral("Guests"), QStringLiteral("Name"), name);
        ini.WriteString(QStringLiteral("Guests"), QStringLiteral("Long"), longValue);
    }
    const QByteArray bytes = test::ReadAll(path);
    // No byte order mark is put in front of a newly made file, even though its text is not plain
    // ASCII.
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains(name.toUtf8()));
    // A second object has to take the values from the disk; the first could have answered from
    // memory.
    TUTF8IniFile again(path);
    EXPECT_EQ(again.ReadString(QStringLiteral("Guests"), QStringLiteral("Name"), {}), name);
    EXPECT_EQ(again.ReadString(QStringLiteral("Guests"), QStringLiteral("Long"), {}), longValue);
}

TEST(UTF8IniFile, ReadsBomAndParsingRules) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("b.ini"));
    WriteFile(path,
              "\xEF\xBB\xBF"
              "orphan=1\n[S]\n  Key  =  spaced value  \nQ=\"quoted \"\nDup=first\nDup=second\n"
              "not an entry\n");
    TUTF8IniFile ini(path);
    // The entry orphan=1 stands before any header and so belongs to no section. The byte order
    // mark in front of it does not show up as text either.
    EXPECT_EQ(ini.ReadSections(), QStringList(QStringLiteral("S")));
    // Blanks around the key and around the value are dropped, while the one inside the value
    // stays.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("key"), {}),
              QStringLiteral("spaced value"));
    // One pair of enclosing quotes is removed, and it protects the blank at the end that would
    // otherwise be trimmed.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Q"), {}),
              QStringLiteral("quoted "));
    // When a key stands twice in a section, the first line counts.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Dup"), {}),
              QStringLiteral("first"));
    // The default is given both for a key missing from an existing section and, in the next check,
    // for a section that does not exist.
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("none"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("T"), QStringLiteral("none"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(UTF8IniFile, TypedValues) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.ini"));
    WriteFile(path, "[T]\nhex=0x1F\nHEX2=0X1f\nneg=-12\nbad=12a\nbTrue=True\nb1=1\nb0=0\nb7=7\n"
                    "f1=1.5\nf2=2,25\nfbad=abc\nshort=0x\n");
    TUTF8IniFile ini(path);
    const QString T = QStringLiteral("T");
    // Hexadecimal is read with 0x or 0X, so 0x1F gives 1 * 16 + 15 = 31. Text that is not a number
    // as a whole, such as "12a" or a bare "0x", gives the default 99, just like the missing key;
    // no leading part such as 12 is used.
    struct {
        const char* key;
        int expected;
    } ints[] = {{"hex", 31}, {"HEX2", 31}, {"neg", -12}, {"bad", 99}, {"short", 99}, {"none", 99}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger(T, QString::fromLatin1(c.key), 99), c.expected) << c.key;
    // The word True is not read as a boolean, so the default comes back. Asking with both defaults
    // proves this, since either check alone could pass by chance.
    EXPECT_TRUE(ini.ReadBool(T, QStringLiteral("bTrue"), true));
    EXPECT_FALSE(ini.ReadBool(T, QStringLiteral("bTrue"), false));
    EXPECT_TRUE(ini.ReadBool(T, QStringLiteral("b1"), false));
    EXPECT_FALSE(ini.ReadBool(T, QStringLiteral("b0"), true));
    // A number other than zero counts as true, not only 1.
    EXPECT_TRUE(ini.ReadBool(T, QStringLiteral("b7"), false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(T, QStringLiteral("f1"), 0), 1.5);
    // A decimal comma is read like a point, so "2,25" gives 2.25.
    EXPECT_DOUBLE_EQ(ini.ReadFloat(T, QStringLiteral("f2"), 0), 2.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(T, QStringLiteral("fbad"), 9), 9);

    // The typed writers store text that the matching readers must understand. These values are
    // read back from memory, before any save.
    ini.WriteBool(T, QStringLiteral("w"), true);
    ini.WriteInteger(T, QStringLiteral("i"), -5);
    ini.WriteFloat(T, QStringLiteral("f"), 0.1);
    ini.WriteDate(T, QStringLiteral("d"), QDate(2024, 5, 17));
    // A boolean is stored as a digit, which ReadBool understands; the word True would only give
    // the default.
    EXPECT_EQ(ini.ReadString(T, QStringLiteral("w"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadInteger(T, QStringLiteral("i"), 0), -5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(T, QStringLiteral("f"), 0), 0.1);
    EXPECT_EQ(ini.ReadDate(T, QStringLiteral("d"), {}), QDate(2024, 5, 17));
}

TEST(UTF8IniFile, ChangesAreWrittenTogetherByUpdateFileOrOnClose) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("batch.ini"));
    WriteFile(path, "[A]\nx=1\n");
    {
        TUTF8IniFile ini(path);
        // Writing the value that is already there must not mark the file as changed, or merely
        // confirming a setting would rewrite it.
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        EXPECT_FALSE(ini.Modified()) << "writing the stored value changes nothing";
        // Three hundred changes are collected in memory, and the file on disk stays as it was
        // until UpdateFile.
        for (int i = 0; i < 300; ++i)
            ini.WriteInteger(QStringLiteral("B"), QStringLiteral("k%1").arg(i), i);
        EXPECT_TRUE(ini.Modified());
        EXPECT_EQ(test::ReadAll(path), QByteArray("[A]\nx=1\n")) << "nothing written yet";
        // Pending values are readable at once and by any case, here K299 for k299.
        EXPECT_EQ(ini.ReadInteger(QStringLiteral("b"), QStringLiteral("K299"), -1), 299);
        ini.UpdateFile();
        EXPECT_FALSE(ini.Modified());
        // The keys of a new section keep the order in which they were written, so k299 is the last
        // line.
        EXPECT_TRUE(test::ReadAll(path).endsWith("k299=299\n"));
        // Left pending on purpose: only the end of the block saves this change.
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
    }
    // Closing writes what is pending.
    EXPECT_TRUE(test::ReadAll(path).startsWith("[A]\nx=2\n[B]\nk0=0\n"));
}

TEST(UTF8IniFile, FailedSaveKeepsOldFileWholeAndTheChangesPending) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.ini"));
    const QByteArray original = "[A]\nx=1\n; note\n";
    WriteFile(path, original);
    {
        // The override is in force only while the derived part exists. When the base class
        // destructor runs, a virtual call reaches the base class's own WriteContent, so the save
        // on closing succeeds although both UpdateFile calls fail.
        TBrokenSaveIniFile ini(path);
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
        ini.EraseSection(QStringLiteral("A"));
        ini.WriteString(QStringLiteral("C"), QStringLiteral("y"), QStringLiteral("3"));
        EXPECT_THROW(ini.UpdateFile(), EIniFileException);
        // The old file must be byte for byte the same, although half of the new content had been
        // written somewhere.
        EXPECT_EQ(test::ReadAll(path), original);
        // The failed save must not leave a partial or temporary file beside the old one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("keep.ini")));
        // The changes stay in memory and are tried again.
        EXPECT_TRUE(ini.Modified());
        // Memory shows the state after the changes, with A erased and C added, while the disk
        // still holds the old one.
        EXPECT_EQ(ini.ReadSections(), QStringList(QStringLiteral("C")));
        EXPECT_THROW(ini.UpdateFile(), EIniFileException);
    }
    // Closing tries once more, here with the working writer of the base class.
    EXPECT_EQ(test::ReadAll(path), QByteArray("[C]\ny=3\n"));

    // A folder that cannot exist (its parent is a file): the message names the file.
    const QString bad = path + QStringLiteral("/inner.ini");
    // A path where no file exists is not a read error. The object starts empty and takes changes,
    // and only saving them fails.
    TUTF8IniFile ini(bad);
    EXPECT_TRUE(ini.ReadError().isEmpty());
    ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
    try {
        ini.UpdateFile();
        // FAIL leaves the test at once, so this line is reached only when UpdateFile wrongly
        // returns without an exception.
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        // In the words of the other file errors, whatever the user's language.
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Cannot write %1: ").arg(bad)))
            << e.what();
    }
    // The value that could not be saved can still be read.
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("1"));
    // Closing tries again and logs the failure instead of raising it.
}

TEST(UTF8IniFile, AFullDiskFailsTheUpdateAndKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.ini"));
    const QByteArray original = "[Window]\nWidth=800\n";
    WriteFile(path, original);
    // Each entry line takes at least 41 bytes, so the 300 entries need more than 12,000 bytes and
    // cannot fit under the limit of 2048.
    const std::optional<bool> saved = test::RunWithFileSizeLimit(2048, [&] {
        TUTF8IniFile ini(path);
        for (int i = 0; i < 300; ++i)
            ini.WriteString(QStringLiteral("Recent"), QStringLiteral("File%1").arg(i),
                            QStringLiteral("/home/planner/events/wedding %1.qve").arg(i));
        try {
            ini.UpdateFile();
        } catch (const EIniFileException&) {
            // Without the new section, what remains is the original 19 bytes, which fit under the
            // limit, so the second UpdateFile can succeed. If the entries stayed, closing would
            // try the oversized save again.
            ini.EraseSection(QStringLiteral("Recent")); // nothing left for the close to write
            ini.UpdateFile();
            return false;
        }
        return true;
    });
    // The optional must hold a result before it is dereferenced in the next line, hence ASSERT
    // rather than EXPECT.
    ASSERT_TRUE(saved.has_value());
    EXPECT_FALSE(*saved);
    EXPECT_EQ(test::ReadAll(path), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("full.ini")));
}

TEST(UTF8IniFile, NamesThatWouldNotReadBackAreRefused) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("names.ini"));
    const QByteArray original = "[S]\nk=1\n";
    WriteFile(path, original);
    TUTF8IniFile ini(path);
    // Each of these names would come back as something else: a key ends at "=", a line beginning
    // with ";" or "#" is a comment, one beginning with "[" is a header, and a header ends at "]".
    // A lone \r counts as a line break too, so "x\r[Injected]" would start a section of its own.
    // Blanks are trimmed, which makes "   " an empty key.
    const struct {
        const char* section;
        const char* key;
        const char* reason;
    } cases[] = {
        {"S", "a=b", "the key: it holds \"=\""},
        {"S", "line\nbreak", "the key: it holds a line break"},
        {"S", "x\r[Injected]", "the key: it holds a line break"},
        {"S", "", "the key: it is empty"},
        {"S", "   ", "the key: it is empty"},
        {"S", "; comment", "the key: it begins with \";\""},
        {"S", "#hash", "the key: it begins with \"#\""},
        {"S", "[T]", "the key: it begins with \"[\""},
        {"x]y", "k", "the section: it holds \"]\""},
        {"a\nb", "k", "the section: it holds a line break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        try {
            ini.WriteString(QString::fromUtf8(c.section), QString::fromUtf8(c.key),
                            QStringLiteral("v"));
            // ADD_FAILURE records the failure and goes on, so the remaining cases are still tried.
            ADD_FAILURE() << "no exception for " << c.section;
        } catch (const EIniFileException& e) {
            // The reason stands at the end of the message and the path somewhere before it, so the
            // user learns both which file and which name is meant.
            EXPECT_TRUE(e.Message().endsWith(QString::fromUtf8(c.reason))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QDir::toNativeSeparators(path)));
        }
    }
    // A refused write leaves no trace: nothing is pending, and the sections "x]y" and "a\nb" were
    // not created on the way.
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadSections(), QStringList(QStringLiteral("S")));
    // Names that only look odd are fine and read back.
    const QString odd[][2] = {{QStringLiteral("a[b"), QStringLiteral("k]")},
                              {QStringLiteral("S"), QStringLiteral("x;y#z[")},
                              {QStringLiteral("S"), QStringLiteral("\"quoted\"")}};
    // The same marks are harmless elsewhere: "[" inside a section name, "]" in a key, and ";" or
    // "#" after a key's first character. A quoted key keeps its quotes, unlike a quoted value.
    for (const auto& n : odd)
        ini.WriteString(n[0], n[1], QStringLiteral("ok"));
    ini.UpdateFile();
    TUTF8IniFile again(path);
    for (const auto& n : odd)
        EXPECT_EQ(again.ReadString(n[0], n[1], {}), QStringLiteral("ok")) << n[1].toStdString();
}

// An object whose file exists but could not be read knows nothing of the content, so saving it
// would destroy that content. It therefore refuses changes from the start instead of failing at
// the save.
TEST(UTF8IniFile, AFileThatCannotBeReadIsNeverWrittenOver) {
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder.ini"));
    const QString fifo = dir.filePath(QStringLiteral("pipe.ini"));
    const QString zero = dir.filePath(QStringLiteral("zero.ini"));
    const QString locked = dir.filePath(QStringLiteral("locked.ini"));
    QDir().mkpath(folder);
    // Opening a pipe for reading normally waits for a writer, so code that simply opened it would
    // hang here.
    test::MakeFifo(fifo);
    // This link leads to a device that never reports an end, so reading it to the end would never
    // finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    WriteFile(locked, "[A]\nx=1\n");
    // Takes away all permissions, so opening the file fails for an ordinary user.
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    QStringList paths = {folder, fifo, zero};
    // Permissions do not stop root.
    if (::geteuid() != 0) paths.append(locked);
    for (const QString& path : paths) {
        SCOPED_TRACE(path.toStdString());
        {
            TUTF8IniFile ini(path);
            EXPECT_FALSE(ini.ReadError().isEmpty());
            // Reading still works without an exception and gives the defaults.
            EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("d")),
                      QStringLiteral("d"));
            try {
                ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2"));
                ADD_FAILURE() << "no exception";
            } catch (const EIniFileException& e) {
                EXPECT_TRUE(e.Message().contains(QStringLiteral("could not be read")))
                    << e.Message().toStdString();
            }
            // Erasing is refused as well, even though the object knows of no section A.
            EXPECT_THROW(ini.EraseSection(QStringLiteral("A")), EIniFileException);
            // With nothing pending, closing the object does not write either.
            EXPECT_FALSE(ini.Modified());
        }
    }
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The link must still be a link; a save that replaced it would have put an ordinary file in
    // its place.
    EXPECT_EQ(QFileInfo(zero).symLinkTarget(), QStringLiteral("/dev/zero"));
    // The permissions have to come back first, or the content could not be read for the
    // comparison.
    QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(test::ReadAll(locked), QByteArray("[A]\nx=1\n"));
}

TEST(UTF8IniFile, Windows1252FilesKeepTheirCharactersAndBecomeUtf8) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.ini"));
    // "Gäste" / "Preis=5€ – Müller" in Windows-1252.
    WriteFile(path, "[G\xE4ste]\r\nPreis=5\x80 \x96 M\xFCller\r\n");
    {
        // The byte E4 followed by "s" is not valid UTF-8, so the whole file is read as
        // Windows-1252, where 80 is the euro sign and 96 the en dash.
        TUTF8IniFile ini(path);
        EXPECT_EQ(ini.ReadSections(), QStringList(QStringLiteral("Gäste")));
        // Case is ignored beyond ASCII too: "gäste" finds [Gäste].
        EXPECT_EQ(ini.ReadString(QStringLiteral("gäste"), QStringLiteral("Preis"), {}),
                  QStringLiteral("5€ – Müller"));
        ini.WriteString(QStringLiteral("Gäste"), QStringLiteral("Neu"), QStringLiteral("ß"));
    }
    // Saving converts the whole file, including lines that were not changed, so it never mixes two
    // encodings.
    EXPECT_EQ(test::ReadAll(path),
              QStringLiteral("[Gäste]\r\nPreis=5€ – Müller\r\nNeu=ß\r\n").toUtf8());
    // Valid UTF-8 stays UTF-8; bytes of Windows-1252 that are valid UTF-8 by chance are rare
    // enough that UTF-8 wins.
    EXPECT_EQ(IniBytesToText("\xC3\xA4"), QStringLiteral("ä"));
    // The byte order mark is dropped although the rest is not UTF-8. 9F becomes U+0178, and 81,
    // which has no character in Windows-1252, stays U+0081. The literal is split because the "a"
    // would otherwise be read as one more hex digit of \xBF.
    EXPECT_EQ(IniBytesToText("\xEF\xBB\xBF" "a\x81\x9F"), QStringLiteral("a\u0081\u0178"));
}

TEST(UTF8IniFile, DuplicatesAndDeletionsKeepTheFirstOccurrenceRule) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dup.ini"));
    WriteFile(path, "[A]\nk=1\nK=2\n[a]\nk=3\nz=4\n");
    TUTF8IniFile ini(path);
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), {}), QStringLiteral("1"));
    // Only the first section of that name is listed, and in it only the first line of each key, so
    // neither K=2 nor the entries of the second [a] appear.
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("a")), QStringList(QStringLiteral("k=1")));
    // Removes just the first matching line, k=1. That uncovers K=2, which the next read finds.
    ini.DeleteKey(QStringLiteral("A"), QStringLiteral("k"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), {}), QStringLiteral("2"));
    // Likewise erases only the first section of the name. The later [a] takes its place, and k is
    // now 3.
    ini.EraseSection(QStringLiteral("A"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k"), {}), QStringLiteral("3"));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("new"), QStringLiteral("5"));
    // "Z" matches the existing z, so that line gets the 6 and keeps its spelling and place, while
    // "new" was added behind it.
    ini.WriteString(QStringLiteral("A"), QStringLiteral("Z"), QStringLiteral("6"));
    ini.UpdateFile();
    EXPECT_EQ(test::ReadAll(path), QByteArray("[a]\nk=3\nz=6\nnew=5\n"));
}

TEST(UTF8ConfigFile, LayersFallThroughOnMissingOrNoValue) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.ini"));
    const QString b = dir.filePath(QStringLiteral("b.ini"));
    const QString c = dir.filePath(QStringLiteral("c.ini"));
    WriteFile(a, "[S]\nk1=a1\nk2=a2\nk3=a3\n[OnlyA]\nx=1\n");
    WriteFile(b, "[S]\nk1=b1\nk2=no_value\n[OnlyB]\ny=1\n");
    WriteFile(c, "[OnlyC]\nz=1\n[s]\nK1=NO_VALUE\nk4=c4\n");
    // c.ini lies on top, b.ini below it and a.ini at the bottom. Each layer owns the one beneath
    // it through the unique_ptr.
    TUTF8ConfigFile top(c, std::make_unique<TUTF8ConfigFile>(b, std::make_unique<TUTF8IniFile>(a)));
    const QString S = QStringLiteral("S");
    // c.ini has K1=NO_VALUE, which in any case means that this layer says nothing, so the search
    // goes on to b1. For k2, b.ini itself holds no_value and a2 is found at the bottom.
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k1"), {}), QStringLiteral("b1"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k2"), {}), QStringLiteral("a2"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k3"), {}), QStringLiteral("a3"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k4"), {}), QStringLiteral("c4"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k5"), QStringLiteral("d")), QStringLiteral("d"));
    // Names are listed from the bottom layer up: S and OnlyA from a.ini, then what b.ini and c.ini
    // add. The "s" of c.ini is the same section and appears once, in the spelling of a.ini.
    EXPECT_EQ(top.ReadSections(), QStringList({QStringLiteral("S"), QStringLiteral("OnlyA"),
                                               QStringLiteral("OnlyB"), QStringLiteral("OnlyC")}));
    EXPECT_EQ(top.ReadSection(S), QStringList({QStringLiteral("k1"), QStringLiteral("k2"),
                                               QStringLiteral("k3"), QStringLiteral("k4")}));
    // The listed values are the effective ones, so the marker no_value never shows: k1 comes from
    // b.ini and k2 from a.ini.
    EXPECT_EQ(top.ReadSectionValues(S),
              QStringList({QStringLiteral("k1=b1"), QStringLiteral("k2=a2"),
                           QStringLiteral("k3=a3"), QStringLiteral("k4=c4")}));

    // Writing makes the own file win; deleting hands the key back to the layers below.
    top.WriteString(S, QStringLiteral("k3"), QStringLiteral("c3"));
    // The key now stands in the top file, which is asked before a.ini and its a3.
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k3"), {}), QStringLiteral("c3"));
    top.DeleteKey(S, QStringLiteral("k3"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k3"), {}), QStringLiteral("a3"));
    // The layers below are never written.
    EXPECT_EQ(test::ReadAll(a), QByteArray("[S]\nk1=a1\nk2=a2\nk3=a3\n[OnlyA]\nx=1\n"));
    EXPECT_EQ(test::ReadAll(b), QByteArray("[S]\nk1=b1\nk2=no_value\n[OnlyB]\ny=1\n"));
}
