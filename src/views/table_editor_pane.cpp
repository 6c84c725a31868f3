/*
 * Builds and runs an editing pane in which a table is designed out of segments: a canvas shows a
 * tree owned through FRoot, with toolbars, rulers, property boxes and a status bar around it.
 * Commands are named actions, many paired with an updater; a selection change reruns the updaters,
 * which enable actions and also copy the selected object's values into the property boxes.
 * FUpdatingCombos keeps those copies from coming back as edits. Changes of the tree arrive in
 * TreeChanged, which outdates the cached seat count and queues a refit. Saving has the factory
 * build a table from the root and puts a copy into the library.
 */
#include "views/table_editor_pane.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/color_pick_combo.h"
#include "controls/menus.h"
#include "controls/numeric_edit.h"
#include "controls/typed_input.h"
#include "dialogs/dynamic_prompt.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "plan/designer_objects.h"
#include "plan/plan_services.h"
#include "plan/room_clipboard.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "plan/table_library.h"
#include "plan/text_object.h"
#include "plan/view_options.h"
#include "shell/window_shell.h"
#include "views/object_file_dialog.h"
#include "views/text_input_form.h"

#include <QAction>
#include <QAbstractItemView>
#include <QActionGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSpinBox>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>

namespace qv {

namespace {

// Does nothing without a shell, so the pane can also run on its own.
void ScheduleUpdate() {
    if (IQVWindowShell* shell = WindowShell()) shell->ScheduleActionUpdate();
}

// Accepts null. The type tag is tested before the cast, so an object with another tag gives null
// whatever its class.
TQV_SegmentObject* AsSegment(TQV_Object* obj) {
    return obj && obj->EObjType() == qvSegment ? dynamic_cast<TQV_SegmentObject*>(obj) : nullptr;
}

// Gives null for no object, for something that is no segment and for a segment that is no seat, so
// callers need a single test.
TQV_SegmentObject* AsSeatSegment(TQV_Object* obj) {
    TQV_SegmentObject* s = AsSegment(obj);
    return s && s->IsSeat() ? s : nullptr;
}

} // namespace

// ---- Construction ------------------------------------------------------------------------------

TTableEditorView::TTableEditorView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TableEditorView"));
    // What is typed into the designer's fields is a change of its design.
    SetTypedFieldKind(this, TTypedFieldKind::Design);
    // The controls must exist first: CreateActions captures the canvas pointer, connects to the
    // boxes and gives its updaters the boxes to write into.
    CreateControls();
    CreateActions();
    // The pane's own updaters run at once; the shell is then asked to refresh the actions it
    // manages.
    connect(FQVView, &TQV_ViewControl::SelectionChanged, this, [this] {
        UpdateActions();
        ScheduleUpdate();
    });
    // An angle typed for the segments chosen goes to them before another choice replaces them.
    connect(FQVView, &TQV_ViewControl::SelectionChanging, this, [this] { FinishTypedField(TTypedFieldKind::Design, FPropertyBar); });
    // The canvas keeps no separate modified state: reads and writes go through the pane, which may
    // itself pass them on to its own hooks.
    FQVView->ModifiedGetter = [this] { return EModified(); };
    FQVView->ModifiedSetter = [this](bool v) { SetEModified(v); };

    // Without system fields the pane starts at 100 percent, in metres, with rulers and grid shown.
    TGenericDataSet* sys = ShellSystemFields();
    FZoomEntries = FillZoomBox(*FZoomCombo);
    const qint32 zoom = sys ? sys->GetFieldAsInteger(QStringLiteral("SYS_ROOMVIEW_ZOOMFACTOR"), 100) : 100;
    FRulerUnit = StrToQVUnit(sys ? sys->GetField(QStringLiteral("SYS_ROOMVIEW_RULERUNIT")) : QString(), qvUnitMeter);
    // The stored setting may also yield the "none" unit; it becomes metres, so the corner button
    // and the rulers start with a real unit.
    if (FRulerUnit == qvUnitNone) FRulerUnit = qvUnitMeter;
    FRulers.Corner->setText(QVUnitToStr(FRulerUnit));
    FillLineWidthBox(*FLineWidthCombo);
    // The root comes before the first SetEZoomFactor, because that call runs the updaters and
    // UpdateStatusBar returns early while there is no root.
    MakeRoot();
    BuildMenusAndToolbars();
    SetRulersVisible(!sys || sys->GetFieldAsBoolean(QStringLiteral("SYS_TABLEEDITOR_SHOWRULER"), true));
    FQVView->SetShowGrid(!sys || sys->GetFieldAsBoolean(QStringLiteral("SYS_TABLEEDITOR_SHOWGRID"), true));
    SetEZoomFactor(zoom > 0 ? zoom : 100);
    if (IQVWindowShell* shell = WindowShell()) {
        if (QAction* zoomAction = shell->FindAction(QStringLiteral("ZOOM"))) {
            // The factor is read back after the canvas has received the shared action, so the zoom
            // box shows what the canvas now uses. A factor of zero or below becomes 100.
            FQVView->SetZoomAction(zoomAction);
            SetEZoomFactor(FQVView->zoomfactor() > 0 ? FQVView->zoomfactor() : 100);
        }
        // The shell gets the same update functions, so its own update pass and UpdateActions set
        // identical states.
        for (auto& [action, update] : FUpdaters) shell->SetActionUpdate(action, update);
    }
    // Cleared last, so that nothing done during setup counts as an edit of the design.
    FModified = false;
    UpdateActions();
}

// The order matters. The scroll timer stops first, then the canvas drops its selection, its
// remembered objects and its tree pointer, and the root forgets this view; after that the objects
// are freed. Qt deletes the child widgets later still, in the base class destructor, so the canvas
// must hold no pointer into the tree by then.
TTableEditorView::~TTableEditorView() {
    FEdgeScroller->Timer().stop();
    FQVView->ClearSelection();
    FQVView->ForgetObjects();
    if (FRoot) FRoot->RemoveView(this);
    FQVView->SetObjTree(nullptr);
    FRoot.reset();
}

// Creates and nests the widgets. The QToolBar objects made here and the popup menu get their
// entries later, in BuildMenusAndToolbars.
void TTableEditorView::CreateControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("DesignerTopBar"));
    // Two rows: the zoom and design tools, then the properties of the selection, so that no
    // tool hides behind an overflow button at the designer's usual width.
    auto* topRows = new QVBoxLayout(top);
    topRows->setContentsMargins(2, 2, 2, 2);
    topRows->setSpacing(2);
    auto* topLayout = new QHBoxLayout();
    topLayout->setSpacing(2);
    auto* propertyLayout = new QHBoxLayout();
    propertyLayout->setSpacing(2);
    topRows->addLayout(topLayout);
    topRows->addLayout(propertyLayout);
    const TZoomBarParts zoom = CreateZoomBar(top, [this](const QString& text) { ApplyZoomText(text); });
    FZoomBar = zoom.Bar;
    FZoomCombo = zoom.Box;
    // The pane's eventFilter checks the keys typed here and applies the text when the field loses
    // the focus.
    FZoomCombo->lineEdit()->installEventFilter(this);
    FZoomToolBar = new QToolBar(top);
    FDesignToolBar = new QToolBar(top);
    FPropertyBar = new QToolBar(top);
    FPropertyBar->setObjectName(QStringLiteral("RoomDesignerToolbarTop"));
    FAngleSpin = new QSpinBox(FPropertyBar);
    FAngleSpin->setObjectName(QStringLiteral("AngleEdit"));
    // A full turn is accepted in both directions, so -90 can be typed as well as 270.
    FAngleSpin->setRange(-360, 360);
    FAngleSpin->setAlignment(Qt::AlignRight);
    // Without keyboard tracking valueChanged waits until typing is finished: entering 45 turns the
    // object once to 45, not first to 4.
    FAngleSpin->setKeyboardTracking(false);
    WatchNumberKeys(FAngleSpin);
    // Stays off until the SEL_ROTATE updater finds a single selected object that can be rotated.
    FAngleSpin->setEnabled(false);
    // valueChanged also fires when the updater sets the value, so the flag is needed to tell a
    // shown angle from an entered one.
    connect(FAngleSpin, &QSpinBox::valueChanged, this, [this](int value) {
        if (!FUpdatingCombos) ApplyAngle(value);
    });
    FLineColorCombo = new TColorPickCombo(FPropertyBar);
    FFillColorCombo = new TColorPickCombo(FPropertyBar);
    // A shape may go without a fill; colorChosen stores that choice as 0.
    FFillColorCombo->SetAllowNoColor(true);
    FLineWidthCombo = new QComboBox(FPropertyBar);
    FLineWidthCombo->setObjectName(QStringLiteral("LineWidthCombo"));
    FLineWidthCombo->setItemDelegate(new TLineWidthDelegate(FLineWidthCombo));
    FLineWidthCombo->setMinimumWidth(70);
    topLayout->addWidget(FZoomBar);
    topLayout->addWidget(FZoomToolBar);
    topLayout->addWidget(FDesignToolBar);
    topLayout->addStretch(1);
    propertyLayout->addWidget(FPropertyBar, 1);
    outer->addWidget(top);

    auto* middle = new QHBoxLayout();
    middle->setSpacing(0);
    FLeftToolBar = new QToolBar(this);
    FLeftToolBar->setOrientation(Qt::Vertical);
    middle->addWidget(FLeftToolBar);
    auto* plan = new QGridLayout();
    plan->setSpacing(0);
    FRulers = CreateRulerStrips(this, this);
    connect(FRulers.Corner, &QToolButton::clicked, this, [this] { SetRulerUnit(NextRulerUnit(FRulerUnit)); });
    FScrollBox = new QScrollArea(this);
    FScrollBox->setObjectName(QStringLiteral("PlanArea"));
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->viewport()->setObjectName(QStringLiteral("PlanViewport"));
    FScrollBox->viewport()->setStyleSheet(QStringLiteral("#PlanViewport { background-color: #FFD3CC; }"));
    FQVView = new TQV_TableViewControl(nullptr, this);
    FQVView->setGeometry(0, 0, 400, 400);
    FScrollBox->setWidget(FQVView);
    // Two filters with separate jobs: the one on the canvas follows drags for edge scrolling, the
    // one on the viewport catches right clicks that land beside the canvas.
    FQVView->installEventFilter(this);
    FScrollBox->viewport()->installEventFilter(this);
    plan->addWidget(FRulers.Horz, 0, 0, 1, 2);
    plan->addWidget(FRulers.Vert, 1, 0);
    plan->addWidget(FScrollBox, 1, 1);
    middle->addLayout(plan, 1);
    outer->addLayout(middle, 1);
    ConnectRulersToScrolling(FRulers, FScrollBox);

    FStatusBar = new QStatusBar(this);
    // UpdateStatusBar writes panel 1 with the seat count, panel 2 with the position of the
    // selection and panel 3 with its size.
    CreateStatusPanels(*FStatusBar, FStatusPanels);
    outer->addWidget(FStatusBar);
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("TABLE_DESIGNCONTEXTMENU"));
    FEdgeScroller = new TEdgeScroller(FScrollBox, this);
}

// The root has no parent, since the pane owns it through FRoot. The view registered here has to be
// taken off with RemoveView before the root is freed, as NewTable and the destructor do.
void TTableEditorView::MakeRoot() {
    FRoot = std::make_unique<TQV_TEGroup>(nullptr, TGPRect{0, 0, 60, 60});
    FRoot->SetView(this);
}

// The name is the key under which FindAction and the menu definitions look for the action. An
// empty execute is allowed for entries that just hold a submenu or serve their updater.
QAction* TTableEditorView::AddAction(const QString& name, std::function<void(QAction*)> execute,
                                     std::function<void(QAction*)> update) {
    return AddPaneActionTo(this, FActions, FUpdaters, name, std::move(execute), std::move(update));
}

QAction* TTableEditorView::FindAction(const QString& name) const {
    return FindActionByName(&FActions, name);
}

// Updaters do more than enable actions: some write into the angle, colour and width boxes, and one
// fills the status bar. Code called from them must not start an edit.
void TTableEditorView::UpdateActions() {
    RunActionUpdaters(FUpdaters);
}

// ---- Actions -----------------------------------------------------------------------------------

void TTableEditorView::CreateActions() {
    // Copied into the lambdas as a plain pointer, which works because the canvas stays the same
    // for the life of the pane. FRoot has to be read through this on each call, since NewTable
    // replaces it.
    TQV_TableViewControl* v = FQVView;
    // An action group is exclusive by default, so checking one tool unchecks the one before.
    auto* tools = new QActionGroup(this);
    const struct {
        const char* name;
        TRoomEditMode mode;
    } toolDefs[] = {{"TE_TOOL_SELECT", remSelect},      {"TE_TOOL_RECTSEGMENT", remRect},
                    {"TE_TOOL_RRECTSEGMENT", remRoundRect}, {"TE_TOOL_OVALSEGMENT", remOval},
                    {"TE_TOOL_LABELSEGMENT", remText},  {"TE_TOOL_IMAGESEGMENT", remImage},
                    {"ZOOM_SELECTION", remZoomRect},    {"ZOOM_OBJECT", remZoomObj}};
    for (const auto& tool : toolDefs) {
        const TRoomEditMode mode = tool.mode;
        QAction* a = AddAction(QString::fromLatin1(tool.name), [v, mode](QAction*) { v->SetCurrentEditMode(mode); },
                               [v, mode](QAction* a) {
                                   // Just the tool matching the canvas's mode checks itself and
                                   // the group clears the other. The buttons thereby also follow
                                   // mode changes that did not start from these actions.
                                   if (v->CurrentEditMode() == mode) a->setChecked(true);
                               });
        a->setCheckable(true);
        tools->addAction(a);
        if (mode == remSelect) a->setChecked(true);
    }

    // Zoom.
    AddAction(QStringLiteral("ZOOM_MINUS"), [this](QAction*) { SetEZoomFactor(GetPrevZoomStep(ZoomFactor())); },
              [this](QAction* a) { a->setEnabled(ZoomFactor() > 10); });
    // The step buttons work between 10 and 100: minus is off at 10 and below, plus is off at 100
    // and above.
    AddAction(QStringLiteral("ZOOM_PLUS"), [this](QAction*) { SetEZoomFactor(GetNextZoomStep(ZoomFactor())); },
              [this](QAction* a) { a->setEnabled(ZoomFactor() < 100); });
    AddAction(QStringLiteral("ZOOM_OPT"), [this](QAction*) { SetEZoomFactor(100); },
              [this](QAction* a) { a->setEnabled(ZoomFactor() != 100); });

    // Segments.
    AddAction(QStringLiteral("TE_REMOVESEGMENT"), [this](QAction*) { RemoveSegments(); },
              [this, v](QAction* a) { a->setEnabled(FRoot && v->SelectionCount() > 0); });
    // Makes the updater for the four stacking commands, which need one selected object with a
    // sibling on the side it would move to. A later child lies further in front: of three siblings
    // the middle one can go both ways, the last one just backwards.
    const auto oneWith = [this](bool next) {
        return [this, next](QAction* a) {
            TQV_Object* one = SingleSelected();
            TQV_Object* parent = one ? one->EParent() : nullptr;
            a->setEnabled(parent && (next ? parent->GetNextChild(one) : parent->GetPreviousChild(one)));
        };
    };
    AddAction(QStringLiteral("ONE_TO_FRONT"), [this](QAction*) { MoveInStack(&TQV_Object::BringOneFront); }, oneWith(true));
    AddAction(QStringLiteral("ONE_TO_BACK"), [this](QAction*) { MoveInStack(&TQV_Object::SendOneBack); }, oneWith(false));
    AddAction(QStringLiteral("TO_FRONT"), [this](QAction*) { MoveInStack(&TQV_Object::BringToFront); }, oneWith(true));
    AddAction(QStringLiteral("TO_BACK"), [this](QAction*) { MoveInStack(&TQV_Object::SendToBack); }, oneWith(false));
    AddAction(
        QStringLiteral("GROUP_SEGMENTS"),
        [this, v](QAction*) {
            // Taken as a copy, so that grouping may change the canvas's selection without
            // disturbing the list being grouped.
            const TQV_OBjectList sel = v->SelectedObjects();
            // Tested again here, because the enabled state is just as fresh as the last updater
            // run.
            if (sel.size() < 2) return;
            TQV_Object* group = v->GroupSegments(sel);
            v->SelectObject(group, true);
            RepaintDesign();
        },
        [v](QAction* a) { a->setEnabled(v->SelectionCount() > 1); });
    AddAction(QStringLiteral("UNGROUP_SEGMENTS"), [this](QAction*) { UngroupSegments(); }, [this](QAction* a) {
        TQV_Object* one = SingleSelected();
        a->setEnabled(one && one->EObjType() == qvObjGroup);
    });
    AddAction(QStringLiteral("CONVERT_TO_SEGMENTS"), [this](QAction*) { ConvertToSegments(); }, [this](QAction* a) {
        TQV_Object* one = SingleSelected();
        a->setEnabled(one && one->IsTable());
    });
    AddAction(QStringLiteral("DUPLICATE_SELECTION"), [v](QAction*) { v->DuplicateSelection(); },
              [v](QAction* a) { a->setEnabled(v->CanDuplicate()); });
    AddAction(QStringLiteral("COPY_SELECTION"), [v](QAction*) { v->CopySelectionToClipboard(); },
              [v](QAction* a) { a->setEnabled(v->CanCopy()); });
    // Depends on the clipboard and not on the selection, so its state reflects the clipboard at
    // the last updater run.
    AddAction(QStringLiteral("INSERT_FROM_CLIPBOARD"), [v](QAction*) { v->PasteFromClipboard(); },
              [](QAction* a) { a->setEnabled(TQV_TableViewControl::CanPasteSegments()); });
    AddAction(QStringLiteral("SAVE_SELECTION"), [this](QAction*) { SaveSelection(); },
              [this, v](QAction* a) { a->setEnabled(FRoot && v->SelectionCount() > 0); });

    // Saving to the library.
    AddAction(QStringLiteral("TE_SAVE_TABLE"), [this](QAction*) { SaveTable(); });
    // Storing under a new entry needs at least one object in the design. TE_SAVE_TABLE has no
    // updater and so is not bound to this condition.
    const auto hasChildren = [this](QAction* a) { a->setEnabled(FRoot && FRoot->GetChildCount() > 0); };
    AddAction(QStringLiteral("TE_SAVE_AS_TABLE"), [this](QAction*) { SaveAsTable(); }, hasChildren);
    AddAction(QStringLiteral("TE_SAVE_TABLE_AS"), [this](QAction*) { SaveTableAs(); }, hasChildren);
    AddAction(QStringLiteral("TE_SAVE_SELECTION_AS_TABLE"), {}, [](QAction* a) { a->setEnabled(false); });

    // Properties.
    AddAction(QStringLiteral("GRAPH_PROPERTIES"), [this](QAction*) { GraphProperties(); }, [this](QAction* a) {
        // Three cases: hidden without a single selected object, shown but disabled when that
        // object is no segment, enabled when it is one.
        TQV_Object* one = SingleSelected();
        a->setVisible(one != nullptr);
        a->setEnabled(AsSegment(one) != nullptr);
    });
    AddAction(
        QStringLiteral("TEXT_PROPERTIES"),
        [this](QAction*) {
            auto* text = dynamic_cast<TQV_TextObject*>(SingleSelected());
            if (!text) return;
            TFormTextInput form(this);
            form.SetETextObj(text);
            if (form.exec() != QDialog::Accepted) return;
            // New text can change the size of the object, so the canvas is fitted before it is
            // repainted.
            FQVView->FitSize();
            RepaintDesign();
            SetEModified(true);
        },
        [this](QAction* a) {
            TQV_Object* one = SingleSelected();
            a->setVisible(one != nullptr);
            a->setEnabled(dynamic_cast<TQV_TextObject*>(one) != nullptr);
        });
    AddAction(
        QStringLiteral("SEL_ROTATE"),
        [this](QAction*) {
            // The action itself turns nothing. It leads the user to the angle box, whose
            // valueChanged then calls ApplyAngle.
            FAngleSpin->setFocus();
            FAngleSpin->selectAll();
        },
        [this](QAction* a) {
            TQV_Object* one = SingleSelected();
            const bool on = one && one->CanRotate();
            a->setEnabled(on);
            FAngleSpin->setEnabled(on);
            // While the box has the focus its value is left alone, because an updater run in the
            // middle of typing would overwrite the digits.
            if (!FAngleSpin->hasFocus()) {
                FUpdatingCombos = true;
                FAngleSpin->setValue(on ? one->GetAngle() : 0);
                FUpdatingCombos = false;
            }
        });
    // Shared by both colour actions. With one shape selected the box shows its colour; with
    // nothing selected the box stays usable for choosing the canvas's current colour; with another
    // selection it is disabled.
    const auto colorUpdate = [this, v](QAction* a, bool fill) {
        TColorPickCombo* combo = fill ? FFillColorCombo : FLineColorCombo;
        TQV_SegmentObject* shape = SingleShapeSegment();
        if (shape) {
            a->setEnabled(true);
            // Showing the shape's colour must not count as a choice, or colorChosen would write it
            // back and mark the design modified.
            FUpdatingCombos = true;
            combo->SetActiveColor(RefFromColor(QColor::fromRgba(fill ? shape->FillColor() : shape->LineColor())));
            FUpdatingCombos = false;
        } else {
            a->setEnabled(v->Selection().isEmpty());
        }
        combo->setEnabled(a->isEnabled());
        if (v->Selection().isEmpty()) FLineWidthCombo->setEnabled(true);
    };
    AddAction(QStringLiteral("SEL_LINECOLOR"), [this](QAction*) { FLineColorCombo->showPopup(); },
              [colorUpdate](QAction* a) { colorUpdate(a, false); });
    AddAction(QStringLiteral("SEL_FILLCOLOR"), [this](QAction*) { FFillColorCombo->showPopup(); },
              [colorUpdate](QAction* a) { colorUpdate(a, true); });
    AddAction(
        QStringLiteral("SEL_LINEWIDTH"),
        [this, v](QAction*) {
            const int index = FLineWidthCombo->currentIndex();
            if (index < 0) return;
            // The width is kept as item data, so it does not depend on the row's position or text.
            const int width = FLineWidthCombo->itemData(index).toInt();
            if (TQV_SegmentObject* shape = SingleShapeSegment()) {
                shape->SetLineWidth(width);
                shape->UpdateObject();
                SetEModified(true);
                RepaintDesign();
            }
            // The width also becomes the canvas's current one, whether or not a shape was changed.
            v->SetCurrentLineWidth(float(width));
        },
        [this, v](QAction* a) {
            FLineWidthCombo->setToolTip(a->toolTip());
            if (TQV_SegmentObject* shape = SingleShapeSegment()) {
                a->setEnabled(true);
                FLineWidthCombo->setEnabled(true);
                // An open list is left alone, so that an updater run does not move the entry under
                // the user's hand.
                if (!FLineWidthCombo->view()->isVisible()) {
                    FUpdatingCombos = true;
                    // A width that is not in the list gives index -1 and an empty box; the execute
                    // part above returns on that index and leaves the shape as it is.
                    FLineWidthCombo->setCurrentIndex(FLineWidthCombo->findData(shape->LineWidth()));
                    FUpdatingCombos = false;
                }
                return;
            }
            const bool none = v->Selection().isEmpty();
            a->setEnabled(none);
            FLineWidthCombo->setEnabled(none);
        });
    // The activated signal comes from a user's choice, also when the same entry is picked again,
    // and not from setCurrentIndex.
    connect(FLineWidthCombo, &QComboBox::activated, this, [this] {
        if (!FUpdatingCombos) FindAction(QStringLiteral("SEL_LINEWIDTH"))->trigger();
    });
    // Changes the selected shape, if there is one, and in either case makes the colour the
    // canvas's current one. Just the change of a shape marks the design modified.
    const auto colorChosen = [this, v](bool fill) {
        if (FUpdatingCombos) return;
        TColorPickCombo* combo = fill ? FFillColorCombo : FLineColorCombo;
        // No colour is stored as 0, a value with zero alpha. Opaque black is 0xFF000000, so the
        // two cannot be confused.
        const quint32 color = combo->NoColor() ? 0u : quint32(ColorFromRef(combo->ActiveColor()).rgba());
        if (TQV_SegmentObject* shape = SingleShapeSegment()) {
            if (fill)
                shape->SetFillColor(color);
            else
                shape->SetLineColor(color);
            SetEModified(true);
            RepaintDesign();
        }
        if (fill)
            v->SetCurrentFillColor(color);
        else
            v->SetCurrentLineColor(color);
    };
    connect(FLineColorCombo, &TColorPickCombo::Changed, this, [colorChosen] { colorChosen(false); });
    connect(FFillColorCombo, &TColorPickCombo::Changed, this, [colorChosen] { colorChosen(true); });

    // Grid, rulers and view options.
    QAction* grid = AddAction(QStringLiteral("SHOW_GRID"), [v](QAction* a) { v->SetShowGrid(a->isChecked()); },
                              [v](QAction* a) { a->setChecked(v->ShowGrid()); });
    grid->setCheckable(true);
    QAction* snap = AddAction(
        QStringLiteral("SNAP_TO_GRID"),
        [v](QAction* a) {
            // Switching on sets the grid and the help line magnet together, and switching off
            // clears both. The check mark follows the grid magnet alone.
            v->SetMagnetModes(a->isChecked() ? TMagnetModes{mmGridMagnetic, mmHelpLineMagnetic} : TMagnetModes{});
        },
        [v](QAction* a) { a->setChecked(v->MagnetModes().Contains(mmGridMagnetic)); });
    snap->setCheckable(true);
    // Toggles from the rulers' real state, not from the check mark, which the updater then sets to
    // match.
    QAction* ruler = AddAction(QStringLiteral("SHOW_RULER"), [this](QAction*) { SetRulersVisible(!RulersVisible()); },
                               [this](QAction* a) { a->setChecked(RulersVisible()); });
    ruler->setCheckable(true);
    const struct {
        const char* name;
        TViewOption option;
    } options[] = {{"SHOW_SEGMENT_FRAMES", voTableEditorSegmentFrames},
                   {"SHOW_SEATNUMBER", voSeatNumbers},
                   {"SHOW_GUESTNAME", voGuestLabelsFull},
                   {"SHOW_TABLENAME", voTableLabels},
                   {"SHOW_DISTANCE", voDistanceCircle}};
    for (const auto& o : options) {
        const TViewOption option = o.option;
        QAction* a = AddAction(
            QString::fromLatin1(o.name),
            [this, v, option](QAction* a) {
                v->SetViewOption(option, a->isChecked());
                RepaintDesign();
            },
            [this, v, option](QAction* a) {
                a->setChecked(v->viewoptions().Contains(option));
                if (option == voDistanceCircle) a->setEnabled(FRoot != nullptr);
            });
        a->setCheckable(true);
    }

    // Label positions of a seat segment.
    AddAction(QStringLiteral("TE_LABELPOS_SEL"), {}, [this](QAction* a) {
        // This entry carries the submenu of label positions and appears for a single selected seat
        // segment.
        const bool on = AsSeatSegment(SingleSelected()) != nullptr;
        a->setVisible(on);
        a->setEnabled(on);
    });
    const char* positions[] = {"TE_LABELPOS_TOP",    "TE_LABELPOS_TOPRIGHT", "TE_LABELPOS_RIGHT",
                               "TE_LABELPOS_BOTTOMRIGHT", "TE_LABELPOS_BOTTOM", "TE_LABELPOS_BOTTOMLEFT",
                               "TE_LABELPOS_LEFT",   "TE_LABELPOS_TOPLEFT"};
    auto* labelMenu = new QMenu(this);
    FindAction(QStringLiteral("TE_LABELPOS_SEL"))->setMenu(labelMenu);
    // The names must stand in the order of the enum values from slpTop on, since the position is
    // computed from the index: tag 2 pairs TE_LABELPOS_RIGHT with slpTop + 2. Changing the order
    // on one side alone mislabels the entries.
    for (int tag = 0; tag < 8; ++tag) {
        const auto pos = TSeatLabelPosition(int(slpTop) + tag);
        QAction* a = AddAction(
            QString::fromLatin1(positions[tag]),
            [this, pos](QAction*) {
                // Choosing the stored position again changes nothing and leaves the design
                // unmodified. The check mark uses ShownLabelPos instead, so picking a ticked entry
                // still stores it when the two differ.
                if (TQV_SegmentObject* seat = AsSeatSegment(SingleSelected()); seat && seat->ELabelPos() != pos) {
                    seat->SetELabelPos(pos);
                    RepaintDesign();
                    SetEModified(true);
                }
            },
            [this, pos](QAction* a) {
                TQV_SegmentObject* seat = AsSeatSegment(SingleSelected());
                a->setEnabled(seat != nullptr);
                a->setChecked(seat && seat->ShownLabelPos() == pos);
            });
        a->setCheckable(true);
        labelMenu->addAction(a);
    }

    // Has no command of its own; it exists so that an updater run refreshes the status bar along
    // with the actions.
    AddAction(QStringLiteral("STATUSBARUPDATE"), {}, [this](QAction*) { UpdateStatusBar(); });
    AddAction(QStringLiteral("SELECT_NEXT"), [](QAction*) {});
    AddAction(QStringLiteral("ZoomFactorUpdate"), {}, [](QAction* a) { a->setEnabled(false); });
    AddAction(QStringLiteral("LABEL_ZOOM"), [](QAction*) {});

    IQVWindowShell* shell = WindowShell();
    // Works on the finished list, so actions have to be added above this call to get their texts
    // and images.
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : nullptr);
    // Tab belongs to SELECT_NEXT only when the language store gives it; the canvas takes Tab
    // otherwise.
    for (QAction* a : std::as_const(FActions)) {
        // Limits the shortcuts to times when the focus is inside this pane, so that the same keys
        // can serve another pane without becoming ambiguous. Adding the action to the widget makes
        // its shortcut work even if no menu or toolbar shows it.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
    }
}

// Can be run again, as UpdateFormUIL does: the popup and the three defined toolbars are cleared
// before they are refilled, so entries do not double.
void TTableEditorView::BuildMenusAndToolbars() {
    // Filled a single time, because it takes in the live input widgets and not just actions that
    // can be cleared and added again.
    if (FPropertyBar->actions().isEmpty())
        FillZoomAndPropertyBars(FZoomBar, FPropertyBar, FActions, FAngleSpin, FLineColorCombo, FLineWidthCombo,
                                FFillColorCombo);
    IQVWindowShell* shell = WindowShell();
    // The definitions come from the shell. Without one the popup stays empty, and ContextPopup
    // then shows nothing.
    if (!shell) return;
    FPopup->clear();
    shell->ConfigurePopupMenuFromDefinition(FPopup, QStringLiteral("TABLE_DESIGNCONTEXTMENU"), &FActions);
    const std::pair<QToolBar*, const char*> bars[] = {{FZoomToolBar, "TABLE_ZOOMTOOLBAR"},
                                                      {FDesignToolBar, "TABLE_DESIGNTOOLBAR"},
                                                      {FLeftToolBar, "TABLE_DESIGNTOOLBAR_LEFT"}};
    for (const auto& [bar, id] : bars) {
        bar->clear();
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setIconSize(QSize(16, 16));
        shell->ConfigureToolbarFromDefinition(bar, QString::fromLatin1(id), &FActions);
    }
}

// ---- Editing commands --------------------------------------------------------------------------

TQV_Object* TTableEditorView::SingleSelected() {
    // An empty and a multiple selection both give null, so commands for one object treat them
    // alike.
    const TQV_OBjectList& sel = FQVView->SelectedObjects();
    return sel.size() == 1 ? sel.first() : nullptr;
}

// Guards the colour and line width commands. When it gives null they change no object, just the
// canvas's current values.
TQV_SegmentObject* TTableEditorView::SingleShapeSegment() {
    TQV_SegmentObject* s = AsSegment(SingleSelected());
    return s && s->IsShapeObject() ? s : nullptr;
}

// Going through the root reaches the views registered with it; without a root the canvas is
// repainted directly.
void TTableEditorView::RepaintDesign() {
    if (FRoot)
        FRoot->InvalidateViews();
    else
        FQVView->update();
}

// Runs the deletion through its action. The enabled state is set first, because triggering a
// disabled action does nothing and the last updater run may be older than the selection.
void TTableEditorView::RemoveSelectedObjects() {
    if (QAction* a = FindAction(QStringLiteral("TE_REMOVESEGMENT"))) {
        a->setEnabled(FRoot && FQVView->SelectionCount() > 0);
        if (a->isEnabled()) a->trigger();
    }
}

void TTableEditorView::RemoveSegments() {
    if (!FRoot) return;
    // A list of its own, so the loop does not depend on a selection that may change while children
    // are being removed.
    const TQV_OBjectList sel = WithoutOwnedObjects(FQVView->SelectedObjects());
    if (sel.isEmpty()) return;
    // Done while the objects are still in the tree, so that no editing goes on in one that is
    // about to leave it.
    FQVView->ClearEditObject();
    // Keeps the removed objects alive until the canvas has let go of its selection, its context
    // menu object and its other references. Freeing them inside the loop would leave the canvas
    // with dangling pointers. For a selection A, B, C the vector holds C, B, A, and popping from
    // the back frees A first.
    std::vector<std::unique_ptr<TQV_Object>> removed;
    for (qsizetype i = sel.size() - 1; i >= 0; --i) {
        TQV_Object* obj = sel[i];
        // Guests leave the table while it still belongs to the tree.
        if (auto* table = dynamic_cast<TQV_Table*>(obj)) table->UnseatAllGuests();
        if (TQV_Object* parent = obj->EParent()) removed.push_back(parent->RemoveChild(obj));
    }
    FQVView->ClearSelection();
    FQVView->SetContextMenuObject(nullptr);
    FQVView->PruneObjects();
    FRoot->TreeChange();
    RepaintDesign();
    while (!removed.empty()) removed.pop_back();
}

// Takes the stacking method as a member pointer, so that the four commands share the same checks
// and follow-up. An object without a parent has no siblings to be moved among.
void TTableEditorView::MoveInStack(void (TQV_Object::*move)()) {
    TQV_Object* one = SingleSelected();
    if (!one || !one->EParent()) return;
    (one->*move)();
    // The tree change renumbers the seat segments in their new order.
    one->TreeChange();
    RepaintDesign();
    SetEModified(true);
}

void TTableEditorView::UngroupSegments() {
    TQV_Object* group = SingleSelected();
    if (!group || group->EObjType() != qvObjGroup) return;
    // The selection is emptied first, so that it does not point at the group while that is taken
    // apart.
    FQVView->SelectObject(nullptr, true);
    FQVView->DissolveGroup(group);
    RepaintDesign();
}

void TTableEditorView::ConvertToSegments() {
    auto* table = dynamic_cast<TQV_Table*>(SingleSelected());
    if (!table || !FRoot) return;
    // Noted before the table leaves the tree, because the copy has to take over this position.
    const TGPRect r = table->ERect();
    TQV_Object* copy = table->CreateTableEditorCopy(FRoot.get());
    FQVView->SelectObject(nullptr, true);
    // Ownership moves into old, which keeps the table alive until the canvas has pruned its
    // references; old.reset() below then frees it.
    std::unique_ptr<TQV_Object> old = FRoot->RemoveChild(table);
    FQVView->PruneObjects();
    if (copy) {
        // Moved while still one object, so its parts keep their places relative to each other.
        // Dissolving the group afterwards makes them separate segments.
        copy->MoveAbsolute(r.X, r.Y);
        if (copy->EObjType() == qvObjGroup) FQVView->DissolveGroup(copy);
    }
    old.reset();
    FRoot->TreeChange();
    FQVView->FitSize();
    RepaintDesign();
}

void TTableEditorView::GraphProperties() {
    TQV_SegmentObject* seg = AsSegment(SingleSelected());
    if (!seg) return;
    TGenericDataSet data;
    const TGPRect r = seg->ERect();
    data.SetField(QStringLiteral("XPOS"), QString::number(r.X));
    data.SetField(QStringLiteral("YPOS"), QString::number(r.Y));
    data.SetField(QStringLiteral("WIDTH"), QString::number(r.Width));
    data.SetField(QStringLiteral("HEIGHT"), QString::number(r.Height));
    // A segment of fixed size sets an extra field that tells the dialog to update the position
    // alone.
    if (!seg->CanResize()) {
        data.SetField(QStringLiteral("_UPDATEFIELDS_"), QStringLiteral("_POS_ONLY"));
        data.SetField(QStringLiteral("_POS_ONLY"), QStringLiteral("1"));
    }
    // A DataSetDialog hook, when set, replaces the built-in dialog and has to fill the same
    // fields.
    const bool ok = DataSetDialog ? DataSetDialog(QStringLiteral("OBJ_PROP"), data)
                                  : ShowDynamicDialog(QStringLiteral("OBJ_PROP"), data);
    if (!ok) return;
    // A value that is no whole number in range keeps the old one.
    const auto read = [&data](const char* field, qint32 old) {
        // Spaces around the number are ignored: " 12 " gives 12, while "12.5" or an empty field
        // keeps the old value.
        bool good = false;
        const qint32 v = data.GetField(QString::fromLatin1(field)).trimmed().toInt(&good);
        return good ? v : old;
    };
    seg->SetWidth(read("WIDTH", r.Width));
    seg->SetHeight(read("HEIGHT", r.Height));
    // The position is set after the size, so the object ends at the requested place even if
    // resizing has shifted it.
    seg->MoveAbsolute(read("XPOS", r.X), read("YPOS", r.Y));
    seg->UpdateObject();
    SetEModified(true);
    FQVView->FitSize();
    RepaintDesign();
}

void TTableEditorView::SaveSelection() {
    TGenericDataSet* sys = ShellSystemFields();
    if (!sys || FQVView->Selection().isEmpty()) return;
    // The callback supplies the file choice: the ObjectFileChooser hook when set, the pane's own
    // dialog otherwise.
    SaveSelectionWithDialog(FQVView->Selection(), *sys, [this](const TObjectFileDialogSettings& s) {
        return ObjectFileChooser ? ObjectFileChooser(s) : ChooseObjectFile(this, s);
    });
}

// An unchanged angle returns early, so leaving the box without a new value does not mark the
// design modified.
void TTableEditorView::ApplyAngle(qint32 angle) {
    TQV_Object* one = SingleSelected();
    if (!one || !one->CanRotate() || one->GetAngle() == angle) return;
    one->SetAngle(angle);
    FQVView->FitSize();
    RepaintDesign();
    SetEModified(true);
}

// The path is overwritten even when the choice is cancelled, and false then means it is empty.
// Callers have to test the result before using it.
bool TTableEditorView::SelectImagePath(QString& path) {
    if (ImageChooser)
        path = ImageChooser();
    else
        path = QFileDialog::getOpenFileName(this, QString(), QString(),
                                            LocalizeString(QStringLiteral("FILE_FILTERS"), QStringLiteral("IMAGE_FILES"),
                                                           QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.svg)")));
    return !path.isEmpty();
}

// ---- Design ------------------------------------------------------------------------------------

bool TTableEditorView::EModified() const {
    return ModifiedGetter ? ModifiedGetter() : FModified;
}

// With hooks set the flag lives outside the pane. Getter and setter belong together: with just one
// of them set, reads and writes would go to different places.
void TTableEditorView::SetEModified(bool value) {
    if (ModifiedSetter)
        ModifiedSetter(value);
    else
        FModified = value;
}

// Remembers the library object that SaveTable replaces. The pane does not own it, and the caption
// callback runs just when the pointer changes.
void TTableEditorView::SetELoadedTableObject(TQV_Object* obj) {
    if (FLoadedTableObject == obj) return;
    FLoadedTableObject = obj;
    if (CaptionChanged) CaptionChanged();
}

// Without this the next SaveTable would hand a dangling pointer to the library. With null it goes
// through SaveTableAs and makes a new entry.
void TTableEditorView::ObjectDeleted(TQV_Object* obj) {
    if (obj && obj == FLoadedTableObject) SetELoadedTableObject(nullptr);
}

// Detaches the canvas and the view in the same order as the destructor, then starts over with a
// fresh root.
void TTableEditorView::NewTable() {
    FQVView->ClearSelection();
    FQVView->ClearEditObject();
    FQVView->ForgetObjects();
    if (FRoot) FRoot->RemoveView(this);
    FQVView->SetObjTree(nullptr);
    FRoot.reset();
    MakeRoot();
    // The cached number belongs to the old root, so the next SeatCount call must count again.
    FObjTreeChanged = true;
    SetELoadedTableObject(nullptr);
    SetEModified(false);
    UpdateCaption();
    // SetELoadedTableObject stays silent when there was no library object before; this call covers
    // that case.
    if (CaptionChanged) CaptionChanged();
}

// Adds to the present root without emptying it and leaves FLoadedTableObject alone, so a caller
// wanting a fresh design runs NewTable first and sets the library object itself.
void TTableEditorView::LoadTable(TQV_Object* table) {
    if (!table || !FRoot) return;
    // Works on a copy, because the move to 0, 0 must not shift the table that was passed in.
    std::unique_ptr<TQV_Object> copy(table->CreateCopy(nullptr, false, false));
    if (!copy) return;
    copy->MoveAbsolute(0, 0);
    TQV_Object* design = copy->CreateTableEditorCopy(FRoot.get());
    copy.reset();
    if (design && design->EObjType() == qvObjGroup) FQVView->DissolveGroup(design);
    FRoot->TreeChange();
    FRoot->EnsureTreeNumbering();
    FQVView->FitSize();
    RepaintDesign();
    // Comes last, because a tree change reported to TreeChanged marks the design modified.
    SetEModified(false);
}

// Counts just after a change and returns the kept number otherwise, which matters because the
// status bar asks on each updater run.
qint32 TTableEditorView::SeatCount() {
    if (FObjTreeChanged) {
        FSeatCount = FRoot ? FRoot->GetSeatCount() : 0;
        FObjTreeChanged = false;
    }
    return FSeatCount;
}

// The design as a custom table stored in the library, replacing substobj when given. produced
// tells whether the factory made a table.
TQV_Object* TTableEditorView::StoreDesign(TQV_Object* substobj, bool& produced) {
    // Set before the early returns, so that they report that no table was made.
    produced = false;
    // An angle still being typed is part of the design; one refused (said at the field) stops the save.
    if (!FinishTypedField(TTypedFieldKind::Design, this)) return nullptr;
    if (!FRoot || !TableFactory || !TableLibrary) return nullptr;
    // The table built here is temporary and freed on return. The library stores a copy, and the
    // returned pointer refers to that copy, which the library owns.
    std::unique_ptr<TQV_Table> table = TableFactory->CreateCustomTable(FRoot.get());
    if (!table) return nullptr;
    produced = true;
    return TableLibrary->AddCopyToCategory(*table, QString(OwnTablesCategory), substobj);
}

void TTableEditorView::SaveAsTable() {
    bool produced = false;
    // A design holding a table is refused, a cancelled name dialog stores nothing: either way
    // the design stays as it is, modified.
    TQV_Object* stored = StoreDesign(nullptr, produced);
    if (!stored) return;
    SetELoadedTableObject(stored);
    SetEModified(false);
    UpdateCaption();
}

// Replaces the known library object, or makes a new entry on the first save. When nothing is
// stored, the modified flag and the remembered object stay as they are.
void TTableEditorView::SaveTable() {
    if (!FLoadedTableObject) {
        SaveTableAs();
        return;
    }
    bool produced = false;
    TQV_Object* stored = StoreDesign(FLoadedTableObject, produced);
    if (stored) {
        // Written directly, so the caption callback below runs even if the library returns the
        // same pointer; SetELoadedTableObject would skip it then.
        FLoadedTableObject = stored;
        SetEModified(false);
        if (CaptionChanged) CaptionChanged();
    }
}

void TTableEditorView::SaveTableAs() {
    bool produced = false;
    // Passing null makes a new entry even if the design came from the library. Later SaveTable
    // calls replace this new entry.
    TQV_Object* stored = StoreDesign(nullptr, produced);
    if (!stored) return;
    FLoadedTableObject = stored;
    SetEModified(false);
    if (CaptionChanged) CaptionChanged();
}

// ---- Zoom ------------------------------------------------------------------------------------

qint32 TTableEditorView::ZoomFactor() const {
    return FQVView->zoomfactor();
}

// Changes the canvas and the rulers but not the zoom box; SetEZoomFactor is the one that keeps box
// and actions in step.
void TTableEditorView::SetZoomFactor(qint32 zoom) {
    FQVView->SetZoomFactor(zoom);
    InvalidateRulers();
}

void TTableEditorView::SetEZoomFactor(qint32 zoom) {
    SetZoomFactor(zoom);
    ShowZoomInBox(*FZoomCombo, zoom, FZoomEntries);
    UpdateActions();
}

// SetEZoomFactor writes the resulting factor back, so the box ends up showing the value in use
// instead of the raw text.
void TTableEditorView::ApplyZoomText(const QString& text) {
    SetEZoomFactor(ZoomTextToValue(text, ZoomFactor()));
}

qint32 TTableEditorView::GetNextZoomStep(qint32 zoom) const {
    return NextZoomStep(SharedZoomSteps(), zoom);
}

qint32 TTableEditorView::GetPrevZoomStep(qint32 zoom) const {
    return PrevZoomStep(SharedZoomSteps(), zoom);
}

// ---- Rulers and status bar ---------------------------------------------------------------------

void TTableEditorView::SetRulerUnit(TQVUnit unit) {
    // Affects how coordinates are written, not the design itself. The status bar takes up the unit
    // at its next update.
    FRulerUnit = unit;
    FRulers.Corner->setText(QVUnitToStr(unit));
    InvalidateRulers();
}

bool TTableEditorView::RulersVisible() const {
    // isHidden reports an explicit hide. isVisible would also be false while the pane itself has
    // not been shown, for instance during construction.
    return !FRulers.Horz->isHidden();
}

void TTableEditorView::SetRulersVisible(bool visible) {
    FRulers.Horz->setVisible(visible);
    FRulers.Vert->setVisible(visible);
    FScrollBox->setFrameShape(visible ? QFrame::Panel : QFrame::NoFrame);
    FScrollBox->setFrameShadow(QFrame::Raised);
}

// Press, move and release form one drag, with a separate flag for each orientation; moves and
// releases without a press are ignored.
void TTableEditorView::RulerPressed(Qt::Orientation orientation) {
    (orientation == Qt::Horizontal ? FTrackingHorzHelpLine : FTrackingVertHelpLine) = true;
}

void TTableEditorView::RulerMoved(Qt::Orientation orientation, const QPoint& globalPos) {
    if (!(orientation == Qt::Horizontal ? FTrackingHorzHelpLine : FTrackingVertHelpLine)) return;
    TrackRulerHelpLine(*FQVView, orientation, globalPos);
    // Set on each move, so the design counts as modified even before the help line is dropped.
    SetEModified(true);
}

void TTableEditorView::RulerReleased(Qt::Orientation orientation) {
    bool& tracking = orientation == Qt::Horizontal ? FTrackingHorzHelpLine : FTrackingVertHelpLine;
    if (!tracking) return;
    DropRulerHelpLine(*FQVView, orientation);
    RepaintDesign();
    tracking = false;
}

void TTableEditorView::UpdateStatusBar() {
    if (!FRoot) return;
    FStatusPanels[1]->setText(QString::number(SeatCount()));
    IQVWindowShell* shell = WindowShell();
    const float scale = shell ? shell->GetSeatScaleFactor() : 1.0f;
    const TGPRect r = FQVView->SelectionRect();
    // A selection without extent is treated like none: a width of 40 with a height of 0 clears
    // both panels.
    if (FQVView->SelectionCount() > 0 && r.Width > 0 && r.Height > 0) {
        FStatusPanels[2]->setText(StatusCoordinateText(FRulerUnit, r.X, r.Y, scale));
        FStatusPanels[3]->setText(StatusCoordinateText(FRulerUnit, r.Width, r.Height, scale));
    } else {
        FStatusPanels[2]->clear();
        FStatusPanels[3]->clear();
    }
}

// An index outside 0 to 3 gives an empty text instead of reading past the array.
QString TTableEditorView::StatusPanelText(int panel) const {
    return panel >= 0 && panel < 4 ? FStatusPanels[panel]->text() : QString();
}

// ---- IQVRoomView -------------------------------------------------------------------------------

void TTableEditorView::SetRoom(TQV_Group* group) {
    // Changes what the canvas shows but leaves FRoot alone; the seat count is marked outdated
    // along with it.
    FQVView->SetObjTree(group);
    FObjTreeChanged = true;
}

void TTableEditorView::FitSize() {
    FQVView->FitSize();
    InvalidateRulers();
}

void TTableEditorView::InvalidateRulers() {
    FRulers.HorzRuler->update();
    FRulers.VertRuler->update();
}

// The actions get their texts before the menus and toolbars are built from them again.
void TTableEditorView::UpdateFormUIL() {
    IQVWindowShell* shell = WindowShell();
    LocalizeActionList(FActions, shell ? &shell->ActionImages() : nullptr);
    BuildMenusAndToolbars();
    FillLineWidthBox(*FLineWidthCombo);
    FQVView->update();
}

void TTableEditorView::UpdateCaption() {
    setWindowTitle(FRoot ? FRoot->GetObjectName() : QString());
}

void TTableEditorView::SetCaptionText(const QString& text) {
    setWindowTitle(text);
}

void TTableEditorView::TreeChanged() {
    FObjTreeChanged = true;
    // The object under the last right click may be the one just removed, so it is forgotten.
    FQVView->SetContextMenuObject(nullptr);
    SetEModified(true);
    // The design's size follows its objects once the change is complete.
    if (!FFitPending) {
        // Changes that follow each other before the event loop runs share one fit: ten removals in
        // a row queue a single FitSize.
        FFitPending = true;
        QMetaObject::invokeMethod(this, [this] {
            // Cleared before the fit, so that a tree change caused by the fit can queue another
            // one. With the pane as context object, Qt drops the queued call if the pane is
            // destroyed first.
            FFitPending = false;
            FitSize();
        }, Qt::QueuedConnection);
    }
}

void TTableEditorView::InvalidateView() {
    FQVView->update();
}

void TTableEditorView::ScrollIntoView(TQV_Object* obj) {
    FQVView->ScrollIntoView(obj);
}

void TTableEditorView::SetBlinkObject(TQV_Object* obj) {
    FQVView->SetBlinkObject(obj);
}

void TTableEditorView::ContextPopup(TQV_Object*, const QPoint& globalPos) {
    // The updaters run first, so the menu opens with states that match the present selection.
    UpdateActions();
    if (!FPopup->isEmpty()) FPopup->popup(globalPos);
}

// ---- Events ------------------------------------------------------------------------------------

void TTableEditorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    FQVView->FitSize();
}

// Returning true swallows the event. That happens for keys the zoom box refuses and for the right
// click handled here; the rest goes on to its target.
bool TTableEditorView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FZoomCombo->lineEdit()) {
        if (event->type() == QEvent::KeyPress && !ZoomBoxKeyAccepted(*static_cast<QKeyEvent*>(event))) return true;
        if (event->type() == QEvent::FocusOut) ApplyZoomText(FZoomCombo->currentText());
    } else if (watched == FQVView) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // Drag enter and drag move events both derive from QDropEvent, so one cast gives the
            // position for either.
            auto* drag = static_cast<QDropEvent*>(event);
            // The position is converted to the scroll box, whose edges start the scrolling. With
            // the canvas scrolled by 800, its x of 900 lies at about 100 in the box.
            FEdgeScroller->DragOverAt(FQVView->mapTo(FScrollBox, drag->position().toPoint()), true);
        } else if (event->type() == QEvent::DragLeave || event->type() == QEvent::Drop) {
            // Leaving and dropping both end the drag, so the scroller must stop in either case.
            FEdgeScroller->DragOverAt(QPoint(), false);
        }
    } else if (watched == FScrollBox->viewport() && event->type() == QEvent::ContextMenu) {
        // A right click beside the canvas opens the canvas's menu.
        auto* menu = static_cast<QContextMenuEvent*>(event);
        // The click is given in viewport coordinates and must be mapped to the canvas before an
        // object can be looked up.
        FQVView->SetContextMenuObject(FQVView->getObjectAt(FQVView->mapFrom(FScrollBox->viewport(), menu->pos())));
        ContextPopup(FQVView->ContextMenuObject(), menu->globalPos());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
