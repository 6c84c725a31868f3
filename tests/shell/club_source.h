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

// The club's table "People" as the tests that walk the explorer's commands read it.
inline constexpr const char* kClubPeople =
    "create table People (Vorname text, Nachname text, Ort text);"
    "insert into People values ('Alma', 'Rieck', 'Bonn'), ('Bruno', 'Seidl', 'Kiel'),"
    " ('Anna', 'Berger', 'Ulm');";

// An address source of the database explorer: a club's members in a SQLite file made by the
// statements given, its table "People" mapped to the guests' fields by the field map given.
inline void WriteClubSource(const QString& userDir, const char* people = kClubPeople,
                            const QString& fieldMap = QStringLiteral("FIRSTNAME=Vorname,SURNAME=Nachname")) {
    const QString file = QDir(userDir).filePath(QStringLiteral("club.sqlite"));
    QFile::remove(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, people, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    test::WriteFile(QDir(userDir).filePath(QStringLiteral("config/dbconfig.ini")),
                    QStringLiteral("[Data Sources]\nClub=DRIVER={SQLite3};Database=%1;\n"
                                   "[Club]\nFieldMap.People=%2\n")
                        .arg(file, fieldMap)
                        .toUtf8());
}

// The database explorer shown by Window > External Data, and the club's table People clicked
// in its tree of sources.
inline TFormDBExplorer* ShowClubTable(TPlannerSession& s) {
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
    return explorer;
}

// The club's table People shown so, and its first row chosen.
inline TFormDBExplorer* ShowClubRows(TPlannerSession& s) {
    TFormDBExplorer* explorer = ShowClubTable(s);
    if (!explorer) return nullptr;
    QTreeWidget* rows = explorer->Frame()->GuestListTreeView;
    if (!QTest::qWaitFor([rows] { return rows->topLevelItemCount() > 0; }, 3000)) return nullptr;
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->visualItemRect(rows->topLevelItem(0)).center());
    return explorer;
}

} // namespace qv::test
