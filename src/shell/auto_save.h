#pragma once

// Where the automatic copies of the open event go: numbered event files "<base>-<n>.qve" in
// the subfolder "Quorvel Auto-Save" (localised) of the event's folder, or in one fixed folder.
// The number follows the newest copy on disk and cycles through 1 to the number of copies kept.

#include <QString>

namespace qv {

struct TAutoSaveSettings {
    QString Location;     // "SYS_AUTOSAVELOCATION": "STATIC" uses Path
    QString Path;         // "SYS_AUTOSAVEPATH"
    QString Copies;       // "SYS_AUTOSAVECOPIES": copies kept; not a number counts as 1
    QString DataDir;      // "QVE_DATADIR": the folder of a never saved event
    QString FolderName;   // the localised name of the copies' subfolder
};

// The fixed folder when "STATIC" is chosen and the folder exists; empty otherwise.
QString GetStaticAutoSaveFolder(const TAutoSaveSettings& settings);
// The file the next copy of the event goes to. eventfile is the event's file name (for a new
// event its default name without folder). Server events get no copy: empty.
QString GetAutoSaveFileName(const QString& eventfile, const TAutoSaveSettings& settings);
// The interval of the auto-save timer in milliseconds from "SYS_AUTOSAVE" and
// "SYS_AUTOSAVEINTERVAL" (minutes); 0 when the timer is not to run.
int AutoSaveIntervalMs(bool enabled, const QString& minutes);

} // namespace qv
