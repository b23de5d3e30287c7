// The VAF table scan and index: which files are archives, how members are
// counted and named.
#include "formats/Vaf.h"
#include "platform/FaultHooks.h"
#include "plugin/Exports.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/ByteWriter.h"
#include "tests/support/Host.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace quorlend::testing {
namespace {

struct ProbeCase {
    const char* what;
    Bytes file;
    Result expected;
    uint32_t expectedCount;
};

Bytes Pairs(std::initializer_list<std::pair<uint32_t, uint32_t>> pairs, size_t padTo) {
    ByteWriter out;
    for (auto [offset, size] : pairs)
        out.Le32(offset).Le32(size);
    if (out.size() < padTo)
        out.Fill(padTo - out.size(), 0xEE);
    return out.bytes();
}

std::vector<ProbeCase> ProbeCases() {
    return {
        {"empty file", {}, ResultReadError, 0},
        {"three bytes", {1, 0, 0}, ResultReadError, 0},
        {"size field cut short", Bytes{2, 0, 0, 0, 9, 9}, ResultReadError, 0},
        {"four bytes, first number below 4", Bytes{3, 0, 0, 0}, ResultUnknownFormat, 0},
        {"one pair covering the whole file", Pairs({{0, 8}}, 8), ResultUnknownFormat, 0},
        {"table reaches the file size", Pairs({{8, 4}, {12, 4}}, 16), ResultUnknownFormat, 0},
        {"member ends past the file", Pairs({{16, 4}, {20, 8}}, 24), ResultUnknownFormat, 0},
        {"offset at the end of the file", Pairs({{16, 4}, {24, 0}}, 24), ResultUnknownFormat, 0},
        {"offset + size wraps", Pairs({{16, 4}, {20, 0xFFFFFFF0}}, 24), ResultUnknownFormat, 0},
        {"two members", Pairs({{16, 4}, {20, 4}}, 24), ResultOk, 2},
        {"pairs after the last are ignored", Pairs({{24, 4}, {28, 4}, {0xFFFFFFFF, 7}}, 32),
         ResultOk, 2},
        {"overlapping members, any order", Pairs({{20, 4}, {0, 20}, {8, 24}}, 32), ResultOk, 3},
    };
}

class VafProbeTest : public HostTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(VafProbeTest, RecognisesOnlyTheVafLayout) {
    const ProbeCase& c = GetParam();
    std::string path = dir_.Write("archive.vaf", c.file);
    uint32_t count = 0xDEADBEEF;
    EXPECT_EQ(ProbeVaf(path.c_str(), &count), c.expected);
    EXPECT_EQ(count, c.expected == ResultOk ? c.expectedCount : 0xDEADBEEF);
    EXPECT_EQ(IsSupported(path.c_str(), 0), c.expected == ResultOk ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Files, VafProbeTest, ::testing::ValuesIn(ProbeCases()),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

TEST(VafProbe, MissingFileIsAReadError) {
    EXPECT_EQ(ProbeVaf("/nonexistent/quorlend/archive.vaf", nullptr), ResultReadError);
}

class VafIndexTest : public HostTest {
protected:
    std::vector<HostRecord> List(const std::string& path, Result* result = nullptr) {
        HostListing listing = TheHost().List(path);
        if (result)
            *result = listing.result;
        return listing.records;
    }
};

TEST_F(VafIndexTest, NamesMembersByOffsetAndSignature) {
    // (16,4) (20,4) then "BM" + 2 bytes at 16 and "RIFF" at 20.
    ByteWriter file;
    file.Le32(16).Le32(4).Le32(20).Le32(4).Text("BMxx").Text("RIFF");
    std::vector<HostRecord> members = List(dir_.Write("a.vaf", file.bytes()));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0].Name(), "00000010.BMP");
    EXPECT_EQ(members[1].Name(), "00000014.WAV");
    for (const HostRecord& info : members) {
        EXPECT_EQ(info.compsize, 4u);
        EXPECT_EQ(info.filesize, 4u);
    }
    EXPECT_EQ(members[0].position, 16u);
    EXPECT_EQ(members[1].position, 20u);
}

TEST_F(VafIndexTest, SignatureChoosesTheExtension) {
    struct Case {
        const char* head;
        const char* expectedName;
    };
    const Case cases[] = {{"RIFF", "00000018.WAV"}, {"RIFX", "00000018"}, {"BMxy", "00000018.BMP"},
                          {"bm..", "00000018"},     {"MB..", "00000018"}, {"\0\0\0\0", "00000018"}};
    for (const Case& c : cases) {
        // Members (24, 4) and (28, 4): the first carries the signature under test.
        ByteWriter file;
        file.Le32(24).Le32(4).Le32(28).Le32(4).Le32(0).Le32(0);
        file.Bytes(Bytes(c.head, c.head + 4)).Text("tail");
        // A new file each time: the same path would be served from the cache.
        std::vector<HostRecord> members = List(dir_.Write(
            std::string("sig-") + c.expectedName + std::to_string(&c - cases), file.bytes()));
        ASSERT_EQ(members.size(), 2u) << c.expectedName;
        EXPECT_EQ(members[0].Name(), c.expectedName);
    }
}

TEST_F(VafIndexTest, ShortMemberIsNamedByTheBytesAfterIt) {
    // (24,0) (24,1) (28,4): the empty and the one-byte member start at "BMxx".
    ByteWriter file;
    file.Le32(24).Le32(0).Le32(24).Le32(1).Le32(28).Le32(4).Text("BMxx").Text("tail");
    std::vector<HostRecord> members = List(dir_.Write("short.vaf", file.bytes()));
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0].Name(), "00000018.BMP");
    EXPECT_EQ(members[1].Name(), "00000018.BMP");
    EXPECT_EQ(members[2].Name(), "0000001C");
}

TEST_F(VafIndexTest, LastMemberShorterThanASignatureFailsTheLoad) {
    // (16,2) (18,2): accepted by the scan, but only 2 bytes remain at 18.
    ByteWriter file;
    file.Le32(16).Le32(2).Le32(18).Le32(2).Text("BMxx");
    std::string path = dir_.Write("cut.vaf", file.bytes());
    EXPECT_EQ(IsSupported(path.c_str(), 0), 1);
    Result result = ResultOk;
    List(path, &result);
    EXPECT_EQ(result, ResultReadError);
}

TEST_F(VafIndexTest, RecordsCarryTheMethodAndNothingElse) {
    std::vector<HostRecord> members =
        List(dir_.Write("r.vaf", WriteVafArchive({Bytes(10, 1), Bytes(5, 2)})));
    ASSERT_EQ(members.size(), 2u);
    for (const HostRecord& info : members) {
        EXPECT_EQ(info.method, "Quorlend");
        EXPECT_EQ(info.timestamp, 0u);
        EXPECT_EQ(info.crc, 0u);
        EXPECT_TRUE(info.TextFieldsZeroFilled()) << "bytes after the name must be zero";
    }
}

} // namespace
} // namespace quorlend::testing
