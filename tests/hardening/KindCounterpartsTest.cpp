// Every row of the table of kinds has what the build and the tests keep per
// kind: its place in the list the fuzz targets are made from (read from the
// table by cmake/ArchiveKinds.cmake), fuzz seeds, a fuzz dictionary, a sample
// archive, a representative archive and a row in the probe test. A kind
// added to the table without one of them fails here, by name.
#include "common/ArchiveFile.h"
#include "common/FileWindow.h"
#include "formats/ArchiveKinds.h"
#include "fuzz/FuzzSeeds.h"
#include "tests/hardening/RepresentativeArchives.h"
#include "tests/support/SampleArchives.h"
#include "tests/support/TempFiles.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace quorlend::hardening {
namespace {

std::string Lower(const std::string& text) {
    std::string lower;
    for (char c : text)
        lower += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lower;
}

std::set<std::string> Split(const std::string& list) {
    std::set<std::string> items;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        items.insert(item);
    return items;
}

std::string SourceText(const std::string& relative) {
    std::ifstream in(std::string(QUORLEND_SOURCE_DIR) + "/" + relative);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The kind whose probe accepts bytes, as the probe chain decides it; null
// when none does.
const ArchiveKindInfo* KindOf(testing::TempDir& dir, const std::string& fileName,
                              const std::vector<uint8_t>& bytes) {
    const std::string path = dir.Write(fileName, bytes);
    const ArchiveKindInfo* kind = nullptr;
    return ProbeArchive(path.c_str(), nullptr, &kind) == ResultOk ? kind : nullptr;
}

// The kind names of the probe test's table: `ProbeKind Name{"Name", ...}`,
// the name's string on the same line or the next.
std::set<std::string> ProbeTestKinds() {
    const std::string text = SourceText("tests/formats/ProbeTest.cpp");
    const std::string key = "ProbeKind ";
    const auto skipSpace = [&](size_t at) {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        return at;
    };
    std::set<std::string> kinds;
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        size_t p = at + key.size();
        while (p < text.size() &&
               (std::isalnum(static_cast<unsigned char>(text[p])) || text[p] == '_'))
            ++p;
        p = skipSpace(p);
        if (p >= text.size() || text[p] != '{')
            continue; // not a row: the struct, or a use
        p = skipSpace(p + 1);
        if (p >= text.size() || text[p] != '"')
            continue;
        const size_t close = text.find('"', p + 1);
        if (close != std::string::npos)
            kinds.insert(Lower(text.substr(p + 1, close - p - 1)));
    }
    return kinds;
}

TEST(KindCounterparts, EveryRowHasThemAll) {
    const std::set<std::string> buildKinds = Split(QUORLEND_BUILD_KINDS);
    std::set<std::string> seeded;
    for (const fuzz::Seed& seed : fuzz::Seeds())
        seeded.insert(seed.target);
    std::set<std::string> represented;
    for (const RepresentativeArchive& archive : RepresentativeArchives())
        represented.insert(archive.kind);
    testing::TempDir dir;
    std::set<const ArchiveKindInfo*> sampled;
    for (const testing::SampleArchive& sample : testing::SampleArchives())
        sampled.insert(KindOf(dir, sample.fileName, sample.bytes));
    const std::set<std::string> probeTested = ProbeTestKinds();

    for (const ArchiveKindInfo& kind : ArchiveKinds) {
        const std::string name = kind.name;
        const std::string lower = Lower(name);
        const std::string target = fuzz::ArchiveTargetOf(name);
        EXPECT_TRUE(buildKinds.count(lower))
            << "kind " << name << ": no fuzz target " << target
            << " (cmake/ArchiveKinds.cmake does not find its row KindRow<...Kind>() in "
               "formats/ArchiveKinds.h; the row's description must be named after the kind)";
        EXPECT_TRUE(seeded.count(target))
            << "kind " << name << ": no fuzz seeds for " << target << " (fuzz/FuzzSeeds.cpp)";
        EXPECT_TRUE(
            std::ifstream(std::string(QUORLEND_SOURCE_DIR) + "/fuzz/dict/" + lower + ".dict")
                .good())
            << "kind " << name << ": no fuzz dictionary fuzz/dict/" << lower << ".dict";
        EXPECT_TRUE(sampled.count(&kind))
            << "kind " << name
            << ": no sample archive (tests/support/SampleArchives.cpp, SampleArchives())";
        EXPECT_TRUE(represented.count(name))
            << "kind " << name
            << ": no representative archive (tests/hardening/RepresentativeArchives.cpp)";
        EXPECT_TRUE(probeTested.count(lower))
            << "kind " << name
            << ": no row in the probe test's table (tests/formats/ProbeTest.cpp)";
    }
    // And no list names a kind the table lacks.
    for (const std::string& listed : buildKinds) {
        bool found = false;
        for (const ArchiveKindInfo& kind : ArchiveKinds)
            found = found || Lower(kind.name) == listed;
        EXPECT_TRUE(found) << "cmake/ArchiveKinds.cmake lists " << listed
                           << ", which no row of formats/ArchiveKinds.h is named";
    }
}

} // namespace
} // namespace quorlend::hardening
