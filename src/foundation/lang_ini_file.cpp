#include "foundation/lang_ini_file.h"

#include "foundation/ini_file.h"

#include <QFile>

namespace qv {

namespace {
// Adds a name to a list sorted without regard to case; a name already there is ignored.
void AddSorted(QStringList& list, const QString& name) {
    const auto less = [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    };
    const auto it = std::lower_bound(list.begin(), list.end(), name, less);
    if (it != list.end() && *it == name) return;
    list.insert(it, name);
}
} // namespace

// ---- TQVLangFileReader ----

TQVLangFileReader::TQVLangFileReader(const QString& path) : FPath(path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    TSection* current = nullptr;
    for (const QString& line : SplitIniText(file.readAll())) {
        const TIniLine parsed = ParseIniLine(line);
        if (parsed.kind == TIniLine::Section) {
            current = nullptr;
            for (TSection& s : FSections)
                if (s.name == parsed.name) current = &s;
            if (!current) {
                FSections.push_back({parsed.name, {}});
                current = &FSections.back();
            }
        } else if (parsed.kind == TIniLine::Entry && current) {
            bool known = false;
            for (const auto& e : current->entries)
                if (e.first == parsed.name) known = true;
            if (!known) current->entries.emplace_back(parsed.name, parsed.value);
        }
    }
}

const TQVLangFileReader::TSection* TQVLangFileReader::FindSection(const QString& name) const {
    for (const TSection& s : FSections)
        if (s.name == name) return &s;
    return nullptr;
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
    AddSorted(FEntryKeys, key);
    FEntries[key] = std::make_unique<TQVLangSectionEntry>(key, typ, value);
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
    ReaderSlot(typ) = std::make_unique<TQVLangFileReader>(iniPath);
    ReadSections(typ);
}

void TQVLangInifile::ReadSections(TQVLangType typ) {
    const TQVLangFileReader* reader = Reader(typ);
    if (!reader) return;
    for (const TQVLangFileReader::TSection& s : reader->Sections()) {
        auto it = FSections.find(s.name);
        if (it == FSections.end()) {
            FSections.emplace(s.name, std::make_unique<TQVLangSection>(this, s.name, typ));
            AddSorted(FSectionKeys, s.name);
        } else {
            it->second->ReadEntries(typ);
        }
    }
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
