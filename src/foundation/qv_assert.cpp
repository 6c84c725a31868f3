/*
 * Turns a failed QV_ASSERT into an EAssertionFailed exception whose message carries the
 * condition's source text, file and line.
 */
#include "foundation/qv_assert.h"

namespace qv::detail {

void AssertionFailed(const char* condition, const char* file, int line) {
    throw EAssertionFailed(QStringLiteral("Assertion failed (%1) at %2, line %3")
                               .arg(QString::fromUtf8(condition), QString::fromUtf8(file))
                               .arg(line));
}

} // namespace qv::detail
