/*
 * Checks the record of named text values and the forms it is converted to and from: typed values,
 * XML, JSON, database rows, delimited lines, ini entries and evaluated expressions. Fields are
 * stored as text, names match without case, and writing an empty value removes the field. Tests
 * that need named data sets, configuration or server metadata create a DataSetServices object
 * first, which registers itself as the global services for as long as it lives. Several tests
 * write a record out, read it into a second one and compare the two.
 */
#include "eventdata/data_services.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guid_field_text.h"
#include "foundation/errors.h"
#include "server/guid_text.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>

using namespace qv;

namespace {

// Stands in for the main window: named data sets, the configuration and defaults ini files,
// the guest field catalogue and the server metadata (every field maps onto a string property
// of the same name).
class DataSetServices : public IQVDataServices, public IQVEntityMetadata {
public:
    // Registration is tied to the object's lifetime, so a test gets the services by declaring a
    // local object, and they are withdrawn at the end of its scope even when a failed ASSERT
    // returns early.
    DataSetServices() { SetDataServices(this); }
    ~DataSetServices() override { SetDataServices(nullptr); }

    // The pointers are not owned; the tests enter the addresses of their local records. Keys must
    // be entered in upper case, because the lookup upper-cases the requested name.
    std::map<QString, TGenericDataSet*> Sets; // upper-case names
    std::map<std::pair<QString, QString>, QString> Config;
    std::map<QString, QStringList> Defaults;
    std::map<QString, TQVDatatype> GuestTypes;
    // Set to false, this makes GetEntityMetadata return nullptr, as if no server metadata were
    // loaded.
    bool WithMetadata = true;

    TGenericDataSet* GetDataSetByName(const QString& name) override {
        const auto it = Sets.find(name.toUpper());
        return it == Sets.end() ? nullptr : it->second;
    }
    QString ReadConfigString(const QString& section, const QString& key,
                             const QString& def) override {
        const auto it = Config.find({section, key});
        return it == Config.end() ? def : it->second;
    }
    QStringList ReadDefaultsSectionValues(const QString& section) override {
        // The index operator adds an empty list for an unknown section, so the caller gets no
        // values rather than a failure.
        return Defaults[section];
    }
    TQVDatatype GetGuestFieldDatatype(const QString& fieldname) override {
        const auto it = GuestTypes.find(fieldname);
        return it == GuestTypes.end() ? qvUndefined : it->second;
    }
    const IQVEntityMetadata* GetEntityMetadata() override { return WithMetadata ? this : nullptr; }

    bool IsMapped(const QString& entity, const QString& fieldname,
                  QString& propertyname) const override {
        // Just the entity "Guest" is known, and names starting with LOCAL_ in any letter case stay
        // unmapped. The propertyname argument is left untouched when the result is false.
        if (entity != "Guest" || fieldname.startsWith("LOCAL_", Qt::CaseInsensitive)) return false;
        propertyname = fieldname;
        return true;
    }
    QJsonValue GetMappedJsonValue(const QString&, const QString&,
                                  const QString& value) const override {
        return value;
    }
};

QByteArray WriteXml(const TGenericDataSet& record) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    record.writexml(buffer);
    return buffer.data();
}

// A record holding what needs escaping in every file form.
void FillAwkward(TGenericDataSet& record) {
    record.SetField("Amp", "Smith & Sons");
    record.SetField("Tags", "<b>bold</b> > less");
    record.SetField("Quotes", "He said \"hi\" and 'bye'");
    // Holds all three line break styles. An XML parser turns a raw carriage return into a line
    // feed, so this value survives the round trip only if the writer escapes that character.
    record.SetField("Lines", "first\nsecond\r\nthird\rfourth");
    record.SetField("Tab", "a\tb");
    record.SetField("Names", "Zoë Ørsted, Иван Петров, 山田太郎, 🎉");
    record.SetField("Eq", "a=b=c, d");
    record.SetField("Spaces", "  padded  ");
}

} // namespace

TEST(GenericDataSet, FieldNamesIgnoreCaseAndWritesReportChanges) {
    TGenericDataSet record;
    QStringList events;
    // The handler gets the new value by reference. Overwriting it here proves that the stored
    // value does not depend on what the handler leaves in it.
    record.SetOnDataChange([&](const QString& field, const QString& oldvalue, QString& newvalue) {
        events << field + "|" + oldvalue + "|" + newvalue;
        newvalue = "changed by handler";
    });

    EXPECT_TRUE(record.SetField("A", "x"));
    // The value is the same, so nothing is written: the result is false, no event is raised and
    // the field keeps its spelling "A".
    EXPECT_FALSE(record.SetField("a", "x"));
    EXPECT_EQ(record.GetFieldList(), QStringList{"A"});
    EXPECT_EQ(record.GetField("a"), "x"); // the handler's change is not stored
    EXPECT_EQ(events, QStringList{"A||x"});

    EXPECT_TRUE(record.SetField("a", "X")); // values compare exactly; the name follows the write
    EXPECT_EQ(record.GetFieldList(), QStringList{"a"});

    // Writing an empty value removes the field but still counts as a change, so the handler sees
    // the old "X" and an empty new value.
    EXPECT_TRUE(record.SetField("A", ""));
    EXPECT_FALSE(record.ContainsField("a"));
    EXPECT_TRUE(record.GetFieldList().isEmpty());
    EXPECT_TRUE(WriteXml(record).isEmpty());
    EXPECT_EQ(events.last(), "A|X|");
    bool found = true;
    EXPECT_EQ(record.GetField("A", found), "");
    EXPECT_FALSE(found);
    EXPECT_EQ(record.GetField("A", QString("dflt")), "dflt");
    EXPECT_FALSE(record.SetField("A", "")); // absent and empty are the same

    // Internal writes raise no event.
    events.clear();
    // The name lookup still ignores case for a field stored this way, as reading "b" shows.
    record.SetFieldInternal("B", "1");
    EXPECT_TRUE(events.isEmpty());
    EXPECT_EQ(record.GetField("b"), "1");

    // Names that no line form can hold are not stored.
    EXPECT_FALSE(record.SetField("", "v"));
    EXPECT_FALSE(record.SetField("k=v", "w"));
    EXPECT_EQ(record.GetFieldList(), QStringList{"B"});
}

TEST(GenericDataSet, OrderOfFirstStoreIsKept) {
    TGenericDataSet record;
    for (const char* name : {"A", "B", "C", "D"})
        record.SetField(name, "1");
    // B is removed and later stored again, so it moves to the end. Writing "a" replaces A in
    // place, which keeps the first position and changes just the spelling: a, C, D, B.
    record.SetField("B", "");
    record.SetField("a", "2");
    record.SetField("B", "3");
    EXPECT_EQ(record.GetFieldList(), (QStringList{"a", "C", "D", "B"}));
    record.RemoveField("c");
    EXPECT_EQ(record.GetFieldList(), (QStringList{"a", "D", "B"}));
    EXPECT_EQ(record.GetField("d"), "1");
    EXPECT_EQ(record.GetField("b"), "3");

    // Many fields: every lookup still finds its own value after removals.
    TGenericDataSet big;
    for (int i = 0; i < 2000; ++i)
        big.SetField(QString("F%1").arg(i), QString::number(i));
    // Removes 0, 3, 6 and so on. A lookup that kept old positions after a removal would return a
    // neighbour's value in the loop below, which expects an empty text for multiples of 3 and the
    // field's own number otherwise.
    for (int i = 0; i < 2000; i += 3)
        big.RemoveField(QString("f%1").arg(i));
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(big.GetField(QString("f%1").arg(i)), i % 3 ? QString::number(i) : QString()) << i;

    // A record that grows past the size at which lookups go through an index, with names
    // beyond ASCII stored before and after a lookup built that index.
    TGenericDataSet growing;
    growing.SetField(QString::fromUtf8("ÄRA"), "a");
    for (int i = 0; i < 60; ++i) {
        growing.SetField(QString("N%1").arg(i), QString::number(i));
        // Looking up after each store makes the record cross the index size between two lookups,
        // wherever that limit lies, and checks that the non-ASCII name is still found without
        // case.
        EXPECT_EQ(growing.GetField(QString::fromUtf8("ära")), "a") << i;
    }
    growing.SetField(QString::fromUtf8("Ölkanne"), "o");
    // Same field as the line before in another letter case, so it overwrites the value. The count
    // below is therefore 1 + 60 + 1 = 62.
    growing.SetField(QString::fromUtf8("ÖLKANNE"), "O");
    EXPECT_EQ(growing.GetField(QString::fromUtf8("ölkanne")), "O");
    EXPECT_EQ(growing.GetFieldList().size(), 62);
    EXPECT_EQ(growing.GetField("n59"), "59");
    EXPECT_EQ(growing.GetField("N60"), QString());
}

TEST(GenericDataSet, TypedGetters) {
    TGenericDataSet r;
    r.SetField("pcs", "12 pcs");
    r.SetField("abc", "abc");
    r.SetField("half", "1.5");
    r.SetField("comma", "3,20");
    r.SetField("eur", "EUR 3,20");
    r.SetField("neg", "-7");
    r.SetField("zero", "0");
    r.SetField("two", "2");
    r.SetField("word", "TRUE");
    r.SetField("yes", "yes");
    r.SetField("hex", "$12");
    r.SetField("zerofloat", "0.0");
    r.SetField("halftrue", "0,5 l");

    // A leading number is enough, so "12 pcs" gives 12, but "1.5" gives the default instead of
    // being cut to 1.
    EXPECT_EQ(r.GetFieldAsInteger("pcs", -1), 12);
    EXPECT_EQ(r.GetFieldAsInteger("abc", -1), -1);
    EXPECT_EQ(r.GetFieldAsInteger("half", -1), -1);
    EXPECT_EQ(r.GetFieldAsInteger("neg", 0), -7);
    EXPECT_EQ(r.GetFieldAsInteger("missing", 99), 99);
    EXPECT_EQ(r.GetFieldAsInteger("hex", -1), -1); // decimal only

    // Both comma and point work as the decimal sign. "12 pcs" still gives 12, whereas "EUR 3,20"
    // does not start with a number and gives the default.
    EXPECT_FLOAT_EQ(r.GetFieldAsFloat("comma", -1), 3.2f);
    EXPECT_FLOAT_EQ(r.GetFieldAsFloat("half", -1), 1.5f);
    EXPECT_FLOAT_EQ(r.GetFieldAsFloat("pcs", -1), 12.0f);
    EXPECT_FLOAT_EQ(r.GetFieldAsFloat("eur", -1), -1.0f);
    EXPECT_FLOAT_EQ(r.GetFieldAsFloat("missing", 4.5f), 4.5f);

    EXPECT_FALSE(r.GetFieldAsBoolean("zero", true));
    EXPECT_TRUE(r.GetFieldAsBoolean("two", false));
    EXPECT_TRUE(r.GetFieldAsBoolean("word", false));
    // "yes" is not recognised as a truth value. Asking with both defaults shows this, since each
    // time the default comes back.
    EXPECT_TRUE(r.GetFieldAsBoolean("yes", true));
    EXPECT_FALSE(r.GetFieldAsBoolean("yes", false));
    EXPECT_TRUE(r.GetFieldAsBoolean("missing", true));
    EXPECT_FALSE(r.GetFieldAsBoolean("zerofloat", true)); // any number equal to zero
    EXPECT_TRUE(r.GetFieldAsBoolean("half", false));
    // Unlike GetFieldAsFloat, the boolean reader does not accept a number followed by other text,
    // so "0,5 l" is not taken as 0.5.
    EXPECT_TRUE(r.GetFieldAsBoolean("halftrue", true)); // not a number: the default
    EXPECT_FALSE(r.GetFieldAsBoolean("halftrue", false));
}

TEST(GenericDataSet, GuidFieldsAndDates) {
    TGenericDataSet r;
    r.SetField("legacy", "42");
    r.SetField("bad", "{not-a-guid}");
    r.SetField("upper", "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // A plain number is read as a legacy id and turned into a GUID: 42 is 2a in hexadecimal, which
    // appears in the first two groups and at the end of the last.
    EXPECT_EQ(GUIDToFieldText(r.GetFieldAsGuid("legacy")), "2a000000-2a00-0000-0000-00000000002a");
    EXPECT_TRUE(r.GetFieldAsGuid("bad").isNull());
    EXPECT_TRUE(r.GetFieldAsGuid("missing").isNull());
    // Storing the GUID again normalises its text: the upper-case input comes back in lower case.
    r.SetFieldAsGuid("g", r.GetFieldAsGuid("upper"));
    EXPECT_EQ(r.GetField("g"), "6f9619ff-8b86-d011-b42d-00c04fc964ff");
    EXPECT_EQ(r.GetFieldAsREST("g", TDBFieldType::ftGuid),
              "guid'6f9619ff-8b86-d011-b42d-00c04fc964ff'");
    // The text null stands for a missing GUID, while a type that is not converted gives an empty
    // text, as ftFloat does for "42" below.
    EXPECT_EQ(r.GetFieldAsREST("missing", TDBFieldType::ftGuid), "null");
    EXPECT_EQ(r.GetFieldAsREST("legacy", TDBFieldType::ftInteger), "42");
    EXPECT_EQ(r.GetFieldAsREST("legacy", TDBFieldType::ftFloat), "");
    EXPECT_EQ(r.GetFieldAsVariant("legacy", TDBFieldType::ftInteger), QVariant(42));
    EXPECT_FALSE(r.GetFieldAsVariant("legacy", TDBFieldType::ftBlob).isValid());

    r.SetFieldAsInteger("i", -5);
    r.SetFieldAsBoolean("b", true);
    EXPECT_EQ(r.GetField("i"), "-5");
    EXPECT_EQ(r.GetField("b"), "1");

    // Days since 1899-12-30, with the time as a fraction of a day: 18.5 / 24 is 18:30. The
    // tolerance of 1e-8 days used below is a little under one millisecond.
    const double day = 45429.0 + 18.5 / 24.0; // 2024-05-17 18:30
    r.SetFieldAsDateTime("when", TDateTime(day));
    EXPECT_EQ(r.GetField("when"), "2024-05-17T18:30:00.000Z");
    EXPECT_NEAR(r.GetFieldAsDate("when").Value, day, 1e-8);
    r.SetField("plain", "2024-05-17");
    EXPECT_NEAR(r.GetFieldAsDate("plain").Value, 45429.0, 1e-8);
    // Unreadable and missing dates both give 0, so the caller cannot tell them apart by the value.
    EXPECT_EQ(r.GetFieldAsDate("abc").Value, 0);
    EXPECT_EQ(r.GetFieldAsDate("missing").Value, 0);
}

TEST(GenericDataSet, XmlLinesAreEscapedAndSkipServerFields) {
    TGenericDataSet r;
    r.SetField("A", "a <b> & \"c\" 'd'");
    r.SetField("_x", "hidden");
    r.SetField("TS_MODIF", "1");
    r.SetField("created_by", "anna");
    r.SetField("__resturi", "Guests(1)");
    r.SetField("2bad", "not a tag name");
    r.SetField("EVT_Drinks", "wine");
    // Two of the seven fields remain. Names starting with an underscore, the TS_MODIF and
    // created_by fields, and "2bad", which cannot be an XML tag because it starts with a digit,
    // are left out.
    EXPECT_EQ(
        WriteXml(r),
        "<A>a &lt;b&gt; &amp; &quot;c&quot; &apos;d&apos;</A>\n<EVT_Drinks>wine</EVT_Drinks>\n");

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    r.writexmlFilter(buffer, "evt_");
    // The prefix matches without case, and asking for "TS_" writes a field that writexml leaves
    // out.
    r.writexmlFilter(buffer, "TS_");
    EXPECT_EQ(buffer.data(), "<EVT_Drinks>wine</EVT_Drinks>\n<TS_MODIF>1</TS_MODIF>\n");

    // The buffer was never opened, so writing to it fails, and that must surface as an exception
    // and not as a silently incomplete file.
    QBuffer closed;
    EXPECT_THROW(r.writexml(closed), EInOutError);
}

TEST(GenericDataSet, XmlRoundTripKeepsValues) {
    TGenericDataSet source;
    FillAwkward(source);
    source.SetField("Ctrl", QString("bell") + QChar(7) + "end");

    // writexml produces sibling elements without a root, which is not a complete XML document, so
    // a root element is put around them. The reader must stand on that root's start tag before
    // ReadXMLFields is called.
    const QByteArray document = "<record>\n" + WriteXml(source) + "</record>\n";
    QXmlStreamReader reader(document);
    ASSERT_TRUE(reader.readNextStartElement());
    TGenericDataSet target;
    ASSERT_TRUE(target.ReadXMLFields(reader)) << reader.errorString().toStdString();

    // Compares the order of the fields as well as their names.
    EXPECT_EQ(target.GetFieldList(), source.GetFieldList());
    for (const QString& name : source.GetFieldList()) {
        if (name == "Ctrl") continue;
        EXPECT_EQ(target.GetField(name), source.GetField(name)) << name.toStdString();
    }
    // XML cannot carry a control character; it is dropped rather than breaking the file.
    EXPECT_EQ(target.GetField("Ctrl"), "bellend");
}

TEST(GenericDataSet, JsonRoundTripAndServerForms) {
    DataSetServices services;
    TGenericDataSet source;
    FillAwkward(source);
    source.SetField("Ts_create", "/Date(1)/");
    source.SetField("LOCAL_only", "x");

    // The two fields drop out for different reasons. The fake metadata rejects LOCAL_only, but it
    // would map Ts_create, so GetJSONValue itself must leave that one out.
    const QJsonObject json = source.GetJSONValue("Guest");
    EXPECT_FALSE(json.contains("Ts_create"));
    EXPECT_FALSE(json.contains("LOCAL_only"));
    // No field is mapped for the entity "Room", so the object is empty.
    EXPECT_TRUE(source.GetJSONValue("Room").isEmpty());

    const QByteArray text = QJsonDocument(json).toJson();
    TGenericDataSet target;
    target.SetField("stale", "gone after assign");
    target.Assign(QJsonDocument::fromJson(text).object());
    EXPECT_FALSE(target.ContainsField("stale"));
    QStringList expected = source.GetFieldList();
    expected.removeAll("Ts_create");
    expected.removeAll("LOCAL_only");
    QStringList names = target.GetFieldList();
    // A QJsonObject keeps its keys sorted and not in the order of insertion, so the field order is
    // lost on the way and both lists are sorted before comparing.
    names.sort();
    expected.sort();
    EXPECT_EQ(names, expected);
    for (const QString& name : expected)
        EXPECT_EQ(target.GetField(name), source.GetField(name)) << name.toStdString();

    services.WithMetadata = false;
    EXPECT_TRUE(source.GetJSONValue("Guest").isEmpty());
}

TEST(GenericDataSet, AssignFromServerJson) {
    const QJsonObject json = QJsonDocument::fromJson(R"json({
        "__metadata": {"uri": "https://host/api/Guests(1)", "type": "Guest"},
        "Name": "Anna", "Count": 3, "Ratio": 0.25, "Big": 12345678901, "Vip": true, "Blocked": false,
        "Since": "/Date(1715970600000)/", "Empty": "", "Nothing": null, "Obj": {"a": 1}, "Arr": [1]
})json")
                                 .object();
    TGenericDataSet r;
    r.Assign(QJsonValue(json));
    // The address inside "__metadata" becomes a field of its own, while the "__metadata" object
    // itself is not stored.
    EXPECT_EQ(r.GetField("__resturi"), "https://host/api/Guests(1)");
    EXPECT_EQ(r.GetField("Name"), "Anna");
    EXPECT_EQ(r.GetField("Count"), "3");
    EXPECT_EQ(r.GetField("Ratio"), "0.25");
    // Larger than a 32-bit integer can hold, and it must come back as plain digits without an
    // exponent.
    EXPECT_EQ(r.GetField("Big"), "12345678901");
    EXPECT_EQ(r.GetField("Vip"), "1");
    EXPECT_EQ(r.GetField("Blocked"), "0");
    // The number counts milliseconds since 1970-01-01 UTC: 1715970600 seconds are 19860 days and
    // 18.5 hours.
    EXPECT_EQ(r.GetField("Since"), "2024-05-17T18:30:00.000Z");
    // Empty texts, nulls, nested objects and arrays leave no field behind.
    for (const char* skipped : {"Empty", "Nothing", "Obj", "Arr", "__metadata"})
        EXPECT_FALSE(r.ContainsField(skipped)) << skipped;
    EXPECT_FALSE(WriteXml(r).contains("resturi"));

    r.Assign(QJsonValue(5)); // not an object: ignored
    EXPECT_EQ(r.GetField("Name"), "Anna");
}

TEST(GenericDataSet, AssignFromRecordRowAndPrefix) {
    TGenericDataSet a, b;
    a.SetEGUID(LegacyIdToGUID(1));
    a.SetERESTURI("Guests(1)");
    a.SetField("own", "1");
    b.SetField("X", "2");
    b.SetField("EVT_DRINKS", "wine");
    b.SetField("evt_food", "fish");
    // The fields are replaced, so "own" disappears, but the record keeps its own GUID and resource
    // address, as the checks below show.
    a.Assign(&b);
    EXPECT_EQ(a.GetFieldList(), (QStringList{"X", "EVT_DRINKS", "evt_food"}));
    EXPECT_EQ(a.EGUID(), LegacyIdToGUID(1));
    EXPECT_EQ(a.ERESTURI(), "Guests(1)");
    a.Assign(static_cast<const TGenericDataSet*>(nullptr));
    // Assigning a null pointer or the record itself must change nothing. Clearing before copying
    // would lose all fields in the second case.
    a.Assign(&a);
    EXPECT_EQ(a.GetField("x"), "2");

    TGenericDataSet c;
    c.SetField("DRINKS", "water");
    // Adds to the existing fields instead of replacing them. The prefix matches without case and
    // stays part of the name, so EVT_DRINKS does not overwrite DRINKS, and X is passed over.
    c.UpdateFrom(&b, "EVT_");
    c.UpdateFrom(nullptr, "EVT_");
    EXPECT_EQ(c.GetFieldList(), (QStringList{"DRINKS", "EVT_DRINKS", "evt_food"}));
    EXPECT_EQ(c.GetField("DRINKS"), "water");

    const QUuid g = LegacyIdToGUID(7);
    TGenericDataSet row;
    row.SetField("nulled", "old");
    // A row column is converted by its declared type, not by its content: the same "/Date(0)/"
    // becomes a date text as ftWideString and stays as it is as ftString. Binary columns holding
    // the bytes of a GUID become its text, the three bytes of "shortblob" give no field, and a
    // null value leaves "nulled" without its old content.
    row.Assign(TDBRow{
        {"int", TDBFieldType::ftInteger, 12},
        {"large", TDBFieldType::ftLargeint, qint64(12345678901)},
        {"flag", TDBFieldType::ftBoolean, true},
        {"blob", TDBFieldType::ftBlob, GUIDToBytes(g)},
        {"shortblob", TDBFieldType::ftBytes, QByteArray("abc")},
        {"guid", TDBFieldType::ftGuid, GUIDToBytes(g)},
        {"wide", TDBFieldType::ftWideString, QString("/Date(0)/")},
        {"str", TDBFieldType::ftString, QString("/Date(0)/")},
        {"float", TDBFieldType::ftFloat, 2.5},
        {"nulled", TDBFieldType::ftString, QVariant()},
    });
    EXPECT_EQ(row.GetField("int"), "12");
    EXPECT_EQ(row.GetField("large"), "12345678901");
    EXPECT_EQ(row.GetField("flag"), "1");
    EXPECT_EQ(row.GetField("blob"), LegacyIdToGUIDText(7));
    EXPECT_FALSE(row.ContainsField("shortblob"));
    EXPECT_EQ(row.GetField("guid"), LegacyIdToGUIDText(7));
    EXPECT_EQ(row.GetField("wide"), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(row.GetField("str"), "/Date(0)/");
    EXPECT_EQ(row.GetField("float"), "2.5");
    EXPECT_FALSE(row.ContainsField("nulled"));
    // Converts the stored text back into the same bytes that the row delivered.
    EXPECT_EQ(row.GetFieldAsVariant("guid", TDBFieldType::ftGuid).toByteArray(), GUIDToBytes(g));
}

TEST(GenericDataSet, CommaAndDelimitedRows) {
    TGenericDataSet r;
    // There are four names but three values, so E gets no field. Quotes keep "C D" together as one
    // name and "two, too" as one value.
    r.SetDataSet("A,B,\"C D\",E", "1,\"two, too\",3");
    EXPECT_EQ(r.GetFieldList(), (QStringList{"A", "B", "C D"}));
    EXPECT_EQ(r.GetField("B"), "two, too");
    // A missing field leaves an empty place, so the later values stay in their columns. The last
    // value is quoted because it contains a comma.
    EXPECT_EQ(r.GetDataSet("A,missing,B"), "1,,\"two, too\"");
    EXPECT_EQ(r.MakeKeyFromFields({"C D", "A"}), "3,1");

    DataSetServices services;
    TGenericDataSet import;
    // The part of the name after IMP_IMPORTMAP_ is the column whose values are translated. The
    // last pair is quoted because it contains blanks.
    services.Sets["IMPORTDATA"] = &import;
    import.SetField("IMP_IMPORTMAP_TITLE", "Mr=Herr,Mrs=Frau,\"Dr med=Dr. med.\"");

    TGenericDataSet guest;
    // Values are matched to the names by position. NAME is split at "|" into first name and
    // surname, "mrs" finds the entry "Mrs" without case and becomes "Frau", the quoted semicolon
    // does not separate, and the value x is dropped because its column name is blank.
    guest.SetDataSet("\"Anna Maria|von Berg\";mrs;\"a;b\";x;dr MED",
                     {"NAME", "TITLE", "NOTE", " ", "TITLE2"}, u';');
    EXPECT_EQ(guest.GetField("FIRSTNAME"), "Anna Maria");
    EXPECT_EQ(guest.GetField("SURNAME"), "von Berg");
    EXPECT_EQ(guest.GetField("TITLE"), "Frau");
    EXPECT_EQ(guest.GetField("NOTE"), "a;b");
    EXPECT_EQ(guest.GetField("TITLE2"), "dr MED"); // no map for this column
    EXPECT_FALSE(guest.ContainsField(" "));

    // The map has no entry for "Prof", so the value is stored unchanged.
    EXPECT_TRUE(guest.SetField_Import("TITLE", "Prof"));
    EXPECT_EQ(guest.GetField("TITLE"), "Prof");
    // Without a "|" the name is split at its last blank.
    guest.SetField_Import("NAME", "Jean Luc Picard");
    EXPECT_EQ(guest.GetField("FIRSTNAME"), "Jean Luc");
    EXPECT_EQ(guest.GetField("SURNAME"), "Picard");
}

TEST(GenericDataSet, DefaultsAndMappedIniEntries) {
    DataSetServices services;
    services.Defaults["EVENTDATA"] = {"STATES$=open,\"in work\",closed", "MAXGUESTS=100",
                                      "$=dollar", "EMPTY="};
    TGenericDataSet event;
    event.LoadDefaults("EVENTDATA");
    // The "$" at the end of a key is a marker and is cut off, except where it is the whole name.
    // EMPTY has no value and so gives no field.
    EXPECT_EQ(event.GetFieldList(), (QStringList{"STATES", "MAXGUESTS", "$"}));
    EXPECT_EQ(event.GetField("STATES"), "open,\"in work\",closed");

    // Offers the two calls that LoadMappedEntries and SaveMappedEntries make on an ini file. Being
    // unrelated to the real class is enough, because both accept a type by its members.
    struct FakeIni {
        std::map<QString, QString> Values;
        QString ReadString(const QString& section, const QString& key, const QString& def) {
            const auto it = Values.find(section + "/" + key);
            return it == Values.end() ? def : it->second;
        }
        void WriteString(const QString& section, const QString& key, const QString& value) {
            Values[section + "/" + key] = value;
        }
    } ini;
    // Pairs are field=key. FILE is read from LastFile; SEP has no key after the "=" and uses its
    // own name; NOEQUALS is ignored; GONE points to a key that does not exist yet, so no field is
    // created.
    services.Config[{"Save Maps", "Export"}] = "FILE=LastFile,SEP=,NOEQUALS,GONE=OldKey";
    ini.Values["Export/LastFile"] = "guests.csv";
    ini.Values["Export/SEP"] = ";";

    TGenericDataSet settings;
    settings.LoadMappedEntries(ini, "Export");
    EXPECT_EQ(settings.GetField("FILE"), "guests.csv");
    EXPECT_EQ(settings.GetField("SEP"), ";");
    EXPECT_FALSE(settings.ContainsField("GONE"));

    settings.SetField("FILE", "other.csv");
    // Gives the key a value after loading, so that the check below can tell a cleared key from one
    // that was never written.
    ini.Values["Export/OldKey"] = "stale";
    settings.SaveMappedEntries(ini, "Export");
    EXPECT_EQ(ini.Values["Export/LastFile"], "other.csv");
    EXPECT_EQ(ini.Values["Export/OldKey"], ""); // absent field clears its key
    EXPECT_EQ(ini.Values.count("Export/NOEQUALS"), 0u);
}

TEST(GenericDataSet, Evaluate) {
    DataSetServices services;
    TGenericDataSet event, exportdata;
    services.Sets["EVENTDATA"] = &event;
    services.Sets["EXPORTDATA"] = &exportdata;
    services.Config[{"Value Sets", "COLORS"}] = "red,green";
    event.SetField("EVT_TITLE", "Gala");

    TGenericDataSet r;
    r.SetField("LIST", "a,\"b c\",d");
    r.SetField("IDX", "2");
    struct Case {
        QString expression;
        QString result;
    };
    // List positions start at 1, and the quoted "b c" is one item, so @LIST[2] gives "b c". An
    // index may itself be a reference: @IDX is 2. An index out of range or not a number gives an
    // empty text. concat splits at its first comma, so (a,b,c) joins "a" and "b,c", and with one
    // argument it returns an error text. count(exportdata.LIST) gives 3 although the EXPORTDATA
    // set is empty, so the count comes from the LIST of this record.
    const Case cases[] = {
        {"", ""},
        {"#comment", ""},
        {"plain", "plain"},
        {"=count(LIST)", "3"},
        {"=count(exportdata.LIST)", "3"},
        {"=count(MISSING)", "0"},
        {"@EVENTDATA.EVT_TITLE", "Gala"},
        {"@eventdata.evt_title", "Gala"},
        {"@LIST", "a,\"b c\",d"},
        {"@LIST[2]", "b c"},
        {"@LIST[@IDX]", "b c"},
        {"@LIST[9]", ""},
        {"@LIST[x]", ""},
        {"@NOSET.FIELD", ""},
        {"@VALUESET.COLORS[2]", "green"},
        {"=concat(Mr,Smith)", "MrSmith"},
        {"=concat(a,b,c)", "ab,c"},
        {"=concat(Mr)", "ERROR: =concat(Mr)"},
        {"=unknown(x)", ""},
        {"$Gala", "Gala"},
        {"$@EVENTDATA.EVT_TITLE", "Gala"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(r.Evaluate(c.expression), c.result) << c.expression.toStdString();
}

TEST(GenericDataSet, FieldDatatypesAndValueBuilder) {
    DataSetServices services;
    services.GuestTypes["BIRTHDAY"] = qvDate;
    struct Case {
        const char* kind;
        const char* field;
        TQVDatatype type;
    };
    // For SEATHISTORY the prefix "GUEST." leads to the guest field's type, but it is compared with
    // case, so "guest.BIRTHDAY" falls back to qvString like other columns. "timestamp" is a date
    // and time. An unknown kind gives qvUndefined even for a field that the guest catalogue lists.
    const Case cases[] = {
        {"GUESTDATA", "BIRTHDAY", qvDate},         {"GUESTDATA", "OTHER", qvUndefined},
        {"SEATHISTORY", "GUEST.BIRTHDAY", qvDate}, {"SEATHISTORY", "guest.BIRTHDAY", qvString},
        {"SEATHISTORY", "timestamp", qvDateTime},  {"SEATHISTORY", "ROOM", qvString},
        {"OTHER", "BIRTHDAY", qvUndefined},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFieldDatatype(c.kind, c.field), c.type) << c.kind << " " << c.field;

    TGenericDataSet guest;
    guest.SetField("TITLE", "Dr.");
    guest.SetField("SURNAME", "Berg");
    // Values are joined with line breaks in the order of the names. The guest has no FIRSTNAME,
    // and it is skipped without leaving an empty line.
    EXPECT_EQ(TFieldValueBuilder("TITLE,FIRSTNAME,SURNAME").GetFormattedValue(guest),
              "Dr.\r\nBerg");
    EXPECT_EQ(TFieldValueBuilder("").GetFormattedValue(guest), "");
}
