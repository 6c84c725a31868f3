#pragma once

#include <QString>

namespace qv {

// Creates a new, empty file with a unique name starting with "qv" in the user's temporary
// folder (created when missing) and returns its full path. Raises EInOutError on failure.
QString GetTempFileNameInTemp();

} // namespace qv
