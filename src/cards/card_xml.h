#pragma once

// Reading helpers shared by the card parser and the card objects' XML constructors: attribute
// lookup in name=value lists, lengths and angles clamped to the card limits, and the error a
// card document that cannot be used raises.

#include "foundation/errors.h"
#include "foundation/geometry.h"

#include <QString>
#include <QStringList>

namespace qv {

// A card document or card-object text that cannot be used: not well-formed, nested too deep,
// too many objects or cells. The message names the source, line and column.
class ECardConfigError : public EQVError {
public:
    ECardConfigError(const QString& source, qint64 line, qint64 column, const QString& what);
    QString Source;
    qint64 Line = 0;
    qint64 Column = 0;
};

// The value of name in a name=value list (names compared without regard to case); empty when
// missing.
QString CardAttr(const QStringList& list, const char* name);
// "left", "top", "width", "height" as lengths in millimetres, each clamped; negative sizes
// become 0.
TGPRectF ReadCardRect(const QStringList& list);
// "angle" as a number (0 when it does not read).
double ReadCardAngle(const QStringList& list);

} // namespace qv
