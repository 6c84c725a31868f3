/*
 * Supplies the parts a plan pane is put together from: scrolling at the edges during a drag, help
 * lines pulled out of the rulers, ruler strips, actions, the zoom and line width boxes and the
 * status panels. Most are free functions that create widgets under a given parent or act on the
 * view passed in; lasting state sits in TEdgeScroller and in the shared zoom steps.
 * AddPaneActionTo fills the lists that RunActionUpdaters and FillZoomAndPropertyBars work through,
 * and the latter finds the zoom buttons by the object names given in CreateZoomBar.
 */
#include "views/plan_pane_parts.h"

#include "controls/action_command.h"
#include "controls/menus.h"
#include "controls/typed_input.h"
#include "foundation/gp_image_map.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "shell/window_shell.h"
#include "views/view_control.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

// ---- Edge scrolling ------------------------------------------------------------------------

TEdgeScroller::TEdgeScroller(QScrollArea* box, QObject* parent) : QObject(parent), FBox(box) {
    FTimer.setInterval(50);
    connect(&FTimer, &QTimer::timeout, this, [this] { Tick(); });
}

// Stores the latest pointer position for Tick and decides whether the timer should run. Ending a
// drag only clears FDragging here; the next tick then stops the timer and resets the delay.
void TEdgeScroller::DragOverAt(const QPoint& pos, bool dragging) {
    FDragging = dragging;
    FPos = pos;
    if (!dragging) return;
    QScrollBar* hb = FBox->horizontalScrollBar();
    QScrollBar* vb = FBox->verticalScrollBar();
    const int w = FBox->width(), h = FBox->height();
    bool matched = false;
    // A later match replaces an earlier one. Near the top left corner, at (5, 5), both left and
    // top match if both bars can move back, and the view scrolls up.
    const auto match = [&](TEdgeBorder edge) {
        FKind = edge;
        matched = true;
    };
    if (hb->isVisible() || hb->maximum() > 0) {
        // The zones exclude their bounds: at a width of 400 the right one covers x 369 to 399 and
        // the left one 1 to 15. A bar already at its end gives no match on that side.
        if (hb->value() < hb->maximum() && w - 32 < pos.x() && pos.x() < w) match(ebRight);
        if (hb->value() > 0 && 0 < pos.x() && pos.x() < 16) match(ebLeft);
    }
    if (vb->isVisible() || vb->maximum() > 0) {
        if (vb->value() < vb->maximum() && h - 32 < pos.y() && pos.y() < h) match(ebBottom);
        if (vb->value() > 0 && 0 < pos.y() && pos.y() < 16) match(ebTop);
    }
    if (matched) {
        // Starting a running timer would restart its interval, so steady mouse moves less than 50
        // ms apart would keep it from ever firing.
        if (!FTimer.isActive()) FTimer.start();
    } else {
        FTimer.stop();
    }
}

void TEdgeScroller::Tick() {
    if (!FDragging) {
        FTimer.stop();
        // The next drag waits ten ticks, about half a second, before scrolling begins, so that
        // crossing an edge quickly does not move the view.
        FCountdown = 10;
        return;
    }
    // While the countdown runs, ticks only count down. Once it is 0 it stays there, and every
    // further tick in the zone scrolls one step.
    if (FCountdown > 0) {
        --FCountdown;
        return;
    }
    // Works from the last reported position, so scrolling goes on while the pointer rests in the
    // zone. The size is read afresh because the box may have been resized since.
    const int w = FBox->width(), h = FBox->height();
    bool inZone = false;
    switch (FKind) {
    case ebLeft:
        inZone = 0 < FPos.x() && FPos.x() < 16;
        break;
    case ebTop:
        inZone = 0 < FPos.y() && FPos.y() < 16;
        break;
    case ebRight:
        inZone = w - 32 < FPos.x() && FPos.x() < w;
        break;
    case ebBottom:
        inZone = h - 32 < FPos.y() && FPos.y() < h;
        break;
    }
    if (inZone) {
        QScrollBar* bar = FKind == ebLeft || FKind == ebRight ? FBox->horizontalScrollBar() : FBox->verticalScrollBar();
        const bool forward = FKind == ebRight || FKind == ebBottom;
        bar->triggerAction(forward ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
        // Paints at once instead of waiting for the event loop, so each step shows during the
        // drag.
        FBox->viewport()->repaint();
        return;
    }
    // The stored position is no longer in the zone of FKind; a new start then waits five ticks
    // instead of ten.
    FTimer.stop();
    FCountdown = 5;
}

// ---- Help lines out of the rulers -------------------------------------------------------------

void TrackRulerHelpLine(TQV_ViewControl& view, Qt::Orientation orientation, const QPoint& globalPos) {
    // A horizontal line is placed by its Y value, a vertical one by its X value; -1 stands for no
    // line.
    const bool horz = orientation == Qt::Horizontal;
    const QPoint local = view.mapFromGlobal(globalPos);
    const QRect client = view.visibleRegion().boundingRect();
    const THelpLineType type = horz ? hlHorz : hlVert;
    const qint32 old = horz ? view.HorzHelpLinePos() : view.VertHelpLinePos();
    // The old place is invalidated before the position changes and the new one after it, so both
    // get repainted and no trace of the old line remains.
    if (old >= 0) view.InvalidateHelpLinePos(type, float(old));
    qint32 pos = -1;
    // Tested against the visible part of the view, which can be smaller than the whole. Outside it
    // the position stays -1, so the line disappears and a drop there sets nothing.
    if (client.contains(local)) {
        const TPoint p = view.GetPoint({local.x(), local.y()});
        pos = horz ? p.Y : p.X;
        view.setCursor(horz ? Qt::SplitVCursor : Qt::SplitHCursor);
    }
    if (horz)
        view.SetHorzHelpLinePos(pos);
    else
        view.SetVertHelpLinePos(pos);
    if (pos >= 0) view.InvalidateHelpLinePos(type, float(pos));
}

// Ends the tracking begun by TrackRulerHelpLine. A position of 0 or more becomes the view's help
// line; in either case the tracked position goes back to -1 and the cursor is reset.
void DropRulerHelpLine(TQV_ViewControl& view, Qt::Orientation orientation) {
    const bool horz = orientation == Qt::Horizontal;
    const qint32 pos = horz ? view.HorzHelpLinePos() : view.VertHelpLinePos();
    if (pos >= 0) {
        if (horz)
            view.SetHorzHelpLine(pos);
        else
            view.SetVertHelpLine(pos);
    }
    if (horz)
        view.SetHorzHelpLinePos(-1);
    else
        view.SetVertHelpLinePos(-1);
    view.unsetCursor();
}

// ---- Rulers --------------------------------------------------------------------------------

TRulerStrips CreateRulerStrips(IQVRulerHost* host, QWidget* parent) {
    TRulerStrips s;
    s.Horz = new QWidget(parent);
    s.Horz->setFixedHeight(37);
    auto* hl = new QHBoxLayout(s.Horz);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    s.Corner = new QToolButton(s.Horz);
    s.Corner->setObjectName(QStringLiteral("RulerCorner"));
    // As wide as the vertical strip and as high as the horizontal one, so the horizontal ruler
    // starts where the vertical strip ends.
    s.Corner->setFixedSize(37, 37);
    s.Corner->setAutoRaise(true);
    QFont cornerFont(QStringLiteral("Arial"));
    cornerFont.setPixelSize(11);
    s.Corner->setFont(cornerFont);
    s.HorzRuler = new TRoomRuler(host, Qt::Horizontal, s.Horz);
    hl->addWidget(s.Corner);
    hl->addWidget(s.HorzRuler, 1);
    s.Vert = new QWidget(parent);
    s.Vert->setFixedWidth(37);
    auto* vl = new QVBoxLayout(s.Vert);
    vl->setContentsMargins(0, 0, 0, 0);
    s.VertRuler = new TRoomRuler(host, Qt::Vertical, s.Vert);
    vl->addWidget(s.VertRuler);
    return s;
}

// A ruler has to be repainted whenever its scroll bar moves. qOverload picks the update() without
// arguments, which drops the value the signal carries.
void ConnectRulersToScrolling(const TRulerStrips& strips, QScrollArea* box) {
    QObject::connect(box->horizontalScrollBar(), &QScrollBar::valueChanged, strips.HorzRuler,
                     qOverload<>(&QWidget::update));
    QObject::connect(box->verticalScrollBar(), &QScrollBar::valueChanged, strips.VertRuler,
                     qOverload<>(&QWidget::update));
}

// ---- Actions -------------------------------------------------------------------------------

QAction* AddPaneActionTo(QObject* owner, QList<QAction*>& actions, TActionUpdaters& updaters,
                         const QString& name, std::function<void(QAction*)> execute,
                         std::function<void(QAction*)> update) {
    // The name serves as the first text and as the object name by which the action is looked up
    // later. An empty execute leaves the action unconnected, and an empty update adds no updater.
    auto* action = new QAction(name, owner);
    action->setObjectName(name);
    if (execute) {
        ConnectCommand(action, owner, [action, execute = std::move(execute)] { execute(action); });
    }
    actions.append(action);
    if (update) updaters.emplace_back(action, std::move(update));
    return action;
}

void RunActionUpdaters(const TActionUpdaters& updaters) {
    for (const auto& [action, update] : updaters)
        if (action) update(action);
}

void FillZoomAndPropertyBars(QToolBar* zoomBar, QToolBar* propertyBar, const QList<QAction*>& actions,
                             QWidget* angleBox, QWidget* lineColorBox, QWidget* lineWidthBox,
                             QWidget* fillColorBox) {
    const auto find = [&actions](const char* name) { return FindActionByName(&actions, QString::fromLatin1(name)); };
    // A zoom bar without these buttons is passed over. As default action, the action also gives
    // the button its text, icon and enabled state.
    if (auto* minus = zoomBar->findChild<QToolButton*>(QStringLiteral("ZoomMinusButton")))
        minus->setDefaultAction(find("ZOOM_MINUS"));
    if (auto* plus = zoomBar->findChild<QToolButton*>(QStringLiteral("ZoomPlusButton")))
        plus->setDefaultAction(find("ZOOM_PLUS"));
    propertyBar->setIconSize(QSize(16, 16));
    const std::pair<const char*, QWidget*> parts[] = {
        {"SEL_ROTATE", angleBox}, {"SEL_LINECOLOR", lineColorBox}, {"SEL_LINEWIDTH", lineWidthBox}, {"SEL_FILLCOLOR", fillColorBox}};
    // Puts each action directly before its box; the toolbar becomes the parent of the box.
    for (const auto& [name, box] : parts) {
        propertyBar->addAction(find(name));
        propertyBar->addWidget(box);
    }
}

// ---- Zoom box ------------------------------------------------------------------------------

TZoomBarParts CreateZoomBar(QWidget* parent, std::function<void(const QString&)> apply) {
    TZoomBarParts z;
    z.Bar = new QToolBar(parent);
    auto* minus = new QToolButton(z.Bar);
    minus->setObjectName(QStringLiteral("ZoomMinusButton"));
    auto* plus = new QToolButton(z.Bar);
    plus->setObjectName(QStringLiteral("ZoomPlusButton"));
    QComboBox* box = z.Box = new QComboBox(z.Bar);
    box->setObjectName(QStringLiteral("ZoomBox"));
    box->setEditable(true);
    // Keeps typed zoom values out of the list, which should hold just the configured steps.
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMinimumWidth(70);
    SetTypedFieldKind(box, TTypedFieldKind::View);
    QObject::connect(box->lineEdit(), &QLineEdit::returnPressed, box, [box, apply] {
        apply(box->currentText());
        // Leaves the text selected so that the next typing replaces it.
        box->lineEdit()->selectAll();
    });
    // activated comes from a choice by the user and not from setCurrentIndex, so ShowZoomInBox can
    // change the selection without applying a zoom again.
    QObject::connect(box, &QComboBox::activated, box, [box, apply](int index) { apply(box->itemText(index)); });
    z.Bar->addWidget(minus);
    z.Bar->addWidget(box);
    z.Bar->addWidget(plus);
    z.Bar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    return z;
}

// Lets through digits, the percent sign and the listed editing keys: "7" passes, "a" and "," do
// not. Key texts longer than one character are rejected unless the key itself is listed.
bool ZoomBoxKeyAccepted(const QKeyEvent& key) {
    const QString t = key.text();
    const bool control = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter ||
                         key.key() == Qt::Key_Backspace || key.key() == Qt::Key_Left ||
                         key.key() == Qt::Key_Right || key.key() == Qt::Key_Tab ||
                         key.key() == Qt::Key_Delete || key.key() == Qt::Key_Home ||
                         key.key() == Qt::Key_End;
    return control || (t.size() == 1 && ((t[0] >= u'0' && t[0] <= u'9') || t[0] == u'%'));
}

QList<TZoomStepEntry> FillZoomBox(QComboBox& box) {
    IQVWindowShell* main = WindowShell();
    QString text = DefaultZoomStepsText();
    if (main && main->ProgramIni())
        text = main->ProgramIni()->ReadString(QStringLiteral("Room Settings"), QStringLiteral("ZoomFactors"), text);
    QList<TZoomStepEntry> entries = ParseZoomSteps(text);
    // A setting that yields no entries falls back to the defaults, so the box is not left empty by
    // it.
    if (entries.isEmpty()) entries = ParseZoomSteps(DefaultZoomStepsText());
    box.clear();
    for (const TZoomStepEntry& e : std::as_const(entries)) box.addItem(e.Text, e.Value);
    // Only the first filling sets the shared steps; later boxes leave them as they are. Entries
    // with the values 100, 50, 100 become 50, 100.
    if (SharedZoomSteps().isEmpty()) {
        QList<qint32> steps;
        for (const TZoomStepEntry& e : std::as_const(entries))
            if (!steps.contains(e.Value)) steps.append(e.Value);
        std::sort(steps.begin(), steps.end());
        SetSharedZoomSteps(steps);
    }
    return entries;
}

void ShowZoomInBox(QComboBox& box, qint32 zoom, const QList<TZoomStepEntry>& entries) {
    const QString text = ZoomValueText(zoom, entries);
    const int index = box.findText(text);
    if (index >= 0) box.setCurrentIndex(index);
    // Also covers a zoom that is no entry of the list: the selection stays, but the edit field
    // shows the actual value.
    box.setEditText(text);
}

// ---- Line width box ------------------------------------------------------------------------

void TLineWidthDelegate::paint(QPainter* g, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyledItemDelegate::paint(g, option, QModelIndex());
    // The width is the user data given to addItem. The entry with 0 is drawn as text, the others
    // as a bar of that thickness.
    const int width = index.data(Qt::UserRole).toInt();
    if (width <= 0) {
        g->drawText(option.rect.adjusted(4, 0, 0, 0), Qt::AlignVCenter, index.data().toString());
        return;
    }
    const QRect& r = option.rect;
    // Centres the bar on the row: with the centre at y 10 and a width of 5 it starts at 10 - 2 = 8
    // and covers 8 to 12.
    g->fillRect(QRect(r.left() + 2, r.center().y() - width / 2, r.width() - 4, width), Qt::black);
}

void FillLineWidthBox(QComboBox& box) {
    box.clear();
    box.addItem(LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("LINEWIDTH_NONE"), QStringLiteral("none")), 0);
    for (int w : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16}) box.addItem(QStringLiteral("%1px").arg(w), w);
}

// ---- Status bar ----------------------------------------------------------------------------

namespace {

// The pictures of the seat count, position and size panels, of the "system" image folder.
const char* const kStatusPanelPictures[4] = {nullptr, "tv_stat_seats.png", "tv_stat_pos.png", "tv_stat_size.png"};

// A status panel that shows its picture at its left edge, 16 pixels square and centred on the
// panel's height, under its text.
class TStatusPicturePanel : public QLabel {
public:
    TStatusPicturePanel(const char* picture, QWidget* parent)
        : QLabel(parent),
          FPicture(GetMappedImage(GetImagePath(QString::fromLatin1(picture), QStringLiteral("system")))) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        // The label paints first, so its background does not cover the picture.
        QLabel::paintEvent(event);
        if (FPicture.isNull()) return;
        QPainter g(this);
        g.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRect box = contentsRect();
        // With a contents height of 24 the picture starts 4 pixels down, leaving 4 above and 4
        // below.
        g.drawImage(QRect(box.left() + 1, box.top() + (box.height() - 16) / 2, 16, 16), FPicture);
    }

private:
    QImage FPicture;
};

} // namespace

// Writes four labels into the caller's array; the bar is their parent and deletes them.
void CreateStatusPanels(QStatusBar& bar, QLabel* panels[4]) {
    bar.setSizeGripEnabled(false);
    for (int i = 0; i < 4; ++i) {
        panels[i] = i == 0 ? new QLabel(&bar) : new TStatusPicturePanel(kStatusPanelPictures[i], &bar);
        panels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        // Set before frameWidth() is read below, because the frame's width depends on its shape.
        panels[i]->setFrameShape(QFrame::StyledPanel);
        // The pictures of the seat count, position and size panels show whole.
        if (i > 0) panels[i]->setMinimumHeight(16 + 2 * panels[i]->frameWidth() + 2);
        if (i == 0) {
            // The first panel stretches over the space the fixed ones leave.
            bar.addWidget(panels[i], 1);
            continue;
        }
        // The coordinate panels fit a position or size in any ruler unit, e.g.
        // "(1234.5; 1234.5) [yd]", beside their indent.
        const int coordinates =
            panels[i]->fontMetrics().horizontalAdvance(QStringLiteral("(1234.5; 1234.5) [yd]")) + 30;
        // The measured text follows the panel's font: if it is 120 pixels wide the panel gets 150,
        // and it never falls below 100.
        panels[i]->setFixedWidth(i == 1 ? 50 : qMax(100, coordinates));
        panels[i]->setAlignment(i == 1 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
        // The indent of 20 keeps left-aligned text clear of the picture, which ends 17 pixels in.
        // The seat count is right-aligned, so its indent of 2 counts from the right edge.
        panels[i]->setIndent(i == 1 ? 2 : 20);
        bar.addPermanentWidget(panels[i]);
    }
}

} // namespace qv
