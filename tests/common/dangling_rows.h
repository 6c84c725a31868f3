#pragma once

// What a test run makes of rows that the loopback server's store holds at the end of a test
// and that point at rows it lacks (tests/common/odata_test_server.h looks for them when the
// server stops). The test main makes each a failure of the test that ran the server; the
// benchmarks, which use the same server, leave it empty.

#include <QStringList>

#include <functional>

namespace qv::test {

inline std::function<void(const QStringList& rows)>& DanglingRowsReport() {
    static std::function<void(const QStringList&)> report;
    return report;
}

} // namespace qv::test
