#pragma once

// What the text import learns from the text itself before the planner sees it: the field
// separator, whether the first line holds column headings, and which field a heading names.
// The import dialog starts from these guesses; the planner may change each of them.

#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace qv {

// The separators the import recognises, in the order a tie is settled: tab, semicolon, comma,
// vertical bar.
inline constexpr char16_t kImportSeparators[] = {u'\t', u';', u',', u'|'};

// The separator that cuts the first lines into the same number of columns (at least two) most
// often; a null character when none cuts the first line at all (one column: any separator
// will do). Quoted fields are kept whole.
QChar DetectImportSeparator(const QStringList& lines);

// True when the first of two or more lines holds column headings: one of its fields names a
// field (namesField), or none of its fields holds a digit or an at sign while every later
// line holds one in a column where the first line has only text.
bool DetectImportHeadingRow(const QStringList& lines, QChar sep,
                            const std::function<bool(const QString& heading)>& namesField);

// Which field a column heading names, letter case and surrounding blanks ignored. A heading
// names a field by the field's own name, its caption in the program's language, a heading of
// common contact exports (config/qvcolumns.map) or its caption in another shipped language,
// surest first: where two columns name one field, the surer heading takes it.
class TImportHeadingMatcher {
public:
    // fields: the fields a column may fill; groups: the headings of a group import.
    TImportHeadingMatcher(const QStringList& fields, bool groups);

    // The field the heading names and how surely (lower is surer), or an empty field.
    std::pair<QString, int> Match(const QString& heading) const;
    // The language the captions were taken in.
    const QString& Language() const { return FLanguage; }

private:
    void Add(const QString& heading, const QString& field, int rank);

    QHash<QString, std::pair<QString, int>> FByHeading;
    QString FLanguage;
};

// The headings of two first lines are the same: as many, each equal without regard to case
// and surrounding blanks.
bool SameImportHeadings(const QStringList& a, const QStringList& b);

} // namespace qv
