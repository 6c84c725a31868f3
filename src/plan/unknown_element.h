#pragma once

// An element of a plan file that this version of the program does not read (a newer program's
// object, or an object whose class is not built). It is kept as it was read, in its place among
// its parent's children (an element "label" among the parent's labels, where labels are
// written), and written back unchanged, so that saving never drops what was read. It is not
// drawn, cannot be hit or selected and takes no part in seating.

#include "plan/qv_object.h"

#include <QByteArray>
#include <QString>
#include <QXmlStreamAttributes>

class QXmlStreamReader;

namespace qv {

class TQV_UnknownElement : public TQV_Object {
public:
    // Reads the element at which the reader stands (its start tag just read) up to its end tag
    // and keeps it under parent. maxdepth limits the nesting inside it; deeper nesting, like
    // malformed XML, raises EConvertError with nothing added to parent.
    static TQV_UnknownElement* CreateFromXML(QXmlStreamReader& reader, TQV_Object* parent,
                                             int maxdepth);

    const QString& ElementName() const { return FElementName; }
    // The element as it is written, without the line end that follows it.
    QByteArray ElementXML() const;

    void WriteXML(QIODevice& file) const override;
    void WriteXMLAttributes(QIODevice& file) const override;
    // A copy with a new "guid" when the element has one, so that copies stay distinct objects.
    TQV_Object* CreateCopy(TQV_Object* aParent, bool bCopyGuests, bool bCopyMetadata) override;
    TQV_Object* CreateTableEditorCopy(TQV_Object* aParent) override;
    TQV_Object* GetObjectAt(const QPointF& pt, QPainter& g, QTransform& gt, bool bSelected,
                            bool bSearchInGroups, qint32& hitarea) override;
    bool HitTest(const TGPPointF& testpt, TGPPointF& objpt, TGPPointF& offs,
                 THitTestRegion& hitrgn) override;
    bool CanResize() const override { return false; }
    bool CanCornerResize() const override { return false; }
    bool CanRotate() const override { return false; }

private:
    TQV_UnknownElement(const QString& name, const QXmlStreamAttributes& attributes,
                       const QByteArray& body);
    // Links the element to parent: as a label when it is a "label" element, else as a child.
    void AttachTo(TQV_Object* parent);

    QString FElementName;
    QXmlStreamAttributes FAttributes;
    QByteArray FBody; // after the start tag's attributes: "/>", or ">", content and end tag
};

} // namespace qv
