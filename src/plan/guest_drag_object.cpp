/*
 * Carries dragged guests as borrowed pointers, with a matching list of GUIDs that also goes out as
 * text in the drag's MIME data. Adding a guest extends both lists, rewrites the text and throws
 * away the cached drag picture, which is painted again when next asked for. Drops act on guests
 * looked up again by GUID in the event, not on the borrowed pointers. The seat and unseat cursors
 * are shared by the drags of the process and are handed over once the QDrag is prepared.
 */
#include "plan/guest_drag_object.h"

#include "eventdata/event.h"
#include "eventdata/guest_list.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/plan_services.h"
#include "plan/seat.h"

#include <QDrag>
#include <QFontMetrics>
#include <QPainter>

namespace qv {

namespace {

// The background the drag picture leaves transparent.
constexpr QRgb kGuestDragBackground = qRgba(0, 0, 0, 0);

QFont GuestDragFont() {
    QFont font(QStringLiteral("Arial"));
    font.setItalic(true);
    return font;
}

// Built on first use: a QPixmap needs the running QGuiApplication, which does not exist yet when
// objects at namespace scope are constructed.
QPixmap& GuestSeatCursor() {
    static QPixmap pixmap;
    return pixmap;
}

QPixmap& GuestUnseatCursor() {
    static QPixmap pixmap;
    return pixmap;
}

} // namespace

void TGuestDragObject::SetDragCursors(const QPixmap& seat, const QPixmap& unseat) {
    GuestSeatCursor() = seat;
    GuestUnseatCursor() = unseat;
}

void TGuestDragObject::PrepareDrag(QDrag& drag) const {
    if (!GuestSeatCursor().isNull()) drag.setDragCursor(GuestSeatCursor(), kGuestSeatAction);
    if (!GuestUnseatCursor().isNull()) drag.setDragCursor(GuestUnseatCursor(), kGuestUnseatAction);
}

TGuestDragObject::TGuestDragObject(TQV_Guest* draggedguest) { AddGuest(draggedguest); }

std::unique_ptr<TGuestDragObject> TGuestDragObject::CreateEmpty() {
    return std::unique_ptr<TGuestDragObject>(new TGuestDragObject());
}

std::unique_ptr<TGuestDragObject> TGuestDragObject::CreateWithHotSpot(TQV_Guest* draggedguest,
                                                                      qint32 x, qint32 y) {
    auto d = std::make_unique<TGuestDragObject>(draggedguest);
    d->FX = x;
    d->FY = y;
    // Without a guest or a seat the offset stays 0, and only the press point is kept.
    if (const TQV_Seat* seat = draggedguest ? draggedguest->GetSeat() : nullptr) {
        const TPoint tl = seat->GetTopLeft();
        d->FOffsetX = tl.X;
        d->FOffsetY = tl.Y;
    }
    return d;
}

// Keeps FDraggedGuests and FGuids in step, one entry in each per call. A guest added twice is
// listed twice.
void TGuestDragObject::AddGuest(TQV_Guest* guest) {
    if (!guest) return;
    FDraggedGuests.append(guest);
    FGuids.append(guest->EGUID());
    FDragImageOK = false;
    StoreGuids();
}

// The node is recorded only together with a guest. Guests added by the other ways have no node, so
// the two lists need not match index by index.
void TGuestDragObject::AddGuestTreeNode(const void* node, TQV_Guest* guest) {
    if (!guest) return;
    FDraggedNodes.append(node);
    AddGuest(guest);
}

void TGuestDragObject::AddSeatTreeNode(const TQV_Seat* seat) {
    if (seat) AddGuest(seat->GetGuest());
}

// Writes the whole list anew after each addition, every GUID without braces and followed by a line
// feed, the last one too.
void TGuestDragObject::StoreGuids() {
    QByteArray text;
    for (const QUuid& guid : FGuids) text += guid.toByteArray(QUuid::WithoutBraces) + '\n';
    setData(QString::fromLatin1(kGuestMimeType), text);
}

// Guests that the event no longer holds are passed over, so the result can be shorter than FGuids
// and its indexes need not match.
QList<TQV_Guest*> TGuestDragObject::GuestsStillThere(const TQV_Event* event) const {
    QList<TQV_Guest*> guests;
    if (!event || !event->GuestList()) return guests;
    for (const QUuid& guid : FGuids)
        if (TQV_Guest* guest = event->GuestList()->GuestFromGUID(guid)) guests.append(guest);
    return guests;
}

// Only a real change drops the cached picture, so targets can call this repeatedly during a drag
// without a repaint.
void TGuestDragObject::SetDragEscort(bool value) {
    if (value == FDragEscort) return;
    FDragEscort = value;
    FDragImageOK = false;
}

// The flag is set before painting, so an empty drag is remembered as a null picture too. AddGuest
// and SetDragEscort clear it.
QImage TGuestDragObject::DragImage() const {
    if (FDragImageOK) return FImage;
    FDragImageOK = true;
    FImage = QImage();
    if (FDraggedGuests.isEmpty()) return FImage;
    const QFont font = GuestDragFont();
    const QFontMetrics metrics(font);
    if (FDraggedGuests.size() == 1 && FDragEscort && FDraggedGuests.first()->Escort()) {
        const TQV_Guest* g = FDraggedGuests.first();
        const TQV_Guest* e = g->Escort();
        const QString line1 = g->GuestName();
        const QString line2 = QStringLiteral("& ") + e->GuestName();
        const int w = std::max(metrics.horizontalAdvance(line1), metrics.horizontalAdvance(line2));
        const int h = 2 * metrics.height() + g->ImageHeight();
        // Wide enough for both pictures too, so that short names do not cut them off.
        const int pair = 2 * g->ImageWidth() + 10;
        // The first guest's picture size serves for both. With pictures 40 wide the pair needs 2 *
        // 40 + 10 = 90; beside a name line of 120 the image is 120 wide, and the pictures start at
        // 15 and 65.
        const int bw = std::max(w, g->ImageHeight() > 0 ? pair : 0);
        FImage = QImage(std::max(bw, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
        FImage.fill(kGuestDragBackground);
        QPainter p(&FImage);
        p.setFont(font);
        p.setPen(Qt::black);
        // drawText takes the baseline as y, so the ascent is added to the top of the text line.
        p.drawText(0, g->ImageHeight() + metrics.ascent(), line1);
        p.drawText(0, g->ImageHeight() + metrics.height() + metrics.ascent(), line2);
        const int x0 = (bw - pair) / 2;
        g->DrawImage(p, x0, 0);
        e->DrawImage(p, x0 + g->ImageWidth() + 10, 0);
        if (g->ImageHeight() > 0) { // the "&" between the pictures; without them line 2 says it
            QFont amp(font);
            amp.setItalic(false);
            amp.setPointSize(12);
            p.setFont(amp);
            p.drawText(x0 + g->ImageWidth(), 10 + QFontMetrics(amp).ascent(), QStringLiteral("&"));
        }
        return FImage;
    }
    if (FDraggedGuests.size() == 1) {
        const TQV_Guest* g = FDraggedGuests.first();
        const QString name = g->GuestName();
        const int w = std::max(metrics.horizontalAdvance(name), g->ImageWidth());
        const int h = metrics.height() + g->ImageHeight();
        FImage = QImage(std::max(w, 1), std::max(h, 1), QImage::Format_ARGB32_Premultiplied);
        FImage.fill(kGuestDragBackground);
        QPainter p(&FImage);
        p.setFont(font);
        p.setPen(Qt::black);
        g->DrawImage(p, (w - g->ImageWidth()) / 2, 0);
        p.drawText(0, g->ImageHeight() + metrics.ascent(), name);
        return FImage;
    }
    int maxw = 0;
    for (const TQV_Guest* g : FDraggedGuests) maxw = std::max(maxw, metrics.horizontalAdvance(g->GuestName()));
    // The name column is capped at 200; the 30 added to the image width make room for the pictures
    // at the left.
    maxw = std::min(maxw, 200);
    const int height = std::min(30 * int(FDraggedGuests.size()), 150);
    FImage = QImage(maxw + 30, height, QImage::Format_ARGB32_Premultiplied);
    FImage.fill(kGuestDragBackground);
    QPainter p(&FImage);
    p.setFont(font);
    p.setPen(Qt::black);
    for (int i = int(FDraggedGuests.size()) - 1; i >= 0; --i) {
        const TQV_Guest* g = FDraggedGuests[i];
        // Rows are 32 apart, and those starting below the image are skipped: with 8 guests the
        // height is 150, row 4 starts at 128 and is drawn, row 5 would start at 160 and is not.
        if (32 * i >= height) continue;
        g->DrawImage(p, 0, 32 * i);
        const QString text = metrics.elidedText(g->GuestName(), Qt::ElideRight, maxw);
        p.drawText(QRect(32, 32 * i + 8, maxw, 20), Qt::AlignLeft | Qt::AlignTop, text);
    }
    return FImage;
}

void TGuestDragObject::DropOnTreeNode(const TQV_Event* event, TQV_GuestGroup* targetgroup,
                                      bool ontarget, const QSet<const TQV_Guest*>& leftout) const {
    if (FGuids.isEmpty()) return;
    // A single guest goes on even without a target; with a null targetgroup it then leaves its
    // group.
    if (FGuids.size() > 1 && !ontarget) return;
    QList<TQV_Guest*> guests = GuestsStillThere(event);
    guests.removeIf([&leftout](const TQV_Guest* g) { return leftout.contains(g); });
    // The guest form lets go of a moved guest first: edits it keeps stop the drop.
    for (TQV_Guest* guest : guests)
        if (!PlanShell().ReleaseGuestFromForm(guest)) return;
    // The null GUID stands for no group. The guests change groups only after the form has let go
    // of all of them, so a refusal leaves the groups as they were.
    const QUuid target = targetgroup ? targetgroup->EGUID() : QUuid();
    for (auto it = guests.rbegin(); it != guests.rend(); ++it)
        if ((*it)->Group() != targetgroup) (*it)->SetGroupByGUID(target);
    for (TQV_Guest* guest : guests) PlanShell().ShowGuestInForm(guest);
}

} // namespace qv
