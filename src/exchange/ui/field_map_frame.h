#pragma once

// The field mapping frame: the program's fields on the left with the external column each one
// takes, the columns of a table or query on the right. A column is assigned by dragging it
// onto a program field or with "ASSIGN_FIELD", and released with "RELEASE_FIELD". Columns in
// use are drawn blue. The frame keeps its own map and reports every change.

#include <QFrame>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QTreeWidget;

namespace qv {

class TFieldMap;
class TQVDatabase;
class TQVDatabaseDataset;

class TFrameFieldMap : public QFrame {
    Q_OBJECT
public:
    explicit TFrameFieldMap(QWidget* owner = nullptr);
    ~TFrameFieldMap() override;

    // The mapped items as comma text of program field "=" column.
    QString FieldMapping() const;
    // One item per offered program field, with the column the text gives it (none otherwise).
    void SetFieldMapping(const QString& mapping);
    QString QVFieldNames() const { return FTPFields.join(u','); }
    void SetQVFieldNames(const QString& names);
    QString DBFieldNames() const { return FDBFields.join(u','); }
    // The source designated by its handle; its name when read.
    QString DatabaseName() const;
    void SetDatabaseName(const QString& handle);
    QString TableName() const;
    void SetTableName(const QString& name);
    TQVDatabase* Database() const { return FDBDatabase; }
    void SetDataset(TQVDatabaseDataset* dataset);
    TQVDatabaseDataset* Dataset() const { return FDBDataset; }
    // The columns offered, without a source (as a table's field names give them).
    void SetDBFields(const QStringList& fields);

    std::function<void()> FOnChange;

    QTreeWidget* MapTree = nullptr;
    QTreeWidget* SourceTree = nullptr;
    QAction* AssignAction = nullptr;
    QAction* ReleaseAction = nullptr;
    void UpdateActions();
    // Puts the column on the program field of the map row (a drop or the assign action).
    void AssignTo(int maprow, const QString& column);

private:
    void RefreshTrees();
    void Assign();
    void Release();

    // The column each offered program field takes (empty for none), in the order offered.
    QStringList FTargets;
    QStringList FTPFields;
    QStringList FDBFields;
    QString FDBName;
    TQVDatabase* FDBDatabase = nullptr;
    TQVDatabaseDataset* FDBDataset = nullptr;
};

} // namespace qv
