/*
 * Translates plan enumerations to their XML names and back through one table per enumeration.
 * Writers index the table by ordinal in NameOf, and readers search it in FromName, so both
 * directions share the same spelling. Object types have only the writing direction here.
 */
#include "plan/value_names.h"

#include <array>

namespace qv {

namespace {

// In this and the following tables, position is the ordinal, so entries must stand in the order of
// the enumerators. Too many entries fail to compile, but a forgotten one leaves a null pointer at
// the end.
constexpr std::array<const char*, EnumCount<TObjectType>> kElementNames = {
    "unknown",      "group",      "seat",        "table",      "guest",        "graphic-object",
    "object-group", "dancefloor", "guest-group", "tb-segment", "shape-object", "label"};

// The last name is deliberately empty and takes part in the search like the others.
constexpr std::array<const char*, EnumCount<TTableSegmentType>> kSegmentTypeNames = {
    "TL", "TR", "BL", "BR", "TE", "BE",  "LE",  "RE",  "LT",  "RT",  "LB",   "RB",
    "TS", "BS", "LS", "RS", "CS", "TSc", "BSc", "LSc", "RSc", "CSc", "FILL", ""};

constexpr std::array<const char*, EnumCount<TSegmentDrawType>> kSegmentDrawTypeNames = {
    "table", "rect", "poly", "ellipse", "label", "round-table", "round-rect", "image"};

constexpr std::array<const char*, EnumCount<TShapeDrawType>> kShapeDrawTypeNames = {
    "none", "rect", "ellipse", "round-rect"};

constexpr std::array<const char*, EnumCount<TTableShape>> kTableShapeNames = {
    "unknown", "RECT",    "LSHAPE",   "USHAPE", "ROUND",
    "DFLOOR",  "SEATROW", "BEERTENT", "CUSTOM", "SEMINAR"};

// The one rule of all name readers: an ordinal written as a number (not -1) when it lies in
// range, else the first name equal without regard to case, else the first enumerator.
template <PlanEnum E, size_t N>
E FromName(const QString& text, const std::array<const char*, N>& names) {
    // With the table shapes, "4" and "round" both give the fifth entry, ROUND, while "10" is out
    // of range and gives the first. As -1 also means "not a number", the text "-1" goes on to the
    // name search, matches nothing and ends at the first enumerator too.
    const qint32 v = StrToIntDefault(text, -1);
    if (v != -1) return (v >= 0 && v < qint32(N)) ? static_cast<E>(v) : static_cast<E>(0);
    for (size_t i = 0; i < N; ++i)
        if (text.compare(QLatin1String(names[i]), Qt::CaseInsensitive) == 0)
            return static_cast<E>(i);
    return static_cast<E>(0);
}

// An ordinal outside the table gives an empty string instead of reading past its end.
template <size_t N> QString NameOf(int ordinal, const std::array<const char*, N>& names) {
    return ordinal >= 0 && ordinal < int(N) ? QString::fromLatin1(names[ordinal]) : QString();
}

} // namespace

QString ObjectTypeElementName(TObjectType typ) {
    return NameOf(typ, kElementNames);
}
QString SegmentTypeName(TTableSegmentType v) {
    return NameOf(v, kSegmentTypeNames);
}
QString SegmentDrawTypeName(TSegmentDrawType v) {
    return NameOf(v, kSegmentDrawTypeNames);
}
QString ShapeDrawTypeName(TShapeDrawType v) {
    return NameOf(v, kShapeDrawTypeNames);
}
QString TableShapeName(TTableShape v) {
    return NameOf(v, kTableShapeNames);
}

TTableSegmentType SegmentTypeFromName(const QString& text) {
    return FromName<TTableSegmentType>(text, kSegmentTypeNames);
}
TSegmentDrawType SegmentDrawTypeFromName(const QString& text) {
    return FromName<TSegmentDrawType>(text, kSegmentDrawTypeNames);
}
TShapeDrawType ShapeDrawTypeFromName(const QString& text) {
    return FromName<TShapeDrawType>(text, kShapeDrawTypeNames);
}
TTableShape TableShapeFromName(const QString& text) {
    return FromName<TTableShape>(text, kTableShapeNames);
}

} // namespace qv
