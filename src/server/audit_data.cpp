#include "server/audit_data.h"

#include "foundation/errors.h"
#include "server/odata_date.h"

#include <QJsonValue>

namespace qv {

namespace {

QString RequiredText(const QJsonObject& json, const QString& name) {
    const QJsonValue v = json.value(name);
    if (!v.isString())
        throw EConvertError(QStringLiteral("JSON member '%1' not found or not text").arg(name));
    return v.toString();
}

QString OptionalText(const QJsonObject& json, const QString& name) {
    const QJsonValue v = json.value(name);
    return v.isString() ? v.toString() : QString();
}

} // namespace

void TAuditData::AssignJson(const QJsonObject& json) {
    const QString modif = RequiredText(json, QStringLiteral("Ts_modif"));
    const QString create = RequiredText(json, QStringLiteral("Ts_create"));
    if (!modif.isEmpty()) Ts_modif = ODataDateToMillis(modif);
    if (!create.isEmpty()) Ts_create = ODataDateToMillis(create);
    Created_by = OptionalText(json, QStringLiteral("Created_by"));
    Modified_by = OptionalText(json, QStringLiteral("Modified_by"));
}

void ReadAuditDataFromJSON(TAuditData& auditdata, const QJsonObject& json) {
    auditdata.AssignJson(json);
}

} // namespace qv
