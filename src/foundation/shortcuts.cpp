/*
 * Converts between shortcut values and their texts. Both directions rest on one function that
 * names a key code: writing puts modifier names before that name, and reading strips the modifiers
 * and then tries the codes until a name matches. A key that gains a name there can therefore be
 * both written and read.
 */
#include "foundation/shortcuts.h"

namespace qv {

namespace {

// These values index ShortCutKeyNames, so both must keep the same order. kSpace to kDown must also
// follow key codes 32 to 40, from which KeyName computes them.
enum KeyNameIndex {
    kBkSp,
    kTab,
    kEsc,
    kEnter,
    kSpace,
    kPgUp,
    kPgDn,
    kEnd,
    kHome,
    kLeft,
    kUp,
    kRight,
    kDown,
    kIns,
    kDel,
    kShift,
    kCtrl,
    kAlt
};

QString Name(KeyNameIndex i) {
    return QString::fromUtf16(ShortCutKeyNames[i]);
}

// Names of the keys outside the fixed table. There is no keyboard-layout service to ask here,
// so these are the names of a US layout; keys not listed have no name.
const char16_t* OtherKeyName(quint8 key) {
    switch (key) {
    case 12:
        return u"Num 5";
    case 16:
        return u"Shift";
    case 17:
        return u"Ctrl";
    case 18:
        return u"Alt";
    case 19:
        return u"Pause";
    case 20:
        return u"Caps Lock";
    case 106:
        return u"Num *";
    case 107:
        return u"Num +";
    case 109:
        return u"Num -";
    case 110:
        return u"Num Del";
    case 111:
        return u"Num /";
    case 144:
        return u"Num Lock";
    case 145:
        return u"Scroll Lock";
    case 186:
        return u";";
    case 187:
        return u"=";
    case 188:
        return u",";
    case 189:
        return u"-";
    case 190:
        return u".";
    case 191:
        return u"/";
    case 192:
        return u"`";
    case 219:
        return u"[";
    case 220:
        return u"\\";
    case 221:
        return u"]";
    case 222:
        return u"'";
    default:
        return nullptr;
    }
}

QString KeyName(quint8 k) {
    switch (k) {
    case 8:
        return Name(kBkSp);
    case 9:
        return Name(kTab);
    case 13:
        return Name(kEnter);
    case 27:
        return Name(kEsc);
    case 45:
        return Name(kIns);
    case 46:
        return Name(kDel);
    default:
        break;
    }
    // Code 37, for example, gives kSpace + 5, which is kLeft.
    if (k >= 32 && k <= 40) return Name(static_cast<KeyNameIndex>(kSpace + (k - 32)));
    if ((k >= 48 && k <= 57) || (k >= 65 && k <= 90)) return QString(QChar(k));
    // These codes share their names with 48 to 57, so 97 is written as "1" but read back as 49.
    if (k >= 96 && k <= 105) return QString(QChar(u'0' + (k - 96)));
    if (k >= 112 && k <= 135) return QStringLiteral("F%1").arg(k - 111);
    const char16_t* other = OtherKeyName(k);
    return other ? QString::fromUtf16(other) : QString();
}

} // namespace

// Bits between the key code and the modifiers are ignored. The value 0x4053 has scCtrl and key 83,
// so it gives "Ctrl+S".
QString ShortCutToText(TShortCut shortcut) {
    const QString name = KeyName(static_cast<quint8>(shortcut & 0xFF));
    if (name.isEmpty()) return {};
    QString text;
    if (shortcut & scShift) text += Name(kShift);
    if (shortcut & scCtrl) text += Name(kCtrl);
    if (shortcut & scAlt) text += Name(kAlt);
    return text + name;
}

TShortCut TextToShortCut(const QString& text) {
    TShortCut modifiers = 0;
    QStringView rest(text);
    // Each pass strips one modifier, so they may come in any order or repeat: "shift+^F5" gives
    // 0x2000, 0x4000 and key 116, together 0x6074. The prefixes include their plus sign, so a bare
    // "Ctrl" is left over as a key name.
    for (;;) {
        if (rest.startsWith(Name(kShift), Qt::CaseInsensitive)) {
            modifiers |= scShift;
            rest = rest.mid(Name(kShift).size());
        } else if (rest.startsWith(u'^')) {
            modifiers |= scCtrl;
            rest = rest.mid(1);
        } else if (rest.startsWith(Name(kCtrl), Qt::CaseInsensitive)) {
            modifiers |= scCtrl;
            rest = rest.mid(Name(kCtrl).size());
        } else if (rest.startsWith(Name(kAlt), Qt::CaseInsensitive)) {
            modifiers |= scAlt;
            rest = rest.mid(Name(kAlt).size());
        } else {
            break;
        }
    }
    // Without this test an empty rest would equal the empty name of the first nameless code, 10.
    if (rest.isEmpty()) return 0;
    // Key codes above 255 have no names of their own, so the lowest matching code wins.
    for (int k = 8; k <= 255; ++k)
        if (rest.compare(KeyName(static_cast<quint8>(k)), Qt::CaseInsensitive) == 0)
            return static_cast<TShortCut>(modifiers | k);
    return 0;
}

} // namespace qv
