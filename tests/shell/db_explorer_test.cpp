// Window > Database: the explorer of external address sources over a SQLite file of the test,
// mapped and unmapped tables, rows taken over as guests, queries, sources removed and
// data-link files refused.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "exchange/data_sources.h"
#include "exchange/ui/db_explorer.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "program_folders.h"
#include "shell/main_window.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QTest>
#include <QTreeWidget>

#include <sqlite3.h>

using namespace qv;
using namespace qv::test;

namespace {

class DatabaseExplorer : public ProgramFolders {
protected:
    // A club's members in a SQLite file and a source for it with its table "People" mapped.
    void WriteSource() {
        const QString file = FUser.filePath(QStringLiteral("club.sqlite"));
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "create table People (Vorname text, Nachname text, Ort text);"
                               "insert into People values ('Anna', 'Berg', 'Bonn'), ('Ben', 'Kruse', 'Kiel'),"
                               " ('Clara', 'Ohm', 'Ulm');"
                               "create table Other (Town text); insert into Other values ('Essen');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        WriteFile(GetUserConfigPath(QStringLiteral("dbconfig.ini")),
                  QStringLiteral("[Data Sources]\nClub=DRIVER={SQLite3};Database=%1;\n"
                                 "[Club]\nFieldMap.People=FIRSTNAME=Vorname,SURNAME=Nachname\n")
                      .arg(file)
                      .toUtf8());
    }
    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
    static void DoubleClick(QTreeWidget* tree, QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    }
    static void Click(QTreeWidget* tree, QTreeWidgetItem* item, Qt::KeyboardModifiers mods = {}) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, mods, tree->visualItemRect(item).center());
    }
};

TEST_F(DatabaseExplorer, MappedRowsBecomeGuestsAndUnmappedTablesAreMappedFirst) {
    SetLanguage(QStringLiteral("EN"));
    WriteSource();
    TQVMainForm form;
    form.resize(1200, 800);
    form.show();
    form.UpdateActions();
    QAction* window = form.FindAction(QStringLiteral("WINDOW_DATABASE"));
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isEnabled());
    window->trigger();
    auto* explorer = form.findChild<TFormDBExplorer*>();
    ASSERT_NE(explorer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(explorer->window()));
    TDBExplorerFrame* frame = explorer->Frame();
    QTreeWidget* tree = frame->DatabaseTreeFrame->DBTreeView;
    tree->expandAll();
    QTreeWidgetItem* people = Node(tree, QStringLiteral("People"));
    ASSERT_NE(people, nullptr);
    EXPECT_EQ(Node(tree, QStringLiteral("Other"))->foreground(0).color(), QColor(Qt::gray));

    // A mapped table shows its rows under the guest fields.
    QStringList dialogs;
    frame->FShowDialog = [&dialogs](const QString& formid, TGenericDataSet& data, QAction*, const QList<QAction*>&) {
        dialogs.append(formid);
        if (formid == QLatin1String("ADD_DBQUERY")) {
            data.SetField(QStringLiteral("DB_QUERY_NAME"), QStringLiteral("Kiel"));
            data.SetField(QStringLiteral("DB_DATASET_SQL"), QStringLiteral("select * from People where Ort = 'Kiel'"));
        } else if (formid == QLatin1String("ADD_DATABASE")) {
            data.SetField(QStringLiteral("DB_NAME"), QStringLiteral("Link"));
            data.SetField(QStringLiteral("DB_CONNECTSTRING"), QStringLiteral("udl:club.udl"));
        }
        return true;
    };
    // The mapping dialog saves what the user maps.
    frame->FShowMapDialog = [&dialogs](TGenericDataSet& data) {
        dialogs.append(QStringLiteral("DBTABLE"));
        EXPECT_TRUE(data.GetField(QStringLiteral("QVFIELDNAMES")).contains(QLatin1String("CITY")));
        TQVDatabase* source = DataSourceManager()->FindByHandle(data.GetField(QStringLiteral("DB_CONFIGDB")));
        TQVDatabaseDataset* table = source->GetDataset(data.GetField(QStringLiteral("DB_DATASET_NAME")));
        table->ColumnMapping = QStringLiteral("CITY=Town");
        table->SaveMapping();
        source->Config()->UpdateFile();
        return true;
    };
    DoubleClick(tree, people);
    QTreeWidget* grid = frame->GuestListTreeView;
    ASSERT_EQ(grid->topLevelItemCount(), 3);
    EXPECT_EQ(grid->headerItem()->text(1), QStringLiteral("Surname"));
    EXPECT_TRUE(dialogs.isEmpty());

    // The selected rows are imported as guests.
    TScriptedPrompts prompts;
    const int before = form.EventData()->GuestList()->Count();
    Click(grid, grid->topLevelItem(0));
    Click(grid, grid->topLevelItem(2), Qt::ControlModifier);
    frame->UpdateActions();
    QAction* import = frame->FindFrameAction(QStringLiteral("DBRESULTS_IMPORT"));
    ASSERT_TRUE(import->isEnabled());
    import->trigger();
    TGuestList* guests = form.EventData()->GuestList();
    ASSERT_EQ(guests->Count(), before + 2);
    QStringList surnames;
    for (int i = 0; i < guests->Count(); ++i) surnames.append(guests->GetGuest(i)->GetFieldValue(QStringLiteral("SURNAME")));
    EXPECT_TRUE(surnames.contains(QStringLiteral("Berg")) && surnames.contains(QStringLiteral("Ohm")));
    EXPECT_FALSE(surnames.contains(QStringLiteral("Kruse")));

    // An unmapped table is mapped before it is run; the mapping is kept in the file.
    DoubleClick(tree, Node(tree, QStringLiteral("Other")));
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("DBTABLE")});
    ASSERT_EQ(grid->topLevelItemCount(), 1);
    EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("Essen"));
    TUTF8IniFile config(GetUserConfigPath(QStringLiteral("dbconfig.ini")));
    EXPECT_EQ(config.ReadString(QStringLiteral("Club"), QStringLiteral("FieldMap.Other"), QString()),
              QStringLiteral("CITY=Town"));

    // A query is added to the source and written to the file.
    Click(tree, Node(tree, QStringLiteral("Club")));
    frame->FindFrameAction(QStringLiteral("DB_ADD_QUERY"))->trigger();
    EXPECT_NE(Node(tree, QStringLiteral("Kiel")), nullptr);
    TUTF8IniFile again(GetUserConfigPath(QStringLiteral("dbconfig.ini")));
    EXPECT_TRUE(again.ReadString(QStringLiteral("Club"), QStringLiteral("Query.Kiel"), QString()).contains(QLatin1String("Kiel")));

    // Data-link files are refused.
    prompts.Asked.clear();
    frame->FindFrameAction(QStringLiteral("DB_ADD_DATABASE"))->trigger();
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("DATASOURCE_UDL_REFUSED"));

    // A new language re-captions the window and its commands.
    form.LanguageAction(QStringLiteral("DE"))->trigger();
    EXPECT_EQ(explorer->windowTitle(), QStringLiteral("Datenbank-Explorer"));
    EXPECT_EQ(frame->FindFrameAction(QStringLiteral("DB_ADD_QUERY"))->text(), QString::fromUtf8("Abfrage hinzufügen..."));
    EXPECT_NE(Node(tree, QStringLiteral("Tabellen")), nullptr);
    form.LanguageAction(QStringLiteral("EN"))->trigger();

    // Removing the source whose rows are shown empties the grid.
    Click(tree, Node(tree, QStringLiteral("Club")));
    prompts.Answers.push_back(mrYes);
    frame->FindFrameAction(QStringLiteral("DB_REMOVE_DATABASE"))->trigger();
    EXPECT_EQ(grid->topLevelItemCount(), 0);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(DatabaseExplorer, ReviewPictures) {
    WriteSource();
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QLatin1String(language));
        TQVMainForm form;
        form.resize(1100, 650);
        form.show();
        form.LanguageAction(QLatin1String(language))->trigger();
        form.UpdateActions();
        form.FindAction(QStringLiteral("WINDOW_DATABASE"))->trigger();
        auto* explorer = form.findChild<TFormDBExplorer*>();
        ASSERT_NE(explorer, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        QTreeWidget* tree = explorer->Frame()->DatabaseTreeFrame->DBTreeView;
        tree->expandAll();
        DoubleClick(tree, Node(tree, QStringLiteral("People")));
        QTreeWidget* grid = explorer->Frame()->GuestListTreeView;
        ASSERT_EQ(grid->topLevelItemCount(), 3);
        // Rows keep the order of the result.
        EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("Anna"));
        QDir().mkpath(ArtifactDir());
        form.grab().save(ArtifactDir() + QStringLiteral("/db_explorer_%1.png").arg(QLatin1String(language)));
        form.LanguageAction(QStringLiteral("EN"))->trigger();
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
