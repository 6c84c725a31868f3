// Settings files (read, changed and written back) and language files.

#include "foundation/ini_file.h"
#include "foundation/lang_ini_file.h"
#include "fuzz_support.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString path = fuzz::ScratchFile(fuzz::Bytes(data, size), QStringLiteral(".ini"));
    {
        // The braces end this object's life before the language reader is given the same path
        // below.
        TUTF8IniFile ini(path);
        const QStringList sections = ini.ReadSections();
        for (const QString& section : sections) {
            for (const QString& key : ini.ReadSection(section))
                ini.ReadString(section, key, QString());
            ini.ReadSectionValues(section);
        }
        try {
            // front() and back() need a non-empty list. With a single section both name the same
            // one, so the key just written is deleted again.
            if (!sections.isEmpty()) {
                ini.WriteString(sections.front(), QStringLiteral("fuzz"), sections.back());
                ini.DeleteKey(sections.back(), QStringLiteral("fuzz"));
            }
            ini.WriteInteger(QStringLiteral("Fuzz"), QStringLiteral("Count"), int(size));
            ini.UpdateFile();
        } catch (const EIniFileException&) {
            // a name that cannot be stored is refused: fine
        }
    }
    TQVLangInifile lang;
    // The same file goes in as main and as user language, so the second load meets sections and
    // keys the first may already hold.
    lang.AddInifile(path, TQVLangType::qvlMain);
    lang.AddInifile(path, TQVLangType::qvlUser);
    for (const QString& section : lang.SectionKeys())
        if (const TQVLangSection* s = lang.Section(section))
            for (const QString& key : s->EntryKeys())
                lang.GetString(section, key, QString());
    return 0;
}
