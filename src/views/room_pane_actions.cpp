// The room pane's actions: tools, view options, zoom, printing, the property bar, ordering,
// grouping, the clipboard, and the commands of the context menus on tables, seats, labels and
// print areas. Each has an execute handler, an update handler run when the program is idle, or
// both; the toolbars and menus of "menus.xml" reach them by name.

#include "views/room_pane.h"

#include "controls/action_command.h"
#include "controls/action_localization.h"
#include "controls/color_pick_combo.h"
#include "controls/menus.h"
#include "eventdata/generic_data_set.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "server/rest_object.h"
#include "eventdata/data_services.h"
#include "eventdata/event_busy.h"
#include "plan/image_object.h"
#include "plan/label_object.h"
#include "plan/line_object.h"
#include "plan/object_group.h"
#include "plan/plan_services.h"
#include "plan/room_clipboard.h"
#include "plan/seat.h"
#include "plan/shape_object.h"
#include "plan/table.h"
#include "plan/table_library.h"
#include "plan/text_object.h"
#include "plan/view_options.h"
#include "shell/window_shell.h"
#include "views/object_file_dialog.h"
#include "views/plan_pane_parts.h"
#include "views/room_printer.h"

#include <QAbstractItemView>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>

#include <map>

namespace qv {

namespace {

// Subclasses count as well, and null gives false. GRAPH_PROPERTIES uses this test both to enable
// its entry and again before it opens the dialog.
bool IsShapeKind(const TQV_Object* obj) {
    return dynamic_cast<const TQV_ShapeObject*>(obj) || dynamic_cast<const TQV_ImageObject*>(obj);
}

// Null comes back as null, so callers can pass the context menu object or a parent without
// checking it first.
TQV_Table* AsTable(TQV_Object* obj) {
    return dynamic_cast<TQV_Table*>(obj);
}

TQV_Seat* AsSeat(TQV_Object* obj) {
    return dynamic_cast<TQV_Seat*>(obj);
}

// Does nothing when there is no window shell, so the handlers can call it unconditionally.
void NotifySeats() {
    if (IQVWindowShell* main = WindowShell()) main->NotifySeatListChange(true);
}

// Searches depth first: the object itself, then its children at every level, ending at the first
// table found. A group that holds a table only inside a nested group therefore counts too.
bool HoldsTable(TQV_Object* obj) {
    if (AsTable(obj)) return true;
    // The null test belongs to the loop condition because a null object passes the cast above and
    // arrives here.
    for (qint32 i = 0; obj && i < obj->ChildCount(); ++i)
        if (HoldsTable(obj->GetChild(i))) return true;
    return false;
}

// What Delete removes, as its entry says it: the table by its name (also when a seat of it was
// right-clicked: the table is what is selected), a group of tables by the name they go by, the
// number of objects of a larger selection; a single other object as the plain entry.
QString RemoveCaption(const TQV_OBjectList& removed) {
    // The list must already be free of owned objects, as the number is shown as it stands: a table
    // selected together with two of its seats is one entry and is named, while three separate
    // objects give "Delete 3 Objects".
    if (removed.size() > 1)
        return FormatText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("REMOVEOBJECT_N"),
                                         QStringLiteral("Delete %d Objects")),
                          {int(removed.size())});
    // An empty list leaves this null and ends at the plain caption, so the entry has a text even
    // while nothing is selected.
    TQV_Object* one = removed.isEmpty() ? nullptr : removed.first();
    if (one && HoldsTable(one))
        return FormatText(LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("REMOVEOBJECT_1"),
                                         QStringLiteral("Delete %s")),
                          {one->GetTableIdent()});
    return LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("REMOVEOBJECT"), QStringLiteral("Delete"));
}

} // namespace

// Registers the action in the pane's two lists: FActions, which menus, toolbars and FindPaneAction
// search by name, and FUpdaters, which UpdatePaneActions runs. An action without an execute
// handler can still be registered for its update handler, as STATUSBARUPDATE is.
QAction* TTableView::AddPaneAction(const QString& name, std::function<void(QAction*)> execute,
                                   std::function<void(QAction*)> update) {
    return AddPaneActionTo(this, FActions, FUpdaters, name, std::move(execute), std::move(update));
}

// CreateActions uses the result without a null test in several places, so the action asked for
// there has to be added further up in that method.
QAction* TTableView::FindPaneAction(const QString& name) const {
    return FindActionByName(&FActions, name);
}

// Enabled and ticked states are read afresh from the view here. The execute handlers therefore
// change only the plan or the view and leave the actions' looks to the next run.
void TTableView::UpdatePaneActions() {
    RunActionUpdaters(FUpdaters);
}

// Two or more selected objects give null just as an empty selection does. Handlers that need to
// tell these cases apart look at the selection's size as well.
TQV_Object* TTableView::SingleSelected() {
    const TQV_OBjectList& sel = FQVView->Selection();
    return sel.size() == 1 ? sel.first() : nullptr;
}

// Without a window shell the actions are still localized, only with no image list to take pictures
// from.
void TTableView::LocalizePaneActions() {
    IQVWindowShell* main = WindowShell();
    LocalizeActionList(FActions, main ? &main->ActionImages() : nullptr);
}

// A room without any width or height has nothing to put on paper. The printing flag is shared, so
// a print started in one pane disables the entry in the others too.
void TTableView::PRINT_ROOMUpdate(QAction* action) {
    TQV_Group* room = Room();
    action->setEnabled(room && !RoomPrintingFlag() && room->EWidth() > 0 && room->EHeight() > 0);
}

// Needs the view control and the property bar's boxes to exist already: the handlers keep a copy
// of the view pointer, and the boxes' signals are connected here. Most actions come as a pair in
// which the execute handler changes the view or the plan and the update handler reads the result
// back. The menus and toolbars are built from the list this fills.
void TTableView::CreateActions() {
    // Only the lookup by number ends with this method; the action groups themselves are children
    // of the pane and live as long as it does.
    std::map<int, QActionGroup*> groups;
    // Puts an action into the numbered group, creating the group on first use. A QActionGroup is
    // exclusive by default, so ticking one member clears the one ticked before.
    const auto grouped = [&](QAction* a, int group) {
        a->setCheckable(true);
        // Has to be a reference: the lookup inserts a null pointer for a new number, and the group
        // created next must land in the map so that the following action finds it.
        QActionGroup*& g = groups[group];
        if (!g) g = new QActionGroup(this);
        g->addAction(a);
        return a;
    };
    TQV_ViewControl* v = FQVView;

    // Tools (group 30).
    const struct {
        const char* name;
        TRoomEditMode mode;
    } tools[] = {{"TOOL_SELECT", remSelect},       {"TOOL_LINEDRAW", remLine},      {"TOOL_RECTOBJECT", remRect},
                 {"TOOL_RRECTOBJECT", remRoundRect}, {"TOOL_OVALOBJECT", remOval},  {"TOOL_TEXTOBJECT", remText},
                 {"TOOL_IMAGEOBJECT", remImage},   {"TOOL_PANNING", remPanning},    {"ZOOM_SELECTION", remZoomRect},
                 {"ZOOM_OBJECT", remZoomObj},      {"PRINTAREA_SELECTION", remPrintArea}};
    for (const auto& tool : tools) {
        const TRoomEditMode mode = tool.mode;
        // Stays empty for remImage, so that tool is registered without an update handler.
        std::function<void(QAction*)> update;
        if (mode == remPanning)
            update = [v](QAction* a) {
                // The temporary panning mode shows the same tool as ticked. Only ticking is needed
                // here, because the exclusive group unticks the tool that was active before.
                if (v->CurrentEditMode() == remPanning || v->CurrentEditMode() == remPanningTemp) a->setChecked(true);
            };
        else if (mode != remImage)
            update = [v, mode](QAction* a) {
                if (v->CurrentEditMode() == mode) a->setChecked(true);
            };
        QAction* a = grouped(AddPaneAction(QString::fromLatin1(tool.name), [v, mode](QAction*) { v->SetCurrentEditMode(mode); },
                                           update),
                             30);
        // Gives the group a ticked member from the start, before the update handlers have run for
        // the first time.
        if (mode == remSelect) a->setChecked(true);
    }

    // View options: on, or the action's ticked state.
    const struct {
        const char* name;
        TViewOption option;
        // True switches the option on whatever the tick says, which suits entries that choose one
        // of several modes; false passes the tick on, so a second click switches the option off.
        bool setOn;
        // The number of the exclusive group, 0 for none. Group 113 holds the guest label modes
        // together with SHOW_GUESTNAME_OFF below, group 33 the guest roles and the seat occupancy
        // views.
        int group;
        // True disables the action while the pane shows no room; the others stay usable and change
        // the view's options even then.
        bool needsRoom;
    } options[] = {{"SHOW_SEATNUMBER", voSeatNumbers, false, 0, false},
                   {"SHOW_GUESTSTATE", voGuestStates, false, 0, false},
                   {"SHOW_GUESTNAME_FULL", voGuestLabelsFull, true, 113, false},
                   {"SHOW_GUESTNAME_FIRST", voGuestLabelsFirst, true, 113, false},
                   {"SHOW_GUESTNAME_LAST", voGuestLabelsLast, true, 113, false},
                   {"SHOW_GUESTDATA_CUSTOM", voGuestLabelsCustom, true, 113, false},
                   {"SHOW_TABLENAME", voTableLabels, false, 0, false},
                   {"SHOW_GUESTROLE1", voGuestRole1, true, 33, false},
                   {"SHOW_GUESTROLE2", voGuestRole2, true, 33, false},
                   {"SHOW_GUESTROLE3", voGuestRole3, true, 33, false},
                   {"SHOW_SEATOCCUPANCY", voSeatOccupied, false, 33, false},
                   {"SHOW_SEATOCCUPANCY2", voSeatOccupied2, false, 33, false},
                   {"SHOW_NEGGUESTGROUP", voNegGuestGroup, false, 0, false},
                   {"SHOW_POSGUESTGROUP", voPosGuestGroup, false, 0, false},
                   {"SHOW_NEGGUESTLINKS", voNegGuestLinks, false, 0, true},
                   {"SHOW_POSGUESTLINKS", voPosGuestLinks, false, 0, true},
                   {"SHOW_MENU", voMenus, false, 0, true},
                   {"SHOW_INFOLABELS", voInfoLabels, false, 0, false},
                   {"SHOW_PRINTAREAS", voPrintAreas, false, 0, false},
                   {"SHOW_DISTANCE", voDistanceCircle, false, 0, true}};
    for (const auto& o : options) {
        const TViewOption option = o.option;
        const bool setOn = o.setOn, needsRoom = o.needsRoom;
        // With setOn, SHOW_GUESTNAME_LAST sends true on each click; without it, unticking
        // SHOW_TABLENAME sends false. The update handler takes the tick from the view's options,
        // so a change made by another action shows here as well.
        QAction* a = AddPaneAction(
            QString::fromLatin1(o.name), [v, option, setOn](QAction* a) { v->SetViewOption(option, setOn || a->isChecked()); },
            [this, v, option, needsRoom](QAction* a) {
                a->setChecked(v->viewoptions().Contains(option));
                if (needsRoom) a->setEnabled(Room() != nullptr);
            });
        a->setCheckable(true);
        if (o.group) grouped(a, o.group);
    }
    FindPaneAction(QStringLiteral("SHOW_GUESTROLE1"))->setChecked(true);
    // The guest name toggle: on means full names; ticked for any of the four label modes.
    const TViewOptions labelModes{voGuestLabelsFull, voGuestLabelsFirst, voGuestLabelsLast, voGuestLabelsCustom};
    // The tick comes from a set intersection: with table labels and last names shown, the product
    // with the four label modes leaves voGuestLabelsLast, which is not empty, so the action is
    // ticked although full names are off.
    AddPaneAction(
        QStringLiteral("SHOW_GUESTNAME"), [v](QAction* a) { v->SetViewOption(voGuestLabelsFull, a->isChecked()); },
        [v, labelModes](QAction* a) { a->setChecked(!(v->viewoptions() * labelModes).IsEmpty()); })
        ->setCheckable(true);
    grouped(AddPaneAction(
                QStringLiteral("SHOW_GUESTNAME_OFF"),
                [v, labelModes](QAction*) {
                    // The set difference removes whichever label mode is on and keeps the
                    // unrelated options. The new set is read back from the view before it is
                    // written, so what is written is what the view holds.
                    v->SetViewOptions(v->viewoptions() - labelModes);
                    WriteRoomViewOptions(v->viewoptions());
                    v->update();
                },
                [v, labelModes](QAction* a) { a->setChecked((v->viewoptions() * labelModes).IsEmpty()); }),
            113);
    AddPaneAction(
        QStringLiteral("SHOW_GUESTNAME2"),
        [v](QAction*) {
            // Each click moves on to the mode that follows the current one, so a single button
            // steps through the label modes.
            v->SetViewOptions(NextGuestLabelMode(v->viewoptions()));
            WriteRoomViewOptions(v->viewoptions());
            v->update();
        },
        [this, v](QAction* a) {
            a->setEnabled(true);
            // The button wears the icon of the action that stands for the current mode. It is
            // looked up at each run because the mode can also be changed through the other label
            // actions; when no action has that name the icon stays as it was.
            if (QAction* shown = FindPaneAction(QString(GuestLabelModeAction(v->viewoptions())))) a->setIcon(shown->icon());
        });

    AddPaneAction(
        QStringLiteral("SHOW_GRID"),
        [this, v](QAction* a) {
            // The state is kept twice, in the view that paints the grid and in the pane's
            // FShowGrid, so both have to be set together. The tick is read from the view.
            v->SetShowGrid(a->isChecked());
            FShowGrid = a->isChecked();
            v->update();
        },
        [v](QAction* a) { a->setChecked(v->ShowGrid()); })
        ->setCheckable(true);
    // Execution flips the actual visibility instead of following the action's tick, so a tick that
    // is out of date cannot lead to the wrong result.
    AddPaneAction(
        QStringLiteral("SHOW_RULER"), [this](QAction*) { SetRulersVisible(!RulersVisible()); },
        [this](QAction* a) { a->setChecked(RulersVisible()); })
        ->setCheckable(true);
    AddPaneAction(
        QStringLiteral("SNAP_TO_GRID"),
        [v](QAction* a) {
            // Grid and help line snapping go on and off together, but the tick looks at the grid
            // mode alone. A mode set that held only mmHelpLineMagnetic would show the action as
            // off.
            v->SetMagnetModes(a->isChecked() ? TMagnetModes{mmGridMagnetic, mmHelpLineMagnetic} : TMagnetModes{});
        },
        [v](QAction* a) { a->setChecked(v->MagnetModes().Contains(mmGridMagnetic)); })
        ->setCheckable(true);

    // Zoom.
    AddPaneAction(
        QStringLiteral("ZOOM_MINUS"), [this](QAction*) { SetEZoomFactor(GetPrevZoomStep(ZoomFactor())); },
        [this](QAction* a) { a->setEnabled(ZoomFactor() > 10); });
    // The button stops at 100 percent: at 75 it is enabled, at 100 and above it is not, whatever
    // larger steps the list may hold.
    AddPaneAction(
        QStringLiteral("ZOOM_PLUS"), [this](QAction*) { SetEZoomFactor(GetNextZoomStep(ZoomFactor())); },
        [this](QAction* a) { a->setEnabled(ZoomFactor() < 100); });
    AddPaneAction(
        QStringLiteral("ZOOM_OPT"), [this](QAction*) { SetEZoomFactor(100); },
        [this](QAction* a) { a->setEnabled(ZoomFactor() != 100); });

    // Printing.
    const auto print = [this](bool pdf) {
        // Tested here too, as SAVEPDF_ROOM has no update handler that would disable it while
        // another print runs or when no room is shown.
        if (RoomPrintingFlag() || !Room()) return;
        // Has to be cleared again on the way out: as long as it is set, PRINT_ROOM stays disabled
        // and this lambda returns at once, in other panes as well.
        RoomPrintingFlag() = true;
        // Room, options and mode are handed over anew for each print, because the printer lives as
        // long as the pane while all three can change between two prints.
        FPrinter->SetRoom(Room());
        FPrinter->SetViewOptions(FQVView->viewoptions());
        FPrinter->SetViewMode(FViewMode);
        if (pdf) FPrinter->SavePDF(this);
        else FPrinter->Print(this);
        RoomPrintingFlag() = false;
    };
    // What is being typed is part of what is printed.
    SetCommandKind(AddPaneAction(QStringLiteral("PRINT_ROOM"), [print](QAction*) { print(false); },
                                 [this](QAction* a) { PRINT_ROOMUpdate(a); }),
                   TCommandKind::TakesEvent);
    SetCommandKind(AddPaneAction(QStringLiteral("SAVEPDF_ROOM"), [print](QAction*) { print(true); }),
                   TCommandKind::TakesEvent);
    // Never does anything when triggered; its update handler is there to refresh the status bar
    // whenever the actions are updated.
    AddPaneAction(QStringLiteral("STATUSBARUPDATE"), {}, [this](QAction*) { UpdateStatusBar(); });

    // The property bar.
    AddPaneAction(QStringLiteral("SEL_ROTATE"), [this](QAction*) {
        FRotateSpin->setFocus();
        FRotateSpin->selectAll();
    }, [this, v](QAction* a) {
        TQV_Object* one = Room() ? SingleSelected() : nullptr;
        // Line objects are left out: for them, as for none or several selected objects, the box is
        // disabled and shows 0.
        const bool on = one && !dynamic_cast<TQV_LineObject*>(one);
        a->setEnabled(on);
        FRotateSpin->setEnabled(on);
        // While the user is typing an angle the box must not be refilled, or the idle update would
        // overwrite the half-typed number with the object's present angle.
        if (!FRotateSpin->hasFocus()) {
            // setValue emits the same change signal as an entry by the user. The flag marks the
            // time in which the pane itself fills its boxes, so that a handler can tell the two
            // apart.
            FUpdatingCombos = true;
            FRotateSpin->setValue(on ? one->GetAngle() : 0);
            FUpdatingCombos = false;
        }
        Q_UNUSED(v);
    });
    // Shared by the line and the fill colour. One fitting shape enables the box and shows its
    // colour there; with nothing selected the box stays enabled to choose the view's current
    // colour; a selection that does not fit disables it.
    const auto colorUpdate = [this](QAction* a, bool fill) {
        TColorPickCombo* combo = fill ? FFillColorCombo : FLineColorCombo;
        if (!Room()) {
            a->setEnabled(false);
            combo->setEnabled(false);
            return;
        }
        const int count = FQVView->Selection().size();
        auto* shape = dynamic_cast<TQV_ShapeObject*>(SingleSelected());
        // A line has a line colour but takes no fill, so it fits only when fill is false. The
        // chosen colour is applied under the same condition further down.
        const bool fits = shape && !(fill && dynamic_cast<TQV_LineObject*>(shape));
        if (fits) {
            a->setEnabled(true);
            FUpdatingCombos = true;
            combo->SetActiveColor(RefFromColor(QColor::fromRgba(fill ? shape->FillColor() : shape->LineColor())));
            FUpdatingCombos = false;
        } else {
            // With two shapes selected there is no single one, the count is 2 and the action goes
            // off; with none selected it is on.
            a->setEnabled(count == 0);
        }
        combo->setEnabled(a->isEnabled());
        if (count == 0) FLineWidthCombo->setEnabled(true);
    };
    // The pictures before the property bar's boxes open their box.
    AddPaneAction(QStringLiteral("SEL_LINECOLOR"), [this](QAction*) { FLineColorCombo->showPopup(); },
                  [colorUpdate](QAction* a) { colorUpdate(a, false); });
    AddPaneAction(QStringLiteral("SEL_FILLCOLOR"), [this](QAction*) { FFillColorCombo->showPopup(); },
                  [colorUpdate](QAction* a) { colorUpdate(a, true); });
    AddPaneAction(
        QStringLiteral("SEL_LINEWIDTH"),
        [this, v](QAction*) {
            // The index is -1 when the box shows no entry, which happens when the selected shape
            // has a width that is not in the list.
            const int index = FLineWidthCombo->currentIndex();
            if (index < 0) return;
            const int width = FLineWidthCombo->itemData(index).toInt();
            // The width goes to the selected shape, if there is one, and marks the room as changed
            // only then.
            if (auto* shape = dynamic_cast<TQV_ShapeObject*>(SingleSelected())) {
                shape->SetLineWidth(width);
                MarkModified();
                v->update();
            }
            // Set with or without a selected shape, so the last width chosen also becomes the
            // view's current one.
            v->SetCurrentLineWidth(float(width));
        },
        [this](QAction* a) {
            // The box is a widget of its own, so the tool tip of the action has to be copied to
            // it.
            FLineWidthCombo->setToolTip(a->toolTip());
            if (!Room()) {
                a->setEnabled(false);
                FLineWidthCombo->setEnabled(false);
                return;
            }
            auto* shape = dynamic_cast<TQV_ShapeObject*>(SingleSelected());
            if (shape) {
                a->setEnabled(true);
                // While the list is open the box is left alone; setting the index from the idle
                // update would move the entry under the user's hand.
                if (!FLineWidthCombo->view()->isVisible()) {
                    FLineWidthCombo->setEnabled(true);
                    FUpdatingCombos = true;
                    // A width that is not among the entries makes findData return -1, and the box
                    // then shows no entry instead of a wrong one.
                    FLineWidthCombo->setCurrentIndex(FLineWidthCombo->findData(shape->LineWidth()));
                    FUpdatingCombos = false;
                }
                return;
            }
            const bool none = FQVView->Selection().isEmpty();
            a->setEnabled(none);
            FLineWidthCombo->setEnabled(none);
        });
    // Off until the update handlers have looked at the room and the selection for the first time.
    for (const char* name : {"SEL_LINECOLOR", "SEL_FILLCOLOR", "SEL_ROTATE", "SEL_LINEWIDTH"})
        FindPaneAction(QString::fromLatin1(name))->setEnabled(false);
    // The activated signal comes only from a choice by the user, also when the entry already shown
    // is picked again; a change of the index from code does not emit it.
    connect(FLineWidthCombo, &QComboBox::activated, this, [this] {
        // Going through the action keeps a single handler for box and action. It also means that
        // nothing happens while the action is disabled, since trigger ignores disabled actions.
        if (!FUpdatingCombos) FindPaneAction(QStringLiteral("SEL_LINEWIDTH"))->trigger();
    });
    // Runs for each change of a colour box. Without the flag test, colorUpdate showing the colour
    // of a newly selected shape would come back here as a choice, mark the room as changed and
    // replace the view's current colour.
    const auto colorChosen = [this, v](bool fill) {
        if (FUpdatingCombos) return;
        TColorPickCombo* combo = fill ? FFillColorCombo : FLineColorCombo;
        // No colour is stored as 0, which in Qt's ARGB value is fully transparent because its
        // alpha part is 0 too.
        const quint32 color = combo->NoColor() ? 0u : quint32(ColorFromRef(combo->ActiveColor()).rgba());
        auto* shape = dynamic_cast<TQV_ShapeObject*>(SingleSelected());
        if (shape && !(fill && dynamic_cast<TQV_LineObject*>(shape))) {
            if (fill) shape->SetFillColor(color);
            else shape->SetLineColor(color);
            MarkModified();
            RepaintRoom();
        }
        // Done whether or not a shape was changed, so the view's current colour follows the box in
        // both cases.
        if (fill) v->SetCurrentFillColor(color);
        else v->SetCurrentLineColor(color);
    };
    connect(FLineColorCombo, &TColorPickCombo::Changed, this, [colorChosen] { colorChosen(false); });
    connect(FFillColorCombo, &TColorPickCombo::Changed, this, [colorChosen] { colorChosen(true); });

    // Order within the parent.
    const auto frontUpdate = [this](QAction* a) {
        TQV_Object* one = Room() ? SingleSelected() : nullptr;
        TQV_Object* parent = one ? one->EParent() : nullptr;
        a->setEnabled(parent && parent->ChildCount() > 0 && parent->GetChild(parent->ChildCount() - 1) != one);
    };
    // The counterpart for the back, where the child at index 0 is the rearmost.
    const auto backUpdate = [this](QAction* a) {
        TQV_Object* one = Room() ? SingleSelected() : nullptr;
        TQV_Object* parent = one ? one->EParent() : nullptr;
        a->setEnabled(parent && parent->ChildCount() > 0 && parent->GetChild(0) != one);
    };
    // Carries out one of the four moves, given as a pointer to a member function. The two moves by
    // one place report the change at the room, the two moves to the very front or back at the
    // object itself.
    const auto reorder = [this, v](void (TQV_Object::*move)(), bool roomChange) {
        TQV_Object* one = SingleSelected();
        if (!one) return;
        (one->*move)();
        if (roomChange) Room()->TreeChange();
        else one->TreeChange();
        RepaintRoom();
        MarkModified();
        Q_UNUSED(v);
    };
    AddPaneAction(QStringLiteral("ONE_TO_FRONT"), [reorder](QAction*) { reorder(&TQV_Object::BringOneFront, true); }, frontUpdate);
    AddPaneAction(QStringLiteral("TO_FRONT"), [reorder](QAction*) { reorder(&TQV_Object::BringToFront, false); }, frontUpdate);
    AddPaneAction(QStringLiteral("ONE_TO_BACK"), [reorder](QAction*) { reorder(&TQV_Object::SendOneBack, true); }, backUpdate);
    AddPaneAction(QStringLiteral("TO_BACK"), [reorder](QAction*) { reorder(&TQV_Object::SendToBack, false); }, backUpdate);

    // Editing the selection.
    AddPaneAction(QStringLiteral("REMOVEOBJECT"), [this](QAction*) { RemoveObjectExecute(); }, [this, v](QAction* a) {
        if (!Room()) {
            a->setEnabled(false);
            return;
        }
        // The entry shows in Room Design only; whether it is enabled depends on the selection
        // alone.
        a->setVisible(FViewMode == vmRoomDesigner);
        a->setEnabled(!v->Selection().isEmpty());
        // Built from the same reduced list that RemoveObjectExecute deletes, so the caption names
        // or counts exactly what will go. The text is set only when it differs from the one shown.
        if (const QString caption = RemoveCaption(WithoutOwnedObjects(v->Selection())); a->text() != caption) a->setText(caption);
    });
    AddPaneAction(
        QStringLiteral("GROUP_OBJECTS"),
        [this, v](QAction*) {
            // Owned objects are dropped before counting. A table selected with one of its own
            // seats is enough to enable the action, which counts 2, but leaves a single object
            // here, so no group is made.
            const TQV_OBjectList sel = WithoutOwnedObjects(v->Selection());
            if (sel.size() < 2) return;
            // On success the new group takes the place of its members in the selection; without a
            // group the selection stays as it was.
            if (TQV_ObjectGroup* group = v->Group(sel)) {
                v->ClearSelection();
                v->SelectObject(group, true);
            }
            MarkModified();
            RepaintRoom();
        },
        [this, v](QAction* a) { a->setEnabled(Room() && v->Selection().size() > 1); });
    AddPaneAction(
        QStringLiteral("UNGROUP_OBJECTS"),
        [this, v](QAction*) {
            auto* group = dynamic_cast<TQV_ObjectGroup*>(SingleSelected());
            if (!group) return;
            group->Ungroup();
            // Both the selection and the context menu object may point to the group, so the view
            // has to let go of them before the group is deleted, or they would be left dangling.
            v->ClearSelection();
            v->SetContextMenuObject(nullptr);
            delete group; // with its own info labels
            v->PruneObjects();
            // The running number that RenumSeats counts in. It starts at 0 for the whole room, and
            // its final value is not needed here.
            qint32 c = 0;
            Room()->RenumSeats(c);
            Room()->TreeChange();
            MarkModified();
            RepaintRoom();
        },
        [this](QAction* a) { a->setEnabled(dynamic_cast<TQV_ObjectGroup*>(SingleSelected()) != nullptr); });
    AddPaneAction(QStringLiteral("DUPLICATE_SELECTION"), [v](QAction*) { v->DuplicateSelection(); },
                  [v](QAction* a) { a->setEnabled(!v->Selection().isEmpty()); });
    // Copying and saving the selection put the plan out, as the event holds it.
    SetCommandKind(AddPaneAction(QStringLiteral("COPY_SELECTION"), [v](QAction*) { v->CopySelectionToClipboard(); },
                                 [v](QAction* a) { a->setEnabled(!v->Selection().isEmpty()); }),
                   TCommandKind::TakesEvent);
    AddPaneAction(QStringLiteral("INSERT_FROM_CLIPBOARD"), [v](QAction*) { v->PasteFromClipboard(); },
                  [this](QAction* a) { a->setEnabled(Room() && CanPasteFromClipboard(*QApplication::clipboard())); });
    QAction* save = AddPaneAction(
        QStringLiteral("SAVE_SELECTION"),
        [this, v](QAction*) {
            // The shell is needed for its system data, which the save dialog works with. The
            // choice of the file is passed in as a function so that the dialog has this pane as
            // its parent.
            IQVWindowShell* main = WindowShell();
            if (!main || v->Selection().isEmpty()) return;
            SaveSelectionWithDialog(v->Selection(), *main->SystemData(),
                                    [this](const TObjectFileDialogSettings& s) { return ChooseObjectFile(this, s); });
        },
        [this, v](QAction* a) { a->setEnabled(Room() && !v->Selection().isEmpty()); });
    SetCommandKind(save, TCommandKind::TakesEvent);
    AddPaneAction(
        QStringLiteral("SAVE_AS_FAVORITE"),
        [this](QAction*) {
            if (TQV_Object* one = SingleSelected(); one && TableLibrary) SaveAsFavorite(*TableLibrary, *one);
        },
        [this](QAction* a) { a->setEnabled(SingleSelected() != nullptr); });

    // Properties.
    AddPaneAction(
        QStringLiteral("TEXT_PROPERTIES"),
        [this, v](QAction*) {
            // EditText comes last in the test: the dialog opens only for a single selected text
            // object, and a cancelled dialog leaves before anything is marked as changed.
            auto* text = dynamic_cast<TQV_TextObject*>(SingleSelected());
            if (!text || !EditText(text)) return;
            v->FitSize();
            RepaintRoom();
            MarkModified();
        },
        [this](QAction* a) {
            TQV_Object* one = Room() ? SingleSelected() : nullptr;
            const bool text = dynamic_cast<TQV_TextObject*>(one) != nullptr;
            a->setVisible(one && text && FViewMode == vmRoomDesigner);
            a->setEnabled(text);
        });
    AddPaneAction(QStringLiteral("GRAPH_PROPERTIES"), [this](QAction*) { GraphPropertiesExecute(); }, [this](QAction* a) {
        TQV_Object* one = SingleSelected();
        // Shown for any single object in Room Design but enabled only for shapes and images, so a
        // selected table has the entry greyed out.
        a->setVisible(one && FViewMode == vmRoomDesigner);
        a->setEnabled(one && IsShapeKind(one));
    });
    AddPaneAction(QStringLiteral("TABLE_PROPERTIES"), [this](QAction*) { TablePropertiesExecute(); }, [this, v](QAction* a) {
        // A right-click on a seat counts for its table, which is the seat's parent.
        // TablePropertiesExecute resolves the table in the same way.
        TQV_Object* c = v->ContextMenuObject();
        a->setEnabled(Room() && c && (AsTable(c) || AsTable(c->EParent())));
    });

    // Tables of the context menu.
    const auto tableUpdate = [v](QAction* a) { a->setEnabled(AsTable(v->ContextMenuObject()) != nullptr); };
    for (const auto& [name, horizontal] : {std::pair{"MIRROR_H", true}, std::pair{"MIRROR_V", false}}) {
        // A plain copy for the handler below, because before C++20 a lambda cannot capture a name
        // from a structured binding.
        const bool h = horizontal;
        AddPaneAction(
            QString::fromLatin1(name),
            [this, v, h](QAction*) {
                if (TQV_Table* t = AsTable(v->ContextMenuObject())) {
                    // Exactly one of the two directions is set: MIRROR_H calls mirror(true, false)
                    // and MIRROR_V calls mirror(false, true).
                    t->mirror(h, !h);
                    // The seats' places in the room follow.
                    v->FitSize();
                    RepaintRoom();
                    MarkModified();
                }
            },
            tableUpdate);
    }
    AddPaneAction(
        QStringLiteral("ROTATE_RIGHT"),
        [this, v](QAction*) {
            if (TQV_Table* t = AsTable(v->ContextMenuObject())) {
                t->rotate();
                // Turned along with the table, so that the parameters and the seats they stand for
                // do not drift apart.
                t->RotateCreationParams();
                v->FitSize();
                RepaintRoom();
                MarkModified();
            }
        },
        tableUpdate);
    AddPaneAction(
        QStringLiteral("REMOVETABLE"),
        [this, v](QAction*) {
            TQV_Table* t = AsTable(v->ContextMenuObject());
            // The busy check stands last, so it is asked only when there is a table to delete.
            if (!t || !Room() || RefuseWhileEventBusy()) return;
            RemoveObjects({t});
        },
        tableUpdate);
    // Finds the table whose guests are meant: the right-clicked table or the one that a
    // right-clicked seat belongs to. A seat whose parent is no table gives null, and the action is
    // then disabled.
    const auto guestTable = [v]() -> TQV_Table* {
        TQV_Object* c = v->ContextMenuObject();
        if (TQV_Table* t = AsTable(c)) return t;
        if (AsSeat(c)) return AsTable(c->EParent());
        return nullptr;
    };
    AddPaneAction(
        QStringLiteral("REMOVEGUESTS"),
        [this, guestTable](QAction*) {
            if (TQV_Table* t = guestTable()) {
                // The seatings go to the server on their own; the plan stays as it is.
                t->UnseatAllGuests();
                RepaintRoom();
                // Sets the shell's modified state directly where the other handlers call
                // MarkModified, since it is the seatings that changed and not the room's plan.
                PlanShell().SetEModified(true);
            }
        },
        [guestTable](QAction* a) {
            TQV_Table* t = guestTable();
            a->setEnabled(t && t->HasGuests());
        });
    AddPaneAction(QStringLiteral("ADD_OBJECTLABEL"), [this](QAction*) { AddObjectLabelExecute(); }, [v](QAction* a) {
        TQV_Object* c = v->ContextMenuObject();
        // AddObjectLabelExecute accepts the same three object types, so a type added here has to
        // be added there too.
        const bool on = c && (c->EObjType() == qvGroup || c->EObjType() == qvChair || c->EObjType() == qvTable);
        a->setVisible(on);
        a->setEnabled(on);
    });
    AddPaneAction(
        QStringLiteral("LABEL_PROPERTIES"),
        [this, v](QAction*) {
            TQV_Object* c = v->ContextMenuObject();
            // The order matters: the dialog opens only once the object is known to be a label, and
            // Cancel returns before the room is marked as changed.
            if (!c || c->EObjType() != qvLabel || !EditLabel(c)) return;
            MarkModified();
            v->FitSize();
            RepaintRoom();
        },
        [v](QAction* a) {
            TQV_Object* c = v->ContextMenuObject();
            const bool on = c && c->EObjType() == qvLabel;
            a->setVisible(on);
            a->setEnabled(on);
        });

    // Print areas of the context menu.
    const auto areaUpdate = [v](QAction* a) {
        const bool on = v->ContextPrintArea() != nullptr;
        a->setVisible(on);
        a->setEnabled(on);
    };
    AddPaneAction(
        QStringLiteral("RENAME_PRINTAREA"),
        [this, v](QAction*) {
            TPrintAreaItem* area = v->ContextPrintArea();
            if (!area) return;
            // The prompt works on a copy, so cancelling it leaves the area's name untouched.
            QString name = area->FAreaName;
            if (!PromptValue(QStringLiteral("NAME_PRINTAREA"), name)) return;
            area->FAreaName = name;
            // Renaming or deleting an area marks the room's server object in addition to the
            // pane's own MarkModified.
            MarkServerObjectModified(Room()->GetRoom());
            MarkModified();
            v->update();
        },
        areaUpdate);
    AddPaneAction(
        QStringLiteral("DELETE_PRINTAREA"),
        [this, v](QAction*) {
            // Read before the deletion, while it still belongs to the area that was right-clicked.
            const qint32 index = v->ContextPrintAreaIndex();
            if (v->ContextPrintArea() && v->printAreas()) {
                v->printAreas()->Delete(index);
                MarkServerObjectModified(Room()->GetRoom());
                MarkModified();
                v->update();
            }
            // The index is forgotten in any case. After a deletion it would otherwise point to the
            // area that moved up into its place, or past the end of the list.
            v->SetContextPrintArea(-1);
        },
        areaUpdate);

    // Seats of the context menu: offered on a seat only, where they act.
    const auto seatFlagUpdate = [this, v](TSeatFlag flag, bool needsHidden) {
        return [this, v, flag, needsHidden](QAction* a) {
            TQV_Seat* s = AsSeat(v->ContextMenuObject());
            a->setEnabled(Room() && s);
            a->setChecked(s && s->SeatFlags().Contains(flag) && (!needsHidden || s->IsHidden()));
        };
    };
    AddPaneAction(QStringLiteral("SEAT_BLOCKED"), [this](QAction*) { SeatFlagExecute(sfBlocked); },
                  seatFlagUpdate(sfBlocked, false))
        ->setCheckable(true);
    AddPaneAction(QStringLiteral("SEAT_HIDDEN"), [this](QAction*) { SeatFlagExecute(sfHidden); },
                  seatFlagUpdate(sfHidden, false))
        ->setCheckable(true);
    AddPaneAction(QStringLiteral("SEAT_SKIPNUM"), [this](QAction*) { SeatFlagExecute(sfSkipped); },
                  seatFlagUpdate(sfSkipped, true))
        ->setCheckable(true);
    AddPaneAction(QStringLiteral("SEAT_FIRST"), [this](QAction*) { SeatFlagExecute(sfFirst); },
                  seatFlagUpdate(sfFirst, false))
        ->setCheckable(true);
    const auto seatUpdate = [this, v](QAction* a) { a->setEnabled(Room() && AsSeat(v->ContextMenuObject())); };
    AddPaneAction(QStringLiteral("SEAT_SETID"), [this](QAction*) { SeatSetIdExecute(); }, seatUpdate);
    AddPaneAction(QStringLiteral("SEAT_PROPERTIES"), [](QAction*) {}, seatUpdate);
    AddPaneAction(QStringLiteral("SELECT_NEXT"), [](QAction*) {})->setShortcut(QKeySequence(Qt::Key_Tab));
    AddPaneAction(QStringLiteral("LABEL_ZOOM"), [](QAction*) {});

    // Inert actions: menus may name them, nothing runs.
    for (const char* name : {"ADDSEAT", "REMOVESEAT", "ZoomFactorUpdate"}) AddPaneAction(QString::fromLatin1(name), {});
    for (const char* name : {"ROOMVIEW_MODE_EVENT", "ROOMVIEW_MODE_DESIGN"})
        grouped(AddPaneAction(QString::fromLatin1(name), {}), 8);
    for (const char* name : {"SHOW_GUESTSTATE", "SHOW_SEATNUMBER", "SHOW_POSGUESTGROUP", "SHOW_NEGGUESTGROUP",
                             "SHOW_NEGGUESTLINKS", "SHOW_POSGUESTLINKS", "SHOW_MENU", "SHOW_TABLENAME",
                             "SHOW_INFOLABELS", "SHOW_PRINTAREAS", "SHOW_DISTANCE"})
        FindPaneAction(QString::fromLatin1(name))->setCheckable(true);
    // Stands at the end because it works through FActions; an action added after it would keep its
    // untranslated text.
    LocalizePaneActions();
}

void TTableView::SetSelectionAngle(qint32 angle) {
    TQV_Object* one = SingleSelected();
    MarkModified();
    // Without exactly one selected object, or with the angle it already has, nothing is turned and
    // the room is neither refitted nor repainted.
    if (!one || one->GetAngle() == angle) return;
    one->SetAngle(angle);
    // A turned object takes up a different area, so the size of the plan is worked out again
    // before the repaint.
    FQVView->FitSize();
    RepaintRoom();
}

void TTableView::RemoveObjectExecute() {
    TQV_ViewControl* v = FQVView;
    // The busy check comes last and is reached only when there is something to delete in a shown
    // room.
    if (v->Selection().isEmpty() || !Room() || RefuseWhileEventBusy()) return;
    // What a selected object owns (its info labels, its seats) goes with it.
    RemoveObjects(WithoutOwnedObjects(v->Selection()));
}

// Works in two passes: first each object is deselected and its change reported while it is still
// in the tree, then all are deleted. The list must not contain an object together with its owner,
// or the owned one would be deleted twice. Nor may it be the view's own selection list, which
// DeselectObject changes during the loop.
void TTableView::RemoveObjects(const TQV_OBjectList& objects) {
    // Delete and Delete Table take these same steps: a table goes the same way whichever of
    // the two removes it. The guests of its seats lose them as the seats go (and on the server
    // with the plan).
    TQV_ViewControl* v = FQVView;
    // The object being edited may be among those removed, so the editing ends before anything is
    // taken away.
    v->ClearEditObject();
    TQV_OBjectList collected;
    for (qsizetype i = objects.size() - 1; i >= 0; --i) {
        TQV_Object* obj = objects[i];
        v->DeselectObject(obj);
        obj->TreeChange();
        collected.append(obj);
    }
    v->ClearSelection();
    v->SetContextMenuObject(nullptr);
    // Reached only after the edit object, the selection and the context menu object have been
    // cleared; otherwise the view would keep pointers to freed objects.
    for (TQV_Object* obj : collected) delete obj;
    // The removed objects can no longer report anything, so the room reports the new state of the
    // tree.
    Room()->TreeChange();
    v->PruneObjects();
    v->update();
    NotifySeats();
    MarkModified();
}

void TTableView::GraphPropertiesExecute() {
    TQV_Object* obj = SingleSelected();
    if (!obj || !IsShapeKind(obj)) return;
    TGenericDataSet data;
    // A copy taken before the dialog. It also supplies the fallback values below, which stay the
    // old ones even after the width has been set.
    const TGPRect r = obj->ERect();
    data.SetField(QStringLiteral("XPOS"), QString::number(r.X));
    data.SetField(QStringLiteral("YPOS"), QString::number(r.Y));
    data.SetField(QStringLiteral("WIDTH"), QString::number(r.Width));
    data.SetField(QStringLiteral("HEIGHT"), QString::number(r.Height));
    if (ShowDataSetDialog(QStringLiteral("OBJ_PROP"), data)) {
        // A field that is not a whole number keeps the old value: with a width of 80, "120" gives
        // 120, while "12a" or an empty field leaves 80.
        const auto read = [&data](const char* field, qint32 old) {
            bool ok = false;
            const qint32 v = data.GetField(QString::fromLatin1(field)).trimmed().toInt(&ok);
            return ok ? v : old;
        };
        obj->SetWidth(read("WIDTH", r.Width));
        obj->SetHeight(read("HEIGHT", r.Height));
        obj->MoveAbsolute(read("XPOS", r.X), read("YPOS", r.Y));
        obj->UpdateObject();
    }
    FQVView->FitSize();
    RepaintRoom();
    MarkModified();
}

void TTableView::TablePropertiesExecute() {
    TQV_Object* c = FQVView->ContextMenuObject();
    TQV_Table* table = AsTable(c);
    if (!table && c) table = AsTable(c->EParent());
    if (!table || !Room()) return;
    TQV_Object* owner = GetOwningTable(table);
    // A table inside an object group is edited through the group: name, seat order and metadata
    // then go to the group. A table that stands alone is edited itself.
    TQV_Object* edited = owner && dynamic_cast<TQV_ObjectGroup*>(owner) && owner != table ? owner : table;
    // The dialog works on this copy of the metadata, so Cancel leaves the table as it was.
    TGenericDataSet copy;
    if (edited->EMetaData()) copy.Assign(edited->EMetaData());
    QString name = edited->ELabel();
    // An empty label stands for automatic naming. The dialog then gets the automatic name to show,
    // with AUTOMATIC set, and on OK the label goes back to empty, so the shown name does not turn
    // into a fixed one.
    if (name.trimmed().isEmpty()) {
        copy.SetField(QStringLiteral("AUTOMATIC"), QStringLiteral("1"));
        name = table->GetAutoName();
    }
    copy.SetField(QStringLiteral("TABLENAME"), name);
    copy.SetField(QStringLiteral("SEATORDER"), QString::number(int(edited->SeatOrder())));
    if (!ShowDataSetDialog(QStringLiteral("RENAME_TABLE"), copy)) return;
    const QString newName = copy.GetField(QStringLiteral("TABLENAME"));
    bool ok = false;
    const int order = copy.GetField(QStringLiteral("SEATORDER")).trimmed().toInt(&ok);
    // Whatever is not the number of snoCounterClockwise, including a field that is no number,
    // means clockwise.
    const TSeatNumOrder newOrder = ok && order == int(snoCounterClockwise) ? snoCounterClockwise : snoClockwise;
    const bool automatic = copy.GetFieldAsBoolean(QStringLiteral("AUTOMATIC"), false);
    // Either the automatic flag or a blank name clears the label, which brings the automatic name
    // back.
    edited->SetELabel(automatic || newName.trimmed().isEmpty() ? QString() : newName);
    // Compared before the new order is set; afterwards the two would be equal and the seats would
    // never be renumbered.
    const bool orderChanged = newOrder != edited->SeatOrder();
    edited->SetSeatOrder(newOrder);
    qint32 c0 = 0;
    // Runs after each OK, as the label may have changed to or from an automatic name. The seats
    // are renumbered only when their order changed.
    Room()->RenumTables(c0);
    if (orderChanged) {
        qint32 sc = 0;
        Room()->RenumSeats(sc);
        Room()->ReleaseImageCache();
    }
    edited->MetaDataForWrite().UpdateFrom(&copy, QStringLiteral("TABLE"));
    RepaintRoom();
    MarkModified();
}

void TTableView::AddObjectLabelExecute() {
    TQV_Object* c = FQVView->ContextMenuObject();
    if (!c) return;
    // The type is tested again here, so the method does not depend on the action having been
    // disabled for other objects.
    if (c->EObjType() != qvTable && c->EObjType() != qvChair && c->EObjType() != qvGroup) return;
    TQV_Object* label = c->AddObjectLabel();
    FQVView->update();
    if (!label) return;
    // The room changes (and goes to the server) only when the dialog is answered with OK: the
    // label is shown while its dialog is open, but nothing is sent of it before.
    if (EditLabel(label)) {
        MarkModified();
        FQVView->FitSize();
        RepaintRoom();
    } else if (auto* info = dynamic_cast<TQV_LabelObject*>(label); info && info->ELinkedObject()) {
        // Cancelled: the new label goes again (RemoveLabel hands it back to be freed).
        info->ELinkedObject()->RemoveLabel(label);
    }
    FQVView->update();
}

void TTableView::SeatSetIdExecute() {
    TQV_Seat* seat = AsSeat(FQVView->ContextMenuObject());
    if (!seat || !Room()) return;
    TGenericDataSet copy;
    if (seat->EMetaData()) copy.Assign(seat->EMetaData());
    // The present number is offered only when the seat really uses it, that is, when the flag is
    // set and the text is not empty.
    if (seat->SeatFlags().Contains(sfExplicitNumber) && !seat->ExplicitID().isEmpty())
        copy.SetField(QStringLiteral("QUERYRESULT"), seat->ExplicitID());
    if (!ShowDataSetDialog(QStringLiteral("RENAME_SEAT"), copy)) return;
    const QString id = copy.GetField(QStringLiteral("QUERYRESULT"));
    TSeatFlagSet flags = seat->SeatFlags();
    // The text and the flag change together: a number sets both, and a blank entry clears both and
    // returns the seat to the running numbering.
    if (!id.trimmed().isEmpty()) {
        seat->SetExplicitID(id);
        flags.Include(sfExplicitNumber);
    } else {
        seat->SetExplicitID(QString());
        flags.Exclude(sfExplicitNumber);
    }
    seat->SetSeatFlags(flags);
    qint32 sc = 0;
    Room()->RenumSeats(sc);
    // Dropped after the renumbering and before the repaint, so that the old numbers are not drawn
    // from the cached image.
    Room()->ReleaseImageCache();
    RepaintRoom();
    MarkModified();
}

void TTableView::SeatFlagExecute(int flagValue) {
    const auto flag = TSeatFlag(flagValue);
    TQV_Seat* seat = AsSeat(FQVView->ContextMenuObject());
    if (!seat || !Room()) return;
    TSeatFlagSet flags = seat->SeatFlags();
    // A table has one first seat, so setting the flag clears it on the table beforehand. The flags
    // are read again after that, because the reset may have changed this seat's set too. Choosing
    // the seat that is already first falls through to the next branch and takes the flag off.
    if (flag == sfFirst && !flags.Contains(sfFirst)) {
        if (TQV_Object* table = seat->EParent()) table->ResetFirstSeat();
        flags = seat->SeatFlags();
        flags.Include(sfFirst);
    } else if (flags.Contains(flag)) {
        flags.Exclude(flag);
    } else {
        flags.Include(flag);
    }
    seat->SetSeatFlags(flags);
    RepaintRoom();
    // Blocking a seat does not affect the numbering; hidden, skipped and first do, so the room's
    // seats are counted again from 0.
    if (flag != sfBlocked) {
        qint32 sc = 0;
        Room()->RenumSeats(sc);
    }
    MarkModified();
    Room()->ReleaseImageCache();
    // Skipping changes only how seats are numbered, so the seat list is told about the other flags
    // alone.
    if (flag != sfSkipped) NotifySeats();
}

// Has to follow CreateActions, since the definitions name actions that are looked up in FActions.
void TTableView::BuildMenusAndToolbars() {
    FillZoomAndPropertyBars(FZoomBar, FPropertyBar, FActions, FRotateSpin, FLineColorCombo, FLineWidthCombo,
                            FFillColorCombo);
    IQVWindowShell* main = WindowShell();
    // Without a window shell only the zoom and property bars above are filled; the context menus
    // and the other toolbars need its menu definitions.
    if (!main) return;
    main->ConfigurePopupMenuFromDefinition(FGuestPopup, QStringLiteral("ROOM_GUESTCONTEXTMENU"), &FActions);
    main->ConfigurePopupMenuFromDefinition(FDesignPopup, QStringLiteral("ROOM_DESIGNERCONTEXTMENU"), &FActions);
    const std::pair<QToolBar*, const char*> bars[] = {{FZoomToolBar, "ROOM_ZOOMTOOLBAR"},
                                                      {FDesignToolBar, "ROOM_DESIGNTOOLBAR"},
                                                      {FGuestToolBar, "ROOM_GUESTTOOLBAR"},
                                                      {FDesignToolBarLeft, "ROOM_DESIGNTOOLBAR_LEFT"},
                                                      {FGuestToolBarLeft, "ROOM_GUESTTOOLBAR_LEFT"}};
    for (const auto& [bar, id] : bars) {
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        bar->setIconSize(QSize(16, 16));
        main->ConfigureToolbarFromDefinition(bar, QString::fromLatin1(id), &FActions);
    }
}

} // namespace qv
