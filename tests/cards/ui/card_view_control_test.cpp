// The card view with real mouse and key events: coordinates, the resize handles, selecting,
// moving, rubber bands, help lines, the tools, the clipboard, duplicates, groups, printing and
// the cursors.

#include "cards/ui/card_view_control.h"
#include "common/test_support.h"
#include "shell/cursors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QMimeData>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace qv;

namespace {

// A picture object without a picture: cheap, selectable, of the card's own kinds.
TQV_CardObject* Box(TQV_CardObject* parent, float x, float y, float w, float h) {
    auto* o = new TQV_CardImageObject(x, y, w, h, QString());
    parent->AddChild(o);
    return o;
}

// Puts an 85 x 54 mm card into a view inside a shown scroll area. View is a plain pointer because
// the scroll area owns the control; the canvas and the help lines belong to the fixture and the
// view only points to them.
class CardView : public ::testing::Test {
protected:
    void SetUp() override {
        Area = std::make_unique<QScrollArea>();
        Area->resize(500, 400);
        View = new TQV_CardViewControl;
        Area->setWidget(View);
        Canvas = std::make_unique<TQV_CardCanvas>(nullptr, TGPRectF{0, 0, 85, 54});
        View->SetObjTree(Canvas.get());
        View->SetHelpLines(&Lines);
        // Answers the request for a new text without opening a window. A test sets NextText and
        // TextAccepted beforehand, and TextDialogs counts how often the view asked.
        View->NewTextDialog = [this](TCardNewText& t) {
            ++TextDialogs;
            t = NextText;
            return TextAccepted;
        };
        Area->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Area.get()));
        View->grab(); // a paint: the control knows the screen resolution from now on
        ASSERT_GT(View->DPI().x(), 0);
        // The key test later checks that Tab leaves the focus in the view, so the view must have
        // it from the start.
        View->setFocus();
    }
    void TearDown() override {
        // The view lets go of the tree first, then the scroll area deletes the view. View dangles
        // from there on, while the canvas and the lines it pointed to are still alive.
        View->SetObjTree(nullptr);
        Area.reset();
    }

    // The pixel of a card point (mm).
    QPoint Px(double x, double y) const {
        // Rounds to the nearest pixel, so a point can be off by half a pixel: about 0.13 mm at 96
        // dpi and 100 %. The tests that use the mouse therefore allow small tolerances.
        return {int(std::lround(View->MMToPixelsX(x))), int(std::lround(View->MMToPixelsY(y)))};
    }
    void Press(QPointF mm, Qt::KeyboardModifiers mods = {}) { QTest::mousePress(View, Qt::LeftButton, mods, Px(mm.x(), mm.y())); }
    void Release(QPointF mm, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseRelease(View, Qt::LeftButton, mods, Px(mm.x(), mm.y()));
    }
    void MoveTo(QPointF mm, Qt::KeyboardModifiers mods = {}, Qt::MouseButtons buttons = Qt::LeftButton) {
        const QPoint at = Px(mm.x(), mm.y());
        // A move changes no button, so the button is NoButton, while the held ones go into
        // buttons; NoButton there makes it a mere hover. sendEvent delivers at once, so the view's
        // state can be checked on return.
        QMouseEvent move(QEvent::MouseMove, at, View->mapToGlobal(at), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(View, &move);
    }
    // Press, moves in steps, release: a real drag with the left button.
    void Drag(QPointF from, QPointF to, Qt::KeyboardModifiers mods = {}) {
        Press(from, mods);
        // The steps go by quarters and end on the target. From (15, 15) to (7, 25) the mouse
        // passes (13, 17.5), (11, 20) and (9, 22.5).
        for (int i = 1; i <= 4; ++i) MoveTo(from + (to - from) * i / 4, mods);
        Release(to, mods);
    }
    void Click(QPointF mm, Qt::KeyboardModifiers mods = {}) {
        Press(mm, mods);
        Release(mm, mods);
    }
    QList<TQV_CardObject*> Selected() { return View->SelectedObjects(); }
    // Writes the whole tree as text, so two equal strings show that a step neither added an object
    // nor changed a written value.
    QString CanvasXML() const {
        QString xml;
        Canvas->WriteXML(xml);
        return xml;
    }

    std::unique_ptr<QScrollArea> Area;
    TQV_CardViewControl* View = nullptr;
    std::unique_ptr<TQV_CardCanvas> Canvas;
    THelpLines Lines;
    TCardNewText NextText;
    bool TextAccepted = true;
    int TextDialogs = 0;
};

// Does without the fixture, because SetUp paints the view and the state before the first paint
// would be gone. With no resolution known, GetPoint gives the origin and FitSize falls back to the
// viewport's size.
TEST(CardViewAlone, BeforeTheFirstPaintEveryPointIsTheOrigin) {
    QScrollArea area;
    area.resize(300, 200);
    auto* view = new TQV_CardViewControl;
    area.setWidget(view);
    TQV_CardCanvas canvas(nullptr, {0, 0, 85, 54});
    view->SetObjTree(&canvas);
    EXPECT_EQ(view->GetPoint(QPointF(120, 80)), QPointF(0, 0));
    view->FitSize();
    EXPECT_EQ(view->size(), area.viewport()->size());
    // The canvas is declared after the scroll area and so is destroyed before the view; the view
    // must drop its pointer first.
    view->SetObjTree(nullptr);
}

TEST_F(CardView, PixelsAndMillimetresFollowTheZoom) {
    const double dpi = View->DPI().x();
    View->SetZoomFactor(200);
    const QPointF mm = View->GetPoint(QPointF(dpi, dpi)); // one inch of pixels at 200 %
    // An inch is 25.4 mm, and at double size one inch of screen shows half of that, 12.7 mm.
    EXPECT_NEAR(mm.x(), 12.7, 1e-9);
    EXPECT_NEAR(View->MMToPixelsX(12.7), dpi, 1e-9);
    // The control is the card plus 15 pixels, never smaller than the scroll area's client.
    View->SetZoomFactor(400);
    // At 96 dpi this is 85 / 25.4 * 96 * 4 + 15, rounded to 1300 pixels. The zoom has to be this
    // large for the card to outgrow the 500 x 400 scroll area.
    EXPECT_EQ(View->width(), std::lround(85 / 25.4 * dpi * 4 + 15));
    EXPECT_EQ(View->height(), std::lround(54 / 25.4 * View->DPI().y() * 4 + 15));
    // At 96 dpi the card would need only some 47 pixels of width here, so the viewport's size
    // wins.
    View->SetZoomFactor(10);
    EXPECT_EQ(View->size(), Area->viewport()->size());
}

// Every handle with and without Shift: a rectangle of 40 x 20 at (10, 10), the mouse moved by
// (4, 3) mm; a drag across the opposite side turns the rectangle the right way round again.
TEST_F(CardView, ResizeHandlesWithAndWithoutKeepingTheAspect) {
    TQV_CardObject* obj = Box(Canvas.get(), 10, 10, 40, 20);
    // With Shift the 2:1 shape is kept and the edges opposite the handle stay put. A corner takes
    // the smaller fit: bottom-right would give 44 x 23, and 44 wide asks for 22 high, so 44 x 22;
    // top-left would give 36 x 17, and 17 high asks for 34 wide, so 34 x 17 with the left edge at
    // 50 - 34 = 16. A side handle sets its own length and the other follows: bottom gives 23 high,
    // so 46 wide. In the last two cases the dragged edge passes the opposite one and the two swap
    // roles.
    const struct {
        THitTestRegion Handle;
        bool Shift;
        QPointF Delta;
        TGPRectF Expected;
    } cases[] = {
        {htLTHandle, false, {4, 3}, {14, 13, 36, 17}}, {htRTHandle, false, {4, 3}, {10, 13, 44, 17}},
        {htRBHandle, false, {4, 3}, {10, 10, 44, 23}}, {htLBHandle, false, {4, 3}, {14, 10, 36, 23}},
        {htLHandle, false, {4, 3}, {14, 10, 36, 20}},  {htRHandle, false, {4, 3}, {10, 10, 44, 20}},
        {htTHandle, false, {4, 3}, {10, 13, 40, 17}},  {htBHandle, false, {4, 3}, {10, 10, 40, 23}},
        {htLTHandle, true, {4, 3}, {16, 13, 34, 17}},  {htRTHandle, true, {4, 3}, {10, 13, 34, 17}},
        {htRBHandle, true, {4, 3}, {10, 10, 44, 22}},  {htLBHandle, true, {4, 3}, {14, 10, 36, 18}},
        {htLHandle, true, {4, 3}, {14, 10, 36, 18}},   {htRHandle, true, {4, 3}, {10, 10, 44, 22}},
        {htTHandle, true, {4, 3}, {10, 13, 34, 17}},   {htBHandle, true, {4, 3}, {10, 10, 46, 23}},
        {htRBHandle, false, {-50, 0}, {0, 10, 10, 20}}, {htTHandle, false, {0, 30}, {10, 30, 40, 10}},
    };
    for (const auto& c : cases) {
        // This is the middle of the rectangle, not a handle: only the distance from the start
        // counts. ComputeSizingRect just returns a rectangle, so each case starts from the same 40
        // x 20.
        const QPointF start(30, 20);
        View->BeginSizing(obj, c.Handle, start);
        EXPECT_EQ(View->ComputeSizingRect(start + c.Delta, c.Shift), c.Expected) << int(c.Handle) << c.Shift;
    }
    // Ends the sizing begun by hand above, so that the mouse press below starts from a clean
    // state.
    View->ClearEditObject();

    // The same through the mouse: a press on the bottom-right handle, a move with Shift.
    View->SelectObject(obj, true);
    Press({50, 30});
    EXPECT_EQ(View->CurrentOp(), TQV_CardViewControl::opSizing);
    MoveTo({54, 33}, Qt::ShiftModifier);
    Release({54, 33}, Qt::ShiftModifier);
    const TGPRectF r = obj->ERect();
    // The ratio is checked far more tightly than the width. Pixel rounding shifts how far the
    // mouse moved, but the height still follows from the width.
    EXPECT_NEAR(r.Width / r.Height, 2.0, 1e-4);
    EXPECT_NEAR(r.Width, 44, 0.6);
    EXPECT_EQ(View->CurrentOp(), TQV_CardViewControl::opNone);
}

TEST_F(CardView, PressesSelectAndPreferWhatIsSelected) {
    // The boxes overlap from (20, 15) to (40, 30), and the one added later lies on top. (12, 12)
    // hits only the lower box, (45, 30) only the upper one, and (70, 45) neither.
    TQV_CardObject* below = Box(Canvas.get(), 10, 10, 30, 20);
    TQV_CardObject* above = Box(Canvas.get(), 20, 15, 30, 20);
    QSignalSpy changed(View, &TQV_CardViewControl::SelectionChanged);
    Click({12, 12});
    EXPECT_EQ(Selected(), QList<TQV_CardObject*>{below});
    // On the overlap the selected object wins without Shift; with Shift the top-most.
    Click({25, 20});
    EXPECT_EQ(Selected(), QList<TQV_CardObject*>{below});
    Click({25, 20}, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), (QList<TQV_CardObject*>{below, above}));
    EXPECT_EQ(View->Selection(), (QList<TQV_CardObject*>{below, above}));
    // Ctrl takes one away; a press on the empty card empties the selection.
    Click({45, 30}, Qt::ControlModifier);
    EXPECT_EQ(Selected(), QList<TQV_CardObject*>{below});
    Click({70, 45});
    EXPECT_TRUE(Selected().isEmpty());
    // Four of the five clicks change the selection. The second one picks what is already selected,
    // so the count is only bounded from below.
    EXPECT_GE(changed.count(), 4);
    // The status bar's bounds: whole millimetres, nothing for no selection.
    EXPECT_EQ(View->SelectionRect(), TGPRectF{});
    below->SetERect({10.4f, 10.6f, 30, 20});
    View->SelectObject(below, true);
    View->SelectObject(above, false);
    // The two boxes together span 10.4 to 50 across and 10.6 to 35 down. In whole millimetres that
    // is left 10, top 11, width 40 and height 24.
    EXPECT_EQ(View->SelectionRect(), (TGPRectF{10, 11, 40, 24}));
}

TEST_F(CardView, DraggingMovesTheSelectionButNotPastTheCardsEdges) {
    TQV_CardObject* a = Box(Canvas.get(), 10, 10, 10, 10);
    TQV_CardObject* b = Box(Canvas.get(), 3, 30, 10, 10);
    QSignalSpy modified(View, &TQV_CardViewControl::Modified);
    View->SelectObject(a, true);
    View->SelectObject(b, false);
    // The mouse asks for 8 mm to the left, but b has only 3 mm to the edge, so both boxes move by
    // 3: a from 10 to 7, b from 3 to 0. The 10 mm downwards fit, because b then ends at 50 of 54
    // mm.
    Drag({15, 15}, {7, 25});
    // b stops the move to the left at the card's edge for both; downwards both go on.
    EXPECT_NEAR(a->X(), 7, 0.3);
    EXPECT_NEAR(b->X(), 0, 1e-6);
    EXPECT_NEAR(a->Y(), 20, 0.6);
    EXPECT_NEAR(b->Y(), 40, 0.6);
    EXPECT_GT(modified.count(), 0);
    EXPECT_EQ(View->CurrentOp(), TQV_CardViewControl::opNone);
}

TEST_F(CardView, KeysMoveAndCycleTheSelection) {
    TQV_CardObject* a = Box(Canvas.get(), 12, 10, 10, 10);
    TQV_CardObject* b = Box(Canvas.get(), 30, 20, 10, 10);
    TQV_CardObject* c = Box(Canvas.get(), 50, 30, 10, 10);
    QSignalSpy modified(View, &TQV_CardViewControl::Modified);
    QTest::keyClick(View, Qt::Key_Right); // nothing selected: no change
    EXPECT_EQ(modified.count(), 0);
    View->SelectObject(a, true);
    // An arrow key moves by 1 mm, with Shift by 10 mm. Each row starts where the last one ended,
    // so the order matters: the second Shift+Left starts at 3 mm and stops at the edge instead of
    // going to -7.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        TGPPointF Expected;
    } moves[] = {{Qt::Key_Right, {}, {13, 10}}, {Qt::Key_Down, Qt::ShiftModifier, {13, 20}},
                 {Qt::Key_Left, Qt::ShiftModifier, {3, 20}}, {Qt::Key_Left, Qt::ShiftModifier, {0, 20}},
                 {Qt::Key_Up, {}, {0, 19}}};
    for (const auto& m : moves) {
        QTest::keyClick(View, m.Key, m.Mods);
        EXPECT_EQ((TGPPointF{a->X(), a->Y()}), m.Expected) << m.Key;
    }
    QTest::keyClick(View, Qt::Key_Tab);
    EXPECT_EQ(Selected(), QList<TQV_CardObject*>{b});
    // Tab goes through the objects in the order they were added, and Ctrl keeps what was already
    // selected.
    QTest::keyClick(View, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (QList<TQV_CardObject*>{b, c}));
    QTest::keyClick(View, Qt::Key_Tab); // from c round to the first
    EXPECT_EQ(Selected(), QList<TQV_CardObject*>{a});
    // Qt reports Shift+Tab as a key of its own, Backtab, which is why both are sent.
    QTest::keyClick(View, Qt::Key_Backtab, Qt::ShiftModifier); // and back round to the last
    EXPECT_EQ(Selected(), QList<TQV_CardObject*>{c});
    // By default Qt uses Tab to move the focus to another widget, so the view has to keep these
    // keys for itself.
    EXPECT_TRUE(View->hasFocus());
    QSignalSpy removes(View, &TQV_CardViewControl::RemoveObjectRequested);
    // The view only asks for the removal through its signal; whoever listens has to carry it out.
    QTest::keyClick(View, Qt::Key_Delete);
    EXPECT_EQ(removes.count(), 1);
}

TEST_F(CardView, RubberBandsRoundToWholeMillimetresAndTakeWholeObjects) {
    TQV_CardObject* inside = Box(Canvas.get(), 10, 10, 20, 10); // right edge at 30 mm
    Box(Canvas.get(), 25, 25, 20, 10);                           // sticks out below and right
    auto* group = new TQV_CardObjectGroup(nullptr, {12, 22, 5, 5});
    Canvas->AddChild(group);
    // This child also lies within the band, yet the expected selection names only the group: a
    // band picks objects at the top level of the card.
    Box(group, 0, 0, 2, 2);
    // Released at 29.7 mm: rounded to 30, the first object lies inside.
    const QPoint end = Px(29.7, 40);
    // Guards the premise of the test, because Px rounds to whole pixels. At 30 mm or more the box
    // would fit without rounding, and below 29.5 mm the edge would round down to 29.
    ASSERT_GT(View->GetPoint(end).x(), 29.5);
    ASSERT_LT(View->GetPoint(end).x(), 30);
    Press({5, 5});
    EXPECT_EQ(View->CurrentOp(), TQV_CardViewControl::opSelecting);
    QMouseEvent move(QEvent::MouseMove, end, View->mapToGlobal(end), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(View, &move);
    QTest::mouseRelease(View, Qt::LeftButton, {}, end);
    EXPECT_EQ(Selected(), (QList<TQV_CardObject*>{inside, group}));
}

TEST_F(CardView, TheLaterSelectedObjectWinsAHandleBothOffer) {
    TQV_CardObject* a = Box(Canvas.get(), 10, 10, 10, 10);
    TQV_CardObject* b = Box(Canvas.get(), 20, 20, 10, 10);
    View->SelectObject(a, true);
    View->SelectObject(b, false);
    // (20, 20) is a's bottom-right handle and b's top-left one.
    Press({20, 20});
    // Taken as b's top-left corner, the handle moves to 18 while the right edge stays at 30, so b
    // becomes 12 mm wide. Had a won, it would have shrunk instead.
    MoveTo({18, 18});
    Release({18, 18});
    EXPECT_EQ(a->ERect(), (TGPRectF{10, 10, 10, 10}));
    EXPECT_NEAR(b->X(), 18, 0.3);
    EXPECT_NEAR(b->Width(), 12, 0.3);
    // A press on a handle of a selected object keeps the others selected.
    EXPECT_EQ(Selected(), (QList<TQV_CardObject*>{a, b}));
}

TEST_F(CardView, HelpLinesAreDraggedAndDroppedOffTheCard) {
    Lines.AddHelpLine(hlHorz, 20);
    Lines.AddHelpLine(hlVert, 40);
    // Within 2 mm of a line, away from any object.
    Drag({60, 21.5}, {60, 30});
    EXPECT_NEAR(Lines.Items(0).Position, 30, 0.3);
    Drag({41.5, 45}, {50, 45});
    EXPECT_NEAR(Lines.Items(1).Position, 50, 0.3);
    // Released on the card's edge (0 mm) the line stays; left of the card it goes.
    Drag({60, 30}, {60, 0});
    EXPECT_EQ(Lines.Count(), 2);
    EXPECT_NEAR(Lines.Items(0).Position, 0, 1e-6);
    Press({50, 45});
    EXPECT_EQ(View->CurrentOp(), TQV_CardViewControl::opHelpLineDrag);
    // Given in pixels because the point lies left of the control itself, where the position in
    // millimetres is negative.
    const QPoint off(-8, Px(0, 45).y());
    QMouseEvent move(QEvent::MouseMove, off, View->mapToGlobal(off), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(View, &move);
    QTest::mouseRelease(View, Qt::LeftButton, {}, off);
    ASSERT_EQ(Lines.Count(), 1);
    EXPECT_EQ(Lines.Items(0).HelpLineType, hlHorz);
    // Lines added from a ruler: a negative position adds none.
    View->SetVertHelpLine(-1);
    View->SetVertHelpLine(0);
    // One line was left. The call with -1 added nothing and the one with 0 added the second.
    EXPECT_EQ(Lines.Count(), 2);
}

TEST_F(CardView, TheToolsCreateObjectsAndFallBackToSelect) {
    NextText.Text = QStringLiteral("Dear [FIRSTNAME]");
    NextText.FontName = QStringLiteral("DejaVu Sans");
    NextText.FontSize = 14;
    NextText.FontStyle = cfsBold;
    NextText.FontColor = 0xFF112233u;
    NextText.Alignment = caCenter;

    // A cancelled or empty text creates nothing and keeps the tool.
    View->SetCurrentEditMode(TCardEditMode::remText);
    TextAccepted = false;
    Click({10, 10});
    TextAccepted = true;
    NextText.Text.clear();
    Click({10, 10});
    EXPECT_EQ(Canvas->ChildCount(), 0);
    EXPECT_EQ(View->CurrentEditMode(), TCardEditMode::remText);
    NextText.Text = QStringLiteral("Dear [FIRSTNAME]");
    // The spy starts after the tool was chosen and the two failed clicks, so the one change it
    // counts is the fall back to the select tool.
    QSignalSpy modes(View, &TQV_CardViewControl::EditModeChanged);
    Click({10, 12});
    ASSERT_EQ(Canvas->ChildCount(), 1);
    auto* text = dynamic_cast<TQV_CardTextObject*>(Canvas->GetChild(0));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->EType(), qvCardText);
    EXPECT_NEAR(text->X(), 10, 0.3);
    EXPECT_NEAR(text->Y(), 12, 0.3);
    // A click gives a position but no size, so the width has to come from the text itself.
    EXPECT_GT(text->Width(), 0);
    EXPECT_EQ(text->EFontSize(), 14);
    EXPECT_EQ(text->EFontStyle(), cfsBold);
    EXPECT_EQ(text->EFontColor(), 0xFF112233u);
    EXPECT_EQ(text->EAlignment(), caCenter);
    EXPECT_EQ(Selected(), QList<TQV_CardObject*>{text});
    EXPECT_EQ(View->CurrentEditMode(), TCardEditMode::remSelect);
    EXPECT_EQ(modes.count(), 1);

    // A text field drawn from lower right to upper left keeps its negative size.
    View->SetCurrentEditMode(TCardEditMode::remTextRect);
    Drag({60, 40}, {40, 30});
    ASSERT_EQ(Canvas->ChildCount(), 2);
    const TQV_CardObject* field = Canvas->GetChild(1);
    EXPECT_EQ(field->EType(), qvCardTextField);
    // The press point stays the origin, so the size is 40 - 60 = -20 by 30 - 40 = -10. The
    // rectangle is not turned the right way round here, unlike after a resize.
    EXPECT_EQ(field->ERect(), (TGPRectF{60, 40, -20, -10}));
    EXPECT_EQ(View->CurrentEditMode(), TCardEditMode::remSelect);

    // A QR code: 100 x 100 mm at the press point.
    View->SetCurrentEditMode(TCardEditMode::remBarcode);
    Click({5, 6});
    ASSERT_EQ(Canvas->ChildCount(), 3);
    const TQV_CardObject* code = Canvas->GetChild(2);
    EXPECT_EQ(code->EType(), qvCardBarcode);
    EXPECT_NEAR(code->X(), 5, 0.3);
    // The size is fixed and larger than the 85 x 54 mm card; a new code is not trimmed to fit.
    EXPECT_EQ(code->Width(), 100);
    EXPECT_EQ(code->Height(), 100);
    EXPECT_EQ(View->CurrentEditMode(), TCardEditMode::remSelect);
    // The text tool alone asked three times: cancelled, empty and accepted. A fourth request shows
    // that a later tool asks for its text too.
    EXPECT_GE(TextDialogs, 4);
}

TEST_F(CardView, APictureTakesItsNaturalSize) {
    QTemporaryDir dir;
    QImage picture(100, 50, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The two resolutions differ on purpose. A picture of 100 x 50 pixels comes out as a 10 x 10
    // mm square only if each direction uses its own value. PNG stores both, so they survive the
    // saving.
    picture.setDotsPerMeterX(10000); // 254 dpi: 100 pixels are 10 mm
    picture.setDotsPerMeterY(5000);  // 127 dpi: 50 pixels are 10 mm
    const QString file = dir.filePath(QStringLiteral("rose.png"));
    ASSERT_TRUE(picture.save(file));
    QString folderAsked;
    bool choose = false;
    // Answers the request for a file: the first click is cancelled and must leave the card and the
    // tool as they were, the second gets the saved picture. The folder offered is kept for the
    // check below.
    View->ImageDialog = [&](QString& path, const QString& folder) {
        folderAsked = folder;
        path = choose ? file : QString();
        return choose;
    };
    View->SetCurrentEditMode(TCardEditMode::remImage);
    Click({8, 9});
    EXPECT_EQ(Canvas->ChildCount(), 0);
    EXPECT_EQ(View->CurrentEditMode(), TCardEditMode::remImage);
    EXPECT_TRUE(folderAsked.contains(QStringLiteral("clipart"))) << folderAsked.toStdString();
    choose = true;
    Click({8, 9});
    ASSERT_EQ(Canvas->ChildCount(), 1);
    const TGPRectF r = Canvas->GetChild(0)->ERect();
    EXPECT_NEAR(r.X, 8, 0.3);
    EXPECT_NEAR(r.Width, 10, 1e-3);
    EXPECT_NEAR(r.Height, 10, 1e-3);
    EXPECT_EQ(View->CurrentEditMode(), TCardEditMode::remSelect);
}

TEST_F(CardView, CopyPasteAndDuplicate) {
    TQV_CardObject* a = Box(Canvas.get(), 10, 10, 10, 10);
    Canvas->AddChild(TQV_CardTextObject::CreateTextRect({30, 5, 40, 8}, QStringLiteral("Hello"),
                                                        QStringLiteral("DejaVu Sans"), 12, cfsItalic, 0xFF102030u,
                                                        caRight));
    TQV_CardObject* t = Canvas->GetChild(1);
    // The angle is set so that the round trip and the duplicate below have to carry it along.
    t->SetAngle(90);
    Box(Canvas.get(), 60, 40, 5, 5); // not selected
    // The text is selected first although it comes second in the tree, so the check further down
    // can tell the two orders apart.
    View->SelectObject(t, true);
    View->SelectObject(a, false);
    ASSERT_TRUE(View->CanCopy());
    View->CopySelectionToClipboard();
    // Copying empties the selection, which is why the objects are selected again before each later
    // step.
    EXPECT_TRUE(Selected().isEmpty());
    EXPECT_FALSE(View->CanCopy());
    const QMimeData* data = QApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(QLatin1String(CardObjectMimeType)));
    const QString copied = QString::fromUtf8(data->data(QLatin1String(CardObjectMimeType)));
    EXPECT_TRUE(copied.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<card-objects>\r\n")));
    EXPECT_TRUE(copied.endsWith(QStringLiteral("</card-objects>\r\n")));
    // The same XML is offered twice, under the card's own type and as plain text.
    EXPECT_EQ(data->text(), copied);
    // Tree order, not selection order.
    EXPECT_LT(copied.indexOf(QStringLiteral("<image")), copied.indexOf(QStringLiteral("<text-block")));

    // Round trip: pasted into an empty card and copied again, the same text.
    TQV_CardCanvas other(nullptr, {0, 0, 85, 54});
    // The view now points to a local canvas and has to be given back the fixture's one before this
    // test ends.
    View->SetObjTree(&other);
    ASSERT_TRUE(TQV_CardViewControl::CanPaste());
    View->PasteFromClipboard();
    ASSERT_EQ(other.ChildCount(), 2);
    EXPECT_TRUE(View->SelectedObjects().isEmpty());
    View->SelectObject(other.GetChild(0), true);
    View->SelectObject(other.GetChild(1), false);
    View->CopySelectionToClipboard();
    EXPECT_EQ(QString::fromUtf8(QApplication::clipboard()->mimeData()->data(QLatin1String(CardObjectMimeType))),
              copied);
    View->SetObjTree(Canvas.get());

    // Duplicates: 5 mm right and down, and only they are selected.
    View->SelectObject(a, true);
    View->SelectObject(t, false);
    View->DuplicateSelection();
    // Three objects and two copies. The copies go to the end of the tree, at 3 and 4, in tree
    // order, although the text was selected last.
    ASSERT_EQ(Canvas->ChildCount(), 5);
    const QList<TQV_CardObject*> dups = Selected();
    ASSERT_EQ(dups.size(), 2);
    EXPECT_EQ(dups, (QList<TQV_CardObject*>{Canvas->GetChild(3), Canvas->GetChild(4)}));
    EXPECT_EQ(dups[0]->ERect(), (TGPRectF{15, 15, 10, 10}));
    // The rectangle is the one before turning, so the text moves from (30, 5) to (35, 10) with its
    // size unchanged and the 90 degrees kept apart.
    EXPECT_EQ(dups[1]->ERect(), (TGPRectF{35, 10, 40, 8}));
    EXPECT_EQ(dups[1]->EAngle(), 90);
    EXPECT_FALSE(a->IsSelected());
}

TEST_F(CardView, HostileClipboardDataPastesNothing) {
    Box(Canvas.get(), 10, 10, 10, 10);
    const QString before = CanvasXML();
    QString many = QStringLiteral("<card-objects>");
    // A million elements of 8 characters and the enclosing tags make 8,000,029 characters, so the
    // string grows without being copied again and again.
    many.reserve(8'000'100);
    for (int i = 0; i < 1'000'000; ++i) many += QLatin1String("<image/>");
    many += QLatin1String("</card-objects>");
    QString deep;
    for (int i = 0; i < 10'000; ++i) deep += QLatin1String("<card-objgroup>");
    // Each entry is bad in its own way: a tag left open, far too many objects, nesting 10,000
    // deep, a width that is no number, and a height beyond the range of a floating-point number.
    const QString payloads[] = {
        QStringLiteral("<card-objects><image left=\"1mm\"></card-objects>"),
        many,
        deep,
        QStringLiteral("<image left=\"1mm\" top=\"1mm\" width=\"nanmm\" height=\"5mm\"/>"),
        QStringLiteral("<image left=\"1mm\" top=\"1mm\" width=\"5mm\" height=\"1e999mm\"/>"),
    };
    for (const QString& payload : payloads) {
        // The clipboard takes ownership of the data, so each round needs a new object and nothing
        // here deletes it.
        auto* data = new QMimeData;
        data->setData(QLatin1String(CardObjectMimeType), payload.toUtf8());
        QApplication::clipboard()->setMimeData(data);
        View->PasteFromClipboard();
        // Comparing the whole tree also catches a half-finished paste. The message shows only the
        // first 60 characters, because one payload has eight million.
        EXPECT_EQ(CanvasXML(), before) << payload.left(60).toStdString();
    }
    // Plain text of another program is no card object at all.
    QApplication::clipboard()->setText(QStringLiteral("<image left=\"1mm\"/>"));
    // CanPaste goes by the card's own clipboard type, which setText does not provide, however much
    // the text looks like XML.
    EXPECT_FALSE(TQV_CardViewControl::CanPaste());
    View->PasteFromClipboard();
    EXPECT_EQ(CanvasXML(), before);
}

TEST_F(CardView, GroupingReplacesTheOriginalsByOneGroup) {
    TQV_CardObject* a = Box(Canvas.get(), 10, 10, 10, 10);
    TQV_CardObject* b = Box(Canvas.get(), 30, 20, 10, 10);
    Box(Canvas.get(), 60, 40, 5, 5);
    View->SelectObject(a, true);
    View->SelectObject(b, false);
    EXPECT_EQ(View->Group({}), nullptr);
    TQV_CardObjectGroup* group = View->Group(Selected());
    ASSERT_NE(group, nullptr);
    // Two of three objects are replaced by one group, which leaves two. The group comes after the
    // untouched box, and its bounds run from (10, 10) to (40, 30).
    EXPECT_EQ(Canvas->ChildCount(), 2);
    EXPECT_EQ(Canvas->GetChild(1), group);
    EXPECT_EQ(group->ERect(), (TGPRectF{10, 10, 30, 20}));
    EXPECT_EQ(group->ChildCount(), 2);
    EXPECT_TRUE(View->Selection().isEmpty());
    // A list that holds the group itself is refused, and the group keeps both children.
    EXPECT_FALSE(View->UnGroup(group, {group}));
    EXPECT_EQ(group->ChildCount(), 2);
}

TEST_F(CardView, PrintingOneCardIntoAPdf) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("card.pdf"));
    Canvas->AddChild(TQV_CardTextObject::CreateTextRect({5, 5, 70, 20}, QStringLiteral("Printed card"),
                                                        QStringLiteral("DejaVu Sans"), 24, 0, 0xFF000000u, caLeft));
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    bool accept = false;
    View->PrintDialog = [&](QPrinter& printer) {
        // The orientation is read before anything is changed, so it shows what the view had set
        // before asking. The output is sent to a file, so no real printer is needed.
        orientation = printer.pageLayout().orientation();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        return accept;
    };
    // The first call is turned down: Print reports it and no file may be written, even though the
    // file name was already set.
    EXPECT_FALSE(View->Print());
    EXPECT_FALSE(QFile::exists(file));
    accept = true;
    ASSERT_TRUE(View->Print());
    EXPECT_EQ(orientation, QPageLayout::Landscape); // 85 x 54 mm is wider than high
    EXPECT_TRUE(test::ReadAll(file).startsWith("%PDF"));
    // One page, the text on it, and the card scaled up to fill the page less 30 mm: the text
    // is far larger than its 24 points.
    QProcess info;
    // pdftotext must be installed. With -bbox it lists each word with its box in points, and the
    // lone dash sends the result to standard output.
    info.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString html = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_EQ(html.count(QStringLiteral("<page ")), 1) << html.toStdString();
    const QRegularExpressionMatch word = QRegularExpression(
        QStringLiteral("yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">Printed")).match(html);
    ASSERT_TRUE(word.hasMatch()) << html.toStdString();
    // The difference is the height of the word's box in points. Unscaled 24-point text would stay
    // well below 60.
    EXPECT_GT(word.captured(2).toDouble() - word.captured(1).toDouble(), 60.0);
}

TEST_F(CardView, CursorsShowWhatAPressWouldDo) {
    const QByteArray old = qgetenv("QUORVEL_PROGRAM_DIR");
    // The variable points to the source folder only while the cursors are registered and then gets
    // its old value back for the other tests.
    qputenv("QUORVEL_PROGRAM_DIR", QFile::encodeName(test::SourceDir()));
    RegisterCursors();
    qputenv("QUORVEL_PROGRAM_DIR", old);
    TQV_CardObject* a = Box(Canvas.get(), 10, 10, 20, 10);
    Lines.AddHelpLine(hlVert, 60);
    View->SelectObject(a, true);
    const auto cursorAt = [this](QPointF mm) {
        // No button is held, so this only hovers and starts no drag.
        MoveTo(mm, {}, Qt::NoButton);
        return View->cursor();
    };
    EXPECT_EQ(cursorAt({20, 15}).shape(), Qt::SizeAllCursor);
    EXPECT_EQ(cursorAt({75, 45}).shape(), Qt::ArrowCursor);
    // The first four points are handles of the selected box, which spans (10, 10) to (30, 20). The
    // last lies on the vertical help line and gets the same cursor as a left or right handle.
    const struct {
        QPointF At;
        TQVCursor Expected;
    } named[] = {{{10, 10}, crTLRBSize}, {{30, 10}, crTRLBSize}, {{20, 20}, crTBSize},
                 {{30, 15}, crLRSize},   {{60, 40}, crLRSize}};
    for (const auto& n : named) {
        const QCursor c = cursorAt(n.At);
        const QCursor want = ScreenCursor(n.Expected);
        // Two empty pictures compare equal, so a cursor that failed to load would pass the
        // comparison unnoticed without this check.
        ASSERT_FALSE(want.pixmap().isNull()) << n.Expected;
        EXPECT_EQ(c.pixmap().toImage(), want.pixmap().toImage()) << n.At.x() << "," << n.At.y();
    }
    View->SetCurrentEditMode(TCardEditMode::remImage);
    // The cursor follows the tool at once, with no mouse move in between.
    EXPECT_EQ(View->cursor().pixmap().toImage(), ScreenCursor(crImage).pixmap().toImage());
    View->SetCurrentEditMode(TCardEditMode::remSelect);
    EXPECT_EQ(View->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(CardView, ThePictureShowsGridHelpLinesAndASelectedTurnedText) {
    View->SetZoomFactor(200);
    View->SetShowGrid(true);
    Lines.AddHelpLine(hlHorz, 12);
    Lines.AddHelpLine(hlVert, 70);
    auto* text = TQV_CardTextObject::CreateTextRect({20, 15, 40, 10}, QStringLiteral("Table 7"),
                                                    QStringLiteral("DejaVu Sans"), 20, cfsBold, 0xFF203080u, caCenter);
    Canvas->AddChild(text);
    text->SetAngle(30);
    Canvas->AddChild(TQV_CardTextObject::CreateTextRect({5, 40, 60, 8}, QStringLiteral("Dear [FIRSTNAME]"),
                                                        QStringLiteral("DejaVu Serif"), 14, 0, 0xFF000000u, caLeft));
    View->SelectObject(text, true);
    // The grabbed picture is also saved, so that a person can look at it; the checks below read
    // only a few places.
    const QImage img = View->grab().toImage();
    const QString dir = test::ArtifactDir() + QStringLiteral("/cards");
    QDir().mkpath(dir);
    ASSERT_TRUE(img.save(dir + QStringLiteral("/card_view.png")));
    const double ppm = View->MMToPixelsX(1);
    // The horizontal help line at 12 mm: grey dots on the bare right of the card.
    const int y = int(std::lround(View->MMToPixelsY(12)));
    int grey = 0;
    // The strip from 66 to 80 mm lies to the right of both texts. One row above and below is read
    // as well, because the line may land a pixel off, and a dotted line leaves only some of the
    // pixels grey.
    for (int x = int(ppm * 66); x < int(ppm * 80); ++x)
        for (int dy = -1; dy <= 1; ++dy)
            if (img.pixelColor(x, y + dy) == QColor(0x80, 0x80, 0x80)) ++grey;
    EXPECT_GT(grey, 5);
    // A grid line every centimetre: bluish at 5 cm below the texts, white halfway between.
    const int gx = int(std::lround(ppm * 50));
    int blue = 0;
    // The strip from 50 to 53 mm lies under the second text, which ends at 48 mm, and above the
    // card's lower edge at 54. A pixel counts as bluish when blue exceeds red by more than 20,
    // which plain grey or white never does.
    for (int yy = int(ppm * 50); yy < int(ppm * 53); ++yy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = img.pixelColor(gx + dx, yy);
            if (c.blue() > c.red() + 20) ++blue;
        }
    EXPECT_GT(blue, 5);
    // 55 mm is halfway between the grid lines at 50 and 60, and 51 mm is clear of the horizontal
    // one at 50.
    EXPECT_EQ(img.pixelColor(int(ppm * 55), int(ppm * 51)), QColor(Qt::white));
}

TEST_F(CardView, AHugeCardDrawsItsGridWhereItIsExposed) {
    TQV_CardCanvas huge(nullptr, {0, 0, MaxCardLengthMM, MaxCardLengthMM});
    View->SetObjTree(&huge);
    View->SetShowGrid(true);
    View->SetZoomFactor(200);
    // Makes sure the control really is far larger than the part drawn below.
    ASSERT_GT(View->width(), 50000);
    QImage img(400, 300, QImage::Format_ARGB32);
    // Black does not count as bluish, so whatever is left unpainted cannot help the check to pass.
    img.fill(Qt::black);
    // Draws only the top left 400 x 300 pixels of the huge control, as a scroll area would expose
    // them.
    View->render(&img, QPoint(), QRegion(0, 0, 400, 300));
    int blue = 0;
    // At 96 dpi and 200 % the grid line at 30 mm is at pixel 227, well within the 400 drawn.
    const int gx = int(std::lround(View->MMToPixelsX(30)));
    for (int y = 0; y < 300; ++y)
        for (int dx = -1; dx <= 1; ++dx) {
            const QColor c = img.pixelColor(gx + dx, y);
            if (c.blue() > c.red() + 20) ++blue;
        }
    EXPECT_GT(blue, 20);
    // The huge canvas is local, so the view has to leave it before it is destroyed.
    View->SetObjTree(Canvas.get());
}

} // namespace
