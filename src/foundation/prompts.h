#pragma once

// Every question, warning and notice the program puts to the user. A caller passes the key of
// a prompt: its text comes from the language section "PROMPT_TEXTS" and its window caption
// from "PROMPT_CAPTIONS" (the key itself when missing), formatted with the caller's arguments.
// The dialogs themselves belong to the shell, which installs its prompt service at start-up;
// tests install a scripted one. Without a service nobody answers: every question returns what
// its cancel button (the Escape key) would give, and value prompts are cancelled.
// Main thread only.

#include <QString>
#include <QStringList>
#include <QVariantList>

class QAction;

namespace qv {

// Dialog types; the numbers are what callers pass.
enum TMsgDlgType {
    mtWarning = 0,
    mtError = 1,
    mtInformation = 2,
    mtConfirmation = 3,
    mtCustom = 4
};

// The buttons in the order in which they stand in the dialog; each is a bit of a button set.
// The last two are no buttons: they add the check box "Do not ask again" or "Do not show
// again".
enum TMsgDlgBtn {
    mbYes = 0,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbDoNotAskAgain,
    mbDoNotShowAgain,
};
constexpr int kMsgDlgButtonCount = int(mbHelp) + 1; // bits that make buttons

using TMsgDlgButtons = quint32;
constexpr TMsgDlgButtons MsgBtn(TMsgDlgBtn b) {
    return TMsgDlgButtons(1) << int(b);
}
constexpr bool HasMsgBtn(TMsgDlgButtons set, TMsgDlgBtn b) {
    return (set & MsgBtn(b)) != 0;
}

// Result codes of the dialogs.
enum TModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 12,
    mrNoToAll = 13,
    mrYesToAll = 14,
    mrOkDoNotShowAgain = 15,
};

// The result of a click on the button; mrNone for Help and the check box bits.
int MsgButtonResult(TMsgDlgBtn b);
// The button's name ("Yes", "NoToAll", "DoNotAskAgain" ...).
QString MsgButtonName(TMsgDlgBtn b);
// The localised caption ("BUTTON_CAPTIONS", the name followed by "_BUTTON"); the check boxes'
// texts with backslash-n as a line break.
QString MsgButtonCaption(TMsgDlgBtn b);
// The button that Escape presses: Cancel when in the set, else No when in the set, else OK.
TMsgDlgBtn MsgCancelButton(TMsgDlgButtons buttons);
// What the dialog returns once it is closed with result: with "Do not ask again" ticked Yes
// becomes Yes to all and No becomes No to all; with "Do not show again" ticked OK becomes 15.
int MsgFinalResult(TMsgDlgButtons buttons, int result, bool checked);

// One message dialog to show.
struct TQVPromptRequest {
    QString key;       // the prompt key; empty for a text passed directly
    QVariantList args; // the arguments the text was formatted with
    QString text;      // the finished message
    QString caption;   // the window caption
    TMsgDlgType type = mtCustom;
    TMsgDlgButtons buttons = MsgBtn(mbOK);
    TMsgDlgBtn defaultButton = mbOK;
    qint32 helpContext = 0;
    int x = -1; // left edge; below 0 centred
    int y = -1; // top edge; below 0 centred
};

class IQVPromptService {
public:
    virtual ~IQVPromptService() = default;
    // Shows the message dialog modally; the result code (already turned by MsgFinalResult).
    virtual int MessageDialog(const TQVPromptRequest& request) = 0;
    // The dynamic prompt form formid editing values: one value as field "QUERYRESULT", two or
    // three as "QUERYRESULT1" to "QUERYRESULT3". True and the edited values on OK; false with
    // the values unchanged on Cancel. The validate action, when given, may refuse OK.
    virtual bool PromptValues(const QString& formid, QStringList& values, QAction* validate) = 0;
};

// Installs the prompt service (not owned); null restores the silent stand-in.
void SetPromptService(IQVPromptService* service);
IQVPromptService& PromptService();
// The installed service; null while the stand-in answers.
IQVPromptService* InstalledPromptService();

// The text of the key in "PROMPT_TEXTS", backslash-n a line break, formatted with args.
QString PromptText(const QString& key, const QVariantList& args = {});
// The caption of the key in "PROMPT_CAPTIONS".
QString PromptCaption(const QString& key);

// A list of names for a message, short enough for the screen: the first `shown` names (each
// cut to kShownNameLength characters) joined by separator, then, when there are more, the
// prompt text morekey with how many were left out ("... and %d more"). Every message that
// lists names of the user's data (columns, guests, codes) makes its list with it.
inline constexpr qsizetype kShownNames = 12;
inline constexpr qsizetype kShownNameLength = 80;
QString ShortNameList(const QStringList& names, qsizetype shown = kShownNames,
                      const QString& separator = QStringLiteral("\n"),
                      const QString& morekey = QStringLiteral("NAMES_MORE"));

// A message with the caller's finished text and caption.
int MessageDialog(const QString& text, const QString& caption, TMsgDlgType type, qint32 helpContext,
                  TMsgDlgBtn defaultButton, TMsgDlgButtons buttons);
int MessageDialogPos(const QString& text, const QString& caption, TMsgDlgType type, int y, int x,
                     qint32 helpContext, TMsgDlgBtn defaultButton, TMsgDlgButtons buttons);

// The prompt catalogue.
void ShowPrompt(const QString& key);
void ShowPromptFmt(const QString& key, TMsgDlgType type, const QVariantList& args);
void ShowInformationFmt(const QString& key, const QVariantList& args = {});
void ShowErrorFmt(const QString& key, const QVariantList& args = {});
void ShowWarningFmt(const QString& key, const QVariantList& args = {});
int AskOkCancel(const QString& key, const QVariantList& args = {});
int AskYesNoCancel(const QString& key, const QVariantList& args = {});
int AskRetryOrOk(const QString& key, const QVariantList& args = {});
// defaultButton: 0 Yes, 1 No.
int AskYesNo(const QString& key, const QVariantList& args = {}, int defaultButton = 0);
int AskYesNoToAll(const QString& key, const QVariantList& args = {}, int defaultButton = 0);
// 6 or 7; 14 instead of 6 and 13 instead of 7 when "Do not ask again" was ticked.
int AskYesNoOnce(const QString& key, const QVariantList& args = {}, int defaultButton = 0);
// 1, or 15 when "Do not show again" was ticked.
int ShowInformationOnce(const QString& key, const QVariantList& args = {});

// Value prompts; the values change only when the user confirms with OK.
bool PromptValue(const QString& formid, QString& value, QAction* validate = nullptr);
bool PromptValues2(const QString& formid, QString& value1, QString& value2,
                   QAction* validate = nullptr);
bool PromptValues3(const QString& formid, QString& value1, QString& value2, QAction* validate,
                   QString& value3);

} // namespace qv
