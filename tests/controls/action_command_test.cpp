// How a command starts: a command that takes the event settles what is being typed first, and
// one that acts on a target gets the target as it was when the command started, whatever the
// settle changed; a refused settle stops the command.

#include "controls/action_command.h"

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

} // namespace
} // namespace qv
