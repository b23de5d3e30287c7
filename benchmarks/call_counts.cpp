// What the archive calls cost in system calls, as a viewer makes them: the
// first GetArchiveInfo of a 2,000-member archive, then GetFile of every
// member of the cached archive in turn. Built natively (the exports linked
// in) and for Windows (QUORLEND.SPI loaded, tests/win32/ModuleHost.cpp).
// scripts/measure-call-counts.sh runs it under strace and counts the opens
// and reads between the markers it writes to stderr; the program itself
// prints the time per call.
//
//   call_counts bin|vaf [PATH-OF-QUORLEND.SPI]
#include "tests/support/ArchiveWriters.h"
#include "tests/support/Host.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/SampleData.h"
#include "tests/support/TempFiles.h"

#ifdef _WIN32
#include "tests/win32/HostModule.h"
#else
#include "plugin/ModuleEntry.h"
#endif

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using namespace quorlend::testing;

constexpr uint32_t Members = 2000;

// Members of 64 bytes of text, as the archive benchmarks list and fetch.
Bytes ManySmallMembers(bool bin) {
    const Bytes text = EnglishLikeText(64);
    if (!bin)
        return WriteVafArchive(std::vector<Bytes>(Members, text));
    LzwEncodeOptions acp;
    acp.acpForm = true;
    const Bytes stored = LzwEncode(text, acp);
    std::vector<BinMember> list;
    for (uint32_t k = 0; k < Members; ++k)
        list.push_back({"member" + std::to_string(k), stored});
    return WriteBinArchive(list);
}

// A line the strace log shows as one write, to find the measured calls by.
void Mark(const char* what) {
    std::fprintf(stderr, "@@%s\n", what);
    std::fflush(stderr);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || (std::strcmp(argv[1], "bin") != 0 && std::strcmp(argv[1], "vaf") != 0)) {
        std::fprintf(stderr, "usage: call_counts bin|vaf [PATH-OF-QUORLEND.SPI]\n");
        return 2;
    }
    const bool bin = std::strcmp(argv[1], "bin") == 0;
#ifdef _WIN32
    if (argc > 2)
        quorlend::host::SetModulePath(argv[2]);
#else
    std::optional<quorlend::ModuleSession> module{std::in_place};
#endif
    TempDir dir;
    const std::string path = dir.Write(bin ? "every.bin" : "every.vaf", ManySmallMembers(bin));
    Host& host = TheHost();

    Mark("listing-begin");
    const HostListing listing = host.List(path);
    Mark("listing-end");
    if (listing.result != 0 || listing.records.size() != Members) {
        std::fprintf(stderr, "listing failed: %d, %zu records\n", listing.result,
                     listing.records.size());
        return 1;
    }

    using Clock = std::chrono::steady_clock;
    Mark("calls-begin");
    const Clock::time_point start = Clock::now();
    for (const HostRecord& record : listing.records) {
        if (host.Extract(path, record.position).result != 0) {
            std::fprintf(stderr, "GetFile failed at position %u\n", record.position);
            return 1;
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    Mark("calls-end");
    std::printf("%s: %u GetFile calls on the cached archive in %.1f ms (%.1f us per call)\n",
                bin ? "BIN" : "VAF", Members, ms, 1000.0 * ms / Members);
    return 0;
}
