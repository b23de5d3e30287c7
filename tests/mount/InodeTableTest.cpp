// The mount's inode numbers: one number for a path while what is there stays
// the same, a new one once it changes; numbers the kernel lets go of are
// dropped; a change detaches a path and everything below it, and nothing
// beside it that merely shares the start of its name.
#include "tools/mount/InodeTable.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quorlend::mount {
namespace {

NodeIdentity Identity(uint64_t file, mode_t type = S_IFREG, int64_t writeNs = 1) {
    NodeIdentity identity;
    identity.device = 7;
    identity.file = file;
    identity.writeNs = writeNs;
    identity.type = type;
    return identity;
}

TEST(InodeTable, ANumberStaysWhileItsThingDoesAndIsDroppedWhenForgotten) {
    InodeTable table;
    const uint64_t folder = table.Remember(RootNumber, "games", Identity(10, S_IFDIR));
    ASSERT_NE(folder, 0u);
    const uint64_t file = table.Remember(folder, "a.bin", Identity(11));
    EXPECT_EQ(table.Remember(folder, "a.bin", Identity(11)), file);
    std::string path;
    ASSERT_TRUE(table.PathOf(file, path));
    EXPECT_EQ(path, "/games/a.bin");

    // Rewritten (another write time), or another kind of thing: new numbers.
    const uint64_t rewritten = table.Remember(folder, "a.bin", Identity(11, S_IFREG, 2));
    EXPECT_NE(rewritten, file);
    const uint64_t folderNow = table.Remember(folder, "a.bin", Identity(11, S_IFDIR, 2));
    EXPECT_NE(folderNow, rewritten);
    EXPECT_EQ(table.NumberAt("/games/a.bin"), folderNow);

    // The old numbers live while the kernel holds them: twice for file.
    std::string forgotten;
    EXPECT_FALSE(table.Forget(file, 1, forgotten));
    EXPECT_TRUE(table.PathOf(file, path));
    EXPECT_FALSE(table.Forget(file, 1, forgotten)); // gone, but the path is another's
    EXPECT_FALSE(table.PathOf(file, path));
    EXPECT_TRUE(table.Forget(folderNow, 1, forgotten));
    EXPECT_EQ(forgotten, "/games/a.bin");
    EXPECT_EQ(table.NumberAt("/games/a.bin"), 0u);
    EXPECT_EQ(table.size(), 3u); // the root, games, and the rewritten a.bin
    EXPECT_EQ(table.Remember(999, "x", Identity(1)), 0u) << "a parent not known";
}

TEST(InodeTable, DetachingAPathTakesWhatIsBelowItAndNothingBesideIt) {
    InodeTable table;
    const uint64_t a = table.Remember(RootNumber, "a", Identity(1, S_IFDIR));
    const uint64_t inA = table.Remember(a, "m", Identity(2));
    const uint64_t dashed = table.Remember(RootNumber, "a-b", Identity(3)); // '-' sorts before '/'
    const uint64_t longer = table.Remember(RootNumber, "ab", Identity(4));
    const uint64_t zero = table.Remember(RootNumber, "a0", Identity(5)); // '0' sorts after '/'

    std::vector<StaleNode> stale = table.DetachFrom("/a");
    ASSERT_EQ(stale.size(), 2u);
    EXPECT_EQ(stale[0].number, a);
    EXPECT_EQ(stale[0].parent, RootNumber);
    EXPECT_EQ(stale[0].name, "a");
    EXPECT_EQ(stale[1].number, inA);
    EXPECT_EQ(stale[1].parent, a) << "its parent's number, taken before it went";
    EXPECT_EQ(stale[1].name, "m");
    EXPECT_EQ(table.NumberAt("/a"), 0u);
    for (const auto& [path, number] :
         {std::pair{"/a-b", dashed}, std::pair{"/ab", longer}, std::pair{"/a0", zero}})
        EXPECT_EQ(table.NumberAt(path), number) << path;
    // The same thing looked up again after the change: a number of its own.
    EXPECT_NE(table.Remember(RootNumber, "a", Identity(1, S_IFDIR)), a);

    // Everything but the root.
    stale = table.DetachFrom("");
    EXPECT_EQ(stale.size(), 4u);
    EXPECT_TRUE(std::none_of(stale.begin(), stale.end(),
                             [](const StaleNode& node) { return node.number == RootNumber; }));
    EXPECT_EQ(table.NumberAt(""), RootNumber);
}

} // namespace
} // namespace quorlend::mount
