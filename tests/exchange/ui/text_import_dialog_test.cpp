// The preview grid of delimited text with its column menu, and the text import dialog that
// hosts a guest grid and a group grid on the import settings record.

#include "common/fake_shell.h"
#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "dialogs/message_dialog.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "dynforms/form_field_import.h"
#include "eventdata/generic_data_set.h"
#include "exchange/spreadsheet.h"
#include "exchange/import_text.h"
#include "exchange/ui/data_import_dialog.h"
#include "exchange/ui/field_map_frame.h"
#include "exchange/ui/import_grid.h"
#include "foundation/comma_text.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"
#include "foundation/shell_services.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace qv;
using namespace qv::test;

namespace {

class TextImportTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(SourceDir()));
        FShell.Config = std::make_unique<TUTF8IniFile>(SourceDir() + "/config/qvconfig.ini");
        SetShellServices(&FShell);
        SetLanguage(QStringLiteral("EN"));
    }
    void TearDown() override {
        SetShellServices(nullptr);
        qunsetenv("QUORVEL_PROGRAM_DIR");
    }

    // Presses and releases the mouse on a column's header button, as a user opens its menu.
    static void ClickHeader(TImportGrid1& grid, int col) {
        const QPoint at = grid.HeaderRect(col).center();
        QTest::mousePress(grid.HeaderWidget(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(grid.HeaderWidget(), Qt::LeftButton, {}, at);
    }
    // Chooses the menu entry of that caption with the mouse; the menu must be open.
    static void Choose(TImportGrid1& grid, const QString& caption) {
        QMenu* menu = grid.PopupMenu1;
        ASSERT_TRUE(menu->isVisible());
        for (QAction* action : menu->actions())
            if (action->text() == caption) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
                return;
            }
        FAIL() << "no menu entry " << caption.toStdString();
    }
    static QStringList Header(const TImportGrid1& grid) {
        QStringList header;
        for (int col = 0; col < grid.ColCount(); ++col) header.append(grid.Cell(col, 0));
        return header;
    }

    TFakeShell FShell;
};

TEST_F(TextImportTest, HeadingsThatNameFieldsMapTheirColumnsAndTheFirstLineMayBeSkipped) {
    TImportGrid1 grid(nullptr, gmPerson);
    int changes = 0;
    grid.FOnChange = [&] { ++changes; };
    // Letter case does not matter; a heading no field has and a longer row stay as they are.
    const QStringList lines{QStringLiteral("FIRST NAME;surname;Shoe size"), QStringLiteral("Anna;Berg;38;x"),
                            QStringLiteral("Ben; ;")};
    grid.SetData(lines, u';', true);
    EXPECT_EQ(Header(grid), (QStringList{"FIRSTNAME", "SURNAME", "", ""}));
    EXPECT_EQ(grid.GetDataColMapping(), QStringLiteral("FIRSTNAME,SURNAME,,"));
    EXPECT_GT(changes, 0);
    ASSERT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Cell(0, 1), QStringLiteral("Anna"));
    EXPECT_EQ(grid.Cell(3, 1), QStringLiteral("x"));
    // A blank field leaves its cell empty; missing fields too.
    EXPECT_EQ(grid.Cell(1, 2), QString());
    EXPECT_EQ(grid.Cell(3, 2), QString());
    // Without skipping, the heading line is a row of its own; a mapping already made stays.
    grid.SetDataColMapping(QStringLiteral("CITY,,,"));
    grid.SetData(lines, u';', false);
    EXPECT_EQ(Header(grid), (QStringList{"CITY", "SURNAME", "", ""}));
    EXPECT_EQ(grid.Cell(0, 1), QStringLiteral("FIRST NAME"));
    // The wrong separator gives one column.
    grid.SetDataColMapping(QString());
    grid.SetData(lines, u',', false);
    EXPECT_EQ(grid.ColCount(), 1);
    EXPECT_EQ(grid.Cell(0, 0), QString());
}

TEST_F(TextImportTest, RowCountsAndTheMappingText) {
    struct Case {
        QStringList lines;
        bool skip;
        int rows;
        QString firstCell;
    };
    const Case cases[] = {
        {{"Anna,Berg"}, false, 2, "Anna"},
        {{"Anna,Berg"}, true, 2, ""},
        {{}, false, 2, ""},
        {{"a", "b", "c"}, true, 3, "b"},
        // A quoted line break stays in its field.
        {{"\"Anna\nMaria\",Berg"}, false, 2, "Anna\nMaria"},
    };
    for (const Case& c : cases) {
        TImportGrid1 grid(nullptr, gmPerson);
        grid.SetData(c.lines, u',', c.skip);
        EXPECT_EQ(grid.RowCount(), c.rows) << c.lines.join('|').toStdString();
        EXPECT_EQ(grid.Cell(0, 1), c.firstCell) << c.lines.join('|').toStdString();
    }
    TImportGrid1 grid(nullptr, gmPerson);
    grid.SetData({QStringLiteral("1,2,3")}, u',', false);
    grid.SetDataColMapping(QStringLiteral("FIRSTNAME,,SURNAME"));
    EXPECT_EQ(grid.GetDataColMapping(), QStringLiteral("FIRSTNAME,,SURNAME"));
    EXPECT_EQ(grid.Cell(2, 1), QStringLiteral("3"));
    // The mapping decides the number of columns.
    grid.SetDataColMapping(QStringLiteral("FIRSTNAME"));
    EXPECT_EQ(grid.ColCount(), 1);
}

TEST_F(TextImportTest, TheColumnMenuMovesAFieldAndLetsCountingColumnsRepeat) {
    TImportGrid1 grid(nullptr, gmPerson);
    grid.resize(500, 200);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    grid.SetData({QStringLiteral("Anna,Berg,2,1")}, u',', false);
    grid.SetDataColMapping(QStringLiteral("SURNAME,,,"));
    int changes = 0;
    grid.FOnChange = [&] { ++changes; };

    ClickHeader(grid, 1);
    EXPECT_EQ(grid.PopupCol(), 1);
    // The menu ticks what some column holds.
    const auto ticked = [&](const QString& caption) {
        for (QAction* a : grid.PopupMenu1->actions())
            if (a->text() == caption) return a->isChecked();
        return false;
    };
    EXPECT_TRUE(ticked(QStringLiteral("Surname")));
    EXPECT_FALSE(ticked(QStringLiteral("First name")));
    Choose(grid, QStringLiteral("Surname"));
    // A field fills one column: the first column gave it up.
    EXPECT_EQ(Header(grid), (QStringList{"", "SURNAME", "", ""}));
    EXPECT_EQ(changes, 1);

    for (int col : {2, 3}) {
        ClickHeader(grid, col);
        Choose(grid, QStringLiteral("# of Escorts"));
    }
    EXPECT_EQ(Header(grid), (QStringList{"", "SURNAME", "NUM_OF_AUTOESCORTS", "NUM_OF_AUTOESCORTS"}));
    ClickHeader(grid, 3);
    Choose(grid, QStringLiteral("do not import"));
    EXPECT_EQ(grid.GetDataColMapping(), QStringLiteral(",SURNAME,NUM_OF_AUTOESCORTS,"));
    // Releasing over another button opens nothing.
    QTest::mousePress(grid.HeaderWidget(), Qt::LeftButton, {}, grid.HeaderRect(0).center());
    QTest::mouseRelease(grid.HeaderWidget(), Qt::LeftButton, {}, grid.HeaderRect(1).center());
    EXPECT_FALSE(grid.PopupMenu1->isVisible());

    // Groups count men, women and members; the audit fields are never offered to guests.
    TImportGrid1 groups(nullptr, gmGroup);
    QStringList captions;
    for (QAction* a : groups.PopupMenu1->actions()) captions.append(a->text());
    EXPECT_TRUE(captions.contains(QStringLiteral("# Males in Group")));
    EXPECT_FALSE(captions.contains(QStringLiteral("# of Escorts")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Group name")));
    EXPECT_FALSE(TImportGrid1::DefaultFieldNames(gmPerson).contains(QStringLiteral("Ts_create")));
}

// Every field the column menu offers shows its name in the user's language, never its id, for
// guests and for groups; the picture shows headers of fields that once showed their ids.
TEST_F(TextImportTest, TheColumnMenuNamesEveryFieldInBothLanguages) {
    QDir().mkpath(ArtifactDir() + "/exchange");
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QLatin1String(lang));
        for (const TGridMode mode : {gmPerson, gmGroup}) {
            TImportGrid1 grid(nullptr, mode);
            grid.resize(560, 160);
            grid.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
            grid.SetData({QStringLiteral("Maria,Lindqvist Road 4,2")}, u',', false);
            grid.SetDataColMapping(mode == gmPerson ? QStringLiteral("SECONDNAME,FULL_ADDRESS,TICKET_SCANCOUNT")
                                                    : QStringLiteral("GROUPNAME,GROUPINFO,"));
            ClickHeader(grid, 0);
            ASSERT_TRUE(grid.PopupMenu1->isVisible());
            QStringList entries;
            for (QAction* a : grid.PopupMenu1->actions())
                if (!a->isSeparator()) entries.append(a->text());
            grid.PopupMenu1->hide();
            const QStringList offered = TImportGrid1::DefaultFieldNames(mode);
            ASSERT_FALSE(offered.isEmpty());
            for (const QString& id : offered) {
                EXPECT_FALSE(entries.contains(id)) << lang << " " << id.toStdString();
                EXPECT_FALSE(DataTextOf(id).contains(u'_')) << lang << " " << id.toStdString();
            }
            // Each offered field has its entry, besides "do not import" and the counting columns.
            EXPECT_GE(entries.size(), offered.size() + 1) << lang;
            const QString name = QStringLiteral("%1/exchange/import_grid_%2_%3.png")
                                     .arg(ArtifactDir(), mode == gmPerson ? QStringLiteral("guests") : QStringLiteral("groups"),
                                          QLatin1String(lang));
            EXPECT_TRUE(grid.grab().save(name)) << name.toStdString();
        }
    }
    SetLanguage(QStringLiteral("EN"));
}

// The next import starts from the last one's mapping only where it was made for the same
// headings: a list of other headings is mapped by its own, never by position.
TEST_F(TextImportTest, AMappingServesTheNextTextOnlyWhenItsHeadingsAgree) {
    // The last import: a list whose diet column the planner put on the menu.
    const QString lastMapping = QStringLiteral("SURNAME,FIRSTNAME,MENUE");
    const QStringList lastHeadings{"Surname", "First name", "Diet"};
    const auto next = [&](const QStringList& lines, bool skip) {
        auto grid = std::make_unique<TImportGrid1>(nullptr, gmPerson);
        grid->SetDataColMapping(lastMapping);
        grid->SetMappedHeadings(lastHeadings);
        grid->SetData(lines, u';', skip);
        return grid;
    };
    const struct {
        QStringList lines;
        bool skip;
        const char* mapping;
    } cases[] = {
        // The same headings, in other letter case: the planner's mapping as it was.
        {{"surname;FIRST NAME;Diet", "Berg;Anna;Vegan"}, true, "SURNAME,FIRSTNAME,MENUE"},
        // Other headings in as many columns: their own fields, not the last list's.
        {{"First name;Surname;Diet", "Anna;Berg;Vegan"}, true, "FIRSTNAME,SURNAME,"},
        {{"First name;Surname;City", "Anna;Berg;Bonn"}, true, "FIRSTNAME,SURNAME,CITY"},
        // "Title" is the name the program shows for the academic title.
        {{"Title;First Name;Last Name", "Dr.;Anna;Berg"}, true, "TITLE2,FIRSTNAME,SURNAME"},
        // No headings now, after a list with them: nothing is guessed.
        {{"Anna;Berg;Bonn"}, false, ",,"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(next(c.lines, c.skip)->GetDataColMapping(), QLatin1String(c.mapping)) << c.lines.constFirst().toStdString();

    // Text without headings after text without headings, in as many columns: the mapping
    // serves again, but a field it names twice (as older settings may) stays with its first
    // column, and what no column can hold goes.
    TImportGrid1 grid(nullptr, gmPerson);
    grid.SetDataColMapping(QStringLiteral("SURNAME,SURNAME,<unknown>,NUM_OF_AUTOESCORTS,NUM_OF_AUTOESCORTS"));
    grid.SetData({QStringLiteral("Berg;Anna;x;1;2")}, u';', false);
    EXPECT_EQ(grid.GetDataColMapping(), QStringLiteral("SURNAME,,,NUM_OF_AUTOESCORTS,NUM_OF_AUTOESCORTS"));
    EXPECT_TRUE(grid.MappedHeadings().isEmpty());
    // In fewer columns it does not.
    grid.SetData({QStringLiteral("Berg;Anna")}, u';', false);
    EXPECT_EQ(grid.GetDataColMapping(), QStringLiteral(","));
}

// The dialog on a record; act works on it once it shows.
int RunImportDialog(const QStringList& lines, TGenericDataSet& data,
                    const std::function<void(TFormDataImport&)>& act) {
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TFormDataImport*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            ADD_FAILURE() << "no import dialog";
            return;
        }
        act(*dialog);
    });
    return ShowImportDialog(lines, data);
}

QWidget* Control(TFormDataImport& d, const char* id) {
    TFormField* field = d.Frame()->GetField(QLatin1String(id));
    return field != nullptr ? field->GetWinControl() : nullptr;
}

void Click(TFormDataImport& d, const char* id) {
    auto* button = qobject_cast<QPushButton*>(Control(d, id));
    ASSERT_NE(button, nullptr) << id;
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST_F(TextImportTest, TheDialogStartsFromTheTextAndWritesTheRecordOnImportOnly) {
    // The last import read commas without headings.
    TGenericDataSet data;
    data.SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral(","));
    data.SetField(QStringLiteral("IMP_IGNOREFIRST"), QStringLiteral("0"));
    data.SetField(QStringLiteral("IMP_GROUPFIELDSEP"), QStringLiteral(","));
    const QStringList lines{QStringLiteral("First name;Surname;Group name"), QStringLiteral("Anna;Berg;Chor")};

    // The text's own separator and heading line; Cancel keeps the record.
    EXPECT_EQ(RunImportDialog(lines, data, [](TFormDataImport& d) {
                  ASSERT_NE(d.GuestGrid(), nullptr);
                  ASSERT_NE(d.GroupGrid(), nullptr);
                  EXPECT_EQ(d.GuestGrid()->GetData(), QStringLiteral("FIRSTNAME,SURNAME,GROUP_GROUPNAME"));
                  EXPECT_EQ(d.GuestGrid()->Grid()->RowCount(), 2);
                  EXPECT_EQ(d.GroupGrid()->GetData(), QStringLiteral(",,GROUPNAME"));
                  auto* sep = qobject_cast<QComboBox*>(Control(d, "IMP_FIELDSEP"));
                  ASSERT_NE(sep, nullptr);
                  EXPECT_EQ(sep->currentIndex(), 1);
                  auto* skip = qobject_cast<QCheckBox*>(Control(d, "IMP_IGNOREFIRST"));
                  ASSERT_NE(skip, nullptr);
                  EXPECT_TRUE(skip->isChecked());
                  Click(d, "CLOSE_CANCEL");
              }),
              0);
    EXPECT_EQ(data.GetField(QStringLiteral("IMP_COLMAPPING")), QString());
    EXPECT_EQ(data.GetField(QStringLiteral("IMP_FIELDSEP")), QStringLiteral(","));

    // The planner may still choose: a comma gives one column, the semicolon maps the headings
    // again; without the heading line it is a row of its own and the mapping stays.
    EXPECT_EQ(RunImportDialog(lines, data, [](TFormDataImport& d) {
                  auto* sep = qobject_cast<QComboBox*>(Control(d, "IMP_FIELDSEP"));
                  ASSERT_NE(sep, nullptr);
                  sep->setFocus();
                  QTest::keyClick(sep, Qt::Key_Up);
                  EXPECT_EQ(sep->currentIndex(), 0);
                  TImportGrid1* grid = d.GuestGrid()->Grid();
                  EXPECT_EQ(grid->ColCount(), 1);
                  QTest::keyClick(sep, Qt::Key_Down);
                  EXPECT_EQ(grid->GetDataColMapping(), QStringLiteral("FIRSTNAME,SURNAME,GROUP_GROUPNAME"));
                  auto* skip = qobject_cast<QCheckBox*>(Control(d, "IMP_IGNOREFIRST"));
                  ASSERT_NE(skip, nullptr);
                  QTest::mouseClick(skip, Qt::LeftButton, {}, QPoint(6, skip->height() / 2));
                  EXPECT_EQ(grid->RowCount(), 3);
                  EXPECT_EQ(grid->Cell(0, 1), QStringLiteral("First name"));
                  EXPECT_EQ(grid->GetDataColMapping(), QStringLiteral("FIRSTNAME,SURNAME,GROUP_GROUPNAME"));
                  QTest::mouseClick(skip, Qt::LeftButton, {}, QPoint(6, skip->height() / 2));
                  EXPECT_EQ(grid->RowCount(), 2);
                  EXPECT_EQ(grid->Cell(0, 1), QStringLiteral("Anna"));
                  Click(d, "CLOSE_OK");
              }),
              1);
    EXPECT_EQ(data.GetField(QStringLiteral("IMP_FIELDSEP")), QStringLiteral(";"));
    EXPECT_EQ(data.GetField(QStringLiteral("IMP_IGNOREFIRST")), QStringLiteral("1"));
    EXPECT_EQ(data.GetField(QStringLiteral("IMP_COLMAPPING")), QStringLiteral("FIRSTNAME,SURNAME,GROUP_GROUPNAME"));
    EXPECT_EQ(CommaTextToList(data.GetField(QStringLiteral("IMP_COLHEADINGS"))),
              (QStringList{"First name", "Surname", "Group name"}));
    EXPECT_EQ(data.GetField(QStringLiteral("IMP_GROUPIMPORT")), QStringLiteral("0"));

    // The group page's button confirms a group import; the names in the first two columns
    // fill no group field, and the planner imports without them.
    TScriptedPrompts prompts;
    prompts.Answers = {mrYes};
    EXPECT_EQ(RunImportDialog(lines, data, [](TFormDataImport& d) {
                  auto* tabs = d.Frame()->findChild<QTabWidget*>();
                  ASSERT_NE(tabs, nullptr);
                  tabs->setCurrentIndex(1);
                  Click(d, "CLOSE_OK_GROUP");
              }),
              1);
    EXPECT_EQ(data.GetField(QStringLiteral("IMP_GROUPIMPORT")), QStringLiteral("1"));
    EXPECT_EQ(data.GetField(QStringLiteral("IMP_GROUPCOLMAPPING")), QStringLiteral(",,GROUPNAME"));
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_UNMAPPED_COLUMNS"));
    EXPECT_EQ(prompts.Asked.at(0).args, QVariantList{QString::fromUtf8("“First name”, “Surname”")});
}

// The second list of a day, as a colleague sends it: tab-separated, without byte-order mark,
// headings in English and in another order, while the program speaks German. Fresh, and
// after a first list in semicolons with German headings left its mapping and separator.
TEST_F(TextImportTest, AnEnglishTabListReadsRightWithTheProgramInGerman) {
    SetLanguage(QStringLiteral("DE"));
    const QStringList first{QStringLiteral("Vorname;Nachname;Ort;E-Mail"),
                            QString::fromUtf8("Anna;Berg;Köln;anna@example.org")};
    const QStringList second{QStringLiteral("Surname\tFirst name\tCity\tE-mail\tMenu\tStreet\tGender"),
                             QString::fromUtf8("Öztürk\tZoe\tBonn\tzoe@example.org\tVegan\tAm Hof 1\tf"),
                             QStringLiteral("Kruse\tBen\tUlm\tben@example.org\t\tGasse 2\tm")};
    const QString expected = QStringLiteral("SURNAME,FIRSTNAME,CITY,EMAIL,MENUE,STREET,GENDER");
    TScriptedPrompts prompts;
    for (const bool afterFirst : {false, true}) {
        // Should a column be left out, the import goes on, and the mapping tells.
        prompts.Answers = {mrYes, mrYes};
        TGenericDataSet data;
        data.SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral(","));
        data.SetField(QStringLiteral("IMP_IGNOREFIRST"), QStringLiteral("0"));
        if (afterFirst) {
            EXPECT_EQ(RunImportDialog(first, data, [](TFormDataImport& d) { Click(d, "CLOSE_OK"); }), 1);
            ASSERT_EQ(data.GetField(QStringLiteral("IMP_COLMAPPING")), QStringLiteral("FIRSTNAME,SURNAME,CITY,EMAIL"));
            ASSERT_EQ(data.GetField(QStringLiteral("IMP_FIELDSEP")), QStringLiteral(";"));
        }
        EXPECT_EQ(RunImportDialog(second, data, [&](TFormDataImport& d) {
                      EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
                      auto* sep = qobject_cast<QComboBox*>(Control(d, "IMP_FIELDSEP"));
                      ASSERT_NE(sep, nullptr);
                      EXPECT_EQ(sep->currentText(), QStringLiteral("Tabulator"));
                      auto* skip = qobject_cast<QCheckBox*>(Control(d, "IMP_IGNOREFIRST"));
                      ASSERT_NE(skip, nullptr);
                      EXPECT_TRUE(skip->isChecked());
                      TImportGrid1* grid = d.GuestGrid()->Grid();
                      EXPECT_EQ(grid->GetDataColMapping(), expected) << afterFirst;
                      EXPECT_EQ(grid->RowCount(), 3);
                      if (afterFirst) {
                          QDir().mkpath(ArtifactDir());
                          d.grab().save(ArtifactDir() + QStringLiteral("/text_import_detected_tab_english_in_DE.png"));
                      }
                      Click(d, "CLOSE_OK");
                  }),
                  1);
        EXPECT_EQ(data.GetField(QStringLiteral("IMP_COLMAPPING")), expected);
        EXPECT_EQ(data.GetField(QStringLiteral("IMP_FIELDSEP")), QStringLiteral("\t"));
        EXPECT_EQ(data.GetField(QStringLiteral("IMP_IGNOREFIRST")), QStringLiteral("1"));
    }
    SetLanguage(QStringLiteral("EN"));
}

QStringList ContactExport(const char* name) {
    QStringList lines;
    QString error;
    EXPECT_TRUE(ReadImportTextFile(SourceDir() + QStringLiteral("/tests/data/import/") + QLatin1String(name), lines,
                                   error))
        << error.toStdString();
    return lines;
}

// The headings of contact exports as mail programs write them map their columns at once;
// what no field takes stays unmapped.
TEST_F(TextImportTest, ContactExportsMapByTheirOwnHeadings) {
    const struct {
        const char* file;
        const char* mapping;
    } cases[] = {
        {"contacts_desktop_de.csv", "GENDER,FIRSTNAME,SECONDNAME,SURNAME,,,,,STREET,CITY,ZIPCODE,COUNTRY,PHONE,EMAIL"},
        {"contacts_webmail_en.csv", "FIRSTNAME,SECONDNAME,SURNAME,,,,,EMAIL,,PHONE,,STREET,CITY,ZIPCODE,COUNTRY,BTHDAT,"},
    };
    for (const auto& c : cases) {
        TImportGrid1 grid(nullptr, gmPerson);
        grid.SetData(ContactExport(c.file), u',', true);
        EXPECT_EQ(grid.GetDataColMapping(), QLatin1String(c.mapping)) << c.file;
    }
    // Of several columns that name one field, the one listed first takes it, wherever it stands.
    TImportGrid1 grid(nullptr, gmPerson);
    grid.SetData({QStringLiteral("Home Phone,Mobile Phone,Telefon,E-Mail"), QStringLiteral("1,2,3,a@b.c")}, u',', true);
    EXPECT_EQ(grid.GetDataColMapping(), QStringLiteral(",PHONE,,EMAIL"));
}

// Before the import, the columns that hold data but fill no field are named by the file's own
// headings, which the grid shows below the fields; No goes back to the dialog.
TEST_F(TextImportTest, UnmappedColumnsWithDataAreNamedAndThePlannerMayGoBack) {
    TGenericDataSet data;
    data.SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral(","));
    data.SetField(QStringLiteral("IMP_IGNOREFIRST"), QStringLiteral("1"));
    const QStringList lines = ContactExport("contacts_webmail_en.csv");
    TScriptedPrompts prompts;
    prompts.Answers = {mrNo, mrYes};
    EXPECT_EQ(RunImportDialog(lines, data, [&](TFormDataImport& d) {
                  TImportGrid1* grid = d.GuestGrid()->Grid();
                  const int twoLines = grid->HeaderWidget()->height();
                  Click(d, "CLOSE_OK");
                  ASSERT_EQ(prompts.Asked.size(), 1);
                  EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_UNMAPPED_COLUMNS"));
                  EXPECT_EQ(prompts.Asked.at(0).args,
                            QVariantList{QString::fromUtf8("“Nickname”, “E-mail 1 - Label”, “Phone 1 - Label”, "
                                                           "“Address 1 - Label”, “Notes”")});
                  // No: the dialog stays, and the planner maps the notes' column to the city.
                  EXPECT_TRUE(d.isVisible());
                  grid->DrawGrid1->horizontalScrollBar()->setValue(grid->DrawGrid1->horizontalScrollBar()->maximum());
                  ClickHeader(*grid, 16);
                  Choose(*grid, DataTextOf(QStringLiteral("CITY")));
                  // Without the heading line, the headings leave the header; it is one line high.
                  auto* skip = qobject_cast<QCheckBox*>(Control(d, "IMP_IGNOREFIRST"));
                  ASSERT_NE(skip, nullptr);
                  QTest::mouseClick(skip, Qt::LeftButton, {}, QPoint(6, skip->height() / 2));
                  EXPECT_LT(grid->HeaderWidget()->height(), twoLines);
                  QTest::mouseClick(skip, Qt::LeftButton, {}, QPoint(6, skip->height() / 2));
                  EXPECT_EQ(grid->HeaderWidget()->height(), twoLines);
                  Click(d, "CLOSE_OK");
              }),
              1);
    ASSERT_EQ(prompts.Asked.size(), 2);
    EXPECT_FALSE(prompts.Asked.at(1).args.value(0).toString().contains(QStringLiteral("Notes")));

    // The question as the planner reads it.
    QDir().mkpath(ArtifactDir());
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QLatin1String(language));
        std::unique_ptr<TMessageForm> form(CreateMessageDialog(
            PromptText(QStringLiteral("IMPORT_UNMAPPED_COLUMNS"), prompts.Asked.at(0).args), mtConfirmation,
            MsgBtn(mbYes) | MsgBtn(mbNo), mbNo));
        form->setWindowTitle(PromptCaption(QStringLiteral("IMPORT_UNMAPPED_COLUMNS")));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->grab().save(ArtifactDir() + QStringLiteral("/import_unmapped_question_%1.png").arg(QLatin1String(language)));
    }
    SetLanguage(QStringLiteral("EN"));
    EXPECT_EQ(data.GetField(QStringLiteral("IMP_COLMAPPING")),
              QStringLiteral("FIRSTNAME,SECONDNAME,SURNAME,,,,,EMAIL,,PHONE,,STREET,,ZIPCODE,COUNTRY,BTHDAT,CITY"));
}

// A list of a thousand columns that fill no field made the question 2,381 pixels tall, and
// 100,000 put its buttons off the screen: the question names the first few and counts the rest.
// In English, then in German after the first import dialog left its settings.
TEST_F(TextImportTest, AThousandUnmappedColumnsMakeAQuestionThatFitsTheScreen) {
    QDir().mkpath(ArtifactDir());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    TGenericDataSet data;
    data.SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral(";"));
    data.SetField(QStringLiteral("IMP_IGNOREFIRST"), QStringLiteral("1"));
    const struct {
        const char* language;
        const char* first;
        const char* last;
    } cases[] = {{"EN", "“Extra 1”, “Extra 2”, ", "“Extra 12”, ... and 988 more"},
                 {"DE", "„Extra 1“, „Extra 2“, ", "„Extra 12“, ... und 988 weitere"}};
    for (const auto& [language, first, last] : cases) {
        SCOPED_TRACE(language);
        SetLanguage(QLatin1String(language));
        QStringList headings{DataTextOf(QStringLiteral("FIRSTNAME"))};
        QStringList values{QStringLiteral("Anna")};
        for (int i = 1; i <= 1000; ++i) {
            headings << QStringLiteral("Extra %1").arg(i);
            values << QString::number(i);
        }
        TScriptedPrompts prompts;
        prompts.Answers = {mrNo};
        RunImportDialog({headings.join(u';'), values.join(u';')}, data, [&](TFormDataImport& d) {
            Click(d, "CLOSE_OK");
            d.reject();
        });
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("IMPORT_UNMAPPED_COLUMNS"));
        const QString list = prompts.Asked.at(0).args.value(0).toString();
        EXPECT_TRUE(list.startsWith(QString::fromUtf8(first))) << list.toStdString();
        EXPECT_TRUE(list.endsWith(QString::fromUtf8(last))) << list.toStdString();

        // The question as the planner reads it, well within the screen.
        std::unique_ptr<TMessageForm> form(CreateMessageDialog(
            PromptText(QStringLiteral("IMPORT_UNMAPPED_COLUMNS"), prompts.Asked.at(0).args), mtConfirmation,
            MsgBtn(mbYes) | MsgBtn(mbNo), mbNo));
        form->setWindowTitle(PromptCaption(QStringLiteral("IMPORT_UNMAPPED_COLUMNS")));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        EXPECT_LE(form->frameGeometry().height(), screen.height() / 2);
        form->grab().save(ArtifactDir() + QStringLiteral("/import_1000_unmapped_question_%1.png").arg(QLatin1String(language)));
    }
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(TextImportTest, ReviewPictures) {
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QLatin1String(language));
        // The headings of the file are the field names of the planner's language.
        const QStringList lines{DataTextOf(QStringLiteral("FIRSTNAME")) + u',' + DataTextOf(QStringLiteral("SURNAME")) +
                                    u',' + DataTextOf(QStringLiteral("EMAIL")) + QStringLiteral(",Notes,Escorts"),
                                QStringLiteral("Anna,Berg,anna@example.org,\"Vegetarian, no nuts\",1"),
                                QString::fromUtf8("Ben,Krüger,ben@example.org,,0"),
                                QString::fromUtf8("Clara,Öztürk,clara@example.org,Wheelchair,2")};
        TGenericDataSet data;
        data.SetField(QStringLiteral("IMP_FIELDSEP"), QStringLiteral(","));
        data.SetField(QStringLiteral("IMP_IGNOREFIRST"), QStringLiteral("1"));
        data.SetField(QStringLiteral("IMP_MATCHCOLUMNS"), QStringLiteral("SURNAME,FIRSTNAME"));
        // The planner counted the escorts of this list the last time.
        data.SetField(QStringLiteral("IMP_COLMAPPING"), QStringLiteral("FIRSTNAME,SURNAME,EMAIL,,NUM_OF_AUTOESCORTS"));
        data.SetField(QStringLiteral("IMP_COLHEADINGS"), ListToCommaText(lines.constFirst().split(u',')));
        RunImportDialog(lines, data, [language](TFormDataImport& d) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            TImportGrid1* grid = d.GuestGrid()->Grid();
            EXPECT_EQ(grid->Cell(0, 0), QStringLiteral("FIRSTNAME"));
            EXPECT_EQ(grid->Cell(4, 0), QStringLiteral("NUM_OF_AUTOESCORTS"));
            // The pages fit the dialog: nothing needs a scroll bar.
            for (auto* area : d.findChildren<QScrollArea*>())
                if (area->widget() != nullptr && area->isVisible()) {
                    EXPECT_FALSE(area->horizontalScrollBar()->isVisible()) << language;
                    EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << language;
                }
            const QString dir = ArtifactDir();
            QDir().mkpath(dir);
            d.grab().save(dir + QStringLiteral("/text_import_dialog_%1.png").arg(QLatin1String(language)));
            grid->PopupColumnMenu(3);
            QImage menu = grid->PopupMenu1->grab().toImage();
            EXPECT_FALSE(menu.isNull());
            menu.save(dir + QStringLiteral("/text_import_column_menu_%1.png").arg(QLatin1String(language)));
            grid->PopupMenu1->hide();
            Click(d, "CLOSE_CANCEL");
        });
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace

namespace {

// What the planner reads when an .xls workbook stops its reader.
TEST_F(TextImportTest, ReviewPictureOfAWorkbookThatStopsItsReader) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Gäste 2024.xls"));
    WriteFile(file, "not read");
    const QString reader = dir.filePath(QStringLiteral("reader"));
    WriteFile(reader, "#!/bin/sh\nkill -SEGV $$\n");
    QFile::setPermissions(reader, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
    QDir().mkpath(ArtifactDir());
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QLatin1String(language));
        QString error;
        ASSERT_EQ(OpenXlsWorkbook(file, reader, 30, error), nullptr);
        EXPECT_TRUE(error.contains(QStringLiteral(".xlsx"))) << error.toStdString();
        std::unique_ptr<TMessageForm> form(CreateMessageDialog(
            PromptText(QStringLiteral("IMPORT_FILE_FAILED"), {QFileInfo(file).fileName(), error}), mtError,
            MsgBtn(mbOK), mbOK));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->grab().save(ArtifactDir() + QStringLiteral("/import_xls_reader_stopped_%1.png").arg(QLatin1String(language)));
    }
    SetLanguage(QStringLiteral("EN"));
}

TEST_F(TextImportTest, ReviewPicturesOfTheFieldFrames) {
    const QString dir = ArtifactDir();
    QDir().mkpath(dir);
    for (const char* language : {"EN", "DE"}) {
        SetLanguage(QLatin1String(language));
        TFrameFieldMap map;
        map.resize(460, 220);
        map.SetQVFieldNames(QStringLiteral("FIRSTNAME,SURNAME,EMAIL,CITY,PHONE"));
        map.SetDBFields({QStringLiteral("Vorname"), QStringLiteral("Nachname"), QStringLiteral("Mail"),
                         QStringLiteral("Ort"), QStringLiteral("Foto")});
        map.SetFieldMapping(QStringLiteral("FIRSTNAME=Vorname,SURNAME=Nachname,EMAIL=Mail"));
        map.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
        EXPECT_EQ(map.MapTree->headerItem()->text(0),
                  QLatin1String(language) == QLatin1String("EN") ? QStringLiteral("Quorvel Fields")
                                                                   : QStringLiteral("Quorvel-Felder"));
        map.grab().save(dir + QStringLiteral("/field_map_frame_%1.png").arg(QLatin1String(language)));
    }
    SetLanguage(QStringLiteral("EN"));
}

} // namespace
