#pragma once

// A seat: the chair of a table (or a free-standing chair) on which a guest is put. The seat
// does not hold its guest: the open event's room seating keeps every seat-guest link and the
// seat asks it. The checks that decide whether a guest may be put on a seat by hand live here.

#include "foundation/graphics_resources.h"
#include "plan/guest.h"
#include "plan/qv_object.h"

#include <QJsonObject>
#include <QString>
#include <QXmlStreamAttributes>

namespace qv {

class TQV_Event;
class TQV_Guest;
class TRoomSeating;

enum TSeatFlag : quint8 {
    sfFirst,          // numbering starts here
    sfHidden,         // the seat is not there: not drawn, not counted, not usable
    sfSkipped,        // together with sfHidden: takes no number
    sfExplicitNumber, // number given by the user
    sfBlocked         // drawn, but nobody may sit
};
template <> inline constexpr int EnumCount<TSeatFlag> = sfBlocked + 1;
// Stored in files as the plain integer value of the set byte.
using TSeatFlagSet = TEnumSet<TSeatFlag, quint8>;

// What a seat asks of the table whose seat list holds it; the table class implements it next
// to TQV_Object. The seat reaches it by a cross-cast of its table object.
class IQVSeatTable {
public:
    // The table's shape (round tables keep the guest pictures upright).
    virtual TTableShape GetSeatTableShape() const = 0;
    // Appends the seat to the seat list, sets its table and its next number; returns its
    // index in the seat list.
    virtual qint32 AddSeat(TQV_Seat* seat) = 0;

protected:
    ~IQVSeatTable() = default;
};

// The seat side of a guest filter (the filter class implements it).
class IQVSeatFilter {
public:
    // fsSelected when the seat passes the filter.
    virtual TFilterState EvaluateSeatFilter(const TQV_Seat* seat) const = 0;

protected:
    ~IQVSeatFilter() = default;
};

// What a seat asks of the root group of its room (the room group implements it).
class IQVSeatRoom {
public:
    // The room record queued for the server when a seat's category changes; nullptr when the
    // room has none.
    virtual IQV_RESTObject* SeatRoomRecord() = 0;
    // Repaints every view of the room.
    virtual void InvalidateSeatViews() = 0;

protected:
    ~IQVSeatRoom() = default;
};

// What a user sets on a seat beyond its place and look: category, reserved role, the hidden,
// blocked, skipped, explicit-number and first-seat flags, and the explicit number. A copy of a
// seat takes them over, and so does the seat at the same index of a table rebuilt by a resize.
struct TSeatSettings {
    TSeatRole SeatRole = -1;
    qint32 SeatRoleImageIndex = -1;
    TAuthCategory SeatAuth = sa_UserDefault;
    TSeatFlagSet Flags;
    QString ExplicitID;
};

class TQV_Seat : public TQV_Object, public IQVSeatRole {
public:
    // A new seat (new GUID, type qvChair) as a child of aParent. It does not enter a table's
    // seat list: the caller adds it with the table's AddSeat.
    TQV_Seat(TQV_Object* aParent, const TGPRect& ARect, TSeatOrientation aOrient,
             TSeatLabelPosition aLabelPos, bool bCircSeat);
    static TQV_Seat* CreateSeat(TQV_Object* aParent, const TGPRect& ARect, TSeatOrientation aOrient,
                                TSeatLabelPosition aLabelPos, bool bCircSeat);
    // A seat read from the attributes of a seat element. ERangeError for a "role-id" outside
    // -1..2047 (the seat is not made).
    static TQV_Seat* CreateSeatFromXML(const QUuid& guid, TQV_Object* aParent,
                                       const QXmlStreamAttributes& xmlattribs);
    // Seats read while it lives (an event file, whose own roles are known only once it is the
    // open event; the rooms of a server event, whose roles may come with a later poll) keep a
    // positive "role-id" unchecked: DropUnknownRole checks it then. Scopes nest.
    class TDeferredRoleCheckScope {
    public:
        TDeferredRoleCheckScope();
        ~TDeferredRoleCheckScope();
        TDeferredRoleCheckScope(const TDeferredRoleCheckScope&) = delete;
        TDeferredRoleCheckScope& operator=(const TDeferredRoleCheckScope&) = delete;

    private:
        bool FPrevious;
    };
    // A positive role the role configuration does not know becomes 0 (what reading the seat
    // does outside a TDeferredRoleCheckScope).
    void DropUnknownRole();
    // Removes the seat's link from the room seating first.
    ~TQV_Seat() override;

    // ---- Overridden operations of the plan object ------------------------------------------
    QString GetTypeID() const override;
    qint32 GetSeatCount() const override { return 1; }
    qint32 GetRotAngle() const override;
    QString GetDisplayName() const override;
    void WriteDBKeys(TGenericDataSet& dataset) const override;
    void CalcSeatCount(qint32& totalcount, qint32& occupied) const override;
    qint32 GetSeats(TQV_SeatList& seatlist) const override;
    bool HasFirstSeat() const override;
    void RenumSeats(qint32& sc) override;
    void ResetFirstSeat() override;
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    TPoint GetHintPos() const override;
    void WriteXML(QIODevice& file) const override;
    void WriteXMLAttributes(QIODevice& file) const override;
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;
    QString GetFieldValue(const QString& fieldname) const override;
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    void SetDBDataJson(const QJsonObject& json) override;
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override;
    QString GetRESTEntity() const override;
    QString GetRESTCreateURI() const override;

    // ---- The guest on the seat (through the open event's room seating) ---------------------
    // nullptr when the seat is free or no event is open.
    TQV_Guest* GetGuest() const;
    bool IsOccupied() const { return GetGuest() != nullptr; }
    // Whether a user may put this guest here by hand. Shows no message.
    bool CanSeatGuestInteractive(const TQV_Guest* guest) const;
    // Seats the guest (nullptr empties the seat) when CanSeatGuestInteractive allows it, with
    // the room seating's swap rule, and repaints the guest tree. Always returns nullptr.
    TQV_Guest* SetGuest(TQV_Guest* guest);
    // Seats the guest without the check and without repainting.
    void setGuestInternal(TQV_Guest* guest);
    // Empties the seat without the check and without repainting.
    void ClearSeat();
    // Empties the seat whoever sits on it and repaints the seat tree.
    void removeGuest(TQV_Guest* guest);
    // True for nullptr, a seat without a positive role, or a role the configuration does not
    // know; otherwise whether the role admits the guest.
    bool CheckSeatRole(const TQV_Guest* guest) const;
    // Whether the logged-in user may seat guests on this seat.
    bool UserAuthorized() const;

    // ---- Role and category -----------------------------------------------------------------
    TSeatRole GetSeatRole() const override { return FSeatRole; }
    // A role the configuration knows is taken (unseating a guest it does not admit); any
    // other value clears the role. Marks the event modified.
    void SetSeatRole(TSeatRole Value) override;
    TSeatRole ESeatRole() const { return FSeatRole; }
    qint32 SeatRoleImageIndex() const { return FSeatRoleImageIndex; }
    TAuthCategory ESeatAuth() const { return FSeatAuth; }
    // The seat's category: what a signed-in user's rights to change the seat rest on.
    bool GetAuthCategory(TAuthCategory& category) const override {
        category = FSeatAuth;
        return true;
    }
    // Queues the room record for the server and marks the event changed when the value changes.
    void SetESeatAuth(TAuthCategory Value);

    TSeatSettings Settings() const;
    // Takes the settings as they are, without checks and without a server update (for seats
    // that are being made).
    void SetSettings(const TSeatSettings& settings);

    // ---- Label and display -----------------------------------------------------------------
    TSeatLabelPosition LabelPos() const { return FLabelPos; }
    void SetLabelPos(TSeatLabelPosition Value) { FLabelPos = Value; }
    TGPRect GetLabelRect() const { return FLabelRect; }
    void SetLabelRect(const TGPRect& Value) { FLabelRect = Value; }
    // The anchor point and string format of the guest's name label, for the eight compass
    // label positions slpTop..slpTopLeft: ptf goes in as the starting point and comes back as
    // the anchor. Other positions keep the point and give GPCenterFormat.
    void GetLabelPosAndFormat(TGPPointF& ptf, const TGPStringFormat*& sf) const;

    // ---- Other operations ------------------------------------------------------------------
    // fsSelected for nullptr, otherwise the filter's seat verdict.
    void ApplyFilter(const IQVSeatFilter* filterobj);
    // Repaints every view of the seat's room.
    void Update();

    // ---- Properties ------------------------------------------------------------------------
    // The table whose seat list holds the seat; nullptr for a seat outside a table. Set by
    // the table's AddSeat and RemoveSeat.
    TQV_Object* ETable() const { return FTable; }
    void SetETable(TQV_Object* table) { FTable = table; }
    TSeatOrientation ESeatOrient() const { return FSeatOrient; }
    void SetESeatOrient(TSeatOrientation v) { FSeatOrient = v; }
    TQV_Guest* EGuest() const { return GetGuest(); }
    qint32 MatrixIndex() const { return FMatrixIndex; }
    void SetMatrixIndex(qint32 v) { FMatrixIndex = v; }
    TSeatFlagSet SeatFlags() const { return FSeatFlags; }
    void SetSeatFlags(TSeatFlagSet v) { FSeatFlags = v; }
    bool IsHidden() const { return FSeatFlags.Contains(sfHidden); }
    bool IsBlocked() const { return FSeatFlags.Contains(sfBlocked); }
    bool CircSeat() const { return FCircSeat; }
    void SetCircSeat(bool v) { FCircSeat = v; }
    const QString& SeatID() const { return FSeatID; }
    void SetSeatID(const QString& v) { FSeatID = v; }
    const QString& ExplicitID() const { return FExplicitID; }
    void SetExplicitID(const QString& v) { FExplicitID = v; }
    TFilterState FilterState() const { return FFilterState; }
    // The seat-segment kind of the seat's orientation (ts_LS.. for square, ts_LSc.. for round).
    TTableSegmentType SeatSegmentType() const;

protected:
    // The base object of a seat read from a file.
    TQV_Seat(const QUuid& guid, TQV_Object* aParent);

    TSeatRole FSeatRole = -1;
    TAuthCategory FSeatAuth = sa_UserDefault;
    qint32 FSeatRoleImageIndex = -1;
    TSeatOrientation FSeatOrient = soLeftOfTable;
    TSeatLabelPosition FLabelPos = slpOnTop;
    TSeatFlagSet FSeatFlags;
    TQV_Object* FTable = nullptr;
    bool FCircSeat = false;
    QString FSeatID;
    QString FExplicitID;
    qint32 FMatrixIndex = 0;
    TFilterState FFilterState = fsSelected;

private:
    // The guest GetGuest found last, with the seating, its revision and the seat's GUID it was
    // found for: while none of them changed, the seating is not asked again (a frame asks for
    // the guest of every seat in view).
    mutable const TRoomSeating* FKnownSeating = nullptr;
    mutable quint64 FKnownRevision = 0;
    mutable QUuid FKnownGuid;
    mutable TQV_Guest* FKnownGuest = nullptr;
};

// The room seating of the open event; nullptr when no event is open.
TRoomSeating* CurrentRoomSeating();

// Registers the reader of the "seat" element with the plan reader (RegisterPlanElements calls
// it). A seat read inside a table object enters the table's seat list (IQVSeatTable::AddSeat).
void RegisterSeatXML();

} // namespace qv
