/*
 * Merges language files into one table of sections and keys in which the file merged last wins.
 * AddInifile parses a file into a TQVLangFileReader, puts it in its layer's slot, then hands its
 * sections to TQVLangSection objects, which fetch their entries back through the owner's Reader.
 * The slot must therefore be filled before the merge. Lookups go from GetString through the
 * section to the entry and never touch the files. Precedence follows the order of the calls, not
 * the TQVLangType values.
 */
#include "foundation/lang_ini_file.h"

#include "foundation/checked_file.h"
#include "foundation/ini_file.h"

#include <QSet>

namespace qv {

namespace {
// Sorts names without regard to case (names differing only in case in code-unit order). The
// lists hold no name twice. Each name is folded once, not at every comparison.
void SortNames(QStringList& list) {
    std::vector<std::pair<QString, QString>> folded;
    folded.reserve(size_t(list.size()));
    // The names are moved out here, so the list holds only emptied strings until it is cleared and
    // refilled.
    for (QString& name : list)
        folded.emplace_back(name.toCaseFolded(), std::move(name));
    std::sort(folded.begin(), folded.end());
    list.clear();
    for (auto& [key, name] : folded)
        list.append(std::move(name));
}
} // namespace

size_t TLangNameHash::operator()(const QString& name) const noexcept {
    // Surrogates are left out: characters beyond the basic plane still compare, they only share
    // the hash of their neighbours.
    size_t h = 1469598103934665603ull;
    // Names that TLangNameEqual calls equal must hash alike or lookups would miss them: "Ok" and
    // "OK" fold to the same units. Half a surrogate pair cannot be folded alone, so mixing it in
    // could part two case forms of one character.
    for (const QChar c : name) {
        if (c.isSurrogate()) continue;
        h = (h ^ QChar::toCaseFolded(c.unicode())) * 1099511628211ull;
    }
    return h;
}

// ---- TQVLangFileReader ----

TQVLangFileReader::TQVLangFileReader(const QString& path) : FPath(path) {
    QByteArray bytes;
    if (ReadRegularFile(path, MaxIniFileSize, bytes, FReadError) != TFileReadResult::Read) return;
    // The keys seen so far, folded, with the index of their section.
    QSet<std::pair<size_t, QString>> seen;
    // An index, not a pointer, because FSections may reallocate as it grows.
    size_t current = 0;
    bool inSection = false;
    for (const QString& line : SplitIniText(bytes)) {
        const TIniLine parsed = ParseIniLine(line);
        if (parsed.kind == TIniLine::Section) {
            // The size taken before the push is the index the new section will get. With [A], [B],
            // [a] the third header finds index 0, and its entries join those of A.
            const auto [it, added] = FSectionIndex.try_emplace(parsed.name, FSections.size());
            if (added) FSections.push_back({parsed.name, {}});
            current = it->second;
            inSection = true;
        } else if (parsed.kind == TIniLine::Entry && inSection) {
            // The set grows only for a new key, so after "Ok=1" a line "OK=2" in the same section
            // is dropped. Entries above the first section header never get here.
            const qsizetype before = seen.size();
            seen.insert({current, parsed.name.toCaseFolded()});
            if (seen.size() != before)
                FSections[current].entries.emplace_back(parsed.name, parsed.value);
        }
    }
}

const TQVLangFileReader::TSection* TQVLangFileReader::FindSection(const QString& name) const {
    const auto it = FSectionIndex.find(name);
    return it == FSectionIndex.end() ? nullptr : &FSections[it->second];
}

// ---- TQVLangSection ----

TQVLangSection::TQVLangSection(TQVLangInifile* owner, const QString& section, TQVLangType typ)
    : FOwner(owner), FSectionName(section) {
    ReadEntries(typ);
}

void TQVLangSection::ReadEntries(TQVLangType typ) {
    const TQVLangFileReader* reader = FOwner->Reader(typ);
    if (!reader) return;
    const TQVLangFileReader::TSection* section = reader->FindSection(FSectionName);
    if (!section) return;
    for (const auto& [key, value] : section->entries)
        AddEntry(key, value, typ);
}

void TQVLangSection::AddEntry(const QString& key, const QString& value, TQVLangType typ) {
    // A missing key gets a null slot here, which marks it as new. Replacing an entry destroys the
    // old object, so pointers obtained from Entry do not outlive a merge that brings the same key.
    std::unique_ptr<TQVLangSectionEntry>& slot = FEntries[key];
    if (!slot) {
        FEntryKeys.append(key);
        FEntryKeysSorted = false;
    }
    // The key keeps the spelling it was first listed with.
    slot = std::make_unique<TQVLangSectionEntry>(slot ? slot->Key() : key, typ, value);
}

const QStringList& TQVLangSection::EntryKeys() const {
    // Sorts in place despite the const, so the first call after new keys arrive modifies the list.
    if (!FEntryKeysSorted) {
        SortNames(FEntryKeys);
        FEntryKeysSorted = true;
    }
    return FEntryKeys;
}

const TQVLangSectionEntry* TQVLangSection::Entry(const QString& key) const {
    const auto it = FEntries.find(key);
    return it == FEntries.end() ? nullptr : it->second.get();
}

// ---- TQVLangInifile ----

TQVLangInifile::TQVLangInifile() = default;
TQVLangInifile::~TQVLangInifile() = default;

std::unique_ptr<TQVLangFileReader>& TQVLangInifile::ReaderSlot(TQVLangType typ) {
    switch (typ) {
    case TQVLangType::qvlMain:
        return FIniFile;
    case TQVLangType::qvlUser:
        return FUserInifile;
    case TQVLangType::qvlCustom:
        return FCustomInifile;
    case TQVLangType::qvlPro:
        return FProInifile;
    }
    return FIniFile;
}

const TQVLangFileReader* TQVLangInifile::Reader(TQVLangType typ) const {
    return const_cast<TQVLangInifile*>(this)->ReaderSlot(typ).get();
}

void TQVLangInifile::AddInifile(const QString& iniPath, TQVLangType typ) {
    // Adding a second file for the same layer replaces the reader, but entries merged from the
    // first stay unless overwritten. If main has "Ok=Yes" and user, added later, has "ok=Fine",
    // GetString returns "Fine" and the key is still listed as "Ok".
    ReaderSlot(typ) = std::make_unique<TQVLangFileReader>(iniPath);
    ReadSections(typ);
}

void TQVLangInifile::ReadSections(TQVLangType typ) {
    const TQVLangFileReader* reader = Reader(typ);
    if (!reader) return;
    for (const TQVLangFileReader::TSection& s : reader->Sections()) {
        auto it = FSections.find(s.name);
        if (it == FSections.end()) {
            // The constructor already reads this layer's entries, so only sections known before
            // need ReadEntries.
            FSections.emplace(s.name, std::make_unique<TQVLangSection>(this, s.name, typ));
            FSectionKeys.append(s.name);
            FSectionKeysSorted = false;
        } else {
            it->second->ReadEntries(typ);
        }
    }
}

const QStringList& TQVLangInifile::SectionKeys() const {
    if (!FSectionKeysSorted) {
        SortNames(FSectionKeys);
        FSectionKeysSorted = true;
    }
    return FSectionKeys;
}

const TQVLangSection* TQVLangInifile::Section(const QString& name) const {
    const auto it = FSections.find(name);
    return it == FSections.end() ? nullptr : it->second.get();
}

QString TQVLangInifile::GetString(const QString& section, const QString& entry,
                                  const QString& defaultValue) const {
    const TQVLangSection* s = Section(section);
    const TQVLangSectionEntry* e = s ? s->Entry(entry) : nullptr;
    return e ? e->Value() : defaultValue;
}

} // namespace qv
