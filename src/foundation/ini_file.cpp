/*
 * Reads and writes settings as sections of key=value lines, keeping comments, blank lines and
 * unparsed lines in place. TCustomIniFile builds its typed reads and writes on ReadString and
 * WriteString. TUTF8IniFile loads the file into sections of raw lines with case-folded indexes,
 * edits those lines in memory and marks the document modified; UpdateFile, called at the latest by
 * the destructor, writes it out whole. TUTF8ConfigFile puts a fallback behind its own file: a
 * value comes from its own file first, and name lists merge both layers.
 */
#include "foundation/ini_file.h"

#include "foundation/checked_file.h"
#include "foundation/conversions.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStringDecoder>

namespace qv {

namespace {

// The default TUTF8ConfigFile passes when it reads its own file, so that a missing key can be told
// from an empty value. A stored NO_VALUE, in any letter case, therefore counts as missing too.
const QString kNoValue = QStringLiteral("NO_VALUE");

// Integer text as the settings files hold it: the conversions' integer text, and also
// "0x" followed by hexadecimal digits (any letter case, more than two characters in all).
int IniTextToInt(const QString& text, int defaultValue) {
    // "0x1F" is handed on as "$1F"; a bare "0x" goes on unchanged.
    if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return StrToIntDefault(u'$' + text.mid(2), defaultValue);
    return StrToIntDefault(text, defaultValue);
}

// Floats keep double precision here (the conversions' StrToFloatAnySep rounds to float).
bool IniTextToFloat(const QString& text, double& result) {
    QString s = text.trimmed();
    // A single comma is a decimal mark only when there is no point: "1,5" is read as 1.5, and
    // "1,234" as 1.234. Text with both goes to the parser unchanged.
    if (s.count(u',') == 1 && !s.contains(u'.')) s.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (ok) result = v;
    return ok;
}

// Line breaks inside a value would split it into lines of their own and damage the file.
QString OneLine(const QString& value) {
    QString v = value;
    // The pair goes first, so that it leaves one space instead of two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

// The form in which callers' names are looked up. The indexes are built from names ParseIniLine
// has already trimmed, so there case folding alone gives the same form.
QString Fold(const QString& name) {
    return name.trimmed().toCaseFolded();
}

// The characters of Windows-1252 at 0x80 to 0x9F; the five unassigned bytes keep their
// Latin-1 meaning. The other bytes are Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte gives exactly one UTF-16 unit, so the string gets its final size up front. 0x80
// becomes 0x20AC through the table; 0xE9 keeps its number.
QString Windows1252ToString(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = (b >= 0x80 && b < 0xA0) ? kWindows1252High[b - 0x80] : char16_t(b);
    }
    return text;
}

} // namespace

QString IniBytesToText(const QByteArray& bytes) {
    QByteArrayView data(bytes);
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
    // Stateless makes a sequence cut off at the end of the data an error, instead of keeping it
    // for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding happens when the result is turned into a QString here, so hasError may be asked
    // only afterwards.
    QString text = utf8.decode(data);
    // One invalid sequence is enough to have the whole file read as Windows-1252; the two
    // encodings are never mixed within a file.
    if (!utf8.hasError()) return text;
    return Windows1252ToString(data);
}

QStringList SplitIniText(const QByteArray& bytes) {
    QString text = IniBytesToText(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // A final line break leaves an empty piece after it, which is no line. Only that one is
    // dropped, so blank lines at the end of the file survive, and empty input gives an empty list.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

TIniLine ParseIniLine(const QString& line) {
    TIniLine result;
    const QString s = line.trimmed();
    if (s.isEmpty()) return result;
    if (s.startsWith(u';') || s.startsWith(u'#')) {
        result.kind = TIniLine::Comment;
        return result;
    }
    if (s.startsWith(u'[')) {
        const qsizetype close = s.indexOf(u']');
        // The name ends at the first "]" and the rest of the line is ignored: "[Rooms] old" is
        // section Rooms. Without a "]" the line goes on to the entry test, so "[a=1" is an entry
        // named "[a".
        if (close > 0) {
            result.kind = TIniLine::Section;
            result.name = s.mid(1, close - 1).trimmed();
            return result;
        }
    }
    const qsizetype eq = s.indexOf(u'=');
    // The first "=" divides the line: "a=b=c" is key a with value "b=c". A line that begins with
    // "=" has no key and is kept as Other.
    if (eq <= 0) {
        result.kind = TIniLine::Other;
        return result;
    }
    result.kind = TIniLine::Entry;
    result.name = s.left(eq).trimmed();
    QString value = s.mid(eq + 1).trimmed();
    // Strips one pair of equal quotes, which lets a value keep its outer spaces. The size test
    // stops a lone quote from being matched with itself.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    result.value = value;
    return result;
}

// ---- TCustomIniFile ----

bool TCustomIniFile::SectionExists(const QString& section) {
    // A section that has a header but no entries counts as missing.
    return !ReadSection(section).isEmpty();
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& key) {
    const QString folded = Fold(key);
    for (const QString& k : ReadSection(section))
        if (Fold(k) == folded) return true;
    return false;
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) {
    // A missing key is read as empty text, so IniTextToInt settles missing and malformed values
    // alike.
    return IniTextToInt(ReadString(section, key, QString()), defaultValue);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) {
    // Any integer other than 0 is true; text that is no integer gives the default.
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TCustomIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

double TCustomIniFile::ReadFloat(const QString& section, const QString& key, double defaultValue) {
    double v = 0;
    return IniTextToFloat(ReadString(section, key, QString()), v) ? v : defaultValue;
}

void TCustomIniFile::WriteFloat(const QString& section, const QString& key, double value) {
    // 17 significant digits bring any finite double back exactly, at the price of longer text: 0.1
    // is stored as 0.10000000000000001.
    WriteString(section, key, QLocale::c().toString(value, 'g', 17));
}

QDate TCustomIniFile::ReadDate(const QString& section, const QString& key,
                               const QDate& defaultValue) {
    const QString s = ReadString(section, key, QString()).trimmed();
    // The ISO form that WriteDate stores is tried first and reads the same on every machine. The
    // short format is the second choice and depends on the system's locale. The date-time and time
    // reads below follow the same order.
    QDate d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid()) d = QLocale::system().toDate(s, QLocale::ShortFormat);
    return d.isValid() ? d : defaultValue;
}

void TCustomIniFile::WriteDate(const QString& section, const QString& key, const QDate& value) {
    // An invalid date becomes empty text, which ReadDate answers with its default.
    WriteString(section, key, value.toString(Qt::ISODate));
}

QDateTime TCustomIniFile::ReadDateTime(const QString& section, const QString& key,
                                       const QDateTime& defaultValue) {
    const QString s = ReadString(section, key, QString()).trimmed();
    QDateTime d = QDateTime::fromString(s, Qt::ISODate);
    if (!d.isValid()) d = QLocale::system().toDateTime(s, QLocale::ShortFormat);
    return d.isValid() ? d : defaultValue;
}

void TCustomIniFile::WriteDateTime(const QString& section, const QString& key,
                                   const QDateTime& value) {
    // This format has whole seconds only: a time of 10:15:30.250 is stored as 10:15:30.
    WriteString(section, key, value.toString(Qt::ISODate));
}

QTime TCustomIniFile::ReadTime(const QString& section, const QString& key,
                               const QTime& defaultValue) {
    const QString s = ReadString(section, key, QString()).trimmed();
    QTime t = QTime::fromString(s, Qt::ISODate);
    if (!t.isValid()) t = QLocale::system().toTime(s, QLocale::ShortFormat);
    return t.isValid() ? t : defaultValue;
}

void TCustomIniFile::WriteTime(const QString& section, const QString& key, const QTime& value) {
    WriteString(section, key, value.toString(Qt::ISODate));
}

// ---- TUTF8IniFile ----

TUTF8IniFile::TUTF8IniFile(const QString& fileName) : TCustomIniFile(fileName) {
    Load();
}

TUTF8IniFile::~TUTF8IniFile() {
    // An exception leaving a destructor would end the program, so a failed save becomes a warning
    // here. Code that needs to know the outcome has to call UpdateFile before the object goes.
    try {
        UpdateFile();
    } catch (const EQVError& e) {
        // The log may be gone when settings objects of static lifetime are destroyed.
        qWarning("%s", qUtf8Printable(e.Message()));
    }
}

void TUTF8IniFile::Load() {
    FDoc = TDocument();
    FReadError.clear();
    FModified = false;
    QByteArray bytes;
    // Without a successful read the document stays empty. If FReadError then holds a reason,
    // WriteString and EraseSection refuse to work, which keeps a file that could not be read from
    // being replaced by a few new settings.
    if (ReadRegularFile(FileName(), MaxIniFileSize, bytes, FReadError) != TFileReadResult::Read)
        return;
    // One CR LF anywhere makes Serialize end every line that way, so a file with mixed line breaks
    // comes out uniform after a save.
    if (bytes.contains("\r\n")) FDoc.lineBreak = QStringLiteral("\r\n");
    TSectionData* current = nullptr;
    for (const QString& line : SplitIniText(bytes)) {
        const TIniLine parsed = ParseIniLine(line);
        if (parsed.kind == TIniLine::Section) {
            FDoc.sections.push_back({line, parsed.name, {}, {}});
            // Set again after each push_back, so that growth of the container cannot leave the
            // pointer dangling.
            current = &FDoc.sections.back();
        } else if (current) {
            current->lines.append(line);
        } else {
            // Entries above the first header land here as well: they are written back, but no read
            // finds them, because lookups go through the sections.
            FDoc.preamble.append(line);
        }
    }
    for (TSectionData& s : FDoc.sections)
        IndexKeys(s);
    IndexSections();
}

// Maps each folded key to the position of its first line. With Color at 2 and COLOR at 5 the index
// holds 2; the later line stays in the file but is not read. The positions hold only while no
// entry moves, so removing a line calls for a new index.
void TUTF8IniFile::IndexKeys(TSectionData& s) {
    s.keys.clear();
    for (qsizetype i = 0; i < s.lines.size(); ++i) {
        const TIniLine parsed = ParseIniLine(s.lines[i]);
        if (parsed.kind != TIniLine::Entry) continue;
        const QString folded = parsed.name.toCaseFolded();
        if (!s.keys.contains(folded)) s.keys.insert(folded, i);
    }
}

// As with keys, the first section of a name is the one that lookups find. Later ones are not
// merged into it, but are still written back.
void TUTF8IniFile::IndexSections() {
    FDoc.index.clear();
    for (size_t i = 0; i < FDoc.sections.size(); ++i)
    {
        const QString folded = FDoc.sections[i].name.toCaseFolded();
        if (!FDoc.index.contains(folded)) FDoc.index.insert(folded, qsizetype(i));
    }
}

qsizetype TUTF8IniFile::FindSection(const QString& section) const {
    return FDoc.index.value(Fold(section), -1);
}

qsizetype TUTF8IniFile::FindKey(const TSectionData& s, const QString& key) const {
    return s.keys.value(Fold(key), -1);
}

void TUTF8IniFile::CheckReadable() const {
    if (FReadError.isEmpty()) return;
    throw EIniFileException(
        QStringLiteral("%1 could not be read and is left as it is. %2")
            .arg(QDir::toNativeSeparators(FileName()), FReadError));
}

QString TUTF8IniFile::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) {
    const qsizetype si = FindSection(section);
    if (si < 0) return defaultValue;
    const TSectionData& s = FDoc.sections[si];
    const qsizetype ki = FindKey(s, key);
    if (ki < 0) return defaultValue;
    // The raw line is parsed anew on each read, so the index needs to hold no more than positions.
    return ParseIniLine(s.lines[ki]).value;
}

void TUTF8IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    // All checks come before the first change, so a refused write leaves the document as it was.
    CheckReadable();
    // Rejects names that would be read back as something else: a key "a=b" would return as key a
    // with a value beginning with "b=".
    const QString sectionProblem = IniNameProblem(section, false);
    const QString keyProblem = IniNameProblem(key, true);
    if (!sectionProblem.isEmpty() || !keyProblem.isEmpty())
        throw EIniFileException(
            QStringLiteral("The setting \"%1\" of section \"%2\" cannot be stored in %3: %4")
                .arg(key, section, QDir::toNativeSeparators(FileName()),
                     sectionProblem.isEmpty() ? QStringLiteral("the key: ") + keyProblem
                                              : QStringLiteral("the section: ") + sectionProblem));
    qsizetype si = FindSection(section);
    if (si < 0) {
        // The new section goes to the end, where it shifts no other, so adding its own index entry
        // is enough. Its name is trimmed as ParseIniLine would trim it.
        FDoc.sections.push_back({u'[' + section.trimmed() + u']', section.trimmed(), {}, {}});
        si = qsizetype(FDoc.sections.size()) - 1;
        FDoc.index.insert(Fold(section), si);
    }
    // Taken only now, because the push_back above may move the sections.
    TSectionData& s = FDoc.sections[si];
    const qsizetype ki = FindKey(s, key);
    if (ki >= 0) {
        // The line keeps the file's spelling of the key.
        const QString updated = ParseIniLine(s.lines[ki]).name + u'=' + OneLine(value);
        // Compares whole lines: writing 5 over "Width=5" changes nothing and causes no save, while
        // "Width = 5" is rewritten without the spaces and counts as a change.
        if (s.lines[ki] == updated) return;
        s.lines[ki] = updated;
    } else {
        // A new key goes after the section's last non-blank line, so that the blank lines
        // between sections stay where they are. Only blank lines move, so the key index
        // stays valid.
        qsizetype at = s.lines.size();
        // With the lines "a=1", blank, blank, the loop stops at 1 and the new key becomes the
        // second line.
        while (at > 0 && s.lines[at - 1].trimmed().isEmpty())
            --at;
        s.lines.insert(at, key.trimmed() + u'=' + OneLine(value));
        s.keys.insert(Fold(key), at);
    }
    FModified = true;
}

QList<TIniLine> TUTF8IniFile::FirstEntries(const QString& section) const {
    QList<TIniLine> entries;
    const qsizetype si = FindSection(section);
    if (si < 0) return entries;
    const TSectionData& s = FDoc.sections[si];
    for (qsizetype i = 0; i < s.lines.size(); ++i) {
        TIniLine parsed = ParseIniLine(s.lines[i]);
        // Only the line the index points to passes, so a repeated key is listed once, with the
        // value ReadString would give. The order is that of the file.
        if (parsed.kind == TIniLine::Entry && s.keys.value(parsed.name.toCaseFolded()) == i)
            entries.append(std::move(parsed));
    }
    return entries;
}

QStringList TUTF8IniFile::ReadSection(const QString& section) {
    QStringList keys;
    for (const TIniLine& entry : FirstEntries(section))
        keys.append(entry.name);
    return keys;
}

QStringList TUTF8IniFile::ReadSections() {
    QStringList names;
    QSet<QString> seen;
    for (const TSectionData& s : FDoc.sections) {
        // A set that has not grown shows that the name was there already, in whatever letter case;
        // the first spelling is the one returned.
        const qsizetype before = seen.size();
        seen.insert(s.name.toCaseFolded());
        if (seen.size() != before) names.append(s.name);
    }
    return names;
}

QStringList TUTF8IniFile::ReadSectionValues(const QString& section) {
    QStringList result;
    for (const TIniLine& entry : FirstEntries(section))
        result.append(entry.name + u'=' + entry.value);
    return result;
}

void TUTF8IniFile::EraseSection(const QString& section) {
    CheckReadable();
    const qsizetype si = FindSection(section);
    if (si < 0) return;
    FDoc.sections.erase(FDoc.sections.begin() + si);
    // The sections behind the erased one have moved up, so all positions are worked out again.
    IndexSections();
    FModified = true;
}

void TUTF8IniFile::DeleteKey(const QString& section, const QString& key) {
    // Needs no CheckReadable: after a failed read the document is empty, so no section is found
    // and nothing is marked as modified.
    const qsizetype si = FindSection(section);
    if (si < 0) return;
    TSectionData& s = FDoc.sections[si];
    const qsizetype ki = FindKey(s, key);
    if (ki < 0) return;
    s.lines.removeAt(ki);
    // The lines below the removed one have moved up by one, which makes their indexed positions
    // stale.
    IndexKeys(s);
    FModified = true;
}

void TUTF8IniFile::UpdateFile() {
    if (!FModified) return;
    TCheckedSaveFile file(FileName());
    bool ok = file.Open();
    if (ok) ok = WriteContent(file.Device(), Serialize());
    if (ok)
        ok = file.Commit();
    else
        file.Cancel();
    if (!ok) RaiseWriteError(file.ErrorString());
    // Cleared only after a successful Commit. A failed save throws above and leaves the mark set,
    // so the next UpdateFile, or the destructor, tries again.
    FModified = false;
}

QByteArray TUTF8IniFile::Serialize() const {
    QString text;
    auto add = [&](const QString& line) {
        text += line;
        text += FDoc.lineBreak;
    };
    for (const QString& line : FDoc.preamble)
        add(line);
    for (const TSectionData& s : FDoc.sections) {
        add(s.header);
        for (const QString& line : s.lines)
            add(line);
    }
    // The output is UTF-8 without a byte order mark whatever was loaded, so the first save
    // converts a Windows-1252 file.
    return text.toUtf8();
}

bool TUTF8IniFile::WriteContent(QIODevice& file, const QByteArray& content) {
    // A write that takes only part of the content counts as failed, so UpdateFile cancels instead
    // of committing a shortened file.
    return file.write(content) == content.size();
}

void TUTF8IniFile::RaiseWriteError(const QString& reason) const {
    // The message names the file and the system's reason, in the words of the other file
    // errors; the caller's log line puts it in the user's language.
    throw EIniFileException(
        reason.isEmpty()
            ? QStringLiteral("Cannot write %1").arg(QDir::toNativeSeparators(FileName()))
            : reason);
}

// ---- TUTF8ConfigFile ----

TUTF8ConfigFile::TUTF8ConfigFile(const QString& fileName, std::unique_ptr<TCustomIniFile> fallback)
    : TUTF8IniFile(fileName), FFallbackIni(std::move(fallback)) {}

TUTF8ConfigFile::~TUTF8ConfigFile() {
    // Runs before the base destructor, so the fallback is gone by the time this file's own pending
    // changes are saved.
    FFallbackIni.reset();
}

QString TUTF8ConfigFile::ReadString(const QString& section, const QString& key,
                                    const QString& defaultValue) {
    // The typed reads of the base class come through here too, and so see the fallback without
    // overrides of their own. An empty value in the own file hides the fallback's; only a missing
    // key lets it through.
    const QString own = TUTF8IniFile::ReadString(section, key, kNoValue);
    if (own.compare(kNoValue, Qt::CaseInsensitive) != 0) return own;
    return FFallbackIni ? FFallbackIni->ReadString(section, key, defaultValue) : defaultValue;
}

namespace {
// The lower layer's names first, then the names only the upper layer adds.
QStringList MergeNames(QStringList lower, const QStringList& upper) {
    // Spelling and order of the lower layer win: A, B below and b, C above give A, B, C.
    if (lower.isEmpty()) return upper;
    QSet<QString> folded;
    for (const QString& n : lower)
        folded.insert(n.toCaseFolded());
    for (const QString& n : upper) {
        const qsizetype before = folded.size();
        folded.insert(n.toCaseFolded());
        if (folded.size() != before) lower.append(n);
    }
    return lower;
}
} // namespace

QStringList TUTF8ConfigFile::ReadSection(const QString& section) {
    return MergeNames(FFallbackIni ? FFallbackIni->ReadSection(section) : QStringList(),
                      TUTF8IniFile::ReadSection(section));
}

QStringList TUTF8ConfigFile::ReadSections() {
    return MergeNames(FFallbackIni ? FFallbackIni->ReadSections() : QStringList(),
                      TUTF8IniFile::ReadSections());
}

QStringList TUTF8ConfigFile::ReadSectionValues(const QString& section) {
    QStringList result;
    // Each value is resolved through both layers, so a key may appear in the fallback's spelling
    // with the value of the own file.
    for (const QString& key : ReadSection(section))
        result.append(key + u'=' + ReadString(section, key, QString()));
    return result;
}

bool StoreSettings(TCustomIniFile& ini, const std::function<void()>& write, QString* failure) {
    try {
        // WriteString changes only memory, so a failure to write the file is caught here only if
        // write also calls UpdateFile. The ini object serves just to name the file in the log.
        // Exceptions other than EQVError pass through, and failure is left untouched on success.
        write();
        return true;
    } catch (const EQVError& e) {
        TQVLogger::Log(QStringLiteral("SETTINGS_NOT_SAVED"), {QDir::toNativeSeparators(ini.FileName()), e.Message()});
        if (failure) *failure = e.Message();
        return false;
    }
}

bool StoreSettingsOrSay(TCustomIniFile& ini, const std::function<void()>& write) {
    QString failure;
    // A failure has already been logged by StoreSettings; what remains is to show it to the user.
    if (StoreSettings(ini, write, &failure)) return true;
    ShowErrorFmt(QStringLiteral("SETTINGS_NOT_SAVED"), {QDir::toNativeSeparators(ini.FileName()), failure});
    return false;
}

// Returns the reason why a name cannot be stored, or empty text when it can. It tests the trimmed
// name because that is what WriteString stores.
QString IniNameProblem(const QString& name, bool isKey) {
    const QString s = name.trimmed();
    if (s.contains(u'\r') || s.contains(u'\n')) return QStringLiteral("it holds a line break");
    // A section name may be empty or hold "=", but it would end early at a "]": "a]b" would be
    // read back as a.
    if (!isKey) return s.contains(u']') ? QStringLiteral("it holds \"]\"") : QString();
    // Has to come before the look at the first character below, which needs a non-empty string.
    if (s.isEmpty()) return QStringLiteral("it is empty");
    if (s.contains(u'=')) return QStringLiteral("it holds \"=\"");
    // Such a line would be taken for a comment, or could be taken for a section header, when the
    // file is next loaded.
    if (s.front() == u';' || s.front() == u'#' || s.front() == u'[')
        return QStringLiteral("it begins with \"%1\"").arg(s.front());
    return QString();
}

} // namespace qv
