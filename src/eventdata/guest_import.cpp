// The delimited-text guest and group imports of the guest list, with generated escorts and
// escort links by name.

#include "eventdata/guest_import.h"

#include "eventdata/data_services.h"
#include "eventdata/defaulter.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_dataset.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/guest_list.h"
#include "eventdata/guest_relation.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/import_progress.h"
#include "eventdata/import_result.h"
#include "eventdata/name_analysis.h"
#include "eventdata/role.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/shell_services.h"
#include "plan/guest.h"
#include "plan/guest_group.h"
#include "plan/role_images.h"

#include <QCoreApplication>

#include <algorithm>
#include <QHash>
#include <QSet>

namespace qv {

namespace {

// Passed to the defaulter for the imported rows as well as for the escorts generated from them, so
// both get their defaults under the same trigger.
const QString kImportTrigger = QStringLiteral("IMPORT");

// The result can be null, either without data services or when the lookup gives nothing; the two
// readers below turn that into false or an empty text.
TGenericDataSet* ImportSettings() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->GetDataSetByName(QStringLiteral("IMPORTDATA")) : nullptr;
}

// Without the settings data set an import option counts as switched off, so escort generation and
// escort groups have to be asked for explicitly.
bool ImportSettingBool(const QString& field) {
    const TGenericDataSet* settings = ImportSettings();
    return settings != nullptr && settings->GetFieldAsBoolean(field, false);
}

QString ImportSettingText(const QString& field) {
    const TGenericDataSet* settings = ImportSettings();
    return settings != nullptr ? settings->GetField(field) : QString();
}

// Reads the "SYSTEM" data set with the same fallback to false, so automatic inviting and
// confirming stay off when it cannot be reached.
bool SystemSettingBool(const QString& field) {
    IQVDataServices* services = GetDataServices();
    const TGenericDataSet* system =
        services != nullptr ? services->GetDataSetByName(QStringLiteral("SYSTEM")) : nullptr;
    return system != nullptr && system->GetFieldAsBoolean(field, false);
}

// Fills the record before a TQV_Guest is made from it, so that the guest's name and image are
// worked out from the defaulted fields. Without services or defaulter the record stays as it was.
void DefaultImported(TGenericDataSet* record) {
    if (IQVDataServices* services = GetDataServices())
        if (TQV_Defaulter* defaulter = services->Defaulter())
            defaulter->DefaultGuestData(record, kImportTrigger);
}

// Image id and index from the guest's "IMAGE"; a new guest also gets the id written back as
// 36-character text.
void TakeImportImage(TQV_Guest* guest, bool rewrite) {
    const QString imagetext = guest->FGuestData->GetStoredField(QStringLiteral("IMAGE"));
    guest->FImageId = FieldTextToGUID(imagetext);
    IQVRoleImages* images = RoleImages();
    // The lookup takes the id with braces, while the field is written back without them, so the
    // two formats must not be swapped. The index is -1 when there is no image provider.
    guest->SetImageIndex(images != nullptr ? images->RoleImageIndexByGuidText(
                                                 guest->FImageId.toString(QUuid::WithBraces))
                                           : -1);
    // A null id is not written back, so an "IMAGE" text that yields no id stays in the record as
    // it came.
    if (rewrite && !guest->FImageId.isNull())
        guest->FGuestData->SetField(QStringLiteral("IMAGE"),
                                    guest->FImageId.toString(QUuid::WithoutBraces));
}

// Only the first character counts: ";|" separates at ";", and an empty text falls back to the
// comma.
QChar Separator(const QString& colsep) {
    return colsep.isEmpty() ? QChar(u',') : colsep.front();
}

// The rows from `from` on that hold more than blanks and separators: what an import stopped
// early leaves out.
int CountRowsWithData(const QStringList& rows, qsizetype from, QChar sep) {
    // With "," as separator the row " , ," is not counted, as it holds only blanks and separators,
    // while "a,," is.
    int count = 0;
    for (qsizetype r = from; r < rows.size(); ++r)
        if (std::any_of(rows[r].begin(), rows[r].end(), [sep](QChar c) { return c != sep && !c.isSpace(); }))
            ++count;
    return count;
}

// A new guest group takes a role of its own, and the ids of the roles made at run time run out:
// an import that would make more groups than ids are left is refused before anything changes,
// with the counts in the result. Without a role configuration groups take no role, so nothing
// is refused.
bool NewGroupsFit(qint32 newgroups, const TGuestGroupList* groups, TImportResultData* importresult) {
    // Has to be asked before the first guest or group is made, because the callers simply return
    // on false and undo nothing.
    const TRoleConfig* roles = CurrentRoleConfig();
    if (roles == nullptr || newgroups <= 0) return true;
    const int free = roles->RoleList()->FreeRoleIDCount();
    // A need equal to the supply still fits: 5 new groups with 5 free ids pass, a sixth is
    // refused.
    if (newgroups <= free) return true;
    TQVLogger::Log(QStringLiteral("IMPORT_TOO_MANY_GROUPS_LOG"), {newgroups, free});
    if (importresult != nullptr)
        importresult->RefuseTooManyGroups(newgroups, free, groups != nullptr ? groups->CountWithoutRole() : 0);
    return false;
}

// The escorts a row asks for are generated ("NUM_OF_AUTOESCORTS" a number above 0, or names).
bool AsksForEscorts(const TGenericDataSet& record) {
    // Text that is no number leaves ok false: "3" asks for escorts, "-2" and "abc" do not unless
    // names are given. ImportData applies the same rule before it calls AddAutoEscorts, and the
    // two must stay in step or the group count made in advance no longer fits the import.
    bool ok = false;
    const int count = record.GetField(QStringLiteral("NUM_OF_AUTOESCORTS")).trimmed().toInt(&ok);
    return (ok && count > 0) || !record.GetField(QStringLiteral("NAMES_OF_AUTOESCORTS")).trimmed().isEmpty();
}

// The event is busy, the main window in its importing state, until the import ends (also
// when it is aborted or raises).
class TImportScope {
public:
    // The former busy state is read before it is overwritten, so an event that was busy already
    // stays busy when the scope ends.
    explicit TImportScope(TQV_Event* event)
        : FEvent(event), FWasBusy(event != nullptr && event->IsBusy()) {
        if (FEvent != nullptr) FEvent->SetBusy(true);
        if (IQVDataServices* services = GetDataServices()) services->SetImporting(true);
    }
    // The importing state is simply switched off, not put back to an earlier value as the busy
    // flag is, so one scope must not be opened inside another.
    ~TImportScope() {
        if (IQVDataServices* services = GetDataServices()) services->SetImporting(false);
        if (FEvent != nullptr) FEvent->SetBusy(FWasBusy);
    }
    // A copy would run the destructor a second time and end the importing state while the import
    // still runs.
    TImportScope(const TImportScope&) = delete;
    TImportScope& operator=(const TImportScope&) = delete;

private:
    TQV_Event* FEvent;
    bool FWasBusy;
};

// The import progress window, open while the scope lives.
class TProgressWindowScope {
public:
    // The progress gets its range and start before the window is asked for, so the window does not
    // open on the figures of an earlier import.
    explicit TProgressWindowScope(int maximum) {
        ProgramImportProgress().Start(maximum);
        if (IQVDataServices* services = GetDataServices()) services->ShowImportProgress(true);
    }
    ~TProgressWindowScope() {
        ProgramImportProgress().Finish();
        if (IQVDataServices* services = GetDataServices()) services->ShowImportProgress(false);
    }
    TProgressWindowScope(const TProgressWindowScope&) = delete;
    TProgressWindowScope& operator=(const TProgressWindowScope&) = delete;
};

} // namespace

// ---- labels and placeholders -----------------------------------------------------------------

TFieldLabelMap TFieldLabelMap::Build() {
    // Without a configuration the map stays empty, and FieldId then takes each placeholder text as
    // a field id.
    TFieldLabelMap map;
    TCustomIniFile* config = ShellServices().ProgramConfig();
    if (config == nullptr) return map;
    // The field id doubles as the fallback text, so a field without a localised label can still be
    // named by its id. If two fields share a label, the later one in the section replaces the
    // earlier one in the map.
    for (const QString& fieldid : config->ReadSection(QStringLiteral("GUESTDATA Datatypes")))
        map.Add(LocalizeString(QStringLiteral("DATA_TEXT"), fieldid, fieldid), fieldid);
    return map;
}

// Walks the text once from left to right. Inserted values are not scanned again, so braces inside
// a guest's data stay plain text. With the field A holding "Ann", "{A} x{B" becomes "Ann x{B".
QString ExpandFieldPlaceholders(const QString& text, const TGenericDataSet& record,
                                const TFieldLabelMap& labels) {
    QString result;
    result.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c != u'{') {
            result.append(c);
            ++i;
            continue;
        }
        // The first "}" ends the label, so placeholders cannot be nested: "{a{b}" looks up the
        // label "a{b".
        const qsizetype close = text.indexOf(u'}', i + 1);
        if (close < 0) {
            result.append(text.mid(i));
            break;
        }
        result.append(record.GetField(labels.FieldId(text.mid(i + 1, close - i - 1))));
        i = close + 1;
    }
    return result;
}

QString MakeEscortName(const QString& mask, int number, const TGenericDataSet& record,
                       const TFieldLabelMap& labels) {
    // The number has to go in first, because the expansion would otherwise look up "#" as a field
    // label. "Escort {#}" with number 3 gives "Escort 3".
    QString name = mask;
    name.replace(QStringLiteral("{#}"), QString::number(number));
    return ExpandFieldPlaceholders(name, record, labels);
}

// ---- guests ----------------------------------------------------------------------------------

void TGuestList::ImportData(const QStringList& impdata, const QString& colmatches,
                            const QString& colmapping, const QString& colsep, bool bSkipFirst,
                            bool bUpdateExisting, TImportResultData* importresult) {
    // There are two modes: updating matches rows to present guests by their key fields, adding
    // makes a new guest of each filled row. Both gather the guests they touched in `imported`,
    // which then drives the escort generation and the sending to the server.
    const TFieldLabelMap labels = TFieldLabelMap::Build();
    const QChar sep = Separator(colsep);
    const qsizetype first = bSkipFirst ? 1 : 0;
    // Empty entries are kept here because the position ties a field to its column: "NAME,,CITY"
    // has three columns, the middle one without a field. The key fields below have no such
    // positions, so their empty entries are dropped.
    const QStringList columns = colmapping.split(u',');
    const QStringList keyfields = colmatches.split(u',', Qt::SkipEmptyParts);
    std::vector<TQV_Guest*> imported;
    bool aborted = false;
    {
        // The inner block ends the importing state before the notifications further down.
        // NotifyGuestsChanged does nothing while an import is running, so it has to stay behind
        // the closing brace.
        TImportScope scope(FEvent);
        if (bUpdateExisting) {
            // Keys of the present guests; a key met again belongs to the first guest with it.
            QHash<QString, TQV_Guest*> bykey;
            bykey.reserve(qsizetype(Guestlist.size()));
            for (const auto& g : Guestlist) {
                // The folded key serves only the comparison, so "Smith" and "SMITH" meet; the
                // result reports the key as it was written.
                const QString key = g->FGuestData->MakeKeyFromFields(keyfields);
                const QString folded = key.toCaseFolded();
                if (bykey.contains(folded)) {
                    if (importresult != nullptr) importresult->AddConflict(key, g.get());
                    continue;
                }
                bykey.insert(folded, g.get());
            }
            for (qsizetype r = first; r < impdata.size(); ++r) {
                const QString& row = impdata[r];
                if (row.trimmed().isEmpty()) continue;
                // The row is first read into a probe, so that its key is built by the same
                // function as the keys of the present guests. Only a match is then read into the
                // guest itself.
                TGuestDataset probe;
                probe.SetDataSet(row, columns, sep);
                const QString key = probe.MakeKeyFromFields(keyfields);
                TQV_Guest* guest = bykey.value(key.toCaseFolded(), nullptr);
                if (guest == nullptr) {
                    if (importresult != nullptr) importresult->AddUnmatched(key);
                    continue;
                }
                if (importresult != nullptr) importresult->AddUpdated(key, guest);
                // The map does not change during this loop, so two rows with the same key both go
                // to the same guest in row order, and he then stands twice in `imported`.
                guest->FGuestData->SetDataSet(row, columns, sep);
                // Name and image are derived from the data just replaced and have to be taken
                // again; `false` leaves the imported "IMAGE" text as it is.
                guest->UpdateGuestName();
                TakeImportImage(guest, false);
                TQVLogger::Log(QStringLiteral("IMPORT_GUEST_UPDATED"),
                               {guest->GetFieldValue(QStringLiteral("NAME")), guest->Index()});
                imported.push_back(guest);
            }
        } else {
            const TGuestGroupList* groups = FEvent != nullptr ? FEvent->GroupList() : nullptr;
            // Counted before the first guest is made, so a refusal leaves the guests and groups as
            // they were. The return also skips sending and notifying, while the scope's destructor
            // still ends the busy and importing states.
            if (!NewGroupsFit(CountNewImportGroups(impdata, first, columns, sep), groups, importresult)) return;
            TImportProgress& progress = ProgramImportProgress();
            // Skipping the heading of an empty input gives 0 - 1 = -1, which is raised to 0. The
            // window's maximum is one less than the rows because positions count from 0: 10 rows
            // run from 0 to 9.
            const int rows = int(qMax<qsizetype>(0, impdata.size() - first));
            TProgressWindowScope window(qMax(0, rows - 1));
            const bool autoinvite = SystemSettingBool(QStringLiteral("SYS_AUTOINVITE"));
            const bool autoconfirm = SystemSettingBool(QStringLiteral("SYS_AUTOCONFIRM"));
            for (qsizetype r = first; r < impdata.size(); ++r) {
                auto record = TGuestDataset::CreateImport(impdata[r], columns, sep);
                // An empty row makes no guest, moves no progress and is not a point where the
                // import can be stopped.
                if (record->IsEmpty()) continue;
                DefaultImported(record.get());
                auto owned = std::make_unique<TQV_Guest>(FEvent, std::move(record));
                // The plain pointer stays good after the move below, since only the ownership
                // passes to the list and the guest itself does not change its address.
                TQV_Guest* guest = owned.get();
                guest->UpdateGuestName();
                TakeImportImage(guest, true);
                AddGuestFromImport(std::move(owned));
                const QString groupid = guest->FGuestData->GetField(QStringLiteral("GROUPID"));
                if (!groupid.isEmpty()) guest->SetGroupByGroupID(groupid);
                const QString name = guest->GetFieldValue(QStringLiteral("NAME"));
                TQVLogger::Log(QStringLiteral("IMPORT_GUEST_ADDED"), {name, guest->Index()});
                // Both settings are applied after the defaults, so when switched on they win over
                // what the row or the defaulter put there.
                if (autoinvite) guest->SetInvited(true);
                if (autoconfirm) guest->FGuestData->SetFieldAsBoolean(QStringLiteral("CONFIRMED"), true);
                imported.push_back(guest);
                if (importresult != nullptr) importresult->AddAdded(name, guest);

                // The position counts from the first imported row, while RowDone gets the index
                // within the input: with a heading skipped, the first row reports 0 and 1.
                progress.SetPosition(int(r - first));
                progress.RowDone(int(r));
                // Lets the progress window handle its clicks, without which an abort or stop
                // request could not arrive. Other handlers can run here too and meet a
                // half-imported list, which the busy and importing states tell them.
                QCoreApplication::processEvents();
                // Both requests end the import after the current row, whose guest stays in the
                // list. Abort also skips the escort steps below, while stop still carries them out
                // for the guests that came in.
                if (progress.AbortRequested() || progress.StopRequested()) {
                    aborted = progress.AbortRequested();
                    if (importresult != nullptr) importresult->SetLeftOutCount(CountRowsWithData(impdata, r + 1, sep));
                    break;
                }
            }
        }
        if (!aborted) {
            // Applies to updated guests as well as to new ones, since both modes fill `imported`.
            if (ImportSettingBool(QStringLiteral("IMP_GENERATEESCORTS"))) {
                for (TQV_Guest* guest : imported) {
                    TGenericDataSet* data = guest->FGuestData.get();
                    const QString countText = data->GetField(QStringLiteral("NUM_OF_AUTOESCORTS"));
                    bool ok = false;
                    // An empty text gives 0 without a log entry, "abc" gives 0 with one, and "250"
                    // is cut to 100. A negative number passes unchanged and generates nothing.
                    int count = countText.trimmed().toInt(&ok);
                    if (!countText.isEmpty() && !ok) {
                        TQVLogger::Log(QStringLiteral("IMPORT_ESCORT_COUNT_INVALID"),
                                       {guest->GuestName(), countText});
                        count = 0;
                    } else if (count > kMaxAutoEscorts) {
                        TQVLogger::Log(QStringLiteral("IMPORT_ESCORT_COUNT_CAPPED"),
                                       {guest->GuestName(), count, kMaxAutoEscorts});
                        count = kMaxAutoEscorts;
                    }
                    const QString names = data->GetField(QStringLiteral("NAMES_OF_AUTOESCORTS"));
                    // Names are enough by themselves: "Ann, Bob" without a count still makes two
                    // escorts.
                    if (count > 0 || !names.trimmed().isEmpty())
                        AddAutoEscorts(guest, count, importresult, names, labels);
                    // The two fields are an order to the import, not data of the guest. Once they
                    // are gone, a guest who stands twice in `imported` does not get his escorts a
                    // second time.
                    data->RemoveField(QStringLiteral("NUM_OF_AUTOESCORTS"));
                    data->RemoveField(QStringLiteral("NAMES_OF_AUTOESCORTS"));
                }
            }
            // Runs after the generated escorts are in the list, so that an "ESCORT_NAME" can find
            // one of them too.
            LinkEscortsByName();
        }
    }
    // Also after Abort: what came in is the event's, on the server as well.
    SendImportToServer(imported);
    NotifyGuestsChanged();
    if (FEvent != nullptr && FEvent->GroupList() != nullptr) FEvent->GroupList()->NotifyGroupsChanged();
    if (!imported.empty() && FEvent != nullptr) FEvent->SetEModified(true);
}

qint32 TGuestList::CountNewImportGroups(const QStringList& impdata, qsizetype first,
                                        const QStringList& columns, QChar sep) const {
    // A dry run over the rows that changes nothing. It has to foresee the groups that the import
    // and AddAutoEscorts make, so a new way of making groups there needs its counterpart here.
    const TGuestGroupList* groups = FEvent != nullptr ? FEvent->GroupList() : nullptr;
    if (groups == nullptr) return 0;
    // A group for each group id the event lacks, and one for each guest outside a group whose
    // generated escorts join a group of their own.
    const bool escortgroups = ImportSettingBool(QStringLiteral("IMP_GENERATEESCORTS")) &&
                              ImportSettingBool(QStringLiteral("IMP_ADDESCORTTOGROUP"));
    // A set, because rows that share an unknown group id need one group between them: "A", "A" and
    // "B" count as 2.
    QSet<QString> newids;
    qint32 count = 0;
    for (qsizetype r = first; r < impdata.size(); ++r) {
        const auto record = TGuestDataset::CreateImport(impdata[r], columns, sep);
        if (record->IsEmpty()) continue;
        const QString groupid = record->GetField(QStringLiteral("GROUPID"));
        if (!groupid.isEmpty()) {
            if (groups->GetGroupByGroupID(groupid) == nullptr) newids.insert(groupid);
        } else if (escortgroups && AsksForEscorts(*record)) {
            // Each such guest gets a group of his own in AddAutoEscorts, so these are counted row
            // by row and added to the distinct ids: 2 new ids and 3 such guests make 5.
            ++count;
        }
    }
    return count + qint32(newids.size());
}

// Makes one escort for each name given and fills up to `count` with the guest's surname. With
// count 3, names "Ann, Bob" and surname "Lee" the items are Ann, Bob and Lee. More names than
// `count` are kept, so count 1 with three names makes three escorts.
void TGuestList::AddAutoEscorts(TQV_Guest* guest, int count, TImportResultData* importresult,
                                const QString& names, const TFieldLabelMap& labels) {
    QString mask = ImportSettingText(QStringLiteral("IMP_GENERATENAMEMASK"));
    if (mask.isEmpty())
        mask = LocalizeString(QStringLiteral("UI_LABELS"), QStringLiteral("AUTOIMPORT_NAMEMASK"),
                              QStringLiteral("Escort {#}"));
    QStringList copyfields;
    if (IQVDataServices* services = GetDataServices())
        copyfields = services
                         ->ReadConfigString(QStringLiteral("Value Sets"),
                                            QStringLiteral("IMPORTAUTOESCORT_COPYFIELDS"), QString())
                         .split(u',', Qt::SkipEmptyParts);

    QStringList items;
    // Blank entries are dropped before the filling up, so "Ann,,Bob" counts as two names.
    for (const QString& item : names.split(u',')) {
        const QString trimmed = item.trimmed();
        if (!trimmed.isEmpty()) items.append(trimmed);
    }
    const QString surname = guest->FGuestData->GetField(QStringLiteral("SURNAME"));
    while (items.size() < count) items.append(surname);

    TQV_GuestGroup* group = nullptr;
    if (ImportSettingBool(QStringLiteral("IMP_ADDESCORTTOGROUP")) && FEvent != nullptr &&
        FEvent->GroupList() != nullptr) {
        group = guest->Group();
        // A guest outside a group gets a new one named after him and joins it before his escorts
        // do. This is the group that CountNewImportGroups allowed for.
        if (group == nullptr) {
            auto created = TQV_GuestGroup::CreateEmpty(FEvent);
            created->SetGroupName(guest->GuestName());
            group = FEvent->GroupList()->AddGroup(std::move(created));
            guest->SetGroup(group);
        }
    }

    TGuestRelationList* relations = FEvent != nullptr ? FEvent->GuestRelationList() : nullptr;
    // The guest's escorts so far: further ones are numbered after them.
    int further = 0;
    // "ESCORT0" does not begin with "ESCORTS" and is not counted. A guest with ESCORTS1 and
    // ESCORTS2 starts at 2, so that the next relation becomes ESCORTS3.
    if (relations != nullptr)
        for (const TGuestRelation* r : relations->GetRelationsForGuest(guest->EGUID()))
            further += r->reltype.startsWith(QLatin1String("ESCORTS")) ? 1 : 0;
    int number = 0;
    for (const QString& item : items) {
        QString firstname;
        QString lastname;
        NameAnalysis().SplitName(item, firstname, lastname);
        // An item without a first name is replaced as a whole by a name made from the mask. Only
        // these raise `number`, so the mask names run 1, 2, 3 without gaps even between escorts
        // given by name.
        if (firstname.trimmed().isEmpty()) {
            ++number;
            NameAnalysis().SplitName(MakeEscortName(mask, number, *guest->FGuestData, labels),
                                     firstname, lastname);
        }
        auto record = std::make_unique<TGuestDataset>();
        // The configured fields are copied before the names are set, so a name field among them
        // cannot overwrite the escort's own name. Empty values are left out and can still be
        // filled by the defaulter.
        for (const QString& field : copyfields) {
            const QString value = guest->FGuestData->GetField(field.trimmed());
            if (!value.isEmpty()) record->SetField(field.trimmed(), value);
        }
        record->SetField(QStringLiteral("FIRSTNAME"), firstname);
        record->SetField(QStringLiteral("SURNAME"), lastname);
        DefaultImported(record.get());
        auto owned = std::make_unique<TQV_Guest>(FEvent, std::move(record));
        TQV_Guest* escort = owned.get();
        escort->UpdateGuestName();
        TakeImportImage(escort, false);
        // AddGuest also notifies, but its notification is held back while the import runs, so the
        // views hear of the escorts once at the end.
        AddGuest(std::move(owned));
        TQVLogger::Log(QStringLiteral("IMPORT_AUTOGUEST_ADDED"),
                       {guest->GetFieldValue(QStringLiteral("NAME")), guest->Index()});
        if (importresult != nullptr)
            importresult->AddAdded(escort->GetFieldValue(QStringLiteral("NAME")), escort);
        if (group != nullptr) escort->SetGroup(group);
        // The escort is the guest's: the first one the guest's escort both ways, as an escort
        // link makes it; further ones among the guest's escorts, as its escort list makes them.
        if (relations == nullptr) continue;
        // Asked anew for each escort, because linking the first one changes the answer for the
        // next. Three escorts for a guest without one become ESCORT0, ESCORTS1 and ESCORTS2.
        if (GetGuestEscortOwnerRelation(guest) == nullptr)
            relations->SetRelation(guest, escort, QStringLiteral("ESCORT0"), TPreference(5), true);
        else
            relations->SetRelation(guest, escort, QStringLiteral("ESCORTS") + QString::number(++further),
                                   TPreference(5), false);
    }
}

void TGuestList::LinkEscortsByName() {
    // Names are compared exactly, case included. When several guests share a name, the last of
    // them in the list is the one found.
    QHash<QString, TQV_Guest*> byname;
    byname.reserve(qsizetype(Guestlist.size()));
    for (const auto& g : Guestlist) byname.insert(g->GuestName(), g.get());
    TGuestRelationList* relations = FEvent != nullptr ? FEvent->GuestRelationList() : nullptr;
    // The list grows while escorts are created; they name no escort of their own.
    const size_t present = Guestlist.size();
    // Walks by index up to the size taken beforehand: AddGuest below can move the list's storage,
    // which would break an iterator or a range loop.
    for (size_t i = 0; i < present; ++i) {
        TQV_Guest* guest = Guestlist[i].get();
        const QString escortname =
            guest->FGuestData->GetField(QStringLiteral("ESCORT_NAME")).trimmed();
        if (escortname.isEmpty()) continue;
        TQV_Guest* escort = byname.value(escortname, nullptr);
        // Nobody has that name yet, so a guest is made from its split parts and defaulted like an
        // imported one.
        if (escort == nullptr) {
            QString firstname;
            QString lastname;
            NameAnalysis().SplitName(escortname, firstname, lastname);
            auto record = std::make_unique<TGuestDataset>();
            record->SetField(QStringLiteral("FIRSTNAME"), firstname);
            record->SetField(QStringLiteral("SURNAME"), lastname);
            DefaultImported(record.get());
            auto owned = std::make_unique<TQV_Guest>(FEvent, std::move(record));
            escort = owned.get();
            escort->UpdateGuestName();
            TakeImportImage(escort, false);
            AddGuest(std::move(owned));
            // A second guest naming the same missing escort finds this one.
            byname.insert(escortname, escort);
        }
        // A guest who names himself as escort is not linked.
        if (relations != nullptr && escort != guest)
            relations->SetRelation(guest, escort, QStringLiteral("ESCORT0"), TPreference(5), true);
    }
}

// ---- groups ----------------------------------------------------------------------------------

namespace {

// The group of the event whose GUID the row's "guestgroup_ID" holds; nullptr when none.
TQV_GuestGroup* FindImportGroup(TQV_Event* event, const TGenericDataSet& record) {
    // A null id is not searched for, so a row without a usable id counts as belonging to no
    // present group. The event must have a group list, which ImportDataGroup checks before it
    // calls this.
    const QUuid guid = FieldTextToGUID(record.GetField(QStringLiteral("guestgroup_ID")));
    return guid.isNull() ? nullptr : event->GroupList()->GetGroupByGuid(guid);
}

// The group list takes ownership of a new group and hands back a plain pointer. A row without a
// usable id makes a new group each time.
TQV_GuestGroup* FindOrCreateImportGroup(TQV_Event* event, const TGenericDataSet& record) {
    if (TQV_GuestGroup* group = FindImportGroup(event, record)) return group;
    return event->GroupList()->AddGroup(TQV_GuestGroup::Create(event, &record));
}

// A missing field gives 0, a negative number is raised to 0 and 5000 is cut to 1000.
qint32 CountField(const TGenericDataSet& record, const char* field) {
    return qBound(0, record.GetFieldAsInteger(QLatin1String(field), 0), kMaxImportGroupMembers);
}

} // namespace

void TGuestList::ImportDataGroup(const QStringList& impdata, const QString& colmapping,
                                 const QString& colsep, bool bSkipFirst,
                                 TImportResultData* importresult) {
    // The helpers above use the event and its group list unchecked, so this test has to stay in
    // front of them.
    if (FEvent == nullptr || FEvent->GroupList() == nullptr) return;
    const QChar sep = Separator(colsep);
    const QStringList columns = colmapping.split(u',');
    const qsizetype first = bSkipFirst ? 1 : 0;
    qint32 newgroups = 0;
    for (qsizetype r = first; r < impdata.size(); ++r) {
        const auto record = TGuestGroupDataset::CreateImport(impdata[r], columns, sep);
        // Two rows with the same unknown id count twice here, so the figure can be higher than the
        // number of groups made, but not lower.
        if (!record->IsEmpty() && FindImportGroup(FEvent, *record) == nullptr) ++newgroups;
    }
    if (!NewGroupsFit(newgroups, FEvent->GroupList(), importresult)) return;
    for (qsizetype r = first; r < impdata.size(); ++r) {
        auto record = TGuestGroupDataset::CreateImport(impdata[r], columns, sep);
        if (record->IsEmpty()) continue;
        // Searched for again in this pass, because an earlier row may have made the group
        // meanwhile.
        TQV_GuestGroup* group = FindOrCreateImportGroup(FEvent, *record);
        // Marks where the new members begin: a group with 4 members that gains 4 reports the
        // indexes 4 to 7 and leaves its earlier members out of the result.
        const qint32 before = group->GuestCount();
        group->populateGroup(CountField(*record, "NUM_OF_GROUPMALES"),
                             CountField(*record, "NUM_OF_GROUPFEMALES"),
                             CountField(*record, "NUM_OF_GROUPMIXED"));
        TQVLogger::Log(QStringLiteral("IMPORT_GROUP_ADDED"),
                       {group->GroupName(), group->Index()});
        if (importresult != nullptr)
            for (qint32 i = before; i < group->GuestCount(); ++i) {
                TQV_Guest* member = group->GetGuest(i);
                importresult->AddAdded(member->GetFieldValue(QStringLiteral("NAME")), member);
            }
    }
}

} // namespace qv
