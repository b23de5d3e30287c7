// Several archives at once: named, or found in folders (-r: subfolders too),
// each into a folder of its own, in parallel with -j; files that are no
// archive skipped with one line each; never into a folder reached through a
// link the tool did not make.
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

namespace quorlend::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class ExtractFolders : public ToolTest {
protected:
    // game/: the four samples and two files that are no archive;
    // game/sub/: one more archive and another file.
    ExtractFolders() {
        fs::create_directories(root_.PathOf("game/sub"));
        for (const SampleArchive& sample : SampleArchives()) {
            root_.Write("game/" + sample.fileName, sample.bytes);
            archives_.push_back("game/" + sample.fileName);
        }
        root_.Write("game/sub/more.vct", MakeSampleVctArchive());
        archives_.push_back("game/sub/more.vct");
        root_.Write("game/readme.txt", Bytes(300, 'r'));
        root_.Write("game/empty", {});
        root_.Write("game/sub/notes.dat", Bytes(100, 'n'));
    }
    // The tree extraction must make: each archive's members under out/<file name>/.
    Tree ExpectedTree(bool recursive) const {
        Tree tree{{"out/", ""}};
        for (const std::string& relative : archives_) {
            if (!recursive && relative.find("sub/") != std::string::npos)
                continue;
            const std::string folder = "out/" + fs::path(relative).filename().string() + "/";
            tree[folder] = "";
            for (const DeliveredMember& m : Delivered(root_.PathOf(relative)))
                tree[folder + m.name] = m.bytes;
        }
        return tree;
    }
    std::vector<std::string> archives_;
};

TEST_F(ExtractFolders, AFolderGivesEachArchiveAFolderAndSkipsOtherFiles) {
    const std::string game = root_.PathOf("game");
    struct FolderCase {
        std::vector<std::string> options;
        bool recursive;
        std::string skipped;
    };
    // Each skipped file is said in one line, but not with -q, which says
    // only what went wrong (and lists no files).
    const FolderCase cases[] = {
        {{"-j", "1"}, false, "empty\nreadme.txt\n"},
        {{"-j", "4"}, false, "empty\nreadme.txt\n"},
        {{"-r", "-j", "1"}, true, "empty\nreadme.txt\nsub/notes.dat\n"},
        {{"-r", "-j3"}, true, "empty\nreadme.txt\nsub/notes.dat\n"},
        {{"-q", "-r", "-j", "2"}, true, ""},
    };
    for (const FolderCase& c : cases) {
        std::string options;
        for (const std::string& option : c.options)
            options += option + " ";
        SCOPED_TRACE(options);
        const bool quiet = c.options[0] == "-q";
        std::vector<std::string> args{"extract", "-o", "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(game);
        ToolRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out.empty(), quiet) << run.out;
        // Threads finish in any order: compare the lines as a set.
        std::multiset<std::string> skipped;
        for (const std::string& file : Lines(c.skipped))
            skipped.insert("quorlend: skipping '" + game + "/" + file +
                           "': not an SMSSM, VAF, BIN or VCT archive");
        const std::vector<std::string> errLines = Lines(run.err);
        EXPECT_EQ(std::multiset<std::string>(errLines.begin(), errLines.end()), skipped) << run.err;
        EXPECT_EQ(TreeDifference(TreeUnder(InRun()), ExpectedTree(c.recursive)), "");
        fs::remove_all(InRun("out"));
    }
}

// Archives named one by one go into folders of their own too, and the
// files written are listed under them; a missing one fails the run but not
// the others; a second archive of the same file name gets a folder of its own.
TEST_F(ExtractFolders, SeveralNamedArchivesEachGetAFolder) {
    const std::string bin = root_.PathOf("game/sample.bin");
    const std::string vct = root_.PathOf("game/sub/more.vct");
    const std::string missing = root_.PathOf("game/none.bin");
    ToolRun run = Run({"extract", "-j", "1", "-o", "out", bin, missing, vct, bin});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "quorlend: cannot open '" + missing +
                  "': No such file or directory\n"
                  "quorlend: '" +
                  bin + "' extracted into 'out/sample-2.bin': an archive of its name came first\n");
    EXPECT_EQ(run.out,
              "sample.bin/README.TXT\nsample.bin/SPRITE32.BMP\nsample.bin/SPRITE24.BMP\n"
              "more.vct/NOTES.TXT\nmore.vct/SPRITE.BMP\n"
              "sample-2.bin/README.TXT\nsample-2.bin/SPRITE32.BMP\nsample-2.bin/SPRITE24.BMP\n");
}

// A folder whose name no ANSI code page holds (on Windows only the wide
// calls reach it): an archive in it listed by its path, plain and in JSON,
// and the folder extracted, -r, into a folder of the same name.
TEST_F(ExtractFolders, AFolderNamedOutsideEveryCodePageIsListedAndExtracted) {
    const std::string named = "\xe3\x82\xa2\xe3\x83\xbc\xe3\x82\xab\xe3\x82\xa4\xe3\x83\x96 "
                              "\xf0\x9f\x93\xa6"; // katakana "archive", a space, U+1F4E6
    Tree expected;
    for (const auto& [path, bytes] : ExpectedTree(true))
        expected[named + path.substr(3)] = bytes; // out/... becomes named/...
    fs::rename(root_.PathOf("game"), root_.PathOf(named));
    const std::string folder = root_.PathOf(named), vct = folder + "/sample.vct";

    ToolRun list = Run({"list", vct});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "NOTES.TXT\nSPRITE.BMP\n");
    ToolRun json = Run({"list", "--json", vct});
    EXPECT_EQ(json.status, 0) << json.err;
    const nlohmann::json document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.out;
    EXPECT_EQ(document.at("archives").at(0).at("path"), vct);

    ToolRun run = Run({"extract", "-q", "-r", "-o", named, folder});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(TreeDifference(TreeUnder(InRun()), expected), "");
}

// A link in place of out/<archive>/ pointing outside is not entered: that
// archive fails, its target stays empty, the other archives are written.
// The chosen folder itself may be a link: the user chose it.
TEST_F(ExtractFolders, ALinkInPlaceOfAnArchivesFolderIsNotFollowed) {
    const std::string outside = root_.PathOf("outside");
    fs::create_directories(outside);
    fs::create_directories(root_.PathOf("real"));
    fs::create_directory_symlink(root_.PathOf("real"), InRun("out"));
    fs::create_directory_symlink(outside, root_.PathOf("real/sample.bin"));
    const std::string game = root_.PathOf("game");
    ToolRun run = Run({"extract", "-q", "-o", "out", game});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("quorlend: cannot use 'out/sample.bin' as a folder: it is a symbolic "
                           "link, which extraction does not follow\n"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(fs::is_empty(outside));
    EXPECT_TRUE(fs::is_regular_file(root_.PathOf("real/sample.vct/NOTES.TXT")));
}

} // namespace
} // namespace quorlend::testing
