/*
 * Decides where a dragged window would land and where a new page is inserted, and provides the
 * dockable window that uses the zone test. ComputeDockZone and DockPagePosition depend only on
 * their arguments; TDockableForm converts the screen position to client co-ordinates for the first
 * and its rectangle back. CanCloseForm governs both the close button and the close event.
 */
#include "controls/dockable_form.h"

#include <QCloseEvent>

#include <algorithm>

namespace qv {

// Limits are whole fifths and the remainder falls to the right and bottom zones: at width 103 the
// left zone is 0 to 19 and the right one 80 to 102. Below a width of 5 a fifth is 0 and every
// point inside is Right. rect may be null and is left untouched for None.
TDockZone ComputeDockZone(const QSize& client, const QPoint& pos, QRect* rect) {
    const int w = client.width();
    const int h = client.height();
    const int x = pos.x();
    const int y = pos.y();
    auto in = [](int v, int lo, int hi) { return v >= lo && v < hi; };
    auto set = [rect](int l, int t, int r, int b) {
        // The edges r and b are exclusive while the corners of a QRect are inclusive, hence the -
        // 1.
        if (rect) *rect = QRect(QPoint(l, t), QPoint(r - 1, b - 1));
    };
    if (in(x, 0, w / 5) && in(y, 0, h)) {
        set(0, 0, w / 2, h);
        return TDockZone::Left;
    }
    if (in(x, w / 5, w / 5 * 4) && in(y, 0, h / 5)) {
        set(0, 0, w, h / 2);
        return TDockZone::Top;
    }
    if (in(x, w / 5 * 4, w) && in(y, 0, h)) {
        set(w / 2, 0, w, h);
        return TDockZone::Right;
    }
    if (in(x, w / 5, w / 5 * 4) && in(y, h / 5 * 4, h)) {
        set(0, h / 2, w, h);
        return TDockZone::Bottom;
    }
    if (in(x, w / 5, w / 5 * 4) && in(y, h / 5, h / 5 * 4)) {
        set(w / 5, h / 5, w / 5 * 4, h / 5 * 4);
        return TDockZone::Client;
    }
    return TDockZone::None;
}

// Most kinds go right after a preferred neighbour or, if it is absent, after the last page of the
// kinds listed; with neither they come first. For Budget with pages EventData, QuickEntry there is
// no Plan, QuickEntry at 1 is the last match, and the result is 2.
int DockPagePosition(const QList<TDockKind>& pages, TDockKind kind) {
    using K = TDockKind;
    auto after = [&](K k) {
        const int i = int(pages.indexOf(k));
        return i < 0 ? -1 : i + 1;
    };
    auto afterLast = [&](std::initializer_list<K> kinds) {
        int pos = -1;
        for (int i = 0; i < pages.size(); ++i)
            if (std::find(kinds.begin(), kinds.end(), pages.at(i)) != kinds.end()) pos = i + 1;
        return pos;
    };
    auto first = [](int a, int b) { return a >= 0 ? a : std::max(b, 0); };
    switch (kind) {
    case K::EventData:
        return 0;
    case K::GuestEditor:
        return first(after(K::EventData), 0);
    case K::GuestList:
        return first(after(K::GuestEditor), afterLast({K::EventData}));
    case K::QuickEntry:
        return first(after(K::GuestList), afterLast({K::EventData, K::GuestEditor}));
    case K::Plan:
        return first(after(K::QuickEntry), afterLast({K::EventData, K::GuestEditor, K::GuestList}));
    case K::Budget:
        return first(after(K::Plan),
                     afterLast({K::EventData, K::GuestEditor, K::GuestList, K::QuickEntry}));
    case K::DataExplorer:
        return first(after(K::QuickEntry), afterLast({K::EventData, K::GuestEditor, K::GuestList}));
    case K::RoomView:
        return std::max(afterLast({K::RoomView, K::GuestEditor, K::QuickEntry, K::EventData}), 0);
    default:
        return int(pages.size());
    }
}

TDockableForm::TDockableForm(TDockKind kind, const QString& title, QWidget* parent)
    : QDockWidget(title, parent), FKind(kind) {
    const bool side = kind == TDockKind::GuestTree || kind == TDockKind::TableLibrary;
    setAllowedAreas(side ? Qt::LeftDockWidgetArea : Qt::NoDockWidgetArea);
    // The caption bar of a docked window: white text on slate blue. The body's black text
    // reaches the window's popup menus too, whose disabled entries must still look disabled.
    setStyleSheet(QStringLiteral("QDockWidget { color: white; }"
                                 "QDockWidget > QWidget { color: black; }"
                                 "QDockWidget > QWidget:disabled { color: rgb(128, 128, 128); }"
                                 "QDockWidget::title { background: rgb(122, 122, 163); padding: 3px 2px; }"));
    // During construction the virtual CanCloseForm resolves to this class's version, which returns
    // true. A subclass that answers false gets the button hidden by a later call of
    // UpdateCloseButton.
    UpdateCloseButton();
}

void TDockableForm::UpdateCloseButton() {
    DockWidgetFeatures f = DockWidgetMovable | DockWidgetFloatable;
    if (CanCloseForm()) f |= DockWidgetClosable;
    setFeatures(f);
}

TDockZone TDockableForm::ComputeDockingRect(QRect& rect, const QPoint& mouse) const {
    const QWidget* client = widget() ? widget() : this;
    QRect local;
    const TDockZone zone = ComputeDockZone(client->size(), client->mapFromGlobal(mouse), &local);
    // For None local stays empty, so rect becomes an empty rectangle at the client's top left
    // corner; check the zone before using it.
    rect = QRect(client->mapToGlobal(local.topLeft()), local.size());
    return zone;
}

void TDockableForm::closeEvent(QCloseEvent* event) {
    if (!CanCloseForm()) {
        event->ignore();
        return;
    }
    // A refused close has returned by now, so the handler hears only of closes that go on to the
    // base class.
    if (FOnClose) FOnClose(this);
    QDockWidget::closeEvent(event);
}

} // namespace qv
