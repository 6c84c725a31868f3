/*
 * Tests the conversion between shortcut values and their text in both directions. A shortcut is a
 * key code from 0 to 255 with modifier flags ORed onto it.
 */
#include <gtest/gtest.h>

#include "foundation/shortcuts.h"

using namespace qv;

// A key code without a name gives empty text even with a modifier: scCtrl | 7 yields "", not
// "Ctrl+".
TEST(ShortCuts, TextOfKeysAndModifiers) {
    struct Case {
        TShortCut shortcut;
        const char* text;
    } cases[] = {
        {scCtrl | 83, "Ctrl+S"},
        {scShift | scCtrl | scAlt | 46, "Shift+Ctrl+Alt+Del"},
        {8, "BkSp"},
        {9, "Tab"},
        {13, "Enter"},
        {27, "Esc"},
        {32, "Space"},
        {33, "PgUp"},
        {40, "Down"},
        {45, "Ins"},
        {48, "0"},
        {90, "Z"},
        {97, "1"},
        {112, "F1"},
        {scShift | 135, "Shift+F24"},
        {0, ""},
        {scCtrl | 7, ""},
        {255, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShortCutToText(c.shortcut), QString::fromUtf8(c.text)) << c.shortcut;
}

// Case does not matter, and "^" means Ctrl and may be repeated. Text that does not read completely
// gives 0, as does "Ctrl +S" with its stray blank.
TEST(ShortCuts, TextToShortCutReadsWhatIsWritten) {
    struct Case {
        const char* text;
        TShortCut shortcut;
    } cases[] = {
        {"ctrl+s", scCtrl | 83},
        {"^F5", scCtrl | 116},
        {"^^a", scCtrl | 65},
        {"SHIFT+alt+pgdn", scShift | scAlt | 34},
        {"F12", 123},
        {"1", 49}, // the lowest code wins over the keypad digit
        {"Shift+", 0},
        {"", 0},
        {"Ctrl+Nope", 0},
        {"Ctrl +S", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextToShortCut(QString::fromUtf8(c.text)), c.shortcut) << c.text;

    // Every named key with every modifier combination reads back as written.
    for (int k = 0; k < 256; ++k) {
        for (TShortCut mods : {TShortCut(0), scShift, TShortCut(scCtrl | scAlt)}) {
            const TShortCut sc = mods | k;
            const QString text = ShortCutToText(sc);
            // Keypad digits cannot make the round trip: 97 is written as "1", which reads back as
            // 49.
            if (text.isEmpty() || (k >= 96 && k <= 105)) continue;
            EXPECT_EQ(TextToShortCut(text), sc) << text.toStdString();
        }
    }
}
