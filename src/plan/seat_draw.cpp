// Drawing of seats and the anchor of the guest's name label.

#include "eventdata/role.h"
#include "foundation/drawing_helpers.h"
#include "foundation/gp_image_list.h"
#include "foundation/graphics_resources.h"
#include "plan/plan_services.h"
#include "plan/role_images.h"
#include "plan/seat.h"
#include "plan/table_styles.h"

#include <QPainter>

#include <cmath>

namespace qv {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Distance in plan units from the seat's base point to the label anchor. On a round seat the
// diagonal shift is scaled by kRoundDiagonal, so 20 becomes about 14.14 on each axis and the
// anchor stays 20 away. A square seat shifts the full 20 on both axes.
constexpr float kLabelDistance = 20;
constexpr float kRoundDiagonal = 0.707107f;

// A mark of a colour: the rectangle of a square seat, the ellipse of a round one.
void FillMark(QPainter& g, const TGPRect& r, quint32 color, bool round, TDrawState drawstate) {
    if (round)
        FillEllipseUnlessPrinting(g, ToQRectF(r), color, drawstate);
    else
        FillRectUnlessPrinting(g, ToQRectF(r), color, drawstate);
}

// Changes the painter's transform for everything drawn afterwards, so the caller needs a save and
// restore around it. Halving with 2.0 keeps half units: a width of 45 turns about 22.5.
void RotateAboutCentre(QPainter& g, const TGPRect& r, double angle) {
    const double cx = r.X + r.Width / 2.0;
    const double cy = r.Y + r.Height / 2.0;
    g.translate(cx, cy);
    g.rotate(angle);
    g.translate(-cx, -cy);
}

// Indexed by TAuthCategory, so it needs an entry for each category. DrawGPObject checks the range
// before indexing and skips sa_UserDefault.
constexpr quint32 kCategoryColors[] = {0, 0x200000FF, 0x2000FF00, 0x20008000, 0x20008080};
constexpr quint32 kSelectedColor = 0x80FF0000;
constexpr quint32 kBlueMarkColor = 0x800000FF;

} // namespace

// SegmentSeatOffset turns the incoming point into a base point for the seat's segment type and
// angle, and the label position then shifts that base. Y grows downwards, so the top positions
// subtract. A round seat with slpTopRight ends at base plus (14.14, -14.14), a square one at base
// plus (20, -20).
void TQV_Seat::GetLabelPosAndFormat(TGPPointF& ptf, const TGPStringFormat*& sf) const {
    const float a = float(GetRotAngle() * kPi / 180.0);
    TGPPointF base;
    SegmentSeatOffset(ptf, SeatSegmentType(), base, a);
    const float d = kLabelDistance;
    const float diag = FCircSeat ? kLabelDistance * kRoundDiagonal : kLabelDistance;
    float dx = 0, dy = 0;
    // Set before the switch because the default branch assigns no format; such positions return
    // the base point with no further shift.
    sf = GPCenterFormat;
    switch (FLabelPos) {
    case slpTop:
        dy = -d, sf = GPLabelTopFormat;
        break;
    case slpTopRight:
        dx = diag, dy = -diag, sf = GPLabelTopRightFormat;
        break;
    case slpRight:
        dx = d, sf = GPLabelRightFormat;
        break;
    case slpBottomRight:
        dx = diag, dy = diag, sf = GPLabelBottomRightFormat;
        break;
    case slpBottom:
        dy = d, sf = GPLabelBottomFormat;
        break;
    case slpBottomLeft:
        dx = -diag, dy = diag, sf = GPLabelBottomLeftFormat;
        break;
    case slpLeft:
        dx = -d, sf = GPLabelLeftFormat;
        break;
    case slpTopLeft:
        dx = -diag, dy = -diag, sf = GPLabelTopLeftFormat;
        break;
    default:
        break; // the callers ask only for the compass positions
    }
    ptf = {base.X + dx, base.Y + dy};
}

// Paints in layers, later ones covering earlier ones: chair picture, category and state marks,
// guest, menu, reserved role, distance circle, numbers. x, y and cliprect are ignored; the place
// comes from FRect and the painter's current transform.
void TQV_Seat::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                            TDrawState drawstate, const TGPRect* cliprect) {
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(cliprect);
    if (IsHidden()) return;
    g.save();
    // From here on the seat's corner is (0, 0), so r and the rotations work in local coordinates.
    g.translate(FRect.X, FRect.Y);
    TGPRect r{0, 0, FRect.Width, FRect.Height};
    // The abstract rendering is a bare outline and ends before the guest is looked up. It needs
    // its own restore to balance the save above.
    if (drawstate == dsAbstractRender) {
        g.setPen(*GPBlackPen);
        g.setBrush(Qt::NoBrush);
        g.drawRect(ToQRectF(r));
        g.restore();
        return;
    }
    TQV_Guest* guest = GetGuest();
    const TTableSegmentType segtype = SeatSegmentType();

    // The chair picture under everything.
    if (!IsBlocked() && viewoptions.Contains(voSeatOccupied2)) {
        // The chair's rotation is undone at once. Otherwise the same FRotationAngle, applied again
        // below for the guest and marks, would count twice.
        g.save();
        if (FRotationAngle != 0) RotateAboutCentre(g, r, FRotationAngle);
        const TSegmentImageList* images =
            guest != nullptr ? OccupiedSeatImages : UnoccupiedSeatImages;
        if (images != nullptr) images->Draw(g, segtype, 0, 0);
        g.restore();
    }

    // Guest pictures stay upright at round tables.
    if (const auto* table = dynamic_cast<const IQVSeatTable*>(FParent)) {
        const TTableShape shape = table->GetSeatTableShape();
        // Both rotations must come before r is offset, because they turn about the seat's own
        // centre. Sharing that centre, they simply add up: a GetRotAngle of 90 with an
        // FRotationAngle of 30 gives -60.
        if (shape == tsROUND || (shape == tsCUSTOM && FCircSeat))
            RotateAboutCentre(g, r, -GetRotAngle());
    }
    if (FRotationAngle != 0) RotateAboutCentre(g, r, FRotationAngle);

    // Away from the table.
    if (FCircSeat) {
        // The shift of 7 units is turned by the seat's angle to cancel the counter-rotation above.
        // With soLeftOfTable at 90 degrees the local shift is (0, -7), which the -90 degree
        // rotation turns back into (-7, 0). At 45 degrees each part rounds from 4.95 to 5.
        const double a = GetRotAngle() * kPi / 180.0;
        const double c = std::cos(a), s = std::sin(a);
        switch (FSeatOrient) {
        case soLeftOfTable:
            r = OffsetGPRect(r, qint32(std::lround(-7 * c)), -qint32(std::lround(7 * s)));
            break;
        case soTopOfTable:
            r = OffsetGPRect(r, qint32(std::lround(7 * s)), qint32(std::lround(-7 * c)));
            break;
        case soRightOfTable:
            r = OffsetGPRect(r, qint32(std::lround(7 * c)), qint32(std::lround(7 * s)));
            break;
        case soBottomOfTable:
            r = OffsetGPRect(r, qint32(std::lround(-7 * s)), qint32(std::lround(7 * c)));
            break;
        case soCenter:
            break;
        }
    } else {
        // Square seats move 8 units along one axis, with no correction for the angle.
        switch (FSeatOrient) {
        case soLeftOfTable:
            r = OffsetGPRect(r, -8, 0);
            break;
        case soTopOfTable:
            r = OffsetGPRect(r, 0, -8);
            break;
        case soRightOfTable:
            r = OffsetGPRect(r, 8, 0);
            break;
        case soBottomOfTable:
            r = OffsetGPRect(r, 0, 8);
            break;
        case soCenter:
            break;
        }
    }
    // The shrunken area shared by the marks, the hatch and the round menu disc. r keeps its full
    // size because later steps shrink it by other amounts.
    const TGPRect inner = InflateGPRect(r, -11, -11);

    // Category and state marks.
    if (FSeatAuth != sa_UserDefault && FSeatAuth < EnumCount<TAuthCategory>)
        FillMark(g, inner, kCategoryColors[FSeatAuth], FCircSeat, drawstate);
    // Selection wins over highlighting, so only one of the two is painted. The blink mark is
    // independent and goes on top in odd phases of BlinkCounter.
    if (Selected())
        FillMark(g, inner, kSelectedColor, FCircSeat, drawstate);
    else if (Highlighted())
        FillMark(g, inner, kBlueMarkColor, FCircSeat, drawstate);
    if (Blinking() && (BlinkCounter & 1) != 0)
        FillMark(g, inner, kBlueMarkColor, FCircSeat, drawstate);

    // Stays 0 without voDistanceCircle, and drawCircle is called only when that option is set. The
    // value is a diameter, so it is halved for drawEllipse, which takes radii.
    const float circleDiameter =
        viewoptions.Contains(voDistanceCircle) ? PlanShell().GetSeatDistance() : 0.0f;
    const QPointF circleCentre((r.X + r.Width) / 2.0, (r.Y + r.Height) / 2.0);
    const auto drawCircle = [&](const QPen& pen) {
        g.setPen(pen);
        g.setBrush(Qt::NoBrush);
        g.drawEllipse(circleCentre, circleDiameter / 2.0, circleDiameter / 2.0);
    };

    if (PaintViewMode == vmGuestMode && guest != nullptr) {
        // The guest's selection is separate from the seat's. Its mark is shrunk by 9 instead of
        // 11, so it reaches slightly beyond the marks that use inner.
        if (guest->FObjStates.Contains(osSelected))
            FillMark(g, InflateGPRect(r, -9, -9), kBlueMarkColor, FCircSeat, drawstate);
        // The sign of FGroupType decides which option applies: positive needs voPosGuestGroup,
        // negative needs voNegGuestGroup, and 0 gets no mark.
        const bool groupMark = (viewoptions.Contains(voPosGuestGroup) && guest->FGroupType > 0) ||
                               (viewoptions.Contains(voNegGuestGroup) && guest->FGroupType < 0);
        if (groupMark) {
            if (guest->FObjStates.Contains(osBlinking)) {
                // Guests blink in even phases, the opposite of a blinking seat, so the two marks
                // alternate. Blinking takes precedence over osLinked, which gives a steady mark.
                if ((BlinkCounter & 1) == 0)
                    FillMark(g, inner, guest->FMarkColor, FCircSeat, drawstate);
            } else if (guest->FObjStates.Contains(osLinked)) {
                FillMark(g, inner, guest->FMarkColor, FCircSeat, drawstate);
            }
        }
        if (viewoptions.Contains(voDistanceCircle)) drawCircle(*GPHalfRedPen);
        // The hatch replaces the guest picture, whereas the guest states below are drawn in either
        // case.
        if (viewoptions.Contains(voSeatOccupied)) {
            g.setPen(Qt::NoPen);
            g.setBrush(*GPSeatHatchBrush);
            if (FCircSeat)
                g.drawEllipse(ToQRectF(inner));
            else
                g.drawRect(ToQRectF(inner));
        } else if (FCircSeat) {
            guest->DrawGuestCircGP(g, r, viewoptions);
        } else {
            guest->DrawGuestGP(g, r, viewoptions);
        }
        if (viewoptions.Contains(voGuestStates)) guest->DrawGuestHarmony(g, inner, FSeatOrient);
    }
    if (PaintViewMode == vmGuestMode && guest != nullptr && viewoptions.Contains(voMenus) &&
        !guest->FMenuID.trimmed().isEmpty()) {
        // Keeps the antialiasing hints local to the menu badge, which lies over the guest picture.
        // An ID of only blanks draws no badge.
        g.save();
        g.setRenderHint(QPainter::Antialiasing, true);
        g.setRenderHint(QPainter::TextAntialiasing, true);
        TGPRect mr;
        if (FCircSeat) {
            mr = inner;
            g.setPen(Qt::NoPen);
            g.setBrush(*GPSeatFillBrush);
            g.drawEllipse(ToQRectF(mr));
            mr = InflateGPRect(mr, -4, -4);
        } else {
            mr = InflateGPRect(r, -10, -10);
            g.setPen(*GPSelectionPen);
            g.setBrush(*GPSeatFillBrush);
            g.drawEllipse(ToQRectF(mr));
            mr = InflateGPRect(mr, -6, -6);
        }
        g.setPen(*GPSelectionPen);
        g.setBrush(Qt::NoBrush);
        g.drawEllipse(ToQRectF(mr));
        DrawString(g, guest->FMenuID.trimmed(), *GPArial28Font, *GPBlackBrush,
                   ToQRectF(OffsetGPRect(mr, 0, 2)), *GPCenterFormat);
        g.restore();
    }

    // The reserved role.
    if ((guest == nullptr || PaintViewMode == vmRoomDesigner) && FSeatRole > 0) {
        TRoleConfig* config = CurrentRoleConfig();
        IQVRoleImages* roleimages = RoleImages();
        const TGPImageList* list = roleimages != nullptr ? roleimages->PlanRoleImages() : nullptr;
        if (config != nullptr && list != nullptr) {
            const TQV_Role* role = config->RoleList() != nullptr
                                       ? config->RoleList()->FindRoleByID(FSeatRole)
                                       : nullptr;
            // A role missing from the configuration still gets a picture, the one at index 0.
            const int index = role != nullptr ? role->GetImageIndex() : 0;
            const TGPRect ir = InflateGPRect(r, -15, -15);
            list->DrawTransparent(g, index, ir.X, ir.Y, 20, 20);
        }
    }

    // The designer circles every visible seat, while guest mode circles only occupied ones.
    if (viewoptions.Contains(voDistanceCircle) && PaintViewMode == vmRoomDesigner)
        drawCircle(*GPFaintPen);

    if (viewoptions.Contains(voSeatNumbers)) {
        // Only the right and bottom edges move in, which pulls the number away from that corner;
        // round seats need more room at the side.
        const QRectF nr(r.X, r.Y, r.Width - (FCircSeat ? 14 : 10), r.Height - 10);
        // Numbers too small to read (a room seen whole) are drawn as marks: laying out
        // thousands of unreadable texts would take a third of the frame.
        const auto draw = TextTooSmallToRead(g, *GPArial11Font)
                              ? &DrawTextLineMark
                              : static_cast<void (*)(QPainter&, const QString&, const QFont&,
                                                     const QBrush&, const QRectF&,
                                                     const TGPStringFormat&)>(&DrawString);
        draw(g, FSeatID, *GPArial11Font, *GPHalfBlackBrush, nr, *GPFarFarFormat);
        if (FSeatAuth != sa_UserDefault && FSeatAuth < EnumCount<TAuthCategory>)
            draw(g, AuthCategoryCode(FSeatAuth), *GPArial11Font, *GPHalfBlackBrush,
                 nr.translated(10, 10), *GPNearNearFormat);
    }
    if (viewoptions.Contains(voPrintSeatNumbers)) {
        const TGPRect pr = InflateGPRect(r, -2, -11);
        // Short IDs get the larger font: "12" uses size 32, "123" uses size 24. This option is
        // independent of voSeatNumbers, so both texts can appear.
        DrawString(g, FSeatID, FSeatID.size() < 3 ? *GPArial32Font : *GPArial24Font,
                   *GPSeatTextBrush, ToQRectF(pr), *GPCenterFormat);
    }
    g.restore();
}

} // namespace qv
