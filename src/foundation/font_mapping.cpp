#include "foundation/font_mapping.h"

namespace qv {

namespace {

struct TFontStandIn {
    const char* Family;
    const char* StandIn;
};

// Windows font families and the families installed here that replace them. Liberation Sans
// has the metrics of Arial, so text laid out for it keeps its size.
constexpr TFontStandIn FontStandIns[] = {
    {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"Tahoma", "DejaVu Sans"},
    {"Segoe UI", "DejaVu Sans"},
    {"Wingdings", "DejaVu Sans"},
};

struct TSymbolChar {
    char16_t Code;
    char16_t Unicode;
};

// The symbols drawn with "Wingdings": the scissors of the cut marks of tiled printing and the
// check mark of Boolean values in lists.
constexpr TSymbolChar WingdingsChars[] = {
    {0x22, 0x2702}, // scissors
    {0xFC, 0x2714}, // check mark
};

} // namespace

QString PlatformFontFamily(const QString& family) {
    const QString trimmed = family.trimmed();
    for (const TFontStandIn& f : FontStandIns)
        if (trimmed.compare(QLatin1String(f.Family), Qt::CaseInsensitive) == 0)
            return QLatin1String(f.StandIn);
    return family;
}

QChar WingdingsToUnicode(QChar c) {
    for (const TSymbolChar& s : WingdingsChars)
        if (c.unicode() == s.Code) return QChar(s.Unicode);
    return c;
}

QString WingdingsText(const QString& text) {
    QString result = text;
    for (QChar& c : result)
        c = WingdingsToUnicode(c);
    return result;
}

} // namespace qv
