#pragma once

// Where the program's files are: read-only program data below the program folder, the
// user's writable data below the user folder, events and exports in the documents data
// folder. Every file is located through these functions.
//
// Program folder: QUORVEL_PROGRAM_DIR when set; else the folder of the executable when it
// holds "config", else its parent when that holds "config", else the executable's folder.
// User folder: QUORVEL_USER_DIR when set, else the generic data folder + "Quorvel".
// Documents folder: QUORVEL_DOCUMENTS_DIR when set, else the user's documents folder.
//
// Stored names may use "\" as separator; both separators are accepted. A file whose exact
// name is missing is looked up without regard to letter case.

#include <QString>

namespace qv {

class IQVFolderPicker;
class TCustomIniFile;

// The partner's folder name below the image and form folders; empty until the start-up
// sets it from the configuration (see ReadPartnerId).
const QString& PartnerFolder();
void SetPartnerFolder(const QString& name);
// "PartnerId" of section "Product Customization" of the configuration, "pro" when the key is
// missing (present but empty gives the empty name). A null configuration gives "pro".
QString ReadPartnerId(TCustomIniFile* config);

// "\" becomes "/".
QString NormalizeSeparators(const QString& path);
// The folder with exactly one separator, then the name.
QString JoinPath(const QString& folder, const QString& name);
// "/..." on this system, and the stored Windows forms: a drive ("C:\x", at least three
// characters with ":" second) or a network path ("\\server\share").
bool IsAbsolutePath(const QString& path);
// The path itself when it exists; else an existing file or folder that differs from it only
// in the letter case of its parts; else the path unchanged.
QString ResolvePathCase(const QString& path);
// Whether the file exists, exactly or in another letter case.
bool FileExistsAnyCase(const QString& path);

QString GetAppFilePath(const QString& name = QString());
QString GetTablesPath(const QString& name);
QString GetRoomsPath(const QString& name);
QString GetReportTemplatePath(const QString& name);
QString GetCardTemplatePath(const QString& name);
QString GetPlanTemplatePath(const QString& name);
// help/<language code>/name below the program folder.
QString GetHelpFilePath(const QString& name);
// The system font folder (/usr/share/fonts); a name not found there directly is searched
// for in its sub-folders. Absolute names unchanged.
QString GetFontFilePath(const QString& name);
// The file in the configuration folder; with a variant, base_variant.ext beside it wins
// when it exists.
QString GetConfigFilePath(const QString& fileName, const QString& variant = QString());
// config/forms/<partner>/name, then config/forms/pro/name, then config/forms/name.
QString GetFormFilePath(const QString& name);
// images/<sub>/<partner>/name, then images/<sub>/pro/name, then images/<sub>/name.
QString GetImagePath(const QString& name, const QString& subFolder = QString());
bool ExtractRelativeImagePath(QString& path, const QString& subFolder);
bool IsObjectImagePath(const QString& path);
bool IsTableImagePath(const QString& path);

// User folders, created when missing.
QString GetAppDataFolder();
QString GetUserConfigPath(const QString& name);
QString GetUserCardPath(const QString& name);
QString GetUserImagePath(const QString& name);
QString GetUserLogPath(const QString& name);
// Not created.
QString GetTempImagePath(const QString& name);
// An absolute path unchanged; anything else the documents data folder (created when missing):
// the documents folder's "Quorvel Data" in the program's language, or the one of another
// language's name that exists already (one folder, whatever the language of the day).
QString GetDocumentsDataFolder(const QString& path = QString());

// The shell's folder picker (not owned); without one BrowseForFolder gives an empty text.
void SetFolderPicker(IQVFolderPicker* picker);
QString BrowseForFolder(const QString& title, const QString& startFolder, bool allowNewFolder);

} // namespace qv
