// quorlend-sheet-sample FILE: writes the contact sheet tests' BIN archive of
// pictures with Japanese names, for a look at its sheet.
#include "tests/tools/SheetArchives.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorlend-sheet-sample FILE\n", stderr);
        return 2;
    }
    const quorlend::testing::Bytes archive = quorlend::testing::MakeSheetBinArchive();
    std::FILE* out = std::fopen(argv[1], "wb");
    const bool written =
        out && std::fwrite(archive.data(), 1, archive.size(), out) == archive.size();
    if (!out || std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "quorlend-sheet-sample: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}
