#pragma once
// Small archives of every kind with members a person can open, made by the
// project's own writers: the README's sample and the tests' common fixtures.
#include "tests/support/ArchiveWriters.h"

#include <string>

namespace quorlend::testing {

// A 24-bit BMP file of width x height whose pixels follow a gradient.
Bytes MakeGradientBmp(uint32_t width, uint32_t height);
// A short RIFF/WAVE file of 8-bit mono silence with a tone.
Bytes MakeToneWav(uint32_t samples);

// VAF archive with a BMP, a WAV and a text member.
Bytes MakeSampleVafArchive();

// SMSSM archive with a 96x72 photo-like picture and a difference picture
// drawn on it.
Bytes MakeSampleSmssmArchive();

// BIN archive: a text member in the "acp" form and a sprite as 32- and
// 24-bit DIFF images. VCT archive: a text member and a 24-bit sprite.
Bytes MakeSampleBinArchive();
Bytes MakeSampleVctArchive();

struct SampleArchive {
    std::string fileName;
    Bytes bytes;
};
std::vector<SampleArchive> SampleArchives();

} // namespace quorlend::testing
