#pragma once

#include "foundation/errors.h"

#include <concepts>
#include <cstddef>
#include <limits>

namespace qv {

// Overflow-checked integer arithmetic: raises EOverflowError instead of wrapping.
template <std::integral T> T CheckedAdd(T a, T b) {
    T r;
    if (__builtin_add_overflow(a, b, &r))
        throw EOverflowError(QStringLiteral("Arithmetic overflow"));
    return r;
}

template <std::integral T> T CheckedSub(T a, T b) {
    T r;
    if (__builtin_sub_overflow(a, b, &r))
        throw EOverflowError(QStringLiteral("Arithmetic overflow"));
    return r;
}

template <std::integral T> T CheckedMul(T a, T b) {
    T r;
    if (__builtin_mul_overflow(a, b, &r))
        throw EOverflowError(QStringLiteral("Arithmetic overflow"));
    return r;
}

// Narrows a wider integer, raising ERangeError when the value does not fit.
template <std::integral To, std::integral From> To CheckedNarrow(From v) {
    if (!std::in_range<To>(v)) throw ERangeError(QStringLiteral("Range check error"));
    return static_cast<To>(v);
}

// Checks an index against a size, raising ERangeError when it lies outside.
inline void CheckIndex(qsizetype index, qsizetype size) {
    if (index < 0 || index >= size)
        throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

} // namespace qv
