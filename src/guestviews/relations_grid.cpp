/*
 * Shows one guest's relations as a column of fixed rows, each with a partner combo, a preference
 * combo and a remove button. A row keeps its partner as a GUID and looks the guest up again at
 * each use. Guest-list messages only mark the rows' partner lists as out of date; a row refills
 * its list when the combo is next used or the row is filled from code. A user's choice runs
 * through the row's Changed to the grid, which enables the rows afresh and then calls its own
 * OnChange. Filling rows from code raises no OnChange, and GetControlData turns the rows into one
 * string.
 */
#include "guestviews/relations_grid.h"

#include "foundation/localization.h"
#include "controls/action_localization.h"
#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "plan/guest_captions.h"
#include "shell/window_shell.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAction>
#include <QCollator>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

// Rows are stacked at this pitch. The width ends at the button's right edge: 314 + 25 = 339.
constexpr int kRelationRowHeight = 23;
constexpr int kRelationRowWidth = 339;
// Serves as the action's name, as the item data by which GuestChosen knows the command entry, and
// as its caption when the action is not found.
const QString kRelationQuickAdd = QStringLiteral("ADDPERSON_QUICK");

TQV_Event* RelationRowsEvent() {
    IQVWindowShell* shell = WindowShell();
    return shell ? shell->EventData() : nullptr;
}

// Null for a null GUID, or without a shell, event or guest list, so callers test the result before
// using it.
TQV_Guest* RelationRowGuest(const QUuid& guid) {
    TQV_Event* event = RelationRowsEvent();
    return event && !guid.isNull() && event->GuestList() ? event->GuestList()->GuestFromGUID(guid) : nullptr;
}

// One to five copies of the plus (liking) or minus (disliking) icon of the relation pictures
// (cells 2 and 1 of "relations.png").
QIcon RelationPreferenceIcon(const QImage& strip, int pref) {
    // Icons are 16 wide but set 14 apart, so neighbours overlap by 2. The fifth starts at 2 + 14 *
    // 4 = 58 and ends at 74, the pixmap's full width; -3 draws the minus cell at 2, 16 and 30.
    QPixmap pixmap(2 + 14 * 4 + 16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QImage cell = strip.copy((pref > 0 ? 2 : 1) * 16, 0, 16, 16);
    for (int i = 1; i <= std::abs(pref); ++i) p.drawImage(2 + 14 * (i - 1), 0, cell);
    p.end();
    return QIcon(pixmap);
}

QIcon RelationGuestIcon(const TQV_Guest* guest) {
    TRoleConfig* config = CurrentRoleConfig();
    if (!guest || !config || !config->RoleImageList()) return {};
    return config->RoleImageList()->TinyRoleImages().Icon(guest->ImageIndex());
}

} // namespace

// The refill comes before the base call because the popup is laid out from the items present at
// that moment.
void TRelationCombo::showPopup() {
    if (OnBeforeUse) OnBeforeUse();
    QComboBox::showPopup();
}

// Arrow keys and typed letters step through the items in the base class, so the list is brought up
// to date first. Ctrl and Alt combinations skip the preference keys; Shift does not, since many
// keyboards need it for "+".
void TRelationCombo::keyPressEvent(QKeyEvent* event) {
    if (OnBeforeUse) OnBeforeUse();
    if (!(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && ChooseTypedPreference(event->text())) {
        event->accept();
        return;
    }
    TCommandCombo::keyPressEvent(event);
}

// While the list is open its view receives the keys, not the combo, so the same preference keys
// are caught here.
bool TRelationCombo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) && ChooseTypedPreference(key->text())) return true;
    }
    return TCommandCombo::eventFilter(watched, event);
}

// Takes a sign and a digit as two separate key presses. "-" then "3" within the keyboard input
// interval looks for "-3"; "3" alone, or after too long a pause, looks for "+3". Returns true when
// the key is used up, false to leave it to the base class.
bool TRelationCombo::ChooseTypedPreference(const QString& text) {
    if (!IconsOnly || text.size() != 1) return false;
    const QChar c = text.at(0);
    if (c == u'+' || c == u'-') {
        FSign = c;
        FSignTyped.start();
        return true;
    }
    if (c < u'1' || c > u'5') return false;
    const bool negative = FSign == u'-' && FSignTyped.isValid() && FSignTyped.elapsed() <= QApplication::keyboardInputInterval();
    // A sign counts for one digit only: "-", "3", "4" gives -3 and then +4.
    FSign = QChar();
    const int index = findText((negative ? QStringLiteral("-") : QStringLiteral("+")) + c);
    // A digit without a matching entry is still used up, so the base class does not search the
    // list for it.
    if (index < 0) return true;
    if (view()->isVisible()) {
        // The open list moves to it; Enter then picks it.
        view()->setCurrentIndex(model()->index(index, modelColumn(), rootModelIndex()));
    } else if (index != currentIndex()) {
        setCurrentIndex(index);
        // setCurrentIndex does not emit activated, and that is the signal the row listens to, so a
        // typed choice has to announce itself. Typing the value already shown announces nothing.
        emit activated(index);
    }
    return true;
}

// The wheel changes the current item without opening the list, so it too needs the list refilled
// first.
void TRelationCombo::wheelEvent(QWheelEvent* event) {
    if (OnBeforeUse) OnBeforeUse();
    TCommandCombo::wheelEvent(event);
}

void TRelationCombo::paintEvent(QPaintEvent* event) {
    if (!IconsOnly) {
        TCommandCombo::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // Only the drawn copy loses its text; the items keep theirs, which the typed keys are matched
    // against.
    option.currentText.clear();
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

// ---- One row -------------------------------------------------------------------------------

TRelationsFrame::TRelationsFrame(QWidget* parent) : QWidget(parent) {
    setFixedSize(kRelationRowWidth, kRelationRowHeight);
    ComboBox1 = new TRelationCombo(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(0, 0, 217, 22);
    ComboBox1->setIconSize(QSize(16, 16));
    ComboBox1->setMaxVisibleItems(16);
    // Only the partner list can go out of date; the preference entries are fixed once added below.
    ComboBox1->OnBeforeUse = [this] { UpdateGuestList(); };
    ComboBox2 = new TRelationCombo(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setGeometry(216, 0, 97, 22);
    ComboBox2->setIconSize(QSize(72, 16));
    ComboBox2->setMaxVisibleItems(10);
    const QImage strip(GetImagePath(QStringLiteral("relations.png"), QStringLiteral("system")));
    // Each entry is written as its preference, "+5" to "-5", which is what a key chooses; its
    // tip says it in words, as the relation matrix's menu does. The closed list shows the icons.
    ComboBox2->IconsOnly = true;
    int widest = 0;
    // There is no entry for 0: a row without a preference shows no selection.
    for (const int pref : {5, 4, 3, 2, 1, -1, -2, -3, -4, -5}) {
        const QString key = QStringLiteral("RELATION_%1_%2").arg(pref > 0 ? QStringLiteral("POSITIVE") : QStringLiteral("NEGATIVE")).arg(std::abs(pref));
        // A negative number brings its own sign and a positive one gets "+" added, giving exactly
        // the texts that ChooseTypedPreference searches for.
        ComboBox2->addItem(RelationPreferenceIcon(strip, pref), pref > 0 ? QStringLiteral("+%1").arg(pref) : QString::number(pref),
                           PreferenceObject(pref));
        ComboBox2->setItemData(ComboBox2->count() - 1, LocalizeString(QStringLiteral("ACTION_CAPTIONS"), key, key), Qt::ToolTipRole);
        widest = std::max(widest, ComboBox2->fontMetrics().horizontalAdvance(ComboBox2->itemText(ComboBox2->count() - 1)));
    }
    // The open list is as wide as its icons and texts need.
    ComboBox2->view()->setMinimumWidth(ComboBox2->iconSize().width() + widest + 40);
    // Adding the first item to an empty combo selects it, so the selection is taken back.
    ComboBox2->setCurrentIndex(-1);
    Button1 = new QToolButton(this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(314, 0, 25, 23);
    Button1->setAutoRaise(true);
    Button1->setEnabled(false);
    {
        // The picture and hint of the remove command, as the program's actions show them.
        QAction remove(QStringLiteral("REMOVERELATION"));
        remove.setObjectName(QStringLiteral("REMOVERELATION"));
        IQVWindowShell* shell = WindowShell();
        LocalizeAction(&remove, shell ? &shell->ActionImages() : nullptr);
        Button1->setIcon(remove.icon());
        Button1->setToolTip(remove.toolTip());
    }
    // activated reports the user's picks and not setCurrentIndex, so Clear, SetEGuest and the
    // refill can move the selection without running these handlers.
    connect(ComboBox1, &QComboBox::activated, this, &TRelationsFrame::GuestChosen);
    connect(ComboBox2, &QComboBox::activated, this, &TRelationsFrame::PreferenceChosen);
    connect(Button1, &QToolButton::clicked, this, &TRelationsFrame::ButtonClicked);
}

TQV_Guest* TRelationsFrame::Partner() const {
    return RelationRowGuest(FGuest);
}

// A change between BeginUpdate and EndUpdate is dropped, not reported later.
void TRelationsFrame::Changed() {
    if (OnChange && !FInUpdate) OnChange(this);
}

// Does nothing until the list is marked as changed, so it is cheap to call before each use. It
// then rebuilds the entries, the quick-add command first and the guests after it by caption, and
// selects the row's partner again by GUID.
void TRelationsFrame::UpdateGuestList() {
    if (!FListChanged) return;
    // Clearing and refilling would otherwise signal index changes that nobody made.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    IQVWindowShell* shell = WindowShell();
    QAction* quick = shell ? shell->FindAction(kRelationQuickAdd) : nullptr;
    ComboBox1->addItem(quick ? QString(quick->text()).remove(u'&') : kRelationQuickAdd, kRelationQuickAdd);
    ComboBox1->setItemData(0, true, TCommandCombo::CommandRole);
    TQV_Event* event = RelationRowsEvent();
    if (event && event->GuestList()) {
        QList<TQV_Guest*> guests;
        event->GuestList()->GetGuests(guests);
        // The edited guest is nobody's partner of himself: he is not offered.
        if (CurrentGuest) guests.removeAll(CurrentGuest());
        // The sort and the entries use the same captions, worked out once for the whole list;
        // guests with equal captions keep their guest-list order.
        const QHash<const TQV_Guest*, QString> captions = GuestPickerCaptions(guests);
        const QCollator collator = NameCollator();
        std::stable_sort(guests.begin(), guests.end(), [&](const TQV_Guest* a, const TQV_Guest* b) {
            return collator.compare(captions.value(a), captions.value(b)) < 0;
        });
        int widest = 0;
        for (const TQV_Guest* guest : guests) {
            const QString caption = captions.value(guest);
            ComboBox1->addItem(RelationGuestIcon(guest), caption, guest->GetEGUID());
            ComboBox1->setItemData(ComboBox1->count() - 1, caption, Qt::ToolTipRole);
            widest = std::max(widest, ComboBox1->fontMetrics().horizontalAdvance(caption));
        }
        // The open list is as wide as its longest name needs.
        ComboBox1->view()->setMinimumWidth(std::max(ComboBox1->width(), widest + ComboBox1->iconSize().width() + 40));
    }
    FListChanged = false;
    // Clearing lost the selection. A partner no longer in the list shows as no selection, while
    // FGuest is left as it was.
    ComboBox1->setCurrentIndex(FGuest.isNull() ? -1 : ComboBox1->findData(FGuest));
}

// The guest must be in the refilled list. Null, or the edited guest, who is left out of it,
// empties the partner and disables the button, so FGuest and the combo agree.
void TRelationsFrame::SetEGuest(TQV_Guest* guest) {
    UpdateGuestList();
    const int index = guest ? ComboBox1->findData(guest->GetEGUID()) : -1;
    ComboBox1->setCurrentIndex(index);
    FGuest = index >= 0 ? guest->GetEGUID() : QUuid();
    Button1->setEnabled(index >= 0 && isEnabled());
}

// Values beyond the range are cut to it, 7 becoming 5; 0 clears the selection.
void TRelationsFrame::SetERelationIndex(int pref) {
    FRelationIndex = std::clamp(pref, -5, 5);
    ComboBox2->setCurrentIndex(FRelationIndex == 0 ? -1 : ComboBox2->findData(PreferenceObject(FRelationIndex)));
}

void TRelationsFrame::AddGuestLink(TQV_Guest* guest, int pref) {
    UpdateGuestList();
    SetEGuest(guest);
    SetERelationIndex(pref);
}

// Stays silent, so a caller who wants the change reported calls Changed afterwards, as
// ButtonClicked does.
void TRelationsFrame::Clear() {
    FGuest = QUuid();
    FRelationIndex = 0;
    ComboBox1->setCurrentIndex(-1);
    ComboBox2->setCurrentIndex(-1);
    Button1->setEnabled(false);
}

// The partner's key, then ":L" and the strength for a liking or ":H" for the rest: +3 ends in
// ":L3", -2 in ":H2", and no preference in ":H0". A row without a partner gives an empty string,
// even with a preference chosen.
QString TRelationsFrame::GetControlData() const {
    TQV_Guest* partner = Partner();
    if (!partner) return QString();
    return partner->EKey() + (FRelationIndex > 0 ? QStringLiteral(":L%1").arg(FRelationIndex)
                                                 : QStringLiteral(":H%1").arg(-FRelationIndex));
}

// Disabled combos take the parent's window colour as their base, so an unusable row blends into
// the background. The remove button is switched separately.
void TRelationsFrame::EnableRow(bool enable) {
    for (QComboBox* combo : {static_cast<QComboBox*>(ComboBox1), static_cast<QComboBox*>(ComboBox2)}) {
        combo->setEnabled(enable);
        QPalette pal = combo->palette();
        pal.setColor(QPalette::Base, enable ? palette().color(QPalette::Base) : parentWidget() ? parentWidget()->palette().color(QPalette::Window)
                                                                                                   : palette().color(QPalette::Window));
        combo->setPalette(pal);
    }
}

void TRelationsFrame::EnableRowButton(bool enable) {
    Button1->setEnabled(enable);
}

// A flag, not a count: after nested calls the first EndUpdate already ends the silence.
void TRelationsFrame::BeginUpdate() {
    FInUpdate = true;
    setUpdatesEnabled(false);
}

void TRelationsFrame::EndUpdate() {
    FInUpdate = false;
    setUpdatesEnabled(true);
    update();
}

void TRelationsFrame::GuestChosen(int index) {
    if (index < 0) return;
    // The command is told by its data, not its position; a guest's GUID as text cannot equal this
    // key.
    if (ComboBox1->itemData(index).toString() == kRelationQuickAdd) {
        // The command's dialog runs once the list has done with the pick.
        QTimer::singleShot(0, this, &TRelationsFrame::RunQuickAdd);
        return;
    }
    TQV_Guest* guest = RelationRowGuest(ComboBox1->itemData(index).toUuid());
    if (!guest || (CurrentGuest && guest == CurrentGuest())) {
        // A guest is nobody's partner of himself: the choice is refused.
        ComboBox1->setCurrentIndex(-1);
        FGuest = QUuid();
        Button1->setEnabled(false);
        return;
    }
    FGuest = guest->GetEGUID();
    Button1->setEnabled(true);
    Changed();
}

// The action's data carries the result back: whoever handles the trigger leaves the new guest
// there as a void pointer. It is emptied before, so that an old result is not taken for a new one,
// and again afterwards, so that no pointer stays behind.
void TRelationsFrame::RunQuickAdd() {
    IQVWindowShell* shell = WindowShell();
    QAction* quick = shell ? shell->FindAction(kRelationQuickAdd) : nullptr;
    TQV_Guest* made = nullptr;
    if (quick && quick->isEnabled()) {
        quick->setData(QVariant());
        quick->trigger();
        made = static_cast<TQV_Guest*>(quick->data().value<void*>());
        quick->setData(QVariant());
    }
    if (!made) {
        // Cancelled: the row keeps the partner it had (the list showed the command meanwhile).
        ComboBox1->setCurrentIndex(FGuest.isNull() ? -1 : ComboBox1->findData(FGuest));
        return;
    }
    // SetEGuest searches the list, so the list must be rebuilt to contain the new guest first.
    FListChanged = true;
    SetEGuest(made);
    Changed();
}

// A preference may be chosen before a partner; it is kept and reported, but GetControlData leaves
// the row out until it has one.
void TRelationsFrame::PreferenceChosen(int index) {
    if (index < 0) return;
    FRelationIndex = PreferenceOfObject(ComboBox2->itemData(index).toInt());
    Changed();
}

void TRelationsFrame::ButtonClicked() {
    Clear();
    Changed();
}

// ---- The list ------------------------------------------------------------------------------

TRelationsGrid::TRelationsGrid(QWidget* owner, int rowcount) : QWidget(owner) {
    rowcount = std::max(1, rowcount);
    setFocusPolicy(Qt::TabFocus);
    setAcceptDrops(true);
    for (int i = 0; i < rowcount; ++i) {
        auto* row = new TRelationsFrame(this);
        row->setObjectName(QStringLiteral("Row%1").arg(i + 1));
        row->move(0, i * kRelationRowHeight);
        // Read at each use rather than copied, so one SetGuest reaches all rows.
        row->CurrentGuest = [this] { return FCurrentGuest; };
        row->OnChange = [this](TRelationsFrame* changed) {
            // Runs before the outer handler, which therefore finds the rows already switched: a
            // partner chosen in row 1 has by then opened row 2.
            SetEnabled(FEnabled);
            if (OnChange) OnChange(changed);
        };
        Frows.append(row);
    }
    setFixedSize(kRelationRowWidth, rowcount * kRelationRowHeight);
    // The list messages arrive in event(). The destructor must take the grid off again, or the
    // shell would keep a pointer to a destroyed widget.
    if (IQVWindowShell* shell = WindowShell()) shell->AddListener(TQVListenerList::GuestList, this);
}

TRelationsGrid::~TRelationsGrid() {
    if (IQVWindowShell* shell = WindowShell()) shell->RemoveListener(TQVListenerList::GuestList, this);
}

bool TRelationsGrid::event(QEvent* e) {
    if (e->type() == TQVListMessageEvent::EventType()) {
        const quint32 message = static_cast<TQVListMessageEvent*>(e)->Message();
        // The rows are only marked here, so a burst of messages costs one refill per row, at its
        // next use.
        if (message == WM_GUESTLISTCHANGE || message == WM_GUESTLISTCLEAR)
            for (TRelationsFrame* row : Frows) row->InvalidateGuestList();
        return true;
    }
    return QWidget::event(e);
}

// Each row's list leaves out the edited guest, so another guest makes all the lists out of date.
// The partners already in the rows are not cleared.
void TRelationsGrid::SetGuest(TQV_Guest* guest) {
    if (guest == FCurrentGuest) return;
    FCurrentGuest = guest;
    for (TRelationsFrame* row : Frows) row->InvalidateGuestList();
}

// Fills the first empty row; with all rows taken, the link is not added.
void TRelationsGrid::AddGuestLink(TQV_Guest* guest, int pref) {
    for (TRelationsFrame* row : Frows)
        if (row->IsEmpty()) {
            row->AddGuestLink(guest, pref);
            return;
        }
}

void TRelationsGrid::Clear() {
    for (TRelationsFrame* row : Frows) row->Clear();
}

void TRelationsGrid::BeginUpdate() {
    for (TRelationsFrame* row : Frows) row->BeginUpdate();
}

void TRelationsGrid::EndUpdate() {
    for (TRelationsFrame* row : Frows) row->EndUpdate();
}

// Joins the filled rows with "|", as in "A:L3|B:H2"; rows without a partner leave no gap.
QString TRelationsGrid::GetControlData() const {
    QStringList entries;
    for (const TRelationsFrame* row : Frows)
        if (const QString entry = row->GetControlData(); !entry.isEmpty()) entries.append(entry);
    return entries.join(u'|');
}

// Starts at the second row, as each looks at the one above. The first row and the remove buttons
// are left alone, unlike in SetEnabled.
void TRelationsGrid::EnableRows() {
    for (qsizetype i = 1; i < Frows.size(); ++i) Frows[i]->EnableRow(FEnabled && !Frows[i - 1]->IsEmpty());
}

// The first row is open whenever the grid is, a later one only below a filled row: with rows 1 and
// 2 filled, row 3 is the last open one. If row 2 is empty but row 3 is not, row 3 loses its combos
// yet keeps its button, so it can still be removed.
void TRelationsGrid::SetEnabled(bool enabled) {
    FEnabled = enabled;
    for (qsizetype i = 0; i < Frows.size(); ++i) {
        Frows[i]->EnableRow(enabled && (i == 0 || !Frows[i - 1]->IsEmpty()));
        Frows[i]->EnableRowButton(enabled && !Frows[i]->IsEmpty());
    }
}

// Entering is decided by the same handler as moving, since Qt sends further moves only after the
// enter event was accepted.
void TRelationsGrid::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

// Accepting is left to the handler; without one the drag is refused.
void TRelationsGrid::dragMoveEvent(QDragMoveEvent* event) {
    if (OnDragOver) OnDragOver(event);
    else event->ignore();
}

void TRelationsGrid::dropEvent(QDropEvent* event) {
    if (OnDragDrop) OnDragDrop(event);
}

} // namespace qv
