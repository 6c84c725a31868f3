#pragma once

// What other users changed in a server event: the server keeps, per event and entity type, the
// time of the last change and the session that made it ("Modiftrackers"). The tracker reads
// them and flags the entity types that another session changed since the last look; the event
// then synchronises exactly those lists.

#include <QHash>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>

namespace qv {

class TQVRESTModule;

class TModifTracking {
public:
    // The tracker of the event with this id.
    explicit TModifTracking(const QUuid& eventid);
    const QUuid& EventID() const { return FEventID; }

    // The entity types a tracker row may name, in the order their lists are synchronised.
    static const QStringList& TrackedEntities();

    // Reads the event's trackers from the server module (the program's one module when none is
    // given) and updates the flags; true when at least one entity type is to be read again:
    // another session changed it, or this program wrote it since it was last read (a tracker
    // names only the last writer, so another session's write may lie behind this one's).
    // Skipped (false, no flag changed) while a batch persist is under way, without an answer,
    // and for an answer without "d.results"; rows of unknown entity types or with unreadable
    // times are left out.
    bool PollUpdates(TQVRESTModule* module = nullptr);
    // The same without waiting: the trackers are read on a worker (given up after the module's
    // poll time-out) and `done` gets, on this thread, whether another session changed an
    // entity type. Nothing is applied, and `done` is not called, when the tracker is destroyed
    // first or the program is busy (loading, synchronising, persisting, waiting) when the
    // answer comes: the next poll sees the same changes. False when not started (offline, a
    // poll or batch persist under way).
    bool StartPoll(TQVRESTModule* module, std::function<void(bool changed)> done);
    // The trackers' resource of the event.
    QString TrackersResource() const;
    // Updates the flags from a trackers answer of the server (see PollUpdates).
    bool ApplyTrackers(const QJsonValue& answer, const QString& ownsession);
    // The flagged entity types could not be synchronised now: the next poll flags them again.
    void KeepFlagsForNextPoll();
    // The server holds changes of the entity type that this program lacks (it refused a change
    // for them): the next poll flags it, whoever its tracker names.
    void SyncAtNextPoll(const QString& entity) { FForced.insert(entity); }
    // The entity types that may hold changes this program has not taken, by a trackers answer
    // read apart from the poll: those flagged and waiting for their synchronisation, and those
    // whose tracker is newer than the last change known (whoever made it). Changes nothing;
    // none without an answer.
    QSet<QString> KindsChangedSince(const QJsonValue& answer) const;
    // The same answer, read just before this session writes (a drop): the entity types another
    // session changed since the last poll are flagged by the next poll, which this session's
    // write would otherwise hide (a tracker names only the last writer).
    void KeepOtherSessionsChanges(const QJsonValue& answer, const QString& ownsession);
    // The flag of the entity type; false for a type never seen.
    bool IsModified(const QString& entity) const { return FModifStates.value(entity, false); }
    void SetModified(const QString& entity, bool bValue) { FModifStates.insert(entity, bValue); }
    // Expires with the tracker, that is with the event it tracks: an answer asked for by a poll
    // knows whether that event is still open, also when the same event was loaded afresh since.
    std::weak_ptr<bool> Liveness() const { return FAlive; }
    // The last known change of the entity type (ms since 1970 UTC); 0 for a type never seen.
    qint64 ModifTime(const QString& entity) const { return FModifTimes.value(entity, 0); }

private:
    QUuid FEventID;
    QHash<QString, qint64> FModifTimes;
    QHash<QString, bool> FModifStates;
    // Flagged by the next poll whatever the trackers say (a tracker names only the last writer).
    QSet<QString> FForced;
    // The entity types the last poll flagged by force.
    QSet<QString> FForcedFlags;
    // Lets a poll's answer know whether the tracker is still there.
    std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

} // namespace qv
