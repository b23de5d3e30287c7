// "list" and "extract" on archives of every kind: what the tool prints and
// writes is what the module delivers.
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"

#include <cstdio>
#include <filesystem>
#include <map>

namespace quorlend::testing {
namespace {

Bytes Packed(const std::string& text) {
    return LzwEncode(Bytes(text.begin(), text.end()));
}

// What each sample member holds, in listing order.
const std::map<std::string, std::vector<std::string>> sampleTypes = {
    {"sample.vaf", {"BMP", "WAV", "text"}},
    {"sample.dat", {"picture", "picture"}},
    {"sample.bin", {"text", "DIFF sprite", "DIFF sprite"}},
    {"sample.vct", {"text", "DIFF sprite"}},
};

// Plain: the names. -l: a header, then size delivered, stored size, position,
// type and name in columns.
TEST_F(ToolTest, ListPrintsEveryMemberAsTheModuleListsIt) {
    for (const SampleArchive& sample : SampleArchives()) {
        std::string archive = Archive(sample.fileName, sample.bytes);
        const std::vector<std::string>& types = sampleTypes.at(sample.fileName);
        std::string names, columns = "      Size     Stored   Position  Type         Name\n";
        std::vector<DeliveredMember> members = Delivered(archive);
        ASSERT_EQ(members.size(), types.size()) << sample.fileName;
        for (size_t k = 0; k < members.size(); ++k) {
            const DeliveredMember& m = members[k];
            names += m.name + "\n";
            char line[200];
            std::snprintf(line, sizeof line, "%10u %10u %10u  %-11s  %s\n", m.filesize, m.compsize,
                          m.position, types[k].c_str(), m.name.c_str());
            columns += line;
        }
        ToolRun run = Run({"list", archive});
        EXPECT_EQ(run.status, 0) << sample.fileName << ": " << run.err;
        EXPECT_EQ(run.out, names) << sample.fileName;
        EXPECT_EQ(run.err, "") << sample.fileName;
        ToolRun longRun = Run({"list", "-l", archive});
        EXPECT_EQ(longRun.status, 0) << sample.fileName << ": " << longRun.err;
        EXPECT_EQ(longRun.out, columns) << sample.fileName;
    }
}

// Several archives: each under its path, and a failing one does not stop the rest.
TEST_F(ToolTest, ListGoesOnPastAnArchiveItCannotRead) {
    std::string vct = Archive("sample.vct", MakeSampleVctArchive());
    std::string missing = root_.PathOf("missing.bin");
    ToolRun run = Run({"list", vct, missing, vct});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, vct + ":\nNOTES.TXT\nSPRITE.BMP\n\n" + vct + ":\nNOTES.TXT\nSPRITE.BMP\n");
    EXPECT_EQ(run.err, "quorlend: cannot open '" + missing + "': No such file or directory\n");
}

TEST_F(ToolTest, InfoCountsTheMembersOfEachType) {
    std::string bin = Archive("sample.bin", MakeSampleBinArchive());
    std::vector<DeliveredMember> m = Delivered(bin);
    ASSERT_EQ(m.size(), 3u);
    char expected[400];
    std::snprintf(expected, sizeof expected,
                  "%s: BIN archive\n"
                  "  in all              3 members %14u bytes\n"
                  "  DIFF sprite         2 members %14u bytes\n"
                  "  text                1 member  %14u bytes\n",
                  bin.c_str(), m[0].filesize + m[1].filesize + m[2].filesize,
                  m[1].filesize + m[2].filesize, m[0].filesize);
    ToolRun run = Run({"info", bin});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, expected);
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
// matches without regard to case. A name no member has fails the run, and
// the others are still written.
TEST_F(ToolTest, ExtractByNameWritesOnlyTheNamedMembers) {
    std::string archive = Archive("names.bin", WriteBinArchive({{"Note.txt", Packed("mixed case")},
                                                                {"NOTE.TXT", Packed("upper case")},
                                                                {"other.txt", Packed("other")}}));
    std::vector<DeliveredMember> m = Delivered(archive);
    ASSERT_EQ(m.size(), 3u);
    struct NameCase {
        std::vector<std::string> names;
        std::vector<size_t> members; // what is written, in this order
        std::string err = "";
        // On Windows, the file the last member is written to when it is a
        // case-only twin of one written before it.
        std::string windowsTwin = "";
    };
    const NameCase cases[] = {
        {{"NOTE.TXT"}, {1}},
        {{"Note.txt"}, {0}},
        {{"OTHER.TXT", "Note.txt"}, {2, 0}},      // no exact match: case ignored
        {{"note.TXT"}, {0, 1}, "", "NOTE-2.TXT"}, // every one that matches without case
        {{"other.txt", "other.txt"}, {2}},        // each member once
        {{"nope", "other.txt"}, {2}, "quorlend: '" + archive + "' has no member 'nope'\n"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.names.front());
        std::vector<std::string> args{"extract", archive, "-o", "out", "--member"};
        args.insert(args.end(), c.names.begin(), c.names.end());
        Tree expected{{"out/", ""}};
        std::string names;
        std::string err = c.err;
        for (size_t k : c.members) {
            std::string file = m[k].name;
            if (k == c.members.back() && !c.windowsTwin.empty() && ToolIsWindowsProgram()) {
                file = c.windowsTwin;
                err += "quorlend: member '" + m[k].name + "' written as '" + file + "'\n";
            }
            expected["out/" + file] = m[k].bytes;
            names += file + "\n";
        }
        ToolRun run = Run(args);
        EXPECT_EQ(run.status, c.err.empty() ? 0 : 1);
        EXPECT_EQ(run.err, err);
        EXPECT_EQ(run.out, names);
        EXPECT_EQ(TreeDifference(TreeUnder(InRun()), expected), "");
        std::filesystem::remove_all(InRun("out"));
    }
}

// One member that cannot be delivered fails the run, with a message naming
// it; the others are still written.
TEST_F(ToolTest, ExtractReportsAMemberItCannotDeliverAndWritesTheRest) {
    // Two stored bytes: listed, but too few for the header GetFile decodes.
    std::string archive = Archive(
        "broken.vct", WriteVctArchive({{"SHORT", "TXT", {7, 0}}, {"GOOD", "TXT", Packed("good")}}));
    ToolRun run = Run({"extract", archive});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "GOOD.TXT\n");
    EXPECT_EQ(run.err,
              "quorlend: cannot extract 'SHORT.TXT' from '" + archive + "': damaged LZW stream\n");
    EXPECT_EQ(TreeDifference(TreeUnder(InRun()), (Tree{{"GOOD.TXT", "good"}})), "");
}

} // namespace
} // namespace quorlend::testing
