// Every field name the shipped configuration uses (forms, report and ticket templates, card
// layouts, the defaults and the lists of fields the program offers) is one that the object it
// is asked of answers: a guest in a group, seated at a table, with a ticket, in an event.

#include "report_fixture.h"

#include "eventdata/guest_dataset.h"
#include "eventdata/guest_group_list.h"
#include "eventdata/role.h"
#include "eventdata/ticketing.h"
#include "foundation/comma_text.h"
#include "foundation/graphics_resources.h"
#include "plan/guest_group.h"
#include "plan/table.h"
#include "plan/table_factory.h"

#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <set>

using namespace qv;
using namespace qv::test;

namespace {

enum class TAsked { Guest, Group, Seat, Table, Event };

const char* AskedName(TAsked a) {
    static const char* const names[] = {"guest", "group", "seat", "table", "event"};
    return names[int(a)];
}

QString ConfigPath(const QString& name) {
    return SourceDir() + QStringLiteral("/config/") + name;
}

QString ReadConfig(const QString& name) {
    QFile f(ConfigPath(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(f.readAll());
}

// A field list of an ini value: items separated by "," (and "|" for sort keys), each maybe
// followed by ":visible:width".
QStringList FieldList(const QString& value) {
    QStringList out;
    for (const QString& item : value.split(QRegularExpression(QStringLiteral("[,|]")), Qt::SkipEmptyParts)) {
        const QString name = item.section(u':', 0, 0).trimmed();
        if (!name.isEmpty()) out.append(name);
    }
    return out;
}

QStringList IniList(const char* file, const char* section, const char* key) {
    TUTF8IniFile ini(ConfigPath(QLatin1String(file)));
    const QString value = ini.ReadString(QLatin1String(section), QLatin1String(key), QString());
    EXPECT_FALSE(value.isEmpty()) << file << " [" << section << "] " << key;
    return FieldList(value);
}

QStringList IniKeys(const char* file, const char* section) {
    TUTF8IniFile ini(ConfigPath(QLatin1String(file)));
    const QStringList keys = ini.ReadSection(QLatin1String(section));
    EXPECT_FALSE(keys.isEmpty()) << file << " [" << section << "]";
    return keys;
}

// The data fields of a form: the ids of its fields and grid columns that are no buttons.
QStringList FormFields(const QString& formid) {
    QXmlStreamReader xml(ReadConfig(QStringLiteral("forms/%1.xml").arg(formid)));
    QStringList out;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement &&
            (xml.name() == QLatin1String("field") || xml.name() == QLatin1String("COLUMN")) &&
            xml.attributes().value(QLatin1String("type")).compare(QLatin1String("BUTTON"), Qt::CaseInsensitive) != 0)
            out.append(xml.attributes().value(QLatin1String("id")).toString());
    EXPECT_FALSE(xml.hasError()) << formid.toStdString();
    return out;
}

// The choices of one field of a form that are field names (a choice under a "group" is a
// value of that group's field).
QStringList FormChoices(const QString& formid, const char* fieldid) {
    QXmlStreamReader xml(ReadConfig(QStringLiteral("forms/%1.xml").arg(formid)));
    QStringList out;
    bool inField = false;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("field"))
            inField = xml.attributes().value(QLatin1String("id")) == QLatin1String(fieldid);
        else if (token == QXmlStreamReader::StartElement && inField && xml.name() == QLatin1String("option") &&
                 !xml.attributes().hasAttribute(QLatin1String("group")))
            out.append(xml.attributes().value(QLatin1String("choice")).toString());
    }
    EXPECT_FALSE(out.isEmpty()) << formid.toStdString() << ' ' << fieldid;
    return out;
}

// The placeholders "[FIELD]" of the text blocks of every shipped card file.
QStringList CardPlaceholders() {
    QStringList out;
    const QDir dir(ConfigPath(QStringLiteral("cards")));
    const QStringList files = dir.entryList({QStringLiteral("*.qvc")}, QDir::Files);
    EXPECT_FALSE(files.isEmpty());
    static const QRegularExpression placeholder(QStringLiteral("\\[([A-Za-z0-9_]+)\\]"));
    for (const QString& file : files) {
        QXmlStreamReader xml(ReadConfig(QStringLiteral("cards/") + file));
        bool inText = false;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement || token == QXmlStreamReader::EndElement)
                inText = token == QXmlStreamReader::StartElement && xml.name() == QLatin1String("text-block");
            else if (token == QXmlStreamReader::Characters && inText)
                for (const auto& m : placeholder.globalMatch(xml.text().toString())) out.append(m.captured(1));
        }
    }
    return out;
}

// The elements of a template that run through guests or seats.
bool IsRowList(const QString& element) {
    for (const char* name : {"GUESTLIST", "AGGREGATE", "SEATLIST", "PLACECARDS"})
        if (element == QLatin1String(name)) return true;
    return false;
}

// The field names of a report or export template, for the one asked: "GUESTDATA.X" and
// "EVENTDATA.X" (also as "@..." values and conditions) name the guest and the event; a plain
// column field or sort key of a guest list or aggregate names the guest, of a seat list the seat.
QStringList TemplateFields(const char* file, TAsked asked) {
    QXmlStreamReader xml(ReadConfig(QStringLiteral("templates/") + QLatin1String(file)));
    QStringList out, lists;
    static const QRegularExpression path(QStringLiteral("@?(GUESTDATA|EVENTDATA)\\.([A-Za-z0-9_]+)"));
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            const QString name = xml.name().toString();
            if (IsRowList(name))
                lists.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        const QString element = xml.name().toString();
        const bool list = IsRowList(element);
        if (list) lists.append(element);
        const TAsked plain = !lists.isEmpty() && lists.last() == QLatin1String("SEATLIST") ? TAsked::Seat : TAsked::Guest;
        for (const QXmlStreamAttribute& a : xml.attributes()) {
            const QString value = a.value().toString();
            for (const auto& m : path.globalMatch(value))
                if ((m.captured(1) == QLatin1String("GUESTDATA")) == (asked == TAsked::Guest) &&
                    (asked == TAsked::Guest || asked == TAsked::Event))
                    out.append(m.captured(2));
            const bool columnfield = element == QLatin1String("COLUMNFIELD") && a.name() == QLatin1String("field-name");
            const bool sortkeys = list && a.name() == QLatin1String("sorted-by");
            if ((columnfield || sortkeys) && plain == asked && !lists.isEmpty() && !value.startsWith(u'@') &&
                !value.contains(u'.'))
                out.append(FieldList(value));
        }
    }
    EXPECT_FALSE(xml.hasError()) << file;
    return out;
}

// The fields of one context of the info-label placeholders ("TABLE.", "GUESTS." and so on).
QStringList LabelFields(QStringList contexts) {
    QStringList out;
    bool take = false;
    for (const QString& item : IniList("qvconfig.ini", "Value Sets", "LABELFIELDS_CHOICE")) {
        if (item.endsWith(u'.')) take = contexts.contains(item);
        else if (take) out.append(item);
    }
    EXPECT_FALSE(out.isEmpty()) << contexts.join(u',').toStdString();
    return out;
}

struct TFieldSource {
    const char* where;
    TAsked asked;
    std::function<QStringList()> names;
};

class ShippedFieldNames : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        InitGraphicsResources();
        InitPlanObjectUnit();
    }
    static void TearDownTestSuite() { FreePlanObjectUnit(); }

    // A guest as a planner has one on the day: made from a line of guest data, its fields
    // filled where a planner fills them (the guest window, the quick entry, the columns an
    // import maps), its own picture, a role, in a group, seated at a table of a room of a
    // server event, its ticket printed and mailed. Beside it a free seat of the same table.
    void SetUp() override {
        TUTF8IniFile defaults(ConfigPath(QStringLiteral("qvdefaults.ini")));
        F.Services.Defaults = &defaults;
        Event = std::make_unique<TQV_Event>(QUuid::createUuid()); // starts with the defaults
        F.Services.Defaults = nullptr;
        F.Services.Event = Event.get();

        TQV_Role* role = F.Services.Roles.AddNewRole();
        role->SetDisplayName(QStringLiteral("Best man"));
        auto guest = std::make_unique<TQV_Guest>(
            Event.get(), std::make_unique<TGuestDataset>(QStringLiteral("Anna,Berger,Annie,Ulm,DE,0731 1,anna@example.org")));
        Guest = guest.get();
        Event->GuestList()->AddGuest(std::move(guest));
        QStringList filled = FormFields(QStringLiteral("GUESTDATA_EN"));
        filled += FormFields(QStringLiteral("GUESTGRID_EN"));
        filled += IniList("qvconfig.ini", "Value Sets", "COLUMNS_CHOICE");
        for (const QString& name : filled) {
            try {
                Guest->FGuestData->SetField(name, SampleValue(name, role));
            } catch (const std::exception&) {
                // A link (escort, group, image) takes a key, chosen in its own picker, not text.
            }
        }
        Guest->FGuestData->SetFieldInternal(QStringLiteral("OWN_IMAGE"), QStringLiteral("1"));

        Group = Event->GroupList()->AddGroup(TQV_GuestGroup::CreateEmpty(Event.get()));
        QStringList groupfields = FormFields(QStringLiteral("GROUPDATA_EN"));
        groupfields += IniKeys("qvconfig.ini", "GROUPDATA Datatypes"); // what a group import maps
        for (const QString& name : groupfields) Group->GetEDataset()->SetField(name, QStringLiteral("1"));
        Group->SetGroupName(QStringLiteral("Family of the bride"));
        Guest->SetGroup(Group);

        auto plan = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 800, 600});
        auto table = TableFactory->CreateRoundTable(10, 160, QStringLiteral("rctable2"), false);
        table->MoveAbsolute(100, 100);
        table->SetEDescription(QStringLiteral("By the window"));
        Table = table.get();
        plan->AddChild(table.release());
        Event->RoomList()->AddRoomWithPlan(std::move(plan), QStringLiteral("Hall"));
        Seat = Table->GetSeat(2);
        FreeSeat = Table->GetSeat(3);
        Event->RoomSeating()->SeatGuest(Seat, Guest);
        for (IQV_RESTObject* link : Event->RoomSeating()->GetEntryList())
            link->SetAuditDataJson(QJsonObject{{QStringLiteral("Ts_modif"), QStringLiteral("/Date(1783000000000)/")}});
        Event->Ticketing()->SetTicketNumber(Guest, 42);
        Event->Ticketing()->TicketPrinted(Guest);
        Event->Ticketing()->TicketMailed(Guest);
        Event->Ticketing()->GetTicket(Guest)->FScanTimestamp = Event->Ticketing()->GetTicketMailTS(Guest);
    }
    void TearDown() override { F.Services.Event = &F.Event; }

    static QString SampleValue(const QString& name, const TQV_Role* role) {
        if (name == QLatin1String("EVENTROLE")) return QString::number(role->RoleId());
        if (name == QLatin1String("BTHDAT")) return QStringLiteral("1990-05-17");
        if (name == QLatin1String("GENDER")) return QStringLiteral("FEMALE");
        if (name == QLatin1String("AGE")) return QStringLiteral("36");
        if (name == QLatin1String("INVITED") || name == QLatin1String("CONFIRMED")) return QStringLiteral("1");
        if (name == QLatin1String("CANCELLED")) return QStringLiteral("0");
        return QStringLiteral("x");
    }

    // Whether the one asked knows the name: gives a value for it, or holds it (a yes-or-no
    // field is empty when no).
    bool Answers(TAsked asked, const QString& name) const {
        switch (asked) {
        case TAsked::Guest:
            return !Guest->GetFieldValue(name).isEmpty() || Guest->FGuestData->ContainsField(name);
        case TAsked::Group: return !Group->GetField(name).isEmpty();
        case TAsked::Seat: return !Seat->GetFieldValue(name).isEmpty() || !FreeSeat->GetFieldValue(name).isEmpty();
        case TAsked::Table: return !Table->GetFieldValue(name).isEmpty();
        case TAsked::Event: {
            bool found = false;
            Event->GetField(name, found);
            return found;
        }
        }
        return false;
    }

    TReportFixture F;
    std::unique_ptr<TQV_Event> Event;
    TQV_Guest* Guest = nullptr;
    TQV_GuestGroup* Group = nullptr;
    TQV_Table* Table = nullptr;
    TQV_Seat* Seat = nullptr;
    TQV_Seat* FreeSeat = nullptr;
};

TEST_F(ShippedFieldNames, EveryNameIsAnsweredByTheOneAskedForIt) {
    // What a planner types on the event page is what the event holds.
    const QStringList eventpage = FormFields(QStringLiteral("EVENTDATA_EN"));
    for (const QString& name : eventpage) Event->SetField(name, QStringLiteral("x"));

    const TFieldSource sources[] = {
        {"card layouts: text placeholders", TAsked::Guest, CardPlaceholders},
        {"qvconfig.ini [Value Sets] CARDFIELDS_CHOICE", TAsked::Guest,
         [] { return IniList("qvconfig.ini", "Value Sets", "CARDFIELDS_CHOICE"); }},
        {"qvconfig.ini [GUESTDATA Datatypes]", TAsked::Guest, [] { return IniKeys("qvconfig.ini", "GUESTDATA Datatypes"); }},
        {"qvconfig.ini [Value Sets] RPT_FIELDS", TAsked::Guest, [] { return IniList("qvconfig.ini", "Value Sets", "RPT_FIELDS"); }},
        {"qvconfig.ini [Value Sets] GUESTGRIDCOLUMNS_CHOICE", TAsked::Guest,
         [] { return IniList("qvconfig.ini", "Value Sets", "GUESTGRIDCOLUMNS_CHOICE"); }},
        {"qvconfig.ini [Value Sets] TICKETLISTCOLUMNS_CHOICE", TAsked::Guest,
         [] { return IniList("qvconfig.ini", "Value Sets", "TICKETLISTCOLUMNS_CHOICE"); }},
        {"qvconfig.ini [Value Sets] IMPORTAUTOESCORT_COPYFIELDS", TAsked::Guest,
         [] { return IniList("qvconfig.ini", "Value Sets", "IMPORTAUTOESCORT_COPYFIELDS"); }},
        {"qvconfig.ini [GuestGrid Config] ColumnFields", TAsked::Guest,
         [] { return IniList("qvconfig.ini", "GuestGrid Config", "ColumnFields"); }},
        {"qvconfig.ini [GuestGrid Config] MenuFields", TAsked::Guest,
         [] { return IniList("qvconfig.ini", "GuestGrid Config", "MenuFields"); }},
        {"qvconfig.ini info labels GUEST.", TAsked::Guest, [] { return LabelFields({"GUEST.", "GUESTS."}); }},
        {"qvconfig.ini info labels GROUP.", TAsked::Group, [] { return LabelFields({"GROUP.", "GROUPS."}); }},
        {"qvconfig.ini info labels SEAT.", TAsked::Seat, [] { return LabelFields({"SEAT.", "SEATS."}); }},
        {"qvconfig.ini info labels TABLE.", TAsked::Table, [] { return LabelFields({"TABLE.", "TABLES."}); }},
        {"forms/RPT_CONFIG_EN.xml: count by", TAsked::Guest,
         [] { return FormChoices(QStringLiteral("RPT_CONFIG_EN"), "RPT_COUNT_BY"); }},
        {"forms/RPT_CONFIG_EN.xml: conditions", TAsked::Guest,
         [] { return FormChoices(QStringLiteral("RPT_CONFIG_EN"), "RPTSEL_CONDITIONS"); }},
        {"qvdefaults.ini [EXPORTDATA] EXP_COLUMNS", TAsked::Guest, [] { return IniList("qvdefaults.ini", "EXPORTDATA", "EXP_COLUMNS"); }},
        {"qvdefaults.ini [EXPORTDATA] EXP_SORTEDBY", TAsked::Guest, [] { return IniList("qvdefaults.ini", "EXPORTDATA", "EXP_SORTEDBY"); }},
        {"qvdefaults.ini [REPORTDATA] RPT_COUNT_BY", TAsked::Guest, [] { return IniList("qvdefaults.ini", "REPORTDATA", "RPT_COUNT_BY"); }},
        {"qvdefaults.ini [NEW_COLUMN] FIELD", TAsked::Guest, [] { return IniList("qvdefaults.ini", "NEW_COLUMN", "FIELD"); }},
        {"templates/process_report.xml", TAsked::Guest, [] { return TemplateFields("process_report.xml", TAsked::Guest); }},
        {"templates/process_report.xml", TAsked::Seat, [] { return TemplateFields("process_report.xml", TAsked::Seat); }},
        {"templates/process_tickets.xml", TAsked::Guest, [] { return TemplateFields("process_tickets.xml", TAsked::Guest); }},
        {"templates/process_tickets.xml", TAsked::Event, [] { return TemplateFields("process_tickets.xml", TAsked::Event); }},
        {"templates/default_cards.xml", TAsked::Guest, [] { return TemplateFields("default_cards.xml", TAsked::Guest); }},
        {"forms/EVENTPLAN_EN.xml, EVENTBUDGET_EN.xml: the templates chosen", TAsked::Event,
         [] { return QStringList{QStringLiteral("EVT_PLAN"), QStringLiteral("EVT_BUDGET")}; }},
    };
    int asked = 0;
    for (const TFieldSource& source : sources) {
        const QStringList names = source.names();
        EXPECT_FALSE(names.isEmpty()) << source.where;
        for (const QString& name : names) {
            ++asked;
            EXPECT_TRUE(Answers(source.asked, name))
                << source.where << ": no " << AskedName(source.asked) << " answers \"" << name.toStdString() << '"';
        }
    }
    EXPECT_GT(asked, 100);
}

// The event page binds the names the rest of the program reads ("EVT_TITLE" and its siblings),
// and every form binds the same fields in both languages.
TEST_F(ShippedFieldNames, TheFormsBindTheSameFieldsInBothLanguages) {
    const QStringList en = FormFields(QStringLiteral("EVENTDATA_EN"));
    const QStringList de = FormFields(QStringLiteral("EVENTDATA_DE"));
    EXPECT_EQ(en, de);
    for (const char* name : {"EVT_TITLE", "EVT_DATE", "EVT_PLACE", "EVT_HOST", "EVT_PLAN", "EVT_BUDGET"})
        EXPECT_TRUE(en.contains(QLatin1String(name))) << name;
    for (const QString& name : TemplateFields("process_tickets.xml", TAsked::Event))
        EXPECT_TRUE(en.contains(name)) << name.toStdString();
    // Every menu and every drink the lists offer has a price of its own on the page.
    for (const QString& menu : IniList("qvconfig.ini", "Value Sets", "MENUE"))
        EXPECT_TRUE(en.contains(QStringLiteral("EVT_%1_COST").arg(menu))) << menu.toStdString();
    for (const QString& drink : IniList("qvconfig.ini", "Value Sets", "DRINK"))
        EXPECT_TRUE(en.contains(QStringLiteral("EVT_DRINK_%1_COST").arg(drink))) << drink.toStdString();
    // The defaults of a new event fill fields of the page.
    for (const QString& name : IniKeys("qvdefaults.ini", "EVENTDATA"))
        EXPECT_TRUE(en.contains(name)) << name.toStdString();
    // The other forms that name fields bind in German what they bind in English.
    for (const char* form : {"GUESTDATA", "GROUPDATA", "GUESTGRID", "RPT_CONFIG", "EXP_CONFIG"})
        EXPECT_EQ(FormFields(QStringLiteral("%1_EN").arg(QLatin1String(form))),
                  FormFields(QStringLiteral("%1_DE").arg(QLatin1String(form))))
            << form;
    for (const char* field : {"RPT_COUNT_BY", "RPTSEL_CONDITIONS"})
        EXPECT_EQ(FormChoices(QStringLiteral("RPT_CONFIG_EN"), field), FormChoices(QStringLiteral("RPT_CONFIG_DE"), field))
            << field;
}

} // namespace
