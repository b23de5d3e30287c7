// The VAF index: how members are counted and named (which files are
// archives is in ProbeTest.cpp).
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
