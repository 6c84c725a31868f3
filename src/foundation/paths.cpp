/*
 * Builds the paths of the program's files from the program, user and documents folders, and finds
 * files whose stored names differ in letter case from those on disk. The three roots are worked
 * out anew on every call. Names below the program's sub-folders are joined with JoinPath and
 * passed to ResolvePathCase, which walks the path part by part and asks EntryAnyCase about folders
 * whose listings are cached under a lock. A returned path may name nothing, so callers have to
 * test it. Form and image lookups also depend on the partner folder, which must be set before
 * them.
 */
#include "foundation/paths.h"

#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/shell_services.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QDirIterator>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

#include <algorithm>
#include <ctime>

namespace qv {

namespace {

// Serves both as the partner id when none is configured and as the second folder tried for forms
// and images.
const QString kLayerFolder = QStringLiteral("pro");

QString gPartnerFolder;
IQVFolderPicker* gFolderPicker = nullptr;

QString EnvFolder(const char* name) {
    return NormalizeSeparators(qEnvironmentVariable(name));
}

// With the executable in /opt/q/bin and a folder /opt/q/config, the result is /opt/q.
QString ProgramFolder() {
    const QString fromEnv = EnvFolder("QUORVEL_PROGRAM_DIR");
    if (!fromEnv.isEmpty()) return fromEnv;
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(JoinPath(exeDir, QStringLiteral("config"))).isDir()) return exeDir;
    QDir up(exeDir);
    if (up.cdUp() && QFileInfo(up.filePath(QStringLiteral("config"))).isDir())
        return up.absolutePath();
    return exeDir;
}

QString UserFolder() {
    const QString fromEnv = EnvFolder("QUORVEL_USER_DIR");
    if (!fromEnv.isEmpty()) return fromEnv;
    return JoinPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                    QStringLiteral("Quorvel"));
}

QString DocumentsFolder() {
    const QString fromEnv = EnvFolder("QUORVEL_DOCUMENTS_DIR");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString FontFolder() {
    return QStringLiteral("/usr/share/fonts");
}

// The name in a folder below the user folder, which is created when missing.
QString InUserFolder(const QString& folder, const QString& name) {
    const QString dir = JoinPath(UserFolder(), folder);
    // Makes the folder itself but not sub-folders that name may contain.
    QDir().mkpath(dir);
    return JoinPath(dir, NormalizeSeparators(name));
}

// found may be null; it is written only on success, so a caller's value survives a failed lookup.
bool IsFileAnyCase(const QString& path, QString* found) {
    const QString resolved = ResolvePathCase(path);
    if (!QFileInfo(resolved).isFile()) return false;
    if (found) *found = resolved;
    return true;
}

// The image folder of a sub-folder, with a trailing separator.
QString ImageFolder(const QString& subFolder) {
    QString dir = JoinPath(GetAppFilePath(QStringLiteral("images")), subFolder);
    // The separator at the end keeps a prefix test honest: "images/objects2/a.png" does not start
    // with "images/objects/".
    if (!dir.endsWith(u'/')) dir += u'/';
    return dir;
}

// A relative path gives false even if it would resolve into the folder.
bool StartsWithImageFolder(const QString& path, const QString& subFolder) {
    return IsAbsolutePath(path) &&
           NormalizeSeparators(path).startsWith(ImageFolder(subFolder), Qt::CaseInsensitive);
}

} // namespace

const QString& PartnerFolder() {
    return gPartnerFolder;
}

void SetPartnerFolder(const QString& name) {
    gPartnerFolder = name;
}

QString ReadPartnerId(TCustomIniFile* config) {
    if (!config) return kLayerFolder;
    return config->ReadString(QStringLiteral("Product Customization"), QStringLiteral("PartnerId"),
                              kLayerFolder);
}

QString NormalizeSeparators(const QString& path) {
    QString p = path;
    p.replace(u'\\', u'/');
    return p;
}

// "a/" and "/b" give "a/b". An empty name gives the folder with a trailing separator, and an empty
// folder gives "/name", a rooted path, which is why ResolvePathCase does not call this while its
// current folder is empty.
QString JoinPath(const QString& folder, const QString& name) {
    QString f = NormalizeSeparators(folder);
    QString n = NormalizeSeparators(name);
    if (!f.endsWith(u'/')) f += u'/';
    while (n.startsWith(u'/'))
        n.remove(0, 1);
    return f + n;
}

bool IsAbsolutePath(const QString& path) {
    // Also covers a network path whose separators were already normalized to "//server/share".
    if (path.startsWith(u'/')) return true;
    if (path.size() < 3) return false;
    return path.at(1) == u':' || path.startsWith(QLatin1String("\\\\"));
}

namespace {

// The entries of the folders searched without regard to letter case, each kept while its folder
// stays unchanged: adding, removing or renaming an entry changes the folder's modification and
// status-change times. Those times are coarse (a clock tick), so a folder changed in the last
// second may change again unseen: its listing is not kept. Looking up icons and pictures that
// have no file would otherwise list the same folders again and again.
struct TFolderListing {
    timespec Modified{};
    timespec Changed{};
    // False in a new entry, which forces the first listing; stays false while the folder's last
    // change is too recent for its times to be relied on.
    bool Settled = false;
    QHash<QString, QString> ByFoldedName; // the first entry in name order for each folded name
};

// Guards gListings and the listings in it. EntryAnyCase holds it while reading a folder and
// returns the name by value, so no reference into the table outlives the lock.
QMutex gListingLock;
QHash<QString, TFolderListing> gListings;

bool SameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The entry of the folder whose name equals name apart from letter case; empty when none does.
QString EntryAnyCase(const QString& folder, const QString& name) {
    struct stat st {};
    // The times are taken before the folder is listed, so a change made during the listing shows
    // as different times on the next call. A missing folder returns here and leaves no entry in
    // gListings.
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
    QMutexLocker lock(&gListingLock);
    TFolderListing& listing = gListings[folder];
    if (!listing.Settled || !SameTime(listing.Modified, st.st_mtim) ||
        !SameTime(listing.Changed, st.st_ctim)) {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        listing.Modified = st.st_mtim;
        listing.Changed = st.st_ctim;
        // A folder last changed in second 100 is not settled in second 101 (101 > 101 fails) but
        // is in second 102. Until then the listing serves the present call and the next call reads
        // the folder again.
        listing.Settled = now.tv_sec > std::max(st.st_mtim.tv_sec, st.st_ctim.tv_sec) + 1;
        listing.ByFoldedName.clear();
        const QStringList entries = QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries) {
            const QString folded = e.toCaseFolded();
            if (!listing.ByFoldedName.contains(folded)) listing.ByFoldedName.insert(folded, e);
        }
    }
    return listing.ByFoldedName.value(name.toCaseFolded());
}

} // namespace

// For "/data/Images/a.png" where the disk has "/data/images/A.png", the walk keeps "/data",
// replaces "Images" by "images" and then "a.png" by "A.png".
QString ResolvePathCase(const QString& path) {
    const QString p = NormalizeSeparators(path);
    if (p.isEmpty() || QFileInfo::exists(p)) return p;
    const bool absolute = p.startsWith(u'/');
    const QStringList parts = p.split(u'/', Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (const QString& part : parts) {
        const QString exact = current.isEmpty() ? part : JoinPath(current, part);
        // An exact match goes before one in another letter case, and avoids listing the folder.
        if (QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        // A relative path starts in the working directory, which needs the name "." to be listed.
        const QString match = EntryAnyCase(current.isEmpty() ? QStringLiteral(".") : current, part);
        // One part without a match gives back the whole path as asked for, not a half-corrected
        // one; the separators are normalized all the same.
        if (match.isEmpty()) return p;
        current = current.isEmpty() ? match : JoinPath(current, match);
    }
    return current;
}

bool FileExistsAnyCase(const QString& path) {
    return IsFileAnyCase(path, nullptr);
}

QString GetAppFilePath(const QString& name) {
    return JoinPath(ProgramFolder(), name);
}

QString GetTablesPath(const QString& name) {
    // An absolute name is returned as stored, with neither its separators nor its letter case
    // adjusted; the rooms and report templates follow the same rule.
    if (IsAbsolutePath(name)) return name;
    return ResolvePathCase(JoinPath(GetAppFilePath(QStringLiteral("tables")), name));
}

QString GetRoomsPath(const QString& name) {
    if (IsAbsolutePath(name)) return name;
    return ResolvePathCase(JoinPath(GetAppFilePath(QStringLiteral("rooms")), name));
}

QString GetReportTemplatePath(const QString& name) {
    if (IsAbsolutePath(name)) return name;
    return ResolvePathCase(JoinPath(GetAppFilePath(QStringLiteral("config/templates")), name));
}

QString GetCardTemplatePath(const QString& name) {
    // Has no branch for absolute names: JoinPath strips leading separators, so "/a.ini" is still
    // looked up below config/cards. Plans and help files behave alike.
    return ResolvePathCase(JoinPath(GetAppFilePath(QStringLiteral("config/cards")), name));
}

QString GetPlanTemplatePath(const QString& name) {
    return ResolvePathCase(JoinPath(GetAppFilePath(QStringLiteral("config/plans")), name));
}

QString GetHelpFilePath(const QString& name) {
    return ResolvePathCase(JoinPath(GetAppFilePath(QStringLiteral("help/") + GetLanguage()), name));
}

QString GetFontFilePath(const QString& name) {
    if (IsAbsolutePath(name)) return name;
    const QString direct = JoinPath(FontFolder(), name);
    QString found;
    if (IsFileAnyCase(direct, &found)) return found;
    // The search compares bare file names, so "truetype/Foo.ttf" is found as "foo.ttf" in whatever
    // sub-folder holds it.
    const QString fileName = QFileInfo(NormalizeSeparators(name)).fileName();
    QDirIterator it(FontFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().compare(fileName, Qt::CaseInsensitive) == 0) return it.filePath();
    }
    // Nothing was found; the caller gets the path where the font would be directly.
    return direct;
}

QString GetConfigFilePath(const QString& fileName, const QString& variant) {
    const QString plain = JoinPath(GetAppFilePath(QStringLiteral("config")), fileName);
    if (!variant.isEmpty()) {
        const QFileInfo info(plain);
        // completeBaseName cuts at the last dot: "a.b.ini" with variant "EN" becomes "a.b_EN.ini",
        // and "a" without a suffix becomes "a_EN". Folders within fileName are kept through
        // info.path().
        QString candidate = JoinPath(info.path(), info.completeBaseName() + u'_' + variant);
        if (!info.suffix().isEmpty()) candidate += u'.' + info.suffix();
        QString found;
        if (IsFileAnyCase(candidate, &found)) return found;
    }
    return ResolvePathCase(plain);
}

QString GetFormFilePath(const QString& name) {
    const QString forms = GetAppFilePath(QStringLiteral("config/forms"));
    QString found;
    // An empty partner must skip this step: JoinPath would drop the empty part and test
    // config/forms/name, letting the general file win over the one in "pro".
    if (!PartnerFolder().isEmpty() &&
        IsFileAnyCase(JoinPath(JoinPath(forms, PartnerFolder()), name), &found))
        return found;
    if (IsFileAnyCase(JoinPath(JoinPath(forms, kLayerFolder), name), &found)) return found;
    return ResolvePathCase(JoinPath(forms, name));
}

QString GetImagePath(const QString& name, const QString& subFolder) {
    if (IsAbsolutePath(name)) return name;
    QString sub = NormalizeSeparators(subFolder);
    QString fileName = NormalizeSeparators(name);
    // Without a sub-folder, folders in the name take its place, so that the partner folder goes
    // directly before the file name: "objects/chairs/a.png" is tried as
    // images/objects/chairs/<partner>/a.png. When subFolder is given, the name keeps its own
    // folders.
    if (sub.isEmpty()) {
        const qsizetype slash = fileName.lastIndexOf(u'/');
        if (slash >= 0) {
            sub = fileName.left(slash);
            fileName = fileName.mid(slash + 1);
        }
    }
    const QString images = GetAppFilePath(QStringLiteral("images"));
    // Pictures directly in images have no partner or "pro" variants.
    if (sub.isEmpty()) return ResolvePathCase(JoinPath(images, fileName));
    const QString folder = JoinPath(images, sub);
    QString found;
    if (!PartnerFolder().isEmpty() &&
        IsFileAnyCase(JoinPath(JoinPath(folder, PartnerFolder()), fileName), &found))
        return found;
    if (IsFileAnyCase(JoinPath(JoinPath(folder, kLayerFolder), fileName), &found)) return found;
    return ResolvePathCase(JoinPath(folder, fileName));
}

// path is both input and result and stays unchanged on false. The result keeps the folder in which
// the lookup found the file: "a.png" found in images/objects/pro becomes "pro/a.png".
bool ExtractRelativeImagePath(QString& path, const QString& subFolder) {
    const QString full = NormalizeSeparators(GetImagePath(path, subFolder));
    const QString base = ImageFolder(subFolder);
    if (!full.startsWith(base, Qt::CaseInsensitive)) return false;
    path = full.mid(base.size());
    return true;
}

bool IsObjectImagePath(const QString& path) {
    return StartsWithImageFolder(path, QStringLiteral("objects"));
}

bool IsTableImagePath(const QString& path) {
    return StartsWithImageFolder(path, QStringLiteral("tables"));
}

QString GetAppDataFolder() {
    const QString dir = UserFolder();
    QDir().mkpath(dir);
    return dir;
}

QString GetUserConfigPath(const QString& name) {
    return InUserFolder(QStringLiteral("config"), name);
}

QString GetUserCardPath(const QString& name) {
    return InUserFolder(QStringLiteral("config/cards"), name);
}

QString GetUserImagePath(const QString& name) {
    return InUserFolder(QStringLiteral("images"), name);
}

QString GetUserLogPath(const QString& name) {
    return InUserFolder(QStringLiteral("logs"), name);
}

QString GetTempImagePath(const QString& name) {
    return JoinPath(JoinPath(UserFolder(), QStringLiteral("temp/images")), name);
}

namespace {

const QString kDataFolderSection = QStringLiteral("UI_LABELS");
const QString kDataFolderKey = QStringLiteral("QUORVEL_FILES");
const QString kDataFolderDefault = QStringLiteral("Quorvel Data");

// The data-folder names of every language the program folder has texts of (each "qvlang_"
// file's text), and the default name.
QStringList DataFolderNamesOfAllLanguages() {
    QStringList names{kDataFolderDefault};
    // The English file serves just to locate the configuration folder in its real letter case; it
    // need not exist.
    const QDir config(QFileInfo(GetConfigFilePath(QStringLiteral("qvlang_EN.ini"))).absolutePath());
    // Sorting by name makes the order of the candidates, and so the folder picked when several
    // exist, the same on every run. The default name comes before them all.
    for (const QString& file : config.entryList({QStringLiteral("qvlang_*.ini")}, QDir::Files, QDir::Name)) {
        const QString name = TUTF8IniFile(config.filePath(file)).ReadString(kDataFolderSection, kDataFolderKey, QString()).trimmed();
        if (!name.isEmpty() && !names.contains(name)) names.append(name);
    }
    return names;
}

} // namespace

QString GetDocumentsDataFolder(const QString& path) {
    if (IsAbsolutePath(path)) return path;
    // The folder is named once, in the language of the day it is made; after that it is the
    // planner's folder whatever the language: a folder of another language's name that exists
    // is used on, so that a language switch never starts a second folder. The choice is kept
    // for each documents folder while it exists.
    static QMutex lock;
    static QHash<QString, QString> chosen;
    const QString documents = DocumentsFolder();
    // Held until the folder is made and remembered, so two threads cannot settle on different
    // names.
    QMutexLocker locker(&lock);
    // The key is the documents folder, so a changed QUORVEL_DOCUMENTS_DIR gets its own choice. A
    // remembered folder that has been deleted is chosen afresh.
    if (const auto it = chosen.constFind(documents); it != chosen.cend() && QFileInfo(*it).isDir()) return *it;
    QString folder = JoinPath(documents, LocalizeString(kDataFolderSection, kDataFolderKey, kDataFolderDefault));
    // The current language's folder wins if it exists; other names are tried only when it does
    // not, and if none exists the current name is created.
    if (!QFileInfo(folder).isDir()) {
        for (const QString& name : DataFolderNamesOfAllLanguages()) {
            const QString existing = JoinPath(documents, name);
            if (QFileInfo(existing).isDir()) {
                folder = existing;
                break;
            }
        }
    }
    QDir().mkpath(folder);
    chosen.insert(documents, folder);
    return folder;
}

void SetFolderPicker(IQVFolderPicker* picker) {
    gFolderPicker = picker;
}

QString BrowseForFolder(const QString& title, const QString& startFolder, bool allowNewFolder) {
    if (!gFolderPicker) return QString();
    return gFolderPicker->BrowseForFolder(title, startFolder, allowNewFolder);
}

} // namespace qv
