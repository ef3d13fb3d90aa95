/*
 * Tests a fixed-capacity array through the base_array interface that its helpers take, so they
 * work for any capacity. Adding answers the index of the new element, or -1 when there is no room,
 * and a refusal leaves the contents as they were. Further tests cover both ways of removing and
 * replacing the built-in storage by an array of the caller.
 */
#include "memory/base_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

std::vector<char> contents(const base_array<char>& array)
{
    std::vector<char> out;
    for (int32_t i = 0; i < array.count; ++i)
    {
        out.push_back(*array.at(i));
    }
    return out;
}

void fill(base_array<char>& array, const char* text)
{
    // Starts from empty so an array can be refilled. The text must fit the capacity, since the
    // answers of add are not looked at.
    array.clear();
    for (const char* c = text; *c != '\0'; ++c)
    {
        array.add(*c);
    }
}

// A static list must be usable from other static constructors, whatever their order.
constinit farray<int, 4> Static_list;

TEST(Farray, AcceptsUpToItsCapacityThenRefusesAndKeepsContents)
{
    farray<char, 8> array;
    for (int32_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(array.add(static_cast<char>('a' + i)), i);
    }
    EXPECT_EQ(array.add('z'), -1);
    const char more[] = {'x', 'y'};
    // One add, a block of two and a resize to 9 are all refused at capacity 8; the contents are
    // compared after all three.
    EXPECT_EQ(array.add_many(more, 2), -1);
    EXPECT_FALSE(array.resize(9));
    EXPECT_EQ(contents(array), std::vector<char>({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));
    EXPECT_FALSE(array.is_growable());

    EXPECT_EQ(Static_list.capacity, 4);
    EXPECT_EQ(Static_list.add(5), 0);
}

TEST(Farray, AddManyAppendsAndAnswersTheFirstIndex)
{
    farray<char, 8> array;
    fill(array, "pq");
    const char more[] = {'x', 'y', 'z'};
    // "pq" fills 0 and 1, so the block starts at 2. Shrinking to 1 afterwards keeps the front
    // element.
    EXPECT_EQ(array.add_many(more, 3), 2);
    EXPECT_EQ(contents(array), std::vector<char>({'p', 'q', 'x', 'y', 'z'}));
    EXPECT_TRUE(array.resize(1));
    EXPECT_EQ(contents(array), std::vector<char>({'p'}));
}

TEST(Farray, Removals)
{
    struct Case
    {
        const char* before;
        bool ordered;
        int32_t index;
        const char* after;
        bool answer; // remove_unordered only
    };
    // Unordered removal moves the last element into the gap, "pqr" at 0 giving "rq", and answers
    // whether something moved. Removing the last or only element moves nothing. An index past the
    // end, 5 of 3, still drops the last element. Ordered removal closes the gap and keeps the
    // sequence.
    const Case cases[] = {
        {"pqr", false, 0, "rq", true},  {"p", false, 0, "", false},    {"pqr", false, 2, "pq", false},
        {"pqr", false, 5, "pq", false}, {"pqr", true, 0, "qr", false}, {"pqr", true, 1, "pr", false},
        {"pqr", true, 2, "pq", false},
    };
    for (const Case& c : cases)
    {
        farray<char, 8> array;
        fill(array, c.before);
        if (c.ordered)
        {
            array.remove_ordered(c.index);
        }
        else
        {
            EXPECT_EQ(array.remove_unordered(c.index), c.answer) << c.before << " at " << c.index;
        }
        std::vector<char> left = contents(array);
        EXPECT_EQ(std::string(left.begin(), left.end()), c.after)
            << c.before << (c.ordered ? " ordered" : " unordered") << " at " << c.index;
    }
}

TEST(Farray, AttachUsesGivenStorageAndCapsTheCount)
{
    farray<char, 2> array;
    char storage[3] = {'u', 'v', 'w'};
    // Room for 3 replaces the built-in 2, and the requested count of 10 is capped to 3. The array
    // works directly on the caller's memory, so set() shows up in storage.
    EXPECT_EQ(array.attach(storage, 3, 10), storage);
    EXPECT_EQ(array.count, 3);
    array.set(1, 'V');
    EXPECT_EQ(storage[1], 'V');
    EXPECT_EQ(array.add('x'), -1); // the attached storage is full and a farray never grows
}

} // namespace
