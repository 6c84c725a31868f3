// The two pages on which a planner enters guests, driven as the planner does: the quick entry
// grid (new guests typed into its empty row with Tab between the cells) and the guest editor
// that follows a click in the guest list. Review picture of the editor after a single click.

#include "common/scripted_prompts.h"
#include "common/test_support.h"
#include "controls/dock_controls.h"
#include "controls/numeric_edit.h"
#include "controls/string_grid.h"
#include "dynforms/dynamic_frame.h"
#include "dynforms/form_field.h"
#include "eventdata/event.h"
#include "eventdata/event_xml_file.h"
#include "eventdata/guest_list.h"
#include "foundation/prompts.h"
#include "guestviews/guest_form.h"
#include "guestviews/guest_tree_frame.h"
#include "guestviews/guest_tree_windows.h"
#include "guestviews/quick_entry.h"
#include "guestviews/tree_model.h"
#include "plan/guest.h"
#include "plan/plan_services.h"
#include "program_folders.h"
#include "shell/main_window.h"
#include "shell/main_window_layout.h"
#include "views/event_forms.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

namespace qv {
namespace {

QString GepPlain(QString text) {
    return text.remove(u'&');
}

// Types the text key by key into the widget that has the focus at each key, as a keyboard
// does (umlauts included).
void GepType(const QString& text) {
    for (const QChar ch : text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
    }
}

void GepKey(Qt::Key key) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key);
}

class GuestEntryPages : public test::ProgramFolders {
protected:
    // A saved event with three guests, opened in a fresh main window.
    void Open() {
        Form = std::make_unique<TQVMainForm>();
        Form->resize(1280, 820);
        const QString path = FUser.filePath(QStringLiteral("guests.qve"));
        {
            TQV_Event event;
            for (const auto& [first, last] : {std::pair{"Anna", "Müller"}, {"Bernd", "Weiß"}, {"Clara", "Groß"}}) {
                TQV_Guest* guest = event.AddNewGuest();
                guest->GetEDataset()->SetField(QStringLiteral("FIRSTNAME"), QString::fromUtf8(first));
                guest->GetEDataset()->SetField(QStringLiteral("SURNAME"), QString::fromUtf8(last));
                guest->UpdateGuestName();
            }
            QString error;
            ASSERT_TRUE(SaveEventXMLFile(event, path, error)) << error.toStdString();
        }
        SetDataServices(Form.get());
        ASSERT_TRUE(Form->OpenEventFile(path));
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Form->WindowServices()->UpdateActions();
        ASSERT_EQ(Guests()->Count(), 3);
    }
    void TearDown() override {
        Form.reset();
        ProgramFolders::TearDown();
    }
    TGuestList* Guests() const { return Form->Hub()->EventData()->GuestList(); }
    TQV_Guest* Guest(int i) const { return Guests()->GetGuest(i); }
    QString Field(int i, const char* fid) const { return Guest(i)->GetEDataset()->GetField(QString::fromLatin1(fid)); }
    TGuestTreeviewFrame* List() const { return Form->GuestWindows()->GuestTreeForm()->GuestTreeviewFrame(); }

    // Clicks the menu-bar entry at the visible path (texts without "&"): every menu on the way
    // and the entry itself must be visible and enabled.
    void ClickMenu(const QStringList& path) {
        QMenuBar* bar = Form->menuBar();
        QAction* entry = nullptr;
        for (QAction* a : bar->actions())
            if (GepPlain(a->text()) == path[0]) entry = a;
        ASSERT_NE(entry, nullptr) << path.join(u'>').toStdString();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(entry).center());
        QMenu* menu = entry->menu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        for (int i = 1; i < path.size(); ++i) {
            entry = nullptr;
            for (QAction* a : menu->actions())
                if (a->isVisible() && GepPlain(a->text()) == path[i]) entry = a;
            ASSERT_NE(entry, nullptr) << path.join(u'>').toStdString();
            ASSERT_TRUE(entry->isEnabled()) << path.join(u'>').toStdString();
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
            if (entry->menu()) {
                menu = entry->menu();
                ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
            }
        }
    }

    // The grid column that shows the field.
    int Column(TQVStringGrid* grid, const char* fid) const {
        for (int c = 1; c < grid->ColCount(); ++c)
            if (grid->Cells(c, 0) == QLatin1String(fid)) return c;
        return -1;
    }

    QRect GuestRect(TQV_Guest* guest) const {
        TTreeNode* node = List()->GuestNode(guest);
        return node ? List()->Tree()->visualRect(List()->Model()->IndexOf(node)) : QRect();
    }
    void ClickGuest(TQV_Guest* guest) {
        const QRect rect = GuestRect(guest);
        ASSERT_TRUE(rect.isValid()) << guest->GuestName().toStdString();
        QTest::mouseClick(List()->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    void DoubleClickGuest(TQV_Guest* guest) {
        const QRect rect = GuestRect(guest);
        ASSERT_TRUE(rect.isValid()) << guest->GuestName().toStdString();
        QTest::mouseClick(List()->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(List()->Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    }
    // Types into a text field of the guest editor.
    void TypeInEditor(const char* fid, const QString& text) {
        TFormField* field = Form->GuestWindows()->GuestForm()->Frame()->GetField(QString::fromLatin1(fid));
        ASSERT_NE(field, nullptr) << fid;
        auto* edit = qobject_cast<QLineEdit*>(field->GetWinControl());
        ASSERT_NE(edit, nullptr) << fid;
        ASSERT_TRUE(edit->isEnabled()) << fid;
        QTest::mouseClick(edit, Qt::LeftButton, {}, edit->rect().center());
        ASSERT_TRUE(edit->hasFocus()) << fid;
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        GepType(text);
    }
    QString EditorText(const char* fid) const {
        TFormField* field = Form->GuestWindows()->GuestForm()->Frame()->GetField(QString::fromLatin1(fid));
        auto* edit = field ? qobject_cast<QLineEdit*>(field->GetWinControl()) : nullptr;
        return edit ? edit->text() : QStringLiteral("<no field>");
    }

    std::unique_ptr<TQVMainForm> Form;
};

// Window > Quick Entry shows the window as a page in front and, chosen again, takes it away: a
// page the planner can see comes to front, with its tab selected, never a page whose tab the
// workflow hides.
TEST_F(GuestEntryPages, QuickEntryTakenAwayLeavesAShownPageInFront) {
    Open();
    TQVPageControl* pages = Form->PageControl();
    for (const char* start : {"Event data", "Guest List"}) {
        const QString caption = QString::fromLatin1(start);
        int tab = -1;
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->isTabVisible(i) && GepPlain(pages->tabText(i)) == caption) tab = i;
        }
        ASSERT_GE(tab, 0) << start;
        QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(tab).center());
        ASSERT_EQ(pages->currentIndex(), tab) << start;

        ClickMenu({QStringLiteral("Window"), QStringLiteral("Quick Entry")});
        TQuickEntryForm* entry = Form->GuestWindows()->QuickEntryForm();
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->currentWidget() == entry && entry->isVisible(); })) << start;

        ClickMenu({QStringLiteral("Window"), QStringLiteral("Quick Entry")});
        ASSERT_TRUE(QTest::qWaitFor([&] { return pages->indexOf(entry) < 0; })) << start;
        const int current = pages->currentIndex();
        ASSERT_GE(current, 0) << start;
        EXPECT_TRUE(pages->isTabVisible(current)) << start << ": the page in front has no tab";
        EXPECT_TRUE(pages->currentWidget()->isVisible()) << start;
        EXPECT_EQ(pages->tabBar()->currentIndex(), current) << start;
    }
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(Form->grab().save(test::ArtifactDir() + QStringLiteral("/quick_entry_taken_away.png")));
}

// New guests typed one after another into the grid's empty row: each Tab stays on the new
// guest's row, the typed names (umlauts included) become that guest's, the guest is invited,
// and the guests above are never touched.
TEST_F(GuestEntryPages, QuickEntryTypesNewGuestsIntoTheirOwnRows) {
    Open();
    ClickMenu({QStringLiteral("View"), QStringLiteral("Quick Entry")});
    TQuickEntryForm* entry = Form->GuestWindows()->QuickEntryForm();
    ASSERT_NE(entry, nullptr);
    TQVStringGrid* grid = entry->Grid();
    ASSERT_TRUE(QTest::qWaitFor([grid] { return grid->isVisible(); }));
    const int first = Column(grid, "FIRSTNAME");
    const int last = Column(grid, "SURNAME");
    const int invited = Column(grid, "INVITED");
    ASSERT_GT(first, 0);
    ASSERT_EQ(last, first + 1);
    ASSERT_GT(invited, 0);

    const std::pair<const char*, const char*> typed[] = {{"Dora", "Schröder"}, {"Emil", "Weiß"}, {"Jürgen", "Öztürk"}};
    int count = 3;
    for (const auto& [firstname, surname] : typed) {
        const int row = grid->RowCount() - 1; // the empty row
        ASSERT_EQ(row, count + 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(first, row).center());
        GepType(QString::fromUtf8(firstname));
        GepKey(Qt::Key_Tab);
        EXPECT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(last, row)) << firstname;
        GepType(QString::fromUtf8(surname));
        GepKey(Qt::Key_Tab);
        EXPECT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(last + 1, row)) << firstname;

        ++count;
        ASSERT_EQ(Guests()->Count(), count);
        TQV_Guest* guest = Guests()->GetGuest(count - 1);
        EXPECT_EQ(Field(count - 1, "FIRSTNAME"), QString::fromUtf8(firstname));
        EXPECT_EQ(Field(count - 1, "SURNAME"), QString::fromUtf8(surname));
        EXPECT_EQ(guest->GuestName(), QString::fromUtf8(firstname) + u' ' + QString::fromUtf8(surname));
        EXPECT_TRUE(guest->Invited()) << firstname;
        // The row shows the guest, its Invited box ticked; a new empty row follows.
        EXPECT_EQ(grid->Objects(0, row), guest);
        EXPECT_EQ(grid->Cells(last, row), QString::fromUtf8(surname));
        EXPECT_FALSE(grid->Cells(invited, row).trimmed().isEmpty());
        EXPECT_EQ(grid->RowCount(), count + 2);
        EXPECT_NE(List()->GuestNode(guest), nullptr);
    }
    // A surname alone, closed with Enter: the guest has that name and no placeholder, in the
    // grid and in the guest list; Enter goes down to the new empty row, onto no other guest.
    {
        const int row = grid->RowCount() - 1;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(last, row).center());
        GepType(QStringLiteral("Groß"));
        GepKey(Qt::Key_Return);
        ASSERT_EQ(Guests()->Count(), count + 1);
        TQV_Guest* guest = Guests()->GetGuest(count);
        // (A name without first name keeps the blank before the surname.)
        EXPECT_EQ(guest->GuestName().trimmed(), QStringLiteral("Groß"));
        EXPECT_EQ(grid->Cells(first, row), QString());
        TTreeNode* node = List()->GuestNode(guest);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(List()->Model()->IndexOf(node).data().toString().trimmed(), QStringLiteral("Groß"));
        EXPECT_EQ(std::pair(grid->Col(), grid->Row()), std::pair(last, row + 1));
        EXPECT_EQ(grid->RowCount(), row + 2);
        EXPECT_EQ(grid->Objects(0, row + 1), nullptr);
    }
    // "-5" typed into the empty row's Age, whose ages start at 0, and the row left by a click
    // into a guest's cell: no guest is made (it was one aged 5), and it is said.
    {
        const int row = grid->RowCount() - 1;
        const int age = Column(grid, "AGE");
        ASSERT_GT(age, 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(age, row).center());
        GepType(QStringLiteral("-5"));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(first, 1).center());
        EXPECT_EQ(Guests()->Count(), count + 1) << "a guest was made of the row left";
        EXPECT_EQ(grid->RowCount(), row + 1);
        const QLabel* said = InputHintOf(grid->viewport());
        EXPECT_TRUE(said && said->isVisible() && said->text().contains(QStringLiteral("-5")));
    }
    const char* before[][2] = {{"Anna", "Müller"}, {"Bernd", "Weiß"}, {"Clara", "Groß"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Field(i, "FIRSTNAME"), QString::fromUtf8(before[i][0])) << i;
        EXPECT_EQ(Field(i, "SURNAME"), QString::fromUtf8(before[i][1])) << i;
        EXPECT_EQ(grid->Cells(last, i + 1), QString::fromUtf8(before[i][1])) << i;
    }
    EXPECT_TRUE(Form->Hub()->EventData()->IsModified());
    QDir().mkpath(test::ArtifactDir());
    EXPECT_TRUE(Form->grab().save(test::ArtifactDir() + QStringLiteral("/quick_entry_typed_guests.png")));
}

// The guest editor's page follows a single click in the guest list: the clicked guest is shown
// read-only, edits of the guest before are applied or dropped as the planner answers, never
// written into the clicked guest, and the clicked guest is then open to be edited; Cancel keeps
// the guest being edited and its list entry.
TEST_F(GuestEntryPages, GuestEditorFollowsASingleClickInTheGuestList) {
    Open();
    test::TScriptedPrompts prompts;
    TQV_Guest* anna = Guest(0);
    TQV_Guest* bernd = Guest(1);
    TQV_Guest* clara = Guest(2);

    // A double-click opens Anna for editing and brings the editor's page forward.
    DoubleClickGuest(anna);
    TGuestForm1* editor = Form->GuestWindows()->GuestForm();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->Guest(), anna);
    EXPECT_TRUE(editor->FormEnabled());
    TQVPageControl* pages = Form->PageControl();
    EXPECT_EQ(pages->currentWidget(), editor);
    EXPECT_EQ(GepPlain(pages->tabText(pages->currentIndex())), QStringLiteral("Guest data: Anna Müller"));
    EXPECT_EQ(Form->Layout()->WorkflowTabs()->currentIndex(), TQVMainLayout::wtGuestEditor);

    // Back on the event's page a click in the list leaves the hidden editor alone; coming
    // forward again, the editor shows the guest picked in the list.
    ClickMenu({QStringLiteral("View"), QStringLiteral("Event")});
    ASSERT_EQ(pages->currentWidget(), Form->Layout()->EventForm());
    ClickGuest(clara);
    EXPECT_EQ(editor->Guest(), anna);
    ClickMenu({QStringLiteral("View"), QStringLiteral("Guests")});
    EXPECT_EQ(pages->currentWidget(), editor);
    EXPECT_EQ(editor->Guest(), clara);
    // A double-click from the event's page brings the editor forward with the guest to edit.
    ClickMenu({QStringLiteral("View"), QStringLiteral("Event")});
    DoubleClickGuest(anna);
    EXPECT_EQ(pages->currentWidget(), editor);
    ASSERT_EQ(editor->Guest(), anna);
    EXPECT_TRUE(editor->FormEnabled());
    EXPECT_EQ(GepPlain(pages->tabText(pages->currentIndex())), QStringLiteral("Guest data: Anna Müller"));
    EXPECT_EQ(Form->Layout()->WorkflowTabs()->currentIndex(), TQVMainLayout::wtGuestEditor);

    // A click on Bernd with Anna's edit pending: Yes applies it to Anna, the editor shows Bernd.
    TypeInEditor("FIRSTNAME", QStringLiteral("Änne"));
    ASSERT_TRUE(editor->Frame()->IsModified());
    prompts.Answers = {mrYes};
    ClickGuest(bernd);
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("GUESTDATA_MODIFIED_APPLY"));
    EXPECT_EQ(editor->Guest(), bernd);
    EXPECT_TRUE(editor->FormEnabled()); // the planner goes on editing
    EXPECT_EQ(EditorText("FIRSTNAME"), QStringLiteral("Bernd"));
    EXPECT_EQ(Field(0, "FIRSTNAME"), QStringLiteral("Änne"));
    EXPECT_EQ(Field(1, "FIRSTNAME"), QStringLiteral("Bernd"));
    EXPECT_EQ(pages->currentWidget(), editor);
    EXPECT_EQ(GepPlain(pages->tabText(pages->currentIndex())), QStringLiteral("Guest data: Bernd Weiß"));

    // Without edits a click only shows the next guest; no question.
    ClickGuest(clara);
    EXPECT_EQ(editor->Guest(), clara);
    EXPECT_EQ(EditorText("SURNAME"), QStringLiteral("Groß"));
    EXPECT_EQ(prompts.Asked.size(), 1);
    {
        QDir().mkpath(test::ArtifactDir());
        EXPECT_TRUE(Form->grab().save(test::ArtifactDir() + QStringLiteral("/guest_editor_after_click.png")));
    }

    // Editing Clara, a click on Anna answered No drops the edit.
    DoubleClickGuest(clara);
    ASSERT_TRUE(editor->FormEnabled());
    TypeInEditor("SURNAME", QStringLiteral("Kleinß"));
    prompts.Answers = {mrNo};
    ClickGuest(anna);
    EXPECT_EQ(editor->Guest(), anna);
    EXPECT_EQ(Field(2, "SURNAME"), QStringLiteral("Groß"));
    EXPECT_EQ(Field(0, "SURNAME"), QStringLiteral("Müller"));

    // Editing Anna, a click on Bernd answered Cancel keeps Anna, her edit and her list entry.
    DoubleClickGuest(anna);
    TypeInEditor("SURNAME", QStringLiteral("Schäfer"));
    prompts.Answers = {mrCancel};
    ClickGuest(bernd);
    EXPECT_EQ(editor->Guest(), anna);
    EXPECT_EQ(EditorText("SURNAME"), QStringLiteral("Schäfer"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return List()->SelectedGuest() == anna && List()->GetSelCount() == 1; }));
    EXPECT_EQ(Field(1, "SURNAME"), QStringLiteral("Weiß"));
    EXPECT_EQ(Field(0, "SURNAME"), QStringLiteral("Müller"));
}

} // namespace
} // namespace qv
