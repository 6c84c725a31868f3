/*
 * Shows the table library as a list with a preview, from which objects are dragged into a plan or,
 * when they are the user's own, renamed, modified, deleted or opened in the designer. One item
 * model feeds both a details tree and an icon list. A category tab decides which rows
 * UpdateListView builds, and each rebuild or selection change ends in SelectionChanged, which
 * refreshes the preview and the actions. The rows hold plain pointers to library objects, so they
 * must be rebuilt after the library changes. The constructor needs its order: views, actions,
 * menus, tabs, columns with the first fill, and then registration with the library.
 */
#include "views/table_library_form.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "plan/drag_objects.h"
#include "plan/object_group.h"
#include "plan/qv_object.h"
#include "plan/table_library.h"
#include "plan/table.h"
#include "shell/window_shell.h"
#include "views/table_editor_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QErrorMessage>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

namespace qv {

namespace {

// The category that switches the filter in UpdateListView off; it also stands in when no tab is
// current.
const QString kAll = QStringLiteral("ALL");
// The first item of each row carries its object's pointer under this role; ObjectAt reads it back.
constexpr int kObjectRole = Qt::UserRole + 1;

// The window colour of the shell's main widget, or the application's when there is no shell or it
// has no such widget.
QColor SchemeColor() {
    IQVWindowShell* shell = WindowShell();
    QWidget* main = shell ? shell->DialogParent() : nullptr;
    return main ? main->palette().color(QPalette::Window) : QApplication::palette().color(QPalette::Window);
}

// The list views start the template drag themselves.
template <class TView>
class TLibraryView : public TView {
public:
    TLibraryView(TFormTableLibrary* owner, QWidget* parent) : TView(parent), FOwner(owner) {}

protected:
    // Replaces Qt's own drag of model data with the plan drag. Qt calls this only while dragging
    // is enabled on the view.
    void startDrag(Qt::DropActions) override { FOwner->StartTemplateDrag(); }

private:
    TFormTableLibrary* FOwner;
};

} // namespace

// ---- Preview ---------------------------------------------------------------------------------

TLibraryPreview::TLibraryPreview(TFormTableLibrary* owner) : QWidget(owner), FOwner(owner) {
    setObjectName(QStringLiteral("PreviewBox"));
    setAcceptDrops(true);
    // A disabled widget gets no mouse events, so no drag can start here until SelectionChanged
    // enables the preview for a selected object.
    setEnabled(false);
}

// The thumbnail is square and takes the shorter side of the widget, capped by a limit above 0. A
// preview of 228 by 300 gives 228 without a limit and 100 with a limit of 100.
int TLibraryPreview::ThumbnailSide() const {
    const int side = std::min(width(), height());
    return FThumbLimit > 0 ? std::min(side, FThumbLimit) : side;
}

// The first match wins: the hint of the selected object, the progress text while pictures are
// drawn, nothing for a selected object without a hint, and the window's general hint when nothing
// is selected.
QString TLibraryPreview::PreviewText() const {
    if (TQV_Object* obj = FOwner->SelectedObject(); obj && !obj->EHint().isEmpty()) return obj->EHint();
    if (FOwner->ProgressShown()) {
        const QString text = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("LIBRARY_PROGRESS_TEXT"),
                                            QStringLiteral("The pictures of %s are being drawn..."));
        return FormatText(text, {LocalizeString(QStringLiteral("CATEGORY_TEXT"), FOwner->CurrentCategory(), FOwner->CurrentCategory())});
    }
    if (FOwner->SelectedObject()) return QString();
    return LocalizeString(QStringLiteral("OBJECT_HINTS"), FOwner->Style().HintID, FOwner->Style().HintDefault);
}

// Draws everything into an image first and copies it to the widget at the end. The variable "used"
// carries the height the thumbnail took over to the sizing mark and the text; without a selection
// it stays 0 and the text starts at 16.
void TLibraryPreview::paintEvent(QPaintEvent*) {
    QImage buffer(size(), QImage::Format_ARGB32_Premultiplied);
    buffer.fill(SchemeColor());
    QPainter p(&buffer);
    p.setRenderHint(QPainter::Antialiasing);
    qint32 used = 0;
    const QString text = PreviewText();
    if (TQV_Object* obj = FOwner->SelectedObject()) {
        const int side = ThumbnailSide();
        // The saved state undoes the shift of a limited thumbnail, so that the mark and the text
        // below use widget coordinates again.
        p.save();
        // A limited thumbnail stands centred, 4 pixels from the top.
        if (FThumbLimit > 0) p.translate((width() - side) / 2, 4);
        obj->DrawObjectThumbnail(p, side, side, used);
        p.restore();
        // The sizing mark starts 20 pixels above the thumbnail's used height. The image is null
        // when its file was not found, and then nothing is drawn.
        if (obj->CanResize() && !FOwner->SizingImage().isNull()) p.drawImage(QPoint(2, used - 20), FOwner->SizingImage());
    }
    if (!text.isEmpty()) {
        // Leaves 16 pixels above the text and 2 below. With a height of 300 and 120 used, the area
        // starts at 136 and is 162 high, so it ends at 298.
        const QRect area(2, used + 16, width() - 4, height() - used - 18);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics fm(font());
        // Word-wrapped from the top; the last line that fits ends in an ellipsis when cut.
        QString shown = text;
        const QRect needed = fm.boundingRect(area, Qt::TextWordWrap, text);
        if (needed.height() > area.height()) {
            // Only whole lines count: an area 50 high with a line spacing of 16 holds 3 lines, so
            // the text may be 48 high. At least one line is kept, even when the area has no height
            // left.
            const int lines = std::max(1, area.height() / fm.lineSpacing());
            // Cuts one character at a time and measures with the ellipsis included, since the
            // ellipsis itself can wrap to another line. The size check ends the loop at one
            // character when even that does not fit.
            while (shown.size() > 1 && fm.boundingRect(area, Qt::TextWordWrap, shown + QStringLiteral("…")).height() > lines * fm.lineSpacing())
                shown.chop(1);
            shown += QStringLiteral("…");
        }
        p.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, shown);
    }
    // Painting on the buffer has to end before the image is drawn onto the widget.
    p.end();
    QPainter(this).drawImage(0, 0, buffer);
}

void TLibraryPreview::mousePressEvent(QMouseEvent* event) {
    // Each press sets the flag anew, so a press of another button also cancels an earlier left
    // press.
    FPressed = event->button() == Qt::LeftButton;
    FPressPos = event->position().toPoint();
}

void TLibraryPreview::mouseMoveEvent(QMouseEvent* event) {
    if (FPressed && (event->position().toPoint() - FPressPos).manhattanLength() >= QApplication::startDragDistance()) {
        // Cleared before the drag starts, so that later moves of the same press do not start a
        // second one.
        FPressed = false;
        FOwner->StartTemplateDrag();
    }
}

void TLibraryPreview::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

// ---- Window ----------------------------------------------------------------------------------

TFormTableLibrary::TFormTableLibrary(QWidget* parent) : TFormTableLibrary(TLibraryWindowStyle(), parent) {}

// The style decides the dock kind, the captions, the tool bar, whether there is a small icon view
// and whether the preview stands beside or below the list.
TFormTableLibrary::TFormTableLibrary(const TLibraryWindowStyle& style, QWidget* parent)
    : TDockableForm(style.Kind, LocalizeString(QStringLiteral("FORM_CAPTIONS"), style.CaptionID, style.CaptionID), parent),
      FStyle(style), FCaptionID(style.CaptionID) {
    setObjectName(style.ObjectName);
    const QString overlay = GetImagePath(QStringLiteral("size_overlay_20.png"), QStringLiteral("system"));
    if (QFileInfo(overlay).isFile()) FSizingImg = QImage(overlay);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FToolBar = new QToolBar(client);
    FToolBar->setObjectName(QStringLiteral("LibraryToolbar"));
    FToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(FToolBar);
    FTabs = new QTabBar(client);
    FTabs->setObjectName(QStringLiteral("CategoryTabs"));
    FTabs->setExpanding(false);
    FTabs->setDrawBase(true);
    layout->addWidget(FTabs);

    auto* splitter = new QSplitter(style.PreviewBelow ? Qt::Vertical : Qt::Horizontal, client);
    // With the preview below, the panel has no parent yet; the scroll box takes it over in
    // setWidget further down.
    auto* left = new QWidget(style.PreviewBelow ? nullptr : splitter);
    left->setObjectName(QStringLiteral("PreviewPanel"));
    left->setAutoFillBackground(true);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);
    FProgressPanel = new QWidget(left);
    auto* progressLayout = new QVBoxLayout(FProgressPanel);
    progressLayout->setContentsMargins(0, 4, 0, 4);
    progressLayout->setSpacing(0);
    FProgressLabel = new QLabel(FProgressPanel);
    FProgressBar = new QProgressBar(FProgressPanel);
    FProgressBar->setTextVisible(false);
    progressLayout->addWidget(FProgressLabel);
    progressLayout->addWidget(FProgressBar);
    FProgressPanel->hide();
    leftLayout->addWidget(FProgressPanel);
    FPreview = new TLibraryPreview(this);
    // The preview's constructor makes the window its parent, so it is moved into the panel here.
    // PreviewPanel and UpdateFormColors find the panel as the preview's parent.
    FPreview->setParent(left);
    leftLayout->addWidget(FPreview, 1);
    left->setMinimumWidth(120);

    FViews = new QStackedWidget(splitter);
    FModel = new QStandardItemModel(this);
    auto* details = new TLibraryView<QTreeView>(this, FViews);
    FDetails = details;
    FDetails->setObjectName(QStringLiteral("LibraryList"));
    FDetails->setModel(FModel);
    FDetails->setRootIsDecorated(false);
    FDetails->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FDetails->setSelectionMode(QAbstractItemView::SingleSelection);
    FDetails->setDragEnabled(true);
    FDetails->setIconSize(QSize(30, 30));
    FDetails->setMinimumHeight(60);
    FDetails->header()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: #7A7AA3; color: white; border: 0px; padding: 2px 4px; }"));
    auto* icons = new TLibraryView<QListView>(this, FViews);
    FIcons = icons;
    FIcons->setObjectName(QStringLiteral("LibraryIcons"));
    FIcons->setModel(FModel);
    // Both views share one selection, so a single selectionChanged connection serves both and the
    // selection stays when the view is switched. Qt takes a foreign selection model only if it
    // belongs to the same item model, hence setModel comes first.
    FIcons->setSelectionModel(FDetails->selectionModel());
    FIcons->setViewMode(QListView::IconMode);
    FIcons->setIconSize(QSize(80, 80));
    FIcons->setGridSize(QSize(110, 120));
    FIcons->setResizeMode(QListView::Adjust);
    FIcons->setMovement(QListView::Static);
    FIcons->setWordWrap(true);
    FIcons->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Must come after setMovement: a static movement turns dragging off in QListView, and
    // startDrag would then not be called.
    FIcons->setDragEnabled(true);
    FViews->addWidget(FDetails);
    FViews->addWidget(FIcons);
    if (style.PreviewBelow) {
        // The list on top; below it the preview in a scroll box that grows with the hint.
        FPreview->SetThumbnailLimit(100);
        // Added again without a stretch factor, so the preview keeps the height it asks for and
        // the stretch below it takes the rest.
        leftLayout->removeWidget(FPreview);
        leftLayout->addWidget(FPreview, 0, Qt::AlignTop);
        leftLayout->addStretch(1);
        auto* box = new QScrollArea(splitter);
        box->setObjectName(QStringLiteral("PreviewScrollBox"));
        box->setWidgetResizable(true);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setMinimumHeight(30);
        box->setWidget(left);
        // The box has no horizontal scroll bar, so the minimum of 120 set above would cut the
        // panel off when the box is narrower.
        left->setMinimumWidth(0);
        // Adding a widget that is already in the splitter moves it to the end. These calls thus
        // fix the order, list at 0 and preview at 1, which the sizes and the stretch factor count
        // on.
        splitter->addWidget(FViews);
        splitter->addWidget(box);
        splitter->setChildrenCollapsible(false);
        splitter->setSizes({400, 182});
        splitter->setStretchFactor(0, 1);
    } else {
        splitter->addWidget(left);
        splitter->addWidget(FViews);
        splitter->setSizes({228, 400});
        // Here the list has index 1 and takes the extra width.
        splitter->setStretchFactor(1, 1);
    }
    layout->addWidget(splitter, 1);
    // The left panel shares its height with the guest list: the library may get small.
    client->setMinimumSize(100, 60);
    setWidget(client);

    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(FDetails), static_cast<QAbstractItemView*>(FIcons)}) {
        view->setMouseTracking(true);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) { ShowContextMenu(view, pos); });
    }
    connect(FDetails->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { SelectionChanged(); });
    connect(FTabs, &QTabBar::currentChanged, this, [this] { UpdateListView(); });

    // Must run before the menus are configured, which pick from FActions, and after the views
    // exist, because it ends in UpdateActionStates, which asks for the selection.
    CreateActions();
    FContextMenu = new QMenu(this);
    FContextMenu->setObjectName(QStringLiteral("LIBRARY_CONTEXTMENU"));
    // Without a shell the tool bar and the context menu stay empty; ShowContextMenu then opens
    // nothing.
    if (IQVWindowShell* shell = WindowShell()) {
        shell->ConfigureToolbarFromDefinition(FToolBar, style.ToolbarID, &FActions);
        shell->ConfigurePopupMenuFromDefinition(FContextMenu, QStringLiteral("LIBRARY_CONTEXTMENU"), &FActions);
    }
    // The first tab added to an empty bar becomes current and would signal a list update before
    // the columns exist.
    FTabs->blockSignals(true);
    FillTabs();
    FTabs->blockSignals(false);
    UpdateFormColors();
    // Also fills the list for the first time, so the tabs must already be there to give the
    // current category.
    CreateColumns();
    // Comes last, so that the library finds a complete window whenever it calls back. The
    // destructor takes the registration back.
    if (TableLibrary) TableLibrary->AddViews(this);
}

TFormTableLibrary::~TFormTableLibrary() {
    if (TableLibrary) TableLibrary->RemoveViews(this);
}

// Removing and adding tabs changes the current one several times; with the signals blocked the
// list is rebuilt just once. Afterwards the first category is current.
void TFormTableLibrary::RefillTabs() {
    FTabs->blockSignals(true);
    FillTabs();
    FTabs->blockSignals(false);
    UpdateListView();
}

QWidget* TFormTableLibrary::PreviewPanel() const {
    return FPreview->parentWidget();
}

void TFormTableLibrary::CreateActions() {
    // Actions without a handler here are the style menu's own action and the view styles, which
    // are connected to a lambda below.
    auto add = [this](const char* name, void (TFormTableLibrary::*handler)()) {
        auto* action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        if (handler) connect(action, &QAction::triggered, this, handler);
        MarkActionCommand(action);
        FActions.append(action);
        return action;
    };
    QAction* style = add("LIBRARY_VIEWSTYLE", nullptr);
    auto* styleMenu = new QMenu(this);
    style->setMenu(styleMenu);
    if (FStyle.SmallIcons) {
        QAction* small = add("LIB_VIEW_SMALLICONS", nullptr);
        small->setCheckable(true);
        styleMenu->addAction(small);
        connect(small, &QAction::triggered, this, [this] { SetViewStyle(TLibraryViewStyle::SmallIcons); });
    }
    QAction* iconsAction = add("LIB_VIEW_ICONS", nullptr);
    QAction* detailsAction = add("LIB_VIEW_DETAILS", nullptr);
    for (QAction* a : {iconsAction, detailsAction}) {
        a->setCheckable(true);
        styleMenu->addAction(a);
    }
    detailsAction->setChecked(true);
    connect(iconsAction, &QAction::triggered, this, [this] { SetViewStyle(TLibraryViewStyle::Icons); });
    connect(detailsAction, &QAction::triggered, this, [this] { SetViewStyle(TLibraryViewStyle::Details); });
    add("RENAME_FAVORITE", &TFormTableLibrary::RenameFavorite);
    add("MODIFY_FAVORITE", &TFormTableLibrary::ModifyFavorite);
    add("DELETE_FAVORITE", &TFormTableLibrary::DeleteFavorite);
    add("EDIT_CUSTOMTABLE", &TFormTableLibrary::EditCustomTable);
    IQVWindowShell* shell = WindowShell();
    // Needs the complete list, so it follows the last add.
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : nullptr);
    UpdateActionStates();
}

QAction* TFormTableLibrary::FindAction(const QString& name) const {
    for (QAction* action : FActions)
        if (action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
    return nullptr;
}

// The categories come from the program settings in the order of their keys, without blank ones.
// The full and the favourites category are appended when missing, so values "A", "" and "all" give
// "A", "all" and the favourites. Without settings just these two remain.
QStringList TFormTableLibrary::CategoryList() const {
    QStringList categories;
    IQVWindowShell* shell = WindowShell();
    if (TCustomIniFile* ini = shell ? shell->ProgramIni() : nullptr)
        for (const QString& key : ini->ReadSection(QStringLiteral("Table Categories")))
            categories.append(ini->ReadString(QStringLiteral("Table Categories"), key, QString()).trimmed());
    categories.removeAll(QString());
    if (!categories.contains(kAll, Qt::CaseInsensitive)) categories.append(kAll);
    if (!categories.contains(FavoritesCategory, Qt::CaseInsensitive)) categories.append(QString(FavoritesCategory));
    return categories;
}

void TFormTableLibrary::FillTabs() {
    while (FTabs->count() > 0) FTabs->removeTab(0);
    const QStringList categories = CategoryList();
    for (const QString& c : categories) {
        const int i = FTabs->addTab(LocalizeString(QStringLiteral("CATEGORY_TEXT"), c, c));
        // The tab text is localized, so the plain category name is kept as data; the filter and a
        // later change of language read it from there.
        FTabs->setTabData(i, c);
    }
}

// User objects show the text the user gave them. Others are looked up by name in the localization,
// with their own name or description as the fallback. An unknown key gives an empty cell, not an
// error.
QString TFormTableLibrary::ColumnText(const QString& key, const TQV_Object& obj) {
    const QString k = key.toUpper();
    if (k == QLatin1String("NAME"))
        return obj.IsUserObject() ? obj.EName() : LocalizeString(QStringLiteral("OBJECT_NAMES"), obj.EName(), obj.EName());
    if (k == QLatin1String("DESCRIPTION"))
        return obj.IsUserObject() ? obj.EDescription()
                                  : LocalizeString(QStringLiteral("OBJECT_DESCS"), obj.EName(), obj.EDescription());
    if (k == QLatin1String("OBJECTTYPE")) return LibraryObjectTypeText(obj);
    // Objects that are no table, group or segment get an empty cell instead of a number.
    if (k == QLatin1String("SEATCOUNT"))
        return obj.IsTable() || dynamic_cast<const TQV_ObjectGroup*>(&obj) || obj.EObjType() == qvSegment
                   ? QString::number(obj.GetSeatCount())
                   : QString();
    return QString();
}

void TFormTableLibrary::CreateColumns() {
    Librarycolumnlist.clear();
    IQVWindowShell* shell = WindowShell();
    TCustomIniFile* ini = shell ? shell->ProgramIni() : nullptr;
    QList<int> widths;
    if (ini) {
        const QStringList keys = ini->ReadSection(QStringLiteral("Library Columns"));
        for (int i = 0; i < keys.size(); ++i) {
            // Only keys with the value 1 become columns; the others are left out of both lists,
            // which keeps the widths in step with the columns.
            if (ini->ReadString(QStringLiteral("Library Columns"), keys.at(i), QString()).trimmed() != QLatin1String("1")) continue;
            Librarycolumnlist.append(keys.at(i));
            widths.append(i == 0 ? 200 : 100);
        }
    }
    QStringList titles;
    for (const QString& key : std::as_const(Librarycolumnlist)) titles.append(LocalizeString(QStringLiteral("DATA_TEXT"), key, key));
    // The columns must exist before their widths are set, since the header ignores a width for a
    // column it does not have.
    FModel->setColumnCount(int(titles.size()));
    FModel->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < widths.size(); ++i) FDetails->setColumnWidth(i, widths.at(i));
    // Every row has one item per column key, so a new set of columns needs new rows.
    UpdateListView();
}

// Rebuilds all rows for the current tab, which drops the selection. Callers that want to keep it
// select the object again by its pointer.
void TFormTableLibrary::UpdateListView() {
    FModel->removeRows(0, FModel->rowCount());
    FCurrentCategory = FTabs->currentIndex() >= 0 ? FTabs->tabData(FTabs->currentIndex()).toString() : kAll;
    TTableLibrary* lib = TableLibrary;
    // Without columns a row would be empty and have no first item to hold the object, so the list
    // stays empty.
    if (!lib || Librarycolumnlist.isEmpty()) {
        SelectionChanged();
        return;
    }
    TNamedImageList* small = lib->GetThumbnails_Small(FCurrentCategory);
    TNamedImageList* large = lib->GetThumbnails_Large(FCurrentCategory);
    const bool all = FCurrentCategory.compare(kAll, Qt::CaseInsensitive) == 0;
    for (qint32 i = 0; i < lib->Count(); ++i) {
        TQV_Object* obj = lib->GetObject(i);
        if (!obj) continue;
        // Table segments are parts of a table design; a room takes whole objects only.
        if (FStyle.Kind == TDockKind::TableLibrary && obj->EObjType() == qvSegment) continue;
        // An object can belong to several categories: one with "A,B" is listed under both tabs.
        // Case does not matter.
        if (!all && !CommaTextToList(obj->ECategory()).contains(FCurrentCategory, Qt::CaseInsensitive)) continue;
        QList<QStandardItem*> row;
        for (const QString& key : std::as_const(Librarycolumnlist)) {
            auto* item = new QStandardItem(ColumnText(key, *obj));
            item->setEditable(false);
            row.append(item);
        }
        QStandardItem* first = row.first();
        // Kept on the first item only; ObjectAt goes to column 0 whichever cell it is asked about.
        first->setData(QVariant::fromValue(static_cast<void*>(obj)), kObjectRole);
        first->setToolTip(obj->EHint());
        QIcon icon;
        const QString name = lib->EntryName(i);
        // The icon gets the small and the large picture, when they exist, and Qt picks the one
        // that suits the icon size of the view.
        if (small && small->GetIndexByName(name) >= 0) icon.addPixmap(QPixmap::fromImage(small->Image(small->GetIndexByName(name))));
        if (large && large->GetIndexByName(name) >= 0) icon.addPixmap(QPixmap::fromImage(large->Image(large->GetIndexByName(name))));
        first->setIcon(icon);
        FModel->appendRow(row);
    }
    // Called directly because no selection signal comes when nothing was selected before the
    // rebuild.
    SelectionChanged();
}

QList<TQV_Object*> TFormTableLibrary::ListedObjects() const {
    QList<TQV_Object*> list;
    for (int r = 0; r < FModel->rowCount(); ++r) list.append(ObjectAt(FModel->index(r, 0)));
    return list;
}

TQV_Object* TFormTableLibrary::ObjectAt(const QModelIndex& index) const {
    if (!index.isValid()) return nullptr;
    return static_cast<TQV_Object*>(FModel->index(index.row(), 0).data(kObjectRole).value<void*>());
}

TQV_Object* TFormTableLibrary::SelectedObject() const {
    const QModelIndexList rows = FDetails->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : ObjectAt(rows.first());
}

// An object that is not listed under the current tab, or nullptr, clears the selection.
void TFormTableLibrary::SelectObject(TQV_Object* obj) {
    for (int r = 0; r < FModel->rowCount(); ++r)
        if (ObjectAt(FModel->index(r, 0)) == obj) {
            // The whole row has to be selected, because selectedRows, which SelectedObject relies
            // on, returns only rows with all their columns selected.
            FDetails->selectionModel()->select(FModel->index(r, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
    FDetails->selectionModel()->clearSelection();
}

void TFormTableLibrary::SelectionChanged() {
    FPreview->setEnabled(SelectedObject() != nullptr);
    FPreview->update();
    UpdateActionStates();
    PreviewChanged();
}

// A table of the user's own design opens in the table designer.
static bool IsCustomUserTable(const TQV_Object* obj) {
    // The cast gives nullptr for a null object as well, so the test ends before obj is used;
    // UpdateActionStates passes nullptr when nothing is selected.
    const auto* table = dynamic_cast<const TQV_Table*>(obj);
    return table && obj->IsUserObject() && table->ETableShape() == tsCUSTOM;
}

void TFormTableLibrary::EditCustomTable() {
    TQV_Object* obj = SelectedObject();
    if (IsCustomUserTable(obj)) EditTableInDesigner(obj);
}

void TFormTableLibrary::UpdateActionStates() {
    TQV_Object* selected = SelectedObject();
    const bool user = selected && selected->IsUserObject();
    for (const char* name : {"RENAME_FAVORITE", "MODIFY_FAVORITE", "DELETE_FAVORITE"})
        if (QAction* a = FindAction(QString::fromLatin1(name))) a->setEnabled(user);
    if (QAction* edit = FindAction(QStringLiteral("EDIT_CUSTOMTABLE"))) {
        // Unlike the favourite commands, which are only greyed out, this one disappears for other
        // objects.
        edit->setVisible(IsCustomUserTable(selected));
        edit->setEnabled(IsCustomUserTable(selected));
    }
    // A click toggles the check mark of the clicked action alone, so choosing the current style
    // again would uncheck it. Setting the marks from FViewStyle puts them right; this action
    // exists only in windows with small icons.
    if (QAction* small = FindAction(QStringLiteral("LIB_VIEW_SMALLICONS")))
        small->setChecked(FViewStyle == TLibraryViewStyle::SmallIcons);
    if (QAction* icons = FindAction(QStringLiteral("LIB_VIEW_ICONS"))) icons->setChecked(FViewStyle == TLibraryViewStyle::Icons);
    if (QAction* details = FindAction(QStringLiteral("LIB_VIEW_DETAILS")))
        details->setChecked(FViewStyle == TLibraryViewStyle::Details);
}

// True for large and small icons alike, since both styles use the same list view.
bool TFormTableLibrary::IconView() const {
    return FViews->currentWidget() == FIcons;
}

void TFormTableLibrary::SetIconView(bool icons) {
    SetViewStyle(icons ? TLibraryViewStyle::Icons : TLibraryViewStyle::Details);
}

void TFormTableLibrary::SetViewStyle(TLibraryViewStyle style) {
    FViewStyle = style;
    const bool small = style == TLibraryViewStyle::SmallIcons;
    // Both icon styles are the same widget with another icon size and grid.
    FIcons->setIconSize(small ? QSize(30, 30) : QSize(80, 80));
    FIcons->setGridSize(small ? QSize(90, 56) : QSize(110, 120));
    FViews->setCurrentWidget(style == TLibraryViewStyle::Details ? static_cast<QWidget*>(FDetails)
                                                                 : static_cast<QWidget*>(FIcons));
    UpdateActionStates();
}

QWidget* TFormTableLibrary::ActiveView() const {
    return FViews->currentWidget();
}

void TFormTableLibrary::ShowContextMenu(QWidget* view, const QPoint& pos) {
    auto* items = qobject_cast<QAbstractItemView*>(view);
    // A click beside the items gives an invalid index, thus no object and no menu.
    TQV_Object* obj = items ? ObjectAt(items->indexAt(pos)) : nullptr;
    // Only the user's own objects have commands.
    if (!obj || !obj->IsUserObject() || FContextMenu->isEmpty()) return;
    // The commands act on the selected object, so the clicked one must be selected before the menu
    // opens.
    SelectObject(obj);
    FContextMenu->popup(items->viewport()->mapToGlobal(pos));
}

void TFormTableLibrary::RenameFavorite() {
    TQV_Object* obj = SelectedObject();
    if (!obj || !obj->IsUserObject() || !TableLibrary) return;
    TableLibrary->RenameUserObject(obj);
    // The rebuild shows the new name but loses the selection, which the next call restores.
    UpdateListView();
    SelectObject(obj);
}

void TFormTableLibrary::ModifyFavorite() {
    TQV_Object* obj = SelectedObject();
    if (!obj || !obj->IsUserObject() || !TableLibrary) return;
    TableLibrary->ModifyUserObject(obj);
    UpdateListView();
    // If the change took the object out of the current category, it is no longer listed and
    // nothing is selected.
    SelectObject(obj);
}

void TFormTableLibrary::DeleteFavorite() {
    TQV_Object* obj = SelectedObject();
    if (!obj || !obj->IsUserObject() || !TableLibrary) return;
    // Cleared before the deletion, so that the preview and the actions no longer get the object
    // from SelectedObject.
    FDetails->selectionModel()->clearSelection();
    // The library stores the deletion; one it cannot store leaves the favourite in place.
    TableLibrary->DeleteUserObject(obj);
    // Both library windows list the library: each refills.
    TableLibrary->NotifyLibraryChanged();
    UpdateListView();
}

void TFormTableLibrary::StartTemplateDrag() {
    TQV_Object* obj = SelectedObject();
    if (!obj) return;
    // The object hangs by its centre: one 120 wide and 80 high has its hot spot at 60, 40.
    StartPlanDrag(this, TGroupDragObject::CreateWithHotSpot(obj, obj->EWidth() / 2, obj->EHeight() / 2, FStyle.DragSource),
                  Qt::CopyAction);
}

void TFormTableLibrary::UpdateFormUIL() {
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : nullptr);
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, FCaptionID));
    for (int i = 0; i < FTabs->count(); ++i) {
        const QString c = FTabs->tabData(i).toString();
        // Changes the texts in place instead of refilling, so the current tab stays.
        FTabs->setTabText(i, LocalizeString(QStringLiteral("CATEGORY_TEXT"), c, c));
    }
    HideProgressBar();
    // Fetches the column titles and cell texts in the new language; the selection is lost with the
    // old rows.
    CreateColumns();
    update();
}

void TFormTableLibrary::UpdateFormColors() {
    const QColor color = SchemeColor();
    for (QWidget* w : {static_cast<QWidget*>(this), FPreview->parentWidget(), static_cast<QWidget*>(FToolBar)}) {
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, color);
        w->setPalette(pal);
    }
    // The preview fills its background itself with the scheme colour, so it needs a repaint.
    FPreview->update();
}

void TFormTableLibrary::ShowProgressBar(qint32 count, const QString& category) {
    // Each counted object stands for two steps: a count of 12 gives a range up to 24. A count of 0
    // or less gives an empty range, which Qt shows as a busy bar.
    FProgressBar->setRange(0, 2 * std::max(0, count));
    FProgressBar->setValue(0);
    FProgressForCategory = category;
    FProgressLabel->setText(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("LIBRARY_PROGRESS_CAPTION"),
                                           QStringLiteral("Please wait...")));
    FProgressShown = true;
    FProgressPanel->show();
    FPreview->update();
}

void TFormTableLibrary::StepProgressBar() {
    // With a count above 0, Qt ignores steps beyond the end of the range.
    FProgressBar->setValue(FProgressBar->value() + 1);
}

void TFormTableLibrary::HideProgressBar() {
    FProgressShown = false;
    FProgressForCategory.clear();
    FProgressPanel->hide();
    FPreview->update();
}

void TFormTableLibrary::LibraryChanged() {
    UpdateListView();
}

void TFormTableLibrary::ObjectDeleted(TQV_Object* obj) {
    // Only drops the selection; the row itself goes with the next rebuild of the list.
    if (SelectedObject() == obj) FDetails->selectionModel()->clearSelection();
}

void TFormTableLibrary::closeEvent(QCloseEvent* event) {
    // Floating or elsewhere, closing puts the window back into the left panel.
    IQVWindowShell* shell = WindowShell();
    if (isFloating() && shell) {
        // The ignored event keeps the window open while it moves to the dock. Without a shell, a
        // floating window closes normally.
        event->ignore();
        shell->LeftDockSiteDockDrop(this);
        return;
    }
    TDockableForm::closeEvent(event);
}

} // namespace qv
