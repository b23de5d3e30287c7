// Writing an archive from its layout, on the platform the test is built for
// (natively, and under Wine by the 32-bit Windows build): made bytes and
// ranges of a source file, copied through the system's copy and through the
// bounded buffer, give exactly the bytes they describe; a range past the
// source's end, or a source that changes before or while its ranges are
// copied, fails the write and leaves the file at the path as it was.
#include "formats/Archive.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ReplacedArchives.h"
#include "tests/support/TempFiles.h"
#include "tools/kit/WholeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace quorlend {
namespace {

using testing::Bytes;
using testing::ReadWholeFile;
using testing::TempDir;

// How many names the folder holds: a temporary file left behind shows.
size_t NamesIn(const std::string& folder) {
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++count;
    }
    return count;
}

// Bytes long enough that a range of them takes several pieces of a
// buffered copy (1 MiB each) and ends inside one.
Bytes Source() {
    Bytes bytes((size_t(5) << 19) + 77);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 131 + (i >> 9));
    return bytes;
}

TEST(LaidOutFile, MadeBytesAndSourceRangesGiveTheFileTheyDescribe) {
    const Bytes source = Source();
    const uint32_t size = uint32_t(source.size());
    TempDir dir;
    const std::string sourcePath = dir.Write("old.bin", source);
    const Bytes head = {'H', 'E', 'A', 'D'}, middle = {'m', 'i', 'd'};
    for (const bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "through the buffer" : "through the system's copy");
        ArchiveLayout layout;
        ASSERT_TRUE(layout.Start(uint32_t(head.size())));
        std::copy(head.begin(), head.end(), layout.data());
        // Two ranges one after the other (one copy), made bytes, a range
        // back at the start, and one that ends at the source's end.
        ASSERT_TRUE(layout.AppendSourceRange(10, 1000));
        ASSERT_TRUE(layout.AppendSourceRange(1010, size - 1010 - 5));
        ASSERT_TRUE(layout.Append(middle.data(), uint32_t(middle.size())));
        ASSERT_TRUE(layout.AppendSourceRange(0, 3));
        ASSERT_TRUE(layout.AppendSourceRange(size - 2, 2));
        Bytes expected = head;
        expected.insert(expected.end(), source.begin() + 10, source.end() - 5);
        expected.insert(expected.end(), middle.begin(), middle.end());
        expected.insert(expected.end(), source.begin(), source.begin() + 3);
        expected.insert(expected.end(), source.end() - 2, source.end());
        ASSERT_EQ(layout.size(), expected.size());

        tool::LayoutSource from;
        from.path = sourcePath;
        from.buffered = buffered;
        from.unchanged = [] { return true; };
        std::string why;
        const std::string out = dir.PathOf("new.bin");
        ASSERT_TRUE(tool::WriteLaidOutFile(out, layout, &from, why)) << why;
        EXPECT_TRUE(ReadWholeFile(out) == expected);
        EXPECT_EQ(ReadWholeFile(sourcePath), source);
    }
}

// The source is the archive at the path being written, as when replace
// writes over the archive it copies from; its identity is the one an
// Archive took when it listed it.
TEST(LaidOutFile, KeptBytesOfAnArchiveThatEndsOrChangesAreRefused) {
    enum class Change { None, BeforeTheCopy, WhileCopying };
    struct Case {
        const char* label;
        uint32_t pastEnd; // bytes the range asks for beyond the file
        Change change;
        const char* said;
    } cases[] = {
        {"a range one byte past the end", 1, Change::None, "pass the end of"},
        {"changed before the copy", 0, Change::BeforeTheCopy, "changed while"},
        {"changed while copying", 0, Change::WhileCopying, "changed while"},
    };
    const Bytes original = testing::WriteVafArchive({Bytes(40, 'v'), Source()});
    Bytes later = original;
    later.back() ^= 0x5A; // the same size, another last byte
    TempDir dir;
    const std::string path = dir.PathOf("kept.vaf");
    for (const bool buffered : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.label) + (buffered ? " through the buffer" : ""));
            TempDir::WriteTo(path, original);
            Archive archive;
            ASSERT_EQ(archive.Open(path.c_str()), ResultOk);
            ArchiveLayout layout;
            ASSERT_TRUE(layout.Start(16));
            ASSERT_TRUE(layout.AppendSourceRange(8, uint32_t(original.size()) - 8 + c.pastEnd));
            uint32_t asked = 0;
            tool::LayoutSource source;
            source.path = path;
            source.buffered = buffered;
            source.unchanged = [&] {
                ++asked;
                if ((c.change == Change::BeforeTheCopy && asked == 1) ||
                    (c.change == Change::WhileCopying && asked == 2))
                    testing::RewriteLater(path, later);
                return archive.StillAsListed();
            };
            std::string why;
            EXPECT_FALSE(tool::WriteLaidOutFile(path, layout, &source, why));
            EXPECT_NE(why.find(c.said), std::string::npos) << why;
            EXPECT_TRUE(ReadWholeFile(path) == (c.change == Change::None ? original : later));
            EXPECT_EQ(NamesIn(dir.path()), 1u) << "a temporary file left behind";
        }
}

} // namespace
} // namespace quorlend
