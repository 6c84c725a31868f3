// Fields a planner gave objects of a server event that the server does not keep: held by the
// module, said once, and counted as changes not saved until the event is left.

#include "server/rest_module.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "foundation/prompts.h"

#include <QTimer>

#include <utility>

namespace qv {

namespace {

QString SaidKey(const QUuid& event, const QString& entity, const QString& field) {
    return QStringLiteral("%1|%2|%3").arg(event.toString(), entity, field);
}

} // namespace

bool TQVRESTModule::KeepsField(const IQV_RESTObject* obj, const QString& entity, const QString& field) const {
    // A field another list brings (a guest's relations) is kept there.
    if (obj->IsDerivedRESTMember(field)) return true;
    QString property;
    for (const QString& name : obj->RESTNamesOfField(field))
        if (restmetadata->IsMapped(entity, name, property)) return true;
    return false;
}

void TQVRESTModule::FieldsApplied(const QUuid& event, IQV_RESTObject* obj, const QString& words,
                                  const QList<TAppliedField>& fields) {
    // Without metadata nothing tells what the server keeps; without the entity the object
    // itself does not reach the server, which its write says.
    if (obj == nullptr || event.isNull() || !restmetadata || restmetadata->IsEmpty() || !OffersEntity(obj->GetRESTEntity()))
        return;
    const QString entity = obj->GetRESTEntity();
    QList<TAppliedField> apart;
    for (const TAppliedField& field : fields) {
        if (KeepsField(obj, entity, field.Field)) continue;
        const QString caption = field.Caption.trimmed();
        apart.append({field.Field, caption.isEmpty() ? RESTMemberCaption(field.Field) : caption});
    }
    if (!apart.isEmpty()) HoldApart(event, obj, words, apart, true);
}

void TQVRESTModule::HoldApart(const QUuid& event, IQV_RESTObject* obj, const QString& words,
                              const QList<TAppliedField>& fields, bool saynow) {
    const QString entity = obj->GetRESTEntity();
    const QString key = obj->GetRESTURI().isEmpty() ? words : RESTURIKey(obj->GetRESTURI());
    THeldApart& held = FHeldApart[event][key];
    held.Words = words;
    FHeldApartObjects.insert(obj, {event, key});
    // The object tells the module when it goes.
    obj->FRESTQueued = true;
    QStringList unsaid;
    for (const TAppliedField& field : fields) {
        const QString name = field.Field.toUpper();
        const qsizetype at = held.Fields.indexOf(name);
        if (at < 0) {
            held.Fields << name;
            held.Captions << field.Caption;
        } else if (saynow) {
            // The form's own label names the field from now on.
            held.Captions[at] = field.Caption;
        }
        const QString said = SaidKey(event, entity, name);
        if (FHeldApartSaid.contains(said)) continue;
        if (saynow) {
            FHeldApartSaid.insert(said);
            unsaid << field.Caption;
        } else {
            FHeldApartToSay.append({event, key, entity, name});
        }
    }
    if (!FHeldApartToSay.isEmpty()) {
        if (!FHeldApartTimer) {
            FHeldApartTimer = new QTimer(this);
            FHeldApartTimer->setSingleShot(true);
            connect(FHeldApartTimer, &QTimer::timeout, this, [this] { SayHeldApart(); });
        }
        if (!FHeldApartTimer->isActive()) FHeldApartTimer->start(0);
    }
    if (unsaid.isEmpty()) return;
    Log(QStringLiteral("Entity: %1: %2: the server keeps no %3; the change stays in this program").arg(entity, words, unsaid.join(u',')));
    ShowWarningFmt(QStringLiteral("SERVER_FIELDS_NOT_KEPT"), {words, unsaid.join(QStringLiteral(", "))});
}

void TQVRESTModule::SayHeldApart() {
    if (FHeldApartToSay.isEmpty()) return;
    // Not in the middle of an import, a load or a wait for the server, nor over a window the
    // planner is answering (an import's result): the planner is told once the program is idle.
    if (HostBusy() || FAwaitDepth > 0 || (FHost && FHost->ShowsModalWindow())) {
        FHeldApartTimer->start(250);
        return;
    }
    const QList<THeldApartToSay> pending = std::exchange(FHeldApartToSay, {});
    // Each object once, with its fields not said yet, in the order they were held.
    QList<std::pair<QUuid, QString>> objects;
    QHash<QString, QStringList> captions;
    QHash<QString, QString> entities;
    for (const THeldApartToSay& to : pending) {
        const auto event = FHeldApart.constFind(to.event);
        if (event == FHeldApart.cend()) continue;
        const auto held = event->constFind(to.key);
        if (held == event->cend()) continue;
        const QString said = SaidKey(to.event, to.entity, to.field);
        const qsizetype at = held->Fields.indexOf(to.field);
        if (at < 0 || FHeldApartSaid.contains(said)) continue;
        FHeldApartSaid.insert(said);
        const QString object = to.event.toString() + u'|' + to.key;
        if (!captions.contains(object)) objects.append({to.event, to.key});
        captions[object] << held->Captions.at(at);
        entities.insert(object, to.entity);
    }
    for (const auto& [event, key] : objects) {
        const QString object = event.toString() + u'|' + key;
        const auto held = FHeldApart.constFind(event);
        if (held == FHeldApart.cend() || !held->contains(key)) continue;
        const QString words = held->value(key).Words;
        const QStringList unsaid = captions.value(object);
        Log(QStringLiteral("Entity: %1: %2: the server keeps no %3; the change stays in this program")
                .arg(entities.value(object), words, unsaid.join(u',')));
        ShowWarningFmt(QStringLiteral("SERVER_FIELDS_NOT_KEPT"), {words, unsaid.join(QStringLiteral(", "))});
    }
}

void TQVRESTModule::ForgetHeldApartOf(const IQV_RESTObject* obj) {
    const auto it = FHeldApartObjects.constFind(obj);
    if (it == FHeldApartObjects.cend()) return;
    const std::pair<QUuid, QString> held = it.value();
    FHeldApartObjects.erase(it);
    // Another object at the same address holds them now.
    for (const auto& other : std::as_const(FHeldApartObjects))
        if (other == held) return;
    if (const auto event = FHeldApart.find(held.first); event != FHeldApart.end()) event->remove(held.second);
    FHeldApartToSay.removeIf([&held](const THeldApartToSay& to) { return to.event == held.first && to.key == held.second; });
}

QHash<QString, QString> TQVRESTModule::FieldsApartOf(const IQV_RESTObject* obj) const {
    QHash<QString, QString> apart;
    const TGenericDataSet* record = obj->RESTFieldRecord();
    if (record == nullptr || !restmetadata || restmetadata->IsEmpty()) return apart;
    const QString entity = obj->GetRESTEntity();
    for (const auto& [name, value] : record->StoredFields())
        if (!value.isEmpty() && !name.startsWith(u'_') && !obj->WorksOutField(name) && !KeepsField(obj, entity, name))
            apart.insert(name.toUpper(), value);
    return apart;
}

void TQVRESTModule::SeeFieldsApart(IQV_RESTObject* obj) const {
    if (obj == nullptr || obj->RESTFieldRecord() == nullptr) return;
    obj->FRESTApart = FieldsApartOf(obj);
    obj->FRESTApartSeen = true;
}

void TQVRESTModule::NoteFieldsApart(IQV_RESTObject* obj) {
    if (obj == nullptr || obj->RESTFieldRecord() == nullptr || !restmetadata || restmetadata->IsEmpty() ||
        !OffersEntity(obj->GetRESTEntity()))
        return;
    const QHash<QString, QString> apart = FieldsApartOf(obj);
    // An object the module never saw was made here: all it holds is new.
    const bool seen = std::exchange(obj->FRESTApartSeen, true);
    const QHash<QString, QString> before = std::exchange(obj->FRESTApart, apart);
    IQVDataServices* services = GetDataServices();
    const TQV_Event* event = services != nullptr && services->ServerEventOpen() ? services->CurrentEvent() : nullptr;
    if (event == nullptr) return;
    // In the order the record holds them, each named as the record spells it.
    QList<TAppliedField> changed;
    for (const auto& field : obj->RESTFieldRecord()->StoredFields()) {
        const QString name = field.first.toUpper();
        if (apart.contains(name) && (!seen || before.value(name) != apart.value(name)))
            changed.append({field.first, RESTMemberCaption(field.first)});
    }
    if (changed.isEmpty()) return;
    // The event by its title.
    const QString words = obj == static_cast<const IQV_RESTObject*>(event) ? event->InWords() : obj->GetRESTDisplayName();
    HoldApart(event->EEventID(), obj, words, changed, false);
}

QString TQVRESTModule::HeldApartText(const QUuid& event) const {
    QStringList lines;
    for (const THeldApart& held : FHeldApart.value(event)) {
        QStringList captions;
        for (const QString& caption : held.Captions)
            if (!captions.contains(caption)) captions << caption;
        lines << QStringLiteral("- %1: %2").arg(held.Words, captions.join(QStringLiteral(", ")));
    }
    lines.sort(Qt::CaseInsensitive);
    return lines.join(u'\n');
}

} // namespace qv
