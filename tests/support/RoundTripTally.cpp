/*
 * Adds up round trips by name and prints the sums when the test program ends its run. The two
 * public counters feed one function that updates a shared map under a lock, and a global
 * googletest environment reads that map in its TearDown. The environment is registered during
 * static initialization and belongs to googletest from then on, so tests just call a counter after
 * a successful round trip.
 */
#include "tests/support/RoundTripTally.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <string>

namespace quorlend::testing {
namespace {

struct Tally {
    bool archives = false; // archives and members, or streams
    uint64_t rounds = 0;
    uint64_t members = 0;
    uint64_t bytes = 0;
};

// Guards the map and the tallies in it; both Count and TearDown hold it for their whole work.
std::mutex tallyLock;

// A local static is built on first use, so the map exists whichever unit's static code asks for it
// first. The map's order makes the lines come out sorted by name.
std::map<std::string, Tally>& Tallies() {
    static std::map<std::string, Tally> tallies;
    return tallies;
}

// One takes the singular, everything else the plural: "1 member", "0 members".
std::string Counted(uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

void PrintTally(const std::string& what, const Tally& tally) {
    std::string line = "round trips, " + what + ": ";
    if (tally.archives)
        line += Counted(tally.rounds, "archive", "archives") + ", " +
                Counted(tally.members, "member", "members");
    else
        line += Counted(tally.rounds, "stream", "streams");
    line += ", " + Counted(tally.bytes, "byte", "bytes");
    std::printf("%s\n", line.c_str());
}

// Prints the figures once every test has run (a program that counted none
// prints nothing).
class TallyPrinter : public ::testing::Environment {
public:
    void TearDown() override {
        std::lock_guard<std::mutex> guard(tallyLock);
        if (Tallies().empty())
            return;
        // The braces set just the archives flag; the figures start at 0 from their initializers.
        Tally archives{true}, streams{false};
        for (const auto& [what, tally] : Tallies()) {
            PrintTally(what, tally);
            // A reference, so the additions reach the chosen total and not a copy.
            Tally& all = tally.archives ? archives : streams;
            all.rounds += tally.rounds;
            all.members += tally.members;
            all.bytes += tally.bytes;
        }
        // A total over no rounds is left out, so a program that counted just codecs prints no
        // archive line.
        if (archives.rounds > 0)
            PrintTally("all archives", archives);
        if (streams.rounds > 0)
            PrintTally("all codecs", streams);
        std::fflush(stdout);
    }
};

// Registered before main runs the tests, from the unit every counting test
// links.
[[maybe_unused]] ::testing::Environment* const printer =
    ::testing::AddGlobalTestEnvironment(new TallyPrinter);

void Count(const char* what, bool archives, uint32_t members, uint64_t bytes) {
    std::lock_guard<std::mutex> guard(tallyLock);
    // The first count under a name creates its entry with zeros. The flag is set anew each time,
    // so one name must not serve both an archive kind and a codec: their figures would merge and
    // print in the form of the last call.
    Tally& tally = Tallies()[what];
    tally.archives = archives;
    tally.rounds += 1;
    tally.members += members;
    tally.bytes += bytes;
}

} // namespace

void CountArchiveRoundTrip(const char* kind, uint32_t members, uint64_t bytes) {
    Count(kind, true, members, bytes);
}

void CountCodecRoundTrip(const char* codec, uint64_t bytes) {
    Count(codec, false, 0, bytes);
}

} // namespace quorlend::testing
