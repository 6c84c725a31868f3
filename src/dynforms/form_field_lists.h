#pragma once

// The field types that hold a list and exchange entries by drag and drop: LISTBOX (keys with
// translated texts, or a fixed source list to drag from), LISTVIEW (rows whose columns are
// fields of the data set) and DBLISTVIEW (the same rows filled from a JSON array).

#include "dynforms/data_list_view.h"
#include "dynforms/form_field_types.h"
#include "eventdata/generic_data_set.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QListWidget>
#include <QMimeData>

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class TListBoxActionModule;

// Texts with an optional record each, in list order.
struct TFieldEntries {
    QStringList texts;
    QList<TGenericDataSet*> objects;
    void Append(const QString& text, TGenericDataSet* object) {
        texts.append(text);
        objects.append(object);
    }
    qsizetype size() const { return texts.size(); }
};

// What a list field drags: the entries, their indices in the source and the source field.
// It only travels inside this process.
class TFormFieldDragObject : public QMimeData {
    Q_OBJECT
public:
    static const QString kMimeType;
    explicit TFormFieldDragObject(TFormField* source);
    ~TFormFieldDragObject() override;
    void AddDragIndex(int index) { FDraggedIndices.append(index); }
    void SetDragData(const QString& commatext);
    void SetDragData(const TFieldEntries& entries) { FDraggedData = entries; }

    TFieldEntries FDraggedData;
    QList<int> FDraggedIndices;
    TFormField* FDragSourceField = nullptr;
};

// A control that hands drag start, drag over and drop to its field.
template <class TBase> class TFieldDragControl : public TBase {
public:
    using TBase::TBase;
    std::function<QMimeData*()> OnStartDrag;
    std::function<bool(const QMimeData*)> OnDragOver;
    std::function<void(QPoint pos, const QMimeData*)> OnDrop;
    // A key press the field handles itself (true: handled).
    std::function<bool(QKeyEvent*)> OnKeyDown;
    // A left click, after the control has handled it.
    std::function<void(QPoint pos)> OnClick;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (OnKeyDown && OnKeyDown(event)) return;
        TBase::keyPressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        TBase::mouseReleaseEvent(event);
        if (OnClick && event->button() == Qt::LeftButton) OnClick(event->position().toPoint());
    }
    void startDrag(Qt::DropActions) override {
        QMimeData* data = OnStartDrag ? OnStartDrag() : nullptr;
        if (!data) return;
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }
    void dragEnterEvent(QDragEnterEvent* event) override { Accept(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { Accept(event); }
    void dropEvent(QDropEvent* event) override {
        if (OnDrop) OnDrop(event->position().toPoint(), event->mimeData());
        event->acceptProposedAction();
    }

private:
    void Accept(QDragMoveEvent* event) {
        if (OnDragOver && OnDragOver(event->mimeData())) event->acceptProposedAction();
        else event->ignore();
    }
};

// The list box of LISTBOX: typing searches the entries through OnFindString, which gets the
// entry selected when the typing began, the typed text, and the index to select.
class TListBox : public TFieldDragControl<QListWidget> {
public:
    using TOnFindStringEvent = std::function<void(TListBox* sender, int startidx, const QString& s, int& idx)>;
    explicit TListBox(QWidget* parent = nullptr);
    TOnFindStringEvent FOnFindString;

protected:
    void keyboardSearch(const QString& search) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString FSearchText;
    int FSearchStart = -1;
    QElapsedTimer FSearchTimer;
    bool FSearching = false;
};

// The list view of LISTVIEW and DBLISTVIEW.
using TFormListView = TFieldDragControl<TDataListView>;

enum TListBoxFlag {
    lbfSorted = 1 << 0,
    lbfCanDrag = 1 << 1,
    lbfCanDrop = 1 << 2,
    lbfCanReorder = 1 << 3,
    lbfCanRemove = 1 << 4,
    lbfMultiselect = 1 << 5,
    lbfPopupMenu = 1 << 6,
};
using TListBoxFlags = int;

// The flags of an "@operations" list.
TListBoxFlags ListOperationFlags(const QString& operations);

class TFormField_ListBox : public TFormFieldLabelled {
public:
    explicit TFormField_ListBox(const TFormFieldArgs& a);
    ~TFormField_ListBox() override;
    void Instantiate() override;
    void SetData(const QString& datval) override;
    QString GetData() const override;
    void UpdateControlState() override;

    bool CanMoveDown() const;
    bool CanMoveUp() const;
    bool CanRemoveSelected() const;
    void GetSelectedData(TFieldEntries& list) const;
    bool HasSelection() const;
    void MoveSelectedDown();
    void MoveSelectedUp();
    void RemoveSelectedFromField();
    void UpdateAction() {}
    // The entry after startidx (wrapping round to it) whose text begins with s; -1 when none.
    int FindString(int startidx, const QString& s) const;

    TListBox* ListBox() const;
    const QStringList& Contents() const { return fContents; }
    TListBoxFlags Flags() const { return fFlags; }
    TListBoxActionModule* ActionModule() const { return FActionModule; }
    // Drag handling, as the control calls it.
    QMimeData* StartDrag() const;
    bool DragOver(const QMimeData* data) const;
    void Drop(QPoint pos, const QMimeData* data);

private:
    void ShowEntries();
    void SortEntries();
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int>& rows);
    void MoveSelected(int delta);

    QStringList fContents;
    QString fChoiceSet;
    TListBoxFlags fFlags = 0;
    QStringList FTargetFields;
    TListBoxActionModule* FActionModule = nullptr;
};

// One row of a list view.
class TListViewData : public TGenericDataSet {};

class TFormField_ListView;

// One column of a list view: it answers for the column's field; it has no control.
class TFormField_LVColumn : public TFormField {
public:
    static std::unique_ptr<TFormField_LVColumn> CreateColumn(TFormField_ListView* owner,
                                                             const QString& id, int colidx);
    void Instantiate() override {}
    void SetData(const QString&) override {}
    QString GetData() const override;
    bool SetFocus() override { return false; }
    bool GetControlSize(QSize&) const override { return false; }
    QWidget* GetEControl() const;
    int ColIdx() const { return FColIdx; }

private:
    TFormField_LVColumn(const TFormFieldArgs& a, TFormField_ListView* owner, int colidx)
        : TFormField(a), fOwner(owner), FColIdx(colidx) {}
    TFormField_ListView* fOwner;
    int FColIdx;
};

class TFormField_ListView : public TFormFieldLabelled {
public:
    explicit TFormField_ListView(const TFormFieldArgs& a);
    ~TFormField_ListView() override;
    void Instantiate() override;
    // Loads the rows from the working copy's column fields; the value is not used.
    void SetData(const QString& datval) override;
    QString GetData() const override { return QString(); }
    void UpdateControlState() override;

    void AddData(const TFieldEntries& list);
    bool CanEditDetails() const;
    bool CanMoveDown() const;
    bool CanMoveUp() const;
    bool CanRemoveSelected() const;
    void DoEditDetails();
    void MoveSelectedDown();
    void MoveSelectedUp();
    void RemoveSelectedFromField();
    void UpdateAction() {}

    TFormListView* ListView() const;
    int RowCount() const { return static_cast<int>(fContents.size()); }
    TListViewData* RowData(int row) const { return fContents.at(static_cast<size_t>(row)).get(); }
    const QStringList& ColumnIds() const { return FColumnIds; }
    TListBoxFlags Flags() const { return fFlags; }
    TListBoxActionModule* ActionModule() const { return FActionModule; }
    QMimeData* StartDrag() const;
    void Drop(QPoint pos, const QMimeData* data);

protected:
    // Reads the attributes after "@detail-prompt" that both list views share.
    void ReadListAttributes(const QStringList& attribs);
    void Refresh();
    void WriteBack();
    QList<int> SelectedRows() const;
    void SelectRow(int row);
    void ResizeRows(int count);
    // A new row with the defaults of "NEW_COLUMN" and the entry's record or text.
    std::unique_ptr<TListViewData> NewRowFor(const QString& text, TGenericDataSet* object) const;
    void RunDropEvent(TListViewData* row);
    void MoveSelected(int delta);
    virtual void ListClicked() {}
    void Clicked(QPoint pos);

    std::vector<std::unique_ptr<TListViewData>> fContents;
    QStringList FColumnIds;
    std::vector<std::unique_ptr<TFormField_LVColumn>> fColumns;
    QStringList fColAlign;
    QStringList fColWidths;
    TListBoxFlags fFlags = 0;
    QStringList FTargetFields;
    QString FDetailsPrompt;
    QString FDropEvent;
    TListBoxActionModule* FActionModule = nullptr;
};

class TFormField_DBListView : public TFormField_ListView {
public:
    explicit TFormField_DBListView(const TFormFieldArgs& a);
    // The value is a JSON array of objects, one per row; anything else leaves the rows.
    void SetData(const QString& datval) override;

protected:
    void ListClicked() override;

private:
    QString fIdSelected;
    QString fIdColumn;
};

} // namespace qv
