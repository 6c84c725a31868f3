#pragma once

// A prompt service for tests: answers each question with the next scripted result (or with
// what Escape would give once the script is used up), answers value prompts with scripted
// values, and records everything that was asked. Installs itself for its lifetime.

#include "foundation/prompts.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <optional>

namespace qv::test {

class TScriptedPrompts : public IQVPromptService {
public:
    TScriptedPrompts() : FPrevious(InstalledPromptService()) { SetPromptService(this); }
    ~TScriptedPrompts() override { SetPromptService(FPrevious); }
    TScriptedPrompts(const TScriptedPrompts&) = delete;
    TScriptedPrompts& operator=(const TScriptedPrompts&) = delete;

    // The next answers of message dialogs (result codes as the dialog returns them).
    std::deque<int> Answers;
    // The next answers of value prompts: the confirmed values, or nothing for Cancel.
    std::deque<std::optional<QStringList>> ValueAnswers;

    struct TValueQuestion {
        QString formid;
        QStringList values;
    };
    QList<TQVPromptRequest> Asked;
    QList<TValueQuestion> ValuesAsked;
    // The keys of messages that a timer of the program may bring at any moment: recorded and
    // answered as Escape would, never with a scripted answer meant for another question.
    QStringList Unscripted;

    int MessageDialog(const TQVPromptRequest& request) override {
        Asked.append(request);
        if (Answers.empty() || Unscripted.contains(request.key))
            return MsgFinalResult(request.buttons,
                                  MsgButtonResult(MsgCancelButton(request.buttons)), false);
        const int answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    bool PromptValues(const QString& formid, QStringList& values, QAction*) override {
        ValuesAsked.append({formid, values});
        if (ValueAnswers.empty()) return false;
        const std::optional<QStringList> answer = ValueAnswers.front();
        ValueAnswers.pop_front();
        if (!answer || answer->size() != values.size()) return false;
        values = *answer;
        return true;
    }

private:
    IQVPromptService* FPrevious;
};

} // namespace qv::test
