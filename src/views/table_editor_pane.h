#pragma once

// The table designer's pane: the designer canvas in a scroll area with rulers, the zoom box,
// the tool bars of "menus.xml", a property bar for the selected segment, a status bar, the
// designer's actions and its context menu. It owns the designed root group, makes a new one
// for a new design, loads a library table into it, turns the design into a custom table and
// saves that to the library's "OWN_TABLES" category.
//
// The design's modified flag belongs to the table editor window; the pane and its canvas read
// and write it through ModifiedGetter / ModifiedSetter (without a window the pane keeps it).

#include "foundation/qv_units.h"
#include "plan/room_group.h"
#include "views/plan_pane_parts.h"
#include "views/table_view_control.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QScrollArea;
class QSpinBox;
class QStatusBar;
class QToolBar;

namespace qv {

class TColorPickCombo;
class TGenericDataSet;
class TQV_SegmentObject;
class TQV_TEGroup;
struct TObjectFileDialogSettings;

// The library category of the tables the user designs.
inline constexpr QLatin1StringView OwnTablesCategory("OWN_TABLES");

class TTableEditorView : public QWidget, public IQVRoomView, public IQVViewHost, public IQVRulerHost {
    Q_OBJECT
public:
    explicit TTableEditorView(QWidget* parent = nullptr);
    ~TTableEditorView() override;

    TQV_TableViewControl* View() const { return FQVView; }
    TQV_TEGroup* Root() const { return FRoot.get(); }

    // ---- Design ----
    // A new empty design: selection and root go, the loaded library object is forgotten, the
    // design is not modified.
    void NewTable();
    // A copy of the library table in its designer form becomes the design (seat segments
    // numbered in child order); not modified. The caller clears the design first.
    void LoadTable(TQV_Object* table);
    bool EModified() const;
    void SetEModified(bool value);
    TQV_Object* ELoadedTableObject() const { return FLoadedTableObject; }
    void SetELoadedTableObject(TQV_Object* obj);
    // The library deletes an object: the pane forgets it when it is the loaded one.
    void ObjectDeleted(TQV_Object* obj);
    qint32 SeatCount();

    // ---- Saving to the library ----
    // A new library table under a name the user gives; the loaded object becomes it (nullptr
    // when the user cancelled); not modified. A design holding a whole table is refused with a
    // message and stays modified.
    void SaveAsTable();
    // Replaces the loaded library table (its name, description and hint stay).
    void SaveTable();
    // As SaveAsTable for a design without a loaded table (the window's save).
    void SaveTableAs();

    // ---- Zoom ----
    qint32 ZoomFactor() const override;
    void SetZoomFactor(qint32 zoom);
    void SetEZoomFactor(qint32 zoom) override;
    void ApplyZoomText(const QString& text);
    QComboBox* ZoomBox() const { return FZoomCombo; }

    // ---- Rulers and status bar ----
    QScrollArea* RulerScrollBox() const override { return FScrollBox; }
    TQVUnit RulerUnit() const override { return FRulerUnit; }
    void SetRulerUnit(TQVUnit unit);
    bool RulersVisible() const;
    void SetRulersVisible(bool visible);
    void RulerPressed(Qt::Orientation orientation) override;
    void RulerMoved(Qt::Orientation orientation, const QPoint& globalPos) override;
    void RulerReleased(Qt::Orientation orientation) override;
    QString StatusPanelText(int panel) const;
    QStatusBar* StatusBar() const { return FStatusBar; }
    TEdgeScroller& EdgeScroller() { return *FEdgeScroller; }
    QSpinBox* AngleBox() const { return FAngleSpin; }

    // ---- Actions ----
    QAction* FindAction(const QString& name) const;
    const QList<QAction*>& Actions() const { return FActions; }
    // Runs every action's update handler (the program runs them when idle).
    void UpdateActions();
    QMenu* ContextMenu() const { return FPopup; }

    // ---- IQVRoomView ----
    void SetRoom(TQV_Group* group) override;
    void FitSize() override;
    void InvalidateRulers() override;
    void UpdateFormUIL() override;
    void UpdateFormColors() override {}
    void UpdateCaption() override;
    void SetCaptionText(const QString& text) override;
    void TreeChanged() override;
    void InvalidateView() override;
    void ScrollIntoView(TQV_Object* obj) override;
    void SetBlinkObject(TQV_Object* obj) override;

    // ---- IQVViewHost ----
    TViewmode ViewMode() const override { return vmTableDesigner; }
    qint32 GetNextZoomStep(qint32 zoom) const override;
    qint32 GetPrevZoomStep(qint32 zoom) const override;
    void MarkPanningTool(bool) override {}
    void RemoveSelectedObjects() override;
    bool EditNewText(TNewTextRequest&) override { return false; }
    bool SelectImagePath(QString& path) override;
    bool AutoGroupTables() const override { return false; }
    void SelectGuest(TQV_Guest*, bool, bool) override {}
    void UpdateGuestScores() override {}
    void ContextPopup(TQV_Object* obj, const QPoint& globalPos) override;

    // The window's modified flag and caption.
    std::function<bool()> ModifiedGetter;
    std::function<void(bool)> ModifiedSetter;
    std::function<void()> CaptionChanged;
    // Dialogs, answered by tests: the data-set dialog ("OBJ_PROP"), the picture chooser and
    // the save dialog of object files.
    std::function<bool(const QString& formid, TGenericDataSet& data)> DataSetDialog;
    std::function<QString()> ImageChooser;
    std::function<QString(const TObjectFileDialogSettings& settings)> ObjectFileChooser;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateControls();
    void CreateActions();
    void BuildMenusAndToolbars();
    QAction* AddAction(const QString& name, std::function<void(QAction*)> execute,
                       std::function<void(QAction*)> update = {});
    void MakeRoot();
    void UpdateStatusBar();
    void RepaintDesign();
    TQV_Object* SingleSelected();
    TQV_SegmentObject* SingleShapeSegment();
    void RemoveSegments();
    void ConvertToSegments();
    void GraphProperties();
    void SaveSelection();
    void ApplyAngle(qint32 angle);
    void MoveInStack(void (TQV_Object::*move)());
    void UngroupSegments();
    TQV_Object* StoreDesign(TQV_Object* substobj, bool& produced);

    std::unique_ptr<TQV_TEGroup> FRoot;
    TQV_TableViewControl* FQVView = nullptr;
    QScrollArea* FScrollBox = nullptr;
    TQV_Object* FLoadedTableObject = nullptr;
    bool FModified = false;
    bool FObjTreeChanged = true;
    qint32 FSeatCount = 0;
    TQVUnit FRulerUnit = qvUnitMeter;
    bool FTrackingHorzHelpLine = false;
    bool FTrackingVertHelpLine = false;
    QList<TZoomStepEntry> FZoomEntries;
    TEdgeScroller* FEdgeScroller = nullptr;
    TRulerStrips FRulers;
    QComboBox* FZoomCombo = nullptr;
    QToolBar* FZoomBar = nullptr;
    QToolBar* FZoomToolBar = nullptr;
    QToolBar* FDesignToolBar = nullptr;
    QToolBar* FPropertyBar = nullptr;
    QToolBar* FLeftToolBar = nullptr;
    QSpinBox* FAngleSpin = nullptr;
    TColorPickCombo* FLineColorCombo = nullptr;
    TColorPickCombo* FFillColorCombo = nullptr;
    QComboBox* FLineWidthCombo = nullptr;
    QStatusBar* FStatusBar = nullptr;
    QLabel* FStatusPanels[4] = {};
    QMenu* FPopup = nullptr;
    QList<QAction*> FActions;
    TActionUpdaters FUpdaters;
    bool FUpdatingCombos = false;
    bool FFitPending = false;
};

} // namespace qv
