#pragma once

// Colour names of the settings files ("clBtnFace", "clWhite" ...), decimal or "$BBGGRR"
// numbers, and "#RRGGBB". System colour names take the application's palette.

#include <QColor>
#include <QString>

namespace qv {

// The colour of a name; `def` (and ok false) for a name that is none of the above.
QColor ColorFromName(const QString& name, const QColor& def, bool* ok = nullptr);

} // namespace qv
