// The colour combo and its shared palette, driven with mouse clicks offscreen.
#include "common/test_support.h"

#include "controls/color_pick_combo.h"
#include "foundation/ini_file.h"
#include "foundation/shell_services.h"

#include <QColorDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Sets and reads colours on a combo, then works the palette window that the combos share and the
// storing of custom colours in an ini file. Two layouts of a colour meet here: the GP calls take
// ARGB, while ActiveColor keeps red in the low byte, so opaque blue 0xFF0000FF reads back as
// 0xFF0000. A click on the combo or showPopup() brings up the one palette from Instance(), and a
// click in it goes back to that combo as a Changed signal. Tests that leave the palette open hide
// it at their end, since the next one uses the same window.
TEST(ColorPickCombo, ArgbAndColourReferences) {
    TColorPickCombo combo;
    QSignalSpy changed(&combo, &TColorPickCombo::Changed);
    // Alpha 0 is no colour, whatever the colour bytes say.
    combo.SetActiveGPColor(0x00FF0000);
    EXPECT_TRUE(combo.NoColor());
    // The colour bytes are kept although they do not count: red stays readable here, while the
    // ARGB getter gives 0.
    EXPECT_EQ(combo.ActiveColor(), 0x0000FFu);
    EXPECT_EQ(combo.GetActiveGPColor(), 0u);
    combo.SetActiveGPColor(0xFF0000FF);
    EXPECT_FALSE(combo.NoColor());
    EXPECT_EQ(combo.ActiveColor(), 0xFF0000u);
    EXPECT_EQ(combo.GetActiveGPColor(), 0xFF0000FFu);
    EXPECT_EQ(changed.count(), 0); // the ARGB setter does not signal

    // The setters signal real changes only.
    combo.SetActiveColor(0xFF0000);
    // Blue is already active and the combo already has a colour, so neither call changes anything.
    combo.SetNoColor(false);
    EXPECT_EQ(changed.count(), 0);
    combo.SetActiveColor(0x00FF00);
    combo.SetNoColor(true);
    EXPECT_EQ(changed.count(), 2);
}

TEST(ColorPickCombo, PaletteChoosesMarksAndOffersNoColourOnlyWhenAllowed) {
    TColorPickCombo combo;
    combo.SetActiveColor(0x0000FF);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    TColorPickerForm& palette = TColorPickerForm::Instance();

    QTest::mouseClick(&combo, Qt::LeftButton);
    ASSERT_TRUE(palette.isVisible());
    EXPECT_EQ(palette.AssignedColorPickCombo(), &combo);
    // The height includes the None button; without it the palette is 20 pixels lower, 177, as
    // checked at the end.
    EXPECT_EQ(palette.height(), 197);
    EXPECT_TRUE(palette.NoneBtn()->isVisible());
    EXPECT_TRUE(palette.ColBtn(27)->isChecked()); // pure red, row 4
    EXPECT_FALSE(palette.OtherColBtn()->isChecked());
    // Buttons count from 1. Number 9 at the left edge, one row down, fits eight to a row, which
    // puts 27 (3 × 8 + 3) in row 4.
    EXPECT_EQ(palette.ColBtn(9)->pos(), QPoint(5, 25));

    // Choosing the active colour again signals only because no colour was set before.
    QSignalSpy changed(&combo, &TColorPickCombo::Changed);
    QTest::mouseClick(palette.NoneBtn(), Qt::LeftButton);
    EXPECT_FALSE(palette.isVisible());
    EXPECT_TRUE(combo.NoColor());
    QTest::mouseClick(&combo, Qt::LeftButton);
    QTest::mouseClick(palette.ColBtn(27), Qt::LeftButton);
    EXPECT_FALSE(combo.NoColor());
    EXPECT_EQ(combo.ActiveColor(), 0x0000FFu);
    // One signal for None and one for leaving it; the colour value itself was red all along.
    EXPECT_EQ(changed.count(), 2);

    // A colour outside the palette lands on the custom-colour button, pressed.
    palette.PickColor(0x123456);
    EXPECT_TRUE(palette.OtherColBtn()->isChecked());
    EXPECT_EQ(palette.OtherColBtn()->SqareColor(), 0x123456u);
    // All 56 palette buttons must be up, including 27, which was pressed before.
    for (int i = 1; i <= 56; ++i)
        EXPECT_FALSE(palette.ColBtn(i)->isChecked()) << i;

    combo.SetAllowNoColor(false);
    QTest::mouseClick(&combo, Qt::LeftButton);
    EXPECT_EQ(palette.height(), 177);
    EXPECT_FALSE(palette.NoneBtn()->isVisible());
    palette.hide();
}

TEST(ColorPickCombo, PaletteStaysOnTheScreen) {
    TColorPickCombo combo;
    combo.resize(80, 22);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // The combo hangs over the right edge and has less than ten pixels below it, so the palette
    // must move left and open upwards.
    combo.move(area.right() - 40, area.bottom() - 30);
    combo.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&combo));
    combo.showPopup();
    TColorPickerForm& palette = TColorPickerForm::Instance();
    EXPECT_LE(palette.geometry().right(), area.right());
    // QRect::bottom() is the last row inside, so one more is the first row below the palette: it
    // must touch the combo's top edge.
    EXPECT_EQ(palette.geometry().bottom() + 1, combo.mapToGlobal(QPoint(0, 0)).y());
    palette.hide();
}

TEST(ColorPickCombo, CustomColoursGoToTheUserSettingsAndComeBack) {
    QTemporaryDir dir;
    TUTF8IniFile settings(dir.filePath(QStringLiteral("qvuser.ini")));
    // Slots 0 and 15 are the first and last of Qt's sixteen, stored as ColorA and ColorP. The text
    // has blue first: 12 34 56 becomes 563412.
    QColorDialog::setCustomColor(0, QColor(0x12, 0x34, 0x56));
    QColorDialog::setCustomColor(15, Qt::white);
    TColorPickerForm::SaveColorConfig(settings);
    EXPECT_EQ(settings.ReadString(QStringLiteral("CustomColors"), QStringLiteral("ColorA"), {}),
              QStringLiteral("563412"));
    EXPECT_EQ(settings.ReadString(QStringLiteral("CustomColors"), QStringLiteral("ColorP"), {}),
              QStringLiteral("FFFFFF"));
    settings.WriteString(QStringLiteral("CustomColors"), QStringLiteral("ColorB"),
                         QStringLiteral("not a colour"));
    // Qt keeps these colours for the whole process, so they are overwritten before loading;
    // otherwise the old values would pass as loaded ones.
    QColorDialog::setCustomColor(0, Qt::black);
    QColorDialog::setCustomColor(1, Qt::green);
    TColorPickerForm::LoadColorConfig(settings);
    EXPECT_EQ(QColorDialog::customColor(0), QColor(0x12, 0x34, 0x56));
    EXPECT_EQ(QColorDialog::customColor(1), QColor(Qt::green)); // unreadable: kept
}

} // namespace
} // namespace qv::test
