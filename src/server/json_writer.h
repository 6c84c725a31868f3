#pragma once

// JSON text as the server receives it. Reading goes through QJsonDocument; writing goes through
// these functions because QJsonDocument sorts the members of an object and writes UTF-8: the
// server gets the members in the order they were added, and every character below 32 or above
// 127 as "\u" and four hexadecimal digits, so the text is plain ASCII.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

namespace qv {

// A JSON object whose members keep the order in which they were added.
class TJsonOrderedObject {
public:
    // Adds the member at the end, or replaces the value of a member of that name in place.
    void Insert(const QString& name, const QJsonValue& value);
    bool Contains(const QString& name) const;
    QJsonValue Value(const QString& name) const;
    void Remove(const QString& name);
    qsizetype Count() const { return FMembers.size(); }
    bool IsEmpty() const { return FMembers.isEmpty(); }
    const QList<QPair<QString, QJsonValue>>& Members() const { return FMembers; }

    // The same members as an unordered QJsonObject (for reading and comparing).
    QJsonObject ToObject() const;
    // The members of a QJsonObject, in its (name) order.
    static TJsonOrderedObject FromObject(const QJsonObject& json);

    // The compact JSON text.
    QByteArray ToJson() const;

private:
    QList<QPair<QString, QJsonValue>> FMembers;
};

// A JSON string literal with quotes, escaped as above.
QByteArray JsonQuote(const QString& text);
// The compact JSON text of any value; nested objects in QJsonObject's order.
QByteArray WriteJsonValue(const QJsonValue& value);

} // namespace qv
