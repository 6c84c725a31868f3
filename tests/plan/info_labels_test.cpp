// Texts, info labels and the info-label language: compiling and evaluating templates, the
// shared evaluators, the character data and line breaks of the plan reader, label placement and
// cached evaluation.

#include "eventdata/guest_group_list.h"
#include "factory_fixture.h"
#include "plan/free_graphics_xml.h"
#include "plan/guest_group.h"
#include "plan/info_evaluator.h"
#include "plan/label_object.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"
#include "plan/text_object.h"
#include "plan_fakes.h"

#include <QBuffer>
#include <QPainter>
#include <QXmlStreamReader>

using namespace qv;
using namespace qv::test;

namespace {

// Gives each test a fresh room and event: AddTable puts factory tables under Room, Seat fills
// their seats with guests of Ev, and Eval runs a template on one of these objects. The free
// graphics elements are registered once for the whole suite, and PaintViewMode is global state
// that outlives a test.
class InfoLabels : public FactoryTest {
protected:
    // GoogleTest looks this static function up by name, so it hides the one of FactoryTest and has
    // to call it itself.
    static void SetUpTestSuite() {
        FactoryTest::SetUpTestSuite();
        RegisterFreeGraphicsElements();
    }
    void TearDown() override {
        FactoryTest::TearDown();
        // The view mode is global. Resetting it here keeps a test that stops in the room
        // designer's mode from changing how labels are drawn in the tests after it.
        PaintViewMode = vmGuestMode;
    }

    // A table of the factory under the room, named name, at (x, y).
    TQV_Table* AddTable(TQV_Object* room, const QString& name, qint32 x = 0, qint32 y = 0) {
        // The tests use seat indices up to 3, so these arguments must keep giving at least four
        // seats.
        std::unique_ptr<TQV_Table> t =
            F().CreateRectTable(2, 2, 0, 2, 0, 2, QStringLiteral("rctable2"), 0, 0, false);
        t->SetELabel(name);
        t->MoveAbsolute(x, y);
        // Taken before release() empties t. From then on the table belongs to the room's tree, and
        // callers use the returned pointer without deleting it.
        TQV_Table* table = t.get();
        room->AddChild(t.release());
        return table;
    }
    // Adds a new guest to the event on each call and returns it, so that a test can go on to give
    // it a group or use it as a subject.
    TQV_Guest* Seat(TQV_Table* table, qint32 i, const QString& first, const QString& surname) {
        TQV_Guest* g = Ev.AddGuest(first);
        g->FGuestData->SetField(QStringLiteral("SURNAME"), surname);
        table->GetSeat(i)->SetGuest(g);
        return g;
    }
    QString Eval(const QString& templ, TInfoEvalSubject obj) {
        return TInfoEvaluator::Evaluate(obj, templ);
    }

    // Declared before Room on purpose or not, the order matters: members are destroyed in reverse,
    // so the tables and seats go first, while the guests they point to still exist.
    EventScope Ev;
    std::unique_ptr<FakeRoot> Room = std::make_unique<FakeRoot>(TGPRect{0, 0, 3000, 2000});
};

// ---- The info-label language --------------------------------------------------------------

TEST_F(InfoLabels, TemplatesOnTablesSeatsAndRooms) {
    TQV_Table* t1 = AddTable(Room.get(), QStringLiteral("T1"));
    TQV_Table* t2 = AddTable(Room.get(), QStringLiteral("T2"), 400);
    AddTable(Room.get(), QStringLiteral("T3"), 800);
    TQV_Guest* anna = Seat(t1, 0, QStringLiteral("Anna"), QStringLiteral("Berg"));
    Seat(t1, 2, QStringLiteral("Carl"), QStringLiteral("Dorn"));
    // A field with a one-letter name, stored in the table's own data. It shows that a bracket
    // holding a single character is found, as in A[B]C giving AbeeC, and that the blank in
    // {TABLEID B} only separates names: the result is T1bee.
    t1->MetaDataForWrite().SetField(QStringLiteral("B"), QStringLiteral("bee"));
    TQV_Object* room = Room.get();
    TQV_Object* table = t1;
    TQV_Object* seat0 = t1->GetSeat(0);
    TQV_Object* emptySeat = t1->GetSeat(1);
    TQV_Guest* unseated = Ev.AddGuest(QStringLiteral("Uli"));

    // An empty seat still shows the quoted blank.
    QStringList seatLines;
    // SEATS gives one line for each seat, while GUESTS skips the empty ones. With four seats the
    // lines are "Anna Berg", " ", "Carl Dorn" and " ": both names come out empty, but the quoted
    // blank is literal. Looping over GetSeatCount keeps the expectation right for other seat
    // counts.
    for (qint32 i = 0; i < t1->GetSeatCount(); ++i)
        seatLines << (i == 0   ? QStringLiteral("Anna Berg")
                      : i == 2 ? QStringLiteral("Carl Dorn")
                               : QStringLiteral(" "));
    // Two kinds of failure differ here. A bracket that finds nothing drops only itself, so
    // [GUESTS.NOSUCHFIELD]x leaves x. A bracket without its partner empties the whole result,
    // including plain words, as in Hello]world. The last two rows are separate cases: a subject
    // that holds nothing, and one that holds a null plan object.
    const struct {
        const char* Template;
        TInfoEvalSubject Subject;
        QString Want;
    } cases[] = {
        {"[TABLES.TABLEID]", room, QStringLiteral("T1\nT2\nT3")},
        {"Table [TABLEID]", table, QStringLiteral("Table T1")},
        {"[GUESTS.SURNAME]", table, QStringLiteral("Berg\nDorn")},
        {"[SEATS.{GUEST.FIRSTNAME \" \" GUEST.SURNAME}]", table, seatLines.join(u'\n')},
        {"[guest.SURNAME]", seat0, QStringLiteral("Berg")},
        {"[GUEST.SURNAME]", emptySeat, QString()},
        {"[TABLE.TABLEID]", seat0, QStringLiteral("T1")},
        {"[TABLE.TABLEID]", unseated, QString()},
        {"[TABLE.TABLEID]/[SEAT.TABLEID]", anna, QStringLiteral("T1/T1")},
        {"A[B]C", table, QStringLiteral("AbeeC")},
        {"[{TABLEID B}]", table, QStringLiteral("T1bee")},
        {"no brackets", table, QStringLiteral("no brackets")},
        {"[NAME", table, QString()},
        {"Hello]world", table, QString()},
        {"[UNKNOWNFIELD]", table, QString()},
        {"[GUESTS.NOSUCHFIELD]x", t2, QStringLiteral("x")},
        {"[TABLEID]", TInfoEvalSubject(), QString()},
        {"[TABLEID]", static_cast<TQV_Object*>(nullptr), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Template);
        EXPECT_EQ(Eval(QString::fromUtf8(c.Template), c.Subject), c.Want);
    }
}

TEST_F(InfoLabels, GroupsAreListedOnceAndGuestsWithoutGroupSkipped) {
    TQV_Table* t = AddTable(Room.get(), QStringLiteral("T1"));
    auto group = TQV_GuestGroup::CreateGroupID(&Ev.Event, QUuid::createUuid(),
                                               QStringLiteral("Family Berg"));
    // The plain pointer is kept for SetGroup, since the move on the next line hands ownership to
    // the event's group list.
    TQV_GuestGroup* g = group.get();
    Ev.Event.GroupList()->AddGroup(std::move(group));
    for (qint32 i = 0; i < 3; ++i)
        Seat(t, i, QStringLiteral("G%1").arg(i), QStringLiteral("Berg"))->SetGroup(g);
    // Four guests now sit at the table, three of them in one group. Listing per guest would repeat
    // the name three times, and a blank entry for this guest would add an empty line; the expected
    // text is the single name.
    Seat(t, 3, QStringLiteral("Solo"), QStringLiteral("Ohne"));
    EXPECT_EQ(Eval(QStringLiteral("[GROUPS.GROUPNAME]"), static_cast<TQV_Object*>(t)),
              QStringLiteral("Family Berg"));
    TQV_Object* seat = t->GetSeat(0);
    EXPECT_EQ(Eval(QStringLiteral("[GUEST.GROUP.GROUPNAME]"), seat), QStringLiteral("Family Berg"));
    EXPECT_EQ(Eval(QStringLiteral("[GROUP.GROUPNAME]"), seat), QString())
        << "a plan object has no GROUP context";
    // The same template that is empty for the seat works here because the subject is the guest,
    // who has the group directly. From a seat the path must go through GUEST first.
    EXPECT_EQ(Eval(QStringLiteral("[GROUP.GROUPNAME]"), t->GetSeat(1)->GetGuest()),
              QStringLiteral("Family Berg"));
}

TEST_F(InfoLabels, DeepOrLongTemplatesGiveEmptyTextNotCrashes) {
    TQV_Table* t = AddTable(Room.get(), QStringLiteral("T1"));
    TQV_Object* table = t;
    // Far beyond the nesting limit. Only the bracket that is too deep is dropped and the text on
    // both sides stays, so a, the bracket and b give ab.
    const QString deepPrefix =
        QStringLiteral("[") + QStringLiteral("TABLE.").repeated(5000) + QStringLiteral("TABLEID]");
    EXPECT_EQ(Eval(QStringLiteral("a") + deepPrefix + QStringLiteral("b"), table),
              QStringLiteral("ab"));
    // The braces are balanced, so the end of the refused bracket can still be found, and the
    // [TABLEID] after it must evaluate as usual.
    const QString deepGroups = QStringLiteral("[") + QStringLiteral("{").repeated(5000) +
                               QStringLiteral("TABLEID") + QStringLiteral("}").repeated(5000) +
                               QStringLiteral("]");
    EXPECT_EQ(Eval(deepGroups + QStringLiteral("[TABLEID]"), table), QStringLiteral("T1"));
    // Nesting within the limit still works.
    EXPECT_EQ(Eval(QStringLiteral("[TABLE.TABLE.TABLE.TABLEID]"), table), QStringLiteral("T1"));
    // Square brackets, unlike braces, do not nest: four levels are already malformed and empty the
    // text, although the depth is small.
    EXPECT_EQ(Eval(QStringLiteral("[[[[TABLEID]]]]"), table), QString());
}

TEST_F(InfoLabels, EvaluatorsAreSharedByTextAndCounted) {
    // The cache is shared by the whole process, so counts are compared with this starting value
    // and not with zero.
    const qint32 before = TInfoEvaluator::CachedCount();
    TInfoEvaluator* a = TInfoEvaluator::Prepare(QStringLiteral("[SURNAME]"));
    TInfoEvaluator* b = TInfoEvaluator::Prepare(QStringLiteral("[SURNAME]"));
    TInfoEvaluator* c = TInfoEvaluator::Prepare(QStringLiteral("[surname]"));
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(a->RefCount(), 2);
    EXPECT_EQ(TInfoEvaluator::CachedCount(), before + 2);
    // A one-shot evaluation leaves the shared evaluator in the cache.
    (void)TInfoEvaluator::Evaluate(TInfoEvalSubject(), QStringLiteral("[SURNAME]"));
    // This call takes a third reference besides those of a and b. That is why three releases
    // follow before the entry leaves the cache: after two the count is still before + 2, and after
    // the third it is before + 1.
    EXPECT_EQ(TInfoEvaluator::Prepare(QStringLiteral("[SURNAME]")), a);
    TInfoEvaluator::Release(a);
    TInfoEvaluator::Release(a);
    EXPECT_EQ(TInfoEvaluator::CachedCount(), before + 2);
    TInfoEvaluator::Release(b);
    EXPECT_EQ(TInfoEvaluator::CachedCount(), before + 1);
    TInfoEvaluator::Release(c);
    TInfoEvaluator::Release(nullptr);
    EXPECT_EQ(TInfoEvaluator::CachedCount(), before);
    // The tree of a group whose last item is a single character.
    TInfoEvaluator* g = TInfoEvaluator::Prepare(QStringLiteral("[{A B}]"));
    ASSERT_EQ(g->OpCount(), 1);
    // The outer op stands for the bracket and the group lies one level below it. B is ended by the
    // closing brace and not by a blank, so a parser that stores names only at blanks would lose
    // it.
    const TInfoEvalOp* group = g->Op(0)->Op(0);
    EXPECT_EQ(group->Type(), ieoGroupedEval);
    ASSERT_EQ(group->OpCount(), 2);
    EXPECT_EQ(group->Op(1)->Type(), ieoEval);
    EXPECT_EQ(group->Op(1)->FieldName(), QStringLiteral("B"));
    TInfoEvaluator::Release(g);
}

// ---- Texts --------------------------------------------------------------------------------

TEST_F(InfoLabels, TwoLineTextReadsBackWithItsBreak) {
    // The blanks around each line and the underline style are there to be lost: lines are trimmed
    // when written, and underline has no place in the file, so the text reads back with bold and
    // italic only.
    TQV_TextObject text(40, 50, QStringLiteral("  Welcome \r\n to the gala  "),
                        QStringLiteral("Arial"), 12, TFontStyles{fsBold, fsItalic, fsUnderline},
                        0xFF102030u, TAlignment::taCenter);
    const QByteArray xml = WrittenXML(text);
    EXPECT_TRUE(xml.contains(">Welcome<br/>to the gala</text>\r\n")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("font-weight=\"bold\" font-style=\"italic\" "));
    EXPECT_FALSE(xml.contains("underline"));
    EXPECT_TRUE(xml.contains("align=\"center\" font-color=\"#FF102030\" "));
    auto read = ParseAs<TQV_TextObject>(xml);
    ASSERT_TRUE(read);
    // A text gets its break back as a carriage return and line feed, while a label read from the
    // same br element has a plain line feed.
    EXPECT_EQ(read->EText(), QStringLiteral("Welcome\r\nto the gala"));
    EXPECT_EQ(read->EFontStyle(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(read->EAlignment(), TAlignment::taCenter);
    EXPECT_EQ(read->ERect().X, 40);
    // Two lines measure taller than one.
    TQV_TextObject single(0, 0, QStringLiteral("Welcome"), QStringLiteral("Arial"), 12,
                          TFontStyles{fsBold, fsItalic}, 0xFF000000u, TAlignment::taCenter);
    // Both texts have the same font, size and style, so only the number of lines differs. The
    // factor of one and a half leaves room for the metrics of whatever font is installed.
    EXPECT_GT(read->EHeight(), single.EHeight() + single.EHeight() / 2);
    EXPECT_GT(single.EWidth(), 10);
}

TEST_F(InfoLabels, TextAttributesAreReadExactly) {
    auto text = ParseAs<TQV_TextObject>(
        "<text left=\"1\" top=\"2\" font-family=\"Arial\" font-weight=\"Bold\" "
        "font-style=\"italic\" align=\"Right\">Hi &amp; bye</text>");
    ASSERT_TRUE(text);
    // Attribute values are case-sensitive: "Bold" and "Right" are not recognised and leave the
    // defaults, not bold and left-aligned. A missing colour becomes opaque black and a missing
    // size 0.
    EXPECT_EQ(text->EFontStyle(), (TFontStyles{fsItalic}));
    EXPECT_EQ(text->EAlignment(), TAlignment::taLeftJustify);
    EXPECT_EQ(text->EFontcolor(), 0xFF000000u);
    EXPECT_EQ(text->EFontSize(), 0);
    EXPECT_EQ(text->EText(), QStringLiteral("Hi & bye"));
    // A text without size shows nothing and stays tiny.
    EXPECT_EQ(text->ERect(), (TGPRect{1, 2, 1, 1}));
}

TEST_F(InfoLabels, TextSettersShowAfterUpdateAndCopiesAreUnturned) {
    TQV_TextObject text(0, 0, QStringLiteral("Hi"), QStringLiteral("Arial"), 10, TFontStyles(),
                        0xFF000000u, TAlignment::taLeftJustify);
    const TGPRect small = text.ERect();
    text.SetEFontSize(30);
    // The setter only stores the size. The rectangle is measured again in UpdateObject, so callers
    // may change several properties and update once.
    EXPECT_EQ(text.ERect(), small);
    text.UpdateObject();
    EXPECT_GT(text.EHeight(), small.Height * 2);
    text.SetAngle(30);
    // The caller owns the copy. It gets its own GUID and angle 0, yet the same height, because the
    // rectangle is kept unturned.
    std::unique_ptr<TQV_Object> copy(text.CreateCopy(nullptr, false, false));
    EXPECT_EQ(copy->RotationAngle(), 0.0f);
    EXPECT_NE(copy->EGUID(), text.EGUID());
    EXPECT_EQ(copy->ERect().Height, text.ERect().Height);
}

// ---- Labels -------------------------------------------------------------------------------

TEST_F(InfoLabels, LabelSitsAtItsOffsetFromTheCentre) {
    auto* table = new FakeTable(Room.get(), {200, 100, 120, 60});
    auto* label =
        new TQV_LabelObject(120, 0, QStringLiteral("Table [TABLEID]"), QStringLiteral("Tahoma"),
                            table, 10, TFontStyles(), 0xFFFF0000u, TAlignment::taLeftJustify);
    label->UpdateObject();
    // The rectangle is relative to the table's centre. The offset (120, 0) counts from the table's
    // top left corner, and half of 120 by 60 is (60, 30), which gives (60, -30).
    EXPECT_EQ(label->ERect().X, 60);
    EXPECT_EQ(label->ERect().Y, -30);
    EXPECT_EQ(label->ELinkedObject(), table);
    EXPECT_EQ(table->LabelCount(), 1);

    QImage img(600, 400, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter g(&img);
    // Drawing is what sets the label's draw rectangle. The centre is (200 + 60, 100 + 30) = (260,
    // 130), and adding (60, -30) gives (320, 100).
    Room->DrawInfoLabels(g, 0, 0);
    EXPECT_EQ(label->GetLabelDrawRect().topLeft(), QPointF(320, 100));
    // Moving and turning the table keeps the offset, unturned.
    table->MoveAbsolute(250, 150);
    // Turning happens about the centre, which is now (310, 180), so the label lands at (370, 150)
    // whatever the angle.
    table->SetAngle(90);
    Room->DrawInfoLabels(g, 0, 0);
    EXPECT_EQ(label->GetLabelDrawRect().topLeft(), QPointF(370, 150));
    // Never left of or above the room.
    label->MoveAbsolute(-100, 10);
    // MoveAbsolute takes room coordinates: -100 less the centre's 310 is -410. Drawn as it stands
    // the label would begin at -100, so its left edge is held at 0, with its top at 10. The hit
    // test at (3, 12) relies on that held position.
    EXPECT_EQ(label->ERect().X, -410);
    Room->DrawInfoLabels(g, 0, 0);
    EXPECT_EQ(label->GetLabelDrawRect().left(), 0);
    // Found under the mouse where it was drawn.
    QTransform gt;
    EXPECT_EQ(table->GetLabelAt(QPointF(3, 12), gt), label);
    g.end();

    // Destroying the label takes it out of the table's list.
    delete label;
    EXPECT_EQ(table->LabelCount(), 0);
}

TEST_F(InfoLabels, LabelEvaluatesOncePerChangeOfTheEvent) {
    TQV_Table* t = AddTable(Room.get(), QStringLiteral("T1"));
    Seat(t, 0, QStringLiteral("Anna"), QStringLiteral("Berg"));
    auto* label = new TQV_LabelObject(0, 0, QString(), QStringLiteral("Tahoma"), t, 10,
                                      TFontStyles(), 0xFF000000u, TAlignment::taLeftJustify);
    EXPECT_EQ(label->GetInfoLabelText(), QString()) << "no evaluator before the text is set";
    label->SetEText(QStringLiteral("[GUESTS.SURNAME]"));
    label->UpdateObject();
    EXPECT_EQ(label->GetInfoLabelText(), QStringLiteral("Berg"));
    EXPECT_EQ(label->GetInfoLabelText(), QStringLiteral("Berg"));
    // Two reads, one evaluation: the second is answered from the stored text.
    EXPECT_EQ(label->EvaluationCount(), 1u);
    // Two changes within one millisecond are both seen.
    Seat(t, 1, QStringLiteral("Carl"), QStringLiteral("Dorn"));
    EXPECT_EQ(label->GetInfoLabelText(), QStringLiteral("Berg\nDorn"));
    // Marking the event as modified is enough to make the stored text stale, even though nothing
    // in it differs. The count goes from 1 to 2 for the second guest and to 3 here.
    Ev.Event.SetLastModified();
    (void)label->GetInfoLabelText();
    EXPECT_EQ(label->EvaluationCount(), 3u);
    // A reset forgets the text and evaluates again at the next draw.
    Room->ResetInfoLabels();
    EXPECT_EQ(label->GetInfoLabelText(), QStringLiteral("Berg\nDorn"));
    EXPECT_EQ(label->EvaluationCount(), 4u);

    // The room designer shows the template, guest mode the text.
    QImage img(10, 10, QImage::Format_ARGB32_Premultiplied);
    QPainter g(&img);
    PaintViewMode = vmRoomDesigner;
    label->DrawGPObject(g, 0, 0, TViewOptions(), dsScreenRender, nullptr);
    // Copied at once, because the next draw overwrites it. The designer measures the one-line
    // template and guest mode the two lines of surnames, so the sizes differ. Neither draw
    // evaluates again, and the count stays at 4.
    const QRectF designer = label->GetLabelDrawRect();
    PaintViewMode = vmGuestMode;
    label->DrawGPObject(g, 0, 0, TViewOptions(), dsScreenRender, nullptr);
    EXPECT_NE(designer.size(), label->GetLabelDrawRect().size());
    EXPECT_EQ(label->EvaluationCount(), 4u);
}

TEST_F(InfoLabels, LabelsInFilesKeepLinesAndGetNewGuids) {
    auto* table = new FakeTable(Room.get(), {100, 100, 120, 60});
    auto* label = new TQV_LabelObject(120, 0, QString(), QStringLiteral("Tahoma"), table, 10,
                                      TFontStyles{fsBold}, 0xFFFF0000u, TAlignment::taRightJustify);
    label->SetEText(QStringLiteral("Seats:\n[OCCUPIED_SEATS]"));
    label->UpdateObject();
    const QByteArray xml = WrittenXML(*label);
    EXPECT_TRUE(xml.startsWith("<label guid="));
    EXPECT_TRUE(xml.contains(">Seats:<br/>[OCCUPIED_SEATS]</label>\r\n")) << xml.toStdString();

    // Read back inside its object's element.
    const QByteArray doc = "<group-wrapper><table left=\"0\" top=\"0\" width=\"120\" "
                           "height=\"60\">" +
                           xml + "</table></group-wrapper>";
    FakeRoot root;
    QXmlStreamReader reader(doc);
    QString err;
    // The wrapper element adds no object of its own, so the table is the root's only child. It
    // stands at (0, 0) and not at (100, 100) as before, which shows that the label's stored
    // position is relative to its object.
    ASSERT_TRUE(ReadPlanObjects(reader, root, err)) << err.toStdString();
    ASSERT_EQ(root.GetChildCount(), 1);
    TQV_Object* readTable = root.GetChild(0);
    ASSERT_EQ(readTable->LabelCount(), 1);
    auto* readLabel = dynamic_cast<TQV_LabelObject*>(readTable->GetLabel(0));
    ASSERT_TRUE(readLabel);
    EXPECT_EQ(readLabel->EText(), QStringLiteral("Seats:\n[OCCUPIED_SEATS]"));
    EXPECT_EQ(readLabel->ELinkedObject(), readTable);
    EXPECT_NE(readLabel->EGUID(), label->EGUID());
    EXPECT_EQ(readLabel->ERect().X, 60);
    EXPECT_EQ(readLabel->EFontStyle(), (TFontStyles{fsBold}));
    EXPECT_EQ(readLabel->EAlignment(), TAlignment::taRightJustify);
    EXPECT_TRUE(readLabel->Evaluator());
    // Reading alone prepares the evaluator, with no UpdateObject call here. Nobody sits at the
    // table, so the field gives 0.
    EXPECT_EQ(readLabel->GetInfoLabelText(), QStringLiteral("Seats:\n0"));

    // A refused document leaves no half-read label behind.
    FakeRoot other;
    // The first element is complete and valid, and the error comes only after it. The count of 0
    // therefore shows that objects already read are not left in the root when the document fails
    // later.
    QXmlStreamReader broken(doc + "<table");
    EXPECT_FALSE(ReadPlanObjects(broken, other, err));
    EXPECT_EQ(other.GetChildCount(), 0);

    // Copies follow the owner's copy.
    std::unique_ptr<TQV_Object> tableCopy(readTable->CreateCopy(nullptr, false, false));
    ASSERT_EQ(tableCopy->LabelCount(), 1);
    auto* labelCopy = dynamic_cast<TQV_LabelObject*>(tableCopy->GetLabel(0));
    ASSERT_TRUE(labelCopy);
    EXPECT_EQ(labelCopy->ELinkedObject(), tableCopy.get());
    EXPECT_EQ(labelCopy->ERect().X, 60);
    EXPECT_EQ(labelCopy->ERect().Y, -30);
    // A designer copy stays with the same object, at the same offset.
    TQV_Object* designerCopy = readLabel->CreateTableEditorCopy(nullptr);
    EXPECT_EQ(readTable->LabelCount(), 2);
    EXPECT_EQ(readTable->GetLabel(1), designerCopy);
    EXPECT_EQ(designerCopy->ERect().X, 60);
    EXPECT_EQ(designerCopy->ERect().Y, -30);
}

TEST_F(InfoLabels, AddObjectLabelMakesTheDefaultLabel) {
    auto* table = new FakeTable(Room.get(), {100, 100, 120, 60});
    auto* label = dynamic_cast<TQV_LabelObject*>(table->AddObjectLabel());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->EText(), QStringLiteral("Info-Label"));
    EXPECT_EQ(label->EFontName(), QStringLiteral("Tahoma"));
    EXPECT_EQ(label->EFontSize(), 10);
    EXPECT_EQ(label->EFontcolor(), 0xFFFF0000u);
    // For a table of 120 by 60 this is the top right corner, measured from the centre. The default
    // text has no brackets and so evaluates to itself, without a call to UpdateObject.
    EXPECT_EQ(label->ERect().X, 60);
    EXPECT_EQ(label->ERect().Y, -30);
    EXPECT_EQ(label->GetInfoLabelText(), QStringLiteral("Info-Label"));
    EXPECT_EQ(table->GetLabel(0), label);
}

} // namespace
