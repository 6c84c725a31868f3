// The quick entry: its column template, the new-guest row, edits written into the guests,
// completion, sorting, the group column's "new group" entry, and its review pictures.

#include "guestviews_fixture.h"

#include "common/recording_log_sink.h"
#include "controls/action_command.h"
#include "controls/string_grid.h"
#include "eventdata/field_items.h"
#include "eventdata/role.h"
#include "foundation/ini_file.h"
#include "foundation/localization.h"
#include "foundation/logger.h"
#include "guestviews/grid_columns.h"
#include "guestviews/quick_entry.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

// Reads column templates from text and checks how loosely written input is taken. One object is
// reused for all the loads, so every later step also shows that a new load leaves nothing of the
// one before.
TEST(GridColumns, TemplateParsingAndDefaults) {
    TQVGridColumns columns;
    // The text mixes the capitals of elements and attributes, gives a width that is no number,
    // names an unknown type, repeats a field and ends with an option outside any column. None of
    // this makes the load fail.
    ASSERT_TRUE(columns.LoadFromText(QStringLiteral(
        "<gridcolumns><Column ID='AGE' TYPE='numeric' width='55' min-value='1' max-value='99' max-digits='2' spin-edit='true'/>"
        "<COLUMN id='GENDER' type='COMBO' width='x'><option choice='MALE' display='male'/><option choice='OTHER'/></COLUMN>"
        "<COLUMN id='CITY' type='NOSUCHTYPE' min-value='5'/><COLUMN id='city' width='77' event='DEFAULTING'/>"
        "<option choice='stray'/></gridcolumns>")));
    // Columns are found without regard to capitals: AGE is found as age, and below CITY finds the
    // column written as city.
    TQVGridColumn* age = columns.FindColumnByName(QStringLiteral("age"));
    EXPECT_EQ(age->ftype, fftNumeric);
    EXPECT_EQ(std::tuple(age->fwidth, age->fMinValue, age->fMaxValue, age->fMaxDigits, age->fSpinEdit),
              std::tuple(55, 1, 99, 2, true));
    TQVGridColumn* gender = columns.FindColumnByName(QStringLiteral("GENDER"));
    // The width "x" is not a number and reads as 0.
    EXPECT_EQ(gender->fwidth, 0);
    // Each option is kept as key, bar and display text. Where the display text is left out, the
    // key is shown in its place.
    EXPECT_EQ(gender->fOptions, QStringList({"MALE|male", "OTHER|OTHER"}));
    EXPECT_EQ(gender->DisplayOfKey(QStringLiteral("MALE")), QStringLiteral("male"));
    // A stored value in other capitals is the same choice, as in the form's lists.
    EXPECT_EQ(gender->DisplayOfKey(QStringLiteral("male")), QStringLiteral("male"));
    QString key;
    EXPECT_FALSE(gender->KeyOfDisplay(QStringLiteral("Male"), key)); // exact text only
    // The later of two columns of one field wins; an unknown type is text.
    TQVGridColumn* city = columns.FindColumnByName(QStringLiteral("CITY"));
    EXPECT_EQ(city->fwidth, 77);
    EXPECT_EQ(city->fEvent, QStringLiteral("DEFAULTING"));
    // Both CITY columns are kept, which with AGE and GENDER makes four. FindColumnByName gives the
    // later one, and the stray option adds no column.
    EXPECT_EQ(columns.Count(), 4);

    // Not well-formed: nothing is kept.
    QString error;
    // The four columns from the load above must go as well, not just those of the broken text.
    EXPECT_FALSE(columns.LoadFromText(QStringLiteral("<GRIDCOLUMNS><COLUMN id='A'>"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(columns.Count(), 0);

    // The shipped templates read and use every kind of column.
    for (const char* lang : {"EN", "DE"}) {
        const QByteArray text = test::ReadAll(test::SourceDir() + QStringLiteral("/config/forms/GUESTGRID_%1.xml").arg(QLatin1String(lang)));
        ASSERT_TRUE(columns.LoadFromText(QString::fromUtf8(text), &error)) << lang << " " << error.toStdString();
        QSet<int> kinds;
        // The types are gathered in a set, so the comparison fails both when a kind is missing
        // from a template and when there is one that the test does not know.
        for (int i = 0; i < columns.Count(); ++i) kinds.insert(columns.Column(i)->ftype);
        EXPECT_EQ(kinds, QSet<int>({fftText, fftNumeric, fftCombo, fftCheck, fftGroupCombo, fftRoleCombo, fftDate})) << lang;
    }
}

// Fixture for the quick entry in a shown main window. Open brings up the form through its menu
// command, ColumnOf finds a field's grid column, and Type and Enter fill a cell as a user would.
// Type leaves the edit open; the value is written only when Enter ends it.
class QuickEntry : public GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        Form->resize(1200, 700);
        Form->show();
        // Focus and mouse events need a window that is really on the screen, so nothing goes on
        // before it is exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    }
    TQuickEntryForm* Open() {
        QAction* view = Form->WindowServices()->FindAction(QStringLiteral("GUEST_QUICKENTRY"));
        // The view command must be enabled before it is triggered, as a disabled action ignores
        // the call.
        Form->WindowServices()->UpdateActions();
        EXPECT_TRUE(view->isEnabled());
        view->trigger();
        QApplication::processEvents();
        TQuickEntryForm* form = Form->GuestWindows()->QuickEntryForm();
        EXPECT_NE(form, nullptr);
        // The grid gets the focus because Type sends its keys to whichever widget has it. If no
        // form came up, the caller gets null and has to check for it.
        if (form) form->Grid()->setFocus();
        return form;
    }
    // Row 0 holds the field ids and column 0 is the key column, so the search starts at 1. A field
    // that is not shown gives -1.
    static int ColumnOf(TQuickEntryForm* form, const QString& fid) {
        for (int c = 1; c < form->Grid()->ColCount(); ++c)
            if (form->Grid()->Cells(c, 0) == fid) return c;
        return -1;
    }
    // Makes (fid, row) current and types the keys into the grid and then its editor.
    static void Type(TQuickEntryForm* form, const QString& fid, int row, const QString& keys) {
        TQVStringGrid* grid = form->Grid();
        grid->SetCurrentCell(ColumnOf(form, fid), row);
        for (const QChar ch : keys) {
            // The first key opens the cell's editor, which then takes the focus. The target is
            // therefore looked up for every character: with "Evi", the E goes to the grid and the
            // rest to the editor.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : grid;
            QTest::keyClicks(target, QString(ch));
        }
    }
    // Return goes to the focused widget, normally the open editor, and ends the edit.
    static void Enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }
};

TEST_F(QuickEntry, ColumnsComeFromTheTemplateAndTheUsersList) {
    TQuickEntryForm* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(Form->WindowServices()->IsDockedAsPage(form));
    TQVStringGrid* grid = form->Grid();
    QStringList headers;
    for (int c = 1; c < grid->ColCount(); ++c) headers.append(grid->Cells(c, 0));
    EXPECT_EQ(headers, QStringList({"TITLE", "FIRSTNAME", "SURNAME", "GENDER", "AGE", "CITY", "EMAIL", "GROUPID",
                                    "EVENTROLE", "INVITED"}));
    const struct {
        const char* fid;
        int type;
    } kinds[] = {{"GENDER", fftCombo}, {"AGE", fftNumeric}, {"GROUPID", fftGroupCombo},
                 {"EVENTROLE", fftRoleCombo}, {"INVITED", fftCheck}, {"CITY", fftText}};
    for (const auto& k : kinds) {
        const int col = ColumnOf(form, QString::fromLatin1(k.fid));
        ASSERT_GT(col, 0) << k.fid;
        EXPECT_EQ(form->ColumnDef(col)->ftype, k.type) << k.fid;
        // The columns of one type share one editor, which the form hands out by type.
        EXPECT_EQ(grid->ColumnEditor(col), form->EditorOfType(k.type)) << k.fid;
    }
    // The column menu hides a field and keeps the choice; the field dialog is the main window's.
    QAction* age = form->FindGridAction(QStringLiteral("QE_COLUMN_AGE"));
    ASSERT_NE(age, nullptr);
    // The menu's signal is sent by hand, so its entries are brought up to date without opening the
    // menu.
    emit form->ColumnMenu()->aboutToShow();
    EXPECT_TRUE(age->isChecked());
    EXPECT_TRUE(form->FindGridAction(QStringLiteral("SELECTCOLUMNS"))->isEnabled());
    // The entry is a toggle: it was checked above, so triggering it hides the column.
    age->trigger();
    EXPECT_EQ(ColumnOf(form, QStringLiteral("AGE")), -1);
    // The user's list keeps an entry for the hidden field instead of dropping it.
    EXPECT_TRUE(Form->Hub()->UserIni()->ReadString(QStringLiteral("GuestGrid Config"), QStringLiteral("ColumnFields"), QString())
                    .contains(QStringLiteral("AGE:0:60")));
    // No shown field: still the key column and one empty column.
    for (int i = 0; i < form->ColumnFields()->Count(); ++i)
        form->SetColumnVisible(form->ColumnFields()->GetField(i)->FieldID(), false);
    form->CreateColumns();
    // One key column and one empty column remain, and two rows: the header and the new-guest row.
    EXPECT_EQ(grid->ColCount(), 2);
    EXPECT_EQ(grid->RowCount(), 2);
}

TEST_F(QuickEntry, AMissingOrMalformedTemplateGivesDefaultColumns) {
    test::TRecordingSink log;
    // The sink is a local of this test, so it has to be taken out again before the test ends, or
    // the logger would be left with a dangling pointer.
    TQVLogger::SetLogSink(&log);
    // The empty content stands for a missing file, because no file is written for it. The other
    // text breaks off in the middle of an element.
    for (const QByteArray& content : {QByteArray(), QByteArray("<GRIDCOLUMNS><COLUMN id=\"AGE\"")}) {
        // A program folder of its own, with no template or a broken one.
        QTemporaryDir program;
        UseProgramDirWithMenus(program, {});
        if (!content.isEmpty()) test::WriteFile(program.filePath(QStringLiteral("config/forms/GUESTGRID_EN.xml")), content);
        // The form loads its template while it is constructed, so the program folder matters only
        // up to here.
        TQuickEntryForm form;
        // The folder is set back before the checks, because a failing ASSERT leaves the test at
        // once and would pass the temporary folder on to later tests.
        qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
        // The key column has no definition, hence one fewer than the grid's columns.
        EXPECT_EQ(form.GridColumns()->Count(), form.Grid()->ColCount() - 1);
        // Every shown field has a column made from its data type.
        const int age = ColumnOf(&form, QStringLiteral("AGE"));
        ASSERT_GT(age, 0);
        EXPECT_EQ(form.ColumnDef(age)->ftype, fftNumeric);
        EXPECT_EQ(form.ColumnDef(ColumnOf(&form, QStringLiteral("INVITED")))->ftype, fftCheck);
        // GENDER is a choice column in the shipped template. Its choices come from there, so
        // without the template it is plain text.
        EXPECT_EQ(form.ColumnDef(ColumnOf(&form, QStringLiteral("GENDER")))->ftype, fftText);
    }
    TQVLogger::SetLogSink(nullptr);
    // Each of the two cases must log the file's name in one line, so a missing template is
    // reported as well as a broken one.
    EXPECT_EQ(log.Lines.filter(QStringLiteral("GUESTGRID_EN.xml")).size(), 2) << log.Lines.join(u'\n').toStdString();
}

TEST_F(QuickEntry, TheNewGuestRowMakesExactlyOneDefaultedGuest) {
    TQuickEntryForm* form = Open();
    ASSERT_NE(form, nullptr);
    TQVStringGrid* grid = form->Grid();
    // With no guests there are only the header and the new-guest row.
    ASSERT_EQ(grid->RowCount(), 2);
    // The flag is cleared so that the later check shows that the new guest set it.
    Event()->SetModified(false);
    // Clearing a cell of the new-guest row makes nothing.
    Type(form, QStringLiteral("SURNAME"), 1, QStringLiteral("x"));
    // The typed x is deleted again, so Enter ends an edit whose text is empty.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
    Enter();
    EXPECT_EQ(Event()->GuestList()->Count(), 0);
    // The gender list opens on "m"; Enter makes one guest with the defaulted salutation.
    Type(form, QStringLiteral("GENDER"), 1, QStringLiteral("m"));
    Enter();
    ASSERT_EQ(Event()->GuestList()->Count(), 1);
    TQV_Guest* guest = Event()->GuestList()->GetGuest(0);
    // The letter picks "male" in the list, but the guest stores its key, MALE.
    EXPECT_EQ(guest->GetEDataset()->GetField(QStringLiteral("GENDER")), QStringLiteral("MALE"));
    EXPECT_EQ(grid->Cells(ColumnOf(form, QStringLiteral("GENDER")), 1), QStringLiteral("MALE"));
    EXPECT_EQ(grid->Cells(ColumnOf(form, QStringLiteral("TITLE")), 1), QStringLiteral("Mr"));
    // The key column's object is the guest of the row, which is how a row is tied to its guest.
    EXPECT_EQ(grid->Objects(0, 1), guest);
    // Row 1 has become the new guest's row, and a fresh entry row has been added below it as row
    // 2.
    EXPECT_EQ(grid->RowCount(), 3);
    // The new entry row must start empty and not carry over the value just entered.
    EXPECT_EQ(grid->Cells(ColumnOf(form, QStringLiteral("GENDER")), 2), QString());
    EXPECT_TRUE(Event()->IsModified());
    // Several characters in one edit still make one guest.
    Type(form, QStringLiteral("SURNAME"), 2, QStringLiteral("Berg"));
    Enter();
    ASSERT_EQ(Event()->GuestList()->Count(), 2);
    EXPECT_EQ(Event()->GuestList()->GetGuest(1)->GetEDataset()->GetField(QStringLiteral("SURNAME")), QStringLiteral("Berg"));
    // Enter moves on to the next entry row. With the header in row 0 and the two guests in rows 1
    // and 2, that is row 3.
    EXPECT_EQ(grid->Row(), 3);
}

TEST_F(QuickEntry, EditsStoreKeysAndRawValues) {
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"));
    // The gender is set before the form is opened, so the grid finds it when it fills its rows.
    eva->GetEDataset()->SetField(QStringLiteral("GENDER"), QStringLiteral("FEMALE"));
    TQuickEntryForm* form = Open();
    ASSERT_NE(form, nullptr);
    TQVStringGrid* grid = form->Grid();
    const int first = ColumnOf(form, QStringLiteral("FIRSTNAME"));
    ASSERT_EQ(grid->Cells(first, 1), QStringLiteral("Eva"));
    // Its own value again: the event stays unmodified.
    Event()->SetModified(false);
    grid->SetCurrentCell(first, 1);
    // F2 opens the editor with the cell's present text, so Enter writes back the same value.
    QTest::keyClick(grid, Qt::Key_F2);
    Enter();
    EXPECT_FALSE(Event()->IsModified());
    Type(form, QStringLiteral("FIRSTNAME"), 1, QStringLiteral("Evi"));
    Enter();
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("FIRSTNAME")), QStringLiteral("Evi"));
    EXPECT_TRUE(Event()->IsModified());

    // A choice column shows the display text and stores the key; a text that is no choice is
    // refused and the value stays.
    const int gender = ColumnOf(form, QStringLiteral("GENDER"));
    grid->SetCurrentCell(gender, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    // The editor shows the display text, while the cell and the record hold FEMALE.
    EXPECT_EQ(combo->currentText(), QStringLiteral("female"));
    QTest::keyClick(combo, Qt::Key_Escape);
    // Writing through the model goes past the combo, which would not offer this text. The model
    // counts neither the header row nor the key column, so grid row 1 is model row 0 and the
    // column is one lower.
    grid->GridModel()->setData(grid->GridModel()->index(0, gender - 1), QStringLiteral("Frau"), Qt::EditRole);
    EXPECT_EQ(grid->Cells(gender, 1), QStringLiteral("FEMALE"));
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("GENDER")), QStringLiteral("FEMALE"));
    // The column's event (the defaulting rules) runs and the row shows what it changed.
    Type(form, QStringLiteral("GENDER"), 1, QStringLiteral("m"));
    Enter();
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("GENDER")), QStringLiteral("MALE"));
    EXPECT_EQ(grid->Cells(ColumnOf(form, QStringLiteral("TITLE")), 1), QStringLiteral("Mr"));

    // A check column stores "1" or nothing.
    const int invited = ColumnOf(form, QStringLiteral("INVITED"));
    const QString before = grid->Cells(invited, 1);
    grid->scrollTo(grid->GridModel()->index(0, invited - 1)); // a click would scroll it first
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(invited, 1).center());
    const QString after = grid->Cells(invited, 1);
    // The records keep "0" for a flag that is off: that is no tick.
    auto ticked = [](const QString& text) { return !text.trimmed().isEmpty() && text.trimmed() != QStringLiteral("0"); };
    // The tick is compared and not the text: the cell may hold "0" or nothing before the click,
    // and both mean off.
    EXPECT_NE(ticked(before), ticked(after));
    EXPECT_TRUE(after == QStringLiteral("1") || after.isEmpty()) << after.toStdString();
    // The record must agree with the cell on whether the flag is on.
    EXPECT_EQ(eva->GetEDataset()->GetField(QStringLiteral("INVITED")) == QStringLiteral("1"), after == QStringLiteral("1"));

    // The role column stores the role id; a refresh writes the id again, not the role's name.
    const int rolecol = ColumnOf(form, QStringLiteral("EVENTROLE"));
    grid->SetCurrentCell(rolecol, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(combo, nullptr);
    ASSERT_GT(combo->count(), 1);
    // The guest has no role yet, so nothing is selected although the list has entries.
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->setCurrentIndex(1);
    // Each entry carries its role as a pointer. It is read before Enter ends the edit and the
    // combo is done with.
    auto* role = static_cast<TQV_Role*>(combo->itemData(1).value<void*>());
    Enter();
    EXPECT_EQ(grid->Cells(rolecol, 1), QString::number(role->RoleId()));
    EXPECT_EQ(eva->ERole(), role->RoleId());
    // The city is written straight into the record, past the grid. UpdateQuickEntryGuest then has
    // to bring the whole row up to date, including the role column.
    eva->GetEDataset()->SetField(QStringLiteral("CITY"), QStringLiteral("Graz"));
    EXPECT_TRUE(Form->GuestWindows()->UpdateQuickEntryGuest(eva));
    EXPECT_EQ(grid->Cells(ColumnOf(form, QStringLiteral("CITY")), 1), QStringLiteral("Graz"));
    EXPECT_EQ(grid->Cells(rolecol, 1), QString::number(role->RoleId()));
}

TEST_F(QuickEntry, CompletionAndNumberSorting) {
    // One age is empty and one occurs twice, so the sorting below also shows where blanks and ties
    // go.
    const struct {
        const char* surname;
        const char* age;
    } people[] = {{"Berg", "30"}, {"Bauer", ""}, {"Schmidt", "5"}, {"Novak", "30"}};
    for (const auto& p : people)
        AddGuest(QStringLiteral("X"), QString::fromLatin1(p.surname))->GetEDataset()->SetField(QStringLiteral("AGE"), QString::fromLatin1(p.age));
    TQuickEntryForm* form = Open();
    ASSERT_NE(form, nullptr);
    TQVStringGrid* grid = form->Grid();
    const int surname = ColumnOf(form, QStringLiteral("SURNAME"));
    // A text is completed only if a single surname fits: "s" gives Schmidt and "ba" gives Bauer,
    // but "b" fits both Berg and Bauer. The typed capitals are kept and the added part is
    // selected, so the next key replaces it: "n" first becomes "novak", then the blank overwrites
    // "ovak" and leaves "n ", which fits no name.
    const struct {
        const char* typed;
        const char* text;
        const char* selected;
    } completions[] = {{"s", "schmidt", "chmidt"}, {"b", "b", ""}, {"ba", "bauer", "uer"}, {"n ", "n ", ""}};
    for (const auto& c : completions) {
        // Row 5 is the entry row, below the four guests.
        Type(form, QStringLiteral("SURNAME"), 5, QString::fromLatin1(c.typed));
        auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(edit, nullptr) << c.typed;
        EXPECT_EQ(edit->text(), QString::fromLatin1(c.text)) << c.typed;
        EXPECT_EQ(edit->selectedText(), QString::fromLatin1(c.selected)) << c.typed;
        // Escape drops the text, so none of the rounds makes a guest and row 5 stays the entry
        // row.
        QTest::keyClick(edit, Qt::Key_Escape);
    }
    EXPECT_EQ(Event()->GuestList()->Count(), 4);
    EXPECT_FALSE(form->Suggestions().isEmpty());

    // A number column sorts up, down, then back to list order; the entry row stays last.
    const int age = ColumnOf(form, QStringLiteral("AGE"));
    QHeaderView* header = grid->GridHeader();
    // Clicks the header of the AGE column and returns the surnames from top to bottom. The header
    // has no section for the key column, hence age - 1.
    auto click = [&] {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(age - 1) + 20, header->height() / 2));
        QStringList names;
        for (int r = 1; r < grid->RowCount(); ++r) names.append(grid->Cells(surname, r));
        return names;
    };
    // Ages are compared as numbers, so 5 comes before 30, which as text would be the other way
    // round. Berg and Novak are both 30 and keep their list order, and Bauer without an age
    // follows them.
    EXPECT_EQ(click(), QStringList({"Schmidt", "Berg", "Novak", "Bauer", ""}));
    // Downwards is the exact reverse of the guests' order, with Novak now before Berg and the
    // blank age first. The entry row does not take part.
    EXPECT_EQ(click(), QStringList({"Bauer", "Novak", "Berg", "Schmidt", ""}));
    EXPECT_EQ(click(), QStringList({"Berg", "Bauer", "Schmidt", "Novak", ""}));
}

TEST_F(QuickEntry, TheGroupColumnsNewGroupEntryRunsTheCommand) {
    TQV_GuestGroup* smith = AddGroup(QStringLiteral("Smith family"));
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"), smith);
    TQuickEntryForm* form = Open();
    ASSERT_NE(form, nullptr);
    TQVStringGrid* grid = form->Grid();
    const int group = ColumnOf(form, QStringLiteral("GROUPID"));
    ASSERT_GT(group, 0);
    EXPECT_EQ(grid->Cells(group, 1), smith->EGroupID());

    // The command as the shell has it, answering as the test says.
    QAction* add = Form->WindowServices()->FindAction(QStringLiteral("ADDGROUP"));
    ASSERT_NE(add, nullptr);
    QObject::disconnect(add, &QAction::triggered, nullptr, nullptr);
    bool makeGroup = false;
    int runs = 0;
    QObject::connect(add, &QAction::triggered, [&] {
        ++runs;
        if (makeGroup) AddGroup(QStringLiteral("New friends"));
    });
    // Opens the group editor on the guest's row, checks that it shows the expected group and that
    // its first entry is enabled just as the command is, and picks that entry if it can be picked.
    // It returns null when no editor has opened.
    auto pickFirst = [&](bool enabled, TQV_GuestGroup* shown) -> QComboBox* {
        // The command's state is set before the editor opens, so that the new list can take it
        // over.
        add->setEnabled(enabled);
        grid->SetCurrentCell(group, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        if (!combo) return nullptr;
        EXPECT_EQ(combo->currentText(), shown->GroupName());
        auto* model = qobject_cast<QStandardItemModel*>(combo->model());
        EXPECT_EQ(model->item(0)->isEnabled(), enabled);
        // Sends the signal that a user's choice of the first entry would send.
        if (enabled) emit combo->activated(0);
        return combo;
    };
    // Cancelled: the cell and the guest keep their group. The command runs once the edit has
    // ended.
    ASSERT_NE(pickFirst(true, smith), nullptr);
    // The command runs only after the edit has ended, not within the signal, so the test has to
    // wait for it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 1; }));
    EXPECT_EQ(grid->Cells(group, 1), smith->EGroupID());
    EXPECT_EQ(eva->Group(), smith);
    // The group it made is stored.
    makeGroup = true;
    // The editor must still show Smith, as the cancelled run left the guest's group alone.
    ASSERT_NE(pickFirst(true, smith), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return runs == 2; }));
    // The group just made is the last one in order.
    TQV_GuestGroup* made = Event()->GroupList()->GroupsInOrder().last();
    EXPECT_EQ(made->GroupName(), QStringLiteral("New friends"));
    EXPECT_EQ(eva->Group(), made);
    EXPECT_EQ(grid->Cells(group, 1), made->EGroupID());
    // Storing the new group must not leave the cell's editor open.
    EXPECT_FALSE(grid->EditorMode());
    // A disabled command is a disabled entry.
    QComboBox* combo = pickFirst(false, made);
    ASSERT_NE(combo, nullptr);
    // Nothing was picked this time, so the editor is still open and is closed without writing.
    QTest::keyClick(combo, Qt::Key_Escape);
    EXPECT_EQ(runs, 2);
}

TEST_F(QuickEntry, TheGridAndTheGuestListFollowEachOthersSelection) {
    TQV_GuestGroup* group = AddGroup(QStringLiteral("Berg"));
    TQV_Guest* eva = AddGuest(QStringLiteral("Eva"), QStringLiteral("Berg"), group);
    TQV_Guest* tom = AddGuest(QStringLiteral("Tom"), QStringLiteral("Berg"), group);
    TQuickEntryForm* form = Open();
    ASSERT_NE(form, nullptr);
    TQVStringGrid* grid = form->Grid();
    // The guest list is rebuilt and opened out so that both guests have rows there that can be
    // selected.
    Tree()->Rebuild();
    Tree()->Tree()->expandAll();
    QApplication::processEvents();
    const int surname = ColumnOf(form, QStringLiteral("SURNAME"));
    // Row 2 is Tom, the second guest added. Clicking his cell must select him, and nobody else, in
    // the guest list.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(surname, 2).center());
    EXPECT_EQ(Tree()->SelectedGuest(), tom);
    EXPECT_EQ(Tree()->GetSelCount(), 1);
    // Now the other way: choosing Eva in the guest list moves the grid to row 1, and the current
    // column stays as it was.
    Tree()->SelectGuest(eva, false, true);
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Col(), surname);
}

TEST_F(QuickEntry, ReviewPictures) {
    for (int g = 0; g < 5; ++g) {
        TQV_GuestGroup* group = AddGroup(QStringLiteral("Table guests %1").arg(g + 1));
        for (int i = 0; i < 10; ++i) {
            // The numbers run on through all groups: the fourth guest of the third group (g = 2, i
            // = 3) is Guest24 of Family C.
            TQV_Guest* guest = AddGuest(QStringLiteral("Guest%1").arg(g * 10 + i + 1), QStringLiteral("Family %1").arg(QChar(u'A' + g)), group);
            TGenericDataSet* data = guest->GetEDataset();
            data->SetField(QStringLiteral("GENDER"), i % 2 ? QStringLiteral("FEMALE") : QStringLiteral("MALE"));
            data->SetField(QStringLiteral("TITLE"), i % 2 ? QStringLiteral("Ms") : QStringLiteral("Mr"));
            // Spreads the ages between 20 and 69 without randomness, so the pictures come out
            // alike each time: i = 3 gives 41, and i = 8 gives 26, since 56 % 50 is 6.
            data->SetField(QStringLiteral("AGE"), QString::number(20 + (i * 7) % 50));
            data->SetField(QStringLiteral("CITY"), i % 3 ? QStringLiteral("Linz") : QStringLiteral("Bern"));
            data->SetField(QStringLiteral("EMAIL"), QStringLiteral("guest%1@example.org").arg(g * 10 + i + 1));
            // Guests 0, 4 and 8 of each group are left without the tick, so both states are in the
            // picture.
            data->SetField(QStringLiteral("INVITED"), i % 4 ? QStringLiteral("1") : QString());
            // Every third guest of a group gets a role, in turn 10 and 20: i = 0 gives 10, 3 gives
            // 20, 6 gives 10 and 9 gives 20.
            if (i % 3 == 0) data->SetField(QStringLiteral("EVENTROLE"), QString::number(10 + 10 * (i % 2)));
        }
    }
    ASSERT_EQ(Event()->GuestList()->Count(), 50);
    QDir().mkpath(test::ArtifactDir());
    Form->resize(1500, 820);
    Form->resizeDocks({Form->GuestWindows()->GuestTreeForm()}, {240}, Qt::Horizontal);
    for (const char* lang : {"EN", "DE"}) {
        // The whole program switches, as the language menu does it.
        Form->WindowServices()->LanguageAction(QLatin1String(lang))->trigger();
        // The form is opened and its column looked up again for each language, so nothing is kept
        // from before the switch.
        TQuickEntryForm* form = Open();
        ASSERT_NE(form, nullptr);
        TQVStringGrid* grid = form->Grid();
        const int group = ColumnOf(form, QStringLiteral("GROUPID"));
        grid->SetCurrentCell(group, 3);
        QTest::keyClick(grid, Qt::Key_F2);
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        ASSERT_NE(combo, nullptr);
        combo->showPopup();
        QApplication::processEvents();
        QWidget* popup = combo->view()->window();
        // A popup that did not open would leave a picture without the list.
        ASSERT_TRUE(popup->isVisible());
        // The list is a window of its own (the offscreen screen is too small to place it
        // right): drawn into the picture below its combo.
        QImage picture = Form->grab().toImage();
        QPainter painter(&picture);
        // The combo's lower left corner, in the window's coordinates, is where the list would
        // hang.
        painter.drawPixmap(combo->mapTo(Form.get(), QPoint(0, combo->height())), popup->grab());
        // Painting must be finished before the image is saved.
        painter.end();
        const QString name = QStringLiteral("quick_entry_%1.png").arg(QLatin1String(lang));
        EXPECT_TRUE(picture.save(QDir(test::ArtifactDir()).filePath(name)));
        combo->hidePopup();
        // Escape closes the group editor without changing the guest, so the next language starts
        // from the same data.
        QTest::keyClick(combo, Qt::Key_Escape);
    }
    // The switch holds for the whole program, so English is put back for the tests that follow.
    Form->WindowServices()->LanguageAction(QStringLiteral("EN"))->trigger();
}

} // namespace
} // namespace qv
