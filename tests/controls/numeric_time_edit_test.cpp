#include "foundation/localization.h"
#include "controls/numeric_edit.h"
#include "controls/time_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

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

// The message beside an edit that says why a key was refused.
const QLabel* RefusalHint(const QWidget& edit) {
    return InputHintOf(&edit);
}

// The separator keys read as the planner writes a number: "1.200,00" and "1.200" typed in German
// are the price of 1200 the amount field shows without focus, either key types the decimal
// separator while there is none and no three digits follow it (the keypad's "." in German), and
// a key that would change the number, the other language's grouping among them, is refused with
// a message beside the edit, never with a beep only nor rounded away. "Decimal" is a number field
// of one decimal.
TEST(NumericEdit, SeparatorKeysReadTheNumberAsWritten) {
    enum TKind { Amount, Decimal, Whole };
    struct TCase {
        const char* language;
        TKind kind;
        const char* keys;
        const char* text;   // the edit's text after the keys
        double amount;      // the amount read (Amount only)
        bool refused;       // a message was shown
    };
    const TCase cases[] = {
        {"DE", Amount, "1.200,00", "1.200,00", 1200, false},
        {"DE", Amount, "1.200.000,50", "1.200.000,50", 1200000.5, false},
        {"DE", Amount, "1.200", "1.200", 1200, false},
        {"DE", Amount, "12.500", "12.500", 12500, false},
        {"DE", Amount, "1.2005", "1.200", 1200, true},
        {"DE", Amount, "1,205", "1,20", 1.2, true},
        {"DE", Amount, "0.500", "0,50", 0.5, true},
        {"DE", Amount, "1,200.00", "1,20", 1.2, true},
        {"DE", Amount, "45,50", "45,50", 45.5, false},
        {"DE", Amount, "4.5", "4,5", 4.5, false},
        {"DE", Amount, ",5", ",5", 0.5, false},
        {"DE", Amount, "0,75", "0,75", 0.75, false},
        {"DE", Amount, "1,5,", "1,5", 1.5, true},
        {"DE", Amount, "1.20,", "1,20", 1.2, true},
        {"EN", Amount, "1,200.00", "1,200.00", 1200, false},
        {"EN", Amount, "1,200,000.50", "1,200,000.50", 1200000.5, false},
        {"EN", Amount, ".5", ".5", 0.5, false},
        {"EN", Amount, "4,5", "4.5", 4.5, false},
        {"EN", Amount, "2.5.", "2.5", 2.5, true},
        {"EN", Amount, "1,200", "1,200", 1200, false},
        {"EN", Amount, "1.200,00", "1.20", 1.2, true},
        {"DE", Decimal, "1.200,5", "1.200,5", 0, false},
        {"DE", Decimal, "3,1.", "3,1", 0, true},
        {"DE", Decimal, "2,55", "2,5", 0, true},
        {"EN", Decimal, "1,200", "1,200", 0, false},
        {"DE", Whole, "1.200", "1200", 0, true},
        {"EN", Whole, "2.5", "25", 0, true},
        {"EN", Whole, "25", "25", 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.keys);
        const LanguageScope language(c.language);
        Shown<TAmountStaticEdit> amount;
        Shown<TNumericStaticEdit> number;
        TNumericStaticEdit& e = c.kind == Amount ? *amount.edit : *number.edit;
        if (c.kind == Whole) e.SetTypeValue(teInteger);
        if (c.kind == Decimal) e.SetDecimals(1);
        e.setFocus();
        QTest::keyClicks(&e, QString::fromLatin1(c.keys));
        EXPECT_EQ(e.text(), QString::fromLatin1(c.text));
        if (c.kind == Amount) {
            EXPECT_DOUBLE_EQ(amount.edit->Amount(), c.amount);
        }
        const QLabel* hint = RefusalHint(e);
        EXPECT_EQ(hint && hint->isVisible(), c.refused);
        EXPECT_TRUE(!c.refused || (hint && !hint->text().isEmpty()));
        EXPECT_TRUE(e.isModified());
    }
}

// A number that lost a key on the way is not the number typed: on Enter and when the edit is
// left, it shows its number again and says what was not taken. A whole number that dropped its
// thousands separator, and a separator typed last, change nothing and are taken.
TEST(NumericEdit, ANumberThatLostAKeyIsTakenOnlyWhenTheKeysReadAlike) {
    enum TKind { Amount, Whole };
    struct TCase {
        const char* language;
        TKind kind;
        const char* keys;
        const char* left; // the text once the edit is left
    };
    const TCase cases[] = {
        {"EN", Amount, "1.200,00", "12.50"}, {"DE", Amount, "1,200.00", "12,50"}, {"EN", Amount, "1.200", "12.50"},
        {"EN", Amount, "45.505", "12.50"},   {"EN", Amount, "3.5.", "3.5"},       {"DE", Amount, "3,5,", "3,5"},
        {"EN", Whole, "2.5", "7"},           {"EN", Whole, "1,200", "1200"},      {"DE", Whole, "1.200", "1200"},
        {"DE", Whole, "1,200", "7"},         {"EN", Whole, "-5", "7"},
    };
    for (const TCase& c : cases) {
        for (const bool enter : {false, true}) {
            SCOPED_TRACE(std::string(c.language) + " " + c.keys + (enter ? " Enter" : " Tab"));
            const LanguageScope language(c.language);
            // One window at a time: the edit's is the active one.
            std::optional<Shown<TAmountStaticEdit>> amount;
            std::optional<Shown<TNumericStaticEdit>> whole;
            if (c.kind == Amount) amount.emplace();
            else whole.emplace();
            TNumericStaticEdit& e = amount ? *amount->edit : *whole->edit;
            QLineEdit* other = amount ? amount->other : whole->other;
            other->setFocus();
            if (amount) {
                amount->edit->SetAmount(12.5);
            } else {
                e.SetTypeValue(teInteger);
                e.SetShowSpinEdit(true);
                e.Spin()->SetMax(5000);
                e.setText(QStringLiteral("7"));
            }
            const QString before = e.text();
            e.setFocus();
            QCoreApplication::processEvents();
            e.selectAll();
            QTest::keyClicks(&e, QString::fromLatin1(c.keys));
            if (enter) QTest::keyClick(&e, Qt::Key_Return);
            else other->setFocus();
            QCoreApplication::processEvents();
            EXPECT_EQ(e.text(), QString::fromUtf8(c.left));
            const QLabel* hint = RefusalHint(e);
            const bool said = hint && hint->isVisible() && hint->text().contains(QString::fromLatin1(c.keys));
            EXPECT_EQ(said, e.text() == before);
        }
    }
}

// The keypad's key types the decimal separator in German; the thousands key goes in front of the
// decimal separator where it groups the number; the message leaves with the focus.
TEST(NumericEdit, KeypadAndThousandsInFrontOfTheDecimals) {
    const LanguageScope german("DE");
    Shown<TAmountStaticEdit> w;
    TAmountStaticEdit& e = *w.edit;
    QTest::keyClicks(&e, QStringLiteral("4"));
    QTest::keyClick(&e, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(&e, QStringLiteral("5"));
    EXPECT_EQ(e.text(), QStringLiteral("4,5"));
    EXPECT_DOUBLE_EQ(e.Amount(), 4.5);

    e.selectAll();
    QTest::keyClicks(&e, QStringLiteral("1200,00"));
    e.setCursorPosition(1);
    QTest::keyClicks(&e, QStringLiteral("."));
    EXPECT_EQ(e.text(), QStringLiteral("1.200,00"));
    EXPECT_DOUBLE_EQ(e.Amount(), 1200);
    // Not where it would split a group of three.
    e.setCursorPosition(3);
    QTest::keyClicks(&e, QStringLiteral("."));
    EXPECT_EQ(e.text(), QStringLiteral("1.200,00"));
    const QLabel* hint = RefusalHint(e);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains(QStringLiteral("1.234.567,89"))) << hint->text().toStdString();
    w.other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_FALSE(hint->isVisible());
}

// Text that is no number as the program writes it is not taken: Enter keeps it for the planner
// to mend, leaving the edit gives the amount back that it showed, each with the message; a paste
// of such text, by Ctrl+V or the context menu, is refused and said, and a grouped one is read.
TEST(NumericEdit, TextThatIsNoWrittenNumberIsRefusedWithTheMessage) {
    const LanguageScope english("EN");
    Shown<TAmountStaticEdit> w;
    TAmountStaticEdit& e = *w.edit;
    w.other->setFocus();
    e.SetAmount(12.5);
    e.setFocus();
    QCoreApplication::processEvents();
    e.selectAll();
    QTest::keyClicks(&e, QStringLiteral("1,200,00"));
    EXPECT_EQ(e.text(), QStringLiteral("1,200,00"));
    QTest::keyClick(&e, Qt::Key_Return);
    const QLabel* hint = RefusalHint(e);
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_EQ(e.text(), QStringLiteral("1,200,00"));
    EXPECT_TRUE(e.hasFocus());
    w.other->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(e.text(), QStringLiteral("12.50"));
    EXPECT_DOUBLE_EQ(e.Amount(), 12.5);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_TRUE(hint->text().contains(QStringLiteral("\"1,200,00\""))) << hint->text().toStdString();

    // Pasted: the other language's decimals are refused, grouping as written is read.
    struct TPaste {
        const char* language;
        const char* clipboard;
        const char* text;
        double amount;
        bool refused;
    };
    const TPaste pastes[] = {{"DE", "12.50", "12,50", 12.5, true},
                             {"EN", "12,50", "12.50", 12.5, true},
                             {"EN", "1.205", "12.50", 12.5, true},
                             {"EN", "1,200", "1,200", 1200, false},
                             {"DE", "1.200,5", "1.200,5", 1200.5, false}};
    for (const TPaste& p : pastes) {
        for (const bool menu : {false, true}) {
            SCOPED_TRACE(std::string(p.language) + " " + p.clipboard + (menu ? " menu" : " keys"));
            const LanguageScope language(p.language);
            Shown<TAmountStaticEdit> pasted;
            pasted.other->setFocus();
            pasted.edit->SetAmount(12.5);
            pasted.edit->setFocus();
            QCoreApplication::processEvents();
            pasted.edit->selectAll();
            QApplication::clipboard()->setText(QString::fromLatin1(p.clipboard));
            // Whether the message shows once the text was pasted or refused (the offscreen
            // platform takes the window's focus away after a menu, and the message with it).
            bool said = false;
            const auto look = [&said, &pasted] {
                const QLabel* hint = RefusalHint(*pasted.edit);
                said = hint && hint->isVisible();
            };
            if (menu) {
                // The edit's own context menu, its Paste entry chosen.
                QTimer::singleShot(0, pasted.edit, [look] {
                    QMenu* open = nullptr;
                    ASSERT_TRUE(QTest::qWaitFor([&open] {
                        open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                        return open && open->isVisible();
                    }, 2000));
                    // The entry that shows the shortcut of Paste, clicked.
                    for (QAction* a : open->actions())
                        if (a->text().endsWith(QStringLiteral("+V"))) {
                            QTest::mouseClick(open, Qt::LeftButton, {}, open->actionGeometry(a).center());
                            look();
                            return;
                        }
                    open->close();
                    ADD_FAILURE() << "no Paste in the context menu";
                });
                QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint(5, 5), pasted.edit->mapToGlobal(QPoint(5, 5)));
                QApplication::sendEvent(pasted.edit, &event);
            } else {
                QTest::keySequence(pasted.edit, QKeySequence::Paste);
                look();
            }
            EXPECT_EQ(pasted.edit->text(), QString::fromLatin1(p.text));
            EXPECT_DOUBLE_EQ(pasted.edit->Amount(), p.amount);
            EXPECT_EQ(said, p.refused);
        }
    }
}

// A number beyond the spin button's range is cut to its end, which the edit shows at once, and
// the cut is said beside the edit: on Enter and on leaving, above and below.
TEST(NumericEdit, ANumberBeyondTheSpinRangeIsCutAndSaid) {
    const LanguageScope english("EN");
    const struct {
        const char* keys;
        bool leave; // else Enter
        const char* shown;
    } cases[] = {{"200", false, "150"}, {"151", true, "150"}, {"+0", false, "1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Shown<TNumericStaticEdit> w;
        TNumericStaticEdit& e = *w.edit;
        e.SetTypeValue(teInteger);
        e.SetShowSpinEdit(true);
        e.Spin()->SetMin(1);
        e.Spin()->SetMax(150);
        QTest::keyClicks(&e, QString::fromLatin1(c.keys));
        if (c.leave) {
            w.other->setFocus();
            QCoreApplication::processEvents();
        } else {
            QTest::keyClick(&e, Qt::Key_Return);
        }
        const QString shown = QString::fromLatin1(c.shown);
        EXPECT_EQ(e.text(), shown);
        EXPECT_EQ(e.Spin()->Position(), shown.toInt());
        const QLabel* hint = RefusalHint(e);
        ASSERT_TRUE(hint && hint->isVisible()) << "cut unsaid";
        EXPECT_TRUE(hint->text().contains(QString::fromLatin1(c.keys)) && hint->text().contains(shown)) << hint->text().toStdString();
    }
}

// The platform's spin boxes read the separator keys as the numeric edits do: "4.5" typed in
// German is 4,5 (not 45), and a key that would change the number is refused with a message.
TEST(NumericEdit, SpinBoxesTakeSeparatorKeysAsTheEditsDo) {
    const LanguageScope german("DE");
    QWidget window;
    auto* decimals = new QDoubleSpinBox(&window);
    decimals->setRange(0, 100);
    decimals->setDecimals(1);
    auto* whole = new QSpinBox(&window);
    whole->setRange(-360, 360);
    whole->move(0, 40);
    for (QAbstractSpinBox* spin : {static_cast<QAbstractSpinBox*>(decimals), static_cast<QAbstractSpinBox*>(whole)})
        WatchNumberKeys(spin);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();

    decimals->setFocus();
    decimals->selectAll();
    QTest::keyClicks(decimals, QStringLiteral("4.5"));
    EXPECT_EQ(decimals->text(), QStringLiteral("4,5"));
    EXPECT_FALSE(RefusalHint(*decimals) && RefusalHint(*decimals)->isVisible());
    decimals->selectAll();
    QTest::keyClick(decimals, Qt::Key_2);
    QTest::keyClick(decimals, Qt::Key_Period, Qt::KeypadModifier);
    QTest::keyClicks(decimals, QStringLiteral("5,"));
    EXPECT_EQ(decimals->text(), QStringLiteral("2,5"));
    decimals->interpretText();
    EXPECT_DOUBLE_EQ(decimals->value(), 2.5);
    ASSERT_NE(RefusalHint(*decimals), nullptr);
    EXPECT_TRUE(RefusalHint(*decimals)->isVisible());

    whole->setFocus();
    whole->selectAll();
    QTest::keyClicks(whole, QStringLiteral("4.5"));
    ASSERT_NE(RefusalHint(*whole), nullptr);
    EXPECT_TRUE(RefusalHint(*whole)->isVisible());
    EXPECT_NE(RefusalHint(*whole)->text(), RefusalHint(*decimals)->text()) << "no word of whole numbers";
}

// A number typed into a spin box that lost a refused separator on the way ("2.5" showing 25) is
// not the number typed: Enter, leaving the box and a press on a command button of its dialog
// give back the number from before the typing and say what was not taken; the press clicks
// nothing, and the box keeps the focus. Keys that read as the number shown are taken ("1,200"
// in a whole number in English, a separator typed last).
TEST(NumericEdit, ASpinBoxNumberThatLostAKeyIsNotTaken) {
    enum TWay { Enter, Tab, Ok };
    struct TCase {
        const char* language;
        bool decimal;
        const char* keys;
        const char* after;
    };
    const TCase cases[] = {
        {"EN", false, "2.5", "7"},   {"DE", false, "2,5", "7"},     {"DE", false, "2.5", "7"},
        {"EN", false, "1,200", "1200"}, {"DE", true, "2,5,5", "7,0"}, {"DE", true, "2,5,", "2,5"},
    };
    for (const TCase& c : cases) {
        for (const TWay way : {Enter, Tab, Ok}) {
            SCOPED_TRACE(std::string(c.language) + " " + c.keys + (way == Enter ? " Enter" : way == Tab ? " Tab" : " OK"));
            const LanguageScope language(c.language);
            QDialog window;
            QAbstractSpinBox* spin = nullptr;
            if (c.decimal) {
                auto* decimals = new QDoubleSpinBox(&window);
                decimals->setLocale(ProgramLocale());
                decimals->setDecimals(1);
                decimals->setRange(0, 5000);
                decimals->setValue(7);
                spin = decimals;
            } else {
                auto* whole = new QSpinBox(&window);
                whole->setRange(0, 5000);
                whole->setValue(7);
                spin = whole;
            }
            WatchNumberKeys(spin);
            auto* other = new QLineEdit(&window);
            other->move(0, 40);
            auto* ok = new QPushButton(QStringLiteral("OK"), &window);
            ok->move(0, 80);
            int clicked = 0;
            QObject::connect(ok, &QPushButton::clicked, [&clicked] { ++clicked; });
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
            window.activateWindow();
            spin->setFocus();
            spin->selectAll();
            QTest::keyClicks(spin, QString::fromLatin1(c.keys));
            if (way == Enter) QTest::keyClick(spin, Qt::Key_Return);
            else if (way == Tab) other->setFocus(Qt::TabFocusReason);
            else QTest::mouseClick(ok, Qt::LeftButton);
            QCoreApplication::processEvents();
            EXPECT_EQ(spin->text(), QString::fromLatin1(c.after));
            const bool refused = QByteArray(c.after) == "7" || QByteArray(c.after) == "7,0";
            const QLabel* hint = RefusalHint(*spin);
            EXPECT_EQ(hint && hint->isVisible() && hint->text().contains(QString::fromLatin1(c.keys)), refused);
            if (way == Ok) {
                EXPECT_EQ(clicked, refused ? 0 : 1);
                EXPECT_EQ(QApplication::focusWidget() == spin, refused);
            }
        }
    }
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
