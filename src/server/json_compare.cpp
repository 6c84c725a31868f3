/*
 * Decides whether two JSON values count as the same, and finds object members whose names may
 * differ in case. JSONEquals reduces both values to a kind number and goes on only when the kinds
 * agree; arrays and objects then recurse, while numbers are compared through the text
 * WriteJsonValue gives them. JSONEqualsIgnoring loosens this for the outermost object and leaves
 * the rest to JSONEquals.
 */
#include "server/json_compare.h"

#include "server/json_writer.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace qv {

int GetJSONKind(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Undefined: return 0;
    case QJsonValue::Double: {
        const double v = value.toDouble();
        // Infinity equals its own floor, so without isfinite it would pass as whole: 3.0 gives 1,
        // 2.5 and infinity give 2.
        return std::isfinite(v) && v == std::floor(v) ? 1 : 2;
    }
    case QJsonValue::String: return 3;
    case QJsonValue::Bool: return 4;
    case QJsonValue::Array: return 5;
    case QJsonValue::Object: return 6;
    case QJsonValue::Null: return 7;
    }
    return 0;
}

bool JSONEquals(const QJsonValue& a, const QJsonValue& b) {
    const int kind = GetJSONKind(a);
    if (kind != GetJSONKind(b)) return false;
    switch (kind) {
    case 0:
    case 7: return true;
    case 5: {
        const QJsonArray x = a.toArray();
        const QJsonArray y = b.toArray();
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!JSONEquals(x.at(i), y.at(i))) return false;
        return true;
    }
    case 6: {
        const QJsonObject x = a.toObject();
        const QJsonObject y = b.toObject();
        if (x.size() != y.size()) return false;
        // A name missing from y reads as undefined, kind 0, which no stored member has. With equal
        // sizes, this pass therefore also rules out extra names in y.
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!JSONEquals(it.value(), y.value(it.key()))) return false;
        return true;
    }
    case 3: return a.toString() == b.toString();
    case 4: return a.toBool() == b.toBool();
    // Kinds 1 and 2 end here; NaN and infinity are both written as null and so compare equal.
    default: return WriteJsonValue(a) == WriteJsonValue(b);
    }
}

bool JSONEqualsIgnoring(const QJsonValue& a, const QJsonValue& b, const QStringList& ignore) {
    if (GetJSONKind(a) != 6 || GetJSONKind(b) != 6) return JSONEquals(a, b);
    const QJsonObject x = a.toObject();
    const QJsonObject y = b.toObject();
    for (auto it = x.begin(); it != x.end(); ++it) {
        // Names are skipped at this level only; inside nested objects they count again.
        if (ignore.contains(it.key())) continue;
        if (!JSONEquals(it.value(), y.value(it.key()))) return false;
    }
    return true;
}

QJsonValue JSONMemberIgnoringCase(const QJsonObject& json, QLatin1String name) {
    const QJsonValue exact = json.value(name);
    if (!exact.isUndefined()) return exact;
    // A member holding null has already been returned above, since only undefined means absent.
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return QJsonValue(QJsonValue::Undefined);
}

QJsonValue JSONMemberIgnoringCase(const QJsonObject& json, const QString& name) {
    const QJsonValue exact = json.value(name);
    if (!exact.isUndefined()) return exact;
    for (auto it = json.begin(); it != json.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0) return it.value();
    return QJsonValue(QJsonValue::Undefined);
}

} // namespace qv
