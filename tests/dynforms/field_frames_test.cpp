// The field selection box (FIELDSEL) and the transfer buttons (TRANSFER) in a form of their own.

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field_import.h"
#include "dynforms/form_field_lists.h"
#include "dynforms/form_fixture.h"
#include "exchange/data_sources.h"
#include "exchange/ui/field_map_frame.h"
#include "exchange/ui/field_sel_list_box.h"
#include "exchange/ui/transfer_buttons.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QMimeData>
#include <QToolButton>
#include <QTreeWidget>

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Builds one form holding a selection box, a list pair with transfer buttons and a mapping frame,
// and shows it in a real window, because the tests click at positions on the screen. Each test
// fills FData first and then binds it, since SetUp leaves the frame without data.
class FieldFramesTest : public test::FormFolderTest {
protected:
    void SetUp() override {
        FormFolderTest::SetUp();
        // EMAIL has no text here on purpose of the first test: a field without a text is shown by
        // its id.
        test::WriteFile(Config(QStringLiteral("qvlang_EN.ini")),
                  "[DATA_TEXT]\nNAME=Name\nFIRSTNAME=First name\nCITY=City\nSURNAME=Surname\n");
        WriteForm(QStringLiteral("FRAMES_EN.xml"),
                  R"(<form caption="Frames"><PAGE id="P">)"
                  R"(<field id="COLUMNS" type="FIELDSEL" width="300" height="200" fieldmap="COLMAP"/><br/>)"
                  R"(<field id="SOURCE" type="LISTBOX" choice-set="FIELDS" multiselect="true" width="120" height="100"/>)"
                  R"(<field id="MOVE" type="TRANSFER" left-field="SOURCE" right-field="CHOSEN" width="40"/>)"
                  R"(<field id="CHOSEN" type="LISTVIEW" operations="remove" multiselect="true" width="160" height="100"/><br/>)"
                  R"(<field id="DB_DATASET_FIELDMAP" type="FIELDMAP" database="DB_CONFIGDB" dataset="DB_DATASET_NAME" )"
                  R"(targets="QVFIELDNAMES" width="400" height="150"/><br/>)"
                  R"(</PAGE></form>)");
        SetLanguage(QStringLiteral("EN"));
        // The value set feeds the SOURCE list through its choice-set, so it is registered before
        // the form is loaded and built.
        FServices.ValueSets.insert(QStringLiteral("Value Sets/FIELDS"), QStringLiteral("NAME,CITY,FIRSTNAME"));
        FWindow = std::make_unique<QWidget>();
        // The window is the frame's parent and deletes it, so FFrame is a plain pointer that must
        // not be deleted or used after the window is gone.
        FFrame = new TdynamicFrame(FWindow.get());
        FFrame->LoadForm2(QStringLiteral("FRAMES"));
        FFrame->BuildForm();
        FFrame->FitSize();
        FWindow->resize(FFrame->size());
        // Mouse clicks need laid-out rows, so the window takes the fitted size, is shown and is
        // waited for.
        FWindow->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(FWindow.get()));
    }
    void TearDown() override {
        FWindow.reset();
        FormFolderTest::TearDown();
    }
    // Gives null when the field is missing or of another type, so a test can stop with a clear
    // failure.
    TFieldSelListBox* Box() const {
        auto* field = dynamic_cast<TFormField_FieldSel*>(FFrame->GetField(QStringLiteral("COLUMNS")));
        return field ? field->Box() : nullptr;
    }
    // visualRect is in viewport coordinates, so the click goes to the viewport and not to the
    // view. The index has no parent, which means top-level rows in a tree.
    static void ClickRow(QAbstractItemView* view, int row, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, mods,
                          view->visualRect(view->model()->index(row, 0)).center());
    }
    // Finds the tool button by its object name, which equals the name of its action, and clicks it
    // as a user would.
    static void Press(TFieldSelListBox* box, const char* action) {
        auto* button = box->findChild<QToolButton*>(QLatin1String(action));
        ASSERT_NE(button, nullptr) << action;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QStringList Rows(QListWidget* list) {
        QStringList rows;
        for (int i = 0; i < list->count(); ++i) rows.append(list->item(i)->text());
        return rows;
    }

    std::unique_ptr<QWidget> FWindow;
    // Owned by FWindow, as its child.
    TdynamicFrame* FFrame = nullptr;
    TGenericDataSet FData;
};

// An entry reads id:shown:width, with an optional fourth part where 0 disables the line.
// CITY:0:80:0 is thus hidden, 80 wide and disabled. The test follows one field through moving,
// hiding and resizing and compares the resulting text.
TEST_F(FieldFramesTest, TheSelectionBoxOrdersShowsHidesAndSizesFieldsForItsForm) {
    FData.SetField(QStringLiteral("COLUMNS"), QStringLiteral("NAME:1:120,FIRSTNAME:1:100,CITY:0:80:0,EMAIL:1:90"));
    FFrame->SetDataSet(&FData);
    TFieldSelListBox* box = Box();
    ASSERT_NE(box, nullptr);
    QListWidget* list = box->CheckListBox1;
    EXPECT_EQ(Rows(list), (QStringList{"Name", "First name", "City", "EMAIL"}));
    EXPECT_FALSE(list->item(2)->flags() & Qt::ItemIsEnabled);

    // An enabled line moves down past the disabled one; moving up needs both lines enabled.
    ClickRow(list, 1);
    // Selecting a row loads its width, 100 for FIRSTNAME. The field is already shown, so there is
    // nothing for the show action to do.
    EXPECT_EQ(box->WidthEdit->value(), 100);
    EXPECT_FALSE(box->ShowFieldAction->isEnabled());
    Press(box, "FIELDSEL_MOVEDOWN");
    EXPECT_EQ(Rows(list), (QStringList{"Name", "City", "First name", "EMAIL"}));
    // The selection travels with the moved line. City, now above it, is disabled, so the way back
    // up is closed.
    EXPECT_EQ(list->currentRow(), 2);
    EXPECT_FALSE(box->MoveUpAction->isEnabled());
    Press(box, "FIELDSEL_HIDEFIELD");
    EXPECT_EQ(list->item(2)->checkState(), Qt::Unchecked);
    box->WidthEdit->setFocus();
    // With the old 100 selected, the typed 150 replaces it instead of being added to it.
    box->WidthEdit->selectAll();
    QTest::keyClicks(box->WidthEdit, QStringLiteral("150"));
    // The form's record has the box's list after every change.
    const QString expected = QStringLiteral("NAME:1:120,CITY:0:80:0,FIRSTNAME:0:150,EMAIL:1:90");
    // FIRSTNAME:1:100 has become FIRSTNAME:0:150 and stands behind CITY, whose disabled mark is
    // kept.
    EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("COLUMNS")), expected);

    // Its own value handed back (in other letter case) leaves the selection alone; a new one
    // rebuilds the list.
    box->SetFields(expected.toLower());
    EXPECT_EQ(list->currentRow(), 2);
    // A different list rebuilds the rows, and the selection is lost with the old ones.
    box->SetFields(QStringLiteral("CITY:1:80"));
    EXPECT_EQ(Rows(list), QStringList{"City"});
    EXPECT_EQ(list->currentRow(), -1);

    // With a mapping, mapped fields show the program field they fill; the others their id.
    FData.SetField(QStringLiteral("COLUMNS"), QStringLiteral("Nachname:1:100,Ort:1:100"));
    // The program field stands left of the equals sign and the column right of it, so Nachname is
    // shown as Surname, in blue. Ort has no pair and no text and keeps its id.
    FData.SetField(QStringLiteral("COLMAP"), QStringLiteral("SURNAME=Nachname"));
    FFrame->SetDataSet(&FData);
    EXPECT_EQ(Rows(list), (QStringList{"Surname", "Ort"}));
    EXPECT_EQ(list->item(0)->foreground().color(), QColor(Qt::blue));
}

// Both transfer buttons follow the selection of the list they take from: off with nothing
// selected, on once a row is chosen.
TEST_F(FieldFramesTest, TransferButtonsMoveSelectedEntriesIntoTheListViewAndBack) {
    FFrame->SetDataSet(&FData);
    auto* field = dynamic_cast<TFormField_TransferButtons*>(FFrame->GetField(QStringLiteral("MOVE")));
    ASSERT_NE(field, nullptr);
    TTransferButtonFrame* buttons = field->Buttons();
    auto* source = dynamic_cast<TFormField_ListBox*>(FFrame->GetField(QStringLiteral("SOURCE")));
    auto* chosen = dynamic_cast<TFormField_ListView*>(FFrame->GetField(QStringLiteral("CHOSEN")));
    ASSERT_TRUE(buttons && source && chosen);
    EXPECT_FALSE(buttons->RightButton->isEnabled());
    EXPECT_FALSE(buttons->LeftButton->isEnabled());

    // The rows follow the value set NAME, CITY, FIRSTNAME, so rows 0 and 2 are NAME and FIRSTNAME.
    // The control key adds the second to the selection instead of replacing the first.
    ClickRow(source->ListBox(), 0);
    ClickRow(source->ListBox(), 2, Qt::ControlModifier);
    ASSERT_TRUE(buttons->RightButton->isEnabled());
    QTest::mouseClick(buttons->RightButton, Qt::LeftButton);
    EXPECT_EQ(chosen->RowCount(), 2);

    // Sending back one of the two entries leaves one. No row is selected after that, so the button
    // goes off again.
    ClickRow(chosen->ListView(), 0);
    ASSERT_TRUE(buttons->LeftButton->isEnabled());
    QTest::mouseClick(buttons->LeftButton, Qt::LeftButton);
    EXPECT_EQ(chosen->RowCount(), 1);
    EXPECT_FALSE(buttons->LeftButton->isEnabled());
}

// Maps columns of a real SQLite table to program fields, once by drag and drop and once by the
// actions, and reads the mapping back from the form's data.
TEST_F(FieldFramesTest, TheMappingFrameTakesColumnsOfATableByDragAndByItsActions) {
    const QString file = FProgram.path() + QStringLiteral("/people.sqlite");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    // The column names contain blanks, so the mapping text has to put quotes around their pairs.
    ASSERT_EQ(sqlite3_exec(db, "create table People (\"First name\" text, \"Last name\" text, \"Home town\" text)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // Declared before the database object, which is given its address, and so destroyed after it.
    // It is made the current manager before the form is bound to a record that names the database
    // by its handle.
    TDBManager manager(FProgram.path() + QStringLiteral("/dbconfig.ini"), nullptr);
    SetDataSourceManager(&manager);
    std::unique_ptr<TQVDatabase> club(
        new TQVDatabase(&manager, QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(file), QStringLiteral("Club")));

    FData.SetField(QStringLiteral("DB_CONFIGDB"), club->Handle());
    FData.SetField(QStringLiteral("DB_DATASET_NAME"), QStringLiteral("People"));
    // These are the fields on offer, in the order of the mapping rows: 0 is FIRSTNAME, 1 SURNAME,
    // 2 CITY.
    FData.SetField(QStringLiteral("QVFIELDNAMES"), QStringLiteral("FIRSTNAME,SURNAME,CITY"));
    // A program field that is not offered gets no item.
    FData.SetField(QStringLiteral("DB_DATASET_FIELDMAP"), QStringLiteral("\"SURNAME=Last name\",EMAIL=Mail"));
    FFrame->SetDataSet(&FData);
    auto* field = dynamic_cast<TFormField_FieldMap*>(FFrame->GetField(QStringLiteral("DB_DATASET_FIELDMAP")));
    ASSERT_NE(field, nullptr);
    TFrameFieldMap* map = field->MapFrame();
    EXPECT_EQ(map->DatabaseName(), QStringLiteral("Club"));
    EXPECT_EQ(map->TableName(), QStringLiteral("People"));
    EXPECT_EQ(map->DBFieldNames(), QStringLiteral("First name,Last name,Home town"));
    // EMAIL=Mail from the record is gone, as EMAIL is not on offer; the pair with a blank in it
    // keeps its quotes.
    EXPECT_EQ(map->FieldMapping(), QStringLiteral("\"SURNAME=Last name\""));
    // Row 1 of the source is Last name, the column SURNAME already uses, and a used column is
    // blue.
    EXPECT_EQ(map->SourceTree->topLevelItem(1)->foreground(0).color(), QColor(Qt::blue));

    // Dragging a column onto a program field's row.
    const QModelIndex firstName = map->SourceTree->model()->index(0, 0);
    // The source tree's own model makes the drag data, so the drop receives the format a real drag
    // would carry.
    std::unique_ptr<QMimeData> drag(map->SourceTree->model()->mimeData({firstName}));
    ASSERT_NE(drag, nullptr);
    const QPoint row0 = map->MapTree->visualItemRect(map->MapTree->topLevelItem(0)).center();
    // Enter, move and drop are sent in the order Qt delivers them. The move decides whether the
    // row under the pointer accepts the data, so it is checked before the drop is sent.
    QDragEnterEvent enter(row0, Qt::CopyAction, drag.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(map->MapTree->viewport(), &enter);
    QDragMoveEvent move(row0, Qt::CopyAction, drag.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(map->MapTree->viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(QPointF(row0), Qt::CopyAction, drag.get(), Qt::LeftButton, {});
    QCoreApplication::sendEvent(map->MapTree->viewport(), &drop);

    // Releasing the surname and assigning the town with the mouse and the actions.
    ClickRow(map->MapTree, 1);
    // SURNAME has a column, so it can be released. CITY, chosen next, has none, so the release
    // action goes off.
    ASSERT_TRUE(map->ReleaseAction->isEnabled());
    map->ReleaseAction->trigger();
    ClickRow(map->MapTree, 2);
    EXPECT_FALSE(map->ReleaseAction->isEnabled());
    ClickRow(map->SourceTree, 2);
    // Assigning joins the chosen rows of the two trees, here CITY with Home town, which is row 2
    // in both.
    ASSERT_TRUE(map->AssignAction->isEnabled());
    map->AssignAction->trigger();
    // Three steps give two pairs: the drop added FIRSTNAME, the release removed SURNAME, the
    // assignment added CITY. The freed column Last name turns black again.
    EXPECT_EQ(FFrame->LocalFormData()->GetField(QStringLiteral("DB_DATASET_FIELDMAP")),
              QStringLiteral("\"FIRSTNAME=First name\",\"CITY=Home town\""));
    EXPECT_EQ(map->SourceTree->topLevelItem(1)->foreground(0).color(), QColor(Qt::black));
    // The manager is a local object, so the shared pointer to it is cleared before it goes out of
    // scope.
    SetDataSourceManager(nullptr);
}

} // namespace
} // namespace qv
