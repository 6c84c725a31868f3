#pragma once

// Page descriptions: plain text, one drawing record per line, in thousandths of a point with
// the origin at the page's top left and y growing downwards. TTmfRecord is one read line: its
// opcode and its typed arguments. Records are shared between the pages that draw them
// (document-wide records reach every page opened after them), so they are held through
// TTmfRecordPtr and never change once read.

#include <QString>

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace qv {

enum class TTMFOpType : int {
    tmfV, tmfDS, tmfDF, tmfPF, tmfNP, tmfEP, tmfSP, tmfF, tmfFx, tmfT, tmfRT, tmfDL, tmfDR,
    tmfFR, tmfCR, tmfFCR, tmfFCG, tmfTCR, tmfTCG, tmfLCR, tmfLCG, tmfPB, tmfDB, tmfDM, tmfDP,
    tmfFP, tmfCP, tmfPC, tmfVC, tmfP, tmfPI, tmfCH, tmfDPb, tmfDPm, tmfDPl, tmfDPz, tmfDPc,
    tmfDPf, tmfCPb, tmfCPm, tmfCPl, tmfCPz, tmfCPc, tmfCPf, tmfCPr, tmfFGl, tmfFGr, tmfMI,
    tmfSVGbp, tmfSVGep, tmfSVGbg, tmfSVGeg, tmfCT, tmfRCT, tmfCTC, tmfTM, tmfEO
};
inline constexpr int TmfOpTypeCount = 57;

// The opcode text of a record type ("FCr" for tmfFCR).
QString TmfOpcodeName(TTMFOpType type);

// One argument: byte, 32-bit integer, double, boolean or text (in that index order).
using TTmfArg = std::variant<std::uint8_t, std::int32_t, double, bool, QString>;

class TTmfRenderer;

class TTmfRecord {
public:
    explicit TTmfRecord(TTMFOpType type) : fcmdtype(type) {}

    TTMFOpType fcmdtype;
    std::vector<TTmfArg> fcmdargs;

    void addArg(TTmfArg arg) { fcmdargs.push_back(std::move(arg)); }
    bool hasArg(int idx) const { return idx >= 0 && idx < static_cast<int>(fcmdargs.size()); }
    int argCount() const { return static_cast<int>(fcmdargs.size()); }
    // The argument at idx as the requested kind; another kind or a missing index throws
    // std::bad_variant_access / std::out_of_range (the reader never builds such records).
    std::int32_t getIntArg(int idx) const { return std::get<std::int32_t>(fcmdargs.at(idx)); }
    std::uint8_t getByteArg(int idx) const { return std::get<std::uint8_t>(fcmdargs.at(idx)); }
    double getDblArg(int idx) const { return std::get<double>(fcmdargs.at(idx)); }
    bool getBoolArg(int idx) const { return std::get<bool>(fcmdargs.at(idx)); }
    const QString& getStringArg(int idx) const { return std::get<QString>(fcmdargs.at(idx)); }

    // Replays the record against the renderer's drawing state and driver. False for records
    // that draw nothing of their own ("V", "PC", "P", "DM", "CH"), true otherwise.
    bool execute(TTmfRenderer& renderer) const;
};

using TTmfRecordPtr = std::shared_ptr<const TTmfRecord>;

} // namespace qv
