// The one file writer on Linux: whatever had the name before, the new file
// takes its place whole, nothing is written through a link, and a failed
// write leaves no temporary file behind.
#include "platform/linux/ReplaceFile.h"

#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quorlend {
namespace {

using testing::ReadWholeFile;
using testing::TempDir;

// The names in a folder, "." and ".." left out.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    // A folder that cannot be opened yields an empty list, which the test's comparison with one
    // expected name turns into a failure.
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                names.push_back(entry->d_name);
        ::closedir(dir);
    }
    return names;
}

// What already stands under the name "member" when the write starts.
enum class Before { Nothing, File, LinkOutside, FullFolder };

struct ReplaceCase {
    const char* what;
    Before before;
    // The expected return value; it also picks which checks on the target follow the call.
    bool written;
};

class ReplaceFileTest : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceFileTest, TakesTheNameWholeOrLeavesNothingBehind) {
    const ReplaceCase& c = GetParam();
    // The victim lives in a folder of its own, so the listing of dir shows just the target and
    // whatever the writer left beside it.
    TempDir outside, dir;
    const std::string victim = outside.Write("victim", {'o', 'l', 'd'});
    const std::string target = dir.PathOf("member");
    switch (c.before) {
    case Before::Nothing:
        break;
    case Before::File:
        dir.Write("member", {'o', 'l', 'd', '!'});
        break;
    case Before::LinkOutside:
        ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
        break;
    case Before::FullFolder:
        // The one case where the call must fail: Linux does not let a rename put a regular file
        // over a folder.
        ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
        dir.Write("member/inside", {'x'});
        break;
    }
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const uint8_t bytes[] = {'n', 'e', 'w'};
    // A stale value from the setup would otherwise pass for the reason of a failure.
    errno = 0;
    const bool written = platform::ReplaceFileAt(folder, "member", bytes, sizeof bytes,
                                                 platform::Replacement{0600, true});
    // Saved before close and the checks below, which may set errno themselves.
    const int why = errno;
    ::close(folder);

    EXPECT_EQ(written, c.written) << c.what;
    EXPECT_EQ(NamesIn(dir.path()), std::vector<std::string>{"member"}) << c.what;
    // With the link in place, writing through it would turn this "old" into "new".
    EXPECT_EQ(ReadWholeFile(victim), (std::vector<uint8_t>{'o', 'l', 'd'})) << c.what;
    struct stat status;
    // lstat looks at the name itself; stat would follow a surviving link and report the victim,
    // which is a regular file too.
    ASSERT_EQ(::lstat(target.c_str(), &status), 0);
    if (c.written) {
        EXPECT_TRUE(S_ISREG(status.st_mode)) << c.what;
        EXPECT_EQ(status.st_mode & 0777, 0600u) << c.what;
        EXPECT_EQ(ReadWholeFile(target), (std::vector<uint8_t>{'n', 'e', 'w'})) << c.what;
    } else {
        EXPECT_NE(why, 0) << c.what << ": errno says why";
        EXPECT_TRUE(S_ISDIR(status.st_mode)) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Before, ReplaceFileTest,
    ::testing::Values(ReplaceCase{"a new name", Before::Nothing, true},
                      ReplaceCase{"over a file", Before::File, true},
                      ReplaceCase{"over a link to a file elsewhere", Before::LinkOutside, true},
                      ReplaceCase{"over a folder that holds files", Before::FullFolder, false}));

} // namespace
} // namespace quorlend
