#pragma once

// An address source of the database explorer for tests that walk its commands: a club's members
// in a SQLite file, and the explorer shown with the club's rows.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "exchange/ui/db_explorer.h"
#include "typed_edits_test.h"

#include <QDir>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace qv::test {

// An address source of the database explorer: a club's members in a SQLite file, its table
// "People" mapped to the guests' names.
inline void WriteClubSource(const QString& userDir) {
    const QString file = QDir(userDir).filePath(QStringLiteral("club.sqlite"));
    QFile::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "create table People (Vorname text, Nachname text, Ort text);"
                           "insert into People values ('Alma', 'Rieck', 'Bonn'), ('Bruno', 'Seidl', 'Kiel'),"
                           " ('Anna', 'Berger', 'Ulm');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    test::WriteFile(QDir(userDir).filePath(QStringLiteral("config/dbconfig.ini")),
                    QStringLiteral("[Data Sources]\nClub=DRIVER={SQLite3};Database=%1;\n"
                                   "[Club]\nFieldMap.People=FIRSTNAME=Vorname,SURNAME=Nachname\n")
                        .arg(file)
                        .toUtf8());
}

// The database explorer shown by Window > External Data, the club's table People shown and its
// first row chosen.
inline TFormDBExplorer* ShowClubRows(TPlannerSession& s) {
    if (!s.Menu({MenuCaption("MENU_WINDOW"), Caption("WINDOW_DATABASE")})) return nullptr;
    auto* explorer = s.Form().findChild<TFormDBExplorer*>();
    if (!explorer) return nullptr;
    QTreeWidget* sources = explorer->Frame()->DatabaseTreeFrame->DBTreeView;
    sources->expandAll();
    for (QTreeWidgetItemIterator it(sources); *it; ++it)
        if ((*it)->text(0) == QLatin1String("People")) {
            sources->scrollToItem(*it);
            QTest::mouseClick(sources->viewport(), Qt::LeftButton, {}, sources->visualItemRect(*it).center());
        }
    QTreeWidget* rows = explorer->Frame()->GuestListTreeView;
    if (!QTest::qWaitFor([rows] { return rows->topLevelItemCount() > 0; }, 3000)) return nullptr;
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(0)).center());
    return explorer;
}

} // namespace qv::test
