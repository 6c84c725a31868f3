/*
 * Checks where a form definition puts its texts, fields and pages, and how they react to showing
 * and resizing. Each test writes its XML as a form file, has the frame load, build and size
 * itself, and then compares positions and fonts. Tests that click, grab pixels or resize show the
 * frame first, because those need laid-out widgets. Fields on a page and fields directly on the
 * frame follow different rules, and there is a test for each kind.
 */
#include "dynforms/dynamic_frame.h"

#include "controls/flat_page_control.h"
#include "dynforms/form_fixture.h"
#include "dynforms/form_layout_objects.h"

#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace qv {
namespace {

class FormLayoutTest : public test::FormFolderTest {
protected:
    // The base fixture sets the language to EN, so the id LAYOUT leads to the file LAYOUT_EN.xml.
    // The frame has no parent: the caller owns it, and it stays hidden until the test shows it.
    std::unique_ptr<TdynamicFrame> Build(const QByteArray& xml) {
        WriteForm(QStringLiteral("LAYOUT_EN.xml"), xml);
        auto frame = std::make_unique<TdynamicFrame>();
        frame->LoadForm2(QStringLiteral("LAYOUT"));
        frame->BuildForm();
        frame->FitSize();
        return frame;
    }
};

TEST_F(FormLayoutTest, CellsHeadingsAndFieldsOnPages) {
    auto frame = Build(R"xml(<form left-margin="5" top-margin="5">
      <PAGE id="a" description="A">
        <FONT fontsize="20"/><h2>Head</h2>after<br/>
        <tr><td><field id="P1" width="40"/></td><td><field id="P2" width="40"/></td></tr>
        <field id="NODESC" width="30"/>
      </PAGE>
      <PAGE id="b" description="B" tab-enabled="false"><field id="B1" width="30"/></PAGE>
    </form>)xml");
    ASSERT_EQ(frame->Pages().size(), 2u);
    // The end of a heading returns to the frame's regular text, whatever FONT said before.
    const TText* after = nullptr;
    const TText* head = nullptr;
    // Text objects are told apart by their content, since the page's list also holds objects of
    // other kinds.
    for (const auto& o : frame->Pages()[0]->Objects())
        if (auto* t = dynamic_cast<TText*>(o.get())) {
            if (t->FText == QLatin1String("after")) after = t;
            if (t->FText == QLatin1String("Head")) head = t;
        }
    ASSERT_TRUE(after && head);
    // The heading has its own size of 18 points and ignores the 20 set by FONT just before it. The
    // text after the heading does not return to that 20 either.
    EXPECT_EQ(head->FFont.pointSize(), 18);
    EXPECT_TRUE(head->FFont.bold());
    EXPECT_FALSE(after->FFont.bold());
    EXPECT_EQ(after->FFont.pixelSize(), frame->font().pixelSize());
    EXPECT_GT(after->fpos.y(), head->fpos.y());

    // A cell on a page moves only the left margin; a field without description is made.
    TFormField* p1 = frame->GetField(QStringLiteral("P1"));
    TFormField* p2 = frame->GetField(QStringLiteral("P2"));
    // P1 is 40 wide and the second cell starts where it ends, so P2 stands 40 further right at the
    // same height.
    EXPECT_EQ(p2->Pos(), QPoint(p1->Pos().x() + 40, p1->Pos().y()));
    ASSERT_NE(frame->GetField(QStringLiteral("NODESC")), nullptr);

    // The tab of an inactive page cannot be chosen with the mouse.
    frame->resize(300, 200);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QTabBar* bar = frame->PageControl()->tabBar();
    // Page b is built with tab-enabled="false", so a click on its tab leaves page 0 in front. The
    // same click works after EnableTab, which shows that the first one did hit the tab.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(frame->PageControl()->currentIndex(), 0);
    frame->EnableTab(QStringLiteral("b"), true);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    EXPECT_EQ(frame->PageControl()->currentIndex(), 1);
}

// A caption that begins with a capital umlaut keeps its dots: the label leaves room above the
// letters, so no ink touches its top edge; the text stands where it always stood.
TEST_F(FormLayoutTest, CaptionsKeepTheDotsOfCapitalUmlauts) {
    auto frame = Build(R"xml(<form left-margin="5" top-margin="5">
      <field id="H" description="Überschrift" label-width="100" width="120"/><br/>
      <field id="A" description="Ärger" label-width="100" width="120"/>
    </form>)xml");
    frame->resize(300, 100);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    for (const char* id : {"H", "A"}) {
        SCOPED_TRACE(id);
        TFormField* field = frame->GetField(QString::fromLatin1(id));
        ASSERT_NE(field, nullptr);
        QLabel* label = nullptr;
        for (QLabel* l : frame->findChildren<QLabel*>())
            if (l->text() == field->Description()) label = l;
        ASSERT_NE(label, nullptr);
        const QImage image = label->grab().toImage();
        // Scans the rows from the top and stops at the first one with ink. A pixel counts when it
        // is mostly opaque and darker than grey 200, so faint smoothing at the edges is not taken
        // for a letter. Row 0 means that the letters touch the edge, and -1 that nothing was
        // drawn.
        int firstInk = -1;
        for (int y = 0; y < image.height() && firstInk < 0; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 100 && qGray(image.pixel(x, y)) < 200) {
                    firstInk = y;
                    break;
                }
        ASSERT_GE(firstInk, 0) << "the caption draws nothing";
        EXPECT_GT(firstInk, 0) << "the dots reach the label's top edge and are cut off";
        // The letters' top: the text begins 3 pixels below the field's top, as before.
        EXPECT_EQ(label->mapTo(frame.get(), label->contentsRect().topLeft()).y(), field->Pos().y() + 3);
    }
}

TEST_F(FormLayoutTest, FieldsOnTheFrameItself) {
    auto frame = Build(R"xml(<form left-margin="5" top-margin="5">
      <field id="X" description="x" width="40"/><br/><br/>
      <tr><td><field id="Y" description="y" width="40"/></td>
      <td><field id="Z" description="z" width="40"/></td></tr>
      <field id="NODESC" width="30"><option choice="dropped"/></field>
    </form>)xml");
    EXPECT_TRUE(frame->Pages().empty());
    // isVisibleTo tells whether the page control would show if the frame did, so it gives an
    // answer although the frame is still hidden.
    EXPECT_FALSE(frame->PageControl()->isVisibleTo(frame.get()));
    EXPECT_EQ(frame->GetField(QStringLiteral("X"))->Pos(), QPoint(5, 5));
    // On the frame a cell also returns to the top margin.
    EXPECT_EQ(frame->GetField(QStringLiteral("Y"))->Pos(), QPoint(5, 5));
    EXPECT_EQ(frame->GetField(QStringLiteral("Z"))->Pos(), QPoint(45, 5));
    // Directly on the frame a field without a description is not made, unlike on a page. Its
    // option is then left without a field and must do no harm.
    EXPECT_EQ(frame->GetField(QStringLiteral("NODESC")), nullptr);
    EXPECT_EQ(frame->size(), QSize(4, 9));
    // Every field got its controls, the last one of the list too.
    EXPECT_NE(frame->GetField(QStringLiteral("Z"))->GetWinControl(), nullptr);
}

TEST_F(FormLayoutTest, AnchoredFieldsFollowTheWindowSize) {
    auto frame = Build(R"xml(<form left-margin="8" top-margin="8">
      <PAGE id="a" description="A" anchors="left,top,right,bottom">
        <field id="WIDE" description="Wide" label-width="60" width="100" anchors="left,top,right"/><br/>
        <field id="FIXED" description="Fixed" label-width="60" width="100"/><br/>
        <field id="GO" type="BUTTON" description="Go" width="60" anchors="top,right"/>
      </PAGE></form>)xml");
    // Build does not apply the anchors, so this has to be called before the window changes its
    // size.
    frame->ApplyAnchors();
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    QWidget* wide = frame->GetField(QStringLiteral("WIDE"))->GetWinControl();
    QWidget* fixed = frame->GetField(QStringLiteral("FIXED"))->GetWinControl();
    QWidget* go = frame->GetField(QStringLiteral("GO"))->GetWinControl();
    // Taken after the frame is shown, so that the first layout is not mistaken for an effect of
    // the resize.
    const QRect wide0 = wide->geometry(), fixed0 = fixed->geometry(), go0 = go->geometry();
    frame->resize(frame->width() + 100, frame->height() + 40);
    // Resizing can post further layout events; they are delivered here so that the geometry read
    // below is final.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // The page is anchored on all four sides and passes the growth of 100 by 40 on. Left and right
    // together stretch WIDE by 100, and right alone moves GO by 100 at its old width. FIXED has no
    // anchors and stays. None of them is anchored to the bottom, so the 40 has no effect on them.
    EXPECT_EQ(wide->geometry(), wide0.adjusted(0, 0, 100, 0));
    EXPECT_EQ(fixed->geometry(), fixed0);
    EXPECT_EQ(go->geometry(), go0.translated(100, 0));
}

} // namespace
} // namespace qv
