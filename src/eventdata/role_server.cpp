// Roles and role pictures as server entities ("Role", "Image").

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "plan/guest_group.h"
#include "server/guid_text.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>

namespace qv {

namespace {

IQVRESTClient* RoleRESTClient() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->RESTClient() : nullptr;
}

bool JsonFlag(const QJsonObject& json, const char* name) {
    const QJsonValue v = json.value(QLatin1String(name));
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
    dbdata->SetField(QStringLiteral("FK_image_id"), GUIDToFieldText(FImageId));
    const TRoleConfig* config = FOwner->Config();
    dbdata->SetField(QStringLiteral("FK_event_ID"),
                     GUIDToFieldText(config != nullptr ? config->EventGUID() : QUuid()));
    if (FGuestGroup != nullptr)
        dbdata->SetField(QStringLiteral("FK_guestgroup_ID"), GUIDToFieldText(FGuestGroup->EGUID()));
}

void TQV_Role::SetDBDataJson(const QJsonObject& json) {
    // Name, info and member roles come with the record (renames go through the name index).
    if (IQVRESTClient* client = RoleRESTClient())
        client->UpdateDatasetFromJSON(this, FRoleData.get(), json);
    const QString image = json.value(QLatin1String("FK_image_ID")).toString();
    if (!image.isEmpty()) SetImage(FieldTextToGUID(image));
    if (json.contains(QLatin1String("FK_guestgroup_ID"))) {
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
    ReadAuditDataFromJSON(FAuditData, json);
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
    for (const auto& role : FRoles)
        if (role->FGuestGroup == nullptr) entries.append(role.get());
    return entries;
}

TQV_Role* TQV_RoleList::AddRoleFromJSON(const QJsonObject& json) {
    const int roleid = json.value(QLatin1String("Role_ID")).toInt(-1);
    if (!IsValidRoleID(roleid) || roleid < 0) return nullptr;
    if (TQV_Role* existing = FindRoleByID(roleid)) RemoveRole(existing);
    const QString name = json.value(QLatin1String("Rolename")).toString(
        json.value(QLatin1String("ROLENAME")).toString());
    TQV_Role* role = AddRole(roleid, name.isEmpty() ? QStringLiteral("ROLE") + QString::number(roleid)
                                                    : name,
                             false, QUuid());
    role->SetDBDataJson(json);
    UpdateParentRoles();
    UpdateCompatRoles();
    return role;
}

void TQV_RoleList::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    if (!json.isObject()) return;
    TQV_Role* role = AddRoleFromJSON(json.toObject());
    if (role == nullptr) return;
    role->SetAuditDataJson(json.toObject());
    obj = role;
}

QString TQV_RoleList::GetRESTURI() const {
    return QStringLiteral("Roles?$filter=FK_event_ID eq ") +
           GUIDToODataLiteral(FConfig != nullptr ? FConfig->EventGUID() : QUuid());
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
    const int type = json.value(QLatin1String("Img_type")).toInt(int(FImageType));
    if (type >= int(ritSystem) && type <= int(ritColor)) FImageType = TRoleImageType(type);
    if (json.contains(QLatin1String("Img_name")))
        FImageName = json.value(QLatin1String("Img_name")).toString();
    if (json.contains(QLatin1String("Img_filename")))
        FFileName = json.value(QLatin1String("Img_filename")).toString();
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
    if (TQV_RoleImage* image = FRoleConfig->AddROleImageFromJson(guid, json.toObject()))
        obj = image;
}

QString TQV_RoleImageList::GetRESTURI() const {
    return QStringLiteral("Images?$filter=FK_event_ID eq ") +
           GUIDToODataLiteral(FRoleConfig != nullptr ? FRoleConfig->EventGUID() : QUuid());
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

// ---- TRoleConfig: images from the server ---------------------------------------------------

TQV_RoleImage* TRoleConfig::AddROleImageFromJson(const QUuid& guid, const QJsonObject& json) {
    if (guid.isNull() || GetJSONGUID(json, QStringLiteral("Image_ID")) != guid) return nullptr;
    TQV_RoleImage* image = AddRoleImage(guid, json.value(QLatin1String("Img_name")).toString(),
                                        QString(),
                                        json.value(QLatin1String("Img_filename")).toString(),
                                        json.value(QLatin1String("Img_type")).toInt(0));
    if (image == nullptr) return nullptr;
    image->SetUsageFromJson(json);
    image->SetAuditDataJson(json);
    return image;
}

} // namespace qv
