// Speed of the archive calls around the codecs: BIN and VCT listings with
// small and large members (the listing peeks at each member's first codes),
// what the cache's check of the file at the path costs a GetFile on a cached
// archive, every member of a cached 2,000-member BIN and VAF fetched in turn,
// and the first listing of such a BIN. Rates are members/s for the listings.
#include "common/Result.h"
#include "platform/Platform.h"
#include "plugin/Exports.h"
#include "plugin/ModuleEntry.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/LzwEncoder.h"
#include "tests/support/TempFiles.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using namespace quorlend;
using namespace quorlend::testing;

TempDir& Dir() {
    static TempDir dir;
    return dir;
}

// Words drawn from a small vocabulary: text that packs like prose.
Bytes WordText(size_t size) {
    static const char* const words[] = {"the ", "archive ", "member ",  "of ",   "a ", "picture ",
                                        "and ", "sound ",   "listing ", "size ", "\n"};
    std::mt19937 random(11);
    Bytes text;
    while (text.size() < size) {
        const char* word = words[random() % (sizeof words / sizeof words[0])];
        for (; *word && text.size() < size; ++word)
            text.push_back(uint8_t(*word));
    }
    return text;
}

// Two copies of one archive listed in turn, so every listing loads its index.
void ListInTurn(benchmark::State& state, const Bytes& archive, const std::string& name,
                uint32_t members) {
    std::string paths[2] = {Dir().Write("a-" + name, archive), Dir().Write("b-" + name, archive)};
    ModuleSession session;
    size_t turn = 0;
    for (auto _ : state) {
        platform::MemoryHandle listing = nullptr;
        if (GetArchiveInfo(paths[turn++ & 1].c_str(), 0, 0, &listing) != ResultOk) {
            state.SkipWithError("listing failed");
            return;
        }
        platform::FreeMovable(listing);
    }
    state.counters["members/s"] = benchmark::Counter(double(members) * double(state.iterations()),
                                                     benchmark::Counter::kIsRate);
    state.counters["archive MB"] = archive.size() / 1e6;
}

constexpr uint32_t ListedMembers = 2000;

void BM_BinListing(benchmark::State& state) {
    const size_t memberSize = size_t(state.range(0));
    LzwEncodeOptions acp;
    acp.acpForm = true;
    const Bytes stored = LzwEncode(WordText(memberSize), acp);
    std::vector<BinMember> list;
    for (uint32_t k = 0; k < ListedMembers; ++k)
        list.push_back({"member" + std::to_string(k), stored});
    ListInTurn(state, WriteBinArchive(list), std::to_string(memberSize) + ".bin", ListedMembers);
}

void BM_VctListing(benchmark::State& state) {
    const size_t memberSize = size_t(state.range(0));
    const Bytes stored = LzwEncode(WordText(memberSize));
    std::vector<VctMember> list;
    for (uint32_t k = 0; k < ListedMembers; ++k)
        list.push_back({"M" + std::to_string(k), "TXT", stored});
    ListInTurn(state, WriteVctArchive(list), std::to_string(memberSize) + ".vct", ListedMembers);
}

// GetFile of a small member of the cached archive: the cache check (one
// query of the file at the path), the lookup and the copy.
void BM_GetFileCached(benchmark::State& state) {
    const std::string path =
        Dir().Write("cached.vaf", WriteVafArchive({Bytes(64, 'a'), Bytes(64, 'b')}));
    ModuleSession session;
    platform::MemoryHandle listing = nullptr;
    if (GetArchiveInfo(path.c_str(), 0, 0, &listing) != ResultOk) {
        state.SkipWithError("listing failed");
        return;
    }
    platform::FreeMovable(listing);
    for (auto _ : state) {
        platform::MemoryHandle member = nullptr;
        if (GetFile(path.c_str(), 16, &member, 0x100, nullptr, 0) != ResultOk) {
            state.SkipWithError("extraction failed");
            return;
        }
        platform::FreeMovable(member);
    }
}

// Every member of a cached 2,000-member archive fetched once, as a viewer
// paging through it calls GetFile: each call is the cache check and the
// member's own read (and decoding, for BIN). One iteration is 2,000 calls.
void GetEveryMember(benchmark::State& state, const Bytes& archive, const std::string& name) {
    const std::string path = Dir().Write(name, archive);
    ModuleSession session;
    platform::MemoryHandle listing = nullptr;
    if (GetArchiveInfo(path.c_str(), 0, 0, &listing) != ResultOk) {
        state.SkipWithError("listing failed");
        return;
    }
    std::vector<uint32_t> positions;
    const uint8_t* records = static_cast<const uint8_t*>(platform::LockMovable(listing));
    for (const uint8_t* record = records; record && record[0] != 0; record += 428)
        positions.push_back(uint32_t(record[8]) | uint32_t(record[9]) << 8 |
                            uint32_t(record[10]) << 16 | uint32_t(record[11]) << 24);
    platform::UnlockMovable(listing);
    platform::FreeMovable(listing);
    if (positions.size() != ListedMembers) {
        state.SkipWithError("unexpected listing");
        return;
    }
    for (auto _ : state) {
        for (uint32_t position : positions) {
            platform::MemoryHandle member = nullptr;
            if (GetFile(path.c_str(), position, &member, 0x100, nullptr, 0) != ResultOk) {
                state.SkipWithError("extraction failed");
                return;
            }
            platform::FreeMovable(member);
        }
    }
    state.counters["calls/s"] = benchmark::Counter(
        double(ListedMembers) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A BIN of ListedMembers small members, each the same packed text.
Bytes ManySmallMembersBin() {
    LzwEncodeOptions acp;
    acp.acpForm = true;
    const Bytes stored = LzwEncode(WordText(64), acp);
    std::vector<BinMember> list;
    for (uint32_t k = 0; k < ListedMembers; ++k)
        list.push_back({"member" + std::to_string(k), stored});
    return WriteBinArchive(list);
}

void BM_GetFileEveryMemberBin(benchmark::State& state) {
    GetEveryMember(state, ManySmallMembersBin(), "every.bin");
}

void BM_GetFileEveryMemberVaf(benchmark::State& state) {
    std::vector<Bytes> list;
    for (uint32_t k = 0; k < ListedMembers; ++k)
        list.push_back(WordText(64));
    GetEveryMember(state, WriteVafArchive(list), "every.vaf");
}

// The first listing of a 2,000-member BIN of small members: the probe chain
// and the index load, nothing cached (two copies listed in turn).
void BM_FirstBinListing(benchmark::State& state) {
    ListInTurn(state, ManySmallMembersBin(), "first.bin", ListedMembers);
}

// The check alone: what the cache adds to every call on a cached archive.
void BM_FileIdentityQuery(benchmark::State& state) {
    const std::string path = Dir().Write("identity.vaf", WriteVafArchive({Bytes(64, 'a')}));
    platform::FileIdentity identity;
    for (auto _ : state) {
        if (!platform::QueryFileIdentity(path.c_str(), identity)) {
            state.SkipWithError("query failed");
            return;
        }
        benchmark::DoNotOptimize(identity);
    }
}

BENCHMARK(BM_BinListing)->Arg(1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VctListing)->Arg(1024)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFileCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FileIdentityQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetFileEveryMemberBin)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetFileEveryMemberVaf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstBinListing)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
