/*
 * Turns GUIDs into field text and field text into GUIDs. NormalizeGUIDText sends a text through
 * FieldTextToGUID and back through GUIDToFieldText, so braced, plain and legacy integer forms of
 * one key end as the same text.
 */
#include "eventdata/guid_field_text.h"

#include "foundation/errors.h"
#include "server/guid_text.h"

namespace qv {

QString GUIDToFieldText(const QUuid& guid) {
    return GUIDToText36(guid);
}

bool IsGUIDText(QStringView text) {
    return text.size() == 36 || (text.size() == 38 && text.startsWith(u'{') && text.endsWith(u'}'));
}

bool IsGUIDText(const QString& text) {
    return IsGUIDText(QStringView(text));
}

QUuid FieldTextToGUID(const QString& text) {
    // A text that enters here but does not parse falls through to the integer reading.
    if (text.startsWith(u'{') || text.size() == 36) {
        try {
            return TextToGUID(text.startsWith(u'{') ? text : u'{' + text + u'}');
        } catch (const EConvertError&) {
            // read as a legacy id below
        }
    }
    bool ok = false;
    const qint32 id = text.toInt(&ok, 10);
    return LegacyIdToGUID(ok ? id : 0);
}

QUuid LegacyIdToGUID(qint32 id) {
    if (id == -1) id = 0;
    // Unsigned, so that the right shifts below bring in zeros for a negative id.
    const quint32 n = quint32(id);
    if (n == 0) return QUuid();
    // Id 258 (0x00000102) gives swapped 0x02010000 and low 0x0201.
    const quint32 swapped =
        ((n & 0xFFu) << 24) | ((n & 0xFF00u) << 8) | ((n >> 8) & 0xFF00u) | (n >> 24);
    const quint16 low = quint16(((n & 0xFFu) << 8) | ((n >> 8) & 0xFFu));
    return QUuid(swapped, low, 0, 0, 0, 0, 0, uchar(n >> 24), uchar(n >> 16), uchar(n >> 8),
                 uchar(n));
}

QString LegacyIdToGUIDText(qint32 id) {
    return GUIDToFieldText(LegacyIdToGUID(id));
}

QString NormalizeGUIDText(const QString& text) {
    return GUIDToFieldText(FieldTextToGUID(text));
}

} // namespace qv
