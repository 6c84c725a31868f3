#pragma once

// The rooms of an event. A room is a record that owns the room's floor plan (a room group) and
// carries the context actions the room views and menus offer; the room list holds the rooms in
// tab order and by key. The room's key, its plan's GUID and the "guid" of its file are one
// value. For the server a room is the entity "EventRoomlayout"; the seat numbers and table ids
// of all seats are published as "Seatinfo".

#include "eventdata/generic_data_set.h"
#include "foundation/context_actions.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>
#include <vector>

namespace qv {

class IQVRoomView;
class TQV_Event;
class TQV_Group;
class TQV_Seat;
class TRoom;
class TRoomList;

class QVRemoveRoomAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};
class QVRenameRoomAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};
class QVExportRoomAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};
class QVSeatGuestAction : public QVContextAction {
    using QVContextAction::QVContextAction;
};

// Where the room context actions go: the main window's action list (the shell implements it).
class IQVRoomActionHost {
public:
    virtual ~IQVRoomActionHost() = default;
    virtual void AddRoomAction(QVContextAction* action) = 0;
    virtual void RemoveRoomAction(QVContextAction* action) = 0;
};
// Installs the host (not owned); nullptr: the actions live with their rooms only.
void SetRoomActionHost(IQVRoomActionHost* host);

// The windows of the rooms (the shell implements it). A room leaves the event the same way
// whoever removed it (this user's Delete Room, another user's deletion read from the server):
// first its own pages close, then the views that showed it show another room and the room
// menus and selectors list the rooms that are left. A room another user made, read from the
// server into the open event, gets its page as a room this user makes.
class IQVRoomWindows {
public:
    virtual ~IQVRoomWindows() = default;
    virtual void RoomArrived(TRoom* room) = 0;
    // The room is still in the list.
    virtual void RoomLeaving(TRoom* room) = 0;
    // The room is out of the list and not freed yet.
    virtual void RoomLeft(TRoom* room) = 0;
    // The room took another place among the rooms: its pages follow.
    virtual void RoomMoved(TRoom* room) = 0;
};
// Installs the windows (not owned); nullptr for none.
void SetRoomWindows(IQVRoomWindows* windows);
IQVRoomWindows* RoomWindows();

class TRoom : public TGenericDataSet, public IQV_RESTObject {
public:
    // A room for the plan, which it owns; the room's key is the plan's GUID.
    TRoom(TRoomList* owner, std::unique_ptr<TQV_Group> group);
    ~TRoom() override;

    TQV_Group* group() const { return FGroup.get(); }
    // The list that holds the room.
    TRoomList* Owner() const { return FOwner; }
    // The key is always the plan's GUID.
    QUuid GetEGUID() const override;
    QString GetName() const;
    void SetName(const QString& value);
    // The plan as plan-object XML, lines ending in line feeds only.
    QString GetAsXML() const;
    QString GetPrintAreasAsXML() const;
    void RemoveSeat(TQV_Seat* seat);

    QVContextAction* FExportAction = nullptr;
    QVContextAction* FRemoveAction = nullptr;
    QVContextAction* FRenameAction = nullptr;
    QVContextAction* FEditAction = nullptr;
    QVContextAction* FSeatGuestAction = nullptr;

    // ---- Server object ---------------------------------------------------------------------
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    // The server's fields, and a newer floor plan when another user changed it: the plan is
    // replaced, the seating follows the seats by their keys and the views show the new plan.
    void SetDBDataJson(const QJsonObject& json) override;
    // The server's fields alone (a room just made from the server's plan).
    void SetServerFields(const QJsonObject& json);
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TRoom"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { SetERESTURI(uri); }
    QString GetRESTEntity() const override { return QStringLiteral("EventRoomlayout"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("EventRoomlayouts"); }
    // A plan changed here against the server's copy (a merge that keeps objects of this user's)
    // holds seats whose numbers the server may lack: they go with the next seat numbers sent.
    void SetModified(bool bValue) override {
        if (bValue) FSeatNumbersSent.clear();
        FModified = bValue;
    }
    bool IsModified() const override { return FModified; }
    void BeforeDestroy() override {}
    // The room is named by its name when the server is asked about it; while a change of its
    // plan that takes seats out is begun, by what goes ("Table 1").
    QString GetRESTDisplayName() const override;
    // The seatings of its seats: what Delete Room deletes with it; while a change of its plan
    // that takes seats out is begun, the seatings of those seats.
    TRESTCommandParts RESTCommandParts() const override;
    // While such a change is begun: what another user's change of the room refuses it with.
    QString RESTDeleteLeftText() const override;
    // The copies of the room's key ("Roomlayout_ID", "FK_room_ID", "room_ID").
    bool IsDerivedRESTMember(const QString& member) const override;
    // A floor plan or print areas that read the same as this program writes them are alike,
    // however their text is spelled (the plan's name goes as a member of its own; no print
    // areas is an empty text as well as an empty list).
    bool SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const override;
    // A floor plan by its tables, seats and other objects, print areas by their names.
    QString RESTValueText(const QString& member, const QJsonValue& value) const override;
    // A floor plan both users changed, merged object by object (each object's position, size,
    // state and the like apart); print areas area by area.
    std::optional<QJsonValue> MergeRESTParts(const QString& member, const QJsonValue& basemine, const QJsonValue& mine,
                                             const QJsonValue& basetheirs, const QJsonValue& theirs,
                                             const std::function<bool(const TRESTPartQuestion&)>& ask) const override;
    // The Room Design edited the plan (it goes to the server when the design is left).
    bool HoldsEditsForLater() const override;
    // The keys of the rooms after it.
    QStringList RESTPlace() const override;
    // A refused kept command's change of the floor plan or the print areas taken back: the
    // room shows the plan given, with the seatings of its seats by their keys and what Room
    // Design holds still held.
    bool TakeBackRESTMember(const QString& member, const QJsonValue& value, QStringList& lost) override;

    // Whether the server confirmed the room's creation.
    bool StoredOnServer() const { return FAuditData.Ts_create != 0; }
    // On an open server event, a room the server does not have yet is created there with its
    // plan as it is now (a refused creation counts among the unconfirmed changes, which the
    // next Synchronize sends and closing asks about); nothing for a room the server has.
    void CreateOnServer();
    // The same, and a room the server has is queued for the next batch.
    void SendToServer();
    // A change of the plan made outside Room Design: the room goes to the server as above, and
    // so do the numbers of its seats where the change gave them others. Nothing while the
    // program reads an event or another user's changes (what it takes is no change of this
    // user's).
    void SendPlanToServer();

    // ---- Seats taken out of the plan ---------------------------------------------------------
    // On a server event, the plan as it is now is the one the next change of it is measured
    // against (and taken back to, when the server refuses that change). Nothing for a room the
    // server does not hold, or an event of a local file.
    void SettlePlan();
    // Whether the seat is one of the plan as last settled.
    bool HoldsSettledSeat(const QUuid& seat) const { return FSettledSeats.contains(seat); }
    // The plan was changed (RoomPlanChanged, `indesign` as there): when the change took seats of
    // the settled plan out of every room (a table deleted or made smaller, a group of tables
    // deleted, in Room Design or anywhere else), it is one command with the server's seatings of
    // those seats, read first, once the change is over (as the event loop turns: a command
    // reports its steps as it makes them). It goes at once, with the plan and whatever else the
    // plan holds, those seatings and the numbers of those seats; or, when another user seated
    // someone there or changed the room or a seating there meanwhile, nothing is written, it is
    // said once, and the plan as settled comes back with its guests. True when the change is
    // such a command (or one is due already); false when it took no seat out, and the change
    // goes its usual way.
    bool SeatsTakenOutDue(bool indesign);

    // Whether the numbers of the room's seats may go to the server now: the server has the
    // room, it is not leaving the event, and the server has its plan as this client has it (no
    // change of it waits to be sent or confirmed). The numbers follow the plan the server took,
    // never seats it may not have: those of a plan that waits go once the server took it.
    bool SeatNumbersGoNow() const;
    // The numbers and table names of the plan's seats, as one text that changes when any of
    // them changes.
    QString SeatNumbersText() const;
    // That text as the server last had it, as far as this client knows.
    const QString& SeatNumbersSent() const { return FSeatNumbersSent; }
    void SetSeatNumbersSent(const QString& text) { FSeatNumbersSent = text; }

private:
    friend class TRoomList;
    void CreateActions();
    void TakeServerPlan(const QString& xml, const QString& printareas);
    void TakeServerPrintAreas(const QString& printareas);
    // The plan gives way to another (the server's, or the plan as settled): seatings follow the
    // seats by their keys, the views show the new plan.
    void ReplacePlan(std::unique_ptr<TQV_Group> plan);
    // What goes with the seats, in words, from the plan as settled; the place of each seat.
    void NameSeatsTakenOut(const QSet<QUuid>& seats);
    // What a change of the plan leaves is settled as the event loop turns (SeatsTakenOutDue):
    // the command of the seats it took out, or the plan it left.
    enum class TSettlement { None, PlanChanged, SeatsTakenOut };
    void PostSettlement(TSettlement settlement, int delayms);
    void SettleChange();
    // A refused change taken back: the plan as settled and the seatings of the seats.
    void TakeBackSeatsTakenOut(const QSet<QUuid>& seats);
    // The plan of the text, named as the room and with its print areas as they are, to take
    // the room's plan back to; nullptr (logged) when the text does not read.
    std::unique_ptr<TQV_Group> PlanToTakeBack(const QJsonValue& text) const;
    // The views, the seat list and the guest tree show the plan taken back.
    void ShowPlanTakenBack();

    TRoomList* FOwner;
    TAuditData FAuditData;
    std::unique_ptr<TQV_Group> FGroup;
    bool FModified = false;
    // The room is being taken out of its list (its pages close).
    bool FLeaving = false;
    QString FSeatNumbersSent;
    std::vector<std::unique_ptr<QVContextAction>> FActions;
    // The plan as last settled (SettlePlan): its text, its seats, who sat on them, whether Room
    // Design held changes of it then and whether the event held unsaved changes; empty where
    // nothing is settled.
    QString FSettledPlan;
    QSet<QUuid> FSettledSeats;
    QHash<QUuid, QUuid> FSettledSeating;
    bool FSettledHeld = false;
    bool FSettledEventModified = false;
    // A change waits to be settled (and was made outside Room Design).
    TSettlement FSettlement = TSettlement::None;
    bool FSettlementOutside = false;
    // The depth of event loops the change was made in.
    int FSettlementLevel = 0;
    // While the command of seats taken out is begun: those seats, what goes with them in words,
    // each seat's place, and the plan as it was before the change.
    QSet<QUuid> FSeatsGoing;
    QString FGoingName;
    QHash<QUuid, QString> FGoingPlaces;
    std::optional<QString> FPlanBefore;
};

class TRoomList : public IQV_RESTObjectList {
public:
    explicit TRoomList(TQV_Event* evt);
    ~TRoomList() override;
    TRoomList(const TRoomList&) = delete;
    TRoomList& operator=(const TRoomList&) = delete;

    qint32 Count() const { return qint32(FRooms.size()); }
    TQV_Event* Event() const { return FEvent; }
    // ERangeError outside 0 .. Count - 1.
    TRoom* GetRoom(qint32 i) const;
    TQV_Group* GetRoomGroup(qint32 i) const;
    TRoom* GetRoomByGuid(const QUuid& roomguid) const;

    // A room from "defaultroom.xml" of the rooms folder, or an empty 600 x 600 plan, named as
    // asked; marks the event modified. EConvertError when the default room cannot be read.
    TQV_Group* AddRoom(const QString& roomname);
    // A room read from a room file with new GUIDs; nullptr for a missing file, nullptr with a
    // message for a file that cannot be read (nothing added).
    TQV_Group* ImportRoom(const QString& roomfile, QString& errormsg);
    // An empty plan of the GUID for a room element of the event file.
    TQV_Group* AddRoomInternal(const QUuid& roomguid, const QString& roomname);
    // Adds a room around a plan that was read elsewhere (event file, server); the room's key
    // is the plan's GUID.
    TQV_Group* AddRoomWithPlan(std::unique_ptr<TQV_Group> plan, const QString& roomname);
    // Closes the plan's views, frees the room with its plan and tells the seat-list listeners.
    // Its seated guests are unseated as the seats go.
    void RemoveRoom(TRoom* room);
    void Clear();
    // Every plan forgets the view.
    void RemoveRoomView(IQVRoomView* rv);

    // ---- Server list -----------------------------------------------------------------------
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TRoomList"); }
    // The seatings of the room's seats on the server, by its plan there.
    QList<TRESTCommandParts::TRows> PartsOfServerObject(const QJsonObject& entity) const override;
    void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) override;
    QString GetRESTEntity() const override { return QStringLiteral("EventRoomlayout"); }
    QString GetRESTURI() const override;
    // A room another user deleted leaves the event as RemoveRoom takes it out; the caller frees
    // it (and so unseats its guests).
    void Delete(IQV_RESTObject* obj) override;
    void SetModified(bool bValue) override { FModified = bValue; }
    bool IsModified() const override { return FModified; }
    void NotifyUpdate() override;
    // A room put back goes before the first room still here that was after it, and its pages
    // follow.
    void PutBackFromJSON(const QJsonValue& json, IQV_RESTObject*& obj, const QStringList& place, QStringList& lost) override;

    // On an open server event: the numbers of the seats of the rooms whose numbers may go
    // (TRoom::SeatNumbersGoNow) go there (a local-wins synchronisation of the seat infos),
    // unless `always` is false and none of them changed since they last went or came. False
    // when they could not go. The numbers of a room whose plan waits go after the server took
    // it (the program calls this once a batch of changes was taken).
    bool SendSeatNumbers(bool always);
    // Room Design was left in a view that showed `shown` (may be null): that room and every
    // room whose plan Room Design changed go to the server, a room it does not have yet is
    // created there, and the seat numbers follow. Nothing when the server is not online.
    void RoomDesignLeft(TRoom* shown);
    // Whether Room Design holds the plan of a room of the open server event for later (until it
    // is left); a plan of an event of a file is in the event as it is changed.
    bool HoldsPlansForLater() const;
    // The seats of the rooms this user removed, whose numbers the next SendSeatNumbers takes
    // off the server.
    const QSet<QUuid>& SeatsOfRemovedRooms() const { return FSeatsOfRemovedRooms; }
    // The seats of every room's plan as it is now.
    QSet<QUuid> SeatsOfPlans() const;
    // Whether a room of the list counts the seat as its own (TRoom::HoldsSettledSeat).
    bool HoldsSettledSeat(const QUuid& seat) const;
    // Every room settles its plan (TRoom::SettlePlan): Room Design was entered.
    void SettlePlans();

private:
    TQV_Group* Append(std::unique_ptr<TRoom> room);
    // Takes the room out of the list: its pages close, the other views that showed it let go
    // of its plan, and the seat list lets go of its seats. Null when the list has no such room.
    std::unique_ptr<TRoom> Detach(TRoom* room);

    std::vector<std::unique_ptr<TRoom>> FRooms;
    QHash<QUuid, TRoom*> FRoomMap;
    TQV_Event* FEvent;
    bool FModified = false;
    QSet<QUuid> FSeatsOfRemovedRooms;
};

// One seat's number and table for the server.
class TSeatInfo : public IQV_RESTObject {
public:
    explicit TSeatInfo(TQV_Seat* seat) : FSeat(seat) {}
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetDBDataJson(const QJsonObject&) override {}
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TSeatInfo"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override { FRESTURI = uri; }
    QString GetRESTEntity() const override { return QStringLiteral("Seatinfo"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Seatinfos"); }
    void SetModified(bool) override {}
    bool IsModified() const override { return false; }
    void BeforeDestroy() override {}
    // The seat's number is the plan's: it goes as the plan gives it.
    bool MirrorsLocalData() const override { return true; }
    // The name a table is given automatically is written in the language of the program that
    // wrote it ("Table 3", "Tisch 3"): while the seat's table is named so here, the automatic
    // name in any language of the same table number is the same name.
    bool SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const override;

private:
    TAuditData FAuditData;
    TQV_Seat* FSeat;
    QString FRESTURI;
};

// The seats of the rooms whose numbers may go (TRoom::SeatNumbersGoNow), rooms in list order,
// seats in plan order: the seat numbers of a room go to the server once the room is there, as
// the server has its plan.
class TSeatInfoList : public IQV_RESTObjectList {
public:
    explicit TSeatInfoList(TQV_Event* event);
    QList<IQV_RESTObject*> GetEntryList() const override;
    QString GetObjectClassName() const override { return QStringLiteral("TSeatInfoList"); }
    void CreateObjectFromJSON(const QJsonValue&, IQV_RESTObject*&) override {}
    QString GetRESTEntity() const override { return QStringLiteral("Seatinfo"); }
    QString GetRESTURI() const override;
    void Delete(IQV_RESTObject*) override {}
    void SetModified(bool) override {}
    bool IsModified() const override { return false; }
    void NotifyUpdate() override {}
    bool MirrorsLocalList() const override { return true; }
    // The seats of those rooms, and those they had when their numbers were last sent, and the
    // seats of the rooms this user removed: the numbers of other seats (a room another user
    // made that this program has not read yet, a room whose plan waits) are left on the server.
    bool StandsFor(const QJsonObject& entity) const override;
    // The numbers of the seats of a room an upload left on the server stay there with it.
    bool PartOfLeft(const QJsonObject& entity, const TRESTLeftObjects& left) const override;
    qint32 Count() const { return qint32(FSeatInfos.size()); }

private:
    std::vector<std::unique_ptr<TSeatInfo>> FSeatInfos;
    TQV_Event* FEvent;
    QSet<QUuid> FHeldSeats;
};

// The event of a room list's records (the current event when the list has none).
QUuid RoomEventGUID(const TQV_Event* event);

// The seats the room's plan has, and those it had when its seat numbers were last sent.
QSet<QUuid> SeatsOfRoom(const TRoom& room);
// The seats of the rooms an upload left on the server, by their plans there.
QSet<QUuid> SeatsOfLeftRooms(const TRESTLeftObjects& left);

// The one answer to a change this user made to a room's plan (a seat blocked, a table turned,
// a role given to a seat): made in Room Design (`indesign`), it stays with the plan until Room
// Design is left, which writes it; made anywhere else, the room and the numbers of its seats go
// to the server now (TRoom::SendPlanToServer). A change that takes seats out of the rooms (a
// table deleted or made smaller) is one command with the server's seatings of those seats
// wherever it is made, and goes at once or not at all (TRoom::SeatsTakenOutDue). Nothing for
// a plan without room.
void RoomPlanChanged(TQV_Group* plan, bool indesign);

} // namespace qv
