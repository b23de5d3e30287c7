// GetFile with the destination bits at 0: the member written as a file into
// the folder given, under its listed name made safe, with the bytes the
// memory output delivers; a folder that cannot take it gets "write error"
// and nothing is left behind.
#include "plugin/Exports.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/Host.h"
#include "tests/support/LzwEncoder.h"

#include <filesystem>
#include <set>

namespace quorlend::testing {
namespace {

namespace fs = std::filesystem;

std::set<std::string> FilesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

class FolderOutputTest : public HostTest {
protected:
    // A BIN archive whose names test the safe-name rule.
    struct NamedMember {
        std::string name;
        std::string fileName; // as written
    };
    const std::vector<NamedMember> members_ = {
        {"plain.txt", "plain.txt"}, {"../up.txt", ".._up.txt"}, {"a/b\\c", "a_b_c"},
        {"C:drive", "C_drive"},     {"..", "member-"},          {"", "member-"},
        {"tab\there", "tab_here"},
    };
    std::string archive_;
    std::vector<uint32_t> positions_;

    void SetUp() override {
        std::vector<BinMember> bin;
        for (size_t i = 0; i < members_.size(); ++i)
            bin.push_back({members_[i].name, LzwEncode(Text("member " + std::to_string(i)))});
        archive_ = dir_.Write("names.bin", WriteBinArchive(bin));
        for (const HostRecord& info : ListRecords(host_, archive_))
            positions_.push_back(info.position);
        ASSERT_EQ(positions_.size(), members_.size());
    }
};

TEST_F(FolderOutputTest, WritesTheMemoryOutputUnderASafeName) {
    const std::string out = dir_.path() + "/out";
    fs::create_directory(out);
    for (size_t i = 0; i < members_.size(); ++i) {
        SCOPED_TRACE(members_[i].name);
        HostMember memory = host_.Extract(archive_, positions_[i]);
        ASSERT_EQ(memory.result, ResultOk);
        ASSERT_EQ(
            GetFile(archive_.c_str(), positions_[i], const_cast<char*>(out.c_str()), 0, nullptr, 0),
            ResultOk);
        std::string name = members_[i].fileName;
        if (name == "member-") {
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", unsigned(positions_[i]));
            name += hex;
        }
        EXPECT_TRUE(fs::is_regular_file(out + "/" + name)) << name;
        EXPECT_EQ(ReadWholeFile(out + "/" + name), memory.bytes);
    }
    // Only the members' files: no temporary left, nothing above the folder.
    EXPECT_EQ(FilesIn(out).size(), members_.size());
    EXPECT_FALSE(fs::exists(dir_.path() + "/up.txt"));
}

TEST_F(FolderOutputTest, ReplacesAFileAndALinkOfTheMembersName) {
    const std::string out = dir_.path() + "/out";
    fs::create_directory(out);
    TempDir::WriteTo(out + "/plain.txt", Text("an older file"));
    const std::string target = dir_.Write("target", Text("must stay"));
    // Wine makes no symbolic links; the Windows module renames over a link
    // the same way.
#if !defined(_WIN32)
    fs::create_symlink(target, out + "/.._up.txt");
#endif
    for (size_t i : {size_t(0), size_t(1)})
        ASSERT_EQ(
            GetFile(archive_.c_str(), positions_[i], const_cast<char*>(out.c_str()), 0, nullptr, 0),
            ResultOk);
    EXPECT_EQ(ReadWholeFile(out + "/plain.txt"), Text("member 0"));
    EXPECT_FALSE(fs::is_symlink(out + "/.._up.txt"));
    EXPECT_EQ(ReadWholeFile(out + "/.._up.txt"), Text("member 1"));
    EXPECT_EQ(ReadWholeFile(target), Text("must stay"));
}

TEST_F(FolderOutputTest, FolderThatCannotTakeTheFileIsAWriteError) {
    const std::string missing = dir_.path() + "/missing";
    const std::string file = dir_.Write("a-file", Text("not a folder"));
    // An empty folder, or one of spaces, would be the root or the current
    // folder to Windows: it names no folder.
    for (const std::string& folder : {missing, file, std::string(), std::string("   ")}) {
        SCOPED_TRACE(folder);
        EXPECT_EQ(GetFile(archive_.c_str(), positions_[0], const_cast<char*>(folder.c_str()), 0,
                          nullptr, 0),
                  ResultWriteError);
    }
    EXPECT_FALSE(fs::exists(missing));
    EXPECT_EQ(ReadWholeFile(file), Text("not a folder"));
    EXPECT_EQ(FilesIn(dir_.path()).size(), 2u) << "the archive and the file only";
    for (const char* stray : {"/plain.txt", "plain.txt", "   /plain.txt"})
        EXPECT_FALSE(fs::exists(stray)) << stray;
}

TEST_F(FolderOutputTest, MemberFailuresKeepTheirCodes) {
    const std::string out = dir_.path() + "/out";
    fs::create_directory(out);
    EXPECT_EQ(GetFile(archive_.c_str(), 1, const_cast<char*>(out.c_str()), 0, nullptr, 0),
              ResultUnknownFormat);
    EXPECT_EQ(
        GetFile(archive_.c_str(), positions_[0], const_cast<char*>(out.c_str()), 1, nullptr, 0),
        ResultNotImplemented);
    EXPECT_TRUE(FilesIn(out).empty());
}

} // namespace
} // namespace quorlend::testing
