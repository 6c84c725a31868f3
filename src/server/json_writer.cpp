/*
 * Turns JSON values into compact ASCII text. AppendJsonValue picks the form for each value and
 * calls itself for array elements; a nested QJsonObject is first copied into a TJsonOrderedObject,
 * whose ToJson comes back to AppendJsonValue for its members. Insertion order therefore holds only
 * for the members of the ordered object itself, while objects nested in its values come out in
 * name order.
 */
#include "server/json_writer.h"

#include <QJsonArray>
#include <QLocale>

#include <cmath>

namespace qv {

namespace {

void AppendJsonQuoted(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'"': out.append("\\\""); continue;
        case u'\\': out.append("\\\\"); continue;
        default: break;
        }
        // Every control character, tabs and line breaks included, goes out as \u and four
        // hexadecimal digits, and so does everything beyond ASCII.
        if (u < 32 || u > 127) {
            out.append("\\u");
            out.append(hex[(u >> 12) & 0xF]);
            out.append(hex[(u >> 8) & 0xF]);
            out.append(hex[(u >> 4) & 0xF]);
            out.append(hex[u & 0xF]);
        } else {
            out.append(char(u));
        }
    }
    out.append('"');
}

// 3.0 gives 3, 0.5 gives 0.5 and negative zero gives 0. The bound is 2 to the power of 53; it also
// keeps the cast to qint64 in range, as converting a larger double such as 1e300 would be
// undefined.
void AppendJsonNumber(QByteArray& out, double v) {
    if (!std::isfinite(v)) {
        out.append("null");
        return;
    }
    // Whole numbers as integers; others with the shortest text that reads back the same.
    if (v == std::floor(v) && std::fabs(v) < 9007199254740992.0)
        out.append(QByteArray::number(qint64(v)));
    else
        out.append(QByteArray::number(v, 'g', QLocale::FloatingPointShortest));
}

void AppendJsonValue(QByteArray& out, const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: out.append("null"); break;
    case QJsonValue::Bool: out.append(value.toBool() ? "true" : "false"); break;
    case QJsonValue::Double: AppendJsonNumber(out, value.toDouble()); break;
    case QJsonValue::String: AppendJsonQuoted(out, value.toString()); break;
    case QJsonValue::Array: {
        out.append('[');
        bool first = true;
        for (const QJsonValue& v : value.toArray()) {
            if (!first) out.append(',');
            first = false;
            AppendJsonValue(out, v);
        }
        out.append(']');
        break;
    }
    case QJsonValue::Object: out.append(TJsonOrderedObject::FromObject(value.toObject()).ToJson()); break;
    }
}

} // namespace

// The search before appending keeps names unique, and a replaced member stays in its old position.
// An undefined value is stored like any other: Contains then says true although Value returns
// undefined, and ToJson writes null.
void TJsonOrderedObject::Insert(const QString& name, const QJsonValue& value) {
    for (auto& member : FMembers)
        if (member.first == name) {
            member.second = value;
            return;
        }
    FMembers.append({name, value});
}

bool TJsonOrderedObject::Contains(const QString& name) const {
    for (const auto& member : FMembers)
        if (member.first == name) return true;
    return false;
}

QJsonValue TJsonOrderedObject::Value(const QString& name) const {
    for (const auto& member : FMembers)
        if (member.first == name) return member.second;
    return QJsonValue(QJsonValue::Undefined);
}

void TJsonOrderedObject::Remove(const QString& name) {
    FMembers.removeIf([&name](const auto& member) { return member.first == name; });
}

QJsonObject TJsonOrderedObject::ToObject() const {
    QJsonObject json;
    // QJsonObject::insert removes the key when the value is undefined, so such a member is missing
    // from the result.
    for (const auto& member : FMembers)
        json.insert(member.first, member.second);
    return json;
}

TJsonOrderedObject TJsonOrderedObject::FromObject(const QJsonObject& json) {
    TJsonOrderedObject result;
    // Appending directly skips Insert's search for duplicates, which is sound because the names in
    // a QJsonObject are already unique.
    for (auto it = json.begin(); it != json.end(); ++it)
        result.FMembers.append({it.key(), it.value()});
    return result;
}

QByteArray TJsonOrderedObject::ToJson() const {
    QByteArray out;
    // Only a starting size to save reallocations, 80 bytes for two members; the array grows when
    // the text is longer.
    out.reserve(32 + FMembers.size() * 24);
    out.append('{');
    bool first = true;
    for (const auto& member : FMembers) {
        if (!first) out.append(',');
        first = false;
        AppendJsonQuoted(out, member.first);
        out.append(':');
        AppendJsonValue(out, member.second);
    }
    out.append('}');
    return out;
}

QByteArray JsonQuote(const QString& text) {
    QByteArray out;
    AppendJsonQuoted(out, text);
    return out;
}

QByteArray WriteJsonValue(const QJsonValue& value) {
    QByteArray out;
    AppendJsonValue(out, value);
    return out;
}

} // namespace qv
