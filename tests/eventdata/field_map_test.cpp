/*
 * Checks the map between program fields, the sources, and external columns, the targets.
 * Definitions such as "FIRSTNAME=Vorname" are parsed into items sorted by source and indexed in
 * both directions, and toString writes them back. The later tests use the map from outside:
 * TFieldItems takes over the matching program field of its columns, and SetQVData fills a program
 * record from an external one.
 */
#include "eventdata/field_map.h"

#include "eventdata/field_items.h"
#include "eventdata/generic_data_set.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(FieldMap, ReadsSortsAndWritesMappingDefinitions) {
    TFieldMap map;
    // "B=" and the bare "CITY" both give an item with an empty target, so the map counts four
    // items while toString below writes two.
    map.SetFieldMapping(QStringLiteral("surname=Name,B=,A=X,CITY"));
    ASSERT_EQ(map.Count(), 4);
    const char* sources[] = {"A", "B", "CITY", "surname"};
    const char* targets[] = {"X", "", "", "Name"};
    for (int i = 0; i < map.Count(); ++i) {
        EXPECT_EQ(map.Item(i)->SourceField(), QLatin1String(sources[i])) << i;
        EXPECT_EQ(map.Item(i)->TargetField(), QLatin1String(targets[i])) << i;
        EXPECT_EQ(map.Item(i)->ValueMapper(), nullptr);
    }
    // Items without a target are left out of the text form.
    EXPECT_EQ(map.toString(), QStringLiteral("A=X,surname=Name"));

    // Setting a definition replaces the whole map.
    map.SetFieldMapping(QStringLiteral("FIRSTNAME=Vorname"));
    EXPECT_EQ(map.Count(), 1);
    EXPECT_EQ(map.GetTargetBySource(QStringLiteral("A")), nullptr);
    EXPECT_EQ(map.toString(), QStringLiteral("FIRSTNAME=Vorname"));

    map.SetFieldMapping(QString());
    EXPECT_EQ(map.Count(), 0);
    EXPECT_EQ(map.toString(), QString());
}

TEST(FieldMap, ColumnsWithBlanksSurviveTheTextForm) {
    TFieldMap map;
    map.AddFieldMapping(QStringLiteral("FIRSTNAME"), QStringLiteral("First name"), nullptr);
    map.AddFieldMapping(QStringLiteral("SURNAME"), QStringLiteral("Last"), nullptr);
    // The quotes enclose the whole pair, so reading the list back does not split it at the blank
    // in "First name".
    EXPECT_EQ(map.toString(), QStringLiteral("\"FIRSTNAME=First name\",SURNAME=Last"));

    TFieldMap copy;
    copy.SetFieldMapping(map.toString());
    EXPECT_EQ(copy.toString(), map.toString());
    const TFieldMapItem* item = copy.GetSourceByTarget(QStringLiteral("first NAME"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->SourceField(), QStringLiteral("FIRSTNAME"));
}

TEST(FieldMap, IndexesBothWaysWithoutCase) {
    TFieldMap map;
    TFieldMapItem* a =
        map.AddFieldMapping(QStringLiteral("FIRSTNAME"), QStringLiteral("Vorname"), nullptr);
    EXPECT_EQ(map.GetTargetBySource(QStringLiteral("firstname")), a);
    EXPECT_EQ(map.GetSourceByTarget(QStringLiteral("VORNAME")), a);
    // FIRSTNAME is known as a source but not as a target; the two directions do not mix.
    EXPECT_EQ(map.GetSourceByTarget(QStringLiteral("FIRSTNAME")), nullptr);

    // A later item with the same key takes the key over; removing the earlier item then
    // leaves the later one in that index.
    TFieldMapItem* b =
        map.AddFieldMapping(QStringLiteral("SYMNAME"), QStringLiteral("vorname"), nullptr);
    EXPECT_EQ(map.GetSourceByTarget(QStringLiteral("Vorname")), b);
    map.removeFieldMapping(a);
    EXPECT_EQ(map.GetSourceByTarget(QStringLiteral("Vorname")), b);
    EXPECT_EQ(map.GetTargetBySource(QStringLiteral("FIRSTNAME")), nullptr);
    EXPECT_EQ(map.Count(), 2); // the item stays in the map

    map.removeFieldMapping(b);
    // Removing b does not bring a back under "Vorname", although a is still in the map.
    EXPECT_EQ(map.GetSourceByTarget(QStringLiteral("Vorname")), nullptr);
    EXPECT_EQ(map.GetTargetBySource(QStringLiteral("SYMNAME")), nullptr);

    map.ClearMap();
    EXPECT_EQ(map.Count(), 0);
    // A position past the end gives nullptr here, where TFieldItems::GetField throws.
    EXPECT_EQ(map.Item(0), nullptr);
}

TEST(FieldMap, GivesFieldItemsTheirMappedProgramFields) {
    TFieldItems columns;
    columns.AddFields(QStringLiteral("Vorname:1,Ort:1,Notiz"));
    TFieldMap map;
    map.SetFieldMapping(QStringLiteral("FIRSTNAME=vorname,CITY=Ort"));
    // The column name is looked up as a target without case, so Vorname finds "vorname" and gets
    // FIRSTNAME. Notiz has no match and gets an empty id.
    columns.SetFieldMapping(map);
    EXPECT_EQ(columns.GetByName(QStringLiteral("Vorname"))->QVFieldID(),
              QStringLiteral("FIRSTNAME"));
    EXPECT_EQ(columns.GetByName(QStringLiteral("Ort"))->QVFieldID(), QStringLiteral("CITY"));
    EXPECT_EQ(columns.GetByName(QStringLiteral("Notiz"))->QVFieldID(), QString());

    // A later mapping clears what is no longer mapped.
    map.SetFieldMapping(QStringLiteral("CITY=Ort"));
    columns.SetFieldMapping(map);
    EXPECT_EQ(columns.GetByName(QStringLiteral("Vorname"))->QVFieldID(), QString());
}

TEST(FieldMap, CopiesMappedColumnsIntoProgramRecords) {
    TGenericDataSet external;
    external.SetField(QStringLiteral("Vorname"), QStringLiteral("Anna"));
    external.SetField(QStringLiteral("Ort"), QStringLiteral("Basel"));
    external.SetField(QStringLiteral("Notiz"), QStringLiteral("not mapped"));

    TFieldMap map;
    // Mapped: FIRSTNAME, CITY and SURNAME (its column is empty); NOTE has no column.
    map.SetFieldMapping(QStringLiteral("FIRSTNAME=Vorname,CITY=ort,SURNAME=Nachname,NOTE="));

    std::unique_ptr<TGenericDataSet> record;
    // The result counts mapped items that have a target, not stored fields: SURNAME counts
    // although the external record has no Nachname, while NOTE does not. The empty pointer is
    // given a new record. Its fields follow the map's order by source, so CITY comes before
    // FIRSTNAME although the definition names it second.
    EXPECT_EQ(map.SetQVData(record, external), 3);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetFieldList(), (QStringList{"CITY", "FIRSTNAME"}));
    EXPECT_EQ(record->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Anna"));
    EXPECT_EQ(record->GetField(QStringLiteral("CITY")), QStringLiteral("Basel"));

    // An existing record is written into; an empty column empties its field.
    record->SetField(QStringLiteral("SURNAME"), QStringLiteral("Old"));
    TGenericDataSet* same = record.get();
    EXPECT_EQ(map.SetQVData(record, external), 3);
    EXPECT_EQ(record.get(), same);
    EXPECT_FALSE(record->ContainsField(QStringLiteral("SURNAME")));
}
