// Sixteen host threads on the real QUORLEND.SPI at once: listings, lookups
// and member blocks of four archives (one per kind the writers make, then
// more VAF archives) in random interleavings, each compared with what one
// thread got before.
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/ArchiveWriters.h"
#include "tests/support/TempFiles.h"
#include "tests/win32/HostModule.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quorlend::host {
namespace {

constexpr uint32_t ThreadCount = 16;
constexpr uint32_t RoundsPerThread = 50;
constexpr size_t ArchiveCount = 4;

// What one call gave, in a form that can be compared. The starting result -100 is none of the host
// result codes, so an outcome that was never filled in cannot pass for a success.
struct Outcome {
    int result = -100;
    std::vector<uint8_t> bytes; // listing (end record's first byte only), record or member
    bool operator==(const Outcome& other) const {
        return result == other.result && bytes == other.bytes;
    }
};

enum class Call { List, Lookup, Extract };

struct HostCall {
    Call call;
    std::string name;
    uint32_t position;
};

// Makes one call and keeps its result code and bytes; after a failure the bytes stay empty. Blocks
// go through Receive, which frees them, so the many rounds do not pile up memory.
Outcome Perform(const Exports& module, const std::string& path, const HostCall& call) {
    Outcome outcome;
    HGLOBAL block = nullptr;
    switch (call.call) {
    case Call::List:
        outcome.result = module.GetArchiveInfo(path.c_str(), 0, 0, &block);
        if (outcome.result == 0) {
            ReceivedBlock received = Receive(block);
            // A listing of n members has n + 1 records, and the cut leaves n * RecordSize + 1
            // bytes. With two members and 428-byte records, 1284 bytes become 857.
            outcome.bytes = received.bytes;
            // Only the first byte of the end record means anything.
            if (outcome.bytes.size() >= RecordSize)
                outcome.bytes.resize(outcome.bytes.size() - RecordSize + 1);
            if (received.lockCount != 0)
                outcome.result = -200;
        }
        break;
    case Call::Lookup: {
        // The same fill before each lookup, so bytes the module leaves unwritten compare equal
        // between runs.
        std::vector<uint8_t> record(RecordSize, 0xA5);
        outcome.result =
            module.GetFileInfo(path.c_str(), 0, call.name.c_str(), 0x80, record.data());
        if (outcome.result == 0)
            outcome.bytes = record;
        break;
    }
    case Call::Extract:
        outcome.result =
            module.GetFile(path.c_str(), LONG(call.position), &block, 0x100, nullptr, 0);
        if (outcome.result == 0) {
            ReceivedBlock received = Receive(block);
            outcome.bytes = received.bytes;
            // A block that arrives locked gets a result of its own, so a lock count that appears
            // only under load counts as a mismatch too.
            if (received.lockCount != 0)
                outcome.result = -200;
        }
        break;
    }
    return outcome;
}

// The outcome reference[i] belongs to calls[i]. Both lists are complete before the first thread
// starts and are only read after that, so the threads share them without a lock.
struct StressArchive {
    std::string path;
    std::vector<HostCall> calls;
    std::vector<Outcome> reference;
};

TEST(HostStress, SixteenThreadsSeeWhatOneThreadSees) {
    ASSERT_NE(LoadedModule(), nullptr) << ModulePath();
    const Exports& module = ModuleExports();
    testing::TempDir dir;

    // Made once for the process: the leak check repeats this case and
    // measures the module's calls, not the writers' heap (the encoders'
    // tables leave the 64-bit heap a few pages larger now and then).
    static const std::vector<hardening::RepresentativeArchive> sources = [] {
        std::vector<hardening::RepresentativeArchive> made = hardening::RepresentativeArchives();
        // Fills the list up to ArchiveCount. The value of extra sets both length and content of
        // the first member: 20 bytes of 0, then 21 bytes of 1, so data taken from the wrong
        // archive would differ.
        for (uint32_t extra = 0; made.size() < ArchiveCount; ++extra)
            made.push_back({"VAF", "extra" + std::to_string(extra) + ".vaf",
                            testing::WriteVafArchive({testing::Bytes(20 + extra, uint8_t(extra)),
                                                      testing::Bytes(9, 0x42)})});
        return made;
    }();
    std::vector<StressArchive> archives;
    for (const auto& source : sources) {
        StressArchive archive;
        archive.path = dir.Write(source.fileName, source.bytes);
        archive.calls.push_back({Call::List, "", 0});
        Outcome listing = Perform(module, archive.path, archive.calls[0]);
        ASSERT_EQ(listing.result, 0) << source.fileName;
        // The listing still holds one byte of its end record, and the bound stops before it. An
        // archive with n members ends up with 1 + 2n calls.
        for (size_t at = 0; at + RecordSize <= listing.bytes.size(); at += RecordSize) {
            MemberRecord record = ReadRecord(listing.bytes.data() + at);
            archive.calls.push_back({Call::Lookup, record.Name(), 0});
            archive.calls.push_back({Call::Extract, "", record.position});
        }
        for (const HostCall& call : archive.calls)
            archive.reference.push_back(Perform(module, archive.path, call));
        archives.push_back(std::move(archive));
    }

    std::atomic<uint32_t> ready{0};
    std::atomic<uint32_t> mismatches{0};
    std::mutex guard;
    std::string first;
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < ThreadCount; ++t)
        threads.emplace_back([&, t] {
            // A fixed seed per thread repeats the same choice of calls in every run; only the
            // interleaving varies.
            std::mt19937 random(0xC0FFEE + t);
            ready.fetch_add(1);
            // Holds each thread back until all 16 are running, so that the early ones do not
            // finish before the late ones start.
            while (ready.load() < ThreadCount)
                std::this_thread::yield();
            for (uint32_t round = 0; round < RoundsPerThread; ++round) {
                const StressArchive& archive = archives[random() % archives.size()];
                const size_t which = random() % archive.calls.size();
                if (!(Perform(module, archive.path, archive.calls[which]) ==
                      archive.reference[which]) &&
                    mismatches.fetch_add(1) == 0) {
                    // Only the thread that saw the mismatch count at 0 gets here, so the text
                    // describes one mismatch. It is read after the joins.
                    std::lock_guard<std::mutex> hold(guard);
                    first = archive.path + " call " + std::to_string(which);
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0u) << "first: " << first;
}

} // namespace
} // namespace quorlend::host
