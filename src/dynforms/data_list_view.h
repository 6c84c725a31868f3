#pragma once

// The list view of the dynamic forms: report style, one item per record. Each item carries a
// record it does not own; with a details prompt id a double click (or ExecuteDetailsPrompt)
// edits the item's record in the dynamic dialog of that id and reports the change.

#include <QTreeWidget>

#include <functional>

namespace qv {

class TGenericDataSet;

class TDataListItem : public QTreeWidgetItem {
public:
    explicit TDataListItem(QTreeWidget* view) : QTreeWidgetItem(view) {}
    TGenericDataSet* Data() const { return FData; }
    void SetData(TGenericDataSet* data) { FData = data; }

private:
    TGenericDataSet* FData = nullptr;
};

class TDataListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TDataListView(QWidget* parent = nullptr);

    const QString& DetailsPromptID() const { return FDetailsPromptID; }
    void SetDetailsPromptID(const QString& id) { FDetailsPromptID = id; }
    void SetOnChange(std::function<void(TDataListView*)> handler) { FOnChange = std::move(handler); }
    // Runs instead of the details prompt when set.
    void SetOnDblClick(std::function<void(TDataListView*)> handler) { FOnDblClick = std::move(handler); }
    // Edits the selected item's record; true when the user confirmed.
    bool ExecuteDetailsPrompt();
    // The selected item's record, or null.
    TGenericDataSet* GetSelectedLine() const;
    // The item at a row index, or null.
    TDataListItem* ItemAt(int row) const;

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool EditItem(TDataListItem* item);

    QString FDetailsPromptID;
    std::function<void(TDataListView*)> FOnChange;
    std::function<void(TDataListView*)> FOnDblClick;
};

} // namespace qv
