/*
 * Carries out a HostCall through the Host and folds the different answers into one HostOutcome, so
 * that outcomes of any two calls can be compared alike. HostCallsFor uses the same path to list an
 * archive, then derives lookups and extractions from the records it got.
 */
#include "tests/hardening/HostCallSequence.h"

namespace quorlend::hardening {
namespace {

// Changes only A to Z, independent of the locale; other bytes pass through.
std::string LowerCase(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

} // namespace

std::string HostCall::Describe() const {
    switch (kind) {
    case CallKind::IsSupported:
        return "IsSupported";
    case CallKind::List:
        return "GetArchiveInfo";
    case CallKind::Lookup:
        return "GetFileInfo(" + memberName + ")";
    case CallKind::LookupIgnoringCase:
        return "GetFileInfo(" + memberName + ", 0x80)";
    case CallKind::Extract:
        return "GetFile(" + std::to_string(position) + ")";
    }
    return "?";
}

// Fields that a kind of call does not set keep their defaults. IsSupported, for example, leaves
// outputUntouched and unlocked true, so a caller can test both without looking at the kind.
HostOutcome Perform(Host& host, const HostCall& call, const std::string& path) {
    HostOutcome outcome;
    switch (call.kind) {
    case CallKind::IsSupported:
        outcome.result = host.IsSupported(path);
        break;
    case CallKind::List: {
        testing::HostListing listing = host.List(path);
        outcome.result = listing.result;
        outcome.outputUntouched = listing.handleUntouched;
        outcome.unlocked = listing.lockCount == 0;
        outcome.records = std::move(listing.records);
        outcome.blockSize = listing.blockSize;
        break;
    }
    case CallKind::Lookup:
    case CallKind::LookupIgnoringCase: {
        testing::HostLookup lookup = host.Lookup(
            path, call.memberName, call.kind == CallKind::LookupIgnoringCase ? 0x80 : 0);
        outcome.result = lookup.result;
        outcome.outputUntouched = lookup.recordUntouched;
        // A failed lookup leaves records empty, so whatever the record variable held cannot enter
        // a comparison of outcomes.
        if (lookup.result == ResultOk)
            outcome.records.push_back(std::move(lookup.record));
        break;
    }
    case CallKind::Extract: {
        testing::HostMember member = host.Extract(path, call.position);
        outcome.result = member.result;
        outcome.outputUntouched = member.handleUntouched;
        outcome.unlocked = member.lockCount == 0;
        outcome.bytes = std::move(member.bytes);
        outcome.blockSize = member.blockSize;
        break;
    }
    }
    return outcome;
}

std::vector<HostCall> HostCallsFor(Host& host, const std::string& path) {
    // The listing must stay second, since calls[1] is performed below to find the members.
    std::vector<HostCall> calls{{CallKind::IsSupported, "", 0}, {CallKind::List, "", 0}};
    HostOutcome listing = Perform(host, calls[1], path);
    // A failed listing yields just these two calls, as an empty archive does; the tests require
    // more than two before they go on.
    if (listing.result != 0)
        return calls;
    for (size_t i = 0; i < listing.records.size(); ++i) {
        const std::string name = listing.records[i].Name();
        calls.push_back({CallKind::Lookup, name, 0});
        // One lookup ignoring case is enough per archive, so two members give 2 + 3 + 2 = 7 calls.
        if (i == 0)
            calls.push_back({CallKind::LookupIgnoringCase, LowerCase(name), 0});
        // GetFile is addressed by the position stored in the record, not by the index i.
        calls.push_back({CallKind::Extract, "", listing.records[i].position});
    }
    return calls;
}

int PrimeCache(Host& host, const std::string& path) {
    return Perform(host, {CallKind::List, "", 0}, path).result;
}

} // namespace quorlend::hardening
