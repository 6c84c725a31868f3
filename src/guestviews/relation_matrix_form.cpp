/*
 * Shows an event's guests against each other in a grid, where the user sets the relation of the
 * row guest to the column guest by key or menu. The form holds the matrix data and a model sized
 * after it, while the grid and headers call back into the form for painting, keys and the context
 * menu. A guest list message marks the data stale and queues one rebuild; painting, editing and
 * the menu check that flag before they touch guests. The current pair is remembered by the ids of
 * its guests, so the selection survives rebuilds, sorting and filtering as long as both guests are
 * still in the matrix.
 */
#include "guestviews/relation_matrix_form.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/press_targets.h"
#include "eventdata/event.h"
#include "eventdata/filters.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/gp_image_list2.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "shell/window_shell.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

// Section of the localized texts in which BindShellCommands looks up the caption of the filter or
// sorter in force, by its id.
const QString kMatrixCaptions = QStringLiteral("ACTION_CAPTIONS");

// The window's colours: the axis tint, the current cell and the mirror of the current cell.
const QColor kMatrixMapColor(0xE6, 0xEE, 0xF8);
const QColor kMatrixSelectedColor(0xB4, 0xCC, 0xEE);
const QColor kMatrixHighlightColor(0xFF, 0xEC, 0xA8);
// DrawCell draws the right and bottom edge of a guest cell in this colour, as the view's own grid
// lines are switched off.
const QColor kMatrixGridLineColor(0xD4, 0xD4, 0xD4);

// The digit 1 to 5 of the main keyboard, whatever the layout makes of it with Shift held.
int MatrixKeyDigit(const QKeyEvent* event) {
    // The codes Key_0 to Key_5 follow one another, so the difference is the digit itself.
    if (event->key() >= Qt::Key_1 && event->key() <= Qt::Key_5) return event->key() - Qt::Key_0;
    // X11 scan codes of the keys 1 to 5 of the top row.
    const quint32 scan = event->nativeScanCode();
    // Code 10 is the key 1, so 12 gives 3. This catches Shift+3 where key() reports the shifted
    // symbol rather than Key_3.
    if (scan >= 10 && scan <= 14) return int(scan) - 9;
    // Zero tells the callers that the key is no relation key.
    return 0;
}

// Cuts one picture out of the strip as a 16 by 16 icon. Without a strip, or with a negative index,
// the icon is null.
QIcon MatrixStripIcon(const TGPImageList2* images, int index) {
    if (!images || index < 0) return {};
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    images->DrawNormal(p, 0, 0, index);
    // The painter must be finished with the pixmap before the icon is made from it.
    p.end();
    return QIcon(pixmap);
}

// Draws nothing when the role configuration or its image list is absent, so the headers still show
// the name without a picture.
void DrawMatrixGuestImage(QPainter& p, const TQV_Guest* guest, int x, int y) {
    TRoleConfig* config = CurrentRoleConfig();
    if (!guest || !config || !config->RoleImageList()) return;
    config->RoleImageList()->SmallRoleImages().Draw(p, x, y, guest->ImageIndex());
}

} // namespace

// ---- Small parts ---------------------------------------------------------------------------

TRelationAction::TRelationAction(const QString& name, int relation, bool escort, QObject* parent)
    : QAction(parent), FRelation(relation), FEscort(escort) {
    // The name doubles as the text until UpdateFormUIL sets the localized caption; the object name
    // remains the key by which FindFormAction finds the action.
    setObjectName(name);
    setText(name);
    setCheckable(true);
}

// Keeps at least one row and one column, so a matrix without guests still shows one cell, which
// DrawCell hatches because no guest belongs to it.
void TRelationGridModel::SetSize(int rows, int cols) {
    rows = std::max(1, rows);
    cols = std::max(1, cols);
    // A reset makes the view drop its current index, so an unchanged size must not cause one.
    if (rows == FRows && cols == FCols) return;
    beginResetModel();
    FRows = rows;
    FCols = cols;
    endResetModel();
}

// The sections have the fixed size of a cell, which keeps headers and cells aligned, and they are
// clickable because the form makes a row or column current on sectionPressed.
TRelationHeader::TRelationHeader(Qt::Orientation orientation, QWidget* parent) : QHeaderView(orientation, parent) {
    setSectionResizeMode(QHeaderView::Fixed);
    setMinimumSectionSize(TFormRelationMatrix::kCellSize);
    setDefaultSectionSize(TFormRelationMatrix::kCellSize);
    setHighlightSections(false);
    setSectionsClickable(true);
}

// The base class painting is left out altogether: a section without a callback stays empty.
void TRelationHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (OnPaintSection) OnPaintSection(*painter, rect, logicalIndex);
}

TQVRelGrid::TQVRelGrid(QWidget* parent) : TQVCrossGrid(parent) {}

// Paints the exposed cells directly through OnDrawCell instead of going through item delegates, so
// what the model returns as data plays no part in the picture.
void TQVRelGrid::paintEvent(QPaintEvent* event) {
    if (!model() || !OnDrawCell) return;
    QPainter p(viewport());
    const QRect area = event->rect();
    int r0 = rowAt(area.top());
    int r1 = rowAt(area.bottom());
    int c0 = columnAt(area.left());
    int c1 = columnAt(area.right());
    // rowAt and columnAt give -1 where no cell lies. A start of -1 becomes the first index and an
    // end of -1 the last: with 10 rows and an area reaching below them, r1 becomes 9.
    if (r0 < 0) r0 = 0;
    if (c0 < 0) c0 = 0;
    if (r1 < 0) r1 = model()->rowCount() - 1;
    if (c1 < 0) c1 = model()->columnCount() - 1;
    // The viewport is declared opaque in the form's constructor, so Qt does not clear it. This
    // fill provides the background of plain cells and of the space beyond the last row and column.
    p.fillRect(area, palette().color(QPalette::Base));
    for (int r = r0; r <= r1; ++r) {
        const int y = rowViewportPosition(r);
        const int h = rowHeight(r);
        for (int c = c0; c <= c1; ++c) OnDrawCell(p, QRect(columnViewportPosition(c), y, columnWidth(c), h), r, c);
    }
}

// Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press, which then
// reaches OnKeyDown; otherwise a matching shortcut would take it.
bool TQVRelGrid::event(QEvent* event) {
    // The relation keys of the focused grid win over the program's shortcuts on the same keys
    // (Ctrl+1 to Ctrl+4 also choose the ways of working).
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::GroupSwitchModifier;
        // Only Ctrl and Shift may be held. With Alt, Meta or the keypad flag set, the key goes the
        // usual way and program shortcuts keep working.
        if ((mods & ~(Qt::ControlModifier | Qt::ShiftModifier)) == 0 && MatrixKeyDigit(key) > 0) {
            event->accept();
            return true;
        }
    }
    return TQVCrossGrid::event(event);
}

// The form sees the key first. Only what it declines, by returning false, reaches the table's own
// handling, such as moving with the arrow keys.
void TQVRelGrid::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown && OnKeyDown(event)) {
        event->accept();
        return;
    }
    TQVCrossGrid::keyPressEvent(event);
}

void TQVRelGrid::contextMenuEvent(QContextMenuEvent* event) {
    // Accepted in every case, so that a request over an empty part of the grid does not travel on
    // to the parent widgets.
    event->accept();
    if (OnContextPopup) OnContextPopup(event->pos(), event->reason() == QContextMenuEvent::Keyboard);
}

// A small button drawn from an action's icon. It follows the action's changed signal, so a new
// icon or hint set by localization appears without further calls.
TActionPaintBox::TActionPaintBox(QAction* action, QWidget* parent) : QWidget(parent), FAction(action) {
    setFixedSize(33, 33);
    setCursor(Qt::PointingHandCursor);
    if (action) {
        setToolTip(action->toolTip());
        connect(action, &QAction::changed, this, [this] {
            // The action is checked again here and in the handlers below, since the constructor
            // accepts a null action as well.
            if (FAction) setToolTip(FAction->toolTip());
            update();
        });
    }
}

void TActionPaintBox::paintEvent(QPaintEvent*) {
    if (!FAction) return;
    QPainter p(this);
    // While pressed, the 24 pixel icon moves from 4 to 5, one pixel right and down, which looks
    // like a button going in.
    const int offset = FPressed ? 5 : 4;
    FAction->icon().paint(&p, QRect(offset, offset, 24, 24));
}

void TActionPaintBox::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    FPressed = true;
    update();
}

void TActionPaintBox::mouseReleaseEvent(QMouseEvent* event) {
    // A release counts only after a left press on this same box.
    if (!FPressed) return;
    FPressed = false;
    update();
    // Moving off the box before letting go cancels the click; a disabled action is not triggered
    // either.
    if (rect().contains(event->position().toPoint()) && FAction && FAction->isEnabled()) FAction->trigger();
}

// ---- The window ------------------------------------------------------------------------------

// The cells of the matrix as press targets: a cell is named by its two guests, which a rebuild
// (a guest gone, a filter, another order) may move to another place or take away.
class TMatrixPressTargets : public TPressTargets {
public:
    // The targets lie in the viewport, so positions passed in and out are viewport coordinates,
    // the same that indexAt and visualRect use. The grid must exist before this object is made.
    explicit TMatrixPressTargets(TFormRelationMatrix* form) : TPressTargets(form->QVRelGrid->viewport()), FForm(form) {}

    // Names the cell under a position by the ids of its row and column guest, in that order, with
    // a readable "row » column" text. Outside the cells, or where a guest is lacking, the target
    // is empty.
    TPressTarget TargetAt(const QPoint& pos) const override {
        // A matrix to be rebuilt shows nothing to act on.
        if (FForm->FStale) return {};
        const QModelIndex index = FForm->QVRelGrid->indexAt(pos);
        TQV_Guest* a = index.isValid() ? FForm->FRelationMatrix->GetRowGuest(index.row()) : nullptr;
        TQV_Guest* b = index.isValid() ? FForm->FRelationMatrix->GetColGuest(index.column()) : nullptr;
        if (!a || !b) return {};
        return {QVariantList{a->GetEGUID(), b->GetEGUID()}, a->GuestName() + QStringLiteral(" \u00BB ") + b->GuestName()};
    }

    // Finds the cell for a key made by TargetAt. Gone means a guest is no longer in the event,
    // OutOfSight that the matrix shows no such cell, and Shown that pos now holds the centre of
    // the cell.
    TWhere FindTarget(const QVariant& key, QPoint& pos) override {
        // Must come first: the row and column numbers stored in the guests are only meaningful for
        // a matrix that is up to date.
        FForm->EnsureFresh();
        const QVariantList guids = key.toList();
        IQVWindowShell* shell = WindowShell();
        TQV_Event* event = shell ? shell->EventData() : nullptr;
        TGuestList* guests = event ? event->GuestList() : nullptr;
        TQV_Guest* a = guests ? guests->GuestFromGUID(guids.value(0).toUuid()) : nullptr;
        TQV_Guest* b = guests ? guests->GuestFromGUID(guids.value(1).toUuid()) : nullptr;
        if (!a || !b) return TWhere::Gone;
        // A guest the axis filter hides now: the matrix has no cell of the pair.
        if (FForm->FRelationMatrix->GetRowGuest(a->FMatrixRowIndex) != a || FForm->FRelationMatrix->GetColGuest(b->FMatrixColumnIndex) != b)
            return TWhere::OutOfSight;
        const QModelIndex index = FForm->FModel->index(a->FMatrixRowIndex, b->FMatrixColumnIndex);
        // Scrolling comes before visualRect, because the rectangle depends on the scroll position
        // and would otherwise point to where the cell was.
        FForm->QVRelGrid->scrollTo(index);
        const QRect rect = FForm->QVRelGrid->visualRect(index);
        if (!rect.isValid()) return TWhere::OutOfSight;
        pos = rect.center();
        return TWhere::Shown;
    }

private:
    // Not owned. The form creates this object as its last step and holds it in FPressTargets.
    TFormRelationMatrix* FForm;
};

// The order of the steps matters: the relation strip is loaded before the menu takes icons from
// it, the actions exist before the corner toolbars and shell commands look them up, and the
// default filters are set before the first RebuildGrid.
TFormRelationMatrix::TFormRelationMatrix(QWidget* parent)
    : TDockableForm(TDockKind::Other,
                    LocalizeString(QStringLiteral("FORM_CAPTIONS"), QStringLiteral("RELATION_MATRIX"),
                                   QStringLiteral("RELATION_MATRIX")),
                    parent),
      FRelationMatrix(std::make_unique<TRelationMatrix>()) {
    setObjectName(FCaptionID);
    FRelationImages = std::make_unique<TGPImageList2>(GetImagePath(QStringLiteral("relations.png"), QStringLiteral("system")), 16, 16);

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    QVRelGrid = new TQVRelGrid(body);
    QVRelGrid->setObjectName(QStringLiteral("QVRelGrid"));
    FModel = new TRelationGridModel(QVRelGrid);
    // Both headers are set to the same section size as the cells and have a fixed extent of
    // kHeaderSize, which leaves a square corner for the mirror button and the toolbars.
    FColHeader = new TRelationHeader(Qt::Horizontal, QVRelGrid);
    FRowHeader = new TRelationHeader(Qt::Vertical, QVRelGrid);
    QVRelGrid->setHorizontalHeader(FColHeader);
    QVRelGrid->setVerticalHeader(FRowHeader);
    QVRelGrid->setModel(FModel);
    FColHeader->setFixedHeight(kHeaderSize);
    FRowHeader->setFixedWidth(kHeaderSize);
    FColHeader->setDefaultSectionSize(kCellSize);
    FRowHeader->setDefaultSectionSize(kCellSize);
    QVRelGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    QVRelGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QVRelGrid->setCornerButtonEnabled(false);
    QVRelGrid->setShowGrid(false);
    QVRelGrid->setAttribute(Qt::WA_OpaquePaintEvent);
    // These callbacks capture the form. The grid and headers sit in the form's body widget and do
    // no drawing or key handling of relations themselves.
    QVRelGrid->OnDrawCell = [this](QPainter& p, const QRect& r, int row, int col) { DrawCell(p, r, row, col); };
    QVRelGrid->OnKeyDown = [this](QKeyEvent* e) { return KeyDown(e); };
    QVRelGrid->OnContextPopup = [this](const QPoint& pos, bool keyboard) { ContextPopup(pos, keyboard); };
    FColHeader->OnPaintSection = [this](QPainter& p, const QRect& r, int s) { DrawColumnHeader(p, r, s); };
    FRowHeader->OnPaintSection = [this](QPainter& p, const QRect& r, int s) { DrawRowHeader(p, r, s); };
    connect(QVRelGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, &TFormRelationMatrix::CurrentChanged);
    // The model is reset when its size changes: the selection model is the same object.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        connect(QVRelGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
                &TFormRelationMatrix::CurrentChanged, Qt::UniqueConnection);
    });
    // A press on a header makes its row or column current.
    connect(FRowHeader, &QHeaderView::sectionPressed, this, [this](int row) {
        // With no current cell the column is -1, and max turns it into 0, so the first press on a
        // row header selects the first cell of that row.
        SetCurrentCell(row, std::max(0, QVRelGrid->currentIndex().column()));
    });
    connect(FColHeader, &QHeaderView::sectionPressed, this, [this](int col) {
        SetCurrentCell(std::max(0, QVRelGrid->currentIndex().row()), col);
    });
    layout->addWidget(QVRelGrid, 1);
    StatusBar1 = new TQVColoredStatusBar(body);
    StatusBar1->SetColor(kMatrixMapColor);
    StatusBar1->setSizeGripEnabled(false);
    FStatusLabel = new QLabel(StatusBar1);
    FStatusLabel->setObjectName(QStringLiteral("StatusText"));
    StatusBar1->addWidget(FStatusLabel, 1);
    layout->addWidget(StatusBar1);
    setWidget(body);

    CreateActions();
    BuildRelationMenu();
    BuildCornerToolbars();
    BindShellCommands();

    IQVWindowShell* shell = WindowShell();
    if (shell) {
        // Registers for guest list messages, which arrive in event(). The destructor takes the
        // registration back.
        shell->AddListener(TQVListenerList::GuestList, this);
        if (TQV_FilterSet* filters = shell->FilterSet()) {
            // Both axes start with the filter for all persons; StepAxis assumes the same entries
            // when no filter is set.
            FRelationMatrix->SetCols_Filter(filters->GetFilter(QStringLiteral("MATCOLFILTER_ALL_PERSONS")));
            FRelationMatrix->SetRows_Filter(filters->GetFilter(QStringLiteral("MATROWFILTER_ALL_PERSONS")));
        }
    }
    UpdateFormUIL();
    RebuildGrid();
    // Made last, since its constructor already reaches for the grid's viewport.
    FPressTargets = std::make_unique<TMatrixPressTargets>(this);
}

TFormRelationMatrix::~TFormRelationMatrix() {
    // Without this the shell would keep the address of a destroyed form in its listener list.
    if (IQVWindowShell* shell = WindowShell()) shell->RemoveListener(TQVListenerList::GuestList, this);
}

// Looks among the window's own commands first, ignoring case, and then among the relation actions,
// where the name must match exactly. Null if neither list has it.
QAction* TFormRelationMatrix::FindFormAction(const QString& name) const {
    for (QAction* action : ActionList1)
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
    for (QAction* action : RelationActions)
        if (action->objectName() == name) return action;
    return nullptr;
}

QToolBar* TFormRelationMatrix::ColumnToolbar() const { return FColToolbar; }
QToolBar* TFormRelationMatrix::RowToolbar() const { return FRowToolbar; }

// Fills ActionList1, from which the toolbars and FindFormAction draw. The two unsorted commands
// have to be added before CreateFilterActions, which drops sorter actions whose name is already
// taken.
void TFormRelationMatrix::CreateActions() {
    const auto add = [this](const QString& name, std::function<void()> run) {
        auto* action = new QAction(name, this);
        action->setObjectName(name);
        connect(action, &QAction::triggered, this, std::move(run));
        MarkActionCommand(action);
        ActionList1.append(action);
        return action;
    };
    add(QStringLiteral("RELMAT_MIRROR"), [this] { Mirror(); });
    add(QStringLiteral("MATROWSORT_UNSORTED"), [this] {
        // Going back to unsorted takes a full rebuild, whereas choosing a sorter only sorts the
        // rows already there.
        FRelationMatrix->SetRows_Sorter(nullptr);
        RebuildGrid();
    });
    add(QStringLiteral("MATCOLSORT_UNSORTED"), [this] {
        FRelationMatrix->SetCols_Sorter(nullptr);
        RebuildGrid();
    });
    CreateFilterActions();
}

// Takes the actions the filter set creates and keeps those for the two matrix axes. Those that
// belong to other views are deleted here, so they appear neither in ActionList1 nor as children of
// the form.
void TFormRelationMatrix::CreateFilterActions() {
    IQVWindowShell* shell = WindowShell();
    TQV_FilterSet* filters = shell ? shell->FilterSet() : nullptr;
    if (!filters) return;
    for (QAction* action : filters->CreateActions(this)) {
        const QString id = action->objectName();
        if (auto* fa = dynamic_cast<TGuestFilterAction*>(action)) {
            TQV_Filter* filter = filters->GetFilter(fa->FFilterID);
            const QLatin1StringView type = filter ? FilterViewType(filter->FilterType()) : QLatin1StringView();
            if (type != RelMatrixHFilter && type != RelMatrixVFilter) {
                delete action;
                continue;
            }
            const bool columns = type == RelMatrixHFilter;
            // The entry of the filter in force carries the check, however that filter came.
            action->setCheckable(true);
            // The closures keep the id and not the filter pointer, so the check mark is worked out
            // anew from whichever filter the axis has at the time of the update.
            shell->SetActionUpdate(action, [this, id, columns](QAction* a) {
                a->setEnabled(true);
                const TQV_Filter* current = columns ? CurrentColumnFilter() : CurrentRowFilter();
                a->setChecked(current && current->filterid() == id);
            });
            connect(action, &QAction::triggered, this, [this, id, columns] {
                IQVWindowShell* main = WindowShell();
                // The filter is looked up again on each trigger. If the filter set is not there,
                // the axis is left without a filter.
                TQV_Filter* chosen = main && main->FilterSet() ? main->FilterSet()->GetFilter(id) : nullptr;
                if (columns) FRelationMatrix->SetCols_Filter(chosen);
                else FRelationMatrix->SetRows_Filter(chosen);
                // A filter changes which guests are in the matrix, so the grid has to be rebuilt;
                // for a sorter, sorting the one axis is enough.
                UpdateRelationMatrix();
            });
        } else if (auto* sa = dynamic_cast<TGuestSortAction*>(action)) {
            TQV_Sorter* sorter = filters->GetSorter(sa->FSorterID);
            const QString type = sorter ? sorter->SorterType() : QString();
            const bool columns = type.compare(QLatin1String("RELMATRIX_H_SORTER"), Qt::CaseInsensitive) == 0;
            const bool rows = type.compare(QLatin1String("RELMATRIX_V_SORTER"), Qt::CaseInsensitive) == 0;
            // The window's own unsorted commands stand for the sorters of that name.
            if ((!columns && !rows) || FindFormAction(id)) {
                // Nothing has been connected or listed yet at this point, so the action can be
                // deleted at once.
                delete action;
                continue;
            }
            connect(action, &QAction::triggered, this, [this, id, columns] {
                IQVWindowShell* main = WindowShell();
                TQV_Sorter* chosen = main && main->FilterSet() ? main->FilterSet()->GetSorter(id) : nullptr;
                if (columns) {
                    FRelationMatrix->SetCols_Sorter(chosen);
                    SortColumns();
                } else {
                    FRelationMatrix->SetRows_Sorter(chosen);
                    SortRows();
                }
            });
        } else {
            delete action;
            continue;
        }
        MarkActionCommand(action);
        ActionList1.append(action);
    }
}

// Builds one action for each relation: escort 5 to 1 in a submenu, positive 5 to 1, negative 1 to
// 5, and none. An action carries its relation as a signed number and the escort flag, which
// EncodeRelation turns into the code of the matrix.
void TFormRelationMatrix::BuildRelationMenu() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto* group = new QActionGroup(this);
    // The group spans menu and submenu, so checking an escort entry clears a check in the main
    // menu and the other way round.
    group->setExclusive(true);
    const auto add = [this, group](QMenu* menu, const QString& name, int relation, bool escort) {
        auto* action = new TRelationAction(name, relation, escort, this);
        // No relation takes picture 0 of the strip directly; the others go through their relation
        // code.
        action->setIcon(MatrixStripIcon(FRelationImages.get(), relation == 0 ? 0 : RelationImageIndex(EncodeRelation(relation, escort))));
        group->addAction(action);
        MarkActionCommand(action);
        connect(action, &QAction::triggered, this, [this, action] {
            // Picked in the menu: for the pair it was opened for, wherever a rebuild moved it.
            if (FMenuPair && !SetCurrentPair(FMenuPair->first, FMenuPair->second)) {
                SayNothingToActOn(action);
                return;
            }
            if (SetCurrentRelation(EncodeRelation(action->FRelation, action->FEscort))) QVRelGrid->viewport()->update();
        });
        RelationActions.append(action);
        menu->addAction(action);
        return action;
    };
    FEscortSubmenu = new QMenu(PopupMenu1);
    FEscortSubmenuAction = PopupMenu1->addMenu(FEscortSubmenu);
    FEscortSubmenuAction->setObjectName(QStringLiteral("RELATION_ESCORT_SUBMENU"));
    FEscortSubmenuAction->setCheckable(true);
    for (int pref = 5; pref >= 1; --pref) {
        QAction* a = add(FEscortSubmenu, QStringLiteral("RELATION_ESCORT_%1").arg(pref), pref, true);
        // The strongest escort relation is the submenu's default entry.
        if (pref == 5) FEscortSubmenu->setDefaultAction(a);
    }
    PopupMenu1->addSeparator();
    for (int pref = 5; pref >= 1; --pref) add(PopupMenu1, QStringLiteral("RELATION_POSITIVE_%1").arg(pref), pref, false);
    PopupMenu1->addSeparator();
    for (int pref = 1; pref <= 5; ++pref) add(PopupMenu1, QStringLiteral("RELATION_NEGATIVE_%1").arg(pref), -pref, false);
    PopupMenu1->addSeparator();
    add(PopupMenu1, QStringLiteral("RELATION_NONE"), 0, false);
    // Checks are refreshed on each opening, as the current cell and its relation may have changed
    // since the last one.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { UpdateRelationActions(); });
    // The pair is let go once the relation picked (which comes right after the menu hides) is set.
    connect(PopupMenu1, &QMenu::aboutToHide, this, [this] { QTimer::singleShot(0, this, [this] { FMenuPair.reset(); }); });
}

// Sets the checks from the relation of the current cell, so the current cell must be in place
// before this runs. Without a guest on either axis the checks stay as they were.
void TFormRelationMatrix::UpdateRelationActions() {
    const QModelIndex cur = QVRelGrid->currentIndex();
    TQV_Guest* a = FRelationMatrix->GetRowGuest(cur.row());
    TQV_Guest* b = FRelationMatrix->GetColGuest(cur.column());
    if (!a || !b) return;
    const int code = FRelationMatrix->GetRelationFromMatrix(cur.row(), cur.column());
    for (TRelationAction* action : RelationActions) {
        const int own = action->FRelation == 0 ? 0 : EncodeRelation(action->FRelation, action->FEscort);
        action->setChecked(own == code);
    }
    // Codes beyond 10 on either side mark an escort relation: 13 is escort 3, while 3 is the plain
    // relation.
    const bool escort = code > 10 || code < -10;
    FEscortSubmenuAction->setChecked(escort);
    // The submenu entry shows the picture of the pair's own escort relation, or picture 3 of the
    // strip if it has none.
    FEscortSubmenuAction->setIcon(MatrixStripIcon(FRelationImages.get(), escort ? RelationImageIndex(code) : 3));
}

// The corner is a child of the grid laid over it. It needs the finished ActionList1, both for the
// mirror action and for the toolbar definitions.
void TFormRelationMatrix::BuildCornerToolbars() {
    // The corner of the two headers holds the mirror button and the axis toolbars.
    FCorner = new QWidget(QVRelGrid);
    FCorner->setObjectName(QStringLiteral("Corner"));
    FCorner->setFixedSize(kHeaderSize, kHeaderSize);
    // The corner is a plain widget without a paint method of its own; eventFilter paints it.
    FCorner->installEventFilter(this);
    const int frame = QVRelGrid->frameWidth();
    // Shifted by the frame width, so the corner covers exactly the square between the two headers.
    FCorner->move(frame, frame);
    FCorner->raise();

    QAction* mirror = FindFormAction(QStringLiteral("RELMAT_MIRROR"));
    ActionPaintBox1 = new TActionPaintBox(mirror, FCorner);
    ActionPaintBox1->setObjectName(QStringLiteral("ActionPaintBox1"));
    ActionPaintBox1->move(20, 20);

    FColToolbar = new TQVToolbar(FCorner);
    FColToolbar->setObjectName(QStringLiteral("RELMATRIX_H_TOOLBAR"));
    FColToolbar->SetColor(kMatrixMapColor);
    FColToolbar->setOrientation(Qt::Vertical);
    FColToolbar->setStyleSheet(QStringLiteral("QToolBar { border: none; spacing: 0px; padding: 0px; }"));
    // The vertical toolbar stands flush right and ends at kHeaderSize - 29. The row toolbar starts
    // at kHeaderSize - 26, so the two do not overlap.
    FColToolbar->setGeometry(kHeaderSize - 40, 1, 40, kHeaderSize - 30);
    FRowToolbar = new TQVToolbar(FCorner);
    FRowToolbar->setObjectName(QStringLiteral("RELMATRIX_V_TOOLBAR"));
    FRowToolbar->SetColor(kMatrixMapColor);
    FRowToolbar->setStyleSheet(QStringLiteral("QToolBar { border: none; spacing: 0px; padding: 0px; }"));
    FRowToolbar->setGeometry(1, kHeaderSize - 26, kHeaderSize - 16, 26);
    if (IQVWindowShell* shell = WindowShell()) {
        shell->ConfigureToolbarFromDefinition(FColToolbar, QStringLiteral("RELMATRIX_H_TOOLBAR"), &ActionList1);
        shell->ConfigureToolbarFromDefinition(FRowToolbar, QStringLiteral("RELMATRIX_V_TOOLBAR"), &ActionList1);
    }
}

// List messages are consumed here and do not reach the base class. Before a paint or show event is
// passed on, a stale matrix is rebuilt.
bool TFormRelationMatrix::event(QEvent* e) {
    if (e->type() == TQVListMessageEvent::EventType()) {
        const auto* message = static_cast<TQVListMessageEvent*>(e);
        if (message->Message() == WM_GUESTLISTCHANGE || message->Message() == WM_GUESTLISTCLEAR) {
            // Guests may be gone: nothing of the old model is used again before the rebuild.
            FStale = true;
            // The rebuild is put off rather than done at once, so a run of messages costs a single
            // rebuild.
            ScheduleUpdate();
        }
        return true;
    }
    if (e->type() == QEvent::Paint || e->type() == QEvent::Show) EnsureFresh();
    return TDockableForm::event(e);
}

// Fills the corner and draws the diagonal between the row and column sides. Returning true keeps
// the widget's own paint handling from running afterwards.
bool TFormRelationMatrix::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FCorner && event->type() == QEvent::Paint) {
        QPainter p(FCorner);
        p.fillRect(FCorner->rect(), kMatrixMapColor);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(QPoint(0, 0), QPoint(FCorner->width() - 1, FCorner->height() - 1));
        return true;
    }
    return TDockableForm::eventFilter(watched, event);
}

// The base class decides first; if it refuses the close, the window stays visible.
void TFormRelationMatrix::closeEvent(QCloseEvent* event) {
    TDockableForm::closeEvent(event);
    if (!event->isAccepted()) return;
    hide();
}

// ---- Rebuilding --------------------------------------------------------------------------------

void TFormRelationMatrix::ScheduleUpdate() {
    // While a rebuild is waiting, further requests join it.
    if (FUpdateQueued) return;
    FUpdateQueued = true;
    // The zero timer fires once control is back in the event loop. With the form as context it
    // does not fire after the form is destroyed.
    QTimer::singleShot(0, this, [this] {
        // RebuildGrid clears the flag, so if a paint or an edit has already brought the matrix up
        // to date, the waiting call has nothing left to do.
        if (!FUpdateQueued) return;
        // A hidden matrix is rebuilt when it is shown again.
        if (!isVisible()) {
            FUpdateQueued = false;
            FStale = true;
            return;
        }
        UpdateRelationMatrix();
    });
}

// Called before guests or their positions are read, for a stale matrix may refer to guests that
// are gone. It costs nothing when the matrix is current.
void TFormRelationMatrix::EnsureFresh() {
    if (FStale) RebuildGrid();
}

void TFormRelationMatrix::UpdateRelationMatrix() {
    RebuildGrid();
}

// Reads the event into the matrix, fits the model to it, restores the current pair and repaints.
// Clearing the queue flag at the start makes a waiting timer call idle.
void TFormRelationMatrix::RebuildGrid() {
    FUpdateQueued = false;
    IQVWindowShell* shell = WindowShell();
    if (shell && shell->IsLoading()) {
        // The guests are being replaced: show nothing until the load is over.
        FRelationMatrix->Clear();
        // Staying stale makes the next EnsureFresh try again, and lets the paint methods draw
        // without guests.
        FStale = true;
    } else {
        FRelationMatrix->Update(shell ? shell->EventData() : nullptr);
        FStale = false;
    }
    // Taken before SetSize, whose reset clears the current index. KeepCurrentPair uses only the
    // row and column numbers of this old index.
    const QModelIndex cur = QVRelGrid->currentIndex();
    FModel->SetSize(FRelationMatrix->RowCount(), FRelationMatrix->ColCount());
    KeepCurrentPair(cur);
    QVRelGrid->viewport()->update();
    FColHeader->viewport()->update();
    FRowHeader->viewport()->update();
    UpdateStatus();
}

// Reorders the rows without reading the event again. The cell count is unchanged and no reset
// happens, so the current index would now stand on another pair; KeepCurrentPair moves it after
// the guests.
void TFormRelationMatrix::SortRows() {
    EnsureFresh();
    FRelationMatrix->SortRows();
    KeepCurrentPair(QVRelGrid->currentIndex());
    QVRelGrid->viewport()->update();
    FRowHeader->viewport()->update();
    UpdateStatus();
}

// The counterpart of SortRows for the other axis; only the column header needs repainting besides
// the cells.
void TFormRelationMatrix::SortColumns() {
    EnsureFresh();
    FRelationMatrix->SortColumns();
    KeepCurrentPair(QVRelGrid->currentIndex());
    QVRelGrid->viewport()->update();
    FColHeader->viewport()->update();
    UpdateStatus();
}

// Puts the localized texts on the window, its commands and the relation menu. It needs all actions
// to exist, so the constructor calls it after building them, and it can run again at any later
// time.
void TFormRelationMatrix::UpdateFormUIL() {
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(ActionList1, shell ? &shell->ActionImages() : nullptr);
    QList<QAction*> relations(RelationActions.begin(), RelationActions.end());
    relations.append(FEscortSubmenuAction);
    // The menu keeps its pictures from "relations.png"; captions and hints come by name.
    QList<QIcon> icons;
    // Icons are put back by position, so the list of relations must not be reordered between the
    // two loops.
    for (QAction* a : relations) icons.append(a->icon());
    LocalizeActionList(relations, nullptr);
    for (int i = 0; i < relations.size(); ++i) relations[i]->setIcon(icons[i]);
    FEscortSubmenu->setTitle(FEscortSubmenuAction->text());
    UpdateStatus();
}

// ---- Commands ------------------------------------------------------------------------------

void TFormRelationMatrix::Mirror() {
    IQVWindowShell* shell = WindowShell();
    TQV_FilterSet* filters = shell ? shell->FilterSet() : nullptr;
    const auto swapped = [](const QString& prefix, const QString& id) {
        // Both prefixes have six letters: MATCOLFILTER_ALL_PERSONS loses MATCOL and becomes
        // MATROWFILTER_ALL_PERSONS. An empty id, meaning none set, stays empty.
        return id.isEmpty() ? QString() : prefix + id.mid(6);
    };
    TQV_Filter* rowf = FRelationMatrix->RowsFilter();
    TQV_Filter* colf = FRelationMatrix->ColsFilter();
    TQV_Sorter* rows = FRelationMatrix->RowsSorter();
    TQV_Sorter* cols = FRelationMatrix->ColsSorter();
    // All four new ids are worked out before the first setter runs; otherwise the second axis
    // would be derived from a value already swapped.
    const QString newRowFilter = swapped(QStringLiteral("MATROW"), colf ? colf->filterid() : QString());
    const QString newColFilter = swapped(QStringLiteral("MATCOL"), rowf ? rowf->filterid() : QString());
    const QString newRowSorter = swapped(QStringLiteral("MATROW"), cols ? cols->SorterID() : QString());
    const QString newColSorter = swapped(QStringLiteral("MATCOL"), rows ? rows->SorterID() : QString());
    FRelationMatrix->SetRows_Filter(filters && !newRowFilter.isEmpty() ? filters->GetFilter(newRowFilter) : nullptr);
    FRelationMatrix->SetCols_Filter(filters && !newColFilter.isEmpty() ? filters->GetFilter(newColFilter) : nullptr);
    FRelationMatrix->SetRows_Sorter(filters && !newRowSorter.isEmpty() ? filters->GetSorter(newRowSorter) : nullptr);
    FRelationMatrix->SetCols_Sorter(filters && !newColSorter.isEmpty() ? filters->GetSorter(newColSorter) : nullptr);
    RebuildGrid();
}

// Moves one axis on to the next filter or sorter, in the order of the drop-down menu of its
// toolbar button. The entry is triggered like a click, so the change takes the same path as a
// choice by hand. Without such a button or menu nothing happens.
void TFormRelationMatrix::StepAxis(bool columns, bool sorter) {
    QToolBar* bar = columns ? FColToolbar : FRowToolbar;
    const QString command = QLatin1String(columns ? "RELMATRIX_H_" : "RELMATRIX_V_") + QLatin1String(sorter ? "SHOWSORT" : "SHOWFILTER");
    auto* button = bar ? bar->findChild<QToolButton*>(command + QStringLiteral("_BUTTON")) : nullptr;
    QMenu* menu = button ? button->menu() : nullptr;
    if (!menu) return;
    QString current;
    if (sorter) {
        TQV_Sorter* s = columns ? FRelationMatrix->ColsSorter() : FRelationMatrix->RowsSorter();
        // With no sorter or filter set, the entry for unsorted or all persons counts as the
        // current one, so stepping goes on from there.
        current = s ? s->SorterID() : (columns ? QStringLiteral("MATCOLSORT_UNSORTED") : QStringLiteral("MATROWSORT_UNSORTED"));
    } else {
        TQV_Filter* f = columns ? FRelationMatrix->ColsFilter() : FRelationMatrix->RowsFilter();
        current = f ? f->filterid() : (columns ? QStringLiteral("MATCOLFILTER_ALL_PERSONS") : QStringLiteral("MATROWFILTER_ALL_PERSONS"));
    }
    QList<QAction*> entries;
    // Separators and entries without a name cannot be matched against an id and are not steps.
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && !a->objectName().isEmpty()) entries.append(a);
    if (entries.isEmpty()) return;
    qsizetype at = -1;
    for (qsizetype i = 0; i < entries.size(); ++i)
        if (entries[i]->objectName().compare(current, Qt::CaseInsensitive) == 0) {
            at = i;
            break;
        }
    // The modulo wraps round: of three entries, the one after index 2 is (2 + 1) % 3 = 0. If the
    // current id is not in the menu, stepping starts with the first entry.
    QAction* next = at < 0 ? entries.first() : entries[(at + 1) % entries.size()];
    next->trigger();
}

// Connects the shell's four commands for filter and sorter of either axis to StepAxis, and lets
// each show the name and icon of what is in force. Commands the shell does not know are skipped.
void TFormRelationMatrix::BindShellCommands() {
    IQVWindowShell* shell = WindowShell();
    if (!shell) return;
    const struct {
        const char* name;
        bool columns;
        bool sorter;
    } commands[] = {{"RELMATRIX_H_SHOWFILTER", true, false},
                    {"RELMATRIX_V_SHOWFILTER", false, false},
                    {"RELMATRIX_H_SHOWSORT", true, true},
                    {"RELMATRIX_V_SHOWSORT", false, true}};
    for (const auto& c : commands) {
        QAction* action = shell->FindAction(QString::fromLatin1(c.name));
        if (!action) continue;
        // Copied out of the table, which ends with this method, so that the closures hold their
        // own values.
        const bool columns = c.columns;
        const bool sorter = c.sorter;
        MarkActionCommand(action);
        action->setEnabled(true);
        connect(action, &QAction::triggered, this, [this, columns, sorter] { StepAxis(columns, sorter); });
        shell->SetActionUpdate(action, [this, columns, sorter](QAction* a) {
            a->setEnabled(true);
            QString key;
            QAction* own = nullptr;
            if (sorter) {
                TQV_Sorter* s = columns ? CurrentColumnSorter() : CurrentRowSorter();
                const QString none = columns ? QStringLiteral("MATCOLSORT_UNSORTED") : QStringLiteral("MATROWSORT_UNSORTED");
                key = s ? s->SorterID() : none;
                own = FindFormAction(key);
                // A sorter without an action in this window borrows the icon of the unsorted
                // entry, while its caption still comes from its own id.
                if (!own) own = FindFormAction(none);
            } else {
                TQV_Filter* f = columns ? CurrentColumnFilter() : CurrentRowFilter();
                key = f ? f->filterid() : QStringLiteral("FILTER_NONE");
                own = f ? FindFormAction(key) : nullptr;
            }
            a->setText(LocalizeString(kMatrixCaptions, key, key));
            a->setToolTip(a->text());
            // If no action or icon belongs to the current choice, the command keeps the icon it
            // had.
            if (own && !own->icon().isNull()) a->setIcon(own->icon());
        });
    }
}

// ---- Cells ---------------------------------------------------------------------------------

QPoint TFormRelationMatrix::CurrentCell() const {
    const QModelIndex cur = QVRelGrid->currentIndex();
    return cur.isValid() ? QPoint(cur.column(), cur.row()) : QPoint(-1, -1);
}

// Makes the cell of two guests current. It returns false, and changes nothing, if one of them is
// not in the event or not shown on its axis.
bool TFormRelationMatrix::SetCurrentPair(const QUuid& row, const QUuid& col) {
    IQVWindowShell* shell = WindowShell();
    TQV_Event* event = shell ? shell->EventData() : nullptr;
    TQV_Guest* a = event && event->GuestList() ? event->GuestList()->GuestFromGUID(row) : nullptr;
    TQV_Guest* b = event && event->GuestList() ? event->GuestList()->GuestFromGUID(col) : nullptr;
    // The number stored in a guest is not proof that it is shown, so the matrix is asked who sits
    // at that place.
    if (!a || !b || FRelationMatrix->GetRowGuest(a->FMatrixRowIndex) != a ||
        FRelationMatrix->GetColGuest(b->FMatrixColumnIndex) != b)
        return false;
    if (QVRelGrid->currentIndex() != FModel->index(a->FMatrixRowIndex, b->FMatrixColumnIndex))
        SetCurrentCell(a->FMatrixRowIndex, b->FMatrixColumnIndex);
    return true;
}

// Called after a rebuild or sort, with the index from before the change. The remembered pair has
// priority; the old position is only the fallback.
void TFormRelationMatrix::KeepCurrentPair(const QModelIndex& before) {
    if (!FCurrentRowGuest.isNull() && SetCurrentPair(FCurrentRowGuest, FCurrentColGuest)) return;
    // Its guests went: the cell stays where it was, as far as the matrix reaches.
    if (before.isValid() && !QVRelGrid->currentIndex().isValid())
        SetCurrentCell(std::min(before.row(), FModel->rowCount() - 1), std::min(before.column(), FModel->columnCount() - 1));
}

// Positions outside the model are ignored. A real change of cell raises currentChanged and with it
// CurrentChanged, which remembers the pair and updates the status line.
void TFormRelationMatrix::SetCurrentCell(int row, int col) {
    const QModelIndex index = FModel->index(row, col);
    if (!index.isValid()) return;
    QVRelGrid->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
}

QString TFormRelationMatrix::StatusText() const {
    return FStatusLabel->text();
}

// Shows "row » column" for two different guests, with an addition if the code is above 10, an
// escort relation. The line is empty for a guest against itself or without a current cell.
void TFormRelationMatrix::UpdateStatus() {
    const QModelIndex cur = QVRelGrid->currentIndex();
    TQV_Guest* a = FRelationMatrix->GetRowGuest(cur.row());
    TQV_Guest* b = FRelationMatrix->GetColGuest(cur.column());
    QString text;
    if (a && b && a != b) {
        text = a->GuestName() + QStringLiteral(" \u00BB ") + b->GuestName();
        if (FRelationMatrix->GetRelationFromMatrix(cur.row(), cur.column()) > 10)
            text += u' ' + LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("ESCORT"), QStringLiteral("(Escort)"));
    }
    FStatusLabel->setText(text);
}

void TFormRelationMatrix::CurrentChanged(const QModelIndex& current, const QModelIndex& previous) {
    // The current row and column, their headers and the mirror cells change their look.
    QVRelGrid->viewport()->update();
    FRowHeader->viewport()->update();
    FColHeader->viewport()->update();
    Q_UNUSED(previous);
    EnsureFresh();
    UpdateStatus();
    TQV_Guest* a = FRelationMatrix->GetRowGuest(current.row());
    TQV_Guest* b = FRelationMatrix->GetColGuest(current.column());
    // Only a complete pair replaces the remembered one, so a spell with an empty matrix during a
    // load does not make the form forget the selection.
    if (a && b) {
        FCurrentRowGuest = a->GetEGUID();
        FCurrentColGuest = b->GetEGUID();
    }
    // The flag guards against re-entry: selecting the guest in the list may lead back to a change
    // of cell, which must not select again.
    if (!a || !b || a == b || FSelectingFromGrid) return;
    FSelectingFromGrid = true;
    PlanShell().SelectGuestInList(a, false, true);
    FSelectingFromGrid = false;
}

void TFormRelationMatrix::MarkModified() {
    IQVWindowShell* shell = WindowShell();
    if (TQV_Event* event = shell ? shell->EventData() : nullptr) event->SetModified(true);
}

// Writes a relation code to the current cell; 0 removes the relation. It returns false if there is
// no current cell or the matrix refuses the change, and the event is then not marked as modified.
bool TFormRelationMatrix::SetCurrentRelation(TRelationCode code) {
    EnsureFresh();
    const QModelIndex cur = QVRelGrid->currentIndex();
    if (!cur.isValid() || !FRelationMatrix->SetMatrixRelation(cur.row(), cur.column(), code)) return false;
    MarkModified();
    // The cell and its mirror show the new relation at once.
    QVRelGrid->UpdateCell(cur.column(), cur.row());
    // The mirror of row guest A and column guest B is the cell in row B and column A. Either
    // number is negative when that axis does not show the guest, and there is then no mirror cell
    // to repaint.
    const int mrow = FRelationMatrix->GetInverseRow(cur.column());
    const int mcol = FRelationMatrix->GetInverseColumn(cur.row());
    if (mrow >= 0 && mcol >= 0) QVRelGrid->viewport()->update(QVRelGrid->visualRect(FModel->index(mrow, mcol)));
    UpdateStatus();
    return true;
}

// True means the key is used up, even if no relation could be set, so that the table does not act
// on it as well.
bool TFormRelationMatrix::KeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete) {
        SetCurrentRelation(0);
        return true;
    }
    if (event->key() == Qt::Key_Space) {
        ContextPopup(QPoint(), true);
        return true;
    }
    const int k = MatrixKeyDigit(event);
    // Digits of the keypad are left to the table, in line with the shortcut test in
    // TQVRelGrid::event.
    if (k == 0 || event->modifiers().testFlag(Qt::KeypadModifier)) return false;
    TRelationCode code = TRelationCode(k);
    // The plain key 3 gives 3, Ctrl+3 gives -3 and Shift+3 gives 13, escort 3. Ctrl is tested
    // first, so it wins when both are held.
    if (event->modifiers().testFlag(Qt::ControlModifier)) code = TRelationCode(-k);
    else if (event->modifiers().testFlag(Qt::ShiftModifier)) code = TRelationCode(k + 10);
    SetCurrentRelation(code);
    return true;
}

// Opens the relation menu for the cell under pos, or for the current cell when asked for by
// keyboard, in which case pos is not used.
void TFormRelationMatrix::ContextPopup(const QPoint& pos, bool keyboard) {
    EnsureFresh();
    const QModelIndex index = keyboard ? QVRelGrid->currentIndex() : QVRelGrid->indexAt(pos);
    if (!index.isValid()) return;
    TQV_Guest* a = FRelationMatrix->GetRowGuest(index.row());
    TQV_Guest* b = FRelationMatrix->GetColGuest(index.column());
    // The menu is for two different guests, whatever the positions on the two axes.
    if (!a || !b || a == b) return;
    // The cell becomes current before UpdateRelationActions, which reads its checks from the
    // current cell.
    SetCurrentCell(index.row(), index.column());
    const QRect cell = QVRelGrid->visualRect(index);
    UpdateRelationActions();
    // Held by guest ids and not by position, since a rebuild can happen while the menu is open.
    FMenuPair = std::pair(a->GetEGUID(), b->GetEGUID());
    PopupMenu1->popup(QVRelGrid->viewport()->mapToGlobal(cell.bottomLeft()));
}

// ---- Painting ------------------------------------------------------------------------------

void TFormRelationMatrix::DrawCell(QPainter& p, const QRect& rect, int row, int col) {
    // While the matrix is stale its guests are not touched, and every cell is drawn as empty.
    TQV_Guest* a = FStale ? nullptr : FRelationMatrix->GetRowGuest(row);
    TQV_Guest* b = FStale ? nullptr : FRelationMatrix->GetColGuest(col);
    if (!a || !b || a == b) {
        p.fillRect(rect, Qt::white);
        // Starting the pattern at the cell's own corner keeps the hatching the same in each cell,
        // wherever the grid is scrolled.
        p.setBrushOrigin(rect.topLeft());
        p.fillRect(rect, QBrush(palette().color(QPalette::Dark), Qt::DiagCrossPattern));
        p.setPen(Qt::black);
        // The outline is drawn one pixel beyond the width and height of its rectangle, hence the
        // -1 to stay inside the cell.
        p.drawRect(rect.adjusted(0, 0, -1, -1));
        return;
    }
    const QModelIndex cur = QVRelGrid->currentIndex();
    // The current row is tinted, with a stronger colour for the current cell. Other cells keep the
    // base colour that paintEvent has filled in.
    if (row == cur.row()) p.fillRect(rect, col == cur.column() ? kMatrixSelectedColor : kMatrixMapColor);
    // A cell is the mirror if its row guest is the guest of the current column and its column
    // guest that of the current row. The numbers are compared across the axes because both may be
    // sorted differently.
    if (cur.isValid() && a->FMatrixColumnIndex == cur.column() && b->FMatrixRowIndex == cur.row() &&
        !(row == cur.row() && col == cur.column()))
        p.fillRect(rect, kMatrixHighlightColor);
    p.setPen(kMatrixGridLineColor);
    p.drawLine(rect.topRight(), rect.bottomRight());
    p.drawLine(rect.bottomLeft(), rect.bottomRight());
    // The relation from row guest to column guest comes first. Only if there is none does the
    // opposite one appear, greyed, as a sign that the other guest has one.
    if (const int code = FRelationMatrix->GetRelation(a, b); code != 0) {
        FRelationImages->DrawNormal(p, rect.left() + 2, rect.top() + 2, RelationImageIndex(code));
    } else if (const int back = FRelationMatrix->GetRelation(b, a); back != 0) {
        FRelationImages->DrawGreyed(p, rect.left() + 2, rect.top() + 2, RelationImageIndex(back));
    }
}

void TFormRelationMatrix::DrawColumnHeader(QPainter& p, const QRect& rect, int col) {
    TQV_Guest* guest = FStale ? nullptr : FRelationMatrix->GetColGuest(col);
    QStyleOptionHeader option;
    option.initFrom(FColHeader);
    option.rect = rect.adjusted(1, 0, 1, 0);
    option.orientation = Qt::Horizontal;
    option.position = QStyleOptionHeader::Middle;
    option.state |= QStyle::State_Enabled;
    // The style draws the current column as hovered and pressed, which sets it apart from its
    // neighbours.
    if (guest && col == QVRelGrid->currentIndex().column()) option.state |= QStyle::State_MouseOver | QStyle::State_Sunken;
    style()->drawControl(QStyle::CE_HeaderSection, &option, &p, FColHeader);
    if (!guest) return;
    // The name reads upwards, above the guest's picture.
    p.save();
    p.setClipRect(rect);
    // After turning by -90 degrees x runs upwards and y to the right, so the text box takes its
    // width from the section's height. Starting 22 pixels above the bottom leaves room for the
    // picture.
    p.translate(rect.left(), rect.bottom() - 22);
    p.rotate(-90);
    p.setPen(Qt::black);
    p.setFont(QVRelGrid->font());
    p.drawText(QRect(0, 1, rect.height() - 26, rect.width() - 2), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(guest->GuestName(), Qt::ElideRight, rect.height() - 26));
    p.restore();
    // Drawn after restore, for the picture must stand upright in the normal coordinates.
    DrawMatrixGuestImage(p, guest, rect.left() + 2, rect.bottom() - 19);
}

// Lets the style draw each background into an image of the given size, so that DrawRowHeader only
// has to copy it. The fill beforehand gives the parts the style leaves open a colour.
void TFormRelationMatrix::BuildRowHeaderBitmaps(const QSize& size) {
    // The backgrounds of the row headers, painted once: normal and current.
    for (const bool hot : {false, true}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(palette().color(QPalette::Button));
        QPainter p(&image);
        QStyleOptionHeader option;
        option.initFrom(FRowHeader);
        option.rect = QRect(QPoint(0, 0), size);
        option.orientation = Qt::Vertical;
        option.position = QStyleOptionHeader::Middle;
        option.state |= QStyle::State_Enabled;
        if (hot) option.state |= QStyle::State_MouseOver | QStyle::State_Sunken;
        style()->drawControl(QStyle::CE_HeaderSection, &option, &p, FRowHeader);
        // Painting must be finished before the image is handed to the field.
        p.end();
        (hot ? FVertHeaderSelBmp : FVertHeaderBmp) = image;
    }
}

void TFormRelationMatrix::DrawRowHeader(QPainter& p, const QRect& rect, int row) {
    // The images are made on first use, as an empty image has another size, and again when the
    // section size changes.
    if (FVertHeaderBmp.size() != rect.size()) BuildRowHeaderBitmaps(rect.size());
    TQV_Guest* guest = FStale ? nullptr : FRelationMatrix->GetRowGuest(row);
    const bool hot = guest && row == QVRelGrid->currentIndex().row();
    p.drawImage(rect.topLeft(), hot ? FVertHeaderSelBmp : FVertHeaderBmp);
    if (!guest) return;
    p.setPen(Qt::black);
    p.setFont(QVRelGrid->font());
    // The 28 pixels taken off keep the name clear of the picture: in a header 120 wide the text
    // ends before 94 and the picture starts at 99.
    const QRect text(rect.left() + 2, rect.top(), rect.width() - 4 - 24, rect.height());
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               p.fontMetrics().elidedText(guest->GuestName(), Qt::ElideRight, text.width()));
    DrawMatrixGuestImage(p, guest, rect.right() - 20, rect.top() + 2);
}

} // namespace qv
