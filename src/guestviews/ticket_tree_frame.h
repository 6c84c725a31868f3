#pragma once

// The guest trees in which the tickets of a print job or a mail job are chosen: every guest
// with a check box, under its group or in a flat list. A search shows the guests found (bold),
// their escorts (italic) and the other members of their groups and hides everyone else. The
// check marks are the event's ticket marks for printing (mailing): checking a guest marks the
// ticket, unchecking clears the mark, and a group checks or unchecks its members.

#include "guestviews/base_tree_frame.h"

#include <QHash>
#include <QIcon>

namespace qv {

class TQV_GuestGroup;

enum TTicketNodeType : quint8 {
    tntHidden,
    tntTheGuest,
    tntEscort,
    tntGroupMember,
    tntCategoryEscort,
    tntCategoryGroup,
    tntSeparator
};

enum TTicketSelNature { tsnPrint, tsnMail };

enum TTreeViewMode { tvmShowGroups, tvmHideGroups };

class TTicketSelFrame : public TBaseTreeviewFrame {
    Q_OBJECT
public:
    explicit TTicketSelFrame(QWidget* parent = nullptr, bool create = true);
    ~TTicketSelFrame() override;

    virtual TTicketSelNature GetENature() const { return tsnPrint; }
    // The prefix of the frame's ids and settings: empty for printing, "MAIL_" for mailing.
    virtual QString NamePrefix() const { return {}; }

    // ---- Overrides ----
    void FormCreate() override;
    void ApplyFilter(TQV_Filter* filter) override;
    void SelectionHook() override;
    void* GetSelectedObject() const override { return GetSelectedGuest(); }
    void ReadColumnConfig() override;
    void InitColumnFields() override;
    void CreateColumns() override;
    void InitContextMenu() override;
    void InitToolbar() override;

    // ---- The search ----
    // "group pattern|name pattern" or a name pattern alone; the guests found are shown.
    const QString& ESelString() const { return FSelString; }
    void SetESelString(const QString& text);
    // The current search once more (after jobs and rebuilds).
    void UpdateSelection();
    // Shows the found guests, their escorts and their groups' other members; hides the rest.
    void FillResultTree(const QList<TQV_Guest*>& guests);

    // ---- The tickets chosen ----
    // The guests of the checked guest nodes in tree order that are selected for this tree's job,
    // the ones the status counts; their count. A guest the search or the filter hides counts as
    // well: its ticket stays checked. A tick the selection no longer backs (a ticket printed
    // meanwhile) takes no ticket into a job.
    int GetTicketGuests(QList<TQV_Guest*>& list) const;
    // Only the checked guests and their groups stay visible.
    void ShowOnlyTicketGuests();
    // The event's guests marked for printing (mailing).
    int GetTicketSelCount() const;
    // The check marks anew from the ticket marks; groups from their members.
    void UncheckAllPrinted();
    void UncheckAllMailed() { UncheckAllPrinted(); }
    void UncheckAll();

    // ---- Selection and view ----
    // Selected nodes; a selected group counts its visible members instead of itself.
    int GetSelCount() const;
    // The guest of the first selected node; null when that is no guest.
    TQV_Guest* GetSelectedGuest() const;
    TTreeViewMode ViewMode() const { return FTreeViewMode; }
    void SetViewMode(TTreeViewMode mode);
    // Rebuilds the tree from the event (groups and guests), keeping expansion and selection.
    void Rebuild();

    // ---- Nodes ----
    TTicketNodeType NodeType(const TTreeNode* node) const;
    Qt::CheckState CheckState(const TTreeNode* node) const;
    TTreeNode* GuestNode(const TQV_Guest* guest) const;
    // A check box changed: by the user's click (clicked) or by the program; along is the guest
    // whose click changed it (an escort follows the guest clicked).
    void CheckNode(TTreeNode* node, Qt::CheckState state, bool clicked, const TQV_Guest* along = nullptr);
    // The code of the guest's ticket state picture (-1 for nodes that are no guests).
    int StateCode(const TTreeNode* node) const;

    bool AutoSelectGroup() const { return FAutoSelectGroup; }
    void SetAutoSelectGroup(bool value) { FAutoSelectGroup = value; }
    bool AutoSelectEscort() const { return FAutoSelectEscort; }
    void SetAutoSelectEscort(bool value) { FAutoSelectEscort = value; }

    // ---- ITreeNodeSource ----
    QVariant NodeData(const TTreeNode* node, int column, int role) const override;
    int CompareNodes(const TTreeNode* a, const TTreeNode* b, int column) const override;
    Qt::ItemFlags NodeFlags(const TTreeNode* node) const override;
    bool SetNodeData(TTreeNode* node, int column, const QVariant& value, int role) override;

    // The field ids shown by default, as the column text of the settings.
    static QString DefaultColumns(TTicketSelNature nature);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void ListMessage(quint32 message) override;
    TQV_Guest* SearchCandidate(const TTreeNode* node) const override;
    void CreateViewFilterActions() override;

    // The ticket marks and counts of the frame's kind of job.
    bool IsSelected(const TQV_Guest* guest) const;
    bool IsSelectedOtherSession(const TQV_Guest* guest) const;
    bool Select(TQV_Guest* guest, bool select, const TQV_Guest* along = nullptr) const;
    bool HasBeenDone(const TQV_Guest* guest) const;
    int JobCount(const TQV_Guest* guest) const;

private:
    void CreateTicketActions();
    void FillTree(const TTreeViewState& state);
    // FillTree, then the search once more; the selection stays.
    void FillTreeWithSearch(const TTreeViewState& state);
    // The guest column as wide as the names it shows.
    void FitNameColumn();
    TQV_GuestGroup* LiveGroup(const TTreeNode* node) const;
    bool IsGuestNode(const TTreeNode* node) const;
    // The group node's state from its visible members (none visible: mixed).
    void UpdateGroupState(TTreeNode* group);
    // Root groups after UncheckAllPrinted: no member checked → unchecked, some → mixed.
    Qt::CheckState RootGroupState(const TTreeNode* group) const;
    void SetCheck(TTreeNode* node, Qt::CheckState state);
    QIcon StateIcon(int code) const;
    QIcon RoleIcon(int index) const;

    bool FAutoSelectGroup = false;
    bool FAutoSelectEscort = true;
    QString FSelString;
    bool FSubLevelCheck = false;
    TTreeViewMode FTreeViewMode = tvmShowGroups;
    QHash<const TTreeNode*, TTicketNodeType> FTypes;
    QHash<const TTreeNode*, Qt::CheckState> FChecks;
    mutable QHash<int, QIcon> FIcons;
    mutable QHash<int, QIcon> FStateIcons;
    bool FCreated = false;
    // The planner's own width of the guest column wins over fitting it.
    bool FFittingName = false;
    bool FNameSizedByHand = false;
};

// The tree of a mail job: the same with the mail marks and counts.
class TMailTicketSelFrame : public TTicketSelFrame {
    Q_OBJECT
public:
    explicit TMailTicketSelFrame(QWidget* parent = nullptr, bool create = true);
    TTicketSelNature GetENature() const override { return tsnMail; }
    QString NamePrefix() const override { return QStringLiteral("MAIL_"); }
};

} // namespace qv
