// Roles and role pictures as server entities ("Role", "Image").

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/room_list.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "plan/plan_services.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/plan_xml.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/part_merge.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

namespace qv {

namespace {

IQVRESTClient* RoleRESTClient() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->RESTClient() : nullptr;
}

// The members are read as the server's metadata spells them ("Img_type", "IMG_TYPE"): their
// names are compared without regard to case.
QJsonValue JsonMember(const QJsonObject& json, const char* name) {
    return JSONMemberIgnoringCase(json, QLatin1String(name));
}

bool JsonFlag(const QJsonObject& json, const char* name) {
    const QJsonValue v = JsonMember(json, name);
    return v.toInt(v.toBool() ? 1 : 0) == 1 || v.toString() == QLatin1String("1");
}

} // namespace

QUuid TRoleConfig::EventGUID() const {
    if (FEventData != nullptr) return FEventData->EEventID();
    IQVDataServices* services = GetDataServices();
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    return event != nullptr ? event->EEventID() : QUuid();
}

// ---- TQV_Role ------------------------------------------------------------------------------

void TQV_Role::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    dbdata->Assign(FRoleData.get());
    dbdata->SetField(QStringLiteral("role_ID"), QString::number(FRoleId));
    // Group roles are this program's own (each program numbers the roles of its guest groups
    // itself): the members the server keeps are the other roles. On an open server event a
    // role the server does not have yet (its creation was refused, or waits for the next
    // sign-in) is named once the server has it: until then another program could give its
    // own new role that number.
    const bool serverevent = ServerEventClient() != nullptr;
    QStringList members;
    for (int id = 0; id <= THugeBitset::MaxElement; ++id) {
        if (id == FRoleId || !HugeSetContains(FSubRoles, id) || IsGroupRoleID(id)) continue;
        const TQV_Role* member = serverevent && id <= RoleIDMax ? FOwner->FindRoleByID(id) : nullptr;
        if (member != nullptr && member->FAuditData.Ts_create == 0 && member->FModified) continue;
        members << QString::number(id);
    }
    dbdata->SetField(QStringLiteral("MEMBER_ROLES"), members.join(QLatin1Char('|')));
    dbdata->SetField(QStringLiteral("FK_image_id"), GUIDToFieldText(FImageId));
    const TRoleConfig* config = FOwner->Config();
    dbdata->SetField(QStringLiteral("FK_event_ID"),
                     GUIDToFieldText(config != nullptr ? config->EventGUID() : QUuid()));
    if (FGuestGroup != nullptr)
        dbdata->SetField(QStringLiteral("FK_guestgroup_ID"), GUIDToFieldText(FGuestGroup->EGUID()));
}

std::optional<QSet<int>> TQV_Role::ServerMemberIds(const QJsonValue& value) const {
    QSet<int> set;
    const QString text = value.isDouble() ? QString::number(value.toInteger()) : value.toString();
    static const QRegularExpression separators(QStringLiteral("[^0-9]+"));
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        bool ok = false;
        const int id = part.toInt(&ok);
        if (!ok) return std::nullopt;
        if (id != FRoleId && !IsGroupRoleID(id)) set.insert(id);
    }
    return set;
}

bool TQV_Role::SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const {
    // A translated role's name in one language or another is the same name: no change of it.
    if (member.compare(QLatin1String("ROLENAME"), Qt::CaseInsensitive) == 0)
        return FTranslate && !GetRoleLitid().isEmpty() && IsTextOfRoleKey(GetRoleLitid(), a.toString()) &&
               IsTextOfRoleKey(GetRoleLitid(), b.toString());
    if (member.compare(QLatin1String("MEMBER_ROLES"), Qt::CaseInsensitive) != 0) return false;
    const std::optional<QSet<int>> mine = ServerMemberIds(a);
    const std::optional<QSet<int>> theirs = ServerMemberIds(b);
    return mine && theirs && *mine == *theirs;
}

std::optional<QJsonValue> TQV_Role::MergeRESTParts(const QString& member, const QJsonValue& basemine, const QJsonValue& mine,
                                                   const QJsonValue& basetheirs, const QJsonValue& theirs,
                                                   const std::function<bool(const TRESTPartQuestion&)>& ask) const {
    Q_UNUSED(ask);
    if (member.compare(QLatin1String("MEMBER_ROLES"), Qt::CaseInsensitive) != 0) return std::nullopt;
    // Each member role is a part: the roles one user added and those the other added all stay,
    // and a role either user took out goes. Two users never disagree about one member.
    TValueParts parts[4];
    const QJsonValue* values[4] = {&basemine, &mine, &basetheirs, &theirs};
    for (int i = 0; i < 4; ++i) {
        const std::optional<QSet<int>> ids = ServerMemberIds(*values[i]);
        if (!ids) return std::nullopt;
        for (int id : *ids) parts[i].append({QString::number(id), QString()});
    }
    QList<int> merged;
    for (const TValuePart& part : MergeValueParts(parts[0], parts[1], parts[2], parts[3],
                                                  [](const TPartClash& c) { return c.Theirs ? c.Theirs : c.Mine; }))
        merged << part.Key.toInt();
    std::sort(merged.begin(), merged.end());
    QStringList text;
    for (int id : std::as_const(merged)) text << QString::number(id);
    return QJsonValue(text.join(QLatin1Char('|')));
}

void TQV_Role::SetDBDataJson(const QJsonObject& json) {
    // The group roles among the members stay: the server's list names none.
    QList<int> groupmembers;
    for (int id = 0; id <= RoleIDMax; ++id)
        if (id != FRoleId && HugeSetContains(FSubRoles, id) && IsGroupRoleID(id)) groupmembers << id;
    // Name, info and member roles come with the record (renames go through the name index).
    if (IQVRESTClient* client = RoleRESTClient()) {
        const QScopedValueRollback<bool> taking(FTakingServerCopy, true);
        client->UpdateDatasetFromJSON(this, FRoleData.get(), json);
    }
    // The record keeps its own key text (the server's is the number).
    FRoleData->SetFieldInternal(QStringLiteral("role_ID"), LegacyIdToGUIDText(FRoleId));
    if (!groupmembers.isEmpty()) {
        for (int id : std::as_const(groupmembers))
            HugeSetInclude(FSubRoles, id);
        WriteMemberRoles();
        FOwner->UpdateParentRoles();
        FOwner->UpdateCompatRoles();
    }
    // A role of the program's role file shows its name in this user's language, whichever
    // language the user who wrote it had; a name no language gives it is one a planner chose,
    // and stays as it is.
    if (FRoleKind != rtGuestGroupRole) FTranslate = !GetRoleLitid().isEmpty() && IsTextOfRoleKey(GetRoleLitid(), GetRoleName());
    if (FTranslate) {
        const QString text = LocalizeString(QStringLiteral("DATA_TEXT"), GetRoleLitid(), GetRoleLitid());
        if (text != FRoleName && Rename(text)) FRoleData->SetFieldInternal(QStringLiteral("ROLENAME"), text);
    }
    // The server's picture, or none where its copy says none: the role never keeps a picture
    // the server's copy took away (its next write would give it back).
    const QJsonValue image = JsonMember(json, "FK_image_ID");
    if (!image.toString().isEmpty())
        SetImage(FieldTextToGUID(image.toString()));
    else if (image.isNull())
        SetImage(QUuid());
    if (!JsonMember(json, "FK_guestgroup_ID").isUndefined()) {
        const QUuid groupguid = GetJSONGUID(json, QStringLiteral("FK_guestgroup_ID"));
        if (groupguid.isNull()) {
            if (FGuestGroup != nullptr) {
                FGuestGroup->DetachGroupRole(this);
                FOwner->ReleaseGroupRole(FGuestGroup);
            }
        } else if (const TRoleConfig* config = FOwner->Config()) {
            TQV_Event* event = config->EventData();
            if (event == nullptr)
                if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
            TQV_GuestGroup* group =
                event != nullptr && event->GroupList() != nullptr
                    ? event->GroupList()->GetGroupByGuid(groupguid)
                    : nullptr;
            if (group != nullptr) FOwner->BindGroupRole(this, group);
        }
    }
}

void TQV_Role::SetAuditDataJson(const QJsonObject& json) {
    const bool unconfirmed = FAuditData.Ts_create == 0;
    ReadAuditDataFromJSON(FAuditData, json);
    // A role this program made is on the server now: the member lists that name it go there
    // with it (see GetDBData).
    if (unconfirmed && FAuditData.Ts_create != 0 && FModified && FRoleKind != rtGuestGroupRole)
        if (IQVRESTClient* client = ServerEventClient())
            for (int i = 0; i < FOwner->GetCount(); ++i)
                if (TQV_Role* parent = FOwner->GetRole(i); parent != this && HugeSetContains(parent->FSubRoles, FRoleId) &&
                                                           parent->FAuditData.Ts_create != 0) {
                    parent->FModified = true;
                    client->MarkModifiedAfterSync(parent);
                }
}

QString TQV_Role::GetRESTURI() const {
    if (!FRESTURI.isEmpty()) return FRESTURI;
    const TRoleConfig* config = FOwner->Config();
    return QStringLiteral("Roles(FK_event_ID=%1,Role_ID=%2)")
        .arg(GUIDToODataLiteral(config != nullptr ? config->EventGUID() : QUuid()))
        .arg(FRoleId);
}

void TQV_Role::SetRESTURI(const QString& uri) {
    FRESTURI = uri;
    FRoleData->SetDsetField(QStringLiteral("__resturi"), uri);
}

// ---- TQV_RoleList --------------------------------------------------------------------------

QList<IQV_RESTObject*> TQV_RoleList::GetEntryList() const {
    QList<IQV_RESTObject*> entries;
    // Group roles are this program's own, also while their group is not bound yet.
    for (const auto& role : FRoles)
        if (role->FGuestGroup == nullptr && role->FRoleKind != rtGuestGroupRole) entries.append(role.get());
    return entries;
}

TQV_Role* TQV_RoleList::AddRoleFromJSON(const QJsonObject& json) {
    const int roleid = JsonMember(json, "Role_ID").toInt(-1);
    if (!IsValidRoleID(roleid) || roleid < 0) return nullptr;
    if (TQV_Role* existing = FindRoleByID(roleid)) {
        // The role of one of this program's groups took the id meanwhile: it moves to another
        // one (or, with no id left, the group goes without a role of its own), and the server's
        // role takes the id everyone knows it by.
        if (existing->FRoleKind == rtGuestGroupRole && FreeRoleIDCount() > 0)
            MoveRoleID(existing, NextFreeRoleID());
        else
            RemoveRole(existing);
    }
    const QString name = JsonMember(json, "Rolename").toString();
    const QString litid = JsonMember(json, "Rolelitid").toString();
    // A role of the program's role file stays one: its name follows the user's language.
    TQV_Role* role = AddRole(roleid,
                             !litid.isEmpty() ? litid
                             : name.isEmpty() ? QStringLiteral("ROLE") + QString::number(roleid)
                                              : name,
                             !litid.isEmpty(), QUuid());
    // Known to the server before its data arrive: what the data change is nothing to send.
    role->SetAuditDataJson(json);
    role->SetDBDataJson(json);
    role->SetModified(false);
    UpdateParentRoles();
    UpdateCompatRoles();
    return role;
}

void TQV_RoleList::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    if (!json.isObject()) return;
    if (TQV_Role* role = AddRoleFromJSON(json.toObject())) obj = role;
}

QString TQV_RoleList::GetRESTURI() const {
    return RESTURIOfEvent(FConfig != nullptr ? FConfig->EventGUID() : QUuid());
}

QString TQV_RoleList::RESTURIOfEvent(const QUuid& event) {
    return QStringLiteral("Roles?$filter=FK_event_ID eq ") + GUIDToODataLiteral(event);
}

void TQV_RoleList::Delete(IQV_RESTObject* obj) {
    auto* role = dynamic_cast<TQV_Role*>(obj);
    auto it = std::find_if(FRoles.begin(), FRoles.end(),
                           [role](const auto& r) { return r.get() == role; });
    if (role == nullptr || it == FRoles.end()) return;
    UnregisterRole(role);
    if (role->FGuestGroup != nullptr &&
        FGroupRoleByGroupIDMap.Get(role->FGuestGroup->EGUID(), nullptr) == role)
        FGroupRoleByGroupIDMap.Remove(role->FGuestGroup->EGUID());
    // The server client frees the role.
    it->release();
    FRoles.erase(it);
    // As when this user removes a role: its seats and guests let it go (the user who removed
    // it sends the same).
    IQVDataServices* services = GetDataServices();
    if (FConfig != nullptr && role->FRoleKind != rtGuestGroupRole && !(services != nullptr && services->IsLoading()))
        FConfig->RemoveRoleFromEvent(role->RoleId());
    UpdateParentRoles();
    UpdateCompatRoles();
}

std::vector<TQV_Role*> TQV_RoleList::RolesGoingWith(const TQV_Role* parent, int memberid) const {
    // The roles the root reaches, with the link and without it.
    const auto reached = [this](const TQV_Role* skipparent, int skipmember) {
        QSet<const TQV_Role*> seen;
        std::vector<const TQV_Role*> todo;
        if (const TQV_Role* root = FindRoleByID(0)) {
            seen.insert(root);
            todo.push_back(root);
        }
        while (!todo.empty()) {
            const TQV_Role* role = todo.back();
            todo.pop_back();
            for (const TQV_Role* member : role->GetSubRoleList())
                if (!(role == skipparent && member->RoleId() == skipmember) && !seen.contains(member)) {
                    seen.insert(member);
                    todo.push_back(member);
                }
        }
        return seen;
    };
    const QSet<const TQV_Role*> before = reached(nullptr, -1);
    const QSet<const TQV_Role*> after = reached(parent, memberid);
    std::vector<TQV_Role*> going;
    for (const auto& role : FRoles)
        if (before.contains(role.get()) && !after.contains(role.get())) going.push_back(role.get());
    std::stable_partition(going.begin(), going.end(), [memberid](const TQV_Role* r) { return r->RoleId() == memberid; });
    return going;
}

namespace {

// The event whose guests and rooms the roles of the configuration stand for.
TQV_Event* EventOfRoles(const TRoleConfig* config) {
    TQV_Event* event = config != nullptr ? config->EventData() : nullptr;
    if (event == nullptr)
        if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    return event;
}

// The seats (by key) that a room's plan text reserves for the role.
QSet<QUuid> SeatsReservedInPlanText(const QString& xml, int roleid) {
    QSet<QUuid> seats;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement ||
            reader.name().compare(QLatin1String("seat"), Qt::CaseInsensitive) != 0)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        bool number = false;
        if (XmlAttribute(attributes, QLatin1StringView("role-id")).toInt(&number) != roleid || !number) continue;
        if (const std::optional<QUuid> key = PlanObjectKey(attributes)) seats.insert(*key);
    }
    return seats;
}

// The rooms of the event whose plan here reserves a seat for one of the roles; the seats so
// reserved (by key) go to *seats when given.
QList<TRoom*> RoomsReservingSeats(const TQV_Event* event, const QSet<int>& roleids, QSet<QUuid>* seats = nullptr) {
    QList<TRoom*> found;
    const TRoomList* rooms = event != nullptr ? event->RoomList() : nullptr;
    for (qint32 i = 0; rooms != nullptr && i < rooms->Count(); ++i) {
        TQV_Group* plan = rooms->GetRoomGroup(i);
        if (plan == nullptr) continue;
        TQV_SeatList list;
        plan->GetSeats(list);
        bool reserves = false;
        for (const TQV_Seat* seat : std::as_const(list)) {
            if (!roleids.contains(seat->GetSeatRole())) continue;
            reserves = true;
            if (seats != nullptr) seats->insert(seat->EGUID());
        }
        if (reserves) found.append(rooms->GetRoom(i));
    }
    return found;
}

} // namespace

TRESTCommandParts TQV_Role::RESTCommandParts() const {
    TRESTCommandParts parts;
    const TQV_Event* event = EventOfRoles(FOwner != nullptr ? FOwner->Config() : nullptr);
    if (event == nullptr || FRoleKind == rtGuestGroupRole || FGuestGroup != nullptr) return parts;
    const int id = FRoleId;
    if (TGuestList* guests = event->GuestList()) {
        for (qint32 i = 0; i < guests->Count(); ++i)
            if (TQV_Guest* guest = guests->GetGuest(i); guest->ERole() == id) parts.known.append(guest);
        // The guest's role is kept by a server as the one member or the other (read of the
        // whole list: a server may keep it as a number or as a text).
        for (const char* member : {"FK_role_ID", "EVENTROLE"})
            parts.rows.append({QStringLiteral("Guests?$filter=FK_event_ID eq ") + GUIDToODataLiteral(event->EEventID()),
                               QLatin1String(member), {},
                               LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_PART_ROLE_GUESTS"),
                                              QStringLiteral("the guests with this role")),
                               [id, member](const QJsonObject& row) {
                                   return JsonMember(row, member).toVariant().toString().trimmed() == QString::number(id);
                               },
                               true});
    }
    if (const TRoomList* rooms = event->RoomList()) {
        // A room whose plan on the server reserves a seat for the role that is not reserved so
        // here: the removal would leave the role's number on that seat.
        QSet<QUuid> here;
        RoomsReservingSeats(event, {id}, &here);
        parts.rows.append({rooms->GetRESTURI(), QStringLiteral("Layout_data"), {},
                           LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_PART_ROLE_SEATS"),
                                          QStringLiteral("the seats reserved for it")),
                           [id, here](const QJsonObject& room) {
                               return !(SeatsReservedInPlanText(JsonMember(room, "Layout_data").toString(), id) - here).isEmpty();
                           },
                           true});
    }
    return parts;
}

IQVRESTClient::TCommand TRoleConfig::RemovalCommand(const std::vector<TQV_Role*>& roles) const {
    IQVRESTClient::TCommand command;
    if (roles.empty()) return command;
    command.head = roles.front();
    QSet<int> ids;
    for (TQV_Role* role : roles) {
        ids.insert(role->RoleId());
        if (role == roles.front() || role->FRoleKind == rtGuestGroupRole || role->FGuestGroup != nullptr) continue;
        command.held.append(role);
        const TRESTCommandParts parts = role->RESTCommandParts();
        command.parts.rows += parts.rows;
        command.parts.known += parts.known;
    }
    // What the removal rewrites, which a refusal at the next sign-in takes back: the roles that
    // keep them as members, their guests and the rooms of the seats reserved for them.
    for (int i = 0; i < FRoleList->GetCount(); ++i) {
        TQV_Role* other = FRoleList->GetRole(i);
        if (!ids.contains(other->RoleId()) &&
            std::any_of(ids.cbegin(), ids.cend(), [other](int id) { return HugeSetContains(other->FSubRoles, id); }))
            command.rewritten.append(other);
    }
    const TQV_Event* event = EventOfRoles(this);
    if (event == nullptr) return command;
    if (TGuestList* guests = event->GuestList())
        for (qint32 i = 0; i < guests->Count(); ++i)
            if (TQV_Guest* guest = guests->GetGuest(i); ids.contains(guest->ERole())) command.rewritten.append(guest);
    for (TRoom* room : RoomsReservingSeats(event, ids)) command.rewritten.append(room);
    return command;
}

bool TRoleConfig::ServerLetsRolesGo(const std::vector<TQV_Role*>& roles) {
    IQVRESTClient* client = ServerEventClient();
    if (client == nullptr || ServerChangesHeld() || !client->IsOnline()) return true;
    QStringList changed;
    bool unread = false;
    for (TQV_Role* role : roles) {
        // What the server never had, and this program's own group roles, need no look.
        if (role->FRoleKind == rtGuestGroupRole || role->FGuestGroup != nullptr || role->FAuditData.Ts_create == 0) continue;
        const qint64 seen = role->FAuditData.Ts_modif;
        const int status = client->ReadRESTObjectAnswered(role);
        // Gone already: another user deleted it too.
        if (status == 404) continue;
        if (status != 200) {
            // Without the server's copy nothing is taken out (the reading said why).
            unread = true;
            break;
        }
        if (role->FAuditData.Ts_modif != seen) changed << role->GetDisplayName();
    }
    if (!changed.isEmpty()) {
        SayRolesChangedMeanwhile(changed);
        // The tree shows what the other user made of the roles.
        FRoleList->NotifyRoleListChange();
    }
    return changed.isEmpty() && !unread;
}

void TRoleConfig::SayRolesChangedMeanwhile(const QStringList& names) {
    const QString text = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_DELETE_LEFT"),
                                                   QStringLiteral("%s was changed by another user meanwhile; it stays on the server")),
                                    {names.join(QStringLiteral(", "))});
    TQVLogger::Log(text);
    PlanShell().ShowStatusText(text);
}

bool TRoleConfig::ServerStillHasRole(TQV_Role* role) {
    IQVRESTClient* client = ServerEventClient();
    if (client == nullptr || role == nullptr || ServerChangesHeld() || !client->IsOnline() ||
        role->FRoleKind == rtGuestGroupRole || role->FAuditData.Ts_create == 0)
        return true;
    if (client->ReadRESTObjectAnswered(role) != 404) return true;
    const QString text = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_ROLE_GONE"),
                                                   QStringLiteral("%s was deleted by another user meanwhile; nothing was moved")),
                                    {role->GetDisplayName()});
    TQVLogger::Log(text);
    PlanShell().ShowStatusText(text);
    return false;
}

// ---- TQV_RoleImage -------------------------------------------------------------------------

void TQV_RoleImage::SetUsageFromJson(const QJsonObject& json) {
    TRoleImageUsage usage = 0;
    if (JsonFlag(json, "Usage_guest")) usage |= riuGuest;
    if (JsonFlag(json, "Usage_group")) usage |= riuGroup;
    if (JsonFlag(json, "Usage_hidden")) usage |= riuHidden;
    FImageUsage = usage;
}

void TQV_RoleImage::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    const TRoleConfig* config = FOwner != nullptr ? FOwner->Config() : nullptr;
    dbdata->SetField(QStringLiteral("image_ID"), GUIDToFieldText(FUniqueID));
    dbdata->SetField(QStringLiteral("FK_event_ID"),
                     GUIDToFieldText(config != nullptr ? config->EventGUID() : QUuid()));
    dbdata->SetFieldAsInteger(QStringLiteral("IMG_TYPE"), int(FImageType));
    dbdata->SetField(QStringLiteral("IMG_NAME"), FImageName);
    dbdata->SetField(QStringLiteral("IMG_FILENAME"), FFileName);
    dbdata->SetFieldAsBoolean(QStringLiteral("USAGE_GUEST"), IsGuestImage());
    dbdata->SetFieldAsBoolean(QStringLiteral("USAGE_GROUP"), IsGroupImage());
    dbdata->SetFieldAsBoolean(QStringLiteral("USAGE_HIDDEN"), GetNoSelection());
    // Stamps the server sent beyond every calendar date name no moment: they are left out.
    if (const TDateTime created = FAuditdata.CreateDateTime(); created.IsValid())
        dbdata->SetFieldAsDateTime(QStringLiteral("Ts_create"), created);
    if (const TDateTime modified = FAuditdata.ModifDateTime(); modified.IsValid())
        dbdata->SetFieldAsDateTime(QStringLiteral("Ts_modif"), modified);
    dbdata->SetField(QStringLiteral("Created_by"), FAuditdata.Created_by);
    dbdata->SetField(QStringLiteral("Modified_by"), FAuditdata.Modified_by);
}

void TQV_RoleImage::SetDBDataJson(const QJsonObject& json) {
    const QUuid guid = GetJSONGUID(json, QStringLiteral("image_ID"));
    if (!guid.isNull()) FUniqueID = guid;
    const int type = JsonMember(json, "Img_type").toInt(int(FImageType));
    if (type >= int(ritSystem) && type <= int(ritColor)) FImageType = TRoleImageType(type);
    if (const QJsonValue member = JsonMember(json, "Img_name"); !member.isUndefined()) {
        const QString name = member.toString();
        // The list finds the picture by its new name (and no longer by the old one).
        if (FOwner != nullptr && name != FImageName) FOwner->IndexUnderName(this, name);
        FImageName = name;
    }
    if (const QJsonValue member = JsonMember(json, "Img_filename"); !member.isUndefined()) {
        const QString filename = member.toString();
        const bool rebuild = filename != FFileName;
        FFileName = filename;
        // Another user's edited face shows as edited.
        if (rebuild && FOwner != nullptr) FOwner->RebuildPicture(this);
    }
    SetUsageFromJson(json);
}

void TQV_RoleImage::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditdata, json);
}

QString TQV_RoleImage::GetRESTURI() const {
    if (!FRESTURI.isEmpty()) return FRESTURI;
    const TRoleConfig* config = FOwner != nullptr ? FOwner->Config() : nullptr;
    return QStringLiteral("Images(FK_event_ID=%1,Image_ID=%2)")
        .arg(GUIDToODataLiteral(config != nullptr ? config->EventGUID() : QUuid()),
             GUIDToODataLiteral(FUniqueID));
}

// ---- TQV_RoleImageList ---------------------------------------------------------------------

QList<IQV_RESTObject*> TQV_RoleImageList::GetEntryList() const {
    QList<IQV_RESTObject*> entries;
    for (const auto& image : FImages)
        entries.append(image.get());
    return entries;
}

void TQV_RoleImageList::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    if (!json.isObject() || FRoleConfig == nullptr) return;
    const QUuid guid = GetJSONGUID(json.toObject(), QStringLiteral("Image_ID"));
    if (TQV_RoleImage* image = FRoleConfig->AddROleImageFromJson(guid, json.toObject())) {
        // What came from the server is no change of this user's.
        image->SetModified(false);
        obj = image;
    }
}

QString TQV_RoleImageList::GetRESTURI() const {
    return RESTURIOfEvent(FRoleConfig != nullptr ? FRoleConfig->EventGUID() : QUuid());
}

QString TQV_RoleImageList::RESTURIOfEvent(const QUuid& event) {
    return QStringLiteral("Images?$filter=FK_event_ID eq ") + GUIDToODataLiteral(event);
}

void TQV_RoleImageList::Delete(IQV_RESTObject* obj) {
    auto* image = dynamic_cast<TQV_RoleImage*>(obj);
    auto it = std::find_if(FImages.begin(), FImages.end(),
                           [image](const auto& i) { return i.get() == image; });
    if (image == nullptr || it == FImages.end()) return;
    if (FImageByIdMap.Get(image->FUniqueID, nullptr) == image) FImageByIdMap.Remove(image->FUniqueID);
    if (FImageByNameMap.Get(image->FImageName, nullptr) == image)
        FImageByNameMap.Remove(image->FImageName);
    // The server client frees the image.
    it->release();
    FImages.erase(it);
}

void TQV_RoleImageList::NotifyUpdate() {
    if (FRoleConfig != nullptr) {
        TQV_RoleList* roles = FRoleConfig->RoleList();
        for (int i = 0; i < roles->GetCount(); ++i) {
            TQV_Role* role = roles->GetRole(i);
            role->FImageIndex = FRoleConfig->GetRoleImageIndexByGUID(role->FImageId);
        }
        TQV_Event* event = FRoleConfig->EventData();
        if (event == nullptr)
            if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
        if (event != nullptr) {
            for (qint32 i = 0; i < event->GuestList()->Count(); ++i)
                event->GuestList()->GetGuest(i)->UpdateImageIndex();
            for (qint32 i = 0; i < event->GroupList()->Count(); ++i)
                event->GroupList()->GetGroup(i)->UpdateImageIndex();
        }
    }
    NotifyRoleImageListChange();
}

void TQV_RoleImageList::IndexUnderName(TQV_RoleImage* image, const QString& name) {
    if (FImageByNameMap.Get(image->FImageName, nullptr) == image) FImageByNameMap.Remove(image->FImageName);
    FImageByNameMap.Put(name, image);
}

void TQV_RoleImageList::StoreOnServer(TQV_RoleImage* image) {
    image->FModified = true;
    if (FRoleConfig != nullptr && FRoleConfig->ServerChangesHeld()) return;
    IQVRESTClient* client = ServerEventClient();
    if (client == nullptr) return;
    if (image->FAuditdata.Ts_create == 0)
        client->CreateRESTObject(image);
    else
        client->MarkModified(image);
}

// ---- TRoleConfig: roles and images replaced on the server --------------------------------------

TRoleConfig::TReplacedAudits TRoleConfig::AuditsBeforeReplace(bool withimages) const {
    TReplacedAudits before;
    before.WithImages = withimages;
    for (int i = 0; i < FRoleList->GetCount(); ++i) {
        const TQV_Role* role = FRoleList->GetRole(i);
        if (role->FRoleKind != rtGuestGroupRole && role->FAuditData.Ts_create != 0)
            before.Roles.insert(role->RoleId(), role->FAuditData);
    }
    if (withimages)
        for (int i = 0; i < FRoleImageList->GetCount(); ++i) {
            const TQV_RoleImage* image = FRoleImageList->GetImage(i);
            if (image->FAuditdata.Ts_create != 0) before.Images.insert(image->FUniqueID, image->FAuditdata);
        }
    return before;
}

void TRoleConfig::StoreReplacedConfig(const TReplacedAudits& before) {
    IQVDataServices* services = GetDataServices();
    IQVRESTClient* client = ServerEventClient();
    if (client == nullptr || services->IsLoading() || services->IsSyncing()) return;
    // Each new role and picture counts as the changed version of the one it replaces.
    for (int i = 0; i < FRoleList->GetCount(); ++i) {
        TQV_Role* role = FRoleList->GetRole(i);
        if (role->FRoleKind == rtGuestGroupRole) continue;
        if (auto it = before.Roles.constFind(role->RoleId()); it != before.Roles.constEnd())
            role->FAuditData = it.value();
        role->SetModified(true);
    }
    if (before.WithImages) {
        for (int i = 0; i < FRoleImageList->GetCount(); ++i) {
            TQV_RoleImage* image = FRoleImageList->GetImage(i);
            if (auto it = before.Images.constFind(image->FUniqueID); it != before.Images.constEnd())
                image->FAuditdata = it.value();
            image->SetModified(true);
        }
        client->SyncList(FRoleImageList.get(), IQVRESTClient::smLocalWins);
    }
    client->SyncList(FRoleList.get(), IQVRESTClient::smLocalWins);
}

// ---- TRoleConfig: images from the server ---------------------------------------------------

TQV_RoleImage* TRoleConfig::AddROleImageFromJson(const QUuid& guid, const QJsonObject& json) {
    if (guid.isNull() || GetJSONGUID(json, QStringLiteral("Image_ID")) != guid) return nullptr;
    TQV_RoleImage* image = AddRoleImage(guid, JsonMember(json, "Img_name").toString(), QString(),
                                        JsonMember(json, "Img_filename").toString(),
                                        JsonMember(json, "Img_type").toInt(0));
    if (image == nullptr) return nullptr;
    image->SetUsageFromJson(json);
    image->SetAuditDataJson(json);
    return image;
}

} // namespace qv
