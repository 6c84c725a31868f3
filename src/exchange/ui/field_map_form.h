#pragma once

// The field mapping dialog of an external source: which table or query is edited, its SQL
// (queries only), which guest field each of its columns fills. The user switches between the
// source's tables and queries inside the dialog, adds queries, applies and test-runs the SQL.
// The dialog saves what is applied itself; its opener reads nothing back.
//
// The form "DBTABLE" works on these record fields: "DB_CONFIGDB" (the source's handle),
// "DB_NAME", "DB_DATASET_NAME", "DB_DATASET_SQL", "DB_DATASET_FIELDMAP", "DB_DATASET_TYPE"
// ("TABLE" or "QUERY"), "QVFIELDNAMES" (the guest fields offered), "REASON" (the page shown
// first: "MODIFYQUERY" or "QUERY") and "DB_DATASET_SQL_RESULT" (the last test's result). The
// choice of table or query offers the local setting "DB_DATASET_NAMES".

#include "dialogs/dynamic_prompt.h"

namespace qv {

class TQVDatabase;
class TQVDatabaseDataset;

class TFieldMapForm : public TDynamicPromptForm {
    Q_OBJECT
public:
    explicit TFieldMapForm(QWidget* parent = nullptr);

    QList<QAction*> GetCustomActions() const override;
    TQVDatabase* CurrentDatasource() const { return FCurrentDatasource; }
    TQVDatabaseDataset* CurrentDataset() const { return FCurrentDataset; }
    // Finds the source and the table or query of the record and shows the page it asks for.
    void FormShow();
    // Runs every action's enabling rule.
    void UpdateFormActions();

    static const QString FFormID;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QAction* AddFormAction(const char* name, void (TFieldMapForm::*execute)());
    TQVDatabase* RecordDatasource() const;
    // The working copy's mapping and SQL go to the selected table or query, which saves them.
    void SaveCurrent();
    void DB_DATASET_CHANGEExecute();
    void DB_ADD_QUERYExecute();
    void APPLY_BUTTONExecute();
    void DB_TEST_QUERYExecute();
    void OK_BUTTONExecute();
    void CANCEL_BUTTONExecute();

    TQVDatabase* FCurrentDatasource = nullptr;
    TQVDatabaseDataset* FCurrentDataset = nullptr;
    QList<QAction*> FFormActions;
};

// What a test run of the SQL on the source gives: "Syntax OK", a line break and the row count,
// or the driver's message.
QString QueryTestResult(TQVDatabase& source, const QString& sql);

// The offered choice of tables and queries: the local setting "DB_DATASET_NAMES".
void SetDatasetNamesChoice(const QString& names);

// The guest fields a column can be mapped to: the "Value Sets" key "COLUMNS_CHOICE" of the
// program configuration (the guest grid's column choice when that is missing).
QString MappableFields();

// The record of the dialog for a table or query (reason "MODIFYQUERY" or "QUERY"); it also
// offers the source's tables and queries in the choice.
void PrepareFieldMapRecord(TQVDatabaseDataset& dataset, const QString& reason, TGenericDataSet& data);

// Shows the dialog modally on the record; true when closed with OK.
bool ShowFieldMapDialog(TGenericDataSet& data);

} // namespace qv
