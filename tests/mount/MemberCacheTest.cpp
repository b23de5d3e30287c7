// The member cache keeps at most its bound of bytes, the most recently used
// first, and never a member larger than the bound; room is made for a
// member before it is made, and members in readers' hands count too.
#include "tools/mount/MemberCache.h"

#include <gtest/gtest.h>

namespace quorlend::mount {
namespace {

MemberBytes MemberOf(MemberCache& cache, uint32_t size) {
    auto made = std::make_unique<MadeMember>();
    made->file.made.assign(size, 0x5A);
    made->size = size;
    made->bytes = made->file.made.data();
    return cache.Adopt(std::move(made));
}

TEST(MemberCache, KeepsInsideItsBoundAndDropsTheLeastRecentlyUsed) {
    MemberCache cache(10000);
    for (uint32_t k = 0; k < 100; ++k) {
        cache.Keep({1, k}, MemberOf(cache, 1000 + k * 37));
        EXPECT_LE(cache.bytesKept(), cache.limit()) << k;
        // The first member, used every time, stays.
        if (k > 0) {
            EXPECT_TRUE(cache.Find({1, 0})) << k;
        }
    }
    EXPECT_FALSE(cache.Find({1, 1}));
    EXPECT_TRUE(cache.Find({1, 99}));
    EXPECT_FALSE(cache.Find({2, 99})) << "another index's member of that number";

    cache.Keep({1, 500}, MemberOf(cache, 10001));
    EXPECT_FALSE(cache.Find({1, 500}));
    cache.Keep({1, 501}, MemberOf(cache, 10000));
    EXPECT_TRUE(cache.Find({1, 501}));
    EXPECT_EQ(cache.bytesKept(), 10000u);
}

TEST(MemberCache, MakesRoomForAMemberBeforeItIsMade) {
    MemberCache cache(10000);
    for (uint32_t k = 0; k < 4; ++k)
        cache.Keep({1, k}, MemberOf(cache, 2500));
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

TEST(MemberCache, MembersInReadersHandsCountAgainstTheBound) {
    MemberCache cache(10000);
    MemberBytes read = MemberOf(cache, 5000);
    cache.Keep({1, 0}, read); // a reader holds it meanwhile
    cache.Keep({1, 1}, MemberOf(cache, 4000));
    cache.Keep({1, 2}, MemberOf(cache, 4000));
    // Dropping the member being read freed nothing, so the next went too.
    EXPECT_FALSE(cache.Find({1, 0}));
    EXPECT_FALSE(cache.Find({1, 1}));
    EXPECT_TRUE(cache.Find({1, 2}));
    EXPECT_EQ(cache.bytesHeld(), 9000u);
    cache.MakeRoom(2000); // the member being read leaves too little
    EXPECT_FALSE(cache.Find({1, 2}));
    EXPECT_EQ(cache.bytesHeld(), 5000u);
    read.reset();
    EXPECT_EQ(cache.bytesHeld(), 0u);
    EXPECT_EQ(cache.bytesKept(), 0u);
}

TEST(MemberCache, AnOpenFileHoldsOnlyWhatTheCacheDoesNot) {
    MemberCache cache(10000);
    HeldMember keptOne, tooLarge;
    MemberBytes bytes = MemberOf(cache, 4000);
    keptOne.Hold(bytes, cache.Keep({1, 0}, bytes));
    bytes = MemberOf(cache, 20000);
    tooLarge.Hold(bytes, cache.Keep({1, 1}, bytes));
    bytes.reset();
    EXPECT_TRUE(keptOne.Get());
    EXPECT_TRUE(tooLarge.Get()) << "held by the file alone";
    cache.MakeRoom(10000);
    EXPECT_FALSE(keptOne.Get()) << "dropped by the cache: made again when read";
    EXPECT_EQ(cache.bytesHeld(), 20000u);
}

TEST(MemberCache, AMemberOutlivingItsCacheIsFreedWhole) {
    MemberBytes read;
    {
        MemberCache cache(10000);
        read = MemberOf(cache, 3000);
        cache.Keep({1, 0}, read);
    }
    ASSERT_TRUE(read);
    EXPECT_EQ(read->bytes[2999], 0x5A);
}

} // namespace
} // namespace quorlend::mount
