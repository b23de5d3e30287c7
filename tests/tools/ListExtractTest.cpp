// "list" and "extract" on archives of every kind: what the tool prints and
// writes is what the module delivers.
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"

#include <filesystem>

namespace quorlend::testing {
namespace {

Bytes Packed(const std::string& text) {
    return LzwEncode(Bytes(text.begin(), text.end()));
}

TEST_F(ToolTest, ListPrintsEveryMemberAsTheModuleListsIt) {
    for (const SampleArchive& sample : SampleArchives()) {
        std::string archive = Archive(sample.fileName, sample.bytes);
        std::string expected;
        for (const DeliveredMember& m : Delivered(archive))
            expected += m.name + "\t" + std::to_string(m.position) + "\t" +
                        std::to_string(m.compsize) + "\t" + std::to_string(m.filesize) + "\n";
        ToolRun run = Run({"list", archive});
        EXPECT_EQ(run.status, 0) << sample.fileName << ": " << run.err;
        EXPECT_EQ(run.out, expected) << sample.fileName;
        EXPECT_EQ(run.err, "") << sample.fileName;
    }
}

// All members, into the current folder or into a folder the run creates
// (two levels deep): each file holds what the module delivers for its
// member, stdout names the files, and nothing else changes.
TEST_F(ToolTest, ExtractWritesEveryMemberAsTheModuleDeliversIt) {
    struct FolderCase {
        std::vector<std::string> option;
        std::string folder; // inside the run folder
    };
    const FolderCase folders[] = {{{}, ""}, {{"-o", "new/deeper"}, "new/deeper/"}};
    for (const SampleArchive& sample : SampleArchives()) {
        std::string archive = Archive(sample.fileName, sample.bytes);
        std::vector<DeliveredMember> members = Delivered(archive);
        for (const FolderCase& folder : folders) {
            SCOPED_TRACE(sample.fileName + " into '" + folder.folder + "'");
            Tree expected = TreeUnder(root_.path());
            std::string names;
            if (!folder.folder.empty()) {
                expected["run/new/"] = "";
                expected["run/new/deeper/"] = "";
            }
            for (const DeliveredMember& m : members) {
                expected["run/" + folder.folder + m.name] = m.bytes;
                names += m.name + "\n";
            }
            std::vector<std::string> args{"extract", archive};
            args.insert(args.end(), folder.option.begin(), folder.option.end());
            ToolRun run = Run(args);
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.out, names);
            EXPECT_EQ(run.err, "");
            EXPECT_EQ(TreeDifference(TreeUnder(root_.path()), expected), "");
            std::filesystem::remove_all(InRun());
            std::filesystem::create_directory(InRun());
        }
    }
}

// Named members only, in the order given; a name matches exactly before it
// matches without regard to case.
TEST_F(ToolTest, ExtractByNameWritesOnlyTheNamedMembers) {
    std::string archive = Archive("names.bin", WriteBinArchive({{"Note.txt", Packed("mixed case")},
                                                                {"NOTE.TXT", Packed("upper case")},
                                                                {"other.txt", Packed("other")}}));
    std::vector<DeliveredMember> m = Delivered(archive);
    ASSERT_EQ(m.size(), 3u);
    struct NameCase {
        std::vector<std::string> names;
        std::vector<size_t> members; // what is written, in this order
    };
    const NameCase cases[] = {
        {{"NOTE.TXT"}, {1}},
        {{"Note.txt"}, {0}},
        {{"OTHER.TXT", "Note.txt"}, {2, 0}}, // no exact match: case ignored
        {{"note.TXT"}, {0}},                 // the first that matches without case
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.names.front());
        std::vector<std::string> args{"extract", archive, "-o", "out"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        Tree expected{{"out/", ""}};
        std::string names;
        for (size_t k : c.members) {
            expected["out/" + m[k].name] = m[k].bytes;
            names += m[k].name + "\n";
        }
        ToolRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, names);
        EXPECT_EQ(TreeDifference(TreeUnder(InRun()), expected), "");
        std::filesystem::remove_all(InRun("out"));
    }
}

// One member that cannot be delivered fails the run, with a message naming
// it; the others are still written.
TEST_F(ToolTest, ExtractReportsAMemberItCannotDeliverAndWritesTheRest) {
    // A declared size of 0: listed, but GetFile has nothing to deliver.
    std::string archive =
        Archive("broken.vct",
                WriteVctArchive({{"EMPTY", "TXT", {0, 0, 0, 0}}, {"GOOD", "TXT", Packed("good")}}));
    ToolRun run = Run({"extract", archive});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "GOOD.TXT\n");
    EXPECT_EQ(
        run.err,
        "quorlend: cannot extract 'EMPTY.TXT': unknown format or member not found (code 2)\n");
    EXPECT_EQ(TreeDifference(TreeUnder(InRun()), (Tree{{"GOOD.TXT", "good"}})), "");
}

} // namespace
} // namespace quorlend::testing
