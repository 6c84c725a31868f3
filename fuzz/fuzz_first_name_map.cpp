// The first-name map.

#include "eventdata/name_analysis.h"
#include "fuzz_support.h"

using namespace qv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzz::Bytes(data, size);
    TNameAnalysis analysis{QString()};
    analysis.SetLastNameStarts({QStringLiteral("von"), QStringLiteral("van der")});
    analysis.LoadFirstNameMapFromData(bytes);
    // All bytes go in as the map, but only the first 200 as a name. The cut may split a UTF-8
    // sequence, which fromUtf8 turns into a replacement character rather than failing.
    const QString text = QString::fromUtf8(bytes.left(200));
    analysis.DetermineGender(text);
    analysis.DetermineGender(QStringLiteral("Anna-Lena Huber"));
    QString first, last;
    analysis.SplitName(text, first, last);
    // The same through the file reader.
    analysis.LoadFirstNameMap(fuzz::ScratchFile(bytes, QStringLiteral(".map")));
    return 0;
}
