/*
 * Judges the lines of a text list to be imported and maps its headings to known fields. The
 * separator comes first, since the heading row test cuts the lines by it; a null separator means
 * that none was found, and that test then uses a comma. The matcher fills one lookup table when it
 * is constructed, from field names, captions and ini files, and afterwards only reads it. Lookup
 * and comparison of headings share one normalized key, so both ignore the same differences.
 */
#include "exchange/import_columns.h"

#include "foundation/delimited.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"

#include <QFileInfo>

#include <algorithm>

namespace qv {

namespace {

// The separator and the heading row are judged on the first lines only.
constexpr qsizetype kImportSampleLines = 50;

QStringList ImportSampleFields(const QString& line, QChar sep) {
    QStringList fields;
    SplitQuoted(line, fields, u'"', sep);
    return fields;
}

// Outer spaces and letter case are dropped, so " E-Mail " and "e-mail" give one key; spaces inside
// the heading still count.
QString HeadingKey(const QString& heading) { return heading.trimmed().toCaseFolded(); }

// One such character is enough, so "12 Main St" counts as data; an empty text does not.
bool HoldsDigitOrAt(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() || c == u'@'; });
}

// "key=value" lines of an ini section as pairs, in file order.
std::vector<std::pair<QString, QString>> SectionPairs(TCustomIniFile& ini, const QString& section) {
    std::vector<std::pair<QString, QString>> pairs;
    for (const QString& line : ini.ReadSectionValues(section)) {
        const qsizetype eq = line.indexOf(u'=');
        // Only the first "=" divides, so a value may hold more of them; lines with nothing before
        // it are dropped.
        if (eq > 0) pairs.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return pairs;
}

} // namespace

// Returns a null QChar when no candidate cuts the first non-blank line into two columns or more.
// For "Doe, John;Rome", "Ann;Oslo" and "Bob;Bonn", a semicolon gives two columns in all 3 lines, a
// comma in only 1, so the semicolon wins.
QChar DetectImportSeparator(const QStringList& lines) {
    QStringList sample;
    for (const QString& line : lines) {
        if (line.trimmed().isEmpty()) continue;
        sample.append(line);
        if (sample.size() == kImportSampleLines) break;
    }
    if (sample.isEmpty()) return QChar();
    QChar best;
    qsizetype bestAgreeing = 0;
    qsizetype bestColumns = 0;
    for (const char16_t candidate : kImportSeparators) {
        const QChar sep(candidate);
        const qsizetype columns = ImportSampleFields(sample.constFirst(), sep).size();
        // A sign that is absent leaves one column in every line and would otherwise agree
        // perfectly.
        if (columns < 2) continue;
        // Lines cut into as many columns as the first; a wrong separator cuts them unevenly.
        const qsizetype agreeing = std::count_if(sample.begin(), sample.end(), [&](const QString& line) {
            return ImportSampleFields(line, sep).size() == columns;
        });
        // On equal agreement more columns win; on a full tie the candidate listed earlier stays.
        if (agreeing > bestAgreeing || (agreeing == bestAgreeing && columns > bestColumns)) {
            best = sep;
            bestAgreeing = agreeing;
            bestColumns = columns;
        }
    }
    return best;
}

bool DetectImportHeadingRow(const QStringList& lines, QChar sep,
                            const std::function<bool(const QString& heading)>& namesField) {
    if (lines.size() < 2) return false;
    if (sep.isNull()) sep = u',';
    const QStringList first = ImportSampleFields(lines.constFirst(), sep);
    // One known heading settles it, even if another cell of the row holds a digit.
    if (namesField && std::any_of(first.begin(), first.end(), [&](const QString& h) {
            return !h.trimmed().isEmpty() && namesField(h.trimmed());
        }))
        return true;
    // Headings nobody knows: text above a column of numbers, dates or e-mail addresses.
    if (std::any_of(first.begin(), first.end(), [](const QString& h) { return HoldsDigitOrAt(h); })) return false;
    std::vector<QStringList> rows;
    for (qsizetype i = 1; i < lines.size() && qsizetype(rows.size()) < kImportSampleLines; ++i)
        rows.push_back(ImportSampleFields(lines.at(i), sep));
    // One column is proof enough: "Name;Age" above "Ann;34" and "Bob;" is a heading row, because
    // Age holds 34 and its blank cell is skipped.
    for (qsizetype col = 0; col < first.size(); ++col) {
        if (first.at(col).trimmed().isEmpty()) continue;
        bool seen = false;
        bool all = true;
        for (const QStringList& row : rows) {
            // A row shorter than the first gives an empty cell here.
            const QString cell = row.value(col).trimmed();
            if (cell.isEmpty()) continue;
            seen = true;
            if (!HoldsDigitOrAt(cell)) {
                all = false;
                break;
            }
        }
        // Without seen, a column with no values at all would pass as numeric.
        if (seen && all) return true;
    }
    return false;
}

TImportHeadingMatcher::TImportHeadingMatcher(const QStringList& fields, bool groups) : FLanguage(GetLanguage()) {
    // The field's own name, then its caption as the planner reads it.
    for (const QString& field : fields) Add(field, field, 0);
    for (const QString& field : fields) Add(LocalizeString(QStringLiteral("DATA_TEXT"), field, field), field, 1);
    // The headings of contact exports, the one listed first for a field the surest of them.
    int rank = 2;
    const QString known = GetConfigFilePath(QStringLiteral("qvcolumns.map"));
    if (QFileInfo(known).isFile()) {
        TUTF8IniFile map(known);
        // This file has the heading as key and the field as value, the reverse of the language
        // files below.
        for (const auto& [heading, field] :
             SectionPairs(map, groups ? QStringLiteral("GROUPDATA") : QStringLiteral("GUESTDATA")))
            if (fields.contains(field)) Add(heading, field, rank++);
    }
    // The captions of the other shipped languages: a list written in English reads the same
    // with the program in German.
    TCustomIniFile* config = ShellServices().ProgramConfig();
    for (const QString& code : GetLanguageCodes(config)) {
        if (code.compare(FLanguage, Qt::CaseInsensitive) == 0) continue;
        const QString path = GetConfigFilePath(QStringLiteral("qvlang_%1.ini").arg(code.toUpper()));
        if (!QFileInfo(path).isFile()) continue;
        TUTF8IniFile language(path);
        // These captions share one rank, behind those of the map.
        for (const auto& [field, caption] : SectionPairs(language, QStringLiteral("DATA_TEXT")))
            if (fields.contains(field)) Add(caption, field, rank);
    }
}

void TImportHeadingMatcher::Add(const QString& heading, const QString& field, int rank) {
    const QString key = HeadingKey(heading);
    // The first entry for a heading stays, so the order of the calls in the constructor decides
    // which field wins.
    if (key.isEmpty() || FByHeading.contains(key)) return;
    FByHeading.insert(key, {field, rank});
}

// An unknown heading gives an empty field with rank 0, which is also the best rank, so test the
// field before the rank.
std::pair<QString, int> TImportHeadingMatcher::Match(const QString& heading) const {
    return FByHeading.value(HeadingKey(heading), {QString(), 0});
}

// Compares by position: the same headings in another order are different.
bool SameImportHeadings(const QStringList& a, const QStringList& b) {
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (HeadingKey(a.at(i)) != HeadingKey(b.at(i))) return false;
    return true;
}

} // namespace qv
