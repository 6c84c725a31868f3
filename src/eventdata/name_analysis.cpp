#include "eventdata/name_analysis.h"

#include "foundation/checked_file.h"
#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"

#include <QStringView>

#include <utility>

namespace qv {

namespace {

const QString kFirstNameSection = QStringLiteral("FIRSTNAMES");

// Lower case of the letters A to Z only, so that every position in the result is the same
// position in the original text.
QString AsciiLower(const QString& text) {
    QString result = text;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= u'A' && u <= u'Z') c = QChar(char16_t(u + (u'a' - u'A')));
    }
    return result;
}

// The key under which a first name is kept and looked up.
QString NameKey(QStringView name) {
    return name.toString().toCaseFolded();
}

} // namespace

TNameAnalysis::TNameAnalysis() : TNameAnalysis(DefaultFirstNameMapFile()) {}

TNameAnalysis::TNameAnalysis(const QString& firstNameMapFile)
    : FLastNameStartsSource(&TNameAnalysis::ConfiguredLastNameStarts) {
    LoadFirstNameMap(firstNameMapFile);
}

void TNameAnalysis::SplitName(const QString& name, QString& firstname, QString& lastname) {
    firstname.clear();
    lastname = name;

    const QString trimmed = name.trimmed();
    const qsizetype bar = trimmed.indexOf(u'|');
    if (bar >= 0) {
        firstname = trimmed.left(bar).trimmed();
        lastname = trimmed.mid(bar + 1).trimmed();
        return;
    }

    // Positions below count from 1, as LastNameStartSymbolPos gives them.
    qsizetype pos = LastNameStartSymbolPos(trimmed);
    if (pos == 0) pos = trimmed.lastIndexOf(u' ') + 1;
    if (pos <= 1) return;

    firstname = trimmed.left(pos - 1);
    lastname = trimmed.mid(pos);
}

QString TNameAnalysis::DetermineGender(const QString& name) const {
    if (FFirstNameMap.isEmpty()) return {};

    // The first word; a hyphenated one ("Anna-Lena", "Jean-Pierre") is looked up whole first,
    // so that the list can name compounds whose first part alone says something else, and
    // then by its part before the hyphen.
    const QStringView text = QStringView(name).trimmed();
    const qsizetype blank = text.indexOf(u' ');
    const QStringView word = blank < 0 ? text : text.left(blank);

    auto it = FFirstNameMap.constFind(NameKey(word));
    if (it != FFirstNameMap.cend()) return it.value();

    const qsizetype hyphen = word.indexOf(u'-');
    if (hyphen > 0) {
        it = FFirstNameMap.constFind(NameKey(word.left(hyphen)));
        if (it != FFirstNameMap.cend()) return it.value();
    }
    return {};
}

int TNameAnalysis::LastNameStartSymbolPos(const QString& name) {
    const QStringList& patterns = Patterns();
    if (patterns.isEmpty()) return 0;

    const QString lower = AsciiLower(name);
    for (const QString& pattern : patterns) {
        // Searching from the second character finds only particles with a blank before them
        // that is not the name's first character.
        const qsizetype found = lower.indexOf(pattern, 1);
        if (found >= 1) return static_cast<int>(found + 1);
    }
    return 0;
}

void TNameAnalysis::SetLastNameStarts(const QStringList& particles) {
    FLastNameStarts.emplace();
    FPatterns.clear();
    for (const QString& particle : particles) {
        const QString p = particle.trimmed();
        if (p.isEmpty()) continue;
        FLastNameStarts->append(p);
        FPatterns.append(QLatin1Char(' ') + AsciiLower(p) + QLatin1Char(' '));
    }
}

void TNameAnalysis::SetLastNameStartsSource(TLastNameStartsSource source) {
    FLastNameStartsSource = std::move(source);
    FLastNameStarts.reset();
    FPatterns.clear();
}

QStringList TNameAnalysis::LastNameStarts() {
    Patterns();
    return FLastNameStarts.value_or(QStringList());
}

const QStringList& TNameAnalysis::Patterns() {
    if (!FLastNameStarts) {
        // A source without an answer yet (no configuration opened) is asked again next time.
        std::optional<QStringList> particles;
        if (FLastNameStartsSource) particles = FLastNameStartsSource();
        if (particles) SetLastNameStarts(*particles);
    }
    return FPatterns;
}

void TNameAnalysis::LoadFirstNameMap(const QString& fileName) {
    QByteArray data;
    QString error;
    if (ReadRegularFile(fileName, MaxIniFileSize, data, error) != TFileReadResult::Read) {
        FFirstNameMap.clear();
        return;
    }
    LoadFirstNameMapFromData(data);
}

void TNameAnalysis::LoadFirstNameMapFromData(const QByteArray& utf8) {
    FFirstNameMap.clear();

    // Read as every ini text: a byte-order mark skipped, CR, LF and CR LF ending a line.
    const QStringList lines = SplitIniText(utf8);
    FFirstNameMap.reserve(lines.size());

    bool inSection = false;
    for (const QString& text : lines) {
        const QStringView line = QStringView(text).trimmed();
        if (line.isEmpty() || line.front() == u';') continue;
        if (line.front() == u'[') {
            if (line.back() != u']') {
                inSection = false;
                continue;
            }
            const QStringView section = line.mid(1, line.size() - 2).trimmed();
            inSection = section.compare(kFirstNameSection, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection) continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QStringView key = line.left(eq).trimmed();
        if (key.isEmpty()) continue;
        // As in any ini file, the first line of a name is the one that counts.
        QString k = NameKey(key);
        if (!FFirstNameMap.contains(k))
            FFirstNameMap.insert(std::move(k), line.mid(eq + 1).trimmed().toString());
    }
}

QString TNameAnalysis::DefaultFirstNameMapFile() {
    return GetConfigFilePath(QStringLiteral("firstnames.map"));
}

std::optional<QStringList> TNameAnalysis::ConfiguredLastNameStarts() {
    TCustomIniFile* config = ShellServices().ProgramConfig();
    if (!config) return std::nullopt;
    return CommaTextToList(
        config->ReadString(QStringLiteral("NameAnalysis"), QStringLiteral("LastNameStarts"), {}));
}

TNameAnalysis& NameAnalysis() {
    static TNameAnalysis instance;
    return instance;
}

} // namespace qv
