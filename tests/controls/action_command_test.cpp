// How a command starts: a command that takes the event settles what is being typed first, and
// one that acts on a target gets the target as it was when the command started, whatever the
// settle changed; a refused settle stops the command.

#include "controls/action_command.h"
#include "common/scripted_prompts.h"

#include <QAction>
#include <QCoreApplication>
#include <QObject>
#include <QScopeGuard>

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ActionCommand, ATargetIsTakenBeforeTheSettleAndHandedToTheCommand) {
    // The row chosen; a settle that applies typed text rebuilds the list and chooses another.
    int chosen = 5;
    int settles = 0;
    bool refuse = false;
    SetEditSettler([&] {
        ++settles;
        chosen = 1;
        return !refuse;
    });
    const auto restore = qScopeGuard([] { SetEditSettler({}); });
    QObject context;
    QAction takes;
    QAction ordinary;
    QList<int> actedOn;
    ConnectCommand(&takes, TCommandKind::TakesEvent, &context, TakesTarget([&] { return chosen; }),
                   [&](int row) { actedOn << row; });
    ConnectCommand(&ordinary, &context, TakesTarget([&] { return chosen; }), [&](int row) { actedOn << row; });

    takes.trigger();
    EXPECT_EQ(settles, 1);
    EXPECT_EQ(actedOn, QList<int>{5}) << "the command acted on the row the settle chose";

    // A command that takes nothing of the event settles nothing.
    chosen = 3;
    ordinary.trigger();
    EXPECT_EQ(settles, 1);
    EXPECT_EQ(actedOn, (QList<int>{5, 3}));

    // A settle refused (a text the form cannot take, a question cancelled) stops the command.
    QCoreApplication::processEvents();
    refuse = true;
    chosen = 7;
    takes.trigger();
    EXPECT_EQ(settles, 2);
    EXPECT_EQ(actedOn, (QList<int>{5, 3})) << "the command ran after its settle was refused";
}

// The target is found again after the settle; where the settle took all of it away (another user
// deleted the row chosen), the command says so, naming itself as its menu entry does, and its
// handler never runs on nothing.
TEST(ActionCommand, ACommandWhoseTargetTheSettleTookAwaySaysSo) {
    QList<int> rows{4, 5, 6};
    SetEditSettler([&] {
        rows.removeAll(5);
        return true;
    });
    const auto restore = qScopeGuard([] { SetEditSettler({}); });
    test::TScriptedPrompts prompts;
    QObject context;
    QAction view(QStringLiteral("&View Ticket Mail..."));
    QList<int> actedOn;
    int chosen = 5;
    ConnectCommand(&view, TCommandKind::TakesEvent, &context,
                   TakesTarget([&] { return chosen; }, [&](int row) { return rows.contains(row); }),
                   [&](int row) { actedOn << row; });

    view.trigger();
    EXPECT_TRUE(actedOn.isEmpty()) << "the command acted on a row that is gone";
    ASSERT_EQ(prompts.Asked.size(), 1);
    EXPECT_EQ(prompts.Asked[0].key, QStringLiteral("COMMAND_TARGET_GONE"));
    EXPECT_EQ(prompts.Asked[0].args.value(0).toString(), QStringLiteral("View Ticket Mail"));

    // A row still there is acted on, and nothing is said.
    QCoreApplication::processEvents();
    chosen = 6;
    view.trigger();
    EXPECT_EQ(actedOn, QList<int>{6});
    EXPECT_EQ(prompts.Asked.size(), 1);
}

} // namespace
} // namespace qv
