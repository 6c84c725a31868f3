/*
 * Composes the pictures shown in front of a row from separate images, with null images where a
 * number has no picture. The row functions work alike: a transparent pixmap is painted back to
 * front with the state or seat, then the row's own icon, then the authorisation mark, so a missing
 * piece leaves its place empty and shifts nothing else.
 */
#include "guestviews/tree_pictures.h"

#include "foundation/gp_image_map.h"
#include "foundation/group_state_image_list.h"
#include "foundation/paths.h"

#include <QHash>
#include <QPainter>

#include <memory>

namespace qv {

namespace {

const QString kSystem = QStringLiteral("system");

// Where the parts of a guest list's row picture go.
constexpr int kStateWidth = 30;
// The 16 x 16 own picture sits two pixels inside the 20 x 20 mark that starts at 30, so the mark
// frames it evenly.
constexpr QPoint kOwnAt(32, 2);
constexpr QPoint kGuestOverlayAt(30, 0);

QPixmap Transparent(QSize size) {
    QPixmap pixmap(size);
    // A pixmap made from a size alone has undefined contents until it is filled.
    pixmap.fill(Qt::transparent);
    return pixmap;
}

void DrawOverlay(QPainter& p, QPoint at, int category) {
    const QImage mark = AuthOverlayImage(category);
    if (!mark.isNull()) p.drawImage(at, mark);
}

} // namespace

QImage StateImage(int index) {
    if (index == 0) return GetMappedImage(GetImagePath(QStringLiteral("personB.png"), QStringLiteral("roles")));
    if (index >= 1 && index <= 16)
        return GetMappedImage(GetImagePath(QStringLiteral("guest_stat_%1.png").arg(index - 1), kSystem));
    if (index >= 17 && index <= 25)
        return GetMappedImage(GetImagePath(QStringLiteral("tick_stat_%1.png").arg(index - 17), kSystem));
    return {};
}

QImage AuthOverlayImage(int category) {
    if (category < 1 || category > 4) return {};
    return GetMappedImage(GetImagePath(QStringLiteral("auth_overlay_%1.png").arg(category), kSystem));
}

const TGroupStateImageList* GroupStateImages() {
    // One list per strip file: a program folder switched meanwhile reads its own.
    static QHash<QString, std::shared_ptr<TGroupStateImageList>> lists;
    const QString path = GetImagePath(QStringLiteral("groupstates.png"), kSystem);
    auto it = lists.constFind(path);
    // A list without images is kept too, so each path builds one list; entries are never removed,
    // which keeps the returned pointer valid.
    if (it == lists.constEnd()) it = lists.insert(path, std::make_shared<TGroupStateImageList>(path, 30, 20));
    return (*it)->HasImages() ? it->get() : nullptr;
}

QPixmap GuestRowPicture(int stateIndex, const QIcon& own, int authCategory) {
    QPixmap pixmap = Transparent(kGuestRowIconSize);
    QPainter p(&pixmap);
    const QImage state = StateImage(stateIndex);
    // A 16 x 16 state lands at x = (30 - 16) / 2 = 7 and y = (20 - 16) / 2 = 2.
    if (!state.isNull())
        p.drawImage((kStateWidth - state.width()) / 2, (kGuestRowIconSize.height() - state.height()) / 2, state);
    own.paint(&p, QRect(kOwnAt, QSize(16, 16)));
    DrawOverlay(p, kGuestOverlayAt, authCategory);
    // Painting ends here, as the painter would otherwise still be active on the pixmap while it is
    // returned.
    p.end();
    return pixmap;
}

QPixmap GroupRowPicture(int groupStateIndex, const QIcon& own, int authCategory) {
    QPixmap pixmap = Transparent(kGuestRowIconSize);
    QPainter p(&pixmap);
    if (const TGroupStateImageList* states = GroupStateImages()) states->Draw(p, 0, 0, groupStateIndex);
    own.paint(&p, QRect(kOwnAt, QSize(16, 16)));
    DrawOverlay(p, kGuestOverlayAt, authCategory);
    p.end();
    return pixmap;
}

QPixmap SeatPicture(const QIcon& own, int authCategory) {
    QPixmap pixmap = Transparent(kSeatIconSize);
    QPainter p(&pixmap);
    const QImage seat = GetMappedImage(GetImagePath(QStringLiteral("seatimg.png"), kSystem));
    if (!seat.isNull()) p.drawImage(0, 0, seat);
    own.paint(&p, QRect((kSeatIconSize.width() - 16) / 2, (kSeatIconSize.height() - 16) / 2, 16, 16));
    DrawOverlay(p, QPoint(kSeatIconSize.width() - 20, kSeatIconSize.height() - 20), authCategory);
    p.end();
    return pixmap;
}

} // namespace qv
