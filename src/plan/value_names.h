#pragma once

// The text forms of the plan model's enumerations in plan-object XML: the element name of each
// object type and the value-name tables of segment types, segment draw types, shape draw types
// and table shapes. Readers accept the name in any letter case or the ordinal as a number
// (decimal, or hexadecimal after "$"), and never hand out a value outside the enumeration.

#include "foundation/conversions.h"
#include "plan/plan_types.h"

#include <QString>

namespace qv {

// Element name of an object type ("group", "seat", "table" ...).
QString ObjectTypeElementName(TObjectType typ);

QString SegmentTypeName(TTableSegmentType v);
QString SegmentDrawTypeName(TSegmentDrawType v);
QString ShapeDrawTypeName(TShapeDrawType v);
QString TableShapeName(TTableShape v);

// A text that matches no name and reads as no ordinal of the enumeration (an unknown name, an
// out-of-range number) gives the first enumerator: ts_TL, sdtImage, shdtNone, tsUnknown. The
// empty text is the name of ts_Custom.
TTableSegmentType SegmentTypeFromName(const QString& text);
TSegmentDrawType SegmentDrawTypeFromName(const QString& text);
TShapeDrawType ShapeDrawTypeFromName(const QString& text);
TTableShape TableShapeFromName(const QString& text);

// An enumeration stored as its ordinal: def when the text is no number or the number lies
// outside the enumeration.
template <PlanEnum E> E EnumFromText(const QString& text, E def) {
    const qint32 v = StrToIntDefault(text.trimmed(), -1);
    if (v < 0 || v >= EnumCount<E>) return def;
    return static_cast<E>(v);
}

// A set stored as its bits: def when the text is no number or names bits outside the set.
template <typename TSet> TSet SetFromText(const QString& text, TSet def) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok || v < 0 || (quint64(v) & ~quint64(TSet::AllBits)) != 0) return def;
    return TSet::FromBits(static_cast<typename TSet::Bits>(v));
}

} // namespace qv
