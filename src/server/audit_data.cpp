/*
 * Takes the creation and modification stamps of a server object out of its JSON. Both entry points
 * run through one reader and differ only in whether a stamp that is missing or not text throws or
 * is skipped. The stamps are kept as milliseconds and turned into date-times when asked for.
 */
#include "server/audit_data.h"

#include "foundation/errors.h"
#include "server/odata_date.h"

#include <QJsonValue>

#include <optional>

namespace qv {

namespace {

// The text of a stamp member; nothing when it is missing or not text, which AssignJson rejects.
std::optional<QString> StampText(const QJsonObject& json, const QString& name, bool required) {
    const QJsonValue v = json.value(name);
    if (v.isString()) return v.toString();
    if (required)
        throw EConvertError(QStringLiteral("JSON member '%1' not found or not text").arg(name));
    return std::nullopt;
}

QString OptionalText(const QJsonObject& json, const QString& name) {
    const QJsonValue v = json.value(name);
    return v.isString() ? v.toString() : QString();
}

void ReadAudit(TAuditData& audit, const QJsonObject& json, bool required) {
    // Both texts are fetched before anything is stored, so a throw over a missing second stamp
    // cannot leave the first one changed.
    const std::optional<QString> modif = StampText(json, QStringLiteral("Ts_modif"), required);
    const std::optional<QString> create = StampText(json, QStringLiteral("Ts_create"), required);
    if (modif && !modif->isEmpty()) audit.Ts_modif = ODataDateToMillis(*modif);
    if (create && !create->isEmpty()) audit.Ts_create = ODataDateToMillis(*create);
    // The names are overwritten on each call, unlike the stamps: a missing member clears an
    // earlier name.
    audit.Created_by = OptionalText(json, QStringLiteral("Created_by"));
    audit.Modified_by = OptionalText(json, QStringLiteral("Modified_by"));
}

} // namespace

void TAuditData::AssignJson(const QJsonObject& json) {
    ReadAudit(*this, json, true);
}

TDateTime TAuditData::CreateDateTime() const {
    return MillisToDateTime(Ts_create);
}

TDateTime TAuditData::ModifDateTime() const {
    return MillisToDateTime(Ts_modif);
}

void ReadAuditDataFromJSON(TAuditData& auditdata, const QJsonObject& json) {
    ReadAudit(auditdata, json, false);
}

} // namespace qv
