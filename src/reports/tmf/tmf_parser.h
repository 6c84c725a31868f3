#pragma once

// Reads a page description, line by line, into a page renderer. Items are separated by the
// space character only; the opcode is looked up without regard to letter case; empty lines and
// unknown opcodes are skipped. A bad integer or byte, a negative count or an "SP" naming no
// page ends reading with ETmfError (line and column); the pages read so far stay. A gradient
// whose stop colour is not hexadecimal is dropped with a log line naming its line, so that
// drawing never fails.

#include <QStringList>

namespace qv {

class TTmfRenderer;

class TTmfParser {
public:
    explicit TTmfParser(TTmfRenderer& renderer) : FRenderer(renderer) {}
    // Throws ETmfError.
    void parse(const QStringList& lines);

private:
    TTmfRenderer& FRenderer;
};

} // namespace qv
