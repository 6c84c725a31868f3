#include <gtest/gtest.h>

#include "common/test_support.h"
#include "foundation/ini_file.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <ostream>

using namespace qv;

namespace {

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
    bool WriteContent(QSaveFile& file, const QByteArray& content) override {
        file.write(content.left(content.size() / 2));
        return false;
    }
};

} // namespace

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
        TUTF8IniFile ini(path);
        EXPECT_EQ(ini.ReadString(QStringLiteral("window"), QStringLiteral("WIDTH"), {}),
                  QStringLiteral("800"));
        ini.WriteString(QStringLiteral("WINDOW"), QStringLiteral("width"), QStringLiteral("1024"));
        ini.WriteString(QStringLiteral("Window"), QStringLiteral("Left"), QStringLiteral("10"));
        ini.WriteString(QStringLiteral("New"), QStringLiteral("Key"), QStringLiteral("x"));
        EXPECT_EQ(ini.ReadSections(),
                  QStringList(
                      {QStringLiteral("Window"), QStringLiteral("Paths"), QStringLiteral("New")}));
        EXPECT_EQ(ini.ReadSection(QStringLiteral("window")),
                  QStringList(
                      {QStringLiteral("Width"), QStringLiteral("Height"), QStringLiteral("Left")}));
    }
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
    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("X"));
    ini.EraseSection(QStringLiteral("b"));
    EXPECT_EQ(test::ReadAll(path), QByteArray("[A]\ny=2\n"));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("A")), QStringList(QStringLiteral("y=2")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("B")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("a"), QStringLiteral("Y")));
}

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
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains(name.toUtf8()));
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
    EXPECT_EQ(ini.ReadSections(), QStringList(QStringLiteral("S")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("key"), {}),
              QStringLiteral("spaced value"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Q"), {}),
              QStringLiteral("quoted "));
    EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("Dup"), {}),
              QStringLiteral("first"));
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
    struct {
        const char* key;
        int expected;
    } ints[] = {{"hex", 31}, {"HEX2", 31}, {"neg", -12}, {"bad", 99}, {"short", 99}, {"none", 99}};
    for (const auto& c : ints)
        EXPECT_EQ(ini.ReadInteger(T, QString::fromLatin1(c.key), 99), c.expected) << c.key;
    EXPECT_TRUE(ini.ReadBool(T, QStringLiteral("bTrue"), true));
    EXPECT_FALSE(ini.ReadBool(T, QStringLiteral("bTrue"), false));
    EXPECT_TRUE(ini.ReadBool(T, QStringLiteral("b1"), false));
    EXPECT_FALSE(ini.ReadBool(T, QStringLiteral("b0"), true));
    EXPECT_TRUE(ini.ReadBool(T, QStringLiteral("b7"), false));
    EXPECT_DOUBLE_EQ(ini.ReadFloat(T, QStringLiteral("f1"), 0), 1.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(T, QStringLiteral("f2"), 0), 2.25);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(T, QStringLiteral("fbad"), 9), 9);

    ini.WriteBool(T, QStringLiteral("w"), true);
    ini.WriteInteger(T, QStringLiteral("i"), -5);
    ini.WriteFloat(T, QStringLiteral("f"), 0.1);
    ini.WriteDate(T, QStringLiteral("d"), QDate(2024, 5, 17));
    EXPECT_EQ(ini.ReadString(T, QStringLiteral("w"), {}), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadInteger(T, QStringLiteral("i"), 0), -5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(T, QStringLiteral("f"), 0), 0.1);
    EXPECT_EQ(ini.ReadDate(T, QStringLiteral("d"), {}), QDate(2024, 5, 17));
}

TEST(UTF8IniFile, FailedSaveKeepsOldFileWholeAndRaises) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("keep.ini"));
    const QByteArray original = "[A]\nx=1\n; note\n";
    WriteFile(path, original);
    {
        TBrokenSaveIniFile ini(path);
        EXPECT_THROW(ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("2")),
                     EIniFileException);
        EXPECT_THROW(ini.EraseSection(QStringLiteral("A")), EIniFileException);
        EXPECT_NO_THROW(ini.DeleteKey(QStringLiteral("A"), QStringLiteral("x")));
        EXPECT_EQ(test::ReadAll(path), original);
        // Memory agrees with the file after the failed writes.
        EXPECT_EQ(ini.ReadSections(), QStringList(QStringLiteral("A")));
    }
    EXPECT_EQ(test::ReadAll(path), original);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("keep.ini")));

    // A folder that cannot exist (its parent is a file): the message names the file.
    const QString bad = path + QStringLiteral("/inner.ini");
    TUTF8IniFile ini(bad);
    try {
        ini.WriteString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("1"));
        FAIL() << "no exception";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("In %1 kann nicht geschrieben werden").arg(bad));
    }
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("x"), QStringLiteral("d")),
              QStringLiteral("d"));
}

TEST(UTF8ConfigFile, LayersFallThroughOnMissingOrNoValue) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.ini"));
    const QString b = dir.filePath(QStringLiteral("b.ini"));
    const QString c = dir.filePath(QStringLiteral("c.ini"));
    WriteFile(a, "[S]\nk1=a1\nk2=a2\nk3=a3\n[OnlyA]\nx=1\n");
    WriteFile(b, "[S]\nk1=b1\nk2=no_value\n[OnlyB]\ny=1\n");
    WriteFile(c, "[OnlyC]\nz=1\n[s]\nK1=NO_VALUE\nk4=c4\n");
    TUTF8ConfigFile top(c, std::make_unique<TUTF8ConfigFile>(b, std::make_unique<TUTF8IniFile>(a)));
    const QString S = QStringLiteral("S");
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k1"), {}), QStringLiteral("b1"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k2"), {}), QStringLiteral("a2"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k3"), {}), QStringLiteral("a3"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k4"), {}), QStringLiteral("c4"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k5"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(top.ReadSections(), QStringList({QStringLiteral("S"), QStringLiteral("OnlyA"),
                                               QStringLiteral("OnlyB"), QStringLiteral("OnlyC")}));
    EXPECT_EQ(top.ReadSection(S), QStringList({QStringLiteral("k1"), QStringLiteral("k2"),
                                               QStringLiteral("k3"), QStringLiteral("k4")}));
    EXPECT_EQ(top.ReadSectionValues(S),
              QStringList({QStringLiteral("k1=b1"), QStringLiteral("k2=a2"),
                           QStringLiteral("k3=a3"), QStringLiteral("k4=c4")}));

    // Writing makes the own file win; deleting hands the key back to the layers below.
    top.WriteString(S, QStringLiteral("k3"), QStringLiteral("c3"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k3"), {}), QStringLiteral("c3"));
    top.DeleteKey(S, QStringLiteral("k3"));
    EXPECT_EQ(top.ReadString(S, QStringLiteral("k3"), {}), QStringLiteral("a3"));
    // The layers below are never written.
    EXPECT_EQ(test::ReadAll(a), QByteArray("[S]\nk1=a1\nk2=a2\nk3=a3\n[OnlyA]\nx=1\n"));
    EXPECT_EQ(test::ReadAll(b), QByteArray("[S]\nk1=b1\nk2=no_value\n[OnlyB]\ny=1\n"));
}
