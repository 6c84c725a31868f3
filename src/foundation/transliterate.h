#pragma once

#include <QString>

namespace qv {

// The text run through ICU's "Latin-ASCII" transform: accented Latin letters become their plain
// forms (Müller gives Muller, ß gives ss); characters of other scripts pass unchanged. Empty text
// when the transform is not available. The transform is created on first use and kept for the
// life of the process; while it cannot be created, each call tries again.
QString TransliterateToAscii(const QString& text);

} // namespace qv
