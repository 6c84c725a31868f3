#include "reports/tmf/tmf_parser.h"

#include "reports/tmf/tmf_renderer.h"
#include "reports/report_progress.h"
#include "foundation/logger.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>

namespace qv {

namespace {

// Argument kinds of the opcode table.
enum class K : char {
    Int = 'i',      // 32-bit signed integer
    Byte = 'b',     // integer 0 to 255
    Bool = 'o',     // "0" false, anything else true
    Dbl = 'd',      // decimal, "," as point, 0.0 when malformed
    Token = 't',    // up to the next space
    Quoted = 'q',   // "…" without escapes
    Text = 'x',     // the rest of the line after one separator
    OptDbl = 'D',   // a double when a token is left on the line
    Points = 'p',   // a count n, then n pairs of integers
    Stops = 's'     // a count n, then n pairs of integer offset and colour token
};

struct TOpcode {
    const char* name;
    TTMFOpType type;
    const char* kinds; // argument kinds in order (characters of K)
};

// Every opcode the reader knows. "PC" is part of the record types but not of the table: its
// lines are skipped.
constexpr std::array<TOpcode, 56> Opcodes{{
    {"V", TTMFOpType::tmfV, "x"},
    {"DS", TTMFOpType::tmfDS, ""},
    {"DF", TTMFOpType::tmfDF, ""},
    {"PF", TTMFOpType::tmfPF, "ii"},
    {"NP", TTMFOpType::tmfNP, ""},
    {"EP", TTMFOpType::tmfEP, ""},
    {"SP", TTMFOpType::tmfSP, "i"},
    {"F", TTMFOpType::tmfF, "qoiitD"},
    {"Fx", TTMFOpType::tmfFx, "qoiitD"},
    {"T", TTMFOpType::tmfT, "iix"},
    {"RT", TTMFOpType::tmfRT, "iiix"},
    {"DL", TTMFOpType::tmfDL, "iiiii"},
    {"DR", TTMFOpType::tmfDR, "iiiii"},
    {"FR", TTMFOpType::tmfFR, "iiii"},
    {"CR", TTMFOpType::tmfCR, "iiii"},
    {"FCr", TTMFOpType::tmfFCR, "bbb"},
    {"FCg", TTMFOpType::tmfFCG, "b"},
    {"TCr", TTMFOpType::tmfTCR, "bbb"},
    {"TCg", TTMFOpType::tmfTCG, "b"},
    {"LCr", TTMFOpType::tmfLCR, "bbb"},
    {"LCg", TTMFOpType::tmfLCG, "b"},
    {"PB", TTMFOpType::tmfPB, ""},
    {"DB", TTMFOpType::tmfDB, "iiiiiiqqq"},
    {"DM", TTMFOpType::tmfDM, "o"},
    {"DP", TTMFOpType::tmfDP, "pi"},
    {"FP", TTMFOpType::tmfFP, "p"},
    {"CP", TTMFOpType::tmfCP, "p"},
    {"VC", TTMFOpType::tmfVC, "o"},
    {"P", TTMFOpType::tmfP, "qq"},
    {"PI", TTMFOpType::tmfPI, "o"},
    {"CH", TTMFOpType::tmfCH, "i"},
    {"DPb", TTMFOpType::tmfDPb, ""},
    {"DPm", TTMFOpType::tmfDPm, "ii"},
    {"DPl", TTMFOpType::tmfDPl, "ii"},
    {"DPz", TTMFOpType::tmfDPz, ""},
    {"DPc", TTMFOpType::tmfDPc, "iiiiii"},
    {"DPf", TTMFOpType::tmfDPf, "oooiiii"},
    {"CPb", TTMFOpType::tmfCPb, ""},
    {"CPm", TTMFOpType::tmfCPm, "ii"},
    {"CPl", TTMFOpType::tmfCPl, "ii"},
    {"CPz", TTMFOpType::tmfCPz, ""},
    {"CPc", TTMFOpType::tmfCPc, "iiiiii"},
    {"CPf", TTMFOpType::tmfCPf, "o"},
    {"CPr", TTMFOpType::tmfCPr, ""},
    {"FGl", TTMFOpType::tmfFGl, "iiiiiis"},
    {"FGr", TTMFOpType::tmfFGr, "iiiiiiis"},
    {"MI", TTMFOpType::tmfMI, "qqq"},
    {"SVGbp", TTMFOpType::tmfSVGbp, "iiq"},
    {"SVGep", TTMFOpType::tmfSVGep, ""},
    {"SVGbg", TTMFOpType::tmfSVGbg, "iq"},
    {"SVGeg", TTMFOpType::tmfSVGeg, ""},
    {"CT", TTMFOpType::tmfCT, "iiix"},
    {"RCT", TTMFOpType::tmfRCT, "iiiix"},
    {"CTC", TTMFOpType::tmfCTC, "ox"},
    {"TM", TTMFOpType::tmfTM, "dddddd"},
    {"EO", TTMFOpType::tmfEO, "iiiit"},
}};

// Opcode texts folded to lower case → table entry; built once, on first use.
const QHash<QString, const TOpcode*>& OpcodeTable() {
    static const QHash<QString, const TOpcode*> table = [] {
        QHash<QString, const TOpcode*> t;
        for (const TOpcode& op : Opcodes)
            t.insert(QString::fromLatin1(op.name).toLower(), &op);
        return t;
    }();
    return table;
}

// Reads the arguments of one line.
class TLineReader {
public:
    TLineReader(const QString& line, int lineNo) : L(line), LineNo(lineNo) {}

    void SkipSpaces() {
        while (Pos < L.size() && L[Pos] == u' ')
            ++Pos;
    }
    QStringView Token() {
        SkipSpaces();
        TokenStart = Pos;
        const qsizetype start = Pos;
        while (Pos < L.size() && L[Pos] != u' ')
            ++Pos;
        return QStringView(L).mid(start, Pos - start);
    }
    [[noreturn]] void Fail(const QString& what) const {
        throw ETmfError(LineNo, static_cast<int>(TokenStart) + 1, what);
    }
    std::int32_t Int() {
        const QStringView t = Token();
        bool ok = false;
        const int v = t.toInt(&ok, 10);
        if (!ok)
            Fail(t.isEmpty() ? QStringLiteral("a number is missing")
                             : QStringLiteral("\"%1\" is not a whole number").arg(t.toString()));
        return v;
    }
    std::uint8_t Byte() {
        const std::int32_t v = Int();
        if (v < 0 || v > 255)
            Fail(QStringLiteral("%1 is not a colour value from 0 to 255").arg(v));
        return static_cast<std::uint8_t>(v);
    }
    bool Bool() { return Token() != u"0"; }
    double Dbl() {
        QString t = Token().toString();
        t.replace(u',', u'.');
        bool ok = false;
        const double v = t.toDouble(&ok);
        return ok ? v : 0.0;
    }
    QString Quoted() {
        SkipSpaces();
        if (Pos < L.size() && L[Pos] == u'"')
            ++Pos;
        const qsizetype end = L.indexOf(u'"', Pos);
        // Without its closing quote the argument takes the rest of the line.
        const qsizetype stop = end < 0 ? L.size() : end;
        QString v = L.mid(Pos, stop - Pos);
        Pos = end < 0 ? L.size() : end + 1;
        return v;
    }
    QString Text() {
        if (Pos < L.size())
            ++Pos; // the single separator
        QString v = L.mid(Pos);
        Pos = L.size();
        return v;
    }
    bool AtEnd() {
        qsizetype p = Pos;
        while (p < L.size() && L[p] == u' ')
            ++p;
        return p >= L.size();
    }
    // A count of pairs that follow; never more than the rest of the line could hold, so that
    // no count makes the reader reserve memory the line does not back.
    std::int32_t Count() {
        const std::int32_t n = Int();
        if (n < 0)
            Fail(QStringLiteral("a count of %1 is negative").arg(n));
        return n;
    }
    qsizetype MaxPairs() const { return (L.size() - Pos) / 4 + 1; }

    const QString& L;
    int LineNo;
    qsizetype Pos = 0;
    qsizetype TokenStart = 0;
};

bool IsHexColour(const QString& token) {
    if (token.isEmpty() || token.size() > 8)
        return false;
    return std::all_of(token.begin(), token.end(), [](QChar c) { return isxdigit(c.unicode()) && c.unicode() < 128; });
}

} // namespace

TTmfRecordPtr TTmfParser::ReadLine(const QString& line, int lineNo) {
    const auto& table = OpcodeTable();
    TLineReader r(line, lineNo);
    const QStringView opcode = r.Token();
    if (opcode.isEmpty() || opcode.size() > 8)
        return nullptr;
    // The opcode folded to lower case in a reused buffer: no allocation per line.
    thread_local QString key;
    key.resize(opcode.size());
    for (qsizetype i = 0; i < opcode.size(); ++i)
        key[i] = opcode[i].toLower();
    const auto it = table.constFind(key);
    if (it == table.cend())
        return nullptr;
    const TOpcode& op = **it;
    auto record = std::make_shared<TTmfRecord>(op.type);
    record->fcmdargs.reserve(std::strlen(op.kinds));
    bool drop = false;
    for (const char* k = op.kinds; *k; ++k) {
        switch (static_cast<K>(*k)) {
        case K::Int: record->addArg(r.Int()); break;
        case K::Byte: record->addArg(r.Byte()); break;
        case K::Bool: record->addArg(r.Bool()); break;
        case K::Dbl: record->addArg(r.Dbl()); break;
        case K::Token: record->addArg(r.Token().toString()); break;
        case K::Quoted: record->addArg(r.Quoted()); break;
        case K::Text: record->addArg(r.Text()); break;
        case K::OptDbl:
            if (!r.AtEnd())
                record->addArg(r.Dbl());
            break;
        case K::Points: {
            const std::int32_t n = r.Count();
            record->addArg(n);
            record->fcmdargs.reserve(std::min<qsizetype>(2 * qsizetype(n), 2 * r.MaxPairs()) + 2);
            for (std::int32_t i = 0; i < n; ++i) {
                record->addArg(r.Int());
                record->addArg(r.Int());
            }
            break;
        }
        case K::Stops: {
            const std::int32_t n = r.Count();
            record->addArg(n);
            record->fcmdargs.reserve(std::min<qsizetype>(2 * qsizetype(n), 2 * r.MaxPairs()) + 9);
            for (std::int32_t i = 0; i < n; ++i) {
                record->addArg(r.Int());
                QString colour = r.Token().toString();
                if (!IsHexColour(colour))
                    drop = true;
                record->addArg(std::move(colour));
            }
            break;
        }
        }
    }
    if (drop) {
        TQVLogger::Log(QStringLiteral("Page description line %1: a gradient stop colour is not "
                                      "hexadecimal; the gradient is left out")
                           .arg(lineNo));
        return nullptr;
    }
    return record;
}

void TTmfParser::parse(const QStringList& lines) {
    int lineNo = 0;
    for (const QString& line : lines) {
        ++lineNo;
        ReportRunTick();
        const TTmfRecordPtr record = ReadLine(line, lineNo);
        if (!record)
            continue;
        try {
            FRenderer.addCommand(record);
        } catch (const ETmfError& e) {
            throw ETmfError(lineNo, 1, e.Message());
        }
    }
}

} // namespace qv
