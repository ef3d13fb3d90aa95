/*
 * Checks varray, an array that takes its storage from the system manager and grows on demand. The
 * tests follow capacity through single and bulk adds, count live elements to see that each one
 * leaving is destroyed, and compare the manager's used space before and after. The last test has
 * the heap refuse storage and expects contents, count and capacity to stay as they were.
 */
#include "memory/varray.h"
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

// Counts live objects, so a test can tell that every element that leaves is destroyed.
struct tracked
{
    // Shared by all objects of the type, so a test sets it to 0 before it starts counting.
    static inline int live = 0;
    int value;
    // The default of -1 makes elements created by a resize recognisable in the results.
    tracked(int v = -1) : value(v) { ++live; }
    tracked(const tracked& other) : value(other.value) { ++live; }
    // Assignment leaves the count alone, since no object comes into being or goes away.
    tracked& operator=(const tracked&) = default;
    ~tracked() { --live; }
};

std::vector<int> values(const base_array<tracked>& array)
{
    std::vector<int> out;
    for (int32_t i = 0; i < array.count; ++i)
    {
        out.push_back(array.at(i)->value);
    }
    return out;
}

TEST(GrowableArray, AddDoublesAndAddManyGrowsByItsCount)
{
    varray<int, 16> array;
    for (int i = 0; i < 16; ++i)
    {
        ASSERT_EQ(array.add(i), i);
    }
    EXPECT_EQ(array.capacity, 16);
    // A single add to a full array doubles the capacity: 16 becomes 32, and the 33rd element makes
    // it 64.
    array.add(16);
    EXPECT_EQ(array.capacity, 32) << "17th add";
    for (int i = 17; i < 33; ++i)
    {
        array.add(i);
    }
    EXPECT_EQ(array.capacity, 64) << "33rd add";
    for (int i = 0; i < 33; ++i)
    {
        ASSERT_EQ(*array.at(i), i) << "contents survive growth";
    }

    varray<int, 16> full;
    for (int i = 0; i < 16; ++i)
    {
        full.add(i);
    }
    int more[5] = {1, 2, 3, 4, 5};
    // The answer is the index of the first element added. Capacity grows by just the five
    // elements, to 21, not to 32.
    EXPECT_EQ(full.add_many(more, 5), 16);
    EXPECT_EQ(full.capacity, 21);
    EXPECT_TRUE(full.is_growable());
}

TEST(GrowableArray, ElementsThatLeaveAreDestroyed)
{
    tracked::live = 0;
    {
        varray<tracked, 2> array;
        for (int v : {10, 11, 12, 13})
        {
            array.add(tracked(v));
        }
        EXPECT_EQ(tracked::live, 4);

        // Ordered removal closes the gap and keeps the sequence; unordered removal moves the last
        // element into the hole, which is why 13 comes to the front next.
        array.remove_ordered(0);
        EXPECT_EQ(values(array), (std::vector<int>{11, 12, 13}));
        EXPECT_TRUE(array.remove_unordered(0));
        EXPECT_EQ(values(array), (std::vector<int>{13, 12}));
        EXPECT_FALSE(array.remove_unordered(5)) << "beyond the end drops the last";
        EXPECT_EQ(values(array), (std::vector<int>{13}));
        EXPECT_EQ(tracked::live, 1);

        EXPECT_TRUE(array.resize(6));
        EXPECT_EQ(values(array), (std::vector<int>{13, -1, -1, -1, -1, -1}));
        EXPECT_TRUE(array.resize(2));
        EXPECT_EQ(tracked::live, 2);
        array.add(*array.at(0)); // an element of the array itself, while growing
        EXPECT_EQ(values(array), (std::vector<int>{13, -1, 13}));
        array.clear();
        EXPECT_EQ(tracked::live, 0);
        // Leaves one element in place, so the check after the scope has something for the
        // destructor to destroy.
        array.add(tracked(1));
    }
    EXPECT_EQ(tracked::live, 0) << "the destructor destroys what is left";
}

TEST(GrowableArray, StorageGoesBackToTheSystemManager)
{
    y_allocator* manager = ylib_get_system_memmgr();
    // The manager is shared, so its used space is compared with this starting figure, not with 0.
    size_t before = manager->private_get_space_used();
    {
        varray<std::string, 4> array;
        for (int i = 0; i < 100; ++i)
        {
            array.add(std::string(40, static_cast<char>('a' + i % 26)));
        }
        EXPECT_GT(manager->private_get_space_used(), before);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array.items) % alignof(std::string), 0u);
    }
    EXPECT_EQ(manager->private_get_space_used(), before);
}

TEST(GrowableArray, RefusedStorageKeepsTheArrayAsItWas)
{
    // Must come before the array is built, because the constructor already asks for storage. Only
    // non-fatal checks follow until the heap is restored; an ASSERT failing in between would leave
    // the heap refusing memory in later tests.
    platform::heap_fail_after(0);
    varray<int, 16> empty;
    EXPECT_EQ(empty.capacity, 0) << "no capacity without storage";
    EXPECT_EQ(empty.items, nullptr);
    EXPECT_EQ(empty.add(1), -1);
    platform::heap_fail_after(-1);
    EXPECT_EQ(empty.add(7), 0) << "grows on the first add once storage comes";
    // Doubling a capacity of 0 would stay at 0, so growth from nothing starts at 1.
    EXPECT_EQ(empty.capacity, 1);

    varray<int, 2> full;
    full.add(1);
    full.add(2);
    int more[3] = {3, 4, 5};
    platform::heap_fail_after(0);
    // Three ways of growing are refused in turn. The adds answer -1 in place of an index, and
    // resize answers false.
    EXPECT_EQ(full.add(3), -1);
    EXPECT_EQ(full.add_many(more, 3), -1);
    EXPECT_FALSE(full.resize(10));
    platform::heap_fail_after(-1);
    EXPECT_EQ(full.count, 2);
    EXPECT_EQ(full.capacity, 2);
    EXPECT_EQ(*full.at(0), 1);
    EXPECT_EQ(*full.at(1), 2);
}

} // namespace
