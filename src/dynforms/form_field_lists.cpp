/*
 * Implements the list fields of a form and the drag and drop between them. Each field keeps its
 * entries in fContents, as keys for the list box and as owned row records for the list views, and
 * treats the widget as a picture of them. A change alters fContents first, then ShowEntries or
 * Refresh rebuilds the widget, then FieldChange or WriteBack passes the value on, and the
 * selection is restored last because rebuilding loses it. List view items point at the row
 * records, so the view is cleared before records are freed.
 */
#include "dynforms/form_field_lists.h"

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_page.h"
#include "dynforms/list_actions.h"
#include "eventdata/data_services.h"
#include "eventdata/form_program.h"
#include "foundation/comma_text.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QMenu>

#include <algorithm>
#include <set>

namespace qv {

namespace {

QString ListAttr(const QStringList& attribs, const char* name) {
    return FormAttribute(attribs, QLatin1String(name));
}

// The colour of the widget the field sits on.
QColor OwnerWindowColor(const TFormField* field) {
    // The page's colour counts if the field is on a page, otherwise the form's.
    if (TFormPage* page = field->GetPage()) return page->Color();
    return field->GetParentForm()->BackgroundColor();
}

void SetListColors(QWidget* control, bool enabled, const TFormField* field) {
    QPalette pal = control->palette();
    // A disabled list takes the colour of its surroundings, an enabled one is white.
    pal.setColor(QPalette::Base, enabled ? QColor(Qt::white) : OwnerWindowColor(field));
    control->setPalette(pal);
}

const TFormFieldDragObject* FieldDrag(const QMimeData* data) {
    // Gives null for data that did not come from one of the form fields, so callers can tell such
    // a drag apart.
    return qobject_cast<const TFormFieldDragObject*>(data);
}

// The dragged rows of a drag from this list: valid, each once, in ascending order.
QList<int> DraggedRows(const TFormFieldDragObject* drag, int count) {
    // The set both sorts and removes duplicates: indices 3, 1, 3, 9 with a count of 5 become 1, 3.
    // MoveBlock depends on this order.
    std::set<int> rows;
    for (int i : drag->FDraggedIndices)
        if (i >= 0 && i < count) rows.insert(i);
    return QList<int>(rows.begin(), rows.end());
}

// Takes the rows out of items and puts them back as a block before target (-1: at the end),
// counted in the list as it was; answers where the block starts.
template <class T> int MoveBlock(T& items, const QList<int>& rows, int target) {
    // With A B C D E, rows 1 and 3 and target 4, the block is B D and the rest A C E. Both rows
    // lay before the target, so it shrinks from 4 to 2, the result is A C B D E and 2 is returned.
    T block;
    for (int r : rows) block.push_back(std::move(items[static_cast<size_t>(r)]));
    // Erasing from the back keeps the remaining row numbers valid; the erased slots have already
    // been moved from.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) items.erase(items.begin() + *it);
    int at = static_cast<int>(items.size());
    if (target >= 0) at = target - static_cast<int>(std::count_if(rows.begin(), rows.end(), [target](int r) { return r < target; }));
    at = std::clamp(at, 0, static_cast<int>(items.size()));
    for (size_t i = 0; i < block.size(); ++i) items.insert(items.begin() + at + static_cast<int>(i), std::move(block[i]));
    return at;
}

// Connects the context menu of a list control to its action module.
void ConnectPopupMenu(QAbstractItemView* control, TListBoxActionModule* module) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position is relative to the viewport, so the viewport does the mapping to the screen.
    // The module is the connection's context object, so the connection ends when the module is
    // destroyed.
    QObject::connect(control, &QWidget::customContextMenuRequested, module, [control, module](QPoint pos) {
        module->PopupMenu1()->popup(control->viewport()->mapToGlobal(pos));
    });
}

} // namespace

// --- drag object ------------------------------------------------------------------------------

const QString TFormFieldDragObject::kMimeType = QStringLiteral("application/x-quorvel-formfield");

TFormFieldDragObject::TFormFieldDragObject(TFormField* source) : FDragSourceField(source) {
    // This gives the drag a format to offer; the drop code here reads the entries from the
    // object's members instead of from these bytes.
    setData(kMimeType, QByteArray());
}

TFormFieldDragObject::~TFormFieldDragObject() = default;

void TFormFieldDragObject::SetDragData(const QString& commatext) {
    FDraggedData = TFieldEntries();
    // Entries made from text carry no source record, so a list view that receives them builds its
    // rows from the text alone.
    for (const QString& text : CommaTextToList(commatext)) FDraggedData.Append(text, nullptr);
}

// Turns a comma list into flags, ignoring case, surrounding blanks and unknown words: "
// Drag,reorder" sets lbfCanDrag and lbfCanReorder.
TListBoxFlags ListOperationFlags(const QString& operations) {
    TListBoxFlags flags = 0;
    for (const QString& item : CommaTextToList(operations)) {
        const QString op = item.trimmed().toLower();
        if (op == QLatin1String("drag")) flags |= lbfCanDrag;
        else if (op == QLatin1String("drop")) flags |= lbfCanDrop;
        else if (op == QLatin1String("reorder")) flags |= lbfCanReorder;
        else if (op == QLatin1String("remove")) flags |= lbfCanRemove;
        else if (op == QLatin1String("popupmenu")) flags |= lbfPopupMenu;
    }
    return flags;
}

// --- list box control -------------------------------------------------------------------------

TListBox::TListBox(QWidget* parent) : TFieldDragControl<QListWidget>(parent) {
    setUniformItemSizes(true);
    setFrameShape(QFrame::Box);
    setFrameShadow(QFrame::Plain);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::CopyAction);
}

void TListBox::keyboardSearch(const QString& search) {
    // Letters typed in quick succession extend one search, which starts after the entry that
    // was selected when the typing began.
    if (!FSearchTimer.isValid() || FSearchTimer.elapsed() > QApplication::keyboardInputInterval()) {
        FSearchText.clear();
        FSearchStart = currentRow();
    }
    FSearchTimer.start();
    FSearchText += search;
    // The index stays -1 without a handler or a match, and the current row is then left alone.
    int idx = -1;
    // The search runs from the remembered start and not from the row found last. If "b" found row
    // 7 from start 4, "be" must be able to match row 7 again, but a search starting at 7 would try
    // the rows after it first.
    if (FOnFindString) FOnFindString(this, FSearchStart, FSearchText, idx);
    if (idx < 0 || idx >= count()) return;
    // setCurrentRow calls currentChanged before it returns; without the flag that would stop the
    // timer and each letter would begin a new search.
    FSearching = true;
    setCurrentRow(idx);
    FSearching = false;
}

void TListBox::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // Choosing another entry by mouse or arrow key starts a new search.
    if (!FSearching) FSearchTimer.invalidate();
    TFieldDragControl<QListWidget>::currentChanged(current, previous);
}

void TListBox::mousePressEvent(QMouseEvent* event) {
    // A click ends the search even when it hits the current entry, where currentChanged is not
    // called.
    FSearchTimer.invalidate();
    TFieldDragControl<QListWidget>::mousePressEvent(event);
}

// --- LISTBOX ----------------------------------------------------------------------------------

TFormField_ListBox::TFormField_ListBox(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    FTargetFields = CommaTextToList(ListAttr(a.attribs, "@dragtargets"));
    fChoiceSet = ListAttr(a.attribs, "@choice-set");
    fFlags = ListOperationFlags(ListAttr(a.attribs, "@operations"));
    if (StrToBoolDefault(ListAttr(a.attribs, "@multiselect"), false)) fFlags |= lbfMultiselect;
    // The flags from "@operations" are assigned first, so the single switches have to be added
    // after them.
    if (StrToBoolDefault(ListAttr(a.attribs, "@sorted"), false)) fFlags |= lbfSorted;
}

TFormField_ListBox::~TFormField_ListBox() {
    // The handlers capture this field, and the widget may still exist when the field goes, so they
    // are detached here.
    if (TListBox* box = ListBox()) {
        box->OnStartDrag = nullptr;
        box->OnDragOver = nullptr;
        box->OnDrop = nullptr;
        box->OnKeyDown = nullptr;
        box->FOnFindString = nullptr;
    }
}

TListBox* TFormField_ListBox::ListBox() const {
    return static_cast<TListBox*>(fControlWidget.data());
}

void TFormField_ListBox::Instantiate() {
    auto* box = new TListBox(OwnerWidget());
    box->setObjectName(fid);
    box->setSelectionMode(fFlags & lbfMultiselect ? QAbstractItemView::ExtendedSelection
                                                  : QAbstractItemView::SingleSelection);
    PlaceControl(box, fheight);
    box->OnStartDrag = [this] { return StartDrag(); };
    box->OnDragOver = [this](const QMimeData* data) { return DragOver(data); };
    box->OnDrop = [this](QPoint pos, const QMimeData* data) { Drop(pos, data); };
    box->OnKeyDown = [this](QKeyEvent* event) {
        // Delete counts as handled only if removal is allowed; otherwise the handler answers
        // false, as for every other key.
        if (event->key() != Qt::Key_Delete || !(fFlags & lbfCanRemove)) return false;
        RemoveSelectedFromField();
        return true;
    };
    box->FOnFindString = [this](TListBox*, int startidx, const QString& s, int& idx) {
        idx = FindString(startidx, s);
    };
    if (fFlags & lbfPopupMenu) {
        FActionModule = new TListBoxActionModule(box, this);
        ConnectPopupMenu(box, FActionModule);
    }
    // A list with a choice set is filled once from the configuration, keeping the entries that
    // have a text. SetData and GetData leave such a list out of the form's data. Without data
    // services it stays empty.
    if (!fChoiceSet.isEmpty()) {
        IQVDataServices* services = GetDataServices();
        const QString value = services ? services->ReadConfigString(QStringLiteral("Value Sets"), fChoiceSet, QString())
                                       : QString();
        for (const QString& entry : CommaTextToList(EvaluateFormValue(value)))
            if (HasDataText(entry)) fContents.append(entry);
        SortEntries();
        ShowEntries();
    }
    UpdateControlState();
}

void TFormField_ListBox::SortEntries() {
    if (!(fFlags & lbfSorted)) return;
    // Entries are ordered by the text shown, not by key, and those with equal texts keep their
    // order. Sorting changes fContents itself, so the value written back is in sorted order as
    // well.
    std::stable_sort(fContents.begin(), fContents.end(), [collator = NameCollator()](const QString& a, const QString& b) {
        return collator.compare(DataTextOf(a), DataTextOf(b)) < 0;
    });
}

void TFormField_ListBox::ShowEntries() {
    TListBox* box = ListBox();
    if (!box) return;
    // Signals are blocked so that clearing and refilling the list is not announced as a change of
    // selection.
    const QSignalBlocker block(box);
    box->clear();
    for (const QString& key : fContents) {
        auto* item = new QListWidgetItem(DataTextOf(key));
        // The visible text is a translation, so the key is stored with the item.
        item->setData(Qt::UserRole, key);
        box->addItem(item);
    }
}

void TFormField_ListBox::SetData(const QString& datval) {
    if (!fChoiceSet.isEmpty()) return;
    // The comparison runs before sorting, so for a sorted list a value in another order rebuilds
    // the list even if it holds the same entries. The count test makes sure the widget has really
    // been filled with them.
    QStringList entries = CommaTextToList(datval);
    // The value the list itself has just written keeps the selection.
    if (entries == fContents && ListBox() && ListBox()->count() == entries.size()) return;
    fContents = std::move(entries);
    SortEntries();
    ShowEntries();
}

QString TFormField_ListBox::GetData() const {
    if (!fChoiceSet.isEmpty()) return QString();
    return ListToCommaText(fContents);
}

void TFormField_ListBox::UpdateControlState() {
    if (TListBox* box = ListBox()) {
        box->setEnabled(EffectivelyEnabled());
        SetListColors(box, EffectivelyEnabled(), this);
    }
}

QList<int> TFormField_ListBox::SelectedRows() const {
    // The rows come out in ascending order, which the removal loops and the tests on the first row
    // build on.
    QList<int> rows;
    if (TListBox* box = ListBox())
        for (int i = 0; i < box->count(); ++i)
            if (box->item(i)->isSelected()) rows.append(i);
    return rows;
}

void TFormField_ListBox::SelectRows(const QList<int>& rows) {
    TListBox* box = ListBox();
    if (!box) return;
    box->clearSelection();
    for (int r : rows)
        if (r >= 0 && r < box->count()) box->item(r)->setSelected(true);
    // The last row becomes the current one; the Select flag adds to the selection, where the
    // default would drop the rows just selected.
    if (!rows.isEmpty() && rows.last() >= 0 && rows.last() < box->count())
        box->setCurrentRow(rows.last(), QItemSelectionModel::Select);
}

bool TFormField_ListBox::HasSelection() const {
    return !SelectedRows().isEmpty();
}

bool TFormField_ListBox::CanMoveUp() const {
    const QList<int> rows = SelectedRows();
    // MoveSelected moves the first selected row, so that row alone decides whether a move is
    // possible.
    return (fFlags & lbfCanReorder) && !rows.isEmpty() && rows.first() > 0;
}

bool TFormField_ListBox::CanMoveDown() const {
    const QList<int> rows = SelectedRows();
    return (fFlags & lbfCanReorder) && !rows.isEmpty() && rows.first() < fContents.size() - 1;
}

bool TFormField_ListBox::CanRemoveSelected() const {
    return (fFlags & lbfCanRemove) && HasSelection();
}

void TFormField_ListBox::GetSelectedData(TFieldEntries& list) const {
    list = TFieldEntries();
    for (int r : SelectedRows()) list.Append(fContents.at(r), nullptr);
}

// Swaps the first selected row with its neighbour; any further selected rows stay where they are
// and lose their selection. A move past either end does nothing.
void TFormField_ListBox::MoveSelected(int delta) {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    const int from = rows.first();
    const int to = from + delta;
    if (to < 0 || to >= fContents.size()) return;
    fContents.swapItemsAt(from, to);
    ShowEntries();
    FieldChange();
    // This comes after FieldChange, so the selection survives if the form hands a value back and
    // the list is rebuilt.
    SelectRows({to});
}

void TFormField_ListBox::MoveSelectedUp() {
    MoveSelected(-1);
}

void TFormField_ListBox::MoveSelectedDown() {
    MoveSelected(1);
}

void TFormField_ListBox::RemoveSelectedFromField() {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    // Removing from the highest row down keeps the lower row numbers valid.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) fContents.removeAt(*it);
    ShowEntries();
    FieldChange();
}

int TFormField_ListBox::FindString(int startidx, const QString& s) const {
    const int n = static_cast<int>(fContents.size());
    if (n == 0) return -1;
    const QString wanted = s.toUpper();
    // A start of -1 means no current row, so the search begins at row 0. The clamp also keeps the
    // remainder below from going negative.
    const int start = std::clamp(startidx, -1, n - 1);
    for (int k = 1; k <= n; ++k) {
        // The search starts after the given row, wraps round and tries that row last: with 5
        // entries and start 3 the order is 4, 0, 1, 2, 3.
        const int i = (start + k) % n;
        if (DataTextOf(fContents.at(i)).toUpper().startsWith(wanted)) return i;
    }
    return -1;
}

QMimeData* TFormField_ListBox::StartDrag() const {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return nullptr;
    // The const_cast is needed because the drag object keeps a pointer to its source field, which
    // Drop and DragOver compare with this to recognise a list's own drag.
    auto* drag = new TFormFieldDragObject(const_cast<TFormField_ListBox*>(this));
    TFieldEntries entries;
    GetSelectedData(entries);
    drag->SetDragData(entries);
    for (int r : rows) drag->AddDragIndex(r);
    return drag;
}

bool TFormField_ListBox::DragOver(const QMimeData* data) const {
    const TFormFieldDragObject* drag = FieldDrag(data);
    // A drag within the list counts as reordering, one from elsewhere as dropping, and each has
    // its own flag.
    if (drag && drag->FDragSourceField == this) return fFlags & lbfCanReorder;
    return fFlags & lbfCanDrop;
}

void TFormField_ListBox::Drop(QPoint pos, const QMimeData* data) {
    TListBox* box = ListBox();
    const TFormFieldDragObject* drag = FieldDrag(data);
    if (!box || !DragOver(data)) return;
    // The target is -1 when the drop is not over an entry, which means the end of the list.
    const int target = box->indexAt(pos).row();
    QList<int> select;
    if (drag && drag->FDragSourceField == this) {
        const QList<int> rows = DraggedRows(drag, static_cast<int>(fContents.size()));
        if (rows.isEmpty()) return;
        std::vector<QString> items(fContents.begin(), fContents.end());
        const int at = MoveBlock(items, rows, target);
        fContents = QStringList(items.begin(), items.end());
        for (int i = 0; i < rows.size(); ++i) select.append(at + i);
    } else if (drag) {
        const QStringList& texts = drag->FDraggedData.texts;
        for (int i = 0; i < texts.size(); ++i) {
            // Each further entry goes one place later, so the dragged order is kept: X and Y
            // dropped on B in A B give A X Y B.
            if (target < 0) fContents.append(texts.at(i));
            else fContents.insert(std::min<qsizetype>(target + i, fContents.size()), texts.at(i));
        }
        // Of several entries the first is selected after an insertion, and the last after
        // appending.
        if (!texts.isEmpty()) select.append(target < 0 ? static_cast<int>(fContents.size()) - 1 : target);
    }
    ShowEntries();
    FieldChange();
    SelectRows(select);
}

// --- list view columns ------------------------------------------------------------------------

std::unique_ptr<TFormField_LVColumn> TFormField_LVColumn::CreateColumn(TFormField_ListView* owner,
                                                                       const QString& id, int colidx) {
    TFormFieldArgs args;
    args.frame = owner->GetParentForm();
    args.page = owner->GetPage();
    args.id = id;
    // A column has no widget of its own and takes part in the form as a hidden field.
    args.type = fftHidden;
    return std::unique_ptr<TFormField_LVColumn>(new TFormField_LVColumn(args, owner, colidx));
}

QString TFormField_LVColumn::GetData() const {
    // Only the first column answers, with the texts the list shows in it; the others give an empty
    // string.
    if (FColIdx != 0) return QString();
    QStringList captions;
    if (TFormListView* view = fOwner->ListView())
        for (int i = 0; i < view->topLevelItemCount(); ++i) captions.append(view->topLevelItem(i)->text(0));
    return ListToCommaText(captions);
}

QWidget* TFormField_LVColumn::GetEControl() const {
    return fOwner->ListView();
}

// --- LISTVIEW ---------------------------------------------------------------------------------

TFormField_ListView::TFormField_ListView(const TFormFieldArgs& a) : TFormFieldLabelled(a) {
    // A list view's id is the comma list of its columns. The test keeps derived types out, since
    // they get their columns from another attribute and read the rest themselves.
    if (a.type == fftListView) {
        FColumnIds = CommaTextToList(fid);
        ReadListAttributes(a.attribs);
    }
}

TFormField_ListView::~TFormField_ListView() {
    if (TFormListView* view = ListView()) {
        view->OnStartDrag = nullptr;
        view->OnDragOver = nullptr;
        view->OnDrop = nullptr;
        view->OnKeyDown = nullptr;
        view->OnClick = nullptr;
        // The change handler is taken off before the view is cleared, so the clearing cannot call
        // back into a field that is being destroyed.
        view->SetOnChange(nullptr);
        // The items point at the rows, which go with this field.
        view->clear();
    }
}

void TFormField_ListView::ReadListAttributes(const QStringList& attribs) {
    FDetailsPrompt = ListAttr(attribs, "@detail-prompt");
    FDropEvent = ListAttr(attribs, "@drop-event");
    FTargetFields = CommaTextToList(ListAttr(attribs, "@dragtargets"));
    // This assignment replaces the flags as a whole, so the multiselect flag has to be added after
    // it.
    fFlags = ListOperationFlags(ListAttr(attribs, "@operations"));
    if (StrToBoolDefault(ListAttr(attribs, "@multiselect"), false)) fFlags |= lbfMultiselect;
    fColAlign = CommaTextToList(ListAttr(attribs, "@column-align"));
    fColWidths = CommaTextToList(ListAttr(attribs, "@column-width"));
}

TFormListView* TFormField_ListView::ListView() const {
    return static_cast<TFormListView*>(fControlWidget.data());
}

void TFormField_ListView::Instantiate() {
    auto* view = new TFormListView(OwnerWidget());
    // The id may be a list of several columns, so the first one names the widget.
    view->setObjectName(FColumnIds.isEmpty() ? fid : FColumnIds.first());
    view->setFrameShape(QFrame::Box);
    view->setFrameShadow(QFrame::Plain);
    view->setSelectionMode(fFlags & lbfMultiselect ? QAbstractItemView::ExtendedSelection
                                                   : QAbstractItemView::SingleSelection);
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->SetDetailsPromptID(FDetailsPrompt);
    PlaceControl(view, fheight);

    view->setColumnCount(static_cast<int>(FColumnIds.size()));
    QStringList captions;
    for (const QString& name : FColumnIds) captions.append(DataTextOf(name));
    view->setHeaderLabels(captions);
    for (int i = 0; i < FColumnIds.size(); ++i) {
        // Alignments and widths may be given for fewer columns than there are; the remaining
        // columns keep the default alignment and are fitted to their contents in Refresh.
        if (i < fColAlign.size()) {
            const QString align = fColAlign.at(i).trimmed().toLower();
            Qt::Alignment a = Qt::AlignLeft;
            if (align == QLatin1String("right")) a = Qt::AlignRight;
            else if (align == QLatin1String("center")) a = Qt::AlignHCenter;
            view->headerItem()->setTextAlignment(i, a | Qt::AlignVCenter);
        }
        if (i < fColWidths.size()) {
            bool ok = false;
            int width = fColWidths.at(i).trimmed().toInt(&ok);
            // Allowed are -1 for the width of the contents, -2 for that of the header, and
            // anything from 0 up as a width. Text that is no number, or a value such as -5, is
            // logged and replaced by 100.
            if (!ok || width < -2) {
                TQVLogger::Log(QStringLiteral("FORM_COLUMN_WIDTH"), {fid, fColWidths.at(i)});
                width = 100;
            }
            if (width == -1) view->resizeColumnToContents(i);
            else if (width == -2) view->setColumnWidth(i, view->header()->sectionSizeHint(i));
            else view->setColumnWidth(i, width);
        }
        fColumns.push_back(TFormField_LVColumn::CreateColumn(this, FColumnIds.at(i), i));
    }

    view->OnStartDrag = [this] { return StartDrag(); };
    view->OnDragOver = [](const QMimeData*) { return true; };
    view->OnDrop = [this](QPoint pos, const QMimeData* data) { Drop(pos, data); };
    view->OnKeyDown = [this](QKeyEvent* event) {
        if (event->key() != Qt::Key_Delete || !(fFlags & lbfCanRemove)) return false;
        RemoveSelectedFromField();
        return true;
    };
    view->OnClick = [this](QPoint pos) { Clicked(pos); };
    // Handles a change of a row reported by the view. The selected rows are read first because
    // Refresh rebuilds the items; afterwards only the first of them is selected again.
    view->SetOnChange([this](TDataListView*) {
        const QList<int> rows = SelectedRows();
        Refresh();
        WriteBack();
        if (!rows.isEmpty()) SelectRow(rows.first());
    });
    if (fFlags & lbfPopupMenu) {
        FActionModule = new TListBoxActionModule(view, this);
        ConnectPopupMenu(view, FActionModule);
    }
    UpdateControlState();
}

void TFormField_ListView::UpdateControlState() {
    if (TFormListView* view = ListView()) view->setEnabled(EffectivelyEnabled());
}

// Growing leaves the existing items valid, since the records sit behind pointers and do not move
// with the vector. Shrinking frees records, so the view is cleared first.
void TFormField_ListView::ResizeRows(int count) {
    while (static_cast<int>(fContents.size()) < count) fContents.push_back(std::make_unique<TListViewData>());
    if (static_cast<int>(fContents.size()) > count) {
        if (TFormListView* view = ListView()) view->clear();
        fContents.resize(static_cast<size_t>(count));
    }
}

// The argument is not used: each column's values are read from its own field of the working data.
// Records are reused, so fields that are not columns keep their contents in the rows that remain.
void TFormField_ListView::SetData(const QString& datval) {
    Q_UNUSED(datval);
    TGenericDataSet* local = FFrame->LocalFormData();
    for (const QString& column : FColumnIds) {
        const QStringList values = CommaTextToList(local->GetField(column));
        // A column may add rows here but not remove any until its values are stored; the call
        // after the loop then cuts the list to its length. With 3 values in the first column and 2
        // in the last, 2 rows remain.
        ResizeRows(static_cast<int>(std::max(values.size(), static_cast<qsizetype>(fContents.size()))));
        for (int j = 0; j < values.size(); ++j) fContents[static_cast<size_t>(j)]->SetField(column, values.at(j));
        ResizeRows(static_cast<int>(values.size()));
    }
    Refresh();
}

// Rebuilds the items from the rows, which loses the selection, so callers that want one select a
// row afterwards. Painting is off meanwhile, so the half-filled list is not shown.
void TFormField_ListView::Refresh() {
    TFormListView* view = ListView();
    if (!view) return;
    view->setUpdatesEnabled(false);
    view->clear();
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(fContents.size()));
    for (const auto& row : fContents) {
        auto* item = new TDataListItem(nullptr);
        item->SetData(row.get());
        for (int c = 0; c < FColumnIds.size(); ++c) {
            const QString value = row->GetField(FColumnIds.at(c));
            // Only the first column goes through DataValueText; the others show the stored value
            // as it is.
            item->setText(c, c == 0 ? DataValueText(value) : value);
            if (c < fColAlign.size())
                item->setTextAlignment(c, Qt::Alignment(view->headerItem()->textAlignment(c)));
        }
        items.append(item);
    }
    view->addTopLevelItems(items);
    for (int c = 0; c < FColumnIds.size(); ++c)
        if (c >= fColWidths.size()) view->resizeColumnToContents(c);
    view->setUpdatesEnabled(true);
}

// The reverse of SetData: the rows (Ann, 1) and (Bob, 2) become "Ann,Bob" in the first column's
// field and "1,2" in the second's.
void TFormField_ListView::WriteBack() {
    TGenericDataSet* local = FFrame->LocalFormData();
    for (const QString& column : FColumnIds) {
        QStringList values;
        values.reserve(static_cast<qsizetype>(fContents.size()));
        for (const auto& row : fContents) values.append(row->GetField(column));
        local->SetField(column, ListToCommaText(values));
    }
    // The form is told only after all columns are written, so whoever reacts finds them matching
    // each other. One notice for the first column stands for the whole list, and none is given
    // while the form is updating.
    if (FColumnIds.isEmpty() || FFrame->InUpdate()) return;
    FFrame->updatefield(FColumnIds.first(), FIgnoreModify);
}

QList<int> TFormField_ListView::SelectedRows() const {
    QList<int> rows;
    if (TFormListView* view = ListView())
        for (int i = 0; i < view->topLevelItemCount(); ++i)
            if (view->topLevelItem(i)->isSelected()) rows.append(i);
    return rows;
}

void TFormField_ListView::SelectRow(int row) {
    TFormListView* view = ListView();
    // A row outside the list is ignored, so callers may pass RowCount() - 1 for an empty list,
    // which is -1.
    if (!view || row < 0 || row >= view->topLevelItemCount()) return;
    view->clearSelection();
    view->setCurrentItem(view->topLevelItem(row));
    view->topLevelItem(row)->setSelected(true);
}

void TFormField_ListView::Clicked(QPoint pos) {
    TFormListView* view = ListView();
    // A click beside the entries clears the selection before ListClicked runs, which lets the
    // database list empty its selected id.
    if (view && !view->itemAt(pos)) view->clearSelection();
    ListClicked();
}

bool TFormField_ListView::CanEditDetails() const {
    return !FDetailsPrompt.isEmpty() && !SelectedRows().isEmpty();
}

bool TFormField_ListView::CanMoveUp() const {
    const QList<int> rows = SelectedRows();
    return (fFlags & lbfCanReorder) && !rows.isEmpty() && rows.first() > 0;
}

bool TFormField_ListView::CanMoveDown() const {
    const QList<int> rows = SelectedRows();
    return (fFlags & lbfCanReorder) && !rows.isEmpty() && rows.first() < RowCount() - 1;
}

bool TFormField_ListView::CanRemoveSelected() const {
    return (fFlags & lbfCanRemove) && !SelectedRows().isEmpty();
}

void TFormField_ListView::DoEditDetails() {
    if (TFormListView* view = ListView()) view->ExecuteDetailsPrompt();
}

void TFormField_ListView::MoveSelected(int delta) {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    const int from = rows.first();
    const int to = from + delta;
    if (to < 0 || to >= RowCount()) return;
    // Only the pointers change places and the records stay put, so the view's items remain valid
    // until Refresh replaces them.
    std::swap(fContents[static_cast<size_t>(from)], fContents[static_cast<size_t>(to)]);
    Refresh();
    WriteBack();
    SelectRow(to);
}

void TFormField_ListView::MoveSelectedUp() {
    MoveSelected(-1);
}

void TFormField_ListView::MoveSelectedDown() {
    MoveSelected(1);
}

void TFormField_ListView::RemoveSelectedFromField() {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    // The items point at records that are about to be freed, so they have to go first.
    if (TFormListView* view = ListView()) view->clear();
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) fContents.erase(fContents.begin() + *it);
    Refresh();
    WriteBack();
}

// A new row starts with the defaults. A source record then fills it and the text is not used;
// without a record the text goes into the first column.
std::unique_ptr<TListViewData> TFormField_ListView::NewRowFor(const QString& text, TGenericDataSet* object) const {
    auto row = std::make_unique<TListViewData>();
    row->LoadDefaults(QStringLiteral("NEW_COLUMN"));
    if (object) row->UpdateFrom(object, QString());
    else if (!FColumnIds.isEmpty()) row->SetField(FColumnIds.first(), text);
    return row;
}

void TFormField_ListView::RunDropEvent(TListViewData* row) {
    if (FDropEvent.isEmpty()) return;
    QAction* action = FFrame->FindFormAction(FDropEvent);
    if (!action) return;
    // The row travels as a void pointer made from its TGenericDataSet base, so a receiver has to
    // cast it back to that type and not to the row class.
    action->setData(QVariant::fromValue(static_cast<void*>(static_cast<TGenericDataSet*>(row))));
    action->trigger();
    // The pointer is good only while the action runs, so it is taken out of the action again.
    action->setData(QVariant::fromValue(static_cast<void*>(nullptr)));
}

QMimeData* TFormField_ListView::StartDrag() const {
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty() || FColumnIds.isEmpty()) return nullptr;
    auto* drag = new TFormFieldDragObject(const_cast<TFormField_ListView*>(this));
    TFieldEntries entries;
    for (int r : rows) {
        TListViewData* row = RowData(r);
        // The entry points at the live record and does not own it, so the record has to exist
        // until the drop has used it.
        entries.Append(row->GetField(FColumnIds.first()), row);
        drag->AddDragIndex(r);
    }
    drag->SetDragData(entries);
    return drag;
}

void TFormField_ListView::AddData(const TFieldEntries& list) {
    if (list.size() == 0) return;
    for (qsizetype i = 0; i < list.size(); ++i) {
        std::unique_ptr<TListViewData> row = NewRowFor(list.texts.at(i), list.objects.value(i));
        // The drop event runs before the row joins the list, so whatever the action changes in it
        // is already there when Refresh and WriteBack run.
        RunDropEvent(row.get());
        fContents.push_back(std::move(row));
    }
    Refresh();
    WriteBack();
    SelectRow(RowCount() - 1);
}

void TFormField_ListView::Drop(QPoint pos, const QMimeData* data) {
    TFormListView* view = ListView();
    const TFormFieldDragObject* drag = FieldDrag(data);
    if (!view || !drag) return;
    int target = -1;
    // The target row has to be found before the view is cleared below, because clearing destroys
    // the item.
    if (QTreeWidgetItem* item = view->itemAt(pos)) target = view->indexOfTopLevelItem(item);
    int select = -1;
    if (drag->FDragSourceField == this) {
        const QList<int> rows = DraggedRows(drag, RowCount());
        if (rows.isEmpty()) return;
        view->clear();
        // Selects the last row of the moved block: two rows that now start at 2 give row 3.
        select = MoveBlock(fContents, rows, target) + static_cast<int>(rows.size()) - 1;
    } else {
        const TFieldEntries& entries = drag->FDraggedData;
        if (entries.size() == 0) return;
        view->clear();
        for (qsizetype i = 0; i < entries.size(); ++i) {
            std::unique_ptr<TListViewData> row = NewRowFor(entries.texts.at(i), entries.objects.value(i));
            RunDropEvent(row.get());
            if (target < 0) {
                fContents.push_back(std::move(row));
            } else {
                // Counting up from the target keeps the dragged order, and the limit turns a
                // position past the end into an append.
                const size_t at = std::min(fContents.size(), static_cast<size_t>(target + i));
                fContents.insert(fContents.begin() + static_cast<std::ptrdiff_t>(at), std::move(row));
            }
        }
        select = target < 0 ? RowCount() - 1 : target;
    }
    Refresh();
    WriteBack();
    SelectRow(select);
}

// --- DBLISTVIEW -------------------------------------------------------------------------------

TFormField_DBListView::TFormField_DBListView(const TFormFieldArgs& a) : TFormField_ListView(a) {
    // The base constructor skips its attributes for this type, so columns and options are read
    // here; the column names come from "@columns" and not from the id.
    FColumnIds = CommaTextToList(ListAttr(a.attribs, "@columns"));
    ReadListAttributes(a.attribs);
    fIdSelected = ListAttr(a.attribs, "@id_selected");
    fIdColumn = ListAttr(a.attribs, "@id_column");
}

void TFormField_DBListView::SetData(const QString& datval) {
    IQVDataServices* services = GetDataServices();
    // Without data services or their REST client the value is ignored and the rows stay as they
    // are, and so it is for text that is no JSON array.
    if (!services || !services->RESTClient()) return;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(datval.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return;
    const QJsonArray array = doc.array();
    if (TFormListView* view = ListView()) view->clear();
    // The list first grows to the longer of old and new, then the records are filled, then the
    // surplus is cut: 3 old rows and an array of 2 leave 2.
    ResizeRows(static_cast<int>(std::max<qsizetype>(array.size(), static_cast<qsizetype>(fContents.size()))));
    for (qsizetype i = 0; i < array.size(); ++i)
        if (array.at(i).isObject()) fContents[static_cast<size_t>(i)]->Assign(array.at(i).toObject());
    ResizeRows(static_cast<int>(array.size()));
    Refresh();
}

void TFormField_DBListView::ListClicked() {
    if (fIdSelected.isEmpty()) return;
    TGenericDataSet* local = FFrame->LocalFormData();
    const QList<int> rows = SelectedRows();
    // Stores the id of the first selected row in the working data, or an empty value when nothing
    // is selected. It is written straight to the data, without a notice through updatefield.
    if (rows.isEmpty()) local->SetField(fIdSelected, QString());
    else local->SetFieldAsGuid(fIdSelected, RowData(rows.first())->GetFieldAsGuid(fIdColumn));
}

} // namespace qv
