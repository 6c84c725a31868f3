// The server module's commands of several writes: a command goes only as far as its head, read
// from the server before any of its parts is written; made offline, it is kept whole until the
// next sign-in, where its head decides again for every part.

#include "server/rest_module.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "plan/seat.h"
#include "server/guid_text.h"
#include "server/modif_tracking.h"

#include <QTimer>

#include <algorithm>

namespace qv {

namespace {

// The entity type of a list's URI ("Seatings?$filter=..." is of "Seating").
QString EntityOfListURI(const QString& uri) {
    return uri.section(u'?', 0, 0).section(u'(', 0, 0).chopped(1);
}

} // namespace

bool TRESTCommandParts::TRows::Belongs(const QJsonObject& row) const {
    return belongs ? belongs(row) : keys.contains(GetJSONGUID(row, member));
}

TQVRESTModule::TKeptCommand TQVRESTModule::CommandGuards(const TCommand& command) const {
    TKeptCommand kept;
    kept.vacant = command.vacant;
    kept.vacanttext = command.vacanttext;
    kept.lefttext = command.lefttext;
    const auto guarded = [this](const IQV_RESTObject* obj) {
        return obj != nullptr && obj->GetAuditData().Ts_create != 0 && !obj->GetRESTURI().isEmpty() &&
               OffersEntity(obj->GetRESTEntity());
    };
    const auto guard = [&](IQV_RESTObject* obj, const QString& text) {
        if (obj == nullptr || obj->GetRESTURI().isEmpty()) return;
        const QString key = RESTURIKey(obj->GetRESTURI());
        if (kept.heldkeys.contains(key)) return;
        kept.heldkeys.insert(key);
        if (!guarded(obj)) return;
        kept.guards.append(DeletionOf(obj));
        if (!text.isEmpty()) kept.guards.last().lefttext = text;
    };
    guard(command.head, QString());
    for (IQV_RESTObject* obj : command.held) guard(obj, QString());
    // What belongs to the head is read with it; a head the server never had has nothing there.
    if (!guarded(command.head)) return kept;
    // The head's guard is the first. A command that writes into its head leaves nothing of it.
    kept.intohead = command.intohead;
    if (kept.intohead) return kept;
    TRESTCommandParts parts = command.head->RESTCommandParts();
    parts.held += command.parts.held;
    parts.rows += command.parts.rows;
    parts.known += command.parts.known;
    const QString head = command.head->GetRESTDisplayName();
    const auto said = [&head](const QString& part) {
        return FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_COMMAND_PART_CHANGED"),
                                         QStringLiteral("%s stays: another user changed %s")),
                          {head, part});
    };
    for (const TRESTCommandParts::THeld& part : parts.held) guard(part.obj, said(part.name));
    for (const IQV_RESTObject* obj : std::as_const(parts.known))
        if (obj != nullptr && !obj->GetRESTURI().isEmpty()) kept.heldkeys.insert(RESTURIKey(obj->GetRESTURI()));
    for (TRESTCommandParts::TRows rows : parts.rows) {
        const TRESTEntityMetadata* entity = restmetadata->Entity(EntityOfListURI(rows.resource));
        if ((rows.keys.isEmpty() && !rows.belongs) || entity == nullptr || entity->Property(rows.member) == nullptr) continue;
        rows.name = said(rows.name);
        kept.rows.append(std::move(rows));
    }
    return kept;
}

bool TQVRESTModule::BeginCommand(const TCommand& command) {
    // A command within a command is one of its parts; where nothing goes to the server there is
    // nothing to guard.
    if (FCommandDepth > 0 || command.head == nullptr || Skipped()) {
        ++FCommandDepth;
        return true;
    }
    // What an earlier command said of its result does not outlive this one.
    if (FHost) FHost->ClearStatusLine();
    TKeptCommand kept = CommandGuards(command);
    TPendingDelete left;
    if (FRESTOnline && ReadCommandGuards(kept, &left) == kDeleteLeft) {
        Log(QStringLiteral("%1: another user's object is on the server; the command leaves it and all its parts")
                .arg(left.uri));
        SayDeleteLeft(left);
        SyncEntityAtNextPoll(left.entity);
        return false;
    }
    ++FCommandDepth;
    if (FRESTOnline || !FOfflineSpell) return true;
    // Offline after a refused sign-in: the command is made and kept whole for the next one.
    FCommandRecording = true;
    FCommandKept = std::move(kept);
    FCommandBefore.clear();
    for (IQV_RESTObject* obj : command.rewritten)
        if (obj != nullptr && OffersEntity(obj->GetRESTEntity())) FCommandBefore.insert(obj, LocalEntityJSON(obj));
    // What it may take out is kept as it is now: the command changes some of it before it
    // takes it out (a guest leaves his group first).
    FCommandTaken.clear();
    TRESTCommandParts parts = command.head->RESTCommandParts();
    parts.held += command.parts.held;
    QList<IQV_RESTObject*> held = command.held;
    held.append(command.head);
    for (const TRESTCommandParts::THeld& part : std::as_const(parts.held)) held.append(part.obj);
    for (IQV_RESTObject* obj : std::as_const(held))
        if (obj != nullptr && OffersEntity(obj->GetRESTEntity()) && !FCommandTaken.contains(obj)) FCommandTaken.insert(obj, TakenObjectOf(obj));
    return true;
}

void TQVRESTModule::EndCommand() {
    if (FCommandDepth == 0 || --FCommandDepth > 0) return;
    if (FSavedMarkDue && !FIdleTimer->isActive()) FIdleTimer->start(0);
    if (!FCommandRecording) return;
    FCommandRecording = false;
    TKeptCommand kept = std::exchange(FCommandKept, {});
    for (auto it = FCommandBefore.cbegin(); it != FCommandBefore.cend(); ++it) {
        IQV_RESTObject* obj = it.key();
        const QJsonObject now = LocalEntityJSON(obj);
        TKeptCommand::TRewritten changed;
        const auto note = [&](const QString& member) {
            changed.members.append(member);
            if (it.value().contains(member)) changed.before.insert(member, it.value().value(member));
            if (now.contains(member)) changed.after.insert(member, now.value(member));
        };
        for (auto m = now.begin(); m != now.end(); ++m)
            if (!SameRESTValue(obj, m.key(), m.value(), it.value().value(m.key()))) note(m.key());
        for (auto m = it.value().begin(); m != it.value().end(); ++m)
            if (!now.contains(m.key()) && !SameRESTValue(obj, m.key(), QJsonValue(), m.value())) note(m.key());
        if (changed.members.isEmpty()) continue;
        changed.key = RESTURIKey(obj->GetRESTURI());
        kept.rewritten.insert(obj, std::move(changed));
        // It tells the module when it goes.
        obj->FRESTQueued = true;
    }
    FCommandBefore.clear();
    FCommandTaken.clear();
    if ((kept.guards.isEmpty() && kept.vacant.isEmpty() && kept.rows.isEmpty()) ||
        (kept.deletions.isEmpty() && kept.made.isEmpty() && kept.rewritten.isEmpty() && kept.taken.isEmpty()))
        return;
    for (IQV_RESTObject* obj : std::as_const(kept.made)) kept.madekeys.insert(obj, RESTURIKey(obj->GetRESTURI()));
    FKeptCommands.append(std::move(kept));
}

QSet<QUuid> LeftObjectGUIDs(const TRESTLeftObjects& left, const QString& entity, const QString& member) {
    QSet<QUuid> keys;
    for (const QJsonObject& obj : left.value(entity))
        if (const QUuid key = GetJSONGUID(obj, member); !key.isNull()) keys.insert(key);
    return keys;
}

void TQVRESTModule::BeginUpload() {
    if (FUploadDepth++ > 0) return;
    FLeftByUpload.clear();
    FUploadLeftCount = 0;
}

void TQVRESTModule::EndUpload() {
    if (FUploadDepth == 0 || --FUploadDepth > 0) return;
    FLeftByUpload.clear();
    SayUploadDeletesLeft(std::exchange(FUploadLeftCount, 0));
}

void TQVRESTModule::SayUploadDeletesLeft(int count) {
    if (count <= 0) return;
    const QString text = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_UPLOAD_DELETES_LEFT"),
                                                   QStringLiteral("%d deleted here stay on the server: another user changed them since")),
                                    {count});
    Log(text);
    if (FHost) FHost->ShowStatusLine(text);
}

void TQVRESTModule::SettleKeptCommands() {
    QList<TKeptCommand> kept = std::exchange(FKeptCommands, {});
    // The deletions of the commands refused so far, which stay on the server.
    QHash<QString, TPendingDelete> undone;
    bool waiting = false;
    for (TKeptCommand& command : kept) {
        // Offline, or an earlier command got no answer: this one waits behind it, in its order.
        if (!FRESTOnline || waiting) {
            FKeptCommands.append(std::move(command));
            continue;
        }
        TPendingDelete left;
        // It took out here what a refused command made or changed: it was made on a change
        // that was not done, and goes back as that one does (said in its own words).
        const bool followed =
            std::any_of(command.taken.cbegin(), command.taken.cend(), [this](const TTakenObject& t) { return FNotDone.contains(t.key); });
        if (followed) left = FollowedRefusal(command);
        const int status = followed ? kDeleteLeft : ReadCommandGuards(command, &left, &undone);
        // No answer: the command and its parts wait for the next try.
        if (status == 0) {
            waiting = true;
            FKeptCommands.append(std::move(command));
            continue;
        }
        // Held (or gone already): its parts go as every kept change does.
        if (status != kDeleteLeft) continue;
        for (const QString& key : std::as_const(command.deletions))
            if (const auto it = FPendingDeletes.constFind(key); it != FPendingDeletes.constEnd()) undone.insert(key, it.value());
        FNotDone.unite(command.madegone);
        for (const QString& key : std::as_const(command.madekeys)) FNotDone.insert(key);
        for (const TKeptCommand::TRewritten& change : std::as_const(command.rewritten)) FNotDone.insert(change.key);
        for (auto it = command.rewrittengone.cbegin(); it != command.rewrittengone.cend(); ++it) FNotDone.insert(it.key());
        RefuseKeptCommand(command, left);
    }
    // What a refused command left for the later ones matters no more once none is left.
    if (FKeptCommands.isEmpty()) {
        FWentBack.clear();
        FTakeBackLater.clear();
        FNotDone.clear();
    }
}

bool TQVRESTModule::KeptBefore(TKeptCommand& command, const QString& uri, const QString& entity, const QJsonObject& row,
                               QHash<QString, TPendingDelete>& undone) {
    const QString key = RESTURIKey(uri);
    // Deleted by a change kept before it, which goes: this program's, while nobody changed it.
    if (const auto it = FPendingDeletes.constFind(key); it != FPendingDeletes.constEnd())
        return StillHeldOnServer(it.value(), row, nullptr);
    // Deleted by an earlier command that was refused: it stays there, so it goes with this head.
    if (const auto it = undone.constFind(key); it != undone.constEnd()) {
        if (!StillHeldOnServer(it.value(), row, nullptr)) return false;
        FPendingDeletes.insert(key, it.value());
        command.deletions.append(key);
        undone.erase(it);
        return true;
    }
    // Written by a change kept before it (or one whose own write went unconfirmed): this
    // program's, while the server holds the copy this program wrote over.
    if (FModifiedQueue.contains(key) ||
        std::any_of(FUnconfirmedWrites.cbegin(), FUnconfirmedWrites.cend(),
                    [&key](const IQV_RESTObject* obj) { return RESTURIKey(obj->GetRESTURI()) == key; })) {
        const auto held = FHeld.constFind(key);
        return held != FHeld.constEnd() &&
               StillHeldOnServer({uri, QString(), entity, held->created, held->modif, {}, {}}, row, nullptr);
    }
    return false;
}

int TQVRESTModule::ReadCommandGuards(TKeptCommand& command, TPendingDelete* left, QHash<QString, TPendingDelete>* undone) {
    for (const TPendingDelete& guard : command.guards) {
        // Offline (the sign-in may have been refused during a read): no answer.
        if (!FRESTOnline) return 0;
        QJsonObject server;
        const int status = ReadGuardCopy(guard.uri, server);
        const bool intohead = command.intohead && guard.uri == command.guards.constFirst().uri;
        if (status == 404) {
            // Gone already: its part's own guard finds that too. A head the command writes
            // into is no more to write into.
            if (!intohead) continue;
            *left = guard;
            left->lefttext = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_COMMAND_HEAD_GONE"),
                                                       QStringLiteral("%s was deleted by another user meanwhile; nothing was written to it")),
                                        {guard.name.isEmpty() || guard.name == guard.uri ? guard.entity : guard.name});
            return kDeleteLeft;
        }
        if (status != 200) return 0;
        // What another user changed in a head the command writes into is no part of it.
        if (intohead || StillHeldOnServer(guard, server, nullptr)) continue;
        *left = guard;
        if (!command.lefttext.isEmpty()) left->lefttext = command.lefttext;
        return kDeleteLeft;
    }
    // The rows of the head's that this client does not hold: another user made them meanwhile,
    // unless a change kept before the command made it so.
    for (const TRESTCommandParts::TRows& rows : std::as_const(command.rows)) {
        if (!FRESTOnline) return 0;
        const std::optional<QList<QJsonObject>> found = ReadRowsAnswer(rows.resource, false);
        if (!found) return 0;
        const QString entity = EntityOfListURI(rows.resource);
        for (const QJsonObject& row : *found) {
            if (!rows.Belongs(row)) continue;
            const QString uri = row.value(QStringLiteral("__resturi")).toString();
            if (command.heldkeys.contains(RESTURIKey(uri))) continue;
            // An object an earlier refused command took out here stays, as its refusal says: a
            // command that would write it over was made without it, and goes back too.
            if (undone != nullptr && rows.rewritten && undone->contains(RESTURIKey(uri))) {
                *left = FollowedRefusal(command);
                return kDeleteLeft;
            }
            if (undone != nullptr && KeptBefore(command, uri, entity, row, *undone)) continue;
            *left = TPendingDelete{uri, QString(), entity, 0, 0, {}, rows.name};
            return kDeleteLeft;
        }
    }
    for (const QString& uri : std::as_const(command.vacant)) {
        if (!FRESTOnline) return 0;
        QJsonObject server;
        const int status = ReadGuardCopy(uri, server);
        if (status == 404) continue;
        if (status != 200) return 0;
        const QString key = RESTURIKey(uri);
        const QString entity = uri.section(u'(', 0, 0).chopped(1);
        // Freed by a change kept before the command, which goes.
        if (undone != nullptr && FPendingDeletes.contains(key) && StillHeldOnServer(FPendingDeletes.value(key), server, nullptr))
            continue;
        *left = TPendingDelete{uri, QString(), entity, 0, 0, {}, command.vacanttext};
        // This program's own object stays there, as an earlier command that would have freed
        // the address was refused: that refusal is said, and this one in its own words.
        if (undone != nullptr && undone->contains(key) && StillHeldOnServer(undone->value(key), server, nullptr) &&
            !command.guards.isEmpty())
            *left = FollowedRefusal(command);
        return kDeleteLeft;
    }
    return 200;
}

TQVRESTModule::TPendingDelete TQVRESTModule::FollowedRefusal(const TKeptCommand& command) const {
    TPendingDelete head = command.guards.isEmpty() ? TPendingDelete{} : command.guards.constFirst();
    head.lefttext = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_KEPT_COMMAND_FOLLOWED"),
                                              QStringLiteral("%s stays as it was: it followed a change that was not done")),
                               {head.name.isEmpty() || head.name == head.uri ? head.entity : head.name});
    return head;
}

void TQVRESTModule::RefuseKeptCommand(const TKeptCommand& command, const TPendingDelete& left) {
    Log(QStringLiteral("%1: not as the command made offline needs it; the command leaves it and all its parts").arg(left.uri));
    // A seat of a plan taken back keeps the role reserved for it, which may come back only
    // after the plan (a removed role).
    const TQV_Seat::TDeferredRoleCheckScope seats;
    // Said once the command is taken back, with what of the planner's went with it.
    QStringList lost;
    // What it deleted here stays on the server, and comes back with the next poll of its list.
    for (const QString& key : command.deletions)
        if (const auto it = FPendingDeletes.constFind(key); it != FPendingDeletes.constEnd()) {
            SyncEntityAtNextPoll(it->entity);
            FPendingDeletes.erase(it);
        }
    // A head another user deleted takes nothing more: its own kept changes go with the command
    // (the refusal says so, once).
    if (command.intohead && !command.guards.isEmpty() && left.uri == command.guards.constFirst().uri) {
        const QString key = RESTURIKey(left.uri);
        FModifiedQueue.remove(key);
        FUnconfirmedWrites.removeIf([&key](IQV_RESTObject* obj) { return RESTURIKey(obj->GetRESTURI()) == key; });
    }
    // What it wrote goes here too where the object gives way (a seating of a swap or a move,
    // which takes itself out of the kept changes as it goes); the others keep their changes.
    QList<IQV_RESTObject*> made = command.made;
    while (!made.isEmpty()) {
        IQV_RESTObject* obj = made.takeFirst();
        // An object that went meanwhile (ForgetObject) is no longer among the kept commands'.
        if (FUnconfirmedWrites.contains(obj) || IsQueued(obj)) obj->RESTCommandRefused();
    }
    // What a later change took out of what it made or rewrote goes back with it, or is taken
    // back, where that change puts it back (when that change is refused too).
    FWentBack.unite(command.madegone);
    for (auto it = command.rewrittengone.cbegin(); it != command.rewrittengone.cend(); ++it) FTakeBackLater.insert(it.key(), it.value());
    // What it changed in the objects it rewrote is taken back here, and only that: the other
    // changes this user made of them, before the command or after it, stay and go to the server
    // as every kept change does. A member the object cannot take back here comes back from the
    // server with the next synchronisation of its list; other changes of this user's in the
    // object are merged then.
    for (auto it = command.rewritten.cbegin(); it != command.rewritten.cend(); ++it) TakeBackRewritten(it.key(), it.value(), lost);
    // What it took out here comes back as it was just before it, with this user's changes kept
    // for the sign-in.
    GiveBackTaken(command.taken, lost);
    SyncEntityAtNextPoll(left.entity);
    // A part refused it: the head it deleted here comes back too.
    if (!command.guards.isEmpty()) SyncEntityAtNextPoll(command.guards.constFirst().entity);
    SayDeleteLeft(left, lost);
}

void TQVRESTModule::GiveBackTaken(const QList<TTakenObject>& taken, QStringList& lost) {
    IQVDataServices* services = GetDataServices();
    TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
    if (event == nullptr || taken.isEmpty()) return;
    QList<IQV_RESTObjectList*> changed;
    // What an earlier refused command changed in them, taken back once they are there.
    QList<std::pair<IQV_RESTObject*, TKeptCommand::TRewritten>> takeback;
    // Put back as a synchronisation puts the server's objects into the lists: nothing goes to
    // the server while they come (their kept changes go afterwards, as kept).
    const bool loading = FHost && FHost->IsLoading();
    const bool syncing = FHost && FHost->IsSyncing();
    if (FHost) FHost->SetBusyFlags(loading, true);
    for (IQV_RESTObjectList* list : event->RESTLists()) {
        bool back = false;
        for (const TTakenObject& kept : taken) {
            if (kept.entity != list->GetRESTEntity() || kept.server.isEmpty()) continue;
            // Made by a refused command, it went back with that one.
            if (FWentBack.contains(kept.key)) continue;
            const QList<IQV_RESTObject*> members = list->GetEntryList();
            if (std::any_of(members.cbegin(), members.cend(), [&kept](IQV_RESTObject* obj) { return RESTURIKey(obj->GetRESTURI()) == kept.key; })) {
                Log(QStringLiteral("%1: this user made it anew since; that stays").arg(kept.server.value(QStringLiteral("__resturi")).toString()));
                continue;
            }
            IQV_RESTObject* obj = nullptr;
            {
                const TApplyingServerCopy applying(this);
                if (!ReadServerEntity(list->GetRESTEntity(), kept.server,
                                      [list, &kept, &obj, &lost] { list->PutBackFromJSON(kept.server, obj, kept.place, lost); }))
                    obj = nullptr;
            }
            if (obj == nullptr) continue;
            back = true;
            obj->SetModified(kept.modified);
            obj->FRESTHasBase = kept.hasbase;
            obj->FRESTBaseLocal = kept.baselocal;
            obj->FRESTBaseServer = kept.baseserver;
            obj->FRESTGivenUp = kept.givenup;
            if (kept.unconfirmed) WriteNotConfirmed(obj);
            if (kept.queued) {
                FModifiedQueue.insert(kept.key, obj);
                obj->FRESTQueued = true;
            }
            Log(QStringLiteral("%1: back as this user held it before the refused command").arg(obj->GetRESTURI()));
            if (const auto later = FTakeBackLater.constFind(kept.key); later != FTakeBackLater.constEnd()) {
                takeback.append({obj, later.value()});
                FTakeBackLater.erase(later);
            }
        }
        if (back) changed.append(list);
    }
    if (FHost) FHost->SetBusyFlags(loading, syncing);
    for (const auto& [obj, change] : std::as_const(takeback)) TakeBackRewritten(obj, change, lost);
    for (IQV_RESTObjectList* list : std::as_const(changed)) list->NotifyUpdate();
    if (FRESTOnline && !FModifiedQueue.isEmpty()) FIdleTimer->start(0);
}

void TQVRESTModule::TakeBackRewritten(IQV_RESTObject* obj, const TKeptCommand::TRewritten& change, QStringList& lost) {
    const auto unqueue = [this, obj] { FModifiedQueue.removeIf([obj](const auto& q) { return q.value() == obj; }); };
    if (TakeBackMembers(obj, change, lost)) {
        if (!DiffersFromAgreedCopy(obj))
            unqueue();
        else if (!IsQueued(obj))
            MarkModified(obj);
        return;
    }
    unqueue();
    SyncEntityAtNextPoll(obj->GetRESTEntity());
}

bool TQVRESTModule::TakeBackMembers(IQV_RESTObject* obj, const TKeptCommand::TRewritten& change, QStringList& lost) {
    const QJsonObject now = LocalEntityJSON(obj);
    bool here = true;
    for (const QString& member : change.members) {
        const QJsonValue current = now.value(member);
        const std::optional<QJsonValue> back =
            TakenBackValue(obj, member, change.before.value(member), change.after.value(member), current);
        if (back && SameRESTValue(obj, member, *back, current)) continue;
        if (back && (obj->TakeBackRESTMember(member, *back, lost) || TakeBackAsCopy(obj, member, *back))) {
            Log(QStringLiteral("%1: the change of %2 that the refused command made is taken back here; this user's other changes "
                               "of it stay")
                    .arg(obj->GetRESTURI(), member));
            continue;
        }
        here = false;
        if (!obj->FRESTGivenUp.contains(member)) obj->FRESTGivenUp.append(member);
    }
    return here;
}

bool TQVRESTModule::TakeBackAsCopy(IQV_RESTObject* obj, const QString& member, const QJsonValue& value) {
    QJsonObject copy = TakenObjectOf(obj).server;
    if (copy.isEmpty()) return false;
    copy.insert(member, value);
    bool read = false;
    {
        const TApplyingServerCopy applying(this);
        read = ReadServerEntity(obj->GetRESTEntity(), copy, [obj, &copy] { obj->SetDBDataJson(copy); });
    }
    return read && SameRESTValue(obj, member, LocalEntityJSON(obj).value(member), value);
}

std::optional<QJsonValue> TQVRESTModule::TakenBackValue(const IQV_RESTObject* obj, const QString& member, const QJsonValue& before,
                                                        const QJsonValue& after, const QJsonValue& now) const {
    // Nothing changed it since the command: it is as it was before.
    if (SameRESTValue(obj, member, now, after)) return before;
    // The command's change undone on the value as it is now: the value the command left is the
    // base, the value now one side and the value before the command the other. A part this
    // user changed again after the command (a table made smaller, then turned) goes back as it
    // was before the command too, as the refusal says it stays: the later change was made on
    // the command's version of it, and kept on the one before it would make neither (a table
    // with the seats of both).
    if (const std::optional<QJsonValue> back = obj->MergeRESTParts(member, after, now, after, before, [&](const TRESTPartQuestion& q) {
            Log(QStringLiteral("%1: %2, %3: changed again after the refused command (%4); it goes back as it was before it (%5)")
                    .arg(obj->GetRESTURI(), member, q.Part, q.Mine, q.Theirs));
            return false;
        }))
        return *back;
    // A member merged part by part whose versions do not all read: not here.
    const auto keep = [](const TRESTPartQuestion&) { return true; };
    if (obj->MergeRESTParts(member, after, after, after, after, keep) || obj->MergeRESTParts(member, now, now, now, now, keep))
        return std::nullopt;
    // A value that is not merged by parts: a later change replaced the command's, and stays.
    return now;
}

bool TQVRESTModule::RowsStillHeld(const QList<TRESTCommandParts::TRows>& parts) {
    for (const TRESTCommandParts::TRows& rows : parts) {
        const std::optional<QList<QJsonObject>> found = ReadRowsAnswer(rows.resource, false);
        if (!found) return false;
        for (const QJsonObject& row : *found) {
            if (!rows.Belongs(row)) continue;
            const QString uri = row.value(QStringLiteral("__resturi")).toString();
            const auto held = FHeld.constFind(RESTURIKey(uri));
            if (held == FHeld.constEnd() ||
                !StillHeldOnServer({uri, QString(), EntityOfListURI(rows.resource), held->created, held->modif, {}, {}}, row, nullptr))
                return false;
        }
    }
    return true;
}

bool TQVRESTModule::PartOfKeptCommand(const QString& key) const {
    return std::any_of(FKeptCommands.cbegin(), FKeptCommands.cend(),
                       [&key](const TKeptCommand& command) { return command.deletions.contains(key); });
}

void TQVRESTModule::GiveUpMembers(IQV_RESTObject* obj, const QJsonObject& server) {
    const QJsonObject local = LocalEntityJSON(obj);
    const QJsonObject theirs = ServerEntityJSON(obj, server);
    if (!obj->FRESTHasBase) {
        // Without a base, what differs from the server counts as this user's change.
        obj->FRESTBaseLocal = theirs;
        obj->FRESTBaseServer = theirs;
        obj->FRESTHasBase = true;
    }
    for (const QString& member : std::as_const(obj->FRESTGivenUp)) {
        obj->FRESTBaseLocal.insert(member, local.value(member));
        obj->FRESTBaseServer.insert(member, theirs.value(member));
    }
    obj->FRESTGivenUp.clear();
}

void TQVRESTModule::SyncEntityAtNextPoll(const QString& entity) {
    IQVDataServices* services = GetDataServices();
    if (TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr)
        if (event->ModifTracking() != nullptr) event->ModifTracking()->SyncAtNextPoll(entity);
}

} // namespace qv
