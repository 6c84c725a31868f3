#pragma once

// An info label: a small text attached to a table, a seat or a room, showing an info-label
// template (info_evaluator.h) evaluated against the object it is linked to. The linked object
// owns the label in its label list; the label keeps its offset from the object's centre in room
// coordinates, so it follows moves of the object but does not turn with it.
//
// The evaluated text is cached and computed again only when the open event's change counter
// differs from the one of the last evaluation (or the template changed).

#include "plan/info_evaluator.h"
#include "plan/text_object.h"

#include <QRectF>

namespace qv {

class TQV_LabelObject : public TQV_Object, public IQVInfoLabel, public TTextProperties {
public:
    // A label linked to linkedobject (which takes it into its label list when given) at
    // (x, y) relative to that object's top-left corner; stored as the offset from its centre.
    // No evaluator yet: the evaluated text is empty until SetEText or UpdateObject.
    TQV_LabelObject(qint32 x, qint32 y, const QString& text, const QString& fontname,
                    TQV_Object* linkedobject, qint32 fontsize, TFontStyles fontstyle,
                    quint32 fontcolor, TAlignment alignment);
    // A label from the attributes of a "label" element, linked to aParent; the reader then
    // appends the element's content and calls UpdateObject at the end tag. The stored GUID is
    // not read back: every read gives a new one.
    static TQV_LabelObject* CreateFromXML(TQV_Object* aParent,
                                          const QXmlStreamAttributes& xmlattribs);
    // The label AddObjectLabel makes: "Info-Label" in Tahoma 10 points, opaque red, left
    // aligned, at the object's top-right corner.
    static TQV_LabelObject* CreateDefault(TQV_Object* obj);
    // Leaves the linked object's label list and releases the evaluator.
    ~TQV_LabelObject() override;

    // The template evaluated against the linked object, cached until the event data change.
    QString GetInfoLabelText();
    // Forgets the cached text; the next draw evaluates again.
    void ResetCache();

    // IQVInfoLabel.
    void SetLinkedObject(TQV_Object* obj) override { FObject = obj; }
    QRectF GetLabelDrawRect() const override { return FDrawRect; }
    void ResetEvaluation() override { ResetCache(); }

    QString GetTypeID() const override;
    // x, y: the linked object's centre in room coordinates.
    void DrawGPObject(QPainter& g, qint32 x, qint32 y, TViewOptions viewoptions,
                      TDrawState drawstate, const TGPRect* cliprect) override;
    void DrawSelectionFrame(QPainter& g) override;
    void MoveRelative(qint32 dx, qint32 dy) override;
    // (x, y) in room coordinates.
    void MoveAbsolute(qint32 x, qint32 y) override;
    // Font, format and size from the fields; a new evaluator for the text; the cache emptied.
    void UpdateObject() override;
    void WriteXML(QIODevice& file) const override;
    void WriteXMLAttributes(QIODevice& file) const override;
    // A label linked to aParent (the owner's copy) at the same offset from its centre.
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    // A label linked to the same object at the same offset.
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;

    // Stores the text and prepares its evaluator.
    void SetEText(const QString& v);
    TQV_Object* ELinkedObject() const { return FObject; }
    void SetELinkedObject(TQV_Object* obj) { FObject = obj; }
    const TInfoEvaluator* Evaluator() const { return FEvaluator; }
    // How often the template was evaluated (for tests and measurements).
    quint64 EvaluationCount() const { return FEvaluations; }

private:
    void ReplaceEvaluator(TInfoEvaluator* evaluator);

    TQV_Object* FObject = nullptr; // linked object, not owned
    QRectF FDrawRect;
    QString FCachedValue;
    TInfoEvaluator* FEvaluator = nullptr; // one reference held
    bool FEvaluated = false;
    quint64 FEvalChangeCount = 0; // the event's change counter at the last evaluation
    quint64 FEvaluations = 0;
};

} // namespace qv
