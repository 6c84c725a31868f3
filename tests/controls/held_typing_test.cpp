// A number typed on one page of a dialog, another page chosen: the typing stays as it was typed,
// and the dialog's next command that takes it (OK clicked, Enter, OK's shortcut) is spent on its
// refusal, on the number's page, naming the field; the command does nothing. For the program's
// number edits and for spin boxes, under a plain tab control (whose tab takes no focus, so that
// the field loses it as its page hides) and under the forms' page control (which takes the focus
// as its tab is pressed, before the page changes).

#include "controls/flat_page_control.h"
#include "controls/numeric_edit.h"
#include "foundation/localization.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace qv {
namespace {

// The program's language for the scope: it decides how numbers are typed and said.
class THeldLanguage {
public:
    explicit THeldLanguage(const char* code) { SetLanguage(QString::fromLatin1(code)); }
    ~THeldLanguage() { SetLanguage(FOld); }
    THeldLanguage(const THeldLanguage&) = delete;
    THeldLanguage& operator=(const THeldLanguage&) = delete;

private:
    QString FOld = GetLanguage();
};

// A dialog of two pages: a number field labelled "&Seats:" showing 7 on the first, a line on the
// second, and OK below, which counts its clicks.
struct THeldDialog {
    QDialog dialog;
    QTabWidget* tabs;
    QWidget* field = nullptr;
    QLineEdit* other = nullptr;
    QPushButton* ok = new QPushButton(QStringLiteral("&OK"), &dialog);
    int clicked = 0;

    THeldDialog(bool spin, bool pageControl)
        : tabs(pageControl ? new TFlatPageControl(&dialog) : new QTabWidget(&dialog)) {
        auto* first = new QWidget;
        auto* label = new QLabel(QStringLiteral("&Seats:"), first);
        if (spin) {
            auto* box = new QSpinBox(first);
            box->setRange(0, 500);
            box->setValue(7);
            WatchNumberKeys(box);
            field = box;
        } else {
            auto* edit = new TNumericStaticEdit(first);
            edit->SetTypeValue(teInteger);
            edit->setText(QStringLiteral("7"));
            field = edit;
        }
        label->setBuddy(field);
        auto* row = new QVBoxLayout(first);
        row->addWidget(label);
        row->addWidget(field);
        auto* second = new QWidget;
        other = new QLineEdit(second);
        (new QVBoxLayout(second))->addWidget(other);
        tabs->addTab(first, QStringLiteral("First"));
        tabs->addTab(second, QStringLiteral("Second"));
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, [this] { ++clicked; });
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(tabs);
        layout->addWidget(ok);
        dialog.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }
    QString Text() const {
        auto* edit = qobject_cast<QLineEdit*>(field);
        return edit ? edit->text() : field->findChild<QLineEdit*>()->text();
    }
    void Type(const QString& keys) {
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, keys);
    }
    void PressTab(int index) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {},
                          tabs->tabBar()->tabRect(index).center());
        QCoreApplication::processEvents();
    }
    QString Said() const {
        const QLabel* hint = InputHintOf(field);
        return hint && hint->isVisible() ? hint->text() : QString();
    }
    bool Focused() const {
        const QWidget* focus = QApplication::focusWidget();
        return focus && (focus == field || field->isAncestorOf(focus));
    }
};

TEST(HeldTyping, TheDialogsCommandFromAnotherPageIsSpentOnTheRefusal) {
    enum TWay { Click, Enter, Shortcut };
    for (const bool spin : {false, true}) {
        for (const bool pageControl : {false, true}) {
            for (const TWay way : {Click, Enter, Shortcut}) {
                SCOPED_TRACE(std::string(spin ? "spin box" : "number edit") +
                             (pageControl ? ", page control, " : ", tab control, ") +
                             (way == Click   ? "OK clicked"
                              : way == Enter ? "Enter"
                                             : "Alt+O"));
                const THeldLanguage language("EN");
                THeldDialog d(spin, pageControl);
                d.Type(QStringLiteral("2.5"));
                EXPECT_EQ(d.Text(), QStringLiteral("25"));
                d.PressTab(1);
                ASSERT_EQ(d.tabs->currentIndex(), 1);
                EXPECT_EQ(d.Text(), QStringLiteral("25")) << "the typing was replaced unseen";
                EXPECT_TRUE(d.Said().isEmpty())
                    << "said beside a field out of view: " << d.Said().toStdString();
                QWidget* focus = QApplication::focusWidget();
                if (way == Click)
                    QTest::mouseClick(d.ok, Qt::LeftButton);
                else if (way == Enter)
                    QTest::keyClick(focus ? focus : &d.dialog, Qt::Key_Return);
                else
                    QTest::keyClick(focus ? focus : &d.dialog, Qt::Key_O, Qt::AltModifier);
                QCoreApplication::processEvents();
                EXPECT_EQ(d.clicked, 0) << "OK took the number";
                EXPECT_EQ(d.tabs->currentIndex(), 0) << "the number's page is not shown";
                EXPECT_TRUE(d.Focused());
                EXPECT_EQ(d.Text(), QStringLiteral("7"));
                EXPECT_TRUE(d.Said().startsWith(QLatin1String("Seats: \"2.5\"")))
                    << d.Said().toStdString();
                // Told, the next OK takes what the field shows.
                QTest::mouseClick(d.ok, Qt::LeftButton);
                EXPECT_EQ(d.clicked, 1);
            }
        }
    }
}

// Back in the field the planner types on where she was; a press on the page's own tab, which
// leaves the page in view, leaves the field as any press elsewhere does; Cancel goes without a
// word and the dialog, shown again, holds nothing.
TEST(HeldTyping, TypingGoesOnInTheFieldAndAPageInViewLeavesItAsEver) {
    const THeldLanguage language("EN");
    for (const bool spin : {false, true}) {
        SCOPED_TRACE(spin ? "spin box" : "number edit");
        {
            THeldDialog d(spin, true);
            d.Type(QStringLiteral("2.5"));
            d.PressTab(1);
            d.PressTab(0);
            d.field->setFocus(Qt::MouseFocusReason);
            QTest::keyClick(d.field, Qt::Key_Return);
            EXPECT_EQ(d.Text(), QStringLiteral("7"));
            EXPECT_TRUE(d.Said().contains(QLatin1String("\"2.5\""))) << d.Said().toStdString();
            EXPECT_FALSE(d.Said().startsWith(QLatin1String("Seats:")))
                << "named as if its page had been out of view";
        }
        {
            THeldDialog d(spin, true);
            d.Type(QStringLiteral("2.5"));
            d.PressTab(0);
            EXPECT_EQ(d.Text(), QStringLiteral("7"));
            EXPECT_TRUE(d.Said().contains(QLatin1String("\"2.5\""))) << d.Said().toStdString();
        }
        {
            THeldDialog d(spin, false);
            d.Type(QStringLiteral("2.5"));
            d.PressTab(1);
            d.dialog.reject();
            d.dialog.show();
            QTest::mouseClick(d.ok, Qt::LeftButton);
            EXPECT_EQ(d.clicked, 1) << "a cancelled dialog still held the typing";
        }
    }
}

} // namespace
} // namespace qv
