/*
 * Offers a list of fields whose order, visibility and column width the user sets. FFields holds
 * the state and FillList rebuilds the rows from it; each row remembers the index of its field,
 * because a field without a caption gets no row. Moves, ticks and width edits change FFields and
 * then end in Changed, which stores the new text before it calls FOnChange. FFilling silences the
 * list's handlers during a rebuild, so that filling is not taken for user edits.
 */
#include "exchange/ui/field_sel_list_box.h"

#include "controls/numeric_edit.h"
#include "dynforms/form_field.h"
#include "eventdata/field_items.h"
#include "eventdata/field_map.h"
#include "foundation/localization.h"
#include "foundation/logger.h"

#include <QAction>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Item data slot for the field's index in FFields. Row and index can differ: if field 1 has no
// caption, row 1 holds field 2.
constexpr int kFieldRole = Qt::UserRole + 1;

QAction* FieldSelAction(QObject* owner, const char* name, const char* caption) {
    auto* action = new QAction(owner);
    action->setObjectName(QLatin1String(name));
    action->setText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QLatin1String(name), QLatin1String(caption)));
    // The caption doubles as the default hint, so it has to be set before this line.
    action->setToolTip(LocalizeString(QStringLiteral("ACTION_HINTS"), QLatin1String(name), action->text()));
    return action;
}

} // namespace

TFieldSelListBox::TFieldSelListBox(QWidget* owner) : QFrame(owner), FFields(std::make_unique<TFieldItems>()) {
    setObjectName(QStringLiteral("FieldSelListBox"));
    CheckListBox1 = new QListWidget(this);
    CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
    CheckListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    MoveUpAction = FieldSelAction(this, "FIELDSEL_MOVEUP", "Up");
    MoveDownAction = FieldSelAction(this, "FIELDSEL_MOVEDOWN", "Down");
    ShowFieldAction = FieldSelAction(this, "FIELDSEL_SHOWFIELD", "Show");
    HideFieldAction = FieldSelAction(this, "FIELDSEL_HIDEFIELD", "Hide");
    Label1 = new QLabel(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("FIELDSEL_WIDTHLABEL"),
                                       QStringLiteral("Width of the selected column (in pixel):")),
                        this);
    Label1->setWordWrap(true);
    WidthEdit = new QSpinBox(this);
    WidthEdit->setObjectName(QStringLiteral("WidthEdit"));
    WidthEdit->setRange(10, 500);
    WidthEdit->setValue(10);
    WatchNumberKeys(WidthEdit);
    Label1->setBuddy(WidthEdit);

    auto* buttons = new QVBoxLayout;
    for (QAction* action : {MoveUpAction, MoveDownAction, ShowFieldAction, HideFieldAction}) {
        auto* button = new QToolButton(this);
        // The button follows its action's text, tool tip and enabled state, so UpdateActions deals
        // with the actions alone.
        button->setDefaultAction(action);
        button->setObjectName(action->objectName());
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CheckListBox1, 0, 0);
    layout->addLayout(buttons, 0, 1);
    layout->addWidget(Label1, 1, 0);
    layout->addWidget(WidthEdit, 1, 1);
    layout->setColumnStretch(0, 1);

    // Connected after the widgets have their first values, so setting them up runs none of these
    // handlers.
    connect(MoveUpAction, &QAction::triggered, this, [this] { Move(-1); });
    connect(MoveDownAction, &QAction::triggered, this, [this] { Move(1); });
    connect(ShowFieldAction, &QAction::triggered, this, [this] { SetSelectedVisible(true); });
    connect(HideFieldAction, &QAction::triggered, this, [this] { SetSelectedVisible(false); });
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this] { CheckStatesChanged(); });
    connect(CheckListBox1, &QListWidget::currentRowChanged, this, [this] { SelectionChanged(); });
    connect(WidthEdit, &QSpinBox::valueChanged, this, [this](int width) { WidthChanged(width); });
    UpdateActions();
}

TFieldSelListBox::~TFieldSelListBox() = default;

void TFieldSelListBox::SetFields(const QString& fields) {
    // A host that hands the box its own value back does not disturb the user.
    if (fields.compare(FFieldContent, Qt::CaseInsensitive) == 0 && CheckListBox1->count() > 0) return;
    // Any other text replaces all items and, through the -1 below, drops the selection. FOnChange
    // is not called for fields set by the host.
    FFields->ClearFields();
    FFields->AddFields(fields);
    FFieldContent = fields;
    FillList(-1);
}

QString TFieldSelListBox::GetFields() const { return FFields->toString(); }

// The mapping goes onto the items held at this moment, so the fields have to be loaded first. An
// empty text leaves the items alone and only switches the captions and the blue colour back. The
// selected field stays selected.
void TFieldSelListBox::SetfieldMapping(const QString& mapping) {
    FMapped = !mapping.isEmpty();
    if (FMapped) {
        TFieldMap map;
        map.SetFieldMapping(mapping);
        FFields->SetFieldMapping(map);
    }
    FillList(FieldIndexOfRow(CheckListBox1->currentRow()));
}

// With a mapping, the program field's text comes first and the bare column name second. Without
// one, the whole id is looked up before the "#D" ending is considered: "CITY#D" with no text of
// its own is cut to "CITY", and that text is marked as descending. The last resort is the id
// itself.
QString TFieldSelListBox::RowCaption(int field) const {
    TFieldItem* item = FFields->GetField(field);
    if (FMapped && !item->QVFieldID().isEmpty())
        return DataTextOf(item->QVFieldID()).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    if (FMapped) return item->FieldID();
    if (HasDataText(item->FieldID())) return DataTextOf(item->FieldID());
    // A sort key that sorts downwards: the field's name, marked.
    if (const QString id = item->FieldID(); id.endsWith(QLatin1String("#D")) && HasDataText(id.chopped(2)))
        return FormatText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("SORT_DESCENDING"),
                                         QStringLiteral("%s, descending")),
                          {DataTextOf(id.chopped(2))});
    return QString(item->FieldID()).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
}

// Takes an index into FFields, not a row; -1 selects nothing, and neither does a field that has no
// caption.
void TFieldSelListBox::FillList(int selectField) {
    FFilling = true;
    CheckListBox1->clear();
    for (int i = 0; i < FFields->Count(); ++i) {
        TFieldItem* field = FFields->GetField(i);
        const QString caption = RowCaption(i);
        if (caption.isEmpty()) continue;
        auto* row = new QListWidgetItem(caption, CheckListBox1);
        row->setData(kFieldRole, i);
        Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
        // Without this flag the user can neither select nor tick the row.
        if (field->Enabled()) flags |= Qt::ItemIsEnabled;
        row->setFlags(flags);
        row->setCheckState(field->Visible() ? Qt::Checked : Qt::Unchecked);
        if (FMapped && !field->QVFieldID().isEmpty()) row->setForeground(QColor(Qt::blue));
        if (i == selectField) CheckListBox1->setCurrentItem(row);
    }
    FFilling = false;
    // The selection handler did nothing while FFilling was set, so it is run once here to bring
    // the width and the actions up to date.
    SelectionChanged();
}

// Gives -1 for a row outside the list, including the -1 of an empty selection; callers use that as
// their range check.
int TFieldSelListBox::FieldIndexOfRow(int row) const {
    QListWidgetItem* item = CheckListBox1->item(row);
    return item ? item->data(kFieldRole).toInt() : -1;
}

// Moving up needs an enabled row above as well, so a field cannot climb over a disabled one. Of
// show and hide, just the one that would change the tick is enabled.
void TFieldSelListBox::UpdateActions() {
    const int row = CheckListBox1->currentRow();
    const auto enabled = [this](int r) {
        QListWidgetItem* item = CheckListBox1->item(r);
        return item != nullptr && (item->flags() & Qt::ItemIsEnabled);
    };
    QListWidgetItem* current = CheckListBox1->item(row);
    MoveUpAction->setEnabled(row > 0 && enabled(row) && enabled(row - 1));
    MoveDownAction->setEnabled(row >= 0 && row < CheckListBox1->count() - 1 && enabled(row));
    ShowFieldAction->setEnabled(current != nullptr && current->checkState() != Qt::Checked);
    HideFieldAction->setEnabled(current != nullptr && current->checkState() == Qt::Checked);
}

// Works with field indexes, so fields without a row are stepped over: with rows holding fields 0
// and 2, moving row 0 down gives field 0 the index 2. The list is then refilled with that index
// selected. At either end the neighbour is -1 and nothing happens.
void TFieldSelListBox::Move(int delta) {
    const int row = CheckListBox1->currentRow();
    const int field = FieldIndexOfRow(row);
    const int neighbour = FieldIndexOfRow(row + delta);
    if (field < 0 || neighbour < 0) return;
    FFields->GetField(field)->SetIndex(neighbour);
    FillList(neighbour);
    Changed();
}

// Only sets the tick; the list's itemChanged signal then leads to CheckStatesChanged, which
// updates the field and notifies the host.
void TFieldSelListBox::SetSelectedVisible(bool visible) {
    QListWidgetItem* item = CheckListBox1->currentItem();
    if (item == nullptr) return;
    // The tick reports the change.
    item->setCheckState(visible ? Qt::Checked : Qt::Unchecked);
}

// Reads the ticks of all rows again instead of tracking which one changed. Fields without a row
// keep their visibility.
void TFieldSelListBox::CheckStatesChanged() {
    if (FFilling) return;
    for (int row = 0; row < CheckListBox1->count(); ++row)
        FFields->GetField(FieldIndexOfRow(row))->SetVisible(CheckListBox1->item(row)->checkState() == Qt::Checked);
    UpdateActions();
    Changed();
}

void TFieldSelListBox::SelectionChanged() {
    if (FFilling) return;
    const int field = FieldIndexOfRow(CheckListBox1->currentRow());
    // The editor holds 10 to 500 only, so a stored width of 700 shows as 500. Without the blocker,
    // selecting such a row could write 500 back as if the user had typed it. The 0 for no
    // selection shows as 10.
    const QSignalBlocker block(WidthEdit);
    WidthEdit->setValue(field >= 0 ? FFields->GetField(field)->Width() : 0);
    UpdateActions();
}

// An unchanged width ends here, so the host hears of real changes only.
void TFieldSelListBox::WidthChanged(int width) {
    const int field = FieldIndexOfRow(CheckListBox1->currentRow());
    if (field < 0 || FFields->GetField(field)->Width() == width) return;
    FFields->GetField(field)->SetWidth(width);
    Changed();
}

// The text is stored before the call, so a host that answers FOnChange by passing the same fields
// to SetFields meets its early return, and the user's selection survives.
void TFieldSelListBox::Changed() {
    FFieldContent = GetFields();
    if (FOnChange) FOnChange();
}

} // namespace qv
