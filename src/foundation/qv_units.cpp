/*
 * Translates between units and their short names through one table indexed by the TQVUnit value,
 * so the table must keep the enum's order.
 */
#include "foundation/qv_units.h"

#include <array>

namespace qv {

namespace {

constexpr std::array<const char*, 9> UnitNames = {"",   "px", "mm", "cm",  "in",
                                                  "ft", "yd", "m",  "seat"};

} // namespace

TQVUnit StrToQVUnit(const QString& name, TQVUnit def) {
    if (name.isEmpty()) return def;
    // Starts after qvUnitNone, whose table entry is the empty string and no name to search for.
    for (int u = qvUnitPixel; u <= qvUnitSeat; ++u)
        if (name.compare(QLatin1String(UnitNames[u]), Qt::CaseInsensitive) == 0)
            return static_cast<TQVUnit>(u);
    return def;
}

QString QVUnitToStr(TQVUnit unit) {
    const int u = static_cast<int>(unit);
    if (u < 0 || u >= static_cast<int>(UnitNames.size())) return QString();
    return QLatin1String(UnitNames[u]);
}

} // namespace qv
