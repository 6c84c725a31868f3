/*
 * Builds, places and runs the modal message box. The constructor lays everything out by hand in
 * pixels: the buttons come first because their widest caption sets the common width, then the text
 * is measured, and the fixed window size follows from both. A click ends the dialog with that
 * button's result code, which ExecMessageForm passes through MsgFinalResult together with the
 * state of the check box. Escape and the close box take different paths: Escape clicks the cancel
 * button if there is one, while the close box goes through reject.
 */
#include "dialogs/message_dialog.h"

#include "foundation/localization.h"
#include "shell/window_shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <memory>

namespace qv {

namespace {

// The main window while there is one.
QWidget* MainWidget() {
    IQVWindowShell* shell = WindowShell();
    return shell ? shell->DialogParent() : nullptr;
}

const QString kHyphenLine = QString(27, u'-');

// The first title of the dialog, which ExecMessageForm later replaces with its caption. A custom
// type has no word of its own and takes the application's display name.
QString TypeCaption(TMsgDlgType type) {
    const QString section = QStringLiteral("UI_LABELS");
    switch (type) {
    case mtWarning:
        return LocalizeString(section, QStringLiteral("MSGDLG_WARNING"), QStringLiteral("Warning"));
    case mtError:
        return LocalizeString(section, QStringLiteral("MSGDLG_ERROR"), QStringLiteral("Error"));
    case mtInformation:
        return LocalizeString(section, QStringLiteral("MSGDLG_INFORMATION"),
                              QStringLiteral("Information"));
    case mtConfirmation:
        return LocalizeString(section, QStringLiteral("MSGDLG_CONFIRMATION"),
                              QStringLiteral("Confirm"));
    case mtCustom:
        break;
    }
    const QString title = QGuiApplication::applicationDisplayName();
    return title.isEmpty() ? QStringLiteral("Quorvel") : title;
}

// SP_CustomBase serves as the mark for "no icon"; the constructor tests for it before it makes the
// image label.
QStyle::StandardPixmap TypeIcon(TMsgDlgType type) {
    switch (type) {
    case mtWarning:
        return QStyle::SP_MessageBoxWarning;
    case mtError:
        return QStyle::SP_MessageBoxCritical;
    case mtInformation:
        return QStyle::SP_MessageBoxInformation;
    case mtConfirmation:
        return QStyle::SP_MessageBoxQuestion;
    case mtCustom:
        break;
    }
    return QStyle::SP_CustomBase;
}

QString WithoutAmpersands(QString caption) {
    // "&&" stands for one ampersand, a single one marks the mnemonic.
    caption.replace(QStringLiteral("&&"), QChar(0xE000));
    // The private-use character holds the place of a doubled ampersand while the single ones are
    // removed: "Save && &Close" becomes "Save & Close".
    caption.remove(u'&');
    caption.replace(QChar(0xE000), u'&');
    return caption;
}

} // namespace

TMessageForm::TMessageForm(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                           TMsgDlgBtn defaultButton, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), FButtons(buttons) {
    setObjectName(QStringLiteral("MessageForm"));
    setWindowTitle(TypeCaption(type));
    setFont(QApplication::font("QMessageBox"));
    setLayoutDirection(QGuiApplication::layoutDirection());

    // Dialog units: quarters of the average letter width, eighths of the letter height.
    const QFontMetrics fm(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Adding 26, half of the 52 letters, rounds the average to the nearest pixel instead of
    // cutting it off.
    const int charW = (fm.horizontalAdvance(letters) + 26) / 52;
    const int charH = fm.height();
    // Both helpers round to the nearest pixel as well. With a letter width of 6, dlgX(8) is (48 +
    // 2) / 4 = 12; with a height of 13, dlgY(14) is (182 + 4) / 8 = 23.
    const auto dlgX = [charW](int units) { return (units * charW + 2) / 4; };
    const auto dlgY = [charH](int units) { return (units * charH + 4) / 8; };
    const int hMargin = dlgX(8), vMargin = dlgY(8);
    const int hSpacing = dlgX(10), vSpacing = dlgY(10);
    const int buttonGap = dlgX(4);
    int buttonHeight = dlgY(14);
    int buttonWidth = dlgX(50);

    // Buttons in the table's order; the widest caption decides the width of all.
    for (int b = 0; b < kMsgDlgButtonCount; ++b) {
        const auto btn = TMsgDlgBtn(b);
        if (!HasMsgBtn(buttons, btn)) continue;
        auto* button = new QPushButton(MsgButtonCaption(btn), this);
        // The object name is the key by which Button finds this button again.
        button->setObjectName(MsgButtonName(btn));
        button->setAutoDefault(true);
        // The width only grows from its minimum of 50 dialog units. The caption is measured
        // without its mnemonic marks, since they take no room on the button.
        buttonWidth =
            std::max({buttonWidth, fm.horizontalAdvance(WithoutAmpersands(button->text())) + 8,
                      button->sizeHint().width()});
        buttonHeight = std::max(buttonHeight, button->sizeHint().height());
        const int result = MsgButtonResult(btn);
        // Help would open the help topic and leave the dialog open; no caller asks for one.
        if (btn != mbHelp)
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        FButtonList.append(button);
        if (btn == defaultButton) FDefaultButton = button;
    }
    // Button searches the child widgets by name, so this has to come after the loop. The result is
    // null when the set lacks that button, and Escape then does nothing.
    FCancelButton = Button(MsgCancelButton(buttons));
    // A default button that is not in the set falls back to the first one made, so Enter still has
    // a target.
    if (!FDefaultButton && !FButtonList.isEmpty()) FDefaultButton = FButtonList.first();
    if (FDefaultButton) FDefaultButton->setDefault(true);

    // The text, word-wrapped in half the screen's width.
    Message = new QLabel(this);
    Message->setObjectName(QStringLiteral("Message"));
    // Plain text keeps markup characters in a message, such as "<b>", visible as typed instead of
    // formatting them.
    Message->setTextFormat(Qt::PlainText);
    Message->setWordWrap(true);
    Message->setText(text);
    Message->setTextInteractionFlags(Qt::NoTextInteraction);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen a width of 1024 is assumed, giving 512. The floor of 200 keeps the text
    // readable on a very narrow screen.
    const int maxTextWidth = std::max(200, (screen ? screen->geometry().width() : 1024) / 2);
    const QRect textRect =
        fm.boundingRect(QRect(0, 0, maxTextWidth, 0), Qt::TextWordWrap | Qt::TextExpandTabs, text);
    const int textWidth = textRect.width() + 2;
    // The font metrics and the label may wrap the text differently; taking the larger height keeps
    // the last line from being cut off.
    const int textHeight = std::max(textRect.height(), Message->heightForWidth(textWidth));

    const QStyle::StandardPixmap iconId = TypeIcon(type);
    int iconTextWidth = textWidth;
    int iconTextHeight = textHeight;
    if (iconId != QStyle::SP_CustomBase) {
        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("Image"));
        icon->setPixmap(style()->standardIcon(iconId, nullptr, this).pixmap(32, 32));
        icon->setGeometry(hMargin, vMargin, 32, 32);
        // iconTextWidth covers icon, gap and text together, while textWidth stays the width of the
        // text alone.
        iconTextWidth += 32 + hSpacing;
        iconTextHeight = std::max(iconTextHeight, 32);
    }
    // A text taller than two thirds of the screen scrolls, so that the buttons stay on the
    // screen whatever the caller put in the message.
    const int maxTextHeight = std::max(120, (screen ? screen->availableGeometry().height() : 768) * 2 / 3);
    QWidget* textBox = Message;
    int boxWidth = textWidth;
    int boxHeight = textHeight;
    if (textHeight > maxTextHeight) {
        auto* scroller = new QScrollArea(this);
        scroller->setObjectName(QStringLiteral("MessageScroller"));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        // The scroll area does not resize its widget by default, so the label needs its full size
        // set here for the area to have something to scroll.
        Message->setFixedSize(textWidth, textHeight);
        scroller->setWidget(Message);
        // The bar gets its own room beside the text. Otherwise it would cover the ends of the
        // lines, which cannot be reached sideways because the horizontal bar is off.
        boxWidth = textWidth + scroller->verticalScrollBar()->sizeHint().width();
        boxHeight = maxTextHeight;
        iconTextWidth += boxWidth - textWidth;
        iconTextHeight = boxHeight;
        textBox = scroller;
    }
    // The box is aligned to the right end of the icon and text block. With an icon its left edge
    // comes to hMargin + 32 + hSpacing, without one to hMargin, whether the text scrolls or not.
    textBox->setGeometry(hMargin + iconTextWidth - boxWidth, vMargin, boxWidth, boxHeight);

    const int buttonCount = int(FButtonList.size());
    // Three buttons of 75 with a gap of 6 need 225 + 12 = 237 pixels; with no buttons the maximum
    // keeps the gap count from going below zero.
    const int buttonsWidth = buttonCount * buttonWidth + std::max(0, buttonCount - 1) * buttonGap;
    int clientWidth = std::max(iconTextWidth, buttonsWidth) + 2 * hMargin;
    int clientHeight = iconTextHeight + buttonHeight + vSpacing + 2 * vMargin;

    if (HasMsgBtn(buttons, mbDoNotAskAgain) || HasMsgBtn(buttons, mbDoNotShowAgain)) {
        Checkbox = new QCheckBox(this);
        Checkbox->setObjectName(QStringLiteral("Checkbox"));
        Checkbox->setText(MsgButtonCaption(HasMsgBtn(buttons, mbDoNotAskAgain) ? mbDoNotAskAgain
                                                                               : mbDoNotShowAgain));
        const QSize hint = Checkbox->sizeHint();
        clientWidth = std::max(clientWidth, hint.width() + 10);
        // The check box gets extra height below the button row. The buttons are placed from the
        // top, so they do not move.
        clientHeight += hint.height();
        // 20 pixels above the bottom edge, or its own height when it is taller.
        Checkbox->setGeometry(5, clientHeight - std::max(20, hint.height()), clientWidth - 10,
                              hint.height());
    }

    // The row is centred in the final width, so this must follow the check box, which can widen
    // the window.
    int x = (clientWidth - buttonsWidth) / 2;
    const int buttonTop = iconTextHeight + vMargin + vSpacing;
    for (QPushButton* button : std::as_const(FButtonList)) {
        button->setGeometry(x, buttonTop, buttonWidth, buttonHeight);
        x += buttonWidth + buttonGap;
    }

    setFixedSize(clientWidth, clientHeight);
    // A first position in the middle of the primary screen; ExecMessageForm keeps it when it finds
    // no window to centre over.
    if (screen) move(screen->availableGeometry().center() - rect().center());
}

QPushButton* TMessageForm::Button(TMsgDlgBtn b) const {
    // The set is tested first, so a button outside it gives null without a search.
    return HasMsgBtn(FButtons, b) ? findChild<QPushButton*>(MsgButtonName(b)) : nullptr;
}

QString TMessageForm::DialogText() const {
    QString buttons;
    for (const QPushButton* button : FButtonList)
        buttons += WithoutAmpersands(button->text()) + QStringLiteral("   ");
    const QString nl = QStringLiteral("\n");
    return kHyphenLine + nl + windowTitle() + nl + kHyphenLine + nl + Message->text() + nl +
           kHyphenLine + nl + buttons + nl + kHyphenLine + nl;
}

void TMessageForm::reject() {
    // Replaces QDialog's own reject so that the result is mrCancel, even when the set has no
    // cancel button.
    done(mrCancel);
}

void TMessageForm::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        QApplication::beep();
        QGuiApplication::clipboard()->setText(DialogText());
        event->accept();
        return;
    }
    // Handled here because QDialog would call reject on Escape. The key is accepted even without a
    // cancel button, so a question that has none cannot be dismissed with Escape.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (FCancelButton) FCancelButton->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TMessageForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The question comes in front of every window of the program, tool windows too.
    raise();
    activateWindow();
    // Focus is set once the window is shown and active, so that Space and Enter act on the default
    // button from the start.
    if (FDefaultButton) FDefaultButton->setFocus(Qt::OtherFocusReason);
}

TMessageForm* CreateMessageDialog(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                                  TMsgDlgBtn defaultButton) {
    // The parent is the active window, so a question asked from another dialog stays above that
    // dialog.
    auto* form = new TMessageForm(text, type, buttons, defaultButton,
                                  QApplication::activeWindow() ? QApplication::activeWindow()
                                                               : MainWidget());
    // The dialog takes the background colour of the main window.
    if (const QWidget* main = MainWidget()) {
        QPalette pal = form->palette();
        pal.setColor(QPalette::Window, main->palette().color(QPalette::Window));
        form->setPalette(pal);
    }
    return form;
}

int ExecMessageForm(TMessageForm* form, const QString& caption, int y, int x) {
    form->setWindowTitle(caption);
    QPoint pos = form->pos();
    if (x >= 0) pos.setX(x);
    if (y >= 0) pos.setY(y);
    // Centring needs both coordinates below 0. If only one is, that axis keeps the position the
    // form already has.
    if (x < 0 && y < 0) {
        QWidget* over = QApplication::activeWindow();
        // The form must not be centred over itself, which could happen if it were already the
        // active window.
        if (!over || over == form) over = MainWidget();
        if (over) {
            // Over a window at left 100 with width 800, a form 300 wide lands at 100 + (800 - 300)
            // / 2 = 350.
            const QRect r = over->frameGeometry();
            pos = QPoint(r.left() + (r.width() - form->width()) / 2,
                         r.top() + (r.height() - form->height()) / 2);
        }
    }
    form->move(pos);
    const int result = form->exec();
    // The form must still exist here, because its check box is read after exec has returned.
    return MsgFinalResult(form->Buttons(), result, form->Checkbox && form->Checkbox->isChecked());
}

int MessageDialogPosHelp(const QString& text, const QString& caption, TMsgDlgType type,
                         const QString& helpFile, int y, int x, qint32 helpContext,
                         TMsgDlgBtn defaultButton, TMsgDlgButtons buttons) {
    Q_UNUSED(helpFile); // no caller of this program asks for a help topic
    // The unique_ptr frees the form on return; ExecMessageForm itself does not delete it.
    std::unique_ptr<TMessageForm> form(CreateMessageDialog(text, type, buttons, defaultButton));
    form->SetHelpContext(helpContext);
    return ExecMessageForm(form.get(), caption, y, x);
}

} // namespace qv
