// Fields a planner applied that the server does not keep: held by the module, said once, and
// counted as changes not saved until the event is left.

#include "server/rest_module.h"

#include "foundation/prompts.h"

namespace qv {

void TQVRESTModule::FieldsApplied(const QUuid& event, IQV_RESTObject* obj, const QString& words,
                                  const QList<TAppliedField>& fields) {
    // Without metadata nothing tells what the server keeps; without the entity the object
    // itself does not reach the server, which its write says.
    if (obj == nullptr || event.isNull() || !restmetadata || restmetadata->IsEmpty() || !OffersEntity(obj->GetRESTEntity()))
        return;
    const QString entity = obj->GetRESTEntity();
    const QString key = obj->GetRESTURI().isEmpty() ? words : RESTURIKey(obj->GetRESTURI());
    QStringList unsaid;
    for (const TAppliedField& field : fields) {
        // A field another list brings (a guest's relations) is kept there.
        bool kept = obj->IsDerivedRESTMember(field.Field);
        QString property;
        for (const QString& name : obj->RESTNamesOfField(field.Field)) kept = kept || restmetadata->IsMapped(entity, name, property);
        if (kept) continue;
        const QString caption = field.Caption.trimmed().isEmpty() ? field.Field : field.Caption.trimmed();
        THeldApart& held = FHeldApart[event][key];
        held.Words = words;
        if (!held.Captions.contains(caption)) held.Captions << caption;
        const QString said = QStringLiteral("%1|%2|%3").arg(event.toString(), entity, field.Field.toUpper());
        if (FHeldApartSaid.contains(said)) continue;
        FHeldApartSaid.insert(said);
        unsaid << caption;
    }
    if (unsaid.isEmpty()) return;
    Log(QStringLiteral("Entity: %1: %2: the server keeps no %3; the change stays in this program").arg(entity, words, unsaid.join(u',')));
    ShowWarningFmt(QStringLiteral("SERVER_FIELDS_NOT_KEPT"), {words, unsaid.join(QStringLiteral(", "))});
}

QString TQVRESTModule::HeldApartText(const QUuid& event) const {
    QStringList lines;
    for (const THeldApart& held : FHeldApart.value(event))
        lines << QStringLiteral("- %1: %2").arg(held.Words, held.Captions.join(QStringLiteral(", ")));
    lines.sort(Qt::CaseInsensitive);
    return lines.join(u'\n');
}

} // namespace qv
