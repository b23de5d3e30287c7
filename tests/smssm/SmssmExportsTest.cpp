// SMSSM archives through the six exports, as a host uses them: listing,
// lookup by name, extraction of real pictures and difference chains compared
// pixel for pixel, and every failed platform call on the way.
#include "common/ByteOrder.h"
#include "common/Result.h"
#include "platform/FaultHooks.h"
#include "plugin/Exports.h"
#include "plugin/ModuleEntry.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/HostBlocks.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace quorlend {
namespace {

using testing::Bytes;
using testing::SmssmArchivePicture;
using testing::SmssmPixels;
namespace faults = platform::faults;

platform::MemoryHandle const Sentinel = reinterpret_cast<platform::MemoryHandle>(0x5EED);

std::vector<FileInfo> List(const std::string& path) {
    platform::MemoryHandle handle = Sentinel;
    EXPECT_EQ(GetArchiveInfo(path.c_str(), 0, 0, &handle), ResultOk);
    std::vector<FileInfo> records;
    if (handle == Sentinel)
        return records;
    // The records, then a record-sized end whose first byte is 0.
    Bytes block = testing::TakeBlock(handle);
    EXPECT_EQ(block.size() % sizeof(FileInfo), 0u);
    for (size_t at = 0; at + sizeof(FileInfo) < block.size(); at += sizeof(FileInfo)) {
        FileInfo info;
        std::memcpy(&info, &block[at], sizeof info);
        records.push_back(info);
    }
    EXPECT_EQ(block[records.size() * sizeof(FileInfo)], 0);
    return records;
}

Bytes Extract(const std::string& path, uint32_t position) {
    platform::MemoryHandle handle = Sentinel;
    EXPECT_EQ(GetFile(path.c_str(), position, &handle, FlagMemberToMemory, nullptr, 0), ResultOk);
    if (handle == Sentinel)
        return {};
    EXPECT_EQ(platform::MovableLockCount(handle), 0u) << "blocks reach the host unlocked";
    return testing::TakeBlock(handle);
}

// A BMP file of the pixels: header values and the bottom-up rows, which for
// a width of 8 * blocksAcross are the pixel area itself.
void ExpectBmpOf(const Bytes& bmp, const SmssmPixels& pixels) {
    ASSERT_EQ(bmp.size(), 54 + pixels.bytes.size());
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    EXPECT_EQ(LoadLe32(&bmp[2]), bmp.size());
    EXPECT_EQ(LoadLe32(&bmp[10]), 54u);
    EXPECT_EQ(LoadLe32(&bmp[18]), pixels.width());
    EXPECT_EQ(LoadLe32(&bmp[22]), pixels.height());
    EXPECT_EQ(LoadLe16(&bmp[28]), 24u);
    EXPECT_TRUE(std::equal(pixels.bytes.begin(), pixels.bytes.end(), bmp.begin() + 54))
        << "pixels differ from the source";
}

TEST(SmssmExports, PhotoLikePictureSurvivesTheRoundTrip) {
    ModuleSession module;
    const SmssmPixels photo = testing::MakePhotoLikePixels(40, 30, 2026);
    const std::vector<SmssmArchivePicture> pictures = {{testing::EncodeSmssmFullPicture(photo), 0}};
    testing::TempDir dir;
    const std::string path = dir.Write("photo.dat", testing::WriteSmssmArchive(pictures));

    EXPECT_EQ(IsSupported(path.c_str(), 0), 1);
    const std::vector<FileInfo> records = List(path);
    ASSERT_EQ(records.size(), 1u);
    const uint32_t position = testing::SmssmPictureOffset(pictures, 0);
    char name[16];
    std::snprintf(name, sizeof name, "%08X.BMP", position);
    EXPECT_STREQ(records[0].filename, name);
    EXPECT_EQ(records[0].position, position);
    EXPECT_EQ(records[0].compsize, pictures[0].bytes.size());
    EXPECT_EQ(records[0].filesize, 3u * 320 * 240 + 54);

    FileInfo info;
    std::string lower = name;
    for (char& ch : lower)
        ch = char(std::tolower(ch));
    ASSERT_EQ(GetFileInfo(path.c_str(), 0, lower.c_str(), FlagIgnoreCase, &info), ResultOk);
    EXPECT_EQ(info.position, position);

    ExpectBmpOf(Extract(path, info.position), photo);
}

TEST(SmssmExports, EveryPictureOfADifferenceChainComesOutWhole) {
    ModuleSession module;
    // Full F (its reference number 7 names no picture, and a full picture
    // reads none: laid out by hand), A on F, an unrelated full X, B on A;
    // B's reference number 2 names A.
    const SmssmPixels f = testing::MakePhotoLikePixels(12, 10, 1);
    const SmssmPixels a = testing::MakeChangedPixels(f, 2);
    const SmssmPixels x = testing::MakePhotoLikePixels(12, 10, 3);
    const SmssmPixels b = testing::MakeChangedPixels(a, 4);
    const std::vector<SmssmArchivePicture> pictures = {
        {testing::EncodeSmssmFullPicture(f), 7},
        {testing::EncodeSmssmDifferencePicture(f, a), 1},
        {testing::EncodeSmssmFullPicture(x), 0},
        {testing::EncodeSmssmDifferencePicture(a, b), 2},
    };
    testing::TempDir dir;
    const std::string path = dir.Write("chain.dat", testing::LayOutSmssmArchive(pictures));
    ASSERT_EQ(List(path).size(), 4u);
    const SmssmPixels* expected[4] = {&f, &a, &x, &b};
    // Newest first, so that nothing of an earlier extraction is left to help.
    for (size_t k = 4; k-- > 0;)
        ExpectBmpOf(Extract(path, testing::SmssmPictureOffset(pictures, k)), *expected[k]);
}

TEST(SmssmExports, ArchiveWithoutPicturesIsRecognisedButCannotBeListed) {
    ModuleSession module;
    testing::TempDir dir;
    const std::string path = dir.Write("empty.dat", testing::LayOutSmssmArchive({}));
    EXPECT_EQ(IsSupported(path.c_str(), 0), 1);
    platform::MemoryHandle handle = Sentinel;
    EXPECT_EQ(GetArchiveInfo(path.c_str(), 0, 0, &handle), ResultReadError);
    EXPECT_EQ(handle, Sentinel);
}

TEST(SmssmExports, PictureWhoseStoredSizeWrappedIsListedButNotExtracted) {
    ModuleSession module;
    // Offsets 100 then 42 in a 300-byte file: picture 0's stored size wraps.
    testing::ByteWriter w;
    w.Text("SMSSM PIC").Fill(7, 0).Le32(100).Le32(42).Le32(300).Le32(0xFFFFFFFF).Le16(0).Le16(0);
    Bytes file = w.bytes();
    file.resize(300, 0);
    for (uint32_t at : {42u, 100u}) {
        file[at + 2] = 8; // 8 x 8, one block, all Residual2 from here on
        file[at + 4] = 8;
        file[at + 6] = 1;
        file[at + 7] = 1;
    }
    testing::TempDir dir;
    const std::string path = dir.Write("wrapped.dat", file);
    const std::vector<FileInfo> records = List(path);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].compsize, 0xFFFFFFFFu - 58 + 1);

    platform::MemoryHandle handle = Sentinel;
    const int32_t blocksBefore = faults::LiveBlocks();
    const Result result = GetFile(path.c_str(), 100, &handle, FlagMemberToMemory, nullptr, 0);
    // Too large to allocate on a 32-bit host; where the allocation succeeds,
    // the read runs into the end of the file.
    EXPECT_TRUE(result == ResultNoMemory || result == ResultReadError) << result;
    EXPECT_EQ(handle, Sentinel);
    EXPECT_EQ(faults::LiveBlocks(), blocksBefore);
    // The other picture, 258 bytes from 42, decodes.
    EXPECT_EQ(Extract(path, 42).size(), 54u + 192);
}

// The fault sweeps. Faults in the probe phase (the index load's probe chain;
// a call served from the cache probes nothing) make the chain move on to
// other kinds, so only failure is asserted there; every later fault gives the
// code of its step.
class SmssmExportFaults : public ::testing::Test {
protected:
    void SetUp() override {
        const SmssmPixels f = testing::MakePhotoLikePixels(3, 2, 8);
        const SmssmPixels a = testing::MakeChangedPixels(f, 9);
        pictures_ = {{testing::EncodeSmssmFullPicture(f), 0},
                     {testing::EncodeSmssmDifferencePicture(f, a), 1}};
        path_ = dir_.Write("faults.dat", testing::WriteSmssmArchive(pictures_));
        position_ = testing::SmssmPictureOffset(pictures_, 1);
    }

    // Calls of `operation` made by one run of the probe chain.
    uint32_t ProbeChainCalls(faults::Operation operation) {
        faults::Disarm();
        EXPECT_EQ(IsSupported(path_.c_str(), 0), 1);
        const uint32_t calls = faults::Calls(operation);
        faults::Disarm();
        return calls;
    }

    // Fails the n-th call of each operation in turn for n = 1, 2, ... until
    // the armed failure no longer fires. `call` runs the export with the
    // host's handle variable; `probePhases` is how many probe chains run
    // before the steps of the operation under test. Every call that the
    // clean run makes is failed in turn. With keptAllocation_ set,
    // that allocation is the kept picture's block, which the extraction gets
    // over: it delivers cleanBytes_ all the same. primeKeep_ runs after the
    // warm cache's listing. Returns the failure points per kind.
    template <typename Call>
    testing::SweepCounts Sweep(bool warmCache, uint32_t probePhases, Call call) {
        const std::vector<testing::FaultKind>& kinds = testing::HostCallFaults();
        std::vector<uint32_t> probeCalls;
        for (const testing::FaultKind& kind : kinds)
            probeCalls.push_back(probePhases * ProbeChainCalls(kind.operation));
        int32_t blocksBefore = 0, filesBefore = 0;
        std::optional<ModuleSession> module;
        const testing::SweepCounts counts = testing::SweepFaults(
            kinds,
            [&] {
                blocksBefore = faults::LiveBlocks();
                filesBefore = faults::OpenFiles();
                module.emplace();
                if (warmCache) {
                    ASSERT_EQ(List(path_).size(), 2u);
                    primeKeep_();
                }
            },
            [&](const testing::FailurePoint& point) {
                platform::MemoryHandle handle = Sentinel;
                const Result result = call(handle);
                const bool fired = testing::StopFault();
                EXPECT_EQ(faults::OpenFiles(), filesBefore);
                module.reset();
                const bool outputUntouched = handle == Sentinel;
                Bytes delivered;
                if (!outputUntouched)
                    delivered = testing::TakeBlock(handle);
                // Detach has released the cached index; nothing else may live.
                EXPECT_EQ(faults::LiveBlocks(), blocksBefore);
                const std::string where = testing::Describe(point);
                if (!fired) {
                    EXPECT_EQ(result, ResultOk) << where;
                    return;
                }
                if (point.operation == faults::Operation::Allocation &&
                    point.call == keptAllocation_) {
                    EXPECT_EQ(result, ResultOk) << where;
                    EXPECT_EQ(delivered, cleanBytes_) << where;
                    return;
                }
                EXPECT_TRUE(outputUntouched) << where;
                if (point.call <= probeCalls[KindIndex(kinds, point)])
                    EXPECT_NE(result, ResultOk) << where;
                else
                    EXPECT_EQ(result, testing::CodeOf(point.operation)) << where;
            });
        uint32_t cleanCalls[faults::OperationCount] = {};
        {
            ModuleSession clean;
            if (warmCache) {
                EXPECT_EQ(List(path_).size(), 2u);
                primeKeep_();
            }
            faults::Disarm();
            platform::MemoryHandle handle = Sentinel;
            EXPECT_EQ(call(handle), ResultOk);
            for (uint32_t op = 0; op < faults::OperationCount; ++op)
                cleanCalls[op] = faults::Calls(faults::Operation(op));
            faults::Disarm();
            testing::TakeBlock(handle);
        }
        for (size_t k = 0; k < kinds.size(); ++k) {
            EXPECT_EQ(counts.perKind[k], cleanCalls[uint32_t(kinds[k].operation)])
                << faults::OperationName(kinds[k].operation)
                << ": not every call of the clean run was failed";
            EXPECT_GE(counts.perKind[k], probeCalls[k])
                << faults::OperationName(kinds[k].operation);
        }
        return counts;
    }

    // Calls of `operation` the extraction of position makes with the cache
    // warm and the keep primed, and the bytes it delivers.
    uint32_t CleanExtraction(uint32_t position, faults::Operation operation) {
        ModuleSession module;
        EXPECT_EQ(List(path_).size(), 2u);
        primeKeep_();
        faults::Disarm();
        cleanBytes_ = Extract(path_, position);
        return faults::Calls(operation);
    }

    static size_t KindIndex(const std::vector<testing::FaultKind>& kinds,
                            const testing::FailurePoint& point) {
        for (size_t k = 0; k < kinds.size(); ++k)
            if (kinds[k].operation == point.operation && kinds[k].readFault == point.readFault)
                return k;
        return 0;
    }

    Result ExtractMember(platform::MemoryHandle& handle) {
        return GetFile(path_.c_str(), position_, &handle, FlagMemberToMemory, nullptr, 0);
    }

    testing::TempDir dir_;
    std::vector<SmssmArchivePicture> pictures_;
    std::string path_;
    uint32_t position_ = 0;
    std::function<void()> primeKeep_ = [] {};
    uint32_t keptAllocation_ = 0; // none
    Bytes cleanBytes_;
};

TEST_F(SmssmExportFaults, ListingOfAnArchiveNotYetIndexed) {
    Sweep(false, 1, [&](platform::MemoryHandle& handle) {
        return GetArchiveInfo(path_.c_str(), 0, 0, &handle);
    });
}

TEST_F(SmssmExportFaults, ExtractionFromTheCachedIndex) {
    Sweep(true, 0, [&](platform::MemoryHandle& handle) { return ExtractMember(handle); });
}

TEST_F(SmssmExportFaults, ExtractionThatLoadsTheIndexFirst) {
    Sweep(false, 1, [&](platform::MemoryHandle& handle) { return ExtractMember(handle); });
}

// The full picture, which the other is drawn on, is kept after it is
// composed: the member block and its lock, the chain array, the scratch
// buffer, then the kept picture's block, the call's last allocation.
TEST_F(SmssmExportFaults, ExtractionOfABaseGetsOverTheKeepsBlock) {
    const uint32_t position = testing::SmssmPictureOffset(pictures_, 0);
    keptAllocation_ = CleanExtraction(position, faults::Operation::Allocation);
    ASSERT_EQ(keptAllocation_, 4u);
    Sweep(true, 0, [&](platform::MemoryHandle& handle) {
        return GetFile(path_.c_str(), position, &handle, FlagMemberToMemory, nullptr, 0);
    });
}

// With the full picture kept, the difference picture is the only one read:
// one seek and one read (the cached index needs no probe), and its
// allocations the member block, the chain array and its scratch buffer.
TEST_F(SmssmExportFaults, ExtractionOnTheKeptBaseReadsOnePicture) {
    primeKeep_ = [&] { Extract(path_, testing::SmssmPictureOffset(pictures_, 0)); };
    EXPECT_EQ(CleanExtraction(position_, faults::Operation::Allocation), 3u);
    const testing::SweepCounts counts =
        Sweep(true, 0, [&](platform::MemoryHandle& handle) { return ExtractMember(handle); });
    const std::vector<testing::FaultKind>& kinds = testing::HostCallFaults();
    for (size_t k = 0; k < kinds.size(); ++k) {
        const faults::Operation op = kinds[k].operation;
        if (op == faults::Operation::Seek || op == faults::Operation::Read) {
            EXPECT_EQ(counts.perKind[k], 1u) << faults::OperationName(op);
        }
    }
}

} // namespace
} // namespace quorlend
