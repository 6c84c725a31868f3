// Card objects: geometry, order, grouping, copies, the card XML, placeholders, drawing and the
// QR preview.

#include "cards/card_config.h"
#include "cards/card_objects.h"
#include "cards/card_xml.h"
#include "common/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>

using namespace qv;

namespace {

// Builds small trees of card objects in memory and checks what their operations leave behind, down
// to the card XML and single drawn pixels. New objects go to a parent through AddChild or into a
// smart pointer, and positions and sizes are millimetres. The placeholder tests need the field
// choices which the CardFields fixture installs, because a text is translated as it is created.
// The XML and drawing tests first build a canvas, then write or draw it, and compare the result
// with expected text, a second parse or pixels at known places.
TQV_CardObject* Plain(TQV_CardObject* parent, float x, float y, float w = 10, float h = 10) {
    auto* o = new TQV_CardObject(qvCardUnknown, nullptr, {x, y, w, h});
    parent->AddChild(o);
    return o;
}

// The returned object has no parent, so the caller must hold it in a smart pointer or pass it to
// AddChild. The XML test expects this exact rectangle in the attributes, and the drawing test
// looks for a handle at its corner (5, 10).
TQV_CardTextObject* Text(const QString& disp, quint8 style = 0) {
    return TQV_CardTextObject::CreateTextRect({5, 10, 40, 8}, disp, QStringLiteral("DejaVu Sans"), 12, style,
                                              0xFF102030u, caLeft);
}

class CardFields : public ::testing::Test {
protected:
    // The choices are shared state outside the fixture, so TearDown empties them again; otherwise
    // later tests would translate bracketed names too. The second FIRSTNAME entry serves the
    // duplicate check: the first display name must win.
    void SetUp() override {
        SetCardFieldChoices({{QStringLiteral("FIRSTNAME"), QStringLiteral("First name")},
                             {QStringLiteral("SURNAME"), QStringLiteral("Surname")},
                             {QStringLiteral("FIRSTNAME"), QStringLiteral("Twice")}});
    }
    void TearDown() override { SetCardFieldChoices({}); }
};

TEST(CardObjects, AngleSetterNormalisesOnceAndRelativeTurnsDoNot) {
    TQV_CardObject o(qvCardUnknown, nullptr, {0, 0, 10, 10});
    // A negative angle is raised by one turn only, so -10 becomes 350 but -400 stops at -40. A
    // large positive one loses its full turns: 725 - 720 = 5, and 360 itself becomes 0.
    const std::pair<int, float> cases[] = {{-10, 350}, {725, 5}, {-400, -40}, {359, 359}, {360, 0}};
    for (const auto& [in, out] : cases) {
        o.SetAngle(in);
        EXPECT_EQ(o.EAngle(), out) << in;
    }
    // A relative turn adds without wrapping, 350 + 20 = 370, so code that compares angles can't
    // assume they lie below 360.
    o.SetAngle(350);
    o.RotateRelative(20);
    EXPECT_EQ(o.EAngle(), 370);
}

TEST(CardObjects, MovesOrderAndSelections) {
    TQV_CardCanvas canvas(nullptr, {0, 0, 85, 54});
    TQV_CardObject* a = Plain(&canvas, 12, 3);
    TQV_CardObject* b = Plain(&canvas, 20, 20);
    TQV_CardObject* c = Plain(&canvas, 40, 30, 50, 10);
    // A relative move stops at the card's edge: 12 - 20 would be -8 and becomes 0, while y is
    // simply 3 + 5 = 8. An absolute move has no such stop and keeps -3.
    a->MoveRelative(-20, 5);
    EXPECT_EQ(a->X(), 0);
    EXPECT_EQ(a->Y(), 8);
    a->MoveAbsolute(-3, -4);
    EXPECT_EQ(a->X(), -3);
    a->MoveAbsolute(12, 3);

    a->BringToFront(); // an exchange with the last: C, B, A
    EXPECT_EQ(canvas.Children(), (QList<TQV_CardObject*>{c, b, a}));
    // One step back swaps A with its predecessor B, so C, B, A becomes C, A, B.
    a->SendOneBack();
    EXPECT_EQ(canvas.Children(), (QList<TQV_CardObject*>{c, a, b}));
    // This too is an exchange, now with the first child: C, A, B becomes B, A, C. Moving B to the
    // front of the list and shifting the rest would give B, C, A instead.
    b->SendToBack();
    EXPECT_EQ(canvas.Children(), (QList<TQV_CardObject*>{b, a, c}));
    EXPECT_EQ(canvas.GetNextChild(a), c);
    EXPECT_EQ(canvas.GetPreviousChild(b), nullptr);

    // Only wholly enclosed direct children; a grandchild and an overlapping object are not.
    Plain(b, 1, 1, 2, 2);
    // The list already holds C, which lies outside the rectangle. The call appends to it without
    // clearing, and the returned 3 is the length of the whole list, not the two objects found.
    QList<TQV_CardObject*> inRect{c};
    EXPECT_EQ(canvas.SelectObjectsInRect({0, 0, 35, 35}, inRect), 3);
    EXPECT_EQ(inRect, (QList<TQV_CardObject*>{c, b, a}));

    // B was listed by the rectangle search but is missing from the selection below: that search
    // only fills the caller's list and does not mark objects as selected.
    canvas.SelectObject(a);
    canvas.SelectObject(c);
    QList<TQV_CardObject*> selected;
    canvas.GetSelection(selected, {qvCardUnknown});
    EXPECT_EQ(selected, (QList<TQV_CardObject*>{a, c}));
    EXPECT_TRUE(canvas.DeselectObject(a));
    canvas.ClearSelection();
    EXPECT_FALSE(c->IsSelected());
    QList<TQV_CardObject*> all;
    // Unlike the rectangle search this one descends: the grandchild under B, the three direct
    // children and the canvas itself make 5.
    EXPECT_EQ(canvas.SelectObjects({qvCardUnknown, qvCardCanvas}, all), 5);
    EXPECT_EQ(all.last(), &canvas); // children first, the receiver last
}

TEST(CardObjects, NormaliseHitTestAndObjectUnderThePoint) {
    TQV_CardObject o(qvCardUnknown, nullptr, {30, 20, -10, -8});
    // Both sizes are negative, so the rectangle is flipped on both axes: left becomes 30 - 10 = 20
    // and top 20 - 8 = 12. The handle being dragged must flip with it, from left top to right
    // bottom. The second call finds positive sizes and returns its handle unchanged.
    EXPECT_EQ(o.NormalizeRect(htLTHandle), htRBHandle);
    EXPECT_EQ(o.ERect(), (TGPRectF{20, 12, 10, 8}));
    EXPECT_EQ(o.NormalizeRect(htTHandle), htTHandle);

    TQV_CardCanvas canvas(nullptr, {0, 0, 85, 54});
    TQV_CardObject* t = Plain(&canvas, 10, 10, 40, 20);
    t->SetAngle(90); // the 40 x 20 box stands upright about its centre (30, 20)
    TGPPointF at;
    THitTestRegion region = htNone;
    // Turned about (30, 20), the box covers x 20 to 40 and y 0 to 40. Its own top-left corner (10,
    // 10) moves to (40, 0), and the region is still named after the unturned corner.
    ASSERT_TRUE(t->HitTest({40, 0}, at, region));
    EXPECT_EQ(region, htLTHandle);
    EXPECT_NEAR(at.X, 40, 1e-4);
    EXPECT_NEAR(at.Y, 0, 1e-4);
    ASSERT_TRUE(t->HitTest({30, 35}, at, region));
    EXPECT_EQ(region, htObjArea);
    EXPECT_FALSE(t->HitTest({12, 12}, at, region)); // inside the unturned box only

    // Both boxes cover (28, 18); the later child is drawn above the earlier one and must be the
    // one found.
    TQV_CardObject* top = Plain(&canvas, 25, 15, 10, 10);
    QTransform gt;
    qint32 hit = -1;
    EXPECT_EQ(canvas.GetObjectAt({28, 18}, gt, false, false, hit), top);
    // The transform is set afresh before each call, so no result depends on what the previous call
    // left in it.
    gt.reset();
    EXPECT_EQ(canvas.GetObjectAt({28, 18}, gt, true, false, hit), nullptr); // nothing selected
    canvas.SelectObject(t);
    // The view asks in its pixels (here 10 a millimetre); corners are squares of 20 pixels.
    const QTransform view = QTransform::fromScale(10, 10);
    gt = view;
    // The pixel (300, 320) is (30, 32) in millimetres, inside the turned box but below the
    // unturned one, which ends at y 30. A hit of 0 means the object's area and not a corner.
    EXPECT_EQ(canvas.GetObjectAt({300, 320}, gt, true, false, hit), t);
    EXPECT_EQ(hit, 0);
    gt = view;
    // The corner is at pixel (400, 0), so (395, 5) is 5 pixels off on each axis, within the 10
    // that half a corner square allows.
    EXPECT_EQ(canvas.GetObjectAt({395, 5}, gt, true, false, hit), t);
    EXPECT_EQ(hit, 1); // the turned top-left corner lies at (40, 0)
}

TEST(CardObjects, GroupingCopiesAndUngroupingAppliesTheTurn) {
    TQV_CardCanvas canvas(nullptr, {0, 0, 100, 100});
    TQV_CardObject* a = Plain(&canvas, 10, 10);
    TQV_CardObject* b = Plain(&canvas, 30, 40);
    // The group's box is the union of both objects, x 10 to 40 and y 10 to 50. Its children are
    // stored relative to that corner, so B at (30, 40) becomes (20, 30).
    TQV_CardObjectGroup* g = TQV_CardObjectGroup::CreateFromList({a, b}, &canvas);
    EXPECT_EQ(g->ERect(), (TGPRectF{10, 10, 30, 40}));
    ASSERT_EQ(g->ChildCount(), 2);
    EXPECT_EQ(g->GetChild(0)->ERect(), (TGPRectF{0, 0, 10, 10}));
    EXPECT_EQ(g->GetChild(1)->ERect(), (TGPRectF{20, 30, 10, 10}));
    EXPECT_EQ(a->X(), 10); // the listed objects stay
    delete a;
    delete b;

    TQV_CardCanvas turned(nullptr, {0, 0, 100, 100});
    auto* group = new TQV_CardObjectGroup(nullptr, {10, 10, 40, 20});
    turned.AddChild(group);
    // The group's centre is (30, 20). The child at its corner has its centre at (15, 15) on the
    // card; half a turn takes that to (45, 25), which gives the box {40, 20, 10, 10} expected
    // below.
    group->SetAngleRaw(180);
    Plain(group, 0, 0);
    Plain(&turned, 1, 1);
    // A group inside a group flattens too.
    auto* inner = new TQV_CardObjectGroup(nullptr, {0, 0, 10, 10});
    group->AddChild(inner);
    Plain(inner, 2, 2, 4, 4);
    // Ungrouping changes the canvas it is called on, so it runs on a clone; the last check proves
    // that the two trees share no structure.
    std::unique_ptr<TQV_CardCanvas> copy = turned.Clone();
    // The result is false although both groups are gone afterwards, so it can't be read as a
    // failure to ungroup.
    EXPECT_FALSE(copy->Ungroup());
    ASSERT_EQ(copy->ChildCount(), 3);
    const TQV_CardObject* child = copy->GetChild(0);
    EXPECT_EQ(child->ERect(), (TGPRectF{40, 20, 10, 10}));
    EXPECT_EQ(child->EAngle(), 180);
    EXPECT_EQ(copy->GetChild(1)->EType(), qvCardUnknown);
    EXPECT_EQ(copy->GetChild(1)->EAngle(), 180);
    // The flattened children take the place of their group, ahead of this object, which keeps the
    // drawing order.
    EXPECT_EQ(copy->GetChild(2)->ERect(), (TGPRectF{1, 1, 10, 10}));
    // The original is untouched.
    EXPECT_EQ(turned.GetChild(0), group);
}

TEST_F(CardFields, PlaceholdersTranslateBothWays) {
    const struct {
        const char* disp;
        const char* stored;
    } cases[] = {{"Dear [First name]", "Dear [FIRSTNAME]"},
                 {"[First name] [Surname]!", "[FIRSTNAME] [SURNAME]!"},
                 {"open [bracket", "open [bracket"},
                 {"empty []", "empty []"},
                 {"[Unknown] stays", "[Unknown] stays"}};
    for (const auto& c : cases) {
        std::unique_ptr<TQV_CardTextObject> t(Text(QString::fromUtf8(c.disp)));
        // Creation turns known display names into identifiers, and UpdateDispText rebuilds the
        // display text from the stored one. An unclosed bracket, an empty pair and an unknown name
        // must survive both directions unchanged.
        EXPECT_EQ(t->EText(), QString::fromUtf8(c.stored)) << c.disp;
        t->UpdateDispText();
        EXPECT_EQ(t->EDispText(), QString::fromUtf8(c.disp)) << c.disp;
    }
    // An identifier listed twice keeps its first name.
    EXPECT_EQ(CardFieldIdentifiers(), (QStringList{QStringLiteral("FIRSTNAME"), QStringLiteral("SURNAME")}));
}

TEST_F(CardFields, MeasuredTextsAndFontSetters) {
    std::unique_ptr<TQV_CardTextObject> t(TQV_CardTextObject::CreateText(
        10, 20, QStringLiteral("Dear [First name]"), QStringLiteral("DejaVu Sans"), 12, 0, 0xFF000000u, caLeft));
    EXPECT_EQ(t->EType(), qvCardText);
    EXPECT_EQ(t->X(), 10);
    // Whole millimetres plus one: a 12 pt line is about 4.2 mm high.
    EXPECT_EQ(t->Height(), std::floor(t->Height()));
    EXPECT_GE(t->Height(), 5);
    EXPECT_LE(t->Height(), 7);
    // Ranges are used here because the measured width depends on the font the machine provides.
    EXPECT_GT(t->Width(), 25);
    EXPECT_LT(t->Width(), 60);

    // A size of 0 is ignored and the old one stays, so the font never becomes unusable through
    // this call.
    t->SetEFontSize(0);
    EXPECT_EQ(t->EFontSize(), 12);
    t->SetEFontSize(14);
    EXPECT_EQ(t->Font().pointSizeF(), 14);
    t->SetEFontStyle(cfsUnderline | cfsBold);
    EXPECT_TRUE(t->Font().underline());
    // A copy does not keep the type: a measured text becomes a text field. Code that looks for
    // objects by type must expect this after copying.
    std::unique_ptr<TQV_CardObject> copy(t->CreateCopy(nullptr));
    EXPECT_EQ(copy->EType(), qvCardTextField);
    EXPECT_TRUE(static_cast<TQV_CardTextObject*>(copy.get())->Font().underline());
    EXPECT_EQ(static_cast<TQV_CardTextObject*>(copy.get())->EText(), QStringLiteral("Dear [FIRSTNAME]"));
}

TEST_F(CardFields, CardXmlRoundTrip) {
    TQV_CardCanvas canvas(nullptr, {0, 0, 85, 54});
    // The blanks around the second line are there to be lost: writing trims them and turns the
    // line break into a br element. Ampersand and quotes test the escaping.
    TQV_CardTextObject* t = Text(QStringLiteral("Dear [First name] & \"friends\"\n  second line  "),
                                 cfsBold | cfsItalic | cfsUnderline);
    t->SetAngle(180);
    t->SetEAlignment(caCenter);
    canvas.AddChild(t);
    // The last argument is 7, yet the XML carries symbol type 34, and the object read back reports
    // 34 as well.
    auto* code = new TQV_CardBarcodeObject(60, 5, 20, 20, 7);
    canvas.AddChild(code);
    auto* group = new TQV_CardObjectGroup(nullptr, {1, 2, 30, 20});
    group->SetAngleRaw(90);
    canvas.AddChild(group);
    auto* image = new TQV_CardImageObject(0, 0, 10, 10, QStringLiteral("rose & leaf.png"));
    group->AddChild(image);

    QString xml;
    canvas.WriteXML(xml);
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<card left=\"0.00mm\" top=\"0.00mm\" width=\"85.00mm\" height=\"54.00mm\" >\n")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(
        "<text-block left=\"5.00mm\" top=\"10.00mm\" width=\"40.00mm\" height=\"8.00mm\" angle=\"180\" "
        "font-family=\"DejaVu Sans\" font-size=\"12\" font-weight=\"bold\" font-style=\"italic\" underlined=\"true\" "
        "align=\"center\" font-color=\"#FF102030\" >Dear [FIRSTNAME] &amp; &quot;friends&quot;<br/>second line</text-block>\n")))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("symboltype=\"34\" />")));
    EXPECT_TRUE(xml.contains(QStringLiteral("filename=\"rose &amp; leaf.png\" />")));

    TQV_CardCanvas back(nullptr, {0, 0, 85, 54});
    ParseCardObjects(&back, xml);
    // The "card" element creates nothing: its objects land in the canvas.
    ASSERT_EQ(back.ChildCount(), 3);
    auto* t2 = dynamic_cast<TQV_CardTextObject*>(back.GetChild(0));
    ASSERT_NE(t2, nullptr);
    EXPECT_EQ(t2->EText(), QStringLiteral("Dear [FIRSTNAME] & \"friends\"\nsecond line"));
    EXPECT_EQ(t2->EDispText(), QStringLiteral("Dear [First name] & \"friends\"\nsecond line"));
    EXPECT_EQ(t2->EFontStyle(), cfsBold | cfsItalic | cfsUnderline);
    EXPECT_TRUE(t2->Font().underline());
    EXPECT_EQ(t2->EAlignment(), caCenter);
    EXPECT_EQ(t2->EFontColor(), 0xFF102030u);
    EXPECT_EQ(t2->EAngle(), 180);
    auto* code2 = dynamic_cast<TQV_CardBarcodeObject*>(back.GetChild(1));
    ASSERT_NE(code2, nullptr);
    EXPECT_EQ(code2->ESymbolType(), 34);
    EXPECT_EQ(code2->EImage(), code->EImage()); // the same preview as one just made
    EXPECT_EQ(back.GetChild(2)->EType(), qvCardObjGroup);
    EXPECT_EQ(back.GetChild(2)->EAngle(), 90);
    ASSERT_EQ(back.GetChild(2)->ChildCount(), 1);
    EXPECT_EQ(static_cast<TQV_CardImageObject*>(back.GetChild(2)->GetChild(0))->EImageName(),
              QStringLiteral("rose & leaf.png"));
    // Trimming and rounding may happen once, on the first write. Writing the parsed card again
    // must give the same text, or a card would change with each save.
    QString again;
    back.WriteXML(again);
    EXPECT_EQ(again, xml);

    // An element of another name inside a text neither creates an object nor adds text; an
    // empty card yields nothing.
    TQV_CardCanvas other(nullptr, {0, 0, 85, 54});
    // Two card elements stand side by side without a common root, and the parser takes both. The
    // characters within foo join the surrounding text, giving abc.
    ParseCardObjects(&other, QStringLiteral("<card><text-block>a<foo>b</foo>c</text-block></card><card/>"));
    ASSERT_EQ(other.ChildCount(), 1);
    EXPECT_EQ(static_cast<TQV_CardTextObject*>(other.GetChild(0))->EText(), QStringLiteral("abc"));
}

TEST(CardObjects, HostileCardObjectsAreClampedOrRefused) {
    TQV_CardCanvas canvas(nullptr, {0, 0, 85, 54});
    // The lengths cover each way out of range: too large becomes MaxCardLengthMM, while a negative
    // size and a value that is not a number become 0.
    ParseCardObjects(&canvas, QStringLiteral(
        "<card><text-block left=\"1e30mm\" top=\"nanmm\" width=\"-5mm\" height=\"1e9mm\" angle=\"1e30\" font-size=\"99999999\">x</text-block>"
        "<barcode angle=\"nan\" width=\"20mm\" height=\"20mm\"/></card>"));
    ASSERT_EQ(canvas.ChildCount(), 2);
    const TGPRectF r = canvas.GetChild(0)->ERect();
    EXPECT_EQ(r.X, MaxCardLengthMM);
    EXPECT_EQ(r.Y, 0);
    EXPECT_EQ(r.Width, 0);
    EXPECT_EQ(r.Height, MaxCardLengthMM);
    // For an angle as large as 1e30 the remainder has no useful value, so only its range is
    // checked.
    EXPECT_GE(canvas.GetChild(0)->EAngle(), 0);
    EXPECT_LT(canvas.GetChild(0)->EAngle(), 360);
    EXPECT_EQ(canvas.GetChild(1)->EAngle(), 0);

    // Nesting and malformed text are refused whole: the canvas keeps what it had.
    QString deep;
    for (int i = 0; i < 10000; ++i) deep += QLatin1String("<card-objgroup>");
    for (const QString& bad : {deep, QStringLiteral("<card><text-block>unclosed</card>")}) {
        // An explicit try block is used since the message must be examined too: it has to name the
        // line of the error.
        try {
            ParseCardObjects(&canvas, bad);
            ADD_FAILURE() << "accepted";
        } catch (const ECardConfigError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("line"))) << e.Message().toStdString();
        }
        // Objects must not reach the canvas before the whole text is accepted; the first tag of
        // the second case alone is well formed.
        EXPECT_EQ(canvas.ChildCount(), 2);
    }
}

TEST_F(CardFields, DrawingAndTheQrPreview) {
    // The preview decodes to its sample address.
    const QImage preview = BuildBarcodePreview();
    ASSERT_EQ(preview.size(), QSize(100, 100));
    const QString dir = test::ArtifactDir() + QStringLiteral("/cards");
    QDir().mkpath(dir);
    const QString previewFile = dir + QStringLiteral("/qr_preview.png");
    // Enlarging 100 to 300 pixels gives the scanner three pixels for each one of the preview.
    ASSERT_TRUE(preview.scaled(300, 300).save(previewFile));
    if (!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
        QProcess zbar;
        zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--raw"), QStringLiteral("-q"), previewFile});
        ASSERT_TRUE(zbar.waitForFinished(30000));
        EXPECT_EQ(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), CardBarcodeSampleText());
    }

    // A card with a text, a turned QR code and a selected group, drawn at 4 pixels a millimetre.
    TQV_CardCanvas canvas(nullptr, {0, 0, 85, 54});
    TQV_CardTextObject* t = Text(QStringLiteral("Dear [First name]"), cfsUnderline);
    canvas.AddChild(t);
    auto* code = new TQV_CardBarcodeObject(55, 20, 25, 25);
    code->SetAngle(90);
    canvas.AddChild(code);
    auto* group = new TQV_CardObjectGroup(nullptr, {5, 30, 30, 15});
    canvas.AddChild(group);
    group->AddChild(Text(QStringLiteral("grouped")));
    canvas.SelectObject(group);
    canvas.SelectObject(t);
    const auto draw = [&canvas](bool edit) {
        // The card takes 85 x 4 = 340 by 54 x 4 = 216 pixels, and the larger image leaves a margin
        // in which the shadow and the background can be checked.
        QImage img(360, 240, QImage::Format_ARGB32);
        img.fill(Qt::lightGray);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(4, 4);
        canvas.DrawGPObject(p, 0, 0, edit);
        return img;
    };
    const QImage edit = draw(true);
    const QImage print = draw(false);
    ASSERT_TRUE(edit.save(dir + QStringLiteral("/card_drawn.png")));
    // White card face, dark text pixels, black code modules; the selected text shows handles
    // only in the edit view, the selected group in both.
    EXPECT_EQ(edit.pixelColor(300, 10), QColor(Qt::white));
    EXPECT_EQ(edit.pixelColor(355, 235), QColor(Qt::lightGray));
    EXPECT_EQ(edit.pixelColor(345, 220), QColor(0xFF808080u)); // the shadow
    const QPoint textHandle(5 * 4, 10 * 4);
    EXPECT_EQ(edit.pixelColor(textHandle), QColor(Qt::black));
    EXPECT_NE(print.pixelColor(textHandle), QColor(Qt::black));
    // This is the group's lower right corner: 5 + 30 = 35 and 30 + 15 = 45 millimetres.
    const QPoint groupHandle(35 * 4, 45 * 4);
    EXPECT_EQ(edit.pixelColor(groupHandle), QColor(Qt::black));
    EXPECT_EQ(print.pixelColor(groupHandle), QColor(Qt::black));
    // A quarter turn leaves the square code on the same 100 x 100 pixels, so the unturned bounds
    // serve here. More than a tenth of these 10000 must be dark.
    int dark = 0;
    for (int x = 55 * 4; x < 80 * 4; ++x)
        for (int y = 20 * 4; y < 45 * 4; ++y) dark += qGray(print.pixel(x, y)) < 80;
    EXPECT_GT(dark, 1000);
}

} // namespace
