// The tool on a VAF archive of hostile BMP members (tests/support/BmpWriter.h):
// every run writes the same bytes, a member it cannot read is written as it
// is with the reason, and under valgrind no uninitialised byte is used.
#include "tests/support/BmpWriter.h"
#include "tests/tools/ToolRun.h"
#include "tools/kit/BmpLayout.h"

#include <algorithm>
#include <unistd.h>

namespace quorlend::testing {
namespace {

class HostileBmps : public ToolTest {
protected:
    HostileBmps() : archive_(Archive("hostile.vaf", HostileBmpArchive())) {}

    // The members the header checks refuse, by their listed names.
    std::vector<std::string> Refused() const {
        std::vector<std::string> refused;
        for (const DeliveredMember& member : Delivered(archive_)) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(member.bytes.data());
            tool::BmpLayout layout;
            if (tool::ReadBmpLayout(bytes, member.bytes.size(), layout) != tool::BmpProblem::None)
                refused.push_back(member.name);
        }
        return refused;
    }

    std::string archive_;
};

TEST_F(HostileBmps, ExtractPngWritesTheSameFilesEveryRun) {
    const ToolRun first = Run({"extract", "-q", "--png", archive_, "-o", "first"});
    const ToolRun second = Run({"extract", "-q", "--png", archive_, "-o", "second"});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(second.status, 0) << second.err;
    const Tree firstTree = TreeUnder(InRun("first"));
    EXPECT_EQ(TreeDifference(TreeUnder(InRun("second")), firstTree), "");

    // What cannot be read is the member as it is, under its own name.
    const std::vector<std::string> refused = Refused();
    EXPECT_EQ(refused.size(), 11u);
    for (const DeliveredMember& member : Delivered(archive_)) {
        const bool kept = std::find(refused.begin(), refused.end(), member.name) != refused.end();
        SCOPED_TRACE(member.name);
        if (kept) {
            ASSERT_EQ(firstTree.count(member.name), 1u);
            EXPECT_EQ(firstTree.at(member.name), member.bytes);
            EXPECT_NE(first.err.find("cannot convert '" + member.name + "' from '" + archive_ +
                                     "' to PNG ("),
                      std::string::npos)
                << first.err;
        } else {
            const std::string png = member.name.substr(0, member.name.size() - 4) + ".png";
            ASSERT_EQ(firstTree.count(png), 1u);
            EXPECT_EQ(firstTree.at(png).substr(1, 3), "PNG");
        }
    }
}

TEST_F(HostileBmps, SheetIsTheSameEveryRun) {
    QUORLEND_SKIP_SHEET_UNDER_TSAN();
    const ToolRun first = Run({"sheet", archive_, "-o", "first.png"});
    const ToolRun second = Run({"sheet", archive_, "-o", "second.png"});
    EXPECT_EQ(first.status, 1) << "some pictures are not shown";
    EXPECT_EQ(first.err, second.err);
    for (const std::string& name : Refused())
        EXPECT_NE(first.err.find("cannot show '" + name + "' from '" + archive_ + "': "),
                  std::string::npos)
            << name;
    const std::string sheet = FileText(InRun("first.png"));
    EXPECT_FALSE(sheet.empty());
    EXPECT_EQ(FileText(InRun("second.png")), sheet);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool Sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

// Valgrind's memory check on the uninstrumented tool; the sanitizer builds
// check the same runs their own way.
TEST_F(HostileBmps, RunCleanUnderValgrind) {
    const char valgrind[] = "/usr/bin/valgrind";
    if (Sanitized)
        GTEST_SKIP() << "a sanitizer build: valgrind cannot run it";
    if (::access(valgrind, X_OK) != 0)
        GTEST_SKIP() << "no " << valgrind;
    const std::vector<std::string> wrapper = {valgrind, "-q", "--error-exitcode=99",
                                              "--track-origins=yes"};
    const ToolRun extract = Run({"extract", "-q", "--png", archive_, "-o", "out"}, wrapper);
    EXPECT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(extract.err.find("=="), std::string::npos) << extract.err;
    const ToolRun sheet = Run({"sheet", archive_, "-o", "sheet.png"}, wrapper);
    EXPECT_EQ(sheet.status, 1) << sheet.err;
    EXPECT_EQ(sheet.err.find("=="), std::string::npos) << sheet.err;
}

} // namespace
} // namespace quorlend::testing
