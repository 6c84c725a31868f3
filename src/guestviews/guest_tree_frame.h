#pragma once

// The guest list of the main window: the event's guest groups with their members, followed by
// the guests without a group, or, switched over, a flat list of all guests. Guests are found
// by name, filtered, dragged onto seats and into groups, and the guest commands act on its
// selection (guest_tree_commands.cpp).

#include "guestviews/base_tree_frame.h"

#include <QCollatorSortKey>
#include <QHash>
#include <QIcon>
#include <QLocale>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace qv {

class TGuestDragObject;
class TGuestGroupList;
class TGuestList;
class TQV_Group;
class TQV_GuestGroup;

class TGuestTreeviewFrame : public TBaseTreeviewFrame {
    Q_OBJECT
public:
    explicit TGuestTreeviewFrame(QWidget* parent = nullptr, bool create = true);
    ~TGuestTreeviewFrame() override;

    // ---- Overrides ----
    void ApplyFilter(TQV_Filter* filter) override;
    void FormCreate() override;
    void SelectionChanged(TTreeNode* node) override;
    void SelectionHook() override;
    void* GetSelectedObject() const override;
    void CreateColumns() override;
    virtual void InitIds();

    // ---- Counts and selection ----
    int GetSelCount() const;
    int GetSelSeatCount() const;
    TQV_Guest* SelectedGuest() const;
    TQV_GuestGroup* SelectedGroup() const;
    int GroupSelCount() const;
    // The groups the selected persons belong to: each selected group, and the group of each
    // selected guest (none for a guest without group).
    int SelGroupCount() const;
    int GuestCount() const;
    int GroupCount() const;
    // The guests of the selected guest nodes followed, for each selected group node, by its
    // visible members, in tree order.
    QList<TQV_Guest*> SelectedGuests() const;
    const QString& IniSectionPrefix() const { return FIniSectionPrefix; }
    void SetIniSectionPrefix(const QString& value) { FIniSectionPrefix = value; }
    const QString& CaptionID() const { return FCaptionID; }
    void SetCaptionID(const QString& value) { FCaptionID = value; }
    void SelectGuest(TQV_Guest* guest, bool bToggle, bool bExclusive);

    // ---- Building ----
    void ClearGroupTree() { ClearTree(); }
    void FillGroupTree(TGuestGroupList* groups, TGuestList* guests);
    // The same with the state recorded before.
    void FillGroupTree(const TTreeViewState& state, TGuestGroupList* groups, TGuestList* guests);
    void FillGuestList(TGuestList* guests);
    // Rebuilds from the current event.
    void Rebuild();
    bool ViewMode() const { return FTreeViewMode; }
    void SetViewMode(bool flat);
    TTreeNode* UpdateGuest(TQV_Guest* guest) { return UpdateGuestNode(guest); }
    TTreeNode* UpdateGuestNode(TQV_Guest* guest);
    TTreeNode* AddGroupNode(TQV_GuestGroup* group);
    // A group the planner has just made: its node (made when missing) is scrolled into sight,
    // wherever the list was scrolled to before.
    void ShowNewGroup(TQV_GuestGroup* group);
    TTreeNode* GuestNode(const TQV_Guest* guest) const;
    void UpdateSelectionData();
    void UpdateFilter() { ApplyFilter(FCurrentFilter); }
    TQV_Filter* CurrentFilter() const { return FCurrentFilter; }

    // ---- Commands ----
    TQV_Guest* AddNewGuest();
    // The state and invitation commands: the guest editor first lets go of a selected guest it
    // shows (its unapplied edits applied or dropped as the user answers; Cancel keeps them and
    // changes nothing), then every selected guest changes. False when the editor kept its edits.
    bool ChangeSelectedGuests(const std::function<void(TQV_Guest*)>& change);
    void SetSelectedGuestsState(int value);
    void InviteSelectedGuests();
    void UninviteSelectedGuests();
    // Automatic seating of the selection in one room or across all rooms.
    void SeatSelectedGuests(const QList<TQV_Group*>& rooms);
    // One command of several runs over the same selection (SEATGUEST: room by room, then
    // across all rooms).
    void SeatSelectedGuestsRuns(const QList<QList<TQV_Group*>>& runs);
    void UnseatSelectedGuests();
    // The delete command: asks, then deletes the selected guests. False when nothing was
    // deleted.
    bool RemoveSelectedGuests();
    bool RemoveSelectedGroups();
    // Builds the submenu of rooms under the "seat in room" item: keeps the menu's first two entries and adds one per room of the event; plainNames
    // captions them with the room's name alone (the menu bar), else "in Room ..." .
    void BuildSeatRoomMenu(QMenu* menu, bool plainNames = false);

    // Whether a guest state command is checked for the selection (state 0, 1 or 2).
    bool StateChecked(int state) const;
    // The drag object of the current selection; null when no authorised guest is selected.
    std::unique_ptr<class TGuestDragObject> MakeDragObject() const;

    // ---- ITreeNodeSource ----
    QVariant NodeData(const TTreeNode* node, int column, int role) const override;
    int CompareNodes(const TTreeNode* a, const TTreeNode* b, int column) const override;
    // CompareNodes on keys made once per sibling (collation keys of the column's values).
    std::function<int(const TTreeNode*, const TTreeNode*)> SiblingComparison(
        const std::vector<TTreeNode*>& siblings, int column) const override;

    // The seater that runs the automatic seating for the seat commands: one command of runs,
    // each run the guests in one room (rooms of one) or across rooms, with relations and the
    // role-seat pass first.
    using TAutoSeater =
        std::function<void(const QList<QList<TQV_Group*>>& runs, const QList<TQV_Guest*>& guests)>;
    static void SetAutoSeater(TAutoSeater seater);

protected:
    void ListMessage(quint32 message) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    TQV_Guest* SearchCandidate(const TTreeNode* node) const override;
    void CreateViewFilterActions() override;
    void StartDrag() override;
    bool DragOverNode(const QMimeData* data, TTreeNode* node, Qt::DropAction& action) override;
    void DropOnNode(const QMimeData* data, TTreeNode* node, int dropmode) override;

    // Whether the current user may move the dragged guests into another group.
    bool MayRegroup(const TGuestDragObject& guests) const;
    TTreeNode* AddGuestNode(TTreeNode* parent, TQV_Guest* guest);
    TQV_GuestGroup* LiveGroup(const TTreeNode* node) const;
    void CreateCommandActions();
    QIcon RoleIcon(int index) const;
    // Column 0 of a guest: the guest's state picture, then its own picture with the mark of its
    // seat-authorisation category; of a group the same with the group-state composite, so that
    // the names line up.
    QIcon GuestIcon(const TQV_Guest& guest) const;
    QIcon GroupIcon(TQV_GuestGroup& group) const;
    QIcon RowIcon(bool group, int state, int image, int auth) const;

    // The guests' collation keys of the values of recently sorted columns, kept across sorts
    // while the guest's record is unchanged (record fields only), so that going back and forth
    // between columns collates nothing again. Keys of a few columns are kept; the column
    // sorted longest ago goes first.
    struct TSortKeyEntry {
        quint64 Stamp = 0;
        std::optional<QCollatorSortKey> Key;
        // For a value worked out from a record field: that field's value instead of a key.
        QString Source;
    };
    struct TFieldSortKeys {
        QString Field;
        quint64 LastUse = 0;
        std::unordered_map<const TQV_Guest*, TSortKeyEntry> Keys;
    };
    static constexpr size_t kSortKeyFields = 6;
    // Drops the kept keys that no longer serve (collated for another language, too many).
    void CheckSortKeys() const;
    // The keys of a record field's values, made ready for a sort by it.
    TFieldSortKeys& FieldSortKeys(const QString& field) const;
    // The keys of values worked out from more than the record (a role's name, a table), by
    // value: looked up anew for every sort, but each value collated once. References to them
    // stay valid while more are added.
    using TValueSortKeys = std::unordered_map<QString, QCollatorSortKey>;
    static constexpr size_t kValueSortKeys = 4096;
    // The kept key of a worked-out value.
    const QCollatorSortKey& ValueSortKey(const QString& text) const;
    // The key of the guest's value of a record field, from the field's kept keys.
    const QCollatorSortKey& RecordSortKey(const TQV_Guest& guest, const QString& field,
                                          TFieldSortKeys& record) const;
    // The record's value of the field a worked-out value comes from (source), kept with the
    // worked-out field's keys.
    const QString& SourceValue(const TQV_Guest& guest, const QString& source,
                               TFieldSortKeys& worked) const;

    bool FTreeViewMode = false;
    mutable QHash<int, QIcon> FIcons;
    mutable QHash<quint64, QIcon> FStateIcons;
    mutable std::vector<std::unique_ptr<TFieldSortKeys>> FSortKeys;
    mutable quint64 FSortKeyUses = 0;
    mutable TValueSortKeys FValueSortKeys;
    // The language the kept keys were collated for.
    mutable QLocale FSortKeysLocale;
    bool FCreated = false;
};

} // namespace qv
