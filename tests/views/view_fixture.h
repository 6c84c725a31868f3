/*
 * Drives a real TQV_ViewControl from tests, with a host that answers the control from plain public
 * fields and records some of its calls. A test sets those fields, sends mouse input through the
 * drag and move helpers, then checks the recorded values or the room. Host and control point at
 * each other: the control gets the host at construction, and the host needs the control to pass
 * zoom changes on. The scroll area owns the control, so making a view again replaces both.
 */
#pragma once

// The room view control in a scroll area of a test pane, offscreen, over a room with the table
// factory and the drawing resources set up; input is sent as real mouse and key events.

#include "common/test_support.h"
#include "plan/factory_fixture.h"
#include "plan/plan_fakes.h"
#include "plan/room_group.h"
#include "views/view_control.h"

#include <QPainter>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace qv::test {

// The pane's side of the control: view mode, zoom steps and what the pane records.
class TestViewHost : public IQVViewHost {
public:
    TViewmode ViewMode() const override { return Mode; }
    // Takes the first step above zoom, so Steps must stay ascending: 60 gives 75, while 400 or
    // more comes back unchanged.
    qint32 GetNextZoomStep(qint32 zoom) const override {
        for (qint32 s : Steps)
            if (s > zoom) return s;
        return zoom;
    }
    qint32 GetPrevZoomStep(qint32 zoom) const override {
        // Searching from the top makes the first smaller step the nearest one: 60 gives 50, and 10
        // stays 10.
        for (auto it = Steps.rbegin(); it != Steps.rend(); ++it)
            if (*it < zoom) return *it;
        return zoom;
    }
    void SetEZoomFactor(qint32 zoom) override {
        if (Control) Control->SetZoomFactor(zoom);
    }
    void MarkPanningTool(bool panning) override { PanningMarked = panning; }
    void RemoveSelectedObjects() override { ++Removes; }
    bool EditNewText(TNewTextRequest& text) override {
        text.Text = NewText;
        text.FontName = QStringLiteral("Arial");
        text.FontSize = 12;
        // A null NewText acts as a cancelled dialog; an empty but non-null string still counts as
        // accepted.
        return !NewText.isNull();
    }
    bool SelectImagePath(QString& path) override {
        path = ImagePath;
        return !path.isEmpty();
    }
    bool AutoGroupTables() const override { return GroupTables; }
    void SelectGuest(TQV_Guest* guest, bool, bool) override { SelectedGuest = guest; }
    void UpdateGuestScores() override { ++ScoreUpdates; }
    void ContextPopup(TQV_Object*, const QPoint&) override {}

    TViewmode Mode = vmRoomDesigner;
    std::vector<qint32> Steps{10, 25, 50, 75, 100, 150, 200, 400};
    TQV_ViewControl* Control = nullptr;
    bool PanningMarked = false;
    int Removes = 0;
    int ScoreUpdates = 0;
    QString NewText;
    QString ImagePath;
    bool GroupTables = true;
    TQV_Guest* SelectedGuest = nullptr;
};

class ViewTest : public FactoryTest {
protected:
    void SetUp() override {
        Room = std::make_unique<TQV_Group>(nullptr, TGPRect{0, 0, 1000, 800});
        MakeView(Room.get());
    }
    void TearDown() override {
        // The view holds raw pointers to Room and Host, so it goes first, while both still exist.
        Area.reset();
        FactoryTest::TearDown();
    }
    void MakeView(TQV_Group* room) {
        Area = std::make_unique<QScrollArea>();
        Area->resize(400, 300);
        View = new TQV_ViewControl(nullptr, &Host);
        Host.Control = View;
        View->SetViewOptions({voSeatNumbers, voGuestRole1, voPrintAreas});
        // The scroll area takes ownership here; View is only a borrowed pointer and dangles once
        // Area is reset.
        Area->setWidget(View);
        View->SetObjTree(room);
        View->SetZoomFactor(100);
        Area->show();
        View->setFocus();
    }
    TQV_Table* AddTable(qint32 x, qint32 y, TQV_Group* room = nullptr) {
        std::unique_ptr<TQV_Table> t =
            F().CreateRectTable(2, 3, 2, 3, 2, 3, kStyle, 0, 0, false);
        t->MoveAbsolute(x, y);
        // Kept before release() hands the table to the room; the caller gets a non-owning pointer.
        TQV_Table* table = t.get();
        (room ? room : Room.get())->AddChild(t.release());
        View->FitSize();
        return table;
    }
    // A small mark that makes the room reach to (w, h).
    void Extend(qint32 w, qint32 h) {
        new TQV_Object(qvShape, Room.get(), {w - 10, h - 10, 10, 10});
        View->FitSize();
    }
    // Press, moves in steps, release: a real drag with the left button.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = {}) {
        QTest::mousePress(View, Qt::LeftButton, mods, from);
        const QPoint d = to - from;
        // Multiplying before dividing makes the fourth move land exactly on the target: a drag by
        // (40, 20) moves by (10, 5), (20, 10), (30, 15), (40, 20).
        for (int i = 1; i <= 4; ++i)
            MoveTo(from + d * i / 4, mods);
        QTest::mouseRelease(View, Qt::LeftButton, mods, to);
    }
    void MoveTo(QPoint at, Qt::KeyboardModifiers mods = {}, Qt::MouseButtons buttons = Qt::LeftButton) {
        // A move has no causing button, so the held ones go in buttons; pass Qt::NoButton there
        // for a plain hover.
        QMouseEvent move(QEvent::MouseMove, at, View->mapToGlobal(at), Qt::NoButton, buttons, mods);
        QApplication::sendEvent(View, &move);
    }

    FakeShell Shell;
    TestViewHost Host;
    std::unique_ptr<TQV_Group> Room;
    std::unique_ptr<QScrollArea> Area;
    TQV_ViewControl* View = nullptr;
};

} // namespace qv::test
