#include "foundation/prompts.h"

#include "foundation/localization.h"
#include "foundation/logger.h"

#include <algorithm>
#include <array>
#include <climits>

namespace qv {

namespace {

const QString kPromptTexts = QStringLiteral("PROMPT_TEXTS");
const QString kPromptCaptions = QStringLiteral("PROMPT_CAPTIONS");
const QString kButtonCaptions = QStringLiteral("BUTTON_CAPTIONS");

struct TMsgButtonInfo {
    const char* name;
    int result;
};

// Indexed by the TMsgDlgBtn value, so the rows must keep the order of that enum; a row out of
// place would give a button another one's name and result.
constexpr std::array<TMsgButtonInfo, 13> kMsgButtons{{
    {"Yes", mrYes},
    {"No", mrNo},
    {"OK", mrOk},
    {"Cancel", mrCancel},
    {"Abort", mrAbort},
    {"Retry", mrRetry},
    {"Ignore", mrIgnore},
    {"All", mrAll},
    {"NoToAll", mrNoToAll},
    {"YesToAll", mrYesToAll},
    {"Help", mrNone},
    {"DoNotAskAgain", mrNone},
    {"DoNotShowAgain", mrNone},
}};

// Nobody answers: every question gets what Escape would give, value prompts are cancelled.
class TSilentPrompts : public IQVPromptService {
public:
    // Yes, No and Cancel give 2 (Cancel), Yes and No give 7 (No), and OK with Retry gives 1. The
    // check box counts as not ticked, so no to-all or do-not-show code can come out.
    int MessageDialog(const TQVPromptRequest& request) override {
        return MsgFinalResult(request.buttons, MsgButtonResult(MsgCancelButton(request.buttons)),
                              false);
    }
    bool PromptValues(const QString&, QStringList&, QAction*) override { return false; }
};

// Not owned: whoever installs a service must keep it alive until another one or null replaces it.
IQVPromptService* gPromptService = nullptr;

// A looked-up text with each backslash-n pair turned into a line feed.
QString LocalizeLF(const QString& section, const QString& key, const QString& def) {
    QString text = LocalizeString(section, key, def);
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

int AskKey(const QString& key, const QVariantList& args, TMsgDlgType type, TMsgDlgButtons buttons,
           TMsgDlgBtn defaultButton) {
    TQVPromptRequest request;
    request.key = key;
    request.args = args;
    request.text = PromptText(key, args);
    request.caption = PromptCaption(key);
    request.type = type;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    return PromptService().MessageDialog(request);
}

// Only 1 selects No; any other number, not just 0, selects Yes.
TMsgDlgBtn YesOrNo(int defaultButton) {
    return defaultButton == 1 ? mbNo : mbYes;
}

} // namespace

int MsgButtonResult(TMsgDlgBtn b) {
    return kMsgButtons.at(size_t(b)).result;
}

QString MsgButtonName(TMsgDlgBtn b) {
    return QString::fromLatin1(kMsgButtons.at(size_t(b)).name);
}

QString MsgButtonCaption(TMsgDlgBtn b) {
    const QString name = MsgButtonName(b);
    const QString key = name + QStringLiteral("_BUTTON");
    if (b == mbDoNotAskAgain)
        return LocalizeLF(kButtonCaptions, key, QStringLiteral("Do not ask again"));
    if (b == mbDoNotShowAgain)
        return LocalizeLF(kButtonCaptions, key, QStringLiteral("Do not show again"));
    return LocalizeString(kButtonCaptions, key, name);
}

TMsgDlgBtn MsgCancelButton(TMsgDlgButtons buttons) {
    if (HasMsgBtn(buttons, mbCancel)) return mbCancel;
    if (HasMsgBtn(buttons, mbNo)) return mbNo;
    return mbOK;
}

// Yes (6) becomes 14 and No (7) becomes 13 only if the set holds the matching check box; Cancel
// passes through unchanged even when it is ticked.
int MsgFinalResult(TMsgDlgButtons buttons, int result, bool checked) {
    if (!checked) return result;
    if (HasMsgBtn(buttons, mbDoNotAskAgain)) {
        if (result == mrYes) return mrYesToAll;
        if (result == mrNo) return mrNoToAll;
    }
    if (HasMsgBtn(buttons, mbDoNotShowAgain) && result == mrOk) return mrOkDoNotShowAgain;
    return result;
}

void SetPromptService(IQVPromptService* service) {
    gPromptService = service;
}

IQVPromptService& PromptService() {
    static TSilentPrompts silent;
    return gPromptService ? *gPromptService : silent;
}

IQVPromptService* InstalledPromptService() {
    return gPromptService;
}

// Line breaks are converted before the arguments go in, so a backslash-n inside an argument, as in
// a file path, is not converted here. Without arguments FormatText is skipped and placeholders
// remain as written.
QString PromptText(const QString& key, const QVariantList& args) {
    const QString text = LocalizeLF(kPromptTexts, key, key);
    return args.isEmpty() ? text : FormatText(text, args);
}

QString ShortNameList(const QStringList& names, qsizetype shown, const QString& separator,
                      const QString& morekey) {
    // A negative count becomes 0 and one above the list size becomes that size, which keeps
    // names.at(i) in range. With 15 names and shown 12, twelve lines are followed by the morekey
    // text with 3.
    shown = std::clamp<qsizetype>(shown, 0, names.size());
    QStringList lines;
    lines.reserve(shown + 1);
    for (qsizetype i = 0; i < shown; ++i) {
        const QString& name = names.at(i);
        // The ellipsis counts towards the limit: 80 characters stay whole, while 81 become the
        // first 79 plus the ellipsis.
        lines.append(name.size() > kShownNameLength ? name.left(kShownNameLength - 1) + QChar(0x2026) : name);
    }
    if (names.size() > shown) lines.append(PromptText(morekey, {int(std::min<qsizetype>(names.size() - shown, INT_MAX))}));
    return lines.join(separator);
}

QString PromptCaption(const QString& key) {
    return LocalizeString(kPromptCaptions, key, key);
}

// Takes y before x. The key and args of the request stay empty, as no lookup takes place.
int MessageDialogPos(const QString& text, const QString& caption, TMsgDlgType type, int y, int x,
                     qint32 helpContext, TMsgDlgBtn defaultButton, TMsgDlgButtons buttons) {
    TQVPromptRequest request;
    request.text = text;
    request.caption = caption;
    request.type = type;
    request.buttons = buttons;
    request.defaultButton = defaultButton;
    request.helpContext = helpContext;
    request.x = x;
    request.y = y;
    return PromptService().MessageDialog(request);
}

int MessageDialog(const QString& text, const QString& caption, TMsgDlgType type, qint32 helpContext,
                  TMsgDlgBtn defaultButton, TMsgDlgButtons buttons) {
    return MessageDialogPos(text, caption, type, -1, -1, helpContext, defaultButton, buttons);
}

void ShowPrompt(const QString& key) {
    AskKey(key, {}, mtCustom, MsgBtn(mbOK), mbOK);
}

void ShowPromptFmt(const QString& key, TMsgDlgType type, const QVariantList& args) {
    AskKey(key, args, type, MsgBtn(mbOK), mbOK);
}

void ShowInformationFmt(const QString& key, const QVariantList& args) {
    AskKey(key, args, mtInformation, MsgBtn(mbOK), mbOK);
}

void ShowErrorFmt(const QString& key, const QVariantList& args) {
    AskKey(key, args, mtError, MsgBtn(mbOK), mbOK);
}

void ShowWarningFmt(const QString& key, const QVariantList& args) {
    AskKey(key, args, mtWarning, MsgBtn(mbOK), mbOK);
}

int AskOkCancel(const QString& key, const QVariantList& args) {
    return AskKey(key, args, mtConfirmation, MsgBtn(mbOK) | MsgBtn(mbCancel), mbOK);
}

int AskYesNoCancel(const QString& key, const QVariantList& args) {
    return AskKey(key, args, mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel),
                  mbYes);
}

int AskRetryOrOk(const QString& key, const QVariantList& args) {
    return AskKey(key, args, mtError, MsgBtn(mbOK) | MsgBtn(mbRetry), mbRetry);
}

int AskYesNo(const QString& key, const QVariantList& args, int defaultButton) {
    return AskKey(key, args, mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo), YesOrNo(defaultButton));
}

int AskYesNoToAll(const QString& key, const QVariantList& args, int defaultButton) {
    return AskKey(key, args, mtConfirmation,
                  MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel) | MsgBtn(mbNoToAll) |
                      MsgBtn(mbYesToAll),
                  YesOrNo(defaultButton));
}

int AskYesNoOnce(const QString& key, const QVariantList& args, int defaultButton) {
    return AskKey(key, args, mtConfirmation, MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbDoNotAskAgain),
                  YesOrNo(defaultButton));
}

int ShowInformationOnce(const QString& key, const QVariantList& args) {
    return AskKey(key, args, mtInformation, MsgBtn(mbOK) | MsgBtn(mbDoNotShowAgain), mbOK);
}

// The service edits a list copy, and value is written back only after it returned true with
// exactly one entry. Any other entry count is treated like Cancel, which also keeps at(0) in
// range.
bool PromptValue(const QString& formid, QString& value, QAction* validate) {
    QStringList values{value};
    if (!PromptService().PromptValues(formid, values, validate) || values.size() != 1) return false;
    value = values.at(0);
    return true;
}

bool PromptValues2(const QString& formid, QString& value1, QString& value2, QAction* validate) {
    QStringList values{value1, value2};
    if (!PromptService().PromptValues(formid, values, validate) || values.size() != 2) return false;
    value1 = values.at(0);
    value2 = values.at(1);
    return true;
}

// The validate action stands before value3 in the parameters, while the list still holds the three
// values in order, first to third.
bool PromptValues3(const QString& formid, QString& value1, QString& value2, QAction* validate,
                   QString& value3) {
    QStringList values{value1, value2, value3};
    if (!PromptService().PromptValues(formid, values, validate) || values.size() != 3) return false;
    value1 = values.at(0);
    value2 = values.at(1);
    value3 = values.at(2);
    return true;
}

} // namespace qv
