// Reading and writing settings and language files: large language files (many keys in one
// section, many sections), a large section read whole, and a settings save of many keys.

#include <benchmark/benchmark.h>

#include "foundation/ini_file.h"
#include "foundation/lang_ini_file.h"

#include <QFile>
#include <QTemporaryDir>

using namespace qv;

namespace {

// Generates INI files on demand in one temporary directory and times loading, listing and saving
// them. The benchmarks get their input path from KeysInOneSection or ManySections, which go
// through MakeFile, so a file is written before the timed loop and shared by benchmarks asking for
// the same size. The directory is a function-local static, made at the first call and removed at
// program exit. The save benchmark alone writes its own file anew in each iteration.
QTemporaryDir& Dir() {
    static QTemporaryDir dir;
    return dir;
}

// A file made once per name.
QString MakeFile(const QString& name, const std::function<QByteArray()>& content) {
    const QString path = Dir().filePath(name);
    // The content callback runs only when the file is absent. The name must therefore identify the
    // content, which is why both callers put the count in it.
    if (!QFile::exists(path)) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(content());
    }
    // The QFile was closed at the end of the block above, so its buffered data has been written
    // out before a reader gets the path.
    return path;
}

// For keys = 2 the file holds the section line, then LABEL_0=Label number 0 and LABEL_1=Label
// number 1.
QString KeysInOneSection(int keys) {
    return MakeFile(QStringLiteral("keys%1.ini").arg(keys), [keys] {
        QByteArray text = "[UI_LABELS]\n";
        for (int i = 0; i < keys; ++i)
            text += "LABEL_" + QByteArray::number(i) + "=Label number " + QByteArray::number(i) +
                    "\n";
        return text;
    });
}

QString ManySections(int sections) {
    return MakeFile(QStringLiteral("sections%1.ini").arg(sections), [sections] {
        QByteArray text;
        for (int i = 0; i < sections; ++i)
            text += "[SECTION_" + QByteArray::number(i) + "]\nKEY=Value " + QByteArray::number(i) +
                    "\n";
        return text;
    });
}

void BM_LanguageFileKeysInOneSection(benchmark::State& state) {
    const QString path = KeysInOneSection(int(state.range(0)));
    for (auto _ : state) {
        // A new object per iteration makes each one load the file again.
        TQVLangInifile lang;
        lang.AddInifile(path, TQVLangType::qvlMain);
        benchmark::DoNotOptimize(lang.Section(QStringLiteral("UI_LABELS"))->EntryKeys().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LanguageFileKeysInOneSection)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_LanguageFileManySections(benchmark::State& state) {
    const QString path = ManySections(int(state.range(0)));
    for (auto _ : state) {
        TQVLangInifile lang;
        lang.AddInifile(path, TQVLangType::qvlMain);
        benchmark::DoNotOptimize(lang.SectionKeys().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LanguageFileManySections)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_SettingsFileManySections(benchmark::State& state) {
    // With the same count, this is the very file the language benchmark uses, so the two loaders
    // can be compared on equal input.
    const QString path = ManySections(int(state.range(0)));
    for (auto _ : state) {
        TUTF8IniFile ini(path);
        benchmark::DoNotOptimize(ini.ReadSections().size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SettingsFileManySections)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_ReadSectionValues(benchmark::State& state) {
    // Created outside the loop, so its construction is not timed.
    TUTF8IniFile ini(KeysInOneSection(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ini.ReadSectionValues(QStringLiteral("ui_labels")).size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSectionValues)->Arg(20000)->Unit(benchmark::kMillisecond);

// A settings save: n new keys written, the file committed once, and every key read back.
void BM_SettingsWriteAndReadKeys(benchmark::State& state) {
    const int n = int(state.range(0));
    const QString path = Dir().filePath(QStringLiteral("settings.ini"));
    QStringList keys;
    for (int i = 0; i < n; ++i)
        keys.append(QStringLiteral("Column%1Width").arg(i));
    for (auto _ : state) {
        // Without the removal, later iterations would overwrite existing keys and no longer
        // measure adding new ones.
        QFile::remove(path);
        TUTF8IniFile ini(path);
        for (int i = 0; i < n; ++i)
            ini.WriteInteger(QStringLiteral("GuestList"), keys[i], i);
        // Called once after the last write, so the figure holds one commit and not one per key.
        ini.UpdateFile();
        qint64 sum = 0;
        // Reads from the same object, not a reopened file, and spells the section in lower case.
        // If every key is found, the sum for 1000 keys is 499500.
        for (int i = 0; i < n; ++i)
            sum += ini.ReadInteger(QStringLiteral("guestlist"), keys[i], 0);
        benchmark::DoNotOptimize(sum);
    }
    // One item is a key both written and read back.
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SettingsWriteAndReadKeys)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
