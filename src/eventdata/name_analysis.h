#pragma once

// Splitting of a guest's full name into first name and last name, and the gender guess from
// a first name.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace qv {

// Splits names like "Jan van Dijk" or "Maria|Lopez Garcia" into first and last name and looks
// first names up in the first-name list ("firstnames.map": an ini text in UTF-8 whose section
// "FIRSTNAMES" holds lines of a first name, "=" and its gender text).
//
// The surname particles ("van", "von", "de" ...) come from the program configuration. The
// configuration is opened after the program's single instance is made, so they are read on the
// first split and kept from then on. Tests and other callers can give both the particles and
// the first-name list explicitly.
class TNameAnalysis {
public:
    // Gives the surname particles in the order in which they are tried, or nothing when they
    // cannot be read yet; then it is asked again on the next use.
    using TLastNameStartsSource = std::function<std::optional<QStringList>()>;

    // Loads the shipped first-name list from the program's configuration folder and reads the
    // particles from the program configuration on first use.
    TNameAnalysis();
    // Loads the first-name list from `firstNameMapFile`; a missing or unreadable file gives an
    // empty list. The particles come from the program configuration on first use unless set.
    explicit TNameAnalysis(const QString& firstNameMapFile);

    TNameAnalysis(const TNameAnalysis&) = delete;
    TNameAnalysis& operator=(const TNameAnalysis&) = delete;

    // Splits `name` into `firstname` and `lastname`. A "|" separates the two parts before
    // anything else; otherwise the last name starts at the first configured particle that
    // occurs, else after the last blank. A name that cannot be split gives an empty first name
    // and the name, unchanged, as last name.
    void SplitName(const QString& name, QString& firstname, QString& lastname);

    // The gender text of the first word of `name` in the first-name list (names compared
    // without regard to case), or empty text when the name is not listed. A hyphenated first
    // name ("Anna-Lena") that is not listed itself is looked up by its part before the hyphen.
    QString DetermineGender(const QString& name) const;

    // Position (counted from 1) of the blank before the first configured particle, tried in
    // list order, that stands as a word of its own inside `name`, letter case of A to Z
    // ignored; 0 when none is found. A particle at the very start of the name has no blank
    // before it and is not found.
    int LastNameStartSymbolPos(const QString& name);

    // Sets the surname particles in the order in which they are tried; replaces any list read
    // before. Blanks around a particle are dropped and empty particles ignored.
    void SetLastNameStarts(const QStringList& particles);
    // Sets where the particles are read from on first use, and forgets any list read before.
    void SetLastNameStartsSource(TLastNameStartsSource source);
    // The particles in use (read from the source when not read yet).
    QStringList LastNameStarts();

    // Replaces the first-name list by the contents of `fileName` (missing file, one that is
    // not a regular file or larger than MaxIniFileSize: empty list).
    void LoadFirstNameMap(const QString& fileName);
    // Replaces the first-name list by the ini text `utf8`.
    void LoadFirstNameMapFromData(const QByteArray& utf8);
    // Number of first names in the list.
    int FirstNameCount() const { return static_cast<int>(FFirstNameMap.size()); }

    // Full name of the shipped first-name list: "firstnames.map" in the configuration folder.
    static QString DefaultFirstNameMapFile();
    // The particles of the program configuration: section "NameAnalysis", key
    // "LastNameStarts", a comma text; nothing while no configuration is open.
    static std::optional<QStringList> ConfiguredLastNameStarts();

private:
    // The particles (unset until first read), and each turned into the searched text: blank,
    // particle in lower case, blank.
    const QStringList& Patterns();

    std::optional<QStringList> FLastNameStarts;
    QStringList FPatterns;
    TLastNameStartsSource FLastNameStartsSource;
    // Case-folded first name -> gender text.
    QHash<QString, QString> FFirstNameMap;
};

// The program's single name analyser, made on first use.
TNameAnalysis& NameAnalysis();

} // namespace qv
