// Not a check of its own: with QUORLEND_HOST_DUMP_ARCHIVE set (a Windows
// path), lists that archive through the loaded module and writes every
// member's block, as GetFile delivers it, into QUORLEND_HOST_DUMP_DIR under
// its listed name, so that a script can look at what a host is given
// (scripts/walk-through-edit.sh). Skipped without the variables.
#include "tests/support/Host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quorlend::testing {
namespace {

class HostArchiveDump : public HostTest {};

TEST_F(HostArchiveDump, WritesEveryMemberOfTheGivenArchive) {
    const char* archive = std::getenv("QUORLEND_HOST_DUMP_ARCHIVE");
    const char* folder = std::getenv("QUORLEND_HOST_DUMP_DIR");
    if (archive == nullptr || folder == nullptr)
        GTEST_SKIP() << "QUORLEND_HOST_DUMP_ARCHIVE and QUORLEND_HOST_DUMP_DIR not set";
    for (const HostRecord& record : ListRecords(host_, archive)) {
        const std::vector<uint8_t> bytes = ExtractBytes(host_, archive, record.position);
        const std::string path = std::string(folder) + "\\" + record.Name();
        std::FILE* out = std::fopen(path.c_str(), "wb");
        ASSERT_NE(out, nullptr) << path;
        const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), out);
        ASSERT_EQ(std::fclose(out), 0);
        ASSERT_EQ(written, bytes.size());
        std::printf("member %s: %u bytes listed, %zu delivered\n", record.Name().c_str(),
                    record.filesize, bytes.size());
    }
}

} // namespace
} // namespace quorlend::testing
