/*
 * Checks how file names are turned into full paths for images, forms, configuration, user data and
 * documents, and how temporary files come and go. The fixture redirects the three root folders
 * through environment variables and resets the partner folder, which is global state. The lookup
 * tests begin with no matching file, then create candidates one by one and repeat the same request
 * to see which one wins. Further tests cover the partner id read from an ini file and the
 * replaceable folder picker.
 */
#include "common/test_support.h"
#include <gtest/gtest.h>

#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"
#include "foundation/temp_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <ostream>

using namespace qv;

namespace {

// Creates an empty file and the folders above it, since the lookups depend on existence and not on
// content. A failed ASSERT here leaves this helper, not the calling test.
void Touch(const QString& path) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

// Program, user and documents folders in temporary folders, never the real home.
class PathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FProgram.isValid() && FUser.isValid() && FDocs.isValid());
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(FProgram.path()));
        // A folder below the temporary one, so that it does not exist yet; the test for folders
        // created on demand relies on that.
        qputenv("QUORVEL_USER_DIR", QFile::encodeName(FUser.path() + "/Quorvel"));
        qputenv("QUORVEL_DOCUMENTS_DIR", QFile::encodeName(FDocs.path()));
        // The partner folder outlives a single test, so it is cleared both here and in TearDown.
        SetPartnerFolder(QString());
    }
    void TearDown() override {
        qunsetenv("QUORVEL_PROGRAM_DIR");
        qunsetenv("QUORVEL_USER_DIR");
        qunsetenv("QUORVEL_DOCUMENTS_DIR");
        SetPartnerFolder(QString());
    }
    QString P(const QString& rel) const { return FProgram.path() + u'/' + rel; }

    QTemporaryDir FProgram, FUser, FDocs;
};

TEST(Paths, IsAbsolutePath) {
    // A colon in second place counts as a drive only if something follows it: "x:y" is absolute,
    // "C:" is not. Windows forms are recognised whatever platform the test runs on.
    struct {
        const char* path;
        bool absolute;
    } cases[] = {{"C:\\x", true},   {"x:y", true}, {"\\\\srv\\share", true},
                 {"/home/x", true}, {"C:", false}, {"x\\y", false},
                 {"", false},       {"ab", false}, {"images/a.png", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsAbsolutePath(QString::fromLatin1(c.path)), c.absolute) << c.path;
}

TEST(Paths, JoinPathInsertsOneSeparatorAndAcceptsBackslashes) {
    EXPECT_EQ(JoinPath(QStringLiteral("/a/"), QStringLiteral("b")), QStringLiteral("/a/b"));
    EXPECT_EQ(JoinPath(QStringLiteral("/a"), QStringLiteral("b\\c.png")),
              QStringLiteral("/a/b/c.png"));
    // A leading slash in the second part does not make it replace the first; the two slashes merge
    // into one.
    EXPECT_EQ(JoinPath(QStringLiteral("/a"), QStringLiteral("/b")), QStringLiteral("/a/b"));
}

TEST_F(PathsTest, ImageLookupTriesPartnerThenProThenPlain) {
    const QString name = QStringLiteral("chair.png");
    const QString sub = QStringLiteral("objects");
    // Nothing exists: the plain path, whether or not it exists.
    SetPartnerFolder(QStringLiteral("acme"));
    EXPECT_EQ(GetImagePath(name, sub), P("images/objects/chair.png"));
    // The candidates are created from lowest to highest priority, so each new file must change the
    // answer. Created the other way round, the partner file would hide the "pro" step.
    Touch(P("images/objects/pro/chair.png"));
    EXPECT_EQ(GetImagePath(name, sub), P("images/objects/pro/chair.png"));
    Touch(P("images/objects/acme/chair.png"));
    EXPECT_EQ(GetImagePath(name, sub), P("images/objects/acme/chair.png"));
    // The sub-folder may come with the name, in either separator.
    EXPECT_EQ(GetImagePath(QStringLiteral("objects\\chair.png")),
              P("images/objects/acme/chair.png"));
    // Without a partner the partner folder is never tried, but "pro" still is.
    SetPartnerFolder(QString());
    // The partner's file still exists here, so it is the cleared setting that changes the result.
    EXPECT_EQ(GetImagePath(name, sub), P("images/objects/pro/chair.png"));
    // No sub-folder: the images folder itself.
    EXPECT_EQ(GetImagePath(QStringLiteral("logo.png")), P("images/logo.png"));
    // Absolute names are returned unchanged.
    EXPECT_EQ(GetImagePath(QStringLiteral("C:\\pics\\a.png"), sub),
              QStringLiteral("C:\\pics\\a.png"));
    // The sub-folder argument has no effect on an absolute name either.
    EXPECT_EQ(GetImagePath(QStringLiteral("/srv/a.png"), sub), QStringLiteral("/srv/a.png"));
}

TEST_F(PathsTest, FormLookupTriesPartnerThenProThenPlain) {
    const QString name = QStringLiteral("guest.xml");
    SetPartnerFolder(QStringLiteral("acme"));
    EXPECT_EQ(GetFormFilePath(name), P("config/forms/guest.xml"));
    // Same order as for images: the "pro" file has to be seen winning before the partner's file
    // takes over.
    Touch(P("config/forms/pro/guest.xml"));
    EXPECT_EQ(GetFormFilePath(name), P("config/forms/pro/guest.xml"));
    Touch(P("config/forms/acme/guest.xml"));
    EXPECT_EQ(GetFormFilePath(name), P("config/forms/acme/guest.xml"));
}

TEST_F(PathsTest, ConfigFilePartnerVariantWinsWhenItExists) {
    Touch(P("config/defaulting.xml"));
    const QString acme = QStringLiteral("acme");
    EXPECT_EQ(GetConfigFilePath(QStringLiteral("defaulting.xml"), acme),
              P("config/defaulting.xml"));
    // The partner id goes between base name and extension: "defaulting.xml" with "acme" becomes
    // "defaulting_acme.xml".
    Touch(P("config/defaulting_acme.xml"));
    EXPECT_EQ(GetConfigFilePath(QStringLiteral("defaulting.xml"), acme),
              P("config/defaulting_acme.xml"));
    // The variant exists by now, but without a partner argument it is not considered.
    EXPECT_EQ(GetConfigFilePath(QStringLiteral("defaulting.xml")), P("config/defaulting.xml"));
}

TEST_F(PathsTest, MissingExactNameIsFoundInAnyLetterCase) {
    // Folder and file both differ in case from the request below. The result carries the spelling
    // found on disk, so it can be opened on a case-sensitive file system.
    Touch(P("images/Tables/Round_Seg.PNG"));
    EXPECT_EQ(GetImagePath(QStringLiteral("round_seg.png"), QStringLiteral("tables")),
              P("images/Tables/Round_Seg.PNG"));
    Touch(P("tables/Banquet.xml"));
    EXPECT_EQ(GetTablesPath(QStringLiteral("banquet.XML")), P("tables/Banquet.xml"));
    EXPECT_TRUE(FileExistsAnyCase(P("TABLES/banquet.xml")));
    EXPECT_FALSE(FileExistsAnyCase(P("tables/other.xml")));
    // Nothing matching: the path as asked for.
    EXPECT_EQ(GetRoomsPath(QStringLiteral("Hall.qvr")), P("rooms/Hall.qvr"));
}

TEST_F(PathsTest, ExtractRelativeImagePath) {
    // Upper-cases the whole path and then restores the program folder's own spelling, which leaves
    // just the part below that folder in the wrong case.
    QString path = P("images/clipart/Flowers/rose.png")
                       .toUpper()
                       .replace(FProgram.path().toUpper(), FProgram.path());
    // The path is changed in place: everything up to and including the clipart folder is cut off,
    // and the rest keeps its case.
    ASSERT_TRUE(ExtractRelativeImagePath(path, QStringLiteral("clipart")));
    EXPECT_EQ(path, QStringLiteral("FLOWERS/ROSE.PNG"));
    QString elsewhere = QStringLiteral("/srv/pictures/rose.png");
    // On failure the caller's string must stay as it was, so the original path can still be used.
    EXPECT_FALSE(ExtractRelativeImagePath(elsewhere, QStringLiteral("clipart")));
    EXPECT_EQ(elsewhere, QStringLiteral("/srv/pictures/rose.png"));
    EXPECT_TRUE(IsObjectImagePath(P("images/objects/chair.png")));
    EXPECT_FALSE(IsObjectImagePath(P("images/tables/chair.png")));
    EXPECT_TRUE(IsTableImagePath(P("images/tables/chair.png")));
    // A relative path does not count, even with the right folder names; it has to lie below the
    // program folder.
    EXPECT_FALSE(IsTableImagePath(QStringLiteral("images/tables/chair.png")));
}

TEST_F(PathsTest, UserFoldersAreCreatedOnDemand) {
    const QString user = FUser.path() + "/Quorvel";
    EXPECT_FALSE(QFileInfo::exists(user));
    // Asking for the path is enough to create the folder, so callers can open the file straight
    // away.
    EXPECT_EQ(GetUserLogPath(QStringLiteral("a.log")), user + "/logs/a.log");
    EXPECT_TRUE(QFileInfo(user + "/logs").isDir());
    EXPECT_EQ(GetUserCardPath(QStringLiteral("c.xml")), user + "/config/cards/c.xml");
    EXPECT_TRUE(QFileInfo(user + "/config/cards").isDir());
    EXPECT_EQ(GetTempImagePath(QStringLiteral("x.png")), user + "/temp/images/x.png");
    // The temporary image path differs from the two above: it is only composed, and its folder is
    // not created.
    EXPECT_FALSE(QFileInfo::exists(user + "/temp"));
    EXPECT_EQ(GetAppDataFolder(), user);
}

TEST_F(PathsTest, DocumentsDataFolder) {
    // An empty argument means no folder was chosen, so the default below the documents folder is
    // used and created.
    const QString folder = GetDocumentsDataFolder(QString());
    EXPECT_EQ(folder, FDocs.path() + "/Quorvel Data");
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // A folder that was given comes back unchanged, and nothing is created for it.
    EXPECT_EQ(GetDocumentsDataFolder(QStringLiteral("D:\\Events")), QStringLiteral("D:\\Events"));
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("D:\\Events")));
}

TEST_F(PathsTest, PartnerIdComesFromConfiguration) {
    const QString ini = FProgram.path() + "/qvconfig.ini";
    TUTF8IniFile config(ini);
    // The key is missing here, which gives "pro", as does having no configuration at all.
    EXPECT_EQ(ReadPartnerId(&config), QStringLiteral("pro"));
    EXPECT_EQ(ReadPartnerId(nullptr), QStringLiteral("pro"));
    // An empty value is not the same as a missing one: it is returned as it is and does not fall
    // back to "pro".
    config.WriteString(QStringLiteral("Product Customization"), QStringLiteral("PartnerId"),
                       QString());
    EXPECT_EQ(ReadPartnerId(&config), QString());
    config.WriteString(QStringLiteral("Product Customization"), QStringLiteral("PartnerId"),
                       QStringLiteral("acme"));
    EXPECT_EQ(ReadPartnerId(&config), QStringLiteral("acme"));
}

TEST(Paths, FolderPickerIsTheShells) {
    // With no picker installed the answer is an empty string.
    EXPECT_EQ(BrowseForFolder(QStringLiteral("t"), QString(), true), QString());
    struct TFakePicker : IQVFolderPicker {
        // Builds its answer from both texts, so "/s/t" proves that start and title reach the
        // picker in the right places.
        QString BrowseForFolder(const QString& title, const QString& start, bool) override {
            return start + u'/' + title;
        }
    } picker;
    SetFolderPicker(&picker);
    EXPECT_EQ(BrowseForFolder(QStringLiteral("t"), QStringLiteral("/s"), false),
              QStringLiteral("/s/t"));
    // The picker is a local object, so the global pointer to it is cleared before the test ends.
    SetFolderPicker(nullptr);
}

TEST(TempFile, UniqueNamesEachDeletingOnlyItsOwnFile) {
    QString first;
    {
        TTempFile a(QStringLiteral("abc"), QStringLiteral("ttf"));
        // Extension with and without the dot must give the same ending. This one is on the heap so
        // that it can be destroyed while the first still lives.
        auto b = std::make_unique<TTempFile>(QStringLiteral("abc"), QStringLiteral(".ttf"));
        first = a.TempFileName();
        const QString second = b->TempFileName();
        EXPECT_NE(first, second);
        EXPECT_EQ(a.TempFileName(), first);
        EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("abc")));
        EXPECT_TRUE(first.endsWith(QStringLiteral(".ttf")));
        // QDir::path() drops a trailing separator, which makes the two sides comparable.
        EXPECT_EQ(QFileInfo(first).path(), QDir(TTempFile::TempDir()).path());
        EXPECT_TRUE(QFile::exists(first));
        // Destroying the object deletes its file. The other file, made with the same prefix, must
        // remain.
        b.reset();
        EXPECT_FALSE(QFile::exists(second));
        EXPECT_TRUE(QFile::exists(first));
    }
    EXPECT_FALSE(QFile::exists(first));
    // Without arguments the extension is ".tmp", and a name can still be had after DelTempFile.
    TTempFile plain;
    EXPECT_TRUE(plain.TempFileName().endsWith(QStringLiteral(".tmp")));
    plain.DelTempFile();
    EXPECT_TRUE(plain.TempFileName().endsWith(QStringLiteral(".tmp")));
}

} // namespace
