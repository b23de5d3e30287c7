// The member cache keeps at most its bound of bytes, the most recently used
// first, and never a member larger than the bound; room is made for a
// member before it is made.
#include "tools/mount/MemberCache.h"

#include <gtest/gtest.h>

namespace quorlend::mount {
namespace {

MemberBytes MemberOf(uint32_t size) {
    auto made = std::make_shared<MadeMember>();
    made->file.made.assign(size, 0x5A);
    made->size = size;
    made->bytes = made->file.made.data();
    return made;
}

TEST(MemberCache, KeepsInsideItsBoundAndDropsTheLeastRecentlyUsed) {
    MemberCache cache(10000);
    for (uint32_t k = 0; k < 100; ++k) {
        cache.Keep({1, k}, MemberOf(1000 + k * 37));
        EXPECT_LE(cache.bytesKept(), cache.limit()) << k;
        // The first member, used every time, stays.
        if (k > 0) {
            EXPECT_TRUE(cache.Find({1, 0})) << k;
        }
    }
    EXPECT_FALSE(cache.Find({1, 1}));
    EXPECT_TRUE(cache.Find({1, 99}));
    EXPECT_FALSE(cache.Find({2, 99})) << "another index's member of that number";

    cache.Keep({1, 500}, MemberOf(10001));
    EXPECT_FALSE(cache.Find({1, 500}));
    cache.Keep({1, 501}, MemberOf(10000));
    EXPECT_TRUE(cache.Find({1, 501}));
    EXPECT_EQ(cache.bytesKept(), 10000u);
}

TEST(MemberCache, MakesRoomForAMemberBeforeItIsMade) {
    MemberCache cache(10000);
    for (uint32_t k = 0; k < 4; ++k)
        cache.Keep({1, k}, MemberOf(2500));
    EXPECT_TRUE(cache.Find({1, 0})); // now the most recently used
    cache.MakeRoom(4000);
    EXPECT_EQ(cache.bytesKept(), 5000u);
    EXPECT_TRUE(cache.Find({1, 0}));
    EXPECT_TRUE(cache.Find({1, 3}));
    EXPECT_FALSE(cache.Find({1, 1}));
    EXPECT_FALSE(cache.Find({1, 2}));
    cache.MakeRoom(20000); // more than the bound: everything goes
    EXPECT_EQ(cache.bytesKept(), 0u);
}

} // namespace
} // namespace quorlend::mount
