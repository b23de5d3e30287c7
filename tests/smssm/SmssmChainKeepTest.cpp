// The kept picture of a chain: every member, extracted in any order after
// any other, is byte for byte what a freshly attached module delivers; the
// next picture of a chain after its base is read alone; a picture over the
// bound is not kept and still comes out right; the keep goes with the cache
// entry and with the tool's archive when its file is replaced.
#include "common/ArchiveFile.h"
#include "common/BmpFile.h"
#include "formats/Archive.h"
#include "formats/Smssm.h"
#include "platform/FaultHooks.h"
#include "plugin/Exports.h"
#include "plugin/ModuleEntry.h"
#include "plugin/Settings.h"
#include "tests/support/FaultSweep.h"
#include "tests/support/HostBlocks.h"
#include "tests/support/ReplacedArchives.h"
#include "tests/support/SmssmEncoder.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace quorlend {
namespace {

using testing::Bytes;
using testing::SmssmArchivePicture;
using testing::SmssmPixels;
namespace faults = platform::faults;

// Two chains, a branch and pictures whose listed sizes differ from their
// bases' (header fields of a 4 x 3 grid, 32 x 24 pixels):
//   0 F full            1 A on F            2 X full (2 x 2 grid)
//   3 B on A            4 Y on X            5 C on B, listed 24 x 16 (shorter)
//   6 D on C, 32 x 24 (longer than C)       7 E on B (B's second picture)
//   8 a difference that names no base (differenceFlag 2), on a cleared block
std::vector<SmssmArchivePicture> TwoChains(uint32_t seed) {
    const SmssmPixels f = testing::MakePhotoLikePixels(4, 3, seed);
    const SmssmPixels a = testing::MakeChangedPixels(f, seed + 1);
    const SmssmPixels x = testing::MakePhotoLikePixels(2, 2, seed + 2);
    const SmssmPixels b = testing::MakeChangedPixels(a, seed + 3);
    const SmssmPixels y = testing::MakeChangedPixels(x, seed + 4);
    const SmssmPixels c = testing::MakeChangedPixels(b, seed + 5);
    const SmssmPixels d = testing::MakeChangedPixels(c, seed + 6);
    const SmssmPixels e = testing::MakeChangedPixels(b, seed + 7);
    return {
        {testing::EncodeSmssmFullPicture(f), 0},
        {testing::EncodeSmssmDifferencePicture(f, a), 1},
        {testing::EncodeSmssmFullPicture(x), 0},
        {testing::EncodeSmssmDifferencePicture(a, b), 2},
        {testing::EncodeSmssmDifferencePicture(x, y), 3},
        {testing::EncodeSmssmDifferencePicture(b, c, {}, {1, 24, 16}), 4},
        {testing::EncodeSmssmDifferencePicture(c, d, {}, {1, 32, 24}), 6},
        {testing::EncodeSmssmDifferencePicture(b, e), 4},
        {testing::EncodeSmssmDifferencePicture(f, e, {}, {2, 0, 0}), 0},
    };
}
constexpr size_t MemberCount = 9;

// The archive with the first seed of F's first block raised by one: the same
// layout and sizes, other pixels in every picture drawn on F.
Bytes WithAnotherSeed(const std::vector<SmssmArchivePicture>& pictures) {
    Bytes bytes = testing::WriteSmssmArchive(pictures);
    const uint32_t f = testing::SmssmPictureOffset(pictures, 0);
    EXPECT_NE(bytes[f + 8], 0x80) << "F's first block must be coded";
    ++bytes[f + 8 + 4 * 3];
    return bytes;
}

Result ExtractInto(const std::string& path, uint32_t position, Bytes& bytes) {
    platform::MemoryHandle handle = nullptr;
    const Result result = GetFile(path.c_str(), position, &handle, FlagMemberToMemory, nullptr, 0);
    if (result == ResultOk)
        bytes = testing::TakeBlock(handle);
    return result;
}

class SmssmChainKeep : public ::testing::Test {
protected:
    void SetUp() override {
        pictures_ = TwoChains(40);
        path_ = dir_.Write("chains.dat", testing::WriteSmssmArchive(pictures_));
        cold_ = ColdAnswers();
    }

    uint32_t Position(size_t k) const { return testing::SmssmPictureOffset(pictures_, k); }

    // Each member from a freshly attached module, which has kept nothing.
    std::vector<Bytes> ColdAnswers() const {
        std::vector<Bytes> answers(MemberCount);
        for (size_t k = 0; k < MemberCount; ++k) {
            ModuleSession module;
            EXPECT_EQ(ExtractInto(path_, Position(k), answers[k]), ResultOk) << k;
        }
        return answers;
    }

    // Extracts the members in `order` in one module, each compared with its
    // cold answer; `between` runs before each extraction.
    void ExpectColdAnswers(
        const std::vector<size_t>& order, const std::function<void()>& between = [] {}) {
        ModuleSession module;
        std::string sequence;
        for (size_t k : order) {
            sequence += std::to_string(k) + " ";
            between();
            Bytes got;
            ASSERT_EQ(ExtractInto(path_, Position(k), got), ResultOk) << sequence;
            ASSERT_EQ(got, cold_[k]) << "member " << k << " after " << sequence;
        }
    }

    // Reads the module makes for member k, after a listing and `before` in
    // the same module.
    uint32_t ReadsFor(size_t k, const std::vector<size_t>& before) {
        ModuleSession module;
        platform::MemoryHandle list = nullptr;
        EXPECT_EQ(GetArchiveInfo(path_.c_str(), 0, 0, &list), ResultOk);
        testing::TakeBlock(list);
        Bytes got;
        for (size_t b : before)
            EXPECT_EQ(ExtractInto(path_, Position(b), got), ResultOk);
        faults::Disarm(); // counts from here
        EXPECT_EQ(ExtractInto(path_, Position(k), got), ResultOk);
        return faults::Calls(faults::Operation::Read);
    }

    testing::TempDir dir_;
    std::vector<SmssmArchivePicture> pictures_;
    std::string path_;
    std::vector<Bytes> cold_;
};

TEST_F(SmssmChainKeep, EveryOrderGivesTheColdAnswers) {
    struct Order {
        const char* name;
        std::vector<size_t> members;
    };
    const Order orders[] = {
        {"forward", {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"backward", {8, 7, 6, 5, 4, 3, 2, 1, 0}},
        {"jumps", {3, 0, 5, 1, 7, 6, 2, 4, 8, 6}},
        {"the same twice", {1, 1, 3, 3, 5, 5}},
        {"other chains between", {0, 1, 2, 4, 3, 8, 5, 2, 6}},
        {"down a chain past the shorter picture", {0, 1, 3, 5, 6}},
        {"branches of one base", {3, 7, 5, 7, 6, 7}},
    };
    for (const Order& order : orders) {
        SCOPED_TRACE(order.name);
        ExpectColdAnswers(order.members);
    }
    std::mt19937 random(7);
    std::vector<size_t> shuffled;
    for (int i = 0; i < 200; ++i)
        shuffled.push_back(random() % MemberCount);
    SCOPED_TRACE("random");
    ExpectColdAnswers(shuffled);
}

// The colour goes back before the module's detach saves it (to the registry
// that later host tests read, on Windows).
struct ColourRestored {
    const uint32_t saved = BackgroundColor.load();
    ~ColourRestored() { BackgroundColor.store(saved); }
};

TEST_F(SmssmChainKeep, BackgroundColourDoesNotReachThePictures) {
    ModuleSession module;
    const ColourRestored restored;
    std::mt19937 random(11);
    for (size_t k : {0, 1, 3, 5, 6, 7, 2, 4}) {
        BackgroundColor.store(uint32_t(random()) & 0xFFFFFF);
        Bytes got;
        ASSERT_EQ(ExtractInto(path_, Position(k), got), ResultOk);
        EXPECT_EQ(got, cold_[k]) << "member " << k;
    }
}

TEST_F(SmssmChainKeep, NextPictureAfterItsBaseIsReadAlone) {
    // Cold, B reads F, A and B; after A only B, and after B itself nothing of
    // the chain. Each call's probes read alike, so the differences are the
    // pictures read.
    const uint32_t cold = ReadsFor(3, {});
    EXPECT_EQ(ReadsFor(3, {1}), cold - 2);
    EXPECT_EQ(ReadsFor(3, {0}), cold - 1);
    EXPECT_EQ(ReadsFor(3, {0, 1}), cold - 2);
    EXPECT_EQ(ReadsFor(3, {3}), cold - 3);
    // A leaf is not kept: B stays after E, drawn on B, and after the picture
    // that names no base.
    EXPECT_EQ(ReadsFor(3, {3, 7, 8}), cold - 3);
    // C, composed on the kept B, is kept in B's block, which D's fits; C kept
    // from its own shorter block is no start for D.
    EXPECT_EQ(ReadsFor(6, {3, 5}), ReadsFor(6, {}) - 4);
    EXPECT_EQ(ReadsFor(6, {5}), ReadsFor(6, {}));
    // Another chain's base takes the keep: E after B and X is read whole.
    EXPECT_EQ(ReadsFor(7, {3, 2}), ReadsFor(7, {}));
}

TEST_F(SmssmChainKeep, KeptPictureGoesWithTheCacheEntryAndTheModule) {
    const std::vector<SmssmArchivePicture> otherPictures = TwoChains(90);
    const std::string other = dir_.Write("other.dat", testing::WriteSmssmArchive(otherPictures));
    const int32_t blocksBefore = faults::LiveBlocks();
    {
        ModuleSession module;
        Bytes got;
        ASSERT_EQ(ExtractInto(path_, Position(2), got), ResultOk);
        EXPECT_EQ(faults::LiveBlocks(), blocksBefore + 2) << "the index and X kept";
        ASSERT_EQ(ExtractInto(path_, Position(4), got), ResultOk);
        EXPECT_EQ(faults::LiveBlocks(), blocksBefore + 2) << "a leaf is not kept";
        ASSERT_EQ(ExtractInto(path_, Position(1), got), ResultOk);
        EXPECT_EQ(faults::LiveBlocks(), blocksBefore + 2) << "A in X's place";
        ASSERT_EQ(ExtractInto(other, testing::SmssmPictureOffset(otherPictures, 0), got), ResultOk);
        EXPECT_EQ(faults::LiveBlocks(), blocksBefore + 2) << "the other archive's index and F";
        platform::MemoryHandle list = nullptr;
        ASSERT_EQ(GetArchiveInfo(path_.c_str(), 0, 0, &list), ResultOk);
        testing::TakeBlock(list);
        EXPECT_EQ(faults::LiveBlocks(), blocksBefore + 1) << "a new index keeps nothing";
        ASSERT_EQ(ExtractInto(path_, Position(3), got), ResultOk);
        EXPECT_EQ(got, cold_[3]);
    }
    EXPECT_EQ(faults::LiveBlocks(), blocksBefore) << "detach releases the keep";
}

TEST_F(SmssmChainKeep, ReplacedArchiveGivesItsOwnPictures) {
    const Bytes second = WithAnotherSeed(pictures_);
    const std::string elsewhere = dir_.Write("second.dat", second);
    Bytes expected;
    {
        ModuleSession module;
        ASSERT_EQ(ExtractInto(elsewhere, Position(3), expected), ResultOk);
    }
    ASSERT_NE(expected, cold_[3]);

    ModuleSession module;
    Bytes got;
    ASSERT_EQ(ExtractInto(path_, Position(1), got), ResultOk); // A kept
    testing::RewriteLater(path_, second);
    ASSERT_EQ(ExtractInto(path_, Position(3), got), ResultOk);
    EXPECT_EQ(got, expected);
}

// The tool's archive: the same answers, and a file replaced behind it is read
// afresh rather than answered from the kept picture.
TEST_F(SmssmChainKeep, ToolArchiveKeepsAndNoticesAReplacedFile) {
    Archive archive;
    ASSERT_EQ(archive.Open(path_.c_str()), ResultOk);
    auto extract = [&](uint32_t k) {
        MovableBlock block;
        EXPECT_EQ(archive.Extract(k, DecodingContext{DefaultBackgroundColor}, block), ResultOk);
        Bytes bytes(block.size());
        uint8_t* at = block.Lock();
        if (at)
            std::copy(at, at + block.size(), bytes.begin());
        return bytes;
    };
    for (uint32_t k : {0u, 1u, 3u, 7u, 5u, 6u, 2u, 4u, 8u, 3u})
        EXPECT_EQ(extract(k), cold_[k]) << k;

    // Rewritten with other pixels in the same layout, so that the index still
    // fits: B after A must be B of the new file, as a fresh archive reads it.
    EXPECT_EQ(extract(1), cold_[1]);
    testing::RewriteLater(path_, WithAnotherSeed(pictures_));
    Archive fresh;
    ASSERT_EQ(fresh.Open(path_.c_str()), ResultOk);
    MovableBlock block;
    ASSERT_EQ(fresh.Extract(3, DecodingContext{DefaultBackgroundColor}, block), ResultOk);
    const uint8_t* at = block.Lock();
    ASSERT_NE(at, nullptr);
    const Bytes expected(at, at + block.size());
    EXPECT_NE(expected, cold_[3]);
    EXPECT_EQ(extract(3), expected);
}

// Composition straight on an entry table with a keep of its own.
class ComposedWithAKeep : public ::testing::Test {
protected:
    // Full picture P, Q on P and R on Q, all with the header fields given.
    void Make(uint16_t width, uint16_t height) {
        const SmssmPixels p = testing::MakePhotoLikePixels(2, 2, 5);
        const SmssmPixels q = testing::MakeChangedPixels(p, 6);
        const SmssmPixels r = testing::MakeChangedPixels(q, 7);
        const Bytes members[3] = {
            testing::EncodeSmssmFullPicture(p, {}, {0, width, height}),
            testing::EncodeSmssmDifferencePicture(p, q, {}, {1, width, height}),
            testing::EncodeSmssmDifferencePicture(q, r, {}, {1, width, height})};
        filesize_ = BmpFileSize(width, height, 24);
        Bytes file;
        for (int32_t k = 0; k < 3; ++k) {
            entries_.push_back(
                {MakeMemberRecord(uint32_t(file.size()), uint32_t(members[k].size()), filesize_)});
            bases_.push_back(k - 1);
            file.insert(file.end(), members[k].begin(), members[k].end());
        }
        ASSERT_EQ(file_.Open(dir_.Write("members.bin", file).c_str()), ResultOk);
    }
    Result Compose(uint32_t k, Bytes& bmp, quorlend::SmssmChainKeep* keep) {
        bmp.assign(filesize_, 0xAA);
        return ComposeSmssmEntry(bmp.data(), filesize_, k, entries_.data(), bases_.data(),
                                 uint32_t(entries_.size()), file_, keep);
    }

    testing::TempDir dir_;
    std::vector<ArchiveEntry> entries_;
    std::vector<int32_t> bases_;
    ArchiveFile file_;
    uint32_t filesize_ = 0;
};

TEST_F(ComposedWithAKeep, PictureOverTheBoundIsNotKeptAndComesOutWhole) {
    // 5000 x 4500 pixels listed: a BMP file of 67,500,054 bytes, over 64 MiB;
    // the grid of 2 x 2 blocks fills its start, the rest is cleared.
    Make(5000, 4500);
    ASSERT_GT(filesize_, quorlend::SmssmChainKeep::MaxBytes);
    Bytes cold;
    ASSERT_EQ(Compose(1, cold, nullptr), ResultOk);
    quorlend::SmssmChainKeep keep;
    Bytes bmp;
    ASSERT_EQ(Compose(0, bmp, &keep), ResultOk);
    EXPECT_FALSE(keep.held());
    faults::Disarm();
    ASSERT_EQ(Compose(1, bmp, &keep), ResultOk);
    EXPECT_EQ(faults::Calls(faults::Operation::Read), 2u) << "the whole chain";
    EXPECT_TRUE(bmp == cold);
}

TEST_F(ComposedWithAKeep, KeepThatCannotGetItsBlockFailsNothing) {
    Make(16, 16);
    Bytes coldQ, coldR;
    ASSERT_EQ(Compose(1, coldQ, nullptr), ResultOk);
    ASSERT_EQ(Compose(2, coldR, nullptr), ResultOk);
    quorlend::SmssmChainKeep keep;
    Bytes bmp;
    // The chain array, P's scratch buffer, then the keep's block.
    faults::Arm(faults::Operation::Allocation, 3);
    EXPECT_EQ(Compose(0, bmp, &keep), ResultOk);
    EXPECT_TRUE(testing::StopFault());
    EXPECT_FALSE(keep.held());
    faults::Disarm();
    ASSERT_EQ(Compose(1, bmp, &keep), ResultOk);
    EXPECT_EQ(faults::Calls(faults::Operation::Read), 2u) << "nothing kept to start from";
    EXPECT_EQ(bmp, coldQ);
}

TEST_F(ComposedWithAKeep, FailureOnTheKeptPictureLeavesNothingHalfChanged) {
    Make(16, 16);
    Bytes coldQ, coldR;
    ASSERT_EQ(Compose(1, coldQ, nullptr), ResultOk);
    ASSERT_EQ(Compose(2, coldR, nullptr), ResultOk);
    quorlend::SmssmChainKeep keep;
    Bytes bmp;
    ASSERT_EQ(Compose(0, bmp, &keep), ResultOk);
    ASSERT_TRUE(keep.Holds(0, filesize_));
    // Q, a base, is composed on the kept P in place; its read fails.
    faults::Arm(faults::Operation::Read, 1);
    EXPECT_EQ(Compose(1, bmp, &keep), ResultReadError);
    EXPECT_TRUE(testing::StopFault());
    EXPECT_FALSE(keep.held());
    faults::Disarm();
    ASSERT_EQ(Compose(1, bmp, &keep), ResultOk);
    EXPECT_EQ(faults::Calls(faults::Operation::Read), 2u);
    EXPECT_EQ(bmp, coldQ);
    faults::Disarm();
    ASSERT_EQ(Compose(2, bmp, &keep), ResultOk);
    EXPECT_EQ(faults::Calls(faults::Operation::Read), 1u) << "R alone, on the kept Q";
    EXPECT_EQ(bmp, coldR);
}

} // namespace
} // namespace quorlend
