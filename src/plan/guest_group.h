#pragma once

// A guest group: a family, a company or any party treated together. The event's group list
// owns the groups; a group borrows its members and its role.

#include "plan/guest.h"
#include "server/rest_object.h"

#include <QList>

#include <functional>

class QIODevice;
class QXmlStreamAttributes;

namespace qv {

class TQV_Role;

// The hue (degrees) of the n-th group made in this process: n times 75, modulo 360.
double GroupHue(qint64 n);
// The number of groups made in this process so far (the last group's n).
qint64 GroupsMade();
// Sets the count back (a group made for a dialog that was cancelled gives its number back).
void SetGroupsMade(qint64 count);
// A colour as the 8 upper-case hexadecimal digits the record, the server and the event file use.
QString GroupColorToHex(quint32 color);
// Reads such a text ("#" in front allowed) as an unsigned 32-bit colour; EConvertError for
// text that is no hexadecimal number of at most 8 digits.
quint32 GroupColorFromHex(const QString& text);

class TQV_GuestGroup : public TQV_GuestBase, public IQV_RESTObject {
public:
    // A group for a group record read from a file: a new GUID and group id; only "GROUPNAME"
    // and "GROUPINFO" are taken from guestds.
    static std::unique_ptr<TQV_GuestGroup> Create(TQV_Event* event, const TGenericDataSet* guestds);
    // A new group with a generated id and the name "<Group %d>" numbered after the groups there
    // are, and taken by none of them.
    static std::unique_ptr<TQV_GuestGroup> CreateEmpty(TQV_Event* event);
    // A group for the start tag of a "guest-group" element of the event file; the record's
    // content follows through SetField. While a TDeferredRolesScope lives on this thread the
    // group only keeps its written "role-id" and touches no role configuration (TakeGroupRole
    // binds it later).
    static std::unique_ptr<TQV_GuestGroup> CreateFromXML(TQV_Event* event,
                                                         const QXmlStreamAttributes& xmlattribs);
    // Groups read while it lives (an event file read next to the open event) take no role, so
    // that freeing them after a failed read leaves the roles of the open event's groups, which
    // are keyed by the same GUIDs, alone. Scopes nest.
    class TDeferredRolesScope {
    public:
        TDeferredRolesScope();
        ~TDeferredRolesScope();
        TDeferredRolesScope(const TDeferredRolesScope&) = delete;
        TDeferredRolesScope& operator=(const TDeferredRolesScope&) = delete;

    private:
        bool FPrevious;
    };
    // A group read under a TDeferredRolesScope takes its role once its event is the open one:
    // the role of its written id when that role exists, is no other group's and is not the root
    // role; else (unless bindonly) its own new group role. Nothing when it has a role already,
    // or when another group holds the role of its GUID.
    void TakeGroupRole(bool bindonly = false);
    // The role id the group was written with (-1 when none or unreadable).
    int WrittenRoleId() const { return FWrittenRoleId; }
    // A group of the GUID and group id (a guest names a group that does not exist yet, or a
    // server object): "GROUPID" and "GROUPNAME" are the id, and the group gets its role (under a
    // TDeferredRolesScope only through TakeGroupRole).
    static std::unique_ptr<TQV_GuestGroup> CreateGroupID(TQV_Event* event, const QUuid& guid,
                                                         const QString& groupid);
    ~TQV_GuestGroup() override;

    // The next free group id of the event (the mask "GROUPID_MASK", default "group%d"); number
    // gets the number used.
    static QString NewGroupID(TQV_Event* event, qint32* number = nullptr);

    // The GUID, also written into the record's "guestgroup_ID".
    void SetEGUID(const QUuid& guid) override;
    TGenericDataSet* GetEDataset() const override { return FGroupData.get(); }
    qint32 GetImageIndex() const override { return FImageIndex; }
    void SetImageIndex(qint32 index) override { FImageIndex = index; }
    QString GuestASCIIName() override { return GroupASCIIName(); }

    // The record's value of the field; empty when the group has no such field.
    QString GetField(const QString& fieldname) const { return FGroupData->GetField(fieldname); }
    QString GroupName() const { return FName; }
    // The group as a message names it: its name, or "(without a name)" in the program's
    // language when it has none.
    QString NameForMessages() const;
    void SetGroupName(const QString& value);
    QString GroupASCIIName();
    QString GroupInfo() const { return FGroupData->GetField(QStringLiteral("GROUPINFO")); }
    QString EGroupID() const { return FGroupData->GetField(QStringLiteral("GROUPID")); }
    void SetEGroupID(const QString& value) { FGroupData->SetField(QStringLiteral("GROUPID"), value); }
    QString EOldKey() const { return FGroupData->GetField(QStringLiteral("OLDID")); }
    TQV_Role* GroupRole() const { return FGroupRole; }
    // The role configuration lets go of the group's role.
    void DetachGroupRole(const TQV_Role* role) {
        if (FGroupRole == role) FGroupRole = nullptr;
    }
    quint32 GroupColor() const { return FGroupColor; }
    quint32 GroupEntryColor() const { return FGroupEntryColor; }
    // Colours given as text (the record, the server): checked, EConvertError when no colour.
    void SetGroupColors(const QString& groupcolor, const QString& entrycolor);
    QUuid ImageId() const { return FImageId; }
    // The picture of ImageId looked up again among the role pictures (a group read with its
    // event, whose pictures are known once it is the open event); nothing without a picture.
    void UpdateImageIndex() {
        if (!FImageId.isNull()) SetImageIndexFromGUID(FImageId);
    }

    // Members.
    // Appends the guest (and tells it its group); -1 when it is a member already.
    qint32 AddGuest(TQV_GuestBase* guest);
    // Takes the guest out of the member list; the guest's own group reference is the caller's.
    void removeGuest(TQV_GuestBase* guest);
    // Every member leaves the group (last first).
    void Clear();
    // The member at position i; ERangeError outside the list.
    TQV_Guest* GetGuest(qint32 i) const;
    qint32 GuestCount() const { return qint32(FGuests.size()); }

    // State: UpdateGroupState marks the cached index dirty; GetStateIndex recomputes it.
    void UpdateGroupState() { FGroupStateDirty = true; }
    qint32 GetStateIndex();
    qint32 StateIndex() { return GetStateIndex(); }
    TGroupGuestState GuestState() const;

    // Image: SetImage stores the image and fires OnGroupChange; SetOwnImage lets the record
    // set it; Consolidate takes it from the record's "IMAGE".
    void SetImage(const QUuid& imageguid);
    void SetOwnImage(const QUuid& imageguid);
    void Consolidate();
    std::function<void(TQV_GuestGroup*)> OnGroupChange;

    // Adds male, then female, then undetermined new guests named after the group.
    void populateGroup(qint32 male, qint32 female, qint32 undet);

    // The "guest-group" element of the event file.
    void WriteXML(QIODevice& file) const;

    // The server entity "Guestgroup".
    void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const override;
    TAuditData GetAuditData() const override { return FAuditData; }
    // The record from the server's object; its colours are checked (EConvertError for a colour
    // that is no hexadecimal number, the colours then stay as they were).
    void SetDBDataJson(const QJsonObject& json) override;
    void SetAuditDataJson(const QJsonObject& json) override;
    QString GetObjectClassName() const override { return QStringLiteral("TQV_GuestGroup"); }
    QString GetRESTURI() const override;
    void SetRESTURI(const QString& uri) override;
    QString GetRESTEntity() const override { return QStringLiteral("Guestgroup"); }
    QString GetRESTCreateURI() const override { return QStringLiteral("Guestgroups"); }
    void SetModified(bool bValue) override { TQV_GuestBase::SetModified(bValue); }
    bool IsModified() const override { return TQV_GuestBase::IsModified(); }
    void BeforeDestroy() override {}
    // The group is named by its name (else its group id) when the server is asked about it.
    QString GetRESTDisplayName() const override;
    // The picture goes as "FK_image_ID" too.
    QStringList RESTNamesOfField(const QString& field) const override;
    const TGenericDataSet* RESTFieldRecord() const override;
    // Its colours, and a group id of the kind the program gives (NewGroupID).
    bool WorksOutField(const QString& field) const override;
    // Its members: what Delete Group writes with it, and what guests made in it join.
    TRESTCommandParts RESTCommandParts() const override;
    // The server's rows of the members of the group of that key.
    static TRESTCommandParts::TRows ServerMemberRows(const QUuid& event, const QUuid& group);
    // A server that keeps no colour of the group leaves it the colour the group has here: an
    // empty colour is alike any.
    bool SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const override;

    std::unique_ptr<TGenericDataSet> FGroupData;

private:
    explicit TQV_GuestGroup(TQV_Event* event);
    void AttachChangeHandler();
    // The GUID, also in "guestgroup_ID", and the event's GUID in "FK_event_ID".
    void InitRecordKeys(const QUuid& guid, TQV_Event* event);
    void InitColors(double entryvalue);
    void CreateGroupRole();
    void SetImageIndexFromGUID(const QUuid& guid);

    QList<TQV_GuestBase*> FGuests;
    TQV_Role* FGroupRole = nullptr;
    int FWrittenRoleId = -1;
    quint32 FGroupColor = 0;
    quint32 FGroupEntryColor = 0;
    qint32 FStateIndex = 0;
    bool FGroupStateDirty = true;
    QUuid FImageId;
    qint32 FImageIndex = -1;
};

} // namespace qv
