// Window > External Data: address sources whose settings file cannot take a change. A source
// added on a full disk (a file-size limit on the test process) is said where it was added, and
// the next start of the program shows what the file holds. A source edited after its mapping
// could not be stored, whose name the file cannot hold or whose file could not be read at start,
// is said, and the program goes on. Before, the window spoke only of the password and the source
// was gone at the next start; the edit ended the program.

#include "common/planner_session.h"
#include "common/test_support.h"
#include "dialogs/dynamic_prompt.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "exchange/ui/db_explorer.h"
#include "exchange/ui/field_map_frame.h"
#include "foundation/ini_file.h"
#include "foundation/paths.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace qv {
namespace {

using test::TPlannerSession;

class DataSourceSaves : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // A club's members in a SQLite file beside the user folder.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Club()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "create table People (Vorname text, Nachname text);"
                               "insert into People values ('Anna', 'Berg'), ('Ben', 'Kruse');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    void TearDown() override {
        S.reset();
        SetLanguage(QStringLiteral("EN"));
    }
    QString Club() const { return Dir.filePath(QStringLiteral("club.sqlite")); }
    QString Moved() const { return Dir.filePath(QStringLiteral("moved.sqlite")); }
    QString UserDir() const { return Dir.filePath(QStringLiteral("user")); }
    QString Config() const { return QDir(UserDir()).filePath(QStringLiteral("config/dbconfig.ini")); }
    static QString Connection(const QString& file) { return QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(file); }

    // Window > External Data; the explorer's tree of sources, fully expanded.
    QTreeWidget* OpenExplorer() {
        if (!S->Menu({"Window", "External Data"})) return nullptr;
        auto* explorer = S->Form().findChild<TFormDBExplorer*>();
        if (!explorer) return nullptr;
        QTreeWidget* tree = explorer->Frame()->DatabaseTreeFrame->DBTreeView;
        tree->expandAll();
        return tree;
    }
    static QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
        tree->expandAll();
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->text(0) == text) return *it;
        return nullptr;
    }
    static void Click(QTreeWidget* tree, QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
    }
    // The control of a field of a form dialog, on the page shown.
    static QWidget* Control(QWidget* dialog, const char* id) {
        auto* form = qobject_cast<TDynamicPromptForm*>(dialog);
        if (!form) return nullptr;
        for (TFormField* field : form->Frame()->AllFields())
            if (field->Id() == QLatin1String(id) && field->GetWinControl() && field->GetWinControl()->isVisible())
                return field->GetWinControl();
        return nullptr;
    }
    static void Press(QWidget* dialog, const char* id) {
        QWidget* button = Control(dialog, id);
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void Retype(QWidget* dialog, const char* id, const QString& text) {
        QWidget* edit = Control(dialog, id);
        ASSERT_NE(edit, nullptr) << id;
        TPlannerSession::Type(edit, text);
    }
    // The source dialog (Add Source... or Edit Source...) answered: the name typed when given,
    // the connection typed in the connection editor, OK.
    void OnSourceDialog(const QString& name, const QString& connection) {
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [name](QWidget* d) {
            if (!name.isEmpty()) Retype(d, "DB_NAME", name);
            Press(d, "CONFIG_DATASOURCE");
            Press(d, "OK_BUTTON");
        });
        S->OnDialog(QStringLiteral("DynamicPromptForm"), [connection](QWidget* editor) {
            Retype(editor, "DB_CONNECTSTRING", connection);
            Press(editor, "OK_BUTTON");
        });
    }
    // A message answered with OK; its text, and its picture under the artifacts (when named).
    void OnMessage(QString& text, const QString& picture = QString()) {
        S->OnDialog(QStringLiteral("MessageForm"), [&text, picture](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) text = label->text();
            if (!picture.isEmpty()) TPlannerSession::Picture(d, picture);
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
    }
    // The table double-clicked in the tree: its mapping dialog opens; "Vorname" is dragged onto
    // the first name, and OK; the message that follows goes to said.
    void MapFirstNames(QTreeWidget* tree, const QString& table, QString& said) {
        S->OnDialog(QStringLiteral("FieldMapForm"), [](QWidget* d) {
            auto* map = qobject_cast<TFrameFieldMap*>(Control(d, "DB_DATASET_FIELDMAP"));
            ASSERT_NE(map, nullptr);
            QTreeWidgetItem* first = nullptr;
            for (int i = 0; i < map->MapTree->topLevelItemCount(); ++i)
                if (map->MapTree->topLevelItem(i)->text(0) == QLatin1String("First name")) first = map->MapTree->topLevelItem(i);
            ASSERT_NE(first, nullptr);
            // The column dropped as the source list's drag carries it.
            QMimeData data;
            data.setData(QStringLiteral("application/x-quorvel-dbfield"), "Vorname");
            const QPoint at = map->MapTree->visualItemRect(first).center();
            QWidget* target = map->MapTree->viewport();
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
            ASSERT_EQ(map->FieldMapping(), QStringLiteral("FIRSTNAME=Vorname"));
            Press(d, "OK_BUTTON");
        });
        OnMessage(said);
        QTreeWidgetItem* item = Node(tree, table);
        ASSERT_NE(item, nullptr) << table.toStdString();
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
        TPlannerSession::Settle();
    }

    QTemporaryDir Dir;
    std::unique_ptr<TPlannerSession> S;
};

// Added on a full disk: the message names the source, the file and why; the source is listed for
// this run and dbconfig.ini is as it was. Ended while the disk is still full, the next start
// lists what the file holds: no source. Added with room on the disk, the next start lists it.
TEST_F(DataSourceSaves, ASourceAddedOnAFullDiskIsSaidAndTheNextStartShowsWhatTheFileHolds) {
    S = std::make_unique<TPlannerSession>(UserDir());
    QTreeWidget* tree = OpenExplorer();
    ASSERT_NE(tree, nullptr);
    const QByteArray before = test::ReadAll(Config());
    QString said, atExit;
    QPixmap shot;
    const bool limited = test::WithFileSizeLimitOnThisProcess(16, [&] {
        OnSourceDialog(QStringLiteral("Y"), Connection(Club()));
        S->OnDialog(QStringLiteral("MessageForm"), [&said, &shot](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) said = label->text();
            shot = d->grab();
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        EXPECT_TRUE(S->ToolButton(QStringLiteral("Add Source...")));
        EXPECT_NE(Node(tree, QStringLiteral("Y")), nullptr) << "the source is not listed for this run";
        EXPECT_EQ(test::ReadAll(Config()), before);
        // Ended and started again with the disk still full: the end says what it could not
        // write, and OK ends the program without it.
        S->OnDialog(QStringLiteral("MessageForm"), [&atExit](QWidget* d) {
            if (auto* label = d->findChild<QLabel*>(QStringLiteral("Message"))) atExit = label->text();
            TPlannerSession::Click(d, QStringLiteral("OK"));
        });
        S->Restart();
    });
    if (!limited) GTEST_SKIP() << "no file-size limit can be set here";
    EXPECT_TRUE(shot.save(test::ArtifactDir() + QStringLiteral("/data_source_not_stored.png")));
    const QString file = QDir::toNativeSeparators(Config());
    EXPECT_TRUE(said.startsWith(QStringLiteral("The address source \"Y\" could not be written to %1:\n").arg(file)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("a limit set for this program lets it write files of at most 16 bytes")))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(QStringLiteral("It can be used until the program ends. The program tries again to write the "
                                             "file with the next change of the address sources and when it ends.")))
        << said.toStdString();

    EXPECT_TRUE(atExit.contains(QStringLiteral("Cannot write %1:").arg(file))) << atExit.toStdString();
    tree = OpenExplorer();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(Node(tree, QStringLiteral("Y")), nullptr) << "listed, though the file does not hold it";

    OnSourceDialog(QStringLiteral("Y"), Connection(Club()));
    ASSERT_TRUE(S->ToolButton(QStringLiteral("Add Source...")));
    EXPECT_TRUE(TUTF8IniFile(Config()).ReadString(QStringLiteral("Data Sources"), QStringLiteral("Y"), QString()).contains(Club()));
    S->Restart();
    tree = OpenExplorer();
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(Node(tree, QStringLiteral("People")), nullptr) << "the source added with room on the disk is gone";
}

// A source removed on a full disk: the message says so; the source leaves the list, and comes
// back at the next start while the file still holds it.
TEST_F(DataSourceSaves, ASourceRemovedOnAFullDiskIsSaidAndComesBackWhileTheFileHoldsIt) {
    test::WriteFile(Config(), QStringLiteral("[Data Sources]\nClub=%1\n").arg(Connection(Club())).toUtf8());
    const QByteArray before = test::ReadAll(Config());
    S = std::make_unique<TPlannerSession>(UserDir());
    QTreeWidget* tree = OpenExplorer();
    ASSERT_NE(tree, nullptr);
    Click(tree, Node(tree, QStringLiteral("Club")));
    QString said, atExit;
    // Not a byte fits: the file without the source is smaller than with it.
    ASSERT_TRUE(test::WithFileSizeLimitOnThisProcess(1, [&] {
        S->OnMessage(QStringLiteral("Yes"));
        OnMessage(said);
        EXPECT_TRUE(S->ToolButton(QStringLiteral("Remove Source")));
        EXPECT_EQ(Node(tree, QStringLiteral("Club")), nullptr);
        OnMessage(atExit);
        S->Restart();
    })) << "no file-size limit can be set here";
    EXPECT_TRUE(said.startsWith(QStringLiteral("The address source \"Club\" could not be removed from %1:\n")
                                    .arg(QDir::toNativeSeparators(Config()))))
        << said.toStdString();
    EXPECT_TRUE(atExit.contains(QStringLiteral("dbconfig.ini"))) << atExit.toStdString();
    EXPECT_EQ(test::ReadAll(Config()), before);
    tree = OpenExplorer();
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(Node(tree, QStringLiteral("Club")), nullptr) << "the file holds the source, the list does not";
    EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
}

// A source whose table was mapped in this run while its file could not take the mapping (a name
// the file cannot hold, written by an earlier version; a dbconfig.ini that could not be read at
// start) is given another connection. Every step that could not be stored is said; the source
// moves to the new connection and keeps its mapping for the run.
TEST_F(DataSourceSaves, AnEditOfASourceTheFileCannotHoldIsSaid) {
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(Moved()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "create table People (Vorname text, Nachname text); insert into People values ('Carl', 'Ohm');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    const struct {
        const char* name;
        const char* source;
        bool unreadable; // dbconfig.ini is a folder; else it names the source
        const char* reason;
    } cases[] = {
        {"a name the file cannot hold", "Club]2", false, "the section: it holds \"]\""},
        {"a file that could not be read at start", "Club", true, "could not be read and is left as it is"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(UserDir()).removeRecursively();
        const QString source = QLatin1String(c.source);
        if (c.unreadable)
            ASSERT_TRUE(QDir().mkpath(Config()));
        else
            test::WriteFile(Config(), QStringLiteral("[Data Sources]\n%1=%2\n").arg(source, Connection(Club())).toUtf8());
        S = std::make_unique<TPlannerSession>(UserDir());
        QTreeWidget* tree = OpenExplorer();
        ASSERT_NE(tree, nullptr);
        QString said;
        if (c.unreadable) {
            OnSourceDialog(source, Connection(Club()));
            OnMessage(said);
            ASSERT_TRUE(S->ToolButton(QStringLiteral("Add Source...")));
            EXPECT_TRUE(said.startsWith(QStringLiteral("The address source \"Club\" could not be written to"))) << said.toStdString();
        }
        ASSERT_NE(Node(tree, source), nullptr);

        MapFirstNames(tree, QStringLiteral("People"), said);
        ASSERT_TRUE(S->AllDialogsAnswered());
        EXPECT_TRUE(said.startsWith(QStringLiteral("The settings could not be written to %1: ").arg(QDir::toNativeSeparators(Config()))))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << said.toStdString();

        // Edit Source...: another connection.
        Click(tree, Node(tree, source));
        said.clear();
        OnSourceDialog(QString(), Connection(Moved()));
        OnMessage(said, QStringLiteral("data_source_edit_not_stored_%1.png").arg(c.unreadable ? 1 : 2));
        ASSERT_TRUE(S->ToolButton(QStringLiteral("Edit Source...")));
        EXPECT_TRUE(said.startsWith(QStringLiteral("The address source \"%1\" could not be written to").arg(source))) << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << said.toStdString();
        // The moved table keeps its mapping: its rows are the new file's.
        QTreeWidgetItem* people = Node(tree, QStringLiteral("People"));
        ASSERT_NE(people, nullptr);
        EXPECT_NE(people->foreground(0).color(), QColor(Qt::gray)) << "the table lost its mapping";
        Click(tree, people);
        QTreeWidget* grid = S->Form().findChild<TFormDBExplorer*>()->Frame()->GuestListTreeView;
        ASSERT_EQ(grid->topLevelItemCount(), 1);
        EXPECT_EQ(grid->topLevelItem(0)->text(0), QStringLiteral("Carl"));
        EXPECT_TRUE(S->UnexpectedDialogs().isEmpty()) << S->UnexpectedDialogs().join(u'|').toStdString();
        S.reset();
    }
}

// A new source is not given a name the file cannot hold: the dialog says so and stays open.
TEST_F(DataSourceSaves, ANameTheFileCannotHoldIsRefusedInTheDialog) {
    S = std::make_unique<TPlannerSession>(UserDir());
    QTreeWidget* tree = OpenExplorer();
    ASSERT_NE(tree, nullptr);
    QString said;
    bool stayed = false;
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [&](QWidget* d) {
        Retype(d, "DB_NAME", QStringLiteral("Club [2026]"));
        Press(d, "CONFIG_DATASOURCE");
        Press(d, "OK_BUTTON");
        stayed = d->isVisible();
        Press(d, "CANCEL_BUTTON");
    });
    S->OnDialog(QStringLiteral("DynamicPromptForm"), [this](QWidget* editor) {
        Retype(editor, "DB_CONNECTSTRING", Connection(Club()));
        Press(editor, "OK_BUTTON");
    });
    OnMessage(said, QStringLiteral("data_source_name_refused.png"));
    ASSERT_TRUE(S->ToolButton(QStringLiteral("Add Source...")));
    EXPECT_EQ(said, QStringLiteral("An address source cannot be named \"Club [2026]\": its name is kept in dbconfig.ini, where a "
                                   "name cannot hold \"]\" or \"=\", nor begin with \";\", \"#\" or \"[\". Please choose another name."));
    EXPECT_TRUE(stayed) << "the dialog closed";
    EXPECT_EQ(Node(tree, QStringLiteral("Club [2026]")), nullptr);
}

} // namespace
} // namespace qv
