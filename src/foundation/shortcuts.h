#pragma once

// Keyboard shortcut values and their display texts ("Ctrl+S", "Shift+F5").

#include <QString>
#include <QtGlobal>

#include <array>

namespace qv {

// Low byte the virtual key code; 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt.
using TShortCut = quint16;

inline constexpr TShortCut scShift = 0x2000;
inline constexpr TShortCut scCtrl = 0x4000;
inline constexpr TShortCut scAlt = 0x8000;

// Fixed English key names (not localised).
inline constexpr std::array<const char16_t*, 18> ShortCutKeyNames = {
    u"BkSp", u"Tab", u"Esc",   u"Enter", u"Space", u"PgUp", u"PgDn",   u"End",   u"Home",
    u"Left", u"Up",  u"Right", u"Down",  u"Ins",   u"Del",  u"Shift+", u"Ctrl+", u"Alt+"};

// The display text of a shortcut; empty when the key has no name.
QString ShortCutToText(TShortCut shortcut);

// The shortcut value of a text written by ShortCutToText ("^" also stands for Ctrl); 0 when
// the key is not recognised or nothing follows the modifiers.
TShortCut TextToShortCut(const QString& text);

} // namespace qv
