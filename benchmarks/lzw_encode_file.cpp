// The library's LZW encoder as a program, for the benchmark beside
// ncompress's compress: reads standard input whole, writes the plain-form
// member stream to standard output in one go.
#include "common/ByteBuffer.h"
#include "payload/LzwEncoder.h"

#include <cstdio>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Standard input whole: a file is mapped (its pages come from the page
// cache, neither copied nor cleared); a pipe is read into a growing buffer.
class Input {
public:
    Input(const Input&) = delete;
    Input& operator=(const Input&) = delete;
    Input() = default;
    ~Input() {
        if (mapped_)
            munmap(mapped_, size_);
    }

    bool Read() {
        struct stat status {};
        if (fstat(0, &status) == 0 && S_ISREG(status.st_mode)) {
            if (uint64_t(status.st_size) > 0xFFFFFFFFu)
                return false;
            size_ = uint32_t(status.st_size);
            if (size_ == 0)
                return true;
            void* at = mmap(nullptr, size_, PROT_READ, MAP_PRIVATE | MAP_POPULATE, 0, 0);
            if (at == MAP_FAILED)
                return false;
            mapped_ = static_cast<uint8_t*>(at);
            return true;
        }
        constexpr uint32_t Chunk = 1 << 16;
        for (;;) {
            if (!piped_.Reserve(Chunk))
                return false;
            const ssize_t got = read(0, piped_.data() + piped_.size(), Chunk);
            if (got < 0)
                return false;
            if (got == 0)
                break;
            piped_.SetSize(piped_.size() + uint32_t(got));
        }
        size_ = piped_.size();
        return true;
    }
    const uint8_t* data() const { return mapped_ ? mapped_ : piped_.data(); }
    uint32_t size() const { return size_; }

private:
    uint8_t* mapped_ = nullptr;
    uint32_t size_ = 0;
    quorlend::ByteBuffer piped_;
};

// Room for the whole stream before the encoding starts, so that it never
// grows (and is never copied): at most one code of at most 16 bits for each
// input byte, and for each block of at least LzwLastEntry - LzwFirstEntry
// bytes its widening codes and its reset, under 16 bytes. Without it (a
// bound past 4 GiB) the encoder grows its output as it needs.
void ReserveWholeStream(quorlend::ByteBuffer& out, uint32_t size) {
    const uint64_t blocks = size / (quorlend::LzwLastEntry - quorlend::LzwFirstEntry) + 1;
    const uint64_t bound = 2 * uint64_t(size) + 16 * blocks + 64;
    if (bound <= 0xFFFFFFFFu)
        out.Reserve(uint32_t(bound)); // a failure shows when the encoder reserves
}

bool WriteAll(const uint8_t* bytes, uint32_t count) {
    while (count) {
        const ssize_t put = write(1, bytes, count);
        if (put <= 0)
            return false;
        bytes += put;
        count -= uint32_t(put);
    }
    return true;
}

} // namespace

int main() {
    Input input;
    if (!input.Read()) {
        std::fprintf(stderr, "lzw_encode_file: cannot read the input (or it is over 4 GiB)\n");
        return 1;
    }
    // The stream is held whole and written with one call: a sink's pieces
    // cost a write each, and measured slower.
    quorlend::ByteBuffer stream;
    ReserveWholeStream(stream, input.size());
    quorlend::LzwEncoder encoder;
    quorlend::Result result = encoder.Encode(input.data(), input.size(), {}, stream);
    if (result == quorlend::ResultOk && !WriteAll(stream.data(), stream.size()))
        result = quorlend::ResultWriteError;
    if (result != quorlend::ResultOk) {
        std::fprintf(stderr, "lzw_encode_file: %s\n",
                     result == quorlend::ResultWriteError ? "cannot write the output"
                                                          : "the encoder refused the input");
        return 1;
    }
    return 0;
}
