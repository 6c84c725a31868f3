#pragma once

// The layered store of the language files: every section and key of the layers read so far,
// a later layer replacing an earlier one key by key. Section and key names match without regard
// to letter case, as in every other settings file of the program; the spelling first read is
// the one listed.

#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>
#include <vector>

namespace qv {

enum class TQVLangType { qvlMain = 0, qvlUser = 1, qvlCustom = 2, qvlPro = 3 };

class TQVLangInifile;

// Hashing and equality of names without regard to letter case, for lookups that fold nothing
// per call.
struct TLangNameHash {
    size_t operator()(const QString& name) const noexcept;
};
struct TLangNameEqual {
    bool operator()(const QString& a, const QString& b) const noexcept {
        return a.compare(b, Qt::CaseInsensitive) == 0;
    }
};
template <class T>
using TLangNameMap = std::unordered_map<QString, T, TLangNameHash, TLangNameEqual>;

class TQVLangSectionEntry {
public:
    TQVLangSectionEntry(const QString& key, TQVLangType typ, const QString& value)
        : FKey(key), FValue(value), FTyp(typ) {}
    const QString& Key() const { return FKey; }
    const QString& Value() const { return FValue; }
    TQVLangType Typ() const { return FTyp; }
    bool Delete() const { return FDelete; }
    bool Modified() const { return FModified; }

private:
    QString FKey;
    QString FValue;
    bool FDelete = false;
    bool FModified = false;
    TQVLangType FTyp;
};

// One language file read whole into memory: its sections and keys in file order. A section
// written twice (in any letter case) is one section; of a key written twice the first value
// counts.
class TQVLangFileReader {
public:
    struct TSection {
        QString name;
        std::vector<std::pair<QString, QString>> entries;
    };
    // A missing or unreadable file is empty (ReadError tells why it could not be read).
    explicit TQVLangFileReader(const QString& path);
    const QString& Path() const { return FPath; }
    const std::vector<TSection>& Sections() const { return FSections; }
    const TSection* FindSection(const QString& name) const;
    const QString& ReadError() const { return FReadError; }

private:
    QString FPath;
    QString FReadError;
    std::vector<TSection> FSections;
    TLangNameMap<size_t> FSectionIndex;
};

class TQVLangSection {
public:
    // Reads the section's entries of that layer.
    TQVLangSection(TQVLangInifile* owner, const QString& section, TQVLangType typ);
    const QString& SectionName() const { return FSectionName; }
    // Merges the entries of one layer: they replace the entries of the same keys.
    void ReadEntries(TQVLangType typ);
    void AddEntry(const QString& key, const QString& value, TQVLangType typ);
    const TQVLangSectionEntry* Entry(const QString& key) const;
    // Sorted without regard to case.
    const QStringList& EntryKeys() const;

private:
    TQVLangInifile* FOwner;
    QString FSectionName;
    TLangNameMap<std::unique_ptr<TQVLangSectionEntry>> FEntries;
    // Sorted when asked for, so that reading a section costs no more than its length.
    mutable QStringList FEntryKeys;
    mutable bool FEntryKeysSorted = true;
};

class TQVLangInifile {
public:
    TQVLangInifile();
    ~TQVLangInifile();
    TQVLangInifile(const TQVLangInifile&) = delete;
    TQVLangInifile& operator=(const TQVLangInifile&) = delete;

    // Reads the file as the reader of that layer and merges its sections.
    void AddInifile(const QString& iniPath, TQVLangType typ);
    // Merges every section of one layer's file into the store.
    void ReadSections(TQVLangType typ);
    // The stored value, else the default; an entry with an empty value gives the empty text.
    QString GetString(const QString& section, const QString& entry,
                      const QString& defaultValue) const;

    const TQVLangSection* Section(const QString& name) const;
    // Sorted without regard to case.
    const QStringList& SectionKeys() const;
    // The reader of a layer; null until its file is added.
    const TQVLangFileReader* Reader(TQVLangType typ) const;
    const TQVLangFileReader* Inifile() const { return FIniFile.get(); }

private:
    std::unique_ptr<TQVLangFileReader>& ReaderSlot(TQVLangType typ);

    TLangNameMap<std::unique_ptr<TQVLangSection>> FSections;
    mutable QStringList FSectionKeys;
    mutable bool FSectionKeysSorted = true;
    std::unique_ptr<TQVLangFileReader> FIniFile;
    std::unique_ptr<TQVLangFileReader> FUserInifile;
    std::unique_ptr<TQVLangFileReader> FCustomInifile;
    std::unique_ptr<TQVLangFileReader> FProInifile;
};

} // namespace qv
