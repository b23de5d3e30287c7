/*
 * Turns the raw records a host receives into HostRecord values and checks them for the tests.
 * DecodeListingBlock walks a listing block and hands each record it finds to a decoder such as
 * DecodeAnsiRecord. ListRecords, ExtractBytes and ExpectListedButRefused work one level up: they
 * drive a Host and report what comes back wrong as test failures. IsMemberRecord compares one
 * decoded record with the values meant for it.
 */
#include "tests/support/Host.h"

#include <algorithm>

namespace quorlend::testing {
namespace {

// Each byte is widened before its shift, since uint8_t promotes to int and a high top byte shifted
// by 24 would not fit there. The bytes 2C 01 00 00 give 300.
uint32_t Le32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

bool ZeroFrom(const std::vector<uint8_t>& field, size_t from) {
    return std::all_of(field.begin() + std::ptrdiff_t(std::min(from, field.size())), field.end(),
                       [](uint8_t b) { return b == 0; });
}

} // namespace

// Without a zero byte the whole field is the name, and TextFieldsZeroFilled then has nothing left
// to check in it.
std::string HostRecord::Name() const {
    const auto end = std::find(filename.begin(), filename.end(), uint8_t(0));
    return std::string(filename.begin(), end);
}

bool HostRecord::TextFieldsZeroFilled() const {
    return ZeroFrom(path, 0) && ZeroFrom(filename, Name().size());
}

// Both text fields are compared whole, including the bytes after the terminator; upperHalvesZero
// takes no part.
bool HostRecord::operator==(const HostRecord& other) const {
    return method == other.method && position == other.position && compsize == other.compsize &&
           filesize == other.filesize && timestamp == other.timestamp && path == other.path &&
           filename == other.filename && crc == other.crc;
}

// Reads AnsiRecordSize bytes with no check of its own, so the caller must have that many.
HostRecord DecodeAnsiRecord(const uint8_t* bytes) {
    HostRecord record;
    record.method.assign(reinterpret_cast<const char*>(bytes), 8);
#if defined(_WIN64)
    // Each number is 8 bytes wide here, low half first, so its upper half, tested below, lies 4
    // bytes after the low one.
    record.position = Le32(bytes + 8);
    record.compsize = Le32(bytes + 16);
    record.filesize = Le32(bytes + 24);
    record.timestamp = Le32(bytes + 32);
    record.path.assign(bytes + 40, bytes + 240);
    record.filename.assign(bytes + 240, bytes + 440);
    record.crc = Le32(bytes + 440);
    record.upperHalvesZero = Le32(bytes + 12) == 0 && Le32(bytes + 20) == 0 &&
                             Le32(bytes + 28) == 0 && Le32(bytes + 36) == 0 &&
                             Le32(bytes + 444) == 0;
#else
    record.position = Le32(bytes + 8);
    record.compsize = Le32(bytes + 12);
    record.filesize = Le32(bytes + 16);
    record.timestamp = Le32(bytes + 20);
    record.path.assign(bytes + 24, bytes + 224);
    record.filename.assign(bytes + 224, bytes + 424);
    record.crc = Le32(bytes + 424);
#endif
    return record;
}

void DecodeListingBlock(const std::vector<uint8_t>& block, uint32_t recordSize,
                        HostRecord (*decode)(const uint8_t*), HostListing& listing) {
    listing.recordSize = recordSize;
    size_t at = 0;
    // Stops at a zero first byte or when less than a whole record is left. With 428-byte records
    // and two members, a 1284-byte block is read at 0 and 428 and the marker is found at 856. A
    // marker cut short still sets endMarker; the size comparison in WellFormed catches that, using
    // the blockSize the caller fills in.
    for (; at + recordSize <= block.size() && block[at] != 0; at += recordSize)
        listing.records.push_back(decode(block.data() + at));
    listing.endMarker = at < block.size() && block[at] == 0;
}

::testing::AssertionResult IsMemberRecord(const HostRecord& record, uint32_t position,
                                          uint32_t compsize, uint32_t filesize,
                                          const std::string& name) {
    auto failure = [&] {
        return ::testing::AssertionFailure()
               << "record of \"" << record.Name() << "\" at " << record.position << ", "
               << record.compsize << " stored, " << record.filesize << " listed: ";
    };
    if (record.method != "Quorlend")
        return failure() << "method \"" << record.method << "\"";
    if (record.position != position || record.compsize != compsize || record.filesize != filesize)
        return failure() << "meant " << position << ", " << compsize << ", " << filesize;
    if (record.timestamp != 0 || record.crc != 0)
        return failure() << "timestamp " << record.timestamp << ", crc " << record.crc;
    if (record.Name() != name)
        return failure() << "meant the name \"" << name << "\"";
    if (!record.TextFieldsZeroFilled())
        return failure() << "bytes after the name or in the path are not 0";
    if (!record.upperHalvesZero)
        return failure() << "the upper halves of the 64-bit numbers or the padding are not 0";
    return ::testing::AssertionSuccess();
}

std::vector<HostRecord> ListRecords(Host& host, const std::string& path) {
    HostListing listing = host.List(path);
    EXPECT_EQ(listing.result, ResultOk) << path;
    // EXPECT_EQ does not leave the function, so a failed call returns here, before the checks that
    // need a block. The caller gets an empty vector.
    if (listing.result != ResultOk)
        return {};
    EXPECT_EQ(listing.lockCount, 0u) << "the listing reaches the host unlocked";
    EXPECT_TRUE(listing.WellFormed()) << "a listing block of " << listing.blockSize << " bytes for "
                                      << listing.records.size() << " records";
    return listing.records;
}

std::vector<uint8_t> ExtractBytes(Host& host, const std::string& path, uint32_t position) {
    HostMember member = host.Extract(path, position);
    EXPECT_EQ(member.result, ResultOk) << path << " at " << position;
    if (member.result != ResultOk)
        return {};
    EXPECT_EQ(member.lockCount, 0u) << "members reach the host unlocked";
    EXPECT_TRUE(member.lockable);
    return member.bytes;
}

void ExpectListedButRefused(Host& host, const std::string& path, const HostRecord& record,
                            Result code) {
    const HostLookup lookup = host.Lookup(path, record.Name());
    // ASSERT_EQ leaves only this function; the calling test runs on unless it checks for the
    // failure itself.
    ASSERT_EQ(lookup.result, ResultOk);
    EXPECT_EQ(lookup.record, record);
    const HostMember member = host.Extract(path, record.position);
    EXPECT_EQ(member.result, code);
    EXPECT_TRUE(member.handleUntouched);
}

} // namespace quorlend::testing
