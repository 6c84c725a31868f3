#pragma once

// Guests of an event. A guest wraps its record (every field the user sees and the event file
// stores) and keeps beside it what the rest of the program needs quickly: names, state,
// invitation, gender, role, image, group, drawing marks and the seating score. The event's
// guest list owns its guests; a guest borrows its event, its group and its role. Which seat a
// guest sits on is known only to the event's room seating.

#include "eventdata/guest_dataset.h"
#include "foundation/date_time.h"
#include "foundation/geometry.h"
#include "foundation/graphics_resources.h"
#include "plan/plan_types.h"
#include "server/audit_data.h"
#include "server/rest_object.h"

#include <QHash>
#include <QList>
#include <QRect>
#include <QXmlStreamAttributes>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>

class QIODevice;
class QPainter;

namespace qv {

class TQV_Event;
class TQV_GuestGroup;
class TQV_Seat;
class TQV_Filter;
class TTicketing;

// What guests and guest groups share.
class TQV_GuestBase {
public:
    explicit TQV_GuestBase(TQV_Event* event);
    virtual ~TQV_GuestBase();
    TQV_GuestBase(const TQV_GuestBase&) = delete;
    TQV_GuestBase& operator=(const TQV_GuestBase&) = delete;

    virtual QString GuestName() const { return FName; }
    virtual QString GuestASCIIName();
    virtual qint32 GetImageIndex() const = 0;
    virtual void SetImageIndex(qint32 index) = 0;
    virtual QUuid GetEGUID() const { return FGUID; }
    virtual void SetEGUID(const QUuid& guid) { FGUID = guid; }
    // A new GUID set through SetEGUID.
    void NewGUID();
    virtual TGenericDataSet* GetEDataset() const { return nullptr; }

    qint32 ImageIndex() const { return GetImageIndex(); }
    QUuid EGUID() const { return GetEGUID(); }
    // The GUID as 36 lower-case characters.
    QString EKey() const;
    qint32 Index() const { return FIndex; }
    void SetIndex(qint32 index) { FIndex = index; }
    TQV_Event* Event() const { return FEvent; }

    // The group whose GUID stands in the record's "FK_guestgroup_ID"; nullptr when none.
    TQV_GuestGroup* ParentGroup() const;

    TAuthCategory EGuestAuth() const { return FGuestAuth; }
    // A different value marks the object modified for the server.
    void SetEGuestAuth(TAuthCategory value);
    // True without a logged-in user, else when the user holds the right of the category.
    bool UserAuthorized() const;

    bool IsModified() const { return FModified; }
    void SetModified(bool bValue) { FModified = bValue; }
    // Marks the object modified and, on an event kept on the server, hands it to the server's
    // batch. Every change of what the server stores of a guest or a group that is not sent on
    // its own goes through here.
    void MarkModifiedForServer();

protected:
    TQV_Event* FEvent;
    QUuid FGUID;
    TAuditData FAuditData;
    bool FModified = false;
    qint32 FIndex = -1;
    QString FName;
    QString FASCIIName;
    TAuthCategory FGuestAuth = sa_UserDefault;
};

class TQV_Guest : public TQV_GuestBase, public IQV_RESTObject {
public:
    // A guest around a record, which it takes over.
    TQV_Guest(TQV_Event* event, std::unique_ptr<TGuestDataset> guestds);
    // A new guest with a record made from the default texts ("NEW_GUEST" and its surname mask
    // and first name); the caller builds the display name.
    static std::unique_ptr<TQV_Guest> CreateEmpty(TQV_Event* event);
    // A guest from the start tag of a "guest" element: GUID from "guid" (a new one when empty
    // or unreadable) or from a legacy integer "key" (EConvertError when no integer,
    // ERangeError above 65535); roles from "role" and "alternate-role".
    static std::unique_ptr<TQV_Guest> CreateFromXML(TQV_Event* event,
                                                    const QXmlStreamAttributes& xmlattribs);
    // A guest with an empty record keyed by guid, for server data; guid is the guest's own
    // GUID.
    static std::unique_ptr<TQV_Guest> CreateFromDB(TQV_Event* event, const QUuid& guid);
    // Drops the guest's seat and ticket links whatever they say, leaves the group and reports
    // itself freed to the event's guest list.
    ~TQV_Guest() override;

    // Removes the guest from its event (group, seat, ticket, relations, guest list) and frees
    // it. On a server event the guest decides for his seating, ticket and relations there: when
    // another user changed him meanwhile, the server keeps him with all of them (said once) and
    // so does this program: false, and nothing changed.
    static bool Delete(TQV_Guest* guest);
    // The same without the list removal and without freeing (a guest deleted by another user).

    // Writes the GUID into the record's key, "person_ID" and "FK_person_ID".
    void SetEGUID(const QUuid& guid) override;
    TGenericDataSet* GetEDataset() const override { return FGuestData.get(); }
    qint32 GetImageIndex() const override { return FImageIndex; }
    void SetImageIndex(qint32 index) override { FImageIndex = index; }

    // Names.
    void UpdateGuestName();
    QString GuestName2() const { return FName2; }
    // The ASCII transliteration of first name and surname, made once per name change.
    QString GuestASCIIName() override;
    QString GetGuestNameFirst() const;
    QString GetGuestNameLast() const;
    // The record formatted by the field template "CustomName" of section "CustomGuestName" of
    // the program configuration (default "FIRSTNAME,SURNAME"), read once per process.
    QString GetGuestDataCustom() const;
    // Whether the custom label is made of the guest's record alone (then it changes only
    // with the record's stamp).
    static bool CustomLabelFollowsRecord();

    // The ASCII transliterations the name search compares, made once per name change.
    struct TSearchNames {
        QString Surname;
        QString Name2;
        QString FirstName;
    };
    const TSearchNames& SearchNames();

    // State.
    TGuestState GetGuestState() const { return FGuestState; }
    void SetGuestState(TGuestState state);
    // State and invitation from the record, after it was filled from outside.
    void UpdateGuestState();
    bool Invited() const { return FInvited; }
    void SetInvited(bool value);
    // Index into the guest state pictures.
    qint32 GetStateIndex() const;

    // Seating.
    TQV_Seat* GetSeat() const;
    // The interactive seating entry: a cancelled guest is seated only after the user agrees;
    // the seat applies its checks. Always notifies and marks the event modified.
    void SetSeat(TQV_Seat* seat);
    // The automatic seating's entry.
    void SetSeatInternal(TQV_Seat* seat);
    // Repaints the views of the seat's room when seated.
    void InvalidateViews() const;
    // Selected without filter, else by the filter program.
    void ApplyFilter(const std::function<bool(const TGenericDataSet&)>& filterobj);
    void ResetObjStates() {}
    // True while no ticket has been printed for the guest (the seat may still change).
    bool CheckTicket() const;
    qint32 GetTicketPrintCount() const;
    // Takes the guest off its seat, updates its group state and marks the event modified.
    void Unseat();
    // The escort (the linked guest of the "ESCORT0" relation); nullptr when none.
    TQV_Guest* Escort() const;

    // Group and role.
    TQV_GuestGroup* Group() const { return FGroup; }
    void SetGroup(TQV_GuestGroup* grp);
    void SetGroupByGUID(const QUuid& groupguid);
    void SetGroupByGroupID(const QString& groupid);
    // The key of the group the server's copy of the guest names, while that group is not here
    // (yet): the guest is shown without a group, his record keeps the key for the server, and
    // he joins the group when it comes (see TGuestGroupList). Empty otherwise.
    const QUuid& GroupKeyAwaited() const { return FGroupAwaited; }
    TRoleID ERole() const { return FRoleID; }
    // The role id, "FK_role_ID" and "EVENTROLE" together (no role: "EVENTROLE" is cleared), so
    // that the record read back from a file gives the same role.
    void SetERole(TRoleID roleid);
    // "EVENTROLE" through SetField; the role's image unless the guest has its own.
    void SetRoleWithImageDefaulting(TRoleID roleid);
    // The image index of the guest's role; -1 without role.
    qint32 GetRoleImageIndex() const;

    // Image.
    void SetImage(const QUuid& imageguid);
    void SetOwnImage(const QUuid& imageguid);
    // FImageId from "IMAGE" (after the guest element was read).
    void Consolidate();
    // The picture of FImageId looked up again among the role pictures (a guest read with its
    // event, whose pictures are known once it is the open event); nothing without a picture.
    void UpdateImageIndex();

    // Rewrites legacy keys in the link fields and "ESCORT" through the table from "GUEST_" and
    // the legacy key to GUIDs.
    void MigrateIDs(const QHash<QString, QUuid>& map);
    // Rebuilds the relations from the stored link fields ("GUESTLINKS", "ESCORTLINKS",
    // "ESCORTLINK"); the reader of older event files runs it once every legacy key is a GUID.
    void ApplyLinkFields();
    void ClearTmpEscortlist() { FTmpEscortList.reset(); }

    // The "guest" element of the event file.
    void WriteXML(QIODevice& file) const;

    // Relations from the link fields.
    void UpdateGuestLinks(const QString& newvalue);
    void UpdateEscortLinks(const QString& newvalue);
    void UpdateEscortLink(const QString& newvalue);

    // The guest's value of a field as text, computed fields included.
    QString GetFieldValue(const QString& fieldname) const;
    // Whether GetFieldValue(fieldname) is simply the value the guest's record stores, so that
    // it changes only with the record's FieldStamp: false for every name whose value comes
    // from the seat, the event, the escort, the group, the role, the tickets or the relations.
    static bool IsRecordField(const QString& fieldname);
    // The record's FieldStamp.
    quint64 RecordStamp() const;
    // For a name whose value is worked out from one field of the guest's record and from what
    // all guests share (the role's name from "EVENTROLE"): that record field, so that a caller
    // may keep the record's value while the RecordStamp stays and work the value out once per
    // distinct record value (WorkedFieldValue). Empty for every other name.
    static QString WorkedFromRecordField(const QString& fieldname);
    // GetFieldValue(fieldname) of a guest whose record holds recordvalue in the field
    // WorkedFromRecordField(fieldname) names.
    static QString WorkedFieldValue(const QString& fieldname, const QString& recordvalue);
    // The value the quick-entry grid edits: the seat's table and number, the escort's and the
    // group's fields, else the record's field.
    QString GetRawFieldValue(const QString& fieldname) const;
    // Where the guest's mails go: the mail settings' test receiver when set, else the trimmed
    // "EMAIL".
    QString GetEMailAddress() const;
    // True when the ticket was mailed before the guest's seat last changed on the server.
    bool NewSeatSinceMail() const;

    // The server entity "Guest": the record's fields and the guest's keys, group, state,
    // invitation and category; the server's JSON fills the record through SetField.
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    void SetAuditData(const TAuditData& auditdata) { FAuditData = auditdata; }
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetRESTDisplayName() const override;
    // His seating, ticket and relations: what Delete Guest writes or leaves with him.
    TRESTCommandParts RESTCommandParts() const override;
    // Made offline by a command the server refused at the sign-in (guests made in a group
    // another user deleted): he was never on the server and leaves the list here too.
    void RESTCommandRefused() override;
    // The server's rows of the guest of that key: his seatings, tickets and relations.
    static QList<TRESTCommandParts::TRows> ServerRowsOf(const TQV_Event* event, const QUuid& guest);
    // The link fields (the relations list is the server's record of them) and the group id
    // (the guest's group tells it).
    bool IsDerivedRESTMember(const QString& member) const override;
    // The picture goes as "FK_image_ID", the role as "FK_role_ID" and the seat category as
    // "Auth_role".
    QStringList RESTNamesOfField(const QString& field) const override;
    // The guest's group by its name, as the guest form shows it.
    QString RESTValueText(const QString& member, const QJsonValue& value) const override;
    // The guest's seat category: what a signed-in user's rights to change the guest rest on.
    bool GetAuthCategory(TAuthCategory& category) const override {
        category = EGuestAuth();
        return true;
    }
    QString GetObjectClassName() const override { return QStringLiteral("TQV_Guest"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override;
    QString GetRESTEntity() const override { return QStringLiteral("Guest"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Guests"); }
    void SetModified(bool bValue) override { TQV_GuestBase::SetModified(bValue); }
    bool IsModified() const override { return TQV_GuestBase::IsModified(); }
    void BeforeDestroy() override;

    // Ticket operations of the event's ticketing for this guest (nothing without one).
    TDateTime GetTicketMailTimeStamp() const;
    void IncrementPrintCount();
    void SetTicketNumber(qint32 ticketnum);
    bool SelectForPrinting(bool bSelect);
    // along: the guest whose ticket this one is marked with (see TTicketing).
    bool SelectForMailing(bool bSelect, const TQV_Guest* along = nullptr);
    // False when the server kept the ticket (another user changed it meanwhile).
    bool ResetTicketingData();
    bool IsSelectedForPrinting() const;
    bool IsSelectedForMailing() const;
    bool IsSelectedForPrintingOtherSession() const;
    bool IsSelectedForMailingOtherSession() const;
    bool TicketHasBeenPrinted() const;
    bool TicketHasBeenMailed() const;
    void TicketPrinted();
    void TicketMailed();

    // Link editing from the relation matrix: the other guest becomes a liked or disliked guest
    // (pref -6..6, not 0), the escort, or nothing.
    void AddGuestLink(TQV_Guest* guest, TPreference pref);
    void AddEscortLink(TQV_Guest* guest, TPreference pref);
    void RemoveGuestLink(TQV_Guest* guest);
    // Marks the seated guests this seated guest has relations with: osLinked where the relation
    // is satisfied at their distance, else osBlinking, with the preference's mark colour and
    // FGroupType 1, -1 or 0. False for an unseated guest or when nothing was marked.
    bool MarkLinkedGuests() const;

    // The seating score: the mean satisfaction of the guest's relations at the seats where
    // the guests sit, -100..100, stored in FGuestScore (-100 for an unseated guest).
    void CalculateScore();

    // Drawing into a seat (rcdraw in plan units): the guest's picture in a square seat, in a
    // round seat (clipped to the ellipse inside rcdraw shrunk by 11), and the harmony bar
    // beside the seat showing FGuestScore.
    void DrawGuestGP(QPainter& g, const TGPRect& rcdraw, TViewOptions viewoptions) const;
    void DrawGuestCircGP(QPainter& g, const TGPRect& rcdraw, TViewOptions viewoptions) const;
    void DrawGuestHarmony(QPainter& g, const TGPRect& rcdraw, TSeatOrientation seatorient) const;
    // The guest's picture at (x, y) in the cell size of the role pictures, never greyed (the
    // drag image); the cell size itself (0 without role pictures).
    void DrawImage(QPainter& g, int x, int y) const;
    int ImageWidth() const;
    int ImageHeight() const;

    // Fired after every change of state, seat, invitation, image or server data.
    std::function<void(TQV_Guest*)> FOnGuestDataChange;
    QUuid FImageId;
    QString FName2;
    QString FMenuID;
    std::unique_ptr<TGuestDataset> FGuestData;
    TQV_GuestGroup* FGroup = nullptr;
    QUuid FGroupAwaited;
    TRoleID FRoleID = 0;
    TRoleID FAltRoleID = 0;
    TGenderType FGender = sexNeutral;
    TChildType FChild = ctAdult;
    bool FInvited = false;
    TGuestState FGuestState = csUnconfirmed;
    TFilterState FFilterState = fsUnselected;
    TObjectStates FObjStates;
    quint32 FMarkColor = 0;
    qint8 FGroupType = 0;
    float FGuestScore = 0;
    qint32 FGlobalRank = 0;
    qint32 FGroupRank = 0;
    qint32 FImageIndex = -1; // no picture until one is set
    qint32 FMatrixRowIndex = 0;
    qint32 FMatrixColumnIndex = 0;
    qint32 FMatrixIndex = 0;
    qint32 FTestMatrixIndex = 0;
    qint32 FTestSeatIndex = 0;
    std::unique_ptr<QList<TQV_Guest*>> FTmpEscortList;

private:
    std::unique_ptr<TSearchNames> FSearchNames;

    // The event's ticketing; nullptr without event.
    TTicketing* EventTicketing() const;

    void AttachChangeHandler();
    void GuestDataChange(const QString& field, const QString& oldvalue, QString& newvalue);
    void FireGuestChange();
    void MarkGroupStateDirty();
    void MarkEventModified();
    // Unseats the guest when its seat's role reservation no longer admits it.
    void UnseatIfRoleMismatch();
    // The role id and "FK_role_ID" (what a change of "EVENTROLE" does).
    void TakeRole(TRoleID roleid);
    // Drops seat and ticket links unconditionally (the guest is leaving its event).
    void DropEventLinks();
    void LeaveGroup();
    void AfterGroupChange();
    void SetRelationsFromLinks(const QString& newvalue, const QString& typeprefix, int first);
};

// The sort key of a seat number: odd n gives n + 500, even n 1000 / n rounded (even seats first,
// from the highest down to 2, then the odd seats from 1 up). Text that is no number counts as
// 1. Seat 0, the seat between seats 2 and 1 in this order, gives 500 like seat 2.
qint32 SeatNumberSortKey(const QString& seatid);

// The ARGB colour that marks a related guest of preference pref (-6..6, ERangeError outside):
// red for dislikes, green for likes, more opaque the stronger the wish.
quint32 RelationMarkColor(int pref);

} // namespace qv
