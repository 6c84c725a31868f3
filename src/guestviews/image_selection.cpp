/*
 * Shows the pictures of the current role configuration in an icon list and a details tree, and
 * lets the user drag, rename, delete, edit, build and import them. Both views are filled in one
 * pass and their items carry plain pointers to the pictures, so a change to the picture list has
 * to be followed by a rebuild. The editing methods change the list, rebuild the views, and call
 * ImagesChanged to mark the event modified and, where needed, renew the pictures of roles, groups
 * and guests. Change messages from the shell are gathered into one delayed rebuild. A single
 * reusable tool window hosts the frame.
 */
#include "guestviews/image_selection.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/menus.h"
#include "controls/picture_dialog.h"
#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/face_factory.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/image_helpers.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "foundation/prompts.h"
#include "guestviews/face_form.h"
#include "plan/role_drag_objects.h"
#include "shell/window_shell.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace qv {

namespace {

constexpr int kImageCellWidth = 90;
// Added to the icon height to get the height of a grid row in ArrangeIcons.
constexpr int kImageRowExtra = 30;
const QString kImageImportDir = QStringLiteral("IMG_IMPORTDIR");

// Null while there is no role configuration. It is asked for anew on each use, and callers have to
// test the result.
TQV_RoleImageList* Images() {
    TRoleConfig* config = CurrentRoleConfig();
    return config ? config->RoleImageList() : nullptr;
}

// The item does not own the picture. Data that was never set yields null.
TQV_RoleImage* ImageOf(const QVariant& data) {
    return static_cast<TQV_RoleImage*>(data.value<void*>());
}

void DragImage(QObject* source, TQV_RoleImage* image) {
    if (!image) return;
    StartPlanDrag(source, std::make_unique<TRoleImageDragObject>(image), Qt::CopyAction);
}

// The first free name for the file in folder: its own, else "name(n).ext" for n = 1, 2, ...
QString FreeImportTarget(const QString& folder, const QString& filename) {
    const QFileInfo info(filename);
    // Only the last suffix is split off: "a.b.jpg" gives base "a.b" and suffix ".jpg", so a taken
    // name becomes "a.b(1).jpg".
    const QString base = info.completeBaseName();
    // A file without a suffix gets no trailing dot, so "photo" becomes "photo(1)".
    const QString ext = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    QString target = JoinPath(folder, info.fileName());
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = JoinPath(folder, base + QStringLiteral("(%1)").arg(n) + ext);
    return target;
}

// The pointer clears itself when the form is destroyed, for instance together with its parent, and
// Instance then builds a new one.
QPointer<TFormImageSelection> TheImageSelection;

} // namespace

// ---- Drags -------------------------------------------------------------------------------------

void TImageSelListView::startDrag(Qt::DropActions) {
    // The current item can be unselected, for example after the selection was cleared, and then
    // nothing is dragged.
    if (QListWidgetItem* item = currentItem(); item && item->isSelected())
        DragImage(this, ImageOf(item->data(Qt::UserRole)));
}

void TImageSelDetailsView::startDrag(Qt::DropActions) {
    if (QTreeWidgetItem* item = currentItem(); item && item->isSelected())
        DragImage(this, ImageOf(item->data(0, Qt::UserRole)));
}

// ---- TFrameImageSelection ----------------------------------------------------------------------

TFrameImageSelection::TFrameImageSelection(QWidget* parent) : QWidget(parent) {
    // The order below matters: the views must exist before CreateActions, which asks them for the
    // selection, and the actions must exist before the toolbars and the context menu are made from
    // them.
    setObjectName(QStringLiteral("FrameImageSelection"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* bars = new QHBoxLayout;
    FToolBar1 = new QToolBar(this);
    FToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    FToolBar2 = new QToolBar(this);
    FToolBar2->setObjectName(QStringLiteral("Toolbar2"));
    for (QToolBar* bar : {FToolBar1, FToolBar2}) {
        bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        bar->setIconSize(QSize(16, 16));
    }
    bars->addWidget(FToolBar1, 1);
    bars->addWidget(FToolBar2);
    layout->addLayout(bars);

    FStack = new QStackedWidget(this);
    FList = new TImageSelListView(FStack);
    FList->setObjectName(QStringLiteral("ImageSelListView"));
    FList->setViewMode(QListView::IconMode);
    FList->setMovement(QListView::Free);
    FList->setWordWrap(false);
    FList->setTextElideMode(Qt::ElideRight);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setDragEnabled(true);
    FList->setDragDropMode(QAbstractItemView::DragOnly);
    // Double click is left out of the edit triggers because it opens the face editor instead.
    FList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FDetails = new TImageSelDetailsView(FStack);
    FDetails->setObjectName(QStringLiteral("ImageSelDetailsView"));
    FDetails->setRootIsDecorated(false);
    FDetails->setColumnCount(2);
    FDetails->header()->resizeSection(0, 100);
    FDetails->setDragEnabled(true);
    FDetails->setDragDropMode(QAbstractItemView::DragOnly);
    FDetails->setSelectionMode(QAbstractItemView::SingleSelection);
    FDetails->setIconSize(QSize(SmallRoleImageSize, SmallRoleImageSize));
    FStack->addWidget(FList);
    FStack->addWidget(FDetails);
    layout->addWidget(FStack, 1);
    FPopup = new QMenu(this);

    connect(FList, &QListWidget::itemChanged, this, &TFrameImageSelection::ItemRenamed);
    connect(FList, &QListWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(FDetails, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(FList, &QListWidget::itemDoubleClicked, this, [this] { EditImageExecute(); });

    CreateActions();
    if (IQVWindowShell* shell = WindowShell()) {
        shell->AddListener(TQVListenerList::RoleImageList, this);
        shell->ConfigureToolbarFromDefinition(FToolBar1, QStringLiteral("IMAGESEL_TOOLBAR"), &FActions);
        shell->ConfigureToolbarFromDefinition(FToolBar2, QStringLiteral("IMAGESEL_VIEW_TOOLBAR"), &FActions);
        shell->ConfigurePopupMenuFromDefinition(FPopup, QStringLiteral("IMAGESEL_CONTEXTMENU"), &FActions);
    }
    // Comes last because it checks one of the style actions. The frame is not visible yet, so this
    // sets up the views without filling them.
    SetViewStyle(vsIcons);
}

TFrameImageSelection::~TFrameImageSelection() {
    // The lists clear themselves after this frame is gone: they must not call back.
    FList->disconnect(this);
    FDetails->disconnect(this);
    // Pairs with AddListener in the constructor, so that the shell does not keep a destroyed frame
    // as listener.
    if (IQVWindowShell* shell = WindowShell()) shell->RemoveListener(TQVListenerList::RoleImageList, this);
}

void TFrameImageSelection::CreateActions() {
    // The name is both the object name by which FindAction finds the action and its text until
    // LocalizeActionList runs. The frame is the parent and so deletes the action.
    auto add = [this](const char* name, std::function<void()> handler) {
        auto* action = new QAction(QString::fromLatin1(name), this);
        action->setObjectName(QString::fromLatin1(name));
        if (handler) connect(action, &QAction::triggered, this, std::move(handler));
        MarkActionCommand(action);
        FActions.append(action);
        return action;
    };
    QAction* style = add("IMAGESEL_VIEWSTYLE", nullptr);
    auto* styleMenu = new QMenu(this);
    style->setMenu(styleMenu);
    // The group is exclusive, so checking one style unchecks the one before. SetViewStyle relies
    // on this and only ever checks.
    auto* group = new QActionGroup(this);
    // This order is the order in the menu. The button steps through the styles by their enum
    // values instead, so the two sequences differ.
    const struct {
        const char* name;
        TViewStyle style;
    } styles[] = {{"IMAGESEL_VIEW_ICONS", vsIcons},
                  {"IMAGESEL_VIEW_DETAILS", vsDetails},
                  {"IMAGESEL_VIEW_LIST", vsList},
                  {"IMAGESEL_VIEW_LARGEICONS", vsLargeIcons}};
    for (const auto& s : styles) {
        // Copied by value into the handler, which runs long after this table is gone.
        const TViewStyle viewstyle = s.style;
        QAction* a = add(s.name, [this, viewstyle] { SetViewStyle(viewstyle); });
        a->setCheckable(true);
        group->addAction(a);
        styleMenu->addAction(a);
    }
    // The remainder wraps the step around: the value 3 goes to (3 + 1) % 4 = 0. The 4 must match
    // the number of view styles.
    connect(style, &QAction::triggered, this, [this] {
        // The button itself steps to the next view style.
        SetViewStyle(TViewStyle((int(FViewStyle) + 1) % 4));
    });
    // The tool button opens its menu of the ways to add a picture.
    QAction* addImage = add("ADD_IMAGE", [this] {
        // Looked up at each click because the toolbar is filled only after CreateActions has
        // returned. Without such a button the click does nothing.
        if (auto* button = FToolBar1->findChild<QToolButton*>(QStringLiteral("ADD_IMAGE_BUTTON"))) button->showMenu();
    });
    auto* addMenu = new QMenu(this);
    addImage->setMenu(addMenu);
    addMenu->addAction(add("BUILD_IMAGE", [this] { BuildImageExecute(); }));
    addMenu->addAction(add("IMPORT_IMAGE", [this] { ImportImageExecute(); }));
    add("EDIT_IMAGE", [this] { EditImageExecute(); });
    add("DELETE_IMAGE", [this] { DeleteImageExecute(); });
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : nullptr);
    // Nothing is selected yet, so this starts with deleting and editing disabled.
    UpdateActions();
}

QAction* TFrameImageSelection::FindAction(const QString& name) const {
    return FindActionByName(&FActions, name);
}

void TFrameImageSelection::UpdateFormUIL() {
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : nullptr);
    FDetails->setHeaderLabels({LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("IMAGESEL_NAME"),
                                              QStringLiteral("Name")),
                               LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("IMAGESEL_KIND"),
                                              QStringLiteral("Kind"))});
    // The rows contain localized kind names, so a change of language needs a rebuild and not just
    // new headers.
    UpdateImageList();
}

bool TFrameImageSelection::event(QEvent* e) {
    if (e->type() == TQVListMessageEvent::EventType()) {
        // Many changes in a row (an import of many files) rebuild the list once.
        if (static_cast<TQVListMessageEvent*>(e)->Message() == WM_ROLEIMAGELISTCHANGE && !FRebuildPending) {
            // Set until the rebuild really happens, so further messages in the meantime start no
            // second timer.
            FRebuildPending = true;
            QTimer::singleShot(0, this, [this] { RebuildPending(); });
        }
        // Every list message ends here, including those that cause no rebuild.
        return true;
    }
    return QWidget::event(e);
}

void TFrameImageSelection::RebuildPending() {
    // A name being typed is not swept away: the list is rebuilt once the editor closed.
    if (FList->IsEditing()) {
        // FRebuildPending stays true while waiting, so this remains the only timer. With the frame
        // as context, the call is dropped if the frame is destroyed first.
        QTimer::singleShot(100, this, [this] { RebuildPending(); });
        return;
    }
    // Cleared before the rebuild, so a change reported from then on schedules a new one.
    FRebuildPending = false;
    UpdateImageList();
}

void TFrameImageSelection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeIcons();
}

void TFrameImageSelection::contextMenuEvent(QContextMenuEvent* event) {
    // Brings the enabled states up to date with the selection before the menu can show them.
    UpdateActions();
    if (!FPopup->isEmpty()) FPopup->popup(event->globalPos());
}

namespace {

QString KindText(const TQV_RoleImage& image) {
    // The entries stand in the order of the values ImageType returns, and both tables must be
    // extended together.
    static const char* const kinds[] = {"IMAGE_KIND_SYSTEM", "IMAGE_KIND_FILE", "IMAGE_KIND_FACE",
                                        "IMAGE_KIND_USER", "IMAGE_KIND_COLOR"};
    static const char* const defaults[] = {"System", "Picture file", "Face", "User", "Colour"};
    // Keeps the index inside the tables: a value of 7 is shown as kind 4 and a value of -1 as kind
    // 0.
    const int k = qBound(0, int(image.ImageType()), 4);
    return LocalizeString(QStringLiteral("UI_LABELS"), QString::fromLatin1(kinds[k]), QString::fromLatin1(defaults[k]));
}

} // namespace

// Rebuilds both views from scratch, whichever one is showing, and then restores the selection.
void TFrameImageSelection::UpdateImageList() {
    // A hidden list is built when it shows.
    if (!isVisible()) return;
    // Must be read before the views are cleared, since the selection is lost with the items.
    TQV_RoleImage* selected = SelectedImage();
    // Keeps ItemRenamed from taking changes made by this code for names typed by the user.
    FFilling = true;
    FList->setUpdatesEnabled(false);
    FList->clear();
    FDetails->clear();
    if (TQV_RoleImageList* images = Images()) {
        // The icon set follows the view style. List and details both use the small icons.
        const TNamedImageList& icons = FViewStyle == vsLargeIcons ? images->LargeRoleImages()
                                       : FViewStyle == vsIcons    ? images->RoleImages()
                                                                  : images->SmallRoleImages();
        const TNamedImageList& small = images->SmallRoleImages();
        QList<QTreeWidgetItem*> rows;
        // Each picture that is not skipped adds one entry to the list and one to the tree, so the
        // same index means the same picture in both. SelectImage depends on this.
        for (int i = 0; i < images->GetCount(); ++i) {
            TQV_RoleImage* image = images->GetImage(i);
            // Pictures without an image index and those marked as not selectable are left out, so
            // an item's position can differ from the picture's index in the list.
            if (image->ImageIndex() < 0 || image->GetNoSelection()) continue;
            const QVariant data = QVariant::fromValue(static_cast<void*>(image));
            const QString tip = QString::number(image->ImageId());
            auto* item = new QListWidgetItem(icons.Icon(image->ImageIndex()), image->GetDisplayName());
            item->setData(Qt::UserRole, data);
            item->setToolTip(tip);
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
            // The same permission is tested again in RenameImage and also decides whether the
            // picture can be deleted.
            if (image->CanRename()) flags |= Qt::ItemIsEditable;
            item->setFlags(flags);
            FList->addItem(item);
            auto* row = new QTreeWidgetItem({image->GetDisplayName(), KindText(*image)});
            row->setIcon(0, small.Icon(image->ImageIndex()));
            row->setData(0, Qt::UserRole, data);
            row->setToolTip(0, tip);
            rows.append(row);
        }
        // Adding the rows in one call spares the tree an update for each of them.
        FDetails->addTopLevelItems(rows);
    }
    FList->setUpdatesEnabled(true);
    FFilling = false;
    ArrangeIcons();
    SelectImage(selected);
    // Called explicitly because no selection signal need arrive when nothing ends up selected.
    UpdateActions();
}

// Lays the items out row by row in fixed cells. With a width of 380 there are 380 / 90 = 4
// columns, and item 6 lands in column 2 of row 1, at x = 180. Nothing happens outside icon mode,
// where the list does its own layout.
void TFrameImageSelection::ArrangeIcons() {
    if (FList->viewMode() != QListView::IconMode) return;
    const int count = FList->count();
    // At least one column, since a list narrower than one cell would otherwise cause a division by
    // zero below.
    const int columns = qMax(1, FList->width() / kImageCellWidth);
    // Rounded down, which is why the loop runs up to and including rows. With 10 items in 4
    // columns rows is 2, and rows 0 to 2 give 12 cells, the last two of which the index test
    // skips.
    const int rows = count / columns;
    const int rowheight = FList->iconSize().height() + kImageRowExtra;
    FList->setGridSize(QSize(kImageCellWidth, rowheight));
    for (int c = 0; c < columns; ++c)
        for (int r = 0; r <= rows; ++r) {
            const int index = c + columns * r;
            if (index < count) FList->PlaceItem(index, QPoint(kImageCellWidth * c, rowheight * r));
        }
}

void TFrameImageSelection::SetViewStyle(TViewStyle style) {
    FViewStyle = style;
    // Indexed by the style's value, so the order must follow the enum and not the menu.
    const char* names[] = {"IMAGESEL_VIEW_ICONS", "IMAGESEL_VIEW_LARGEICONS", "IMAGESEL_VIEW_LIST",
                           "IMAGESEL_VIEW_DETAILS"};
    // setChecked does not emit triggered, so the action's handler does not call back into this
    // method.
    if (QAction* a = FindAction(QString::fromLatin1(names[style]))) a->setChecked(true);
    FStack->setCurrentWidget(style == vsDetails ? static_cast<QWidget*>(FDetails) : FList);
    switch (style) {
    case vsIcons:
    case vsLargeIcons: {
        const int size = style == vsIcons ? RoleImageSize : LargeRoleImageSize;
        FList->setViewMode(QListView::IconMode);
        FList->setMovement(QListView::Free);
        FList->setIconSize(QSize(size, size));
        break;
    }
    // Details shares this branch although FList is hidden then. Leaving icon mode makes
    // ArrangeIcons return at once.
    case vsList:
    case vsDetails:
        FList->setViewMode(QListView::ListMode);
        FList->setFlow(QListView::TopToBottom);
        FList->setWrapping(true);
        FList->setMovement(QListView::Static);
        // An empty size removes the grid that ArrangeIcons set for the icon views, whose cells
        // would be far too tall for small icons.
        FList->setGridSize(QSize());
        FList->setIconSize(QSize(SmallRoleImageSize, SmallRoleImageSize));
        break;
    }
    // The styles use icons of different sizes, so the items have to be made again.
    UpdateImageList();
}

// Asks only the view that the current style shows. Both views allow a single selection, so the
// first selected item is the only one.
TQV_RoleImage* TFrameImageSelection::SelectedImage() const {
    if (FViewStyle == vsDetails) {
        const QList<QTreeWidgetItem*> rows = FDetails->selectedItems();
        return rows.isEmpty() ? nullptr : ImageOf(rows.first()->data(0, Qt::UserRole));
    }
    const QList<QListWidgetItem*> items = FList->selectedItems();
    return items.isEmpty() ? nullptr : ImageOf(items.first()->data(Qt::UserRole));
}

// Compares addresses and does not read the picture passed in. A picture that is no longer listed,
// or null, leaves both views without a selection.
void TFrameImageSelection::SelectImage(const TQV_RoleImage* image) {
    FList->clearSelection();
    FDetails->clearSelection();
    if (!image) return;
    for (int i = 0; i < FList->count(); ++i)
        if (ImageOf(FList->item(i)->data(Qt::UserRole)) == image) {
            FList->setCurrentItem(FList->item(i));
            // The same index is valid in the tree because UpdateImageList fills both views in
            // step.
            FDetails->setCurrentItem(FDetails->topLevelItem(i));
            return;
        }
}

void TFrameImageSelection::UpdateActions() {
    const TQV_RoleImage* image = SelectedImage();
    // The right to rename also stands for the right to delete, as in DeleteImageExecute.
    if (QAction* a = FindAction(QStringLiteral("DELETE_IMAGE"))) a->setEnabled(image && image->CanRename());
    if (QAction* a = FindAction(QStringLiteral("EDIT_IMAGE"))) a->setEnabled(image && image->CanEdit());
}

// Called after each change to the pictures. With resolveGuests, groups, guests and roles renew
// their pictures, which is needed when a picture in use was edited or removed. Building, importing
// and renaming pass false and only mark the event modified.
void TFrameImageSelection::ImagesChanged(bool resolveGuests) {
    IQVWindowShell* shell = WindowShell();
    TQV_Event* event = shell ? shell->EventData() : nullptr;
    // Falls back to the data services when the shell has no event. Without an event from either,
    // nothing is marked modified.
    if (!event) {
        if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    }
    if (event) {
        if (resolveGuests) {
            if (event->GroupList()) event->GroupList()->UpdateGroupImages();
            if (event->GuestList()) event->GuestList()->UpdateGuestImages();
        }
        event->SetModified(true);
    }
    // The roles belong to the configuration and not to the event, so they are updated even when
    // there is no event.
    if (TRoleConfig* config = CurrentRoleConfig(); config && resolveGuests) config->RoleList()->UpdateRoleImages();
}

// Returns true only if the name really changed. Surrounding blanks are dropped first, so " Bride "
// counts as "Bride", and an empty or unchanged name is refused without a message.
bool TFrameImageSelection::RenameImage(TQV_RoleImage* image, const QString& newname) {
    TQV_RoleImageList* images = Images();
    if (!images || !image || !image->CanRename()) return false;
    const QString typed = newname.trimmed();
    if (typed.isEmpty() || typed == image->ImageName()) return false;
    QString name = typed;
    if (!images->SetNewName(image, name)) {
        // The message quotes what the user typed, not the variable given to SetNewName.
        ShowInformationFmt(QStringLiteral("NAME_ALREADY_EXISTS"), {typed});
        return false;
    }
    ImagesChanged(false);
    return true;
}

void TFrameImageSelection::ItemRenamed(QListWidgetItem* item) {
    if (FFilling || !item) return;
    TQV_RoleImage* image = ImageOf(item->data(Qt::UserRole));
    if (!image) return;
    const QString typed = item->text();
    // itemChanged also reports changes other than the text, and these end here.
    if (typed == image->GetDisplayName()) return;
    RenameImage(image, typed);
    // The item shows the name the picture has now (the old one after a clash).
    FFilling = true;
    // Also puts the old name back after an empty entry. Setting the text emits itemChanged again,
    // which FFilling makes ItemRenamed ignore.
    item->setText(image->GetDisplayName());
    FFilling = false;
}

bool TFrameImageSelection::DeleteImageExecute() {
    TQV_RoleImage* image = SelectedImage();
    TQV_RoleImageList* images = Images();
    if (!image || !images || !image->CanRename()) return false;
    if (AskYesNo(QStringLiteral("CONFIRM_IMAGE_DELETE"), {image->GetDisplayName()}, 1) != mrYes) return false;
    {
        // On a server event the picture goes only as far as it goes there: one the colleague
        // changed meanwhile, or a role, group or guest wearing it that he changed, keeps the
        // picture and its wearers as they are, here and there (said once).
        const TRoleConfig* config = images->Config();
        // The client is null while the configuration holds back its server changes, and then no
        // wearer is marked modified below.
        IQVRESTClient* client = config != nullptr && config->ServerChangesHeld() ? nullptr : ServerEventClient();
        // Collected before the removal, while the wearers can still be found by their picture. The
        // list is needed again at the end of the block.
        const IQVRESTClient::TCommand parts = images->DeletionCommand(image);
        // Lives until the closing brace, so the removal, the rebuild and the marking of the
        // wearers all take place during its lifetime.
        const TRESTCommand command(client, parts);
        if (command.Refused()) return false;
        images->Remove(image);
        // Follows the removal directly because the old items still hold the address of the removed
        // picture.
        UpdateImageList();
        // Passes true so that those who wore the picture stop showing it.
        ImagesChanged(true);
        // Those who wore it go to the server without it.
        if (client != nullptr)
            for (IQV_RESTObject* wearer : parts.held) client->MarkModified(wearer);
    }
    ArrangeIcons();
    return true;
}

bool TFrameImageSelection::EditImageExecute() {
    TQV_RoleImage* image = SelectedImage();
    if (!image || !image->CanEdit()) return false;
    TGenericDataSet set;
    FaceFactory().FillConstructData(image->FileName(), set);
    // Set after FillConstructData, so the picture's present name is the one the editor receives.
    set.SetField(QStringLiteral("FACE_NAME"), image->ImageName());
    TQV_RoleImage* changed = EditFaceImage(&set, image);
    // Null means the editor delivered no picture, and views and event stay untouched.
    if (!changed) return false;
    UpdateImageList();
    SelectImage(changed);
    // The edited picture may already be worn, so its wearers have to take up the new look.
    ImagesChanged(true);
    return true;
}

bool TFrameImageSelection::BuildImageExecute() {
    TGenericDataSet set;
    set.SetField(QStringLiteral("FACETYPE_SEL"), QStringLiteral("FACE_M"));
    // Null in place of a picture asks for a new one. Nobody can wear it yet, hence the false
    // passed to ImagesChanged below.
    TQV_RoleImage* built = EditFaceImage(&set, nullptr);
    if (!built) return false;
    UpdateImageList();
    SelectImage(built);
    ImagesChanged(false);
    return true;
}

bool TFrameImageSelection::ImportImageExecute() {
    IQVWindowShell* shell = WindowShell();
    TGenericDataSet* system = shell ? shell->SystemData() : nullptr;
    QStringList files;
    const QString folder = system ? system->GetField(kImageImportDir) : QString();
    if (!SelectImagePathMulti(folder, files, window()) || files.isEmpty()) return false;
    // Remembers the folder of the first chosen file for the next import. A cancelled dialog has
    // already returned and leaves the stored folder as it was.
    if (system) system->SetField(kImageImportDir, QFileInfo(files.constFirst()).absolutePath());
    return ImportImageFiles(files);
}

// Copies each file into the user's pictures folder and adds the copy to the list. A file that
// fails does not stop the rest, and the result is true if at least one picture was added.
bool TFrameImageSelection::ImportImageFiles(const QStringList& files) {
    TQV_RoleImageList* images = Images();
    if (!images || files.isEmpty()) return false;
    // Override cursors are stacked, so the restore after the loop must always be reached. The loop
    // therefore uses continue and must not return.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The file name "x" is only there to form a path, and absolutePath drops it again to leave the
    // folder.
    const QString folder = QFileInfo(GetUserImagePath(QStringLiteral("x"))).absolutePath();
    TQV_RoleImage* last = nullptr;
    // Pictures that could not be stored in the pictures folder (a full disk), with the reason.
    QStringList notStored;
    // Overwritten by each failure, so the message lists all failed files but gives only the last
    // reason.
    QString reason;
    for (const QString& file : files) {
        const QFileInfo source(file);
        // Only regular files of a size a picture can have: a pipe or device would never end.
        if (!source.isFile() || source.size() > MaxImageFileSize) continue;
        const QString target = FreeImportTarget(folder, file);
        bool copied = false;
        if (QFileInfo(target).absoluteFilePath().compare(source.absoluteFilePath(), Qt::CaseInsensitive) != 0) {
            QFile original(file);
            if (!original.copy(target)) {
                // Removes whatever a broken-off copy may have left, which would otherwise occupy
                // the name.
                QFile::remove(target);
                notStored.append(QDir::toNativeSeparators(file));
                reason = original.errorString();
                continue;
            }
            copied = true;
        }
        const QImage picture = LoadImageAsBitmap(target);
        if (picture.isNull()) {
            // A file that cannot be read as a picture must not leave its copy in the folder. It is
            // skipped without being listed in notStored, which is kept for failed copies.
            if (copied) QFile::remove(target);
            continue;
        }
        // The picture gets its name from the source and not from the copy: a second "cat.jpg" is
        // stored as "cat(1).jpg" but passed on as "cat".
        last = images->AddImage(QUuid(), ritFile, picture.convertToFormat(QImage::Format_ARGB32), target,
                                source.completeBaseName());
    }
    QApplication::restoreOverrideCursor();
    // Done once after the loop, and before SelectImage, which can only find pictures that already
    // have items.
    UpdateImageList();
    if (last) SelectImage(last);
    ImagesChanged(false);
    if (!notStored.isEmpty())
        ShowErrorFmt(QStringLiteral("IMAGE_IMPORT_NOT_STORED"),
                     {QDir::toNativeSeparators(folder), notStored.join(u'\n'), reason});
    return last != nullptr;
}

// ---- TFormImageSelection -----------------------------------------------------------------------

// A tool window of the main window: it stays on top of the main window, its parent, but not
// of the program's questions, which must never open hidden under it.
TFormImageSelection::TFormImageSelection(QWidget* parent)
    : QDialog(parent, Qt::Tool) {
    setObjectName(QStringLiteral("FormImageSelection"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    FFrame = new TFrameImageSelection(this);
    layout->addWidget(FFrame);
    for (const char* name : {"BUILD_IMAGE", "CANCEL_BUTTON", "OK_BUTTON", "IMPORT_IMAGE"}) {
        auto* action = new QAction(this);
        action->setObjectName(QString::fromLatin1(name));
        MarkActionCommand(action);
        ImageSelActions.append(action);
        addAction(action);
    }
    // The result of FindAction is used without a null test, so the names connected here must stay
    // in the list above.
    connect(FindAction(QStringLiteral("BUILD_IMAGE")), &QAction::triggered, FFrame,
            [this] { FFrame->BuildImageExecute(); });
    connect(FindAction(QStringLiteral("IMPORT_IMAGE")), &QAction::triggered, FFrame,
            [this] { FFrame->ImportImageExecute(); });
    // Only hides the form, so the next showing uses the same window again.
    connect(FindAction(QStringLiteral("CANCEL_BUTTON")), &QAction::triggered, this, &QWidget::hide);
    resize(527, 341);
    // Needs the frame and the actions in place. The actions have no text until this call.
    UpdateFormUIL();
}

// With create false the result can be null, which lets a caller reach an open window without
// making one.
TFormImageSelection* TFormImageSelection::Instance(bool create) {
    if (!TheImageSelection && create) {
        IQVWindowShell* shell = WindowShell();
        TheImageSelection = new TFormImageSelection(shell ? shell->DialogParent() : nullptr);
    }
    return TheImageSelection;
}

QAction* TFormImageSelection::FindAction(const QString& name) const {
    return FindActionByName(&ImageSelActions, name);
}

void TFormImageSelection::UpdateFormUIL() {
    setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), FCaptionID, QStringLiteral("Role pictures")));
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(ImageSelActions, shell ? &shell->ActionImages() : nullptr);
    // A hidden frame renews its texts but not its items, which follow when the window is shown.
    FFrame->UpdateFormUIL();
}

void TFormImageSelection::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // While hidden, UpdateImageList returns without doing anything, so changes made in that time
    // are caught up here.
    FFrame->UpdateImageList();
}

void ShowImageSelection() {
    // A window that is already open is reused, and raising and activating bring it to the front if
    // it was covered.
    TFormImageSelection* form = TFormImageSelection::Instance();
    form->show();
    form->raise();
    form->activateWindow();
}

} // namespace qv
