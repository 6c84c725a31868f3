/*
 * Polls one event's change trackers and turns them into a flag per entity type that says whether
 * its list must be read again. A poll, waiting or on a worker, fetches the rows and hands them to
 * ApplyTrackers, which compares each time with the last one stored and moves both time and flag.
 * Flags last only until the next answer is applied, so a caller that could not act on them calls
 * KeepFlagsForNextPoll before polling again. Types noted in FForced, from that call or from a
 * check made just before a write, are flagged by the next applied answer whatever its rows say.
 */
#include "server/modif_tracking.h"

#include "foundation/logger.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/rest_module.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

namespace qv {

namespace {

// The milliseconds of a "/Date(n)/" text; nothing for any other value.
std::optional<qint64> TrackerMillis(const QJsonValue& v) {
    // A value that is not a string becomes an empty text here and fails the prefix test.
    const QString t = v.toString();
    if (!t.startsWith(QLatin1String("/Date(")) || !t.endsWith(QLatin1String(")/"))) return std::nullopt;
    bool ok = false;
    // The prefix has 6 characters and the suffix 2: "/Date(1500)/" has 12, so 4 are taken from
    // position 6, giving 1500. Anything but a plain number between them, such as an added zone
    // offset, fails the conversion.
    const qint64 ms = QStringView(t).mid(6, t.size() - 8).toLongLong(&ok);
    if (!ok) return std::nullopt;
    return ms;
}

} // namespace

TModifTracking::TModifTracking(const QUuid& eventid) : FEventID(eventid) {
    FModifTimes.reserve(16);
    FModifStates.reserve(16);
}

const QStringList& TModifTracking::TrackedEntities() {
    static const QStringList entities{
        QStringLiteral("Event"),         QStringLiteral("Image"),           QStringLiteral("Guestgroup"),
        QStringLiteral("Role"),          QStringLiteral("Guest"),           QStringLiteral("Seating"),
        QStringLiteral("Ticket"),        QStringLiteral("Guestrelation"),   QStringLiteral("EventRoomlayout"),
        QStringLiteral("RoomObject"),    QStringLiteral("Report")};
    return entities;
}

QString TModifTracking::TrackersResource() const {
    return QStringLiteral("Modiftrackers?$filter=FK_event_ID eq ") + GUIDToODataLiteral(FEventID);
}

bool TModifTracking::PollUpdates(TQVRESTModule* module) {
    if (!module) module = TQVRESTModule::Instance();
    if (!module || !module->ERESTOnline()) return false;
    if (module->PersistModifiedBusy()) {
        qDebug("PollUpdates skipped due to pending modifications");
        return false;
    }
    return ApplyTrackers(module->PerformRESTRequestJSon(TrackersResource()), module->SessionID());
}

bool TModifTracking::StartPoll(TQVRESTModule* module, std::function<void(bool changed)> done) {
    if (!module || !module->ERESTOnline() || module->FetchBusy() || module->PersistModifiedBusy()) return false;
    // The callback holds a raw pointer to this tracker, so it must test this weak pointer before
    // it touches a member.
    const std::weak_ptr<bool> alive = FAlive;
    return module->FetchJSONAsync(TrackersResource(), module->PollTimeout(),
                                  [this, alive, module, done = std::move(done)](const TQVFetchedAnswer& answer) {
        if (alive.expired() || !module->ERESTOnline()) return;
        if (!answer.json.isObject()) {
            // No answer in time, or none that can be read: the next poll asks again.
            TQVLogger::Log(QStringLiteral("Modiftrackers: Status: %1 %2")
                               .arg(answer.status)
                               .arg(answer.error.isEmpty() ? QString::fromUtf8(answer.bodyhead.left(200)) : answer.error));
            if (done) done(false);
            return;
        }
        // Applying the answer would store the new times, and a caller too busy to synchronise
        // would lose the changes. Dropped here, the stored times stay old and the next poll finds
        // the same rows newer.
        if (module->PersistModifiedBusy() || module->Waiting() || module->HostBusy()) return;
        const bool changed = ApplyTrackers(answer.json, module->SessionID());
        if (done) done(changed);
    });
}

void TModifTracking::KeepFlagsForNextPoll() {
    for (auto it = FModifStates.cbegin(); it != FModifStates.cend(); ++it)
        if (it.value()) {
            // Without a stored time the next row of this type counts as seen for the first time
            // and is flagged again.
            FModifTimes.remove(it.key());
            // A later write of this session's own would otherwise hide them from the next poll.
            FForced.insert(it.key());
        }
}

QSet<QString> TModifTracking::KindsChangedSince(const QJsonValue& answer) const {
    const QJsonValue results = answer.toObject().value(QStringLiteral("d")).toObject().value(QStringLiteral("results"));
    if (!results.isArray()) return {};
    QSet<QString> kinds = FForced;
    for (auto it = FModifStates.cbegin(); it != FModifStates.cend(); ++it)
        if (it.value()) kinds.insert(it.key());
    for (const QJsonValue& v : results.toArray()) {
        const QJsonObject row = v.toObject();
        const QString e = JSONMemberIgnoringCase(row, QLatin1String("Entity")).toString();
        const std::optional<qint64> t = TrackerMillis(row.value(QStringLiteral("Ts_modif")));
        if (!t) continue;
        // A type never seen has time 0, so any positive time counts as newer.
        if (*t > ModifTime(e)) kinds.insert(e);
    }
    return kinds;
}

void TModifTracking::KeepOtherSessionsChanges(const QJsonValue& answer, const QString& ownsession) {
    const QJsonValue results = answer.toObject().value(QStringLiteral("d")).toObject().value(QStringLiteral("results"));
    for (const QJsonValue& v : results.toArray()) {
        const QJsonObject row = v.toObject();
        const QString e = JSONMemberIgnoringCase(row, QLatin1String("Entity")).toString();
        const std::optional<qint64> t = TrackerMillis(row.value(QStringLiteral("Ts_modif")));
        const QJsonValue sessid = JSONMemberIgnoringCase(row, QLatin1String("Sessid"));
        // This must run before the write, while the row still names the other session. The stored
        // time is left alone; only the forced flag is noted.
        if (t && *t > ModifTime(e) && sessid.isString() && sessid.toString() != ownsession) FForced.insert(e);
    }
}

bool TModifTracking::ApplyTrackers(const QJsonValue& answer, const QString& own) {
    if (!answer.isObject()) return false;
    const QJsonValue results = answer.toObject().value(QStringLiteral("d")).toObject().value(QStringLiteral("results"));
    // Leaving before any member is touched keeps the forced types waiting for a usable answer.
    if (!results.isArray()) {
        TQVLogger::Log(QStringLiteral("Modiftrackers: the answer has no \"d.results\"; nothing is changed"));
        return false;
    }
    const QStringList& known = TrackedEntities();
    bool result = false;
    // The flags the last poll set by force hold until this one, as the trackers' flags do.
    for (const QString& e : std::as_const(FForcedFlags)) FModifStates.insert(e, false);
    // Copied before FForced is emptied below, so that the next call can lower flags for which no
    // row arrives.
    FForcedFlags = FForced;
    for (const QJsonValue& v : results.toArray()) {
        const QJsonObject row = v.toObject();
        const QString e = JSONMemberIgnoringCase(row, QLatin1String("Entity")).toString();
        const std::optional<qint64> t = TrackerMillis(row.value(QStringLiteral("Ts_modif")));
        const QJsonValue sessid = JSONMemberIgnoringCase(row, QLatin1String("Sessid"));
        // A skipped row leaves the stored time of its type as it was.
        if (!known.contains(e) || !t || !sessid.isString()) continue;
        if (sessid.toString() == own) {
            // This program's own write: a tracker names only the last writer, so another
            // session's write of the kind since the last read may lie behind it. The kind is
            // read again once after each such write.
            const auto it = FModifTimes.constFind(e);
            // With 1000 stored, an own row of 1500 raises the flag and stores 1500; the same row
            // at the next poll is no longer newer and lowers it.
            const bool newer = it == FModifTimes.cend() || *t > it.value();
            FModifStates.insert(e, newer);
            if (newer) {
                FModifTimes.insert(e, *t);
                result = true;
            }
        } else if (auto it = FModifTimes.find(e); it != FModifTimes.end()) {
            if (*t > it.value()) {
                FModifStates.insert(e, true);
                it.value() = *t;
                result = true;
            } else {
                // No newer time since the last poll: the flag raised then ends here.
                FModifStates.insert(e, false);
            }
        } else {
            FModifStates.insert(e, true);
            FModifTimes.insert(e, *t);
            result = true;
        }
    }
    // Done after the rows, since a row with an unchanged time would lower the flag again.
    for (const QString& e : std::as_const(FForced)) {
        FModifStates.insert(e, true);
        result = true;
    }
    FForced.clear();
    return result;
}

} // namespace qv
