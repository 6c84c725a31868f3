// The small controls: image list display and image combo box, the flat page control, the
// dialogs in the program's colours, and the thin control subclasses.

#include "common/test_support.h"

#include "controls/flat_page_control.h"
#include "controls/image_controls.h"
#include "controls/small_controls.h"
#include "controls/themed_dialogs.h"
#include "foundation/gp_image_list.h"
#include "foundation/graphics_resources.h"
#include "foundation/localization.h"
#include "foundation/named_image_list.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

using test::SolidImage;

// Puts the small controls through clicks, keys and setters, and checks what they draw, signal or
// hand to their handlers. Drawing is judged by pixels: Shot renders a widget into a picture, shown
// or not, and converts it to ARGB32 so that a pixel compares directly with qRgb(). Tests that
// depend on mouse or layout show the widget first and wait until it is exposed. Two fixtures, one
// for pages and one for a checkable tree, record what a handler saw at the moment it ran, because
// that state is gone once the change is over.
QImage Shot(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

TEST(ImageControls, DisplayFillsItselfWithTheEntry) {
    InitGraphicsResources();
    TGPImageList images;
    ASSERT_EQ(images.AddGPImage(QStringLiteral("a"), SolidImage(20, 12, qRgb(0, 160, 0))), 0);
    ASSERT_EQ(images.AddGPImage(QStringLiteral("b"), SolidImage(20, 12, qRgb(200, 0, 0))), 1);
    TImageListDisplay display;
    display.SetImages(&images);
    // The display takes the size of the list's pictures as soon as it gets the list, before an
    // index is set.
    EXPECT_EQ(display.size(), QSize(20, 12));
    display.SetImageIndex(1);
    display.resize(40, 24); // the entry is drawn over the whole control
    const QImage shot = Shot(display);
    EXPECT_EQ(shot.pixel(1, 1), qRgb(200, 0, 0));
    // This point lies outside the picture's own 20 × 12 pixels, so it is red only if the entry was
    // stretched to 40 × 24.
    EXPECT_EQ(shot.pixel(38, 22), qRgb(200, 0, 0));

    TImageListDisplay empty; // without a list nothing is drawn and nothing fails
    empty.resize(10, 10);
    Shot(empty);
}

TEST(ImageControls, ComboHasOneItemPerPictureAndDrawsIt) {
    TNamedImageList list(24, 24);
    list.AddImage(QStringLiteral("red"), SolidImage(24, 24, qRgb(220, 0, 0)));
    list.AddImage(QStringLiteral("blue"), SolidImage(24, 24, qRgb(0, 0, 220)));
    TImageComboBox combo;
    combo.SetImageList(&list);
    ASSERT_EQ(combo.count(), 2);
    // The item's text and its data both hold the picture's index, not its name "blue".
    EXPECT_EQ(combo.itemText(1), QStringLiteral("1"));
    EXPECT_EQ(combo.itemData(1).toInt(), 1);
    QStyleOptionViewItem option;
    // Two pixels more than the picture's height of 24.
    EXPECT_EQ(combo.itemDelegate()->sizeHint(option, combo.model()->index(0, 0)).height(), 26);
    combo.setCurrentIndex(1);
    combo.resize(80, 34);
    const QImage shot = Shot(combo);
    int blue = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            blue += shot.pixel(x, y) == qRgb(0, 0, 220);
    // The picture has 24 × 24 = 576 pixels. Asking for more than 480 of pure blue proves it is
    // drawn at about full size and leaves room for a few covered rows.
    EXPECT_GT(blue, 24 * 20);

    // Without a list the items are empty and drawing them fails in nothing.
    combo.SetImageList(nullptr);
    EXPECT_EQ(combo.count(), 0);
    Shot(combo);
}

// A flat page control with four pages, the third hidden; records what the handler was told.
struct PageFixture {
    TFlatPageControl pages;
    // The target index as the handler read it, one entry for each time it was asked, refusals
    // included.
    QList<int> targets;
    // The answer the handler gives; a test sets it to false to have the next changes refused.
    bool allow = true;
    PageFixture() {
        for (const char* name : {"One", "Two", "Three", "Four"})
            pages.addTab(new QLabel(QString::fromLatin1(name)), QString::fromLatin1(name));
        pages.setTabVisible(2, false);
        pages.resize(400, 200);
        // The handler is set after the pages are added and one is hidden, so building the control
        // leaves nothing in targets and a test's first click is its first entry.
        pages.SetOnChanging([this](TFlatPageControl* sender, bool& allowed) {
            targets.append(sender->GetTargetIndex());
            allowed = allow;
        });
        pages.show();
    }
    // The index counts the hidden page too, and the point is in the tab bar's own coordinates, so
    // clicks must be sent to the tab bar.
    QPoint TabCentre(int i) { return pages.tabBar()->tabRect(i).center(); }
};

TEST(FlatPageControl, HandlerHearsTheTargetAndMayRefuse) {
    PageFixture f;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.pages));
    QTest::mouseClick(f.pages.tabBar(), Qt::LeftButton, {}, f.TabCentre(1));
    EXPECT_EQ(f.targets, QList<int>{1});
    EXPECT_EQ(f.pages.currentIndex(), 1);
    EXPECT_EQ(f.pages.GetTargetIndex(), -1); // only while the handler runs

    // Right skips the hidden page; Left goes back.
    QTest::keyClick(f.pages.tabBar(), Qt::Key_Right);
    // From page 1 the next index would be 2, which is hidden, so the handler is asked about 3 at
    // once and never about 2.
    EXPECT_EQ(f.targets.last(), 3);
    EXPECT_EQ(f.pages.currentIndex(), 3);
    QTest::keyClick(f.pages.tabBar(), Qt::Key_Left);
    EXPECT_EQ(f.targets.last(), 1);

    f.allow = false;
    QTest::mouseClick(f.pages.tabBar(), Qt::LeftButton, {}, f.TabCentre(0));
    // The handler was asked about page 0, yet the refusal leaves page 1 current.
    EXPECT_EQ(f.targets.last(), 0);
    EXPECT_EQ(f.pages.currentIndex(), 1);

    // Clicking beside the tabs changes nothing and asks nothing.
    const int asked = int(f.targets.size());
    // Two pixels from the right end of the bar, which must lie beyond the last tab for this check
    // to mean anything.
    QTest::mouseClick(f.pages.tabBar(), Qt::LeftButton, {},
                      QPoint(f.pages.tabBar()->width() - 2, 3));
    EXPECT_EQ(f.targets.size(), asked);

    // A change made by the program with the mouse away from the tabs has no known target.
    f.allow = true;
    // The pointer is put on the page's body, below the tabs of the 400 × 200 control, so that it
    // is over no tab.
    QCursor::setPos(f.pages.mapToGlobal(QPoint(200, 150)));
    EXPECT_TRUE(f.pages.SetActivePageIndex(0));
    // The change to page 0 goes through although the handler reads -1, so a handler must not use
    // the target as a page index unchecked.
    EXPECT_EQ(f.targets.last(), -1);
    EXPECT_EQ(f.pages.currentIndex(), 0);
}

TEST(FlatPageControl, WithoutHandlerEveryChangeIsAllowed) {
    TFlatPageControl pages;
    pages.addTab(new QLabel(QStringLiteral("a")), QStringLiteral("A"));
    pages.addTab(new QLabel(QStringLiteral("b")), QStringLiteral("B"));
    pages.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pages));
    QTest::mouseClick(pages.tabBar(), Qt::LeftButton, {}, pages.tabBar()->tabRect(1).center());
    EXPECT_EQ(pages.currentIndex(), 1);
    QTest::keyClick(pages.tabBar(), Qt::Key_Right); // wraps to the first visible page
    EXPECT_EQ(pages.currentIndex(), 0);
    EXPECT_TRUE(pages.documentMode());
}

TEST(ThemedDialogs, BackgroundColourReachesDialogAndLabelsNotEdits) {
    TQVFindDialog find;
    // Taken before the dialog is coloured, as the value the edit's field must still have
    // afterwards.
    const QColor base = find.FindEdit()->palette().color(QPalette::Base);
    const QColor scheme(226, 226, 240);
    find.SetBackgroundColor(scheme);
    EXPECT_EQ(find.palette().color(QPalette::Window), scheme);
    for (QLabel* label : find.findChildren<QLabel*>())
        EXPECT_EQ(label->palette().color(QPalette::Window), scheme);
    EXPECT_EQ(find.FindEdit()->palette().color(QPalette::Base), base);
    // The system's button colour takes the scheme off again: the dialog returns to the
    // application's own window colour.
    find.SetBackgroundColor(SystemButtonFace());
    EXPECT_EQ(find.palette().color(QPalette::Window),
              QApplication::palette().color(QPalette::Window));

    QPrinter printer;
    TQVPrintDialog print(&printer);
    // A dialog that was never coloured reports the system's button colour, the same value that
    // removes a scheme.
    EXPECT_EQ(print.BackgroundColor(), SystemButtonFace());
    print.SetBackgroundColor(scheme);
    EXPECT_EQ(print.palette().color(QPalette::Window), scheme);
    TQVPrinterSetupDialog setup(&printer);
    setup.SetBackgroundColor(scheme);
    EXPECT_EQ(setup.palette().color(QPalette::Window), scheme);
    TQVOpenDialog open;
    // Qt's palette does not reach the platform's own file dialog, so the colour can show only in
    // the one Qt draws.
    EXPECT_TRUE(open.testOption(QFileDialog::DontUseNativeDialog));
    open.SetBackgroundColor(scheme);
    EXPECT_EQ(open.palette().color(QPalette::Window), scheme);
}

TEST(ThemedDialogs, FindNextTellsTheTextAndOptions) {
    TQVFindDialog find;
    QSignalSpy spy(&find, &TQVFindDialog::FindNext);
    // There is nothing to search for yet; typing a text is what enables the button for the click
    // below.
    EXPECT_FALSE(find.FindNextButton()->isEnabled());
    find.show();
    QTest::keyClicks(find.FindEdit(), QStringLiteral("Berg"));
    QTest::mouseClick(find.FindNextButton(), Qt::LeftButton);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("Berg"));
    // Arguments 1 to 3 are the options, here as a fresh dialog has them: off, off, on.
    EXPECT_FALSE(spy.at(0).at(1).toBool());
    EXPECT_FALSE(spy.at(0).at(2).toBool());
    EXPECT_TRUE(spy.at(0).at(3).toBool());
    // The dialog stays open after a search so that the next one can follow.
    EXPECT_TRUE(find.isVisible());
}

// A model whose children follow their parent's check box.
struct CheckTree {
    // Declared before the tree and so destroyed after it: the tree does not outlive its model.
    QStandardItemModel model;
    TQVVirtualStringTree tree;
    QList<std::pair<QString, QString>> seen; // item changed, CheckNode at that moment
    CheckTree() {
        auto* parent = new QStandardItem(QStringLiteral("Table 1"));
        parent->setCheckable(true);
        for (const char* name : {"Seat 1", "Seat 2"}) {
            auto* child = new QStandardItem(QString::fromLatin1(name));
            child->setCheckable(true);
            parent->appendRow(child);
        }
        model.appendRow(parent);
        // Connected after the items are in the model, so building them is not recorded in seen.
        QObject::connect(&model, &QStandardItemModel::itemChanged, [this](QStandardItem* item) {
            const QModelIndex node = tree.CheckNode();
            seen.append({item->text(), node.isValid() ? node.data().toString() : QString()});
            // Setting a child's state raises itemChanged again inside this handler. A click on the
            // parent thus records three entries: Table 1, Seat 1, Seat 2. It ends there because
            // the seats have no children.
            for (int i = 0; i < item->rowCount(); ++i)
                item->child(i)->setCheckState(item->checkState());
        });
        tree.setModel(&model);
        tree.expandAll();
        tree.resize(300, 200);
        tree.show();
    }
};

TEST(SmallControls, TreeCheckNodeIsTheClickedNodeThroughout) {
    CheckTree t;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&t.tree));
    const QModelIndex parent = t.model.index(0, 0);
    // The check box has no widget of its own to click, so its place is asked of the style, with an
    // option describing the row much as the tree would.
    QStyleOptionViewItem option;
    option.initFrom(t.tree.viewport());
    option.rect = t.tree.visualRect(parent);
    // Without this feature the style lays out no check box, and the rectangle would not show where
    // to click.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box =
        t.tree.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &t.tree);
    QTest::mouseClick(t.tree.viewport(), Qt::LeftButton, {}, box.center());
    ASSERT_EQ(t.model.item(0)->checkState(), Qt::Checked);
    // The parent and its two seats. While the seats change in turn, CheckNode() must still name
    // the clicked row, so a handler can tell the cause from what followed.
    ASSERT_EQ(t.seen.size(), 3);
    for (const auto& [item, node] : t.seen)
        EXPECT_EQ(node, QStringLiteral("Table 1")) << item.toStdString();
    // The node is cleared once the click is over.
    EXPECT_FALSE(t.tree.CheckNode().isValid());

    // A change no click caused.
    t.seen.clear();
    t.model.item(0)->child(0)->setCheckState(Qt::Unchecked);
    // A single entry, as a seat has no children to pass its state to, and with an empty node, as
    // no click was under way.
    ASSERT_EQ(t.seen.size(), 1);
    EXPECT_TRUE(t.seen.at(0).second.isEmpty());
}

TEST(SmallControls, TreeActionsOnlyThroughTheHandler) {
    TQVVirtualStringTree tree;
    QAction copy;
    int ran = 0;
    QObject::connect(&copy, &QAction::triggered, [&] { ++ran; });
    // With no handler set the action counts as not handled.
    EXPECT_FALSE(tree.ExecuteAction(&copy));
    // Both answers are tried, since the result must be what the handler put in handled and not
    // merely that one was called.
    for (const bool handles : {true, false}) {
        int asked = 0;
        tree.SetOnExecuteAction([&](TQVVirtualStringTree* sender, QAction* a, bool& handled) {
            EXPECT_EQ(sender, &tree);
            EXPECT_EQ(a, &copy);
            ++asked;
            handled = handles;
        });
        EXPECT_EQ(tree.ExecuteAction(&copy), handles);
        EXPECT_EQ(asked, 1);
    }
    EXPECT_EQ(ran, 0); // the tree never runs an action itself
}

TEST(SmallControls, DragListSelectsNothingButStartsDrags) {
    TDragListViewEx list;
    list.setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Type")});
    auto* item = new QTreeWidgetItem(&list, {QStringLiteral("Name"), QStringLiteral("Text")});
    // Pure red, so that the pixel check at the end would find the icon if column 1 drew it.
    item->setIcon(1, QIcon(QPixmap::fromImage(SolidImage(16, 16, qRgb(255, 0, 0)))));
    QTreeWidgetItem* dragged = nullptr;
    list.SetOnStartDrag([&](TDragListViewEx*, QTreeWidgetItem* i) { dragged = i; });
    list.resize(300, 150);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QPoint at = list.visualItemRect(item).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(item->isSelected());
    // A click does not even make the item current, and a press without movement starts no drag.
    EXPECT_EQ(list.currentItem(), nullptr);
    EXPECT_EQ(dragged, nullptr);

    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, at);
    // Qt takes a move as a drag only from startDragDistance() on; five pixels more are clearly
    // past it.
    const QPoint to = at + QPoint(QApplication::startDragDistance() + 5, 0);
    // The event is built by hand so that it says the left button is held. NoButton is the button
    // that caused the event, and a move has none.
    QMouseEvent move(QEvent::MouseMove, to, list.viewport()->mapToGlobal(to), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(dragged, item);
    EXPECT_FALSE(item->isSelected());

    // The second column shows no picture.
    const QImage shot = Shot(list);
    // visualRect() counts from the viewport, while the picture shows the whole list with its
    // header, so the cell is shifted by the viewport's place in the list.
    const QRect cell = list.visualRect(list.model()->index(0, 1))
                           .translated(list.viewport()->mapTo(&list, QPoint(0, 0)));
    // One line through the middle of the cell is enough: a 16-pixel icon centred in the row would
    // cross it.
    for (int x = cell.left(); x <= cell.right(); ++x)
        EXPECT_NE(shot.pixel(x, cell.center().y()), qRgb(255, 0, 0));
}

TEST(SmallControls, ColouredBarsPanelsAndCombos) {
    TQVColoredStatusBar status;
    status.SetColor(Qt::red);
    status.resize(200, 24);
    EXPECT_EQ(Shot(status).pixel(100, 12), qRgb(255, 0, 0));

    TQVToolbar toolbar;
    toolbar.SetColor(QColor(0, 128, 255));
    toolbar.resize(200, 30);
    EXPECT_EQ(Shot(toolbar).pixel(150, 15), qRgb(0, 128, 255));

    TchdXPPanel panel;
    EXPECT_TRUE(panel.autoFillBackground());
    // This attribute tells Qt that the widget paints all of its area itself, so nothing behind it
    // is drawn first. The filled background checked above belongs with it.
    EXPECT_TRUE(panel.testAttribute(Qt::WA_OpaquePaintEvent));

    TFlatComboBox combo;
    EXPECT_EQ(combo.palette().color(QPalette::Text), QColor(Qt::black));
    // Both roles are checked because a style may draw the text of a combo that cannot be edited in
    // ButtonText instead of Text.
    EXPECT_EQ(combo.palette().color(QPalette::ButtonText), QColor(Qt::black));
}

TEST(SmallControls, ScrollBoxReportsScrollsAndMayKeepTheView) {
    TQVScrollBox box;
    // Made without a parent; setWidget() gives it to the box, which deletes it.
    auto* inner = new QWidget;
    inner->resize(300, 2000);
    auto* top = new QLineEdit(inner);
    top->move(5, 5);
    // Created after top, so it follows top in the tab order. At y = 1900 it is far outside the
    // box's 200 pixels.
    auto* bottom = new QLineEdit(inner);
    bottom->move(5, 1900);
    box.setWidget(inner);
    box.resize(200, 200);
    QList<QScrollBar*> scrolled;
    box.SetOnScrollNotify([&](QScrollBar* bar) { scrolled.append(bar); });
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    box.verticalScrollBar()->setValue(50);
    ASSERT_FALSE(scrolled.isEmpty());
    EXPECT_EQ(scrolled.last(), box.verticalScrollBar());

    // Tab to the field far below: scrolled into view, unless that is switched off.
    for (const bool scrollInView : {false, true}) {
        SCOPED_TRACE(scrollInView);
        // Back to the top for each pass, so that a value above 0 can come only from the move of
        // the focus.
        box.verticalScrollBar()->setValue(0);
        box.SetEnableScrollInView(scrollInView);
        top->setFocus();
        QTest::keyClick(top, Qt::Key_Tab);
        // The focus moves in both passes; the setting decides only whether the view follows it.
        EXPECT_TRUE(bottom->hasFocus());
        EXPECT_EQ(box.verticalScrollBar()->value() > 0, scrollInView);
    }
}

TEST(SmallControls, CrossGridRepaintsACellWithItsMirror) {
    QStandardItemModel model(6, 6);
    TQVCrossGrid grid;
    grid.setModel(&model);
    grid.resize(600, 600);
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    EXPECT_EQ(grid.horizontalHeader()->height(), 80);
    EXPECT_EQ(grid.verticalHeader()->width(), 80);
    // One call must mark both the cell at row 3, column 1 and its mirror at row 1, column 3.
    grid.UpdateCell(1, 3);
    EXPECT_TRUE(grid.LastInvalidated().contains(grid.visualRect(model.index(3, 1)).center()));
    EXPECT_TRUE(grid.LastInvalidated().contains(grid.visualRect(model.index(1, 3)).center()));
    grid.InvalidateRowCells(2);
    EXPECT_TRUE(grid.LastInvalidated().contains(grid.visualRect(model.index(2, 0)).center()));
    // Columns 0 and 5 are the two ends of row 2, so the whole row is marked.
    EXPECT_TRUE(grid.LastInvalidated().contains(grid.visualRect(model.index(2, 5)).center()));
    // This is the mirror of row 2, column 3: repainting a row does not take in the mirrored cells,
    // unlike UpdateCell().
    EXPECT_FALSE(grid.LastInvalidated().contains(grid.visualRect(model.index(3, 2)).center()));
}

TEST(SmallControls, ReviewPicture) {
    QTemporaryDir user;
    // The environment belongs to the whole process, so the old values are kept here and put back
    // at the end for the tests that follow.
    const QByteArray oldProgram = qgetenv("QUORVEL_PROGRAM_DIR");
    const QByteArray oldUser = qgetenv("QUORVEL_USER_DIR");
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
    qputenv("QUORVEL_USER_DIR", QFile::encodeName(user.path()));
    SetLanguage(QStringLiteral("EN"));

    QWidget window;
    window.setAutoFillBackground(true);
    // The layout belongs to the window, and widgets added to it become the window's children, so
    // they are deleted with it.
    auto* layout = new QVBoxLayout(&window);
    auto* pages = new TFlatPageControl;
    pages->SetColor(QColor(226, 226, 240));
    pages->addTab(new QLabel(QStringLiteral("Guest data")), QStringLiteral("Guest"));
    pages->addTab(new QLabel(QStringLiteral("Notes")), QStringLiteral("Notes"));
    layout->addWidget(pages);
    auto* list = new TDragListViewEx;
    list->setHeaderLabels({QStringLiteral("Field"), QStringLiteral("Type")});
    // An item made with the list as its parent adds itself to the list, which then owns it.
    new QTreeWidgetItem(list, {QStringLiteral("First name"), QStringLiteral("Text")});
    new QTreeWidgetItem(list, {QStringLiteral("Arrival"), QStringLiteral("Date")});
    list->SetHeaderColor(QColor(60, 90, 140));
    list->SetHeaderTextColor(Qt::white);
    list->SetColoredHeader(true);
    layout->addWidget(list);
    TNamedImageList images(24, 24);
    images.AddImage(QStringLiteral("green"), SolidImage(24, 24, qRgb(0, 150, 60)));
    auto* combo = new TImageComboBox;
    combo->SetImageList(&images);
    layout->addWidget(combo);
    auto* find = new TQVFindDialog;
    // This drops the dialog's own window type, so the layout places it inside the window like any
    // other widget.
    find->setWindowFlags(Qt::Widget);
    find->SetBackgroundColor(QColor(226, 226, 240));
    find->SetFindText(QStringLiteral("Berg"));
    layout->addWidget(find);
    auto* status = new TQVColoredStatusBar;
    status->SetColor(QColor(250, 220, 120));
    status->showMessage(QStringLiteral("12 guests seated"));
    layout->addWidget(status);
    window.resize(460, 440);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Saving a picture creates no folder, so it has to exist first. The one thing checked is that
    // the file is written; its look is left to a person.
    QDir().mkpath(test::ArtifactDir());
    const QString path = test::ArtifactDir() + QStringLiteral("/small_controls.png");
    EXPECT_TRUE(window.grab().save(path)) << path.toStdString();

    qputenv("QUORVEL_PROGRAM_DIR", oldProgram);
    qputenv("QUORVEL_USER_DIR", oldUser);
}

} // namespace
} // namespace qv
