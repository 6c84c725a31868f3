#pragma once

// What the foundation needs from the application shell. The shell implements these small
// interfaces and installs them at start-up; until then (and in tests) built-in stand-ins
// answer: no configuration file, the language kept in memory, log lines on stderr, and no
// folder picker. The foundation never includes a widget header.

#include <QString>

namespace qv {

class TCustomIniFile;

class IQVShellServices {
public:
    virtual ~IQVShellServices() = default;
    // Top of the program's configuration chain ("qvconfig.ini" and its layers); may be null.
    virtual TCustomIniFile* ProgramConfig() = 0;
    // The field LANGUAGE of the system data set: read and written by the language routines.
    virtual QString StoredLanguage() = 0;
    virtual void StoreLanguage(const QString& code) = 0;
    // The file name of the loaded event: a full path, or "QVDB://" and the event's GUID for a
    // server event; without an event the localised default name. Never fails.
    virtual QString GetEventFileName() = 0;
    // The user's settings ("qvuser.ini", or the settings of the user's group while online);
    // null while none are open.
    virtual TCustomIniFile* UserSettings() { return nullptr; }
    // Brings the log console to the front, creating it when there is none.
    virtual void ShowLogConsole() {}
};

// Receives the lines of the diagnostic log (the shell's log console).
class IQVLogSink {
public:
    virtual ~IQVLogSink() = default;
    virtual void AddLine(const QString& line) = 0;
};

// The folder picker (a file dialog in the shell).
class IQVFolderPicker {
public:
    virtual ~IQVFolderPicker() = default;
    // The chosen folder, or an empty text when the user cancels.
    virtual QString BrowseForFolder(const QString& title, const QString& startFolder,
                                    bool allowNewFolder) = 0;
};

// Installs the shell's services (not owned); null restores the built-in stand-in.
void SetShellServices(IQVShellServices* services);
IQVShellServices& ShellServices();

} // namespace qv
