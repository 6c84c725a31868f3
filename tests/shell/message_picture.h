#pragma once

// A message the program asked through the prompt service, shown as the planner sees it in the
// given language and saved as a review picture under the test artifacts.

#include "common/test_support.h"
#include "dialogs/message_dialog.h"
#include "foundation/localization.h"
#include "foundation/prompts.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace qv::test {

inline void SaveMessagePictureIn(const TQVPromptRequest& asked, const QString& language, const QString& name) {
    SetLanguage(language);
    const QString text = asked.key.isEmpty() ? asked.text : PromptText(asked.key, asked.args);
    QDir().mkpath(ArtifactDir());
    std::unique_ptr<TMessageForm> box(CreateMessageDialog(text, asked.type, asked.buttons, asked.defaultButton));
    box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box.get()));
    EXPECT_TRUE(box->grab().save(ArtifactDir() + u'/' + name));
}

} // namespace qv::test
