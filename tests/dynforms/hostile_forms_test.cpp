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
