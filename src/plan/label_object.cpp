/*
 * Shows a text template at an offset from the centre of the linked object. UpdateObject builds the
 * font, measures the template and prepares the evaluator; drawing then asks GetInfoLabelText for
 * the text, which is kept until the event's change counter moves or the cache is reset. FRect
 * holds the offset and the size of the raw template, while FDrawRect holds the box of the last
 * drawing, which follows the text actually shown. Outside the constructor a label gets its size
 * only through UpdateObject, so the factory and copy methods call it before they return.
 */
#include "plan/label_object.h"

#include "eventdata/data_services.h"
#include "eventdata/event.h"
#include "foundation/checked.h"
#include "foundation/graphics_resources.h"
#include "foundation/logger.h"
#include "foundation/painter_state_guard.h"
#include "plan/plan_services.h"
#include "plan/plan_xml.h"

#include <QPainter>

#include <exception>
#include <memory>

namespace qv {

namespace {

// The change counter of the open event; 0 without one.
quint64 EventChangeCount() {
    IQVDataServices* services = GetDataServices();
    const TQV_Event* event = services ? services->CurrentEvent() : nullptr;
    return event ? event->GetChangeCount() : 0;
}

} // namespace

TQV_LabelObject::TQV_LabelObject(qint32 x, qint32 y, const QString& text, const QString& fontname,
                                 TQV_Object* linkedobject, qint32 fontsize, TFontStyles fontstyle,
                                 quint32 fontcolor, TAlignment alignment)
    : TQV_Object(qvLabel, nullptr, {x, y, 50, 50}) {
    FLayout.SetFields(text, fontname, fontsize, fontstyle, fontcolor, alignment);
    const qint32 w = linkedobject ? linkedobject->EWidth() : 0;
    const qint32 h = linkedobject ? linkedobject->EHeight() : 0;
    // Turns the corner-based position into an offset from the centre: (100, 0) on an object 100
    // wide and 60 high becomes (50, -30). The size stays 0 until UpdateObject measures the text.
    FRect = {CheckedSub(x, RoundToInt32(w / 2.0)), CheckedSub(y, RoundToInt32(h / 2.0)), 0, 0};
    if (linkedobject) linkedobject->AddLabel(this);
    FObject = linkedobject;
}

TQV_LabelObject* TQV_LabelObject::CreateFromXML(TQV_Object* aParent,
                                                const QXmlStreamAttributes& xmlattribs) {
    // Built without a linked object, so no label list knows the label while its attributes are
    // read, and the unique_ptr frees it if reading throws.
    auto label =
        std::make_unique<TQV_LabelObject>(0, 0, QString(), QString(), nullptr, 0, TFontStyles(),
                                          0xFF000000u, TAlignment::taLeftJustify);
    label->ReadXMLAttributes(xmlattribs);
    label->TQV_Object::SetAngle(ReadXmlInt(xmlattribs, "angle", 0));
    label->FLayout.ReadAttributes(xmlattribs);
    label->UpdateObject();
    // From here the parent's list owns the label, so the unique_ptr gives it up below. Without a
    // parent the caller owns the result.
    if (aParent) aParent->AddLabel(label.get());
    label->FObject = aParent;
    return label.release();
}

TQV_LabelObject* TQV_LabelObject::CreateDefault(TQV_Object* obj) {
    // The object's width as x and 0 as y name its top-right corner; obj is read here and must not
    // be null.
    auto* label = new TQV_LabelObject(obj->EWidth(), 0, QStringLiteral("Info-Label"),
                                      QStringLiteral("Tahoma"), obj, 10, TFontStyles(), 0xFFFF0000u,
                                      TAlignment::taLeftJustify);
    label->UpdateObject();
    return label;
}

TQV_LabelObject::~TQV_LabelObject() {
    // A label whose link was cleared before, for example with SetLinkedObject(nullptr), leaves the
    // lists alone.
    if (FObject) {
        // The linked object's list owns this label: take it out without freeing it twice.
        std::unique_ptr<TQV_Object> self = FObject->RemoveLabel(this);
        (void)self.release();
        FObject = nullptr;
    }
    TInfoEvaluator::Release(FEvaluator);
}

QString TQV_LabelObject::GetTypeID() const {
    return TypeID_Label;
}

// ---- Evaluation ---------------------------------------------------------------------------

void TQV_LabelObject::ReplaceEvaluator(TInfoEvaluator* evaluator) {
    // The label holds one reference at a time: it gives back the old one and takes over the one
    // passed in.
    TInfoEvaluator::Release(FEvaluator);
    FEvaluator = evaluator;
}

void TQV_LabelObject::SetEText(const QString& v) {
    FLayout.FText = v;
    ReplaceEvaluator(TInfoEvaluator::Prepare(v));
}

QString TQV_LabelObject::GetInfoLabelText() {
    if (!FEvaluator) return FCachedValue;
    // Read before the evaluation, so a change of the data during Eval makes the next call evaluate
    // again.
    const quint64 changes = EventChangeCount();
    // The flag is needed beside the counter: without an open event the counter is 0, the same as
    // the initial FEvalChangeCount, and the first evaluation would be skipped.
    if (!FEvaluated || changes != FEvalChangeCount) {
        try {
            FEvaluator->Eval(FObject, FCachedValue);
        } catch (const std::exception& e) {
            // A label never breaks the drawing of the plan: it shows nothing instead.
            FCachedValue.clear();
            TQVLogger::Log(QStringLiteral("Info label \"%1\": %2")
                               .arg(FLayout.FText, QString::fromLocal8Bit(e.what())));
        }
        // Set after a failure too, so a broken template is not evaluated and logged again at every
        // draw, only after the next data change or reset.
        FEvaluated = true;
        FEvalChangeCount = changes;
        ++FEvaluations;
    }
    return FCachedValue;
}

void TQV_LabelObject::ResetCache() {
    FCachedValue.clear();
    FEvaluated = false;
}

// ---- Drawing ------------------------------------------------------------------------------

void TQV_LabelObject::DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                                   TDrawState drawstate, const TGPRect* cliprect) {
    Q_UNUSED(viewoptions);
    Q_UNUSED(cliprect);
    TPainterStateGuard guard(g);
    // The room designer shows the template itself, and so does a label with no object to evaluate
    // against.
    const QString text =
        (!FObject || PaintViewMode == vmRoomDesigner) ? FLayout.FText : GetInfoLabelText();
    // Measured at each draw, because the evaluated text can be longer or shorter than the template
    // FRect was sized for.
    const QSize size = FLayout.Measure(text);
    // Keeps the box from starting left of 0: a centre at 20 with an offset of -50 gives 0, not
    // -30. The stored offset is unchanged.
    const qint32 left = std::max(0, CheckedAdd(x, FRect.X));
    const qint32 top = std::max(0, CheckedAdd(y, FRect.Y));
    FDrawRect = QRectF(left, top, size.width(), size.height());
    if (FRotationAngle != 0) {
        // A turned label turns about the middle of the box it is drawn in.
        const QPointF c = FDrawRect.center();
        // The painter applies these in reverse to a point: the box centre goes to the origin, the
        // turn happens there, then the centre goes back. FDrawRect itself stays unturned.
        g.translate(c);
        g.rotate(FRotationAngle);
        g.translate(-c);
    }
    FLayout.Draw(g, text, FDrawRect);
    // Drawn under the same rotation as the text, so the frame turns with the label.
    if (Selected() && drawstate == dsSelectionRender) DrawSelectionFrame(g);
}

void TQV_LabelObject::DrawSelectionFrame(QPainter& g) {
    TPainterStateGuard guard(g);
    g.setRenderHint(QPainter::Antialiasing, true);
    g.setBrush(Qt::NoBrush);
    if (GPSelectionPen) g.setPen(*GPSelectionPen);
    // Uses the box left by the last DrawGPObject, which must therefore have run first.
    g.drawRect(FDrawRect);
}

// ---- Position and properties --------------------------------------------------------------

void TQV_LabelObject::MoveRelative(qint32 dx, qint32 dy) {
    FRect.X = CheckedAdd(FRect.X, dx);
    FRect.Y = CheckedAdd(FRect.Y, dy);
}

void TQV_LabelObject::MoveAbsolute(qint32 x, qint32 y) {
    // The reverse of drawing: with the centre at (200, 100), a move to (230, 80) stores the offset
    // (30, -20). Without a linked object the offset is the position itself.
    const TGPPointF c = FObject ? FObject->GetCenterPt() : TGPPointF{};
    FRect.X = CheckedSub(x, RoundToInt32(c.X));
    FRect.Y = CheckedSub(y, RoundToInt32(c.Y));
}

void TQV_LabelObject::UpdateObject() {
    // The font comes first, since Measure depends on it. The cache is emptied last because its
    // text came from the evaluator just replaced.
    FLayout.BuildFont(true);
    const QSize s = FLayout.Measure(FLayout.FText);
    FRect.Width = s.width();
    FRect.Height = s.height();
    ReplaceEvaluator(TInfoEvaluator::Prepare(FLayout.FText));
    ResetCache();
}

// ---- XML ----------------------------------------------------------------------------------

void TQV_LabelObject::WriteXML(QIODevice& file) const {
    WriteTextElement(file, *this, "label");
}

void TQV_LabelObject::WriteXMLAttributes(QIODevice& file) const {
    WriteTextAttributes(file, *this);
}

// ---- Copies -------------------------------------------------------------------------------

TQV_Object* TQV_LabelObject::CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) {
    Q_UNUSED(bCopyGuests);
    Q_UNUSED(bCopyMetadata);
    const qint32 w = aParent ? aParent->EWidth() : 0;
    const qint32 h = aParent ? aParent->EHeight() : 0;
    // The constructor subtracts half the parent's size again, so the same rounded half is added
    // here: offset 50 on a parent 101 wide survives the round trip, as it does when the parents
    // differ in size.
    auto* copy = new TQV_LabelObject(CheckedAdd(FRect.X, RoundToInt32(w / 2.0)),
                                     CheckedAdd(FRect.Y, RoundToInt32(h / 2.0)), FLayout.FText,
                                     FLayout.FFontName, aParent, FLayout.FFontSize,
                                     FLayout.FFontStyle, FLayout.FFontColor, FLayout.Falignment);
    copy->UpdateObject();
    return copy;
}

TQV_Object* TQV_LabelObject::CreateTableEditorCopy(TQV_Object* aParent) {
    Q_UNUSED(aParent);
    // The copy belongs to the label list of the same object; it cannot also be a child of
    // aParent, since an object has exactly one owner.
    TQV_Object* copy = CreateCopy(FObject, false, false);
    // CreateCopy does not pass this flag on.
    copy->SetUserObject(IsUserObject());
    return copy;
}

} // namespace qv
