#pragma once
// The archive calls as a host makes them, written once for every way of
// reaching the module. A backend makes each call, takes over and frees any
// block it hands over, and decodes what it got into the plain structs below,
// so that a table of cases never sees how wide a record is or how a block is
// read. Two backends exist, bound at link time through TheHost():
//   tests/support/DirectHost.cpp  the exports linked into the test program;
//   tests/win32/ModuleHost.cpp    QUORLEND.SPI loaded with LoadLibraryA.
// Another module or another set of entry points (wider records, wide-character
// paths) is one more Host subclass; the tables stay as they are.
#include "common/Result.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorlend::testing {

// A member record, field by field, whatever its layout in the call.
struct HostRecord {
    std::string method; // the 8 bytes as they are
    uint32_t position = 0;
    uint32_t compsize = 0;
    uint32_t filesize = 0;
    uint32_t timestamp = 0;
    std::vector<uint8_t> path;     // the whole field
    std::vector<uint8_t> filename; // the whole field
    uint32_t crc = 0;
    bool upperHalvesZero = true; // 64-bit records: the numbers' upper halves and the padding

    std::string Name() const; // filename up to its terminator
    // Every byte of both text fields after the name (or after nothing, for
    // path) is zero.
    bool TextFieldsZeroFilled() const;
    bool operator==(const HostRecord& other) const;
    bool operator!=(const HostRecord& other) const { return !(*this == other); }
};

// GetArchiveInfo.
struct HostListing {
    int result = ResultUnknownFormat;
    bool handleUntouched = true;     // on failure: the host's variable kept its value
    std::vector<HostRecord> records; // before the end marker
    uint32_t blockSize = 0;          // of the listing block
    uint32_t recordSize = 0;         // of one record in it
    uint32_t lockCount = 0;          // as handed over
    bool lockable = false;
    bool endMarker = false; // a record whose first byte is 0 follows the last

    // One record per member, then the end marker and nothing after it.
    bool WellFormed() const {
        return lockable && endMarker && blockSize == (records.size() + 1) * recordSize;
    }
};

// GetFileInfo.
struct HostLookup {
    int result = ResultUnknownFormat;
    bool recordUntouched = true; // on failure: every byte of the host's record kept its value
    HostRecord record;
};

// GetFile into memory.
struct HostMember {
    int result = ResultUnknownFormat;
    bool handleUntouched = true;
    std::vector<uint8_t> bytes; // the whole block
    uint32_t blockSize = 0;     // the block's size as the memory calls give it
    uint32_t lockCount = 0;
    bool lockable = false;
};

class Host {
public:
    virtual ~Host() = default;
    virtual const char* Name() const = 0;
    virtual int PluginInfo(int infoNumber, char* buffer, int bufferLength) = 0;
    virtual int IsSupported(const std::string& path, uint32_t fileHead = 0) = 0;
    virtual HostListing List(const std::string& path, int32_t offset = 0, uint32_t flags = 0) = 0;
    virtual HostLookup Lookup(const std::string& path, const std::string& memberName,
                              uint32_t flags = 0) = 0;
    virtual HostMember Extract(const std::string& path, uint32_t position,
                               uint32_t flags = 0x100) = 0;
};

// The backend this program is linked with.
Host& TheHost();

// A test with the module ready for the host's calls and a private folder for
// its archives. The direct backend attaches the module for the test's run
// and checks at the end that nothing was left allocated or open; the module
// backend checks that QUORLEND.SPI is loaded.
class HostTest : public ::testing::Test {
protected:
    HostTest();
    ~HostTest() override;
    void SetUp() override;

    Host& host_;
    TempDir dir_;

private:
    struct Attachment;
    std::unique_ptr<Attachment> attachment_;
};

// The listing's records, with a test failure when the call fails or its
// block breaks a rule (locked, sized wrongly, no end marker).
std::vector<HostRecord> ListRecords(Host& host, const std::string& path);
// The member's bytes, with a test failure when the call fails or hands the
// block over locked.
std::vector<uint8_t> ExtractBytes(Host& host, const std::string& path, uint32_t position);

// A member that is listed but cannot be delivered: found by its name with
// the listing's record, and refused by GetFile with `code`, the host's
// variable left alone.
void ExpectListedButRefused(Host& host, const std::string& path, const HostRecord& record,
                            Result code);

// A member record as every kind writes it: method "Quorlend", these numbers,
// timestamp and crc 0, an empty path, the name, and zeros after it.
::testing::AssertionResult IsMemberRecord(const HostRecord& record, uint32_t position,
                                          uint32_t compsize, uint32_t filesize,
                                          const std::string& name);

// The record of the ANSI entry points: 428 bytes, or 448 in a 64-bit Windows
// program (the 64-bit module's, with its numbers 64 bits wide).
#if defined(_WIN64)
constexpr uint32_t AnsiRecordSize = 448;
#else
constexpr uint32_t AnsiRecordSize = 428;
#endif
HostRecord DecodeAnsiRecord(const uint8_t* bytes);
// A listing block of records of `recordSize` bytes, read with `decode`.
void DecodeListingBlock(const std::vector<uint8_t>& block, uint32_t recordSize,
                        HostRecord (*decode)(const uint8_t*), HostListing& listing);

// What a host's record holds before a call that must not write it.
constexpr uint8_t UntouchedRecordByte = 0xA5;

} // namespace quorlend::testing
