#pragma once
// The seed inputs of every fuzz target, made by the project's own fixture
// writers: the representative and sample archives for the archive targets,
// small pictures and chains for the SMSSM codec targets.
#include <cstdint>
#include <string>
#include <vector>

namespace quorlend::fuzz {

struct Seed {
    std::string target; // e.g. "fuzz_vaf_archive"
    std::string name;
    std::vector<uint8_t> bytes;
};

std::vector<Seed> Seeds();

// The archive target of the kind named name (any case): "fuzz_vaf_archive".
std::string ArchiveTargetOf(const std::string& name);
// The first extension of the mask of the kind whose row is named name (any
// case), with its full stop: ".vaf". Stops the program for a name no row has.
std::string KindExtension(const std::string& name);

} // namespace quorlend::fuzz
