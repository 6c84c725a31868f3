#pragma once

// The common base of the list frames that show guests (or seats) in a tree with configurable
// columns: the tree with its model, a toolbar, a find bar, a status bar, the context and column
// menus and the frame's actions. It keeps the column descriptors and their settings, sorts by
// header click, lets columns be reordered and resized, steps through name matches, starts drags
// past the drag threshold and listens to the main window's list messages. What a node shows,
// how it is searched and filtered and where the columns are stored is the subclasses' part.

#include "eventdata/data_types.h"
#include "plan/plan_types.h"
#include "guestviews/tree_model.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QPoint>
#include <QRegularExpression>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QItemSelection;
class QItemSelectionModel;
class QStandardItemModel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QTreeView;

namespace qv {

class TFieldItem;
class TFieldItems;
class TTreeRowPressTargets;
class TQV_Event;
class TQV_Filter;
class TQV_Guest;
class TQV_GuestGroup;
class TTreeViewState;
class IQV_RESTObject;

enum class TSearchDirection { Above, Below };

// The text of a cell by the column's data type: "String$" values through "DATA_TEXT", Boolean
// as a check mark, date-times (when convertDates) in the user's format, other values as stored.
QString TreeCellText(const QString& value, TQVDatatype type, bool convertDates);

// The 16-pixel picture of a role image of the plan's role image list, made once per index into
// cache; an empty icon for an index the list does not have.
QIcon SmallRoleIcon(int index, QHash<int, QIcon>& cache);

// What a guest group's row shows for the roles both guest trees draw alike: the caption
// "Group '%s' (%d Members)" in column 0, the group colour, a 32-pixel row and the group's
// picture (icon); an empty value for any other role.
QVariant GroupRowData(const TQV_GuestGroup& group, int column, int role, const QIcon& icon);

// A name search as the find bar runs it: plain text (part of a name form) or, with "*" or
// "?", a wildcard pattern over whole name forms, accent-free and, unless match case, without
// regard to letter case.
class TGuestNameSearch {
public:
    TGuestNameSearch(const QString& findname, bool matchcase);
    bool Matches(TQV_Guest& guest) const;
    bool IsWildcard() const { return FWildcard; }

private:
    QString FText;
    bool FMatchCase;
    bool FWildcard = false;
    QRegularExpression FExpression;
};

// Shows or hides one column of a tree frame.
class TTreeListViewColumnAction : public QAction {
    Q_OBJECT
public:
    TTreeListViewColumnAction(const QString& fieldname, QTreeView* listview, QObject* parent);
    QString FFieldName;
    QTreeView* FListView;
};

// The name=value pairs of a column section ("UserTree Columns", "RoleTree Columns"): the
// program configuration's keys in their order, each with the user's value where the user's
// settings have one, then keys only the user's settings name.
QList<QPair<QString, QString>> TreeColumnSettings(const QString& section);
// Records the user's choice of a column ("1" shown, "0" hidden) in the user's settings; the
// program configuration is never written. Settings that cannot be written keep the choice for
// this run only (false).
bool WriteTreeColumnSetting(const QString& section, const QString& field, bool shown);

// A column choice of a section: a checkable action "COLUMN_<field>" captioned by the field's
// "DATA_TEXT", ticked exactly when the settings give the field the value "1".
TTreeListViewColumnAction* NewSectionColumnAction(const QString& section, const QString& fieldname,
                                                  QTreeView* listview, QObject* parent);
// The section's shown columns as the header of model (which is emptied): each field whose
// column action (among actions) is ticked, or without one whose value is "1", captioned by its
// "DATA_TEXT", 200 pixels wide when it is the section's first key and 100 otherwise; the
// fallback field alone when none is shown. Returns the shown fields in order.
QStringList SetSectionColumns(QStandardItemModel* model, QTreeView* tree, const QString& section,
                              const QList<QAction*>& actions, const QString& fallback);
// Captions, hints and pictures of a frame's commands from the action texts; its column
// choices from the field texts.
void LocalizeTreeFrameActions(const QList<QAction*>& actions);

// Lets go of newly selected rows that lie on another level than the focused row (else the
// first selected one), so a selection never holds a node and one of its descendants.
void KeepSelectionOnOneLevel(QItemSelectionModel* selection, const QItemSelection& selected);

// The column chooser of the field selection dialog: gets the columns as column text and gives
// back the modal result (1 OK) with the chosen columns in the same text.
using TFieldSelectionDialog = std::function<int(QString& columntext)>;
void SetFieldSelectionDialog(TFieldSelectionDialog dialog);
// The registered dialog; empty while none is.
const TFieldSelectionDialog& GetFieldSelectionDialog();

class TBaseTreeviewFrame : public QWidget, public ITreeNodeSource {
    Q_OBJECT
public:
    explicit TBaseTreeviewFrame(QWidget* parent = nullptr);
    ~TBaseTreeviewFrame() override;

    // ---- Virtual operations ----
    virtual void UpdateFindResults();
    virtual void ApplyFilter(TQV_Filter* filter);
    virtual void SetColumnVisible(const QString& fname, bool value);
    virtual void FormCreate();
    virtual void SelectionChanged(TTreeNode* node);
    virtual void SelectionHook() {}
    virtual void* GetSelectedObject() const { return nullptr; }
    // The column settings, menus and toolbar: nothing in a frame without ini section prefix,
    // column choice key and caption id; the guest and seat lists set them (InitIds).
    virtual void WriteColumnConfig() { WriteColumnSection(); }
    virtual void ReadColumnConfig();
    virtual void InitColumnFields();
    virtual void BuildColumnMenu();
    virtual void InitContextMenu();
    virtual void InitToolbar();
    virtual QString GetActionPrefix() const { return {}; }
    virtual bool SelectGuestByName(const QString& findname, TSearchDirection direction,
                                   bool matchcase, bool wraparound);
    virtual bool FindGuestByName(const QString& findname, TSearchDirection direction,
                                 bool matchcase, bool wraparound);
    virtual void CreateColumns() {}
    virtual void UpdateFormUIL();
    virtual TTreeListViewColumnAction* AddColumnAction(const QString& fieldname, QTreeView* listview);

    // ---- Further operations ----
    // Selects every row the list shows at its top level (a group stands for its members),
    // whichever row is current.
    void SelectAll();
    void ModifySelectedGuest() { SelectionHook(); }
    void UpdateFormColors();
    bool GetColumnVisible(const QString& fname) const;

    // Header click on a column with a mouse button: the sort rules.
    void GuestListTreeViewHeaderClick(int column, Qt::MouseButton button);
    // A header column moved from visual position oldpos to newpos.
    void GuestListTreeViewHeaderDragged(int oldpos, int newpos);
    void GuestListTreeViewColumnResize(int column, int width);
    // A mouse move with the left button held at pos (viewport co-ordinates); true when it
    // started a drag.
    bool GuestListTreeViewMouseMove(const QPoint& pos);
    void GuestListTreeViewMouseDown(const QPoint& pos) { FMouseDownPos = pos; }
    // Opens the find bar and focuses its edit.
    void ShowFindBar();
    void HideFindBar();

    // ---- Parts ----
    QTreeView* Tree() const { return GuestListTreeView; }
    TQVTreeModel* Model() const { return FModel; }
    QToolBar* ToolBar() const { return ToolBar1; }
    QWidget* SearchPanelWidget() const { return SearchPanel; }
    QLineEdit* FindEditWidget() const { return FindEdit; }
    QToolButton* MatchCaseButton() const { return SpeedButton1; }
    QStatusBar* StatusBar() const { return StatusBar1; }
    QMenu* ContextMenu() const { return PopupMenu1; }
    QMenu* ColumnMenu() const { return PopupMenu2; }
    const QList<QAction*>& Actions() const { return ActionList1; }
    // The frame's action of that name (case ignored); null when none.
    QAction* FindFrameAction(const QString& name) const;
    // Runs every action's update handler.
    void UpdateActions();
    // Runs the update handler of one action.
    void UpdateAction(QAction* action);
    // Captions, hints and pictures of the frame's actions from the language files; the find
    // edit's hint from FINDGUEST.
    void LocalizeFrameActions();

    TFieldItems* ColumnFields() const { return FcolumnFields.get(); }
    const QList<QPair<QString, TFieldItem*>>& ColumnList() const { return columnlist; }
    int SortColumn() const { return FSortColumn; }
    int SortDirection() const { return FSortDirection; }
    bool AutoSort() const { return FAutoSort; }
    bool HasNextResult() const { return FHasNextResult; }
    bool HasPrevResult() const { return FHasPrevResult; }
    const QString& CaptionText() const { return FCaption; }

    // Selected nodes in tree order.
    std::vector<TTreeNode*> SelectedNodes() const;
    // The rows a command of the frame acts on, taken as it starts, before the settle: the
    // selected rows and the current one, by the kinds and GUIDs of their records, which a tree
    // rebuilt meanwhile still has.
    struct TTakenRows {
        std::vector<std::pair<TTreeNodeKind, QUuid>> Selected;
        std::pair<TTreeNodeKind, QUuid> Current{TTreeNodeKind::Guest, QUuid()};
        bool operator==(const TTakenRows&) const = default;
    };
    TTakenRows TakeRows() const;
    // The rows taken are the selection and the current row again (settling may have rebuilt
    // the tree and chosen others), also where the tree now hides them: the command acts on what
    // the planner chose. False when rows were taken and none of them is left.
    // The rows stay chosen until the command ends (EndTakenRows), where out of sight too.
    bool SelectTakenRows(const TTakenRows& rows);
    // The command is done: the rows out of sight are let go.
    void EndTakenRows();
    // Whether a command running took the node's row, or a click on it that the settle it began
    // with took out of sight (see controls/press_targets.h) holds it.
    bool TakenByCommand(const TTreeNode* node) const;
    bool IsSelected(const TTreeNode* node) const;
    void SetSelected(TTreeNode* node, bool selected);
    void ClearSelection();
    void SetFocusedNode(TTreeNode* node);
    // Expands or collapses the node in the view.
    void SetExpanded(TTreeNode* node, bool expanded);
    bool IsExpanded(const TTreeNode* node) const;
    void SetNodeHidden(TTreeNode* node, bool hidden);
    // Who sits where changed: under a filter the list filters again (a filter may ask who sits
    // where) unless it did since; the rows repaint in any case.
    void FollowSeating();
    // Lets the text of the node's first column run over the other columns.
    void SetNodeSpanned(TTreeNode* node);

    QString FIniSectionPrefix;
    QString FColumnActionPrefix;
    qint32 FColumnClick = 0;
    QString FCaptionID;
    QPoint FMouseDownPos;
    // A plain press on one of several selected rows: the selection stays for a drag of all of
    // them and becomes that row alone when the button comes up without a drag.
    QPersistentModelIndex FPressOnSelection;
    bool FInGuestListModify = false;
    bool FInGroupListModify = false;
    QString FFindText;
    bool FHasNextResult = false;
    bool FHasPrevResult = false;

    // Whether the left mouse button went down on the tree and has neither come up nor started
    // a drag: what the press selected is a pick only when it comes up without a drag.
    bool PickPending() const { return FPickPending; }

signals:
    // A click on the tree ended: the left button came up without having started a drag.
    void NodePicked();

protected:
    // One of the three texts of "UI_LABELS" that count a selection for the status bar (its key
    // and English text): no parts, one part, several parts (groups, tables) the selected rows
    // lie in. The texts take the selected and the whole count, and the count of parts when
    // there are several.
    struct TSelectionCountText {
        const char* Key;
        const char* Text;
    };
    static QString SelectionCountText(int selected, int total, int parts, const TSelectionCountText& none,
                                      const TSelectionCountText& one, const TSelectionCountText& several);
    // The event the frame shows; null without one.
    TQV_Event* CurrentEvent() const;
    // A guest node's guest when the guest still exists; null otherwise (freed guests are never
    // touched).
    TQV_Guest* LiveGuest(const TTreeNode* node) const;

    // The list messages of the main window.
    virtual void ListMessage(quint32 message);
    // The guest the find bar tests for the node; null when the node is no candidate.
    virtual TQV_Guest* SearchCandidate(const TTreeNode* node) const = 0;
    // What a drag from the tree carries; null for no drag.
    virtual void StartDrag() {}
    // Drops onto the tree: accepted or not at the node (null: empty area).
    virtual bool DragOverNode(const QMimeData*, TTreeNode*, Qt::DropAction&) { return false; }
    virtual void DropOnNode(const QMimeData*, TTreeNode*, int /*dropmode*/) {}

    // The search walk of the find bar and the find commands.
    TTreeNode* SearchNode(const QString& findname, TSearchDirection direction, bool matchcase,
                          bool wraparound) const;
    void SelectFoundNode(TTreeNode* node);

    // An action of the frame, localised by name, with its execute and update handlers.
    QAction* AddFrameAction(const QString& name, std::function<void()> execute,
                            std::function<void(QAction*)> update = nullptr);
    // Sorts the tree now by the header's sort column and direction.
    void SortTree();
    // Builds the header columns from the descriptors in list order (name column first, at
    // least 200 wide); alignments by data type.
    void BuildHeaderColumns();
    // Reads and writes the column configuration of the frame's section; keys "ColumnFields",
    // "SortColumn", "SortDirection", "AutoSort". choiceKey: the "Value Sets" key of the further
    // offered columns. firstField: the column that always exists and comes first.
    // defaultFields: the columns when neither settings file names any (the guest list's when
    // empty).
    void ReadColumnSection(const QString& choiceKey, const QString& defaultFields = {});
    void WriteColumnSection();
    void EnsureFirstColumn(const QString& field);
    void ExecuteSelectColumns();
    // One checkable action per filter of the main window's filter set that serves the view
    // type; choosing one applies it.
    void CreateFilterActions(QLatin1StringView viewtype);
    // This list's action of the filter (nullptr for a filter of another kind of list).
    QAction* FilterAction(const QString& filterid) const;
    // The frame's filter actions, made during set-up before the menus are built.
    virtual void CreateViewFilterActions() {}
    // Empties the model.
    void ClearTree();
    // Records the expanded and selected nodes and the top node by GUID (no record is touched).
    void SaveTreeState(TTreeViewState& state) const;
    // Whether the node's row is hidden by the filter.
    bool NodeHidden(const TTreeNode* node) const { return node->Hidden; }
    // Whether the node or a node above it is hidden: the planner does not see it.
    static bool NodeOutOfSight(const TTreeNode* node);
    // The end of every filter pass: what the pass hid leaves the selection (no command acts on
    // guests or seats the planner cannot see), and the pass is noted with the seating it saw.
    void EndFilterPass();
    // The selected rows the planner cannot see leave the selection.
    void DeselectRowsOutOfSight();
    // One record whose seat-authorisation category the category commands set.
    struct TAuthTarget {
        const IQV_RESTObject* Object;
        int Category;
        std::function<void(TAuthCategory)> Set;
    };
    // The category commands TOGGLE_USERAUTH_A to _D and _ALL (tags 1 to 4 and 0) over the
    // frame's selected records: set the tag where it differs, then notify; enabled only for a
    // logged-in user who holds `right`, has the category and may modify every record; checked
    // when every record has the tag. Their submenu USERAUTH_SUBMENU shows only with a
    // logged-in user and is enabled while one of them is.
    void AddAuthActions(const QString& right, std::function<QList<TAuthTarget>()> targets,
                        std::function<void()> notify);
    // The column that always exists, is visible and comes first ("NAME", "OBJECTNAME") and
    // the "Value Sets" key of the further offered columns.
    QString FFirstColumnField;
    QString FColumnChoiceKey;
    // Whether the frame refreshes the find results on a selection change (the seat tree does
    // not).
    bool FFindOnSelectionChange = true;

    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    QTreeView* GuestListTreeView = nullptr;
    TQVTreeModel* FModel = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QWidget* SearchPanel = nullptr;
    QLineEdit* FindEdit = nullptr;
    QToolButton* UpButton = nullptr;
    QToolButton* DownButton = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QList<QAction*> ActionList1;
    QList<QPair<QString, TFieldItem*>> columnlist;
    std::unique_ptr<TFieldItems> FcolumnFields;
    // The filter applied to the tree (not owned); null for none.
    TQV_Filter* FCurrentFilter = nullptr;
    QList<QAction*> FFilterActions;
    // The revision of the seating the last filter pass saw (0: none).
    quint64 FFilteredSeating = 0;
    // The actions UpdateActions turned off because the event was busy.
    QList<QPointer<QAction>> FOffWhileBusy;
    int FSortColumn = 0;
    int FSortDirection = 0;
    bool FAutoSort = true;
    bool FBuildingColumns = false;
    QString FCaption;

private:
    friend class TTreeRowPressTargets;
    // A click on a row that the settle the press began with took out of sight (a filter hides
    // it now): the row is chosen as the click chose it, held out of sight while the click and
    // the context menu it opened last.
    bool ClickRowOutOfSight(TTreeNode* node, QEvent* event);
    void HoldClickRow(TTreeNode* node);
    void ReleaseClickRow();

    bool FPickPending = false;
    void FindEditChange(const QString& text);
    void ColumnMenuPopup();
    std::vector<TTreeNode*> ReadSelectedNodes() const;
    std::vector<std::pair<QAction*, std::function<void(QAction*)>>> FUpdaters;
    // The selected nodes in tree order, kept until the selection or the rows change: a pass over
    // the commands asks for them once per command, and a large selection takes a while to read.
    mutable std::optional<std::vector<TTreeNode*>> FSelectedNodes;
    // The rows the commands running took: these stay selected where the tree hides them.
    std::vector<TTakenRows> FRowsOfCommands;
    // The row of a click on a row out of sight, while the click or its context menu holds it.
    std::optional<std::pair<TTreeNodeKind, QUuid>> FClickRow;
    int FClickRowHolds = 0;
    // What a press of the tree is on, kept for the click (see controls/press_targets.h).
    std::unique_ptr<TTreeRowPressTargets> FPressTargets;
};

} // namespace qv
