#include "server/guid_text.h"

#include "foundation/conversions.h"
#include "foundation/errors.h"
#include "server/json_compare.h"

#include <QJsonValue>
#include <QUrl>

namespace qv {

namespace {

// The value of a hexadecimal digit, -1 for any other character. Files hold GUIDs by the
// hundred thousand, so this stays inline.
inline int GuidHexDigit(QChar ch) {
    const char16_t c = ch.unicode();
    if (char16_t(c - u'0') < 10) return c - u'0';
    const char16_t lower = c | 0x20;
    if (char16_t(lower - u'a') < 6) return lower - u'a' + 10;
    return -1;
}

// Reads `digits` hexadecimal characters from `pos` into `value`; false on a non-hex character.
bool ReadHex(QStringView text, qsizetype pos, int digits, quint64& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int v = GuidHexDigit(text[pos + i]);
        if (v < 0) return false;
        value = (value << 4) | quint64(v);
    }
    return true;
}

// Strict parse of the 36 characters of a GUID's digits and dashes from start on.
bool ParseDigits(QStringView text, qsizetype start, QUuid& guid) {
    const auto at = [&](qsizetype i) { return text[start + i]; };
    if (at(8) != u'-' || at(13) != u'-' || at(18) != u'-' || at(23) != u'-') return false;
    quint64 d1 = 0, d2 = 0, d3 = 0, d4a = 0, d4b = 0;
    if (!ReadHex(text, start, 8, d1) || !ReadHex(text, start + 9, 4, d2) ||
        !ReadHex(text, start + 14, 4, d3) || !ReadHex(text, start + 19, 4, d4a) ||
        !ReadHex(text, start + 24, 12, d4b))
        return false;
    guid = QUuid(uint(d1), ushort(d2), ushort(d3), uchar(d4a >> 8), uchar(d4a), uchar(d4b >> 40),
                 uchar(d4b >> 32), uchar(d4b >> 24), uchar(d4b >> 16), uchar(d4b >> 8), uchar(d4b));
    return true;
}

// Strict parse of the 38-character braced form; false when it does not fit.
bool ParseBraced(QStringView text, QUuid& guid) {
    return text.size() == 38 && text[0] == u'{' && text[37] == u'}' && ParseDigits(text, 1, guid);
}

} // namespace

QString GUIDToText36(const QUuid& guid) {
    return guid.toString(QUuid::WithoutBraces).toLower();
}

QString GUIDToODataLiteral(const QUuid& guid) {
    if (guid.isNull()) return QStringLiteral("null");
    return QStringLiteral("guid'") + GUIDToText36(guid) + u'\'';
}

QUuid TextToGUID(const QString& text) {
    // Without either brace the text is taken as if it had both.
    const bool bare = !text.startsWith(u'{') && !text.endsWith(u'}');
    QUuid guid;
    if (!(bare ? text.size() == 36 && ParseDigits(text, 0, guid) : ParseBraced(text, guid)))
        throw EConvertError(QStringLiteral("'%1' is not a valid GUID value").arg(text));
    return guid;
}

QUuid TextToGUIDOrNew(const QString& text, bool createnew) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return createnew ? QUuid::createUuid() : QUuid();
    if (!createnew) return TextToGUID(trimmed);
    try {
        return TextToGUID(trimmed);
    } catch (const EConvertError&) {
        return QUuid::createUuid();
    }
}

QUuid GetJSONGUID(const QJsonObject& json, const QString& name) {
    // The member as the server's metadata spells it, whatever its letter case.
    const QJsonValue v = JSONMemberIgnoringCase(json, name);
    if (!v.isString()) return QUuid();
    QUuid guid;
    if (!ParseBraced(u'{' + v.toString() + u'}', guid)) return QUuid();
    return guid;
}

QString GetRESTURIOfJSON(const QJsonObject& json) {
    auto metadataId = [](const QJsonObject& obj, QString& id) {
        const QJsonValue meta = obj.value(QLatin1String("__metadata"));
        if (!meta.isObject()) return false;
        const QJsonValue v = meta.toObject().value(QLatin1String("id"));
        if (!v.isString()) return false;
        id = v.toString();
        return true;
    };
    QString id;
    const QJsonValue d = json.value(QLatin1String("d"));
    if (!(d.isObject() && metadataId(d.toObject(), id)) && !metadataId(json, id))
        return json.value(QLatin1String("__resturi")).toString();
    // The address is the part after the base address: the last "/" before the key, since a
    // key may hold slashes itself. Its key is sent percent-encoded, so that "/", "?", "#" or
    // blanks in a key value stay part of it.
    const qsizetype open = id.indexOf(QLatin1Char('('));
    const qsizetype slash = id.lastIndexOf(QLatin1Char('/'), open < 0 ? -1 : open);
    const QString uri = slash < 0 ? id : id.mid(slash + 1);
    const qsizetype keystart = uri.indexOf(QLatin1Char('('));
    if (keystart < 0 || !uri.endsWith(QLatin1Char(')'))) return uri;
    const QString key = QUrl::fromPercentEncoding(uri.mid(keystart + 1, uri.size() - keystart - 2).toUtf8());
    return uri.left(keystart + 1) + QString::fromLatin1(QUrl::toPercentEncoding(key, "'(),=:-.")) + u')';
}

QByteArray GUIDToBytes(const QUuid& guid) {
    QByteArray b(16, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((guid.data1 >> (8 * i)) & 0xFF);
    b[4] = char(guid.data2 & 0xFF);
    b[5] = char(guid.data2 >> 8);
    b[6] = char(guid.data3 & 0xFF);
    b[7] = char(guid.data3 >> 8);
    for (int i = 0; i < 8; ++i)
        b[8 + i] = char(guid.data4[i]);
    return b;
}

QUuid GUIDFromBytes(const QByteArray& bytes) {
    if (bytes.size() != 16) return QUuid();
    auto u = [&](int i) { return uchar(bytes[i]); };
    const uint d1 = uint(u(0)) | (uint(u(1)) << 8) | (uint(u(2)) << 16) | (uint(u(3)) << 24);
    const ushort d2 = ushort(u(4) | (u(5) << 8));
    const ushort d3 = ushort(u(6) | (u(7) << 8));
    return QUuid(d1, d2, d3, u(8), u(9), u(10), u(11), u(12), u(13), u(14), u(15));
}

} // namespace qv
