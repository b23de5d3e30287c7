// "extract --png": the files the tool writes are the picture output's PNG
// files (whose pixels the picture output's own tests read back with other
// readers), named ".png" in place of ".bmp", and every other member as the
// module delivers it.
#include "formats/Archive.h"
#include "plugin/Settings.h"
#include "tests/support/DiffEncoder.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleArchives.h"
#include "tests/tools/ToolRun.h"
#include "tools/kit/PictureOutput.h"

#include <filesystem>

namespace quorlend::testing {
namespace {

Bytes Packed(const Bytes& bytes) {
    return LzwEncode(bytes);
}

Bytes Sprite() {
    return EncodeDiff(SmallSprite());
}

class ExtractPng : public ToolTest {
protected:
    ExtractPng() {
        const std::string text = "plain text";
        archive_ =
            Archive("pictures.bin",
                    WriteBinArchive({{"SPRITE", Packed(Sprite())},
                                     {"sprite.BmP", Packed(Sprite())},
                                     {"STORED", Packed(MakeGradientBmp(2, 3))},
                                     {"notes.txt", Packed(Bytes(text.begin(), text.end()))}}));
    }

    // What the picture output makes of member k, or the delivered bytes.
    std::string Expected(uint32_t k, uint32_t background, bool transparent) {
        quorlend::Archive archive;
        EXPECT_EQ(archive.Open(archive_.c_str()), ResultOk);
        MemberType type;
        EXPECT_EQ(archive.Classify(k, type), ResultOk);
        MovableBlock member;
        std::vector<uint8_t> png;
        bool converted = false;
        EXPECT_EQ(tool::ExtractAsPng(archive, k, type, DecodingContext{background}, transparent,
                                     member, png, converted),
                  ResultOk);
        if (converted)
            return std::string(png.begin(), png.end());
        const uint8_t* bytes = member.Lock();
        return bytes ? std::string(bytes, bytes + member.size()) : std::string();
    }

    std::string archive_;
};

TEST_F(ExtractPng, PicturesBecomePngFilesNamedSo) {
    struct Case {
        std::vector<std::string> options;
        uint32_t background;
        bool transparent;
    };
    const Case cases[] = {
        {{"--png"}, DefaultBackgroundColor, true},
        {{"--png", "--background", "1,2,3"}, MakeBackgroundColor(1, 2, 3), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.size());
        std::filesystem::remove_all(InRun("out"));
        std::vector<std::string> args{"extract", archive_, "-o", "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ToolRun run = Run(args);
        EXPECT_EQ(run.status, 0) << run.err;
        const std::string files[] = {"SPRITE.png",
                                     ForTool<std::string>("sprite.png", "sprite-2.png"),
                                     "STORED.png", "notes.txt"};
        Tree expected{{"out/", ""}};
        for (uint32_t k = 0; k < std::size(files); ++k)
            expected["out/" + files[k]] = Expected(k, c.background, c.transparent);
        EXPECT_EQ(TreeDifference(TreeUnder(InRun()), expected), "");
        EXPECT_EQ(run.out, files[0] + "\n" + files[1] + "\n" + files[2] + "\n" + files[3] + "\n");
    }
    // The transparent sprite is another file than the one laid on a colour.
    EXPECT_NE(Expected(0, DefaultBackgroundColor, true),
              Expected(0, DefaultBackgroundColor, false));
}

} // namespace
} // namespace quorlend::testing
