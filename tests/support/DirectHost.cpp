/*
 * Calls the module's exported functions directly and turns what they hand back into plain results.
 * Where an export fills a variable, DirectHost first plants a known value there, to tell later
 * whether a failed call wrote to it. CallReturned follows each export at once, and only then does
 * Take copy and free a returned block. HostTest keeps the module attached for the length of a test
 * and checks that no blocks or files are left behind.
 */
#include "tests/support/DirectHost.h"

#include "plugin/Exports.h"
#include "plugin/ModuleEntry.h"

#include <cstring>
#include <optional>

namespace quorlend::testing {
namespace {

namespace faults = platform::faults;

// A value the module could not have made, kept in the host's variable.
platform::MemoryHandle const UntouchedHandle = reinterpret_cast<platform::MemoryHandle>(0x5E17);

// One report per thread, so calls made on several threads do not overwrite each other's.
thread_local DirectCallReport lastCall;

// Must run before the host touches a returned block: otherwise the host's own lock could meet the
// armed failure or be counted as the module's.
void CallReturned() {
    lastCall.fired = faults::Fired();
    for (uint32_t op = 0; op < faults::OperationCount; ++op)
        lastCall.calls[op] = faults::Calls(faults::Operation(op));
    faults::Disarm();
}

// What the host learns of a block it took over; the block is freed.
struct TakenBlock {
    uint32_t lockCount = 0;
    bool lockable = false;
    std::vector<uint8_t> bytes;
};

TakenBlock Take(platform::MemoryHandle block) {
    TakenBlock taken;
    // Read before the lock below, so it shows the state in which the module handed the block over.
    taken.lockCount = platform::MovableLockCount(block);
    taken.bytes.resize(platform::MovableSize(block));
    // If the lock fails, bytes keeps the block's size but holds zeros, and lockable stays false;
    // the block is freed either way.
    if (const auto* data = static_cast<const uint8_t*>(platform::LockMovable(block))) {
        taken.lockable = true;
        std::memcpy(taken.bytes.data(), data, taken.bytes.size());
        platform::UnlockMovable(block);
    }
    platform::FreeMovable(block);
    return taken;
}

class DirectHost final : public Host {
public:
    const char* Name() const override { return "direct"; }

    int PluginInfo(int infoNumber, char* buffer, int bufferLength) override {
        const int result = GetPluginInfo(infoNumber, buffer, bufferLength);
        CallReturned();
        return result;
    }

    int IsSupported(const std::string& path, uint32_t fileHead) override {
        const int result = ::IsSupported(path.c_str(), fileHead);
        CallReturned();
        return result;
    }

    HostListing List(const std::string& path, int32_t offset, uint32_t flags) override {
        HostListing listing;
        platform::MemoryHandle list = UntouchedHandle;
        listing.result = GetArchiveInfo(path.c_str(), offset, flags, &list);
        CallReturned();
        // After a failure there is no block to take or free; the handle is only compared with the
        // planted value.
        if (listing.result != ResultOk) {
            listing.handleUntouched = list == UntouchedHandle;
            return listing;
        }
        TakenBlock block = Take(list);
        listing.blockSize = uint32_t(block.bytes.size());
        listing.lockCount = block.lockCount;
        listing.lockable = block.lockable;
        DecodeListingBlock(block.bytes, AnsiRecordSize, DecodeAnsiRecord, listing);
        return listing;
    }

    HostLookup Lookup(const std::string& path, const std::string& memberName,
                      uint32_t flags) override {
        HostLookup lookup;
        uint8_t bytes[AnsiRecordSize];
        static_assert(sizeof(HostFileInfo) == AnsiRecordSize, "the host's record");
        // The pattern goes in and out through a byte array, so the check after a failed call
        // covers the whole record, padding included.
        std::memset(bytes, UntouchedRecordByte, sizeof bytes);
        HostFileInfo info;
        std::memcpy(&info, bytes, sizeof info);
        lookup.result = GetFileInfo(path.c_str(), 0, memberName.c_str(), flags, &info);
        CallReturned();
        std::memcpy(bytes, &info, sizeof info);
        if (lookup.result == ResultOk) {
            lookup.record = DecodeAnsiRecord(bytes);
        } else {
            for (uint8_t b : bytes)
                lookup.recordUntouched &= b == UntouchedRecordByte;
        }
        return lookup;
    }

    HostMember Extract(const std::string& path, uint32_t position, uint32_t flags) override {
        HostMember member;
        platform::MemoryHandle block = UntouchedHandle;
        member.result = GetFile(path.c_str(), position, &block, flags, nullptr, 0);
        CallReturned();
        if (member.result != ResultOk) {
            member.handleUntouched = block == UntouchedHandle;
            return member;
        }
        TakenBlock taken = Take(block);
        // The size is read before the move further down empties the vector.
        member.blockSize = uint32_t(taken.bytes.size());
        member.lockCount = taken.lockCount;
        member.lockable = taken.lockable;
        member.bytes = std::move(taken.bytes);
        return member;
    }
};

} // namespace

const DirectCallReport& LastDirectCall() {
    return lastCall;
}

Host& TheHost() {
    static DirectHost host;
    return host;
}

// Members are initialised in this order, so the baseline is counted before the session exists.
// Swapping them would put blocks allocated while attaching into the baseline.
struct HostTest::Attachment {
    int32_t baselineBlocks = faults::LiveBlocks();
    std::optional<ModuleSession> module{std::in_place};
};

HostTest::HostTest() : host_(TheHost()), attachment_(std::make_unique<Attachment>()) {}

// Disarming comes first so that a failure still armed cannot strike while the module detaches. The
// baseline is copied out because the reset destroys it, and the counts are compared after the
// reset, when the session has let go of its blocks.
HostTest::~HostTest() {
    faults::Disarm();
    const int32_t baselineBlocks = attachment_->baselineBlocks;
    attachment_.reset();
    EXPECT_EQ(faults::LiveBlocks(), baselineBlocks) << "blocks left allocated";
    EXPECT_EQ(faults::OpenFiles(), 0) << "files left open";
}

void HostTest::SetUp() {}

} // namespace quorlend::testing
