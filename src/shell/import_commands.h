#pragma once

// File › Import Guests (from the clipboard, a text or spreadsheet file, an address database,
// the registration system's exchange file) and File › Export Guest List › To the Registration
// System, with the import settings kept in the user's settings.

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace qv {

class IQVDataServices;
class IQVShellServices;
class IQVWindowShell;
class TGenericDataSet;
class TQVActionTable;

// The file dialogs of the imports; each gives an empty name when cancelled.
struct TQVImportHooks {
    // From a Text File: filter as the dialog takes it.
    std::function<QString(const QString& filter)> ChooseImportFile;
    // The registration system's exchange file, to read or (save) to write.
    std::function<QString(bool save, const QString& filter)> ChooseExchangeFile;
    // From an Address Database, starting in folder.
    std::function<QString(const QString& folder, const QString& filter)> ChoosePersonListFile;
    // The event's own fields changed (an exchange file set its registration id): the event's
    // windows show them again.
    std::function<void()> EventDataChanged;
};

class TQVImportCommands : public QObject {
    Q_OBJECT
public:
    // Registers the commands in the action table.
    TQVImportCommands(IQVShellServices& shell, IQVDataServices& data, IQVWindowShell& window,
                      TQVActionTable& actions, TQVImportHooks hooks, QWidget* dialogParent);
    ~TQVImportCommands() override;

    // The import settings of the user's settings file, into the import data set and back. The
    // save writes the guest and the group import settings together; a failure is said.
    void LoadImportSettings();
    void LoadGroupImportSettings();
    void SaveImportSettings();
    // What follows the text import dialog of the clipboard (empty file name) and file imports:
    // the rows imported (as groups from the clipboard when "IMP_GROUPIMPORT" is set, else as
    // guests), the lists told, the import settings saved and the result shown; a file import
    // is logged with its name.
    void ImportGuestLines(const QStringList& lines, const QString& filename);
    // Replaces the guest list with the guests of an address database file (after asking when
    // the list has guests); a file that cannot be read changes nothing.
    void LoadPersonListFile(const QString& filename);

    // The program's own file dialogs for the hooks.
    QString AskImportFile(const QString& filter);
    QString AskExchangeFile(bool save, const QString& filter);
    QString AskPersonListFile(const QString& folder, const QString& filter);

private:
    void ImportFromClipboard();
    void ImportFromFile();
    void LoadPersonList();
    void ImportExchangeFile();
    void ExportExchangeFile();
    void LoadImportMaps();
    // The guest list changed as a whole: its command runs, the actions follow.
    void GuestListChanged();
    TGenericDataSet* SystemData() const;
    TGenericDataSet* ImportData() const;

    IQVShellServices& FShell;
    IQVDataServices& FData;
    IQVWindowShell& FWindow;
    TQVImportHooks FHooks;
    QWidget* FDialogParent;
};

} // namespace qv
