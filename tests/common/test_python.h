#pragma once

// The Python interpreter of the test servers. Header-only, for the tests and the benchmarks.

#include <QFileInfo>
#include <QString>

namespace qv::test {

// Debian's own interpreter, which has the system packages (aiosmtpd): an interpreter of a
// version manager earlier in the path lacks them, and its launcher script costs more than half
// a second per server started.
inline QString TestPython() {
    return QFileInfo::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                  : QStringLiteral("python3");
}

} // namespace qv::test
