/*
 * Keeps a guest group: its data record, its members, its colours, its picture and the role that
 * belongs to it. The factory functions fill the record, attach a handler that copies later record
 * changes into cached members, run the defaulting and give the group a role, at once or later
 * through TakeGroupRole. Members are borrowed guests that refer back to the group, and a dirty
 * flag guards the state index computed from them. The rest turns the group into XML and into
 * server data and back; colours, GUID and picture live in members beside the record, so they are
 * written over it on the way out.
 */
#include "plan/guest_group.h"

#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "foundation/drawing_helpers.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/prompts.h"
#include "foundation/text_helpers.h"
#include "foundation/transliterate.h"
#include "plan/guest.h"
#include "server/audit_data.h"
#include "server/guid_text.h"
#include "server/json_compare.h"

#include <QIODevice>
#include <QJsonObject>
#include <QXmlStreamAttributes>

#include <algorithm>
#include <atomic>

namespace qv {

namespace {

// Groups made in this process; each new group takes the next hue.
std::atomic<qint64> g_groupColorCounter{0};

// Whether groups read from XML on this thread wait for TakeGroupRole.
thread_local bool tDeferredRoles = false;

QString DefaultDescription(const QString& key, const QString& def) {
    return LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), key, def);
}

// A short write counts as a failure too. What was written before the exception stays in the file.
void WriteGroupBytes(QIODevice& file, const QByteArray& bytes) {
    if (file.write(bytes) != bytes.size())
        throw EInOutError(QStringLiteral("Cannot write guest group: %1").arg(file.errorString()));
}

// Meant to run after AttachChangeHandler, so that changes to the name, picture or info can reach
// the cached members. Without services or a defaulter the record stays as it is.
void RunGroupDefaulting(TGenericDataSet* data) {
    if (IQVDataServices* services = GetDataServices())
        if (TQV_Defaulter* defaulter = services->Defaulter())
            defaulter->DefaultGroupData(data, QStringLiteral("NEW_GROUP"));
}

} // namespace

// Steps of 75 degrees keep neighbouring groups apart in hue: 1 gives 75, 2 gives 150, 5 gives 375
// - 360 = 15. The hues repeat after 24 groups, since 24 * 75 = 1800 is a multiple of 360. Reducing
// n first keeps the product small.
double GroupHue(qint64 n) {
    return double((n % 360) * 75 % 360);
}

qint64 GroupsMade() {
    return g_groupColorCounter.load();
}

// The next group counts on from here: after a count of 0 it is number 1, with hue 75.
void SetGroupsMade(qint64 count) {
    g_groupColorCounter.store(count);
}

// Padded to eight digits, so 0xABCDE becomes "000ABCDE". There is no leading "#"; WriteXML adds
// it.
QString GroupColorToHex(quint32 color) {
    return QStringLiteral("%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// Accepts surrounding blanks and one leading "#". Empty text, text that is not hexadecimal and
// more than eight digits throw; eight digits fit 32 bits, so the cast at the end loses nothing.
quint32 GroupColorFromHex(const QString& text) {
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('#'))) t.remove(0, 1);
    bool ok = false;
    const qulonglong value = t.size() <= 8 ? t.toULongLong(&ok, 16) : 0;
    if (!ok || t.isEmpty())
        throw EConvertError(QStringLiteral("'%1' is not a valid colour").arg(text));
    return quint32(value);
}

TQV_GuestGroup::TQV_GuestGroup(TQV_Event* event)
    : TQV_GuestBase(event), FGroupData(std::make_unique<TGuestGroupDataset>()) {}

// Counts on from the list's FNextIndex and skips ids already taken. The counter moves for each
// try, so a number once handed out is not tried again unless the counter is set back. Without a
// group list the count starts at 1 and nothing is checked for being taken.
QString TQV_GuestGroup::NewGroupID(TQV_Event* event, qint32* number) {
    QString mask = DefaultDescription(QStringLiteral("GROUPID_MASK"), QStringLiteral("group%d"));
    // A mask without a place for the number would give the same id on each try, and the loop below
    // would not end once that id is taken.
    if (!mask.contains(QLatin1String("%d"))) mask = QStringLiteral("group%d");
    TGuestGroupList* groups = event != nullptr ? event->GroupList() : nullptr;
    qint32 counter = 1;
    qint32* next = groups != nullptr ? &groups->FNextIndex : &counter;
    QString id;
    qint32 n = 0;
    do {
        n = (*next)++;
        id = QString(mask).replace(QLatin1String("%d"), QString::number(n));
    } while (groups != nullptr && groups->GroupIDTaken(id));
    if (number != nullptr) *number = n;
    return id;
}

// The GUID is held in FGUID, in the record's own key and in the guestgroup_ID field, and the three
// have to agree. Without an event FK_event_ID is not written.
void TQV_GuestGroup::InitRecordKeys(const QUuid& guid, TQV_Event* event) {
    FGUID = guid;
    FGroupData->SetEGUID(guid);
    FGroupData->SetField(QStringLiteral("guestgroup_ID"), GUIDToFieldText(guid));
    if (event != nullptr)
        FGroupData->SetField(QStringLiteral("FK_event_ID"), GUIDToFieldText(event->EEventID()));
}

// Each call uses up a hue, even when the caller replaces the colours afterwards. Only the members
// are set; a caller that wants the colours in the record writes them there itself.
void TQV_GuestGroup::InitColors(double entryvalue) {
    const qint64 n = ++g_groupColorCounter;
    const double hue = GroupHue(n);
    FGroupColor = HSVToColor(hue, 0.1, 0.95);
    FGroupEntryColor = HSVToColor(hue, 0.045, entryvalue);
}

// Without a role configuration the group stays without a role and nothing is logged.
void TQV_GuestGroup::CreateGroupRole() {
    TRoleConfig* config = CurrentRoleConfig();
    if (config == nullptr) return;
    FGroupRole = config->AddGroupRole(this);
    if (FGroupRole != nullptr) return;
    // Every role id is taken: the group goes without a role of its own. A load says so once
    // for all its groups; a group made otherwise (a group key typed in, a server's group) is
    // named in the log.
    IQVDataServices* services = GetDataServices();
    if (services == nullptr || !services->IsLoading())
        TQVLogger::Log(QStringLiteral("GROUP_WITHOUT_ROLE"), {EGroupID(), RuntimeRoleIDCount});
}

// Takes the name and info from a guest's record when one is given. The role is made at once,
// whatever tDeferredRoles says, and the colours go into the record as well as the members.
std::unique_ptr<TQV_GuestGroup> TQV_GuestGroup::Create(TQV_Event* event,
                                                       const TGenericDataSet* guestds) {
    std::unique_ptr<TQV_GuestGroup> group(new TQV_GuestGroup(event));
    const QString groupid = NewGroupID(event);
    group->InitRecordKeys(QUuid::createUuid(), event);
    TGenericDataSet* data = group->FGroupData.get();
    data->SetField(QStringLiteral("GROUPID"), groupid);
    if (guestds != nullptr) {
        data->SetField(QStringLiteral("GROUPNAME"), guestds->GetField(QStringLiteral("GROUPNAME")));
        data->SetField(QStringLiteral("GROUPINFO"), guestds->GetField(QStringLiteral("GROUPINFO")));
    }
    group->InitColors(0.9);
    data->SetField(QStringLiteral("Groupcolor"), GroupColorToHex(group->FGroupColor));
    data->SetField(QStringLiteral("Groupentrycolor"), GroupColorToHex(group->FGroupEntryColor));
    group->AttachChangeHandler();
    RunGroupDefaulting(data);
    group->CreateGroupRole();
    return group;
}

std::unique_ptr<TQV_GuestGroup> TQV_GuestGroup::CreateEmpty(TQV_Event* event) {
    std::unique_ptr<TQV_GuestGroup> group(new TQV_GuestGroup(event));
    const QString mask = DefaultDescription(QStringLiteral("NEW_GROUP_NAME"),
                                            QStringLiteral("<Group %d>"));
    qint32 n = 0;
    const QString groupid = NewGroupID(event, &n);
    group->InitRecordKeys(QUuid::createUuid(), event);
    TGenericDataSet* data = group->FGroupData.get();
    data->SetField(QStringLiteral("GROUPID"), groupid);
    QString name = mask;
    if (mask.contains(QLatin1String("%d"))) {
        // Numbered after the groups there are (whatever their ids), and never as one of them.
        TGuestGroupList* groups = event != nullptr ? event->GroupList() : nullptr;
        // With the id number 3 and five groups in the list, n becomes max(3, 6) = 6 and the name
        // "<Group 6>"; if a group has that name already, "<Group 7>" is tried next.
        if (groups != nullptr) n = std::max(n, groups->Count() + 1);
        const auto numbered = [&mask](qint32 number) { return QString(mask).replace(QLatin1String("%d"), QString::number(number)); };
        while (groups != nullptr && groups->FindGroupByName(numbered(n)) != nullptr) ++n;
        name = numbered(n);
    }
    data->SetField(QStringLiteral("GROUPNAME"), name);
    // The change handler is attached only below, so it did not see this write and FName has to be
    // set by hand.
    group->FName = data->GetField(QStringLiteral("GROUPNAME"));
    group->FASCIIName.clear();
    group->AttachChangeHandler();
    RunGroupDefaulting(data);
    group->InitColors(0.95);
    // Read beside the open event (a guest naming a group the file lacks), the group takes its
    // role only when its event is adopted: a refused read must leave the roles as they were.
    if (!tDeferredRoles) group->CreateGroupRole();
    return group;
}

// Reads only the attributes of the element. A missing, unreadable or null GUID is replaced by a
// fresh one, so the group has a key in any case.
std::unique_ptr<TQV_GuestGroup> TQV_GuestGroup::CreateFromXML(
    TQV_Event* event, const QXmlStreamAttributes& xmlattribs) {
    std::unique_ptr<TQV_GuestGroup> group(new TQV_GuestGroup(event));
    group->AttachChangeHandler();
    const QString guidtext = xmlattribs.value(QLatin1String("guid")).toString();
    group->FGUID = IsGUIDText(guidtext) ? FieldTextToGUID(guidtext) : QUuid::createUuid();
    if (group->FGUID.isNull()) group->FGUID = QUuid::createUuid();
    // Fresh colours come first, because SetGroupColors keeps the present colour for an attribute
    // that is empty or absent.
    group->InitColors(0.95);
    // The written colours come back; unreadable ones keep the fresh colours.
    try {
        group->SetGroupColors(xmlattribs.value(QLatin1String("groupcolor")).toString(),
                              xmlattribs.value(QLatin1String("groupentrycolor")).toString());
    } catch (const EQVError&) {
    }
    bool ok = false;
    int roleid = xmlattribs.value(QLatin1String("role-id")).toInt(&ok);
    if (!ok || !IsValidRoleID(roleid)) roleid = -1;
    // Kept for TakeGroupRole, which may run long after the attributes are gone; -1 means that no
    // usable role was written.
    group->FWrittenRoleId = roleid;
    group->InitRecordKeys(group->FGUID, event);
    if (!tDeferredRoles) group->TakeGroupRole();
    return group;
}

// Scopes can be nested: each restores the value it found, so leaving an inner one does not end the
// outer one's deferral. The flag belongs to the thread, so the scope has to end on the thread
// where it began.
TQV_GuestGroup::TDeferredRolesScope::TDeferredRolesScope() : FPrevious(tDeferredRoles) {
    tDeferredRoles = true;
}

TQV_GuestGroup::TDeferredRolesScope::~TDeferredRolesScope() {
    tDeferredRoles = FPrevious;
}

// Gives the group the role written in the file if it can have it, and otherwise a new one, unless
// bindonly is set. A group that has a role already is left alone, so calling this again does no
// harm.
void TQV_GuestGroup::TakeGroupRole(bool bindonly) {
    if (FGroupRole != nullptr) return;
    TRoleConfig* config = CurrentRoleConfig();
    if (config == nullptr) return;
    TQV_RoleList* roles = config->RoleList();
    // The role of this GUID held by another group (a copy of it in another event) is not
    // shared: freeing either group would take it from the other.
    if (const TQV_Role* keyed = roles->FindGroupRole(FGUID);
        keyed != nullptr && keyed->GuestGroup() != nullptr && keyed->GuestGroup() != this)
        return;
    // The written role is refused when it does not exist, has id 0 or belongs to another group.
    TQV_Role* role = FWrittenRoleId >= 0 ? roles->FindRoleByID(FWrittenRoleId) : nullptr;
    if (role == nullptr || role->RoleId() == 0 ||
        (role->GuestGroup() != nullptr && role->GuestGroup() != this)) {
        if (!bindonly) CreateGroupRole();
    } else {
        FGroupRole = role;
        roles->BindGroupRole(role, this);
    }
}

// The trimming only decides whether there is a name; the name itself is returned with its blanks.
QString TQV_GuestGroup::NameForMessages() const {
    if (!FName.trimmed().isEmpty()) return FName;
    return PromptText(QStringLiteral("GROUP_NAME_MISSING"));
}

// Uses the given GUID and takes the id as the name too. The record is keyed to the current event
// when there is one, while the group object keeps the event passed in.
std::unique_ptr<TQV_GuestGroup> TQV_GuestGroup::CreateGroupID(TQV_Event* event, const QUuid& guid,
                                                              const QString& groupid) {
    std::unique_ptr<TQV_GuestGroup> group(new TQV_GuestGroup(event));
    TQV_Event* current = nullptr;
    if (IQVDataServices* services = GetDataServices()) current = services->CurrentEvent();
    group->InitRecordKeys(guid, current != nullptr ? current : event);
    TGenericDataSet* data = group->FGroupData.get();
    data->SetField(QStringLiteral("GROUPID"), groupid);
    data->SetField(QStringLiteral("GROUPNAME"), groupid);
    group->FName = groupid;
    group->AttachChangeHandler();
    RunGroupDefaulting(data);
    group->InitColors(0.95);
    // Read beside the open event (a guest naming a group the file lacks), the group takes its
    // role only when its event is adopted: a refused read must leave the roles as they were.
    if (!tDeferredRoles) group->CreateGroupRole();
    return group;
}

// The members leave first, while the group and its role still exist. During a load the role is
// released by the role list instead of being removed through the configuration.
TQV_GuestGroup::~TQV_GuestGroup() {
    Clear();
    IQVDataServices* services = GetDataServices();
    const bool loading = services != nullptr && services->IsLoading();
    // Only the group's own role goes: a role keyed by the same GUID that another group holds
    // (the open event's copy of this group) stays.
    if (FGroupRole != nullptr && FGroupRole->GuestGroup() == this)
        if (TRoleConfig* config = CurrentRoleConfig()) {
            if (loading)
                config->RoleList()->ReleaseGroupRole(this);
            else
                config->RemoveGroupRole(this);
        }
}

// Changes the same three places that InitRecordKeys fills. FK_event_ID stays as it is.
void TQV_GuestGroup::SetEGUID(const QUuid& guid) {
    FGUID = guid;
    FGroupData->SetEGUID(guid);
    FGroupData->SetFieldInternal(QStringLiteral("guestgroup_ID"), GUIDToFieldText(guid));
}

// The index is -1 for a null GUID and when there is no role configuration.
void TQV_GuestGroup::SetImageIndexFromGUID(const QUuid& guid) {
    TRoleConfig* config = CurrentRoleConfig();
    FImageIndex = config != nullptr && !guid.isNull() ? config->GetRoleImageIndexByGUID(guid) : -1;
}

// Keeps FImageId, the image index, FName and the role's info in step with writes to the record.
// Fields written before this call do not reach them. The handler holds this, which is sound
// because the group owns the record.
void TQV_GuestGroup::AttachChangeHandler() {
    FGroupData->SetOnDataChange([this](const QString& field, const QString&, QString& newvalue) {
        if (field.compare(QLatin1String("IMAGE"), Qt::CaseInsensitive) == 0) {
            FImageId = FieldTextToGUID(newvalue);
            SetImageIndexFromGUID(FImageId);
        } else if (field.compare(QLatin1String("GROUPNAME"), Qt::CaseInsensitive) == 0) {
            FName = newvalue;
            FASCIIName.clear();
        } else if (field.compare(QLatin1String("GROUPINFO"), Qt::CaseInsensitive) == 0) {
            if (FGroupRole != nullptr) FGroupRole->SetRoleInfo(newvalue);
        }
    });
}

// FName is read back from the record instead of copied from value, so it shows what the record
// really holds.
void TQV_GuestGroup::SetGroupName(const QString& value) {
    FGroupData->SetFieldInternal(QStringLiteral("GROUPNAME"), value);
    FName = FGroupData->GetField(QStringLiteral("GROUPNAME"));
    FASCIIName.clear();
}

// Transliterated on first use and kept until the name changes. Code that sets FName must clear
// FASCIIName, or the old text is returned.
QString TQV_GuestGroup::GroupASCIIName() {
    if (FASCIIName.isEmpty()) FASCIIName = TransliterateToAscii(FName);
    return FASCIIName;
}

// An empty text keeps the present colour, and an unreadable one throws with both colours
// unchanged. The record is not touched; GetDBData writes the colours into its copy.
void TQV_GuestGroup::SetGroupColors(const QString& groupcolor, const QString& entrycolor) {
    // Both are checked before either is taken.
    const quint32 color = groupcolor.isEmpty() ? FGroupColor : GroupColorFromHex(groupcolor);
    const quint32 entry = entrycolor.isEmpty() ? FGroupEntryColor : GroupColorFromHex(entrycolor);
    FGroupColor = color;
    FGroupEntryColor = entry;
}

// Returns the new member's index, or -1 for null or a guest that is already a member. The guest is
// in the list before its group reference is set, so a nested call for the same guest finds it
// there and adds nothing twice.
qint32 TQV_GuestGroup::AddGuest(TQV_GuestBase* guest) {
    FGroupStateDirty = true;
    if (guest == nullptr || FGuests.contains(guest)) return -1;
    FGuests.append(guest);
    if (auto* g = dynamic_cast<TQV_Guest*>(guest)) g->SetGroup(this);
    return qint32(FGuests.size()) - 1;
}

// Only the list changes here; the guest's own reference to the group is left to the caller.
void TQV_GuestGroup::removeGuest(TQV_GuestBase* guest) {
    if (FGuests.removeOne(guest)) FGroupStateDirty = true;
}

// Working from the end, each pass takes out at least one entry of the member, whether or not
// SetGroupByGUID has done so already; without that the loop could run forever.
void TQV_GuestGroup::Clear() {
    while (!FGuests.isEmpty()) {
        TQV_GuestBase* member = FGuests.last();
        if (auto* g = dynamic_cast<TQV_Guest*>(member)) g->SetGroupByGUID(QUuid());
        // A member that did not leave through its group reference is taken out here.
        FGuests.removeOne(member);
    }
    FGroupStateDirty = true;
}

// Throws for a bad index, but gives nullptr for a member that is not a TQV_Guest, so callers have
// to check the result.
TQV_Guest* TQV_GuestGroup::GetGuest(qint32 i) const {
    if (i < 0 || i >= FGuests.size())
        throw ERangeError(QStringLiteral("Group member index out of range (%1)").arg(i));
    return dynamic_cast<TQV_Guest*>(FGuests[i]);
}

// Adds up one code each for seats, invitations and answers. The stored index is returned until
// FGroupStateDirty is set, so a change to a member's seat, invitation or state has to set that
// flag as well.
qint32 TQV_GuestGroup::GetStateIndex() {
    if (!FGroupStateDirty) return FStateIndex;
    qint32 n = 0, s = 0, v = 0, c = 0, x = 0;
    for (TQV_GuestBase* member : FGuests) {
        auto* g = dynamic_cast<TQV_Guest*>(member);
        if (g == nullptr) continue;
        ++n;
        if (g->GetSeat() != nullptr) ++s;
        if (g->Invited()) ++v;
        if (g->GetGuestState() == csConfirmed) ++c;
        if (g->GetGuestState() == csCancelled) ++x;
    }
    qint32 index = 0;
    if (n > 0) {
        // Seats add 0 for none, 1 for some and 2 for all; invitations add 0, 4 or 8. With 4 guests
        // all seated, 2 invited, 3 confirmed and 1 cancelled, the index is 2 + 4 + 32 + 128 = 166.
        index += s == 0 ? 0 : (s == n ? 2 : 1);
        index += v == 0 ? 0 : (v == n ? 8 : 4);
        // 16 and 32 stand for some and all confirmed, 64 and 128 for some and all cancelled. When
        // confirmed and cancelled guests together make up the whole group, both full codes are
        // used, 32 + 128; if others remain, it is 16 + 64.
        if (c > 0) {
            if (c == n)
                index += 32;
            else if (x > 0)
                index += c + x == n ? 32 + 128 : 16 + 64;
            else
                index += 16;
        } else {
            index += x == 0 ? 0 : (x == n ? 128 : 64);
        }
    }
    FStateIndex = index;
    FGroupStateDirty = false;
    return FStateIndex;
}

// Gives the state that all guests share, and csMixed when two differ or there is no guest. It is
// worked out on each call and does not use the dirty flag.
TGroupGuestState TQV_GuestGroup::GuestState() const {
    bool first = true;
    TGroupGuestState state = csMixed;
    for (TQV_GuestBase* member : FGuests) {
        auto* g = dynamic_cast<TQV_Guest*>(member);
        if (g == nullptr) continue;
        if (first) {
            state = g->GetGuestState();
            first = false;
        } else if (g->GetGuestState() != state) {
            return csMixed;
        }
    }
    return first ? csMixed : state;
}

// FImageId is set first, so that a listener called by SetOwnImage already finds the new picture.
void TQV_GuestGroup::SetImage(const QUuid& imageguid) {
    FImageId = imageguid;
    SetOwnImage(imageguid);
}

// IMAGE and FK_image_ID name the same picture and are written together, before OnGroupChange is
// told.
void TQV_GuestGroup::SetOwnImage(const QUuid& imageguid) {
    FGroupData->SetFieldAsGuid(QStringLiteral("IMAGE"), imageguid);
    FGroupData->SetFieldAsGuid(QStringLiteral("FK_image_ID"), imageguid);
    if (OnGroupChange) OnGroupChange(this);
}

// Takes the picture from the record; the image index is not looked up again here.
void TQV_GuestGroup::Consolidate() {
    FImageId = FGroupData->GetFieldAsGuid(QStringLiteral("IMAGE"));
}

// Adds placeholder guests by gender, with the group's name as surname. Without a current event or
// an event of its own, the group only has its name refreshed.
void TQV_GuestGroup::populateGroup(qint32 male, qint32 female, qint32 undet) {
    // Create writes GROUPNAME before the change handler is attached, so FName is brought in line
    // with the record before it serves as the surname.
    SetGroupName(FGroupData->GetField(QStringLiteral("GROUPNAME")));
    const QString mask = DefaultDescription(QStringLiteral("NEW_GROUPGUEST_FIRSTNAME_MASK"),
                                            QStringLiteral("GUEST %d"));
    // Numbering goes on after the present members: with 3 guests, male 2 and female 1 give "GUEST
    // 4", "GUEST 5" and "GUEST 6" under the default mask. A number is used up even when no guest
    // comes back.
    qint32 number = GuestCount();
    TQV_Event* event = nullptr;
    if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    if (event == nullptr) event = FEvent;
    if (event == nullptr) return;
    const struct {
        qint32 count;
        const char* gender;
    } kinds[] = {{male, "MALE"}, {female, "FEMALE"}, {undet, "NOTDEF"}};
    for (const auto& kind : kinds) {
        for (qint32 i = 0; i < kind.count; ++i) {
            TGenericDataSet guestds;
            guestds.SetField(QStringLiteral("SURNAME"), GroupName());
            ++number;
            guestds.SetField(QStringLiteral("FIRSTNAME"),
                             QString(mask).replace(QLatin1String("%d"), QString::number(number)));
            guestds.SetField(QStringLiteral("GENDER"), QString::fromLatin1(kind.gender));
            if (IQVDataServices* services = GetDataServices())
                if (TQV_Defaulter* defaulter = services->Defaulter())
                    defaulter->DefaultGuestData(&guestds, QStringLiteral("NEW_GUEST"));
            TQV_Guest* guest = event->AddNewGuestInGroup2(this, &guestds);
            if (guest != nullptr)
                TQVLogger::Log(QStringLiteral("IMPORT_GUEST_ADDED"),
                               {guest->FGuestData->GetField(QStringLiteral("NAME")), number});
        }
    }
}

// The guid, role-id and colour attributes are the ones CreateFromXML reads back; the record
// follows as the content of the element.
void TQV_GuestGroup::WriteXML(QIODevice& file) const {
    QByteArray line = "<guest-group ";
    auto attr = [&line](const char* name, const QString& value) {
        line += name;
        line += "=\"";
        line += XMLAttributeUTF8(value);
        line += "\" ";
    };
    attr("guid", FGUID.toString(QUuid::WithoutBraces));
    attr("groupid", EGroupID());
    attr("imageindex", QString::number(FImageIndex));
    // A group without a role writes -1, which CreateFromXML keeps as -1, so TakeGroupRole looks
    // for no written role.
    attr("role-id", QString::number(FGroupRole != nullptr ? FGroupRole->RoleId() : -1));
    attr("groupcolor", QLatin1Char('#') + GroupColorToHex(FGroupColor));
    attr("groupentrycolor", QLatin1Char('#') + GroupColorToHex(FGroupEntryColor));
    line += ">\n";
    WriteGroupBytes(file, line);
    FGroupData->writexml(file);
    WriteGroupBytes(file, "</guest-group>\n");
}

// ---- Server entity ---------------------------------------------------------------------------

void TQV_GuestGroup::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    // Assign comes first, because the fields set below have to win over the record's values.
    dbdata->Assign(FGroupData.get());
    TQV_Event* event = FEvent;
    if (IQVDataServices* services = GetDataServices())
        if (services->CurrentEvent() != nullptr) event = services->CurrentEvent();
    // The current event goes before the group's own; with neither, FK_event_ID stays as the record
    // has it.
    if (event != nullptr)
        dbdata->SetField(QStringLiteral("FK_event_ID"), GUIDToFieldText(event->EEventID()));
    dbdata->SetField(QStringLiteral("guestgroup_ID"), GUIDToFieldText(FGUID));
    dbdata->SetField(QStringLiteral("FK_image_ID"), GUIDToFieldText(FImageId));
    dbdata->SetField(QStringLiteral("IMAGE"), GUIDToFieldText(FImageId));
    dbdata->SetField(QStringLiteral("Auth_role"), QString::number(int(FGuestAuth)));
    // SetGroupColors and InitColors change only the members, so the record's colours can be behind
    // these.
    dbdata->SetField(QStringLiteral("Groupcolor"), GroupColorToHex(FGroupColor));
    dbdata->SetField(QStringLiteral("Groupentrycolor"), GroupColorToHex(FGroupEntryColor));
}

void TQV_GuestGroup::SetDBDataJson(const QJsonObject& json) {
    IQVDataServices* services = GetDataServices();
    if (IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr)
        client->UpdateDatasetFromJSON(this, FGroupData.get(), json);
    // The members as the server's metadata spells them, whatever their letter case. A copy
    // that says the group wears no picture takes it away here too: the group never keeps a
    // picture the server's copy took away (its next write would give it back).
    const QJsonValue imagevalue = JSONMemberIgnoringCase(json, QLatin1String("FK_image_ID"));
    // A JSON null becomes the null GUID, which is not empty text and so clears the picture below.
    // Empty text leaves the picture alone.
    const QString image = imagevalue.isNull() ? GUIDToFieldText(QUuid()) : imagevalue.toString();
    if (!image.isEmpty()) {
        FImageId = FieldTextToGUID(image);
        FGroupData->SetFieldInternal(QStringLiteral("IMAGE"), GUIDToFieldText(FImageId));
        const int auth = JSONMemberIgnoringCase(json, QLatin1String("Auth_role")).toInt(0);
        // A number outside the known categories falls back to sa_UserDefault instead of being cast
        // to a value that the enumeration lacks.
        FGuestAuth = auth >= 0 && auth <= int(sa_userD) ? TAuthCategory(auth) : sa_UserDefault;
        SetImageIndexFromGUID(FImageId);
    }
    SetRESTURI(GetRESTURIOfJSON(json));
    // Colours that the server leaves empty keep the group's own; SameRESTValue treats them
    // accordingly.
    SetGroupColors(JSONMemberIgnoringCase(json, QLatin1String("Groupcolor")).toString(),
                   JSONMemberIgnoringCase(json, QLatin1String("Groupentrycolor")).toString());
}

// A change to IMAGE has to count for FK_image_ID as well, since SetOwnImage writes the picture
// under both names.
QStringList TQV_GuestGroup::RESTNamesOfField(const QString& field) const {
    if (field.compare(QLatin1String("IMAGE"), Qt::CaseInsensitive) == 0) return {field, QStringLiteral("FK_image_ID")};
    return {field};
}

// Falls back from the name to the group id and then to the URI, so that even a group without name
// and id can be told in messages.
QString TQV_GuestGroup::GetRESTDisplayName() const {
    if (!FName.trimmed().isEmpty()) return FName;
    const QString groupid = EGroupID();
    return groupid.trimmed().isEmpty() ? GetRESTURI() : groupid;
}

// Lists the guests held here along with a query for the member rows on the server. Members that
// are not TQV_Guest are passed over.
TRESTCommandParts TQV_GuestGroup::RESTCommandParts() const {
    TRESTCommandParts parts;
    for (qint32 i = 0; i < GuestCount(); ++i)
        if (TQV_Guest* guest = GetGuest(i)) parts.held.append({guest, guest->GuestName()});
    parts.rows.append(ServerMemberRows(FGroupData->GetFieldAsGuid(QStringLiteral("FK_event_ID")), FGUID));
    return parts;
}

// The filter goes by the event and group GUIDs alone, so it does not depend on which members are
// loaded here.
TRESTCommandParts::TRows TQV_GuestGroup::ServerMemberRows(const QUuid& event, const QUuid& group) {
    return {QStringLiteral("Guests?$filter=FK_event_ID eq %1 and FK_guestgroup_ID eq %2").arg(GUIDToODataLiteral(event), GUIDToODataLiteral(group)),
            QStringLiteral("FK_guestgroup_ID"), {group},
            LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_PART_MEMBERS"), QStringLiteral("the members")),
            {},
            true};
}

// A colour that is empty on either side counts as unchanged, because SetGroupColors ignores empty
// texts. This answers nothing else: two equal colours that are not empty give false here too.
bool TQV_GuestGroup::SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const {
    const bool colour = member.compare(QLatin1String("Groupcolor"), Qt::CaseInsensitive) == 0 ||
                        member.compare(QLatin1String("Groupentrycolor"), Qt::CaseInsensitive) == 0;
    return colour && (a.toString().trimmed().isEmpty() || b.toString().trimmed().isEmpty());
}

void TQV_GuestGroup::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

// A stored URI wins. Otherwise the address is built from the record's event key and FGUID, so both
// must be set before it can name the right row.
QString TQV_GuestGroup::GetRESTURI() const {
    if (!FGroupData->ERESTURI().isEmpty()) return FGroupData->ERESTURI();
    const QUuid eventguid = FGroupData->GetFieldAsGuid(QStringLiteral("FK_event_ID"));
    return QStringLiteral("Guestgroups(FK_event_ID=%1,Guestgroup_ID=%2)")
        .arg(GUIDToODataLiteral(eventguid), GUIDToODataLiteral(FGUID));
}

// Held twice, as the record's own URI, which GetRESTURI reads, and as the "__resturi" field; both
// are to change together.
void TQV_GuestGroup::SetRESTURI(const QString& uri) {
    FGroupData->SetERESTURI(uri);
    FGroupData->SetDsetField(QStringLiteral("__resturi"), uri);
}

} // namespace qv
