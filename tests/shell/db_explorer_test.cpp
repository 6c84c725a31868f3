// Window > Database: the explorer of external address sources over a SQLite file of the test,
// mapped and unmapped tables, rows taken over as guests, queries, sources removed and
// data-link files refused.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "eventdata/event.h"
#include "eventdata/generic_data_set.h"
#include "eventdata/guest_list.h"
#include "exchange/data_sources.h"
#include "controls/flat_page_control.h"
#include "dynforms/dynamic_frame.h"
#include "dialogs/message_dialog.h"
#include "dynforms/form_field.h"
#include "eventdata/field_items.h"
#include "exchange/ui/db_explorer.h"
#include "exchange/ui/field_map_form.h"
#include "exchange/ui/field_map_frame.h"
#include "server/secret_store.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/paths.h"
#include "plan/guest.h"
#include "message_picture.h"
#include "program_folders.h"
#include "shell/main_window.h"
#include "shell/menu_path.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDrag>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <functional>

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
    // Presses on a row of the grid and moves past the drag distance, as a user starts dragging
    // the selected rows; the picture that drag shows (offscreen the drag ends at once, and its
    // object lives on until the events are processed).
    static QImage DragPicture(QTreeWidget* grid, QTreeWidgetItem* row) {
        const QList<QDrag*> before = grid->findChildren<QDrag*>();
        const QPoint from = grid->visualItemRect(row).center();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, from);
        // The first move makes the view ready to drag, the next one starts the drag.
        QTest::mouseMove(grid->viewport(), from + QPoint(0, 2));
        QTest::mouseMove(grid->viewport(), from + QPoint(0, 3 * QApplication::startDragDistance()));
        QImage picture;
        for (QDrag* drag : grid->findChildren<QDrag*>())
            if (!before.contains(drag)) picture = drag->pixmap().toImage();
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, from);
        return picture;
    }
    // The explorer of a shown main window (the menu entries as the window's language names them).
    static TDBExplorerFrame* OpenExplorer(TQVMainForm& form,
                                          const QStringList& entry = {QStringLiteral("Window"), QStringLiteral("External Data")}) {
        form.resize(1200, 800);
        form.show();
        if (!QTest::qWaitForWindowExposed(&form) || !test::ChooseMenuPath(form.menuBar(), entry))
            return nullptr;
        auto* explorer = form.findChild<TFormDBExplorer*>();
        if (!explorer || !QTest::qWaitForWindowExposed(explorer->window())) return nullptr;
        explorer->Frame()->DatabaseTreeFrame->DBTreeView->expandAll();
        return explorer->Frame();
    }
    // act works on the next modal dialog once it shows.
    static void WhenModal(std::function<void(TDynamicPromptForm&)> act) {
        QTimer::singleShot(0, [act = std::move(act)] {
            auto* dialog = qobject_cast<TDynamicPromptForm*>(QApplication::activeModalWidget());
            if (dialog == nullptr) {
                ADD_FAILURE() << "no dialog";
                return;
            }
            act(*dialog);
        });
    }
    static QWidget* Control(TDynamicPromptForm& d, const char* id) {
        TFormField* field = d.Frame()->GetField(QLatin1String(id));
        return field ? field->GetWinControl() : nullptr;
    }
    // The control of the field on the page shown (a field may stand on several pages).
    static QWidget* ShownControl(TDynamicPromptForm& d, const char* id) {
        for (TFormField* field : d.Frame()->AllFields())
            if (field->Id() == QLatin1String(id) && field->GetWinControl() && field->GetWinControl()->isVisible())
                return field->GetWinControl();
        return nullptr;
    }
    static void Press(QWidget* button) {
        ASSERT_NE(qobject_cast<QPushButton*>(button), nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void Retype(QWidget* edit, const QString& text) {
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // Chooses the entry of a combo box with the arrow keys.
    static void Choose(QWidget* widget, const QString& text) {
        auto* combo = qobject_cast<QComboBox*>(widget);
        ASSERT_NE(combo, nullptr);
        const int target = combo->findText(text);
        ASSERT_GE(target, 0) << text.toStdString();
        combo->setFocus();
        const int steps = target - combo->currentIndex();
        for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(combo, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    }
    static void ContextMenuAt(QWidget* widget, const QPoint& pos) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, widget->mapToGlobal(pos));
        QApplication::sendEvent(widget, &event);
        QApplication::processEvents();
    }
};

TEST_F(DatabaseExplorer, MappedRowsBecomeGuestsAndUnmappedTablesAreMappedFirst) {
    SetLanguage(QStringLiteral("EN"));
    WriteSource();
    TQVMainForm form;
    form.resize(1200, 800);
    form.show();
    form.WindowServices()->UpdateActions();
    QAction* window = form.WindowServices()->FindAction(QStringLiteral("WINDOW_DATABASE"));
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
    // Selecting a mapped table shows its rows: a click, or the arrow keys.
    Click(tree, people);
    QTreeWidget* grid = frame->GuestListTreeView;
    ASSERT_EQ(grid->topLevelItemCount(), 3);
    QTest::keyClick(tree, Qt::Key_Up);
    EXPECT_EQ(grid->topLevelItemCount(), 3);
    QTest::keyClick(tree, Qt::Key_Down);
    ASSERT_EQ(grid->topLevelItemCount(), 3);
    EXPECT_EQ(grid->headerItem()->text(1), QStringLiteral("Surname"));
    EXPECT_TRUE(dialogs.isEmpty());

    // Dragged, one row shows a record and several rows a stack of them.
    const QImage pictures = QImage(SourceDir() + QStringLiteral("/images/system/dbdrag.png"))
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Click(grid, grid->topLevelItem(1));
    EXPECT_EQ(DragPicture(grid, grid->topLevelItem(1)).convertToFormat(QImage::Format_ARGB32_Premultiplied),
              pictures.copy(0, 0, 32, 32));
    Click(grid, grid->topLevelItem(0));
    Click(grid, grid->topLevelItem(2), Qt::ControlModifier);
    EXPECT_EQ(DragPicture(grid, grid->topLevelItem(2)).convertToFormat(QImage::Format_ARGB32_Premultiplied),
              pictures.copy(32, 0, 32, 32));

    // The selected rows are imported as guests.
    TScriptedPrompts prompts;
    const int before = form.Hub()->EventData()->GuestList()->Count();
    Click(grid, grid->topLevelItem(0));
    Click(grid, grid->topLevelItem(2), Qt::ControlModifier);
    frame->UpdateActions();
    QAction* import = frame->FindFrameAction(QStringLiteral("DBRESULTS_IMPORT"));
    ASSERT_TRUE(import->isEnabled());
    import->trigger();
    TGuestList* guests = form.Hub()->EventData()->GuestList();
    ASSERT_EQ(guests->Count(), before + 2);
    QStringList surnames;
    for (int i = 0; i < guests->Count(); ++i) surnames.append(guests->GetGuest(i)->GetFieldValue(QStringLiteral("SURNAME")));
    EXPECT_TRUE(surnames.contains(QStringLiteral("Berg")) && surnames.contains(QStringLiteral("Ohm")));
    EXPECT_FALSE(surnames.contains(QStringLiteral("Kruse")));

    // An unmapped table is mapped before it is run; the mapping is kept in the file, and the
    // table is listed as mapped from then on.
    Click(tree, Node(tree, QStringLiteral("Other")));
    EXPECT_TRUE(dialogs.isEmpty());
    DoubleClick(tree, Node(tree, QStringLiteral("Other")));
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("DBTABLE")});
    ASSERT_EQ(grid->topLevelItemCount(), 1);
    EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("Essen"));
    EXPECT_EQ(Node(tree, QStringLiteral("Other"))->foreground(0).color(), Node(tree, QStringLiteral("People"))->foreground(0).color());
    EXPECT_NE(Node(tree, QStringLiteral("Other"))->foreground(0).color(), QColor(Qt::gray));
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
    form.WindowServices()->LanguageAction(QStringLiteral("DE"))->trigger();
    EXPECT_EQ(explorer->windowTitle(), QStringLiteral("Datenbank-Explorer"));
    EXPECT_EQ(frame->FindFrameAction(QStringLiteral("DB_ADD_QUERY"))->text(), QString::fromUtf8("Abfrage hinzufügen..."));
    EXPECT_NE(Node(tree, QStringLiteral("Tabellen")), nullptr);
    form.WindowServices()->LanguageAction(QStringLiteral("EN"))->trigger();

    // Removing the source whose rows are shown empties the grid.
    Click(tree, Node(tree, QStringLiteral("Club")));
    prompts.Answers.push_back(mrYes);
    frame->FindFrameAction(QStringLiteral("DB_REMOVE_DATABASE"))->trigger();
    EXPECT_EQ(grid->topLevelItemCount(), 0);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
}

TEST_F(DatabaseExplorer, ColumnsAreChosenDraggedAndKeptWithTheTable) {
    SetLanguage(QStringLiteral("EN"));
    WriteSource();
    TQVMainForm form;
    TDBExplorerFrame* frame = OpenExplorer(form);
    ASSERT_NE(frame, nullptr);
    QTreeWidget* grid = frame->GuestListTreeView;
    // Nothing shown: no column at all (no stray "1").
    EXPECT_EQ(grid->header()->count(), 0);

    // The commands come from the menu definitions.
    const auto names = [](const QList<QAction*>& actions) {
        QStringList list;
        for (QAction* a : actions) list.append(a->objectName());
        return list;
    };
    EXPECT_TRUE(names(frame->PopupMenu1->actions()).contains(QStringLiteral("DB_MODIFY_QUERY")));
    EXPECT_TRUE(names(frame->PopupMenu3->actions()).contains(QStringLiteral("SELECTCOLUMNS")));
    EXPECT_TRUE(names(frame->ToolBar->actions()).contains(QStringLiteral("DB_MODIFY_DATABASE")));

    QTreeWidget* tree = frame->DatabaseTreeFrame->DBTreeView;
    DoubleClick(tree, Node(tree, QStringLiteral("People")));
    ASSERT_EQ(grid->header()->count(), 2);
    // Nothing selected, nothing imported.
    grid->clearSelection();
    const int guests = form.Hub()->EventData()->GuestList()->Count();
    EXPECT_EQ(frame->ImportSelected(), 0);
    EXPECT_EQ(form.Hub()->EventData()->GuestList()->Count(), guests);

    // The header menu offers every field, ticked when shown; mapped fields by their guest field.
    QHeaderView* header = grid->header();
    ContextMenuAt(header->viewport(), QPoint(10, header->height() / 2));
    QMenu* menu = frame->PopupMenu2;
    ASSERT_TRUE(menu->isVisible());
    QStringList shown;
    for (QAction* a : menu->actions())
        if (a->isVisible() && a->objectName().startsWith(QLatin1String("DBCOLUMN_")))
            shown.append(a->text() + (a->isChecked() ? QStringLiteral("+") : QStringLiteral("-")));
    EXPECT_EQ(shown, (QStringList{"First name+", "Surname+", "Ort-"}));
    QAction* town = frame->FindFrameAction(QStringLiteral("DBCOLUMN_field2"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(town).center());
    ASSERT_EQ(header->count(), 3);
    EXPECT_EQ(grid->headerItem()->text(2), QStringLiteral("Ort"));
    EXPECT_EQ(grid->headerItem()->foreground(2).color(), QColor(Qt::black));
    EXPECT_EQ(grid->headerItem()->foreground(0).color(), QColor(Qt::blue));
    EXPECT_EQ(grid->topLevelItem(1)->text(2), QStringLiteral("Kiel"));

    // A dragged column keeps its new place, in the file too, and the next showing keeps it.
    header->moveSection(2, 0);
    EXPECT_EQ(frame->ColumnList(), (QStringList{"Ort", "Vorname", "Nachname"}));
    EXPECT_EQ(grid->headerItem()->text(0), QStringLiteral("Ort"));
    EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("Bonn"));
    TUTF8IniFile config(GetUserConfigPath(QStringLiteral("dbconfig.ini")));
    EXPECT_TRUE(config.ReadString(QStringLiteral("Club"), QStringLiteral("Columns.People"), QString())
                    .startsWith(QLatin1String("Ort:1")));
    DoubleClick(tree, Node(tree, QStringLiteral("People")));
    EXPECT_EQ(frame->ColumnList(), (QStringList{"Ort", "Vorname", "Nachname"}));

    // The column chooser gets the fields and the mapping; its choice is shown and kept.
    QString offered;
    QString mapping;
    frame->FSelectColumns = [&](QString& columns, const QString& map) {
        offered = columns;
        mapping = map;
        columns = QStringLiteral("Nachname:1:80,Vorname:0:120,Ort:1:90");
        return 1;
    };
    frame->FindFrameAction(QStringLiteral("SELECTCOLUMNS"))->trigger();
    EXPECT_TRUE(offered.contains(QLatin1String("Vorname:1")));
    EXPECT_EQ(mapping, QStringLiteral("FIRSTNAME=Vorname,SURNAME=Nachname"));
    EXPECT_EQ(frame->ColumnList(), (QStringList{"Nachname", "Ort"}));
    EXPECT_EQ(header->sectionSize(0), 80);
    // A column's new width is kept with the choice.
    header->resizeSection(1, 150);
    EXPECT_TRUE(DataSourceManager()->Config()->ReadString(QStringLiteral("Club"), QStringLiteral("Columns.People"), QString())
                    .contains(QLatin1String("Ort:1:150")));

    // Sorting by a column ignores letter case.
    TQVDatabase* source = DataSourceManager()->FindByName(QStringLiteral("Club"));
    TQVDatabaseQuery* mixed = source->AddQuery(QStringLiteral("Mixed"),
        QStringLiteral("select 'b' as n union all select 'C' union all select 'a'"));
    mixed->ColumnMapping = QStringLiteral("SURNAME=n");
    frame->ShowDataset(mixed);
    ASSERT_EQ(grid->topLevelItemCount(), 3);
    EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("b"));
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(header->sectionSize(0) / 2, header->height() / 2));
    EXPECT_EQ((QStringList{grid->topLevelItem(0)->text(0), grid->topLevelItem(1)->text(0), grid->topLevelItem(2)->text(0)}),
              (QStringList{"a", "b", "C"}));

    // Of eleven fields the header menu offers the first eight.
    TQVDatabase* club = DataSourceManager()->FindByName(QStringLiteral("Club"));
    TQVDatabaseQuery* wide = club->AddQuery(QStringLiteral("Wide"),
        QStringLiteral("select 1 as c1, 2 as c2, 3 as c3, 4 as c4, 5 as c5, 6 as c6, 7 as c7, 8 as c8, 9 as c9, 10 as c10, 11 as c11"));
    wide->ColumnMapping = QStringLiteral("FIRSTNAME=c1");
    frame->ShowDataset(wide);
    EXPECT_EQ(header->count(), 1);
    ContextMenuAt(header->viewport(), QPoint(10, header->height() / 2));
    int offeredColumns = 0;
    for (QAction* a : menu->actions())
        if (a->isVisible() && a->objectName().startsWith(QLatin1String("DBCOLUMN_"))) ++offeredColumns;
    EXPECT_EQ(offeredColumns, 8);
    menu->hide();
}

TEST_F(DatabaseExplorer, ASourceIsRenamedAndReconnectedWithItsPasswordInTheSecretStore) {
    SetLanguage(QStringLiteral("EN"));
    WriteSource();
    // A second file the source moves to.
    const QString moved = FUser.filePath(QStringLiteral("moved.sqlite"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(moved).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table People (Vorname text, Nachname text);", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    TQVMainForm form;
    TDBExplorerFrame* frame = OpenExplorer(form);
    ASSERT_NE(frame, nullptr);
    QTreeWidget* tree = frame->DatabaseTreeFrame->DBTreeView;
    DoubleClick(tree, Node(tree, QStringLiteral("People")));
    ASSERT_EQ(frame->GuestListTreeView->topLevelItemCount(), 3);
    Click(tree, Node(tree, QStringLiteral("Tables")));
    frame->UpdateActions();
    QAction* modify = frame->FindFrameAction(QStringLiteral("DB_MODIFY_DATABASE"));
    ASSERT_TRUE(modify->isEnabled());

    TScriptedPrompts prompts;
    QString testResult;
    bool closed = false;
    WhenModal([&](TDynamicPromptForm& dialog) {
        EXPECT_EQ(dialog.WorkingCopy()->GetField(QStringLiteral("DB_NAME")), QStringLiteral("Club"));
        // A data-link file is refused and the dialog stays.
        Retype(Control(dialog, "DB_CONNECTSTRING"), QStringLiteral("udl:club.udl"));
        Retype(Control(dialog, "DB_NAME"), QStringLiteral("Verein"));
        Press(Control(dialog, "OK_BUTTON"));
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("DATASOURCE_UDL_REFUSED"));
        EXPECT_TRUE(dialog.isVisible());
        // The connection editor: a password typed into the string leaves it.
        WhenModal([&](TDynamicPromptForm& editor) {
            Retype(Control(editor, "DB_CONNECTSTRING"),
                   QStringLiteral("DRIVER={SQLite3};Database=%1;PWD=geheim;").arg(moved));
            Press(Control(editor, "DB_CONNECT_TEST"));
            testResult = editor.WorkingCopy()->GetField(QStringLiteral("DB_CONNECT_RESULT"));
            Press(Control(editor, "OK_BUTTON"));
        });
        Press(Control(dialog, "CONFIG_DATASOURCE"));
        EXPECT_EQ(dialog.WorkingCopy()->GetField(QStringLiteral("DB_CONNECTSTRING")),
                  QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(moved));
        EXPECT_EQ(qobject_cast<QLineEdit*>(Control(dialog, "DB_CONNECTSTRING"))->text(),
                  QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(moved));
        Press(Control(dialog, "OK_BUTTON"));
        closed = !dialog.isVisible();
    });
    modify->trigger();
    EXPECT_TRUE(closed);
    EXPECT_EQ(testResult, QStringLiteral("Connection OK\n1 tables"));

    // The rows of the old connection are gone; the source is kept under its new name.
    EXPECT_EQ(frame->GuestListTreeView->topLevelItemCount(), 0);
    EXPECT_EQ(frame->GuestListTreeView->header()->count(), 0);
    EXPECT_NE(Node(tree, QStringLiteral("Verein")), nullptr);
    EXPECT_EQ(Node(tree, QStringLiteral("Other")), nullptr);
    TUTF8IniFile config(GetUserConfigPath(QStringLiteral("dbconfig.ini")));
    const QString stored = config.ReadString(QStringLiteral("Data Sources"), QStringLiteral("Verein"), QString());
    EXPECT_TRUE(stored.contains(QLatin1String("moved.sqlite")));
    EXPECT_FALSE(stored.contains(QLatin1String("geheim")));
    EXPECT_TRUE(config.ReadString(QStringLiteral("Data Sources"), QStringLiteral("Club"), QString()).isEmpty());
    EXPECT_EQ(config.ReadString(QStringLiteral("Verein"), QStringLiteral("FieldMap.People"), QString()),
              QStringLiteral("FIRSTNAME=Vorname,SURNAME=Nachname"));
    EXPECT_EQ(form.ServerHost()->SecretStore()->LookupSecret(QStringLiteral("dbsource:Verein")).value_or(QString()),
              QStringLiteral("geheim"));
    // The moved table keeps its mapping and shows the new file's rows (none).
    DoubleClick(tree, Node(tree, QStringLiteral("People")));
    EXPECT_EQ(frame->GuestListTreeView->header()->count(), 2);
    EXPECT_EQ(frame->GuestListTreeView->topLevelItemCount(), 0);
}

// A password written into dbconfig.ini by hand moves into the secret store when the explorer
// first reads the file. With the user folder's disk full, the store emptied the file of secrets
// (or cut it off), dbconfig.ini lost the password too, and nothing was said; a damaged file of
// secrets was replaced by the store, losing the others. Now both files keep what they held, the
// source keeps its password in dbconfig.ini, and the window says which and why. Opened again
// with room on the disk, the password moves and the other secrets stay.
TEST_F(DatabaseExplorer, APasswordTheSecretStoreCannotTakeStaysInTheFileAndIsSaid) {
    SetLanguage(QStringLiteral("EN"));
    // The secrets go to the user's file, not to a keyring of the session.
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    struct TBusBack {
        QByteArray bus;
        ~TBusBack() {
            if (!bus.isEmpty()) qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        }
    } busBack{bus};
    WriteSource();
    const QString config = GetUserConfigPath(QStringLiteral("dbconfig.ini"));
    const QString secrets = GetUserConfigPath(QStringLiteral("qvsecrets.json"));
    const QByteArray configText = QStringLiteral("[Data Sources]\nClub=DRIVER={SQLite3};Database=%1;PWD=geheim;\n")
                                      .arg(FUser.filePath(QStringLiteral("club.sqlite")))
                                      .toUtf8();
    const QStringList others = {QStringLiteral("server https://seating.example/ user anna"),
                                QStringLiteral("mail password"), QStringLiteral("mail web api key")};
    {
        TQVFileSecretStore store(secrets);
        for (const QString& key : others)
            ASSERT_TRUE(store.StoreSecret(key, key + QStringLiteral(" - Sommerfest 2026, Saal 3")));
    }
    const QByteArray threeSecrets = ReadAll(secrets);
    const struct {
        const char* name;
        const char* language;
        QByteArray secretsFile;
        qint64 fileSizeLimit; // 0: none
        const char* reason;
        const char* caption;
        QStringList entry;
    } cases[] = {
        {"damaged file of secrets", "DE", threeSecrets.left(threeSecrets.size() / 2), 0, "sie ist beschädigt",
         "Adressquellen", {QStringLiteral("Fenster"), QStringLiteral("Externe Daten")}},
        // Room for the ini file, not for the secrets with one more.
        {"full disk", "EN", threeSecrets, threeSecrets.size() + 8, "at most", "Address sources",
         {QStringLiteral("Window"), QStringLiteral("External Data")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetLanguage(QLatin1String(c.language));
        WriteFile(secrets, c.secretsFile);
        WriteFile(config, configText);
        TScriptedPrompts prompts;
        TQVMainForm form;
        TDBExplorerFrame* frame = nullptr;
        const auto open = [&] { frame = OpenExplorer(form, c.entry); };
        if (c.fileSizeLimit == 0) open();
        else if (!WithFileSizeLimitOnThisProcess(c.fileSizeLimit, open)) GTEST_SKIP() << "no file size limit";
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(prompts.Asked.size(), 1);
        const TQVPromptRequest& said = prompts.Asked.at(0);
        EXPECT_EQ(said.key, QStringLiteral("DATASOURCE_PASSWORDS_LEFT_IN_FILE"));
        EXPECT_EQ(said.type, mtWarning);
        EXPECT_EQ(said.caption, QString::fromUtf8(c.caption));
        EXPECT_TRUE(said.text.contains(QStringLiteral("Club")) && said.text.contains(QStringLiteral("qvsecrets.json")) &&
                    said.text.contains(QString::fromUtf8(c.reason)))
            << said.text.toStdString();
        EXPECT_EQ(ReadAll(secrets), c.secretsFile);
        EXPECT_EQ(ReadAll(config), configText);
        // The source is listed and used with the password of the file.
        EXPECT_NE(Node(frame->DatabaseTreeFrame->DBTreeView, QStringLiteral("People")), nullptr);
        EXPECT_EQ(DataSourceManager()->FindByName(QStringLiteral("Club"))->Password(), QStringLiteral("geheim"));
        SaveMessagePictureIn(said, QLatin1String(c.language),
                             QStringLiteral("db_explorer_password_left_in_file_%1.png").arg(QLatin1String(c.language)));
        if (c.fileSizeLimit == 0) {
            // Saved through the dialog while the store still refuses: the password stays in the
            // file and that is said again; a new source's password is kept for this run only.
            QTreeWidget* tree = frame->DatabaseTreeFrame->DBTreeView;
            Click(tree, Node(tree, QStringLiteral("Club")));
            frame->UpdateActions();
            SetLanguage(QLatin1String(c.language));
            WhenModal([](TDynamicPromptForm& dialog) { Press(Control(dialog, "OK_BUTTON")); });
            frame->FindFrameAction(QStringLiteral("DB_MODIFY_DATABASE"))->trigger();
            ASSERT_EQ(prompts.Asked.size(), 2);
            EXPECT_EQ(prompts.Asked.at(1).key, QStringLiteral("DATASOURCE_PASSWORDS_LEFT_IN_FILE"));
            EXPECT_TRUE(ReadAll(config).contains("geheim"));
            WhenModal([&](TDynamicPromptForm& dialog) {
                Retype(Control(dialog, "DB_NAME"), QStringLiteral("Verein"));
                WhenModal([&](TDynamicPromptForm& editor) {
                    Retype(Control(editor, "DB_CONNECTSTRING"),
                           QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(FUser.filePath(QStringLiteral("club.sqlite"))));
                    Retype(Control(editor, "DB_PASSWORD"), QStringLiteral("vereinspw"));
                    Press(Control(editor, "OK_BUTTON"));
                });
                Press(Control(dialog, "CONFIG_DATASOURCE"));
                Press(Control(dialog, "OK_BUTTON"));
            });
            frame->FindFrameAction(QStringLiteral("DB_ADD_DATABASE"))->trigger();
            ASSERT_EQ(prompts.Asked.size(), 3);
            EXPECT_EQ(prompts.Asked.at(2).key, QStringLiteral("DATASOURCE_PASSWORD_NOT_STORED"));
            EXPECT_TRUE(prompts.Asked.at(2).text.contains(QStringLiteral("Verein"))) << prompts.Asked.at(2).text.toStdString();
            EXPECT_FALSE(ReadAll(config).contains("vereinspw"));
            EXPECT_EQ(DataSourceManager()->FindByName(QStringLiteral("Verein"))->Password(), QStringLiteral("vereinspw"));
            for (const QString& language : {QStringLiteral("EN"), QStringLiteral("DE")})
                SaveMessagePictureIn(prompts.Asked.at(2), language,
                                     QStringLiteral("db_explorer_password_not_stored_%1.png").arg(language));
        }
        EXPECT_EQ(ReadAll(secrets), c.secretsFile);
        SetLanguage(QStringLiteral("EN"));
    }
    EXPECT_TRUE(TUTF8IniFile(config).ReadString(QStringLiteral("Data Sources"), QStringLiteral("Club"), QString())
                    .contains(QLatin1String("PWD=geheim")));

    // Room on the disk again: the password moves, nothing is said, the other secrets stay.
    TScriptedPrompts prompts;
    TQVMainForm form;
    ASSERT_NE(OpenExplorer(form), nullptr);
    EXPECT_TRUE(prompts.Asked.isEmpty());
    EXPECT_FALSE(ReadAll(config).contains("geheim"));
    TQVFileSecretStore store(secrets);
    EXPECT_EQ(store.LookupSecret(QStringLiteral("dbsource:Club")), std::optional<QString>(QStringLiteral("geheim")));
    for (const QString& key : others)
        EXPECT_EQ(store.LookupSecret(key), std::optional<QString>(key + QStringLiteral(" - Sommerfest 2026, Saal 3")));
}

// A source whose name in dbconfig.ini begins with "[" (written by hand, or by another program)
// cannot be kept in the file: it is left out with a message naming it, and the other sources of
// the file are listed and used; Window > External Data failed each time before.
TEST_F(DatabaseExplorer, ASourceTheFileCannotKeepIsSkippedAndSaid) {
    SetLanguage(QStringLiteral("EN"));
    WriteSource();
    const QString config = GetUserConfigPath(QStringLiteral("dbconfig.ini"));
    const QByteArray good = ReadAll(config);
    // A password of its own, which the program would move to the secret store.
    const QByteArray odd = QStringLiteral("[Odd=DRIVER={SQLite3};Database=%1;PWD=geheim;\n")
                               .arg(FUser.filePath(QStringLiteral("club.sqlite")))
                               .toUtf8();
    WriteFile(config, QByteArray(good).replace("Club=DRIVER", odd + "Club=DRIVER"));
    ASSERT_TRUE(ReadAll(config).contains("\n[Odd="));
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TScriptedPrompts prompts;
        TQVMainForm form;
        TDBExplorerFrame* frame = OpenExplorer(form);
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("DATASOURCE_NAMES_SKIPPED"));
        EXPECT_TRUE(prompts.Asked[0].text.contains(QStringLiteral("[Odd")) && prompts.Asked[0].text.contains(QStringLiteral("dbconfig.ini")))
            << prompts.Asked[0].text.toStdString();
        EXPECT_NE(Node(frame->DatabaseTreeFrame->DBTreeView, QStringLiteral("Club")), nullptr);
        EXPECT_NE(Node(frame->DatabaseTreeFrame->DBTreeView, QStringLiteral("People")), nullptr);
        EXPECT_EQ(Node(frame->DatabaseTreeFrame->DBTreeView, QStringLiteral("[Odd")), nullptr);
    }
}

TEST_F(DatabaseExplorer, TheMappingDialogSwitchesTablesAddsAndTestsQueries) {
    SetLanguage(QStringLiteral("EN"));
    WriteSource();
    TQVMainForm form;
    TDBExplorerFrame* frame = OpenExplorer(form);
    ASSERT_NE(frame, nullptr);
    QTreeWidget* tree = frame->DatabaseTreeFrame->DBTreeView;
    Click(tree, Node(tree, QStringLiteral("People")));
    frame->UpdateActions();
    TScriptedPrompts prompts;
    TQVDatabase* club = DataSourceManager()->FindByName(QStringLiteral("Club"));
    QStringList steps;
    WhenModal([&](TDynamicPromptForm& dialog) {
        auto* map = qobject_cast<TFrameFieldMap*>(Control(dialog, "DB_DATASET_FIELDMAP"));
        ASSERT_NE(map, nullptr);
        QWidget* apply = Control(dialog, "APPLY_BUTTON");
        EXPECT_FALSE(apply->isEnabled());
        // A table's SQL is its own.
        EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(Control(dialog, "DB_DATASET_SQL"))->isReadOnly());
        // Another table: its columns, nothing to apply.
        Choose(ShownControl(dialog, "DB_DATASET_NAME"), QStringLiteral("Other"));
        EXPECT_EQ(map->DBFieldNames(), QStringLiteral("Town"));
        EXPECT_FALSE(apply->isEnabled());
        // Town fills the city.
        int city = -1;
        for (int i = 0; i < map->MapTree->topLevelItemCount(); ++i)
            if (map->MapTree->topLevelItem(i)->text(0) == QStringLiteral("City")) city = i;
        ASSERT_GE(city, 0);
        Click(map->MapTree, map->MapTree->topLevelItem(city));
        Click(map->SourceTree, map->SourceTree->topLevelItem(0));
        map->AssignAction->trigger();
        EXPECT_TRUE(apply->isEnabled());
        // Leaving with the edit: Cancel keeps the choice and the edit, Yes saves it.
        prompts.Answers = {mrCancel};
        Choose(ShownControl(dialog, "DB_DATASET_NAME"), QStringLiteral("People"));
        EXPECT_EQ(qobject_cast<QComboBox*>(ShownControl(dialog, "DB_DATASET_NAME"))->currentText(), QStringLiteral("Other"));
        EXPECT_EQ(map->FieldMapping(), QStringLiteral("CITY=Town"));
        EXPECT_TRUE(apply->isEnabled());
        prompts.Answers = {mrYes};
        Choose(ShownControl(dialog, "DB_DATASET_NAME"), QStringLiteral("People"));
        ASSERT_EQ(prompts.Asked.size(), 2);
        EXPECT_EQ(prompts.Asked.at(1).key, QStringLiteral("DBDATASET_MODIFIED_APPLY"));
        EXPECT_EQ(club->GetDataset(QStringLiteral("Other"))->ColumnMapping, QStringLiteral("CITY=Town"));
        EXPECT_EQ(map->FieldMapping(), QStringLiteral("FIRSTNAME=Vorname,SURNAME=Nachname"));
        EXPECT_FALSE(apply->isEnabled());

        // A new query is chosen and written on the query page; a test leaves nothing to apply.
        Press(ShownControl(dialog, "DB_ADD_QUERY"));
        EXPECT_EQ(dialog.WorkingCopy()->GetField(QStringLiteral("DB_DATASET_NAME")), QStringLiteral("New Query"));
        QWidget* sql = ShownControl(dialog, "DB_DATASET_SQL");
        ASSERT_NE(qobject_cast<QPlainTextEdit*>(sql), nullptr);
        EXPECT_FALSE(qobject_cast<QPlainTextEdit*>(sql)->isReadOnly());
        QTest::keyClicks(sql, QStringLiteral("select Vorname from People where Ort <> 'Ulm'"));
        EXPECT_TRUE(apply->isEnabled());
        Press(ShownControl(dialog, "DB_TEST_QUERY"));
        EXPECT_EQ(dialog.WorkingCopy()->GetField(QStringLiteral("DB_DATASET_SQL_RESULT")),
                  QStringLiteral("Syntax OK\n2 rows selected"));
        Press(apply);
        EXPECT_FALSE(apply->isEnabled());
        EXPECT_EQ(map->DBFieldNames(), QStringLiteral("Vorname"));
        Press(ShownControl(dialog, "DB_TEST_QUERY"));
        EXPECT_FALSE(apply->isEnabled());
        // A failing statement reports the driver's message.
        QTest::keyClicks(sql, QStringLiteral(" nonsense"));
        Press(ShownControl(dialog, "DB_TEST_QUERY"));
        EXPECT_FALSE(dialog.WorkingCopy()->GetField(QStringLiteral("DB_DATASET_SQL_RESULT")).startsWith(QLatin1String("Syntax OK")));
        prompts.Answers = {mrNo};
        Press(ShownControl(dialog, "DB_ADD_QUERY"));
        EXPECT_EQ(dialog.WorkingCopy()->GetField(QStringLiteral("DB_DATASET_NAME")), QStringLiteral("New Query 2"));
        EXPECT_TRUE(qobject_cast<QPlainTextEdit*>(sql)->toPlainText().isEmpty());
        EXPECT_FALSE(apply->isEnabled());
        steps.append(QStringLiteral("done"));
        Press(Control(dialog, "CANCEL_BUTTON"));
    });
    frame->FindFrameAction(QStringLiteral("DB_MODIFY_DATASET"))->trigger();
    EXPECT_EQ(steps, QStringList{QStringLiteral("done")});
    // What was applied stays; the unapplied edit of the first query does not.
    TUTF8IniFile config(GetUserConfigPath(QStringLiteral("dbconfig.ini")));
    EXPECT_EQ(config.ReadString(QStringLiteral("Club"), QStringLiteral("FieldMap.Other"), QString()), QStringLiteral("CITY=Town"));
    EXPECT_EQ(config.ReadString(QStringLiteral("Club"), QStringLiteral("Query.New Query"), QString()),
              QStringLiteral("select Vorname from People where Ort <> 'Ulm'"));
    EXPECT_NE(Node(tree, QStringLiteral("New Query 2")), nullptr);
    // The table mapped in the dialog is listed as mapped.
    EXPECT_NE(Node(tree, QStringLiteral("Other"))->foreground(0).color(), QColor(Qt::gray));

    // Editing a query opens the query page.
    tree->expandAll();
    Click(tree, Node(tree, QStringLiteral("New Query")));
    frame->UpdateActions();
    QString page;
    WhenModal([&](TDynamicPromptForm& dialog) {
        page = dialog.Frame()->PageControl()->tabText(dialog.Frame()->PageControl()->currentIndex());
        Press(Control(dialog, "OK_BUTTON"));
    });
    QAction* editQuery = frame->FindFrameAction(QStringLiteral("DB_MODIFY_QUERY"));
    ASSERT_TRUE(editQuery->isEnabled());
    editQuery->trigger();
    EXPECT_EQ(page, QStringLiteral("Query"));
}

// Capital umlauts keep their dots in the grid: a row is at least as high as the tallest
// glyph of the grid's font.
TEST_F(DatabaseExplorer, GridRowsShowTheDotsOfCapitalUmlauts) {
    WriteSource();
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(FUser.filePath(QStringLiteral("club.sqlite"))).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "delete from People; insert into People values ('\xc3\x84rger', '\xc3\x9c" "bersicht', '\xc3\x96hringen');",
                               nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    TQVMainForm form;
    TDBExplorerFrame* explorer = OpenExplorer(form);
    ASSERT_NE(explorer, nullptr);
    QTreeWidget* tree = explorer->DatabaseTreeFrame->DBTreeView;
    DoubleClick(tree, Node(tree, QStringLiteral("People")));
    QTreeWidget* grid = explorer->GuestListTreeView;
    ASSERT_EQ(grid->topLevelItemCount(), 1);
    QTreeWidgetItem* row = grid->topLevelItem(0);
    ASSERT_EQ(row->text(0), QStringLiteral("\u00c4rger"));
    ASSERT_EQ(row->text(1), QStringLiteral("\u00dcbersicht"));
    QDir().mkpath(ArtifactDir());
    grid->grab().save(ArtifactDir() + QStringLiteral("/db_explorer_umlauts.png"));
    const QFontMetrics metrics(grid->font());
    const QRect glyphs = metrics.boundingRect(QStringLiteral("\u00c4\u00d6\u00dcgjp"));
    EXPECT_GE(grid->visualItemRect(row).height(), glyphs.height());
    EXPECT_GE(grid->visualItemRect(row).height(), metrics.height());
}

// A vCard source whose file is a named pipe, a link to a device, larger than a vCard may be, or
// damaged: chosen, its contacts did not come and nothing was said (a damaged file even
// gave no rows without a word), and an unmapped one opened its mapping without columns to map.
// The rows of each are refused with a message that says why, in the window; the mapping offers
// the fields of a vCard whatever the file holds. Review pictures of the message in both
// languages.
TEST_F(DatabaseExplorer, ARefusedVCardIsSaidInTheWindow) {
    SetLanguage(QStringLiteral("EN"));
    const QString fifo = FUser.filePath(QStringLiteral("pipe.vcf"));
    const QString zero = FUser.filePath(QStringLiteral("zero.vcf"));
    const QString large = FUser.filePath(QStringLiteral("large.vcf"));
    const QString damaged = FUser.filePath(QStringLiteral("damaged.vcf"));
    MakeFifo(fifo);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    {
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(64ll * 1024 * 1024 + 1));
    }
    WriteFile(damaged, "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Berg;Anna;;;\r\nFN:Anna Berg\r\nEND:VCARD\r\n"
                       "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Kru");
    // Four sources, mapped; the damaged file once more without a mapping.
    QByteArray config = "[Data Sources]\n";
    const std::pair<const char*, QString> sources[] = {{"Pipe", fifo}, {"Zero", zero}, {"Large", large},
                                                       {"Damaged", damaged}, {"Unmapped", damaged}};
    for (const auto& [name, file] : sources)
        config += QByteArray(name) + "=" + FileConnectionString(dskOAB, file).toUtf8() + "\n";
    for (const auto& [name, file] : sources)
        if (QByteArray(name) != "Unmapped") config += "[" + QByteArray(name) + "]\nFieldMap.Contacts=SURNAME=Surname\n";
    WriteFile(GetUserConfigPath(QStringLiteral("dbconfig.ini")), config);

    TQVMainForm form;
    TDBExplorerFrame* frame = OpenExplorer(form);
    ASSERT_NE(frame, nullptr);
    QTreeWidget* tree = frame->DatabaseTreeFrame->DBTreeView;
    QTreeWidget* grid = frame->GuestListTreeView;
    // The table "Contacts" of the source's node.
    const auto contacts = [tree](const char* source) -> QTreeWidgetItem* {
        QTreeWidgetItem* node = Node(tree, QLatin1String(source));
        if (!node) return nullptr;
        for (QTreeWidgetItemIterator it(node); *it && (*it == node || (*it)->parent()); ++it)
            if ((*it)->text(0) == QLatin1String("Contacts")) return *it;
        return nullptr;
    };
    const struct {
        const char* source;
        const char* reason;
    } cases[] = {{"Pipe", "it is not a regular file"},
                 {"Zero", "it is not a regular file"},
                 {"Large", "it is larger than 67108864 bytes"},
                 {"Damaged", "is damaged: the card that begins in line 6 does not end"}};
    TScriptedPrompts prompts;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        prompts.Asked.clear();
        Click(tree, contacts(c.source));
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("DATASET_OPEN_FAILED"));
        EXPECT_EQ(prompts.Asked.at(0).caption, QStringLiteral("Address sources"));
        EXPECT_TRUE(prompts.Asked.at(0).text.contains(QLatin1String(c.reason))) << prompts.Asked.at(0).text.toStdString();
        EXPECT_EQ(grid->topLevelItemCount(), 0);
    }

    // Not mapped yet: the mapping offers the fields of a vCard; mapped, the rows are refused.
    prompts.Asked.clear();
    QStringList offered;
    WhenModal([&](TDynamicPromptForm& dialog) {
        auto* map = qobject_cast<TFrameFieldMap*>(Control(dialog, "DB_DATASET_FIELDMAP"));
        ASSERT_NE(map, nullptr);
        for (int i = 0; i < map->SourceTree->topLevelItemCount(); ++i) offered.append(map->SourceTree->topLevelItem(i)->text(0));
        int surname = -1;
        for (int i = 0; i < map->MapTree->topLevelItemCount(); ++i)
            if (map->MapTree->topLevelItem(i)->text(0) == QStringLiteral("Surname")) surname = i;
        ASSERT_GE(surname, 0);
        Click(map->MapTree, map->MapTree->topLevelItem(surname));
        Click(map->SourceTree, map->SourceTree->topLevelItem(int(offered.indexOf(QStringLiteral("Surname")))));
        map->AssignAction->trigger();
        Press(Control(dialog, "OK_BUTTON"));
    });
    DoubleClick(tree, contacts("Unmapped"));
    EXPECT_TRUE(offered.contains(QStringLiteral("Surname")) && offered.contains(QStringLiteral("City"))) << offered.join(u',').toStdString();
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("DATASET_OPEN_FAILED"));
    EXPECT_TRUE(prompts.Asked.at(0).text.contains(QStringLiteral("does not end"))) << prompts.Asked.at(0).text.toStdString();

    // The message as the planner reads it.
    QDir().mkpath(ArtifactDir());
    for (const QString& lang : {QStringLiteral("EN"), QStringLiteral("DE")}) {
        SetLanguage(lang);
        Click(tree, contacts("Pipe"));
        prompts.Asked.clear();
        Click(tree, contacts("Damaged"));
        ASSERT_EQ(prompts.Asked.size(), 1);
        std::unique_ptr<TMessageForm> box(CreateMessageDialog(prompts.Asked.at(0).text, mtError, MsgBtn(mbOK), mbOK));
        box->setWindowTitle(prompts.Asked.at(0).caption);
        box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
        EXPECT_TRUE(box->grab().save(ArtifactDir() + QStringLiteral("/db_vcard_refused_%1.png").arg(lang.toLower())));
    }
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(DatabaseExplorer, ReviewPictures) {
    WriteSource();
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QLatin1String(language));
        TQVMainForm form;
        form.resize(1100, 650);
        form.show();
        form.WindowServices()->LanguageAction(QLatin1String(language))->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        const bool german = QLatin1String(language) == QLatin1String("DE");
        ASSERT_TRUE(test::ChooseMenuPath(form.menuBar(), {german ? QStringLiteral("Fenster") : QStringLiteral("Window"),
                                                          german ? QStringLiteral("Externe Daten") : QStringLiteral("External Data")}));
        auto* explorer = form.findChild<TFormDBExplorer*>();
        ASSERT_NE(explorer, nullptr);
        QTreeWidget* tree = explorer->Frame()->DatabaseTreeFrame->DBTreeView;
        tree->expandAll();
        DoubleClick(tree, Node(tree, QStringLiteral("People")));
        QTreeWidget* grid = explorer->Frame()->GuestListTreeView;
        ASSERT_EQ(grid->topLevelItemCount(), 3);
        // Rows keep the order of the result.
        EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("Anna"));
        QDir().mkpath(ArtifactDir());
        form.grab().save(ArtifactDir() + QStringLiteral("/db_explorer_%1.png").arg(QLatin1String(language)));
        // The mapping dialog on the table shown, both pages.
        Click(tree, Node(tree, QStringLiteral("People")));
        explorer->Frame()->UpdateActions();
        bool grabbed = false;
        WhenModal([&](TDynamicPromptForm& dialog) {
            for (const char* page : {"MODIFYQUERY", "QUERY"}) {
                dialog.Frame()->ShowPage(QLatin1String(page));
                QApplication::processEvents();
                grabbed = dialog.grab().save(ArtifactDir() + QStringLiteral("/db_mapping_dialog_%1_%2.png")
                                                                 .arg(QLatin1String(language), QLatin1String(page)));
            }
            Press(Control(dialog, "CANCEL_BUTTON"));
        });
        explorer->Frame()->FindFrameAction(QStringLiteral("DB_MODIFY_DATASET"))->trigger();
        EXPECT_TRUE(grabbed);
        form.WindowServices()->LanguageAction(QStringLiteral("EN"))->trigger();
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
