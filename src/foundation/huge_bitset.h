#pragma once

#include <QtGlobal>

#include <array>

namespace qv {

// A set of the numbers 0 to 2047, used for sets of roles: 8 chunks of 256 bits. Element e lives
// in chunk e / 256 at bit e % 256 (bit b of a chunk is bit b % 8 of byte b / 8). All zero is the
// empty set. A plain value type.
//
// The set operations take role numbers, where -1 means "no role": an element from -255 to -1 is
// accepted and never a member; an element below -255 or above 2047 raises ERangeError and leaves
// the set unchanged.
struct THugeBitset {
    static constexpr int ChunkCount = 8;
    static constexpr int ChunkBytes = 32;
    static constexpr int MaxElement = ChunkCount * ChunkBytes * 8 - 1; // 2047
    static constexpr int MinElement = -255;

    std::array<std::array<quint8, ChunkBytes>, ChunkCount> Chunks{};

    friend bool operator==(const THugeBitset&, const THugeBitset&) = default;
};

static_assert(sizeof(THugeBitset) == 256);

void HugeSetInclude(THugeBitset& set, int e);
void HugeSetExclude(THugeBitset& set, int e);
bool HugeSetContains(const THugeBitset& set, int e);
// Adds every member of source to dest.
void HugeSetUnion(THugeBitset& dest, const THugeBitset& source);
void HugeSetClear(THugeBitset& set);
void HugeSetInit(THugeBitset& set);
bool HugeSetIsEmpty(const THugeBitset& set);

} // namespace qv
