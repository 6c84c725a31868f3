// Form definitions the user can edit, made to hurt: deep nesting and short loops that would
// build fields without end.

#include "eventdata/form_program.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Counts the elements a program hands to its frame and how deep they nest.
class TCountingHandler : public IQVFormHandler {
public:
    void QVFormsStartElement(const QString&, const QStringList&) override {
        ++Elements;
        Deepest = std::max(Deepest, ++Depth);
    }
    void QVFormsEndElement(const QString&) override { --Depth; }
    void QVFormsCharData(const QString&) override {}
    int Elements = 0;
    int Depth = 0;
    int Deepest = 0;
};

QString Repeated(const QString& text, int times) {
    QString out;
    out.reserve(text.size() * times);
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

} // namespace

// 100,000 nested elements overflowed the stack when the program ran and when it was freed.
TEST(HostileForms, NestingIsBoundedAndFreedWithoutRecursion) {
    const int levels = 100000;
    auto program = TQV_Form::FromText(QStringLiteral("<form>") + Repeated(QStringLiteral("<panel>"), levels) +
                                      QStringLiteral("<field/>") +
                                      Repeated(QStringLiteral("</panel>"), levels) + QStringLiteral("</form>"));
    TCountingHandler handler;
    program->Execute(&handler);
    // The root "form" is level 1 and reaches the frame too.
    EXPECT_EQ(handler.Deepest, TQV_Form::kMaxNesting);
    EXPECT_EQ(handler.Depth, 0);
    program.reset();
}

// 530 bytes of loop made 100,000 fields: a run hands a bounded number of elements to the frame.
TEST(HostileForms, ALoopBuildsABoundedNumberOfElements) {
    auto program = TQV_Form::FromText(
        QStringLiteral("<form><for var=\"i\" start=\"1\" end=\"10000\">") +
        Repeated(QStringLiteral("<field name=\"f\"/>"), 10) + QStringLiteral("</for></form>"));
    TCountingHandler handler;
    program->Execute(&handler);
    EXPECT_EQ(handler.Elements, TQV_Form::kMaxFormElements);
    EXPECT_EQ(handler.Depth, 0);
    // The bound holds for every run, not once per program.
    TCountingHandler again;
    program->Execute(&again);
    EXPECT_EQ(again.Elements, TQV_Form::kMaxFormElements);
}

} // namespace qv

#include "dynforms/dynamic_frame.h"
#include "dynforms/form_fixture.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace qv {

class HostileFormFields : public test::FormFolderTest {};

// A multi-line field applied unchanged gained a CR LF on every apply; an edited one still
// stores its lines with CR LF.
TEST_F(HostileFormFields, AMultiLineFieldAppliedUnchangedKeepsItsValue) {
    WriteForm(QStringLiteral("MEMO_EN.xml"),
              R"xml(<form><PAGE id="main" description="Main">
              <field id="NOTES" type="BLOCK" description="Notes" width="200" linecount="3"/><br/>
              <field id="MAIL" description="Mail" width="120"/></PAGE></form>)xml");
    TdynamicFrame frame;
    frame.LoadForm2(QStringLiteral("MEMO"));
    frame.BuildForm();
    for (const char* value : {"one\ntwo", "one\r\ntwo\r\n", "one\r\ntwo", "single", "a\\nb"}) {
        SCOPED_TRACE(value);
        TGenericDataSet data;
        data.SetField(QStringLiteral("NOTES"), QString::fromLatin1(value));
        frame.SetDataSet(&data);
        auto* mail = qobject_cast<QLineEdit*>(frame.GetField(QStringLiteral("MAIL"))->GetWinControl());
        ASSERT_NE(mail, nullptr);
        mail->setText(QStringLiteral("ann@example.org"));
        ASSERT_TRUE(frame.ApplyData()->isEnabled());
        frame.ApplyData()->trigger();
        EXPECT_EQ(data.GetField(QStringLiteral("NOTES")), QString::fromLatin1(value));
        frame.SetDataSet(nullptr);
    }
    TGenericDataSet data;
    data.SetField(QStringLiteral("NOTES"), QStringLiteral("one"));
    frame.SetDataSet(&data);
    auto* memo = qobject_cast<QPlainTextEdit*>(frame.GetField(QStringLiteral("NOTES"))->GetWinControl());
    ASSERT_NE(memo, nullptr);
    memo->setPlainText(QStringLiteral("one\ntwo"));
    frame.ApplyData()->trigger();
    EXPECT_EQ(data.GetField(QStringLiteral("NOTES")), QStringLiteral("one\r\ntwo\r\n"));
    frame.SetDataSet(nullptr);
}

} // namespace qv
