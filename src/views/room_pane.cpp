/*
 * Shows one room's plan in a dockable pane and serves as the host of the canvas FQVView, which
 * reports presses, edits and changes back to it. Free functions at the top parse, step and format
 * zoom factors and plan coordinates. SetRoom exchanges the plan and SetViewmode exchanges tool
 * bars and colours, after the design changes of the mode being left have been sent. A change to
 * the plan marks the cached seat count stale, and SeatCount counts again when next asked. The
 * result of WindowShell() is tested before each use, so the pane also works without a main window.
 */
#include "views/room_pane.h"

#include "controls/picture_dialog.h"
#include "dialogs/dynamic_prompt.h"

#include "controls/action_localization.h"
#include "controls/color_pick_combo.h"
#include "controls/dock_controls.h"
#include "controls/numeric_edit.h"
#include "controls/typed_input.h"
#include "eventdata/event.h"
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "server/rest_object.h"
#include "eventdata/room_list.h"
#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "plan/image_object.h"
#include "plan/label_object.h"
#include "plan/text_object.h"
#include "plan/plan_services.h"
#include "shell/window_shell.h"
#include "views/label_input_form.h"
#include "views/plan_pane_parts.h"
#include "views/room_printer.h"
#include "views/text_input_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {

// One list for the whole program, empty until SetSharedZoomSteps fills it. While it holds fewer
// than two steps, NextZoomStep and PrevZoomStep leave the zoom as it is.
QList<qint32>& ZoomStepStore() {
    static QList<qint32> steps;
    return steps;
}

// Reads a colour field: decimal, or hexadecimal after "#".
quint32 ColorField(TGenericDataSet* data, const QString& field, quint32 def) {
    // A missing data set reads like an empty field, and both give the default, as does text that
    // is no number. "#FF" and "255" both give 255, while "FF" without the "#" fails as decimal and
    // gives the default.
    const QString text = data ? data->GetField(field).trimmed() : QString();
    if (text.isEmpty()) return def;
    bool ok = false;
    const quint32 v = text.startsWith(u'#') ? text.mid(1).toUInt(&ok, 16) : text.toUInt(&ok, 10);
    return ok ? v : def;
}

// The pane's zoom, mode, room or selection changed: the commands' states follow.
void ActionStatesChanged() {
    if (IQVWindowShell* shell = WindowShell()) shell->ScheduleActionUpdate();
}

} // namespace

// ---- Zoom steps ---------------------------------------------------------------------------

QString DefaultZoomStepsText() {
    // The two-digit entries begin with a blank so that they are as wide as "100%". ZoomValueText
    // pads to the same three places, so typed zooms line up with the listed ones.
    return QStringLiteral("\"100%\",\" 80%\",\" 75%\",\" 60%\",\" 50%\",\" 40%\",\" 25%\"");
}

// Keeps the order and any duplicates of the list. The text is stored as it was written and only
// the value is read from the trimmed copy, so " 80%" becomes the text " 80%" with the value 80. An
// entry that is no whole number counts as 100, and blank entries are dropped.
QList<TZoomStepEntry> ParseZoomSteps(const QString& commaText) {
    QList<TZoomStepEntry> entries;
    for (const QString& entry : CommaTextToList(commaText)) {
        QString text = entry.trimmed();
        if (text.isEmpty()) continue;
        if (text.endsWith(u'%')) text.chop(1);
        bool ok = false;
        const qint32 value = text.trimmed().toInt(&ok);
        entries.append({entry, ok ? value : 100});
    }
    return entries;
}

// Expects the steps in ascending order. With 25, 40, 50, 60, 75, 80, 100 a zoom of 60 stops at the
// entry 60 and gives 75. The loop ends before the last entry, so 100 finds no match and comes back
// unchanged.
qint32 NextZoomStep(const QList<qint32>& steps, qint32 z) {
    if (steps.size() < 2) return z;
    for (qsizetype i = 0; i + 1 < steps.size(); ++i)
        if (steps[i] >= z) return steps[i + 1];
    return z;
}

// The mirror of NextZoomStep, searching from the top of the same ascending list: 60 gives 50. The
// first entry is never tested, so with 25 as the lowest step a zoom of 25 stays 25.
qint32 PrevZoomStep(const QList<qint32>& steps, qint32 z) {
    if (steps.size() < 2) return z;
    for (qsizetype i = steps.size() - 1; i >= 1; --i)
        if (steps[i] <= z) return steps[i - 1];
    return z;
}

// Collects the ASCII digits and ignores everything between them, so " 80%" gives 80. The result is
// held between 10 and 200: "5" gives 10 and "1000" gives 200. Text without a digit keeps the
// current zoom.
qint32 ZoomTextToValue(const QString& text, qint32 current) {
    QString digits;
    for (QChar c : text)
        if (c.isDigit() && c.unicode() < 128) digits.append(c);
    if (digits.isEmpty()) return current;
    // Long digit runs stay in range instead of overflowing.
    bool ok = false;
    const qint64 value = digits.left(9).toLongLong(&ok);
    return qint32(std::clamp<qint64>(ok ? value : 200, 10, 200));
}

// The first entry with this value wins, so the box shows the text from the settings. Other values
// are padded to three places: 85 gives " 85%".
QString ZoomValueText(qint32 value, const QList<TZoomStepEntry>& entries) {
    for (const TZoomStepEntry& e : entries)
        if (e.Value == value) return e.Text;
    return QStringLiteral("%1%").arg(value, 3, 10, QLatin1Char(' '));
}

const QList<qint32>& SharedZoomSteps() {
    return ZoomStepStore();
}

// Replaces the steps for every pane at once, because GetNextZoomStep and GetPrevZoomStep read this
// list on each call.
void SetSharedZoomSteps(const QList<qint32>& steps) {
    ZoomStepStore() = steps;
}

// Clicking the ruler corner goes round metre, foot, yard, seat and back to metre. A value outside
// these four also leads to metre, so the cycle can be entered from anywhere.
TQVUnit NextRulerUnit(TQVUnit unit) {
    switch (unit) {
    case qvUnitMeter:
        return qvUnitFoot;
    case qvUnitFoot:
        return qvUnitYard;
    case qvUnitYard:
        return qvUnitSeat;
    default:
        return qvUnitMeter;
    }
}

// The factors are centimetres per unit, so scale is taken as plan units per centimetre. With scale
// 2 one metre is 200 plan units, and x = 500 shows as 2.5. The seat unit shows the plain plan
// coordinates and does not use the scale.
QString StatusCoordinateText(TQVUnit unit, qint32 x, qint32 y, float scale) {
    const auto scaled = [&](double per, const char* name) {
        const double d = double(scale) * per;
        // A zero or negative scale shows 0 instead of dividing by it.
        const double sx = d > 0 ? x / d : 0.0, sy = d > 0 ? y / d : 0.0;
        return QStringLiteral("(%1; %2) [%3]")
            .arg(LocalizedNumber(sx, 1), LocalizedNumber(sy, 1), QLatin1String(name));
    };
    switch (unit) {
    case qvUnitFoot:
        return scaled(30.48, "ft");
    case qvUnitYard:
        return scaled(91.44, "yd");
    case qvUnitMeter:
        return scaled(100.0, "m");
    case qvUnitSeat:
        return QStringLiteral("(%1; %2) [px]").arg(x).arg(y);
    default:
        return QStringLiteral("(%1; %2)").arg(x).arg(y);
    }
}

// Hands out a reference, so callers both read and set the one flag of the program through it.
bool& RoomPrintingFlag() {
    static bool printing = false;
    return printing;
}

// ---- The pane ------------------------------------------------------------------------------

TTableView::TTableView(QWidget* parent)
    : TDockableForm(TDockKind::RoomView, QString(), parent), FPrinter(std::make_unique<TRoomPrinter>()) {
    setObjectName(QStringLiteral("TableView"));
    // The controls come first, because the connections and settings below already use FQVView,
    // FRulerCorner and the bars.
    CreateControls();
    CreateActions();
    IQVWindowShell* main = WindowShell();
    if (main) main->AddTableView(this);
    connect(FQVView, &TQV_ViewControl::SelectionChanged, this, [] { ActionStatesChanged(); });
    // A rotation typed for the objects chosen goes to them before another choice replaces them.
    connect(FQVView, &TQV_ViewControl::SelectionChanging, this, [this] { FinishTypedField(TTypedFieldKind::Event, FPropertyBar); });

    // Zoom from the settings; the box shows the matching step or the setting's text.
    TGenericDataSet* sys = ShellSystemFields();
    // Loads FZoomEntries, which SetEZoomFactor below searches for the text to show in the box.
    FillZoomCombo();
    const qint32 zoom = sys ? sys->GetFieldAsInteger(QStringLiteral("SYS_ROOMVIEW_ZOOMFACTOR"), 100) : 100;
    FQVView->SetZoomFactor(zoom > 0 ? zoom : 100);
    // The factor is read back from the view, so the box shows what the view really uses and not
    // the raw setting. A setting of zero or less has already been replaced by 100.
    SetEZoomFactor(FQVView->zoomfactor());
    FRulerUnit = StrToQVUnit(sys ? sys->GetField(QStringLiteral("SYS_ROOMVIEW_RULERUNIT")) : QString(), qvUnitMeter);
    // The rulers need a real unit, so a stored "none" falls back to metre like a missing setting.
    if (FRulerUnit == qvUnitNone) FRulerUnit = qvUnitMeter;
    FRulerCorner->setText(QVUnitToStr(FRulerUnit));
    FillLineWidthCombo();
    BuildMenusAndToolbars();
    SetRulersVisible(sys && sys->GetFieldAsBoolean(QStringLiteral("SYS_ROOMVIEW_SHOWRULER"), false));
    // Has to be known before SetViewmode runs, because ApplyModeColors hands it to the view from
    // there.
    FShowGrid = sys && sys->GetFieldAsBoolean(QStringLiteral("SYS_ROOMVIEW_SHOWGRID"), false);
    if (main) {
        if (QAction* zoomAction = main->FindAction(QStringLiteral("ZOOM"))) FQVView->SetZoomAction(zoomAction);
        FQVView->SetZoomFactor(zoom > 0 ? zoom : 100);
        // FViewMode first takes a mode different from the main window's, so that SetViewmode below
        // sees a real change and not a repeat of the same mode.
        FViewMode = main->RoomViewMode() == vmGuestMode ? vmRoomDesigner : vmGuestMode;
        SetViewmode(main->RoomViewMode());
        for (auto& [action, update] : FUpdaters) main->SetActionUpdate(action, update);
    } else {
        // Without a main window the pane starts in guest mode, again entered from a different
        // mode.
        FViewMode = vmRoomDesigner;
        SetViewmode(vmGuestMode);
    }
    UpdateCaption();
}

TTableView::~TTableView() {
    // A turn typed into the property bar is no change of a pane that goes: the field, taken down
    // after this pane's own part, must not reach it.
    if (FRotateSpin) disconnect(FRotateSpin, nullptr, this, nullptr);
    // From here on the pane is taken out of everything that refers to it: no more scrolling ticks,
    // no place among the room's views, no plan in the view or the printer, and last its entry in
    // the main window.
    FEdgeScroller->Timer().stop();
    if (TQV_Group* room = Room()) room->RemoveView(this);
    FQVView->SetObjTree(nullptr);
    FPrinter->SetRoom(nullptr);
    if (IQVWindowShell* main = WindowShell()) main->RemoveTableView(this);
}

// Builds the pane from top to bottom: the band of tool bars, then the upright bars beside the
// rulers and the scrolled canvas, then the status bar. Bars of both modes are created here, and
// LayoutTopBand later shows those that fit the mode.
void TTableView::CreateControls() {
    auto* body = new QWidget(this);
    auto* outer = new QVBoxLayout(body);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    FTopBand = new QWidget(body);
    auto* top = new QHBoxLayout(FTopBand);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    FRoomBar = new QToolBar(FTopBand);
    FRoomCombo = new QComboBox(FRoomBar);
    FRoomCombo->setObjectName(QStringLiteral("RoomSelector"));
    FRoomCombo->setMinimumWidth(160);
    FRoomBar->addWidget(FRoomCombo);
    // The activated signal comes only from a choice by the user, so UpdateRoomList can refill the
    // box and set its index without switching rooms. The item data holds the TQV_Group pointer as
    // void*, exactly as UpdateRoomList stored it. Choosing the room already shown does nothing.
    connect(FRoomCombo, &QComboBox::activated, this, [this](int index) {
        auto* room = static_cast<TQV_Group*>(FRoomCombo->itemData(index).value<void*>());
        if (room && room != Room()) {
            room->SetView(this);
            FQVView->update();
        }
    });
    const TZoomBarParts zoom = CreateZoomBar(FTopBand, [this](const QString& text) { ApplyZoomText(text); });
    FZoomBar = zoom.Bar;
    FZoomCombo = zoom.Box;
    // Keys typed into the box and its loss of focus arrive in eventFilter. The filter goes on the
    // line edit, because that child and not the combo box receives them.
    FZoomCombo->lineEdit()->installEventFilter(this);
    FZoomToolBar = new QToolBar(FTopBand);
    FDesignToolBar = new QToolBar(FTopBand);
    FGuestToolBar = new QToolBar(FTopBand);
    FPropertyBar = new QToolBar(FTopBand);
    FRotateSpin = new QSpinBox(FPropertyBar);
    FRotateSpin->setRange(-360, 360);
    FRotateSpin->setAlignment(Qt::AlignRight);
    // Without tracking, valueChanged waits until the typed number is complete. Typing 90 therefore
    // turns the objects once by the final value and not first to 9.
    FRotateSpin->setKeyboardTracking(false);
    WatchNumberKeys(FRotateSpin);
    connect(FRotateSpin, &QSpinBox::valueChanged, this, [this](int value) {
        // FUpdatingCombos marks values that the pane writes into the box itself. Those must not
        // turn the selection.
        if (!FUpdatingCombos) SetSelectionAngle(value);
    });
    FLineColorCombo = new TColorPickCombo(FPropertyBar);
    FFillColorCombo = new TColorPickCombo(FPropertyBar);
    FFillColorCombo->SetAllowNoColor(true);
    FLineWidthCombo = new QComboBox(FPropertyBar);
    FLineWidthCombo->setItemDelegate(new TLineWidthDelegate(FLineWidthCombo));
    FLineWidthCombo->setMinimumWidth(70);
    // The room and zoom bars keep their full width; the others show the rest behind a chevron.
    for (QToolBar* bar : {FRoomBar, FZoomBar}) bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    top->addWidget(FRoomBar);
    top->addWidget(FZoomBar);
    top->addWidget(FZoomToolBar);
    top->addWidget(FDesignToolBar);
    top->addWidget(FPropertyBar);
    top->addWidget(FGuestToolBar);
    top->addStretch(1);
    outer->addWidget(FTopBand);

    auto* middle = new QHBoxLayout();
    middle->setSpacing(0);
    FDesignToolBarLeft = new QToolBar(body);
    FDesignToolBarLeft->setOrientation(Qt::Vertical);
    FGuestToolBarLeft = new QToolBar(body);
    FGuestToolBarLeft->setOrientation(Qt::Vertical);
    middle->addWidget(FDesignToolBarLeft);
    middle->addWidget(FGuestToolBarLeft);

    auto* plan = new QGridLayout();
    plan->setSpacing(0);
    const TRulerStrips strips = CreateRulerStrips(this, body);
    FHorzStrip = strips.Horz;
    FVertStrip = strips.Vert;
    FRulerCorner = strips.Corner;
    FHorzRuler = strips.HorzRuler;
    FVertRuler = strips.VertRuler;
    connect(FRulerCorner, &QToolButton::clicked, this, [this] { SetRulerUnit(NextRulerUnit(FRulerUnit)); });
    FScrollBox = new QScrollArea(body);
    FScrollBox->setObjectName(QStringLiteral("PlanArea"));
    FScrollBox->setFrameShape(QFrame::NoFrame);
    FScrollBox->setAutoFillBackground(true);
    FQVView = new TQV_ViewControl(nullptr, this);
    FQVView->setGeometry(0, 0, 400, 400);
    // The scroll area takes ownership of the canvas and moves it as a child of its viewport, which
    // is why drag positions have to be mapped in eventFilter.
    FScrollBox->setWidget(FQVView);
    FQVView->setAcceptDrops(true);
    FQVView->installEventFilter(this);
    // The top strip spans both columns, since it holds the corner box above the vertical ruler as
    // well as the horizontal ruler above the plan.
    plan->addWidget(FHorzStrip, 0, 0, 1, 2);
    plan->addWidget(FVertStrip, 1, 0);
    plan->addWidget(FScrollBox, 1, 1);
    middle->addLayout(plan, 1);
    outer->addLayout(middle, 1);
    ConnectRulersToScrolling(strips, FScrollBox);

    FStatusBar = new QStatusBar(body);
    CreateStatusPanels(*FStatusBar, FStatusPanels);
    outer->addWidget(FStatusBar);
    setWidget(body);

    FGuestPopup = new QMenu(this);
    FDesignPopup = new QMenu(this);
    // Created last because it works on the finished scroll area.
    FEdgeScroller = new TEdgeScroller(FScrollBox, this);
}

// The entries are kept beside the box, since SetEZoomFactor needs their values to find the text
// that matches a zoom.
void TTableView::FillZoomCombo() {
    FZoomEntries = FillZoomBox(*FZoomCombo);
}

void TTableView::FillLineWidthCombo() {
    FillLineWidthBox(*FLineWidthCombo);
}

qint32 TTableView::GetNextZoomStep(qint32 zoom) const {
    return NextZoomStep(SharedZoomSteps(), zoom);
}

qint32 TTableView::GetPrevZoomStep(qint32 zoom) const {
    return PrevZoomStep(SharedZoomSteps(), zoom);
}

// Changes the view and the rulers only. Use SetEZoomFactor where the zoom box and the states of
// the commands must follow too.
void TTableView::SetZoomFactor(qint32 zoom) {
    FQVView->SetZoomFactor(zoom);
    InvalidateRulers();
}

void TTableView::SetEZoomFactor(qint32 zoom) {
    SetZoomFactor(zoom);
    ShowZoomInBox(*FZoomCombo, zoom, FZoomEntries);
    ActionStatesChanged();
}

// The box is rewritten with the value that was applied, so typed text is tidied on the way: "85"
// becomes " 85%", and text without digits turns back into the current zoom.
void TTableView::ApplyZoomText(const QString& text) {
    SetEZoomFactor(ZoomTextToValue(text, ZoomFactor()));
}

bool TTableView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FZoomCombo->lineEdit()) {
        if (event->type() == QEvent::KeyPress) {
            // Returning true swallows the key before the line edit sees it.
            if (!ZoomBoxKeyAccepted(*static_cast<QKeyEvent*>(event))) return true;
        } else if (event->type() == QEvent::FocusOut) {
            // Leaving the box applies the typed text just as Enter does, so the box cannot go on
            // showing a zoom that is not in use.
            ApplyZoomText(FZoomCombo->currentText());
        }
    } else if (watched == FQVView) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            // The events for entering and moving both derive from QDropEvent, so one cast serves
            // for reading the position.
            auto* drag = static_cast<QDropEvent*>(event);
            // The position is relative to the canvas, which may be scrolled and larger than the
            // visible part. The edge zones are measured in the scroll area, so it is mapped there
            // first.
            DragOverAt(FQVView->mapTo(FScrollBox, drag->position().toPoint()), true);
        } else if (event->type() == QEvent::DragLeave || event->type() == QEvent::Drop) {
            // A drop or a drag that left the view ends the scrolling with the next tick.
            FEdgeScroller->DragOverAt(QPoint(), false);
        }
    }
    // Events that were only observed go on to the base class, so the canvas still handles its own
    // drags and drops.
    return TDockableForm::eventFilter(watched, event);
}

// ---- Room ------------------------------------------------------------------------------------

void TTableView::SetRoom(TQV_Group* group) {
    if (TQV_Group* old = Room(); old && old != group) {
        // A seat marked in the room shown so far stops blinking with it.
        FQVView->SetBlinkObject(nullptr);
        // Done only for a different room. Setting the same room again keeps its registration but
        // refreshes everything below.
        old->RemoveView(this);
    }
    // The selection is cleared while the old plan is still set, so no object of the old room stays
    // selected in the new one.
    FQVView->ClearSelection();
    FQVView->ForgetObjects();
    FQVView->SetObjTree(group);
    FPrinter->SetRoom(group);
    // The cached count belongs to the old room. Without this flag the next call would return it
    // unchanged.
    FObjTreeChanged = true;
    SeatCount();
    UpdateCaption();
    // The main window refreshes the room lists when there is one. Otherwise the pane handles its
    // own box, which UpdateRoomList then leaves empty because there is no event to read.
    if (IQVWindowShell* main = WindowShell()) main->UpdateRoomLists();
    else UpdateRoomList();
    FitSize();
    ActionStatesChanged();
}

void TTableView::FitSize() {
    FQVView->FitSize();
    InvalidateRulers();
}

void TTableView::InvalidateRulers() {
    FHorzRuler->update();
    FVertRuler->update();
}

void TTableView::UpdateRoomList() {
    // Cleared before the tests below, so a pane without an event or a room list shows an empty box
    // and not rooms that are gone.
    FRoomCombo->clear();
    IQVWindowShell* main = WindowShell();
    TQV_Event* event = main ? main->EventData() : nullptr;
    if (!event || !event->RoomList()) return;
    QList<std::pair<QString, TQV_Group*>> rooms;
    for (qint32 i = 0; i < event->RoomList()->Count(); ++i)
        if (TQV_Group* g = event->RoomList()->GetRoomGroup(i)) rooms.append({g->GetObjectName(), g});
    const QCollator collator = NameCollator();
    // Sorted by the language's rules for names. The stable sort keeps rooms of equal name in the
    // order of the event's list.
    std::stable_sort(rooms.begin(), rooms.end(), [&collator](const auto& a, const auto& b) {
        return collator.compare(a.first, b.first) < 0;
    });
    for (const auto& [name, g] : rooms) FRoomCombo->addItem(name, QVariant::fromValue<void*>(g));
    // The room is found again by its pointer, as names may repeat. When it is not in the list,
    // findData gives -1 and the box shows no choice.
    FRoomCombo->setCurrentIndex(FRoomCombo->findData(QVariant::fromValue<void*>(Room())));
}

// For a room named "Hall" the caption is "Room: Hall" with several rooms in the pane and "Hall"
// with one. Without a room the prefix stands alone.
void TTableView::UpdateCaption() {
    const QString prefix =
        LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("ROOM_PREFIX"), QStringLiteral("Room:"));
    TQV_Group* room = Room();
    if (!room) SetCaptionText(prefix);
    else if (FMultiRoomView) SetCaptionText(prefix + u' ' + room->GetObjectName());
    else SetCaptionText(room->GetObjectName());
}

void TTableView::SetCaptionText(const QString& text) {
    setWindowTitle(text);
    if (IQVWindowShell* main = WindowShell()) main->SetPageCaption(this, text);
}

QString TTableView::CurrentRoomName() const {
    return Room() ? Room()->GetObjectName() : QString();
}

void TTableView::SetEMultiRoomView(bool value) {
    FMultiRoomView = value;
    FRoomBar->setVisible(value);
    UpdateCaption();
}

// Called when objects were added or taken away. MarkModified at the end also plans the refresh of
// the status bar.
void TTableView::TreeChanged() {
    FObjTreeChanged = true;
    FQVView->PruneObjects();
    MarkModified();
}

void TTableView::InvalidateView() {
    FQVView->update();
}

void TTableView::ScrollIntoView(TQV_Object* obj) {
    FQVView->ScrollIntoView(obj);
}

void TTableView::SetBlinkObject(TQV_Object* obj) {
    FQVView->SetBlinkObject(obj);
}

// Walks the room only when FObjTreeChanged is set and otherwise returns the stored number, so it
// is cheap to call often. No room counts as 0. Only the total is kept, the number of occupied
// seats is dropped.
qint32 TTableView::SeatCount() {
    if (FObjTreeChanged) {
        FSeatCount = 0;
        if (TQV_Group* room = Room()) {
            qint32 total = 0, occupied = 0;
            room->CalcSeatCount(total, occupied);
            FSeatCount = total;
        }
        FObjTreeChanged = false;
    }
    return FSeatCount;
}

void TTableView::AddTable(TQV_Object* obj) {
    TQV_Group* room = Room();
    if (!room || !obj) return;
    room->AddChild(obj);
    // The room is fitted around the new table first, then the view around the room. The other way
    // round the view would measure the old extent.
    room->FitSize();
    FQVView->FitSize();
}

void TTableView::UpdateFormUIL() {
    LocalizePaneActions();
    // The menus' own captions are read again.
    if (IQVWindowShell* main = WindowShell()) {
        // Clearing a menu deletes only the actions the menu itself owns, so the pane's actions in
        // FActions can be put in again.
        FGuestPopup->clear();
        FDesignPopup->clear();
        main->ConfigurePopupMenuFromDefinition(FGuestPopup, QStringLiteral("ROOM_GUESTCONTEXTMENU"), &FActions);
        main->ConfigurePopupMenuFromDefinition(FDesignPopup, QStringLiteral("ROOM_DESIGNERCONTEXTMENU"), &FActions);
    }
    FillLineWidthCombo();
    UpdateCaption();
    // The label and text editors are made again, in the new language, when next needed.
    delete FLabelForm;
    // The null pointer is what makes EditLabel create a new form at its next call. FTextForm and
    // EditText work the same way.
    FLabelForm = nullptr;
    delete FTextForm;
    FTextForm = nullptr;
    FQVView->update();
}

// ---- Mode switch -------------------------------------------------------------------------

void TTableView::SetViewmode(TViewmode mode) {
    QWidget* holder = window();
    // Painting is held back only for a window on the screen, so that bars and colours change in
    // one step without flicker. The matching call below restores it under the same condition.
    const bool suspend = holder && holder->isVisible();
    if (suspend) holder->setUpdatesEnabled(false);
    // What Room Design changed goes to the server now.
    if (mode != vmRoomDesigner) SendRoomDesign();
    if (mode != FViewMode && Room()) Room()->ReleaseImageCache();
    // The plans as Room Design finds them are those its changes are measured against.
    if (mode == vmRoomDesigner && Room())
        if (auto* room = dynamic_cast<TRoom*>(Room()->GetRoom()); room && room->Owner()) room->Owner()->SettlePlans();
    // LayoutTopBand and ApplyModeColors read this field, so it is set before both.
    FViewMode = mode;
    LayoutTopBand();
    if (mode != vmTableDesigner) ApplyModeColors();
    if (suspend) {
        holder->setUpdatesEnabled(true);
        holder->update();
    }
    FQVView->ClearSelection();
    ActionStatesChanged();
}

void TTableView::SendRoomDesign() {
    // Leaves at once when the pane is not in Room Design, so a switch between other modes sends
    // nothing.
    if (FViewMode != vmRoomDesigner || !Room()) return;
    if (auto* room = dynamic_cast<TRoom*>(Room()->GetRoom()); room && room->Owner()) room->Owner()->RoomDesignLeft(room);
}

void TTableView::LayoutTopBand() {
    FRoomBar->setVisible(FMultiRoomView);
    // The table designer mode leaves the other bars as they are, only the room bar is handled for
    // it.
    if (FViewMode == vmTableDesigner) return;
    const bool design = FViewMode == vmRoomDesigner;
    FDesignToolBarLeft->setVisible(design);
    FPropertyBar->setVisible(design);
    FDesignToolBar->setVisible(design);
    FGuestToolBarLeft->setVisible(!design);
    FGuestToolBar->setVisible(!design);
}

// Reads the colours of the current mode from the settings, with bluish and reddish defaults for
// design and guest mode. Run it again after the settings change, since nothing here is cached.
void TTableView::ApplyModeColors() {
    TGenericDataSet* sys = ShellSystemFields();
    const bool design = FViewMode == vmRoomDesigner;
    const quint32 back = ColorField(sys, design ? QStringLiteral("SYS_COLOR_ROOMDESIGNER") : QStringLiteral("SYS_COLOR_PLACEMENT"),
                                    design ? 0xE2E2F0 : 0xF0E2E2);
    const quint32 grid = ColorField(sys, design ? QStringLiteral("SYS_COLOR_GRID_ROOMDESIGNER")
                                                : QStringLiteral("SYS_COLOR_GRID_PLACEMENT"),
                                    0x040000FF);
    // The pane is styled by a style sheet, which a palette would not override.
    const QColor color(QRgb(0xFF000000 | (back & 0xFFFFFF)));
    // The object name limits the style rule to the viewport. A plain background rule would also
    // reach the canvas and the other widgets inside it.
    FScrollBox->viewport()->setObjectName(QStringLiteral("PlanViewport"));
    FScrollBox->viewport()->setStyleSheet(
        QStringLiteral("#PlanViewport { background-color: %1; }").arg(color.name()));
    FQVView->SetGridColor(grid);
    FQVView->SetShowGrid(FShowGrid);
    ApplyGridSettings(sys);
}

void TTableView::ApplyGridSettings(TGenericDataSet* sys) {
    // The grid lines lie "SYS_GRIDSIZE" plan units apart (60 by default), in steps of the view's
    // grid module of ten units.
    bool ok = false;
    const qint32 size = sys ? sys->GetField(QStringLiteral("SYS_GRIDSIZE")).trimmed().toInt(&ok) : 0;
    // Rounds to the nearest ten: 64 gives 6 and 65 gives 7. Sizes that round to 0 are raised to 1,
    // and 1000 is cut to 50. Text that is no number gives 6, the default of 60 units.
    FQVView->SetGridMod(ok ? std::clamp((size + 5) / 10, 1, 50) : 6);
    // Grid snapping follows the setting when the setting changes; in between, the pane's own
    // snap button decides.
    const bool snap = !sys || sys->GetFieldAsBoolean(QStringLiteral("SYS_SNAPTOGRID"), true);
    if (FSnapSetting != int(snap)) {
        FSnapSetting = int(snap);
        // The modes are read, changed by one and written back, so the other magnet modes chosen in
        // the pane survive.
        TMagnetModes modes = FQVView->MagnetModes();
        if (snap)
            modes.Include(mmGridMagnetic);
        else
            modes.Exclude(mmGridMagnetic);
        FQVView->SetMagnetModes(modes);
    }
}

// ---- Rulers --------------------------------------------------------------------------------

bool TTableView::RulersVisible() const {
    // Asks whether the strip was hidden on purpose. isVisible would also be false while the pane
    // itself is not yet on the screen.
    return !FHorzStrip->isHidden();
}

void TTableView::SetRulersVisible(bool visible) {
    FHorzStrip->setVisible(visible);
    FVertStrip->setVisible(visible);
    FScrollBox->setFrameShape(visible ? QFrame::Panel : QFrame::NoFrame);
    FScrollBox->setFrameShadow(QFrame::Sunken);
}

void TTableView::SetRulerUnit(TQVUnit unit) {
    FRulerUnit = unit;
    FRulerCorner->setText(QVUnitToStr(unit));
    InvalidateRulers();
}

void TTableView::RulerPressed(Qt::Orientation orientation) {
    (orientation == Qt::Horizontal ? FTrackingHorzHelpLine : FTrackingVertHelpLine) = true;
}

void TTableView::RulerMoved(Qt::Orientation orientation, const QPoint& globalPos) {
    const bool horz = orientation == Qt::Horizontal;
    // A move counts only between a press on the same ruler and its release. Each ruler has its own
    // flag, so one cannot move the other's line.
    if (!(horz ? FTrackingHorzHelpLine : FTrackingVertHelpLine)) return;
    TrackRulerHelpLine(*FQVView, orientation, globalPos);
    // Help lines belong to the event's file alone: no room goes to the server for them.
    PlanShell().SetEModified(true);
}

void TTableView::RulerReleased(Qt::Orientation orientation) {
    const bool horz = orientation == Qt::Horizontal;
    // A release without a press on this ruler must not drop a line, so it ends here. The flag is
    // cleared last, once the line has been placed and the room repainted.
    if (!(horz ? FTrackingHorzHelpLine : FTrackingVertHelpLine)) return;
    DropRulerHelpLine(*FQVView, orientation);
    RepaintRoom();
    (horz ? FTrackingHorzHelpLine : FTrackingVertHelpLine) = false;
}

// ---- Status bar ----------------------------------------------------------------------------

void TTableView::UpdateStatusBar() {
    // Without a room the panels keep their last texts.
    if (!Room()) return;
    FStatusPanels[1]->setText(QString::number(SeatCount()));
    IQVWindowShell* main = WindowShell();
    const float scale = main ? main->GetSeatScaleFactor() : 1.0f;
    if (FQVView->SelectionCount() > 0) {
        // Panel 2 takes the left top corner of the selection and panel 3 its width and height,
        // both in the ruler's unit. Panel 0 is not touched here.
        const TGPRect r = FQVView->SelectionRect();
        FStatusPanels[2]->setText(StatusCoordinateText(FRulerUnit, r.X, r.Y, scale));
        FStatusPanels[3]->setText(StatusCoordinateText(FRulerUnit, r.Width, r.Height, scale));
    } else {
        FStatusPanels[2]->clear();
        FStatusPanels[3]->clear();
    }
}

QString TTableView::StatusPanelText(int panel) const {
    return panel >= 0 && panel < 4 ? FStatusPanels[panel]->text() : QString();
}

// ---- Edge scrolling ------------------------------------------------------------------------

void TTableView::DragOverAt(const QPoint& pos, bool dragging) {
    FEdgeScroller->DragOverAt(pos, dragging);
}

void TTableView::ScrollTimerTick() {
    FEdgeScroller->Tick();
}

QTimer& TTableView::ScrollTimer() {
    return FEdgeScroller->Timer();
}

TEdgeBorder TTableView::ScrollEdge() const {
    return FEdgeScroller->Edge();
}

int TTableView::ScrollCountdown() const {
    return FEdgeScroller->Countdown();
}

// ---- Host services -------------------------------------------------------------------------

void TTableView::MarkPanningTool(bool panning) {
    // setChecked moves the check mark without emitting triggered, so showing the tool is not the
    // same as the user choosing it.
    if (QAction* a = FindPaneAction(panning ? QStringLiteral("TOOL_PANNING") : QStringLiteral("TOOL_SELECT")))
        a->setChecked(true);
}

void TTableView::RemoveSelectedObjects() {
    // Goes through the command itself, so removing from the canvas takes the same path as from a
    // menu, and a command switched off removes nothing.
    if (QAction* a = FindPaneAction(QStringLiteral("REMOVEOBJECT"))) a->trigger();
}

bool TTableView::EditNewText(TNewTextRequest& text) {
    // The text form edits objects, so a temporary one on the stack carries the starting values in
    // and the result out. After a cancel the request is left untouched.
    TQV_TextObject temp(0, 0, QStringLiteral("Text"), QStringLiteral("Arial"), 12, {}, 0xFF000000,
                        TAlignment::taLeftJustify);
    if (!EditText(&temp)) return false;
    text.Text = temp.EText();
    text.FontName = temp.EFontName();
    text.FontSize = temp.EFontSize();
    text.FontStyle = temp.EFontStyle();
    text.Color = temp.EFontcolor();
    text.Alignment = temp.EAlignment();
    return true;
}

bool TTableView::SelectImagePath(QString& path) {
    // The qualifier is needed: inside the class the plain name means this method, which hides the
    // free function.
    return qv::SelectImagePath(path, QString(), this);
}

bool TTableView::AutoGroupTables() const {
    // 1: always, 2: never; anything else asks, and a ticked "Do not ask again" keeps the answer.
    const QString field = QStringLiteral("SYS_CREATETABLEGROUPS");
    TGenericDataSet* sys = ShellSystemFields();
    const qint32 setting = sys ? sys->GetFieldAsInteger(field, 0) : 0;
    if (setting == 1) return true;
    if (setting == 2) return false;
    // A plain yes or no holds for this call only. The "to all" answers are written to the setting,
    // so the next call returns above without asking. Without a settings data set there is nowhere
    // to keep them and the question comes again.
    switch (AskYesNoOnce(QStringLiteral("GROUPASTABLE"))) {
    case mrYes:
        return true;
    case mrYesToAll:
        if (sys) sys->SetField(field, QStringLiteral("1"));
        return true;
    case mrNoToAll:
        if (sys) sys->SetField(field, QStringLiteral("2"));
        return false;
    default:
        return false;
    }
}

void TTableView::SelectGuest(TQV_Guest* guest, bool bToggle, bool bExclusive) {
    if (guest) PlanShell().SelectGuestInList(guest, bToggle, bExclusive);
}

void TTableView::UpdateGuestScores() {
    PlanShell().UpdateGuestScores();
}

namespace {
// The guarded pointer turns null when the pane is destroyed, so LastContextView cannot return a
// pane that is gone.
QPointer<TTableView> gLastContextView;
} // namespace

TTableView* TTableView::LastContextView() {
    return gLastContextView.data();
}

void TTableView::SetLastContextView(TTableView* view) {
    gLastContextView = view;
}

void TTableView::ContextPopup(TQV_Object*, const QPoint& globalPos) {
    gLastContextView = this;
    // Every mode other than Room Design gets the guest menu.
    QMenu* menu = FViewMode == vmRoomDesigner ? FDesignPopup : FGuestPopup;
    // The menu's entries show the states of this right click: the pane's own and the main
    // window's commands it holds.
    UpdatePaneActions();
    if (IQVWindowShell* main = WindowShell()) main->UpdateActions();
    if (!menu->isEmpty()) menu->popup(globalPos);
}

// A LabelDialog that has been set replaces the form completely. Otherwise one form is created on
// first use and kept for later calls. The object must really be a TQV_LabelObject, since the cast
// is not checked. EditText follows the same pattern with its own hook and form.
bool TTableView::EditLabel(TQV_Object* label) {
    if (LabelDialog) return LabelDialog(label);
    if (!FLabelForm) FLabelForm = new TFormLabelInput(this);
    FLabelForm->SetELabelObj(static_cast<TQV_LabelObject*>(label));
    return FLabelForm->exec() == QDialog::Accepted;
}

bool TTableView::EditText(TQV_Object* text) {
    if (TextDialog) return TextDialog(text);
    if (!FTextForm) FTextForm = new TFormTextInput(this);
    FTextForm->SetETextObj(static_cast<TQV_TextObject*>(text));
    return FTextForm->exec() == QDialog::Accepted;
}

// Tries three ways in this order: the DataSetDialog hook, a dialog from a form definition, and a
// plain dialog built here with one line edit for each field. A field without a translated label
// shows its own name.
bool TTableView::ShowDataSetDialog(const QString& formid, TGenericDataSet& data) {
    if (DataSetDialog) return DataSetDialog(formid, data);
    if (HasFormDefinition(formid)) return ShowDynamicDialog(formid, data);
    QDialog dialog(this);
    dialog.setWindowTitle(LocalizeString(QStringLiteral("FORM_CAPTIONS"), formid, formid));
    auto* form = new QFormLayout(&dialog);
    QList<std::pair<QString, QLineEdit*>> edits;
    for (const QString& field : data.GetFieldList()) {
        auto* edit = new QLineEdit(data.GetField(field), &dialog);
        form->addRow(LocalizeString(QStringLiteral("FORM_LABELS"), formid + u'.' + field, field), edit);
        edits.append({field, edit});
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The fields are written only after OK, so a cancel leaves the data set as it was.
    for (const auto& [field, edit] : edits) data.SetField(field, edit->text());
    return true;
}

void TTableView::MarkModified() {
    FQVView->MarkModified();
    // A seat blocked or hidden counts no more: the seat count beside the plan follows at the
    // next turn of the event loop, once the change is complete (a table built into the room
    // seat by seat reports each seat before the table lists it).
    FObjTreeChanged = true;
    // Many changes in one go share a single refresh: blocking 40 seats marks 40 changes but
    // updates the status bar once.
    if (FStatusBarDue) return;
    FStatusBarDue = true;
    // The pane is the context of the timer, so the call is dropped if the pane is destroyed before
    // it runs.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the update, so a change reported during it can plan another refresh.
        FStatusBarDue = false;
        UpdateStatusBar();
    });
}

void TTableView::RepaintRoom() {
    // Other panes may show the same room, so the repaint goes through the room to its views.
    // Without a room only this pane's canvas is repainted.
    if (TQV_Group* room = Room()) room->InvalidateViews();
    else FQVView->update();
}

void TTableView::resizeEvent(QResizeEvent* event) {
    TDockableForm::resizeEvent(event);
    // The canvas size is worked out again after the base class has handled the new pane size.
    FQVView->FitSize();
}

void TTableView::closeEvent(QCloseEvent* event) {
    // A floating pane docks back as a page instead of closing.
    if (IQVWindowShell* main = WindowShell(); main && isFloating()) {
        // Ignoring the event keeps the window alive while the main window takes it back. A docked
        // pane, or one without a main window, closes in the normal way below.
        event->ignore();
        main->PageControl1DockDrop(this);
        return;
    }
    TDockableForm::closeEvent(event);
}

} // namespace qv
