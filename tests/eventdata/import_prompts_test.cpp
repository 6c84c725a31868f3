// The duplicate question of a guest import, answered by a scripted prompt service.

#include "common/scripted_prompts.h"

#include "eventdata/import_prompts.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ImportPrompts, DuplicateQuestionMapsEveryAnswer) {
    // mrOk belongs to no button the question offers; it stands for an unexpected result, which
    // must end as daCancel and not as consent to import.
    const struct {
        int answer;
        IQVImportPrompts::TDuplicateAnswer expected;
    } cases[] = {
        {mrYes, IQVImportPrompts::daYes},           {mrNo, IQVImportPrompts::daNo},
        {mrYesToAll, IQVImportPrompts::daYesToAll}, {mrNoToAll, IQVImportPrompts::daNoToAll},
        {mrCancel, IQVImportPrompts::daCancel},     {mrOk, IQVImportPrompts::daCancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Created anew for each case, so Asked holds just this question and Answers just this
        // reply. It is gone after the loop, which the last check relies on.
        test::TScriptedPrompts prompts;
        prompts.Answers.push_back(c.answer);
        TQVImportPrompts ask;
        EXPECT_EQ(ask.AskDuplicate(QStringLiteral("Anna Berg")), c.expected);
        // Stops the test here on a wrong count, since at(0) below needs an entry to read.
        ASSERT_EQ(prompts.Asked.size(), 1);
        EXPECT_EQ(prompts.Asked.at(0).key, QStringLiteral("PROMPT_IMPORT_DUPLICATE"));
        EXPECT_EQ(prompts.Asked.at(0).args, QVariantList{QStringLiteral("Anna Berg")});
        EXPECT_EQ(prompts.Asked.at(0).buttons, MsgBtn(mbYes) | MsgBtn(mbNo) | MsgBtn(mbCancel) |
                                                   MsgBtn(mbNoToAll) | MsgBtn(mbYesToAll));
    }
    // Nobody to answer: the import is cancelled.
    EXPECT_EQ(TQVImportPrompts().AskDuplicate(QStringLiteral("x")), IQVImportPrompts::daCancel);
}

} // namespace
} // namespace qv
