/*
 * Brings guests into the open event from the clipboard, text files, spreadsheets, exchange files
 * or an address database, and exports the event as an exchange file. Clipboard and file imports
 * turn their source into text lines, pass them to the import dialog and meet in ImportGuestLines,
 * which hands them to the event's guest list. The import data set carries the choices between
 * these steps: it is filled from the settings file, given to the dialog, read by the import and
 * saved after an import that ran through. Exchange files and address databases bypass the lines
 * and the dialog.
 */
#include "shell/import_commands.h"
#include "controls/action_command.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/import_result.h"
#include "exchange/import_text.h"
#include "exchange/spreadsheet.h"
#include "exchange/ui/data_import_dialog.h"
#include "exchange/xml_exchange.h"
#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/delimited.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "foundation/shell_services.h"
#include "shell/action_table.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>

namespace qv {

namespace {

// How a value stands in the settings file: Text as it is, Hex as the hexadecimal form of the text,
// Boolean through the ini file's own boolean calls. In the data set all three are plain text, a
// Boolean being "1" or "0".
enum class TSettingKind { Text, Hex, Boolean };

// One row ties a key of the settings file to a field of the import data set, so that loading and
// saving run over the same table and cannot drift apart.
struct TImportSetting {
    const char* Key;
    const char* Field;
    // Written as plain text for each kind, also for Hex: the separator's default is "," itself and
    // is not decoded.
    const char* Default;
    TSettingKind Kind;
};

// The import settings of the user's settings file and the fields of the import data set.
const TImportSetting kImportSettings[] = {
    {"FieldSeparator", "IMP_FIELDSEP", ",", TSettingKind::Hex},
    {"QuoteChar", "IMP_QUOTECHAR", "", TSettingKind::Hex},
    {"ColMapping", "IMP_COLMAPPING", "", TSettingKind::Text},
    // The headings the mapping was made for: it serves the next file only when they agree.
    {"ColHeadings", "IMP_COLHEADINGS", "", TSettingKind::Text},
    {"SkipHeader", "IMP_IGNOREFIRST", "0", TSettingKind::Boolean},
    {"GenerateEscorts", "IMP_GENERATEESCORTS", "0", TSettingKind::Boolean},
    {"ImportAutoNameMask", "IMP_GENERATENAMEMASK", "", TSettingKind::Text},
    {"GenerateGroups", "IMP_ADDESCORTTOGROUP", "0", TSettingKind::Boolean},
    {"UpdateExisting", "IMP_UPDATEEXISTING", "0", TSettingKind::Boolean},
    {"UpdateMatch", "IMP_MATCHCOLUMNS", "SURNAME,FIRSTNAME", TSettingKind::Text},
};
// The keys are named as in the guest table; the two sets stay apart by the section they are stored
// in and by their own data set fields.
const TImportSetting kGroupImportSettings[] = {
    {"FieldSeparator", "IMP_GROUPFIELDSEP", ",", TSettingKind::Hex},
    {"QuoteChar", "IMP_GROUPQUOTECHAR", "", TSettingKind::Hex},
    {"ColMapping", "IMP_GROUPCOLMAPPING", "", TSettingKind::Text},
    {"ColHeadings", "IMP_GROUPCOLHEADINGS", "", TSettingKind::Text},
    {"SkipHeader", "IMP_GROUPIGNOREFIRST", "0", TSettingKind::Boolean},
};

// A stored hexadecimal text; the default for one that is damaged (odd length, no digits),
// with a log line.
QString HexSetting(const QString& section, const QString& key, const QString& stored,
                   const QString& def) {
    // A key that was never stored is no damage, so the default is taken without a log line.
    if (stored.isEmpty()) return def;
    // A text of odd length, such as "2C0", is not tried at all; one of even length with wrong
    // digits makes HexToText throw. Both end at the log line below.
    if (stored.size() % 2 == 0) {
        try {
            return HexToText(stored);
        } catch (const EConvertError&) {
        }
    }
    TQVLogger::Log(QStringLiteral("IMPORT_SETTING_INVALID"), {section, key, stored});
    return def;
}

// N is deduced from the array, so a table passes with its length and a new row needs no change
// here.
template <size_t N>
void LoadSettings(TCustomIniFile& ini, TGenericDataSet& data, const char* sectionName,
                  const TImportSetting (&table)[N]) {
    const QString section = QLatin1String(sectionName);
    for (const TImportSetting& s : table) {
        const QString key = QLatin1String(s.Key);
        const QString field = QLatin1String(s.Field);
        const QString def = QString::fromLatin1(s.Default);
        switch (s.Kind) {
        case TSettingKind::Text:
            data.SetField(field, ini.ReadString(section, key, def));
            break;
        case TSettingKind::Hex:
            // Read with an empty default, so that HexSetting can tell a missing key. With "," as
            // the ini default, a missing separator would reach it as a text of length 1 and be
            // logged as damaged.
            data.SetField(field, HexSetting(section, key, ini.ReadString(section, key, QString()), def));
            break;
        case TSettingKind::Boolean:
            // Only a default of exactly "1" counts as true.
            data.SetField(field, ini.ReadBool(section, key, def == QLatin1String("1")) ? QStringLiteral("1")
                                                                                        : QStringLiteral("0"));
            break;
        }
    }
}

// The counterpart of LoadSettings: it must encode each kind the way that function decodes it.
template <size_t N>
void SaveSettings(TCustomIniFile& ini, const TGenericDataSet& data, const char* sectionName,
                  const TImportSetting (&table)[N]) {
    const QString section = QLatin1String(sectionName);
    for (const TImportSetting& s : table) {
        const QString key = QLatin1String(s.Key);
        const QString value = data.GetField(QLatin1String(s.Field));
        switch (s.Kind) {
        case TSettingKind::Text:
            ini.WriteString(section, key, value);
            break;
        case TSettingKind::Hex:
            // An empty field is stored as its default: a separator that was cleared is written as
            // the hexadecimal form of "," and comes back as a comma.
            ini.WriteString(section, key,
                            TextToHex(value.isEmpty() ? QString::fromLatin1(s.Default) : value));
            break;
        case TSettingKind::Boolean:
            ini.WriteBool(section, key, data.GetFieldAsBoolean(QLatin1String(s.Field), false));
            break;
        }
    }
}

// The rows of the first sheet that has any, as lines joined by sep (quoted where needed).
bool ReadSpreadsheetLines(const QString& filename, QChar sep, QStringList& lines, QString& errormsg) {
    std::unique_ptr<TSpreadsheet> book = OpenSpreadsheet(filename, errormsg);
    // OpenSpreadsheet has been given errormsg, which the caller puts into its message.
    if (!book) return false;
    for (const QString& sheet : book->SheetNames()) {
        // Fresh for each sheet, so rows of a sheet without content do not mix with those of the
        // next.
        QList<QStringList> rows;
        // A sheet that cannot be read ends the whole import, even if a later sheet could be read.
        if (!book->ReadSheet(sheet, rows, errormsg)) return false;
        for (const QStringList& row : std::as_const(rows)) {
            // Quoting keeps a cell that contains the separator in one piece when the line is split
            // again.
            const QString line = JoinQuoted(row, u'"', sep);
            // Rows without content are dropped: three empty cells joined by commas give ",,",
            // where the count of separators (2) equals the length (2). A row with one filled cell,
            // "a,,", has 2 separators in 3 characters and stays.
            if (!line.trimmed().isEmpty() && line.count(sep) != line.size()) lines.append(line);
        }
        // Looks at the lines gathered so far, so the caller has to pass an empty list; otherwise
        // the first sheet would end the search.
        if (!lines.isEmpty()) break;
    }
    // A book with no filled row is still a success with no lines; ImportFromFile reports that as
    // an empty file.
    return true;
}

// Decides by the file name's ending alone, in any case of letters; other files are read as text.
bool IsSpreadsheetFile(const QString& filename) {
    const QString suffix = QFileInfo(filename).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") || suffix == QLatin1String("xls");
}

} // namespace

TQVImportCommands::TQVImportCommands(IQVShellServices& shell, IQVDataServices& data, IQVWindowShell& window,
                                     TQVActionTable& actions, TQVImportHooks hooks, QWidget* dialogParent)
    : FShell(shell), FData(data), FWindow(window), FHooks(std::move(hooks)), FDialogParent(dialogParent) {
    QAction* fromClipboard = actions.AddAction(QStringLiteral("IMPORTGUESTLIST_CLIP"));
    ConnectCommand(fromClipboard, this, [this] { ImportFromClipboard(); });
    // Works on the clipboard's text: a picture without text, or text of blanks only, leaves the
    // entry disabled.
    actions.SetActionUpdate(fromClipboard, [this](QAction* a) {
        a->setEnabled(FData.CurrentEvent() != nullptr && !QGuiApplication::clipboard()->text().trimmed().isEmpty());
    }, this);
    // The entry follows the clipboard: text copied in another program enables it at once.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { FWindow.ScheduleActionUpdate(); });
    QAction* fromFile = actions.AddAction(QStringLiteral("IMPORTGUESTLIST_FILE"));
    ConnectCommand(fromFile, this, [this] { ImportFromFile(); });
    // Shared by the file, address database and exchange entries, which need no more than an open
    // event.
    const auto update = [this](QAction* a) { a->setEnabled(FData.CurrentEvent() != nullptr); };
    actions.SetActionUpdate(fromFile, update, this);
    QAction* load = actions.AddAction(QStringLiteral("LOADPERSONLIST"));
    ConnectCommand(load, this, [this] { LoadPersonList(); });
    QAction* importEvent = actions.AddAction(QStringLiteral("IMPORTGUESTLIST_EVENT"));
    ConnectCommand(importEvent, this, [this] { ImportExchangeFile(); });
    QAction* exportEvent = actions.AddAction(QStringLiteral("EXPORTGUESTLIST_EVENT"));
    ConnectCommand(exportEvent, this, [this] { ExportExchangeFile(); });
    actions.SetActionUpdate(load, update, this);
    actions.SetActionUpdate(importEvent, update, this);
    actions.SetActionUpdate(exportEvent, update, this);
    // File > Import Guests: open while one of its entries can be used. Its handler runs after
    // theirs, in the order they were set.
    QAction* submenu = actions.AddAction(QStringLiteral("IMPORTGUESTLIST"));
    // Export is left out, as it is no entry for importing. The handler below copies this list,
    // because the local one ends with the constructor.
    const QList<QAction*> entries = {fromClipboard, fromFile, importEvent, load};
    actions.SetActionUpdate(submenu, [entries](QAction* a) {
        a->setEnabled(std::any_of(entries.begin(), entries.end(), [](QAction* e) { return e->isEnabled(); }));
    }, this);
}

TQVImportCommands::~TQVImportCommands() = default;

// Looked up by name at each call, so no pointer to the data set is kept here.
TGenericDataSet* TQVImportCommands::SystemData() const {
    return FData.GetDataSetByName(QStringLiteral("SYSTEM"));
}

// The methods that load and save settings do nothing while this gives null.
TGenericDataSet* TQVImportCommands::ImportData() const {
    return FData.GetDataSetByName(QStringLiteral("IMPORTDATA"));
}

// Announces a changed guest list by triggering the window's own action, where there is one, and
// then lets the enabled states of the commands be worked out again.
void TQVImportCommands::GuestListChanged() {
    if (QAction* change = FWindow.FindAction(QStringLiteral("GUESTLISTCHANGE"))) change->trigger();
    FWindow.ScheduleActionUpdate();
}

// Returns an empty text when the dialog is cancelled, as do the two methods below.
QString TQVImportCommands::AskExchangeFile(bool save, const QString& filter) {
    QFileDialog dialog(FDialogParent, QString(), SystemData()->GetField(QStringLiteral("SYS_IMPORTFOLDER")), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet; opening must not.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without an ending gets one: "party" comes back as "party.xml".
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

QString TQVImportCommands::AskImportFile(const QString& filter) {
    QFileDialog dialog(FDialogParent, QString(), SystemData()->GetField(QStringLiteral("SYS_IMPORTFOLDER")), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

// Takes its start folder from the caller, because address databases have a remembered folder of
// their own, apart from the import folder.
QString TQVImportCommands::AskPersonListFile(const QString& folder, const QString& filter) {
    QFileDialog dialog(FDialogParent, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void TQVImportCommands::ImportFromClipboard() {
    if (FData.CurrentEvent() == nullptr || RefuseWhileEventBusy()) return;
    QStringList lines;
    QString error;
    if (!SplitImportRecords(QGuiApplication::clipboard()->text(), lines, error)) {
        ShowErrorFmt(QStringLiteral("IMPORT_CLIPBOARD_FAILED"), {error});
        return;
    }
    // The dialog gets the import data set, from which ImportGuestLines then reads the mapping and
    // the flags. A result other than 1 ends the import before the event is touched.
    if (lines.isEmpty() || ShowImportDialog(lines, *ImportData()) != 1) return;
    // The empty file name marks the lines as coming from the clipboard, which also permits a group
    // import.
    ImportGuestLines(lines, QString());
}

void TQVImportCommands::ImportFromFile() {
    if (FData.CurrentEvent() == nullptr || RefuseWhileEventBusy()) return;
    const QString description = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("TEXT_IMPORT_FILES"),
                                               QStringLiteral("Guest List (csv, txt, xlsx, xls)"));
    const QString file = FHooks.ChooseImportFile(description + QStringLiteral(" (*.csv *.txt *.xlsx *.xlsm *.xls)"));
    if (file.isEmpty()) return;
    QStringList lines;
    QString error;
    // Spreadsheet rows are joined with the separator of the import settings, since
    // ImportGuestLines passes that same field on for splitting. Only its first character is used,
    // and a comma when the field is empty.
    const QString sep = ImportData()->GetField(QStringLiteral("IMP_FIELDSEP"));
    const bool read = IsSpreadsheetFile(file)
                          ? ReadSpreadsheetLines(file, sep.isEmpty() ? QChar(u',') : sep.front(), lines, error)
                          : ReadImportTextFile(file, lines, error);
    if (!read) {
        ShowErrorFmt(QStringLiteral("IMPORT_FILE_FAILED"), {QFileInfo(file).fileName(), error});
        return;
    }
    // Also true for a list without lines, so an empty file and one of blank lines get the same
    // message.
    if (std::all_of(lines.begin(), lines.end(), [](const QString& line) { return line.trimmed().isEmpty(); })) {
        ShowErrorFmt(QStringLiteral("IMPORT_FILE_EMPTY"), {QFileInfo(file).fileName()});
        return;
    }
    if (ShowImportDialog(lines, *ImportData()) != 1) return;
    ImportGuestLines(lines, file);
}

void TQVImportCommands::ImportExchangeFile() {
    TQV_Event* event = FData.CurrentEvent();
    if (event == nullptr || RefuseWhileEventBusy()) return;
    const QString file = FHooks.ChooseExchangeFile(
        false, LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("EVENT_IMPORT_FILES"),
                              QStringLiteral("Event File (xml) (*.xml)")));
    if (file.isEmpty()) return;
    TQV_XMLImport importer;
    if (!importer.ImportEventXML(file, FData.CurrentEvent())) return;
    // The event's data is announced before the guest list, as an exchange file is imported into
    // the whole event. The hook may be unset.
    if (FHooks.EventDataChanged) FHooks.EventDataChanged();
    GuestListChanged();
}

void TQVImportCommands::ExportExchangeFile() {
    if (FData.CurrentEvent() == nullptr) return;
    const QString file = FHooks.ChooseExchangeFile(
        true, LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("EVENT_EXPORT_FILES"),
                             QStringLiteral("Event Exchange File (*.xml)")));
    if (file.isEmpty()) return;
    QString error;
    if (!TQV_XMLExport(FData.CurrentEvent()).ExportEventXML(file, error))
        ShowErrorFmt(QStringLiteral("EXCHANGE_EXPORT_FAILED"), {error});
}

// Fills the import data set from the guest section and then adds the import maps; without user
// settings or the data set nothing happens.
void TQVImportCommands::LoadImportSettings() {
    TCustomIniFile* ini = FShell.UserSettings();
    if (ini == nullptr || ImportData() == nullptr) return;
    LoadSettings(*ini, *ImportData(), "Import Settings", kImportSettings);
    LoadImportMaps();
}

void TQVImportCommands::LoadGroupImportSettings() {
    TCustomIniFile* ini = FShell.UserSettings();
    if (ini == nullptr || ImportData() == nullptr) return;
    LoadSettings(*ini, *ImportData(), "Group Import Settings", kGroupImportSettings);
    LoadImportMaps();
}

// Writes the guest and the group section together, whichever import ran, so the fields of both
// tables should hold their values by then.
void TQVImportCommands::SaveImportSettings() {
    TCustomIniFile* ini = FShell.UserSettings();
    if (ini == nullptr || ImportData() == nullptr) return;
    // UpdateFile is part of the callback, so that writing the file out is handled together with
    // setting the values.
    StoreSettingsOrSay(*ini, [this, ini] {
        SaveSettings(*ini, *ImportData(), "Import Settings", kImportSettings);
        SaveSettings(*ini, *ImportData(), "Group Import Settings", kGroupImportSettings);
        ini->UpdateFile();
    });
}

void TQVImportCommands::LoadImportMaps() {
    const QString path = GetConfigFilePath(QStringLiteral("qvimport.map"));
    // The map file is optional; without it no map fields are set.
    if (!QFileInfo(path).isFile()) return;
    TUTF8IniFile maps(path);
    // Each section becomes one field holding its lines as comma text: a section [Club] is found as
    // IMP_IMPORTMAP_CLUB. Names that differ only in case lead to the same field.
    for (const QString& section : maps.ReadSections())
        ImportData()->SetField(QStringLiteral("IMP_IMPORTMAP_") + section.toUpper(),
                               ListToCommaText(maps.ReadSectionValues(section)));
}

// The common end of the clipboard and file imports. It expects the import data set to hold the
// choices for these lines.
void TQVImportCommands::ImportGuestLines(const QStringList& lines, const QString& filename) {
    TQV_Event* event = FData.CurrentEvent();
    // Tested again although the callers did so: the import dialog was open in between, and the
    // event may have changed meanwhile. The event is fetched anew for the same reason.
    if (event == nullptr || lines.isEmpty() || RefuseWhileEventBusy()) return;
    const bool fromFile = !filename.isEmpty();
    if (fromFile) TQVLogger::Log(QStringLiteral("IMPORT_STARTED"), {QFileInfo(filename).fileName()});
    TGenericDataSet* data = ImportData();
    // A flag that is not set counts as false.
    const auto flag = [data](const char* field) { return data->GetFieldAsBoolean(QLatin1String(field), false); };
    const auto text = [data](const char* field) { return data->GetField(QLatin1String(field)); };
    TImportResultData result;
    TGuestList* guests = event->GuestList();
    // Rows come from outside: whatever they make the import throw is a message, and the event
    // stays open with the guests that came in before it.
    try {
        // The clipboard may hold groups; a file always holds guests.
        if (!fromFile && flag("IMP_GROUPIMPORT"))
            guests->ImportDataGroup(lines, text("IMP_GROUPCOLMAPPING"), text("IMP_GROUPFIELDSEP"),
                                    flag("IMP_GROUPIGNOREFIRST"), &result);
        else
            guests->ImportData(lines, text("IMP_MATCHCOLUMNS"), text("IMP_COLMAPPING"), text("IMP_FIELDSEP"),
                               flag("IMP_IGNOREFIRST"), flag("IMP_UPDATEEXISTING"), &result);
    } catch (const std::exception& e) {
        // The rows before the error may have added or changed guests: the event is to be saved.
        event->SetEModified(true);
        // Comes before the message, so that the list already shows the guests that came in. The
        // settings are not saved on this path.
        GuestListChanged();
        ShowErrorFmt(QStringLiteral("IMPORT_STOPPED"), {QString::fromUtf8(e.what())});
        return;
    }
    GuestListChanged();
    // Reached only when the import did not throw, so a cancelled dialog or a stopped import leaves
    // the stored settings as they were.
    SaveImportSettings();
    // Comes last of the visible steps: the guest list has been announced as changed before the
    // warnings about its rows appear.
    result.ShowWarnings();
    if (fromFile) TQVLogger::Log(QStringLiteral("IMPORT_FINISHED"), {});
}

void TQVImportCommands::LoadPersonList() {
    if (FData.CurrentEvent() == nullptr || RefuseWhileEventBusy()) return;
    QString folder = SystemData()->GetField(QStringLiteral("QVA_DATADIR")).trimmed();
    // A remembered folder that is gone, on a removed drive for example, gives way to the documents
    // data folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = GetDocumentsDataFolder();
    const QString description = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("ADDRESS_FILES"),
                                               QStringLiteral("Person Address Database (*.qva)"));
    const QString file = FHooks.ChoosePersonListFile(folder, description);
    if (file.isEmpty()) return;
    // Remembered as soon as a file is chosen, so the next choice starts there even if this file is
    // then declined or cannot be read.
    SystemData()->SetField(QStringLiteral("QVA_DATADIR"), QFileInfo(file).absolutePath());
    LoadPersonListFile(file);
}

// Replaces the guest list by the file's persons in three steps whose order matters: ask, read on
// trial, replace.
void TQVImportCommands::LoadPersonListFile(const QString& filename) {
    TQV_Event* event = FData.CurrentEvent();
    TGuestList* guests = event != nullptr ? event->GuestList() : nullptr;
    if (guests == nullptr) return;
    // The address database replaces the guest list: guests typed in by hand would be lost
    // without a word, so the planner is asked first.
    if (guests->Count() > 0 &&
        qv::AskYesNo(QStringLiteral("LOADPERSONLIST_REPLACE"), {guests->Count()}, 1) != mrYes)
        return;
    // Read first, into a list of its own, so that a file that cannot be read changes nothing.
    TQV_Event probe;
    QString error;
    // The trial list serves only to find out whether the file can be read; its guests go with it
    // at the end of the method.
    if (!probe.GuestList()->LoadData(filename, error)) {
        ShowErrorFmt(QStringLiteral("LOADPERSONLIST_FAILED"), {QFileInfo(filename).fileName(), error});
        return;
    }
    // Gets the file name and not the trial's guests, so the event's own list reads the file
    // itself.
    guests->ReplaceByPersonList(filename, error);
    GuestListChanged();
}

} // namespace qv
