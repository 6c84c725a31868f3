#include "plan/seat.h"

namespace qv {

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
                                      const QXmlStreamAttributes&) {
    return new TQV_Seat(guid, aParent);
}
TQV_Seat::~TQV_Seat() = default;
QString TQV_Seat::GetTypeID() const {
    return TypeID_Seat;
}
qint32 TQV_Seat::GetRotAngle() const {
    return TQV_Object::GetRotAngle();
}
QString TQV_Seat::GetDisplayName() const {
    return FSeatID;
}
void TQV_Seat::WriteDBKeys(TGenericDataSet& dataset) const {
    TQV_Object::WriteDBKeys(dataset);
}
void TQV_Seat::CalcSeatCount(qint32&, qint32&) const {}
qint32 TQV_Seat::GetSeats(TQV_SeatList& seatlist) const {
    seatlist.append(const_cast<TQV_Seat*>(this));
    return 1;
}
bool TQV_Seat::HasFirstSeat() const {
    return FSeatFlags.Contains(sfFirst);
}
void TQV_Seat::RenumSeats(qint32&) {}
void TQV_Seat::ResetFirstSeat() {
    FSeatFlags.Exclude(sfFirst);
}
void TQV_Seat::DrawGPObject(QPainter&, qint32, qint32, TViewOptions, TDrawState, const TGPRect*) {}
TPoint TQV_Seat::GetHintPos() const {
    return TQV_Object::GetHintPos();
}
void TQV_Seat::WriteXML(QIODevice& file) const {
    TQV_Object::WriteXML(file);
}
void TQV_Seat::WriteXMLAttributes(QIODevice& file) const {
    TQV_Object::WriteXMLAttributes(file);
}
TQV_Object* TQV_Seat::CreateCopy(TQV_Object*, bool, bool) {
    return nullptr;
}
TQV_Object* TQV_Seat::CreateTableEditorCopy(TQV_Object*) {
    return nullptr;
}
QString TQV_Seat::GetFieldValue(const QString&) const {
    return {};
}
void TQV_Seat::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    TQV_Object::GetDBData(dbdata);
}
void TQV_Seat::SetDBDataJson(const QJsonObject& json) {
    TQV_Object::SetDBDataJson(json);
}
QString TQV_Seat::GetRESTURI() const {
    return FRESTURI;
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
TQV_Guest* TQV_Seat::GetGuest() const {
    return nullptr;
}
bool TQV_Seat::CanSeatGuestInteractive(const TQV_Guest*) const {
    return false;
}
TQV_Guest* TQV_Seat::SetGuest(TQV_Guest*) {
    return nullptr;
}
void TQV_Seat::setGuestInternal(TQV_Guest*) {}
void TQV_Seat::ClearSeat() {}
void TQV_Seat::removeGuest(TQV_Guest*) {}
bool TQV_Seat::CheckSeatRole(const TQV_Guest*) const {
    return true;
}
bool TQV_Seat::UserAuthorized() const {
    return true;
}
void TQV_Seat::SetSeatRole(TSeatRole Value) {
    FSeatRole = Value;
}
void TQV_Seat::SetESeatAuth(TAuthCategory Value) {
    FSeatAuth = Value;
}
void TQV_Seat::GetLabelPosAndFormat(TGPPointF&, int&) const {}
void TQV_Seat::ApplyFilter(const IQVSeatFilter*) {}
void TQV_Seat::Update() {}
TTableSegmentType TQV_Seat::SeatSegmentType() const {
    return ts_CS;
}
TRoomSeating* CurrentRoomSeating() {
    return nullptr;
}
void RegisterSeatXML() {}

} // namespace qv
