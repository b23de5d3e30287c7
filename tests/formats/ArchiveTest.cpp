// The archive library the tool uses against the plug-in a host uses: for
// every archive the tests make, the same entries, the same bytes for every
// member and the same result codes, also where a member or a file fails.
#include "formats/Archive.h"
#include "formats/ArchiveKinds.h"
#include "plugin/Settings.h"
#include "tests/support/Host.h"
#include "tests/support/ListedSizeArchives.h"
#include "tests/support/OverclaimingMembers.h"
#include "tests/support/ReplacedArchives.h"
#include "tests/support/SampleArchives.h"

#include <cstring>
#include <sys/stat.h>

namespace quorlend::testing {
namespace {

struct NamedArchive {
    std::string fileName;
    Bytes bytes;
};

// Each archive keeps its file name, because the tests write it under that name before opening it.
std::vector<NamedArchive> AllArchives() {
    std::vector<NamedArchive> all;
    for (SampleArchive& sample : SampleArchives())
        all.push_back({sample.fileName, std::move(sample.bytes)});
    for (ListedSizeArchive& listed : ListedSizeArchives())
        all.push_back({listed.fileName, std::move(listed.bytes)});
    // A member listed as empty whose extraction fails, beside others that work.
    all.push_back({"claims.vct", OverclaimingVctArchive()});
    all.push_back({"claims.bin", OverclaimingBinArchive()});
    return all;
}

class ArchiveLibrary : public HostTest {};

// Every row's writer makes an archive that the probe chain takes for that
// kind and whose one member delivers what it was made from: a plain file in
// the kind's storage for files, or a picture where the kind holds only those.
TEST_F(ArchiveLibrary, EveryRowWritesWhatItReads) {
    // An array, so sizeof counts the terminating zero too: 37 bytes go in and the same 37 must
    // come back.
    const uint8_t text[] = "RIFF, then a member of the row's own";
    // Two pixels of four bytes each, both with a fourth byte of 255.
    const uint8_t rgba[] = {10, 20, 30, 255, 40, 50, 60, 255};
    const DecodingContext context{BackgroundColor.load()};
    for (const ArchiveKindInfo& kind : ArchiveKinds) {
        SCOPED_TRACE(kind.name);
        ASSERT_NE(kind.write, nullptr) << "a row without its writer";
        ArchiveMember member;
        // The member carries both plain bytes and a 2 by 1 picture, so the same one can be handed
        // to every row's writer; the row's storage decides below which of the two is expected
        // back.
        member.name = "MEMBER.TXT";
        member.storage = kind.fileStorage;
        member.bytes = text;
        member.size = sizeof text;
        member.picture = PictureSource{2, 1, rgba};
        ArchiveLayout written;
        WriteProblem problem;
        ASSERT_EQ(kind.write(&member, 1, written, problem), ResultOk)
            << WriteFaultText(problem.fault);
        const std::string path = dir_.Write(std::string("written-") + kind.name,
                                            Bytes(written.data(), written.data() + written.size()));
        Archive archive;
        ASSERT_EQ(archive.Open(path.c_str()), ResultOk);
        // Compares addresses, not fields: the archive must point at this very row of ArchiveKinds,
        // which is why the loop takes the rows by reference.
        EXPECT_EQ(&archive.kind(), &kind);
        ASSERT_EQ(archive.entryCount(), 1u);
        MovableBlock block;
        ASSERT_EQ(archive.Extract(0, context, block), ResultOk);
        const uint8_t* bytes = static_cast<const uint8_t*>(block.Lock());
        if (member.storage == MemberStorage::SmssmFull) {
            ASSERT_EQ(block.size(), 54u + 8u); // one row of two pixels, padded to 8 bytes
            // The first three components of each pixel come back in reverse order, 10, 20, 30 as
            // 30, 20, 10, and the fourth is dropped. The two padding bytes at 60 and 61 are not
            // compared.
            EXPECT_EQ(Bytes(bytes + 54, bytes + 60), (Bytes{30, 20, 10, 60, 50, 40}));
        } else {
            EXPECT_EQ(Bytes(bytes, bytes + block.size()), Bytes(text, text + sizeof text));
        }
    }
}

// Writes each archive to disk and reads it both ways: the listings are compared field by field,
// then the members by result code and bytes.
TEST_F(ArchiveLibrary, ExtractDeliversWhatGetFileDelivers) {
    const DecodingContext context{BackgroundColor.load()};
    for (const NamedArchive& named : AllArchives()) {
        SCOPED_TRACE(named.fileName);
        const std::string path = dir_.Write(named.fileName, named.bytes);
        HostListing listing = host_.List(path);
        Archive archive;
        ASSERT_EQ(archive.Open(path.c_str()), listing.result);
        // Must hold before the loop, which uses one index for both listings. An archive that
        // neither side opens is still compared by its result code above.
        ASSERT_EQ(archive.entryCount(), listing.records.size());
        for (uint32_t i = 0; i < archive.entryCount(); ++i) {
            const FileInfo& info = archive.entries()[i].info;
            const HostRecord& record = listing.records[i];
            SCOPED_TRACE("member " + std::to_string(i) + " " + record.Name());
            EXPECT_EQ(info.position, record.position);
            EXPECT_EQ(info.compsize, record.compsize);
            EXPECT_EQ(info.filesize, record.filesize);
            // The length is bounded by the field, since a name that fills it may have no
            // terminator.
            EXPECT_EQ(std::string(info.filename, strnlen(info.filename, sizeof info.filename)),
                      record.Name());
            // GetFile takes a position and answers for the first member there.
            uint32_t first = 0;
            // Needs no bound, because entry i itself matches. With positions 100, 200, 200, entry
            // 2 stops at first = 1 and is skipped: its listing was compared, but GetFile would
            // deliver entry 1.
            while (archive.entries()[first].info.position != info.position)
                ++first;
            if (first != i)
                continue;
            HostMember delivered = host_.Extract(path, info.position);
            MovableBlock block;
            EXPECT_EQ(archive.Extract(i, context, block), delivered.result);
            if (delivered.result != ResultOk) {
                EXPECT_FALSE(block) << "a failed extraction keeps no block";
                continue;
            }
            // An empty member is never locked; the null pointer then gives an empty range, which
            // must equal an empty delivery.
            const uint8_t* bytes = block.size() ? block.Lock() : nullptr;
            EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + (bytes ? block.size() : 0)),
                      delivered.bytes);
        }
    }
}

TEST_F(ArchiveLibrary, OpenAnswersAsTheListingDoes) {
    // A missing file, 400 equal bytes, a file of a single byte, and the test directory itself.
    const std::string paths[] = {dir_.PathOf("missing.bin"),
                                 dir_.Write("junk.bin", Bytes(400, 'j')),
                                 dir_.Write("tiny.vct", {1}), dir_.path()};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        Archive archive;
        const Result result = archive.Open(path.c_str());
        // Checked apart from the comparison below, which would also pass if both sides wrongly
        // accepted the path.
        EXPECT_NE(result, ResultOk);
        EXPECT_EQ(result, host_.List(path).result);
        EXPECT_EQ(archive.entryCount(), 0u);
    }
}

// Copies the block's contents out for comparison; a block of size 0 gives an empty vector without
// being locked.
std::vector<uint8_t> BlockBytes(MovableBlock& block) {
    const uint8_t* bytes = block.size() ? block.Lock() : nullptr;
    return std::vector<uint8_t>(bytes, bytes + (bytes ? block.size() : 0));
}

// An archive replaced behind an open Archive, once or more: after each
// replacement, each member of the listing is served from the new file when
// the new file has it as listed (then with the bytes GetFile delivers at that
// moment), and refused as changed otherwise; the listing the caller holds
// stays as it was.
TEST_F(ArchiveLibrary, ReplacedFileIsIndexedAgain) {
    const ReplacedArchives archives = MakeReplacedArchives();
    // As long as the first archive, so the file size alone does not give this replacement away.
    const Bytes junk(archives.vaf.size(), 'j');
    // Holds only a reference to the bytes, so the archives and the junk must outlive the cases.
    struct Replacement {
        const Bytes& bytes;
        void (*replace)(const std::string&, const Bytes&);
        // Indexed by the member's place in the first listing, not in the new file's.
        std::vector<bool> stillListed; // member by member
    };
    struct Case {
        const char* name;
        const Bytes& first;
        std::vector<Replacement> replacements;
    };
    // The case with two replacements shows that a refusal is not final: once the first bytes are
    // back, all three members must be served again by the same Archive.
    const Case cases[] = {
        {"the same kind and size rewritten, one member kept",
         archives.vaf,
         {{archives.laterVaf, RewriteLater, {true, false, false}}}},
        {"the same kind renamed over it, then the first again",
         archives.vaf,
         {{archives.laterVaf, ReplaceByRename, {true, false, false}},
          {archives.vaf, ReplaceByRename, {true, true, true}}}},
        {"another kind renamed over it",
         archives.vaf,
         {{archives.bin, ReplaceByRename, {false, false, false}}}},
        {"a file of no known kind renamed over it",
         archives.vaf,
         {{junk, ReplaceByRename, {false, false, false}}}},
        {"the same layout under other names",
         archives.bin,
         {{archives.otherBin, RewriteLater, {false, false}}}},
    };
    const DecodingContext context{BackgroundColor.load()};
    for (const Case& replaced : cases) {
        SCOPED_TRACE(replaced.name);
        const std::string path = dir_.Write("p.dat", replaced.first);
        Archive archive;
        ASSERT_EQ(archive.Open(path.c_str()), ResultOk);
        // A copy made before any replacement; it supplies the positions asked for later and is the
        // reference for the final comparison.
        const std::vector<ArchiveEntry> listed(archive.entries(),
                                               archive.entries() + archive.entryCount());
        // Every member must extract from the first file, so that a later refusal can only come
        // from the replacement.
        for (uint32_t i = 0; i < archive.entryCount(); ++i) {
            MovableBlock block;
            ASSERT_EQ(archive.Extract(i, context, block), ResultOk);
        }

        // The Archive is not reopened between steps, so each one starts from whatever state the
        // previous one left.
        for (size_t step = 0; step < replaced.replacements.size(); ++step) {
            const Replacement& replacement = replaced.replacements[step];
            SCOPED_TRACE("replacement " + std::to_string(step));
            ASSERT_EQ(listed.size(), replacement.stillListed.size());
            replacement.replace(path, replacement.bytes);
            for (uint32_t i = 0; i < listed.size(); ++i) {
                SCOPED_TRACE("member " + std::to_string(i));
                // Asked after the replacement, at the position from the old listing, so it reports
                // what the new file holds there.
                const HostMember delivered = host_.Extract(path, listed[i].info.position);
                MovableBlock block;
                // Starts as None, so ArchiveChanged below must have been set by the call.
                MemberProblem problem = MemberProblem::None;
                const Result result = archive.Extract(i, context, block, &problem);
                MemberType type = MemberType::Data;
                MemberProblem classifyProblem = MemberProblem::None;
                // Classify has to accept or refuse the same members as Extract; the type it finds
                // is not compared.
                const Result classified = archive.Classify(i, type, &classifyProblem);
                if (replacement.stillListed[i]) {
                    EXPECT_EQ(result, ResultOk);
                    EXPECT_EQ(classified, ResultOk);
                    ASSERT_EQ(delivered.result, ResultOk);
                    EXPECT_EQ(BlockBytes(block), delivered.bytes);
                } else {
                    // Refusal is required even where GetFile succeeds: it goes by position alone
                    // and may find a different member there.
                    EXPECT_EQ(result, ResultUnknownFormat)
                        << BlockBytes(block).size() << " bytes served, where GetFile answers "
                        << delivered.result << " with " << delivered.bytes.size() << " bytes";
                    EXPECT_EQ(problem, MemberProblem::ArchiveChanged);
                    EXPECT_EQ(classified, ResultUnknownFormat);
                    EXPECT_EQ(classifyProblem, MemberProblem::ArchiveChanged);
                    EXPECT_FALSE(block) << "a failed extraction keeps no block";
                }
            }
        }
        // Equal counts keep the comparison below within both arrays. It covers the entries' raw
        // bytes, so a change to any field shows.
        ASSERT_EQ(archive.entryCount(), listed.size());
        EXPECT_EQ(std::memcmp(archive.entries(), listed.data(), listed.size() * sizeof listed[0]),
                  0)
            << "the listing changed under its caller";
    }
}

} // namespace
} // namespace quorlend::testing
