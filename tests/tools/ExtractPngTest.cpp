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
#include "tools/kit/BmpPixels.h"
#include "tools/kit/PictureOutput.h"

#include <filesystem>
#include <memory>
#include <stb/stb_image.h>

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

    // The pixels of the BMP file the module delivers for member k on this
    // background.
    tool::Pixels BmpPixelsOf(uint32_t k, uint32_t background) {
        quorlend::Archive archive;
        EXPECT_EQ(archive.Open(archive_.c_str()), ResultOk);
        MovableBlock member;
        EXPECT_EQ(archive.Extract(k, DecodingContext{background}, member), ResultOk);
        tool::Pixels pixels;
        std::string why;
        const uint8_t* bytes = member.Lock();
        EXPECT_TRUE(bytes &&
                    tool::ReadBmpPixels(bytes, member.size(), pixels, why) == tool::BmpRead::Ok)
            << why;
        return pixels;
    }

    std::string archive_;
};

// "" when the PNG file's pixels are the BMP's: the same colour wherever the
// PNG is opaque, and opaque everywhere unless it may be transparent.
std::string PixelDifference(const std::string& png, const tool::Pixels& bmp, bool transparent) {
    int width = 0, height = 0, channels = 0;
    std::unique_ptr<stbi_uc, void (*)(void*)> pixels(
        stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()), int(png.size()), &width,
                              &height, &channels, 4),
        stbi_image_free);
    if (!pixels)
        return "no PNG file";
    if (uint32_t(width) != bmp.width || uint32_t(height) != bmp.height)
        return "another size";
    for (uint32_t p = 0; p < bmp.width * bmp.height; ++p) {
        const stbi_uc* rgba = pixels.get() + 4 * p;
        const uint8_t* rgb = bmp.data.data() + bmp.channels * p;
        if (rgba[3] != 255 && !transparent)
            return "transparent pixel " + std::to_string(p);
        if (rgba[3] == 255 && (rgba[0] != rgb[0] || rgba[1] != rgb[1] || rgba[2] != rgb[2]))
            return "other colour at pixel " + std::to_string(p);
    }
    return "";
}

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
        // Decoded, the PNG files (from either platform's tool) are the BMPs.
        for (uint32_t k = 0; k < 3; ++k)
            EXPECT_EQ(PixelDifference(FileText(InRun("out/" + files[k])),
                                      BmpPixelsOf(k, c.background), c.transparent && k < 2),
                      "")
                << files[k];
        EXPECT_EQ(run.out, files[0] + "\n" + files[1] + "\n" + files[2] + "\n" + files[3] + "\n");
    }
    // The transparent sprite is another file than the one laid on a colour.
    EXPECT_NE(Expected(0, DefaultBackgroundColor, true),
              Expected(0, DefaultBackgroundColor, false));
}

} // namespace
} // namespace quorlend::testing
