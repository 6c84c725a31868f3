/*
 * Checks the helpers that delete the objects held in pointer lists and the insertion sort for such
 * lists. Freed entries become null while the lists keep their length, and elements that compare
 * equal stay in order.
 */
#include <gtest/gtest.h>

#include "foundation/list_helpers.h"

using namespace qv;

namespace {

// Counts destructor calls in an integer owned by the test, so a deletion left out or done twice
// shows in the number.
struct Counted {
    explicit Counted(int* deaths) : Deaths(deaths) {}
    ~Counted() { ++*Deaths; }
    int* Deaths;
};

struct Item {
    int Key;
    char Tag;
};

} // namespace

TEST(ListHelpers, FreeObjectsKeepsTheCount) {
    int deaths = 0;
    QList<Counted*> list = {new Counted(&deaths), nullptr, new Counted(&deaths)};
    FreeListObjects(&list);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(list, (QList<Counted*>{nullptr, nullptr, nullptr}));
    // A null list is accepted and does nothing. The type must be spelled out because it cannot be
    // deduced from nullptr.
    FreeListObjects<Counted>(nullptr);

    TStringObjectList<Counted> strings = {{QStringLiteral("a"), new Counted(&deaths)},
                                          {QStringLiteral("b"), nullptr}};
    // The strings stay; only the object pointers are deleted and cleared.
    FreeStringListObjects(&strings);
    EXPECT_EQ(deaths, 3);
    ASSERT_EQ(strings.size(), 2);
    EXPECT_EQ(strings[0].first, QStringLiteral("a"));
    EXPECT_EQ(strings[0].second, nullptr);
    FreeStringListObjects<Counted>(nullptr);
}

TEST(ListHelpers, InsertionSortIsStable) {
    Item items[] = {{3, 'a'}, {1, 'b'}, {3, 'c'}, {2, 'd'}, {1, 'e'}, {3, 'f'}, {0, 'g'}};
    QList<Item*> list;
    for (Item& i : items)
        list.append(&i);
    InsertionSortList(list, [](const Item* a, const Item* b) { return a->Key - b->Key; });
    QString order;
    for (const Item* i : list)
        order += QChar(i->Tag);
    // The tags show the order among equal keys: g for 0, b and e for 1, d for 2, then a, c and f
    // for 3, as they stood before.
    EXPECT_EQ(order, QStringLiteral("gbedacf"));

    QList<Item*> empty;
    InsertionSortList(empty, [](const Item*, const Item*) { return 0; });
    EXPECT_TRUE(empty.isEmpty());
}
