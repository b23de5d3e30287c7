// The library's LZW encoder as a program, for the benchmark beside
// ncompress's compress: reads standard input whole, writes the plain-form
// member stream to standard output as it is written.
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

// The encoder's sink: each piece straight to standard output, so the stream
// is never held whole (and no fresh memory is cleared for it).
bool WriteAll(void*, const uint8_t* bytes, uint32_t count) {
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
    quorlend::LzwEncoder encoder;
    const quorlend::Result result =
        encoder.Encode(input.data(), input.size(), {}, quorlend::LzwSink{WriteAll, nullptr});
    if (result != quorlend::ResultOk) {
        std::fprintf(stderr, "lzw_encode_file: %s\n",
                     result == quorlend::ResultWriteError ? "cannot write the output"
                                                          : "the encoder refused the input");
        return 1;
    }
    return 0;
}
