#include "eventdata/event.h"
#include "foundation/localization.h"

#include "eventdata/event_plan.h"
#include "eventdata/data_services.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_dataset.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_list_rest.h"
#include "eventdata/room_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "eventdata/role_image.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/seat.h"
#include "plan/role_images.h"
#include "reports/report_list.h"
#include "reports/report_output.h"
#include "foundation/comma_text.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/modif_tracking.h"

#include <QElapsedTimer>
#include <atomic>
#include <algorithm>
#include <cmath>
#include <limits>
#include <QLocale>

namespace qv {

quint32 CurrentTickCount() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return quint32(clock.elapsed());
}

TQV_Event::TQV_Event() {
    SetEGUID(QUuid::createUuid());
    SetFieldInternal(QStringLiteral("event_ID"), GUIDToFieldText(GetEGUID()));
    FLocationID = QUuid::createUuid();
    SetFieldInternal(QStringLiteral("location_ID"), GUIDToFieldText(FLocationID));
    SetFieldInternal(QStringLiteral("FK_location_ID"), GUIDToFieldText(FLocationID));
    CreateLists();
    // What the event file does not say keeps the program's defaults.
    LoadDefaults(QStringLiteral("EVENTDATA"));
}

TQV_Event::TQV_Event(const QUuid& guid) {
    SetEGUID(guid);
    CreateLists();
    LoadDefaults(QStringLiteral("EVENTDATA"));
    SetFieldInternal(QStringLiteral("event_ID"), GUIDToFieldText(guid));
    // Written to a file with the event, so that the copy opened again keys its rooms as the
    // server does.
    SetFieldInternal(QStringLiteral("location_ID"), GUIDToFieldText(FLocationID));
    SetFieldInternal(QStringLiteral("FK_location_ID"), GUIDToFieldText(FLocationID));
}

TQV_Event::~TQV_Event() {
    ClearLists();
    // Guests leave their groups while they are freed, so the guests go first.
    FRoomList.reset();
    FGuestList.reset();
    FGuestGroupList.reset();
    FGuestRelationList.reset();
    FReportList.reset();
    FEventPlanData.reset();
    FEventBudgetData.reset();
    FSeating.reset();
    FTicketing.reset();
}

void TQV_Event::CreateLists() {
    FGuestGroupList = std::make_unique<TGuestGroupList>(this);
    FGuestList = std::make_unique<TGuestList>(this);
    FGuestRelationList = std::make_unique<TGuestRelationList>(this);
    FSeating = std::make_unique<TRoomSeating>(this);
    FTicketing = std::make_unique<TTicketing>(this);
    FRoomList = std::make_unique<TRoomList>(this);
    FReportList = std::make_unique<TReportList>(this);
    // Two records of their own: budget values never land among the plan's.
    FEventPlanData = std::make_unique<TEventPlanDataset>();
    FEventBudgetData = std::make_unique<TEventPlanDataset>();
}

void TQV_Event::ClearLists() {
    if (FTicketing) FTicketing->Clear();
    if (FSeating) FSeating->Clear();
    if (FRoomList) FRoomList->Clear();
    if (FGuestList) FGuestList->Clear();
    if (FGuestGroupList) FGuestGroupList->Clear();
    if (FGuestRelationList) FGuestRelationList->Clear();
    if (FReportList) FReportList->Clear();
    if (FEventPlanData) FEventPlanData->Clear();
    if (FEventBudgetData) FEventBudgetData->Clear();
}

void TQV_Event::Clear() {
    TGenericDataSet::Clear();
    ClearLists();
}

TQV_Guest* TQV_Event::GetGuest(const QUuid& guestkey) const {
    return FGuestList ? FGuestList->GuestFromGUID(guestkey) : nullptr;
}

TQV_GuestGroup* TQV_Event::GetGroup(const QUuid& groupkey) const {
    return FGuestGroupList ? FGuestGroupList->GetGroupByGuid(groupkey) : nullptr;
}

void TQV_Event::SetModified(bool bValue) {
    const bool changed = FModified != bValue;
    FModified = bValue;
    FAutoSaveModified = bValue;
    // Saved (or just opened) is no change of what the event holds.
    if (bValue) SetLastModified();
    else FLastModified = CurrentTickCount();
    // The event is the one keeper of the flag: whoever changed it, the caption follows.
    if (changed)
        if (IQVDataServices* services = GetDataServices()) services->EventModifiedChanged(this);
}

void TQV_Event::SetLastModified() {
    FLastModified = CurrentTickCount();
    NoteChange();
}

quint64 TQV_Event::NextChangeNumber() {
    static std::atomic<quint64> changes{0};
    return ++changes;
}

void TQV_Event::NoteChange() {
    FChangeCount = NextChangeNumber();
    // Report pages on screen made of the event follow.
    NoteReportSourcesTouched();
}

void TQV_Event::SetEModified(bool value) {
    IQVDataServices* services = GetDataServices();
    if (services != nullptr && services->IsLoading()) return;
    // While the program synchronises with the server, what changes is what other users wrote:
    // nothing of this user's becomes unsaved by it.
    if (value && services != nullptr && services->IsSyncing()) {
        NoteChange();
        return;
    }
    if (value == FModified) {
        FAutoSaveModified = value;
        if (value) SetLastModified();
        else FLastModified = CurrentTickCount();
        return;
    }
    SetModified(value);
}

// ---- Computed fields -----------------------------------------------------------------------

TGuestList* TQV_Event::Guests() const {
    return FGuestList.get();
}

qint32 TQV_Event::PersonCount() const {
    return Guests() != nullptr ? Guests()->Count() : 0;
}

qint32 TQV_Event::GuestCount() const {
    return Guests() != nullptr ? Guests()->InvitedCount() : 0;
}

qint32 TQV_Event::SeatedCount() const {
    return Guests() != nullptr ? Guests()->SeatedCount() : 0;
}

qint32 TQV_Event::ConfirmedCount() const {
    return Guests() != nullptr ? Guests()->ConfirmedCount() : 0;
}

qint32 TQV_Event::CancelledCount() const {
    return Guests() != nullptr ? Guests()->CancelledCount() : 0;
}

qint32 TQV_Event::UnconfirmedCount() const {
    return std::max(0, GuestCount() - CancelledCount() - ConfirmedCount());
}

namespace {
bool EventNameIs(const QString& name, const char* computed) {
    return name.compare(QLatin1String(computed), Qt::CaseInsensitive) == 0;
}

QString EventAmountText(TCurrency amount) {
    return ProgramLocale().toString(amount.ToDouble(), 'f', 2);
}

// A price in the user's number format, or as the amount fields of the event window store it
// ("." before the cents, whatever the language): the language, and with it the number format,
// may have changed since the price was typed. Unreadable text counts as 0.
TCurrency EventAmount(const QString& text) {
    double value = 0;
    return ReadAmountText(text, value) ? TCurrency::FromDouble(value) : TCurrency();
}

// Adds to a sum of amounts; a sum beyond the range of amounts (a hostile file's) stays at the
// largest one.
void AddAmount(TCurrency& sum, TCurrency amount) {
    if (__builtin_add_overflow(sum.Value, amount.Value, &sum.Value))
        sum.Value = amount.Value < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
}

// The price of a menu, and the price a drink had before drinks were priced apart: a drink
// named like a menu ("Standard") was charged that menu's price.
QString SharedPriceField(const QString& value) {
    return QStringLiteral("EVT_") + value + QStringLiteral("_COST");
}

// The price of a drink: a drink and a menu of the same name each have their own.
QString DrinkPriceField(const QString& drink) {
    return QStringLiteral("EVT_DRINK_") + drink + QStringLiteral("_COST");
}

// The values of the program's menu list.
QStringList MenuValues() {
    IQVDataServices* services = GetDataServices();
    return services ? CommaTextToList(services->ReadConfigString(QStringLiteral("Value Sets"),
                                                                 QStringLiteral("MENUE"), QString()))
                    : QStringList();
}
} // namespace

TCurrency TQV_Event::CostSum(const QString& guestfield) const {
    TCurrency sum;
    if (Guests() == nullptr) return sum;
    const bool drinks = guestfield == QLatin1String("DRINK");
    const QStringList menus = drinks ? MenuValues() : QStringList();
    for (qint32 i = 0; i < Guests()->Count(); ++i) {
        const QString v = Guests()->GetGuest(i)->FGuestData->GetField(guestfield);
        if (v.isEmpty()) continue;
        QString price;
        if (drinks) {
            bool found = false;
            price = GetField(DrinkPriceField(v), found);
            // A price kept under the shared name counts unless it is a menu's.
            if (!found && !menus.contains(v)) price = GetField(SharedPriceField(v));
        } else {
            price = GetField(SharedPriceField(v));
        }
        AddAmount(sum, EventAmount(price));
    }
    return sum;
}

bool TQV_Event::ComputedField(const QString& fieldname, QString& value) const {
    if (EventNameIs(fieldname, "COUNT_PERSONS"))
        value = QString::number(PersonCount());
    else if (EventNameIs(fieldname, "COUNT_SEATED"))
        value = QString::number(SeatedCount());
    else if (EventNameIs(fieldname, "COUNT_GUESTS"))
        value = QString::number(GuestCount());
    else if (EventNameIs(fieldname, "COUNT_CANCELLED"))
        value = QString::number(CancelledCount());
    else if (EventNameIs(fieldname, "COUNT_CONFIRMED"))
        value = QString::number(ConfirmedCount());
    else if (EventNameIs(fieldname, "COSTSUM_DRINKS"))
        value = EventAmountText(CostSum(QStringLiteral("DRINK")));
    else if (EventNameIs(fieldname, "COSTSUM_MENUES"))
        value = EventAmountText(CostSum(QStringLiteral("MENUE")));
    else if (EventNameIs(fieldname, "COSTSUM_DJ") || EventNameIs(fieldname, "COSTSUM_TOTAL")) {
        TCurrency sum;
        for (const char* price : {"EVT_DJ_PRICE", "EVT_PHO_PRICE"}) {
            bool found = false;
            const QString text = GetFieldValueByPath(GetDataServices(), QLatin1String(price),
                                                     this, found);
            if (found) AddAmount(sum, EventAmount(text));
        }
        // The sums are added as amounts and formatted once.
        if (EventNameIs(fieldname, "COSTSUM_TOTAL")) {
            AddAmount(sum, CostSum(QStringLiteral("MENUE")));
            AddAmount(sum, CostSum(QStringLiteral("DRINK")));
        }
        value = EventAmountText(sum);
    } else
        return false;
    return true;
}

QString TQV_Event::GetField(const QString& fieldname) const {
    if (fieldname.startsWith(QLatin1String("COUNT_")) ||
        fieldname.startsWith(QLatin1String("COSTSUM_"))) {
        QString value;
        if (ComputedField(fieldname, value)) return value;
    }
    return TGenericDataSet::GetField(fieldname);
}

QString TQV_Event::GetField(const QString& fieldname, bool& bfound) const {
    QString value;
    if (ComputedField(fieldname, value)) {
        bfound = true;
        return value;
    }
    return TGenericDataSet::GetField(fieldname, bfound);
}

QString TQV_Event::GetField(const QString& fieldname, const QString& def) const {
    QString value;
    if ((fieldname.startsWith(QLatin1String("COUNT_"), Qt::CaseInsensitive) ||
         fieldname.startsWith(QLatin1String("COSTSUM"))) &&
        ComputedField(fieldname, value))
        return value;
    return TGenericDataSet::GetField(fieldname, def);
}

namespace {
bool IsComputedEventName(const QString& fieldname) {
    return fieldname.startsWith(QLatin1String("COSTSUM_")) ||
           fieldname.startsWith(QLatin1String("COUNT_"));
}
} // namespace

bool TQV_Event::SetField(const QString& fieldname, const QString& value) {
    if (IsComputedEventName(fieldname)) return false;
    const bool changed = TGenericDataSet::SetField(fieldname, value);
    TakeLocationField(fieldname, value);
    return changed;
}

void TQV_Event::SetFieldInternal(const QString& fieldname, const QString& value) {
    if (IsComputedEventName(fieldname)) return;
    TGenericDataSet::SetFieldInternal(fieldname, value);
    TakeLocationField(fieldname, value);
}

void TQV_Event::TakeLocationField(const QString& fieldname, const QString& value) {
    // The rooms are keyed on the server with the event's location: an event opened again
    // from its file keeps the one it was saved with, not a new one.
    static const QString names[] = {QStringLiteral("location_ID"), QStringLiteral("FK_location_ID")};
    if (fieldname.compare(names[0], Qt::CaseInsensitive) != 0 && fieldname.compare(names[1], Qt::CaseInsensitive) != 0)
        return;
    // Text that is no GUID (an empty field) leaves the location as it is.
    const QString text = value.trimmed();
    if (!IsGUIDText(text)) return;
    try {
        FLocationID = TextToGUID(text);
    } catch (const EConvertError&) {
        return;
    }
    for (const QString& name : names)
        if (TGenericDataSet::GetField(name) != GUIDToFieldText(FLocationID))
            TGenericDataSet::SetFieldInternal(name, GUIDToFieldText(FLocationID));
}

// ---- New guests ----------------------------------------------------------------------------

TQV_Guest* TQV_Event::AddNewGuestInGroup2(TQV_GuestGroup* group, const TGenericDataSet* guestds) {
    std::unique_ptr<TQV_Guest> guest =
        guestds != nullptr
            ? std::make_unique<TQV_Guest>(this, TGuestDataset::CreateDataset(guestds))
            : TQV_Guest::CreateEmpty(this);
    if (guestds != nullptr) {
        guest->FImageId = FieldTextToGUID(guest->FGuestData->GetStoredField(QStringLiteral("IMAGE")));
        if (IQVRoleImages* images = RoleImages())
            guest->SetImageIndex(
                images->RoleImageIndexByGuidText(guest->FImageId.toString(QUuid::WithBraces)));
    }
    guest->UpdateGuestName();
    TQV_Guest* g = guest.get();
    FGuestList->AddGuestInGroup(std::move(guest), group);
    g->SetInvited(true);
    // The server has no copy of the new guest yet: it is created there (a PUT would find
    // nothing to change).
    if (IQVRESTClient* client = ServerEventClient()) {
        auto* obj = static_cast<IQV_RESTObject*>(g);
        if (obj->GetAuditData().Ts_create == 0)
            client->CreateRESTObject(obj);
        else
            client->UpdateRESTObject(obj);
    }
    return g;
}

TQV_Guest* TQV_Event::AddNewGuest() {
    return AddNewGuestInGroup2(nullptr, nullptr);
}

TQV_Guest* TQV_Event::AddNewGuestInGroup(TQV_GuestGroup* group) {
    return AddNewGuestInGroup2(group, nullptr);
}

void TQV_Event::MigrateIDs() {
    QHash<QString, QUuid> map;
    map.reserve(500);
    if (FGuestGroupList)
        for (qint32 i = 0; i < FGuestGroupList->Count(); ++i) {
            const TQV_GuestGroup* group = FGuestGroupList->GetGroup(i);
            // A group's legacy key is its group id.
            map.insert(QStringLiteral("GUESTGROUP_") + group->EGroupID(), group->EGUID());
        }
    for (qint32 i = 0; i < FGuestList->Count(); ++i) {
        const TQV_Guest* guest = FGuestList->GetGuest(i);
        map.insert(QStringLiteral("GUEST_") +
                       guest->FGuestData->GetStoredField(QStringLiteral("OLDID")),
                   guest->EGUID());
    }
    for (qint32 i = 0; i < FGuestList->Count(); ++i)
        FGuestList->GetGuest(i)->MigrateIDs(map);
}

namespace {

// The event's fields under their older names and their names now.
constexpr const char* const kRenamedEventFields[][2] = {
    {"EVENTNAME", "EVT_TITLE"},         {"EVENTTYPE", "EVT_TYPE"},
    {"EVENTDATE", "EVT_DATE"},          {"EVENTLOCATION", "EVT_PLACE"},
    {"EVENTHOST", "EVT_HOST"},          {"EVENTCONTACT", "EVT_CONTACT"},
    {"EVENTGUESTCOUNT", "EVT_GUESTCOUNT"}, {"EVENTCOMMENT", "EVT_COMMENT"}};

} // namespace

void TQV_Event::SettleOlderFieldNames(const std::function<bool(const QString&)>& holdscurrent) {
    for (const auto& names : kRenamedEventFields) {
        const QString legacy = QLatin1String(names[0]);
        if (!ContainsField(legacy)) continue;
        // The value under the current name is the one kept; the older name only mirrors it
        // (GetDBData), so its value may be one the current name has left behind.
        if (!holdscurrent(QLatin1String(names[1]))) SetFieldInternal(QLatin1String(names[1]), GetField(legacy));
        RemoveField(legacy);
    }
}

void TQV_Event::MigrateFieldNames() {
    // Where the file holds both names, SettleOlderFieldNames kept the current one when it was
    // read; here the file's value wins over the default a new event starts with.
    SettleOlderFieldNames([](const QString&) { return false; });
    // The event window stored the price of a drink under the name menus are priced by; the
    // Costs page shows it under the drink's own name.
    if (IQVDataServices* services = GetDataServices()) {
        const QStringList menus = MenuValues();
        for (const QString& drink : CommaTextToList(services->ReadConfigString(
                 QStringLiteral("Value Sets"), QStringLiteral("DRINK"), QString()))) {
            const QString legacy = SharedPriceField(drink);
            if (menus.contains(drink) || !ContainsField(legacy)) continue;
            if (!ContainsField(DrinkPriceField(drink))) SetFieldInternal(DrinkPriceField(drink), GetField(legacy));
            RemoveField(legacy);
        }
    }
    // The guest window stored the postcode as "ZIP"; addresses, imports and exports read "ZIPCODE".
    const QString zip = QStringLiteral("ZIP"), zipcode = QStringLiteral("ZIPCODE");
    for (qint32 i = 0; i < FGuestList->Count(); ++i) {
        TGenericDataSet* record = FGuestList->GetGuest(i)->FGuestData.get();
        if (!record->ContainsField(zip)) continue;
        if (!record->ContainsField(zipcode)) record->SetFieldInternal(zipcode, record->GetField(zip));
        record->RemoveField(zip);
    }
}

// ---- Server object -------------------------------------------------------------------------

void TQV_Event::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    for (const QString& name : TGenericDataSet::GetFieldList())
        dbdata->SetField(name, TGenericDataSet::GetField(name));
    dbdata->SetField(QStringLiteral("event_ID"), GUIDToFieldText(GetEGUID()));
    dbdata->SetField(QStringLiteral("location_ID"), GUIDToFieldText(FLocationID));
    dbdata->SetField(QStringLiteral("FK_location_ID"), GUIDToFieldText(FLocationID));
    for (const auto& names : kRenamedEventFields)
        if (ContainsField(QLatin1String(names[1])))
            dbdata->SetField(QLatin1String(names[0]), TGenericDataSet::GetField(QLatin1String(names[1])));
}

bool TQV_Event::IsDerivedRESTMember(const QString& member) const {
    return std::any_of(std::begin(kRenamedEventFields), std::end(kRenamedEventFields), [&member](const auto& names) {
        return member.compare(QLatin1String(names[0]), Qt::CaseInsensitive) == 0;
    });
}

void RecordFieldsApplied(const TGenericDataSet& record, const QList<TAppliedField>& fields) {
    IQVRESTClient* client = ServerEventClient();
    IQVDataServices* services = GetDataServices();
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    if (client == nullptr || event == nullptr || fields.isEmpty()) return;
    if (&record == event) return client->FieldsApplied(event->EEventID(), event, event->InWords(), fields);
    for (qint32 i = 0; i < event->GuestList()->Count(); ++i)
        if (TQV_Guest* guest = event->GuestList()->GetGuest(i); guest->GetEDataset() == &record)
            return client->FieldsApplied(event->EEventID(), guest, guest->GetRESTDisplayName(), fields);
    for (qint32 i = 0; i < event->GroupList()->Count(); ++i)
        if (TQV_GuestGroup* group = event->GroupList()->GetGroup(i); group->GetEDataset() == &record)
            return client->FieldsApplied(event->EEventID(), group, group->GetRESTDisplayName(), fields);
}

QString TQV_Event::InWords() const {
    QString title = GetField(QStringLiteral("EVT_TITLE")).trimmed();
    if (title.isEmpty()) title = GetField(QStringLiteral("EVENTNAME")).trimmed();
    return title.isEmpty() ? GetRESTURI() : title;
}

QStringList TQV_Event::RESTNamesOfField(const QString& field) const {
    QStringList names{field};
    for (const auto& renamed : kRenamedEventFields)
        if (field.compare(QLatin1String(renamed[1]), Qt::CaseInsensitive) == 0) names << QLatin1String(renamed[0]);
    return names;
}

void TQV_Event::SetDBDataJson(const QJsonObject& json) {
    IQVDataServices* services = GetDataServices();
    if (IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr)
        client->UpdateDatasetFromJSON(this, this, json);
    // A server that keeps the older names beside the current ones: the current ones count.
    SettleOlderFieldNames([&json](const QString& name) { return !JSONMemberIgnoringCase(json, name).isUndefined(); });
}

void TQV_Event::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TQV_Event::GetRESTURI() const {
    if (!ERESTURI().isEmpty()) return ERESTURI();
    return QStringLiteral("Events(") + GUIDToODataLiteral(GetEGUID()) + QLatin1Char(')');
}

void TQV_Event::SetRESTURI(const QString& uri) {
    SetERESTURI(uri);
    SetDsetField(QStringLiteral("__resturi"), uri);
}

QList<IQV_RESTObjectList*> TQV_Event::RESTLists() const {
    // The adapter only reads the event until a synchronisation changes its guests.
    if (!FGuestListREST) FGuestListREST = std::make_unique<TGuestListREST>(const_cast<TQV_Event*>(this));
    TRoleConfig* roles = RoleConfig();
    QList<IQV_RESTObjectList*> lists;
    for (IQV_RESTObjectList* list : std::initializer_list<IQV_RESTObjectList*>{
             roles ? roles->RoleImageList() : nullptr, roles ? roles->RoleList() : nullptr,
             FGuestGroupList.get(), FGuestListREST.get(), FGuestRelationList.get(), FRoomList.get(),
             FSeating.get(), FTicketing.get(), FReportList.get()})
        if (list) lists.append(list);
    return lists;
}

void TQV_Event::SyncToREST() {
    IQVDataServices* services = GetDataServices();
    IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr;
    if (client == nullptr) return;
    if (!client->IsOnline()) client->SetOnline(true);
    // The server that answers it has no such event gets it created; otherwise it is written
    // only where it differs.
    // What belongs to an object the upload leaves on the server (another user changed it)
    // stays there with it: the lists of those objects go before the lists of their parts.
    client->BeginUpload();
    const int status = client->UploadRESTObject(this);
    // An event the server did not have (never, or no more) gets every object; else what the
    // server no longer has of what this copy holds unchanged was deleted by another user.
    const bool all = FGoneFromServer || status == 201;
    for (IQV_RESTObjectList* list : RESTLists())
        client->SyncList(list, all ? IQVRESTClient::smUploadAll : IQVRESTClient::smLocalWins);
    client->EndUpload();
    if (FGoneFromServer && client->ObjectStatus(this) == 200) FGoneFromServer = false;
}

void TQV_Event::MarkWholeEventForUpload() {
    for (IQV_RESTObjectList* list : RESTLists())
        for (IQV_RESTObject* obj : list->GetEntryList()) obj->SetModified(true);
}

void TQV_Event::SyncFromREST() {
    IQVDataServices* services = GetDataServices();
    IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr;
    if (client == nullptr) return;
    client->SetOnline(true);
    FGoneFromServer = false;
    client->ReadRESTObject(this);
    // Seats keep the roles the server's rooms give them, known here or not yet.
    const TQV_Seat::TDeferredRoleCheckScope serverseats;
    for (IQV_RESTObjectList* list : RESTLists())
        client->SyncList(list, IQVRESTClient::smServerWins);
    // Roles and pictures the server does not have yet (an event stored before its roles were)
    // go there now: the event's roles are the server's from here on.
    if (TRoleConfig* roles = RoleConfig())
        for (IQV_RESTObjectList* list : std::initializer_list<IQV_RESTObjectList*>{roles->RoleImageList(), roles->RoleList()}) {
            const QList<IQV_RESTObject*> entries = list->GetEntryList();
            if (std::any_of(entries.cbegin(), entries.cend(), [](const IQV_RESTObject* o) { return o->GetAuditData().Ts_create == 0; }))
                client->SyncList(list, IQVRESTClient::smTwoWay);
        }
}

void TQV_Event::SyncWithREST() {
    IQVDataServices* services = GetDataServices();
    IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr;
    if (client == nullptr || !client->IsOnline()) return;
    // Another user deleted the event (it was on the server): what the server may still hold
    // of its lists (or not) is no other user's work to take over this user's.
    if (FAuditData.Ts_create != 0 && client->ObjectStatus(this) == 404) {
        FGoneFromServer = true;
        return;
    }
    const TQV_Seat::TDeferredRoleCheckScope serverseats;
    for (IQV_RESTObjectList* list : RESTLists())
        client->SyncList(list, IQVRESTClient::smTwoWay);
}

TRoleConfig* TQV_Event::RoleConfig() const {
    return CurrentRoleConfig();
}

} // namespace qv
