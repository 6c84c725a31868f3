/*
 * Keeps sets of role numbers as bits in a fixed array. The operations that take one element pass
 * it through CheckElement first, which throws before a byte is touched, and then find the bit with
 * ByteOf and MaskOf; the others work on the whole array at once.
 */
#include "foundation/huge_bitset.h"

#include "foundation/errors.h"

namespace qv {

namespace {

// Checks the element and tells whether it can be a member (false for the "no role" numbers).
bool CheckElement(int e) {
    if (e < THugeBitset::MinElement || e > THugeBitset::MaxElement)
        throw ERangeError(QStringLiteral("Role number out of range (%1)").arg(e));
    return e >= 0;
}

// Needs e from 0 to 2047, which CheckElement has to establish first. Element 300 is in chunk 1,
// byte 5 (44 / 8), and MaskOf gives 16 for it (bit 4).
quint8& ByteOf(THugeBitset& set, int e) {
    return set.Chunks[e / 256][(e % 256) / 8];
}

quint8 MaskOf(int e) {
    return static_cast<quint8>(1u << (e % 8));
}

} // namespace

void HugeSetInclude(THugeBitset& set, int e) {
    if (CheckElement(e)) ByteOf(set, e) |= MaskOf(e);
}

void HugeSetExclude(THugeBitset& set, int e) {
    if (CheckElement(e)) ByteOf(set, e) &= static_cast<quint8>(~MaskOf(e));
}

bool HugeSetContains(const THugeBitset& set, int e) {
    if (!CheckElement(e)) return false;
    return (set.Chunks[e / 256][(e % 256) / 8] & MaskOf(e)) != 0;
}

void HugeSetUnion(THugeBitset& dest, const THugeBitset& source) {
    for (int c = 0; c < THugeBitset::ChunkCount; ++c)
        for (int b = 0; b < THugeBitset::ChunkBytes; ++b)
            dest.Chunks[c][b] |= source.Chunks[c][b];
}

void HugeSetClear(THugeBitset& set) {
    set = THugeBitset{};
}

void HugeSetInit(THugeBitset& set) {
    HugeSetClear(set);
}

bool HugeSetIsEmpty(const THugeBitset& set) {
    return set == THugeBitset{};
}

} // namespace qv
