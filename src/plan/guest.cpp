/*
 * Keeps one guest of an event: the record with its fields and the state derived from it, such as
 * name, gender, guest state, group, role and picture. A field written with SetField passes through
 * the change handler into GuestDataChange, which brings the derived state up to date;
 * SetFieldInternal writes without that, which keeps the two from calling each other in circles.
 * Seat, ticket and relations are not held here but asked from the event's lists, so much of the
 * code copes with a guest that has no event. GetFieldValue joins all these sources under field
 * names. A guest's links have to be cut before it is destroyed.
 */
#include "plan/guest.h"

#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "eventdata/room_seating.h"
#include "eventdata/ticketing.h"
#include "eventdata/user_data.h"
#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "foundation/gp_image_list.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/preference_colors.h"
#include "foundation/transliterate.h"
#include "plan/guest_group.h"
#include "plan/guest_link_text.h"
#include "plan/plan_services.h"
#include "plan/preference_distances.h"
#include "plan/room_group.h"
#include "plan/role_images.h"
#include "plan/seat.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/mail_config.h"
#include "server/odata_date.h"

#include <QDateTime>
#include <QIODevice>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace qv {

namespace {
bool SameText(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// False without data services, without the SYSTEM data set and for a key that is not set. The
// value is asked anew at each call, so a changed setting counts from the next call on.
bool SystemBool(const QString& key) {
    IQVDataServices* services = GetDataServices();
    if (services == nullptr) return false;
    const TGenericDataSet* system = services->GetDataSetByName(QStringLiteral("SYSTEM"));
    return system != nullptr && system->GetFieldAsBoolean(key, false);
}
} // namespace

// ---- TQV_GuestBase -------------------------------------------------------------------------

TQV_GuestBase::TQV_GuestBase(TQV_Event* event) : FEvent(event), FGUID(QUuid::createUuid()) {}

// The derived part is already destroyed when this runs, so the registry can use the pointer as an
// address only. An event that still has a guest list has to outlive the guest.
TQV_GuestBase::~TQV_GuestBase() {
    // Views that keep pointers between rebuilds ask the registry before they touch one.
    if (FEvent != nullptr && FEvent->GuestList() != nullptr)
        FEvent->GuestList()->RegisterFreed(this);
}

// Made at the first request and kept. Code that changes the name has to clear FASCIIName, as
// UpdateGuestName does, or the old spelling stays in use.
QString TQV_GuestBase::GuestASCIIName() {
    if (FASCIIName.isEmpty()) FASCIIName = TransliterateToAscii(GuestName().trimmed());
    return FASCIIName;
}

// Goes through SetEGUID instead of writing FGUID, so that the key fields of the record change
// along with it.
void TQV_GuestBase::NewGUID() {
    SetEGUID(QUuid::createUuid());
}

QString TQV_GuestBase::EKey() const {
    return GUIDToText36(GetEGUID());
}

// Works from the key in the record, not from a group pointer. The answer is null without an event
// or a record, and when the key field holds no GUID.
TQV_GuestGroup* TQV_GuestBase::ParentGroup() const {
    const TGenericDataSet* data = GetEDataset();
    if (FEvent == nullptr || data == nullptr) return nullptr;
    const QUuid guid = FieldTextToGUID(data->GetField(QStringLiteral("FK_guestgroup_ID")));
    return guid.isNull() ? nullptr : FEvent->GetGroup(guid);
}

// An equal value ends here, so that setting the same category again does not mark the guest for an
// upload.
void TQV_GuestBase::SetEGuestAuth(TAuthCategory value) {
    if (value == FGuestAuth) return;
    FGuestAuth = value;
    MarkModifiedForServer();
}

void TQV_GuestBase::MarkModifiedForServer() {
    FModified = true;
    // The cast is made at run time, as the server side belongs to the class the object really has;
    // it gives null for a class without one.
    MarkServerObjectModified(dynamic_cast<IQV_RESTObject*>(this));
}

// Without a current user there is nobody to restrict and the answer is true. Otherwise the user
// needs the category of the guest.
bool TQV_GuestBase::UserAuthorized() const {
    IQVDataServices* services = GetDataServices();
    const TQV_User* user = services != nullptr ? services->CurrentUser() : nullptr;
    if (user == nullptr) return true;
    return UserHasAuthCategory(*user, FGuestAuth);
}

// ---- TQV_Guest -----------------------------------------------------------------------------

TQV_Guest::TQV_Guest(TQV_Event* event, std::unique_ptr<TGuestDataset> guestds)
    : TQV_GuestBase(event), FGuestData(std::move(guestds)) {
    // A null record is replaced by an empty one, so that the methods can use FGuestData without
    // asking first.
    if (!FGuestData) FGuestData = std::make_unique<TGuestDataset>();
    // The base class chose the GUID before there was a record; this call writes the same GUID into
    // the record's key fields.
    SetEGUID(FGUID);
    IQVDataServices* services = GetDataServices();
    if (const TQV_User* user = services != nullptr ? services->CurrentUser() : nullptr)
        FGuestAuth = user->GetDefaultAuth();
    if (event != nullptr)
        FGuestData->SetField(QStringLiteral("FK_event_ID"), GUIDToFieldText(event->EEventID()));
    // Attached after the writes above, so that these do not run through GuestDataChange while the
    // guest is still being built. Fields that came in with guestds have derived nothing either: a
    // caller that passes a filled record has to set the derived members itself.
    AttachChangeHandler();
    FFilterState = fsSelected;
}

std::unique_ptr<TQV_Guest> TQV_Guest::CreateFromDB(TQV_Event* event, const QUuid& guid) {
    auto guest = std::make_unique<TQV_Guest>(event, std::make_unique<TGuestDataset>());
    // The server's key is the guest's identity: Person_ID, FK_person_ID and the URI agree.
    guest->SetEGUID(guid);
    // The constructor leaves a guest selected; one read from the server begins unselected until a
    // filter is applied.
    guest->FFilterState = fsUnselected;
    return guest;
}

std::unique_ptr<TQV_Guest> TQV_Guest::CreateEmpty(TQV_Event* event) {
    const QString section = QStringLiteral("DEFAULT_DESCRIPTIONS");
    const QString guesttext =
        LocalizeString(section, QStringLiteral("NEW_GUEST"), QStringLiteral("NewGuest"));
    const QString mask = LocalizeString(section, QStringLiteral("NEW_GUEST_SURNAME"), QString());
    const QString firstname =
        LocalizeString(section, QStringLiteral("NEW_GUEST_FIRSTNAME"), QString());
    // A guest text with commas gives the address fields by position ("First,Surname,..."); a plain
    // text is the new guest's name as a whole and becomes the surname alone, so that a text of
    // two words ("New Guest") is not also split into a first name ("New New Guest").
    auto record = std::make_unique<TGuestDataset>(guesttext.contains(u',') ? guesttext : QString());
    // A mask, when there is one, takes the place of the guest text as surname. The mask "Guest %d"
    // with a next index of 12 gives "Guest 12"; without an event or guest list the number is 1.
    QString surname = guesttext;
    if (!mask.isEmpty()) {
        surname = mask;
        if (mask.contains(QLatin1String("%d"))) {
            const qint32 next =
                event != nullptr && event->GuestList() ? event->GuestList()->NextIndex() : 1;
            surname.replace(QLatin1String("%d"), QString::number(next));
        }
    }
    record->SetField(QStringLiteral("SURNAME"), surname);
    if (!firstname.isEmpty()) {
        record->SetField(QStringLiteral("FIRSTNAME"), firstname);
        record->SetField(QStringLiteral("GENDER"), QStringLiteral("MALE"));
    }
    auto guest = std::make_unique<TQV_Guest>(event, std::move(record));
    // The fields written before the handler was attached derive nothing: the gender is taken
    // over directly.
    if (!firstname.isEmpty()) guest->FGender = sexMale;
    // The handler is attached by now, so a default written with SetField also reaches the derived
    // members.
    if (IQVDataServices* services = GetDataServices())
        if (TQV_Defaulter* defaulter = services->Defaulter())
            defaulter->DefaultGuestData(guest->FGuestData.get(), QStringLiteral("NEW_GUEST"));
    return guest;
}

namespace {
// A role attribute: the whole integer; a value outside the role ids counts as no role.
TRoleID GuestRoleAttribute(const QXmlStreamAttributes& attribs, const char* name) {
    const QString text = attribs.value(QLatin1String(name)).toString();
    const qint32 value = StrToIntZero(text);
    if (IsValidRoleID(value)) return TRoleID(value);
    TQVLogger::Log(QStringLiteral("Guest %1 \"%2\" is no role id; the guest gets no role")
                   .arg(QLatin1String(name), text));
    return 0;
}
} // namespace

std::unique_ptr<TQV_Guest> TQV_Guest::CreateFromXML(TQV_Event* event,
                                                    const QXmlStreamAttributes& xmlattribs) {
    // A guest is named in one of two ways: by a number in "key" or by a GUID in "guid". The number
    // wins when both are there and has to be turned into a GUID, as everything else finds guests
    // by GUID.
    QUuid guid;
    QString oldid;
    if (xmlattribs.hasAttribute(QLatin1String("key"))) {
        oldid = xmlattribs.value(QLatin1String("key")).toString();
        bool ok = false;
        const qlonglong key = oldid.trimmed().toLongLong(&ok);
        // A key that is no number ends the reading of the guest with an exception, since links to
        // him could not be resolved.
        if (!ok)
            throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(oldid));
        // The key goes into a 16-bit part of the GUID. A larger one would be cut, and 65537 would
        // meet the guest with key 1.
        if (key < 0 || key > 65535)
            throw ERangeError(QStringLiteral("Guest key out of range (%1)").arg(oldid));
        guid = event != nullptr ? event->EEventID() : QUuid();
        // Only this part of the event's GUID is replaced, so a key gives the same GUID each time
        // the event is read, while two keys of one event differ. Key 258 becomes 0102 in the
        // second group of the GUID text.
        guid.data2 = quint16(key);
    } else {
        guid = TextToGUIDOrNew(xmlattribs.value(QLatin1String("guid")).toString(), true);
    }
    auto guest = std::make_unique<TQV_Guest>(event, std::make_unique<TGuestDataset>());
    guest->FFilterState = fsUnselected;
    // Replaces the category the constructor took from the current user: a guest that is read
    // should not take over the default of whoever opens the event.
    guest->FGuestAuth = sa_UserDefault;
    guest->SetEGUID(guid);
    // The number as the file wrote it stays in the record beside the new GUID.
    if (!oldid.isEmpty()) guest->FGuestData->SetFieldInternal(QStringLiteral("OLDID"), oldid);
    // The roles go straight into the members. TakeRole would also write the record and check the
    // seat, which is not wanted while a guest is being read.
    guest->FRoleID = GuestRoleAttribute(xmlattribs, "role");
    guest->FAltRoleID = GuestRoleAttribute(xmlattribs, "alternate-role");
    return guest;
}

// The links go first, while the guest is still whole, then the group lets go of him, and the base
// class records the freed address last. Relations are not touched here; BeforeDestroy removes
// them.
TQV_Guest::~TQV_Guest() {
    DropEventLinks();
    if (FGroup != nullptr) FGroup->removeGuest(this);
    FGroup = nullptr;
}

// Runs twice for a guest that goes through Delete, from BeforeDestroy and again from the
// destructor, so both RemoveGuest calls have to accept a guest that has no link left.
void TQV_Guest::DropEventLinks() {
    if (FEvent == nullptr) return;
    // The interactive unseating would refuse a blocked seat or a printed ticket and leave a
    // link to a guest that no longer exists.
    if (FEvent->RoomSeating() != nullptr) FEvent->RoomSeating()->RemoveGuest(this);
    if (FEvent->Ticketing() != nullptr) FEvent->Ticketing()->RemoveGuest(this);
}

void TQV_Guest::BeforeDestroy() {
    LeaveGroup();
    if (FEvent == nullptr) return;
    // Asked before the links go, as GetSeat looks into the seating and would find nothing
    // afterwards. Only a guest who was seated makes listeners and event hear of the change here.
    const bool seated = GetSeat() != nullptr;
    DropEventLinks();
    if (seated) {
        FireGuestChange();
        MarkEventModified();
    }
    if (FEvent->GuestRelationList() != nullptr) FEvent->GuestRelationList()->RemoveGuest(EGUID());
}

// Takes the guest from the event and, when the server has him, from there too. The answer is false
// for null and for a refused command, and then nothing has changed. After true the guest is
// destroyed and the caller's pointer must not be used.
bool TQV_Guest::Delete(TQV_Guest* guest) {
    if (guest == nullptr) return false;
    // His seating, ticket and relations go from the server only as far as he goes.
    const TRESTCommand command(guest->FAuditData.Ts_create != 0 ? ServerEventClient() : nullptr, IQVRESTClient::TCommand::Of(guest));
    if (command.Refused()) return false;
    // Has to come before BeforeDestroy, which removes the local seating entry that tells what to
    // delete on the server.
    if (guest->FEvent != nullptr && guest->FEvent->RoomSeating() != nullptr)
        guest->FEvent->RoomSeating()->DeleteGuestSeatingOnServer(guest);
    guest->BeforeDestroy();
    // The server forgets the guest too, after its links went with BeforeDestroy.
    if (guest->FAuditData.Ts_create != 0)
        if (IQVRESTClient* client = ServerEventClient()) client->DeleteRESTObject(guest);
    // Holds the guest until the function returns. It is declared after the command, so he is
    // destroyed before the command object is. A guest that stands in no list is taken over from
    // the caller, who must not free him again.
    std::unique_ptr<TQV_Guest> owned;
    if (guest->FEvent != nullptr && guest->FEvent->GuestList() != nullptr)
        owned = guest->FEvent->GuestList()->RemoveGuest(guest);
    else
        owned.reset(guest);
    return true;
}

// Only the membership and the pointer go; the group key in the record stays as it is.
// SetGroupByGUID with a null GUID is the way that clears the key as well.
void TQV_Guest::LeaveGroup() {
    if (FGroup != nullptr) FGroup->removeGuest(this);
    FGroup = nullptr;
}

void TQV_Guest::SetEGUID(const QUuid& guid) {
    // The key is kept in several places: this member, the record's own GUID and two of its fields.
    // They have to change together, since the seating, the relations and the server find a guest
    // by it.
    FGUID = guid;
    if (!FGuestData) return;
    FGuestData->SetEGUID(guid);
    FGuestData->SetFieldAsGuid(QStringLiteral("person_ID"), guid);
    FGuestData->SetFieldAsGuid(QStringLiteral("FK_person_ID"), guid);
}

void TQV_Guest::AttachChangeHandler() {
    // The handler holds a bare pointer to the guest, which works because the guest owns the
    // record. newvalue is passed on by reference, so GuestDataChange can put another value in its
    // place.
    FGuestData->SetOnDataChange(
        [this](const QString& field, const QString& oldvalue, QString& newvalue) {
            GuestDataChange(field, oldvalue, newvalue);
        });
}

namespace {

// The record fields a guest follows with its own state.
enum class TGuestField : quint8 {
    Other, Invited, Confirmed, Cancelled, Gender, GroupGuid, GroupId, Image, EventRole, NamePart,
    GuestLinks, EscortLinks, EscortLink, Menu
};

// Which of them a field name is (letter case ignored). A record change runs through here for
// every field read from a file, so the name is compared only with those of its length: names
// equal without regard to case have the same length.
TGuestField GuestFieldOf(const QString& field) {
    struct TNamed {
        const char* Name;
        TGuestField Field;
    };
    // An ASCII first letter that differs (case aside) rules a name out without comparing.
    const char16_t lead = field.isEmpty() ? 0 : field.front().unicode();
    const auto match = [&field, lead](std::initializer_list<TNamed> names) {
        for (const TNamed& named : names) {
            // Setting bit 0x20 folds ASCII letters: "I" (0x49) and "i" (0x69) both give 0x69. A
            // first letter from 0x80 up goes on to the full comparison, as some of these fold to
            // an ASCII letter, for example the Kelvin sign to "k".
            if (lead < 0x80 && (lead | 0x20) != (char16_t(named.Name[0]) | 0x20)) continue;
            if (SameText(field, named.Name)) return named.Field;
        }
        return TGuestField::Other;
    };
    // A new name has to be entered under its own length; under another it would not be found, and
    // changes of that field would pass as Other.
    switch (field.size()) {
    case 5:
        return match({{"IMAGE", TGuestField::Image}, {"MENUE", TGuestField::Menu}});
    case 6:
        return match({{"GENDER", TGuestField::Gender}, {"TITLE2", TGuestField::NamePart}});
    case 7:
        return match({{"INVITED", TGuestField::Invited},
                      {"GROUPID", TGuestField::GroupId},
                      {"SURNAME", TGuestField::NamePart}});
    case 9:
        return match({{"CONFIRMED", TGuestField::Confirmed},
                      {"CANCELLED", TGuestField::Cancelled},
                      {"EVENTROLE", TGuestField::EventRole},
                      {"FIRSTNAME", TGuestField::NamePart}});
    case 10:
        return match({{"SECONDNAME", TGuestField::NamePart},
                      {"GUESTLINKS", TGuestField::GuestLinks},
                      {"ESCORTLINK", TGuestField::EscortLink}});
    case 11:
        return match({{"ESCORTLINKS", TGuestField::EscortLinks}});
    case 16:
        return match({{"FK_guestgroup_ID", TGuestField::GroupGuid}});
    default:
        return TGuestField::Other;
    }
}

// The gender a former salutation key stood for ("Mr": "MALE", "Ms": "FEMALE"); empty for
// any other text.
QString GenderOfSalutationKey(const QString& value) {
    // Compared with regard to case, so "mr" or "MR" is not converted.
    if (value == QLatin1String("Mr")) return QStringLiteral("MALE");
    if (value == QLatin1String("Ms")) return QStringLiteral("FEMALE");
    return QString();
}

} // namespace

void TQV_Guest::GuestDataChange(const QString& field, const QString& oldvalue, QString& newvalue) {
    // Comes before the field is looked at, so the shell hears of a change of any field, also of
    // one the guest does not follow.
    PlanShell().GuestRecordChanged(this);
    switch (GuestFieldOf(field)) {
    case TGuestField::Other:
    case TGuestField::GroupId:
        // The group follows "FK_guestgroup_ID".
        break;
    case TGuestField::Invited:
        // "1" counts as invited; "0", an empty text or one that is no number does not. SetInvited
        // stops when nothing changes.
        SetInvited(StrToIntZero(newvalue) > 0);
        break;
    case TGuestField::Confirmed:
        // Clearing the field takes the confirmation back only while it is the current state. When
        // SetGuestState cancels a guest it empties "CONFIRMED", which leads back here with 0; the
        // state is csCancelled by then, so neither branch runs and the cancellation stands.
        if (StrToIntZero(newvalue) > 0)
            SetGuestState(csConfirmed);
        else if (FGuestState == csConfirmed)
            SetGuestState(csUnconfirmed);
        break;
    case TGuestField::Cancelled:
        // The mirror of the case above: confirming a guest empties "CANCELLED" and comes back
        // here, where the state is already csConfirmed and stays.
        if (StrToIntZero(newvalue) > 0)
            SetGuestState(csCancelled);
        else if (FGuestState == csCancelled)
            SetGuestState(csUnconfirmed);
        break;
    case TGuestField::Gender:
        // Events and imports of earlier versions kept the salutation keys as the gender: they
        // are read as the genders they stood for.
        if (const QString code = GenderOfSalutationKey(newvalue); !code.isEmpty()) {
            // The value is replaced in both places: in newvalue for the caller of the handler, and
            // in the record by the write that does not call the handler again.
            newvalue = code;
            FGuestData->SetFieldInternal(QStringLiteral("GENDER"), code);
        }
        // The codes are compared exactly. An empty or unknown text leaves the gender as it was.
        if (newvalue == QLatin1String("MALE"))
            FGender = sexMale;
        else if (newvalue == QLatin1String("FEMALE"))
            FGender = sexFemale;
        else if (newvalue == QLatin1String("NONBINARY") || newvalue == QLatin1String("NEUTRAL"))
            FGender = sexNeutral;
        break;
    case TGuestField::GroupGuid:
        SetGroupByGUID(FieldTextToGUID(newvalue));
        break;
    case TGuestField::Image:
        // Without role images only the key is taken; UpdateImageIndex can find the index from it
        // later.
        FImageId = FieldTextToGUID(newvalue);
        if (IQVRoleImages* images = RoleImages())
            SetImageIndex(images->RoleImageIndexByGuidText(FImageId.toString(QUuid::WithBraces)));
        break;
    case TGuestField::EventRole:
        // TakeRole and not SetERole, which would write "EVENTROLE", the very field whose change is
        // being handled.
        TakeRole(ToRoleID(StrToIntZero(newvalue)));
        break;
    case TGuestField::NamePart:
        UpdateGuestName();
        break;
    case TGuestField::GuestLinks:
        UpdateGuestLinks(newvalue);
        break;
    case TGuestField::EscortLinks:
        UpdateEscortLinks(newvalue);
        break;
    case TGuestField::EscortLink:
        UpdateEscortLink(newvalue);
        break;
    case TGuestField::Menu:
        // The member holds the menu's display text, not its key. A key without a translation
        // stands for itself, and an unchanged key is not looked up again.
        if (newvalue.isEmpty())
            FMenuID.clear();
        else if (newvalue != oldvalue)
            FMenuID = LocalizeString(QStringLiteral("DATA_TEXT_SHORT"), newvalue, newvalue);
        break;
    }
}

void TQV_Guest::UpdateGuestName() {
    // Stored fields, none of them computed: each name part of every guest read from a file
    // comes through here.
    static const QString firstfield = QStringLiteral("FIRSTNAME"),
                         secondfield = QStringLiteral("SECONDNAME"),
                         lastfield = QStringLiteral("SURNAME"), titlefield = QStringLiteral("TITLE2"),
                         namefield = QStringLiteral("NAME");
    // With first name "Anna", second name "Maria", surname "Berg" and title "Dr.", the name
    // becomes "Anna Maria Berg", or "Dr. Anna Maria Berg" when the setting includes the title, and
    // the list form in FName2 becomes "Berg, Anna Maria".
    const QString first = FGuestData->GetStoredField(firstfield).trimmed();
    const QString second = FGuestData->GetStoredField(secondfield).trimmed();
    const QString last = FGuestData->GetStoredField(lastfield).trimmed();
    QString name = first;
    // The outer trim removes the blank that would stay when the title or the first name is
    // missing.
    if (SystemBool(QStringLiteral("SYS_INCLUDETITLE2INNAME")))
        name = (FGuestData->GetStoredField(titlefield).trimmed() + QLatin1Char(' ') + first)
                   .trimmed();
    auto chopRight = [](QString s) {
        while (s.endsWith(QLatin1Char(' ')))
            s.chop(1);
        return s;
    };
    if (!second.isEmpty()) name = chopRight(name) + QLatin1Char(' ') + second;
    if (!last.isEmpty()) name = chopRight(name) + QLatin1Char(' ') + last;
    FGuestData->SetField(namefield, name);
    FName = name;
    // The kept ASCII and search spellings belong to the old name. They are dropped here and made
    // again at the next request.
    FASCIIName.clear();
    FSearchNames.reset();
    FName2 = last;
    if (!first.isEmpty()) {
        // A guest known by the first name only is listed as "Anna", not ", Anna".
        if (!last.isEmpty()) FName2 += QStringLiteral(", ");
        FName2 += first;
        // A second name appears in the list form only behind a first name.
        if (!second.isEmpty()) FName2 += QLatin1Char(' ') + second;
    }
}

// Unlike the form of the base class, this one uses first name and surname alone, without title and
// second name. It is kept until UpdateGuestName clears it.
QString TQV_Guest::GuestASCIIName() {
    if (FASCIIName.isEmpty())
        FASCIIName = TransliterateToAscii(
            (GetGuestNameFirst().trimmed() + QLatin1Char(' ') + GetGuestNameLast().trimmed())
                .trimmed());
    return FASCIIName;
}

// All three spellings are made together at the first request, as a search would otherwise
// transliterate them for each guest again and again. The reference holds until UpdateGuestName
// drops the object, so it must not be kept across a change of name.
const TQV_Guest::TSearchNames& TQV_Guest::SearchNames() {
    if (!FSearchNames) {
        FSearchNames = std::make_unique<TSearchNames>();
        FSearchNames->Surname = TransliterateToAscii(GetGuestNameLast().trimmed()).trimmed();
        FSearchNames->Name2 = TransliterateToAscii(FName2).trimmed();
        FSearchNames->FirstName = TransliterateToAscii(GetGuestNameFirst().trimmed());
    }
    return *FSearchNames;
}

QString TQV_Guest::GetGuestNameFirst() const {
    return FGuestData->GetField(QStringLiteral("FIRSTNAME"));
}

QString TQV_Guest::GetGuestNameLast() const {
    return FGuestData->GetField(QStringLiteral("SURNAME"));
}

namespace {

// The fields of the custom guest label, read from the configuration once.
const TFieldValueBuilder& CustomNameBuilder() {
    // Built at the first call and kept for the run of the program: a later change of the setting
    // does not show until the next start. If there are no data services at that first call, first
    // name and surname stay the label for the whole run.
    static const TFieldValueBuilder builder([] {
        IQVDataServices* services = GetDataServices();
        const QString def = QStringLiteral("FIRSTNAME,SURNAME");
        return services != nullptr ? services->ReadConfigString(QStringLiteral("CustomGuestName"),
                                                                QStringLiteral("CustomName"), def)
                                   : def;
    }());
    return builder;
}

} // namespace

QString TQV_Guest::GetGuestDataCustom() const {
    return CustomNameBuilder().GetFormattedValue(*FGuestData);
}

bool TQV_Guest::CustomLabelFollowsRecord() {
    // The link fields are worked out from the relations and the gender from the name
    // tables, which change without the record.
    static const bool follows = [] {
        // One such field is enough: its value can change while the record stays the same, and a
        // label kept for the record would then be out of date.
        for (const QString& name : CustomNameBuilder().FieldNames())
            if (name == QLatin1String("ESCORT") || name == QLatin1String("ESCORTLINK") ||
                name == QLatin1String("GENDER_BY_FIRSTNAME") ||
                name == QLatin1String("ESCORTLINKS") || name == QLatin1String("GUESTLINKS"))
                return false;
        return true;
    }();
    return follows;
}

void TQV_Guest::FireGuestChange() {
    if (FOnGuestDataChange) FOnGuestDataChange(this);
}

void TQV_Guest::MarkGroupStateDirty() {
    if (FGroup != nullptr) FGroup->UpdateGroupState();
}

void TQV_Guest::MarkEventModified() {
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

void TQV_Guest::SetGuestState(TGuestState state) {
    // Set before the record is written. The SetField calls below come back through
    // GuestDataChange, which compares with the new state and then does nothing.
    FGuestState = ToGuestState(state);
    switch (FGuestState) {
    case csCancelled:
        // The flag that is set must be written without the handler: GuestDataChange would answer a
        // "1" with another SetGuestState of the same state, and the two would call each other
        // without end.
        FGuestData->SetFieldInternal(QStringLiteral("CANCELLED"), QStringLiteral("1"));
        FGuestData->SetField(QStringLiteral("CONFIRMED"), QString());
        break;
    case csConfirmed:
        FGuestData->SetFieldInternal(QStringLiteral("CONFIRMED"), QStringLiteral("1"));
        FGuestData->SetField(QStringLiteral("CANCELLED"), QString());
        break;
    default:
        // Both flags are emptied quietly, as the state is already known and there is nothing for
        // the handler to derive.
        FGuestData->SetFieldInternal(QStringLiteral("CONFIRMED"), QString());
        FGuestData->SetFieldInternal(QStringLiteral("CANCELLED"), QString());
        break;
    }
    FireGuestChange();
    MarkGroupStateDirty();
    MarkModifiedForServer();
}

void TQV_Guest::UpdateGuestState() {
    // The other direction of SetGuestState: the state is read from the flags in the record. A
    // guest with both flags counts as cancelled. The state changes without notice to listeners;
    // SetInvited gives one if the invitation differs.
    if (FGuestData->GetFieldAsBoolean(QStringLiteral("CANCELLED"), false))
        FGuestState = csCancelled;
    else if (FGuestData->GetFieldAsBoolean(QStringLiteral("CONFIRMED"), false))
        FGuestState = csConfirmed;
    else
        FGuestState = csUnconfirmed;
    SetInvited(FGuestData->GetFieldAsBoolean(QStringLiteral("INVITED"), false));
}

void TQV_Guest::SetInvited(bool value) {
    // Besides saving needless notices, this ends the loop from the record through GuestDataChange
    // back to here.
    if (value == FInvited) return;
    FInvited = value;
    FGuestData->SetFieldInternal(QStringLiteral("Invited"),
                                 value ? QStringLiteral("1") : QStringLiteral("0"));
    FireGuestChange();
    MarkGroupStateDirty();
    MarkModifiedForServer();
}

// The number combines invitation, seat, guest state and ticket. Not invited gives 1, or 5 when
// seated; invited gives 2 or, when seated, 6, plus the number of the state; a printed ticket adds
// 8. An invited, seated guest in state 1 with a printed ticket has 6 + 1 + 8 = 15. The states have
// to stay within 0 to 2, since 2 + 3 would be the 5 of a seated guest who is not invited.
qint32 TQV_Guest::GetStateIndex() const {
    const bool seated = GetSeat() != nullptr;
    qint32 index;
    if (!FInvited)
        index = seated ? 5 : 1;
    else
        index = (seated ? 6 : 2) + qint32(FGuestState);
    if (GetTicketPrintCount() > 0) index += 8;
    return index;
}

// The guest keeps no pointer to his seat. The seating of the event is the one place that knows it,
// so the answer cannot contradict the seat's side.
TQV_Seat* TQV_Guest::GetSeat() const {
    if (FEvent == nullptr || FEvent->RoomSeating() == nullptr) return nullptr;
    return FEvent->RoomSeating()->GetSeat(this);
}

qint32 TQV_Guest::GetTicketPrintCount() const {
    if (FEvent == nullptr || FEvent->Ticketing() == nullptr) return 0;
    return FEvent->Ticketing()->GetTicketPrintCount(this);
}

// True as long as no ticket was printed for the guest, which includes a guest without event or
// ticketing, whose count is 0.
bool TQV_Guest::CheckTicket() const {
    return GetTicketPrintCount() < 1;
}

void TQV_Guest::Unseat() {
    // The seating may refuse, for a blocked seat or a printed ticket, so the guest can still be
    // seated after this. The notices below go out in either case.
    if (FEvent != nullptr && FEvent->RoomSeating() != nullptr)
        FEvent->RoomSeating()->UnseatGuest(this);
    FireGuestChange();
    MarkGroupStateDirty();
    MarkEventModified();
}

// Null when the guest has no escort relation. The result may be a guest whose own escort is this
// one, so code that follows escorts needs an end condition.
TQV_Guest* TQV_Guest::Escort() const {
    const TGuestRelation* relation = GetGuestEscortOwnerRelation(this);
    return relation != nullptr ? relation->GetELinkedGuest() : nullptr;
}

// With null only the pointer and the awaited key are cleared, and the record keeps its group
// fields. With a group both fields are written, the GUID that links the two and the group's own
// ID.
void TQV_Guest::SetGroup(TQV_GuestGroup* grp) {
    FGroup = grp;
    FGroupAwaited = QUuid();
    if (grp == nullptr) return;
    FGuestData->SetFieldAsGuid(QStringLiteral("FK_guestgroup_ID"), grp->EGUID());
    FGuestData->SetFieldInternal(QStringLiteral("GROUPID"), grp->EGroupID());
}

void TQV_Guest::SetGroupByGUID(const QUuid& groupguid) {
    // Whatever the guest is given now replaces a group he was waiting for. SetDBDataJson relies on
    // this and sets the awaited key again after its call.
    FGroupAwaited = QUuid();
    if (FEvent != nullptr && FEvent->GroupList() != nullptr)
        FGroup = FEvent->GroupList()->AddGuestToGroup(groupguid, this);
    // The record follows the group that was really found, not the GUID that was asked for. Without
    // event or group list the former group stays and its keys are written back.
    if (FGroup != nullptr) {
        FGuestData->SetFieldAsGuid(QStringLiteral("FK_guestgroup_ID"), FGroup->EGUID());
        FGuestData->SetFieldInternal(QStringLiteral("GROUPID"), FGroup->EGroupID());
    } else {
        // A guest without group keeps no group key: a reload would put him back into it (or
        // re-create a deleted group).
        FGuestData->SetFieldInternal(QStringLiteral("FK_guestgroup_ID"), QString());
        FGuestData->SetFieldInternal(QStringLiteral("GROUPID"), QString());
    }
    // Checked once the group stands: a seat that does not take the guest as he is now has to be
    // given up.
    UnseatIfRoleMismatch();
    AfterGroupChange();
}

void TQV_Guest::AfterGroupChange() {
    IQVDataServices* services = GetDataServices();
    // While an event is read or synchronised this is not a change by the user. Marking it would
    // send each guest back to the server and leave a freshly opened event modified.
    if (services != nullptr && (services->IsLoading() || services->IsSyncing())) return;
    // The quick-entry window is made on first use: whether it exists or not, the move is a
    // change of the guest and of the event.
    PlanShell().UpdateQuickEntryGuest(this);
    MarkModifiedForServer();
    if (services != nullptr) services->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
    MarkEventModified();
}

void TQV_Guest::SetGroupByGroupID(const QString& groupid) {
    // An empty ID does nothing here and leaves the guest in his group; it does not mean "no
    // group".
    if (FEvent == nullptr || FEvent->GroupList() == nullptr || groupid.isEmpty()) return;
    FGroupAwaited = QUuid();
    TGuestGroupList* groups = FEvent->GroupList();
    TQV_GuestGroup* group = groups->GetGroupByGroupID(groupid);
    // An unknown ID makes a new group with a GUID of its own, so guests that bring the same ID
    // later find this group instead of making another.
    if (group == nullptr) group = groups->GetOrCreateGroupByGuid(QUuid::createUuid(), groupid);
    FGuestData->SetFieldInternal(QStringLiteral("GROUPID"), groupid);
    FGroup = groups->AddGuestToGroup(group->EGUID(), this);
    FGuestData->SetFieldAsGuid(QStringLiteral("FK_guestgroup_ID"), group->EGUID());
    UnseatIfRoleMismatch();
    IQVDataServices* services = GetDataServices();
    if (services != nullptr && services->IsLoading()) return;
    PlanShell().UpdateQuickEntryGuest(this);
    MarkEventModified();
}

// Sets the role, writes the server's field "FK_role_ID" and gives up a seat the role does not fit.
// "EVENTROLE" is left alone, which lets the change handler of that field call this.
void TQV_Guest::TakeRole(TRoleID roleid) {
    FRoleID = ToRoleID(roleid);
    FGuestData->SetFieldAsInteger(QStringLiteral("FK_role_ID"), FRoleID);
    UnseatIfRoleMismatch();
}

void TQV_Guest::SetERole(TRoleID roleid) {
    TakeRole(roleid);
    // "EVENTROLE" is what the event file gives back: a role taken away must not return on the
    // next load. Without event: its change handler is what sets the role from the record.
    FGuestData->SetFieldInternal(QStringLiteral("EVENTROLE"),
                                 FRoleID == 0 ? QString() : QString::number(FRoleID));
}

void TQV_Guest::SetRoleWithImageDefaulting(TRoleID roleid) {
    // Written with the handler on purpose: the change of "EVENTROLE" calls TakeRole, which sets
    // the role itself.
    FGuestData->SetField(QStringLiteral("EVENTROLE"), QString::number(roleid));
    // A picture chosen for the guest himself, as SetOwnImage marks it, is not replaced by that of
    // the role.
    if (FGuestData->GetFieldAsBoolean(QStringLiteral("OWN_IMAGE"), false)) return;
    const TRoleConfig* config = CurrentRoleConfig();
    // For role 0, an unknown role or one without a picture the guest keeps the picture he has.
    const TQV_Role* role =
        roleid > 0 && config != nullptr ? config->RoleList()->FindRoleByID(roleid) : nullptr;
    if (role != nullptr && !role->FImageId.isNull())
        FGuestData->SetField(QStringLiteral("IMAGE"), GUIDToText36(role->FImageId));
}

// -1 stands for no picture: no role, no role configuration, or a role that is no longer in the
// list.
qint32 TQV_Guest::GetRoleImageIndex() const {
    if (FRoleID <= 0) return -1;
    const TRoleConfig* config = CurrentRoleConfig();
    const TQV_Role* role = config != nullptr ? config->RoleList()->FindRoleByID(FRoleID) : nullptr;
    return role != nullptr ? role->GetImageIndex() : -1;
}

void TQV_Guest::SetImage(const QUuid& imageguid) {
    FImageId = imageguid;
    FGuestData->SetFieldAsGuid(QStringLiteral("IMAGE"), imageguid);
    FireGuestChange();
}

// The mark makes SetRoleWithImageDefaulting keep this picture when the role changes later.
void TQV_Guest::SetOwnImage(const QUuid& imageguid) {
    SetImage(imageguid);
    FGuestData->SetFieldAsBoolean(QStringLiteral("OWN_IMAGE"), true);
}

void TQV_Guest::Consolidate() {
    // Takes only the key from the record. The index into the picture list is a separate step, made
    // by UpdateImageIndex from this key.
    FImageId = FieldTextToGUID(FGuestData->GetStoredField(QStringLiteral("IMAGE")));
}

void TQV_Guest::UpdateImageIndex() {
    // A guest without a picture of its own reads back as it was made: no picture (-1), as a
    // new or imported guest has, not the first picture of the list.
    IQVRoleImages* images = RoleImages();
    if (FImageId.isNull())
        SetImageIndex(-1);
    else if (images != nullptr)
        SetImageIndex(images->RoleImageIndexByGuidText(FImageId.toString(QUuid::WithBraces)));
}

void TQV_Guest::SetSeat(TQV_Seat* seat) {
    IQVDataServices* services = GetDataServices();
    if (FGuestState == csCancelled) {
        // Taking the seat from a cancelled guest needs no question and sends no notices.
        if (seat == nullptr) return;
        // Nobody can be asked while an event is read or synchronised, so a cancelled guest is then
        // left without the seat.
        if (services != nullptr && (services->IsSyncing() || services->IsLoading())) return;
        if (!PlanShell().AskYesNo(QStringLiteral("SEAT_CANCELLED_GUEST"), {GuestName()})) return;
        // The form has to give the guest up before his state changes, since its fields would still
        // show the old one. If it refuses, the guest stays cancelled and gets no seat.
        // ShowGuestInForm brings him back with the new state.
        if (!PlanShell().ReleaseGuestFromForm(this)) return;
        SetGuestState(csUnconfirmed);
        PlanShell().ShowGuestInForm(this);
    }
    // The seat makes the link. With null there is no link to make, and only the notices below go
    // out.
    if (seat != nullptr) {
        seat->SetGuest(this);
        if (SystemBool(QStringLiteral("SYS_AUTOINVITE"))) SetInvited(true);
    }
    FireGuestChange();
    MarkGroupStateDirty();
    PlanShell().UpdateGuestTree();
    PlanShell().UpdateSeatTree();
    if (services != nullptr) services->NotifyListeners(TQVListenerList::GuestList, WM_GUESTLISTCHANGE);
    MarkEventModified();
}

void TQV_Guest::SetSeatInternal(TQV_Seat* seat) {
    // Asks the same question as SetSeat, but here it also comes for a null seat. After a yes the
    // guest is unconfirmed, so SetSeat below does not ask a second time.
    if (FGuestState == csCancelled) {
        if (!PlanShell().AskYesNo(QStringLiteral("SEAT_CANCELLED_GUEST"), {GuestName()})) return;
        if (!PlanShell().ReleaseGuestFromForm(this)) return;
        SetGuestState(csUnconfirmed);
        PlanShell().ShowGuestInForm(this);
    }
    // A guest who already has the seat skips the work of SetSeat; the automatic invitation and the
    // notice still follow.
    if (seat != GetSeat()) SetSeat(seat);
    if (SystemBool(QStringLiteral("SYS_AUTOINVITE"))) SetInvited(true);
    FireGuestChange();
}

void TQV_Guest::InvalidateViews() const {
    const TQV_Seat* seat = GetSeat();
    // A guest without a seat is drawn in no room, so there is nothing to draw again.
    if (seat == nullptr) return;
    if (auto* room = dynamic_cast<TQV_Group*>(seat->GetParentGroup())) room->InvalidateViews();
}

void TQV_Guest::ApplyFilter(const std::function<bool(const TGenericDataSet&)>& filterobj) {
    // An empty function is no filter and selects the guest.
    FFilterState = !filterobj || filterobj(*FGuestData) ? fsSelected : fsUnselected;
}

void TQV_Guest::UnseatIfRoleMismatch() {
    const TQV_Seat* seat = GetSeat();
    // Goes through Unseat with its notices, as the change comes from an edit the views have to
    // show.
    if (seat != nullptr && !seat->CheckSeatRole(this)) Unseat();
}

// ---- Links ---------------------------------------------------------------------------------

namespace {
// One link item: the key and the preference ("L" n, any other letter -n; no code: 5).
struct TLinkItem {
    QString Key;
    int Pref = 5;
};

TLinkItem ParseLinkItem(const QString& item) {
    TLinkItem result;
    const qsizetype colon = item.indexOf(QLatin1Char(':'));
    // "K:L3" gives key K and 3, "K:H3" gives -3, and "K" alone or "K:L" gives 5. After a letter
    // other than L a missing digit gives -5. One digit is read; what follows it is ignored.
    result.Key = colon < 0 ? item : item.left(colon);
    if (colon < 0) return result;
    const QString code = item.mid(colon + 1);
    if (code.isEmpty()) return result;
    const bool positive = code.at(0) == QLatin1Char('L');
    const QChar digit = code.size() > 1 ? code.at(1) : QChar();
    const int value = digit.isDigit() ? digit.digitValue() : 5;
    result.Pref = positive ? value : -value;
    // A value outside the range of preferences ends in an exception, which SetRelationsFromLinks
    // relies on before it changes anything.
    if (!IsValidPreference(result.Pref))
        throw ERangeError(QStringLiteral("Preference out of range (%1)").arg(result.Pref));
    return result;
}
} // namespace

void TQV_Guest::SetRelationsFromLinks(const QString& newvalue, const QString& typeprefix,
                                      int first) {
    if (FEvent == nullptr) return;
    TGuestRelationList* relations = FEvent->GuestRelationList();
    // The relations the text names, read whole before anything changes.
    struct TWanted {
        TQV_Guest* Other;
        QString Type;
        int Pref;
    };
    // A faulty item throws while this list is being filled, and the relations are then still as
    // they were.
    std::vector<TWanted> wanted;
    QSet<QUuid> named;
    // Splitting an empty text would give one empty item, not an empty list. An empty text names
    // nobody, so all relations of the kind are removed below.
    const QStringList items =
        newvalue.isEmpty() ? QStringList() : newvalue.split(QLatin1Char('|'));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const TLinkItem item = ParseLinkItem(items[i]);
        if (TQV_Guest* other = FEvent->GetGuest(TextToGUID(item.Key))) {
            // The number comes from the place in the text, counting also items whose guest is
            // unknown. With prefix "LINK" and first 0, "A:L5|X:L5|B:H2" without a guest X gives
            // LINK0 with 5 for A and LINK2 with -2 for B.
            wanted.push_back({other, typeprefix + QString::number(first + i), item.Pref});
            named.insert(other->EGUID());
        }
    }
    // Only what changed goes to the server: a relation of the kind that the text no longer
    // names is removed, the others stay or change in place. Removing and adding them all
    // would let another user's program read the guest without them in between. A relation of
    // the kind keeps its type: the number in it told its place in the text when it was made,
    // and the text lists the relations in an order of its own.
    for (const TGuestRelation* relation : relations->GetRelationsForGuest(EGUID()))
        if (relation->reltype.startsWith(typeprefix, Qt::CaseSensitive) &&
            !named.contains(relation->guestID2))
            relations->RemoveRelation(EGUID(), relation->guestID2, true);
    for (const TWanted& link : wanted) {
        const TGuestRelation* present = relations->GetRelation(EGUID(), link.Other->EGUID());
        // A pair joined as "LINK4" stays "LINK4" although the guest now stands first in the text.
        // A pair of another kind, such as "ESCORT0", takes the new type.
        const bool samekind = present && present->reltype.startsWith(typeprefix, Qt::CaseSensitive);
        relations->SetRelation(this, link.Other, samekind ? present->reltype : link.Type,
                               TPreference(link.Pref), false);
    }
}

void TQV_Guest::UpdateGuestLinks(const QString& newvalue) {
    // The text of "GUESTLINKS" becomes relations of the types LINK0, LINK1 and so on.
    SetRelationsFromLinks(newvalue, QStringLiteral("LINK"), 0);
    PlanShell().UpdateRelationMatrix();
}

void TQV_Guest::UpdateEscortLinks(const QString& newvalue) {
    // Counts from 1, so the types begin with ESCORTS1. The S keeps the prefix from matching
    // "ESCORT0", the type of the guest's single escort, which UpdateEscortLink looks after.
    SetRelationsFromLinks(newvalue, QStringLiteral("ESCORTS"), 1);
    PlanShell().UpdateRelationMatrix();
}

void TQV_Guest::UpdateEscortLink(const QString& newvalue) {
    if (FEvent == nullptr) return;
    PlanShell().UpdateRelationMatrix();
    TGuestRelationList* relations = FEvent->GuestRelationList();
    const QString escort0 = QStringLiteral("ESCORT0");
    // No escort any more: the relation goes, and there is no second step.
    if (newvalue.isEmpty()) {
        relations->RemoveRelations(EGUID(), escort0);
        return;
    }
    // A guest has one escort, so only the first item of the text counts.
    const TLinkItem item = ParseLinkItem(newvalue.split(QLatin1Char('|')).first());
    TQV_Guest* other = FEvent->GetGuest(FieldTextToGUID(item.Key));
    // A key that names no guest of the event has the effect of an empty field.
    if (other == nullptr) {
        relations->RemoveRelations(EGUID(), escort0);
        return;
    }
    // This is the escort relation seen from the other guest. If it already leads to this guest,
    // the pair is joined and SetRelation changes it in place; otherwise a former escort of this
    // guest is removed first.
    const TGuestRelation* owner = GetGuestEscortOwnerRelation(other);
    if (owner == nullptr || owner->guestID2 != EGUID())
        relations->RemoveRelations(EGUID(), escort0);
    relations->SetRelation(this, other, escort0, TPreference(item.Pref), true);
}

namespace {

// Whether every item of link text names its guest by GUID ("<GUID>:<code>|..."), as the links
// of a current file do: such text has no legacy key to migrate.
bool LinksNameGuidsOnly(QStringView links) {
    // Works on views of the text, since this is asked for each link field of each guest read and
    // should not copy the items.
    for (const QStringView item : links.tokenize(u'|')) {
        const qsizetype colon = item.indexOf(u':');
        if (!IsGUIDText((colon < 0 ? item : item.left(colon)).trimmed())) return false;
    }
    return true;
}

} // namespace

void TQV_Guest::MigrateIDs(const QHash<QString, QUuid>& map) {
    // Every guest of a file passes through here: the names are made once.
    static const QString linkfields[] = {QStringLiteral("ESCORTLINK"), QStringLiteral("ESCORTLINKS"),
                                         QStringLiteral("GUESTLINKS")};
    for (const QString& field : linkfields) {
        const QString stored = FGuestData->GetStoredField(field);
        const QString value = stored.trimmed();
        if (value.isEmpty()) continue;
        // A field that stays as it is, under its own name, is left alone (the links of a
        // current file, which name GUIDs only).
        if (value.size() == stored.size() && LinksNameGuidsOnly(value) &&
            FGuestData->StoredFieldName(field) == field)
            continue;
        // With the field "12:L3|15" the items become the GUID mapped from "GUEST_12" with ":L3"
        // and the GUID mapped from "GUEST_15" with ":L5", the code for an item that has none. A
        // key the map lacks gives the null GUID, which QHash::value returns for it.
        QStringList items = value.split(QLatin1Char('|'));
        bool changed = false;
        for (QString& item : items) {
            const qsizetype colon = item.indexOf(QLatin1Char(':'));
            const QString key = colon < 0 ? item : item.left(colon);
            // Links written with GUIDs are no legacy keys and stay as they are.
            if (IsGUIDText(key.trimmed())) continue;
            const QString code = colon < 0 ? QStringLiteral("L5") : item.mid(colon + 1);
            item = GUIDToText36(map.value(QStringLiteral("GUEST_") + key)) + QLatin1Char(':') +
                   code;
            changed = true;
        }
        // A field can still need writing when no item changed: for blanks around the stored text
        // or a name stored in another form.
        if (!changed && value == stored && FGuestData->StoredFieldName(field) == field) continue;
        FGuestData->SetFieldInternal(field, items.join(QLatin1Char('|')));
    }
    static const QString escortfield = QStringLiteral("ESCORT");
    // This field holds a single key without a code, so it is replaced as a whole. None of these
    // writes calls the handler, so no relations are made here; ApplyLinkFields does that.
    const QString escort = FGuestData->GetStoredField(escortfield);
    if (!escort.isEmpty() && !IsGUIDText(escort.trimmed()))
        FGuestData->SetFieldInternal(
            QStringLiteral("ESCORT"),
            GUIDToFieldText(map.value(QStringLiteral("GUEST_") + escort)));
}

// Each link is looked up among the guests of the event, so all of them have to be read, and old
// keys migrated, before this is called. "ESCORTLINK" comes last: for a guest named in more than
// one field the escort type is then the last one written.
void TQV_Guest::ApplyLinkFields() {
    const QString links = FGuestData->GetStoredField(QStringLiteral("GUESTLINKS")).trimmed();
    if (!links.isEmpty()) UpdateGuestLinks(links);
    const QString escorts = FGuestData->GetStoredField(QStringLiteral("ESCORTLINKS")).trimmed();
    if (!escorts.isEmpty()) UpdateEscortLinks(escorts);
    const QString escort = FGuestData->GetStoredField(QStringLiteral("ESCORTLINK")).trimmed();
    if (!escort.isEmpty()) UpdateEscortLink(escort);
}

void TQV_Guest::WriteXML(QIODevice& file) const {
    // The attributes are a GUID and two numbers, so nothing in them needs escaping. The fields
    // follow between the tags, written by the record.
    const QByteArray start = "<guest guid=\"" + GUIDToText36(FGUID).toUtf8() + "\" role=\"" +
                             QByteArray::number(FRoleID) + "\" imageindex=\"" +
                             QByteArray::number(FImageIndex) + "\" >\n";
    // A short write, such as on a full disk, has to stop the saving; going on would leave a file
    // that looks complete but lacks part of a guest.
    if (file.write(start) != start.size())
        throw EInOutError(QStringLiteral("Cannot write guest: %1").arg(file.errorString()));
    FGuestData->writexml(file);
    const QByteArray end = "</guest>\n";
    if (file.write(end) != end.size())
        throw EInOutError(QStringLiteral("Cannot write guest: %1").arg(file.errorString()));
}

// ---- Field values --------------------------------------------------------------------------

namespace {
// A time in milliseconds since 1970 as ISO 8601 UTC text with milliseconds; empty for 0.
QString GuestTimeText(qint64 millis) {
    return millis > 0 ? QDateTime::fromMSecsSinceEpoch(millis, Qt::UTC).toString(Qt::ISODateWithMs)
                      : QString();
}
} // namespace

qint32 SeatNumberSortKey(const QString& seatid) {
    bool ok = false;
    qint64 n = seatid.trimmed().toLongLong(&ok);
    // A seat without a number sorts as seat 1.
    if (!ok) n = 1;
    // Odd seats rise from the middle and even seats fall towards it. The seats 4, 2, 1, 3 get 250,
    // 500, 501, 503, so the highest even number comes first and the highest odd one last. Odd
    // numbers beyond 32 bits are clamped.
    if (n % 2 != 0) return qint32(std::clamp<qint64>(n + 500, INT32_MIN, INT32_MAX));
    if (n == 0) return 500;
    // High even numbers lie so close together that some share a key: 52 and 54 both give 19.
    return qint32(std::lround(1000.0 / double(n)));
}

bool TQV_Guest::IsRecordField(const QString& fieldname) {
    // By prefix, so that the list errs on the safe side: every name GetFieldValue or the
    // record works out begins with one of these.
    static const char* const worked[] = {"GUEST", "SEAT",   "TABLE",        "EVENT",
                                         "ESCORT", "GROUP_", "NAME2",        "TICKET",
                                         "FULL_ADDRESS", "GENDER"};
    if (fieldname.isEmpty()) return false;
    // "EVENT" covers EVENTID and EVENTROLE, "SEAT" also SEATING_TIMESTAMP. A new name in
    // WorkedField needs a prefix here that matches it, or its value would be taken for one that
    // follows the record alone. Some plain fields, such as GUESTLINKS, are turned down too.
    for (const char* prefix : worked)
        if (fieldname.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) return false;
    return true;
}

quint64 TQV_Guest::RecordStamp() const {
    return FGuestData->FieldStamp();
}

namespace {
// The names GetFieldValue works out from more than the record, each once; every other name is
// the record's field.
enum class TWorkedField {
    Record,
    GuestId,
    SeatId,
    EventId,
    TableId,
    TableSortId,
    SeatNumber,
    SeatNumberSpecial,
    SeatAuth,
    Escort, // "ESCORT_" and the escort's field
    Group,  // "GROUP_" and the group's field
    EventRole,
    Name2,
    SeatingTimestamp,
    TicketMailTimestamp,
    TicketScanTimestamp,
    TicketId,
    TableTicketLayout,
    TableMailTemplate,
    TicketPrintCount,
    TicketMailCount,
    TicketScanCount,
    TicketNumber,
};

// Which of them a name is, without regard to case. Sorting and drawing ask this for every
// guest, and nearly every name they ask for is a plain record field: the first letter sends
// those straight to the record, the rest are told apart among the few names with their letter.
TWorkedField WorkedField(const QString& fieldname) {
    // A new worked name has to be entered under its first letter; in another case it would be read
    // as a record field.
    if (fieldname.isEmpty()) return TWorkedField::Record;
    auto is = [&fieldname](const char* name) { return SameText(fieldname, name); };
    auto starts = [&fieldname](const char* prefix) {
        return fieldname.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
    };
    // Folded as the comparisons fold, so that no spelling that compares equal is missed.
    switch (QChar::toCaseFolded(fieldname.front().unicode())) {
    case u'g':
        if (is("GUESTID")) return TWorkedField::GuestId;
        // The underscore matters: "GROUPID" does not match and stays a field of the record, as
        // "ESCORTLINK" does below.
        if (starts("GROUP_")) return TWorkedField::Group;
        break;
    case u's':
        if (is("SEATID")) return TWorkedField::SeatId;
        if (is("SEATNUMBER")) return TWorkedField::SeatNumber;
        if (is("SEATNUMBER_SPECIAL")) return TWorkedField::SeatNumberSpecial;
        if (is("SEATAUTH")) return TWorkedField::SeatAuth;
        if (is("SEATING_TIMESTAMP")) return TWorkedField::SeatingTimestamp;
        break;
    case u'e':
        if (is("EVENTID")) return TWorkedField::EventId;
        if (starts("ESCORT_")) return TWorkedField::Escort;
        if (is("EVENTROLE")) return TWorkedField::EventRole;
        break;
    case u't':
        if (is("TABLEID")) return TWorkedField::TableId;
        if (is("TABLESORTID")) return TWorkedField::TableSortId;
        if (is("TABLE_TICKETLAYOUT")) return TWorkedField::TableTicketLayout;
        if (is("TABLE_MAILTEMPLATE")) return TWorkedField::TableMailTemplate;
        if (is("TICKET_MAILTIMESTAMP")) return TWorkedField::TicketMailTimestamp;
        if (is("TICKET_SCANTIMESTAMP")) return TWorkedField::TicketScanTimestamp;
        if (is("TICKET_ID")) return TWorkedField::TicketId;
        if (is("TICKET_PRINTCOUNT")) return TWorkedField::TicketPrintCount;
        if (is("TICKET_MAILCOUNT")) return TWorkedField::TicketMailCount;
        if (is("TICKET_SCANCOUNT")) return TWorkedField::TicketScanCount;
        if (is("TICKET_NUMBER")) return TWorkedField::TicketNumber;
        break;
    case u'n':
        if (is("NAME2")) return TWorkedField::Name2;
        break;
    default:
        break;
    }
    return TWorkedField::Record;
}
} // namespace

QString TQV_Guest::WorkedFromRecordField(const QString& fieldname) {
    // The role is the one worked name that needs just one field of the record and the role list. A
    // caller can read that field and have WorkedFieldValue turn it into the shown text without a
    // guest object.
    return WorkedField(fieldname) == TWorkedField::EventRole ? QStringLiteral("EVENTROLE")
                                                             : QString();
}

QString TQV_Guest::WorkedFieldValue(const QString& fieldname, const QString& recordvalue) {
    if (WorkedField(fieldname) != TWorkedField::EventRole) return {};
    // The role's name, by the id the record keeps.
    const int roleid = StrToIntZero(recordvalue);
    // Numbers outside the role ids give an empty text before the list is searched, so the cast of
    // the id cannot cut them down to another role's number.
    if (roleid <= 0 || roleid > RoleIDMax) return {};
    const TRoleConfig* config = CurrentRoleConfig();
    const TQV_Role* role = config != nullptr ? config->RoleList()->FindRoleByID(roleid) : nullptr;
    return role != nullptr ? role->GetDisplayName() : QString();
}

QString TQV_Guest::GetFieldValue(const QString& fieldname) const {
    if (fieldname.isEmpty()) return {};
    const TWorkedField worked = WorkedField(fieldname);
    // Plain fields leave here, before any seat, ticket or relation is looked up.
    if (worked == TWorkedField::Record) return FGuestData->GetField(fieldname);
    // The table of the guest's seat; for the ticket fields the first table above the seat.
    auto seatTable = [this](bool climb) -> const TQV_Object* {
        const TQV_Seat* seat = GetSeat();
        const TQV_Object* table = seat != nullptr ? seat->EParent() : nullptr;
        // Without climbing, only a seat that hangs directly on a table has one. With climbing, a
        // seat in a group inside a table finds that table too; the result is null when no object
        // above is a table.
        if (!climb) return table != nullptr && table->IsTable() ? table : nullptr;
        while (table != nullptr && !table->IsTable()) table = table->EParent();
        return table;
    };
    switch (worked) {
    case TWorkedField::Record:
        break;
    case TWorkedField::GuestId:
        return EKey();
    case TWorkedField::SeatId: {
        const TQV_Seat* seat = GetSeat();
        // An unseated guest gives the text of the null GUID here, not an empty text.
        return GUIDToText36(seat != nullptr ? seat->EGUID() : QUuid());
    }
    case TWorkedField::EventId: {
        IQVDataServices* services = GetDataServices();
        // The event now open comes before the guest's own, which is used when none is open.
        const TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
        if (event == nullptr) event = FEvent;
        return GUIDToText36(event != nullptr ? event->EEventID() : QUuid());
    }
    case TWorkedField::TableId: {
        const TQV_Object* table = seatTable(false);
        return table != nullptr ? table->GetTableIdent() : QString();
    }
    case TWorkedField::TableSortId: {
        const TQV_Object* table = seatTable(false);
        return table != nullptr ? table->GetTableSortKey() : QString();
    }
    case TWorkedField::SeatNumber: {
        const TQV_Seat* seat = GetSeat();
        return seat != nullptr ? seat->SeatID() : QString();
    }
    // Gives the sort key and not the number itself, so that a sort by this field puts the seats in
    // the order of SeatNumberSortKey.
    case TWorkedField::SeatNumberSpecial: {
        const TQV_Seat* seat = GetSeat();
        return seat != nullptr ? QString::number(SeatNumberSortKey(seat->SeatID())) : QString();
    }
    case TWorkedField::SeatAuth: {
        const TQV_Seat* seat = GetSeat();
        if (seat == nullptr) return {};
        // Indexed by the seat's category without a check, so the names have to follow the order of
        // that enumeration and grow with it.
        static const char* const names[] = {"SEATAUTH_ALL", "SEATAUTH_A", "SEATAUTH_B",
                                            "SEATAUTH_C", "SEATAUTH_D"};
        return QLatin1String(names[int(seat->ESeatAuth())]);
    }
    case TWorkedField::Escort: {
        // Cuts off "ESCORT_": "ESCORT_SURNAME" asks the escort for "SURNAME". While an import runs
        // the relations are not consulted, and the record's own field of the full name answers, as
        // it does for a guest without escort.
        const QString name = fieldname.mid(7);
        IQVDataServices* services = GetDataServices();
        const bool importing = services != nullptr && services->IsImporting();
        const TQV_Guest* escort = importing ? nullptr : Escort();
        // A guest that is its own escort's escort must not recurse for ever.
        if (escort != nullptr && escort != this) return escort->GetFieldValue(name);
        return FGuestData->GetField(fieldname);
    }
    case TWorkedField::Group:
        // "GROUP_" has six letters, so "GROUP_NAME" asks the group for "NAME". A guest without a
        // group gives an empty text.
        return FGroup != nullptr ? FGroup->GetField(fieldname.mid(6)) : QString();
    case TWorkedField::EventRole:
        // The record keeps the role's number, and what is shown is its name. GetRawFieldValue
        // returns the number.
        return WorkedFieldValue(fieldname, FGuestData->GetField(QStringLiteral("EVENTROLE")));
    case TWorkedField::Name2:
        return FName2;
    case TWorkedField::SeatingTimestamp: {
        const qint64 modified =
            FEvent != nullptr && FEvent->RoomSeating() != nullptr
                ? FEvent->RoomSeating()->GuestSeatModified(this)
                : 0;
        // A guest whose seat has no time of change has 0 here, which becomes an empty text.
        return GuestTimeText(modified);
    }
    case TWorkedField::TicketMailTimestamp:
    case TWorkedField::TicketScanTimestamp: {
        const TTicketing* ticketing = EventTicketing();
        const TGuestTicketLink* link = ticketing != nullptr ? ticketing->GetTicket(this) : nullptr;
        if (link == nullptr) return {};
        return GuestTimeText(worked == TWorkedField::TicketMailTimestamp ? link->FMailTimestamp
                                                                         : link->FScanTimestamp);
    }
    case TWorkedField::TicketId: {
        const TTicketing* ticketing = EventTicketing();
        return ticketing != nullptr ? ticketing->GetTicketId(this) : QString();
    }
    case TWorkedField::TableTicketLayout:
    case TWorkedField::TableMailTemplate: {
        // Climbs, so that a seat in a group inside a table still finds the layout or mail template
        // set for the table.
        const TQV_Object* table = seatTable(true);
        if (table == nullptr) return {};
        return GetObjectMetaData(table, worked == TWorkedField::TableTicketLayout
                                            ? QStringLiteral("TICKETLAYOUT")
                                            : QStringLiteral("TICKETMAILTEMPLATE"));
    }
    case TWorkedField::TicketPrintCount:
        return QString::number(GetTicketPrintCount());
    case TWorkedField::TicketMailCount:
    case TWorkedField::TicketScanCount:
    case TWorkedField::TicketNumber: {
        const TGuestTicketLink* link = FEvent != nullptr && FEvent->Ticketing()
                                           ? FEvent->Ticketing()->GetTicket(this)
                                           : nullptr;
        // Counts and numbers read "0" without a ticket, while the ticket times above are empty
        // then.
        if (link == nullptr) return QStringLiteral("0");
        if (worked == TWorkedField::TicketMailCount) return QString::number(link->FTicketMailCount);
        if (worked == TWorkedField::TicketScanCount) return QString::number(link->FTicketScanCount);
        return QString::number(link->FTicketNumber);
    }
    }
    return FGuestData->GetField(fieldname);
}

QString TQV_Guest::GetRawFieldValue(const QString& fieldname) const {
    if (fieldname.isEmpty()) return {};
    // Differs from GetFieldValue in that most worked names are not worked out: "EVENTROLE" gives
    // the stored number and not the role's name. Table, seat number, escort and group fields have
    // no plain value in the record and are looked up here too.
    if (SameText(fieldname, "TABLEID") || SameText(fieldname, "SEATNUMBER"))
        return GetFieldValue(fieldname);
    if (fieldname.startsWith(QLatin1String("ESCORT_"), Qt::CaseInsensitive)) {
        const TQV_Guest* escort = Escort();
        // Without an escort this is empty; the record's own field is not used in his place, as
        // GetFieldValue does.
        return escort != nullptr && escort != this ? escort->GetFieldValue(fieldname.mid(7))
                                                   : QString();
    }
    if (fieldname.startsWith(QLatin1String("GROUP_"), Qt::CaseInsensitive))
        return GetFieldValue(fieldname);
    return FGuestData->GetField(fieldname);
}

QString TQV_Guest::GetEMailAddress() const {
    const QString testreceiver = GetMailConfig().FMailTestReceiver.trimmed();
    // When a test receiver is configured all mail goes there, also for guests who have no address
    // of their own.
    if (!testreceiver.isEmpty()) return testreceiver;
    return GetFieldValue(QStringLiteral("EMAIL")).trimmed();
}

bool TQV_Guest::NewSeatSinceMail() const {
    const TTicketing* ticketing = EventTicketing();
    const qint64 mailed = ticketing != nullptr ? ticketing->GetTicketMailTS(this) : 0;
    // A guest who was sent no ticket has none that could be out of date.
    if (mailed == 0) return false;
    // A time other than 0 comes only from the ticketing of an event, so FEvent is set here. The
    // event needs a room seating at this point.
    return mailed < FEvent->RoomSeating()->GuestSeatModified(this);
}

// ---- Server entity -------------------------------------------------------------------------

void TQV_Guest::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    // The copy of the record comes first and the members are written over it, since they hold the
    // current state and the record may spell it differently or lag behind.
    dbdata->Assign(FGuestData.get());
    dbdata->SetField(QStringLiteral("FK_image_ID"), GUIDToFieldText(FImageId));
    dbdata->SetField(QStringLiteral("FK_person_ID"), GUIDToFieldText(EGUID()));
    dbdata->SetField(QStringLiteral("FK_event_ID"),
                     GUIDToFieldText(FEvent != nullptr ? FEvent->EEventID() : QUuid()));
    // Three cases: the guest's group; the key of a group he is waiting for, so that an upload does
    // not take him out of it on the server; or no field at all.
    if (FGroup != nullptr)
        dbdata->SetField(QStringLiteral("FK_guestgroup_ID"), GUIDToFieldText(FGroup->EGUID()));
    else if (!FGroupAwaited.isNull())
        dbdata->SetField(QStringLiteral("FK_guestgroup_ID"), GUIDToFieldText(FGroupAwaited));
    else
        dbdata->RemoveField(QStringLiteral("FK_guestgroup_ID"));
    dbdata->SetField(QStringLiteral("Confirmed"), FGuestState == csConfirmed ? "1" : "0");
    dbdata->SetField(QStringLiteral("Cancelled"), FGuestState == csCancelled ? "1" : "0");
    dbdata->SetField(QStringLiteral("Invited"), FInvited ? "1" : "0");
    dbdata->SetFieldAsInteger(QStringLiteral("Auth_role"), qint32(FGuestAuth));
}

// Takes over what the server sent. The members are first put in the form the record needs, then
// the record is filled, and the derived state is set last, since filling the record can change it
// through the handler.
void TQV_Guest::SetDBDataJson(const QJsonObject& fromserver) {
    // The link texts a server keeps with the guest may be older or newer than its relations,
    // or empty: the guest's relations come from the server's relations list alone. Taken into
    // the record, a text would rebuild them (and the next upload delete what it lacks).
    QJsonObject json = fromserver;
    // erase returns the member after the erased one, so the loop steps on by itself only when it
    // keeps a member.
    for (auto it = json.begin(); it != json.end();)
        it = TGuestDataset::IsLinkField(it.key()) ? json.erase(it) : std::next(it);
    // The server's member of the guest's picture is the record's "IMAGE": taken under its own
    // name, the picture would be lost here and with this program's next write of the guest.
    for (const QString& member : json.keys())
        if (member.compare(QLatin1String("FK_image_ID"), Qt::CaseInsensitive) == 0)
            json.insert(QStringLiteral("IMAGE"), json.take(member));
    // A group the server's guest names that is not here (deleted as he joined it, or read after
    // him) is none for now: he is shown without a group, never in one made up for him. He keeps
    // its key, for the server and for the group if it comes.
    QUuid awaited;
    if (FEvent != nullptr && FEvent->GroupList() != nullptr)
        for (auto it = json.begin(); it != json.end(); ++it)
            if (it.key().compare(QLatin1String("FK_guestgroup_ID"), Qt::CaseInsensitive) == 0) {
                const QUuid group = GetJSONGUID(json, it.key());
                // The member is made null in the copy, so that neither the record nor the
                // SetGroupByGUID below sees the unknown key and makes a group for it. awaited
                // keeps the key meanwhile.
                if (!group.isNull() && FEvent->GroupList()->GetGroupByGuid(group) == nullptr) {
                    *it = QJsonValue();
                    awaited = group;
                }
                break;
            }
    IQVDataServices* services = GetDataServices();
    // The client converts each member by its type. Without a client only texts are taken; numbers,
    // truth values and nulls are passed over.
    if (IQVRESTClient* client = services != nullptr ? services->RESTClient() : nullptr)
        client->UpdateDatasetFromJSON(this, FGuestData.get(), json);
    else
        for (auto it = json.begin(); it != json.end(); ++it)
            if (it.value().isString()) FGuestData->SetField(it.key(), it.value().toString());
    SetRESTURI(json.value(QLatin1String("__resturi")).toString());
    FImageId = FieldTextToGUID(FGuestData->GetField(QStringLiteral("IMAGE")));
    // The members are named as the server's metadata spells its properties ("INVITED" or
    // "Invited"): the names are compared without regard to case, as the record's are.
    const QJsonValue invited = JSONMemberIgnoringCase(json, QLatin1String("Invited"));
    // A server may send the flag as a truth value or as a number, and both are read. A missing
    // member counts as not invited.
    FInvited = invited.isBool() ? invited.toBool() : invited.toInt(0) != 0;
    const int auth = JSONMemberIgnoringCase(json, QLatin1String("Auth_role")).toInt(0);
    // A number outside the known categories becomes the default, so that an unknown one does not
    // end up in the enumeration.
    FGuestAuth = auth >= 0 && auth <= int(sa_userD) ? TAuthCategory(auth) : sa_UserDefault;
    const QString gender = JSONMemberIgnoringCase(json, QLatin1String("GENDER")).toString();
    // Other texts leave the gender that was set when the record was filled.
    if (SameText(gender, "MALE"))
        FGender = sexMale;
    else if (SameText(gender, "FEMALE"))
        FGender = sexFemale;
    else if (SameText(gender, "NEUTRAL"))
        FGender = sexNeutral;
    // Clears the awaited key, so the key saved above can be set only after this call. In the other
    // order the guest would lose it, and the next upload would take him out of the group on the
    // server.
    SetGroupByGUID(GetJSONGUID(json, QStringLiteral("FK_guestgroup_ID")));
    FGroupAwaited = awaited;
    // Made once more from the filled record, as the fields may have arrived without passing the
    // handler.
    UpdateGuestName();
    FireGuestChange();
}

namespace {

QString GuestPartName(const char* key, const char* english, const QString& arg = QString()) {
    const QString text = LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QString::fromLatin1(key), QString::fromLatin1(english));
    // A null argument means that the text has no place to fill. An empty one that is not null is
    // still put in, so an unknown guest leaves no "%s" in the message; this is why
    // RESTCommandParts passes a literal "" for him.
    return arg.isNull() ? text : FormatText(text, {arg});
}

} // namespace

QList<TRESTCommandParts::TRows> TQV_Guest::ServerRowsOf(const TQV_Event* event, const QUuid& guest) {
    QList<TRESTCommandParts::TRows> rows;
    if (event == nullptr || guest.isNull()) return rows;
    // The condition is appended to the address of each list, which therefore has to end in a
    // filter already. The place %1 takes the name of the member that holds the guest's key.
    const QString his = QStringLiteral(" and %1 eq ") + GUIDToODataLiteral(guest);
    if (const TRoomSeating* seating = event->RoomSeating())
        rows.append({seating->GetRESTURI() + his.arg(QStringLiteral("FK_person_ID")), QStringLiteral("FK_person_ID"), {guest},
                     GuestPartName("SERVER_PART_SEATING", "the seating")});
    if (const TTicketing* tickets = event->Ticketing())
        rows.append({tickets->GetRESTURI() + his.arg(QStringLiteral("FK_person_ID")), QStringLiteral("FK_person_ID"), {guest},
                     GuestPartName("SERVER_PART_TICKET", "the ticket")});
    if (const TGuestRelationList* relations = event->GuestRelationList())
        for (const QString& member : {QStringLiteral("FK_guest_ID"), QStringLiteral("FK_linkedguest_ID")})
            rows.append({relations->GetRESTURI() + his.arg(member), member, {guest},
                         GuestPartName("SERVER_PART_RELATIONS", "the relations")});
    return rows;
}

TRESTCommandParts TQV_Guest::RESTCommandParts() const {
    // Collects what hangs on the guest in two forms: held has the seating, ticket and relation
    // objects known in this program, rows the queries that find such entries on the server.
    // Without an event both stay empty.
    TRESTCommandParts parts;
    if (FEvent == nullptr) return parts;
    if (TRoomSeating* seating = FEvent->RoomSeating())
        if (IQV_RESTObject* link = seating->SeatingOfGuest(this))
            parts.held.append({link, GuestPartName("SERVER_PART_SEATING", "the seating")});
    if (TTicketing* tickets = FEvent->Ticketing())
        if (IQV_RESTObject* ticket = tickets->GetTicket(this)) parts.held.append({ticket, GuestPartName("SERVER_PART_TICKET", "the ticket")});
    if (TGuestRelationList* relations = FEvent->GuestRelationList())
        for (TGuestRelation* relation : relations->RelationsOfGuest(EGUID())) {
            // The relation can start or end at this guest, so the other one is whichever side does
            // not carry his key.
            const TQV_Guest* other = FEvent->GetGuest(relation->guestID1 == EGUID() ? relation->guestID2 : relation->guestID1);
            parts.held.append({relation, GuestPartName("SERVER_PART_RELATION", "the relation to %s",
                                                       other != nullptr ? other->GuestName() : QStringLiteral(""))});
        }
    parts.rows = ServerRowsOf(FEvent, EGUID());
    return parts;
}

void TQV_Guest::RESTCommandRefused() {
    // Only a guest the server has not stored yet is withdrawn when the command is refused; one
    // with a creation time there stays as he is. The guest is destroyed at the end of this method,
    // so nothing may use him after the call.
    if (FAuditData.Ts_create != 0 || FEvent == nullptr || FEvent->GuestList() == nullptr) return;
    BeforeDestroy();
    // Freed with the list's hold on him, once the list's listeners were told.
    const std::unique_ptr<TQV_Guest> owned = FEvent->GuestList()->RemoveGuest(this);
}

QString TQV_Guest::GetRESTDisplayName() const {
    // A guest without a name is shown by his address on the server, so that a message still tells
    // which one is meant.
    return GuestName().isEmpty() ? GetRESTURI() : GuestName();
}

bool TQV_Guest::IsDerivedRESTMember(const QString& member) const {
    // These texts are made from the relations and from the group. A difference in them is
    // therefore no change of the guest himself.
    return TGuestDataset::IsLinkField(member) || member.compare(QLatin1String("GROUPID"), Qt::CaseInsensitive) == 0;
}

QStringList TQV_Guest::RESTNamesOfField(const QString& field) const {
    static const char* const written[][2] = {{"IMAGE", "FK_image_ID"}, {"EVENTROLE", "FK_role_ID"}, {"SEATAUTH", "Auth_role"}};
    // Gives the field's own name first and then the name the server uses for it: "IMAGE" gives
    // "IMAGE" and "FK_image_ID". Most fields have just the one.
    QStringList names{field};
    for (const auto& [name, as] : written)
        if (field.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) names << QLatin1String(as);
    return names;
}

QString TQV_Guest::RESTValueText(const QString& member, const QJsonValue& value) const {
    // An empty text means there is nothing better to show than the value itself: for other members
    // and for a group the event does not know. A null key reads as the localised "no group".
    if (member.compare(QLatin1String("FK_guestgroup_ID"), Qt::CaseInsensitive) != 0 || FEvent == nullptr) return QString();
    const QUuid key = FieldTextToGUID(value.toString().trimmed());
    if (key.isNull()) return LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("NO_GROUP"), QStringLiteral("<no group>"));
    const TQV_GuestGroup* group = FEvent->GetGroup(key);
    return group != nullptr ? group->GetRESTDisplayName() : QString();
}

void TQV_Guest::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

QString TQV_Guest::GetRESTURI() const {
    // The address the server gave wins. Before there is one, it is built from the two keys of the
    // guest, the event's and his own.
    if (!FGuestData->ERESTURI().isEmpty()) return FGuestData->ERESTURI();
    return QStringLiteral("Guests(FK_event_ID=%1,Person_ID=%2)")
        .arg(GUIDToODataLiteral(FEvent != nullptr ? FEvent->EEventID() : QUuid()),
             GUIDToODataLiteral(EGUID()));
}

void TQV_Guest::SetRESTURI(const QString& uri) {
    // Kept in two places, in the record's own member, which GetRESTURI reads, and as a field of
    // the data set; they have to agree.
    FGuestData->SetERESTURI(uri);
    FGuestData->SetDsetField(QStringLiteral("__resturi"), uri);
}

// ---- Tickets -------------------------------------------------------------------------------

TTicketing* TQV_Guest::EventTicketing() const {
    return FEvent != nullptr ? FEvent->Ticketing() : nullptr;
}

TDateTime TQV_Guest::GetTicketMailTimeStamp() const {
    const TTicketing* t = EventTicketing();
    // Without ticketing the time is 0, which stands for not mailed. The methods below pass on to
    // the ticketing in the same way and hold nothing in the guest.
    return t != nullptr ? t->GetTicketMailTimeStamp(this) : TDateTime(0);
}

void TQV_Guest::IncrementPrintCount() {
    if (TTicketing* t = EventTicketing())
        t->IncrementPrintCount(this);
}

void TQV_Guest::SetTicketNumber(qint32 ticketnum) {
    if (TTicketing* t = EventTicketing())
        t->SetTicketNumber(this, ticketnum);
}

bool TQV_Guest::SelectForPrinting(bool bSelect) {
    TTicketing* t = EventTicketing();
    // False without ticketing, as nothing could be selected.
    return t != nullptr && t->SelectForPrinting(this, bSelect);
}

bool TQV_Guest::SelectForMailing(bool bSelect, const TQV_Guest* along) {
    TTicketing* t = EventTicketing();
    return t != nullptr && t->SelectForMailing(this, bSelect, along);
}

bool TQV_Guest::ResetTicketingData() {
    TTicketing* t = EventTicketing();
    // True without ticketing: there is nothing to reset, and that counts as done, unlike in the
    // selections above.
    return t == nullptr || t->ResetTicketingData(this);
}

bool TQV_Guest::IsSelectedForPrinting() const {
    const TTicketing* t = EventTicketing();
    return t != nullptr && t->IsSelectedForPrinting(this);
}

bool TQV_Guest::IsSelectedForMailing() const {
    const TTicketing* t = EventTicketing();
    return t != nullptr && t->IsSelectedForMailing(this);
}

bool TQV_Guest::IsSelectedForPrintingOtherSession() const {
    const TTicketing* t = EventTicketing();
    return t != nullptr && t->IsSelectedForPrintingOtherSession(this);
}

bool TQV_Guest::IsSelectedForMailingOtherSession() const {
    const TTicketing* t = EventTicketing();
    return t != nullptr && t->IsSelectedForMailingOtherSession(this);
}

bool TQV_Guest::TicketHasBeenPrinted() const {
    const TTicketing* t = EventTicketing();
    return t != nullptr && t->TicketHasBeenPrinted(this);
}

bool TQV_Guest::TicketHasBeenMailed() const {
    const TTicketing* t = EventTicketing();
    return t != nullptr && t->TicketHasBeenMailed(this);
}

void TQV_Guest::TicketPrinted() {
    if (TTicketing* t = EventTicketing()) t->TicketPrinted(this);
}

void TQV_Guest::TicketMailed() {
    if (TTicketing* t = EventTicketing()) t->TicketMailed(this);
}

// ---- Link editing and relation marks ------------------------------------------------------

quint32 RelationMarkColor(int pref) {
    static constexpr quint32 Colors[] = {
        0xE0FF0000, 0xC0FF0000, 0xB0FF0000, 0x90FF0000, 0x70FF0000, 0x50FF0000, 0x3000FF00,
        0x5000FF00, 0x7000FF00, 0x9000FF00, 0xB000FF00, 0xC000FF00, 0xE000FF00};
    // The array is read without a check, so PreferenceIndex has to stay within its thirteen
    // entries, and the two have to change together when the range of preferences does.
    return Colors[PreferenceIndex(pref)];
}

namespace {
QString PreferenceCode(int pref) {
    // 3 gives ":L3" and -2 gives ":H2", the form ParseLinkItem reads back. 0 gives an empty code.
    if (pref > 0) return QStringLiteral(":L") + QString::number(pref);
    if (pref < 0) return QStringLiteral(":H") + QString::number(-pref);
    return {};
}

bool LinkNamesKey(const QString& link, const QString& key) {
    // The colon belongs to the comparison, so that a key which only begins like another does not
    // match it.
    return link.startsWith(key + QLatin1Char(':'));
}
} // namespace

void TQV_Guest::AddGuestLink(TQV_Guest* guest, TPreference pref) {
    if (guest == nullptr || FEvent == nullptr) return;
    const QString key = guest->EKey();
    bool changed = false;
    // A guest cannot be both the escort and a plain link. Emptying "ESCORTLINK" runs through the
    // handler and takes the escort relation away before the link is made.
    if (LinkNamesKey(FGuestData->GetField(QStringLiteral("ESCORTLINK")), key)) {
        FGuestData->SetField(QStringLiteral("ESCORTLINK"), QString());
        FGuestData->SetField(QStringLiteral("ESCORT"), QString());
        changed = true;
    }
    const QString current = FGuestData->GetField(QStringLiteral("GUESTLINKS"));
    const QString links = SetLinkEntry(current, key, PreferenceCode(pref));
    if (links != current) {
        // The rebuild of the "LINK" relations below gives the pair its link type; an unchanged
        // list keeps the relation as it is rather than leaving it typed as an escort.
        FEvent->GuestRelationList()->SetRelation(this, guest, QStringLiteral("ESCORT"), pref,
                                                 false);
        // This write is what builds the relation: the handler calls UpdateGuestLinks with the new
        // text.
        FGuestData->SetField(QStringLiteral("GUESTLINKS"), links);
        changed = true;
    }
    if (changed) {
        // Both guests may sit in different rooms, and each room has to show the new relation.
        InvalidateViews();
        guest->InvalidateViews();
    }
}

void TQV_Guest::AddEscortLink(TQV_Guest* guest, TPreference pref) {
    if (guest == nullptr || FEvent == nullptr) return;
    // The record's "ESCORTLINK" always reads ":L5"; the escort relation has the preference.
    QString cur = FGuestData->GetField(QStringLiteral("ESCORTLINK")).trimmed();
    if (const TGuestRelation* escort = GetGuestEscortOwnerRelation(this); escort != nullptr &&
        cur.startsWith(GUIDToText36(escort->guestID2) + QLatin1Char(':')))
        cur = escort->GetAsString2();
    const QString oldlinks = FGuestData->GetField(QStringLiteral("GUESTLINKS")).trimmed();
    QString links = oldlinks;
    const QString key = guest->EKey();
    const QString item = FormatGuestLink(key, pref);
    // A former escort is not dropped but becomes a plain link with the preference he had: "K1:L3"
    // enters the guest links as K1 with ":L3". The colon goes along, as SetLinkEntry takes the
    // code with it.
    if (!cur.isEmpty()) {
        const qsizetype colon = cur.indexOf(QLatin1Char(':'));
        if (colon < 0) return; // a malformed escort link is left for the user to mend
        const QString curkey = cur.left(colon);
        if (curkey != key) links = SetLinkEntry(links, curkey, cur.mid(colon));
    }
    // The new escort leaves the plain links, so that he is not named in both fields.
    links = RemoveLinkEntries(links, key);
    bool changed = false;
    if (item != cur) {
        // Written before "GUESTLINKS": the handler first removes the former escort's relation, and
        // the new link list then gives him a link relation.
        FGuestData->SetField(QStringLiteral("ESCORTLINK"), item);
        FGuestData->SetField(QStringLiteral("ESCORT"), key);
        changed = true;
    }
    // The field is read again and not compared with oldlinks, since the change of escort just
    // above may already have altered it.
    if (links != FGuestData->GetField(QStringLiteral("GUESTLINKS"))) {
        FGuestData->SetField(QStringLiteral("GUESTLINKS"), links);
        changed = true;
    }
    if (changed) {
        InvalidateViews();
        guest->InvalidateViews();
    }
}

void TQV_Guest::RemoveGuestLink(TQV_Guest* guest) {
    if (guest == nullptr || FEvent == nullptr) return;
    const QString key = guest->EKey();
    // Both lists may name the guest. A field is written only when the guest was in it, as each
    // write rebuilds the relations of its kind.
    for (const char* name : {"GUESTLINKS", "ESCORTLINKS"}) {
        const QString field = QLatin1String(name);
        const QString current = FGuestData->GetField(field);
        const QString links = RemoveLinkEntries(current, key);
        if (links != current) FGuestData->SetField(field, links);
    }
    if (LinkNamesKey(FGuestData->GetField(QStringLiteral("ESCORTLINK")), key)) {
        FGuestData->SetField(QStringLiteral("ESCORTLINK"), QString());
        FGuestData->SetField(QStringLiteral("ESCORT"), QString());
    }
    // Removes a relation that none of the texts named, and does no more when the writes above
    // already took it away.
    FEvent->GuestRelationList()->RemoveRelation(EGUID(), guest->EGUID(), true);
    InvalidateViews();
    guest->InvalidateViews();
}

// Changes the linked guests, not this one: they get a state, a colour and a sign for the drawing.
// The answer is false when this guest has no seat or no relation, or none of the others is seated,
// and then nothing was marked.
bool TQV_Guest::MarkLinkedGuests() const {
    const TQV_Seat* seat = GetSeat();
    if (seat == nullptr) return false;
    std::unique_ptr<QList<TGuestRelation*>> relations;
    if (!GetGuestRelations(this, relations)) return false;
    bool marked = false;
    for (const TGuestRelation* relation : *relations) {
        TQV_Guest* other = relation->GetELinkedGuest();
        const TQV_Seat* otherseat = other != nullptr ? other->GetSeat() : nullptr;
        // Without a second seat there is no distance to judge and nobody to mark in the room.
        if (otherseat == nullptr) continue;
        const int pref = relation->GetEPreference();
        const float score = relation->CalculateScore(seat->CalcDistance(otherseat));
        // The state tells whether the distance suits the relation. Colour and sign tell only which
        // preference it has, so a wish for nearness that is not met blinks in the colour of that
        // wish.
        other->FObjStates.Include(score >= 0 ? osLinked : osBlinking);
        other->FMarkColor = RelationMarkColor(pref);
        other->FGroupType = qint8(pref > 0 ? 1 : pref < 0 ? -1 : 0);
        marked = true;
    }
    return marked;
}

// ---- Seating score -------------------------------------------------------------------------

void TQV_Guest::CalculateScore() {
    const TQV_Seat* seat = GetSeat();
    if (seat == nullptr) {
        // An unseated guest gets the lowest value. A seated guest without relations gets 0, as
        // nothing speaks for or against his place.
        FGuestScore = -100;
        return;
    }
    std::unique_ptr<QList<TGuestRelation*>> relations;
    if (!GetGuestRelations(this, relations)) {
        FGuestScore = 0;
        return;
    }
    float sum = 0;
    for (const TGuestRelation* relation : *relations) {
        const TQV_Guest* other = relation->GetELinkedGuest();
        const TQV_Seat* otherseat = other != nullptr ? other->GetSeat() : nullptr;
        // Distances count only between seats with the same parent. Any other case, an unseated
        // guest included, is taken as far apart: good (+1) when the two should not sit together or
        // do not mind, bad (-1) when they should.
        if (otherseat != nullptr && otherseat->EParent() == seat->EParent())
            sum += relation->CalculateScore(seat->CalcDistance(otherseat));
        else
            sum += relation->GetEPreference() <= 0 ? 1.0f : -1.0f; // far apart
    }
    // The mean of all relations in percent: scores of 1, 1 and -1 give 100 * 1 / 3, about 33. The
    // division relies on GetGuestRelations answering false when there are no relations.
    FGuestScore = 100.0f * sum / float(relations->size());
}

// ---- Drawing -------------------------------------------------------------------------------

namespace {
constexpr int kGuestPictureSize = 30;
constexpr int kFirstGenderImageID = 200;
constexpr int kHarmonyBarWidth = 4;
} // namespace

void TQV_Guest::DrawGuestGP(QPainter& g, const TGPRect& rcdraw, TViewOptions viewoptions) const {
    if (!FGuestData) return;
    IQVRoleImages* roleimages = RoleImages();
    const TGPImageList* list = roleimages != nullptr ? roleimages->PlanRoleImages() : nullptr;
    if (list == nullptr) return;
    int index;
    // The first two role views show the guest's own picture, the third the one for his gender,
    // found by 200 plus the number of the gender. The pictures therefore have to keep the order of
    // that enumeration. In other views nothing is drawn.
    if (viewoptions.Contains(voGuestRole1) || viewoptions.Contains(voGuestRole2))
        index = FImageIndex;
    else if (viewoptions.Contains(voGuestRole3))
        index = roleimages->RoleImageIndexByID(kFirstGenderImageID + int(FGender));
    else
        return;
    const QSize cell = roleimages->RoleImageCellSize();
    // Centres the picture's cell: a rectangle 50 wide and a cell of 32 give 9. For a rectangle
    // smaller than the cell the offset is negative and the picture reaches over both edges.
    const int dx = (rcdraw.Width - cell.width()) / 2;
    const int dy = (rcdraw.Height - cell.height()) / 2;
    list->Draw(g, index, rcdraw.X + dx, rcdraw.Y + dy, kGuestPictureSize, kGuestPictureSize,
               FFilterState);
}

void TQV_Guest::DrawImage(QPainter& g, int x, int y) const {
    IQVRoleImages* roleimages = RoleImages();
    const TGPImageList* list = roleimages != nullptr ? roleimages->PlanRoleImages() : nullptr;
    if (list == nullptr) return;
    const QSize cell = roleimages->RoleImageCellSize();
    // Drawn as selected whatever the filter says, in contrast to DrawGuestGP, which passes the
    // guest's filter state.
    list->Draw(g, FImageIndex, x, y, cell.width(), cell.height(), fsSelected);
}

int TQV_Guest::ImageWidth() const {
    IQVRoleImages* roleimages = RoleImages();
    return roleimages != nullptr ? roleimages->RoleImageCellSize().width() : 0;
}

int TQV_Guest::ImageHeight() const {
    IQVRoleImages* roleimages = RoleImages();
    return roleimages != nullptr ? roleimages->RoleImageCellSize().height() : 0;
}

void TQV_Guest::DrawGuestCircGP(QPainter& g, const TGPRect& rcdraw,
                                TViewOptions viewoptions) const {
    // The circle lies 11 inside each edge, so a rectangle of 52 leaves one of 30. The picture
    // itself is still placed by the full rectangle and stays in the middle.
    const TGPRect clip = InflateGPRect(rcdraw, -11, -11);
    QPainterPath path;
    path.addEllipse(QRectF(clip.X, clip.Y, clip.Width, clip.Height));
    g.save();
    // Intersecting keeps a clip the caller has set, for example that of the view; a plain
    // replacement would let the picture draw outside it. restore brings the caller's clip back.
    g.setClipPath(path, Qt::IntersectClip);
    DrawGuestGP(g, rcdraw, viewoptions);
    g.restore();
}

void TQV_Guest::DrawGuestHarmony(QPainter& g, const TGPRect& rcdraw,
                                 TSeatOrientation seatorient) const {
    std::unique_ptr<QList<TGuestRelation*>> relations;
    // No bar for a guest without relations. The score is not worked out here, so CalculateScore
    // has to have run since the last change of seats.
    if (!GetGuestRelations(this, relations)) return;
    // The bar stands outside the rectangle: on the left for a seat left of the table, otherwise on
    // the right.
    const int x =
        seatorient == soLeftOfTable ? rcdraw.X - kHarmonyBarWidth : rcdraw.X + rcdraw.Width;
    const QRectF bar(x, rcdraw.Y, kHarmonyBarWidth, rcdraw.Height);
    // Only the size of the score fills the bar, while the colour shows its sign. A score of -50
    // and a bar 40 high fill 20, measured from the bottom. The cap at 100 keeps the filling inside
    // the frame.
    const double filled = std::min(100.0, std::fabs(double(FGuestScore))) * bar.height() / 100.0;
    g.save();
    // The brush is shared, so its colour has to be set right before each use.
    GPHarmonyBrush->setColor(QColor::fromRgba(PreferenceToColor(FGuestScore)));
    g.fillRect(QRectF(bar.x(), bar.bottom() - filled, bar.width(), filled), *GPHarmonyBrush);
    g.setPen(*GPSelectionPen);
    g.setBrush(Qt::NoBrush);
    g.drawRect(bar);
    g.restore();
}

} // namespace qv
