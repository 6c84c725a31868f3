#pragma once

// Settings files: ini text with UTF-8 values, kept in memory, written through a
// temporary file and a rename so that a failed save never damages the old file.
// A file that is not valid UTF-8 is read as Windows-1252 (older settings files) and written
// back as UTF-8.

#include "foundation/errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace qv {

// A settings file that cannot be written.
class EIniFileException : public EInOutError {
public:
    using EInOutError::EInOutError;
};

// One line of ini text as the readers see it.
struct TIniLine {
    enum Kind { Blank, Comment, Section, Entry, Other };
    Kind kind = Blank;
    QString name;  // section name or key, trimmed
    QString value; // entry value, trimmed, surrounding quotes removed
};

// The largest settings or language file that is read (bytes).
inline constexpr qint64 MaxIniFileSize = 64ll * 1024 * 1024;

// The text of ini bytes: UTF-8 (a leading byte-order mark is skipped), or Windows-1252 when the
// bytes are not valid UTF-8.
QString IniBytesToText(const QByteArray& bytes);
// Splits ini text into lines (decoded as IniBytesToText; CR LF, LF and CR all end a line) and
// classifies each one. Shared by every reader of ini text.
QStringList SplitIniText(const QByteArray& bytes);
TIniLine ParseIniLine(const QString& line);

// Base of every settings store: the primitive operations are virtual, the typed
// accessors work through them.
class TCustomIniFile {
public:
    explicit TCustomIniFile(const QString& fileName) : FFileName(fileName) {}
    virtual ~TCustomIniFile() = default;
    TCustomIniFile(const TCustomIniFile&) = delete;
    TCustomIniFile& operator=(const TCustomIniFile&) = delete;

    const QString& FileName() const { return FFileName; }

    virtual QString ReadString(const QString& section, const QString& key,
                               const QString& defaultValue) = 0;
    virtual void WriteString(const QString& section, const QString& key, const QString& value) = 0;
    // Keys of a section in file order.
    virtual QStringList ReadSection(const QString& section) = 0;
    // Section names in file order.
    virtual QStringList ReadSections() = 0;
    // "key=value" for every key of the section.
    virtual QStringList ReadSectionValues(const QString& section) = 0;
    virtual void EraseSection(const QString& section) = 0;
    virtual void DeleteKey(const QString& section, const QString& key) = 0;
    virtual void UpdateFile() = 0;

    bool SectionExists(const QString& section);
    bool ValueExists(const QString& section, const QString& key);

    // Decimal text; "0x1F" (more than two characters, any letter case) is read as hexadecimal.
    int ReadInteger(const QString& section, const QString& key, int defaultValue);
    void WriteInteger(const QString& section, const QString& key, int value);
    // Stored as "1" and "0", read as an integer: any non-zero number is true.
    bool ReadBool(const QString& section, const QString& key, bool defaultValue);
    void WriteBool(const QString& section, const QString& key, bool value);
    // Either "." or "," is accepted as decimal separator; "." is written.
    double ReadFloat(const QString& section, const QString& key, double defaultValue);
    void WriteFloat(const QString& section, const QString& key, double value);
    // ISO 8601 is written; ISO and the user's short locale format are read.
    QDate ReadDate(const QString& section, const QString& key, const QDate& defaultValue);
    void WriteDate(const QString& section, const QString& key, const QDate& value);
    QDateTime ReadDateTime(const QString& section, const QString& key,
                           const QDateTime& defaultValue);
    void WriteDateTime(const QString& section, const QString& key, const QDateTime& value);
    QTime ReadTime(const QString& section, const QString& key, const QTime& defaultValue);
    void WriteTime(const QString& section, const QString& key, const QTime& value);

private:
    QString FFileName;
};

// Stores settings with `write` (its writes to the file and, where it asks for it, UpdateFile).
// A settings file that could not be read stays as it is and one that cannot be written keeps
// its former content: the reason goes to the log window ("SETTINGS_NOT_SAVED") and to *failure
// (when given), false is returned, and the program goes on with the settings it holds.
bool StoreSettings(TCustomIniFile& ini, const std::function<void()>& write, QString* failure = nullptr);
// StoreSettings for a change the planner made in a window: a failure is also said there
// ("SETTINGS_NOT_SAVED", naming the file and why).
bool StoreSettingsOrSay(TCustomIniFile& ini, const std::function<void()>& write);
// Why a name cannot stand in a settings file as a section or as a key (a section holding "]",
// a key holding "=" or beginning with ";", "#" or "[", a line break, an empty key); empty when it
// can.
QString IniNameProblem(const QString& name, bool isKey);

// An ini file with UTF-8 values. The whole file is held in memory, with an index of its
// sections and keys; changes are collected there and written together by UpdateFile (and when
// the object is destroyed), keeping all other lines (comments included) where they are.
// Section and key names match without regard to letter case. No byte-order mark is written.
class TUTF8IniFile : public TCustomIniFile {
public:
    // The file need not exist; it is created by the first UpdateFile after a change. A file
    // that exists but cannot be read (see ReadError) reads as empty and is never written over.
    explicit TUTF8IniFile(const QString& fileName);
    // Writes pending changes; a failure goes to the debug output only (call UpdateFile before
    // to see it).
    ~TUTF8IniFile() override;

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) override;
    // Raises EIniFileException when the file could not be read, or when the section or key
    // would not read back as written (an empty key, a key beginning with ";", "#" or "[", a
    // key holding "=", a section holding "]", a line break in either); nothing changes then.
    void WriteString(const QString& section, const QString& key, const QString& value) override;
    QStringList ReadSection(const QString& section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString& section) override;
    // Raises EIniFileException when the file could not be read.
    void EraseSection(const QString& section) override;
    void DeleteKey(const QString& section, const QString& key) override;
    // Writes the changes made since the last write, if any. Raises EIniFileException when the
    // file cannot be written: the file then stays as it was and the changes stay pending.
    void UpdateFile() override;

    // Whether there are changes that are not written yet.
    bool Modified() const { return FModified; }
    // Why the existing file could not be read; empty when it was read or does not exist.
    const QString& ReadError() const { return FReadError; }

protected:
    // Writes the complete new content to the device of the save; false stops the save and
    // keeps the old file. Tests replace it to simulate a write that breaks off.
    virtual bool WriteContent(QIODevice& file, const QByteArray& content);

private:
    struct TSectionData {
        QString header;    // the section's line as read or written
        QString name;      // its name
        QStringList lines; // the lines below it
        // Case-folded key -> index in lines of its first entry line.
        QHash<QString, qsizetype> keys;
    };
    struct TDocument {
        QStringList preamble; // lines before the first section
        std::vector<TSectionData> sections;
        // Case-folded section name -> index of its first section.
        QHash<QString, qsizetype> index;
        QString lineBreak = QStringLiteral("\n");
    };

    void Load();
    static void IndexKeys(TSectionData& s);
    void IndexSections();
    qsizetype FindSection(const QString& section) const;
    qsizetype FindKey(const TSectionData& s, const QString& key) const;
    // The section's entry lines that count (the first of each key), in file order.
    QList<TIniLine> FirstEntries(const QString& section) const;
    void CheckReadable() const;
    QByteArray Serialize() const;
    [[noreturn]] void RaiseWriteError(const QString& reason) const;

    TDocument FDoc;
    QString FReadError;
    bool FModified = false;
};

// An ini file laid over a fallback: a key missing from the own file, or stored there as
// NO_VALUE (any letter case), is answered by the fallback. Writes go to the own file only.
class TUTF8ConfigFile : public TUTF8IniFile {
public:
    TUTF8ConfigFile(const QString& fileName, std::unique_ptr<TCustomIniFile> fallback);
    ~TUTF8ConfigFile() override;

    TCustomIniFile* Fallback() const { return FFallbackIni.get(); }

    QString ReadString(const QString& section, const QString& key,
                       const QString& defaultValue) override;
    QStringList ReadSection(const QString& section) override;
    QStringList ReadSections() override;
    QStringList ReadSectionValues(const QString& section) override;

private:
    std::unique_ptr<TCustomIniFile> FFallbackIni;
};

} // namespace qv
