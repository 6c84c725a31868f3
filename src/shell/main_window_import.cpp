// The main window's part of guest imports: the import settings kept in the user's settings,
// the import maps, the importing state with its progress window, and loading an address
// database file as the guest list.

#include "shell/main_window.h"

#include "dialogs/log_console.h"
#include "eventdata/event.h"
#include "eventdata/event_busy.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "eventdata/import_progress.h"
#include "eventdata/import_result.h"
#include "exchange/import_text.h"
#include "exchange/spreadsheet.h"
#include "exchange/ui/data_import_dialog.h"
#include "exchange/ui/import_progress_dialog.h"
#include "foundation/delimited.h"
#include "exchange/xml_exchange.h"
#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QStatusBar>

#include <algorithm>

namespace qv {

namespace {

// Brings guests into the open event from the clipboard, a text or spreadsheet file, an XML
// exchange file or an address database, and exports the event as XML. Clipboard and file input
// become a list of lines, pass through the import dialog and end in ImportGuestLines, while the
// XML and address database paths fill the event directly. The shared state is FImportData: the
// load methods fill it from the user's settings, the dialog works on it, and ImportGuestLines
// takes its options from it and saves it back. Imports that go through trigger GUESTLISTCHANGE and
// schedule an action update.
enum class TSettingKind { Text, Hex, Boolean };

// One row ties a key of the settings file to a field of the data set, and the same row drives both
// loading and saving. Default is plain Latin-1 text for each kind: a Hex row holds the character
// itself, not its hexadecimal form, and a Boolean row holds "1" or "0".
struct TImportSetting {
    const char* Key;
    const char* Field;
    const char* Default;
    TSettingKind Kind;
};

// The import settings of the user's settings file and the fields of the import data set.
const TImportSetting kImportSettings[] = {
    {"FieldSeparator", "IMP_FIELDSEP", ",", TSettingKind::Hex},
    {"QuoteChar", "IMP_QUOTECHAR", "", TSettingKind::Hex},
    {"ColMapping", "IMP_COLMAPPING", "", TSettingKind::Text},
    {"SkipHeader", "IMP_IGNOREFIRST", "0", TSettingKind::Boolean},
    {"GenerateEscorts", "IMP_GENERATEESCORTS", "0", TSettingKind::Boolean},
    {"ImportAutoNameMask", "IMP_GENERATENAMEMASK", "", TSettingKind::Text},
    {"GenerateGroups", "IMP_ADDESCORTTOGROUP", "0", TSettingKind::Boolean},
    {"UpdateExisting", "IMP_UPDATEEXISTING", "0", TSettingKind::Boolean},
    {"UpdateMatch", "IMP_MATCHCOLUMNS", "SURNAME,FIRSTNAME", TSettingKind::Text},
};
// The keys repeat those of the guest table, so only the section name keeps the two apart in the
// settings file. The fields must differ, because both tables fill the same data set.
const TImportSetting kGroupImportSettings[] = {
    {"FieldSeparator", "IMP_GROUPFIELDSEP", ",", TSettingKind::Hex},
    {"QuoteChar", "IMP_GROUPQUOTECHAR", "", TSettingKind::Hex},
    {"ColMapping", "IMP_GROUPCOLMAPPING", "", TSettingKind::Text},
    {"SkipHeader", "IMP_GROUPIGNOREFIRST", "0", TSettingKind::Boolean},
};

// A stored hexadecimal text; the default for one that is damaged (odd length, no digits),
// with a log line.
QString HexSetting(const QString& section, const QString& key, const QString& stored,
                   const QString& def) {
    // A key that was never saved arrives here as an empty text. That is no damage, so the default
    // is taken without a log line.
    if (stored.isEmpty()) return def;
    // Two kinds of damage end at the log line below. "2C3" has three characters and skips the
    // conversion; a text of even length that HexToText rejects throws, and the empty handler lets
    // it fall through.
    if (stored.size() % 2 == 0) {
        try {
            return HexToText(stored);
        } catch (const EConvertError&) {
        }
    }
    TQVLogger::Log(QStringLiteral("IMPORT_SETTING_INVALID"), {section, key, stored});
    return def;
}

// Taking the table as a reference to an array lets N be deduced, so the nine guest rows and the
// four group rows share this code. With a plain pointer the row count would be lost and the range
// loop would not compile.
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
            // The read falls back to an empty text, not to def, since def is not hexadecimal.
            // Passing "," through would give HexSetting a text of length one, which it would log
            // as damaged each time the key is missing.
            data.SetField(field, HexSetting(section, key, ini.ReadString(section, key, QString()), def));
            break;
        case TSettingKind::Boolean:
            // Whatever spelling the settings file accepts for a boolean, the data set receives
            // exactly "1" or "0".
            data.SetField(field, ini.ReadBool(section, key, def == QLatin1String("1")) ? QStringLiteral("1")
                                                                                        : QStringLiteral("0"));
            break;
        }
    }
}

// The counterpart of LoadSettings: it must encode each kind the way that function decodes it, or a
// saved setting does not come back.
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
            // An empty field is saved as the default of its row. A cleared field separator is
            // therefore written as the hexadecimal form of "," and is a comma again after the next
            // load; the quote character has an empty default, so there the substitution changes
            // nothing.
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
    // On failure the reason is left in errormsg for the caller to show; nothing is displayed here.
    std::unique_ptr<TSpreadsheet> book = OpenSpreadsheet(filename, errormsg);
    if (!book) return false;
    for (const QString& sheet : book->SheetNames()) {
        QList<QStringList> rows;
        if (!book->ReadSheet(sheet, rows, errormsg)) return false;
        for (const QStringList& row : std::as_const(rows)) {
            const QString line = JoinQuoted(row, u'"', sep);
            // Rows without content are dropped. Three empty cells joined by commas give ",,": two
            // characters and two separators, so the counts match and the row is skipped. The
            // trimmed test catches rows of blanks, and those joined by tabs.
            if (!line.trimmed().isEmpty() && line.count(sep) != line.size()) lines.append(line);
        }
        // Checked after each sheet, so blank leading sheets are passed over and rows of two sheets
        // are never mixed.
        if (!lines.isEmpty()) break;
    }
    // A workbook without any usable row still counts as read. The lines stay empty, and
    // ImportFromFile reports that as an empty file.
    return true;
}

// Decided by the file name alone, without looking at the content. The suffix is lowered first, so
// "GUESTS.XLSX" matches too; any other suffix goes to the text reader.
bool IsSpreadsheetFile(const QString& filename) {
    const QString suffix = QFileInfo(filename).suffix().toLower();
    return suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm") || suffix == QLatin1String("xls");
}

} // namespace

void TQVMainForm::CreateImportActions() {
    QAction* fromClipboard = AddAction(QStringLiteral("IMPORTGUESTLIST_CLIP"));
    connect(fromClipboard, &QAction::triggered, this, [this] { ImportFromClipboard(); });
    // The clipboard is read at each update, so the entry follows what was copied last. A clipboard
    // holding only white space counts as empty.
    SetActionUpdate(fromClipboard, [this](QAction* a) {
        a->setEnabled(FEvent != nullptr && !QGuiApplication::clipboard()->text().trimmed().isEmpty());
    });
    QAction* fromFile = AddAction(QStringLiteral("IMPORTGUESTLIST_FILE"));
    connect(fromFile, &QAction::triggered, this, [this] { ImportFromFile(); });
    SetActionUpdate(fromFile, [this](QAction* a) { a->setEnabled(FEvent != nullptr); });
    CreateDatabaseActions();
    QAction* load = AddAction(QStringLiteral("LOADPERSONLIST"));
    connect(load, &QAction::triggered, this, [this] { LoadPersonList(); });
    QAction* importEvent = AddAction(QStringLiteral("IMPORTGUESTLIST_EVENT"));
    connect(importEvent, &QAction::triggered, this, [this] { ImportExchangeFile(); });
    QAction* exportEvent = AddAction(QStringLiteral("EXPORTGUESTLIST_EVENT"));
    connect(exportEvent, &QAction::triggered, this, [this] { ExportExchangeFile(); });
    const auto update = [this](QAction* a) { a->setEnabled(FEvent != nullptr); };
    SetActionUpdate(load, update);
    SetActionUpdate(importEvent, update);
    SetActionUpdate(exportEvent, update);
    // File > Import Guests: open while one of its entries can be used. Its handler runs after
    // theirs, in the order they were set.
    QAction* submenu = AddAction(QStringLiteral("IMPORTGUESTLIST"));
    // The export action is left out because it is no entry of the import submenu. The handler
    // below captures this list by value: it runs long after this method has returned, when a
    // reference to the local list would dangle.
    const QList<QAction*> entries = {fromClipboard, fromFile, importEvent, load};
    SetActionUpdate(submenu, [entries](QAction* a) {
        a->setEnabled(std::any_of(entries.begin(), entries.end(), [](QAction* e) { return e->isEnabled(); }));
    });
}

QString TQVMainForm::ChooseExchangeFile(bool save, const QString& filter) {
    QFileDialog dialog(this, QString(), FSystemData->GetField(QStringLiteral("SYS_IMPORTFOLDER")), filter);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet, while opening insists on an existing
    // file.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // A name typed without a suffix gets one, so "party" is saved as "party.xml".
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    // An empty result stands for a cancelled dialog; the callers stop on it without a message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

// Unlike ChooseExchangeFile this sets no default suffix, as the filter of its caller allows
// several file types.
QString TQVMainForm::ChooseImportFile(const QString& filter) {
    QFileDialog dialog(this, QString(), FSystemData->GetField(QStringLiteral("SYS_IMPORTFOLDER")), filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void TQVMainForm::ImportFromClipboard() {
    if (FEvent == nullptr || RefuseWhileEventBusy()) return;
    QStringList lines;
    QString error;
    // Splitting can fail as a whole, and then nothing has been imported. A clipboard that merely
    // yields no lines ends quietly below.
    if (!SplitImportRecords(QGuiApplication::clipboard()->text(), lines, error)) {
        ShowErrorFmt(QStringLiteral("IMPORT_CLIPBOARD_FAILED"), {error});
        return;
    }
    if (lines.isEmpty() || ShowImportDialog(lines, *FImportData) != 1) return;
    // The empty file name marks the lines as coming from the clipboard. ImportGuestLines then
    // allows a group import and writes no start and finish log lines.
    ImportGuestLines(lines, QString());
}

void TQVMainForm::ImportFromFile() {
    if (FEvent == nullptr || RefuseWhileEventBusy()) return;
    const QString description = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("TEXT_IMPORT_FILES"),
                                               QStringLiteral("Guest List (csv, txt, xlsx, xls)"));
    const QString file = ChooseImportFile(description + QStringLiteral(" (*.csv *.txt *.xlsx *.xlsm *.xls)"));
    if (file.isEmpty()) return;
    QStringList lines;
    QString error;
    // Spreadsheet cells are joined with the separator set for imports, so that the dialog and the
    // guest list see the same kind of lines as from a text file. Only its first character is used,
    // and a comma when the field is empty.
    const QString sep = FImportData->GetField(QStringLiteral("IMP_FIELDSEP"));
    const bool read = IsSpreadsheetFile(file)
                          ? ReadSpreadsheetLines(file, sep.isEmpty() ? QChar(u',') : sep.front(), lines, error)
                          : ReadImportTextFile(file, lines, error);
    if (!read) {
        ShowErrorFmt(QStringLiteral("IMPORT_FILE_FAILED"), {QFileInfo(file).fileName(), error});
        return;
    }
    // all_of is also true for an empty list, so this covers a file without lines as well as one
    // with blank lines only.
    if (std::all_of(lines.begin(), lines.end(), [](const QString& line) { return line.trimmed().isEmpty(); })) {
        ShowErrorFmt(QStringLiteral("IMPORT_FILE_EMPTY"), {QFileInfo(file).fileName()});
        return;
    }
    if (ShowImportDialog(lines, *FImportData) != 1) return;
    ImportGuestLines(lines, file);
}

void TQVMainForm::ImportExchangeFile() {
    if (FEvent == nullptr || RefuseWhileEventBusy()) return;
    const QString file = ChooseExchangeFile(
        false, LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("EVENT_IMPORT_FILES"),
                              QStringLiteral("Event File (xml) (*.xml)")));
    if (file.isEmpty()) return;
    TQV_XMLImport importer;
    // The importer works straight on the open event; there is no line list and no import dialog on
    // this path. A false result ends the method before the guest list change is announced.
    if (!importer.ImportEventXML(file, FEvent.get())) return;
    // The action is looked up by name, and the import still completes when none is registered
    // under it.
    if (QAction* change = FindAction(QStringLiteral("GUESTLISTCHANGE"))) change->trigger();
    ScheduleActionUpdate();
}

void TQVMainForm::ExportExchangeFile() {
    if (FEvent == nullptr) return;
    const QString file = ChooseExchangeFile(
        true, LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("EVENT_EXPORT_FILES"),
                             QStringLiteral("Event Exchange File (*.xml)")));
    if (file.isEmpty()) return;
    QString error;
    if (!TQV_XMLExport(FEvent.get()).ExportEventXML(file, error))
        ShowErrorFmt(QStringLiteral("EXCHANGE_EXPORT_FAILED"), {error});
}

void TQVMainForm::LoadImportSettings() {
    if (FUserIni == nullptr || FImportData == nullptr) return;
    LoadSettings(*FUserIni, *FImportData, "Import Settings", kImportSettings);
    // The maps are read after the settings here and in LoadGroupImportSettings. Loading them twice
    // does no harm, as the same fields are simply set again.
    LoadImportMaps();
}

void TQVMainForm::LoadGroupImportSettings() {
    if (FUserIni == nullptr || FImportData == nullptr) return;
    LoadSettings(*FUserIni, *FImportData, "Group Import Settings", kGroupImportSettings);
    LoadImportMaps();
}

void TQVMainForm::SaveImportSettings() {
    if (FUserIni == nullptr || FImportData == nullptr) return;
    SaveSettings(*FUserIni, *FImportData, "Import Settings", kImportSettings);
    // Called once after the whole table is written, not for each setting.
    FUserIni->UpdateFile();
}

void TQVMainForm::SaveGroupImportSettings() {
    if (FUserIni == nullptr || FImportData == nullptr) return;
    SaveSettings(*FUserIni, *FImportData, "Group Import Settings", kGroupImportSettings);
    FUserIni->UpdateFile();
}

void TQVMainForm::LoadImportMaps() {
    const QString path = GetConfigFilePath(QStringLiteral("qvimport.map"));
    // The map file is optional. Without it the fields keep what they held before.
    if (!QFileInfo(path).isFile()) return;
    TUTF8IniFile maps(path);
    // Each section becomes one field: a section "Guests" fills IMP_IMPORTMAP_GUESTS with its lines
    // as one comma text. Because of the upper case, sections that differ only in case would share
    // a field and the later one would win. FImportData must exist here; both callers check it.
    for (const QString& section : maps.ReadSections())
        FImportData->SetField(QStringLiteral("IMP_IMPORTMAP_") + section.toUpper(),
                              ListToCommaText(maps.ReadSectionValues(section)));
}

void TQVMainForm::ImportGuestLines(const QStringList& lines, const QString& filename) {
    // The callers made these checks before the import dialog ran, so the state is tested again
    // right before the guest list is changed.
    if (FEvent == nullptr || lines.isEmpty() || RefuseWhileEventBusy()) return;
    const bool fromFile = !filename.isEmpty();
    if (fromFile) TQVLogger::Log(QStringLiteral("IMPORT_STARTED"), {QFileInfo(filename).fileName()});
    // A field that is not set counts as false, so an option has to be switched on explicitly.
    const auto flag = [this](const char* field) {
        return FImportData->GetFieldAsBoolean(QLatin1String(field), false);
    };
    const auto text = [this](const char* field) { return FImportData->GetField(QLatin1String(field)); };
    // Collects what the import has to report. It is shown only at the end, after the lists are
    // refreshed and the settings saved.
    TImportResultData result;
    TGuestList* guests = FEvent->GuestList();
    // The clipboard may hold groups; a file always holds guests.
    if (!fromFile && flag("IMP_GROUPIMPORT"))
        guests->ImportDataGroup(lines, text("IMP_GROUPCOLMAPPING"), text("IMP_GROUPFIELDSEP"),
                                flag("IMP_GROUPIGNOREFIRST"), &result);
    else
        guests->ImportData(lines, text("IMP_MATCHCOLUMNS"), text("IMP_COLMAPPING"), text("IMP_FIELDSEP"),
                           flag("IMP_IGNOREFIRST"), flag("IMP_UPDATEEXISTING"), &result);
    if (QAction* change = FindAction(QStringLiteral("GUESTLISTCHANGE"))) change->trigger();
    ScheduleActionUpdate();
    // Both groups of settings are saved whichever branch ran, since guest and group options live
    // side by side in the one data set.
    SaveImportSettings();
    SaveGroupImportSettings();
    result.ShowWarnings();
    if (fromFile) TQVLogger::Log(QStringLiteral("IMPORT_FINISHED"), {});
}

void TQVMainForm::ShowLogConsole() {
    // The qualifier is needed: inside the class the bare name finds this method first, and it
    // would call itself without end.
    qv::ShowLogConsole();
}

void TQVMainForm::ShowStatusMessage(const QString& text) {
    // The time is in milliseconds, so the message disappears after ten seconds.
    statusBar()->showMessage(text, 10000);
}

// The start folder is a parameter because address databases remember a folder of their own, apart
// from the import folder the other two choosers use.
QString TQVMainForm::ChoosePersonListFile(const QString& folder, const QString& filter) {
    QFileDialog dialog(this, QString(), folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().constFirst();
}

void TQVMainForm::LoadPersonList() {
    if (FEvent == nullptr || RefuseWhileEventBusy()) return;
    QString folder = FSystemData->GetField(QStringLiteral("QVA_DATADIR")).trimmed();
    // The remembered folder may have been deleted or sit on a drive that is not connected, so it
    // is used only while it exists as a folder.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = GetDocumentsDataFolder();
    const QString description = LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("ADDRESS_FILES"),
                                               QStringLiteral("Person Address Database (*.qva)"));
    const QString file = ChoosePersonListFile(folder, description);
    if (file.isEmpty()) return;
    // Remembered before loading, so the next dialog opens in this folder even if the planner
    // declines the replacement or the file cannot be read.
    FSystemData->SetField(QStringLiteral("QVA_DATADIR"), QFileInfo(file).absolutePath());
    LoadPersonListFile(file);
}

// Does not test for a busy event itself; LoadPersonList does that before it asks for the file.
void TQVMainForm::LoadPersonListFile(const QString& filename) {
    TGuestList* guests = FEvent != nullptr ? FEvent->GuestList() : nullptr;
    if (guests == nullptr) return;
    // The address database replaces the guest list: guests typed in by hand would be lost
    // without a word, so the planner is asked first.
    if (guests->Count() > 0 &&
        qv::AskYesNo(QStringLiteral("LOADPERSONLIST_REPLACE"), {guests->Count()}, 1) != mrYes)
        return;
    // Read first, into a list of its own, so that a file that cannot be read changes nothing.
    TQV_Event probe;
    QString error;
    if (!probe.GuestList()->LoadData(filename, error)) {
        ShowErrorFmt(QStringLiteral("LOADPERSONLIST_FAILED"), {QFileInfo(filename).fileName(), error});
        return;
    }
    // Nothing is moved over from the probe, which is discarded on return. The file is read a
    // second time, into the event's own list.
    guests->Clear();
    guests->LoadData(filename, error);
    if (QAction* change = FindAction(QStringLiteral("GUESTLISTCHANGE"))) change->trigger();
    ScheduleActionUpdate();
}

} // namespace qv
