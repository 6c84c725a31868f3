/*
 * Turns the text of a colour setting into a QColor. ColorFromName tries the table of names first,
 * then the "#" notation, then an integer, and falls back to the caller's default with ok set to
 * false. System colours follow the application's palette when there is a GUI application and
 * otherwise use the value stored beside their role.
 */
#include "shell/color_names.h"

#include <QGuiApplication>
#include <QPalette>

#include <array>

namespace qv {

namespace {

// rgb is in RRGGBB order, unlike the integers ColorFromName parses. In an entry with a role it is
// the substitute used when no palette is available.
struct TNamedColor {
    const char* name;
    QRgb rgb;                 // fixed colours
    QPalette::ColorRole role; // system colours (NoRole for fixed ones)
};

// A new system colour needs both a role and a substitute value. Mind the byte order: clNavy is
// 0x000080 here, while the same colour as a number in the settings is "$800000".
constexpr std::array kColorNames{
    TNamedColor{"clBlack", 0x000000, QPalette::NoRole},
    TNamedColor{"clMaroon", 0x800000, QPalette::NoRole},
    TNamedColor{"clGreen", 0x008000, QPalette::NoRole},
    TNamedColor{"clOlive", 0x808000, QPalette::NoRole},
    TNamedColor{"clNavy", 0x000080, QPalette::NoRole},
    TNamedColor{"clPurple", 0x800080, QPalette::NoRole},
    TNamedColor{"clTeal", 0x008080, QPalette::NoRole},
    TNamedColor{"clGray", 0x808080, QPalette::NoRole},
    TNamedColor{"clSilver", 0xC0C0C0, QPalette::NoRole},
    TNamedColor{"clRed", 0xFF0000, QPalette::NoRole},
    TNamedColor{"clLime", 0x00FF00, QPalette::NoRole},
    TNamedColor{"clYellow", 0xFFFF00, QPalette::NoRole},
    TNamedColor{"clBlue", 0x0000FF, QPalette::NoRole},
    TNamedColor{"clFuchsia", 0xFF00FF, QPalette::NoRole},
    TNamedColor{"clAqua", 0x00FFFF, QPalette::NoRole},
    TNamedColor{"clWhite", 0xFFFFFF, QPalette::NoRole},
    TNamedColor{"clMoneyGreen", 0xC0DCC0, QPalette::NoRole},
    TNamedColor{"clSkyBlue", 0xA6CAF0, QPalette::NoRole},
    TNamedColor{"clCream", 0xFFFBF0, QPalette::NoRole},
    TNamedColor{"clMedGray", 0xA0A0A4, QPalette::NoRole},
    TNamedColor{"clBtnFace", 0xF0F0F0, QPalette::Button},
    TNamedColor{"clBtnText", 0x000000, QPalette::ButtonText},
    TNamedColor{"clBtnShadow", 0xA0A0A0, QPalette::Mid},
    TNamedColor{"clBtnHighlight", 0xFFFFFF, QPalette::Light},
    TNamedColor{"cl3DLight", 0xE3E3E3, QPalette::Midlight},
    TNamedColor{"cl3DDkShadow", 0x696969, QPalette::Shadow},
    TNamedColor{"clWindow", 0xFFFFFF, QPalette::Base},
    TNamedColor{"clWindowText", 0x000000, QPalette::Text},
    TNamedColor{"clHighlight", 0x0078D7, QPalette::Highlight},
    TNamedColor{"clHighlightText", 0xFFFFFF, QPalette::HighlightedText},
    TNamedColor{"clInfoBk", 0xFFFFE1, QPalette::ToolTipBase},
    TNamedColor{"clInfoText", 0x000000, QPalette::ToolTipText},
    TNamedColor{"clMenu", 0xF0F0F0, QPalette::Window},
    TNamedColor{"clMenuText", 0x000000, QPalette::WindowText},
    TNamedColor{"clGrayText", 0x6D6D6D, QPalette::PlaceholderText},
};

} // namespace

QColor ColorFromName(const QString& name, const QColor& def, bool* ok) {
    if (ok) *ok = true;
    const QString text = name.trimmed();
    for (const TNamedColor& entry : kColorNames) {
        if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) != 0) continue;
        // The palette belongs to QGuiApplication. With a plain QCoreApplication, or no application
        // object yet, the cast gives null and the stored value is used.
        if (entry.role != QPalette::NoRole && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return QGuiApplication::palette().color(entry.role);
        // This QColor constructor ignores the alpha byte, so the table's values without one still
        // give opaque colours.
        return QColor(entry.rgb);
    }
    bool converted = false;
    if (text.startsWith(u'#')) {
        // An invalid "#" text is not tried as a number; it goes straight to the default.
        const QColor color = QColor::fromString(text);
        if (color.isValid()) return color;
    } else {
        // Stored colours are BGR integers: decimal, "$" hexadecimal or "0x" hexadecimal.
        qlonglong value = 0;
        // "$0000FF" and "255" both give value 255, whose lowest byte is red, so the result is pure
        // red. "0x8000" has 128 in the middle byte and gives a dark green.
        if (text.startsWith(u'$'))
            value = text.mid(1).toLongLong(&converted, 16);
        else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            value = text.mid(2).toLongLong(&converted, 16);
        else
            value = text.toLongLong(&converted);
        // Negative numbers and those above three bytes are refused, not masked, so "-1" gives the
        // default. Empty text does too, because its conversion fails.
        if (converted && value >= 0 && value <= 0xFFFFFF)
            return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
    }
    if (ok) *ok = false;
    return def;
}

} // namespace qv
