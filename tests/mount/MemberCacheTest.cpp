// The member cache keeps at most its bound of bytes, the most recently used
// first, and never a member larger than the bound; room is made for a
// member before it is made and held while it is, members in readers' hands
// count too, and so do large blocks the memory layer may keep once freed.
#include "tools/mount/MemberCache.h"

#include <gtest/gtest.h>

#include <algorithm>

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
    MemberCache::Room room = cache.MakeRoom(4000, 0);
    EXPECT_EQ(cache.bytesKept(), 5000u);
    EXPECT_EQ(cache.bytesHeld(), 9000u) << "the room counts while the member is made";
    EXPECT_TRUE(cache.Find({1, 0}));
    EXPECT_TRUE(cache.Find({1, 3}));
    EXPECT_FALSE(cache.Find({1, 1}));
    EXPECT_FALSE(cache.Find({1, 2}));
    room.Release();
    EXPECT_EQ(cache.bytesHeld(), 5000u);
    MemberCache::Room tooLarge = cache.MakeRoom(20000, 0); // more than the bound
    EXPECT_EQ(cache.bytesKept(), 0u);
}

// Two makings at once: the second finds the first's room taken, and members
// made meanwhile make up for it.
TEST(MemberCache, RoomsOfMakingsAtOnceLeaveRoomForEachOther) {
    MemberCache cache(10000);
    for (uint32_t k = 0; k < 4; ++k)
        cache.Keep({1, k}, MemberOf(cache, 2000));
    MemberCache::Room first = cache.MakeRoom(3000, 0);
    EXPECT_EQ(cache.bytesKept(), 6000u);
    MemberCache::Room second = cache.MakeRoom(3000, 0);
    EXPECT_EQ(cache.bytesKept(), 4000u);
    EXPECT_EQ(cache.bytesHeld(), 10000u);
    MemberCache::Room moved = std::move(first);
    first.Release(); // moved from: counts nothing
    EXPECT_EQ(cache.bytesHeld(), 10000u);
    moved.Release();
    second.Release();
    EXPECT_EQ(cache.bytesHeld(), 4000u);
    cache.Keep({1, 9}, MemberOf(cache, 3000));
    EXPECT_EQ(cache.bytesKept(), 7000u);
}

// Once a making takes blocks of 2 MiB or more, two such blocks may stay with
// the memory layer after they are freed, and work space kept for makings is
// held always: the cache keeps that much less.
TEST(MemberCache, LargeBlocksKeptAfterFreeingCountAgainstTheBound) {
    constexpr uint64_t MiB = 1u << 20;
    struct Case {
        uint64_t largestBlock;
        uint64_t reserved;
    };
    const Case cases[] = {
        {MiB, 0},             // small blocks are freed at once
        {3 * MiB, 6 * MiB},   // two of them
        {2 * MiB, 6 * MiB},   // the largest seen stays reserved
        {20 * MiB, 16 * MiB}, // never more than the bound
    };
    MemberCache cache(16 * MiB);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.largestBlock);
        for (uint32_t k = 0; k < 16; ++k)
            cache.Keep({1, k}, MemberOf(cache, uint32_t(MiB)));
        { MemberCache::Room room = cache.MakeRoom(MiB, test.largestBlock); }
        EXPECT_EQ(cache.bytesReserved(), test.reserved);
        EXPECT_LE(cache.bytesKept(), 15 * MiB - std::min(test.reserved, 15 * MiB));
    }

    // Work space held for every making adds to it, whether a making runs.
    MemberCache withWorkSpace(16 * MiB);
    withWorkSpace.HoldAlways(MiB);
    { MemberCache::Room room = withWorkSpace.MakeRoom(MiB, 3 * MiB); }
    EXPECT_EQ(withWorkSpace.bytesReserved(), 7 * MiB);
    for (uint32_t k = 0; k < 16; ++k)
        withWorkSpace.Keep({1, k}, MemberOf(withWorkSpace, uint32_t(MiB)));
    EXPECT_EQ(withWorkSpace.bytesKept(), 9 * MiB);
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
    {
        MemberCache::Room room = cache.MakeRoom(2000, 0); // the member being read leaves too little
        EXPECT_FALSE(cache.Find({1, 2}));
    }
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
    { MemberCache::Room room = cache.MakeRoom(10000, 0); }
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
