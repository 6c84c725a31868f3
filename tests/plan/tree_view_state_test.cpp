// The tree view state kept across rebuilds of the guest, seat and ticket trees.
#include "plan/tree_view_state.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TEST(TreeViewState, RestoresWhatWasSavedAndLeavesDeletedRecordsOut) {
    const QUuid group = QUuid::createUuid(), guest = QUuid::createUuid(),
                other = QUuid::createUuid(), deleted = QUuid::createUuid();
    TTreeViewState state;
    EXPECT_EQ(state.Selected().Count(), 0);
    EXPECT_TRUE(state.Focused().isNull());
    // Nothing expanded: the tree's own rule decides (guest list collapses, seat list expands).
    EXPECT_FALSE(state.IsExpanded(group, false));
    EXPECT_TRUE(state.IsExpanded(group, true));

    state.RecordNode(group, true, false, true);
    state.RecordNode(guest, false, true, false);
    state.RecordNode(deleted, true, true, false);
    state.SetFocused(guest);
    // With something recorded, exactly the recorded nodes are expanded, whatever the rule.
    EXPECT_TRUE(state.IsExpanded(group, false));
    EXPECT_FALSE(state.IsExpanded(other, true));
    EXPECT_TRUE(state.IsSelected(guest));
    EXPECT_FALSE(state.IsSelected(group));
    EXPECT_TRUE(state.IsFocused(guest));
    EXPECT_TRUE(state.IsTopNode(group));
    EXPECT_FALSE(state.IsTopNode(QUuid()));
    // A node recorded twice counts once.
    state.RecordNode(guest, false, true, false);
    EXPECT_EQ(state.Selected().Count(), 2);

    state.Clear();
    EXPECT_EQ(state.Expanded().Count(), 0);
    EXPECT_FALSE(state.IsFocused(guest));
}

} // namespace
} // namespace qv::test
