/*
 * Ties the element names of the plan XML to the classes that build the objects, as sets of
 * callbacks handed to RegisterPlanElement. Plain shapes need only the callback that makes the
 * object. Texts and labels add one that collects their characters and one that measures the
 * finished object. A line break changes the text or label it stands in and makes no object of its
 * own.
 */
#include "plan/free_graphics_xml.h"

#include "plan/image_object.h"
#include "plan/label_object.h"
#include "plan/line_object.h"
#include "plan/plan_xml.h"
#include "plan/shape_object.h"
#include "plan/text_object.h"

namespace qv {

namespace {

template <typename TClass> TPlanElementHandler SimpleElement() {
    // The callback captures nothing, so one handler serves all elements of its name; the object
    // being read comes in as current and goes on to TClass::CreateFromXML.
    return {[](TQV_Object* current, const QXmlStreamAttributes& attributes) -> TQV_Object* {
                return TClass::CreateFromXML(current, attributes);
            },
            nullptr};
}

// Each run of character data is trimmed at both ends and appended when something is left; the
// complete text is measured when the element ends.
template <typename TClass> TPlanElementHandler TextElement() {
    TPlanElementHandler handler = SimpleElement<TClass>();
    handler.End = [](TQV_Object* obj) { obj->UpdateObject(); };
    handler.Characters = [](TQV_Object* obj, const QString& text) {
        const QString run = text.trimmed();
        // A run of white space alone, such as the indentation between two tags, adds nothing. An
        // object of another class than TClass is left unchanged.
        if (!run.isEmpty())
            if (auto* t = dynamic_cast<TClass*>(obj)) t->AddText(run);
    };
    return handler;
}

} // namespace

void RegisterFreeGraphicsElements() {
    RegisterPlanElement(QStringLiteral("shape"), SimpleElement<TQV_ShapeObject>());
    RegisterPlanElement(QStringLiteral("rect"), SimpleElement<TQV_RectObject>());
    RegisterPlanElement(QStringLiteral("rrect"), SimpleElement<TQV_RRectObject>());
    RegisterPlanElement(QStringLiteral("oval"), SimpleElement<TQV_OvalObject>());
    RegisterPlanElement(QStringLiteral("line"), SimpleElement<TQV_LineObject>());
    RegisterPlanElement(QStringLiteral("picture"), SimpleElement<TQV_ImageObject>());
    RegisterPlanElement(QStringLiteral("text"), TextElement<TQV_TextObject>());
    RegisterPlanElement(QStringLiteral("label"), TextElement<TQV_LabelObject>());
    // A line break inside a text (CR LF) or a label (LF); the element makes no object.
    RegisterPlanElement(QStringLiteral("br"),
                        {[](TQV_Object* current, const QXmlStreamAttributes&) -> TQV_Object* {
                             // Inside an object that is neither a text nor a label the break has
                             // no effect.
                             if (auto* text = dynamic_cast<TQV_TextObject*>(current))
                                 text->AddText(QStringLiteral("\r\n"));
                             else if (auto* label = dynamic_cast<TQV_LabelObject*>(current))
                                 label->AddText(QStringLiteral("\n"));
                             return nullptr;
                         },
                         nullptr});
    SetInfoLabelFactory(
        [](TQV_Object* obj) -> TQV_Object* { return TQV_LabelObject::CreateDefault(obj); });
}

} // namespace qv
