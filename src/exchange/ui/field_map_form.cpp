/*
 * Lets the user edit which guest fields the columns of an external table or query fill, and edit
 * and test a query's SQL. PrepareFieldMapRecord fills a record from a dataset, ShowFieldMapDialog
 * opens the form on a copy of it, and FormShow turns the record's handle and dataset name back
 * into pointers. Edits live in the working copy until SaveCurrent moves them into FCurrentDataset
 * and its settings. FCurrentDataset has to keep pointing at the former choice until its pending
 * edits are settled, which fixes the order of steps when the user switches to another dataset.
 */
#include "exchange/ui/field_map_form.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_import.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "exchange/data_sources.h"
#include "exchange/ui/field_map_frame.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"

#include <QAction>
#include <QApplication>
#include <QShowEvent>

namespace qv {

namespace {

const QString kConfigDB = QStringLiteral("DB_CONFIGDB");
const QString kName = QStringLiteral("DB_NAME");
const QString kDatasetName = QStringLiteral("DB_DATASET_NAME");
const QString kSQL = QStringLiteral("DB_DATASET_SQL");
const QString kFieldMap = QStringLiteral("DB_DATASET_FIELDMAP");
const QString kType = QStringLiteral("DB_DATASET_TYPE");
const QString kResult = QStringLiteral("DB_DATASET_SQL_RESULT");

// A null dataset counts as a table.
QString DatasetType(const TQVDatabaseDataset* dataset) {
    return dataset && dataset->IsQuery() ? QStringLiteral("QUERY") : QStringLiteral("TABLE");
}

} // namespace

const QString TFieldMapForm::FFormID = QStringLiteral("DBTABLE");

QString QueryTestResult(TQVDatabase& source, const QString& sql) {
    TDBResultSet result;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = source.Execute(sql, result, error);
    // Restored before the outcome is looked at, so a failed query gets the normal cursor back as
    // well.
    QApplication::restoreOverrideCursor();
    if (!ok) return error;
    // The text holds a backslash followed by the letter n, which becomes a real line break before
    // the count goes in: 12 rows give "Syntax OK" and, below it, "12 rows selected".
    return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("DB_QUERY_TEST_OK"), QStringLiteral("Syntax OK\\n%1 rows selected"))
        .replace(QStringLiteral("\\n"), QStringLiteral("\n"))
        .arg(result.Count());
}

// Without data services or a "LOCAL" data set the names are dropped and nothing is reported.
void SetDatasetNamesChoice(const QString& names) {
    IQVDataServices* services = GetDataServices();
    if (TGenericDataSet* local = services ? services->GetDataSetByName(QStringLiteral("LOCAL")) : nullptr)
        local->SetField(QStringLiteral("DB_DATASET_NAMES"), names);
}

// An entry counts only up to its first colon, trimmed: "CITY:Town, EMAIL:Mail" gives "CITY,EMAIL".
// The built-in list steps in when there are no services, when both keys are empty or when the text
// holds nothing but commas.
QString MappableFields() {
    IQVDataServices* services = GetDataServices();
    QString choice;
    if (services) {
        choice = services->ReadConfigString(QStringLiteral("Value Sets"), QStringLiteral("COLUMNS_CHOICE"), QString());
        if (choice.isEmpty())
            choice = services->ReadConfigString(QStringLiteral("Value Sets"), QStringLiteral("GUESTGRIDCOLUMNS_CHOICE"),
                                                QString());
    }
    QStringList fields;
    for (const QString& entry : choice.split(u',', Qt::SkipEmptyParts)) fields.append(entry.section(u':', 0, 0).trimmed());
    if (fields.isEmpty())
        fields = QStringList{"TITLE", "FIRSTNAME", "SURNAME", "GENDER", "STREET", "ZIPCODE", "CITY", "COUNTRY",
                             "PHONE", "EMAIL", "GROUPID"};
    return fields.join(u',');
}

// The dataset must have a database, whose name and handle both go into the record:
// RecordDatasource looks the source up by handle, the add and test actions by name.
void PrepareFieldMapRecord(TQVDatabaseDataset& dataset, const QString& reason, TGenericDataSet& data) {
    TQVDatabase* source = dataset.Database();
    data.SetField(kName, source->Name());
    data.SetField(kConfigDB, source->Handle());
    data.SetField(kDatasetName, dataset.Name);
    data.SetField(kSQL, dataset.SQLQuery);
    data.SetField(kFieldMap, dataset.ColumnMapping);
    data.SetField(kType, DatasetType(&dataset));
    data.SetField(QStringLiteral("QVFIELDNAMES"), MappableFields());
    data.SetField(QStringLiteral("REASON"), reason);
    // The tables are fetched first so that the string of dataset names built next can include
    // them.
    source->GetTables();
    SetDatasetNamesChoice(source->GetDatasetsString());
}

bool ShowFieldMapDialog(TGenericDataSet& data) {
    // The dialog works on a copy, so editing there leaves the caller's record as it was.
    auto record = std::make_unique<TGenericDataSet>();
    record->Assign(&data);
    return ShowDynamicDialogOfClass([](QWidget* parent) { return std::make_unique<TFieldMapForm>(parent); },
                                    TFieldMapForm::FFormID, record);
}

TFieldMapForm::TFieldMapForm(QWidget* parent) : TDynamicPromptForm(parent) {
    setObjectName(QStringLiteral("FieldMapForm"));
    AddFormAction("OK_BUTTON", &TFieldMapForm::OK_BUTTONExecute);
    AddFormAction("CANCEL_BUTTON", &TFieldMapForm::CANCEL_BUTTONExecute);
    AddFormAction("DB_DATASET_CHANGE", &TFieldMapForm::DB_DATASET_CHANGEExecute);
    AddFormAction("DB_ADD_QUERY", &TFieldMapForm::DB_ADD_QUERYExecute);
    AddFormAction("APPLY_BUTTON", &TFieldMapForm::APPLY_BUTTONExecute);
    AddFormAction("DB_TEST_QUERY", &TFieldMapForm::DB_TEST_QUERYExecute);
    // Edits, tests and choices all pass through the frame's change notice.
    connect(Frame(), &TdynamicFrame::Changed, this, &TFieldMapForm::UpdateFormActions);
}

// The form is the action's parent and deletes it. The object name matters beyond lookup by the
// host: UpdateFormActions picks the enabling rule by it, so a renamed action loses its rule unless
// both places change.
QAction* TFieldMapForm::AddFormAction(const char* name, void (TFieldMapForm::*execute)()) {
    auto* action = new QAction(this);
    action->setObjectName(QLatin1String(name));
    connect(action, &QAction::triggered, this, execute);
    FFormActions.append(action);
    return action;
}

QList<QAction*> TFieldMapForm::GetCustomActions() const { return FFormActions; }

// A result other than null implies that the working copy exists, which FormShow relies on when it
// reads the dataset name.
TQVDatabase* TFieldMapForm::RecordDatasource() const {
    TDBManager* manager = DataSourceManager();
    TGenericDataSet* copy = WorkingCopy();
    return manager && copy ? manager->FindByHandle(copy->GetField(kConfigDB)) : nullptr;
}

void TFieldMapForm::showEvent(QShowEvent* event) {
    TDynamicPromptForm::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored. Running FormShow then would jump back to the page the record first asked for.
    if (!event->spontaneous()) FormShow();
}

void TFieldMapForm::FormShow() {
    FCurrentDatasource = RecordDatasource();
    FCurrentDataset = FCurrentDatasource ? FCurrentDatasource->GetDataset(WorkingCopy()->GetField(kDatasetName)) : nullptr;
    // The SQL is editable for queries only.
    Frame()->updatefield(kType, true);
    const QString reason = WorkingCopy()->GetField(QStringLiteral("REASON"));
    if (!reason.isEmpty()) Frame()->ShowPage(reason);
    UpdateFormActions();
}

// Actions without a branch here, such as "OK_BUTTON", keep the state they have. A test needs a
// source name, a dataset name and SQL that is more than blanks.
void TFieldMapForm::UpdateFormActions() {
    TGenericDataSet* copy = WorkingCopy();
    for (QAction* action : std::as_const(FFormActions)) {
        const QString name = action->objectName();
        if (name == QLatin1String("APPLY_BUTTON"))
            action->setEnabled(Frame()->IsModified());
        else if (name == QLatin1String("DB_TEST_QUERY"))
            action->setEnabled(copy && !copy->GetField(kName).isEmpty() && !copy->GetField(kDatasetName).isEmpty() &&
                               !copy->GetField(kSQL).trimmed().isEmpty());
        else if (name == QLatin1String("DB_ADD_QUERY"))
            action->setEnabled(FCurrentDatasource != nullptr);
    }
}

// Writes to FCurrentDataset, not to the dataset named in the working copy; during a switch the two
// differ. The dataset's members are set first because SaveMapping and SaveQuery take no arguments.
// Without a configuration the changes stay in memory.
void TFieldMapForm::SaveCurrent() {
    if (!FCurrentDataset) return;
    TGenericDataSet* copy = WorkingCopy();
    FCurrentDataset->ColumnMapping = copy->GetField(kFieldMap);
    // A table's SQL is its own; only a query's is the user's.
    if (FCurrentDataset->IsQuery()) FCurrentDataset->SQLQuery = copy->GetField(kSQL).trimmed();
    if (TCustomIniFile* ini = FCurrentDataset->Database()->Config())
        StoreSettingsOrSay(*ini, [this, ini] {
            FCurrentDataset->SaveMapping();
            FCurrentDataset->SaveQuery();
            // Comes after both saves, so that one update covers the mapping and the query.
            ini->UpdateFile();
        });
}

// On entry the working copy already names the new choice, while its SQL and mapping and
// FCurrentDataset still belong to the former one. Going from A to B with pending edits, Yes
// therefore stores them in A, No lets B's values overwrite them, and any other answer takes the
// name A back from the bound record.
void TFieldMapForm::DB_DATASET_CHANGEExecute() {
    FCurrentDatasource = RecordDatasource();
    if (!FCurrentDatasource) return;
    TGenericDataSet* copy = WorkingCopy();
    TGenericDataSet* bound = Frame()->ExternalDataset();
    if (Frame()->IsModified()) {
        switch (AskYesNoCancel(QStringLiteral("DBDATASET_MODIFIED_APPLY"))) {
        case mrYes:
            SaveCurrent();
            break;
        case mrNo:
            break;
        default:
            // The former choice comes back; the edits stay.
            if (bound) copy->SetField(kDatasetName, bound->GetField(kDatasetName));
            Frame()->updatefield(kDatasetName, true);
            return;
        }
    }
    copy->SetField(kName, FCurrentDatasource->Name());
    // From here on the bound record names the new choice, which is what a later cancelled switch
    // returns to.
    if (bound) bound->SetField(kDatasetName, copy->GetField(kDatasetName));
    FCurrentDataset = FCurrentDatasource->GetDataset(copy->GetField(kDatasetName));
    if (FCurrentDataset) {
        // The SQL and mapping of the new choice, as it stands in the bound record too, so
        // that loading them does not count as an edit.
        for (const auto& [field, value] :
             {std::pair{kSQL, FCurrentDataset->SQLQuery}, std::pair{kFieldMap, FCurrentDataset->ColumnMapping},
              std::pair{kType, DatasetType(FCurrentDataset)}}) {
            copy->SetField(field, value);
            if (bound) bound->SetField(field, value);
        }
        copy->SetField(kDatasetName, FCurrentDataset->Name);
        // The last test belonged to the former SQL, so its result is emptied.
        copy->SetField(kResult, QString());
        for (const QString& field : {kType, kSQL, kFieldMap, kResult}) Frame()->updatefield(field, false);
    }
    // Cleared after the fields are reloaded, so that only later edits count against the new
    // choice.
    Frame()->SetModified(false);
}

void TFieldMapForm::DB_ADD_QUERYExecute() {
    TDBManager* manager = DataSourceManager();
    TGenericDataSet* copy = WorkingCopy();
    TQVDatabase* source = manager ? manager->FindByName(copy->GetField(kName)) : nullptr;
    if (!source) return;
    // Every new query gets a name of its own ("New Query", "New Query 2", ...): queries are
    // found by name.
    const QString base = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("DB_NEW_QUERY"), QStringLiteral("New Query"));
    QString name = base;
    // Counts up until the name is free: with "New Query" and "New Query 2" taken, n = 2 yields a
    // taken name and n = 3 yields "New Query 3", which ends the loop.
    for (int n = 2; source->GetDataset(name); ++n) name = base + u' ' + QString::number(n);
    TQVDatabaseQuery* query = source->AddQuery(name, QString());
    SetDatasetNamesChoice(source->GetDatasetsString());
    Frame()->UpdateFieldOptions(kDatasetName);
    // The new query becomes the choice, as if the user had chosen it (pending edits of the
    // former one are asked about first), and its SQL is typed on the query page.
    copy->SetField(kDatasetName, query->Name);
    DB_DATASET_CHANGEExecute();
    Frame()->updatefield(kDatasetName, true);
    // The pointers differ when the user cancelled the switch. The former dataset and its page then
    // stay, though the new query remains in the source.
    if (FCurrentDataset == query) Frame()->ShowPage(QStringLiteral("QUERY"));
    UpdateFormActions();
}

void TFieldMapForm::APPLY_BUTTONExecute() {
    if (!Frame()->IsModified()) return;
    SaveCurrent();
    // The map is refreshed only after SaveCurrent, because SetDataset reloads the mapping from the
    // dataset, which must hold the applied one by then. SetDataset does not call FOnChange, so the
    // reload is not reported as an edit.
    Frame()->SetModified(false);
    // A query's columns follow its SQL.
    if (FCurrentDataset && FCurrentDataset->IsQuery())
        if (auto* field = dynamic_cast<TFormField_FieldMap*>(Frame()->GetField(kFieldMap)); field && field->MapFrame())
            field->MapFrame()->SetDataset(FCurrentDataset);
}

// Runs the SQL of the working copy, so edits can be tried before they are applied; the dataset
// itself is not changed.
void TFieldMapForm::DB_TEST_QUERYExecute() {
    TDBManager* manager = DataSourceManager();
    TGenericDataSet* copy = WorkingCopy();
    TQVDatabase* source = manager ? manager->FindByName(copy->GetField(kName)) : nullptr;
    if (!source || !source->GetDataset(copy->GetField(kDatasetName))) return;
    copy->SetField(kResult, QueryTestResult(*source, copy->GetField(kSQL).trimmed()));
    Frame()->updatefield(kResult, true);
}

void TFieldMapForm::OK_BUTTONExecute() {
    APPLY_BUTTONExecute();
    accept();
}

void TFieldMapForm::CANCEL_BUTTONExecute() {
    // Pending edits never reach SaveCurrent on this way out. Whatever was applied before, and any
    // query already added, stays.
    Frame()->SetModified(false);
    reject();
}

} // namespace qv
