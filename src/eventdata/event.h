#pragma once

// The open event: a record whose fields are the event data, and the owner of everything else
// the event holds (guests, guest groups, relations, seat-guest links, tickets).

#include "eventdata/generic_data_set.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QUuid>

#include <QHash>
#include <QJsonObject>

#include <functional>
#include <memory>

class QIODevice;

namespace qv {

class TGuestGroupList;
class TGuestList;
class TGuestListREST;
class TGuestRelationList;
class TModifTracking;
class TQV_Guest;
class TQV_GuestGroup;
class TRoleConfig;
class TRoomList;
class TRoomSeating;
class TTicketing;
struct TCurrency;
class TReportList;
struct TRoleFileContent;

class TQV_Event : public TGenericDataSet, public IQV_RESTObject {
public:
    // The event an event file is read into: a new GUID key ("event_ID") and a new location
    // GUID ("location_ID", "FK_location_ID").
    TQV_Event();
    // The event of a server event or the start-up event, keyed with guid, without location
    // (the empty GUID).
    explicit TQV_Event(const QUuid& guid);
    ~TQV_Event() override;

    QUuid EEventID() const { return GetEGUID(); }
    QUuid ELocationID() const { return FLocationID; }

    // Removes the event's fields and empties its lists.
    void Clear() override;

    // Computed fields ("COUNT_..." and "COSTSUM_...") come from the event's lists and are
    // never stored; writing them is refused.
    using TGenericDataSet::GetField;
    QString GetField(const QString& fieldname) const override;
    QString GetField(const QString& fieldname, bool& bfound) const override;
    QString GetField(const QString& fieldname, const QString& def) const override;
    bool SetField(const QString& fieldname, const QString& value) override;
    void SetFieldInternal(const QString& fieldname, const QString& value) override;

    qint32 PersonCount() const;
    qint32 GuestCount() const;
    qint32 SeatedCount() const;
    qint32 ConfirmedCount() const;
    qint32 CancelledCount() const;
    // Invited minus cancelled minus confirmed, never below 0.
    qint32 UnconfirmedCount() const;

    // New guests: built display name, added to the guest list, invited.
    TQV_Guest* AddNewGuest();
    TQV_Guest* AddNewGuestInGroup(TQV_GuestGroup* group);
    // A guest around a copy of guestds, its image from the record's "IMAGE".
    TQV_Guest* AddNewGuestInGroup2(TQV_GuestGroup* group, const TGenericDataSet* guestds);
    // After an event file was read: legacy integer keys in the guests' links become GUIDs.
    void MigrateIDs();
    // After an event file was read: the event fields that earlier event windows stored under
    // other names ("EVENTNAME" and its siblings) move to the names the reports, tickets and the
    // event window read ("EVT_TITLE" and its siblings), and so do the prices of the drinks of
    // the drink list ("EVT_DRINK_" + drink + "_COST"); the guests' "ZIP" becomes "ZIPCODE".
    void MigrateFieldNames();
    // The event fields under their older names ("EVENTNAME" and its siblings) leave the record:
    // where holdscurrent says the source (a file, the server's answer) holds the current name
    // too, the current one's value stays; else the older one's value moves to the current name.
    void SettleOlderFieldNames(const std::function<bool(const QString&)>& holdscurrent);

    // ---- Server object ---------------------------------------------------------------------
    // The record's fields and keys; the fields of the older names (MigrateFieldNames) go with
    // the values of their new names, for servers and programs that still read those.
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    // The fields of the older names: their new names carry the values.
    bool IsDerivedRESTMember(const QString& member) const override;
    // A field with an older name goes under both.
    QStringList RESTNamesOfField(const QString& field) const override;
    const TGenericDataSet* RESTFieldRecord() const override { return this; }
    // The event as planners know it: its title, else its name, else its server address.
    QString InWords() const;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_Event"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override;
    QString GetRESTEntity() const override { return QStringLiteral("Event"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Events"); }
    void BeforeDestroy() override {}
    // Upload (local wins; an event the server answers it does not have is created there),
    // download (server wins) and two-way exchange of the whole event and its lists; nothing
    // without a server client. The two-way exchange of an event the server had first asks
    // whether it still has it: when it answers that it has none, nothing is exchanged and the
    // event is gone from the server.
    void SyncToREST();
    void SyncFromREST();
    void SyncWithREST();
    // The server answered that it no longer has this event (another user deleted it): its lists
    // are no longer exchanged with the server, which may hold nothing of them any more. Cleared
    // by the upload that puts the event there again, and by loading.
    bool GoneFromServer() const { return FGoneFromServer; }
    void SetGoneFromServer(bool value) { FGoneFromServer = value; }
    // Marks every object of the server-backed lists changed, so that the next upload writes
    // each of them whatever the server holds of it (the event goes there whole again).
    void MarkWholeEventForUpload();
    // The event's server-backed lists in the order they are synchronised (groups before the
    // guests that join them, guests before their relations, seats and tickets, the reports
    // last).
    QList<IQV_RESTObjectList*> RESTLists() const;
    // What other users changed on the server (made for the event's id on first use).
    TModifTracking* ModifTracking();
    // Synchronises two-way every list whose entity type the last poll flagged, in a fixed
    // order (the event record itself is read again, first); gives the entity types it
    // synchronised. When the server answers that it has no such event, nothing after it is
    // synchronised and the event is gone from the server (GoneFromServer).
    QStringList SyncModifiedLists();
    // The server resources SyncModifiedLists reads (fetched ahead, off the window's thread).
    QStringList ModifiedListResources();
    // The server resources SyncFromREST reads: the event record and every list.
    QStringList RESTResources();
    // What this client and the server last agreed on about each of the event's server objects
    // (the event's own record and the objects of RESTLists that have a base) goes into the
    // event file as "server-copies", so that the upload of a local copy asks only about the
    // fields both users changed. The server's objects this client held and that the copy
    // deleted since go with their stamps alone, so that its upload deletes them. Nothing for an
    // event that was never on the server.
    void WriteServerCopiesXML(QIODevice& file) const;
    // The bytes WriteServerCopiesXML writes for a kept copy whose JSON text (UTF-8) is json.
    static qint64 ServerCopyWrittenSize(const QByteArray& json);
    // The "server-copies" read from an event file, by the lower-case address of their object,
    // until the event becomes the open one; TakeKeptServerCopies gives them to the objects and
    // to the server module as its record of what the copy held (an upload deletes only the
    // server's objects the copy held and no longer holds).
    QHash<QString, QJsonObject> FKeptServerCopies;
    void TakeKeptServerCopies();
    // The kept copies the reading left out because saving them would take more memory than an
    // event may take, or would write a file larger than this computer opens: the planner is told
    // once the event has opened.
    qint32 FServerCopiesLeftOut = 0;
    // In a program run with no server set, no server module keeps that record: the event keeps
    // the stamps of what the copy held (by the lower-case address), so that its next save still
    // names the objects deleted since, and the upload from a run with the server deletes them.
    QHash<QString, QJsonObject> FHeldWithoutServer;
    // The stamps-only entries of "server-copies" for the objects the record holds and the
    // event's lists do not (deleted here since).
    QList<std::pair<QString, QJsonObject>> HeldWithoutMembers() const;

    // Of the given objects, those another user deleted on the server since this program last
    // took that user's changes (the poll waits while a drag runs or a dialog is open): one read
    // of the trackers, and one of each object whose kind changed since. Objects the server never
    // confirmed are not asked about. None for an event that is not open on the server, offline,
    // or when the server does not answer.
    QList<IQV_RESTObject*> DeletedOnServerMeanwhile(const QList<IQV_RESTObject*>& objects);

    TQV_Guest* GetGuest(const QUuid& guestkey) const;
    TQV_GuestGroup* GetGroup(const QUuid& groupkey) const;

    // The modified state: SetModified sets both flags and LastModified.
    void SetModified(bool bValue) override;
    bool IsModified() const override { return FModified; }
    void SetAutoSaveModified(bool value) { FAutoSaveModified = value; }
    bool GetAutoSaveModified() const { return FAutoSaveModified; }
    void SetLastModified();
    // The tick count (milliseconds) of the last change of the event data.
    quint32 GetLastModified() const { return FLastModified; }
    // Changes with every change of the event data: this user's (every SetLastModified), and
    // what arrives from other users on the server or reaches the listener lists (NoteChange).
    // Saving changes nothing. The numbers are drawn from one counter of the program, so no two
    // events, and no event opened again, share one; never wraps in practice. Readers that cache
    // values computed from the event (labels, report pages) compare it for inequality.
    quint64 GetChangeCount() const { return FChangeCount; }
    void NoteChange();
    // While the views catch up with a change already noted (after a poll they follow the
    // server's lists one by one, in later turns of the event loop), a listener list they reach
    // is no change of its own: report pages made since the change stay current.
    class TViewsFollowNotedChange {
    public:
        explicit TViewsFollowNotedChange(TQV_Event* event) : FEvent(event) {
            if (FEvent) ++FEvent->FViewsFollowing;
        }
        ~TViewsFollowNotedChange() {
            if (FEvent) --FEvent->FViewsFollowing;
        }
        TViewsFollowNotedChange(const TViewsFollowNotedChange&) = delete;
        TViewsFollowNotedChange& operator=(const TViewsFollowNotedChange&) = delete;

    private:
        TQV_Event* FEvent;
    };
    bool ViewsFollowNotedChange() const { return FViewsFollowing > 0; }
    // True while an automatic seating works on the event: actions that change guests, seats,
    // tables or relations check it and refuse to run, since the seater's workers read them.
    bool IsBusy() const { return FBusy; }
    void SetBusy(bool value) { FBusy = value; }
    // A change of the event data: nothing while loading, and no mark while synchronising with
    // the server (what arrives then is other users' work); an unchanged value only refreshes
    // AutoSaveModified and LastModified; otherwise SetModified.
    void SetEModified(bool value);

    // The role configuration (borrowed from the data services).
    TRoleConfig* RoleConfig() const;

    TRoomSeating* RoomSeating() const { return FSeating.get(); }
    TGuestList* GuestList() const { return FGuestList.get(); }
    TGuestGroupList* GroupList() const { return FGuestGroupList.get(); }
    TGuestRelationList* GuestRelationList() const { return FGuestRelationList.get(); }
    TTicketing* Ticketing() const { return FTicketing.get(); }
    TRoomList* RoomList() const { return FRoomList.get(); }
    TReportList* ReportList() const { return FReportList.get(); }
    // The plan record (the plan window and, for its values, the budget window) and the budget
    // record, which is only read from the event file and written back unchanged.
    TGenericDataSet* EventPlanData() const { return FEventPlanData.get(); }
    TGenericDataSet* EventBudgetRecord() const { return FEventBudgetData.get(); }
    // The role images and roles of the event file this event was read from, until the event
    // becomes the open one (AdoptLoadedEvent); nullptr otherwise.
    std::unique_ptr<TRoleFileContent> FLoadedRoles;

    std::unique_ptr<TGuestGroupList> FGuestGroupList;
    std::unique_ptr<TGuestList> FGuestList;
    std::unique_ptr<TGuestRelationList> FGuestRelationList;
    std::unique_ptr<TRoomSeating> FSeating;
    std::unique_ptr<TTicketing> FTicketing;
    std::unique_ptr<TRoomList> FRoomList;
    // The guest list as the server sees it, made on first use.
    mutable std::unique_ptr<TGuestListREST> FGuestListREST;
    std::unique_ptr<TModifTracking> FModifTracking;
    std::unique_ptr<TReportList> FReportList;
    std::unique_ptr<TGenericDataSet> FEventPlanData;
    std::unique_ptr<TGenericDataSet> FEventBudgetData;

private:
    bool ComputedField(const QString& fieldname, QString& value) const;
    TCurrency CostSum(const QString& guestfield) const;
    TGuestList* Guests() const;
    void CreateLists();
    void ClearLists();
    // A location field ("location_ID", "FK_location_ID") read from a file or the server:
    // the event's location is that GUID from now on.
    void TakeLocationField(const QString& fieldname, const QString& value);

    TAuditData FAuditData;
    QUuid FLocationID;
    bool FModified = false;
    bool FAutoSaveModified = false;
    quint32 FLastModified = 0;
    static quint64 NextChangeNumber();
    quint64 FChangeCount = NextChangeNumber();
    int FViewsFollowing = 0;
    bool FBusy = false;
    bool FGoneFromServer = false;
};

// The current tick count in milliseconds (wraps at 2^32).
quint32 CurrentTickCount();

} // namespace qv
