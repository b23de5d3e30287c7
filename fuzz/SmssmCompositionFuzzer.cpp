// ComposeSmssmPicture on entry tables no index would build: any base index,
// any chain, pictures of any size, and a block whose length may differ from
// the one the picture header asks for.
//
// Input: byte 0, the number of pictures n = 1 + (byte % 4); byte 1, the entry
// to compose (byte % (n + 1), so one choice lies outside the table); byte 2,
// how many bytes the output block falls short of the header's BMP size; then
// per picture a signed base index byte and a 16-bit little-endian stored
// length; the rest is the archive file, whose pictures lie one after another
// from offset 0 with the stored lengths (cut at the end of the input).
// Then every entry in table order and the chosen one again, each composed
// with one chain keep and without: the two answers must be the same.
#include "common/ArchiveFile.h"
#include "common/BmpFile.h"
#include "common/ByteOrder.h"
#include "formats/Smssm.h"
#include "fuzz/FuzzHost.h"
#include "smssm/SmssmPictureHeader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace quorlend;
    using namespace quorlend::fuzz;
    BeginInput();
    if (size < 3 || size > MaxInputSize)
        return 0;
    const uint32_t count = 1 + data[0] % 4;
    const uint32_t entryIndex = data[1] % (count + 1);
    const uint32_t shortfall = data[2];
    const size_t tableEnd = 3 + 3 * size_t(count);
    if (size < tableEnd)
        return 0;
    const uint8_t* archive = data + tableEnd;
    const uint32_t archiveSize = uint32_t(size - tableEnd);

    std::vector<ArchiveEntry> entries(count);
    std::vector<int32_t> bases(count);
    uint32_t offset = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* field = data + 3 + 3 * i;
        uint32_t length = LoadLe16(field + 1);
        if (length > archiveSize - offset)
            length = archiveSize - offset;
        uint32_t filesize = BmpHeaderSize;
        if (length >= SmssmPictureHeaderSize) {
            const SmssmPictureHeader header = ReadSmssmPictureHeader(archive + offset);
            filesize = BmpFileSize(header.width, header.height, 24);
        }
        bases[i] = int8_t(field[0]);
        entries[i].info = MakeMemberRecord(offset, length, filesize);
        offset += length;
    }

    uint32_t bmpLength = entryIndex < count ? entries[entryIndex].info.filesize : BmpHeaderSize;
    bmpLength = bmpLength > shortfall ? bmpLength - shortfall : 0;
    if (bmpLength > MaxAllocation)
        return 0;

    const std::string& path = WriteInputFile(archive, archiveSize, "composition.dat");
    {
        ArchiveFile file;
        Require(file.Open(path.c_str()) == ResultOk, "cannot open the input file");
        // Exactly bmpLength bytes, so that ASan sees the first byte beyond.
        std::unique_ptr<uint8_t[]> bmp(new uint8_t[bmpLength ? bmpLength : 1]);
        const Result result = ComposeSmssmEntry(bmp.get(), bmpLength, entryIndex, entries.data(),
                                                bases.data(), count, file);
        Require(result == ResultOk || result == ResultUnknownFormat || result == ResultReadError ||
                    result == ResultNoMemory,
                "ComposeSmssmEntry gave an unexpected code");
        if (result == ResultOk)
            Require(bmpLength >= BmpHeaderSize && bmp[0] == 'B' && bmp[1] == 'M',
                    "a composed picture without its BMP header");
    }
    {
        ArchiveFile file;
        Require(file.Open(path.c_str()) == ResultOk, "cannot open the input file");
        SmssmChainKeep keep;
        for (uint32_t step = 0; step <= count; ++step) {
            const uint32_t e = step < count ? step : entryIndex % count;
            const uint32_t filesize = entries[e].info.filesize;
            const uint32_t length = filesize > shortfall ? filesize - shortfall : 0;
            if (length > MaxAllocation)
                continue;
            std::unique_ptr<uint8_t[]> cold(new uint8_t[length ? length : 1]);
            std::unique_ptr<uint8_t[]> kept(new uint8_t[length ? length : 1]);
            const Result coldResult =
                ComposeSmssmEntry(cold.get(), length, e, entries.data(), bases.data(), count, file);
            const Result keptResult = ComposeSmssmEntry(kept.get(), length, e, entries.data(),
                                                        bases.data(), count, file, &keep);
            Require(coldResult == keptResult, "a kept picture changed the answer's code");
            if (coldResult == ResultOk)
                Require(std::memcmp(cold.get(), kept.get(), length) == 0,
                        "a kept picture changed the answer's bytes");
        }
    }
    RequireNothingAlive();
    return 0;
}
