#pragma once

#include <QString>
#include <QStringView>
#include <QUuid>

namespace qv {

// GUIDs as field text: 36 lower-case hexadecimal characters in the groups 8-4-4-4-12,
// without braces. Integer keys of older files become GUIDs by one fixed rule, so that the
// same id always gives the same GUID and old links survive.

QString GUIDToFieldText(const QUuid& guid);

// True for a text of 36 characters, or of 38 characters in braces.
bool IsGUIDText(QStringView text);
bool IsGUIDText(const QString& text);

// A braced text or a 36-character text parsed as a GUID; any other text, and one that does not
// parse, read as a decimal legacy id (0 when no number) through LegacyIdToGUID. Never throws.
QUuid FieldTextToGUID(const QString& text);

// The GUID of a legacy integer id: the bytes of n from the lowest as the first group, the two
// lowest bytes from the lowest as the second, then "-0000-0000-" and n as twelve digits.
// Id 42 gives 2a000000-2a00-0000-0000-00000000002a; ids 0 and -1 give the empty GUID.
QUuid LegacyIdToGUID(qint32 id);

QString LegacyIdToGUIDText(qint32 id);

// The field text of FieldTextToGUID.
QString NormalizeGUIDText(const QString& text);

} // namespace qv
