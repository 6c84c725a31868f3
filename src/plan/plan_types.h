/*
 * Defines the vocabulary of the plan model: byte-sized enumerations, sets of them packed into
 * unsigned integers, and integer subranges. EnumCount ties the parts together, as it bounds the
 * ordinals that EnumFromOrdinal accepts, the bits a TEnumSet may hold and the enumerations that
 * PlanEnum admits. Values from outside enter through the checked functions, which throw
 * ERangeError; the set operators then work on bits already known to be valid. Since ordinals and
 * bits are stored, reordering enumerators changes the meaning of stored data.
 */
#pragma once

// The small types the plan model, the guest model, the views and the reports share: kinds of
// plan objects, their states, view modes and options, drawing states, hit regions, table shapes
// and segment types, guest and ticketing states, and the subranges for preferences and roles.
// Ordinals count from 0 in declared order; files and sets store them.

#include "foundation/errors.h"

#include <QLatin1StringView>
#include <QString>
#include <QtGlobal>

#include <initializer_list>
#include <type_traits>

namespace qv {

// ---- Enumerations (one byte each) ----------------------------------------------------------

enum TObjectType : quint8 {
    // Ordinal 0, so a zeroed or value-initialised type reads as unknown and not as a real kind of
    // object.
    qvUnknown,
    qvGroup,
    qvChair,
    qvTable,
    qvGuest,
    qvGraphics,
    qvObjGroup,
    qvDancefloor,
    qvGuestGroup,
    qvSegment,
    qvShape,
    // EnumCount is derived from this last enumerator; one added after it has to take its place
    // there, or the range checks would refuse it.
    qvLabel
};

// The states are independent and can be combined in a TObjectStates, where the four of them take
// the low four bits.
enum TObjectState : quint8 { osSelected, osLinked, osHighlighted, osBlinking };

enum TViewmode : quint8 { vmGuestMode, vmRoomDesigner, vmTableDesigner };

// In a TViewOptions each option is the bit of its ordinal: voTableLabels has ordinal 5 and so the
// value 32. Inserting an option in the middle would shift the bits of those after it.
enum TViewOption : quint8 {
    voSeatNumbers,
    voGuestStates,
    voGuestLabelsFull,
    voGuestLabelsFirst,
    voGuestLabelsLast,
    voTableLabels,
    voGuestRole1,
    voGuestRole2,
    voGuestRole3,
    voNegGuestGroup,
    voPosGuestGroup,
    voSeatOccupied,
    voPrintSeatNumbers,
    voNegGuestLinks,
    voPosGuestLinks,
    voMenus,
    voHighContrast,
    voTableEditorSegmentFrames,
    voSeatOccupied2,
    voInfoLabels,
    voPrintAreas,
    voGuestLabelsCustom,
    voDistanceCircle
};

enum TDrawState : quint8 {
    dsScreenRender,
    dsReportRender,
    dsPrinting,
    dsThumbnailRender,
    dsAbstractRender,
    dsSelectionRender
};

// The eight handles from htLTHandle and the eight rotation handles from htLTRotHandle follow the
// same order of sides and corners, so partners lie 8 apart: htLTHandle is 7, htLTRotHandle 15.
enum THitTestRegion : quint8 {
    htNone,
    htLT,
    htRT,
    htRB,
    htLB,
    htObjArea,
    htSelArea,
    htLTHandle,
    htRTHandle,
    htRBHandle,
    htLBHandle,
    htLHandle,
    htRHandle,
    htTHandle,
    htBHandle,
    htLTRotHandle,
    htRTRotHandle,
    htRBRotHandle,
    htLBRotHandle,
    htLRotHandle,
    htRRotHandle,
    htTRotHandle,
    htBRotHandle,
    htObjPoint,
    htP1Handle,
    htP2Handle,
    htHorzHelpLine,
    htVertHelpLine,
    // The four edges stand in the order of pahLeft to pahBottom, 28 ordinals higher.
    htPrintAreaLeft,
    htPrintAreaTop,
    htPrintAreaRight,
    htPrintAreaBottom,
    htPrintAreaHandle
};

enum TPrintAreaHandle : quint8 { pahLeft, pahTop, pahRight, pahBottom, pahIcon };

// These enumerations are unscoped, so names with the prefix ds share one namespace with those of
// TDrawState and must differ from them; the ts names of table shapes and ticketing states do the
// same.
enum TDragSourceType : quint8 { dsTableLibrary, dsSegmentLibrary, dsTableEditor, dsRoomEditor };

enum TGenderType : quint8 { sexNeutral, sexMale, sexFemale };

enum TChildType : quint8 { ctAdult, ctChild };

enum TTableShape : quint8 {
    tsUnknown,
    tsRECT,
    tsLSHAPE,
    tsUSHAPE,
    tsROUND,
    tsDFLOOR,
    tsSEATROW,
    tsBEERTENT,
    tsCUSTOM,
    tsSEMINAR
};

// csMixed has to stay last: a single guest's range ends at csCancelled, just before it.
enum TGroupGuestState : quint8 { csUnconfirmed, csConfirmed, csCancelled, csMixed };

enum TTicketingState : quint8 {
    tsTicketToBePrinted,
    tsTicketHasBeenPrinted,
    tsTicketToBeMailed,
    tsTicketHasBeenMailed,
    tsTicketHasBeenScanned
};

enum TTransformFlag : quint8 { tfSizeAspect, tfSizeSymmetric };

// Its 24 values outgrow a 16-bit set, so TTableSegmentSet uses 32 bits and has room for eight
// more.
enum TTableSegmentType : quint8 {
    ts_TL,
    ts_TR,
    ts_BL,
    ts_BR,
    ts_TE,
    ts_BE,
    ts_LE,
    ts_RE,
    ts_LT,
    ts_RT,
    ts_LB,
    ts_RB,
    ts_TS,
    ts_BS,
    ts_LS,
    ts_RS,
    ts_CS,
    ts_TSc,
    ts_BSc,
    ts_LSc,
    ts_RSc,
    ts_CSc,
    ts_Fill,
    ts_Custom
};

enum TSegmentDrawType : quint8 {
    sdtImage,
    sdtFillRect,
    sdtFillPoly,
    sdtFillEllipse,
    sdtTableText,
    sdtRoundTable,
    sdtFillRoundRect,
    sdtCustomImage
};

enum TShapeDrawType : quint8 { shdtNone, shdtRect, shdtEllipse, shdtRoundRect };

enum TSeatOrientation : quint8 {
    soLeftOfTable,
    soTopOfTable,
    soRightOfTable,
    soBottomOfTable,
    soCenter
};

enum TSeatLabelPosition : quint8 {
    slpOnTop,
    slpOnBottom,
    slpOnLeft,
    slpOnRight,
    slpCustom,
    slpEven,
    slpOdd,
    slpTop,
    slpTopRight,
    slpRight,
    slpBottomRight,
    slpBottom,
    slpBottomLeft,
    slpLeft,
    slpTopLeft
};

// The ordinals index the key and code tables in plan_types.cpp; sa_UserDefault is the entry with
// an empty code.
enum TAuthCategory : quint8 { sa_UserDefault, sa_userA, sa_userB, sa_userC, sa_userD };

enum THelpLineType : quint8 { hlHorz, hlVert };

enum TSeatNumOrder : quint8 { snoClockwise, snoCounterClockwise };

// Number of enumerators of each enumeration.
template <typename E> inline constexpr int EnumCount = 0;
// The last ordinal plus one: qvLabel is 11, so there are 12 object types. This relies on
// enumerators without explicit values.
template <> inline constexpr int EnumCount<TObjectType> = qvLabel + 1;
template <> inline constexpr int EnumCount<TObjectState> = osBlinking + 1;
template <> inline constexpr int EnumCount<TViewmode> = vmTableDesigner + 1;
template <> inline constexpr int EnumCount<TViewOption> = voDistanceCircle + 1;
template <> inline constexpr int EnumCount<TDrawState> = dsSelectionRender + 1;
template <> inline constexpr int EnumCount<THitTestRegion> = htPrintAreaHandle + 1;
template <> inline constexpr int EnumCount<TPrintAreaHandle> = pahIcon + 1;
template <> inline constexpr int EnumCount<TDragSourceType> = dsRoomEditor + 1;
template <> inline constexpr int EnumCount<TGenderType> = sexFemale + 1;
template <> inline constexpr int EnumCount<TChildType> = ctChild + 1;
template <> inline constexpr int EnumCount<TTableShape> = tsSEMINAR + 1;
template <> inline constexpr int EnumCount<TGroupGuestState> = csMixed + 1;
template <> inline constexpr int EnumCount<TTicketingState> = tsTicketHasBeenScanned + 1;
template <> inline constexpr int EnumCount<TTransformFlag> = tfSizeSymmetric + 1;
template <> inline constexpr int EnumCount<TTableSegmentType> = ts_Custom + 1;
template <> inline constexpr int EnumCount<TSegmentDrawType> = sdtCustomImage + 1;
template <> inline constexpr int EnumCount<TShapeDrawType> = shdtRoundRect + 1;
template <> inline constexpr int EnumCount<TSeatOrientation> = soCenter + 1;
template <> inline constexpr int EnumCount<TSeatLabelPosition> = slpTopLeft + 1;
template <> inline constexpr int EnumCount<TAuthCategory> = sa_userD + 1;
template <> inline constexpr int EnumCount<THelpLineType> = hlVert + 1;
template <> inline constexpr int EnumCount<TSeatNumOrder> = snoCounterClockwise + 1;

// An enumeration without its own EnumCount keeps the general value 0 and is refused at compile
// time, instead of getting range checks that nothing could pass.
template <typename E>
concept PlanEnum = std::is_enum_v<E> &&(EnumCount<E> > 0);

// The enumerator of an ordinal read from a file; ERangeError when the ordinal lies outside.
template <PlanEnum E> E EnumFromOrdinal(int ordinal) {
    // Both ends are tested while the value is still an int. For TViewmode 0 to 2 pass, while -1
    // and 3 throw; a cast to the byte type first would turn 256 into 0.
    if (ordinal < 0 || ordinal >= EnumCount<E>)
        throw ERangeError(QStringLiteral("Enumeration ordinal out of range (%1)").arg(ordinal));
    return static_cast<E>(ordinal);
}

// ---- Sets: bit n for ordinal n -------------------------------------------------------------

template <PlanEnum E, typename TBits> class TEnumSet {
    // Unsigned bits keep shifts and complements well defined, and the integer must have a bit for
    // each enumerator.
    static_assert(std::is_unsigned_v<TBits> && EnumCount<E> <= int(sizeof(TBits) * 8));

public:
    using Enum = E;
    using Bits = TBits;
    // The mask of the valid bits: four states give 0x0F, 23 view options 0x7FFFFF. An enumeration
    // that fills the whole integer is handled apart, because shifting by the full width of the
    // type is undefined for 32 bits and more.
    static constexpr TBits AllBits = EnumCount<E> == int(sizeof(TBits) * 8)
                                         ? TBits(~TBits(0))
                                         : TBits((TBits(1) << EnumCount<E>)-1);

    constexpr TEnumSet() = default;
    // Repeated members do no harm, as setting a bit twice leaves it set.
    constexpr TEnumSet(std::initializer_list<E> members) {
        for (E e : members)
            Include(e);
    }

    // A set from stored bits; ERangeError when a bit names no enumerator.
    static constexpr TEnumSet FromBits(TBits bits) {
        // For TObjectStates 0x0F is accepted and 0x10 refused, since bit 4 belongs to no state.
        // Nothing is masked away silently.
        if (bits & TBits(~AllBits))
            throw ERangeError(QStringLiteral("Set value out of range (%1)").arg(quint64(bits)));
        TEnumSet s;
        s.FBits = bits;
        return s;
    }
    static constexpr TEnumSet All() { return FromBits(AllBits); }

    constexpr TBits ToBits() const { return FBits; }
    // Goes through Bit, so asking for a value that is no enumerator throws instead of answering
    // false.
    constexpr bool Contains(E e) const { return (FBits & Bit(e)) != 0; }
    constexpr bool IsEmpty() const { return FBits == 0; }
    constexpr TEnumSet& Include(E e) {
        FBits |= Bit(e);
        return *this;
    }
    constexpr TEnumSet& Exclude(E e) {
        FBits &= TBits(~Bit(e));
        return *this;
    }

    // Union, intersection and difference. With osSelected as 1 and osLinked as 2, the set 3 minus
    // the set 2 leaves 1; removing a member that is not there changes nothing.
    friend constexpr TEnumSet operator+(TEnumSet a, TEnumSet b) { return Raw(a.FBits | b.FBits); }
    friend constexpr TEnumSet operator*(TEnumSet a, TEnumSet b) { return Raw(a.FBits & b.FBits); }
    friend constexpr TEnumSet operator-(TEnumSet a, TEnumSet b) {
        return Raw(a.FBits & TBits(~b.FBits));
    }
    constexpr TEnumSet& operator+=(TEnumSet b) { return *this = *this + b; }
    constexpr TEnumSet& operator-=(TEnumSet b) { return *this = *this - b; }
    friend constexpr bool operator==(TEnumSet, TEnumSet) = default;

private:
    // A variable of an enumeration with a fixed byte type can hold values that name no enumerator,
    // for instance after a cast, so the ordinal is checked before it is used as a shift count.
    static constexpr TBits Bit(E e) {
        const int ordinal = int(e);
        if (ordinal < 0 || ordinal >= EnumCount<E>)
            throw ERangeError(QStringLiteral("Set element out of range (%1)").arg(ordinal));
        return TBits(TBits(1) << ordinal);
    }
    // Skips the check of FromBits: combining two valid sets cannot produce a bit that neither had.
    // Use it for such results only, not for bits from outside.
    static constexpr TEnumSet Raw(TBits bits) {
        TEnumSet s;
        s.FBits = bits;
        return s;
    }

    // Holds no bit outside AllBits; equality compares this value, so two sets are equal exactly
    // when they have the same members.
    TBits FBits = 0;
};

using TObjectStates = TEnumSet<TObjectState, quint8>;
using TViewOptions = TEnumSet<TViewOption, quint32>;
using TObjectTypes = TEnumSet<TObjectType, quint16>;
using TTicketingStates = TEnumSet<TTicketingState, quint8>;
using TTransformFlags = TEnumSet<TTransformFlag, quint8>;
using TTableSegmentSet = TEnumSet<TTableSegmentType, quint32>;
using TAuthCategories = TEnumSet<TAuthCategory, quint8>;

// ---- Subranges -----------------------------------------------------------------------------

// A guest's state: csUnconfirmed..csCancelled. Only a guest group can be csMixed.
using TGuestState = TGroupGuestState;
// Both bounds are inclusive, here and in the ranges below.
inline constexpr TGuestState GuestStateMin = csUnconfirmed;
inline constexpr TGuestState GuestStateMax = csCancelled;

// Preference between two guests, -6..6.
using TPreference = qint8;
// The bounds are ints although the value type is narrower, so comparisons happen before any
// narrowing.
inline constexpr int PreferenceMin = -6;
inline constexpr int PreferenceMax = 6;

// Role id, -1..1023; -1 is no role.
using TRoleID = qint16;
inline constexpr int RoleIDMin = -1;
inline constexpr int RoleIDMax = 1023;

// Seat role, -1..2047; -1 is no role.
using TSeatRole = qint16;
inline constexpr int SeatRoleMin = -1;
inline constexpr int SeatRoleMax = 2047;

// The tests take an int, so a caller can try a raw value without risking the exception that the
// checked conversions throw.
inline constexpr bool IsValidGuestState(int v) {
    return v >= GuestStateMin && v <= GuestStateMax;
}
inline constexpr bool IsValidPreference(int v) {
    return v >= PreferenceMin && v <= PreferenceMax;
}
inline constexpr bool IsValidRoleID(int v) {
    return v >= RoleIDMin && v <= RoleIDMax;
}
inline constexpr bool IsValidSeatRole(int v) {
    return v >= SeatRoleMin && v <= SeatRoleMax;
}

// Checked conversions: ERangeError when the value lies outside the subrange.
TGuestState ToGuestState(int v);
TPreference ToPreference(int v);
TRoleID ToRoleID(int v);
TSeatRole ToSeatRole(int v);

// ---- Fixed texts ---------------------------------------------------------------------------

// Localisation key of an authorisation category's display name ("SEATAUTH_ALL", "SEATAUTH_A"
// ... "SEATAUTH_D").
QString AuthCategoryKey(TAuthCategory category);
// Short code written for an authorisation category: empty, "A" ... "D".
QString AuthCategoryCode(TAuthCategory category);

// Type ids that the plan object classes answer from GetTypeID.
inline constexpr QLatin1StringView TypeID_Object("QV_OBJECT");
// GetTypeID's answers are compared as texts, so each constant's spelling counts and not only its
// name.
inline constexpr QLatin1StringView TypeID_Seat("QV_SEAT");
inline constexpr QLatin1StringView TypeID_Group("QV_GROUP");
inline constexpr QLatin1StringView TypeID_ObjectGroup("QV_OBJECT_GROUP");
inline constexpr QLatin1StringView TypeID_Table("QV_TABLE");
inline constexpr QLatin1StringView TypeID_Dancefloor("QV_DANCEFLOOR");
inline constexpr QLatin1StringView TypeID_Segment("QV_SEGMENT"); // QV_SEAT when it makes a seat
inline constexpr QLatin1StringView TypeID_Shape("QV_SHAPE");
inline constexpr QLatin1StringView TypeID_Line("QV_LINE");
inline constexpr QLatin1StringView TypeID_Rectangle("QV_RECTANGLE");
inline constexpr QLatin1StringView TypeID_RoundedRectangle("QV_ROUNDED_RECTANGLE");
inline constexpr QLatin1StringView TypeID_Ellipse("QV_ELLIPSE");
inline constexpr QLatin1StringView TypeID_Image("QV_IMAGE");
inline constexpr QLatin1StringView TypeID_Text("QV_TEXT");
inline constexpr QLatin1StringView TypeID_Label("QV_LABEL");

} // namespace qv
