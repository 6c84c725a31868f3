// The table designer's pane and canvas: drawing and snapping, the grid, help lines, the
// stacking order and seat numbers, the segment clipboard, drags of templates, the position
// dialog, the zoom box and the status bar. Input is real mouse and key events offscreen.

#include "common/test_support.h"
#include "plan/designer_objects.h"
#include "plan/drag_objects.h"
#include "plan/factory_fixture.h"
#include "plan/room_clipboard.h"
#include "plan/table.h"
#include "plan/table_factory.h"
#include "plan/table_library.h"
#include "views/table_editor_pane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

class TableDesigner : public test::FactoryTest {
protected:
    void SetUp() override {
        TQV_SegmentObject::RegisterXML();
        Pane = std::make_unique<TTableEditorView>();
        Pane->resize(900, 600);
        Pane->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Pane.get()));
        View = Pane->View();
        Pane->SetEZoomFactor(100);
        View->setFocus();
    }
    void TearDown() override {
        Pane.reset();
        QApplication::clipboard()->clear();
        FactoryTest::TearDown();
    }
    TQV_TEGroup& Root() const { return *Pane->Root(); }
    QAction* Action(const char* name) const {
        QAction* a = Pane->FindAction(QString::fromLatin1(name));
        EXPECT_NE(a, nullptr) << name;
        Pane->UpdateActions();
        return a;
    }
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(View, Qt::LeftButton, mods, from);
        for (int i = 1; i <= 4; ++i) MoveTo(from + (to - from) * i / 4, mods);
        QTest::mouseRelease(View, Qt::LeftButton, mods, to);
    }
    void MoveTo(QPoint at, Qt::KeyboardModifiers mods = {}) {
        QMouseEvent move(QEvent::MouseMove, at, View->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(View, &move);
    }
    TQV_SegmentObject* Seat(qint32 x, qint32 y) {
        auto* s = new TQV_SegmentObject(&Root());
        s->SetESegmentType(ts_TS);
        s->SetECreateSeat(true);
        s->SetWidth(60);
        s->SetHeight(60);
        s->MoveAbsolute(x, y);
        s->UpdateObject();
        View->FitSize();
        return s;
    }
    TQV_Object* LastChild() const { return Root().GetLastChild(); }

    std::unique_ptr<TTableEditorView> Pane;
    TQV_TableViewControl* View = nullptr;
};

TEST_F(TableDesigner, DrawnShapesSnapToHalfCellsShiftPlacesFreelyAndEmptyOnesGo) {
    struct Case {
        QPoint from, to;
        Qt::KeyboardModifiers mods;
        TGPRect expected;
    } cases[] = {
        {{35, 47}, {100, 100}, {}, {30, 60, 60, 30}},           // every edge on a multiple of 30
        {{35, 47}, {100, 100}, Qt::ShiftModifier, {35, 47, 65, 53}}, // Shift: where the mouse is
    };
    Pane->FindAction(QStringLiteral("TE_TOOL_RECTSEGMENT"))->trigger();
    for (const Case& c : cases) {
        const qint32 before = Root().GetChildCount();
        Drag(c.from, c.to, c.mods);
        ASSERT_EQ(Root().GetChildCount(), before + 1);
        auto* seg = dynamic_cast<TQV_SegmentObject*>(LastChild());
        ASSERT_NE(seg, nullptr);
        EXPECT_EQ(seg->EDrawType(), sdtFillRect);
        EXPECT_EQ(seg->ERect(), c.expected);
        EXPECT_TRUE(seg->Selected());
    }
    // A rectangle released where it started disappears.
    const qint32 before = Root().GetChildCount();
    QTest::mousePress(View, Qt::LeftButton, {}, {200, 200});
    QTest::mouseRelease(View, Qt::LeftButton, {}, {200, 200});
    EXPECT_EQ(Root().GetChildCount(), before);
    EXPECT_TRUE(Pane->EModified());
}

TEST_F(TableDesigner, GridLinesEverySeatCellAndHiddenGridLeavesOnlyHelpLines) {
    const auto gridLineAt = [this](int x) {
        QImage canvas(View->size(), QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter g(&canvas);
        View->PaintTo(g, canvas.rect());
        g.end();
        const QImage& grid = View->GridImage();
        for (int y = 5; y < 55; ++y)
            if (qAlpha(grid.pixel(x, y)) != 0) return true;
        return false;
    };
    // The default modulus 6 draws a line every 60 units; modulus 1 every 10.
    EXPECT_TRUE(gridLineAt(60));
    EXPECT_FALSE(gridLineAt(30));
    View->SetGridMod(1);
    EXPECT_TRUE(gridLineAt(30));
    EXPECT_TRUE(gridLineAt(10));
    View->SetGridMod(6);

    View->SetShowGrid(false);
    View->SetVertHelpLine(103);
    Pane->FindAction(QStringLiteral("TE_TOOL_RECTSEGMENT"))->trigger();
    Drag({100, 47}, {160, 107});
    EXPECT_EQ(LastChild()->ERect().X, 103); // the help line within 5 pixels attracts
    EXPECT_EQ(LastChild()->ERect().Y, 47);  // nothing else does
}

TEST_F(TableDesigner, HelpLineDraggedAboveTheCanvasIsDeleted) {
    View->SetHorzHelpLine(50);
    ASSERT_EQ(View->HelpLines()->Count(), 1);
    Drag({200, 50}, {200, 80});
    EXPECT_EQ(View->HelpLines()->Items(0).Position, 80);
    Drag({200, 80}, {200, -20});
    EXPECT_EQ(View->HelpLines()->Count(), 0);
}

TEST_F(TableDesigner, StackingOrderNumbersTheSeatsAndTheSavedTableKeepsIt) {
    TQV_SegmentObject* a = Seat(0, 0);
    TQV_SegmentObject* b = Seat(60, 0);
    Root().EnsureTreeNumbering();
    EXPECT_EQ(a->ESeatIdx(), 1);
    EXPECT_EQ(b->ESeatIdx(), 2);

    // Moving a seat on the canvas keeps the numbers.
    QTest::mouseClick(View, Qt::LeftButton, {}, {30, 30});
    ASSERT_TRUE(a->Selected());
    QTest::keyClick(View, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(a->ERect().X, 10);
    Root().EnsureTreeNumbering();
    EXPECT_EQ(a->ESeatIdx(), 1);

    // One place up the stacking order renumbers them.
    Pane->SetEModified(false);
    QAction* up = Action("ONE_TO_FRONT");
    ASSERT_TRUE(up->isEnabled());
    up->trigger();
    Root().EnsureTreeNumbering();
    EXPECT_EQ(b->ESeatIdx(), 1);
    EXPECT_EQ(a->ESeatIdx(), 2);
    EXPECT_TRUE(Pane->EModified());
    EXPECT_FALSE(Action("ONE_TO_FRONT")->isEnabled()); // it is on top now

    const std::unique_ptr<TQV_Table> table = TableFactory->CreateCustomTable(&Root());
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->GetSeatCount(), 2);
    EXPECT_LT(table->GetSeat(1)->ERect().X, table->GetSeat(0)->ERect().X); // b first, a second
}

TEST_F(TableDesigner, ClipboardCopyPasteDuplicateAndTheRoomsFormat) {
    TQV_SegmentObject* seat = Seat(60, 60);
    View->SelectObject(seat, true);
    Action("COPY_SELECTION")->trigger();
    EXPECT_EQ(View->SelectionCount(), 0);
    EXPECT_TRUE(TQV_TableViewControl::CanPasteSegments());
    EXPECT_FALSE(CanPasteFromClipboard(*QApplication::clipboard())); // not into a room

    Action("INSERT_FROM_CLIPBOARD")->trigger();
    Action("INSERT_FROM_CLIPBOARD")->trigger();
    ASSERT_EQ(Root().GetChildCount(), 3);
    QSet<QUuid> guids;
    for (qint32 i = 0; i < 3; ++i) {
        TQV_Object* c = Root().GetChild(i);
        guids.insert(c->EGUID());
        EXPECT_EQ(c->ERect().X, 60);
        EXPECT_FALSE(c->Selected());
    }
    EXPECT_EQ(guids.size(), 3); // every paste has seats of its own

    View->SelectObject(seat, true);
    Action("DUPLICATE_SELECTION")->trigger();
    ASSERT_EQ(View->SelectionCount(), 1);
    TQV_Object* copy = View->SelectedObjects().first();
    EXPECT_NE(copy, seat);
    EXPECT_EQ(copy->ERect().X, 90);
    EXPECT_EQ(copy->ERect().Y, 90);

    // A room's objects, plain text and foreign text under the format are not pasted.
    QApplication::clipboard()->setMimeData(RoomObjectsMimeData(RoomObjectsClipboardText({seat})).release());
    EXPECT_FALSE(Action("INSERT_FROM_CLIPBOARD")->isEnabled());
    QApplication::clipboard()->setText(QStringLiteral("<tb-segments><tb-segment/></tb-segments>"));
    EXPECT_FALSE(Action("INSERT_FROM_CLIPBOARD")->isEnabled());
    QApplication::clipboard()->setMimeData(
        PlanObjectsMimeData(QStringLiteral("<tb-segments><tb-segment left=\"x"), TableSegmentsMimeType).release());
    const qint32 before = Root().GetChildCount();
    Action("INSERT_FROM_CLIPBOARD")->trigger();
    EXPECT_EQ(Root().GetChildCount(), before);
}

TEST_F(TableDesigner, TemplatesComeInFromTheSegmentLibraryOnly) {
    TableLibrary = new TTableLibrary();
    std::unique_ptr<TQV_Table> t = F().CreateRectTable(1, 1, 1, 1, 1, 1, test::kStyle, 0, 0, false);
    TQV_Object* templ = t.get();
    TableLibrary->AddObject(std::move(t), QStringLiteral("Table"), QString(), QStringLiteral("Tables"), false);
    int dropped = 0;
    View->TableDropped = [&dropped] { ++dropped; };
    const auto send = [this](QEvent::Type type, QMimeData* data, QPoint at) {
        if (type == QEvent::DragEnter) {
            QDragEnterEvent e(at, Qt::CopyAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(View, &e);
            return e.isAccepted();
        }
        if (type == QEvent::DragMove) {
            QDragMoveEvent e(at, Qt::CopyAction, data, Qt::LeftButton, {});
            QApplication::sendEvent(View, &e);
            return e.isAccepted();
        }
        QDropEvent e(at, Qt::CopyAction, data, Qt::LeftButton, {});
        QApplication::sendEvent(View, &e);
        return e.isAccepted();
    };

    // From the table library: refused.
    TGroupDragObject fromTables(templ, dsTableLibrary);
    send(QEvent::DragEnter, &fromTables, {100, 100});
    EXPECT_FALSE(send(QEvent::DragMove, &fromTables, {100, 100}));
    EXPECT_EQ(Root().GetChildCount(), 0);

    // From the segment library: the copy comes in at once, stays when the drag leaves, and the
    // drop selects it and tells once that a whole table came in.
    auto fromSegments = std::make_unique<TGroupDragObject>(templ, dsSegmentLibrary);
    send(QEvent::DragEnter, fromSegments.get(), {95, 95});
    ASSERT_EQ(Root().GetChildCount(), 1);
    TQV_Object* copy = LastChild();
    EXPECT_TRUE(copy->IsTable());
    EXPECT_EQ(copy->GetTopLeft(), (TPoint{90, 90}));
    QDragLeaveEvent leave;
    QApplication::sendEvent(View, &leave);
    EXPECT_EQ(Root().GetChildCount(), 1);
    send(QEvent::DragEnter, fromSegments.get(), {155, 95});
    EXPECT_TRUE(send(QEvent::Drop, fromSegments.get(), {155, 95}));
    EXPECT_EQ(Root().GetChildCount(), 1);
    EXPECT_EQ(copy->GetTopLeft(), (TPoint{150, 90}));
    EXPECT_TRUE(copy->Selected());
    EXPECT_EQ(dropped, 1);
    fromSegments.reset();

    // A template deleted meanwhile brings nothing.
    TGroupDragObject stale(templ, dsSegmentLibrary);
    TableLibrary->DeleteUserObject(templ);
    send(QEvent::DragEnter, &stale, {300, 300});
    EXPECT_EQ(Root().GetChildCount(), 1);
    FreeTableLibrary();
}

TEST_F(TableDesigner, CtrlDragLeavesTheObjectAndDragsACopy) {
    TQV_SegmentObject* seat = Seat(0, 0);
    QTest::mouseClick(View, Qt::LeftButton, {}, {30, 30});
    ASSERT_TRUE(seat->Selected());
    Drag({30, 30}, {150, 30}, Qt::ControlModifier);
    ASSERT_EQ(Root().GetChildCount(), 2);
    EXPECT_EQ(seat->ERect().X, 0);
    EXPECT_EQ(LastChild()->ERect().X, 120);

    // A right click only focuses.
    View->SelectObject(nullptr, true);
    QTest::mouseClick(View, Qt::RightButton, {}, {30, 30});
    EXPECT_EQ(View->SelectionCount(), 0);
}

TEST_F(TableDesigner, PositionDialogKeepsOldValuesForBadInput) {
    TQV_SegmentObject* seat = Seat(60, 60);
    View->SelectObject(seat, true);
    Pane->DataSetDialog = [](const QString& formid, TGenericDataSet& data) {
        EXPECT_EQ(formid, QStringLiteral("OBJ_PROP"));
        data.SetField(QStringLiteral("XPOS"), QStringLiteral("abc"));
        data.SetField(QStringLiteral("YPOS"), QStringLiteral("-1e12"));
        data.SetField(QStringLiteral("WIDTH"), QStringLiteral("90"));
        return true;
    };
    Action("GRAPH_PROPERTIES")->trigger();
    EXPECT_EQ(seat->ERect(), (TGPRect{60, 60, 90, 60}));
}

TEST_F(TableDesigner, ZoomBoxStepsAndStatusBar) {
    QComboBox* box = Pane->ZoomBox();
    const auto type = [box](const char* text) {
        box->lineEdit()->clear();
        QTest::keyClicks(box->lineEdit(), QString::fromLatin1(text));
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    };
    type("a2b5c0");
    EXPECT_EQ(box->currentText().trimmed(), QStringLiteral("200%")); // letters refused, 250 → 200
    EXPECT_EQ(Pane->ZoomFactor(), 200);
    type("5");
    EXPECT_EQ(Pane->ZoomFactor(), 10);

    Pane->SetEZoomFactor(100);
    EXPECT_FALSE(Action("ZOOM_PLUS")->isEnabled());
    Pane->SetEZoomFactor(90);
    EXPECT_TRUE(Action("ZOOM_PLUS")->isEnabled());
    Action("ZOOM_PLUS")->trigger();
    EXPECT_EQ(Pane->ZoomFactor(), 90); // above the second-largest step: no step up
    Action("ZOOM_MINUS")->trigger();
    EXPECT_EQ(Pane->ZoomFactor(), 75);
    Pane->SetEZoomFactor(100);

    TQV_SegmentObject* seat = Seat(60, 30);
    View->SelectObject(seat, true);
    Pane->SetRulerUnit(qvUnitSeat);
    Action("STATUSBARUPDATE");
    EXPECT_EQ(Pane->StatusPanelText(1), QStringLiteral("1"));
    EXPECT_EQ(Pane->StatusPanelText(2), QStringLiteral("(60; 30) [px]"));
    EXPECT_EQ(Pane->StatusPanelText(3), QStringLiteral("(60; 60) [px]"));
}

} // namespace
} // namespace qv
