#include "foundation/localization.h"
#include "controls/numeric_edit.h"
#include "controls/time_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace qv {
namespace {

// Sets the user's locale for one test.
// Qt's default locale (the system's, to the program) for the scope.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(FOld); }

private:
    QLocale FOld;
};

// The program's language for the scope: it decides how numbers are typed and shown.
class LanguageScope {
public:
    explicit LanguageScope(const char* code) { SetLanguage(QString::fromLatin1(code)); }
    ~LanguageScope() { SetLanguage(FOld); }

private:
    QString FOld = GetLanguage();
};

// A shown, focused edit in a window of its own, as a user meets it.
template <class Edit>
struct Shown {
    QWidget window;
    Edit* edit = new Edit(&window);
    QLineEdit* other = new QLineEdit(&window);
    Shown() {
        edit->setGeometry(10, 10, 120, 22);
        other->setGeometry(10, 40, 120, 22);
        window.resize(160, 80);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        edit->setFocus();
        QCoreApplication::processEvents();
    }
};

TEST(NumericEdit, KeysPassOnlyWhatMakesANumber) {
    const LanguageScope german("DE");
    Shown<TNumericStaticEdit> w;
    TNumericStaticEdit& e = *w.edit;
    // "." types the user's decimal separator; a second one is refused.
    QTest::keyClicks(&e, QStringLiteral("1.5,"));
    EXPECT_EQ(e.text(), QStringLiteral("1,5"));
    // A sign only at the start.
    QTest::keyClicks(&e, QStringLiteral("-"));
    EXPECT_EQ(e.text(), QStringLiteral("1,5"));
    e.home(false);
    QTest::keyClicks(&e, QStringLiteral("-"));
    EXPECT_EQ(e.text(), QStringLiteral("-1,5"));
    e.setText(QStringLiteral("1"));
    e.end(false);
    QTest::keyClicks(&e, QStringLiteral("-x+"));
    EXPECT_EQ(e.text(), QStringLiteral("1"));

    // Pasted text that is no number keeps the old value; a number goes in.
    e.selectAll();
    QApplication::clipboard()->setText(QStringLiteral("12abc"));
    QTest::keySequence(&e, QKeySequence::Paste);
    EXPECT_EQ(e.text(), QStringLiteral("1"));
    e.selectAll();
    QApplication::clipboard()->setText(QStringLiteral(" 42,25 "));
    QTest::keySequence(&e, QKeySequence::Paste);
    EXPECT_EQ(e.text(), QStringLiteral("42,25"));

    // An integer edit takes no separator at all.
    e.SetTypeValue(teInteger);
    e.clear();
    QTest::keyClicks(&e, QStringLiteral("7,.8"));
    EXPECT_EQ(e.text(), QStringLiteral("78"));
}

TEST(NumericEdit, MinusFollowsTheSpinMinimum) {
    Shown<TNumericStaticEdit> w;
    w.edit->SetShowSpinEdit(true);
    w.edit->Spin()->SetMin(0);
    QTest::keyClicks(w.edit, QStringLiteral("-3"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("3"));
    w.edit->clear();
    w.edit->Spin()->SetMin(-5);
    QTest::keyClicks(w.edit, QStringLiteral("-3"));
    EXPECT_EQ(w.edit->text(), QStringLiteral("-3"));
}

TEST(NumericEdit, ArrowsStepTheSpinShownByItsDecimalScale) {
    const LanguageScope english("EN");
    Shown<TNumericStaticEdit> w;
    TNumericStaticEdit& e = *w.edit;
    e.SetShowSpinEdit(true);
    TUpDown32& spin = *e.Spin();
    spin.SetDecScale(100);
    spin.SetMax(1000);
    spin.SetPosition(250);
    e.ShowSpinPosition();
    QSignalSpy stepped(&e, &TNumericStaticEdit::SpinChanged);
    QTest::keyClick(&e, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(e.text(), QStringLiteral("2.60"));
    QTest::keyClick(&e, Qt::Key_Down);
    EXPECT_EQ(e.text(), QStringLiteral("2.59"));
    spin.SetPosition(995);
    e.ShowSpinPosition();
    QTest::keyClick(&e, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(e.text(), QStringLiteral("10.00"));
    EXPECT_EQ(stepped.count(), 3);

    // The buttons step by the increment, ten times that after four seconds held.
    spin.SetIncrement(2);
    EXPECT_EQ(spin.StepAfter(0), 2);
    EXPECT_EQ(spin.StepAfter(3999), 2);
    EXPECT_EQ(spin.StepAfter(4000), 20);
    spin.SetPosition(500);
    QTest::mouseClick(spin.DownButton(), Qt::LeftButton);
    EXPECT_EQ(spin.Position(), 498);
    EXPECT_EQ(e.text(), QStringLiteral("4.98"));

    // The changing event can refuse a step.
    spin.OnChangingEx = [](QObject*, bool& allow, int value, TUpDownDirection) { allow = value < 499; };
    QTest::mouseClick(spin.UpButton(), Qt::LeftButton);
    EXPECT_EQ(spin.Position(), 498);
}

TEST(NumericEdit, ChangeFiresOnEveryEditWithoutSpinAndOnEnterOrLeaveWithOne) {
    Shown<TNumericStaticEdit> plain;
    QSignalSpy plainChanges(plain.edit, &TNumericStaticEdit::Change);
    QTest::keyClicks(plain.edit, QStringLiteral("12"));
    EXPECT_EQ(plainChanges.count(), 2);

    Shown<TNumericStaticEdit> w;
    w.edit->SetShowSpinEdit(true);
    w.edit->Spin()->SetMax(1000);
    QSignalSpy changes(w.edit, &TNumericStaticEdit::Change);
    QTest::keyClicks(w.edit, QStringLiteral("42"));
    EXPECT_EQ(changes.count(), 0);
    QTest::keyClick(w.edit, Qt::Key_Return);
    EXPECT_EQ(changes.count(), 1);
    // Leaving fires once more and shows the spin position, which took the typed number.
    QTest::keyClicks(w.edit, QStringLiteral("7"));
    w.other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(w.edit->Spin()->Position(), 427);
    EXPECT_EQ(w.edit->text(), QStringLiteral("427"));
}

TEST(NumericEdit, AmountIsGroupedOnlyWithoutFocusAndKeepsTwoDecimals) {
    const LanguageScope english("EN");
    Shown<TAmountStaticEdit> w;
    TAmountStaticEdit& e = *w.edit;
    w.other->setFocus();
    QCoreApplication::processEvents();
    e.SetAmount(1234.5);
    EXPECT_EQ(e.text(), QStringLiteral("1,234.50"));
    EXPECT_EQ(e.AmountUnits(), 12345000);
    e.setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.text(), QStringLiteral("1234.50"));
    e.SetAmount(1.2345);
    EXPECT_EQ(e.AmountUnits(), 12300);

    // The currency its owner gives sits inside the right edge; width 0 removes it.
    e.SetStaticText(QStringLiteral("€"));
    e.SetStaticTextWidth(16);
    ASSERT_NE(e.UnitLabel(), nullptr);
    EXPECT_EQ(e.UnitLabel()->text(), QStringLiteral("€"));
    EXPECT_GT(e.textMargins().right(), 16);
    e.SetStaticTextWidth(0);
    EXPECT_EQ(e.UnitLabel(), nullptr);
    EXPECT_EQ(e.textMargins().right(), 0);
}

TEST(TimeEdit, MaskBuildingByLengthAndDelimiters) {
    struct Case {
        int length, decpos;
        const char* delimiters;
        const char* mask;
    };
    const Case cases[] = {{4, 2, "::,", "23\\:50;0;0"},
                          {6, 4, "::,", "23\\:50\\:50;0;0"},
                          {8, 6, "::,", "23\\:50\\:50\\,00;0;0"},
                          {4, 2, "", "23\\ 50;0;0"},
                          {5, 2, "::,", "000\\:50;0;0"}};
    for (const Case& c : cases)
        EXPECT_EQ(TTimeEdit::BuildMask(c.length, c.decpos, QLatin1String(c.delimiters)),
                  QLatin1String(c.mask))
            << c.length << "," << c.decpos;
}

TEST(TimeEdit, TypingKeepsAValidTimeOfDay) {
    Shown<TTimeEdit> w;
    TTimeEdit& e = *w.edit;
    e.SetDelimiters(QStringLiteral("::,"));
    e.SetRange(4, 2);
    EXPECT_EQ(e.EditMask(), QStringLiteral("23\\:50;0;0"));
    EXPECT_EQ(e.text(), QStringLiteral("00:00"));

    // 2 then 7 refuses the 7; 3 gives 23 and the minutes stay blank.
    e.setCursorPosition(0);
    const int refused = TMaskEdit2::RefusedCount();
    QTest::keyClicks(&e, QStringLiteral("27"));
    EXPECT_EQ(e.text(), QStringLiteral("20:00"));
    EXPECT_EQ(TMaskEdit2::RefusedCount(), refused + 1);
    QTest::keyClicks(&e, QStringLiteral("3"));
    EXPECT_EQ(e.text(), QStringLiteral("23:00"));
    // The minutes' first digit refuses 6 to 9; the delimiter jumps to the minutes.
    e.setText(QStringLiteral("08:00"));
    e.setCursorPosition(1);
    QTest::keyClicks(&e, QStringLiteral("9:7645"));
    EXPECT_EQ(e.text(), QStringLiteral("09:45"));

    // 2 typed over 19:45 gives 23:45.
    e.SetETimeComp(1945);
    e.setCursorPosition(0);
    QTest::keyClicks(&e, QStringLiteral("2"));
    EXPECT_EQ(e.text(), QStringLiteral("23:45"));

    // "25:99" can be neither typed nor pasted.
    e.setCursorPosition(0);
    QTest::keyClicks(&e, QStringLiteral("25:99"));
    EXPECT_NE(e.text().left(2), QStringLiteral("25"));
    e.SetETimeComp(1200);
    e.selectAll();
    QApplication::clipboard()->setText(QStringLiteral("25:99"));
    QTest::keySequence(&e, QKeySequence::Paste);
    EXPECT_EQ(e.text(), QStringLiteral("12:00"));
    QApplication::clipboard()->setText(QStringLiteral("07:30"));
    e.selectAll();
    QTest::keySequence(&e, QKeySequence::Paste);
    EXPECT_EQ(e.text(), QStringLiteral("07:30"));
}

TEST(TimeEdit, TimeAndDigitsReadByTheEditsOwnDelimiters) {
    TTimeEdit e;
    e.SetDelimiters(QStringLiteral("::,"));
    e.SetRange(4, 2);
    e.SetTime(QTime(8, 5));
    EXPECT_EQ(e.text(), QStringLiteral("08:05"));
    EXPECT_EQ(e.ETimeComp(), 805);
    EXPECT_EQ(e.UnmaskedText(), QStringLiteral("0805"));
    // A locale whose time separator is "." still reads 08:05 as 8:05.
    const LocaleScope finnish(QLocale(QLocale::Finnish, QLocale::Finland));
    EXPECT_EQ(e.Time(), QTime(8, 5));

    TTimeEdit seconds;
    seconds.SetDelimiters(QStringLiteral("::,"));
    seconds.SetRange(8, 6);
    seconds.SetTime(QTime(13, 4, 59, 870));
    EXPECT_EQ(seconds.text(), QStringLiteral("13:04:59,87"));
    EXPECT_EQ(seconds.Time(), QTime(13, 4, 59, 870));
}

} // namespace
} // namespace qv
