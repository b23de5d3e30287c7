/*
 * Builds the same three kinds of archive through the library's own writers. The member lists
 * become ArchiveMember values, WriteArchiveOrStop runs the writer and copies out its result, and
 * for VCT the items are added to the finished bytes afterwards. An ArchiveMember points at its
 * caller's data, so the vectors passed in must stay alive and unchanged until the writer returns.
 */
#include "formats/BinWriter.h"
#include "formats/VafWriter.h"
#include "formats/VctWriter.h"
#include "tests/support/ArchiveWriters.h"

#include <cstdio>
#include <cstdlib>

namespace quorlend::testing {
namespace {

ArchiveMember StoredMember(const char* name, const Bytes& stored) {
    ArchiveMember member;
    member.name = name;
    member.storage = MemberStorage::Stored;
    member.bytes = stored.data();
    member.size = uint32_t(stored.size());
    return member;
}

uint32_t LoadLe32(const Bytes& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

void StoreLe32(Bytes& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

// The library writes VCT archives without items; the reader skips any, so
// an archive with items is that one with the items put in after the item
// count and every member's offset moved past them.
Bytes InsertVctItems(Bytes archive, uint8_t itemCount) {
    // These positions hold only while the archive has no items, so the offsets are patched before
    // the items go in. One member with two items: its offset moves from 37 to 43, the 6 bytes
    // inserted.
    constexpr size_t CountAt = 1, RecordsAt = 5, RecordSize = 32, OffsetInRecord = 24;
    const uint32_t count = LoadLe32(archive, CountAt);
    const uint32_t shift = 3 * uint32_t(itemCount);
    for (uint32_t k = 0; k < count; ++k) {
        size_t at = RecordsAt + RecordSize * k + OffsetInRecord;
        StoreLe32(archive, at, LoadLe32(archive, at) + shift);
    }
    Bytes items;
    for (uint32_t i = 0; i < itemCount; ++i)
        items.insert(items.end(), {0xA0, uint8_t(i), 0x5A});
    archive[0] = itemCount;
    archive.insert(archive.begin() + CountAt, items.begin(), items.end());
    return archive;
}

} // namespace

// Returns bytes and nothing else, so a refused fixture ends the whole program after naming the
// member and the fault, rather than letting tests run on a broken archive.
Bytes WriteArchiveOrStop(ArchiveWriterFn write, const std::vector<ArchiveMember>& members) {
    ArchiveLayout archive;
    WriteProblem problem;
    if (write(members.data(), uint32_t(members.size()), archive, problem) != ResultOk) {
        std::fprintf(stderr, "fixture archive refused: member %u: %s\n", unsigned(problem.member),
                     WriteFaultText(problem.fault));
        std::abort();
    }
    return Bytes(archive.data(), archive.data() + archive.size());
}

Bytes WriteVafArchive(const std::vector<Bytes>& members) {
    std::vector<ArchiveMember> list;
    for (const Bytes& member : members)
        list.push_back(StoredMember("", member));
    // The qualifier is needed: inside this namespace the plain name finds the function being
    // defined here.
    return WriteArchiveOrStop(quorlend::WriteVafArchive, list);
}

Bytes WriteBinArchive(const std::vector<BinMember>& members) {
    std::vector<ArchiveMember> list;
    for (const BinMember& member : members)
        list.push_back(StoredMember(member.name.c_str(), member.stored));
    return WriteArchiveOrStop(quorlend::WriteBinArchive, list);
}

Bytes WriteVctArchive(const std::vector<VctMember>& members, uint8_t itemCount) {
    // The joined names are all in place before c_str() is taken from any of them, because growing
    // the vector could move the strings and leave those pointers dangling. An empty extension adds
    // no dot.
    std::vector<std::string> names;
    for (const VctMember& member : members)
        names.push_back(member.extension.empty() ? member.name
                                                 : member.name + "." + member.extension);
    std::vector<ArchiveMember> list;
    for (size_t k = 0; k < members.size(); ++k)
        list.push_back(StoredMember(names[k].c_str(), members[k].stored));
    return InsertVctItems(WriteArchiveOrStop(quorlend::WriteVctArchive, list), itemCount);
}

} // namespace quorlend::testing
