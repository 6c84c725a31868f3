#include "eventdata/name_analysis.h"

#include "common/test_support.h"
#include "foundation/ini_file.h"
#include "foundation/shell_services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace qv {
namespace {

const QStringList kParticles = {QStringLiteral("van"), QStringLiteral("von"), QStringLiteral("de"),
                                QStringLiteral("la")};

// An analyser with an empty first-name list and the given particles.
std::unique_ptr<TNameAnalysis> MakeAnalysis(const QStringList& particles) {
    auto a = std::make_unique<TNameAnalysis>(QString());
    a->SetLastNameStarts(particles);
    return a;
}

using test::SourceDir;

struct SplitCase {
    const char* name;
    const char* first;
    const char* last;
};

TEST(NameAnalysisTest, SplitName) {
    const SplitCase cases[] = {
        // "|" decides before anything else; both parts trimmed.
        {" Maria Luisa | van der Berg ", "Maria Luisa", "van der Berg"},
        {"Anna|", "Anna", ""},
        {"|Dijk", "", "Dijk"},
        {"Jan van Dijk|x", "Jan van Dijk", "x"},
        // Particles.
        {"Jan van Dijk", "Jan", "van Dijk"},
        {"Jan VAN Dijk", "Jan", "VAN Dijk"},
        {"Hans Peter von Bülow", "Hans Peter", "von Bülow"},
        {"  Ludwig van der Rohe  ", "Ludwig", "van der Rohe"},
        // The first particle of the list wins, not the leftmost occurrence.
        {"Maria la Luz de Santos", "Maria la Luz", "de Santos"},
        // A particle at the start has no blank before it: the last blank decides.
        {"van Dijk", "van", "Dijk"},
        {"Van Morrison Smith", "Van Morrison", "Smith"},
        // A particle only counts as a word of its own.
        {"Jan Vanderbilt", "Jan", "Vanderbilt"},
        {"Dennis Devon", "Dennis", "Devon"},
        // Without particle: the last blank.
        {"Anna Maria Schmidt", "Anna Maria", "Schmidt"},
        {"Jan  Dijk", "Jan ", "Dijk"},
        // Nothing to split: the name unchanged as last name.
        {"  Madonna ", "", "  Madonna "},
        {"", "", ""},
        {"   ", "", "   "},
    };
    const auto a = MakeAnalysis(kParticles);
    for (const SplitCase& c : cases) {
        QString first = QStringLiteral("stale");
        QString last = QStringLiteral("stale");
        a->SplitName(QString::fromUtf8(c.name), first, last);
        EXPECT_EQ(first, QString::fromUtf8(c.first)) << c.name;
        EXPECT_EQ(last, QString::fromUtf8(c.last)) << c.name;
    }
}

TEST(NameAnalysisTest, LastNameStartSymbolPosCountsFromOneAndIgnoresLeadingParticle) {
    const auto a = MakeAnalysis(kParticles);
    EXPECT_EQ(a->LastNameStartSymbolPos(QStringLiteral("Jan van Dijk")), 4);
    EXPECT_EQ(a->LastNameStartSymbolPos(QStringLiteral("Jan Dijk")), 0);
    // A blank at the very start does not count as the blank before a particle, but a later
    // occurrence of the same particle does.
    EXPECT_EQ(a->LastNameStartSymbolPos(QStringLiteral(" van Jan van Dijk")), 9);
    // Only A to Z change case: the position stays the position in the original text.
    const auto b = MakeAnalysis({QStringLiteral("DA")});
    EXPECT_EQ(b->LastNameStartSymbolPos(QStringLiteral("İİ Leonardo da Vinci")), 12);
}

TEST(NameAnalysisTest, ParticlesAreCleanedAndReadOnceFromTheSource) {
    TNameAnalysis a{QString()};
    int reads = 0;
    a.SetLastNameStartsSource([&reads]() -> std::optional<QStringList> {
        ++reads;
        // The first split comes before the configuration is open.
        if (reads == 1) return std::nullopt;
        return QStringList{QStringLiteral(" van "), QString(), QStringLiteral("  ")};
    });
    QString first, last;
    a.SplitName(QStringLiteral("Jan van Dijk"), first, last);
    EXPECT_EQ(first, QStringLiteral("Jan van"));
    a.SplitName(QStringLiteral("Jan  van Dijk"), first, last);
    a.SplitName(QStringLiteral("Piet van Dam"), first, last);
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(a.LastNameStarts(), QStringList{QStringLiteral("van")});
    EXPECT_EQ(first, QStringLiteral("Piet"));
    EXPECT_EQ(last, QStringLiteral("van Dam"));

    // An empty particle must not turn a double blank into a split point.
    a.SplitName(QStringLiteral("Jan  Dijk Smit"), first, last);
    EXPECT_EQ(first, QStringLiteral("Jan  Dijk"));
    EXPECT_EQ(last, QStringLiteral("Smit"));

    // No particles configured: the last blank decides.
    const auto none = MakeAnalysis({});
    none->SplitName(QStringLiteral("Jan van Dijk"), first, last);
    EXPECT_EQ(first, QStringLiteral("Jan van"));
    EXPECT_EQ(last, QStringLiteral("Dijk"));
}

// Hands the name analyser a program configuration, as the shell does once it is open.
class FakeShell : public IQVShellServices {
public:
    explicit FakeShell(TCustomIniFile* config) : FConfig(config) { SetShellServices(this); }
    ~FakeShell() override { SetShellServices(nullptr); }
    TCustomIniFile* ProgramConfig() override { return FConfig; }
    QString StoredLanguage() override { return {}; }
    void StoreLanguage(const QString&) override {}
    QString GetEventFileName() override { return {}; }

private:
    TCustomIniFile* FConfig;
};

TEST(NameAnalysisTest, DefaultsComeFromTheProgramConfiguration) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString iniPath = dir.filePath(QStringLiteral("qvconfig.ini"));
    QFile f(iniPath);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[NameAnalysis]\nLastNameStarts=von,\"van der\",van\n");
    f.close();

    TNameAnalysis a{QString()};
    QString first, last;
    {
        // No configuration open yet: no particles, and the list is not fixed by that.
        a.SplitName(QStringLiteral("Anna von Bülow"), first, last);
        EXPECT_EQ(first, QStringLiteral("Anna von"));
    }
    TUTF8IniFile config(iniPath);
    FakeShell shell(&config);
    EXPECT_EQ(a.LastNameStarts(), (QStringList{QStringLiteral("von"), QStringLiteral("van der"),
                                               QStringLiteral("van")}));
    a.SplitName(QStringLiteral("Anna von Bülow"), first, last);
    EXPECT_EQ(first, QStringLiteral("Anna"));
    EXPECT_EQ(last, QStringLiteral("von Bülow"));
    a.SplitName(QStringLiteral("Ludwig Mies van der Rohe"), first, last);
    EXPECT_EQ(first, QStringLiteral("Ludwig Mies"));
    EXPECT_EQ(last, QStringLiteral("van der Rohe"));

    // Without a file name the shipped list is read from the configuration folder.
    qputenv("QUORVEL_PROGRAM_DIR", SourceDir().toUtf8());
    TNameAnalysis shippedList;
    qunsetenv("QUORVEL_PROGRAM_DIR");
    EXPECT_GT(shippedList.FirstNameCount(), 2000);
    EXPECT_EQ(shippedList.DetermineGender(QStringLiteral("Jan")), QStringLiteral("MALE"));

    // The shipped configuration names van among its particles.
    TUTF8IniFile shipped(QDir(SourceDir()).absoluteFilePath(QStringLiteral("config/qvconfig.ini")));
    EXPECT_TRUE(
        shipped.ReadString(QStringLiteral("NameAnalysis"), QStringLiteral("LastNameStarts"), {})
            .split(u',')
            .contains(QStringLiteral("van")));
}

struct GenderCase {
    const char* name;
    const char* gender;
};

TEST(NameAnalysisTest, DetermineGenderFromAListInMemory) {
    TNameAnalysis a{QString()};
    a.LoadFirstNameMapFromData(QByteArrayLiteral("\xEF\xBB\xBF; first names\n"
                                                 "[OTHER]\n"
                                                 "Otto=FEMALE\n"
                                                 "[ firstnames ]\r\n"
                                                 "Anna=FEMALE\r\n"
                                                 " Hans = MALE \n"
                                                 "hans=FEMALE\n"
                                                 "; Karl=MALE\n"
                                                 "Jean=NOTDEF\n"
                                                 "Jean-Pierre=MALE\n"
                                                 "Jürgen=MALE\n"
                                                 "=FEMALE\n"
                                                 "no separator\n"
                                                 "Kim=\n"
                                                 "[broken\n"
                                                 "Broken=MALE\n"));
    EXPECT_EQ(a.FirstNameCount(), 6);
    const GenderCase cases[] = {
        {"Anna", "FEMALE"},
        {"ANNA", "FEMALE"},
        {"anna", "FEMALE"},
        {"Hans", "MALE"}, // the first line of a name counts
        {"JÜRGEN", "MALE"},
        {"Anna Maria", "FEMALE"},
        {"  Hans Peter", "MALE"},
        // Hyphenated names: by the whole first word when listed, else by its first part.
        {"Anna-Lena", "FEMALE"},
        {"Hans-Peter Müller", "MALE"},
        {"Jean-Pierre", "MALE"},
        {"Jean-Pierre Dupont", "MALE"},
        {"Jean-Luc", "NOTDEF"},
        {"Jean", "NOTDEF"},
        // Not listed.
        {"Otto", ""},
        {"Karl", ""},
        {"Broken", ""},
        {"Kim", ""},
        {"Annabel", ""},
        {"-Anna", ""},
        {"", ""},
    };
    for (const GenderCase& c : cases)
        EXPECT_EQ(a.DetermineGender(QString::fromUtf8(c.name)), QString::fromUtf8(c.gender))
            << c.name;
}

TEST(NameAnalysisTest, MissingOrReplacedListFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TNameAnalysis missing{dir.filePath(QStringLiteral("nothing.map"))};
    EXPECT_EQ(missing.FirstNameCount(), 0);
    EXPECT_EQ(missing.DetermineGender(QStringLiteral("Anna")), QString());

    const QString path = dir.filePath(QStringLiteral("firstnames.map"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[FIRSTNAMES]\nŁukasz=MALE\n");
    f.close();
    TNameAnalysis a{path};
    EXPECT_EQ(a.DetermineGender(QStringLiteral("łukasz")), QStringLiteral("MALE"));

    // Loading a file that is gone empties the list instead of keeping the old one.
    a.LoadFirstNameMap(dir.filePath(QStringLiteral("gone.map")));
    EXPECT_EQ(a.FirstNameCount(), 0);
}

TEST(NameAnalysisTest, EveryLineEndAndOnlyRegularFiles) {
    QTemporaryDir dir;
    const struct {
        const char* eol;
    } ends[] = {{"\n"}, {"\r\n"}, {"\r"}};
    for (const auto& e : ends) {
        const QByteArray eol(e.eol);
        const QString path = dir.filePath(QStringLiteral("names.map"));
        test::WriteFile(path, "[FIRSTNAMES]" + eol + "Anna=FEMALE" + eol + "Hans=MALE" + eol +
                                  "[OTHER]" + eol + "Otto=MALE" + eol);
        TNameAnalysis a{path};
        EXPECT_EQ(a.FirstNameCount(), 2) << eol.toHex().toStdString();
        EXPECT_EQ(a.DetermineGender(QStringLiteral("Hans")), QStringLiteral("MALE"));
        EXPECT_EQ(a.DetermineGender(QStringLiteral("Otto")), QString());
    }
    // An older list in Windows-1252.
    const QString latin = dir.filePath(QStringLiteral("latin.map"));
    test::WriteFile(latin, "[FIRSTNAMES]\r\nJ\xFCrgen=MALE\r\n");
    EXPECT_EQ(TNameAnalysis{latin}.DetermineGender(QStringLiteral("Jürgen")), QStringLiteral("MALE"));

    const QString fifo = dir.filePath(QStringLiteral("pipe.map"));
    test::MakeFifo(fifo);
    for (const QString& bad : {fifo, QStringLiteral("/dev/zero"), dir.path()})
        EXPECT_EQ(TNameAnalysis{bad}.FirstNameCount(), 0) << bad.toStdString();
}

// The shipped list: well formed, no name twice, only the three gender texts, and the names the
// program relies on resolve as expected.
TEST(NameAnalysisTest, ShippedFirstNameList) {
    const QString path =
        QDir(SourceDir()).absoluteFilePath(QStringLiteral("config/firstnames.map"));
    const QByteArray data = test::ReadAll(path);
    ASSERT_FALSE(data.isEmpty()) << qPrintable(path);

    const QString text = QString::fromUtf8(data);
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    int entries = 0;
    bool inSection = false;
    QSet<QString> seen;
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u';')) continue;
        if (line.startsWith(u'[')) {
            EXPECT_EQ(line, QStringLiteral("[FIRSTNAMES]"));
            inSection = true;
            continue;
        }
        ASSERT_TRUE(inSection) << qPrintable(line);
        const QStringList parts = line.split(u'=');
        ASSERT_EQ(parts.size(), 2) << qPrintable(line);
        EXPECT_EQ(parts[0], parts[0].trimmed()) << qPrintable(line);
        EXPECT_FALSE(parts[0].contains(u' ')) << qPrintable(line);
        EXPECT_TRUE(parts[1] == u"MALE" || parts[1] == u"FEMALE" || parts[1] == u"NOTDEF")
            << qPrintable(line);
        EXPECT_FALSE(seen.contains(parts[0].toCaseFolded())) << qPrintable(line);
        seen.insert(parts[0].toCaseFolded());
        ++entries;
    }
    EXPECT_GT(entries, 2000);

    TNameAnalysis a{path};
    EXPECT_EQ(a.FirstNameCount(), entries);
    const GenderCase cases[] = {
        {"John", "MALE"},        {"Mary", "FEMALE"},
        {"Jürgen", "MALE"},      {"Juergen", "MALE"},
        {"Ursula", "FEMALE"},    {"François", "MALE"},
        {"Francois", "MALE"},    {"Brigitte", "FEMALE"},
        {"Maarten", "MALE"},     {"Giuseppe", "MALE"},
        {"Giulia", "FEMALE"},    {"Carmen", "FEMALE"},
        {"Søren", "MALE"},       {"Ingrid", "FEMALE"},
        {"Łukasz", "MALE"},      {"Małgorzata", "FEMALE"},
        {"Mehmet", "MALE"},      {"Özlem", "FEMALE"},
        {"Kim", "NOTDEF"},       {"Andrea", "NOTDEF"},
        {"Anna-Lena", "FEMALE"}, {"Hans-Peter Meier", "MALE"},
        {"Jean-Pierre", "MALE"}, {"Marie-Claire", "FEMALE"},
        {"Xyzzy", ""},
    };
    for (const GenderCase& c : cases)
        EXPECT_EQ(a.DetermineGender(QString::fromUtf8(c.name)), QString::fromUtf8(c.gender))
            << c.name;
}

} // namespace
} // namespace qv
