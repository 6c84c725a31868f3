#pragma once

#include <QString>

namespace qv {

// Units of measure of rulers and length settings, in their stored order.
enum TQVUnit {
    qvUnitNone,
    qvUnitPixel,
    qvUnitMillimeter,
    qvUnitCentimeter,
    qvUnitInch,
    qvUnitFoot,
    qvUnitYard,
    qvUnitMeter,
    qvUnitSeat
};

// The unit named by name (compared without regard to letter case); def when no unit has that
// name. The empty name never matches.
TQVUnit StrToQVUnit(const QString& name, TQVUnit def);

// The unit's short name ("cm", "in" ...); empty for qvUnitNone.
QString QVUnitToStr(TQVUnit unit);

} // namespace qv
