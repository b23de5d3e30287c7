// BIN archives inside the module: the peek against the listing it replaces.
// The probe's layout rules are in ProbeTest.cpp, what a host sees of them in
// BinHostTest.cpp.
#include "formats/Bin.h"
#include "common/BmpFile.h"
#include "common/ByteOrder.h"
#include "payload/LzwDecoder.h"
#include "plugin/Settings.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <random>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A DIFF header and one operation, so the member decodes to 33 bytes.
Bytes DiffOf(uint32_t width, uint32_t height, uint16_t bitCount) {
    ByteWriter out;
    out.Text("DIFF").Le32(width).Le32(height).Le16(bitCount).Fill(18, 0).U8(0).U8(1);
    return out.bytes();
}

// The listing as it is built with DecodeMember at a cap of 32, which reads
// every member whole and sets up the full work areas; DIFF sizes only for
// members that declare more than 32 bytes, the least that is converted.
Result ReferenceIndexBin(const ArchiveFile& file, uint32_t count, ArchiveEntry* entries) {
    for (uint32_t k = 0; k < count; ++k) {
        uint8_t record[40], head[8];
        if (file.ReadAt(12 + 40 * k, record, 40) != ResultOk)
            return ResultReadError;
        uint32_t offset = LoadLe32(record + 32), size = LoadLe32(record + 36);
        if (file.ReadAt(offset, head, 8) != ResultOk)
            return ResultReadError;
        uint32_t filesize = LoadLe32(head); // the size either form declares
        if (std::memcmp(head, "acp", 4) == 0)
            filesize = LoadBe32(head + 4);
        platform::MemoryHandle handle = nullptr;
        Result result =
            DecodeMember(file, offset, size, &handle, 32, DecodingContext{DefaultBackgroundColor});
        if (result != ResultOk)
            return result;
        uint32_t decoded = platform::MovableSize(handle);
        auto* bytes = static_cast<const uint8_t*>(platform::LockMovable(handle));
        if (filesize > 32 && decoded >= 14 && std::memcmp(bytes, "DIFF", 4) == 0)
            filesize =
                BmpRowStride(LoadLe32(bytes + 4), LoadLe16(bytes + 12)) * LoadLe32(bytes + 8) + 54;
        platform::UnlockMovable(handle);
        platform::FreeMovable(handle);
        entries[k].info = MakeMemberRecord(offset, size, filesize);
        size_t length = strnlen(reinterpret_cast<const char*>(record), 32);
        std::memcpy(entries[k].info.filename, record, length);
    }
    return ResultOk;
}

TEST(BinPeek, ListingEqualsTheOneBuiltWithDecodeMember) {
    std::mt19937 random(77);
    TempDir dir;
    for (int round = 0; round < 40; ++round) {
        std::vector<BinMember> members;
        for (int k = 0; k < 12; ++k) {
            Bytes data(random() % 3000);
            for (uint8_t& b : data)
                b = uint8_t("DIFabc "[random() % 7]);
            if (k % 4 == 0) {
                Bytes diff = DiffOf(random() % 500, random() % 500, uint16_t(8 * (random() % 5)));
                data.insert(data.begin(), diff.begin(), diff.end());
            }
            LzwEncodeOptions options;
            options.acpForm = random() % 2;
            options.maxCode = 259 + random() % 2000;
            if (random() % 5 == 0)
                options.declaredSize = random() % 40;
            Bytes stored = LzwEncode(data, options);
            if (random() % 6 == 0) // a stream cut short
                stored.resize(stored.size() / 2 + 1);
            members.push_back({"m" + std::to_string(k), stored});
        }
        std::string path = dir.Write("peek.bin", WriteBinArchive(members));
        uint32_t count = 0;
        ASSERT_EQ(ProbeBin(path.c_str(), &count), ResultOk);
        ArchiveFile file;
        ASSERT_EQ(file.Open(path.c_str()), ResultOk);
        uint32_t size = 0;
        ASSERT_EQ(file.Size(size), ResultOk);
        std::vector<ArchiveEntry> fast(count), reference(count);
        std::memset(fast.data(), 0, count * sizeof(ArchiveEntry));
        std::memset(reference.data(), 0, count * sizeof(ArchiveEntry));
        KindStateSpace none(nullptr, 0);
        Result a = IndexBin(file, size, count, fast.data(), none);
        Result b = ReferenceIndexBin(file, count, reference.data());
        SCOPED_TRACE(round);
        ASSERT_EQ(a, b);
        if (a == ResultOk) {
            EXPECT_EQ(std::memcmp(fast.data(), reference.data(), count * sizeof(ArchiveEntry)), 0);
        }
    }
}

// The peek reads only the stored bytes it decodes, so a member whose tail
// is gone from the file after the probe is still listed; extraction then
// reports the short read.
TEST(BinPeek, FileShrunkAfterTheProbe) {
    Bytes data = Text(std::string(20000, 'q') + "tail");
    for (size_t i = 0; i < data.size(); i += 3)
        data[i] = uint8_t('a' + i % 26);
    Bytes stored = LzwEncode(data);
    TempDir dir;
    std::string path = dir.Write("shrink.bin", WriteBinArchive({{"big", stored}}));
    uint32_t count = 0;
    ASSERT_EQ(ProbeBin(path.c_str(), &count), ResultOk);
    std::filesystem::resize_file(path, 52 + stored.size() / 2);

    ArchiveFile file;
    ASSERT_EQ(file.Open(path.c_str()), ResultOk);
    ArchiveEntry fast{}, reference{};
    KindStateSpace none(nullptr, 0);
    EXPECT_EQ(IndexBin(file, 0, 1, &fast, none), ResultOk);
    EXPECT_EQ(fast.info.filesize, data.size());
    EXPECT_EQ(ReferenceIndexBin(file, 1, &reference), ResultReadError);
    platform::MemoryHandle handle = nullptr;
    EXPECT_EQ(DecodeMember(file, 52, uint32_t(stored.size()), &handle, uint32_t(data.size()),
                           DecodingContext{DefaultBackgroundColor}),
              ResultReadError);
}

} // namespace
