// Member names come from the archive: whatever they hold, extraction writes
// every member, and only inside the chosen folder.
#include "tests/support/LzwEncoder.h"
#include "tests/support/WindowsNameCases.h"
#include "tests/tools/ToolRun.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>

namespace quorlend::testing {
namespace {

struct NameCase {
    std::string member;
    std::string file; // the file it becomes; "" when any name of its own will do
    bool fallback;    // named after the member's position instead
};

// BIN names are up to 32 bytes of anything but zero.
const NameCase nameCases[] = {
    {"../x", ".._x", false},
    {"../../y", ".._.._y", false},
    {"/abs", "_abs", false},
    {"a/b", "a_b", false},
    {"a\\b", "", false}, // made safe, it would take a/b's file
    {"a_b", "", false},  // and this one both of theirs
    {"C:x", "C_x", false},
    {"C:\\w", "C__w", false},
    {"", "", true},
    {".", "", true},
    {"..", "", true},
    {"...", "..._", false}, // Windows would drop the dots
    {"dup", "dup", false},
    {"dup", "", false},
    {"tab\tnew\nline\x1b[2J", "tab_new_line_[2J", false},
    {"plain.txt", "plain.txt", false},
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class SafeNames : public ToolTest {
protected:
    SafeNames() {
        std::vector<BinMember> members;
        for (size_t k = 0; k < std::size(nameCases); ++k) {
            std::string text = "member " + std::to_string(k);
            members.push_back({nameCases[k].member, LzwEncode(Bytes(text.begin(), text.end()))});
        }
        archive_ = Archive("names.bin", WriteBinArchive(members));
        delivered_ = Delivered(archive_);
    }
    std::string archive_;
    std::vector<DeliveredMember> delivered_;
};

TEST_F(SafeNames, EveryMemberIsWrittenInsideTheFolder) {
    ASSERT_EQ(delivered_.size(), std::size(nameCases));
    Tree before = TreeUnder(root_.path());
    ToolRun run = Run({"extract", archive_, "-o", "out"});
    EXPECT_EQ(run.status, 0) << run.err;

    // stdout names the file of each member, in order.
    std::vector<std::string> files = Lines(run.out);
    ASSERT_EQ(files.size(), std::size(nameCases)) << run.out;
    Tree expected = before;
    expected["run/out/"] = "";
    std::set<std::string> distinct;
    size_t renamed = 0;
    for (size_t k = 0; k < files.size(); ++k) {
        const NameCase& c = nameCases[k];
        const std::string& file = files[k];
        SCOPED_TRACE("member " + std::to_string(k) + " '" + c.member + "' as '" + file + "'");
        if (c.fallback) {
            char name[24];
            std::snprintf(name, sizeof name, "member-%08X", unsigned(delivered_[k].position));
            EXPECT_EQ(file, name);
        } else if (!c.file.empty()) {
            EXPECT_EQ(file, c.file);
        }
        EXPECT_TRUE(distinct.insert(file).second) << "two members in one file";
        EXPECT_EQ(file.find('/'), std::string::npos);
        expected["run/out/" + file] = delivered_[k].bytes;
        if (file != c.member) {
            ++renamed;
            if (c.member.find_first_of("\t\n\x1b") == std::string::npos) {
                EXPECT_NE(
                    run.err.find("quorlend: member '" + c.member + "' written as '" + file + "'\n"),
                    std::string::npos)
                    << run.err;
            }
        }
    }
    // One line for each renamed member, also for a name holding line breaks.
    EXPECT_EQ(Lines(run.err).size(), renamed) << run.err;
    EXPECT_NE(run.err.find(" written as 'tab_new_line_[2J'\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "a terminal escape reached the output";
    // Nothing anywhere else: not beside the archive, not in the run folder.
    EXPECT_EQ(TreeDifference(TreeUnder(root_.path()), expected), "");
}

TEST_F(SafeNames, ListKeepsOneLinePerMemberWhateverItsName) {
    ToolRun run = Run({"list", archive_});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), delivered_.size()) << run.out;
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string shown = delivered_[k].name;
        for (char& c : shown)
            if (static_cast<unsigned char>(c) < 0x20)
                c = '?';
        EXPECT_EQ(lines[k], shown);
    }
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "a terminal escape reached the output";
}

// Names that Windows keeps only as devices or trims get the names the module
// gives them in a folder on Windows, so both trees are alike.
TEST_F(SafeNames, WindowsDeviceAndTrimmedNamesGetTheModulesNames) {
    std::vector<BinMember> members;
    for (size_t k = 0; k < WindowsNameCases().size(); ++k) {
        const std::string text = "windows name " + std::to_string(k);
        members.push_back(
            {WindowsNameCases()[k].member, LzwEncode(Bytes(text.begin(), text.end()))});
    }
    const std::string archive = Archive("windows.bin", WriteBinArchive(members));
    const std::vector<DeliveredMember> delivered = Delivered(archive);
    ASSERT_EQ(delivered.size(), WindowsNameCases().size());
    Tree expected = TreeUnder(root_.path());
    ToolRun run = Run({"extract", archive, "-o", "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(run.out).size(), WindowsNameCases().size()) << run.out;
    expected["run/out/"] = "";
    for (size_t k = 0; k < delivered.size(); ++k)
        expected["run/out/" + WindowsNameCases()[k].file] = delivered[k].bytes;
    EXPECT_EQ(TreeDifference(TreeUnder(root_.path()), expected), "");
}

// A link planted in the folder under a member's name is replaced by the
// member's file, never followed: the file it points to keeps its bytes.
TEST_F(SafeNames, ALinkInTheFolderIsReplacedNotFollowed) {
    std::string victim = root_.Write("victim", {'k', 'e', 'e', 'p'});
    std::filesystem::create_directory(InRun("out"));
    std::filesystem::create_symlink(victim, InRun("out/plain.txt"));
    ToolRun run = Run({"extract", archive_, "-o", "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadWholeFile(victim), (Bytes{'k', 'e', 'e', 'p'}));
    EXPECT_FALSE(std::filesystem::is_symlink(InRun("out/plain.txt")));
    EXPECT_EQ(FileText(InRun("out/plain.txt")), delivered_.back().bytes);
    EXPECT_EQ(Lines(run.out).size(), delivered_.size()) << run.out;
}

} // namespace
} // namespace quorlend::testing
