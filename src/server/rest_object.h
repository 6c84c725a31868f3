#pragma once

// What the server client asks of the objects and lists it keeps in step with the server, and
// what those objects ask of the server client. The objects belong to the model; the client
// implements IQVRESTClient and is reached through the data services (RESTClient), which give
// nullptr when no server is configured.

#include "plan/plan_types.h"
#include "server/audit_data.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace qv {

class TGenericDataSet;

// A part of a member both users changed, each otherwise, as the user is asked about it: the
// part and each side's value, in words ("Seat 4 at Table 1, blocked or hidden"; never keys).
struct TRESTPartQuestion {
    QString Part;
    QString Mine;
    QString Theirs;
};

class IQV_RESTObject;

// What a command whose head is an object writes or leaves behind with it on the server (a
// guest's seating, ticket and relations; a room's seatings; a group's members), read with the
// head before any part of the command is written (see IQVRESTClient::BeginCommand).
struct TRESTCommandParts {
    // A part this client holds, named in words for the user ("the relation to Bert Meier").
    struct THeld {
        IQV_RESTObject* obj = nullptr;
        QString name;
    };
    // The server's rows that belong to the head: those of the list at `resource` (an entity set
    // with its filter) whose GUID member `member` is one of `keys`, or, where `belongs` is given,
    // those it takes (a room whose plan reserves a seat for a role). Each must be one of the
    // parts this client holds: another (a row another user made or changed meanwhile) refuses
    // the command, named `name`. Rows of a member the server does not keep are not read.
    struct TRows {
        QString resource;
        QString member;
        QSet<QUuid> keys;
        QString name;
        std::function<bool(const QJsonObject&)> belongs = {};
        // The command writes these rows without the head (a member leaves the group, a guest
        // loses the role) instead of deleting them with it.
        bool rewritten = false;
        bool Belongs(const QJsonObject& row) const;
    };
    QList<THeld> held;
    QList<TRows> rows;
    // Parts this client holds that the command writes without reading them first (a guest whose
    // role a removed role takes off): what another user changed in one is merged with the
    // write, not a refusal, and a server row of theirs is no other user's.
    QList<IQV_RESTObject*> known;
};

// A server-backed object. Objects are owned by their lists; the interface never owns.
class IQV_RESTObject {
public:
    // An object that was ever queued for the batch persist leaves the queue here.
    virtual ~IQV_RESTObject();

    // Creates `dbdata` when it is null and copies the object's record into it; the caller
    // owns the copy.
    virtual void GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const = 0;
    virtual TAuditData GetAuditData() const = 0;
    // Takes the server's data of the object (a JSON entity).
    virtual void SetDBDataJson(const QJsonObject& json) = 0;
    virtual void SetAuditDataJson(const QJsonObject& json) = 0;
    virtual QString GetObjectClassName() const = 0;
    virtual QString GetRESTURI() const = 0;
    virtual void SetRESTURI(const QString& uri) = 0;
    // The entity type ("User") and the entity set a new object is posted to ("Users").
    virtual QString GetRESTEntity() const = 0;
    virtual QString GetRESTCreateURI() const = 0;
    virtual void SetModified(bool bValue) = 0;
    virtual bool IsModified() const = 0;
    // Called by the server client after Delete of the owning list, before it frees the object.
    virtual void BeforeDestroy() = 0;

    // The seat category of a seat or a guest; false for objects that carry none. The rights
    // checks (CanModifyObject of a user) read it.
    virtual bool GetAuthCategory(TAuthCategory& category) const {
        Q_UNUSED(category);
        return false;
    }

    // How the object is named to the user when the server asks about it (a guest's name); its
    // URI unless the object knows better.
    virtual QString GetRESTDisplayName() const { return GetRESTURI(); }

    // The names a field of the object's record goes to the server under: its own, and those the
    // object writes it as (a guest's picture as "FK_image_ID"). The server keeps the field when
    // its metadata has any of them.
    virtual QStringList RESTNamesOfField(const QString& field) const { return {field}; }

    // Whether the user edited the object in a way that goes to the server later, not as each
    // edit is made (a room's plan while its Room Design is open).
    virtual bool HoldsEditsForLater() const { return false; }

    // Whether the object only mirrors what this client holds in another list (the number of a
    // seat, which its room's plan gives): its members go to the server as they are here, and a
    // server copy that differs is written over, never merged with them or asked about.
    virtual bool MirrorsLocalData() const { return false; }

    // Whether a member of the object's entity is worked out from another server list (a
    // guest's link texts from the relations). Such a member goes to the server as this client
    // has it, but the server's copy of it is never taken, compared or asked about: the other
    // list brings what it stands for.
    virtual bool IsDerivedRESTMember(const QString& member) const {
        Q_UNUSED(member);
        return false;
    }

    // Whether two values of a member that differ as JSON stand for the same thing all the same
    // (a floor plan another program wrote in its own way). Only the comparisons of this
    // client's copy with the server's ask it; the server client takes no value in any of its
    // spellings (null, an empty text, the zero key) as alike by itself.
    virtual bool SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const {
        Q_UNUSED(member);
        Q_UNUSED(a);
        Q_UNUSED(b);
        return false;
    }
    // Whether the object tells the user itself when the server refuses to create it because
    // another user's object took its address meanwhile (409, a seat taken): then that answer is
    // no fault for the log window.
    virtual bool SaysRefusedCreation() const { return false; }
    // The server refused to create the object kept for the next sign-in (409): another user's
    // object took its address meanwhile (a seat). An object that gives way then leaves its
    // list, is freed and says so, as when the server refuses it online; others stay and their
    // list's synchronisation settles them.
    virtual void RESTCreateRefused() {}
    // What the user is told when the server holds another user's newer object at this object's
    // address, which this client's deletion therefore left (a seat another user took meanwhile);
    // empty where the common words serve.
    virtual QString RESTDeleteLeftText() const { return QString(); }
    // Where the object stands in its list when the order shows to the user (a room's page among
    // the rooms'): the keys of the objects after it, in their order, as the list knows them
    // (IQV_RESTObjectList::PutBack); nothing where the order does not matter.
    virtual QStringList RESTPlace() const { return {}; }
    // What a command with the object as its head writes or leaves behind with it (see
    // TRESTCommandParts); nothing for an object that stands alone.
    virtual TRESTCommandParts RESTCommandParts() const { return {}; }
    // The object was made as a part of a command that the server refused as a whole at the
    // sign-in after an offline spell (its head stayed there as another user changed it): it was
    // never sent and goes here too, without a word of its own (the command's refusal is said).
    // Objects that are not made by such commands keep the default, which does nothing.
    virtual void RESTCommandRefused() {}
    // Such a refused command changed a member of this object, which it did not delete: the
    // member takes `value` here, the object as this user has it with only that command's change
    // taken back (see IQVRESTClient::BeginCommand). It is this user's own change from now on,
    // and goes to the server as every kept change does. False where the object takes no value
    // of the member this way: the client then puts the value in as it puts in a server copy
    // (SetDBDataJson of the object with that value), and where that does not take, the member
    // comes from the server's copy at the next synchronisation, as if this user had not changed
    // it. What the planner made on the part that goes back and that goes with it (a guest
    // seated on a seat the command made) is added to `lost` in words, for the refusal to say.
    virtual bool TakeBackRESTMember(const QString& member, const QJsonValue& value, QStringList& lost) {
        Q_UNUSED(member);
        Q_UNUSED(value);
        Q_UNUSED(lost);
        return false;
    }
    // A member's value in words the user reads when asked about it (a floor plan by its
    // tables); empty where the value's own text serves.
    virtual QString RESTValueText(const QString& member, const QJsonValue& value) const {
        Q_UNUSED(member);
        Q_UNUSED(value);
        return QString();
    }
    // A list or composite member both users changed (a role's member roles, a floor plan, its
    // print areas, a report's settings), merged part by part: each side's additions, removals
    // and changes against its base (the value as this client had it, and as the server had it,
    // when they last agreed). A part both changed, each otherwise, goes to `ask` (true keeps
    // this user's). Nothing where the member is not merged by parts, or a value does not
    // read: then the whole member is asked about.
    virtual std::optional<QJsonValue> MergeRESTParts(const QString& member, const QJsonValue& basemine,
                                                     const QJsonValue& mine, const QJsonValue& basetheirs,
                                                     const QJsonValue& theirs,
                                                     const std::function<bool(const TRESTPartQuestion&)>& ask) const {
        Q_UNUSED(member);
        Q_UNUSED(basemine);
        Q_UNUSED(mine);
        Q_UNUSED(basetheirs);
        Q_UNUSED(theirs);
        Q_UNUSED(ask);
        return std::nullopt;
    }

private:
    friend class TQVRESTModule;
    bool FRESTQueued = false;
    // A batch with this object failed without a clear answer: the server may hold the change.
    bool FRESTSendUncertain = false;
    // What this client and the server last agreed on (at loading, or when the server confirmed
    // a change), each as the body this client sends: the object's own members then, and the
    // server's. The Ts_modif of that moment is the object's audit data. A later comparison
    // tells the fields this user changed from those another user changed.
    bool FRESTHasBase = false;
    QJsonObject FRESTBaseLocal;
    QJsonObject FRESTBaseServer;
    // Members a refused command changed here while offline: the next synchronisation takes
    // them from the server's copy, as if this user had not changed them.
    QStringList FRESTGivenUp;
};

// The server's objects an upload left on the server because another user changed them since
// this client held them, by entity type ("Guest"), each as the server sent it.
using TRESTLeftObjects = QHash<QString, QList<QJsonObject>>;
// The GUIDs a member holds in the left objects of an entity type (the keys of the guests left).
QSet<QUuid> LeftObjectGUIDs(const TRESTLeftObjects& left, const QString& entity, const QString& member);

// A server-backed list of objects.
class IQV_RESTObjectList {
public:
    virtual ~IQV_RESTObjectList() = default;

    // All objects of the list (not owned by the caller).
    virtual QList<IQV_RESTObject*> GetEntryList() const = 0;
    virtual QString GetObjectClassName() const = 0;
    // Creates an object from a server entity and adds it to the list; `obj` is the new object,
    // or stays untouched for an undefined or null value.
    virtual void CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) = 0;
    virtual QString GetRESTEntity() const = 0;
    virtual QString GetRESTURI() const = 0;
    // Detaches the object from the list; the caller frees it.
    virtual void Delete(IQV_RESTObject* obj) = 0;
    virtual void SetModified(bool bValue) = 0;
    virtual bool IsModified() const = 0;
    // Called after the list was synchronised.
    virtual void NotifyUpdate() = 0;
    // An object put back into the list (what a refused command took out here), made as
    // CreateObjectFromJSON makes it, at the place it had (IQV_RESTObject::RESTPlace): before the
    // first of the objects that were after it that the list still holds. What the planner made
    // here since that gives way to it (another seating of the same guest, made after the command
    // took this one) goes, and is said in words in `lost`, for the refusal to say.
    virtual void PutBackFromJSON(const QJsonValue& json, IQV_RESTObject*& obj, const QStringList& place, QStringList& lost) {
        Q_UNUSED(place);
        Q_UNUSED(lost);
        CreateObjectFromJSON(json, obj);
    }
    // Whether the list keeps its objects when the server lists none of them: a list that must
    // never be empty (the role tree needs its root role) and that the server may not have yet
    // (an event stored before its roles were). Then the server's empty answer deletes nothing.
    virtual bool KeepsObjectsWhenServerHasNone() const { return false; }
    // Whether the list only mirrors what this client holds elsewhere (the seat numbers of its
    // rooms' plans): its upload deletes every server object it lacks that it stands for. Any
    // other list's upload deletes only the server's objects this client held and no longer holds.
    virtual bool MirrorsLocalList() const { return false; }
    // Whether the list stands for the server's object (a JSON entity), so that an upload (the
    // local side wins) may delete it when the list lacks it. A list that holds only part of what
    // the server keeps (the seat numbers of the rooms this program holds) leaves the rest.
    virtual bool StandsFor(const QJsonObject& entity) const {
        Q_UNUSED(entity);
        return true;
    }
    // Whether the server's object belongs to one the upload under way left on the server (see
    // TRESTLeftObjects): a seating, ticket or relation of a guest, a seating on a seat of a room.
    // It stays there with it, and the upload does not delete it.
    virtual bool PartOfLeft(const QJsonObject& entity, const TRESTLeftObjects& left) const {
        Q_UNUSED(entity);
        Q_UNUSED(left);
        return false;
    }
    // The server's rows that belong to one of the list's objects, given as the server has it (a
    // guest's seatings, tickets and relations; a room's seatings; a group's members): an upload
    // deletes the object only while each of them is one this client held and nobody changed.
    virtual QList<TRESTCommandParts::TRows> PartsOfServerObject(const QJsonObject& entity) const {
        Q_UNUSED(entity);
        return {};
    }
    // The members of the object the upload under way leaves as the server has them, because they
    // tie it to an object the upload left there (a guest's group, which this client deleted and
    // another user changed): this client's value of them is not sent.
    virtual QStringList MembersKeptOnServer(IQV_RESTObject* obj, const QJsonObject& server,
                                            const TRESTLeftObjects& left) const {
        Q_UNUSED(obj);
        Q_UNUSED(server);
        Q_UNUSED(left);
        return {};
    }
};

// A field of a record as a planner applied it: its name and its label on the form.
struct TAppliedField {
    QString Field;
    QString Caption;
};

// The services of the server client that server-backed objects call.
class IQVRESTClient {
public:
    virtual ~IQVRESTClient() = default;
    // Copies the members of a JSON entity into the record, converting each by the entity
    // property type of the server's metadata.
    virtual void UpdateDatasetFromJSON(IQV_RESTObject* obj, TGenericDataSet* dataset,
                                       const QJsonObject& json) = 0;
    // Sends DELETE for the object; nothing when offline, loading or synchronising. The server's
    // object is deleted only while it is still the one this client holds: another user's newer
    // object at its address (a seating on the same seat) stays, and the user is told.
    virtual void DeleteRESTObject(IQV_RESTObject* obj) = 0;
    // The status of a deletion left undone for that reason.
    static constexpr int kDeleteLeft = 412;
    // DELETE with the server's answer: the HTTP status, 0 when nothing was sent or answered.
    virtual int DeleteRESTObjectStatus(IQV_RESTObject* obj) {
        DeleteRESTObject(obj);
        return 0;
    }
    // DELETE also while the program loads or synchronises (what it reads there may call for
    // it); the HTTP status, 0 when nothing was sent or answered.
    virtual int DeleteRESTObjectForce(IQV_RESTObject* obj) { return DeleteRESTObjectStatus(obj); }
    // Queues a modified object (a room record) for the batch sent when the program is idle;
    // ignored when offline, while loading or while synchronising.
    virtual void MarkModified(IQV_RESTObject* obj) { Q_UNUSED(obj); }
    // A planner applied fields of the object (named `words`) of the open server event `event`:
    // those the server does not keep are held here and said (see TQVRESTModule).
    virtual void FieldsApplied(const QUuid& event, IQV_RESTObject* obj, const QString& words,
                               const QList<TAppliedField>& fields) {
        Q_UNUSED(event);
        Q_UNUSED(obj);
        Q_UNUSED(words);
        Q_UNUSED(fields);
    }
    // Another event took the open one's place (opened, new, loaded from the server): what the
    // planner let go of the event she left goes now.
    virtual void EventReplaced() {}
    // Queues an object this program changed of its own accord while it took another user's
    // changes (a group's role that gave up its id to a role another user made moves the seats
    // and guests that had it): it goes with the first batch once the synchronisation is over,
    // and until then it counts as holding a change of this user's. Outside a synchronisation
    // it is MarkModified.
    virtual void MarkModifiedAfterSync(IQV_RESTObject* obj) { MarkModified(obj); }
    // Whether the object as this client has it differs from the copy it and the server last
    // agreed on (true when there is none).
    virtual bool DiffersFromAgreedCopy(IQV_RESTObject* obj) {
        Q_UNUSED(obj);
        return true;
    }
    // Whether the object holds changes of this user that the server does not have yet: queued,
    // under way, not confirmed, or held for later (a plan in Room Design).
    virtual bool HoldsUnsavedChanges(IQV_RESTObject* obj) const {
        Q_UNUSED(obj);
        return false;
    }

    // A command that writes several server objects (a guest with his seating, ticket and
    // relations; a room with the seatings of its seats and their numbers; a group with its
    // members; the two seatings of a swap) goes only as far as its head: the head and the
    // objects the command must find as this client holds them are read from the server before
    // any part is written. When another user changed one of them meanwhile, the command is
    // refused: it is said once, in `lefttext` or else in the words of the object that stayed,
    // and the caller changes nothing of it, here or on the server. Offline after a refused
    // sign-in the command is made here and kept whole: at the next sign-in its head decides
    // again for every part, and a refusal then takes back what it changed in `rewritten`
    // (objects the command changes but does not delete, which must outlive it). `vacant`: the
    // addresses where the command makes new objects (a seat a guest moves to); another user's
    // object there refuses the command too, said in `vacanttext`. Besides `held`, the head names
    // its own parts (RESTCommandParts): each is read with it, and a row of the server's that
    // belongs to the head but that this client does not hold (another user's seating in a room,
    // a new member of a group) refuses the command as a changed part does, said once, naming
    // the part. `intohead`: the command writes into its head (guests made in a group) and needs
    // it only to be there: a head another user deleted refuses it, said as such; one another
    // user changed does not, and its parts are not read.
    // `parts`: parts the command names beside its head's own (those of the roles that go with a
    // removed role).
    struct TCommand {
        IQV_RESTObject* head = nullptr;
        QList<IQV_RESTObject*> held;
        QList<IQV_RESTObject*> rewritten;
        QString lefttext;
        QStringList vacant;
        QString vacanttext;
        bool intohead = false;
        TRESTCommandParts parts;
        // The command of a head alone.
        static TCommand Of(IQV_RESTObject* head) {
            TCommand command;
            command.head = head;
            return command;
        }
    };
    // False when the command is refused (EndCommand is then not called); true when it goes,
    // also when the event is not on the server. Commands begun within a command are its parts.
    virtual bool BeginCommand(const TCommand& command) {
        Q_UNUSED(command);
        return true;
    }
    virtual void EndCommand() {}
    // An upload of the whole event (every list, the local side winning) begins or ends: while it
    // runs, what belongs to an object whose deletion it left on the server stays there too (see
    // PartOfLeft and MembersKeptOnServer of the lists).
    virtual void BeginUpload() {}
    virtual void EndUpload() {}

    // Whole-event steps. A client that is not connected does nothing and answers false.
    virtual bool IsOnline() const { return false; }
    // Offline after a refused sign-in: changes are kept and go with the next one.
    virtual bool KeepsChangesOffline() const { return false; }
    virtual void SetOnline(bool online) { Q_UNUSED(online); }
    // POST and PUT of one object; reading it back from the server.
    virtual void CreateRESTObject(IQV_RESTObject* obj) { Q_UNUSED(obj); }
    // POST with the server's answer: the HTTP status (201: created; 409: the server holds an
    // object of that key already), 0 when nothing was sent or answered.
    virtual int CreateRESTObjectStatus(IQV_RESTObject* obj) {
        CreateRESTObject(obj);
        return 0;
    }
    virtual void UpdateRESTObject(IQV_RESTObject* obj) { Q_UNUSED(obj); }
    // The upload of one object: created when the server has none of it, else written with
    // what differs from the server's copy; the HTTP status (200 when nothing was to send).
    virtual int UploadRESTObject(IQV_RESTObject* obj) {
        if (ObjectStatus(obj) == 404)
            CreateRESTObject(obj);
        else
            UpdateRESTObject(obj);
        return 0;
    }
    virtual void ReadRESTObject(IQV_RESTObject* obj) { Q_UNUSED(obj); }
    // ReadRESTObject with the server's answer: 200 when the object was read, else the HTTP
    // status the server answered (404: it has no such object); 0 when no answer came.
    virtual int ReadRESTObjectAnswered(IQV_RESTObject* obj) {
        ReadRESTObject(obj);
        return 0;
    }
    // The HTTP status the server answers for the object's URI (200: it has the object, 404:
    // it has none); 0 when no answer came or the client is offline.
    virtual int ObjectStatus(IQV_RESTObject* obj) {
        Q_UNUSED(obj);
        return 0;
    }
    // Brings a list in line with the server: the local side wins, the server wins, or each
    // object by its modification time. False when the list could not be read or the server
    // refused what was sent. The local side winning sends what this client made or changed
    // since the copy it and the server last agreed on; an object it held unchanged that the
    // server no longer has was deleted by another user and goes here too. smUploadAll sends
    // every object, whatever the server kept (an event the server had not, or no more).
    enum TSyncMode { smLocalWins, smServerWins, smTwoWay, smUploadAll };
    virtual bool SyncList(IQV_RESTObjectList* list, TSyncMode mode) {
        Q_UNUSED(list);
        Q_UNUSED(mode);
        return false;
    }
    // GET of the list's URI with the parameters appended after "?" (or "&" when the URI holds
    // one); the JSON answer, or an undefined value when there is none.
    virtual QJsonValue MakeRESTQueryJson(IQV_RESTObjectList* list, const QString& params) {
        Q_UNUSED(list);
        Q_UNUSED(params);
        return {};
    }
    // GET of a resource relative to the server's address; the JSON answer, or an undefined
    // value when there is none.
    virtual QJsonValue PerformRESTRequestJSon(const QString& resource) {
        Q_UNUSED(resource);
        return {};
    }
    // The same for a query not every server takes (a filter of several conditions): a server
    // that refuses it (a 4xx answer other than 401 and 403, or 501) is no fault to show, the
    // caller goes on another way; status gets the answer's status (0: none).
    virtual QJsonValue PerformRESTQueryJSon(const QString& resource, int& status) {
        status = 0;
        return PerformRESTRequestJSon(resource);
    }
};

// Whether the status answers that the server does not take a query (see PerformRESTQueryJSon).
inline bool QueryRefused(int status) {
    return (status >= 400 && status < 500 && status != 401 && status != 403) || status == 501;
}

// One command of several server writes for its scope (see IQVRESTClient::BeginCommand); a
// null client lets every command go.
class TRESTCommand {
public:
    TRESTCommand(IQVRESTClient* client, const IQVRESTClient::TCommand& command)
        : FClient(client), FGoes(client == nullptr || client->BeginCommand(command)) {}
    ~TRESTCommand() {
        if (FClient != nullptr && FGoes) FClient->EndCommand();
    }
    TRESTCommand(const TRESTCommand&) = delete;
    TRESTCommand& operator=(const TRESTCommand&) = delete;
    // The server holds another user's newer copy of the head (said): nothing is to change.
    bool Refused() const { return !FGoes; }

private:
    IQVRESTClient* FClient;
    bool FGoes;
};

} // namespace qv
