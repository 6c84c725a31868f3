#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

namespace qv {

// Text forms of GUIDs as keys, URIs, XML attributes and the server use them.

// 36 lower-case hexadecimal characters in the groups 8-4-4-4-12, without braces.
QString GUIDToText36(const QUuid& guid);

// "null" for the empty GUID, else "guid'" followed by GUIDToText36 and "'".
QString GUIDToODataLiteral(const QUuid& guid);

// Parses the textual GUID form with hexadecimal digits in either case. A text that neither
// begins with "{" nor ends with "}" is read with braces added; anything but the 38-character
// braced form with its dashes in place throws EConvertError.
QUuid TextToGUID(const QString& text);

// As TextToGUID, but a blank text (after trimming) gives the empty GUID, or a new GUID when
// createnew is set; with createnew set a malformed text also gives a new GUID instead of
// throwing.
QUuid TextToGUIDOrNew(const QString& text, bool createnew);

// The GUID of a member of a JSON object (its name compared without regard to case), read with
// braces added; the empty GUID when the member is missing, null or does not parse.
QUuid GetJSONGUID(const QJsonObject& json, const QString& name);

// The URI of a server JSON object: the text after the last "/" before the key of
// "d.__metadata.id" when present, else of "__metadata.id", with its key percent-encoded; else
// the member "__resturi" (empty when absent). A text without "/" is taken whole.
QString GetRESTURIOfJSON(const QJsonObject& json);

// The 16 bytes of a GUID in memory order (first group, second and third group little-endian,
// then the last eight bytes as written), the layout of GUID columns and blobs.
QByteArray GUIDToBytes(const QUuid& guid);

// The GUID of 16 bytes in memory order; the empty GUID for any other size.
QUuid GUIDFromBytes(const QByteArray& bytes);

} // namespace qv
