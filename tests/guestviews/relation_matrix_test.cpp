// The relation matrix: relation codes and their pictures, keys, the relation menu, the faint
// reverse relation, the axis filters and sorters with the mirror, the status text, and the
// review pictures.

#include "guestviews_fixture.h"
#include "shell/menu_path.h"

#include "controls/dock_controls.h"
#include "eventdata/filters.h"
#include "eventdata/guest_relation.h"
#include "foundation/localization.h"
#include "guestviews/relation_matrix_form.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::GuestViewsTest;

TEST(RelationCodes, CodesAndTheirPictures) {
    const struct {
        int pref;
        bool escort;
        int code;
        int image;
    } cases[] = {
        {0, false, 0, -1},  {3, false, 3, 12},   {-3, false, -3, 6},  {6, false, 6, 15},  {-6, false, -6, 9},
        {3, true, 13, 18},  {0, true, 10, -1},   {-3, true, -13, 6},  {1, true, 11, 16},  {6, true, 16, 21},
        {9, false, 6, 15},  {-9, true, -16, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pref << (c.escort ? " escort" : ""));
        EXPECT_EQ(EncodeRelation(c.pref, c.escort), c.code);
        EXPECT_EQ(RelationImageIndex(c.code), c.image);
        EXPECT_EQ(IsEscortCode(c.code), c.escort);
        EXPECT_EQ(DecodePreference(c.code), std::clamp(c.pref, -6, 6));
    }
}

class RelationMatrix : public GuestViewsTest {
protected:
    void SetUp() override {
        GuestViewsTest::SetUp();
        Anna = AddGuest(QStringLiteral("Anna"), QStringLiteral("Berg"));
        Ben = AddGuest(QStringLiteral("Ben"), QStringLiteral("Adler"));
        Cleo = AddGuest(QStringLiteral("Cleo"), QStringLiteral("Cramer"));
        Matrix = Form->GuestWindows()->RelationMatrixForm();
        ASSERT_NE(Matrix, nullptr);
        Form->resize(1000, 700);
        Form->show();
        Form->ShowToolWindow(Matrix, true);
        Matrix->UpdateRelationMatrix();
        Event()->SetModified(false);
    }
    QWidget* Grid() const { return Matrix->Grid(); }
    // Makes the cell of the two guests current.
    void Select(TQV_Guest* row, TQV_Guest* col) {
        Matrix->SetCurrentCell(row->FMatrixRowIndex, col->FMatrixColumnIndex);
    }
    int Code(TQV_Guest* a, TQV_Guest* b) const { return Matrix->Matrix()->GetRelation(a, b); }
    TGuestRelation* Relation(TQV_Guest* a, TQV_Guest* b) const {
        return Event()->GuestRelationList()->GetRelation(a->GetEGUID(), b->GetEGUID());
    }
    // The mean lightness of the picture place of a cell (16 x 16 at (2, 2)).
    int CellLightness(const QImage& image, TQV_Guest* row, TQV_Guest* col) const {
        const QRect r = Matrix->Grid()->visualRect(Matrix->Grid()->model()->index(row->FMatrixRowIndex, col->FMatrixColumnIndex));
        int sum = 0;
        for (int y = 2; y < 18; ++y)
            for (int x = 2; x < 18; ++x) sum += image.pixelColor(r.left() + x, r.top() + y).lightness();
        return sum / 256;
    }

    // The relation menu opened by a right click on the cell of Ben's relation to Cleo; then, while
    // it is open, a guest deleted (Ben, or Anna above him) and the matrix rebuilt; then "Likes to
    // sit with (4)" clicked in the menu. The relations set afterwards ("Ben Adler>Cleo Cramer=4").
    QStringList RelationsAfterAMenuOverARebuild(bool benGoes) {
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        QWidget* viewport = Matrix->Grid()->viewport();
        const QPoint cell =
            Matrix->Grid()->visualRect(Matrix->Grid()->model()->index(Ben->FMatrixRowIndex, Cleo->FMatrixColumnIndex)).center();
        QTest::mouseClick(Form->windowHandle(), Qt::RightButton, {}, viewport->mapTo(Form.get(), cell));
        QMenu* menu = Matrix->RelationMenu();
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << "no relation menu";
        TQV_Guest::Delete(std::exchange(benGoes ? Ben : Anna, nullptr));
        Form->Hub()->NotifyGuestListChange(true);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Matrix->Matrix()->RowCount() == 2; })) << "the matrix was not rebuilt";
        auto* positive4 = Matrix->FindFormAction(QStringLiteral("RELATION_POSITIVE_4"));
        Prompts.Asked.clear();
        if (positive4 && menu->isVisible()) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(positive4).center());
        QApplication::processEvents();
        QStringList set;
        for (TQV_Guest* a : {Anna, Ben, Cleo})
            for (TQV_Guest* b : {Anna, Ben, Cleo})
                if (a && b && a != b && Code(a, b) != 0) set << a->GuestName() + u'>' + b->GuestName() + u'=' + QString::number(Code(a, b));
        return set;
    }

    TQV_Guest* Anna = nullptr;
    TQV_Guest* Ben = nullptr;
    TQV_Guest* Cleo = nullptr;
    TFormRelationMatrix* Matrix = nullptr;
};

TEST_F(RelationMatrix, DigitKeysWriteRelationsAndTheStatusNamesThePair) {
    Select(Anna, Ben);
    QTest::keyClick(Grid(), Qt::Key_3, Qt::ShiftModifier);
    EXPECT_EQ(Code(Anna, Ben), 13);
    ASSERT_NE(Relation(Anna, Ben), nullptr);
    EXPECT_TRUE(Relation(Anna, Ben)->reltype.startsWith(QLatin1String("ESCORT")));
    EXPECT_EQ(Matrix->StatusText(), QStringLiteral("Anna Berg \u00BB Ben Adler (Escort)"));
    EXPECT_TRUE(Event()->IsModified());

    Select(Anna, Cleo);
    QTest::keyClick(Grid(), Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(Code(Anna, Cleo), -3);
    EXPECT_EQ(RelationImageIndex(Code(Anna, Cleo)), 6);
    EXPECT_EQ(Matrix->StatusText(), QStringLiteral("Anna Berg \u00BB Cleo Cramer"));
    QTest::keyClick(Grid(), Qt::Key_5);
    EXPECT_EQ(Code(Anna, Cleo), 5);
    EXPECT_EQ(Relation(Anna, Cleo)->GetEPreference(), 5);

    // Delete clears the relation, repaints and marks the event modified, so saving keeps it.
    Event()->SetModified(false);
    QTest::keyClick(Grid(), Qt::Key_Delete);
    EXPECT_EQ(Code(Anna, Cleo), 0);
    EXPECT_EQ(Relation(Anna, Cleo), nullptr);
    EXPECT_TRUE(Event()->IsModified());
    EXPECT_FALSE(Matrix->Grid()->LastInvalidated().isEmpty());
}

// Ctrl+1 to Ctrl+4 also choose the ways of working; in the focused matrix they set the
// negative preferences and leave the page in front alone.
TEST_F(RelationMatrix, CtrlDigitsOfTheFocusedMatrixWinOverTheWorkflowShortcuts) {
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QWidget* viewport = Matrix->Grid()->viewport();
    const auto clickCell = [&](TQV_Guest* row, TQV_Guest* col) {
        const QRect cell = Matrix->Grid()->visualRect(
            Matrix->Grid()->model()->index(row->FMatrixRowIndex, col->FMatrixColumnIndex));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
    };
    QWidget* front = Form->PageControl()->currentWidget();
    const std::pair<TQV_Guest*, TQV_Guest*> pairs[] = {{Anna, Ben}, {Anna, Cleo}, {Ben, Anna}, {Ben, Cleo}};
    for (int k = 1; k <= 4; ++k) {
        auto [a, b] = pairs[k - 1];
        clickCell(a, b);
        ASSERT_TRUE(Grid()->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Qt::Key_0 + k), Qt::ControlModifier);
        EXPECT_EQ(Code(a, b), -k) << "Ctrl+" << k;
        EXPECT_EQ(Form->PageControl()->currentWidget(), front) << "Ctrl+" << k;
    }
}

TEST_F(RelationMatrix, AGuestHasNoRelationWithHimselfByKeysOrMenu) {
    // Columns sorted by surname, rows in list order: cell (0, 0) is Anna with Ben, Ben's own
    // cell lies off the diagonal.
    Matrix->SetCurrentColumnSorter(Form->Hub()->FilterSet()->GetSorter(QStringLiteral("MATCOLSORT_SURNAME")));
    Matrix->SortColumns();
    ASSERT_EQ(Matrix->Matrix()->GetColGuest(0), Ben);
    Matrix->SetCurrentCell(0, 0);
    QTest::keyClick(Grid(), Qt::Key_2);
    EXPECT_EQ(Code(Anna, Ben), 2);

    Select(Ben, Ben);
    ASSERT_NE(Ben->FMatrixRowIndex, Ben->FMatrixColumnIndex);
    Event()->SetModified(false);
    for (const Qt::Key key : {Qt::Key_4, Qt::Key_Delete}) QTest::keyClick(Grid(), key);
    EXPECT_EQ(Code(Ben, Ben), 0);
    EXPECT_EQ(Relation(Ben, Ben), nullptr);
    EXPECT_FALSE(Event()->IsModified());

    // The menu opens for two guests only, whatever their positions.
    QWidget* viewport = Matrix->Grid()->viewport();
    const auto openAt = [&](TQV_Guest* row, TQV_Guest* col) {
        const QRect cell = Matrix->Grid()->visualRect(Matrix->Grid()->model()->index(row->FMatrixRowIndex, col->FMatrixColumnIndex));
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, cell.center(), viewport->mapToGlobal(cell.center()));
        QApplication::sendEvent(viewport, &menuEvent);
        const bool open = Matrix->RelationMenu()->isVisible();
        Matrix->RelationMenu()->hide();
        return open;
    };
    EXPECT_FALSE(openAt(Ben, Ben));
    EXPECT_FALSE(openAt(Cleo, Cleo));
    EXPECT_TRUE(openAt(Ben, Anna)); // row 1, column 1
}

TEST_F(RelationMatrix, TheMenuSetsAndShowsTheRelationOfTheCurrentCell) {
    Select(Cleo, Anna);
    auto* positive4 = Matrix->FindFormAction(QStringLiteral("RELATION_POSITIVE_4"));
    auto* escort2 = Matrix->FindFormAction(QStringLiteral("RELATION_ESCORT_2"));
    auto* none = Matrix->FindFormAction(QStringLiteral("RELATION_NONE"));
    ASSERT_TRUE(positive4 && escort2 && none);
    EXPECT_EQ(positive4->text(), QStringLiteral("Likes to sit with (4)"));
    positive4->trigger();
    EXPECT_EQ(Code(Cleo, Anna), 4);
    EXPECT_TRUE(Event()->IsModified());
    escort2->trigger();
    EXPECT_EQ(Code(Cleo, Anna), 12);
    // Opening the menu checks the entry of the current relation and the escort submenu.
    QTest::keyClick(Grid(), Qt::Key_Space);
    EXPECT_TRUE(Matrix->RelationMenu()->isVisible());
    EXPECT_TRUE(escort2->isChecked());
    EXPECT_FALSE(positive4->isChecked());
    Matrix->RelationMenu()->hide();
    none->trigger();
    EXPECT_EQ(Code(Cleo, Anna), 0);
    EXPECT_EQ(Relation(Cleo, Anna), nullptr);
}

// The relation menu acts on the pair of guests it was opened for. The matrix is rebuilt while the
// menu is open (Anna went: the rows and columns move up), and the relation chosen still goes
// from Ben to Cleo, and no other; the current cell stays on that pair. Before, it went to
// whichever pair then stood in the cell's place.
TEST_F(RelationMatrix, TheMenuActsOnThePairItWasOpenedFor) {
    EXPECT_EQ(RelationsAfterAMenuOverARebuild(false), QStringList{QStringLiteral("Ben Adler>Cleo Cramer=4")});
    EXPECT_TRUE(Prompts.Asked.isEmpty());
    EXPECT_EQ(Matrix->StatusText(), QStringLiteral("Ben Adler \u00BB Cleo Cramer"));
}

// Where Ben himself went while the menu was open, the command says so and sets nothing.
TEST_F(RelationMatrix, TheMenuOfAPairThatWentSaysSo) {
    EXPECT_EQ(RelationsAfterAMenuOverARebuild(true), QStringList{});
    ASSERT_EQ(Prompts.Asked.size(), 1);
    EXPECT_EQ(Prompts.Asked[0].key, QStringLiteral("COMMAND_TARGET_GONE"));
}

// A right click on the cell of Ben's relation to Cleo whose own settle (a field of the window
// left, whose typed text deletes Anna) rebuilds the matrix, moving its rows and columns up: the
// menu is for Ben and Cleo, and the relation picked in it goes from Ben to Cleo. Before, the
// menu belonged to the pair that then stood under the pointer.
TEST_F(RelationMatrix, ARightClickWhoseSettleRebuildsTheMatrixActsOnThePairPressed) {
    auto* field = new QLineEdit(Form.get());
    field->setGeometry(600, 5, 120, 24);
    field->show();
    QObject::connect(field, &QLineEdit::editingFinished, field, [this] {
        if (!Anna) return;
        TQV_Guest::Delete(std::exchange(Anna, nullptr));
        Form->Hub()->NotifyGuestListChange(true);
    });
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QWidget* viewport = Matrix->Grid()->viewport();
    const QPoint cell =
        Matrix->Grid()->visualRect(Matrix->Grid()->model()->index(Ben->FMatrixRowIndex, Cleo->FMatrixColumnIndex)).center();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("x"));
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::mouseClick(Form->windowHandle(), Qt::RightButton, {}, viewport->mapTo(Form.get(), cell));
    ASSERT_EQ(Anna, nullptr) << "leaving the field did not delete Anna";
    QMenu* menu = Matrix->RelationMenu();
    ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << "no relation menu";
    EXPECT_EQ(Matrix->StatusText(), QStringLiteral("Ben Adler \u00BB Cleo Cramer"));
    auto* positive4 = Matrix->FindFormAction(QStringLiteral("RELATION_POSITIVE_4"));
    ASSERT_NE(positive4, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(positive4).center());
    QApplication::processEvents();
    EXPECT_EQ(Code(Ben, Cleo), 4);
    EXPECT_EQ(Code(Cleo, Ben), 0);
}

TEST_F(RelationMatrix, OnlyTheReverseRelationIsDrawnFaint) {
    Ben->AddGuestLink(Anna, 2); // only Ben towards Anna
    Matrix->UpdateRelationMatrix();
    Select(Cleo, Cleo);
    const QImage image = Matrix->Grid()->viewport()->grab().toImage();
    const int own = CellLightness(image, Ben, Anna);
    const int faint = CellLightness(image, Anna, Ben);
    const int none = CellLightness(image, Anna, Cleo);
    EXPECT_EQ(none, 255);
    EXPECT_LT(faint, none);
    // At 30 % the picture lies much closer to the white ground.
    EXPECT_GT(faint, own + 60);
}

TEST_F(RelationMatrix, FiltersSortersAndTheMirror) {
    Anna->SetGuestState(csConfirmed);
    TQV_FilterSet* filters = Form->Hub()->FilterSet();
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(Matrix->CurrentColumnFilter(), filters->GetFilter(QStringLiteral("MATCOLFILTER_ALL_PERSONS")));
    EXPECT_EQ(Matrix->CurrentRowFilter(), filters->GetFilter(QStringLiteral("MATROWFILTER_ALL_PERSONS")));

    Matrix->FindFormAction(QStringLiteral("MATCOLFILTER_CONFIRMED"))->trigger();
    EXPECT_EQ(Matrix->Matrix()->ColCount(), 1);
    EXPECT_EQ(Matrix->Matrix()->RowCount(), 3);
    EXPECT_EQ(Matrix->Grid()->model()->columnCount(), 1);

    Matrix->FindFormAction(QStringLiteral("RELMAT_MIRROR"))->trigger();
    EXPECT_EQ(Matrix->CurrentRowFilter(), filters->GetFilter(QStringLiteral("MATROWFILTER_CONFIRMED")));
    EXPECT_EQ(Matrix->CurrentColumnFilter(), filters->GetFilter(QStringLiteral("MATCOLFILTER_ALL_PERSONS")));
    EXPECT_EQ(Matrix->Matrix()->RowCount(), 1);
    EXPECT_EQ(Matrix->Matrix()->ColCount(), 3);

    // The mirror button does the same by a click.
    QTest::mouseClick(Matrix->MirrorButton(), Qt::LeftButton);
    EXPECT_EQ(Matrix->CurrentColumnFilter(), filters->GetFilter(QStringLiteral("MATCOLFILTER_CONFIRMED")));

    // The show-sort button of the matrix's toolbar steps through its menu and wraps to its
    // first entry; a click on the button's face, as a planner clicks it.
    Form->WindowServices()->UpdateActions();
    const auto clickButtonOf = [this](const char* name) {
        QAction* action = Form->WindowServices()->FindAction(QString::fromLatin1(name));
        for (QToolButton* button : Matrix->findChildren<QToolButton*>())
            if (button->defaultAction() == action && button->isVisible()) {
                EXPECT_TRUE(button->isEnabled()) << name;
                QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
                return true;
            }
        ADD_FAILURE() << "no visible button for " << name;
        return false;
    };
    Matrix->SetCurrentRowSorter(filters->GetSorter(QStringLiteral("MATROWSORT_TABLE")));
    ASSERT_TRUE(clickButtonOf("RELMATRIX_V_SHOWSORT"));
    EXPECT_EQ(Matrix->CurrentRowSorter(), nullptr);
    ASSERT_TRUE(clickButtonOf("RELMATRIX_V_SHOWSORT"));
    EXPECT_EQ(Matrix->CurrentRowSorter(), filters->GetSorter(QStringLiteral("MATROWSORT_SURNAME")));
    EXPECT_EQ(Matrix->Matrix()->GetRowGuest(0), Ben);

    // The show-filter button likewise, from the first filter to the next.
    Matrix->FindFormAction(QStringLiteral("MATCOLFILTER_ALL_PERSONS"))->trigger();
    ASSERT_TRUE(clickButtonOf("RELMATRIX_H_SHOWFILTER"));
    EXPECT_EQ(Matrix->CurrentColumnFilter(), filters->GetFilter(QStringLiteral("MATCOLFILTER_CONFIRMED")));
    Form->WindowServices()->UpdateActions();
    EXPECT_EQ(Form->WindowServices()->FindAction(QStringLiteral("RELMATRIX_H_SHOWFILTER"))->text(),
              LocalizeString(QStringLiteral("ACTION_CAPTIONS"), QStringLiteral("MATCOLFILTER_CONFIRMED"), QString()));

    // The menus of the two filter buttons check the filter in force of their axis, and only it.
    const auto checkedIn = [this](const char* name) {
        QAction* holder = Form->WindowServices()->FindAction(QString::fromLatin1(name));
        QStringList checked;
        for (QToolButton* button : Matrix->findChildren<QToolButton*>())
            if (button->defaultAction() == holder && button->isVisible() && button->menu())
                for (QAction* entry : button->menu()->actions())
                    if (entry->isChecked()) checked << entry->objectName();
        return checked;
    };
    EXPECT_EQ(checkedIn("RELMATRIX_H_SHOWFILTER"), QStringList{QStringLiteral("MATCOLFILTER_CONFIRMED")});
    EXPECT_EQ(checkedIn("RELMATRIX_V_SHOWFILTER"), QStringList{QStringLiteral("MATROWFILTER_ALL_PERSONS")});
}

// Under "Columns: guests without seat" the matrix follows a seating by hand and an unseating
// as it follows the guest list.
TEST_F(RelationMatrix, AnAxisFilteredBySeatingFollowsEachSeating) {
    TQV_SeatList seats;
    AddRoundTable(QStringLiteral("Hall"), 4)->GetSeats(seats);
    Matrix->FindFormAction(QStringLiteral("MATCOLFILTER_UNSEATED"))->trigger();
    ASSERT_EQ(Matrix->Matrix()->ColCount(), 3);
    seats[0]->SetGuest(Anna);
    ASSERT_EQ(Anna->GetSeat(), seats[0]);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Matrix->Matrix()->ColCount() == 2; })) << Matrix->Matrix()->ColCount();
    Anna->Unseat();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Matrix->Matrix()->ColCount() == 3; })) << Matrix->Matrix()->ColCount();
}

TEST_F(RelationMatrix, FollowsTheGuestListAndShowsAnEmptyEventBlocked) {
    TQV_Guest* dora = AddGuest(QStringLiteral("Dora"), QStringLiteral("Dunn"));
    Form->Hub()->NotifyGuestListChange(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Matrix->Matrix()->RowCount() == 4; })) << Matrix->Matrix()->RowCount();
    EXPECT_EQ(Matrix->Matrix()->GetRowGuest(3), dora);

    // A removed guest is never painted from the old model (the sanitizer sees to that).
    TQV_Guest::Delete(dora);
    Form->Hub()->NotifyGuestListChange(true);
    Matrix->Grid()->viewport()->grab();
    Matrix->Grid()->horizontalHeader()->viewport()->grab();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Matrix->Matrix()->RowCount() == 3; })) << Matrix->Matrix()->RowCount();

    for (TQV_Guest* g : {Anna, Ben, Cleo}) TQV_Guest::Delete(g);
    Form->Hub()->NotifyGuestListChange(true);
    Matrix->UpdateRelationMatrix();
    EXPECT_EQ(Matrix->Matrix()->RowCount(), 0);
    EXPECT_EQ(Matrix->Grid()->model()->rowCount(), 1); // with the header: a 2 x 2 grid
    EXPECT_EQ(Matrix->Grid()->model()->columnCount(), 1);
    Matrix->SetCurrentCell(0, 0);
    QTest::keyClick(Grid(), Qt::Key_3);
    EXPECT_TRUE(Matrix->StatusText().isEmpty());
}

TEST_F(RelationMatrix, ReachableFromTheWindowMenu) {
    QAction* window = Form->WindowServices()->FindAction(QStringLiteral("WINDOW_RELATIONMATRIX"));
    ASSERT_NE(window, nullptr);
    Form->ShowToolWindow(Matrix, false);
    Form->WindowServices()->UpdateActions();
    EXPECT_TRUE(window->isEnabled());
    window->trigger();
    EXPECT_TRUE(Matrix->isVisible());
}

// Review pictures: the matrix with escorts and the relation menu, in English and German.
TEST_F(RelationMatrix, ReviewPictures) {
    const char* names[][2] = {{"Dora", "Dunn"}, {"Emil", "Eck"}, {"Fay", "Fox"}, {"Gus", "Gray"}, {"Hana", "Holm"}};
    QList<TQV_Guest*> guests{Anna, Ben, Cleo};
    for (const auto& n : names) guests.append(AddGuest(QString::fromLatin1(n[0]), QString::fromLatin1(n[1])));
    guests[0]->AddEscortLink(guests[1], 3);
    guests[1]->AddEscortLink(guests[0], 3);
    guests[2]->AddGuestLink(guests[3], 5);
    guests[3]->AddGuestLink(guests[2], -2);
    guests[4]->AddGuestLink(guests[6], 4);
    guests[5]->AddGuestLink(guests[7], -5);
    guests[7]->AddEscortLink(guests[6], -1);
    Form->resize(1100, 720);
    Form->ShowToolWindow(Matrix, false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    ASSERT_TRUE(test::ChooseMenuPath(Form->menuBar(), {QStringLiteral("Window"), QStringLiteral("Relation Matrix")}));
    ASSERT_TRUE(Matrix->isVisible());
    Matrix->UpdateRelationMatrix();
    Select(guests[2], guests[3]);
    QDir().mkpath(test::ArtifactDir());
    for (const char* lang : {"EN", "DE"}) {
        SetLanguage(QString::fromLatin1(lang));
        Form->ApplyLanguage();
        Form->WindowServices()->UpdateActions();
        QApplication::processEvents();
        EXPECT_TRUE(Form->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("relation_matrix_%1.png").arg(QLatin1String(lang)))));
        QTest::keyClick(Grid(), Qt::Key_Space);
        QMenu* menu = Matrix->RelationMenu();
        ASSERT_TRUE(menu->isVisible());
        EXPECT_TRUE(menu->grab().save(QDir(test::ArtifactDir()).filePath(QStringLiteral("relation_matrix_menu_%1.png").arg(QLatin1String(lang)))));
        menu->hide();
    }
    SetLanguage(QStringLiteral("EN"));
    Form->ApplyLanguage();
}

} // namespace
} // namespace qv
