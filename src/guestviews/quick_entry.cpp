/*
 * Runs a grid in which guests are typed in and changed like rows of a table, with one row for each
 * guest and an empty last row that makes a new guest. The field list gives the columns,
 * CreateColumns gives each its definition and editor, and FillGuestGrid fills in the stored
 * values. An edit starts in StringGrid1GetEditText, which turns the stored value into shown text,
 * and ends in StringGrid1SetEditText, which turns it back and writes it to the guest, the server
 * and the guest tree. FSelectingRow keeps grid and tree from answering each other's selection.
 */
#include "guestviews/quick_entry.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/string_grid.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/field_items.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "foundation/comma_text.h"
#include "foundation/date_time.h"
#include "foundation/logger.h"
#include "foundation/gp_image_list.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "guestviews/base_tree_frame.h"
#include "guestviews/grid_columns.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/plan_services.h"
#include "plan/role_images.h"
#include "server/rest_object.h"
#include "shell/window_shell.h"

#include <QApplication>
#include <QCollator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// The last resort of ReadColumnFields, used when neither the user's settings nor the program's
// configuration name the columns.
const QString kQeDefaultColumnFields = QStringLiteral(
    "SURNAME:1:100,FIRSTNAME:1:100,TITLE:1:100,GENDER:1:100,AGE:1:100,STREET:1:100,CITY:1:100,PHONE:1:100,EMAIL:1:100");
// The fields the header's menu offers for showing and hiding, unless the configuration has its own
// MenuFields.
const QString kQeDefaultMenuFields = QStringLiteral("SURNAME,FIRSTNAME,TITLE,GENDER,AGE");
const QString kQeSection = QStringLiteral("GuestGrid Config");

QString QeDataText(const QString& key) {
    return LocalizeString(QStringLiteral("DATA_TEXT"), key, key);
}

// A value typed into a guest's cell went its way: on a server event, a field the server does not
// keep is said, named as the column's header names it.
void QeFieldApplied(TQV_Guest* guest, const QString& field) {
    RecordFieldsApplied(*guest->GetEDataset(), {{field, QeDataText(field)}});
}

// Without data services the given default comes back, so the window can still be built.
QString QeProgramSetting(const QString& section, const QString& key, const QString& def) {
    IQVDataServices* services = GetDataServices();
    return services ? services->ReadConfigString(section, key, def) : def;
}

TQV_Event* QeEventData() {
    IQVWindowShell* shell = WindowShell();
    return shell ? shell->EventData() : nullptr;
}

// The data services' configuration goes first; the current one stands in when there are no
// services or they have none.
TRoleConfig* QeRoles() {
    IQVDataServices* services = GetDataServices();
    TRoleConfig* config = services ? services->RoleConfig() : nullptr;
    return config ? config : CurrentRoleConfig();
}

// Turns the text of a role cell into its role. Only whole numbers from 1 to 1023 are looked up:
// "12" asks for role 12, while an empty cell, "0", "1024" or "abc" gives null without a search.
TQV_Role* QeRoleOfText(const QString& text) {
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    TRoleConfig* config = QeRoles();
    if (!ok || id <= 0 || id > 1023 || !config || !config->RoleList()) return nullptr;
    return config->RoleList()->FindRoleByID(id);
}

// An index outside the picture list draws nothing, so callers can pass the index of a role or
// group without checking it.
void QeDrawRoleImage(QPainter& painter, int index, int x, int y) {
    IQVRoleImages* images = RoleImages();
    const TGPImageList* list = images ? images->PlanRoleImages() : nullptr;
    if (list && index >= 0 && index < list->Count()) list->Draw(painter, index, x, y, 16, 16, fsSelected);
}

// A check cell is ticked when it holds anything but blanks or "0" (the guest records keep
// "0" for a flag that is off).
bool QeCheckCellTicked(const QString& text) {
    const QString t = text.trimmed();
    return !t.isEmpty() && t != QLatin1String("0");
}

QAction* QeAddGroupAction() {
    IQVWindowShell* shell = WindowShell();
    return shell ? shell->FindAction(QStringLiteral("ADDGROUP")) : nullptr;
}

// A stored date as the program's language writes dates ("1979-02-09" is 09.02.1979 in
// German); a stored text that is no date as it stands.
QString QeDateShown(const QString& stored) {
    // Only the first ten characters are read, so a stored time does no harm: "1979-02-09T10:30" is
    // read as 1979-02-09.
    const QDate date = QDate::fromString(stored.trimmed().left(10), Qt::ISODate);
    return date.isValid() ? DateToShortText(TDateTime::FromDateTime(date)) : stored;
}

// A typed date of the field as the file keeps it (empty for no date); false when the text is no
// date. The date is written as the program's language writes dates, or as the file does; a
// year of two digits is read as the field's (a birth date's lies behind).
bool QeDateTyped(const QString& field, const QString& typed, QString& stored) {
    const QString text = typed.trimmed();
    // An empty text also gives an invalid date here, which is why the next line refuses an invalid
    // date only when something was typed. Clearing the cell is thus allowed and stores an empty
    // text.
    const QDate date = ShortTextToDate(text, TwoDigitYearsOf(field));
    if (!text.isEmpty() && !date.isValid()) return false;
    stored = text.isEmpty() ? QString() : date.toString(QStringLiteral("yyyy-MM-dd"));
    return true;
}

// A stored value that a choice column does not offer (an imported menu, a value of another
// installation): shown as it is, marked, so that a pick never replaces what cannot be seen.
QString QeUnlistedText(const QString& stored) {
    return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("VALUE_NOT_IN_LIST"),
                                     QStringLiteral("%s (not in the list)")),
                      {DataValueText(stored)});
}

// The "new group" command picked in the group cell of the guest with that key (empty: the
// new-guest row), in the column of that field. It runs after the edit has ended, from the event
// loop, so that nothing of the list it was picked from is left under its dialog; the group it
// makes is the cell's.
void QeRunNewGroup(TQVStringGrid* grid, QAction* command, const QString& field, const QString& guestKey) {
    TQV_Event* event = QeEventData();
    TGuestGroupList* groups = event ? event->GroupList() : nullptr;
    // The groups are remembered before the command runs, because the command gives no result: the
    // group that is in the list afterwards but not in this copy is the new one.
    const QList<TQV_GuestGroup*> before = groups ? groups->GroupsInOrder() : QList<TQV_GuestGroup*>();
    // The search below relies on the command being done when trigger returns, its dialog closed
    // and the group in the list.
    if (command->isEnabled()) command->trigger();
    TQV_GuestGroup* added = nullptr;
    if (groups)
        for (TQV_GuestGroup* group : groups->GroupsInOrder())
            if (!before.contains(group)) added = group;
    // Where the row and the column are now.
    int col = -1;
    // Looked up again by field name, as the command may have led to the columns being made again
    // or the rows refilled. Column 0 holds the guests' keys and is no field.
    for (int c = 1; c < grid->ColCount(); ++c)
        if (grid->Cells(c, 0) == field) col = c;
    // The new-guest row has no key and is the last one. For a guest the row stays -1 when its key
    // is no longer in the grid, and then nothing is written.
    int row = guestKey.isEmpty() ? grid->RowCount() - 1 : -1;
    for (int r = 1; row < 0 && r < grid->RowCount(); ++r)
        if (grid->Cells(0, r) == guestKey) row = r;
    // The model counts without the header row and the key column: grid column 3 in row 5 is model
    // row 4, column 2.
    if (col > 0 && row > 0) {
        grid->SetCurrentCell(col, row);
        // Without a new group (cancelled) the cell keeps its group.
        if (added) grid->GridModel()->setData(grid->GridModel()->index(row - 1, col - 1), added->EGroupID(), Qt::EditRole);
    }
    grid->setFocus();
}

} // namespace

// ---- Role editor -----------------------------------------------------------------------------

TQVRoleComboCellEditor::TQVRoleComboCellEditor(QObject* owner) : TQVComboCellEditor(owner) {
    // The entries are painted by the OnDrawItem handler that the window sets, which puts the
    // role's picture before its name.
    FStyle = csOwnerDrawFixed;
}

// The cell stores a role id but the entries carry role pointers, so the id is resolved first and
// the pointers compared. The index is set to -1 before the search, so that a text without a listed
// role does not leave the first entry selected. Signals are blocked because this is no pick of the
// user.
void TQVRoleComboCellEditor::StartEdit(QWidget* editor, const QString& text) const {
    auto* combo = static_cast<QComboBox*>(editor);
    LoadItems(combo);
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(-1);
    if (TQV_Role* role = QeRoleOfText(text))
        for (int i = 0; i < combo->count(); ++i)
            if (combo->itemData(i).value<void*>() == role) combo->setCurrentIndex(i);
}

bool TQVRoleComboCellEditor::EndEdit(QWidget* editor, QString& text) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // The "no role" entry carries no pointer and so ends as an empty text, which is how a cell
    // without a role is stored.
    auto* role = static_cast<TQV_Role*>(combo->currentIndex() >= 0 ? combo->currentData().value<void*>() : nullptr);
    text = role ? QString::number(role->RoleId()) : QString();
    return true;
}

// ---- Group editor ----------------------------------------------------------------------------

TQVGuestGroupCellEditor::TQVGuestGroupCellEditor(QObject* owner) : TQVGroupComboCellEditor(owner) {}

QWidget* TQVGuestGroupCellEditor::CreateEditor(QWidget* parent) const {
    auto* combo = static_cast<QComboBox*>(TQVGroupComboCellEditor::CreateEditor(parent));
    // The activated signal comes only from a pick by the user, not from the setCurrentIndex calls
    // in StartEdit. The combo is the context object as well, so the connection ends with it.
    connect(combo, &QComboBox::activated, combo, [this, combo](int index) { ItemPicked(combo, index); });
    return combo;
}

void TQVGuestGroupCellEditor::StartEdit(QWidget* editor, const QString& text) const {
    auto* combo = static_cast<QComboBox*>(editor);
    // Kept for EndEdit, which compares the picked group with it.
    FStartText = text;
    LoadItems(combo);
    const QSignalBlocker block(combo);
    combo->setCurrentIndex(-1);
    for (int i = 0; i < combo->count(); ++i) {
        // An entry is either a group or the "new group" command. The test for an action stands
        // before EGroupID is called, since the pointer of a command entry is no TQV_GuestGroup.
        auto* group = static_cast<TQV_GuestGroup*>(combo->itemData(i).value<void*>());
        if (group && !qobject_cast<QAction*>(combo->itemData(i).value<QObject*>()) && group->EGroupID() == text)
            combo->setCurrentIndex(i);
    }
}

bool TQVGuestGroupCellEditor::EndEdit(QWidget* editor, QString& text) const {
    auto* combo = static_cast<QComboBox*>(editor);
    const QVariant data = combo->currentIndex() >= 0 ? combo->currentData() : QVariant();
    // The command entry is no group: it stores nothing.
    if (!data.isValid() || qobject_cast<QAction*>(data.value<QObject*>())) return false;
    auto* group = static_cast<TQV_GuestGroup*>(data.value<void*>());
    text = group ? group->EGroupID() : QString();
    // Picking the group the guest already has answers false like no pick at all: starting from
    // "G2" and ending on "G2" is no change.
    return group != nullptr && text != FStartText;
}

// Answers picks of the command entry only; a pick of a group is left to EndEdit.
void TQVGuestGroupCellEditor::ItemPicked(QComboBox* combo, int index) const {
    auto* action = qobject_cast<QAction*>(combo->itemData(index).value<QObject*>());
    TQVStringGrid* grid = Grid();
    if (!action || !grid || EditCol() <= 0) return;
    // The command's dialog would take the focus and so end the edit and free this list under
    // the list's own handling of the pick: the edit ends first and the command runs after.
    const QString field = grid->Cells(EditCol(), 0);
    // Field and key are read while the edit is still open, since EditCol and EditRow belong to it.
    // They are kept as texts and not as numbers, because rows and columns may have changed when
    // the command has run.
    const QString guestKey = grid->Cells(0, EditRow());
    grid->CancelEdit();
    // Between the pick and the timer either object may go: the pointer turns null when the action
    // is deleted, and the grid as context drops the call when the grid is.
    const QPointer<QAction> command(action);
    QTimer::singleShot(0, grid, [grid, command, field, guestKey] {
        if (command) QeRunNewGroup(grid, command, field, guestKey);
    });
}

// ---- Window ----------------------------------------------------------------------------------

TQuickEntryForm::TQuickEntryForm(QWidget* parent)
    : TDockableForm(TDockKind::QuickEntry, LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("QUICKENTRY"), QStringLiteral("QUICKENTRY")), parent) {
    setObjectName(QStringLiteral("QuickEntryForm"));
    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    StringGrid1 = new TQVStringGrid(client);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    layout->addWidget(StringGrid1);
    setWidget(client);

    // The window's actions: the column events run them by name.
    auto add = [this](const char* name, void (TQuickEntryForm::*handler)()) {
        // The name serves as text and as object name; the object name is what FindGridAction
        // compares with the event of a column.
        auto* action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        if (handler) {
            connect(action, &QAction::triggered, this, handler);
            MarkActionCommand(action);
        }
        GuestGridActions.append(action);
        return action;
    };
    // These have no handler connected here, but they are found by name, so RunColumnEvent answers
    // true for them and the row is read again.
    for (const char* name : {"GUESTINVITED_UPDATE", "BUILD_NAME", "ROLE_UPDATE", "IMAGESEL_UPDATE"}) add(name, nullptr);
    add("DEFAULTING", &TQuickEntryForm::DefaultingExecute);
    add("ESCORT_UPDATE", nullptr);
    add("ESCORTLINK_UPDATE", nullptr);
    add("CHECKUNIQUE", &TQuickEntryForm::CheckUniqueExecute);
    QAction* select = add("SELECTCOLUMNS", &TQuickEntryForm::SelectColumnsExecute);
    LocalizeAction(select, WindowShell() ? &WindowShell()->ActionImages() : nullptr);

    // The order matters: the menu reads the visible columns from the field list and takes the
    // SELECTCOLUMNS action from the list filled above, so both must be there first.
    LoadTemplate();
    ReadColumnFields();
    CreateColumnMenu();

    setAttribute(Qt::WA_StyledBackground);
    // The smallest grid: the key column and the header row with one column and one row beside
    // them. CreateColumns sets the real counts.
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(2);
    StringGrid1->SetColWidths(0, 40);
    // Selected cells get the colours of the others, so that the selection does not stand out as a
    // coloured block.
    QPalette palette = StringGrid1->palette();
    palette.setColor(QPalette::Highlight, palette.color(QPalette::Base));
    palette.setColor(QPalette::HighlightedText, palette.color(QPalette::Text));
    StringGrid1->setPalette(palette);

    // One editor of each kind serves all columns of that kind. Whatever differs between columns,
    // such as choices, limits or suggestions, is therefore set anew in StringGrid1GetEditText when
    // an edit starts.
    EditCellEditor1 = new TEditCellEditor(this);
    EditCellEditor1->OnKeyPress = [this](TEditCellEditor*, QLineEdit* edit, QKeyEvent* key) {
        return EditCellEditor1Keypress(edit, key);
    };
    EditCellEditor1->OnRefusal = [this](const TEditCellEditor* sender, const QString& text) {
        return EditCellEditor1Refusal(sender->EditCol(), text);
    };
    CheckBoxCellEditor1 = new TCheckBoxCellEditor(this);
    CheckBoxCellEditor1->SetSpacing(20);
    CheckBoxCellEditor1->OnSetState = [this](TCheckBoxCellEditor* sender) {
        sender->SetState(QeCheckCellTicked(StringGrid1->Cells(sender->EditCol(), sender->EditRow())) ? Qt::Checked
                                                                                                  : Qt::Unchecked);
    };
    // An unticked box stores an empty text and not "0"; QeCheckCellTicked reads both as off.
    CheckBoxCellEditor1->OnSetText = [](TCheckBoxCellEditor* sender, QString& value) {
        value = sender->State() == Qt::Checked ? QStringLiteral("1") : QString();
    };
    FComboEditor = new TQVComboCellEditor(this);
    FNumericEditor = new TQVNumericCellEditor(this);
    FNumericEditor->SetShowSpinEdit(false);
    FNumericEditor->SetStaticTextWidth(0);
    FGroupEditor = new TQVGuestGroupCellEditor(this);
    FRoleEditor = new TQVRoleComboCellEditor(this);
    // Both combos share one painter. The last argument tells it whether the entry's untyped
    // pointer is a group or a role.
    FGroupEditor->OnDrawItem = [this](QComboBox* combo, int index, QPainter& painter, const QRect& rect, bool) {
        DrawComboItem(combo, index, painter, rect, true);
    };
    FRoleEditor->OnDrawItem = [this](QComboBox* combo, int index, QPainter& painter, const QRect& rect, bool) {
        DrawComboItem(combo, index, painter, rect, false);
    };

    StringGrid1->OnGetEditText = [this](int col, int row, QString& value) { StringGrid1GetEditText(col, row, value); };
    StringGrid1->OnSetEditText = [this](int col, int row, const QString& value) { StringGrid1SetEditText(col, row, value); };
    StringGrid1->OnLendEditText = [this](int col, int row, const QString& value) { return StringGrid1LendEditText(col, row, value); };
    // Does the refill that RefillIfGuestsChanged put off while a cell was being typed into. The
    // flag is cleared before the timer is set, so one edit leads to one refill.
    StringGrid1->OnEditEnded = [this](TQVStringGrid*) {
        if (!FRefillAfterEdit) return;
        FRefillAfterEdit = false;
        // After the key or click that ended the edit has moved the grid on.
        QTimer::singleShot(0, this, [this] { RefillIfGuestsChanged(); });
    };
    StringGrid1->OnDrawCell = [this](QPainter& painter, int col, int row, const QRect& rect) {
        return StringGrid1DrawCell(painter, col, row, rect);
    };
    StringGrid1->OnSelectCell = [this](int col, int row) { StringGrid1SelectCell(col, row); };
    StringGrid1->OnColumnMoved = [this](TQVStringGrid*, int from, int to) { StringGrid1ColumnMoved(from, to); };
    StringGrid1->OnColumnSized = [this](TQVStringGrid*, int col) { StringGrid1ColumnSized(col); };
    // Each request moves the column one step on in the cycle 0, 1, -1, 0: the first gives 1, the
    // second -1, the third 0. A column without a definition has nowhere to keep its step and gets
    // 1 each time.
    StringGrid1->OnGetSortOrder = [this](TQVStringGrid*, int col, TSortOrder& order) {
        TQVGridColumn* def = ColumnDef(col);
        if (!def) {
            order = 1;
            return;
        }
        def->fSortOrder = def->fSortOrder == 0 ? 1 : def->fSortOrder == 1 ? -1 : 0;
        order = def->fSortOrder;
    };
    // Number columns are compared by value: as texts, "10" would come before "9".
    StringGrid1->OnGetCompareProc = [this](int col, TCompareProc& compare) {
        TQVGridColumn* def = ColumnDef(col);
        if (def && def->ftype == fftNumeric) compare = &TQVStringGrid::CompareCellNumbers;
    };
    // Filling the rows again from the guest list brings back the list's own order and sets the
    // sort steps of the columns to 0.
    StringGrid1->OnRestoreNaturalOrder = [this](TQVStringGrid*) { FillGuestGrid(nullptr); };
    // Number columns keep the template's width.
    StringGrid1->OnCalcSizingState = [this](TQVStringGrid* grid, int x, int, TGridState& state, int& index) {
        // Takes the sizing state back for number columns, so that dragging their edge does
        // nothing. The header does not count the key column, hence the 1 added: its section 0 is
        // grid column 1.
        if (state != gsColSizing) return;
        const int col = grid->GridHeader()->logicalIndexAt(x) + 1;
        TQVGridColumn* def = ColumnDef(index > 0 ? index : col);
        if (def && def->ftype == fftNumeric) state = gsNormal;
    };
    StringGrid1->GridHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(StringGrid1->GridHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // An open edit is taken first, as Enter takes it; a text it refuses shows no menu.
        if (!StringGrid1->FinishEdit()) return;
        PopupMenu2->popup(StringGrid1->GridHeader()->mapToGlobal(pos));
    });

    // Comes after the editors and handlers are set, because it assigns the editors to the columns
    // and fills the rows. The form joins the shell's listeners last, when it is ready for
    // messages.
    CreateColumns();
    if (IQVWindowShell* shell = WindowShell()) shell->AddListener(TQVListenerList::GuestList, this);
}

TQuickEntryForm::~TQuickEntryForm() {
    // The shell must not keep the pointer of a form that is being destroyed.
    if (IQVWindowShell* shell = WindowShell()) shell->RemoveListener(TQVListenerList::GuestList, this);
}

bool TQuickEntryForm::event(QEvent* e) {
    if (e->type() == TQVListMessageEvent::EventType()) {
        // The grid is refilled by its commands; only when guests came or went (or the list was
        // emptied) are the rows made again, so that no row keeps a guest that is gone.
        if (!FRefillPending) {
            // Messages that arrive before the timer fires are gathered into one check: ten changes
            // in a row make the rows again once at most.
            FRefillPending = true;
            QTimer::singleShot(0, this, [this] {
                FRefillPending = false;
                RefillIfGuestsChanged();
            });
        }
        return true;
    }
    return TDockableForm::event(e);
}

// Makes the rows again when their number no longer fits the guest list and puts the current cell
// back where it was. Called from the event loop, after list messages and after an edit has ended.
void TQuickEntryForm::RefillIfGuestsChanged() {
    TQV_Event* event = QeEventData();
    const int guests = event && event->GuestList() ? event->GuestList()->Count() : 0;
    // Header and new-guest row come on top of the guests: five guests need seven rows, and a grid
    // that has seven is left alone.
    if (StringGrid1->RowCount() == guests + 2) return;
    const int col = StringGrid1->Col();
    const int row = StringGrid1->Row();
    // Both are taken before the refill, which gives the rows new numbers. The guest is null for
    // the empty row and for a row whose guest is gone.
    TQV_Guest* current = RowGuest(row);
    const bool entryRow = row == StringGrid1->RowCount() - 1;
    // A cell being typed into is the planner's: whatever changed the list (a poll, another
    // window) takes nothing of it, and the rows are made again once its edit has ended. Only
    // an edit whose guest went is ended now; it has nowhere to go, and says so.
    if (StringGrid1->EditorMode() && (current || entryRow)) {
        // Picked up by OnEditEnded, which calls this method again after the edit.
        FRefillAfterEdit = true;
        return;
    }
    FillGuestGrid(nullptr);
    // The cell the planner was on stays the current one: its guest's, or the empty row's.
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        if ((current && RowGuest(r) == current) || (entryRow && r == StringGrid1->RowCount() - 1)) {
            // Setting the cell would otherwise run StringGrid1SelectCell and select the guest in
            // the tree, though the user has picked nothing.
            const QScopedValueRollback<bool> keepRow(FSelectingRow, true);
            StringGrid1->SetCurrentCell(col, r);
            break;
        }
}

void TQuickEntryForm::SetGuestTreeForm(TFormGuestTree* form) {
    FGuestTree = form;
}

QAction* TQuickEntryForm::FindGridAction(const QString& name) const {
    // Letter case is ignored, so a column event finds its action however the template writes it.
    // Null when no action has the name.
    for (QAction* action : GuestGridActions)
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
    return nullptr;
}

void TQuickEntryForm::LoadTemplate() {
    // The grid's columns still point to definitions taken from the old set, so CreateColumns has
    // to follow before the columns are used again.
    FGridColDefs = std::make_unique<TQVGridColumns>();
    FGridColDefs->CreateFromTemplate(QStringLiteral("GUESTGRID"));
}

void TQuickEntryForm::ReadColumnFields() {
    IQVWindowShell* shell = WindowShell();
    TCustomIniFile* user = shell ? shell->UserIni() : nullptr;
    // Three sources are tried in order: the user's own list, the program's configuration and the
    // built-in default. An empty entry counts as missing.
    QString columns = user ? user->ReadString(kQeSection, QStringLiteral("ColumnFields"), QString()) : QString();
    if (columns.isEmpty()) columns = QeProgramSetting(kQeSection, QStringLiteral("ColumnFields"), kQeDefaultColumnFields);
    FColumnFields = std::make_unique<TFieldItems>();
    // The fields offered for choice go into the list first, the columns just read after them.
    FColumnFields->AddFields(QeProgramSetting(QStringLiteral("Value Sets"), QStringLiteral("GUESTGRIDCOLUMNS_CHOICE"), QString()));
    FColumnFields->AddFields(columns);
}

void TQuickEntryForm::WriteColumnFields() {
    IQVWindowShell* shell = WindowShell();
    // Without user settings nothing is written; the columns then keep their state only in this
    // window.
    if (TCustomIniFile* user = shell ? shell->UserIni() : nullptr)
        StoreSettings(*user, [this, user] {
            user->WriteString(kQeSection, QStringLiteral("ColumnFields"), FColumnFields->toString());
        });
}

void TQuickEntryForm::CreateColumnMenu() {
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("QuickEntryColumnMenu"));
    // Makes one checkable entry for each menu field. The actions also join GuestGridActions, where
    // the menu finds them to update their ticks and UpdateFormUIL to translate their texts.
    for (const QString& id : CommaTextToList(QeProgramSetting(kQeSection, QStringLiteral("MenuFields"), kQeDefaultMenuFields))) {
        auto* action = new TGridColumnAction(id, StringGrid1, this);
        action->setObjectName(QStringLiteral("QE_COLUMN_") + id);
        action->setText(QeDataText(id));
        action->setCheckable(true);
        action->setChecked(GetColumnVisible(id));
        MarkActionCommand(action);
        // Showing or hiding a field changes the column count, so the columns are built anew;
        // SetColumnVisible itself only changes and stores the list.
        connect(action, &QAction::triggered, this, [this, action](bool checked) {
            SetColumnVisible(action->FFieldName, checked);
            CreateColumns();
        });
        GuestGridActions.append(action);
        PopupMenu2->addAction(action);
    }
    PopupMenu2->addSeparator();
    QAction* select = FindGridAction(QStringLiteral("SELECTCOLUMNS"));
    PopupMenu2->addAction(select);
    // The items follow the column list each time the menu opens.
    connect(PopupMenu2, &QMenu::aboutToShow, this, [this, select] {
        for (QAction* action : GuestGridActions)
            if (auto* column = qobject_cast<TGridColumnAction*>(action)) column->setChecked(GetColumnVisible(column->FFieldName));
        // The command needs both a field list and a selection dialog that has been registered. It
        // is checked at each opening, since the dialog may be set after this menu was made.
        select->setEnabled(FColumnFields->Count() > 0 && bool(GetFieldSelectionDialog()));
    });
    select->setEnabled(bool(GetFieldSelectionDialog()));
}

bool TQuickEntryForm::GetColumnVisible(const QString& fid) const {
    // A field that is not in the list counts as hidden.
    const TFieldItem* item = FColumnFields->GetByName(fid);
    return item && item->Visible();
}

void TQuickEntryForm::SetColumnVisible(const QString& fid, bool visible) {
    TFieldItem* item = FColumnFields->GetByName(fid);
    if (!item) return;
    item->SetVisible(visible);
    WriteColumnFields();
}

TQVGridColumn* TQuickEntryForm::ColumnDef(int col) const {
    // Null for column 0 and for the empty placeholder column, so callers test the result before
    // using it.
    return static_cast<TQVGridColumn*>(StringGrid1->ColumnData(col));
}

TMetaCellEditor* TQuickEntryForm::EditorOfType(int type) const {
    switch (type) {
    case fftNumeric:
        return FNumericEditor;
    case fftCombo:
        return FComboEditor;
    case fftCheck:
        return CheckBoxCellEditor1;
    case fftGroupCombo:
        return FGroupEditor;
    case fftRoleCombo:
        return FRoleEditor;
    // Text and date columns share the plain line editor; what sets dates apart is done in the
    // handlers of the edit.
    default:
        return EditCellEditor1;
    }
}

void TQuickEntryForm::CreateColumns() {
    // An open edit is ended while its column still has its old definition and field, so that its
    // value goes to the right place.
    StringGrid1->EndEdit();
    Guestcolumnlist.clear();
    for (int i = 0; i < FColumnFields->Count(); ++i)
        if (FColumnFields->GetField(i)->Visible()) Guestcolumnlist.append(FColumnFields->GetField(i)->FieldID());
    StringGrid1->BeginUpdate();
    // Two columns are kept even when no field is visible: nine visible fields give ten columns,
    // none gives two.
    StringGrid1->SetColCount(std::max(2, int(Guestcolumnlist.size()) + 1));
    StringGrid1->SetColumnAlignment(0, Qt::AlignRight);
    StringGrid1->SetColWidths(0, 40);
    for (int c = 1; c < StringGrid1->ColCount(); ++c) {
        if (c - 1 >= Guestcolumnlist.size()) {
            // No field shown: one empty column without editor.
            StringGrid1->SetColumnData(c, nullptr);
            StringGrid1->SetColumnEditor(c, nullptr);
            StringGrid1->SetCells(c, 0, QString());
            StringGrid1->SetColWidths(c, 100);
            continue;
        }
        const QString& id = Guestcolumnlist[c - 1];
        const TFieldItem* item = FColumnFields->GetByName(id);
        TQVGridColumn* def = FGridColDefs->FindColumnByName(id, item ? item->Datatype() : qvUndefined);
        // Number columns keep the width of the template, the others take the one stored in the
        // field list.
        if (def->ftype != fftNumeric && item) def->fwidth = item->Width();
        def->fSortOrder = 0;
        StringGrid1->SetColumnData(c, def);
        StringGrid1->SetColumnEditor(c, EditorOfType(def->ftype));
        StringGrid1->SetColumnAlignment(c, def->ftype == fftNumeric ? Qt::AlignRight : Qt::AlignLeft);
        StringGrid1->SetColWidths(c, def->fwidth);
        // The header cell holds the field's id, not its caption. Filling, editing and lending read
        // the field of a column from here, and only StringGrid1DrawCell translates it, so a
        // caption must not be written into it.
        StringGrid1->SetCells(c, 0, id);
    }
    StringGrid1->EndUpdate();
    // The columns may now stand for other fields, so the values of all rows are read again.
    FillGuestGrid(nullptr);
}

void TQuickEntryForm::UpdateFormUIL() {
    const QString caption = LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID);
    setWindowTitle(caption);
    if (IQVWindowShell* shell = WindowShell()) shell->SetPageCaption(this, caption);
    // Ended before LoadTemplate replaces the definitions, because taking the edit over still uses
    // the old one of its column.
    StringGrid1->EndEdit();
    for (QAction* action : GuestGridActions)
        if (auto* column = qobject_cast<TGridColumnAction*>(action)) column->setText(QeDataText(column->FFieldName));
    LocalizeAction(FindGridAction(QStringLiteral("SELECTCOLUMNS")), WindowShell() ? &WindowShell()->ActionImages() : nullptr);
    LoadTemplate();
    CreateColumns();
}

// ---- Rows ------------------------------------------------------------------------------------

TQV_Guest* TQuickEntryForm::RowGuest(int row) const {
    // Column 0 carries the guest twice, its key as text and its pointer as object. The key is
    // looked up in the shown event, and the pointer is returned only if the guest found there is
    // the same. The new-guest row, a row whose guest was removed and a grid without an event all
    // give null.
    auto* guest = static_cast<TQV_Guest*>(StringGrid1->Objects(0, row));
    TQV_Event* event = QeEventData();
    if (!guest || !event || !event->GuestList()) return nullptr;
    // Compared by pointer only: a guest freed since the last fill is never touched.
    return event->GuestList()->GuestFromGUID(QUuid::fromString(StringGrid1->Cells(0, row))) == guest ? guest : nullptr;
}

// Reads each field by the id in the header cell and puts the stored value into the row, not the
// text shown for it.
void TQuickEntryForm::RefreshRow(int row, TQV_Guest* guest) {
    for (int c = 1; c < StringGrid1->ColCount(); ++c)
        StringGrid1->SetCells(c, row, guest->GetRawFieldValue(StringGrid1->Cells(c, 0)));
}

// Fills all rows from the given list, or from that of the shown event when null is passed. No list
// at all leaves the header and the new-guest row.
void TQuickEntryForm::FillGuestGrid(TGuestList* guests) {
    if (!guests) {
        TQV_Event* event = QeEventData();
        guests = event ? event->GuestList() : nullptr;
    }
    const int count = guests ? guests->Count() : 0;
    StringGrid1->BeginUpdate();
    for (int r = 1; r < StringGrid1->RowCount(); ++r) StringGrid1->ClearRow(r);
    // Three guests make five rows: the header in row 0, the guests in rows 1 to 3 and the empty
    // row 4.
    StringGrid1->SetRowCount(count + 2);
    QStringList fields;
    for (int c = 1; c < StringGrid1->ColCount(); ++c) fields.append(StringGrid1->Cells(c, 0));
    for (int i = 0; i < count; ++i) {
        TQV_Guest* guest = guests->GetGuest(i);
        const int row = i + 1;
        // Key and pointer are set together, because RowGuest needs both to agree.
        StringGrid1->SetCells(0, row, guest->EKey());
        StringGrid1->SetObjects(0, row, guest);
        for (int c = 1; c < StringGrid1->ColCount(); ++c) StringGrid1->SetCells(c, row, guest->GetRawFieldValue(fields[c - 1]));
    }
    StringGrid1->ClearRow(StringGrid1->RowCount() - 1);
    StringGrid1->EndUpdate();
    // The rows stand in list order again, so the next sort of a column starts its cycle from the
    // beginning.
    for (int c = 1; c < StringGrid1->ColCount(); ++c)
        if (TQVGridColumn* def = ColumnDef(c)) def->fSortOrder = 0;
}

void TQuickEntryForm::UpdateGuest(TQV_Guest* guest) {
    if (!guest) return;
    for (int r = 1; r < StringGrid1->RowCount(); ++r) {
        // The pointer finds the row and the key confirms it: an outdated row may hold the address
        // of a freed guest that a new one has since been given.
        if (StringGrid1->Objects(0, r) != guest) continue;
        // The stored values: a refresh must not put display texts into the cells.
        if (StringGrid1->Cells(0, r) == guest->EKey()) RefreshRow(r, guest);
        return;
    }
}

void TQuickEntryForm::SelectRowByGuest(TQV_Guest* guest) {
    if (FSelectingRow) return; // the guest list answering the grid's own selection
    // Moves to the guest's row and keeps the current column. Without a guest, or for one that is
    // not in the grid, the current cell stays.
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        if (guest && StringGrid1->Objects(0, r) == guest) {
            FSelectingRow = true;
            StringGrid1->SetCurrentCell(StringGrid1->Col(), r);
            StringGrid1->scrollTo(StringGrid1->currentIndex());
            FSelectingRow = false;
            return;
        }
}

// ---- Editing ---------------------------------------------------------------------------------

void TQuickEntryForm::FillSuggestions(int col, int row) {
    // Dates are offered as they are typed.
    const TQVGridColumn* def = ColumnDef(col);
    // The cells hold dates in their stored form, but the user types them in the form of the
    // language; suggestions in the stored form would not match the typed beginning.
    const bool dates = def && def->ftype == fftDate;
    QStringList texts;
    texts.reserve(StringGrid1->RowCount());
    // The row being edited is left out, so that its own old value does not come up as a
    // suggestion.
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        if (r != row) {
            const QString text = StringGrid1->Cells(col, r);
            if (!text.isEmpty()) texts.append(dates ? QeDateShown(text) : text);
        }
    // Sorted, without duplicates (letter case ignored).
    const QCollator collator = NameCollator();
    // Names the collator ranks alike are ordered by their text without regard to case, which puts
    // equal ones side by side.
    std::sort(texts.begin(), texts.end(), [&collator](const QString& a, const QString& b) {
        const int c = collator.compare(a, b);
        return c != 0 ? c < 0 : a.compare(b, Qt::CaseInsensitive) < 0;
    });
    // Only neighbours are compared here, so this relies on the sorting above: "Ulm", "Bonn" and
    // "ulm" leave "Bonn" and one spelling of "Ulm".
    texts.erase(std::unique(texts.begin(), texts.end(),
                            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }),
                texts.end());
    SuggestionList = texts;
}

void TQuickEntryForm::StringGrid1GetEditText(int col, int row, QString& value) {
    // Receives the stored value and replaces it with the text the editor is to show, preparing the
    // editor of the column on the way. A column without a definition is left as it is.
    TQVGridColumn* def = ColumnDef(col);
    if (!def) return;
    // What the edit starts from, and whose it is.
    const auto keep = qScopeGuard([this, row, &value] {
        FEditStartText = value;
        const TQV_Guest* guest = RowGuest(row);
        FEditGuestName = guest ? guest->GuestName() : QString();
    });
    switch (def->ftype) {
    // The number editor is shared, so the limits of this column replace those of the last one
    // edited.
    case fftNumeric:
        FNumericEditor->SetMinValue(def->fMinValue);
        FNumericEditor->SetMaxValue(def->fMaxValue);
        FNumericEditor->SetMaxDigits(def->fMaxDigits);
        FNumericEditor->SetShowSpinEdit(def->fSpinEdit);
        break;
    case fftCombo: {
        TGridItems items;
        for (int i = 0; i < def->ChoiceCount(); ++i) items.append({def->ChoiceDisplay(i), QVariant()});
        // A stored key without a choice gets an entry of its own with the mark. If it stays
        // selected, CellStoredText finds no key for it and sees that it equals the start text: the
        // stored value stays, without a beep.
        if (!value.isEmpty() && def->DisplayOfKey(value).isEmpty()) {
            // Kept when nothing else is picked.
            value = QeUnlistedText(value);
            items.append({value, QVariant()});
        } else {
            value = def->DisplayOfKey(value);
        }
        FComboEditor->SetItems(items);
        break;
    }
    case fftDate:
        value = QeDateShown(value);
        FillSuggestions(col, row);
        break;
    case fftGroupCombo: {
        TGridItems items;
        // The command stands before the groups and is entered even while it is disabled, with its
        // state passed along. Its data is a QObject pointer and that of a group a void pointer,
        // which is how the group editor tells them apart. The "&" marks a shortcut letter in the
        // action's text and is taken out.
        QAction* add = QeAddGroupAction();
        if (add) {
            add->setData(QVariant());
            items.append({add->text().remove(u'&'), QVariant::fromValue<QObject*>(add), add->isEnabled(), true});
        }
        if (TQV_Event* event = QeEventData(); event && event->GroupList())
            for (TQV_GuestGroup* group : event->GroupList()->GroupsInOrder())
                items.append({group->GroupName(), QVariant::fromValue(static_cast<void*>(group))});
        FGroupEditor->SetItems(items);
        break;
    }
    case fftRoleCombo: {
        TGridItems items;
        // This entry has no role behind it; picking it empties the cell.
        items.append({LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("NO_ROLE"), QStringLiteral("<no role>")), QVariant()});
        QList<TQV_Role*> roles;
        if (TRoleConfig* config = QeRoles(); config && config->RoleList())
            for (int i = 0; i < config->RoleList()->GetCount(); ++i) {
                TQV_Role* role = config->RoleList()->GetRole(i);
                // Roles meant for guest groups and the role with id 0 are not offered for a guest.
                if (role && role->RoleId() != 0 && role->RoleKind() != rtGuestGroupRole) roles.append(role);
            }
        const QCollator collator = NameCollator();
        // Sorted by display name, the text DrawComboItem paints. Roles of equal name stay in the
        // order of the configuration.
        std::stable_sort(roles.begin(), roles.end(), [&collator](TQV_Role* a, TQV_Role* b) {
            return collator.compare(a->GetDisplayName(), b->GetDisplayName()) < 0;
        });
        for (TQV_Role* role : roles) items.append({role->GetRoleName(), QVariant::fromValue(static_cast<void*>(role))});
        FRoleEditor->SetItems(items);
        break;
    }
    // The check box needs no text; it reads the cell itself through its OnSetState handler.
    case fftCheck:
        break;
    default:
        FillSuggestions(col, row);
        break;
    }
}

QString TQuickEntryForm::EditCellEditor1Refusal(int col, const QString& text) const {
    // An empty result means the text is accepted. Only date columns can refuse: "abc" is answered
    // with a message, while a cleared cell passes, and so does an untouched text even if it is no
    // date.
    const TQVGridColumn* def = ColumnDef(col);
    QString stored;
    if (!def || def->ftype != fftDate || text == FEditStartText || QeDateTyped(def->fid, text, stored)) return QString();
    return DateNotTakenText(text);
}

void TQuickEntryForm::SetGuestField(TQV_Guest* guest, const QString& field, const QString& value) {
    // A change of group goes through the guest, not straight into its data like the other fields.
    // A blank text passes the null GUID.
    if (field.compare(QLatin1String("GROUPID"), Qt::CaseInsensitive) == 0) {
        // The group follows the guest's group key: move the guest into the group of the id.
        if (value.trimmed().isEmpty())
            guest->SetGroupByGUID(QUuid());
        else
            guest->SetGroupByGroupID(value);
        return;
    }
    guest->GetEDataset()->SetField(field, value);
}

void TQuickEntryForm::UpdateServer(TQV_Guest* guest) {
    // Does nothing when there is no client for a server event.
    if (IQVRESTClient* client = ServerEventClient()) client->UpdateRESTObject(guest);
}

void TQuickEntryForm::StringGrid1SetEditText(int col, int row, const QString& value) {
    // Takes an ended edit over. The shown text becomes the stored value, which goes into the cell
    // first. In a guest's row it is then written to the guest, the column's event runs, and server
    // and tree are told. In the empty last row the value makes a new guest first.
    TQVGridColumn* def = ColumnDef(col);
    if (!def) return;
    // The empty row has no key, so a key without a living guest means that the guest was deleted.
    // A changed text is reported under the name kept at the start of the edit; an unchanged one is
    // dropped silently.
    if (!RowGuest(row) && !StringGrid1->Cells(0, row).isEmpty()) {
        // The row's guest went while the cell was edited: the edit has nowhere to go.
        if (value != FEditStartText && !FEditGuestName.isEmpty()) ReportEditsOfDeletedRecord(FEditGuestName);
        return;
    }
    QString stored;
    // A refused or unpicked value ends here, before cell or guest have been touched.
    if (!CellStoredText(def, col, row, value, stored, false)) return;
    // The guest list rebuilds itself while the edit is written (a new guest, another group)
    // and restores its selection: that is no pick of the planner and must not move the grid
    // off the row being typed in.
    const QScopedValueRollback<bool> keepRow(FSelectingRow, true);
    StringGrid1->SetCells(col, row, stored);
    TQV_Guest* guest = RowGuest(row);
    const bool newRow = row == StringGrid1->RowCount() - 1;
    // Without a guest, only a value typed into the last row goes on; leaving that row empty makes
    // no guest.
    if (!guest && (stored.isEmpty() || !newRow)) return;
    TQV_Event* event = QeEventData();
    if (guest) {
        const QString field = StringGrid1->Cells(col, 0);
        // Read before the field is written, so that the event is marked as modified only by a real
        // change.
        const QString old = guest->GetRawFieldValue(field);
        SetGuestField(guest, field, stored);
        if (old != stored) PlanShell().SetEModified(true);
        // The action of the column may have changed other fields of the guest, so the whole row is
        // read again.
        if (RunColumnEvent(def, guest)) RefreshRow(row, guest);
        UpdateServer(guest);
        if (old != stored) QeFieldApplied(guest, field);
        if (FGuestTree) FGuestTree->GuestTreeviewFrame()->UpdateGuest(guest);
        return;
    }
    if (!event) return;
    // The first value typed into the new-guest row makes the guest.
    guest = event->AddNewGuest();
    // The row was empty: the guest holds what is typed into it, not the placeholder name a new
    // guest gets elsewhere.
    for (const QString& name : {QStringLiteral("FIRSTNAME"), QStringLiteral("SURNAME")})
        guest->GetEDataset()->SetField(name, QString());
    // The row takes the guest over before the grid grows. With three guests the empty row was row
    // 4; it now belongs to the fourth guest, the count becomes six and row 5 is the new empty one.
    StringGrid1->SetCells(0, row, guest->EKey());
    StringGrid1->SetObjects(0, row, guest);
    StringGrid1->SetRowCount(event->GuestList()->Count() + 2);
    StringGrid1->ClearRow(StringGrid1->RowCount() - 1);
    const bool treeShown = FGuestTree && FGuestTree->isVisible();
    // The tree has to know the new guest before the lines below work with it. A typed group moves
    // the guest to another place, which needs a second rebuild.
    if (treeShown) FGuestTree->GuestTreeviewFrame()->Rebuild();
    const QString field = StringGrid1->Cells(col, 0);
    if (!field.isEmpty()) {
        SetGuestField(guest, field, stored);
        if (treeShown && field.compare(QLatin1String("GROUPID"), Qt::CaseInsensitive) == 0)
            FGuestTree->GuestTreeviewFrame()->Rebuild();
    }
    IQVDataServices* services = GetDataServices();
    // Runs after the typed value has been written, so the defaults are worked out for a record
    // that holds it. RefreshRow then brings the filled fields into the grid.
    if (TQV_Defaulter* defaulter = services ? services->Defaulter() : nullptr)
        defaulter->DefaultGuestData(guest->GetEDataset(), QStringLiteral("NEW_GUEST_QUICKENTRY"));
    PlanShell().SetEModified(true);
    RefreshRow(row, guest);
    UpdateServer(guest);
    if (!field.isEmpty()) QeFieldApplied(guest, field);
    if (FGuestTree) FGuestTree->GuestTreeviewFrame()->UpdateGuest(guest);
}

bool TQuickEntryForm::CellStoredText(const TQVGridColumn* def, int col, int row, const QString& value, QString& stored,
                                     bool quiet) const {
    // Turns the shown text into the one to store and answers false when there is nothing to store.
    // Number, check, group and role columns pass unchanged. The quiet flag leaves out the beep,
    // for the lending of a text while it is still being typed.
    stored = value;
    if (def->ftype == fftCombo) {
        if (value.isEmpty()) return false; // nothing picked: the cell stays
        if (!def->KeyOfDisplay(value, stored)) {
            // No choice of the column: refused, the value stays (a value not in the list, left
            // as it was shown, is no refusal).
            if (value != FEditStartText && !quiet) QApplication::beep();
            return false;
        }
    }
    // An untouched date takes the cell's stored text instead of being read back from its shown
    // form. This way a stored time, or a text that is no date, survives an edit that changed
    // nothing.
    if (def->ftype == fftDate) {
        // As shown, or as typed (the editor has said why a text that is no date is refused).
        if (value == FEditStartText) stored = StringGrid1->Cells(col, row);
        else if (!QeDateTyped(def->fid, value, stored)) return false;
    }
    return true;
}

std::function<void()> TQuickEntryForm::StringGrid1LendEditText(int col, int row, const QString& value) {
    // Puts the text of an open edit into the guest's record for a while and returns the function
    // that takes it out again. An empty function means that nothing was lent. Modified mark,
    // server and tree are not touched.
    const TQVGridColumn* def = ColumnDef(col);
    TQV_Guest* guest = RowGuest(row);
    // A row still being typed has no guest yet; a group or a role is more than a field of the
    // record (the guest's membership and seat follow it).
    if (!def || !guest || def->ftype == fftGroupCombo || def->ftype == fftRoleCombo) return {};
    const QString field = StringGrid1->Cells(col, 0);
    QString stored;
    if (field.isEmpty() || field.compare(QLatin1String("GROUPID"), Qt::CaseInsensitive) == 0 ||
        !CellStoredText(def, col, row, value, stored, true))
        return {};
    TGenericDataSet* data = guest->GetEDataset();
    // The name under which the record holds the field, or empty when it does not hold it yet. In
    // that case giving back means removing the field, not writing an empty value into it.
    const QString name = data->StoredFieldName(field);
    // A field emptied is lent by nothing: given back, it would move within the record.
    if (stored.isEmpty()) return {};
    const QString old = name.isEmpty() ? QString() : data->GetField(name);
    data->SetFieldInternal(name.isEmpty() ? field : name, stored);
    // The closure keeps a bare pointer to the record, so it has to be called while the guest still
    // exists.
    return [data, name, field, old] {
        if (name.isEmpty())
            data->RemoveField(field);
        else
            data->SetFieldInternal(name, old);
    };
}

// Runs the action that the template names for the column. True means that an action was found, not
// that it changed anything.
bool TQuickEntryForm::RunColumnEvent(TQVGridColumn* column, TQV_Guest* guest) {
    if (column->fEvent.isEmpty()) return false;
    QAction* action = FindGridAction(column->fEvent);
    // The handlers take no arguments and read the record and the field from these two members.
    // Both are cleared again afterwards, so triggering the same action from elsewhere finds
    // nothing to work on and returns.
    FCurrentGuestData = guest->GetEDataset();
    FCurrentEventField = column->fid;
    if (action) action->trigger();
    FCurrentGuestData = nullptr;
    FCurrentEventField.clear();
    return action != nullptr;
}

void TQuickEntryForm::DefaultingExecute() {
    if (FCurrentEventField.isEmpty() || !FCurrentGuestData) return;
    IQVDataServices* services = GetDataServices();
    // The field's id serves as the name of the occasion, as "NEW_GUEST_QUICKENTRY" does for a new
    // guest.
    if (TQV_Defaulter* defaulter = services ? services->Defaulter() : nullptr)
        defaulter->DefaultGuestData(FCurrentGuestData, FCurrentEventField);
}

void TQuickEntryForm::CheckUniqueExecute() {
    TQV_Event* event = QeEventData();
    if (FCurrentEventField.isEmpty() || !FCurrentGuestData || !event || !event->GuestList()) return;
    TGuestList* guests = event->GuestList();
    QString own;
    QSet<QString> others;
    // The guest being edited is recognised by its record and kept apart, as its value would
    // otherwise count as a duplicate of itself.
    for (int i = 0; i < guests->Count(); ++i) {
        TQV_Guest* guest = guests->GetGuest(i);
        if (guest->GetEDataset() == FCurrentGuestData)
            own = guest->GetFieldValue(FCurrentEventField);
        else
            others.insert(guest->GetFieldValue(FCurrentEventField));
    }
    // A duplicate is only pointed out; the value stays.
    if (others.contains(own)) QApplication::beep();
}

void TQuickEntryForm::SelectColumnsExecute() {
    const TFieldSelectionDialog& dialog = GetFieldSelectionDialog();
    if (!dialog) return;
    QString text = FColumnFields->toString();
    // The dialog works on a text copy of the list, so that any answer but 1 leaves the columns as
    // they were.
    if (dialog(text) != 1) return;
    FColumnFields->ClearFields();
    FColumnFields->AddFields(text);
    CreateColumns();
    WriteColumnFields();
}

// Completes the typed text when exactly one suggestion starts with it. True means that the key has
// been dealt with here; with false the editor still has to enter the character.
bool TQuickEntryForm::EditCellEditor1Keypress(QLineEdit* edit, QKeyEvent* key) {
    const QString typed = key->text();
    // Only a single visible character is completed. Blanks, control keys and keys without text go
    // on to the editor.
    if (typed.size() != 1 || typed[0].unicode() <= 32) return false;
    const QString text = edit->text();
    const int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    // Typing must happen at the end of the text, a selected rest counting as not there. With
    // "Berlin" and "rlin" selected, 6 - 4 = 2 equals the start of the selection, so typing goes
    // on; with the caret in the middle of a word nothing is completed.
    if (text.size() - edit->selectedText().size() != start) return false;
    const QString prefix = text.left(start) + typed;
    int matches = 0;
    QString completion;
    for (const QString& entry : std::as_const(SuggestionList))
        if (entry.startsWith(prefix, Qt::CaseInsensitive)) {
            // With "Berlin" and "Bern" on the list, "Ber" fits both and is left alone, while
            // "Berl" fits one and gets "in" added.
            if (++matches > 1) return false;
            completion = entry.mid(prefix.size());
        }
    if (matches != 1 || completion.isEmpty()) return false;
    // The typed part keeps its own letter case: "berl" becomes "berlin" even if the list has
    // "Berlin".
    edit->setText(prefix + completion);
    // The completion stays selected; the caret follows the typed part.
    edit->setSelection(int(edit->text().size()), -int(completion.size()));
    return true;
}

// ---- Selection and columns -------------------------------------------------------------------

void TQuickEntryForm::StringGrid1SelectCell(int, int row) {
    // Carries the selection over to the guest tree, unless the tree is hidden or the grid is being
    // moved by the program. The flag is set around the call, so that SelectRowByGuest ignores the
    // tree's answer.
    if (FSelectingRow || !FGuestTree || !FGuestTree->isVisible()) return;
    if (TQV_Guest* guest = RowGuest(row)) {
        FSelectingRow = true;
        FGuestTree->GuestTreeviewFrame()->SelectGuest(guest, false, true);
        FSelectingRow = false;
    }
}

void TQuickEntryForm::StringGrid1ColumnMoved(int from, int to) {
    // Grid columns count from 1 because of the key column, visible fields from 0. Dragging column
    // 3 to place 1 moves visible field 2 to the place of field 0.
    TFieldItem* moved = FColumnFields->GetVisibleField(from - 1);
    TFieldItem* target = FColumnFields->GetVisibleField(to - 1);
    if (!moved || !target) return;
    moved->SetIndex(target->Index());
    // Kept in step with the grid, as CreateColumns set it: entry c - 1 is the field of column c.
    Guestcolumnlist.move(from - 1, to - 1);
    WriteColumnFields();
}

void TQuickEntryForm::StringGrid1ColumnSized(int col) {
    if (TFieldItem* item = FColumnFields->GetVisibleField(col - 1)) {
        item->SetWidth(StringGrid1->ColWidths(col));
        // The definition gets the new width too, except for number columns, whose width belongs to
        // the template.
        if (TQVGridColumn* def = ColumnDef(col); def && def->ftype != fftNumeric) def->fwidth = item->Width();
        WriteColumnFields();
    }
}

// ---- Painting --------------------------------------------------------------------------------

bool TQuickEntryForm::StringGrid1DrawCell(QPainter& painter, int col, int row, const QRect& rect) {
    const QPalette& palette = StringGrid1->palette();
    // Row 0 is drawn as a header section in the platform's style, with the field id from the cell
    // translated at each painting and cut with dots when it is too long.
    if (row == 0) {
        QHeaderView* header = StringGrid1->GridHeader();
        QStyleOptionHeader opt;
        opt.initFrom(header);
        opt.rect = rect.adjusted(1, 0, 0, 0);
        opt.state |= QStyle::State_Raised | QStyle::State_Horizontal;
        if (col == StringGrid1->HeaderHoverColumn()) opt.state |= QStyle::State_MouseOver;
        header->style()->drawControl(QStyle::CE_HeaderSection, &opt, &painter, header);
        painter.setPen(palette.color(QPalette::ButtonText));
        const QString caption = LocalizeText(QStringLiteral("DATA_TEXT"), StringGrid1->Cells(col, 0), StringGrid1->Cells(col, 0));
        painter.drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(caption, Qt::ElideRight, rect.width() - 6));
        return true;
    }
    // Filled with the base colour whether the cell is selected or not. The cases below turn the
    // stored text into the shown one only for painting; the cell keeps what is stored.
    painter.fillRect(rect, palette.base());
    painter.setPen(palette.color(QPalette::Text));
    const QString text = StringGrid1->Cells(col, row);
    TQVGridColumn* def = ColumnDef(col);
    auto drawText = [&](const QRect& area, Qt::Alignment align, const QString& shown) {
        painter.drawText(area, int(align | Qt::AlignVCenter), painter.fontMetrics().elidedText(shown, Qt::ElideRight, area.width()));
    };
    switch (def ? def->ftype : fftText) {
    case fftNumeric:
        // Columns with spin buttons leave 18 pixels free on the right instead of 4: in a cell 100
        // wide the number gets 80 pixels, otherwise 94.
        drawText(rect.adjusted(2, 0, def->fSpinEdit ? -18 : -4, 0), Qt::AlignRight, text);
        break;
    case fftCombo:
        // An empty cell is drawn empty. Only a stored text for which the column has no choice goes
        // to the second branch.
        if (const QString shown = def->DisplayOfKey(text); !shown.isEmpty() || text.isEmpty()) {
            drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignLeft, shown);
        } else {
            // What is stored, though the list does not offer it, marked as the forms mark it.
            painter.setPen(QColor(Qt::darkRed));
            drawText(rect.adjusted(4, 0, -2, 0), Qt::AlignLeft, DataValueText(text));
        }
        break;
    case fftDate:
        drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft, QeDateShown(text));
        break;
    case fftCheck: {
        QStyleOptionButton opt;
        opt.initFrom(StringGrid1);
        const QRect box = rect.adjusted(0, 3, 0, -3);
        // The box follows the row height up to 16 pixels: a row of 24 leaves 18 and gives 16, a
        // row of 20 leaves 14 and gives 14.
        const int size = std::min(box.height(), 16);
        opt.rect = QRect(box.center().x() - size / 2, box.center().y() - size / 2 + 1, size, size);
        opt.state = QStyle::State_Enabled | (QeCheckCellTicked(text) ? QStyle::State_On : QStyle::State_Off);
        StringGrid1->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &painter, StringGrid1);
        break;
    }
    case fftGroupCombo: {
        // The group's name for its id; an id of no group as it stands.
        QString shown = text;
        if (TQV_Event* event = QeEventData(); event && event->GroupList() && !text.isEmpty())
            if (TQV_GuestGroup* group = event->GroupList()->GetGroupByGroupID(text)) shown = group->GroupName();
        drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft, shown);
        break;
    }
    case fftRoleCombo:
        // A text that stands for no known role leaves the cell blank.
        if (TQV_Role* role = QeRoleOfText(text)) {
            const QRect inner = rect.adjusted(2, 2, -2, -2);
            // The picture is centred in height: in a row of 24 the inner height is 20, so it
            // starts 2 pixels below the inner edge.
            QeDrawRoleImage(painter, role->GetImageIndex(), inner.left() + 2, inner.top() + (inner.height() - 16) / 2);
            drawText(inner.adjusted(22, 0, 0, 0), Qt::AlignLeft, role->GetDisplayName());
        }
        break;
    default:
        drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft, text);
        break;
    }
    return true;
}

void TQuickEntryForm::DrawComboItem(QComboBox* combo, int index, QPainter& painter, const QRect& rect, bool groups) {
    const QVariant data = combo->itemData(index);
    const QString text = combo->itemText(index);
    // Tested first, because the data of the command entry is neither a group nor a role and must
    // not reach the casts below.
    if (auto* action = qobject_cast<QAction*>(data.value<QObject*>())) {
        painter.drawText(rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, action->text().remove(u'&'));
        return;
    }
    void* object = data.value<void*>();
    // The void pointer does not tell its type; the flag given by the calling editor decides the
    // cast, so it has to fit the items that were set for that combo. An entry without a pointer,
    // such as "no role", is drawn from its text.
    if (object && groups) {
        auto* group = static_cast<TQV_GuestGroup*>(object);
        QeDrawRoleImage(painter, group->ImageIndex(), rect.left() + 2, rect.top());
        painter.drawText(rect.adjusted(32, 2, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, group->GroupName());
    } else if (object) {
        auto* role = static_cast<TQV_Role*>(object);
        QeDrawRoleImage(painter, role->GetImageIndex(), rect.left() + 1, rect.top());
        painter.drawText(rect.adjusted(21, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, role->GetDisplayName());
    } else {
        painter.drawText(rect.adjusted(2, 1, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text);
    }
}

} // namespace qv
