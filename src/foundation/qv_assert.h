#pragma once

#include "foundation/errors.h"

namespace qv::detail {
[[noreturn]] void AssertionFailed(const char* condition, const char* file, int line);
}

// Checks an invariant; on failure raises EAssertionFailed naming the source file and line.
#define QV_ASSERT(cond)                                                                            \
    do {                                                                                           \
        if (!(cond)) ::qv::detail::AssertionFailed(#cond, __FILE__, __LINE__);                     \
    } while (false)
