#include "plan/seat.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/role.h"
#include "eventdata/room_seating.h"
#include "eventdata/user_data.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/text_helpers.h"
#include "plan/designer_objects.h"
#include "plan/guest_group.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/value_names.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/rest_object.h"

#include <QIODevice>
#include <QJsonValue>

#include <cmath>

namespace qv {

namespace {

thread_local bool tDeferredSeatRoleCheck = false;

// A seat role beyond the ids of roles (seat roles reach 2047) names no role.
TQV_Role* FindSeatRole(int roleid) {
    TRoleConfig* config = CurrentRoleConfig();
    if (config == nullptr || config->RoleList() == nullptr || !IsValidRoleID(roleid)) return nullptr;
    return config->RoleList()->FindRoleByID(roleid);
}

// A seat's role reservation in the plan text, written and read here only. A group's role
// carries a number each program gives out, so it is written with its group's GUID
// ("role-group"), which every program shares; "role-id" keeps the number for readers that
// know only that. On reading, the group's role in this program wins over the written number;
// a plan without "role-group", or one whose group is not known here, reads "role-id" as before.
void WriteSeatRoleXML(QIODevice& file, TSeatRole seatrole) {
    if (seatrole < 0) return;
    WriteXMLAttribute(file, QLatin1StringView("role-id"), qint64(seatrole));
    if (seatrole == 0) return;
    const TQV_Role* role = FindSeatRole(seatrole);
    if (role != nullptr && role->RoleKind() == rtGuestGroupRole && role->GuestGroup() != nullptr)
        WriteXMLAttribute(file, QLatin1StringView("role-group"),
                          GUIDToText36(role->GuestGroup()->EGUID()));
}

// -1 when the seat has no reservation. ERangeError for a number outside -1..2047.
TSeatRole ReadSeatRoleXML(const QXmlStreamAttributes& xmlattribs, bool deferredcheck) {
    const QString groupguid = XmlAttribute(xmlattribs, QLatin1StringView("role-group"));
    if (!groupguid.isEmpty()) {
        const QUuid guid(groupguid);
        TRoleConfig* config = CurrentRoleConfig();
        if (!guid.isNull() && config != nullptr && config->RoleList() != nullptr)
            if (const TQV_Role* role = config->RoleList()->FindGroupRole(guid))
                return ToSeatRole(role->RoleId());
    }
    if (!HasXmlAttribute(xmlattribs, QLatin1StringView("role-id"))) return -1;
    const TSeatRole role = ToSeatRole(ReadXmlInt(xmlattribs, "role-id", -1));
    if (role > 0 && !deferredcheck && FindSeatRole(role) == nullptr) return 0;
    return role;
}

TQV_User* LoggedInUser() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->CurrentUser() : nullptr;
}

TQV_Event* OpenEvent() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->CurrentEvent() : nullptr;
}

// "%s" placeholders filled in order.
QString FormatPercentS(QString format, const QStringList& args) {
    qsizetype from = 0;
    for (const QString& a : args) {
        const qsizetype at = format.indexOf(QLatin1String("%s"), from);
        if (at < 0) break;
        format.replace(at, 2, a);
        from = at + a.size();
    }
    return format;
}

} // namespace

TRoomSeating* CurrentRoomSeating() {
    TQV_Event* event = OpenEvent();
    return event != nullptr ? event->RoomSeating() : nullptr;
}

// ---- Construction ---------------------------------------------------------------------------

TQV_Seat::TQV_Seat(TQV_Object* aParent, const TGPRect& ARect, TSeatOrientation aOrient,
                   TSeatLabelPosition aLabelPos, bool bCircSeat)
    : TQV_Object(qvChair, aParent, ARect), FSeatOrient(aOrient), FLabelPos(aLabelPos),
      FCircSeat(bCircSeat) {}

TQV_Seat::TQV_Seat(const QUuid& guid, TQV_Object* aParent)
    : TQV_Object(guid, qvChair, aParent, TGPRect{}) {}

TQV_Seat* TQV_Seat::CreateSeat(TQV_Object* aParent, const TGPRect& ARect, TSeatOrientation aOrient,
                               TSeatLabelPosition aLabelPos, bool bCircSeat) {
    return new TQV_Seat(aParent, ARect, aOrient, aLabelPos, bCircSeat);
}

TQV_Seat* TQV_Seat::CreateSeatFromXML(const QUuid& guid, TQV_Object* aParent,
                                      const QXmlStreamAttributes& xmlattribs) {
    const auto attr = [&](const char* name) {
        return XmlAttribute(xmlattribs, QLatin1StringView(name));
    };
    const auto has = [&](const char* name) {
        return HasXmlAttribute(xmlattribs, QLatin1StringView(name));
    };
    // The role is checked before the seat exists: a refused element leaves no half-read seat
    // behind in the parent.
    const TSeatRole role = ReadSeatRoleXML(xmlattribs, tDeferredSeatRoleCheck);
    const TGPRect rect = ReadXMLRect(xmlattribs);

    auto* seat = new TQV_Seat(guid, aParent);
    seat->FRect = rect;
    seat->FSeatRole = role;
    // Stored values index fixed tables when the seat is drawn or turned: an ordinal outside
    // its enumeration takes the default.
    seat->FSeatOrient = EnumFromText<TSeatOrientation>(attr("orientation"), soLeftOfTable);
    seat->FLabelPos = EnumFromText<TSeatLabelPosition>(attr("labelpos"), slpOnTop);
    seat->SetAngle(ReadXmlInt(xmlattribs, "angle", 0));
    if (has("seat-auth"))
        seat->FSeatAuth = EnumFromText<TAuthCategory>(attr("seat-auth"), sa_UserDefault);
    if (has("round-seat")) seat->FCircSeat = StrToBoolDefault(attr("round-seat"), false);
    if (has("flags")) seat->FSeatFlags = SetFromText<TSeatFlagSet>(attr("flags"), TSeatFlagSet());
    if (has("explicit-id")) {
        seat->FSeatFlags.Include(sfExplicitNumber);
        seat->FExplicitID = attr("explicit-id");
    }
    seat->FFilterState = fsSelected;
    return seat;
}

TQV_Seat::TDeferredRoleCheckScope::TDeferredRoleCheckScope() : FPrevious(tDeferredSeatRoleCheck) {
    tDeferredSeatRoleCheck = true;
}

TQV_Seat::TDeferredRoleCheckScope::~TDeferredRoleCheckScope() {
    tDeferredSeatRoleCheck = FPrevious;
}

void TQV_Seat::DropUnknownRole() {
    if (FSeatRole > 0 && FindSeatRole(FSeatRole) == nullptr) FSeatRole = 0;
}

TQV_Seat::~TQV_Seat() {
    if (TRoomSeating* seating = CurrentRoomSeating()) seating->RemoveSeat(this);
}

// ---- Overridden operations ------------------------------------------------------------------

QString TQV_Seat::GetTypeID() const {
    return TypeID_Seat;
}

qint32 TQV_Seat::GetRotAngle() const {
    // Rounded to the nearest integer, ties to even.
    qint32 a = qint32(std::nearbyint(FRotationAngle));
    if (FParent != nullptr) a += FParent->GetRotAngle();
    return a;
}

QString TQV_Seat::GetDisplayName() const {
    if (IsHidden()) return QString();
    if (FTable != nullptr)
        return FormatPercentS(LocalizeText(QStringLiteral("UI_LABELS"),
                                           QStringLiteral("SEAT_DISPLAYNAME_TABLE"),
                                           QStringLiteral("Seat %s at %s")),
                              {FSeatID, FTable->GetDisplayName()});
    return FormatPercentS(LocalizeText(QStringLiteral("UI_LABELS"),
                                       QStringLiteral("SEAT_DISPLAYNAME"),
                                       QStringLiteral("Seat %s")),
                          {FSeatID});
}

void TQV_Seat::WriteDBKeys(TGenericDataSet& dataset) const {
    TQV_Object::WriteDBKeys(dataset);
    dataset.SetFieldAsGuid(QStringLiteral("seat_ID"), FUniqueID);
    dataset.SetFieldAsInteger(QStringLiteral("FK_role_ID"), FSeatRole);
    bool ok = false;
    const qint32 n = FSeatID.trimmed().toInt(&ok);
    dataset.SetFieldAsInteger(QStringLiteral("SEATNUMBER"), ok ? n : 0);
}

void TQV_Seat::CalcSeatCount(qint32& totalcount, qint32& occupied) const {
    if (!IsHidden() && !IsBlocked()) ++totalcount;
    if (IsOccupied()) ++occupied;
}

qint32 TQV_Seat::GetSeats(TQV_SeatList& seatlist) const {
    seatlist.append(const_cast<TQV_Seat*>(this));
    return 1;
}

bool TQV_Seat::HasFirstSeat() const {
    return FSeatFlags.Contains(sfFirst);
}

void TQV_Seat::ResetFirstSeat() {
    FSeatFlags.Exclude(sfFirst);
}

void TQV_Seat::RenumSeats(qint32& sc) {
    if (FSeatFlags.Contains(sfHidden) && FSeatFlags.Contains(sfSkipped)) return;
    ++sc;
    if (FSeatFlags.Contains(sfExplicitNumber) && !FExplicitID.isEmpty()) {
        const qint32 n = StrToIntDefault(FExplicitID, -1);
        if (n < 0) {
            // A text label takes no number.
            FSeatID = FExplicitID;
            --sc;
            return;
        }
        sc = n;
    }
    FSeatID = QString::number(sc);
}

TPoint TQV_Seat::GetHintPos() const {
    TPoint pt = TQV_Object::GetHintPos();
    pt.Y += 20;
    pt.X -= 20;
    switch (FSeatOrient) {
    case soLeftOfTable:
        pt.X -= 8;
        break;
    case soTopOfTable:
        pt.Y -= 8;
        break;
    case soRightOfTable:
        pt.X += 8;
        break;
    case soBottomOfTable:
        pt.Y += 8;
        break;
    case soCenter:
        break;
    }
    return pt;
}

void TQV_Seat::WriteXML(QIODevice& file) const {
    WriteXMLBytes(file, "<seat ");
    WriteXMLAttributes(file);
    WriteXMLBytes(file, ">\r\n");
    if (FLabels)
        for (const auto& l : *FLabels)
            l->WriteXML(file);
    WriteXMLBytes(file, "</seat>\r\n");
}

void TQV_Seat::WriteXMLAttributes(QIODevice& file) const {
    TQV_Object::WriteXMLAttributes(file);
    if (FRotationAngle != 0) WriteXMLAttribute(file, QLatin1StringView("angle"), GetAngle());
    WriteXMLAttribute(file, QLatin1StringView("orientation"), qint64(FSeatOrient));
    WriteXMLAttribute(file, QLatin1StringView("labelpos"), qint64(FLabelPos));
    WriteSeatRoleXML(file, FSeatRole);
    if (FSeatAuth != sa_UserDefault)
        WriteXMLAttribute(file, QLatin1StringView("seat-auth"), qint64(FSeatAuth));
    if (FCircSeat) WriteXMLAttribute(file, QLatin1StringView("round-seat"), qint64(1));
    if (!FSeatFlags.IsEmpty())
        WriteXMLAttribute(file, QLatin1StringView("flags"), qint64(FSeatFlags.ToBits()));
    if (!FExplicitID.isEmpty())
        WriteXMLAttribute(file, QLatin1StringView("explicit-id"), FExplicitID);
}

TSeatSettings TQV_Seat::Settings() const {
    return {FSeatRole, FSeatRoleImageIndex, FSeatAuth, FSeatFlags, FExplicitID};
}

void TQV_Seat::SetSettings(const TSeatSettings& settings) {
    FSeatRole = settings.SeatRole;
    FSeatRoleImageIndex = settings.SeatRoleImageIndex;
    FSeatAuth = settings.SeatAuth;
    FSeatFlags = settings.Flags;
    FExplicitID = settings.ExplicitID;
}

TQV_Object* TQV_Seat::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    auto* copy = new TQV_Seat(aParent, FRect, FSeatOrient, FLabelPos, FCircSeat);
    copy->FLabel = FLabel;
    copy->FName = FName;
    copy->FDescription = FDescription;
    copy->FRotationAngle = FRotationAngle;
    // Through the interactive check; by the swap rule the guest moves onto the copy. A copy
    // without guests stays free: a new seat holds no guest to clear, and clearing one would mark
    // the event changed for a copy that is no part of it (a design saved to the table library,
    // a favourite, a table copied to the clipboard).
    if (bCopyGuests) copy->SetGuest(GetGuest());
    // A copy is a new seat: its flags, role and shape, but neither the seat category nor the
    // explicit number (only a resize carries those over, through Settings).
    TSeatSettings settings = Settings();
    settings.SeatAuth = sa_UserDefault;
    settings.ExplicitID.clear();
    copy->SetSettings(settings);
    copy->FLabelRect = FLabelRect;
    if (auto* table = dynamic_cast<IQVSeatTable*>(aParent)) table->AddSeat(copy);
    if (FChildren)
        for (const auto& c : *FChildren)
            c->CreateCopy(copy, bCopyGuests, bCopyMetadata);
    return copy;
}

TQV_Object* TQV_Seat::CreateTableEditorCopy(TQV_Object* aParent) {
    // The seat creates nothing in the designer: the chair cell at its place takes its label
    // position.
    PassSeatToDesigner(*this, aParent);
    return nullptr;
}

QString TQV_Seat::GetFieldValue(const QString& fieldname) const {
    if (const TQV_Guest* guest = GetGuest()) return guest->GetFieldValue(fieldname);
    const auto is = [&fieldname](const char* name) {
        return fieldname.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
    };
    const bool parentIsTable = FParent != nullptr && FParent->IsTable();
    if (is("TABLEID")) return parentIsTable ? FParent->GetTableIdent() : QString();
    if (is("TABLESORTNAME")) return parentIsTable ? FParent->GetTableSortKey() : QString();
    if (is("SEATNUMBER")) return FSeatID;
    if (is("SEATAUTH")) return AuthCategoryKey(FSeatAuth);
    if (is("SEATROLE") && FSeatRole > 0)
        if (const TQV_Role* role = FindSeatRole(FSeatRole)) return role->GetDisplayName();
    return QString();
}

void TQV_Seat::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    TQV_Object::GetDBData(dbdata);
    // The seat's own category: a constant here would turn every seat into category A after
    // the next server round trip.
    dbdata->SetFieldAsInteger(QStringLiteral("Seat_auth"), qint32(FSeatAuth));
}

void TQV_Seat::SetDBDataJson(const QJsonObject& json) {
    TQV_Object::SetDBDataJson(json);
    const QJsonValue v = JSONMemberIgnoringCase(json, QLatin1String("Seat_auth"));
    if (!v.isDouble())
        throw EConvertError(QStringLiteral("JSON member \"Seat_auth\" missing or not a number"));
    const double d = v.toDouble();
    const bool valid = d == std::floor(d) && d >= 0 && d < EnumCount<TAuthCategory>;
    FSeatAuth = valid ? static_cast<TAuthCategory>(int(d)) : sa_UserDefault;
}

QString TQV_Seat::GetRESTURI() const {
    if (!FRESTURI.isEmpty()) return FRESTURI;
    QUuid eventguid;
    if (TQV_Event* event = OpenEvent()) eventguid = event->EEventID();
    return QStringLiteral("Roomobjects(FK_event_ID=%1,FK_object_ID=%2)")
        .arg(GUIDToODataLiteral(eventguid), GUIDToODataLiteral(FUniqueID));
}

void TQV_Seat::SetRESTURI(const QString& uri) {
    TQV_Object::SetRESTURI(uri);
}

QString TQV_Seat::GetRESTEntity() const {
    return QStringLiteral("Roomobject");
}

QString TQV_Seat::GetRESTCreateURI() const {
    return QStringLiteral("Roomobjects");
}

// ---- The guest on the seat ------------------------------------------------------------------

TQV_Guest* TQV_Seat::GetGuest() const {
    const TRoomSeating* seating = CurrentRoomSeating();
    if (seating == nullptr) return nullptr;
    // Every change of a seating gives it a revision no seating showed before.
    if (FKnownSeating != seating || FKnownRevision != seating->Revision() ||
        FKnownGuid != EGUID()) {
        FKnownGuest = seating->GetGuest(this);
        FKnownSeating = seating;
        FKnownRevision = seating->Revision();
        FKnownGuid = EGUID();
    }
    return FKnownGuest;
}

bool TQV_Seat::CanSeatGuestInteractive(const TQV_Guest* guest) const {
    if (IsHidden() || IsBlocked()) return false;
    if (guest == nullptr) return true;
    bool authorised = true;
    if (LoggedInUser() != nullptr) authorised = UserAuthorized() && guest->UserAuthorized();
    if (!guest->CheckTicket()) return false;
    if (!authorised || FSeatRole == 0 || FSeatRole == -1) return authorised;
    const TQV_Role* role = FindSeatRole(FSeatRole);
    return role != nullptr ? role->IsCompatible(guest) : true;
}

TQV_Guest* TQV_Seat::SetGuest(TQV_Guest* guest) {
    if (!CanSeatGuestInteractive(guest)) return nullptr;
    if (TRoomSeating* seating = CurrentRoomSeating()) seating->SeatGuest(this, guest);
    PlanShell().UpdateGuestTree();
    return nullptr;
}

void TQV_Seat::setGuestInternal(TQV_Guest* guest) {
    if (TRoomSeating* seating = CurrentRoomSeating()) seating->SeatGuest(this, guest);
}

void TQV_Seat::ClearSeat() {
    setGuestInternal(nullptr);
}

void TQV_Seat::removeGuest(TQV_Guest* guest) {
    Q_UNUSED(guest); // whoever sits here leaves
    ClearSeat();
    PlanShell().UpdateSeatTree();
}

bool TQV_Seat::CheckSeatRole(const TQV_Guest* guest) const {
    if (guest == nullptr || FSeatRole <= 0) return true;
    const TQV_Role* role = FindSeatRole(FSeatRole);
    return role == nullptr || role->IsCompatible(guest);
}

bool TQV_Seat::UserAuthorized() const {
    const TQV_User* user = LoggedInUser();
    if (user == nullptr) return true;
    if (!IsCurrentUserAuthorized(QStringLiteral("Auth_seating_modify"))) return false;
    // The right for all seats opens only the seats without a category.
    return UserHasAuthCategory(*user, FSeatAuth);
}

// ---- Role and category ----------------------------------------------------------------------

void TQV_Seat::SetSeatRole(TSeatRole Value) {
    const TQV_Role* role = FindSeatRole(Value);
    if (role != nullptr) {
        FSeatRole = Value;
        FSeatRoleImageIndex = role->GetImageIndex();
        TQV_Guest* guest = GetGuest();
        if (guest != nullptr && !CheckSeatRole(guest)) guest->Unseat();
    } else {
        FSeatRole = -1;
        FSeatRoleImageIndex = -1;
    }
    PlanShell().SetEModified(true);
}

void TQV_Seat::SetESeatAuth(TAuthCategory Value) {
    if (Value == FSeatAuth) return;
    FSeatAuth = EnumFromOrdinal<TAuthCategory>(Value);
    auto* room = dynamic_cast<IQVSeatRoom*>(GetTopGroup());
    if (room != nullptr) MarkServerObjectModified(room->SeatRoomRecord());
    // The category is kept in the room: the event is saved with it, as with the seat's role.
    PlanShell().SetEModified(true);
}

// ---- Other operations -----------------------------------------------------------------------

void TQV_Seat::ApplyFilter(const IQVSeatFilter* filterobj) {
    FFilterState = filterobj == nullptr ? fsSelected : filterobj->EvaluateSeatFilter(this);
}

void TQV_Seat::Update() {
    if (auto* room = dynamic_cast<IQVSeatRoom*>(GetTopGroup())) room->InvalidateSeatViews();
}

TTableSegmentType TQV_Seat::SeatSegmentType() const {
    static constexpr TTableSegmentType square[] = {ts_LS, ts_TS, ts_RS, ts_BS, ts_CS};
    static constexpr TTableSegmentType round[] = {ts_LSc, ts_TSc, ts_RSc, ts_BSc, ts_CSc};
    const int o = FSeatOrient < EnumCount<TSeatOrientation> ? int(FSeatOrient) : int(soCenter);
    return FCircSeat ? round[o] : square[o];
}

// ---- XML element ----------------------------------------------------------------------------

void RegisterSeatXML() {
    RegisterPlanElement(
        QStringLiteral("seat"),
        {[](TQV_Object* current, const QXmlStreamAttributes& attributes) -> TQV_Object* {
             TQV_Seat* seat = TQV_Seat::CreateSeatFromXML(
                 TQV_Object::ReadGuidfromAttribs(attributes), current, attributes);
             if (auto* table = dynamic_cast<IQVSeatTable*>(current)) table->AddSeat(seat);
             return seat;
         },
         nullptr});
}

} // namespace qv
