#pragma once

// Reads a page description, line by line, into a page renderer. Items are separated by the
// space character only; the opcode is looked up without regard to letter case; empty lines and
// unknown opcodes are skipped. A bad integer or byte, a negative count or an "SP" naming no
// page ends reading with ETmfError (line and column); the pages read so far stay. A gradient
// whose stop colour is not hexadecimal is dropped with a log line naming its line, so that
// drawing never fails.

#include "reports/tmf/tmf_record.h"

#include <QStringList>

namespace qv {

class TTmfRenderer;

class TTmfParser {
public:
    explicit TTmfParser(TTmfRenderer& renderer) : FRenderer(renderer) {}
    // Throws ETmfError.
    void parse(const QStringList& lines);
    // One line read into its record; null for a line that is skipped (empty, an unknown opcode,
    // a gradient with a stop colour that is not hexadecimal). lineNo is told in errors. Throws
    // ETmfError.
    static TTmfRecordPtr ReadLine(const QString& line, int lineNo);

private:
    TTmfRenderer& FRenderer;
};

} // namespace qv
