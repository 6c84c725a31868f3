#pragma once

// Comparing server JSON values by kind and text, as the two-way synchronisation needs.

#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>

namespace qv {

// 0 none (missing), 1 whole number, 2 number with a fraction, 3 string, 4 boolean, 5 array,
// 6 object, 7 null.
int GetJSONKind(const QJsonValue& value);

// Equal kinds and equal content: arrays element by element in order, objects member by member
// with the same member count, everything else by its text.
bool JSONEquals(const QJsonValue& a, const QJsonValue& b);

// As JSONEquals, but for two objects only a's members count: those named in `ignore` (exact
// names) are skipped, every other one must equal b's member of that name. Members that only b
// has are not noticed.
bool JSONEqualsIgnoring(const QJsonValue& a, const QJsonValue& b, const QStringList& ignore);

// A member of a server entity by its name compared without regard to case (the exact name
// first); undefined when absent. Servers spell the entity's properties as their metadata does.
QJsonValue JSONMemberIgnoringCase(const QJsonObject& json, QLatin1String name);
QJsonValue JSONMemberIgnoringCase(const QJsonObject& json, const QString& name);

} // namespace qv
