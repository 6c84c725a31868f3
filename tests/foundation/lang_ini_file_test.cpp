/*
 * Checks how language files are read one by one and then merged into a store that answers lookups
 * by section and key. A reader parses one file; the store adds files in order, and a later one
 * overrides single keys of the earlier ones.
 */
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/lang_ini_file.h"

#include <QTemporaryDir>

using namespace qv;

TEST(LangIniFile, LayersMergeKeyByKeyWithTheFirstLineOfAFileCounting) {
    QTemporaryDir dir;
    const QString main = dir.filePath(QStringLiteral("main.ini"));
    const QString user = dir.filePath(QStringLiteral("user.ini"));
    // CR-only line ends, a section written twice, a key written twice, names in two cases: a
    // name in another case is the same name, and the spelling first read is the one listed.
    test::WriteFile(main, "[B]\rb=1\rB=2\rb=3\r[A]\rx=main\r[b]\rc=4\r");
    // This file has a byte order mark and other line ends. Its X must override the x of the main
    // file, while y and the section C are new.
    test::WriteFile(user, "\xEF\xBB\xBF[a]\r\nX=user\r\ny=new\r\n[C]\nz=\n");
    TQVLangInifile store;
    store.AddInifile(main, TQVLangType::qvlMain);
    // [B] and [b] are one section, so the three headers give two.
    EXPECT_EQ(store.Reader(TQVLangType::qvlMain)->Sections().size(), 2u);
    store.AddInifile(user, TQVLangType::qvlUser);

    // The sections come out in alphabetical order, although the main file begins with B.
    EXPECT_EQ(store.SectionKeys(), QStringList({"A", "B", "C"}));
    // Within one file the first line counts, so b is 1, not 2 or 3, and [b] only adds c.
    EXPECT_EQ(store.Section(QStringLiteral("B"))->EntryKeys(), QStringList({"b", "c"}));
    EXPECT_EQ(store.Section(QStringLiteral("A"))->EntryKeys(), QStringList({"x", "y"}));
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"B", "b", "1"},   {"B", "B", "1"},  {"b", "C", "4"},    {"A", "x", "user"},
        {"A", "y", "new"}, {"C", "z", ""},   {"a", "X", "user"}, {"c", "Z", ""},
        {"A", "z", "dflt"}, {"D", "x", "dflt"},
    };
    // The default is for missing names only: z in C is present but empty, and gives the empty
    // text.
    for (const auto& c : cases)
        EXPECT_EQ(store.GetString(QString::fromLatin1(c.section), QString::fromLatin1(c.key),
                                  QStringLiteral("dflt")),
                  QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;
    const TQVLangSectionEntry* x = store.Section(QStringLiteral("a"))->Entry(QStringLiteral("X"));
    ASSERT_NE(x, nullptr);
    // The entry tells which layer its value came from, but keeps the key's spelling from the main
    // file.
    EXPECT_EQ(x->Typ(), TQVLangType::qvlUser);
    EXPECT_EQ(x->Key(), QStringLiteral("x"));
}

TEST(LangIniFile, FilesThatCannotBeReadAreEmpty) {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("pipe.ini"));
    test::MakeFifo(fifo);
    // The pipe could block and the device never ends, so returning at all is part of the test.
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir.path(),
                                dir.filePath(QStringLiteral("none.ini"))}) {
        TQVLangFileReader reader(path);
        EXPECT_TRUE(reader.Sections().empty()) << path.toStdString();
    }
    // A file that exists but cannot be read reports an error, while a missing one is simply empty.
    EXPECT_FALSE(TQVLangFileReader(fifo).ReadError().isEmpty());
    EXPECT_TRUE(TQVLangFileReader(dir.filePath(QStringLiteral("none.ini"))).ReadError().isEmpty());
}
