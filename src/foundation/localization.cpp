#include "foundation/localization.h"

#include "foundation/checked_file.h"

#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/lang_ini_file.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/shell_services.h"
#include "foundation/text_helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <QLocale>
#include <QRecursiveMutex>
#include <QSet>

#include <QMutex>

#include <atomic>
#include <cmath>
#include <map>
#include <memory>

namespace qv {

namespace {

const QString kMissing = QStringLiteral("<MISSING_LOCALIZATION>");
const QString kDefaultLanguage = QStringLiteral("DE");

// Lookups may come from the logger on any thread; one lock guards the store and the
// missing-text file.
QRecursiveMutex gLock;
std::unique_ptr<TQVLangInifile> gStore;
QString gCurrentLanguage = kDefaultLanguage;
// Keys already recorded (or found in the file) since it was opened: each is written once.
QSet<QString> gRecorded;
std::unique_ptr<TUTF8IniFile> gMissingFile;
// Set after a write failed: the file is not tried again until it is reopened.
bool gMissingFileBroken = false;
// Recorded texts not written yet, and whether a write is queued on the application's thread:
// the file is written once for all texts recorded while one event is handled, not once a text.
bool gMissingDirty = false;
bool gMissingWriteQueued = false;
// Counts the language changes: collators kept for a thread are made anew after one.
std::atomic<int> gLanguageGeneration{0};
// Set once the program's statics are being destroyed: nothing more is recorded.
bool gClosing = false;

// The missing-text file is not tried again until it is reopened; said once in the log. The
// lock is held.
void GiveUpMissingFile(const QString& reason) {
    gMissingFileBroken = true;
    TQVLogger::Log(FormatText(
        LocalizeText(QStringLiteral("LOG_MESSAGES"), QStringLiteral("MISSING_TEXTS_NOT_SAVED"),
                     QStringLiteral("Missing texts cannot be recorded: %s")),
        {reason}));
}

// Writes the recorded texts; the lock is held.
void WriteMissingFile() {
    if (!gMissingDirty) return;
    gMissingDirty = false;
    if (!gMissingFile || gMissingFileBroken) return;
    try {
        gMissingFile->UpdateFile();
    } catch (const EIniFileException& e) {
        // A settings folder that cannot be written must not break the user interface.
        GiveUpMissingFile(e.Message());
    }
}

// The write comes when the application's thread next handles its events, and at the latest when
// the application ends; without an application at once.
void QueueMissingWrite() {
    if (gMissingWriteQueued) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        WriteMissingFile();
        return;
    }
    static const bool atExit = [] {
        qAddPostRoutine(FlushMissingTexts);
        return true;
    }();
    Q_UNUSED(atExit);
    gMissingWriteQueued = true;
    QMetaObject::invokeMethod(app, [] { FlushMissingTexts(); }, Qt::QueuedConnection);
}

QString LangFileName(const QString& code) {
    return QStringLiteral("qvlang_") + code + ".ini";
}

void OpenMissingFile(const QString& code) {
    const QString path = GetUserConfigPath(LangFileName(code));
    if (gMissingFile && gMissingFile->FileName().compare(path, Qt::CaseInsensitive) == 0) return;
    WriteMissingFile();
    gMissingFile = std::make_unique<TUTF8IniFile>(path);
    gRecorded.clear();
    gMissingFileBroken = false;
}

void RecordMissing(const QString& section, const QString& key, const QString& defaultValue) {
    if (gClosing) return;
    const QString id = section + QChar(0x1F) + key;
    if (gRecorded.contains(id)) return;
    gRecorded.insert(id);
    if (!gMissingFile) OpenMissingFile(gCurrentLanguage);
    if (gMissingFileBroken) return;
    if (gMissingFile->ReadString(section, key, kMissing) == defaultValue) return;
    // Keys are often values of the event (a guest's menu "Fisch = ja"): recording them is a help
    // for translators and never stops a lookup.
    try {
        gMissingFile->WriteString(section, key, defaultValue);
    } catch (const EIniFileException& e) {
        // A key the file cannot hold could not be translated in a language file either: it is
        // left out. A file that could not be read is said once and not tried again.
        if (!gMissingFile->ReadError().isEmpty()) GiveUpMissingFile(e.Message());
        return;
    }
    gMissingDirty = true;
    QueueMissingWrite();
}

// The text, or the default (then recorded); found tells which.
QString Lookup(const QString& section, const QString& key, const QString& defaultValue,
               bool& found) {
    found = false;
    if (key.isEmpty()) return QString();
    QMutexLocker lock(&gLock);
    if (!gStore) return defaultValue;
    const QString text = gStore->GetString(section, key, kMissing);
    if (text != kMissing) {
        found = true;
        return text;
    }
    RecordMissing(section, key, defaultValue);
    return defaultValue;
}

// The extension from the last dot of the file part is replaced; a name without one gets it.
QString ChangeFileExt(const QString& name, const QString& ext) {
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    const qsizetype dot = name.lastIndexOf(u'.');
    return (dot > slash ? name.left(dot) : name) + ext;
}

// The missing-text file writes what it holds when it is destroyed, and a failure of that write
// looks up its own message. Declared after everything a lookup uses, this closes the file while
// they still live, instead of after the recorded keys are gone.
struct TMissingFileCloser {
    ~TMissingFileCloser() {
        QMutexLocker lock(&gLock);
        gClosing = true;
        gMissingFile.reset();
    }
} gMissingFileCloser;

} // namespace

QString GetLanguage() {
    const QString stored = ShellServices().StoredLanguage().toUpper();
    return stored.isEmpty() ? kDefaultLanguage : stored;
}

void SetLanguage(const QString& code) {
    const QString lang = code.toUpper();
    ShellServices().StoreLanguage(lang);
    gLanguageGeneration.fetch_add(1, std::memory_order_release);
    const QString partner = ReadPartnerId(ShellServices().ProgramConfig());
    QMutexLocker lock(&gLock);
    gCurrentLanguage = lang;
    gStore.reset();
    auto store = std::make_unique<TQVLangInifile>();
    store->AddInifile(GetConfigFilePath(LangFileName(lang)), TQVLangType::qvlMain);
    store->AddInifile(GetConfigFilePath(LangFileName(QStringLiteral("pro_") + lang)),
                      TQVLangType::qvlPro);
    store->AddInifile(GetConfigFilePath(LangFileName(partner + u'_' + lang)),
                      TQVLangType::qvlCustom);
    gStore = std::move(store);
    OpenMissingFile(lang);
    lock.unlock();
    // Qt's own windows and controls (print and page dialogs, spin boxes, date edits) write
    // numbers and dates as the program does.
    QLocale::setDefault(ProgramLocale());
    LoadQtTranslations(lang);
}

QLocale ProgramLocale() {
    // The one place that decides how numbers, amounts, dates and times are written and read: the
    // program's language, whatever the system's locale. Kept per thread for the last code asked.
    struct TCached {
        QString Code;
        QLocale Locale = QLocale::c();
    };
    static thread_local TCached cached;
    const QString code = GetLanguage();
    if (cached.Code != code) {
        const QLocale locale(code.toLower());
        cached.Locale = locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
        cached.Code = code;
    }
    return cached.Locale;
}

QCollator NameCollator() {
    // The program's language, not the system's: under a C locale Qt would compare code points.
    QCollator collator(ProgramLocale());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    return collator;
}

const QCollator& ThreadNameCollator() {
    struct TCached {
        int Generation = -1;
        QCollator Collator;
    };
    static thread_local TCached cached;
    const int generation = gLanguageGeneration.load(std::memory_order_acquire);
    if (cached.Generation != generation) {
        cached.Collator = NameCollator();
        cached.Generation = generation;
    }
    return cached.Collator;
}

QString LocalizedNumber(double value, int decimals) {
    QLocale locale = ProgramLocale();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return decimals < 0 ? locale.toString(value, 'g', QLocale::FloatingPointShortest)
                        : locale.toString(value, 'f', decimals);
}

bool ReadAmountText(const QString& text, double& value) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    bool ok = false;
    double v = ProgramLocale().toDouble(t, &ok);
    // QString::toDouble reads "." before the decimals and no thousands separators.
    if (!ok) v = t.toDouble(&ok);
    for (const QLocale& other : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::English, QLocale::UnitedStates)})
        if (!ok) v = other.toDouble(t, &ok);
    // No price comes near a hundred billion: larger numbers are no amounts, so that sums of
    // them in ten-thousandths stay in range.
    if (!ok || !std::isfinite(v) || std::abs(v) >= 1e11) return false;
    value = v;
    return true;
}

QString FormatMoney(double amount, const QString& currency) {
    const QLocale locale = ProgramLocale();
    const double cents = std::round(amount * 100.0);
    const QString sign = cents < 0 ? locale.negativeSign() : QString();
    const QString number = locale.toString(std::abs(cents) / 100.0, 'f', 2);
    if (currency.isEmpty()) return sign + number;
    // Where the language writes its currency; a blank that does not break parts a code of
    // letters ("CHF") from the number, and the number from a currency written after it.
    const bool before = locale.toCurrencyString(1.0, QStringLiteral("X")).contains(QLatin1String("X1"));
    const QChar nbsp(0x00A0);
    if (before) return sign + currency + (currency.back().isLetter() ? QString(nbsp) : QString()) + number;
    return sign + number + nbsp + currency;
}

void LoadQtTranslations(const QString& code) {
    // Qt's own dialogs (files, printing, colours) and standard buttons speak the program's
    // language: Qt's translations ("qtbase_de.qm" ...) from Qt's translations folder.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    static QTranslator* translator = nullptr;
    if (translator) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
        translator = nullptr;
    }
    auto loaded = std::make_unique<QTranslator>();
    if (!loaded->load(QStringLiteral("qtbase_") + code.toLower(), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return; // English, or a language Qt has no texts for
    translator = loaded.release();
    QCoreApplication::installTranslator(translator);
}

void FlushMissingTexts() {
    QMutexLocker lock(&gLock);
    gMissingWriteQueued = false;
    WriteMissingFile();
}

QString WriteMissingTexts() {
    QMutexLocker lock(&gLock);
    gMissingDirty = false;
    if (!gMissingFile || !gMissingFile->Modified()) return {};
    try {
        gMissingFile->UpdateFile();
        gMissingFileBroken = false;
        return {};
    } catch (const EIniFileException& e) {
        gMissingFileBroken = true;
        return e.Message();
    }
}

const TQVLangInifile* LanguageStore() {
    QMutexLocker lock(&gLock);
    return gStore.get();
}

QString LocalizeString(const QString& section, const QString& key, const QString& defaultValue) {
    bool found = false;
    return Lookup(section, key, defaultValue, found);
}

QStringList LocalizeStringInEveryLanguage(const QString& section, const QString& key) {
    if (key.isEmpty()) return {};
    // Each language's layers are read once per folder: the files do not change meanwhile.
    static QMutex storesLock;
    static std::map<QString, std::unique_ptr<TQVLangInifile>> stores;
    QStringList codes = GetLanguageCodes(ShellServices().ProgramConfig());
    QString current;
    {
        QMutexLocker lock(&gLock);
        current = gCurrentLanguage;
    }
    codes.append(current);
    // And every language the configuration folder has a file of.
    const QDir folder = QFileInfo(GetConfigFilePath(LangFileName(current))).absoluteDir();
    for (const QString& name : folder.entryList({QStringLiteral("qvlang_??.ini")}, QDir::Files))
        codes.append(name.mid(7, 2));
    const QString partner = ReadPartnerId(ShellServices().ProgramConfig());
    QStringList texts;
    QMutexLocker lock(&storesLock);
    for (const QString& code : std::as_const(codes)) {
        const QString lang = code.trimmed().toUpper();
        if (lang.isEmpty()) continue;
        const QString mainfile = GetConfigFilePath(LangFileName(lang));
        std::unique_ptr<TQVLangInifile>& store = stores[mainfile + QChar(0x1F) + partner];
        if (!store) {
            store = std::make_unique<TQVLangInifile>();
            store->AddInifile(mainfile, TQVLangType::qvlMain);
            store->AddInifile(GetConfigFilePath(LangFileName(QStringLiteral("pro_") + lang)), TQVLangType::qvlPro);
            store->AddInifile(GetConfigFilePath(LangFileName(partner + u'_' + lang)), TQVLangType::qvlCustom);
        }
        const QString text = store->GetString(section, key, kMissing);
        if (text != kMissing && !texts.contains(text)) texts.append(text);
    }
    return texts;
}

QString LocalizeText(const QString& section, const QString& key, const QString& defaultValue) {
    bool found = false;
    QString text = Lookup(section, key, defaultValue, found);
    text.replace(QLatin1String("\\n"), QLatin1String("\r\n"));
    return text;
}

QString LocalizeTextLF(const QString& section, const QString& key, const QString& defaultValue) {
    bool found = false;
    QString text = Lookup(section, key, defaultValue, found);
    if (!found) text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

QString LocalizeCommaList(const QString& text) {
    QStringList items = CommaTextToList(text);
    for (QString& item : items)
        item = LocalizeString(QStringLiteral("DATA_TEXT"), item, item);
    if (items.size() == 1) return items.first();
    return ListToCommaText(items);
}

QString LocalizeFormDescription(const QString& formName, const QString& value) {
    if (value.size() <= 1 || !value.startsWith(u'$')) return value;
    const QString key = value.mid(1);
    const QString fallback = LocalizeString(QStringLiteral("DATA_TEXT"), key, key);
    return LocalizeString(QStringLiteral("FORM_DESCRIPTIONS"), formName + u'_' + key, fallback);
}

QString GetInputFormXmlPath(const QString& name) {
    const QString fallback = ChangeFileExt(name + u'_' + GetLanguage(), QStringLiteral(".xml"));
    return GetFormFilePath(LocalizeString(QStringLiteral("INPUT_FORMS"), name, fallback));
}

QString LoadInputFormXml(const QString& name) {
    QByteArray bytes;
    QString error;
    if (ReadRegularFile(GetInputFormXmlPath(name), MaxIniFileSize, bytes, error) !=
        TFileReadResult::Read)
        return QString();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    // Files without the UTF-8 declaration are in the old single-byte code page.
    if (bytes.contains("encoding=\"UTF-8\"")) return QString::fromUtf8(bytes);
    return DecodeWindows1252(bytes);
}

QStringList GetLanguageCodes(TCustomIniFile* config) {
    if (!config) return {};
    return config->ReadSection(QStringLiteral("Languages"));
}

QString GetSystemLanguage() {
    const QLocale locale;
    if (locale.language() == QLocale::AnyLanguage) return QString();
    const QString code = QLocale::languageToCode(locale.language());
    if (code.isEmpty()) return QString();
    for (const char* known : {"en", "de", "fr"})
        if (code.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return code;
    return QStringLiteral("en");
}

bool StartsText(const QString& text, const QString& prefix) {
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool EndsText(const QString& text, const QString& suffix) {
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace qv
