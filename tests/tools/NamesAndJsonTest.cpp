// What extraction names its files and what "list --json" says: code page
// 932 names as UTF-8 (bytes that are no character reported), ".bmp" for the
// BMP files the module makes, and one JSON document for the whole run.
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"

#include <nlohmann/json.hpp>

namespace quorlend::testing {
namespace {

Bytes Packed(const std::string& text) {
    return LzwEncode(Bytes(text.begin(), text.end()));
}

Bytes PackedSprite() {
    return LzwEncode(EncodeDiff(SmallSprite()));
}

const std::string Aiu = "\xe3\x81\x82\xe3\x81\x84"; // hiragana a, i
const std::string Fffd = "\xef\xbf\xbd";

class NamesAndJson : public ToolTest {
protected:
    NamesAndJson() {
        archive_ =
            Archive("names.bin", WriteBinArchive({{"\x82\xa0\x82\xa2.txt", Packed("hiragana")},
                                                  {"bad\xfd.txt", Packed("replaced")},
                                                  {"SPRITE", PackedSprite()},
                                                  {"sprite.BmP", PackedSprite()},
                                                  {"SPRITE", PackedSprite()},
                                                  {"STORED", LzwEncode(MakeGradientBmp(2, 2))}}));
        delivered_ = Delivered(archive_);
    }
    std::string archive_;
    std::vector<DeliveredMember> delivered_;
};

// UTF-8 file names; the converted sprites end in .bmp (also the duplicate,
// kept under a name of its own), a stored BMP keeps its name.
TEST_F(NamesAndJson, ExtractWritesUtf8NamesAndBmpExtensions) {
    ASSERT_EQ(delivered_.size(), 6u);
    // On Windows "sprite.BmP" is a twin of "SPRITE.bmp" too.
    const std::string files[] = {Aiu + ".txt",
                                 "bad" + Fffd + ".txt",
                                 "SPRITE.bmp",
                                 ForTool<std::string>("sprite.BmP", "sprite-2.BmP"),
                                 ForTool<std::string>("SPRITE-2.bmp", "SPRITE-3.bmp"),
                                 "STORED"};
    ToolRun run = Run({"extract", archive_, "-o", "out"});
    EXPECT_EQ(run.status, 0) << run.err;
    Tree expected{{"out/", ""}};
    std::string out;
    for (size_t k = 0; k < std::size(files); ++k) {
        expected["out/" + files[k]] = delivered_[k].bytes;
        out += files[k] + "\n";
    }
    EXPECT_EQ(TreeDifference(TreeUnder(InRun()), expected), "");
    EXPECT_EQ(run.out, out);
    EXPECT_EQ(run.err, "quorlend: name of member 1 from '" + archive_ +
                           "' (62 61 64 FD 2E 74 78 74) has bytes that are no character; written "
                           "as 'bad" +
                           Fffd + ".txt'\n" +
                           ForTool<std::string>("", "quorlend: member 'sprite.BmP' written as '" +
                                                        files[3] + "'\n") +
                           "quorlend: member 'SPRITE' written as '" + files[4] + "'\n");
}

// A member is found by its UTF-8 name and by the archive's own bytes. A
// Windows command line is UTF-16: it cannot carry bytes that are no UTF-8.
TEST_F(NamesAndJson, MembersAreSelectedByUtf8OrByTheirBytes) {
    std::vector<std::string> names{Aiu + ".txt"};
    if (!ToolIsWindowsProgram())
        names.push_back("\x82\xa0\x82\xa2.txt");
    for (const std::string& name : names) {
        ToolRun run = Run({"extract", archive_, "-o", "sel", "--member", name});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(TreeDifference(TreeUnder(InRun()),
                                 Tree{{"sel/", ""}, {"sel/" + Aiu + ".txt", "hiragana"}}),
                  "");
        std::filesystem::remove_all(InRun("sel"));
    }
}

TEST_F(NamesAndJson, ListShowsUtf8Names) {
    ToolRun run = Run({"list", archive_});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Aiu + ".txt\nbad" + Fffd + ".txt\nSPRITE\nsprite.BmP\nSPRITE\nSTORED\n");
}

// One document: every member with its record's fields, its type and name,
// and a path that cannot be listed with the reason.
TEST_F(NamesAndJson, JsonHoldsEveryArchiveAndMember) {
    const std::string vaf = Archive("sample.vaf", MakeSampleVafArchive());
    const std::string missing = root_.PathOf("missing.vct");
    ToolRun run = Run({"list", "--json", archive_, missing, vaf});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "quorlend: cannot open '" + missing + "': No such file or directory\n");
    const nlohmann::json document = nlohmann::json::parse(run.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << run.out;
    const nlohmann::json& archives = document.at("archives");
    ASSERT_EQ(archives.size(), 3u);
    EXPECT_EQ(archives[1], (nlohmann::json{{"path", missing},
                                           {"error", "cannot open '" + missing +
                                                         "': No such file or directory"}}));

    struct Expected {
        const nlohmann::json& archive;
        std::string path, kind;
        std::vector<DeliveredMember> members;
        std::vector<std::string> types;
    };
    const Expected expected[] = {
        {archives[0],
         archive_,
         "BIN",
         delivered_,
         {"text", "text", "DIFF sprite", "DIFF sprite", "DIFF sprite", "BMP"}},
        {archives[2], vaf, "VAF", Delivered(vaf), {"BMP", "WAV", "text"}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.path);
        EXPECT_EQ(e.archive.at("path"), e.path);
        EXPECT_EQ(e.archive.at("kind"), e.kind);
        const nlohmann::json& members = e.archive.at("members");
        ASSERT_EQ(members.size(), e.members.size());
        for (size_t k = 0; k < members.size(); ++k) {
            const nlohmann::json& m = members[k];
            EXPECT_EQ(m.at("index"), k);
            EXPECT_EQ(m.at("position"), e.members[k].position);
            EXPECT_EQ(m.at("storedSize"), e.members[k].compsize);
            EXPECT_EQ(m.at("size"), e.members[k].filesize);
            EXPECT_EQ(m.at("type"), e.types[k]);
            EXPECT_EQ(m.at("method"), "Quorlend");
            for (const char* field : {"timestamp", "crc", "path", "baseIndex"})
                EXPECT_TRUE(m.contains(field)) << field;
        }
    }
    const nlohmann::json& names = archives[0].at("members");
    EXPECT_EQ(names[0].at("name"), Aiu + ".txt");
    EXPECT_EQ(names[0].at("nameBytes"), "82a082a22e747874");
    EXPECT_EQ(names[0].at("nameReplaced"), false);
    EXPECT_EQ(names[1].at("name"), "bad" + Fffd + ".txt");
    EXPECT_EQ(names[1].at("nameReplaced"), true);
}

} // namespace
} // namespace quorlend::testing
