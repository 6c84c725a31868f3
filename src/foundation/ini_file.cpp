#include "foundation/ini_file.h"

#include "foundation/conversions.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

namespace qv {

namespace {

const QString kNoValue = QStringLiteral("NO_VALUE");

// Integer text as the settings files hold it: the conversions' integer text, and also
// "0x" followed by hexadecimal digits (any letter case, more than two characters in all).
int IniTextToInt(const QString& text, int defaultValue) {
    if (text.size() > 2 && text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        return StrToIntDefault(u'$' + text.mid(2), defaultValue);
    return StrToIntDefault(text, defaultValue);
}

// Floats keep double precision here (the conversions' StrToFloatAnySep rounds to float).
bool IniTextToFloat(const QString& text, double& result) {
    QString s = text.trimmed();
    if (s.count(u',') == 1 && !s.contains(u'.')) s.replace(u',', u'.');
    bool ok = false;
    const double v = QLocale::c().toDouble(s, &ok);
    if (ok) result = v;
    return ok;
}

// Line breaks inside a value would split it into lines of their own and damage the file.
QString OneLine(const QString& value) {
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    return v;
}

QString Fold(const QString& name) {
    return name.trimmed().toCaseFolded();
}

} // namespace

QStringList SplitIniText(const QByteArray& bytes) {
    QByteArray data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QString text = QString::fromUtf8(data);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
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
        if (close > 0) {
            result.kind = TIniLine::Section;
            result.name = s.mid(1, close - 1).trimmed();
            return result;
        }
    }
    const qsizetype eq = s.indexOf(u'=');
    if (eq <= 0) {
        result.kind = TIniLine::Other;
        return result;
    }
    result.kind = TIniLine::Entry;
    result.name = s.left(eq).trimmed();
    QString value = s.mid(eq + 1).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    result.value = value;
    return result;
}

// ---- TCustomIniFile ----

bool TCustomIniFile::SectionExists(const QString& section) {
    return !ReadSection(section).isEmpty();
}

bool TCustomIniFile::ValueExists(const QString& section, const QString& key) {
    const QString folded = Fold(key);
    for (const QString& k : ReadSection(section))
        if (Fold(k) == folded) return true;
    return false;
}

int TCustomIniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) {
    return IniTextToInt(ReadString(section, key, QString()), defaultValue);
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& key, bool defaultValue) {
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
    WriteString(section, key, QLocale::c().toString(value, 'g', 17));
}

QDate TCustomIniFile::ReadDate(const QString& section, const QString& key,
                               const QDate& defaultValue) {
    const QString s = ReadString(section, key, QString()).trimmed();
    QDate d = QDate::fromString(s, Qt::ISODate);
    if (!d.isValid()) d = QLocale::system().toDate(s, QLocale::ShortFormat);
    return d.isValid() ? d : defaultValue;
}

void TCustomIniFile::WriteDate(const QString& section, const QString& key, const QDate& value) {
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
    try {
        UpdateFile();
    } catch (...) {
    }
}

void TUTF8IniFile::Load() {
    FDoc = TDocument();
    QFile file(FileName());
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    if (bytes.contains("\r\n")) FDoc.lineBreak = QStringLiteral("\r\n");
    TSectionData* current = nullptr;
    for (const QString& line : SplitIniText(bytes)) {
        const TIniLine parsed = ParseIniLine(line);
        if (parsed.kind == TIniLine::Section) {
            FDoc.sections.push_back({line, parsed.name, {}});
            current = &FDoc.sections.back();
        } else if (current) {
            current->lines.append(line);
        } else {
            FDoc.preamble.append(line);
        }
    }
}

int TUTF8IniFile::FindSection(const QString& section) const {
    const QString folded = Fold(section);
    for (size_t i = 0; i < FDoc.sections.size(); ++i)
        if (FDoc.sections[i].name.toCaseFolded() == folded) return static_cast<int>(i);
    return -1;
}

int TUTF8IniFile::FindKey(const TSectionData& s, const QString& key) const {
    const QString folded = Fold(key);
    for (qsizetype i = 0; i < s.lines.size(); ++i) {
        const TIniLine parsed = ParseIniLine(s.lines[i]);
        if (parsed.kind == TIniLine::Entry && parsed.name.toCaseFolded() == folded)
            return static_cast<int>(i);
    }
    return -1;
}

QString TUTF8IniFile::ReadString(const QString& section, const QString& key,
                                 const QString& defaultValue) {
    const int si = FindSection(section);
    if (si < 0) return defaultValue;
    const TSectionData& s = FDoc.sections[si];
    const int ki = FindKey(s, key);
    if (ki < 0) return defaultValue;
    return ParseIniLine(s.lines[ki]).value;
}

void TUTF8IniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    const TDocument before = FDoc;
    int si = FindSection(section);
    if (si < 0) {
        FDoc.sections.push_back({u'[' + section.trimmed() + u']', section.trimmed(), {}});
        si = static_cast<int>(FDoc.sections.size()) - 1;
    }
    TSectionData& s = FDoc.sections[si];
    const int ki = FindKey(s, key);
    if (ki >= 0) {
        // The line keeps the file's spelling of the key.
        const QString updated = ParseIniLine(s.lines[ki]).name + u'=' + OneLine(value);
        if (s.lines[ki] == updated) return;
        s.lines[ki] = updated;
    } else {
        // A new key goes after the section's last non-blank line, so that the blank lines
        // between sections stay where they are.
        qsizetype at = s.lines.size();
        while (at > 0 && s.lines[at - 1].trimmed().isEmpty())
            --at;
        s.lines.insert(at, key.trimmed() + u'=' + OneLine(value));
    }
    if (!Save(before)) RaiseWriteError();
}

QStringList TUTF8IniFile::ReadSection(const QString& section) {
    QStringList keys;
    const int si = FindSection(section);
    if (si < 0) return keys;
    QStringList folded;
    for (const QString& line : FDoc.sections[si].lines) {
        const TIniLine parsed = ParseIniLine(line);
        if (parsed.kind != TIniLine::Entry) continue;
        const QString f = parsed.name.toCaseFolded();
        if (folded.contains(f)) continue;
        folded.append(f);
        keys.append(parsed.name);
    }
    return keys;
}

QStringList TUTF8IniFile::ReadSections() {
    QStringList names;
    QStringList folded;
    for (const TSectionData& s : FDoc.sections) {
        const QString f = s.name.toCaseFolded();
        if (folded.contains(f)) continue;
        folded.append(f);
        names.append(s.name);
    }
    return names;
}

QStringList TUTF8IniFile::ReadSectionValues(const QString& section) {
    QStringList result;
    for (const QString& key : ReadSection(section))
        result.append(key + u'=' + ReadString(section, key, QString()));
    return result;
}

void TUTF8IniFile::EraseSection(const QString& section) {
    const int si = FindSection(section);
    if (si < 0) return;
    const TDocument before = FDoc;
    FDoc.sections.erase(FDoc.sections.begin() + si);
    if (!Save(before)) RaiseWriteError();
}

void TUTF8IniFile::DeleteKey(const QString& section, const QString& key) {
    const int si = FindSection(section);
    if (si < 0) return;
    const int ki = FindKey(FDoc.sections[si], key);
    if (ki < 0) return;
    const TDocument before = FDoc;
    FDoc.sections[si].lines.removeAt(ki);
    Save(before); // a failure is not reported; file and memory keep the key
}

void TUTF8IniFile::UpdateFile() {
    // Every change is on disk when its call returns: nothing is cached.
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
    return text.toUtf8();
}

bool TUTF8IniFile::WriteContent(QSaveFile& file, const QByteArray& content) {
    return file.write(content) == content.size();
}

bool TUTF8IniFile::Save(const TDocument& before) {
    QSaveFile file(FileName());
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) ok = WriteContent(file, Serialize());
    if (ok)
        ok = file.commit();
    else
        file.cancelWriting();
    if (ok) return true;
    FDoc = before;
    return false;
}

void TUTF8IniFile::RaiseWriteError() const {
    throw EIniFileException(QStringLiteral("In %1 kann nicht geschrieben werden")
                                .arg(QDir::toNativeSeparators(FileName())));
}

// ---- TUTF8ConfigFile ----

TUTF8ConfigFile::TUTF8ConfigFile(const QString& fileName, std::unique_ptr<TCustomIniFile> fallback)
    : TUTF8IniFile(fileName), FFallbackIni(std::move(fallback)) {}

TUTF8ConfigFile::~TUTF8ConfigFile() {
    FFallbackIni.reset();
}

QString TUTF8ConfigFile::ReadString(const QString& section, const QString& key,
                                    const QString& defaultValue) {
    const QString own = TUTF8IniFile::ReadString(section, key, kNoValue);
    if (own.compare(kNoValue, Qt::CaseInsensitive) != 0) return own;
    return FFallbackIni ? FFallbackIni->ReadString(section, key, defaultValue) : defaultValue;
}

namespace {
// The lower layer's names first, then the names only the upper layer adds.
QStringList MergeNames(QStringList lower, const QStringList& upper) {
    if (lower.isEmpty()) return upper;
    QStringList folded;
    for (const QString& n : lower)
        folded.append(n.toCaseFolded());
    for (const QString& n : upper) {
        if (folded.contains(n.toCaseFolded())) continue;
        folded.append(n.toCaseFolded());
        lower.append(n);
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
    for (const QString& key : ReadSection(section))
        result.append(key + u'=' + ReadString(section, key, QString()));
    return result;
}

} // namespace qv
