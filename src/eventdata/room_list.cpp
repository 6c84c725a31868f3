#include "eventdata/room_list.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_rooms.h"
#include "eventdata/guid_field_text.h"
#include "eventdata/role.h"
#include "eventdata/room_seating.h"
#include "foundation/errors.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "plan/help_lines.h"
#include "plan/plan_xml.h"
#include "plan/plan_services.h"
#include "plan/room_group.h"
#include "plan/seat.h"
#include "plan/table_factory.h"
#include "server/guid_text.h"
#include "server/json_compare.h"
#include "server/part_merge.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QTransform>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace qv {

namespace {
IQVRoomActionHost* gRoomActionHost = nullptr;
IQVRoomWindows* gRoomWindows = nullptr;

IQVRESTClient* RoomRESTClient() {
    IQVDataServices* services = GetDataServices();
    return services != nullptr ? services->RESTClient() : nullptr;
}

bool IsMember(const QString& member, const char* name) {
    return member.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

// A floor plan's text read into a plan of the room's key, within the bounds of a room file
// that is opened; nullptr when it reads as none (`error`, when given, then says why).
std::unique_ptr<TQV_Group> ReadPlanText(const QJsonValue& value, const QUuid& key, QString* error = nullptr) {
    const QString xml = value.toString();
    QString message;
    std::unique_ptr<TQV_Group> plan;
    if (xml.trimmed().isEmpty()) {
        message = QStringLiteral("no plan");
    } else if (const QByteArray utf8 = xml.toUtf8(); utf8.size() > MaxRoomFileSize) {
        message = QStringLiteral("the plan is larger than %1 MB").arg(MaxRoomFileSize / (1024 * 1024));
    } else {
        try {
            plan = ParseRoomGroupXML(utf8, message, key);
        } catch (const EQVError& e) {
            message = e.Message();
        }
    }
    if (!plan && error != nullptr) *error = message;
    return plan;
}

// A floor plan's text without the keys of its info labels (a label read from a text gets a key
// of its own each time).
QString WithoutLabelKeys(QString text) {
    static const QRegularExpression labelkey(QStringLiteral("(<label\\b[^>]*?)\\s+guid=\"[^\"]*\""));
    return text.replace(labelkey, QStringLiteral("\\1"));
}

// A floor plan's text as this program writes it, without the plan's name and without the keys
// of info labels (a label read from a text gets a key of its own each time); nothing when the
// text is no plan.
std::optional<QByteArray> PlanTextAsWritten(const QJsonValue& value, const QUuid& key) {
    std::unique_ptr<TQV_Group> plan = ReadPlanText(value, key);
    if (!plan) return std::nullopt;
    plan->SetObjectName(QString());
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    plan->WriteXML(buf);
    return WithoutLabelKeys(QString::fromUtf8(buf.data())).toUtf8();
}

// Print areas' text read into a list; nothing when the text does not read.
std::optional<TPrintAreas> ReadPrintAreasText(const QJsonValue& value) {
    TPrintAreas areas(nullptr);
    QXmlStreamReader reader(value.toString());
    try {
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("printarea"))
                areas.AddPrintAreaFromXML(reader.attributes());
    } catch (const EQVError&) {
        return std::nullopt;
    }
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) return std::nullopt;
    return areas;
}

std::optional<QByteArray> PrintAreasTextAsWritten(const QJsonValue& value) {
    const std::optional<TPrintAreas> areas = ReadPrintAreasText(value);
    if (!areas) return std::nullopt;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    areas->WriteXML(buf);
    return buf.data();
}

// The tables of a plan (each with its seats) and its other objects, inside object groups too.
void CountPlanObjects(const TQV_Object* obj, qint32& tables, qint32& others) {
    for (qint32 i = 0; i < obj->GetChildCount(); ++i) {
        const TQV_Object* child = obj->GetChild(i);
        if (child->IsTable())
            ++tables;
        else if (child->GetChildCount() > 0)
            CountPlanObjects(child, tables, others);
        else
            ++others;
    }
}

// ---- Merging a plan and print areas part by part ----------------------------------------------

QString PartText(const char* key, const char* fallback) {
    return LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QLatin1String(key), QLatin1String(fallback));
}

const TQV_Object* FindPlanObject(const TQV_Object* obj, const QString& key) {
    if (obj == nullptr) return nullptr;
    if (GUIDToText36(obj->EGUID()) == key) return obj;
    for (qint32 i = 0; i < obj->GetChildCount(); ++i)
        if (const TQV_Object* found = FindPlanObject(obj->GetChild(i), key)) return found;
    return nullptr;
}

// The attributes of a plan object that change together: its position, its size.
QString PlanAttributeGroup(const QString& name) {
    if (name == QLatin1String("left") || name == QLatin1String("top")) return QStringLiteral("position");
    if (name == QLatin1String("width") || name == QLatin1String("height")) return QStringLiteral("size");
    return name;
}

QString PlanObjectWords(const TQV_Object* obj, const QString& roomname);

// Objects in words, "Table 1, Table 2 and Table 3" (the first three, and how many more); none
// when there are none.
QString PlanListWords(QStringList members) {
    if (members.isEmpty()) return QString();
    constexpr qsizetype kNamed = 3;
    if (members.size() > kNamed) {
        const qint32 more = qint32(members.size() - kNamed);
        members = members.mid(0, kNamed);
        members << FormatText(PartText("PLAN_LIST_MORE", "%d more"), {more});
    }
    const QString last = members.takeLast();
    return members.isEmpty() ? last : FormatText(PartText("PLAN_LIST_AND", "%s and %s"), {members.join(QStringLiteral(", ")), last});
}

// A group of objects without a name of its own, by what it holds: "the group of Table 1 and
// Table 2".
QString PlanGroupOfWords(const QStringList& members) {
    if (members.isEmpty()) return PartText("PLAN_OBJECT", "an object");
    return FormatText(PartText("PLAN_GROUP_OF", "the group of %s"), {PlanListWords(members)});
}
QString PlanGroupOfWords(const TQV_Object* group, const QString& roomname) {
    QStringList members;
    for (qint32 i = 0; i < group->GetChildCount(); ++i) members << PlanObjectWords(group->GetChild(i), roomname);
    return PlanGroupOfWords(members);
}

// A plan object as the planner knows it: a seat by its number and table, a table by its name,
// the room by its name, a group by what it holds, any other object by its name or as an
// object.
QString PlanObjectWords(const TQV_Object* obj, const QString& roomname) {
    if (obj == nullptr) return PartText("PLAN_OBJECT", "an object");
    if (obj->EParent() == nullptr) return roomname;
    QString name = obj->GetDisplayName();
    if (name.trimmed().isEmpty()) name = obj->GetObjectName();
    if (name.trimmed().isEmpty() && obj->EObjType() == qvObjGroup) return PlanGroupOfWords(obj, roomname);
    return name.trimmed().isEmpty() ? PartText("PLAN_OBJECT", "an object") : name;
}

// How a side changed where plan objects sit, in words.
QString PlanPlaceWords(TXmlPlaceChange change) {
    switch (change) {
    case TXmlPlaceChange::Grouped: return PartText("PART_GROUPED", "grouped");
    case TXmlPlaceChange::Ungrouped: return PartText("PART_UNGROUPED", "ungrouped");
    case TXmlPlaceChange::Moved: return PartText("PART_MOVED_GROUP", "moved into another group");
    case TXmlPlaceChange::Placed: return PartText("PART_MOVED", "moved");
    case TXmlPlaceChange::Deleted: return PartText("PART_DELETED", "deleted");
    case TXmlPlaceChange::Changed:
    case TXmlPlaceChange::None: break;
    }
    return PartText("PART_CHANGED", "changed");
}

// The attribute groups that place a plan object within its group: they go with the group.
bool PlanPlacingGroup(const QString& group) {
    return group == QLatin1String("position") || group == QLatin1String("size") || group == QLatin1String("angle");
}

// A plan object the merge takes out of a group it takes apart, for the group's parent: where it
// lay in the group, with the group's place and turn applied, as Ungroup places the members.
void CarryOutOfPlanGroup(TXmlPart& element, const TXmlPart& group) {
    const auto number = [](const TXmlPart& part, const char* name) {
        for (const auto& [attribute, value] : part.Attributes)
            if (attribute == QLatin1String(name)) return value.trimmed().toDouble();
        return 0.0;
    };
    const auto set = [&element](const char* name, qint64 value) {
        for (auto& [attribute, text] : element.Attributes)
            if (attribute == QLatin1String(name)) {
                text = QString::number(value);
                return;
            }
        element.Attributes.append({QLatin1String(name), QString::number(value)});
    };
    const double width = number(element, "width");
    const double height = number(element, "height");
    QTransform placing;
    placing.translate(number(group, "left"), number(group, "top"));
    placing.translate(number(group, "width") / 2, number(group, "height") / 2);
    placing.rotate(number(group, "angle"));
    placing.translate(-number(group, "width") / 2, -number(group, "height") / 2);
    const QPointF middle = placing.map(QPointF(number(element, "left") + width / 2, number(element, "top") + height / 2));
    set("left", qRound64(middle.x() - width / 2));
    set("top", qRound64(middle.y() - height / 2));
    if (const qint64 turn = qRound64(number(group, "angle")); turn % 360 != 0)
        set("angle", (qRound64(number(element, "angle")) + turn) % 360);
}

QString PlanGroupWords(const QString& group) {
    if (group == QLatin1String("position")) return PartText("PLAN_PART_POSITION", "position");
    if (group == QLatin1String("size")) return PartText("PLAN_PART_SIZE", "size");
    if (group == QLatin1String("angle")) return PartText("PLAN_PART_ANGLE", "turn");
    if (group == QLatin1String("flags")) return PartText("PLAN_PART_STATE", "state");
    if (group == QLatin1String("role-id")) return PartText("PLAN_PART_ROLE", "seat role");
    if (group == QLatin1String("explicit-id")) return PartText("PLAN_PART_NUMBER", "seat number");
    if (group == QLatin1String("name") || group == QLatin1String("label") || group == QLatin1String("description"))
        return PartText("PLAN_PART_NAME", "name");
    if (group == QLatin1String("hint")) return PartText("PLAN_PART_HINT", "hint");
    return PartText("PLAN_PART_DETAILS", "details");
}

// A group of attributes of a plan object's element in words.
QString PlanValueWords(const QString& group, const TXmlPart* element) {
    if (element == nullptr) return PartText("PART_DELETED", "deleted");
    QHash<QString, QString> values;
    for (const auto& [name, value] : element->Attributes) values.insert(name, value);
    const auto has = [&values](const char* name) { return values.contains(QLatin1String(name)); };
    const auto value = [&values](const char* name) { return values.value(QLatin1String(name)); };
    if (group == QLatin1String("position") && has("left") && has("top"))
        return FormatText(PartText("PLAN_POSITION_VALUE", "at %s, %s"), {value("left"), value("top")});
    if (group == QLatin1String("size") && has("width") && has("height"))
        return FormatText(PartText("PLAN_SIZE_VALUE", "%s × %s"), {value("width"), value("height")});
    if (group == QLatin1String("angle"))
        return FormatText(PartText("PLAN_ANGLE_VALUE", "%s°"), {has("angle") ? value("angle") : QStringLiteral("0")});
    if (group == QLatin1String("flags")) {
        const TSeatFlagSet flags = TSeatFlagSet::FromBits(quint8(value("flags").toUInt() & TSeatFlagSet::AllBits));
        QStringList words;
        if (flags.Contains(sfBlocked)) words << PartText("SEAT_STATE_BLOCKED", "blocked");
        if (flags.Contains(sfHidden)) words << PartText("SEAT_STATE_HIDDEN", "hidden");
        if (flags.Contains(sfSkipped)) words << PartText("SEAT_STATE_SKIPPED", "takes no number");
        if (flags.Contains(sfFirst)) words << PartText("SEAT_STATE_FIRST", "first seat");
        if (flags.Contains(sfExplicitNumber)) words << PartText("SEAT_STATE_OWN_NUMBER", "own number");
        return words.isEmpty() ? PartText("SEAT_STATE_USABLE", "usable") : words.join(QStringLiteral(", "));
    }
    if (group == QLatin1String("role-id")) {
        bool ok = false;
        const int role = value("role-id").toInt(&ok);
        if (!has("role-id") || !ok || role < 0) return PartText("PART_NONE", "none");
        const TRoleConfig* roles = CurrentRoleConfig();
        return roles != nullptr ? roles->GetRoleNameByID(role) : PartText("PLAN_PART_ROLE", "seat role");
    }
    if (group.isEmpty()) {
        // The element's own text (a text object's words), else that it is there.
        QString text;
        for (const auto& [after, raw] : element->Content) text += raw;
        static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
        text = text.replace(tags, QStringLiteral(" ")).simplified();
        return text.isEmpty() ? PartText("PART_CHANGED", "changed") : text.left(80);
    }
    QStringList texts;
    for (const auto& [name, v] : element->Attributes)
        if (PlanAttributeGroup(name) == group && !v.trimmed().isEmpty()) texts << v.simplified();
    return texts.isEmpty() ? PartText("PART_NONE", "none") : texts.join(QStringLiteral(", ")).left(80);
}

// A print area as the planner reads it.
QString PrintAreaWords(const TPrintAreaItem& area) {
    return FormatText(PartText("PRINTAREA_VALUE", "\"%s\" at %s, %s, %s × %s"),
                      {area.FAreaName, area.x(), area.y(), area.width(), area.height()});
}

// The print areas of a side as parts keyed by the area of its base they stand for: the same
// name, or (renamed) the same place; an area the base lacks is new.
TValueParts PrintAreaParts(const TPrintAreas& base, const TPrintAreas& side, QHash<QString, TPrintAreaItem>* items) {
    QStringList basekeys;
    QHash<QString, int> seen;
    for (qint32 i = 0; i < base.Count(); ++i) {
        const QString name = base.GetItems(i).FAreaName;
        const int n = ++seen[name];
        basekeys << (n == 1 ? name : name + QStringLiteral("\x1f%1").arg(n));
    }
    QList<bool> used(base.Count(), false);
    TValueParts parts;
    QHash<QString, int> added;
    for (qint32 i = 0; i < side.Count(); ++i) {
        const TPrintAreaItem& area = side.GetItems(i);
        qint32 match = -1;
        for (int pass = 0; pass < 3 && match < 0; ++pass)
            for (qint32 b = 0; b < base.Count() && match < 0; ++b) {
                const TPrintAreaItem& was = base.GetItems(b);
                if (used[b]) continue;
                if ((pass == 0 && was == area) || (pass == 1 && was.FAreaName == area.FAreaName) ||
                    (pass == 2 && was.FAreaRect == area.FAreaRect))
                    match = b;
            }
        QString key;
        if (match >= 0) {
            used[match] = true;
            key = basekeys[match];
        } else {
            const int n = ++added[area.FAreaName];
            key = QStringLiteral("\x1e") + area.FAreaName + QStringLiteral("\x1f%1").arg(n);
        }
        const QString content = QStringLiteral("%1\x1f%2\x1f%3\x1f%4\x1f%5")
                                    .arg(area.FAreaName).arg(area.x()).arg(area.y()).arg(area.width()).arg(area.height());
        parts.append({key, content});
        if (items != nullptr) items->insert(content, area);
    }
    return parts;
}

std::optional<QJsonValue> MergePrintAreaParts(const QJsonValue& basemine, const QJsonValue& mine, const QJsonValue& basetheirs,
                                              const QJsonValue& theirs, const std::function<bool(const TRESTPartQuestion&)>& ask) {
    const std::optional<TPrintAreas> bm = ReadPrintAreasText(basemine);
    const std::optional<TPrintAreas> m = ReadPrintAreasText(mine);
    const std::optional<TPrintAreas> bt = ReadPrintAreasText(basetheirs);
    const std::optional<TPrintAreas> t = ReadPrintAreasText(theirs);
    if (!bm || !m || !bt || !t) return std::nullopt;
    QHash<QString, TPrintAreaItem> items;
    const TValueParts merged = MergeValueParts(
        PrintAreaParts(*bm, *bm, &items), PrintAreaParts(*bm, *m, &items), PrintAreaParts(*bt, *bt, &items),
        PrintAreaParts(*bt, *t, &items), [&](const TPartClash& c) -> std::optional<QString> {
            const QString named = c.BaseTheirs ? *c.BaseTheirs : c.Theirs ? *c.Theirs : c.Mine.value_or(QString());
            const TRESTPartQuestion question{
                FormatText(PartText("PRINTAREA_PART", "print area \"%s\""), {items.value(named).FAreaName}),
                c.Mine ? PrintAreaWords(items.value(*c.Mine)) : PartText("PART_DELETED", "deleted"),
                c.Theirs ? PrintAreaWords(items.value(*c.Theirs)) : PartText("PART_DELETED", "deleted")};
            return ask(question) ? c.Mine : c.Theirs;
        });
    TPrintAreas out(nullptr);
    for (const TValuePart& part : merged) {
        const TPrintAreaItem area = items.value(part.Content);
        out.AddPrintArea(area.FAreaName, area.FAreaRect);
    }
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    buf.write("<printareas>\n");
    out.WriteXML(buf);
    buf.write("</printareas>\n");
    return QJsonValue(QString::fromUtf8(buf.data()).remove(QLatin1Char('\r')));
}

std::optional<QJsonValue> MergePlanParts(const QUuid& key, const QString& roomname, const QJsonValue& basemine,
                                         const QJsonValue& mine, const QJsonValue& basetheirs, const QJsonValue& theirs,
                                         const std::function<bool(const TRESTPartQuestion&)>& ask) {
    for (const QJsonValue* v : {&basemine, &mine, &basetheirs, &theirs})
        if (v->toString().trimmed().isEmpty()) return std::nullopt;
    // Each version, the bases as well as the sides, passes the bounds of a plan that is opened,
    // or the plan is not merged object by object (the user is asked about it whole). The
    // objects are named as the plans that have them show them.
    std::unique_ptr<TQV_Group> plans[4];
    const QJsonValue* versions[4] = {&basemine, &mine, &basetheirs, &theirs};
    for (int i = 0; i < 4; ++i) {
        QString error;
        plans[i] = ReadPlanText(*versions[i], key, &error);
        if (!plans[i]) {
            TQVLogger::Log(QStringLiteral("PLAN_MERGE_REFUSED"), {roomname, error});
            return std::nullopt;
        }
    }
    const TQV_Group* mineplan = plans[1].get();
    const TQV_Group* theirplan = plans[3].get();
    // The objects are told apart by their keys as the plan reader takes them.
    // A table's seats are its parts: its drawn chairs count them by their order.
    const TXmlPartKeys keys{QStringLiteral("guid"),
                            [](const QString& text) {
                                const std::optional<QUuid> guid = PlanObjectKey(text);
                                return guid ? GUIDToText36(*guid) : QString();
                            },
                            MaxPlanXmlDepth, [](const TXmlPart& element) { return element.Name == QLatin1String("table"); }};
    const auto planobject = [&plans](const QString& key) {
        const TQV_Object* obj = nullptr;
        for (const std::unique_ptr<TQV_Group>& plan : plans)
            if (obj == nullptr || obj->GetDisplayName().trimmed().isEmpty())
                if (const TQV_Object* found = FindPlanObject(plan.get(), key)) obj = found;
        return obj;
    };
    const std::optional<QString> merged = MergeXmlParts(
        WithoutLabelKeys(basemine.toString()), WithoutLabelKeys(mine.toString()), WithoutLabelKeys(basetheirs.toString()),
        WithoutLabelKeys(theirs.toString()), keys, PlanAttributeGroup, [&](const TXmlPartClash& c) {
            if (c.ElementKey == GUIDToText36(key) && c.Group == QLatin1String("size") && c.Mine && c.Theirs) {
                // The plan's extent follows its objects: the larger one holds both sides' objects.
                const auto area = [](const TXmlPart* plan) {
                    qint64 width = 0;
                    qint64 height = 0;
                    for (const auto& [name, value] : plan->Attributes) {
                        if (name == QLatin1String("width")) width = value.toLongLong();
                        if (name == QLatin1String("height")) height = value.toLongLong();
                    }
                    return width * height;
                };
                return area(c.Mine) >= area(c.Theirs);
            }
            const TQV_Object* obj = FindPlanObject(mineplan, c.ElementKey);
            if (obj == nullptr || obj->GetDisplayName().trimmed().isEmpty()) {
                const TQV_Object* other = FindPlanObject(theirplan, c.ElementKey);
                if (other != nullptr || obj == nullptr) obj = other;
            }
            // A group one side made or took apart: named by all it holds in any version, each
            // side's change in words ("grouped", "ungrouped", "moved", "Table 2 deleted").
            if (c.MineChange != TXmlPlaceChange::None || c.TheirsChange != TXmlPlaceChange::None) {
                if (obj == nullptr) obj = planobject(c.ElementKey);
                QString part = PlanObjectWords(obj, roomname);
                if (obj != nullptr && obj->EObjType() == qvObjGroup && obj->GetDisplayName().trimmed().isEmpty() &&
                    obj->GetObjectName().trimmed().isEmpty()) {
                    QStringList members;
                    QSet<QString> seen;
                    for (const TQV_Group* plan : std::initializer_list<const TQV_Group*>{theirplan, mineplan, plans[2].get(), plans[0].get()})
                        if (const TQV_Object* group = FindPlanObject(plan, c.ElementKey))
                            for (qint32 i = 0; i < group->GetChildCount(); ++i)
                                if (const QString key = GUIDToText36(group->GetChild(i)->EGUID()); !seen.contains(key)) {
                                    seen.insert(key);
                                    members << PlanObjectWords(planobject(key), roomname);
                                }
                    part = PlanGroupOfWords(members);
                }
                const auto change = [&](TXmlPlaceChange how) {
                    // What was removed of the group, by name, unless it was the group itself.
                    if (how != TXmlPlaceChange::Deleted || c.Removed.contains(c.ElementKey)) return PlanPlaceWords(how);
                    QStringList removed;
                    for (const QString& key : c.Removed) removed << PlanObjectWords(planobject(key), roomname);
                    return FormatText(PartText("PART_DELETED_OF", "%s deleted"), {PlanListWords(removed)});
                };
                return ask({part, change(c.MineChange), change(c.TheirsChange)});
            }
            QString part = PlanObjectWords(obj, roomname);
            if (!c.Group.isEmpty()) part = FormatText(PartText("PLAN_PART", "%s (%s)"), {part, PlanGroupWords(c.Group)});
            const auto words = [&c](const TXmlPart* element) {
                // An element one side removed: the other side's stays changed.
                if (c.Group.isEmpty() && element != nullptr && (c.Mine == nullptr || c.Theirs == nullptr))
                    return PartText("PART_CHANGED", "changed");
                return PlanValueWords(c.Group, element);
            };
            return ask({part, words(c.Mine), words(c.Theirs)});
        },
        PlanPlacingGroup, CarryOutOfPlanGroup);
    // What is sent must read as a plan.
    if (!merged || !ReadPlanText(*merged, key)) return std::nullopt;
    return QJsonValue(*merged);
}

// The size of a new room from the settings, in plan units: 600 when a value is missing or
// no number, else kept within 100 and 100000 as the settings dialog does.
qint32 NewRoomExtent(const QString& field) {
    IQVDataServices* services = GetDataServices();
    const TGenericDataSet* system =
        services != nullptr ? services->GetDataSetByName(QStringLiteral("SYSTEMDATA")) : nullptr;
    bool ok = false;
    const qint32 value = system != nullptr ? system->GetField(field).trimmed().toInt(&ok) : 0;
    return ok ? std::clamp(value, 100, 100000) : 600;
}

void NotifyRoomSeatList() {
    IQVDataServices* services = GetDataServices();
    if (services != nullptr && services->IsLoading()) return;
    PlanShell().NotifySeatListChange(0);
}

// The seat list lets go of seats that are about to go (a room removed, a plan replaced by
// another user's): it is filled again now, also while synchronising, from the rooms as they
// are without those seats.
void RefreshSeatListNow() {
    IQVDataServices* services = GetDataServices();
    if (services != nullptr && services->IsLoading()) return;
    PlanShell().NotifySeatListChange(1);
}
} // namespace

void SetRoomActionHost(IQVRoomActionHost* host) {
    gRoomActionHost = host;
}

void SetRoomWindows(IQVRoomWindows* windows) {
    gRoomWindows = windows;
}

IQVRoomWindows* RoomWindows() {
    return gRoomWindows;
}

QUuid RoomEventGUID(const TQV_Event* event) {
    if (event == nullptr)
        if (IQVDataServices* services = GetDataServices()) event = services->CurrentEvent();
    return event != nullptr ? event->EEventID() : QUuid();
}

// ---- TRoom ---------------------------------------------------------------------------------

TRoom::TRoom(TRoomList* owner, std::unique_ptr<TQV_Group> group)
    : FOwner(owner), FGroup(std::move(group)) {
    SetEGUID(GetEGUID());
    if (FGroup) FGroup->SetRoom(this);
    CreateActions();
}

TRoom::~TRoom() {
    FGroup.reset();
    for (const auto& action : FActions)
        if (gRoomActionHost != nullptr) gRoomActionHost->RemoveRoomAction(action.get());
}

void TRoom::CreateActions() {
    auto add = [this](std::unique_ptr<QVContextAction> action) {
        QVContextAction* a = action.get();
        FActions.push_back(std::move(action));
        if (gRoomActionHost != nullptr) gRoomActionHost->AddRoomAction(a);
        return a;
    };
    FRemoveAction = add(std::make_unique<QVRemoveRoomAction>(this));
    FRenameAction = add(std::make_unique<QVRenameRoomAction>(this));
    FExportAction = add(std::make_unique<QVExportRoomAction>(this));
    FEditAction = add(std::make_unique<QVRenameRoomAction>(this));
    FSeatGuestAction = add(std::make_unique<QVSeatGuestAction>(FGroup.get()));
}

QUuid TRoom::GetEGUID() const {
    return FGroup ? FGroup->EGUID() : TGenericDataSet::GetEGUID();
}

QString TRoom::GetName() const {
    return FGroup ? FGroup->GetObjectName() : QString();
}

void TRoom::SetName(const QString& value) {
    if (FGroup) FGroup->SetObjectName(value);
}

QString TRoom::GetAsXML() const {
    if (!FGroup) return {};
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    FGroup->WriteXML(buf);
    QString text = QString::fromUtf8(buf.data());
    text.remove(QLatin1Char('\r'));
    return text;
}

QString TRoom::GetPrintAreasAsXML() const {
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    buf.write("<printareas>\n");
    if (FGroup && FGroup->PrintAreas() != nullptr) FGroup->PrintAreas()->WriteXML(buf);
    buf.write("</printareas>\n");
    QString text = QString::fromUtf8(buf.data());
    text.remove(QLatin1Char('\r'));
    return text;
}

void TRoom::RemoveSeat(TQV_Seat* seat) {
    // Rooms keep no seat map of their own: the event's seating holds the seat index.
    Q_UNUSED(seat);
}

void TRoom::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    const QString key = GUIDToFieldText(GetEGUID());
    const TQV_Event* event = FOwner != nullptr ? FOwner->Event() : nullptr;
    dbdata->SetField(QStringLiteral("Layout_data"), FPlanBefore ? *FPlanBefore : GetAsXML());
    dbdata->SetField(QStringLiteral("Layout_printareas"), GetPrintAreasAsXML());
    dbdata->SetField(QStringLiteral("Layout_name"), GetName());
    for (const char* name : {"Roomlayout_ID", "FK_roomlayout_ID", "FK_room_ID", "room_ID"})
        dbdata->SetField(QLatin1String(name), key);
    dbdata->SetField(QStringLiteral("FK_event_ID"), GUIDToFieldText(RoomEventGUID(event)));
    // The location the room is keyed with, as the server gave it (its address names it), or
    // the event's for a room made here.
    const QString location = GetField(QStringLiteral("FK_location_ID")).trimmed();
    dbdata->SetField(QStringLiteral("FK_location_ID"),
                     IsGUIDText(location) ? GUIDToFieldText(FieldTextToGUID(location))
                                          : GUIDToFieldText(event != nullptr ? event->ELocationID() : QUuid()));
}

bool TRoom::IsDerivedRESTMember(const QString& member) const {
    return IsMember(member, "Roomlayout_ID") || IsMember(member, "FK_room_ID") || IsMember(member, "room_ID");
}

bool TRoom::SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const {
    if (IsMember(member, "Layout_data")) {
        const std::optional<QByteArray> mine = PlanTextAsWritten(a, GetEGUID());
        return mine && mine == PlanTextAsWritten(b, GetEGUID());
    }
    if (IsMember(member, "Layout_printareas")) {
        const std::optional<QByteArray> mine = PrintAreasTextAsWritten(a);
        return mine && mine == PrintAreasTextAsWritten(b);
    }
    return false;
}

std::optional<QJsonValue> TRoom::MergeRESTParts(const QString& member, const QJsonValue& basemine, const QJsonValue& mine,
                                                const QJsonValue& basetheirs, const QJsonValue& theirs,
                                                const std::function<bool(const TRESTPartQuestion&)>& ask) const {
    if (IsMember(member, "Layout_data")) return MergePlanParts(GetEGUID(), GetName(), basemine, mine, basetheirs, theirs, ask);
    if (IsMember(member, "Layout_printareas")) return MergePrintAreaParts(basemine, mine, basetheirs, theirs, ask);
    return std::nullopt;
}

QString TRoom::RESTValueText(const QString& member, const QJsonValue& value) const {
    if (IsMember(member, "Layout_data")) {
        std::unique_ptr<TQV_Group> plan = ReadPlanText(value, GetEGUID());
        qint32 tables = 0;
        qint32 others = 0;
        TQV_SeatList seats;
        if (plan) {
            CountPlanObjects(plan.get(), tables, others);
            plan->GetSeats(seats);
        }
        return FormatText(LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"), QStringLiteral("ROOM_PLAN_SUMMARY"),
                                         QStringLiteral("tables: %d, seats: %d, other objects: %d")),
                          {tables, qint32(seats.size()), others});
    }
    if (IsMember(member, "Layout_printareas")) {
        const std::optional<TPrintAreas> areas = ReadPrintAreasText(value);
        if (!areas) return QString();
        QStringList names;
        for (qint32 i = 0; i < areas->Count(); ++i) names << areas->GetItems(i).FAreaName;
        const QString count = FormatText(LocalizeString(QStringLiteral("DEFAULT_DESCRIPTIONS"),
                                                        QStringLiteral("ROOM_PRINTAREAS_SUMMARY"), QStringLiteral("print areas: %d")),
                                         {areas->Count()});
        return names.isEmpty() ? count : QStringLiteral("%1 (%2)").arg(count, names.join(QStringLiteral(", ")));
    }
    return QString();
}

void TRoom::SetServerFields(const QJsonObject& json) {
    if (IQVRESTClient* client = RoomRESTClient()) client->UpdateDatasetFromJSON(this, this, json);
}

void TRoom::SetDBDataJson(const QJsonObject& json) {
    SetServerFields(json);
    TakeServerPlan(JSONMemberIgnoringCase(json, QLatin1String("Layout_data")).toString(),
                   JSONMemberIgnoringCase(json, QLatin1String("Layout_printareas")).toString());
}

void TRoom::TakeServerPlan(const QString& xml, const QString& printareas) {
    // Another user's version of the floor plan: this client's own plan (the same text) stays
    // as it is, views, selection and all, and takes the server's print areas. A server room
    // without a plan keeps the one it shows.
    if (xml.isEmpty() || !FGroup) return;
    if (xml == GetAsXML()) {
        TakeServerPrintAreas(printareas);
        return;
    }
    QString errormsg;
    std::unique_ptr<TQV_Group> plan = ParseRoomGroupXML(xml.toUtf8(), errormsg, FGroup->EGUID());
    if (!plan) {
        TQVLogger::Log(QStringLiteral("Room layout %1 not read: %2").arg(GUIDToText36(GetEGUID()), errormsg));
        return;
    }
    const QString name = GetField(QStringLiteral("LAYOUT_NAME"));
    plan->SetObjectName(name.isEmpty() ? GetName() : name);
    QXmlStreamReader reader(printareas);
    while (!printareas.isEmpty() && !reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("printarea"))
            plan->AddPrintAreaFromXML(reader.attributes());
    ReplacePlan(std::move(plan));
    // The user who wrote the plan sent the numbers of its seats with it.
    FSeatNumbersSent = SeatNumbersText();
    if (!FSettledPlan.isEmpty()) SettlePlan();
}

void TRoom::ReplacePlan(std::unique_ptr<TQV_Group> plan) {
    plan->SetRoom(this);
    // The seating moves its links from the old seats to the new ones with the same keys; the
    // guests of seats the new plan no longer has are unseated.
    TQV_SeatList oldseats, newseats;
    FGroup->GetSeats(oldseats);
    plan->GetSeats(newseats);
    const TQV_Event* event = FOwner != nullptr ? FOwner->Event() : nullptr;
    if (event != nullptr && event->RoomSeating() != nullptr)
        event->RoomSeating()->UpdateSeats(oldseats, newseats);
    std::unique_ptr<TQV_Group> old = std::move(FGroup);
    FGroup = std::move(plan);
    FGroup->AssignViews(old.get());
    RefreshSeatListNow();
    old.reset();
}

void TRoom::TakeServerPrintAreas(const QString& printareas) {
    const std::optional<TPrintAreas> areas = ReadPrintAreasText(printareas);
    if (!areas || PrintAreasTextAsWritten(printareas) == PrintAreasTextAsWritten(GetPrintAreasAsXML())) return;
    FGroup->SetPrintAreasFrom(*areas);
    FGroup->InvalidateViews();
}

void TRoom::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

bool TRoom::HoldsEditsForLater() const {
    return FGroup && FGroup->ERoomModified();
}

QStringList TRoom::RESTPlace() const {
    QStringList after;
    if (FOwner == nullptr) return after;
    bool found = false;
    for (qint32 i = 0; i < FOwner->Count(); ++i) {
        const TRoom* room = FOwner->GetRoom(i);
        if (found) after << GUIDToText36(room->GetEGUID());
        found = found || room == this;
    }
    return after;
}

bool TRoom::TakeBackRESTMember(const QString& member, const QJsonValue& value, QStringList& lost) {
    if (!FGroup) return false;
    if (IsMember(member, "Layout_printareas")) {
        const std::optional<TPrintAreas> areas = ReadPrintAreasText(value);
        if (!areas) return false;
        FGroup->SetPrintAreasFrom(*areas);
        FGroup->InvalidateViews();
        return true;
    }
    if (!IsMember(member, "Layout_data")) return false;
    std::unique_ptr<TQV_Group> plan = PlanToTakeBack(value);
    if (!plan) return false;
    // A guest seated on a seat that goes back with the command (one it made) loses that seat:
    // the refusal names him, so that he is not unseated without a word.
    TQV_SeatList goes, comes;
    FGroup->GetSeats(goes);
    plan->GetSeats(comes);
    QSet<QUuid> kept;
    for (const TQV_Seat* seat : std::as_const(comes)) kept.insert(seat->EGUID());
    for (const TQV_Seat* seat : std::as_const(goes))
        if (seat->GetGuest() != nullptr && !kept.contains(seat->EGUID()))
            lost.append(FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_SEAT_WENT_BACK"),
                                                  QStringLiteral("%s is unseated: the seat given was made by that change and went back with it")),
                                   {seat->GetGuest()->GuestName()}));
    const bool held = FGroup->ERoomModified();
    ReplacePlan(std::move(plan));
    FGroup->SetERoomModified(held);
    ShowPlanTakenBack();
    // The next change of the plan is measured against this one.
    if (!FSettledPlan.isEmpty()) SettlePlan();
    return true;
}

std::unique_ptr<TQV_Group> TRoom::PlanToTakeBack(const QJsonValue& text) const {
    QString error;
    std::unique_ptr<TQV_Group> plan = ReadPlanText(text, GetEGUID(), &error);
    if (!plan || !FGroup) {
        TQVLogger::Log(QStringLiteral("Room layout %1 not taken back: %2").arg(GUIDToText36(GetEGUID()), error));
        return nullptr;
    }
    plan->SetObjectName(GetName());
    if (FGroup->PrintAreas() != nullptr) plan->SetPrintAreasFrom(*FGroup->PrintAreas());
    return plan;
}

void TRoom::ShowPlanTakenBack() {
    FGroup->InvalidateViews();
    NotifyRoomSeatList();
    PlanShell().UpdateGuestTree();
}

void TRoom::CreateOnServer() {
    if (StoredOnServer()) return;
    if (IQVRESTClient* client = ServerEventClient()) client->CreateRESTObject(this);
}

void TRoom::SendToServer() {
    if (!StoredOnServer()) return CreateOnServer();
    // Room Design may be left while the program takes another user's changes (a room's page
    // that closed): the plan it held goes once that is over.
    MarkServerObjectModifiedAfterSync(this);
}

void TRoom::SendPlanToServer() {
    IQVDataServices* services = GetDataServices();
    if (services == nullptr || services->IsLoading() || services->IsSyncing()) return;
    SendToServer();
    if (FOwner != nullptr) FOwner->SendSeatNumbers(false);
}

bool TRoom::SeatNumbersGoNow() const {
    if (!StoredOnServer() || FLeaving) return false;
    IQVRESTClient* client = ServerEventClient();
    return client == nullptr || !client->HoldsUnsavedChanges(const_cast<TRoom*>(this));
}

QString TRoom::SeatNumbersText() const {
    QString text;
    if (!FGroup) return text;
    TQV_SeatList seats;
    FGroup->GetSeats(seats);
    for (const TQV_Seat* seat : std::as_const(seats)) {
        const TQV_Object* table = seat->EParent();
        text += GUIDToText36(seat->EGUID()) + u'\t' + seat->SeatID() + u'\t' +
                (table != nullptr && table->IsTable() ? table->GetTableIdent() : QString()) + u'\n';
    }
    return text;
}

TRESTCommandParts TRoom::RESTCommandParts() const {
    TRESTCommandParts parts;
    const TQV_Event* event = FOwner != nullptr ? FOwner->Event() : nullptr;
    TRoomSeating* seating = event != nullptr ? event->RoomSeating() : nullptr;
    if (!FGroup || seating == nullptr) return parts;
    if (!FSeatsGoing.isEmpty()) {
        // The seats a change of the plan takes out: the seatings kept aside for them, and
        // every seating the server has there.
        for (TSeatGuestLink* link : seating->LinksOfGoneSeats(FSeatsGoing))
            parts.held.append({link, FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_PART_SEAT"),
                                                               QStringLiteral("the seating on %s")),
                                                {FGoingPlaces.value(link->FSeatKey)})});
        parts.rows.append({seating->GetRESTURI(), QStringLiteral("FK_seat_ID"), FSeatsGoing,
                           LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_PART_SEATINGS_AT"),
                                          QStringLiteral("the seatings at it"))});
        return parts;
    }
    TQV_SeatList seats;
    FGroup->GetSeats(seats);
    QSet<QUuid> keys;
    for (const TQV_Seat* seat : std::as_const(seats)) {
        keys.insert(seat->EGUID());
        if (IQV_RESTObject* link = seating->SeatingOfSeat(seat->EGUID()))
            parts.held.append({link, FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_PART_SEAT"),
                                                               QStringLiteral("the seating on %s")),
                                                {seat->GetDisplayName()})});
    }
    parts.rows.append({seating->GetRESTURI(), QStringLiteral("FK_seat_ID"), keys,
                       LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_PART_SEATINGS"),
                                      QStringLiteral("the seatings in it"))});
    return parts;
}

QString TRoom::GetRESTDisplayName() const {
    return FSeatsGoing.isEmpty() ? GetName() : FGoingName;
}

QString TRoom::RESTDeleteLeftText() const {
    if (FSeatsGoing.isEmpty()) return QString();
    return FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SEATS_TAKEN_OUT_ROOM_CHANGED"),
                                     QStringLiteral("%s stays: another user changed the plan of %s meanwhile")),
                      {FGoingName, GetName()});
}

void TRoom::SettlePlan() {
    FSettledPlan.clear();
    FSettledSeats.clear();
    FSettledSeating.clear();
    if (!FGroup || !StoredOnServer() || ServerEventClient() == nullptr) return;
    FSettledPlan = GetAsXML();
    FSettledHeld = FGroup->ERoomModified();
    FSettledEventModified = FOwner != nullptr && FOwner->Event() != nullptr && FOwner->Event()->IsModified();
    TQV_SeatList seats;
    FGroup->GetSeats(seats);
    for (const TQV_Seat* seat : std::as_const(seats)) {
        FSettledSeats.insert(seat->EGUID());
        if (const TQV_Guest* guest = seat->GetGuest()) FSettledSeating.insert(seat->EGUID(), guest->EGUID());
    }
}

void TRoom::NameSeatsTakenOut(const QSet<QUuid>& seats) {
    FGoingPlaces.clear();
    QStringList names;
    const std::unique_ptr<TQV_Group> plan = ReadPlanText(FSettledPlan, GetEGUID());
    TQV_SeatList list;
    if (plan) {
        plan->EnsureTreeNumbering();
        plan->GetSeats(list);
    }
    for (const TQV_Seat* seat : std::as_const(list)) {
        if (!seats.contains(seat->EGUID())) continue;
        FGoingPlaces.insert(seat->EGUID(), QStringLiteral("%1 (%2)").arg(seat->GetDisplayName(), GetName()));
        const TQV_Object* table = seat->EParent();
        const QString name = table != nullptr && table->IsTable() ? table->GetDisplayName() : seat->GetDisplayName();
        if (!name.isEmpty() && !names.contains(name)) names.append(name);
    }
    if (names.isEmpty()) {
        FGoingName = GetName();
    } else if (names.size() == 1) {
        FGoingName = names.first();
    } else {
        const QString last = names.takeLast();
        FGoingName = FormatText(LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SEATS_TAKEN_OUT_SEVERAL"),
                                               QStringLiteral("The selection of %s and %s")),
                                {names.join(QStringLiteral(", ")), last});
    }
}

bool TRoom::SeatsTakenOutDue(bool indesign) {
    if (FSettledPlan.isEmpty() || !FGroup || FOwner == nullptr) return false;
    if (FSettlement == TSettlement::SeatsTakenOut) {
        FSettlementOutside = FSettlementOutside || !indesign;
        return true;
    }
    // A change made in Room Design reports its steps as it makes them (each object that goes,
    // each cell of a table being rebuilt): the seats it takes out are known once it is over,
    // and the plan it leaves is the one the next change is measured against.
    const bool posted = FSettlement != TSettlement::None;
    if (FOwner->SeatsOfPlans().contains(FSettledSeats)) {
        if (!posted) {
            FSettlementLevel = QThread::currentThread()->loopLevel();
            PostSettlement(TSettlement::PlanChanged, 0);
        }
        return false;
    }
    FSettlementOutside = !indesign;
    FSettlementLevel = QThread::currentThread()->loopLevel();
    // Until it is settled the plan holds a change the server does not have.
    FGroup->SetERoomModified(true);
    if (posted)
        FSettlement = TSettlement::SeatsTakenOut;
    else
        PostSettlement(TSettlement::SeatsTakenOut, 0);
    return true;
}

void TRoom::PostSettlement(TSettlement settlement, int delayms) {
    FSettlement = settlement;
    const auto settle = [owner = FOwner, key = GetEGUID()] {
        IQVDataServices* services = GetDataServices();
        const TQV_Event* event = services != nullptr ? services->CurrentEvent() : nullptr;
        if (event == nullptr || event->RoomList() != owner) return;
        if (TRoom* room = owner->GetRoomByGuid(key); room != nullptr && room->FSettlement != TSettlement::None)
            room->SettleChange();
    };
    if (QCoreApplication* app = QCoreApplication::instance())
        QTimer::singleShot(delayms, app, settle);
    else
        settle();
}

void TRoom::SettleChange() {
    // Not within a wait or a dialog opened since the change (another command's, whose objects
    // stay as they are), nor while a table is being resized (its seats are known when the drag
    // ends).
    if (QThread::currentThread()->loopLevel() > FSettlementLevel || PendingResizeGuests) {
        PostSettlement(FSettlement, 50);
        return;
    }
    const TSettlement settlement = std::exchange(FSettlement, TSettlement::None);
    const bool outside = std::exchange(FSettlementOutside, false);
    if (!FGroup || FOwner == nullptr || FOwner->Event() == nullptr) return;
    if (settlement != TSettlement::SeatsTakenOut) {
        SettlePlan();
        return;
    }
    IQVDataServices* services = GetDataServices();
    TRoomSeating* seating = FOwner->Event()->RoomSeating();
    QSet<QUuid> gone = FSettledSeats;
    gone.subtract(FOwner->SeatsOfPlans());
    IQVRESTClient* client = ServerEventClient();
    // Where nothing can go to the server now (or no seat went after all: a table moved to
    // another room), the change goes its usual way: the seatings of seats that went go here
    // (and with the event's next upload).
    if (gone.isEmpty() || seating == nullptr || client == nullptr || !StoredOnServer() ||
        (!client->IsOnline() && !client->KeepsChangesOffline()) ||
        (services != nullptr && (services->IsLoading() || services->IsSyncing()))) {
        if (seating != nullptr && !gone.isEmpty()) seating->DeleteLinksOfGoneSeats(gone);
        FGroup->SetERoomModified(FSettledHeld || (!outside && GetAsXML() != FSettledPlan));
        if (outside) SendPlanToServer();
        SettlePlan();
        return;
    }
    // The guests of those seats: a table rebuilt by a resize seats them again, and their new
    // seatings go with the command.
    QSet<QUuid> guests;
    for (const TSeatGuestLink* link : seating->LinksOfGoneSeats(gone))
        if (link->FGuest != nullptr) guests.insert(link->FGuest->EGUID());
    NameSeatsTakenOut(gone);
    IQVRESTClient::TCommand change = IQVRESTClient::TCommand::Of(this);
    change.rewritten = {this};
    FSeatsGoing = gone;
    FPlanBefore = FSettledPlan;
    std::optional<TRESTCommand> command;
    command.emplace(client, change);
    FPlanBefore.reset();
    FSeatsGoing.clear();
    if (command->Refused()) {
        TakeBackSeatsTakenOut(gone);
        return;
    }
    seating->DeleteLinksOfGoneSeats(gone);
    seating->CreateUnsentLinksOf(guests);
    // The plan goes now, with what else Room Design held of it, and the numbers of its seats.
    client->UpdateRESTObject(this);
    FGroup->SetERoomModified(false);
    FOwner->SendSeatNumbers(true);
    command.reset();
    SettlePlan();
}

void TRoom::TakeBackSeatsTakenOut(const QSet<QUuid>& seats) {
    std::unique_ptr<TQV_Group> plan = PlanToTakeBack(FSettledPlan);
    if (!plan) return;
    TRoomSeating* seating = FOwner != nullptr && FOwner->Event() != nullptr ? FOwner->Event()->RoomSeating() : nullptr;
    // A guest the change moved onto a seat that goes back with it (a copy made by grouping)
    // returns to the seat he had: the seating the change wrote there goes.
    QList<std::pair<QUuid, TQV_Guest*>> moved;
    if (seating != nullptr) {
        TQV_SeatList seatsnow;
        FGroup->GetSeats(seatsnow);
        for (TQV_Seat* seat : std::as_const(seatsnow)) {
            if (FSettledSeats.contains(seat->EGUID())) continue;
            TQV_Guest* guest = seat->GetGuest();
            if (guest == nullptr) continue;
            for (auto it = FSettledSeating.cbegin(); it != FSettledSeating.cend(); ++it)
                if (it.value() == guest->EGUID()) moved.append({it.key(), guest});
            if (seating->SeatingOfSeat(seat->EGUID()) != nullptr && seating->SeatingOfSeat(seat->EGUID())->GetAuditData().Ts_create != 0)
                seating->SetSeatLink(seat, nullptr);
        }
    }
    ReplacePlan(std::move(plan));
    FGroup->SetERoomModified(FSettledHeld);
    if (seating != nullptr) {
        seating->RestoreLinksOfGoneSeats(seats);
        for (const auto& [seat, guest] : std::as_const(moved))
            if (TQV_Seat* place = seating->SeatByGuid(seat); place != nullptr && place->GetGuest() == nullptr && guest->GetSeat() == nullptr)
                seating->SetSeatLink(place, guest);
    }
    ShowPlanTakenBack();
    // Nothing changed after all: an event that held no change then holds none now.
    if (!FSettledEventModified) PlanShell().SetEModified(false);
}

QString TRoom::GetRESTURI() const {
    if (!ERESTURI().isEmpty()) return ERESTURI();
    const TQV_Event* event = FOwner != nullptr ? FOwner->Event() : nullptr;
    // The location is part of the room's key, and the body carries it as a GUID even for an
    // event without a location (the zero GUID: a key has no null). The address says the same,
    // so that a server keyed by the body's value finds the room under it; "null" would name a
    // room no server stores.
    const QUuid location = FieldTextToGUID(GetField(QStringLiteral("FK_location_ID")));
    return QStringLiteral("EventRoomlayouts(FK_event_ID=") +
           GUIDToODataLiteral(RoomEventGUID(event)) + QStringLiteral(",FK_location_ID=guid'") +
           GUIDToText36(location) + QStringLiteral("',FK_roomlayout_ID=") +
           GUIDToODataLiteral(GetEGUID()) + QLatin1Char(')');
}

// ---- TRoomList -----------------------------------------------------------------------------

TRoomList::TRoomList(TQV_Event* evt) : FEvent(evt) {}

TRoomList::~TRoomList() {
    Clear();
}

TRoom* TRoomList::GetRoom(qint32 i) const {
    if (i < 0 || i >= Count())
        throw ERangeError(QStringLiteral("Room index out of range (%1)").arg(i));
    return FRooms[std::size_t(i)].get();
}

TQV_Group* TRoomList::GetRoomGroup(qint32 i) const {
    return GetRoom(i)->group();
}

TRoom* TRoomList::GetRoomByGuid(const QUuid& roomguid) const {
    return FRoomMap.value(roomguid, nullptr);
}

TQV_Group* TRoomList::Append(std::unique_ptr<TRoom> room) {
    TRoom* r = room.get();
    FRooms.push_back(std::move(room));
    FRoomMap.insert(r->GetEGUID(), r);
    if (FEvent != nullptr)
        r->SetFieldInternal(QStringLiteral("FK_location_ID"),
                            GUIDToFieldText(FEvent->ELocationID()));
    if (r->group() != nullptr) r->group()->FitSize();
    return r->group();
}

TQV_Group* TRoomList::AddRoom(const QString& roomname) {
    std::unique_ptr<TQV_Group> plan;
    const QString defaultroom = GetRoomsPath(QStringLiteral("defaultroom.xml"));
    if (QFileInfo::exists(defaultroom)) {
        QString errormsg;
        plan = ReadRoomFile(defaultroom, modeImport, errormsg);
        if (!plan)
            throw EConvertError(QStringLiteral("The default room %1 cannot be read: %2")
                                    .arg(defaultroom, errormsg));
    } else {
        plan = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, NewRoomExtent(QStringLiteral("SYS_DEFAULTROOMWIDTH")),
                                                            NewRoomExtent(QStringLiteral("SYS_DEFAULTROOMHEIGHT"))});
    }
    plan->SetObjectName(roomname);
    TQV_Group* result = Append(std::make_unique<TRoom>(this, std::move(plan)));
    if (FEvent != nullptr) FEvent->SetEModified(true);
    return result;
}

TQV_Group* TRoomList::ImportRoom(const QString& roomfile, QString& errormsg) {
    if (!QFileInfo::exists(roomfile)) return nullptr;
    std::unique_ptr<TQV_Group> plan = ReadRoomFile(roomfile, modeImport, errormsg);
    if (!plan) return nullptr;
    const QString name = plan->GetObjectName();
    TQV_Group* result = AddRoomWithPlan(std::move(plan), name);
    if (FEvent != nullptr) FEvent->SetEModified(true);
    return result;
}

TQV_Group* TRoomList::AddRoomInternal(const QUuid& roomguid, const QString& roomname) {
    return AddRoomWithPlan(std::make_unique<TQV_Group>(roomguid, nullptr, TGPRect{0, 0, 600, 600}),
                           roomname);
}

TQV_Group* TRoomList::AddRoomWithPlan(std::unique_ptr<TQV_Group> plan, const QString& roomname) {
    plan->SetObjectName(roomname);
    TQV_Group* result = Append(std::make_unique<TRoom>(this, std::move(plan)));
    if (FEvent != nullptr && FEvent->RoomSeating() != nullptr) {
        TQV_SeatList seats;
        result->GetSeats(seats);
        FEvent->RoomSeating()->AddSeatList(seats);
    }
    return result;
}

std::unique_ptr<TRoom> TRoomList::Detach(TRoom* room) {
    const auto find = [this, room] {
        return std::find_if(FRooms.begin(), FRooms.end(), [room](const auto& r) { return r.get() == room; });
    };
    if (room == nullptr || find() == FRooms.end()) return {};
    // Whatever its pages do as they close, the numbers of its seats no longer go.
    room->FLeaving = true;
    if (gRoomWindows != nullptr) gRoomWindows->RoomLeaving(room);
    const auto it = find();
    if (it == FRooms.end()) return {};
    TQV_Group* plan = room->group();
    QList<IQVRoomView*> views;
    if (plan != nullptr)
        for (qint32 i = plan->ViewCount() - 1; i >= 0; --i)
            views.append(plan->GetView(i));
    std::unique_ptr<TRoom> owned = std::move(*it);
    FRooms.erase(it);
    if (FRoomMap.value(owned->GetEGUID()) == owned.get()) FRoomMap.remove(owned->GetEGUID());
    // A view that showed the room shows the first remaining one, or none; it lets go of the
    // plan before the plan goes.
    for (IQVRoomView* view : views)
        view->SetRoom(FRooms.empty() ? nullptr : FRooms.front()->group());
    RefreshSeatListNow();
    if (gRoomWindows != nullptr) gRoomWindows->RoomLeft(owned.get());
    return owned;
}

void TRoomList::RemoveRoom(TRoom* room) {
    if (room != nullptr && room->StoredOnServer())
        for (const QUuid& seat : SeatsOfRoom(*room)) FSeatsOfRemovedRooms.insert(seat);
    std::unique_ptr<TRoom> owned = Detach(room);
    if (!owned) return;
    owned.reset();
    NotifyRoomSeatList();
    if (FEvent != nullptr) FEvent->SetEModified(true);
}

void TRoomList::Delete(IQV_RESTObject* obj) {
    std::unique_ptr<TRoom> room = Detach(dynamic_cast<TRoom*>(obj));
    if (!room) return;
    TQVLogger::Log(QStringLiteral("Room %1 (%2) was deleted on the server")
                       .arg(room->GetName(), GUIDToText36(room->GetEGUID())));
    // The caller frees it.
    (void)room.release();
}

void TRoomList::Clear() {
    while (!FRooms.empty()) {
        std::unique_ptr<TRoom> room = std::move(FRooms.back());
        FRooms.pop_back();
        room.reset();
    }
    FRoomMap.clear();
}

void TRoomList::RemoveRoomView(IQVRoomView* rv) {
    for (const auto& room : FRooms)
        if (room->group() != nullptr) room->group()->RemoveView(rv);
}

QList<IQV_RESTObject*> TRoomList::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    for (const auto& room : FRooms)
        list.append(room.get());
    return list;
}

void TRoomList::CreateObjectFromJSON(const QJsonValue& json, IQV_RESTObject*& obj) {
    if (!json.isObject()) return;
    const QJsonObject entity = json.toObject();
    const QString xml = JSONMemberIgnoringCase(entity, QLatin1String("Layout_data")).toString();
    const QUuid key = GetJSONGUID(entity, QStringLiteral("FK_roomlayout_ID"));
    const QString name = JSONMemberIgnoringCase(entity, QLatin1String("Layout_name")).toString();
    std::unique_ptr<TQV_Group> plan;
    if (!xml.isEmpty()) {
        QString errormsg;
        plan = ParseRoomGroupXML(xml.toUtf8(), errormsg, key);
        if (!plan) TQVLogger::Log(QStringLiteral("Room layout %1 not read: %2")
                                      .arg(GUIDToText36(key), errormsg));
    }
    if (!plan) plan = std::make_unique<TQV_Group>(key, nullptr, TGPRect{0, 0, 600, 600});
    AddRoomWithPlan(std::move(plan), name);
    TRoom* room = FRooms.back().get();
    room->SetServerFields(entity);
    room->SetRESTURI(entity.value(QStringLiteral("__resturi")).toString());
    room->SetAuditDataJson(entity);
    // The user who wrote the plan sent the numbers of its seats with it.
    room->SetSeatNumbersSent(room->SeatNumbersText());
    // A room whose deletion the server left (another user changed it) is back: its seats are no
    // removed room's, and their numbers stay.
    for (const QUuid& seat : SeatsOfRoom(*room)) FSeatsOfRemovedRooms.remove(seat);
    obj = room;
    // A loading event opens the pages of all its rooms once it is read.
    IQVDataServices* services = GetDataServices();
    if (gRoomWindows != nullptr && services != nullptr && !services->IsLoading()) gRoomWindows->RoomArrived(room);
}

QString TRoomList::GetRESTURI() const {
    return QStringLiteral("EventRoomlayouts?$filter=FK_event_ID eq ") +
           GUIDToODataLiteral(RoomEventGUID(FEvent));
}

void TRoomList::PutBackFromJSON(const QJsonValue& json, IQV_RESTObject*& obj, const QStringList& place, QStringList& lost) {
    Q_UNUSED(lost);
    CreateObjectFromJSON(json, obj);
    const auto at = std::find_if(FRooms.begin(), FRooms.end(), [obj](const auto& room) { return obj != nullptr && room.get() == obj; });
    if (at == FRooms.end()) return;
    std::unique_ptr<TRoom> room = std::move(*at);
    FRooms.erase(at);
    auto before = FRooms.end();
    for (const QString& key : place) {
        const QUuid guid(key);
        before = std::find_if(FRooms.begin(), FRooms.end(), [&guid](const auto& r) { return r->GetEGUID() == guid; });
        if (before != FRooms.end()) break;
    }
    TRoom* moved = room.get();
    FRooms.insert(before, std::move(room));
    if (gRoomWindows != nullptr) gRoomWindows->RoomMoved(moved);
}

void TRoomList::NotifyUpdate() {
    for (const auto& room : FRooms)
        if (room->group() != nullptr) room->group()->InvalidateViews();
    NotifyRoomSeatList();
}

bool TRoomList::SendSeatNumbers(bool always) {
    IQVRESTClient* client = ServerEventClient();
    if (client == nullptr || !client->IsOnline() || FEvent == nullptr) return false;
    QList<std::pair<TRoom*, QString>> stored;
    // The numbers of the seats of a room removed meanwhile (offline) go too.
    bool changed = always || !FSeatsOfRemovedRooms.isEmpty();
    for (const auto& room : FRooms) {
        if (!room->SeatNumbersGoNow()) continue;
        stored.append({room.get(), room->SeatNumbersText()});
        changed = changed || stored.last().second != room->SeatNumbersSent();
    }
    if (!changed) return true;
    TSeatInfoList seats(FEvent);
    if (!client->SyncList(&seats, IQVRESTClient::smLocalWins)) return false;
    for (const auto& [room, text] : std::as_const(stored)) room->SetSeatNumbersSent(text);
    FSeatsOfRemovedRooms.clear();
    return true;
}

void TRoomList::RoomDesignLeft(TRoom* shown) {
    IQVRESTClient* client = ServerEventClient();
    // Offline after a refused sign-in the rooms are kept like every other change, and go with
    // the next sign-in (their seat numbers with it).
    if (client == nullptr || (!client->IsOnline() && !client->KeepsChangesOffline())) return;
    for (const auto& room : FRooms) {
        if (!room->HoldsEditsForLater() &&
            (room.get() != shown || (room->StoredOnServer() && !client->DiffersFromAgreedCopy(room.get()))))
            continue;
        room->SendToServer();
        if (room->group() != nullptr) room->group()->SetERoomModified(false);
    }
    SendSeatNumbers(true);
    SettlePlans();
}

QSet<QUuid> TRoomList::SeatsOfPlans() const {
    QSet<QUuid> seats;
    for (const auto& room : FRooms) {
        if (room->group() == nullptr) continue;
        TQV_SeatList list;
        room->group()->GetSeats(list);
        for (const TQV_Seat* seat : std::as_const(list)) seats.insert(seat->EGUID());
    }
    return seats;
}

bool TRoomList::HoldsSettledSeat(const QUuid& seat) const {
    return std::any_of(FRooms.cbegin(), FRooms.cend(), [&seat](const auto& room) { return room->HoldsSettledSeat(seat); });
}

void TRoomList::SettlePlans() {
    for (const auto& room : FRooms) room->SettlePlan();
}

bool TRoomList::HoldsPlansForLater() const {
    if (ServerEventClient() == nullptr) return false;
    return std::any_of(FRooms.begin(), FRooms.end(), [](const auto& room) { return room->HoldsEditsForLater(); });
}

void RoomPlanChanged(TQV_Group* plan, bool indesign) {
    if (plan == nullptr) return;
    auto* room = dynamic_cast<TRoom*>(plan->GetRoom());
    if (room != nullptr && room->SeatsTakenOutDue(indesign)) return;
    if (indesign)
        plan->SetERoomModified(true);
    else if (room != nullptr)
        room->SendPlanToServer();
}

// ---- Seat infos ----------------------------------------------------------------------------

QSet<QUuid> SeatsOfRoom(const TRoom& room) {
    QSet<QUuid> seats;
    if (TQV_Group* plan = room.group()) {
        TQV_SeatList list;
        plan->GetSeats(list);
        for (const TQV_Seat* seat : std::as_const(list)) seats.insert(seat->EGUID());
    }
    // A seat the room had when its numbers were last sent and no longer has.
    for (QStringView line : QStringView(room.SeatNumbersSent()).split(u'\n', Qt::SkipEmptyParts))
        seats.insert(QUuid::fromString(line.left(line.indexOf(u'\t'))));
    return seats;
}

void TSeatInfo::GetDBData(std::unique_ptr<TGenericDataSet>& dbdata) const {
    if (!dbdata) dbdata = std::make_unique<TGenericDataSet>();
    dbdata->SetField(QStringLiteral("FK_event_ID"), GUIDToFieldText(RoomEventGUID(nullptr)));
    dbdata->SetField(QStringLiteral("FK_seat_ID"), GUIDToFieldText(FSeat->EGUID()));
    dbdata->SetField(QStringLiteral("SeatID"), FSeat->SeatID());
    const TQV_Object* table = FSeat->EParent();
    dbdata->SetField(QStringLiteral("TableID"),
                     table != nullptr && table->IsTable() ? table->GetTableIdent() : QString());
}

void TSeatInfo::SetAuditDataJson(const QJsonObject& json) {
    ReadAuditDataFromJSON(FAuditData, json);
}

namespace {

// The number of a table's automatic name ("Table 3" gives 3) in the current language, or with
// `anylanguage` in any of the program's languages; 0 for a text that is none.
qint64 AutoTableNumber(const QString& name, bool anylanguage) {
    const QString section = QStringLiteral("UI_LABELS"), key = QStringLiteral("AUTO_TABLE_NAME");
    QStringList formats{LocalizeString(section, key, QStringLiteral("Table %d"))};
    if (anylanguage) formats += LocalizeStringInEveryLanguage(section, key);
    for (const QString& format : std::as_const(formats)) {
        const qsizetype at = format.indexOf(QLatin1String("%d"));
        if (at < 0) continue;
        const QString head = format.left(at), tail = format.mid(at + 2);
        if (name.size() <= head.size() + tail.size() || !name.startsWith(head) || !name.endsWith(tail)) continue;
        const QString digits = name.mid(head.size(), name.size() - head.size() - tail.size());
        bool ok = false;
        const qint64 number = digits.toLongLong(&ok);
        if (ok && number > 0 && digits == QString::number(number)) return number;
    }
    return 0;
}

} // namespace

bool TSeatInfo::SameRESTValue(const QString& member, const QJsonValue& a, const QJsonValue& b) const {
    if (member.compare(QLatin1String("TableID"), Qt::CaseInsensitive) != 0 || !a.isString() || !b.isString()) return false;
    const TQV_Object* table = FSeat->EParent();
    const qint64 number = table != nullptr && table->IsTable() ? AutoTableNumber(table->GetTableIdent(), false) : 0;
    return number > 0 && AutoTableNumber(a.toString(), true) == number && AutoTableNumber(b.toString(), true) == number;
}

QString TSeatInfo::GetRESTURI() const {
    if (!FRESTURI.isEmpty()) return FRESTURI;
    return QStringLiteral("Seatinfos(FK_event_ID=") + GUIDToODataLiteral(RoomEventGUID(nullptr)) +
           QStringLiteral(",FK_seat_ID=") + GUIDToODataLiteral(FSeat->EGUID()) + QLatin1Char(')');
}

TSeatInfoList::TSeatInfoList(TQV_Event* event) : FEvent(event) {
    if (event == nullptr || event->RoomList() == nullptr) return;
    for (qint32 i = 0; i < event->RoomList()->Count(); ++i) {
        const TRoom* room = event->RoomList()->GetRoom(i);
        if (!room->SeatNumbersGoNow()) continue;
        TQV_SeatList seats;
        event->RoomList()->GetRoomGroup(i)->GetSeats(seats);
        for (TQV_Seat* seat : seats)
            FSeatInfos.push_back(std::make_unique<TSeatInfo>(seat));
        FHeldSeats.unite(SeatsOfRoom(*room));
    }
    FHeldSeats.unite(event->RoomList()->SeatsOfRemovedRooms());
}

namespace {

// The seats of a room's plan as the server has it.
QSet<QUuid> SeatsOfServerRoom(const QJsonObject& room) {
    QSet<QUuid> seats;
    const QString xml = JSONMemberIgnoringCase(room, QLatin1String("Layout_data")).toString();
    QString errormsg;
    const std::unique_ptr<TQV_Group> plan =
        xml.isEmpty() ? nullptr : ParseRoomGroupXML(xml.toUtf8(), errormsg, GetJSONGUID(room, QStringLiteral("FK_roomlayout_ID")));
    if (!plan) return seats;
    TQV_SeatList list;
    plan->GetSeats(list);
    for (const TQV_Seat* seat : std::as_const(list)) seats.insert(seat->EGUID());
    return seats;
}

} // namespace

QSet<QUuid> SeatsOfLeftRooms(const TRESTLeftObjects& left) {
    QSet<QUuid> seats;
    for (const QJsonObject& room : left.value(QStringLiteral("EventRoomlayout"))) seats += SeatsOfServerRoom(room);
    return seats;
}

QList<TRESTCommandParts::TRows> TRoomList::PartsOfServerObject(const QJsonObject& entity) const {
    const QSet<QUuid> seats = SeatsOfServerRoom(entity);
    if (seats.isEmpty() || FEvent == nullptr || FEvent->RoomSeating() == nullptr) return {};
    return {{FEvent->RoomSeating()->GetRESTURI(), QStringLiteral("FK_seat_ID"), seats,
             LocalizeTextLF(QStringLiteral("LOG_MESSAGES"), QStringLiteral("SERVER_PART_SEATINGS"), QStringLiteral("the seatings in it"))}};
}

bool TSeatInfoList::PartOfLeft(const QJsonObject& entity, const TRESTLeftObjects& left) const {
    return SeatsOfLeftRooms(left).contains(GetJSONGUID(entity, QStringLiteral("FK_seat_ID")));
}

bool TSeatInfoList::StandsFor(const QJsonObject& entity) const {
    return FHeldSeats.contains(GetJSONGUID(entity, QStringLiteral("FK_seat_ID")));
}

QList<IQV_RESTObject*> TSeatInfoList::GetEntryList() const {
    QList<IQV_RESTObject*> list;
    for (const auto& info : FSeatInfos)
        list.append(info.get());
    return list;
}

QString TSeatInfoList::GetRESTURI() const {
    return QStringLiteral("Seatinfos?$filter=FK_event_ID eq ") +
           GUIDToODataLiteral(RoomEventGUID(FEvent));
}

} // namespace qv
