#pragma once

// What other users changed in a server event: the server keeps, per event and entity type, the
// time of the last change and the session that made it ("Modiftrackers"). The tracker reads
// them and flags the entity types that another session changed since the last look; the event
// then synchronises exactly those lists.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUuid>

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
    // given) and updates the flags; true when another session changed at least one entity type.
    // Skipped (false, no flag changed) while a batch persist is under way, without an answer,
    // and for an answer without "d.results"; rows of unknown entity types or with unreadable
    // times are left out.
    bool PollUpdates(TQVRESTModule* module = nullptr);
    // The flag of the entity type; false for a type never seen.
    bool IsModified(const QString& entity) const { return FModifStates.value(entity, false); }
    void SetModified(const QString& entity, bool bValue) { FModifStates.insert(entity, bValue); }
    // The last known change of the entity type (ms since 1970 UTC); 0 for a type never seen.
    qint64 ModifTime(const QString& entity) const { return FModifTimes.value(entity, 0); }

private:
    QUuid FEventID;
    QHash<QString, qint64> FModifTimes;
    QHash<QString, bool> FModifStates;
};

} // namespace qv
