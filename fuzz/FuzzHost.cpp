/*
 * Plays the part of a host program: puts the fuzzer's bytes into a real file, then calls the
 * module's exports on that path and aborts on the first answer that breaks their contract.
 * DriveExports copies the records out of the listing block, and their positions and names then
 * feed GetFile and GetFileInfo. Blocks received on success are locked, read and freed here, so the
 * live counts must be zero at the end. BeginInput has to come first, since it sets the allocation
 * limit the module runs under.
 */
#include "fuzz/FuzzHost.h"

#include "common/Result.h"
#include "platform/FaultHooks.h"
#include "plugin/Exports.h"
#include "plugin/ModuleEntry.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace quorlend::fuzz {
namespace {

namespace faults = platform::faults;

constexpr uint32_t MaxMembersExtracted = 64;
constexpr uint32_t MaxLookups = 4;

// The one set of codes accepted from GetArchiveInfo, GetFile and GetFileInfo; a name that is not
// found must also answer with one of these.
bool IsArchiveCallResult(int result) {
    return result == ResultOk || result == ResultUnknownFormat || result == ResultNoMemory ||
           result == ResultReadError;
}

void RequireRecordShape(const FileInfo& record) {
    Require(std::memcmp(record.method, MethodName, sizeof MethodName) == 0,
            "a record without \"Quorlend\" in method");
    Require(std::memchr(record.filename, 0, sizeof record.filename) != nullptr,
            "a record whose filename is not terminated");
    Require(record.path[0] == 0 && record.timestamp == 0 && record.crc == 0,
            "a record with a path, timestamp or crc");
}

// Reads every byte of a block handed over, as a host's reader would, then
// frees it.
void ConsumeBlock(platform::MemoryHandle block) {
    Require(platform::MovableLockCount(block) == 0, "a block handed over locked");
    const uint32_t size = platform::MovableSize(block);
    if (size) {
        // Volatile keeps the compiler from dropping reads whose sum is unused, so a sanitizer sees
        // each byte touched.
        auto* bytes = static_cast<volatile const uint8_t*>(platform::LockMovable(block));
        Require(bytes != nullptr, "a block the host cannot lock");
        uint8_t sum = 0;
        for (uint32_t i = 0; i < size; ++i)
            sum = uint8_t(sum + bytes[i]);
        (void)sum;
        platform::UnlockMovable(block);
    }
    // Empty blocks are freed too, or the live count would stay above zero.
    platform::FreeMovable(block);
}

} // namespace

void BeginInput() {
    faults::LimitAllocationSize(MaxAllocation);
}

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "broken promise: %s\n", what);
        std::abort();
    }
}

// The path is fixed by the first call; later calls overwrite that same file and their fileName has
// no effect.
const std::string& WriteInputFile(const uint8_t* data, size_t size, const char* fileName) {
    // One folder per process, so that parallel fuzzers never share a file;
    // removed when the process ends.
    static const std::string path = [fileName] {
        namespace fs = std::filesystem;
        static fs::path folder =
            fs::temp_directory_path() / ("quorlend-fuzz-" + std::to_string(getpid()));
        fs::create_directories(folder);
        // Registered after the static folder is constructed, so it runs before that folder is
        // destroyed and can still use it.
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        });
        return (folder / fileName).string();
    }();
    FILE* file = std::fopen(path.c_str(), "wb");
    Require(file != nullptr, "cannot write the input file");
    if (size)
        Require(std::fwrite(data, 1, size, file) == size, "cannot write the input file");
    std::fclose(file);
    return path;
}

void DriveExports(const std::string& path) {
    const char* p = path.c_str();
    {
        // The inner scope ends the session before RequireNothingAlive counts, so memory held until
        // detach is not taken for a leak.
        ModuleSession module;
        const int supported = IsSupported(p, 0);
        Require(supported == 0 || supported == 1, "IsSupported answered neither 0 nor 1");

        platform::MemoryHandle listing = nullptr;
        const int listed = GetArchiveInfo(p, 0, 0, &listing);
        Require(IsArchiveCallResult(listed), "GetArchiveInfo gave a result code outside the set");
        std::vector<FileInfo> records;
        if (listed == ResultOk) {
            Require(platform::MovableLockCount(listing) == 0, "a listing handed over locked");
            const uint32_t size = platform::MovableSize(listing);
            // At least one record is required because the end marker takes one; this also keeps
            // the subtraction below from wrapping. A block of four records gives count 3, a lone
            // marker gives 0.
            Require(size >= sizeof(FileInfo) && size % sizeof(FileInfo) == 0,
                    "a listing block that is not whole records");
            const uint32_t count = size / uint32_t(sizeof(FileInfo)) - 1;
            auto* bytes = static_cast<const uint8_t*>(platform::LockMovable(listing));
            Require(bytes != nullptr, "a listing the host cannot lock");
            Require(bytes[count * sizeof(FileInfo)] == 0, "a listing without its end marker");
            records.resize(count);
            std::memcpy(records.data(), bytes, count * sizeof(FileInfo));
            platform::UnlockMovable(listing);
            platform::FreeMovable(listing);
        } else {
            Require(listing == nullptr, "GetArchiveInfo wrote the handle on a failure");
        }

        for (size_t i = 0; i < records.size() && i < MaxMembersExtracted; ++i) {
            RequireRecordShape(records[i]);
            platform::MemoryHandle member = nullptr;
            const int got =
                GetFile(p, records[i].position, &member, FlagMemberToMemory, nullptr, 0);
            Require(IsArchiveCallResult(got), "GetFile gave a result code outside the set");
            if (got == ResultOk)
                ConsumeBlock(member);
            else
                Require(member == nullptr, "GetFile wrote the handle on a failure");
        }

        for (size_t i = 0; i < records.size() && i < MaxLookups; ++i) {
            for (uint32_t flags : {0u, uint32_t(FlagIgnoreCase)}) {
                FileInfo found;
                // The fill makes unwritten fields show: a filename left at 0xA5 has no terminator
                // and path[0] is not zero.
                std::memset(&found, 0xA5, sizeof found);
                const int looked = GetFileInfo(p, 0, records[i].filename, flags, &found);
                Require(looked == ResultOk, "a listed member was not found by its name");
                RequireRecordShape(found);
            }
        }
        FileInfo missing;
        std::memset(&missing, 0xA5, sizeof missing);
        // The input may really contain a member of this name, so success is accepted and checked
        // like a normal record.
        const int looked = GetFileInfo(p, 0, "no such member", 0, &missing);
        Require(IsArchiveCallResult(looked), "GetFileInfo gave a result code outside the set");
        if (looked == ResultOk)
            RequireRecordShape(missing);
        else
            for (size_t b = 0; b < sizeof missing; ++b)
                Require(reinterpret_cast<const uint8_t*>(&missing)[b] == 0xA5,
                        "GetFileInfo wrote the record on a failure");
    }
    RequireNothingAlive();
}

// Counts everything still open at the platform layer, so callers must first free their own blocks
// and let their archive objects go out of scope.
void RequireNothingAlive() {
    Require(faults::LiveBlocks() == 0, "a block was left allocated");
    Require(faults::OpenFiles() == 0, "a file was left open");
}

} // namespace quorlend::fuzz
