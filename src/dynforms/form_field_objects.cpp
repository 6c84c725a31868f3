/*
 * Provides the fields through which a dynamic form lets the user pick guests, guest groups, roles
 * and role images, from a combo or in a list. The two widgets at the top pass keys, drops and, for
 * the combo, list messages to callbacks that each field sets in Instantiate. Text comes in through
 * SetData, which matches it against the current event or role configuration. A list message marks
 * a combo's entries stale, and RefreshList rebuilds them at the latest before the popup opens or a
 * key is handled. Entries carry bare object pointers, so they are matched by identity and must be
 * rebuilt when the objects change.
 */
#include "dynforms/form_field_objects.h"

#include "controls/image_controls.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_pickers.h"
#include "eventdata/event.h"
#include "eventdata/form_program.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/gp_image_list.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "plan/drag_objects.h"
#include "plan/guest.h"
#include "plan/guest_captions.h"
#include "plan/guest_drag_object.h"
#include "plan/guest_group.h"
#include "plan/role_drag_objects.h"
#include "server/guid_text.h"
#include "shell/window_shell.h"
#include "views/drop_server_check.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCollator>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace qv {

namespace {

const QString kUiLabels = QStringLiteral("UI_LABELS");
// The group combo hands this text out when no group is chosen, and its SetData takes it back as
// "nothing chosen", just like empty text.
const QString kNoGroupText = QStringLiteral("{00000000-0000-0000-0000-000000000000}");

// Asked for anew at each use instead of being kept, so the fields follow whatever event the shell
// currently holds. The result is null without a shell or an event, and callers have to test for
// it.
TQV_Event* PickerEvent() {
    IQVWindowShell* shell = WindowShell();
    return shell ? shell->EventData() : nullptr;
}

// Stores the object as a plain void pointer. Whoever reads it back must cast to the same class
// that was put in, since the variant no longer knows the type.
QVariant ObjectData(const void* object) {
    return QVariant::fromValue(const_cast<void*>(object));
}

QString FieldAttr(const QStringList& attribs, const char* name) {
    return FormAttribute(attribs, QLatin1String(name));
}

// Gives an empty icon when there is no role configuration, no image list or a negative index, so
// an entry can still be added with its text alone.
QIcon TinyIcon(int index) {
    TRoleConfig* config = CurrentRoleConfig();
    if (!config || !config->RoleImageList() || index < 0) return {};
    return config->RoleImageList()->TinyRoleImages().Icon(index);
}

// The sort is stable: entries whose names compare equal keep the order in which they were
// collected, so two groups of the same name do not swap places between refreshes.
void SortByText(QList<std::pair<QString, void*>>& entries) {
    const QCollator collator = NameCollator();
    std::stable_sort(entries.begin(), entries.end(),
                     [&collator](const auto& a, const auto& b) { return collator.compare(a.first, b.first) < 0; });
}

} // namespace

// ---- Controls ------------------------------------------------------------------------------

void TObjectCombo::showPopup() {
    if (OnBeforeUse) OnBeforeUse();
    QComboBox::showPopup();
}

// List messages arrive as a custom event because the widget itself is what the fields register as
// listener with the shell. Such an event counts as handled even when no callback is set.
bool TObjectCombo::event(QEvent* e) {
    if (e->type() == TQVListMessageEvent::EventType()) {
        if (OnListMessage) OnListMessage(static_cast<TQVListMessageEvent*>(e)->Message());
        return true;
    }
    return QComboBox::event(e);
}

// Arrow keys and typed letters can change the choice without opening the popup, so the entries are
// brought up to date here too. When OnKeyDown returns true the key is used up and the combo does
// not see it.
void TObjectCombo::keyPressEvent(QKeyEvent* event) {
    if (OnBeforeUse) OnBeforeUse();
    if (OnKeyDown && OnKeyDown(event)) return;
    QComboBox::keyPressEvent(event);
}

// Entering is judged like moving, so both events give the same answer for the same data.
void TObjectCombo::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TObjectCombo::dragMoveEvent(QDragMoveEvent* event) {
    if (OnCanDrop && OnCanDrop(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void TObjectCombo::dropEvent(QDropEvent* event) {
    // The test is repeated at the drop itself because the field may have been disabled since the
    // last move event.
    if (!OnCanDrop || !OnCanDrop(event->mimeData())) return;
    event->acceptProposedAction();
    if (OnDrop) OnDrop(event->mimeData());
}

TObjectListView::TObjectListView(bool roles, QWidget* parent) : QListWidget(parent), FRoles(roles) {
    setAcceptDrops(true);
    setDragEnabled(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::Box);
    // Roles flow downwards and wrap into further columns when the height is used up; guests keep
    // the default single column.
    if (roles) {
        setViewMode(QListView::ListMode);
        setFlow(QListView::TopToBottom);
        setWrapping(true);
    }
}

// Packs the selected entries into a role or a guest drag, depending on FRoles. The casts rely on
// TFormField_ObjectList::Refresh having stored exactly that class under Qt::UserRole. The offered
// actions are ignored: a drag out of the list is a copy and leaves its contents alone.
void TObjectListView::startDrag(Qt::DropActions) {
    const QList<QListWidgetItem*> items = selectedItems();
    if (items.isEmpty()) return;
    std::unique_ptr<TPlanDragData> data;
    if (FRoles) {
        auto drag = TRoleDragObject::CreateEmpty();
        for (QListWidgetItem* item : items) drag->AddRole(static_cast<TQV_Role*>(item->data(Qt::UserRole).value<void*>()));
        data = std::move(drag);
    } else {
        auto drag = TGuestDragObject::CreateEmpty();
        for (QListWidgetItem* item : items) drag->AddGuest(static_cast<TQV_Guest*>(item->data(Qt::UserRole).value<void*>()));
        data = std::move(drag);
    }
    StartPlanDrag(this, std::move(data), Qt::CopyAction);
}

void TObjectListView::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void TObjectListView::dragMoveEvent(QDragMoveEvent* event) {
    if (OnCanDrop && OnCanDrop(event->mimeData())) event->acceptProposedAction();
    else event->ignore();
}

void TObjectListView::dropEvent(QDropEvent* event) {
    if (!OnCanDrop || !OnCanDrop(event->mimeData())) return;
    event->acceptProposedAction();
    if (OnDrop) OnDrop(event->mimeData());
}

void TObjectListView::keyPressEvent(QKeyEvent* event) {
    if (OnKeyDown && OnKeyDown(event)) return;
    QListWidget::keyPressEvent(event);
}

// ---- The three combos ----------------------------------------------------------------------

TFormField_ObjectCombo::TFormField_ObjectCombo(const TFormFieldArgs& a, const QString& buttonAction,
                                               TQVListenerList list)
    : TFormField(a), FButtonAction(buttonAction), FList(list) {}

// The combo leaves the shell's listener list before it is deleted, so the shell keeps no pointer
// to a dead widget. Its signals are cut next, because the connected lambda captures this field.
// Deleting a null pointer does nothing, so a field that was never instantiated can be destroyed as
// well.
TFormField_ObjectCombo::~TFormField_ObjectCombo() {
    if (IQVWindowShell* shell = WindowShell(); shell && fControl) shell->RemoveListener(FList, fControl);
    if (fControl) QObject::disconnect(fControl.data(), nullptr, nullptr, nullptr);
    delete fControl.data();
    delete fLabel.data();
    delete fButton.data();
}

// Builds caption, combo and button side by side and wires them to this field. With fpos.x() 10,
// flwidth 80 and fwidth 0, the combo gets the default width of 180 and spans 90 to 270, and the
// button takes the 20 pixels from 270 on. A height below 24 is raised to 24.
void TFormField_ObjectCombo::Instantiate() {
    auto* combo = new TObjectCombo(OwnerWidget());
    combo->setObjectName(fid);
    combo->setAcceptDrops(true);
    combo->setIconSize(QSize(TinyRoleImageSize, TinyRoleImageSize));
    combo->setMaxVisibleItems(16);
    combo->move(fpos.x() + flwidth, fpos.y());
    combo->resize(fwidth > 0 ? fwidth : 180, std::max(fheight, 24));
    PrepareControl(combo);
    fControl = combo;
    if (!fdesc.isEmpty() && flwidth > 0) fLabel = qobject_cast<QLabel*>(CreateCaptionLabel());
    auto* button = new TBtnActionPaintBox(OwnerWidget());
    button->setObjectName(fid + QStringLiteral("_BUTTON"));
    // Position and height are read back from the combo, so this has to follow its move and resize.
    button->setGeometry(combo->x() + combo->width(), fpos.y(), 20, combo->height());
    button->OnPaint = [this](QPainter& p, TBtnActionPaintBox* box) {
        IQVWindowShell* shell = WindowShell();
        QAction* action = shell ? shell->FindAction(FButtonAction) : nullptr;
        // A disabled field, or an action the shell does not know, leaves the button blank, without
        // even the frame for hovering.
        if (!EffectivelyEnabled() || !action) return;
        if (box->Pushed() || box->Hot()) {
            p.setPen(box->palette().color(QPalette::Mid));
            p.setBrush(box->Pushed() ? box->palette().color(QPalette::Mid) : box->palette().color(QPalette::Button));
            p.drawRoundedRect(box->rect().adjusted(0, 0, -1, -1), 3, 3);
        }
        // The 16 pixel icon is centred vertically and moves one pixel right and down while
        // pressed. In a button 24 high, y is 4, or 5 when pressed.
        const int y = (box->height() - 16) / 2 + (box->Pushed() ? 1 : 0);
        action->icon().paint(&p, QRect(2 + (box->Pushed() ? 1 : 0), y, 16, 16));
    };
    QObject::connect(button, &TBtnActionPaintBox::clicked, button, [this] { ButtonClicked(); });
    fButton = button;
    // These lambdas call virtual methods, so each kind of combo brings its own refill, message and
    // drop rules while the wiring stays here.
    combo->OnBeforeUse = [this] { RefreshList(); };
    combo->OnListMessage = [this](quint32 message) { ListMessage(message); };
    combo->OnCanDrop = [this](const QMimeData* data) { return EffectivelyEnabled() && CanDrop(data); };
    combo->OnDrop = [this](const QMimeData* data) { Drop(data); };
    // The activated signal comes only from a choice by the user, not from setCurrentIndex. That is
    // why SetData raises no change, and why Drop and ButtonClicked call Changed themselves.
    QObject::connect(combo, &QComboBox::activated, combo, [this] { Changed(); });
    if (IQVWindowShell* shell = WindowShell()) shell->AddListener(FList, combo);
    UpdateControlState();
}

bool TFormField_ObjectCombo::GetControlSize(QSize& cs) const {
    if (!fControl) return false;
    const int lh = fLabel ? fLabel->height() : 0;
    // The caption counts by its reserved width flwidth, even without a label. A caption space of
    // 80, a combo of 180 and a button of 20 give 280.
    cs = QSize(fControl->width() + flwidth + (fButton ? fButton->width() : 0), std::max(fControl->height(), lh));
    return true;
}

// Returning false tells the caller that the focus was not taken, which is the case before
// Instantiate and while the field is disabled.
bool TFormField_ObjectCombo::SetFocus() {
    if (!fControl || !EffectivelyEnabled() || !fControl->isEnabled()) return false;
    fControl->setFocus();
    return true;
}

void TFormField_ObjectCombo::SetVisible(bool bVisible) {
    if (fControl) fControl->setVisible(bVisible);
    if (fLabel) fLabel->setVisible(bVisible && flwidth > 0);
}

void TFormField_ObjectCombo::UpdateControlState() {
    const bool enabled = EffectivelyEnabled();
    if (fControl) {
        fControl->setEnabled(enabled);
        QPalette pal = fControl->palette();
        // A disabled combo takes the background of the surrounding form instead of white.
        pal.setColor(QPalette::Base, enabled ? QColor(Qt::white) : OwnerWidget()->palette().color(QPalette::Window));
        fControl->setPalette(pal);
    }
    if (fButton) {
        IQVWindowShell* shell = WindowShell();
        QAction* action = shell ? shell->FindAction(FButtonAction) : nullptr;
        fButton->setToolTip(enabled && action ? action->toolTip() : QString());
        fButton->setEnabled(enabled);
        // The repaint is asked for explicitly because OnPaint decides by EffectivelyEnabled and
        // the action whether there is an icon at all.
        fButton->update();
    }
}

// Compares addresses only and never looks into the object, so a pointer to something already
// deleted may be passed. Returns -1 when the object is not listed. A null pointer matches the
// first entry without an object, which in these combos is the "no selection" line.
int TFormField_ObjectCombo::IndexOfObject(const void* object) const {
    if (!fControl) return -1;
    for (int i = 0; i < fControl->count(); ++i)
        if (fControl->itemData(i).value<void*>() == object) return i;
    return -1;
}

// Null has two meanings that callers treat alike: no current entry, or the leading entry that
// carries no object.
void* TFormField_ObjectCombo::SelectedObject() const {
    return fControl && fControl->currentIndex() >= 0 ? fControl->currentData().value<void*>() : nullptr;
}

// Common end of each user choice, whether from the popup, a drop or the button. The index is
// corrected first, so that whoever reacts to FieldChange already reads the final value.
void TFormField_ObjectCombo::Changed() {
    // The entry without object clears the choice; a guest or group never points at itself.
    void* selected = SelectedObject();
    if (fControl && fControl->currentIndex() >= 0 && (!selected || IsEditedObject(selected))) fControl->setCurrentIndex(-1);
    FieldChange();
}

// Runs the shell command behind the button and takes over the object it leaves in the action's
// data. If the command leaves nothing there, the present choice stays as it is.
void TFormField_ObjectCombo::ButtonClicked() {
    IQVWindowShell* shell = WindowShell();
    QAction* action = shell ? shell->FindAction(FButtonAction) : nullptr;
    if (!action || !EffectivelyEnabled()) return;
    // Emptied first, so an object left by an earlier run is not mistaken for a new one when the
    // command is cancelled.
    action->setData(QVariant());
    action->trigger();
    // The new guest or group the command left in its data is chosen.
    void* made = action->data().value<void*>();
    if (!made || !fControl) return;
    // The new object is not among the entries yet, so a rebuild is forced before it is looked up.
    // The role combo does not read this flag and goes by its change stamp instead.
    FListChanged = true;
    RefreshList();
    fControl->setCurrentIndex(IndexOfObject(made));
    Changed();
}

// Drops are refused by default; a combo that takes them has to override this together with Drop.
bool TFormField_ObjectCombo::CanDrop(const QMimeData*) const {
    return false;
}

void TFormField_ObjectCombo::Drop(const QMimeData*) {}

// GUESTCOMBO

TFormField_GuestCombo::TFormField_GuestCombo(const TFormFieldArgs& a)
    : TFormField_ObjectCombo(a, QStringLiteral("ADDPERSON_QUICK"), TQVListenerList::GuestList) {}

TQV_Guest* TFormField_GuestCombo::SelectedGuest() const {
    return static_cast<TQV_Guest*>(SelectedObject());
}

// Does nothing until FListChanged is set, so it is cheap to call before each use. The rebuild
// fills in the guests by name and then tries to restore the earlier choice.
void TFormField_GuestCombo::RefreshList() {
    if (!FListChanged || !fControl) return;
    // Must be read before clear() drops the entry data. The pointer is only compared afterwards,
    // not followed, as the guest may be gone by now.
    const void* selected = SelectedObject();
    // Index 0 is the "no selection" line, so only a higher index counts as a choice worth
    // restoring.
    const bool hadSelection = fControl->currentIndex() > 0;
    // Clearing and refilling moves the current index several times; listeners of the combo are not
    // to take that for changes.
    const QSignalBlocker block(fControl);
    fControl->clear();
    fControl->addItem(LocalizeString(kUiLabels, QStringLiteral("NO_SELECTION"), QStringLiteral("<no selection>")));
    QList<std::pair<QString, void*>> entries;
    if (TQV_Event* event = PickerEvent(); event && event->GuestList()) {
        QList<TQV_Guest*> guests;
        event->GuestList()->GetGuests(guests);
        // The edited guest is not his own escort: he is not offered. Namesakes are told apart
        // as in the relation partners' lists.
        guests.removeIf([this](TQV_Guest* guest) { return IsEditedObject(guest); });
        const QHash<const TQV_Guest*, QString> captions = GuestPickerCaptions(guests);
        for (TQV_Guest* guest : guests) entries.append({captions.value(guest), guest});
    }
    SortByText(entries);
    int widest = 0;
    for (const auto& [text, guest] : entries) {
        fControl->addItem(TinyIcon(static_cast<TQV_Guest*>(guest)->ImageIndex()), text, ObjectData(guest));
        widest = std::max(widest, fControl->fontMetrics().horizontalAdvance(text));
    }
    // The open list is as wide as its longest caption needs.
    fControl->view()->setMinimumWidth(std::max(fControl->width(), widest + fControl->iconSize().width() + 40));
    FListChanged = false;
    // A guest who is no longer listed yields -1, which leaves the combo blank. If nothing was
    // chosen before, the "no selection" line becomes current.
    fControl->setCurrentIndex(hadSelection ? IndexOfObject(selected) : 0);
}

// Usually only marks the entries as stale and leaves the rebuild to the next use. Only a chosen
// guest who is no longer in the event forces a rebuild at once.
void TFormField_GuestCombo::ListMessage(quint32 message) {
    if (message == WM_GUESTLISTCLEAR) {
        FListChanged = true;
    } else if (message == WM_GUESTLISTCHANGE) {
        FListChanged = true;
        // A selected guest that left the event is let go at once.
        TQV_Guest* selected = SelectedGuest();
        TQV_Event* event = PickerEvent();
        // The lookup result is compared by address, so a guest replaced by another object with the
        // same id also counts as gone.
        if (selected && event && event->GuestList() && event->GuestList()->GuestFromGUID(selected->GetEGUID()) != selected) {
            if (fControl) fControl->setCurrentIndex(-1);
            RefreshList();
        }
    }
}

// The rebuild is forced, so the value is matched against the guests as they are now. Empty text
// leaves the combo blank, while an id that leads to no listed guest shows the "no selection" line.
// GetData returns empty text for both.
void TFormField_GuestCombo::SetData(const QString& datval) {
    FListChanged = true;
    RefreshList();
    if (!fControl) return;
    if (datval.trimmed().isEmpty()) {
        fControl->setCurrentIndex(-1);
        return;
    }
    TQV_Event* event = PickerEvent();
    TQV_Guest* guest = event ? event->GetGuest(FieldTextToGUID(datval.trimmed())) : nullptr;
    const int index = guest ? IndexOfObject(guest) : -1;
    fControl->setCurrentIndex(index >= 0 ? index : 0);
}

// The entry is cast back to the guest class it was stored as before it is compared with the object
// the frame is editing. Without such an object nothing matches.
bool TFormField_GuestCombo::IsEditedObject(void* object) const {
    return FFrame && FFrame->UserData() && static_cast<TQV_Guest*>(object) == FFrame->UserData();
}

QString TFormField_GuestCombo::GetData() const {
    TQV_Guest* guest = SelectedGuest();
    return guest ? guest->EKey() : QString();
}

// Accepts exactly one dragged guest, and only while the frame edits an object, which may not be
// that same guest.
bool TFormField_GuestCombo::CanDrop(const QMimeData* data) const {
    const auto* drag = DragOf<TGuestDragObject>(data);
    return drag && drag->Count() == 1 && FFrame->UserData() && drag->guest() != FFrame->UserData();
}

void TFormField_GuestCombo::Drop(const QMimeData* data) {
    const auto* drag = DragOf<TGuestDragObject>(data);
    TQV_Event* event = PickerEvent();
    const QList<TQV_Guest*> guests = drag && event ? drag->GuestsStillThere(event) : QList<TQV_Guest*>();
    // Nobody another user deleted while the drag ran is picked.
    if (guests.size() != 1 || !fControl || TDropServerCheck({}, {guests.first()}).Refused()) return;
    // A stale list might not hold the dropped guest yet, so it is refreshed before the index is
    // looked up.
    RefreshList();
    fControl->setCurrentIndex(IndexOfObject(guests.first()));
    Changed();
}

// GROUPCOMBO

TFormField_GroupCombo::TFormField_GroupCombo(const TFormFieldArgs& a)
    : TFormField_ObjectCombo(a, QStringLiteral("ADDGROUP"), TQVListenerList::GroupList) {}

TQV_GuestGroup* TFormField_GroupCombo::SelectedGroup() const {
    return static_cast<TQV_GuestGroup*>(SelectedObject());
}

// Works like the guest combo's refill, except that a group which has disappeared leads back to the
// "no group" line and not to a blank combo.
void TFormField_GroupCombo::RefreshList() {
    if (!FListChanged || !fControl) return;
    const void* selected = SelectedObject();
    const QSignalBlocker block(fControl);
    fControl->clear();
    fControl->addItem(LocalizeString(kUiLabels, QStringLiteral("NO_GROUP"), QStringLiteral("<no group>")));
    QList<std::pair<QString, void*>> entries;
    if (TQV_Event* event = PickerEvent(); event && event->GroupList())
        for (TQV_GuestGroup* group : event->GroupList()->GroupsInOrder()) entries.append({group->GroupName(), group});
    SortByText(entries);
    for (const auto& [text, group] : entries)
        fControl->addItem(TinyIcon(static_cast<TQV_GuestGroup*>(group)->ImageIndex()), text, ObjectData(group));
    FListChanged = false;
    const int index = selected ? IndexOfObject(selected) : -1;
    fControl->setCurrentIndex(index >= 0 ? index : 0);
}

// A change is shown at once instead of at the next use. When the list is cleared the entries go
// immediately, because they point at the groups, and the flag makes the next use fill them in
// again.
void TFormField_GroupCombo::ListMessage(quint32 message) {
    if (message == WM_GROUPLISTCHANGE) {
        FListChanged = true;
        RefreshList();
    } else if (message == WM_GROUPLISTCLEAR) {
        if (fControl) fControl->clear();
        FListChanged = true;
    }
}

void TFormField_GroupCombo::SetData(const QString& datval) {
    FListChanged = true;
    RefreshList();
    if (!fControl) return;
    const QString text = datval.trimmed();
    // Both spellings of "no group" leave the combo blank; an id that matches no listed group shows
    // the "no group" line instead.
    if (text.isEmpty() || text.compare(kNoGroupText, Qt::CaseInsensitive) == 0) {
        fControl->setCurrentIndex(-1);
        return;
    }
    TQV_Event* event = PickerEvent();
    TQV_GuestGroup* group = event && event->GroupList() ? event->GroupList()->GetGroupByGuid(FieldTextToGUID(text)) : nullptr;
    const int index = group ? IndexOfObject(group) : -1;
    fControl->setCurrentIndex(index >= 0 ? index : 0);
}

bool TFormField_GroupCombo::IsEditedObject(void* object) const {
    return FFrame && FFrame->UserData() && static_cast<TQV_GuestGroup*>(object) == FFrame->UserData();
}

// Unlike the guest combo, this never returns empty text: without a group the caller gets
// kNoGroupText.
QString TFormField_GroupCombo::GetData() const {
    TQV_GuestGroup* group = SelectedGroup();
    return group ? group->EKey() : kNoGroupText;
}

// ROLECOMBO

TFormField_RoleCombo::TFormField_RoleCombo(const TFormFieldArgs& a)
    : TFormField_ObjectCombo(a, QStringLiteral("WINDOW_ROLEMANAGER"), TQVListenerList::RoleList) {}

TQV_Role* TFormField_RoleCombo::SelectedRole() const {
    return static_cast<TQV_Role*>(SelectedObject());
}

// Staleness is judged by a stamp and not by FListChanged. FLastUpdate holds the role stamp at the
// last fill, and 0 forces a new one. If both are 5 the entries stay; once the stamp is 6 they are
// rebuilt.
void TFormField_RoleCombo::RefreshList() {
    if (!fControl || (FLastUpdate != 0 && FLastUpdate >= RoleChangeStamp())) return;
    const QSignalBlocker block(fControl);
    fControl->clear();
    fControl->addItem(LocalizeString(kUiLabels, QStringLiteral("NO_ROLE"), QStringLiteral("<no role>")));
    QList<std::pair<QString, void*>> entries;
    if (TRoleConfig* config = CurrentRoleConfig())
        for (int i = 0; i < config->RoleList()->GetCount(); ++i) {
            TQV_Role* role = config->RoleList()->GetRole(i);
            // Roles meant for guest groups and the role with id 0 are not offered.
            if (role && role->RoleKind() != rtGuestGroupRole && role->RoleId() != 0) entries.append({role->GetDisplayName(), role});
        }
    SortByText(entries);
    for (const auto& [text, role] : entries)
        fControl->addItem(TinyIcon(static_cast<TQV_Role*>(role)->GetImageIndex()), text, ObjectData(role));
    FLastUpdate = RoleChangeStamp();
    fControl->setCurrentIndex(-1);
}

// Resetting the stamp only marks the entries as stale; the next RefreshList does the work.
void TFormField_RoleCombo::ListMessage(quint32 message) {
    if (message == WM_ROLELISTCHANGE) FLastUpdate = 0;
}

void TFormField_RoleCombo::SetData(const QString& datval) {
    RefreshList();
    if (!fControl) return;
    bool ok = false;
    const int id = datval.trimmed().toInt(&ok);
    TRoleConfig* config = CurrentRoleConfig();
    // Ids outside the role range name no role.
    TQV_Role* role = ok && id >= -1 && id <= 1023 && config ? config->RoleList()->FindRoleByID(id) : nullptr;
    const int index = role ? IndexOfObject(role) : -1;
    fControl->setCurrentIndex(index >= 0 ? index : 0);
}

QString TFormField_RoleCombo::GetData() const {
    TQV_Role* role = SelectedRole();
    return role ? QString::number(role->RoleId()) : QString();
}

// A drag that also carries guest groups is refused, as is a role meant for groups, which the list
// would not offer either.
bool TFormField_RoleCombo::CanDrop(const QMimeData* data) const {
    const auto* drag = DragOf<TRoleDragObject>(data);
    return drag && drag->GetRole() && drag->DraggedGuestGroups().isEmpty() && drag->GetRole()->RoleKind() != rtGuestGroupRole;
}

void TFormField_RoleCombo::Drop(const QMimeData* data) {
    const auto* drag = DragOf<TRoleDragObject>(data);
    TRoleConfig* config = CurrentRoleConfig();
    // The role is looked up again by its id, so the pointer used is the one in the current
    // configuration and can be found among the entries. Drags of several roles are ignored.
    TQV_Role* role = drag && config && drag->DraggedRoleIds().size() == 1 ? config->RoleList()->FindRoleByID(drag->DraggedRoleIds().first()) : nullptr;
    if (!role || !fControl || TDropServerCheck({}, {role}).Refused()) return;
    // Has to come before the index is set, since a rebuild resets it.
    RefreshList();
    fControl->setCurrentIndex(IndexOfObject(role));
    Changed();
}

// ---- IMAGECOMBO ------------------------------------------------------------------------------

TFormField_ImageCombo::TFormField_ImageCombo(const TFormFieldArgs& a) : TFormField(a) {
    fMode = FieldAttr(a.attribs, "@images").compare(QLatin1String("GROUPIMAGES"), Qt::CaseInsensitive) == 0 ? icmGroups : icmGuests;
    const QString size = FieldAttr(a.attribs, "@size");
    fSize = size.compare(QLatin1String("LARGE"), Qt::CaseInsensitive) == 0   ? icsLarge
            : size.compare(QLatin1String("SMALL"), Qt::CaseInsensitive) == 0 ? icsSmall
                                                                              : icsNormal;
}

// Same order as for the object combos: leave the listener list, cut the signals, then delete the
// widgets.
TFormField_ImageCombo::~TFormField_ImageCombo() {
    if (IQVWindowShell* shell = WindowShell(); shell && fControl) shell->RemoveListener(TQVListenerList::RoleImageList, fControl);
    if (fControl) QObject::disconnect(fControl.data(), nullptr, nullptr, nullptr);
    delete fControl.data();
    delete fLabel.data();
}

void TFormField_ImageCombo::Instantiate() {
    auto* combo = new TObjectCombo(OwnerWidget());
    combo->setObjectName(fid);
    combo->setAcceptDrops(true);
    const int cell = fSize == icsSmall ? SmallRoleImageSize : fSize == icsLarge ? LargeRoleImageSize : RoleImageSize;
    combo->setIconSize(QSize(cell, cell));
    combo->setMaxVisibleItems(8);
    combo->move(fpos.x() + flwidth, fpos.y());
    // The height follows the picture size and ignores fheight; the width does so only if the form
    // gives none. A cell of 32 pixels would make the combo 59 wide and 40 high.
    combo->resize(fwidth > 0 ? fwidth : cell + 27, cell + 8);
    PrepareControl(combo);
    fControl = combo;
    if (!fdesc.isEmpty() && flwidth > 0) fLabel = qobject_cast<QLabel*>(CreateCaptionLabel());
    combo->OnBeforeUse = [this] { RefreshList(); };
    combo->OnListMessage = [this](quint32 message) {
        if (message == WM_ROLEIMAGELISTCHANGE) FListChanged = true;
    };
    // Delete is the way back to "no image", since this combo has no leading empty entry. Returning
    // true keeps the key from the combo; all others pass through.
    combo->OnKeyDown = [this](QKeyEvent* event) {
        if (event->key() != Qt::Key_Delete) return false;
        if (fControl) fControl->setCurrentIndex(-1);
        FieldChange();
        return true;
    };
    combo->OnCanDrop = [this](const QMimeData* data) { return EffectivelyEnabled() && DragOf<TRoleImageDragObject>(data); };
    combo->OnDrop = [this](const QMimeData* data) {
        const auto* drag = DragOf<TRoleImageDragObject>(data);
        RefreshList();
        if (drag && drag->draggedImage() && fControl)
            fControl->setCurrentIndex(fControl->findData(GUIDToText36(drag->draggedImage()->UniqueID()), Qt::UserRole + 1));
        FieldChange();
    };
    QObject::connect(combo, &QComboBox::activated, combo, [this] { FieldChange(); });
    if (IQVWindowShell* shell = WindowShell()) shell->AddListener(TQVListenerList::RoleImageList, combo);
    // Filled at once and not at first use, so SetData finds entries to choose from.
    FListChanged = true;
    RefreshList();
    UpdateControlState();
}

// Each entry keeps two values: its index in the image list under the default role, used by
// SetData, and its unique id as text under Qt::UserRole + 1, used by GetData. The choice is
// carried across a rebuild by the id, because indexes can shift when the image list changes.
void TFormField_ImageCombo::RefreshList() {
    if (!FListChanged || !fControl) return;
    const QString selected = fControl->currentData(Qt::UserRole + 1).toString();
    const QSignalBlocker block(fControl);
    fControl->clear();
    TRoleConfig* config = CurrentRoleConfig();
    TQV_RoleImageList* images = config ? config->RoleImageList() : nullptr;
    if (images) {
        const TNamedImageList& list = fSize == icsSmall ? images->SmallRoleImages()
                                      : fSize == icsLarge ? images->LargeRoleImages()
                                                          : images->RoleImages();
        for (int i = 0; i < images->GetCount(); ++i) {
            TQV_RoleImage* image = images->GetImage(i);
            if (!image || image->GetNoSelection()) continue;
            // Shows only images that suit the mode; an image marked for both groups and guests
            // appears in either.
            if (fMode == icmGroups ? !image->IsGroupImage() : !image->IsGuestImage()) continue;
            // The entry is a bare picture; its name is given as a tooltip below.
            fControl->addItem(list.Icon(image->ImageIndex()), QString(), image->ImageIndex());
            fControl->setItemData(fControl->count() - 1, GUIDToText36(image->UniqueID()), Qt::UserRole + 1);
            fControl->setItemData(fControl->count() - 1, image->GetDisplayName(), Qt::ToolTipRole);
        }
    }
    FListChanged = false;
    fControl->setCurrentIndex(selected.isEmpty() ? -1 : fControl->findData(selected, Qt::UserRole + 1));
}

void TFormField_ImageCombo::SetData(const QString& datval) {
    RefreshList();
    if (!fControl) return;
    TRoleConfig* config = CurrentRoleConfig();
    const int index = config && !datval.trimmed().isEmpty() ? config->GetRoleImageIndexByGUID(FieldTextToGUID(datval.trimmed())) : -1;
    // Two steps: the id gives an index in the image list, and findData gives the entry that holds
    // it. They differ because filtered images take up an index but no entry. An image that is not
    // offered leaves the combo blank.
    fControl->setCurrentIndex(index >= 0 ? fControl->findData(index) : -1);
}

QString TFormField_ImageCombo::GetData() const {
    return fControl && fControl->currentIndex() >= 0 ? fControl->currentData(Qt::UserRole + 1).toString() : QString();
}

bool TFormField_ImageCombo::GetControlSize(QSize& cs) const {
    if (!fControl) return false;
    // The height is worked out like in Instantiate, picture size plus 8.
    cs = QSize(fControl->width() + flwidth, fControl->iconSize().height() + 8);
    return true;
}

void TFormField_ImageCombo::SetVisible(bool bVisible) {
    if (fControl) fControl->setVisible(bVisible);
    if (fLabel) fLabel->setVisible(bVisible && flwidth > 0);
}

void TFormField_ImageCombo::UpdateControlState() {
    if (fControl) fControl->setEnabled(EffectivelyEnabled());
}

// ---- GUESTLIST, ROLELIST -------------------------------------------------------------------

TFormField_ObjectList::TFormField_ObjectList(const TFormFieldArgs& a, bool roles) : TFormField(a), FRoles(roles) {}

TFormField_ObjectList::~TFormField_ObjectList() {
    if (fControl) QObject::disconnect(fControl.data(), nullptr, nullptr, nullptr);
    delete fControl.data();
    delete fLabel.data();
}

void TFormField_ObjectList::Instantiate() {
    auto* list = new TObjectListView(FRoles, OwnerWidget());
    list->setObjectName(fid);
    list->setIconSize(QSize(SmallRoleImageSize, SmallRoleImageSize));
    list->move(fpos.x() + flwidth, fpos.y());
    list->resize(fwidth > 0 ? fwidth : 200, fheight > 0 ? fheight : 100);
    PrepareControl(list);
    fControl = list;
    if (FRoles && !fdesc.isEmpty() && flwidth > 0) fLabel = qobject_cast<QLabel*>(CreateCaptionLabel());
    list->OnCanDrop = [this](const QMimeData* data) { return CanDrop(data); };
    list->OnDrop = [this](const QMimeData* data) { Drop(data); };
    list->OnKeyDown = [this](QKeyEvent* event) { return KeyDown(event); };
    UpdateControlState();
}

// Splits the text at the bars, drops empty parts and brings role ids into plain number form. For
// roles "07|x||12" becomes 7, -1 and 12. Drop and KeyDown compare ids as text and depend on this
// form. Guest entries are kept as they come.
void TFormField_ObjectList::SetData(const QString& datval) {
    fContents.clear();
    for (const QString& entry : datval.split(u'|', Qt::SkipEmptyParts)) {
        if (!FRoles) {
            fContents.append(entry);
            continue;
        }
        bool ok = false;
        const int id = entry.trimmed().toInt(&ok);
        fContents.append(QString::number(ok ? id : -1));
    }
    Refresh();
}

// Rebuilds the view from fContents, which is the real value of the field. An entry whose role or
// guest cannot be found is not shown but stays in fContents, so it is not lost just by displaying
// the form.
void TFormField_ObjectList::Refresh() {
    if (!fControl) return;
    fControl->clear();
    TQV_Event* event = PickerEvent();
    TRoleConfig* config = CurrentRoleConfig();
    TQV_RoleImageList* images = config ? config->RoleImageList() : nullptr;
    for (const QString& entry : fContents) {
        if (FRoles) {
            const int id = entry.toInt();
            TQV_Role* role = config && id >= -1 && id <= 1023 ? config->RoleList()->FindRoleByID(id) : nullptr;
            if (!role) continue;
            // Passing the list as parent appends the item and gives the list ownership, so clear()
            // above deletes it.
            auto* item = new QListWidgetItem(images ? images->SmallRoleImages().Icon(role->GetImageIndex()) : QIcon(),
                                             role->GetDisplayName(), fControl);
            item->setData(Qt::UserRole, ObjectData(role));
        } else {
            TQV_Guest* guest = event ? event->GetGuest(FieldTextToGUID(entry)) : nullptr;
            if (!guest) continue;
            auto* item = new QListWidgetItem(images ? images->SmallRoleImages().Icon(guest->ImageIndex()) : QIcon(),
                                             guest->GetFieldValue(QStringLiteral("NAME")), fControl);
            item->setData(Qt::UserRole, ObjectData(guest));
        }
    }
}

bool TFormField_ObjectList::CanDrop(const QMimeData* data) const {
    // A guest list leaves the decision to Drop, which takes nothing in unless exactly one guest
    // arrives.
    if (!FRoles) return true;
    return EffectivelyEnabled() && DragOf<TRoleDragObject>(data) != nullptr;
}

void TFormField_ObjectList::Drop(const QMimeData* data) {
    if (FRoles) {
        const auto* drag = DragOf<TRoleDragObject>(data);
        if (!drag || !EffectivelyEnabled()) return;
        TRoleConfig* config = CurrentRoleConfig();
        TQV_Role* role = config && drag->DraggedRoleIds().size() == 1 ? config->RoleList()->FindRoleByID(drag->DraggedRoleIds().first()) : nullptr;
        // No role another user deleted while the drag ran is taken in.
        if (role && !TDropServerCheck({}, {role}).Refused()) {
            const QString id = QString::number(drag->DraggedRoleIds().first());
            // A role is listed once at most through drops; the text comparison works because
            // SetData stores ids in the same number form.
            if (!fContents.contains(id)) fContents.append(id);
        }
    } else {
        const auto* drag = DragOf<TGuestDragObject>(data);
        TQV_Event* event = PickerEvent();
        const QList<TQV_Guest*> guests = drag && event ? drag->GuestsStillThere(event) : QList<TQV_Guest*>();
        if (guests.size() != 1 || TDropServerCheck({}, {guests.first()}).Refused()) return;
        fContents.append(guests.first()->EKey());
    }
    // fContents is already complete here, so whoever reacts to the change reads the new value.
    FieldChange();
    Refresh();
}

// Delete takes the selected roles out of the list; guest lists and other keys go on to the base
// class. On a disabled field the key is swallowed without effect, since the role list widget
// itself stays enabled.
bool TFormField_ObjectList::KeyDown(QKeyEvent* event) {
    if (!FRoles || event->key() != Qt::Key_Delete) return false;
    if (!EffectivelyEnabled() || !fControl) return true;
    // The ids are collected before anything is removed, because Refresh deletes the items they are
    // read from.
    QStringList gone;
    const QList<QListWidgetItem*> items = fControl->selectedItems();
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (auto* role = static_cast<TQV_Role*>(items[i]->data(Qt::UserRole).value<void*>())) gone.append(QString::number(role->RoleId()));
    if (gone.isEmpty()) return true;
    // Removes every entry with a collected id, including repeats that came in through SetData.
    // Entries that are not shown cannot be selected and remain.
    fContents.removeIf([&gone](const QString& id) { return gone.contains(id); });
    FieldChange();
    Refresh();
    return true;
}

bool TFormField_ObjectList::GetControlSize(QSize& cs) const {
    if (!fControl) return false;
    cs = QSize(fControl->width() + flwidth, fControl->height());
    return true;
}

bool TFormField_ObjectList::SetFocus() {
    if (!fControl || !EffectivelyEnabled() || !fControl->isEnabled()) return false;
    fControl->setFocus();
    return true;
}

void TFormField_ObjectList::SetVisible(bool bVisible) {
    // The label goes with the list, so visibility conditions hide both.
    if (fControl) fControl->setVisible(bVisible);
    if (fLabel) fLabel->setVisible(bVisible && flwidth > 0);
}

void TFormField_ObjectList::UpdateControlState() {
    if (!fControl) return;
    if (!FRoles) {
        fControl->setEnabled(EffectivelyEnabled());
        return;
    }
    // The role list stays usable for selecting; drops and Delete check the state.
    QPalette pal = fControl->palette();
    // The background colour is the only sign that the list is disabled, as the widget itself is
    // not.
    pal.setColor(QPalette::Base, EffectivelyEnabled() ? QColor(Qt::white) : OwnerWidget()->palette().color(QPalette::Window));
    fControl->setPalette(pal);
}

// ---- IMAGELIST -------------------------------------------------------------------------------

TFormField_ImageList::TFormField_ImageList(const TFormFieldArgs& a) : TFormField(a) {}

TImageListDisplay* TFormField_ImageList::Display() const {
    return fControl.data();
}

// The display is deleted here, before the members go, because it holds a plain pointer to the
// images that FImageList owns.
TFormField_ImageList::~TFormField_ImageList() {
    delete fControl.data();
}

// Loads the pictures named in the options and remembers the index of each under its name. The
// option "VIP|star.png" stores the key VIP with the index of star.png from the roles image folder.
// Only the first bar separates, and an option without a file is skipped.
void TFormField_ImageList::Instantiate() {
    FImageList = std::make_unique<TGPImageList>();
    for (const QString& option : foptions) {
        const qsizetype bar = option.indexOf(u'|');
        const QString name = bar < 0 ? option : option.left(bar);
        const QString file = bar < 0 ? QString() : option.mid(bar + 1).trimmed();
        if (file.isEmpty()) continue;
        fImageTable.insert(name.toUpper(), FImageList->AddImage(GetImagePath(file, QStringLiteral("roles"))));
    }
    auto* display = new TImageListDisplay(OwnerWidget());
    display->setObjectName(fid);
    display->move(fpos);
    display->SetImages(FImageList.get());
    // No picture is shown until SetData names one.
    display->SetImageIndex(-1);
    fControl = display;
}

void TFormField_ImageList::SetData(const QString& datval) {
    // Names are matched in upper case, as they were stored. An unknown or empty name, or one whose
    // option had no file, falls back to -1 and thus to no picture, unless the options define it.
    if (fControl) fControl->SetImageIndex(fImageTable.value(datval.trimmed().toUpper(), -1));
}

bool TFormField_ImageList::GetControlSize(QSize& cs) const {
    if (!fControl) return false;
    cs = fControl->size();
    return true;
}

void TFormField_ImageList::SetVisible(bool bVisible) {
    if (fControl) fControl->setVisible(bVisible);
}

} // namespace qv
