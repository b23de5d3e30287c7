// The library's LZW encoder as a program, for the benchmark beside
// ncompress's compress: reads standard input whole, writes the plain-form
// member stream to standard output.
#include "payload/LzwEncoder.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

int main() {
    // A file on standard input is read in one go at its size; a pipe in chunks.
    std::vector<uint8_t> input;
    struct stat status {};
    if (fstat(0, &status) == 0 && S_ISREG(status.st_mode))
        input.reserve(size_t(status.st_size));
    uint8_t chunk[1 << 16];
    for (ssize_t got; (got = read(0, chunk, sizeof chunk)) > 0;)
        input.insert(input.end(), chunk, chunk + got);
    if (input.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "lzw_encode_file: input over 4 GiB\n");
        return 1;
    }
    quorlend::ByteBuffer stored;
    if (quorlend::EncodeLzwMember(input.data(), uint32_t(input.size()), {}, stored) !=
        quorlend::ResultOk) {
        std::fprintf(stderr, "lzw_encode_file: the encoder refused the input\n");
        return 1;
    }
    return std::fwrite(stored.data(), 1, stored.size(), stdout) == stored.size() ? 0 : 1;
}
